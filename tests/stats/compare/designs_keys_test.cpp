// The two-way, repeated and nested designs run from their keys: whole pages in both languages from the
// shared table (every figure checked against R beside it), their error-bar charts, and the refusals of
// bad input with the table, its indexes, record and folder as they were.
#include "platform/xbase/order_list.h"
#include "shell/headless/dispatcher.h"
#include "stats/compare/entries.h"
#include "stats/core/chart_seam.h"
#include "tests/stats/compare/many_fixture.h"

namespace kv::stats::compare::testing {
namespace {

// R, for every page below (the table of many_fixture.h, -9 read as NA, G == "" left out):
//   U <- c(5,7,4.5,6,8,6,9.5,5,7.5,6.5,5.5,10,7,8,4,8.5); V <- c(6.5,7,6,NA,8.5,7.5,9,5.5,8,6.5,7,9.5,7.5,8,5,7)
//   W <- c(5.5,7.5,5,6.5,8,6,9,5.5,7,7,6,9.5,7.5,8.5,4.5,NA); H <- c("a","a","b","b","b","a","a","b","b",
//   "a","a","a","b","b","a","a"); Y, G as in many_keys_test.cpp
// Two Way 2 (U by row H, column G, unbalanced): car::Anova(lm(U ~ H*G), type = 2) -> H 2.3361111 (F 1.68763,
//   p 0.226206), G 22.0691468 (7.97146, 0.010182), H:G 9.4055556 (3.39732, 0.079579), Residuals 12.4583333
//   on 9; total sum((U - mean(U))^2) 44.83; cells mean +- qt(.975, n - 1) * sd / sqrt(n) (5 +- 2.48 for a-남).
// Two Way 1 (U and V as columns by G): car::Anova(lm(y ~ G*v), type = 2) on the long data -> G 28.030449
//   (8.62187, 0.0016063), v 0.736004 (0.45277, 0.5077254), G:v 1.290385 (0.39691, 0.6769128), Residuals
//   37.3875 on 23.
// RANOVA1 (U, V, W, 14 complete records): summary(aov(y ~ t + Error(s/t))) -> s 13 90.26786; t 2 2.333333
//   (F 6.06667, p 0.0068816), Residuals 26 5; paired Bonferroni min(1, round(t.test(paired)$p, 4) * 3) ->
//   0.0351, 0.2469, 0.195.
// RANOVA2 layout 1 (U, V, W by G): summary(aov(y ~ A*B + Error(subj/B))) -> A 2 41.4 (4.41051, 0.042343),
//   subjects 10 46.93333; B 2 1.653846 (5.48236, 0.012637), A:B 4 1.496154 (2.47981, 0.076879), Residuals
//   20 3.016667.
// NANOVA (U, V, W by G, subjects the records): anova(lm(y ~ g/s)) -> g 2 42.388095, g:s 12 48.195238 (F
//   15.16255, p 3.4e-09), Residuals 28 7.416667; groups against subjects F 5.277047723, p 0.02268480198.
// NANOVA2 (Y by G / H): anova(lm(y ~ G/H)) -> G 2 34.656696, G:H 3 4.105208 (0.56381, 0.653943), Residuals
//   8 19.416667; groups against subgroups F 12.66319281, p 0.03446633759.
const std::string kTwoWay2En = R"(                    Analysis of Variance (ANOVA) test

Variable:   Row - H  Col - G
--------------------------------------------------------------------------
Two Way ANOVA

Source          Degree           Sum Squares        Variance         Ratio

Row Factor         1                  2.34             2.34           1.69
Col Factor         2                 22.07            11.03           7.97

Interaction        2                  9.41             4.70           3.40

Residual           9                 12.46             1.38
Total             14                 44.83



                        Analysis of Variance Table

< Comparison of Row Factors >

Significance (0.05): F = 5.12       P Value: P = 0.2262
Decision: All row factor means may be equal.

< Comparison of Column Factors >

Significance (0.05): F = 4.26       P Value: P = 0.0102
Decision: All column factor means are not equal.

< Interaction between Row and Column >

Significance (0.05): F = 4.26       P Value: P = 0.0796
Decision: Interaction between row and column factors is NOT significant.


                          Descriptive Statistics

Variable  : U
Group Name: H              Subgroup Name: G
------------------------------------------------------------------------------------

Group       Number         Mean          S.D.         S.E.          95% CI

H - a
 남            3           5.00          1.00         0.58           2.52 ~ 7.48
 아이          2           9.75          0.35         0.25           6.57 ~ 12.93
 여            3           7.33          1.04         0.60           4.75 ~ 9.92

H - b
 남            2           5.50          0.71         0.50          -0.85 ~ 11.85
 아이          3           6.67          1.89         1.09           1.96 ~ 11.37
 여            2           7.50          0.71         0.50           1.15 ~ 13.85







)";
// Korean counterpart of the unbalanced two-way page, with every figure the same as the English
// page and only the labels changed. Its cell b-남 shows how a two-value cell widens the interval:
// 5.50 ± qt(.975, 1) × 0.50 = 5.50 ± 12.706 × 0.50 ≈ 5.50 ± 6.35, giving -0.85 ~ 11.85.
const std::string kTwoWay2Ko = R"(                    Analysis of Variance (ANOVA) test

변 수 명:    행 - H   열 - G
--------------------------------------------------------------------------
이원 분산 분석 (요인설계)

변동요인        자유도            제 곱 합           분  산         분산비

행  간             1                  2.34             2.34           1.69
열  간             2                 22.07            11.03           7.97

상호작용           2                  9.41             4.70           3.40

오  차             9                 12.46             1.38
합  계            14                 44.83



