// The formula tokens of a BIFF2 formula cell: a small recursive-descent compiler from the formula text to
// the format's parsed expression in reverse Polish order.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <cstring>
#include <stdexcept>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "results/xls/kvxls.h"

namespace kv::results {
namespace {

namespace x = kv::xbase;

// Thrown for every formula the compiler rejects; XLSFORMULATOKENS catches it and puts its text
// into why, so a failed compile yields no tokens at all.
struct TBadFormula : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Two bytes, low byte first, and bits above 16 are dropped: FormulaU16(0x1234) gives 34 12.
std::string FormulaU16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string FormulaU8(unsigned v) { return std::string(1, static_cast<char>(v & 0xFF)); }
// The double's 8 bytes are copied as they lie in memory, so they are written in the machine's own
// byte order.
std::string FormulaF64(double d) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &d, 8);
  return s;
}

// Only whole numbers from 0 to 65535 get the 3-byte integer token: 7 gives 1E 07 00, while 7.5 or
// -1 gives 1F and eight bytes of double.
std::string NumberToken(double d) {
  if (d >= 0 && d <= 65535 && d == std::floor(d)) return FormulaU8(0x1E) + FormulaU16(static_cast<unsigned>(d));
  return FormulaU8(0x1F) + FormulaF64(d);
}

// Only upper case is tested, because the constructor has already raised a-z. '_' counts as a
// letter inside names, and Operand checks it first so that it starts a spreadsheet function.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct TFunction {
  const char* name;
  // For -1 the number is never written: Reference writes those tokens itself.
  int args;  // -1: a cell or an area
  unsigned number;
};
constexpr TFunction kFunctions[] = {
    {"ABS", 1, 24},  {"INTE", 1, 25}, {"SIGN", 1, 26}, {"SQRT", 1, 20},  {"EXP", 1, 21},   {"LN", 1, 22},
    {"LOG", 1, 23},  {"SIN", 1, 15},  {"COS", 1, 16},  {"TAN", 1, 17},   {"ASIN", 1, 98},  {"ACOS", 1, 99},
    {"ATAN", 1, 18}, {"MOD", 2, 39},  {"ROUND", 2, 27}, {"PI", 0, 19},   {"RANDOM", 0, 63}, {"CELL", -1, 0},
    {"SUM", -1, 0},  {"MULT", -1, 0},
};

