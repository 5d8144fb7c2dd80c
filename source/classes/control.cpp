// TControl: ids, binding to dialog items, keyboard moves with validation, colours, docking, auto-resize.
#include "source/classes/control.h"

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <cstdio>

#include "platform/sys/cp949.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "source/classes/dialog.h"
#include "source/classes/folder.h"
#include "source/classes/natives.h"
#include "source/classes/stock/gdiobjects.h"

namespace kv::classes {

namespace {
// Shared counter for generated control ids, starting at 100.
int& InitId() {
  static int n = 100;
  return n;
}
// GetKeyState reports a held key with the high bit set, so the value is negative.
bool KeyHeld(int vk) { return win::GetKeyState(vk) < 0; }
std::string IdText(int n) {
  char buf[32];
  // Padded to six places: 105 gives "No:    105".
  std::snprintf(buf, sizeof buf, "%6d", n);
  return std::string("No: ") + buf;
}
}  // namespace

int TControl::GetNewId() {
  int& n = InitId();
  // Pre-increment, so the first id is 101. At 30000 the counter restarts: 29999 gives 30000, and
  // the next call gives 100.
  if (n < 30000) ++n;
  else n = 100;
  return n;
}
// After a reset the next id handed out is 101.
void TControl::ResetIds() { InitId() = 100; }

// Null when the parent is not a dialog.
std::shared_ptr<TDialog> TControl::Dialog() const { return std::dynamic_pointer_cast<TDialog>(Parent()); }

void TControl::Redefine(int nIdItem, const std::shared_ptr<TDialog>& oDlg) {
  nId = nIdItem;
  oWnd = oDlg;
  lValidating = false;
  Register();
  // Queued with the dialog, which calls Initiate once its window exists. With no dialog, the
  // control is not queued.
  if (oDlg) oDlg->DefControl(std::static_pointer_cast<TControl>(shared_from_this()));
}

void TControl::Initiate(HWND hDlg) {
  lDrag = lCaptured = lFocused = lCancel = false;
  // The window is found by the item id from the template or from Redefine.
  hWnd = win::GetDlgItem(hDlg, nId);
  if (!hWnd) PlatformError(1, IdText(nId), "Initiate");
  win::EnableWindow(hWnd, lActive);
  // The real style replaces the one set in code, so subclasses such as TButton read what the
  // dialog actually made.
  nStyle = static_cast<DWORD>(win::GetWindowLongPtr(hWnd, win::GWL_STYLE));
  Link();
  if (oFont) SetFont(oFont);
  else GetFont();
}

win::DlgItemTemplate TControl::cToChar(std::string_view cClassName) {
  win::DlgItemTemplate it;
  // An empty name means the control's own ClassName().
  it.className = cClassName.empty() ? ClassName() : std::string(cClassName);
  it.text = cCaption;
  if (nId == 0) nId = GetNewId();
  it.id = nId;
  it.style = nStyle ? nStyle : (win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP);
  // Dialog units of the system dialog font; the dialog moves code-made controls to their pixels on start.
  gdi::SIZE base = win::DialogBaseUnits(0);
  // Pixels become dialog units. With base units 8×16, left 60 → x 30, top 36 → y 18, width 42 → cx
  // 21 and height 13 → cy 6. Sizes are at least 1, and max(1, base) keeps the divisor nonzero.
  it.x = nLeft * 4 / std::max(1, base.cx);
  it.y = nTop * 8 / std::max(1, base.cy);
  it.cx = std::max(1, (nRight - nLeft) * 4 / std::max(1, base.cx));
  it.cy = std::max(1, (nBottom - nTop) * 8 / std::max(1, base.cy));
  lFromCode = true;
  return it;
}

Reply TControl::HandleEvent(UINT nMsg, WPARAM w, LPARAM l) {
  switch (nMsg) {
    case FM_CLICK: return Click();
    case win::WM_CTLCOLOR: return CtlColor(WndFromL(l), DCFromW(w));
    case win::WM_HELP:
      // A control of a dialog leaves the request to the dialog, which asks the control under it once.
      if (std::dynamic_pointer_cast<TDialog>(Parent())) return kNil;
      HelpTopic();
      return kNil;
    case win::WM_KEYUP: return KeyUp(static_cast<int>(w), static_cast<int>(l));
    case win::WM_KILLFOCUS: return KillFocus(WndFromW(w));
    case win::WM_PAINT: return Display();
    case FM_CHANGE: return Change();
    case FM_COLOR: return Colors(DCFromW(w));
    case FM_LOSTFOCUS: return FWLostFocus(WndFromW(w));
    case win::WM_SYSCOMMAND:
      return SysCommand(w, win::LOWORD(static_cast<std::uintptr_t>(l)), win::HIWORD(static_cast<std::uintptr_t>(l)));
    case win::WM_GETDLGCODE: return GetDlgCode(static_cast<int>(w));
    // Posted by ChangeFocus, so focus moves only after the message that asked for it has finished.
    case FM_CHANGEFOCUS: SetFocus(); return Reply::Num(0);
    default: return TWindow::HandleEvent(nMsg, w, l);
  }
}

Reply TControl::KeyChar(int nKey, int nFlags) {
  PWindow parent = Parent();
  if (nKey == win::VK_TAB && parent) {
    // Shift+Tab goes back and Tab goes forward. Both are consumed.
    if (KeyHeld(win::VK_SHIFT)) parent->GoPrevCtrl(hWnd);
    else parent->GoNextCtrl(hWnd);
    return Reply::Num(0);
  }
  if (nKey == win::VK_ESCAPE && parent) {
    parent->KeyChar(nKey, nFlags);
    return Reply::Num(0);
  }
  if (nKey == win::VK_RETURN && parent) {
    // Pending messages are processed before the default id is asked for.
    SYSREFRESH();
    LRESULT def = win::SendMessage(parent->hWnd, win::DM_GETDEFID);
    // The default id counts only when the high word holds DC_HASDEFID.
    int id = win::HIWORD(static_cast<std::uintptr_t>(def)) == win::DC_HASDEFID
                 ? win::LOWORD(static_cast<std::uintptr_t>(def))
                 : 0;
    HWND item = id ? win::GetDlgItem(parent->hWnd, id) : HWND{};
    // Enter is handed to a different control only if it really has the default push-button style;
    // TButton::KeyDown then posts its click.
    if (id != 0 && item && item != hWnd &&
        (static_cast<DWORD>(win::GetWindowLongPtr(item, win::GWL_STYLE)) & win::BS_TYPEMASK) ==
            win::BS_DEFPUSHBUTTON) {
      win::SendMessage(item, win::WM_KEYDOWN, win::VK_RETURN, 0);
      return Reply::Num(0);
    }
    // Fallback: the first control with id 1 runs its action. If none exists, the key goes to
    // TWindow.
    for (const PWindow& c : parent->aControls)
      if (c->nId == 1) {
        c->RunAction();
        return Reply::Num(0);
      }
  }
  return TWindow::KeyChar(nKey, nFlags);
}

Reply TControl::KeyDown(int nKey, int nFlags) {
  // In design mode every key is consumed. Delete asks for confirmation and then ends the control.
  if (lDrag) {
    if (nKey == win::VK_DELETE &&
        win::MessageBox(hWnd, "Delete this control ?", "", win::MB_YESNO | win::MB_ICONQUESTION) == win::IDYES) {
      PWindow keep = shared_from_this(), p = Parent();
      End();
      // When the last control is gone, the shared design handles are hidden.
      if (p && p->aControls.empty()) HideDots();
    }
    return Reply::Num(0);
  }
  return TWindow::KeyDown(nKey, nFlags);
}

Reply TControl::GetDlgCode(int nKey) {
  PWindow parent = Parent();
  if (parent && !parent->lValidating &&
      (nKey == win::VK_RETURN || nKey == win::VK_TAB || nKey == win::VK_DOWN || nKey == win::VK_UP))
    parent->nLastKey = nKey;
  if (parent)
    if (PWindow grand = parent->Parent())
      if (grand->ClassName() == "TFOLDER" || grand->ClassName() == "TPAGES") return Reply::Num(win::DLGC_WANTALLKEYS);
  // nDlgCode is optional. When it is empty, nil is returned.
  return nDlgCode ? Reply::Num(*nDlgCode) : kNil;
}

Reply TControl::GotFocus(HWND hPrev) {
  lFocused = true;
  if (PWindow parent = Parent()) {
    // The parent's result and focus references and focus handle all point at this control.
    parent->oResultCtrl = shared_from_this();
    parent->oCtlFocus = shared_from_this();
    parent->hCtlFocus = hWnd;
  }
  SetMsg(cMsg);
  if (bGotFocus) return bGotFocus(hPrev);
  return kNil;
}

Reply TControl::LostFocus(HWND hNext) {
  SetMsg("");
  return TWindow::LostFocus(hNext);
}

Reply TControl::KillFocus(HWND hNext) {
  PWindow parent = Parent();
  if (!parent) return LostFocus(hNext);
  int last = parent->nLastKey;
  // Tab, Enter, Up or Down count as keyboard navigation. Anything else, including zero after a
  // reset, is treated as a mouse move.
  bool navKey = last == win::VK_TAB || last == win::VK_RETURN || last == win::VK_DOWN || last == win::VK_UP;
  if (hNext && bValid && WNDPARENTS(hNext, hWnd)) {
    PWindow next = OWNDFROMHWND(hNext);
    // This is a substring match on the class name against the list.
    if (next && std::string("TBUTTON;TBTNBMP;TBUTTONBMP").find(next->ClassName()) != std::string::npos &&
        next->lCancel && !navKey) {
      // Leaving by mouse for a Cancel button: no validation.
      parent->lValidating = true;
      parent->nLastKey = 0;
      ForWhen();
      parent->lValidating = false;
      return LostFocus(hNext);
    }
  }
  // Moving to a TBTNBMP window clears the last key, so ForWhen will not move focus on by key
  // afterwards.
  if (hNext && kv::sys::UpperLatin(win::GetClassName(hNext)) == "TBTNBMP") parent->nLastKey = 0;
  if (hNext && !parent->lValidating && parent->hWnd && win::IsWindowVisible(parent->hWnd) && WNDPARENTS(hNext, hWnd))
    win::PostMessage(hWnd, FM_LOSTFOCUS, WFromWnd(hNext));
  return LostFocus(hNext);
}

Reply TControl::FWLostFocus(HWND hNext) {
  PWindow parent = Parent();
  if (!parent || parent->lValidating) return kNil;
  PWindow keep = shared_from_this();
  parent->lValidating = true;
  PWindow other;
  // When focus went into a child of another window, that window is also marked as validating. If
  // it was already validating, this one backs off, so two windows do not validate against each
  // other.
  if (HWND hp = hNext ? win::GetParent(hNext) : HWND{}; hp && hp != parent->hWnd) {
    other = OWNDFROMHWND(hp);
    if (other) {
      if (other->lValidating) {
        parent->lValidating = false;
        return kNil;
      }
      other->lValidating = true;
    }
  }
  // A failed lValid pulls focus back to this control. Folders and page sets skip ForWhen.
  if (!lValid()) {
    if (hWnd) win::SetFocus(hWnd);
  } else if (ClassName() != "TFOLDER" && ClassName() != "TPAGES") {
    ForWhen();
  }
  parent->lValidating = false;
  if (other) other->lValidating = false;
  return kNil;
}

void TControl::ForWhen() {
  PWindow parent = Parent();
  if (!parent) return;
  parent->AEvalWhen();
  lCaptured = false;
  // A pending jump target takes priority and is used once.
  if (PWindow jump = oJump.lock()) {
    oJump.reset();
    jump->SetFocus();
  } else {
    int k = parent->nLastKey;
    // Up or Shift+Tab moves back. Down, Enter or Tab moves forward. With no key and nothing
    // focused, the focus returns here.
    if (k == win::VK_UP || (k == win::VK_TAB && KeyHeld(win::VK_SHIFT))) parent->GoPrevCtrl(hWnd);
    else if (k == win::VK_DOWN || k == win::VK_RETURN || k == win::VK_TAB) parent->GoNextCtrl(hWnd);
    else if (!win::GetFocus()) SetFocus();
  }
  // Reset so that a later focus loss by mouse is not treated as keyboard navigation.
  parent->nLastKey = 0;
}

Reply TControl::Colors(HDC hDC) {
  // The brush is made once, on the first colour request. Later changes to nClrPane do not rebuild
  // it.
  if (!oBrush) {
    if (!lColorsGiven) {
      // Colours not given in code are taken from the device context at that first request.
      nClrText = gdi::GetTextColor(hDC);
      nClrPane = gdi::GetBkColor(hDC);
    }
    oBrush = TBrush::New(nClrPane);
  }
  gdi::SetTextColor(hDC, nClrText);
  gdi::SetBkColor(hDC, nClrPane);
  return Reply::Num(AnswerFromBrush(oBrush->hBrush));
}

Reply TControl::EraseBkGnd(HDC hDC) {
  // A user block takes over erasing completely.
  if (bEraseBkGnd) return bEraseBkGnd(hDC);
  if (oBrush && oBrush->hBrush) {
    RECT r = GetCliRect();
    gdi::FillRect(hDC, r, oBrush->hBrush);
    // One tells the system the background has been erased.
    return Reply::Num(1);
  }
  return kNil;
}

Reply TControl::Click() {
  // The base click only re-evaluates the when clauses of the parent's controls.
  if (PWindow p = Parent()) p->AEvalWhen();
  return kNil;
}

void TControl::ChangeFocus() { PostMsg(FM_CHANGEFOCUS); }

void TControl::SetFocus() {
  if (!hWnd) return;
  // A control whose lWhen is false passes focus to the next sibling in window order, or else to
  // the parent's first child. That target is focused directly, without testing its own lWhen.
  if (lWhen()) {
    win::SetFocus(hWnd);
    return;
  }
  HWND next = win::GetWindow(hWnd, win::GW_HWNDNEXT);
  if (next && win::GetParent(next) == win::GetParent(hWnd)) win::SetFocus(next);
  else if (HWND p = win::GetParent(hWnd)) win::SetFocus(win::GetWindow(p, win::GW_CHILD));
}

namespace {
// The control of w whose caption has nChar after its "&" (any case), skipping hSkip.
HWND HotControl(const PWindow& w, int nChar, HWND hSkip) {
  if (!w) return HWND{};
  // Only the low byte of the key is used, compared without case against the character after the
  // first "&".
  int want = std::toupper(nChar & 0xFF);
  for (const PWindow& c : w->aControls) {
    if (!c->hWnd || c->hWnd == hSkip) continue;
    std::string t = win::GetWindowText(c->hWnd);
    auto amp = t.find('&');
    if (amp != std::string::npos && amp + 1 < t.size() && std::toupper(static_cast<unsigned char>(t[amp + 1])) == want)
      return c->hWnd;
  }
  return HWND{};
}
}  // namespace

// Alt with a letter: a tab of the folder this page belongs to, else a control of the page (or of a plain
// window) with that hot key, else one of the dialog around the folder.
Reply TControl::SysCommand(WPARAM nType, int nLo, int) {
  // Only the keyboard-menu command, which Alt+letter sends, is handled.
  if (nType != win::SC_KEYMENU) return kNil;
  PWindow parent = Parent();
  if (!parent) return kNil;
  PWindow grand = parent->Parent();
  if (auto folder = std::dynamic_pointer_cast<TFolder>(grand)) {
    // A nonzero tab number selects that folder page.
    if (int tab = folder->GetHotPos(nLo)) {
      folder->SetOption(tab);
      return Reply::Num(0);
    }
  }
  auto focusAndClick = [&](HWND h) {
    PWindow keep = shared_from_this();
    win::SetFocus(h);
    SYSREFRESH();
    // Pending messages are handled first. The click is posted only if focus actually left this
    // control.
    if (win::GetFocus() != hWnd) win::PostMessage(h, FM_CLICK);
  };
  auto dlg = std::dynamic_pointer_cast<TDialog>(parent);
  HWND h = dlg ? dlg->GetHotPos(nLo, hWnd) : HotControl(parent, nLo, hWnd);
  // The hot control must also be one of the parent's own controls.
  if (h)
    for (const PWindow& c : parent->aControls)
      if (c->hWnd == h) {
        focusAndClick(h);
        return Reply::Num(0);
      }
  // Last, the window around the folder is searched, so Alt+letter can reach a control outside the
  // page.
  if (PWindow great = grand ? grand->Parent() : PWindow{}) {
    if (HWND g = HotControl(great, nLo, hWnd)) {
      focusAndClick(g);
      return Reply::Num(0);
    }
  }
  return kNil;
}

bool TControl::End() {
  if (PWindow parent = Parent()) {
    auto& v = parent->aControls;
    // Entries are removed by pointer or by the same window handle. A dangling focus reference is
    // cleared before the window ends.
    v.erase(std::remove_if(v.begin(), v.end(), [&](const PWindow& c) { return c.get() == this || (hWnd && c->hWnd == hWnd); }),
            v.end());
    if (parent->oCtlFocus.lock().get() == this) parent->oCtlFocus.reset();
  }
  return TWindow::End();
}

// ---- drag and drop ----

// ---- design mode ----

namespace {
// Design grid in pixels. SETGRIDSIZE can change it.
int gGridW = 8, gGridH = 8;
// Row and column, snapped, where the current design drag started.
int gDragRow = 0, gDragCol = 0;  // where a design drag started (snapped)
// The snapped point where the focus outline last stood; MouseMove redraws only after the pointer
// has moved a full grid step from it.
POINT gOutline{-1, -1};          // the snapped point the focus outline stands at
RECT gOutlineRect{};             // the outline drawn now, in the parent's client coordinates
HWND gOutlineWnd{};              // the window it is drawn on (none: no outline shown)
// Rounds toward negative infinity to a grid multiple. With g = 8: 13 → 8, −3 → −8, −8 → −8. A grid
// of zero or less leaves v unchanged.
int Snap(int v, int g) { return g > 0 ? (v >= 0 ? v / g * g : -((-v + g - 1) / g * g)) : v; }

// The focus outline is drawn by inverting, so drawing it again at the same place takes it away.
void ToggleOutline(HWND hParent, const RECT& r) {
  if (!win::IsWindow(hParent)) return;
  HDC dc = win::GetDC(hParent);
  // The outline is drawn by inverting, so drawing it again at the same place takes it away.
  gdi::DrawFocusRect(dc, r);
  win::ReleaseDC(hParent, dc);
}
void EraseOutline() {
  // Erased by drawing the same rectangle again on the same window.
  if (gOutlineWnd) ToggleOutline(gOutlineWnd, gOutlineRect);
  gOutlineWnd = {};
}
void ShowOutline(HWND hParent, const RECT& r) {
  EraseOutline();
  gOutlineWnd = hParent, gOutlineRect = r;
  ToggleOutline(hParent, r);
}

// The design handles: tiny black windows whose press starts sizing the focused control of their parent.
constexpr const char* kDotClass = "KVDOT";
LRESULT DotProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto& dots = TControl::aDots();
  // k is the handle's position plus one. A window that is not in the list gets a value past 8 and
  // is ignored.
  int k = static_cast<int>(std::find(dots.begin(), dots.end(), h) - dots.begin()) + 1;
  switch (msg) {
    case win::WM_LBUTTONDOWN: {
      PWindow p = OWNDFROMHWND(win::GetParent(h));
      auto ctl = p ? std::dynamic_pointer_cast<TControl>(p->oCtlFocus.lock()) : nullptr;
      // Only the focused control of the handle's parent, in design mode, starts sizing.
      if (ctl && ctl->lDrag && k >= 1 && k <= 8) ctl->MResize(k, h);
      return 0;
    }
    case win::WM_SETCURSOR: {
      // Order matches the ShowDots positions and the DragRect edges: top-left, top, top-right,
      // right, bottom-right, bottom, bottom-left, left.
      static const int kCursor[8] = {win::IDC_SIZENWSE, win::IDC_SIZENS, win::IDC_SIZENESW, win::IDC_SIZEWE,
                                     win::IDC_SIZENWSE, win::IDC_SIZENS, win::IDC_SIZENESW, win::IDC_SIZEWE};
      if (k >= 1 && k <= 8) {
        win::SetCursor(win::LoadCursor(HINSTANCE{}, kCursor[k - 1]));
        return 1;
      }
      break;
    }
    case win::WM_PAINT: {
      win::PAINTSTRUCT ps;
      HDC dc = win::BeginPaint(h, ps);
      RECT r;
      win::GetClientRect(h, r);
      gdi::FillRect(dc, r, gdi::HBRUSH(gdi::GetStockObject(gdi::BLACK_BRUSH)));
      win::EndPaint(h, ps);
      return 0;
    }
    default: break;
  }
  return win::DefWindowProc(h, msg, w, l);
}
void RegisterDotClass() {
  win::WNDCLASS wc;
  wc.lpfnWndProc = DotProc;
  wc.lpszClassName = kDotClass;
  // Registering again does nothing, so this may run each time the handles are rebuilt.
  win::RegisterClass(wc);  // already there: nothing to do
}
}  // namespace

