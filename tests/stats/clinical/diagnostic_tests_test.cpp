// Diagnostic tests, predictive values and risk ratios: figures against R, counting rules, whole pages in
// both languages, charts handed to the seam, and refusals that leave the table as it was.
#include <cmath>

#include "tests/stats/clinical/clinical_fixture.h"

namespace kv::stats::clinical::testing {
namespace {

using kv::stats::compare::testing::After;

// Builds the shared sixteen-record table for tests that run a key on fields. Counted by hand, DIS
// against T1 gives a 5, b 2, c 2, d 6 (record 7's T1 counts, the empty DIS of record 16 does not),
// and X >= 1000003 gives 5, 2, 1, 6. Among the diseased, T1 and T2 are both positive in 3 records,
// T1 + T2 - in 2, T1 - T2 + in 1 and both negative in 1. The page constants below are built from
// these counts.
class DiagnosticTest : public ClinicalFixture {
 protected:
  // Sixteen records: DIS the disease ("유" present, "무" absent, one empty), T1 and T2 two character
  // tests, X a numeric test near 1e6 with ties at the cut-off 1000003 and the missing-value code -9.
  kv::xbase::TWorkArea& Patients() {
    // The missing-value code is set before the table is built, so record 7's X of -9 is read as
    // missing and counts in no cell. Tests that build their own table set it again rather than
    // relying on an earlier test.
    kv::common::SYS_MIS = -9;
    // X is 12 wide with 2 decimals, so values near 1e6 keep their .25, .50 and .75 parts. With X >
    // 1000003, the two ties at 1000003 among the diseased fall to negative: 3 positive and 3
    // negative there, and only 1000004 stays positive among the others.
    return Table("DIS:C:4,T1:C:2,T2:C:2,X:N:12:2",
                 {{"유", "+", "+", "1000005.50"}, {"유", "+", "+", "1000004.25"}, {"유", "+", "-", "1000006.00"},
                  {"유", "+", "+", "1000003.00"}, {"유", "-", "+", "1000002.00"}, {"유", "-", "-", "1000003.00"},
                  {"유", "+", "-", "-9"},         {"무", "-", "-", "1000001.00"}, {"무", "+", "-", "1000003.00"},
                  {"무", "-", "-", "1000000.50"}, {"무", "-", "+", "1000002.50"}, {"무", "-", "-", "1000001.75"},
                  {"무", "+", "+", "1000004.00"}, {"무", "-", "-", "1000002.00"}, {"무", "-", "-", "1000000.25"},
                  {"", "+", "+", "1000009.00"}});
  }
};

// R, with z = 1.96 (cl <- 2 * pnorm(1.96) - 1):
//   Wilson: prop.test(x, n, correct = FALSE, conf.level = cl)$conf.int;
//   likelihood ratios: r = (x1 / n1) / (x2 / n2), exp(log(r) -/+ 1.96 sqrt(1/x1 - 1/n1 + 1/x2 - 1/n2)), and
//   with a zero count the same of the counts plus 0.5 over the totals plus 1;
//   predictive values with a prevalence: the Wilson formula written out with x = round(PPV n), p = PPV.
TEST_F(DiagnosticTest, FiguresAgainstR) {
  // One 2x2 table in the order a (test +, disease +), b (test +, disease -), c (test -, disease
  // +), d (test -, disease -), with the twelve expected figures in the order of got[] below.
  struct TCase {
    TTable2 t;
    double sens, sensLo, sensHi, spec, specLo, specHi;
    double lrp, lrpLo, lrpHi, lrn, lrnLo, lrnHi;
  };
  // The first table is T1's table on the pages, the second is X's table with the >= cut, and the
  // third has b = 0 to reach the zero-count correction of LR+. Sensitivity is a / (a + c), e.g. 5
  // / 7 = 0.71429, and specificity is d / (b + d), e.g. 6 / 8.
  const TCase cases[] = {
      // prop.test(5, 7) 0.35893 0.91778; prop.test(6, 8) 0.40927 0.92852; LR+ 2.85714 (0.78770, 10.36338);
      // LR- 0.38095 (0.11049, 1.31349)
      {{5, 2, 2, 6}, 0.71429, 0.35893, 0.91778, 0.75, 0.40927, 0.92852, 2.85714, 0.78770, 10.36338, 0.38095, 0.11049, 1.31349},
      // prop.test(5, 6) 0.43649 0.96995; LR+ 3.33333 (0.95267, 11.66312); LR- 0.22222 (0.03553, 1.39004)
      {{5, 2, 1, 6}, 0.83333, 0.43649, 0.96995, 0.75, 0.40927, 0.92852, 3.33333, 0.95267, 11.66312, 0.22222, 0.03553, 1.39004},
      // b = 0: LR+ of ((5.5 / 7) / (0.5 / 11)) = 17.28571 (1.12104, 266.53458); LR- = (1/6) / 1 with the plain
      // SE sqrt(1/1 - 1/6 + 1/10 - 1/10): 0.16667 (0.02785, 0.99747); prop.test(10, 10) 0.72246 1.
      {{5, 0, 1, 10}, 0.83333, 0.43649, 0.96995, 1, 0.72246, 1, 17.28571, 1.12104, 266.53458, 0.16667, 0.02785, 0.99747},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.t.a);
    // ASSERT stops this case if the computation refused, so the field reads below never see a
    // failed result.
    const TDxResult r = DXCOMPUTE(c.t);
    ASSERT_TRUE(r.ok);
    const double got[] = {r.sens, r.sensCI.lo, r.sensCI.hi, r.spec, r.specCI.lo, r.specCI.hi,
                          r.lrPos, r.lrPosCI.lo, r.lrPosCI.hi, r.lrNeg, r.lrNegCI.lo, r.lrNegCI.hi};
    const double want[] = {c.sens, c.sensLo, c.sensHi, c.spec, c.specLo, c.specHi, c.lrp, c.lrpLo, c.lrpHi, c.lrn, c.lrnLo, c.lrnHi};
    // 6e-6 is just over half a unit in the fifth decimal, the precision at which the R figures are
    // quoted, so it covers their rounding and nothing more.
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(got[i], want[i], 6e-6) << i;
  }
  // sens = 5/7, spec = 6/8, prevalence 0.1: PPV 0.24096 (0.07703, 0.64626), NPV 0.95939 (0.65014, 1.02544
  // capped at 1).
  const TPdResult pd = PDCOMPUTE({5, 2, 2, 6}, 0.1);
  EXPECT_NEAR(pd.ppv, 0.24096, 6e-6);
  EXPECT_NEAR(pd.ppvCI.lo, 0.07703, 6e-6);
  EXPECT_NEAR(pd.ppvCI.hi, 0.64626, 6e-6);
  EXPECT_NEAR(pd.npv, 0.95939, 6e-6);
  EXPECT_NEAR(pd.npvCI.lo, 0.65014, 6e-6);
  // An exact comparison, because the upper bound is capped at 1.0 rather than computed.
  EXPECT_EQ(pd.npvCI.hi, 1.0);
  // Sensitivity = specificity = 0.9 with prevalence 0.1: PPV = 0.5 (0.23659, 0.76341), NPV = 81/82 = 0.98780.
  const TPdResult edge = PDCOMPUTE({9, 1, 1, 9}, 0.1);
  // Both predictive values have closed forms here: 0.09 / (0.09 + 0.09) and 0.81 / (0.81 + 0.01).
  // That is why the tolerance is 1e-12, not the rounding tolerance.
  EXPECT_NEAR(edge.ppv, 0.5, 1e-12);
  EXPECT_NEAR(edge.ppvCI.lo, 0.23659, 6e-6);
  EXPECT_NEAR(edge.npv, 81.0 / 82, 1e-12);
  // epiR::epi.2by2(as.table(matrix(c(20, 10, 80, 90), 2)), method = "case.control", conf.level = cl)
  //   OR.strata.wald 2.25 (0.99428, 5.091624); method = "cohort.count": RR.strata.wald 2 (0.9865504, 4.054532).
  const TRiskResult odds = ODDSCOMPUTE({20, 80, 10, 90}), rr = RRCOMPUTE({20, 80, 10, 90});
  // The ratios are exact, 20 x 90 / (80 x 10) = 2.25 and (20/100) / (10/100) = 2, so 1e-12. The
  // epiR bounds quoted to seven digits get 1e-6.
  EXPECT_NEAR(odds.ratio, 2.25, 1e-12);
  EXPECT_NEAR(odds.ci.lo, 0.99428, 6e-6);
  EXPECT_NEAR(odds.ci.hi, 5.091624, 1e-6);
  EXPECT_NEAR(rr.ratio, 2, 1e-12);
  EXPECT_NEAR(rr.ci.lo, 0.9865504, 1e-6);
  EXPECT_NEAR(rr.ci.hi, 4.054532, 1e-6);
  // a = 0: the ratio is 0, the interval is centred on the corrected ratio (every count plus 0.5 for the odds
  // ratio: 0.09091 (0.00399, 2.07339); the cohort's own correction: 0.17355 (0.01160, 2.59553)).
  const TRiskResult odds0 = ODDSCOMPUTE({0, 5, 5, 5}), rr0 = RRCOMPUTE({0, 5, 5, 5});
  // The reported ratio stays exactly 0, while the interval uses the corrected counts: (0.5 x 5.5)
  // / (5.5 x 5.5) = 0.0909 for the odds ratio.
  EXPECT_EQ(odds0.ratio, 0);
  EXPECT_NEAR(odds0.ci.lo, 0.00399, 6e-6);
  EXPECT_NEAR(odds0.ci.hi, 2.07339, 6e-6);
  EXPECT_EQ(rr0.ratio, 0);
  EXPECT_NEAR(rr0.ci.lo, 0.01160, 6e-6);
  EXPECT_NEAR(rr0.ci.hi, 2.59553, 6e-6);
}

// Checks how numeric and character test values fall into the four cells, first on hand-made rows
// and then through the DXN key on the shared table.
TEST_F(DiagnosticTest, CountingRules) {
  using TRows = std::vector<std::pair<std::string, double>>;
  // Pairs of disease value and test value. "P" is the diseased value and "N" the other, -9 is the
  // missing code, and "X" is a third disease value, so the last two rows must land in no cell.
  const TRows rows{{"P", 5}, {"P", 4}, {"P", 3}, {"N", 5}, {"N", 2}, {"N", 1}, {"P", -9}, {"X", 9}};
  struct TCase {
    int nComparison;
    TTable2 want;
  };
  // The value equal to the cut-off 4 is positive with >= and <=, negative with > and <; the missing code and
  // the third disease value count in no cell.
  const TCase cases[] = {{1, {2, 1, 1, 2}}, {2, {1, 1, 2, 2}}, {3, {2, 2, 1, 1}}, {4, {1, 2, 2, 1}}};
  // Traced with cut-off 4. Code 1 (>=) puts P's 5 and 4 positive and 3 negative (a 2, c 1), and
  // N's 5 positive and 2, 1 negative (b 1, d 2). Code 2 (>) keeps only 5 positive, code 3 (<=)
  // makes 4 and 3 positive for P and 2, 1 for N, and code 4 (<) makes 3 positive for P.
  for (const TCase& c : cases) {
    // Arguments: the rows, the diseased value, the non-diseased value, the comparison code, the
    // cut-off and the missing code.
    const TTable2 t = DXCOUNTNUM(rows, "P", "N", c.nComparison, 4, -9);
    EXPECT_EQ(t.a, c.want.a) << c.nComparison;
    EXPECT_EQ(t.b, c.want.b) << c.nComparison;
    EXPECT_EQ(t.c, c.want.c) << c.nComparison;
    EXPECT_EQ(t.d, c.want.d) << c.nComparison;
  }
  // Only the first three pairs count. "Q" is neither disease value and "?" is neither test value,
  // so the cells sum to 3.
  const TTable2 t = DXCOUNTCHAR({{"P", "+"}, {"P", "-"}, {"N", "+"}, {"Q", "+"}, {"N", "?"}}, "P", "N", "+", "-");
  EXPECT_EQ(t.a + t.b + t.c + t.d, 3);
  // From the table: X >= 1000003 counts the two ties among the diseased and one among the others, the
  // missing X in record 7 nowhere; X > 1000003 moves the ties to negative.
  Patients();
  // The reply is the diseased value, the comparison code and the cut-off. The searched line is the
  // test-positive row of the table, a and b.
  EXPECT_NE(Run("DXN", {"DIS", "X"}, "유 1 1000003").find("   +              +         5   +          2  +"), std::string::npos);
  // With code 2 (>), the positive row becomes 3 and 1, as traced at the table's construction.
  EXPECT_NE(Run("DXN", {"DIS", "X"}, "유 2 1000003").find("   +              +         3   +          1  +"), std::string::npos);
  // The last page is the one from the > run, so sensitivity is 3 / 6.
  EXPECT_NEAR(After(Page(), "Sensitivity = "), 0.5, 1e-12);  // R: prop.test(3, 6): 0.18761 0.81239
  EXPECT_NEAR(After(Page(), "95% Confidence Interval = "), 0.18761, 6e-6);
}

// The DX page for T1 against DIS (5 2 2 6). The figures are those of the first FiguresAgainstR
// case.
const std::string kDxEn = R"(                             Diagnostic Test
--------------------------------------------------------------------------

Test Variable: T1          Disease Variable: DIS

