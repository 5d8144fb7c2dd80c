// Mantel-Haenszel over strata, dependent correlations and box-plot statistics.
#include "stats/descriptive/stratified.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/xbase/strings.h"
#include "platform/xbase/valuefuncs.h"
#include "common/globals.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"
#include "stats/core/select_checks.h"
#include "stats/core/select_keywords.h"
#include "stats/core/sort_values.h"
#include "stats/descriptive/desc_units.h"

namespace kv::stats::descriptive {

// Makes one pass over the strata, summing the Mantel-Haenszel count, its expectation and variance,
// the pooled expected cells and the odds ratio's two sums. Woolf's test and interval are derived
// only when every stratum has all four products non-zero. Example stratum a 10, b 5, c 5, d 10: T
// is 30 and E adds 15*15/30 = 7.5. V adds 15^4/(900*29) ≈ 1.94, num 100/30 and den 25/30, so this
// stratum alone gives an odds ratio of 4.
TMHResult MHCOMPUTE(const std::vector<TStratum>& aStrata) {
  TMHResult r;
  double sw = 0, swl = 0, e11 = 0, e12 = 0, e21 = 0, e22 = 0, num = 0, den = 0;
  std::vector<double> w, L;
  for (const TStratum& s : aStrata) {
    const double n1 = s.a + s.b, n2 = s.c + s.d, m1 = s.a + s.c, m2 = s.b + s.d, T = n1 + n2;
    // T - 1 divides the variance term, so a stratum of one count or none ends the run at once and
    // returns no partial sums.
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
    // A zero product leaves the log odds ratio and Woolf's weight undefined. Such a stratum still
    // adds to the chi and odds-ratio sums, but one of them switches off Woolf's test and interval
    // for all strata.
    if (s.b * s.c == 0 || s.a * s.d == 0) {
      r.lEmptyCells = true;
      continue;
    }
    // The weight is the inverse variance of the stratum's log odds ratio. For the example stratum
    // it is 1/(0.1+0.2+0.2+0.1) ≈ 1.67, with L = ln 4 ≈ 1.39.
    w.push_back(1 / (1 / s.a + 1 / s.b + 1 / s.c + 1 / s.d));
    L.push_back(std::log(s.a * s.d / (s.b * s.c)));
    sw += w.back();
    swl += w.back() * L.back();
  }
  if (!r.lEmptyCells) {
    // Lstar is the weighted mean log odds ratio and se its standard error. The interval below is
    // exp(Lstar ± 1.96 se).
    const double Lstar = swl / sw;
    const double se = 1 / std::sqrt(sw);
    if (aStrata.size() >= 2) {
      r.lWoolf = true;
      // The homogeneity statistic is the weighted spread of the strata's log odds ratios about
      // Lstar, on k - 1 degrees of freedom for k strata.
      for (std::size_t i = 0; i < w.size(); ++i) r.nWoolf += w[i] * (L[i] - Lstar) * (L[i] - Lstar);
      r.nWoolfDF = static_cast<double>(aStrata.size()) - 1;
      r.nWoolfCrit = CHI005(r.nWoolfDF);
      r.nWoolfP = CHI_P(r.nWoolf, r.nWoolfDF);
    }
    // The interval is given only when each of the four expected cells, summed over all strata, is
    // above 5.
    if (e11 > 5 && e12 > 5 && e21 > 5 && e22 > 5) {
      r.lInterval = true;
      r.nLower = std::exp(Lstar - 1.96 * se);
      r.nUpper = std::exp(Lstar + 1.96 * se);
    }
  }
  // num / den is the Mantel-Haenszel odds ratio. den is 0 only when every stratum has b c = 0.
  if (den != 0) {
    r.lOddsRatio = true;
    r.nOddsRatio = num / den;
  }
  r.chi = XDIV((r.O - r.E) * (r.O - r.E), r.V);
  // A total within half a count of its expectation corrects to 0 (YATESDEV), never above the uncorrected chi.
  const double dc = YATESDEV(r.O - r.E);
  r.chiC = XDIV(dc * dc, r.V);
  r.nCritical = CHI005(1);
  // Significance is judged on the Yates-corrected statistic; the uncorrected chi is only printed.
  r.P = CHI_P(r.chiC, 1);
  r.lSignificant = r.P < 0.05;
  return r;
}

// Correlates x3 with the difference of the standardized x1 and x2. That covariance is proportional
// to r13 - r23, so testing this r against 0 with t on n - 2 degrees of freedom tests whether the
// two correlations differ. Each row must hold at least three values, in the order x1, x2, x3.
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
  // A field with no spread has no correlation, and this check comes before any division by S's
  // diagonal.
  if (S[0][0] <= 0 || S[1][1] <= 0 || S[2][2] <= 0) {
    r.status = TYCorrStatus::Constant;
    return r;
  }
  r.r13 = ROUND(S[0][2] / std::sqrt(S[0][0] * S[2][2]), 4);
  r.r23 = ROUND(S[1][2] / std::sqrt(S[1][1] * S[2][2]), 4);
  // s1 and s2 are the sample SDs on n - 1, so d is z1 - z2 for the usual standard scores.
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
  // t is taken as an absolute value, so only its size is compared with the critical value in
  // lDiffer. With r13 equal to r23, r and t come out 0.
  r.t = std::fabs(XDIV(r.r * std::sqrt(r.df), std::sqrt(1 - r.r * r.r)));
  r.nCritical = T_095(r.df);
  r.P = T_2P(r.t, r.df);
  r.lDiffer = r.t > r.nCritical;
  return r;
}

