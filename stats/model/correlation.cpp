// The correlation family: Pearson's r with its Fisher interval, the correlation matrix, Spearman's and
// Kendall's rank correlations, the partial correlation with one control field, and the wizard that
// chooses among them.
//
// Sums of squares and cross products are taken about the means: the n Sxx - Sx^2 form of a desk
// calculator loses every digit for values near 1e6, and gives a constant field a small non-zero variance.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/sys/cp949.h"
#include "common/files.h"
#include "common/globals.h"
#include "platform/sys/restrict_alarm.h"
#include "stats/core/chart_seam.h"
#include "stats/core/companion.h"
#include "stats/core/critical_values.h"
#include "stats/core/crosstab.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/report_reader.h"
#include "stats/core/run_status.h"
#include "stats/core/select_checks.h"
#include "stats/core/select_keywords.h"
#include "stats/model/model.h"

namespace kv::stats::model {

namespace xb = kv::xbase;
using kv::common::AVAR;

namespace {

// r from the corrected sums, kept inside -1..1 against rounding.
double Corr(double qxy, double qx, double qy) { return std::clamp(qxy / std::sqrt(qx * qy), -1.0, 1.0); }

// "Variable: " + field 1 + " and " + field 2.
std::string PairLine(const std::string& a, const std::string& b) { return MSG(31) + " " + a + L(" 와 ", " and ") + b; }

// The decision line: correlated (positively or negatively) when the test says so.
std::string DecisionLine(bool lSignificant, double r) {
  // Message 38 or 39 is picked by the sign of r only when the test is significant. A significant r
  // of exactly 0 would take 39, and a result that is not significant takes 41 whatever its sign.
  return MSG(30) + MSG(37) + (lSignificant ? MSG(r > 0 ? 38 : 39) + MSG(40) : MSG(41));
}

// t of r on df degrees of freedom; 999 for a perfect correlation.
double TOfR(double r, double df) { return std::fabs(r) >= 1 ? 999.0 : r * std::sqrt(df / (1 - r * r)); }

// The t test of r: t with its degrees of freedom, the critical value with P, and the decision.
void TBlock(TLines& o, double t, double df, double tc, double p, double r) {
  o.Add(MSG(28) + " t = " + PADTO(NUM(t, 4), 27) + MSG(24) + " df = " + INUM(static_cast<long long>(df)));
  o.Blank();
  o.Add(MSG(25) + " t = " + PADTO(NUM(tc, 4), 16) + MSG(21) + " P = " + NUM(p, 4));
  o.Blank(2);
  // Significance needs |t| strictly above the critical value, so a t equal to tc is reported as
  // not correlated.
  o.Add(DecisionLine(std::fabs(t) > tc, r));
}

// x becomes the first series and y the second, so callers choose the axes by the order of the
// arguments.
xb::Value Scatter(const std::vector<double>& x, const std::vector<double>& y) {
  return CHARTLIST({CHARTNUMS(x), CHARTNUMS(y)});
}

// The head of a rank-correlation page: title, fields, sample size, the exact test against the table's 5%
// value when the sample is small enough to have one, and the first line of the large-sample block.
void RankHead(TLines& o, const std::string& cName, const std::string& cCoef, const std::string& cField1,
              const std::string& cField2, double n, const std::string& cSym, double value,
              const std::optional<double>& crit) {
  o.Add(CenterTitle(cName + " " + L("순위상관 분석", "Rank Correlation")));
  o.Blank();
  o.Add(MSG(31) + cField1 + L(" 와 ", " and ") + cField2);
  o.Add(RULE());
  o.Blank();
  o.Add(cCoef);
  o.Blank();
  o.Add(MSG(32) + INUM(static_cast<long long>(n)));
  o.Blank(2);
  const std::string statLine = MSG(36) + " " + cSym + " = " + NUM(value, 4);
  if (crit) {
    // Unlike the t tests, the exact small-sample test counts a statistic equal to the table value
    // as significant.
    const bool sig = std::fabs(value) >= *crit;
    o.Add(L("[소표본 정밀검정]", "[Small Samples]"));
    o.Blank();
    o.Add(statLine);
    o.Blank();
    // Only the 5% table value is known here, so P is shown as a bound against 0.05 rather than as
    // a number.
    o.Add(MSG(25) + " " + cSym + " = " + PADTO(NUM(*crit, 4), 15) + MSG(21) + " P " + (sig ? " < " : " >= ") + "0.05");
    o.Blank();
    o.Add(DecisionLine(sig, value));
    o.Blank(2);
  }
  // This header is always printed, and the caller appends its own large-sample test lines after
  // RankHead returns.
  o.Add(L("[대표본 근사검정]", "[Large Samples]"));
  o.Blank();
  o.Add(statLine);
  o.Blank();
}

}  // namespace

// ---- the sample and the refusals -------------------------------------------------------------------------

TCorrStatus SIZESTATUS(std::size_t n, std::size_t nMin) {
  // Too few is checked before too many. A count equal to nMin passes, and only counts above
  // kMaxSample are refused as too many.
  if (n < nMin) return TCorrStatus::TooFew;
  return n > static_cast<std::size_t>(kMaxSample) ? TCorrStatus::TooMany : TCorrStatus::Ok;
}

// Returns true when the status refuses the run, after telling the user. TooFew with lTooFewBox set
// gets the info box with messages 42 and 57. Every other refusal, Constant included, goes to
// ALERTSTAT, with 43 for TooMany and 42 otherwise.
bool CORRREFUSED(TCorrStatus s, bool lTooFewBox) {
  if (s == TCorrStatus::Ok) return false;
  if (s == TCorrStatus::TooFew && lTooFewBox) MSGINFO(MSG(42), MSG(57));
  else ALERTSTAT(s == TCorrStatus::TooMany ? 43 : 42);
  return true;
}

TCorrStatus SAMPLEROWS(xb::TWorkArea& area, const std::vector<std::string>& aFields, std::size_t nMin,
                       std::vector<std::vector<double>>& aRows) {
  // aRows is overwritten before the count is judged, so the caller holds the rows even when the
  // status refuses them.
  aRows = COMPLETEROWS(area, aFields);
  return SIZESTATUS(aRows.size(), nMin);
}

std::optional<TSamplePair> SAMPLEPAIR(const std::vector<std::string>& aFields, std::size_t nMin) {
  xb::TWorkArea* area = ACTIVEAREA();
  // No active area, or fewer than two fields, gives nullopt, which callers treat as a quiet
  // refusal. More than two fields are accepted, but only the first two are read.
  if (area == nullptr || aFields.size() < 2) return std::nullopt;
  TAreaState keep(*area);
  std::vector<std::vector<double>> rows;
  TSamplePair pair;
  pair.status = SAMPLEROWS(*area, {aFields[0], aFields[1]}, nMin, rows);
  // The comma joins two assignments. On any refusal a and b stay empty, so callers must check
  // status before using them.
  if (pair.status == TCorrStatus::Ok) pair.a = COLUMNOF(rows, 0), pair.b = COLUMNOF(rows, 1);
  return pair;
}

TPairSums PAIRSUMS(const std::vector<double>& x, const std::vector<double>& y) {
  TPairSums s;
  // Two pairs or fewer are refused before any sum is taken, since the t test of r runs on n - 2
  // degrees of freedom.
  if (x.size() <= 2) {
    s.status = TCorrStatus::TooFew;
    return s;
  }
  s.qx = CROSSSUM(x, x);
  s.qy = CROSSSUM(y, y);
  s.qxy = CROSSSUM(x, y);
  // A zero corrected sum of squares means the field has no variance and r would divide by zero.
  // qxy is still filled, so callers must check status first.
  if (s.qx <= 0 || s.qy <= 0) s.status = TCorrStatus::Constant;
  return s;
}

// ---- Pearson ------------------------------------------------------------------------------------------------

TPearson PEARSONCOMPUTE(const std::vector<double>& x, const std::vector<double>& y) {
  TPearson s;
  s.n = static_cast<double>(x.size());
  const TPairSums sums = PAIRSUMS(x, y);
  if (sums.status != TCorrStatus::Ok) {
    s.status = sums.status;
    return s;
  }
  const double qx = sums.qx, qy = sums.qy, qxy = sums.qxy;
  // Corr divides the cross product by the root of the product of the two sums of squares, clamping
  // rounding drift into -1..1.
  s.r = Corr(qxy, qx, qy);
  s.df = s.n - 2;
  // t = r * sqrt(df / (1 - r^2)). For r = 0.5 and df = 10 that is 0.5 * sqrt(13.33) = 1.826.
  s.t = TOfR(s.r, s.df);
  // For |r| = 1 the Fisher transform is infinite, so the interval collapses onto r itself.
  if (std::fabs(s.r) >= 1) {
    s.lo = s.hi = s.r;
  } else {
    // With three pairs the half-width divides by zero, which yields 0: both bounds are r.
    const double z = 0.5 * std::log((1 + s.r) / (1 - s.r));
    // Fisher's z is atanh(r), the half-width is 1.96 / sqrt(n - 3), and tanh maps both bounds
    // back. For r = 0.5 and n = 28: z = 0.549, h = 0.392, and the interval is 0.156 ~ 0.736.
    const double h = XDIV(1.96, std::sqrt(s.n - 3));
    s.lo = std::tanh(z - h);
    s.hi = std::tanh(z + h);
  }
  // The critical value and P use the same degrees of freedom as t, and P is taken on |t|.
  s.tc = T_095(s.df);
  s.p = T_2P(std::fabs(s.t), s.df);
  return s;
}

TLines PEARSONOUT(const TPearson& s, const std::string& cField1, const std::string& cField2) {
  TLines o;
  o.Add(CenterTitle(L("피어슨 상관분석", "Pearson Correlation")));
  o.Blank();
  o.Add(PairLine(cField1, cField2));
  o.Add(RULE());
  o.Blank();
  o.Add(MSG(32) + INUM(static_cast<long long>(s.n)));
  o.Blank();
  o.Add(MSG(36) + " r = " + PADTO(NUM(s.r, 4), 27) + "95% CI: " + NUM(s.lo, 4) + " ~ " + NUM(s.hi, 4));
  o.Blank();
  TBlock(o, s.t, s.df, s.tc, s.p, s.r);
  return o;
}

bool TWO_CORR(const std::vector<std::string>& aVars, bool lReport) {
  // Uses SAMPLEPAIR's default minimum count, and a sample refusal gets an alert. The compute
  // refusal below passes true, so two pairs or fewer get the info box instead, while a constant
  // field still gets the alert.
  const auto pair = SAMPLEPAIR(aVars);
  if (!pair || CORRREFUSED(pair->status, false)) return false;
  // y is the first chosen field and x the second. r is symmetric, but the chart puts the second
  // field's values on the first series.
  const std::vector<double>& y = pair->a;
  const std::vector<double>& x = pair->b;
  const TPearson s = PEARSONCOMPUTE(x, y);
  if (CORRREFUSED(s.status, true)) return false;
  // The return value is lReport, not success: with no report requested the chart is still drawn
  // and false comes back.
  if (lReport) SHOWLINES(PEARSONOUT(s, aVars[0], aVars[1]));
  XLCHART("XL_SCATTER", {CHARTTEXT(aVars[1]), CHARTTEXT(aVars[0]), Scatter(x, y), CHARTTEXT(L("상관 분석", "Correlation"))});
  return lReport;
}

// ---- correlation matrix ------------------------------------------------------------------------------------

TCorrMatrix CORRMATRIX(const std::vector<std::vector<double>>& aRows, std::size_t m) {
  // The matrix needs at least three complete rows. Every field is read from the same rows, so one
  // n and one df serve all pairs.
  TCorrMatrix s;
  s.n = static_cast<double>(aRows.size());
  if ((s.status = SIZESTATUS(aRows.size(), 3)) != TCorrStatus::Ok) return s;
  std::vector<std::vector<double>> cols;
  // Columns are taken once here and reused for every pair; m must not exceed the width of a row.
  for (std::size_t j = 0; j < m; ++j) cols.push_back(COLUMNOF(aRows, j));
  std::vector<double> var(m);
  for (std::size_t j = 0; j < m; ++j) var[j] = CROSSSUM(cols[j], cols[j]);
  s.df = s.n - 2;
  s.tc = T_095(s.df);
  // Only the lower triangle is computed, and each value is mirrored. P starts at 1 and marks start
  // at false, which the diagonal keeps.
  s.r.assign(m, std::vector<double>(m, 0));
  s.p.assign(m, std::vector<double>(m, 1));
  s.mark.assign(m, std::vector<bool>(m, false));
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      // A field with no variance puts kMarker in its whole row and column, the diagonal included,
      // instead of a coefficient.
      if (var[i] <= 0 || var[j] <= 0) {
        s.r[i][j] = s.r[j][i] = kMarker;
      } else {
        s.r[i][j] = s.r[j][i] = i == j ? 1.0 : Corr(CROSSSUM(cols[i], cols[j]), var[i], var[j]);
      }
      if (i == j) continue;
      // A field without variance counts as r = 0: no mark, P = 1.
      const double r = s.r[i][j] == kMarker ? 0.0 : s.r[i][j];
      // The mark and P both work from |t|, so a negative and a positive r of the same size are
      // judged alike. A perfect pair gets t = 999.
      const double t = std::fabs(TOfR(r, s.df));
      s.mark[i][j] = t > s.tc;
      s.p[i][j] = T_2P(t, s.df);
    }
  }
  return s;
}

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
TLines CORRMATRIXOUT(const TCorrMatrix& s, const std::vector<std::string>& aFields) {
  const std::size_t m = aFields.size();
  TLines o;
  o.Add(CenterTitle(L("상   관   분   석", "Correlation")));
  o.Blank();
  o.Add(RULE());
  o.Blank();
  o.Add(L("상 관 관 계 표", "CORRELATION MATRIX"));
  o.Blank();
  std::string head = MSG(31);
  // Padding and then cutting makes every name exactly ten characters, so the columns line up
  // whatever the length of the field name.
  for (const std::string& f : aFields) head += " " + PADTO(f, 10).substr(0, 10);
  o.Add(head);
  for (std::size_t i = 0; i < m; ++i) {
    std::string line = PADTO(aFields[i], 10).substr(0, 10), pline(10, ' ');
    for (std::size_t j = 0; j <= i; ++j) {
      const double r = s.r[i][j];
      // Non-negative values get a leading space to match the width of a minus sign, and a field
      // without variance prints a dot.
      line += r == kMarker ? "   .   " : r >= 0 ? " " + NUM(r, 4) : NUM(r, 4);
      line += i == j ? "    " : s.mark[i][j] ? "*   " : "    ";
      // The diagonal gets spaces in the P line, so later P values stay under their r values.
      pline += i == j ? "    " : "(" + NUM(s.p[i][j], 4) + ")   ";
    }
    o.Add(line);
    o.Add(pline);
  }
  o.Blank();
  o.Add(L("숫  자:   상관계수(r)                * 표시: P < 0.05", "Number: Correlation Coefficient(r)   * Mark: P < 0.05"));
  o.Add("          ( P value )   ");
  o.Blank();
  // The footer gives n, the shared df and the critical t that every mark was judged against.
  o.Add(MSG(3) + ": " + PADTO(INUM(static_cast<long long>(s.n)), 5) + MSG(24) + " df = " +
        PADTO(INUM(static_cast<long long>(s.df)), 11) + MSG(25) + " t = " + NUM(s.tc, 4));
  o.Blank();
  return o;
}
KV_RESTRICT_ALARM_ON

