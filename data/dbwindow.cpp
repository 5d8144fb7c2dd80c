// The database window: its opening with the tool bar, message bar and the two grids, its closing, and
// the helpers its other files share (dbwindow_internal.h). The companion's columns, layout, editing and
// keys are in dbwindow_companion.cpp, the record operations in dbwindow_records.cpp, locate and filter in
// dbwindow_search.cpp, the context menu in dbwindow_menu.cpp, the message bar in dbwindow_msgbar.cpp and
// the record window in record_edit.cpp.
#include "data/dbwindow.h"


#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "data/dbwindow_internal.h"
#include "data/table_alerts.h"
#include "data/window_fields.h"
#include "data/field_menu.h"
#include "data/structure_editor.h"
#include "data/heading_file.h"
#include "data/memo_editor.h"
#include "data/query_dialogs.h"
#include "data/shared_use.h"
#include "data/ops/tableops.h"
#include "data/window_helpers.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/win/clipboard.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_bulk.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/dbf_fields.h"
#include "platform/win/mdi.h"
#include "platform/xbase/dbf_funcs.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/file_replace.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/scratch_files.h"
#include "platform/xbase/strings.h"
#include "common/config.h"
#include "common/files.h"
#include "common/globals.h"
#include "common/lang.h"
#include "source/classes/btnbmp.h"
#include "source/classes/font.h"
#include "source/classes/natives.h"
#include "source/classes/stock/clipboard.h"
#include "source/classes/stock/mdi.h"
#include "source/classes/stock/menu.h"

namespace kv::data {
namespace detail {

TDbfWindowHooks& Hooks() {
  static TDbfWindowHooks h;
  return h;
}

TConditionAsk& ConditionAsk() {
  static TConditionAsk fn;
  return fn;
}
TWorkbookOpen& WorkbookOpen() {
  static TWorkbookOpen fn;
  return fn;
}
TFilterSaveAsk& FilterSaveAsk() {
  static TFilterSaveAsk fn;
  return fn;
}

// The record kept by the record copy, and the last locate condition.
std::vector<Value>& CopiedRecord() {
  static std::vector<Value> rec;
  return rec;
}
std::string& LastLocate() {
  static std::string cond;
  return cond;
}

void Moment(const std::string& cText) { MOMENT(cText); }

int Box(const std::string& cText, const std::string& cCaption, w::UINT type) {
  return w::MessageBox(0, cText, cCaption, type);
}

x::TWorkArea* AreaOf(const TDBFOpen& o) {
  x::TWorkArea* wa = x::WorkAreas().ByAlias(o.cAlias);
  return wa && wa->Used() ? wa : nullptr;
}

int Digits(long long n) { return static_cast<int>(std::to_string(std::max(0LL, n)).size()); }

// Width in pixels of a text in a font.
int TextWidth(const std::shared_ptr<kv::classes::TFont>& oFont, const std::string& cText) {
  if (cText.empty()) return 0;
  w::HDC dc = w::GetDC(0);
  g::HGDIOBJ old{};
  if (oFont && oFont->hFont) old = g::SelectObject(dc, oFont->hFont);
  g::SIZE sz{};
  g::GetTextExtentPoint32(dc, cText, sz);
  if (old) g::SelectObject(dc, old);
  w::ReleaseDC(0, dc);
  return sz.cx > 0 ? sz.cx : static_cast<int>(cText.size()) * 8;
}

// Width in pixels of "B" repeated n times in a font.
int BWidth(const std::shared_ptr<kv::classes::TFont>& oFont, int n) {
  return n <= 0 ? 0 : TextWidth(oFont, std::string(static_cast<size_t>(n), 'B'));
}

int AvgCharWidth(const std::shared_ptr<kv::classes::TFont>& oFont) {
  if (oFont && oFont->hFont) {
    int wdt = kv::classes::GETFONTINFO(oFont->hFont).second;
    if (wdt > 0) return wdt;
  }
  return 8;
}


void ShowError(const x::KvError& e) { DBFALERT(e); }

// Opens the table of the window again in its work area (exclusively or shared), with the index the
// index builder opened, the filter in force and the record it stood on. False when the open failed (the
// area is then closed).
bool ReopenArea(TDBFOpen& o, const std::string& path, bool lExclusive, const std::string& cDriver, bool lQuiet) {
  const ops::TOpResult r = ops::Reopen(x::WorkAreas(), o.cAlias, path, lExclusive, cDriver,
                                       o.lIsIndexed ? o.cIdxFile : std::string());
  if (!lQuiet) ops::Alert(r);
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  o.cDriver = wa->Driver();
  return true;
}

std::string TitleOf(const TDBFOpen& o) {
  return o.oDbfWnd && o.oDbfWnd->hWnd ? o.oDbfWnd->GetText() : "Database: " + o.cDBFName;
}

void RunChange(TDBFOpen& o) {
  if (auto b = o.Brw(); b && b->bChange) b->bChange(*b);
}

void RedrawBoth(TDBFOpen& o) {
  if (auto b = o.Brw()) {
    b->UpStable();
    b->Refresh();
  }
  if (o.oRecBrw) {
    o.oRecBrw->UpStable();
    o.oRecBrw->Refresh();
  }
}

void ResizeIfDigits(TDBFOpen& o, long long nBefore) {
  x::TWorkArea* wa = AreaOf(o);
  if (wa && Digits(wa->LastRec()) != Digits(nBefore) && o.oFriend) o.oFriend->Optimize();
}

void READONLYSAID() {
  Box(SETLANG("읽기 전용 테이블이므로 바꿀 수 없습니다.", "The table is read-only: it can not be changed."),
      SETLANG("읽기 전용", "Read-only table"), w::MB_OK | w::MB_ICONEXCLAMATION);
}

bool ReadOnlyRefused(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa || !wa->ReadOnly()) return false;
  READONLYSAID();
  return true;
}

void TYPEDREFUSAL(const std::string& cField, bool lBadDate) {
  if (lBadDate) {
    Box(SETLANG("날짜가 올바르지 않습니다: ", "Not a valid date: ") + cField, SETLANG("자료편집", "Edit records"),
        w::MB_OK | w::MB_ICONEXCLAMATION);
    return;
  }
  // Said at once, in the interface's language.
  Box(SETLANG("데이터 폭 오류: ", "Data width error: ") + cField +
          SETLANG(" 필드에 들어가지 않는 값입니다.", " (the value does not fit the field)."),
      SETLANG("자료편집", "Edit records"), w::MB_OK | w::MB_ICONEXCLAMATION);
}

bool TYPEDREFUSED(const x::TWorkArea& wa, int nField, const TCBrowse& b, const Value& v) {
  if (b.lEditTooWide || b.lEditBadDate) {
    TYPEDREFUSAL(wa.FieldName(nField), b.lEditBadDate);
    return true;
  }
  if (v.IsNum()) {
    const x::FieldInfo f = wa.FieldInfoAt(nField);
    if ((f.type == 'N' || f.type == 'F') && x::NumberFieldText(v, f.len, f.dec).empty()) {
      TYPEDREFUSAL(f.name, false);
      return true;
    }
  }
  return false;
}

Value WIDEEDITNUMBER(const Value& v, int nDec) {
  if (!v.IsNum()) return v;
  // At least one place more than the field has, however many decimals it keeps (an N(20,18) field has one
  // place for whole digits: 12.5 typed there must be refused, never taken as 1.5).
  return v.Reshaped(std::max(v.IntWidth() + 1, 18 - nDec), nDec);
}

bool EditRefused(TDBFOpen& o) {
  if (ReadOnlyRefused(o)) return true;
  if (!o.lError) return false;
  Box(SETLANG("한글/특수문자 필드는 편집이 불가능합니다.", "Special character in field is invalid!"),
      SETLANG("자료편집", "Edit records"), w::MB_OK | w::MB_ICONEXCLAMATION);
  return true;
}

bool FilteredOrIndexed(TDBFOpen& o) { return o.lFiltered || o.lIsIndexed; }

std::shared_ptr<kv::classes::TFont> GridFont() {
  const kv::common::TFontInfo f = kv::common::READFONTGROUP();
  kv::classes::TFont::Args a;
  a.cFaceName = f.cFaceName;
  a.nWidth = static_cast<int>(f.nWidth);
  a.nHeight = static_cast<int>(f.nHeight);
  a.nEscapement = static_cast<int>(f.nEscapement);
  a.nOrientation = static_cast<int>(f.nOrientation);
  a.nWeight = static_cast<int>(f.nWeight);
  a.lItalic = f.lItalic, a.lUnderline = f.lUnderline, a.lStrikeOut = f.lStrikeOut;
  a.nCharSet = static_cast<int>(f.nCharSet);
  a.nOutPrecision = static_cast<int>(f.nOutPrecision);
  a.nClipPrecision = static_cast<int>(f.nClipPrecision);
  a.nQuality = static_cast<int>(f.nQuality);
  a.nPitchFamily = static_cast<int>(f.nPitchFamily);
  a.lBold = f.lBold;
  return kv::classes::TFont::New(a);
}


void AddPopupItems(const std::vector<TPopupItem>& items) {
  for (const auto& i : items) {
    if (i.cPrompt == "-") {
      kv::classes::MENUSEPARATOR();
      continue;
    }
    kv::classes::TMenuItem::Args a;
    a.cPrompt = i.cPrompt;
    a.cResName = i.cResName;
    a.lActive = i.lActive;
    a.lChecked = i.lChecked;
    if (i.bAction) {
      auto act = i.bAction;
      a.bAction = [act](kv::classes::TMenuItem&) { act(); };
    }
    kv::classes::MENUADDITEM(a);
    if (!i.aSub.empty()) {
      kv::classes::MENUBEGIN();
      AddPopupItems(i.aSub);
      kv::classes::MENUEND();
    }
  }
}


}  // namespace detail

