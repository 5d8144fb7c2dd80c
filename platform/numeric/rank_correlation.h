// Kendall's tau-b and Spearman's rank correlation with ties between the columns of a data matrix.
#pragma once

#include <Eigen/Dense>
#include <vector>

#include "platform/numeric/numeric_status.h"

namespace kv::numeric {

// Fills `corr` (m x m): Kendall's tau-b below the diagonal (row > column), Spearman's rho above it, 1 on it.
// `useVar` / `useObs` (empty = all) choose the columns and rows; unused columns get rows and columns of 0
// except their diagonal. Fails when fewer than 2 observations are used or a used column is constant.
NumStatus RankCorrelations(const Eigen::MatrixXd& data, const std::vector<int>& useVar, const std::vector<int>& useObs,
                           Eigen::MatrixXd& corr);

// Mid-ranks (1-based, ties share the mean of their ranks) of `x`.
std::vector<double> MidRanks(const std::vector<double>& x);

}  // namespace kv::numeric
