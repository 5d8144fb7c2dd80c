// STR, STRZERO, ROUND, INT, VAL and TRANSFORM: the number model's text side.
#include "platform/xbase/number_format.h"

#include <algorithm>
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

// |d| rounded half away from zero to `dec` decimals on its 15-significant-digit decimal text:
// the integer digits and the fraction digits (exactly `dec` of them when dec > 0).
struct Decimal {
  std::string intDigits = "0";
  std::string fracDigits;
  bool zero = true;
};

Decimal RoundDecimal(double d, int dec) {
  Decimal out;
  if (dec < 0) dec = 0;
  out.fracDigits.assign(dec, '0');
  double a = std::fabs(d);
  if (a == 0.0 || !std::isfinite(a)) return out;
  if (a >= 1e15) {
    // Whole numbers past 15 digits: the double's own digits (there is no fraction left to round).
    std::vector<char> big(400 + dec);
    std::snprintf(big.data(), big.size(), "%.*f", dec, a);
    std::string t(big.data());
    size_t pt = t.find('.');
    out.intDigits = t.substr(0, pt);
    if (pt != std::string::npos) out.fracDigits = t.substr(pt + 1);
    out.zero = false;
    return out;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", a);  // d.dddddddddddddde[+-]XX
  std::string digits;
  digits += buf[0];
  digits.append(buf + 2, 14);
  int exp = std::atoi(buf + 17);
  int pointPos = exp + 1;  // digits before the decimal point (may be <= 0 or > 15)
  // Place the digits on a line of integer and fraction positions.
  int keep = pointPos + dec;  // significant digits kept
  std::string kept;
  if (keep < 0) return out;
  if (keep >= static_cast<int>(digits.size())) {
    kept = digits + std::string(keep - digits.size(), '0');
  } else {
    kept = digits.substr(0, keep);
    if (digits[keep] >= '5') {
      int i = keep - 1;
      for (; i >= 0; --i) {
        if (kept[i] == '9') {
          kept[i] = '0';
        } else {
          ++kept[i];
          break;
        }
      }
      if (i < 0) {
        kept.insert(kept.begin(), '1');
        ++pointPos;
      }
    }
  }
  // kept holds the digits from the first significant position down to the last kept decimal.
  int intCount = pointPos;
  std::string all = kept;
  if (intCount <= 0) {
    all = std::string(-intCount, '0') + all;
    intCount = 0;
  }
  if (static_cast<int>(all.size()) < intCount + dec) all.append(intCount + dec - all.size(), '0');
  out.intDigits = intCount > 0 ? all.substr(0, intCount) : "0";
  out.fracDigits = all.substr(intCount, dec);
  size_t nz = out.intDigits.find_first_not_of('0');
  out.intDigits = nz == std::string::npos ? "0" : out.intDigits.substr(nz);
  out.zero = out.intDigits == "0" && out.fracDigits.find_first_not_of('0') == std::string::npos;
  return out;
}

std::string FixedText(double d, int dec) {
  Decimal r = RoundDecimal(d, dec);
  std::string s;
  if (d < 0 && !r.zero) s += '-';
  s += r.intDigits;
  if (dec > 0) s += "." + r.fracDigits;
  return s;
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
  std::string s = FixedText(d, dec);
  return std::strtod(s.c_str(), nullptr);
}

std::string FormatNum(double d, int len, int dec) {
  if (len < 1) len = 1;
  if (len > kMaxStrLen || dec > kMaxNumDec) {
    KvError e(EG_ARG, 1099, "Argument error: width or decimals out of range", "STR");
    ThrowError(std::move(e));
  }
  if (dec < 0) dec = 0;
  if (!std::isfinite(d)) return std::string(len, '*');
  std::string s = FixedText(d, dec);
  if (static_cast<int>(s.size()) > len) return std::string(len, '*');
  return std::string(len - s.size(), ' ') + s;
}

std::string STR(const Value& n) {
  RequireNum(n, "STR");
  NumShape sh = n.Shape();
  return FormatNum(n.Num(), sh.Len(), sh.dec);
}

std::string STR(const Value& n, int len) {
  RequireNum(n, "STR");
  if (len < 1) len = 10;
  return FormatNum(n.Num(), len, 0);
}

std::string STR(const Value& n, int len, int dec) {
  RequireNum(n, "STR");
  if (len < 1) len = 10;
  if (dec < 0) dec = 0;
  return FormatNum(n.Num(), len, dec);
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
  double d = std::strtod(num.c_str(), nullptr);
  if (neg) d = -d;
  if (d == 0.0) d = 0.0;  // no negative zero
  int dec = static_cast<int>(fracPart.size());
  size_t intDigits = intPart.empty() ? 1 : intPart.size();
  int parsedWidth = static_cast<int>(intDigits) + (neg ? 1 : 0);
  int width = static_cast<int>(len) - (point && dec > 0 ? dec + 1 : 0);
  if (width < parsedWidth) width = parsedWidth;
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
    std::string digits = FormatNum(std::fabs(d), intPlaces + (decPlaces > 0 ? decPlaces + 1 : 0), decPlaces);
    bool negative = d < 0 && !RoundDecimal(d, decPlaces).zero;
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
