// TMeter, TTimer, TMsgBar.
#include "source/classes/stock/meter.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/win/controls.h"
#include "platform/xbase/dates.h"
#include "source/classes/buttons.h"
#include "source/classes/stock/gdiobjects.h"

namespace kv::classes {

// ---- TMeter ----

std::shared_ptr<TMeter> TMeter::New(const Args& a) {
  auto m = std::make_shared<TMeter>();
  PWindow parent = a.oWnd ? a.oWnd : GETWNDDEFAULT();
  // Without lPixel, rows count 16 pixels and columns 8. For example, nRow 2, nCol 3 and the
  // default 150 by 10 give top 32, left 24, bottom 41 and right 173, since the edges are
  // inclusive.
  m->nTop = a.lPixel ? a.nRow : a.nRow * 16;
  m->nLeft = a.lPixel ? a.nCol : a.nCol * 8;
  m->nBottom = m->nTop + a.nHeight - 1;
  m->nRight = m->nLeft + a.nWidth - 1;
  m->nStyle = win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER;
  m->nTotal = a.nTotal;
  m->nClrPane = a.nClrPane;
  m->nClrText = a.nClrText;
  m->nClrBar = a.nClrBar;
  m->nClrBarText = a.nClrBarText;
  m->oFont = a.oFont;
  m->Register(win::CS_VREDRAW | win::CS_HREDRAW);
  MakeOrDefine(m, parent, "TMETER");
  return m;
}

// The font given in Args is applied once the control's window exists.
void TMeter::Default() {
  if (oFont) SetFont(oFont);
}

void TMeter::Set(int n) {
  // Values outside 0..nTotal are stored as given; Paint caps them at nTotal.
  nActual = n;
  Refresh(false);
}

void TMeter::SetTotal(int n) {
  nTotal = n;
  Refresh(false);
}

Reply TMeter::Paint() {
  RECT r = GetCliRect();
  // The 64-bit product avoids overflow. For example, a width of 200, nActual 30 and nTotal 120
  // fill 50 pixels and print 25%. An nTotal of 0 or less draws an empty bar at 0%.
  int done = nTotal > 0 ? static_cast<int>(static_cast<long long>(r.Width()) * std::min(nActual, nTotal) / nTotal) : 0;
  // Both brushes are made and deleted on every paint, so none is kept between paints.
  HBRUSH pane = gdi::CreateSolidBrush(nClrPane), bar = gdi::CreateSolidBrush(nClrBar);
  gdi::FillRect(hDC, RECT{r.left, r.top, r.left + done, r.bottom}, bar);
  gdi::FillRect(hDC, RECT{r.left + done, r.top, r.right, r.bottom}, pane);
  gdi::DeleteObject(pane);
  gdi::DeleteObject(bar);
  int pct = nTotal > 0 ? static_cast<int>(100LL * std::min(nActual, nTotal) / nTotal) : 0;
  gdi::HGDIOBJ old{};
  if (oFont && oFont->hFont) old = gdi::SelectObject(hDC, oFont->hFont);
  gdi::SetBkMode(hDC, gdi::TRANSPARENT);
  // nClrBarText colours the whole percentage, over the filled and the empty part alike.
  gdi::SetTextColor(hDC, nClrBarText);
  std::string text = std::to_string(pct) + "%";
  gdi::DrawText(hDC, text, r, gdi::DT_SINGLELINE | gdi::DT_CENTER | gdi::DT_VCENTER);
  if (old) gdi::SelectObject(hDC, old);
  return kNil;
}

// ---- TTimer ----

namespace {
std::map<unsigned, std::weak_ptr<TTimer>>& Timers() {
  // The map is never deleted, so timers destroyed late in program exit can still erase themselves.
  // It holds weak pointers, so it never keeps a timer alive.
  static auto* m = new std::map<unsigned, std::weak_ptr<TTimer>>;
  return *m;
}
unsigned& NextTimerId() {
  // Ids are incremented before use, so the first timer gets the start value plus one.
  static unsigned n = 0x4B00;
  return n;
}
// An id with no entry, or whose timer object is gone, is ignored.
void TimerProc(HWND, UINT, win::UINT_PTR id, DWORD) {
  auto it = Timers().find(static_cast<unsigned>(id));
  if (it == Timers().end()) return;
  if (auto t = it->second.lock(); t && t->bAction) t->bAction();
}
}  // namespace

std::shared_ptr<TTimer> TTimer::New(int nIntervalMs, std::function<void()> bAction, const PWindow& oWnd) {
  auto t = std::make_shared<TTimer>();
  t->nInterval = nIntervalMs;
  t->bAction = std::move(bAction);
  // The owner's handle is taken now: a window not yet created gives a timer that Activate never
  // starts. New only registers the timer; Activate starts it.
  t->hWndOwner = oWnd ? oWnd->hWnd : HWND{};
  t->nId = ++NextTimerId();
  Timers()[t->nId] = t;
  return t;
}

void TTimer::Activate() {
  if (lActive || !hWndOwner) return;
  // lActive follows SetTimer's result, so a failed start can be tried again.
  lActive = win::SetTimer(hWndOwner, nId, static_cast<UINT>(nInterval), TimerProc) != 0;
}

void TTimer::DeActivate() {
  if (lActive) win::KillTimer(hWndOwner, nId);
  lActive = false;
}

// ---- TMsgBar ----

namespace {
// The width of a text in a font, in pixels.
int TextWidth(const std::shared_ptr<TFont>& f, std::string_view cText) {
  HDC dc = gdi::CreateCompatibleDC(HDC{});
  gdi::HGDIOBJ old{};
  if (f && f->hFont) old = gdi::SelectObject(dc, f->hFont);
  gdi::SIZE sz;
  // An empty text is measured as a single space.
  gdi::GetTextExtentPoint32(dc, cText.empty() ? " " : cText, sz);
  if (old) gdi::SelectObject(dc, old);
  gdi::DeleteDC(dc);
  return sz.cx;
}
int TextHeight(const std::shared_ptr<TFont>& f) {
  HDC dc = gdi::CreateCompatibleDC(HDC{});
  gdi::HGDIOBJ old{};
  if (f && f->hFont) old = gdi::SelectObject(dc, f->hFont);
  gdi::SIZE sz;
  // "Ag" measures a line with both ascenders and descenders.
  gdi::GetTextExtentPoint32(dc, "Ag", sz);
  if (old) gdi::SelectObject(dc, old);
  gdi::DeleteDC(dc);
  return sz.cy;
}
std::string ClockText() {
  const long s = static_cast<long>(xbase::SECONDS().Num());
  char buf[16];
  // For example, 45296 seconds gives 12:34:56; the hours wrap at 24.
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", s / 3600 % 24, s / 60 % 60, s % 60);
  return buf;
}
}  // namespace

std::shared_ptr<TMsgBar> TMsgBar::New(const PWindow& oWnd, std::string_view cMsgDef, const std::shared_ptr<TFont>& oFont,
                                      bool lClock, bool lDate, bool lKbd) {
  auto b = std::make_shared<TMsgBar>();
  b->oWnd = oWnd;
  b->cMsgDef = std::string(cMsgDef);
  b->cMsg = b->cMsgDef;
  b->nClrPane = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  b->nClrText = 0;
  b->oFont = oFont;
  b->lClock = lClock, b->lDate = lDate, b->lKbd = lKbd;
  // For example, a text height of 16 gives a 24-pixel bar, while a height of 10 gives max(22, 18)
  // = 22.
  const int h = std::max(22, TextHeight(oFont) + 8);
  RECT pc = oWnd ? oWnd->GetCliRect() : RECT{};
  b->nTop = pc.bottom - h;
  b->nLeft = 0;
  b->nBottom = pc.bottom - 1;
  b->nRight = pc.right - 1;
  b->nStyle = win::WS_CHILD | win::WS_VISIBLE | win::WS_CLIPSIBLINGS;
  b->Register();
  b->Create();
  b->SetColor(b->nClrText, b->nClrPane);
  b->aShown_ = b->ItemTexts();
  if (oWnd) {
    oWnd->oMsgBar = b;
    // The parent lays its other parts out around the bar (a frame's client area ends above it).
    if (oWnd->hWnd) {
      RECT c = oWnd->GetCliRect();
      // The WM_SIZE lets the parent lay its client out again around the new bar.
      win::SendMessage(oWnd->hWnd, win::WM_SIZE, win::SIZE_RESTORED,
                       win::MAKELPARAM(static_cast<int>(c.Width()), static_cast<int>(c.Height())));
    }
  }
  // Only the clock or the keyboard items start the timer; a date-only bar is refreshed by other
  // repaints. The lambda holds the bar weakly, and the timer belongs to the bar's own window.
  if (lClock || lKbd) {
    std::weak_ptr<TMsgBar> weak = b;
    b->oTimer_ = TTimer::New(1000, [weak] {
      if (auto bar = weak.lock()) bar->UpdateItems();
    }, b);
    b->oTimer_->Activate();
  }
  return b;
}

std::vector<std::string> TMsgBar::ItemTexts() const {
  std::vector<std::string> out;
  if (lKbd) {
    // The low bit of GetKeyState is the key's toggle state. The order here must match the widths
    // in ItemRects.
    out.push_back(win::GetKeyState(win::VK_CAPITAL) & 1 ? "Caps" : "");
    out.push_back(win::GetKeyState(win::VK_NUMLOCK) & 1 ? "Num" : "");
    out.push_back(win::GetKeyState(win::VK_INSERT) & 1 ? "Ins" : "");
  }
  if (lDate) out.push_back(xbase::DTOC(xbase::DATE()));
  if (lClock) out.push_back(ClockText());
  return out;
}

std::vector<RECT> TMsgBar::ItemRects() const {
  // Widths from the longest text each item can show, so that the boxes never move.
  std::vector<int> widths;
  if (lKbd)
    for (const char* t : {"Caps", "Num", "Ins"}) widths.push_back(TextWidth(oFont, t) + 12);
  if (lDate) widths.push_back(TextWidth(oFont, xbase::DTOC(xbase::DATE())) + 12);
  if (lClock) widths.push_back(TextWidth(oFont, "00:00:00") + 12);
  RECT r = GetCliRect();
  std::vector<RECT> out(widths.size());
  int right = r.right - 2;
  // Boxes are placed from the right edge leftward with 2-pixel gaps. For example, with right edge
  // 500 and a 60-pixel clock, the clock box spans 438..498 and the next box ends at 436.
  for (size_t i = widths.size(); i-- > 0;) {
    out[i] = RECT{right - widths[i], r.top + 2, right, r.bottom - 2};
    right -= widths[i] + 2;
  }
  return out;
}

void TMsgBar::UpdateItems() {
  std::vector<std::string> now = ItemTexts();
  // A tick that changes nothing does not repaint, so the bar does not flicker each second.
  if (now == aShown_) return;
  aShown_ = std::move(now);
  Refresh(false);
}

void TMsgBar::Destroy() {
  // The timer is stopped before the window goes, because it runs on this bar's window handle.
  if (oTimer_) oTimer_->End();
  oTimer_.reset();
  TWindow::Destroy();
}

std::shared_ptr<TMsgBar> MSGBAROF(const PWindow& oWnd) {
  for (PWindow w = oWnd; w; w = w->Parent()) {
    PWindow bar = w->oMsgBar;
    // The bottom window counts when its class name is found inside "TMSGBAR,TSTATUSBAR". The first
    // bar found ends the walk, and a non-TMsgBar there answers null.
    if (!bar && w->oBottom && std::string("TMSGBAR,TSTATUSBAR").find(w->oBottom->ClassName()) != std::string::npos)
      bar = w->oBottom;
    if (bar) return std::dynamic_pointer_cast<TMsgBar>(bar);
  }
  return nullptr;
}

void RESTOREMSG(const std::shared_ptr<TMsgBar>& oBar, const std::string& cBefore) {
  // The idle text comes back only if the bar still shows cBefore and cBefore was not already the
  // default.
  if (oBar && oBar->hWnd && oBar->cMsg == cBefore && cBefore != oBar->cMsgDef) oBar->SetMsgText({}, false);
}

void TMsgBar::SetMsgText(std::string_view cText, bool lDefault) {
  if (lDefault) cMsgDef = std::string(cText);
  if (!cText.empty()) cNotice.clear();  // the next message ends a notice
  // Empty text falls back to the notice, then to cMsgDef. Clearing with lDefault true also empties
  // the default.
  std::string now = cText.empty() ? (cNotice.empty() ? cMsgDef : cNotice) : std::string(cText);
  if (now == cMsg) return;
  cMsg = now;
  Refresh(false);
}

void TMsgBar::SetNotice(std::string_view cText) {
  cNotice = std::string(cText);
  // This shows the notice at once, or the default when the notice is empty.
  SetMsgText({}, false);
}

void TMsgBar::Adjust() {
  PWindow p = Parent();
  if (!p || !hWnd) return;
  RECT pc = p->GetCliRect();
  int h = TWindow::nHeight();
  // The bar keeps its height and is moved to span the parent's full width at its bottom.
  win::MoveWindow(hWnd, 0, pc.Height() - h, pc.Width(), h, true);
  CoorsUpdate();
}

Reply TMsgBar::Paint() {
  RECT r = GetCliRect();
  if (oBrush) gdi::FillRect(hDC, r, oBrush->hBrush);
  gdi::HGDIOBJ old{};
  if (oFont && oFont->hFont) old = gdi::SelectObject(hDC, oFont->hFont);
  gdi::SetBkMode(hDC, gdi::TRANSPARENT);
  gdi::SetTextColor(hDC, nClrText);
  const std::vector<RECT> boxes = ItemRects();
  const std::vector<std::string> texts = ItemTexts();
  // The message box ends 2 pixels left of the first item box, or of the bar's edge when there are
  // no items.
  const int msgRight = boxes.empty() ? r.right - 2 : boxes.front().left - 2;
  RECT m{r.left + 2, r.top + 2, msgRight, r.bottom - 2};
  gdi::DrawEdge(hDC, m, gdi::BDR_SUNKENOUTER, gdi::BF_RECT);
  RECT t{m.left + 4, m.top, m.right - 4, m.bottom};
  gdi::DrawText(hDC, cMsg, t, gdi::DT_SINGLELINE | gdi::DT_VCENTER | gdi::DT_NOPREFIX);
  for (size_t i = 0; i < boxes.size(); ++i) {
    RECT bt = boxes[i];
    gdi::DrawEdge(hDC, bt, gdi::BDR_SUNKENOUTER, gdi::BF_RECT);
    gdi::DrawText(hDC, i < texts.size() ? texts[i] : std::string(), bt,
                  gdi::DT_SINGLELINE | gdi::DT_VCENTER | gdi::DT_CENTER | gdi::DT_NOPREFIX);
  }
  if (old) gdi::SelectObject(hDC, old);
  return kNil;
}

}  // namespace kv::classes

namespace kv::classes {
TTimer::~TTimer() {
  // Stopping before unregistering means TimerProc no longer finds this id.
  DeActivate();
  Timers().erase(nId);
}
}  // namespace kv::classes
