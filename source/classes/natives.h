// The native layer under the window classes: bitmaps with their palettes from files and the resource file
// and their drawing, the fits of docked bars and client windows, and the small shared services (the class
// library's text table, the display text of any value, the edit fields' colour pairs and caret picture).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"
#include "source/classes/handles.h"

namespace kv::classes {

// {bitmap, palette}: the palette is 0 unless the picture has more than 16 colours; both 0 when nothing
// could be read. The caller owns both.
struct BmpPal {
  HBITMAP hBitmap{};
  HPALETTE hPalette{};
};

// A .bmp file read whole (hDC 0: the screen). A file that is missing, truncated, damaged or too large gives
// {0, 0}; `error` (optional) says why.
BmpPal PALBMPREAD(HDC hDC, std::string_view cp949File, std::string* error = nullptr);
// A bitmap of the current resource module, by name or number.
BmpPal PALBMPLOAD(std::string_view cResName);
BmpPal PALBMPLOAD(int nResId);
// The bitmap's top-left corner at x = nCol, y = nRow; stretched to nWidth x nHeight unless either is 0 or
// both equal its own size. A transparent draw first repaints, in the bitmap itself, every pixel of its
// top-left pixel's colour with the button-face colour.
void PALBMPDRAW(HDC hDC, int nRow, int nCol, HBITMAP hBitmap, HPALETTE hPalette, int nWidth = 0, int nHeight = 0,
                std::uint32_t nRop = 0, bool lTransparent = false);
int NBMPWIDTH(HBITMAP hBitmap);
int NBMPHEIGHT(HBITMAP hBitmap);
void PALBMPFREE(BmpPal& pair);
// The colour count of a picture's header: biClrUsed when not 0, else 2, 16 or 256 for 1, 4 and 8 bits.
int DibColourCount(int bitCount, int clrUsed);

// Windows and focus, as the classes call them: a bad handle gives the answer below, never a crash.
bool REGISTERCLASS(std::string_view cClassName, UINT nStyle, HBRUSH hBackground = HBRUSH{},
                   win::WNDPROC pProc = nullptr);
HWND CREATEWINDOW(std::string_view cClassName, std::string_view cCaption, DWORD nStyle, int nX, int nY, int nWidth,
                  int nHeight, HWND hParent, int nId);
// False when the handle is not a window; otherwise whether it was visible before (SW_SHOWNORMAL by default).
bool SHOWWINDOW(HWND hWnd, int nCmd = 1);
void SETFOCUS(HWND hWnd);
HWND GETFOCUS();
void POSTQUITMESSAGE(int nExitCode);
// A new 32 x 32 picture made from the one kept in the program (nothing in the system calls it).
HBITMAP ERRORBITMAP(HDC hDC = HDC{});
// Ends a process by id: only a process this program started and still owns (a child) may be ended; true when
// it was, false for any other id, which is left alone.
bool KV_TERMINATE(long nProcessId);
bool COLDEBUGON(bool lOn);
// Ends the program's own process at once with exit code 0 (nothing in the system calls it).
[[noreturn]] void KV_TERMINATEPROCESS();

// Fits: a client window over what the bars leave free, a button bar along one edge.
void WNDADJCLIENT(HWND hWnd, HWND hTop, HWND hBottom, HWND hLeft, HWND hRight, bool lFrameClient = false,
                  int nBevel = 0, HWND hLeft2 = HWND{});
void BARADJUST(HWND hBar, int nMode, bool lMsgBar, int nMsgBarHeight);

// The class library's text table: the Korean text of entry 1..19 (CP949), whatever the language.
std::string LANGDRIVER(int n);
// The display text of any value.
std::string CVALTOCHAR(const xbase::Value& x);
// The edit fields' colour pairs {text, background}: without focus, with focus, disabled. Empty unless set.
using ColourPair = std::vector<COLORREF>;
void KV_GSETCOLOR(std::optional<ColourPair> noFocus = {}, std::optional<ColourPair> focus = {},
                  std::optional<ColourPair> disabled = {});
ColourPair _GETNOCLR_();
ColourPair _GETRECLR_();
ColourPair _GETDICLR_();
bool KV_SETCUR(HBITMAP hBitmap);
std::optional<HBITMAP> KV_GETCUR();
std::int32_t _KVAND32(std::int32_t a, std::int32_t b);
// Forgets the colour pairs and the caret picture (tests).
void ResetNativeServices();

}  // namespace kv::classes
