// The index builder and Close Index.
#include "data/index_builder.h"

#include <algorithm>
#include <functional>

#include "common/globals.h"
#include "common/lang.h"
#include "data/dbwindow.h"
#include "data/dbwindow_internal.h"
#include "data/meters.h"
#include "data/query.h"
#include "data/shared_use.h"
#include "data/table_alerts.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"

namespace kv::data {
namespace {

namespace w = kv::win;
namespace x = kv::xbase;
using kv::common::SETLANG;

using detail::AreaOf;
using detail::ReadOnlyRefused;

// The title and the required result type given to the expression builder. A type of "" accepts any
// type.
struct TTitleAndType {
  std::string cTitle, cType;
};

// Shared between BUILDINDEX and IndexProc through the dialog's lParam. lBusy blocks commands and
// closing during a build, and BUILDINDEX reads lBuilt after the dialog ends.
struct TDialogState {
  TDBFOpen* o = nullptr;
  TIndexAnswer* a = nullptr;
  std::string cDriver;
  bool lBusy = false, lBuilt = false;
};

// The open dialog's filters by driver.
std::vector<std::pair<std::string, std::string>> IndexFilters(const std::string& cDriver) {
  if (cDriver == "SIXCDX" || cDriver == "DBFCDXAX") return {{"Tag Index (*.cdx) ", "*.cdx"}, {"No-Tag Index (*.idx) ", "*.idx"}};
  if (cDriver == "SIXNSX") return {{"Indexes (*.nsx) ", "*.nsx"}};
  if (cDriver == "COMIX") return {{"Indexes (*.cdx) ", "*.cdx"}};
  if (cDriver == "DBFMDX") return {{"Index (*.mdx) ", "*.mdx"}};
  if (cDriver == "DBFNDX") return {{"Index (*.ndx) ", "*.ndx"}};
  // Every other driver, DBFCDX included, is offered .ntx, matching INDEXEXTENSION.
  return {{"Index (*.ntx) ", "*.ntx"}};
}

// The picker of an index file (FILEASSIST): the folder and name entries take the file chosen.
void FileAssist(w::HWND h, const std::string& cDriver) {
  w::OpenFileName ofn;
  ofn.owner = h;
  ofn.filters = IndexFilters(cDriver);
  ofn.title = SETLANG("인덱스 파일 선택", "Select index file");
  // The picker starts in the folder typed in entry 101.
  ofn.initialDir = x::ALLTRIM(w::GetDlgItemText(h, 101));
  if (!w::GetOpenFileName(ofn)) return;
  const std::string file = ofn.file;
  // A cancelled pick, an empty name or a name still holding a wildcard leaves both entries as they
  // were.
  if (file.empty() || file.find_first_of("*?") != std::string::npos) return;
  const size_t slash = file.find_last_of('/');
  // A name without a slash is taken as being in the current folder ".".
  w::SetDlgItemText(h, 101, slash == std::string::npos ? std::string(".") : file.substr(0, slash));
  w::SetDlgItemText(h, 102, slash == std::string::npos ? file : file.substr(slash + 1));
}

// The dialog's meter 116 over the grid's records, stepped every hundredth of them.
std::function<bool(uint32_t)> IndexMeter(w::HWND h, TDBFOpen& o, int* pEvery) {
  auto b = o.Brw();
  // total is at least 1, so the step and the meter never work on zero.
  const int64_t total = std::max<int64_t>(1, b ? b->nLen : 1);
  *pEvery = static_cast<int>(std::max<int64_t>(1, total / 100));
  const std::function<void(uint32_t)> meter = DLGMETER(h, 116, total);
  // Without a meter control the empty function goes back, and BUILDIDX then asks for no progress
  // at all (every 0).
  if (!meter) return {};
  return [meter](uint32_t done) {
    meter(done);
    // The answer is always true, so a build is never stopped from the meter.
    return true;
  };
}

void EnableAll(w::HWND h, bool on) {
  // This walks every child control of the dialog, entries and buttons alike.
  for (w::HWND c = w::GetWindow(h, w::GW_CHILD); c; c = w::GetWindow(c, w::GW_HWNDNEXT)) w::EnableWindow(c, on);
}

w::LRESULT IndexProc(w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM lp) {
  // Static, so it holds the state of the one dialog open at a time. It is set from lParam when the
  // dialog starts.
  static TDialogState* st = nullptr;
  if (msg == w::WM_INITDIALOG) {
    st = reinterpret_cast<TDialogState*>(lp);
    w::SetWindowText(h, SETLANG("인덱스 생성", "New Index"));
    w::SetDlgItemText(h, 101, st->a->cFolder);
    w::SetDlgItemText(h, 102, st->a->cName);
    return 1;
  }
  // Closing is refused while lBusy is set, so the build keeps the window it reports to.
  if (msg == w::WM_CLOSE) return st && st->lBusy ? 1 : 0;  // not while a build runs
  if (msg != w::WM_COMMAND || !st) return 0;
  const int id = static_cast<int>(wp & 0xFFFF);
  if (st->lBusy) return 1;
  // Button 2 ends the dialog with 0, so BUILDINDEX answers false without building.
  if (id == 2) {
    w::EndDialog(h, 0);
    return 1;
  }
  if (id == 103) {
    FileAssist(h, st->cDriver);
    return 1;
  }
  if (id == 107 || id == 109) {
    // The expression builder over the key (any type) or the FOR condition (logical).
    const int entry = id == 107 ? 106 : 108;
    TTitleAndType ask = id == 107 ? TTitleAndType{SETLANG("인덱스 표현식", "Index expression"), ""}
                                  : TTitleAndType{SETLANG("인덱스 조건식", "FOR condition for the index"), "L"};
    // An empty answer from the builder, as when it is cancelled, leaves the entry as typed.
    const std::string e = detail::AskExpression(*st->o, ask.cTitle, w::GetDlgItemText(h, entry), ask.cType);
    if (!e.empty()) w::SetDlgItemText(h, entry, e);
    return 1;
  }
  if (id != 1) return 0;
  TIndexAnswer a;
  a.cFolder = x::ALLTRIM(w::GetDlgItemText(h, 101));
  a.cName = x::ALLTRIM(w::GetDlgItemText(h, 102));
  // Only a name without a dot gets the driver's extension. A name over 8 characters shows the
  // message and keeps the dialog open for mending.
  if (!a.cName.empty() && a.cName.find('.') == std::string::npos) {
    std::string message;
    a.cName = PUTEXT(a.cName, st->cDriver, &message);
    if (!message.empty()) {
      MOMENT(message);
      return 1;
    }
    // The entry shows the completed name, such as "SALES.NTX".
    w::SetDlgItemText(h, 102, a.cName);
  }
  a.cKey = x::ALLTRIM(w::GetDlgItemText(h, 106));
  a.cFor = x::ALLTRIM(w::GetDlgItemText(h, 108));
  a.lUnique = w::SendMessage(w::GetDlgItem(h, 110), w::BM_GETCHECK) == w::BST_CHECKED;
  a.lDescend = w::SendMessage(w::GetDlgItem(h, 111), w::BM_GETCHECK) == w::BST_CHECKED;
  if (const std::string refused = INDEXANSWERCHECK(a); !refused.empty()) {
    MOMENT(refused);
    return 1;
  }
  *st->a = a;
  // The build runs in the dialog, its meter moving; nothing can be pressed meanwhile.
  int every = 1;
  // The meter is made before the controls are disabled, and it reads the grid's record count.
  const std::function<bool(uint32_t)> meter = IndexMeter(h, *st->o, &every);
  st->lBusy = true;
  EnableAll(h, false);
  bool refused = false;
  st->lBuilt = BUILDIDX(*st->o, a, meter, every, &refused);
  EnableAll(h, true);
  st->lBusy = false;
  // A refused build was already reported by BUILDIDX. The meter goes back to zero and focus
  // returns to the key entry.
  if (refused) {
    // Told already; the dialog stays with what was typed, to be mended.
    w::SendDlgItemMessage(h, 116, w::PBM_SETPOS, 0);
    w::SetFocus(w::GetDlgItem(h, 106));
    return 1;
  }
  // A build that the FOR condition emptied also ends with 1. BUILDINDEX then answers false through
  // lBuilt.
  w::EndDialog(h, 1);
  return 1;
}

}  // namespace

std::string INDEXEXTENSION(const std::string& cDriver) {
  if (cDriver == "SIXCDX" || cDriver == "COMIX" || cDriver == "DBFCDXAX") return ".CDX";
  if (cDriver == "SIXNSX") return ".NSX";
  if (cDriver == "DBFMDX") return ".MDX";
  if (cDriver == "DBFNDX") return ".NDX";
  return ".NTX";
}

std::string PUTEXT(const std::string& cName, const std::string& cDriver, std::string* pMessage) {
  if (cName.find('.') != std::string::npos) return cName;
  // Only the trimmed name is counted: "CUSTOMERS" (9) is refused, and "CUST" with DBFNTX gives
  // "CUST.NTX".
  if (x::ALLTRIM(cName).size() > 8) {
    if (pMessage) *pMessage = SETLANG("인덱스명은 최대 8자리이어야 합니다.", "8 characters maximum before the dot");
    return {};
  }
  return x::ALLTRIM(cName) + INDEXEXTENSION(cDriver);
}

std::string INDEXANSWERCHECK(const TIndexAnswer& a) {
  // The checks run in order, and only the first failing one's message is given.
  if (a.cFolder.empty()) return SETLANG("경로가 틀림", "Path not found");
  // A name must hold a dot, and not as its first character, so ".NTX" alone is refused.
  if (a.cName.empty() || a.cName[0] == '.' || a.cName.find('.') == std::string::npos)
    return SETLANG("파일명이 올바르지 않습니다.", "Not a valid file name");
  if (a.cKey.empty()) return SETLANG("표현식이 올바르지 않습니다.", "Not a valid key-expression");
  return {};
}

bool BUILDIDX(TDBFOpen& o, const TIndexAnswer& a, const std::function<bool(uint32_t)>& bMeter, int nEvery,
              bool* pRefused) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  // The record number is kept so that a failed build or an emptied index puts the table back on
  // it.
  const int64_t rec = wa->RecNo();
  x::TIndexCreate spec;
  // The bag is always folder + "/" + name. A name given with a path of its own is joined onto the
  // folder as it stands.
  spec.bag = a.cFolder + "/" + a.cName;
  spec.key = a.cKey;
  spec.forText = a.cFor;
  spec.unique = a.lUnique;
  spec.descend = a.lDescend;
  // The table's driver writes the file, whatever its extension says.
  spec.format = x::IndexFormatOfDriver(wa->Driver());
  spec.progress = bMeter;
  // Without a meter, every is 0, and no progress is asked for.
  spec.every = bMeter ? std::max(1, nEvery) : 0;
  // A key that would take different types on different records is refused before anything is written.
  if (const std::optional<TExprFailure> f = KEYTYPEFAILURE(*wa, a.cKey, a.cFor)) {
    if (pRefused) *pRefused = true;
    EXPRFAILUREBOX(a.cKey, *f);
    return false;
  }
  try {
    x::OrdCreate(*wa, spec);
  } catch (const x::KvError& e) {
    wa->GoTo(rec);
    if (pRefused) *pRefused = true;
    // A key or condition that fails says on which record and why; other refusals by the common box.
    std::optional<TExprFailure> f = EXPRFAILURE(*wa, a.cKey);
    const std::string failing = f ? a.cKey : a.cFor;
    if (!f) f = EXPRFAILURE(*wa, a.cFor, "L");
    if (f) EXPRFAILUREBOX(failing, *f);
    else DBFALERT(e);
    return false;
  }
  // The window is marked indexed before the key count is taken, so CLOSEINDEX below can undo the
  // marking.
  o.lIsIndexed = true;
  o.cIdxFile = spec.bag;
  o.lUnique = a.lUnique;
  // A FOR condition that keeps no key closes the new index again and answers false, although the
  // file was written.
  if (!a.cFor.empty() && x::OrdKeyCount(*wa) == 0) {
    wa->GoTo(rec);
    CLOSEINDEX(o);
    MOMENT(SETLANG("조건에 맞는 자료가 없습니다.", "No records found meeting the condition"));
    return false;
  }
  if (auto b = o.Brw()) {
    // The grid's length becomes the number of keys, which can be fewer than the records when FOR
    // or unique applies.
    b->nLen = x::OrdKeyCount(*wa);
    b->GoTop();
  }
  if (o.oRecBrw) o.oRecBrw->GoTop();
  ThinkMsg(o);
  REFRESH(o);
  return true;
}

