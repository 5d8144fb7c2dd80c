// The exported DIB and palette library: .bmp files read into DIB objects and written back, palettes of greys,
// of a DIB's colour table and of its most frequent colours, and a .bmp file drawn on a device context.
//
// A DIB object keeps the file's own format: the 40-byte information header (a 12-byte core header is
// widened to it), the three colour masks, the colour table and the pixel bits exactly as stored, with a row
// table whose row 0 is the top row whatever the stored direction. The file is checked whole before anything
// is kept (the header's sizes against the bytes there, the pixel data against width, height and depth), so
// a damaged or hostile file is refused instead of writing past the bits.
#include <bit>
#include <cstring>
#include <set>

#include "platform/gdi/dib.h"
#include "platform/gdi/emf.h"
#include "platform/print/kvdraw/kvdraw_internal.h"
#include "platform/win/window.h"

namespace kv::kvdraw {

namespace {
// Holds every DibObject handed out and not yet released; Valid looks a handle up here before
// reading through it, so a freed or foreign pointer is refused without being dereferenced.
std::set<const DibObject*>& Registry() {
  static std::set<const DibObject*> r;
  return r;
}
// Reads little-endian with no bounds check of its own, so the caller must already know that at + 3
// lies inside the vector.
std::uint32_t U32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (std::uint32_t(d[at + 3]) << 24);
}
std::uint32_t U16(const std::vector<std::uint8_t>& d, std::size_t at) { return d[at] | (d[at + 1] << 8); }
// Appends v least significant byte first, the order in which .bmp fields are stored.
void Put32(std::vector<std::uint8_t>& d, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) d.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& d, std::uint32_t v) {
  d.push_back(v & 0xFF);
  d.push_back((v >> 8) & 0xFF);
}
}  // namespace

// The registry test runs before the signature test, so the signature is only read from an object
// that is still alive.
DibObject* Valid(KVDIB p) {
  auto* d = static_cast<DibObject*>(p);
  if (!d || !Registry().count(d) || std::memcmp(d->signature, "Dib ", 4) != 0) return nullptr;
  return d;
}

// Rows are padded to whole 32-bit words: a width of 3 at 24 bits is 72 bits, which rounds up to 96
// bits, so 12 bytes.
std::uint32_t DibObject::RowLength() const { return ((static_cast<std::uint32_t>(width) * bitCount + 31) / 32) * 4; }
// A zero colorsUsed means the full table for 8 bits or fewer (256 entries at 8 bits) and no table
// above 8 bits.
std::uint32_t DibObject::Colors() const { return colorsUsed ? colorsUsed : (bitCount <= 8 ? (1u << bitCount) : 0); }
std::uint32_t DibObject::BitsSize() const {
  return sizeImage ? sizeImage : static_cast<std::uint32_t>(std::abs(height)) * RowLength();
}
// Counts everything between the 14-byte file header and the bits as written back: the 40-byte
// header, 12 bytes of masks for compression 3, and 4 bytes per colour.
std::uint32_t DibObject::InfoSize() const { return 40 + (compression == 3 ? 12 : 0) + Colors() * 4; }

// The row pointers point into bits, so this must run again whenever bits is replaced or resized,
// and after the object is copied.
void DibObject::MakeRows() {
  rows.clear();
  int h = std::abs(height);
  std::uint32_t len = RowLength();
  for (int y = 0; y < h; ++y) {
    int stored = height > 0 ? h - 1 - y : y;  // bottom-up files store the top row last
    rows.push_back(bits.data() + static_cast<std::size_t>(stored) * len);
  }
  // Colour masks and their shifts.
  if (compression == 3) {
    for (int i = 0; i < 3; ++i) {
      // Example: mask 0xF800 has 11 trailing zeros and 5 set bits, so shift right 11 and then left
      // 3 to fill 8 bits; a mask wider than 8 bits gives a negative left shift, which Pixel
      // applies as a right shift.
      rightShift[i] = masks[i] ? std::countr_zero(masks[i]) : 0;
      leftShift[i] = 8 - std::popcount(masks[i]);
    }
  } else if (bitCount == 16) {
    // Without explicit masks, 16-bit pixels are 5-5-5 with the top bit unused, and each channel is
    // widened by 3 bits.
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    rightShift[0] = 10, rightShift[1] = 5, rightShift[2] = 0;
    leftShift[0] = leftShift[1] = leftShift[2] = 3;
  } else if (bitCount >= 24) {
    masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    rightShift[0] = 16, rightShift[1] = 8, rightShift[2] = 0;
    leftShift[0] = leftShift[1] = leftShift[2] = 0;
  }
}