                              DIS

T1                  유             무
                  +-------------+-------------+
   +              +         5   +          2  +
                  +-------------+-------------+
   -              +         2   +          6  +
                  +-------------+-------------+


[Validity Test - Sensitivity, Specificity]

Sensitivity = 0.71429

95% Confidence Interval = 0.35893 to 0.91778

Note: The probability of positive test in patients with disease.


Specificity = 0.75000

95% Confidence Interval = 0.40927 to 0.92852

Note: The probability of negative test in patients without disease.


[False Positive - False Negative]

False Positive Rate = 0.25000

Note: The probability of positive test in patients without disease.


False Negative Rate = 0.28571

Note: The probability of negative test in patients with disease.


[Likelihood Ratio]

Positive Likelihood Ratio = 2.85714

95% Confidence Interval = 0.78770 to 10.36338

Note: How likely a positive result will be found in a person with the disease than in a person without the disease.


Negative Likelihood Ratio = 0.38095

95% Confidence Interval = 0.11049 to 1.31349

Note:  How likely a negative result will be found in a person without the disease than in a person with the disease.



)";
// Same figures as the English page. The Korean notes quote them as percentages to one decimal
// (0.71429 as 71.4%) and the likelihood ratios to two decimals (2.86 times).
const std::string kDxKo = R"(                                진단 검정
--------------------------------------------------------------------------

