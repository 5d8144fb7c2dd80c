// Locate and filter on the database window, the "Filtered" and "Indexed" items of its message bar and the
// dialog that switches a filter off or closes an index.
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
#include "data/field_menu.h"
#include "data/heading_file.h"
#include "data/memo_editor.h"
#include "data/query_dialogs.h"
#include "data/shared_use.h"
#include "data/table_alerts.h"
#include "data/ops/tableops.h"
#include "data/window_helpers.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/paths.h"
#include "platform/win/clipboard.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_bulk.h"
#include "platform/xbase/dbf_error.h"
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
using namespace detail;

std::string detail::AskExpression(TDBFOpen& o, const std::string& cTitle, const std::string& cExpr,
                                  const std::string& cType, bool lAllRecords) {
  if (ConditionAsk()) return ConditionAsk()(cTitle);
  return EXPBUILDER(&o, cTitle, cExpr, cType, lAllRecords);
}

namespace {

// A condition from the expression builder, of logical type.
std::string AskCondition(TDBFOpen& o, const std::string& cTitle, bool lAllRecords = false) {
  return AskExpression(o, cTitle, {}, "L", lAllRecords);
}

}  // namespace

bool LOCATE(TDBFOpen& o, bool lContinue, const std::string& cCondition) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  std::string cond;
  if (lContinue) {
    cond = LastLocate();
    if (cond.empty()) return false;
  } else {
    cond = cCondition.empty() ? AskCondition(o, SETLANG("검색...", "Locate...")) : cCondition;
    if (x::ALLTRIM(cond).empty()) return false;
  }
  // The search runs from the current record (the next one when the current one meets the condition) to the
  // end and does not come round to the top: when that left records unsearched, the message says so.
  const bool wholeTable = [&] {
    if (wa->Eof()) return true;
    const int64_t rec = wa->RecNo();
    wa->GoTop();
    const bool atTop = wa->RecNo() == rec;
    wa->GoTo(rec);
    try {
      return atTop && !wa->Compile(cond).EvalBool();
    } catch (const x::KvError&) {
      return true;  // not a condition: the check below says so
    }
  }();
  const ops::TOpResult found = ops::Locate(*wa, cond);
  if (found.status == ops::TOpStatus::NotFound && !wholeTable) {
    MOMENT(SETLANG("조건에 맞는 자료가 없습니다.", "No records found meeting the condition") + "\r\n" +
           SETLANG("(현재 레코드부터 끝까지 찾음)", "(searched from the current record to the end)"));
  } else {
    ops::Alert(found);
  }
  if (found.status == ops::TOpStatus::BadExpression) return false;
  // Continue goes on from a record found; after a search that found nothing there is nothing to continue.
  LastLocate() = found.Ok() ? cond : std::string();
  if (auto b = o.Brw()) b->UpStable();
  REFRESH(o);
  return found.Ok();
}

namespace detail {

bool ApplyFilter(TDBFOpen& o, const std::string& cond, const std::string& cItemText) {
  x::TWorkArea* wa = AreaOf(o);
  auto b = o.Brw();
  if (!wa) return false;
  const ops::TOpResult filtered = [&] {
    TWaitCursor wait;  // the matching records are counted
    return ops::Filter(*wa, cond);
  }();
  if (o.oMsgBar && filtered.status != ops::TOpStatus::BadExpression) o.oMsgBar->DelItem("FILTER");
  if (!filtered.Ok()) {
    // A condition failing on some record says which record and why.
    const std::optional<TExprFailure> f =
        filtered.status == ops::TOpStatus::Failed ? EXPRFAILURE(*wa, cond, "L") : std::nullopt;
    if (f) EXPRFAILUREBOX(cond, *f);
    else ops::Alert(filtered);
    if (filtered.status == ops::TOpStatus::NotFound) {
      if (b) b->GoTop();
      RedrawBoth(o);
    }
    return false;
  }
  const long long count = filtered.count;
  if (x::LOWER(cond) != ".t.") {
    o.lFiltered = true;
    if (o.oMsgBar) {
      TMsgItem it;
      it.cId = "FILTER";
      it.cText = cItemText;
      it.nWidth = 60;
      it.nClrFore = 16777215;
      it.nClrBack = 128;  // RGB 128,0,0
      TDBFOpen* owner = &o;
      it.bAction = [owner] { FILTERMODE(*owner); };
      o.oMsgBar->AddItem(std::move(it));
    }
  }
  if (b) {
    b->nLen = count;
    b->GoTop();
  }
  if (o.oRecBrw) o.oRecBrw->GoTop();
  RedrawBoth(o);
  REFRESH(o);
  return true;
}

}  // namespace detail