// aSorted[i] holds the values of aFields[i] in ascending order, and aSorted needs at least as many
// entries as aFields.
TBoxStats BOXSTATS(const std::vector<std::string>& aFields, const std::vector<std::vector<double>>& aSorted) {
  TBoxStats b;
  for (std::size_t i = 0; i < aFields.size(); ++i) {
    const std::vector<double>& a = aSorted[i];
    const std::size_t n = a.size();
    // Fields with fewer than three values are skipped so that aNames and the five statistic
    // vectors stay the same length. BOXPLOT lists these fields separately.
    if (n < 3) continue;
    b.aNames.push_back(aFields[i]);
    b.aMin.push_back(a.front());
    b.aMax.push_back(a.back());
    // The median comes straight from the middle of the sorted values: n 5 gives a[2], and n 4
    // gives (a[1] + a[2]) / 2.
    b.aMedian.push_back(n % 2 ? a[n / 2] : (a[n / 2 - 1] + a[n / 2]) / 2.0);
    // A quartile for which PCTRULE gives no value is stored as 0.
    b.aQ1.push_back(PCTRULE(a, 25).value_or(0.0));
    b.aQ3.push_back(PCTRULE(a, 75).value_or(0.0));
  }
  return b;
}

// ---- pages ------------------------------------------------------------------------------------------------------

