// The functions an expression may call. The list is closed: text, number and date functions, IIF,
// EMPTY, the record functions of the current area and the running total ACUM/RESETACUM. Nothing here
// reaches files, processes, settings or variables.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <span>

#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/expr_internal.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/valuefuncs.h"

namespace kv::xbase {

namespace {

using Args = std::span<const Value>;
using Types = std::vector<char>;

// Fixed result types for functions whose result type never depends on their arguments.
char RetC(const Types&) { return 'C'; }
char RetN(const Types&) { return 'N'; }
char RetD(const Types&) { return 'D'; }
char RetL(const Types&) { return 'L'; }
// MAX and MIN return one of their arguments, so the result has the first argument's static type. A
// memo counts as text, and there is 'U' when no types are known.
char RetFirst(const Types& t) { return t.empty() ? 'U' : (t[0] == 'M' ? 'C' : t[0]); }
// IIF's result type is known only when both branches agree after memo is folded into text. 'C'
// with 'M' gives 'C', while 'N' with 'D' gives 'U'. Indexes 1 and 2 rely on IIF always having
// three arguments.
char RetIif(const Types& t) {
  char a = t[1] == 'M' ? 'C' : t[1], b = t[2] == 'M' ? 'C' : t[2];
  return a == b ? a : 'U';
}

// Turns a numeric argument into a long without overflow: values are clamped to ±2e9, NaN becomes
// 0, and the rest truncate toward zero, so 3.9 gives 3 and -3.9 gives -3.
long ArgLong(const Value& v) {
  double d = v.Num();
  if (std::isnan(d)) return 0;
  if (d > 2e9) return 2000000000L;
  if (d < -2e9) return -2000000000L;
  return static_cast<long>(d);
}

// Raises EG_STROVERFLOW, carrying the function's name as the operation, so a huge text result
// fails before any memory is allocated for it.
[[noreturn]] void Overflow(const char* fn) {
  KvError e(EG_STROVERFLOW, 1234, "String overflow", fn);
  throw e;
}

// Only the upper bound is checked; zero or negative lengths pass straight to the text function.
void CheckLen(long n, const char* fn) {
  if (n > static_cast<long>(kMaxStringResult)) Overflow(fn);
}

Value C(std::string s) { return Value::Char(std::move(s)); }

// Text of a value for PADx: texts as they are, numbers STR, dates DTOC.
std::string PadText(const Value& v) {
  if (v.IsText()) return v.Str();
  if (v.IsNum()) return STR(v);
  if (v.IsDate()) return DTOC(v);
  if (v.IsLogical()) return v.Bool() ? "T" : "F";
  // Any other type (an array, for instance) is padded from an empty text.
  return "";
}

// The fill is the first character of the optional third argument. It falls back to a space when
// the argument is absent or empty, so PADL("7", 3, "0") fills with '0'.
char PadFill(Args a) { return a.size() > 2 && !a[2].Str().empty() ? a[2].Str()[0] : ' '; }

// Null when the evaluation has no context; the record functions then answer 0 or false instead of
// failing.
TRecordSource* Area(EvalState& st) { return st.ctx ? st.ctx->CurrentArea() : nullptr; }

// The running total of ACUM: the sum and the last record counted.
struct Acum {
  double sum = 0.0;
  // The largest decimals among the values added so far, used to format the sum.
  int dec = 0;
  // Starts at 0, so the first record with a positive number is counted.
  int64_t lastRec = 0;
};
// A function-local static: one running total is shared by every expression and evaluation until
// ResetAcum clears it.
Acum& AcumState() {
  static Acum a;
  return a;
}

// Applies f to the first argument; the result takes the decimals from Settings rather than the
// argument's.
Value NumFn1(Args a, double (*f)(double)) { return Value::Num(f(a[0].Num()), Settings().decimals); }

// clang-format off
const FuncDef kFunctions[] = {
  // Text.
  {"ALLTRIM", 1, 1, "C", RetC, [](EvalState&, Args a, const FuncCall&) { return C(ALLTRIM(a[0].Str())); }},
  {"ASC", 1, 1, "C", RetN, [](EvalState&, Args a, const FuncCall&) { return Value::Int(ASC(a[0].Str())); }},
  {"AT", 2, 2, "CC", RetN, [](EvalState&, Args a, const FuncCall&) { return Value::Int(AT(a[0].Str(), a[1].Str())); }},
  {"CHR", 1, 1, "N", RetC, [](EvalState&, Args a, const FuncCall&) { return C(CHR(ArgLong(a[0]))); }},
  {"ISALPHA", 1, 1, "C", RetL, [](EvalState&, Args a, const FuncCall&) { return Value::Logical(ISALPHA(a[0].Str())); }},
  {"ISDIGIT", 1, 1, "C", RetL, [](EvalState&, Args a, const FuncCall&) { return Value::Logical(ISDIGIT(a[0].Str())); }},
  {"ISLOWER", 1, 1, "C", RetL, [](EvalState&, Args a, const FuncCall&) { return Value::Logical(ISLOWER(a[0].Str())); }},
  {"ISUPPER", 1, 1, "C", RetL, [](EvalState&, Args a, const FuncCall&) { return Value::Logical(ISUPPER(a[0].Str())); }},
  {"LEFT", 2, 2, "CN", RetC, [](EvalState&, Args a, const FuncCall&) { return C(LEFT(a[0].Str(), ArgLong(a[1]))); }},
  {"LEN", 1, 1, "*", RetN, [](EvalState&, Args a, const FuncCall& n) {
     // Size of the std::string, so this counts bytes. The '*' argument type leaves the type check
     // to this body.
     if (a[0].IsText()) return Value::Int(static_cast<int64_t>(a[0].Str().size()));
     if (a[0].IsArray()) return Value::Int(static_cast<int64_t>(a[0].Items().size()));
     ThrowArgError("LEN", 1111, a, n.pos);
   }},
  {"LOWER", 1, 1, "C", RetC, [](EvalState&, Args a, const FuncCall&) { return C(LOWER(a[0].Str())); }},
  {"LTRIM", 1, 1, "C", RetC, [](EvalState&, Args a, const FuncCall&) { return C(LTRIM(a[0].Str())); }},
  {"PADC", 2, 3, "*NC", RetC, [](EvalState&, Args a, const FuncCall&) { CheckLen(ArgLong(a[1]), "PADC"); return C(PADC(PadText(a[0]), ArgLong(a[1]), PadFill(a))); }},
  {"PADL", 2, 3, "*NC", RetC, [](EvalState&, Args a, const FuncCall&) { CheckLen(ArgLong(a[1]), "PADL"); return C(PADL(PadText(a[0]), ArgLong(a[1]), PadFill(a))); }},
  {"PADR", 2, 3, "*NC", RetC, [](EvalState&, Args a, const FuncCall&) { CheckLen(ArgLong(a[1]), "PADR"); return C(PADR(PadText(a[0]), ArgLong(a[1]), PadFill(a))); }},
  {"RAT", 2, 2, "CC", RetN, [](EvalState&, Args a, const FuncCall&) { return Value::Int(RAT(a[0].Str(), a[1].Str())); }},
  {"REPLICATE", 2, 2, "CN", RetC, [](EvalState&, Args a, const FuncCall&) {
     long n = ArgLong(a[1]);
     // The product is taken in double so a large count cannot overflow. Two characters times
     // 10,000,000 is 20,000,000, which exceeds 16,777,216 and overflows. A count of zero or less
     // skips the check.
     if (n > 0 && static_cast<double>(n) * a[0].Str().size() > kMaxStringResult) Overflow("REPLICATE");
     return C(REPLICATE(a[0].Str(), n));
   }},
  {"RIGHT", 2, 2, "CN", RetC, [](EvalState&, Args a, const FuncCall&) { return C(RIGHT(a[0].Str(), ArgLong(a[1]))); }},
  {"RTRIM", 1, 1, "C", RetC, [](EvalState&, Args a, const FuncCall&) { return C(TRIM(a[0].Str())); }},
  {"SPACE", 1, 1, "N", RetC, [](EvalState&, Args a, const FuncCall&) { CheckLen(ArgLong(a[0]), "SPACE"); return C(SPACE(ArgLong(a[0]))); }},
  {"STRTRAN", 2, 3, "CCC", RetC, [](EvalState&, Args a, const FuncCall&) {
     const std::string& s = a[0].Str();
     const std::string& f = a[1].Str();
     // A missing third argument replaces every occurrence with nothing.
     std::string r = a.size() > 2 ? a[2].Str() : std::string();
     // The result can only grow when the replacement is longer than the searched text. In that
     // case the size difference cannot wrap, even though it is unsigned.
     if (!f.empty() && r.size() > f.size()) {
       std::size_t count = 0;
       // Counts non-overlapping occurrences, stepping past each match. For "aaa" with "a" this
       // gives 3, and replacing with "bb" estimates 3 + 3·1 = 6.
       for (std::size_t p = s.find(f); p != std::string::npos; p = s.find(f, p + f.size())) ++count;
       if (s.size() + static_cast<double>(count) * (r.size() - f.size()) > kMaxStringResult) Overflow("STRTRAN");
     }
     return C(STRTRAN(s, f, r));
   }},
  {"STUFF", 4, 4, "CNNC", RetC, [](EvalState&, Args a, const FuncCall&) {
     // Bounds the sum of both texts' lengths before the positions are applied.
     if (a[0].Str().size() + a[3].Str().size() > kMaxStringResult) Overflow("STUFF");
     return C(STUFF(a[0].Str(), ArgLong(a[1]), ArgLong(a[2]), a[3].Str()));
   }},
  {"SUBSTR", 2, 3, "CNN", RetC, [](EvalState&, Args a, const FuncCall&) {
     return C(a.size() > 2 ? SUBSTR(a[0].Str(), ArgLong(a[1]), ArgLong(a[2])) : SUBSTR(a[0].Str(), ArgLong(a[1])));
   }},
  {"TRIM", 1, 1, "C", RetC, [](EvalState&, Args a, const FuncCall&) { return C(TRIM(a[0].Str())); }},
  {"UPPER", 1, 1, "C", RetC, [](EvalState&, Args a, const FuncCall&) { return C(UPPER(a[0].Str())); }},

  // Numbers.
  {"ABS", 1, 1, "N", RetN, [](EvalState&, Args a, const FuncCall&) {
     const Value& v = a[0];
     // A non-negative value with no decimals is returned as is; otherwise the value is rebuilt,
     // keeping its decimals.
     if (v.Num() >= 0) return v.Dec() == 0 ? v : Value::Num(v.Num(), v.Dec());
     return Value::Num(-v.Num(), v.Dec());
   }},
  {"EXP", 1, 1, "N", RetN, [](EvalState&, Args a, const FuncCall&) {
     double r = std::exp(a[0].Num());
     // Overflow to infinity, such as EXP(1000), and NaN both yield 0 instead of a non-finite
     // number.
     return Value::Num(std::isfinite(r) ? r : 0.0, Settings().decimals);
   }},
  {"INT", 1, 1, "N", RetN, [](EvalState&, Args a, const FuncCall&) { return INT(a[0]); }},
  {"LOG", 1, 1, "N", RetN, [](EvalState&, Args a, const FuncCall&) { return NumFn1(a, KvLog); }},
  {"MAX", 2, 2, "**", RetFirst, [](EvalState&, Args a, const FuncCall& n) {
     // On a tie the first argument wins. A mix of types, for example a number and a date, is an
     // argument error.
     if (a[0].IsNum() && a[1].IsNum()) return a[0].Num() >= a[1].Num() ? a[0] : a[1];
     if (a[0].IsDate() && a[1].IsDate()) return a[0].Julian() >= a[1].Julian() ? a[0] : a[1];
     ThrowArgError("MAX", 1093, a, n.pos);
   }},
  {"MIN", 2, 2, "**", RetFirst, [](EvalState&, Args a, const FuncCall& n) {
     if (a[0].IsNum() && a[1].IsNum()) return a[0].Num() <= a[1].Num() ? a[0] : a[1];
     if (a[0].IsDate() && a[1].IsDate()) return a[0].Julian() <= a[1].Julian() ? a[0] : a[1];
     ThrowArgError("MIN", 1092, a, n.pos);
   }},
  {"MOD", 2, 2, "NN", RetN, [](EvalState&, Args a, const FuncCall&) {
     double x = a[0].Num(), base = a[1].Num();
     // Division by zero goes through RaiseError. If that returns a value, its number becomes the
     // result.
     if (base == 0.0) {
       KvError e = ZeroDivError(x, "%");
       e.subCode = 1341;
       Value v = RaiseError(std::move(e));
       return Value::Num(v.Num(), Settings().decimals);
     }
     // The remainder takes the divisor's sign: MOD(-2, 7) is 5.
     double r = std::fmod(x, base);
     // MOD(2, -7): fmod gives 2, whose sign differs from the divisor's, so 2 + -7 = -5.
     if (r != 0.0 && ((r < 0) != (base < 0))) r += base;
     return Value::Num(r, Settings().decimals);
   }},
  {"ROUND", 2, 2, "NN", RetN, [](EvalState&, Args a, const FuncCall&) { return ROUND(a[0], static_cast<int>(std::clamp<int64_t>(NumToInt(a[1].Num()), -400, 400))); }},
  {"SQRT", 1, 1, "N", RetN, [](EvalState&, Args a, const FuncCall&) { return NumFn1(a, KvSqrt); }},
  {"STR", 1, 3, "NNN", RetC, [](EvalState&, Args a, const FuncCall& n) {
     // Only upper bounds are checked: a width above 65535 or decimals above kMaxNumDec raise the
     // error before any formatting.
     if (a.size() > 1 && (a[1].Num() > 65535 || (a.size() > 2 && a[2].Num() > kMaxNumDec))) ThrowArgError("STR", 1099, a, n.pos);
     if (a.size() == 1) return C(STR(a[0]));
     if (a.size() == 2) return C(STR(a[0], ArgLong(a[1])));
     return C(STR(a[0], ArgLong(a[1]), ArgLong(a[2])));
   }},
  {"STRZERO", 1, 3, "NNN", RetC, [](EvalState&, Args a, const FuncCall& n) {
     if (a.size() > 1 && (a[1].Num() > 65535 || (a.size() > 2 && a[2].Num() > kMaxNumDec))) ThrowArgError("STRZERO", 1099, a, n.pos);
     if (a.size() == 1) return C(STRZERO(a[0]));
     if (a.size() == 2) return C(STRZERO(a[0], ArgLong(a[1])));
     return C(STRZERO(a[0], ArgLong(a[1]), ArgLong(a[2])));
   }},
  {"TRANSFORM", 2, 2, "*C", RetC, [](EvalState&, Args a, const FuncCall&) { return C(TRANSFORM(a[0], a[1].Str())); }},
  {"VAL", 1, 1, "C", RetN, [](EvalState&, Args a, const FuncCall&) { return VAL(a[0].Str()); }},

  // Dates.
  {"CDOW", 1, 1, "D", RetC, [](EvalState&, Args a, const FuncCall&) { return C(CDOW(a[0])); }},
  {"CMONTH", 1, 1, "D", RetC, [](EvalState&, Args a, const FuncCall&) { return C(CMONTH(a[0])); }},
  {"CTOD", 1, 1, "C", RetD, [](EvalState&, Args a, const FuncCall&) { return CTOD(a[0].Str()); }},
  {"DATE", 0, 0, "", RetD, [](EvalState&, Args, const FuncCall&) { return DATE(); }},
  {"DAY", 1, 1, "D", RetN, [](EvalState&, Args a, const FuncCall&) { return DAY(a[0]); }, 3},
  {"DOW", 1, 1, "D", RetN, [](EvalState&, Args a, const FuncCall&) { return DOW(a[0]); }},
  {"DTOC", 1, 1, "D", RetC, [](EvalState&, Args a, const FuncCall&) { return C(DTOC(a[0])); }},
  {"DTOS", 1, 1, "D", RetC, [](EvalState&, Args a, const FuncCall&) { return C(DTOS(a[0])); }},
  {"MONTH", 1, 1, "D", RetN, [](EvalState&, Args a, const FuncCall&) { return MONTH(a[0]); }, 2},
  {"SECONDS", 0, 0, "", RetN, [](EvalState&, Args, const FuncCall&) { return SECONDS(); }},
  {"STOD", 1, 1, "C", RetD, [](EvalState&, Args a, const FuncCall&) { return STOD(a[0].Str()); }},
  {"YEAR", 1, 1, "D", RetN, [](EvalState&, Args a, const FuncCall&) { return YEAR(a[0]); }, 1},

  // Other.
  {"EMPTY", 1, 1, "*", RetL, [](EvalState&, Args a, const FuncCall&) { return Value::Logical(a[0].Empty()); }},
  {"IIF", 3, 3, "***", RetIif, [](EvalState&, Args a, const FuncCall&) { return a[0].Bool() ? a[1] : a[2]; }},
  {"RECNO", 0, 0, "", RetN, [](EvalState& st, Args, const FuncCall&) {
     TRecordSource* s = Area(st);
     return Value::Int(s ? s->RecNo() : 0);
   }},
  {"DELETED", 0, 0, "", RetL, [](EvalState& st, Args, const FuncCall&) {
     TRecordSource* s = Area(st);
     return Value::Logical(s && s->Deleted());
   }},
  {"LASTREC", 0, 0, "", RetN, [](EvalState& st, Args, const FuncCall&) {
     TRecordSource* s = Area(st);
     return Value::Int(s ? s->LastRec() : 0);
   }},
  {"RECCOUNT", 0, 0, "", RetN, [](EvalState& st, Args, const FuncCall&) {
     TRecordSource* s = Area(st);
     // Answers exactly as LASTREC does.
     return Value::Int(s ? s->LastRec() : 0);
   }},
  // ACUM(n): adds n once per new, higher record number of the current area; the sum so far.
  {"ACUM", 1, 1, "N", RetN, [](EvalState& st, Args a, const FuncCall&) {
     Acum& s = AcumState();
     TRecordSource* area = Area(st);
     int64_t rec = area ? area->RecNo() : 0;
     // Only a record number higher than the last one counted adds to the sum. With n = 10 on
     // records 1, 2, 2, 3 the results are 10, 20, 20, 30. Revisiting a record, moving backward, or
     // having no area (record 0) adds nothing.
     if (rec > s.lastRec) {
       s.sum += a[0].Num();
       s.dec = std::max(s.dec, a[0].Dec());
       s.lastRec = rec;
     }
     return Value::Num(s.sum, s.dec);
   }},
  {"RESETACUM", 0, 0, "", RetN, [](EvalState&, Args, const FuncCall&) {
     // Clears the shared total for every expression, not only the calling one.
     ResetAcum();
     return Value::Int(0);
   }},
};
// clang-format on

}  // namespace

// Restores a default Acum: sum 0, decimals 0, and last record 0.
void ResetAcum() { AcumState() = Acum{}; }

const FuncDef* FindFunction(const std::string& upperName) {
  // Built once on first use, keyed by each entry's exact name, so callers must pass the upper-case
  // name.
  static const std::map<std::string, const FuncDef*> table = [] {
    std::map<std::string, const FuncDef*> m;
    for (const FuncDef& f : kFunctions) m[f.name] = &f;
    return m;
  }();
  // Unknown names give null.
  auto it = table.find(upperName);
  return it == table.end() ? nullptr : it->second;
}

const std::vector<std::string>& ExprFunctionNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const FuncDef& f : kFunctions) v.push_back(f.name);
    // "IF" is listed alongside the table's names even though it has no entry in kFunctions.
    v.push_back("IF");
    std::sort(v.begin(), v.end());
    return v;
  }();
  return names;
}

