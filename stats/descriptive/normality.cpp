// Normality and outlier tests: unit summaries, Kolmogorov-Smirnov with the Birnbaum-Tingey probability,
// probability-plot scores, IQR fences and Grubbs' test.
//
// Grubbs' probability: G is judged by its own distribution (Grubbs 1950) through the bound n P(T(n-2) > t)
// of the one-sided test (Grubbs & Beck 1972), as R's outliers::grubbs.test reports it. A normal tail of G,
// 4 (1 - Phi(G)), is not that distribution: it ignores n and exceeds 1 for G below 0.68.
#include "stats/descriptive/normality.h"

#include <cmath>

#include "platform/xbase/value.h"
#include "common/globals.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/data_pass.h"
#include "stats/core/distributions.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/qq_points.h"
#include "stats/core/run_status.h"
#include "stats/core/select_keywords.h"
#include "stats/core/sort_values.h"
#include "stats/descriptive/desc_units.h"
#include "stats/descriptive/fit.h"
#include "stats/descriptive/variance.h"

namespace kv::stats::descriptive {

namespace {

// The binomial coefficient is built as a running product in doubles; k = 0 gives 1. Choose(5, 2)
// runs 1·4/1 = 4, then 4·5/2 = 10.
double Choose(int n, int k) {
  double c = 1;
  for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
  return c;
}

}  // namespace

// Expects `a` ascending, since min and max are read from the ends. An empty vector returns a
// default TUnitStat.
TUnitStat UNITSTAT(const std::vector<double>& a) {
  TUnitStat s;
  if (a.empty()) return s;
  const TMoments m = MOMENTS(a);
  s.n = m.n;
  s.nMean = m.mean;
  s.nMeanLo = m.meanLo;
  s.nVar = m.var;
  s.nSD = m.sd;
  s.nMin = a.front();
  s.nMax = a.back();
  const std::size_t n = a.size();
  // Odd n takes the middle value; even n averages the two middle values. For example, 1, 2, 4, 7
  // gives (2 + 4) / 2 = 3.
  s.nMedian = n % 2 ? a[n / 2] : (a[n / 2 - 1] + a[n / 2]) / 2.0;
  s.nQ1 = PCTRULE(a, 25).value_or(0.0);
  s.nQ3 = PCTRULE(a, 75).value_or(0.0);
  return s;
}

// Up to 40 values the threshold is read from the table by n - 1. Above that it is 1.36/√n, so n =
// 50 gives 1.36 / 7.071 ≈ 0.1923.
double KOL_SM(int n) {
  static const double table[] = {0.975, 0.842, 0.708, 0.624, 0.563, 0.519, 0.483, 0.454, 0.43,  0.409,
                                 0.391, 0.375, 0.361, 0.349, 0.338, 0.327, 0.318, 0.309, 0.301, 0.294,
                                 0.287, 0.281, 0.275, 0.269, 0.264, 0.259, 0.254, 0.25,  0.246, 0.242,
                                 0.238, 0.234, 0.231, 0.227, 0.224, 0.221, 0.218, 0.215, 0.213, 0.21};
  if (n >= 1 && n <= 40) return table[n - 1];
  return 1.36 / std::sqrt(static_cast<double>(n));
}

// Gives the P text relative to 0.05: D above the threshold T means P below 0.05.
std::string KS_STAT(double nD, double nCritical) {
  if (nD == nCritical) return "= 0.05";
  return nD > nCritical ? "< 0.05" : "> 0.05";
}

// Sums j = 0 … floor(n(1 - D)) of C(n, j)(1 - D - j/n)^(n-j)(D + j/n)^(j-1), times 2D, capped at
// 1. For n = 1 and D = 0.5 the single term is 1, so the result is 1.
double KS_EXACT(double nD, int n) {
  const double dn = n;
  double sum = 0;
  const int last = static_cast<int>(std::floor(dn * (1 - nD)));
  for (int j = 0; j <= last; ++j) {
    sum += Choose(n, j) * std::pow(1 - nD - j / dn, n - j) * std::pow(nD + j / dn, j - 1);
  }
  return std::min(1.0, 2 * nD * sum);
}

// `a` must be ascending. Each run of equal values is taken as one step of the empirical
// distribution, and D is the largest gap on either side of the step.
TKSResult KSCOMPUTE(const std::vector<double>& a, double nMean, double nSD, double nMeanLo) {
  TKSResult r;
  r.n = static_cast<double>(a.size());
  r.nMean = nMean;
  r.nSD = nSD;
  double d = 0, before = 0;
  std::size_t i = 0;
  while (i < a.size()) {
    std::size_t j = i;
    while (j < a.size() && a[j] == a[i]) ++j;
    const double f0 = PRO_NORM(XDIV((a[i] - nMean) - nMeanLo, nSD));
    const double fn = static_cast<double>(j) / r.n;
    d = std::max({d, std::fabs(fn - f0), std::fabs(before - f0)});
    before = fn;
    i = j;
  }
  // D is rounded to 5 decimals before both the threshold test and the exact probability use it.
  r.nD = ROUND(d, 5);
  const int n = static_cast<int>(a.size());
  r.nT = KOL_SM(n);
  r.lNormal = r.nD < r.nT;
  if (n <= 30) r.nExact = KS_EXACT(r.nD, n);
  // The exact probability is printed only for n ≤ 30, with D under T and that probability at least
  // 0.05. Otherwise the bare comparison text is used.
  if (n <= 30 && r.nD < r.nT && r.nExact >= 0.05) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "= %.4f", ROUND(r.nExact, 4));
    r.cPText = buf;
  } else {
    r.cPText = KS_STAT(r.nD, r.nT);
  }
  return r;
}

