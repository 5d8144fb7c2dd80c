// The exported print setup, picture conversions and printer enumeration.
//
// The print-setup functions work on the process-wide record of platform/print/setup.h, filled with the
// default printer's settings on first use. Texts answered by _GETPRNNAM and _GETDEFPRN stay valid until
// the next call of the same function.
#include <algorithm>
#include <cstdlib>

#include "platform/gdi/dib.h"
#include "platform/gdi/emf.h"
#include "platform/print/kvdraw/kvdraw_internal.h"
#include "platform/print/printers.h"
#include "platform/print/setup.h"
#include "platform/win/window.h"

namespace kv::kvdraw {
namespace {

// A zero handle means the active window.
win::HWND OwnerOf(std::intptr_t hWnd) {
  return hWnd ? gdi::HandleFrom<win::HWND>(hWnd) : win::GetActiveWindow();
}

// The device context of a window for the length of a conversion.
struct WindowDc {
  win::HWND wnd;
  gdi::HDC dc;
  // The DC is taken in the constructor and given back in the destructor, so each early return of a
  // conversion releases it.
  explicit WindowDc(std::intptr_t hWnd) : wnd(OwnerOf(hWnd)), dc(win::GetDC(wnd)) {}
  ~WindowDc() {
    if (dc) win::ReleaseDC(wnd, dc);
  }
};

// A .bmp file read whole and checked: "BM", the header's size equal to the file's, and a picture that
// decodes (so its pixels are all there).
bool ReadCheckedBmp(const char* cFile, std::vector<std::uint8_t>& bytes, gdi::Dib& dib) {
  // Stricter than ParseBmp: the declared size must equal the file's length exactly, not merely fit
  // within it.
  if (!cFile || !gdi::ReadWholeFile(cFile, bytes) || bytes.size() < 14) return false;
  std::uint32_t declared = bytes[2] | (bytes[3] << 8) | (bytes[4] << 16) | (std::uint32_t(bytes[5]) << 24);
  if (bytes[0] != 'B' || bytes[1] != 'M' || declared != bytes.size()) return false;
  return gdi::DecodeBmpFile(bytes, dib);
}

// _GETPRNNAM and _GETDEFPRN use separate buffers, so neither overwrites the other's answer.
std::string& NameBuffer() {
  static std::string s;
  return s;
}
std::string& DefaultBuffer() {
  static std::string s;
  return s;
}

}  // namespace
}  // namespace kv::kvdraw

using namespace kv;
using namespace kv::kvdraw;

