// Two-way, repeated-measures and nested analysis of variance: the computations.
#include "stats/compare/anova_designs.h"

#include <algorithm>
#include <cmath>

#include "platform/sys/restrict_alarm.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/data_pass.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"
#include "stats/core/shared_tests.h"

namespace kv::stats::compare {

namespace {

double Sq(double x) { return x * x; }

// Mean square of a row, and its F against the error mean square with the error's df.
void Ms(TSource& s) { s.ms = XDIV(s.ss, s.df); }
// Reads the mean squares of both rows, so Ms must already have run on s and on err. That is why
// every caller runs Ms over all its rows before any Test. The 5% critical F and the P value both
// use the pair (s.df, err.df).
void Test(TSource& s, const TSource& err) {
  s.F = XDIV(s.ms, err.ms);
  s.nCrit = F5_SCORE(s.df, err.df, 0.05);
  s.nP = F_P(s.F, s.df, err.df);
  s.lSig = s.F > s.nCrit;
}

// The number of values of the cells and their sum, added to N and sum.
// The count and the sums of all values of the cells.
void CellTotals(const TCells& aCells, double& N, TMoments& all) {
  // All cells are flattened into one vector so that N and the grand moments come from a single
  // MOMENTS call over every value.
  std::vector<double> values;
  for (const auto& row : aCells) {
    for (const auto& cell : row) values.insert(values.end(), cell.begin(), cell.end());
  }
  N = static_cast<double>(values.size());
  all = MOMENTS(values);
}

// Counts of two or fewer are refused, so N = 2 is TooSmall and N = 3 passes. Anything above
// kMaxSample is TooLarge.
TStatus SizeStatus(double N) {
  if (N <= 2) return TStatus::TooSmall;
  if (N > kMaxSample) return TStatus::TooLarge;
  return TStatus::Ok;
}

}  // namespace

// When n is 0, only m, n and sum are filled and the other fields keep their defaults. A single
// value gets var 0, so sd, se and h are 0. h is the half-width of the 95% interval: n = 5 with se
// = 2 gives h = T_095(4) × 2.
TCellStats CELLSTATS(const std::vector<double>& aValues) {
  const TMoments m = MOMENTS(aValues);
  TCellStats c;
  c.m = m;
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

// aCells[i][j] holds the values at row level i and column level j, and b is taken from the first
// row, so every row needs that many cells. The steps run in order: size check, per-cell statistics
// and the balance flag, degrees of freedom, refusal of thin or spread-free designs, then closed
// forms for balanced data or three regressions for unbalanced data.
TTwoWayResult ANOVA2COMPUTE(const TCells& aCells) {
  TTwoWayResult r;
  // With no rows, b is 0 and N is 0, which SizeStatus refuses before r.cells[0][0] is read below.
  const std::size_t a = aCells.size(), b = a ? aCells[0].size() : 0;
  TMoments all;
  CellTotals(aCells, r.N, all);
  if ((r.status = SizeStatus(r.N)) != TStatus::Ok) return r;
  const double N = r.N;
  r.cells.assign(a, std::vector<TCellStats>(b));
  r.lBalanced = true;
  for (std::size_t i = 0; i < a; ++i) {
    for (std::size_t j = 0; j < b; ++j) {
      r.cells[i][j] = CELLSTATS(aCells[i][j]);
      // Balance means every cell has the first cell's count. One differing cell sends the whole
      // design down the regression path.
      if (r.cells[i][j].n != r.cells[0][0].n) r.lBalanced = false;
    }
  }
  const double da = static_cast<double>(a), db = static_cast<double>(b), n = r.cells[0][0].n;
  r.row.df = da - 1;
  r.col.df = db - 1;
  r.inter.df = (da - 1) * (db - 1);
  r.treat.df = da * db - 1;
  // Balanced: a·b·(n − 1), so 2 × 3 cells of 4 values give 18. Unbalanced: N − a·b, which gives
  // the same 18 when every cell holds 4.
  r.error.df = r.lBalanced ? da * db * (n - 1) : N - da * db;
  r.total.df = N - 1;
  // In a balanced design with n = 1, the error df is 0 and the design is refused here.
  if (r.error.df <= 0) return r.status = TStatus::TooSmall, r;
  for (const auto& row : r.cells) {
    for (const TCellStats& c : row) {
      // A cell with one value or none has no spread of its own. It is refused even when the other
      // cells would give a positive error df.
      if (c.n <= 1) return r.status = TStatus::TooSmall, r;
    }
  }
  // The cells' means as differences from the grand mean; the rows' and columns' means of them.
  double sse = 0, ssCells = 0;
  std::vector<std::vector<double>> d(a, std::vector<double>(b));
  std::vector<double> rowEffect(a), colEffect(b);
  for (std::size_t i = 0; i < a; ++i) {
    for (std::size_t j = 0; j < b; ++j) {
      const TCellStats& c = r.cells[i][j];
      // Each cell's s2 is added as its within-cell share of the error sum of squares.
      sse += c.m.s2;
      d[i][j] = MEANDIFF(c.m, all);
      // The cell's squared deviation is weighted by its own count. This gives the treatments sum
      // of squares for the balanced case.
      ssCells += c.n * Sq(d[i][j]);
      // Row and column effects are unweighted averages of the cell deviations, so they match the
      // usual main effects only when counts are equal.
      rowEffect[i] += d[i][j] / db;
      colEffect[j] += d[i][j] / da;
    }
  }
  r.total.ss = all.s2;
  // If every cell is constant, the error sum of squares is zero, and the design is refused so that
  // no F is formed against a zero error.
  if (sse == 0) return r.status = TStatus::TooSmall, r;
  r.error.ss = sse;
  if (r.lBalanced) {
    // With equal counts, a row's sum of squares is b·n times its squared effect: b = 3, n = 4 and
    // an effect of 0.5 give 12 × 0.25 = 3.
    for (std::size_t i = 0; i < a; ++i) r.row.ss += db * n * Sq(rowEffect[i]);
    for (std::size_t j = 0; j < b; ++j) r.col.ss += da * n * Sq(colEffect[j]);
    r.treat.ss = ssCells;
    // The interaction from the cells' own deviations from the additive model (not the treatments less
    // the two main effects, whose difference keeps no digits when the effects are large).
    for (std::size_t i = 0; i < a; ++i) {
      for (std::size_t j = 0; j < b; ++j) r.inter.ss += n * Sq(d[i][j] - rowEffect[i] - colEffect[j]);
    }
    // The total is replaced by treatments plus error, so the balanced table adds up exactly. This
    // is the same as all.s2 up to rounding.
    r.total.ss = r.treat.ss + r.error.ss;
  } else {
    // Indicator columns of the first a - 1 rows and the first b - 1 columns; the values are taken about
    // the grand mean, which leaves every regression sum of squares as it is.
    std::vector<double> y;
    std::vector<std::vector<double>> xRows, xCols, xBoth;
    for (std::size_t i = 0; i < a; ++i) {
      for (std::size_t j = 0; j < b; ++j) {
        for (double v : aCells[i][j]) {
          // The response is centred on the grand mean. Each row of the indicator matrices below
          // lines up with one y entry, in the same cell order.
          y.push_back(DEVIATION(v, all));
          // The last row level and the last column level get all-zero indicators. For a = 3, row 0
          // gives [1, 0], row 1 gives [0, 1] and row 2 gives [0, 0].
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
    // This is the additive model with both main effects and no interaction. Its residual exceeds
    // the cell-means residual sse by the interaction.
    const TAnovaMR full = ANOVA2MR(y, xBoth, nn, static_cast<int>(a + b - 2));
    const TAnovaMR rowsOnly = ANOVA2MR(y, xRows, nn, static_cast<int>(a - 1));
    const TAnovaMR colsOnly = ANOVA2MR(y, xCols, nn, static_cast<int>(b - 1));
    // Each effect as the residual it removes: residuals are the small sums here, regression sums the
    // large ones, so the differences of residuals keep the digits a difference of regressions loses.
    r.inter.ss = full.nSSE - sse;
    // This overrides all.s2 with the regression's own total, so the unbalanced table uses one
    // consistent source.
    r.total.ss = full.nSST;
    // Each main effect is the drop in residual when its indicators join the other factor's. Each
    // is therefore adjusted for the other, and in unbalanced data row + col + inter need not equal
    // total − error.
    r.col.ss = rowsOnly.nSSE - full.nSSE;
    r.row.ss = colsOnly.nSSE - full.nSSE;
  }
  // Mean squares are filled before any Test reads error.ms. treat.ss is only set on the balanced
  // path, and its row is printed only there.
  for (TSource* s : {&r.row, &r.col, &r.inter, &r.treat, &r.error}) Ms(*s);
  for (TSource* s : {&r.row, &r.col, &r.inter}) Test(*s, r.error);
  return r;
}

// aRows holds one row per subject, and row[j] is read for each j < k, so every row needs at least
// k values. The column statistics are filled before the size checks, so a refused result still
// carries them.
TRepeatedResult RANOVA1COMPUTE(const std::vector<std::vector<double>>& aRows, int k) {
  TRepeatedResult r;
  r.n = static_cast<double>(aRows.size());
  std::vector<std::vector<double>> cols(static_cast<std::size_t>(k));
  for (const auto& row : aRows) {
    for (int j = 0; j < k; ++j) cols[j].push_back(row[j]);
  }
  for (const auto& c : cols) r.vars.push_back(CELLSTATS(c));
  // A single subject leaves no subject or residual degrees of freedom.
  if (r.n <= 1) return r.status = TStatus::TooSmall, r;
  if (r.n > kMaxSample) return r.status = TStatus::TooLarge, r;
  const double n = r.n, kk = k;
  std::vector<double> values;
  for (const auto& row : aRows) values.insert(values.end(), row.begin(), row.end());
  const TMoments all = MOMENTS(values);
  // The residual from its own deviations (value less its subject's and its variable's means plus the
  // grand mean), never the total less the other two sums: those are near 1e16 on data near 1e6.
  r.total.ss = all.s2;
  for (const auto& row : aRows) {
    const TMoments subject = MOMENTS(row);
    // Each subject contributes k values, hence k times its squared deviation from the grand mean.
    r.subjects.ss += kk * Sq(MEANDIFF(subject, all));
    // With a grand mean of 10, a subject mean of 12, a variable mean of 9 and a value of 11, the
    // residual is (11 − 12) − (9 − 10) = 0.
    for (int j = 0; j < k; ++j) r.residual.ss += Sq(DEVIATION(row[j], subject) - MEANDIFF(r.vars[j].m, all));
  }
  // Each variable's effect is weighted by the n subjects that share it.
  for (const auto& v : r.vars) r.treat.ss += n * Sq(MEANDIFF(v.m, all));
  r.treat.df = kk - 1;
  r.subjects.df = n - 1;
  r.residual.df = (kk - 1) * (n - 1);
  r.within.df = r.treat.df + r.residual.df;
  r.within.ss = r.treat.ss + r.residual.ss;
  // This equals n·k − 1: n = 5 and k = 3 give 2 + 4 + 8 = 14.
  r.total.df = r.treat.df + r.subjects.df + r.residual.df;
  for (TSource* s : {&r.subjects, &r.within, &r.treat, &r.residual}) Ms(*s);
  Test(r.treat, r.residual);
  // The pairwise table is only flagged for printing when the treatment F exceeds its critical
  // value.
  r.lCompare = r.treat.lSig;
  // Only the lower triangle (j < i) is filled. The diagonal and the upper triangle stay at 1.
  r.aPairP.assign(k, std::vector<double>(k, 1));
  for (int i = 0; i < k; ++i) {
    for (int j = 0; j < i; ++j) {
      // The paired t of the two variables; its size decides, whichever of them has the larger mean.
      std::vector<std::pair<double, double>> pairs;
      for (const auto& row : aRows) pairs.emplace_back(row[i], row[j]);
      const double t = std::fabs(PAIREDT(pairs).value_or(0));
      // Bonferroni adjustment over k(k − 1)/2 pairs, capped at 1: with k = 4, a raw 0.01 becomes
      // 0.06. When PAIREDT gives no value, t is taken as 0.
      r.aPairP[i][j] = std::min(1.0, T_2P(t, n - 1) * kk * (kk - 1) / 2);
    }
  }
  return r;
}

// aGroups[i] lists group i's records, each read for b values. In layout 1, each record is its own
// subject inside one group. In layout 2, the p-th record of every group is one subject, so all
// groups need the same record count.
TRepeated2Result RANOVA2COMPUTE(const std::vector<std::vector<std::vector<double>>>& aGroups, int b, int nLayout) {
  TRepeated2Result r;
  r.nLayout = nLayout;
  const std::size_t a = aGroups.size();
  const double da = static_cast<double>(a), db = b;
  std::vector<std::vector<std::vector<double>>> cellValues(a, std::vector<std::vector<double>>(b));
  std::vector<std::vector<double>> varValues(b), groupValues(a);
  std::vector<double> values;
  double records = 0;
  for (std::size_t i = 0; i < a; ++i) {
    for (const auto& rec : aGroups[i]) {
      for (int j = 0; j < b; ++j) {
        cellValues[i][j].push_back(rec[j]);
        varValues[j].push_back(rec[j]);
        groupValues[i].push_back(rec[j]);
        values.push_back(rec[j]);
      }
      records += 1;
    }
  }
  // Every record contributes exactly b values, so N is the record count times b.
  r.N = records * db;
  if ((r.status = SizeStatus(r.N)) != TStatus::Ok) return r;
  for (const auto& g : aGroups) {
    // An empty group is refused. Layout 2 also relies on this, because it reads aGroups[0].size().
    if (g.empty()) return r.status = TStatus::TooSmall, r;
  }
  const TMoments all = MOMENTS(values);
  if (nLayout == 2) {
    for (const auto& g : aGroups) {
      if (g.size() != aGroups[0].size()) return r.status = TStatus::UnequalSubjects, r;
    }
  }
  r.cells.assign(a, std::vector<TCellStats>(b));
  for (std::size_t i = 0; i < a; ++i) {
    for (int j = 0; j < b; ++j) r.cells[i][j] = CELLSTATS(cellValues[i][j]);
  }
  std::vector<TMoments> group(a), var(b);
  for (std::size_t i = 0; i < a; ++i) {
    group[i] = MOMENTS(groupValues[i]);
    // The group's effect is weighted by its value count, which is its records times b.
    r.A.ss += group[i].n * Sq(MEANDIFF(group[i], all));
  }
  for (int j = 0; j < b; ++j) var[j] = MOMENTS(varValues[j]);
  // Layout 2's subjects: the p-th record of every group together.
  std::vector<TMoments> subject;
  if (nLayout == 2) {
    for (std::size_t p = 0; p < aGroups[0].size(); ++p) {
      std::vector<double> s;
      // A layout-2 subject pools its values from every group, a·b values in all.
      for (std::size_t i = 0; i < a; ++i) s.insert(s.end(), aGroups[i][p].begin(), aGroups[i][p].end());
      subject.push_back(MOMENTS(s));
    }
  }
  // The error is summed from its own deviations in both layouts, never as what the total leaves after
  // the other rows: on data near 1e6 that is a difference of numbers near 1e16.
  for (std::size_t i = 0; i < a; ++i) {
    for (std::size_t p = 0; p < aGroups[i].size(); ++p) {
      const auto& rec = aGroups[i][p];
      const TMoments record = MOMENTS(rec);
      for (int j = 0; j < b; ++j) {
        const TMoments& cell = r.cells[i][j].m;
        // This is added once per value, so it totals records × Σj (variable mean − grand mean)².
        r.B.ss += Sq(MEANDIFF(var[j], all));
        // This is the cell's departure from its group mean less the variable's effect, added once
        // per value.
        r.inter.ss += Sq(MEANDIFF(cell, group[i]) - MEANDIFF(var[j], all));
        // Layout 1 takes the value off its own record's mean and removes the cell's effect within
        // the group. Layout 2 takes it off its subject's mean and removes the cell's effect about
        // the grand mean.
        r.error.ss += nLayout == 1 ? Sq(DEVIATION(rec[j], record) - MEANDIFF(cell, group[i]))
                                   : Sq(DEVIATION(rec[j], subject[p]) - MEANDIFF(cell, all));
      }
      // In layout 1, each record spans b values, so its deviation from its group mean counts b
      // times.
      if (nLayout == 1) r.subjects.ss += db * Sq(MEANDIFF(record, group[i]));
    }
  }
  r.total.ss = all.s2;
  r.A.df = da - 1;
  r.B.df = db - 1;
  r.inter.df = (da - 1) * (db - 1);
  if (nLayout == 1) {
    // Subjects nest within groups. Two groups of 5 records with b = 3 give subjects df 8 and error
    // df 16.
    r.subjects.df = records - da;
    r.error.df = (records - da) * (db - 1);
    r.total.df = r.A.df + r.subjects.df + r.B.df + r.inter.df + r.error.df;
  } else {
    const std::size_t per = aGroups[0].size();
    // A layout-2 subject spans a·b values, which weights its squared deviation.
    for (const TMoments& s : subject) r.subjects.ss += da * db * Sq(MEANDIFF(s, all));
    r.subjects.df = static_cast<double>(per) - 1;
    // With per = 6, a = 2 and b = 3, the error df is 5 × 5 = 25. The components 1 + 2 + 2 + 5 + 25
    // match the total of 35.
    r.error.df = r.subjects.df * (da * db - 1);
    r.total.df = static_cast<double>(per) * db * da - 1;
  }
  if (r.error.df <= 0 || r.error.ss == 0) return r.status = TStatus::TooSmall, r;
  for (TSource* s : {&r.A, &r.subjects, &r.B, &r.inter, &r.error}) Ms(*s);
  // In layout 1, A varies only between subjects, so it is tested against the subjects mean square.
  // In layout 2, A is tested against the error.
  Test(r.A, nLayout == 1 ? r.subjects : r.error);
  Test(r.B, r.error);
  Test(r.inter, r.error);
  return r;
}

// Each record is a subgroup of group i and holds (variable index, value) pairs only for present
// values, with each index in [0, b). r.cells splits values by variable and serves the descriptive
// page only. The sums come from groups, records and values within records.
TNestedResult NANOVACOMPUTE(const std::vector<std::vector<std::vector<std::pair<int, double>>>>& aGroups, int b) {
  TNestedResult r;
  const std::size_t a = aGroups.size();
  std::vector<std::vector<std::vector<double>>> cellValues(a, std::vector<std::vector<double>>(b));
  std::vector<std::vector<double>> groupValues(a);
  std::vector<double> values;
  double subjects = 0;
  for (std::size_t i = 0; i < a; ++i) {
    for (const auto& rec : aGroups[i]) {
      // A record without any value present is no subject: it would add a degree of freedom and nothing
      // to any sum.
      if (!rec.empty()) subjects += 1;
      for (const auto& [j, x] : rec) {
        cellValues[i][j].push_back(x);
        groupValues[i].push_back(x);
        values.push_back(x);
        // N counts values, not records, so records with fewer present values weigh less.
        r.N += 1;
      }
    }
  }
  if ((r.status = SizeStatus(r.N)) != TStatus::Ok) return r;
  const double N = r.N;
  const TMoments all = MOMENTS(values);
  r.cells.assign(a, std::vector<TCellStats>(b));
  for (std::size_t i = 0; i < a; ++i) {
    for (int j = 0; j < b; ++j) r.cells[i][j] = CELLSTATS(cellValues[i][j]);
  }
  for (std::size_t i = 0; i < a; ++i) {
    if (groupValues[i].empty()) return r.status = TStatus::TooSmall, r;  // a group without a value
    const TMoments group = MOMENTS(groupValues[i]);
    r.groups.ss += group.n * Sq(MEANDIFF(group, all));
    for (const auto& rec : aGroups[i]) {
      if (rec.empty()) continue;
      std::vector<double> x;
      for (const auto& e : rec) x.push_back(e.second);
      const TMoments record = MOMENTS(x);
      // The record's mean is compared with its group's mean and weighted by the record's count of
      // present values.
      r.subgroups.ss += record.n * Sq(MEANDIFF(record, group));
      // The error is the spread of values within each record.
      r.error.ss += record.s2;
    }
  }
  r.total.ss = all.s2;
  r.groups.df = static_cast<double>(a) - 1;
  // Two groups, 8 non-empty records and 30 values give subgroups df 6 and error df 22.
  r.subgroups.df = subjects - static_cast<double>(a);
  r.error.df = N - subjects;
  r.total.df = N - 1;
  // Refused when there are no more records than groups, or when every record holds a single value.
  if (r.subgroups.df <= 0 || r.error.df <= 0) return r.status = TStatus::TooSmall, r;
  for (TSource* s : {&r.groups, &r.subgroups, &r.error}) Ms(*s);
  // Groups are tested against the subgroup mean square, and subgroups against the error.
  Test(r.groups, r.subgroups);
  Test(r.subgroups, r.error);
  return r;
}

// aCells[i] lists group i's subgroups, and rows may differ in length. Empty cells count neither as
// subgroups nor toward the error df.
TNestedResult NANOVA2COMPUTE(const TCells& aCells) {
  TNestedResult r;
  const std::size_t a = aCells.size();
  TMoments all;
  CellTotals(aCells, r.N, all);
  if ((r.status = SizeStatus(r.N)) != TStatus::Ok) return r;
  const double N = r.N;
  double nonEmpty = 0;
  // Rows start empty and grow by push_back, so each keeps its own number of subgroups.
  r.cells.assign(a, {});
  r.total.ss = all.s2;
  for (std::size_t i = 0; i < a; ++i) {
    std::vector<double> values;
    for (const auto& cell : aCells[i]) {
      r.cells[i].push_back(CELLSTATS(cell));
      values.insert(values.end(), cell.begin(), cell.end());
      if (!cell.empty()) nonEmpty += 1;
    }
    if (values.empty()) return r.status = TStatus::TooSmall, r;  // a group without a value
    const TMoments group = MOMENTS(values);
    r.groups.ss += group.n * Sq(MEANDIFF(group, all));
    for (const TCellStats& c : r.cells[i]) {
      // An empty cell adds nothing to the subgroup sum.
      if (c.n > 0) r.subgroups.ss += c.n * Sq(MEANDIFF(c.m, group));
      r.error.ss += c.m.s2;
    }
  }
  r.groups.df = static_cast<double>(a) - 1;
  // Three groups, 7 non-empty cells and 40 values give subgroups df 4 and error df 33.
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

// ---- pages ------------------------------------------------------------------------------------------------

namespace kv::stats::compare {

namespace {

const char* const kHeadEn = "Source          Degree           Sum Squares        Variance         Ratio";
const char* const kHeadKo = "변동요인        자유도            제 곱 합           분  산         분산비";

// A row of a variance table: label, df, SS, and when given MS and F.
std::string Row(const std::string& cLabel, const TSource& s, bool lMs = true, bool lF = false) {
  std::string line = cLabel + CELL(s.df, 0, 5) + CELL(s.ss, 2, 20);
  if (lMs) line += CELL(s.ms, 2, 15);
  if (lF) line += CELL(s.F, 2, 13);
  return line;
}

// A test block of the interpretation: heading, blank, critical F and P, decision.
void Block(TLines& o, const std::string& cHead, const TSource& s, const std::string& cDecision) {
  o.Add(cHead);
  o.Blank();
  o.Add(MSG(25) + " F = " + PADTO(NUM(s.nCrit, 2), 10) + " " + MSG(21) + " P = " + NUM(s.nP, 4));
  o.Add(cDecision);
}

std::string Means(const std::string& cKo, const std::string& cEn, bool lSig) {
  // The first phrase is used when the F test was significant, the second otherwise.
  return MSG(22) + L(cKo, cEn) + (lSig ? L("동일하지 않습니다.", "are not equal.") : L("차이가 없습니다.", "may be equal."));
}

// The columns' name on a page: the column field, or the first and last variable.
std::string Columns(const TDesignNames& n) {
  // With lVariables set, this reads the first and last of aColValues, so that list must not be
  // empty.
  if (!n.lVariables) return n.cCol;
  return n.aColValues.front() + L(" 에서 ", "  To  ") + n.aColValues.back();
}

// The descriptive part of the designs: per row its cells, the last column the 95 % interval (lTotal
// false) or the cell's sum; lNonEmpty leaves out the empty cells.
KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
void Cells(TLines& o, const std::vector<std::vector<TCellStats>>& cells, const TDesignNames& n, int nRule,
           bool lTotal, bool lNonEmpty) {
  o.Add(CenterTitle(L("기 술 통 계 표", "Descriptive Statistics")));
  o.Blank();
  if (!n.cNumeric.empty()) o.Add(L("대상 변수: ", "Variable  : ") + n.cNumeric);
  o.Add(L("집단 변수: ", "Group Name: ") + PADTO(n.cRow, 15) + L("세부집단 변수: ", "Subgroup Name: ") + Columns(n));
  o.Add(RULE(nRule));
  o.Blank();
  if (lTotal) {
    o.Add(L("집 단 명    표본크기      평 균       표준편차     표준오차         합 계",
            "Group       Number         Mean          S.D.         S.E.          Total"));
  } else {
    o.Add(L("집 단 명    표본크기        평 균       표준편차     표준오차         95% 신뢰구간",
            "Group       Number         Mean          S.D.         S.E.          95% CI"));
  }
  o.Blank();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // The row label is indexed by i, so aRowValues needs an entry for every row of cells.
    o.Add(n.cRow + " - " + n.aRowValues[i]);
    for (std::size_t j = 0; j < cells[i].size(); ++j) {
      const TCellStats& c = cells[i][j];
      // Only nested designs pass lNonEmpty, which leaves out subgroups that received no value.
      if (lNonEmpty && c.n == 0) continue;
      std::string line = " " + ALIGN(n.aColValues[j], 8, c.n, 0, 5) + CELL(c.mean, 2, 13) + CELL(c.sd, 2, 12) +
                         CELL(c.se, 2, 11);
      // The interval is the mean ± h from CELLSTATS.
      line += lTotal ? CELL(c.sum, 2, 13) : CELL(c.mean - c.h, 2, 13) + " ~ " + NUM(c.mean + c.h, 2);
      o.Add(line);
    }
    o.Blank();
  }
  o.Blank(3);
}
KV_RESTRICT_ALARM_ON

}  // namespace

TLines ANOVA2OUT(const TTwoWayResult& r, const TDesignNames& n) {
  TLines o;
  o.Add(CenterTitle("Analysis of Variance (ANOVA) test"));
  o.Blank();
  o.Add(MSG(31) + L("   행 - ", "  Row - ") + n.cRow + L("   열 - ", "  Col - ") + Columns(n));
  o.Add(RULE());
  o.Add(L("이원 분산 분석 (요인설계)", "Two Way ANOVA"));
  o.Blank();
  o.Add(L(kHeadKo, kHeadEn));
  o.Blank();
  o.Add(Row(L("행  간       ", "Row Factor   "), r.row, true, true));
  o.Add(Row(L("열  간       ", "Col Factor   "), r.col, true, true));
  o.Blank();
  o.Add(Row(L("상호작용     ", "Interaction  "), r.inter, true, true));
  o.Blank();
  // The treatments row appears only for balanced data, the only case where treat.ss is computed.
  if (r.lBalanced) o.Add(Row(L("처  리       ", "Treatments   "), r.treat));
  o.Add(Row(L("오  차       ", "Residual     "), r.error));
  o.Add(Row(L("합  계       ", "Total        "), r.total, false));
  // One extra blank in the unbalanced case replaces the missing treatments row, so both pages have
  // the same length.
  o.Blank(r.lBalanced ? 2 : 3);
  o.Add(CenterTitle(L("분 산 분 석 표  해 석", "Analysis of Variance Table")));
  o.Blank();
  Block(o, L("< 행 변수 집단간 비교 >", "< Comparison of Row Factors >"), r.row,
        Means(" 행 간의 평균값이 ", " All row factor means ", r.row.lSig));
  o.Blank();
  Block(o, L("< 열 변수 집단간 비교 >", "< Comparison of Column Factors >"), r.col,
        Means(" 열 간의 평균값이 ", " All column factor means ", r.col.lSig));
  o.Blank();
  Block(o, L("< 행과 열 변수간 상호작용 >", "< Interaction between Row and Column >"), r.inter,
        MSG(22) + L(" 행과 열 간의 상호작용이 ", " Interaction between row and column factors is ") +
            MSG(r.inter.lSig ? 26 : 27));
  o.Blank(2);
  // The two-way page shows 95% intervals for every cell, under an 84-wide rule.
  Cells(o, r.cells, n, 84, false, false);
  return o;
}

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
TLines RANOVA1OUT(const TRepeatedResult& r, const std::vector<std::string>& aFields) {
  TLines o;
  o.Add(CenterTitle("One-Way Repeated Measures ANOVA"));
  o.Blank();
  o.Add(MSG(31) + aFields.front() + L(" 부터 ", " To ") + aFields.back());
  o.Add(RULE());
  o.Blank();
  o.Add(L(kHeadKo, kHeadEn));
  o.Blank();
  o.Add(Row(L("개체간       ", "Between Subjects"), r.subjects));
  o.Add(Row(L("개체내       ", "Within  Subjects"), r.within));
  o.Add(Row(" " + L("처 리       ", "Treatments "), r.treat, true, true));
  o.Add(Row(" " + L("오 차       ", "Residual     "), r.residual));
  // The total row has only df and SS. Its label is padded by hand instead of going through Row.
  o.Add(L("합  계", "Total ") + std::string(7, ' ') + CELL(r.total.df, 0, 5) + CELL(r.total.ss, 2, 20));
  o.Blank();
  // The only test on this page is the treatment test.
  o.Add(MSG(25) + " F = " + PADTO(NUM(r.treat.nCrit, 2), 30) + MSG(21) + "  P = " + NUM(r.treat.nP, 4));
  o.Add(Means(" 처리간의 평균값이 ", " All treatment means ", r.treat.lSig));
  o.Blank(2);
  o.Add(CenterTitle(L("기 술 통 계 표", "Descriptive Statistics")));
  o.Add(RULE(84));
  o.Add(L("집 단 명    표본크기      평 균       표준편차     표준오차         95% 신뢰구간",
          "Group       Number         Mean          S.D.         S.E.          95% CI"));
  o.Blank();
  for (std::size_t j = 0; j < r.vars.size(); ++j) {
    const TCellStats& c = r.vars[j];
    o.Add(" " + ALIGN(aFields[j], 8, c.n, 0, 5) + CELL(c.mean, 2, 13) + CELL(c.sd, 2, 12) + CELL(c.se, 2, 11) +
          CELL(c.mean - c.h, 2, 13) + " ~ " + NUM(c.mean + c.h, 2));
  }
  o.Blank(2);
  // The Bonferroni table is printed only when the treatment F was significant.
  if (r.lCompare) {
    o.Add(L("[Bonferroni 다중비교]", "[Bonferroni's Multiple Comparison]"));
    o.Blank();
    std::string head = L("집 단 명 :", "Groups   :");
    for (const std::string& f : aFields) head += PADTO(f, 10);
    o.Add(head);
    for (std::size_t i = 0; i < aFields.size(); ++i) {
      std::string line = PADTO(aFields[i], 10);
      // Only j < i is printed, matching the triangle that RANOVA1COMPUTE fills.
      for (std::size_t j = 0; j < i; ++j) {
        const double p = r.aPairP[i][j];
        // A star marks adjusted P values below 0.05.
        line += " " + PADTO(NUM(p, 4) + (p < 0.05 ? "*" : ""), 10);
      }
      o.Add(line);
    }
    o.Blank();
    o.Add("* " + L("표시: 검정확률", "Mark: Probability") + " P < 0.05");
    o.Blank(2);
  }
  return o;
}
KV_RESTRICT_ALARM_ON

TLines RANOVA2OUT(const TRepeated2Result& r, const TDesignNames& n) {
  // In layout 1, the row factor sits between subjects next to the subject row. In layout 2, both
  // factors sit within subjects.
  const bool l1 = r.nLayout == 1;
  TLines o;
  o.Add(CenterTitle("Two-Way Repeated Measures ANOVA"));
  o.Blank();
  if (l1) {
    o.Add(MSG(31) + L("   행 - ", "  Row - ") + n.cRow + L("   열 - ", "  Col - ") + Columns(n));
  } else {
    o.Add(MSG(31) + L(" 요인 A - ", "  Factor A - ") + n.cRow + L("   요인 B - ", "  Factor B - ") + Columns(n));
  }
  o.Add(RULE());
  o.Add(L("이원 반복측정 분산분석", "Two-Way Repeated Measures ANOVA"));
  o.Blank();
  o.Add(L(kHeadKo, "Source          Degree           Sum Squares       Mean Square     F Ratio"));
  o.Blank();
  o.Add(L("개체간       ", "Between Subjects"));
  if (l1) {
    o.Add(Row(L("행  간       ", "Row Factor   "), r.A, true, true));
    o.Add(Row(L("개  체       ", "Subject      "), r.subjects));
    o.Blank();
    o.Add(L("개체내       ", "Within Subjects"));
    o.Add(Row(L("열  간       ", "Col Factor   "), r.B, true, true));
  } else {
    // In layout 2, the subject row shows df and SS only, although its mean square is computed.
    o.Add(Row(L("개  체       ", "Subject      "), r.subjects, false));
    o.Blank();
    o.Add(L("개체내       ", "Within Subjects"));
    o.Add(Row(L("요인 A       ", "Factor A     "), r.A, true, true));
    o.Add(Row(L("요인 B       ", "Factor B     "), r.B, true, true));
  }
  o.Add(Row(L("상호작용     ", "Interaction  "), r.inter, true, true));
  o.Blank();
  o.Add(Row(L("오  차       ", "Residual     "), r.error));
  o.Blank();
  o.Add(Row(L("합  계       ", "Total        "), r.total, false));
  o.Blank(2);
  o.Add(CenterTitle(L("분 산 분 석 표  해 석", "Analysis of Variance Table")));
  o.Blank();
  Block(o, l1 ? L("< 행 변수 집단간 비교 >", "< Comparison of Row Factors >")
              : L("< 요인변수 A 집단간 비교 >", "< Comparison of Factor A >"),
        r.A, Means(" 집단간의 평균값이 ", " All group means ", r.A.lSig));
  o.Blank();
  Block(o, l1 ? L("< 열 변수 집단간 비교 >", "< Comparison of Column Factors >")
              : L("< 요인변수 B 집단간 비교 >", "< Comparison of Factor B >"),
        r.B, Means(" 집단간의 평균값이 ", " All group means ", r.B.lSig));
  o.Blank();
  Block(o, L("< 요인변수간 상호작용 >", "< Interaction between two factors >"), r.inter,
        MSG(22) + L(" 요인변수간의 상호작용이 ", " Interaction between factors is ") + MSG(r.inter.lSig ? 26 : 27));
  o.Blank(3);
  // The repeated page shows each cell's sum in the last column instead of an interval.
  Cells(o, r.cells, n, 74, true, false);
  return o;
}

TLines NANOVAOUT(const TNestedResult& r, const TDesignNames& n, bool lSubjects) {
  TLines o;
  o.Add(CenterTitle(L("분 산 분 석", "Analysis of Variance: ANOVA")));
  o.Blank();
  o.Add(MSG(31) + L("  요인집단 - ", "  Groups - ") + n.cRow + L("  계층집단 - ", "  Subgroups - ") +
        (lSubjects ? n.aColValues.front() + "  To  " + n.aColValues.back() : n.cCol));
  o.Add(RULE());
  o.Add(L("계층적 분산분석 (계층요인설계)", "Two-Way Nested ANOVA"));
  o.Blank();
  o.Add(L(kHeadKo, "Source          Degree           Sum Squares      Mean Square      F Ratio"));
  o.Blank();
  o.Add(Row(L("요인집단     ", "Groups       "), r.groups, true, true));
  o.Add(Row(L("계층집단     ", "Subgroups    "), r.subgroups, true, true));
  o.Add(Row(L("오  차       ", "Error        "), r.error));
  o.Add(Row(L("합  계       ", "Total        "), r.total, false));
  o.Blank(2);
  o.Add(CenterTitle(L("분 산 분 석 표  해 석", "Analysis of Variance Table")));
  o.Blank();
  Block(o, L("< 요인집단간 비교 >", "< Comparison of Group Factors >"), r.groups,
        Means(" 요인집단간의 평균값이 ", " All group factor means ", r.groups.lSig));
  o.Blank();
  Block(o, L("< 계층집단간 비교 >", "< Comparison of Subgroup Factors >"), r.subgroups,
        Means(" 계층집단간의 평균값이 ", " All subgroup factor means ", r.subgroups.lSig));
  o.Blank(2);
  // Empty subgroups are left out of the nested descriptive page.
  Cells(o, r.cells, n, 74, true, true);
  return o;
}

}  // namespace kv::stats::compare

// ---- entries ------------------------------------------------------------------------------------------------

namespace kv::stats::compare {

namespace {

// The error-bar chart of a design: per row its {mean, half-width} over the columns; the template by the
// number of rows (fewer than 5, 5 to 10, more).
void ErrorBars(const std::vector<std::vector<TCellStats>>& cells, const TDesignNames& n) {
  kv::xbase::ValueArray data;
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    kv::xbase::ValueArray row;
    // Each cell becomes a {mean, half-width} pair rounded to two decimals.
    for (const TCellStats& c : cells[i]) row.push_back(CHARTNUMS({ROUND(c.mean, 2), ROUND(c.h, 2)}));
    data.push_back(CHARTLIST(std::move(row)));
    labels.push_back(n.cRow + " = " + n.aRowValues[i]);
  }
  const std::size_t rows = cells.size();
  // 4 rows pick XL_ERRBAR1, 10 rows pick XL_ERRBAR2, and 11 rows pick XL_ERRBAR3.
  const char* builder = rows < 5 ? "XL_ERRBAR1" : rows <= 10 ? "XL_ERRBAR2" : "XL_ERRBAR3";
  XLCHART(builder, {CHARTLIST(std::move(data)), CHARTTEXTS(labels), CHARTTEXT(n.lVariables ? Columns(n) : n.cCol),
                    CHARTTEXTS(n.aColValues), CHARTNUM(2), CHARTNUM(2)});
}

// The records of the listed groups, each with its group's position and its numeric values.
struct TGroupRecord {
  std::size_t nGroup;
  std::vector<double> aValues;
};
std::vector<TGroupRecord> GroupRecords(kv::xbase::TWorkArea& area, const std::vector<std::string>& aVars,
                                       const std::string& cGroup, const std::vector<std::string>& aValues) {
  std::vector<TGroupRecord> out;
  for (auto& rec : RECORDVALUES(area, aVars, {cGroup})) {
    const std::string& g = rec.aText[0];
    for (std::size_t i = 0; i < aValues.size(); ++i) {
      // A record joins the group of every listed value that equals its group text. A record with
      // an empty group text never joins any group.
      if (!g.empty() && g == aValues[i]) out.push_back({i, rec.aNum});
    }
  }
  return out;
}

}  // namespace

bool ANOVA2(const std::string& cNum, const std::vector<std::string>& aFactors,
            const std::vector<std::string>& aColValues, const std::vector<std::string>& aRowValues) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aFactors.size() != 2) return false;
  // keep is built before any reading, so it lives until every return below.
  TAreaState keep(*area);
  // The first factor gives the rows and the second gives the columns, so the row values are passed
  // before the column values.
  const TPairCells cells = PAIRCELLVALUES(*area, cNum, aFactors[0], aFactors[1], aRowValues, aColValues);
  const TTwoWayResult r = ANOVA2COMPUTE(cells.aCells);
  // A refused status stops the call before any page or chart is made.
  if (!ALERTSTATUS(r.status)) return false;
  const TDesignNames n{cNum, aFactors[0], aFactors[1], aRowValues, aColValues, false};
  SHOWLINES(ANOVA2OUT(r, n));
  ErrorBars(r.cells, n);
  return true;
}

bool ANOVA2N(const std::vector<std::string>& aVars, const std::string& cGroup, const std::vector<std::string>& aValues) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aVars.empty()) return false;
  TAreaState keep(*area);
  TCells cells(aValues.size(), std::vector<std::vector<double>>(aVars.size()));
  for (std::size_t j = 0; j < aVars.size(); ++j) {
    // Each variable is collected on its own, so cell counts can differ between variables and send
    // ANOVA2COMPUTE down its unbalanced path.
    auto byGroup = GROUPVALUES(*area, aVars[j], cGroup, aValues);
    for (std::size_t i = 0; i < aValues.size(); ++i) cells[i][j] = std::move(byGroup[i]);
  }
  const TTwoWayResult r = ANOVA2COMPUTE(cells);
  if (!ALERTSTATUS(r.status)) return false;
  const TDesignNames n{"", cGroup, "", aValues, aVars, true};
  SHOWLINES(ANOVA2OUT(r, n));
  ErrorBars(r.cells, n);
  return true;
}

bool RANOVA1(const std::vector<std::string>& aVars, int nStyle, bool lReport) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aVars.size() < 2) return false;
  TAreaState keep(*area);
  // The rows come from COMPLETEROWS, and k is the variable count that RANOVA1COMPUTE reads from
  // each row.
  const TRepeatedResult r = RANOVA1COMPUTE(COMPLETEROWS(*area, aVars), static_cast<int>(aVars.size()));
  if (!ALERTSTATUS(r.status)) return false;
  // Without lReport, the table is skipped but the chart is still drawn.
  if (lReport) SHOWLINES(RANOVA1OUT(r, aVars));
  std::vector<double> means, halves;
  for (const TCellStats& c : r.vars) {
    means.push_back(ROUND(c.mean, 2));
    halves.push_back(ROUND(c.h, 2));
  }
  kv::xbase::ValueArray data;
  for (std::size_t j = 0; j < means.size(); ++j) data.push_back(CHARTNUMS({means[j], halves[j]}));
  XLCHART("XL_EBAR", {CHARTLIST(std::move(data)), CHARTTEXTS(aVars), CHARTNUM(nStyle)});
  return true;
}

