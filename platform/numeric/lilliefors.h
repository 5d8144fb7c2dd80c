// Lilliefors test of normality: the Kolmogorov-Smirnov distance between the sample's distribution function
// and the normal one with the sample's mean and standard deviation (divisor n - 1).
//
// D = max over the sorted sample of max(i/n - Phi(z_i), Phi(z_i) - (i-1)/n), z_i = (x_(i) - mean) / s.
// P-value: the Dallal & Wilkinson (1986) approximation
//   p = exp(-7.01256 D'^2 (n' + 2.78019) + 2.99587 D' sqrt(n' + 2.78019) - 0.122119 + 0.974598/sqrt(n')
//           + 1.67997/n'),
// with n' = n and D' = D for n <= 100, else n' = 100 and D' = D (n/100)^0.49. That approximation holds for
// p <= 0.1 only; above it the p-value comes from Stephens' (1974) modified statistic D* = (sqrt(n) - 0.01 +
// 0.85 / sqrt(n)) D through four quartic pieces (1 at D* <= 0.302, 0 above 1.31), the way
// nortest::lillie.test (Gross & Ligges) reports it. The p-value thus covers 0..1: a report never shows a
// bound as if it were the probability.
// Failures: n < 5 (kTooFewObs), a value that is not finite (kRealArg), all values equal (kZeroVariance).
#pragma once

#include <span>

#include "platform/numeric/shapiro_wilk.h"

namespace kv::numeric {

// The sample in any order. statistic = D, pValue as above.
NormalityResult Lilliefors(std::span<const double> sample);

// The Dallal-Wilkinson p-value of a distance d in a sample of n (the formula alone, over its whole range).
double DallalWilkinsonP(double d, size_t n);
// The p-value the test reports: Dallal-Wilkinson up to 0.1, Stephens' modified statistic above.
double LillieforsP(double d, size_t n);

}  // namespace kv::numeric
