// Independent and paired t tests with their variance and normality checks.
#include <algorithm>
#include <cmath>

#include "shell/common/globals.h"
#include "shell/common/lang.h"
#include "stats/compare/compare.h"
#include "stats/core/critical_values.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"

namespace kv::stats::compare {

namespace {

struct TSample {
  double n = 0, mean = 0, var = 0, sd = 0, se = 0;
};

TSample Describe(const std::vector<double>& a) {
  TSample s;
  s.n = static_cast<double>(a.size());
  s.mean = XDIV(SUMOF(a), s.n);
  s.var = XDIV(SSDEV(a, s.mean), s.n - 1);
  s.sd = XSQRT(s.var);
  s.se = XDIV(s.sd, std::sqrt(s.n));
  return s;
}

}  // namespace

std::optional<double> T_PAIR(const std::vector<std::pair<double, double>>& aPairs, TTState* pState) {
  const double n = static_cast<double>(aPairs.size());
  if (aPairs.size() <= 1) {
    ALERTSTAT(42);
    return std::nullopt;
  }
  TTState s;
  s.lPaired = true;
  for (const auto& [x, y] : aPairs) {
    s.aValues1.push_back(x);
    s.aValues2.push_back(y);
    s.aDiffs.push_back(x - y);
  }
  const double sd = SUMOF(s.aDiffs);
  const TSample a = Describe(s.aValues1), b = Describe(s.aValues2);
  s.n1 = s.n2 = n;
  s.nMean1 = a.mean, s.nMean2 = b.mean, s.nVar1 = a.var, s.nVar2 = b.var;
  s.nSD1 = a.sd, s.nSD2 = b.sd, s.nSE1 = a.se, s.nSE2 = b.se;
  s.nDiff = sd / n;
  const double sdd = XSQRT(XDIV(SSDEV(s.aDiffs, sd / n), n - 1));
  const double se = sdd / std::sqrt(n);
  s.nT = XDIV(s.nDiff, se);
  s.nDF = n - 1;
  s.nTCrit = T_095(s.nDF);
  s.nLower = s.nDiff - s.nTCrit * se;
  s.nUpper = s.nDiff + s.nTCrit * se;
  if (pState != nullptr) *pState = std::move(s);
  return XDIV(sd / n, se);
}

bool T_INDP(const std::vector<double>& a1, const std::vector<double>& a2, TTState& s) {
  s = TTState{};
  const TSample a = Describe(a1), b = Describe(a2);
  if (a1.size() <= 1 || a2.size() <= 1 || a.var * b.var == 0.0) {
    ALERTSTAT(42);
    return false;
  }
  s.aValues1 = a1;
  s.aValues2 = a2;
  s.n1 = a.n, s.n2 = b.n, s.nMean1 = a.mean, s.nMean2 = b.mean, s.nVar1 = a.var, s.nVar2 = b.var;
  s.nSD1 = a.sd, s.nSD2 = b.sd, s.nSE1 = a.se, s.nSE2 = b.se;

  // Variance ratio, the larger variance over the smaller.
  const bool first = a.var >= b.var;
  const double df1 = (first ? a.n : b.n) - 1, df2 = (first ? b.n : a.n) - 1;
  s.nF = first ? a.var / b.var : b.var / a.var;
  s.nFCrit = F_SCORE(df1, df2, 0.025);
  s.nFP = F_P(s.nF, df1, df2);

  // Levene's test on the absolute deviations from each sample's mean.
  const double N = a.n + b.n;
  auto dev = [](const std::vector<double>& v, double m, double& zbar, double& ssz) {
    zbar = 0;
    for (double x : v) zbar += std::fabs(x - m);
    zbar /= static_cast<double>(v.size());
    ssz = 0;
    for (double x : v) ssz += (std::fabs(x - m) - zbar) * (std::fabs(x - m) - zbar);
  };
  double z1, z2, ss1, ss2;
  dev(a1, a.mean, z1, ss1);
  dev(a2, b.mean, z2, ss2);
  const double zbar = (z1 * a.n + z2 * b.n) / N;
  const double between = a.n * (z1 - zbar) * (z1 - zbar) + b.n * (z2 - zbar) * (z2 - zbar);
  s.nW = XDIV(between, (ss1 + ss2)) * (N - 2);
  s.nWCrit = F_SCORE(1, N - 2, 0.025);
  s.nWP = F_P(s.nW, 1, N - 2);

  s.nDiff = a.mean - b.mean;
  double seDiff;
  if (s.nWP >= 0.05) {
    s.nDF = N - 2;
    const double sp = std::sqrt(((a.n - 1) * a.var + (b.n - 1) * b.var) / s.nDF);
    seDiff = sp * std::sqrt(1 / a.n + 1 / b.n);
  } else {
    s.lWelch = true;
    const double u1 = a.var / a.n, u2 = b.var / b.n;
    seDiff = std::sqrt(u1 + u2);
    s.nDF = ROUND((u1 + u2) * (u1 + u2) / (u1 * u1 / (a.n - 1) + u2 * u2 / (b.n - 1)), 0);
  }
  s.nT = s.nDiff / seDiff;
  s.nTCrit = T_095(s.nDF);
  s.nLower = s.nDiff - s.nTCrit * seDiff;
  s.nUpper = s.nDiff + s.nTCrit * seDiff;
  return true;
}

namespace {

// The sample's label, "Shapiro-Wilk W = ..." and its decision; false when the sample is not normal. A
// sample the test gives no answer for prints nothing, not even its label.
bool NormalLines(TLines& o, const std::string& cLabel, const std::vector<double>& a, int nGap, bool& lTested) {
  const auto r = SHAPIRO(a);
  if (!r) return true;
  lTested = true;
  o.Add(cLabel);
  o.Add("Shapiro-Wilk W = " + PADTO(FIX(r->nW, 4), 15) + std::string(static_cast<std::size_t>(nGap), ' ') + MSG(21) +
        "  P = " + FIX(r->nP, 4));
  o.Add(MSG(22) + " " + L("정규분포를 ", "The sample distribution ") +
        (r->nP > 0.05 ? L("이룹니다.", "is normal.") : L("이루지 않습니다.", "is NOT normal.")));
  o.Blank();
  return r->nP > 0.05;
}

}  // namespace

TLines T_OUT(const std::string& cMode, const TTState& s, const std::vector<std::string>& aVars,
             const std::vector<std::string>& aNames) {
  const bool lPaired = cMode == "Y";
  const bool lKo = kv::shell::NOW_LANG != 2;
  kv::shell::AMSG_[33] = L(" 비교 집단(평균값) 간에 통계적으로 유의한 차이가 ", " The difference between group means is ");
  const double t = std::fabs(s.nT);
  const double p = T_2P(t, s.nDF);

  TLines o;
  o.Add(CenterTitle(lPaired ? "Paired t-test" : "Student's t-test"));
  o.Blank();
  o.Add(MSG(31) + aVars[0] + L(" 와 ", " and ") + aVars[1]);
  o.Add(RULE());
  o.Blank();
  o.Add(L("집 단 명      표본크기         평균값          표준편차         표준오차",
          "Group         Number            Mean             S.D.             S.E.  "));
  o.Blank();
  o.Add(ALIGN(aNames[0], 10, s.n1, 0, 7) + V(s.nMean1, 2, 15) + V(s.nSD1, 2, 15) + V(s.nSE1, 2, 15));
  o.Add(ALIGN(aNames[1], 10, s.n2, 0, 7) + V(s.nMean2, 2, 15) + V(s.nSD2, 2, 15) + V(s.nSE2, 2, 15));
  o.Blank();
  o.Add(L("(집단간 차이)", "(Group Diff.)") + " " + kv::shell::CP949TEXT("평균값 = ") + PADTO(FIX(s.nDiff, 4), 12) + " " +
        L("신뢰구간(95%): ", "Confidence Interval(95%): ") + FIX(s.nLower, 4) + " ~ " + FIX(s.nUpper, 4));
  if (!lPaired) {
    o.Blank(2);
    o.Add(L("[등분산성 검정]", "[Test of Homogeneity of Variances]"));
    o.Blank();
    const std::string gap = lKo ? "" : "  ";
    o.Add("F test        F = " + PADTO(FIX(s.nF, 4), 29) + gap + kv::shell::CP949TEXT("(α= 0.05): F = ") + FIX(s.nFCrit, 2));
    o.Add("Levene test   F = " + PADTO(FIX(s.nW, 4), 29) + gap + kv::shell::CP949TEXT("(α= 0.05): F = ") + FIX(s.nWCrit, 2));
  }
  o.Blank(2);
  o.Add(L("[유의성 검정]", "[Significance]"));
  o.Blank();
  const std::string df = " df = " + INUM(static_cast<long long>(s.nDF));
  if (lPaired) {
    o.Add(MSG(28) + " t = " + PADTO(FIX(t, 4), 34) + MSG(24) + df);
  } else {
    o.Add(MSG(28) + PADTO(std::string(4, ' ') + (s.lWelch ? "  Welch" : "Student") + " t = " + FIX(t, 4), 39) + MSG(24) +
          df);
  }
  o.Add(MSG(25) + " t = " + PADTO(FIX(s.nTCrit, 4), lKo ? 23 : 25) + MSG(21) + " P = " + FIX(p, 4));
  o.Blank();
  o.Add(MSG(22) + MSG(33) + MSG(t > s.nTCrit ? 26 : 27));
  o.Blank(2);

  // Normality of the differences (paired) or of each sample.
  bool lNormal = true, lTested = false;
  TLines n;
  if (lPaired) {
    if (s.aDiffs.size() <= 100) {
      lNormal = NormalLines(n, L("변 수: ", "Variable: ") + aNames[0] + " - " + aNames[1], s.aDiffs, 16, lTested);
    }
  } else if (std::min(s.aValues1.size(), s.aValues2.size()) <= 100) {
    lNormal = NormalLines(n, L("집단변수: ", "Group: ") + aNames[0], s.aValues1, 16, lTested);
    lNormal = NormalLines(n, L("집단변수: ", "Group: ") + aNames[1], s.aValues2, 16, lTested) && lNormal;
  }
  if (lTested) {
    o.Add(L("[정규분포 검정]", "[Normality Test]"));
    o.Blank();
    for (auto& line : n.a) o.Add(line);
    if (!lNormal) {
      o.Add(MSG(22) + L(" t 검정을 적용하기에 적합치 않습니다.", " t-test should not be performed."));
      o.Blank();
      o.Add(L("< 제안 사항 >", "< Suggestions >"));
      o.Blank();
      o.Add(L("1. 자료의 측정단위를 변환시키십시오.", "1. Rescale the data."));
      o.Add(L("2. 비모수통계법을 적용하십시오.", "2. Use nonparametric methods."));
    }
  }
  return o;
}

namespace {

bool CheckSize(std::size_t n) {
  if (n > static_cast<std::size_t>(kMaxSample)) {
    ALERTSTAT(43);
    return false;
  }
  return true;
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
  if (!CheckSize(std::max(a1.size(), a2.size()))) return false;
  TTState s;
  if (!T_INDP(a1, a2, s)) return false;
  SHOWLINES(T_OUT("N", s, cGroup.empty() ? aVars : std::vector<std::string>{aVars[0], cGroup}, names));
  return true;
}

bool TWO_PAIR(const std::vector<std::string>& aVars) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aVars.size() != 2) return false;
  TAreaState keep(*area);
  std::vector<std::pair<double, double>> pairs;
  for (const auto& r : COMPLETEROWS(*area, aVars)) pairs.emplace_back(r[0], r[1]);
  if (!CheckSize(pairs.size())) return false;
  TTState s;
  if (!T_PAIR(pairs, &s)) return false;
  SHOWLINES(T_OUT("Y", s, aVars, aVars));
  return true;
}

}  // namespace kv::stats::compare
