// Typed-in summary tables: the tests of a typed cross table, the t test or the analysis of variance from
// group sizes, means and SDs, and Fisher's z test of correlation coefficients.
//
// The typed figures are checked before any test: a negative count or SD would give negative expected
// counts or variances, and a coefficient of 1 or more in size has no Fisher z (its logarithm is infinite
// or undefined).
#include "stats/descriptive/typed.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "platform/sys/restrict_alarm.h"
#include "platform/xbase/dbf_table.h"
#include "common/files.h"
#include "common/globals.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/crosstab.h"
#include "stats/core/data_pass.h"
#include "stats/core/kappa.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/select_keywords.h"

namespace kv::stats::descriptive {

namespace xb = kv::xbase;

// READPAGE saves the current record number and returns to it at the end, so the caller's position
// is unchanged. Fields are read by 1-based position through FIELDNUM. Reading stops at end of
// file, so a table with 2 records asked for r = 3 gives back only 2 rows.
std::vector<std::vector<double>> READPAGE(int r, int c, xb::TWorkArea& area) {
  std::vector<std::vector<double>> out;
  const int64_t nRecNo = area.RecNo();
  area.GoTop();
  for (int i = 0; i < r && !area.Eof(); ++i, area.Skip(1)) {
    std::vector<double> row;
    for (int j = 1; j <= c; ++j) row.push_back(FIELDNUM(area, j));
    out.push_back(std::move(row));
  }
  area.GoTo(nRecNo);
  return out;
}

// Stops at the first bad row and returns that status, with aGroups holding only the rows before
// it. Each row must carry at least three values; XMEAN reads three fields, which guarantees that.
TXMeanResult XMEANCOMPUTE(const std::vector<std::vector<double>>& aRows) {
  TXMeanResult r;
  double N = 0, all = 0;
  for (const auto& row : aRows) {
    const double n = row[0], mean = row[1], sd = row[2];
    // Empty is tested before TooSmall, so a row with n = 2 and SD 0 reports Empty.
    if (n <= 0 || sd <= 0) {
      r.status = TXMeanStatus::Empty;
      return r;
    }
    if (n < 4) {
      r.status = TXMeanStatus::TooSmall;
      return r;
    }
    // Derived figures, for example n = 10, mean 5 and SD 2: var 4, SE 2 / √10 ≈ 0.632, sum 50, and
    // within-group sum of squares s2 = 9 × 4 = 36.
    TMoments m;
    m.n = n;
    m.mean = mean;
    m.sd = sd;
    m.var = sd * sd;
    m.se = sd / std::sqrt(n);
    m.sum = n * mean;
    m.s2 = (n - 1) * m.var;
    r.aGroups.push_back(m);
    // The error-bar half-width is the t critical value at n − 1 df times the SE, the 95 % interval
    // of the mean. XMEAN draws its chart from these.
    r.aH.push_back(T_095(n - 1) * m.se);
    N += n;
    all += m.sum;
  }
  const std::size_t k = r.aGroups.size();
  // Fewer than two groups, an empty table included, is reported as Empty rather than TooSmall.
  if (k < 2) {
    r.status = TXMeanStatus::Empty;
    return r;
  }
  if (k == 2) {
    const TMoments &a = r.aGroups[0], &b = r.aGroups[1];
    // The larger variance goes on top so F is at least 1, and the numerator df comes from that
    // group. For example, var 9 with n 10 against var 4 with n 13 gives F = 2.25 on 9 and 12 df.
    const bool aBig = a.var >= b.var;
    r.nF = aBig ? a.var / b.var : b.var / a.var;
    r.nFCrit = F_SCORE((aBig ? a.n : b.n) - 1, (aBig ? b.n : a.n) - 1, 0.025);
    // Welch's t is chosen unless F is at most its upper 2.5 % point. Written as a negation, this
    // also picks Welch for an F that compares as neither.
    r.lWelch = !(r.nF <= r.nFCrit);
    const TTwoSampleT t = TWOSAMPLET(a, b, r.lWelch);
    r.nDF = t.nDF;
    r.nT = t.nT;
    r.nTCrit = T_095(r.nDF);
    // Two-sided P from |t| on the df that TWOSAMPLET returns, which are pooled or Welch df as
    // chosen above.
    r.nP = T_2P(std::fabs(r.nT), r.nDF);
    // The 95 % interval is centred on MEANDIFF(a, b), with half-width equal to the t critical
    // value times the SE that TWOSAMPLET used.
    r.nLower = MEANDIFF(a, b) - r.nTCrit * t.nSE;
    r.nUpper = MEANDIFF(a, b) + r.nTCrit * t.nSE;
    return r;
  }
  // The grand mean is weighted by group size. For example, groups (n 5, mean 2), (5, 4) and (10,
  // 6) give all = 90 and N = 20, so gm = 4.5.
  const double gm = all / N;
  double sInv = 0, M = 0;
  for (const TMoments& m : r.aGroups) {
    r.nSSB += m.n * MEANDIFF(m, gm) * MEANDIFF(m, gm);
    r.nSSW += m.s2;
  }
  // Every group has n ≥ 4, so DFW = N − k is at least 3k and the divisions below never divide by
  // zero.
  r.nDFB = static_cast<double>(k) - 1;
  r.nDFW = N - static_cast<double>(k);
  r.nMSB = r.nSSB / r.nDFB;
  r.nMSW = r.nSSW / r.nDFW;
  r.nFRatio = r.nMSB / r.nMSW;
  r.nFRatioCrit = F5_SCORE(r.nDFB, r.nDFW, 0.05);
  r.nFRatioP = F_P(r.nFRatio, r.nDFB, r.nDFW);
  // The decision compares F with the 5 % critical value; nFRatioP is reported beside it but does
  // not decide.
  r.lDiffer = r.nFRatio > r.nFRatioCrit;
  for (const TMoments& m : r.aGroups) {
    // Bartlett's statistic: M = Σ(nᵢ − 1)·ln(MSW / varᵢ) with the pooled variance MSW, divided by
    // the correction 1 + (Σ1/(nᵢ − 1) − 1/DFW) / (3(k − 1)). It is compared with the 5 %
    // chi-square point on k − 1 df.
    M += (m.n - 1) * std::log(r.nMSW / m.var);
    sInv += 1 / (m.n - 1);
  }
  r.nChi = M / (1 + (sInv - 1 / r.nDFW) / (3 * r.nDFB));
  r.nChiCrit = CHI005(r.nDFB);
  // The pairwise matrices are filled only when the means differ; XMEANWRITE prints them under the
  // same flag.
  if (r.lDiffer) {
    r.scheffe = SCHEFFE(r.aGroups, r.nMSW, r.nDFW, r.nFRatioCrit);
    r.bonferroni = BONFERRONI(r.aGroups, r.nMSW, r.nDFW);
  }
  return r;
}

namespace {

// Labels are 1-based ("Group 1" for index 0) and are shared by the tables, the comparison grid and
// XMEAN's chart.
std::string Label(std::size_t i) { return "Group " + INUM(static_cast<long long>(i + 1)); }
bool Korean() { return kv::common::NOW_LANG == 1; }

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
void Comparisons(TLines& o, const char* cKo, const char* cEn, const TPairMatrix& m, std::size_t k) {
  o.Add(L(cKo, cEn));
  o.Blank();
  std::string head = L("집 단 명 :", "Groups   :");
  for (std::size_t i = 0; i < k; ++i) head += " " + PADTO(Label(i), 10);
  o.Add(head);
  for (std::size_t i = 0; i < k; ++i) {
    std::string line = PADTO(Label(i), 10);
    for (std::size_t j = 0; j < i; ++j) line += " " + PADTO(NUM(m[i][j].p, 4) + (m[i][j].p < 0.05 ? "*" : " "), 10);
    o.Add(line);
  }
  o.Blank();
  o.Add("* " + L("표시: 검정확률", "Mark: Probability") + " P < 0.05");
  o.Blank(2);
}
KV_RESTRICT_ALARM_ON

}  // namespace

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
TLines XMEANWRITE(const TXMeanResult& r) {
  const std::size_t k = r.aGroups.size();
  TLines o;
  if (k == 2) {
    o.Add(CenterTitle("Student's t-test"));
    o.Blank();
    o.Add(MSG(31) + Label(0) + L(" 와 ", " and ") + Label(1));
    o.Add(RULE());
    o.Blank();
    SAMPLEHEAD(o);
    for (std::size_t i = 0; i < k; ++i) {
      const TMoments& m = r.aGroups[i];
      o.Add(SAMPLEROW(Label(i), m.n, m.mean, m.sd, m.se));
    }
    o.Blank(2);
    o.Add(L("(집단간 차이)", "(Group Diff.)") + " " + L("평균값 = ", "Mean = ") +
          PADTO(NUM(r.aGroups[0].mean - r.aGroups[1].mean, 4), 12) + " " +
          L("신뢰구간(95%): ", "Confidence Interval(95%): ") + NUM(r.nLower, 4) + " ~ " + NUM(r.nUpper, 4));
    o.Blank(2);
    o.Add(L("[등분산성 검정]", "[Test of Homogeneity of Variances]"));
    o.Add("F test        F = " + PADTO(NUM(r.nF, 4), 29) + (Korean() ? "" : "  ") + U("(α= 0.05): F = ") +
          NUM(r.nFCrit, 2));
    o.Blank();
    o.Add(MSG(28) + " t = " + PADTO(NUM(std::fabs(r.nT), 4), 34) + MSG(24) + " df = " + NUM(r.nDF, 0));
    o.Add(MSG(25) + " t = " + PADTO(NUM(r.nTCrit, 4), Korean() ? 23 : 25) + MSG(21) + " P = " + NUM(r.nP, 4));
    o.Blank();
    // The verdict compares |t| with the critical t, not P with 0.05.
    o.Add(MSG(22) + MSG(33) + MSG(std::fabs(r.nT) > r.nTCrit ? 26 : 27));
    return o;
  }
  o.Add(CenterTitle("Analysis of Variance (ANOVA) test"));
  o.Blank();
  o.Add(MSG(31) + Label(0) + L(" 부터 ", " To ") + Label(k - 1));
  o.Add(RULE());
  o.Blank();
  o.Add(L("일 원 분 산 분 석", "One Way Analysis of Variance"));
  o.Blank();
  o.Add(L("변동요인        자유도            제 곱 합           분  산         분산비",
          "Source          Degree           Sum Squares        Variance         Ratio"));
  o.Blank();
  o.Add(L("집단간 (처리)", "Among groups ") + CELL(r.nDFB, 0, 5) + CELL(r.nSSB, 2, 20) + CELL(r.nMSB, 2, 15) +
        CELL(r.nFRatio, 2, 13));
  o.Add(L("집단내 (오차)", "Within groups") + CELL(r.nDFW, 0, 5) + CELL(r.nSSW, 2, 20) + CELL(r.nMSW, 2, 15));
  // The total row is the sum of the two rows: df DFB + DFW = N − 1 and SS SSB + SSW.
  o.Add(L("합  계", "Total ") + std::string(7, ' ') + CELL(r.nDFB + r.nDFW, 0, 5) + CELL(r.nSSB + r.nSSW, 2, 19));
  o.Blank();
  o.Add(MSG(25) + " F = " + PADTO(NUM(r.nFRatioCrit, 2), 30) + MSG(21) + "  P = " + NUM(r.nFRatioP, 4));
  o.Blank();
  o.Add(MSG(22) + L(" 집단들 간의 평균값이 ", " All group means ") +
        (r.lDiffer ? L("동일하지 않습니다.", "are not equal.") : L("차이가 없습니다.", "may be equal.")));
  o.Blank(2);
  // When Bartlett's chi-square exceeds its 5 % point, the warning and suggestions follow, but the
  // ANOVA table above is still printed.
  const bool lVarDiffer = r.nChi > r.nChiCrit;
  o.Add(L("[등분산성 검정]", "[Test of Homogeneity of Variances]"));
  o.Blank();
  o.Add(U("Bartlett test  x²= ") + PADTO(NUM(r.nChi, 4), 30) + (Korean() ? "" : "  ") + U("(α= 0.05): x²= ") +
        NUM(r.nChiCrit, 4));
  o.Add(L("집단 간의 분산이 ", "The variances are ") +
        (lVarDiffer ? L("다릅니다.", "significantly different.") : L("동일합니다.", "not significantly different.")));
  o.Blank();
  if (lVarDiffer) {
    o.Add(MSG(22) + L(" 분산 분석을 적용하기에 적합치 않습니다.", " ANOVA should not be performed."));
    o.Blank();
    o.Add(L("< 제안 사항 >", "< Suggestions >"));
    o.Blank();
    o.Add(L("1. 자료의 측정단위를 변환시키십시오.", "1. Rescale the data."));
    o.Add(L("2. 두 집단씩 비교하십시오.", "2. Use t tests to compare each pair of means separately."));
    o.Add(L("3. 비모수통계법을 적용하십시오.", "3. Use nonparametric methods."));
    o.Blank(2);
  }
  o.Add(CenterTitle(L("기 술 통 계 표", "Descriptive Statistics")));
  o.Blank();
  o.Add(RULE());
  o.Blank();
  o.Add(L("집 단 명    표본크기      평 균       표준편차     표준오차         합 계",
          "Group       Number         Mean          S.D.         S.E.          Total"));
  o.Blank();
  for (std::size_t i = 0; i < k; ++i) {
    const TMoments& m = r.aGroups[i];
    o.Add(" " + ALIGN(Label(i), 8, m.n, 0, 5) + CELL(m.mean, 2, 13) + CELL(m.sd, 2, 12) + CELL(m.se, 2, 11) +
          CELL(m.sum, 2, 13));
  }
  o.Blank(2);
  if (r.lDiffer) {
    Comparisons(o, "Scheffe 다중비교표", "Scheffe's Multiple Comparison", r.scheffe, k);
    Comparisons(o, "Bonferroni 다중비교표", "Bonferroni's Multiple Comparison", r.bonferroni, k);
  }
  return o;
}
KV_RESTRICT_ALARM_ON

TXCorrResult XCORRCOMPUTE(const std::vector<std::vector<double>>& aRows) {
  TXCorrResult r;
  std::vector<double> z;
  for (const auto& row : aRows) {
    const double n = row[0], c = row[1];
    if (n <= 0) {
      r.status = TXCorrStatus::Empty;
      return r;
    }
    if (n < 4) {
      r.status = TXCorrStatus::TooSmall;
      return r;
    }
    // Written as a negation so that a coefficient which does not compare as below 1 (NaN included)
    // is also refused.
    if (!(std::fabs(c) < 1)) {
      r.status = TXCorrStatus::OutOfRange;
      return r;
    }
    r.aN.push_back(n);
    r.aR.push_back(c);
    // Fisher's z, 0.5·ln((1 + r)/(1 − r)); for example r = 0.5 gives 0.5·ln 3 ≈ 0.5493.
    z.push_back(0.5 * std::log((1 + c) / (1 - c)));
  }
  const std::size_t k = z.size();
  if (k < 2) {
    r.status = TXCorrStatus::Empty;
    return r;
  }
  if (k == 2) {
    // Since n ≥ 4, each n − 3 is at least 1. For example, r 0.5 and 0.2, both with n 28: z 0.5493
    // and 0.2027, SE √(2/25) ≈ 0.2828, Z ≈ 1.225, not significant.
    r.Z = (z[0] - z[1]) / std::sqrt(1 / (r.aN[0] - 3) + 1 / (r.aN[1] - 3));
    // The critical value is fixed at 1.96, the two-sided 5 % normal point, which XCORRWRITE also
    // prints as a literal.
    r.nCritical = 1.96;
    r.P = Z_2P(std::fabs(r.Z));
    r.lSignificant = std::fabs(r.Z) > 1.96;
    return r;
  }
  // The weighted sum of squares about the weighted mean z (the same as B - A^2 / W, without the cancellation).
  double W = 0, A = 0;
  // W = Σ(nᵢ − 3) and A = Σ(nᵢ − 3)·zᵢ, so A / W is the weighted mean z. The statistic has k − 1
  // df.
  for (std::size_t i = 0; i < k; ++i) {
    W += r.aN[i] - 3;
    A += (r.aN[i] - 3) * z[i];
  }
  for (std::size_t i = 0; i < k; ++i) r.chi += (r.aN[i] - 3) * (z[i] - A / W) * (z[i] - A / W);
  r.df = static_cast<double>(k) - 1;
  r.nCritical = CHI005(r.df);
  r.P = CHI_P(r.chi, r.df);
  r.lSignificant = r.chi > r.nCritical;
  return r;
}

TLines XCORRWRITE(const TXCorrResult& r) {
  const std::size_t k = r.aN.size();
  TLines o;
  o.Add(CenterTitle(k == 2 ? L("Fisher's z test - 상관계수 비교", "Fisher's z test for Comparing Correlation Coefficients")
                           : L("상관계수 비교", "Comparing Correlation Coefficients")));
  o.Blank();
  o.Add(RULE());
  o.Blank();
  o.Add(L("비교집단         표본크기        상관계수   ", "Group            Number          Pearson r  "));
  o.Blank();
  for (std::size_t i = 0; i < k; ++i) {
    o.Add(PADLEFT(INUM(static_cast<long long>(i + 1)), 5) + std::string(6, ' ') + PADLEFT(NUM(r.aN[i], 0), 10) +
          std::string(9, ' ') + PADLEFT(NUM(r.aR[i], 4), 10));
  }
  o.Blank(3);
  if (k == 2) {
    o.Add(MSG(23) + " Z  = " + NUM(r.Z, 2));
    o.Blank();
    o.Add(MSG(25) + " Z  = 1.96" + std::string(8, ' ') + MSG(21) + " P = " + NUM(r.P, 4));
  } else {
    o.Add(MSG(23) + U(" x²= ") + PADTO(NUM(r.chi, 2), 25) + MSG(24) + " df = " + NUM(r.df, 0));
    o.Add(MSG(25) + U(" x²= ") + PADTO(NUM(r.nCritical, 2), Korean() ? 12 : 15) + MSG(21) + " P = " + NUM(r.P, 4));
  }
  o.Blank();
  o.Add(MSG(22) + MSG(33) + MSG(r.lSignificant ? 26 : 27));
  return o;
}

// Reads every record's first three fields as {n, mean, SD}. The status is turned into an alert and
// false before any page is shown.
bool XMEAN(xb::TWorkArea& area) {
  const auto rows = READPAGE(static_cast<int>(area.LastRec()), 3, area);
  const TXMeanResult r = XMEANCOMPUTE(rows);
  if (r.status == TXMeanStatus::Empty) {
    ALERTSTAT(42);
    return false;
  }
  if (r.status == TXMeanStatus::TooSmall) {
    MSGALERT(L("집단 표본크기가 너무 작습니다.", "Sample size is too small."), MSG(57));
    return false;
  }
  if (r.aGroups.size() == 2) {
    // Sets the verdict sentence (and AVAR) for two groups before SHOWLINES, because XMEANWRITE's
    // two-group verdict prints MSG(33).
    kv::common::AMSG_[33] = L(" 비교 집단(평균값) 간에 통계적으로 유의한 차이가 ", " The difference between group means is ");
    kv::common::AVAR = {"Group 1", "Group 2"};
  }
  SHOWLINES(XMEANWRITE(r));
  xb::ValueArray bars;
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < r.aGroups.size(); ++i) {
    // One bar per group: the mean and the t-based half-width aH, both rounded to 2 places.
    bars.push_back(CHARTNUMS({ROUND(r.aGroups[i].mean, 2), ROUND(r.aH[i], 2)}));
    labels.push_back(Label(i));
  }
  XLCHART("XL_EBAR", {CHARTLIST(bars), CHARTTEXTS(labels), CHARTNUM(0)});
  return true;
}

