// ROC curves and their comparison: areas and standard errors against R, the correlation table of two
// areas, whole pages in both languages, charts handed to the seam, refusals.
#include <cmath>

#include "platform/sys/cp949.h"
#include "shell/headless/headless_wiring.h"
#include "tests/stats/clinical/clinical_fixture.h"

namespace kv::stats::clinical::testing {
namespace {

using kv::stats::compare::testing::After;

// Fixture for the ROC tests: Tests() builds the fifteen-record table that the page tests read
// through the dialogs, and xd, xn, yd, yn hold the same X and Y values split by group, so
// ROCCOMPUTE can be called directly without a table.
class RocTest : public ClinicalFixture {
 protected:
  // Fifteen records: DIS "유" diseased / "무" not (one empty), X near 1e6 with ties across the groups and a
  // 0 in each, Y near 1e-6 with one missing (-9).
  kv::xbase::TWorkArea& Tests() {
    // The -9 in the seventh record's Y field is a missing value only because SYS_MIS is -9 here.
    // That is why yd holds six values while xd holds seven.
    kv::common::SYS_MIS = -9;
    // Y keeps eight decimals, so values near 1e-6 print as 0.00000210 and not as zero. The
    // fifteenth record has an empty DIS, so it falls in neither group, and its 1000009 and
    // 0.000005 appear in no vector and no cut-off.
    return Table("DIS:C:4,X:N:12:2,Y:N:12:8",
                 {{"유", "1000005.50", "0.00000210"}, {"유", "1000004.00", "0.00000300"}, {"유", "1000006.00", "0.00000250"},
                  {"유", "1000003.00", "0.00000180"}, {"유", "1000004.00", "0.00000300"}, {"유", "0", "0.00000220"},
                  {"유", "1000002.50", "-9"},         {"무", "1000001.00", "0.00000120"}, {"무", "1000003.00", "0.00000190"},
                  {"무", "1000000.50", "0.00000150"}, {"무", "1000002.50", "0.00000210"}, {"무", "1000001.50", "0.00000110"},
                  {"무", "0", "0.00000160"},          {"무", "1000004.00", "0.00000130"}, {"", "1000009.00", "0.00000500"}});
  }
  // X of the seven diseased records in table order, including the 0 that ties with the 0 in xn.
  const std::vector<double> xd{1000005.5, 1000004, 1000006, 1000003, 1000004, 0, 1000002.5};
  // X of the seven non-diseased records. Its 1000003, 1000002.5 and 1000004 tie with values in xd.
  const std::vector<double> xn{1000001, 1000003, 1000000.5, 1000002.5, 1000001.5, 0, 1000004};
  // Y of the diseased records with the seventh record's missing value left out, so only six values
  // remain.
  const std::vector<double> yd{2.1e-6, 3.0e-6, 2.5e-6, 1.8e-6, 3.0e-6, 2.2e-6};
  // Y of the seven non-diseased records. Its 2.1e-6 ties with the first diseased value.
  const std::vector<double> yn{1.2e-6, 1.9e-6, 1.5e-6, 2.1e-6, 1.1e-6, 1.6e-6, 1.3e-6};
};

// R: pROC::auc(controls = xn, cases = xd, direction = "<") = 0.7653061 (the tie at 0 counted half), 0.9404762
// for y; direction = ">" 0.2346939. The standard error by Hanley and McNeil's sums written out in R (W, S1,
// S2 over the distinct values, V = (A (1 - A) + (nD - 1)(Q1 - A^2) + (nN - 1)(Q2 - A^2)) / (nD nN)):
// 0.136879 and 0.063916; z = 1.938255 and 6.891505; 2 * pnorm(-1.94) = 0.0524.
TEST_F(RocTest, AreasAgainstR) {
  // One case per call: diseased values, non-diseased values, the direction code, and the expected
  // area, standard error and z.
  struct TCase {
    const std::vector<double>* d;
    const std::vector<double>* n;
    int nDirection;
    double A, se, z;
  };
  // Direction 1 counts a value at or above the cut-off as positive, and direction 3 counts one at
  // or below it. Flipping the direction turns A into 1 - A (1 - 0.7653061 = 0.2346939) and keeps
  // the SE. The z values fit (A - 0.5) / se, e.g. 0.2653061 / 0.136879 = 1.938, and for the
  // flipped case -0.2653061 / 0.136879 = -1.938.
  const TCase cases[] = {{&xd, &xn, 1, 0.7653061, 0.136879, 1.938255},
                         {&yd, &yn, 1, 0.9404762, 0.063916, 6.891505},
                         {&xd, &xn, 3, 0.2346939, 0.136879, -1.938255}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.A);
    // Diseased values first, non-diseased second. Swapping them would give 1 - A, as the third
    // case shows.
    const TRocResult r = ROCCOMPUTE(*c.d, *c.n, c.nDirection);
    // ASSERT ends the whole test on a failed computation, so the fields of a result that is not ok
    // are never read.
    ASSERT_TRUE(r.ok);
    // The tolerances follow the digits given for the R values: seven decimals for A, six for SE,
    // five for z.
    EXPECT_NEAR(r.A, c.A, 1e-7);
    EXPECT_NEAR(r.se, c.se, 1e-6);
    EXPECT_NEAR(r.z, c.z, 1e-5);
  }
  // 0 is no cut-off; the cut-off nearest the corner (0, 1) is 1000003, the first of equal distances wins.
  const TRocResult x = ROCCOMPUTE(xd, xn, 1);
  // The smallest cut-off is 1000000.5 and not 0, although both groups hold a 0.
  EXPECT_EQ(x.cuts.front().c, 1000000.5);
  // The page's Distance column is (1 - sensitivity)^2 + (1 - specificity)^2. At 1000003 that is
  // 0.2857^2 + 0.2857^2 = 0.1633, the smallest of the eight. The neighbours 1000002.5 and 1000004
  // both give 0.2041.
  EXPECT_EQ(x.optimal, 1000003);
  // Cut-offs 1, 2, 3, 4. At 2 every diseased value counts as positive and one non-diseased value
  // (4) does too, giving 0 + 0.5^2 = 0.25. At 3 it is 0.5^2 + 0.5^2 = 0.5. So 2 is returned.
  EXPECT_EQ(ROCCOMPUTE({2, 3}, {1, 4}, 1).optimal, 2);  // 2 and 3 both at distance 0.25: the lower wins
  // A perfect test: A = 1, SE = 0, better than a coin toss.
  const TRocResult perfect = ROCCOMPUTE({5, 6, 7}, {1, 2, 3}, 1);
  EXPECT_EQ(perfect.A, 1);
  EXPECT_EQ(perfect.se, 0);
  EXPECT_EQ(perfect.P, 0);
  // The chart's (0, 0) point: after the last cut-off for >= and >, after the first for <= and <.
  EXPECT_EQ(ROCCOMPUTE({2, 3}, {1, 4}, 1).fx, (std::vector<double>{1, 0.5, 0.5, 0.5, 0}));
  // sy is sensitivity for "<=": 0/2 at 1, 1/2 at 2, and 2/2 at 3 and 4. Here the (0, 0) point
  // comes first, before cut-off 1.
  EXPECT_EQ(ROCCOMPUTE({2, 3}, {1, 4}, 3).sy, (std::vector<double>{0, 0, 0.5, 1, 1}));
}

// The cut-off table in each direction, ties across the groups and 0 included among the values. R:
//   cuts <- sort(unique(c(xd, xn))); cuts <- cuts[cuts != 0]
//   sapply(cuts, function(c) sum(xd >= c))   (and > c, <= c, < c; the same for xn)
TEST_F(RocTest, CutOffCountsInEveryDirection) {
  // The eight distinct nonzero values of xd and xn together, ascending. The tie at 1000004 and the
  // shared values appear once each.
  const std::vector<double> cuts{1000000.5, 1000001, 1000001.5, 1000002.5, 1000003, 1000004, 1000005.5, 1000006};
  struct TCase {
    int nDirection;
    std::vector<double> d, n;  // records called positive at each cut-off
  };
  // Direction codes: 1 is >=, 2 is >, 3 is <=, 4 is <. Worked case: at 1000003 with >=, xd has
  // 1000005.5, 1000004, 1000006, 1000003, 1000004 (5) and xn has 1000003, 1000004 (2). With <= at
  // 1000000.5, the 0 counts: 1 diseased, and 0 plus 1000000.5 gives 2 non-diseased.
  const TCase cases[] = {{1, {6, 6, 6, 6, 5, 4, 2, 1}, {6, 5, 4, 3, 2, 1, 0, 0}},
                         {2, {6, 6, 6, 5, 4, 2, 1, 0}, {5, 4, 3, 2, 1, 0, 0, 0}},
                         {3, {1, 1, 1, 2, 3, 5, 6, 7}, {2, 3, 4, 5, 6, 7, 7, 7}},
                         {4, {1, 1, 1, 1, 2, 3, 5, 6}, {1, 2, 3, 4, 5, 6, 7, 7}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.nDirection);
    const TRocResult r = ROCCOMPUTE(xd, xn, c.nDirection);
    ASSERT_EQ(r.cuts.size(), cuts.size());
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      EXPECT_EQ(r.cuts[i].c, cuts[i]);
      // Both groups hold seven X values, so each count is divided by 7. The vectors are double, so
      // the division is not integer division.
      EXPECT_DOUBLE_EQ(r.cuts[i].sens, c.d[i] / 7);
      // f is the share of non-diseased records called positive, i.e. 1 - specificity, as the page
      // prints it.
      EXPECT_DOUBLE_EQ(r.cuts[i].f, c.n[i] / 7);
    }
  }
  // ROCCUTCOUNT must agree with the table length, eight, for the same values.
  EXPECT_EQ(ROCCUTCOUNT(xd, xn), cuts.size());
}

