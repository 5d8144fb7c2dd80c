// Distances between the observations of a data matrix, as a packed lower triangle.
#pragma once

#include <Eigen/Dense>
#include <vector>

#include "platform/numeric/numeric_status.h"

namespace kv::numeric {

enum class DistanceKind { Absolute, Euclidean, SquaredEuclidean };
enum class DistanceScaling { None, StandardDeviation, Range, Given };

// Adds to (or, without `update`, replaces) `packed`, which holds n(n-1)/2 values in row order
// d(2,1), d(3,1), d(3,2), d(4,1), ...; the distance of observations i > j is packed[(i-1)(i-2)/2 + j - 1]
// (1-based). Only variables with a flag of 1 count; each is divided by its scale (standard deviation with
// divisor n - 1, range, or the given value). A zero scale of a used variable is a failure.
NumStatus PackedDistances(const Eigen::MatrixXd& data, const std::vector<int>& useVar, const Eigen::VectorXd& given,
                          DistanceKind kind, DistanceScaling scaling, bool update, std::vector<double>& packed);

inline size_t PackedIndex(size_t i, size_t j) {  // 0-based i > j
  return i * (i - 1) / 2 + j;
}

}  // namespace kv::numeric