진단변수: T1          질병변수: DIS

                              DIS

T1                  유             무
                  +-------------+-------------+
   +              +         5   +          2  +
                  +-------------+-------------+
   -              +         2   +          6  +
                  +-------------+-------------+


[검사의 타당도 - 민감도, 특이도]

Sensitivity = 0.71429

95% Confidence Interval = 0.35893 to 0.91778

해  석: 질병이 있는 경우를 진단결과 양성으로 판정할 확률이 71.4% 입니다.


Specificity = 0.75000

95% Confidence Interval = 0.40927 to 0.92852

해  석: 질병이 없는 경우를 진단결과 음성으로 판정할 확률이 75.0% 입니다.


[위양성율 - 위음성율]

False Positive Rate = 0.25000

해  석: 질병이 없는 경우를 진단결과 양성으로 판정할 확률이 25.0% 입니다.


False Negative Rate = 0.28571

해  석: 질병이 있는 경우를 진단결과 음성으로 판정할 확률이 28.6% 입니다.


[검사의 유용성 - 우도비]

Positive Likelihood Ratio = 2.85714

95% Confidence Interval = 0.78770 to 10.36338

해  석: 진단결과 양성으로 판정할 확률이 질병군이 정상군보다 2.86 배 입니다.


Negative Likelihood Ratio = 0.38095

