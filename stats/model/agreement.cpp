// Agreement and reliability: Cohen's and Fleiss' kappa, the concordance correlation, the intraclass
// correlation, the Bland-Altman limits and Cronbach's alpha with the item correlations.
#include <algorithm>
#include <cmath>
#include <set>

#include "platform/xbase/valuefuncs.h"
#include "common/globals.h"
#include "platform/sys/restrict_alarm.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/kappa.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"
#include "stats/core/select_keywords.h"
#include "stats/core/shared_tests.h"
#include "stats/model/model.h"

namespace kv::stats::model {

namespace xb = kv::xbase;
using kv::common::AVAR;

namespace {

// The subject phrase of the association decisions.
void AssociationPhrase() {
  // Writes into the shared message table, so MSG(33) reads this association phrase. CONCORDOUT and
  // INTRACLASSOUT each call this just before they read MSG(33); if either call were dropped, the
  // slot would keep whatever text another caller last put there.
  kv::common::AMSG_[33] = L(" 비교 변수 간에 통계적으로 유의한 연관성(일치)이 ", " The association between two variables is ");
}

}  // namespace

// ---- Fleiss' kappa ------------------------------------------------------------------------------------------------

TFleiss FLEISSCOMPUTE(const std::vector<std::vector<double>>& aCounts, int m) {
  TFleiss s;
  // N is the number of subjects (rows). The category count k is taken from the first row, so every
  // row must be as wide as the first.
  const double N = static_cast<double>(aCounts.size());
  const std::size_t k = aCounts.empty() ? 0 : aCounts[0].size();
  const double mm = m;
  // D counts ordered pairs of ratings within subjects over all subjects. Example: 10 subjects and
  // 3 raters give D = 10 · 3 · 2 = 60.
  const double D = N * mm * (mm - 1);
  double sq = 0;
  std::vector<double> colSum(k, 0);
  for (const auto& row : aCounts) {
    for (std::size_t j = 0; j < k; ++j) {
      sq += row[j] * row[j];
      colSum[j] += row[j];
    }
  }
  // The mean agreement per subject is (Σ n_ij² − N m) / D, which is Σ n_ij² / D − 1/(m − 1).
  // Example: one subject whose 3 ratings all fall in one category has Σ = 9 and D = 6, so pBar =
  // 1.5 − 0.5 = 1.
  const double pBar = XDIV(sq, D) - 1 / (mm - 1);
  double pe = 0, spq = 0, spqqp = 0;
  std::vector<double> p(k), q(k);
  for (std::size_t j = 0; j < k; ++j) {
    // p_j is category j's share of all N·m ratings. pe = Σ p_j² is the agreement expected by
    // chance, and the sums of p q and p q (q − p) feed the overall standard error.
    p[j] = XDIV(colSum[j], N * mm);
    q[j] = 1 - p[j];
    pe += p[j] * p[j];
    spq += p[j] * q[j];
    spqqp += p[j] * q[j] * (q[j] - p[j]);
  }
  // When one category holds every rating, pe is 1 and the denominator 1 − pe of kappa is zero. The
  // result then goes back with lDefined false and nothing else filled in.
  if (pe >= 1) {
    s.lDefined = false;
    return s;
  }
  // se0 is the standard error under no agreement. It is shared by every category's z and interval,
  // and it scales the overall standard error.
  s.se0 = std::sqrt(XDIV(2, D));
  for (std::size_t j = 0; j < k; ++j) {
    double dis = 0;
    for (const auto& row : aCounts) dis += row[j] * (mm - row[j]) / mm;
    // A category's kappa is 1 less its within-subject disagreement, Σ n_ij (m − n_ij) / m, over
    // the disagreement expected from p_j q_j.
    const double kj = 1 - XDIV(dis, N * (mm - 1) * p[j] * q[j]);
    const double zj = XDIV(kj, s.se0);
    s.aCategory.push_back({kj, zj, Z_2P(std::fabs(zj)), kj - 1.96 * s.se0, kj + 1.96 * s.se0});
  }
  s.kappa = (pBar - pe) / (1 - pe);
  // The overall standard error is se0 / Σpq · √((Σpq)² − Σ pq(q − p)). The radicand is clamped at
  // 0 so that a slightly negative value from rounding does not yield NaN.
  s.se = XDIV(s.se0, spq) * std::sqrt(std::max(0.0, spq * spq - spqqp));
  s.z = XDIV(s.kappa, s.se);
  s.p = Z_2P(std::fabs(s.z));
  s.lower = s.kappa - 1.96 * s.se;
  s.upper = s.kappa + 1.96 * s.se;
  return s;
}

TLines FLEISSOUT(const TFleiss& s, const std::vector<std::string>& aCategories) {
  TLines o;
  o.Add(CenterTitle(L("KAPPA 검정법", "Kappa Test")));
  o.Blank(2);
  o.Add(L("[Kappa 통계표]", "Kappa Statistic"));
  o.Blank(2);
  o.Add(L("판정항목       Kappa        표준오차       Z Value         95% 신뢰구간       확   률",
          "Category       Kappa          S.E.         Z Value         95% CI             P Value"));
  o.Add(RULE(88));
  for (std::size_t j = 0; j < s.aCategory.size(); ++j) {
    const auto& c = s.aCategory[j];
    // Category rows print se0 as their standard error, while the overall row below prints s.se.
    o.Add(PADTO(aCategories[j], 15) + KAPPACELLS(c.kappa, 8, s.se0, 5, c.z, c.lower, c.upper, 6, c.p));
  }
  o.Add(RULE(88));
  o.Add(PADTO(L("전 체", "Overall"), 15) + KAPPACELLS(s.kappa, 8, s.se, 5, s.z, s.lower, s.upper, 6, s.p));
  o.Blank(2);
  // The agreement decision is two-sided at 5 %: message 26 when |z| exceeds 1.96, otherwise 27.
  o.Add(MSG(22) + L(" 판정 일치가 통계적으로 의의가 ", " The level of agreement is ") + MSG(std::fabs(s.z) > 1.96 ? 26 : 27));
  return o;
}

bool KAPPAPROC(const std::vector<std::string>& aFields) {
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aFields.size() < 2) return false;
  TAreaState keep(*area);
  const auto rows = TEXTROWS(*area, aFields);
  // cats is a sorted set of the distinct non-empty ratings in all fields. Because aCats is sorted
  // and holds every rating, lower_bound in pos finds each value's exact column.
  std::set<std::string> cats;
  std::size_t nValues = 0;
  for (const auto& r : rows) {
    for (const std::string& v : r) {
      if (v.empty()) continue;
      cats.insert(v);
      ++nValues;
    }
  }
  // Fewer than two non-empty ratings in the whole selection leave nothing to analyse.
  if (nValues < 2) {
    MSGALERT(L("측정 항목이 부족합니다.", "No rating category to analyze!"), MSG(57));
    return false;
  }
  const std::vector<std::string> aCats(cats.begin(), cats.end());
  const auto pos = [&](const std::string& v) {
    return static_cast<std::size_t>(std::lower_bound(aCats.begin(), aCats.end(), v) - aCats.begin());
  };
  const std::size_t k = aCats.size();
  // Two raters go to Cohen's kappa on a k × k table: rows are the first field's rating, columns
  // the second's. A record counts only when both ratings are present.
  if (aFields.size() == 2) {
    std::vector<std::vector<double>> table(k, std::vector<double>(k, 0));
    for (const auto& r : rows) {
      if (!r[0].empty() && !r[1].empty()) table[pos(r[0])][pos(r[1])] += 1;
    }
    return KAPPASTAT(aCats, table);
  }
  // Every subject is rated by every rater: a record with an empty rating takes no part, so that each row
  // holds m ratings as the statistic assumes.
  std::vector<std::vector<double>> counts;
  for (const auto& r : rows) {
    if (std::any_of(r.begin(), r.end(), [](const std::string& v) { return v.empty(); })) continue;
    // Each kept record becomes one row of counts per category. Its counts sum to the number of
    // fields, which is the m passed to FLEISSCOMPUTE.
    counts.emplace_back(k, 0);
    for (const std::string& v : r) counts.back()[pos(v)] += 1;
  }
  // Records above kMaxSample are refused (alert 43), and fewer than two kept records are refused
  // (alert 42).
  if (counts.size() > static_cast<std::size_t>(kMaxSample)) {
    ALERTSTAT(43);
    return false;
  }
  if (counts.size() < 2) {
    ALERTSTAT(42);
    return false;
  }
  // A category given only in records that take no part has no column of its own: its kappa would be
  // a division by zero.
  std::vector<std::string> used;
  std::vector<std::size_t> keepCols;
  for (std::size_t j = 0; j < k; ++j) {
    double sum = 0;
    for (const auto& row : counts) sum += row[j];
    if (sum > 0) {
      used.push_back(aCats[j]);
      keepCols.push_back(j);
    }
  }
  // Each row is cut to the kept columns in their original order, so column j lines up with
  // used[j], the label FLEISSOUT prints for it.
  for (auto& row : counts) {
    std::vector<double> kept;
    for (std::size_t j : keepCols) kept.push_back(row[j]);
    row = std::move(kept);
  }
  // m is the number of rating fields, which is also each kept row's total.
  const TFleiss s = FLEISSCOMPUTE(counts, static_cast<int>(aFields.size()));
  // Undefined means a single category took every rating. A message is shown and no page is
  // produced.
  if (!s.lDefined) {
    MSGINFO(L("통계적 확률을 구할 수 없습니다.", "Probability could not be calculated"), "");
    return false;
  }
  SHOWLINES(FLEISSOUT(s, used), true);
  return true;
}