                          분 산 분 석 표  해 석

< 행 변수 집단간 비교 >

유의수준 (α= 0.05): F = 5.12       확  률: P = 0.2262
결  론: 행 간의 평균값이 차이가 없습니다.

< 열 변수 집단간 비교 >

유의수준 (α= 0.05): F = 4.26       확  률: P = 0.0102
결  론: 열 간의 평균값이 동일하지 않습니다.

< 행과 열 변수간 상호작용 >

유의수준 (α= 0.05): F = 4.26       확  률: P = 0.0796
결  론: 행과 열 간의 상호작용이 없습니다.


                              기 술 통 계 표

대상 변수: U
집단 변수: H              세부집단 변수: G
------------------------------------------------------------------------------------

집 단 명    표본크기        평 균       표준편차     표준오차         95% 신뢰구간

H - a
 남            3           5.00          1.00         0.58           2.52 ~ 7.48
 아이          2           9.75          0.35         0.25           6.57 ~ 12.93
 여            3           7.33          1.04         0.60           4.75 ~ 9.92

H - b
 남            2           5.50          0.71         0.50          -0.85 ~ 11.85
 아이          3           6.67          1.89         1.09           1.96 ~ 11.37
 여            2           7.50          0.71         0.50           1.15 ~ 13.85







)";
// U and V act as the two column levels within each G group. Values are counted, not records: 15 U
// plus 14 V gives 29, so Total has 28 df and Residual has 29 - 6 cells = 23. Residual 37.39 / 23
// gives the 1.63 printed as its variance.
const std::string kTwoWay1En = R"(                    Analysis of Variance (ANOVA) test

Variable:   Row - G  Col - U  To  V
--------------------------------------------------------------------------
Two Way ANOVA

Source          Degree           Sum Squares        Variance         Ratio

Row Factor         2                 28.03            14.02           8.62
Col Factor         1                  0.74             0.74           0.45

Interaction        2                  1.29             0.65           0.40

Residual          23                 37.39             1.63
Total             28                 67.97



                        Analysis of Variance Table

< Comparison of Row Factors >

Significance (0.05): F = 3.42       P Value: P = 0.0016
Decision: All row factor means are not equal.

< Comparison of Column Factors >

Significance (0.05): F = 4.28       P Value: P = 0.5077
Decision: All column factor means may be equal.

< Interaction between Row and Column >

Significance (0.05): F = 3.42       P Value: P = 0.6769
Decision: Interaction between row and column factors is NOT significant.


                          Descriptive Statistics

Group Name: G              Subgroup Name: U  To  V
------------------------------------------------------------------------------------

Group       Number         Mean          S.D.         S.E.          95% CI

G - 남
 U             5           5.20          0.84         0.37           4.16 ~ 6.24
 V             4           6.13          1.11         0.55           4.36 ~ 7.89

G - 아이
 U             5           7.90          2.16         0.97           5.22 ~ 10.58
 V             5           8.10          1.34         0.60           6.43 ~ 9.77

G - 여
 U             5           7.40          0.82         0.37           6.38 ~ 8.42
 V             5           7.30          0.76         0.34           6.36 ~ 8.24







)";
// Same figures as the English two-column page, but here the range word between the first and last
// field names is the Korean one, in both the variable line and the descriptive header. Since pages
// are compared as whole strings, its exact spacing is pinned too.
const std::string kTwoWay1Ko = R"(                    Analysis of Variance (ANOVA) test

변 수 명:    행 - G   열 - U 에서 V
--------------------------------------------------------------------------
이원 분산 분석 (요인설계)

변동요인        자유도            제 곱 합           분  산         분산비

행  간             2                 28.03            14.02           8.62
열  간             1                  0.74             0.74           0.45

상호작용           2                  1.29             0.65           0.40

오  차            23                 37.39             1.63
합  계            28                 67.97



                          분 산 분 석 표  해 석

< 행 변수 집단간 비교 >

유의수준 (α= 0.05): F = 3.42       확  률: P = 0.0016
결  론: 행 간의 평균값이 동일하지 않습니다.

< 열 변수 집단간 비교 >

유의수준 (α= 0.05): F = 4.28       확  률: P = 0.5077
결  론: 열 간의 평균값이 차이가 없습니다.

< 행과 열 변수간 상호작용 >

유의수준 (α= 0.05): F = 3.42       확  률: P = 0.6769
결  론: 행과 열 간의 상호작용이 없습니다.


                              기 술 통 계 표