// y is a top-down row index through the row table; nothing checks ranges, so x and y must lie
// inside the picture.
std::uint32_t DibObject::Pixel(int x, int y) const {
  const std::uint8_t* row = rows[y];
  auto channel = [&](std::uint32_t v, int i) {
    std::uint32_t c = (v & masks[i]) >> rightShift[i];
    return (leftShift[i] >= 0 ? c << leftShift[i] : c >> -leftShift[i]) & 0xFF;
  };
  switch (bitCount) {
    case 1:
    case 4:
    case 8: {
      std::uint32_t bit = static_cast<std::uint32_t>(x) * bitCount;
      // Packed pixels are taken from the high bits of each byte first: at 4 bits, x = 3 is bit 12,
      // so byte 1 with shift 8 - 4 - 4 = 0, the low nibble.
      std::uint32_t idx = (row[bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
      // An index past the end of the table, which happens when colorsUsed is short, reads as
      // black.
      return idx < colorTable.size() ? colorTable[idx] : 0;
    }
    // The stored byte order is blue, green, red; it is rearranged here into 0x00RRGGBB.
    case 24: return (std::uint32_t(row[x * 3 + 2]) << 16) | (std::uint32_t(row[x * 3 + 1]) << 8) | row[x * 3];
    case 32:
      // Plain 32-bit pixels ignore their fourth byte; with compression 3 they fall through to the
      // mask path.
      if (compression != 3) return (std::uint32_t(row[x * 4 + 2]) << 16) | (std::uint32_t(row[x * 4 + 1]) << 8) | row[x * 4];
      [[fallthrough]];
    default: {
      std::uint32_t v = bitCount == 16 ? (row[x * 2] | (row[x * 2 + 1] << 8))
                                       : (row[x * 4] | (row[x * 4 + 1] << 8) | (row[x * 4 + 2] << 16) | (std::uint32_t(row[x * 4 + 3]) << 24));
      return (channel(v, 0) << 16) | (channel(v, 1) << 8) | channel(v, 2);
    }
  }
}

gdi::Image DibObject::Picture() const {
  gdi::Image img(width, std::abs(height));
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.At(x, y) = Pixel(x, y);
  return img;
}

// The order matters: the row table must exist before Picture reads pixels, and the object enters
// the registry only once its bitmap exists. From then on the registry holds the raw pointer until
// Release.
DibObject* Register(std::unique_ptr<DibObject> d) {
  std::memcpy(d->signature, "Dib ", 4);
  d->MakeRows();
  gdi::Image img = d->Picture();
  d->bitmap = gdi::CreateBitmapFromImage(img);
  DibObject* raw = d.release();
  Registry().insert(raw);
  return raw;
}

// The object leaves the registry and loses its signature before it is freed, so releasing the same
// pointer a second time returns false.
bool Release(KVDIB p) {
  DibObject* d = Valid(p);
  if (!d) return false;
  Registry().erase(d);
  if (d->bitmap) gdi::DeleteObject(d->bitmap);
  std::memset(d->signature, 0, 4);
  delete d;
  return true;
}

std::unique_ptr<DibObject> ParseBmp(const std::vector<std::uint8_t>& f) {
  // The whole file must decode as a picture first: every size in it agrees with the bytes there.
  gdi::Dib check;
  if (!gdi::DecodeBmpFile(f, check)) return nullptr;
  // Fixed offsets in the 14-byte file header: the total size is at offset 2 and the offset of the
  // bits is at offset 10.
  std::uint32_t fileSize = U32(f, 2), offBits = U32(f, 10);
  // The declared size must be there, as the library reads exactly (file size - offset) bytes of pixels.
  if (fileSize > f.size() || offBits < 14 || offBits > fileSize) return nullptr;
  auto d = std::make_unique<DibObject>();
  std::uint32_t headerSize = U32(f, 14);
  std::size_t tableAt = 14 + headerSize;
  std::size_t entry = 4;
  // A 12-byte core header holds a 16-bit width, height and bit count, and its colour entries are 3
  // bytes instead of 4; every other field keeps its zero default.
  if (headerSize == 12) {
    d->width = static_cast<int>(U16(f, 18));
    d->height = static_cast<int>(U16(f, 20));
    d->bitCount = static_cast<int>(U16(f, 24));
    entry = 3;
  } else {
    d->width = static_cast<std::int32_t>(U32(f, 18));
    d->height = static_cast<std::int32_t>(U32(f, 22));
    d->bitCount = static_cast<int>(U16(f, 28));
    d->compression = U32(f, 30);
    d->sizeImage = U32(f, 34);
    d->xPelsPerMeter = static_cast<std::int32_t>(U32(f, 38));
    d->yPelsPerMeter = static_cast<std::int32_t>(U32(f, 42));
    d->colorsUsed = U32(f, 46);
    d->colorsImportant = U32(f, 50);
    if (d->compression == 3) {
      // A header of 52 bytes or more carries the masks right after its first 40 bytes; a 40-byte
      // header is followed by them, which moves the colour table 12 bytes further on.
      std::size_t at = headerSize >= 52 ? 14 + 40 : tableAt;
      for (int i = 0; i < 3; ++i) d->masks[i] = U32(f, at + 4 * i);
      if (headerSize < 52) tableAt += 12;
    }
  }
  for (std::uint32_t i = 0; i < d->Colors(); ++i) {
    std::size_t at = tableAt + i * entry;
    d->colorTable.push_back((std::uint32_t(f[at + 2]) << 16) | (std::uint32_t(f[at + 1]) << 8) | f[at]);
  }
  // The bits: exactly the size the header implies; a larger image size than the rows need is cut to the rows.
  std::uint32_t need = static_cast<std::uint32_t>(std::abs(d->height)) * d->RowLength();
  // Example: a picture 5 wide, 10 high at 8 bits needs 10 * 8 = 80 bytes. A zero or smaller image
  // size is raised to 80; a larger one is cut to what the file holds after the offset, and the
  // file is refused if that is below 80.
  if (d->sizeImage < need) d->sizeImage = need;
  std::uint32_t available = fileSize - offBits;
  std::uint32_t take = std::min(d->sizeImage, available);
  if (take < need) return nullptr;
  d->sizeImage = take;
  d->bits.assign(f.begin() + offBits, f.begin() + offBits + take);
  return d;
}

// The header is always written as 40 bytes, so a core-header file comes back in the wider format
// with 4-byte colour entries.
std::vector<std::uint8_t> EncodeDibObject(const DibObject& d) {
  std::vector<std::uint8_t> out;
  std::uint32_t fileSize = d.InfoSize() + d.BitsSize() + 14;
  out.push_back('B');
  out.push_back('M');
  Put32(out, fileSize);
  Put16(out, 0);
  Put16(out, 0);
  // Gives the offset of the bits: for 8 bits with 256 colours, 14 + 40 + 1024 = 1078.
  Put32(out, fileSize - d.BitsSize());
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(d.width));
  Put32(out, static_cast<std::uint32_t>(d.height));
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(d.bitCount));
  Put32(out, d.compression);
  Put32(out, d.sizeImage);
  Put32(out, static_cast<std::uint32_t>(d.xPelsPerMeter));
  Put32(out, static_cast<std::uint32_t>(d.yPelsPerMeter));
  Put32(out, d.colorsUsed);
  Put32(out, d.colorsImportant);
  if (d.compression == 3)
    for (std::uint32_t m : d.masks) Put32(out, m);
  // A table shorter than Colors() is padded with black entries, so the offset written above still
  // holds.
  for (std::uint32_t i = 0; i < d.Colors(); ++i) {
    std::uint32_t c = i < d.colorTable.size() ? d.colorTable[i] : 0;
    out.push_back(c & 0xFF);
    out.push_back((c >> 8) & 0xFF);
    out.push_back((c >> 16) & 0xFF);
    out.push_back(0);
  }
  out.insert(out.end(), d.bits.begin(), d.bits.end());
  // Padding or cutting to fileSize keeps the length equal to the declared size even when bits and
  // BitsSize differ.
  out.resize(fileSize, 0);
  return out;
}

