// Multivariate analysis of variance, Box's M and the analysis of covariance: the computations.
// Sums of squares and products are built from deviations about the means (MATSSCP), so large values keep
// their digits; determinants by MATDET. Every deviation and difference of means goes through the kit's
// exact means (DEVIATION, MEANDIFF): a mean of values near 1e12 summed and rounded as a double is off by
// more than the last digits of a spread of a few units of the second decimal allow.
#include "stats/compare/manova.h"

#include <algorithm>
#include <cmath>

#include "common/globals.h"
#include "platform/sys/restrict_alarm.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/data_pass.h"
#include "stats/core/distributions.h"
#include "stats/core/matrix.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"

namespace kv::stats::compare {

namespace {

TMatrix Sscp(const std::vector<std::vector<double>>& aDeviations) { return MATSSCP(aDeviations); }

// The result of MATPLUS is taken as its matrix alternative. Callers pass two p×p matrices.
TMatrix Plus(const TMatrix& a, const TMatrix& b) { return std::get<TMatrix>(*MATPLUS(TMatValue(a), TMatValue(b))); }

// The fields' sums (and exact means) over sets of rows.
std::vector<TMoments> Means(const std::vector<const TRows*>& aSets, int p) {
  // Each field's column is gathered from every row of every set into one sample before MOMENTS. A
  // mean over several sets is therefore the mean of all their rows, weighted by size, and not the
  // average of the set means.
  std::vector<TMoments> m;
  for (int j = 0; j < p; ++j) {
    std::vector<double> v;
    for (const TRows* rows : aSets) {
      for (const auto& r : *rows) v.push_back(r[j]);
    }
    m.push_back(MOMENTS(v));
  }
  return m;
}
std::vector<TMoments> Means(const TRows& rows, int p) { return Means(std::vector<const TRows*>{&rows}, p); }

// P of F on degrees of freedom that may hold a fraction, rounded as F_P rounds.
double FracP(double F, double df1, double df2) {
  // An F of exactly zero gets P = 1 without calling the distribution.
  if (F == 0) return 1.0;
  return ROUND(PRO_F_FRAC(F, df1, df2), 4);
}

}  // namespace

// M = (N−g)·ln|pooled covariance| − Σ(nᵢ−1)·ln|Sᵢ|. It is then turned into an approximate F
// through the correction terms A1 and A2. Every failure path returns nothing, and the caller then
// leaves the Box section off the page.
std::optional<TBoxM> BOXM(const std::vector<TRows>& aGroups) {
  const double g = static_cast<double>(aGroups.size());
  if (aGroups.empty() || aGroups[0].empty()) return std::nullopt;
  const int p = static_cast<int>(aGroups[0][0].size());
  const double dp = p;
  double N = 0;
  for (const auto& grp : aGroups) {
    // Any group with one row or none ends the test, because its covariance divides by n − 1.
    if (grp.size() <= 1) return std::nullopt;
    N += static_cast<double>(grp.size());
  }
  // A single group has nothing to compare its covariance with.
  if (N <= g || g == 1) return std::nullopt;
  std::vector<TMatrix> S;
  TMatrix pooled(p, std::vector<double>(p, 0));
  for (const auto& grp : aGroups) {
    const std::vector<TMoments> m = Means(grp, p);
    std::vector<std::vector<double>> dev(p);
    for (const auto& r : grp) {
      for (int j = 0; j < p; ++j) dev[j].push_back(DEVIATION(r[j], m[j]));
    }
    TMatrix s = Sscp(dev);
    // pooled collects the raw within-group SSCP of every group. It is divided by N − g only after
    // the loop.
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
  // The logarithm needs a positive determinant, so a singular or negative pooled matrix gives no
  // test. Each group's matrix below is checked the same way.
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
  // df2 is taken from |A2 − A1²|, and the sign of A2 − A1² then picks one of the two F forms
  // below.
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
  // F is computed with the unrounded degrees of freedom. Only P uses the rounded ones.
  b.df1 = ROUND(b.df1, 0);
  b.df2 = ROUND(df2, 0);
  b.nP = F_P(b.F, b.df1, b.df2);
  return b;
}

// The total and within SSCP matrices come from deviations about the grand and group means. Wilks'
// Λ = |W|/|T| is turned into F by the exact forms (p = 1, p = 2, g = 2, g = 3), and otherwise by
// Rao's approximation.
TManovaResult MANOVACOMPUTE(const std::vector<TRows>& aGroups, int p) {
  TManovaResult r;
  r.p = p;
  r.g = static_cast<int>(aGroups.size());
  const double dp = p, g = r.g;
  for (const auto& grp : aGroups) r.N += static_cast<double>(grp.size());
  const double N = r.N;
  if (N > kMaxSample) return r.status = TStatus::TooLarge, r;
  // N − g must be at least p, so that W can have full rank.
  if (N <= 1 || N - g < dp || N <= g) return r.status = TStatus::TooSmall, r;
  std::vector<const TRows*> all;
  for (const auto& grp : aGroups) all.push_back(&grp);
  const std::vector<TMoments> gm = Means(all, p);
  std::vector<std::vector<double>> total(p), within(p);
  for (const auto& grp : aGroups) {
    const std::vector<TMoments> m = Means(grp, p);
    for (const auto& row : grp) {
      for (int j = 0; j < p; ++j) {
        total[j].push_back(DEVIATION(row[j], gm[j]));
        within[j].push_back(DEVIATION(row[j], m[j]));
      }
    }
  }
  const TMatrix T = Sscp(total), W = Sscp(within);
  bool lAllAboveOne = true;
  for (const auto& grp : aGroups) lAllAboveOne = lAllAboveOne && grp.size() > 1;
  // Box's M runs only when every group has more than one row. Otherwise r.box stays empty.
  if (lAllAboveOne) r.box = BOXM(aGroups);
  const double detT = MATDET(T);
  // A singular total matrix leaves Λ undefined.
  if (detT == 0) return r.status = TStatus::NoLambda, r;
  const double L = MATDET(W) / detT;
  r.nLambda = L;
  if (p == 1) {
    // For example, with p = 1, g = 3, N = 12 and Λ = 0.5, F = (9/2)·(0.5/0.5) = 4.5 on (2, 9).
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
    // For example, with p = 3, g = 4 and N = 40: m = 35.5, q = 13, s = √(77/13) ≈ 2.434, so df2 ≈
    // 86.4 − 3.5 = 82.9 and df1 = 9.
    const double m = (N - 1) - 0.5 * (dp + g);
    const double q = dp * dp + (g - 1) * (g - 1) - 5;
    // When q ≤ 0, s falls back to 1.
    const double s = q > 0 ? std::sqrt((dp * dp * (g - 1) * (g - 1) - 4) / q) : 1;
    r.df2 = m * s - 0.5 * (dp * (g - 1) - 2);
    const double Ls = std::pow(L, 1 / s);
    r.F = XDIV(1 - Ls, Ls) * r.df2 / r.df1;
  }
  // FracP is used here because df2 may hold a fraction in Rao's branch.
  r.nP = FracP(r.F, r.df1, r.df2);
  r.lDiffer = r.nP < 0.05;
  return r;
}

// aCells[i][j] holds the rows of factor-1 level i and factor-2 level j. Each effect's Λ =
// |E|/|H+E|, where E comes from deviations about the cell means. The F or chi-square is computed
// only for balanced data.
TManova2Result MANOVA2COMPUTE(const std::vector<std::vector<TRows>>& aCells, int p) {
  TManova2Result r;
  r.p = p;
  // The number of factor-2 levels is the width of the first row of cells.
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
      // Every cell needs at least one row. An empty cell ends the analysis.
      if (cell.empty()) return r.status = TStatus::TooSmall, r;
    }
  }
  // The statistics are indexed [field][factor-1 level][factor-2 level].
  r.cells.assign(p, std::vector<std::vector<TCellStats>>(a, std::vector<TCellStats>(b)));
  r.lBalanced = true;
  std::vector<std::vector<const TRows*>> aSets(a), bSets(b);
  std::vector<const TRows*> all;
  for (std::size_t i = 0; i < a; ++i) {
    for (std::size_t j = 0; j < b; ++j) {
      const TRows& cell = aCells[i][j];
      // The design is balanced when every cell has as many rows as cell [0][0].
      if (cell.size() != aCells[0][0].size()) r.lBalanced = false;
      aSets[i].push_back(&cell);
      bSets[j].push_back(&cell);
      all.push_back(&cell);
      for (int f = 0; f < p; ++f) {
        std::vector<double> v;
        for (const auto& row : cell) v.push_back(row[f]);
        r.cells[f][i][j] = CELLSTATS(v);
      }
    }
  }
  std::vector<std::vector<TMoments>> aMean(a), bMean(b);
  for (std::size_t i = 0; i < a; ++i) aMean[i] = Means(aSets[i], p);
  for (std::size_t j = 0; j < b; ++j) bMean[j] = Means(bSets[j], p);
  const std::vector<TMoments> gm = Means(all, p);
  const double n = static_cast<double>(aCells[0][0].size());
  // nu = ab(n − 1) is the error degrees of freedom of a balanced design. For example, with a = b =
  // 2 and n = 5, nu = 16.
  const double nu = da * db * (n - 1);
  if (r.lBalanced && nu - dp < 0) return r.status = TStatus::TooSmall, r;
  std::vector<std::vector<double>> err(p), hA(p), hB(p), hAB(p);
  for (std::size_t i = 0; i < a; ++i) {
    for (std::size_t j = 0; j < b; ++j) {
      for (const auto& row : aCells[i][j]) {
        for (int f = 0; f < p; ++f) {
          const TMoments& cell = r.cells[f][i][j].m;
          // Each row adds its deviation from its cell mean to the error, and its level's
          // difference from the grand mean to each main effect. The interaction gets cell − row
          // level − column level + grand mean, written as two differences.
          err[f].push_back(DEVIATION(row[f], cell));
          hA[f].push_back(MEANDIFF(aMean[i][f], gm[f]));
          hB[f].push_back(MEANDIFF(bMean[j][f], gm[f]));
          hAB[f].push_back(MEANDIFF(cell, aMean[i][f]) - MEANDIFF(bMean[j][f], gm[f]));
        }
      }
    }
  }
  const TMatrix E = Sscp(err);
  const double detE = MATDET(E);
  const double dfA = da - 1, dfB = db - 1;
  // The exact F applies only when the design is balanced and both factors have two levels.
  r.lExactF = r.lBalanced && dfA * dfB == 1;
  const auto effect = [&](const std::vector<std::vector<double>>& dev, double dfEffect) {
    TEffect e;
    e.nLambda = XDIV(detE, MATDET(Plus(Sscp(dev), E)));
    // An unbalanced design keeps only Λ. The statistic, df and P keep their defaults, and
    // MANOVA2OUT prints the Λ table alone.
    if (!r.lBalanced) return e;
    if (r.lExactF) {
      e.df1 = dp;
      e.df2 = nu - dp + 1;
      // For example, with nu = 16, p = 2 and Λ = 0.5, F = 1·15/2 = 7.5 on (2, 15).
      e.nStat = XDIV(1 - e.nLambda, e.nLambda) * (nu - dp + 1) / dp;
      e.nP = F_P(e.nStat, e.df1, e.df2);
    } else {
      // This is Bartlett's chi-square, −(nu − (p + 1 − df)/2)·ln Λ. A Λ of zero or less gives a
      // statistic of 0.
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

// The response's total and within sums of squares are taken about one common slope each: bT over
// all records and bW pooled within groups. The among line is their difference.
TAncovaResult ANCOVACOMPUTE(const std::vector<std::vector<std::pair<double, double>>>& aGroups) {
  TAncovaResult r;
  std::vector<double> xs, ys;
  for (const auto& grp : aGroups) {
    r.N += static_cast<double>(grp.size());
    // The count of the records read so far decides, group by group.
    if (r.N == 0) return r.status = TStatus::NoRecord, r;
    if (r.N == 1) return r.status = TStatus::TooSmall, r;
    // k counts only the groups that have records.
    if (!grp.empty()) r.k += 1;
    for (const auto& [x, y] : grp) {
      xs.push_back(x);
      ys.push_back(y);
    }
  }
  const double N = r.N;
  const TMoments mx = MOMENTS(xs), my = MOMENTS(ys);
  // Each group's sums of the covariate and the response (no mean for a group without a record).
  std::vector<std::pair<TMoments, TMoments>> means;
  for (const auto& grp : aGroups) {
    std::vector<double> gx, gy;
    for (const auto& [x, y] : grp) {
      gx.push_back(x);
      gy.push_back(y);
    }
    // An empty group still gets an entry, so means stays indexed like aGroups. Its moments are
    // never read, because it has no rows.
    means.emplace_back(MOMENTS(gx), MOMENTS(gy));
  }
  double Sxx = 0, Sxy = 0, Wxx = 0, Wxy = 0;
  for (std::size_t g = 0; g < aGroups.size(); ++g) {
    const auto& [gx, gy] = means[g];
    for (const auto& [x, y] : aGroups[g]) {
      Sxx += DEVIATION(x, mx) * DEVIATION(x, mx);
      Sxy += DEVIATION(x, mx) * DEVIATION(y, my);
      Wxx += DEVIATION(x, gx) * DEVIATION(x, gx);
      Wxy += DEVIATION(x, gx) * DEVIATION(y, gy);
    }
  }
  // A covariate constant within every group gives no slope to adjust by.
  if (Wxx == 0) return r.status = TStatus::TooSmall, r;
  // The adjusted sums from the residuals about each line (the total less Sxy^2 / Sxx keeps no digits
  // when the covariate explains most of a large spread).
  const double bT = XDIV(Sxy, Sxx), bW = Wxy / Wxx;
  r.total.ss = 0;
  r.within.ss = 0;
  for (std::size_t g = 0; g < aGroups.size(); ++g) {
    const auto& [gx, gy] = means[g];
    for (const auto& [x, y] : aGroups[g]) {
      const double eT = DEVIATION(y, my) - bT * DEVIATION(x, mx), eW = DEVIATION(y, gy) - bW * DEVIATION(x, gx);
      r.total.ss += eT * eT;
      r.within.ss += eW * eW;
    }
  }
  if (r.within.ss == 0) return r.status = TStatus::TooSmall, r;
  // The among sum is the total residual sum less the within residual sum.
  r.among.ss = r.total.ss - r.within.ss;
  // Groups without a record add nothing to the sums and no degree of freedom.
  r.among.df = r.k - 1;
  // One degree of freedom goes to the slope. For example, with N = 20 and k = 3: among 2, within
  // 16, total 18.
  r.within.df = N - r.k - 1;
  r.total.df = N - 2;
  if (r.within.df <= 0 || r.among.df <= 0) return r.status = TStatus::TooSmall, r;
  r.among.ms = r.among.ss / r.among.df;
  r.within.ms = r.within.ss / r.within.df;
  r.among.F = r.among.ms / r.within.ms;
  r.among.nCrit = F5_SCORE(r.among.df, r.within.df, 0.05);
  r.among.nP = F_P(r.among.F, r.among.df, r.within.df);
  // The decision uses the 5 % critical F, and P is printed beside it.
  r.among.lSig = r.among.F > r.among.nCrit;
  return r;
}

}  // namespace kv::stats::compare

// ---- pages ------------------------------------------------------------------------------------------------

namespace kv::stats::compare {

namespace {

std::string Differ(const std::string& cKo, const std::string& cEn, bool lSig) {
  // MSG(22) is followed by the subject and then either "are not equal" or "may be equal",
  // depending on lSig.
  return MSG(22) + L(cKo, cEn) + (lSig ? L("동일하지 않습니다.", "are not equal.") : L("차이가 없습니다.", "may be equal."));
}

}  // namespace

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
TLines MANOVAOUT(const TManovaResult& r, const std::vector<std::string>& aFields, const std::string& cGroup,
                 const std::vector<std::string>& aValues, const std::vector<std::vector<TCellStats>>& aDesc) {
  // aDesc[f][g] comes from each field's own values in the group, so its counts can be larger than
  // those of the tested complete records.
  TLines o;
  o.Add(CenterTitle("One-Way Multivariate Analysis of Variance (MANOVA)"));
  o.Blank(2);
  o.Add(L("[ 집단 통계 ]", "[ Group Descriptive Statitstics ]"));
  o.Blank();
  for (std::size_t f = 0; f < aFields.size(); ++f) {
    o.Add(L("변 수 명: ", "Variable: ") + PADTO(aFields[f], 10) + std::string(10, ' ') + L("집 단 필 드: ", "Group Field: ") +
          cGroup);
    o.Add(RULE(80));
    o.Blank();
    o.Add(L("집 단 명    표본크기    평 균    표준편차   표준오차", "Group       Number      Mean       S.D.       S.E.  "));
    o.Blank();
    for (std::size_t g = 0; g < aValues.size(); ++g) {
      const TCellStats& c = aDesc[f][g];
      o.Add(" " + ALIGN(aValues[g], 8, c.n, 0, 5) + CELL(c.mean, 2, 11) + CELL(c.sd, 2, 9) + CELL(c.se, 2, 8));
    }
    o.Blank(2);
  }
  o.Blank(2);
  // The Box section appears only when BOXM gave an answer.
  if (r.box) {
    const TBoxM& b = *r.box;
    o.Add(L("[ 다변량 등분산성검정 ]", "[ Box's M-Test ]"));
    o.Blank();
    o.Add(L("     Box's M           F      분자자유도  분모자유도     확  률",
            "     Box's M           F          df1        df2          Prob."));
    o.Add(CELL(b.M, 4, 10) + CELL(b.F, 4, 12) + CELL(b.df1, 0, 9) + CELL(b.df2, 0, 10) + CELL(b.nP, 4, 12));
    o.Blank();
    if (b.nP < 0.05) {
      o.Add(L("해  석: 분산-공분산 행렬이 동일하지 않습니다.", "Note: The variance-covariance matrix are different."));
      o.Blank();
      o.Add(MSG(22) + L(" 다변량 분산분석을 적용하기에 적합치 않습니다.", " MANOVA should not be performed."));
    } else {
      o.Add(L("해  석: 분산-공분산 행렬이 동일합니다.", "Note: The variance-covariance matrix are homogenous."));
    }
    o.Blank(2);
  }
  o.Add(L("[ 다변량 검정 ]", "[ Multivariate Test ]"));
  o.Blank();
  o.Add(L("   Wilks' Lamda        F      분자자유도  분모자유도     확  률",
          "   Wilks' Lamda        F          df1        df2           Prob."));
  o.Add(CELL(r.nLambda, 4, 10) + CELL(r.F, 4, 12) + CELL(r.df1, 0, 9) + CELL(r.df2, 0, 10) + CELL(r.nP, 4, 12));
  o.Blank();
  o.Add(Differ(" 집단들간의 평균벡터가 ", " All group mean vectors ", r.lDiffer));
  o.Blank(2);
  return o;
}
KV_RESTRICT_ALARM_ON

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
TLines MANOVA2OUT(const TManova2Result& r, const std::vector<std::string>& aFields,
                  const std::vector<std::string>& aFactors, const std::vector<std::string>& aValues1,
                  const std::vector<std::string>& aValues2) {
  TLines o;
  o.Add(CenterTitle("Two-Way Multivariate Analysis of Variance (MANOVA)"));
  o.Blank(2);
  o.Add(L("[ 기술통계표 ]", "[ Descriptive Statistics ]"));
  o.Blank();
  for (std::size_t f = 0; f < aFields.size(); ++f) {
    o.Add(L("대상 변수: ", "Variable  : ") + aFields[f]);
    o.Add(L("집단 변수: ", "Group Name: ") + PADTO(aFactors[0], 15) + L("세부집단 변수: ", "Subgroup Name: ") + aFactors[1]);
    o.Add(RULE());
    o.Blank();
    o.Add(L("집 단 명    표본크기      평 균       표준편차     표준오차",
            "Group       Number         Mean          S.D.         S.E. "));
    o.Blank();
    for (std::size_t i = 0; i < aValues1.size(); ++i) {
      o.Add(aFactors[0] + " - " + aValues1[i]);
      for (std::size_t j = 0; j < aValues2.size(); ++j) {
        const TCellStats& c = r.cells[f][i][j];
        if (c.n == 0) continue;
        o.Add(" " + ALIGN(aValues2[j], 8, c.n, 0, 5) + CELL(c.mean, 2, 13) + CELL(c.sd, 2, 12) + CELL(c.se, 2, 11));
      }
      o.Blank();
    }
    o.Blank();
  }
  o.Blank();
  o.Add(L("[ 다변량 검정 ]", "[ Multivariate Test ]"));
  o.Blank();
  const std::vector<std::pair<std::string, const TEffect*>> effects = {
      {PADTO(aFactors[0], 11), &r.A}, {PADTO(aFactors[1], 11), &r.B}, {PADTO(L("상호작용", "Interaction"), 11), &r.AB}};
  // An unbalanced design ends the page after the Λ table and its note.
  if (!r.lBalanced) {
    o.Add(L("변동요인         Wilks' Lamda", "Effects          Wilks' Lamda"));
    for (const auto& [name, e] : effects) o.Add(name + CELL(e->nLambda, 4, 14));
    o.Blank();
    o.Add(L("주  의: 집단별 수가 동일하지 않아 Wilks Lamda 값이 정확하지 않습니다.",
            "Note: Numbers of each group are not equal. Wilks' Lamda may be inaccurate."));
    o.Blank();
    o.Add(L("해  석: Lamda 통계표를 참조하십시오.", "Interpretation: Refer to Wilks' Lamda probability table."));
    o.Blank(2);
    return o;
  }
  if (r.lExactF) {
    o.Add(L("변동요인     Wilks' Lamda        F       분자자유도  분모자유도     확  률",
            "Effects      Wilks' Lamda        F           df1        df2           Prob."));
    for (const auto& [name, e] : effects) {
      o.Add(name + CELL(e->nLambda, 4, 10) + CELL(e->nStat, 4, 12) + CELL(e->df1, 0, 9) + CELL(e->df2, 0, 10) +
            CELL(e->nP, 4, 12));
    }
  } else {
    o.Add(L("변동요인     Wilks' Lamda     Chi-square        자유도        확  률",
            "Effects      Wilks' Lamda     Chi-square         d.f.          Prob."));
    for (const auto& [name, e] : effects) {
      o.Add(name + CELL(e->nLambda, 4, 10) + CELL(e->nStat, 4, 13) + CELL(e->df1, 0, 12) + CELL(e->nP, 4, 14));
    }
  }
  o.Blank(2);
  o.Add(L("[ 분산분석표 해석 ]", "[ Analysis of Variance Table ]"));
  o.Blank();
  // The label follows the statistic that effect() computed: F in the exact case, Bartlett's
  // chi-square otherwise.
  const std::string stat = r.lExactF ? " F = " : " Chi-square = ";
  const auto statLine = [&](const TEffect& e) {
    return MSG(25) + stat + PADTO(NUM(e.nStat, 4), 10) + " " + MSG(21) + " P = " + NUM(e.nP, 4);
  };
  o.Add(L("< 요인변수1 (", "< Comparison of Factor 1 (") + aFactors[0] + L(") 집단간 비교 >", ") >"));
  o.Blank();
  o.Add(statLine(r.A));
  o.Add(Differ(" 평균 벡터값이 ", " All factor 1 mean vectors ", r.A.lSig));
  o.Blank();
  o.Add(L("< 요인변수2 (", "< Comparison of Factor 2 (") + aFactors[1] + L(") 집단간 비교 >", ") >"));
  o.Blank();
  o.Add(statLine(r.B));
  o.Add(Differ(" 평균 벡터값이 ", " All factor 2 mean vectors ", r.B.lSig));
  o.Blank();
  o.Add(L("< 요인변수들간 상호작용 >", "< Interaction between Row and Column >"));
  o.Blank();
  o.Add(statLine(r.AB));
  o.Add(MSG(22) + L(" 요인변수들간의 상호작용이 ", " Interaction between factors is ") + MSG(r.AB.lSig ? 26 : 27));
  o.Blank(2);
  return o;
}
KV_RESTRICT_ALARM_ON

TLines ANCOVAOUT(const TAncovaResult& r) {
  TLines o;
  o.Add(CenterTitle(L("공 분 산 분 석", "Analysis of Covariance: ANCOVA(ANACOVA)")));
  o.Blank();
  o.Add(RULE());
  o.Blank();
  o.Add(L("변동요인        자유도            제 곱 합           분  산         분산비",
          "Source          Degree           Sum Squares        Variance         Ratio"));
  o.Blank();
  o.Add(L("집단간 (처리)", "Among groups ") + CELL(r.among.df, 0, 5) + CELL(r.among.ss, 2, 20) + CELL(r.among.ms, 2, 15) +
        CELL(r.among.F, 2, 13));
  o.Add(L("집단내 (오차)", "Within groups") + CELL(r.within.df, 0, 5) + CELL(r.within.ss, 2, 20) +
        CELL(r.within.ms, 2, 15));
  // The Total row leaves the variance and ratio columns blank.
  o.Add(L("합  계", "Total ") + std::string(7, ' ') + CELL(r.total.df, 0, 5) + CELL(r.total.ss, 2, 20));
  o.Blank();
  o.Add(MSG(25) + " F = " + PADTO(NUM(r.among.nCrit, 2), 30) + MSG(21) + "  P = " + NUM(r.among.nP, 4));
  o.Blank();
  o.Add(Differ(" 집단들 간의 평균값이 ", " All group means ", r.among.lSig));
  return o;
}

}  // namespace kv::stats::compare

// ---- entries ------------------------------------------------------------------------------------------------

namespace kv::stats::compare {

namespace {

// The means' error bars are their 95 % intervals (the sixth argument 2 says so in the chart's title).
const char* ErrBar(std::size_t n) { return n < 5 ? "XL_ERRBAR1" : n <= 10 ? "XL_ERRBAR2" : "XL_ERRBAR3"; }

// Each chart point is the mean paired with the half-width h of its interval.
kv::xbase::Value MeanAndHalf(const TCellStats& c) { return CHARTNUMS({c.mean, c.h}); }

// Whether a record's numbers are all present.
bool Complete(const std::vector<double>& a, double miss) {
  // A number equal to the missing code makes the record incomplete.
  for (double x : a) {
    if (x == miss) return false;
  }
  return true;
}

std::size_t Find(const std::vector<std::string>& a, const std::string& v) {
  // An empty text, or one not in the list, gives a.size(), which callers read as "not a listed
  // group".
  if (v.empty()) return a.size();
  return static_cast<std::size_t>(std::find(a.begin(), a.end(), v) - a.begin());
}

std::vector<std::string> Labels(const std::string& cField, const std::vector<std::string>& aValues) {
  std::vector<std::string> out;
  for (const std::string& v : aValues) out.push_back(cField + " = " + v);
  return out;
}

}  // namespace

bool MANOVA(const std::vector<std::string>& aFields, const std::string& cGroup, const std::vector<std::string>& aValues) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aFields.empty()) return false;
  TAreaState keep(*area);
  const double miss = MISSINGCODE();
  // Only the listed groups enter the analysis: its total, its grand mean and its within matrix alike.
  std::vector<TRows> groups(aValues.size());
  // Each record brings its numbers in aNum and its group text in aText[0]. Records outside
  // aValues, or with a missing number, are dropped.
  for (auto& rec : RECORDVALUES(*area, aFields, {cGroup})) {
    const std::size_t g = Find(aValues, rec.aText[0]);
    if (g < aValues.size() && Complete(rec.aNum, miss)) groups[g].push_back(std::move(rec.aNum));
  }
  const TManovaResult r = MANOVACOMPUTE(groups, static_cast<int>(aFields.size()));
  if (!ALERTSTATUS(r.status)) return false;
  std::vector<std::vector<TCellStats>> desc;
  for (const std::string& f : aFields) {
    std::vector<TCellStats> byGroup;
    // The descriptive table reads each field separately through GROUPVALUES. A record missing
    // another field still counts here.
    for (const auto& v : GROUPVALUES(*area, f, cGroup, aValues)) byGroup.push_back(CELLSTATS(v));
    desc.push_back(std::move(byGroup));
  }
  SHOWLINES(MANOVAOUT(r, aFields, cGroup, aValues, desc));
  // The chart shows what was tested: each field's means and intervals over the complete records, not the
  // page's per-field counts.
  kv::xbase::ValueArray data;
  for (std::size_t f = 0; f < aFields.size(); ++f) {
    kv::xbase::ValueArray one;
    for (const TRows& grp : groups) {
      std::vector<double> v;
      for (const auto& row : grp) v.push_back(row[f]);
      one.push_back(MeanAndHalf(CELLSTATS(v)));
    }
    data.push_back(CHARTLIST(std::move(one)));
  }
  // The chart template is chosen by the number of fields. Each field's series is the list of its
  // group means with their intervals.
  XLCHART(ErrBar(aFields.size()),
          {CHARTLIST(std::move(data)), CHARTTEXTS(aFields), CHARTTEXT(cGroup), CHARTTEXTS(aValues), CHARTNUM(2), CHARTNUM(2)});
  return true;
}

bool MANOVA2(const std::vector<std::string>& aFields, const std::vector<std::string>& aFactors,
             const std::vector<std::vector<std::string>>& aValueLists) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aFields.empty() || aFactors.size() != 2 || aValueLists.size() != 2) return false;
  TAreaState keep(*area);
  const double miss = MISSINGCODE();
  const auto& v1 = aValueLists[0];
  const auto& v2 = aValueLists[1];
  std::vector<std::vector<TRows>> cells(v1.size(), std::vector<TRows>(v2.size()));
  for (auto& rec : RECORDVALUES(*area, aFields, aFactors)) {
    const std::size_t i = Find(v1, rec.aText[0]), j = Find(v2, rec.aText[1]);
    // Both factor texts must be listed values and every number must be present before the row
    // enters its cell.
    if (i < v1.size() && j < v2.size() && Complete(rec.aNum, miss)) cells[i][j].push_back(std::move(rec.aNum));
  }
  const TManova2Result r = MANOVA2COMPUTE(cells, static_cast<int>(aFields.size()));
  if (!ALERTSTATUS(r.status)) return false;
  SHOWLINES(MANOVA2OUT(r, aFields, aFactors, v1, v2));
  for (std::size_t f = 0; f < aFields.size(); ++f) {
    kv::xbase::ValueArray data;
    for (std::size_t i = 0; i < v1.size(); ++i) {
      kv::xbase::ValueArray row;
      for (std::size_t j = 0; j < v2.size(); ++j) row.push_back(MeanAndHalf(r.cells[f][i][j]));
      data.push_back(CHARTLIST(std::move(row)));
    }
    // One chart is made per field. Its template follows the number of factor-1 levels, and its
    // labels read "factor = value".
    XLCHART(ErrBar(v1.size()), {CHARTLIST(std::move(data)), CHARTTEXTS(Labels(aFactors[0], v1)), CHARTTEXT(aFields[f]),
                                CHARTTEXTS(Labels(aFactors[1], v2)), CHARTNUM(2), CHARTNUM(2)});
  }
  return true;
}

