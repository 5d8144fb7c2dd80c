// The drawing interface: device contexts, pens, brushes, fonts, bitmaps, regions and palettes by number,
// drawn with the Windows integer pixel rules into in-memory images.
//
// Pixel rules kept everywhere (callers and tests rely on them):
//  - lines leave out their end point; 1-pixel lines are Bresenham, no anti-aliasing;
//  - fills (FillRect, PatBlt, the inside of Rectangle) leave out the right column and bottom row;
//  - Rectangle's outline covers left..right-1 and top..bottom-1;
//  - colour to monochrome: pixels equal to the source's background colour become 1 (white), others 0;
//    monochrome to colour: 0 takes the destination's text colour, 1 its background colour.
// One thread only, as the whole program.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/image.h"
#include "platform/gdi/region.h"
#include "platform/gdi/types.h"

namespace kv::gdi {

// ---- objects -------------------------------------------------------------------------------------------
HGDIOBJ GetStockObject(int which);
bool DeleteObject(HGDIOBJ h);  // false for 0, an unknown or stock handle, or a bitmap still selected
int GetObjectType(HGDIOBJ h);  // 0 when not an object
// Live (non-stock) objects including device contexts; leak tests compare it before and after.
long LiveObjectCount();

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN& lp);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP pattern);  // copies the pattern; a monochrome one takes text/background colours
HBRUSH CreateBrushIndirect(const LOGBRUSH& lb);
HBRUSH GetSysColorBrush(int index);  // stock: never deleted

bool GetObject(HPEN h, LOGPEN& out);
bool GetObject(HBRUSH h, LOGBRUSH& out);
bool GetObject(HBITMAP h, BITMAP& out);
bool GetObject(HFONT h, LOGFONT& out);

COLORREF GetSysColor(int index);
void SetSysColor(int index, COLORREF c);  // for tests and themes

// ---- bitmaps -------------------------------------------------------------------------------------------
// bitsPerPixel 1 makes a monochrome bitmap, anything else a colour one. bits (optional) are rows of
// 16-bit-aligned packed data as CreateBitmap takes them for 1 bpp, or 0x00RRGGBB pixels for colour.
HBITMAP CreateBitmap(int w, int h, int planes, int bitsPerPixel, const void* bits = nullptr);
HBITMAP CreateCompatibleBitmap(HDC dc, int w, int h);  // the format of the bitmap now selected in dc
HBITMAP CreateBitmapFromImage(const Image& img);
// A copy of the bitmap's pixels (empty image for a bad handle).
Image GetBitmapImage(HBITMAP h);
bool SetBitmapImage(HBITMAP h, const Image& img);  // same size and kind only
SIZE GetBitmapSize(HBITMAP h);

// ---- palettes (kept as data: every surface is true colour) ----------------------------------------------
HPALETTE CreatePalette(const std::vector<PALETTEENTRY>& entries);
std::vector<PALETTEENTRY> GetPaletteEntries(HPALETTE h);
int GetNearestPaletteIndex(HPALETTE h, COLORREF c);  // -1 for a bad handle or an empty palette
HPALETTE SelectPalette(HDC dc, HPALETTE pal, bool forceBackground);
int RealizePalette(HDC dc);  // 0: no entries change on a true-colour device

// ---- regions -------------------------------------------------------------------------------------------
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT& r);
HRGN CreateRegionObject(const Region& r);
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN h, int dx, int dy);
int GetRgnBox(HRGN h, RECT& out);
bool PtInRegion(HRGN h, int x, int y);
bool EqualRgn(HRGN a, HRGN b);
bool SetRectRgn(HRGN h, int left, int top, int right, int bottom);
const Region* RegionOf(HRGN h);  // the region data, nullptr for a bad handle

// ---- device contexts -----------------------------------------------------------------------------------
// A memory device context starts with a 1 x 1 monochrome bitmap, as on Windows; passing 0 or a screen-like
// dc gives the same result.
HDC CreateCompatibleDC(HDC dc);
bool DeleteDC(HDC dc);
// A context that draws into `target` with device (0,0) at `origin` of the image, limited to `visible`
// (image coordinates). The window system makes these for windows; tests can draw into any image.
HDC CreateSurfaceDC(std::shared_ptr<Image> target, POINT origin, const Region& visible);
// The image a context draws into (nullptr for a bad handle) and its origin in it.
std::shared_ptr<Image> GetTargetImage(HDC dc, POINT* origin = nullptr);

