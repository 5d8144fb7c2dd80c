// Goodness of fit, symmetry, runs, Mantel-Haenszel and dependent correlations: whole pages in both
// languages on the fixture table D, the charts they hand over and the refusals that leave no page and the
// table as it was. Every printed figure was checked against R (calls below and in dist_compute_test.cpp).
#include "tests/stats/descriptive/dist_tables.h"

#include "platform/xbase/order_list.h"
#include "stats/descriptive/stratified.h"

namespace kv::stats::testing {
namespace {

// R:
//   H: a 6, b 6 (N 12). Expected 7 5: sum(pmax(0, abs(c(6, 6) - c(7, 5)) - 0.5)^2 / c(7, 5)) -> 0.0857142857
//     (chi-square 0.3428571), pchisq(0.0857142857, 1, lower.tail = FALSE) -> 0.7696979438.
//     Expected 3 9 (binomial, 6 lies above 12 x 0.25): min(1, 2 * pbinom(5, 12, 0.25, lower.tail = FALSE))
//     -> 0.1088044643
//   Symmetry (sym() of dist_compute_test.cpp): X z 0.7491042057 P 0.4537944003; Y (as 12, 34, ... x 1e-7)
//     z 0.2810283405 P 0.7786886629; Z z -0.3271654314 P 0.7435427652
//   Runs, R <- 1 + sum(s[-1] != s[-length(s)]): K R 8 of 6 and 7, z 0.3139929128, zc 0.0224280652, P 0.9821064932;
//     H R 7 of 6 and 6, z 0, zc 0, P 1. Exact critical numbers (dist_compute_test.cpp): (6, 7) 3 and 12,
//     (6, 6) 3 and 11
//   MH from D: st <- list(c(0, 1, 0, 1), c(2, 1, 1, 1), c(2, 0, 1, 1)); arr as in dist_compute_test.cpp;
//     mantelhaen.test(arr, correct = FALSE) -> 0.8032786885, estimate 4.5; correct = TRUE -> 0.06557377049,
//     p 0.7978938832. MHT: the three tables of dist_compute_test.cpp (Woolf 0.0098, P 0.9951; 1.5710 to 7.1339)
//   YCorr: cor(X, Z[-4]) -> 0.9603959656; cor(Y[-4], Z[-4]) -> 0.1315655559;
//     cor.test(as.vector(scale(X) - scale(Y[-4])), Z[-4]) -> r 0.5704193861, t 2.196160701, p 0.05278291092;
//     qt(0.975, 10) -> 2.228138852
// clang-format off
const TPageCase kFitPages[] = {
    {"Fit", 2, {"H"}, "7 5", R"PAGE(                     CHI-SQUARE Goodness-of-Fit Test

Field : H
--------------------------------------------------------------------------

Statistic: Chi-square = 0.3429                      Degree F: df = 1

Yates' continuity correction: Chi-square = 0.0857

Significance (0.05): x²= 3.8410                   P Value:  P = 0.7697


Decision:  The difference of frequency is NOT significant.



)PAGE"},
    {"One Chi", 1, {"H"}, "7 5", R"PAGE(                         CHI-SQUARE 적합도 검정법

변수명: H
--------------------------------------------------------------------------

통계량: Chi-square = 0.3429                      자유도: df = 1

Yates 연속성수정: Chi-square = 0.0857

유의수준 (α= 0.05): x²= 3.8410                 확  률:  P = 0.7697


결  론: 관찰빈도가 기대빈도와 통계적으로 차이가 없습니다.



)PAGE"},
    {"Fit", 2, {"H"}, "3 9", R"PAGE(                              BINOMIAL Test

Field : H
--------------------------------------------------------------------------

P Value: P = 0.1088

Decision: The difference of frequency is NOT significant.



)PAGE"},
    {"Fit", 1, {"H"}, "3 9", R"PAGE(                             BINOMIAL 검정법

변수명: H
--------------------------------------------------------------------------

확  률: P = 0.1088

결  론: 두 집단 간 빈도에 차이가 없습니다.



)PAGE"},
    {"Fit", 2, {"G"}, "2 5 5", R"PAGE(                     CHI-SQUARE Goodness-of-Fit Test

Field : G
--------------------------------------------------------------------------

*** Warning ***

Chi-Square Test can't be applied under the following:

(1) More than 20% of the expected values are <5.
(2) The expected value is less than 1.

Suggestion: Combine the adjacent cell.



)PAGE"},
    {"Fit", 1, {"G"}, "2 5 5", R"PAGE(                         CHI-SQUARE 적합도 검정법

변수명: G
--------------------------------------------------------------------------

*** 주의 사항 ***

Chi-Square 검정법은 다음과 같은 경우 적용될 수 없다:

(1) 20%보다 많은 칸(cell)이 기대빈도가 5 미만.
(2) 가장 작은 기대빈도가 1 미만인 경우.

제  안: 인접한 범주를 결합하십시오.



)PAGE"},
    {"Symmetry", 2, {"X", "Y"}, "", R"PAGE(                            Distribution Test

Field : X
--------------------------------------------------------------------------

Test For Symmetry

Test Distribution - Symmetry

Number: 12

Statistic: Z = 0.7491

Significance (0.05): Z = 1.96                      P Value: P = 0.4538

Decision: The sample distribution is symmetrical.


                            Distribution Test

Field : Y
--------------------------------------------------------------------------

Test For Symmetry

Test Distribution - Symmetry

Number: 13

Statistic: Z = 0.2810

Significance (0.05): Z = 1.96                      P Value: P = 0.7787

Decision: The sample distribution is symmetrical.





)PAGE"},
    {"Symmetry", 1, {"Z"}, "", R"PAGE(                         대  칭  분  포   분  석

변수명: Z
--------------------------------------------------------------------------

SYMMETRY 검 정

검정하고자 하는 분포 - 대칭분포

자료수: 13

통계량: Z = -0.3272

유의수준 (α= 0.05): Z = 1.96                      확  률: P = 0.7435

결  론: 대칭분포를 이룹니다.





)PAGE"},
    {"Random", 2, {"K"}, "", R"PAGE(                                RUNS TEST

Field : K
--------------------------------------------------------------------------

Sample N: 13
Group  N: 6 and 7
Runs No.: 8

Critical: Lower = 3   Upper = 12
Probab. :  P >= 0.05

Statistic: Z = 0.3140                       Cont. Correct:  Z = 0.0224
Significance (0.05): Z = 1.96                      P Value:  P = 0.9821

Decision: The sequential distribution of two group is random.



)PAGE"},
    {"Runs", 1, {"K"}, "", R"PAGE(                               런 검 정 법

변수명: K
--------------------------------------------------------------------------

표 본 수: 13
집 단 수: 6 와 7
연속발생: 8

임 계 값: 하한값 = 3   상한값 = 12
확    률:  P >= 0.05

통 계 량: Z = 0.3140                       연속성 수정:  Z = 0.0224
유의수준 (α= 0.05): Z = 1.96                   확  률:  P = 0.9821

결    론: 자료내 두 집단의 순서가 임의적입니다.



)PAGE"},
    {"Runs", 2, {"H"}, "", R"PAGE(                                RUNS TEST

Field : H
--------------------------------------------------------------------------

Sample N: 12
Group  N: 6 and 6
Runs No.: 7

Critical: Lower = 3   Upper = 11
Probab. :  P >= 0.05

Statistic: Z = 0.0000                       Cont. Correct:  Z = 0.0000
Significance (0.05): Z = 1.96                      P Value:  P = 1.0000

Decision: The sequential distribution of two group is random.



)PAGE"},
    {"MH", 2, {"G", "H", "K"}, "a p", R"PAGE(                           Mantel-HaenszelTest
--------------------------------------------------------------------------

Stratified Variable: G
Exposure Variable: H          Outcome Variable: K

G = A

                              K

H                   p              q
                  +-------------+-------------+
   a              +         0   +          1  +
                  +-------------+-------------+
   b              +         0   +          1  +
                  +-------------+-------------+


G = 남자

                              K

H                   p              q
                  +-------------+-------------+
   a              +         2   +          1  +
                  +-------------+-------------+
   b              +         1   +          1  +
                  +-------------+-------------+


G = 여자

                              K

H                   p              q
                  +-------------+-------------+
   a              +         2   +          0  +
                  +-------------+-------------+
   b              +         1   +          1  +
                  +-------------+-------------+


[Odds Ratio]

Odds ratio = 4.5000

Note: Risk for positive group of a exposure variable is 4.5000 times than negative group.

Confidence interval could not be computed (expected values of observations; 5 or less).

[Test of Association]

Statistic: x²= 0.8033                   Degree F: df = 1
        x²= 0.0656 (Yates' correction)
Significance (0.05): x²= 3.84            P Value: P = 0.7979

Use Mantel-Haenszel test only if the variance is 5 or greater.



)PAGE"},
    {"MH", 1, {"G", "H", "K"}, "a p", R"PAGE(                          Mantel-Haenszel검정법
--------------------------------------------------------------------------

혼동변수: G
위험변수: H          결과변수: K

G = A

                              K

H                   p              q
                  +-------------+-------------+
   a              +         0   +          1  +
                  +-------------+-------------+
   b              +         0   +          1  +
                  +-------------+-------------+


G = 남자

                              K

H                   p              q
                  +-------------+-------------+
   a              +         2   +          1  +
                  +-------------+-------------+
   b              +         1   +          1  +
                  +-------------+-------------+


G = 여자

                              K

H                   p              q
                  +-------------+-------------+
   a              +         2   +          0  +
                  +-------------+-------------+
   b              +         1   +          1  +
                  +-------------+-------------+


[Odds Ratio]

Odds ratio = 4.5000

해  석: 양성집단의 위험이 음성집단에 비하여 4.5000 배 높습니다.

기대값이 5 이하이므로 신뢰구간값을 구할 수 없습니다.

[관련성 검정]

통계량: x²= 0.8033                   자유도: df = 1
        x²= 0.0656 (Yates' 수정)
유의수준 (α= 0.05): x²= 3.84        확  률: P = 0.7979

Variance < 5 이므로 Mantel-Haenszel 검정법이 적절하지 않습니다.



)PAGE"},
    {"MHT", 2, {}, "12 8 6 14 20 10 9 15 7 5 4 9", R"PAGE(                           Mantel-HaenszelTest
--------------------------------------------------------------------------

Stratified Variable: Control
Exposure Variable: Exposure          Outcome Variable: Outcome

Control = 1

                              Outcome

Exposure            +              -
                  +-------------+-------------+
   +              +        12   +          8  +
                  +-------------+-------------+
   -              +         6   +         14  +
                  +-------------+-------------+


Control = 2

                              Outcome

Exposure            +              -
                  +-------------+-------------+
   +              +        20   +         10  +
                  +-------------+-------------+
   -              +         9   +         15  +
                  +-------------+-------------+


Control = 3

                              Outcome

Exposure            +              -
                  +-------------+-------------+
   +              +         7   +          5  +
                  +-------------+-------------+
   -              +         4   +          9  +
                  +-------------+-------------+


[Woolf's Test for Homogeneity]

Statistic: x²= 0.0098                   Degree F: df = 2
Significance (0.05): x²= 5.99            P Value: P = 0.9951

Decision: The difference of odds ratio over different strat is NOT significant.


[Odds Ratio]

Odds ratio = 3.3479

Note: Risk for positive group of a exposure variable is 3.3479 times than negative group.

Confidence Interval (95%): Lower = 1.5710   Upper = 7.1339


[Test of Association]

Statistic: x²= 9.8585                   Degree F: df = 1
        x²= 8.7466 (Yates' correction)
Significance (0.05): x²= 3.84            P Value: P = 0.0031

Decision: After controlling for confounding variable, the association between a exposure and a outcome variable is significant.



)PAGE"},
    {"MHT", 1, {}, "12 8 6 14 20 10 9 15 7 5 4 9", R"PAGE(                          Mantel-Haenszel검정법
--------------------------------------------------------------------------

혼동변수: Control
위험변수: Exposure          결과변수: Outcome

Control = 1

                              Outcome

Exposure            +              -
                  +-------------+-------------+
   +              +        12   +          8  +
                  +-------------+-------------+
   -              +         6   +         14  +
                  +-------------+-------------+


Control = 2

                              Outcome

Exposure            +              -
                  +-------------+-------------+
   +              +        20   +         10  +
                  +-------------+-------------+
   -              +         9   +         15  +
                  +-------------+-------------+


Control = 3

                              Outcome

Exposure            +              -
                  +-------------+-------------+
   +              +         7   +          5  +
                  +-------------+-------------+
   -              +         4   +          9  +
                  +-------------+-------------+


[Woolf 동질성 검정]

통계량: x²= 0.0098                   자유도: df = 2
유의수준 (α= 0.05): x²= 5.99        확  률: P = 0.9951

결  론: 혼동집단간의 odds ratio에 유의한 차이가 없습니다.


[Odds Ratio]

Odds ratio = 3.3479

해  석: 양성집단의 위험이 음성집단에 비하여 3.3479 배 높습니다.

신뢰구간(95%): 하한값 = 1.5710   상한값 = 7.1339


[관련성 검정]

통계량: x²= 9.8585                   자유도: df = 1
        x²= 8.7466 (Yates' 수정)
유의수준 (α= 0.05): x²= 3.84        확  률: P = 0.0031

결  론: 혼동변수 통제후 독립변수와 종속변수간에 유의한 관련이 있습니다.



)PAGE"},
    {"YCorr", 2, {"X", "Y", "Z"}, "", R"PAGE(               Comparing Dependent Correlation Coefficients

--------------------------------------------------------------------------

Group                 Number          Pearson r  

X                       12             0.9604
Y                       12             0.1316


Correlation Coefficient: r = 0.5704

Statistic: t = 2.1962                     Degree F: df = 10

Significance (0.05): t = 2.2281          P Value: P = 0.0528


Decision: The difference between correlation coefficients is NOT significant.



)PAGE"},
    {"YCorr", 1, {"X", "Y", "Z"}, "", R"PAGE(                            종속 상관계수 비교

--------------------------------------------------------------------------

독립변수              표본크기        상관계수   

X                       12             0.9604
Y                       12             0.1316


상관계수: r = 0.5704

통 계 량: t = 2.1962                     자유도: df = 10

유의수준 (α= 0.05): t = 2.2281          확  률: P = 0.0528


결  론: 비교 상관계수들간에 통계적으로 유의한 차이가 없습니다.



)PAGE"},
};
// clang-format on

class FitPages : public DistTables {};

// Each case of kFitPages goes through ExpectPages: table D opened afresh, the language set, the
// fields and the typed answer queued, then the page compared whole, with no message box shown and
// no index file left in the folder.
TEST_F(FitPages, WholePagesInBothLanguages) {
  ExpectPages(kFitPages);
}

// Four groups of 18, 22, 20 and 40 records against 25 expected each: the chi-square path with
// three degrees of freedom. Only the lines that differ from the two-group page are checked.
TEST_F(FitPages, ChiSquareWithMoreGroups) {
  // R: chisq.test(c(18, 22, 20, 40), p = rep(0.25, 4)) -> X-squared 12.32, df 3, p 0.00636363; qchisq(.95, 3) 7.815
  std::vector<std::vector<std::string>> rows;
  // Each pair is a group value and how many records carry it. The counts add up to 100, which the
  // typed expectations must match.
  const std::vector<std::pair<const char*, int>> counts{{"a", 18}, {"b", 22}, {"c", 20}, {"d", 40}};
  // The records come out grouped, a first and d last: 100 one-field rows in all.
  for (const auto& [v, n] : counts) {
    for (int i = 0; i < n; ++i) rows.push_back({v});
  }
  // The field is two characters wide, enough for the one-letter groups.
  Table("G:C:2:0", rows);
  // The typed expected counts total 100, the same as the records, so the observed/expected check
  // passes. With four equal expectations each group's expected share is 0.25.
  Reply({"G"}, "25 25 25 25");
  ASSERT_TRUE(Dispatch("Fit"));
  // Figures print to four decimals here, so 12.32 appears as 12.3200. The spacing is part of the
  // golden text and is matched exactly.
  EXPECT_NE(Page().find("Statistic: Chi-square = 12.3200                     Degree F: df = 3"), std::string::npos);
  // The critical value 7.8150 is qchisq(.95, 3) to four decimals. The P value 0.0064 falls below
  // 0.05, which gives the significant decision checked next.
  EXPECT_NE(Page().find("Significance (0.05): x²= 7.8150                   P Value:  P = 0.0064"), std::string::npos);
  EXPECT_NE(Page().find("Decision:  The difference of frequency is significant."), std::string::npos);
  // With df 3 there is no Yates line. The correction is printed only for two groups, as on the H
  // pages of kFitPages.
  EXPECT_EQ(Page().find("Yates"), std::string::npos);
  // The goodness-of-fit page hands no chart to the chart seam.
  EXPECT_TRUE(charts_.empty());
}

// The charts recorded through the seam set in DistTables::SetUp are checked against the figures
// the same runs print.
TEST_F(FitPages, ChartsGetWhatThePagesReport) {
  OpenD();
  // Symmetry on two fields yields one chart, not one per field. The second argument holds as many
  // items as fields chosen.
  Reply({"X", "Y"});
  ASSERT_TRUE(Dispatch("Symmetry"));
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_BOXPLOT");
  EXPECT_EQ(charts_[0].aArgs[1].Items().size(), 2u);
  // The fifth entry of the first argument's items carries X's largest value, 1000005.5. The record
  // with the missing code 0 plays no part in it.
  EXPECT_EQ(charts_[0].aArgs[0].Items()[4].Items()[0].Num(), 1000005.5);  // the maximum of X

  // The recorder keeps appending across runs, so it is emptied before each procedure whose charts
  // are counted.
  charts_.clear();
  // The strata are A, 남자 and 여자. The record with an empty G and the one with an empty H do not
  // appear in any stratum's table on the MH page.
  Reply({"G", "H", "K"}, "a p");
  ASSERT_TRUE(Dispatch("MH"));
  ASSERT_EQ(charts_.size(), 3u);  // one per stratum
  EXPECT_EQ(charts_[1].cBuilder, "XL_BAR2");
  // The outcome label p comes padded to ten characters, as it is laid out on the page.
  EXPECT_EQ(charts_[1].aArgs[2].Items()[0].Str(), "         p");
  // Per outcome column its counts by exposure: {a, c} and {b, d} of 남자 (2 1 / 1 1).
  EXPECT_EQ(charts_[1].aArgs[4].Items()[0].Items()[0].Num(), 2);
  // The second outcome column begins with 남자's exposed-q count, 1. The column before it began with
  // the exposed-p count, 2.
  EXPECT_EQ(charts_[1].aArgs[4].Items()[1].Items()[0].Num(), 1);
  // The chart title comes in CP949, so it is converted to UTF-8 before being compared with the
  // Korean label.
  EXPECT_EQ(kv::sys::Cp949ToUtf8(charts_[1].aArgs[5].Str()), "G = 남자");

  charts_.clear();
  // Table D from the first run is still open, so these three run on it without reopening. YCorr
  // needs three numeric fields; Fit and Runs take H, and the typed "7 5" is queued for each.
  for (const char* key : {"Fit", "Runs", "YCorr"}) {
    Reply(std::string(key) == "YCorr" ? std::vector<std::string>{"X", "Y", "Z"} : std::vector<std::string>{"H"}, "7 5");
    ASSERT_TRUE(Dispatch(key)) << key;
  }
  // None of goodness of fit, runs or dependent correlations hands over a chart.
  EXPECT_TRUE(charts_.empty());
}

// Each refusal builds its own small table and checks the same things. No page and no chart may
// appear, the message boxes must be exactly the listed ones in order, the record pointer must stay
// put, and no index order or index file may be left.
TEST_F(FitPages, RefusalsLeaveNoPageAndTheTableAsItWas) {
  struct Case {
    const char* what;
    const char* key;
    const char* spec;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> vars;
    const char* answer;
    std::vector<std::string> texts;  // the message boxes, in order
  };
  // Some refusals show no box at all, such as an empty expected-count answer. Zero expectations,
  // constant or too short fields and all-zero strata share the "Sample number is too small!" text.
  // The last case has only two complete records because X's third value is the missing code 0.
  const std::vector<Case> cases{
      // The field dialog refuses a single group before the test is reached.
      {"one group", "Fit", "G:C:2:0", {{"a"}, {"a"}}, {"G"}, "2", {"Group numbers should be more than one."}},
      {"expected total differs", "One Chi", "G:C:2:0", {{"a"}, {"b"}, {"b"}}, {"G"}, "1 1",
       {"Observed/expected No. must be same!"}},
      {"no expected count typed", "Fit", "G:C:2:0", {{"a"}, {"b"}}, {"G"}, "", {}},
      {"an expected count of 0", "Fit", "G:C:2:0", {{"a"}, {"b"}, {"b"}}, {"G"}, "0 3", {"Sample number is too small!"}},
      {"symmetry of four values", "Symmetry", "X:N:8:2", {{"1"}, {"2"}, {"3"}, {"4"}}, {"X"}, "",
       {"Sample number is too small!"}},
      {"runs of eight", "Runs", "G:C:2:0", {{"a"}, {"b"}, {"a"}, {"b"}, {"a"}, {"b"}, {"a"}, {"b"}}, {"G"}, "",
       {"Sample number is too small!"}},
      {"runs of 2 against 8", "Random", "G:C:2:0",
       {{"a"}, {"b"}, {"b"}, {"b"}, {"b"}, {"a"}, {"b"}, {"b"}, {"b"}, {"b"}}, {"G"}, "", {"Sample number is too small!"}},
      {"a stratum of one record", "MH", "S:C:2:0,E:C:2:0,O:C:2:0",
       {{"s", "y", "y"}, {"s", "n", "n"}, {"s", "y", "n"}, {"t", "y", "y"}}, {"S", "E", "O"}, "y y",
       {"Sample number is too small!"}},
      {"one stratum", "MH", "S:C:2:0,E:C:2:0,O:C:2:0", {{"s", "y", "y"}, {"s", "n", "n"}}, {"S", "E", "O"}, "y y",
       {"Stratified variable should have two or more groups."}},
      {"one typed table", "MHT", "S:C:2:0", {{"s"}}, {}, "1 2 3 4", {"Multiple 2 x 2 tables are required."}},
      {"a typed table of zeros", "MHT", "S:C:2:0", {{"s"}}, {}, "1 2 3 4 0 0 0 0", {"Sample number is too small!"}},
      {"a constant third variable", "YCorr", "X:N:8:2,Y:N:8:2,Z:N:8:2", {{"1", "2", "5"}, {"2", "1", "5"}, {"3", "5", "5"}},
       {"X", "Y", "Z"}, "", {"Sample number is too small!"}},
      {"two complete records", "YCorr", "X:N:8:2,Y:N:8:2,Z:N:8:2", {{"1", "2", "5"}, {"2", "1", "6"}, {"0", "5", "7"}},
       {"X", "Y", "Z"}, "", {"Sample number is too small!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets a fresh table. State left by the previous case's table never reaches the
    // next one.
    kv::xbase::TWorkArea& area = Table(c.spec, c.rows);
    // Record 2 rather than the top is chosen so that a procedure which moved to the top and stayed
    // there would fail the record-number check.
    area.GoTo(2);
    // Boxes and pages from the previous case are cleared so each case is judged on its own output.
    boxes_.clear();
    pages_.clear();
    Reply(c.vars, c.answer);
    // Dispatch is false both when STATON reports nothing ran and when it ran without a page. The
    // refusal must end the run with no page either way.
    EXPECT_FALSE(Dispatch(c.key));
    EXPECT_TRUE(pages_.empty());
    EXPECT_TRUE(charts_.empty());
    std::vector<std::string> texts;
    // Only the box texts are compared, in the order shown; titles are not part of these cases.
    for (const auto& b : boxes_) texts.push_back(b.text);
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(area.RecNo(), 2);
    // The table was built without an index, so any order count above zero would be a temporary
    // order the procedure failed to drop.
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
    EXPECT_TRUE(StrayIndexes().empty());
  }
}

// B holds only 4 and 7 once its missing code 0 is skipped, and D holds nothing but 0. Each is
// refused for a different reason, while A and C get boxes.
TEST_F(FitPages, BoxPlotStatisticsSkipFieldsWithTooFewValues) {
  kv::xbase::TWorkArea& area = Table("A:N:8:2,B:N:8:2,C:N:8:2,D:N:8:2",
                                     {{"1", "0", "5", "0"}, {"2", "4", "6", "0"}, {"3", "0", "7", "0"},
                                      {"4", "7", "8", "0"}, {"10", "0", "9", "0"}});
  // The record pointer is set off the top so the check at the end can show that the reader put it
  // back.
  area.GoTo(3);
  // R: quantile(c(1, 2, 3, 4, 10), c(.25, .5, .75), type = 2) -> 2 3 4; quantile(5:9, ..., type = 2) -> 6 7 8
  const auto b = kv::stats::descriptive::BOXPLOT({"A", "B", "C", "D"});
  // Refused fields drop out of the names, so index 1 of every array belongs to C and not to B.
  EXPECT_EQ(b.aNames, (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(b.aQ1, (std::vector<double>{2, 6}));
  EXPECT_EQ(b.aMedian, (std::vector<double>{3, 7}));
  // The maxima are 10 for A and 9 for C, matching the type-2 quartiles named above.
  EXPECT_EQ(b.aMax, (std::vector<double>{10, 9}));
  // The reader shows nothing; its caller shows why each refused field has no box.
  EXPECT_TRUE(boxes_.empty());
  // One box is shown per refused field, in field order, each titled with the field's name. The
  // text says why that field has no box.
  kv::stats::descriptive::BOXALERTS(b);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text, "Sample number is too small!");
  EXPECT_EQ(boxes_[0].title, "B");
  EXPECT_EQ(boxes_[1].text, "No record for statistics");
  EXPECT_EQ(boxes_[1].title, "D");
  // After the read, the shared list of chosen fields still names all four, the refused ones
  // included, and the count agrees with it.
  EXPECT_EQ(kv::common::AVAR, (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(kv::common::VAR_NUM, 4);
  // The reader returns the pointer to record 3, where it was set before the call.
  EXPECT_EQ(area.RecNo(), 3);
  // Reading the box-plot figures leaves no index file in the folder.
  EXPECT_TRUE(StrayIndexes().empty());
}

}  // namespace
}  // namespace kv::stats::testing
