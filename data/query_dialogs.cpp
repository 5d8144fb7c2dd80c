// The query builder's dialogs (see query_dialogs.h).
#include "data/query_dialogs.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "common/config.h"
#include "common/files.h"
#include "common/globals.h"
#include "common/lang.h"
#include "controls/grid/browse.h"
#include "data/dbwindow.h"
#include "data/dbwindow_internal.h"
#include "data/shared_use.h"
#include "data/small_dialogs.h"
#include "data/table_alerts.h"
#include "data/ops/tableops.h"
#include "platform/gdi/gdi.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_funcs.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/strings.h"
#include "source/classes/dialog.h"
#include "source/classes/font.h"

namespace kv::data {
namespace {

namespace cls = kv::classes;
namespace w = kv::win;
namespace x = kv::xbase;
using detail::AreaOf;
using kv::common::SETLANG;
using x::Value;

// A dialog of the resource file with closures for its start and its commands; a grid may take the place of
// one of its controls.
class TQueryDialog : public cls::TDialog {
 public:
  // Runs once the dialog's controls exist, from Initiate, to fill them and, if it likes, place the
  // focus itself.
  std::function<void(TQueryDialog&)> bStart;
  // Gets each WM_COMMAND's control id and notification code first; true means handled, and Command
  // then answers without the default handling.
  std::function<bool(TQueryDialog&, int nId, int nCode)> bCommand;
  // The start put the focus where it belongs: the dialog manager leaves it there.
  bool lFocusSet = false;

  // Builds a hidden modal dialog from the named resource, with the button-face colour as
  // background; nResult starts at 0, and End sets it.
  static std::shared_ptr<TQueryDialog> Make(const std::string& cName) {
    auto d = std::make_shared<TQueryDialog>();
    d->cResName = cName;
    d->lModify = true;
    d->lVisible = false;
    d->nResult = 0;
    d->lResultSet = true;
    d->nStyle = w::DS_MODALFRAME | w::WS_POPUP | w::WS_CAPTION | w::WS_SYSMENU;
    d->SetColor(0, kv::gdi::GetSysColor(kv::gdi::COLOR_BTNFACE));
    d->Register(w::CS_VREDRAW | w::CS_HREDRAW);
    cls::SETWNDDEFAULT(d);
    return d;
  }
  // Activate shows the dialog modally; the answer is whatever End gave, or 0 if nothing ended it
  // with a value.
  int Run() {
    Activate();
    return nResult;
  }
  // Returning false from the dialog's start tells the Windows dialog manager not to set the
  // default focus. So once bStart has set lFocusSet, the focus it chose is kept.
  bool Initiate(w::HWND hFocus, w::HWND hDlg) override {
    const bool focus = TDialog::Initiate(hFocus, hDlg);
    if (bStart) bStart(*this);
    return focus && !lFocusSet;
  }
  // A notification code of 0 is a button click or menu command; id 2 is IDCANCEL (the Cancel
  // button or Escape), which ends the dialog with 2 when bCommand does not take it.
  cls::Reply Command(w::WPARAM wp, w::LPARAM lp) override {
    const int id = w::LOWORD(wp), code = w::HIWORD(wp);
    if (bCommand && bCommand(*this, id, code)) return cls::Reply::Log(true);
    if (code == 0 && id == 2) {
      End(2);
      return cls::Reply::Log(true);
    }
    return TDialog::Command(wp, lp);
  }
  w::HWND Item(int id) const { return w::GetDlgItem(hWnd, id); }
  std::string Text(int id) const { return w::GetDlgItemText(hWnd, id); }
  void SetText(int id, const std::string& t) { w::SetDlgItemText(hWnd, id, t); }
  void Enable(int id, bool on) { w::EnableWindow(Item(id), on); }
  int ListPos(int id) const { return static_cast<int>(w::SendMessage(Item(id), w::LB_GETCURSEL)); }

