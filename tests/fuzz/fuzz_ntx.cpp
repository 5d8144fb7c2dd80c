// kv-fuzz-libs: kv_xbase kv_sys
// Feeds arbitrary bytes to the NTX reader; a file it decodes must survive our writer unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/xbase/error.h"
#include "platform/xbase/ntx_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    kv::xbase::TOrderImage a = kv::xbase::ReadNtx(bytes, "FUZZ.NTX");
    kv::xbase::TOrderImage b = kv::xbase::ReadNtx(kv::xbase::WriteNtx(a), "FUZZ.NTX");
    if (b.entries.size() != a.entries.size()) __builtin_trap();
    for (std::size_t i = 0; i < a.entries.size(); ++i)
      if (b.entries[i].key != a.entries[i].key || b.entries[i].recno != a.entries[i].recno) __builtin_trap();
  } catch (const kv::xbase::KvError&) {
    // a damaged file is an ordinary outcome
  }
  return 0;
}
