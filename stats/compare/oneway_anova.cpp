// One-way analysis of variance in three designs (variables as groups, one variable split by a group
// field, randomized blocks) with descriptive statistics, Scheffe and Bonferroni comparisons, the tests of
// equal variances, Welch's test and the normality check of each group.
#include <algorithm>
#include <cmath>

#include "shell/common/globals.h"
#include "shell/common/lang.h"
#include "stats/compare/compare.h"
#include "stats/core/critical_values.h"
#include "stats/core/distributions.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"

namespace kv::stats::compare {

namespace {

// Module values of one run: the error mean square and its df, and per group its statistics.
struct TAnovaState {
  int k = 0;
  double mse = 0, dfE = 0, fCrit = 0;
  std::vector<double> n, sum, mean, var, sd, se, h, ss, zbar, ssz;
};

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

void Descriptive(TLines& o, const TAnovaState& a, const std::vector<std::string>& aNames) {
  o.Add(CenterTitle(L("기 술 통 계 표", "Descriptive Statistics")));
  o.Add(RULE(84));
  o.Add(L("집 단 명    표본크기      평 균       표준편차     표준오차         95% 신뢰구간",
          "Group       Number         Mean          S.D.         S.E.          95% CI"));
  o.Blank();
  for (int i = 0; i < a.k; ++i) {
    o.Add(" " + ALIGN(aNames[i], 8, a.n[i], 0, 5) + CELL(a.mean[i], 2, 13) + CELL(a.sd[i], 2, 12) + CELL(a.se[i], 2, 11) +
          CELL(a.mean[i] - a.h[i], 2, 13) + " ~ " + NUM(a.mean[i] + a.h[i], 2));
  }
  o.Blank(2);
}

// The lower triangle of a comparison matrix: per pair i > j its P (starred below 0.05) and, when
// lInterval, the mean difference with its interval.
struct TCell {
  double p = 1, d = 0, lo = 0, hi = 0;
};

void Matrix(TLines& o, const std::vector<std::string>& aNames, const std::vector<std::vector<TCell>>& cells,
            bool lInterval) {
  std::string head = L("집 단 명 :", "Groups   :");
  for (const auto& nm : aNames) head += " " + PADTO(nm, 30);
  o.Add(head);
  for (std::size_t i = 0; i < aNames.size(); ++i) {
    std::string l1 = PADTO(aNames[i], 10), l2(10, ' ');
    for (std::size_t j = 0; j < i; ++j) {
      const TCell& c = cells[i][j];
      l1 += " " + PADTO(NUM(c.p, 4) + (c.p < 0.05 ? "*" : " "), 30);
      l2 += " " + PADTO("(" + NUM(c.d, 2) + ", " + NUM(c.lo, 2) + "~" + NUM(c.hi, 2) + ")", 30);
    }
    o.Add(l1);
    if (lInterval) o.Add(l2);
  }
  o.Blank();
}

}  // namespace

std::optional<TLines> ANOVAPAGE(const std::vector<std::vector<double>>& aGroups, const std::vector<std::string>& aNames,
                                const std::string& cMode, const std::string& cSubtitle) {
  const bool lBlock = cMode == "Y";
  TAnovaState a;
  a.k = static_cast<int>(aGroups.size());
  const double k = a.k;
  if (a.k < 2) {  // nothing to compare
    ALERTSTAT(42);
    return std::nullopt;
  }
  // Sums of squares are taken as deviations about the means: the textbook sum x^2 - (sum x)^2 / n is the
  // same quantity, but loses every digit of the spread when the values are large.
  double N = 0, all = 0;
  int nZeroSS = 0;
  for (const auto& g : aGroups) {
    if (g.size() <= 1) {
      ALERTSTAT(42);
      return std::nullopt;
    }
    double s = 0;
    for (double v : g) s += v;
    const double n = static_cast<double>(g.size());
    const double m = s / n;
    double zb = 0;
    for (double v : g) zb += std::fabs(v - m);
    zb /= n;
    double ssz = 0, ss = 0;
    for (double v : g) {
      ssz += (std::fabs(v - m) - zb) * (std::fabs(v - m) - zb);
      ss += (v - m) * (v - m);
    }
    const double var = ss / (n - 1);
    a.n.push_back(n);
    a.sum.push_back(s);
    a.mean.push_back(m);
    a.var.push_back(var);
    a.sd.push_back(XSQRT(var));
    a.se.push_back(XSQRT(var) / std::sqrt(n));
    a.h.push_back(T_095(n - 1) * a.se.back());
    a.ss.push_back(var * (n - 1));
    a.zbar.push_back(zb);
    a.ssz.push_back(ssz);
    if (ss == 0.0) ++nZeroSS;
    N += n;
    all += s;
  }
  const double gm = all / N;  // CT = N gm^2
  double sst = 0, ssb = 0;
  for (const auto& g : aGroups) {
    double ss = 0;
    for (double v : g) ss += (v - gm) * (v - gm);
    sst += ss;
  }
  for (int i = 0; i < a.k; ++i) ssb += a.n[i] * (a.mean[i] - gm) * (a.mean[i] - gm);
  const double dfB = k - 1;
  double ssBlock = 0, dfBlock = 0, sse, dfT;
  if (lBlock) {
    const std::size_t b = aGroups[0].size();
    for (std::size_t r = 0; r < b; ++r) {
      double row = 0;
      for (const auto& g : aGroups) row += g[r];
      ssBlock += (row - k * gm) * (row - k * gm) / k;
    }
    dfBlock = static_cast<double>(b) - 1;
    sse = sst - ssb - ssBlock;
    a.dfE = (k - 1) * dfBlock;
    dfT = (k - 1) + dfBlock + a.dfE;
  } else {
    sse = sst - ssb;
    a.dfE = N - k;
    dfT = N - 1;
  }
  a.mse = XDIV(sse, a.dfE);
  const double msb = XDIV(ssb, dfB);
  const double F = XDIV(msb, a.mse);
  a.fCrit = F5_SCORE(dfB, a.dfE, 0.05);
  const double P = F_P(F, dfB, a.dfE);
  const bool lDiffer = F > a.fCrit;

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
    o.Add(Row(L("처  리       ", "Treatments   "), dfB, ssb, msb, F));
    o.Add(Row(L("구  역       ", "Blocks       "), dfBlock, ssBlock, XDIV(ssBlock, dfBlock)));
    o.Add(Row(L("오  차       ", "Residual     "), a.dfE, sse, a.mse));
  } else {
    o.Add(Row(L("집단간 (처리)", "Among groups "), dfB, ssb, msb, F));
    o.Add(Row(L("집단내 (오차)", "Within groups"), a.dfE, sse, a.mse));
  }
  o.Add(L("합  계", "Total ") + std::string(7, ' ') + CELL(dfT, 0, 5) + CELL(sst, 2, 20));
  o.Blank();
  o.Add(MSG(25) + " F = " + PADTO(NUM(a.fCrit, 2), 30) + MSG(21) + "  P = " + NUM(P, 4));
  if (!lBlock) o.Blank();
  o.Add(Means(lDiffer));
  o.Blank(2);