  // A grid over rows of texts on the place of control `id`, with the given headings and widths; right-aligned
  // columns as marked.
  std::shared_ptr<kv::controls::TCBrowse> Grid(int id, const std::vector<std::string>& aHeads, const std::vector<int>& aWidths,
                                               const std::vector<bool>& aRight, std::vector<std::vector<std::string>>* pRows,
                                               const std::shared_ptr<cls::TFont>& oFont) {
    // Black text on white, in the given font or else the dialog's own.
    kv::controls::TCBrowse::Args a;
    a.oFont = oFont ? oFont : this->oFont;
    a.nClrFore = 0;
    a.nClrBack = 0xFFFFFF;
    // The grid takes the position of control `id` in the dialog.
    auto b = kv::controls::TCBrowse::NewOnPlace(Self(), id, a);
    auto* grid = b.get();
    for (size_t c = 0; c < aHeads.size(); ++c) {
      kv::controls::TCColumn::Args ca;
      ca.cHeading = aHeads[c];
      ca.nWidth = aWidths[c];
      ca.uAlign = Value::Int(aRight[c] ? 2 : 0);
      auto col = kv::controls::TCColumn::New(ca);
      // Each column reads its cell straight from *pRows at the grid's current row nAt, which is
      // 1-based. The vector behind pRows and the grid must therefore outlive every redraw. A
      // caller that refills the rows must also reset the grid's array size.
      col->bData = [grid, pRows, c](const Value*) -> Value {
        const long long at = grid->nAt;
        // A row outside 1..size, such as the 0 of an empty grid, shows an empty cell rather than
        // indexing out of range.
        if (at < 1 || at > static_cast<long long>(pRows->size())) return Value::Char("");
        const auto& row = (*pRows)[static_cast<size_t>(at - 1)];
        // A short row gives empty text for its missing columns.
        return Value::Char(c < row.size() ? row[c] : std::string());
      };
      b->AddColumn(col);
    }
    // The array holds only empty rows; it tells the grid how many rows there are, while the texts
    // come from bData.
    b->SetArray(std::vector<std::vector<Value>>(pRows->size()));
    b->Create();
    return b;
  }
};

void Beep() { w::MessageBeep(0); }

// A double click or Enter on a grid's row chooses it.
void OnChoose(kv::controls::TCBrowse& grid, std::function<void()> choose) {
  // Both ways of choosing answer 0 once the choice has run; any key other than Enter answers kNil.
  grid.bLDblClick = [choose](int, int, int) -> cls::Reply {
    choose();
    return cls::Reply::Num(0);
  };
  grid.bKeyDown = [choose](int nKey, int) -> cls::Reply {
    if (nKey != w::VK_RETURN) return cls::kNil;
    choose();
    return cls::Reply::Num(0);
  };
}

// The text of a multi-line entry and its caret.
void ReplaceSelection(w::HWND hEdit, const std::string& cText) {
  // A wParam of 1 lets the edit control undo the replacement; the text goes in at the caret, or
  // over the selected text.
  w::SendMessage(hEdit, w::EM_REPLACESEL, 1, reinterpret_cast<w::LPARAM>(cText.c_str()));
}
void CaretToEnd(w::HWND hEdit) {
  // Setting both ends of the selection to the text's length puts a bare caret after the last
  // character.
  const auto n = static_cast<w::WPARAM>(w::GetWindowText(hEdit).size());
  w::SendMessage(hEdit, w::EM_SETSEL, n, static_cast<w::LPARAM>(n));
}

// With a table it uses that table's area; without one it uses the current work area, but only
// while that area is in use, so null means there is no table to work on.
x::TWorkArea* AreaFor(TDBFOpen* o) {
  if (o) return AreaOf(*o);
  x::TWorkArea* wa = x::WorkAreas().Current();
  return wa && wa->Used() ? wa : nullptr;
}

// --- the function list dialog --------------------------------------------------------------------------

// The function list: NAME / DESCRIPTION; Enter, a double click or OK inserts the chosen one. Answers the
// chosen entry.
std::optional<TFuncEntry> PickFunction(w::HWND owner) {
  // With no function list, it says so with the path it looked in, and answers nothing.
  const auto list = FUNCTIONLIST();
  if (!list) {
    w::MessageBox(owner, SETLANG("함수 파일이 없습니다.", "Can't find Function DBF") + "\n" + FUNCTIONLISTPATH(), SETLANG("확인", "Confirm"),
                  w::MB_OK | w::MB_ICONEXCLAMATION);
    return std::nullopt;
  }
  std::vector<std::vector<std::string>> rows;
  for (const auto& f : *list) rows.push_back({f.cName, f.cDescrip});
  std::optional<TFuncEntry> chosen;
  auto dlg = TQueryDialog::Make("GETFUNC");
  std::shared_ptr<kv::controls::TCBrowse> grid;
  auto take = [&](TQueryDialog& d) {
    // Before bStart has made the grid, or on a row out of range, nothing is chosen; the dialog
    // still ends with 1, so the caller sees an empty answer.
    const long long at = grid ? grid->nAt : 0;
    if (at >= 1 && at <= static_cast<long long>(list->size())) chosen = (*list)[static_cast<size_t>(at - 1)];
    d.End(1);
  };
  dlg->bStart = [&](TQueryDialog& d) {
    w::SetWindowText(d.hWnd, SETLANG("함수", "Functions"));
    grid = d.Grid(101, {SETLANG("항 목", "NAME"), SETLANG("내 용", "DESCRIPTION")}, {110, 290}, {false, false}, &rows,
                  cls::KV_FONT(10));
    OnChoose(*grid, [&] { take(d); });
    // A typed character moves to the first function that begins with it.
    grid->bKeyChar = [&](int nKey, int) -> cls::Reply {
      // Key codes outside 30..176 are passed on; only those in range search the names.
      if (nKey < 30 || nKey > 176) return cls::kNil;
      const char c = static_cast<char>(std::tolower(nKey));
      for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i][0].empty() && std::tolower(static_cast<unsigned char>(rows[i][0][0])) == c) {
          // The grid is moved by steps from the top: the match at index i takes i GoDown calls, so
          // a match at index 3 ends on row 4.
          grid->GoTop();
          for (size_t k = 0; k < i; ++k) grid->GoDown();
          break;
        }
      // A key with no matching name is still taken, and the row stays where it was.
      return cls::Reply::Num(0);
    };
    grid->SetFocus();
    d.lFocusSet = true;
  };
  dlg->bCommand = [&](TQueryDialog& d, int id, int code) {
    if (code == 0 && id == 1) {
      take(d);
      return true;
    }
    return false;
  };
  dlg->Run();
  return chosen;
}

// One function object for the whole program, empty until SETQUERYPICK3 installs one.
TQueryPick3& Pick3() {
  static TQueryPick3 fn;
  return fn;
}

