// Orthogonal rotation of a loading matrix by the generalised orthomax criterion (varimax, quartimax, ...).
#pragma once

#include <Eigen/Dense>

#include "platform/numeric/numeric_status.h"

namespace kv::numeric {

struct OrthomaxResult {
  Eigen::MatrixXd loadings;  // p x k rotated loadings = input loadings x rotation
  Eigen::MatrixXd rotation;  // k x k orthogonal rotation matrix
  int iterations = 0;
};

// Maximises sum_j [ sum_i l_ij^4 - (gamma / p) (sum_i l_ij^2)^2 ] over orthogonal rotations: gamma 1 varimax,
// 0 quartimax. With `normalise` the rows are divided by the square roots of their communalities before the
// rotation and multiplied back after it (Kaiser normalisation).
//
// Method: sweeps of planar rotations over every pair of factors, each by the closed-form angle that maximises
// the criterion for that pair (Kaiser 1958, Psychometrika 23, 187-200; the orthomax form of Harman, Modern
// Factor Analysis, 1976, 14.4). Each sweep is one iteration; the iteration stops when a sweep changes the
// criterion by no more than acc times its value. Reaching maxIterations first is a failure, as is a row of
// zero loadings under normalisation. With one factor the rotation is the identity.
NumStatus Orthomax(const Eigen::MatrixXd& loadings, double gamma, bool normalise, double acc, int maxIterations,
                   OrthomaxResult& result);

}  // namespace kv::numeric
