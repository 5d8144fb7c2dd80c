// How a window paints itself: the background, the painted closure, the wallpaper and logo over them; the
// device context shared between painting and the drawing helpers; Say; tooltips.
#include <algorithm>
#include <filesystem>

#include "platform/sys/cp949.h"

#include "platform/win/controls.h"
#include "source/classes/natives.h"
#include "platform/gdi/drawhelpers.h"
#include "source/classes/bitmap.h"
#include "source/classes/stock/gdiobjects.h"
#include "source/classes/stock/meter.h"
#include "source/classes/window.h"

namespace kv::classes {

namespace {
constexpr const char* kProgramIcon = "Korvex";  // the program's own icon in the resource file
// One tooltip exists at a time, for the whole program.
struct ToolTipState {
  // The tooltip window now shown, 0 when none; lastWnd is the window the tip was last checked for,
  // so CheckToolTip builds a new tip only when the mouse reaches another window.
  HWND tip{};
  HWND lastWnd{};
  HWND lastParent{};
};
// A function-local static, made at the first call and shared by every window.
ToolTipState& Tip() {
  static ToolTipState t;
  return t;
}
// The tip may already be gone with its parent, so it is destroyed only while it is still a window;
// the handle is cleared either way.
void CloseTip() {
  ToolTipState& t = Tip();
  if (t.tip && win::IsWindow(t.tip)) win::DestroyWindow(t.tip);
  t.tip = HWND{};
}
}  // namespace

// Answering 1 tells the window system the background is done, leaving all of the erasing to Paint.
Reply TWindow::EraseBkGnd(HDC) { return Reply::Num(1); }

// BeginPaint must come first because Paint draws on the hDC it sets; EndPaint then gives that
// context back.
Reply TWindow::Display() {
  BeginPaint();
  Paint();
  EndPaint();
  return Reply::Num(0);
}

Reply TWindow::Paint() {
  if (hWnd && win::IsIconic(hWnd)) {
    // The device context travels as the message's wParam; a TMDICHILD gets WM_ERASEBKGND and every
    // other window gets WM_ICONERASEBKGND.
    win::SendMessage(hWnd, ClassName() == "TMDICHILD" ? win::WM_ERASEBKGND : win::WM_ICONERASEBKGND, WFromDC(hDC));
    // The icon fills the square the window system leaves a minimized window (its own, else the program's).
    std::shared_ptr<TIcon> icon = oIcon && oIcon->hIcon ? oIcon : TIcon::New(kProgramIcon);
    RECT r = GetCliRect();
    // The icon is stretched to r.right by r.bottom, and an empty client area draws nothing.
    if (icon && icon->hIcon && !r.Empty()) PALBMPDRAW(hDC, 0, 0, icon->hIcon, HPALETTE{}, r.right, r.bottom);
    return kNil;
  }
  // From here on hDC is the buffer's context, so the background, bPainted and PaintOver all land
  // off-screen and reach the window in one copy at DispEnd; the answer is bPainted's, NIL without
  // one.
  DispState buffer = DispBegin();
  if (bEraseBkGnd) {
    bEraseBkGnd(hDC);
  } else if (oBrush && oBrush->hBrush) {
    RECT r = GetCliRect();
    gdi::FillRect(hDC, r, oBrush->hBrush);
  }
  Reply result;
  if (bPainted) result = bPainted(hDC, *this);
  PaintOver();
  DispEnd(buffer);
  return result;
}

HDC TWindow::BeginPaint() {
  // The count nests with GetDC; a count at 0 or below restarts at 1.
  nPaintCount = nPaintCount > 0 ? nPaintCount + 1 : 1;
  hDC = win::BeginPaint(hWnd, ps_);
  return hDC;
}

void TWindow::EndPaint() {
  // Clearing ps_ and hDC makes a later GetDC fetch a fresh context instead of reusing the one that
  // was just ended.
  --nPaintCount;
  win::EndPaint(hWnd, ps_);
  ps_ = win::PAINTSTRUCT{};
  hDC = HDC{};
}

// Without a context no buffer is made, and DispEnd then does nothing; the bitmap is at least 1 x 1
// so an empty client area still gets one, and the window's pixels are copied in so unpainted parts
// keep them.
TWindow::DispState TWindow::DispBegin() {
  DispState st;
  st.hWindowDC = hDC;
  if (!hDC) return st;
  RECT r = GetCliRect();
  st.hBufferDC = gdi::CreateCompatibleDC(hDC);
  st.hBuffer = gdi::CreateBitmap(std::max(1, r.Width()), std::max(1, r.Height()), 1, 32);
  st.hOld = gdi::SelectObject(st.hBufferDC, st.hBuffer);
  gdi::BitBlt(st.hBufferDC, 0, 0, r.Width(), r.Height(), hDC, 0, 0, gdi::SRCCOPY);
  hDC = st.hBufferDC;
  return st;
}

// The old object goes back into the buffer before the bitmap is deleted, since a bitmap still
// selected into a context cannot be deleted.
void TWindow::DispEnd(const DispState& st) {
  if (!st.hBufferDC) return;
  RECT r = GetCliRect();
  gdi::BitBlt(st.hWindowDC, 0, 0, r.Width(), r.Height(), st.hBufferDC, 0, 0, gdi::SRCCOPY);
  gdi::SelectObject(st.hBufferDC, st.hOld);
  gdi::DeleteObject(st.hBuffer);
  gdi::DeleteDC(st.hBufferDC);
  hDC = st.hWindowDC;
}

// Reuses the current context, for example the paint buffer while painting, so a helper called from
// bPainted draws into the buffer; each call counts one and needs one ReleaseDC.
HDC TWindow::GetDC() {
  if (!hDC) hDC = win::GetDC(hWnd);
  ++nPaintCount;
  return hDC;
}

// Only the last release gives the context back: inside painting BeginPaint makes the count 1,
// GetDC makes it 2 and ReleaseDC brings it to 1, which keeps the paint context. hDC is cleared
// only when the release succeeds.
void TWindow::ReleaseDC() {
  if (--nPaintCount <= 0) {
    nPaintCount = 0;
    if (hDC && win::ReleaseDC(hWnd, hDC)) hDC = HDC{};
  }
}

// A negative colour takes the window's own; without lPixel, row and column count characters: row
// 2, column 5 with an 8-wide, 16-high font draw at x 40, y 32.
void TWindow::Say(int nRow, int nCol, std::string_view cText, int nClrText, int nClrBack,
                  const std::shared_ptr<TFont>& oSayFont, bool lPixel, bool lTransparent) {
  if (!hWnd) return;
  HDC dc = GetDC();
  std::shared_ptr<TFont> f = oSayFont ? oSayFont : oFont;
  gdi::HGDIOBJ old{};
  if (f && f->hFont) old = gdi::SelectObject(dc, f->hFont);
  gdi::SetTextColor(dc, nClrText < 0 ? nClrText_() : static_cast<COLORREF>(nClrText));
  gdi::SetBkColor(dc, nClrBack < 0 ? nClrPane : static_cast<COLORREF>(nClrBack));
  gdi::SetBkMode(dc, lTransparent ? gdi::TRANSPARENT : gdi::OPAQUE);
  int x = nCol, y = nRow;
  if (!lPixel) {
    gdi::TEXTMETRIC tm;
    gdi::GetTextMetrics(dc, tm);
    x = nCol * tm.tmAveCharWidth;
    y = nRow * tm.tmHeight;
  }
  gdi::TextOut(dc, x, y, cText);
  // The window's context is given back with the font it had before.
  if (old) gdi::SelectObject(dc, old);
  ReleaseDC();
}

// With no text and no block, the window is recorded and any tip closed; otherwise a tip is built
// only for a window other than the last one checked, so repeated calls over one window keep its
// tip.
void TWindow::CheckToolTip() {
  ToolTipState& t = Tip();
  bool hasTip = !cToolTip.empty() || bToolTip;
  if (!hasTip) {
    if (t.lastWnd != hWnd) t.lastWnd = hWnd;
    CloseTip();
    return;
  }
  if (t.lastWnd == hWnd) return;
  t.lastParent = win::GetParent(hWnd);
  t.lastWnd = hWnd;
  CloseTip();
  ShowToolTip();
}

void TWindow::ShowToolTip(std::string_view cText) {
  // The text is the argument when given, else the block's answer, else cToolTip.
  std::string text = cText.empty() ? (bToolTip ? bToolTip() : cToolTip) : std::string(cText);
  SYSREFRESH();
  // Only one tip at a time: while one exists nothing new is shown.
  if (Tip().tip || !hWnd) return;
  if (cToolBitmap.empty()) {
    Tip().tip = win::CreateToolTip(hWnd, text);
    return;
  }
  // A bitmap tooltip: the picture (its transparent colour left out) with the text's lines over it, just
  // below this window, kept on the screen.
  std::vector<std::string> lines;
  // Splits at each CR and skips an LF right after it: "a\r\nb" gives "a" and "b", text without CR
  // gives one line, and a trailing CR gives an empty last line.
  for (std::size_t from = 0;;) {
    std::size_t cr = text.find('\r', from);
    lines.push_back(text.substr(from, cr == std::string::npos ? std::string::npos : cr - from));
    if (cr == std::string::npos) break;
    from = cr + 1;
    if (from < text.size() && text[from] == '\n') ++from;
  }
  std::shared_ptr<TBitmap> pic = TipPicture(cToolBitmap);
  if (!pic || !pic->hBitmap) return;
  int bw = NBMPWIDTH(pic->hBitmap), bh = NBMPHEIGHT(pic->hBitmap);
  // Three pixels in from the window's left and one below its height, in screen coordinates; a
  // picture that would pass the screen's right edge is moved left so 3 pixels stay free.
  POINT at{3, TWindow::nHeight() + 1};
  win::ClientToScreen(hWnd, at);
  int screenW = win::GetSystemMetrics(win::SM_CXSCREEN);
  if (at.x + bw + 3 > screenW) at.x = screenW - bw - 3;
  TWindow::Args a;
  // Bottom and right are inclusive, hence the -1: a picture 100 wide at x 20 ends at 119.
  a.nTop = at.y, a.nLeft = at.x, a.nBottom = at.y + bh - 1, a.nRight = at.x + bw - 1, a.lPixel = true;
  a.cBorder = "NONE", a.lCaption = false;
  a.oBrush = TBrush::Stock("NULL");
  PWindow keepDefault = GETWNDDEFAULT();  // the holder is no window for controls to attach to
  PWindow holder = TWindow::New(a);
  SETWNDDEFAULT(keepDefault);
  // Plain copies are captured so the closure does not reach back into this window.
  COLORREF trans = nTransColor, textClr = nToolClr;
  int left = nToolLeft;
  holder->bPainted = [pic, lines, bw, bh, trans, textClr, left](HDC dc, TWindow&) {
    // The mask is made on a copy, so that the kept picture is never blackened twice.
    HBITMAP copy = gdi::CreateBitmapFromImage(gdi::GetBitmapImage(pic->hBitmap));
    HBITMAP mask = gdi::TRANBITMAP(copy, trans);
    gdi::DRAWTRBMP(dc, copy, mask, 0, 0, bw, bh, 0, 0);
    auto font = KV_FONT(9, LANGDRIVER(1));
    gdi::HGDIOBJ old = gdi::SelectObject(dc, font->hFont);
    gdi::SetBkMode(dc, gdi::TRANSPARENT);
    gdi::SetTextColor(dc, textClr);
    gdi::TEXTMETRIC tm;
    gdi::GetTextMetrics(dc, tm);
    // Centres the block of lines: with a picture 40 high, a font 14 high and two lines, the first
    // row is (40 - 28) / 2 = 6; each later line is then 16 pixels lower.
    int row = (bh - tm.tmHeight * static_cast<int>(lines.size())) / 2;
    for (const std::string& l : lines) {
      gdi::TextOut(dc, left, row, l);
      row += 16;
    }
    gdi::SelectObject(dc, old);
    // The copy and the mask are made on each paint and deleted here.
    gdi::DeleteObject(mask);
    gdi::DeleteObject(copy);
    return kNil;
  };
  // Shown without taking activation from the window under the mouse, and painted at once.
  win::ShowWindow(holder->hWnd, win::SW_SHOWNA);
  win::UpdateWindow(holder->hWnd);
  Tip().tip = holder->hWnd;
}

// ---- drawing helpers (each takes the device context and gives it back) ----

void TWindow::SayBitmap(int nRow, int nCol, const std::shared_ptr<TBitmap>& oBmp, int nWidth, int nHeight) {
  // A width or height of 0 draws the bitmap at its own size.
  if (!hWnd || !oBmp || !oBmp->hBitmap) return;
  HDC dc = GetDC();
  PALBMPDRAW(dc, nRow, nCol, oBmp->hBitmap, oBmp->hPalette, nWidth, nHeight, 0, false);
  ReleaseDC();
}

// The bitmap is read from the file for this one draw and released right after it.
void TWindow::SayBitmap(int nRow, int nCol, std::string_view cBmpFile, int nWidth, int nHeight) {
  auto b = TBitmap::Define({}, cBmpFile);
  SayBitmap(nRow, nCol, b, nWidth, nHeight);
  b->End();
}

void TWindow::Box(int nTop, int nLeft, int nBottom, int nRight) {
  if (!hWnd) return;
  HDC dc = GetDC();
  // The hollow brush leaves the rectangle's inside unpainted, so only the outline is drawn.
  gdi::HGDIOBJ old = gdi::SelectObject(dc, gdi::GetStockObject(gdi::NULL_BRUSH));
  gdi::Rectangle(dc, nLeft, nTop, nRight, nBottom);
  gdi::SelectObject(dc, old);
  ReleaseDC();
}

void TWindow::Line(int nTop, int nLeft, int nBottom, int nRight) {
  if (!hWnd) return;
  HDC dc = GetDC();
  gdi::MoveToEx(dc, nLeft, nTop);
  gdi::LineTo(dc, nRight, nBottom);
  ReleaseDC();
}

void TWindow::Circle(int nRow, int nCol, int nSize) {
  if (!hWnd) return;
  HDC dc = GetDC();
  // The circle fills the nSize square whose top-left corner is at (nCol, nRow).
  gdi::Ellipse(dc, nCol, nRow, nCol + nSize, nRow + nSize);
  ReleaseDC();
}

void TWindow::SetPixel(int nX, int nY, COLORREF nColor) {
  if (!hWnd) return;
  HDC dc = GetDC();
  gdi::SetPixel(dc, nX, nY, nColor);
  ReleaseDC();
}

void TWindow::FloodFill(int nX, int nY, COLORREF nColor, int nFillType) {
  if (!hWnd) return;
  HDC dc = GetDC();
  gdi::ExtFloodFill(dc, nX, nY, nColor, nFillType);
  ReleaseDC();
}

void TWindow::NcMouseMove() { DestroyToolTip(); }

void TWindow::TimerRun(const std::shared_ptr<TTimer>& oTimer, HWND hActive) {
  // The tip is shown only if the window that was active when the timer started is still active;
  // the timer is ended either way, so it fires once.
  if (hActive == win::GetActiveWindow()) ShowToolTip();
  if (oTimer) oTimer->End();
}

void TWindow::DestroyToolTip() {
  // Forgetting the last window makes the next CheckToolTip over the same window build a new tip.
  Tip().lastWnd = HWND{};
  Tip().lastParent = HWND{};
  CloseTip();
}

HWND CurrentToolTip() { return Tip().tip; }

std::shared_ptr<TBitmap> TipPicture(const std::string& cName) {
  std::error_code ec;
  // The CP949 name is converted for the file system; a name that is not an existing file is taken
  // as a resource name.
  if (std::filesystem::is_regular_file(sys::Cp949ToUtf8(cName), ec)) return TBitmap::Define({}, cName);
  return TBitmap::Define(cName);
}

}  // namespace kv::classes
