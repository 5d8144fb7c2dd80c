// Fonts: TFont, one font handle with its full description and a use count, the font cache, and the
// system's font maker KV_FONT with its helpers.
//
// Use counts: a window that takes a font raises its count (SetFont) and lowers it when it ends; End()
// deletes the handle when the count drops below 1, unless the font must keep it (stock fonts, fonts of a
// window that Windows chose, fonts made from a description, which live until the program ends).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "source/classes/handles.h"

namespace kv::classes {

// A font description: 14 elements in this order: height, width, escapement, orientation, weight, italic,
// underline, strike-out, character set, output precision, clip precision, quality, pitch-and-family (13
// numbers; italic, underline and strike-out may be logicals) and the face name (a text, CP949).
using FontField = std::variant<long long, bool, std::string>;
using FontDesc = std::vector<FontField>;

class TFont : public std::enable_shared_from_this<TFont> {
 public:
  std::string cFaceName;
  HFONT hFont{}, hFontOld{};
  bool lBold = false, lItalic = false, lUnderline = false, lStrikeOut = false;
  int nInpHeight = 0, nInpWidth = 0;
  int nEscapement = 0, nOrientation = 0, nWeight = 0;
  int nCharSet = 0, nOutPrecision = 0, nClipPrecision = 0, nQuality = 0, nPitchFamily = 0;
  int nCount = 0;
  bool lDestroy = true;
  bool lNew = false;

  // TFont():New's positional arguments.
  struct Args {
    std::string cFaceName = "SYSTEM_FONT";  // CP949
    int nWidth = 0;
    int nHeight = 14;
    bool lFromUser = false;
    bool lBold = false;
    int nEscapement = 0, nOrientation = 0, nWeight = 0;
    bool lItalic = false, lUnderline = false, lStrikeOut = false;
    int nCharSet = 0, nOutPrecision = 0, nClipPrecision = 0, nQuality = 0;
    int nDevicePixelsPerInch = 0;  // a device object (printer): scales the height; 0: none
    int nPitchFamily = 0;
  };
  static std::shared_ptr<TFont> New(const Args& a);
  // A font from a description (ArrayFont). A description of the wrong shape throws a KvError (EG_ARG)
  // that says what was wrong.
  static std::shared_ptr<TFont> New(const FontDesc& aDesc);

  void End();
  void Release() { End(); }
  void Activate(HDC hDC);
  void DeActivate(HDC hDC);
  double nSize() const;
  int nHeight() const;
  void nHeight(int n) { nInpHeight = n; }
  double nWidth() const;
  void nWidth(int n) { nInpWidth = n; }
  void ReBuild();
  FontDesc Description() const;
  // The font dialog with this font's description (and the colour, which it may change): a new font when
  // the user picked one (this one is ended), else this font.
  std::shared_ptr<TFont> Choose(COLORREF* pClrText = nullptr);

 private:
  std::shared_ptr<TFont> ArrayFont(const FontDesc& aDesc);
};

// The font cache (fonts made by New or from a description, until their handle is deleted).
const std::vector<std::shared_ptr<TFont>>& FontCache();
// Ends every cached font's handle and empties the cache (program exit, tests).
void ResetFontCache();
// The screen's logical pixels per inch nSize() reads (96).
int ScreenPixelsPerInch();

// Checks the shape of a description: "" when good, otherwise what is wrong.
std::string CheckFontDesc(const FontDesc& aDesc);

std::shared_ptr<TFont> KV_FONT(int nSize = 10, std::string_view cFace = {}, bool lBold = false, bool lItalic = false,
                               bool lUnderline = false, bool lVertical = false, int nHeightPct = 0,
                               int nWidthPct = 0);
std::shared_ptr<TFont> KV_REFONT(const std::shared_ptr<TFont>& oFont, int nWidth = -1, int nHeight = -1);
std::shared_ptr<TFont> KV_CLONEFONT(const std::shared_ptr<TFont>& oFont);
std::shared_ptr<TFont> KV_CHANGEFONTWIDTH(const std::shared_ptr<TFont>& oFont, int nPct);
std::shared_ptr<TFont> KV_CHANGEFONTHEIGHT(const std::shared_ptr<TFont>& oFont, int nPct);
// The description of an installed face (its regular style), empty when the face is not installed.
FontDesc _GETFONT_(std::string_view cFace);
// Height and width Windows reports for a font handle (tmHeight, tmAveCharWidth).
std::pair<int, int> GETFONTINFO(HFONT hFont);

}  // namespace kv::classes
