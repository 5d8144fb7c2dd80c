// Device-independent bitmaps: reading and writing the Windows BMP format.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"

namespace kv::gdi {

// A decoded DIB. The colour table is kept for callers that build palettes from it.
struct Dib {
  int width = 0;
  int height = 0;        // always positive; topDown says how the file stored the rows
  int bitCount = 0;
  bool topDown = false;
  int colorsUsed = 0;    // biClrUsed as the file gives it
  std::vector<std::uint32_t> colorTable;  // 0x00RRGGBB
  Image image;           // top-down 0x00RRGGBB
};

// A packed DIB: the information header, then the colour table (and bit-field masks), then the pixels.
// pixelOffset, when not 0, is where the pixels start counted from the start of `packed` (a file's
// bfOffBits minus 14). Nothing in the data is trusted: any inconsistency answers false with a reason.
bool DecodeDib(std::span<const std::uint8_t> packed, Dib& out, std::string* error = nullptr,
               std::size_t pixelOffset = 0);
// A whole .bmp file (14-byte file header first).
bool DecodeBmpFile(std::span<const std::uint8_t> file, Dib& out, std::string* error = nullptr);
bool ReadBmpFile(std::string_view cp949Path, Dib& out, std::string* error = nullptr);

// A .bmp file of an image: 24 bits per pixel, or 1 bit with a black/white table for monochrome images.
std::vector<std::uint8_t> EncodeBmp(const Image& img);
bool WriteBmpFile(const Image& img, std::string_view cp949Path, std::string* error = nullptr);

}  // namespace kv::gdi
