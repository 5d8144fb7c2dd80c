// How a window paints itself: the background, the painted closure, the wallpaper and logo over them; the
// device context shared between painting and the drawing helpers; Say; tooltips.
#include <algorithm>

#include "platform/win/controls.h"
#include "source/classes/natives.h"
#include "source/classes/stock/gdiobjects.h"
#include "source/classes/window.h"

namespace kv::classes {

namespace {
// One tooltip exists at a time, for the whole program.
struct ToolTipState {
  HWND tip{};
  HWND lastWnd{};
  HWND lastParent{};
};
ToolTipState& Tip() {
  static ToolTipState t;
  return t;
}
void CloseTip() {
  ToolTipState& t = Tip();
  if (t.tip && win::IsWindow(t.tip)) win::DestroyWindow(t.tip);
  t.tip = HWND{};
}
}  // namespace

Reply TWindow::EraseBkGnd(HDC) { return Reply::Num(1); }

Reply TWindow::Display() {
  BeginPaint();
  Reply r = Paint();
  EndPaint();
  return Reply::Num(0);
}

Reply TWindow::Paint() {
  if (hWnd && win::IsIconic(hWnd)) {
    win::SendMessage(hWnd, ClassName() == "TMDICHILD" ? win::WM_ERASEBKGND : win::WM_ICONERASEBKGND, WFromDC(hDC));
    if (oIcon && oIcon->hIcon) PALBMPDRAW(hDC, 0, 0, oIcon->hIcon, HPALETTE{});
    return kNil;
  }
  if (bEraseBkGnd) {
    bEraseBkGnd(hDC);
  } else if (oBrush && oBrush->hBrush) {
    RECT r = GetCliRect();
    gdi::FillRect(hDC, r, oBrush->hBrush);
  }
  Reply result;
  if (bPainted) result = bPainted(hDC, *this);
  PaintOver();
  return result;
}

HDC TWindow::BeginPaint() {
  nPaintCount = nPaintCount > 0 ? nPaintCount + 1 : 1;
  hDC = win::BeginPaint(hWnd, ps_);
  return hDC;
}

void TWindow::EndPaint() {
  --nPaintCount;
  win::EndPaint(hWnd, ps_);
  ps_ = win::PAINTSTRUCT{};
  hDC = HDC{};
}

HDC TWindow::GetDC() {
  if (!hDC) hDC = win::GetDC(hWnd);
  ++nPaintCount;
  return hDC;
}

void TWindow::ReleaseDC() {
  if (--nPaintCount <= 0) {
    nPaintCount = 0;
    if (hDC && win::ReleaseDC(hWnd, hDC)) hDC = HDC{};
  }
}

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
  if (old) gdi::SelectObject(dc, old);
  ReleaseDC();
}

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
  std::string text = cText.empty() ? (bToolTip ? bToolTip() : cToolTip) : std::string(cText);
  SYSREFRESH();
  if (Tip().tip || !hWnd) return;
  Tip().tip = win::CreateToolTip(hWnd, text);
}

void TWindow::DestroyToolTip() {
  Tip().lastWnd = HWND{};
  Tip().lastParent = HWND{};
  CloseTip();
}

HWND CurrentToolTip() { return Tip().tip; }

}  // namespace kv::classes