bool RANOVA2(const std::vector<std::string>& aVars, const std::string& cGroup, const std::vector<std::string>& aValues,
             int nLayout) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aVars.empty()) return false;
  TAreaState keep(*area);
  const double miss = MISSINGCODE();
  std::vector<std::vector<std::vector<double>>> groups(aValues.size());
  for (auto& rec : GroupRecords(*area, aVars, cGroup, aValues)) {
    // A record with any missing value is dropped whole, because the repeated design reads all b
    // values of each record.
    if (std::find(rec.aValues.begin(), rec.aValues.end(), miss) == rec.aValues.end()) {
      groups[rec.nGroup].push_back(std::move(rec.aValues));
    }
  }
  const TRepeated2Result r = RANOVA2COMPUTE(groups, static_cast<int>(aVars.size()), nLayout);
  if (!ALERTSTATUS(r.status)) return false;
  const TDesignNames n{"", cGroup, "", aValues, aVars, true};
  SHOWLINES(RANOVA2OUT(r, n));
  ErrorBars(r.cells, n);
  return true;
}

bool NANOVA(const std::vector<std::string>& aVars, const std::string& cGroup, const std::vector<std::string>& aValues) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aVars.empty()) return false;
  TAreaState keep(*area);
  const double miss = MISSINGCODE();
  std::vector<std::vector<std::vector<std::pair<int, double>>>> groups(aValues.size());
  for (const auto& rec : GroupRecords(*area, aVars, cGroup, aValues)) {
    std::vector<std::pair<int, double>> present;
    for (std::size_t j = 0; j < rec.aValues.size(); ++j) {
      // Present values keep their variable index, which becomes their column in NANOVACOMPUTE.
      if (rec.aValues[j] != miss) present.emplace_back(static_cast<int>(j), rec.aValues[j]);
    }
    // An all-missing record is still stored. NANOVACOMPUTE skips it and does not count it as a
    // subject.
    groups[rec.nGroup].push_back(std::move(present));
  }
  const TNestedResult r = NANOVACOMPUTE(groups, static_cast<int>(aVars.size()));
  if (!ALERTSTATUS(r.status)) return false;
  const TDesignNames n{"", cGroup, "", aValues, aVars, true};
  SHOWLINES(NANOVAOUT(r, n, true));
  ErrorBars(r.cells, n);
  return true;
}

bool NANOVA2(const std::string& cNum, const std::vector<std::string>& aFactors,
             const std::vector<std::string>& aSubValues, const std::vector<std::string>& aGroupValues) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aFactors.size() != 2) return false;
  TAreaState keep(*area);
  // The first factor gives the groups and the second gives the subgroups.
  const TPairCells cells = PAIRCELLVALUES(*area, cNum, aFactors[0], aFactors[1], aGroupValues, aSubValues);
  const TNestedResult r = NANOVA2COMPUTE(cells.aCells);
  if (!ALERTSTATUS(r.status)) return false;
  const TDesignNames n{cNum, aFactors[0], aFactors[1], aGroupValues, aSubValues, false};
  SHOWLINES(NANOVAOUT(r, n, false));
  ErrorBars(r.cells, n);
  return true;
}

}  // namespace kv::stats::compare
