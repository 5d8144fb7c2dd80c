// Diagnostic tests, predictive values and risk ratios of a 2 x 2 table: sensitivity and specificity with
// Wilson's score intervals, false positive and false negative rates, likelihood ratios, predictive values
// (with a prevalence when one is given), the paired comparison of two tests, and the odds ratio and
// relative risk of typed tables.
//
// What differs from the textbook forms on purpose, and why:
// - A test value equal to the missing-value code is no test result: it counts in no cell (counted as
//   stored, a code of 0 below a cut-off of 5 would make every missing value a negative test).
// - A zero cell: the likelihood ratios, the odds ratio and the relative risk take their logarithmic
//   standard error from the counts with 0.5 added (the ratios' own corrections), and the interval is then
//   centred on the ratio of those corrected counts. The ratio of the plain counts may be 0 (a = 0) or have
//   no value (a likelihood ratio whose denominator is 0); its logarithm has none, so an interval around it
//   would print "0 to 0". The printed ratio stays the plain one, except where it has no value: then it is
//   the corrected ratio too.
// - The English notes of the false positive and false negative rates say what the rates are, as the
//   Korean ones do (P(test + | no disease), P(test - | disease)); "no disease in patients with a positive
//   test" is 1 - PPV, another quantity.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/xbase/strings.h"
#include "platform/xbase/valuefuncs.h"
#include "common/globals.h"
#include "stats/clinical/clinical.h"
#include "stats/core/chart_seam.h"
#include "stats/core/crosstab.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/select_keywords.h"

