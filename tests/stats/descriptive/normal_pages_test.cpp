// Normality, outlier and homogeneity-of-variance procedures: whole pages in both languages on the fixture
// table D (the companion program kvmulti runs for real), the charts they hand over, and the refusals that
// leave no page and the table as it was. Every printed figure was checked against R (calls below).
#include "tests/stats/descriptive/dist_tables.h"

#include "platform/xbase/order_list.h"
#include "stats/descriptive/normality.h"

namespace kv::stats::testing {
namespace {

// R (nortest for lillie.test; Grubbs' P written out as outliers::grubbs.test computes it):
//   X  <- c(1000001.5, 1000003.25, 1000001.5, 1000002.75, 1000004, 1000000.5, 1000002, 1000001.5, 1000005.5,
//           1000003, 1000000.25, 1000002.5)
//   Ym <- c(1.2, 1.2, 2.9, 1.2, 3.1) * 1e-6; Yf <- c(3.4, 4.1, 2.2, 4.7, 2.6) * 1e-6; Ya <- c(2.5, 3.3) * 1e-6
//   Y  <- all thirteen Y values
//   ks.test(x, "pnorm", mean(x), sd(x))$statistic: X 0.13439, Ym 0.36682, Yf 0.18089, Y 0.13190
//   ksx <- function(D, n) { j <- 0:floor(n*(1-D)); min(1, 2*D*sum(choose(n,j)*(1-D-j/n)^(n-j)*(D+j/n)^(j-1))) }
//     -> X 1, Ym 0.411583206, Yf 1, Y 1
//   lillie.test(x)$p.value: X 0.7949856404, Ym 0.02661203371, Yf 0.8525724615
//   shapiro.test(x): X W 0.9597172167 p 0.7797849756; Ym 0.7163133696 0.01407702758; Yf 0.9612937595 0.8169627636
//   quantile(X, c(.25, .5, .75), type = 2) -> 1000001.5 1000002.25 1000003.125: fences 999999.0625 1000005.5625
//   g <- function(G, n) { t <- sqrt(n*(n-2)*G^2/((n-1)^2-n*G^2)); min(1, n*pt(t, n-2, lower.tail = FALSE)) }
//     X: G max 2.121696818 P 0.105313587, G min 1.419148203 P 0.8713680197; Ym: 1.193808661 0.546112405,
//     0.7284256238 1; Yf: 1.259704116 0.4607902719, 1.162803799 0.5876215199
//   var.test(X, Y) -> F 1781552538371, p 0; var.test(Yf, Ym) -> F 1.090071648, p 0.9353975102
//   lev <- function(...) { l <- list(...); y <- unlist(l); g <- factor(rep(seq_along(l), lengths(l)));
//          anova(lm(abs(y - ave(y, g)) ~ g)) }: (X, Y) F 22.36028707 P 9.15e-05; (Ym, Yf) 0.0663040663
//          0.8032956501; (Ya, Ym, Yf) 1.17016317 0.3534079433
//   bartlett.test(list(Ya, Ym, Yf)) -> 0.3682304744, p 0.8318399394
//   sqrt(11 * var(X) / qchisq(c(.975, .025), 11)) -> 1.050335307 2.517438505
//   qf(.975, 4, 4) -> 9.6045; qf(.95, 1, 8) -> 5.3177
// clang-format off
const TPageCase kNormalPages[] = {
    {"Normal", 2, {"X"}, "", R"PAGE(                         Normal Distribution Test


Variable: X

[Kolmogorov-Smirnov Test]

Average            1000002.3542          SD:                      1.4827
Number:                 12               D MAX   :                0.1344

Significance (0.05): T = 0.3750           P Value: P = 1.0000

Decision: The sample distribution is normal.


[Lilliefors Test]

Max Difference D = 0.1344

P Value:  P = 0.7950

Decision: The sample distribution is normal.


[Shapiro-Wilk Test]

Shapiro-Wilk W = 0.9597

P Value:  P = 0.7798

Decision: The sample distribution is normal.





)PAGE"},
    {"Normal", 1, {"X"}, "", R"PAGE(                            정 규 분 포 분 석


변 수 명: X

[Kolmogorov-Smirnov Test]

평  균:            1000002.3542          표준편차:                1.4827
자료수:                 12               D MAX   :                0.1344

유의수준 (α= 0.05): T = 0.3750           확  률: P = 1.0000

결  론: 정규분포를 이룹니다.


[Lilliefors Test]

Max Difference D = 0.1344

확  률:  P = 0.7950

결  론: 정규분포를 이룹니다.


[Shapiro-Wilk Test]

Shapiro-Wilk W = 0.9597

확  률:  P = 0.7798

결  론: 정규분포를 이룹니다.





)PAGE"},
    {"Normal2", 2, {"Y", "G"}, "남자 여자", R"PAGE(                         Normal Distribution Test


Variable: Y, G = 남자

[Kolmogorov-Smirnov Test]

Average                  0.0000          SD:                      0.0000
Number:                  5               D MAX   :                0.3668

Significance (0.05): T = 0.5630           P Value: P = 0.4116

Decision: The sample distribution is normal.


[Lilliefors Test]

Max Difference D = 0.3668

P Value:  P = 0.0266

Decision: The sample distribution is NOT normal.


[Shapiro-Wilk Test]

Shapiro-Wilk W = 0.7163

P Value:  P = 0.0141

Decision: The sample distribution is NOT normal.


Variable: Y, G = 여자

[Kolmogorov-Smirnov Test]

Average                  0.0000          SD:                      0.0000
Number:                  5               D MAX   :                0.1809

Significance (0.05): T = 0.5630           P Value: P = 1.0000

Decision: The sample distribution is normal.


[Lilliefors Test]

Max Difference D = 0.1809

P Value:  P = 0.8526

Decision: The sample distribution is normal.


[Shapiro-Wilk Test]

Shapiro-Wilk W = 0.9613

P Value:  P = 0.8170

Decision: The sample distribution is normal.





)PAGE"},
    {"Normal2", 1, {"Y", "G"}, "남자 여자", R"PAGE(                            정 규 분 포 분 석


변 수 명: Y, G = 남자

[Kolmogorov-Smirnov Test]

평  균:                  0.0000          표준편차:                0.0000
자료수:                  5               D MAX   :                0.3668

유의수준 (α= 0.05): T = 0.5630           확  률: P = 0.4116

결  론: 정규분포를 이룹니다.


[Lilliefors Test]

Max Difference D = 0.3668

확  률:  P = 0.0266

결  론: 정규분포를 이루지 않습니다.


[Shapiro-Wilk Test]

Shapiro-Wilk W = 0.7163

확  률:  P = 0.0141

결  론: 정규분포를 이루지 않습니다.


변 수 명: Y, G = 여자

[Kolmogorov-Smirnov Test]

평  균:                  0.0000          표준편차:                0.0000
자료수:                  5               D MAX   :                0.1809

유의수준 (α= 0.05): T = 0.5630           확  률: P = 1.0000

결  론: 정규분포를 이룹니다.


[Lilliefors Test]

Max Difference D = 0.1809

확  률:  P = 0.8526

결  론: 정규분포를 이룹니다.


[Shapiro-Wilk Test]

Shapiro-Wilk W = 0.9613

확  률:  P = 0.8170

결  론: 정규분포를 이룹니다.





)PAGE"},
    {"Outlier", 2, {"X"}, "", R"PAGE(                            Test for Outliers


Variable: X

[Descriptive Statistics]

Mean             1000002.3542          SD                         1.4827
Median           1000002.2500          


[Outliers Using IQR]

Upper limit      1000005.5625
Lower limit       999999.0625

Note: The Value larger than Upper Limit or smaller than Lower Limit is likely to be an Outlier.


[Grubbs Test for Outlier]

Largest Value: 1000005.5                      G = 2.1217               P = 0.1053

Decision: The Largest Value IS NOT an Outlier.


Smallest Value: 1000000.25                     G = 1.4191               P = 0.8714

Decision: The Smallest Value IS NOT an Outlier.


Note: The G value larger than 3.29 is likely to be an Outlier.





)PAGE"},
    {"Outlier", 1, {"X"}, "", R"PAGE(                    이 상 점 분 석 (Test for Outlier)


변 수 명: X

[기술통계값]

평균값           1000002.3542          표준편차                   1.4827
중앙값           1000002.2500          


[Outliers Using IQR]

상한값           1000005.5625
하한값            999999.0625

해  석: 상한값보다 크거나 하한값보다 작은 값은 이상점입니다.


[Grubbs Test for Outlier]

최대값: 1000005.5                      G = 2.1217               P = 0.1053

결  론: 자료 최대값 (1000005.5) 은 이상점이 아닙니다.


최소값: 1000000.25                     G = 1.4191               P = 0.8714

결  론: 자료 최소값 (1000000.25) 은 이상점이 아닙니다.


해  석: G value > 3.29 인 자료값은 이상점입니다.





)PAGE"},
    {"Outlier2", 2, {"Y", "G"}, "남자 여자", R"PAGE(                            Test for Outliers


Variable: Y, G = 남자

[Descriptive Statistics]

Mean                   0.0000          SD                         0.0000
Median                 0.0000          


[Outliers Using IQR]

Upper limit            0.0000
Lower limit            0.0000

Note: The Value larger than Upper Limit or smaller than Lower Limit is likely to be an Outlier.


[Grubbs Test for Outlier]

Largest Value: 0.0000031                      G = 1.1938               P = 0.5461

Decision: The Largest Value IS NOT an Outlier.


Smallest Value: 0.0000012                      G = 0.7284               P = 1.0000

Decision: The Smallest Value IS NOT an Outlier.


Note: The G value larger than 3.29 is likely to be an Outlier.


Variable: Y, G = 여자

[Descriptive Statistics]

Mean                   0.0000          SD                         0.0000
Median                 0.0000          


[Outliers Using IQR]

Upper limit            0.0000
Lower limit            0.0000

Note: The Value larger than Upper Limit or smaller than Lower Limit is likely to be an Outlier.


[Grubbs Test for Outlier]

Largest Value: 0.0000047                      G = 1.2597               P = 0.4608

Decision: The Largest Value IS NOT an Outlier.


Smallest Value: 0.0000022                      G = 1.1628               P = 0.5876

Decision: The Smallest Value IS NOT an Outlier.


Note: The G value larger than 3.29 is likely to be an Outlier.





)PAGE"},
    {"Outlier2", 1, {"Y", "G"}, "남자 여자", R"PAGE(                    이 상 점 분 석 (Test for Outlier)


변 수 명: Y, G = 남자

[기술통계값]

평균값                 0.0000          표준편차                   0.0000
중앙값                 0.0000          


[Outliers Using IQR]

상한값                 0.0000
하한값                 0.0000

해  석: 상한값보다 크거나 하한값보다 작은 값은 이상점입니다.


[Grubbs Test for Outlier]

최대값: 0.0000031                      G = 1.1938               P = 0.5461

결  론: 자료 최대값 (0.0000031) 은 이상점이 아닙니다.


최소값: 0.0000012                      G = 0.7284               P = 1.0000

결  론: 자료 최소값 (0.0000012) 은 이상점이 아닙니다.


해  석: G value > 3.29 인 자료값은 이상점입니다.


변 수 명: Y, G = 여자

[기술통계값]

평균값                 0.0000          표준편차                   0.0000
중앙값                 0.0000          


[Outliers Using IQR]

상한값                 0.0000
하한값                 0.0000

해  석: 상한값보다 크거나 하한값보다 작은 값은 이상점입니다.


[Grubbs Test for Outlier]

최대값: 0.0000047                      G = 1.2597               P = 0.4608

결  론: 자료 최대값 (0.0000047) 은 이상점이 아닙니다.


최소값: 0.0000022                      G = 1.1628               P = 0.5876

결  론: 자료 최소값 (0.0000022) 은 이상점이 아닙니다.


해  석: G value > 3.29 인 자료값은 이상점입니다.





)PAGE"},
    {"KS", 2, {"Y"}, "", R"PAGE(                         Normal Distribution Test


[Kolmogorov-Smirnov Test]

Average                  0.0000          SD:                      0.0000

Number:                 13               D MAX   :                0.1319

Significance (0.05): T = 0.3610           P Value: P = 1.0000

Decision: The sample distribution is normal.



)PAGE"},
    {"KS", 1, {"Y"}, "", R"PAGE(                            정 규 분 포 분 석


[Kolmogorov-Smirnov Test]

평  균:                  0.0000          표준편차:                0.0000

자료수:                 13               D MAX   :                0.1319

유의수준 (α= 0.05): T = 0.3610           확  률: P = 1.0000

결  론: 정규분포를 이룹니다.



)PAGE"},
    // F = var(X) / var(Y) prints 17 significant digits, the last of them the double's last place: R on the
    // decimals, var(x - 1e6) / var(y * 1e7) * 1e14, gives 1781552538370.719971 (R's var(x) / var(y) on the
    // doubles 1781552538370.720215).
    {"Variance", 2, {"X", "Y"}, "", R"PAGE(                     Test of Homogeneity of Variances


                          Descriptive Statistics
--------------------------------------------------------------------------

Group         Number            Mean             S.D.             S.E.  

X                12       1000002.35             1.48             0.43
Y                13             0.00             0.00             0.00


[95% Confidence Interval for SD]

Group               S.D.        Upper Limit   Lower Limit

 X                  1.48           2.52          1.05
 Y                  0.00           0.00          0.00


[F test]

Statistic: F = 1781552538370.7200       
Significance (0.05): F = 3.32           P Value: P = 0.0000

Decision: The variances are significantly different.


[Levene test]

Statistic: F = 22.3603                  
Significance (0.05): F = 4.28           P Value: P = 0.0001

Decision: The variances are significantly different.




)PAGE"},
    {"Variance", 1, {"X", "Y"}, "", R"PAGE(                              등분산성 검정


                              기 술 통 계 표
--------------------------------------------------------------------------

집 단 명      표본크기         평균값          표준편차         표준오차

X                12       1000002.35             1.48             0.43
Y                13             0.00             0.00             0.00


[95% Confidence Interval for SD]

집 단 명          표준편차        상한값        하한값  

 X                  1.48           2.52          1.05
 Y                  0.00           0.00          0.00


[F test]

통계량: F = 1781552538370.7200       
유의수준 (α= 0.05): F = 3.32        확  률: P = 0.0000

결  론: 집단 간의 분산이 다릅니다.


[Levene test]

통계량: F = 22.3603                  
유의수준 (α= 0.05): F = 4.28        확  률: P = 0.0001

결  론: 집단 간의 분산이 다릅니다.




)PAGE"},
    {"Variance2", 1, {"Y", "G"}, "남자 여자", R"PAGE(                              등분산성 검정


변 수 명: Y          집단변수:  G

                              기 술 통 계 표
--------------------------------------------------------------------------

집 단 명      표본크기         평균값          표준편차         표준오차

남자              5             0.00             0.00             0.00
여자              5             0.00             0.00             0.00


[95% Confidence Interval for SD]

집 단 명          표준편차        상한값        하한값  

 남자               0.00           0.00          0.00
 여자               0.00           0.00          0.00


[F test]

통계량: F = 1.0901                   
유의수준 (α= 0.05): F = 9.60        확  률: P = 0.9354

결  론: 집단 간의 분산이 동일합니다.


[Levene test]

통계량: F = 0.0663                   
유의수준 (α= 0.05): F = 5.32        확  률: P = 0.8033

결  론: 집단 간의 분산이 동일합니다.




)PAGE"},
    {"Variance2", 2, {"Y", "G"}, "A 남자 여자", R"PAGE(                     Test of Homogeneity of Variances


                          Descriptive Statistics
--------------------------------------------------------------------------

Variable: Y          Group: G

Group       Number         Mean          S.D.         S.E.          Total

 A             2           0.00          0.00         0.00           0.00
 남자          5           0.00          0.00         0.00           0.00
 여자          5           0.00          0.00         0.00           0.00


[95% Confidence Interval for SD]

Group               S.D.        Upper Limit   Lower Limit

 A                  0.00           0.00          0.00
 남자               0.00           0.00          0.00
 여자               0.00           0.00          0.00


[Bartlett test]

Statistic: x²= 0.3682                   Degree F: df = 2
Significance (0.05): x²= 5.99           P Value: P = 0.8318

Decision: The variances are not significantly different.


[Levene test]

Statistic: F = 1.1702                   
Significance (0.05): F = 4.26           P Value: P = 0.3534

Decision: The variances are not significantly different.




)PAGE"},
    {"Variance2", 1, {"Y", "G"}, "A 남자 여자", R"PAGE(                              등분산성 검정


                              기 술 통 계 표
--------------------------------------------------------------------------

변 수 명: Y          집단변수:  G

집 단 명    표본크기      평 균       표준편차     표준오차         합 계

 A             2           0.00          0.00         0.00           0.00
 남자          5           0.00          0.00         0.00           0.00
 여자          5           0.00          0.00         0.00           0.00


[95% Confidence Interval for SD]

집 단 명          표준편차        상한값        하한값  

 A                  0.00           0.00          0.00
 남자               0.00           0.00          0.00
 여자               0.00           0.00          0.00


[Bartlett test]

통계량: x²= 0.3682                   자유도: df = 2
유의수준 (α= 0.05): x²= 5.99        확  률: P = 0.8318

결  론: 집단 간의 분산이 동일합니다.


[Levene test]

통계량: F = 1.1702                   
유의수준 (α= 0.05): F = 4.26        확  률: P = 0.3534

결  론: 집단 간의 분산이 동일합니다.




)PAGE"},
};
// clang-format on

class NormalPages : public DistTables {};

// Each kNormalPages case gives the keyword, the language (2 prints the English page, 1 the Korean
// one), the fields replied to the dialog, the group answer and the full expected page, so spacing,
// rounding and wording are all compared. The IQR limits on the Outlier pages are 1.5 IQR beyond
// the type 2 quartiles: for X the IQR is 1000003.125 - 1000001.5 = 1.625, and 1000001.5 - 2.4375 =
// 999999.0625.
TEST_F(NormalPages, WholePagesInBothLanguages) {
  ExpectPages(kNormalPages);
}

// The pages are not compared here, only the chart each keyword hands over: its builder name and a
// few argument values that must agree with figures the pages print. charts_ keeps collecting
// across dispatches, so it is cleared before each one and each size check counts only that
// keyword's chart.
TEST_F(NormalPages, ChartsGetWhatThePagesReport) {
  OpenD();
  Reply({"X"});
  // ASSERT rather than EXPECT, because the charts_[0] lookups below would read past the end if the
  // dispatch failed and left no chart.
  ASSERT_TRUE(Dispatch("Normal"));
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_SCATTER");
  EXPECT_EQ(charts_[0].aArgs[1].Str(), "Normal Score");
  // Ten distinct values of twelve: the published scores of n = 10.
  EXPECT_EQ(charts_[0].aArgs[2].Items()[0].Items().size(), 10u);
  // EXPECT_EQ compares doubles with ==, so the chart must carry exactly the double written as
  // -1.55, not a score that merely rounds to it.
  EXPECT_EQ(charts_[0].aArgs[2].Items()[1].Items()[0].Num(), -1.55);

  charts_.clear();
  // The group answer names both values of G, so Normal2 runs one unit per group, in the order
  // given.
  Reply({"Y", "G"}, "남자 여자");
  ASSERT_TRUE(Dispatch("Normal2"));
  ASSERT_EQ(charts_.size(), 1u);
  // With a grouping field the normality chart is a box plot per group rather than the single
  // scatter of Normal.
  EXPECT_EQ(charts_[0].cBuilder, "XL_BOXPLOT");
  // Chart labels are held as CP949 bytes; converting them back to UTF-8 lets them be compared with
  // the UTF-8 literal in this source.
  EXPECT_EQ(kv::sys::Cp949ToUtf8(charts_[0].aArgs[1].Items()[1].Str()), "G = 여자");
  // The second group's values sorted are 2.2, 2.6, 3.4, 4.1, 4.7 (times 1e-6), so the median is
  // the third, 3.4e-6; a tolerance is used because the values are tiny doubles read from the
  // table.
  EXPECT_NEAR(charts_[0].aArgs[0].Items()[2].Items()[1].Num(), 3.4e-6, 1e-12);  // median of 여자

  charts_.clear();
  Reply({"Y", "G"}, "남자 여자");
  ASSERT_TRUE(Dispatch("Outlier2"));
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_BOXOUT");
  // Two groups were answered, so the list has two entries even though neither group has a mild
  // outlier.
  EXPECT_EQ(charts_[0].aArgs[2].Items().size(), 2u);  // per unit its (empty) list of mild outliers

  charts_.clear();
  Reply({"X", "Y"});
  // Two numeric fields without a grouping field give the two-sample variance page and an error bar
  // chart.
  ASSERT_TRUE(Dispatch("Variance"));
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_EBAR");
  // {SD, "lower to upper", upper - SD, SD - lower} of X: 1.48, "1.05 to 2.52", 1.03, 0.43
  const auto& x = charts_[0].aArgs[0].Items()[0].Items();
  EXPECT_EQ(x[0].Num(), 1.48);
  EXPECT_EQ(x[1].Str(), "1.05 to 2.52");
  // 1.03 is not 2.52 - 1.48 = 1.04: the difference is taken from the unrounded 2.5174 - 1.4827 =
  // 1.0347 and rounded afterwards, and likewise 1.4827 - 1.0503 = 0.4324 gives 0.43.
  EXPECT_EQ(x[2].Num(), 1.03);
  EXPECT_EQ(x[3].Num(), 0.43);
}

// Unlike fixture D, this table has a value outside the fences. With quartiles 3.7 and 5.7 the IQR
// is 2.0, so the inner upper fence is 5.7 + 3.0 = 8.7 and the outer one 5.7 + 6.0 = 11.7.
TEST_F(NormalPages, OutlierFencesFindAnExtremeValue) {
  // R: x <- c(2.1, 3.4, 3.4, 4.0, 4.4, 4.8, 5.1, 5.1, 5.1, 6.3, 7.9, 12.5); quantile(x, c(.25, .75), type = 2)
  //    -> 3.7 5.7: 12.5 lies beyond the outer fence 11.7; Grubbs' G 2.65588924 with P 0.0042 (dist_compute_test).
  Table("X:N:8:2", {{"2.1"}, {"3.4"}, {"3.4"}, {"4.0"}, {"4.4"}, {"4.8"}, {"5.1"}, {"5.1"}, {"5.1"}, {"6.3"}, {"7.9"}, {"12.5"}});
  Reply({"X"});
  ASSERT_TRUE(Dispatch("Outlier"));
  // The whole printed line is searched for, so the column widths after the value are checked as
  // well as the figures.
  EXPECT_NE(Page().find("Largest Value: 12.5                           G = 2.6559               P = 0.0042"),
            std::string::npos);
  // G 2.6559 is below the 3.29 of the page's note, yet the value is called an outlier, so the
  // decision here follows P (0.0042) and not that note.
  EXPECT_NE(Page().find("Decision: The Largest Value IS an Outlier."), std::string::npos);
  ASSERT_EQ(charts_.size(), 1u);
  // 12.5 lies past the outer fence 11.7, so it is listed among the extreme values.
  EXPECT_EQ(charts_[0].aArgs[3].Items()[0].Items()[0].Num(), 12.5);  // the extreme list
  // The upper whisker ends at 7.9, the largest value not above the inner fence 8.7; 12.5 is left
  // out of it.
  EXPECT_EQ(charts_[0].aArgs[0].Items()[3].Items()[0].Num(), 7.9);   // the upper whisker
}

// Every case must make Dispatch fail without printing a page or handing over a chart, show exactly
// one message box, put the record pointer back where it was and leave no index open or stray index
// behind.
TEST_F(NormalPages, AnyRefusedUnitEndsTheRunWithoutAPage) {
  // what labels the trace; key is the keyword dispatched; rows, vars and answer set up the table
  // and the dialog reply; text and title are the expected message box.
  struct Case {
    const char* what;
    const char* key;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> vars;
    const char* answer;
    const char* text;
    const char* title;
  };
  // In "four values" five rows with one 0 are still refused, and rows holding only 0 are refused
  // too, so those zeros are not counted as values. "a small group after a good one" checks that
  // the refusal of group b also drops the unit already done for group a. Per-unit refusals take
  // the unit's label as title, while the Variance checks use "Statistical Error", except the
  // third-group case, which names its group.
  const std::vector<Case> cases{
      {"four values", "Normal", {{"1", "a"}, {"2", "a"}, {"3", "a"}, {"4", "a"}, {"0", "a"}}, {"X"}, "",
       "Sample number is too small!", "X"},
      {"all equal", "Outlier", {{"3", "a"}, {"3", "a"}, {"3", "a"}, {"3", "a"}, {"3", "a"}}, {"X"}, "",
       "Sample number is too small!", "X"},
      {"all missing", "Normal", {{"0", "a"}, {"0", "a"}}, {"X"}, "", "Sample number is too small!", "X"},
      {"a small group after a good one", "Normal2",
       {{"1", "a"}, {"2", "a"}, {"4", "a"}, {"7", "a"}, {"5", "a"}, {"1", "b"}, {"2", "b"}}, {"X", "G"}, "a b",
       "Sample number is too small!", "X, G = b"},
      {"KS on four values", "KS", {{"1", "a"}, {"2", "a"}, {"3", "a"}, {"4", "a"}}, {"X"}, "",
       "Sample number is too small!", "X"},
      {"one variable", "Variance", {{"1", "a"}, {"2", "a"}}, {"X"}, "", "Variables should be at least two.",
       "Statistical Error"},
      {"one value in a group", "Variance2", {{"1", "a"}, {"2", "a"}, {"5", "b"}}, {"X", "G"}, "a b",
       "Sample number is too small!", "Statistical Error"},
      {"a constant group of two", "Variance2", {{"1", "a"}, {"2", "a"}, {"5", "b"}, {"5", "b"}}, {"X", "G"}, "a b",
       "Sample number is too small!", "Statistical Error"},
      {"one value in the third group", "Variance2",
       {{"1", "a"}, {"2", "a"}, {"5", "b"}, {"6", "b"}, {"7", "c"}}, {"X", "G"}, "a b c",
       "Sample number is too small!", "X, G = c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh table is built per case, with a character grouping field even for the cases that
    // reply only X.
    kv::xbase::TWorkArea& area = Table("X:N:8:2,G:C:4:0", c.rows);
    // Moving off the first record makes the later RecNo check prove the run restores the pointer
    // instead of leaving it where it started.
    area.GoTo(2);
    boxes_.clear();
    // Only the messages, pages and charts of this case may be counted, so the collectors are
    // emptied after the table is built.
    pages_.clear();
    charts_.clear();
    Reply(c.vars, c.answer);
    EXPECT_FALSE(Dispatch(c.key));
    EXPECT_TRUE(pages_.empty());
    EXPECT_TRUE(charts_.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.text);
    EXPECT_EQ(boxes_[0].title, c.title);
    EXPECT_EQ(area.RecNo(), 2);
    // The run opens temporary orders to select and group the rows; none may stay open on the work
    // area after a refusal.
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
    EXPECT_TRUE(StrayIndexes().empty());
  }
}

// Group b holds 5 and 5, a variance of zero. Bartlett's statistic takes the log of each group
// variance, so its section is left out, while Levene's test on absolute deviations can still be
// printed. With three groups this is no refusal, unlike the constant group of two among two groups
// above.
TEST_F(NormalPages, AZeroVarianceAmongThreeLeavesBartlettOut) {
  Table("X:N:8:2,G:C:4:0", {{"1", "a"}, {"2", "a"}, {"4", "a"}, {"5", "b"}, {"5", "b"}, {"7", "c"}, {"9", "c"}});
  Reply({"X", "G"}, "a b c");
  ASSERT_TRUE(Dispatch("Variance2"));
  EXPECT_EQ(Page().find("[Bartlett test]"), std::string::npos);
  EXPECT_NE(Page().find("[Levene test]"), std::string::npos);
}

TEST_F(NormalPages, WithoutTheCompanionItsSectionsAreLeftOut) {
  OpenD();
  // Pointing the companion folder at a directory that does not exist makes the companion program
  // unreachable for this run.
  kv::stats::SETCOMPANIONFOLDER((dir_ / "no-companion-here").string());
  Reply({"X"});
  ASSERT_TRUE(Dispatch("Normal"));
  // The KS section is computed without the companion and still printed; only the Lilliefors and
  // Shapiro-Wilk sections are dropped.
  EXPECT_NE(Page().find("[Kolmogorov-Smirnov Test]"), std::string::npos);
  EXPECT_EQ(Page().find("[Lilliefors Test]"), std::string::npos);
  EXPECT_EQ(Page().find("[Shapiro-Wilk Test]"), std::string::npos);
  // Two boxes are shown; only the first one's text is checked here.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text, "Sample is not appropriate.");
}

// The one-variable Shapiro-Wilk (2) and Lilliefors (3) pages of X, figures as in the R calls above
// (shapiro.test(X): W 0.9597172167, p 0.7797849756; lillie.test(X): D 0.13439, p 0.7949856404), and their
// probability plot.
TEST_F(NormalPages, OneVariableCompanionPages) {
  // nTest picks the companion test (2 Shapiro-Wilk, 3 Lilliefors, as in the comment above); nLang
  // the language of the page.
  struct Case {
    int nTest, nLang;
    const char* cPage;
  };
  // clang-format off
  const Case cases[] = {
      {2, 2, R"PAGE(                         Normal Distribution Test

[Shapiro-Wilk Test]

Shapiro-Wilk W = 0.9597

P Value:  P = 0.7798

Decision: The sample distribution is normal.





)PAGE"},
      {3, 1, R"PAGE(                            정 규 분 포 분 석

[Lilliefors Test]

Max Difference D = 0.1344

확  률:  P = 0.7950

결  론: 정규분포를 이룹니다.





)PAGE"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // OpenD is called on each pass so every case starts from fixture table D, not from what the
    // previous call left.
    SCOPED_TRACE(c.nTest);
    OpenD();
    Lang(c.nLang);
    Reply({"X"});
    pages_.clear();
    charts_.clear();
    // NORMALITY is called directly rather than through Dispatch, with the test number choosing the
    // single section printed.
    ASSERT_TRUE(kv::stats::descriptive::NORMALITY(c.nTest));
    ExpectPage(c.cPage);
    // A successful companion page shows no message box.
    EXPECT_TRUE(boxes_.empty());
    ASSERT_EQ(charts_.size(), 1u);
    EXPECT_EQ(charts_[0].cBuilder, "XL_SCATTER");
    // The probability plot has one point per distinct value, which is ten for the twelve values of
    // X.
    EXPECT_EQ(charts_[0].aArgs[2].Items()[0].Items().size(), 10u);  // ten distinct values of twelve
  }
}

// Each case must make NORMALITY fail, print nothing, hand over no chart and show exactly one box
// with the given text and title.
TEST_F(NormalPages, OneVariableCompanionPagesRefuseUnfitSamples) {
  struct Case {
    const char* what;
    int nTest;
    std::vector<double> values;
    const char* text;
    const char* title;
  };
  std::vector<double> many;  // whole numbers only
  // i % 97 + 1 runs through 1 to 97, so the 2001 values are whole numbers and not all equal, and
  // only the count can be the reason for the refusal.
  for (int i = 1; i <= 2001; ++i) many.push_back(i % 97 + 1);
  // The wording differs between cases: two values for Shapiro-Wilk give "Sample size" titled with
  // the field name, the others "Sample number" titled "Statistical Error"; both texts are compared
  // literally.
  const std::vector<Case> cases{
      {"two values", 2, {1, 2}, "Sample size is too small!", "X"},
      {"four values", 3, {1, 2, 3, 4}, "Sample number is too small!", "Statistical Error"},
      {"all equal", 2, {3, 3, 3, 3, 3}, "Sample number is too small!", "Statistical Error"},
      {"2001 values", 3, many, "Sample number is too large!", "Statistical Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<std::string>> rows;
    // The values are whole, so the int cast writes them without loss into the field X, declared
    // with zero decimals.
    for (double x : c.values) rows.push_back({std::to_string(static_cast<int>(x))});
    // A new table per case replaces the previous one, so one case's rows never feed the next.
    Table("X:N:8:0", rows);
    boxes_.clear();
    pages_.clear();
    charts_.clear();
    Reply({"X"});
    EXPECT_FALSE(kv::stats::descriptive::NORMALITY(c.nTest));
    EXPECT_TRUE(pages_.empty());
    EXPECT_TRUE(charts_.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.text);
    EXPECT_EQ(boxes_[0].title, c.title);
  }
}

}  // namespace
}  // namespace kv::stats::testing