// A size of zero or less turns snapping off.
void SETGRIDSIZE(int nWidth, int nHeight) { gGridW = nWidth, gGridH = nHeight; }
std::vector<int> GETGRIDSIZE() { return {gGridW, gGridH}; }

std::vector<HWND>& TControl::aDots() {
  // One set of eight handles is shared by all controls and moved to whichever parent shows them.
  static std::vector<HWND> dots;
  return dots;
}

void TControl::CheckDots() {
  if (!hWnd) return;
  RECT r{};
  win::GetWindowRect(hWnd, r);
  POINT tl{r.left, r.top};
  if (PWindow p = Parent()) win::ScreenToClient(p->hWnd, tl);
  int w = Snap(r.Width(), gGridW), h = Snap(r.Height(), gGridH);
  // Position and size snap to the grid, with at least one cell. A window at client (13, 21), 45×30
  // in size, goes to (8, 16), 40×24.
  win::MoveWindow(hWnd, Snap(tl.x, gGridW), Snap(tl.y, gGridH), std::max(w, gGridW), std::max(h, gGridH), true);
  auto& dots = aDots();
  for (HWND d : dots)
    if (!win::IsWindow(d)) {
      dots.clear();
      break;
    }
  if (dots.empty()) {
    PWindow p = Parent();
    if (p) RegisterDotClass();
    // Handles are made hidden, 4×4, as children of the parent.
    for (int k = 0; k < 8 && p; ++k)
      dots.push_back(win::CreateWindowEx(0, kDotClass, "", win::WS_CHILD | win::WS_CLIPSIBLINGS, 0, 0, 4, 4, p->hWnd,
                                         0, 0, nullptr));
  }
}