bool CORR_K(const std::vector<std::string>& aFields) {
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aFields.size() < 2) return false;
  TAreaState keep(*area);
  // The same rows feed the matrix and the charts, so the charted points are exactly the records
  // that were tested.
  const auto rows = COMPLETEROWS(*area, aFields);
  const TCorrMatrix s = CORRMATRIX(rows, aFields.size());
  if (CORRREFUSED(s.status, false)) return false;
  SHOWLINES(CORRMATRIXOUT(s, aFields));

  // One series per pair (j < i, in the order i = 2..m, j = 1..i-1), charted ten pairs at a time.
  const std::size_t m = aFields.size();
  std::vector<xb::Value> xs, ys;
  std::vector<std::string> xn, yn;
  std::vector<double> nums;
  for (std::size_t i = 1; i < m; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      xs.push_back(CHARTNUMS(COLUMNOF(rows, j)));
      ys.push_back(CHARTNUMS(COLUMNOF(rows, i)));
      xn.push_back(aFields[j]);
      yn.push_back(aFields[i]);
      // nums numbers the pairs from 1 across all groups, so the pairs in the second chart start at
      // 11.
      nums.push_back(static_cast<double>(nums.size() + 1));
    }
  }
  const std::size_t k = xs.size();
  // There are k = m(m - 1)/2 pairs. Five fields give 10 pairs, kind 1 and one chart; six fields
  // give 15 pairs, kind 2, and two charts of 10 and 5 pairs.
  const double kind = k <= 10 && m <= 5 ? 1 : 2;
  // A last group that would hold no pair (a count that is a multiple of ten) is not drawn.
  for (std::size_t from = 0; from < k; from += 10) {
    const std::size_t to = std::min(k, from + 10);
    // cut copies the half-open slice from..to of any of the parallel vectors, so the five lists of
    // a group stay aligned.
    const auto cut = [&](const auto& a) { return std::vector(a.begin() + static_cast<long>(from), a.begin() + static_cast<long>(to)); };
    XLCHART("XL_CORR", {CHARTLIST(cut(xs)), CHARTLIST(cut(ys)), CHARTTEXTS(cut(xn)), CHARTTEXTS(cut(yn)),
                        CHARTNUMS(cut(nums)), CHARTTEXT(L("상관 행렬", "Correlation Matrix")), CHARTNUM(static_cast<double>(m)),
                        CHARTNUM(kind)});
  }
  return true;
}

