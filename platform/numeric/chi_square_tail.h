// Upper tail of the chi-square distribution, for the significance columns of the engine's reports.
#pragma once

namespace kv::numeric {

// P(X > x) for X ~ chi-square(df), df > 0: the regularised upper incomplete gamma Q(df/2, x/2), by its series
// below a + 1 and Lentz's continued fraction above (Numerical Recipes, 3rd ed., 6.2); about 1e-14 relative.
// Returns 1 for x <= 0.
double UpperChiSquare(double x, double df);

}  // namespace kv::numeric
