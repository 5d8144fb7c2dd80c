// Dates of the xBase runtime: Julian day numbers, 0 being the empty date. Text forms follow the date
// format setting (DTOC, CTOD) or the fixed stored form YYYYMMDD (DTOS, STOD).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace kv::xbase {

// Julian day number of a proleptic Gregorian date; 0 when the date does not exist (Feb 30, month 13)
// or the year is outside 1..9999.
int64_t JulianFromYmd(int year, int month, int day);
// The date of a Julian day number (all zero for the empty date).
void YmdFromJulian(int64_t julian, int* year, int* month, int* day);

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
