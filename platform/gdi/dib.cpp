// The BMP reader and writer.
//
// File header (BITMAPFILEHEADER), 14 bytes, little-endian:
//   offset size meaning
//        0    2 "BM"
//        2    4 bfSize, the file size (not trusted)
//        6    4 reserved
//       10    4 bfOffBits, where the pixels start, from the start of the file
// Information header, one of:
//   BITMAPCOREHEADER (12 bytes):  0 size=12, 4 width u16, 6 height u16, 8 planes u16, 10 bitCount u16;
//                                 colour table entries are 3 bytes (blue, green, red)
//   BITMAPINFOHEADER (40 bytes) and its longer versions (52, 56, 108, 124):
//                                 0 size, 4 width i32, 8 height i32 (negative: rows top-down), 12 planes u16,
//                                 14 bitCount u16, 16 compression u32 (0 RGB, 3 BITFIELDS), 20 sizeImage,
//                                 24/28 pixels per metre, 32 clrUsed u32, 36 clrImportant u32;
//                                 from 52 bytes on the red, green, blue masks sit at 40, 44, 48
//                                 colour table entries are 4 bytes (blue, green, red, reserved)
// With a 40-byte header and BITFIELDS the three masks follow the header. Rows are padded to 4 bytes and
// stored bottom-up unless the height is negative. Example: a 2 x 1 24-bit image takes 8 bytes of pixels
// (6 of colour, 2 of padding).
#include "platform/gdi/dib.h"

#include <bit>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/sys/cp949.h"
#include "platform/sys/user_file.h"

namespace kv::gdi {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint32_t BI_RGB = 0, BI_BITFIELDS = 3;

// Little-endian reads with no bounds check: each caller checks the span's size first.
std::uint32_t U16(std::span<const std::uint8_t> d, std::size_t at) { return d[at] | (d[at + 1] << 8); }
std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (std::uint32_t(d[at + 3]) << 24);
}

// Returns false so that a failure can be reported and returned in one statement; error may be
// null.
bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

// A channel read through a bit-field mask, scaled to 0..255.
std::uint32_t Channel(std::uint32_t v, std::uint32_t mask) {
  if (!mask) return 0;
  int shift = std::countr_zero(mask);
  std::uint32_t bits = mask >> shift;
  std::uint32_t c = (v & mask) >> shift;
  int width = std::bit_width(bits);
  if (width >= 8) return c >> (width - 8);
  return bits ? (c * 255 + bits / 2) / bits : 0;
}

}  // namespace