95% Confidence Interval = 0.11049 to 1.31349

해  석: 진단결과 음성으로 판정할 확률이 정상군이 질병군보다 0.38 배 입니다.



)";
// The PDT page from typed counts, so the headers are generic rather than field names. With
// prevalence 0 the predictive values come from the table itself, 9 / 10 each, and the
// random-sampling note is printed.
const std::string kPdtEn = R"(                             Diagnostic Test
--------------------------------------------------------------------------

                              Disease 

Test                +              -
                  +-------------+-------------+
   +              +         9   +          1  +
                  +-------------+-------------+
   -              +         1   +          9  +
                  +-------------+-------------+


[Validity Test - Sensitivity, Specificity]

Sensitivity = 0.90000

95% Confidence Interval = 0.59584 to 0.98212

Note: The probability of positive test in patients with disease.


Specificity = 0.90000

95% Confidence Interval = 0.59584 to 0.98212

Note: The probability of negative test in patients without disease.


[Predictability Test - Predictive Values]

Positive Predictive Value = 0.90000

95% Confidence Interval = 0.59584 to 0.98212

Note: The percentage of subjects with a positive test who have the disease.


Negative Predictive Value = 0.90000

95% Confidence Interval = 0.59584 to 0.98212

Note: The percentage of subjects with a negative test who do not have the disease.

Note: The subject should be selected at random from some population.



)";
const std::string kPdtKo = R"(                                진단 검정
--------------------------------------------------------------------------

                              질병유무

진단결과            +              -
                  +-------------+-------------+
   +              +         9   +          1  +
                  +-------------+-------------+
   -              +         1   +          9  +
                  +-------------+-------------+


[검사의 타당도 - 민감도, 특이도]

Sensitivity = 0.90000

95% Confidence Interval = 0.59584 to 0.98212

해  석: 질병이 있는 경우를 진단결과 양성으로 판정할 확률이 90.0% 입니다.


Specificity = 0.90000

95% Confidence Interval = 0.59584 to 0.98212

해  석: 질병이 없는 경우를 진단결과 음성으로 판정할 확률이 90.0% 입니다.


[검사의 예측도 - 양성예측도, 음성예측도]

Positive Predictive Value = 0.90000

95% Confidence Interval = 0.59584 to 0.98212

해  석: 진단결과 양성시 질병이 있을 확률은 90.0% 입니다.