int RECNOWIDTH(const std::shared_ptr<kv::classes::TFont>& oFont, long long nLastRec) {
  // The widest number of that many digits (digits need not share one width), with a character's room
  // on each side for the cell's margins.
  const size_t digits = static_cast<size_t>(detail::Digits(nLastRec));
  int text = 0;
  for (char d = '0'; d <= '9'; ++d) text = std::max(text, detail::TextWidth(oFont, std::string(digits, d)));
  return text + 2 * detail::AvgCharWidth(oFont);
}

using namespace detail;

// --- hooks and seams -----------------------------------------------------------------------------------------

void SETDBFWINDOWHOOKS(TDbfWindowHooks hooks) { Hooks() = std::move(hooks); }

namespace {
std::function<void(TDBFOpen&)>& Reporter() {
  static std::function<void(TDBFOpen&)> fn;
  return fn;
}
}  // namespace

void SETDBREPORTER(std::function<void(TDBFOpen&)> fn) { Reporter() = std::move(fn); }
TConditionAsk SETCONDITIONASK(TConditionAsk fn) { return std::exchange(ConditionAsk(), std::move(fn)); }
TFilterSaveAsk SETFILTERSAVEASK(TFilterSaveAsk fn) { return std::exchange(FilterSaveAsk(), std::move(fn)); }
TWorkbookOpen SETWORKBOOKOPEN(TWorkbookOpen fn) { return std::exchange(WorkbookOpen(), std::move(fn)); }

void DBWINDOWRESET() {
  CopiedRecord().clear();
  LastLocate().clear();
}

std::vector<std::string> GETCOMBOITEM() {
  return {kv::common::GETINI("Configuration", "TRUE", ".T."), kv::common::GETINI("Configuration", "FALSE", ".F.")};
}
std::string SHOWLOGIC(bool lValue) { return GETCOMBOITEM()[lValue ? 0 : 1]; }

