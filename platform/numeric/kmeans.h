// K-means cluster analysis from given initial centres (Hartigan-Wong).
#pragma once

#include <Eigen/Dense>
#include <vector>

#include "platform/numeric/numeric_status.h"

namespace kv::numeric {

struct KMeansResult {
  Eigen::MatrixXd centres;      // k x nvar final centres (weighted means of the members)
  std::vector<int> cluster;     // 1..k per observation
  std::vector<int> size;        // number of observations per cluster
  Eigen::VectorXd withinSS;     // weighted within-cluster sums of squares
  Eigen::VectorXd weightSum;    // sum of weights per cluster
  int iterations = 0;
};

// Clusters the n observations of `data` (n x m) on the variables flagged 1 in `useVar` (nvar of them, the
// columns of `initial`, k x nvar), optionally weighted (`weights` empty = unweighted).
//
// Method: Hartigan & Wong (1979), Algorithm AS 136 (Applied Statistics 28, 100-108): optimal-transfer and
// quick-transfer stages, with the live-set bookkeeping of the published algorithm; an observation moves from
// cluster L1 to L2 when w n2/(n2 + w) d(x, c2) < w n1/(n1 - w) d(x, c1) (n = weight sums). Each point's first
// cluster is its nearest initial centre (the first on a tie). Failures: a cluster empty after the first
// assignment; no convergence within maxIterations optimal-transfer passes.
NumStatus KMeans(const Eigen::MatrixXd& data, const std::vector<int>& useVar, const Eigen::VectorXd& weights,
                 const Eigen::MatrixXd& initial, int maxIterations, KMeansResult& result);

}  // namespace kv::numeric