Negative Predictive Value = 0.90000

95% Confidence Interval = 0.59584 to 0.98212

해  석: 진단결과 음성시 질병이 없을 확률은 90.0% 입니다.

주  의: 표본이 전체집단에서 유병율과 동일한 확률로 추출되어야 합니다.



)";
// The English decision is a fixed sentence whatever the interval.
const std::string kOddsEn = R"(           Risk Statistics in Case-Control(Retrospective) Study
--------------------------------------------------------------------------


                              Disease 

Exposure            +              -
                  +-------------+-------------+
   +              +        20   +         80  +
                  +-------------+-------------+
   -              +        10   +         90  +
                  +-------------+-------------+


[Odds Ratio]

Odds Ratio = 2.25000

95% Confidence Interval = 0.99428 to 5.09162

Note: If the odds ratio of an event is > 1, the rate of that event is increased in patients who have been exposed to the risk factor.

Decision: If the CI for an odds ratio does not include 1, it is statistically significant.



)";
// The Korean page states the verdict. The interval 0.99428 to 5.09162 contains 1, so it reports no
// significant difference.
const std::string kOddsKo = R"(                  위험도 검정 - 환자-대조군(후향적) 연구
--------------------------------------------------------------------------


                              질병유무

위험유무            +              -
                  +-------------+-------------+
   +              +        20   +         80  +
                  +-------------+-------------+
   -              +        10   +         90  +
                  +-------------+-------------+


[승산비]

Odds Ratio = 2.25000

95% Confidence Interval = 0.99428 to 5.09162

해  석: 위험군의 질병 대응위험(odds)이 비위험군의 질병 대응위험(odds)보다 2.25 배 입니다.

결  론: 위험군의 질병 위험이 비위험군에 비하여 통계학적으로 의의있는 차이가 없습니다.



)";

// The figures of the pages are those of FiguresAgainstR (DX: 5 2 2 6; Odds: 20 80 10 90); PDT 9 1 1 9 with
// prevalence 0: prop.test(9, 10) 0.59584 0.98212 for all four values.
TEST_F(DiagnosticTest, WholePages) {
  Patients();
  // The closure reruns the key each time it is called, so each language gets its own page from the
  // same table.
  InBothLanguages(kDxEn, kDxKo, [&] { return Run("DX", {"DIS", "T1"}, "유 +"); });
  // The reply is four counts a b c d followed by the prevalence, here 0.
  InBothLanguages(kPdtEn, kPdtKo, [&] { return Run("PDT", {}, "9 1 1 9 0"); });
  // The reply is the four counts a b c d, with no fields chosen.
  InBothLanguages(kOddsEn, kOddsKo, [&] { return Run("Odds", {}, "20 80 10 90"); });
}

// The DXN page for X with the >= cut at 1000003 (5 2 1 6). The figures are those of the second
// FiguresAgainstR case.
const std::string kDxnEn = R"(                             Diagnostic Test
--------------------------------------------------------------------------

Test Variable: X          Disease Variable: DIS

                              DIS

X                   유             무
                  +-------------+-------------+
   +              +         5   +          2  +
                  +-------------+-------------+
   -              +         1   +          6  +
                  +-------------+-------------+


[Validity Test - Sensitivity, Specificity]

Sensitivity = 0.83333

95% Confidence Interval = 0.43649 to 0.96995

Note: The probability of positive test in patients with disease.


Specificity = 0.75000

95% Confidence Interval = 0.40927 to 0.92852

Note: The probability of negative test in patients without disease.


[False Positive - False Negative]

False Positive Rate = 0.25000

Note: The probability of positive test in patients without disease.


False Negative Rate = 0.16667

Note: The probability of negative test in patients with disease.


[Likelihood Ratio]

Positive Likelihood Ratio = 3.33333

95% Confidence Interval = 0.95267 to 11.66312

Note: How likely a positive result will be found in a person with the disease than in a person without the disease.


Negative Likelihood Ratio = 0.22222

95% Confidence Interval = 0.03553 to 1.39004

Note:  How likely a negative result will be found in a person without the disease than in a person with the disease.



)";
const std::string kDxnKo = R"(                                진단 검정
--------------------------------------------------------------------------

진단변수: X          질병변수: DIS

                              DIS

X                   유             무
                  +-------------+-------------+
   +              +         5   +          2  +
                  +-------------+-------------+
   -              +         1   +          6  +
                  +-------------+-------------+


[검사의 타당도 - 민감도, 특이도]

Sensitivity = 0.83333

95% Confidence Interval = 0.43649 to 0.96995

해  석: 질병이 있는 경우를 진단결과 양성으로 판정할 확률이 83.3% 입니다.


