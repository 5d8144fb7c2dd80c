// The system's native drawing helpers over the drawing interface: one-colour shapes, transparent bitmaps,
// font creation by size and face, and the small text and file helpers that go with them.
// Arguments follow the system's order: rectangles are top, left, bottom, right; colours 0x00BBGGRR.
#pragma once

#include <string>
#include <string_view>

#include "platform/gdi/gdi.h"

namespace kv::gdi {

// Shapes, each making and deleting its own pen or brush.
void DRAWLINE(HDC dc, int top, int left, int bottom, int right, COLORREF clr);   // end point left out
void DRAWRECT2(HDC dc, int top, int left, int bottom, int right, COLORREF clr);  // outline of left..right-1, top..bottom-1
void FILLBOX(HDC dc, int top, int left, int bottom, int right, COLORREF clr);    // column `right` filled, row `bottom` not

// Transparency in two steps: TRANBITMAP once per bitmap (blackens the transparent colour in hBitmap and
// answers a new monochrome mask, 1 where it was transparent; 0 for a bad handle), then DRAWTRBMP per paint.
HBITMAP TRANBITMAP(HBITMAP hBitmap, COLORREF transparent);
void DRAWTRBMP(HDC dc, HBITMAP hBitmap, HBITMAP hMask, int x, int y, int w, int h, int srcX, int srcY);
void KVSETMMODE(HDC dc, int mode);

// Fonts. MAKEFONTSPEC is the LOGFONT MAKEFONT creates (its face rules), so that it can be checked alone.
LOGFONT MAKEFONTSPEC(int size, std::string_view face, int bold, int italic, int underline, int vertical);
HFONT MAKEFONT(int size, std::string_view face, int bold, int italic, int underline, int vertical);
void DELFONT(HFONT font);
// A font of nDeciPtHeight tenths of a point for the device dc (the system's __EZCREATEFONT).
// Attributes: 1 bold, 2 italic, 4 underline, 8 strike-out. A height of 0 keeps the natural width.
HFONT EZCREATEFONT(HDC dc, std::string_view face, int deciPtHeight, int deciPtWidth, int attributes, bool logRes,
                   int charSet);

// 0 when no byte of 128 or more ends at position nLen (1-based), 1 when an odd run does (a cut after nLen
// would split a double-byte character), 2 when an even one does; nLen <= 0 gives 0.
int KV_HANCHK(std::string_view text, int nLen);

// Files (CP949 names). KV_FERASE says nothing about failure. KV_SETFILEATTRIBUTES with 128 (normal)
// makes the file writable for its owner, with 1 (read-only) takes write permission away; true on success.
void KV_FERASE(std::string_view cp949File);
bool KV_SETFILEATTRIBUTES(std::string_view cp949File, int attributes);

}  // namespace kv::gdi