gdi::HPALETTE GrayPalette(int n) {
  if (n <= 0 || n > 65535) return 0;
  std::vector<gdi::PALETTEENTRY> e;
  for (int i = 0; i < n; ++i) {
    // One entry is black; the division by n - 1 needs two.
    auto v = static_cast<std::uint8_t>(n == 1 ? 0 : i * 255 / (n - 1));
    e.push_back({v, v, v, 0});
  }
  return gdi::CreatePalette(e);
}

gdi::HPALETTE PopularityPalette(const DibObject& d, int b) {
  // Works only for pictures of 16 bits or more; b bits per channel (3 to 8) make 2^(3b) bins,
  // which is 32768 at b = 5.
  if (d.bitCount < 16 || b < 3 || b > 8) return 0;
  std::vector<std::uint32_t> hist(std::size_t(1) << (3 * b), 0);
  int h = std::abs(d.height);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < d.width; ++x) {
      std::uint32_t c = d.Pixel(x, y);
      std::uint32_t r = ((c >> 16) & 0xFF) >> (8 - b), g = ((c >> 8) & 0xFF) >> (8 - b), bl = (c & 0xFF) >> (8 - b);
      // Red takes the lowest b bits of the bin index, then green, then blue.
      ++hist[r + (g << b) + (bl << (2 * b))];
    }
  std::vector<gdi::PALETTEENTRY> e;
  std::uint32_t mask = (1u << b) - 1;
  // Takes up to 236 of the most frequent bins, each found by a full scan. Ties go to the lowest
  // index because only a strictly larger count replaces the best, and a chosen bin is zeroed so it
  // is not chosen again.
  for (int k = 0; k < 236; ++k) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < hist.size(); ++i)
      if (hist[i] > hist[best]) best = i;
    if (hist[best] == 0) break;
    // Moves a bin value back to the top of the 8-bit channel: at b = 5, 31 becomes 248.
    auto ch = [&](std::size_t shift) { return static_cast<std::uint8_t>(((best >> shift) & mask) << (8 - b)); };
    e.push_back({ch(0), ch(b), ch(2 * b), 0});
    hist[best] = 0;
  }
  return e.empty() ? gdi::HPALETTE() : gdi::CreatePalette(e);
}