// Hanley and McNeil's table read by hand: between 0.45 (A 0.800) and 0.44 (A 0.825) in 1/A at 0.8125:
// 0.4449231; between 0 (r 0.0001) and 0.02 (r 0.02) in 1/r at 0.01: 0.0198995.
TEST_F(RocTest, CorrelationOfTwoAreas) {
  // Each case is A, r and the expected ROC_R result. The first two are interpolated linearly in
  // 1/A and 1/r. Worked: 1/0.8 = 1.25, 1/0.825 = 1.2121, 1/0.8125 = 1.2308. The fraction is 0.0192
  // / 0.0379 = 0.5077, giving 0.45 - 0.5077 * 0.01 = 0.4449231.
  struct {
    double A, r, want;
  } const cases[] = {{0.8125, 0.50, 0.4449231}, {0.80, 0.01, 0.0198995}, {0.80, 0.50, 0.45}, {0.60, 0.50, 0.47},
                     {0.99, 0.50, 0.32},        {0.80, 0.0001, 0},      {0.80, -0.3, 0},    {0.80, 1, 1},
                     {0.80, 1.2, 0},            {0.975, 0.90, 0.82}};
  // Besides values read straight off the table, the cases cover the edges: r at the table's first
  // column (0.0001) and r below zero both give 0, r = 1 gives 1, and r above 1 gives 0.
  for (const auto& c : cases) EXPECT_NEAR(ROC_R(c.A, c.r), c.want, 1e-7) << c.A << " " << c.r;
}

