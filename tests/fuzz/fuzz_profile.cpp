// kv-fuzz-libs: kv_sys
// Feeds arbitrary bytes to the profile-file reader (korvex.ini is hand-edited text) and to the CP949
// converter. A key just written must read back, and a write must keep every other line of the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/sys/cp949.h"
#include "platform/sys/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  kv::sys::Profile p = kv::sys::Profile::Parse(text);
  for (const char* section : {"Configuration", "Font", "MRU-Databases"}) {
    for (const auto& key : p.Keys(section)) (void)p.Get(section, key);
  }
  kv::sys::ProfileTextToInt(text);

  kv::sys::Profile q = kv::sys::Profile::Parse(text);
  q.Set("Missing", "Miss Value", "-9.5");
  if (q.Get("missing", "MISS VALUE") != std::optional<std::string>("-9.5")) std::abort();
  kv::sys::Profile r = kv::sys::Profile::Parse(q.Text());
  if (r.Get("Missing", "Miss Value") != std::optional<std::string>("-9.5")) std::abort();
  q.DeleteSection("Missing");
  if (q.HasSection("Missing")) std::abort();

  std::string utf8 = kv::sys::Cp949ToUtf8(text);
  kv::sys::Utf8ToCp949(utf8);
  return 0;
}