// ---- Spearman -------------------------------------------------------------------------------------------------

namespace {

// Mid-ranks of the values in their own order, and the tie sum T = sum of t^3 - t.
std::vector<double> Ranks(const std::vector<double>& a, double& nTies) {
  // Indices are sorted by value with a stable sort, so equal values keep their order. RANK then
  // ranks the sorted copy, and the loop writes each rank back to its record's position. For a =
  // {30, 10, 30}: idx = {1, 0, 2}, sorted = {10, 30, 30}, ranks {1, 2.5, 2.5}, out = {2.5, 1,
  // 2.5}, and the pair of ties adds 8 - 2 = 6 to T.
  std::vector<std::size_t> idx(a.size());
  std::iota(idx.begin(), idx.end(), 0);
  std::stable_sort(idx.begin(), idx.end(), [&](std::size_t i, std::size_t j) { return a[i] < a[j]; });
  std::vector<double> sorted;
  for (std::size_t i : idx) sorted.push_back(a[i]);
  const TRank r = RANK(sorted);
  std::vector<double> out(a.size());
  for (std::size_t k = 0; k < idx.size(); ++k) out[idx[k]] = r.aRanks[k];
  nTies = r.nTies;
  return out;
}

}  // namespace

TSpearman SPEARMANCOMPUTE(const std::vector<double>& x, const std::vector<double>& y) {
  TSpearman s;
  const double n = static_cast<double>(x.size());
  s.n = n;
  const std::vector<double> rx = Ranks(x, s.tiesX), ry = Ranks(y, s.tiesY);
  // n^3 - n - T over 12 is the sum of squared rank deviations about the mean rank, reduced for
  // ties. Five untied records give (125 - 5)/12 = 10.
  const double sx = (n * n * n - n - s.tiesX) / 12, sy = (n * n * n - n - s.tiesY) / 12;
  // Zero means every value of a field ties. For example, three equal values give T = 27 - 3 = 24
  // and sx = 0.
  if (sx * sy <= 0) {
    s.status = TCorrStatus::Constant;
    return s;
  }
  double d = 0;
  for (std::size_t i = 0; i < rx.size(); ++i) d += (rx[i] - ry[i]) * (rx[i] - ry[i]);
  // With sx = sy = 10, d = 4 gives (20 - 4)/20 = 0.8, d = 0 gives 1 and d = 40 gives -1. With no
  // ties this equals 1 - 6d/(n^3 - n).
  s.rs = std::clamp((sx + sy - d) / (2 * std::sqrt(sx * sy)), -1.0, 1.0);
  s.df = n - 2;
  // This is the same t as TOfR on n - 2 degrees of freedom, written out, and 999 again stands for
  // a perfect rank correlation.
  s.t = std::fabs(s.rs) >= 1 ? 999.0 : s.rs * std::sqrt(n - 2) / std::sqrt(1 - s.rs * s.rs);
  s.tc = T_095(s.df);
  s.p = T_2P(std::fabs(s.t), s.df);
  // The exact table covers nine pairs or fewer. Larger samples leave crit empty, and RankHead then
  // skips the small-sample block.
  if (x.size() <= 9) s.crit = SP_SCORE(static_cast<int>(x.size()));
  return s;
}

