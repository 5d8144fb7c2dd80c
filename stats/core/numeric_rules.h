// The two arithmetic rules every formula of the statistics core leans on, taken from the xBase runtime
// so that reports and expressions agree: rounding half away from zero on the decimal value, and the
// system-wide "division by zero yields 0" (answered through the global error handler); and the one
// continuity correction every test with one degree of freedom applies.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/xbase/error.h"
#include "platform/xbase/number_format.h"

namespace kv::stats {

inline double ROUND(double x, int nDec) { return kv::xbase::NumRound(x, nDec); }
inline double DIV0(double a, double b) { return kv::xbase::KvDiv(a, b); }

// Yates' continuity correction of a deviation (observed - expected): its size less one half, never below
// 0. A deviation within half of nothing shows no departure at all; (0.5 - |O - E|)^2 would make the
// corrected statistic larger than the uncorrected one (0.25 / V for O = E). R corrects alike
// (chisq.test: min(0.5, abs(x - E)); prop.test: min(0.5, abs(x - n p))).
inline double YATESDEV(double d) { return std::max(0.0, std::fabs(d) - 0.5); }

}  // namespace kv::stats
