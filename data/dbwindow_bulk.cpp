// The dialogs of the Data menu's bulk commands over the table operations of bulk_ops.h.
#include "data/bulk_dialogs.h"

#include <filesystem>

#include "common/globals.h"
#include "common/error_report.h"
#include "common/files.h"
#include "data/ops/bulk_ops.h"
#include "data/dbwindow_internal.h"
#include "data/shared_use.h"
#include "data/ops/tableops.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"

namespace kv::data {
namespace {

using namespace detail;
namespace fs = std::filesystem;

enum class TBulk { Append, Copy, Delete, Replace };

// The controls of one template.
struct TIds {
  int nFor, nForHelp, nScope, nCountLabel, nCount, nMeter, nDone;
};
TIds IdsOf(TBulk k) {
  switch (k) {
    case TBulk::Delete: return {101, 102, 105, 106, 107, 109, 108};
    case TBulk::Replace: return {103, 104, 107, 108, 109, 111, 110};
    default: return {109, 110, 113, 114, 115, 116, 0};
  }
}

struct TBulkDlg {
  TBulk kind = TBulk::Copy;
  TDBFOpen* o = nullptr;
  bool lBusy = false;
  ops::TBulkResult result = {};
  std::string cFile = {};  // append or copy: the file chosen
};

std::string Title(TBulk k, const TDBFOpen& o) {
  switch (k) {
    case TBulk::Append: return SETLANG("자료추가", "Append from...");
    case TBulk::Copy: return SETLANG("자료복사", "Copy to...");
    case TBulk::Delete: return SETLANG("자료삭제 ", "Delete records of ") + o.cAlias;
    case TBulk::Replace: return SETLANG("자료변환 ", "Replace records");
  }
  return {};
}
std::string ForTitle(TBulk k) {
  switch (k) {
    case TBulk::Append: return SETLANG("자료추가 조건", "Append from... FOR condition");
    case TBulk::Copy: return SETLANG("자료복사 조건", "Copy to... FOR condition");
    case TBulk::Delete: return SETLANG("자료삭제 조건", "Delete records FOR condition");
    case TBulk::Replace: return SETLANG("자료변환 조건", "Replace records FOR condition");
  }
  return {};
}

bool Checked(w::HWND h, int id) { return w::SendMessage(w::GetDlgItem(h, id), w::BM_GETCHECK) == w::BST_CHECKED; }
void Enable(w::HWND h, int id, bool on) { w::EnableWindow(w::GetDlgItem(h, id), on); }
std::string Text(w::HWND h, int id) { return w::GetDlgItemText(h, id); }
int ComboPos(w::HWND h, int id) { return static_cast<int>(w::SendMessage(w::GetDlgItem(h, id), w::CB_GETCURSEL)) + 1; }
void Combo(w::HWND h, int id, const std::vector<std::string>& items) {
  w::HWND c = w::GetDlgItem(h, id);
  for (const std::string& s : items) w::SendMessage(c, w::CB_ADDSTRING, 0, reinterpret_cast<w::LPARAM>(s.c_str()));
  w::SendMessage(c, w::CB_SETCURSEL, 0);
}
void Focus(w::HWND h, int id) {
  if (w::HWND c = w::GetDlgItem(h, id)) w::SetFocus(c);
}

// The count entry and its label only for "Next" and "Record".
void ThinkScope(w::HWND h, const TIds& ids) {
  const int word = ComboPos(h, ids.nScope);
  Enable(h, ids.nCountLabel, word == 2 || word == 3);
  Enable(h, ids.nCount, word == 2 || word == 3);
}
// The delimiter only for the delimited kind.
void ThinkKind(w::HWND h) { Enable(h, 117, Checked(h, 103)); }
int Kind(w::HWND h) { return Checked(h, 102) ? 2 : Checked(h, 103) ? 3 : 1; }

void SetControls(w::HWND h, bool on) {
  for (w::HWND c = w::GetWindow(h, w::GW_CHILD); c; c = w::GetWindow(c, w::GW_HWNDNEXT)) w::EnableWindow(c, on);
}

// The folder of the window's own table, where the file dialogs start.
std::string TableFolder(TDBFOpen& o) {
  const x::TWorkArea* wa = AreaOf(o);
  std::error_code ec;
  const fs::path file = fs::absolute(wa ? wa->FileName() : o.cDBFName, ec);
  const std::string folder = ec ? std::string() : file.parent_path().string();
  return folder.empty() ? kv::common::CPATHNOSLASH(kv::common::NOW_DRIVE) : folder;
}

// The open dialog of the file kind, starting in the folder entry's folder; the folder and name entries get
// the choice.
void Browse(w::HWND h, TDBFOpen& o, bool lSave) {
  const int kind = Kind(h);
  w::OpenFileName ofn;
  const char* ext = kind == 1 ? ".DBF" : kind == 2 ? ".SDF" : ".TXT";
  if (kind == 1) ofn.filters.push_back({"DBASE File (*.dbf) ", "*.dbf"});
  if (kind == 2) ofn.filters.push_back({"SDF File (*.sdf) ", "*.sdf"});
  if (kind == 3) ofn.filters.push_back({"Text File (*.txt) ", "*.txt"});
  ofn.filters.push_back({SETLANG("모든 파일", "Any file") + " (*.*) ", "*.*"});
  ofn.title = SETLANG("파일 선택", "Select the file");
  const std::string typed = x::ALLTRIM(Text(h, 106));
  ofn.initialDir = typed.empty() ? TableFolder(o) : typed;
  if (!(lSave ? w::GetSaveFileName(ofn) : w::GetOpenFileName(ofn))) return;
  std::string file = ofn.file;
  if (file.empty() || file.find_first_of("*?") != std::string::npos) return;
  const std::string up = x::UPPER(file);
  if (up.find(".DBF") == std::string::npos && up.find(".SDF") == std::string::npos && up.find(".TXT") == std::string::npos)
    file += ext;
  const fs::path p(file);
  w::SetDlgItemText(h, 106, p.parent_path().string());
  w::SetDlgItemText(h, 107, p.filename().string());
}

void Refusal(w::HWND h, const ops::TBulkResult& r, const std::string& cCaption) {
  if (r.status == ops::TBulkStatus::Failed && r.error) {
    ShowError(*r.error);
    return;
  }
  if (r.status == ops::TBulkStatus::Refused) {
    w::MessageBox(h, r.cMsg, cCaption, w::MB_OK | w::MB_ICONEXCLAMATION);
    // Back to the entry refused as the keyboard puts the focus there: what it holds selected, so that the
    // name typed next replaces it rather than running on from its end.
    if (w::HWND c = r.nFocus ? w::GetDlgItem(h, r.nFocus) : w::HWND{})
      w::SendMessage(h, w::WM_NEXTDLGCTL, w::ToWParam(c), 1);
  }
}

// Runs the command of the dialog with the meter moving; true when the dialog may close.
bool Run(w::HWND h, TBulkDlg& st) {
  const TIds ids = IdsOf(st.kind);
  x::TWorkArea* wa = AreaOf(*st.o);
  if (!wa) return true;
  const std::string cFor = Text(h, ids.nFor);
  const int word = ComboPos(h, ids.nScope);
  const int64_t n = static_cast<int64_t>(x::VAL(Text(h, ids.nCount)).Num());
  x::TScope scope = ops::BulkScope(st.kind == TBulk::Append && word == 2 ? 2 : word, n, cFor);
  w::HWND meter = w::GetDlgItem(h, ids.nMeter);
  scope.onRecord = METERSTEP(meter, wa->LastRec());
  std::string caption = Title(st.kind, *st.o);
  ops::TBulkResult r;
  if (st.kind == TBulk::Append || st.kind == TBulk::Copy) {
    const std::string folder = Text(h, 106);
    std::string name = Text(h, 107);
    if (st.kind == TBulk::Copy && !x::ALLTRIM(name).empty() && name != ops::CopyTargetName(name, Kind(h))) {
      // The name typed without an extension gets its kind's, shown in its entry.
      name = ops::CopyTargetName(name, Kind(h));
      w::SetDlgItemText(h, 107, name);
    }
    bool exists = false;
    r = st.kind == TBulk::Append ? ops::CheckAppendSource(*wa, folder, name, Kind(h))
                                 : ops::CheckCopyTarget(*wa, folder, name, &exists);
    if (!r.Ok()) {
      Refusal(h, r, st.kind == TBulk::Append ? SETLANG("자료병합", "Merge") : SETLANG("자료 복사", "Copy To"));
      return false;
    }
    st.cFile = ops::JoinPath(x::ALLTRIM(folder), x::ALLTRIM(name));
    if (exists && w::MessageBox(h, SETLANG("동일 파일이 있습니다. 계속할까요?", st.cFile + " exists, Do you want to continue?"),
                                SETLANG("확인", "Attention"), w::MB_YESNO | w::MB_DEFBUTTON2 | w::MB_ICONQUESTION) != w::IDYES) {
      return false;
    }
  }
  st.lBusy = true;
  SetControls(h, false);
  const std::string delim = Text(h, 117);
  switch (st.kind) {
    case TBulk::Append: r = ops::AppendFrom(*wa, st.cFile, Kind(h), delim, scope); break;
    case TBulk::Copy: r = ops::CopyTo(*wa, st.cFile, Kind(h), delim, scope); break;
    case TBulk::Delete:
      // The count is said and the user asked before a record goes; No (the default) changes nothing.
      r = RUNHELD(*st.o, [&](x::TWorkArea& a) {
        return ops::DeleteFor(a, scope, [h](int64_t n) {
          return w::MessageBox(h, DELETECOUNTTEXT(n, TDeleteCount::Ask), SETLANG("자료 삭제", "Delete Records"),
                               w::MB_YESNO | w::MB_DEFBUTTON2 | w::MB_ICONQUESTION) == w::IDYES;
        });
      }, {});
      break;
    case TBulk::Replace: {
      const std::string field = Text(h, 101), expr = Text(h, 102);
      r = RUNHELD(*st.o, [&](x::TWorkArea& a) { return ops::ReplaceFor(a, field, expr, scope); },
                  SETLANG("바꾼 자료가 없습니다.", "Nothing was replaced."));
      break;
    }
  }
  st.lBusy = false;
  SetControls(h, true);
  ThinkScope(h, ids);
  if (st.kind == TBulk::Append || st.kind == TBulk::Copy) ThinkKind(h);
  w::SendMessage(meter, w::PBM_SETPOS, 100);
  if (ids.nDone) w::SetDlgItemText(h, ids.nDone, x::TRANSFORM(x::Value::Int(r.count), "@E 999,999,999"));
  w::MessageBeep(0);
  w::SendMessage(meter, w::PBM_SETPOS, 0);
  st.result = r;
  if (r.status == ops::TBulkStatus::Failed && st.kind == TBulk::Replace && r.error && r.error->genCode == x::EG_DATAWIDTH) {
    // A value that does not fit its field: refused as a typed one is.
    ShowError(*r.error);
    return false;
  }
  if (r.status == ops::TBulkStatus::Failed && st.kind == TBulk::Replace) {
    w::DialogBoxParam(
        0, "ALERT2", h,
        +[](w::HWND d, w::UINT m, w::WPARAM wp, w::LPARAM) -> w::LRESULT {
          if (m == w::WM_COMMAND && (wp & 0xFFFF) <= 2) w::EndDialog(d, 1);
          return m == w::WM_INITDIALOG || m == w::WM_COMMAND;
        },
        0);
    return false;
  }
  if (r.status == ops::TBulkStatus::NotFound) {
    Moment(SETLANG("조건에 맞는 자료가 없습니다.", "No records found meeting the condition"));
    return st.kind != TBulk::Append;
  }
  if (r.status == ops::TBulkStatus::Cancelled) return false;
  // Records only marked are told once the pack that follows went or was refused (DELETEFOR).
  if (st.kind == TBulk::Delete && r.Ok() && !r.lMarkedOnly)
    w::MessageBox(h, DELETECOUNTTEXT(r.count, TDeleteCount::Done), SETLANG("자료 삭제", "Delete Records"), w::MB_OK | w::MB_ICONINFORMATION);
  Refusal(h, r, st.kind == TBulk::Replace ? SETLANG("표현식 오류", "Attention") : caption);
  return r.Ok();
}

w::LRESULT BulkProc(w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM lp) {
  TBulkDlg* st = reinterpret_cast<TBulkDlg*>(w::GetDialogParam(h));
  if (msg == w::WM_INITDIALOG) {
    st = reinterpret_cast<TBulkDlg*>(lp);
    const TIds ids = IdsOf(st->kind);
    w::SetWindowText(h, Title(st->kind, *st->o));
    std::vector<std::string> words = {"All", "Next"};
    if (st->kind != TBulk::Append) words = {"All", "Next", "Record", "Rest"};
    Combo(h, ids.nScope, words);
    ThinkScope(h, ids);
    if (st->kind == TBulk::Append || st->kind == TBulk::Copy) {
      w::SendMessage(w::GetDlgItem(h, 101), w::BM_SETCHECK, w::BST_CHECKED);
      w::SetDlgItemText(h, 117, "\"");
      w::SetDlgItemText(h, 106, TableFolder(*st->o));
      ThinkKind(h);
    }
    if (st->kind == TBulk::Replace) {
      std::vector<std::string> fields;
      if (x::TWorkArea* wa = AreaOf(*st->o))
        for (int i = 1; i <= wa->FieldCount(); ++i) fields.push_back(wa->FieldName(i));
      Combo(h, 101, fields);
    }
    return 1;
  }
  if (msg == w::WM_CLOSE) return st && st->lBusy ? 1 : 0;
  if (msg != w::WM_COMMAND || !st) return 0;
  const int id = static_cast<int>(wp & 0xFFFF), code = static_cast<int>(wp >> 16);
  const TIds ids = IdsOf(st->kind);
  if (id == 2) {
    if (!st->lBusy) w::EndDialog(h, 0);
    return 1;
  }
  if (id == 1) {
    if (Run(h, *st)) w::EndDialog(h, 1);
    return 1;
  }
  if (id == ids.nScope && code == w::CBN_SELCHANGE) ThinkScope(h, ids);
  if ((id == 101 || id == 102 || id == 103) && (st->kind == TBulk::Append || st->kind == TBulk::Copy)) ThinkKind(h);
  if (id == 108 && (st->kind == TBulk::Append || st->kind == TBulk::Copy)) Browse(h, *st->o, st->kind == TBulk::Copy);
  // The expression builder's place: the condition (or the replacement) asked and put in its entry.
  const int helpFor = id == ids.nForHelp ? ids.nFor : (st->kind == TBulk::Replace && id == 112 ? 102 : 0);
  // Only a click opens it (a button may tell of its focus too).
  if (helpFor && code == w::BN_CLICKED) {
    const bool replacement = st->kind == TBulk::Replace && helpFor == 102;
    const std::string t = AskExpression(*st->o, replacement ? SETLANG("변환 표현식", "Replace Expression") : ForTitle(st->kind),
                                        Text(h, helpFor), replacement ? "" : "L");
    if (!t.empty()) w::SetDlgItemText(h, helpFor, t);
    // The builder's end gives the activation to its owner window: it comes back here, to the entry.
    Focus(h, helpFor);
  }
  return 0;
}

bool Ask(TDBFOpen& o, TBulkDlg& st, const char* cTemplate) {
  st.o = &o;
  const w::HWND owner = o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{};
  return w::DialogBoxParam(0, cTemplate, owner, BulkProc, reinterpret_cast<w::LPARAM>(&st)) == 1;
}

// After a command that changed the table: the grids follow it from the top.
void AfterChange(TDBFOpen& o, long long nBefore) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return;
  if (auto b = o.Brw()) {
    b->nLen = wa->LastRec();
    b->GoTop();
  }
  if (o.oRecBrw) o.oRecBrw->GoTop();
  ResizeIfDigits(o, nBefore);
  RunChange(o);
  REFRESH(o);
}

}  // namespace

