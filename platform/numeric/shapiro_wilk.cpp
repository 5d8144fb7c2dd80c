// Shapiro-Wilk W test (Royston 1995, AS R94).
#include "platform/numeric/shapiro_wilk.h"

#include "platform/numeric/glm.h"  // NormalCdf, NormalQuantile

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace kv::numeric {
namespace {

// c[0] + c[1] x + c[2] x^2 + ...
template <size_t N>
double Polynomial(const double (&c)[N], double x) {
  // Horner's rule from the highest coefficient down, so c[0] is the constant term: with c = {1, 2,
  // 3} and x = 2, v goes 3, 3*2+2 = 8, 8*2+1 = 17 = 1 + 4 + 12.
  double v = 0;
  for (size_t i = N; i-- > 0;) v = v * x + c[i];
  return v;
}

}  // namespace

NormalityResult ShapiroWilk(std::span<const double> sample) {
  NormalityResult out;
  const size_t n = sample.size();
  if (n < 3) {
    out.status = NumStatus::Fail(kTooFewObs, "NE_TOO_FEW_OBS: n = " + std::to_string(n) + ", valid 3..5000");
    return out;
  }
  if (n > 5000) {
    out.status = NumStatus::Fail(kBadParam, "NE_BAD_PARAM: n = " + std::to_string(n) + ", valid 3..5000");
    return out;
  }
  std::vector<double> x(sample.begin(), sample.end());
  for (double v : x) {
    if (!std::isfinite(v)) {
      out.status = NumStatus::Fail(kRealArg, "NE_REAL_ARG: the sample holds a value that is not finite");
      return out;
    }
  }
  std::sort(x.begin(), x.end());
  // The tolerance scales with the smallest value's magnitude, so values that all sit near 1e6 and
  // differ only by rounding still count as all equal.
  if (x.back() - x.front() < 1e-19 * std::max(1.0, std::abs(x.front()))) {
    out.status = NumStatus::Fail(kZeroVariance, "NE_ZERO_VARIANCE: all values of the sample are equal");
    return out;
  }

  // Coefficients a_1..a_n (antisymmetric: a_{n+1-i} = -a_i), computed for the upper half.
  std::vector<double> a(n, 0.0);
  const double dn = static_cast<double>(n);
  if (n == 3) {
    a[2] = std::numbers::sqrt2 / 2;
  } else {
    std::vector<double> m(n);
    double summ2 = 0;
    for (size_t i = 0; i < n; ++i) {
      // Example for n = 5 and i = 1: Phi^-1((1 - 0.375) / 5.25) = Phi^-1(0.119).
      m[i] = NormalQuantile((static_cast<double>(i + 1) - 0.375) / (dn + 0.25));
      summ2 += m[i] * m[i];
    }
    const double ssumm2 = std::sqrt(summ2);
    const double rsn = 1.0 / std::sqrt(dn);
    static const double c1[6] = {0.0, 0.221157, -0.147981, -2.071190, 4.434685, -2.706056};
    static const double c2[6] = {0.0, 0.042981, -0.293762, -1.752461, 5.682633, -3.582633};
    const double a1 = Polynomial(c1, rsn) + m[n - 1] / ssumm2;
    double fac;
    size_t fixedCount;  // extreme coefficients set by the polynomials, on each side
    if (n > 5) {
      const double a2 = Polynomial(c2, rsn) + m[n - 2] / ssumm2;
      // fac rescales the remaining m_i so that sum a_i^2 = 1. The fixed extremes take 2 a1^2 + 2
      // a2^2 of it, and the rest, sum m_i^2 / fac^2, takes exactly what is left.
      fac = std::sqrt((summ2 - 2.0 * m[n - 1] * m[n - 1] - 2.0 * m[n - 2] * m[n - 2]) /
                      (1.0 - 2.0 * a1 * a1 - 2.0 * a2 * a2));
      a[n - 2] = a2;
      fixedCount = 2;
    } else {
      fac = std::sqrt((summ2 - 2.0 * m[n - 1] * m[n - 1]) / (1.0 - 2.0 * a1 * a1));
      fixedCount = 1;
    }
    a[n - 1] = a1;
    for (size_t i = n / 2; i < n - fixedCount; ++i) a[i] = m[i] / fac;
  }
  for (size_t i = 0; i < n / 2; ++i) a[i] = -a[n - 1 - i];
  if (n % 2 == 1) a[n / 2] = 0;

  double mean = 0;
  for (double v : x) mean += v;
  mean /= dn;
  double ssq = 0, num = 0;
  for (size_t i = 0; i < n; ++i) {
    ssq += (x[i] - mean) * (x[i] - mean);
    num += a[i] * (x[i] - mean);
  }
  if (!std::isfinite(ssq) || !std::isfinite(num)) {  // values near the largest double overflow the sums
    out.status = NumStatus::Fail(kRealArg, "NE_REAL_ARG: the sample's sum of squares overflows");
    return out;
  }
  double w = num * num / ssq;
  w = std::min(w, 1.0);
  out.statistic = w;

  if (n == 3) {
    const double pi6 = 6.0 / std::numbers::pi;
    // W for n = 3 lies between 3/4 and 1. At W = 3/4, p = 0; at W = 1, p = 6/pi (pi/2 - pi/3) = 1.
    out.pValue = std::max(0.0, pi6 * (std::asin(std::sqrt(w)) - std::asin(std::sqrt(0.75))));
    return out;
  }
  const double w1 = std::log(1.0 - w);
  double z;
  if (n <= 11) {
    static const double g[2] = {-2.273, 0.459};
    static const double c3[4] = {0.5440, -0.39978, 0.025054, -6.714e-4};
    static const double c4[4] = {1.3822, -0.77857, 0.062767, -0.0020322};
    const double gamma = Polynomial(g, dn);
    // When w1 >= gamma, gamma - w1 is not positive, so the logarithm on the next line would be
    // undefined.
    if (w1 >= gamma) {  // W so small that the transformation leaves its range: p is essentially 0
      out.pValue = 1e-99;
      return out;
    }
    const double y = -std::log(gamma - w1);
    z = (y - Polynomial(c3, dn)) / std::exp(Polynomial(c4, dn));
  } else {
    static const double c5[4] = {-1.5861, -0.31082, -0.083751, 0.0038915};
    static const double c6[3] = {-0.4803, -0.082676, 0.0030302};
    const double ln = std::log(dn);
    z = (w1 - Polynomial(c5, ln)) / std::exp(Polynomial(c6, ln));
  }
  // This is the upper tail, so a large z, meaning W well below its expected value, gives a small
  // p.
  out.pValue = NormalCdf(-z);
  return out;
}

}  // namespace kv::numeric