void TControl::ShowDots() {
  PWindow p = Parent();
  if (!hWnd || !p) return;
  auto& dots = aDots();
  // Nothing is shown unless the full set of eight exists.
  if (dots.size() != 8) return;
  RECT r{};
  win::GetWindowRect(hWnd, r);
  POINT tl{r.left, r.top}, br{r.right, r.bottom};
  win::ScreenToClient(p->hWnd, tl);
  win::ScreenToClient(p->hWnd, br);
  int mx = (tl.x + br.x) / 2, my = (tl.y + br.y) / 2;
  const POINT at[8] = {{tl.x, tl.y}, {mx, tl.y}, {br.x, tl.y}, {br.x, my},
                       {br.x, br.y}, {mx, br.y}, {tl.x, br.y}, {tl.x, my}};
  for (int k = 0; k < 8; ++k) {
    // A handle still attached to another window is moved to this parent.
    if (win::GetParent(dots[k]) != p->hWnd) win::SetParent(dots[k], p->hWnd);
    // Each handle is centred on its point. SW_SHOWNA shows it without activating it.
    win::MoveWindow(dots[k], at[k].x - 2, at[k].y - 2, 4, 4, true);
    win::ShowWindow(dots[k], win::SW_SHOWNA);
  }
}

void TControl::HideDots() {
  for (HWND d : aDots())
    if (win::IsWindow(d)) win::ShowWindow(d, win::SW_HIDE);
}

