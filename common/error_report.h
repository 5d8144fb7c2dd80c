// The error report: the one-line description of an error object (ERRORMESSAGE), the program's own call
// trace that the report lists, and the text of Error.txt.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/error.h"

namespace kv::common {

// "Error " / "Warning " / "(DOS Error n) ", then subsystem "/" subcode, two blanks and the
// description, then ": " and the file name or, without one, the operation.
std::string ERRORMESSAGE(const kv::xbase::KvError& oError);

// The call trace: where a user's action enters the program (a menu or tool-bar command, the statistics
// dispatcher and its procedure, a dialog's OK, the database window's commands) a frame is open for its
// duration (KV_TRACE). One thread, so one stack. An error that leaves frames behind as it unwinds to the
// handler keeps the trace as it stood where it arose, so the report names the path that failed.
class TProcFrame {
 public:
  TProcFrame(std::string cName, int nLine);
  ~TProcFrame();
  TProcFrame(const TProcFrame&) = delete;
  TProcFrame& operator=(const TProcFrame&) = delete;

 private:
  int nUnwinding_;  // errors in flight when the frame opened
};
#define KV_TRACE_CAT2(a, b) a##b
#define KV_TRACE_CAT(a, b) KV_TRACE_CAT2(a, b)
// Records the enclosing procedure (upper-case name as the reports show it) until the scope ends.
#define KV_TRACE(name) ::kv::common::TProcFrame KV_TRACE_CAT(kvTraceFrame_, __LINE__)(name, __LINE__)

// The frames of the error being handled, innermost first: {procedure name, line}. Those open now, and in
// front of them those an error left on its way here (when the ones open now are the outer part of them).
std::vector<std::pair<std::string, int>> CALLTRACE();

// What the report says about the running program, gathered at the moment of the error (tests fill it
// in themselves for a fixed text).
struct TErrorReportInfo {
  std::string cProgramPath;   // the program file's full path
  long long nProgramSize = 0;
  std::string cAlias;         // alias of the selected work area
  long long nHandles = 0;     // how many files the process may hold open
  std::string cDate;          // DTOC of today
  std::string cTime;          // hh:mm:ss
  std::vector<std::pair<std::string, int>> aTrace;  // innermost first
};
TErrorReportInfo COLLECTERRORINFO();

// The text of Error.txt, lines joined by CR LF.
std::string ERRORREPORT(const kv::xbase::KvError& oError, const TErrorReportInfo& info);

}  // namespace kv::common
