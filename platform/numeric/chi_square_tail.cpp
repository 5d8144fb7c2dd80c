// Regularised upper incomplete gamma function, used as the chi-square upper tail.
#include "platform/numeric/chi_square_tail.h"

#include <cmath>
#include <limits>

namespace kv::numeric {

double UpperChiSquare(double x, double df) {
  if (!(x > 0)) return 1.0;
  const double a = df / 2.0, z = x / 2.0;
  const double logPrefix = a * std::log(z) - z - std::lgamma(a);
  if (z < a + 1.0) {
    // Series for the lower tail P(a, z).
    double term = 1.0 / a, sum = term;
    for (int n = 1; n < 10000; ++n) {
      term *= z / (a + n);
      sum += term;
      if (std::fabs(term) < std::fabs(sum) * 1e-16) break;
    }
    return 1.0 - sum * std::exp(logPrefix);
  }
  // Continued fraction for Q(a, z) (modified Lentz).
  const double tiny = std::numeric_limits<double>::min() / 1e-16;
  double b = z + 1.0 - a, c = 1.0 / tiny, d = 1.0 / b, h = d;
  for (int i = 1; i < 10000; ++i) {
    const double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < tiny) d = tiny;
    c = b + an / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1.0) < 1e-16) break;
  }
  return std::exp(logPrefix) * h;
}

}  // namespace kv::numeric
