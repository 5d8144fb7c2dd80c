// kv-fuzz-libs: kv_xbase kv_sys
// Feeds arbitrary bytes to the CDX reader; a file it decodes must survive our writer unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/xbase/cdx_file.h"
#include "platform/xbase/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  auto pad = [](const kv::xbase::TOrderImage&) { return std::uint8_t{' '}; };
  try {
    kv::xbase::TCdxImage a = kv::xbase::ReadCdx(bytes, "FUZZ.CDX", pad);
    std::vector<std::uint8_t> pads(a.tags.size(), ' ');
    kv::xbase::TCdxImage b = kv::xbase::ReadCdx(kv::xbase::WriteCdx(a, pads), "FUZZ.CDX", pad);
    if (b.tags.size() != a.tags.size()) __builtin_trap();
    for (std::size_t t = 0; t < a.tags.size(); ++t) {
      if (b.tags[t].entries.size() != a.tags[t].entries.size()) __builtin_trap();
      for (std::size_t i = 0; i < a.tags[t].entries.size(); ++i)
        if (b.tags[t].entries[i].key != a.tags[t].entries[i].key || b.tags[t].entries[i].recno != a.tags[t].entries[i].recno)
          __builtin_trap();
    }
  } catch (const kv::xbase::KvError&) {
    // a damaged file (or expressions too long to write again) is an ordinary outcome
  }
  return 0;
}