// --- the object --------------------------------------------------------------------------------------------------

std::shared_ptr<TCBrowse> TDBFOpen::Brw() const { return std::dynamic_pointer_cast<TCBrowse>(oBrw); }

void TDBFOpen::Refresh() {
  if (auto b = Brw()) {
    b->nExcept = kv::common::SYS_MIS;
    REFRESH(*this);
    return;
  }
  if (oBrw) oBrw->Refresh();
  if (oDbfWnd) oDbfWnd->Refresh();
}

namespace {
bool IsActiveChild(const TDBFOpen& o) {
  if (!o.oDbfWnd || !o.oDbfWnd->hWnd) return true;
  const w::HWND client = w::GetParent(o.oDbfWnd->hWnd);
  if (!client) return true;
  const w::HWND active = w::HandleFrom<w::HWND>(w::SendMessage(client, kv::win::WM_MDIGETACTIVE, 0, 0));
  if (active && active != o.oDbfWnd->hWnd) return false;
  // A top-level window of the program's own that came up over the frame (a print preview, a chart window)
  // keeps the focus: giving it to the grid would raise the frame over the window just opened.
  const w::HWND top = w::GetActiveWindow();
  return !top || top == w::GetAncestorTopLevel(o.oDbfWnd->hWnd);
}
}  // namespace

void REFRESH(TDBFOpen& o) {
  auto b = o.Brw();
  if (!b) return;
  b->nExcept = kv::common::SYS_MIS;
  b->UpStable();
  b->Refresh();
  // The grid takes the focus back only while its window is the frame's active one and the frame is the active
  // window: a procedure that has just opened its result window, or a print preview, keeps the focus, so the
  // person's next key goes to what they see.
  if (b->hWnd && IsActiveChild(o)) b->SetFocus();
  if (o.oRecBrw) {
    o.oRecBrw->lHitTop = o.oRecBrw->lHitBottom = false;
    o.oRecBrw->nRowPos = b->nRowPos;
    o.oRecBrw->Refresh();
  }
  if (o.oDbfWnd) o.oDbfWnd->Refresh();
}


void TYPEDEXECUTE(TDBFOpen& o) {
  if (auto b = o.Brw(); b && b->lEditNow) b->EditKey(13);
  if (x::TWorkArea* wa = AreaOf(o)) {
    wa->Commit();
    if (Hooks().bTypedExecute) Hooks().bTypedExecute(o);
  }
  if (o.oDbfWnd) o.oDbfWnd->End();
}

// --- closing -----------------------------------------------------------------------------------------------

namespace {

// Copies a file over a target through a scratch name beside it and a rename.
void CopyFileOver(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) x::ThrowOs(x::EG_OPEN, "open", from, errno);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  x::TScratchGuard scratch(x::ScratchPathBeside(to, ".dbf"));
  {
    // not in place: the scratch file, renamed over the target
    std::ofstream out(scratch.Path(), std::ios::binary | std::ios::trunc);
    out << bytes;
    out.flush();
    if (!out) x::ThrowOs(x::EG_WRITE, "write", scratch.Path(), errno);
  }
  scratch.Commit(to);
}

// The save question of the new-table wizard's scratch table: the name to save it under, "" for the
// scratch table itself, nothing when it is not saved.
std::optional<std::string> AskWizardSave() {
  if (Box(SETLANG("파일을 저장하시겠습니까?", "Save contents of data table?"), "Korvex 5.0 for Windows",
          w::MB_YESNO | w::MB_ICONQUESTION) != w::IDYES)
    return std::nullopt;
  w::OpenFileName ofn;
  ofn.filters = {{"Dbase File (*.dbf) ", "*.dbf"}};
  ofn.title = SETLANG("파일 저장", "Save File");
  ofn.initialDir = kv::common::CPATHNOSLASH(kv::common::NOW_DRIVE);
  if (!w::GetSaveFileName(ofn)) return std::nullopt;
  std::string name = x::ALLTRIM(ofn.file);
  if (name.empty() || name.find_first_of("*?") != std::string::npos) return std::nullopt;
  if (name.find('.', name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1) == std::string::npos)
    name += ".dbf";
  if (kv::sys::FileExists(kv::sys::NativeName(name)) &&
      Box(name + SETLANG(" 이미 존재합니다.", " already exists!") + "\r\n" + SETLANG("겹쳐 쓰시겠습니까?", "Overwrite?"),
          SETLANG("파일 저장", "Output File Exists"), w::MB_YESNO | w::MB_DEFBUTTON2 | w::MB_ICONQUESTION) != w::IDYES)
    return std::nullopt;
  return name;
}

}  // namespace

