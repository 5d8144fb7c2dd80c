// Independent and paired t tests with their variance and normality checks: compute, decide, write.
#include <algorithm>
#include <cmath>

#include "common/globals.h"
#include "stats/compare/compare.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"

namespace kv::stats::compare {

namespace {

// Samples of more than 100 values are not tested for normality.
constexpr std::size_t kNormalityLimit = 100;

void Describe(TTState& s, const TMoments& a, const TMoments& b) {
  s.n1 = a.n, s.n2 = b.n, s.nMean1 = a.mean, s.nMean2 = b.mean, s.nVar1 = a.var, s.nVar2 = b.var;
  s.nSD1 = a.sd, s.nSD2 = b.sd, s.nSE1 = a.se, s.nSE2 = b.se;
}

}  // namespace

// ---- compute ---------------------------------------------------------------------------------------------

std::optional<double> T_PAIR(const std::vector<std::pair<double, double>>& aPairs, TTState* pState) {
  const std::optional<double> t = PAIREDT(aPairs);
  if (!t || pState == nullptr) return t;
  TTState s;
  s.lPaired = true;
  for (const auto& [x, y] : aPairs) {
    s.aValues1.push_back(x);
    s.aValues2.push_back(y);
    s.aDiffs.push_back(x - y);
  }
  const double n = static_cast<double>(aPairs.size());
  Describe(s, MOMENTS(s.aValues1), MOMENTS(s.aValues2));
  const TMoments d = MOMENTS(s.aDiffs);
  s.nDiff = d.sum / n;
  const double se = d.sd / std::sqrt(n);
  s.nT = XDIV(s.nDiff, se);
  s.nDF = n - 1;
  s.nTCrit = T_095(s.nDF);
  s.nP = T_2P(std::fabs(s.nT), s.nDF);
  s.nLower = s.nDiff - s.nTCrit * se;
  s.nUpper = s.nDiff + s.nTCrit * se;
  if (s.aDiffs.size() <= kNormalityLimit) s.aNormal.push_back(SHAPIRO(s.aDiffs));
  *pState = std::move(s);
  return t;
}

bool T_INDP(const std::vector<double>& a1, const std::vector<double>& a2, TTState& s) {
  s = TTState{};
  const TMoments a = MOMENTS(a1), b = MOMENTS(a2);
  if (a1.size() <= 1 || a2.size() <= 1 || a.var * b.var == 0.0) return false;
  s.aValues1 = a1;
  s.aValues2 = a2;
  Describe(s, a, b);

  // Variance ratio, the larger variance over the smaller.
  const bool first = a.var >= b.var;
  const double df1 = (first ? a.n : b.n) - 1, df2 = (first ? b.n : a.n) - 1;
  s.nF = first ? a.var / b.var : b.var / a.var;
  s.nFCrit = F_SCORE(df1, df2, 0.025);
  s.nFP = F_P(s.nF, df1, df2);

  const TLevene lev = LEVENE({a1, a2});
  s.nW = lev.nF;
  // Levene's test is one-sided by nature and judged at P < 0.05: its printed critical value is the 5 %
  // point, as on the Variance page, not the 2.5 % point that would disagree with the decision.
  s.nWCrit = F_SCORE(lev.nDF1, lev.nDF2, 0.05);
  s.nWP = lev.nP;

  // Pooled variance while Levene's test accepts equal variances, Welch's t otherwise.
  s.nDiff = MEANDIFF(a, b);
  s.lWelch = !(s.nWP >= 0.05);
  const TTwoSampleT t = TWOSAMPLET(a, b, s.lWelch);
  const double seDiff = t.nSE;
  s.nDF = t.nDF;
  s.nT = t.nT;
  s.nTCrit = T_095(s.nDF);
  s.nP = T_2P(std::fabs(s.nT), s.nDF);
  s.nLower = s.nDiff - s.nTCrit * seDiff;
  s.nUpper = s.nDiff + s.nTCrit * seDiff;
  if (std::min(a1.size(), a2.size()) <= kNormalityLimit) s.aNormal = {SHAPIRO(a1), SHAPIRO(a2)};
  return true;
}

// ---- write -------------------------------------------------------------------------------------------------

TLines T_OUT(const std::string& cMode, const TTState& s, const std::vector<std::string>& aVars,
             const std::vector<std::string>& aNames) {
  const bool lPaired = cMode == "Y";
  const bool lKo = kv::common::NOW_LANG != 2;
  kv::common::AMSG_[33] = L(" 비교 집단(평균값) 간에 통계적으로 유의한 차이가 ", " The difference between group means is ");
  const double t = std::fabs(s.nT);
  const double p = s.nP;

  TLines o;
  o.Add(CenterTitle(lPaired ? "Paired t-test" : "Student's t-test"));
  o.Blank();
  o.Add(MSG(31) + aVars[0] + L(" 와 ", " and ") + aVars[1]);
  o.Add(RULE());
  o.Blank();
  SAMPLEHEAD(o);
  o.Add(SAMPLEROW(aNames[0], s.n1, s.nMean1, s.nSD1, s.nSE1));
  o.Add(SAMPLEROW(aNames[1], s.n2, s.nMean2, s.nSD2, s.nSE2));
  o.Blank();
  o.Add(L("(집단간 차이)", "(Group Diff.)") + " " + L("평균값 = ", "Mean = ") + PADTO(NUM(s.nDiff, 4), 12) + " " +
        L("신뢰구간(95%): ", "Confidence Interval(95%): ") + NUM(s.nLower, 4) + " ~ " + NUM(s.nUpper, 4));
  if (!lPaired) {
    o.Blank(2);
    o.Add(L("[등분산성 검정]", "[Test of Homogeneity of Variances]"));
    o.Blank();
    const std::string gap = lKo ? "" : "  ";
    o.Add("F test        F = " + PADTO(NUM(s.nF, 4), 29) + gap + U("(α= 0.05): F = ") + NUM(s.nFCrit, 2));
    o.Add("Levene test   F = " + PADTO(NUM(s.nW, 4), 29) + gap + U("(α= 0.05): F = ") + NUM(s.nWCrit, 2));
  }
  o.Blank(2);
  o.Add(L("[유의성 검정]", "[Significance]"));
  o.Blank();
  const std::string df = " df = " + INUM(static_cast<long long>(s.nDF));
  if (lPaired) {
    o.Add(MSG(28) + " t = " + PADTO(NUM(t, 4), 34) + MSG(24) + df);
  } else {
    o.Add(MSG(28) + PADTO(std::string(4, ' ') + (s.lWelch ? "  Welch" : "Student") + " t = " + NUM(t, 4), 39) + MSG(24) +
          df);
  }
  o.Add(MSG(25) + " t = " + PADTO(NUM(s.nTCrit, 4), lKo ? 23 : 25) + MSG(21) + " P = " + NUM(p, 4));
  o.Blank();
  o.Add(MSG(22) + MSG(33) + MSG(t > s.nTCrit ? 26 : 27));
  o.Blank(2);

  // Normality of the differences (paired) or of each sample; a sample the test gave no answer for prints
  // nothing, not even its label.
  std::vector<std::string> labels;
  if (lPaired) {
    labels = {L("변 수: ", "Variable: ") + aNames[0] + " - " + aNames[1]};
  } else {
    labels = {L("집단변수: ", "Group: ") + aNames[0], L("집단변수: ", "Group: ") + aNames[1]};
  }
  TLines n;
  bool lNormal = true;
  for (std::size_t i = 0; i < s.aNormal.size() && i < labels.size(); ++i) {
    if (!s.aNormal[i]) continue;
    NORMALLINES(n, labels[i], *s.aNormal[i], 16);
    if (s.aNormal[i]->nP <= 0.05) lNormal = false;
  }
  if (!n.a.empty()) {
    o.Add(L("[정규분포 검정]", "[Normality Test]"));
    o.Blank();
    o.Append(n);
    if (!lNormal) UNFITLINES(o, L(" t 검정을 적용하기에 적합치 않습니다.", " t-test should not be performed."));
  }
  return o;
}

// ---- entries: read, compute, decide, write, show ------------------------------------------------------------

namespace {

// The alerts a computed t test calls for: one per sample kvmulti gave no answer for.
void NormalityAlerts(const TTState& s) {
  for (const auto& r : s.aNormal) {
    if (!r) ALERTNOTAPPROPRIATE();
  }
}

// The chart after a t test's page: up to 50 pairs as dot lines, otherwise each sample's mean with its 95 %
// half-width T_095(n - 1) x SE (rounded to 2), the mean-with-interval line (paired) or the error bars.
void TTESTCHART(const TTState& s, const std::vector<std::string>& aNames,
                const std::vector<std::pair<double, double>>* pPairs) {
  if (pPairs && pPairs->size() <= 50) {
    kv::xbase::ValueArray pairs;
    for (const auto& [x, y] : *pPairs) pairs.push_back(CHARTNUMS({x, y}));
    XLCHART("XL_DOTLINE", {CHARTLIST(std::move(pairs)), CHARTTEXTS(aNames)});
    return;
  }
  XLCHART("XL_EBAR", {CHARTLIST({CHARTNUMS({ROUND(s.nMean1, 2), ROUND(T_095(s.n1 - 1) * s.nSE1, 2)}),
                                 CHARTNUMS({ROUND(s.nMean2, 2), ROUND(T_095(s.n2 - 1) * s.nSE2, 2)})}),
                      CHARTTEXTS(aNames), CHARTNUM(s.lPaired ? 3 : 0)});
}

}  // namespace

bool TWO_T(const std::vector<std::string>& aVars, const std::string& cGroup,
           const std::vector<std::string>& aGroupValues) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aVars.empty()) return false;
  TAreaState keep(*area);
  std::vector<double> a1, a2;
  std::vector<std::string> names;
  if (!cGroup.empty()) {
    if (aGroupValues.size() != 2) return false;
    auto g = GROUPVALUES(*area, aVars[0], cGroup, aGroupValues);
    a1 = std::move(g[0]);
    a2 = std::move(g[1]);
    names = aGroupValues;
  } else {
    if (aVars.size() != 2) return false;
    a1 = FIELDVALUES(*area, aVars[0]);
    a2 = FIELDVALUES(*area, aVars[1]);
    names = aVars;
  }
  // The limit holds per sample, as for every other reading of one field.
  if (std::max(a1.size(), a2.size()) > static_cast<std::size_t>(kMaxSample)) {
    ALERTSTAT(43);
    return false;
  }
  TTState s;
  if (!T_INDP(a1, a2, s)) {
    ALERTSTAT(42);
    return false;
  }
  NormalityAlerts(s);
  SHOWLINES(T_OUT("N", s, cGroup.empty() ? aVars : std::vector<std::string>{aVars[0], cGroup}, names));
  TTESTCHART(s, names, nullptr);
  return true;
}

bool TWO_PAIR(const std::vector<std::string>& aVars) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aVars.size() != 2) return false;
  TAreaState keep(*area);
  std::vector<std::pair<double, double>> pairs;
  for (const auto& r : COMPLETEROWS(*area, aVars)) pairs.emplace_back(r[0], r[1]);
  if (pairs.size() > static_cast<std::size_t>(kMaxSample)) {
    ALERTSTAT(43);
    return false;
  }
  TTState s;
  if (!T_PAIR(pairs, &s)) {
    ALERTSTAT(42);
    return false;
  }
  NormalityAlerts(s);
  SHOWLINES(T_OUT("Y", s, aVars, aVars));
  TTESTCHART(s, aVars, &pairs);
  return true;
}

}  // namespace kv::stats::compare
