// The common value functions every subsystem calls: number texts for reports (NSTR, NSTRDEC), any value
// as text (KV_ALLTRIM), conversions (XTOY), text helpers, array helpers, month arithmetic, the system's
// own pseudo-random numbers and the SQL literal of a value (CLIP2SQL).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace kv::xbase {

// NSTR(n): STR(n) without leading blanks, so the value's own width and decimals apply.
//   NSTR(Value)         the value's shape (a field value prints its field's decimals);
//   NSTR(integer types) a whole number: "12";
//   NSTR(double)        a computed number (a quotient, a mean): SET DECIMALS decimals, "2.50";
//   NSTR(double, dec)   a computed number of `dec` decimals (a sum of values with `dec` decimals).
std::string NSTR(const Value& n);
std::string NSTR(double n);
std::string NSTR(double n, int dec);
std::string NSTR(int n);
std::string NSTR(long n);
std::string NSTR(long long n);
// NSTRDEC: NSTR without a zero fraction ("2.50" stays, "3.00" is "3"); exactly "0" and "1" for 0 and 1.
std::string NSTRDEC(const Value& n);
std::string NSTRDEC(double n);

// KV_ALLTRIM(x): texts trimmed, numbers STR trimmed, dates DTOC, logicals ".T."/".F.", arrays and
// blocks "Object", NIL "".
std::string KV_ALLTRIM(const Value& x);

// XTOY(x, type, yesNo): converts to C, D, N, L, A or B (see the function list); a value already of
// the wanted type is returned as it is; an unknown type letter gives NIL.
Value XTOY(const Value& x, char type, bool yesNo = false);

// INSDEL: `text` with `len` bytes at `pos` (1-based) replaced by `repl`.
std::string INSDEL(std::string_view text, long pos, long len, std::string_view repl);
// REPLACE: every `from` replaced by `to`; unchanged when text is empty or `to` contains `from`.
std::string REPLACE(std::string_view text, std::string_view from, std::string_view to);
// SQUEEZE: every occurrence of `chars` (as one text) removed.
std::string SQUEEZE(std::string_view text, std::string_view chars);
// KV_LOVETRIM: every blank removed.
std::string KV_LOVETRIM(std::string_view text);

// MEMO2TXT(x): a display text of a value (a block's value when x is a block): "< Array: [n] >",
// "< Number: n >", "< Empty string >", the text itself, "< Date: date >", "< Logical: yes >" with the
// configured texts for true and false; anything else "".
std::string MEMO2TXT(const Value& x, std::string_view cYes, std::string_view cNo);

// LMAXARRAY: the size guard asked before a statistics array is built. No limit applies here: always true.
inline bool LMAXARRAY(std::size_t = 0) { return true; }

// ISRANGE(n, min, max): inside the bounds inclusive. Outside, the caller shows the message that
// ISRANGE_MESSAGE gives ("Valid ranges: 1 - 10").
bool ISRANGE(double n, double min, double max);
std::string ISRANGE_MESSAGE(double min, double max, bool korean);

// Arrays (1-based positions as in the runtime).
void ASTUFF(ValueArray& a, long pos, const Value& v);   // insert at pos (default 1), growing by one
Value ARRAYFILL(Value a, const Value& v);                // every element, nested arrays too
ValueArray AUNIQSORT(ValueArray& a);                     // sorts in place; distinct values ascending

// Dates.
Value KV_MADD(const Value& date, long months);  // same day of month, at most the month's last day
Value KV_FIRSTDATE(const Value& date);

// KV_RANDOM(n): x <- (x * 31415621 + 1) mod 100000000, result n * x / 100000000; x starts at the
// seconds since midnight. KV_RANDOM_SEED sets x (tests).
double KV_RANDOM(double n);
void KV_RANDOM_SEED(int64_t x);

// CLIP2SQL(x): an SQL literal. Numbers as digits, dates 'YYYY-MM-DD' ('' when empty), texts and memos
// in single quotes escaped as the MySQL client's escaping does (\ ' " NUL LF CR Ctrl-Z each preceded
// by a backslash), logicals 0 or 1, anything else ''.
std::string CLIP2SQL(const Value& x);
// The same with texts escaped by the connection that will read the literal: escape(text) gives the text
// escaped by that connection's rules (its character set, and whether its session takes backslash as an
// escape at all), without the quotes. A statement sent to a server builds its literals this way; the
// one-argument form assumes a session that takes backslash escapes.
using TSqlTextEscape = std::function<std::string(const std::string&)>;
std::string CLIP2SQL(const Value& x, const TSqlTextEscape& escape);

}  // namespace kv::xbase