// The duplicate question of a saved query: 1 overwrite, 2 append, 3 cancel.
int AskDuplicate() {
  const std::string title = SETLANG("검색 파일", "Duplicate Query?");
  const std::string text = SETLANG("검색 내용이 동일합니다. 겹쳐쓰시겠습니까?",
                                   "A query with the same description was found for this database.\r\nDo you wish to "
                                   "overwrite the existing query or append a new one?");
  // An installed three-way picker gets the three button labels and its answer is used as given.
  // Otherwise Yes/No/Cancel map to 1/2/3, and closing the box counts as cancel.
  if (Pick3())
    return Pick3()(title, text, SETLANG("겹침", "Overwrite"), SETLANG("추가", "Append"), SETLANG("취소", "Cancel"));
  switch (w::MessageBox(0, text, title, w::MB_YESNOCANCEL | w::MB_ICONQUESTION)) {
    case w::IDYES: return 1;
    case w::IDNO: return 2;
    default: return 3;
  }
}

std::string TableFile(const TDBFOpen& o) { return o.cDBFName; }

// Only '/' separates folders here. A path with none gives ".", so "a.dbf" yields "." and
// "data/a.dbf" yields "data"; a path like "/a.dbf" yields an empty string.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string Trimmed(const std::string& s) { return x::ALLTRIM(s); }

}  // namespace

// Puts the new picker in place and hands back the one it replaced, so a caller can put the old one
// back later.
TQueryPick3 SETQUERYPICK3(TQueryPick3 fn) { return std::exchange(Pick3(), std::move(fn)); }

// --- the expression check on an entry --------------------------------------------------------------------

bool CHKEXPR(w::HWND hEdit, bool lShow, const std::string& cType, x::TWorkArea* wa) {
  // The check is made on the entry's current text by the text overload of CHKEXPR.
  const std::string text = w::GetWindowText(hEdit);
  const bool ok = CHKEXPR(text, lShow, cType, wa);
  // A refused text is replaced by as many spaces as it had characters. This is how a caller can
  // tell afterwards that the entry was refused.
  if (!ok) w::SetWindowText(hEdit, std::string(text.size(), ' '));
  return ok;
}

// --- the expression builder ------------------------------------------------------------------------------