// Converts G to a t statistic with n - 2 degrees of freedom. For n = 10 and G = 2: denom = 81 - 40
// = 41, and t = √(320/41) ≈ 2.794.
double GRUBBS_P(double G, double n) {
  const double denom = (n - 1) * (n - 1) - n * G * G;
  if (n < 3) return 1.0;
  // denom reaches 0 at G = (n - 1)/√n, for example 2.846 when n = 10.
  if (denom <= 0) return 0.0;  // G at its largest possible value
  const double t = std::sqrt(n * (n - 2) * G * G / denom);
  // PRO_T answers both tails; the one-sided tail is half of it.
  return std::min(1.0, n * PRO_T(t, n - 2) / 2.0);
}

// Q1 = 10 and Q3 = 20 give an IQR of 10, inner fences -5 and 35, and outer fences -20 and 50. A
// value of 40 is then mild and 55 is extreme.
TOutlierResult OUTLIERCOMPUTE(const std::vector<double>& a, const TUnitStat& s) {
  TOutlierResult r;
  r.nIQR = s.nQ3 - s.nQ1;
  r.nLowerInner = s.nQ1 - 1.5 * r.nIQR;
  r.nUpperInner = s.nQ3 + 1.5 * r.nIQR;
  r.nLowerOuter = s.nQ1 - 3.0 * r.nIQR;
  r.nUpperOuter = s.nQ3 + 3.0 * r.nIQR;
  bool any = false;
  for (double v : a) {
    // The fences are strict, so a value exactly on an inner fence counts as mild. Because `a` is
    // ascending, the first inside value is the lower whisker and the last is the upper.
    if (v > r.nLowerInner && v < r.nUpperInner) {
      if (!any) r.nLowerWhisker = v;
      r.nUpperWhisker = v;
      any = true;
    } else if (v < r.nLowerOuter || v > r.nUpperOuter) {
      r.aExtreme.push_back(v);
    } else {
      r.aMild.push_back(v);
    }
  }
  // G is the distance of each extreme from the mean in SD units, with nMeanLo subtracted from the
  // deviation as in KSCOMPUTE.
  r.nGMax = XDIV(std::fabs((s.nMax - s.nMean) - s.nMeanLo), s.nSD);
  r.nGMin = XDIV(std::fabs((s.nMin - s.nMean) - s.nMeanLo), s.nSD);
  r.nPMax = ROUND(GRUBBS_P(r.nGMax, s.n), 4);
  r.nPMin = ROUND(GRUBBS_P(r.nGMin, s.n), 4);
  return r;
}

