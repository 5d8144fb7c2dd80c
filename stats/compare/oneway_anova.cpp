// One-way analysis of variance in three designs (variables as groups, one variable split by a group
// field, randomized blocks) with descriptive statistics, Scheffe and Bonferroni comparisons, the tests of
// equal variances, Welch's test and the normality check of each group.
#include <algorithm>
#include <cmath>

#include "common/globals.h"
#include "common/lang.h"
#include "platform/sys/restrict_alarm.h"
#include "stats/compare/compare.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/distributions.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"

namespace kv::stats::compare {

namespace {

std::string Means(bool lDiffer) {
  return MSG(22) + L(" 집단들 간의 평균값이 ", " All group means ") +
         (lDiffer ? L("동일하지 않습니다.", "are not equal.") : L("차이가 없습니다.", "may be equal."));
}

std::string Row(const std::string& cLabel, double df, double ss, std::optional<double> ms = std::nullopt,
                std::optional<double> f = std::nullopt) {
  std::string s = cLabel + CELL(df, 0, 5) + CELL(ss, 2, 20);
  if (ms) s += CELL(*ms, 2, 15);
  if (f) s += CELL(*f, 2, 13);
  return s;
}

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
void Descriptive(TLines& o, const TAnovaResult& a, const std::vector<std::string>& aNames) {
  o.Add(CenterTitle(L("기 술 통 계 표", "Descriptive Statistics")));
  o.Add(RULE(84));
  o.Add(L("집 단 명    표본크기      평 균       표준편차     표준오차         95% 신뢰구간",
          "Group       Number         Mean          S.D.         S.E.          95% CI"));
  o.Blank();
  for (std::size_t i = 0; i < a.aGroups.size(); ++i) {
    const TMoments& g = a.aGroups[i];
    o.Add(" " + ALIGN(aNames[i], 8, g.n, 0, 5) + CELL(g.mean, 2, 13) + CELL(g.sd, 2, 12) + CELL(g.se, 2, 11) +
          CELL(g.mean - a.aHalfCI[i], 2, 13) + " ~ " + NUM(g.mean + a.aHalfCI[i], 2));
  }
  o.Blank(2);
}
KV_RESTRICT_ALARM_ON

// The lower triangle of a comparison matrix: per pair i > j its P (starred below 0.05) and, when
// lInterval, the mean difference with its interval.
KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
void Matrix(TLines& o, const std::vector<std::string>& aNames, const TPairMatrix& cells, bool lInterval) {
  std::string head = L("집 단 명 :", "Groups   :");
  for (const auto& nm : aNames) head += " " + PADTO(nm, 30);
  o.Add(head);
  for (std::size_t i = 0; i < aNames.size(); ++i) {
    std::string l1 = PADTO(aNames[i], 10), l2(10, ' ');
    for (std::size_t j = 0; j < i; ++j) {
      const TPairCell& c = cells[i][j];
      l1 += " " + PADTO(NUM(c.p, 4) + (c.p < 0.05 ? "*" : " "), 30);
      l2 += " " + PADTO("(" + NUM(c.d, 2) + ", " + NUM(c.lo, 2) + "~" + NUM(c.hi, 2) + ")", 30);
    }
    o.Add(l1);
    if (lInterval) o.Add(l2);
  }
  o.Blank();
}
KV_RESTRICT_ALARM_ON

}  // namespace

// ---- compute ------------------------------------------------------------------------------------------------

TAnovaResult ANOVACOMPUTE(const std::vector<std::vector<double>>& aGroups, const std::string& cMode) {
  TAnovaResult a;
  a.lBlock = cMode == "Y";
  const double k = static_cast<double>(aGroups.size());
  if (aGroups.size() < 2) return a;  // nothing to compare
  for (const auto& g : aGroups) {
    if (g.size() <= 1) return a;
  }
  a.lComputed = true;
  // Sums of squares are taken as deviations about the means: the textbook sum x^2 - (sum x)^2 / n is the
  // same quantity, but loses every digit of the spread when the values are large.
  // Every deviation and difference of means is taken through the kit's exact means (DEVIATION, MEANDIFF):
  // a mean of values near 1e12 rounded to a double is off by more than the last printed digits allow.
  double N = 0;
  bool lZeroSS = false;
  std::vector<double> values;
  for (const auto& g : aGroups) {
    a.aGroups.push_back(MOMENTS(g));
    const TMoments& m = a.aGroups.back();
    a.aHalfCI.push_back(T_095(m.n - 1) * m.se);
    if (m.s2 == 0.0) lZeroSS = true;
    N += m.n;
    values.insert(values.end(), g.begin(), g.end());
  }
  const TMoments all = MOMENTS(values);  // the grand mean; CT = N gm^2
  a.nSST = all.s2;
  for (const TMoments& g : a.aGroups) a.nSSB += g.n * MEANDIFF(g, all) * MEANDIFF(g, all);
  a.nDFB = k - 1;
  // The error is summed from its own deviations, never taken as the total less the other rows: on data
  // near 1e6 those are two numbers near 1e16 whose difference keeps none of the error's digits.
  if (a.lBlock) {
    const std::size_t b = aGroups[0].size();
    for (std::size_t r = 0; r < b; ++r) {
      std::vector<double> row;
      for (const auto& g : aGroups) row.push_back(g[r]);
      const TMoments rowSums = MOMENTS(row);
      a.nSSBlock += k * MEANDIFF(rowSums, all) * MEANDIFF(rowSums, all);
      for (std::size_t j = 0; j < aGroups.size(); ++j) {
        const double e = DEVIATION(aGroups[j][r], rowSums) - MEANDIFF(a.aGroups[j], all);
        a.nSSE += e * e;
      }
    }
    a.nDFBlock = static_cast<double>(b) - 1;
    a.nDFE = (k - 1) * a.nDFBlock;
    a.nDFT = (k - 1) + a.nDFBlock + a.nDFE;
  } else {
    for (const TMoments& g : a.aGroups) a.nSSE += g.s2;  // each group's squares about its own mean
    a.nDFE = N - k;
    a.nDFT = N - 1;
  }
  a.nMSE = XDIV(a.nSSE, a.nDFE);
  a.nMSB = XDIV(a.nSSB, a.nDFB);
  a.nF = XDIV(a.nMSB, a.nMSE);
  a.nFCrit = F5_SCORE(a.nDFB, a.nDFE, 0.05);
  a.nP = F_P(a.nF, a.nDFB, a.nDFE);
  a.lDiffer = a.nF > a.nFCrit;

  if (a.lDiffer) {
    if (!a.lBlock) a.aScheffe = SCHEFFE(a.aGroups, a.nMSE, a.nDFE, a.nFCrit);
    a.aBonferroni = BONFERRONI(a.aGroups, a.nMSE, a.nDFE, a.lBlock ? &aGroups : nullptr);
  }
  // The tests of equal variances need a spread in every group. Bartlett's statistic takes the pooled
  // within-group variance (in the block design too, where the error mean square is the residual after
  // blocks and not a pooled variance).
  a.lVariances = !lZeroSS;
  if (a.lVariances) {
    a.oBartlett = BARTLETT(aGroups);
    a.nChiCrit = CHI005(k - 1);
    a.oLevene = LEVENE(aGroups);
    if (a.oLevene.nP < 0.05) {
      a.oWelch = WELCHANOVA(aGroups);
      a.nWelchCrit = F5_SCORE(k - 1, ROUND(a.oWelch.nDF2, 0), 0.05);
    }
  }
  std::size_t smallest = aGroups[0].size();
  for (const auto& g : aGroups) smallest = std::min(smallest, g.size());
  a.lNormality = smallest <= 100;
  if (a.lNormality) {
    for (const auto& g : aGroups) a.aNormal.push_back(SHAPIRO(g));
  }
  return a;
}

// ---- decide --------------------------------------------------------------------------------------------------

bool ANOVAALERTS(const TAnovaResult& a) {
  if (!a.lComputed) {
    ALERTSTAT(42);
    return false;
  }
  for (const auto& r : a.aNormal) {
    if (!r) ALERTNOTAPPROPRIATE();
  }
  return true;
}

// ---- write ---------------------------------------------------------------------------------------------------

TLines ANOVAWRITE(const TAnovaResult& a, const std::vector<std::string>& aNames, const std::string& cMode,
                  const std::string& cSubtitle) {
  const bool lBlock = a.lBlock;
  TLines o;
  o.Add(CenterTitle("Analysis of Variance (ANOVA) test"));
  o.Blank();
  o.Add(cSubtitle);
  o.Add(RULE());
  o.Blank();
  if (cMode == "N") {
    o.Add(L("일원 분산 분석 (완전무작위설계)", "One Way ANOVA"));
  } else if (lBlock) {
    o.Add(L("이원 분산 분석 (무작위구역설계)", "Two Way ANOVA"));
  } else {
    o.Add(L("일 원 분 산 분 석", "One Way Analysis of Variance"));
  }
  o.Blank();
  o.Add(L("변동요인        자유도            제 곱 합           분  산         분산비",
          "Source          Degree           Sum Squares        Variance         Ratio"));
  o.Blank();
  if (lBlock) {
    o.Add(Row(L("처  리       ", "Treatments   "), a.nDFB, a.nSSB, a.nMSB, a.nF));
    o.Add(Row(L("구  역       ", "Blocks       "), a.nDFBlock, a.nSSBlock, XDIV(a.nSSBlock, a.nDFBlock)));
    o.Add(Row(L("오  차       ", "Residual     "), a.nDFE, a.nSSE, a.nMSE));
  } else {
    o.Add(Row(L("집단간 (처리)", "Among groups "), a.nDFB, a.nSSB, a.nMSB, a.nF));
    o.Add(Row(L("집단내 (오차)", "Within groups"), a.nDFE, a.nSSE, a.nMSE));
  }
  o.Add(L("합  계", "Total ") + std::string(7, ' ') + CELL(a.nDFT, 0, 5) + CELL(a.nSST, 2, 20));
  o.Blank();
  o.Add(MSG(25) + " F = " + PADTO(NUM(a.nFCrit, 2), 30) + MSG(21) + "  P = " + NUM(a.nP, 4));
  if (!lBlock) o.Blank();
  o.Add(Means(a.lDiffer));
  o.Blank(2);

  Descriptive(o, a, aNames);

  if (a.lDiffer) {
    if (!lBlock) {
      o.Add(L("[Scheffe 다중비교]", "[Scheffe's Multiple Comparison]"));
      o.Blank();
      Matrix(o, aNames, a.aScheffe, true);
      o.Add("*  " + L("표시: 검정확률", "Mark: Probability") + " P < 0.05");
      o.Add("() " + L("표시: 평균차, 95% 신뢰구간", "Mark: Mean difference, 95% Confidence interval"));
      o.Blank(2);
    }
    o.Add(L("[Bonferroni 다중비교]", "[Bonferroni's Multiple Comparison]"));
    o.Blank();
    Matrix(o, aNames, a.aBonferroni, !lBlock);
    o.Add("* " + L("표시: 검정확률", "Mark: Probability") + " P < 0.05");
    if (!lBlock) o.Add("() " + L("표시: 평균차, 95% 신뢰구간", "Mark: Mean difference, 95% Confidence interval"));
    o.Blank(2);
  }

  if (a.lVariances) {
    const std::string gap = kv::common::NOW_LANG == 2 ? "  " : "";
    auto varLine = [&](bool lDiff) {
      return MSG(22) + " " + L("집단 간의 분산이 ", "The variances are ") +
             (lDiff ? L("다릅니다.", "significantly different.") : L("동일합니다.", "not significantly different."));
    };
    o.Add(L("[등분산성 검정]", "[Test of Homogeneity of Variances]"));
    o.Blank();
    o.Add("Bartlett test  P = " + PADTO(NUM(a.oBartlett.nP, 4), 30) + gap + U("(α= 0.05): x²= ") + NUM(a.nChiCrit, 3));
    o.Add(varLine(a.oBartlett.nChi > a.nChiCrit));
    o.Blank();
    o.Add("Levene test    P = " + PADTO(NUM(a.oLevene.nP, 4), 30) + gap + "F = " + NUM(a.oLevene.nF, 4));
    o.Add(varLine(a.oLevene.nP < 0.05));
    if (a.oLevene.nP < 0.05) {
      o.Blank(2);
      o.Add("[Welch Test for Unequal Variance]");
      o.Blank();
      o.Add("Welch F ratio      : F = " + NUM(a.oWelch.nF, 4) + "   " + "df1=" + INUM(static_cast<long long>(a.aGroups.size()) - 1) +
            ", " + "df2=" + NUM(a.oWelch.nDF2, 4));
      o.Add(MSG(25) + " F = " + PADTO(NUM(a.nWelchCrit, 2), 25) + MSG(21) + "  P = " + NUM(a.oWelch.nP, 4));
      o.Add(Means(a.oWelch.nF > a.nWelchCrit));
    }
  }

  o.Blank(2);
  if (a.lNormality) {
    bool lUnfit = false;
    o.Add(L("[정규분포 검정]", "[Normality Test]"));
    o.Blank();
    for (std::size_t i = 0; i < a.aNormal.size(); ++i) {
      // A group the test cannot judge prints no line and does not count against the design.
      if (!a.aNormal[i]) continue;
      NORMALLINES(o, L("집단변수: ", "Group: ") + aNames[i], *a.aNormal[i], 18);
      if (a.aNormal[i]->nP <= 0.05) lUnfit = true;
    }
    o.Blank();
    if (lUnfit) {
      UNFITLINES(o, L(" 분산 분석을 적용하기에 적합치 않습니다.", " ANOVA should not be performed."),
                 {L("두 집단씩 비교하십시오.", "Use t tests to compare each pair of means separately.")});
    }
  }
  return o;
}

std::optional<TLines> ANOVAPAGE(const std::vector<std::vector<double>>& aGroups, const std::vector<std::string>& aNames,
                                const std::string& cMode, const std::string& cSubtitle) {
  const TAnovaResult r = ANOVACOMPUTE(aGroups, cMode);
  if (!ANOVAALERTS(r)) return std::nullopt;
  return ANOVAWRITE(r, aNames, cMode, cSubtitle);
}

bool ANOVA(const std::vector<std::string>& aVars, const std::string& cGroup, const std::vector<std::string>& aGroupValues,
           const std::string& cMode) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aVars.empty()) return false;
  TAreaState keep(*area);
  std::vector<std::vector<double>> groups;
  std::vector<std::string> names;
  std::string sub;
  if (!cGroup.empty()) {
    if (aGroupValues.empty()) return false;
    groups = GROUPVALUES(*area, aVars[0], cGroup, aGroupValues);
    names = aGroupValues;
    sub = aVars[0] + L(" 와 ", " and ") + cGroup + " ( " + aGroupValues.front() + L(" 부터 ", " To ") +
          aGroupValues.back() + " )";
  } else {
    names = aVars;
    sub = MSG(31) + aVars.front() + L(" 부터 ", " To ") + aVars.back();
    if (cMode == "Y") {
      const auto rows = COMPLETEROWS(*area, aVars);
      groups.assign(aVars.size(), {});
      for (const auto& r : rows) {
        for (std::size_t j = 0; j < r.size(); ++j) groups[j].push_back(r[j]);
      }
    } else {
      for (const auto& v : aVars) groups.push_back(FIELDVALUES(*area, v));
    }
  }
  // The limit holds per group (per variable), as for every other reading of one field.
  std::size_t largest = 0;
  for (const auto& g : groups) largest = std::max(largest, g.size());
  if (largest > static_cast<std::size_t>(kMaxSample)) {
    ALERTSTAT(43);
    return false;
  }
  const TAnovaResult r = ANOVACOMPUTE(groups, cMode);
  if (!ANOVAALERTS(r)) return false;
  SHOWLINES(ANOVAWRITE(r, names, cMode, sub));
  // Each group's mean with its 95 % half-width as error bars, after the page, in every design.
  kv::xbase::ValueArray bars;
  for (std::size_t i = 0; i < r.aGroups.size(); ++i) {
    bars.push_back(CHARTNUMS({ROUND(r.aGroups[i].mean, 2), ROUND(r.aHalfCI[i], 2)}));
  }
  XLCHART("XL_EBAR", {CHARTLIST(std::move(bars)), CHARTTEXTS(names), CHARTNUM(0)});
  return true;
}

}  // namespace kv::stats::compare
