// Typed-in summary tables: the Execute runs on a typed work table (group sizes, means and SDs; sample sizes
// and correlation coefficients), whole pages in both languages, the chart, and the refusals of impossible
// figures. Every printed figure was checked against R (calls below).
#include "tests/stats/descriptive/dist_tables.h"

#include "stats/core/crosstab.h"
#include "stats/descriptive/typed.h"

#include <sstream>

#include "platform/xbase/dbf_table.h"

namespace kv::stats::testing {
namespace {

// The typed table as one list of texts, row after row (3 figures a row for XMEAN, 2 for XCORR); for XTAB
// the answer holds the number of columns, then the design dialog's answer of a 2 x 2 table.
struct TTypedPageCase {
  // Picks the routine that Run calls, so it must be "XTAB", "XMEAN" or "XCORR"; Run sends any key
  // other than the first two to XCORR.
  const char* cKey;
  // Language passed to Lang before the run; in the table, 1 goes with the Korean pages and 2 with
  // the English ones.
  int nLang;
  // Cell texts in reading order, cut into rows by Typed; figures left over after the last full row
  // are dropped rather than refused.
  std::vector<std::string> aFigures;
  // Read only for XTAB: "4" gives four columns and no dialog answer, while "2 2 1" gives two
  // columns and " 2 1" for the design dialog, which in this table yields the binomial page; " 2 2"
  // yields the kappa page and " 1 1" the Yates cross tabulation.
  const char* cAnswer;
  // Whole expected page as raw text, trailing blank lines included, compared by ExpectPage.
  const char* cPage;
};

// R: m <- matrix(c(10, 12, 15, 20, 14, 9, 7, 5), 2, byrow = TRUE); chisq.test(m) -> 8.2131129;
//   G <- function(m) { e <- outer(rowSums(m), colSums(m)) / sum(m); 2 * sum(m * log(m / e)) } -> 8.4017312;
//   x <- rep(col(m), m); y <- rep(row(m), m); N * cor(x, y)^2 -> 8.1688708, (N - 1) * cor(x, y)^2 -> 8.0800787.
//   The 3 x 4 table: chisq.test -> 3.4923669, G 3.8709074, (N - 1) r^2 0.00020049.
//   Paired 2 x 2 with b = 3, c = 4 (m = 7 < 10): binom.test(3, 7)$p.value -> 1.
//   chisq.test(matrix(c(20, 8, 10, 15), 2, byrow = TRUE)) -> 4.1085699 (Yates)
//   Agreement of m <- matrix(c(20, 3, 4, 15), 2, byrow = TRUE): psych::cohen.kappa(m)$kappa -> 0.662069;
//     n <- 42; po <- 35 / n; pe <- sum(rowSums(m) * colSums(m)) / n^2 -> 0.5068027211;
//     se <- sqrt(po * (1 - po) / (n * (1 - pe)^2)) -> 0.1165972842, z 5.6782537454, 2 * pnorm(-z) -> 1.36e-08,
//     kappa -/+ 1.96 se -> 0.4335382886 0.8905996425 (the linear weighted kappa of two categories is kappa)
// R: mk <- function(n, m, s) m + s * as.vector(scale(rnorm(n))) gives samples with exactly the typed figures.
//   (10, 5.2, 2), (10, 3.1, 1): var ratio 4 <= qf(.975, 9, 9) = 4.026: t.test(a, b, var.equal = TRUE) ->
//     t 2.969848481, df 18, p 0.00820568736, interval 0.6144237786 3.585576221
//   (10, 5.2, 3), (12, 3.1, 1): 9 > qf(.975, 9, 11) = 3.588: t.test(a, b) -> t 2.117721833, df 10.669 (10.67
//     rounds to 11), 2 * pt(-2.117721833, 11) -> 0.0577979378, qt(.975, 11) -> 2.20098516
//   (8, 10.5, 2.1), (10, 12.8, 2.5), (9, 15.2, 3.0): summary(aov(y ~ g)) -> SS 93.78074 and 159.12, F 7.07245,
//     p 0.0038485; bartlett.test(y ~ g) -> 0.89031207, p 0.6407243; Scheffe pf(d^2 / 2, 2, 24, lower = FALSE)
//     -> 2-1 0.1913375045, 3-1 0.00388951412, 3-2 0.1497023524; pairwise.t.test(y, g, p.adjust.method =
//     "bonferroni", pool.sd = TRUE) -> 0.215575273, 0.002917744, 0.161199808
//   z <- function(r) 0.5 * log((1 + r) / (1 - r)); (50, .62), (60, .35): (z(.62) - z(.35)) / sqrt(1/47 + 1/57)
//     -> 1.82491512, 2 * pnorm(-1.82491512) -> 0.0680138391; with (40, .5): sum((n - 3) z^2) -
//     sum((n - 3) z)^2 / sum(n - 3) -> 3.342776313, pchisq(3.342776313, 2, lower = FALSE) -> 0.1879859306
// clang-format off
const TTypedPageCase kTypedPages[] = {
    {"XTAB", 2, {"10", "12", "15", "20", "14", "9", "7", "5"}, "4", R"PAGE(                             Cross Tabulation

Observed: Number / Total % / Row % / Column %

Row | Col  |         1|         2|         3|         4|    Total  
-----------+----------+----------+----------+----------+-----------
           |        10|        12|        15|        20|        57
         1 |     10.87|     13.04|     16.30|     21.74|
           |     17.54|     21.05|     26.32|     35.09|
           |     41.67|     57.14|     68.18|     80.00|
-----------+----------+----------+----------+----------+-----------
           |        14|         9|         7|         5|        35
         2 |     15.22|      9.78|      7.61|      5.43|
           |     40.00|     25.71|     20.00|     14.29|
           |     58.33|     42.86|     31.82|     20.00|
-----------+----------+----------+----------+----------+-----------
  Total    |        24|        21|        22|        25|        92


[ Chi-Square Test ]

Number of Cell (Expected N <5): 0 ( 0% )
Number of Cell (Expected N <1): 0

Statistic: x²= 8.21                     Degree F: df = 3
Significance (0.05): x²= 7.82           P Value: P = 0.0418

Decision: The relation of two variables is significant.


[Strength of Association]

Contingency Coefficient: C = 0.2863

Cramer V: V = 0.2988

Decision: The strength of association of two variables is low


[ Log-Likelihood Ratio Test (G Test) ]

Statistic: G²= 8.40                     Degree F: df = 3
Significance (0.05): x²= 7.82           P Value: P = 0.0384

Decision: The relation of two variables is significant.


[ Mantel-Haenszel Chi-Square Test for Trend ]

Statistic: x²= 8.08                     Degree F: df = 1
Significance (0.05): x²= 3.84           P Value: P = 0.0045

Decision: The linear trend is significant.

Note: Dependent variable should be a categorical ordinal.


[ Cochran-Armitage Test for Trend ]

Statistic: x²= 8.17                     Degree F: df = 1
Significance (0.05): x²= 3.84           P Value: P = 0.0043

Decision: The linear trend is significant.

Note: Dependent variable should be a categorical ordinal.



)PAGE"},
    {"XTAB", 1, {"10", "5", "3", "6", "12", "7", "4", "8", "15", "2", "3", "9"}, "4", R"PAGE(                              교 차 분 할 표

관찰값: 수/퍼센트(총)/퍼센트(행)/퍼센트(열)

행 | 열    |         1|         2|         3|         4|    합 계  
-----------+----------+----------+----------+----------+-----------
           |        10|         5|         3|         6|        24
         1 |     11.90|      5.95|      3.57|      7.14|
           |     41.67|     20.83|     12.50|     25.00|
           |     27.03|     35.71|     30.00|     26.09|
-----------+----------+----------+----------+----------+-----------
           |        12|         7|         4|         8|        31
         2 |     14.29|      8.33|      4.76|      9.52|
           |     38.71|     22.58|     12.90|     25.81|
           |     32.43|     50.00|     40.00|     34.78|
-----------+----------+----------+----------+----------+-----------
           |        15|         2|         3|         9|        29
         3 |     17.86|      2.38|      3.57|     10.71|
           |     51.72|      6.90|     10.34|     31.03|
           |     40.54|     14.29|     30.00|     39.13|
-----------+----------+----------+----------+----------+-----------
  합 계    |        37|        14|        10|        23|        84


[ Chi-Square Test ]

기대빈도가 5미만인 난(cell) 수: 5 ( 42% )
기대빈도가 1미만인 난(cell) 수: 0

통계량: x²= 3.49                     자유도: df = 6
유의수준 (α= 0.05): x²= 12.59       확  률: P = 0.7450


[Cochran  법칙]: Chi-Square 검정법 적용시 문제점
(1) 20%보다 많은 난(cell)이 기대빈도가 5 미만.
(2) 기대빈도가 1미만인 난(cell)이 있을 경우.

제  안: (1) 기대빈도가 작은 인접한 범주를 결합하십시오.
        (2) 로그 우도비검정을 시행하십시오.


[연관성 강도]

분할계수: C = 0.1998

Cramer V: V = 0.1442

결  론: 두 변수 (열과 행) 간에 연관성이 낮습니다.


[ Log-Likelihood Ratio Test (G Test) ]

통계량: G²= 3.87                     자유도: df = 6
유의수준 (α= 0.05): x²= 12.59       확  률: P = 0.6941

결  론: 두 변수 (열과 행) 간에 유의한 연관성이 없습니다.


[ Mantel-Haenszel Trend Test ]

통계량: x²= 0.00                     자유도: df = 1
유의수준 (α= 0.05): x²= 3.84        확  률: P = 0.9887

결  론: 두 변수 (열과 행) 간에 유의한 선형추세(linear trend)가 없습니다.





)PAGE"},
    {"XTAB", 2, {"20", "3", "4", "15"}, "2 2 1", R"PAGE(                              BINOMIAL Test

Observed        Total No. = 42

                              
                    Col 1          Col 2
                  +-------------+-------------+
   Row 1          +        20   +          3  +
                  +-------------+-------------+
   Row 2          +         4   +         15  +
                  +-------------+-------------+

P Value: P = 1.0000

Decision: The difference between two group is NOT significant.



)PAGE"},
    {"XTAB", 1, {"20", "3", "4", "15"}, "2 2 1", R"PAGE(                             BINOMIAL 검정법

관찰값:         표본크기  = 42

                              
                    1 열           2 열
                  +-------------+-------------+
   1 행           +        20   +          3  +
                  +-------------+-------------+
   2 행           +         4   +         15  +
                  +-------------+-------------+

확  률: P = 1.0000

결  론: 두 변수 간에 유의한 변화가 없습니다.



)PAGE"},
    {"XTAB", 2, {"20", "3", "4", "15"}, "2 2 2", R"PAGE(                                Kappa Test


Cross Tabulation

Row | Col  |         1|         2|    Total  
-----------+----------+----------+-----------
         1 |        20|         3|        23
-----------+----------+----------+-----------
         2 |         4|        15|        19
-----------+----------+----------+-----------
  Total    |        24|        18|        42


Kappa Statistic


Kappa            S.E.           Z Value         95% CI               P Value
--------------------------------------------------------------------------------
0.6621          0.1166           5.6783        0.4335 ~ 0.8906        0.0000

Weighted Kappa = 0.6621


Decision: The level of agreement is significant.



)PAGE"},
    {"XTAB", 1, {"20", "3", "4", "15"}, "2 2 2", R"PAGE(                               KAPPA 검정법


교 차 분 할 표

행 | 열    |         1|         2|    합 계  
-----------+----------+----------+-----------
         1 |        20|         3|        23
-----------+----------+----------+-----------
         2 |         4|        15|        19
-----------+----------+----------+-----------
  합 계    |        24|        18|        42


[Kappa 통계표]


Kappa          표준오차         Z Value         95% 신뢰구간         확   률
--------------------------------------------------------------------------------
0.6621          0.1166           5.6783        0.4335 ~ 0.8906        0.0000

Weighted Kappa = 0.6621


결  론: 판정 일치도가 통계적으로 의의가 있습니다.



)PAGE"},
    {"XTAB", 2, {"20", "8", "10", "15"}, "2 1 1", R"PAGE(                             Cross Tabulation

Observed: Number / Total % / Row % / Column %

Row | Col  |         1|         2|    Total  
-----------+----------+----------+-----------
           |        20|         8|        28
         1 |     37.74|     15.09|
           |     71.43|     28.57|
           |     66.67|     34.78|
-----------+----------+----------+-----------
           |        10|        15|        25
         2 |     18.87|     28.30|
           |     40.00|     60.00|
           |     33.33|     65.22|
-----------+----------+----------+-----------
  Total    |        30|        23|        53


[ Chi-Square Test ]

Number of Cell (Expected N <5): 0 ( 0% )
Number of Cell (Expected N <1): 0

Statistic: (Yates Corr) x²= 4.11        Degree F: df = 1
Significance (0.05): x²= 3.84           P Value: P = 0.0427

Decision: The relation of two variables is significant.


[Strength of Association]

Contingency Coefficient: C = 0.3018

Cramer V: V = 0.3166

Decision: The strength of association of two variables is moderate





)PAGE"},
    {"XMEAN", 2, {"10", "5.2", "2", "10", "3.1", "1"}, "", R"PAGE(                             Student's t-test

Variable: Group 1 and Group 2
--------------------------------------------------------------------------

Group         Number            Mean             S.D.             S.E.  

Group 1          10             5.20             2.00             0.63
Group 2          10             3.10             1.00             0.32


(Group Diff.) Mean = 2.1000       Confidence Interval(95%): 0.6144 ~ 3.5856


[Test of Homogeneity of Variances]
F test        F = 4.0000                         (α= 0.05): F = 4.03

Statistic: t = 2.9698                            Degree F: df = 18
Significance (0.05): t = 2.1009                   P Value: P = 0.0082

Decision: The difference between group means is significant.



)PAGE"},
    {"XMEAN", 1, {"10", "5.2", "2", "10", "3.1", "1"}, "", R"PAGE(                             Student's t-test

변 수 명: Group 1 와 Group 2
--------------------------------------------------------------------------

집 단 명      표본크기         평균값          표준편차         표준오차

Group 1          10             5.20             2.00             0.63
Group 2          10             3.10             1.00             0.32


(집단간 차이) 평균값 = 2.1000       신뢰구간(95%): 0.6144 ~ 3.5856


[등분산성 검정]
F test        F = 4.0000                       (α= 0.05): F = 4.03

통 계 량: t = 2.9698                            자유도: df = 18
유의수준 (α= 0.05): t = 2.1009                 확  률: P = 0.0082

결  론: 비교 집단(평균값) 간에 통계적으로 유의한 차이가 있습니다.



)PAGE"},
    {"XMEAN", 2, {"10", "5.2", "3", "12", "3.1", "1"}, "", R"PAGE(                             Student's t-test

Variable: Group 1 and Group 2
--------------------------------------------------------------------------

Group         Number            Mean             S.D.             S.E.  

Group 1          10             5.20             3.00             0.95
Group 2          12             3.10             1.00             0.29


(Group Diff.) Mean = 2.1000       Confidence Interval(95%): -0.0826 ~ 4.2826


[Test of Homogeneity of Variances]
F test        F = 9.0000                         (α= 0.05): F = 3.59

Statistic: t = 2.1177                            Degree F: df = 11
Significance (0.05): t = 2.2010                   P Value: P = 0.0578

Decision: The difference between group means is NOT significant.



)PAGE"},
    {"XMEAN", 2, {"8", "10.5", "2.1", "10", "12.8", "2.5", "9", "15.2", "3.0"}, "", R"PAGE(                    Analysis of Variance (ANOVA) test

Variable: Group 1 To Group 3
--------------------------------------------------------------------------

One Way Analysis of Variance

Source          Degree           Sum Squares        Variance         Ratio

Among groups       2                 93.78            46.89           7.07
Within groups     24                159.12             6.63
Total             26               252.90

Significance (0.05): F = 3.40                          P Value:  P = 0.0038

Decision: All group means are not equal.


[Test of Homogeneity of Variances]

Bartlett test  x²= 0.8903                          (α= 0.05): x²= 5.9910
The variances are not significantly different.

                          Descriptive Statistics

--------------------------------------------------------------------------

Group       Number         Mean          S.D.         S.E.          Total

 Group 1       8          10.50          2.10         0.74          84.00
 Group 2      10          12.80          2.50         0.79         128.00
 Group 3       9          15.20          3.00         1.00         136.80


Scheffe's Multiple Comparison

Groups   : Group 1    Group 2    Group 3   
Group 1   
Group 2    0.1913    
Group 3    0.0039*    0.1497    

* Mark: Probability P < 0.05


Bonferroni's Multiple Comparison

Groups   : Group 1    Group 2    Group 3   
Group 1   
Group 2    0.2157    
Group 3    0.0030*    0.1611    

* Mark: Probability P < 0.05





)PAGE"},
    {"XMEAN", 1, {"8", "10.5", "2.1", "10", "12.8", "2.5", "9", "15.2", "3.0"}, "", R"PAGE(                    Analysis of Variance (ANOVA) test

변 수 명: Group 1 부터 Group 3
--------------------------------------------------------------------------

일 원 분 산 분 석

변동요인        자유도            제 곱 합           분  산         분산비

집단간 (처리)      2                 93.78            46.89           7.07
집단내 (오차)     24                159.12             6.63
합  계            26               252.90

유의수준 (α= 0.05): F = 3.40                          확  률:  P = 0.0038

결  론: 집단들 간의 평균값이 동일하지 않습니다.


[등분산성 검정]

Bartlett test  x²= 0.8903                        (α= 0.05): x²= 5.9910
집단 간의 분산이 동일합니다.

                              기 술 통 계 표

--------------------------------------------------------------------------

집 단 명    표본크기      평 균       표준편차     표준오차         합 계

 Group 1       8          10.50          2.10         0.74          84.00
 Group 2      10          12.80          2.50         0.79         128.00
 Group 3       9          15.20          3.00         1.00         136.80


Scheffe 다중비교표

집 단 명 : Group 1    Group 2    Group 3   
Group 1   
Group 2    0.1913    
Group 3    0.0039*    0.1497    

* 표시: 검정확률 P < 0.05


Bonferroni 다중비교표

집 단 명 : Group 1    Group 2    Group 3   
Group 1   
Group 2    0.2157    
Group 3    0.0030*    0.1611    

* 표시: 검정확률 P < 0.05





)PAGE"},
    {"XCORR", 2, {"50", "0.62", "60", "0.35"}, "", R"PAGE(          Fisher's z test for Comparing Correlation Coefficients

--------------------------------------------------------------------------

Group            Number          Pearson r  

    1              50             0.6200
    2              60             0.3500



Statistic: Z  = 1.82

Significance (0.05): Z  = 1.96        P Value: P = 0.0680

Decision: The difference between correlation coefficients is NOT significant.



)PAGE"},
    {"XCORR", 1, {"50", "0.62", "60", "0.35", "40", "0.5"}, "", R"PAGE(                              상관계수 비교

--------------------------------------------------------------------------

비교집단         표본크기        상관계수   

    1              50             0.6200
    2              60             0.3500
    3              40             0.5000



통계량: x²= 3.34                     자유도: df = 2
유의수준 (α= 0.05): x²= 5.99        확  률: P = 0.1880

결  론: 비교 상관계수들간에 통계적으로 유의한 차이가 없습니다.



)PAGE"},
};
// clang-format on

class TypedPages : public DistTables {
 protected:
  // Builds a fresh work table from flat figures and returns it for Run; every XTAB column is a
  // numeric field named A1, A2, ..., and XMEAN and XCORR get fixed field names with 3 or 2 fields
  // a row.
  kv::xbase::TWorkArea& Typed(const std::string& key, const std::vector<std::string>& figures,
                              const std::string& answer = "") {
    // Evaluated before the XTAB branch but used only on the XMEAN/XCORR path below.
    const bool means = key == "XMEAN";
    // Only XTAB reads the answer; for the other keys a passed answer (such as "3" in the refusal
    // test) has no effect.
    if (key == "XTAB") {
      std::istringstream in(answer);
      // For every call in this file the answer's first number overwrites this value, so it is what
      // fixes the column count.
      std::size_t c = 2;
      in >> c;
      std::string rest, spec;
      // Keeps the remainder of the line after the column count, leading space included, e.g. " 2
      // 2" from "2 2 2"; for "4" or "3" it is empty.
      std::getline(in, rest);
      // Queues the remainder as the dialog answer with no variable list, before the table is
      // built.
      Reply({}, rest);
      // For c = 4 this gives "A1:N:8:0,A2:N:8:0,A3:N:8:0,A4:N:8:0": whole numbers 8 wide, so
      // counts like -1 and 0 go in as typed.
      for (std::size_t j = 1; j <= c; ++j) spec += (j > 1 ? "," : "") + std::string("A") + std::to_string(j) + ":N:8:0";
      std::vector<std::vector<std::string>> rows;
      // Cuts the figures c at a time; 8 figures with c = 4 give 2 rows, 12 give 3, and 6 with c =
      // 3 (the negative-count refusal) give {5, -1, 3} and {4, 2, 6}.
      for (std::size_t i = 0; i + c <= figures.size(); i += c) rows.emplace_back(figures.begin() + i, figures.begin() + i + c);
      return Table(spec, rows);
    }
    // Three figures a row (size, mean, SD) for XMEAN and two (size, r) for XCORR.
    const std::size_t c = means ? 3 : 2;
    std::vector<std::vector<std::string>> rows;
    // Same row cut as the XTAB branch; {"50", "0.62", "60", "0.35", "40", "0.5"} gives three XCORR
    // rows of size and r.
    for (std::size_t i = 0; i + c <= figures.size(); i += c) rows.emplace_back(figures.begin() + i, figures.begin() + i + c);
    // Field order matters: the routines read size, mean, SD (or size, r) by these fields, and 4
    // decimals hold figures like 5.2 and 0.62 exactly as typed.
    return Table(means ? "Number:N:8:0,Mean:N:12:4,SD:N:12:4" : "Number:N:8:0,Pearson_R:N:12:4", rows);
  }
  // Returns the routine's success flag; the tests expect true when a page is written and false
  // when a box refuses the figures.
  bool Run(const std::string& key, kv::xbase::TWorkArea& area) {
    if (key == "XTAB") return kv::stats::descriptive::XTAB(area);
    return key == "XMEAN" ? kv::stats::descriptive::XMEAN(area) : kv::stats::descriptive::XCORR(area);
  }
};

// Runs every row of kTypedPages and requires, for each, success, the exact page and no message
// box.
TEST_F(TypedPages, WholePagesInBothLanguages) {
  for (const TTypedPageCase& c : kTypedPages) {
    // Labels any failure with key and language, since several cases share a key.
    SCOPED_TRACE(std::string(c.cKey) + " lang " + std::to_string(c.nLang));
    // Rebuilt per case so each run sees only its own figures and dialog answer.
    kv::xbase::TWorkArea& area = Typed(c.cKey, c.aFigures, c.cAnswer);
    Lang(c.nLang);
    // Clears earlier pages so the comparison that follows sees only this run's output.
    pages_.clear();
    ASSERT_TRUE(Run(c.cKey, area));
    // Compared against the R-checked text; e.g. the Yates case prints 4.11 for R's 4.1085699 and
    // the 3 x 4 case 3.49 for 3.4923669.
    ExpectPage(c.cPage);
    // A refused or warned run would leave a box, so an empty list confirms the page came out
    // without interruption.
    EXPECT_TRUE(boxes_.empty());
  }
}

// Checks the chart that XMEAN hands over, not the page.
TEST_F(TypedPages, MeansChartHasTheErrorBars) {
  // Two groups (10, 5.2, 2) and (10, 3.1, 1), the same figures as the equal-variance t-test page.
  kv::xbase::TWorkArea& area = Typed("XMEAN", {"10", "5.2", "2", "10", "3.1", "1"});
  ASSERT_TRUE(Run("XMEAN", area));
  ASSERT_EQ(charts_.size(), 1u);
  // The error-bar builder is named by its key; the first argument holds one {mean, half-width}
  // pair per group.
  EXPECT_EQ(charts_[0].cBuilder, "XL_EBAR");
  // {mean, T_095(9) x SE}; R: qt(.975, 9) * 2 / sqrt(10) -> 1.430714
  EXPECT_EQ(charts_[0].aArgs[0].Items()[0].Items()[0].Num(), 5.2);
  // 1.430714 rounded to 2 decimals; exact equality holds only because the value is rounded before
  // it is stored.
  EXPECT_EQ(charts_[0].aArgs[0].Items()[0].Items()[1].Num(), 1.43);
  // The second argument carries the group labels, here the default "Group 2" for the second row.
  EXPECT_EQ(charts_[0].aArgs[1].Items()[1].Str(), "Group 2");
}

// The agreement test ends with the kappa page: no chart; a table whose expected agreement is 1 (every
// rating in one category) has no kappa and shows the box instead of a page.
TEST_F(TypedPages, AgreementShowsTheKappaPageAlone) {
  // A 2 x 2 table with " 2 2" for the dialog, which selects the kappa page shown in kTypedPages.
  kv::xbase::TWorkArea& area = Typed("XTAB", {"20", "3", "4", "15"}, "2 2 2");
  ASSERT_TRUE(Run("XTAB", area));
  // The kappa path of XTAB hands over no chart, unlike XMEAN.
  EXPECT_TRUE(charts_.empty());
  // Rows {10, 0} and {0, 0}: row and column sums are 10 and 0, so pe = (10 x 10 + 0 x 0) / 10^2 =
  // 1 and 1 - pe = 0.
  kv::xbase::TWorkArea& one = Typed("XTAB", {"10", "0", "0", "0"}, "2 2 2");
  // boxes_ is not cleared here, so the size check below also requires the first run to have raised
  // no box.
  pages_.clear();
  // The refusal is reported by a false return, with no page written.
  EXPECT_FALSE(Run("XTAB", one));
  EXPECT_TRUE(pages_.empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Probability could not be calculated");
}

// Each case must fail with exactly one box of the given text and no page.
TEST_F(TypedPages, ImpossibleFiguresAreRefused) {
  struct Case {
    const char* what;
    const char* key;
    std::vector<std::string> figures;
    const char* text;
  };
  // Zero, zero-SD, negative-SD, r = 1 and negative-count inputs share one text, while samples of
  // three share another; r = 1 leaves no finite Fisher z, since 1 - r = 0.
  const std::vector<Case> cases{
      {"a group of none", "XMEAN", {"0", "5", "1", "10", "3", "1"}, "Sample number is too small!"},
      {"an SD of 0", "XMEAN", {"10", "5", "0", "10", "3", "1"}, "Sample number is too small!"},
      {"a negative SD", "XMEAN", {"10", "5", "-2", "10", "3", "1"}, "Sample number is too small!"},
      {"a group of three", "XMEAN", {"3", "5", "1", "10", "3", "1"}, "Sample size is too small."},
      {"a coefficient of 1", "XCORR", {"50", "1", "60", "0.3"}, "Sample number is too small!"},
      {"a sample of three", "XCORR", {"3", "0.5", "60", "0.3"}, "Sample size is too small."},
      {"a negative count", "XTAB", {"5", "-1", "3", "4", "2", "6"}, "Sample number is too small!"},
      {"an empty column", "XTAB", {"5", "0", "3", "4", "0", "6", "2", "0", "1"},
       "Sum of row or column is zero.\r\nCombine adjacent row or column cells."},
  };
  // Every case builds its own table, so one refusal cannot leak into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // "3" is read only by XTAB, where it makes 3 columns; the empty-column case becomes {5, 0, 3},
    // {4, 0, 6}, {2, 0, 1}, whose second column sums to 0.
    kv::xbase::TWorkArea& area = Typed(c.key, c.figures, "3");
    // Both lists are cleared before each run so the single-box and no-page checks apply to this
    // case alone.
    boxes_.clear();
    pages_.clear();
    EXPECT_FALSE(Run(c.key, area));
    EXPECT_TRUE(pages_.empty());
    // Exactly one box: the routine stops at the first problem it finds and does not pile up
    // messages.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.text);
  }
}

// Calls MCNEMARX directly, with no table or dialog, once with default labels and once with given
// ones.
TEST_F(TypedPages, McNemarWithAndWithoutLabels) {
  // R: mcnemar.test(matrix(c(20, 12, 3, 15), 2)) -> McNemar's chi-squared 4.2666667 (b 3, c 12: 15 changed)
  const TLines plain = kv::stats::MCNEMARX({{20, 3}, {12, 15}});
  std::string page;
  // Lines of the unlabelled call are converted from CP949 to UTF-8 before searching, so the search
  // texts can be written as UTF-8.
  for (const std::string& l : plain.a) page += kv::sys::Cp949ToUtf8(l) + "\n";
  EXPECT_NE(page.find("McNemar Test"), std::string::npos);
  // Four decimals on this page, unlike the two used for the chi-square on the cross tabulation
  // page.
  EXPECT_NE(page.find("x²= 4.2667"), std::string::npos);
  // With no labels the columns are headed "Col 1" and "Col 2" at fixed positions.
  EXPECT_NE(page.find("                    Col 1          Col 2"), std::string::npos);
  // The unlabelled call leaves the shared global AVAR holding two 10-space entries; a later test
  // reading AVAR would see them.
  EXPECT_EQ(kv::common::AVAR, (std::vector<std::string>{std::string(10, ' '), std::string(10, ' ')}));
  // The second argument labels the columns and the third the rows, as the two searches below show.
  const TLines labelled = kv::stats::MCNEMARX({{20, 3}, {12, 15}}, {"Test+", "Test-"}, {"Ref+", "Ref-"});
  page.clear();
  // These lines are appended without conversion, unlike the unlabelled ones above.
  for (const std::string& l : labelled.a) page += l + "\n";
  EXPECT_NE(page.find("                    Test+          Test-"), std::string::npos);
  // The first row takes the label "Ref+" in place of "Row 1", and its cells 20 and 3 keep their
  // boxed layout.
  EXPECT_NE(page.find("   Ref+           +        20   +          3  +"), std::string::npos);
}

}  // namespace
}  // namespace kv::stats::testing
