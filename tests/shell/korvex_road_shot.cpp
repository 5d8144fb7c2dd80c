// The road test's pictures: the root window of an X server as a PNG.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>

#include "platform/gdi/image.h"

// Returns false when the display cannot be opened, the screen image cannot be read, or the PNG is
// not written.
bool ROADSHOT(const std::string& cDisplay, const std::string& cPngFile) {
  Display* d = XOpenDisplay(cDisplay.c_str());
  if (!d) return false;
  const Window root = DefaultRootWindow(d);
  XWindowAttributes a;
  XGetWindowAttributes(d, root, &a);
  bool ok = false;
  // Grabs the whole root window at the size its attributes report; a null image leaves ok false.
  if (XImage* x = XGetImage(d, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                            ZPixmap)) {
    // Only the low 24 bits of each pixel are kept, so callers can compare colours such as 0xFFFFFF
    // without the upper bits.
    kv::gdi::Image img(a.width, a.height);
    for (int y = 0; y < a.height; ++y)
      for (int c = 0; c < a.width; ++c) img.At(c, y) = static_cast<std::uint32_t>(XGetPixel(x, c, y)) & 0xFFFFFF;
    XDestroyImage(x);
    ok = kv::gdi::WritePng(img, cPngFile);
  }
  XCloseDisplay(d);
  return ok;
}