// The size limit is tested first, so a large sample is reported as TooMany even when its SD is 0.
TUnitCheck NORMALCHECK(const TUnitStat& s) {
  if (s.n > kMaxSample) return TUnitCheck::TooMany;
  if (s.n < 5 || s.nSD == 0) return TUnitCheck::TooFew;
  return TUnitCheck::Ok;
}

// Outlier mode fills only `out`. Normal mode fills ks and the two optional companions, which
// SHAPIROW skips when absent.
void NORMALCOMPUTE(TNormalUnit& u, bool lOutlier) {
  if (lOutlier) {
    u.out = OUTLIERCOMPUTE(u.aSorted, u.stat);
    return;
  }
  u.ks = KSCOMPUTE(u.aSorted, u.stat.nMean, u.stat.nSD, u.stat.nMeanLo);
  u.lf = LILLIEFORS(u.aSorted);
  u.sw = SHAPIRO(u.aSorted);
}

// ---- pages ------------------------------------------------------------------------------------------------------

namespace {

std::string Normal(bool lNormal) {
  return MSG(22) + " " + L("정규분포를 ", "The sample distribution ") +
         (lNormal ? L("이룹니다.", "is normal.") : L("이루지 않습니다.", "is NOT normal."));
}

// The Kolmogorov-Smirnov section; lSpaced puts a blank between its two value lines (the one-variable page).
void KSLines(TLines& o, const TKSResult& ks, bool lSpaced) {
  o.Add("[Kolmogorov-Smirnov Test]");
  o.Blank();
  o.Add(ALIGN(L("평  균:", "Average :"), 8, ks.nMean, 4, 21, 10) + ALIGN(MSG(10) + ":", 10, ks.nSD, 4, 19));
  if (lSpaced) o.Blank();
  o.Add(ALIGN(MSG(3) + ":", 8, ks.n, 0, 16, 15) + ALIGN("D MAX   :", 10, ks.nD, 4, 19));
  o.Blank();
  o.Add(MSG(25) + " T = " + NUM(ks.nT, 4) + std::string(11, ' ') + MSG(21) + " P " + ks.cPText);
  o.Blank();
  o.Add(Normal(ks.lNormal));
}

// The verdict is normal only when P exceeds 0.05; P = 0.05 exactly reads as not normal.
void CompanionLines(TLines& o, const TNormal& r, bool lLilliefors) {
  o.Add(lLilliefors ? "[Lilliefors Test]" : "[Shapiro-Wilk Test]");
  o.Blank();
  o.Add((lLilliefors ? "Max Difference D = " : "Shapiro-Wilk W = ") + NUM(r.nW, 4));
  o.Blank();
  o.Add(MSG(21) + "  P = " + NUM(r.nP, 4));
  o.Blank();
  o.Add(Normal(r.nP > 0.05));
  o.Blank(2);
}

// The Korean sentence calls G > 3.29 an outlier outright, then falls back to P < 0.05. The English
// sentence judges by P alone.
void GrubbsLines(TLines& o, bool lMax, double x, double G, double P) {
  o.Add((lMax ? L("최대값", "Largest Value") : L("최소값", "Smallest Value")) + ": " + PADTO(TYPEDNUM(x), 10) +
        std::string(20, ' ') + " G = " + NUM(G, 4) + std::string(14, ' ') + " P = " + NUM(P, 4));
  o.Blank();
  if (kv::common::NOW_LANG == 1) {
    o.Add(MSG(22) + U(lMax ? " 자료 최대값 (" : " 자료 최소값 (") + TYPEDNUM(x) + U(") 은 이상점") +
          U(G > 3.29 ? "입니다." : P < 0.05 ? "일 확률이 높습니다." : "이 아닙니다."));
  } else {
    o.Add(MSG(22) + (lMax ? " The Largest Value " : " The Smallest Value ") + (P < 0.05 ? "IS" : "IS NOT") +
          " an Outlier.");
  }
  o.Blank(2);
}

// Only the inner fences are printed. The outer fences serve only to split mild from extreme for
// the chart.
void OutlierLines(TLines& o, const TNormalUnit& u) {
  o.Add(L("[기술통계값]", "[Descriptive Statistics]"));
  o.Blank();
  o.Add(ALIGN(MSG(7), 8, u.stat.nMean, 4, 19, 10) + ALIGN(MSG(10), 12, u.stat.nSD, 4, 19));
  o.Add(ALIGN(MSG(8), 8, u.stat.nMedian, 4, 19, 10));
  o.Blank(2);
  o.Add("[Outliers Using IQR]");
  o.Blank();
  // The labels keep their words whole ("Upper limit" does not fit in 8 columns).
  o.Add(ALIGN(L("상한값", "Upper limit"), 12, u.out.nUpperInner, 4, 15));
  o.Add(ALIGN(L("하한값", "Lower limit"), 12, u.out.nLowerInner, 4, 15));
  o.Blank();
  o.Add(L("해  석: 상한값보다 크거나 하한값보다 작은 값은 이상점입니다.",
          "Note: The Value larger than Upper Limit or smaller than Lower Limit is likely to be an Outlier."));
  o.Blank(2);
  o.Add("[Grubbs Test for Outlier]");
  o.Blank();
  GrubbsLines(o, true, u.stat.nMax, u.out.nGMax, u.out.nPMax);
  GrubbsLines(o, false, u.stat.nMin, u.out.nGMin, u.out.nPMin);
  o.Add(L("해  석: G value > 3.29 인 자료값은 이상점입니다.",
          "Note: The G value larger than 3.29 is likely to be an Outlier."));
  o.Blank(2);
}

}  // namespace