extern "C" {

// ---- print setup ----

std::int32_t _PRINTERSE(std::intptr_t hWnd) {
  // Always answers 0, whatever happens in the dialog.
  print::ShowPrintSetup(OwnerOf(hWnd));
  return 0;
}

std::int32_t _PRNLANDSC() {
  print::PrintSetup().settings.nOrientation = print::DMORIENT_LANDSCAPE;
  return 1;
}

std::int32_t _PRNPORTRA() {
  print::PrintSetup().settings.nOrientation = print::DMORIENT_PORTRAIT;
  return 1;
}

std::int32_t _PRNSETCOP(std::int32_t nCopies, std::int32_t nOverride) {
  // A nonzero nOverride takes the place of nCopies; only the low 16 bits are kept.
  print::PrintSetup().settings.nCopies = static_cast<std::uint16_t>(nOverride ? nOverride : nCopies);
  return 1;
}

std::int32_t _PRNSETPAG(std::int32_t nPaperSize) {
  print::PrintSetup().settings.nPaperSize = static_cast<std::uint16_t>(nPaperSize);
  return 1;
}

std::int32_t _PRNBINSOU(std::int32_t nBin) {
  print::PrintSetupRecord& r = print::PrintSetup();
  // Zero leaves the bin as it is, so _PRNBINSOU(0) only reports the current bin.
  if (nBin) r.settings.nDefaultSource = static_cast<std::uint16_t>(nBin);
  return r.settings.nDefaultSource;
}

// ---- conversions ----

std::intptr_t KvEmf2Wmf(std::intptr_t hWnd, const char* cEmf, const char* cWmf) {
  if (!cEmf || !cWmf) return 0;
  gdi::HENHMETAFILE mf = gdi::GetEnhMetaFile(cEmf);
  if (!mf) return 0;
  std::vector<std::uint8_t> wmf = gdi::GetWinMetaFileBits(mf);
  // The number is taken before the metafile is deleted; the answer is 0 when the conversion gave
  // no bytes or the write failed.
  std::intptr_t number = static_cast<std::intptr_t>(mf.Number());
  gdi::DeleteEnhMetaFile(mf);
  return !wmf.empty() && gdi::WriteWholeFile(cWmf, wmf) ? number : 0;
}

// Fixed names in the current folder, as the function has always had them.
std::intptr_t KvMetaReSize(std::intptr_t hWnd, std::intptr_t) {
  gdi::HENHMETAFILE src = gdi::GetEnhMetaFile("Test02.emf");
  if (!src) return 0;
  WindowDc wdc(hWnd);
  gdi::HDC rec = gdi::CreateEnhMetaFile(wdc.dc, "Test03.emf");
  std::intptr_t number = 0;
  if (rec) {
    // The source is replayed into a 130 by 130 frame and recorded with the window's DC as
    // reference.
    gdi::PlayEnhMetaFile(rec, src, gdi::RECT{0, 0, 130, 130});
    gdi::HENHMETAFILE made = gdi::CloseEnhMetaFile(rec);
    number = static_cast<std::intptr_t>(made.Number());
    gdi::DeleteEnhMetaFile(made);
  }
  gdi::DeleteEnhMetaFile(src);
  return number;
}

std::intptr_t KvWmf2Bmp(std::intptr_t hWnd, const char* cWmf, const char* cBmp, std::int32_t nPercent) {
  std::vector<std::uint8_t> bits;
  if (!cWmf || !cBmp || !gdi::ReadWholeFile(cWmf, bits)) return 0;
  WindowDc wdc(hWnd);
  gdi::HENHMETAFILE mf = gdi::SetWinMetaFileBits(bits, wdc.dc);
  if (!mf) return 0;
  gdi::ENHMETAHEADER h;
  gdi::GetEnhMetaFileHeader(mf, h);
  // The bounds are scaled by nPercent: bounds of 1000 by 800 at 50 give 500 by 400, and each
  // failed bitmap shrinks that, first to 475 by 380.
  int width = (h.bounds.right - h.bounds.left) * nPercent / 100;
  int height = (h.bounds.bottom - h.bounds.top) * nPercent / 100;
  // Shrink to 95 % while no bitmap of that size can be had; a bounded number of times, never below 1 x 1.
  gdi::HBITMAP bmp = 0;
  for (int tries = 0; tries < 100 && width > 0 && height > 0 && !bmp; ++tries) {
    bmp = gdi::CreateBitmap(width, height, 1, 32);
    if (!bmp) width = width * 95 / 100, height = height * 95 / 100;
  }
  if (!bmp) {
    gdi::DeleteEnhMetaFile(mf);
    return 0;
  }
  gdi::HDC mem = gdi::CreateCompatibleDC(wdc.dc);
  gdi::HGDIOBJ old = gdi::SelectObject(mem, bmp);
  // The bitmap is filled white first, so any part the metafile leaves unpainted comes out white.
  gdi::FillRect(mem, gdi::RECT{0, 0, width, height}, gdi::HBRUSH(gdi::GetStockObject(gdi::WHITE_BRUSH)));
  gdi::PlayEnhMetaFile(mem, mf, gdi::RECT{0, 0, width, height});
  gdi::SelectObject(mem, old);
  gdi::DeleteDC(mem);
  gdi::DeleteEnhMetaFile(mf);
  // A 24-bit file whose bits follow the 40-byte header at offset 54.
  if (!gdi::WriteBmpFile(gdi::GetBitmapImage(bmp), cBmp)) {
    gdi::DeleteObject(bmp);
    return 0;
  }
  // On success the bitmap is kept, and its number is the answer.
  return static_cast<std::intptr_t>(bmp.Number());
}

KVDIB KvFRBmp(const char* cIn, const char* cOut, std::int32_t nMode) {
  std::unique_ptr<DibObject> in = ReadDibFile(cIn);
  // Only uncompressed and mask pictures are handled, because getBits and setBits move raw packed
  // pixel values.
  if (!in || (in->compression != 0 && in->compression != 3) || !cOut) return nullptr;
  DibObject* src = Register(std::move(in));
  // The copy keeps src's fields and table, but its row pointers still point into src's bits until
  // MakeRows runs on new bits. Its bitmap is cleared because Release(src) deletes src's bitmap.
  auto out = std::make_unique<DibObject>(*src);
  out->bitmap = 0;
  int w = src->width, h = std::abs(src->height);
  int bpp = src->bitCount;
  // Pixel values stay raw (indices or packed words), so the output keeps the source format: below
  // 8 bits they are packed high bits first, otherwise as bpp / 8 little-endian bytes.
  auto getBits = [&](const DibObject& d, int x, int y) {
    const std::uint8_t* row = d.rows[y];
    std::uint32_t bit = static_cast<std::uint32_t>(x) * bpp, v = 0;
    if (bpp < 8) return std::uint32_t((row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1));
    for (int i = 0; i < bpp / 8; ++i) v |= std::uint32_t(row[bit / 8 + i]) << (8 * i);
    return v;
  };
  auto setBits = [&](DibObject& d, int x, int y, std::uint32_t v) {
    std::uint8_t* row = d.rows[y];
    std::uint32_t bit = static_cast<std::uint32_t>(x) * bpp;
    if (bpp < 8) {
      int shift = 8 - bpp - bit % 8;
      row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~(((1u << bpp) - 1) << shift)) | (v << shift));
      return;
    }
    for (int i = 0; i < bpp / 8; ++i) row[bit / 8 + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  if (nMode == 2) {
    // A quarter turn clockwise: input (x, y) lands at column (h - 1 - y), row x.
    out->width = h;
    // The sign of height is kept, so the output stores its rows in the same direction as the
    // source.
    out->height = src->height < 0 ? -w : w;
    // Zeroed so that BitsSize works from the new size: a 3 by 2 picture at 24 bits becomes 2 wide
    // with 8-byte rows by 3 high, so 24 bytes.
    out->sizeImage = 0;
    out->sizeImage = out->BitsSize();
    out->bits.assign(out->sizeImage, 0);
    out->MakeRows();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) setBits(*out, h - 1 - y, x, getBits(*src, x, y));
  } else {
    out->bits.assign(src->bits.size(), 0);
    out->MakeRows();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) setBits(*out, x, nMode == 1 ? h - 1 - y : y, getBits(*src, x, y));
  }
  // src is freed once its pixels are copied; if the write fails, out is destroyed and nothing
  // stays registered.
  Release(src);
  std::vector<std::uint8_t> bytes = EncodeDibObject(*out);
  if (!gdi::WriteWholeFile(cOut, bytes)) return nullptr;
  return Register(std::move(out));
}

