// Dates: Julian day numbers, the date format setting, and the injectable clock.
#include "platform/xbase/dates.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <sys/time.h>

#include "platform/xbase/settings.h"

namespace kv::xbase {

// Returns 0 instead of throwing for any out-of-range part, so callers treat an impossible date as
// the empty date. Worked: 2000, 3, 1 gives a = 0, yy = 6800, mm = 0, so 1 + 0 + 2482000 + 1700 -
// 68 + 17 - 32045 = 2451605.
int64_t JulianFromYmd(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return 0;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int dim = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
  // Checked here because the formula below would quietly roll an overlong day into the next month.
  if (d > dim) return 0;
  // Fliegel and Van Flandern (1968), proleptic Gregorian calendar.
  int64_t a = (14 - m) / 12;
  // January and February count as months 10 and 11 of the year before, so a leap day falls at the
  // end of that shifted year.
  int64_t yy = y + 4800 - a;
  int64_t mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// Inverts JulianFromYmd: 2451605 gives a = 2483649, b = 68, c = 0, d = e = m = 0, so day 1, month
// 3, year 6800 - 4800 = 2000. Any j of 0 or below reads as the empty date.
void YmdFromJulian(int64_t j, int* year, int* month, int* day) {
  if (j <= 0) {
    *year = *month = *day = 0;
    return;
  }
  int64_t a = j + 32044;
  int64_t b = (4 * a + 3) / 146097;
  int64_t c = a - 146097 * b / 4;
  int64_t d = (4 * c + 3) / 1461;
  int64_t e = c - 1461 * d / 4;
  int64_t m = (5 * e + 2) / 153;
  *day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  *month = static_cast<int>(m + 3 - 12 * (m / 10));
  *year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

std::string DTOS(const Value& v) {
  if (v.Julian() == 0) return std::string(8, ' ');
  int y, m, d;
  YmdFromJulian(v.Julian(), &y, &m, &d);
  char buf[16];
  // Only a Julian number beyond the range JulianFromYmd makes reaches this branch, and its text
  // can be longer than eight bytes.
  if (y < 0 || y > 9999) {
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return buf;
  }
  // The common case by hand: this runs once per date of every copy and index key.
  const int parts[4] = {y / 100, y % 100, m, d};
  // For 2000, 3, 1 the parts are 20, 0, 3, 1, written as 20000301.
  for (int i = 0; i < 4; ++i) {
    buf[2 * i] = static_cast<char>('0' + parts[i] / 10);
    buf[2 * i + 1] = static_cast<char>('0' + parts[i] % 10);
  }
  return std::string(buf, 8);
}

Value STOD(std::string_view s) {
  // Only the first eight bytes are read; a non-digit, or digits naming no day (such as month 13),
  // give the empty date.
  if (s.size() < 8) return Value::Date(0);
  int n[8];
  for (int i = 0; i < 8; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return Value::Date(0);
    n[i] = s[i] - '0';
  }
  int y = n[0] * 1000 + n[1] * 100 + n[2] * 10 + n[3];
  return Value::Date(JulianFromYmd(y, n[4] * 10 + n[5], n[6] * 10 + n[7]));
}

std::string DTOC(const Value& v) {
  const std::string f = EffectiveDateFormat();
  int y = 0, m = 0, d = 0;
  bool empty = v.Julian() == 0;
  if (!empty) YmdFromJulian(v.Julian(), &y, &m, &d);
  std::string out;
  // Each run of one letter, in either case, is handled as one group: for "dd.mm.yyyy" the runs are
  // dd, ".", mm, "." and yyyy.
  for (size_t i = 0; i < f.size();) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
    size_t j = i;
    while (j < f.size() && std::tolower(static_cast<unsigned char>(f[j])) == c) ++j;
    size_t run = j - i;
    // Digits by hand (y is 1..9999 here): this runs once per date of every export and report line.
    auto two = [&](int n) {
      out.push_back(empty ? ' ' : static_cast<char>('0' + n / 10 % 10));
      out.push_back(empty ? ' ' : static_cast<char>('0' + n % 10));
    };
    // Day and month are always two digits, whatever the run's length.
    if (c == 'd' || c == 'm') {
      two(c == 'd' ? d : m);
    } else if (c == 'y') {
      // A run of four or more y's writes the century too; a shorter run writes only the last two
      // digits.
      if (run >= 4) two(y / 100);
      two(y % 100);
    } else {
      out.append(f, i, run);
    }
    i = j;
  }
  return out;
}

Value CTOD(std::string_view s) {
  std::string f = EffectiveDateFormat();
  // Order and widths of the d, m, y groups in the format.
  char order[3] = {0, 0, 0};
  int widths[3] = {0, 0, 0};
  int groups = 0;
  // Only the first three d, m or y groups count, and other characters of the format are ignored
  // here.
  for (size_t i = 0; i < f.size() && groups < 3;) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
    if (c == 'd' || c == 'm' || c == 'y') {
      size_t j = i;
      while (j < f.size() && std::tolower(static_cast<unsigned char>(f[j])) == c) ++j;
      order[groups] = c;
      widths[groups] = static_cast<int>(j - i);
      ++groups;
      i = j;
    } else {
      ++i;
    }
  }
  if (groups < 3) return Value::Date(0);
  // Numbers of the text, separated by anything that is not a digit. A text of digits alone is cut
  // by the widths of the format's groups.
  long nums[3] = {0, 0, 0};
  int digitsIn[3] = {0, 0, 0};
  int k = 0;
  bool any = false, inNum = false, sepSeen = false;
  for (char ch : s)
    if (!std::isdigit(static_cast<unsigned char>(ch)) && ch != ' ') sepSeen = true;
  // Blanks never separate: they are dropped here, and in the loop below they neither end a number
  // nor start one.
  if (!sepSeen) {
    std::string digits;
    for (char ch : s)
      if (ch != ' ') digits += ch;
    if (digits.empty()) return Value::Date(0);
    size_t pos = 0;
    // With format "ddmmyy" (widths 2, 2, 2), "010399" reads as 1, 3 and 99; too few digits leave k
    // below 3 and the empty date.
    for (k = 0; k < 3 && pos < digits.size(); ++k) {
      int w = widths[k];
      std::string part = digits.substr(pos, w);
      pos += w;
      nums[k] = std::atol(part.c_str());
      digitsIn[k] = static_cast<int>(part.size());
    }
    any = k == 3;
  } else {
    for (char ch : s) {
      if (std::isdigit(static_cast<unsigned char>(ch))) {
        if (!inNum && k < 3) inNum = true;
        // Digits beyond the ninth of a number are dropped, which keeps each value well inside an
        // int.
        if (k < 3 && digitsIn[k] < 9) {
          nums[k] = nums[k] * 10 + (ch - '0');
          ++digitsIn[k];
          any = true;
        }
      } else if (ch != ' ') {
        // A run of separators ends at most one number, and separators before the first digit end
        // none.
        if (inNum) ++k;
        inNum = false;
      }
    }
    if (inNum) ++k;
  }
  if (!any || k < 3) return Value::Date(0);
  int y = 0, m = 0, d = 0;
  for (int g = 0; g < 3; ++g) {
    if (order[g] == 'd') d = static_cast<int>(nums[g]);
    if (order[g] == 'm') m = static_cast<int>(nums[g]);
    if (order[g] == 'y') {
      y = static_cast<int>(nums[g]);
      // Only one or two typed digits shift the year: "99" is 1999, and "0099" stays year 99.
      if (digitsIn[g] <= 2) y += 1900;
    }
  }
  return Value::Date(JulianFromYmd(y, m, d));
}

Value YEAR(const Value& v) {
  int y, m, d;
  YmdFromJulian(v.Julian(), &y, &m, &d);
  // For the empty date YmdFromJulian gives zeros, so the three parts are 0.
  return Value::NumShaped(y, 5, 0);
}
Value MONTH(const Value& v) {
  int y, m, d;
  YmdFromJulian(v.Julian(), &y, &m, &d);
  return Value::NumShaped(m, 3, 0);
}
Value DAY(const Value& v) {
  int y, m, d;
  YmdFromJulian(v.Julian(), &y, &m, &d);
  return Value::NumShaped(d, 3, 0);
}
Value DOW(const Value& v) {
  if (v.Julian() == 0) return Value::NumShaped(0, 3, 0);
  // Julian day 0 fell on a Monday; DOW counts Sunday as 1.
  return Value::NumShaped(static_cast<double>((v.Julian() + 1) % 7 + 1), 3, 0);
}

std::string CDOW(const Value& v) {
  static const char* kNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  if (v.Julian() == 0) return "";
  // DOW is 1 to 7 for any non-empty date, which is a valid index once 1 is subtracted.
  return kNames[static_cast<int>(DOW(v).Num()) - 1];
}

std::string CMONTH(const Value& v) {
  static const char* kNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
  if (v.Julian() == 0) return "";
  return kNames[static_cast<int>(MONTH(v).Num()) - 1];
}

namespace {
ClockReading SystemClock() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  std::time_t t = tv.tv_sec;
  std::tm lt;
  localtime_r(&t, &lt);
  ClockReading r;
  // tm_year counts from 1900 and tm_mon from 0.
  r.julian = JulianFromYmd(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
  r.secondsSinceMidnight = lt.tm_hour * 3600.0 + lt.tm_min * 60.0 + lt.tm_sec + tv.tv_usec / 1e6;
  return r;
}
// Null means the system clock; SetClock sets or clears it, and every DATE and SECONDS call reads
// it through Now.
ClockFn g_clock = nullptr;
ClockReading Now() { return g_clock ? g_clock() : SystemClock(); }
}  // namespace

void SetClock(ClockFn fn) { g_clock = fn; }

Value DATE() { return Value::Date(Now().julian); }

Value SECONDS() {
  double s = Now().secondsSinceMidnight;
  // Truncates rather than rounds to hundredths: 3661.239 becomes 366123, then 3661.23.
  return Value::Num(static_cast<int64_t>(s * 100) / 100.0, 2);
}

}  // namespace kv::xbase
