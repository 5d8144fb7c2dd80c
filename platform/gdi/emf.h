// Enhanced metafiles: a recording device context that writes real EMF files, the reader that opens them
// (every file is outside input: each record is checked against the file before it is used), measuring,
// and the player that draws a metafile onto any device context. The old-style Windows metafile (WMF) is
// read here too, by turning it into an enhanced one. The byte layout is in emf_format.h.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"

namespace kv::gdi {

// What a metafile's header says (the parts callers read).
struct ENHMETAHEADER {
  RECT bounds{0, 0, -1, -1};  // inclusive, device units of the reference device
  RECT frame{0, 0, -1, -1};   // inclusive, 0.01 mm
  std::uint32_t bytes = 0, records = 0;
  int handles = 0;
  int palEntries = 0;
  SIZE device, millimeters;   // the reference device
};

// A checked, read-only metafile in memory.
struct EnhMetaFile {
  std::vector<std::uint8_t> bytes;
  ENHMETAHEADER header;
  struct Record {
    std::uint32_t type = 0;
    std::size_t at = 0, size = 0;
  };
  std::vector<Record> records;          // header and EOF included
  std::vector<PALETTEENTRY> palette;    // from the EOF record
};

// Parses and checks a whole file image; false with a reason on any inconsistency.
bool ParseEnhMetaFile(std::span<const std::uint8_t> bytes, EnhMetaFile& out, std::string* error = nullptr);

// Recording. ref is the reference device (0: the screen, 96 pixels per inch); cp949Path "" records in memory
// only. The picture's bounds and frame are taken from what is drawn.
HDC CreateEnhMetaFile(HDC ref, std::string_view cp949Path);
// Ends the recording, writes the file (when named) and releases the context; 0 when the file cannot be
// written or dc is not a recording context.
HENHMETAFILE CloseEnhMetaFile(HDC dc);
HENHMETAFILE GetEnhMetaFile(std::string_view cp949Path);  // 0 when missing or not a valid EMF
HENHMETAFILE SetEnhMetaFileBits(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> GetEnhMetaFileBits(HENHMETAFILE h);
bool CopyEnhMetaFile(HENHMETAFILE h, std::string_view cp949Path);  // writes the bytes to a file
bool GetEnhMetaFileHeader(HENHMETAFILE h, ENHMETAHEADER& out);
std::vector<PALETTEENTRY> GetEnhMetaFilePaletteEntries(HENHMETAFILE h);
std::shared_ptr<const EnhMetaFile> EnhMetaFileOf(HENHMETAFILE h);
bool DeleteEnhMetaFile(HENHMETAFILE h);  // false for a handle already released

// Plays the metafile into the rectangle (logical units of dc, left, top, right, bottom, inclusive as the
// header's bounds are): the bounds map onto it, so a rectangle equal to the bounds draws at the recorded
// size, pixel for pixel. The context's objects, colours, modes and clip are as before afterwards.
bool PlayEnhMetaFile(HDC dc, HENHMETAFILE h, const RECT& target);

// Old-style metafiles (with or without the 22-byte placeable header) turned into an enhanced metafile
// recorded for reference device ref; 0 when the bytes are not a valid WMF.
HENHMETAFILE SetWinMetaFileBits(std::span<const std::uint8_t> wmf, HDC ref);
// An enhanced metafile written as a standard (not placeable) Windows metafile in MM_TEXT units.
std::vector<std::uint8_t> GetWinMetaFileBits(HENHMETAFILE h);
// A Windows metafile of one set-DIB-bits-to-device record: the packed DIB at (0, 0) in its own size.
std::vector<std::uint8_t> WinMetaFileOfDib(std::span<const std::uint8_t> packedDib, int width, int height);

// Whole files (CP949 names); false when unreadable or larger than the limit.
bool ReadWholeFile(std::string_view cp949Path, std::vector<std::uint8_t>& out, std::size_t limit = 256u << 20);
bool WriteWholeFile(std::string_view cp949Path, std::span<const std::uint8_t> bytes);

}  // namespace kv::gdi