// ---- concordance correlation ----------------------------------------------------------------------------------------

TConcord CONCORDCOMPUTE(const std::vector<double>& x, const std::vector<double>& y) {
  TConcord s;
  s.n = static_cast<double>(x.size());
  // PAIRSUMS supplies the corrected sums of squares and cross products. A refusal status from it
  // is passed straight back without computing rc.
  const TPairSums sums = PAIRSUMS(x, y);
  if (sums.status != TCorrStatus::Ok) {
    s.status = sums.status;
    return s;
  }
  const double sxx = sums.qx, syy = sums.qy, sxy = sums.qxy;
  const double d = MEANDIFF(MOMENTS(x), MOMENTS(y));
  // rc = 2 s_xy / (s_x² + s_y² + d²), with every term multiplied by n − 1. Example: when y equals
  // x, d = 0 and sxx = syy = sxy, so rc = 1. The clamp keeps rounding inside [−1, 1].
  s.rc = std::clamp(2 * sxy / (sxx + syy + (s.n - 1) * d * d), -1.0, 1.0);
  // A perfect agreement (or inversion) has no finite z: it prints as 999 with its sign.
  s.z = std::fabs(s.rc) >= 1 ? std::copysign(999.0, s.rc) : 0.5 * std::log((1 + s.rc) / (1 - s.rc));
  // The P value is two-sided, taken from |z| on the Fisher transform of rc.
  s.p = Z_2P(std::fabs(s.z));
  return s;
}