TLines MHWRITE(const TMHNames& n, const std::vector<TStratum>& aStrata, const TMHResult& r) {
  // The language only changes the padding before the P column on the two critical-value lines.
  const bool lKorean = kv::common::NOW_LANG == 1;
  TLines o;
  o.Add(CenterTitle("Mantel-Haenszel" + L("검정법", "Test")));
  o.Add(RULE());
  o.Blank();
  o.Add(L("혼동변수: ", "Stratified Variable: ") + n.cStratum);
  o.Add(L("위험변수: ", "Exposure Variable: ") + n.cExposure + std::string(10, ' ') + L("결과변수: ", "Outcome Variable: ") +
        n.cOutcome);
  o.Blank();
  const std::string rule = std::string(18, ' ') + "+-------------+-------------+";
  // One row of a 2 x 2 table: the row's exposure value, then its outcome-positive and
  // outcome-negative counts.
  auto row = [](const std::string& v, double x, double y) {
    return "   " + PADTO(v, 15) + "+" + PADLEFT(NUM(x, 0), 10) + "   + " + PADLEFT(NUM(y, 0), 10) + "  +";
  };
  // aStrata[k] and n.aStrata[k] must describe the same stratum, and n.aStrata must have at least
  // as many entries as aStrata.
  for (std::size_t k = 0; k < aStrata.size(); ++k) {
    o.Add(n.cStratum + " = " + n.aStrata[k]);
    o.Blank();
    o.Add(std::string(30, ' ') + n.cOutcome);
    o.Blank();
    o.Add(PADTO(n.cExposure, 20) + PADTO(n.cOutPos, 15) + n.cOutNeg);
    o.Add(rule);
    o.Add(row(n.cExpPos, aStrata[k].a, aStrata[k].b));
    o.Add(rule);
    o.Add(row(n.cExpNeg, aStrata[k].c, aStrata[k].d));
    o.Add(rule);
    o.Blank(2);
  }
  const int nCritWidth = lKorean ? 12 : 16;
  if (r.lWoolf) {
    o.Add(L("[Woolf 동질성 검정]", "[Woolf's Test for Homogeneity]"));
    o.Blank();
    o.Add(MSG(23) + U(" x²= ") + PADTO(NUM(r.nWoolf, 4), 25) + MSG(24) + " df = " + NUM(r.nWoolfDF, 0));
    o.Add(MSG(25) + U(" x²= ") + PADTO(NUM(r.nWoolfCrit, 2), nCritWidth) + MSG(21) + " P = " + NUM(r.nWoolfP, 4));
    o.Blank();
    o.Add(MSG(22) + L(" 혼동집단간의 odds ratio에 유의한 차이가 ", " The difference of odds ratio over different strat is ") +
          MSG(r.nWoolfP < 0.05 ? 26 : 27));
    // A significant Woolf test adds a note that the pooled Mantel-Haenszel test does not fit these
    // strata.
    if (r.nWoolfP < 0.05) {
      o.Blank();
      o.Add(L("해  석: Odds ratio가 동질하지 않으므로 Mantel-Haenszel 검정법이 적절하지 않습니다.",
              "Use Mantel-Haenszel test only if the odds ratio for the strata are equal."));
    }
    o.Blank(2);
  }
  o.Add("[Odds Ratio]");
  o.Blank();
  if (r.lOddsRatio) {
    o.Add("Odds ratio = " + NUM(r.nOddsRatio, 4));
    o.Blank();
    o.Add(L("해  석: 양성집단의 위험이 음성집단에 비하여 ", "Note: Risk for positive group of a exposure variable is ") +
          NUM(r.nOddsRatio, 4) + L(" 배 높습니다.", " times than negative group."));
    o.Blank();
  } else {
    o.Add(L("분모가 0 이므로 odds ratio를 구할 수 없습니다.",
            "Odds ratio could not be computed since zero divided error occurred."));
  }
  if (r.lInterval) {
    o.Add(L("신뢰구간(95%): 하한값 = ", "Confidence Interval (95%): Lower = ") + NUM(r.nLower, 4) +
          L("   상한값 = ", "   Upper = ") + NUM(r.nUpper, 4));
    o.Blank();
  } else {
    o.Add(L("기대값이 5 이하이므로 신뢰구간값을 구할 수 없습니다.",
            "Confidence interval could not be computed (expected values of observations; 5 or less)."));
  }
  o.Blank();
  o.Add(L("[관련성 검정]", "[Test of Association]"));
  o.Blank();
  o.Add(MSG(23) + U(" x²= ") + PADTO(NUM(r.chi, 4), 25) + MSG(24) + " df = 1");
  o.Add(std::string(7, ' ') + U(" x²= ") + NUM(r.chiC, 4) + " (Yates' " + L("수정)", "correction)"));
  o.Add(MSG(25) + U(" x²= ") + PADTO(NUM(r.nCritical, 2), nCritWidth) + MSG(21) + " P = " + NUM(r.P, 4));
  o.Blank();
  // The verdict on association is printed only when the summed variance is at least 5; below that,
  // a caution takes its place.
  if (r.V >= 5) {
    o.Add(MSG(22) +
          L(" 혼동변수 통제후 독립변수와 종속변수간에 유의한 관련이 ",
            " After controlling for confounding variable, the association between a exposure and a outcome variable is ") +
          MSG(r.lSignificant ? 26 : 27));
  } else {
    o.Add(L("Variance < 5 이므로 Mantel-Haenszel 검정법이 적절하지 않습니다.",
            "Use Mantel-Haenszel test only if the variance is 5 or greater."));
  }
  return o;
}