집단 변수: G              세부집단 변수: U 에서 V
------------------------------------------------------------------------------------

집 단 명    표본크기        평 균       표준편차     표준오차         95% 신뢰구간

G - 남
 U             5           5.20          0.84         0.37           4.16 ~ 6.24
 V             4           6.13          1.11         0.55           4.36 ~ 7.89

G - 아이
 U             5           7.90          2.16         0.97           5.22 ~ 10.58
 V             5           8.10          1.34         0.60           6.43 ~ 9.77

G - 여
 U             5           7.40          0.82         0.37           6.38 ~ 8.42
 V             5           7.30          0.76         0.34           6.36 ~ 8.24







)";
// One-way repeated measures keeps only the 14 records with U, V and W all present. So Between
// Subjects has 13 df, Within has 14 × 2 = 28, Residual has 13 × 2 = 26 and Total has 42 - 1 = 41.
// Each Bonferroni entry is the rounded paired p times 3, so 0.0351 comes from a paired p of
// 0.0117. An asterisk marks P < 0.05.
const std::string kRanova1En = R"(                     One-Way Repeated Measures ANOVA

Variable: U To W
--------------------------------------------------------------------------

Source          Degree           Sum Squares        Variance         Ratio

Between Subjects     13                 90.27             6.94
Within  Subjects     28                  7.33             0.26
 Treatments       2                  2.33             1.17           6.07
 Residual          26                  5.00             0.19
Total             41                 97.60

Significance (0.05): F = 3.37                          P Value:  P = 0.0069
Decision: All treatment means are not equal.


                          Descriptive Statistics
------------------------------------------------------------------------------------
Group       Number         Mean          S.D.         S.E.          95% CI

 U            14           6.68          1.81         0.48           5.63 ~ 7.73
 V            14           7.25          1.30         0.35           6.50 ~ 8.00
 W            14           6.89          1.53         0.41           6.01 ~ 7.78


[Bonferroni's Multiple Comparison]

Groups   :U         V         W         
U         
V          0.0351*   
W          0.2469     0.1950    

* Mark: Probability P < 0.05





)";
// The title stays in English on the Korean page, while the table labels are Korean. The
// descriptive header is spaced two characters differently from the English one, so this string is
// not a relabelled copy and must match character for character.
const std::string kRanova1Ko = R"(                     One-Way Repeated Measures ANOVA

변 수 명: U 부터 W
--------------------------------------------------------------------------

변동요인        자유도            제 곱 합           분  산         분산비

개체간            13                 90.27             6.94
개체내            28                  7.33             0.26
 처 리             2                  2.33             1.17           6.07
 오 차            26                  5.00             0.19
합  계            41                 97.60

유의수준 (α= 0.05): F = 3.37                          확  률:  P = 0.0069
결  론: 처리간의 평균값이 동일하지 않습니다.


                              기 술 통 계 표
------------------------------------------------------------------------------------
집 단 명    표본크기      평 균       표준편차     표준오차         95% 신뢰구간

 U            14           6.68          1.81         0.48           5.63 ~ 7.73
 V            14           7.25          1.30         0.35           6.50 ~ 8.00
 W            14           6.89          1.53         0.41           6.01 ~ 7.78


[Bonferroni 다중비교]

집 단 명 :U         V         W         
U         
V          0.0351*   
W          0.2469     0.1950    

* 표시: 검정확률 P < 0.05





)";
// In layout 1, G is between subjects and U, V, W are within; 13 complete records give 39 values
// and Total 38 df. The Row Factor is tested against subjects, 20.70 / 4.69 ≈ 4.41, while Col
// Factor and Interaction are tested against the residual, 0.83 / 0.15 ≈ 5.48. The last descriptive
// column holds sums, not intervals, e.g. 4 × 5.00 = 20.00.
const std::string kRanova2En = R"(                     Two-Way Repeated Measures ANOVA

Variable:   Row - G  Col - U  To  W
--------------------------------------------------------------------------
Two-Way Repeated Measures ANOVA

Source          Degree           Sum Squares       Mean Square     F Ratio

Between Subjects
Row Factor         2                 41.40            20.70           4.41
Subject           10                 46.93             4.69

Within Subjects
Col Factor         2                  1.65             0.83           5.48
Interaction        4                  1.50             0.37           2.48

Residual          20                  3.02             0.15

Total             38                 94.50


                        Analysis of Variance Table

< Comparison of Row Factors >

Significance (0.05): F = 4.10       P Value: P = 0.0423
Decision: All group means are not equal.

< Comparison of Column Factors >

Significance (0.05): F = 3.49       P Value: P = 0.0126
Decision: All group means are not equal.

< Interaction between two factors >

Significance (0.05): F = 2.87       P Value: P = 0.0769
Decision: Interaction between factors is NOT significant.



                          Descriptive Statistics

Group Name: G              Subgroup Name: U  To  W
--------------------------------------------------------------------------

Group       Number         Mean          S.D.         S.E.          Total

G - 남
 U             4           5.00          0.82         0.41          20.00
 V             4           6.13          1.11         0.55          24.50
 W             4           5.38          0.63         0.31          21.50

