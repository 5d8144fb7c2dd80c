// Gradient backgrounds, frames and bitmap cuts: each paints into a new memory bitmap (or onto the bitmap it
// is given) and copies it to the device context only when asked, so a control builds its background once and
// paints from the kept bitmap. Rectangles are top, left, bottom, right; colours 0x00BBGGRR. Every bitmap
// returned is new and the caller's, except where a function draws onto the bitmap it was given.
//
// Gradient styles (first colour nClrFrom, second nClrTo): 1 left to right, 2 right to left, 3 top to bottom,
// 4 bottom to top, 5 sides to the vertical centre line, 6 as 5 reversed, 7 top and bottom to the horizontal
// centre line, 8 as 7 reversed, 9 concentric outlines from outside to the centre, 10 as 9 reversed. A style
// above 10 paints as 1; 0 or below paints nothing (the bitmap stays black).
// Below the limits the callers respect (a step under 1, a rectangle under 2 pixels for styles 9 and 10),
// a step of 1 is used and a degenerate rectangle paints one outline.
#pragma once

#include <optional>

#include "platform/gdi/gdi.h"
#include "platform/win/types.h"

namespace kv::controls {

using gdi::COLORREF;
using gdi::HBITMAP;
using gdi::HDC;
using win::HWND;

HBITMAP KvGradientFill(HDC hDC, int nStyle, COLORREF nClrFrom, COLORREF nClrTo, int nStep, int nTop, int nLeft,
                       int nBottom, int nRight, bool lDraw);
// lDraw omitted: true (the nine-argument call).
HBITMAP KV_BACK(HDC hDC, int nStyle, COLORREF nClrFrom, COLORREF nClrTo, int nStep, int nTop, int nLeft, int nBottom,
                int nRight, std::optional<bool> lDraw = std::nullopt);
// The window's client area. nStep and lDraw omitted (the five-argument call): step 0 and lDraw true; nStep
// given and lDraw omitted: false.
HBITMAP KVBACK(HWND hWnd, HDC hDC, int nStyle, COLORREF nClrFrom, COLORREF nClrTo, std::optional<int> nStep = std::nullopt,
               std::optional<bool> lDraw = std::nullopt);
HBITMAP KVBORDER(HWND hWnd, HDC hDC, HBITMAP hBitmap, COLORREF nClr1, COLORREF nClr2, int nRings, bool lRaised = false);
HBITMAP KVBORDER2(HWND hWnd, HDC hDC, HBITMAP hBitmap);
HBITMAP KVSCRBMP(HWND hWnd);
// Modes 1 (copy to hDC) and 3 (stretch over hWnd's client on hDC) answer 0; 2 and 4 a new bitmap.
HBITMAP KVBMPCUT(HWND hWnd, HDC hDC, int nRow, int nCol, HBITMAP hBitmap, int nTop, int nLeft, int nBottom,
                 int nRight, int nMode);
HBITMAP KV_BMPWALL(HWND hWnd, HDC hDC, HBITMAP hTile, bool lDraw = false);

}  // namespace kv::controls
