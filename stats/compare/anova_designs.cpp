// Two-way, repeated-measures and nested analysis of variance: the computations.
#include "stats/compare/anova_designs.h"

#include <algorithm>
#include <cmath>

#include "stats/core/critical_values.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/shared_tests.h"

namespace kv::stats::compare {

namespace {

double Sq(double x) { return x * x; }

// Mean square of a row, and its F against the error mean square with the error's df.
void Ms(TSource& s) { s.ms = XDIV(s.ss, s.df); }
void Test(TSource& s, const TSource& err) {
  s.F = XDIV(s.ms, err.ms);
  s.nCrit = F5_SCORE(s.df, err.df, 0.05);
  s.nP = F_P(s.F, s.df, err.df);
  s.lSig = s.F > s.nCrit;
}

TStatus SizeStatus(double N) {
  if (N <= 2) return TStatus::TooSmall;
  if (N > kMaxSample) return TStatus::TooLarge;
  return TStatus::Ok;
}

}  // namespace

TCellStats CELLSTATS(const std::vector<double>& aValues) {
  const TMoments m = MOMENTS(aValues);
  TCellStats c;
  c.n = m.n;
  c.sum = m.sum;
  if (c.n == 0) return c;
  c.mean = m.mean;
  c.var = c.n <= 1 ? 0 : m.var;
  c.sd = XSQRT(c.var);
  c.se = c.sd / std::sqrt(c.n);
  c.h = T_095(c.n - 1) * c.se;
  return c;
}

TTwoWayResult ANOVA2COMPUTE(const TCells& aCells) {
  TTwoWayResult r;
  const std::size_t a = aCells.size(), b = a ? aCells[0].size() : 0;
  double all = 0;
  for (const auto& row : aCells) {
    for (const auto& cell : row) {
      r.N += static_cast<double>(cell.size());
      for (double v : cell) all += v;
    }
  }
  if ((r.status = SizeStatus(r.N)) != TStatus::Ok) return r;
  const double N = r.N, gm = all / N;
  r.cells.assign(a, std::vector<TCellStats>(b));
  r.lBalanced = true;
  for (std::size_t i = 0; i < a; ++i) {
    for (std::size_t j = 0; j < b; ++j) {
      r.cells[i][j] = CELLSTATS(aCells[i][j]);
      if (r.cells[i][j].n != r.cells[0][0].n) r.lBalanced = false;
    }
  }
  const double da = static_cast<double>(a), db = static_cast<double>(b), n = r.cells[0][0].n;
  r.row.df = da - 1;
  r.col.df = db - 1;
  r.inter.df = (da - 1) * (db - 1);
  r.treat.df = da * db - 1;
  r.error.df = r.lBalanced ? da * db * (n - 1) : N - da * db;
  r.total.df = N - 1;
  if (r.error.df <= 0) return r.status = TStatus::TooSmall, r;
  for (const auto& row : r.cells) {
    for (const TCellStats& c : row) {
      if (c.n <= 1) return r.status = TStatus::TooSmall, r;
    }
  }
  double sst = 0, sse = 0, ssCells = 0;
  for (std::size_t i = 0; i < a; ++i) {
    for (std::size_t j = 0; j < b; ++j) {
      const TCellStats& c = r.cells[i][j];
      for (double v : aCells[i][j]) {
        sst += Sq(v - gm);
        sse += Sq(v - c.mean);
      }
      ssCells += c.n * Sq(c.mean - gm);
    }
  }
  r.total.ss = sst;
  if (sse == 0) return r.status = TStatus::TooSmall, r;
  r.error.ss = sse;
  if (r.lBalanced) {
    for (std::size_t i = 0; i < a; ++i) {
      double m = 0;
      for (std::size_t j = 0; j < b; ++j) m += r.cells[i][j].mean;
      r.row.ss += db * n * Sq(m / db - gm);
    }
    for (std::size_t j = 0; j < b; ++j) {
      double m = 0;
      for (std::size_t i = 0; i < a; ++i) m += r.cells[i][j].mean;
      r.col.ss += da * n * Sq(m / da - gm);
    }
    r.treat.ss = ssCells;
    r.inter.ss = ssCells - r.row.ss - r.col.ss;
    r.total.ss = r.treat.ss + r.error.ss;
  } else {
    // Indicator columns of the first a - 1 rows and the first b - 1 columns; the values are taken about
    // the grand mean, which leaves every regression sum of squares as it is.
    std::vector<double> y;
    std::vector<std::vector<double>> xRows, xCols, xBoth;
    for (std::size_t i = 0; i < a; ++i) {
      for (std::size_t j = 0; j < b; ++j) {
        for (double v : aCells[i][j]) {
          y.push_back(v - gm);
          std::vector<double> ri(a - 1, 0), cj(b - 1, 0);
          if (i + 1 < a) ri[i] = 1;
          if (j + 1 < b) cj[j] = 1;
          std::vector<double> both = ri;
          both.insert(both.end(), cj.begin(), cj.end());
          xRows.push_back(std::move(ri));
          xCols.push_back(std::move(cj));
          xBoth.push_back(std::move(both));
        }
      }
    }
    const int nn = static_cast<int>(y.size());
    const TAnovaMR full = ANOVA2MR(y, xBoth, nn, static_cast<int>(a + b - 2));
    const TAnovaMR rowsOnly = ANOVA2MR(y, xRows, nn, static_cast<int>(a - 1));
    const TAnovaMR colsOnly = ANOVA2MR(y, xCols, nn, static_cast<int>(b - 1));
    r.inter.ss = full.nSSE - sse;
    r.total.ss = full.nSST;
    r.col.ss = full.nSSR - rowsOnly.nSSR;
    r.row.ss = full.nSSR - colsOnly.nSSR;
  }
  for (TSource* s : {&r.row, &r.col, &r.inter, &r.treat, &r.error}) Ms(*s);
  for (TSource* s : {&r.row, &r.col, &r.inter}) Test(*s, r.error);
  return r;
}

TRepeatedResult RANOVA1COMPUTE(const std::vector<std::vector<double>>& aRows, int k) {
  TRepeatedResult r;
  r.n = static_cast<double>(aRows.size());
  std::vector<std::vector<double>> cols(static_cast<std::size_t>(k));
  for (const auto& row : aRows) {
    for (int j = 0; j < k; ++j) cols[j].push_back(row[j]);
  }
  for (const auto& c : cols) r.vars.push_back(CELLSTATS(c));
  if (r.n <= 1) return r.status = TStatus::TooSmall, r;
  if (r.n > kMaxSample) return r.status = TStatus::TooLarge, r;
  const double n = r.n, kk = k;
  double gm = 0;
  for (const auto& v : r.vars) gm += v.sum;
  gm /= n * kk;
  for (const auto& row : aRows) {
    double m = 0;
    for (double x : row) {
      r.total.ss += Sq(x - gm);
      m += x;
    }
    r.subjects.ss += kk * Sq(m / kk - gm);
  }
  for (const auto& v : r.vars) r.treat.ss += n * Sq(v.mean - gm);
  r.residual.ss = r.total.ss - r.treat.ss - r.subjects.ss;
  r.treat.df = kk - 1;
  r.subjects.df = n - 1;
  r.residual.df = (kk - 1) * (n - 1);
  r.within.df = r.treat.df + r.residual.df;
  r.within.ss = r.treat.ss + r.residual.ss;
  r.total.df = r.treat.df + r.subjects.df + r.residual.df;
  for (TSource* s : {&r.subjects, &r.within, &r.treat, &r.residual}) Ms(*s);
  Test(r.treat, r.residual);
  r.lCompare = r.treat.lSig;
  r.aPairP.assign(k, std::vector<double>(k, 1));
  for (int i = 0; i < k; ++i) {
    for (int j = 0; j < i; ++j) {
      // The paired t of the two variables; its size decides, whichever of them has the larger mean.
      std::vector<std::pair<double, double>> pairs;
      for (const auto& row : aRows) pairs.emplace_back(row[i], row[j]);
      const double t = std::fabs(PAIREDT(pairs).value_or(0));
      r.aPairP[i][j] = std::min(1.0, T_2P(t, n - 1) * kk * (kk - 1) / 2);
    }
  }
  return r;
}

TRepeated2Result RANOVA2COMPUTE(const std::vector<std::vector<std::vector<double>>>& aGroups, int b, int nLayout) {
  TRepeated2Result r;
  r.nLayout = nLayout;
  const std::size_t a = aGroups.size();
  const double da = static_cast<double>(a), db = b;
  std::vector<std::vector<std::vector<double>>> cellValues(a, std::vector<std::vector<double>>(b));
  std::vector<std::vector<double>> varValues(b);
  double all = 0, records = 0;
  for (std::size_t i = 0; i < a; ++i) {
    for (const auto& rec : aGroups[i]) {
      for (int j = 0; j < b; ++j) {
        cellValues[i][j].push_back(rec[j]);
        varValues[j].push_back(rec[j]);
        all += rec[j];
      }
      records += 1;
    }
  }
  r.N = records * db;
  if ((r.status = SizeStatus(r.N)) != TStatus::Ok) return r;
  for (const auto& g : aGroups) {
    if (g.empty()) return r.status = TStatus::TooSmall, r;
  }
  const double N = r.N, gm = all / N;
  if (nLayout == 2) {
    for (const auto& g : aGroups) {
      if (g.size() != aGroups[0].size()) return r.status = TStatus::UnequalSubjects, r;
    }
  }
  r.cells.assign(a, std::vector<TCellStats>(b));
  for (std::size_t i = 0; i < a; ++i) {
    for (int j = 0; j < b; ++j) r.cells[i][j] = CELLSTATS(cellValues[i][j]);
  }
  std::vector<double> groupMean(a), varMean(b);
  for (std::size_t i = 0; i < a; ++i) {
    double s = 0;
    for (const auto& rec : aGroups[i]) {
      for (double x : rec) s += x;
    }
    groupMean[i] = s / (static_cast<double>(aGroups[i].size()) * db);
    r.A.ss += static_cast<double>(aGroups[i].size()) * db * Sq(groupMean[i] - gm);
  }
  for (int j = 0; j < b; ++j) varMean[j] = CELLSTATS(varValues[j]).mean;
  double sst = 0, ssWithinRecords = 0;
  for (std::size_t i = 0; i < a; ++i) {
    for (const auto& rec : aGroups[i]) {
      double m = 0;
      for (double x : rec) m += x;
      m /= db;
      for (int j = 0; j < b; ++j) {
        sst += Sq(rec[j] - gm);
        ssWithinRecords += Sq(rec[j] - m);
        r.B.ss += Sq(varMean[j] - gm);
        r.inter.ss += Sq(r.cells[i][j].mean - groupMean[i] - varMean[j] + gm);
      }
      if (nLayout == 1) r.subjects.ss += db * Sq(m - groupMean[i]);
    }
  }
  r.total.ss = sst;
  r.A.df = da - 1;
  r.B.df = db - 1;
  r.inter.df = (da - 1) * (db - 1);
  if (nLayout == 1) {
    r.subjects.df = records - da;
    r.error.ss = ssWithinRecords - r.B.ss - r.inter.ss;
    r.error.df = (records - da) * (db - 1);
    r.total.df = r.A.df + r.subjects.df + r.B.df + r.inter.df + r.error.df;
  } else {
    const std::size_t per = aGroups[0].size();
    for (std::size_t p = 0; p < per; ++p) {
      double s = 0;
      for (std::size_t i = 0; i < a; ++i) {
        for (double x : aGroups[i][p]) s += x;
      }
      r.subjects.ss += da * db * Sq(s / (da * db) - gm);
    }
    r.subjects.df = static_cast<double>(per) - 1;
    r.error.ss = sst - r.subjects.ss - r.A.ss - r.B.ss - r.inter.ss;
    r.error.df = r.subjects.df * (da * db - 1);
    r.total.df = static_cast<double>(per) * db * da - 1;
  }
  if (r.error.df <= 0 || r.error.ss == 0) return r.status = TStatus::TooSmall, r;
  for (TSource* s : {&r.A, &r.subjects, &r.B, &r.inter, &r.error}) Ms(*s);
  Test(r.A, nLayout == 1 ? r.subjects : r.error);
  Test(r.B, r.error);
  Test(r.inter, r.error);
  return r;
}

TNestedResult NANOVACOMPUTE(const std::vector<std::vector<std::vector<std::pair<int, double>>>>& aGroups, int b) {
  TNestedResult r;
  const std::size_t a = aGroups.size();
  std::vector<std::vector<std::vector<double>>> cellValues(a, std::vector<std::vector<double>>(b));
  double all = 0, subjects = 0;
  for (std::size_t i = 0; i < a; ++i) {
    for (const auto& rec : aGroups[i]) {
      // A record without any value present is no subject: it would add a degree of freedom and nothing
      // to any sum.
      if (!rec.empty()) subjects += 1;
      for (const auto& [j, x] : rec) {
        cellValues[i][j].push_back(x);
        all += x;
        r.N += 1;
      }
    }
  }
  if ((r.status = SizeStatus(r.N)) != TStatus::Ok) return r;
  const double N = r.N, gm = all / N;
  r.cells.assign(a, std::vector<TCellStats>(b));
  for (std::size_t i = 0; i < a; ++i) {
    for (int j = 0; j < b; ++j) r.cells[i][j] = CELLSTATS(cellValues[i][j]);
  }
  for (std::size_t i = 0; i < a; ++i) {
    double s = 0, n = 0;
    for (const auto& c : r.cells[i]) {
      s += c.sum;
      n += c.n;
    }
    if (n == 0) return r.status = TStatus::TooSmall, r;  // a group without a value
    const double m = s / n;
    r.groups.ss += n * Sq(m - gm);
    for (const auto& rec : aGroups[i]) {
      if (rec.empty()) continue;
      double rm = 0;
      for (const auto& e : rec) rm += e.second;
      rm /= static_cast<double>(rec.size());
      r.subgroups.ss += static_cast<double>(rec.size()) * Sq(rm - m);
      for (const auto& e : rec) {
        r.error.ss += Sq(e.second - rm);
        r.total.ss += Sq(e.second - gm);
      }
    }
  }
  r.groups.df = static_cast<double>(a) - 1;
  r.subgroups.df = subjects - static_cast<double>(a);
  r.error.df = N - subjects;
  r.total.df = N - 1;
  if (r.subgroups.df <= 0 || r.error.df <= 0) return r.status = TStatus::TooSmall, r;
  for (TSource* s : {&r.groups, &r.subgroups, &r.error}) Ms(*s);
  Test(r.groups, r.subgroups);
  Test(r.subgroups, r.error);
  return r;
}

TNestedResult NANOVA2COMPUTE(const TCells& aCells) {
  TNestedResult r;
  const std::size_t a = aCells.size();
  double all = 0;
  for (const auto& row : aCells) {
    for (const auto& cell : row) {
      r.N += static_cast<double>(cell.size());
      for (double v : cell) all += v;
    }
  }
  if ((r.status = SizeStatus(r.N)) != TStatus::Ok) return r;
  const double N = r.N, gm = all / N;
  double nonEmpty = 0;
  r.cells.assign(a, {});
  for (std::size_t i = 0; i < a; ++i) {
    double s = 0, n = 0;
    for (const auto& cell : aCells[i]) {
      r.cells[i].push_back(CELLSTATS(cell));
      s += r.cells[i].back().sum;
      n += r.cells[i].back().n;
      if (!cell.empty()) nonEmpty += 1;
    }
    if (n == 0) return r.status = TStatus::TooSmall, r;  // a group without a value
    const double m = s / n;
    r.groups.ss += n * Sq(m - gm);
    for (const TCellStats& c : r.cells[i]) r.subgroups.ss += c.n * Sq(c.mean - m);
    for (std::size_t j = 0; j < aCells[i].size(); ++j) {
      for (double v : aCells[i][j]) {
        r.total.ss += Sq(v - gm);
        r.error.ss += Sq(v - r.cells[i][j].mean);
      }
    }
  }
  r.groups.df = static_cast<double>(a) - 1;
  r.subgroups.df = nonEmpty - static_cast<double>(a);
  r.error.df = N - nonEmpty;
  r.total.df = N - 1;
  if (r.error.df <= 0) return r.status = TStatus::TooSmall, r;
  for (TSource* s : {&r.groups, &r.subgroups, &r.error}) Ms(*s);
  Test(r.groups, r.subgroups);
  Test(r.subgroups, r.error);
  return r;
}

}  // namespace kv::stats::compare