bool ANCOVA(const std::string& cCovariate, const std::string& cResponse, const std::string& cGroup,
            const std::vector<std::string>& aValues) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr) return false;
  TAreaState keep(*area);
  const double miss = MISSINGCODE();
  std::vector<std::vector<std::pair<double, double>>> groups(aValues.size());
  for (const auto& rec : RECORDVALUES(*area, {cCovariate, cResponse}, {cGroup})) {
    const std::size_t g = Find(aValues, rec.aText[0]);
    // Each kept record enters its group as a pair (covariate, response).
    if (g < aValues.size() && Complete(rec.aNum, miss)) groups[g].emplace_back(rec.aNum[0], rec.aNum[1]);
  }
  const TAncovaResult r = ANCOVACOMPUTE(groups);
  // The two small-data cases get their own messages before the generic status alert.
  if (r.status == TStatus::NoRecord) {
    MSGINFO(L("통계처리할 자료가 없습니다.", "No record for statistics"), MSG(57));
    return false;
  }
  if (r.status == TStatus::TooSmall && r.N == 1) {
    MSGINFO(MSG(42), MSG(57));
    return false;
  }
  if (!ALERTSTATUS(r.status)) return false;
  SHOWLINES(ANCOVAOUT(r));
  kv::xbase::ValueArray xs, ys;
  // The chart receives each group's covariate and response values as two parallel lists.
  for (const auto& g : groups) {
    std::vector<double> x, y;
    for (const auto& [a, b] : g) {
      x.push_back(a);
      y.push_back(b);
    }
    xs.push_back(CHARTNUMS(x));
    ys.push_back(CHARTNUMS(y));
  }
  XLCHART("XL_ANCOVA", {CHARTLIST(std::move(xs)), CHARTLIST(std::move(ys)), CHARTTEXT(cCovariate), CHARTTEXT(cResponse),
                        CHARTTEXT(cGroup), CHARTTEXTS(aValues), CHARTTEXT(L("공분산 분석", "Analysis of Covariance"))});
  return true;
}

}  // namespace kv::stats::compare
