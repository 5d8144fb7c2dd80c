// Factorial, mid-ranks with ties, regression sums of squares of a design and run counts of an array.
#include <algorithm>
#include <cmath>

#include "stats/core/critical_values.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/sort_values.h"

namespace kv::stats {

double FACT(int n) {
  if (n <= 0) return 1.0;
  if (n <= 20) {
    double f = 1.0;
    for (int i = 2; i <= n; ++i) f *= i;
    return f;
  }
  double s = 0.0;
  for (int i = 1; i <= n; ++i) s += std::log(static_cast<double>(i));
  return std::floor(std::exp(s));
}

TRank RANK(const std::vector<double>& aSorted) {
  TRank r;
  const std::size_t n = aSorted.size();
  r.aRanks.resize(n);
  std::size_t i = 0;
  while (i < n) {
    std::size_t j = i;
    while (j + 1 < n && aSorted[j + 1] == aSorted[i]) ++j;
    const double t = static_cast<double>(j - i + 1);
    // Positions i+1 .. j+1 share their mean.
    const double mean = (static_cast<double>(i + 1) + static_cast<double>(j + 1)) / 2.0;
    for (std::size_t m = i; m <= j; ++m) r.aRanks[m] = mean;
    if (t > 1.0) r.nTies += t * t * t - t;
    i = j + 1;
  }
  return r;
}

TAnovaMR ANOVA2MR(const std::vector<double>& aY, const std::vector<std::vector<double>>& aX, int n, int k) {
  TAnovaMR out;
  if (n <= 0 || k <= 0) return out;
  const auto un = static_cast<std::size_t>(n), uk = static_cast<std::size_t>(k);
  std::vector<double> sx(uk, 0.0), sxy(uk, 0.0);
  std::vector<std::vector<double>> sxx(uk, std::vector<double>(uk, 0.0));
  double sy = 0.0;
  for (std::size_t r = 0; r < un; ++r) {
    const double y = aY[r];
    sy += y;
    for (std::size_t i = 0; i < uk; ++i) {
      sx[i] += aX[r][i];
      sxy[i] += aX[r][i] * y;
      for (std::size_t j = 0; j < uk; ++j) sxx[i][j] += aX[r][i] * aX[r][j];
    }
  }
  const double dn = static_cast<double>(n);
  for (std::size_t i = 0; i < uk; ++i) {
    sxy[i] -= sx[i] * sy / dn;
    for (std::size_t j = 0; j < uk; ++j) sxx[i][j] -= sx[i] * sx[j] / dn;
  }
  for (std::size_t r = 0; r < un; ++r) out.nSST += (aY[r] - sy / dn) * (aY[r] - sy / dn);
  // Gauss-Jordan on [Sxx | I] without pivoting; a zero diagonal (a constant or collinear predictor)
  // divides by zero, which yields 0 by the system's rule.
  std::vector<std::vector<double>> aug(uk, std::vector<double>(2 * uk, 0.0));
  for (std::size_t i = 0; i < uk; ++i) {
    for (std::size_t j = 0; j < uk; ++j) aug[i][j] = sxx[i][j];
    aug[i][uk + i] = 1.0;
  }
  for (std::size_t p = 0; p < uk; ++p) {
    const double piv = aug[p][p];
    for (std::size_t j = 0; j < 2 * uk; ++j) aug[p][j] = XDIV(aug[p][j], piv);
    for (std::size_t i = 0; i < uk; ++i) {
      if (i == p) continue;
      const double f = aug[i][p];
      for (std::size_t j = 0; j < 2 * uk; ++j) aug[i][j] -= f * aug[p][j];
    }
  }
  std::vector<double> b(uk, 0.0), mx(uk);
  for (std::size_t j = 0; j < uk; ++j) {
    for (std::size_t m = 0; m < uk; ++m) b[j] += aug[j][uk + m] * sxy[m];
    mx[j] = sx[j] / dn;
  }
  // Both sums from the fitted values themselves: the residual as the total less the regression would be
  // a difference of two large numbers whenever the fit explains most of a large spread.
  const double my = sy / dn;
  double ssr = 0.0, sse = 0.0;
  for (std::size_t r = 0; r < un; ++r) {
    double fit = 0.0;
    for (std::size_t j = 0; j < uk; ++j) fit += b[j] * (aX[r][j] - mx[j]);
    ssr += fit * fit;
    sse += (aY[r] - my - fit) * (aY[r] - my - fit);
  }
  out.nSSR = ssr;
  out.nSSE = sse;
  return out;
}

std::vector<int> ARRAYFREQ(std::vector<double>& a) {
  SORTVALUES(a);
  std::vector<int> counts;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i == 0 || a[i] != a[i - 1]) counts.push_back(0);
    ++counts.back();
  }
  return counts;
}

}  // namespace kv::stats