bool FILTER(TDBFOpen& o, const std::string& cCondition) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  std::string cond = cCondition.empty() ? AskCondition(o, SETLANG("자료선택", "Establish filter"), true) : cCondition;
  cond = x::ALLTRIM(cond);
  if (cond.empty()) return false;
  if (!ApplyFilter(o, cond, SETLANG("선택자료", "Filtered"))) return false;
  // The filtered records may be kept as a table of their own, which then opens in its own window.
  const std::string saved = FilterSaveAsk() ? FilterSaveAsk()(o) : std::string();
  if (!saved.empty()) {
    FILTEROFF(o);
    if (Hooks().bBrowse) Hooks().bBrowse(saved);
  }
  return true;
}

void FILTEROFF(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (o.oMsgBar && o.oMsgBar->Item("FILTER")) o.oMsgBar->DelItem("FILTER");
  o.lFiltered = false;
  if (!wa) return;
  wa->SetFilter("");
  if (auto b = o.Brw()) {
    b->nLen = wa->LastRec();
    b->GoTop();
  }
  if (o.oRecBrw) o.oRecBrw->GoTop();
  REFRESH(o);
}

void ThinkMsg(TDBFOpen& o) {
  if (!o.oMsgBar) return;
  o.oMsgBar->DelItem("INDEX");
  x::TWorkArea* wa = AreaOf(o);
  if (!wa || x::OrdNumber(*wa) == 0) return;
  TMsgItem it;
  it.cId = "INDEX";
  it.cText = SETLANG("인덱스", "Indexed");
  it.nWidth = 60;
  it.nClrFore = 16777215;
  it.nClrBack = 255;
  TDBFOpen* owner = &o;
  it.bAction = [owner] { FILTERMODE(*owner, SETLANG("인덱스 상태", "Index Mode")); };
  o.oMsgBar->AddItem(std::move(it));
}

namespace {

w::LRESULT FilterModeProc(w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM lp) {
  if (msg == w::WM_INITDIALOG) {
    w::SetWindowText(h, *reinterpret_cast<const std::string*>(lp));
    w::SendMessage(w::GetDlgItem(h, 101), w::BM_SETCHECK, w::BST_CHECKED);
    return 1;
  }
  if (msg == w::WM_COMMAND) {
    const int id = static_cast<int>(wp & 0xFFFF);
    if (id == 1) {
      w::EndDialog(h, w::SendMessage(w::GetDlgItem(h, 102), w::BM_GETCHECK) == w::BST_CHECKED ? 102 : 101);
      return 1;
    }
    if (id == 2) {
      w::EndDialog(h, 0);
      return 1;
    }
  }
  return 0;
}

}  // namespace

bool FILTERMODE(TDBFOpen& o, const std::string& cTitleIn) {
  const std::string filterTitle = SETLANG("자료선택 상태", "Filter Mode");
  const std::string title = cTitleIn.empty() ? filterTitle : cTitleIn;
  const w::HWND owner = o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{};
  if (w::DialogBoxParam(0, "FilterOff", owner, FilterModeProc, reinterpret_cast<w::LPARAM>(&title)) != 102) return false;
  if (title == filterTitle) {
    FILTEROFF(o);
  } else if (x::TWorkArea* wa = AreaOf(o)) {
    // Closing the index: natural order again.
    x::OrdListClear(*wa);
    x::OrdSetFocus(*wa, 0);
    o.lIsIndexed = false;
    o.cIdxFile.clear();
    ThinkMsg(o);
    REFRESH(o);
  }
  return true;
}

}  // namespace kv::data
