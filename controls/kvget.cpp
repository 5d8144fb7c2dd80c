// The entry field: typing through the edit buffer, double-byte moves and deletions, Korean composition, the
// caret of the input mode, the clipboard, the spinner and the date steps.
#include "controls/kvget.h"

#include <algorithm>

#include <cctype>
#include <cmath>
#include <cstdio>

#include "controls/kv_han.h"
#include "controls/quicklist.h"
#include "controls/wndhelpers.h"
#include "platform/win/clipboard.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/ime_imm.h"
#include "platform/win/msgbox.h"
#include "platform/gdi/drawhelpers.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/valuefuncs.h"
#include "source/classes/buttons.h"
#include "source/classes/dialog.h"
#include "source/classes/menuitem.h"
#include "source/classes/mget.h"
#include "source/classes/stock/menu.h"
#include "source/classes/stock/scrollbar.h"
#include "source/classes/natives.h"

namespace kv::controls {

using classes::kNil;
using classes::PWindow;
using classes::Reply;

namespace {

// Settings shared by every entry field, set through the SET* functions and reset by
// ResetGetModule. autoClear lets the first key clear a filled date field. autoDate turns on
// AutoDate's key steps and fills an empty date with today on leaving. dblClear clears the field on
// a double click. leftButton moves the field's button left and shortens it by that many pixels.
// pageDown runs on Page Down.
struct Module {
  bool autoClear = false, autoDate = false, dblClear = false;
  int leftButton = 0;
  std::function<void()> pageDown;
};
Module& M() {
  static Module m;
  return m;
}

bool Shift() { return win::GetKeyState(win::VK_SHIFT) < 0; }
bool Ctrl() { return win::GetKeyState(win::VK_CONTROL) < 0; }
void Beep() { win::MessageBeep(0); }

constexpr const char* kReadOnlyText = "The get is read only!";
constexpr const char* kClipboardText = "The clipboard is not available!";

}  // namespace

// True when the first two bytes form a double-byte character: a lead byte from 129 to 254 and a
// trail byte from 64 to 126 or from 161 up. Bytes 176,161 pass and 65,66 fail; fewer than two
// bytes never pass.
bool KV_TESTKOR(std::string_view t) {
  if (t.size() < 2) return false;
  unsigned char a = static_cast<unsigned char>(t[0]), b = static_cast<unsigned char>(t[1]);
  return a >= 129 && a <= 254 && ((b >= 64 && b <= 126) || b >= 161);
}

// Tells whether a one-step move or deletion must cover two bytes. Moving right, it tests the pair
// at the selection's end; moving left, it tests whether the bytes just before the selection's
// start end a double-byte character.
bool KV_REKOREA(bool lLeft, int nStart, int nEnd, std::string_view t) {
  int p = std::min(nStart, nEnd);
  if (!lLeft) {
    size_t at = static_cast<size_t>(std::max(nStart, nEnd));
    return at < t.size() && KV_TESTKOR(t.substr(at));
  }
  if (p <= 0) return false;
  // At p = 1 the single byte never passes; at p = 2 both bytes are tested as a pair.
  if (p <= 2) return KV_TESTKOR(t.substr(0, static_cast<size_t>(p)));
  // Walk from the start over whole characters: landing just past the cursor means the last step went over a
  // pair that ends at it.
  int i = 1;
  while (i < p) i += KV_TESTKOR(t.substr(static_cast<size_t>(i) - 1)) ? 2 : 1;
  // For 'A', 'B', lead, trail with p = 4, i goes 1, 2, 3, 5. Since 5 is p + 1, a left step covers
  // two bytes.
  return i == p + 1;
}

// Each setter stores and answers the new value when given one, and answers the current value
// otherwise.
bool SETAUTOCLEAR(std::optional<bool> l) { return l ? (M().autoClear = *l) : M().autoClear; }
bool SETAUTODATE(std::optional<bool> l) { return l ? (M().autoDate = *l) : M().autoDate; }
bool SETDLBCLEAR(std::optional<bool> l) { return l ? (M().dblClear = *l) : M().dblClear; }
int SETGETLEFTBUTTON(std::optional<int> n) { return n ? (M().leftButton = *n) : M().leftButton; }
// Answers the block it replaces.
std::function<void()> SETFORTHPGDOWN(std::function<void()> bBlock) {
  auto old = M().pageDown;
  M().pageDown = std::move(bBlock);
  return old;
}

// With no character given, the composition in progress is read: a zero-length call gets its size,
// then a buffer of that size is filled. The composition is then set to its first two bytes, one
// double-byte character, which is returned. It answers "" when there is no context or nothing is
// being composed.
std::string KV_HANPUT(TGet& oGet, const std::string& cChar) {
  auto imc = IMMGCONTXT(oGet.hWnd);
  if (!imc || !*imc) return "";
  std::string comp = cChar;
  if (comp.empty()) {
    std::string buf;
    auto n = IMMGCOMSTR(*imc, win::GCS_COMPSTR, buf, 0);
    if (n && *n > 0) {
      buf.assign(static_cast<size_t>(*n), '\0');
      IMMGCOMSTR(*imc, win::GCS_COMPSTR, buf, static_cast<win::DWORD>(*n));
    }
    comp = buf;
    if (comp.empty()) {
      IMMRESCONTXT(oGet.hWnd, *imc);
      return "";
    }
  }
  comp = comp.substr(0, 2);
  std::string reading;
  IMMSCOMSTR(*imc, win::SCS_SETSTR, comp, 2, reading, 0);
  IMMRESCONTXT(oGet.hWnd, *imc);
  return comp;
}

bool GETINSERTMODE() { return classes::GetInsertMode(); }
void SETINSERTMODE(bool lInsert) { classes::SetInsertMode(lInsert); }
// Back to the defaults: every module setting off, no Page Down block, and overstrike mode.
void ResetGetModule() {
  M() = Module{};
  classes::SetInsertMode(false);
}

classes::Get GETNEW(int nRow, int nCol, classes::Get::GetSetBlock bSetGet, std::string cName, std::string_view cPicture,
                    std::string_view cColor) {
  return classes::TKvWin32GuiGet::New(nRow, nCol, std::move(bSetGet), std::move(cName), cPicture, cColor);
}

// ---- construction ----

std::shared_ptr<TGet> TGet::New(const Args& a) {
  auto g = std::make_shared<TGet>();
  classes::Get::GetSetBlock block = a.bSetGet;
  if (!block) {
    // Without a value block, a private 50-blank string is the value, shared by every copy of the
    // block through the shared_ptr.
    auto holder = std::make_shared<xbase::Value>(xbase::Value::Char(std::string(50, ' ')));
    block = [holder](const xbase::Value* p) { return p ? (*holder = *p) : *holder; };
  }
  g->bSetGet = block;
  g->oGet = classes::TKvWin32GuiGet::New(20, 20, block, "", a.cPict);
  // Focus is taken and dropped around the read of Buffer, as Initiate and Refresh do, to get the
  // formatted text that sizes the field and becomes its caption.
  g->oGet.SetFocus();
  std::string caption = g->oGet.Buffer;
  g->oGet.KillFocus();
  g->oFont = a.oFont;
  // The height is nHeight, else the font's height, else 12; a field with a spinner is at most 15
  // pixels high.
  int height = a.nHeight ? a.nHeight : (a.oFont ? a.oFont->nHeight() : 12);
  if (a.lSpinner) height = std::min(height, 15);
  // Without lPixel, a row is 13 pixels and a column is 8.
  g->nTop = a.lPixel ? a.nRow : a.nRow * 13;
  g->nLeft = a.lPixel ? a.nCol : a.nCol * 8;
  g->nBottom = g->nTop + height - 1;
  // Without nWidth, the width is 3.5 pixels per caption character plus one. A 10-character caption
  // puts the right edge 38 pixels past the left (38.5 truncated), plus 20 with a spinner.
  g->nRight = g->nLeft + (a.nWidth ? a.nWidth - 1 : static_cast<int>((1 + caption.size()) * 3.5)) +
              (a.lSpinner ? 20 : 0);
  g->nStyle = win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | win::ES_AUTOHSCROLL |
              (a.lNoBorder ? 0 : win::WS_BORDER) | (a.lPassword ? win::ES_PASSWORD : 0) |
              (a.lSpinner ? win::WS_VSCROLL : 0);
  g->lReadOnly = a.lReadOnly;
  g->lPassword = a.lPassword;
  g->bMin = a.bMin, g->bMax = a.bMax;
  g->cCaption = caption;
  g->nId = classes::TControl::GetNewId();
  classes::MakeOrDefine(g, a.oWnd ? a.oWnd : classes::GETWNDDEFAULT(), "EDIT");
  if (g->hWnd) {
    if (g->oFont) g->SetFont(g->oFont);
    win::SetWindowText(g->hWnd, caption);
    if (g->lReadOnly) g->Disable();
  }
  if (a.lSpinner) g->Spinner(a.bUp, a.bDown, a.bMin, a.bMax);
  return g;
}

std::shared_ptr<TGet> TGet::ReDefine(int nId, classes::Get::GetSetBlock bSetGet,
                                     const std::shared_ptr<classes::TDialog>& oDlg, std::string cPict, bool lReadOnly) {
  auto g = std::make_shared<TGet>();
  // When the block's value is nil, the block is given 30 blanks before the Get is built on it.
  if (bSetGet && bSetGet(nullptr).IsNil()) {
    xbase::Value blanks = xbase::Value::Char(std::string(30, ' '));
    bSetGet(&blanks);
  }
  g->bSetGet = bSetGet;
  g->oGet = classes::TKvWin32GuiGet::New(20, 20, bSetGet, "", cPict);
  g->lReadOnly = lReadOnly;
  g->Redefine(nId, oDlg);
  return g;
}

void TGet::Initiate(classes::HWND hDlg) {
  classes::TControl::Initiate(hDlg);
  // The password flag also comes from the window's ES_PASSWORD style, so Copy and Cut refuse there
  // as well.
  lPassword = lPassword || (win::GetWindowLongPtr(hWnd, win::GWL_STYLE) & win::ES_PASSWORD);
  if (lReadOnly) Disable();
  oGet.SetFocus();
  std::string text = oGet.Buffer;
  oGet.KillFocus();
  win::SetWindowText(hWnd, text);
}

// ---- editing ----

std::string TGet::cText() const { return hWnd ? win::GetWindowText(hWnd) : std::string(); }

void TGet::cText(const xbase::Value& x) {
  oGet.VarPut(x);
  Refresh();
}

void TGet::Assign() {
  if (oGet.HasFocus) oGet.Assign();
}

void TGet::UnDo() {
  if (!oGet.HasFocus) return;
  lFull_ = false;
  oGet.Undo();
  DispText();
}

// With focus, the buffer is rebuilt from the value and the cursor goes to position 1. Without
// focus, the value is formatted through the picture and shown.
void TGet::Refresh() {
  lFull_ = false;
  if (oGet.HasFocus) {
    oGet.UpdateBuffer();
    oGet.Pos = 1;
    DispText();
  } else if (hWnd) {
    oGet.SetFocus();
    std::string t = oGet.PutMask(oGet.VarGet(), false);
    oGet.KillFocus();
    win::SetWindowText(hWnd, t);
  }
}

// True while the input method holds a composition string of nonzero length; HandleEvent uses it to
// decide who shows a finished syllable.
bool TGet::Composing() const {
  win::HIMC imc = win::ImmGetContext(hWnd);
  if (!imc) return false;
  bool busy = win::ImmGetCompositionStringA(imc, win::GCS_COMPSTR, nullptr, 0) > 0;
  win::ImmReleaseContext(hWnd, imc);
  return busy;
}

// Shows the buffer and puts an empty selection at the cursor. Pos is 1-based and the edit window's
// offsets are 0-based, so Pos 3 becomes offset 2. quiet_ suppresses all of this while the window
// types a syllable itself.
void TGet::DispText() {
  if (!hWnd || quiet_) return;
  win::SetWindowText(hWnd, oGet.Buffer);
  int p = std::max(oGet.Pos - 1, 0);
  win::SendMessage(hWnd, win::EM_SETSEL, static_cast<win::WPARAM>(p), p);
  nPos = oGet.Pos;
}

void TGet::EditUpdate() {
  DispText();
  lKvChanged = true;
}

// An nEnd below 0 selects nothing, leaving just the caret at nStart.
void TGet::SetPos(int nStart, int nEnd) {
  lFull_ = false;
  oGet.Pos = nStart;
  if (hWnd) win::SendMessage(hWnd, win::EM_SETSEL, static_cast<win::WPARAM>(nStart - 1), (nEnd < 0 ? nStart : nEnd) - 1);
  nPos = nStart;
}

std::pair<int, int> TGet::GetSelPos() const {
  win::DWORD s = 0, e = 0;
  // The edit window's selection as 0-based offsets, start included and end excluded; both are 0
  // without a window.
  if (hWnd) win::SendMessage(hWnd, win::EM_GETSEL, reinterpret_cast<win::WPARAM>(&s), reinterpret_cast<win::LPARAM>(&e));
  return {static_cast<int>(s), static_cast<int>(e)};
}

std::string TGet::GetSel() const {
  auto [s, e] = GetSelPos();
  std::string t = cText();
  // An empty or inverted selection, or one starting past the text, gives "".
  if (s >= e || static_cast<size_t>(s) >= t.size()) return "";
  return t.substr(static_cast<size_t>(s), static_cast<size_t>(e - s));
}

// Takes 0-based window offsets: the cursor goes to nStart + 1 and deletes there nEnd - nStart
// times. Offsets 2..5 delete buffer positions 3, 4 and 5.
void TGet::GetDelSel(int nStart, int nEnd) {
  if (nStart >= nEnd || !oGet.HasFocus) return;
  lFull_ = false;
  oGet.Pos = nStart + 1;
  for (int i = nStart; i < nEnd; ++i) oGet.Delete();
  DispText();
}

void TGet::SelectAll() {
  if (hWnd) win::SendMessage(hWnd, win::EM_SETSEL, 0, -1);
}

bool TGet::Copy() {
  // A password stays in its field: it never reaches the clipboard, where any program could read it.
  if (lPassword) {
    Beep();
    return false;
  }
  std::string sel = GetSel();
  // When the clipboard cannot be opened, a message is shown and nothing is copied.
  if (!win::OpenClipboard(hWnd)) {
    win::MessageBox(hWnd, classes::LANGDRIVER(8), "", win::MB_ICONEXCLAMATION);
    return false;
  }
  win::EmptyClipboard();
  win::SetClipboardText(sel);
  win::CloseClipboard();
  return true;
}

bool TGet::Cut(bool lCopy) {
  if (lReadOnly) {
    win::MessageBox(hWnd, kReadOnlyText, "Can't cut", win::MB_ICONEXCLAMATION);
    return false;
  }
  if (lPassword) {
    Beep();
    return false;
  }
  // With lCopy false, the selection is deleted without touching the clipboard.
  if (lCopy && !Copy()) return false;
  lFull_ = false;
  auto [s, e] = GetSelPos();
  GetDelSel(s, e);
  // The window text goes back through the value block, converted to the value's type.
  xbase::Value old = oGet.VarGet();
  std::string t = cText();
  // A number is read back with VAL and keeps its old integer width and decimals, a date goes
  // through CTOD, and any other value takes the text as it is.
  xbase::Value v = old.IsNum() ? xbase::VAL(t).Reshaped(old.IntWidth(), old.Dec())
            : old.IsDate() ? xbase::CTOD(t)
                           : xbase::Value::Char(t);
  if (bSetGet) bSetGet(&v);
  if (bKeyChange) bKeyChange(0, 0, *this);
  return true;
}

bool TGet::Paste(std::optional<std::string> cText, bool lNoDisplay) {
  if (lReadOnly) return false;
  std::string text;
  if (cText) {
    text = *cText;
  } else {
    if (!win::OpenClipboard(hWnd)) {
      win::MessageBox(hWnd, kClipboardText, "", win::MB_ICONEXCLAMATION);
      return false;
    }
    text = win::GetClipboardText().value_or("");
    win::CloseClipboard();
  }
  text = xbase::TRIM(text);
  // Without focus the clipboard is read, but nothing is inserted.
  if (!oGet.HasFocus) return false;
  auto [s, e] = GetSelPos();
  // Into a full field nothing goes in place of its last characters, as nothing typed does.
  if (lFull_ && s == e && !text.empty()) {
    TypedPastEnd();
    return false;
  }
  if (s < e) GetDelSel(s, e);
  int keep = oGet.Pos;
  // The text is inserted one character at a time, a double-byte character whole, so the buffer
  // never takes half of one. The first refusal stops the rest and beeps when it was for lack of
  // room.
  for (size_t i = 0; i < text.size();) {
    size_t n = KV_TESTKOR(std::string_view(text).substr(i)) ? 2 : 1;
    oGet.Insert(text.substr(i, n));
    if (oGet.Rejected) {
      if (oGet.lNoRoom) TypedPastEnd();
      break;
    }
    i += n;
  }
  if (!lNoDisplay) DispText();
  if (bKeyChange) bKeyChange(0, 0, *this);
  // After the window has been updated, the cursor returns to where the paste began.
  oGet.Pos = keep;
  return true;
}

void TGet::ClearAll(bool lKeepPos) {
  if (!oGet.HasFocus || lReadOnly) return;
  lFull_ = false;
  int keep = oGet.Pos;
  oGet.DeleteAll();
  if (lKeepPos) oGet.Pos = keep;
  DispText();
}

// A bad date beeps and fails before the base validation runs.
bool TGet::lValid() {
  if (oGet.BadDate) {
    Beep();  // the tone of a refused date
    return false;
  }
  return classes::TControl::lValid();
}

// ---- Korean input ----

int TGet::CaretWidth() const {
  // Insert mode gets a wide caret (12 in Hangul, 3 otherwise) and overstrike a narrow one (6 or
  // 1). It answers 0, which hides the caret, when the field is inactive or does not hold focus.
  if (!lActive || !hWnd || win::GetFocus() != hWnd) return 0;
  bool han = KV_ISHAN32(hWnd) != 0;
  if (classes::GetInsertMode()) return han ? 12 : 3;
  return han ? 6 : 1;
}

void TGet::ThinkCaret() {
  if (!hWnd) return;
  int w = CaretWidth();
  if (w == 0) {
    win::HideCaret(hWnd);
    return;
  }
  int h = oFont ? oFont->nHeight() : 13;
  // A negative font height is taken by its absolute value; 13 is used when there is no height.
  if (h < 0) h = -h;
  win::DestroyCaret();
  std::optional<classes::HBITMAP> pic = classes::KV_GETCUR();
  bool han = KV_ISHAN32(hWnd) != 0;
  // A Hangul caret uses the bitmap from KV_GETCUR when there is one, otherwise a plain one.
  win::CreateCaret(hWnd, han && pic ? *pic : classes::HBITMAP{}, w, h ? h : 13);
  int p = std::max(oGet.Pos - 1, 0);
  // The selection is put back at the cursor before the caret is shown.
  win::SendMessage(hWnd, win::EM_SETSEL, static_cast<win::WPARAM>(p), p);
  win::ShowCaret(hWnd);
}

void TGet::Kv_Han() {
  KV_HAN32(hWnd);
  ThinkCaret();
}

void TGet::Kv_Eng() {
  KV_ENG32(hWnd);
  ThinkCaret();
}

void TGet::TurnHan() {
  // lWorking blocks a nested call during the switch, and the cursor position is kept across the
  // change of mode.
  if (lWorking) return;
  lWorking = true;
  int keep = oGet.Pos;
  if (KV_ISHAN32(hWnd)) KV_ENG32(hWnd);
  else KV_HAN32(hWnd);
  oGet.Pos = keep;
  ThinkCaret();
  classes::SYSREFRESH();
  lWorking = false;
}

void TGet::HanCheck() {
  auto imc = IMMGCONTXT(hWnd);
  if (!imc || !*imc) return;
  std::string comp;
  auto len = IMMGCOMSTR(*imc, win::GCS_COMPSTR, comp, 0);
  if (!len || *len <= 0) {
    IMMRESCONTXT(hWnd, *imc);
    return;
  }
  // In a full field the syllable has no place: it goes, as a character typed there is refused.
  if (lFull_) {
    win::ImmNotifyIME(*imc, win::NI_COMPOSITIONSTR, win::CPS_CANCEL, 0);
    IMMRESCONTXT(hWnd, *imc);
    TypedPastEnd();
    DispText();
    return;
  }
  // The syllable in progress stays: the buffer takes the text as the window shows it, whole characters
  // only, then the input method drops the composition.
  std::string shown = cText();
  std::string buf = shown.substr(0, std::min(shown.size(), static_cast<size_t>(oGet.nMaxLen)));
  // The text is cut to nMaxLen. When KV_HANCHK answers 1 at the cut, the last byte is dropped, and
  // the result is padded with blanks back to nMaxLen.
  if (buf.size() < shown.size() && gdi::KV_HANCHK(shown, static_cast<int>(buf.size())) == 1) buf.pop_back();
  buf.resize(static_cast<size_t>(std::max(oGet.nMaxLen, 0)), ' ');
  // The cursor moves two past its place, over the syllable just taken, but no further than
  // nMaxEdit.
  int pos = oGet.Pos + 2;
  win::ImmNotifyIME(*imc, win::NI_COMPOSITIONSTR, win::CPS_CANCEL, 0);
  IMMRESCONTXT(hWnd, *imc);
  oGet.Buffer = buf;
  oGet.Changed = oGet.lEdit = true;
  oGet.Pos = std::min(pos, std::max(oGet.nMaxEdit, 1));
  DispText();
}

// ---- spinner and dates ----

void TGet::Step(int nDir) {
  if (lReadOnly || !oGet.HasFocus) return;
  if (oGet.BadDate) return;
  // The typed buffer is assigned first, so the step starts from what is on screen.
  oGet.Assign();
  xbase::Value v = oGet.VarGet();
  xbase::Value next;
  if (v.IsNum()) {
    // The integer width and decimals are kept, so 9.5 stepped up gives 10.5. A step past bMax
    // upward or under bMin downward beeps and keeps the value.
    next = xbase::Value::NumShaped(v.Num() + nDir, v.IntWidth(), v.Dec());
    if ((nDir > 0 && bMax && next.Num() > bMax().Num()) || (nDir < 0 && bMin && next.Num() < bMin().Num())) {
      Beep();
      return;
    }
  } else if (v.IsDate()) {
    // Dates step one day at a time against the same limits.
    next = xbase::Value::Date(v.Julian() + nDir);
    if ((nDir > 0 && bMax && next.Julian() > bMax().Julian()) || (nDir < 0 && bMin && next.Julian() < bMin().Julian())) {
      Beep();
      return;
    }
  } else {
    // Other types are left unchanged.
    return;
  }
  oGet.VarPut(next, false);
  oGet.UpdateBuffer();
  DispText();
  if (bKeyChange) bKeyChange(0, 0, *this);
}

void TGet::Inc() { Step(1); }
void TGet::Dec() { Step(-1); }

void TGet::AutoDate(int nKey) {
  if (!M().autoDate || oGet.Type != 'D' || !oGet.HasFocus) return;
  xbase::Value d = oGet.UnTransform();
  // It works from the typed date, or from today when the date is empty, and a year of 1900 is
  // taken as 1990. Up and Down step a day, Page Up goes to the first of the next month, Page Down
  // to the first of the previous one, and End to today. From 15 December, Page Up gives 1 January
  // of the next year.
  int64_t j = d.Julian() ? d.Julian() : xbase::DATE().Julian();
  int y, m, dd;
  xbase::YmdFromJulian(j, &y, &m, &dd);
  if (y == 1900) y = 1990, j = xbase::JulianFromYmd(y, m, dd);
  switch (nKey) {
    case win::VK_UP: ++j; break;
    case win::VK_DOWN: --j; break;
    case win::VK_PRIOR: j = xbase::JulianFromYmd(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1); break;
    case win::VK_NEXT: j = xbase::JulianFromYmd(m == 1 ? y - 1 : y, m == 1 ? 12 : m - 1, 1); break;
    case win::VK_END: j = xbase::DATE().Julian(); break;
    default: return;
  }
  oGet.VarPut(xbase::Value::Date(j), false);
  oGet.UpdateBuffer();
  DispText();
  if (bKeyChange) bKeyChange(nKey, 0, *this);
}

void TGet::Spinner(std::function<void()> bUpAction, std::function<void()> bDownAction,
                   std::function<xbase::Value()> bMinLimit, std::function<xbase::Value()> bMaxLimit) {
  bUp = std::move(bUpAction);
  bDown = std::move(bDownAction);
  // An empty limit block keeps the earlier limit; an empty action block makes the arrow fall back
  // to Inc or Dec.
  if (bMinLimit) bMin = std::move(bMinLimit);
  if (bMaxLimit) bMax = std::move(bMaxLimit);
  if (!hWnd) return;
  if (!(win::GetWindowLongPtr(hWnd, win::GWL_STYLE) & win::WS_VSCROLL)) {
    win::SetWindowLongPtr(hWnd, win::GWL_STYLE, win::GetWindowLongPtr(hWnd, win::GWL_STYLE) | win::WS_VSCROLL);
    // SWP_FRAMECHANGED makes the window take up the newly added WS_VSCROLL style.
    win::SetWindowPos(hWnd, {}, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_FRAMECHANGED);
  }
  // The thumb stays in the middle of a range of three, so both arrows always answer.
  oVScroll = classes::TScrollBar::WinNew(hWnd, true, 0, 2);
  oVScroll->SetPos(1);
  // The arrow blocks hold a weak reference, so they neither keep the field alive nor act once it
  // is gone.
  std::weak_ptr<TGet> self = std::static_pointer_cast<TGet>(Self());
  auto arrow = [self](bool up) {
    auto g = self.lock();
    if (!g) return;
    if (win::GetFocus() != g->hWnd) win::SetFocus(g->hWnd);
    if (up) g->bUp ? g->bUp() : g->Inc();
    else g->bDown ? g->bDown() : g->Dec();
    if (g->oVScroll) g->oVScroll->SetPos(up ? 2 : 0);  // put back in the middle by the bar's own step
  };
  oVScroll->bGoUp = [arrow] { arrow(true); };
  oVScroll->bGoDown = [arrow] { arrow(false); };
}

void TGet::GetStable() {
  // lGetStable is set first, so this runs once even when there is no window or font.
  lGetStable = true;
  if (!hWnd || !oFont) return;
  auto rc = OGETRECT(hWnd);
  int fh = std::abs(oFont->nHeight());
  // rc[2] of 24 with a 14-pixel font gives 5, less 2 gives 3, passed to KV_SGRECT with room for
  // the button when there is one.
  int t = (rc[2] - fh) / 2;
  if (t > 2) t -= 2;
  if (t > 0) KV_SGRECT(hWnd, t, oBtn ? oBtn->nWidth() + 4 : 0);
}

void TGet::RightDown() {
  if (!hWnd) return;
  // Pos becomes the trimmed length plus one, and the window's selection is set to the same place
  // as a 0-based offset.
  int n = static_cast<int>(xbase::TRIM(cText()).size());
  oGet.Pos = n + 1;
  win::SendMessage(hWnd, win::EM_SETSEL, static_cast<win::WPARAM>(n), n);
  nPos = oGet.Pos;
}

bool TGet::ThinkNumeric(char c) {
  if (oGet.Type != 'N' || !oGet.HasFocus || lReadOnly) return false;
  xbase::Value v = oGet.UnTransform();
  double x = v.Num();
  int dec = v.Dec();
  // The first key after focus starts a new number from 0, except '-', which negates the old value.
  if (lFirstPress) {
    lFirstPress = false;
    lPressDot = false;
    nCalcDec_ = 0;
    if (c != '-') x = 0;
  }
  double next = x;
  if (c == '-') {
    next = -x;
  } else if (c == '.' || c == ',') {
    // A decimal point in a number with no decimals is refused.
    if (dec == 0) return false;
    lPressDot = true;
    return true;
  } else if (c >= '0' && c <= '9') {
    int d = c - '0';
    double sign = std::signbit(x) ? -1 : 1;
    if (!lPressDot) {
      next = x * 10 + sign * d;
    } else {
      if (nCalcDec_ >= dec) return false;
      next = x + sign * d * std::pow(10.0, -(nCalcDec_ + 1));
    }
  } else {
    return false;
  }
  xbase::Value shaped = xbase::Value::NumShaped(next, v.IntWidth(), dec);
  // A value that no longer fits the picture shows stars: refused.
  if (oGet.PutMask(shaped, true).find('*') != std::string::npos) return false;
  // The decimal count moves only once the value has been accepted.
  if (lPressDot && c >= '0' && c <= '9') ++nCalcDec_;
  oGet.VarPut(shaped, false);
  oGet.UpdateBuffer();
  oGet.Changed = true;
  DispText();
  RightDown();
  return true;
}

std::string TGet::SelFile(const std::string& cMask, const std::string& cTitle) {
  win::OpenFileName ofn;
  ofn.owner = hWnd;
  ofn.filters = {{cMask, cMask}};
  ofn.title = cTitle;
  ofn.flags = win::OFN_FILEMUSTEXIST | win::OFN_HIDEREADONLY | win::OFN_NOCHANGEDIR;
  // A cancelled dialog or an empty name answers "" and changes nothing.
  if (!win::GetOpenFileName(ofn) || ofn.file.empty()) return "";
  xbase::Value old = oGet.HasFocus ? oGet.UnTransform() : oGet.VarGet();
  std::string name = ofn.file;
  // The name is padded with blanks to the length of the old character value.
  if (old.IsChar() && old.Str().size() > name.size()) name.resize(old.Str().size(), ' ');
  cText(xbase::Value::Char(name));
  if (bKeyChange) bKeyChange(0, 0, *this);
  return ofn.file;
}

void TGet::ForWhen() {
  // A jump to another entry field lands at its first position.
  PWindow jump = oJump.lock();
  classes::TControl::ForWhen();
  // oJump is read before TControl::ForWhen runs; if that target is an entry field and holds focus
  // afterwards, its cursor goes to position 1.
  if (auto g = std::dynamic_pointer_cast<TGet>(jump); g && g->oGet.HasFocus) {
    g->oGet.Pos = 1;
    g->DispText();
  }
}

std::string TGet::cGenPrg() const {
  std::string name = cVarName.empty() ? "oGet" : cVarName;
  // Top 10, left 20, right 119 and bottom 33 give "@ 10, 20 GET oGet SIZE 100, 24 PIXEL OF oWnd".
  return "@ " + std::to_string(nTop) + ", " + std::to_string(nLeft) + " GET " + name + " SIZE " +
         std::to_string(nRight - nLeft + 1) + ", " + std::to_string(nBottom - nTop + 1) + " PIXEL OF oWnd";
}

void TGet::DebugIt() { std::fprintf(stderr, "%s %d\n", ClassName().c_str(), nId); }

// ---- focus ----

Reply TGet::GotFocus(classes::HWND hPrev) {
  // Typing state starts over on focus: no keystroke yet, not full, no lead byte pending. Dates and
  // numbers start at position 1.
  lKeyStroke = false;
  lFull_ = false;
  pendingLead_ = 0;
  oGet.SetFocus();
  if (oGet.Type == 'D' || oGet.Type == 'N') oGet.Pos = 1;
  Reply r = classes::TControl::GotFocus(hPrev);
  // The edit window's own focus handling makes its caret; then the caret of the mode.
  win::CallWindowProc(nOldProc, hWnd, win::WM_SETFOCUS, classes::WFromWnd(hPrev), 0);
  // The next numeric key starts a new number in ThinkNumeric.
  lFirstPress = true, lPressDot = false, nCalcDec_ = 0;
  DispText();
  if (lRightEdit && oGet.Type == 'N') RightDown();
  ThinkCaret();
  return r.IsNil() ? Reply::Num(0) : r;
}

Reply TGet::LostFocus(classes::HWND hNext) {
  // Any syllable still being composed is taken into the buffer first.
  HanCheck();
  // Leaving for the quick list's own popup keeps it open.
  if (oQuick && oQuick->IsOpen() && !(hNext && (hNext == oQuick->oDlg->hWnd || win::IsChild(oQuick->oDlg->hWnd, hNext))))
    oQuick->mQCheckIt();
  classes::TControl::LostFocus(hNext);
  // With autoDate, a date field left holding nothing but slashes and blanks gets today's date.
  if (M().autoDate && oGet.Type == 'D' && oGet.HasFocus && xbase::TRIM(xbase::STRTRAN(oGet.Buffer, "/", "")).empty()) {
    oGet.VarPut(xbase::DATE(), false);
    oGet.UpdateBuffer();
  }
  if (!oGet.HasFocus) return kNil;
  // A bad date returns before KillFocus, so the Get stays focused with its cursor at 1 and nothing
  // is assigned.
  if (oGet.BadDate) {
    oGet.Pos = 1;
    return kNil;
  }
  // The value is written back only when it was typed over or differs from the original; the window
  // then shows it formatted through the picture.
  if (!lReadOnly && (oGet.Changed || !oGet.UnTransform().SameAs(oGet.Original))) oGet.Assign();
  oGet.lEdit = false;  // assigned above when it should be
  xbase::Value v = oGet.VarGet();
  std::string shown = oGet.PutMask(v, false);
  oGet.KillFocus();
  if (hWnd) {
    win::SetWindowText(hWnd, shown);
    win::HideCaret(hWnd);
  }
  return kNil;
}

void TGet::TypedPastEnd() { Beep(); }

void TGet::GoNext() {
  // An open quick list hands over its value first. bNext always runs, and bKvEnter, when set,
  // replaces the move to the next control.
  if (oQuick && oQuick->IsOpen()) oQuick->TakeValue();
  if (bNext) bNext(*this);
  if (bKvEnter) {
    bKvEnter(*this);
    return;
  }
  if (PWindow p = Parent()) p->GoNextCtrl(hWnd);
}

void TGet::GoPrev() {
  if (bPrev) bPrev(*this);
  if (PWindow p = Parent()) p->GoPrevCtrl(hWnd);
}

// ---- typing ----

void TGet::AfterChange(int nKey, int nFlags) {
  if (bKeyChange) bKeyChange(nKey, nFlags, *this);
  if (bGetKeyChar) bGetKeyChar(cText());
}

void TGet::TypeChar(const std::string& c, int nKey, int nFlags) {
  if (!oGet.HasFocus) return;
  auto [s, e] = GetSelPos();
  // With autoClear, the first key in a non-empty date field, with the selection starting at 0,
  // clears the field and keeps the cursor.
  if (M().autoClear && !lKeyStroke && oGet.Type == 'D' && s == 0 && !oGet.UnTransform().Empty()) {
    ClearAll(true);
  } else {
    lKeyStroke = true;
  }
  if (s < e) GetDelSel(s, e);
  // Right-edit numbers take only digits, '-', '.' and ',', through ThinkNumeric; every other key
  // beeps.
  if (lRightEdit && oGet.Type == 'N') {
    if (c.size() == 1 && (std::isdigit(static_cast<unsigned char>(c[0])) || c == "-" || c == "." || c == ",")) {
      if (ThinkNumeric(c[0])) lKvChanged = true;
      else Beep();
    } else {
      Beep();
    }
    if (bGetKeyChar) bGetKeyChar(cText());
    return;
  }
  // A '.' or ',' in a number moves the cursor to the decimals.
  if (oGet.Type == 'N' && (c == "." || c == ",")) {
    lFull_ = false;
    oGet.ToDecPos();
    DispText();
    return;
  }
  // A full field refuses everything except Shift+Space, which switches the input mode.
  if (lFull_ && !(c == " " && Shift())) {
    oGet.Rejected = true;
    TypedPastEnd();
    return;
  }
  // A bKeyChange answering false drops the character.
  if (bKeyChange && !bKeyChange(nKey, nFlags, *this)) return;
  // Shift+Space switches between Hangul and English instead of typing, in both insert and
  // overstrike mode.
  if (c == " " && Shift() && classes::GetInsertMode()) {
    TurnHan();
    return;
  }
  if (classes::GetInsertMode()) {
    oGet.Insert(c);
  } else if (c == " " && Shift()) {
    TurnHan();
    return;
  } else {
    // Over a double-byte character the new character takes its first byte and a blank its second.
    std::string_view at = std::string_view(oGet.Buffer).substr(std::min(static_cast<size_t>(std::max(oGet.Pos - 1, 0)),
                                                                        oGet.Buffer.size()));
    bool overKor = KV_TESTKOR(at);
    oGet.OverStrike(c);
    if (!oGet.Rejected && overKor && c.size() == 1 && oGet.Pos - 1 < static_cast<int>(oGet.Buffer.size()))
      oGet.Buffer[static_cast<size_t>(oGet.Pos) - 1] = ' ';
  }
  if (oGet.Rejected) {
    if (oGet.lNoRoom) TypedPastEnd();
    else Beep();
  } else {
    lKvChanged = true;
    DispText();
  }
  // The full field: typing ran past the end, and the next character has no place. A cursor left on the
  // second byte of a character steps back before it (the field stays full: a character typed there is
  // refused as one typed after ASCII text is, never put in place of the last character); otherwise the
  // field is done and the next control takes over.
  if (oGet.TypeOut && !oGet.Rejected) {
    lFull_ = true;
    if (oGet.Pos >= 2 && KV_TESTKOR(std::string_view(oGet.Buffer).substr(static_cast<size_t>(oGet.Pos) - 2))) {
      oGet.Pos -= 1;
      oGet.TypeOut = false;
      DispText();
      return;
    }
    if (PWindow p = Parent()) p->nLastKey = win::VK_RETURN;
    oGet.TypeOut = false;
    GoNext();
  }
  if (bGetKeyChar) bGetKeyChar(cText());
}

Reply TGet::KeyChar(int nKey, int nFlags) {
  if (lReadOnly) {
    if (nKey == win::VK_ESCAPE)
      if (PWindow p = Parent()) p->End();
    if (bKeyChar) bKeyChar(nKey, nFlags);
    return Reply::Num(0);
  }
  if (nKey == win::VK_BACK) return Reply::Num(0);  // done in KeyDown
  if (nKey == win::VK_ESCAPE && oQuick && oQuick->IsOpen()) {
    oQuick->Close();
    return Reply::Num(0);
  }
  if (nKey == win::VK_TAB) {
    Shift() ? GoPrev() : GoNext();
    return Reply::Num(0);
  }
  if (nKey == win::VK_RETURN) {
    GoNext();
    return Reply::Num(0);
  }
  if (nKey >= 32 && nKey <= 255) {
    unsigned char b = static_cast<unsigned char>(nKey);
    // A full field takes no letter, not even one the input method would begin a syllable with (a lead
    // byte waits for its trail, and the pair is refused whole below); a number's decimal point moves to
    // the decimals.
    if (lFull_ && !pendingLead_ && b < 128 && !(b == ' ' && Shift()) &&
        !(oGet.Type == 'N' && (b == '.' || b == ','))) {
      auto [s, e] = GetSelPos();
      if (s == e) {
        TypedPastEnd();
        if (bKeyChar) bKeyChar(nKey, nFlags);
        return Reply::Num(0);
      }
    }
    // In Hangul mode letters go to the input method, which hands back finished syllables.
    if (!pendingLead_ && b < 128 && KV_ISHAN32(hWnd) && win::ImeProcessChar(hWnd, b)) return Reply::Num(0);
    if (pendingLead_) {
      std::string pair{static_cast<char>(pendingLead_), static_cast<char>(b)};
      pendingLead_ = 0;
      TypeChar(pair, nKey, nFlags);
    } else if (b >= 129 && b <= 254) {
      // Bytes 129..254 wait in pendingLead_ for the next byte and are then typed as a pair.
      pendingLead_ = b;  // wait for the trail byte: a character is typed whole
    } else {
      TypeChar(std::string(1, static_cast<char>(b)), nKey, nFlags);
    }
    if (bKeyChar) bKeyChar(nKey, nFlags);
    return Reply::Num(0);
  }
  return classes::TControl::KeyChar(nKey, nFlags);
}

Reply TGet::KeyDown(int nKey, int nFlags) {
  // The parent learns every key first, even one the Get does not handle.
  if (PWindow p = Parent()) p->nLastKey = nKey;
  if (!oGet.HasFocus) return classes::TControl::KeyDown(nKey, nFlags);
  // Keys that move the cursor or delete first finish the syllable in progress.
  if ((nKey >= win::VK_PRIOR && nKey <= win::VK_DOWN) || nKey == win::VK_INSERT || nKey == win::VK_DELETE)
    win::ImeComplete(hWnd);
  // A move or a deletion makes room again: the field is no longer full.
  if (nKey == win::VK_LEFT || nKey == win::VK_RIGHT || nKey == win::VK_HOME || nKey == win::VK_END ||
      nKey == win::VK_BACK || nKey == win::VK_DELETE)
    lFull_ = false;
  switch (nKey) {
    case win::VK_LEFT:
    case win::VK_RIGHT: {
      if (lRightEdit && oGet.Type == 'N') return Reply::Num(0);
      bool left = nKey == win::VK_LEFT;
      auto [s, e] = GetSelPos();
      // A double-byte character takes two single steps, so the cursor never stops between its
      // bytes.
      int n = KV_REKOREA(left, s, e, oGet.Buffer) ? 2 : 1;
      for (int i = 0; i < n; ++i) {
        if (Ctrl()) left ? oGet.WordLeft() : oGet.WordRight();
        else left ? oGet.Left() : oGet.Right();
      }
      // Moving right from the last edit position of a field that typed out goes one place further,
      // past the end.
      if (!left && oGet.TypeOut && oGet.Pos == oGet.nMaxEdit) oGet.Pos = oGet.nMaxEdit + 1;
      oGet.TypeOut = false;
      DispText();
      return Reply::Num(0);
    }
    case win::VK_DELETE:
    case win::VK_BACK: {
      if (lReadOnly) return Reply::Num(0);
      auto [s, e] = GetSelPos();
      if (s < e) {
        GetDelSel(s, e);
      } else if (nKey == win::VK_DELETE) {
        int n = KV_REKOREA(false, s, e, oGet.Buffer) ? 2 : 1;
        oGet.Pos = s + 1;
        for (int i = 0; i < n; ++i) oGet.Delete();
      } else {
        int n = KV_REKOREA(true, s, e, oGet.Buffer) ? 2 : 1;
        oGet.Pos = s + 1;
        // Backspace stops at position 1.
        for (int i = 0; i < n && oGet.Pos > 1; ++i) oGet.BackSpace();
      }
      EditUpdate();
      AfterChange(nKey, nFlags);
      return Reply::Num(0);
    }
    case win::VK_HOME:
      oGet.Home();
      DispText();
      return Reply::Num(0);
    case win::VK_END:
      if (Ctrl() && M().autoDate) {
        AutoDate(nKey);
      } else {
        oGet.End();
        // A text that ends in a double-byte character at the field's end: the cursor goes after it (past
        // the last place), never between its two bytes.
        if (oGet.Pos >= 2 && KV_REKOREA(true, oGet.Pos, oGet.Pos, oGet.Buffer)) ++oGet.Pos;
        DispText();
      }
      return Reply::Num(0);
    case win::VK_INSERT:
      if (!Shift() && !Ctrl()) {
        classes::SetInsertMode(!classes::GetInsertMode());
        ThinkCaret();
        return Reply::Num(0);
      }
      break;
    case win::VK_UP:
      if (M().autoDate && oGet.Type == 'D') return AutoDate(nKey), Reply::Num(1);
      if (bVKUP) return bVKUP(), Reply::Num(0);
      GoPrev();
      if (bVKeyUp) return bVKeyUp();
      return Reply::Num(1);
    case win::VK_DOWN:
      // Ctrl+Down runs the field's button action when there is one.
      if (Ctrl() && bBtnAction) return bBtnAction(), Reply::Num(1);
      if (M().autoDate && oGet.Type == 'D') return AutoDate(nKey), Reply::Num(1);
      if (bVKDOWN) return bVKDOWN(), Reply::Num(0);
      GoNext();
      if (bVKeyDown) return bVKeyDown();
      return Reply::Num(1);
    case win::VK_PRIOR:
    case win::VK_NEXT:
      if (M().autoDate && oGet.Type == 'D') AutoDate(nKey);
      if (nKey == win::VK_NEXT && M().pageDown) M().pageDown();
      break;
    case win::VK_F9:
      if (Ctrl()) {
        DebugIt();
        return Reply::Num(0);
      }
      if (bBtnAction) {
        oGet.Assign();
        bBtnAction();
        return Reply::Num(0);
      }
      break;
    default:
      // Ctrl+Y clears the field, and Ctrl+C, Ctrl+X and Ctrl+V use the clipboard; any other key
      // refreshes the caret before the base KeyDown runs.
      if (nKey == 'Y' && Ctrl() && !lReadOnly) {
        ClearAll();
        if (bGetKeyChar) bGetKeyChar(cText());
        return Reply::Num(0);
      }
      if ((nKey == 'C' || nKey == 'X' || nKey == 'V') && Ctrl()) {
        if (nKey == 'C') Copy();
        else if (nKey == 'X') Cut();
        else Paste();
        return Reply::Num(0);
      }
      ThinkCaret();
  }
  return classes::TControl::KeyDown(nKey, nFlags);
}

Reply TGet::HandleEvent(classes::UINT nMsg, classes::WPARAM w, classes::LPARAM l) {
  switch (nMsg) {
    case win::WM_IME_CHAR:
      // A finished syllable: typed whole through the buffer. While the next one is already being composed,
      // the window types it itself (showing it again now would end that composition); the buffer and the
      // window agree again once nothing is in progress.
      if (!lReadOnly && w > 0xFF) {
        // The syllable arrives as one code, high byte first: 0xB0A1 becomes the bytes 0xB0 and
        // 0xA1.
        std::string c{static_cast<char>((w >> 8) & 0xFF), static_cast<char>(w & 0xFF)};
        if (Composing()) {
          quiet_ = true;
          TypeChar(c, static_cast<int>(w), 0);
          quiet_ = false;
          // The window types the syllable only when the buffer took it.
          if (!oGet.Rejected) win::CallWindowProc(nOldProc, hWnd, nMsg, w, l);
        } else {
          TypeChar(c, static_cast<int>(w), 0);
        }
        return Reply::Num(0);
      }
      break;
    case win::WM_IME_ENDCOMPOSITION: {
      // Nothing is in progress any more: the window shows the buffer again, whatever it typed by itself while
      // a syllable was being composed (the last syllable finished as the composition ends is the buffer's
      // too, or refused by it).
      Reply r = classes::TControl::HandleEvent(nMsg, w, l);
      if (oGet.HasFocus) DispText();
      return r;
    }
    case win::WM_INTERIM: {
      // The syllable in progress shows selected in the window; the buffer takes it once it is finished.
      lKeyStroke = true;
      Reply r = classes::TControl::HandleEvent(nMsg, w, l);
      // A syllable begun as the one before it filled the field has no place: it goes at once.
      if (lFull_) {
        HanCheck();
        return r;
      }
      if (bGetKeyChar) bGetKeyChar(cText());
      return r;
    }
    case win::WM_KEYUP:
      if (bGetKeyChar) bGetKeyChar(cText());
      break;
    case win::WM_PAINT:
      // SetButton drops oBtn and invalidates the window, so the next paint builds the new button
      // here.
      if (!cBitmap.empty() && !oBtn) DrawButton();
      if (!lGetStable) GetStable();
      break;
    default:
      break;
  }
  return classes::TControl::HandleEvent(nMsg, w, l);
}

Reply TGet::RButtonDown(int nRow, int nCol, int nKeyFlags) {
  SetFocus();
  if (bRClicked) return bRClicked(nRow, nCol, nKeyFlags, *this);
  auto [s, e] = GetSelPos();
  bool sel = s < e, writable = !lReadOnly;
  // Each entry's flag enables it: Undo needs a change, Cut and Copy need a selection outside
  // password fields, Paste needs text on the clipboard, and Select All is always on.
  bool clip = win::IsClipboardFormatAvailable(win::CF_TEXT);
  // A password field offers neither Cut nor Copy (they refuse anyway).
  aLastPopup = {{classes::LANGDRIVER(2), writable && oGet.Changed},
                {classes::LANGDRIVER(3), writable && sel && !lPassword},
                {classes::LANGDRIVER(4), sel && !lPassword},
                {classes::LANGDRIVER(5), clip && writable},
                {classes::LANGDRIVER(6), writable && sel},
                {classes::LANGDRIVER(7), true}};
  // The actions follow the order of aLastPopup and are matched to it by index below.
  std::vector<std::function<void()>> acts = {
      [this] { UnDo(); }, [this] { Cut(); }, [this] { Copy(); }, [this] { Paste(); },
      [this] {
        auto [a, b] = GetSelPos();
        GetDelSel(a, b);
      },
      [this] { SelectAll(); }};
  classes::PMenu pop = classes::MENUBEGIN(true, false, Self());
  for (size_t i = 0; i < aLastPopup.size(); ++i) {
    classes::TMenuItem::Args a;
    a.cPrompt = aLastPopup[i].first;
    a.lActive = aLastPopup[i].second;
    auto act = acts[i];
    a.bAction = [act](classes::TMenuItem&) { act(); };
    classes::MENUADDITEM(a);
  }
  classes::MENUEND();
  // The menu opens 60 pixels above the click and is ended once Activate returns.
  pop->Activate(nRow - 60, nCol, Self());
  pop->End();
  return Reply::Num(0);
}

Reply TGet::LButtonUp(int nRow, int nCol, int nKeyFlags) {
  // After the base handling, the Get's cursor follows the click: position 2 in an empty "(   )", 1
  // in a blank or "0" text, otherwise just after the selection's end.
  Reply r = classes::TControl::LButtonUp(nRow, nCol, nKeyFlags);
  std::string t = cText();
  auto [s, e] = GetSelPos();
  if (oGet.HasFocus) {
    lFull_ = false;
    if (t == "(   )") oGet.Pos = 2;
    else if (xbase::ALLTRIM(t).empty() || xbase::ALLTRIM(t) == "0") oGet.Pos = 1;
    else oGet.Pos = (e > s ? e : s) + 1;
    nPos = oGet.Pos;
  }
  SetFocus();
  return r;
}

Reply TGet::LDblClick(int nRow, int nCol, int nKeyFlags) {
  if (M().dblClear) ClearAll();
  return classes::TControl::LDblClick(nRow, nCol, nKeyFlags);
}

void TGet::SetButton(const std::string& cBmp, std::function<void()> bAction) {
  cBitmap = cBmp;
  // An empty action becomes one that does nothing, so the button and F9 always have an action to
  // run.
  bBtnAction = bAction ? std::move(bAction) : [] {};
  if (oBtn) oBtn->End();
  oBtn.reset();
  if (hWnd) win::InvalidateRect(hWnd, nullptr, true);
}

void TGet::DrawButton() {
  if (!hWnd || cBitmap.empty() || oBtn) return;
  classes::RECT rc = GetCliRect();
  int w = rc.right, h = rc.bottom, d = M().leftButton;
  auto b = std::make_shared<classes::TBtnBmp>();
  // A square as wide as the client is high, at the right edge and 5 pixels in. A 100 x 20 client
  // gives left 75 and right 94 with leftButton 0.
  b->nTop = 1, b->nLeft = w - h - 5 - d, b->nBottom = 1 + h - d - 1, b->nRight = b->nLeft + h - 1;
  b->nStyle = win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER;
  b->nId = classes::TControl::GetNewId();
  b->lCancel = true;  // leaving the field for its button runs no validation
  b->nClrPane = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  std::weak_ptr<TGet> self = std::static_pointer_cast<TGet>(Self());
  b->bAction = [self](classes::TBtnBmp&) {
    if (auto g = self.lock(); g && g->bBtnAction) g->bBtnAction();
  };
  b->Register(win::CS_VREDRAW | win::CS_HREDRAW);
  b->oWnd = Self();
  b->Create("TBTNBMP");
  b->LoadBitmaps(cBitmap, "", cBitmap, "");
  // The button is kept in aControls and in oBtn; SetButton and Destroy end it.
  aControls.push_back(b);
  oBtn = b;
}

Reply TGet::Paint() { return kNil; }

void TGet::Destroy() {
  // The button and the quick list are ended before the base Destroy.
  if (oBtn) oBtn->End();
  oBtn.reset();
  if (oQuick) oQuick->End();
  oQuick.reset();
  classes::TControl::Destroy();
}

}  // namespace kv::controls
