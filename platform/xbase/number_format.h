// The number model's text side: STR, STRZERO, TRANSFORM, ROUND, INT and VAL. Report layout everywhere
// depends on these, so they follow the classic xBase rules exactly:
//   - STR(n) prints the value's own shape (a field's width and decimals; a computed value 10 integer
//     places plus its decimals); STR(n, w) rounds to 0 decimals; STR(n, w, d) to d decimals;
//   - a number whose shortest text that reads back as the same double has no more decimals than asked
//     is that text padded with zeros (99.9 at 14 decimals is 99.90000000000000: what the binary fraction
//     adds past those digits is not the number's); a number read from text with more digits than a
//     double holds keeps those digits (Value::Numeral);
//   - any other number is the double's correctly rounded decimal expansion at the decimals asked for (all
//     its digits, not 15 significant ones padded with zeros), except that rounding is half away from zero
//     on the decimal value (ROUND(2.675, 2) is 2.68, though the double nearest 2.675 lies below it);
//   - a text longer than its width is replaced by as many asterisks; a value that rounds to zero
//     prints without a minus sign.
#pragma once

#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace kv::xbase {

// d rounded half away from zero to `dec` decimals (negative dec: to tens, hundreds, ...): a tie is judged
// on the decimal text of d of 15 significant digits, not on its binary value; past those digits the
// double's own expansion decides.
double NumRound(double d, int dec);

// d as fixed-point text of `dec` decimals, right-aligned in `len` characters, asterisks when longer.
std::string FormatNum(double d, int len, int dec);

// FormatNum without the shortest form: always the double's correctly rounded expansion. The text of a
// number in an NTX key, so that the keys of an index written before stay the keys it is searched by.
std::string ExpansionText(double d, int len, int dec);

// The same for a number: a number read from text with more digits than its double holds is laid out from
// those digits (rounded half away from zero on them when they have more decimals than asked).
std::string FormatNum(const Value& n, int len, int dec);

// FormatNum without its leading blanks, appended to out (asterisks of the width when too long): the
// text of a number in a delimited line, made without a temporary string.
void AppendNumText(std::string& out, double d, int len, int dec);

// STR(n) / STR(n, nLen) / STR(n, nLen, nDec). A non-numeric argument raises EG_ARG.
std::string STR(const Value& n);
std::string STR(const Value& n, int len);
std::string STR(const Value& n, int len, int dec);
// STRZERO: STR with the leading blanks turned to zeros and the sign moved in front.
std::string STRZERO(const Value& n);
std::string STRZERO(const Value& n, int len);
std::string STRZERO(const Value& n, int len, int dec);

// ROUND(n, dec): half away from zero; the result has `dec` decimals (0 for negative dec) and the
// default width.
Value ROUND(const Value& n, int dec);
// INT(n): the integer part (towards zero), keeping the integer width of n.
Value INT(const Value& n);

// VAL(text): leading blanks, an optional sign, digits and one decimal point; parsing stops at the first
// other character ("2,5" is 2, "9b" is 9, "xyz" is 0). The result keeps the decimals its text needs
// without trailing zeros ("10.50" has 1 decimal, "10." and "10.0" none), so that the text of a typed
// number compares equal to the text of its value only when it was written in its shortest form; its
// width is the text's length minus the decimals and point (at least the digits before the point). A text
// of more than 15 significant digits gives a number that keeps them (Value::Numeral).
Value VAL(std::string_view text);

// TRANSFORM(value, picture): numbers, texts, dates and logicals through a picture of function letters
// ("@" followed by B C D E K R X Z ! ( ) up to the first blank) and a template ("9 # , . $ *" for
// numbers, "! A N X 9 #" for texts, "L Y" for logicals; other characters are copied). An empty picture
// gives the value's plain text (STR for numbers, DTOC for dates, "T"/"F" for logicals).
std::string TRANSFORM(const Value& v, std::string_view picture);

}  // namespace kv::xbase