Specificity = 0.75000

95% Confidence Interval = 0.40927 to 0.92852

해  석: 질병이 없는 경우를 진단결과 음성으로 판정할 확률이 75.0% 입니다.


[위양성율 - 위음성율]

False Positive Rate = 0.25000

해  석: 질병이 없는 경우를 진단결과 양성으로 판정할 확률이 25.0% 입니다.


False Negative Rate = 0.16667

해  석: 질병이 있는 경우를 진단결과 음성으로 판정할 확률이 16.7% 입니다.


[검사의 유용성 - 우도비]

Positive Likelihood Ratio = 3.33333

95% Confidence Interval = 0.95267 to 11.66312

해  석: 진단결과 양성으로 판정할 확률이 질병군이 정상군보다 3.33 배 입니다.


Negative Likelihood Ratio = 0.22222

95% Confidence Interval = 0.03553 to 1.39004

해  석: 진단결과 음성으로 판정할 확률이 정상군이 질병군보다 0.22 배 입니다.



)";
// The PD page: T1's table with prevalence 0.1. NPV's upper bound prints as 1.00000 because of the
// cap, and no random-sampling note follows.
const std::string kPdEn = R"(                             Diagnostic Test
--------------------------------------------------------------------------

Test Variable: T1          Disease Variable: DIS

                              DIS

T1                  유             무
                  +-------------+-------------+
   +              +         5   +          2  +
                  +-------------+-------------+
   -              +         2   +          6  +
                  +-------------+-------------+


[Validity Test - Sensitivity, Specificity]

Sensitivity = 0.71429

95% Confidence Interval = 0.35893 to 0.91778

Note: The probability of positive test in patients with disease.


Specificity = 0.75000

95% Confidence Interval = 0.40927 to 0.92852

Note: The probability of negative test in patients without disease.


[Predictability Test - Predictive Values]

Positive Predictive Value = 0.24096

95% Confidence Interval = 0.07703 to 0.64626

Note: The percentage of subjects with a positive test who have the disease.


Negative Predictive Value = 0.95939

95% Confidence Interval = 0.65014 to 1.00000

Note: The percentage of subjects with a negative test who do not have the disease.



)";
const std::string kPdKo = R"(                                진단 검정
--------------------------------------------------------------------------

진단변수: T1          질병변수: DIS

                              DIS

T1                  유             무
                  +-------------+-------------+
   +              +         5   +          2  +
                  +-------------+-------------+
   -              +         2   +          6  +
                  +-------------+-------------+


[검사의 타당도 - 민감도, 특이도]

Sensitivity = 0.71429

95% Confidence Interval = 0.35893 to 0.91778

해  석: 질병이 있는 경우를 진단결과 양성으로 판정할 확률이 71.4% 입니다.


Specificity = 0.75000

95% Confidence Interval = 0.40927 to 0.92852

해  석: 질병이 없는 경우를 진단결과 음성으로 판정할 확률이 75.0% 입니다.


[검사의 예측도 - 양성예측도, 음성예측도]

Positive Predictive Value = 0.24096

95% Confidence Interval = 0.07703 to 0.64626

해  석: 진단결과 양성시 질병이 있을 확률은 24.1% 입니다.


Negative Predictive Value = 0.95939

95% Confidence Interval = 0.65014 to 1.00000

해  석: 진단결과 음성시 질병이 없을 확률은 95.9% 입니다.



)";
const std::string kRrEn = R"(               Risk Statistics in Cohort(Prospective) Study
--------------------------------------------------------------------------


                              Disease 

Exposure            +              -
                  +-------------+-------------+
   +              +        20   +         80  +
                  +-------------+-------------+
   -              +        10   +         90  +
                  +-------------+-------------+


[Relative Risk]

Relative Risk = 2.00000

95% Confidence Interval = 0.98655 to 4.05453

Note: If the relative risk > 1, the rate of that event is increased compared to controls.

Decision: If the CI for a risk ratio does not include 1, it is statistically significant.



)";
// The interval 0.98655 to 4.05453 contains 1, so the Korean decision reports no significant
// difference.
const std::string kRrKo = R"(                    위험도 검정 - 코호트(전향적) 연구
--------------------------------------------------------------------------


                              질병유무

위험유무            +              -
                  +-------------+-------------+
   +              +        20   +         80  +
                  +-------------+-------------+
   -              +        10   +         90  +
                  +-------------+-------------+


[비교위험도]

Relative Risk = 2.00000

95% Confidence Interval = 0.98655 to 4.05453

해  석: 위험군의 질병 발생위험이 비위험군의 질병 발생위험보다 2.00 배 입니다.