void TControl::Move(int nTop, int nLeft, int nWidth, int nHeight, bool lRepaint) {
  TWindow::Move(nTop, nLeft, nWidth, nHeight, lRepaint);
  // Keeps the handles on the control while it moves in design mode.
  if (lDrag && lFocused) ShowDots();
}

void TControl::MResize(int k, int nRow, int nCol) {
  // k is the handle number 1–8, the same order as ShowDots. Zero means moving the whole control.
  nMResize = k;
  gDragRow = Snap(nRow, gGridH), gDragCol = Snap(nCol, gGridW);
  gOutline = {gDragCol, gDragRow};
  HideDots();
  if (PWindow p = Parent()) ShowOutline(p->hWnd, DragRect(gOutline.y, gOutline.x));
  // The mouse is captured so that MouseMove and LButtonUp keep arriving here during the drag.
  win::SetCapture(hWnd);
  lCaptured = true;
}

void TControl::MResize(int k, HWND hHandle) {
  // The drag starts at the handle's bottom-right corner, in the control's coordinates.
  RECT r{};
  win::GetWindowRect(hHandle, r);
  POINT corner{r.right, r.bottom};
  win::ScreenToClient(hWnd, corner);
  MResize(k, corner.y, corner.x);
}

// Coordinates are in the parent's client area and are computed from the control's current window.
RECT TControl::DragRect(int nRow, int nCol) const {
  PWindow p = Parent();
  RECT r{};
  win::GetWindowRect(hWnd, r);
  POINT tl{r.left, r.top}, br{r.right, r.bottom};
  if (p) win::ScreenToClient(p->hWnd, tl), win::ScreenToClient(p->hWnd, br);
  int top = tl.y, left = tl.x, bottom = br.y, right = br.x;
  if (nMResize == 0) {
    // Moving keeps the size and shifts by the snapped distance from the start. Start row 8 and
    // pointer row 29 (snapped 24) give dy = 16.
    int dy = Snap(nRow, gGridH) - gDragRow, dx = Snap(nCol, gGridW) - gDragCol;
    return RECT{left + dx, top + dy, right + dx, bottom + dy};
  }
  // The dragged edge goes to the snapped point in the parent's client coordinates.
  POINT pt{nCol, nRow};
  // The point arrives in the control's coordinates and is mapped to the parent's before it is
  // snapped.
  if (p) win::MapWindowPoints(hWnd, p->hWnd, &pt, 1);
  int y = Snap(pt.y, gGridH), x = Snap(pt.x, gGridW);
  switch (nMResize) {
    case 1: top = y, left = x; break;
    case 2: top = y; break;
    case 3: top = y, right = x; break;
    case 4: right = x; break;
    case 5: right = x, bottom = y; break;
    case 6: bottom = y; break;
    case 7: bottom = y, left = x; break;
    case 8: left = x; break;
    default: break;
  }
  return RECT{left, top, right, bottom};
}