G - 아이
 U             5           7.90          2.16         0.97          39.50
 V             5           8.10          1.34         0.60          40.50
 W             5           7.80          1.82         0.82          39.00

G - 여
 U             4           7.13          0.63         0.31          28.50
 V             4           7.38          0.85         0.43          29.50
 W             4           7.50          0.41         0.20          30.00







)";
// The two section lines for between and within subjects end in trailing spaces. Because pages are
// compared exactly, those spaces must be kept if this string is edited.
const std::string kRanova2Ko = R"(                     Two-Way Repeated Measures ANOVA

변 수 명:    행 - G   열 - U 에서 W
--------------------------------------------------------------------------
이원 반복측정 분산분석

변동요인        자유도            제 곱 합           분  산         분산비

개체간       
행  간             2                 41.40            20.70           4.41
개  체            10                 46.93             4.69

개체내       
열  간             2                  1.65             0.83           5.48
상호작용           4                  1.50             0.37           2.48

오  차            20                  3.02             0.15

합  계            38                 94.50


                          분 산 분 석 표  해 석

< 행 변수 집단간 비교 >

유의수준 (α= 0.05): F = 4.10       확  률: P = 0.0423
결  론: 집단간의 평균값이 동일하지 않습니다.

< 열 변수 집단간 비교 >

유의수준 (α= 0.05): F = 3.49       확  률: P = 0.0126
결  론: 집단간의 평균값이 동일하지 않습니다.

< 요인변수간 상호작용 >

유의수준 (α= 0.05): F = 2.87       확  률: P = 0.0769
결  론: 요인변수간의 상호작용이 없습니다.



                              기 술 통 계 표

집단 변수: G              세부집단 변수: U 에서 W
--------------------------------------------------------------------------

집 단 명    표본크기      평 균       표준편차     표준오차         합 계

G - 남
 U             4           5.00          0.82         0.41          20.00
 V             4           6.13          1.11         0.55          24.50
 W             4           5.38          0.63         0.31          21.50

G - 아이
 U             5           7.90          2.16         0.97          39.50
 V             5           8.10          1.34         0.60          40.50
 W             5           7.80          1.82         0.82          39.00

G - 여
 U             4           7.13          0.63         0.31          28.50
 V             4           7.38          0.85         0.43          29.50
 W             4           7.50          0.41         0.20          30.00







)";
// In the nested design each record with a G value is a subgroup within its G group. 15 subjects
// give 12 subgroup df, and 43 values minus 15 subjects leave 28 error df. Groups are tested
// against subgroups, 21.19 / 4.02 ≈ 5.28, and subgroups against error, 4.02 / 0.26 ≈ 15.16.
// Incomplete records stay in, so the 남 group has five U values here but four in the
// repeated-measures page.
const std::string kNanovaEn = R"(                       Analysis of Variance: ANOVA

Variable:   Groups - G  Subgroups - U  To  W
--------------------------------------------------------------------------
Two-Way Nested ANOVA

Source          Degree           Sum Squares      Mean Square      F Ratio

Groups             2                 42.39            21.19           5.28
Subgroups         12                 48.20             4.02          15.16
Error             28                  7.42             0.26
Total             42                 98.00


                        Analysis of Variance Table

< Comparison of Group Factors >

Significance (0.05): F = 3.89       P Value: P = 0.0227
Decision: All group factor means are not equal.

< Comparison of Subgroup Factors >

Significance (0.05): F = 2.12       P Value: P = 0.0000
Decision: All subgroup factor means are not equal.


                          Descriptive Statistics

Group Name: G              Subgroup Name: U  To  W
--------------------------------------------------------------------------

Group       Number         Mean          S.D.         S.E.          Total

G - 남
 U             5           5.20          0.84         0.37          26.00
 V             4           6.13          1.11         0.55          24.50
 W             5           5.60          0.74         0.33          28.00

G - 아이
 U             5           7.90          2.16         0.97          39.50
 V             5           8.10          1.34         0.60          40.50
 W             5           7.80          1.82         0.82          39.00

G - 여
 U             5           7.40          0.82         0.37          37.00
 V             5           7.30          0.76         0.34          36.50
 W             4           7.50          0.41         0.20          30.00







)";
// The Korean variable line keeps the English range word between U and W, while its descriptive
// header uses the Korean one. Both forms are pinned by the exact comparison.
const std::string kNanovaKo = R"(                               분 산 분 석

변 수 명:   요인집단 - G  계층집단 - U  To  W
--------------------------------------------------------------------------
계층적 분산분석 (계층요인설계)

변동요인        자유도            제 곱 합           분  산         분산비

요인집단           2                 42.39            21.19           5.28
계층집단          12                 48.20             4.02          15.16
오  차            28                  7.42             0.26
합  계            42                 98.00


                          분 산 분 석 표  해 석

< 요인집단간 비교 >

유의수준 (α= 0.05): F = 3.89       확  률: P = 0.0227
결  론: 요인집단간의 평균값이 동일하지 않습니다.

< 계층집단간 비교 >