결  론: 위험군의 질병 발생 위험이 비위험군에 비하여 통계학적으로 의의있는 차이가 없습니다.



)";
// The paired page counts only the 7 diseased records, with rows for T2 and columns for T1. The
// discordant cells 1 and 2 give the three pairs of the binomial test.
const std::string kDxssEn = R"(                              BINOMIAL Test

Observed        Total No. = 7

                              
                    T1 (+)         T1 (-)
                  +-------------+-------------+
   T2 (+)         +         3   +          1  +
                  +-------------+-------------+
   T2 (-)         +         2   +          1  +
                  +-------------+-------------+

P Value: P = 1.0000

Decision: The difference between two group is NOT significant.



)";
const std::string kDxssKo = R"(                             BINOMIAL 검정법

관찰값:         표본크기  = 7

                              
                    T1 (+)         T1 (-)
                  +-------------+-------------+
   T2 (+)         +         3   +          1  +
                  +-------------+-------------+
   T2 (-)         +         2   +          1  +
                  +-------------+-------------+

확  률: P = 1.0000

결  론: 두 변수 간에 유의한 변화가 없습니다.



)";

// The other keys' pages: DXN (X >= 1000003: 5 2 1 6), PD (5 2 2 6, prevalence 0.1) and RR (20 80 10 90) with
// the figures of FiguresAgainstR; DXSS the paired page of the tests among the diseased (binom.test(1, 3)).
TEST_F(DiagnosticTest, WholePagesOfTheOtherKeys) {
  Patients();
  InBothLanguages(kDxnEn, kDxnKo, [&] { return Run("DXN", {"DIS", "X"}, "유 1 1000003"); });
  // The reply is the diseased value, T1's positive value and the prevalence.
  InBothLanguages(kPdEn, kPdKo, [&] { return Run("PD", {"DIS", "T1"}, "유 + 0.1"); });
  InBothLanguages(kRrEn, kRrKo, [&] { return Run("RR", {}, "20 80 10 90"); });
  // The reply is the diseased value, then T1's and T2's positive values, then 1.
  InBothLanguages(kDxssEn, kDxssKo, [&] { return Run("DXSS", {"DIS", "T1", "T2"}, "유 + + 1"); });
}

TEST_F(DiagnosticTest, PagesOfTheOtherKeys) {
  Patients();
  // PD with a prevalence: no random-sampling warning; the figures of FiguresAgainstR.
  const std::string pd = Run("PD", {"DIS", "T1"}, "유 + 0.1");
  EXPECT_NEAR(After(pd, "Positive Predictive Value = "), 0.24096, 6e-6);
  EXPECT_NEAR(After(pd, "Negative Predictive Value = "), 0.95939, 6e-6);
  EXPECT_NE(pd.find("0.65014 to 1.00000"), std::string::npos);
  // A given prevalence suppresses the random-sampling note that the PDT page with prevalence 0
  // prints.
  EXPECT_EQ(pd.find("at random"), std::string::npos);
  const std::string rr = Run("RR", {}, "20 80 10 90");
  EXPECT_NEAR(After(rr, "Relative Risk = "), 2, 1e-12);
  EXPECT_NE(rr.find("95% Confidence Interval = 0.98655 to 4.05453"), std::string::npos);
  // Korean decisions follow the interval: above 1 "높습니다.", below 1 "낮습니다.".
  Lang(1);
  // RR = (60/100) / (10/100) = 6, with an interval above 1.
  EXPECT_NE(Run("RR", {}, "60 40 10 90").find("통계학적으로 의의있게 높습니다."), std::string::npos);
  // OR = 10 x 40 / (90 x 60) = 0.074, with an interval below 1.
  EXPECT_NE(Run("Odds", {}, "10 90 60 40").find("통계학적으로 의의있게 낮습니다."), std::string::npos);
}

TEST_F(DiagnosticTest, ChartsHandedToTheSeam) {
  Patients();
  Run("DX", {"DIS", "T1"}, "유 +");
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_EBAR");
  const auto& items = charts_[0].aArgs[0].Items();
  ASSERT_EQ(items.size(), 2u);
  // {0.71, "0.36 to 0.92", 0.92 - 0.71, 0.71 - 0.36} from the unrounded values.
  EXPECT_EQ(items[0].Items()[0].Num(), 0.71);
  EXPECT_EQ(items[0].Items()[1].Str(), "0.36 to 0.92");
  EXPECT_EQ(items[0].Items()[2].Num(), 0.2);
  EXPECT_EQ(items[0].Items()[3].Num(), 0.36);
  EXPECT_EQ(charts_[0].aArgs[1].Items()[1].Str(), "Specificity");
  EXPECT_EQ(charts_[0].aArgs[2].Num(), 5);
  // Run clears the recorded charts first, so the single chart checked next belongs to the odds run
  // alone.
  Run("Odds", {}, "20 80 10 90");
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_RISK");
  // Cell c is 10 and cell b is 80 in the table 20 80 10 90.
  EXPECT_EQ(charts_[0].aArgs[2].Items()[0].Items()[1].Num(), 10);  // {{a, c}, {b, d}}
  EXPECT_EQ(charts_[0].aArgs[2].Items()[1].Items()[0].Num(), 80);
  EXPECT_EQ(charts_[0].aArgs[3].Num(), 1);
}

