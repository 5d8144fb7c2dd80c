// The database window's record operations over the table operations (tableops.h): append, insert, record
// copy and paste, exclusive reopen, zap, the physical sort with its dialog, jump and the keys' help.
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

#include "data/ops/clip_ranges.h"
#include "data/dbwindow_internal.h"
#include "data/field_menu.h"
#include "data/heading_file.h"
#include "data/memo_editor.h"
#include "data/shared_use.h"
#include "data/ops/tableops.h"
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
#include "platform/xbase/text_out.h"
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

// --- record operations -----------------------------------------------------------------------------------

void BRWBOTTOM(TDBFOpen& o) {
  auto b = o.Brw();
  if (!b) return;
  auto change = std::exchange(b->bChange, nullptr);
  b->lHitBottom = true;
  b->lHitTop = false;
  b->BrwGoBottom();
  b->bChange = std::move(change);
}

void AppRec(TDBFOpen& o) {
  auto b = o.Brw();
  x::TWorkArea* wa = AreaOf(o);
  if (!b || !wa || ReadOnlyRefused(o)) return;
  if (FilteredOrIndexed(o)) {
    Box(SETLANG("선택 상태에서는 추가 할수 없습니다.", "선택 상태에서는 추가 할수 없습니다."), "",
        w::MB_OK | w::MB_ICONINFORMATION);
    return;
  }
  if (o.oRecBrw) {
    o.oRecBrw->Enable();
    o.oRecBrw->lHitTop = o.oRecBrw->lHitBottom = false;
  }
  const long long before = wa->LastRec();
  if (const ops::TOpResult added = ops::Append(*wa); !added.Ok()) {
    ops::Alert(added);
    return;
  }
  wa->Commit();
  if (wa->Shared()) wa->Unlock();
  if (before == 0 && o.oRecBrw) {
    o.oRecBrw->UpStable();
    o.oRecBrw->GoTop();
  }
  BRWBOTTOM(o);
  ResizeIfDigits(o, before);
  RunChange(o);
  if (b->hWnd) b->SetFocus();
  if (o.oFriend) o.oFriend->EditFld(b->nColAct);
}

void COMMITCELLEDIT(TDBFOpen& o) {
  if (auto b = o.Brw(); b && b->lEditNow) b->EditKey(0);
}

bool EXCLUSIVE(TDBFOpen& o, const std::string& cDriver, const std::string& cWhatStays) {
  if (ReadOnlyRefused(o)) return false;
  // The window's own open cell editor is no other user: what it holds is written (and its record lock
  // released) before the table is reopened or rewritten under it.
  COMMITCELLEDIT(o);
  // An open record window holds its record by number until it is saved: a command that rewrites the
  // table (a pack, an inserted record, a sort) would move another record under that number, and Save
  // would then write over it. The record window counts as another window on the table.
  if (RECORDWINDOWOPEN(o)) {
    if (const x::TWorkArea* a = AreaOf(o))
      Box(ops::INUSETEXT(a->FileName(), cWhatStays), SETLANG("파일 열기 오류", "File open error"),
          w::MB_OK | w::MB_ICONEXCLAMATION);
    return false;
  }
  if (o.lExclusive) return true;
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  const std::string path = wa->FileName();
  const long long rec = wa->RecNo();
  wa->Commit();
  std::string driver = cDriver.empty() ? std::string("DBFCDX") : cDriver;
  if (OPENDBFDRIVER(path) == "DBFNTX") driver = "DBFNTX";
  o.lExclusive = true;
  if (!ReopenArea(o, path, true, driver, true)) {
    // The table is open again, shared and on the record it stood on, before the refusal is said: the grid
    // draws its records behind the box, where a closed table would leave it blank until the box went.
    ReopenArea(o, path, false, driver, false);
    o.lExclusive = false;
    x::WorkAreas().Select(o.cAlias);
    if (x::TWorkArea* a = AreaOf(o)) a->GoTo(rec);
    if (auto b = o.Brw()) b->Refresh();
    // The file as it is named on disk: another user reads the same name in his window.
    Box(ops::INUSETEXT(path, cWhatStays), SETLANG("파일 열기 오류", "File open error"), w::MB_OK | w::MB_ICONEXCLAMATION);
    return false;
  }
  x::WorkAreas().Select(o.cAlias);
  if (x::TWorkArea* a = AreaOf(o)) a->GoTo(rec);
  return true;
}

