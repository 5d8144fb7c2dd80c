// The grid's cell painter and its row arithmetic. One rule holds for all of them: a grid row is as high as
// the text height of the grid's font plus the process-wide extra height nBrwRowPlus, and row 0 is the header
// row at the top of the client area. Painting, hit-testing, scrolling and editor placement all come from
// here, so the column browse and the list browse's row count agree pixel for pixel.
// The painter draws straight onto the window's device context; it keeps no state but nBrwRowPlus.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/win/window.h"

namespace kv::controls {

using gdi::COLORREF;
using gdi::HBITMAP;
using gdi::HDC;
using gdi::HFONT;
using win::HWND;
using gdi::RECT;

// The extra pixels of every grid row: 1 before start-up, 6 once the start-up procedure has run SETHPLUS(6).
int nBrwRowPlus();
void SETHPLUS(int nPlus);

// Line styles of a cell.
enum : int { kLineNone = 0, kLineBlack = 1, kLineGrey = 2, kLine3D = 3, kLineDotted = 4 };

// A cell's content: text, or (in bitmap mode) a bitmap handle (0: only the background).
struct TCellContent {
  std::string cText;  // CP949
  HBITMAP hBitmap{};
};

// The optional decorations of a cell, which no grid of the system passes: a header cell is tiled with
// hTile, or filled with a gradient from nClrGrad1 to nClrGrad2 (style nGradStyle, step nGradStep) when the
// two differ; lGradient gives any cell the gradient. With either in force the text is drawn over it twice
// on a transparent background, first one pixel down and right in nClrShadow.
struct TCellDecor {
  HBITMAP hTile{};
  COLORREF nClrShadow = 0;
  COLORREF nClrGrad1 = 0, nClrGrad2 = 0;
  int nGradStep = 0, nGradStyle = 0;
  bool lGradient = false;
};

// The width in pixels of cText in hFont on hWnd's screen (0 without a DC).
int BrwTextWidth(HWND hWnd, HFONT hFont, const std::string& cText);

// What a right-aligned cell shows of cText in nRoom pixels (the font of dc): the text when its figure (the
// text without its padding blanks) fits; else a row of "#" marks, as many as fit, never part of the digits.
std::string RightAlignedShown(HDC dc, const std::string& cText, int nRoom);

// Paints one cell: row nRow (0 the header), left edge nX, nWidth pixels (-1: to the client's right edge).
// hDC 0 takes and releases the window's DC. nAlign 0 left, 1 centred, 2 right; nBmpMode 0 text, else bitmap.
void TCDRAWCELL(HWND hWnd, HDC hDC, int nRow, int nX, int nWidth, const TCellContent& content, int nAlign = 0,
                COLORREF nClrText = 0, COLORREF nClrBack = 16777215, HFONT hFont = {}, int nBmpMode = 0,
                int nLineStyle = kLineNone, const TCellDecor* pDecor = nullptr);
// Scrolls the data rows by n rows (positive: content moves up); the header row never moves, and only whole
// rows scroll (nExtra pixels at the bottom left out first). The caller paints the row that scrolled in.
void TCBRWSCROLL(HWND hWnd, int nRows, HFONT hFont, int nExtra = 0);
// The row under client y (0 the header), as an unsigned 16-bit value.
std::uint16_t NTCWROW(HWND hWnd, HDC hDC, int nY, HFONT hFont);
// The screen rectangle {top, left, bottom, right} of a cell; a cell reaching the window's right edge ends
// 18 pixels inside it, clear of the vertical scroll bar.
std::array<int, 4> ATCBRWPOSR(HWND hWnd, int nRow, int nX, int nWidth, HFONT hFont);
// Whole rows in the client height, as an unsigned 16-bit value.
std::uint16_t KV_NWROWS(HWND hWnd, HDC hDC, HFONT hFont);
// The row height with a font (text height + nBrwRowPlus) on a window's DC.
int BrwRowHeight(HWND hWnd, HDC hDC, HFONT hFont);

}  // namespace kv::controls
