// Homogeneity of variances: the F test, Bartlett's and Levene's tests, confidence limits of the SDs.
//
// Two faults of the printed tests are mended: the F test printed the 2.5 % critical value but judged by
// the one-sided P < 0.05 (a 10 % two-sided test), and Levene's test, one-sided by nature, printed the
// 2.5 % critical value beside a 5 % decision. The F test is now two-sided throughout (P = twice the upper
// tail, different when P < 0.05, exactly when F exceeds the printed value) and Levene's test prints its
// 5 % critical value.
#include "stats/descriptive/variance.h"

#include <algorithm>
#include <cmath>

#include "common/globals.h"
#include "platform/sys/restrict_alarm.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/data_pass.h"
#include "stats/core/distributions.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"

namespace kv::stats::descriptive {

namespace xb = kv::xbase;

// Each limit is √(df·s² / PER_CHI(p, df)) with df = n − 1, using p 0.975 for the upper limit and
// 0.025 for the lower. Both outputs are cleared first so they match the inputs index for index.
// aCounts must be at least as long as aVariances.
void CI4SD(const std::vector<double>& aVariances, const std::vector<double>& aCounts, std::vector<double>& aUpper,
           std::vector<double>& aLower) {
  aUpper.clear();
  aLower.clear();
  for (std::size_t i = 0; i < aVariances.size(); ++i) {
    const double df = aCounts[i] - 1;
    aUpper.push_back(std::sqrt(df * aVariances[i] / PER_CHI(0.975, df)));
    aLower.push_back(std::sqrt(df * aVariances[i] / PER_CHI(0.025, df)));
  }
}

// Order of refusals: fewer than two samples; then the first sample with at most one value, whose
// index goes to nRefused; then zero variance, refused only when there are two samples.
TVarianceResult VARIANCECOMPUTE(const std::vector<std::vector<double>>& aSamples) {
  TVarianceResult r;
  const std::size_t k = aSamples.size();
  if (k < 2) {
    r.status = TVarStatus::TooFewSamples;
    return r;
  }
  std::vector<double> vars, counts;
  bool lZero = false;
  for (std::size_t i = 0; i < k; ++i) {
    if (aSamples[i].size() <= 1) {
      r.status = TVarStatus::TooSmall;
      r.nRefused = i;
      return r;
    }
    r.aMoments.push_back(MOMENTS(aSamples[i]));
    vars.push_back(r.aMoments.back().var);
    counts.push_back(r.aMoments.back().n);
    lZero = lZero || r.aMoments.back().var == 0;
  }
  if (k == 2 && lZero) {
    r.status = TVarStatus::ZeroVariance;
    return r;
  }
  CI4SD(vars, counts, r.aUpper, r.aLower);
  if (k == 2) {
    // On a tie sample 0 is on top. For example, variances 4 and 9 with n 11 and 16 give big = 1, F
    // = 2.25 on 15 and 10 df.
    const std::size_t big = vars[0] >= vars[1] ? 0 : 1, small = 1 - big;
    r.nF = vars[big] / vars[small];
    r.nFDF1 = counts[big] - 1;
    r.nFDF2 = counts[small] - 1;
    r.nFCrit = F_SCORE(r.nFDF1, r.nFDF2, 0.025);
    // Doubling a tail above 0.5 would exceed 1, so the two-sided P is capped at 1; for example, a
    // tail of 0.6 gives 1.2 and then 1.
    r.nFP = std::min(1.0, ROUND(2 * PRO_F(r.nF, r.nFDF1, r.nFDF2), 4));
  } else if (!lZero) {
    r.lBartlett = true;
    r.bartlett = BARTLETT(aSamples);
    r.nChiCrit = CHI005(r.bartlett.nDF);
  }
  r.levene = LEVENE(aSamples);
  r.nWCrit = F_SCORE(r.levene.nDF1, r.levene.nDF2, 0.05);
  return r;
}

namespace {

std::string Decision(bool lDiffer) {
  return MSG(22) + L(" 집단 간의 분산이 ", " The variances are ") +
         (lDiffer ? L("다릅니다.", "significantly different.") : L("동일합니다.", "not significantly different."));
}

// lChi picks the x² label and adds the df, while the F lines print no df. The verdict comes from P
// < 0.05, not from the critical value. nAfter blank lines close the block.
void TestBlock(TLines& o, const char* cHead, bool lChi, double stat, double df, double crit, double P, int nAfter) {
  o.Add(cHead);
  o.Blank();
  o.Add(MSG(23) + (lChi ? U(" x²= ") : std::string(" F = ")) + PADTO(NUM(stat, 4), 25) +
        (lChi ? MSG(24) + " df = " + NUM(df, 0) : std::string()));
  o.Add(MSG(25) + (lChi ? U(" x²= ") : std::string(" F = ")) + PADTO(NUM(crit, 2), kv::common::NOW_LANG == 1 ? 12 : 15) +
        MSG(21) + " P = " + NUM(P, 4));
  o.Blank();
  o.Add(Decision(P < 0.05));
  o.Blank(nAfter);
}

}  // namespace

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
TLines VARIANCEWRITE(const TVarianceResult& r, const std::vector<TVarSample>& aSamples, const std::string& cNumField,
                     const std::string& cGroupField) {
  const std::size_t k = aSamples.size();
  TLines o;
  o.Add(CenterTitle(L("등분산성 검정", "Test of Homogeneity of Variances")));
  o.Blank(2);
  const std::string cGroupLine =
      L("변 수 명: ", "Variable: ") + PADTO(cNumField, 10) + L(" 집단변수:  ", " Group: ") + cGroupField;
  if (k == 2) {
    if (!cGroupField.empty()) {
      o.Add(cGroupLine);
      o.Blank();
    }
    o.Add(CenterTitle(L("기 술 통 계 표", "Descriptive Statistics")));
    o.Add(RULE());
    o.Blank();
    SAMPLEHEAD(o);
    for (std::size_t i = 0; i < k; ++i) {
      const TMoments& m = r.aMoments[i];
      o.Add(SAMPLEROW(aSamples[i].cName, m.n, m.mean, m.sd, m.se));
    }
  } else {
    o.Add(CenterTitle(L("기 술 통 계 표", "Descriptive Statistics")));
    o.Add(RULE());
    o.Blank();
    if (!cGroupField.empty()) {
      o.Add(cGroupLine);
      o.Blank();
    }
    o.Add(L("집 단 명    표본크기      평 균       표준편차     표준오차         합 계",
            "Group       Number         Mean          S.D.         S.E.          Total"));
    o.Blank();
    for (std::size_t i = 0; i < k; ++i) {
      const TMoments& m = r.aMoments[i];
      o.Add(" " + ALIGN(aSamples[i].cName, 8, m.n, 0, 5) + CELL(m.mean, 2, 13) + CELL(m.sd, 2, 12) + CELL(m.se, 2, 11) +
            CELL(m.sum, 2, 13));
    }
  }
  o.Blank(2);
  o.Add("[95% Confidence Interval for SD]");
  o.Blank();
  o.Add(L("집 단 명          표준편차        상한값        하한값  ", "Group               S.D.        Upper Limit   Lower Limit"));
  o.Blank();
  for (std::size_t i = 0; i < k; ++i) {
    o.Add(" " + ALIGN(aSamples[i].cName, 8, r.aMoments[i].sd, 2, 13) + CELL(r.aUpper[i], 2, 13) + CELL(r.aLower[i], 2, 12));
  }
  o.Blank(2);
  if (k == 2) {
    // Two samples get the F test, more get Bartlett's test when it was computed, and Levene's test
    // is always last.
    TestBlock(o, "[F test]", false, r.nF, 0, r.nFCrit, r.nFP, 2);
  } else if (r.lBartlett) {
    TestBlock(o, "[Bartlett test]", true, r.bartlett.nChi, r.bartlett.nDF, r.nChiCrit, r.bartlett.nP, 2);
  }
  TestBlock(o, "[Levene test]", false, r.levene.nF, 0, r.nWCrit, r.levene.nP, 1);
  return o;
}
KV_RESTRICT_ALARM_ON

bool VARIANCE_K(const std::vector<std::string>& aVars, const std::string& cGroupField,
                const std::vector<std::string>& aGroupValues) {
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr) return false;
  std::vector<TVarSample> samples;
  {
    // The area state is kept only while the values are read and is restored at the end of this
    // block, before any computing or alerts.
    TAreaState keep(*area);
    if (cGroupField.empty()) {
      // Without a group field each named variable is one sample; with one, only the first variable
      // is split, giving one sample per listed group value.
      for (const std::string& f : aVars) samples.push_back({f, f, f, FIELDVALUES(*area, f)});
    } else if (!aVars.empty()) {
      const auto groups = GROUPVALUES(*area, aVars[0], cGroupField, aGroupValues);
      for (std::size_t g = 0; g < aGroupValues.size(); ++g) {
        samples.push_back({aGroupValues[g], aVars[0] + ", " + cGroupField + " = " + aGroupValues[g],
                           cGroupField + " = " + aGroupValues[g], groups[g]});
      }
    }
  }
  std::vector<std::vector<double>> values;
  for (const TVarSample& s : samples) values.push_back(s.aValues);
  const TVarianceResult r = VARIANCECOMPUTE(values);
  switch (r.status) {
    case TVarStatus::TooFewSamples:
      MSGALERT(L("변수가 둘 이상이어야 합니다.", "Variables should be at least two."), MSG(57));
      return false;
    case TVarStatus::TooSmall:
      // With two samples the general alert is shown; with more, the refused sample is named.
      if (samples.size() == 2) {
        ALERTSTAT(42);
      } else {
        MSGALERT(MSG(42), samples[r.nRefused].cLabel);
      }
      return false;
    case TVarStatus::ZeroVariance:
      ALERTSTAT(42);
      return false;
    case TVarStatus::Ok:
      break;
  }
  if (samples.size() == 2) {
    kv::common::AMSG_[33] =
        L(" 집단들 간에 분산이 통계적으로 유의한 차이가 ", " The difference between group variances is ");
  }
  SHOWLINES(VARIANCEWRITE(r, samples, cGroupField.empty() ? "" : aVars[0], cGroupField));
  xb::ValueArray bars;
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double sd = r.aMoments[i].sd;
    // Each bar holds the SD, the interval as text, and the distances up to the upper limit and
    // down to the lower limit, each rounded to 2 places.
    bars.push_back(CHARTLIST({CHARTNUM(ROUND(sd, 2)),
                              CHARTTEXT(NUM(r.aLower[i], 2) + " to " + NUM(r.aUpper[i], 2)),
                              CHARTNUM(ROUND(r.aUpper[i] - sd, 2)), CHARTNUM(ROUND(sd - r.aLower[i], 2))}));
    labels.push_back(samples[i].cChartLabel);
  }
  XLCHART("XL_EBAR", {CHARTLIST(bars), CHARTTEXTS(labels), CHARTNUM(2)});
  return true;
}

}  // namespace kv::stats::descriptive
