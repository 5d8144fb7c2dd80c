// STR, STRZERO, ROUND, INT, VAL and TRANSFORM: the number model's text side.
#include "platform/xbase/number_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"

namespace kv::xbase {

namespace {

constexpr int kMaxStrLen = 65535;

// Room for the widest fixed text of a double: 309 integer digits, the point, kMaxNumDec decimals, a
// sign and one carry digit.
constexpr size_t kFixedRoom = 309 + 1 + kMaxNumDec + 1 + 1 + 8;

// Whether |a| lies exactly half-way between two numbers of `dec` decimals. A double is m * 2^e with m
// odd; for e < 0 its decimal expansion has exactly -e fraction digits and the last one is always 5, so
// it is a tie at `dec` decimals exactly when e == -(dec + 1).
bool ExactTie(double a, int dec) {
  int exp2 = 0;
  double f = std::frexp(a, &exp2);
  auto m = static_cast<uint64_t>(std::ldexp(f, 53));
  if (m == 0) return false;
  int e = exp2 - 53 + std::countr_zero(m);
  return e == -(dec + 1);
}

// Adds one unit in the last place to the digits of fixed text [b, e) ("199.95" -> "200.05" style carry,
// the point skipped); answers whether a new leading digit is needed (the caller puts the "1").
bool IncrementLast(char* b, char* e) {
  for (char* q = e; q != b;) {
    --q;
    if (*q == '.') continue;
    if (*q == '9') {
      *q = '0';
    } else {
      ++*q;
      return false;
    }
  }
  return true;
}

// |d| rounded to `dec` decimals, as fixed text in out (at least kFixedRoom bytes); answers its length.
// A number whose shortest round-trip text fits the decimals is that text; otherwise two views decide:
//   - the value's decimal text of 15 significant digits (what the number "is" to a user): when it lies
//     exactly half-way at `dec` decimals, the result rounds away from zero (2.675 -> 2.68, although the
//     double nearest 2.675 lies below it);
//   - otherwise the correctly rounded expansion of the double itself, so digits beyond the 15th are the
//     double's own (99999 * 12345678.125 prints 1234555466821.875), and an exact binary tie also goes
//     away from zero.
size_t AbsFixedChars(double a, int dec, char* out, bool shortest = true) {
  // A number whose shortest text that reads back as the same double has no more decimals than asked is
  // that text padded with zeros: the digits past it are the binary fraction's, not the number's (99.9 at
  // 14 decimals is 99.90000000000000, never 99.90000000000001). From 2^53 on every double is whole, and
  // its expansion is its own.
  if (shortest && a < 0x1p53) {
    char* e = std::to_chars(out, out + kFixedRoom, a, std::chars_format::fixed).ptr;
    char* point = std::find(out, e, '.');
    const int have = point == e ? 0 : static_cast<int>(e - point - 1);
    if (have <= dec) {
      if (dec > 0) {
        if (point == e) *e++ = '.';
        std::memset(e, '0', static_cast<size_t>(dec - have));
        e += dec - have;
      }
      return static_cast<size_t>(e - out);
    }
  }
  char sci[32];
  auto sr = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific, 14);  // d.ddd..de+XX
  char digits[15];
  digits[0] = sci[0];
  std::memcpy(digits + 1, sci + 2, 14);
  int exp10 = 0;
  const char* ep = sci + 17;
  if (*ep == '+') ++ep;
  std::from_chars(ep, sr.ptr, exp10);
  int pointPos = exp10 + 1;  // digits before the decimal point (may be <= 0)
  int keep = pointPos + dec;  // significant digits the result keeps
  bool decimalTie = keep >= 0 && keep < 15 && digits[keep] == '5';
  for (int i = keep + 1; decimalTie && i < 15; ++i) decimalTie = digits[i] == '0';
  if (decimalTie) {
    // Round the 15 digits up at `keep` and lay them out with zeros around.
    char kept[16];
    std::memcpy(kept + 1, digits, static_cast<size_t>(keep));
    kept[0] = '0';
    bool carry = IncrementLast(kept + 1, kept + 1 + keep);
    if (carry) kept[0] = '1';
    const char* first = carry ? kept : kept + 1;
    int count = keep + (carry ? 1 : 0);
    int intCount = pointPos + (carry ? 1 : 0);
    size_t n = 0;
    auto digitAt = [&](int pos) { return pos >= 0 && pos < count ? first[pos] : '0'; };
    if (intCount <= 0) {
      out[n++] = '0';
    } else {
      for (int i = 0; i < intCount; ++i) out[n++] = digitAt(i);
    }
    if (dec > 0) {
      out[n++] = '.';
      for (int i = 0; i < dec; ++i) out[n++] = digitAt(intCount + i);
    }
    return n;
  }
  if (ExactTie(a, dec)) {
    // The expansion ends in the 5 one place further: drop it and round up.
    auto r = std::to_chars(out + 1, out + kFixedRoom, a, std::chars_format::fixed, dec + 1);
    char* e = r.ptr - 1;
    if (dec == 0) --e;  // "12.5" -> "12"
    if (IncrementLast(out + 1, e)) {
      out[0] = '1';
      return static_cast<size_t>(e - out);
    }
    std::memmove(out, out + 1, static_cast<size_t>(e - out - 1));
    return static_cast<size_t>(e - out - 1);
  }
  auto r = std::to_chars(out, out + kFixedRoom, a, std::chars_format::fixed, dec);
  return static_cast<size_t>(r.ptr - out);
}

// d rounded to `dec` decimals as fixed text with its sign (none when it rounds to zero), in out;
// answers the length.
size_t FixedChars(double d, int dec, char* out, bool shortest = true) {
  if (dec < 0) dec = 0;
  if (!std::isfinite(d)) d = 0.0;
  char* p = out;
  if (std::signbit(d)) *p++ = '-';
  size_t n = AbsFixedChars(std::fabs(d), dec, p, shortest);
  bool zero = true;
  for (size_t i = 0; i < n && zero; ++i) zero = p[i] == '0' || p[i] == '.';
  if (zero && p != out) {
    std::memmove(out, p, n);
    return n;
  }
  return n + static_cast<size_t>(p - out);
}

bool RoundsToZero(double d, int dec) {
  char buf[kFixedRoom + 2];
  size_t n = FixedChars(std::fabs(d), dec, buf);
  for (size_t i = 0; i < n; ++i)
    if (buf[i] != '0' && buf[i] != '.') return false;
  return true;
}

// A numeral (Value::Numeral: an optional "-", digits, an optional "." and decimals) rounded half away from
// zero to `dec` decimals on its written digits, as fixed text with its sign (none when it rounds to zero).
std::string NumeralFixed(std::string_view numeral, int dec) {
  const bool neg = !numeral.empty() && numeral[0] == '-';
  if (neg) numeral.remove_prefix(1);
  const size_t point = numeral.find('.');
  std::string whole(numeral.substr(0, point));
  std::string frac(point == std::string_view::npos ? std::string_view() : numeral.substr(point + 1));
  if (whole.empty()) whole = "0";
  bool up = false;
  if (static_cast<int>(frac.size()) > dec) {
    up = frac[static_cast<size_t>(dec)] >= '5';
    frac.resize(static_cast<size_t>(dec));
  } else {
    frac.append(static_cast<size_t>(dec) - frac.size(), '0');
  }
  std::string digits = whole + frac;
  if (up && IncrementLast(digits.data(), digits.data() + digits.size())) digits.insert(digits.begin(), '1');
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  std::string out = neg && !zero ? "-" : "";
  out.append(digits, 0, digits.size() - static_cast<size_t>(dec));
  if (dec > 0) out += "." + digits.substr(digits.size() - static_cast<size_t>(dec));
  return out;
}

void CheckStrShape(int len, int dec) {
  if (len > kMaxStrLen || dec > kMaxNumDec) {
    KvError e(EG_ARG, 1099, "Argument error: width or decimals out of range", "STR");
    ThrowError(std::move(e));
  }
}

const Value& RequireNum(const Value& n, const char* op) {
  if (!n.IsNum()) {
    KvError e(EG_ARG, 1099, "Argument error", op);
    e.args = {n};
    ThrowError(std::move(e));
  }
  return n;
}

}  // namespace

