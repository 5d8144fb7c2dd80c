// Multivariate analysis of variance, Box's M and the analysis of covariance: the computations.
// Sums of squares and products are built from deviations about the means (MATSSCP), so large values keep
// their digits; determinants by MATDET.
#include "stats/compare/manova.h"

#include <cmath>

#include "stats/core/critical_values.h"
#include "stats/core/distributions.h"
#include "stats/core/matrix.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"

namespace kv::stats::compare {

namespace {

TMatrix Sscp(const std::vector<std::vector<double>>& aDeviations) { return MATSSCP(aDeviations); }

TMatrix Plus(const TMatrix& a, const TMatrix& b) { return std::get<TMatrix>(*MATPLUS(TMatValue(a), TMatValue(b))); }

// The field means of a set of rows.
std::vector<double> Means(const TRows& rows, int p) {
  std::vector<double> m(static_cast<std::size_t>(p), 0);
  for (const auto& r : rows) {
    for (int j = 0; j < p; ++j) m[j] += r[j];
  }
  for (double& x : m) x = XDIV(x, static_cast<double>(rows.size()));
  return m;
}

// P of F on degrees of freedom that may hold a fraction, rounded as F_P rounds.
double FracP(double F, double df1, double df2) {
  if (F == 0) return 1.0;
  return ROUND(PRO_F_FRAC(F, df1, df2), 4);
}

}  // namespace

std::optional<TBoxM> BOXM(const std::vector<TRows>& aGroups) {
  const double g = static_cast<double>(aGroups.size());
  if (aGroups.empty() || aGroups[0].empty()) return std::nullopt;
  const int p = static_cast<int>(aGroups[0][0].size());
  const double dp = p;
  double N = 0;
  for (const auto& grp : aGroups) {
    if (grp.size() <= 1) return std::nullopt;
    N += static_cast<double>(grp.size());
  }
  if (N <= g || g == 1) return std::nullopt;
  std::vector<TMatrix> S;
  TMatrix pooled(p, std::vector<double>(p, 0));
  for (const auto& grp : aGroups) {
    const std::vector<double> m = Means(grp, p);
    std::vector<std::vector<double>> dev(p);
    for (const auto& r : grp) {
      for (int j = 0; j < p; ++j) dev[j].push_back(r[j] - m[j]);
    }
    TMatrix s = Sscp(dev);
    pooled = Plus(pooled, s);
    const double n1 = static_cast<double>(grp.size()) - 1;
    for (auto& row : s) {
      for (double& x : row) x /= n1;
    }
    S.push_back(std::move(s));
  }
  for (auto& row : pooled) {
    for (double& x : row) x /= (N - g);
  }
  const double detPooled = MATDET(pooled);
  if (detPooled <= 0) return std::nullopt;
  double M = (N - g) * std::log(detPooled), u = 0, w = 0;
  for (std::size_t i = 0; i < S.size(); ++i) {
    const double d = MATDET(S[i]);
    if (d <= 0) return std::nullopt;
    const double n1 = static_cast<double>(aGroups[i].size()) - 1;
    M -= n1 * std::log(d);
    u += 1 / n1;
    w += 1 / (n1 * n1);
  }
  const double v = N - g;
  if (u - 1 / v == 0 || w - 1 / (v * v) == 0) return std::nullopt;
  const double A1 = (2 * dp * dp + 3 * dp - 1) / (6 * (dp + 1) * (g - 1)) * (u - 1 / v);
  const double A2 = ((dp - 1) * (dp + 2)) / (6 * (g - 1)) * (w - 1 / (v * v));
  if (A2 - A1 * A1 == 0) return std::nullopt;
  TBoxM b;
  b.M = M;
  b.df1 = (g - 1) * dp * (dp + 1) / 2;
  const double df2 = (b.df1 + 2) / std::fabs(A2 - A1 * A1);
  if (b.df1 == 0 || df2 == 0) return std::nullopt;
  if (A2 > A1 * A1) {
    b.F = M * (1 - A1 - b.df1 / df2) / b.df1;
  } else {
    // Box (1949): F = df2 M / (df1 (c - M)) with c = df2 / (1 - A1 + 2 / df2). (The form
    // -df2 b2 c / (df1 (1 + 2 b2 c)) with b2 = (1 - A1 - 2 / df2) / df2 gave about half of this F.)
    const double c = df2 / (1 - A1 + 2 / df2);
    if (c - M == 0) return std::nullopt;
    b.F = df2 * M / (b.df1 * (c - M));
  }
  b.df1 = ROUND(b.df1, 0);
  b.df2 = ROUND(df2, 0);
  b.nP = F_P(b.F, b.df1, b.df2);
  return b;
}

TManovaResult MANOVACOMPUTE(const std::vector<TRows>& aGroups, int p) {
  TManovaResult r;
  r.p = p;
  r.g = static_cast<int>(aGroups.size());
  const double dp = p, g = r.g;
  for (const auto& grp : aGroups) r.N += static_cast<double>(grp.size());
  const double N = r.N;
  if (N > kMaxSample) return r.status = TStatus::TooLarge, r;
  if (N <= 1 || N - g < dp || N <= g) return r.status = TStatus::TooSmall, r;
  std::vector<double> gm(static_cast<std::size_t>(p), 0);
  for (const auto& grp : aGroups) {
    for (const auto& row : grp) {
      for (int j = 0; j < p; ++j) gm[j] += row[j];
    }
  }
  for (double& x : gm) x /= N;
  std::vector<std::vector<double>> total(p), within(p);
  for (const auto& grp : aGroups) {
    const std::vector<double> m = Means(grp, p);
    for (const auto& row : grp) {
      for (int j = 0; j < p; ++j) {
        total[j].push_back(row[j] - gm[j]);
        within[j].push_back(row[j] - m[j]);
      }
    }
  }
  const TMatrix T = Sscp(total), W = Sscp(within);
  r.desc.assign(p, {});
  for (int j = 0; j < p; ++j) {
    for (const auto& grp : aGroups) {
      std::vector<double> v;
      for (const auto& row : grp) v.push_back(row[j]);
      r.desc[j].push_back(CELLSTATS(v));
    }
  }
  bool lAllAboveOne = true;
  for (const auto& grp : aGroups) lAllAboveOne = lAllAboveOne && grp.size() > 1;
  if (lAllAboveOne) r.box = BOXM(aGroups);
  const double detT = MATDET(T);
  if (detT == 0) return r.status = TStatus::NoLambda, r;
  const double L = MATDET(W) / detT;
  r.nLambda = L;
  if (p == 1) {
    r.F = (N - g) / (g - 1) * XDIV(1 - L, L);
    r.df1 = g - 1;
    r.df2 = N - g;
  } else if (p == 2) {
    r.F = (N - g - 1) / (g - 1) * XDIV(1 - std::sqrt(L), std::sqrt(L));
    r.df1 = 2 * (g - 1);
    r.df2 = 2 * (N - g - 1);
  } else if (r.g == 2) {
    r.F = (N - dp - 1) / dp * XDIV(1 - L, L);
    r.df1 = dp;
    r.df2 = N - dp - 1;
  } else if (r.g == 3) {
    r.F = (N - dp - 2) / dp * XDIV(1 - std::sqrt(L), std::sqrt(L));
    r.df1 = 2 * dp;
    r.df2 = 2 * (N - dp - 2);
  } else {
    // Rao's approximation; df2 keeps its fraction.
    r.df1 = dp * (g - 1);
    const double m = (N - 1) - 0.5 * (dp + g);
    const double q = dp * dp + (g - 1) * (g - 1) - 5;
    const double s = q > 0 ? std::sqrt((dp * dp * (g - 1) * (g - 1) - 4) / q) : 1;
    r.df2 = m * s - 0.5 * (dp * (g - 1) - 2);
    const double Ls = std::pow(L, 1 / s);
    r.F = XDIV(1 - Ls, Ls) * r.df2 / r.df1;
  }
  r.nP = FracP(r.F, r.df1, r.df2);
  r.lDiffer = r.nP < 0.05;
  return r;
}

TManova2Result MANOVA2COMPUTE(const std::vector<std::vector<TRows>>& aCells, int p) {
  TManova2Result r;
  r.p = p;
  const std::size_t a = aCells.size(), b = a ? aCells[0].size() : 0;
  const double da = static_cast<double>(a), db = static_cast<double>(b), dp = p;
  for (const auto& row : aCells) {
    for (const auto& cell : row) r.N += static_cast<double>(cell.size());
  }
  const double N = r.N;
  if (N > kMaxSample) return r.status = TStatus::TooLarge, r;
  if (N <= 1 || N - da < dp || N - db < dp || N <= da || N <= db) return r.status = TStatus::TooSmall, r;
  for (const auto& row : aCells) {
    for (const auto& cell : row) {
      if (cell.empty()) return r.status = TStatus::TooSmall, r;
    }
  }
  r.cells.assign(p, std::vector<std::vector<TCellStats>>(a, std::vector<TCellStats>(b)));
  std::vector<std::vector<std::vector<double>>> cellMean(a, std::vector<std::vector<double>>(b));
  std::vector<std::vector<double>> aMean(a, std::vector<double>(p, 0)), bMean(b, std::vector<double>(p, 0));
  std::vector<double> aCount(a, 0), bCount(b, 0), gm(p, 0);
  r.lBalanced = true;
  for (std::size_t i = 0; i < a; ++i) {
    for (std::size_t j = 0; j < b; ++j) {
      const TRows& cell = aCells[i][j];
      if (cell.size() != aCells[0][0].size()) r.lBalanced = false;
      cellMean[i][j] = Means(cell, p);
      aCount[i] += static_cast<double>(cell.size());
      bCount[j] += static_cast<double>(cell.size());
      for (int f = 0; f < p; ++f) {
        std::vector<double> v;
        for (const auto& row : cell) {
          v.push_back(row[f]);
          aMean[i][f] += row[f];
          bMean[j][f] += row[f];
          gm[f] += row[f];
        }
        r.cells[f][i][j] = CELLSTATS(v);
      }
    }
  }
  for (std::size_t i = 0; i < a; ++i) {
    for (double& x : aMean[i]) x /= aCount[i];
  }
  for (std::size_t j = 0; j < b; ++j) {
    for (double& x : bMean[j]) x /= bCount[j];
  }
  for (double& x : gm) x /= N;
  const double n = static_cast<double>(aCells[0][0].size());
  const double nu = da * db * (n - 1);
  if (r.lBalanced && nu - dp < 0) return r.status = TStatus::TooSmall, r;
  std::vector<std::vector<double>> err(p), hA(p), hB(p), hAB(p);
  for (std::size_t i = 0; i < a; ++i) {
    for (std::size_t j = 0; j < b; ++j) {
      for (const auto& row : aCells[i][j]) {
        for (int f = 0; f < p; ++f) {
          err[f].push_back(row[f] - cellMean[i][j][f]);
          hA[f].push_back(aMean[i][f] - gm[f]);
          hB[f].push_back(bMean[j][f] - gm[f]);
          hAB[f].push_back(cellMean[i][j][f] - aMean[i][f] - bMean[j][f] + gm[f]);
        }
      }
    }
  }
  const TMatrix E = Sscp(err);
  const double detE = MATDET(E);
  const double dfA = da - 1, dfB = db - 1;
  r.lExactF = r.lBalanced && dfA * dfB == 1;
  const auto effect = [&](const std::vector<std::vector<double>>& dev, double dfEffect) {
    TEffect e;
    e.nLambda = XDIV(detE, MATDET(Plus(Sscp(dev), E)));
    if (!r.lBalanced) return e;
    if (r.lExactF) {
      e.df1 = dp;
      e.df2 = nu - dp + 1;
      e.nStat = XDIV(1 - e.nLambda, e.nLambda) * (nu - dp + 1) / dp;
      e.nP = F_P(e.nStat, e.df1, e.df2);
    } else {
      e.nStat = -(nu - (dp + 1 - dfEffect) / 2) * (e.nLambda > 0 ? std::log(e.nLambda) : 0);
      e.df1 = dfEffect * dp;
      e.nP = CHI_P(e.nStat, e.df1);
    }
    e.lSig = e.nP < 0.05;
    return e;
  };
  r.A = effect(hA, dfA);
  r.B = effect(hB, dfB);
  r.AB = effect(hAB, dfA * dfB);
  return r;
}

TAncovaResult ANCOVACOMPUTE(const std::vector<std::vector<std::pair<double, double>>>& aGroups) {
  TAncovaResult r;
  double sx = 0, sy = 0;
  for (const auto& grp : aGroups) {
    r.N += static_cast<double>(grp.size());
    // The count of the records read so far decides, group by group.
    if (r.N == 0) return r.status = TStatus::NoRecord, r;
    if (r.N == 1) return r.status = TStatus::TooSmall, r;
    if (!grp.empty()) r.k += 1;
    for (const auto& [x, y] : grp) {
      sx += x;
      sy += y;
    }
  }
  const double N = r.N, mx = sx / N, my = sy / N;
  double Sxx = 0, Syy = 0, Sxy = 0, Wxx = 0, Wyy = 0, Wxy = 0;
  for (const auto& grp : aGroups) {
    double gx = 0, gy = 0;
    for (const auto& [x, y] : grp) {
      gx += x;
      gy += y;
    }
    gx = XDIV(gx, static_cast<double>(grp.size()));
    gy = XDIV(gy, static_cast<double>(grp.size()));
    for (const auto& [x, y] : grp) {
      Sxx += (x - mx) * (x - mx);
      Syy += (y - my) * (y - my);
      Sxy += (x - mx) * (y - my);
      Wxx += (x - gx) * (x - gx);
      Wyy += (y - gy) * (y - gy);
      Wxy += (x - gx) * (y - gy);
    }
  }
  // A covariate constant within every group gives no slope to adjust by.
  if (Wxx == 0) return r.status = TStatus::TooSmall, r;
  r.total.ss = Syy - XDIV(Sxy * Sxy, Sxx);
  r.within.ss = Wyy - Wxy * Wxy / Wxx;
  if (r.within.ss == 0) return r.status = TStatus::TooSmall, r;
  r.among.ss = r.total.ss - r.within.ss;
  // Groups without a record add nothing to the sums and no degree of freedom.
  r.among.df = r.k - 1;
  r.within.df = N - r.k - 1;
  r.total.df = N - 2;
  if (r.within.df <= 0 || r.among.df <= 0) return r.status = TStatus::TooSmall, r;
  r.among.ms = r.among.ss / r.among.df;
  r.within.ms = r.within.ss / r.within.df;
  r.among.F = r.among.ms / r.within.ms;
  r.among.nCrit = F5_SCORE(r.among.df, r.within.df, 0.05);
  r.among.nP = F_P(r.among.F, r.among.df, r.within.df);
  r.among.lSig = r.among.F > r.among.nCrit;
  return r;
}

}  // namespace kv::stats::compare
