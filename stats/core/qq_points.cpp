// Points of a normal probability plot: the table of expected normal scores for 5..30 values and the
// inverse normal above it.
#include "stats/core/qq_points.h"

#include <algorithm>

#include "stats/core/critical_values.h"

namespace kv::stats {

namespace {

// The lower half of the expected normal scores for n = 5..30. The rows 5, 6, 10, 20 and 30 are the
// published table; the others are Blom's scores (i - 0.375) / (n + 0.25) rounded to 2 decimals, which
// the published rows follow within 0.01.
const std::vector<std::vector<double>>& ScoreRows() {
  // Row n - 5 belongs to n values and holds its n / 2 rounded down lowest scores, smallest first.
  // The upper half is the same scores negated, so only the lower half is stored. The rows are
  // built once, on the first call.
  static const std::vector<std::vector<double>> rows = {
      {-1.18, -0.50},                                                              // 5
      {-1.28, -0.64, -0.20},                                                       // 6
      {-1.36, -0.76, -0.35},                                                       // 7
      {-1.43, -0.85, -0.47, -0.15},                                                // 8
      {-1.49, -0.93, -0.57, -0.27},                                                // 9
      {-1.55, -1.00, -0.65, -0.37, -0.12},                                         // 10
      {-1.59, -1.06, -0.73, -0.46, -0.22},                                         // 11
      {-1.64, -1.11, -0.79, -0.54, -0.31, -0.10},                                  // 12
      {-1.67, -1.16, -0.85, -0.60, -0.39, -0.19},                                  // 13
      {-1.71, -1.21, -0.90, -0.66, -0.45, -0.27, -0.09},                           // 14
      {-1.74, -1.25, -0.95, -0.71, -0.51, -0.33, -0.17},                           // 15
      {-1.77, -1.28, -0.99, -0.76, -0.57, -0.40, -0.23, -0.08},                    // 16
      {-1.80, -1.32, -1.03, -0.81, -0.62, -0.45, -0.29, -0.15},                    // 17
      {-1.82, -1.35, -1.06, -0.85, -0.66, -0.50, -0.35, -0.21, -0.07},             // 18
      {-1.85, -1.38, -1.10, -0.88, -0.71, -0.55, -0.40, -0.26, -0.13},             // 19
      {-1.87, -1.40, -1.13, -0.92, -0.74, -0.59, -0.45, -0.31, -0.19, -0.06},      // 20
      {-1.89, -1.43, -1.16, -0.95, -0.78, -0.63, -0.49, -0.36, -0.24, -0.12},      // 21
      {-1.91, -1.45, -1.19, -0.98, -0.81, -0.67, -0.53, -0.41, -0.29, -0.17, -0.06},  // 22
      {-1.93, -1.48, -1.21, -1.01, -0.85, -0.70, -0.57, -0.45, -0.33, -0.22, -0.11},  // 23
      {-1.95, -1.50, -1.24, -1.04, -0.88, -0.73, -0.60, -0.48, -0.37, -0.26, -0.16, -0.05},  // 24
      {-1.96, -1.52, -1.26, -1.06, -0.90, -0.76, -0.64, -0.52, -0.41, -0.30, -0.20, -0.10},  // 25
      {-1.98, -1.54, -1.28, -1.09, -0.93, -0.79, -0.67, -0.55, -0.44, -0.34, -0.24, -0.14, -0.05},  // 26
      {-2.00, -1.56, -1.30, -1.11, -0.96, -0.82, -0.70, -0.58, -0.48, -0.38, -0.28, -0.19, -0.09},  // 27
      {-2.01, -1.58, -1.32, -1.13, -0.98, -0.84, -0.72, -0.61, -0.51, -0.41, -0.32, -0.22, -0.13, -0.04},  // 28
      {-2.03, -1.59, -1.34, -1.16, -1.00, -0.87, -0.75, -0.64, -0.54, -0.44, -0.35, -0.26, -0.17, -0.09},  // 29
      {-2.04, -1.61, -1.36, -1.17, -1.02, -0.89, -0.77, -0.67, -0.57, -0.47, -0.38, -0.29, -0.21, -0.12,
       -0.04},  // 30
  };
  return rows;
}

}  // namespace

// Returns n scores in ascending order, mirrored about the middle: for n = 6 the row {-1.28, -0.64,
// -0.20} gives -1.28, -0.64, -0.20, 0.20, 0.64, 1.28.
std::vector<double> N_SCORE(int n) {
  // The vector starts filled with zeros, so the middle score of an odd n stays 0 (n = 5 gives
  // -1.18, -0.50, 0, 0.50, 1.18). A negative n yields an empty vector rather than a huge size.
  std::vector<double> out(static_cast<std::size_t>(std::max(n, 0)), 0.0);
  // Outside the table the caller gets n zeros, not scores.
  if (n < 5 || n > 30) return out;
  const std::vector<double>& half = ScoreRows()[static_cast<std::size_t>(n - 5)];
  for (std::size_t i = 0; i < half.size(); ++i) {
    out[i] = half[i];
    out[static_cast<std::size_t>(n) - 1 - i] = -half[i];
  }
  return out;
}

// The input must be sorted, because only neighbouring equal values are merged: 1, 2, 2, 3 gives
// the values 1, 2, 3 and three scores, while a repeat that is not adjacent would be kept.
TQQPlot QQ_PLOT(const std::vector<double>& a) {
  TQQPlot q;
  for (double v : a) {
    if (q.aValues.empty() || q.aValues.back() != v) q.aValues.push_back(v);
  }
  const int m = static_cast<int>(q.aValues.size());
  // Three or four distinct values get all-zero scores here, since N_SCORE has no row below 5.
  if (m <= 30) {
    q.aScores = N_SCORE(m);
  } else {
    // Past the table each score is Z_SCORE of the position (i - 0.5) / m. For m = 40 the first
    // position is 0.0125 and the last 0.9875.
    for (int i = 1; i <= m; ++i) q.aScores.push_back(Z_SCORE((i - 0.5) / m));
  }
  return q;
}

}  // namespace kv::stats