bool dBrowseValid(TDBFOpen& o) {
  auto b = o.Brw();
  if (b && b->lEditNow) {
    // The window stays while its grid's cell editor is open. A text there that the field can not hold is said
    // again, as Enter says it, so that a close is never swallowed without a word; nothing is stored, and Esc
    // gives the text up.
    b->EditRefused(w::VK_RETURN);
    return false;
  }
  bool saved = true;
  std::string newName;
  if (o.lFromWizard) {
    const auto answer = AskWizardSave();
    saved = answer.has_value();
    if (saved) newName = *answer;
  }
  // Nothing is written beside a table the user may only read: a column layout the user changed is said
  // to be lost (while the window still shows it), an unchanged one is not mentioned.
  const x::TWorkArea* wa = AreaOf(o);
  const bool readOnly = wa && wa->ReadOnly();
  if (saved && o.oFriend && readOnly && o.oFriend->HeaderChanged()) READONLYSAID();
  if (o.oDbfWnd && o.oDbfWnd->hWnd) w::ShowWindow(o.oDbfWnd->hWnd, w::SW_HIDE);
  if (saved && Hooks().bRecent) Hooks().bRecent(newName.empty() ? o.cDBFName : newName);
  auto& areas = x::WorkAreas();
  if (int n = areas.AreaOf(o.cAlias)) areas.CloseArea(n);
  if (saved && o.oFriend && !readOnly) o.oFriend->SaveHeader();
  if (x::UPPER(newName) == x::UPPER(o.cDBFName)) newName.clear();
  // The memo file of the table (when it has one) goes with it.
  std::string memo, memoExt;
  for (auto kind : {x::MemoKind::Fpt, x::MemoKind::Dbt}) {
    memo = x::FindMemoFile(o.cDBFName, kind);
    if (!memo.empty()) {
      memoExt = x::MemoExtension(kind);
      break;
    }
  }
  if (!newName.empty()) {
    try {
      if (!memo.empty()) CopyFileOver(memo, x::ReplaceExtension(newName, memoExt));
      CopyFileOver(o.cDBFName, newName);
    } catch (const x::KvError& e) {
      // The scratch table stays where it is: nothing is lost.
      ShowError(e);
      return true;
    }
  }
  if (o.lFromWizard && (!saved || !newName.empty())) {
    std::remove(o.cDBFName.c_str());
    if (!memo.empty()) std::remove(memo.c_str());
  }
  return true;
}

// --- opening --------------------------------------------------------------------------------------------------

namespace {

// A button of a database window's tool bar: bitmap, message-bar text (none: nullptr), tooltip, action, and
// whether it starts a new group.
struct TToolButton {
  const char* cRes;
  const char *cMsgKo, *cMsgEn;
  const char *cTipKo, *cTipEn;
  void (*bAction)(TDBFOpen&);
  bool lGroup = false;
};

// With no table open any more the start dialog offers the next step.
void CloseWindow(TDBFOpen& o) {
  if (o.oDbfWnd) o.oDbfWnd->End();
  auto& areas = x::WorkAreas();
  for (int n = 1; n <= x::TWorkAreas::kMaxAreas; ++n)
    if (auto* a = areas.Area(n); a && a->Used()) return;
  if (Hooks().bStartMenu) Hooks().bStartMenu();
}

void ChooseFont(TDBFOpen& o) {
  auto b = o.Brw();
  if (!b || !b->oFont) return;
  auto f = b->oFont->Choose();
  if (f == b->oFont) return;
  b->SetFont(f);
  if (o.oRecBrw) o.oRecBrw->SetFont(f);
  o.oFriend->Harmony();
  o.oFriend->Optimize();
}

void ChooseBackColor(TDBFOpen& o) {
  auto b = o.Brw();
  if (!b) return;
  w::ChooseColorData cc;
  cc.rgb = b->nClrPane;
  if (w::ChooseColor(cc)) {
    b->SetColor(b->nClrText, cc.rgb);
    b->Refresh();
  }
}

// The grid moved by one of its own steps.
#define KV_GRID_STEP(step) [](TDBFOpen& o) { if (auto b = o.Brw()) b->step(); }

const std::vector<TToolButton>& ToolBar() {
  static const std::vector<TToolButton> bar = {
      {"B16_NewTable", "새로운 자료 추가", "Add a new record", "추가", "Add", [](TDBFOpen& o) { AppRec(o); }},
      {"M_Edit", "현재 자료 편집", "Edit current record", "편집", "Edit", [](TDBFOpen& o) { EditRec(o); }},
      {"B16_Del", "현재 자료 삭제", "Delete current record", "삭제", "Delete",
       [](TDBFOpen& o) { o.oFriend->DelRec(true, true); }},
      {"M_Printer", "보고서 출력", "Print report", "출력", "Report",
       [](TDBFOpen& o) {
         if (Reporter()) Reporter()(o);
       },
       true},
      {"B16_Search", "검색 자료 선택", "Filter records", "검색", "Search", [](TDBFOpen& o) { DBQUERY(o); }},
      {"M_Index", "자료를 순서대로 정렬", "Sort records", "정렬", "Sort", [](TDBFOpen& o) { DBSORT(o); }, true},
      {"B16_SetCol", "열 크기 조정", "Optimize column size", "열 크기", "Column Size",
       [](TDBFOpen& o) { o.oFriend->OptColSize(); }},
      {"B16_Option", "자료구조 보기", "Show database structure", "자료구조", "Show structure",
       [](TDBFOpen& o) { DBFBUILD(o.shared_from_this(), false); }},
      {"STAT_Table", nullptr, nullptr, "통계", "&Statistics", [](TDBFOpen& o) { STATFLD(o, 0); }, true},
      {"M_CHART", nullptr, nullptr, "그래프", "&Graphics", [](TDBFOpen& o) { DBF2CHART(o, 0); }},
      {"B16_TextColor", "글꼴 선택", "Select a new font", "글꼴", "New font", ChooseFont, true},
      {"B16_BackClr", "배경색 선택", "Select a new backcolor", "배경색", "Backcolor", ChooseBackColor},
      {"B16_First", "처음으로 이동", "Go to first record", "처음 자료", "First record", KV_GRID_STEP(GoTop), true},
      {"B16_Prev", "이전 화면으로 이동", "Go to previous page", "이전 화면", "Previous page", KV_GRID_STEP(PageUp)},
      {"B16_Next", "다음 화면으로 이동", "Go to next page", "다음 화면", "Next page", KV_GRID_STEP(PageDown)},
      {"B16_Last", "마지막 자료로 이동", "Go to last record", "최종 자료", "Last record", KV_GRID_STEP(GoBottom)},
      {"B16_Help", "테이블 도움말", "Table Help", "도움말", "Help", [](TDBFOpen&) { BRWHELP(); }, true},
      {"B22_Exit", "테이블 닫기", "Close current database", "마침", "Close database", CloseWindow},
  };
  return bar;
}

// The typed table's bar: moving by rows, Execute and Exit.
const std::vector<TToolButton>& TypedToolBar() {
  static const std::vector<TToolButton> bar = {
      {"B16_First2", "처음 자료", "First record", "처음 자료", "First record",
       [](TDBFOpen& o) {
         if (auto b = o.Brw()) {
           b->GoTop();
           b->SetFocus();
         }
       }},
      {"B16_Prev2", "이전 자료", "Previous record", "이전 자료", "Previous record", KV_GRID_STEP(GoUp)},
      {"B16_Next2", "다음 자료", "Next record", "다음 자료", "Next record", KV_GRID_STEP(GoDown)},
      {"B16_Last2", "최종 자료", "Last record", "최종 자료", "Last record", KV_GRID_STEP(GoBottom)},
      {"M_Exec", "실행", "Execute", "실행", "Execute", TYPEDEXECUTE, true},
      {"M_Exit", "마침", "Exit", "마침", "Exit",
       [](TDBFOpen& o) {
         if (o.oDbfWnd) o.oDbfWnd->End();
       },
       true},
  };
  return bar;
}

#undef KV_GRID_STEP

}  // namespace