  Descriptive(o, a, aNames);

  const double pairs = k * (k - 1) / 2;
  if (lDiffer) {
    std::vector<std::vector<TCell>> sch(aNames.size(), std::vector<TCell>(aNames.size()));
    std::vector<std::vector<TCell>> bon = sch;
    const double S = std::sqrt((k - 1) * a.fCrit);
    const double tB = PER_T(0.05 / pairs, a.dfE);
    for (int i = 0; i < a.k; ++i) {
      for (int j = 0; j < i; ++j) {
        const double d = a.mean[j] - a.mean[i];
        const double se = std::sqrt(a.mse * (1 / a.n[i] + 1 / a.n[j]));
        const double q = XDIV(std::fabs(d), se);
        sch[i][j] = {F_P(q * q / (k - 1), k - 1, a.dfE), d, d - S * se, d + S * se};
        double p;
        if (lBlock) {
          // The paired t of the two treatments over the complete blocks; its size decides, whichever
          // treatment has the larger mean.
          std::vector<std::pair<double, double>> pr;
          for (std::size_t r = 0; r < aGroups[0].size(); ++r) pr.emplace_back(aGroups[i][r], aGroups[j][r]);
          const auto t = T_PAIR(pr);
          p = t ? T_2P(std::fabs(*t), a.n[0] - 1) : 1.0;
        } else {
          p = T_2P(q, a.dfE);
        }
        bon[i][j] = {std::min(1.0, p * pairs), d, d - tB * se, d + tB * se};
      }
    }
    if (!lBlock) {
      o.Add(L("[Scheffe 다중비교]", "[Scheffe's Multiple Comparison]"));
      o.Blank();
      Matrix(o, aNames, sch, true);
      o.Add("*  " + L("표시: 검정확률", "Mark: Probability") + " P < 0.05");
      o.Add("() " + L("표시: 평균차, 95% 신뢰구간", "Mark: Mean difference, 95% Confidence interval"));
      o.Blank(2);
    }
    o.Add(L("[Bonferroni 다중비교]", "[Bonferroni's Multiple Comparison]"));
    o.Blank();
    Matrix(o, aNames, bon, !lBlock);
    o.Add("* " + L("표시: 검정확률", "Mark: Probability") + " P < 0.05");
    if (!lBlock) o.Add("() " + L("표시: 평균차, 95% 신뢰구간", "Mark: Mean difference, 95% Confidence interval"));
    o.Blank(2);
  }