std::string EXPBUILDER(TDBFOpen* o, const std::string& cTitle, const std::string& cExpr, const std::string& cType,
                       bool lAllRecords) {
  x::TWorkArea* wa = AreaFor(o);
  // Each insertion first pushes the entry's whole text, so Undo (122) restores the text as it was
  // before the last inserted piece.
  std::vector<std::string> undo;
  std::string result;
  // Button id to the text it inserts at the caret; the logical operators carry spaces on both
  // sides so they never run into their neighbours.
  const std::vector<std::pair<int, std::string>> inserts = {
      {103, "="},    {104, "<>"}, {105, "+"}, {106, "("},        {107, ".T."},     {108, "<"},      {109, ">"},
      {110, "-"},    {111, ")"},  {112, ".F."}, {113, "<="},     {114, ">="},      {115, "*"},      {116, "/"},
      {117, "$"},    {118, " .AND. "}, {119, " .OR. "}, {120, " .NOT. "}, {124, "\""}, {125, "!"},   {126, " "},
      {127, ","},    {128, ":"}};
  auto dlg = TQueryDialog::Make("EXPBUILDER");
  // Saves the old text for undo and moves the focus to the entry, so the inserted text lands at
  // its caret or over its selection.
  auto insert = [&](TQueryDialog& d, const std::string& t) {
    const w::HWND e = d.Item(101);
    undo.push_back(w::GetWindowText(e));
    w::SetFocus(e);
    ReplaceSelection(e, t);
  };
  // A failure on some record of the table (or one that does not compile), told with the runtime's reason;
  // false when there is none, or it is not asked.
  auto failsOnARecord = [&](const std::string& text) {
    // The record-by-record test runs only when lAllRecords asks for it and there is a table.
    if (!lAllRecords || !wa) return false;
    const std::optional<TExprFailure> f = EXPRFAILURE(*wa, text, cType);
    if (f) EXPRFAILUREBOX(text, *f);
    return f.has_value();
  };
  // True when the text may be used; otherwise what is wrong has been said (with lShow also that it is right).
  auto checked = [&](const std::string& text, bool lShow) {
    const TExprCheck c = CHECKEXPRESSION(text, cType, wa);
    // A text of the wrong type skips the record-by-record test, which would only repeat the
    // failure. Its message comes from CHKEXPR below.
    if (c != TExprCheck::WrongType && failsOnARecord(text)) return false;
    // An invalid text always has its reason shown, even when lShow is false; a valid text is
    // confirmed only when lShow asks for it.
    return CHKEXPR(text, lShow || c == TExprCheck::Invalid, cType, wa);
  };
  auto check = [&](TQueryDialog& d) { checked(d.Text(101), true); };
  auto accept = [&](TQueryDialog& d) {
    const std::string text = d.Text(101);
    if (!checked(text, false)) {
      // The text stays in the entry to be mended.
      w::SetFocus(d.Item(101));
      return;
    }
    // The answer is the trimmed text. Only a non-empty answer goes into the history, and a dialog
    // closed in any other way leaves the answer empty.
    result = Trimmed(text);
    if (!result.empty()) EXPRHISTORYADD(result);
    d.End(1);
  };
  dlg->bStart = [&](TQueryDialog& d) {
    w::SetWindowText(d.hWnd, cTitle);
    d.SetText(101, Trimmed(cExpr));
    // Field names are listed in field order, so list position n is field n+1.
    if (wa)
      for (int i = 1; i <= wa->FieldCount(); ++i)
        w::SendMessage(d.Item(102), w::LB_ADDSTRING, 0, reinterpret_cast<w::LPARAM>(wa->FieldName(i).c_str()));
    for (const auto& h : EXPRHISTORY())
      w::SendMessage(d.Item(129), w::CB_ADDSTRING, 0, reinterpret_cast<w::LPARAM>(h.c_str()));
    // The newest history entry, at index 0, starts out shown in the combo box.
    if (!EXPRHISTORY().empty()) w::SendMessage(d.Item(129), w::CB_SETCURSEL, 0);
    // "All records" belongs to the English filter's builder alone.
    w::ShowWindow(d.Item(130), cTitle == "Establish filter" ? w::SW_SHOW : w::SW_HIDE);
    w::SetFocus(d.Item(101));
    CaretToEnd(d.Item(101));
    d.lFocusSet = true;
  };
  dlg->bCommand = [&](TQueryDialog& d, int id, int code) {
    if (id == 102 && code == w::LBN_DBLCLK) {
      const int n = d.ListPos(102);
      // A double click with no table, or with no selected row (position -1), inserts nothing but
      // still counts as handled.
      if (wa && n >= 0) insert(d, wa->FieldName(n + 1));
      return true;
    }
    if (id == 129 && code == w::CBN_SELCHANGE) {
      const auto n = w::SendMessage(d.Item(129), w::CB_GETCURSEL);
      // A history entry replaces the whole text; it is not inserted, and no undo snapshot is
      // taken.
      if (n >= 0 && static_cast<size_t>(n) < EXPRHISTORY().size()) {
        d.SetText(101, EXPRHISTORY()[static_cast<size_t>(n)]);
        CaretToEnd(d.Item(101));
      }
      return true;
    }
    // Other notifications, for example EN_CHANGE from the entry, go on to the default handling.
    if (code != 0) return false;
    for (const auto& [bid, t] : inserts)
      if (id == bid) {
        insert(d, t);
        return true;
      }
    switch (id) {
      case 121: check(d); return true;
      case 122:
        if (undo.empty()) {
          // With nothing left to undo, it only beeps.
          Beep();
        } else {
          d.SetText(101, undo.back());
          undo.pop_back();
          w::SetFocus(d.Item(101));
          CaretToEnd(d.Item(101));
        }
        return true;
      case 123: {
        const w::HWND e = d.Item(101);
        const auto f = PickFunction(d.hWnd);
        if (!f) return true;
        // The name loses its last two characters before the parameters are added in parentheses. A
        // name shorter than two characters is kept whole, and one of exactly two becomes empty.
        const std::string name = f->cName.size() >= 2 ? f->cName.substr(0, f->cName.size() - 2) : f->cName;
        insert(d, name + "(" + f->cParams + ")");
        if (!f->cParams.empty()) {
          // The first parameter selected, to be typed over.
          w::DWORD from = 0, to = 0;
          w::SendMessage(e, w::EM_GETSEL, reinterpret_cast<w::WPARAM>(&from), reinterpret_cast<w::LPARAM>(&to));
          const std::string t = w::GetWindowText(e);
          // The caret now sits after the inserted call, so the search for '(' runs back from just
          // before it. For example, after inserting "SUBSTR(cExp,n)" the text between that '(' and
          // the next ',' is selected, which is "cExp".
          const size_t open = t.rfind('(', to > 0 ? to - 1 : 0);
          if (open != std::string::npos) {
            // With no ',' or ')' after the '(', the selection runs to the end of the text.
            const size_t end = t.find_first_of(",)", open + 1);
            w::SendMessage(e, w::EM_SETSEL, open + 1, static_cast<w::LPARAM>(end == std::string::npos ? t.size() : end));
          }
        }
        return true;
      }
      case 130:
        // The entry is set to .t., which is true for every record, and then accepted through the
        // same checks as OK.
        d.SetText(101, ".t.");
        accept(d);
        return true;
      case 1: accept(d); return true;
      default: return false;
    }
  };
  dlg->Run();
  return result;
}

// --- running, saving and loading queries -----------------------------------------------------------------

bool RUNQUERY(TDBFOpen& o, const std::string& cExpr) {
  const std::string cond = Trimmed(cExpr);
  // A blank condition applies no filter and answers false.
  if (cond.empty()) return false;
  return detail::ApplyFilter(o, cond, SETLANG("검색자료", "Filtered"));
}