유의수준 (α= 0.05): F = 2.12       확  률: P = 0.0000
결  론: 계층집단간의 평균값이 동일하지 않습니다.


                              기 술 통 계 표

집단 변수: G              세부집단 변수: U 에서 W
--------------------------------------------------------------------------

집 단 명    표본크기      평 균       표준편차     표준오차         합 계

G - 남
 U             5           5.20          0.84         0.37          26.00
 V             4           6.13          1.11         0.55          24.50
 W             5           5.60          0.74         0.33          28.00

G - 아이
 U             5           7.90          2.16         0.97          39.50
 V             5           8.10          1.34         0.60          40.50
 W             5           7.80          1.82         0.82          39.00

G - 여
 U             5           7.40          0.82         0.37          37.00
 V             5           7.30          0.76         0.34          36.50
 W             4           7.50          0.41         0.20          30.00







)";
const std::string kNanova2En = R"(                       Analysis of Variance: ANOVA

Variable:   Groups - G  Subgroups - H
--------------------------------------------------------------------------
Two-Way Nested ANOVA

Source          Degree           Sum Squares      Mean Square      F Ratio

Groups             2                 34.66            17.33          12.66
Subgroups          3                  4.11             1.37           0.56
Error              8                 19.42             2.43
Total             13                 58.18


                        Analysis of Variance Table

< Comparison of Group Factors >

Significance (0.05): F = 9.55       P Value: P = 0.0345
Decision: All group factor means are not equal.

< Comparison of Subgroup Factors >

Significance (0.05): F = 4.07       P Value: P = 0.6539
Decision: All subgroup factor means may be equal.


                          Descriptive Statistics

Variable  : Y
Group Name: G              Subgroup Name: H
--------------------------------------------------------------------------

Group       Number         Mean          S.D.         S.E.          Total

G - 남
 a             3     1000001.75          1.56         0.90     3000005.25
 b             1     1000001.00          0.00         0.00     1000001.00

G - 아이
 a             2     1000006.50          1.77         1.25     2000013.00
 b             3     1000004.75          1.89         1.09     3000014.25

G - 여
 a             3     1000004.33          1.44         0.83     3000013.00
 b             2     1000004.25          0.35         0.25     2000008.50







)";
// Korean counterpart of the nested page on Y, with the same figures and a Korean variable, title
// and descriptive layout.
const std::string kNanova2Ko = R"(                               분 산 분 석

변 수 명:   요인집단 - G  계층집단 - H
--------------------------------------------------------------------------
계층적 분산분석 (계층요인설계)

변동요인        자유도            제 곱 합           분  산         분산비

요인집단           2                 34.66            17.33          12.66
계층집단           3                  4.11             1.37           0.56
오  차             8                 19.42             2.43
합  계            13                 58.18


                          분 산 분 석 표  해 석

< 요인집단간 비교 >

유의수준 (α= 0.05): F = 9.55       확  률: P = 0.0345
결  론: 요인집단간의 평균값이 동일하지 않습니다.

< 계층집단간 비교 >

유의수준 (α= 0.05): F = 4.07       확  률: P = 0.6539
결  론: 계층집단간의 평균값이 차이가 없습니다.


                              기 술 통 계 표

대상 변수: Y
집단 변수: G              세부집단 변수: H
--------------------------------------------------------------------------

집 단 명    표본크기      평 균       표준편차     표준오차         합 계

G - 남
 a             3     1000001.75          1.56         0.90     3000005.25
 b             1     1000001.00          0.00         0.00     1000001.00

G - 아이
 a             2     1000006.50          1.77         1.25     2000013.00
 b             3     1000004.75          1.89         1.09     3000014.25

G - 여
 a             3     1000004.33          1.44         0.83     3000013.00
 b             2     1000004.25          0.35         0.25     2000008.50







)";

// Runs statistics keys headlessly against ManyFixture's tables. Each chart request is captured
// instead of being drawn, so tests can inspect both the written page and the chart arguments.
class DesignsKeysTest : public ManyFixture {
 protected:
  // Queues the field choices and the optional dialog answer, then dispatches the key through
  // STATON. It returns the page or the marker "(no page)", so a refused run compares as a plain
  // string.
  std::string Run(const std::string& cKey, const std::vector<std::string>& vars, const std::string& answer = "") {
    // Clearing first means a page left by an earlier Run in the same test cannot be returned for
    // this one.
    pages_.clear();
    Reply(vars, answer);
    kv::shell::TStatTable t;
    t.cAlias = "T";
    kv::shell::STATON(cKey, t);
    // The marker lets a refusal be asserted with EXPECT_EQ alongside a check of the message box it
    // raised.
    return pages_.empty() ? "(no page)" : Page();
  }
  // The chart seam is installed after the base setup and appends every chart call in order.
  // Because Run never clears charts_, one test can inspect several runs' charts by index.
  void SetUp() override {
    ManyFixture::SetUp();
    SetChartSeam([this](const TChartCall& c) { charts_.push_back(c); });
  }
  void TearDown() override {
    // The seam is reset before the base teardown so no later code can reach a lambda holding this
    // fixture's this pointer.
    SetChartSeam(nullptr);
    ManyFixture::TearDown();
  }
  // Holds every chart call of the current test, in call order, across all Run calls.
  std::vector<TChartCall> charts_;
};