namespace kv::stats::clinical {

namespace xb = kv::xbase;

namespace {

// 1.96 is the two-sided 95% normal quantile; every interval in this file uses it.
constexpr double kZ = 1.96;

// A likelihood ratio num/den of proportions xN/nN over xD/nD with its interval.
struct TRatio {
  double ratio = 0;
  TInterval ci;
};
// Computes (xN/nN) / (xD/nD), with the log standard error sqrt(1/xN - 1/nN + 1/xD - 1/nD). For
// example, 40/50 over 10/50 gives 4; se = sqrt(0.085) = 0.2915, and the interval is 2.26 to 7.08.
TRatio LikelihoodRatio(double xN, double nN, double xD, double nD) {
  TRatio r;
  const double pN = XDIV(xN, nN), pD = XDIV(xD, nD);
  r.ratio = XDIV(pN, pD);
  double centre = r.ratio, se = 0;
  if (xN * xD != 0) {
    se = std::sqrt(1 / xN - 1 / nN + 1 / xD - 1 / nD);
  } else {
    // When either count is 0, counts get 0.5 and totals get 1. For example, xN=40, nN=50, xD=0,
    // nD=50 gives centre (40.5/51)/(0.5/51) = 81. Because pD is 0 there, 81 is also the printed
    // ratio.
    se = std::sqrt(1 / (xN + 0.5) - 1 / (nN + 1) + 1 / (xD + 0.5) - 1 / (nD + 1));
    centre = ((xN + 0.5) / (nN + 1)) / ((xD + 0.5) / (nD + 1));
    if (pD == 0) r.ratio = centre;
  }
  r.ci = {std::exp(std::log(centre) - kZ * se), std::exp(std::log(centre) + kZ * se)};
  return r;
}

}  // namespace

// The Wilson score interval is (2x + z² ± z·sqrt(z² + 4x(1-p))) / (2(n + z²)). For x=40, n=50,
// p=0.8 it gives 0.670 to 0.888. The max keeps the root defined, and n=0 still leaves a non-zero
// denominator.
TInterval WILSON(double x, double n, double p) {
  const double z2 = kZ * kZ, root = kZ * std::sqrt(std::max(0.0, z2 + 4 * x * (1 - p)));
  const double den = 2 * (n + z2);
  return {(2 * x + z2 - root) / den, (2 * x + z2 + root) / den};
}

// Cells: a = test + and disease present, b = test + and disease absent, c = test - and present, d
// = test - and absent. With no diseased or no non-diseased subjects, ok stays false and nothing
// else is filled.
TDxResult DXCOMPUTE(const TTable2& t) {
  TDxResult r;
  r.t = t;
  const double nD = t.a + t.c, nN = t.b + t.d;
  if (nD * nN == 0) return r;
  r.ok = true;
  r.sens = t.a / nD;
  r.spec = t.d / nN;
  r.sensCI = WILSON(t.a, nD, r.sens);
  r.specCI = WILSON(t.d, nN, r.spec);
  r.fpr = 1 - r.spec;
  r.fnr = 1 - r.sens;
  // LR+ is sensitivity over (1 - specificity), i.e. a/nD over b/nN. LR- is c/nD over d/nN.
  const TRatio pos = LikelihoodRatio(t.a, nD, t.b, nN), neg = LikelihoodRatio(t.c, nD, t.d, nN);
  r.lrPos = pos.ratio;
  r.lrPosCI = pos.ci;
  r.lrNeg = neg.ratio;
  r.lrNegCI = neg.ci;
  return r;
}

TPdResult PDCOMPUTE(const TTable2& t, double nPrevalence) {
  TPdResult r;
  r.dx = DXCOMPUTE(t);
  r.prevalence = nPrevalence;
  if (!r.dx.ok) return r;
  const double se = r.dx.sens, sp = r.dx.spec, pi = nPrevalence;
  // When a prevalence is given, the predictive values follow from Bayes' rule. For example,
  // sensitivity 0.8, specificity 0.8 and prevalence 0.1 give PPV = 0.08 / (0.08 + 0.18) = 0.308.
  // The Wilson count is the rounded PPV times the number of test positives.
  if (pi > 0) {
    r.ppv = XDIV(pi * se, pi * se + (1 - pi) * (1 - sp));
    r.npv = XDIV((1 - pi) * sp, (1 - pi) * sp + pi * (1 - se));
    r.ppvCI = WILSON(ROUND(r.ppv * (t.a + t.b), 0), t.a + t.b, r.ppv);
    r.npvCI = WILSON(ROUND(r.npv * (t.c + t.d), 0), t.c + t.d, r.npv);
  } else {
    // With no prevalence, the predictive values are the table's own proportions: a among the test
    // positives and d among the test negatives.
    r.ppv = XDIV(t.a, t.a + t.b);
    r.npv = XDIV(t.d, t.c + t.d);
    r.ppvCI = WILSON(t.a, t.a + t.b, r.ppv);
    r.npvCI = WILSON(t.d, t.c + t.d, r.npv);
  }
  // Only the upper limits are capped at 1.
  r.ppvCI.hi = std::min(r.ppvCI.hi, 1.0);
  r.npvCI.hi = std::min(r.npvCI.hi, 1.0);
  return r;
}

TRiskResult ODDSCOMPUTE(const TTable2& t) {
  TRiskResult r;
  // A zero in b or c leaves the odds ratio without a value, so ok stays false.
  if (t.b * t.c == 0) return r;
  r.ok = true;
  r.ratio = t.a * t.d / (t.b * t.c);
  double centre = r.ratio;
  // A zero in a or d takes the corrected branch. For example, a=0, b=5, c=10, d=20 prints ratio 0,
  // with an interval around 0.5·20.5/(5.5·10.5) = 0.178.
  if (t.a * t.b * t.c * t.d != 0) {
    r.se = std::sqrt(1 / t.a + 1 / t.b + 1 / t.c + 1 / t.d);
  } else {
    r.se = std::sqrt(1 / (t.a + 0.5) + 1 / (t.b + 0.5) + 1 / (t.c + 0.5) + 1 / (t.d + 0.5));
    centre = (t.a + 0.5) * (t.d + 0.5) / ((t.b + 0.5) * (t.c + 0.5));
  }
  r.ci = {std::exp(std::log(centre) - kZ * r.se), std::exp(std::log(centre) + kZ * r.se)};
  return r;
}

TRiskResult RRCOMPUTE(const TTable2& t) {
  TRiskResult r;
  // The relative risk is the rate of disease in the exposed row, a/(a+b), over that in the
  // unexposed row, c/(c+d). It needs c > 0 and a + b > 0.
  if (t.c * (t.a + t.b) == 0) return r;
  r.ok = true;
  r.ratio = (t.a / (t.a + t.b)) / (t.c / (t.c + t.d));
  double centre = r.ratio;
  // Once the guard above has passed, only a = 0 reaches the corrected branch. Here 0.5 is added to
  // the totals as well as to the counts.
  if (t.a * (t.a + t.b) * t.c * (t.c + t.d) != 0) {
    r.se = std::sqrt(1 / t.a - 1 / (t.a + t.b) + 1 / t.c - 1 / (t.c + t.d));
  } else {
    r.se = std::sqrt(1 / (t.a + 0.5) - 1 / (t.a + t.b + 0.5) + 1 / (t.c + 0.5) - 1 / (t.c + t.d + 0.5));
    centre = ((t.a + 0.5) / (t.a + t.b + 0.5)) / ((t.c + 0.5) / (t.c + t.d + 0.5));
  }
  r.ci = {std::exp(std::log(centre) - kZ * r.se), std::exp(std::log(centre) + kZ * r.se)};
  return r;
}

TTable2 DXCOUNTNUM(const std::vector<std::pair<std::string, double>>& aRows, const std::string& cPositive,
                   const std::string& cOther, int nComparison, double nCutoff, double nMissing) {
  TTable2 t;
  for (const auto& [dis, x] : aRows) {
    const bool present = dis == cPositive, absent = dis == cOther;
    if ((!present && !absent) || x == nMissing) continue;
    // Comparison 1 means x ≥ cutoff is positive, 2 means >, 3 means ≤, and any other code means <.
    // With code 1 and cutoff 5, a value of 5 is positive.
    const bool positive = nComparison == 1 ? x >= nCutoff : nComparison == 2 ? x > nCutoff : nComparison == 3 ? x <= nCutoff : x < nCutoff;
    (positive ? (present ? t.a : t.b) : (present ? t.c : t.d)) += 1;
  }
  return t;
}

TTable2 DXCOUNTCHAR(const std::vector<std::pair<std::string, std::string>>& aRows, const std::string& cDisPos,
                    const std::string& cDisOther, const std::string& cTestPos, const std::string& cTestOther) {
  TTable2 t;
  for (const auto& [dis, test] : aRows) {
    const bool present = dis == cDisPos, absent = dis == cDisOther, pos = test == cTestPos, neg = test == cTestOther;
    // Records whose disease or test value is neither of the two chosen values count in no cell.
    if ((!present && !absent) || (!pos && !neg)) continue;
    (pos ? (present ? t.a : t.b) : (present ? t.c : t.d)) += 1;
  }
  return t;
}

// ---- pages ----------------------------------------------------------------------------------------------

namespace {

bool Korean() { return kv::common::NOW_LANG == 1; }
// Gives a proportion as a percentage with one decimal, e.g. 0.8123 gives 81.2.
std::string Pct(double x) { return NUM(x * 100, 1); }
std::string Interval(const TInterval& ci) {
  return "95% Confidence Interval = " + NUM(ci.lo, 5) + " to " + NUM(ci.hi, 5);
}

// One value's block: its line, an empty line, its interval (when it has one) and an empty line, the note.
void ValueBlock(TLines& o, const std::string& cLabel, double x, const TInterval* ci, const std::string& cNote) {
  o.Add(cLabel + NUM(x, 5));
  o.Blank();
  if (ci) {
    o.Add(Interval(*ci));
    o.Blank();
  }
  o.Add(cNote);
}

void Head(TLines& o, const std::string& cTitle) {
  o.Add(CenterTitle(cTitle));
  o.Add(RULE());
  o.Blank();
}

void VariableLine(TLines& o, const TTableLabels& l) {
  // Typed tables carry an empty test name, so they get no variable line.
  if (l.cTest.empty()) return;
  o.Add(L("진단변수: ", "Test Variable: ") + l.cTest + std::string(10, ' ') + L("질병변수: ", "Disease Variable: ") + l.cDisease);
  o.Blank();
}

void SensSpecLines(TLines& o, const TDxResult& r) {
  o.Add(L("[검사의 타당도 - 민감도, 특이도]", "[Validity Test - Sensitivity, Specificity]"));
  o.Blank();
  ValueBlock(o, "Sensitivity = ", r.sens, &r.sensCI,
             Korean() ? U("해  석: 질병이 있는 경우를 진단결과 양성으로 판정할 확률이 ") + Pct(r.sens) + U("% 입니다.")
                      : "Note: The probability of positive test in patients with disease.");
  o.Blank(2);
  ValueBlock(o, "Specificity = ", r.spec, &r.specCI,
             Korean() ? U("해  석: 질병이 없는 경우를 진단결과 음성으로 판정할 확률이 ") + Pct(r.spec) + U("% 입니다.")
                      : "Note: The probability of negative test in patients without disease.");
  o.Blank(2);
}

}  // namespace

void TABLELINES(TLines& o, const TTable2& t, const TTableLabels& l) {
  const std::string rule = std::string(18, ' ') + "+-------------+-------------+";
  o.Add(std::string(30, ' ') + l.cCol);
  o.Blank();
  o.Add(PADTO(l.cRow, 20) + PADTO(l.cCol1, 15) + l.cCol2);
  o.Add(rule);
  const auto row = [&](const std::string& v, double x, double y) {
    o.Add("   " + PADTO(v, 15) + "+" + PADLEFT(TYPEDNUM(x), 10) + "   + " + PADLEFT(TYPEDNUM(y), 10) + "  +");
    o.Add(rule);
  };
  // The first row holds a and b, the second c and d, under the two disease columns.
  row(l.cRow1, t.a, t.b);
  row(l.cRow2, t.c, t.d);
}

TLines DXWRITE(const TDxResult& r, const TTableLabels& l) {
  TLines o;
  Head(o, L("진단 검정", "Diagnostic Test"));
  VariableLine(o, l);
  TABLELINES(o, r.t, l);
  o.Blank(2);
  SensSpecLines(o, r);
  o.Add(L("[위양성율 - 위음성율]", "[False Positive - False Negative]"));
  o.Blank();
  ValueBlock(o, "False Positive Rate = ", r.fpr, nullptr,
             Korean() ? U("해  석: 질병이 없는 경우를 진단결과 양성으로 판정할 확률이 ") + Pct(r.fpr) + U("% 입니다.")
                      : "Note: The probability of positive test in patients without disease.");
  o.Blank(2);
  ValueBlock(o, "False Negative Rate = ", r.fnr, nullptr,
             Korean() ? U("해  석: 질병이 있는 경우를 진단결과 음성으로 판정할 확률이 ") + Pct(r.fnr) + U("% 입니다.")
                      : "Note: The probability of negative test in patients with disease.");
  o.Blank(2);
  o.Add(L("[검사의 유용성 - 우도비]", "[Likelihood Ratio]"));
  o.Blank();
  ValueBlock(o, "Positive Likelihood Ratio = ", r.lrPos, &r.lrPosCI,
             Korean() ? U("해  석: 진단결과 양성으로 판정할 확률이 질병군이 정상군보다 ") + xb::NSTR(r.lrPos) + U(" 배 입니다.")
                      : "Note: How likely a positive result will be found in a person with the disease than in a person "
                        "without the disease.");
  o.Blank(2);
  ValueBlock(o, "Negative Likelihood Ratio = ", r.lrNeg, &r.lrNegCI,
             Korean() ? U("해  석: 진단결과 음성으로 판정할 확률이 정상군이 질병군보다 ") + xb::NSTR(r.lrNeg) + U(" 배 입니다.")
                      : "Note:  How likely a negative result will be found in a person without the disease than in a "
                        "person with the disease.");
  return o;
}

TLines PDWRITE(const TPdResult& r, const TTableLabels& l) {
  TLines o;
  Head(o, L("진단 검정", "Diagnostic Test"));
  VariableLine(o, l);
  TABLELINES(o, r.dx.t, l);
  o.Blank(2);
  SensSpecLines(o, r.dx);
  o.Add(L("[검사의 예측도 - 양성예측도, 음성예측도]", "[Predictability Test - Predictive Values]"));
  o.Blank();
  ValueBlock(o, "Positive Predictive Value = ", r.ppv, &r.ppvCI,
             Korean() ? U("해  석: 진단결과 양성시 질병이 있을 확률은 ") + Pct(r.ppv) + U("% 입니다.")
                      : "Note: The percentage of subjects with a positive test who have the disease.");
  o.Blank(2);
  ValueBlock(o, "Negative Predictive Value = ", r.npv, &r.npvCI,
             Korean() ? U("해  석: 진단결과 음성시 질병이 없을 확률은 ") + Pct(r.npv) + U("% 입니다.")
                      : "Note: The percentage of subjects with a negative test who do not have the disease.");
  // A prevalence of 0 means the predictive values came from the table's own proportions, so the
  // note about sampling is added.
  if (r.prevalence == 0) {
    o.Blank();
    o.Add(L("주  의: 표본이 전체집단에서 유병율과 동일한 확률로 추출되어야 합니다.",
            "Note: The subject should be selected at random from some population."));
  }
  return o;
}

TLines RISKWRITE(const TRiskResult& r, const TTable2& t, bool lOdds) {
  TLines o;
  o.Add(CenterTitle(lOdds ? L("위험도 검정 - 환자-대조군(후향적) 연구", "Risk Statistics in Case-Control(Retrospective) Study")
                          : L("위험도 검정 - 코호트(전향적) 연구", "Risk Statistics in Cohort(Prospective) Study")));
  o.Add(RULE());
  o.Blank(2);
  TABLELINES(o, t, {L("질병유무", "Disease "), L("위험유무", "Exposure"), "+", "-", "+", "-", "", ""});
  o.Blank(2);
  o.Add(lOdds ? L("[승산비]", "[Odds Ratio]") : L("[비교위험도]", "[Relative Risk]"));
  o.Blank();
  o.Add(std::string(lOdds ? "Odds Ratio = " : "Relative Risk = ") + NUM(r.ratio, 5));
  o.Blank();
  o.Add(Interval(r.ci));
  o.Blank();
  if (Korean()) {
    o.Add(lOdds ? U("해  석: 위험군의 질병 대응위험(odds)이 비위험군의 질병 대응위험(odds)보다 ") + xb::NSTR(r.ratio) + U(" 배 입니다.")
                : U("해  석: 위험군의 질병 발생위험이 비위험군의 질병 발생위험보다 ") + xb::NSTR(r.ratio) + U(" 배 입니다."));
  } else {
    o.Add(lOdds ? "Note: If the odds ratio of an event is > 1, the rate of that event is increased in patients who have "
                  "been exposed to the risk factor."
                : "Note: If the relative risk > 1, the rate of that event is increased compared to controls.");
  }
  o.Blank();
  if (Korean()) {
    // The Korean conclusion is read from the interval: above 1 means higher, below 1 means lower,
    // and an interval containing 1 means no significant difference.
    const std::string phrase = r.ci.lo > 1   ? U("통계학적으로 의의있게 높습니다.")
                               : r.ci.hi < 1 ? U("통계학적으로 의의있게 낮습니다.")
                                             : U("통계학적으로 의의있는 차이가 없습니다.");
    o.Add((lOdds ? U("결  론: 위험군의 질병 위험이 비위험군에 비하여 ") : U("결  론: 위험군의 질병 발생 위험이 비위험군에 비하여 ")) + phrase);
  } else {
    o.Add(lOdds ? "Decision: If the CI for an odds ratio does not include 1, it is statistically significant."
                : "Decision: If the CI for a risk ratio does not include 1, it is statistically significant.");
  }
  return o;
}

std::string OTHERVALUE(const std::vector<std::string>& aValues, const std::string& cChosen) {
  // Returns the value in the first two entries that is not the chosen one. An empty list, or a
  // one-value list holding only the chosen value, gives an empty string.
  if (aValues.empty()) return {};
  return aValues[0] == cChosen ? (aValues.size() > 1 ? aValues[1] : std::string()) : aValues[0];
}

// ---- entries ----------------------------------------------------------------------------------------------

namespace {


// One error-bar item {value, "lo to hi", hi - value, value - lo}, rounded to 2.
xb::Value EbarItem(double v, const TInterval& ci) {
  // For example, v=0.8 with interval 0.67 to 0.89 gives {0.8, "0.67 to 0.89", 0.09, 0.13}: the
  // item carries the distances above and below the value.
  return CHARTLIST({CHARTNUM(ROUND(v, 2)), CHARTTEXT(xb::NSTR(ROUND(ci.lo, 2), 2) + " to " + xb::NSTR(ROUND(ci.hi, 2), 2)),
                    CHARTNUM(ROUND(ci.hi - v, 2)), CHARTNUM(ROUND(v - ci.lo, 2))});
}

std::optional<TTable2> Typed(const xb::Value& v, double* pPrevalence = nullptr) {
  // The answer holds a, b, c, d in that order. A fifth item is read as the prevalence only when
  // the caller asks for it; otherwise *pPrevalence keeps its value.
  if (!v.IsArray() || v.Items().size() < 4) return std::nullopt;
  const auto& a = v.Items();
  if (pPrevalence && a.size() > 4) *pPrevalence = a[4].Num();
  const TTable2 t{a[0].Num(), a[1].Num(), a[2].Num(), a[3].Num()};
  // A count below 0 is no count: its roots and logarithms would have no value.
  if (t.a < 0 || t.b < 0 || t.c < 0 || t.d < 0) {
    ALERTSTAT(42);
    return std::nullopt;
  }
  return t;
}

TTableLabels TypedLabels() { return {L("질병유무", "Disease "), L("진단결과", "Test    "), "+", "-", "+", "-", "", ""}; }

// Mode 1 and 2 (and PD 1): the table counted from the active table, with its labels.
std::optional<std::pair<TTable2, TTableLabels>> Counted(int nMode, const xb::Value& ans) {
  xb::TWorkArea* area = ACTIVEAREA();
  if (!area || kv::common::AVAR.size() < 2 || !ans.IsArray()) return std::nullopt;
  // AVAR[0] is the disease field and AVAR[1] the test field.
  const std::string dis = kv::common::AVAR[0], test = kv::common::AVAR[1];
  const auto& a = ans.Items();
  TAreaState keep(*area);
  TTableLabels l;
  l.cCol = l.cDisease = dis;
  l.cRow = l.cTest = test;
  // Mode 1 reads a numeric test. The answer gives the disease values, the disease-present value,
  // the comparison code and the cutoff.
  if (nMode == 1) {
    const std::vector<std::string> values = ANSWERTEXTS(a[0]);
    const std::string pos = a[1].Str();
    l.cCol1 = pos;
    l.cCol2 = OTHERVALUE(values, pos);
    l.cRow1 = "+";
    l.cRow2 = "-";
    std::vector<std::pair<std::string, double>> rows;
    for (const TRecordValues& r : RECORDVALUES(*area, {test}, {dis})) rows.emplace_back(r.aText[0], r.aNum[0]);
    return std::pair{DXCOUNTNUM(rows, l.cCol1, l.cCol2, static_cast<int>(a[2].Num()), a[3].Num(), MISSINGCODE()), l};
  }
  // The other modes read a character test. The answer gives both fields' value lists, then the
  // disease-present value and the test-positive value.
  const std::vector<std::string> dv = ANSWERTEXTS(a[0]), tv = ANSWERTEXTS(a[1]);
  l.cCol1 = a[2].Str();
  l.cCol2 = OTHERVALUE(dv, l.cCol1);
  l.cRow1 = a[3].Str();
  l.cRow2 = OTHERVALUE(tv, l.cRow1);
  std::vector<std::pair<std::string, std::string>> rows;
  for (auto& r : TEXTROWS(*area, {dis, test})) rows.emplace_back(r[0], r[1]);
  return std::pair{DXCOUNTCHAR(rows, l.cCol1, l.cCol2, l.cRow1, l.cRow2), l};
}

bool DxCompare() {
  const xb::Value ans = KVXASK("DXSS");
  // The answer must hold three value lists, the chosen disease, test 1 and test 2 positive values,
  // and the subgroup choice.
  if (kv::common::AVAR.size() < 3 || !ans.IsArray() || ans.Items().size() < 7) return false;
  xb::TWorkArea* area = ACTIVEAREA();
  if (!area) return false;
  // MCNEMARX blanks AVAR: the names are kept here first.
  const std::vector<std::string> f = kv::common::AVAR;
  const auto& a = ans.Items();
  const std::vector<std::string> v1 = ANSWERTEXTS(a[0]), v2 = ANSWERTEXTS(a[1]), v3 = ANSWERTEXTS(a[2]);
  const std::string dPos = a[3].Str(), dOther = OTHERVALUE(v1, dPos), t1Pos = a[4].Str(), t1Neg = OTHERVALUE(v2, t1Pos),
                    t2Pos = a[5].Str(), t2Neg = OTHERVALUE(v3, t2Pos);
  const int choice = static_cast<int>(a[6].Num());
  std::vector<std::vector<std::string>> rows;
  {
    TAreaState keep(*area);
    rows = TEXTROWS(*area, f);
  }
  // Paired table of the two tests among the diseased (choice 1) or the non-diseased (choice 2).
  TTable2 p;
  const std::string& among = choice == 1 ? dPos : dOther;
  for (const auto& r : rows) {
    if (r[0] != among) continue;
    // Subjects outside the chosen subgroup, or with a test value that is neither chosen value,
    // count in no cell. a is both tests positive and d both negative; c is test 1 positive with
    // test 2 negative, and b the reverse.
    const bool p1 = r[1] == t1Pos, n1 = r[1] == t1Neg, p2 = r[2] == t2Pos, n2 = r[2] == t2Neg;
    if ((!p1 && !n1) || (!p2 && !n2)) continue;
    (p1 ? (p2 ? p.a : p.c) : (p2 ? p.b : p.d)) += 1;
  }
  // With no discordant pairs (b + c = 0), the paired comparison has nothing to test, so the run
  // stops with an alert.
  if (p.b + p.c == 0) {
    ALERTSTAT(42);
    return false;
  }
  // Each test's own table against the disease field, checked before the paired page is shown.
  std::vector<TDxResult> each;
  for (int k = 1; k <= 2; ++k) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // Each test's table counts all records against the disease field, not only the chosen
    // subgroup.
    for (const auto& r : rows) pairs.emplace_back(r[0], r[k]);
    each.push_back(DXCOMPUTE(DXCOUNTCHAR(pairs, dPos, dOther, k == 1 ? t1Pos : t2Pos, k == 1 ? t1Neg : t2Neg)));
  }
  const std::string n1 = xb::ALLTRIM(f[1]), n2 = xb::ALLTRIM(f[2]);
  SHOWLINES(kv::stats::MCNEMARX({{p.a, p.b}, {p.c, p.d}}, {n1 + " (+)", n1 + " (-)"}, {n2 + " (+)", n2 + " (-)"}));
  // If either test's own table lacks diseased or non-diseased subjects, the paired page stays
  // shown and the run still returns true, but no chart is drawn.
  if (!each[0].ok || !each[1].ok) {
    ALERTSTAT(42);  // after the paired page: no chart
    return true;
  }
  xb::ValueArray items;
  // Choice 1 charts each test's sensitivity; any other choice charts each test's specificity.
  for (const TDxResult& r : each) items.push_back(choice == 1 ? EbarItem(r.sens, r.sensCI) : EbarItem(r.spec, r.specCI));
  XLCHART("XL_EBAR", {CHARTLIST(items), CHARTTEXTS({f[1], f[2]}), CHARTNUM(choice == 1 ? 6 : 7)});
  return true;
}

}  // namespace

