// The multi-line text control.
#include "source/classes/mget.h"

#include <algorithm>
#include <cctype>

#include "platform/win/clipboard.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/ime_imm.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/strings.h"
#include "source/classes/buttons.h"
#include "source/classes/dialog.h"
#include "source/classes/menuitem.h"
#include "source/classes/natives.h"
#include "source/classes/stock/menu.h"

namespace kv::classes {

using xbase::Value;

namespace {

// Process-wide insert/overwrite flag shared by every TMultiGet. The Insert key flips it in any one
// control, and CaretWidth reads it for all of them.
bool g_insert = false;
// When empty, Print falls back to a RecordingPrinter; otherwise each Print call asks this factory
// for a fresh print object.
std::function<std::unique_ptr<TMultiGetPrinter>()> g_makePrinter;
// Each inner vector is one page of {row, col, text}. Constructing a RecordingPrinter clears it, so
// it only ever holds the latest recorded job.
std::vector<std::vector<PrintedLine>> g_pages;

// Keeps the pages it is given, for the time before the page-layout print class is there.
class RecordingPrinter : public TMultiGetPrinter {
 public:
  // Clearing here rather than in StartPage drops the previous job's pages while keeping every page
  // of the current one.
  RecordingPrinter() { g_pages.clear(); }
  void StartPage() override { g_pages.emplace_back(); }
  void Say(int r, int c, const std::string& t) override {
    // Say before any StartPage still lands on a page, because one is opened on demand.
    if (g_pages.empty()) g_pages.emplace_back();
    g_pages.back().push_back({r, c, t});
  }
  void EndPage() override {}
  void End() override {}
};

// The input mode of a window (1 Hangul), read from its input context as KV_ISHAN32 does.
bool HangulMode(HWND h) {
  // The context is released on every path after it is obtained, and the status is read before the
  // release.
  win::HIMC imc = win::ImmGetContext(h);
  if (!imc) return false;
  win::DWORD conv = 0, sent = 0;
  bool ok = win::ImmGetConversionStatus(imc, &conv, &sent);
  win::ImmReleaseContext(h, imc);
  // Only the low byte of the conversion mode is tested for the Hangul bit, and a failed status
  // query counts as English.
  return ok && (conv & 0xFF & win::IME_CMODE_HANGUL);
}
void SetMode(HWND h, bool han) {
  win::HIMC imc = win::ImmGetContext(h);
  if (!imc) return;
  // false selects plain alphanumeric conversion rather than clearing only the Hangul bit, and the
  // sentence mode is reset to none each time.
  win::ImmSetConversionStatus(imc, han ? win::IME_CMODE_HANGUL : win::IME_CMODE_ALPHANUMERIC, win::IME_SMODE_NONE);
  win::ImmReleaseContext(h, imc);
}

constexpr const char* kReadOnly = "The get is read only!";

}  // namespace

void SetMultiGetPrinter(std::function<std::unique_ptr<TMultiGetPrinter>()> make) { g_makePrinter = std::move(make); }
const std::vector<std::vector<PrintedLine>>& RecordedPrintPages() { return g_pages; }
bool GetInsertMode() { return g_insert; }
void SetInsertMode(bool lInsert) { g_insert = lInsert; }

std::shared_ptr<TMultiGet> TMultiGet::New(const Args& a) {
  auto m = std::make_shared<TMultiGet>();
  // The caption is read once from the get-set block, called with nullptr as a read, and it also
  // sizes the default width.
  std::string caption = a.bSetGet ? CVALTOCHAR(a.bSetGet(nullptr)) : "";
  // Without lPixel, rows and columns are character cells of 13 by 8 pixels, e.g. nRow 2, nCol 5
  // gives top 26, left 40.
  m->nTop = a.lPixel ? a.nRow : a.nRow * 13;
  m->nLeft = a.lPixel ? a.nCol : a.nCol * 8;
  m->nBottom = m->nTop + (a.nHeight ? a.nHeight : 11);
  // Zero width means 3.5 pixels per caption byte, truncated, e.g. a 5-byte caption gives 17.
  m->nRight = m->nLeft + (a.nWidth ? a.nWidth : static_cast<int>(3.5 * static_cast<double>(caption.size())));
  m->nStyle = win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | win::ES_LEFT | win::ES_WANTRETURN |
              win::ES_MULTILINE | (a.lNoBorder ? 0 : win::WS_BORDER) | (a.lNoVScroll ? 0 : win::WS_VSCROLL) |
              (a.lHScroll ? win::WS_HSCROLL | win::ES_AUTOHSCROLL : 0) | (a.lCenter ? win::ES_CENTER : a.lRight ? win::ES_RIGHT : 0);
  m->nId = TControl::GetNewId();
  m->cCaption = xbase::TRIM(caption);
  m->bSetGet = a.bSetGet;
  m->oFont = a.oFont;
  m->cMsg = a.cMsg;
  m->lReadOnly = a.lReadOnly;
  // A foreground of 0 cannot be chosen explicitly, since it selects the system window-text colour;
  // a background only falls back when negative.
  m->nClrText = a.nClrFore ? a.nClrFore : gdi::GetSysColor(gdi::COLOR_WINDOWTEXT);
  m->nClrPane = a.nClrBack >= 0 ? static_cast<COLORREF>(a.nClrBack) : gdi::GetSysColor(gdi::COLOR_WINDOW);
  // A null oWnd uses the default window; the control may still have no hWnd after this, so the
  // font and text steps are guarded.
  MakeOrDefine(m, a.oWnd ? a.oWnd : GETWNDDEFAULT(), "EDIT");
  if (m->hWnd) {
    if (m->oFont) m->SetFont(m->oFont);
    win::SetWindowText(m->hWnd, m->cCaption);
  }
  return m;
}

std::shared_ptr<TMultiGet> TMultiGet::ReDefine(int nId, std::function<Value(const Value*)> bSetGet,
                                               const std::shared_ptr<TDialog>& oDlg, bool lReadOnly) {
  auto m = std::make_shared<TMultiGet>();
  m->bSetGet = std::move(bSetGet);
  m->lReadOnly = lReadOnly;
  // Only the binding is made here; the text is loaded later in Initiate, once the dialog has
  // created the item.
  m->Redefine(nId, oDlg);
  return m;
}

void TMultiGet::Initiate(HWND hDlg) {
  TControl::Initiate(hDlg);
  // A dialog-defined control gets its first text here, read through the get-set block.
  if (bSetGet) win::SetWindowText(hWnd, CVALTOCHAR(bSetGet(nullptr)));
}

// Without a window the stored caption is the text, so readers work before creation.
std::string TMultiGet::cText() const { return hWnd ? win::GetWindowText(hWnd) : cCaption; }

std::string TMultiGet::cText(std::string_view cNew) {
  // Without a window the caption is left unchanged; the bound variable is still written with the
  // current text.
  if (hWnd) win::SetWindowText(hWnd, cNew);
  WriteBack();
  return cText();
}

void TMultiGet::WriteBack() {
  if (!bSetGet) return;
  // The bound variable always receives the full text as a character value, whatever type it held
  // before.
  Value v = Value::Char(cText());
  bSetGet(&v);
}

void TMultiGet::NotifyChange(int nKey, int nFlags) {
  if (bKeyChange) bKeyChange(nKey, nFlags, *this);
}

void TMultiGet::Refresh() {
  if (hWnd && bSetGet) win::SetWindowText(hWnd, CVALTOCHAR(bSetGet(nullptr)));
}

std::string TMultiGet::GetSel() const {
  win::DWORD s = 0, e = 0;
  if (hWnd) win::SendMessage(hWnd, win::EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  std::string t = cText();
  // EM_GETSEL gives 0-based offsets; an empty or out-of-range selection yields an empty string.
  if (s >= e || s >= t.size()) return "";
  return t.substr(s, e - s);
}

void TMultiGet::SetSel(int nStart, std::optional<int> nEnd) {
  int e = nEnd.value_or(nStart);
  // Offsets here are 0-based and passed straight through; nEnd defaults to nStart, giving a caret
  // with no selection.
  if (hWnd) win::SendMessage(hWnd, win::EM_SETSEL, static_cast<WPARAM>(nStart), e);
  nPos = nStart;
}

void TMultiGet::SetPos(int nStart, std::optional<int> nEnd) {
  int e = nEnd.value_or(nStart);
  // Takes 1-based positions, so SetPos(5) puts the caret at index 4; starts below 1 clamp to 0.
  // nPos keeps the 1-based value.
  if (hWnd) win::SendMessage(hWnd, win::EM_SETSEL, static_cast<WPARAM>(std::max(nStart - 1, 0)), std::max(e - 1, 0));
  nPos = nStart;
}

void TMultiGet::SelectAll() {
  if (hWnd) win::SendMessage(hWnd, win::EM_SETSEL, 0, -1);
}
void TMultiGet::HideSel() {
  // A start of -1 removes the selection while leaving the caret where it was.
  if (hWnd) win::SendMessage(hWnd, win::EM_SETSEL, static_cast<WPARAM>(-1), 0);
}

int TMultiGet::GetRow() const {
  // wParam -1 asks for the line holding the caret; the +1 makes rows 1-based, and 0 means no
  // window.
  return hWnd ? static_cast<int>(win::SendMessage(hWnd, win::EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0)) + 1 : 0;
}
int TMultiGet::GetCol() const {
  if (!hWnd) return 0;
  win::DWORD s = 0, e = 0;
  win::SendMessage(hWnd, win::EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  // The column is 0-based: the caret offset minus the offset of its own line's first character.
  return static_cast<int>(s) - LineIndex(GetRow());
}
int TMultiGet::GetLineCount() const {
  return hWnd ? static_cast<int>(win::SendMessage(hWnd, win::EM_GETLINECOUNT, 0, 0)) : 0;
}
int TMultiGet::LineIndex(int nLine) const {
  return hWnd ? static_cast<int>(win::SendMessage(hWnd, win::EM_LINEINDEX, static_cast<WPARAM>(nLine - 1), 0)) : 0;
}
std::string TMultiGet::GetLine(int nLine) const {
  // Lines outside 1..GetLineCount() and a missing window both give an empty string.
  if (!hWnd || nLine < 1 || nLine > GetLineCount()) return "";
  int start = LineIndex(nLine);
  int len = static_cast<int>(win::SendMessage(hWnd, win::EM_LINELENGTH, static_cast<WPARAM>(start), 0));
  std::string t = cText();
  // The line is cut from the full text at the control's offset, and a negative length becomes
  // zero.
  return t.substr(static_cast<size_t>(start), static_cast<size_t>(std::max(len, 0)));
}
void TMultiGet::GoTo(int nLine) { SetSel(LineIndex(nLine)); }
// The caret goes to the length of the text after xbase::TRIM, not to Len().
void TMultiGet::GoBottom() { SetSel(static_cast<int>(xbase::TRIM(cText()).size())); }
int TMultiGet::Len() const { return static_cast<int>(cText().size()); }

void TMultiGet::Append(std::string_view cText) {
  // Moving the caret to the end first makes the replace an insertion at the end.
  SetSel(Len());
  Replace(cText);
}

void TMultiGet::Replace(std::string_view cText) {
  if (!hWnd) return;
  std::string t(cText);
  // wParam 1 makes the replacement undoable; t keeps a terminated copy alive for the message.
  win::SendMessage(hWnd, win::EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(t.c_str()));
  WriteBack();
}

void TMultiGet::UnDo() {
  if (!hWnd) return;
  win::SendMessage(hWnd, win::EM_UNDO, 0, 0);
  WriteBack();
}

bool TMultiGet::Copy() {
  // On failure the user is told and nothing is copied; only the current selection is put on the
  // clipboard.
  if (!win::OpenClipboard(hWnd)) {
    win::MessageBox(hWnd, "The clipboard is not available now!", "", win::MB_ICONEXCLAMATION);
    return false;
  }
  win::EmptyClipboard();
  win::SetClipboardText(GetSel());
  win::CloseClipboard();
  return true;
}

bool TMultiGet::Cut() {
  if (lReadOnly) {
    win::MessageBox(hWnd, kReadOnly, "Can't cut", win::MB_ICONEXCLAMATION);
    return false;
  }
  // The bound variable and the change hook are updated even when there is no window.
  if (hWnd) win::SendMessage(hWnd, win::WM_CUT, 0, 0);
  WriteBack();
  NotifyChange(0, 0);
  return true;
}

bool TMultiGet::Del() {
  if (lReadOnly) {
    win::MessageBox(hWnd, kReadOnly, "Can't delete", win::MB_ICONEXCLAMATION);
    return false;
  }
  if (hWnd) win::SendMessage(hWnd, win::WM_CLEAR, 0, 0);
  WriteBack();
  NotifyChange(0, 0);
  return true;
}

bool TMultiGet::Paste(std::optional<std::string> cNew) {
  // A given text replaces the clipboard first, so the paste inserts that text. If the clipboard
  // cannot be opened, whatever it already holds is pasted.
  if (cNew && win::OpenClipboard(hWnd)) {
    win::EmptyClipboard();
    win::SetClipboardText(*cNew);
    win::CloseClipboard();
  }
  if (hWnd) win::SendMessage(hWnd, win::WM_PASTE, 0, 0);
  WriteBack();
  NotifyChange(0, 0);
  return true;
}

void TMultiGet::DelLine(std::optional<int> nLine) {
  int line = nLine.value_or(GetRow());
  int start = LineIndex(line), next = line < GetLineCount() ? LineIndex(line + 1) : Len();
  if (hWnd) win::SendMessage(hWnd, win::EM_SETSEL, static_cast<WPARAM>(start), next);
  // When read-only the line is only selected, not cut; the write-back and notify still run.
  if (hWnd && !lReadOnly) win::SendMessage(hWnd, win::WM_CUT, 0, 0);
  WriteBack();
  NotifyChange(0, 0);
}

void TMultiGet::Print() {
  // A printer from SetMultiGetPrinter is preferred; otherwise the pages are recorded for
  // RecordedPrintPages.
  std::unique_ptr<TMultiGetPrinter> p = g_makePrinter ? g_makePrinter() : std::make_unique<RecordingPrinter>();
  win::SetCursor(win::LoadCursor(HINSTANCE{}, win::IDC_WAIT));
  int n = GetLineCount(), row = 3;
  p->StartPage();
  for (int i = 1; i <= n; ++i) {
    p->Say(row, 3, GetLine(i));
    ++row;
    // Rows 3 to 89 fill a page, 87 lines; the i < n test keeps an empty trailing page from being
    // opened after the last line.
    if (row % 90 == 0 && i < n) {
      p->EndPage();
      p->StartPage();
      row = 3;
    }
  }
  p->EndPage();
  p->End();
  win::SetCursor(win::LoadCursor(HINSTANCE{}, win::IDC_ARROW));
}

int TMultiGet::CaretWidth() const {
  // No caret unless the control is active, created and focused; ThinkCaret hides it then.
  if (!lActive || !hWnd || win::GetFocus() != hWnd) return 0;
  bool han = HangulMode(hWnd);
  // Width in pixels: insert mode 12 Hangul or 3 English, overwrite 6 or 1.
  return g_insert ? (han ? 12 : 3) : (han ? 6 : 1);
}

void TMultiGet::ThinkCaret() {
  if (!hWnd) return;
  int w = CaretWidth();
  if (w == 0) {
    win::HideCaret(hWnd);
    return;
  }
  // The font height may be negative, so its magnitude is used; without a font, or with height 0,
  // the height is 13.
  int h = oFont ? std::abs(oFont->nHeight()) : 13;
  std::optional<HBITMAP> pic = KV_GETCUR();
  win::DestroyCaret();
  // The bitmap set with KV_SETCUR shapes the caret only in Hangul mode; otherwise a solid block of
  // w by h is made.
  win::CreateCaret(hWnd, HangulMode(hWnd) && pic ? *pic : HBITMAP{}, w, h ? h : 13);
  win::ShowCaret(hWnd);
}

void TMultiGet::Kv_Han() {
  SetMode(hWnd, true);
  ThinkCaret();
}
void TMultiGet::Kv_Eng() {
  SetMode(hWnd, false);
  ThinkCaret();
}
void TMultiGet::KvRefresh() {
  if (hWnd) win::InvalidateRect(hWnd, nullptr, true);
}

Reply TMultiGet::GotFocus(HWND hPrev) {
  TControl::GotFocus(hPrev);
  // The edit's own procedure handles focus first so its caret exists; ThinkCaret then replaces it
  // with the sized one.
  win::CallWindowProc(nOldProc, hWnd, win::WM_SETFOCUS, WFromWnd(hPrev), 0);
  ThinkCaret();
  return Reply::Num(0);
}

Reply TMultiGet::LostFocus(HWND hNext) {
  Reply r = TControl::LostFocus(hNext);
  // Leaving the control commits the text to the bound variable and saves the caret start in nPos.
  WriteBack();
  win::DWORD s = 0, e = 0;
  if (hWnd) win::SendMessage(hWnd, win::EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  nPos = static_cast<int>(s);
  return r;
}

Reply TMultiGet::KeyDown(int nKey, int nFlags) {
  bool shift = win::GetKeyState(win::VK_SHIFT) < 0, ctrl = win::GetKeyState(win::VK_CONTROL) < 0;
  // Shift+Insert, Ctrl+V and Ctrl+X go straight to the edit's own procedure so the change can be
  // written back at once; a read-only control drops them.
  if ((nKey == win::VK_INSERT && shift) || (ctrl && (nKey == 'V' || nKey == 'X'))) {
    if (lReadOnly) return Reply::Num(0);
    win::CallWindowProc(nOldProc, hWnd, win::WM_KEYDOWN, static_cast<WPARAM>(nKey), nFlags);
    WriteBack();
    NotifyChange(nKey, nFlags);
    return Reply::Num(0);
  }
  if (nKey == win::VK_DELETE && lReadOnly) return Reply::Num(0);
  if (nKey == win::VK_INSERT && !shift && !ctrl) {
    // A plain Insert toggles the mode for every multi-line control, then the caret is reshaped;
    // the key still reaches the base class.
    g_insert = !g_insert;
    ThinkCaret();
  }
  return TControl::KeyDown(nKey, nFlags);
}

Reply TMultiGet::KeyChar(int nKey, int nFlags) {
  ThinkCaret();
  // Bit 24 is the extended-key flag of the key message; such keys run a key bound with SETKEY
  // before any editing rule.
  if (nFlags & (1 << 24)) {
    if (BRuntimeKey k = SETKEY(nKey)) {
      k("TMULTIGET", 0, this);
      return Reply::Num(0);
    }
  }
  if (lReadOnly) return Reply::Num(0);
  // A bKeyChange that answers false swallows the character.
  if (bKeyChange && !bKeyChange(nKey, nFlags, *this)) return Reply::Num(0);
  if (nKey == win::VK_RETURN && (nStyle & win::ES_WANTRETURN)) {
    // With ES_WANTRETURN, Return is kept by the edit: the parent's last key is cleared so it does
    // not act on it.
    if (PWindow p = Parent()) p->nLastKey = 0;
    return kNil;
  }
  return TControl::KeyChar(nKey, nFlags);
}

Reply TMultiGet::LButtonDown(int nRow, int nCol, int nKeyFlags) {
  win::DWORD s = 0, e = 0;
  if (hWnd) win::SendMessage(hWnd, win::EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  nPos = static_cast<int>(s);
  return TControl::LButtonDown(nRow, nCol, nKeyFlags);
}

Reply TMultiGet::RButtonDown(int nRow, int nCol, int nKeyFlags) {
  SetFocus();
  // If focus could not be taken, no menu is shown.
  if (win::GetFocus() != hWnd) return Reply::Num(0);
  if (bRClicked) return bRClicked(nRow, nCol, nKeyFlags, *this);
  bool sel = !GetSel().empty();
  bool canPaste = win::IsClipboardFormatAvailable(win::CF_TEXT);
  bool canUndo = win::SendMessage(hWnd, win::EM_CANUNDO, 0, 0) != 0;
  // aLastPopup and acts are aligned by index; separators carry empty actions, which are never
  // called.
  aLastPopup = {{"&Undo", canUndo},        {"-", true},          {"Cu&t", sel && !lReadOnly},
                {"&Copy", sel},            {"&Paste", canPaste && !lReadOnly},
                {"&Delete", sel && !lReadOnly}, {"-", true},     {"P&rint", true},
                {"-", true},               {"Select &All", true}};
  std::vector<std::function<void()>> acts = {[this] { UnDo(); }, {}, [this] { Cut(); }, [this] { Copy(); },
                                             [this] { Paste(); }, [this] { Del(); }, {}, [this] { Print(); },
                                             {}, [this] { SelectAll(); }};
  PMenu pop = MENUBEGIN(true, false, Self());
  for (size_t i = 0; i < aLastPopup.size(); ++i) {
    if (aLastPopup[i].first == "-") {
      MENUSEPARATOR();
      continue;
    }
    TMenuItem::Args a;
    a.cPrompt = aLastPopup[i].first;
    a.lActive = aLastPopup[i].second;
    auto act = acts[i];
    // Each item captures its own copy of the action, which outlives this loop.
    a.bAction = [act](TMenuItem&) { act(); };
    MENUADDITEM(a);
  }
  MENUEND();
  // The menu opens 60 pixels above the click row.
  pop->Activate(nRow - 60, nCol, Self());
  pop->End();
  return Reply::Num(0);
}

std::string TMultiGet::Find(const std::string& cText) { return hWnd ? DLGFINDTEXT(hWnd, cText) : cText; }

int FindInText(const std::string& cText, const std::string& cWhat, int nFrom, bool lMatchCase) {
  // An empty pattern never matches.
  if (cWhat.empty()) return -1;
  auto fold = [&](unsigned char c) { return lMatchCase ? c : static_cast<unsigned char>(std::tolower(c)); };
  size_t n = cText.size(), m = cWhat.size();
  for (size_t i = 0; i + m <= n;) {
    // Positions before nFrom are still stepped over a character at a time, so a double-byte
    // character straddling nFrom is not split.
    if (static_cast<int>(i) >= nFrom) {
      size_t k = 0;
      while (k < m && fold(static_cast<unsigned char>(cText[i + k])) == fold(static_cast<unsigned char>(cWhat[k]))) ++k;
      if (k == m) return static_cast<int>(i);
    }
    unsigned char c = static_cast<unsigned char>(cText[i]);
    // A lead byte in 0x81..0xFE skips its trail byte too: with a lead at 0, tries go 0 then 2.
    i += (c >= 0x81 && c <= 0xFE && i + 1 < n) ? 2 : 1;  // a match never starts on a trail byte
  }
  return -1;
}

namespace {
constexpr int kFindWhat = 1152, kMatchCase = 1040;
struct FindState {
  HWND hEdit{};
  std::string cText;
};
LRESULT FindProc(HWND dlg, UINT msg, WPARAM w, LPARAM) {
  // The state pointer was passed as the dialog parameter and lives on DLGFINDTEXT's stack for the
  // whole modal loop.
  auto* st = reinterpret_cast<FindState*>(win::GetDialogParam(dlg));
  switch (msg) {
    case win::WM_INITDIALOG:
      win::SetDlgItemText(dlg, kFindWhat, st->cText);
      return 1;
    case win::WM_COMMAND:
      if (win::LOWORD(w) == win::IDOK) {
        st->cText = win::GetDlgItemText(dlg, kFindWhat);
        bool matchCase = win::SendDlgItemMessage(dlg, kMatchCase, win::BM_GETCHECK) == win::BST_CHECKED;
        win::DWORD s = 0, e = 0;
        win::SendMessage(st->hEdit, win::EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        // The search starts at the selection end, so each Find Next moves past the previous match.
        int at = FindInText(win::GetWindowText(st->hEdit), st->cText, static_cast<int>(e), matchCase);
        if (at < 0) {
          win::MessageBox(dlg, "Cannot find \"" + st->cText + "\"", "Find", win::MB_ICONINFORMATION);
        } else {
          win::SendMessage(st->hEdit, win::EM_SETSEL, static_cast<WPARAM>(at),
                           static_cast<LPARAM>(at + static_cast<int>(st->cText.size())));
          win::SendMessage(st->hEdit, win::EM_SCROLLCARET, 0, 0);
        }
        // The dialog stays open after Find Next; only Cancel ends it.
        return 1;
      }
      if (win::LOWORD(w) == win::IDCANCEL) {
        win::EndDialog(dlg, win::IDCANCEL);
        return 1;
      }
      return 0;
    default: return 0;
  }
}
}  // namespace

std::string DLGFINDTEXT(HWND hEdit, const std::string& cText) {
  win::DlgTemplate t;
  t.caption = "Find";
  t.style = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME | win::DS_CENTER;
  // Sizes and positions here are in dialog units.
  t.cx = 236, t.cy = 46;
  auto item = [&](const char* cls, const char* text, int id, DWORD style, int x, int y, int cx, int cy) {
    win::DlgItemTemplate i;
    i.className = cls, i.text = text, i.id = id, i.style = win::WS_CHILD | win::WS_VISIBLE | style;
    i.x = x, i.y = y, i.cx = cx, i.cy = cy;
    t.items.push_back(i);
  };
  item("STATIC", "Fi&nd what:", win::IDC_STATIC, 0, 4, 8, 42, 8);
  item("EDIT", "", kFindWhat, win::WS_BORDER | win::WS_TABSTOP | win::ES_AUTOHSCROLL, 48, 6, 128, 12);
  item("BUTTON", "Match &case", kMatchCase, win::BS_AUTOCHECKBOX | win::WS_TABSTOP, 4, 28, 64, 12);
  item("BUTTON", "&Find Next", win::IDOK, win::BS_DEFPUSHBUTTON | win::WS_TABSTOP, 182, 5, 50, 14);
  item("BUTTON", "Cancel", win::IDCANCEL, win::BS_PUSHBUTTON | win::WS_TABSTOP, 182, 23, 50, 14);
  // st is read back after the modal loop, so the answer is the text of the last Find Next, or
  // cText if none ran.
  FindState st{hEdit, cText};
  // The edit's parent owns the dialog, or the edit itself when it has no parent.
  win::DialogBoxIndirectParam(t, win::GetParent(hEdit) ? win::GetParent(hEdit) : hEdit, FindProc,
                              reinterpret_cast<LPARAM>(&st));
  return st.cText;
}

Reply TMultiGet::HandleEvent(UINT nMsg, WPARAM w, LPARAM l) {
  if (nMsg == win::WM_MOUSEMOVE) {
    // Hovering shows the control's message on its parent and forces the I-beam cursor.
    if (PWindow p = Parent()) p->SetMsg(cMsg);
    win::SetCursor(win::LoadCursor(HINSTANCE{}, win::IDC_IBEAM));
  }
  return TControl::HandleEvent(nMsg, w, l);
}

void TMultiGet::Destroy() {
  // hHeap is reset before the base class destroys the window.
  hHeap = 0;
  TControl::Destroy();
}

}  // namespace kv::classes
