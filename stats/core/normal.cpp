// Standard normal distribution.
//
// PRO_NORM: the lower-tail probability by a two-piece polynomial in y = |z|/2 (a 9-term even
// polynomial for y < 1, a 15-term polynomial in y - 2 for 1 <= y < 3, and 1 beyond); absolute error
// about 1e-9, which is all the reports (4 decimals) need.
//
// PER_NORM: the quantile by Wichura's algorithm AS 241 (PPND16, Applied Statistics 37, 1988,
// 477-484), relative error about 1e-16 over the whole range. An older nine-coefficient fit in
// y = -ln(4q(1-q)) was used before; it is 0.017 off at p = 0.999, which moved t, chi-square and
// Bonferroni critical values and the sample sizes at alpha = 0.01.
#include <cmath>

#include "stats/core/distributions.h"

namespace kv::stats {

double PRO_NORM(double z) {
  if (z == 0.0) return 0.5;
  const double y = std::fabs(z) / 2.0;
  double w;
  if (y >= 3.0) {
    w = 1.0;
  } else if (y >= 1.0) {
    static const double b[] = {-4.5255659e-05,   0.00015252929,   -1.9538132e-05,  -0.000676904986,
                               0.001390604284,   -0.00079462082,  -0.002034254874, 0.006549791214,
                               -0.010557625006,  0.011630447319,  -0.009279453341, 0.005353579108,
                               -0.002141268741,  0.000535310849,  0.999936657524};
    const double u = y - 2.0;
    w = b[0];
    for (int k = 1; k <= 14; ++k) w = w * u + b[k];
  } else {
    static const double a[] = {0.000124818987, -0.001075204047, 0.005198775019,
                               -0.019198292004, 0.059054035642, -0.151968751364,
                               0.319152932694,  -0.5319230073,  0.797884560593};
    const double u = y * y;
    double v = a[0];
    for (int k = 1; k <= 8; ++k) v = v * u + a[k];
    w = v * 2.0 * y;
  }
  return z > 0.0 ? (1.0 + w) / 2.0 : (1.0 - w) / 2.0;
}

double PER_NORM(double p) {
  if (!(p > 0.0 && p < 1.0)) return OUT_OF_RANGE;
  if (p == 0.5) return 0.0;
  const double q = p - 0.5;
  if (std::fabs(q) <= 0.425) {
    const double r = 0.180625 - q * q;
    return q *
           (((((((2509.0809287301226727 * r + 33430.575583588128105) * r + 67265.770927008700853) * r +
                45921.953931549871457) * r + 13731.693765509461125) * r + 1971.5909503065514427) * r +
             133.14166789178437745) * r + 3.387132872796366608) /
           (((((((5226.495278852854561 * r + 28729.085735721942674) * r + 39307.89580009271061) * r +
                21213.794301586595867) * r + 5394.1960214247511077) * r + 687.1870074920579083) * r +
             42.313330701600911252) * r + 1.0);
  }
  double r = q < 0.0 ? p : 1.0 - p;
  r = std::sqrt(-std::log(r));
  double val;
  if (r <= 5.0) {
    r -= 1.6;
    val = (((((((7.7454501427834140764e-4 * r + 0.0227238449892691845833) * r + 0.24178072517745061177) * r +
               1.27045825245236838258) * r + 3.64784832476320460504) * r + 5.7694972214606914055) * r +
            4.6303378461565452959) * r + 1.42343711074968357734) /
          (((((((1.05075007164441684324e-9 * r + 5.475938084995344946e-4) * r + 0.0151986665636164571966) * r +
               0.14810397642748007459) * r + 0.68976733498510000455) * r + 1.6763848301838038494) * r +
            2.05319162663775882187) * r + 1.0);
  } else {
    r -= 5.0;
    val = (((((((2.01033439929228813265e-7 * r + 2.71155556874348757815e-5) * r + 0.0012426609473880784386) * r +
               0.026532189526576123093) * r + 0.29656057182850489123) * r + 1.7848265399172913358) * r +
            5.4637849111641143699) * r + 6.6579046435011037772) /
          (((((((2.04426310338993978564e-15 * r + 1.4215117583164458887e-7) * r + 1.8463183175100546818e-5) * r +
               7.868691311456132591e-4) * r + 0.0148753612908506148525) * r + 0.13692988092273580531) * r +
            0.59983220655588793769) * r + 1.0);
  }
  return q < 0.0 ? -val : val;
}

}  // namespace kv::stats