double NumRound(double d, int dec) {
  if (!std::isfinite(d) || d == 0.0) return d;
  if (dec > 340) return d;  // below the smallest double: nothing to round
  if (dec < -340) return 0.0;
  if (dec < 0) {
    double p = std::pow(10.0, -dec);
    return NumRound(d / p, 0) * p;
  }
  if (std::fabs(d) >= 1e15) return d;
  char buf[kFixedRoom + 2];
  size_t n = FixedChars(d, dec, buf);
  double r = 0.0;
  std::from_chars(buf, buf + n, r);
  return r;
}

std::string FormatNum(double d, int len, int dec) {
  if (len < 1) len = 1;
  CheckStrShape(len, dec);
  if (dec < 0) dec = 0;
  if (!std::isfinite(d)) return std::string(len, '*');
  char buf[kFixedRoom + 2];
  size_t n = FixedChars(d, dec, buf);
  if (static_cast<int>(n) > len) return std::string(len, '*');
  std::string s(static_cast<size_t>(len) - n, ' ');
  s.append(buf, n);
  return s;
}

std::string ExpansionText(double d, int len, int dec) {
  if (len < 1) len = 1;
  CheckStrShape(len, dec);
  if (dec < 0) dec = 0;
  if (!std::isfinite(d)) return std::string(static_cast<size_t>(len), '*');
  char buf[kFixedRoom + 2];
  const size_t n = FixedChars(d, dec, buf, false);
  if (static_cast<int>(n) > len) return std::string(static_cast<size_t>(len), '*');
  return std::string(static_cast<size_t>(len) - n, ' ') + std::string(buf, n);
}

