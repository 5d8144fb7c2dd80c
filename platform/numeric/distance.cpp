// Distance matrices: city-block, Euclidean and squared Euclidean on scaled variables.
#include "platform/numeric/distance.h"

#include <cmath>
#include <string>

namespace kv::numeric {

// For each pair i > j, sums the scaled per-variable differences: their absolute values for
// Absolute, their squares otherwise. Euclidean then takes the square root of the sum.
NumStatus PackedDistances(const Eigen::MatrixXd& data, const std::vector<int>& useVar, const Eigen::VectorXd& given,
                          DistanceKind kind, DistanceScaling scaling, bool update, std::vector<double>& packed) {
  const Eigen::Index n = data.rows(), m = data.cols();
  if (n < 2) return NumStatus::Fail(kIntArg, "NE_INT_ARG_LT: On entry, n must not be less than 2: n = " + std::to_string(n) + ".");
  std::vector<Eigen::Index> cols;
  std::vector<double> scale;
  for (Eigen::Index j = 0; j < m; ++j) {
    if (useVar[static_cast<size_t>(j)] != 1) continue;
    double s = 1.0;
    const Eigen::VectorXd x = data.col(j);
    switch (scaling) {
      case DistanceScaling::None: break;
      case DistanceScaling::StandardDeviation:
        // Standard deviation with divisor n - 1.
        s = std::sqrt((x.array() - x.mean()).square().sum() / static_cast<double>(n - 1));
        break;
      case DistanceScaling::Range: s = x.maxCoeff() - x.minCoeff(); break;
      case DistanceScaling::Given: s = given(j); break;
    }
    // Rejects zero, negative and NaN scales, such as a constant column under StandardDeviation or
    // Range scaling.
    if (!(s > 0)) {
      return NumStatus::Fail(kZeroScale, "NE_ZERO_SCALE: Variable " + std::to_string(j + 1) +
                                             " has a scale of zero.");
    }
    cols.push_back(j);
    scale.push_back(s);
  }
  if (cols.empty()) return NumStatus::Fail(kBadParam, "NE_BAD_PARAM: No variable is included in the distance.");
  const size_t count = static_cast<size_t>(n) * static_cast<size_t>(n - 1) / 2;
  // Accumulates into packed only when update is set and the size is n(n-1)/2; any other size is
  // reset to zeros first.
  if (!update || packed.size() != count) packed.assign(count, 0.0);
  for (Eigen::Index i = 1; i < n; ++i) {
    for (Eigen::Index j = 0; j < i; ++j) {
      double d = 0;
      for (size_t c = 0; c < cols.size(); ++c) {
        // For example, values 3 and 1 with scale 2 give a difference of 1.
        const double diff = (data(i, cols[c]) - data(j, cols[c])) / scale[c];
        d += kind == DistanceKind::Absolute ? std::fabs(diff) : diff * diff;
      }
      if (kind == DistanceKind::Euclidean) d = std::sqrt(d);
      // For example, i = 3 and j = 1 (0-based) go to 3*2/2 + 1 = 4.
      packed[PackedIndex(static_cast<size_t>(i), static_cast<size_t>(j))] += d;
    }
  }
  // Success status.
  return {};
}

}  // namespace kv::numeric