// The expected English page of ROC2 for X and Y: a cut-off table per test, then area, CI, z, P,
// decision and optimal cut-off, then the comparison block. The CI upper bound is clipped: 0.7653 +
// 1.96 * 0.1369 = 1.034 prints as 1.000. Y's Distance at 0.00000210 is 0.1667^2 + 0.1429^2 =
// 0.0482, the smallest.
const std::string kPairedEn = R"(                 Receiver Operating Characteristics (ROC)

Variables: X

----------------------------------------------------------------------------------
  Cutoff          Sensitivity        Specificity     1-Specificity     Distance
----------------------------------------------------------------------------------

1000000.50             0.8571            0.1429            0.8571         0.7551
1000001.00             0.8571            0.2857            0.7143         0.5306
1000001.50             0.8571            0.4286            0.5714         0.3469
1000002.50             0.8571            0.5714            0.4286         0.2041
1000003.00             0.7143            0.7143            0.2857         0.1633
1000004.00             0.5714            0.8571            0.1429         0.2041
1000005.50             0.2857            1.0000            0.0000         0.5102
1000006.00             0.1429            1.0000            0.0000         0.7347

----------------------------------------------------------------------------------


[ROC Curve]

Area Under Curve(AUC) = 0.765     Standard Error(SE) = 0.137

Confidence Interval (95%): Lower = 0.497   Upper = 1.000

Statistic: Z = 1.94               P Value:  P = 0.0526

Decision:  Test is not better than a coin toss.

Optimal Cutoff Point = 1000003.00


Variables: Y

----------------------------------------------------------------------------------
  Cutoff          Sensitivity        Specificity     1-Specificity     Distance
----------------------------------------------------------------------------------