std::string FormatNum(const Value& n, int len, int dec) {
  const std::string& numeral = n.Numeral();
  if (numeral.empty()) return FormatNum(n.Num(), len, dec);
  if (len < 1) len = 1;
  CheckStrShape(len, dec);
  if (dec < 0) dec = 0;
  std::string s = NumeralFixed(numeral, dec);
  if (s.size() > static_cast<size_t>(len)) return std::string(static_cast<size_t>(len), '*');
  return std::string(static_cast<size_t>(len) - s.size(), ' ') + s;
}

void AppendNumText(std::string& out, double d, int len, int dec) {
  if (len < 1) len = 1;
  if (dec < 0) dec = 0;
  if (len > kMaxStrLen || dec > kMaxNumDec || !std::isfinite(d)) {
    out += FormatNum(d, len, dec);
    return;
  }
  char buf[kFixedRoom + 2];
  size_t n = FixedChars(d, dec, buf);
  if (static_cast<int>(n) > len) {
    out.append(static_cast<size_t>(len), '*');
    return;
  }
  out.append(buf, n);
}

std::string STR(const Value& n) {
  RequireNum(n, "STR");
  NumShape sh = n.Shape();
  return FormatNum(n, sh.Len(), sh.dec);
}

std::string STR(const Value& n, int len) {
  RequireNum(n, "STR");
  if (len < 1) len = 10;
  return FormatNum(n, len, 0);
}

std::string STR(const Value& n, int len, int dec) {
  RequireNum(n, "STR");
  if (len < 1) len = 10;
  if (dec < 0) dec = 0;
  return FormatNum(n, len, dec);
}

namespace {
std::string ZeroFill(std::string s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') s[i++] = '0';
  if (i < s.size() && s[i] == '-' && i > 0) {
    s[i] = '0';
    s[0] = '-';
  }
  return s;
}
}  // namespace

std::string STRZERO(const Value& n) { return ZeroFill(STR(n)); }
std::string STRZERO(const Value& n, int len) { return ZeroFill(STR(n, len)); }
std::string STRZERO(const Value& n, int len, int dec) { return ZeroFill(STR(n, len, dec)); }

Value ROUND(const Value& n, int dec) {
  RequireNum(n, "ROUND");
  return Value::Num(NumRound(n.Num(), dec), dec > 0 ? dec : 0);
}

Value INT(const Value& n) {
  RequireNum(n, "INT");
  return Value::NumShaped(std::trunc(n.Num()), n.IntWidth(), 0);
}

