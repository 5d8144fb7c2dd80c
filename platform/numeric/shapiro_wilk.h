// Shapiro-Wilk W test of normality for 3 <= n <= 5000 (Royston 1995, Applied Statistics algorithm AS R94).
//
// Coefficients: n = 3 exact (a = sqrt(1/2)); otherwise Royston's (1992) approximation from the expected normal
// order statistics m_i = Phi^-1((i - 3/8) / (n + 1/4)), with polynomial corrections in 1/sqrt(n) for the two
// extreme coefficients (one for n <= 5). W = (sum a_i x_(i))^2 / sum (x_i - mean)^2.
// P-value (upper tail of the normalised statistic):
//   n = 3:        exact, 6/pi (asin(sqrt(W)) - asin(sqrt(3/4))), at least 0;
//   4 <= n <= 11: z = (-ln(gamma - ln(1 - W)) - mu) / sigma, with gamma, mu and ln sigma polynomials in n;
//   n >= 12:      z = (ln(1 - W) - mu) / sigma, with mu and ln sigma polynomials in ln n;
//   p = 1 - Phi(z). Accuracy: W to rounding, p about 4 decimals against exact tables (Royston 1995).
// Failures: n outside 3..5000 (kTooFewObs / kBadParam), a value that is not finite (kRealArg), all values
// equal (kZeroVariance).
#pragma once

#include <cstddef>
#include <span>

#include "platform/numeric/numeric_status.h"

namespace kv::numeric {

struct NormalityResult {
  NumStatus status;
  double statistic = 0;  // W for Shapiro-Wilk, the largest difference D for Lilliefors
  double pValue = 0;
};

// The sample in any order.
NormalityResult ShapiroWilk(std::span<const double> sample);

}  // namespace kv::numeric