0.00000110             1.0000            0.0000            1.0000         1.0000
0.00000120             1.0000            0.1429            0.8571         0.7347
0.00000130             1.0000            0.2857            0.7143         0.5102
0.00000150             1.0000            0.4286            0.5714         0.3265
0.00000160             1.0000            0.5714            0.4286         0.1837
0.00000180             1.0000            0.7143            0.2857         0.0816
0.00000190             0.8333            0.7143            0.2857         0.1094
0.00000210             0.8333            0.8571            0.1429         0.0482
0.00000220             0.6667            1.0000            0.0000         0.1111
0.00000250             0.5000            1.0000            0.0000         0.2500
0.00000300             0.3333            1.0000            0.0000         0.4444

----------------------------------------------------------------------------------


[ROC Curve]

Area Under Curve(AUC) = 0.940     Standard Error(SE) = 0.064

Confidence Interval (95%): Lower = 0.815   Upper = 1.000

Statistic: Z = 6.89               P Value:  P = 0.0000

Decision:  Test is significantly better than a coin toss.

Optimal Cutoff Point = 0.00000210


[ROC Curve Comparison]

Average AUC = 0.853               Standard Error(SE) = 0.148

Correlation Coefficient: r = 0.0733

Statistic: Z = 1.19                P Value:  P = 0.2357

Decision: The differences between two ROC curves are NOT significant.





)";
// The same numbers as kPairedEn. Only labels and decisions are in Korean, and the Korean decisions
// name the variable.
const std::string kPairedKo = R"(                 Receiver Operating Characteristics (ROC)

변수명: X

----------------------------------------------------------------------------------
  Cutoff          Sensitivity        Specificity     1-Specificity     Distance
----------------------------------------------------------------------------------

1000000.50             0.8571            0.1429            0.8571         0.7551
1000001.00             0.8571            0.2857            0.7143         0.5306
1000001.50             0.8571            0.4286            0.5714         0.3469
1000002.50             0.8571            0.5714            0.4286         0.2041
1000003.00             0.7143            0.7143            0.2857         0.1633
1000004.00             0.5714            0.8571            0.1429         0.2041
1000005.50             0.2857            1.0000            0.0000         0.5102
1000006.00             0.1429            1.0000            0.0000         0.7347

----------------------------------------------------------------------------------


[ROC Curve]

Area Under Curve(AUC) = 0.765     Standard Error(SE) = 0.137

신뢰구간 (95%): 하한값 = 0.497     상한값 = 1.000

통 계 량: Z = 1.94               확  률:  P = 0.0526

결  론: X 검사는 통계적으로 유의한 의미가 없습니다.

Optimal Cutoff Point = 1000003.00


변수명: Y

----------------------------------------------------------------------------------
  Cutoff          Sensitivity        Specificity     1-Specificity     Distance
----------------------------------------------------------------------------------

0.00000110             1.0000            0.0000            1.0000         1.0000
0.00000120             1.0000            0.1429            0.8571         0.7347
0.00000130             1.0000            0.2857            0.7143         0.5102
0.00000150             1.0000            0.4286            0.5714         0.3265
0.00000160             1.0000            0.5714            0.4286         0.1837
0.00000180             1.0000            0.7143            0.2857         0.0816
0.00000190             0.8333            0.7143            0.2857         0.1094
0.00000210             0.8333            0.8571            0.1429         0.0482
0.00000220             0.6667            1.0000            0.0000         0.1111
0.00000250             0.5000            1.0000            0.0000         0.2500
0.00000300             0.3333            1.0000            0.0000         0.4444

----------------------------------------------------------------------------------


[ROC Curve]

Area Under Curve(AUC) = 0.940     Standard Error(SE) = 0.064

신뢰구간 (95%): 하한값 = 0.815     상한값 = 1.000

통 계 량: Z = 6.89               확  률:  P = 0.0000

결  론: Y 검사는 통계적으로 유의한 의미가 있습니다.

Optimal Cutoff Point = 0.00000210


[ROC Curve 비교]

Average AUC = 0.853               Standard Error(SE) = 0.148

상관계수: r = 0.0733

통 계 량: Z = 1.19                확  률:  P = 0.2357

결  론: 두 ROC 곡선간에 통계적으로 유의한 차이가 없습니다.





)";