bool BUILDINDEX(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  // An index is written beside the table and kept up by its writes: a table the user may only read gets
  // none (Copy To makes a copy that can be indexed).
  if (detail::ReadOnlyRefused(o)) return false;
  const std::string file = o.cDBFName;
  const size_t slash = file.find_last_of('/');
  TIndexAnswer a;
  // The index file defaults to the table's folder, and "." when the table's name has no folder.
  a.cFolder = slash == std::string::npos ? std::string(".") : file.substr(0, slash);
  std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  // Only the last extension is dropped: "/d/SALES.DBF" with SIXCDX gives folder "/d" and name
  // "SALES.CDX".
  if (const size_t dot = base.find_last_of('.'); dot != std::string::npos) base.resize(dot);
  TDialogState st{&o, &a, kv::common::CRDDDRIVER};
  a.cName = base + INDEXEXTENSION(st.cDriver);
  const w::HWND owner = o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{};
  // Any result other than 1 (cancel, or a dialog that could not start) answers false.
  if (w::DialogBoxParam(0, "INDEXBUILD", owner, IndexProc, reinterpret_cast<w::LPARAM>(&st)) != 1) return false;
  return st.lBuilt;
}

void CLOSEINDEX(TDBFOpen& o) {
  // A window not marked indexed is left as it is, grid included.
  if (!o.lIsIndexed) return;
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return;
  // Clearing the order list can move the record pointer, so the record is taken first and gone
  // back to after.
  const int64_t rec = wa->RecNo();
  x::OrdListClear(*wa);
  x::OrdSetFocus(*wa, 0);
  o.lIsIndexed = false;
  o.lUnique = false;
  o.cIdxFile.clear();
  wa->GoTo(rec);
  if (auto b = o.Brw()) {
    // In natural order the grid again spans every record of the table.
    b->nLen = wa->LastRec();
    b->UpStable();
  }
  ThinkMsg(o);
  REFRESH(o);
}

}  // namespace kv::data
