// In-memory pictures: what every device context draws into, and what the window system composes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/types.h"

namespace kv::gdi {

// Pixels are 0x00RRGGBB, rows top-down (cairo's RGB24 layout, so pango and the PNG writer use the buffer
// as it is). A monochrome image holds only 0x000000 (bit 0) and 0xFFFFFF (bit 1), so that the bitwise raster
// operations treat both kinds alike.
struct Image {
  int width = 0;
  int height = 0;
  bool mono = false;
  std::vector<std::uint32_t> px;

  Image() = default;
  Image(int w, int h, bool isMono = false, std::uint32_t fill = 0)
      : width(w), height(h), mono(isMono), px(static_cast<std::size_t>(w) * h, fill) {}
  std::uint32_t At(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t& At(int x, int y) { return px[static_cast<std::size_t>(y) * width + x]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Largest side and pixel count accepted for any bitmap, so that a damaged file or a wild argument
// cannot ask for gigabytes.
constexpr int kMaxBitmapSide = 32768;
constexpr long long kMaxBitmapPixels = 64LL * 1024 * 1024;

constexpr std::uint32_t ToPixel(COLORREF c) {
  return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | std::uint32_t(GetBValue(c));
}
constexpr COLORREF ToColor(std::uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// PNG files (through cairo). Writing answers false with a message on failure; reading answers an empty
// image (width 0) when the file is missing or not a PNG.
bool WritePng(const Image& img, const std::string& utf8Path, std::string* error = nullptr);
Image ReadPng(const std::string& utf8Path);

// Pixels whose channels differ by more than tolerance in any channel; a size mismatch counts every pixel.
long long CountDifferentPixels(const Image& a, const Image& b, int tolerance);

}  // namespace kv::gdi