// The paired comparison of X and Y with Pearson's r: cor(xn, yn) = -0.08549725 and cor(xd[1:6], yd) =
// 0.2320479 (the record without Y left out), mean 0.07327532; the table at A = (0.7653061 + 0.9404762) / 2
// = 0.8528912 between r 0.06 and 0.08 gives R = 0.05692017 (by hand as above); SE = sqrt(0.136879^2 +
// 0.063916^2 - 2 R 0.136879 0.063916) = 0.1477334, z = 1.185717, 2 * pnorm(-z) = 0.2357341.
TEST_F(RocTest, WholePages) {
  // Builds the fifteen-record table that every Run in this test reads.
  Tests();
  // "유" is the diseased value of DIS, and 2 selects the Pearson comparison worked out above. The
  // comparison's average AUC is (0.765 + 0.940) / 2 = 0.853.
  InBothLanguages(kPairedEn, kPairedKo, [&] { return Run("ROC2", {"X", "Y", "DIS"}, "유 2"); });
  // One chart is expected, built by XL_ROC.
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_ROC");
  // The fifth argument carries the variable names, and its second item is the second test, Y.
  EXPECT_EQ(charts_[0].aArgs[4].Items()[1].Str(), "Y");
  // The first series of X has eight cut-off points plus the (0, 0) point, as fx showed on the
  // small case.
  EXPECT_EQ(charts_[0].aArgs[0].Items()[0].Items().size(), 9u);  // eight cut-offs and (0, 0)
}

// The expected English page of ROC with X alone and direction 3, so low values count as positive.
// The CI lower bound 0.2347 - 0.2683 = -0.034 is clipped to 0.000. The optimal cut-off moves to
// 1000000.5, whose distance 0.8571^2 + 0.2857^2 = 0.8163 is now the smallest.
const std::string kLowEn = R"(                 Receiver Operating Characteristics (ROC)

Variables: X

----------------------------------------------------------------------------------
  Cutoff          Sensitivity        Specificity     1-Specificity     Distance
----------------------------------------------------------------------------------

1000000.50             0.1429            0.7143            0.2857         0.8163
1000001.00             0.1429            0.5714            0.4286         0.9184
1000001.50             0.1429            0.4286            0.5714         1.0612
1000002.50             0.2857            0.2857            0.7143         1.0204
1000003.00             0.4286            0.1429            0.8571         1.0612
1000004.00             0.7143            0.0000            1.0000         1.0816
1000005.50             0.8571            0.0000            1.0000         1.0204
1000006.00             1.0000            0.0000            1.0000         1.0000

----------------------------------------------------------------------------------


[ROC Curve]

Area Under Curve(AUC) = 0.235     Standard Error(SE) = 0.137

Confidence Interval (95%): Lower = 0.000   Upper = 0.503

Statistic: Z = -1.94               P Value:  P = 0.0526

Decision:  Test is not better than a coin toss.

Optimal Cutoff Point = 1000000.50





)";
// The Korean form of kLowEn, with the same numbers.
const std::string kLowKo = R"(                 Receiver Operating Characteristics (ROC)

변수명: X

----------------------------------------------------------------------------------
  Cutoff          Sensitivity        Specificity     1-Specificity     Distance
----------------------------------------------------------------------------------

1000000.50             0.1429            0.7143            0.2857         0.8163
1000001.00             0.1429            0.5714            0.4286         0.9184
1000001.50             0.1429            0.4286            0.5714         1.0612
1000002.50             0.2857            0.2857            0.7143         1.0204
1000003.00             0.4286            0.1429            0.8571         1.0612
1000004.00             0.7143            0.0000            1.0000         1.0816
1000005.50             0.8571            0.0000            1.0000         1.0204
1000006.00             1.0000            0.0000            1.0000         1.0000

----------------------------------------------------------------------------------


[ROC Curve]

Area Under Curve(AUC) = 0.235     Standard Error(SE) = 0.137

신뢰구간 (95%): 하한값 = 0.000     상한값 = 0.503

통 계 량: Z = -1.94               확  률:  P = 0.0526

결  론: X 검사는 통계적으로 유의한 의미가 없습니다.

Optimal Cutoff Point = 1000000.50





)";
// The expected English page of ROC3, which compares X and Y as independent samples. There is no
// correlation line, and the comparison SE is 0.151 with Z 1.16.
const std::string kIndependentEn = R"(                 Receiver Operating Characteristics (ROC)

Variables: X

----------------------------------------------------------------------------------
  Cutoff          Sensitivity        Specificity     1-Specificity     Distance
----------------------------------------------------------------------------------

1000000.50             0.8571            0.1429            0.8571         0.7551
1000001.00             0.8571            0.2857            0.7143         0.5306
1000001.50             0.8571            0.4286            0.5714         0.3469
1000002.50             0.8571            0.5714            0.4286         0.2041
1000003.00             0.7143            0.7143            0.2857         0.1633
1000004.00             0.5714            0.8571            0.1429         0.2041
1000005.50             0.2857            1.0000            0.0000         0.5102
1000006.00             0.1429            1.0000            0.0000         0.7347

