// Kendall's tau-b and Spearman's rho with ties.
//
// tau-b = (C - D) / sqrt((N0 - Tx)(N0 - Ty)), N0 = n(n-1)/2, Tx and Ty the pairs tied in x and in y
// (Kendall 1938; Kendall & Gibbons, Rank Correlation Methods, 1990, ch. 3). Counted over all pairs: O(n^2)
// per pair of variables, exact for the at most few thousand observations the procedures pass.
// rho = Pearson correlation of the mid-ranks, which equals the tie-corrected formula
// ((n^3 - n)/6 - sum d^2 - Tx' - Ty') / sqrt(((n^3 - n)/6 - 2Tx')((n^3 - n)/6 - 2Ty')), T' = sum (t^3 - t)/12.
#include "platform/numeric/rank_correlation.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

namespace kv::numeric {

std::vector<double> MidRanks(const std::vector<double>& x) {
  const size_t n = x.size();
  std::vector<size_t> idx(n);
  std::iota(idx.begin(), idx.end(), 0);
  std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return x[a] < x[b]; });
  std::vector<double> rank(n);
  for (size_t i = 0; i < n;) {
    size_t j = i;
    while (j + 1 < n && x[idx[j + 1]] == x[idx[i]]) ++j;
    const double mid = (static_cast<double>(i) + static_cast<double>(j)) / 2.0 + 1.0;
    for (size_t k = i; k <= j; ++k) rank[idx[k]] = mid;
    i = j + 1;
  }
  return rank;
}

namespace {

double KendallTauB(const std::vector<double>& x, const std::vector<double>& y) {
  const size_t n = x.size();
  double concordant = 0, discordant = 0, tiedX = 0, tiedY = 0;
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      const double dx = x[i] - x[j], dy = y[i] - y[j];
      if (dx == 0) tiedX += 1;
      if (dy == 0) tiedY += 1;
      if (dx == 0 || dy == 0) continue;
      if ((dx > 0) == (dy > 0)) concordant += 1; else discordant += 1;
    }
  }
  const double n0 = static_cast<double>(n) * static_cast<double>(n - 1) / 2.0;
  return (concordant - discordant) / std::sqrt((n0 - tiedX) * (n0 - tiedY));
}

double Pearson(const std::vector<double>& x, const std::vector<double>& y) {
  const size_t n = x.size();
  const double mx = std::accumulate(x.begin(), x.end(), 0.0) / n;
  const double my = std::accumulate(y.begin(), y.end(), 0.0) / n;
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t i = 0; i < n; ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  return sxy / std::sqrt(sxx * syy);
}

}  // namespace

NumStatus RankCorrelations(const Eigen::MatrixXd& data, const std::vector<int>& useVar, const std::vector<int>& useObs,
                           Eigen::MatrixXd& corr) {
  const Eigen::Index n = data.rows(), m = data.cols();
  if (n < 1 || m < 1) {
    return NumStatus::Fail(kIntArg, "NE_INT_ARG_LT: On entry, n = " + std::to_string(n) + " and m = " +
                                        std::to_string(m) + "; both must be at least 1.");
  }
  std::vector<Eigen::Index> rows, cols;
  for (Eigen::Index i = 0; i < n; ++i) {
    if (useObs.empty() || useObs[static_cast<size_t>(i)] == 1) rows.push_back(i);
  }
  for (Eigen::Index j = 0; j < m; ++j) {
    if (useVar.empty() || useVar[static_cast<size_t>(j)] == 1) cols.push_back(j);
  }
  if (rows.size() < 2) {
    return NumStatus::Fail(kTooFewObs, "NE_TOO_FEW_OBS: Fewer than 2 observations are included; there are " +
                                           std::to_string(rows.size()) + ".");
  }
  if (cols.empty()) return NumStatus::Fail(kBadParam, "NE_BAD_PARAM: No variable is included.");
  std::vector<std::vector<double>> value(cols.size()), rank(cols.size());
  for (size_t c = 0; c < cols.size(); ++c) {
    for (Eigen::Index r : rows) value[c].push_back(data(r, cols[c]));
    if (std::all_of(value[c].begin(), value[c].end(), [&](double v) { return v == value[c][0]; })) {
      return NumStatus::Fail(kZeroVariance, "NE_ZERO_VARIANCE: Variable " + std::to_string(cols[c] + 1) +
                                                " has all its values equal.");
    }
    rank[c] = MidRanks(value[c]);
  }
  corr = Eigen::MatrixXd::Zero(m, m);
  for (Eigen::Index j = 0; j < m; ++j) corr(j, j) = 1.0;
  for (size_t a = 0; a < cols.size(); ++a) {
    for (size_t b = a + 1; b < cols.size(); ++b) {
      // cols ascend, so cols[b] > cols[a]: (b, a) lies below the diagonal.
      corr(cols[b], cols[a]) = KendallTauB(value[a], value[b]);
      corr(cols[a], cols[b]) = Pearson(rank[a], rank[b]);
    }
  }
  return {};
}

}  // namespace kv::numeric
