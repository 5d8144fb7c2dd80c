// String functions of the xBase runtime over CP949 byte strings, and string comparison under SET EXACT.
// Positions and lengths count bytes (a Hangul syllable is two), as the runtime's do; UPPER, LOWER and the
// IS* tests know about double-byte characters, so that their trail bytes (which include a-z) are left
// alone, and so do the searches (AT, RAT, "$"), which match whole characters only.
#pragma once

#include <string>
#include <string_view>

namespace kv::xbase {

std::string UPPER(std::string_view s);
std::string LOWER(std::string_view s);
std::string TRIM(std::string_view s);  // = RTRIM: trailing blanks removed
std::string LTRIM(std::string_view s);
std::string ALLTRIM(std::string_view s);
// SUBSTR(s, start[, count]): start counts from 1; a negative start counts from the end; 0 is taken as 1.
std::string SUBSTR(std::string_view s, long start);
std::string SUBSTR(std::string_view s, long start, long count);
std::string LEFT(std::string_view s, long n);
std::string RIGHT(std::string_view s, long n);
// AT, RAT: the byte position (1-based) of the first or last place the needle starts on a character of the
// text, 0 when there is none or the needle is empty; a match inside a double-byte character does not count.
// "$" finds as AT does.
long AT(std::string_view needle, std::string_view hay);
long RAT(std::string_view needle, std::string_view hay);
// How many of the first n bytes of s hold whole characters: n, or n - 1 when byte n would be the second
// half of a double-byte character. A text cut there ends on a character.
size_t WholeCharBytes(std::string_view s, size_t n);
std::string SPACE(long n);
std::string REPLICATE(std::string_view s, long n);
std::string PADL(std::string_view s, long n, char fill = ' ');
std::string PADR(std::string_view s, long n, char fill = ' ');
std::string PADC(std::string_view s, long n, char fill = ' ');
std::string STRTRAN(std::string_view s, std::string_view find, std::string_view repl);
std::string STUFF(std::string_view s, long start, long del, std::string_view ins);
int ASC(std::string_view s);  // first byte, 0 for ""
std::string CHR(long code);   // one byte (code mod 256)
bool ISALPHA(std::string_view s);  // first character an ASCII letter or a double-byte character
bool ISDIGIT(std::string_view s);
bool ISUPPER(std::string_view s);
bool ISLOWER(std::string_view s);

// String "=" : with exact off, a equals b when a begins with b (so any a equals ""); with exact on, when
// both are equal once trailing blanks are removed.
bool StrEquals(std::string_view a, std::string_view b, bool exact);
// "==": byte for byte.
inline bool StrExactlyEquals(std::string_view a, std::string_view b) { return a == b; }
// Ordering for < > <= >= : -1, 0, 1 by unsigned bytes, after the same rule as StrEquals (exact off:
// only the first len(b) bytes of a count; exact on: trailing blanks of both ignored).
int StrCompare(std::string_view a, std::string_view b, bool exact);

}  // namespace kv::xbase