----------------------------------------------------------------------------------


[ROC Curve]

Area Under Curve(AUC) = 0.765     Standard Error(SE) = 0.137

Confidence Interval (95%): Lower = 0.497   Upper = 1.000

Statistic: Z = 1.94               P Value:  P = 0.0526

Decision:  Test is not better than a coin toss.

Optimal Cutoff Point = 1000003.00


Variables: Y

----------------------------------------------------------------------------------
  Cutoff          Sensitivity        Specificity     1-Specificity     Distance
----------------------------------------------------------------------------------

0.00000110             1.0000            0.0000            1.0000         1.0000
0.00000120             1.0000            0.1429            0.8571         0.7347
0.00000130             1.0000            0.2857            0.7143         0.5102
0.00000150             1.0000            0.4286            0.5714         0.3265
0.00000160             1.0000            0.5714            0.4286         0.1837
0.00000180             1.0000            0.7143            0.2857         0.0816
0.00000190             0.8333            0.7143            0.2857         0.1094
0.00000210             0.8333            0.8571            0.1429         0.0482
0.00000220             0.6667            1.0000            0.0000         0.1111
0.00000250             0.5000            1.0000            0.0000         0.2500
0.00000300             0.3333            1.0000            0.0000         0.4444

----------------------------------------------------------------------------------


[ROC Curve]

Area Under Curve(AUC) = 0.940     Standard Error(SE) = 0.064

Confidence Interval (95%): Lower = 0.815   Upper = 1.000

Statistic: Z = 6.89               P Value:  P = 0.0000

Decision:  Test is significantly better than a coin toss.

Optimal Cutoff Point = 0.00000210


[ROC Curve Comparison]

Average AUC = 0.853               Standard Error(SE) = 0.151

Statistic: Z = 1.16                P Value:  P = 0.2462

Decision: The differences between two ROC curves are NOT significant.





)";
// The Korean form of kIndependentEn, with the same numbers.
const std::string kIndependentKo = R"(                 Receiver Operating Characteristics (ROC)

변수명: X

----------------------------------------------------------------------------------
  Cutoff          Sensitivity        Specificity     1-Specificity     Distance
----------------------------------------------------------------------------------

1000000.50             0.8571            0.1429            0.8571         0.7551
1000001.00             0.8571            0.2857            0.7143         0.5306
1000001.50             0.8571            0.4286            0.5714         0.3469
1000002.50             0.8571            0.5714            0.4286         0.2041
1000003.00             0.7143            0.7143            0.2857         0.1633
1000004.00             0.5714            0.8571            0.1429         0.2041
1000005.50             0.2857            1.0000            0.0000         0.5102
1000006.00             0.1429            1.0000            0.0000         0.7347

----------------------------------------------------------------------------------


[ROC Curve]

Area Under Curve(AUC) = 0.765     Standard Error(SE) = 0.137

신뢰구간 (95%): 하한값 = 0.497     상한값 = 1.000

통 계 량: Z = 1.94               확  률:  P = 0.0526

결  론: X 검사는 통계적으로 유의한 의미가 없습니다.

Optimal Cutoff Point = 1000003.00


변수명: Y

----------------------------------------------------------------------------------
  Cutoff          Sensitivity        Specificity     1-Specificity     Distance
----------------------------------------------------------------------------------

0.00000110             1.0000            0.0000            1.0000         1.0000
0.00000120             1.0000            0.1429            0.8571         0.7347
0.00000130             1.0000            0.2857            0.7143         0.5102
0.00000150             1.0000            0.4286            0.5714         0.3265
0.00000160             1.0000            0.5714            0.4286         0.1837
0.00000180             1.0000            0.7143            0.2857         0.0816
0.00000190             0.8333            0.7143            0.2857         0.1094
0.00000210             0.8333            0.8571            0.1429         0.0482
0.00000220             0.6667            1.0000            0.0000         0.1111
0.00000250             0.5000            1.0000            0.0000         0.2500
0.00000300             0.3333            1.0000            0.0000         0.4444

----------------------------------------------------------------------------------


[ROC Curve]

Area Under Curve(AUC) = 0.940     Standard Error(SE) = 0.064

신뢰구간 (95%): 하한값 = 0.815     상한값 = 1.000

통 계 량: Z = 6.89               확  률:  P = 0.0000

결  론: Y 검사는 통계적으로 유의한 의미가 있습니다.

Optimal Cutoff Point = 0.00000210


[ROC Curve 비교]