namespace {
// The order of a window closed to be made again (KEEPORDERFORREOPEN), for the next open of its file.
std::optional<TOpenOrder>& KeptOrder() {
  static std::optional<TOpenOrder> kept;
  return kept;
}

// Sets the kept order again on the table just opened for the window o; a bag that is gone (or an order it
// no longer has) leaves the table in its natural order, as it opened.
void RestoreKeptOrder(TDBFOpen& o, x::TWorkArea& wa) {
  std::optional<TOpenOrder> kept = std::exchange(KeptOrder(), std::nullopt);
  if (!kept || kept->cFile != o.cDBFName || kept->cTag.empty()) return;
  try {
    bool inList = false;
    for (int n = 1; n <= x::OrdCount(wa); ++n) inList = inList || x::OrdBagName(wa, n) == kept->cBag;
    if (!inList) x::OrdListAdd(wa, kept->cBag);
    x::OrdSetFocus(wa, kept->cTag);
    wa.GoTop();
  } catch (const x::KvError&) {
    x::OrdSetFocus(wa, 0);
    return;
  }
  if (x::OrdNumber(wa) == 0) return;
  o.cIdxFile = kept->cBag;
  o.lUnique = kept->lUnique;
}
}  // namespace

TOpenOrder OPENORDER(TDBFOpen& o) {
  TOpenOrder order;
  order.cFile = o.cDBFName;
  x::TWorkArea* wa = AreaOf(o);
  if (!wa || x::OrdNumber(*wa) == 0) return order;
  order.cBag = x::OrdBagName(*wa);
  order.cTag = x::OrdName(*wa);
  order.lUnique = o.lUnique;
  return order;
}

void KEEPORDERFORREOPEN(const TOpenOrder& order) { KeptOrder() = order; }