std::string DELETECOUNTTEXT(int64_t nCount, TDeleteCount kind) {
  const std::string n = x::ALLTRIM(x::TRANSFORM(x::Value::Int(nCount), "@E 999,999,999"));
  const std::string records = n + (nCount == 1 ? " record" : " records");
  switch (kind) {
    case TDeleteCount::Ask:
      return SETLANG("자료 " + n + "개가 삭제됩니다.\r\n계속하시겠습니까?", records + " will be deleted.\r\nDo you want to continue?");
    case TDeleteCount::Marked: return SETLANG("자료 " + n + "개에 삭제 표시를 했습니다.", records + " marked deleted.");
    case TDeleteCount::Done: break;
  }
  return SETLANG("자료 " + n + "개를 삭제했습니다.", records + " deleted.");
}

std::function<bool(x::TWorkArea&)> detail::METERSTEP(w::HWND hMeter, int64_t nTotal) {
  w::SendMessage(hMeter, w::PBM_SETRANGE32, 0, 100);
  const int64_t total = std::max<int64_t>(1, nTotal);
  return [hMeter, total, walked = int64_t{0}, shown = -1](x::TWorkArea&) mutable {
    const int pos = static_cast<int>(std::min<int64_t>(100, ++walked * 100 / total));
    if (pos != shown) {
      shown = pos;
      w::SendMessage(hMeter, w::PBM_SETPOS, static_cast<w::WPARAM>(pos));
      w::UpdateWindow(hMeter);
    }
    return true;
  };
}

