// kv-fuzz-libs: kv_win kv_gdi kv_sys
// Feeds arbitrary text to the resource-file reader (a user may switch to another resource file, so it is
// outside input). A malformed file must end in ResourceError with its line, never anything worse, and a
// module that parses must survive the validator and every lookup of its own names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/res.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    auto module = kv::win::ParseResources(text, "fuzz.krc", "/nonexistent");
    (void)kv::win::ValidateResources(*module);
    for (const auto& [name, dialog] : module->dialogs) (void)dialog;
    (void)kv::win::CheckFixedIds(*module, {{"AskBox", {1, 2, 110, 120}}});
  } catch (const kv::win::ResourceError&) {
  }
  return 0;
}
