// Bitmaps, icons and cursors of a resource module, read from the BMP files the module names.
#include "platform/gdi/dib.h"
#include "platform/sys/cp949.h"
#include "platform/win/res.h"
#include "platform/win/window.h"

namespace kv::win {

namespace {

HBITMAP FromFile(const std::string& path) {
  if (path.empty()) return 0;
  gdi::Dib dib;
  // The module holds file-system (UTF-8) paths; the reader takes system text.
  if (!gdi::ReadBmpFile(sys::Utf8ToCp949(path), dib)) return 0;
  return gdi::CreateBitmapFromImage(dib.image);
}

}  // namespace

HBITMAP LoadResBitmap(HINSTANCE module, std::string_view name) { return FromFile(FindBitmapPath(module, name)); }

HBITMAP LoadResIcon(HINSTANCE module, std::string_view name) { return FromFile(FindIconPath(module, name)); }

HCURSOR LoadResCursor(HINSTANCE module, std::string_view name) {
  const CursorResource* c = FindCursorResource(module, name);
  if (!c) return 0;
  if (HCURSOR known = LoadCursor(0, 0, name)) return known;
  // The window core keeps the picture and hot spot; a display backend shapes the cursor from them.
  gdi::Dib dib;
  if (!gdi::ReadBmpFile(sys::Utf8ToCp949(c->path), dib)) return 0;
  return RegisterNamedCursor(name, gdi::CreateBitmapFromImage(dib.image), c->hotSpot);
}

}  // namespace kv::win