// Six design keys run on the shared table from one starting record. Each must produce the exact
// English and Korean pages and leave the record, the orders and the index files as they were.
TEST_F(DesignsKeysTest, PagesInBothLanguages) {
  struct Case {
    const char* key;
    std::vector<std::string> vars;
    const char* answer;
    // References to the page constants, which live for the whole program, so the cases do not copy
    // the long strings.
    const std::string &english, &korean;
  };
  // The answer "1" chooses the RANOVA2 layout with G between subjects; the both-within layout is
  // reached with "2" further down. Keys that ask nothing get an empty answer.
  const std::vector<Case> cases = {
      {"Two Way 2", {"U", "G", "H"}, "", kTwoWay2En, kTwoWay2Ko},
      {"Two Way 1", {"U", "V", "G"}, "", kTwoWay1En, kTwoWay1Ko},
      {"RANOVA1", {"U", "V", "W"}, "", kRanova1En, kRanova1Ko},
      {"RANOVA2", {"U", "V", "W", "G"}, "1", kRanova2En, kRanova2Ko},
      {"NANOVA", {"U", "V", "W", "G"}, "", kNanovaEn, kNanovaKo},
      {"NANOVA2", {"Y", "G", "H"}, "", kNanova2En, kNanova2Ko},
  };
  // Record 9 is an arbitrary starting point; every run must return the area to it.
  kv::xbase::TWorkArea& area = ManyTable();
  area.GoTo(9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The same lambda is run for each language, and its page is compared with the matching
    // constant.
    InBothLanguages(c.english, c.korean, [&] { return Run(c.key, c.vars, c.answer); });
    EXPECT_EQ(area.RecNo(), 9);
    // An OrdCount of zero means no order opened during the run is left on the area.
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
  }
  // None of the six runs may raise a message box.
  EXPECT_TRUE(boxes_.empty());
  // StrayIndexes() must come back empty, so no run may leave an index file behind in the folder.
  EXPECT_TRUE(StrayIndexes().empty());
}

// Two-way ANOVA hands its cell means and interval half-widths to an error-bar chart with one
// series per row level. One-way repeated measures hands over its per-field means.
TEST_F(DesignsKeysTest, ChartsTakeEachRowsMeansAndHalfWidths) {
  ManyTable();
  Run("Two Way 2", {"U", "G", "H"});
  ASSERT_EQ(charts_.size(), 1u);
  const TChartCall& c = charts_[0];
  // The builder name depends on the row count; H has two levels, a and b.
  EXPECT_EQ(c.cBuilder, "XL_ERRBAR1");  // two rows
  // Row a, column 남: mean 5, half-width qt(.975, 2) * 1 / sqrt(3) = 2.484 (T_095(2) 4.303 -> 2.48).
  const auto& cell = c.aArgs[0].Items()[0].Items()[0].Items();
  EXPECT_EQ(cell[0].Num(), 5.0);
  // The tolerance is tiny, so the chart must receive the half-width already rounded to 2.48, not
  // R's 2.484.
  EXPECT_NEAR(cell[1].Num(), 2.48, 1e-12);
  // The second series label names the row factor and its second level.
  EXPECT_EQ(c.aArgs[1].Items()[1].Str(), "H = b");
  EXPECT_EQ(c.aArgs[2].Str(), "G");
  // Three entries, one for each G level: 남, 아이, 여.
  EXPECT_EQ(c.aArgs[3].Items().size(), 3u);
  EXPECT_EQ(c.aArgs[4].Num(), 2);
  // This run appends a second chart, so it is read at index 1 rather than replacing the first.
  Run("RANOVA1", {"U", "V", "W"});
  ASSERT_EQ(charts_.size(), 2u);
  EXPECT_EQ(charts_[1].cBuilder, "XL_EBAR");
  // 7.25 is the mean of V over the 14 records where U, V and W are all present: 101.5 / 14. All 15
  // present V values would give 108.5 / 15 ≈ 7.23.
  EXPECT_EQ(charts_[1].aArgs[0].Items()[1].Items()[0].Num(), 7.25);  // mean of V
  EXPECT_EQ(charts_[1].aArgs[2].Num(), 3);
}

// The Graphs menu's error bars call EBARCHART directly. They must draw the same means as the
// statistics key while writing no page.
TEST_F(DesignsKeysTest, TheGraphsMenusErrorBarsAreTheChartAlone) {
  ManyTable();
  pages_.clear();
  // The queued fields are the ones the menu's dialog will ask for; there is no extra answer.
  Reply({"U", "V", "W"}, "");
  EBARCHART();
  EXPECT_TRUE(pages_.empty()) << "the Graphs menu's error bars write no page";
  ASSERT_FALSE(requests_.empty());
  // The last request recorded by the fixture carries the "desc" keyword.
  EXPECT_EQ(requests_.back().cKeyword, "desc");
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_EBAR");
  // The same 7.25 as the RANOVA1 chart, so the menu also drops records with any of U, V, W
  // missing.
  EXPECT_EQ(charts_[0].aArgs[0].Items()[1].Items()[0].Num(), 7.25);  // mean of V, as from the menu's key
  // The menu passes 10 in the third argument where the RANOVA1 key passed 3.
  EXPECT_EQ(charts_[0].aArgs[2].Num(), 10);
}