bool SAVEQUERY(TDBFOpen& o, const std::string& cExpr, const std::string& cDesc) {
  // With no table window, the dialogs and boxes have no owner.
  const w::HWND owner = o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{};
  const std::string desc = GETMISC(SETLANG("검색자료 기술", "Query Description"),
                                   SETLANG("검색자료에 대한 간략한 설명: ", "Enter a brief description: "), cDesc);
  // An empty description cancels the save with a short notice, before any file is asked for.
  if (desc.empty()) {
    MOMENT(SETLANG("파일 저장 취소", "Enter Query Description"));
    return false;
  }
  w::OpenFileName ofn;
  ofn.owner = owner;
  ofn.filters = {{SETLANG("검색 파일 (*.dbq)", "Db Queries (*.dbq)"), "*.dbq"}, {SETLANG("모든 파일 (*.*)", "All Files (*.*)"), "*.*"}};
  ofn.title = SETLANG("파일 저장", "Save Query");
  // The SaveDir setting decides where the file dialog opens; without it, the dialog opens in the
  // table's own folder.
  ofn.initialDir = kv::common::GETINI("Settings", "SaveDir", FolderOf(TableFile(o)));
  if (!w::GetSaveFileName(ofn) || ofn.file.empty()) return false;
  const std::string file = QUERYFILENAME(ofn.file);
  std::error_code ec;
  // The error_code form answers false instead of throwing when a path does not exist. A new query
  // file therefore passes, and only a path that is the open table itself is refused.
  if (std::filesystem::equivalent(file, TableFile(o), ec)) {
    w::MessageBox(owner, SETLANG("현재 사용 중인 파일입니다.", "You can not save to the currently open database!"),
                  SETLANG("파일 저장 오류", "Save Query Error"), w::MB_OK | w::MB_ICONEXCLAMATION);
    return false;
  }
  // When a query with the same description already exists, the save asks AskDuplicate whether to
  // overwrite, append or cancel.
  const TQueryFileResult r = QUERYSAVE(file, TableFile(o), desc, cExpr, AskDuplicate);
  // The table's work area is made current again whatever the save did, before the result is
  // reported.
  if (x::TWorkArea* wa = AreaOf(o)) x::WorkAreas().Select(wa->Number());
  if (r.status != TQueryFileStatus::Done) {
    QUERYALERT(r, file);
    return false;
  }
  MOMENT(SETLANG("검색 파일 저장...", "Query Saved"));
  return true;
}

std::optional<TQueryRecord> LOADQUERY(TDBFOpen& o) {
  const w::HWND owner = o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{};
  w::OpenFileName ofn;
  ofn.owner = owner;
  ofn.filters = {{SETLANG("검색 파일 (*.dbq)", "Db Queries (*.dbq)") + " ", "*.dbq"},
                 {SETLANG("모든 파일 (*.*)", "All Files (*.*)") + " ", "*.*"}};
  ofn.title = SETLANG("검색파일 선택", "Select a Query to Load");
  ofn.initialDir = kv::common::GETINI("Settings", "SaveDir", FolderOf(TableFile(o)));
  if (!w::GetOpenFileName(ofn) || ofn.file.empty()) return std::nullopt;
  const std::string file = ofn.file;
  TQueryFileResult r = QUERYREAD(file);
  auto reselect = [&] {
    if (x::TWorkArea* wa = AreaOf(o)) x::WorkAreas().Select(wa->Number());
  };
  reselect();
  if (r.status != TQueryFileStatus::Done) {
    QUERYALERT(r, file);
    return std::nullopt;
  }
  // The table's bare file name is cut or padded to 12 characters and trailing spaces trimmed, the
  // same width a stored query name is compared at. For example "customers_2020.dbf" becomes
  // "customers_20".
  const size_t slash = TableFile(o).find_last_of('/');
  const std::string table =
      x::TRIM(x::PADR(slash == std::string::npos ? TableFile(o) : TableFile(o).substr(slash + 1), 12));
  std::vector<std::vector<std::string>> rows;
  auto fill = [&] {
    rows.clear();
    for (const auto& q : r.aQueries) rows.push_back({q.cFile, q.cDesc, q.cExpr});
  };
  fill();
  std::optional<TQueryRecord> loaded;
  std::shared_ptr<kv::controls::TCBrowse> grid;
  auto dlg = TQueryDialog::Make("DLG_RQBROW");
  // The record under the grid's row, or null before the grid exists or on an empty list.
  auto current = [&]() -> const TQueryRecord* {
    const long long at = grid ? grid->nAt : 0;
    return at >= 1 && at <= static_cast<long long>(r.aQueries.size()) ? &r.aQueries[static_cast<size_t>(at - 1)] : nullptr;
  };
  auto take = [&](TQueryDialog& d) {
    const TQueryRecord* q = current();
    if (!q) return;
    // Loading a query saved for another table needs a Yes. Any other answer keeps the list open.
    if (q->cFile != table &&
        w::MessageBox(d.hWnd,
                      SETLANG("검색 파일명이 최근에 사용한 파일과 다릅니다.\r\n사용하시겠습니까?",
                              "The query's filename does not match that of the currently loaded file.\r\nLoad it anyway?"),
                      SETLANG("파일명 다름", "Different Filename"), w::MB_YESNO | w::MB_ICONQUESTION) != w::IDYES)
      return;
    loaded = *q;
    d.End(1);
  };
  dlg->bStart = [&](TQueryDialog& d) {
    w::SetWindowText(d.hWnd, SETLANG("검색 파일", "Load Query") + " - " + file);
    const bool english = kv::common::NOW_LANG == kv::common::kLangEnglish;
    grid = d.Grid(101, {SETLANG("검색 파일", "Database"), SETLANG("파일 내용", "Description"), SETLANG("검색 내용", "Query Expression")},
                  {100, 358, 460}, {false, false, false}, &rows,
                  english ? cls::KV_FONT(12, "Courier New") : cls::KV_FONT(12));
    OnChoose(*grid, [&] { take(d); });
    grid->SetFocus();
    d.lFocusSet = true;
  };
  dlg->bCommand = [&](TQueryDialog& d, int id, int code) {
    if (code != 0) return false;
    if (id == 1) {
      take(d);
      return true;
    }
    if (id == 3) {
      const TQueryRecord* q = current();
      if (!q || w::MessageBox(d.hWnd, SETLANG("자료를 삭제하시겠습니까?", "Are you sure to delete this record?"),
                              SETLANG("삭제", "Delete"), w::MB_YESNO | w::MB_DEFBUTTON2 | w::MB_ICONQUESTION) != w::IDYES)
        return true;
      // The query is deleted by its record number in the query file. The list shown is then
      // replaced by the queries the delete answers with.
      const TQueryFileResult after = QUERYDELETE(file, q->nRec);
      reselect();
      r.aQueries = after.aQueries;
      fill();
      // The grid's row count must follow the refilled rows, or its bData would read rows that no
      // longer exist. It then goes back to the top.
      grid->SetArray(std::vector<std::vector<Value>>(rows.size()));
      grid->GoTop();
      grid->Refresh();
      return true;
    }
    return false;
  };
  dlg->Run();
  // Whatever way the dialog closed, the table's work area is made current again.
  reselect();
  return loaded;
}

