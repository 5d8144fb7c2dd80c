// The structure editor "DBFSTRU" and the rebuild of a window's table.
#include "data/structure_editor.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "common/files.h"
#include "common/globals.h"
#include "common/lang.h"
#include "controls/grid/browse.h"
#include "data/dbwindow.h"
#include "data/dbwindow_internal.h"
#include "data/heading_file.h"
#include "data/shared_use.h"
#include "data/table_alerts.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/paths.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"
#include "source/classes/btnbmp.h"
#include "source/classes/dialog.h"

namespace kv::data {
namespace {

namespace w = kv::win;
namespace x = kv::xbase;
namespace cls = kv::classes;
using detail::AreaOf;
using kv::common::SETLANG;
using x::Value;

TStruPrinter& StruPrinter() {
  static TStruPrinter fn;
  return fn;
}

std::string StruCaption() { return SETLANG("자료구조 변경", "Data Structure"); }

// The comparison's questions as boxes with the caption "Data Structure".
ops::TStruAsk BoxAsk() {
  ops::TStruAsk a;
  a.bMoment = [](const std::string& t) { MOMENT(t); };
  a.bAlert = [](const std::string& t) { w::MessageBox(0, t, StruCaption(), w::MB_OK | w::MB_ICONEXCLAMATION); };
  a.bYesNo = [](const std::string& t) {
    return w::MessageBox(0, t, StruCaption(), w::MB_YESNO | w::MB_ICONQUESTION) == w::IDYES;
  };
  a.bNoYes = [](const std::string& t) {
    return w::MessageBox(0, t, StruCaption(), w::MB_YESNO | w::MB_DEFBUTTON2 | w::MB_ICONQUESTION) == w::IDYES;
  };
  return a;
}

bool SamePath(const std::string& a, const std::string& b) { return x::UPPER(a) == x::UPPER(b); }

// Every database window of the frame that shows the file is closed (its caption names the file from its
// eleventh character, as the window list reads it).
void CloseFileWindows(const std::string& cFile) {
  auto& hooks = detail::Hooks();
  auto frame = hooks.frame ? hooks.frame() : nullptr;
  if (!frame || !frame->oWndClient || !frame->oWndClient->hWnd) return;
  std::vector<cls::PWindow> shown;
  for (w::HWND h = w::GetWindow(frame->oWndClient->hWnd, w::GW_CHILD); h; h = w::GetWindow(h, w::GW_HWNDNEXT)) {
    const std::string caption = w::GetWindowText(h);
    if (caption.size() > 10 && SamePath(x::ALLTRIM(caption.substr(10)), cFile))
      if (cls::PWindow win = cls::OWNDFROMHWND(h)) shown.push_back(win);
  }
  for (const auto& win : shown) win->End();
}

}  // namespace

TStruPrinter SETSTRUPRINTER(TStruPrinter fn) { return std::exchange(StruPrinter(), std::move(fn)); }

// The heading file is marked before the window closes, so that the close drops it.
std::string REBUILT(TDBFOpen& o) {
  const std::string file = o.cDBFName;
  // not in place: an empty file that marks the table rebuilt
  std::ofstream(CGETHDMNAME(file), std::ios::binary | std::ios::trunc);
  if (o.oDbfWnd) o.oDbfWnd->End();
  if (x::TWorkArea* wa = AreaOf(o)) x::WorkAreas().CloseArea(wa->Number());
  CloseFileWindows(file);
  return file;
}

namespace {

// The restructure itself on the window's table, exclusively; refusals and failures told, the values that
// did not fit listed.
bool Rebuild(TDBFOpen& o, const std::vector<ops::TNewField>& fields, const std::function<void(uint32_t)>& bMeter) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  x::TRestructured done;
  const ops::TOpResult r = ops::Restructure(*wa, fields, &done, bMeter);
  if (!r.Ok()) {
    ops::Alert(r);
    return false;
  }
  if (done.lostCount)
    w::MessageBox(0, SETLANG("맞지 않는 값은 지워졌습니다:\r\n", "Values that did not fit were left blank:\r\n") +
                         ops::LostValuesText(done),
                  StruCaption(), w::MB_OK | w::MB_ICONEXCLAMATION);
  return true;
}

}  // namespace