namespace {

// Where opening goes after a step: on, or back at once with the empty object or with nothing.
enum class TNext { Open, Empty, Nothing };

// The open dialog, when DBFOPEN is given no file.
TNext AskTableFile(std::string& cFile) {
  w::OpenFileName ofn;
  ofn.filters = {{"DBASE File (*.dbf) ", "*.dbf"}, {"Excel File (*.xls) ", "*.xl*"}};
  ofn.title = SETLANG("파일 선택", "Select a File to use");
  ofn.initialDir = kv::common::CPATHNOSLASH(kv::common::NOW_DRIVE);
  if (!w::GetOpenFileName(ofn)) return TNext::Empty;
  if (ofn.filterIndex == 2) {
    // A workbook becomes the table of its own name with ".DBF", made and shown by the conversion.
    const std::size_t slash = ofn.file.find_last_of('/'), dot = ofn.file.rfind('.');
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string target = (hasDot ? ofn.file.substr(0, dot) : ofn.file) + ".DBF";
    if (WorkbookOpen()) WorkbookOpen()(ofn.file, target);
    return TNext::Empty;
  }
  if (ofn.filterIndex != 1) return TNext::Nothing;
  cFile = ofn.file;
  return TNext::Open;
}

// A file that is not there (one of the recent list may leave the list) or is no table opens nothing; a
// folder named like a table says so.
TNext CheckTableFile(const std::string& cFile, bool lFromList) {
  if (kv::sys::IsDirectory(kv::sys::NativeName(cFile))) {
    Box(kv::common::FOLDERNOTFILE(cFile, true),
        SETLANG("파일 열기 오류", "Open file error"), w::MB_OK | w::MB_ICONEXCLAMATION);
    return TNext::Empty;
  }
  if (!kv::sys::FileExists(kv::sys::NativeName(cFile))) {
    if (lFromList) {
      if (Box(SETLANG("해당 파일이 없습니다.\r메뉴에서 삭제하시겠습니까?", "Delete this file in the menu?"),
              SETLANG("파일명: ", "File Name: ") + cFile, w::MB_YESNO | w::MB_ICONQUESTION) == w::IDYES) {
        if (Hooks().bRecentMissing) Hooks().bRecentMissing(cFile);
        return TNext::Empty;
      }
      return TNext::Nothing;
    }
    return TNext::Empty;
  }
  return x::IS_DBF(cFile) ? TNext::Open : TNext::Empty;
}

// The table in a work area of its own alias, with the order it is to keep; nothing when it did not open
// (the error was shown).
x::TWorkArea* OpenTableArea(TDBFOpen& o, const std::string& cFile) {
  o.cDBFName = cFile;
  auto& areas = x::WorkAreas();
  const std::string alias = x::VALIDALIAS(areas, x::AliasFromPath(cFile));
  TDbfOpenFlags flags;
  const bool ok = OPENDBF(cFile, {}, alias, true, &flags);
  x::TWorkArea* wa = areas.ByAlias(alias);
  if (!wa || !wa->Used()) return nullptr;
  o.lError = !ok;
  o.cAlias = alias;
  o.cDriver = wa->Driver();
  RestoreKeptOrder(o, *wa);
  o.lIsIndexed = x::OrdNumber(*wa) != 0;
  kv::common::CRDDDRIVER = wa->Driver();
  for (const auto& f : wa->Struct())
    o.aDbStruc.push_back({Value::Char(f.name), Value::Char(std::string(1, f.type)), Value::Int(f.len), Value::Int(f.dec)});
  return wa;
}

// The window: an MDI child of the frame, or for a typed table a pop-up window of its own.
PWindow MakeTableWindow(const TDBFOpen& o, const std::shared_ptr<kv::classes::TMdiFrame>& frame) {
  if (o.lCross) {
    kv::classes::TWindow::Args a;
    a.lPixel = true;
    a.nTop = 0, a.nLeft = 0, a.nBottom = 360, a.nRight = 560;
    a.cTitle = o.lMeans  ? SETLANG("집단평균 비교", "Group Means Comparison")
               : o.lCorr ? SETLANG("상관계수 비교", "Comparing Correlation Coefficients")
                         : SETLANG("교차분할표", "Cross Tabulation");
    a.cBorder = "SIZEABLE";
    a.lMin = a.lMax = false;
    a.nClrFore = 12632256;
    a.nClrBack = 12632256;
    // A window of its own owned by the frame, not a child of it: a child would lie under the frame's
    // client area and take no input while the frame is disabled for the wait. The frame is its object's
    // parent all the same (no message loop of its own: the frame's runs it).
    PWindow child = kv::classes::TWindow::New(a);
    w::SetWindowLongPtr(child->hWnd, w::GWLP_HWNDPARENT, w::ToLParam(frame->hWnd));
    child->oWnd = frame;
    return child;
  }
  kv::classes::TMdiChild::Args a;
  a.oWnd = frame;
  a.nBottom = 32768;
  a.cTitle = "Database: " + o.cDBFName;
  auto mdi = kv::classes::TMdiChild::New(a);
  mdi->SetColor(12632256, 12632256);
  return mdi;
}

// The tool bar: the typed table's or the table's buttons (tables above). Answers its height.
int AddToolBar(TDBFOpen& o, const PWindow& child) {
  TDBFOpen* self = &o;
  auto bar = kv::classes::TBar::New(child, 28, 28, true);
  for (const TToolButton& t : o.lCross ? TypedToolBar() : ToolBar()) {
    kv::classes::TBtnBmp::BarArgs ba;
    ba.cResName1 = t.cRes;
    ba.cMsg = t.cMsgKo ? SETLANG(t.cMsgKo, t.cMsgEn) : std::string();
    ba.cToolTip = SETLANG(t.cTipKo, t.cTipEn);
    ba.lGroup = t.lGroup;
    ba.oBar = bar;
    const auto act = t.bAction;
    ba.bAction = [act, self](kv::classes::TBtnBmp&) {
      if (act) act(*self);
    };
    kv::classes::TBtnBmp::NewBar(ba);
  }
  return bar->nHeight();
}

// The message bar and its record item (a typed table has none).
void AddMsgBar(TDBFOpen& o, const PWindow& child, const x::TWorkArea& wa) {
  TDBFOpen* self = &o;
  // A table this user may not write says so before any command is refused.
  const bool readOnly = wa.ReadOnly();
  o.oMsgBar = TDbMsgBar::New(child,
                             readOnly ? SETLANG("읽기 전용 테이블: 볼 수는 있지만 바꿀 수 없습니다",
                                                "Read-only table: it can be browsed, not changed")
                                      : SETLANG("데이터베이스 테이블", "Browsing Database"),
                             kv::classes::KV_FONT(9));
  TMsgItem rec;
  rec.cId = "REC";
  rec.cText = "1/" + std::to_string(wa.LastRec());
  rec.nWidth = 100;
  rec.bAction = [self] { JUMPTO(*self); };
  o.oMsgBar->AddItem(std::move(rec));
  if (readOnly) {
    TMsgItem ro;
    ro.cId = "RO";
    ro.cText = SETLANG("읽기 전용", "Read-only");
    ro.nWidth = 80;
    o.oMsgBar->AddItem(std::move(ro));
  }
}

// The record number in the message bar's record item.
void ShowRecordNumber(const TDBFOpen& o) {
  x::TWorkArea* a = AreaOf(o);
  if (o.oMsgBar && a)
    o.oMsgBar->SetItemText("REC", std::to_string(a->Eof() ? a->LastRec() : a->RecNo()) + "/" +
                                      std::to_string(a->LastRec()));
}

// The row blocks' menu of the record grid: copy, paste, insert and delete of the rows chosen in it.
void RowBlockMenu(TDBFOpen& o, int nRow, int nCol) {
  TDBFOpen* self = &o;
  auto item = [self](const std::string& prompt, const std::string& res, bool active, void (*act)(TDBFOpen&)) {
    TPopupItem i;
    i.cPrompt = prompt;
    i.cResName = res;
    i.lActive = active;
    if (act) i.bAction = [self, act] { act(*self); };
    return i;
  };
  const bool kept = !o.aCopyBlock.empty();
  std::vector<TPopupItem> items = {item(SETLANG("복사(&C)", "&Copy"), "M_COPY", true, COPYBLOCK),
                                   item(SETLANG("붙임(&P)", "&Paste"), "M_PASTE", kept, PASTEBLOCK),
                                   item(SETLANG("삽입(&I)", "&Insert"), "M_FUNC", kept, INSERTBLOCK),
                                   item("-", "", true, nullptr),
                                   item(SETLANG("삭제(&D)", "&Delete"), "M_DEL", true, DELBLOCK)};
  auto pop = kv::classes::MENUBEGIN(true, false, o.oRecBrw);
  AddPopupItems(items);
  kv::classes::MENUEND();
  pop->Activate(nRow, nCol, o.oRecBrw);
  pop->End();
}

// The record-number grid, at the left below the tool bar.
std::shared_ptr<TCBrowse> MakeRecordGrid(TDBFOpen& o, const PWindow& child, int nTop,
                                         const std::shared_ptr<kv::classes::TFont>& font) {
  TDBFOpen* self = &o;
  TCBrowse::Args ra;
  ra.oWnd = child;
  ra.lPixel = true;
  ra.nRow = nTop;
  ra.nWidth = 40;
  ra.nHeight = 100;
  ra.oFont = font;
  ra.cAlias = o.cAlias;
  ra.lNoVScroll = true;
  ra.bChange = [self](kv::controls::TWBrowse&) {
    ShowRecordNumber(*self);
    self->oFriend->OptDataBrw();
  };
  auto rb = TCBrowse::New(ra);
  {
    TCColumn::Args c1;
    c1.bData = [self](const Value*) { return Value::Char(self->oFriend->BrwSeq() + "    "); };
    c1.nWidth = 40;
    // Grey, and cyan for the records of the row block.
    c1.bClrBack = [self](int, int) -> kv::classes::COLORREF {
      x::TWorkArea* a = AreaOf(*self);
      if (a && !self->aBlockInfo.empty() &&
          std::find(self->aBlockInfo.begin(), self->aBlockInfo.end(), a->RecNo()) != self->aBlockInfo.end())
        return 16776960;  // RGB 0,255,255
      return 10461087;    // RGB 159,159,159
    };
    rb->AddColumn(TCColumn::New(c1));
    TCColumn::Args c2;
    c2.bData = [](const Value*) { return Value::Char(""); };
    c2.nWidth = 1;
    rb->AddColumn(TCColumn::New(c2));
  }
  rb->nFreeze = 1;
  rb->lNoHScroll = true;
  rb->nStyle &= ~static_cast<w::DWORD>(w::WS_HSCROLL);
  rb->nClrForeHead = 0;
  rb->nClrBackHead = 10461087;  // RGB 159,159,159
  rb->bKeyDown = [self](int nKey, int) { return self->oFriend->RecBrwKeyDown(nKey); };
  if (o.lCross) {
    // A typed table's record grid only hands the focus on.
    rb->bGotFocus = [self](w::HWND) {
      if (auto b = self->Brw(); b && b->hWnd) b->SetFocus();
      return kNil;
    };
  } else {
    // The record grid takes whole rows: the data grid shows the row while it has the focus.
    rb->bGotFocus = [self](w::HWND) {
      if (auto b = self->Brw()) {
        b->lCellStyle = false;
        b->nBlockCol = 0;
        b->Refresh();
      }
      return kNil;
    };
    rb->bLostFocus = [self](w::HWND) {
      if (auto b = self->Brw()) {
        b->lCellStyle = true;
        b->Refresh();
      }
      return kNil;
    };
    rb->bRClicked = [self](int nRow, int nCol, int, kv::classes::TWindow&) {
      RowBlockMenu(*self, nRow, nCol);
      return Reply::Num(0);
    };
    rb->bLClicked = [self](int, int, int) {
      RECCLICK(*self);
      return kNil;
    };
  }
  rb->Create();
  return rb;
}

// The data grid, right of the record grid; the window's client.
std::shared_ptr<TCBrowse> MakeDataGrid(TDBFOpen& o, const PWindow& child, int nTop,
                                       const std::shared_ptr<kv::classes::TFont>& font) {
  TDBFOpen* self = &o;
  const bool lCross = o.lCross;
  TCBrowse::Args da;
  da.oWnd = child;
  da.lPixel = true;
  da.nRow = nTop;
  da.nCol = 40;
  da.nWidth = 400;
  da.nHeight = 100;
  da.oFont = font;
  da.nClrFore = lCross ? 0 : kv::common::NFORECOLOR;
  da.nClrBack = lCross ? 16777195 : static_cast<int>(kv::common::NBACKCOLOR);  // typed: RGB 235,255,255
  da.cAlias = o.cAlias;
  da.bChange = [self](kv::controls::TWBrowse&) {
    ShowRecordNumber(*self);
    self->oFriend->Harmony();
    self->oFriend->HeadClrSet();
  };
  auto db = TCBrowse::New(da);
  db->lKorvex = true;
  db->nLineStyle = lCross ? 3 : 4;
  db->nExcept = kv::common::SYS_MIS;
  o.oBrw = db;
  o.oFriend->SetField(o.cAlias, *db);
  db->lCellStyle = true;
  db->nBlockCol = 0;
  if (!lCross) {
    db->nClrForeHead = 0;
    db->nClrBackHead = 10461087;
  }
  db->nClrGray = 8388608;  // RGB 0,0,128
  db->lNoSwap = lCross;
  db->bKeyDown = [self](int nKey, int nFlags) { return self->oFriend->AccBrw(nKey, nFlags); };
  db->bKeyChar = [self](int nKey, int) { return self->oFriend->BrwKeyChar(nKey); };
  db->bLDblClick = [self](int, int, int) {
    self->oFriend->EditFld(0);
    return kNil;
  };
  db->bRClicked = [self](int nRow, int nCol, int, kv::classes::TWindow&) {
    BrwMenu(*self, nRow, nCol);
    return Reply::Num(0);
  };
  // A click on a column heading makes that column the current one and the block column.
  if (!lCross)
    db->bHeadActions = [self](TCBrowse& b, int, int, int nColumn) {
      if (self->oFriend->FieldOf(nColumn).empty()) return;
      b.nColAct = nColumn;
      b.nBlockCol = nColumn;
      b.aSelected.clear();
      self->oFriend->HeadClrSet();
      RedrawBoth(*self);
    };
  db->bLClicked = [self](int nRow, int nCol, int) {
    self->oFriend->oBrwLClick(nRow, nCol);
    self->oFriend->HeadClrSet();
    return kNil;
  };
  db->Create();
  o.oFriend->BrwJustify(*db);
  if (!db->aColumns.empty()) db->aNoSwapCol = {db->ColCount()};
  o.oFriend->LoadHd();
  for (size_t k = 0; k < db->aColumns.size(); ++k)
    o.aHeader.emplace_back(db->aColumns[k]->cHeading, k < db->aColSizes.size() ? db->aColSizes[k] : 0);
  db->lCenterHD = true;
  child->oClient = db;
  return db;
}

// Focus on the window or either grid makes it the active database window.
void RegisterOnFocus(const std::shared_ptr<TDBFOpen>& o, const PWindow& child, TCBrowse& db, TCBrowse& rb) {
  std::weak_ptr<TDBFOpen> weak = o;
  auto registerSelf = [weak] {
    if (auto s = weak.lock(); s && Hooks().bRegister) Hooks().bRegister(s);
  };
  child->bGotFocus = [registerSelf](w::HWND) {
    registerSelf();
    return kNil;
  };
  db.bGotFocus = child->bGotFocus;
  rb.bGotFocus = [registerSelf, rbFocus = rb.bGotFocus](w::HWND h) {
    registerSelf();
    return rbFocus ? rbFocus(h) : kNil;
  };
}

// The typed table keeps the frame waiting: it is closed by Execute or Exit, which close its work area, and
// the frame is enabled again.
void ShowTypedWindow(const std::shared_ptr<TDBFOpen>& o, const PWindow& child,
                     const std::shared_ptr<kv::classes::TMdiFrame>& frame) {
  kv::classes::TWindow::ActivateArgs act;
  std::weak_ptr<TDBFOpen> keep = o;
  std::weak_ptr<kv::classes::TMdiFrame> wf = frame;
  act.bValid = [keep, wf](kv::classes::TWindow&) {
    if (auto self = keep.lock()) {
      auto& areas = x::WorkAreas();
      if (int n = areas.AreaOf(self->cAlias)) areas.CloseArea(n);
      self->oDbfWnd.reset();
    }
    if (auto f = wf.lock()) f->Enable();
    return true;
  };
  frame->Disable();
  child->Center(frame);
  o->oFriend->Optimize();
  if (Hooks().bRegister) Hooks().bRegister(o);
  const w::HWND app = kv::classes::GETWNDAPP();
  TDBFOpen* self = o.get();
  child->bInit = [self](kv::classes::TWindow&) {
    if (auto b = self->Brw(); b && b->hWnd) b->SetFocus();
  };
  child->Activate(act);
  kv::classes::SETWNDAPP(app);
}

// A table's window closes when its table may close (dBrowseValid).
void ShowTableWindow(const std::shared_ptr<TDBFOpen>& o, const PWindow& child, TCBrowse& db) {
  kv::classes::TWindow::ActivateArgs act;
  std::weak_ptr<TDBFOpen> keep = o;
  act.bValid = [keep](kv::classes::TWindow&) {
    auto self = keep.lock();
    if (!self) return true;
    const bool close = dBrowseValid(*self);
    if (close) self->oDbfWnd.reset();
    return close;
  };
  const w::HWND app = kv::classes::GETWNDAPP();
  child->Activate(act);
  kv::classes::SETWNDAPP(app);
  o->oFriend->Optimize();
  o->oFriend->HeadClrSet();
  ThinkMsg(*o);
  if (Hooks().bRegister) Hooks().bRegister(o);
  if (db.hWnd) db.SetFocus();
  // Field names the table can not be edited with: the structure editor opens on it at once.
  if (o->lError && Hooks().bInvalidNames) Hooks().bInvalidNames(o);
}

}  // namespace