// Each refused run must raise exactly one "Statistical Error" box, write no page and leave the
// area as it was: its record, its orders and the folder's index files. Refusals are checked both
// on the shared table and on small purpose-built tables.
TEST_F(DesignsKeysTest, BadInputLeavesNoPageAndTheTableAsItWas) {
  struct Case {
    const char* what;
    const char* key;
    std::vector<std::string> vars;
    const char* answer;
    // The exact message text the single box must show.
    const char* box;
  };
  // On the shared table: Y has one value in the cell 남-b; V and W leave groups of unequal size.
  const std::vector<Case> shared = {
      {"a cell of one value", "Two Way 2", {"Y", "G", "H"}, "", "Sample number is too small!"},
      {"unequal groups, both factors within", "RANOVA2", {"U", "V", "W", "G"}, "2",
       "Subject numbers of each group are not equal."},
  };
  kv::xbase::TWorkArea& area = ManyTable();
  // Starting on record 3 checks that a refusal restores the record pointer as well as the page
  // state.
  area.GoTo(3);
  for (const Case& c : shared) {
    SCOPED_TRACE(c.what);
    // Clearing per case makes the size-one check count only this run's box, not those from earlier
    // cases.
    boxes_.clear();
    EXPECT_EQ(Run(c.key, c.vars, c.answer), "(no page)");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.box);
    EXPECT_EQ(boxes_[0].title, "Statistical Error");
    // A refused run must also return the area to record 3.
    EXPECT_EQ(area.RecNo(), 3);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
  }
  // Small tables: every value missing, one complete record, a constant variable.
  struct Small {
    const char* what;
    const char* key;
    // Each row lists values in the field order of the Table spec below: X, Y, Z, G, H.
    std::vector<std::vector<std::string>> rows;  // X, Y, Z, G, H
    std::vector<std::string> vars;
    // The message the refusal must show.
    const char* box;
  };
  // What each table triggers: NANOVA2 finds no X values once -9 is missing; RANOVA1 has only the
  // first row with X, Y, Z all present; X fixed at 4 leaves Two Way 2 nothing to vary; G holding
  // only "a" leaves Two Way 1 a single group; NANOVA has just one value each of X and Y.
  const std::vector<Small> small = {
      {"every value missing", "NANOVA2", {{"-9", "1", "1", "a", "p"}, {"-9", "2", "2", "b", "q"}, {"-9", "3", "3", "a", "q"},
       {"-9", "3", "3", "b", "p"}}, {"X", "G", "H"}, "Sample number is too small!"},
      {"one complete record", "RANOVA1", {{"1", "2", "3", "a", "p"}, {"2", "-9", "3", "b", "q"}, {"3", "3", "-9", "a", "q"}},
       {"X", "Y", "Z"}, "Sample number is too small!"},
      {"a constant variable", "Two Way 2", {{"4", "1", "1", "a", "p"}, {"4", "2", "2", "a", "p"}, {"4", "3", "3", "b", "q"},
       {"4", "3", "3", "b", "q"}, {"4", "1", "1", "a", "q"}, {"4", "2", "2", "a", "q"}, {"4", "3", "3", "b", "p"},
       {"4", "3", "3", "b", "p"}}, {"X", "G", "H"}, "Sample number is too small!"},
      {"a group field of one value", "Two Way 1", {{"1", "2", "3", "a", "p"}, {"2", "3", "3", "a", "q"},
       {"3", "3", "4", "a", "q"}}, {"X", "Y", "G"}, "This test requires 2 or more groups."},
      {"two values", "NANOVA", {{"1", "-9", "-9", "a", "p"}, {"-9", "2", "-9", "b", "q"}}, {"X", "Y", "G"},
       "Sample number is too small!"},
  };
  for (const Small& c : small) {
    SCOPED_TRACE(c.what);
    // Set before each table is built so the -9 entries are read as missing values rather than
    // data.
    kv::common::SYS_MIS = -9;
    // X, Y and Z are numeric fields six wide with one decimal; G and H are four-character fields.
    // Each case replaces the previous table.
    kv::xbase::TWorkArea& t = Table("X:N:6:1,Y:N:6:1,Z:N:6:1,G:C:4,H:C:4", c.rows);
    // Record 2 exists in every small table, and the refusal must leave the area on it.
    t.GoTo(2);
    boxes_.clear();
    EXPECT_EQ(Run(c.key, c.vars), "(no page)");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.box);
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(kv::xbase::OrdCount(t), 0);
    // Checked per case, so a leftover index is traced to the table and key that left it.
    EXPECT_TRUE(StrayIndexes().empty());
  }
  // No refusal, on either table kind, may reach the chart seam.
  EXPECT_TRUE(charts_.empty());
}