std::int32_t KvBmp2Wmf(std::intptr_t, const char* cBmp, const char* cWmf) {
  std::vector<std::uint8_t> bytes;
  gdi::Dib dib;
  if (!cWmf || !ReadCheckedBmp(cBmp, bytes, dib)) return 0;
  std::vector<std::uint8_t> wmf =
      gdi::WinMetaFileOfDib(std::span<const std::uint8_t>(bytes).subspan(14), dib.width, dib.height);
  gdi::WriteWholeFile(cWmf, wmf);
  // Answers 0 whether or not the file was written.
  return 0;
}

std::int32_t KvDibShow(std::intptr_t hDC, const char* cBmp) {
  std::vector<std::uint8_t> bytes;
  gdi::Dib dib;
  if (!ReadCheckedBmp(cBmp, bytes, dib)) return 0;
  gdi::HBITMAP bmp = gdi::CreateBitmapFromImage(dib.image);
  gdi::HDC dc = gdi::HandleFrom<gdi::HDC>(hDC);
  gdi::HDC mem = gdi::CreateCompatibleDC(dc);
  gdi::HGDIOBJ old = gdi::SelectObject(mem, bmp);
  // Draws at the origin at the picture's own size; the temporary bitmap is deleted afterwards.
  gdi::BitBlt(dc, 0, 0, dib.width, dib.height, mem, 0, 0, gdi::SRCCOPY);
  gdi::SelectObject(mem, old);
  gdi::DeleteDC(mem);
  gdi::DeleteObject(bmp);
  return 0;
}

// ---- printers ----

std::int32_t _GETPRNSU() { return static_cast<std::int32_t>(print::EnumPrinters().size()); }

const char* _GETPRNNAM(std::int32_t nIndex) {
  std::vector<print::PrinterInfo> all = print::EnumPrinters();
  // nIndex counts from 1; an index outside 1 to the printer count gives an empty text.
  NameBuffer() = nIndex >= 1 && nIndex <= static_cast<std::int32_t>(all.size()) ? all[nIndex - 1].cName : "";
  return NameBuffer().c_str();
}

std::intptr_t KVPRNDC() {
  std::vector<print::PrinterInfo> all = print::EnumPrinters();
  // Uses the first enumerated printer, and answers 0 when there are none.
  if (all.empty()) return 0;
  return static_cast<std::intptr_t>(print::CreatePrinterDC(all[0].cName).Number());
}

std::intptr_t _GETPRNDC(const char* cDevice) {
  if (!cDevice) return 0;
  return static_cast<std::intptr_t>(print::CreatePrinterDC(cDevice).Number());
}

const char* _GETDEFPRN() {
  DefaultBuffer() = print::DefaultPrinter();
  return DefaultBuffer().c_str();
}

}  // extern "C"
