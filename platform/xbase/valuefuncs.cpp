// The common value functions: report number texts, conversions, text, array, date, random and SQL helpers.
#include "platform/xbase/valuefuncs.h"

#include <algorithm>
#include <cmath>

#include "platform/sys/cp949.h"
#include "platform/sys/restrict_alarm.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"

namespace kv::xbase {

// Every NSTR overload ends in the Value form. The double form takes its decimal count from
// Settings() and the integer forms build whole-number values, so NSTR(5) gives "5" and NSTR(2.5)
// with two decimals set gives "2.50".
std::string NSTR(const Value& n) { return LTRIM(STR(n)); }
std::string NSTR(double n) { return NSTR(Value::Num(n, Settings().decimals)); }
std::string NSTR(double n, int dec) { return NSTR(Value::Num(n, dec)); }
std::string NSTR(int n) { return NSTR(Value::Int(n)); }
std::string NSTR(long n) { return NSTR(Value::Int(n)); }
std::string NSTR(long long n) { return NSTR(Value::Int(n)); }

std::string NSTRDEC(const Value& n) {
  // Exact 0 and 1 return at once. Otherwise the text is cut at the point when every digit after it
  // is '0': "3.00" becomes "3", "2.50" stays, and "-0.00" becomes "-0" and then "0" below.
  if (n.IsNum() && n.Num() == 0.0) return "0";
  if (n.IsNum() && n.Num() == 1.0) return "1";
  std::string s = NSTR(n);
  size_t p = s.find('.');
  if (p != std::string::npos && s.find_first_not_of('0', p + 1) == std::string::npos) s.resize(p);
  if (s == "-0") s = "0";
  return s;
}

std::string NSTRDEC(double n) { return NSTRDEC(Value::Num(n, Settings().decimals)); }

std::string MEMO2TXT(const Value& x, std::string_view cYes, std::string_view cNo) {
  // A block is evaluated once and its result is shown; NIL and any other type fall through to the
  // empty text.
  const Value v = x.IsBlock() ? x.Eval() : x;
  switch (v.Type()) {
    case VType::Array: return "< Array: [" + std::to_string(v.Items().size()) + "] >";
    case VType::Num: return "< Number: " + NSTR(v) + " >";
    case VType::Char:
    case VType::Memo: return v.Str().empty() ? "< Empty string >" : v.Str();
    case VType::Date: return "< Date: " + DTOC(v) + " >";
    case VType::Logic: return "< Logical: " + std::string(v.Bool() ? cYes : cNo) + " >";
    default: return {};
  }
}

std::string KV_ALLTRIM(const Value& x) {
  switch (x.Type()) {
    case VType::Char:
    case VType::Memo:
      return ALLTRIM(x.Str());
    case VType::Num:
      return ALLTRIM(STR(x));
    case VType::Date:
      return DTOC(x);
    case VType::Logic:
      return x.Bool() ? ".T." : ".F.";
    case VType::Array:
    case VType::Block:
    case VType::Object:
      // Arrays, blocks and objects have no text form here, so each of them gives the word
      // "Object".
      return "Object";
    default:
      return "";
  }
}

namespace {
// The day numbers of XTOY count from 1 January of year 100: number 0 converts to that date, and
// that date converts back to 0.
int64_t DayZero() { return JulianFromYmd(100, 1, 1); }
}  // namespace

Value XTOY(const Value& x, char type, bool yesNo) {
  type = static_cast<char>(std::toupper(static_cast<unsigned char>(type)));
  // A value already of the wanted type is returned untouched, so a number asked for as 'N' keeps
  // its own decimals.
  if (x.TypeLetter() == type) return x;
  switch (type) {
    case 'C':
      if (x.IsMemo()) return Value::Char(x.Str());
      if (x.IsNum()) return Value::Char(ALLTRIM(STR(x)));
      if (x.IsDate()) return Value::Char(DTOC(x));
      if (x.IsLogical()) return Value::Char(x.Bool() ? ".T." : ".F.");
      return Value::Char(KV_ALLTRIM(x));
    case 'D':
      if (x.IsText()) return CTOD(x.Str());
      // Numbers are days after DayZero, made whole by NumToInt; a true logical gives today's date
      // and everything else the empty date (day number 0).
      if (x.IsNum()) return Value::Date(DayZero() + NumToInt(x.Num()));
      if (x.IsLogical() && x.Bool()) return DATE();
      return Value::Date(0);
    case 'N':
      if (x.IsText()) return VAL(x.Str());
      // The empty date maps to 0 rather than to a negative day count.
      if (x.IsDate()) return Value::Int(x.Julian() == 0 ? 0 : x.Julian() - DayZero());
      if (x.IsLogical()) return Value::Int(x.Bool() ? 1 : 0);
      return Value::Int(0);
    case 'L':
      // Text is true only when, trimmed, it equals "Y" (with yesNo) or ".T."; the comparison is
      // exact, so "y" or ".t." gives false.
      if (x.IsText()) return Value::Logical(ALLTRIM(x.Str()) == (yesNo ? "Y" : ".T."));
      if (x.IsDate()) return Value::Logical(x.Julian() != 0);
      if (x.IsNum()) return Value::Logical(x.Num() != 0.0);
      return Value::Logical(false);
    case 'A':
      return Value::Array({x});
    case 'B':
      // The block ignores its arguments and returns its captured copy of x.
      return Value::Block([x](const std::vector<Value>&) { return x; });
    default:
      return Value();
  }
}

std::string INSDEL(std::string_view text, long pos, long len, std::string_view repl) {
  return STUFF(text, pos, len, repl);
}

std::string REPLACE(std::string_view text, std::string_view from, std::string_view to) {
  // Empty text or an empty `from` returns the text as it is, and so does a `to` that contains
  // `from`: REPLACE("ab", "a", "aa") returns "ab".
  if (text.empty() || from.empty() || to.find(from) != std::string_view::npos) return std::string(text);
  return STRTRAN(text, from, to);
}

// `chars` is removed as one whole substring: SQUEEZE("a-b-c", "-") gives "abc", but SQUEEZE("a-b",
// "-b") gives "a".
std::string SQUEEZE(std::string_view text, std::string_view chars) { return STRTRAN(text, chars, ""); }

// Only the blank ' ' is dropped; tabs and other white space stay.
std::string KV_LOVETRIM(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

bool ISRANGE(double n, double min, double max) { return n >= min && n <= max; }

std::string ISRANGE_MESSAGE(double min, double max, bool korean) {
  auto text = [](double d) {
    // Whole bounds below 1e15 print as integers, so 10.0 shows as "10" whatever the decimals
    // setting is; fractional bounds use NSTR(double), so 2.5 becomes "2.50" with two decimals set.
    return d == std::trunc(d) && std::fabs(d) < 1e15 ? NSTR(static_cast<long long>(d)) : NSTR(d);
  };
  return (korean ? kv::sys::KO("유효한 범위: ") : std::string("Valid ranges: ")) + text(min) + " - " + text(max);
}

void ASTUFF(ValueArray& a, long pos, const Value& v) {
  // pos is clamped to the range 1 through size+1: with three elements, pos 0 inserts first and pos
  // 9 appends as the fourth.
  if (pos < 1) pos = 1;
  if (pos > static_cast<long>(a.size()) + 1) pos = static_cast<long>(a.size()) + 1;
  a.insert(a.begin() + (pos - 1), v);
}

Value ARRAYFILL(Value a, const Value& v) {
  // A non-array is returned unchanged; the array is taken by value and the filled copy is
  // returned.
  if (!a.IsArray()) return a;
  for (Value& e : a.Items()) {
    if (e.IsArray())
      ARRAYFILL(e, v);
    else
      e = v;
  }
  return a;
}

namespace {
// Order for sorting mixed arrays: by type letter, then by value (texts by bytes, whole text).
bool ValueLess(const Value& a, const Value& b) {
  // Values of different types order by their type letters, so every 'C' value sorts before every
  // 'N' value.
  if (a.TypeLetter() != b.TypeLetter()) return a.TypeLetter() < b.TypeLetter();
  switch (a.Type()) {
    case VType::Char:
    case VType::Memo:
      // When StrCompare calls two texts equal, the shorter one sorts first, so texts that compare
      // equal but differ in length still get a fixed order.
      return StrCompare(a.Str(), b.Str(), true) < 0 ||
             (StrCompare(a.Str(), b.Str(), true) == 0 && a.Str().size() < b.Str().size());
    case VType::Num:
      return a.Num() < b.Num();
    case VType::Date:
      return a.Julian() < b.Julian();
    case VType::Logic:
      return !a.Bool() && b.Bool();
    default:
      return false;
  }
}
}  // namespace

ValueArray AUNIQSORT(ValueArray& a) {
  // stable_sort keeps equal values in their first order, and the sorted array stays in `a` for the
  // caller.
  std::stable_sort(a.begin(), a.end(), ValueLess);
  ValueArray out;
  for (const Value& v : a)
    if (out.empty() || !out.back().SameAs(v)) out.push_back(v);
  return out;
}

Value KV_MADD(const Value& date, long months) {
  // The empty date (day 0) stays empty.
  if (date.Julian() == 0) return Value::Date(0);
  int y, m, d;
  YmdFromJulian(date.Julian(), &y, &m, &d);
  // Months are counted from year 0. Year y, month 11 plus 3 months gives a total of y*12+13, which
  // is month 2 of year y+1.
  long total = static_cast<long>(y) * 12 + (m - 1) + months;
  int ny = static_cast<int>(total / 12), nm = static_cast<int>(total % 12) + 1;
  int64_t j = 0;
  // From day 28 upward, JulianFromYmd gives 0 for a day the month lacks, so the loop steps the day
  // down until it finds a real date. 31 January plus one month tries 31, 30 and 29, and outside
  // leap years ends at 28 February.
  for (int day = d; day >= 28 && (j = JulianFromYmd(ny, nm, day)) == 0; --day) {
  }
  // Days below 28 skip the loop and are used as they are.
  if (j == 0) j = JulianFromYmd(ny, nm, d);
  return Value::Date(j);
}

Value KV_FIRSTDATE(const Value& date) {
  if (date.Julian() == 0) return Value::Date(0);
  int y, m, d;
  YmdFromJulian(date.Julian(), &y, &m, &d);
  return Value::Date(JulianFromYmd(y, m, 1));
}

namespace {
// The seed flag and the generator state are shared by KV_RANDOM_SEED and KV_RANDOM; the first draw
// seeds them when nothing has yet.
bool g_randomSeeded = false;
int64_t g_randomState = 0;
}  // namespace

void KV_RANDOM_SEED(int64_t x) {
  // Any seed, negative ones too, lands in 0 to 99999999: -5 becomes 99999995.
  g_randomState = ((x % 100000000) + 100000000) % 100000000;
  g_randomSeeded = true;
}

double KV_RANDOM(double n) {
  // The first call without a seed starts from SECONDS(), made whole.
  if (!g_randomSeeded) KV_RANDOM_SEED(static_cast<int64_t>(SECONDS().Num()));
  // The state stays below 100000000, so the product stays below about 3.2e15 and fits in int64_t.
  // The result lies in [0, n): state 1 becomes 31415622, and n = 100 then gives 31.415622.
  g_randomState = (g_randomState * 31415621 + 1) % 100000000;
  return n * static_cast<double>(g_randomState) / 100000000.0;
}

std::string CLIP2SQL(const Value& x) {
  switch (x.Type()) {
    case VType::Num: {
      // The digits, however wide: a value beyond its display width must not become asterisks here.
      if (!std::isfinite(x.Num())) return "0";
      std::string s = ALLTRIM(STR(x));
      // When STR's width is too narrow its text holds '*', so the number is formatted again, 400
      // wide, with its own decimals.
      if (s.find('*') != std::string::npos) s = ALLTRIM(FormatNum(x.Num(), 400, x.Dec()));
      return s;
    }
    case VType::Date: {
      if (x.Julian() == 0) return "''";
      std::string s = DTOS(x);
      // DTOS gives YYYYMMDD, which is cut into 'YYYY-MM-DD'.
      return "'" + s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + "'";
    }
    case VType::Char:
    case VType::Memo: {
      // Each special byte becomes a backslash pair; every other byte is copied as it is.
      std::string out = "'";
      for (char c : x.Str()) {
        switch (c) {
          case '\0': out += "\\0"; break;
          case '\n': out += "\\n"; break;
          case '\r': out += "\\r"; break;
          case '\\': out += "\\\\"; break;
          case '\'': out += "\\'"; break;
          case '"': out += "\\\""; break;
          case '\032': out += "\\Z"; break;
          default: out += c;
        }
      }
      return out + "'";
    }
    case VType::Logic:
      return x.Bool() ? "1" : "0";
    default:
      return "''";
  }
}

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
std::string CLIP2SQL(const Value& x, const TSqlTextEscape& escape) {
  // Non-text values and an empty escape function fall back to the one-argument form. For text, the
  // function does the escaping and only the quotes are added here.
  if (!x.IsText() || !escape) return CLIP2SQL(x);
  return "'" + escape(x.Str()) + "'";
}
KV_RESTRICT_ALARM_ON

}  // namespace kv::xbase