Average AUC = 0.853               Standard Error(SE) = 0.151

통 계 량: Z = 1.16                확  률:  P = 0.2462

결  론: 두 ROC 곡선간에 통계적으로 유의한 차이가 없습니다.





)";

// One test whose low values are positive (pROC direction ">": 0.2346939) and the independent comparison
// (r = 0: SE sqrt(0.136879^2 + 0.063916^2) = 0.1510666, z = 1.159555, 2 * pnorm(-z) = 0.2462).
TEST_F(RocTest, WholePagesOfTheOtherKeys) {
  // Builds the table shared by the three runs below.
  Tests();
  // The answer "유 3" gives the diseased value and direction 3.
  InBothLanguages(kLowEn, kLowKo, [&] { return Run("ROC", {"X", "DIS"}, "유 3"); });
  // ROC3 takes a group field per test, here DIS twice, and a diseased value per test, "유 유".
  InBothLanguages(kIndependentEn, kIndependentKo, [&] { return Run("ROC3", {"X", "Y", "DIS", "DIS"}, "유 유"); });
}

// Checks printed numbers rather than whole pages. Each is parsed back from the page, so the
// expected value is the rounded print and the tolerance is tight.
TEST_F(RocTest, ComparisonsOfTheOtherKinds) {
  Tests();
  // Kendall's tau from the engine: cor(..., method = "kendall") -0.04761905 and 0.1428571, mean 0.04761905;
  // R = 0.03903051, SE = 0.148789, z = 1.177304.
  const std::string kendall = Run("ROC2", {"X", "Y", "DIS"}, "유 1");
  // The average tau is printed to four decimals: 0.04761905 prints as 0.0476.
  EXPECT_NEAR(After(kendall, "Tau = "), 0.0476, 1e-12);
  // Index 2 reads the third "Standard Error(SE) = " on the page: X's, then Y's, then the
  // comparison's 0.148789, printed as 0.149.
  EXPECT_NEAR(After(kendall, "Standard Error(SE) = ", 2), 0.149, 1e-12);
  // The third "Z = " is the comparison's 1.177304, printed as 1.18.
  EXPECT_NEAR(After(kendall, "Z = ", 2), 1.18, 1e-12);
  // Independent samples: r = 0, SE = sqrt(0.136879^2 + 0.063916^2) = 0.151066, z = 1.159560.
  const std::string independent = Run("ROC3", {"X", "Y", "DIS", "DIS"}, "유 유");
  // The independent comparison prints no correlation line at all.
  EXPECT_EQ(independent.find("Correlation Coefficient"), std::string::npos);
  // The third SE on the page is the comparison's 0.151066, printed as 0.151.
  EXPECT_NEAR(After(independent, "Standard Error(SE) = ", 2), 0.151, 1e-12);
  EXPECT_NEAR(After(independent, "Z = ", 2), 1.16, 1e-12);
  // One test with the low values positive.
  const std::string low = Run("ROC", {"X", "DIS"}, "유 3");
  EXPECT_NEAR(After(low, "Area Under Curve(AUC) = "), 0.235, 1e-12);
  // The optimal cut-off moves to the smallest cut-off, as in kLowEn.
  EXPECT_NE(low.find("Optimal Cutoff Point = 1000000.50"), std::string::npos);
}

// Each case must show exactly its box text and leave the table on the record it was on before the
// run.
TEST_F(RocTest, RefusalsLeaveTheTableAsItWas) {
  struct TCase {
    const char* cKey;
    std::vector<std::string> aVars;
    const char* cAnswer;
    const char* cText;
  };
  // Per key: in D, "p" and "n" appear once each and the rest are empty. M is all missing. ONE
  // holds only "a". K is constant 5. D2 has four p and four n. The ROC3 case passes three fields
  // where its page tests pass four.
  const TCase cases[] = {
      {"ROC", {"X", "D"}, "p 1", "Sample number is too small!"},            // one diseased, one not
      {"ROC", {"M", "D"}, "p 1", "Sample number is too small!"},            // every value missing
      {"ROC", {"X", "ONE"}, "a 1", "This test requires two groups."},
      {"ROC2", {"X", "X", "D"}, "p 1", "Select tow different test variables."},
      {"ROC2", {"X", "K", "D2"}, "p 2", "Sample number is too small!"},     // a constant test: r = 0
      {"ROC3", {"X", "K", "D"}, "p", "Select variables first"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.cKey) + " " + c.cAnswer);
    // The table is rebuilt for each case with -9 as the missing value, so no case sees what an
    // earlier run left.
    kv::common::SYS_MIS = -9;
    kv::xbase::TWorkArea& area = Table("X:N:4:0,K:N:4:0,M:N:4:0,D:C:2,D2:C:2,ONE:C:2",
                                       {{"3", "5", "-9", "p", "p", "a"}, {"5", "5", "-9", "n", "p", "a"},
                                        {"4", "5", "-9", "", "p", "a"}, {"-9", "5", "-9", "", "n", "a"},
                                        {"6", "5", "-9", "", "n", "a"}, {"1", "5", "-9", "", "n", "a"},
                                        {"2", "5", "-9", "", "n", "a"}, {"7", "5", "-9", "", "p", "a"}});
    // Moves to record 3 before the run. ExpectRefused is passed the same 3 to check the position
    // afterward.
    area.GoTo(3);
    Run(c.cKey, c.aVars, c.cAnswer);
    ExpectRefused(area, c.cText, 3);
  }
}