TEST_F(DiagnosticTest, PairedComparisonKeepsTheTestNames) {
  // Among the diseased: both positive 3, T1 - T2 + 1, T1 + T2 - 2, both negative 1: the McNemar page of
  // three discordant pairs (binom.test(1, 3)$p.value = 1), then T1's and T2's sensitivities (prop.test(5, 7)
  // and prop.test(4, 7): 0.25045 0.84178) to the chart, named after the tests although MCNEMARX blanks AVAR.
  Patients();
  const std::string page = Run("DXSS", {"DIS", "T1", "T2"}, "유 + + 1");
  // In the T2-positive row, T1 is positive for 3 records and negative for 1.
  EXPECT_NE(page.find("   T2 (+)         +         3   +          1  +"), std::string::npos) << page;
  EXPECT_NE(page.find("P = 1.0000"), std::string::npos);
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].aArgs[1].Items()[0].Str(), "T1");
  EXPECT_EQ(charts_[0].aArgs[1].Items()[1].Str(), "T2");
  // T2's sensitivity is 4 / 7, with the interval 0.25045 to 0.84178 shown rounded to two decimals.
  EXPECT_EQ(charts_[0].aArgs[0].Items()[1].Items()[1].Str(), "0.25 to 0.84");
  EXPECT_EQ(charts_[0].aArgs[2].Num(), 6);
}

// Each case builds a fresh four-record table, runs a key that must refuse, and then checks the box
// text and that nothing was left changed.
TEST_F(DiagnosticTest, RefusalsLeaveTheTableAsItWas) {
  // Fields: the key, the fields picked in the dialog, the dialog's reply and the expected box
  // text.
  struct TCase {
    const char* cKey;
    std::vector<std::string> aVars;
    const char* cAnswer;
    const char* cText;
  };
  // In the table, T3 equals T1, so the two diseased records give only concordant pairs. ONE is
  // constant, THREE has three values and MISS is -9 throughout. In the typed-count keys, DXT has a
  // = c = 0, Odds has b = 0 and RR has c = 0.
  const TCase cases[] = {
      {"DX", {"DIS", "ONE"}, "유 +", "This test requires two groups."},      // a constant test field
      {"DX", {"DIS", "THREE"}, "유 a", "This test requires two groups."},    // more groups than two
      {"DXN", {"DIS", "MISS"}, "유 1 5", "Sample number is too small!"},     // every test value missing
      {"PD", {"DIS", "DIS"}, "유 유 0", "Select different variables."},
      {"DXSS", {"DIS", "T1", "T1"}, "유 + + 1", "Select different variables."},
      {"DXSS", {"DIS", "T1", "T3"}, "유 + + 1", "Sample number is too small!"},  // no discordant pair
      {"DXT", {}, "0 3 0 4", "Sample number is too small!"},                 // nobody diseased
      {"PDT", {}, "3 -1 2 4 0", "Sample number is too small!"},              // a count below 0
      {"Odds", {}, "3 0 2 4", "Sample number is too small!"},
      {"RR", {}, "3 4 0 4", "Sample number is too small!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.cKey) + " " + c.cAnswer);
    // The missing-value code is set again before each table, so MISS's -9 is read as missing in
    // every case.
    kv::common::SYS_MIS = -9;
    kv::xbase::TWorkArea& area = Table("DIS:C:4,T1:C:2,T3:C:2,ONE:C:2,THREE:C:2,MISS:N:4:0",
                                       {{"유", "+", "+", "a", "a", "-9"}, {"무", "-", "-", "a", "b", "-9"},
                                        {"유", "-", "-", "a", "c", "-9"}, {"무", "+", "+", "a", "a", "-9"}});
    // Moving off the first record lets ExpectRefused tell whether the refused run moved the record
    // pointer.
    area.GoTo(3);
    // The page is ignored here, because ExpectRefused requires that none was produced.
    Run(c.cKey, c.aVars, c.cAnswer);
    ExpectRefused(area, c.cText, 3);
  }
}

}  // namespace
}  // namespace kv::stats::clinical::testing
