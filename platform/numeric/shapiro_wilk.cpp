// Shapiro-Wilk W test (Royston 1995, AS R94) and the standard normal functions it needs.
#include "platform/numeric/shapiro_wilk.h"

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
  double v = 0;
  for (size_t i = N; i-- > 0;) v = v * x + c[i];
  return v;
}

double RationalPoly(const double* num, const double* den, int n, double x) {
  double a = 0, b = 0;
  for (int i = n - 1; i >= 0; --i) {
    a = a * x + num[i];
    b = b * x + den[i];
  }
  return a / b;
}

}  // namespace

double NormalCdf(double z) { return 0.5 * std::erfc(-z / std::numbers::sqrt2); }

// Wichura (1988), AS 241 PPND16: rational approximations in three ranges of p.
double NormalQuantile(double p) {
  if (!(p > 0 && p < 1)) {
    if (p == 0) return -HUGE_VAL;
    if (p == 1) return HUGE_VAL;
    return std::nan("");
  }
  static const double a[8] = {3.3871328727963666080e0, 1.3314166789178437745e2, 1.9715909503065514427e3,
                              1.3731693765509461125e4, 4.5921953931549871457e4, 6.7265770927008700853e4,
                              3.3430575583588128105e4, 2.5090809287301226727e3};
  static const double b[8] = {1.0,                     4.2313330701600911252e1, 6.8718700749205790830e2,
                              5.3941960214247511077e3, 2.1213794301586595867e4, 3.9307895800092710610e4,
                              2.8729085735721942674e4, 5.2264952788528545610e3};
  static const double c[8] = {1.42343711074968357734e0, 4.63033784615654529590e0, 5.76949722146069140550e0,
                              3.64784832476320460504e0, 1.27045825245236838258e0, 2.41780725177450611770e-1,
                              2.27238449892691845833e-2, 7.74545014278341407640e-4};
  static const double d[8] = {1.0,                      2.05319162663775882187e0, 1.67638483018380384940e0,
                              6.89767334985100004550e-1, 1.48103976427480074590e-1, 1.51986665636164571966e-2,
                              5.47593808499534494600e-4, 1.05075007164441684324e-9};
  static const double e[8] = {6.65790464350110377720e0, 5.46378491116411436990e0, 1.78482653991729133580e0,
                              2.96560571828504891230e-1, 2.65321895265761230930e-2, 1.24266094738807843860e-3,
                              2.71155556874348757815e-5, 2.01033439929228813265e-7};
  static const double f[8] = {1.0,                      5.99832206555887937690e-1, 1.36929880922735805310e-1,
                              1.48753612908506148525e-2, 7.86869131145613259100e-4, 1.84631831751005468180e-5,
                              1.42151175831644588870e-7, 2.04426310338993978564e-15};
  const double q = p - 0.5;
  if (std::abs(q) <= 0.425) {
    const double r = 0.180625 - q * q;
    return q * RationalPoly(a, b, 8, r);
  }
  double r = q < 0 ? p : 1.0 - p;
  r = std::sqrt(-std::log(r));
  const double v = r <= 5.0 ? RationalPoly(c, d, 8, r - 1.6) : RationalPoly(e, f, 8, r - 5.0);
  return q < 0 ? -v : v;
}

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
  double w = num * num / ssq;
  w = std::min(w, 1.0);
  out.statistic = w;

  if (n == 3) {
    const double pi6 = 6.0 / std::numbers::pi;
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
  out.pValue = NormalCdf(-z);
  return out;
}

}  // namespace kv::numeric