// An empty rectangle when no outline is shown.
RECT TControl::DesignOutline() { return gOutlineWnd ? gOutlineRect : RECT{}; }

Reply TControl::LButtonDown(int nRow, int nCol, int nKeyFlags) {
  if (lDrag) {
    // Outside design mode, the press point is the reference for the 5-pixel drag threshold in
    // MouseMove.
    nLastRow = nRow, nLastCol = nCol;
    HideDots();
    // A body press always means move, not resize.
    nMResize = 0;
    gDragRow = Snap(nRow, gGridH), gDragCol = Snap(nCol, gGridW);
    gOutline = {gDragCol, gDragRow};
    if (PWindow p = Parent()) ShowOutline(p->hWnd, DragRect(nRow, nCol));
    win::SetCapture(hWnd);
    lCaptured = true;
    return Reply::Num(0);
  }
  lMouseDown = true;
  nLastRow = nRow;
  nLastCol = nCol;
  return TWindow::LButtonDown(nRow, nCol, nKeyFlags);
}

Reply TControl::MouseMove(int nRow, int nCol, int nKeyFlags) {
  if (lDrag && lCaptured) {
    // The outline follows the pointer a grid step at a time.
    if (std::abs(nCol - gOutline.x) >= gGridW || std::abs(nRow - gOutline.y) >= gGridH) {
      gOutline = {Snap(nCol, gGridW), Snap(nRow, gGridH)};
      if (PWindow p = Parent()) ShowOutline(p->hWnd, DragRect(nRow, nCol));
    }
    return Reply::Num(0);
  }
  if (lMouseDown && oDragCursor && !lDrag &&
      (std::abs(nRow - nLastRow) > 5 || std::abs(nCol - nLastCol) > 5)) {
    win::SetCursor(oDragCursor->hCursor);
    if (!lCaptured) DragBegin(nRow, nCol, nKeyFlags);
    return Reply::Num(0);
  }
  return TWindow::MouseMove(nRow, nCol, nKeyFlags);
}