TLines CONCORDOUT(const TConcord& s, const std::string& cField1, const std::string& cField2) {
  TLines o;
  o.Add(CenterTitle("Concordance Correlation"));
  o.Blank();
  o.Add(MSG(31) + " " + cField1 + L(" 와 ", " and ") + cField2);
  o.Add(RULE());
  o.Blank();
  o.Add(MSG(32) + INUM(static_cast<long long>(s.n)));
  o.Blank();
  o.Add(MSG(36) + " r = " + NUM(s.rc, 4));
  o.Blank();
  o.Add(MSG(28) + " z = " + PADTO(NUM(s.z, 2), 27));
  o.Blank();
  o.Add(MSG(25) + " Z = " + PADTO("1.96", 16) + MSG(21) + " P = " + NUM(s.p, 4));
  o.Blank(2);
  AssociationPhrase();
  // The decision compares z, with its sign, against 1.96.
  o.Add(MSG(22) + MSG(33) + MSG(s.z > 1.96 ? 26 : 27));
  return o;
}

bool CONCORRPROC(const std::vector<std::string>& aFields) {
  const auto pair = SAMPLEPAIR(aFields);
  // A missing pair or a refused pair status ends the run before anything is computed.
  if (!pair || CORRREFUSED(pair->status, false)) return false;
  const std::vector<double>& x = pair->a;
  const std::vector<double>& y = pair->b;
  const TConcord s = CONCORDCOMPUTE(x, y);
  if (CORRREFUSED(s.status, true)) return false;
  SHOWLINES(CONCORDOUT(s, aFields[0], aFields[1]));
  // Scatter chart of the two fields, the first on the x axis.
  XLCHART("XL_SCATTER", {CHARTTEXT(aFields[0]), CHARTTEXT(aFields[1]), CHARTLIST({CHARTNUMS(x), CHARTNUMS(y)}),
                         CHARTTEXT(L("상관 분석", "Correlation"))});
  return true;
}