// Normal mode writes, per unit, Kolmogorov-Smirnov, then test 2 (Lilliefors), then test 1
// (Shapiro-Wilk).
TLines NORMALWRITE(const std::vector<TNormalUnit>& aUnits, bool lOutlier) {
  TLines o;
  o.Add(CenterTitle(lOutlier ? L("이 상 점 분 석 (Test for Outlier)", "Test for Outliers")
                             : L("정 규 분 포 분 석", "Normal Distribution Test")));
  o.Blank(2);
  for (const TNormalUnit& u : aUnits) {
    o.Add(L("변 수 명: ", "Variable: ") + u.cLabel);
    o.Blank();
    if (lOutlier) {
      OUTLIER(o, u);
      continue;
    }
    KOLMOGOROV(o, u);
    SHAPIROW(o, u, 2);
    SHAPIROW(o, u, 1);
  }
  return o;
}

void KOLMOGOROV(TLines& o, const TNormalUnit& u) {
  KSLines(o, u.ks, false);
  o.Blank(2);
}

void SHAPIROW(TLines& o, const TNormalUnit& u, int nTest) {
  // nTest 2 selects Lilliefors; any other value selects Shapiro-Wilk.
  const std::optional<TNormal>& r = nTest == 2 ? u.lf : u.sw;
  if (r) CompanionLines(o, *r, nTest == 2);
}

void OUTLIER(TLines& o, const TNormalUnit& u) { OutlierLines(o, u); }

TLines COMPANIONWRITE(const TNormal& r, bool lLilliefors) {
  TLines o;
  o.Add(CenterTitle(L("정 규 분 포 분 석", "Normal Distribution Test")));
  o.Blank();
  CompanionLines(o, r, lLilliefors);
  return o;
}

TLines KSWRITE(const TKSResult& ks) {
  TLines o;
  o.Add(CenterTitle(L("정 규 분 포 분 석", "Normal Distribution Test")));
  o.Blank(2);
  KSLines(o, ks, true);
  return o;
}

// ---- entries --------------------------------------------------------------------------------------------------------

namespace {

namespace xb = kv::xbase;

void ProbabilityPlot(const std::string& cName, const std::vector<double>& aSorted) {
  const TQQPlot q = QQ_PLOT(aSorted);
  XLCHART("XL_SCATTER", {CHARTTEXT(cName), CHARTTEXT(L("정규 점수", "Normal Score")),
                         CHARTLIST({CHARTNUMS(q.aValues), CHARTNUMS(q.aScores)}), CHARTTEXT(L("정규 확률 그림", "Normal Probability Plot"))});
}

}  // namespace