void TControl::DragBegin(int nRow, int nCol, int nKeyFlags) {
  win::SetCapture(hWnd);
  lCaptured = true;
  if (bDragBegin) bDragBegin(nRow, nCol, nKeyFlags, *this);
}

Reply TControl::LButtonUp(int nRow, int nCol, int nKeyFlags) {
  lMouseDown = false;
  if (lDrag && lCaptured) {
    PWindow keep = shared_from_this();
    win::ReleaseCapture();
    lCaptured = false;
    EraseOutline();
    PWindow p = Parent();
    RECT to = DragRect(nRow, nCol);
    int top = to.top, left = to.left, bottom = to.bottom, right = to.right;
    // Size is at least 1 px. The parent then re-lays out its docked controls.
    win::MoveWindow(hWnd, left, top, std::max(1, right - left), std::max(1, bottom - top), true);
    if (p) p->ReSize();
    nMResize = 0;
    SetFocus();
    ShowDots();
    return Reply::Num(0);
  }
  if (lCaptured && oDragCursor && !lDrag) {
    PWindow keep = shared_from_this();
    win::ReleaseCapture();
    lCaptured = false;
    POINT p{nCol, nRow};
    win::ClientToScreen(hWnd, p);
    if (HWND target = win::WindowFromPoint(p))
      win::SendMessage(target, FM_DROPOVER, static_cast<WPARAM>(nKeyFlags), win::MAKELPARAM(nCol, nRow));
    return Reply::Num(0);
  }
  return TWindow::LButtonUp(nRow, nCol, nKeyFlags);
}