// ---- intraclass correlation ---------------------------------------------------------------------------------------

TIntraclass INTRACLASSCOMPUTE(const std::vector<std::vector<double>>& aRows, std::size_t k) {
  TIntraclass s;
  const double n = static_cast<double>(aRows.size());
  s.n = n;
  s.k = static_cast<double>(k);
  // Two fields need at least 3 subjects and more fields need at least 2, so that the degrees of
  // freedom of the chosen model stay positive.
  if (aRows.size() <= (k == 2 ? 2u : 1u)) {
    s.status = TCorrStatus::TooFew;
    return s;
  }
  // Sums of squares about the grand mean, so that values near 1e6 keep their digits; every deviation and
  // difference of means through the kit's exact means (DEVIATION, MEANDIFF), so that values near 1e12 keep
  // the digits of their spread too.
  std::vector<double> values;
  std::vector<TMoments> rows, cols;
  for (const auto& r : aRows) {
    // Only a row's first k values are used, both for the grand mean and for its subject's mean.
    values.insert(values.end(), r.begin(), r.begin() + static_cast<std::ptrdiff_t>(k));
    rows.push_back(MOMENTS(std::vector<double>(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(k))));
  }
  const TMoments grand = MOMENTS(values);
  double ssSubjects = 0, ssRaters = 0;
  // ssSubjects = k · Σ (subject mean − grand mean)², computed through MEANDIFF so that large
  // values keep their digits.
  for (const TMoments& r : rows) ssSubjects += s.k * MEANDIFF(r, grand) * MEANDIFF(r, grand);
  for (std::size_t j = 0; j < k; ++j) {
    cols.push_back(MOMENTS(COLUMNOF(aRows, j)));
    const TMoments& mj = cols.back();
    // ssRaters = n · Σ (rater mean − grand mean)².
    ssRaters += n * MEANDIFF(mj, grand) * MEANDIFF(mj, grand);
    s.aMeans.push_back(mj.mean);
    // The half-width of each rater mean's 95 % interval is t(n − 1) · se. It is only used for the
    // error-bar chart.
    s.aHalf.push_back(T_095(n - 1) * mj.se);
  }
  // The error from its own deviations (value less its subject's and its rater's means plus the grand
  // mean): the total less the other two sums is a difference of numbers near 1e16 on data near 1e6.
  double ssError = 0;
  for (std::size_t i = 0; i < aRows.size(); ++i) {
    for (std::size_t j = 0; j < k; ++j) {
      // The residual is x − subject mean − rater mean + grand mean, built as (x − subject mean) −
      // (rater mean − grand mean).
      const double e = DEVIATION(aRows[i][j], rows[i]) - MEANDIFF(cols[j], grand);
      ssError += e * e;
    }
  }
  const double msSubjects = ssSubjects / (n - 1);
  if (k == 2) {
    // One-way model: raters and error together are the variation within a subject.
    s.df2 = (s.k - 1) * (n - 1) + (s.k - 1);
    const double msWithin = (ssError + ssRaters) / s.df2;
    if (msWithin <= 0) {
      s.status = TCorrStatus::Constant;
      return s;
    }
    s.f = msSubjects / msWithin;
    // In the one-way form, (MSb − MSw)/(MSb + (k − 1) MSw) becomes (F − 1)/(F + 1) once k = 2.
    s.icc = (s.f - 1) / (s.f + 1);
  } else {
    s.df2 = (s.k - 1) * (n - 1);
    const double msError = ssError / s.df2, msRaters = ssRaters / (s.k - 1);
    if (msError <= 0) {
      s.status = TCorrStatus::Constant;
      return s;
    }
    s.f = msSubjects / msError;
    // Two-way form: the rater variance enters the denominator through k (MSr − MSe)/n, while F
    // still compares subjects with the error.
    s.icc = (msSubjects - msError) / (msSubjects + (s.k - 1) * msError + s.k * (msRaters - msError) / n);
  }
  s.df1 = n - 1;
  // df1 = n − 1 in both models. fc is the 5 % critical value printed beside the P value.
  s.p = F_P(s.f, s.df1, s.df2);
  s.fc = F5_SCORE(s.df1, s.df2, 0.05);
  return s;
}

