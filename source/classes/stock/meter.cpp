// TMeter, TTimer, TMsgBar.
#include "source/classes/stock/meter.h"

#include <map>

#include "platform/win/controls.h"
#include "source/classes/buttons.h"
#include "source/classes/stock/gdiobjects.h"

namespace kv::classes {

// ---- TMeter ----

std::shared_ptr<TMeter> TMeter::New(const Args& a) {
  auto m = std::make_shared<TMeter>();
  PWindow parent = a.oWnd ? a.oWnd : GETWNDDEFAULT();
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

void TMeter::Default() {
  if (oFont) SetFont(oFont);
}

void TMeter::Set(int n) {
  nActual = n;
  Refresh(false);
}

void TMeter::SetTotal(int n) {
  nTotal = n;
  Refresh(false);
}

Reply TMeter::Paint() {
  RECT r = GetCliRect();
  int done = nTotal > 0 ? static_cast<int>(static_cast<long long>(r.Width()) * std::min(nActual, nTotal) / nTotal) : 0;
  HBRUSH pane = gdi::CreateSolidBrush(nClrPane), bar = gdi::CreateSolidBrush(nClrBar);
  gdi::FillRect(hDC, RECT{r.left, r.top, r.left + done, r.bottom}, bar);
  gdi::FillRect(hDC, RECT{r.left + done, r.top, r.right, r.bottom}, pane);
  gdi::DeleteObject(pane);
  gdi::DeleteObject(bar);
  int pct = nTotal > 0 ? static_cast<int>(100LL * std::min(nActual, nTotal) / nTotal) : 0;
  gdi::HGDIOBJ old{};
  if (oFont && oFont->hFont) old = gdi::SelectObject(hDC, oFont->hFont);
  gdi::SetBkMode(hDC, gdi::TRANSPARENT);
  gdi::SetTextColor(hDC, nClrBarText);
  std::string text = std::to_string(pct) + "%";
  gdi::DrawText(hDC, text, r, gdi::DT_SINGLELINE | gdi::DT_CENTER | gdi::DT_VCENTER);
  if (old) gdi::SelectObject(hDC, old);
  return kNil;
}

// ---- TTimer ----

namespace {
std::map<unsigned, std::weak_ptr<TTimer>>& Timers() {
  static auto* m = new std::map<unsigned, std::weak_ptr<TTimer>>;
  return *m;
}
unsigned& NextTimerId() {
  static unsigned n = 0x4B00;
  return n;
}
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
  t->hWndOwner = oWnd ? oWnd->hWnd : HWND{};
  t->nId = ++NextTimerId();
  Timers()[t->nId] = t;
  return t;
}

void TTimer::Activate() {
  if (lActive || !hWndOwner) return;
  lActive = win::SetTimer(hWndOwner, nId, static_cast<UINT>(nInterval), TimerProc) != 0;
}

void TTimer::DeActivate() {
  if (lActive) win::KillTimer(hWndOwner, nId);
  lActive = false;
}

// ---- TMsgBar ----

std::shared_ptr<TMsgBar> TMsgBar::New(const PWindow& oWnd, std::string_view cMsgDef, const std::shared_ptr<TFont>& oFont) {
  auto b = std::make_shared<TMsgBar>();
  b->oWnd = oWnd;
  b->cMsgDef = std::string(cMsgDef);
  b->cMsg = b->cMsgDef;
  b->nClrPane = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  b->nClrText = 0;
  b->oFont = oFont;
  RECT pc = oWnd ? oWnd->GetCliRect() : RECT{};
  b->nTop = pc.bottom - 22;
  b->nLeft = 0;
  b->nBottom = pc.bottom - 1;
  b->nRight = pc.right - 1;
  b->nStyle = win::WS_CHILD | win::WS_VISIBLE | win::WS_CLIPSIBLINGS;
  b->Register();
  b->Create();
  b->SetColor(b->nClrText, b->nClrPane);
  if (oWnd) oWnd->oMsgBar = b;
  return b;
}

void TMsgBar::SetMsgText(std::string_view cText, bool lDefault) {
  if (lDefault) cMsgDef = std::string(cText);
  std::string now = cText.empty() ? cMsgDef : std::string(cText);
  if (now == cMsg) return;
  cMsg = now;
  Refresh(false);
}

void TMsgBar::Adjust() {
  PWindow p = Parent();
  if (!p || !hWnd) return;
  RECT pc = p->GetCliRect();
  int h = TWindow::nHeight();
  win::MoveWindow(hWnd, 0, pc.Height() - h, pc.Width(), h, true);
  CoorsUpdate();
}

Reply TMsgBar::Paint() {
  RECT r = GetCliRect();
  if (oBrush) gdi::FillRect(hDC, r, oBrush->hBrush);
  gdi::DrawEdge(hDC, r, gdi::BDR_SUNKENOUTER, gdi::BF_RECT);
  gdi::HGDIOBJ old{};
  if (oFont && oFont->hFont) old = gdi::SelectObject(hDC, oFont->hFont);
  gdi::SetBkMode(hDC, gdi::TRANSPARENT);
  gdi::SetTextColor(hDC, nClrText);
  RECT t{r.left + 4, r.top, r.right - 4, r.bottom};
  gdi::DrawText(hDC, cMsg, t, gdi::DT_SINGLELINE | gdi::DT_VCENTER | gdi::DT_NOPREFIX);
  if (old) gdi::SelectObject(hDC, old);
  return kNil;
}

}  // namespace kv::classes

namespace kv::classes {
TTimer::~TTimer() {
  DeActivate();
  Timers().erase(nId);
}
}  // namespace kv::classes