// ---- docking ----

int TControl::nAlign() {
  // 0 means no parent, 1 means not docked, and 2 to 6 are top, left, bottom, right and client.
  PWindow p = Parent();
  if (!p) return 0;
  if (p->oTop.get() == this) return 2;
  if (p->oLeft.get() == this) return 3;
  if (p->oBottom.get() == this) return 4;
  if (p->oRight.get() == this) return 5;
  if (p->oClient.get() == this) return 6;
  return 1;
}

void TControl::nAlign(int n) {
  PWindow p = Parent();
  if (!p) return;
  int now = nAlign();
  // The old slot is cleared only on a change. Values outside 2–6 leave the control undocked. The
  // parent is re-laid out in every case.
  if (now != n) {
    switch (now) {
      case 2: p->oTop.reset(); break;
      case 3: p->oLeft.reset(); break;
      case 4: p->oBottom.reset(); break;
      case 5: p->oRight.reset(); break;
      case 6: p->oClient.reset(); break;
      default: break;
    }
  }
  PWindow self = shared_from_this();
  switch (n) {
    case 2: p->oTop = self; break;
    case 3: p->oLeft = self; break;
    case 4: p->oBottom = self; break;
    case 5: p->oRight = self; break;
    case 6: p->oClient = self; break;
    default: break;
  }
  p->ReSize();
}