// More than 100 records open the wait dialog for the tables, one step per cut-off (0 is none), and close
// it, also when the run is refused; 100 records or fewer never open it.
TEST_F(RocTest, WaitMeterOnLargeTables) {
  // nCuts is also the expected nTotal and number of steps. -1 means no meter entry is expected at
  // all.
  struct TCase {
    int nRecords, nLang;
    bool lRefused;              // every non-diseased test value missing: the run is refused
    int nCuts;                  // -1: no dialog
    const char* cTitle;
  };
  // X runs 0 to 100 and 0 is never a cut-off, so 101 records give 100 cut-offs. At 100 records no
  // dialog opens, so the dialog needs more than 100.
  const TCase cases[] = {
      {101, 2, false, 100, "Please, wait"},  // X = 0 .. 100, so 100 cut-offs
      {101, 1, false, 100, "통계분석 작업 중"},
      {101, 2, true, 0, "Please, wait"},     // refused while the dialog is open
      {100, 2, false, -1, ""},
      {15, 2, false, -1, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.nRecords) + " records" + (c.lRefused ? ", refused" : ""));
    // 2 gives the English title and 1 the Korean one, as the cases show.
    Lang(c.nLang);
    kv::common::SYS_MIS = -9;
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < c.nRecords; ++i) {
      // Every third record is diseased: i = 0, 3, ..., 99, i.e. 34 of 101.
      const bool diseased = i % 3 == 0;
      // In the refused case every non-diseased X is -9, so that group has no values and the run is
      // refused after the dialog has opened.
      rows.push_back({c.lRefused && !diseased ? "-9" : std::to_string(i), diseased ? "p" : "n"});
    }
    Table("X:N:4:0,D:C:2", rows);
    // The meter log grows across cases, so only entries added after this point belong to this run.
    const std::size_t before = kv::shell::HEADLESSMETER().size();
    const std::string page = Run("ROC", {"X", "D"}, "p 1");
    // The offset is cast to a signed type for iterator arithmetic.
    const std::vector<kv::shell::TMeterRecord> log(kv::shell::HEADLESSMETER().begin() + static_cast<long>(before),
                                                   kv::shell::HEADLESSMETER().end());
    // A small table still yields a page but adds nothing to the meter log.
    if (c.nCuts < 0) {
      EXPECT_NE(page, "");
      EXPECT_TRUE(log.empty());
      continue;
    }
    ASSERT_EQ(log.size(), 1u);
    // The title is stored in CP949 and converted before comparing.
    EXPECT_EQ(kv::sys::Cp949ToUtf8(log[0].cTitle), c.cTitle);
    // The dialog must be closed in every case that opens it, including the refused one.
    EXPECT_TRUE(log[0].lClosed);
    if (c.lRefused) {
      EXPECT_EQ(page, "");
      // The refusal comes before any cut-off step is reported.
      EXPECT_TRUE(log[0].aSteps.empty());
      continue;
    }
    EXPECT_NE(page, "");
    // The total equals the cut-off count, 100.
    EXPECT_EQ(log[0].nTotal, c.nCuts);
    std::vector<int> steps(static_cast<std::size_t>(c.nCuts));
    // One step per cut-off, reported in order as 1, 2, ..., 100 with no gaps or repeats.
    for (int i = 0; i < c.nCuts; ++i) steps[static_cast<std::size_t>(i)] = i + 1;
    EXPECT_EQ(log[0].aSteps, steps);
  }
}

}  // namespace
}  // namespace kv::stats::clinical::testing