class TCompiler {
 public:
  // Blanks and tabs are dropped and a-z raised, so error positions count the compacted text: "1 +
  // x" is reported as "1+X".
  TCompiler(std::string text, TXlsEvaluator eval) : eval_(std::move(eval)) {
    for (char c : text) {
      if (c == ' ' || c == '\t') continue;
      s_ += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
  }
  std::string Run() {
    // The whole text must be one expression: in "1)" the ")" left after Expr is reported at
    // position 2.
    if (s_.empty()) throw TBadFormula("the formula is empty");
    std::string out = Expr();
    if (p_ != s_.size()) throw TBadFormula("unexpected \"" + s_.substr(p_, 1) + "\" at position " + std::to_string(p_ + 1));
    return out;
  }

 private:
  // Past the end this answers '\0', which matches no operator or operand test, so every loop stops
  // there.
  char Peek() const { return p_ < s_.size() ? s_[p_] : '\0'; }
  bool Eat(char c) {
    if (Peek() != c) return false;
    ++p_;
    return true;
  }
  void Expect(char c) {
    if (!Eat(c)) throw TBadFormula(std::string("\"") + c + "\" expected at position " + std::to_string(p_ + 1));
  }

  // One level of operators, left to right: each written after its right operand, which `next` reads.
  std::string Level(std::string (TCompiler::*next)(), std::initializer_list<std::pair<char, unsigned>> ops) {
    // With + and - over Term, "1-2-3" compiles to 1 2 0x04 3 0x04, so repeated operators group to
    // the left.
    std::string out = (this->*next)();
    for (;;) {
      const auto op = std::find_if(ops.begin(), ops.end(), [&](const auto& o) { return o.first == Peek(); });
      if (op == ops.end()) return out;
      ++p_;
      out += (this->*next)() + FormulaU8(op->second);
    }
  }
  // Precedence comes from the call chain Expr, Term, Power, Signed: "1+2*3" gives 1 2 3 0x05 0x03.
  std::string Expr() { return Level(&TCompiler::Term, {{'+', 0x03}, {'-', 0x04}}); }
  std::string Term() { return Level(&TCompiler::Power, {{'*', 0x05}, {'/', 0x06}}); }
  // ^ also groups to the left: "2^3^2" is (2^3)^2.
  std::string Power() { return Level(&TCompiler::Signed, {{'^', 0x07}}); }
  // A sign in front of an operand: folded into a number, else written after the operand's tokens.
  std::string Signed() {
    if (Peek() == '-' || Peek() == '+') {
      const bool minus = s_[p_++] == '-';
      // "-5" becomes one double token for -5, not 5 followed by 0x13.
      if (IsDigit(Peek()) || Peek() == '.') return NumberToken(minus ? -Number() : Number());
      // A program name is evaluated now, so its sign folds into the number; "_" is excluded
      // because sheet functions are computed by the sheet.
      if (IsLetter(Peek()) && Peek() != '_') {
        const double v = NameValue();
        return NumberToken(minus ? -v : v);
      }
      // Any other operand, such as "-(1+2)" or "-_PI", gets 0x13 or 0x12 after its tokens. "--3"
      // gives the token for -3 followed by 0x13.
      return Signed() + FormulaU8(minus ? 0x13 : 0x12);
    }
    return Operand();
  }
  std::string Operand() {
    const char c = Peek();
    if (IsDigit(c) || c == '.') return NumberToken(Number());
    if (c == '(') {
      ++p_;
      std::string out = Expr();
      Expect(')');
      // 0x15 keeps the parentheses: "(1+2)*3" gives 1 2 0x03 0x15 3 0x05.
      return out + FormulaU8(0x15);
    }
    if (c == '_') return SheetFunction();
    if (IsLetter(c)) return NumberToken(NameValue());
    if (c == '\0') throw TBadFormula("the formula ends where an operand is expected");
    throw TBadFormula("unexpected \"" + std::string(1, c) + "\" at position " + std::to_string(p_ + 1));
  }
  // Reads digits and dots only: "1." is 1 and ".5" is 0.5, but "." or "1.2.3" is refused. "1E5"
  // stops at E, and Run then reports the E.
  double Number() {
    const size_t start = p_;
    while (IsDigit(Peek()) || Peek() == '.') ++p_;
    const std::string t = s_.substr(start, p_ - start);
    if (t == "." || t.find('.') != t.rfind('.')) throw TBadFormula("\"" + t + "\" is not a number");
    return std::strtod(t.c_str(), nullptr);
  }
  // A name of the running program, or a call of one of its functions, evaluated now.
  double NameValue() {
    const size_t start = p_;
    while (IsLetter(Peek()) || IsDigit(Peek())) ++p_;
    // A call's parenthesised text is taken whole, commas included, so "ROUND(X,2)" reaches the
    // evaluator intact.
    if (Peek() == '(') p_ = Closing(p_) + 1;
    const std::string text = s_.substr(start, p_ - start);
    // Errors raised by the evaluator as KvError pass through to XLSFORMULATOKENS.
    const x::Value v = eval_(text);
    // A logical value is refused here, unlike in Places.
    if (!v.IsNum()) throw TBadFormula("\"" + text + "\" does not give a number");
    return v.Num();
  }
  // The position of the parenthesis closing the one at `open`.
  size_t Closing(size_t open) const {
    // The parenthesis at open raises depth to 1, so for "(A(1))" at 0 this answers 5.
    int depth = 0;
    for (size_t i = open; i < s_.size(); ++i) {
      if (s_[i] == '(') ++depth;
      else if (s_[i] == ')' && --depth == 0) return i;
    }
    throw TBadFormula("a parenthesis is not closed");
  }
  std::string SheetFunction() {
    ++p_;
    const size_t start = p_;
    while (IsLetter(Peek()) || IsDigit(Peek())) ++p_;
    const std::string name = s_.substr(start, p_ - start);
    const TFunction* f = nullptr;
    for (const auto& k : kFunctions)
      if (name == k.name) f = &k;
    if (!f) throw TBadFormula("_" + name + " is not a spreadsheet function");
    // _CELL, _SUM and _MULT take places, not expressions.
    if (f->args == -1) return Reference(name);
    std::vector<std::string> args;
    // The parentheses may be left out, so "_PI" works, but "_ABS" then has no argument and fails
    // the count.
    if (Eat('(')) {
      if (!Eat(')')) {
        // Each argument is a full expression, and "," and ";" may be mixed.
        do args.push_back(Expr());
        while (Eat(',') || Eat(';'));
        Expect(')');
      }
    }
    if (static_cast<int>(args.size()) != f->args)
      throw TBadFormula("_" + name + " takes " + std::to_string(f->args) + " argument(s)");
    std::string out;
    for (const auto& a : args) out += a;
    // "_ROUND(2;0)" gives 1E 02 00, 1E 00 00, 41 1B.
    return out + FormulaU8(0x41) + FormulaU8(f->number);
  }
  // The arguments of _CELL, _SUM and _MULT: rows, columns and absolute flags, each a number, a name of the
  // program (a number or a logical value) or a logical literal.
  std::vector<double> Places() {
    Expect('(');
    std::vector<double> out;
    // p_ - 1 is the "(" just eaten.
    const size_t end = Closing(p_ - 1);
    while (p_ < end) {
      size_t stop = p_;
      // Splits only at separators outside nested parentheses, so an argument like "ROUND(X,0)"
      // stays whole.
      for (int depth = 0; stop < end && (depth > 0 || (s_[stop] != ',' && s_[stop] != ';')); ++stop)
        depth += s_[stop] == '(' ? 1 : s_[stop] == ')' ? -1 : 0;
      const std::string arg = s_.substr(p_, stop - p_);
      if (arg.empty()) throw TBadFormula("an empty argument");
      char* e = nullptr;
      // Text that strtod reads entirely is a literal number; everything else, such as a name or a
      // logical literal, goes to the evaluator.
      const double d = std::strtod(arg.c_str(), &e);
      if (*e == '\0') {
        out.push_back(d);
      } else {
        const x::Value v = eval_(arg);
        if (v.IsNum()) out.push_back(v.Num());
        else if (v.IsLogical()) out.push_back(v.Bool() ? 1 : 0);
        else throw TBadFormula("\"" + arg + "\" gives no row, column or flag");
      }
      // Skips the separator; the last argument ends at the closing parenthesis.
      p_ = stop < end ? stop + 1 : stop;
    }
    p_ = end + 1;
    return out;
  }
  static std::string RowWithFlags(double row, bool absRow, bool absCol) {
    if (row < 1 || row > 16384 || row != std::floor(row)) throw TBadFormula("row " + std::to_string(row) + " is outside the sheet");
    // A flag bit is set when the place is not absolute: "_CELL(3;2)" gives 44 02 C0 01. Only 14
    // bits are left for the row, hence rows 1..16384.
    return FormulaU16(static_cast<unsigned>(row - 1) | (absRow ? 0u : 0x8000u) | (absCol ? 0u : 0x4000u));
  }
  static std::string Column(double col) {
    if (col < 1 || col > 256 || col != std::floor(col)) throw TBadFormula("column " + std::to_string(col) + " is outside the sheet");
    // A column takes one byte, hence columns 1..256.
    return FormulaU8(static_cast<unsigned>(col - 1));
  }
  std::string Reference(const std::string& name) {
    std::vector<double> a = Places();
    // Flags that are not given count as 0, which means relative.
    auto flag = [&](size_t i) { return i < a.size() && a[i] != 0; };
    if (name == "CELL") {
      if (a.size() < 2 || a.size() > 4) throw TBadFormula("_CELL takes a row, a column and two absolute flags");
      return FormulaU8(0x44) + RowWithFlags(a[0], flag(2), flag(3)) + Column(a[1]);
    }
    if (a.size() < 4 || a.size() > 8) throw TBadFormula("_" + name + " takes two corners and four absolute flags");
    // The header's order: both rows, each with its flags, then both columns.
    std::string area = FormulaU8(0x25) + RowWithFlags(a[0], flag(4), flag(5)) + RowWithFlags(a[2], flag(6), flag(7)) +
                       Column(a[1]) + Column(a[3]);
    return area + (name == "SUM" ? FormulaU8(0x19) + FormulaU8(0x10) + FormulaU8(0x00) : FormulaU8(0x42) + FormulaU8(0x01) + FormulaU8(0xB7));
  }

  // s_ holds the compacted formula, p_ is the read position in it, and eval_ gives program names
  // their values.
  std::string s_;
  size_t p_ = 0;
  TXlsEvaluator eval_;
};

// The default evaluator compiles the text as a program expression over the open work areas and
// evaluates it at once.
x::Value ProgramValue(const std::string& cText) { return x::CompileExpr(cText, &x::WorkAreas()).Eval(); }

}  // namespace

