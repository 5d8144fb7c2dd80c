// Trigonometric and hyperbolic functions offered to the procedures beside the distributions.
#include <cmath>

#include "stats/core/distributions.h"

namespace kv::stats {

double COS__(double x) { return std::cos(x); }
double SIN__(double x) { return std::sin(x); }
double TAN__(double x) { return std::tan(x); }
double ACOS__(double x) { return std::acos(x); }
double ASIN__(double x) { return std::asin(x); }
double ATAN__(double x) { return std::atan(x); }
double COSH__(double x) { return std::cosh(x); }
double SINH__(double x) { return std::sinh(x); }
double TANH__(double x) { return std::tanh(x); }

}  // namespace kv::stats