TLines SPEARMANOUT(const TSpearman& s, const std::string& cField1, const std::string& cField2) {
  TLines o;
  RankHead(o, "Spearman", "Spearman " + L("상관계수", "Correlation Coefficient"), cField1, cField2, s.n, "Rs", s.rs,
           s.crit);
  o.Add(MSG(28) + " t  = " + PADTO(NUM(s.t, 4), 26) + MSG(24) + " df = " + INUM(static_cast<long long>(s.df)));
  o.Blank();
  o.Add(MSG(25) + " t = " + PADTO(NUM(s.tc, 4), 16) + MSG(21) + " P = " + NUM(s.p, 4));
  o.Blank();
  // The large-sample decision uses only the t test, not the exact test printed above, so the two
  // blocks may disagree.
  o.Add(DecisionLine(std::fabs(s.t) > s.tc, s.rs));
  o.Blank(2);
  return o;
}

bool SPEARMAN(const std::vector<std::string>& aFields) {
  // Spearman needs at least five pairs; below that, the sample refusal is an alert.
  const auto pair = SAMPLEPAIR(aFields, 5);
  if (!pair || CORRREFUSED(pair->status, false)) return false;
  const std::vector<double>& x = pair->a;
  const std::vector<double>& y = pair->b;
  const TSpearman s = SPEARMANCOMPUTE(x, y);
  // A field whose values all tie is reported with the info box directly, not through CORRREFUSED.
  if (s.status != TCorrStatus::Ok) {
    MSGINFO(MSG(42), MSG(57));
    return false;
  }
  SHOWLINES(SPEARMANOUT(s, aFields[0], aFields[1]));
  // Unlike TWO_CORR, the first field is x here and goes on the first series.
  XLCHART("XL_SCATTER",
          {CHARTTEXT(aFields[0]), CHARTTEXT(aFields[1]), Scatter(x, y), CHARTTEXT(L("스피어만 순위상관", "Spearman Correlation"))});
  return true;
}

