// The two arithmetic rules every formula of the statistics core leans on, taken from the xBase runtime
// so that reports and expressions agree: rounding half away from zero on the decimal value, and the
// system-wide "division by zero yields 0" (answered through the global error handler).
#pragma once

#include "platform/xbase/error.h"
#include "platform/xbase/number_format.h"

namespace kv::stats {

inline double ROUND(double x, int nDec) { return kv::xbase::NumRound(x, nDec); }
inline double DIV0(double a, double b) { return kv::xbase::KvDiv(a, b); }

}  // namespace kv::stats
