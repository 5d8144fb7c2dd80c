// kv-fuzz-libs: kv_gdi kv_sys
// Feeds arbitrary bytes to the BMP reader, both as a whole file and as a packed DIB.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/gdi/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  kv::gdi::Dib dib;
  if (kv::gdi::DecodeBmpFile(bytes, dib)) {
    // A decoded picture must be whole: every pixel is there.
    if (dib.image.px.size() != static_cast<std::size_t>(dib.width) * dib.height) __builtin_trap();
  }
  kv::gdi::DecodeDib(bytes, dib);
  return 0;
}