// --- the query dialog ------------------------------------------------------------------------------------

void DATEENTRYMASK(w::HWND hEdit) {
  const std::string typed = w::GetWindowText(hEdit), masked = DATEMASKTEXT(typed);
  // Setting the text raises EN_CHANGE again, which calls this function once more. Once the text is
  // already in its mask, this return ends that round.
  if (masked == typed) return;
  w::DWORD from = 0, to = 0;
  w::SendMessage(hEdit, w::EM_GETSEL, reinterpret_cast<w::WPARAM>(&from), reinterpret_cast<w::LPARAM>(&to));
  std::size_t before = 0, at = 0;
  // Counts the digits before the caret in the typed text.
  for (std::size_t i = 0; i < std::min<std::size_t>(to, typed.size()); ++i) before += typed[i] >= '0' && typed[i] <= '9';
  // Walks the masked text until it has passed as many digits, so the caret stays after the same
  // digit. With typed "1203", the caret after "120", and a masked "12/03/", three digits are
  // passed and the caret lands at 4, after the '0'.
  for (std::size_t k = 0; at < masked.size() && k < before; ++at) k += masked[at] >= '0' && masked[at] <= '9';
  w::SetWindowText(hEdit, masked);
  w::SendMessage(hEdit, w::EM_SETSEL, at, static_cast<w::LPARAM>(at));
}

