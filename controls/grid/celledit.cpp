// The column browse's cell editors: the modeless entry field or drop list over a cell (EditCol), the
// modal cell dialog (lEditCol), the double-click edit and the write of a cell under a record lock.
#include "controls/grid/celledit.h"

#include <algorithm>

#include "controls/grid/browse.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/record_write.h"
#include "platform/xbase/strings.h"
#include "source/classes/buttons.h"
#include "source/classes/natives.h"

namespace kv::controls {

using classes::Reply;

// ---- the entry field of a cell ------------------------------------------------------------------------

std::shared_ptr<TCellGet> TCellGet::Make(const classes::PWindow& oWnd, TCBrowse* oBrw,
                                         classes::Get::GetSetBlock block, int nTop, int nLeft, int nWidth,
                                         int nHeight, const std::string& cPicture, gdi::COLORREF nClrFore,
                                         gdi::COLORREF nClrBack, const std::shared_ptr<classes::TFont>& oFont) {
  win::RegisterControlClasses();  // the edit window's class, also where no dialog registered it yet
  auto g = std::make_shared<TCellGet>();
  g->oBrw = oBrw;
  g->bSetGet = block;
  g->oGet = classes::TKvWin32GuiGet::New(20, 20, block, "", cPicture);
  g->oGet.SetFocus();
  std::string caption = g->oGet.Buffer;
  g->oGet.KillFocus();
  g->oFont = oFont;
  g->nTop = nTop;
  g->nLeft = nLeft;
  g->nBottom = nTop + nHeight - 1;
  g->nRight = nLeft + nWidth - 1;
  g->nStyle = win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | win::ES_AUTOHSCROLL | win::WS_BORDER;
  g->cCaption = caption;
  g->nId = classes::TControl::GetNewId();
  g->SetColor(nClrFore, nClrBack);
  classes::MakeOrDefine(g, oWnd, "EDIT");
  if (g->hWnd) {
    if (g->oFont) g->SetFont(g->oFont);
    win::SetWindowText(g->hWnd, caption);
  }
  return g;
}

Reply TCellGet::KeyDown(int nKey, int nFlags) {
  if (oBrw && oBrw->lEditNow &&
      (nKey == win::VK_RETURN || nKey == win::VK_ESCAPE || nKey == win::VK_UP || nKey == win::VK_DOWN)) {
    if (!oBrw->EditRefused(nKey)) oBrw->EditKey(nKey);
    return Reply::Num(0);
  }
  // A deletion mends a text typed past the field's end: what the field shows is then what the user means.
  if (oBrw && (nKey == win::VK_BACK || nKey == win::VK_DELETE)) {
    oBrw->lEditTooWide = false;
    oBrw->EditMended();
  }
  Reply r = TGet::KeyDown(nKey, nFlags);
  if (oBrw) oBrw->nLastKey = 0;
  return r;
}

Reply TCellGet::KeyChar(int nKey, int nFlags) {
  // Enter and Esc were taken on their key down; their characters end here, so that neither moves to
  // another control nor reaches the grid's owner.
  if (!oBrw) return TGet::KeyChar(nKey, nFlags);
  if (nKey == win::VK_RETURN || nKey == win::VK_ESCAPE || !oBrw->lEditNow) return Reply::Num(0);
  // A character typed on a full field has no place (TypedPastEnd), whatever the script of the text before
  // it; it mends nothing. A number's decimal point only moves the cursor to the decimals: never kept out.
  const bool point = oGet.Type == 'N' && (nKey == '.' || nKey == ',');
  if (nKey >= 32 && nKey < 127 && Full() && !point) {
    auto [s, e] = GetSelPos();
    if (s == e) {
      TypedPastEnd();
      return Reply::Num(0);
    }
  }
  oBrw->EditMended();
  Reply r = TGet::KeyChar(nKey, nFlags);
  oBrw->nLastKey = 0;  // the last key is the one that ended the edit, never a typed one
  return r;
}

void TCellGet::TypedPastEnd() {
  // Past a number's last decimal place a digit has no place: kept out, and what the field shows is what it
  // stores (the field holds no more decimals). Past any other last place the text is too wide.
  if (oBrw && (oGet.Type != 'N' || oGet.DecPos == 0 || oGet.Pos <= oGet.DecPos)) oBrw->lEditTooWide = true;
  TGet::TypedPastEnd();
}

Reply TCellGet::GotFocus(classes::HWND hPrev) {
  if (!oBrw || !oBrw->lEditNow || !oBrw->EditHeld() || !oGet.HasFocus) return TGet::GotFocus(hPrev);
  // Back in a field that holds a refused text: the text, the cursor and what is known of them as they were
  // (taking the focus reads the field's value afresh).
  const classes::TKvWin32GuiGet held = oGet;
  Reply r = TGet::GotFocus(hPrev);
  oGet = held;
  DispText();
  return r;
}

Reply TCellGet::KillFocus(classes::HWND hNext) {
  // Holding a refused text the field has nothing to validate or move on from when the focus leaves.
  if (oBrw && oBrw->lEditNow && oBrw->EditHeld()) return LostFocus(hNext);
  return TGet::KillFocus(hNext);
}

Reply TCellGet::LostFocus(classes::HWND hNext) {
  // A field holding a refused text keeps it whoever takes the focus: the refusal's box, or the window
  // that gives it back to the grid afterwards (the grid hands it on to the field).
  if (oBrw && oBrw->lEditNow && oBrw->EditHeld()) return classes::TControl::LostFocus(hNext);
  if (oBrw && oBrw->lEditNow) NoteEnd();
  Reply r = TGet::LostFocus(hNext);
  if (oBrw) oBrw->EditLost();
  return r;
}

void TCellGet::NoteEnd() {
  if (!oGet.HasFocus || oGet.Type != 'N') return;
  oBrw->lEditChanged = oGet.Changed;
  oBrw->lEditEmptied = oGet.Changed && oGet.Buffer.find_first_of("0123456789") == std::string::npos;
}

// ---- the modeless editor --------------------------------------------------------------------------------

void TCBrowse::EndEditors() {
  // The editors of an earlier edit are ended before a new one opens (they are hidden, not gone).
  if (oGet) {
    auto g = std::move(oGet);
    if (auto* cg = dynamic_cast<TCellGet*>(g.get())) cg->oBrw = nullptr;
    g->End();
  }
  if (oCombo) {
    auto c = std::move(oCombo);
    c->bLostFocus = nullptr;
    c->bKeyDown = nullptr;
    c->bChange = nullptr;
    c->End();
  }
}

bool TCBrowse::EditCol(int nCol, const Value& uVar, const std::string& cPicture,
                       std::function<void(const Value&, int)> bEnd, std::vector<std::string> aItems, int nKey,
                       std::function<bool(const Value&)> bRefused) {
  if (nCol <= 0) nCol = nColAct;
  if (nCol <= 0 || nCol > ColCount() || !hWnd) return false;
  if (lEditNow) EditKey(13);  // an editor still open is closed first
  EndEditors();
  if (lCellStyle) {
    nColAct = nCol;
    if (oHScroll) oHScroll->SetPos(nColAct);
  }
  int x = ColX(nCol), width = aColSizes[nCol - 1];
  auto r = ATCBRWPOSR(hWnd, nRowPos, x, width, Font());
  win::POINT tl{r[1], r[0]};
  win::ScreenToClient(hWnd, tl);
  int top = tl.y, left = tl.x, height = r[2] - r[0];
  width = std::min(width, r[3] - r[1]);
  nEditCol_ = nCol;
  uEditVar = uVar;
  nEditItem = 0;
  lComboChosen_ = false;
  lEditTooWide = lEditBadDate = lEditChanged = lEditEmptied = false;
  bEditEnd_ = bEnd ? std::move(bEnd) : [](const Value&, int) {};
  bEditRefused_ = std::move(bRefused);
  lEditHeld_ = false;
  nLastKey = 0;
  lEditNow = true;
  if (uVar.IsLogical() || !aItems.empty()) {
    bool logical = uVar.IsLogical();
    if (logical && aItems.empty()) aItems = {".T.", ".F."};
    win::RegisterControlClasses();
    classes::TListBox::Args a;
    a.lPixel = true;
    a.aItems = aItems;
    if (logical) {
      a.nRow = top + 1, a.nCol = left + 1;
      a.nWidth = std::min(100, std::max(width, 50));
      a.nHeight = 100;
    } else {
      a.nRow = top, a.nCol = left;
      a.nWidth = width;
      a.nHeight = std::max(200, static_cast<int>(aItems.size()) * 25);
    }
    std::string shown = logical ? aItems[uVar.Bool() ? 0 : std::min<std::size_t>(1, aItems.size() - 1)]
                                : (uVar.IsChar() ? uVar.Str() : classes::CVALTOCHAR(uVar));
    auto held = std::make_shared<Value>(Value::Char(shown));
    a.bSetGet = [held](const Value* p) { return p ? (*held = *p) : *held; };
    a.oWnd = Self();
    a.oFont = oFont;
    oCombo = classes::TComboBox::New(a);
    if (!oCombo->hWnd) {
      lEditNow = false;
      oCombo.reset();
      return false;
    }
    // Keys and the mouse move the selection in the open list (a typed letter goes to its item); the edit
    // ends when the list closes on a click, or on Enter or Esc.
    oCombo->bCloseUp = [this](classes::TComboBox& c) {
      // The list also closes when the focus leaves it (then the focus has moved already): that is EditLost's.
      if (!lEditNow || win::GetFocus() != c.hWnd) return;
      lComboChosen_ = true;
      if (hWnd) win::SetFocus(hWnd);
    };
    oCombo->bKeyDown = [this](int k, int) -> Reply {
      if (k == win::VK_RETURN || k == win::VK_ESCAPE) {
        nLastKey = k;
        if (k == win::VK_RETURN) lComboChosen_ = true;
        if (hWnd) win::SetFocus(hWnd);
        return Reply::Num(0);
      }
      return classes::kNil;
    };
    oCombo->bLostFocus = [this](HWND) -> Reply {
      EditLost();
      return classes::kNil;
    };
    win::SetFocus(oCombo->hWnd);
    win::SendMessage(oCombo->hWnd, win::CB_SHOWDROPDOWN, 1);
  } else {
    COLORREF fore = nClrText, back = nClrPane;
    if (const auto& c = aColumns[nCol - 1]; c->bClrFore || c->bClrBack) {
      if (c->bClrFore) fore = c->bClrFore(nRowPos, nCol);
      if (c->bClrBack) back = c->bClrBack(nRowPos, nCol);
    }
    classes::Get::GetSetBlock block = [this](const xbase::Value* p) -> xbase::Value {
      if (p) uEditVar = *p;
      return uEditVar;
    };
    auto g = TCellGet::Make(Self(), this, block, top, left + 1, width, height, cPicture, fore, back, oFont);
    // A full field does not move on: the editor ends only on its keys or when it loses the focus.
    g->bKvEnter = [](classes::TWindow&) {};
    oGet = g;
    if (!g->hWnd) {
      lEditNow = false;
      oGet.reset();
      return false;
    }
    win::SetFocus(g->hWnd);
  }
  if (nKey != 0) {
    HWND h = oGet ? oGet->hWnd : oCombo->hWnd;
    win::PostMessage(h, win::WM_CHAR, static_cast<WPARAM>(nKey), 0);
  }
  return false;
}

TCBrowse::TEditBuffer::operator bool() const { return b_.lEditNow && b_.oGet && b_.oGet->oGet.HasFocus; }

void TCBrowse::TEditBuffer::DeleteAll() {
  if (!*this) return;
  b_.oGet->oGet.DeleteAll();
  b_.oGet->DispText();
}

void TCBrowse::TEditBuffer::Insert(std::string_view cChar) {
  if (!*this) return;
  b_.oGet->oGet.Insert(cChar);
  b_.oGet->DispText();
}

void TCBrowse::EditKey(int nKey) {
  if (!lEditNow) return;
  lEditHeld_ = false;
  nLastKey = nKey;
  if (oCombo && nKey == win::VK_RETURN) lComboChosen_ = true;
  // Handing the focus back to the grid commits the field (its lost-focus) and ends the edit.
  if (hWnd) win::SetFocus(hWnd);
  EditLost();
}

bool TCBrowse::EditRefused(int nKey) {
  if (!lEditNow || !bEditRefused_ || !oGet || !oGet->oGet.HasFocus || nKey == win::VK_ESCAPE) return false;
  if (auto* cg = dynamic_cast<TCellGet*>(oGet.get())) cg->NoteEnd();
  lEditBadDate = oGet->oGet.BadDate;
  if (!lEditBadDate) oGet->oGet.Assign();
  const std::shared_ptr<TGet> field = oGet;
  // Held before the owner says anything: its box takes the focus from the field.
  lEditHeld_ = true;
  if (!bEditRefused_(uEditVar)) {
    lEditHeld_ = false;
    return false;
  }
  lEditBadDate = false;
  if (lEditNow && field == oGet && field->hWnd) win::SetFocus(field->hWnd);
  return true;
}

void TCBrowse::EditLost() {
  if (!lEditNow) return;
  lEditNow = false;
  lEditHeld_ = false;
  auto end = std::move(bEditEnd_);
  bEditEnd_ = nullptr;
  int key = nLastKey;
  Value v;
  if (oGet) {
    if (auto* cg = dynamic_cast<TCellGet*>(oGet.get()); cg && key != win::VK_ESCAPE) cg->NoteEnd();
    // A date that is no date is never assigned: the cell keeps the value it had.
    if (oGet->oGet.HasFocus && key != win::VK_ESCAPE && !oGet->oGet.BadDate) oGet->oGet.Assign();
    if (key != win::VK_ESCAPE && oGet->oGet.BadDate) lEditBadDate = true;
    v = uEditVar;
    if (oGet->hWnd) win::ShowWindow(oGet->hWnd, win::SW_HIDE);
  } else if (oCombo) {
    nEditItem = oCombo->GetPos();
    if (!lComboChosen_ || nEditItem == 0) key = win::VK_ESCAPE;  // nothing chosen counts as Esc
    v = Value::Char(oCombo->GetItem(nEditItem));
    if (oCombo->hWnd) win::ShowWindow(oCombo->hWnd, win::SW_HIDE);
  }
  if (hWnd && win::GetFocus() != hWnd && win::IsWindowVisible(hWnd) &&
      (!win::GetFocus() || win::GetParent(win::GetFocus()) == hWnd))
    win::SetFocus(hWnd);
  if (key == win::VK_ESCAPE) v = Value();
  if (end) end(v, key == win::VK_ESCAPE ? 27 : key);
}

bool TCBrowse::End() {
  if (lEditNow) EditKey(win::VK_ESCAPE);
  EndEditors();
  return TWBrowse::End();
}

// ---- writing a cell ---------------------------------------------------------------------------------------

bool TCBrowse::PutCell(int nCol, const Value& uNew, const std::string& cLockMsg) {
  if (nCol <= 0 || nCol > ColCount()) return false;
  auto* wa = Area();
  if (IsArray() || !wa) {
    try {
      if (aColumns[nCol - 1]->bData) aColumns[nCol - 1]->bData(&uNew);
    } catch (const xbase::KvError& e) {
      BlockFailed("Column " + aColumns[nCol - 1]->cHeading, e.description);
      return false;
    }
    DrawSelect();
    return true;
  }
  if (const TRecordSeam& seam = CurrentRecordSeam(); seam.write) {
    const bool written = seam.write(*wa, [&] { aColumns[nCol - 1]->bData(&uNew); }, false);
    DrawSelect();
    return written;
  }
  const xbase::TLockedWrite w = xbase::WriteLocked(*wa, [&] { aColumns[nCol - 1]->bData(&uNew); });
  if (w.outcome == xbase::TWriteOutcome::Locked) {
    win::MessageBox(hWnd, cLockMsg, "Please, try again", win::MB_ICONEXCLAMATION);
    return false;
  }
  if (w.error) BlockFailed("Column " + aColumns[nCol - 1]->cHeading, w.error->description);
  DrawSelect();
  return w.Ok();
}

// ---- the modal cell dialog ------------------------------------------------------------------------------

namespace {
std::function<bool(std::string&, const std::string&, HWND)>& MemoEditor() {
  static std::function<bool(std::string&, const std::string&, HWND)> e;
  return e;
}
}  // namespace

void TCBrowse::SetMemoEditor(std::function<bool(std::string& cText, const std::string& cTitle, HWND hOwner)> editor) {
  MemoEditor() = std::move(editor);
}

// ---- the modal cell dialog ---------------------------------------------------------------------------

namespace {

// The borderless dialog of a cell's modal editor over the cell's rectangle, and the call that ends it.
// The dialog owns its controls, so their blocks end it through a weak hold: a strong hold would keep the
// whole dialog alive after it ends.
struct TCellDialog {
  std::shared_ptr<classes::TDialog> dlg;
  std::function<void(int)> end;
};
TCellDialog CellDialog(const classes::PWindow& oOwner, int nTop, int nLeft, int nWidth, int nHeight,
                       const std::shared_ptr<classes::TFont>& oFont, gdi::COLORREF nClrBack) {
  classes::TDialog::Args da;
  da.lPixel = true;
  da.nTop = nTop, da.nLeft = nLeft, da.nBottom = nTop + nHeight, da.nRight = nLeft + nWidth;
  da.nStyle = win::WS_POPUP | win::WS_VISIBLE;
  da.oWnd = oOwner;
  da.oFont = oFont;
  da.nClrBack = static_cast<int>(nClrBack);
  auto dlg = classes::TDialog::New(da);
  std::weak_ptr<classes::TDialog> wdlg = dlg;
  return {dlg, [wdlg](int nResult) {
            if (auto d = wdlg.lock()) d->End(nResult);
          }};
}

// The key block of a cell dialog's control: Esc gives the dialog up.
std::function<Reply(int, int)> EscGivesUp(const std::function<void(int)>& end) {
  return [end](int k, int) -> Reply {
    if (k == win::VK_ESCAPE) return end(win::IDCANCEL), Reply::Num(0);
    return classes::kNil;
  };
}

// The keys of a cell dialog's entry field: Enter accepts (when the value passes the validation), Esc gives up.
void CellDialogKeys(const std::shared_ptr<TGet>& get, const std::function<void(int)>& end,
                    const std::function<bool(const Value&)>& bValid) {
  get->bKvEnter = [get_ = std::weak_ptr<TGet>(get), end, bValid](classes::TWindow&) {
    if (auto g = get_.lock()) {
      g->Assign();
      if (bValid && !bValid(g->Value())) {
        win::MessageBeep(0);
        return;
      }
    }
    end(win::IDOK);
  };
  get->bKeyDown = EscGivesUp(end);
}

// Runs a cell dialog modally with its hidden default push button (accepting the dialog the way a dialog
// accepts), laid by DLGADJUST over the cell at nLeft, nTop, nWidth x nHeight on the screen, the focus in
// its entry field or its open drop list.
void RunCellDialog(const std::shared_ptr<classes::TDialog>& dlg, const std::function<void(int)>& end,
                   const std::shared_ptr<TGet>& get, const std::shared_ptr<classes::TComboBox>& combo, int nLeft,
                   int nTop, int nWidth, int nHeight) {
  classes::TButton::Args ba;
  ba.lPixel = true;
  ba.nRow = 0, ba.nCol = 0, ba.nWidth = 1, ba.nHeight = 1;
  ba.cCaption = "";
  ba.lDefault = true;
  ba.oWnd = dlg;
  ba.bAction = [end] { end(win::IDOK); };
  auto button = classes::TButton::New(ba);
  classes::TDialog::ActivateArgs aa;
  aa.bInit = [button, get, combo, wdlg = std::weak_ptr<classes::TDialog>(dlg), nLeft, nTop, nWidth,
              nHeight](classes::TWindow&) -> Reply {
    if (auto d = wdlg.lock()) DLGADJUST(d->hWnd, nTop, nLeft, nWidth, nHeight);
    if (button->hWnd) win::ShowWindow(button->hWnd, win::SW_HIDE);
    if (get && get->hWnd) win::SetFocus(get->hWnd);
    if (combo && combo->hWnd) {
      win::SetFocus(combo->hWnd);
      win::SendMessage(combo->hWnd, win::CB_SHOWDROPDOWN, 1);
    }
    return Reply::Log(false);
  };
  dlg->Activate(aa);
}

}  // namespace

void DLGADJUST(HWND hDlg, int nTop, int nLeft, int nWidth, int nHeight) {
  win::SetWindowPos(hDlg, HWND{}, nLeft + 1, nTop + 1, nWidth, nHeight, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

bool TCBrowse::lEditCol(int nCol, Value& uVar, const std::string& cPicture, std::function<bool(const Value&)> bValid,
                        std::optional<COLORREF> nClrFore, std::optional<COLORREF> nClrBack, const std::string& cMsg,
                        const std::string& cError) {
  if (nCol <= 0 || nCol > ColCount() || !hWnd) return false;
  if (uVar.IsMemo()) {
    // A memo goes to the memo editor, never into a one-line field.
    if (!MemoEditor()) return false;
    std::string text = uVar.Str();
    lEditNow = true;
    bool saved = MemoEditor()(text, "Editing: " + aColumns[nCol - 1]->cHeading, hWnd);
    lEditNow = false;
    if (saved) uVar = Value::Memo(text);
    return saved;
  }
  if (lCellStyle && nColAct != nCol) {
    nColAct = nCol;
    if (oHScroll) oHScroll->SetPos(nColAct);
    Refresh();
  }
  int width = aColSizes[nCol - 1];
  auto r = ATCBRWPOSR(hWnd, nRowPos, ColX(nCol), width, Font());
  int height = r[2] - r[0];
  width = r[3] - r[1];
  bool drop = uVar.IsLogical() && lLogicDrop;

  const auto [dlg, end] = CellDialog(Self(), r[0], r[1] + 1, width, height, oFont, nClrBack.value_or(nClrPane));

  auto var = std::make_shared<Value>(uVar);
  std::shared_ptr<TGet> get;
  std::shared_ptr<classes::TComboBox> combo;
  if (drop) {
    classes::TListBox::Args a;
    a.lPixel = true;
    a.aItems = {"Yes", "No"};
    a.nRow = -5, a.nCol = -2, a.nWidth = width, a.nHeight = 22;
    auto held = std::make_shared<Value>(Value::Char(var->Bool() ? "Yes" : "No"));
    a.bSetGet = [held](const Value* p) { return p ? (*held = *p) : *held; };
    a.oWnd = dlg;
    a.oFont = oFont;
    combo = classes::TComboBox::New(a);
    combo->bChange = [var, end](const Value& v, classes::TControl&) {
      *var = Value::Logical(v.IsChar() && v.Str() == "Yes");
      end(win::IDOK);
    };
    combo->bKeyDown = EscGivesUp(end);
  } else {
    classes::Get::GetSetBlock block = [var](const Value* p) { return p ? (*var = *p) : *var; };
    get = TCellGet::Make(dlg, nullptr, block, -2, -1, width + 3, height + 6, cPicture, nClrFore.value_or(nClrText),
                         nClrBack.value_or(nClrPane), oFont);
    get->cMsg = cMsg;
    get->cError = cError;
    CellDialogKeys(get, end, bValid);
  }
  lEditNow = true;
  // Over the cell, one pixel to its right.
  RunCellDialog(dlg, end, get, combo, r[1], r[0] - 1, width, height);
  lEditNow = false;
  bool accepted = dlg->nResult == win::IDOK;
  if (accepted) uVar = *var;
  return accepted;
}

// ---- the list browse's cell dialog and double-click edit ------------------------------------------------

bool TWBrowse::lEditCol(int nCol, Value& uVar, const std::string& cPicture, std::function<bool(const Value&)> bValid,
                        std::optional<COLORREF> nClrFore, std::optional<COLORREF> nClrBack,
                        std::vector<std::string> aItems, std::function<Value(const Value&)> bLookup) {
  if (nCol <= 0 || nCol > ColCount() || nCol < nColPos || !hWnd) return false;
  if (lCellStyle && nColAct != nCol) {
    nColAct = nCol;
    if (oHScroll) oHScroll->SetPos(nColAct);
    Refresh();
  }
  // The cell on the list's own rows (text height + 1), one pixel lower.
  int h = 0;
  {
    HDC dc = win::GetDC(hWnd);
    HFONT old = Font() ? gdi::SelectObject(dc, Font()) : HFONT{};
    gdi::TEXTMETRIC tm{};
    gdi::GetTextMetrics(dc, tm);
    h = tm.tmHeight + 1;
    if (Font()) gdi::SelectObject(dc, old);
    win::ReleaseDC(hWnd, dc);
  }
  int x = 0;
  for (int c = nColPos; c < nCol; ++c) x += aColSizes[static_cast<std::size_t>(c - 1)];
  win::POINT at{x, nRowPos * h + 1};
  win::ClientToScreen(hWnd, at);
  int width = aColSizes[static_cast<std::size_t>(nCol - 1)], height = h;
  bool logical = uVar.IsLogical();
  if (logical && aItems.empty()) aItems = {".T.", ".F."};

  const auto [dlg, end] = CellDialog(Self(), at.y, at.x, width, height, oFont, nClrBack.value_or(nClrPane));
  auto var = std::make_shared<Value>(uVar);
  std::shared_ptr<TGet> get;
  std::shared_ptr<classes::TComboBox> combo;
  if (!aItems.empty()) {
    // A drop list half as wide as the cell; choosing an item accepts it.
    classes::TListBox::Args a;
    a.lPixel = true;
    a.aItems = aItems;
    a.nRow = -3, a.nCol = -1, a.nWidth = width / 2 + 3, a.nHeight = 50;
    std::string shown = logical ? aItems[var->Bool() ? 0 : std::min<std::size_t>(1, aItems.size() - 1)]
                                : (var->IsChar() ? var->Str() : classes::CVALTOCHAR(*var));
    auto held = std::make_shared<Value>(Value::Char(shown));
    a.bSetGet = [held](const Value* p) { return p ? (*held = *p) : *held; };
    a.oWnd = dlg;
    a.oFont = oFont;
    combo = classes::TComboBox::New(a);
    std::string first = aItems[0];
    combo->bChange = [var, end, logical, first](const Value& v, classes::TControl&) {
      *var = logical ? Value::Logical(v.IsChar() && v.Str() == first) : v;
      end(win::IDOK);
    };
    combo->bKeyDown = EscGivesUp(end);
  } else {
    classes::Get::GetSetBlock block = [var](const Value* p) { return p ? (*var = *p) : *var; };
    int w = bLookup ? width - 14 : width;
    get = TCellGet::Make(dlg, nullptr, block, bLookup ? -3 : -2, bLookup ? -1 : 0, w, bLookup ? height + 6 : height,
                         cPicture, nClrFore.value_or(nClrText), nClrBack.value_or(nClrPane), oFont);
    CellDialogKeys(get, end, bValid);
    if (bLookup) {
      // The lookup button at the field's right: its result goes into the field and the dialog accepts.
      classes::TButton::Args la;
      la.lPixel = true;
      la.nRow = 0, la.nCol = width - 15, la.nWidth = 15, la.nHeight = height;
      la.cCaption = "...";
      la.oWnd = dlg;
      la.bAction = [var, end, bLookup, get_ = std::weak_ptr<TGet>(get)] {
        if (auto g = get_.lock()) g->Assign();
        *var = bLookup(*var);
        end(win::IDOK);
      };
      classes::TButton::New(la);
    }
  }
  lEditNow = true;
  RunCellDialog(dlg, end, get, combo, at.x, at.y, width, height);
  lEditNow = false;
  bool accepted = dlg->nResult == win::IDOK;
  if (accepted) uVar = *var;
  return accepted;
}

void TWBrowse::Edit(int nCol) {
  for (int guard = 0; guard < 10000; ++guard) {
    if (nCol <= 0 || nCol > ColCount() || LogicLen() <= 0 || !bLine) return;
    auto* wa = Area();
    if (wa && !wa->RLock()) {
      if (const TRecordSeam& seam = CurrentRecordSeam(); seam.lockRefused) seam.lockRefused();
      else win::MessageBox(hWnd, "Record locked!", "Please, try again", win::MB_ICONEXCLAMATION);
      return;
    }
    std::vector<std::string> shown = bLine();
    std::string text = static_cast<std::size_t>(nCol) <= shown.size() ? shown[static_cast<std::size_t>(nCol) - 1] : "";
    Value v = Value::Char(text);
    bool accepted = lEditCol(nCol, v);
    if (accepted && wa && nCol <= wa->FieldCount()) {
      // Written back only where the column shows its own field as it is stored.
      const auto put = [&] {
        Value field = wa->FieldGet(nCol);
        if (xbase::ALLTRIM(classes::CVALTOCHAR(field)) != xbase::ALLTRIM(text)) return;
        auto info = wa->FieldInfoAt(nCol);
        std::string typed = v.IsChar() ? v.Str() : classes::CVALTOCHAR(v);
        Value stored;
        if (info.type == 'D') stored = xbase::CTOD(typed);
        else if (info.type == 'L') stored = Value::Logical(xbase::UPPER(xbase::ALLTRIM(typed)) == ".T.");
        else if (info.type == 'N' || info.type == 'F') stored = Value::Num(std::atof(typed.c_str()), info.dec);
        else stored = Value::Char(typed);
        wa->FieldPut(nCol, stored);
      };
      if (const TRecordSeam& seam = CurrentRecordSeam(); seam.write) {
        seam.write(*wa, put, true);
      } else if (const xbase::TLockedWrite w = xbase::WriteLocked(*wa, put, true); w.error) {
        BlockFailed("Edit", w.error->description);
      }
    } else if (wa) {
      wa->Unlock();
    }
    DrawSelect();
    if (!accepted || !lAutoSkip) return;
    // On to the next cell, wrapping to the next row.
    if (nCol < ColCount() - nColMinus) {
      ++nCol;
    } else {
      GoDown();
      if (lHitBottom) return;
      nCol = 1;
    }
  }
}

Reply TWBrowse::LDblClick(int nRow, int nCol, int nKeyFlags) {
  if (lAutoEdit && LogicLen() > 0) {
    gdi::TEXTMETRIC tm{};
    HDC dc = win::GetDC(hWnd);
    HFONT old = Font() ? gdi::SelectObject(dc, Font()) : HFONT{};
    gdi::GetTextMetrics(dc, tm);
    if (Font()) gdi::SelectObject(dc, old);
    win::ReleaseDC(hWnd, dc);
    if (tm.tmHeight + 1 > 0 && nRow / (tm.tmHeight + 1) == nRowPos) {
      Edit(nAtCol(nCol));
      return Reply::Num(0);
    }
  }
  return classes::TControl::LDblClick(nRow, nCol, nKeyFlags);
}

}  // namespace kv::controls
