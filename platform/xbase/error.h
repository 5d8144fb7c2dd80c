// The run-time error object (`KvError`), the hook through which the global error handler may answer an
// error with a value, and the one helper behind the system-wide rule "division by zero yields 0".
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace kv::xbase {

// General codes of error objects (the classic runtime's EG_ numbers, which reports show).
enum : int {
  EG_ARG = 1,
  EG_BOUND = 2,
  EG_STROVERFLOW = 3,
  EG_NUMOVERFLOW = 4,
  EG_ZERODIV = 5,
  EG_NUMERR = 6,
  EG_SYNTAX = 7,
  EG_COMPLEXITY = 8,
  EG_MEM = 11,
  EG_NOFUNC = 12,
  EG_NOMETHOD = 13,
  EG_NOVAR = 14,
  EG_NOALIAS = 15,
  EG_NOVARMETHOD = 16,
  EG_BADALIAS = 17,
  EG_DUPALIAS = 18,
  EG_CREATE = 20,
  EG_OPEN = 21,
  EG_CLOSE = 22,
  EG_READ = 23,
  EG_WRITE = 24,
  EG_PRINT = 25,
  EG_UNSUPPORTED = 30,
  EG_LIMIT = 31,
  EG_CORRUPTION = 32,
  EG_DATATYPE = 33,
  EG_DATAWIDTH = 34,
  EG_NOTABLE = 35,
  EG_NOORDER = 36,
  EG_SHARED = 37,
  EG_UNLOCKED = 38,
  EG_READONLY = 39,
  EG_APPENDLOCK = 40,
  EG_LOCK = 41,
};

// Severity levels (ES_).
enum : int {
  ES_WHOCARES = 0,
  ES_WARNING = 1,
  ES_ERROR = 2,
  ES_CATASTROPHIC = 3,
};

// The error object. Thrown as an exception; protected blocks are try/catch.
class KvError : public std::exception {
 public:
  KvError() = default;
  KvError(int genCode, int subCode, std::string description, std::string operation = {},
          std::string subSystem = "BASE");

  int genCode = 0;
  int subCode = 0;
  int osCode = 0;             // operating-system error (errno, or the classic DOS codes 2, 3, 4, 32)
  std::string subSystem = "BASE";  // "BASE", "DBFCDX", "DBFNTX", "EXPR", ...
  std::string description;
  std::string operation;      // the operator or function ("/", "SUBSTR"), or what was being done
  std::string fileName;
  int severity = ES_ERROR;
  bool canRetry = false;
  bool canDefault = false;
  bool canSubstitute = false;  // the handler may answer with a value
  int tries = 0;
  std::vector<Value> args;     // the operands or arguments involved, when any
  // Expression errors: the 1-based character position in the expression text (0 when none).
  std::size_t position = 0;

  const char* what() const noexcept override;

 private:
  mutable std::string what_;
};

// The hook of the global handler for errors that may be answered with a value (canSubstitute: a
// division by zero, LOG or SQRT outside their domain) or settled by a default action (canDefault: a
// refused shared open, whose answer false sets NETERR). Given such an error it may answer with a value
// (the operation continues with it), return nothing (the error is thrown), or throw itself. Every
// other error is simply thrown: the shell's global handler catches KvError where an operation started,
// so that protected blocks (try/catch) nearer the error see it first.
using ErrorHandler = std::function<std::optional<Value>(const KvError&)>;

// Installs a handler and returns the previous one. With no handler installed, the built-in policy
// applies: a division by zero (and LOG/SQRT outside their domain) is answered with 0, every other
// error is thrown. An installed handler replaces that policy; to keep the system-wide rule it answers
// those errors with DefaultErrorAnswer() (or calls it first).
ErrorHandler SetErrorHandler(ErrorHandler handler);
std::optional<Value> DefaultErrorAnswer(const KvError& error);
const ErrorHandler& GetErrorHandler();

// Installs a handler for a scope (a protected block) and restores the previous one on exit.
class ScopedErrorHandler {
 public:
  explicit ScopedErrorHandler(ErrorHandler handler);
  ~ScopedErrorHandler();
  ScopedErrorHandler(const ScopedErrorHandler&) = delete;
  ScopedErrorHandler& operator=(const ScopedErrorHandler&) = delete;

 private:
  ErrorHandler previous_;
};

// Raises an error: a substitutable or defaultable one goes to the hook, whose value is returned;
// otherwise, or when the hook has no answer, the error is thrown.
Value RaiseError(KvError error);

// Throws an error that cannot be answered with a value.
[[noreturn]] void ThrowError(KvError error);

// The error a division by zero raises (EG_ZERODIV, subcode 1340, operation "/", substitutable).
KvError ZeroDivError(double dividend, const char* operation = "/");

// a / b; when b is 0 the handler decides, as it does for the expressions' "/", and by the system-wide
// rule the answer is 0.
double KvDiv(double a, double b);

// The same rule for the maths functions that have no value at the point: LOG of 0 or less and SQRT
// of a negative number. Both are answered through the handler as a numeric error; the answer is 0.
double KvLog(double x);
double KvSqrt(double x);

}  // namespace kv::xbase
