// ERRORSYS and ERRORDIALOG: the policy of the global error handler and its fatal path.
#include "common/error_handler.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/sys/durable_rename.h"
#include "platform/xbase/dbf_workarea.h"
#include "common/error_report.h"
#include "common/lifecycle.h"

namespace kv::common {

using kv::xbase::KvError;
using kv::xbase::Value;

namespace {

// OS codes of a refused shared open, as the classic runtime reports them.
constexpr int kOsAccessDenied = 5;
constexpr int kOsSharingViolation = 32;

bool g_inFatal = false;  // the fatal path is running: an error now is an error inside error handling
bool g_freed = false;    // the resource library has been freed on this fatal path

void FreeResourcesOnce() {
  if (g_freed) return;
  g_freed = true;
  if (ERRORHOOKS().freeResources) ERRORHOOKS().freeResources();
}

[[noreturn]] void Terminate(int code) {
  if (ERRORHOOKS().terminate) ERRORHOOKS().terminate(code);
  std::exit(code);
}

}  // namespace

TErrorHooks& ERRORHOOKS() {
  static TErrorHooks hooks;
  return hooks;
}

void ERRORSYS() {
  kv::xbase::SetErrorHandler([](const KvError& e) { return ERRORDIALOG(e); });
}

bool WRITEERRORREPORT(const std::string& cText) {
  const std::string tmp = std::string(kErrorReportFile) + ".tmp" + std::to_string(::getpid());
  // not in place: the scratch file, renamed over the report below
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (done < cText.size()) {
    const ssize_t n = ::write(fd, cText.data() + done, cText.size() - done);
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = !kv::sys::DurableRename(tmp, kErrorReportFile);
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

std::optional<Value> ERRORDIALOG(const KvError& e) {
  if (e.genCode == kv::xbase::EG_ZERODIV) return Value::Int(0);
  // LOG of 0 or less and SQRT of a negative: the runtime settles them as 0 the same way.
  if (e.genCode == kv::xbase::EG_NUMERR && e.canSubstitute) return Value::Int(0);
  const bool refusedOpen =
      e.genCode == kv::xbase::EG_OPEN && (e.osCode == kOsSharingViolation || e.osCode == kOsAccessDenied);
  if ((refusedOpen || e.genCode == kv::xbase::EG_APPENDLOCK) && e.canDefault) {
    kv::xbase::WorkAreas().SetNetErr(true);
    return Value::Logical(false);
  }
  if (g_inFatal) {
    // An error while the report, the dialog or the exit procedure runs: stop at once.
    FreeResourcesOnce();
    Terminate(1);
  }
  g_inFatal = true;
  // The program ends below; should a hook unwind instead (tests do), the next error starts afresh.
  struct TFatalScope {
    ~TFatalScope() { g_inFatal = g_freed = false; }
  } scope;
  bool written = false;
  std::string text;
  try {
    text = ERRORREPORT(e, COLLECTERRORINFO());
    written = WRITEERRORREPORT(text);
  } catch (...) {
    written = false;
  }
  try {
    // Only a report written for this error is shown: an Error.txt left by an earlier run is not this one.
    if (written && ERRORHOOKS().showDialog) ERRORHOOKS().showDialog(text);
    FreeResourcesOnce();
    if (ERRORHOOKS().exitProcedure) ERRORHOOKS().exitProcedure();
    else KORVEXEXITPROC();
  } catch (...) {
    // An error thrown by the dialog or the exit procedure: an error inside error handling.
    FreeResourcesOnce();
    Terminate(1);
  }
  Terminate(1);
}

bool ERRORGUARD(const std::function<void()>& operation) {
  try {
    operation();
    return true;
  } catch (const KvError& e) {
    const std::optional<Value> answer = ERRORDIALOG(e);
    return answer && !(answer->IsLogical() && !answer->Bool());
  }
}

std::optional<kv::xbase::Value> ERRORHANDLER(const kv::xbase::KvError& oError, bool lBreak) {
  if (lBreak) throw oError;
  return kv::xbase::Value::Nil();
}

}  // namespace kv::common