TLines INTRACLASSOUT(const TIntraclass& s, const std::vector<std::string>& aFields) {
  TLines o;
  o.Add(CenterTitle("Intraclass Correlation"));
  o.Blank();
  if (aFields.size() == 2) {
    o.Add(MSG(31) + " " + aFields[0] + L(" 와 ", " and ") + aFields[1]);
  } else {
    // With more than two fields, only the first and last names are shown, as a range.
    o.Add(MSG(31) + aFields.front() + L(" 부터 ", " To ") + aFields.back());
  }
  o.Blank();
  o.Add(MSG(32) + INUM(static_cast<long long>(s.n)));
  o.Blank();
  o.Add(MSG(36) + " r = " + NUM(s.icc, 4));
  o.Blank();
  o.Add(MSG(28) + " F = " + PADTO(NUM(s.f, 2), 27));
  o.Blank();
  o.Add(MSG(25) + " F = " + PADTO(NUM(s.fc, 2), 16) + MSG(21) + " P = " + NUM(s.p, 4));
  o.Blank(2);
  AssociationPhrase();
  // The decision is judged on the P value at 5 %.
  o.Add(MSG(22) + MSG(33) + MSG(s.p < 0.05 ? 26 : 27));
  return o;
}

bool INTRACORRPROC(const std::vector<std::string>& aFields) {
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aFields.size() < 2) return false;
  TAreaState keep(*area);
  std::vector<std::vector<double>> rows;
  // Rows are read into rows, and a refused read stops the run before any computing.
  if (CORRREFUSED(SAMPLEROWS(*area, aFields, 0, rows), false)) return false;
  const TIntraclass s = INTRACLASSCOMPUTE(rows, aFields.size());
  if (CORRREFUSED(s.status, aFields.size() == 2)) return false;
  SHOWLINES(INTRACLASSOUT(s, aFields));
  if (aFields.size() == 2) {
    XLCHART("XL_SCATTER", {CHARTTEXT(aFields[0]), CHARTTEXT(aFields[1]),
                           CHARTLIST({CHARTNUMS(COLUMNOF(rows, 0)), CHARTNUMS(COLUMNOF(rows, 1))}), CHARTTEXT(L("상관 분석", "Correlation"))});
  } else {
    xb::ValueArray bars;
    // One error bar per field: the rater mean and its 95 % half-width, both rounded to 2 decimals.
    for (std::size_t j = 0; j < aFields.size(); ++j) bars.push_back(CHARTNUMS({ROUND(s.aMeans[j], 2), ROUND(s.aHalf[j], 2)}));
    XLCHART("XL_EBAR", {CHARTLIST(std::move(bars)), CHARTTEXTS(aFields), CHARTNUM(3)});
  }
  return true;
}

// ---- Bland-Altman -------------------------------------------------------------------------------------------------