namespace {
// Handle of a possibly empty window, null when empty.
HWND H(const PWindow& w) { return w ? w->hWnd : HWND{}; }
}  // namespace

// The fits to an edge keep the control's own height (top, bottom) or width (left, right) and span the
// parent's client area; the side bars lie between the upper and the lower neighbours.
void TControl::AdjTop() {
  PWindow p = Parent();
  if (!p || !hWnd) return;
  RECT pc = p->GetCliRect();
  // Full client width and its own height, at the top-left corner.
  win::MoveWindow(hWnd, 0, 0, pc.Width(), nHeight(), true);
  CoorsUpdate();
}
void TControl::AdjBottom() {
  PWindow p = Parent();
  if (!p || !hWnd) return;
  RECT pc = p->GetCliRect();
  int h = nHeight();
  // For example, a 300 px client and a 20 px bar give y 280.
  win::MoveWindow(hWnd, 0, pc.Height() - h, pc.Width(), h, true);
  CoorsUpdate();
}
void TControl::AdjLeft() {
  PWindow p = Parent();
  if (!p || !hWnd) return;
  RECT pc = p->GetCliRect();
  // The bar takes precedence over a top-docked control, and the message bar over a bottom one. A
  // 400 px client with 30 and 20 px neighbours gives top 30 and height 350.
  PWindow upper = p->oBar ? p->oBar : p->oTop, lower = p->oMsgBar ? p->oMsgBar : p->oBottom;
  int top = upper ? upper->nHeight() : 0, bottom = pc.Height() - (lower ? lower->nHeight() : 0);
  win::MoveWindow(hWnd, 0, top, nWidth(), bottom - top, true);
  CoorsUpdate();
}
void TControl::AdjRight() {
  PWindow p = Parent();
  if (!p || !hWnd) return;
  RECT pc = p->GetCliRect();
  PWindow upper = p->oBar ? p->oBar : p->oTop, lower = p->oMsgBar ? p->oMsgBar : p->oBottom;
  int top = upper ? upper->nHeight() : 0, bottom = pc.Height() - (lower ? lower->nHeight() : 0);
  int w = nWidth();
  win::MoveWindow(hWnd, pc.Width() - w, top, w, bottom - top, true);
  CoorsUpdate();
}
void TControl::AdjClient() {
  PWindow p = Parent();
  if (!p || !hWnd) return;
  WNDADJCLIENT(hWnd, H(p->oBar ? p->oBar : p->oTop), H(p->oMsgBar ? p->oMsgBar : p->oBottom), H(p->oLeft),
               H(p->oRight), false, nClientBevel);
  CoorsUpdate();
}

// ---- proportional resizing ----

void TControl::InitAutoResize() {
  PWindow p = Parent();
  if (!p) return;
  // Baseline for ThinkSize. Until it is recorded, ThinkSize does nothing.
  aWndInfo = p->GetRect2();
  aSelfInfo = GetRect2();
  CoorsUpdate();
  nSelfTop = nTop;
  nSelfLeft = nLeft;
}

void TControl::ThinkSize(const std::vector<int>& r) {
  if (aWndInfo.size() != 4 || aSelfInfo.size() != 4 || r.size() != 4 || !hWnd) return;
  // Rectangles are read as top, left, bottom, right.
  double W2 = r[3] - r[1], H2 = r[2] - r[0];
  double W = aWndInfo[3] - aWndInfo[1], H = aWndInfo[2] - aWndInfo[0];
  double w = aSelfInfo[3] - aSelfInfo[1], h = aSelfInfo[2] - aSelfInfo[0];
  // A zero-sized baseline parent would divide by zero, so nothing moves.
  if (W <= 0 || H <= 0) return;
  // Position always scales. Size scales only with lAutoHeight or lAutoWidth. A parent growing from
  // 400×300 to 800×600 moves top 30, left 40 to 60, 80, and a width of 100 becomes 200 only with
  // lAutoWidth.
  int top = static_cast<int>(nSelfTop * H2 / H), left = static_cast<int>(nSelfLeft * W2 / W);
  int height = lAutoHeight ? static_cast<int>(h * H2 / H) : static_cast<int>(h);
  int width = lAutoWidth ? static_cast<int>(w * W2 / W) : static_cast<int>(w);
  win::MoveWindow(hWnd, left, top, width, height, true);
  CoorsUpdate();
  Refresh(true);
}

}  // namespace kv::classes
