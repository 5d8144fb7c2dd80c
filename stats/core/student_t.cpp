// Student t distribution.
//
// PRO_T: the two-tailed probability P(|T| > t) by the exact finite series of Abramowitz & Stegun
// 26.7.3 (odd df, in theta = atan(t / sqrt(df))) and 26.7.4 (even df); exact to rounding for whole df.
//
// PER_T: the two-tailed quantile. For df <= 5, and for p <= 0.005 with df <= 13, a stepping search on
// PRO_T on a grid that shrinks tenfold at each overshoot (result biased low by less than one final
// step, 1e-5 in general); otherwise the Cornish-Fisher expansion of A&S 26.7.5 around the normal
// quantile, five correction terms. Domain: 1e-5 <= p <= 1, df >= 1.
#include <cmath>

#include "stats/core/distributions.h"

namespace kv::stats {

namespace {
// 2/pi to full precision; the 15-digit constant once used here (0.636619772284456) is 8e-11 off,
// which moved the extreme one-df quantiles (p = 1e-5) by 0.8.
constexpr double kStudentTwoOverPi = 0.63661977236758134308;
}

double PRO_T(double t, double df) {
  if (df <= 0.0) return OUT_OF_RANGE;
  const long n = static_cast<long>(df);
  if (n <= 0) return OUT_OF_RANGE;
  const double d = t / std::sqrt(static_cast<double>(n));
  const double c = 1.0 / (1.0 + d * d);
  double P;
  if (n % 2 == 1) {
    const double theta = std::atan(d);
    P = 1.0 - kStudentTwoOverPi * theta;
    if (n >= 3) {
      double term = kStudentTwoOverPi * d * c;
      P -= term;
      for (long i = 1; i <= (n - 3) / 2; ++i) {
        term = term * c * (2.0 * i) / (2.0 * i + 1.0);
        P -= term;
      }
    }
  } else {
    const double s = std::sqrt(c) * d;
    P = 1.0 - s;
    double term = s;
    for (long i = 1; i <= (n - 2) / 2; ++i) {
      term = term * c * (2.0 * i - 1.0) / (2.0 * i);
      P -= term;
    }
  }
  return P < 0.0 ? 0.0 : P;
}

double PER_T(double p, double df) {
  if (p < 0.00001 || p > 1.0 || df < 1.0) return OUT_OF_RANGE;
  const long n = static_cast<long>(df);
  if (n <= 5 || (p <= 0.005 && n <= 13)) {
    double tol = 0.00001;
    if ((n == 1 && p >= 0.001 && p < 0.01) || (n == 2 && p < 0.0001)) tol = 0.0001;
    if (n == 1 && p < 0.001) tol = 0.01;
    return detail::StepSearch([n](double t) { return PRO_T(t, static_cast<double>(n)); }, p, 10000.0, tol);
  }
  const double u = PER_NORM(1.0 - p / 2.0);
  const double v = static_cast<double>(n);
  const double u2 = u * u, u3 = u2 * u, u5 = u3 * u2, u7 = u5 * u2, u9 = u7 * u2, u11 = u9 * u2;
  return u + (u3 + u) / (4.0 * v) + (5.0 * u5 + 16.0 * u3 + 3.0 * u) / (96.0 * v * v) +
         (3.0 * u7 + 19.0 * u5 + 17.0 * u3 - 15.0 * u) / (384.0 * v * v * v) +
         (79.0 * u9 + 776.0 * u7 + 1482.0 * u5 - 1920.0 * u3 - 945.0 * u) / (92160.0 * v * v * v * v) +
         (27.0 * u11 + 339.0 * u9 + 930.0 * u7 - 1782.0 * u5 - 765.0 * u3 + 17955.0 * u) /
             (368640.0 * v * v * v * v * v);
}

}  // namespace kv::stats
