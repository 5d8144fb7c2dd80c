// Chi-square distribution.
//
// PRO_CHI: the upper-tail probability. For df <= 10 the exact finite series (odd df from the normal
// tail of sqrt(x), even df from exp(-x/2)), exact to rounding. For df > 10 the regularized upper
// incomplete gamma function Q(df/2, x/2), by its power series below x/2 < df/2 + 1 and by Lentz's
// continued fraction above (Numerical Recipes 6.2), relative error about 1e-14. The Wilson-Hilferty
// cube-root approximation used there before is up to 1.1e-3 off for df 11 to 100, which shows in the
// four printed decimals of a P value. Every x > 0 is computed: an earlier cut-off answered 0 for every
// x > 400, which is wrong for large df (P(X2 > 450 | df 500) = 0.95).
//
// PER_CHI: the upper-tail quantile. df 1 and 2 in closed form (exact). From df 3 on, the classic
// start values (df 3 to 10: Wilson-Hilferty plus one Newton step; df >= 11: the Cornish-Fisher-type
// expansion in the normal quantile) are polished by bisection on PRO_CHI to a relative 1e-12, since
// alone they miss the third decimal in the tails (0.03 off at p = 0.001, df 13).
#include <algorithm>
#include <cmath>

#include "platform/numeric/chi_square_tail.h"
#include "stats/core/distributions.h"
#include "stats/core/numeric_rules.h"

namespace kv::stats {

namespace {

// The classic start value of PER_CHI for df >= 3.
double ChiQuantileStart(double p, long n) {
  const double u = -PER_NORM(p);
  if (n <= 10) {
    const double g = 2.0 / (9.0 * n);
    double x0 = n * std::pow(1.0 - g + u * std::sqrt(g), 3);
    if (x0 < 0.0) x0 = 0.0;
    // Gamma(n/2) for the density in the Newton step.
    double gamma = 1.0;
    if (n % 2 == 1) {
      gamma = 1.772453850905516;
      for (double k = n / 2.0 - 1.0; k > 0.0; k -= 1.0) gamma *= k;
    } else {
      for (long k = n / 2 - 1; k > 1; --k) gamma *= static_cast<double>(k);
    }
    const double density = std::pow(x0 / 2.0, n / 2.0 - 1.0) * std::exp(-x0 / 2.0) * 0.5;
    return x0 + XDIV((PRO_CHI(x0, n) - p) * gamma, density);
  }
  const double h = u * u;
  const double g = std::sqrt(2.0 * n);
  const double x = n + u * g + 2.0 * (h - 1.0) / 3.0 + u * (h - 7.0) / (9.0 * g) -
                   2.0 * (h * (3.0 * h + 7.0) - 16.0) / (405.0 * n);
  return x < 0.0 ? 0.0 : x;
}

}  // namespace

double PRO_CHI(double x, double df) {
  if (df < 1.0) return OUT_OF_RANGE;
  if (x <= 0.0) return 1.0;
  const long n = static_cast<long>(df);
  if (n > 10) return kv::numeric::UpperChiSquare(x, static_cast<double>(n));
  const double c = std::exp(-x / 2.0);
  const double r = std::sqrt(x);
  double Q, term;
  if (n % 2 == 1) {
    Q = 2.0 * (1.0 - PRO_NORM(r));
    if (n == 1) return Q;
    term = c * 0.79788456080286535588 / r;  // sqrt(2/pi)
    for (long k = 1; k <= n - 2; k += 2) {
      term = term * x / k;
      Q += term;
    }
  } else {
    Q = c;
    if (n == 2) return Q;
    term = c;
    for (long k = 2; k <= n - 2; k += 2) {
      term = term * x / k;
      Q += term;
    }
  }
  return Q;
}

double PER_CHI(double p, double df) {
  if (p <= 0.0 || p >= 1.0 || df < 1.0) return OUT_OF_RANGE;
  const long n = static_cast<long>(df);
  if (n == 1) {
    const double u = PER_NORM(p / 2.0);
    return u * u;
  }
  if (n == 2) return -2.0 * std::log(p);
  // Bracket the root around the start value, then bisect: PRO_CHI falls strictly with x.
  const double start = ChiQuantileStart(p, n);
  double lo = 0.0, hi = std::max(start, 1.0);
  if (start > 0.0 && PRO_CHI(start, n) >= p) lo = start;
  while (PRO_CHI(hi, n) >= p) {
    lo = hi;
    hi *= 2.0;
  }
  for (int i = 0; i < 200 && hi - lo > 1e-12 * hi; ++i) {
    const double mid = (lo + hi) / 2.0;
    if (PRO_CHI(mid, n) >= p) lo = mid; else hi = mid;
  }
  return (lo + hi) / 2.0;
}

}  // namespace kv::stats
