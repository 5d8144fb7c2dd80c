// TKvWall: a wallpaper in one of the seven layouts of KV_WALL with a centred logo whose transparent colour is
// masked out (the print preview's background). The painter itself, KV_WALL, lives with the window classes,
// whose windows paint their wallpaper with it (source/classes/bitmap.h).
#pragma once

#include <memory>
#include <string>

#include "source/classes/bitmap.h"

namespace kv::controls {

class TKvWall {
 public:
  std::shared_ptr<classes::TBitmap> oWall, oLogo;
  int nStyle = 6;
  classes::TWindow* oWnd = nullptr;
  gdi::HBITMAP hMask{};
  // A name that is an existing file is read from disk, any other from the resources; the logo's mask colour
  // defaults to magenta.
  static std::unique_ptr<TKvWall> New(std::string_view cWall, int nStyle, std::string_view cLogo,
                                      gdi::COLORREF nMaskColour, classes::TWindow* oWnd);
  void Draw(gdi::HDC hDC);
  void End();
  ~TKvWall() { End(); }
};

// The logo's mask (TRANBITMAP on the logo's bitmap): 0 without a logo.
gdi::HBITMAP KV_MAKEMASK(const std::shared_ptr<classes::TBitmap>& oLogo, gdi::COLORREF nColour);

}  // namespace kv::controls
