// Probabilities and quantiles of the standard normal, Student t, chi-square and F distributions, and
// the trigonometric and hyperbolic wrappers offered beside them.
//
// Every function answers OUT_OF_RANGE (999) for an argument outside its domain; the callers print it as
// is. Degrees of freedom are whole numbers (a fraction is truncated).
#pragma once

namespace kv::stats {

inline constexpr double OUT_OF_RANGE = 999.0;

double PRO_NORM(double z);                         // lower tail: P(Z <= z)
double PER_NORM(double p);                         // z with P(Z <= z) = p
double PRO_T(double t, double df);                 // two tails: P(|T| > t), t >= 0
double PER_T(double p, double df);                 // t with P(|T| > t) = p
double PRO_CHI(double x, double df);               // upper tail: P(X2 > x)
double PER_CHI(double p, double df);               // x with P(X2 > x) = p
double PRO_F(double f, double df1, double df2);    // upper tail: P(F > f)
double PER_F(double p, double df1, double df2);    // f with P(F > f) = p
// Upper tail of F for degrees of freedom that need not be whole (Rao's approximation to Wilks' lambda),
// by the incomplete beta function; OUT_OF_RANGE as PRO_F.
double PRO_F_FRAC(double f, double df1, double df2);

double COS__(double x);
double SIN__(double x);
double TAN__(double x);
double ACOS__(double x);
double ASIN__(double x);
double ATAN__(double x);
double COSH__(double x);
double SINH__(double x);
double TANH__(double x);

namespace detail {
// The stepping search shared by PER_T and PER_F: the smallest t on a shrinking grid at which the
// decreasing tail probability prob(t) drops below p, returned one final step past the last t that
// stayed at or above p. A quantile too far out for the grid to reach (p = 0, or p = 1e-9 with one
// denominator df) answers OUT_OF_RANGE after 200000 evaluations instead of searching for ever.
template <class Prob>
double StepSearch(Prob prob, double p, double dStart, double dTol) {
  double t = 0.0, step = dStart;
  for (long evaluations = 0;; ++evaluations) {
    if (evaluations > 200000) return OUT_OF_RANGE;
    t += step;
    if (step <= dTol) return t;
    double d = prob(t) - p;
    if (d == 0.0) return t;
    if (d < 0.0) {
      t -= step;
      step /= 10.0;
    }
  }
}
}  // namespace detail

}  // namespace kv::stats