// Without a group, each field is one unit. With a group, only the first field is split, one unit
// per given group value, in the order of aGroupValues.
bool NORMAL_K(const std::vector<std::string>& aVars, const std::string& cGroup,
              const std::vector<std::string>& aGroupValues, const std::string& cMode) {
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aVars.empty()) return false;
  const bool lOutlier = cMode == "Outlier";
  std::vector<TNormalUnit> units;
  {
    // The work area's state is restored when this block ends, before any sorting or testing.
    TAreaState keep(*area);
    if (cGroup.empty()) {
      for (const std::string& f : aVars) {
        TNormalUnit u;
        u.cLabel = u.cChartLabel = f;
        u.aSorted = FIELDVALUES(*area, f);
        units.push_back(std::move(u));
      }
    } else {
      const auto groups = GROUPVALUES(*area, aVars[0], cGroup, aGroupValues);
      for (std::size_t g = 0; g < aGroupValues.size(); ++g) {
        TNormalUnit u;
        u.cLabel = aVars[0] + ", " + cGroup + " = " + aGroupValues[g];
        u.cChartLabel = cGroup + " = " + aGroupValues[g];
        u.aSorted = groups[g];
        units.push_back(std::move(u));
      }
    }
  }
  // Every unit is checked before any test runs: a refused unit ends the run with no page.
  for (TNormalUnit& u : units) {
    SORTVALUES(u.aSorted);
    u.stat = UNITSTAT(u.aSorted);
    const TUnitCheck c = NORMALCHECK(u.stat);
    if (c == TUnitCheck::TooFew) {
      MSGINFO(MSG(42), u.cLabel);
      return false;
    }
    if (c == TUnitCheck::TooMany) {
      MSGALERT(MSG(43), u.cLabel);
      return false;
    }
  }
  for (TNormalUnit& u : units) {
    NORMALCOMPUTE(u, lOutlier);
    // A missing companion raises an alert, but the unit's page is still written without that
    // section.
    if (!lOutlier && (!u.lf || !u.sw)) {
      if (!u.lf) ALERTNOTAPPROPRIATE();
      if (!u.sw) ALERTNOTAPPROPRIATE();
    }
  }
  SHOWLINES(NORMALWRITE(units, lOutlier));

  std::vector<std::string> labels;
  std::vector<double> mins, q1s, meds, q3s, maxs, lows, highs;
  xb::ValueArray mild, extreme;
  // The box arrays are gathered in every mode. In normal mode `out` keeps its defaults, and only
  // the outlier chart reads it.
  for (const TNormalUnit& u : units) {
    labels.push_back(u.cChartLabel);
    mins.push_back(u.stat.nMin);
    q1s.push_back(u.stat.nQ1);
    meds.push_back(u.stat.nMedian);
    q3s.push_back(u.stat.nQ3);
    maxs.push_back(u.stat.nMax);
    lows.push_back(u.out.nLowerWhisker);
    highs.push_back(u.out.nUpperWhisker);
    mild.push_back(CHARTNUMS(u.out.aMild));
    extreme.push_back(CHARTNUMS(u.out.aExtreme));
  }
  // Outlier mode draws box-with-outliers; a single normal unit gets a probability plot; several
  // normal units get a plain box plot.
  if (lOutlier) {
    XLCHART("XL_BOXOUT", {CHARTLIST({CHARTNUMS(q1s), CHARTNUMS(lows), CHARTNUMS(meds), CHARTNUMS(highs), CHARTNUMS(q3s)}),
                          CHARTTEXTS(labels), CHARTLIST(mild), CHARTLIST(extreme)});
  } else if (units.size() == 1) {
    ProbabilityPlot(units[0].cLabel, units[0].aSorted);
  } else {
    XLCHART("XL_BOXPLOT", {CHARTLIST({CHARTNUMS(mins), CHARTNUMS(q1s), CHARTNUMS(meds), CHARTNUMS(q3s), CHARTNUMS(maxs)}),
                           CHARTTEXTS(labels), CHARTNUM(2)});
  }
  return true;
}

