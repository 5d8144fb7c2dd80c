// The error object, the global handler hook and the division-by-zero rule.
#include "platform/xbase/error.h"

#include <cmath>

namespace kv::xbase {

// Stores the codes and texts given; a subsystem that is not passed stays "BASE".
KvError::KvError(int gen, int sub, std::string desc, std::string op, std::string subsys)
    : genCode(gen), subCode(sub), subSystem(std::move(subsys)), description(std::move(desc)),
      operation(std::move(op)) {}

// The text is rebuilt on every call into the mutable member, so the pointer stays valid until the
// next call on the same object. For example, subsystem BASE, subcode 1340, description "Zero
// divisor" and operation "/" give "BASE/1340  Zero divisor: /".
const char* KvError::what() const noexcept {
  try {
    what_ = subSystem + "/" + std::to_string(subCode) + "  " + description;
    if (!operation.empty()) what_ += ": " + operation;
    if (!fileName.empty()) what_ += " (" + fileName + ")";
    if (position > 0) what_ += " at position " + std::to_string(position);
    return what_.c_str();
  } catch (...) {
    // Building the text may throw, which a noexcept what() must not let out, so a fixed text is
    // answered then.
    return "KvError";
  }
}

namespace {

// A function-local static is made on first use, so the hook exists whatever order static objects
// start in. It starts empty, which RaiseError takes as no handler installed.
ErrorHandler& Slot() {
  static ErrorHandler handler;
  return handler;
}

}  // namespace

// The built-in policy when no handler is installed: the numeric errors the system lets fall on
// "division by zero yields 0" are answered with 0; everything else is thrown.
std::optional<Value> DefaultErrorAnswer(const KvError& e) {
  // Only substitutable errors get a value here; a canDefault error gets nothing and is thrown.
  if (e.canSubstitute && (e.genCode == EG_ZERODIV || e.genCode == EG_NUMERR)) return Value::Int(0);
  return std::nullopt;
}

ErrorHandler SetErrorHandler(ErrorHandler handler) {
  // The old handler is moved out before the new one goes in, so the caller gets it back intact.
  ErrorHandler old = std::move(Slot());
  Slot() = std::move(handler);
  return old;
}

const ErrorHandler& GetErrorHandler() { return Slot(); }

ScopedErrorHandler::ScopedErrorHandler(ErrorHandler handler) : previous_(SetErrorHandler(std::move(handler))) {}
// Putting back the handler saved at construction lets nested scopes unwind in reverse order, each
// restoring what its own start replaced.
ScopedErrorHandler::~ScopedErrorHandler() { SetErrorHandler(std::move(previous_)); }

Value RaiseError(KvError error) {
  // An error with neither flag is thrown without the hook being asked. An installed handler
  // replaces DefaultErrorAnswer; DefaultErrorAnswer is not tried after it.
  if (error.canSubstitute || error.canDefault) {
    const ErrorHandler& h = Slot();
    std::optional<Value> answer = h ? h(error) : DefaultErrorAnswer(error);
    if (answer) return *answer;
  }
  throw error;
}

void ThrowError(KvError error) {
  // With both flags cleared, a catcher that passes the error to RaiseError again has it thrown,
  // never answered.
  error.canSubstitute = false;
  error.canDefault = false;
  throw error;
}

KvError ZeroDivError(double dividend, const char* operation) {
  KvError e(EG_ZERODIV, 1340, "Zero divisor", operation);
  e.canSubstitute = true;
  e.args = {Value::Num(dividend, 0), Value::Int(0)};
  return e;
}

namespace {
double AnswerAsNumber(KvError e) {
  Value v = RaiseError(std::move(e));
  // A handler that answers with a non-number still lets the arithmetic go on, with 0.
  return v.IsNum() ? v.Num() : 0.0;
}
}  // namespace

double KvDiv(double a, double b) {
  // With no handler installed, KvDiv(5, 0) raises the substitutable error, DefaultErrorAnswer
  // gives 0, and 0.0 comes back.
  if (b == 0.0) return AnswerAsNumber(ZeroDivError(a));
  return a / b;
}

double KvLog(double x) {
  if (x <= 0.0) {
    KvError e(EG_NUMERR, 1095, "Argument error", "LOG");
    e.canSubstitute = true;
    e.args = {Value::Num(x, 0)};
    return AnswerAsNumber(std::move(e));
  }
  return std::log(x);
}

double KvSqrt(double x) {
  if (x < 0.0) {
    KvError e(EG_NUMERR, 1097, "Argument error", "SQRT");
    e.canSubstitute = true;
    e.args = {Value::Num(x, 0)};
    return AnswerAsNumber(std::move(e));
  }
  return std::sqrt(x);
}

}  // namespace kv::xbase
