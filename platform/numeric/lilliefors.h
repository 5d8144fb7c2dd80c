// Lilliefors test of normality: the Kolmogorov-Smirnov distance between the sample's distribution function
// and the normal one with the sample's mean and standard deviation (divisor n - 1).
//
// D = max over the sorted sample of max(i/n - Phi(z_i), Phi(z_i) - (i-1)/n), z_i = (x_(i) - mean) / s.
// P-value: the Dallal & Wilkinson (1986) approximation
//   p = exp(-7.01256 D'^2 (n' + 2.78019) + 2.99587 D' sqrt(n' + 2.78019) - 0.122119 + 0.974598/sqrt(n')
//           + 1.67997/n'),
// with n' = n and D' = D for n <= 100, else n' = 100 and D' = D (n/100)^0.49. The approximation holds for
// p <= 0.1 only, so the result is clamped as the statistics library reports it and korvex's reports expect:
// p < 0.01 is returned as 0.01 and p > 0.1 as 0.5.
// Failures: n < 5 (kTooFewObs), a value that is not finite (kRealArg), all values equal (kZeroVariance).
#pragma once

#include <span>

#include "platform/numeric/shapiro_wilk.h"

namespace kv::numeric {

// The sample in any order. statistic = D, pValue clamped as above.
NormalityResult Lilliefors(std::span<const double> sample);

// The unclamped Dallal-Wilkinson p-value of a distance d in a sample of n.
double DallalWilkinsonP(double d, size_t n);

}  // namespace kv::numeric
