// The arithmetic rules every formula of the statistics leans on: rounding half away from zero on the
// decimal value (the xBase runtime's, so that reports and expressions agree), the system-wide "division by
// zero yields 0", the square root of a variance that rounding left just below 0, and the one continuity
// correction every test with one degree of freedom applies.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/xbase/number_format.h"

namespace kv::stats {

inline double ROUND(double x, int nDec) { return kv::xbase::NumRound(x, nDec); }
// a / b, and 0 when b is 0. Decided here rather than through the runtime's error handler (which answers
// the same 0): a formula gives the same figure whatever handler a caller has installed, and costs no call.
inline double XDIV(double a, double b) { return b == 0.0 ? 0.0 : a / b; }
// Square root of a variance: 0 for a value at or below 0.
inline double XSQRT(double v) { return v > 0.0 ? std::sqrt(v) : 0.0; }

// Yates' continuity correction of a deviation (observed - expected): its size less one half, never below
// 0. A deviation within half of nothing shows no departure at all; (0.5 - |O - E|)^2 would make the
// corrected statistic larger than the uncorrected one (0.25 / V for O = E). R corrects alike
// (chisq.test: min(0.5, abs(x - E)); prop.test: min(0.5, abs(x - n p))).
inline double YATESDEV(double d) { return std::max(0.0, std::fabs(d) - 0.5); }

}  // namespace kv::stats