TBland BLANDCOMPUTE(const std::vector<double>& x1, const std::vector<double>& x2) {
  TBland s;
  s.n = static_cast<double>(x1.size());
  // Fewer than 3 pairs are refused before anything is computed.
  if (x1.size() < 3) {
    s.status = TCorrStatus::TooFew;
    return s;
  }
  std::vector<double> d;
  for (std::size_t i = 0; i < x1.size(); ++i) {
    // Differences are taken as first field minus second, and each average is the pair's midpoint.
    // These are the plot's y and x.
    d.push_back(x1[i] - x2[i]);
    s.aAverage.push_back((x1[i] + x2[i]) / 2);
  }
  s.a = MOMENTS(x1);
  s.b = MOMENTS(x2);
  s.d = MOMENTS(d);
  // Identical differences have zero SD, which leaves no limits, so the result is refused as
  // Constant.
  if (s.d.sd <= 0) {
    s.status = TCorrStatus::Constant;
    return s;
  }
  s.aDiff = d;
  // The limits are the mean difference ± 2 SD. Example: mean 0.5 and SD 1.2 give −1.9 to 2.9.
  s.lower = s.d.mean - 2 * s.d.sd;
  s.upper = s.d.mean + 2 * s.d.sd;
  return s;
}

TLines BLANDOUT(const TBland& s, const std::vector<std::string>& aFields, const std::vector<double>& x1,
                const std::vector<double>& x2, int nDec1, int nDec2) {
  TLines o;
  o.Add(CenterTitle("Bland-Altman Method"));
  o.Blank(2);
  o.Add(L("[기술통계값]", "[Descriptive Statistics]"));
  o.Blank();
  SAMPLEHEAD(o);
  o.Add(SAMPLEROW(aFields[0], s.n, s.a.mean, s.a.sd, s.a.se));
  o.Add(SAMPLEROW(aFields[1], s.n, s.b.mean, s.b.sd, s.b.se));
  o.Blank();
  o.Add(L("(집단간 차이)", "(Group Diff.)") + std::string(6, ' ') + CELL(s.d.mean, 2, 15) + CELL(s.d.sd, 2, 15) +
        CELL(s.d.se, 2, 15));
  o.Blank(2);
  o.Add(L("[차이값 한계점]", "[Limits for Differences]"));
  o.Blank();
  o.Add(L("상한값", "Upper limit") + "   " + PADLEFT(xb::NSTR(s.upper), 10));
  o.Add(L("하한값", "Lower limit") + "   " + PADLEFT(xb::NSTR(s.lower), 10));
  o.Blank();
  o.Add(L("해  석: 차이값들이 상한값보다 크거나 하한값보다 작을수록 측정방법의 일치도가 낮습니다.",
          "Note: If Differences larger than Upper Limit or smaller than Lower Limit exist, there is not good "
          "agreement between the two methods."));
  o.Blank(3);
  o.Add("Record        " + PADTO(aFields[0], 15) + " " + PADTO(aFields[1], 15) + " Difference ");
  o.Blank();
  // Differences print with the larger of the two fields' decimal counts.
  const int nDecD = std::max(nDec1, nDec2);
  bool lOutlier = false;
  const std::size_t n = s.aDiff.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double d = s.aDiff[i];
    // A difference counts as an outlier only when it lies strictly outside the limits.
    const bool out = d > s.upper || d < s.lower;
    lOutlier = lOutlier || out;
    // Past 50 pairs, only rows 1 to 50 print, then a blank line and the last row. Example: 80
    // pairs print 1–50 and 80. Outliers are still tracked over all pairs, so the footnote can
    // refer to rows not shown.
    if (n > 50 && i >= 50 && i + 1 < n) continue;
    if (n > 50 && i + 1 == n) o.Blank();
    o.Add(PADLEFT(INUM(static_cast<long long>(i + 1)), 3) + std::string(7, ' ') + PADLEFT(NUM(x1[i], nDec1), 10) +
          std::string(7, ' ') + PADLEFT(NUM(x2[i], nDec2), 10) + std::string(7, ' ') + PADLEFT(NUM(d, nDecD), 10) +
          (out ? " *" : ""));
  }
  o.Blank();
  if (lOutlier) o.Add("* Outlier");
  o.Blank();
  return o;
}