std::optional<std::string> DBFMODIF(TDBFOpen& o, std::vector<ops::TNewField> aFields,
                                    std::optional<ops::TStruMode> mode, const std::function<void(uint32_t)>& bMeter) {
  if (aFields.empty()) {
    MOMENT(SETLANG("빈 자료 구조입니다", "Empty structure, impossible to continue"));
    return std::string();
  }
  // Alone for the rebuild; a cancel or a failure leaves the table as the window held it.
  TAloneForCommand alone(o, SETLANG("구조를 바꾸지 않았습니다.", "The structure was not changed."));
  if (!alone.Held()) return std::string();
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return std::string();
  if (!mode) mode = ops::CheckStru(*wa, aFields, BoxAsk());
  if (*mode == ops::TStruMode::Cancel) return std::nullopt;
  if (!Rebuild(o, aFields, bMeter)) return std::string();
  alone.Release();  // the rebuilt table opens in a new window
  return REBUILT(o);
}

std::string STRUMODIF(TDBFOpen& o, const std::vector<ops::TNewField>& aFields) {
  return DBFMODIF(o, aFields, ops::TStruMode::Append).value_or(std::string());
}

std::string DBFCREATE(const std::vector<x::TFieldSpec>& aStruct, std::string cFile) {
  if (aStruct.empty()) {
    w::MessageBox(0, SETLANG("빈 자료 구조입니다", "Empty structure, impossible to create file"),
                  SETLANG("데이터베이스 생성", "Creation of a new DBF file"), w::MB_OK | w::MB_ICONEXCLAMATION);
    return {};
  }
  cFile = x::ALLTRIM(cFile);
  if (cFile.empty() || cFile.find_first_of("*?") != std::string::npos) return {};
  const std::string base = cFile.substr(cFile.find_last_of('/') + 1);
  if (base.find('.') == std::string::npos) cFile += ".dbf";
  if (kv::sys::FileExists(cFile)) {
    if (w::MessageBox(0, SETLANG("동일한 파일명이 존재합니다. 겹쳐쓰시겠습니까?", "That File already exists - Overwrite it?"),
                      SETLANG("확인", "Confirm"), w::MB_YESNO | w::MB_DEFBUTTON2 | w::MB_ICONQUESTION) != w::IDYES)
      return {};
    CloseFileWindows(cFile);
  }
  try {
    x::DbCreate(cFile, aStruct);
  } catch (const x::KvError& e) {
    DBFALERT(e);
    return {};
  }
  return cFile;
}

namespace {

// The save dialog of Create: the program folder while a table is browsed, else the data folder.
std::string AskNewFile(bool lBrowsed, w::HWND owner) {
  w::OpenFileName ofn;
  ofn.owner = owner;
  ofn.filters = {{SETLANG("기본 DBF", "Standard DBF") + " (*.dbf) ", "*.dbf"},
                 {SETLANG("모든 파일", "Any file") + " (*.*) ", "*.*"}};
  ofn.title = SETLANG("데이터베이스 생성", "Creation of a new DBF file");
  ofn.initialDir = lBrowsed ? kv::common::DIRPRG() : kv::common::CPATHNOSLASH(kv::common::NOW_DRIVE);
  if (!w::GetSaveFileName(ofn)) return {};
  return ofn.file;
}

enum TCol { kColNo = 1, kColName, kColType, kColLen, kColDec };

class TStruDialog : public cls::TDialog {
 public:
  static constexpr int kEditNext = 900;  // posted to itself: open the editor of nNextRow, nNextCol
  std::shared_ptr<TDBFOpen> oSelf;
  bool lEdit = true;
  std::vector<ops::TNewField> aRows;
  std::vector<x::TFieldSpec> aOld;  // the table's structure (empty for a new table)
  std::vector<std::string> aKeys;   // key expressions of the table's open orders
  std::shared_ptr<kv::controls::TCBrowse> oBrw;
  std::string cResult;
  int nNextRow = 0, nNextCol = 0;
  bool lNewRow = false;  // the row being named was just added