// Kinds 2, 3 and 4 go to other tests. Kinds 1, 5 and 6 ask for several numeric fields, and 11, 51
// and 61 ask for one field with a group. 6 and 61 select outlier mode, 5 and 51 the variance test,
// and other kinds do nothing.
void DIST(int nKind) {
  using kv::common::AVAR;
  if (nKind == 2) return ONE_CHI();
  if (nKind == 3) {
    SYMMETRY();
    return;
  }
  if (nKind == 4) return ONE_RUN();
  const std::string cMode = nKind == 6 || nKind == 61 ? "Outlier" : "Normal";
  if (nKind == 1 || nKind == 6 || nKind == 5) {
    KVXASK("ManyNum");
    if (AVAR.empty()) return;
    if (nKind == 5) {
      VARIANCE_K(AVAR);
    } else {
      NORMAL_K(AVAR, "", {}, cMode);
    }
    return;
  }
  if (nKind == 11 || nKind == 61 || nKind == 51) {
    const xb::Value a = KVXASK("ManyGroup");
    // The group answer must carry the field, the group field and the list of group values, in
    // positions 0, 1 and 2.
    if (!a.IsArray() || a.Items().size() < 3) return;
    std::vector<std::string> values;
    for (const xb::Value& v : a.Items()[2].Items()) values.push_back(v.Str());
    if (nKind == 51) {
      VARIANCE_K({a.Items()[0].Str()}, a.Items()[1].Str(), values);
    } else {
      NORMAL_K({a.Items()[0].Str()}, a.Items()[1].Str(), values, cMode);
    }
  }
}

namespace {

// The Shapiro-Wilk or Lilliefors page of one variable (values ascending).
bool CompanionPage(const std::string& cField, const std::vector<double>& values, const TUnitStat& s,
                   bool lLilliefors) {
  // The checks run in order: below 3 values gets its own message, then fewer than 5 or zero SD,
  // then more than 2000.
  if (s.n < 3) {
    MSGALERT(L("표본크기가 너무 작습니다.", "Sample size is too small!"), cField);
    return false;
  }
  if (s.nSD == 0 || s.n < 5) {
    ALERTSTAT(42);
    return false;
  }
  if (s.n > 2000) {
    ALERTSTAT(43);
    return false;
  }
  const std::optional<TNormal> r = lLilliefors ? LILLIEFORS(values) : SHAPIRO(values);
  if (!r) {
    // Without the companion's answer the page would hold its title alone.
    ALERTNOTAPPROPRIATE();
    return false;
  }
  SHOWLINES(COMPANIONWRITE(*r, lLilliefors));
  ProbabilityPlot(cField, values);
  return true;
}

}  // namespace

// nTest 2 gives Shapiro-Wilk and 3 gives Lilliefors. Any other value runs Kolmogorov-Smirnov on
// the first chosen field.
bool NORMALITY(int nTest) {
  using kv::common::AVAR;
  KVXASK("ks");
  if (AVAR.empty()) return false;
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr) return false;
  const std::string cField = AVAR[0];
  if (nTest != 2 && nTest != 3) return KS(*area, cField);
  std::vector<double> values;
  {
    TAreaState keep(*area);
    values = FIELDVALUES(*area, cField);
  }
  SORTVALUES(values);
  return CompanionPage(cField, values, UNITSTAT(values), nTest == 3);
}

// The size limit gets status 43 first. NORMALCHECK then only refuses fewer than 5 values or zero
// SD, with message 42.
bool KS(xb::TWorkArea& area, const std::string& cField) {
  std::vector<double> values;
  {
    TAreaState keep(area);
    values = FIELDVALUES(area, cField);
  }
  SORTVALUES(values);
  const TUnitStat s = UNITSTAT(values);
  if (s.n > kMaxSample) {
    ALERTSTAT(43);
    return false;
  }
  if (NORMALCHECK(s) != TUnitCheck::Ok) {
    MSGALERT(MSG(42), cField);
    return false;
  }
  SHOWLINES(KSWRITE(KSCOMPUTE(values, s.nMean, s.nSD, s.nMeanLo)));
  ProbabilityPlot(cField, values);
  return true;
}

}  // namespace kv::stats::descriptive