// One palette entry per table entry, in table order.
gdi::HPALETTE TablePalette(const DibObject& d) {
  if (d.colorTable.empty()) return 0;
  std::vector<gdi::PALETTEENTRY> e;
  for (std::uint32_t c : d.colorTable)
    e.push_back({static_cast<std::uint8_t>((c >> 16) & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
                 static_cast<std::uint8_t>(c & 0xFF), 0});
  return gdi::CreatePalette(e);
}

std::unique_ptr<DibObject> ReadDibFile(const char* cFile) {
  std::vector<std::uint8_t> f;
  if (!cFile || !gdi::ReadWholeFile(cFile, f)) return nullptr;
  return ParseBmp(f);
}

std::uintptr_t DrawBmpFile(gdi::HDC hDC, int nRow, int nCol, const char* cFile, int nWidth, int nHeight,
                           std::uint32_t nRop, int nGray) {
  std::unique_ptr<DibObject> owned = ReadDibFile(cFile);
  if (!owned) return 0;
  // The picture is registered only for the length of the draw, so that Register builds its bitmap;
  // Release below frees it again.
  DibObject* d = Register(std::move(owned));
  // Palette care only where the screen has 8 bits per pixel or fewer.
  gdi::HPALETTE pal = 0;
  win::HDC screen = win::GetDC(win::GetActiveWindow());
  if (gdi::GetDeviceCaps(screen, gdi::BITSPIXEL) <= 8) {
    // Any nonzero low 16 bits of nGray ask for 64 greys; otherwise the picture's own table is
    // used, or a 5-bit popularity palette when it has no table.
    if (nGray & 0xFFFF) pal = GrayPalette(64);
    else pal = d->colorTable.empty() ? PopularityPalette(*d, 5) : TablePalette(*d);
  }
  win::ReleaseDC(win::GetActiveWindow(), screen);
  gdi::HDC mem = gdi::CreateCompatibleDC(hDC);
  gdi::HGDIOBJ old = gdi::SelectObject(mem, d->bitmap);
  gdi::HPALETTE oldPal = pal ? gdi::SelectPalette(hDC, pal, false) : gdi::HPALETTE();
  if (pal) gdi::RealizePalette(hDC);
  int x = nCol & 0xFFFF, y = nRow & 0xFFFF, w = nWidth & 0xFFFF, h = nHeight & 0xFFFF;
  int bw = d->width, bh = std::abs(d->height);
  // Stretches only when both given sizes are nonzero and at least one differs from the picture's.
  // A stretch always copies with SRCCOPY; the unstretched draw uses nRop, with 0 meaning SRCCOPY.
  if (w && h && (w != bw || h != bh)) {
    int oldMode = gdi::SetStretchBltMode(hDC, gdi::COLORONCOLOR);
    gdi::StretchBlt(hDC, x, y, w, h, mem, 0, 0, bw, bh, gdi::SRCCOPY);
    gdi::SetStretchBltMode(hDC, oldMode);
  } else {
    gdi::BitBlt(hDC, x, y, bw, bh, mem, 0, 0, nRop ? nRop : gdi::SRCCOPY);
  }
  if (oldPal) gdi::SelectPalette(hDC, oldPal, false);
  gdi::SelectObject(mem, old);
  gdi::DeleteDC(mem);
  Release(d);
  // The number is read before the palette is deleted; it is 0 when the screen needed no palette.
  std::uintptr_t number = pal.Number();
  if (pal) gdi::DeleteObject(pal);
  return number;
}

}  // namespace kv::kvdraw

