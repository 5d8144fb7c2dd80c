// The text of a number with every digit its double keeps and none it does not: what a value read from a
// field of many decimals prints as, where the double's own expansion at those decimals shows binary noise.
#pragma once

#include <string>

namespace kv::xbase {

// d as fixed text of `dec` decimals: the shortest decimal text that reads back as d (at most 17 significant
// digits), completed with zeros to `dec` decimals, or rounded to them (as STR rounds) where it has more. A
// value of a field of fifteen decimals, 8.8, is 8.800000000000000, not the binary value's
// 8.800000000000001, and 123456789.1234561 keeps its sixteenth digit. A value that rounds to zero has no
// minus sign.
std::string KEPTDIGITS(double d, int dec);
// The decimals of that shortest text (8.8: 1; 0.1 + 0.2, 0.30000000000000004: 17; 1e22: 0; 0 for a value
// that is not finite).
int KEPTDECIMALS(double d);
// A sum of values that hold at most `dec` decimals (KEPTDECIMALS) rounded to those decimals: such a sum has
// no more, so whatever the binary values and additions left beyond them is noise (-29511.009999999835 for
// -29511.01). A sum with more digits than a long double holds whole at those decimals stays as it is.
long double KEPTSUM(long double s, int dec);

}  // namespace kv::xbase