bool BAPROC(const std::vector<std::string>& aFields) {
  const auto pair = SAMPLEPAIR(aFields);
  if (!pair || CORRREFUSED(pair->status, false)) return false;
  const std::vector<double>& x1 = pair->a;
  const std::vector<double>& x2 = pair->b;
  const TBland s = BLANDCOMPUTE(x1, x2);
  // Every refusal, Constant included, shows the same alert 42.
  if (s.status != TCorrStatus::Ok) {
    ALERTSTAT(42);
    return false;
  }
  xb::TWorkArea& area = *ACTIVEAREA();
  const auto st = area.Struct();
  // DATAFIELD positions start at 1, while the structure array starts at 0.
  const int dec1 = st[static_cast<std::size_t>(DATAFIELD(area, aFields[0]) - 1)].dec;
  const int dec2 = st[static_cast<std::size_t>(DATAFIELD(area, aFields[1]) - 1)].dec;
  SHOWLINES(BLANDOUT(s, aFields, x1, x2, dec1, dec2));
  // The x range starts at 0, or lower when some average is negative.
  const double lo = std::min(0.0, *std::min_element(s.aAverage.begin(), s.aAverage.end()));
  const double hi = *std::max_element(s.aAverage.begin(), s.aAverage.end());
  // The plot gets the axis titles, the averages against the differences, and then the x range,
  // both limits, the mean difference and its SD.
  XLCHART("XL_BLAND", {CHARTTEXT(L("평균", "Average")), CHARTTEXT(L("차이", "Difference")), CHARTLIST({CHARTNUMS(s.aAverage), CHARTNUMS(s.aDiff)}),
                       CHARTNUMS({lo, hi, s.lower, s.upper, s.d.mean, s.d.sd}), CHARTTEXT(L("Bland-Altman 그림", "Bland-Altman Plot"))});
  return true;
}

// ---- reliability ------------------------------------------------------------------------------------------------------