using namespace kv;
using namespace kv::kvdraw;

extern "C" {

// Answers 0 when nEntries lies outside 1 to 65535.
std::intptr_t KvPalGrays(std::int32_t nEntries) { return static_cast<std::intptr_t>(GrayPalette(nEntries).Number()); }

std::intptr_t KvPalTable(KVDIB pDib) {
  DibObject* d = Valid(pDib);
  return d ? static_cast<std::intptr_t>(TablePalette(*d).Number()) : 0;
}

std::intptr_t KvPalOpt(KVDIB pDib, std::int32_t nBits) {
  DibObject* d = Valid(pDib);
  // Answers 0 when nBits lies outside 3 to 8 or the picture has fewer than 16 bits.
  return d ? static_cast<std::intptr_t>(PopularityPalette(*d, nBits).Number()) : 0;
}

KVDIB KvDibRead(const char* cFile) {
  std::unique_ptr<DibObject> d = ReadDibFile(cFile);
  // A handle is made only for a file that ParseBmp accepted; it is given back with KvDibFree.
  return d ? Register(std::move(d)) : nullptr;
}

std::int32_t KvDibWrite(KVDIB pDib, const char* cFile) {
  DibObject* d = Valid(pDib);
  if (!d || !cFile) return 0;
  std::vector<std::uint8_t> bytes = EncodeDibObject(*d);
  return gdi::WriteWholeFile(cFile, bytes) ? 1 : 0;  // a half-written file is removed
}

std::int32_t KvDibFree(KVDIB pDib) { return Release(pDib) ? 1 : 0; }

std::intptr_t xKvPalBmpDraw(std::intptr_t hDC, std::int32_t nRow, std::int32_t nCol, const char* cFile,
                            std::int32_t nWidth, std::int32_t nHeight, std::uint32_t nRop, std::int32_t nGray) {
  // The number becomes a device context, and the answer is DrawBmpFile's palette number.
  return static_cast<std::intptr_t>(
      DrawBmpFile(gdi::HandleFrom<gdi::HDC>(hDC), nRow, nCol, cFile, nWidth, nHeight, nRop, nGray));
}

}  // extern "C"
