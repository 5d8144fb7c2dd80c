// The enhanced-metafile (EMF) byte format as this layer writes and reads it. All numbers little-endian.
//
// A file is a sequence of records, each starting with
//   offset size meaning
//        0    4 iType, the record kind (EMR_*)
//        4    4 nSize, the record's length in bytes, a multiple of 4 and at least 8
// The first record is the header, the last EMR_EOF. The header (EMR_HEADER, 108 bytes as written here):
//        8   16 rclBounds: left, top, right, bottom, inclusive, in device units of the reference device
//       24   16 rclFrame: the same picture in 0.01 mm, inclusive
//       40    4 dSignature " EMF" (0x464D4520)
//       44    4 nVersion 0x00010000
//       48    4 nBytes, the whole file
//       52    4 nRecords, the header and EOF included
//       56    2 nHandles, object table size (index 0 is reserved, so one more than the objects used)
//       58    2 reserved
//       60    4 nDescription (UTF-16 units), 64 offDescription
//       68    4 nPalEntries (the palette sits in the EOF record)
//       72    8 szlDevice, the reference device in pixels
//       80    8 szlMillimeters, the reference device in millimetres
//       88   12 pixel format (unused, 0) and bOpenGL (0)
//      100    8 szlMicrometers
// Worked example: a 100 x 50 box drawn at (10, 20) on the 96-dpi screen has bounds (10, 20, 109, 69) and,
// with szlDevice 1280 x 1024 and szlMillimeters 339 x 271, frame left = 10 * 33900 / 1280 = 264.
//
// Records written (fixed part; objects are numbered in the file's own table, stock ones 0x80000000 | n):
//   EMR_POLYLINE16/POLYGON16 (87/86)  8 rclBounds, 24 cpts, 28 points as int16 x, y pairs
//   EMR_POLYLINE/POLYGON (4/3)        the same with int32 pairs, for coordinates beyond 16 bits
//   EMR_SETPIXELV (15)                8 x, 12 y, 16 colour
//   EMR_SETBKMODE 18, SETROP2 20, SETSTRETCHBLTMODE 21, SETTEXTALIGN 22, SETTEXTCOLOR 24, SETBKCOLOR 25:
//                                     8 the value (12 bytes)
//   EMR_MOVETOEX (27), EMR_LINETO (54) 8 x, 12 y
//   EMR_SELECTOBJECT 37, DELETEOBJECT 40: 8 index
//   EMR_CREATEPEN (38)                8 index, 12 style, 16 width x, 20 width y, 24 colour (28 bytes)
//   EMR_CREATEBRUSHINDIRECT (39)      8 index, 12 style, 16 colour, 20 hatch (24 bytes)
//   EMR_CREATEDIBPATTERNBRUSHPT (94)  8 index, 12 usage, 16 offBmi, 20 cbBmi, 24 offBits, 28 cbBits (32 + DIB)
//   EMR_ELLIPSE 42, RECTANGLE 43      8 left, top, right, bottom (right and bottom exclusive, as drawn)
//   EMR_EXTSELECTCLIPRGN (75)         8 cbRgnData, 12 mode, 16 RGNDATA: header (32: size 32, type 1,
//                                     count, bytes, bounding box) then count rectangles
//   EMR_BITBLT (76) without a source  8 rclBounds, 24 x, y, cx, cy, 40 rop, 44 xSrc, ySrc, 52 xform (24),
//                                     76 bk colour, 80 usage, 84 offBmi, cbBmi, offBits, cbBits (100 bytes)
//   EMR_STRETCHDIBITS (81)            8 rclBounds, 24 xDest, yDest, xSrc, ySrc, cxSrc, cySrc, 48 offBmi,
//                                     cbBmi, offBits, cbBits, 64 usage, 68 rop, 72 cxDest, cyDest (80 + DIB)
//   EMR_EXTCREATEFONTINDIRECTW (82)   8 index, 12 LOGFONTW (92: height, width, escapement, orientation,
//                                     weight, italic, underline, strike-out, charset, out precision, clip
//                                     precision, quality, pitch and family, 32 UTF-16 face units), padded to 332
//   EMR_EXTTEXTOUTW (84)              8 rclBounds, 24 graphics mode, 28 x scale, 32 y scale (floats), 36 x,
//                                     40 y, 44 nChars, 48 offString, 52 options, 56 rcl (16), 72 offDx; then
//                                     the UTF-16 text (padded to 4) and one advance per character
//   EMR_EOF (14)                      8 nPalEntries, 12 offPalEntries, 16 nSizeLast (20 bytes)
// Read besides: the mapping records SETMAPMODE 17, SETWINDOWEXTEX 9, SETWINDOWORGEX 10, SETVIEWPORTEXTEX 11,
// SETVIEWPORTORGEX 12, SAVEDC 33, RESTOREDC 34, INTERSECTCLIPRECT 30, BITBLT and STRETCHBLT (77) with a
// source, EXTTEXTOUTA (83), POLYPOLYLINE16/POLYPOLYGON16 (90/91). Others are skipped.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace kv::gdi::emf {

enum : std::uint32_t {
  EMR_HEADER = 1, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_SETWINDOWEXTEX = 9, EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21,
  EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_MOVETOEX = 27,
  EMR_INTERSECTCLIPRECT = 30, EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43,
  EMR_SELECTPALETTE = 48, EMR_CREATEPALETTE = 49, EMR_REALIZEPALETTE = 52, EMR_LINETO = 54,
  EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87, EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91, EMR_CREATEDIBPATTERNBRUSHPT = 94,
};
constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr std::uint32_t kHeaderSize = 108;
constexpr std::uint32_t kMinHeaderSize = 88;
constexpr std::uint32_t kStockFlag = 0x80000000;
constexpr std::uint32_t kFontRecordSize = 332;
constexpr std::uint32_t kTextRecordFixed = 76;

// Offsets inside the header.
enum : std::size_t {
  H_BOUNDS = 8, H_FRAME = 24, H_SIGNATURE = 40, H_VERSION = 44, H_BYTES = 48, H_RECORDS = 52, H_HANDLES = 56,
  H_PALENTRIES = 68, H_DEVICE = 72, H_MILLIMETERS = 80, H_MICROMETERS = 100
};

// Appends little-endian values to a record under construction.
class Writer {
 public:
  std::vector<std::uint8_t> bytes;
  void U8(std::uint8_t v) { bytes.push_back(v); }
  void U16(std::uint32_t v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    bytes.insert(bytes.end(), b, b + 4);
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F32(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void Pad4() {
    while (bytes.size() % 4) U8(0);
  }
  void Put32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void Append(std::span<const std::uint8_t> b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
};

// Reads from a span that has already been checked to hold `at + 4` bytes.
inline std::uint32_t Get32(std::span<const std::uint8_t> d, std::size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (std::uint32_t(d[at + 3]) << 24);
}
inline std::int32_t GetI32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::int32_t>(Get32(d, at));
}
inline std::uint32_t Get16(std::span<const std::uint8_t> d, std::size_t at) { return d[at] | (d[at + 1] << 8); }
inline std::int32_t GetI16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::int16_t>(Get16(d, at));
}

}  // namespace kv::gdi::emf