// aFields needs at least two names. Both rows print the same single n of the shared rows.
TLines YCORRWRITE(const std::vector<std::string>& aFields, const TYCorrResult& r) {
  TLines o;
  o.Add(CenterTitle(L("종속 상관계수 비교", "Comparing Dependent Correlation Coefficients")));
  o.Blank();
  o.Add(RULE());
  o.Blank();
  o.Add(L("독립변수              표본크기        상관계수   ", "Group                 Number          Pearson r  "));
  o.Blank();
  o.Add(PADTO(aFields[0], 10) + std::string(6, ' ') + PADLEFT(NUM(r.n, 0), 10) + std::string(9, ' ') +
        PADLEFT(NUM(r.r13, 4), 10));
  o.Add(PADTO(aFields[1], 10) + std::string(6, ' ') + PADLEFT(NUM(r.n, 0), 10) + std::string(9, ' ') +
        PADLEFT(NUM(r.r23, 4), 10));
  o.Blank(2);
  o.Add(MSG(36) + " r = " + NUM(r.r, 4));
  o.Blank();
  o.Add(MSG(28) + " t = " + PADTO(NUM(r.t, 4), 27) + MSG(24) + " df = " + NUM(r.df, 0));
  o.Blank();
  o.Add(MSG(25) + " t = " + PADTO(NUM(r.nCritical, 4), 16) + MSG(21) + " P = " + NUM(r.P, 4));
  o.Blank(2);
  o.Add(MSG(22) + MSG(33) + MSG(r.lDiffer ? 26 : 27));
  return o;
}

// ---- entries ---------------------------------------------------------------------------------------------------