// The previous object of that kind, 0 on failure; for a region, its complexity as the handle's number.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
// The same for one kind: the previous object of that kind.
inline HPEN SelectObject(HDC dc, HPEN pen) { return HPEN(SelectObject(dc, HGDIOBJ(pen))); }
inline HBRUSH SelectObject(HDC dc, HBRUSH brush) { return HBRUSH(SelectObject(dc, HGDIOBJ(brush))); }
inline HFONT SelectObject(HDC dc, HFONT font) { return HFONT(SelectObject(dc, HGDIOBJ(font))); }
inline HBITMAP SelectObject(HDC dc, HBITMAP bitmap) { return HBITMAP(SelectObject(dc, HGDIOBJ(bitmap))); }
HGDIOBJ GetCurrentObject(HDC dc, int type);
COLORREF SetTextColor(HDC dc, COLORREF c);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF c);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int rop2);
int GetROP2(HDC dc);
unsigned SetTextAlign(HDC dc, unsigned align);
unsigned GetTextAlign(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
int SetGraphicsMode(HDC dc, int mode);
bool ModifyWorldTransform(HDC dc, int mode);  // MWT_IDENTITY only: there is no world transform here
bool SetWindowOrgEx(HDC dc, int x, int y, POINT* old = nullptr);
bool SetViewportOrgEx(HDC dc, int x, int y, POINT* old = nullptr);
bool SetWindowExtEx(HDC dc, int cx, int cy, SIZE* old = nullptr);
bool SetViewportExtEx(HDC dc, int cx, int cy, SIZE* old = nullptr);
bool SetBrushOrgEx(HDC dc, int x, int y, POINT* old = nullptr);
bool LPtoDP(HDC dc, POINT* pts, int n);
bool DPtoLP(HDC dc, POINT* pts, int n);
int SaveDC(HDC dc);                 // the new depth, 0 on failure
bool RestoreDC(HDC dc, int level);  // level > 0: that state; < 0: relative
int GetDeviceCaps(HDC dc, int index);
// Device description of a context (pixels per inch and size in millimetres); the printer layer sets these.
void SetDeviceResolution(HDC dc, int dpiX, int dpiY, int widthMm, int heightMm);
// The depth GetDeviceCaps(BITSPIXEL) reports (0: the image's own); every surface stays true colour, so this
// only makes a context behave as a palette device does for the code that asks.
void SetDeviceBitsPerPixel(HDC dc, int bits);

// Clipping (device coordinates, as on Windows).
int SelectClipRgn(HDC dc, HRGN rgn);  // 0 removes the clip
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);  // logical coordinates
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, RECT& out);  // logical coordinates of the visible box
bool PtVisible(HDC dc, int x, int y);

// ---- drawing -------------------------------------------------------------------------------------------
COLORREF SetPixel(HDC dc, int x, int y, COLORREF c);
COLORREF GetPixel(HDC dc, int x, int y);  // CLR_INVALID outside the image or the clip
bool MoveToEx(HDC dc, int x, int y, POINT* old = nullptr);
bool LineTo(HDC dc, int x, int y);
bool Polyline(HDC dc, const POINT* pts, int n);
bool Polygon(HDC dc, const POINT* pts, int n);  // alternate (even-odd) fill with the brush, outline with the pen
bool Rectangle(HDC dc, int left, int top, int right, int bottom);
bool Ellipse(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT& r, HBRUSH brush);  // brush may be a COLOR_ index + 1
int FrameRect(HDC dc, const RECT& r, HBRUSH brush);
bool InvertRect(HDC dc, const RECT& r);
bool FillRgn(HDC dc, HRGN rgn, HBRUSH brush);
bool PatBlt(HDC dc, int x, int y, int w, int h, std::uint32_t rop);
bool BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, std::uint32_t rop);
bool StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, std::uint32_t rop);
bool DrawFocusRect(HDC dc, const RECT& r);
bool DrawEdge(HDC dc, RECT& r, unsigned edge, unsigned flags);
bool ExtFloodFill(HDC dc, int x, int y, COLORREF c, int type);  // type 0 FLOODFILLBORDER, 1 FLOODFILLSURFACE
bool FloodFill(HDC dc, int x, int y, COLORREF border);

// ---- fonts and text (texts are CP949 bytes) -----------------------------------------------------------
HFONT CreateFontIndirect(const LOGFONT& lf);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, bool italic, bool underline,
                 bool strikeOut, int charSet, int outPrecision, int clipPrecision, int quality, int pitchAndFamily,
                 std::string_view face);
// The face a LOGFONT face name is drawn with: the Windows faces the system names map to installed ones
// ("굴림체" → NanumGothicCoding, "굴림" → NanumGothic, "Arial" → Liberation Sans, ...). UTF-8 in, UTF-8 out.
std::string MapFaceName(std::string_view utf8Face, int pitchAndFamily);
// A face with fixed, made-up metrics for layout tests: cells are |height| / 2 wide per byte (a Hangul
// syllable two cells), ascent is 4/5 of the height, and each non-blank character is drawn as a filled box.
constexpr const char* kFakeFace = "KvFixedTest";

bool GetTextMetrics(HDC dc, TEXTMETRIC& out);
bool GetTextExtentPoint32(HDC dc, std::string_view text, SIZE& out);
bool TextOut(HDC dc, int x, int y, std::string_view text);
// Texts drawn with installed faces keep their layout and picture for the next time they are drawn; this
// drops what is kept (it is made again when next needed).
void ForgetTextLayouts();
bool ExtTextOut(HDC dc, int x, int y, unsigned options, const RECT* rect, std::string_view text);
int DrawText(HDC dc, std::string_view text, RECT& r, unsigned format);  // the height of the text, 0 on failure

}  // namespace kv::gdi
