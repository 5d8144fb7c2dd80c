// The native services of the window classes: bitmaps and palettes, fits, the text table and display texts.
#include "source/classes/natives.h"

#include <cstdlib>
#include <filesystem>

#include "platform/gdi/dib.h"
#include "platform/sys/cp949.h"
#include "platform/sys/process.h"
#include "platform/win/res.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/number_format.h"

namespace kv::classes {

namespace {

// Shared state for the colour and caret services, reachable only through S().
struct Services {
  ColourPair noFocus, focus, disabled;
  std::optional<HBITMAP> caret;
};
Services& S() {
  // Allocated once and never deleted, so it stays valid to process end; ResetNativeServices
  // restores the defaults.
  static auto* s = new Services;
  return *s;
}

BmpPal FromDib(const gdi::Dib& dib) {
  BmpPal p;
  int colours = DibColourCount(dib.bitCount, dib.colorsUsed);
  // A palette is made only for tables of more than 16 colours, and at most as many entries as the
  // table holds.
  if (colours > 16 && !dib.colorTable.empty()) {
    std::vector<gdi::PALETTEENTRY> entries;
    for (int i = 0; i < colours && i < static_cast<int>(dib.colorTable.size()); ++i) {
      std::uint32_t c = dib.colorTable[static_cast<std::size_t>(i)];
      // Each table entry is read as 0x00RRGGBB, giving red, green and blue from high byte to low.
      entries.push_back(gdi::PALETTEENTRY{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                          static_cast<std::uint8_t>(c), 0});
    }
    p.hPalette = gdi::CreatePalette(entries);
  }
  p.hBitmap = gdi::CreateBitmapFromImage(dib.image);
  // If the bitmap fails the palette is freed, so a failure returns an empty pair.
  if (!p.hBitmap && p.hPalette) {
    gdi::DeleteObject(p.hPalette);
    p.hPalette = HPALETTE{};
  }
  return p;
}

}  // namespace

int DibColourCount(int bitCount, int clrUsed) {
  // A nonzero used-colour count wins; otherwise 1, 4 and 8 bits give 2, 16 and 256, and other
  // depths give 0, meaning no table.
  if (clrUsed != 0) return clrUsed;
  switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

BmpPal PALBMPREAD(HDC, std::string_view cp949File, std::string* error) {
  gdi::Dib dib;
  // A read failure gives an empty pair; the reason goes to error when provided.
  if (!gdi::ReadBmpFile(cp949File, dib, error)) return {};
  return FromDib(dib);
}

BmpPal PALBMPLOAD(std::string_view cResName) {
  std::string path = win::FindBitmapPath(HINSTANCE{}, cResName);
  if (path.empty()) return {};
  gdi::Dib dib;
  // The resource path is found in UTF-8 and converted to CP949 before reading.
  if (!gdi::ReadBmpFile(sys::Utf8ToCp949(path), dib)) return {};
  return FromDib(dib);
}

// Only the low 16 bits name the resource, e.g. 0x10065 gives "#101".
BmpPal PALBMPLOAD(int nResId) { return PALBMPLOAD("#" + std::to_string(nResId & 0xFFFF)); }

// Handles that are not bitmaps give 0.
int NBMPWIDTH(HBITMAP h) { return gdi::GetObjectType(h) == gdi::OBJ_BITMAP ? gdi::GetBitmapSize(h).cx : 0; }
int NBMPHEIGHT(HBITMAP h) { return gdi::GetObjectType(h) == gdi::OBJ_BITMAP ? gdi::GetBitmapSize(h).cy : 0; }

void PALBMPFREE(BmpPal& p) {
  if (p.hBitmap) gdi::DeleteObject(p.hBitmap);
  if (p.hPalette) gdi::DeleteObject(p.hPalette);
  // Resetting the pair makes a second free do nothing.
  p = BmpPal{};
}

void PALBMPDRAW(HDC hDC, int nRow, int nCol, HBITMAP hBitmap, HPALETTE hPalette, int nWidth, int nHeight,
                std::uint32_t nRop, bool lTransparent) {
  if (!hDC || !hBitmap || gdi::GetObjectType(hBitmap) != gdi::OBJ_BITMAP) return;
  gdi::SIZE own = gdi::GetBitmapSize(hBitmap);
  // Only the low 16 bits of the size count; either one 0 draws at the bitmap's own size.
  int w = nWidth & 0xFFFF, h = nHeight & 0xFFFF;
  // A raster operation of 0 means plain copy.
  if (nRop == 0) nRop = gdi::SRCCOPY;
  HPALETTE oldPal{};
  if (hPalette) {
    oldPal = gdi::SelectPalette(hDC, hPalette, true);
    gdi::RealizePalette(hDC);
  }
  HDC mem = gdi::CreateCompatibleDC(hDC);
  if (w == 0 || h == 0 || (w == own.cx && h == own.cy)) {
    if (lTransparent) {
      gdi::Image img = gdi::GetBitmapImage(hBitmap);
      std::uint32_t face = gdi::ToPixel(gdi::GetSysColor(gdi::COLOR_BTNFACE));
      // The top-left pixel is the key colour; every pixel of that colour becomes button-face. If
      // the corner is already button-face nothing changes.
      if (img.width > 0 && img.At(0, 0) != face) {
        std::uint32_t key = img.At(0, 0);
        for (auto& px : img.px)
          if (px == key) px = face;
        gdi::SetBitmapImage(hBitmap, img);  // stays in the bitmap for every later draw
      }
    }
    gdi::HGDIOBJ old = gdi::SelectObject(mem, hBitmap);
    gdi::BitBlt(hDC, nCol, nRow, own.cx, own.cy, mem, 0, 0, nRop);
    gdi::SelectObject(mem, old);
  } else {
    gdi::SetStretchBltMode(hDC, gdi::COLORONCOLOR);
    gdi::HGDIOBJ old = gdi::SelectObject(mem, hBitmap);
    // A scaled draw always copies, ignoring nRop and transparency.
    gdi::StretchBlt(hDC, nCol, nRow, w, h, mem, 0, 0, own.cx, own.cy, gdi::SRCCOPY);
    gdi::SelectObject(mem, old);
  }
  gdi::DeleteDC(mem);
  // The palette that was selected before is put back.
  if (hPalette) gdi::SelectPalette(hDC, oldPal, true);
}

// ---- windows and focus ----

bool REGISTERCLASS(std::string_view cClassName, UINT nStyle, HBRUSH hBackground, win::WNDPROC pProc) {
  // The name is copied so its C string stays valid for the RegisterClass call.
  std::string name(cClassName);
  win::WNDCLASS wc;
  wc.style = nStyle;
  wc.lpfnWndProc = pProc ? pProc : win::DefWindowProc;
  // A system colour index plus 1 is the Win32 form of a system brush.
  wc.hbrBackground = hBackground ? hBackground : gdi::HandleFrom<HBRUSH>(gdi::COLOR_WINDOW + 1);
  wc.lpszClassName = name.c_str();
  return win::RegisterClass(wc) != 0;
}

HWND CREATEWINDOW(std::string_view cClassName, std::string_view cCaption, DWORD nStyle, int nX, int nY, int nWidth,
                  int nHeight, HWND hParent, int nId) {
  return win::CreateWindowEx(0, cClassName, cCaption, nStyle, nX, nY, nWidth, nHeight, hParent, MenuOrId(nId),
                             HINSTANCE{}, nullptr);
}

// An invalid handle gives false without calling ShowWindow.
bool SHOWWINDOW(HWND hWnd, int nCmd) { return win::IsWindow(hWnd) && win::ShowWindow(hWnd, nCmd); }
void SETFOCUS(HWND hWnd) {
  if (win::IsWindow(hWnd)) win::SetFocus(hWnd);
}
HWND GETFOCUS() { return win::GetFocus(); }
void POSTQUITMESSAGE(int nExitCode) { win::PostQuitMessage(nExitCode); }

HBITMAP ERRORBITMAP(HDC) {
  // A picture of its own: a red cross on white in a black frame, 32 x 32.
  gdi::Image img(32, 32, false, 0xFFFFFF);
  for (int i = 0; i < 32; ++i) {
    // Frame on all four edges, then two diagonals drawn only from 4 to 27, leaving a margin inside
    // the frame.
    img.At(i, 0) = img.At(i, 31) = img.At(0, i) = img.At(31, i) = 0;
    if (i > 3 && i < 28) img.At(i, i) = img.At(31 - i, i) = 0xFF0000;
  }
  return gdi::CreateBitmapFromImage(img);
}

namespace {
bool& DebugFlag() {
  static bool on = false;
  return on;
}
}  // namespace

// Answers the value just set.
bool COLDEBUGON(bool lOn) { return DebugFlag() = lOn; }

bool KV_TERMINATE(long nProcessId) { return sys::EndChildProcess(nProcessId); }

// std::_Exit ends the process with code 0 without running atexit handlers or static destructors.
void KV_TERMINATEPROCESS() { std::_Exit(0); }

// ---- fits ----

namespace {
RECT WinRect(HWND h) {
  RECT r;
  if (h) win::GetWindowRect(h, r);
  return r;
}
}  // namespace

void WNDADJCLIENT(HWND hWnd, HWND hTop, HWND hBottom, HWND hLeft, HWND hRight, bool lFrameClient, int nBevel,
                  HWND hLeft2) {
  if (!hWnd || !win::IsWindow(hWnd)) return;
  int T = hTop ? WinRect(hTop).Height() : 0;
  int B = hBottom ? WinRect(hBottom).Height() : 0;
  // The left bar overlaps by one pixel; a second left bar adds its full width.
  int X = (hLeft ? WinRect(hLeft).Width() - 1 : 0) + (hLeft2 ? WinRect(hLeft2).Width() : 0);
  int R = hRight ? WinRect(hRight).Width() : 0;
  HWND parent = win::GetParent(hWnd);
  RECT pc;
  if (parent) win::GetClientRect(parent, pc);
  int W = pc.Width(), H = pc.Height();
  bool nested = parent && win::GetParent(parent);
  int x, y, w, h;
  if (nBevel >= 1) {
    // With a bevel, e.g. 2, T 30, B 20, no side bars, parent 400 by 300: x 2, y 32, w 396, h 246.
    x = X + nBevel, y = T + nBevel, w = W - X - R - 2 * nBevel, h = H - T - B - 2 * nBevel;
  } else if (nested) {
    // A window whose parent has a parent overlaps the top bar by 2 pixels.
    x = X, y = T > 0 ? T - 2 : 0, w = W - X - R, h = T > 0 ? H - T - B + 2 : H - B + 1;
  } else {
    // Top-level clients spill past the parent's edges by a pixel so their borders are hidden.
    x = X - 1;
    y = T > 0 ? (lFrameClient ? T - 1 : T - 2) : -1;
    w = W - X - R + 2;
    if (lFrameClient) h = T > 0 ? H - T - B + 2 : H - B + 1;
    else h = H - T - B + 3;
  }
  win::MoveWindow(hWnd, x, y, w, h, true);
}

void BARADJUST(HWND hBar, int nMode, bool lMsgBar, int nMsgBarHeight) {
  if (!hBar || !win::IsWindow(hBar) || nMode < 1 || nMode > 4) return;
  RECT bc, pc;
  win::GetClientRect(hBar, bc);
  if (HWND p = win::GetParent(hBar)) win::GetClientRect(p, pc);
  int w = bc.Width(), h = bc.Height(), PW = pc.Width(), PB = pc.bottom, PR = pc.right;
  // The message bar's height less one is kept clear below side and bottom bars.
  int m = lMsgBar ? nMsgBarHeight - 1 : 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  switch (nMode) {
    case 1: x = -1, y = -1, cx = PW + 2, cy = h + 2; break;
    case 2: x = -1, y = -1, cx = w + 2, cy = PB + 1 - m; break;
    case 3: x = PR - w - 1, y = -1, cx = w + 2, cy = PB + 1 - m; break;
    // Mode 1 top, 2 left, 3 right, 4 bottom; e.g. mode 4, parent bottom 300, bar 24, message bar
    // 21: y = 300 - 20 - 24 - 2 = 254.
    case 4: x = -1, y = PB - m - h - 2, cx = PW + 2, cy = h + 2; break;
    default: return;
  }
  win::SetWindowPos(hBar, HWND{}, x, y, cx, cy, win::SWP_NOZORDER);
}

// ---- shared services ----

std::string LANGDRIVER(int n) {
  static const char* const kTexts[] = {"굴림체",        "원래로 (&U)",          "자르기 (&T)",
                                       "복사하기(&C)",  "붙이기(&V)",           "삭제(&D)",
                                       "전체 선택(&A)", "클립보드를 사용할수 없습니다.", "읽기 전용입니다.",
                                       "출력(&R).",     "프린트 미리보기(&W)",  "프린터를 확인 바랍니다.",
                                       "외부 Te&xt File읽어오기", "상단 (&T)",  "왼쪽 (&L)",
                                       "오른쪽(&R)",    "아래 (&B)",            "윈도우로 표시(&F)",
                                       "프린터 설정(&S)"};
  // n runs 1 to 19 and picks entry n - 1; any other n gives an empty string.
  if (n < 1 || n > 19) return "";
  return sys::KO(kTexts[n - 1]);
}

std::string CVALTOCHAR(const xbase::Value& x) {
  switch (x.Type()) {
    case xbase::VType::Char:
    case xbase::VType::Memo: return x.Str();
    case xbase::VType::Date: return xbase::DTOC(x);
    case xbase::VType::Logic: return x.Bool() ? ".t." : ".f.";
    case xbase::VType::Num: {
      std::string s = xbase::STR(x);
      // STR pads the number, so blanks are trimmed from both ends; an all-blank result gives "".
      auto b = s.find_first_not_of(' ');
      auto e = s.find_last_not_of(' ');
      return b == std::string::npos ? "" : s.substr(b, e - b + 1);
    }
    case xbase::VType::Block: return "{|| ... }";
    case xbase::VType::Array: return "{ ... }";
    case xbase::VType::Object: return "Object";
    default: return "";
  }
}

void KV_GSETCOLOR(std::optional<ColourPair> noFocus, std::optional<ColourPair> focus,
                  std::optional<ColourPair> disabled) {
  COLORREF text = gdi::GetSysColor(gdi::COLOR_WINDOWTEXT), window = gdi::GetSysColor(gdi::COLOR_WINDOW),
           face = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  // Each omitted pair falls back to system colours: window text on window, or on button face when
  // disabled.
  S().noFocus = noFocus.value_or(ColourPair{text, window});
  S().focus = focus.value_or(ColourPair{text, window});
  S().disabled = disabled.value_or(ColourPair{text, face});
}
ColourPair _GETNOCLR_() { return S().noFocus; }
ColourPair _GETRECLR_() { return S().focus; }
ColourPair _GETDICLR_() { return S().disabled; }
bool KV_SETCUR(HBITMAP hBitmap) {
  // TMultiGet::ThinkCaret uses this bitmap as the caret shape in Hangul mode.
  S().caret = hBitmap;
  return true;
}
std::optional<HBITMAP> KV_GETCUR() { return S().caret; }
std::int32_t _KVAND32(std::int32_t a, std::int32_t b) { return a & b; }
void ResetNativeServices() { S() = Services{}; }

}  // namespace kv::classes
