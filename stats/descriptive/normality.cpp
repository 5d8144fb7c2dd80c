// Normality and outlier tests: unit summaries, Kolmogorov-Smirnov with the Birnbaum-Tingey probability,
// probability-plot scores, IQR fences and Grubbs' test.
//
// Grubbs' probability: G is judged by its own distribution (Grubbs 1950) through the bound n P(T(n-2) > t)
// of the one-sided test (Grubbs & Beck 1972), as R's outliers::grubbs.test reports it. A normal tail of G,
// 4 (1 - Phi(G)), is not that distribution: it ignores n and exceeds 1 for G below 0.68.
#include "stats/descriptive/normality.h"

#include <cmath>

#include "stats/core/critical_values.h"
#include "stats/core/distributions.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/descriptive/desc_units.h"

namespace kv::stats::descriptive {

namespace {

// The lower half of the expected normal scores for n = 5..30. The rows 5, 6, 10, 20 and 30 are the
// published table; the others are Blom's scores (i - 0.375) / (n + 0.25) rounded to 2 decimals, which
// the published rows follow within 0.01.
const std::vector<std::vector<double>>& ScoreRows() {
  static const std::vector<std::vector<double>> rows = {
      {-1.18, -0.50},                                                              // 5
      {-1.28, -0.64, -0.20},                                                       // 6
      {-1.36, -0.76, -0.35},                                                       // 7
      {-1.43, -0.85, -0.47, -0.15},                                                // 8
      {-1.49, -0.93, -0.57, -0.27},                                                // 9
      {-1.55, -1.00, -0.65, -0.37, -0.12},                                         // 10
      {-1.59, -1.06, -0.73, -0.46, -0.22},                                         // 11
      {-1.64, -1.11, -0.79, -0.54, -0.31, -0.10},                                  // 12
      {-1.67, -1.16, -0.85, -0.60, -0.39, -0.19},                                  // 13
      {-1.71, -1.21, -0.90, -0.66, -0.45, -0.27, -0.09},                           // 14
      {-1.74, -1.25, -0.95, -0.71, -0.51, -0.33, -0.17},                           // 15
      {-1.77, -1.28, -0.99, -0.76, -0.57, -0.40, -0.23, -0.08},                    // 16
      {-1.80, -1.32, -1.03, -0.81, -0.62, -0.45, -0.29, -0.15},                    // 17
      {-1.82, -1.35, -1.06, -0.85, -0.66, -0.50, -0.35, -0.21, -0.07},             // 18
      {-1.85, -1.38, -1.10, -0.88, -0.71, -0.55, -0.40, -0.26, -0.13},             // 19
      {-1.87, -1.40, -1.13, -0.92, -0.74, -0.59, -0.45, -0.31, -0.19, -0.06},      // 20
      {-1.89, -1.43, -1.16, -0.95, -0.78, -0.63, -0.49, -0.36, -0.24, -0.12},      // 21
      {-1.91, -1.45, -1.19, -0.98, -0.81, -0.67, -0.53, -0.41, -0.29, -0.17, -0.06},  // 22
      {-1.93, -1.48, -1.21, -1.01, -0.85, -0.70, -0.57, -0.45, -0.33, -0.22, -0.11},  // 23
      {-1.95, -1.50, -1.24, -1.04, -0.88, -0.73, -0.60, -0.48, -0.37, -0.26, -0.16, -0.05},  // 24
      {-1.96, -1.52, -1.26, -1.06, -0.90, -0.76, -0.64, -0.52, -0.41, -0.30, -0.20, -0.10},  // 25
      {-1.98, -1.54, -1.28, -1.09, -0.93, -0.79, -0.67, -0.55, -0.44, -0.34, -0.24, -0.14, -0.05},  // 26
      {-2.00, -1.56, -1.30, -1.11, -0.96, -0.82, -0.70, -0.58, -0.48, -0.38, -0.28, -0.19, -0.09},  // 27
      {-2.01, -1.58, -1.32, -1.13, -0.98, -0.84, -0.72, -0.61, -0.51, -0.41, -0.32, -0.22, -0.13, -0.04},  // 28
      {-2.03, -1.59, -1.34, -1.16, -1.00, -0.87, -0.75, -0.64, -0.54, -0.44, -0.35, -0.26, -0.17, -0.09},  // 29
      {-2.04, -1.61, -1.36, -1.17, -1.02, -0.89, -0.77, -0.67, -0.57, -0.47, -0.38, -0.29, -0.21, -0.12,
       -0.04},  // 30
  };
  return rows;
}

double Choose(int n, int k) {
  double c = 1;
  for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
  return c;
}

}  // namespace

TUnitStat UNITSTAT(const std::vector<double>& a) {
  TUnitStat s;
  if (a.empty()) return s;
  const TMoments m = MOMENTS(a);
  s.n = m.n;
  s.nMean = m.mean;
  s.nVar = m.var;
  s.nSD = m.sd;
  s.nMin = a.front();
  s.nMax = a.back();
  const std::size_t n = a.size();
  s.nMedian = n % 2 ? a[n / 2] : (a[n / 2 - 1] + a[n / 2]) / 2.0;
  s.nQ1 = PCTRULE(a, 25).value_or(0.0);
  s.nQ3 = PCTRULE(a, 75).value_or(0.0);
  return s;
}

double KOL_SM(int n) {
  static const double table[] = {0.975, 0.842, 0.708, 0.624, 0.563, 0.519, 0.483, 0.454, 0.43,  0.409,
                                 0.391, 0.375, 0.361, 0.349, 0.338, 0.327, 0.318, 0.309, 0.301, 0.294,
                                 0.287, 0.281, 0.275, 0.269, 0.264, 0.259, 0.254, 0.25,  0.246, 0.242,
                                 0.238, 0.234, 0.231, 0.227, 0.224, 0.221, 0.218, 0.215, 0.213, 0.21};
  if (n >= 1 && n <= 40) return table[n - 1];
  return 1.36 / std::sqrt(static_cast<double>(n));
}

std::string KS_STAT(double nD, double nCritical) {
  if (nD == nCritical) return "= 0.05";
  return nD > nCritical ? "< 0.05" : "> 0.05";
}

double KS_EXACT(double nD, int n) {
  const double dn = n;
  double sum = 0;
  const int last = static_cast<int>(std::floor(dn * (1 - nD)));
  for (int j = 0; j <= last; ++j) {
    sum += Choose(n, j) * std::pow(1 - nD - j / dn, n - j) * std::pow(nD + j / dn, j - 1);
  }
  return std::min(1.0, 2 * nD * sum);
}

TKSResult KSCOMPUTE(const std::vector<double>& a, double nMean, double nSD) {
  TKSResult r;
  r.n = static_cast<double>(a.size());
  r.nMean = nMean;
  r.nSD = nSD;
  double d = 0, before = 0;
  std::size_t i = 0;
  while (i < a.size()) {
    std::size_t j = i;
    while (j < a.size() && a[j] == a[i]) ++j;
    const double f0 = PRO_NORM(XDIV(a[i] - nMean, nSD));
    const double fn = static_cast<double>(j) / r.n;
    d = std::max({d, std::fabs(fn - f0), std::fabs(before - f0)});
    before = fn;
    i = j;
  }
  r.nD = ROUND(d, 5);
  const int n = static_cast<int>(a.size());
  r.nT = KOL_SM(n);
  r.lNormal = r.nD < r.nT;
  if (n <= 30) r.nExact = KS_EXACT(r.nD, n);
  if (n <= 30 && r.nD < r.nT && r.nExact >= 0.05) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "= %.4f", ROUND(r.nExact, 4));
    r.cPText = buf;
  } else {
    r.cPText = KS_STAT(r.nD, r.nT);
  }
  return r;
}