// ---- Kendall ---------------------------------------------------------------------------------------------------

TKendall KENDALLCOMPUTE(double tau, double n) {
  TKendall s;
  s.n = n;
  s.tau = tau;
  // z = tau / sqrt(2(2n + 5) / (9n(n - 1))). For n = 10 and tau = 0.5 this gives 0.5 * 28.46 /
  // 7.07 = 2.01.
  s.z = tau * std::sqrt(9 * n * (n - 1)) / std::sqrt(2 * (2 * n + 5));
  s.p = Z_2P(std::fabs(s.z));
  if (n <= 10) s.crit = KD_SCORE(static_cast<int>(n));
  return s;
}

TLines KENDALLOUT(const TKendall& s, const std::string& cField1, const std::string& cField2) {
  TLines o;
  RankHead(o, "Kendall", "Kendall's tau", cField1, cField2, s.n, "Tau", s.tau, s.crit);
  o.Add(MSG(28) + " Z = " + NUM(s.z, 4));
  o.Blank();
  // The large-sample critical Z is printed as fixed text. The decision uses P < 0.05 rather than
  // comparing Z with it.
  o.Add(MSG(25) + " Z = " + PADTO("1.96", 16) + MSG(21) + " P = " + NUM(s.p, 4));
  o.Blank();
  o.Add(DecisionLine(s.p < 0.05, s.tau));
  o.Blank(2);
  return o;
}

