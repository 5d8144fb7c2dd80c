// Standard normal distribution function and quantile, shared by the model fits and the normality tests.
#pragma once

namespace kv::numeric {

// P(Z <= x) through erfc, accurate to a few ulps in both tails.
double NormalCdf(double x);

// The x with P(Z <= x) = p: Acklam's (2003) rational approximation refined by one Halley step, about 1e-15
// relative over (0, 1); -inf and +inf at 0 and 1.
double NormalQuantile(double p);

}  // namespace kv::numeric
