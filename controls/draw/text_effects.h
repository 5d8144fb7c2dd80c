// Text effects: plain aligned text, text with shadow, emboss or outline copies drawn over a copy of a
// background bitmap, and letters filled with a gradient, each in a one-line and a multi-line form; and the
// regular style of a font face as a font description. Except KVTEXT, which draws straight onto the device
// context, each returns a new bitmap that the caller keeps and deletes.
//
// Alignment codes (KV3DTEXT, KV3DMULTI): a 3 x 3 grid of one-line placements: 0 left centre, 1 centre
// centre, 2 right centre, 3 left top, 4 centre top, 5 right top, 6 left bottom, 7 centre bottom, 8 right
// bottom; any other value as 0. Shadow styles: 0 outline (four diagonal copies), 1, 2 raised, 3 sunken,
// 4 drop shadow (3 pixels for KV3DTEXT, 1 for the gradient text); the copies' offsets are in the source.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/draw/gradient.h"
#include "source/classes/font.h"

namespace kv::controls {

using gdi::HFONT;

void KVTEXT(HDC hDC, int nTop, int nLeft, int nBottom, int nRight, std::string_view cText, int nAlign);
HBITMAP KV3DTEXT(HDC hDC, int nTop, int nLeft, int nBottom, int nRight, std::string_view cText, int nAlign,
                 HBITMAP hBackBmp, COLORREF nShadowClr, COLORREF nTextClr, HFONT hFont, int nStyle, bool l3D,
                 bool lDraw = false);
HBITMAP KV3DMULTI(HDC hDC, int nTop, int nLeft, int nBottom, int nRight, const std::vector<std::string>& aLines,
                  int nAlign, HBITMAP hBackBmp, COLORREF nShadowClr, COLORREF nTextClr, HFONT hFont, int nStyle,
                  bool l3D, bool lDraw, int nGap, int nLines);
// lDraw omitted: true (the eleven-argument call).
HBITMAP KVGRDTXT(HWND hWnd, HDC hDC, std::string_view cText, int nPos, int nX, int nY, HBITMAP hGradBmp,
                 HBITMAP hBackBmp, HFONT hFont, int nStyle, COLORREF nShadowClr,
                 std::optional<bool> lDraw = std::nullopt);
HBITMAP MULGRDTXT(HWND hWnd, HDC hDC, const std::vector<std::string>& aLines, int nPos, const std::vector<int>& aX,
                  int nY, HBITMAP hGradBmp, HBITMAP hBackBmp, HFONT hFont, int nStyle, COLORREF nShadowClr, bool lDraw,
                  int nGap, int nLines);
// Evaluates bAction with the description of cFace's regular style; an empty action raises the error that
// evaluating a non-block raises (EG_NOMETHOD 13, sub-code 1004, "EVAL"). A face that is not installed gives
// a description with every number 0 and an empty face.
void KVENUMFONTFAMILIES(HWND hWnd, std::string_view cFace,
                        const std::function<void(const classes::FontDesc&)>& bAction);

// The shadow offsets of a style, in drawing order.
std::vector<gdi::POINT> ShadowOffsets(int nStyle, bool lGradientText);
// The DrawText format of an alignment code.
unsigned AlignFormat(int nAlign);

}  // namespace kv::controls