// d starts at the information header. pixelOffset counts from the start of d, and 0 means that the
// pixels follow the colour table.
bool DecodeDib(std::span<const std::uint8_t> d, Dib& out, std::string* error, std::size_t pixelOffset) {
  // out is reset first, so any failure leaves an empty Dib.
  out = Dib{};
  if (d.size() < 4) return Fail(error, "bitmap header is truncated");
  std::uint32_t headerSize = U32(d, 0);
  long long width = 0, height = 0;
  std::uint32_t planes = 0, bitCount = 0, compression = BI_RGB, clrUsed = 0;
  std::uint32_t masks[3] = {0, 0, 0};
  std::size_t entrySize = 4;
  std::size_t tableAt = headerSize;
  if (headerSize == kCoreHeaderSize) {
    if (d.size() < kCoreHeaderSize) return Fail(error, "bitmap header is truncated");
    width = U16(d, 4);
    height = U16(d, 6);
    planes = U16(d, 8);
    bitCount = U16(d, 10);
    entrySize = 3;
  } else if (headerSize >= kInfoHeaderSize && headerSize <= 1024) {
    if (d.size() < headerSize) return Fail(error, "bitmap header is truncated");
    width = static_cast<std::int32_t>(U32(d, 4));
    height = static_cast<std::int32_t>(U32(d, 8));
    planes = U16(d, 12);
    bitCount = U16(d, 14);
    compression = U32(d, 16);
    clrUsed = U32(d, 32);
    if (compression == BI_BITFIELDS) {
      // Headers of 52 bytes or more carry the masks at 40. A 40-byte header is followed by the
      // masks, which push the colour table 12 bytes further.
      std::size_t at = headerSize >= 52 ? 40 : headerSize;
      if (d.size() < at + 12) return Fail(error, "bit-field masks are truncated");
      for (int i = 0; i < 3; ++i) masks[i] = U32(d, at + 4 * i);
      if (headerSize < 52) tableAt += 12;
    }
  } else {
    return Fail(error, "unknown bitmap header size");
  }
  if (planes != 1) return Fail(error, "bitmap has more than one plane");
  bool depthOk = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
  if (!depthOk) return Fail(error, "unsupported bits per pixel");
  if (compression == BI_BITFIELDS && bitCount != 16 && bitCount != 32)
    return Fail(error, "bit-field masks need 16 or 32 bits per pixel");
  if (compression != BI_RGB && compression != BI_BITFIELDS) return Fail(error, "compressed bitmaps are not supported");
  bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0) return Fail(error, "bitmap has no pixels");
  // Each side fits in 32 bits, so their product cannot overflow a long long.
  if (width > kMaxBitmapSide || height > kMaxBitmapSide || width * height > kMaxBitmapPixels)
    return Fail(error, "bitmap dimensions are too large");

  // The colour table: clrUsed entries when given, else the full table of a paletted depth.
  std::uint64_t colors = clrUsed ? clrUsed : (bitCount <= 8 ? (1u << bitCount) : 0);
  if (bitCount <= 8 && colors > (1u << bitCount)) return Fail(error, "colour count exceeds the table");
  // This also caps the table that a true-colour bitmap may declare.
  if (colors > 256) return Fail(error, "colour count exceeds the table");
  std::uint64_t tableEnd = tableAt + colors * entrySize;
  if (tableEnd > d.size()) return Fail(error, "colour table is truncated");
  std::vector<std::uint32_t> table(colors);
  for (std::size_t i = 0; i < colors; ++i) {
    std::size_t at = tableAt + i * entrySize;
    // Each entry is packed as 0xRRGGBB from its blue, green and red bytes.
    table[i] = (std::uint32_t(d[at + 2]) << 16) | (std::uint32_t(d[at + 1]) << 8) | d[at];
  }

  // Rows are padded to whole 32-bit words: a 3-pixel 1-bit row takes 4 bytes and a 2-pixel 24-bit
  // row takes 8.
  std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bitCount + 31) / 32) * 4;
  std::uint64_t pixelsAt = pixelOffset ? pixelOffset : tableEnd;
  // The size test is written as a subtraction from the remaining bytes so that adding a large
  // offset cannot wrap.
  if (pixelsAt < tableAt || pixelsAt > d.size() || stride * height > d.size() - pixelsAt)
    return Fail(error, "pixel data runs past the end of the file");

  // Uncompressed 16-bit pixels are 5-5-5, with the top bit unused.
  if (compression == BI_RGB && bitCount == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  Image img(static_cast<int>(width), static_cast<int>(height));
  for (long long row = 0; row < height; ++row) {
    const std::uint8_t* p = d.data() + pixelsAt + row * stride;
    // Bottom-up files store the image's last line first.
    int y = static_cast<int>(topDown ? row : height - 1 - row);
    for (long long x = 0; x < width; ++x) {
      std::uint32_t v = 0;
      switch (bitCount) {
        case 1:
        case 4:
        case 8: {
          std::uint64_t bit = x * bitCount;
          // Pixels fill each byte from its high bits down: at 4 bits, pixel 1 sits in the low
          // nibble (shift 8-4-4 = 0).
          std::uint32_t idx = (p[bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
          v = idx < table.size() ? table[idx] : 0;  // an index beyond the table draws black
          break;
        }
        case 16: {
          std::uint32_t w = p[x * 2] | (p[x * 2 + 1] << 8);
          v = (Channel(w, masks[0]) << 16) | (Channel(w, masks[1]) << 8) | Channel(w, masks[2]);
          break;
        }
        case 24: v = (std::uint32_t(p[x * 3 + 2]) << 16) | (std::uint32_t(p[x * 3 + 1]) << 8) | p[x * 3]; break;
        case 32: {
          std::uint32_t w = U32(std::span<const std::uint8_t>(p + x * 4, 4), 0);
          if (compression == BI_BITFIELDS)
            v = (Channel(w, masks[0]) << 16) | (Channel(w, masks[1]) << 8) | Channel(w, masks[2]);
          else
            v = w & 0xFFFFFF;
          break;
        }
      }
      img.At(static_cast<int>(x), y) = v;
    }
  }
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.bitCount = static_cast<int>(bitCount);
  out.topDown = topDown;
  // This holds the count as read (0 when the header gave none), while colorTable holds the entries
  // actually read.
  out.colorsUsed = static_cast<int>(clrUsed);
  out.colorTable = std::move(table);
  out.image = std::move(img);
  return true;
}

bool DecodeBmpFile(std::span<const std::uint8_t> file, Dib& out, std::string* error) {
  out = Dib{};
  if (file.size() < kFileHeaderSize) return Fail(error, "file is too short for a bitmap");
  if (file[0] != 'B' || file[1] != 'M') return Fail(error, "not a bitmap file");
  std::uint32_t offBits = U32(file, 10);
  std::size_t pixelOffset = 0;
  if (offBits != 0) {
    // bfOffBits counts from the file's start; it is rebased onto the data after the file header. 0
    // means it was not given.
    if (offBits < kFileHeaderSize || offBits > file.size()) return Fail(error, "pixel data runs past the end of the file");
    pixelOffset = offBits - kFileHeaderSize;
  }
  return DecodeDib(file.subspan(kFileHeaderSize), out, error, pixelOffset);
}

bool ReadBmpFile(std::string_view cp949Path, Dib& out, std::string* error) {
  std::ifstream in(sys::Cp949ToUtf8(cp949Path), std::ios::binary);
  if (!in) return Fail(error, "cannot open the bitmap file");
  // The whole file is read into memory before it is decoded.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodeBmpFile(bytes, out, error);
}

std::vector<std::uint8_t> EncodeBmp(const Image& img) {
  // Monochrome images are written at 1 bit with a two-entry table and all others at 24 bits.
  int bits = img.mono ? 1 : 24;
  std::uint32_t stride = ((static_cast<std::uint32_t>(img.width) * bits + 31) / 32) * 4;
  std::uint32_t tableSize = img.mono ? 8 : 0;
  std::uint32_t offBits = kFileHeaderSize + kInfoHeaderSize + tableSize;
  // For example, a 2 × 1 colour image takes 14 + 40 + 8 = 62 bytes.
  std::uint32_t fileSize = offBits + stride * img.height;
  std::vector<std::uint8_t> f(fileSize, 0);
  auto put16 = [&](std::size_t at, std::uint32_t v) {
    f[at] = v & 0xFF;
    f[at + 1] = (v >> 8) & 0xFF;
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, fileSize);
  put32(10, offBits);
  put32(14, kInfoHeaderSize);
  put32(18, static_cast<std::uint32_t>(img.width));
  // A positive height means bottom-up rows, which is why each line y is written to row height-1-y.
  put32(22, static_cast<std::uint32_t>(img.height));
  put16(26, 1);
  put16(28, static_cast<std::uint32_t>(bits));
  put32(34, stride * img.height);
  put32(38, 3780);  // 96 pixels per inch
  put32(42, 3780);
  if (img.mono) {
    // clrUsed is 2, and the table holds black at index 0 and white at index 1.
    put32(46, 2);
    put32(54, 0x000000);
    put32(58, 0xFFFFFF);
  }
  for (int y = 0; y < img.height; ++y) {
    std::uint8_t* row = f.data() + offBits + static_cast<std::size_t>(img.height - 1 - y) * stride;
    for (int x = 0; x < img.width; ++x) {
      std::uint32_t v = img.At(x, y);
      if (img.mono) {
        // Any non-zero pixel selects index 1 (white); bits fill from the high end, as the decoder
        // reads them.
        if (v) row[x / 8] |= 0x80 >> (x % 8);
      } else {
        row[x * 3] = v & 0xFF;
        row[x * 3 + 1] = (v >> 8) & 0xFF;
        row[x * 3 + 2] = (v >> 16) & 0xFF;
      }
    }
  }
  return f;
}

bool WriteBmpFile(const Image& img, std::string_view cp949Path, std::string* error) {
  if (img.width <= 0 || img.height <= 0) return Fail(error, "empty image");
  std::vector<std::uint8_t> bytes = EncodeBmp(img);
  // WriteUserFile answers 0 on success; any other value is reported as a failed write.
  if (sys::WriteUserFile(sys::Cp949ToUtf8(cp949Path),
                         std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) != 0)
    return Fail(error, "cannot write the bitmap file");
  return true;
}

}  // namespace kv::gdi