namespace {

namespace xb = kv::xbase;

// When no seam is installed there is no dialog and no reply, and the callers stop without an
// alert.
std::optional<TAskReply> AskSeam(const TAskRequest& r) {
  AskFn ask = CurrentAskSeam();
  if (!ask) return std::nullopt;
  return ask(r);
}

// Matches a reply's name to an offered field, ignoring case and surrounding blanks, and answers
// the offered spelling. It answers an empty string when nothing matches, and the caller treats
// that as an unchosen field.
std::string Offered(const std::vector<std::string>& offered, const std::string& name) {
  for (const std::string& f : offered) {
    if (xb::UPPER(f) == xb::UPPER(xb::ALLTRIM(name))) return f;
  }
  return {};
}

void Refuse(std::string_view ko, std::string_view en) { MSGALERT(L(ko, en), SELECTTITLE()); }

// The "MH" dialog's answer from a table: strata and cell counts; false (after the dialog's message or the
// alert) when nothing is to be run.
bool AskStrata(xb::TWorkArea& area, TMHNames& n, std::vector<TStratum>& strata) {
  // Only character fields with safe names are offered. Three are needed: the stratum, the exposure
  // and the outcome.
  std::vector<std::string> offered;
  for (int i = 1; i <= area.FieldCount(); ++i) {
    const std::string name = area.FieldName(i);
    if (FIELDTYPE(area, name) == 'C' && ISSAFEFIELDNAME(name)) offered.push_back(name);
  }
  if (offered.size() < 3) {
    Refuse("셋 이상의 집단 변수가 요구됩니다.", "Three or more character variables are needed.");
    return false;
  }
  const auto reply = AskSeam(TAskRequest{"MH", "AskMH", "C", offered});
  if (!reply) return false;
  std::vector<std::string> f;
  for (const std::string& v : reply->aVar) f.push_back(Offered(offered, v));
  const std::vector<std::string> values = ANSWERTOKENS(reply->cAnswer);
  // The answer's first token is the exposure's positive value and the second the outcome's. A
  // missing second token becomes empty and is refused just below.
  const std::string expPos = values[0], outPos = values.size() > 1 ? values[1] : std::string();
  if (f.size() != 3 || f[0].empty() || f[1].empty() || f[2].empty() || expPos.empty() || outPos.empty()) {
    Refuse("변수를 모두 선택하십시오.", "Select three different variables.");
    return false;
  }
  if (f[0] == f[1] || f[0] == f[2] || f[1] == f[2]) {
    Refuse("3개의 다른 변수를 선택하십시오.", "Select three different variables.");
    return false;
  }
  std::vector<std::vector<std::string>> rows;
  {
    // The rows are read while keep lives, and the block ends its lifetime right after the reading.
    TAreaState keep(area);
    rows = TEXTROWS(area, f);
  }
  // The two negative values start empty and are filled in by other below. aStrata is the stratum
  // field's distinct values.
  n = {f[0], f[1], f[2], expPos, "", outPos, "", DISTINCTTEXTS(rows, 0)};
  // A pair is the positive value and the field's one other value.
  auto other = [&](std::size_t col, const std::string& pos, std::string& neg) {
    const std::vector<std::string> v = DISTINCTTEXTS(rows, col);
    // The field must hold exactly two distinct values, one of them the chosen positive value. For
    // example, {"N", "Y"} with positive "Y" gives negative "N".
    if (v.size() != 2 || (v[0] != pos && v[1] != pos)) return false;
    neg = v[0] == pos ? v[1] : v[0];
    return true;
  };
  if (!other(1, expPos, n.cExpNeg) || !other(2, outPos, n.cOutNeg)) {
    Refuse("변수를 모두 선택하십시오.", "Select three different variables.");
    return false;
  }
  if (n.aStrata.size() < 2) {
    Refuse("층화변수의 집단수가 둘이상이어야 합니다.", "Stratified variable should have two or more groups.");
    return false;
  }
  strata.assign(n.aStrata.size(), TStratum{});
  for (const auto& r : rows) {
    // lower_bound needs n.aStrata in ascending order. A row whose stratum value is not among them
    // is skipped.
    const auto k = std::lower_bound(n.aStrata.begin(), n.aStrata.end(), r[0]);
    if (k == n.aStrata.end() || *k != r[0]) continue;
    TStratum& s = strata[static_cast<std::size_t>(k - n.aStrata.begin())];
    const bool e = r[1] == n.cExpPos, en = r[1] == n.cExpNeg, y = r[2] == n.cOutPos, yn = r[2] == n.cOutNeg;
    // Each flag adds 0 or 1, so a row adds 1 to at most one of the four cells.
    s.a += e && y;
    s.b += e && yn;
    s.c += en && y;
    s.d += en && yn;
  }
  return true;
}

// The "MHT" dialog: the four cells of each typed table in turn.
bool AskTyped(TMHNames& n, std::vector<TStratum>& strata) {
  // The dialog's non-empty tokens are read as numbers, taken four per table in the order a, b, c,
  // d.
  const auto reply = AskSeam(TAskRequest{"MHT", "ASKMH2", "", {}});
  if (!reply) return false;
  std::vector<double> cells;
  for (const std::string& t : ANSWERTOKENS(reply->cAnswer))
    if (!t.empty()) cells.push_back(xb::VAL(t).Num());
  // Trailing numbers that do not fill a table are dropped: ten numbers make two tables, and the
  // last two are ignored.
  for (std::size_t i = 0; i + 3 < cells.size(); i += 4) strata.push_back({cells[i], cells[i + 1], cells[i + 2], cells[i + 3]});
  if (strata.size() < 2) {
    Refuse("2 x 2 교차분할표가 2개 이상 필요합니다.", "Multiple 2 x 2 tables are required.");
    return false;
  }
  // Typed tables have no fields, so the page uses generic names, "+" and "-" as the values, and
  // strata numbered from 1.
  n = {"Control", "Exposure", "Outcome", "+", "-", "+", "-", {}};
  for (std::size_t k = 0; k < strata.size(); ++k) n.aStrata.push_back(INUM(static_cast<long long>(k + 1)));
  return true;
}

}  // namespace

