// Mantel-Haenszel over strata, dependent correlations and box-plot statistics.
#include "stats/descriptive/stratified.h"

#include <cmath>

#include "stats/core/critical_values.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/descriptive/desc_units.h"

namespace kv::stats::descriptive {

TMHResult MHCOMPUTE(const std::vector<TStratum>& aStrata) {
  TMHResult r;
  double sw = 0, swl = 0, e11 = 0, e12 = 0, e21 = 0, e22 = 0, num = 0, den = 0;
  std::vector<double> w, L;
  for (const TStratum& s : aStrata) {
    const double n1 = s.a + s.b, n2 = s.c + s.d, m1 = s.a + s.c, m2 = s.b + s.d, T = n1 + n2;
    if (T <= 1) {
      r.status = TMHStatus::TooFew;
      return r;
    }
    r.O += s.a;
    r.E += m1 * n1 / T;
    r.V += m1 * m2 * n1 * n2 / (T * T * (T - 1));
    e11 += m1 * n1 / T;
    e12 += m1 * n2 / T;
    e21 += m2 * n1 / T;
    e22 += m2 * n2 / T;
    num += s.a * s.d / T;
    den += s.b * s.c / T;
    if (s.b * s.c == 0 || s.a * s.d == 0) {
      r.lEmptyCells = true;
      continue;
    }
    w.push_back(1 / (1 / s.a + 1 / s.b + 1 / s.c + 1 / s.d));
    L.push_back(std::log(s.a * s.d / (s.b * s.c)));
    sw += w.back();
    swl += w.back() * L.back();
  }
  if (!r.lEmptyCells) {
    const double Lstar = swl / sw;
    const double se = 1 / std::sqrt(sw);
    if (aStrata.size() >= 2) {
      r.lWoolf = true;
      for (std::size_t i = 0; i < w.size(); ++i) r.nWoolf += w[i] * (L[i] - Lstar) * (L[i] - Lstar);
      r.nWoolfDF = static_cast<double>(aStrata.size()) - 1;
      r.nWoolfCrit = CHI005(r.nWoolfDF);
      r.nWoolfP = CHI_P(r.nWoolf, r.nWoolfDF);
    }
    if (e11 > 5 && e12 > 5 && e21 > 5 && e22 > 5) {
      r.lInterval = true;
      r.nLower = std::exp(Lstar - 1.96 * se);
      r.nUpper = std::exp(Lstar + 1.96 * se);
    }
  }
  if (den != 0) {
    r.lOddsRatio = true;
    r.nOddsRatio = num / den;
  }
  r.chi = XDIV((r.O - r.E) * (r.O - r.E), r.V);
  const double dc = std::fabs(r.O - r.E) - 0.5;
  r.chiC = XDIV(dc * dc, r.V);
  r.nCritical = CHI005(1);
  r.P = CHI_P(r.chiC, 1);
  r.lSignificant = r.P < 0.05;
  return r;
}

TYCorrResult YCORRCOMPUTE(const std::vector<std::vector<double>>& rows) {
  TYCorrResult r;
  r.n = static_cast<double>(rows.size());
  if (rows.size() <= 2) {
    r.status = TYCorrStatus::TooFew;
    return r;
  }
  if (rows.size() > static_cast<std::size_t>(kMaxSample)) {
    r.status = TYCorrStatus::TooMany;
    return r;
  }
  // Sums of squares and products about the means (the raw-sum form loses every digit for large values).
  double m[3] = {0, 0, 0};
  for (const auto& x : rows) {
    for (int j = 0; j < 3; ++j) m[j] += x[j];
  }
  for (double& v : m) v /= r.n;
  double S[3][3] = {};
  for (const auto& x : rows) {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) S[i][j] += (x[i] - m[i]) * (x[j] - m[j]);
    }
  }
  if (S[0][0] <= 0 || S[1][1] <= 0 || S[2][2] <= 0) {
    r.status = TYCorrStatus::Constant;
    return r;
  }
  r.r13 = ROUND(S[0][2] / std::sqrt(S[0][0] * S[2][2]), 4);
  r.r23 = ROUND(S[1][2] / std::sqrt(S[1][1] * S[2][2]), 4);
  const double s1 = std::sqrt(S[0][0] / (r.n - 1)), s2 = std::sqrt(S[1][1] / (r.n - 1));
  std::vector<double> d;
  double md = 0;
  for (const auto& x : rows) {
    d.push_back((x[0] - m[0]) / s1 - (x[1] - m[1]) / s2);
    md += d.back();
  }
  md /= r.n;
  double sdd = 0, sd3 = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    sdd += (d[i] - md) * (d[i] - md);
    sd3 += (d[i] - md) * (rows[i][2] - m[2]);
  }
  // d is constant when x1 and x2 are the same variable up to scale: no difference to find.
  r.r = XDIV(sd3, std::sqrt(sdd * S[2][2]));
  r.df = r.n - 2;
  r.t = std::fabs(XDIV(r.r * std::sqrt(r.df), std::sqrt(1 - r.r * r.r)));
  r.nCritical = T_095(r.df);
  r.P = T_2P(r.t, r.df);
  r.lDiffer = r.t > r.nCritical;
  return r;
}

TBoxStats BOXSTATS(const std::vector<std::string>& aFields, const std::vector<std::vector<double>>& aSorted) {
  TBoxStats b;
  for (std::size_t i = 0; i < aFields.size(); ++i) {
    const std::vector<double>& a = aSorted[i];
    const std::size_t n = a.size();
    if (n < 3) continue;
    b.aNames.push_back(aFields[i]);
    b.aMin.push_back(a.front());
    b.aMax.push_back(a.back());
    b.aMedian.push_back(n % 2 ? a[n / 2] : (a[n / 2 - 1] + a[n / 2]) / 2.0);
    b.aQ1.push_back(PCTRULE(a, 25).value_or(0.0));
    b.aQ3.push_back(PCTRULE(a, 75).value_or(0.0));
  }
  return b;
}

}  // namespace kv::stats::descriptive
