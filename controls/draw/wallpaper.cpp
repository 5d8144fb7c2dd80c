// TKvWall.
#include "controls/draw/wallpaper.h"

#include <filesystem>

#include "platform/gdi/drawhelpers.h"
#include "platform/sys/cp949.h"

namespace kv::controls {

namespace {
// An empty name gives no bitmap. The file check runs on the name converted from CP949 to UTF-8,
// and a filesystem error lands in ec instead of throwing, so a failed check counts as "not a file"
// and the name is looked up among the resources.
std::shared_ptr<classes::TBitmap> Picture(std::string_view name) {
  if (name.empty()) return nullptr;
  std::error_code ec;
  if (std::filesystem::is_regular_file(sys::Cp949ToUtf8(name), ec)) return classes::TBitmap::Define({}, name);
  return classes::TBitmap::Define(name);
}
}  // namespace

// The mask is made from the bitmap the logo already loaded, so a name that failed to load gives an
// empty handle.
gdi::HBITMAP KV_MAKEMASK(const std::shared_ptr<classes::TBitmap>& oLogo, gdi::COLORREF nColour) {
  if (!oLogo || !oLogo->hBitmap) return gdi::HBITMAP{};
  return gdi::TRANBITMAP(oLogo->hBitmap, nColour);
}

std::unique_ptr<TKvWall> TKvWall::New(std::string_view cWall, int nStyle, std::string_view cLogo,
                                      gdi::COLORREF nMaskColour, classes::TWindow* oWnd) {
  auto w = std::make_unique<TKvWall>();
  w->oWall = Picture(cWall);
  w->nStyle = nStyle;
  w->oLogo = Picture(cLogo);
  w->oWnd = oWnd;
  w->hMask = KV_MAKEMASK(w->oLogo, nMaskColour);
  return w;
}

void TKvWall::Draw(gdi::HDC hDC) {
  if (!oWnd) return;
  if (oWall && oWall->hBitmap) classes::KV_WALL(hDC, oWall, *oWnd, nStyle);
  if (oLogo && oLogo->hBitmap) classes::__DRAWLOGO(*oWnd, hDC, oLogo, hMask);
}

// End runs again from the destructor. It empties both pointers and zeroes the handle after
// deleting it, so a second call finds nothing to release.
void TKvWall::End() {
  if (oWall) oWall->End();
  if (oLogo) oLogo->End();
  oWall.reset();
  oLogo.reset();
  if (hMask) gdi::DeleteObject(hMask);
  hMask = gdi::HBITMAP{};
}

}  // namespace kv::controls