ops::TBulkResult detail::RUNHELD(TDBFOpen& o, const std::function<ops::TBulkResult(x::TWorkArea&)>& run,
                                 const std::string& cWhatStays) {
  KV_TRACE("RUNHELD");
  x::TWorkArea* wa = AreaOf(o);
  ops::TBulkResult r;
  r.status = ops::TBulkStatus::Cancelled;
  if (!wa) return r;
  if (!wa->Shared()) return run(*wa);
  COMMITCELLEDIT(o);
  x::WorkAreas().Select(o.cAlias);
  // Waited for here; the command takes it again (its own) and every way out gives it back.
  FILELOCK();
  r = run(*wa);
  if (x::TWorkArea* a = AreaOf(o); a && a->Shared()) a->Unlock();
  if (!r.lNeedsAlone) return r;
  TAloneForCommand alone(o, cWhatStays);
  if (!alone.Held() || !(wa = AreaOf(o))) {
    r = {};
    r.status = ops::TBulkStatus::Cancelled;  // the refusal was told
    return r;
  }
  return run(*wa);
}

bool APPENDFROM(TDBFOpen& o) {
  // The records come in one rewrite of the table: alone for it, as the window held it afterwards.
  TAloneForCommand alone(o, SETLANG("자료를 추가하지 않았습니다.", "Nothing was appended."));
  if (!alone.Held()) return false;
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  const long long before = wa->LastRec();
  TBulkDlg st{TBulk::Append};
  if (!Ask(o, st, "APPENDFROM")) return false;
  AfterChange(o, before);
  return st.result.count > 0;
}