void SHAREDAGAIN(TDBFOpen& o) {
  if (!o.lExclusive) return;
  o.lExclusive = false;
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return;
  const std::string path = wa->FileName(), driver = wa->Driver();
  ReopenArea(o, path, false, driver, false);
  x::WorkAreas().Select(o.cAlias);
  if (auto b = o.Brw()) b->Refresh();
}

TAloneForCommand::TAloneForCommand(TDBFOpen& o, const std::string& cWhatStays)
    : o_(&o), wasShared_(!o.lExclusive), held_(EXCLUSIVE(o, {}, cWhatStays)) {}

TAloneForCommand::~TAloneForCommand() {
  if (!o_ || !held_ || !wasShared_) return;
  try {
    SHAREDAGAIN(*o_);
  } catch (const x::KvError& e) {
    ShowError(e);
  }
}

bool detail::PACKMARKED(TDBFOpen& o, const std::string& cMarked) {
  const std::string stays = SETLANG("삭제한 자료는 표시만 되어 숨겨진 채로 남습니다.",
                                    "The deleted records stay in the file, marked and hidden.");
  TAloneForCommand alone(o, cMarked.empty() ? stays : cMarked + "\r\n" + stays);
  if (!alone.Held()) return false;
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  const ops::TOpResult r = ops::Pack(*wa);
  ops::Alert(r);
  return r.status == ops::TOpStatus::Done;
}

bool ISEXCLUSIVE(const TDBFOpen& o) { return o.lExclusive; }

bool InsRec(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  // The tail is moved by position in the file, which the grid shows only in natural order unfiltered.
  if (FilteredOrIndexed(o)) {
    Box(SETLANG("선택 상태에서는 추가 할수 없습니다.", "선택 상태에서는 추가 할수 없습니다."), "",
        w::MB_OK | w::MB_ICONINFORMATION);
    return false;
  }
  TAloneForCommand alone(o);
  if (!alone.Held() || !(wa = AreaOf(o))) return false;
  const long long before = wa->LastRec();
  const long long r = wa->Eof() ? before : wa->RecNo();
  if (const ops::TOpResult ins = ops::InsertBlank(*wa, r); !ins.Ok()) {
    ops::Alert(ins);
    return false;
  }
  if (auto b = o.Brw()) b->UpStable();
  ResizeIfDigits(o, before);
  RunChange(o);
  REFRESH(o);
  return true;
}

void COPYREC(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return;
  auto b = o.Brw();
  std::string text;
  if (b && !b->aSelected.empty()) {
    const long long rec = wa->RecNo();
    for (long long r : b->aSelected) {
      wa->GoTo(r);
      for (int i = 1; i <= wa->FieldCount(); ++i) text += ops::CLIPCELLTEXT(*wa, i) + "\t";
      text += "\r\n";
    }
    wa->GoTo(rec);
    CopiedRecord().clear();
  } else {
    if (wa->Eof()) return;
    auto& kept = CopiedRecord();
    kept.clear();
    for (int i = 1; i <= wa->FieldCount(); ++i) {
      kept.push_back(ops::KeptValue(*wa, i));  // a number without a value is pasted without one
      if (i > 1) text += "\t";
      text += ops::CLIPCELLTEXT(*wa, i);
    }
  }
  kv::classes::TClipBoard clip(o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{});
  if (clip.Open()) {
    clip.Empty();
    clip.SetText(text);
    clip.Close();
  }
}