// nMode 2 takes typed tables; any other value reads the strata from the active table.
bool MH(int nMode) {
  TMHNames n;
  std::vector<TStratum> strata;
  if (nMode == 2) {
    if (!AskTyped(n, strata)) return false;
  } else {
    xb::TWorkArea* area = ACTIVEAREA();
    if (area == nullptr || !AskStrata(*area, n, strata)) return false;
  }
  const TMHResult r = MHCOMPUTE(strata);
  // Alert 42 is the same one YCORR gives for too few or constant values.
  if (r.status == TMHStatus::TooFew) {
    ALERTSTAT(42);
    return false;
  }
  SHOWLINES(MHWRITE(n, strata, r));
  // Draws one bar chart per stratum, with a series {a, c} for the outcome's positive value and {b,
  // d} for its negative, across the exposure's two values.
  for (std::size_t k = 0; k < strata.size(); ++k) {
    const TStratum& s = strata[k];
    XLCHART("XL_BAR2", {CHARTTEXT(n.cOutcome), CHARTTEXT(n.cExposure),
                        CHARTTEXTS({PADLEFT(n.cOutPos, 10), PADLEFT(n.cOutNeg, 10)}), CHARTTEXTS({n.cExpPos, n.cExpNeg}),
                        CHARTLIST({CHARTNUMS({s.a, s.c}), CHARTNUMS({s.b, s.d})}),
                        CHARTTEXT(n.cStratum + " = " + n.aStrata[k])});
  }
  return true;
}

bool YCORR() {
  using kv::common::AVAR;
  KVXASK("YCorr");
  // Fewer than three chosen fields ends the run without an alert; only the first three are used.
  if (AVAR.size() < 3) return false;
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr) return false;
  const std::vector<std::string> fields(AVAR.begin(), AVAR.begin() + 3);
  std::vector<std::vector<double>> rows;
  {
    TAreaState keep(*area);
    rows = COMPLETEROWS(*area, fields);
  }
  const TYCorrResult r = YCORRCOMPUTE(rows);
  // TooMany maps to alert 43, while TooFew and Constant share alert 42.
  switch (r.status) {
    case TYCorrStatus::TooMany:
      ALERTSTAT(43);
      return false;
    case TYCorrStatus::TooFew:
    case TYCorrStatus::Constant:
      ALERTSTAT(42);
      return false;
    case TYCorrStatus::Ok:
      break;
  }
  // Slot 33 gets the correlations' verdict lead-in before the page is built. YCORRWRITE's verdict
  // line asks for message 33.
  kv::common::AMSG_[33] =
      L(" 비교 상관계수들간에 통계적으로 유의한 차이가 ", " The difference between correlation coefficients is ");
  SHOWLINES(YCORRWRITE(fields, r), true);
  return true;
}


TBoxStats BOXPLOT(const std::vector<std::string>& aFields) {
  // AVAR and VAR_NUM are set before anything else, even when there is no open area or aFields is
  // empty and an empty result is returned.
  kv::common::AVAR = aFields;
  kv::common::VAR_NUM = static_cast<int>(aFields.size());
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aFields.empty()) return {};
  std::vector<std::vector<double>> values;
  {
    TAreaState keep(*area);
    for (const std::string& f : aFields) values.push_back(FIELDVALUES(*area, f));
  }
  std::vector<std::pair<std::string, TStatus>> refused;
  for (std::size_t i = 0; i < aFields.size(); ++i) {
    // BOXSTATS needs each field's values in ascending order. The same fewer-than-three rule
    // decides the refusals here, so every field lands either in aNames or in aRefused.
    SORTVALUES(values[i]);
    if (values[i].size() < 3) refused.emplace_back(aFields[i], values[i].empty() ? TStatus::NoRecord : TStatus::TooSmall);
  }
  TBoxStats stats = BOXSTATS(aFields, values);
  stats.aRefused = std::move(refused);
  return stats;
}

void BOXALERTS(const TBoxStats& aStats) {
  for (const auto& [field, status] : aStats.aRefused) {
    // NoRecord gets its own text and TooSmall shows message 42. Each box is titled with the
    // field's name.
    MSGINFO(status == TStatus::NoRecord ? L("통계처리할 자료가 없습니다.", "No record for statistics") : MSG(42), field);
  }
}

}  // namespace kv::stats::descriptive