  if (nZeroSS == 0) {
    const std::string gap = kv::shell::NOW_LANG == 2 ? "  " : "";
    auto varLine = [&](bool lDiff) {
      return MSG(22) + " " + L("집단 간의 분산이 ", "The variances are ") +
             (lDiff ? L("다릅니다.", "significantly different.") : L("동일합니다.", "not significantly different."));
    };
    // Bartlett's statistic with the pooled within-group variance (in the block design too, where the
    // error mean square is the residual after blocks and not a pooled variance).
    double pooled = 0, invSum = 0;
    for (int i = 0; i < a.k; ++i) {
      pooled += a.ss[i];
      invSum += 1 / (a.n[i] - 1);
    }
    pooled /= (N - k);
    double M = 0;
    for (int i = 0; i < a.k; ++i) M += (a.n[i] - 1) * std::log(pooled / a.var[i]);
    const double C = 1 + (invSum - 1 / (N - k)) / (3 * (k - 1));
    const double chi = M / C;
    const double chiCrit = CHI005(k - 1);
    o.Add(L("[등분산성 검정]", "[Test of Homogeneity of Variances]"));
    o.Blank();
    o.Add("Bartlett test  P = " + PADTO(NUM(CHI_P(chi, k - 1), 4), 30) + gap +
          U("(α= 0.05): x²= ") + NUM(chiCrit, 3));
    o.Add(varLine(chi > chiCrit));
    o.Blank();
    double zAll = 0, sszAll = 0;
    for (int i = 0; i < a.k; ++i) {
      zAll += a.zbar[i] * a.n[i];
      sszAll += a.ssz[i];
    }
    zAll /= N;
    double between = 0;
    for (int i = 0; i < a.k; ++i) between += a.n[i] * (a.zbar[i] - zAll) * (a.zbar[i] - zAll);
    const double W = XDIV(between, sszAll) / (k - 1) * (N - k);
    const double wP = F_P(W, k - 1, N - k);
    o.Add("Levene test    P = " + PADTO(NUM(wP, 4), 30) + gap + "F = " + NUM(W, 4));
    o.Add(varLine(wP < 0.05));
    if (wP < 0.05) {
      double sw = 0, swm = 0;
      std::vector<double> w(aNames.size());
      for (int i = 0; i < a.k; ++i) {
        w[i] = a.n[i] / a.var[i];
        sw += w[i];
        swm += w[i] * a.mean[i];
      }
      const double m = swm / sw;
      double A = 0, Lsum = 0;
      for (int i = 0; i < a.k; ++i) {
        A += w[i] * (a.mean[i] - m) * (a.mean[i] - m);
        Lsum += (1 - w[i] / sw) * (1 - w[i] / sw) / (a.n[i] - 1);
      }
      A /= (k - 1);
      const double Lw = 3 * Lsum / (k * k - 1);
      const double Fw = A / (1 + 2 * Lw * (k - 2) / 3);
      const double df2 = 1 / Lw;
      const double df2r = ROUND(df2, 0);
      const double wCrit = F5_SCORE(k - 1, df2r, 0.05);
      o.Blank(2);
      o.Add("[Welch Test for Unequal Variance]");
      o.Blank();
      o.Add("Welch F ratio      : F = " + NUM(Fw, 4) + "   " + "df1=" + INUM(a.k - 1) + ", " + "df2=" + NUM(df2, 4));
      o.Add(MSG(25) + " F = " + PADTO(NUM(wCrit, 2), 25) + MSG(21) + "  P = " + NUM(F_P(Fw, k - 1, df2r), 4));
      o.Add(Means(Fw > wCrit));
    }
  }

  o.Blank(2);
  std::size_t smallest = aGroups[0].size();
  for (const auto& g : aGroups) smallest = std::min(smallest, g.size());
  if (smallest <= 100) {
    bool lUnfit = false;
    o.Add(L("[정규분포 검정]", "[Normality Test]"));
    o.Blank();
    for (int i = 0; i < a.k; ++i) {
      // A group the test cannot judge prints no line and does not count against the design.
      const auto r = SHAPIRO(aGroups[i]);
      if (!r) {
        ALERTNOTAPPROPRIATE();
        continue;
      }
      o.Add(L("집단변수: ", "Group: ") + aNames[i]);
      o.Add("Shapiro-Wilk W = " + PADTO(NUM(r->nW, 4), 15) + std::string(18, ' ') + MSG(21) + "  P = " + NUM(r->nP, 4));
      o.Add(MSG(22) + " " + L("정규분포를 ", "The sample distribution ") +
            (r->nP > 0.05 ? L("이룹니다.", "is normal.") : L("이루지 않습니다.", "is NOT normal.")));
      o.Blank();
      if (r->nP <= 0.05) lUnfit = true;
    }
    o.Blank();
    if (lUnfit) {
      o.Add(MSG(22) + L(" 분산 분석을 적용하기에 적합치 않습니다.", " ANOVA should not be performed."));
      o.Blank();
      o.Add(L("< 제안 사항 >", "< Suggestions >"));
      o.Blank();
      o.Add(L("1. 자료의 측정단위를 변환시키십시오.", "1. Rescale the data."));
      o.Add(L("2. 두 집단씩 비교하십시오.", "2. Use t tests to compare each pair of means separately."));
      o.Add(L("3. 비모수통계법을 적용하십시오.", "3. Use nonparametric methods."));
    }
  }
  return o;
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
  const auto page = ANOVAPAGE(groups, names, cMode, sub);
  if (!page) return false;
  SHOWLINES(*page);
  return true;
}

}  // namespace kv::stats::compare