bool PASTEREC(TDBFOpen& o) {
  const auto& kept = CopiedRecord();
  if (kept.empty() || !AreaOf(o) || ReadOnlyRefused(o)) return false;
  // One record under its lock: the table stays as the window holds it.
  COMMITCELLEDIT(o);
  x::TWorkArea* wa = AreaOf(o);
  if (!wa || wa->Eof()) return o.lExclusive;
  ops::Alert(ops::WriteRecord(*wa, [&] {
    for (int i = 1; i <= wa->FieldCount() && i <= static_cast<int>(kept.size()); ++i) ops::PutKeptValue(*wa, i, kept[i - 1]);
  }));
  if (auto b = o.Brw()) b->DrawSelect();
  return o.lExclusive;
}

bool ZAP(TDBFOpen& o, bool lAsk) {
  if (!AreaOf(o)) return false;
  TAloneForCommand alone(o);
  if (!alone.Held()) return false;
  if (lAsk && Box(SETLANG("모든 자료가 삭제됩니다.\r\n계속하시겠습니까?",
                          "This process implies the full deletion of \r\nall the database file\r\nDo you want to continue?"),
                  SETLANG("자료 말소", "Zap"), w::MB_YESNO | w::MB_DEFBUTTON2 | w::MB_ICONQUESTION) != w::IDYES)
    return false;
  // The memo file keeps its blocks: no record points at them any more.
  if (const ops::TOpResult z = ops::Zap(*AreaOf(o)); !z.Ok()) {
    ops::Alert(z);
    return false;
  }
  w::MessageBeep(0);
  if (x::TWorkArea* wa = AreaOf(o)) wa->GoTop();
  if (auto b = o.Brw()) b->GoTop();
  REFRESH(o);
  return true;
}

bool SORTTABLE(TDBFOpen& o, const std::string& cField, int nMode) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  const int pos = wa->FieldPos(cField);
  if (!pos || wa->FieldInfoAt(pos).type == 'M') return false;
  // The whole file is replaced, so nobody else may have it open: a file lock would still leave other
  // users reading and writing the old file after the swap.
  TAloneForCommand alone(o);
  if (!alone.Held()) return false;
  if (const ops::TOpResult sorted = ops::Sort(*AreaOf(o), cField, nMode); !sorted.Ok()) {
    ops::Alert(sorted);
    return false;
  }
  if (auto b = o.Brw()) b->GoTop();
  REFRESH(o);
  return true;
}

