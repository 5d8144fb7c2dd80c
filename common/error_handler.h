// The global error handler: every run-time error object of the system reaches ERRORDIALOG.
//   - a division by zero is answered with 0 and the run goes on (so are LOG and SQRT outside their
//     domain, which the runtime raises as substitutable numeric errors);
//   - a shared open refused for sharing or access rights, or a failed append lock, sets the network
//     error flag and is answered with false (the caller tests NETERR);
//   - anything else writes Error.txt in the current folder, shows it (when it was written now), runs
//     the exit procedure and ends the program with exit code 1.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/xbase/error.h"

namespace kv::common {

// What the handler calls outside itself; the window layer sets the dialog, tests set all of them.
struct TErrorHooks {
  std::function<void(const std::string& cReportText)> showDialog;  // ERRORWND: shows the report
  std::function<void()> freeResources;                             // frees the resource library
  std::function<void()> exitProcedure;                             // default: KORVEXEXITPROC
  std::function<void(int nCode)> terminate;                        // default: std::exit
};
TErrorHooks& ERRORHOOKS();

inline constexpr const char* kErrorReportFile = "Error.txt";

// Installs ERRORDIALOG as the runtime's hook for errors that may be answered with a value (at start-up,
// before anything else runs). Every other error is thrown as a KvError and reaches ERRORDIALOG through
// ERRORGUARD where the operation started, after any protected block nearer to it.
void ERRORSYS();

// The handler. Answers 0 for a division by zero and false for the soft failures; does not return for
// any other error (it ends the program).
std::optional<kv::xbase::Value> ERRORDIALOG(const kv::xbase::KvError& oError);

// The body of a temporary error block (a ScopedErrorHandler around a protected block): with lBreak the
// error leaves the protected block as it is (thrown, so the caller's recovery branch runs with it);
// without, the block answers nothing (an empty value) and the operation goes on with it.
std::optional<kv::xbase::Value> ERRORHANDLER(const kv::xbase::KvError& oError, bool lBreak);

// Runs an operation (a menu action, a dispatched procedure, the main loop's turn) under the handler:
// true when it completed; false when a soft failure ended it (NETERR is then set). Any other error that
// leaves it ends the program through ERRORDIALOG.
bool ERRORGUARD(const std::function<void()>& operation);

// Writes Error.txt in the current folder through a temporary name and a rename, so that a half-written
// report never replaces the previous one. False when it could not be written.
bool WRITEERRORREPORT(const std::string& cText);

}  // namespace kv::common