Value VAL(std::string_view text) {
  size_t i = 0, len = text.size();
  while (i < len && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  bool neg = false;
  if (i < len && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
  std::string intPart, fracPart;
  while (i < len && text[i] >= '0' && text[i] <= '9') intPart += text[i++];
  bool point = false;
  if (i < len && text[i] == '.') {
    point = true;
    ++i;
    while (i < len && text[i] >= '0' && text[i] <= '9') fracPart += text[i++];
  }
  while (!fracPart.empty() && fracPart.back() == '0') fracPart.pop_back();
  std::string num = (intPart.empty() ? "0" : intPart) + (fracPart.empty() ? "" : "." + fracPart);
  double d = 0.0;
  std::from_chars(num.data(), num.data() + num.size(), d);
  if (neg) d = -d;
  if (d == 0.0) d = 0.0;  // no negative zero
  int dec = static_cast<int>(fracPart.size());
  size_t intDigits = intPart.empty() ? 1 : intPart.size();
  int parsedWidth = static_cast<int>(intDigits) + (neg ? 1 : 0);
  int width = static_cast<int>(len) - (point && dec > 0 ? dec + 1 : 0);
  if (width < parsedWidth) width = parsedWidth;
  // More significant digits than a double holds: the text goes with the number.
  const size_t lead = num.find_first_not_of("0.");
  const size_t significant = lead == std::string::npos ? 0 : num.size() - lead - (num.find('.', lead) != std::string::npos ? 1 : 0);
  if (significant > 15 && d != 0.0) {
    const size_t firstDigit = std::min(num.find_first_not_of('0'), num.find('.') == std::string::npos ? num.size() - 1 : num.find('.') - 1);
    return Value::NumWithNumeral(d, width, dec, (neg ? "-" : "") + num.substr(firstDigit));
  }
  return Value::NumShaped(d, width, dec);
}

// --- TRANSFORM ----------------------------------------------------------------------------------------

namespace {

struct Picture {
  std::string funcs;  // function letters, upper case
  std::string tmpl;
  bool Has(char c) const { return funcs.find(c) != std::string::npos; }
  int scroll = 0;     // @S<n>
};

Picture ParsePicture(std::string_view pic) {
  Picture p;
  if (!pic.empty() && pic[0] == '@') {
    size_t sp = pic.find(' ');
    std::string_view f = pic.substr(1, sp == std::string_view::npos ? std::string_view::npos : sp - 1);
    for (size_t i = 0; i < f.size(); ++i) {
      char c = static_cast<char>(std::toupper(static_cast<unsigned char>(f[i])));
      if (c == 'S') {
        int n = 0;
        // A width beyond any text keeps its digits from overflowing: every result is shorter than it.
        constexpr int kWidest = 1 << 20;
        while (i + 1 < f.size() && std::isdigit(static_cast<unsigned char>(f[i + 1]))) {
          n = std::min(kWidest, n * 10 + (f[++i] - '0'));
        }
        p.scroll = n;
        continue;
      }
      p.funcs += c;
    }
    if (sp != std::string_view::npos) p.tmpl = std::string(pic.substr(sp + 1));
  } else {
    p.tmpl = std::string(pic);
  }
  return p;
}

bool IsNumMask(char c) { return c == '9' || c == '#' || c == '$' || c == '*'; }

std::string SwapSeparators(std::string s) {
  for (char& c : s) {
    if (c == '.')
      c = ',';
    else if (c == ',')
      c = '.';
  }
  return s;
}

std::string TransformNumber(const Value& v, const Picture& p) {
  double d = v.Num();
  std::string out;
  if (p.tmpl.empty()) {
    out = STR(v);
    if (p.Has('B')) {
      std::string t = LTRIM(out);
      out = t + std::string(out.size() - t.size(), ' ');
    }
  } else {
    // Mask places before and after the template's decimal point.
    int intPlaces = 0, decPlaces = 0;
    bool afterPoint = false;
    for (char c : p.tmpl) {
      if (c == '.' && !afterPoint) {
        afterPoint = true;
      } else if (IsNumMask(c)) {
        (afterPoint ? decPlaces : intPlaces)++;
      }
    }
    const int places = intPlaces + (decPlaces > 0 ? decPlaces + 1 : 0);
    const std::string& numeral = v.Numeral();
    std::string digits = numeral.empty() ? FormatNum(std::fabs(d), places, decPlaces)
                                         : FormatNum(Value::NumWithNumeral(std::fabs(d), places, decPlaces,
                                                                           numeral[0] == '-' ? numeral.substr(1) : numeral),
                                                     places, decPlaces);
    bool negative = d < 0 && (numeral.empty() ? !RoundsToZero(d, decPlaces)
                                              : digits.find_first_of("123456789*") != std::string::npos);
    bool overflow = digits.find('*') != std::string::npos;
    // Merge the digits into the template.
    size_t k = 0;
    bool seenPoint = false;
    for (char c : p.tmpl) {
      if (IsNumMask(c)) {
        char ch = k < digits.size() ? digits[k++] : ' ';
        if (ch == '.') ch = k < digits.size() ? digits[k++] : ' ';
        if (ch == ' ' && (c == '*' || c == '$')) ch = c;
        out += ch;
      } else if (c == '.' && !seenPoint) {
        seenPoint = true;
        out += '.';
        if (k < digits.size() && digits[k] == '.') ++k;
      } else if (c == ',') {
        char prev = out.empty() ? ' ' : out.back();
        out += (prev >= '0' && prev <= '9') ? ',' : (prev == '*' || prev == '$' ? prev : ' ');
      } else {
        out += c;
      }
    }
    if (negative && !overflow) {
      size_t first = out.find_first_of("0123456789");
      if (p.Has('(')) {
        // "@(": the whole field in parentheses, "(  12)".
        out = "(" + out + ")";
      } else if (first == std::string::npos || first == 0 ||
                 (out[first - 1] != ' ' && out[first - 1] != '*' && out[first - 1] != '$')) {
        overflow = true;
      } else if (p.Has(')')) {
        // "@)": the parentheses hug the number, "  (12)".
        out[first - 1] = '(';
        out += ')';
      } else {
        out[first - 1] = '-';
      }
    }
    if (overflow) {
      std::string o;
      bool pt = false;
      for (char c : p.tmpl) {
        if (c == '.' && !pt) {
          pt = true;
          o += '.';
        } else if (IsNumMask(c) || c == ',') {
          o += '*';
        } else {
          o += c;
        }
      }
      out = o;
    }
    if (p.Has('B')) {
      std::string t = LTRIM(out);
      out = t + std::string(out.size() - t.size(), ' ');
    }
  }
  if (p.Has('C') && d > 0) out += " CR";
  if (p.Has('X') && d < 0) out += " DB";
  if (p.Has('Z') && d == 0.0) out = std::string(out.size(), ' ');
  if (p.Has('E')) out = SwapSeparators(out);
  return out;
}

std::string TransformText(const std::string& s, const Picture& p) {
  std::string out;
  if (p.tmpl.empty()) {
    out = p.Has('!') ? UPPER(s) : s;
  } else {
    bool insert = p.Has('R');
    size_t k = 0;
    for (char c : p.tmpl) {
      char uc = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (uc == '!' || uc == 'A' || uc == 'N' || uc == 'X' || uc == '9' || uc == '#' || uc == 'L' || uc == 'Y') {
        if (k >= s.size()) {
          out += ' ';
          continue;
        }
        char ch = s[k++];
        if (uc == '!' || p.Has('!')) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        out += ch;
      } else {
        out += c;
        if (!insert) ++k;
      }
    }
  }
  return out;
}

}  // namespace

std::string TRANSFORM(const Value& v, std::string_view picture) {
  Picture p = ParsePicture(picture);
  std::string out;
  switch (v.Type()) {
    case VType::Num:
      out = TransformNumber(v, p);
      break;
    case VType::Char:
    case VType::Memo:
      out = TransformText(v.Str(), p);
      break;
    case VType::Date:
      if (p.Has('E')) {
        int y, m, d;
        YmdFromJulian(v.Julian(), &y, &m, &d);
        char buf[16];
        if (v.Julian() == 0)
          out = "  /  /" + std::string(EffectiveDateFormat().find("yyyy") != std::string::npos ? 4 : 2, ' ');
        else if (EffectiveDateFormat().find("yyyy") != std::string::npos)
          std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y), out = buf;
        else
          std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d, m, y % 100), out = buf;
      } else {
        out = DTOC(v);
      }
      break;
    case VType::Logic: {
      char t = p.tmpl.empty() ? 'L' : static_cast<char>(std::toupper(static_cast<unsigned char>(p.tmpl[0])));
      if (t == 'Y')
        out = v.Bool() ? "Y" : "N";
      else
        out = v.Bool() ? "T" : "F";
      break;
    }
    default:
      out = "";
  }
  if (p.scroll > 0 && static_cast<int>(out.size()) > p.scroll) out.resize(p.scroll);
  return out;
}

}  // namespace kv::xbase