// Both factors within subjects: the p-th record of each group is subject p.
// R: anova(lm(y ~ p + A*B)) on these records -> p 2 3.444444, A 1 18 (F 39.51220, p 9.07e-05), B 2 37.444444
// (41.09756, 1.5e-05), A:B 2 0.333333 (0.36585, 0.702515), Residuals 10 4.555556.
const std::string kRanova2Layout2En = R"(                     Two-Way Repeated Measures ANOVA

Variable:   Factor A - G  Factor B - P  To  R
--------------------------------------------------------------------------
Two-Way Repeated Measures ANOVA

Source          Degree           Sum Squares       Mean Square     F Ratio

Between Subjects
Subject            2                  3.44

Within Subjects
Factor A           1                 18.00            18.00          39.51
Factor B           2                 37.44            18.72          41.10
Interaction        2                  0.33             0.17           0.37

Residual          10                  4.56             0.46

Total             17                 63.78


                        Analysis of Variance Table

< Comparison of Factor A >

Significance (0.05): F = 4.96       P Value: P = 0.0001
Decision: All group means are not equal.

< Comparison of Factor B >

Significance (0.05): F = 4.10       P Value: P = 0.0000
Decision: All group means are not equal.

< Interaction between two factors >

Significance (0.05): F = 4.10       P Value: P = 0.7025
Decision: Interaction between factors is NOT significant.



                          Descriptive Statistics

Group Name: G              Subgroup Name: P  To  R
--------------------------------------------------------------------------

Group       Number         Mean          S.D.         S.E.          Total

G - 가
 P             3           3.00          1.00         0.58           9.00
 Q             3           5.33          0.58         0.33          16.00
 R             3           6.33          0.58         0.33          19.00

G - 나
 P             3           5.00          1.00         0.58          15.00
 Q             3           7.00          1.00         0.58          21.00
 R             3           8.67          0.58         0.33          26.00







)";
// Korean page for both factors within subjects. It keeps the trailing spaces on the between and
// within section lines, so edits must preserve them.
const std::string kRanova2Layout2Ko = R"(                     Two-Way Repeated Measures ANOVA

변 수 명:  요인 A - G   요인 B - P 에서 R
--------------------------------------------------------------------------
이원 반복측정 분산분석

변동요인        자유도            제 곱 합           분  산         분산비

개체간       
개  체             2                  3.44

개체내       
요인 A             1                 18.00            18.00          39.51
요인 B             2                 37.44            18.72          41.10
상호작용           2                  0.33             0.17           0.37

오  차            10                  4.56             0.46

합  계            17                 63.78


                          분 산 분 석 표  해 석

< 요인변수 A 집단간 비교 >

유의수준 (α= 0.05): F = 4.96       확  률: P = 0.0001
결  론: 집단간의 평균값이 동일하지 않습니다.

< 요인변수 B 집단간 비교 >

유의수준 (α= 0.05): F = 4.10       확  률: P = 0.0000
결  론: 집단간의 평균값이 동일하지 않습니다.

< 요인변수간 상호작용 >

유의수준 (α= 0.05): F = 4.10       확  률: P = 0.7025
결  론: 요인변수간의 상호작용이 없습니다.



                              기 술 통 계 표

집단 변수: G              세부집단 변수: P 에서 R
--------------------------------------------------------------------------

집 단 명    표본크기      평 균       표준편차     표준오차         합 계

G - 가
 P             3           3.00          1.00         0.58           9.00
 Q             3           5.33          0.58         0.33          16.00
 R             3           6.33          0.58         0.33          19.00

G - 나
 P             3           5.00          1.00         0.58          15.00
 Q             3           7.00          1.00         0.58          21.00
 R             3           8.67          0.58         0.33          26.00







)";

// With both factors within subjects, the p-th record of group 가 and the p-th record of group 나
// form subject p, giving three subjects. Subject has 2 df and no F ratio. Factor A is tested
// against the residual: 18.00 / 0.46 ≈ 39.51, as opposed to the subject-based test of layout 1.
TEST_F(DesignsKeysTest, RepeatedMeasuresBothWithinInBothLanguages) {
  // Records alternate 가 and 나, so pairing each group's p-th record depends on this row order.
  Table("P:N:6:1,Q:N:6:1,R:N:6:1,G:C:4", {{"3", "5", "6", "가"}, {"5", "6", "9", "나"}, {"4", "6", "6", "가"},
                                         {"6", "8", "9", "나"}, {"2", "5", "7", "가"}, {"4", "7", "8", "나"}});
  // The answer "2" chooses the layout with both factors within subjects; the same data under
  // layout 1 would be tested differently.
  InBothLanguages(kRanova2Layout2En, kRanova2Layout2Ko, [&] { return Run("RANOVA2", {"P", "Q", "R", "G"}, "2"); });
  // Equal group sizes of three each let this layout run without the unequal-groups refusal seen
  // above.
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace kv::stats::compare::testing