std::vector<double> N_SCORE(int n) {
  std::vector<double> out(static_cast<std::size_t>(std::max(n, 0)), 0.0);
  if (n < 5 || n > 30) return out;
  const std::vector<double>& half = ScoreRows()[static_cast<std::size_t>(n - 5)];
  for (std::size_t i = 0; i < half.size(); ++i) {
    out[i] = half[i];
    out[static_cast<std::size_t>(n) - 1 - i] = -half[i];
  }
  return out;
}

TQQPlot QQ_PLOT(const std::vector<double>& a) {
  TQQPlot q;
  for (double v : a) {
    if (q.aValues.empty() || q.aValues.back() != v) q.aValues.push_back(v);
  }
  const int m = static_cast<int>(q.aValues.size());
  if (m <= 30) {
    q.aScores = N_SCORE(m);
  } else {
    for (int i = 1; i <= m; ++i) q.aScores.push_back(Z_SCORE((i - 0.5) / m));
  }
  return q;
}

double GRUBBS_P(double G, double n) {
  const double denom = (n - 1) * (n - 1) - n * G * G;
  if (n < 3) return 1.0;
  if (denom <= 0) return 0.0;  // G at its largest possible value
  const double t = std::sqrt(n * (n - 2) * G * G / denom);
  // PRO_T answers both tails; the one-sided tail is half of it.
  return std::min(1.0, n * PRO_T(t, n - 2) / 2.0);
}

TOutlierResult OUTLIERCOMPUTE(const std::vector<double>& a, const TUnitStat& s) {
  TOutlierResult r;
  r.nIQR = s.nQ3 - s.nQ1;
  r.nLowerInner = s.nQ1 - 1.5 * r.nIQR;
  r.nUpperInner = s.nQ3 + 1.5 * r.nIQR;
  r.nLowerOuter = s.nQ1 - 3.0 * r.nIQR;
  r.nUpperOuter = s.nQ3 + 3.0 * r.nIQR;
  bool any = false;
  for (double v : a) {
    if (v > r.nLowerInner && v < r.nUpperInner) {
      if (!any) r.nLowerWhisker = v;
      r.nUpperWhisker = v;
      any = true;
    } else if (v < r.nLowerOuter || v > r.nUpperOuter) {
      r.aExtreme.push_back(v);
    } else {
      r.aMild.push_back(v);
    }
  }
  r.nGMax = XDIV(std::fabs(s.nMax - s.nMean), s.nSD);
  r.nGMin = XDIV(std::fabs(s.nMin - s.nMean), s.nSD);
  r.nPMax = ROUND(GRUBBS_P(r.nGMax, s.n), 4);
  r.nPMin = ROUND(GRUBBS_P(r.nGMin, s.n), 4);
  return r;
}

}  // namespace kv::stats::descriptive
