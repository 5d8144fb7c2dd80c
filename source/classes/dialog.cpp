// TDialog: resource and template dialogs, modal and modeless, with the kit's dialog procedure.
#include "source/classes/dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/res.h"
#include "common/error_report.h"
#include "source/classes/stock/gdiobjects.h"
#include "source/classes/stock/menu.h"

namespace kv::classes {

namespace {

// Shared by every dialog: activating counts the Activate calls now in progress, nextToken gives
// each activation a new token starting at 1, and running maps each token to its dialog weakly, so
// KvDlgProc can find the object without keeping it alive.
struct DialogModule {
  int activating = 0;
  LPARAM nextToken = 1;
  std::map<LPARAM, std::weak_ptr<TDialog>> running;
};
// Made on first use and never freed.
DialogModule& D() {
  static auto* d = new DialogModule;
  return *d;
}

// The id is right-aligned in six columns, e.g. 101 gives "No:    101".
std::string DialogIdText(int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%6d", n);
  return std::string("No: ") + buf;
}

// The cast to unsigned char keeps tolower defined for negative char values.
char Lower(int c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

int DialogsActivating() { return D().activating; }

// The message names the resource when there is one, otherwise the title.
void CREATEDLGERROR(const TDialog& oDlg) {
  std::string what = oDlg.cResName.empty() ? "Title: " + oDlg.cCaption : "Resource: " + oDlg.cResName;
  PlatformError(3, "\r\n" + what, "CREATEDLGERROR");
}

// The dialog parameter is the token Activate passed at creation; an unknown token or a dialog
// object that has expired answers 0, which leaves the message to the default dialog handling. The
// answer to WM_INITDIALOG is Initiate's result, and 1 lets the system give focus to the control in
// wParam.
LRESULT KvDlgProc(HWND hDlg, UINT nMsg, WPARAM w, LPARAM l) {
  LPARAM token = win::GetDialogParam(hDlg);
  auto it = D().running.find(token);
  if (it == D().running.end()) return 0;
  std::shared_ptr<TDialog> dlg = it->second.lock();
  if (!dlg) return 0;
  if (nMsg == win::WM_INITDIALOG) {
    dlg->lStarted = true;
    return dlg->Initiate(WndFromW(w), hDlg) ? 1 : 0;
  }
  // Before WM_INITDIALOG (the building's moves and fonts) and after the end the object is not asked.
  if (!dlg->lStarted || dlg->hWnd != hDlg) return 0;
  // An unhandled reply answers 0. A handled one is stored as the message result, and the procedure
  // returns 1 for logical replies and the answer itself for others.
  Reply r = dlg->HandleEvent(nMsg, w, l);
  if (!r.Handled()) return 0;
  win::SetWindowLongPtr(hDlg, win::DWLP_MSGRESULT, r.Answer());
  return r.IsLogical() ? 1 : r.Answer();
}

// A given width or height switches to pixel placement with nBottom and nRight set to the height
// and width. Without pixels, rows scale by 15.1 and columns by 7.9, truncated: nTop 2 gives 30 and
// nLeft 4 gives 31.
std::shared_ptr<TDialog> TDialog::New(const Args& in) {
  Args a = in;
  auto d = std::make_shared<TDialog>();
  if (a.nWidth || a.nHeight) {
    a.lPixel = true;
    a.nBottom = a.nHeight;
    a.nRight = a.nWidth;
  }
  d->aControls.clear();
  d->cResName = a.cResName;
  d->cCaption = a.cTitle;
  d->hResources = a.hResources ? a.hResources : GETRESOURCES();
  d->lModify = true;
  d->lVisible = false;
  d->nResult = 0;
  // A dialog that was never activated already counts as having a result, 0.
  d->lResultSet = true;
  d->nStyle = a.nStyle ? a.nStyle : (win::DS_MODALFRAME | win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU);
  d->oWnd = a.oWnd;
  d->oIcon = a.oIcon;
  d->oFont = a.oFont;
  d->nLastKey = 0;
  d->nHelpId = a.nHelpId;
  if (!d->oFont && !a.oWnd && a.cResName.empty()) {
    d->oFont = KV_FONT(9);
    d->oFont->nCount -= 1;  // the dialog's own use will be the only one
  }
  // A negative background means the button-face system colour.
  d->SetColor(a.nClrText, a.nClrBack < 0 ? gdi::GetSysColor(gdi::COLOR_BTNFACE) : static_cast<COLORREF>(a.nClrBack),
              a.oBrush);
  if (a.lPixel) {
    d->nTop = a.nTop, d->nLeft = a.nLeft, d->nBottom = a.nBottom, d->nRight = a.nRight;
  } else {
    d->nTop = static_cast<int>(a.nTop * 15.1);
    d->nLeft = static_cast<int>(a.nLeft * 7.9);
    d->nBottom = static_cast<int>(a.nBottom * 15.1);
    d->nRight = static_cast<int>(a.nRight * 7.9);
  }
  d->lVbx = a.lVbx;
  // A failed VBX start only warns; the dialog is still made.
  if (d->lVbx && !VBXINIT(HINSTANCE{}, a.cTitle))
    win::MessageBox(HWND{}, kVbxMissingText, "Alert", win::MB_ICONEXCLAMATION);
  d->Register(win::CS_VREDRAW | win::CS_HREDRAW);
  SETWNDDEFAULT(d);
  return d;
}

// Re-places an existing object with the coordinates taken as given, with no scaling. It uses the
// same default style as New and clears hWnd, so the next Activate builds a new window.
TDialog& TDialog::Define(int top, int left, int bottom, int right, std::string_view cTitle, DWORD style, bool lVbxUse,
                         COLORREF nClrFore, int nClrBack, const std::shared_ptr<TBrush>& oNewBrush) {
  hWnd = HWND{};
  nTop = top, nLeft = left, nBottom = bottom, nRight = right;
  cCaption = std::string(cTitle);
  nStyle = style ? style : (win::DS_MODALFRAME | win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU);
  lVbx = lVbxUse;
  nLastKey = 0;
  SetColor(nClrFore, nClrBack < 0 ? gdi::GetSysColor(gdi::COLOR_BTNFACE) : static_cast<COLORREF>(nClrBack), oNewBrush);
  return *this;
}

// The client control is resized at once to fill the dialog.
void TDialog::SetControl(const PWindow& oCtrl) {
  oClient = oCtrl;
  ReSize();
}

// A help file that is set turns lHelpIcon on; the context-help button is added only when the
// window already exists.
void TDialog::Help95() {
  if (!GETHELPFILE().empty()) lHelpIcon = true;
  if (!lHelpIcon || !hWnd) return;
  win::SetWindowLongPtr(hWnd, win::GWL_EXSTYLE, win::GetWindowLongPtr(hWnd, win::GWL_EXSTYLE) | win::WS_EX_CONTEXTHELP);
}

bool TDialog::VbxFireEvent(HWND, int, const std::vector<std::string>&) { return false; }

HINSTANCE GETRESOURCES() { return win::GetCurrentResources(); }

namespace {
std::string& HelpFileName() {
  static std::string s;
  return s;
}
}  // namespace

void SETHELPFILE(const std::string& cFile) { HelpFileName() = cFile; }
const std::string& GETHELPFILE() { return HelpFileName(); }

// A control with id 0 gets the next free id. A duplicate id is reported through PlatformError. The
// control loses any window it had and is owned by this dialog until its dialog item is bound.
void TDialog::DefControl(const PControl& oCtrl) {
  if (!oCtrl) return;
  if (oCtrl->nId == 0) oCtrl->nId = TControl::GetNewId();
  for (const PWindow& c : aControls)
    if (c->nId == oCtrl->nId) PlatformError(2, DialogIdText(oCtrl->nId), "DefControl");
  oCtrl->hWnd = HWND{};
  oCtrl->oWnd = shared_from_this();
  aControls.push_back(oCtrl);
}

// Pixel placement becomes dialog units, 4 per base width and 8 per base height, measured from the
// parent's window rectangle. With base units 8 by 16, a dialog 200 pixels wide gives cx 100.
// max(1, ...) keeps a zero base from dividing. Only TControl children become items.
win::DlgTemplate TDialog::cToChar(HWND hParent) {
  win::DlgTemplate t;
  t.name = cCaption;
  t.style = nStyle & ~win::WS_VISIBLE;
  gdi::SIZE base = win::DialogBaseUnits(0);
  RECT pr;
  if (hParent) win::GetWindowRect(hParent, pr);
  t.x = 4 * (nLeft - pr.left) / std::max(1, base.cx);
  t.y = 8 * (nTop - pr.top) / std::max(1, base.cy);
  t.cx = 4 * (nRight - nLeft) / std::max(1, base.cx);
  t.cy = 8 * (nBottom - nTop) / std::max(1, base.cy);
  for (const PWindow& c : aControls)
    if (auto ctl = std::dynamic_pointer_cast<TControl>(c)) t.items.push_back(ctl->cToChar());
  return t;
}

void TDialog::Activate(const ActivateArgs& a) {
  DialogModule& m = D();
  auto self = std::static_pointer_cast<TDialog>(shared_from_this());
  hWnd = HWND{};
  lStarted = false;
  nLastKey = 0;
  ++m.activating;
  // The guard lowers the count on every way out, including the early return when bWhen refuses.
  struct Count {
    ~Count() { --D().activating; }
  } count;
  PWindow parent = Parent();
  // Without a parent object, a nested activation or a running loop takes the active window as
  // owner; otherwise the application window is used.
  HWND hParent = parent ? parent->hWnd : (m.activating > 1 || LoopRunning() ? win::GetActiveWindow() : GETWNDAPP());
  lCentered = a.lCentered;
  lModal = a.lModal;
  // Callbacks given here replace the stored ones; empty ones leave the earlier ones in place.
  if (a.bLClicked) bLClicked = a.bLClicked;
  if (a.bRClicked) bRClicked = a.bRClicked;
  if (a.bWhen) bWhen = a.bWhen;
  if (a.bValid) bValid = a.bValid;
  if (a.bInit) bInit = a.bInit;
  if (a.bInitFocus) bInitFocus_ = a.bInitFocus;
  if (a.bPainted) bPainted = a.bPainted;
  if (a.bMoved) bMoved = a.bMoved;
  lResultSet = false;
  lValidating = false;
  lVisible = true;
  // A refused bWhen ends at once with result 2, and no window is made.
  if (bWhen && !bWhen(*this)) {
    nResult = 2;
    lResultSet = true;
    lVisible = false;
    return;
  }
  AEvalWhen();
  nToken = m.nextToken++;
  m.running[nToken] = self;
  // Only a modal dialog drops its token here, once DialogBoxParam has returned; a modeless one
  // keeps it until Destroy.
  struct Forget {
    LPARAM token;
    bool modal;
    ~Forget() {
      if (modal) D().running.erase(token);
    }
  } forget{nToken, lModal};
  if (lModal) {
    lRunning = true;
    // A dialog without a resource name uses cResData when set, otherwise a template built from the
    // object and its controls.
    LRESULT r = cResName.empty() ? win::DialogBoxIndirectParam(cResData ? *cResData : cToChar(hParent), hParent,
                                                               KvDlgProc, nToken)
                                 : win::DialogBoxParam(hResources, cResName, hParent, KvDlgProc, nToken);
    lRunning = false;
    // A failed creation is reported only when End has not already set a result.
    if (r == win::kDialogFailed && !lResultSet) {
      hWnd = HWND{};
      CREATEDLGERROR(*this);
    }
    // The value the dialog box returns becomes the result only when End did not set one.
    if (!lResultSet) {
      nResult = static_cast<int>(r);
      lResultSet = true;
    }
    lVisible = false;
  } else {
    // A modeless dialog with controls must be registered; when registration is not possible, no
    // window is made.
    if (aControls.empty() || win::CanRegDialog()) {
      HWND h = cResName.empty()
                   ? win::CreateDialogIndirectParam(cResData ? *cResData : cToChar(hParent), hParent, KvDlgProc, nToken)
                   : win::CreateDialogParam(hResources, cResName, hParent, KvDlgProc, nToken);
      if (!h) {
        m.running.erase(nToken);
        CREATEDLGERROR(*this);
      }
      hWnd = h;
      // A window whose registration fails is closed again at once.
      if (!aControls.empty() && !win::RegDialog(hWnd)) {
        win::SendMessage(hWnd, win::WM_CLOSE);
        win::MessageBox(HWND{}, kModelessLimitText, "Alert", win::MB_ICONEXCLAMATION);
      }
      if (hWnd) win::ShowWindow(hWnd, win::SW_SHOW);
    } else {
      m.running.erase(nToken);
      win::MessageBox(HWND{}, kModelessLimitText, "Alert", win::MB_ICONEXCLAMATION);
    }
  }
  // For a modal dialog this runs only after the dialog has ended.
  if (lAutoResize) InitAutoResize();
}

// Runs on WM_INITDIALOG. A false return asks the system not to set the focus.
bool TDialog::Initiate(HWND, HWND hDlg) {
  if (hDlg) hWnd = hDlg;
  if (!lModal) Link(false);
  if (lVbx && !VBXINITDIALOG(hWnd, HINSTANCE{}, cResName))
    win::MessageBox(hWnd, kVbxDialogText, "Alert", win::MB_ICONEXCLAMATION);
  if (!oFont) GetFont();
  SetFont(oFont);
  // A copy of aControls is walked, so a control's Initiate or Default may change the list safely.
  for (const PWindow& c : std::vector<PWindow>(aControls)) {
    auto ctl = std::dynamic_pointer_cast<TControl>(c);
    if (!ctl) continue;
    ctl->Initiate(hWnd);
    // Controls made from code are placed in pixels with inclusive edges: left 10 and right 109
    // give a width of 100.
    if (ctl->lFromCode)
      win::MoveWindow(ctl->hWnd, ctl->nLeft, ctl->nTop, ctl->nRight - ctl->nLeft + 1, ctl->nBottom - ctl->nTop + 1,
                      true);
    ctl->Default();
  }
  if (lCentered) {
    Center();
  } else if (cResName.empty()) {
    // A template dialog that is not centred is moved to its pixel rectangle, since the template's
    // dialog units only approximate it.
    win::SetWindowPos(hWnd, HWND{}, nLeft, nTop, nRight - nLeft, nBottom - nTop, win::SWP_NOZORDER);
  }
  if (!cCaption.empty()) win::SetWindowText(hWnd, cCaption);
  bool focus = true;
  if (bInit) bInit(*this);
  // A false bInitFocus answer returns false, so the system does not set the focus.
  if (bInitFocus_ && !bInitFocus_(*this)) focus = false;
  Help95();
  if (oIcon && oIcon->hIcon) win::SendMessage(hWnd, win::WM_SETICON, 0, win::ToLParam(oIcon->hIcon));
  return focus;
}

Reply TDialog::HandleEvent(UINT nMsg, WPARAM w, LPARAM l) {
  switch (nMsg) {
    case win::WM_PAINT: return Display();
    case win::WM_CLOSE: return Close(w);
    // The reply kNil still lets the default handling of WM_DESTROY run.
    case win::WM_DESTROY: Destroy(); return kNil;
    case win::WM_HELP: return Help(win::GetFocus(), reinterpret_cast<const win::HELPINFO*>(l));
    default: return TWindow::HandleEvent(nMsg, w, l);
  }
}

Reply TDialog::Display() {
  BeginPaint();
  Paint();
  EndPaint();
  // bStart runs once, after the first paint. It is moved out and cleared before the call, so a
  // paint caused inside it cannot run it again.
  if (bStart) {
    auto start = std::move(bStart);
    bStart = nullptr;
    start(*this);
  }
  return Reply::Log(false);
}

// A modeless dialog posts WM_CLOSE with the result, and Close validates it later; so true here
// does not mean the dialog has ended. A modal dialog checks bValid first.
bool TDialog::End(int nResultOf) {
  if (!hWnd) return false;
  if (!lModal) {
    win::PostMessage(hWnd, win::WM_CLOSE, static_cast<WPARAM>(nResultOf));
    return true;
  }
  if (bValid && !bValid(*this)) return false;
  nResult = nResultOf;
  lResultSet = true;
  win::EndDialog(hWnd, nResultOf);
  return true;
}

Reply TDialog::Close(WPARAM nResultOf) {
  // A modal dialog leaves WM_CLOSE to the default dialog handling.
  if (lModal) return kNil;
  // A refused validation answers true, which keeps the window open.
  if (bValid && !bValid(*this)) return Reply::Log(true);
  nResult = static_cast<int>(nResultOf);
  lResultSet = true;
  lVisible = false;
  win::DestroyWindow(hWnd);
  return Reply::Log(true);
}

void TDialog::Destroy() {
  // This reference keeps the object alive while the base Destroy runs, even if that drops the last
  // other owner.
  auto keep = shared_from_this();
  if (!lModal && hWnd) win::DeregDialog(hWnd);
  TWindow::Destroy();
  lStarted = false;
  if (!lModal) D().running.erase(nToken);
}

// Walks the children in order and returns the first one whose text has '&' before the wanted
// character, comparing without case. A matching STATIC label returns the next child that is not
// static instead: a "&Name" label followed by an edit gives the edit. hExclude is never matched
// itself, but it can still be returned as a label's successor.
HWND TDialog::GetHotPos(int nChar, HWND hExclude) {
  char want = Lower(nChar);
  bool passOn = false;
  for (HWND c = win::GetWindow(hWnd, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT)) {
    bool isStatic = std::string("STATIC") == [&] {
      std::string s = win::GetClassName(c);
      for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      return s;
    }();
    if (passOn && !isStatic) return c;
    if (c == hExclude) continue;
    std::string text = win::GetWindowText(c);
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
      if (text[i] == '&' && Lower(text[i + 1]) == want) {
        if (isStatic) passOn = true;
        else return c;
        break;
      }
  }
  return HWND{};
}

HWND TDialog::GetItem(int nIdItem) const { return win::GetDlgItem(hWnd, nIdItem); }

void TDialog::AddRect(int t, int l, int b, int r, std::function<void()> bAction) {
  // An empty action becomes a no-op, so ThinkRect can call every action without a check.
  aRect.push_back(Rect{t, l, b, r, bAction ? std::move(bAction) : [] {}});
}

// Bounds are inclusive, and the first rectangle added wins. The action is copied before it runs,
// so it stays valid even if it changes aRect.
bool TDialog::ThinkRect(int nRow, int nCol) {
  for (const Rect& r : aRect)
    if (nRow >= r.nTop && nRow <= r.nBottom && nCol >= r.nLeft && nCol <= r.nRight) {
      auto action = r.bAction;
      action();
      return true;
    }
  return false;
}

void TDialog::InitAutoResize() {
  for (const PWindow& c : aControls)
    if (auto ctl = std::dynamic_pointer_cast<TControl>(c)) ctl->InitAutoResize();
}

// Each control resizes itself against the dialog's new rectangle from GetRect2.
void TDialog::ClientAutoResize() {
  std::vector<int> r = GetRect2();
  for (const PWindow& c : aControls)
    if (auto ctl = std::dynamic_pointer_cast<TControl>(c)) ctl->ThinkSize(r);
}

// Children get the new font only when a font was already set and the window exists, so the first
// font set does not re-send it to every child.
void TDialog::SetFont(const std::shared_ptr<TFont>& oNewFont) {
  bool had = oFont != nullptr;
  TWindow::SetFont(oNewFont);
  if (had && oFont && hWnd)
    for (HWND c = win::GetWindow(hWnd, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT))
      win::SendMessage(c, win::WM_SETFONT, WFromFont(oFont->hFont), 1);
}

Reply TDialog::Command(WPARAM nWParam, LPARAM nLParam) {
  // Popup and menu commands come first. A menu command is one with no control window.
  int code = win::HIWORD(nWParam), id = win::LOWORD(nWParam);
  HWND hCtl = WndFromL(nLParam);
  if (oPopup) {
    oPopup->Command(id);
    return Reply::Log(true);
  }
  if (!hCtl && oMenu) {
    oMenu->Command(id);
    return Reply::Log(true);
  }
  if (id == 0) return kNil;
  auto ownControl = [&](int i) -> PWindow {
    for (const PWindow& c : aControls)
      if (c->nId == i) return c;
    return nullptr;
  };
  if (code == 0) {
    if (hCtl && id != 2) {
      // The dialog's OK is where the user's action enters its work: the error report names it.
      std::optional<kv::common::TProcFrame> ok;
      if (id == 1) ok.emplace((cResName.empty() ? std::string("DIALOG") : cResName) + ":OK", __LINE__);
      // The last control in charge loses its focus first. When it is not the clicked control and
      // fails its validation, the click is swallowed.
      if (PWindow had = oResultCtrl.lock()) {
        if (had->lFocused) had->LostFocus(hCtl);
        if (had->hWnd != hCtl && !had->lValid()) return Reply::Log(true);
      }
      // A click on a control this dialog owns becomes FM_CLICK to that control; an unowned control
      // with id 1 ends the dialog with 1.
      if (ownControl(id)) win::SendMessage(hCtl, FM_CLICK);
      else if (id == 1) End(1);
      return Reply::Log(true);
    }
    // Id 1 with no control window moves the focus to the next control instead of ending the
    // dialog.
    if (id == 1 && !hCtl) {
      GoNextCtrl(win::GetFocus());
      return Reply::Log(true);
    }
    if (PWindow c = ownControl(id); c && c->hWnd) {
      win::SendMessage(c->hWnd, FM_CLICK);
      return Reply::Log(true);
    }
    // Any other code-0 command, e.g. id 2 from a button this dialog does not own, ends the dialog
    // with 2.
    End(2);
    return Reply::Log(true);
  }
  if (code == 1) {
    // With a control window, notification code 1 becomes FM_CHANGE to that control.
    if (hCtl) win::SendMessage(hCtl, FM_CHANGE);
    return Reply::Log(true);
  }
  if (id == 15001) return Zip(static_cast<WPARAM>(nLParam));
  // lParam points to the 16-bit value UnZip receives; a null lParam gives 0.
  if (id == 15000) return UnZip(nLParam ? *reinterpret_cast<const std::uint16_t*>(nLParam) : 0);
  return kNil;
}

Reply TDialog::KeyChar(int nKey, int nFlags) {
  if (nKey == win::VK_ESCAPE) {
    PWindow p = Parent();
    bool inside = false;
    // Escape ends the dialog with 2 when it has no parent object or when any window up the parent
    // chain is an MDI child (class TMDICHILD) or a dialog; otherwise the key goes to the base
    // handling.
    for (HWND h = p ? p->hWnd : HWND{}; h; h = win::GetParent(h)) {
      std::string cls = win::GetClassName(h);
      for (char& ch : cls) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (cls == "TMDICHILD" || win::IsDialogWindow(h)) inside = true;
    }
    if (!p || inside) {
      End(2);
      return Reply::Log(true);
    }
  }
  return TWindow::KeyChar(nKey, nFlags);
}

Reply TDialog::MouseMove(int nRow, int nCol, int nKeyFlags) {
  // In help mode the cursor is the help cursor; otherwise it is the dialog's own cursor, or the
  // arrow when none is set.
  win::SetCursor(lHelpIcon ? win::LoadCursor(HINSTANCE{}, win::IDC_HELP)
                           : oCursor ? oCursor->hCursor : win::LoadCursor(HINSTANCE{}, win::IDC_ARROW));
  SetMsg(cMsg);
  CheckToolTip();
  if (bMMoved) bMMoved(nRow, nCol, nKeyFlags);
  // Over an added rectangle the cursor becomes the hand, and the reply changes from 0 to kNil.
  for (const Rect& r : aRect)
    if (nRow >= r.nTop && nRow <= r.nBottom && nCol >= r.nLeft && nCol <= r.nRight) {
      win::SetCursor(win::LoadCursor(HINSTANCE{}, win::IDC_HAND));
      return kNil;
    }
  return Reply::Num(0);
}

Reply TDialog::Help(HWND, const win::HELPINFO* pHelpInfo) {
  PWindow keep = Self();
  // Ending help mode here restores the normal cursor. The item under the help request answers with
  // its own topic when it has a window object.
  lHelpIcon = false;
  PWindow under = pHelpInfo && pHelpInfo->hItemHandle && pHelpInfo->hItemHandle != hWnd
                      ? OWNDFROMHWND(pHelpInfo->hItemHandle)
                      : nullptr;
  if (under) under->HelpTopic();
  else HelpTopic();
  return Reply::Log(true);
}

Reply TDialog::LButtonDown(int nRow, int nCol, int nKeyFlags) {
  if (ThinkRect(nRow, nCol)) return Reply::Num(0);
  if (lMovement) {
    // With lMovement, a press in the client area is posted as a press on the caption, so dragging
    // anywhere moves the dialog.
    win::PostMessage(hWnd, win::WM_NCLBUTTONDOWN, static_cast<WPARAM>(win::HTCAPTION), win::MAKELPARAM(nCol, nRow));
    return kNil;
  }
  return TWindow::LButtonDown(nRow, nCol, nKeyFlags);
}

Reply TDialog::ReSize(int nSizeType, int nWidth, int nHeight) {
  Reply r = TWindow::ReSize(nSizeType, nWidth, nHeight);
  if (lAutoResize) ClientAutoResize();
  return r;
}

Reply TDialog::GotFocus(HWND) {
  lFocused = true;
  // bGotFocus always receives a null window, whatever had the focus before.
  if (bGotFocus) bGotFocus(HWND{});
  return kNil;
}

Reply TDialog::LostFocus(HWND hNext) {
  lFocused = false;
  if (bLostFocus) bLostFocus(hNext);
  return kNil;
}

Reply TDialog::EraseBkGnd(HDC hDC) {
  // Without a brush, erasing is left to the default handling.
  if (oBrush && oBrush->hBrush) {
    RECT r = GetCliRect();
    gdi::FillRect(hDC, r, oBrush->hBrush);
    return Reply::Log(true);
  }
  return kNil;
}

Reply TDialog::SysCommand(WPARAM nType, int nLo, int nHi) {
  if (nType == win::SC_CONTEXTHELP) {
    lHelpIcon = true;
    return Reply::Log(false);  // the window system's help mode takes the next click
  }
  return TWindow::SysCommand(nType, nLo, nHi);
}

// A session that ends asks the dialog to end; the answer says whether the session may go on ending.
Reply TDialog::QueryEndSession() { return Reply::Log(End(2)); }

}  // namespace kv::classes
