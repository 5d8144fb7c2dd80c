// TButton, TCheckBox, TRadio.
#include "source/classes/buttons.h"

#include <algorithm>

#include "platform/win/controls.h"
#include "source/classes/dialog.h"

namespace kv::classes {

namespace {
// Falls back to GETWNDDEFAULT() when no window is given. The result can still be null, and every
// caller checks it before use.
PWindow ParentOr(const PWindow& w) { return w ? w : GETWNDDEFAULT(); }
// Caption length in bytes as an int, used for the default widths. A multi-byte character counts
// once per byte.
int Len(const std::string& s) { return static_cast<int>(s.size()); }
// Starting value of the private storage that the check box makes when it is given no set/get
// block.
xbase::Value PrivateLogical() { return xbase::Value::Logical(false); }
}  // namespace

// oWnd is set first so that Parent() resolves in the calls below. With a live parent window the
// control is made at once, appended to aControls and given Default(). If the parent is a dialog
// whose window does not exist yet, DefControl queues the control to be made with that dialog. With
// no parent, or a non-dialog parent that has no window, the control is left without a window.
void MakeOrDefine(const std::shared_ptr<TControl>& c, const PWindow& parent, std::string_view cClass) {
  c->oWnd = parent;
  // The New functions assign an id before calling, so this applies only to callers that left nId
  // at zero.
  if (c->nId == 0) c->nId = TControl::GetNewId();
  if (parent && parent->hWnd) {
    c->Create(cClass);
    parent->aControls.push_back(c);
    c->Default();
  } else if (auto dlg = std::dynamic_pointer_cast<TDialog>(parent)) {
    dlg->DefControl(c);
  }
}

// ---- TButton ----

std::shared_ptr<TButton> TButton::New(const Args& a) {
  auto b = std::make_shared<TButton>();
  PWindow parent = ParentOr(a.oWnd);
  // Default width is 6 per caption byte, at least 30. For example "&Button" gives 42, while "&OK"
  // gives 18 and so becomes 30.
  int width = a.nWidth >= 0 ? a.nWidth : std::max(6 * Len(a.cCaption), 30);
  // Without lPixel, rows are 18 px and columns 6 px. Row 2, col 10, height 13 and width 42 give
  // the rectangle top 36, left 60, bottom 49, right 102.
  b->nTop = a.lPixel ? a.nRow : a.nRow * 18;
  b->nLeft = a.lPixel ? a.nCol : a.nCol * 6;
  b->nBottom = b->nTop + a.nHeight;
  b->nRight = b->nLeft + width;
  b->nStyle = win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | (a.lDefault ? win::BS_DEFPUSHBUTTON : 0) |
              (a.lDesign ? win::WS_CLIPSIBLINGS : 0);
  b->nId = TControl::GetNewId();
  b->cCaption = a.cCaption;
  // Kept so that Initiate can write it over the text a dialog resource gives the item.
  b->cCodeCaption_ = a.cCaption;
  b->bAction = a.bAction;
  b->nHelpId = a.nHelpId;
  b->lDefault = a.lDefault;
  b->cMsg = a.cMsg;
  b->lUpdate = a.lUpdate;
  b->bWhen = a.bWhen;
  b->bValid = a.bValid;
  b->lCancel = a.lCancel;
  b->oFont = a.oFont;
  MakeOrDefine(b, parent, "BUTTON");
  // The font is set here only when MakeOrDefine made the window now. A queued control gets its
  // font from TControl::Initiate.
  if (b->hWnd) {
    if (b->oFont) b->SetFont(b->oFont);
    else b->GetFont();
  }
  return b;
}

std::shared_ptr<TButton> TButton::ReDefine(int nIdItem, std::function<void()> bAction,
                                           const std::shared_ptr<TDialog>& oDlg, bool lCancel, std::string cCaption) {
  auto b = std::make_shared<TButton>();
  b->bAction = std::move(bAction);
  b->lCancel = lCancel;
  b->cCodeCaption_ = std::move(cCaption);
  // If neither oDlg nor the default window is a TDialog, Redefine receives null and the button is
  // not queued with any dialog.
  b->Redefine(nIdItem, oDlg ? oDlg : std::dynamic_pointer_cast<TDialog>(GETWNDDEFAULT()));
  return b;
}

void TButton::Initiate(HWND hDlg) {
  TControl::Initiate(hDlg);
  // nStyle has just been read back from the real window, so the default-button look in the dialog
  // template decides lDefault.
  lDefault = (nStyle & win::BS_TYPEMASK) == win::BS_DEFPUSHBUTTON;
  lProcessing = false;
  // An empty code caption leaves the resource's text unchanged.
  if (!cCodeCaption_.empty()) SetText(cCodeCaption_);
}

Reply TButton::Click() {
  // Guards against re-entry: a Click that arrives while bAction is still running is ignored.
  if (lProcessing) return kNil;
  // Holds a reference so that the control outlives an action that ends its dialog.
  PWindow keep = shared_from_this();
  lProcessing = true;
  if (bAction) bAction();
  lProcessing = false;
  PWindow parent = Parent();
  // Cancel buttons, and buttons whose parent has no window, skip the base Click and so skip the
  // when re-evaluation.
  if (!lCancel && parent && parent->hWnd) TControl::Click();
  // The action may have destroyed the window, so no style message is sent after that.
  if (!hWnd) return kNil;
  // A focused button keeps the default look. An unfocused button that is not the default goes back
  // to a plain push button.
  if (win::GetFocus() == hWnd) win::SendMessage(hWnd, win::BM_SETSTYLE, win::BS_DEFPUSHBUTTON, 1);
  else if (!lDefault) win::SendMessage(hWnd, win::BM_SETSTYLE, win::BS_PUSHBUTTON, 1);
  return kNil;
}

Reply TButton::GotFocus(HWND hPrev) {
  // Any button shows the default look while it has focus. LostFocus takes the look away again
  // unless lDefault is set.
  win::SendMessage(hWnd, win::BM_SETSTYLE, win::BS_DEFPUSHBUTTON, 1);
  return TControl::GotFocus(hPrev);
}

Reply TButton::LostFocus(HWND hNext) {
  if (!lDefault && hWnd) win::SendMessage(hWnd, win::BM_SETSTYLE, win::BS_PUSHBUTTON, 1);
  return TControl::LostFocus(hNext);
}

Reply TButton::KeyDown(int nKey, int nFlags) {
  PWindow parent = Parent();
  // Recorded for KillFocus and ForWhen, which use the last key to choose between validating and
  // moving focus.
  if (parent) parent->nLastKey = nKey;
  if (nKey == win::VK_UP || nKey == win::VK_LEFT) {
    if (parent) parent->GoPrevCtrl(hWnd);
    return Reply::Num(0);
  }
  if (nKey == win::VK_DOWN || nKey == win::VK_RIGHT) {
    if (parent) parent->GoNextCtrl(hWnd);
    return Reply::Num(0);
  }
  if (nKey == win::VK_RETURN) {
    // Enter is posted rather than handled here, so Click runs through HandleEvent's FM_CLICK after
    // this key message returns.
    PostMsg(FM_CLICK);
    return Reply::Num(0);
  }
  if (nKey == win::VK_NEXT && bPgDown) {
    bPgDown();
    return Reply::Num(0);
  }
  return TControl::KeyDown(nKey, nFlags);
}

Reply TButton::MouseMove(int nRow, int nCol, int nKeyFlags) {
  // The base still runs, for dragging, but its reply is dropped and nil is returned.
  TControl::MouseMove(nRow, nCol, nKeyFlags);
  return kNil;
}

// ---- TCheckBox ----

std::shared_ptr<TCheckBox> TCheckBox::New(const Args& a) {
  auto c = std::make_shared<TCheckBox>();
  PWindow parent = ParentOr(a.oWnd);
  if (a.bSetGet) {
    c->bSetGet = a.bSetGet;
  } else {
    auto value = std::make_shared<xbase::Value>(PrivateLogical());
    // The closure shares one Value. Called with null it reads; called with a pointer it stores
    // that value first and then returns it.
    c->bSetGet = [value](const xbase::Value* p) {
      if (p) *value = *p;
      return *value;
    };
  }
  // A bound variable that does not hold a logical is overwritten with false through the set/get
  // block.
  if (!c->VarGet().IsLogical()) c->VarPut(xbase::Value::Logical(false));
  // Default width is 7 per caption byte. Rows are 13 px and columns 7 px, and 24 px are taken off
  // the right edge unless lPixel is set. For example, col 2 with "&CheckBox" (9 bytes) gives left
  // 14 and right 14 + 63 − 24 = 53.
  int width = a.nWidth >= 0 ? a.nWidth : 7 * Len(a.cCaption);
  c->nTop = a.lPixel ? a.nRow : a.nRow * 13;
  c->nLeft = a.lPixel ? a.nCol : a.nCol * 7;
  c->nBottom = c->nTop + a.nHeight;
  c->nRight = c->nLeft + width - (a.lPixel ? 0 : 24);
  if (!c->VarGet().IsLogical()) c->VarPut(xbase::Value::Logical(false));
  c->nStyle = win::WS_CHILD | win::WS_VISIBLE | win::BS_AUTOCHECKBOX | win::WS_TABSTOP |
              (a.lDesign ? win::WS_CLIPSIBLINGS : 0);
  c->nId = TControl::GetNewId();
  c->cCaption = a.cCaption;
  c->nHelpId = a.nHelpId;
  c->bChange = a.bChange;
  c->oFont = a.oFont;
  c->bValid = a.bValid;
  c->bWhen = a.bWhen;
  c->cMsg = a.cMsg;
  c->lUpdate = a.lUpdate;
  c->nClrText = a.nClrFore >= 0 ? static_cast<COLORREF>(a.nClrFore) : (parent ? parent->nClrText : 0);
  c->nClrPane = a.nClrBack >= 0 ? static_cast<COLORREF>(a.nClrBack) : (parent ? parent->nClrPane : 0);
  // When this is true, Colors() keeps these colours. With no parent and only nClrBack given, it is
  // false, so both colours are taken from the device context on first paint.
  c->lColorsGiven = parent || a.nClrFore >= 0;
  MakeOrDefine(c, parent, "BUTTON");
  return c;
}

std::shared_ptr<TCheckBox> TCheckBox::ReDefine(int nIdItem, BSetGet bSetGet, const std::shared_ptr<TDialog>& oDlg) {
  auto c = std::make_shared<TCheckBox>();
  c->bSetGet = std::move(bSetGet);
  if (!c->bSetGet) {
    auto value = std::make_shared<xbase::Value>(PrivateLogical());
    c->bSetGet = [value](const xbase::Value* p) {
      if (p) *value = *p;
      return *value;
    };
  }
  if (!c->VarGet().IsLogical()) c->VarPut(xbase::Value::Logical(false));
  auto dlg = oDlg ? oDlg : std::dynamic_pointer_cast<TDialog>(GETWNDDEFAULT());
  // Because of the comma operator, all three assignments happen only when a dialog was found.
  if (dlg) c->nClrText = dlg->nClrText, c->nClrPane = dlg->nClrPane, c->lColorsGiven = true;
  c->Redefine(nIdItem, dlg);
  return c;
}

void TCheckBox::Default() {
  // Called by MakeOrDefine right after the window is made, to show the variable's state.
  if (hWnd) win::SendMessage(hWnd, win::BM_SETCHECK, VarGet().Bool() ? 1 : 0);
  if (oFont) SetFont(oFont);
  else GetFont();
}

void TCheckBox::Initiate(HWND hDlg) {
  TControl::Initiate(hDlg);
  win::SendMessage(hWnd, win::BM_SETCHECK, VarGet().Bool() ? 1 : 0);
}

void TCheckBox::Refresh() {
  if (!hWnd) return;
  // Sends the check state from the variable so the window shows what the variable holds. With no
  // window, the variable is not read.
  win::SendMessage(hWnd, win::BM_SETCHECK, VarGet().Bool() ? 1 : 0);
  TWindow::Refresh();
}

Reply TCheckBox::Click() {
  PWindow keep = shared_from_this();
  // The variable is flipped first. bChange then receives the new value, and the base Click
  // re-evaluates the when clauses last.
  xbase::Value v = xbase::Value::Logical(!VarGet().Bool());
  VarPut(v);
  Refresh();
  if (bChange) bChange(v, *this);
  return TControl::Click();
}

Reply TCheckBox::KeyDown(int nKey, int nFlags) {
  if (nKey == win::VK_NEXT && bPgDown) {
    // A failed bValid returns logical false and skips bPgDown.
    if (bValid && !bValid(*this)) return Reply::Log(false);
    bPgDown();
    return Reply::Num(0);
  }
  return TControl::KeyDown(nKey, nFlags);
}

Reply TCheckBox::MouseMove(int nRow, int nCol, int nKeyFlags) {
  TControl::MouseMove(nRow, nCol, nKeyFlags);
  return kNil;
}

// ---- TRadio ----

std::shared_ptr<TRadio> TRadio::New(const Args& a) {
  auto r = std::make_shared<TRadio>();
  PWindow parent = ParentOr(a.oWnd);
  // When nHeight is given, rows are multiplied by nHeight even in pixel mode. Otherwise a row is 1
  // px with lPixel or 13 px without it. Example: row 3, col 2, defaults give top 39, left 2 × 7 +
  // 4 = 18, bottom 51.
  int rowUnit = a.nHeight > 0 ? a.nHeight : (a.lPixel ? 1 : 13);
  int height = a.nHeight > 0 ? a.nHeight : 12;
  int width = a.nWidth >= 0 ? a.nWidth : 5 * Len(a.cCaption);
  r->nTop = a.nRow * rowUnit;
  r->nLeft = (a.lPixel ? a.nCol : a.nCol * 7) + 4;
  r->nBottom = r->nTop + height;
  r->nRight = r->nLeft + width;
  // No WS_TABSTOP is set. lGroup adds WS_GROUP, which starts a new group in the dialog's keyboard
  // order.
  r->nStyle = win::WS_CHILD | win::WS_VISIBLE | win::BS_AUTORADIOBUTTON | (a.lGroup ? win::WS_GROUP : 0) |
              (a.lDesign ? win::WS_CLIPSIBLINGS : 0);
  r->nId = TControl::GetNewId();
  r->cCaption = a.cCaption;
  r->lChecked = a.lChecked;
  r->nPos = a.nPos;
  r->oRadMenu = a.oRadMenu;
  r->nHelpId = a.nHelpId;
  r->cMsg = a.cMsg;
  r->lUpdate = a.lUpdate;
  r->bWhen = a.bWhen;
  r->bValid = a.bValid;
  r->nClrText = a.nClrFore >= 0 ? static_cast<COLORREF>(a.nClrFore) : (parent ? parent->nClrText : 0);
  r->nClrPane = a.nClrBack >= 0 ? static_cast<COLORREF>(a.nClrBack) : (parent ? parent->nClrPane : 0);
  r->lColorsGiven = parent || a.nClrFore >= 0;
  // The radio joins its group before its window exists, so later Refresh calls find it in the
  // group's items.
  if (r->oRadMenu) r->oRadMenu->Add(r);
  MakeOrDefine(r, parent, "BUTTON");
  return r;
}

std::shared_ptr<TRadio> TRadio::Redefine(int nIdItem, bool lChecked, int nPos, const std::shared_ptr<TDialog>& oDlg,
                                         const std::shared_ptr<TRadMenu>& oRadMenu) {
  auto r = std::make_shared<TRadio>();
  r->lChecked = lChecked;
  r->nPos = nPos;
  r->oRadMenu = oRadMenu;
  if (oRadMenu) oRadMenu->Add(r);
  // Qualified because this static Redefine hides the TControl member of the same name.
  r->TControl::Redefine(nIdItem, oDlg);
  return r;
}

void TRadio::Initiate(HWND hDlg) {
  TControl::Initiate(hDlg);
  // lChecked is shown first. When the group has a variable, Refresh then replaces it with the
  // result of comparing the group's option with nPos.
  SetCheck(lChecked);
  // The kit's group shows its variable's option once its items have windows.
  if (oRadMenu && oRadMenu->bSetGet) Refresh();
}

void TRadio::Default() {
  if (lChecked) SetCheck(true);
  if (oRadMenu && oRadMenu->bSetGet && hWnd) Refresh();
  if (hWnd) GetFont();
}

void TRadio::SetCheck(bool lOn) {
  // The cached flag is updated even without a window, and Initiate or Default applies it later.
  lChecked = lOn;
  if (hWnd) win::SendMessage(hWnd, win::BM_SETCHECK, lOn ? 1 : 0);
}

bool TRadio::lIsChecked() {
  // When a window exists its state wins and refreshes the cache; otherwise the cached flag is
  // returned.
  if (hWnd) lChecked = win::SendMessage(hWnd, win::BM_GETCHECK) == 1;
  return lChecked;
}

void TRadio::Refresh() {
  if (!oRadMenu) return;
  // The option comes from the group's variable when there is one, otherwise from nOption.
  xbase::Value v = oRadMenu->bSetGet ? oRadMenu->bSetGet(nullptr) : xbase::Value::Int(oRadMenu->nOption);
  // A value that is not numeric, or is zero, becomes option 1, which is written back to the
  // variable too. A value of 3 checks only the radio whose nPos is 3. Each call sets only this
  // radio's own check.
  if (!v.IsNum() || v.Num() == 0) {
    xbase::Value one = xbase::Value::Int(1);
    if (oRadMenu->bSetGet) oRadMenu->bSetGet(&one);
    oRadMenu->nOption = 1;
  } else {
    oRadMenu->nOption = static_cast<int>(v.Num());
  }
  SetCheck(oRadMenu->nOption == nPos);
}

Reply TRadio::Click() {
  PWindow keep = shared_from_this();
  if (oRadMenu) {
    oRadMenu->Select(*this);
    oRadMenu->Refresh();
  }
  return TControl::Click();
}

Reply TRadio::KeyDown(int nKey, int nFlags) {
  if (oRadMenu && (nKey == win::VK_DOWN || nKey == win::VK_RIGHT || nKey == win::VK_UP || nKey == win::VK_LEFT)) {
    // Down or Right moves to the next option, and Up or Left to the previous one. Focus then goes
    // to the item whose nPos equals the new option, and expired items are skipped.
    bool next = nKey == win::VK_DOWN || nKey == win::VK_RIGHT;
    if (next) oRadMenu->GoNext();
    else oRadMenu->GoPrev();
    int n = oRadMenu->nOption;
    for (auto& w : oRadMenu->aItems)
      if (auto item = w.lock(); item && item->nPos == n && item->hWnd) win::SetFocus(item->hWnd);
    return Reply::Num(0);
  }
  if (nKey == win::VK_NEXT && bPgDown) {
    if (bValid && !bValid(*this)) return Reply::Log(false);
    bPgDown();
    return Reply::Num(0);
  }
  // Without a group, arrow keys fall through to the base class.
  return TControl::KeyDown(nKey, nFlags);
}

Reply TRadio::MouseMove(int nRow, int nCol, int nKeyFlags) {
  Reply r = TControl::MouseMove(nRow, nCol, nKeyFlags);
  // The base reply is passed on only in design drag mode; otherwise nil is returned.
  return lDrag ? r : kNil;
}

}  // namespace kv::classes