bool DX(int nMode) {
  // Mode 4 compares two tests, mode 3 reads a typed table, mode 1 counts a numeric test against a
  // cutoff, and any other mode counts a character test.
  if (nMode == 4) return DxCompare();
  TTable2 t;
  TTableLabels l;
  if (nMode == 3) {
    const auto typed = Typed(KVXASK("DXT"));
    if (!typed) return false;
    t = *typed;
    l = TypedLabels();
  } else {
    const xb::Value ans = KVXASK(nMode == 1 ? "DXN" : "DX");
    if (kv::common::AVAR.empty()) return false;
    const auto c = Counted(nMode, ans);
    if (!c) return false;
    std::tie(t, l) = *c;
  }
  const TDxResult r = DXCOMPUTE(t);
  if (!r.ok) {
    ALERTSTAT(42);
    return false;
  }
  SHOWLINES(DXWRITE(r, l));
  XLCHART("XL_EBAR", {CHARTLIST({EbarItem(r.sens, r.sensCI), EbarItem(r.spec, r.specCI)}),
                      CHARTTEXTS({"Sensitivity", "Specificity"}), CHARTNUM(5)});
  return true;
}

bool PD(int nMode) {
  TTable2 t;
  TTableLabels l;
  double prevalence = 0;
  // Mode 2 reads a typed table whose optional fifth item is the prevalence. Otherwise the
  // prevalence is the answer's fifth item, and the table is counted as a character test.
  if (nMode == 2) {
    const auto typed = Typed(KVXASK("PDT"), &prevalence);
    if (!typed) return false;
    t = *typed;
    l = TypedLabels();
  } else {
    const xb::Value ans = KVXASK("PD");
    if (kv::common::AVAR.empty() || !ans.IsArray() || ans.Items().size() < 5) return false;
    prevalence = ans.Items()[4].Num();
    const auto c = Counted(2, ans);
    if (!c) return false;
    std::tie(t, l) = *c;
  }
  const TPdResult r = PDCOMPUTE(t, prevalence);
  if (!r.dx.ok) {
    ALERTSTAT(42);
    return false;
  }
  SHOWLINES(PDWRITE(r, l));
  XLCHART("XL_EBAR", {CHARTLIST({EbarItem(r.ppv, r.ppvCI), EbarItem(r.npv, r.npvCI)}), CHARTTEXTS({"PPV", "NPV"}), CHARTNUM(5)});
  return true;
}

namespace {

bool Risk(bool lOdds) {
  // The odds ratio and the relative risk read the same typed table dialog.
  const auto t = Typed(KVXASK("Odd"));
  if (!t) return false;
  const TRiskResult r = lOdds ? ODDSCOMPUTE(*t) : RRCOMPUTE(*t);
  if (!r.ok) {
    ALERTSTAT(42);
    return false;
  }
  SHOWLINES(RISKWRITE(r, *t, lOdds));
  // The chart gets the diseased counts (a, c) and the non-diseased counts (b, d), each as a pair
  // over the exposed and unexposed rows.
  XLCHART("XL_RISK", {CHARTTEXTS({"Case", "Control"}), CHARTTEXTS({"Exposed", "Unexposed"}),
                      CHARTLIST({CHARTNUMS({t->a, t->c}), CHARTNUMS({t->b, t->d})}), CHARTNUM(lOdds ? 1 : 2)});
  return true;
}

}  // namespace

bool ODDS() { return Risk(true); }
bool RR() { return Risk(false); }

}  // namespace kv::stats::clinical
