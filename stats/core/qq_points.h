// Points of a normal probability plot, which the normality procedures and the residual plots of the
// regression and logistic diagnostics draw.
#pragma once

#include <vector>

namespace kv::stats {

// Normal scores of a probability plot of m distinct values: the table for 5..30 (all 0 below 5), the
// inverse normal of (i - 0.5) / m rounded to 4 decimals above.
std::vector<double> N_SCORE(int n);
struct TQQPlot {
  std::vector<double> aValues, aScores;
};
TQQPlot QQ_PLOT(const std::vector<double>& aSorted);

}  // namespace kv::stats