  static std::shared_ptr<TStruDialog> Make() {
    auto d = std::make_shared<TStruDialog>();
    d->cResName = "DBFSTRU";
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

  int Row() const { return oBrw ? static_cast<int>(oBrw->nAt) : 0; }
  bool HasRow(int r) const { return r >= 1 && r <= static_cast<int>(aRows.size()); }
  x::TFieldSpec& Spec(int r) { return aRows[static_cast<size_t>(r - 1)].spec; }

  // The eight buttons: a picture with its caption beside it (the caption's letter is its Alt key) and the
  // caption again as the tooltip; bound before the dialog starts.
  std::vector<std::shared_ptr<cls::TBtnBmp>> aBtns;
  void MakeButtons() {
    static const struct {
      const char *picture, *ko, *en;
    } btns[] = {{"M_NEW", "추가", "&Add"},       {"M_TEXTBOX", "편집", "&Edit"}, {"M_FUNC", "삽입", "&Insert"},
                {"M_DEL", "삭제", "&Delete"},    {"M_CREATE", "생성", "&Create"}, {"M_CONFIG", "저장", "&Modify"},
                {"M_PRINTER", "인쇄", "&Print"}, {"M_EXIT", "취소", "Cancel"}};
    std::weak_ptr<TStruDialog> weak = std::static_pointer_cast<TStruDialog>(Self());
    for (int i = 0; i < 8; ++i) {
      const int id = 101 + i;
      const std::string picture = id == 105 && !lEdit ? "M_CREATE2" : btns[i].picture;
      const std::string caption = SETLANG(btns[i].ko, btns[i].en);
      auto b = cls::TBtnBmp::ReDefine(id, picture, "", [weak, id](cls::TBtnBmp&) {
        if (auto d = weak.lock()) d->Button(id);
      }, std::static_pointer_cast<cls::TDialog>(Self()), caption);
      b->nLayout = 4;  // the caption right of the picture
      b->cToolTip = SETLANG(btns[i].ko, btns[i].en + (btns[i].en[0] == '&' ? 1 : 0));
      b->nHelpId = 6 + i;
      aBtns.push_back(b);
    }
    nHelpId = 5;
  }

  bool Initiate(w::HWND hFocus, w::HWND hDlg) override {
    TDialog::Initiate(hFocus, hDlg);
    w::SetWindowText(hWnd, oSelf ? SETLANG("자료 구조", "File Structure") : SETLANG("Database 생성", "New DBF file structure"));
    for (const auto& b : aBtns) {
      w::SetWindowText(b->hWnd, b->cCaption);  // where the Alt keys are looked up
      if (b->nId <= 106 && (!lEdit || (b->nId == 106 && !oSelf))) b->Disable();
    }
    MakeGrid();
    return false;
  }

  void MakeGrid() {
    kv::controls::TCBrowse::Args a;
    a.oFont = oFont;
    oBrw = kv::controls::TCBrowse::NewOnPlace(Self(), 110, a);
    const struct {
      const char *ko, *en;
      int align;
    } heads[] = {{" 번호 ", " N. ", 2},           {" 필드명        ", " Name          ", 0},
                 {" 형태  ", " Type  ", 1},        {"  길이 ", " Length  ", 2},
                 {" 소수점 ", " Dec  ", 2},         {"", "", 0}};
    for (int c = 0; c < 6; ++c) {
      kv::controls::TCColumn::Args ca;
      ca.cHeading = SETLANG(heads[c].ko, heads[c].en);
      ca.uAlign = Value::Int(heads[c].align);
      if (c == 5) ca.nWidth = 10;
      auto col = kv::controls::TCColumn::New(ca);
      col->bData = [this, c](const Value*) -> Value { return Value::Char(Cell(c + 1)); };
      oBrw->AddColumn(col);
    }
    oBrw->SetArray(std::vector<std::vector<Value>>(aRows.size()));
    oBrw->Create();
    oBrw->bKeyDown = [this](int nKey, int) -> cls::Reply { return Key(nKey) ? cls::Reply::Num(0) : cls::kNil; };
    oBrw->bLDblClick = [this](int, int nCol, int) -> cls::Reply {
      if (lEdit && HasRow(Row())) Edit(Row(), oBrw->nAtCol(nCol));
      return cls::Reply::Num(0);
    };
    oBrw->SetFocus();
  }

  std::string Cell(int c) {
    const int r = Row();
    if (!HasRow(r)) return {};
    const x::TFieldSpec& f = Spec(r);
    switch (c) {
      case kColNo: return std::to_string(r);
      case kColName: return f.name;
      case kColType: return std::string(1, f.type);
      case kColLen: return std::to_string(f.len);
      case kColDec: return std::to_string(f.dec);
      default: return {};
    }
  }

  // The grid over the rows again, standing on row r.
  void Reload(int r) {
    // The grid paints a row only while its array holds one; the cells themselves come from aRows.
    oBrw->aArray.resize(aRows.size());
    oBrw->nLen = static_cast<long long>(aRows.size());
    oBrw->GoTop();
    for (int i = 1; i < r && i < static_cast<int>(aRows.size()); ++i) oBrw->GoDown();
    oBrw->Refresh();
  }

  bool AllNamed() {
    for (const auto& f : aRows)
      if (x::ALLTRIM(f.spec.name).empty()) {
        MOMENT(SETLANG("필드명을 입력하십시오", "Empty names not allowed"));
        return false;
      }
    return true;
  }

  // A row whose table field is part of an open order's key keeps its name, type and size.
  bool InKey(int r) {
    const int from = aRows[static_cast<size_t>(r - 1)].nFrom;
    if (from < 1 || from > static_cast<int>(aOld.size())) return false;
    const std::string name = aOld[static_cast<size_t>(from - 1)].name;
    if (!ops::FieldInKey(name, aKeys)) return false;
    w::MessageBox(hWnd, ops::FieldInKeyText(name), SETLANG("자료 구조: ", "Structure of ") + (oSelf ? oSelf->cAlias : ""),
                  w::MB_OK | w::MB_ICONEXCLAMATION);
    return true;
  }

  void AddRow(int nAt) {
    const ops::TNewField blank{{"", 'C', 10, 0}, 0};
    if (nAt < 1 || nAt > static_cast<int>(aRows.size())) {
      aRows.push_back(blank);
      nAt = static_cast<int>(aRows.size());
    } else {
      aRows.insert(aRows.begin() + (nAt - 1), blank);
    }
    Reload(nAt);
    lNewRow = true;
    Edit(nAt, kColName);
  }

  void DeleteRow(int r) {
    if (!HasRow(r) || InKey(r)) return;
    aRows.erase(aRows.begin() + (r - 1));
    Reload(std::min(r, static_cast<int>(aRows.size())));
  }

  // The cell editor over a column of row r; the value is checked when it closes, and Enter moves on.
  void Edit(int r, int c) {
    if (!HasRow(r)) return;
    Reload(r);
    x::TFieldSpec& f = Spec(r);
    if (c == kColType || c == kColName || ((c == kColLen) && (f.type == 'C' || f.type == 'N')) ||
        (c == kColDec && f.type == 'N')) {
      Value v;
      std::string pic;
      std::vector<std::string> items;
      if (c == kColName) v = Value::Char(x::PADR(f.name, 10)), pic = "@K !!!!!!!!!!";
      if (c == kColType) v = Value::Char(std::string(1, f.type)), pic = "!", items = {"C", "N", "D", "L", "M"};
      // The first key typed replaces the shown size, as a new value is typed whole.
      if (c == kColLen) v = Value::Char(std::to_string(f.len)), pic = "@K 99999";
      if (c == kColDec) v = Value::Char(std::to_string(f.dec)), pic = "@K 99";
      oBrw->EditCol(c, v, pic, [this, r, c](const Value& uNew, int nKey) { Edited(r, c, uNew, nKey); }, items);
      return;
    }
    kv::controls::TONE(100, 1);
  }

  void EditNext(int r, int c) {
    nNextRow = r, nNextCol = c;
    w::PostMessage(hWnd, w::WM_COMMAND, kEditNext, 0);
  }

  void Edited(int r, int c, const Value& uNew, int nKey) {
    if (!HasRow(r)) return;
    const bool wasNew = lNewRow;
    lNewRow = false;
    x::TFieldSpec& f = Spec(r);
    if (uNew.IsNil()) {
      // Given up: a row added and left unnamed goes, unless it is the last.
      if (x::ALLTRIM(f.name).empty() && r < static_cast<int>(aRows.size())) DeleteRow(r);
      return;
    }
    const std::string text = x::UPPER(x::ALLTRIM(uNew.Str()));
    x::TFieldSpec n = f;
    ops::TFieldCheck check;
    if (c == kColName) {
      if (text.empty() && wasNew && r < static_cast<int>(aRows.size())) {
        DeleteRow(r);
        return;
      }
      n.name = text;
      std::vector<x::TFieldSpec> st;
      for (const auto& row : aRows) st.push_back(row.spec);
      check = ops::CheckName(text, st, r);
    } else if (c == kColType) {
      check = ops::CheckType(text);
      if (check.ok) {
        n.type = text[0];
        if (n.type == 'L') n.len = 1;
        if (n.type == 'D') n.len = 8;
        if (n.type == 'M') n.len = 10;
        if (n.type != 'N') n.dec = 0;
        if ((n.type == 'C' || n.type == 'N') && f.type != 'C' && f.type != 'N') n.len = 10;
      }
    } else if (c == kColLen) {
      n.len = std::atoi(text.c_str());
      check = ops::CheckLength(n.type, n.len);
      if (check.ok && n.type == 'N' && n.dec > 0) check = ops::CheckDecimals(n.len, n.dec);
    } else if (c == kColDec) {
      n.dec = std::atoi(text.c_str());
      check = ops::CheckDecimals(n.len, n.dec);
    }
    if (!check.ok) {
      MOMENT(check.cText);
      if (c == kColName) lNewRow = wasNew;
      EditNext(r, c);
      return;
    }
    const bool changed = n.name != f.name || n.type != f.type || n.len != f.len || n.dec != f.dec;
    if (changed && InKey(r)) {
      oBrw->Refresh();
      return;
    }
    f = n;
    oBrw->Refresh();
    if (nKey != w::VK_RETURN) return;
    int next = 0;
    if (c == kColName) next = kColType;
    else if (c == kColType && (f.type == 'C' || f.type == 'N')) next = kColLen;
    else if (c == kColLen && f.type == 'N') next = kColDec;
    if (next) EditNext(r, next);
    else if (r < static_cast<int>(aRows.size())) EditNext(r + 1, kColName);
  }

  // The grid's keys; true when the key was taken.
  bool Key(int nKey) {
    const int r = Row();
    switch (nKey) {
      case w::VK_ESCAPE: End(2); return true;
      case w::VK_RETURN:
        if (lEdit && HasRow(r)) Edit(r, std::max<int>(kColName, oBrw->nColAct));
        return true;
      case w::VK_INSERT:
        if (lEdit) Button(103);
        return true;
      case w::VK_DELETE:
        if (lEdit) DeleteRow(r);
        return true;
      case w::VK_DOWN:
        if (lEdit && r == static_cast<int>(aRows.size()) && !x::ALLTRIM(Spec(r).name).empty()) {
          AddRow(0);
          return true;
        }
        return false;
      case w::VK_UP:
        if (lEdit && r > 1 && r == static_cast<int>(aRows.size()) && x::ALLTRIM(Spec(r).name).empty()) {
          aRows.pop_back();
          Reload(r - 1);
          return true;
        }
        return false;
      default: return false;
    }
  }

  void Button(int id) {
    if (!lEdit && id <= 106) return;
    if ((id == 101 || id == 103 || id == 105 || id == 106) && !AllNamed()) return;
    switch (id) {
      case 101: AddRow(0); break;
      case 102:
        if (HasRow(Row())) Edit(Row(), kColName);
        break;
      case 103: AddRow(HasRow(Row()) ? Row() : 0); break;
      case 104: DeleteRow(Row()); break;
      case 105: Create(); break;
      case 106: Modify(); break;
      case 107: Print(); break;
      case 108: End(2); break;
    }
  }

  std::vector<x::TFieldSpec> Specs() const {
    std::vector<x::TFieldSpec> st;
    for (const auto& r : aRows) st.push_back(r.spec);
    return st;
  }

  void Create() {
    if (aRows.empty()) {
      DBFCREATE({}, {});
      return;
    }
    const std::string file = AskNewFile(oSelf != nullptr, hWnd);
    if (file.empty()) return;
    cResult = DBFCREATE(Specs(), file);
    if (!cResult.empty()) End(1);
  }

  void Modify() {
    if (!oSelf) return;
    std::optional<std::string> r = DBFMODIF(*oSelf, aRows);
    if (!r) {
      // Declined: the structure as the table has it, and the dialog closes.
      End(2);
      return;
    }
    if (r->empty()) return;  // failed: the dialog stays
    cResult = *r;
    End(1);
  }

  void Print() {
    if (aRows.empty()) {
      w::MessageBox(hWnd, SETLANG("인쇄할 파일 구조가 비었습니다.", "Empty file, nothing to print"),
                    w::GetWindowText(hWnd), w::MB_OK | w::MB_ICONEXCLAMATION);
      return;
    }
    if (StruPrinter()) StruPrinter()(w::GetWindowText(hWnd), Specs());
  }

  cls::Reply Command(w::WPARAM wp, w::LPARAM lp) override {
    const int id = w::LOWORD(wp), code = w::HIWORD(wp);
    if (id == kEditNext) {
      Edit(nNextRow, nNextCol);
      return cls::Reply::Log(true);
    }
    if (code == 0 && id >= 101 && id <= 108) {
      Button(id);
      return cls::Reply::Log(true);
    }
    if (code == 0 && (id == 2 || id == 1)) {
      // Enter and Esc reach the dialog as OK and Cancel: while a cell is edited they end the edit.
      if (oBrw && oBrw->lEditNow) oBrw->EditKey(id == 1 ? w::VK_RETURN : w::VK_ESCAPE);
      else if (id == 2) End(2);
      return cls::Reply::Log(true);
    }
    return TDialog::Command(wp, lp);
  }
};

}  // namespace

std::string DBFBUILD(const std::shared_ptr<TDBFOpen>& oSelf, bool lEdit, bool lInvalid) {
  auto d = TStruDialog::Make();
  d->oSelf = oSelf;
  d->lEdit = lEdit;
  d->MakeButtons();
  if (oSelf) {
    x::TWorkArea* wa = AreaOf(*oSelf);
    if (!wa) return {};
    d->aOld = wa->Struct();
    d->aRows = ops::CurrentFields(*wa);
    d->aKeys = x::OrdKeyTexts(*wa);
    if (oSelf->oDbfWnd) d->oWnd = oSelf->oDbfWnd;
  }
  d->Activate();
  const std::string result = d->cResult;
  // A new table made while one was browsed, or the editor of invalid names left without a result: the
  // browsed window goes (a rebuild has closed it already).
  if (oSelf && ((!result.empty() && d->nResult == 1 && AreaOf(*oSelf)) || (lInvalid && result.empty()))) {
    if (oSelf->oDbfWnd) oSelf->oDbfWnd->End();
    if (x::TWorkArea* wa = AreaOf(*oSelf)) x::WorkAreas().CloseArea(wa->Number());
  }
  return result;
}

}  // namespace kv::data