// Reads every record's first two fields as {n, r}. OutOfRange gets the same alert as Empty.
bool XCORR(xb::TWorkArea& area) {
  const auto rows = READPAGE(static_cast<int>(area.LastRec()), 2, area);
  const TXCorrResult r = XCORRCOMPUTE(rows);
  switch (r.status) {
    case TXCorrStatus::Empty:
    case TXCorrStatus::OutOfRange:
      ALERTSTAT(42);
      return false;
    case TXCorrStatus::TooSmall:
      MSGALERT(L("집단 표본크기가 너무 작습니다.", "Sample size is too small."), MSG(57));
      return false;
    case TXCorrStatus::Ok:
      break;
  }
  kv::common::AMSG_[33] =
      L(" 비교 상관계수들간에 통계적으로 유의한 차이가 ", " The difference between correlation coefficients is ");
  SHOWLINES(XCORRWRITE(r), true);
  return true;
}


// The record count gives the rows and the field count the columns. Only a 2 × 2 table asks its
// design; every other shape is treated as independent samples with the change test.
bool XTAB(xb::TWorkArea& area) {
  const int r = static_cast<int>(area.LastRec()), c = area.FieldCount();
  bool lPaired = false, lAgreement = false;
  if (r == 2 && c == 2) {
    AskFn ask = CurrentAskSeam();
    // A missing dialog seam or an empty reply ends the run with nothing shown.
    if (!ask) return false;
    const auto reply = ask(TAskRequest{"ASK_XTAB", "ASK_XTAB", "", {}});
    if (!reply) return false;
    std::istringstream in(reply->cAnswer);
    int nSample = 1, nTest = 1;
    in >> nSample >> nTest;
    // Only an answer of 2 selects paired or agreement; any other number keeps the independent and
    // change defaults.
    lPaired = nSample == 2;
    lAgreement = nTest == 2;
  }
  TCrossTable t;
  t.aTable = READPAGE(r, c, area);
  // Negative counts are refused before any sums are taken. Rows and columns are then labelled
  // "1"…"r" and "1"…"c".
  for (const auto& row : t.aTable) {
    for (double x : row) {
      if (x < 0) {  // a count below 0 would make expected counts and the association's root negative
        ALERTSTAT(42);
        return false;
      }
    }
  }
  for (int i = 1; i <= r; ++i) t.aRowValues.push_back(INUM(i));
  for (int j = 1; j <= c; ++j) t.aColValues.push_back(INUM(j));
  t.Sum();
  // The zero row or column sum check applies only to independent tables; a paired table goes to
  // McNemar or kappa without it.
  if (!lPaired) {
    const bool lZero = std::find(t.aRowSums.begin(), t.aRowSums.end(), 0.0) != t.aRowSums.end() ||
                       std::find(t.aColSums.begin(), t.aColSums.end(), 0.0) != t.aColSums.end();
    if (lZero) {
      MSGINFO(L("행의 합 또는 열의 합이 0 입니다.", "Sum of row or column is zero.") + "\r\n" +
                  L("인접한 열 또는 행의 범주를 결합하십시오.", "Combine adjacent row or column cells."),
              L("입력 오류", "Confirm"));
      return false;
    }
  }
  // Paired change is handled first, as McNemar's page with no chart. An agreement answer, paired
  // or not, then falls to the kappa branch.
  if (lPaired && !lAgreement) {
    SHOWLINES(MCNEMARX(t.aTable));
    return true;
  }
  // The agreement of the two ratings: the kappa page of the Agreement menu, with numbered categories and
  // no chart.
  if (lAgreement) return KAPPASTAT({}, t.aTable);
  std::optional<double> trend;
  // A 2 × c or r × 2 table with more than two levels on the other side gets CROSSTREND(t, false),
  // and larger tables get CROSSTREND(t, true). A 2 × 2 table gets no trend.
  if ((r == 2 && c > 2) || (c == 2 && r > 2)) trend = CROSSTREND(t, false);
  if (r > 2 && c > 2) trend = CROSSTREND(t, true);
  const auto page = CROSSTAB(t, "", "", "Nominal Comparison", false, trend, "xtab", LOG_LR(t));
  // When CROSSTAB returns no page, nothing is shown and no chart is drawn.
  if (!page) return false;
  SHOWLINES(*page);
  std::vector<std::string> rows;
  for (int i = 1; i <= r; ++i) rows.push_back("R" + INUM(i));
  xb::ValueArray cols;
  // One series per column, holding that column's counts down the rows, with rows labelled R1…Rr.
  for (int j = 0; j < c; ++j) {
    std::vector<double> col;
    for (int i = 0; i < r; ++i) col.push_back(t.aTable[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]);
    cols.push_back(CHARTNUMS(col));
  }
  XLCHART("XL_BAR2", {CHARTTEXT(L("열", "Column")), CHARTTEXT(L("행", "Row")), CHARTTEXTS(t.aColValues), CHARTTEXTS(rows),
                      CHARTLIST(cols), CHARTTEXT(L("교차표", "Cross Table"))});
  return true;
}

}  // namespace kv::stats::descriptive