bool KENDALLPROC(const std::vector<std::string>& aFields) {
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aFields.size() < 2) return false;
  TAreaState keep(*area);
  std::vector<std::vector<double>> rows;
  // Kendall needs at least four complete pairs, and rows hold both fields.
  if (CORRREFUSED(SAMPLEROWS(*area, {aFields[0], aFields[1]}, 4, rows), false)) return false;
  // When KENDALL_T yields no value, the procedure ends without a message or a chart.
  const auto tau = KENDALL_T(rows, 2, static_cast<int>(rows.size()));
  if (!tau) return false;
  SHOWLINES(KENDALLOUT(KENDALLCOMPUTE(*tau, static_cast<double>(rows.size())), aFields[0], aFields[1]));
  XLCHART("XL_SCATTER", {CHARTTEXT(aFields[0]), CHARTTEXT(aFields[1]), Scatter(COLUMNOF(rows, 0), COLUMNOF(rows, 1)),
                         CHARTTEXT(L("켄달 순위상관", "Kendall Correlation"))});
  return true;
}

// ---- partial correlation ----------------------------------------------------------------------------------------

TPartial PARTIALCOMPUTE(const std::vector<std::vector<double>>& aRows) {
  TPartial s;
  s.n = static_cast<double>(aRows.size());
  // With three records the test has no degrees of freedom left.
  if ((s.status = SIZESTATUS(aRows.size(), 4)) != TCorrStatus::Ok) return s;
  // Columns 0 and 1 are the correlated pair, and column 2 is the control field.
  const std::vector<double> a = COLUMNOF(aRows, 0), b = COLUMNOF(aRows, 1), c = COLUMNOF(aRows, 2);
  const double qa = CROSSSUM(a, a), qb = CROSSSUM(b, b), qc = CROSSSUM(c, c);
  // Any constant field, the control included, refuses the run, since each pairwise r divides by
  // that field's sum of squares.
  if (qa <= 0 || qb <= 0 || qc <= 0) {
    s.status = TCorrStatus::Constant;
    return s;
  }
  const double r12 = Corr(CROSSSUM(a, b), qa, qb), r13 = Corr(CROSSSUM(a, c), qa, qc), r23 = Corr(CROSSSUM(b, c), qb, qc);
  // The partial r is (r12 - r13 r23) / sqrt((1 - r13^2)(1 - r23^2)). With r12 = r13 = r23 = 0.5
  // this gives 0.25 / 0.75 = 0.333. If the control correlates perfectly with either field, XDIV
  // returns 0.
  s.r = std::clamp(XDIV(r12 - r13 * r23, std::sqrt((1 - r13 * r13) * (1 - r23 * r23))), -1.0, 1.0);
  // The control field costs one more degree of freedom, so df = n - 3 and four records give df =
  // 1.
  s.df = s.n - 3;
  s.t = TOfR(s.r, s.df);
  s.tc = T_095(s.df);
  s.p = T_2P(std::fabs(s.t), s.df);
  return s;
}

