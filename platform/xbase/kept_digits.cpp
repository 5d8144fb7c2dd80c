// The digits a double keeps (see kept_digits.h).
#include "platform/xbase/kept_digits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/value.h"

namespace kv::xbase {

namespace {

// Room for the shortest fixed text of any double: 309 integer digits, or 324 decimals after "0.".
constexpr std::size_t kRoom = 400;

// The shortest fixed text of a finite d that reads back as d, in out (kRoom bytes); answers its length.
std::size_t ShortestChars(double d, char* out) {
  return static_cast<std::size_t>(std::to_chars(out, out + kRoom, d, std::chars_format::fixed).ptr - out);
}

int DecimalsOf(const char* s, std::size_t n) {
  const void* dot = std::memchr(s, '.', n);
  return dot == nullptr ? 0 : static_cast<int>(s + n - static_cast<const char*>(dot) - 1);
}

}  // namespace

int KEPTDECIMALS(double d) {
  if (!std::isfinite(d)) return 0;
  char buf[kRoom];
  return DecimalsOf(buf, ShortestChars(d, buf));
}

long double KEPTSUM(long double s, int dec) {
  if (dec < 0 || dec > 27 || !std::isfinite(s)) return s;
  const long double scale = std::pow(10.0L, dec), x = s * scale;  // 10^27 and below are exact
  if (std::fabs(x) >= 0x1p63L) return s;
  return std::round(x) / scale;
}

std::string KEPTDIGITS(double d, int dec) {
  dec = std::clamp(dec, 0, kMaxNumDec);
  if (!std::isfinite(d) || d == 0.0) d = 0.0;  // no "-0"
  char buf[kRoom];
  const std::size_t n = ShortestChars(d, buf);
  const int held = DecimalsOf(buf, n);
  if (held > dec) return ALLTRIM(FormatNum(d, static_cast<int>(kRoom) + dec, dec));
  std::string s(buf, n);
  if (dec > 0 && held == 0) s += '.';
  s.append(static_cast<std::size_t>(dec - held), '0');
  return s;
}

}  // namespace kv::xbase