namespace {

struct TSortAnswer {
  std::vector<std::string> aFields;
  std::string cField;
  int nMode = 1;
};

w::LRESULT SortProc(w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM lp) {
  static TSortAnswer* ans = nullptr;
  if (msg == w::WM_INITDIALOG) {
    ans = reinterpret_cast<TSortAnswer*>(lp);
    w::HWND list = w::GetDlgItem(h, 101);
    for (const auto& f : ans->aFields) w::SendMessage(list, w::LB_ADDSTRING, 0, reinterpret_cast<w::LPARAM>(f.c_str()));
    w::SendMessage(list, w::LB_SETCURSEL, 0);
    w::SendMessage(w::GetDlgItem(h, 102), w::BM_SETCHECK, w::BST_CHECKED);
    return 1;
  }
  if (msg == w::WM_COMMAND) {
    const int id = static_cast<int>(wp & 0xFFFF);
    if (id == 1) {
      const auto sel = w::SendMessage(w::GetDlgItem(h, 101), w::LB_GETCURSEL);
      if (sel >= 0 && sel < static_cast<w::LRESULT>(ans->aFields.size())) ans->cField = ans->aFields[sel];
      for (int r = 102; r <= 104; ++r)
        if (w::SendMessage(w::GetDlgItem(h, r), w::BM_GETCHECK) == w::BST_CHECKED) ans->nMode = r - 101;
      w::EndDialog(h, 1);
      return 1;
    }
    if (id == 2) {
      w::EndDialog(h, 0);
      return 1;
    }
  }
  return 0;
}

struct TJumpAnswer {
  long long nRec = 1;
  int nChoice = 3;
};

w::LRESULT JumpProc(w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM lp) {
  static TJumpAnswer* ans = nullptr;
  if (msg == w::WM_INITDIALOG) {
    ans = reinterpret_cast<TJumpAnswer*>(lp);
    w::SetWindowText(h, SETLANG("이동", "Jump to..."));
    w::SendMessage(w::GetDlgItem(h, 103), w::BM_SETCHECK, w::BST_CHECKED);
    w::SetDlgItemText(h, 104, std::to_string(ans->nRec));
    // The record number is the preselected choice: its entry takes the typing, the number shown selected
    // so that a new one replaces it.
    const w::HWND entry = w::GetDlgItem(h, 104);
    w::SetFocus(entry);
    w::SendMessage(entry, w::EM_SETSEL, 0, -1);
    return 0;
  }
  if (msg == w::WM_COMMAND) {
    const int id = static_cast<int>(wp & 0xFFFF);
    if (id >= 101 && id <= 103) w::EnableWindow(w::GetDlgItem(h, 104), id == 103);
    if (id == 1) {
      for (int r = 101; r <= 103; ++r)
        if (w::SendMessage(w::GetDlgItem(h, r), w::BM_GETCHECK) == w::BST_CHECKED) ans->nChoice = r - 100;
      ans->nRec = std::atoll(w::GetDlgItemText(h, 104).c_str());
      w::EndDialog(h, 1);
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

namespace {

w::LRESULT HelpProc(w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM) {
  if (msg == w::WM_INITDIALOG) return 1;
  if (msg == w::WM_COMMAND) {
    const int id = static_cast<int>(wp & 0xFFFF);
    if (id == 1 || id == 2) {
      w::EndDialog(h, id);
      return 1;
    }
    return 1;  // the key buttons only label the keys
  }
  return 0;
}

}  // namespace

void BRWHELP() { w::DialogBoxParam(0, "BrwHelp", 0, HelpProc, 0); }

void DBSORT(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return;
  TSortAnswer ans;
  for (int i = 1; i <= wa->FieldCount(); ++i) ans.aFields.push_back(wa->FieldName(i));
  const w::HWND owner = o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{};
  if (w::DialogBoxParam(0, "DLG_SORT", owner, SortProc, reinterpret_cast<w::LPARAM>(&ans)) != 1) return;
  if (!ans.cField.empty()) SORTTABLE(o, ans.cField, ans.nMode);
}

void JUMPTO(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return;
  TJumpAnswer ans;
  ans.nRec = wa->Eof() ? wa->LastRec() : wa->RecNo();
  const w::HWND owner = o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{};
  if (w::DialogBoxParam(0, "GOTO", owner, JumpProc, reinterpret_cast<w::LPARAM>(&ans)) != 1) return;
  JUMPTOREC(o, ans.nChoice, ans.nRec);
}

bool JUMPTOREC(TDBFOpen& o, int nChoice, long long nRec) {
  auto b = o.Brw();
  x::TWorkArea* wa = AreaOf(o);
  if (!b || !wa) return false;
  bool moved = false;
  if (nChoice == 1) {
    b->GoTop();
    moved = true;
  } else if (nChoice == 2) {
    b->GoBottom();
    moved = true;
  } else if (FilteredOrIndexed(o)) {
    Box(SETLANG("자료선택 상태에서는 번호 이동이 안됩니다.", "Not available in filtered or indexed mode"),
        SETLANG("이동오류", "Jump to..."), w::MB_OK | w::MB_ICONEXCLAMATION);
  } else if (nRec < 1 || nRec > wa->LastRec()) {
    Box(SETLANG("최대 번호: ", "Maximum Record No.: ") + std::to_string(wa->LastRec()), SETLANG("이동 오류", "Jump to..."),
        w::MB_OK | w::MB_ICONEXCLAMATION);
  } else {
    wa->GoTo(nRec);
    b->UpStable();
    moved = true;
  }
  RedrawBoth(o);
  if (b->hWnd) b->SetFocus();
  if (o.oMsgBar)
    o.oMsgBar->SetItemText("REC", std::to_string(std::min<long long>(wa->RecNo(), wa->LastRec())) + "/" +
                                      std::to_string(wa->LastRec()));
  return moved;
}

}  // namespace kv::data
