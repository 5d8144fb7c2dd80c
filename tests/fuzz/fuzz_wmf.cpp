// kv-fuzz-libs: kv_gdi kv_sys
// Feeds arbitrary bytes to the old-style metafile reader, plays what it makes, and writes it back out.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/gdi/emf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kv::gdi;
  HENHMETAFILE mf = SetWinMetaFileBits(std::span<const std::uint8_t>(data, size), 0);
  if (!mf) return 0;
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bmp = CreateBitmap(64, 48, 1, 32);
  HGDIOBJ old = SelectObject(dc, bmp);
  PlayEnhMetaFile(dc, mf, RECT{0, 0, 63, 47});
  GetWinMetaFileBits(mf);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  DeleteEnhMetaFile(mf);
  return 0;
}