namespace {

// Calls the function on its evaluated arguments, with the run-time type check for arguments whose type
// only the data showed.
Value CallChecked(EvalState& st, const FuncCall& node, std::span<const Value> vals) {
  // Each evaluated argument is checked against its letter in argTypes. This depends on the
  // argument count never exceeding the length of that string.
  for (std::size_t i = 0; i < vals.size(); ++i) {
    char want = node.def->argTypes[i];
    const Value& v = vals[i];
    bool ok = want == '*' || (want == 'C' && v.IsText()) || (want == 'N' && v.IsNum()) ||
              (want == 'D' && v.IsDate()) || (want == 'L' && v.IsLogical());
    // Any mismatch becomes argument error 1099 for the function, carrying all argument values and
    // the call's position.
    if (!ok) ThrowArgError(node.def->name, 1099, vals, node.pos);
  }
  try {
    return node.def->call(st, vals, node);
  } catch (KvError& e) {
    // Errors raised inside the function that lack a position or operation get the call's own, so
    // the message points at this call.
    if (e.position == 0) e.position = node.pos;
    if (e.operation.empty()) e.operation = node.def->name;
    throw;
  }
}

}  // namespace

// The arguments of the usual short calls live on the stack: a call per record allocates nothing.
Value FuncCall::Eval(EvalState& st) const {
  // Three slots cover the short calls. Unused slots stay default-constructed, and the span exposes
  // only the first n of them.
  constexpr std::size_t kOnStack = 3;
  const std::size_t n = args.size();
  if (n <= kOnStack) {
    Value vals[kOnStack];
    for (std::size_t i = 0; i < n; ++i) vals[i] = args[i]->Eval(st);
    return CallChecked(st, *this, std::span<const Value>(vals, n));
  }
  // Calls with more arguments, such as STUFF's four, build a heap vector instead.
  std::vector<Value> vals;
  vals.reserve(n);
  for (const NodePtr& a : args) vals.push_back(a->Eval(st));
  return CallChecked(st, *this, vals);
}

// YEAR, MONTH and DAY of a date that comes as year, month and day (a date field) skip the day number.
bool FuncCall::EvalNum(EvalState& st, double& num) const {
  int y = 0, m = 0, d = 0;
  // Returns false unless the entry has a datePart, takes one argument, and that argument yields
  // year, month and day. The caller then falls back to Eval.
  if (!def->datePart || args.size() != 1 || !args[0]->EvalYmd(st, y, m, d)) return false;
  // datePart 1 picks the year, 2 the month, and 3 the day, so MONTH of a stored date answers its
  // month number directly.
  num = def->datePart == 1 ? y : def->datePart == 2 ? m : d;
  return true;
}

}  // namespace kv::xbase