std::shared_ptr<TDBFOpen> DBFOPEN(const std::string& cFileIn, const std::string& cDriverIn, bool lFromList,
                                  bool lCross, bool lMeans, bool lCorr) {
  auto o = std::make_shared<TDBFOpen>();
  o->oFriend = TDb2::New(o.get());
  o->lCross = lCross;
  o->lMeans = lCross && lMeans;
  o->lCorr = lCross && lCorr;
  (void)cDriverIn;  // OPENDBF takes the driver from the table's memo file; CRDDDRIVER stays the configured one
  auto answer = [&o](TNext next) { return next == TNext::Nothing ? nullptr : o; };
  std::string cFile = cFileIn;
  if (cFile.empty())
    if (const TNext next = AskTableFile(cFile); next != TNext::Open) return answer(next);
  if (const TNext next = CheckTableFile(cFile, lFromList); next != TNext::Open) return answer(next);
  TWaitCursor wait;  // opening a large table and laying out its window can take a while
  x::TWorkArea* wa = OpenTableArea(*o, cFile);
  if (!wa) return o;  // no window on a closed area

  std::shared_ptr<kv::classes::TMdiFrame> frame = Hooks().frame ? Hooks().frame() : nullptr;
  if (!frame) return o;  // no frame to show a window in
  PWindow child = MakeTableWindow(*o, frame);
  o->oDbfWnd = child;
  const int nTop = AddToolBar(*o, child);
  if (!lCross) AddMsgBar(*o, child, *wa);
  const auto font = GridFont();
  auto rb = MakeRecordGrid(*o, child, nTop, font);
  o->oRecBrw = rb;
  auto db = MakeDataGrid(*o, child, nTop, font);
  o->nOldRec = wa->RecNo();
  TDBFOpen* self = o.get();
  child->bResized = [self](int, int, int) {
    self->oFriend->Optimize();
    return kNil;
  };
  RegisterOnFocus(o, child, *db, *rb);
  // The window keeps its object alive (as its cargo) until it closes; the object lets go of the window
  // when it closes.
  child->Cargo = o;
  if (lCross) ShowTypedWindow(o, child, frame);
  else ShowTableWindow(o, child, *db);
  return o;
}

}  // namespace kv::data
