// PNG files of images through cairo, and the pixel comparison golden-image tests use.
#include <cairo.h>

#include <cstdlib>
#include <cstring>

#include "platform/gdi/image.h"

namespace kv::gdi {

// Each row is copied on its own because the surface's stride may exceed width * 4 bytes; an image
// with no pixels is refused before any surface is made.
bool WritePng(const Image& img, const std::string& path, std::string* error) {
  if (img.width <= 0 || img.height <= 0) {
    if (error) *error = "empty image";
    return false;
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, img.width, img.height);
  // Cairo requires a flush before its data is written directly and a mark_dirty afterwards, so
  // that it sees the new pixels.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < img.height; ++y)
    std::memcpy(data + static_cast<std::size_t>(y) * stride, &img.px[static_cast<std::size_t>(y) * img.width],
                static_cast<std::size_t>(img.width) * 4);
  cairo_surface_mark_dirty(s);
  cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
  if (st != CAIRO_STATUS_SUCCESS) {
    if (error) *error = cairo_status_to_string(st);
    return false;
  }
  return true;
}

// A file that fails to load, or whose format is neither RGB24 nor ARGB32, yields a default Image.
Image ReadPng(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  Image img;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_format_t f = cairo_image_surface_get_format(s);
    if (f == CAIRO_FORMAT_RGB24 || f == CAIRO_FORMAT_ARGB32) {
      img = Image(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
      const unsigned char* data = cairo_image_surface_get_data(s);
      int stride = cairo_image_surface_get_stride(s);
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
          std::uint32_t v;
          std::memcpy(&v, data + static_cast<std::size_t>(y) * stride + x * 4, 4);
          // The alpha byte is dropped, so an ARGB32 file compares by colour alone with images
          // written as RGB24.
          img.At(x, y) = v & 0xFFFFFF;
        }
    }
  }
  cairo_surface_destroy(s);
  return img;
}

// Images of different sizes count as the larger pixel count, e.g. 10 x 10 against 20 x 6 gives
// 120. Otherwise a pixel counts once when any of its three channels differs by more than
// tolerance; with tolerance 3, a difference of 4 counts.
long long CountDifferentPixels(const Image& a, const Image& b, int tolerance) {
  if (a.width != b.width || a.height != b.height)
    return std::max(1LL * a.width * a.height, 1LL * b.width * b.height);
  long long n = 0;
  for (std::size_t i = 0; i < a.px.size(); ++i)
    for (int shift = 0; shift <= 16; shift += 8)
      if (std::abs(int((a.px[i] >> shift) & 0xFF) - int((b.px[i] >> shift) & 0xFF)) > tolerance) {
        ++n;
        break;
      }
  return n;
}

}  // namespace kv::gdi