bool COPYTO(TDBFOpen& o) {
  TBulkDlg st{TBulk::Copy};
  return Ask(o, st, "APPENDFROM");
}

bool DELETEFOR(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa || ReadOnlyRefused(o)) return false;
  const long long before = wa->LastRec();
  TBulkDlg st{TBulk::Delete};
  if (!Ask(o, st, "DELETEFOR") || st.result.count == 0) return false;
  // Marked under the file lock while others have the table open: packed when it can be had alone, and
  // said as deleted only then; the refusal of the pack says how many stay marked.
  const int64_t n = st.result.count;
  if (st.result.lMarkedOnly && PACKMARKED(o, DELETECOUNTTEXT(n, TDeleteCount::Marked)))
    w::MessageBox(o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{}, DELETECOUNTTEXT(n, TDeleteCount::Done),
                  SETLANG("자료 삭제", "Delete Records"), w::MB_OK | w::MB_ICONINFORMATION);
  AfterChange(o, before);
  return true;
}

std::string REPLACEFOR(TDBFOpen& o) {
  if (!AreaOf(o) || ReadOnlyRefused(o)) return {};
  const TOpenOrder order = OPENORDER(o);  // as the user sees it, for a window made again
  TBulkDlg st{TBulk::Replace};
  if (!Ask(o, st, "REPLACE")) return {};
  if (!st.result.cWidened.empty()) {
    // The field is wider now: the window is made again on the rebuilt table.
    const std::string file = o.cDBFName;
    KEEPORDERFORREOPEN(order);
    if (o.oDbfWnd) o.oDbfWnd->End();
    return file;
  }
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return {};
  AfterChange(o, wa->LastRec());
  if (auto b = o.Brw()) b->SetFocus();
  return {};
}

}  // namespace kv::data
