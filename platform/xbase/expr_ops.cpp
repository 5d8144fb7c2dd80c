// The operators of the expression language: their static typing and their work on values, including
// the number model's width and decimals (+ - keep the larger decimals, * their sum, / % ^ the
// decimals setting) and the string comparison rules of SET EXACT.
#include <cmath>

#include "platform/xbase/expr_internal.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"

namespace kv::xbase {

// Gives the operator's spelling as written in an expression, used in error messages; a value
// outside the switch gives "?".
const char* BinOpText(BinOp op) {
  switch (op) {
    case BinOp::Add: return "+";
    case BinOp::Sub: return "-";
    case BinOp::Mul: return "*";
    case BinOp::Div: return "/";
    case BinOp::Mod: return "%";
    case BinOp::Pow: return "^";
    case BinOp::Eq: return "=";
    case BinOp::ExactEq: return "==";
    case BinOp::Ne: return "<>";
    case BinOp::Lt: return "<";
    case BinOp::Gt: return ">";
    case BinOp::Le: return "<=";
    case BinOp::Ge: return ">=";
    case BinOp::Contains: return "$";
    case BinOp::And: return ".AND.";
    case BinOp::Or: return ".OR.";
  }
  return "?";
}

namespace {

// Gives the sub code that each operator's argument errors carry; a value outside the switch gives
// 0.
int SubCode(BinOp op) {
  switch (op) {
    case BinOp::Add: return 1081;
    case BinOp::Sub: return 1082;
    case BinOp::Mul: return 1083;
    case BinOp::Div: return 1084;
    case BinOp::Mod: return 1085;
    case BinOp::Pow: return 1088;
    case BinOp::Eq: return 1071;
    case BinOp::ExactEq: return 1070;
    case BinOp::Ne: return 1072;
    case BinOp::Lt: return 1073;
    case BinOp::Le: return 1074;
    case BinOp::Gt: return 1075;
    case BinOp::Ge: return 1076;
    case BinOp::Contains: return 1109;
    case BinOp::And: return 1078;
    case BinOp::Or: return 1079;
  }
  return 0;
}

// Both 'C' and 'M' count as text, so any mix of the two concatenates and compares as text.
bool Text(char t) { return t == 'C' || t == 'M'; }

// Throws an EG_ARG error whose text names both type letters, e.g. "incompatible types C + N", at
// source position pos. Because it never returns, each case of BinaryType can end in it without
// falling into the next case.
[[noreturn]] void Clash(BinOp op, char a, char b, std::size_t pos) {
  KvError e(EG_ARG, SubCode(op), std::string("Argument error: incompatible types ") + a + " " + BinOpText(op) + " " + b,
            BinOpText(op), "EXPR");
  e.position = pos;
  throw e;
}

Value Computed(double d, int dec) { return Value::Num(d, dec); }

}  // namespace

// Finds the result type letter at compile time from the operand letters; a 'U' (unknown) operand
// loosens the checks. For example, Add of 'U' and 'D' gives 'D', while Add of 'U' and 'N' gives
// 'U', since the result could be a number or a date.
char BinaryType(BinOp op, char a, char b, std::size_t pos) {
  bool unknown = a == 'U' || b == 'U';
  switch (op) {
    case BinOp::Add:
      if (unknown) return (Text(a) || Text(b)) ? 'C' : (a == 'D' || b == 'D') ? 'D' : 'U';
      if (Text(a) && Text(b)) return 'C';
      if (a == 'N' && b == 'N') return 'N';
      if ((a == 'D' && b == 'N') || (a == 'N' && b == 'D')) return 'D';
      Clash(op, a, b, pos);
    case BinOp::Sub:
      if (unknown) return (Text(a) || Text(b)) ? 'C' : 'U';
      if (Text(a) && Text(b)) return 'C';
      if (a == 'N' && b == 'N') return 'N';
      if (a == 'D' && b == 'N') return 'D';
      // A date minus a date is the number of days between them.
      if (a == 'D' && b == 'D') return 'N';
      Clash(op, a, b, pos);
    case BinOp::Mul:
    case BinOp::Div:
    case BinOp::Mod:
    case BinOp::Pow:
      // Each side must be 'N' or 'U'; the result is always 'N'.
      if ((a != 'N' && a != 'U') || (b != 'N' && b != 'U')) Clash(op, a, b, pos);
      return 'N';
    case BinOp::Contains:
      if ((!Text(a) && a != 'U') || (!Text(b) && b != 'U')) Clash(op, a, b, pos);
      return 'L';
    case BinOp::And:
    case BinOp::Or:
      if ((a != 'L' && a != 'U') || (b != 'L' && b != 'U')) Clash(op, a, b, pos);
      return 'L';
    default:  // comparisons
      // Two texts pass whatever their letters; otherwise the letters must match unless one side is
      // unknown. Every comparison gives 'L'.
      if (!unknown && !(Text(a) && Text(b)) && a != b) Clash(op, a, b, pos);
      return 'L';
  }
}

// .NOT. needs 'L' or 'U'; any other unary operator is a sign and needs 'N' or 'U'.
char UnaryType(UnOp op, char a, std::size_t pos) {
  if (op == UnOp::Not) {
    if (a != 'L' && a != 'U') {
      KvError e(EG_ARG, 1077, std::string("Argument error: .NOT. of type ") + a, ".NOT.", "EXPR");
      e.position = pos;
      throw e;
    }
    return 'L';
  }
  if (a != 'N' && a != 'U') {
    KvError e(EG_ARG, 1080, std::string("Argument error: sign of type ") + a, "-", "EXPR");
    e.position = pos;
    throw e;
  }
  return 'N';
}

// Throws the run-time argument error with the offending operand values attached.
void ThrowArgError(const char* op, int subCode, const std::vector<Value>& args, std::size_t pos) {
  KvError e(EG_ARG, subCode, "Argument error", op);
  e.args = args;
  e.position = pos;
  throw e;
}

void ThrowArgError(const char* op, int subCode, std::span<const Value> args, std::size_t pos) {
  ThrowArgError(op, subCode, std::vector<Value>(args.begin(), args.end()), pos);
}

// Computes an operator on values at run time; exact selects the SET EXACT rule for text
// comparisons. Errors raised here carry position 0.
Value ApplyBinary(BinOp op, const Value& a, const Value& b, bool exact) {
  auto fail = [&]() -> Value { ThrowArgError(BinOpText(op), SubCode(op), {a, b}, 0); };
  switch (op) {
    case BinOp::Add:
      // For + and -, the decimals are the larger of the two: 1.5 (1 decimal) + 2.25 (2 decimals)
      // gives 3.75 with 2 decimals.
      if (a.IsNum() && b.IsNum()) return Computed(a.Num() + b.Num(), std::max(a.Dec(), b.Dec()));
      if (a.IsText() && b.IsText()) {
        // The length is checked before concatenating, so a result never goes over
        // kMaxStringResult.
        if (a.Str().size() + b.Str().size() > kMaxStringResult) {
          KvError e(EG_STROVERFLOW, 1209, "String overflow", "+");
          throw e;
        }
        return Value::Char(a.Str() + b.Str());
      }
      // An empty date (day number 0) stays empty whatever number is added to it.
      if (a.IsDate() && b.IsNum()) return Value::Date(a.Julian() == 0 ? 0 : a.Julian() + NumToInt(b.Num()));
      if (a.IsNum() && b.IsDate()) return Value::Date(b.Julian() == 0 ? 0 : b.Julian() + NumToInt(a.Num()));
      return fail();
    case BinOp::Sub:
      if (a.IsNum() && b.IsNum()) return Computed(a.Num() - b.Num(), std::max(a.Dec(), b.Dec()));
      if (a.IsText() && b.IsText()) {
        // The left text's trailing blanks move to the end of the result.
        if (a.Str().size() + b.Str().size() > kMaxStringResult) {
          KvError e(EG_STROVERFLOW, 1210, "String overflow", "-");
          throw e;
        }
        std::string left = TRIM(a.Str());
        // Worked example: "ab  " - "cd" gives "abcd  ".
        return Value::Char(left + b.Str() + std::string(a.Str().size() - left.size(), ' '));
      }
      if (a.IsDate() && b.IsNum()) return Value::Date(a.Julian() == 0 ? 0 : a.Julian() - NumToInt(b.Num()));
      // Empty dates count as day 0 in this difference.
      if (a.IsDate() && b.IsDate()) return Value::Int(a.Julian() - b.Julian());
      return fail();
    case BinOp::Mul:
      // The decimals are summed: 1.5 * 2.25 has 3 decimals.
      if (a.IsNum() && b.IsNum()) return Computed(a.Num() * b.Num(), a.Dec() + b.Dec());
      return fail();
    case BinOp::Div:
      if (a.IsNum() && b.IsNum()) {
        if (b.Num() == 0.0) {
          // A zero divisor goes to RaiseError with the dividend. If the handler's answer is
          // numeric, it takes the decimals setting; any other answer is returned as it is.
          Value v = RaiseError(ZeroDivError(a.Num(), "/"));
          return v.IsNum() ? Computed(v.Num(), Settings().decimals) : v;
        }
        return Computed(a.Num() / b.Num(), Settings().decimals);
      }
      return fail();
    case BinOp::Mod:
      if (a.IsNum() && b.IsNum()) {
        if (b.Num() == 0.0) {
          KvError e = ZeroDivError(a.Num(), "%");
          // Replaces the sub code of ZeroDivError so that % reports its own.
          e.subCode = 1341;
          Value v = RaiseError(std::move(e));
          return v.IsNum() ? Computed(v.Num(), Settings().decimals) : v;
        }
        // fmod keeps the sign of the dividend: -7 % 3 gives -1.
        return Computed(std::fmod(a.Num(), b.Num()), Settings().decimals);
      }
      return fail();
    case BinOp::Pow:
      if (a.IsNum() && b.IsNum()) {
        double r = std::pow(a.Num(), b.Num());
        // An infinite or NaN power becomes 0, e.g. 0 ^ -1.
        if (!std::isfinite(r)) r = 0.0;
        return Computed(r, Settings().decimals);
      }
      return fail();
    case BinOp::Contains:
      if (a.IsText() && b.IsText()) return Value::Logical(AT(a.Str(), b.Str()) > 0);
      return fail();
    case BinOp::And:
    case BinOp::Or:
      return fail();  // evaluated with short circuit by their nodes
    default:
      break;
  }
  // Comparisons.
  int cmp = 0;
  if (a.IsText() && b.IsText()) {
    // == on texts compares whole strings byte for byte, trailing blanks included, whatever exact
    // says.
    if (op == BinOp::ExactEq) return Value::Logical(a.Str() == b.Str());
    cmp = StrCompare(a.Str(), b.Str(), exact);
  } else if (a.IsNum() && b.IsNum()) {
    cmp = a.Num() < b.Num() ? -1 : a.Num() > b.Num() ? 1 : 0;
  } else if (a.IsDate() && b.IsDate()) {
    cmp = a.Julian() < b.Julian() ? -1 : a.Julian() > b.Julian() ? 1 : 0;
  } else if (a.IsLogical() && b.IsLogical()) {
    // .F. orders before .T.
    cmp = static_cast<int>(a.Bool()) - static_cast<int>(b.Bool());
  } else if (a.IsNil() || b.IsNil()) {
    bool same = a.IsNil() && b.IsNil();
    if (op == BinOp::Eq || op == BinOp::ExactEq) return Value::Logical(same);
    if (op == BinOp::Ne) return Value::Logical(!same);
    return fail();
  } else {
    return fail();
  }
  switch (op) {
    case BinOp::Eq:
    // == on non-text operands acts as =.
    case BinOp::ExactEq: return Value::Logical(cmp == 0);
    case BinOp::Ne: return Value::Logical(cmp != 0);
    case BinOp::Lt: return Value::Logical(cmp < 0);
    case BinOp::Gt: return Value::Logical(cmp > 0);
    case BinOp::Le: return Value::Logical(cmp <= 0);
    case BinOp::Ge: return Value::Logical(cmp >= 0);
    default: return fail();
  }
}

Value ApplyUnary(UnOp op, const Value& a) {
  if (op == UnOp::Not) {
    if (!a.IsLogical()) ThrowArgError(".NOT.", 1077, {a}, 0);
    return Value::Logical(!a.Bool());
  }
  if (!a.IsNum()) ThrowArgError(op == UnOp::Neg ? "-" : "+", 1080, {a}, 0);
  // Unary plus returns the operand unchanged, decimals and numeral included.
  if (op == UnOp::Plus) return a;
  double r = -a.Num();
  // Turns -0.0 into 0.0, so negating zero never yields a negative zero.
  if (r == 0.0) r = 0.0;
  const std::string& numeral = a.Numeral();
  if (!numeral.empty())  // a literal of more digits than a double holds keeps them with its sign
    return Value::NumWithNumeral(r, DefaultIntWidth(r), a.Dec(), numeral[0] == '-' ? numeral.substr(1) : "-" + numeral);
  return Value::Num(r, a.Dec());
}

}  // namespace kv::xbase
