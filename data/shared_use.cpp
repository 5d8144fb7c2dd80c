// Shared use: patient opens and locks, the database window's open, the name checks.
#include "data/shared_use.h"

#include "data/ops/tableops.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "data/small_dialogs.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/dbf_funcs.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"
#include "common/globals.h"
#include "common/lang.h"
#include "common/table_error_text.h"

namespace kv::data {
namespace {

namespace w = kv::win;
namespace x = kv::xbase;
using kv::common::SETLANG;

// A pair whose English member carries system text (file names, aliases): only the Korean member is
// source text to convert.
std::string Say(std::string_view cKorean, const std::string& cEnglish) {
  return kv::common::NOW_LANG == kv::common::kLangEnglish ? cEnglish : kv::common::CP949TEXT(cKorean);
}

constexpr const char* kCaption = "File Access";
const std::string kCrLf = "\r\n";

std::string SharedUpper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

int Box(std::string_view text, std::string_view title, w::UINT type) { return w::MessageBox(0, text, title, type); }

double Now() { return x::SECONDS().Num(); }

// Seconds from `start` to now on the seconds-since-midnight counter, across midnight too: the classic
// rule gave up retrying during the last seconds of a day.
double Elapsed(double start) {
  double d = Now() - start;
  if (d < 0) d += 86400.0;
  return d;
}

PauseFn& Pause() {
  static PauseFn p;
  return p;
}
void PauseOnce() {
  if (Pause()) Pause()();
  else std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

WaitFn& Waiter() {
  static WaitFn fn;
  return fn;
}

// The built-in wait: a small modeless window with the text and Cancel; messages keep running, an attempt
// is made at most once a second by the seconds counter (every pass while it reads 2 or less).
struct TWaitState {
  bool cancelled = false;
};

w::LRESULT WaitProc(w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM) {
  if (msg == w::WM_COMMAND && (wp & 0xFFFF) == w::IDCANCEL) {
    if (auto* st = reinterpret_cast<TWaitState*>(w::GetDialogParam(h))) st->cancelled = true;
    return 1;
  }
  return msg == w::WM_INITDIALOG ? 1 : 0;
}

bool BuiltInWait(const std::string& cText, const std::function<TAttempt()>& attempt) {
  TWaitState st;
  w::DlgTemplate t;
  t.caption = kCaption;
  t.style = w::WS_POPUP | w::WS_CAPTION | w::WS_VISIBLE | w::DS_CENTER;
  t.cx = 200;
  t.cy = 64;
  t.items.push_back({"STATIC", cText, w::IDC_STATIC, w::WS_CHILD | w::WS_VISIBLE, 0, 8, 6, 184, 28, 0, {}});
  t.items.push_back({"BUTTON", SETLANG("취소", "Cancel"), w::IDCANCEL,
                     w::WS_CHILD | w::WS_VISIBLE | w::WS_TABSTOP, 0, 75, 40, 50, 16, 0, {}});
  w::HWND dlg = w::CreateDialogIndirectParam(t, 0, WaitProc, reinterpret_cast<w::LPARAM>(&st));
  bool ok = false;
  double last = -1;
  while (!st.cancelled) {
    w::PumpPending();
    if (st.cancelled) break;
    double now = Now();
    if (std::floor(now) != std::floor(last) || now <= 2) {
      last = now;
      TAttempt a = attempt();
      if (a == TAttempt::Done) {
        ok = true;
        w::MessageBeep(w::MB_ICONASTERISK);
        break;
      }
      if (a == TAttempt::Fail) break;
    }
    PauseOnce();
  }
  if (dlg) w::DestroyWindow(dlg);
  return ok;
}

bool Wait(const std::string& cText, const std::function<TAttempt()>& attempt) {
  return Waiter() ? Waiter()(cText, attempt) : BuiltInWait(cText, attempt);
}

// Tries `lock` for five seconds (wait cursor), then asks whether to wait for it.
bool RetryThenAsk(const std::function<bool()>& lock, const std::string& cWhat, const std::string& cWaitText) {
  if (lock()) return true;
  w::HCURSOR old = w::SetCursor(w::LoadCursor(0, w::IDC_WAIT));
  const double start = Now();
  bool ok = false;
  while (!ok && Elapsed(start) < 5.0) {
    PauseOnce();
    ok = lock();
  }
  w::SetCursor(old);
  if (!ok) {
    const std::string q = SETLANG("잠금 오류 ", "Unable to lock ") + cWhat + "." + kCrLf +
                          SETLANG("대기 하시겠습니까?", "Wait for it to become available?");
    if (Box(q, kCaption, w::MB_YESNO | w::MB_ICONQUESTION) == w::IDYES)
      ok = Wait(cWaitText + kCrLf + cWhat, [&] { return lock() ? TAttempt::Done : TAttempt::Again; });
  }
  w::PumpPending();
  return ok;
}

// How the open of one attempt ended.
enum class TOpenEnd { Opened, Retry, Busy, Failed };

// One open with the shared-use error handling: a failed open other than a sharing violation asks
// Retry/Cancel with the reason, a sharing violation is "busy" without a message, a damaged file is named
// in an alert; anything else ends the attempt quietly.
TOpenEnd OpenOnce(const TNetUseCommand& c, const std::string& alias, bool lExclusive, bool askOnError) {
  auto& areas = x::WorkAreas();
  try {
    areas.Use(c.cFile, alias, true, !lExclusive, c.lReadOnly, c.cDriver);
    return TOpenEnd::Opened;
  } catch (const x::KvError& e) {
    if (e.osCode == x::kOsSharingViolation) {
      areas.SetNetErr(true);
      return TOpenEnd::Busy;
    }
    if (ISDATADAMAGE(e)) {
      Box(c.cFile + SETLANG(" 깨져서 열 수 없슴", " corrupted, cannot open."), kCaption, w::MB_OK | w::MB_ICONEXCLAMATION);
      return TOpenEnd::Failed;
    }
    if (e.genCode == x::EG_OPEN && askOnError) {
      std::string why;
      switch (e.osCode) {
        case 2: why = SETLANG("파일이 없습니다.", "File not found"); break;
        case 3: why = SETLANG("경로 발견안됨", "Path not found"); break;
        case 4: why = SETLANG("파일 핸들 수 초과", "File handle limit exceeded"); break;
        default: break;
      }
      const std::string text = SETLANG("열기 오류 ", "Cannot open ") + c.cFile + kCrLf + why;
      if (Box(text, SETLANG("파일 오류", "File Error"), w::MB_RETRYCANCEL | w::MB_ICONEXCLAMATION) == w::IDRETRY)
        return TOpenEnd::Retry;
    }
    return TOpenEnd::Failed;
  }
}

}  // namespace

WaitFn SetWaitHandler(WaitFn fn) { return std::exchange(Waiter(), std::move(fn)); }
PauseFn SetRetryPause(PauseFn fn) { return std::exchange(Pause(), std::move(fn)); }

TNetUseCommand PARSENETUSE(std::string_view cCommand) {
  // Split into blank-separated words; the keywords are whole words, so a folder named "trivia" or a file
  // "readonly.dbf" stays part of the name.
  std::vector<std::string> words;
  std::istringstream in{std::string(cCommand)};
  for (std::string wd; in >> wd;) words.push_back(wd);
  TNetUseCommand c;
  std::vector<std::string> name;
  // ALIAS and VIA with their words come out wherever they stand; READONLY cuts the name before it.
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string u = SharedUpper(words[i]);
    if ((u == "ALIAS" || u == "VIA") && i + 1 < words.size()) {
      (u == "ALIAS" ? c.cAlias : c.cDriver) = SharedUpper(words[++i]);
    } else if (u == "READONLY") {
      c.lReadOnly = true;
    } else if (!c.lReadOnly) {
      name.push_back(words[i]);
    }
  }
  for (size_t i = 0; i < name.size(); ++i) c.cFile += (i ? " " : "") + name[i];
  return c;
}

bool NETUSE(std::string_view cCommand, bool lExclusive, std::string_view cIndexes) {
  TNetUseCommand c = PARSENETUSE(cCommand);
  auto& areas = x::WorkAreas();
  const std::string alias = c.cAlias.empty() ? x::AliasFromPath(c.cFile) : c.cAlias;
  while (areas.AreaOf(alias)) {
    const std::string text = Say("현재 사용 중인 파일명입니다.", "The alias \"" + alias + "\" is already in use.");
    if (Box(text, kCaption, w::MB_RETRYCANCEL | w::MB_ICONEXCLAMATION) != w::IDRETRY) return false;
  }
  // The open's errors are settled here, as they are caught, so the global handler never sees them.
  areas.SetNetErr(false);
  TOpenEnd end;
  do end = OpenOnce(c, c.cAlias, lExclusive, true);
  while (end == TOpenEnd::Retry);
  if (end == TOpenEnd::Failed) return false;
  if (end == TOpenEnd::Busy) {
    const std::string q = Say("현재 사용 중입니다.", c.cFile + " is in use.") + kCrLf +
                          SETLANG("대기 하시겠습니까?", "Wait for it to become available?");
    if (Box(q, kCaption, w::MB_YESNO | w::MB_ICONQUESTION) != w::IDYES) return false;
    const std::string text = SETLANG("파일 사용 대기 중:", "Waiting for file to become available:") + kCrLf + c.cFile;
    const bool opened = Wait(text, [&] {
      switch (OpenOnce(c, c.cAlias, lExclusive, false)) {
        case TOpenEnd::Opened: return TAttempt::Done;
        case TOpenEnd::Busy: return TAttempt::Again;
        default: return TAttempt::Fail;
      }
    });
    if (!opened) return false;
  }
  if (!cIndexes.empty()) {
    x::TWorkArea* wa = areas.Current();
    try {
      x::OrdListClear(*wa);
      std::istringstream in{std::string(cIndexes)};
      for (std::string f; std::getline(in, f, ',');) {
        f = x::ALLTRIM(f);
        if (!f.empty()) x::OrdListAdd(*wa, f);
      }
    } catch (const x::KvError&) {
      areas.CloseArea();
      return false;
    }
  }
  return true;
}

bool FILELOCK() {
  x::TWorkArea* wa = x::WorkAreas().Current();
  if (!wa || !wa->Used()) return false;
  return RetryThenAsk([wa] { return wa->FLock(); }, "work area '" + wa->Alias() + "'",
                      SETLANG("파일 잠금 대기 중:", "Waiting for file lock:"));
}

bool RECLOCK() {
  x::TWorkArea* wa = x::WorkAreas().Current();
  if (!wa || !wa->Used()) return false;
  const std::string what = "Record #" + std::to_string(wa->RecNo()) + " in work area '" + wa->Alias() + "'";
  return RetryThenAsk([wa] { return wa->RLock(); }, what, SETLANG("자료 잠금 대기 중:", "Waiting for record lock:"));
}

bool ADDREC() {
  x::TWorkArea* wa = x::WorkAreas().Current();
  if (!wa || !wa->Used()) return false;
  for (;;) {
    bool added = false;
    try {
      added = wa->AppendBlank();
    } catch (const x::KvError&) {
      added = false;
    }
    if (added) return true;
    const std::string text =
        Say("자료 추가가 안됩니다.", "Failed to append a record to work area '" + wa->Alias() + "'");
    if (Box(text, kCaption, w::MB_RETRYCANCEL | w::MB_ICONEXCLAMATION) != w::IDRETRY) return false;
  }
}

std::string OPENDBFDRIVER(const std::string& cFile) {
  return kv::sys::FindSideFile(cFile, ".DBT").empty() ? "DBFCDX" : "DBFNTX";
}

void DBFALERT(const x::KvError& e) {
  const std::string text = kv::common::TABLEERRORTEXT(e);
  TDialogRun run;
  run.init = [&text](w::HWND h) {
    w::SetWindowText(h, "Korvex for Windows");
    w::SetDlgItemText(h, 101, text);
    w::SetDlgItemText(h, 1, SETLANG("닫기", "Close"));
    w::SetDlgItemText(h, 102, SETLANG("자세히", "Details"));
  };
  run.command = [](w::HWND h, int id, int code) {
    if (code != 0 || id != 102) return false;
    w::EndDialog(h, 102);
    return true;
  };
  const w::LRESULT end = RUNDIALOG("ALERT", run);
  // Details on request, after the box named the file. Without the resource file they are shown at once,
  // with the file's name (there is no box to name it), so the error is never lost.
  if (end == 102)
    MSGERROR(e.severity, e.osCode, e.subSystem, e.subCode, e.description, kv::common::DETAILSUBJECT(e));
  else if (end == w::kDialogFailed)
    MSGERROR(e.severity, e.osCode, e.subSystem, e.subCode, e.description, e.fileName.empty() ? e.operation : e.fileName);
}

void DBFALERT(int severity, int osCode, std::string_view subSystem, int subCode, std::string_view description,
              std::string_view cFile) {
  x::KvError e;
  e.severity = severity;
  e.osCode = osCode;
  e.subSystem = std::string(subSystem);
  e.subCode = subCode;
  e.description = std::string(description);
  e.fileName = std::string(cFile);
  DBFALERT(e);
}

bool ISDATADAMAGE(const x::KvError& e) { return e.genCode == x::EG_CORRUPTION || e.osCode == x::kOsCorruption; }

void DAMAGEALERT(const x::KvError& e) {
  const std::string file = e.fileName.empty() ? e.operation : e.fileName;
  Box(file + SETLANG(" 깨져서 읽을 수 없슴", " corrupted, cannot read.") + kCrLf + kv::common::TABLEREASON(kv::common::ENGINEREASON(e)), kCaption,
      w::MB_OK | w::MB_ICONEXCLAMATION);
}

x::KvError CHKERROR(const x::KvError* oError, std::string_view cFile) {
  if (oError) return *oError;
  x::KvError e;
  e.description = SETLANG("인덱스 파일이 깨졌습니다.", "Corruption detected on auto-open index file");
  e.osCode = 1012;
  e.severity = x::ES_ERROR;
  e.fileName = std::string(cFile);
  return e;
}

bool OPENDBF(const std::string& cFile, const std::string&, const std::string& cAlias, bool lShared,
             TDbfOpenFlags* oDbfOpen) {
  auto& areas = x::WorkAreas();
  const std::string alias =
      cAlias.empty() ? x::VALIDALIAS(areas, x::AliasFromPath(cFile)) : SharedUpper(cAlias);
  const std::string driver = OPENDBFDRIVER(cFile);
  areas.SetNetErr(false);
  try {
    try {
      areas.Use(cFile, alias, true, lShared, false, driver);
    } catch (const x::KvError& e) {
      // A table the user may read but not write (the file, or the folder it lies in) opens read-only:
      // it can be browsed, searched, analysed and exported, and each command that would write says why not.
      if (e.osCode != 5 || e.genCode != x::EG_OPEN || ::access(kv::sys::NativeName(cFile).c_str(), R_OK) != 0) throw;
      if (int n = areas.AreaOf(alias)) areas.CloseArea(n);
      areas.Use(cFile, alias, true, lShared, true, driver);
    }
  } catch (const x::KvError& e) {
    if (e.osCode == x::kOsSharingViolation) {
      areas.SetNetErr(true);
    } else {
      if (int n = areas.AreaOf(alias)) areas.CloseArea(n);
      DBFALERT(e);
      return false;
    }
  }
  if (lShared && oDbfOpen) oDbfOpen->lExclusive = false;
  if (areas.NetErr()) {
    Box(ops::INUSETEXT(cFile, {}), SETLANG("파일 열기 오류", "File open error"), w::MB_OK | w::MB_ICONEXCLAMATION);
    if (oDbfOpen) oDbfOpen->lExclusive = false;
    return false;
  }
  if (!TITLECHECK()) {
    Box(kv::common::CP949TEXT("필드명이 올바르지 않습니다.\r한글 필드나 특수문자를 영문으로 변경바랍니다."), kCaption,
        w::MB_OK | w::MB_ICONSTOP);
    return false;
  }
  return true;
}

bool ISVALIDFIELDNAME(std::string_view cName) {
  const std::string u = SharedUpper(cName);
  if (u.empty()) return false;
  for (size_t i = 0; i < u.size(); ++i) {
    const char ch = u[i];
    const bool digit = ch >= '0' && ch <= '9';
    if (!(ch == '_' || (ch >= 'A' && ch <= 'Z') || digit) || (digit && i == 0)) return false;
  }
  return true;
}

bool TITLECHECK() {
  x::TWorkArea* wa = x::WorkAreas().Current();
  if (!wa || !wa->Used()) return false;
  bool ok = true;
  for (int i = 1; i <= wa->FieldCount(); ++i) ok = ISVALIDFIELDNAME(wa->FieldName(i)) && ok;
  return ok;
}

bool ISVALIDNAME(std::string_view cFile, bool lEmptyOk) {
  const size_t cut = cFile.find_last_of("/\\");
  const std::string_view name = cut == std::string_view::npos ? cFile : cFile.substr(cut + 1);
  if (!name.empty() || lEmptyOk) return true;
  Box(SETLANG("파일명을 입력하십시오.", "The filename is empty"), SETLANG("확인", "Confirm"), w::MB_OK | w::MB_ICONEXCLAMATION);
  return false;
}

}  // namespace kv::data
