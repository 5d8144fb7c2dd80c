// Dates of the xBase runtime: Julian day numbers, 0 being the empty date. Text forms follow the date
// format setting (DTOC, CTOD) or the fixed stored form YYYYMMDD (DTOS, STOD).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace kv::xbase {

// Julian day number of a proleptic Gregorian date; 0 when the date does not exist (Feb 30, month 13)
// or the year is outside 1..9999.
int64_t JulianFromYmd(int year, int month, int day);
// The date of a Julian day number (all zero for the empty date).
void YmdFromJulian(int64_t julian, int* year, int* month, int* day);

// A stored date's eight bytes as year, month and day digits: false when a byte is no digit (the stored
// form of the empty date). The digits need not name a day (NamesDay).
inline bool StoredDigits(const char* b, int& y, int& m, int& d) {
  uint64_t x = 0;
  std::memcpy(&x, b, 8);
  // Every byte '0'..'9': high nibble 3, low nibble at most 9.
  if ((x & 0xF0F0F0F0F0F0F0F0ULL) != 0x3030303030303030ULL || (((x & 0x0F0F0F0F0F0F0F0FULL) + 0x0606060606060606ULL) & 0x1010101010101010ULL))
    return false;
  // The digits' values, then each pair of them as one number in a 16-bit lane (the first digit is the
  // lowest byte): YY YY MM DD.
  const uint64_t v = x & 0x0F0F0F0F0F0F0F0FULL;
  const uint64_t pairs = (v & 0x00FF00FF00FF00FFULL) * 10 + ((v >> 8) & 0x00FF00FF00FF00FFULL);
  y = static_cast<int>(pairs & 0xFFFF) * 100 + static_cast<int>((pairs >> 16) & 0xFFFF);
  m = static_cast<int>((pairs >> 32) & 0xFFFF);
  d = static_cast<int>(pairs >> 48);
  return true;
}

// Whether the digits of a stored date (StoredDigits) name a day.
inline bool NamesDay(int y, int m, int d) {
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  if (d <= 28) return true;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return d <= kDays[m - 1] + (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0));
}

// A stored date's eight bytes as year, month and day: 1 for a real day, 0 when a byte is no digit (the
// stored form of the empty date), -1 for digits that name no day.
inline int StoredYmd(const char* b, int& y, int& m, int& d) {
  if (!StoredDigits(b, y, m, d)) return 0;
  return NamesDay(y, m, d) ? 1 : -1;
}

// YEAR, MONTH or DAY (part 1, 2, 3) of a stored date: 0 for the empty date (bytes that are not all
// digits, as the field reads), false for digits that name no day (what they read as is decided elsewhere).
// Days 1 to 28 of any month, nine days in ten, are taken in three comparisons before NamesDay.
inline bool StoredDatePart(const uint8_t* at, int part, int& x) {
  int y = 0, m = 0, d = 0;
  if (!StoredDigits(reinterpret_cast<const char*>(at), y, m, d)) {
    x = 0;
    return true;
  }
  if ((static_cast<unsigned>(m - 1) >= 12 || static_cast<unsigned>(d - 1) >= 28 || y == 0) && !NamesDay(y, m, d))
    return false;
  x = part == 1 ? y : part == 2 ? m : d;
  return true;
}

// DTOS: "YYYYMMDD", 8 blanks for the empty date. STOD: the reverse; anything invalid is the empty date.
std::string DTOS(const Value& d);
Value STOD(std::string_view s);
// DTOC: the date under the effective date format; blanks in the digit places for the empty date.
std::string DTOC(const Value& d);
// CTOD: reads day, month and year in the order of the date format, any non-digit separating them;
// a two-digit year is taken in the 20th century; an invalid or blank text is the empty date.
Value CTOD(std::string_view s);

// YEAR (width 5), MONTH, DAY, DOW (width 3; Sunday is 1); all 0 for the empty date.
Value YEAR(const Value& d);
Value MONTH(const Value& d);
Value DAY(const Value& d);
Value DOW(const Value& d);
// CDOW, CMONTH: English names ("Sunday", "January"); "" for the empty date.
std::string CDOW(const Value& d);
std::string CMONTH(const Value& d);

// Clock. DATE() and SECONDS() read the injectable clock (local time); tests fix it.
Value DATE();
Value SECONDS();  // seconds since midnight with 2 decimals
struct ClockReading {
  int64_t julian = 0;
  double secondsSinceMidnight = 0.0;
};
using ClockFn = ClockReading (*)();
void SetClock(ClockFn fn);  // nullptr restores the system clock

}  // namespace kv::xbase