bool DBQUERY(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  x::WorkAreas().Select(wa->Number());
  std::vector<TQueryField> fields;
  for (int i = 1; i <= wa->FieldCount(); ++i) {
    const auto info = wa->FieldInfoAt(i);
    // Memo fields are queried as text; any type other than C, N, D or L is also treated as C.
    const char t = info.type == 'M' ? 'C' : info.type;
    fields.push_back({info.name, t == 'C' || t == 'N' || t == 'D' || t == 'L' ? t : 'C', info.len});
  }
  const std::vector<TComparison> comparisons = QUERYCOMPARISONS();
  TQueryText q;
  std::string lastDesc;
  bool ran = false;
  auto dlg = TQueryDialog::Make("QUERY");
  auto field = [&](TQueryDialog& d) -> const TQueryField* {
    const int n = d.ListPos(101);
    return n >= 0 && static_cast<size_t>(n) < fields.size() ? &fields[static_cast<size_t>(n)] : nullptr;
  };
  auto code = [&](TQueryDialog& d) -> std::string {
    const int n = d.ListPos(102);
    // With no comparison selected, "=" is used.
    return n >= 0 && static_cast<size_t>(n) < comparisons.size() ? comparisons[static_cast<size_t>(n)].cCode : "=";
  };
  auto show = [&](TQueryDialog& d) {
    d.SetText(118, q.Text());
    // Undo is enabled only while the query has a step to undo, and Save only while its text is not
    // blank.
    d.Enable(109, q.CanUndo());
    d.Enable(116, !Trimmed(q.Text()).empty());
  };
  // The text typed into the condition is the text clauses go on from.
  auto sync = [&](TQueryDialog& d) {
    const std::string typed = d.Text(118);
    // Hand edits to the condition are taken in before any clause is added or undone, so the next
    // step builds on the text as it now reads.
    if (typed != q.Text()) q.Set(typed, true);
  };
  auto chooseField = [&](TQueryDialog& d) {
    const TQueryField* f = field(d);
    const char t = f ? f->cType : 'C';
    // Only the value entry that fits the field's type is enabled; the two logical controls, 106
    // and 107, go together.
    d.Enable(103, t == 'C');
    d.Enable(104, t == 'N');
    d.Enable(105, t == 'D');
    d.Enable(106, t == 'L');
    d.Enable(107, t == 'L');
    if (t == 'C') d.SetText(103, "");
    if (t == 'N') d.SetText(104, "0");
    // Choosing a field resets its value entry; a date entry is set to the text DTOC gives for date
    // 0.
    if (t == 'D') d.SetText(105, x::DTOC(Value::Date(0)));
  };
  auto refuse = [&](TQueryDialog& d, const std::string& why) {
    Beep();
    w::MessageBox(d.hWnd, why, QUERYERRORCAPTION(), w::MB_OK | w::MB_ICONEXCLAMATION);
  };
  auto comparisonOk = [&](TQueryDialog& d) {
    const TQueryField* f = field(d);
    // With no field, or a comparison that suits the field's type, there is nothing to refuse.
    if (!f || QUERYCOMPARISONOK(f->cType, code(d))) return true;
    refuse(d, QUERYCOMPARISONERROR());
    return false;
  };
  auto append = [&](TQueryDialog& d, const std::string& piece) {
    sync(d);
    q.Append(piece);
    show(d);
  };
  dlg->bStart = [&](TQueryDialog& d) {
    w::SetWindowText(d.hWnd, SETLANG("자료 검색", "Query"));
    for (const auto& f : fields)
      w::SendMessage(d.Item(101), w::LB_ADDSTRING, 0, reinterpret_cast<w::LPARAM>(f.cName.c_str()));
    for (const auto& c : comparisons)
      w::SendMessage(d.Item(102), w::LB_ADDSTRING, 0, reinterpret_cast<w::LPARAM>(c.cText.c_str()));
    w::SendMessage(d.Item(101), w::LB_SETCURSEL, 0);
    // The list starts on its second comparison and on the first field.
    w::SendMessage(d.Item(102), w::LB_SETCURSEL, 1);
    w::SendMessage(d.Item(106), w::BM_SETCHECK, w::BST_CHECKED);
    // The text value entry takes at most 255 characters.
    w::SendMessage(d.Item(103), w::EM_LIMITTEXT, 255);
    chooseField(d);
    show(d);
  };
  dlg->bCommand = [&](TQueryDialog& d, int id, int nCode) {
    if (id == 101 && nCode == w::LBN_SELCHANGE) {
      chooseField(d);
      return true;
    }
    // The comparison is checked for the field's type as soon as its list is left, and again when a
    // clause is added.
    if (id == 102 && nCode == w::LBN_KILLFOCUS) {
      comparisonOk(d);
      return true;
    }
    // The date's digits go into its mask as they are typed (the caret after the last one typed) and when it
    // is left.
    if (id == 105 && (nCode == w::EN_CHANGE || nCode == w::EN_KILLFOCUS)) {
      DATEENTRYMASK(d.Item(105));
      return true;
    }
    if (id == 118 && nCode == w::EN_CHANGE) {
      d.Enable(116, !Trimmed(d.Text(118)).empty());
      return true;
    }
    if (nCode != 0) return false;
    switch (id) {
      case 108: {
        const TQueryField* f = field(d);
        // No field selected, or a comparison that does not suit it, adds nothing.
        if (!f || !comparisonOk(d)) return true;
        std::string value;
        switch (f->cType) {
          case 'N': value = d.Text(104); break;
          case 'D': value = DATEMASKTEXT(d.Text(105)); break;
          case 'L':
            // A logical value becomes 'T' or 'F' from the check box 106.
            value = w::SendMessage(d.Item(106), w::BM_GETCHECK) == w::BST_CHECKED ? 'T' : 'F';
            break;
          default: value = d.Text(103);
        }
        std::string error;
        const std::string clause = QUERYCLAUSE(*f, code(d), value, &error);
        // An empty clause means QUERYCLAUSE refused the value; its reason is shown and the query
        // is left as it was.
        if (clause.empty()) {
          refuse(d, error);
          return true;
        }
        append(d, clause);
        return true;
      }
      case 109:
        sync(d);
        q.Undo();
        show(d);
        return true;
      case 110: append(d, ".and. "); return true;
      case 111: append(d, ".or. "); return true;
      case 112: append(d, ".not. "); return true;
      case 113: append(d, "( "); return true;
      case 114: append(d, " ) "); return true;
      case 116:
        sync(d);
        // Only a non-blank, valid logical condition is saved; the last loaded description is
        // offered as the default.
        if (!Trimmed(q.Text()).empty() && CHKEXPR(q.Text(), true, "L", wa)) SAVEQUERY(o, q.Text(), lastDesc);
        // The table's area is made current again and the query dialog is brought back to the front
        // after the save dialogs.
        x::WorkAreas().Select(wa->Number());
        w::SetActiveWindow(d.hWnd);
        return true;
      case 117:
        if (auto loaded = LOADQUERY(o)) {
          lastDesc = loaded->cDesc;
          // The loaded expression replaces the query, with a trailing space so the next clause
          // does not run into it.
          q.Set(loaded->cExpr + " ");
          show(d);
        }
        w::SetActiveWindow(d.hWnd);
        return true;
      case 119:
        // Clearing the filter closes the dialog with 2, and DBQUERY answers false.
        FILTEROFF(o);
        d.End(2);
        return true;
      case 1:
        sync(d);
        // A blank or invalid condition keeps the dialog open with the focus on the condition;
        // otherwise the filter is applied and the dialog closes.
        if (!Trimmed(q.Text()).empty() && CHKEXPR(q.Text(), true, "L", wa)) {
          ran = RUNQUERY(o, q.Text());
          d.End(1);
        } else {
          w::SetFocus(d.Item(118));
        }
        return true;
      default: return false;
    }
  };
  dlg->Run();
  // The table is refreshed however the dialog closed.
  REFRESH(o);
  return ran;
}

// --- the field summary -----------------------------------------------------------------------------------