TLines PARTIALOUT(const TPartial& s, const std::vector<std::string>& aFields) {
  TLines o;
  o.Add(CenterTitle(L("편상관분석", "Partial Correlation")));
  o.Blank();
  o.Add(PairLine(aFields[0], aFields[1]) + std::string(30, ' ') + L("통제변수:", "Control Variable:") + " " + aFields[2]);
  o.Add(RULE());
  o.Blank();
  o.Add(MSG(32) + INUM(static_cast<long long>(s.n)));
  o.Blank();
  o.Add(MSG(36) + " r = " + NUM(s.r, 4));
  o.Blank();
  TBlock(o, s.t, s.df, s.tc, s.p, s.r);
  return o;
}

bool CORRPARTIAL(const std::vector<std::string>& aFields) {
  xb::TWorkArea* area = ACTIVEAREA();
  // Only the first three fields are read; any more are ignored.
  if (area == nullptr || aFields.size() < 3) return false;
  TAreaState keep(*area);
  const auto rows = COMPLETEROWS(*area, {aFields[0], aFields[1], aFields[2]});
  const TPartial s = PARTIALCOMPUTE(rows);
  if (CORRREFUSED(s.status, false)) return false;
  SHOWLINES(PARTIALOUT(s, aFields));
  XLCHART("XL_XYZ", {CHARTNUMS(COLUMNOF(rows, 0)), CHARTNUMS(COLUMNOF(rows, 1)), CHARTNUMS(COLUMNOF(rows, 2)),
                     CHARTTEXT(aFields[0]), CHARTTEXT(aFields[1]), CHARTTEXT(aFields[2]), CHARTTEXT(L("상관 분석", "Correlation"))});
  return true;
}

