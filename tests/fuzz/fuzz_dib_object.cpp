// kv-fuzz-libs: kv_kvdraw kv_print kv_gdi kv_win kv_sys
// Feeds arbitrary bytes to the exported library's .bmp reader (the one that keeps a file's own format) and
// writes back what it accepts.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/print/kvdraw/kvdraw_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(data, data + size);
  std::unique_ptr<kv::kvdraw::DibObject> d = kv::kvdraw::ParseBmp(file);
  if (!d) return 0;
  kv::kvdraw::DibObject* obj = kv::kvdraw::Register(std::move(d));
  std::vector<std::uint8_t> again = kv::kvdraw::EncodeDibObject(*obj);
  if (again.size() < 54) __builtin_trap();
  kv::kvdraw::Release(obj);
  return 0;
}