void SUMMARY(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return;
  x::WorkAreas().Select(wa->Number());
  // An empty list is taken as a table without numeric fields, and no dialog is shown.
  std::vector<TFieldSummary> fields = SUMMARYFIELDS(*wa);
  if (fields.empty()) {
    w::MessageBox(o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{},
                  SETLANG("숫자 변수가 없습니다.", "No numeric fields on this database file"),
                  SETLANG("기술통계", "Process aborted"), w::MB_OK | w::MB_ICONEXCLAMATION);
    return;
  }
  std::vector<std::vector<std::string>> rows;
  auto fill = [&] {
    rows.clear();
    for (size_t i = 0; i < fields.size(); ++i) {
      const TFieldSummary& f = fields[i];
      // Each row holds its 1-based number, the name, the count, then minimum, maximum, sum, mean
      // and standard deviation at the field's decimals. A final empty cell fills the narrow last
      // column.
      rows.push_back({std::to_string(i + 1), f.cName, SUMMARYCOUNT(f.n), SUMMARYNUMBER(f.nMin, f.nDec),
                      SUMMARYNUMBER(f.nMax, f.nDec), SUMMARYNUMBER(f.nSum, f.nDec), SUMMARYNUMBER(f.nMean, f.nDec),
                      SUMMARYNUMBER(f.nSD, f.nDec), ""});
    }
  };
  fill();
  // True while SUMCALC runs; commands other than edit notifications are ignored meanwhile.
  bool busy = false;
  // The condition was refused when its entry was left (and blanked): no computing on the blanks.
  bool refused = false;
  std::shared_ptr<kv::controls::TCBrowse> grid;
  // The smaller fonts the grid took to keep its columns in sight, ended with the dialog.
  std::vector<std::shared_ptr<cls::TFont>> fitted;
  // Null fonts are not kept; every kept font is ended once the dialog has closed.
  const auto fit = [&fitted](std::shared_ptr<cls::TFont> f) {
    if (f) fitted.push_back(std::move(f));
  };
  auto dlg = TQueryDialog::Make("SUMM");
  dlg->bStart = [&](TQueryDialog& d) {
    w::SetWindowText(d.hWnd, SETLANG("기술통계 ", "Descriptive Statistics"));
    const bool korean = kv::common::NOW_LANG != kv::common::kLangEnglish;
    grid = d.Grid(108,
                  {SETLANG("번호", "N."), SETLANG("변수", "Name"), SETLANG("자료수", "Number"), SETLANG("최소값", "Minimum"),
                   SETLANG("최대값", "Maximum"), SETLANG("합  계", "Sum"), SETLANG("평  균", "Average"),
                   SETLANG("표준편차", "S.D."), ""},
                  {55, 80, 80, 100, 100, 100, 100, 100, 20}, {true, false, true, true, true, true, true, true, false}, &rows,
                  korean ? cls::KV_FONT(12, kv::common::CP949TEXT("굴림")) : nullptr);
    fit(grid->FitColumnsInSight(rows, d.hWnd, {102, 1, 2}, {101}));
    // The progress bar runs from 0 to 100 percent.
    w::SendMessage(d.Item(109), w::PBM_SETRANGE32, 0, 100);
  };
  // The HWND form of CHKEXPR blanks the entry when it refuses the condition.
  auto condOk = [&](TQueryDialog& d) { return CHKEXPR(d.Item(101), false, "L", wa); };
  dlg->bCommand = [&](TQueryDialog& d, int id, int code) {
    if (id == 101 && code == w::EN_KILLFOCUS) {
      // The check on leaving the entry is skipped during a computation; otherwise it records
      // whether the condition was refused.
      if (!busy) refused = !condOk(d);
      return true;
    }
    if (code != 0) return false;
    // Commands that arrive during the computation are taken and ignored.
    if (busy) return true;  // no closing while computing
    switch (id) {
      case 102: {
        const std::string e = EXPBUILDER(&o, SETLANG("통계조건", "Statistics FOR condition..."), d.Text(101), "L");
        // A cancelled builder answers an empty string, and the condition keeps its text.
        if (!e.empty()) d.SetText(101, e);
        return true;
      }
      case 1: {
        // A refused condition has already been blanked, so nothing is computed. The flag is
        // cleared so the next OK checks again.
        if (refused || !condOk(d)) {
          refused = false;
          w::SetFocus(d.Item(101));
          return true;
        }
        busy = true;
        int64_t lastPct = -1;
        int64_t met = 0;
        try {
          met = SUMCALC(*wa, d.Text(101), fields, [&](int64_t done, int64_t total) {
            // The percent is whole records done out of the total, for example 250 of 1000 gives
            // 25. An empty total counts as 100.
            const int64_t pct = total > 0 ? done * 100 / total : 100;
            // The bar is only told of a change of percent, at most 101 times, rather than once per
            // record.
            if (pct != lastPct) {
              lastPct = pct;
              w::SendMessage(d.Item(109), w::PBM_SETPOS, static_cast<w::WPARAM>(pct));
            }
          });
        } catch (const x::KvError& e) {
          // On a database error the computation stops, the bar goes back to 0 and the grid keeps
          // its old figures.
          busy = false;
          DBFALERT(e);
          w::SendMessage(d.Item(109), w::PBM_SETPOS, 0);
          return true;
        }
        busy = false;
        fill();
        // Large figures widen their columns, and the dialog with them (the grid's font smaller where the
        // screen is too narrow): a figure cut by the grid's edge would show marks instead of its digits.
        fit(grid->FitColumnsInSight(rows, d.hWnd, {102, 1, 2}, {101}));
        grid->Refresh();
        Beep();
        // When no record met the condition, a notice says so after the beep.
        if (met == 0) MOMENT(SETLANG("조건에 맞는 자료가 없습니다.", "No record meet the condition"));
        w::SendMessage(d.Item(109), w::PBM_SETPOS, 0);
        return true;
      }
      default: return false;
    }
  };
  dlg->Run();
  for (const auto& f : fitted) f->End();
}

}  // namespace kv::data