std::optional<std::string> XLSFORMULATOKENS(const std::string& cFormula, std::string* why,
                                            const TXlsEvaluator& evaluate) {
  try {
    std::string tokens = TCompiler(cFormula, evaluate ? evaluate : TXlsEvaluator(ProgramValue)).Run();
    // The limit is 255 because Formula writes the token count in one byte.
    if (tokens.size() > 255) throw TBadFormula("the formula is too long for one cell (" + std::to_string(tokens.size()) + " bytes of tokens)");
    return tokens;
  } catch (const TBadFormula& e) {
    // Only TBadFormula and KvError become why; any other exception passes through.
    if (why) *why = e.what();
  } catch (const x::KvError& e) {
    if (why) *why = e.description;
  }
  return std::nullopt;
}

bool TKvXls::Formula(int nRow, int nCol, double nResult, bool lRecalc, const std::string& cFormula,
                     const TXlsAttr& a, std::string* why) {
  const std::optional<std::string> tokens = XLSFORMULATOKENS(cFormula, why);
  // A failed compile leaves the file untouched.
  if (!tokens) return false;
  // The layout is coordinates, attributes, the shown result, 2 for lRecalc or 0, the token count,
  // then the tokens.
  Record(0x0006, PutCoors(nRow, nCol) + PutAttributes(a) + FormulaF64(nResult) + FormulaU8(lRecalc ? 2 : 0) +
                     FormulaU8(static_cast<unsigned>(tokens->size())) + *tokens);
  return true;
}

}  // namespace kv::results
