// F distribution.
//
// PRO_F: the upper-tail probability 1 - I_w(df1/2, df2/2), w = df1 f / (df1 f + df2), by the closed forms
// of the regularized incomplete beta function for whole degrees of freedom (A&S 26.6.4-26.6.8): a finite
// series in x = df2 / (df1 f + df2) when df1 is even, in 1 - x when df2 is even, and for both odd the
// angle theta = atan(sqrt(df1 f / df2)) with two finite series. Exact to rounding while df1 + df2 stays
// within 1000; beyond that the series' terms overflow while their factor underflows (df 2001 and 2999
// gave NaN), so larger df take the incomplete beta function by Lentz's continued fraction (Numerical
// Recipes 6.4, relative error about 1e-14) in logarithms.
//
// PRO_F_FRAC: the same tail for degrees of freedom with a fraction, by the continued fraction alone.
//
// PER_F: the upper-tail quantile. With both df above 240, Paulson's normal approximation (Paulson 1942),
// solving its quadratic in f^(1/3) and taking the root on the side of the requested tail; otherwise the
// stepping search on PRO_F (tolerance 1e-5, 1e-4 when df2 = 1).
#include <cmath>

#include "stats/core/distributions.h"

namespace kv::stats {

namespace {

// 2/pi and 1/pi to full precision (older 15-digit constants were 8e-11 and 4e-11 off).
constexpr double kTwoOverPi = 0.63661977236758134308;
constexpr double kOneOverPi = 0.31830988618379067154;

// I_x(a, b), the regularized incomplete beta function, by its continued fraction.
double BetaContinuedFraction(double a, double b, double x) {
  const double tiny = 1e-300;
  const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double c = 1.0, d = 1.0 - qab * x / qap;
  if (std::fabs(d) < tiny) d = tiny;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= 100000; ++m) {
    const double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    h *= d * c;
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1.0) < 1e-16) break;
  }
  return h;
}

double RegularizedBeta(double a, double b, double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  const double logFront =
      std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x);
  if (x < (a + 1.0) / (a + b + 2.0)) return std::exp(logFront) * BetaContinuedFraction(a, b, x) / a;
  return 1.0 - std::exp(logFront) * BetaContinuedFraction(b, a, 1.0 - x) / b;
}

// 1 + sum over k = i, i+2, ..., j of the running product q*k/(k - b).
double SeriesSum(double q, double i, double j, double b) {
  double term = 1.0, sum = 1.0;
  for (double k = i; k <= j; k += 2.0) {
    term = term * q * k / (k - b);
    sum += term;
  }
  return sum;
}

}  // namespace

double PRO_F(double f, double df1, double df2) {
  if (f < 0.0 || df1 <= 0.0 || df2 <= 0.0) return OUT_OF_RANGE;
  const double n1 = std::floor(df1), n2 = std::floor(df2);
  if (n1 <= 0.0 || n2 <= 0.0) return OUT_OF_RANGE;
  if (f == 0.0) return 1.0;
  const double x = n2 / (n1 * f + n2);
  if (n1 + n2 > 1000.0) return RegularizedBeta(n2 / 2.0, n1 / 2.0, x);
  if (std::fmod(n1, 2.0) == 0.0) return SeriesSum(1.0 - x, n2, n1 + n2 - 4.0, n2 - 2.0) * std::pow(x, n2 / 2.0);
  if (std::fmod(n2, 2.0) == 0.0)
    return 1.0 - SeriesSum(x, n1, n1 + n2 - 4.0, n1 - 2.0) * std::pow(1.0 - x, n1 / 2.0);
  // Both odd.
  const double theta = std::atan(std::sqrt(n1 * f / n2));
  const double sth = std::sin(theta), cth = std::cos(theta);
  double a = kTwoOverPi * theta;
  if (n2 > 1.0) a += kTwoOverPi * sth * cth * SeriesSum(cth * cth, 2.0, n2 - 3.0, -1.0);
  if (n1 == 1.0) return 1.0 - a;
  double c = 4.0 * kOneOverPi * SeriesSum(sth * sth, n2 + 1.0, n1 + n2 - 4.0, n2 - 2.0) * sth * std::pow(cth, n2);
  if (n2 == 1.0) return 1.0 - a + c / 2.0;
  for (double k = 2.0; k <= (n2 - 1.0) / 2.0; k += 1.0) c = c * k / (k - 0.5);
  return 1.0 - a + c;
}

double PRO_F_FRAC(double f, double df1, double df2) {
  if (f < 0.0 || df1 <= 0.0 || df2 <= 0.0) return OUT_OF_RANGE;
  if (f == 0.0) return 1.0;
  return RegularizedBeta(df2 / 2.0, df1 / 2.0, df2 / (df1 * f + df2));
}

double PER_F(double p, double df1, double df2) {
  // p = 0 asks for an infinite quantile.
  if (p <= 0.0 || p > 1.0 || df1 < 1.0 || df2 < 1.0) return OUT_OF_RANGE;
  const double n1 = std::floor(df1), n2 = std::floor(df2);
  if (n1 > 240.0 && n2 > 240.0) {
    const double z = PER_NORM(p < 0.5 ? 1.0 - p : p);
    const double d = 2.0 / (9.0 * n2), f = 2.0 / (9.0 * n1);
    const double h = -2.0 * (1.0 - d) * (1.0 - f);
    const double m = (1.0 - d) * (1.0 - d) - d * z * z;
    const double o = (1.0 - f) * (1.0 - f) - f * z * z;
    double r = h * h - 4.0 * m * o;
    if (r < 0.0) r = 0.0;
    double w = 0.0;
    if (std::fabs(m) <= 1e-6) {
      if (std::fabs(h) > 1e-6) w = -o / h;
    } else {
      // The upper root answers an upper-tail p below one half; a larger p lies below the median.
      w = p <= 0.5 ? (std::sqrt(r) - h) / (2.0 * m) : (-std::sqrt(r) - h) / (2.0 * m);
    }
    return w * w * w;
  }
  const double tol = n2 == 1.0 ? 0.0001 : 0.00001;
  return detail::StepSearch([n1, n2](double t) { return PRO_F(t, n1, n2); }, p, 1000.0, tol);
}

}  // namespace kv::stats