TReliability CRONBACHCOMPUTE(const std::vector<std::vector<double>>& aRows, std::size_t k) {
  TReliability s;
  s.n = static_cast<double>(aRows.size());
  // Fewer rows than SIZESTATUS allows for 3 stop here with its status.
  if ((s.status = SIZESTATUS(aRows.size(), 3)) != TCorrStatus::Ok) return s;
  std::vector<std::vector<double>> cols;
  for (std::size_t j = 0; j < k; ++j) cols.push_back(COLUMNOF(aRows, j));
  std::vector<std::vector<double>> c(k, std::vector<double>(k, 0));
  double sVar = 0, sCov = 0;
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      // c is the symmetric matrix of corrected cross products, filled in the lower triangle and
      // mirrored.
      c[i][j] = c[j][i] = CROSSSUM(cols[i], cols[j]);
      // sVar sums the item variances, and sCov sums each pair's covariance once.
      if (i == j) sVar += c[i][i] / (s.n - 1);
      else sCov += c[i][j] / (s.n - 1);
    }
  }
  // Items that are all constant leave no total variance to split.
  if (sVar <= 0) {
    s.status = TCorrStatus::Constant;
    return s;
  }
  const double kk = static_cast<double>(k);
  // Total-score variance is sVar + 2·sCov. Example: two items with variance 4 and covariance 2
  // give 12, so alpha = 2 · (1 − 8/12) ≈ 0.667.
  s.alpha = kk / (kk - 1) * (1 - sVar / (sVar + 2 * sCov));
  // df = n − 2 is the degrees of freedom of the t test of each correlation, and tc is its 95 %
  // critical value.
  s.df = s.n - 2;
  s.tc = T_095(s.df);
  s.r.assign(k, std::vector<double>(k, 1));
  s.mark.assign(k, std::vector<bool>(k, false));
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      // A constant item has no correlation. Its cells hold kMarker, which CRONBACHOUT prints as a
      // dot.
      const bool none = c[i][i] <= 0 || c[j][j] <= 0;
      const double r = none ? 0.0 : std::clamp(c[i][j] / std::sqrt(c[i][i] * c[j][j]), -1.0, 1.0);
      s.r[i][j] = s.r[j][i] = none ? kMarker : r;
      // t = |r| √(df / (1 − r²)). A perfect |r| of 1 takes 999 so that it is always marked.
      const double t = std::fabs(r) >= 1 ? 999.0 : std::fabs(r * std::sqrt(s.df / (1 - r * r)));
      s.mark[i][j] = t > s.tc;
    }
  }
  return s;
}

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
TLines CRONBACHOUT(const TReliability& s, const std::vector<std::string>& aFields) {
  TLines o;
  o.Add(CenterTitle(L("신 뢰 도 분 석", "Reliability Analysis")));
  o.Blank(2);
  o.Add(L("상 관 관 계 표", "CORRELATION MATRIX"));
  o.Blank();
  std::string head = MSG(31);
  for (const std::string& f : aFields) head += " " + PADTO(f, 10).substr(0, 10);
  o.Add(head);
  for (std::size_t i = 0; i < aFields.size(); ++i) {
    std::string line = PADTO(aFields[i], 10).substr(0, 10);
    for (std::size_t j = 0; j <= i; ++j) {
      const double r = s.r[i][j];
      // A negative value prints without the leading space, since its minus sign fills that column.
      line += r == kMarker ? "   .   " : r >= 0 ? " " + NUM(r, 4) : NUM(r, 4);
      line += i == j ? "    " : s.mark[i][j] ? "*   " : "    ";
    }
    o.Add(line);
  }
  o.Blank();
  o.Add(L("숫  자: 두 변수 간의 상관계수(r)               * 표시: P < 0.05",
          "Number: Correlation Coefficient(r)             * Mark: P < 0.05"));
  o.Blank();
  o.Add(MSG(3) + ": " + PADTO(INUM(static_cast<long long>(s.n)), 5) + MSG(24) + " df = " +
        PADTO(INUM(static_cast<long long>(s.df)), 11) + MSG(25) + " t = " + NUM(s.tc, 4));
  o.Blank();
  o.Add(L("Cronbach 알파 : ", "Cronbach Alpha : ") + NUM(s.alpha, 4));
  o.Blank();
  // Reliability is called significant when alpha is at least 0.6.
  o.Add(MSG(22) + L(" 변수들 간의 신뢰도가 ", " Reliability coefficient is ") +
        (s.alpha >= 0.6 ? L("유의합니다.", "significant.") : L("유의하지 않습니다.", "not significant.")));
  o.Blank(2);
  return o;
}
KV_RESTRICT_ALARM_ON

bool RELIABILITYPROC(const std::vector<std::string>& aFields) {
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aFields.size() < 2) return false;
  TAreaState keep(*area);
  // Only records complete in every field take part.
  const TReliability s = CRONBACHCOMPUTE(COMPLETEROWS(*area, aFields), aFields.size());
  if (CORRREFUSED(s.status, false)) return false;
  SHOWLINES(CRONBACHOUT(s, aFields), true);
  return true;
}

// ---- menu entries ---------------------------------------------------------------------------------------------------

void KAPPA() {
  // KVXASK fills AVAR with the chosen fields. Kappa, intraclass correlation and reliability need
  // at least two fields, while the paired methods need exactly two.
  KVXASK("Kappa");
  if (AVAR.size() >= 2) KAPPAPROC(AVAR);
}

void CONCORR() {
  KVXASK("twoPair");
  if (AVAR.size() == 2) CONCORRPROC(AVAR);
}

void INTRACORR() {
  KVXASK("Pearson");
  if (AVAR.size() >= 2) INTRACORRPROC(AVAR);
}

void BA() {
  KVXASK("twoPair");
  if (AVAR.size() == 2) BAPROC(AVAR);
}

void RELIABILITY() {
  KVXASK("Reliable");
  if (AVAR.size() >= 2) RELIABILITYPROC(AVAR);
}

}  // namespace kv::stats::model
