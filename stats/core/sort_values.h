// Sorting a procedure's values ascending: what every median, percentile and ordered sum of the
// descriptive pages starts from, so it is done once per sample and fast.
#pragma once

#include <vector>

namespace kv::stats {

// Sorts ascending, as std::sort with operator< does (the same sequence of values; a -0 sorts before a
// +0). Larger samples go through an LSD radix sort over the order-preserving bit pattern of the doubles
// (8-bit digits, a digit that every value shares is skipped), which on a few thousand values takes a
// fraction of a comparison sort's time. Values are never NaN here (a field's value or a computed sum).
void SORTVALUES(std::vector<double>& aValues);

}  // namespace kv::stats