// ---- menu entries ------------------------------------------------------------------------------------------------

void CORR() {
  const xb::Value kind = KVXASK("corr");
  // AVAR is read after the ask returns, and an empty list ends the entry without a message.
  if (AVAR.empty()) return;
  // fields is a copy, so the procedures below work on the list as it stood after the ask.
  const std::vector<std::string> fields = AVAR;
  // A numeric kind picks the test. Kind 1 runs Pearson: one pair with two fields, the matrix with
  // three or more. Any other number runs Spearman and accepts exactly two fields.
  if (kind.IsNum()) {
    if (kind.Num() == 1) {
      if (fields.size() == 2) TWO_CORR(fields);
      else CORR_K(fields);
    } else if (fields.size() == 2) {
      SPEARMAN(fields);
    } else {
      MSGALERT(L("변수를 2개씩 입력하십시오.", "Enter two variables each."), L("통계변수", "Variables"));
    }
    return;
  }
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr) return;
  if (fields.size() == 2) {
    // Two character fields: the nominal correlation of their cross table; one numeric field: nothing.
    if (FIELDTYPE(*area, fields[0]) == 'C' && FIELDTYPE(*area, fields[1]) == 'C') {
      kv::stats::CROS(fields[0], fields[1], "N", "Nominal Correlation", "");
    }
    return;
  }
  // Reached on the non-numeric path with one field or with three or more fields.
  MSGINFO(L("숫자변수 또는 두개의 문자변수를 선택하십시오.", "Enter all numeric or two character variables."),
          L("통계변수", "Variables"));
}

void PEARSON(bool lReport) {
  KVXASK("regr");
  // Only the first two chosen fields form the Pearson pair. lReport decides whether the text page
  // appears, and the chart is drawn either way.
  if (AVAR.size() >= 2) TWO_CORR(AVAR, lReport);
}

void CORRMANY() {
  KVXASK("Corr_K");
  // Two fields give a two-by-two matrix here rather than the single-pair page.
  if (AVAR.size() >= 2) CORR_K(AVAR);
}

void SM() {
  // The procedures read their own records: the check's count is all they need of it.
  KVXASK("SM", TCaseIndex::CountOnly);
  if (AVAR.size() >= 2) SPEARMAN(AVAR);
}

void KD() {
  // As in SM, only the count is asked for, and KENDALLPROC reads the complete records of the two
  // fields itself.
  KVXASK("KD", TCaseIndex::CountOnly);
  if (AVAR.size() >= 2) KENDALLPROC(AVAR);
}

void CORRPART() {
  KVXASK("Corr_P");
  // Fewer than three fields run nothing, as the partial correlation needs a pair and a control.
  if (AVAR.size() >= 3) CORRPARTIAL(AVAR);
}

}  // namespace kv::stats::model
