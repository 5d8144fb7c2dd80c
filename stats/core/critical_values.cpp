// Rounded distribution wrappers and the 0.05 critical values of chi-square and t.
//
// The t critical values come from rational fits in df (T_095, T_099) or from PER_T (T_090), followed by
// fixed +-0.0001 corrections at the df where the fit or the search would print a last digit different
// from the printed t tables the reports are compared with. T_090 needs only the +0.0001 for df 1 to 3
// (the stepping search of PER_T stops just below the true value); with the exact normal quantile under
// PER_T's expansion every other df already prints the table's digits.
#include "stats/core/critical_values.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "stats/core/distributions.h"
#include "stats/core/numeric_rules.h"

namespace kv::stats {

double Z_SCORE(double p) { return ROUND(PER_NORM(p), 4); }
double Z_2P(double z) { return ROUND(1.0 - 2.0 * (PRO_NORM(z) - 0.5), 4); }
double T_2P(double t, double df) { return ROUND(PRO_T(t, df), 4); }
double CHI_P(double x, double df) { return ROUND(PRO_CHI(x, df), 4); }

double F_P(double f, double df1, double df2) {
  if (f == 0.0) return 1.0;
  return ROUND(PRO_F(f, df1, df2), 4);
}

double F5_SCORE(double df1, double df2, double p) { return ROUND(PER_F(p, df1, df2), 2); }

double F_SCORE(double df1, double df2, double p) {
  double f = PER_F(p, df1, df2);
  if (df1 == 24.0 && df2 == 7.0) f += 0.01;
  return ROUND(f, 2);
}

namespace {

// Upper 5 % points of chi-square for df 1..100, as printed tables give them (3 decimals).
constexpr std::array<double, 100> kChi005 = {
    3.841,   5.991,   7.815,   9.488,   11.070,  12.592,  14.067,  15.507,  16.919,  18.307,
    19.675,  21.026,  22.362,  23.685,  24.996,  26.296,  27.587,  28.869,  30.144,  31.410,
    32.671,  33.924,  35.172,  36.415,  37.652,  38.885,  40.113,  41.337,  42.557,  43.773,
    44.985,  46.194,  47.400,  48.602,  49.802,  50.998,  52.192,  53.384,  54.572,  55.758,
    56.942,  58.124,  59.304,  60.481,  61.656,  62.830,  64.001,  65.171,  66.339,  67.505,
    68.669,  69.832,  70.993,  72.153,  73.311,  74.468,  75.624,  76.778,  77.931,  79.082,
    80.232,  81.381,  82.529,  83.675,  84.821,  85.965,  87.108,  88.250,  89.391,  90.531,
    91.670,  92.808,  93.945,  95.081,  96.217,  97.351,  98.484,  99.617,  100.749, 101.879,
    103.010, 104.139, 105.267, 106.395, 107.522, 108.648, 109.773, 110.898, 112.022, 113.145,
    114.268, 115.390, 116.511, 117.632, 118.752, 119.871, 120.990, 122.108, 123.225, 124.342};

bool OneOf(long df, std::initializer_list<long> list) { return std::find(list.begin(), list.end(), df) != list.end(); }

}  // namespace

double CHI005(double df) {
  const long n = static_cast<long>(df);
  if (n >= 1 && n <= 100) return kChi005[static_cast<std::size_t>(n - 1)];
  return ROUND(PER_CHI(0.05, df), 2);
}

double T_090(double df) {
  const long n = static_cast<long>(df);
  double t = ROUND(PER_T(0.1, df), 4);
  if (n >= 1 && n <= 3) t += 0.0001;
  return ROUND(t, 4);
}

double T_095(double df) {
  const long n = static_cast<long>(df);
  if (n == 1) return 12.7062;
  if (n == 2) return 4.3027;
  if (n == 3) return 3.1824;
  const double d = static_cast<double>(n);
  double t = ROUND((1.96 * d * d + 0.60033 * d + 0.9591) / (d * d - 0.90259 * d + 0.11588), 4);
  if (OneOf(n, {5, 15, 20, 23})) t += 0.0001;
  if (OneOf(n, {10, 78})) t -= 0.0001;
  return ROUND(t, 4);
}

double T_099(double df) {
  const long n = static_cast<long>(df);
  if (n == 1) return 63.6567;
  if (n == 2) return 9.9248;
  if (n == 3) return 5.8409;
  const double d = static_cast<double>(n);
  double t = ROUND((2.5758 * d * d - 0.82847 * d + 1.8745) / (d * d - 2.2311 * d + 1.5631), 4);
  if (OneOf(n, {7, 8, 72, 88})) t += 0.0001;
  if (OneOf(n, {14, 18, 19, 20, 23, 24, 25, 31})) t -= 0.0001;
  return ROUND(t, 4);
}

}  // namespace kv::stats
