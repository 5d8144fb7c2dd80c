// Lilliefors normality test: Dallal-Wilkinson p-values up to 0.1, Stephens' modified statistic above.
#include "platform/numeric/lilliefors.h"

#include "platform/numeric/glm.h"  // NormalCdf

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kv::numeric {

// For n above 100 the formula is evaluated at n' = 100 with the distance scaled up by
// (n/100)^0.49. For example, n = 400 and d = 0.05 give kd = 0.05 * 4^0.49 ≈ 0.0986.
double DallalWilkinsonP(double d, size_t n) {
  double nd = static_cast<double>(n), kd = d;
  if (n > 100) {
    kd = d * std::pow(nd / 100.0, 0.49);
    nd = 100.0;
  }
  return std::exp(-7.01256 * kd * kd * (nd + 2.78019) + 2.99587 * kd * std::sqrt(nd + 2.78019) - 0.122119 +
                  0.974598 / std::sqrt(nd) + 1.67997 / nd);
}

// The formula's value is kept while it is at most 0.1. Otherwise the p-value comes from k =
// (sqrt(n) - 0.01 + 0.85/sqrt(n)) d. For example, n = 25 and d = 0.1 give k = 5.16 * 0.1 = 0.516,
// which falls in the second quartic piece (0.5 < k <= 0.9).
double LillieforsP(double d, size_t n) {
  const double p = DallalWilkinsonP(d, n);
  if (p <= 0.1) return p;
  const double rn = std::sqrt(static_cast<double>(n));
  const double k = (rn - 0.01 + 0.85 / rn) * d;
  // Stephens' quartics in D*, each fitted on its own interval.
  auto quartic = [k](double a0, double a1, double a2, double a3, double a4) {
    return a0 + k * (a1 + k * (a2 + k * (a3 + k * a4)));
  };
  if (k <= 0.302) return 1.0;
  if (k <= 0.5) return quartic(2.76773, -19.828315, 80.709644, -138.55152, 81.218052);
  if (k <= 0.9) return quartic(-4.901232, 40.662806, -97.490286, 94.029866, -32.355711);
  if (k <= 1.31) return quartic(6.198765, -19.558097, 23.186922, -12.234627, 2.423045);
  return 0.0;
}

NormalityResult Lilliefors(std::span<const double> sample) {
  NormalityResult out;
  const size_t n = sample.size();
  if (n < 5) {
    out.status = NumStatus::Fail(kTooFewObs, "NE_TOO_FEW_OBS: n = " + std::to_string(n) + ", valid >= 5");
    return out;
  }
  // The span is read-only, so the values are copied before sorting.
  std::vector<double> x(sample.begin(), sample.end());
  for (double v : x) {
    if (!std::isfinite(v)) {
      out.status = NumStatus::Fail(kRealArg, "NE_REAL_ARG: the sample holds a value that is not finite");
      return out;
    }
  }
  std::sort(x.begin(), x.end());
  const double dn = static_cast<double>(n);
  double mean = 0;
  for (double v : x) mean += v;
  mean /= dn;
  double ssq = 0;
  for (double v : x) ssq += (v - mean) * (v - mean);
  // The divisor is n - 1; n >= 5 here, so it is never zero.
  const double sd = std::sqrt(ssq / (dn - 1.0));
  if (!std::isfinite(sd)) {  // values near the largest double overflow the sums
    out.status = NumStatus::Fail(kRealArg, "NE_REAL_ARG: the sample's sum of squares overflows");
    return out;
  }
  // The range test catches an all-equal sample even when rounding in the mean leaves a tiny
  // positive sd.
  if (!(sd > 0) || x.back() == x.front()) {
    out.status = NumStatus::Fail(kZeroVariance, "NE_ZERO_VARIANCE: all values of the sample are equal");
    return out;
  }
  double d = 0;
  // At sorted position i (0-based), the normal cdf is compared with the empirical cdf just after
  // x[i], (i + 1)/n, and just before it, i/n.
  for (size_t i = 0; i < n; ++i) {
    const double f = NormalCdf((x[i] - mean) / sd);
    d = std::max({d, static_cast<double>(i + 1) / dn - f, f - static_cast<double>(i) / dn});
  }
  out.statistic = d;
  out.pValue = LillieforsP(d, n);
  return out;
}

}  // namespace kv::numeric
