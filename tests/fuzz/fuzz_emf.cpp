// kv-fuzz-libs: kv_gdi kv_sys
// Feeds arbitrary bytes to the enhanced-metafile reader and plays whatever it accepts onto a small picture.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/gdi/emf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kv::gdi;
  HENHMETAFILE mf = SetEnhMetaFileBits(std::span<const std::uint8_t>(data, size));
  if (!mf) return 0;
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bmp = CreateBitmap(64, 48, 1, 32);
  HGDIOBJ old = SelectObject(dc, bmp);
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(mf, h);
  PlayEnhMetaFile(dc, mf, RECT{0, 0, 63, 47});
  PlayEnhMetaFile(dc, mf, h.bounds);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  DeleteEnhMetaFile(mf);
  return 0;
}
