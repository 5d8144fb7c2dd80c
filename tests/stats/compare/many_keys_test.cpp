// The many-sample keys run from the menu: whole pages in both languages from the shared table (every
// figure checked against R beside it), the charts they hand over, and the refusals of bad input with the
// table, its indexes, record and folder as they were.
#include "platform/xbase/order_list.h"
#include "shell/headless/dispatcher.h"
#include "stats/core/chart_seam.h"
#include "tests/stats/compare/many_fixture.h"

namespace kv::stats::compare::testing {
namespace {

// R, for every page below (the table of many_fixture.h, -9 read as NA):
//   Y <- 1e6 + c(1.25,3.50,2.75,NA,4.00,3.50,5.25,1.00,6.50,3.50,2.00,7.75,4.50,5.00,0.50,6.00)
//   Z <- c(1.25,3.50,2.75,4.00,NA,3.50,5.25,1.00,6.50,3.50,2.00,7.75,4.50,5.00,0.50,6.00) * 1e-6
//   U <- c(5,7,4.5,6,8,6,9.5,5,7.5,6.5,5.5,10,7,8,4,8.5); V <- c(6.5,7,6,NA,8.5,7.5,9,5.5,8,6.5,7,9.5,7.5,8,5,7)
//   G <- c("남","여","아이","남","여","남","아이","남","아이","여","","아이","여","아이","남","여")
// Kruskal-Wallis of Y by G: kruskal.test -> Hc 7.235033, p 0.02684927; uncorrected H 7.171429; Dunn
//   min(1, round(2*pnorm(-z), 4) * 3) -> 0.1917, 0.0252, 1; KW_SCORE(4, 5, 5) 5.6429.
// Kruskal-Wallis of Y, U, V: H 30.0438, Hc 30.14232, p 2.8e-07; Dunn 0, 0, 1.
// Jonckheere of Z by G by hand: J 54, Z 2.51782218821, round(2*pnorm(-Z), 4) / 2 -> 0.0059;
//   JK_SCORE(4, 5, 5) 47.
// Friedman of U, V, Y (15 complete records): Fr 23.7, friedman.test -> 24.94737, p 3.8e-06; comparisons
//   0.8199, 0, 0.0012.
// Kendall's W of U, V, Z (14 complete records): W 0.9177045, m(n-1)W 35.79048, friedman.test(t(X)) ->
//   36.13462, Wc 0.9265286, p 0.0005654573; KDW_SCORE(3, 14) 0.214.
const std::string kKwGroupedEn = R"(                           Kruskal-Wallis Test

    Number
         4  G = 남
         5  G = 여
         5  G = 아이
       ----
        14    Total


[Small Samples]

Statistic: Kruskal-Wallis H = 7.24
Significance (0.05): Kruskal-Wallis H = 5.64            P Value: P  < 0.05

Decision: The difference between group distribution(medians) is significant.


[Large Samples]

Statistic: x²= 7.17                      After Correction x²= 7.24
Significance (0.05): x²= 5.99                      P Value: P = 0.0268

Decision: The difference between group distribution(medians) is significant.


Dunn's Multiple Comparison

Groups   : 남         여         아이      
남        
여         0.1917    
아이       0.0252*    1.0000    

* Mark: Probability P < 0.05





)";
// Korean twin of kKwGroupedEn, with the same figures. Only the labels and the padding before the
// probability differ. The counts come from the shared table: 남 has five records but record 4 holds
// Y = -9, so it gives 4 values. 여 and 아이 give 5 each. The record with an empty G is not counted,
// so the total is 14.
const std::string kKwGroupedKo = R"(                           Kruskal-Wallis Test

    자료수
         4  G = 남
         5  G = 여
         5  G = 아이
       ----
        14    합 계


[소표본 정밀검정]

통 계 량: Kruskal-Wallis H = 7.24
유의수준 (α= 0.05): Kruskal-Wallis H = 5.64            확  률: P  < 0.05

결    론: 비교 집단 분포(중앙값) 간에 통계적으로 유의한 차이가 있습니다.


[대표본 근사검정]

통 계 량: x²= 7.17                      동순위 교정후: x²= 7.24
유의수준 (α= 0.05): x²= 5.99                  확  률: P = 0.0268

결    론: 비교 집단 분포(중앙값) 간에 통계적으로 유의한 차이가 있습니다.


Dunn 다중비교표

집 단 명 : 남         여         아이      
남        
여         0.1917    
아이       0.0252*    1.0000    

* 표시: 검정확률 P < 0.05





)";

// Y, U and V compared as three groups, listed in the Dunn matrix as 1, 2 and 3. Y and V each lose
// record 4 to -9, which gives 15, 16 and 15, for 46 in all. Only the large-sample section is
// printed here. P = 0.0000 is p = 2.8e-07 at four decimals.
const std::string kKwVariablesEn = R"(                           Kruskal-Wallis Test

    Number
        15  Y
        16  U
        15  V
       ----
        46    Total


[Large Samples]

Statistic: x²= 30.04                     After Correction x²= 30.14
Significance (0.05): x²= 5.99                      P Value: P = 0.0000

Decision: The difference between group distribution(medians) is significant.


Dunn's Multiple Comparison

Groups   : 1          2          3         
1         
2          0.0000*   
3          0.0000*    1.0000    

* Mark: Probability P < 0.05





)";
// Korean twin of kKwVariablesEn, with the same counts and matrix.
const std::string kKwVariablesKo = R"(                           Kruskal-Wallis Test

    자료수
        15  Y
        16  U
        15  V
       ----
        46    합 계


[대표본 근사검정]

통 계 량: x²= 30.04                     동순위 교정후: x²= 30.14
유의수준 (α= 0.05): x²= 5.99                  확  률: P = 0.0000

결    론: 비교 집단 분포(중앙값) 간에 통계적으로 유의한 차이가 있습니다.


Dunn 다중비교표

집 단 명 : 1          2          3         
1         
2          0.0000*   
3          0.0000*    1.0000    

* 표시: 검정확률 P < 0.05





)";

// Z by G. Record 4 now counts for 남 (its Z is present) and record 5 drops from 여 (its Z is -9), so
// the counts read 5, 4, 5. J = 54 exceeds the small-sample bound 47. The large-sample P is half
// the two-sided 0.0118, which gives 0.0059. Values near 1e-6 still rank as they do at ordinary
// scale.
const std::string kJkGroupedEn = R"(                         Jonckheer-Terpstra Test

    Number
         5  G = 남
         4  G = 여
         5  G = 아이
       ----
        14    Total


[Small Samples]

Statistic: Jonckheere J = 54.00
Significance (0.05): J = 47.00           P Value: P  < 0.05

Decision: At least one median is different than one earlier in the sequence


[Large Samples]

Statistic: Jonckheere J = 54              Zj = 2.5178
Significance (0.05): Z = 1.6450          P Value: P = 0.0059

Decision: At least one median is greater than one earlier in the sequence





)";
// Korean twin of kJkGroupedEn.
const std::string kJkGroupedKo = R"(                         Jonckheer-Terpstra Test

    자료수
         5  G = 남
         4  G = 여
         5  G = 아이
       ----
        14    합 계


[소표본 정밀검정]

통 계 량: Jonckheere J = 54.00
유의수준 (α= 0.05): J = 47.00           확  률: P  < 0.05

결    론: 적어도 한 집단의 중앙값이 순차적으로 이전의 집단과 동일하지 않습니다.


[대표본 근사검정]

통 계 량: Jonckheere J = 54              Zj = 2.5178
유의수준 (α= 0.05): Z = 1.6450          확  률: P = 0.0059

결    론: 적어도 한 집단의 중앙값이 순차적으로 이전의 집단보다 큽니다.





)";

// Blocks are the 15 records complete in U, V and Y, since record 4 lacks V and Y. Y is near 1e6
// and ranks highest in every block, so Y against U prints 0.0000. 23.7000 is the plain statistic
// and 24.9474 the tie-corrected one. The Variable line names only the first and last variables.
const std::string kFriedmanEn = R"(                              Friedman test


Friedman Two Way ANOVA

Variable: U To Y

Sample N: 15


[Large Samples]

Statistic: x²= 23.7000                After Correction x²= 24.9474
Significance (0.05): x²= 5.99       P Value: P = 0.0000

Decision: The difference between group distribution(medians) is significant.


Friedman's Multiple Comparison

Groups   : U          V          Y         
U         
V          0.8199    
Y          0.0000*    0.0012*   

* Mark: Probability P < 0.05




)";
// Korean twin of kFriedmanEn.
const std::string kFriedmanKo = R"(                              Friedman test


Friedman Two Way ANOVA

변 수 명: U 부터 Y

표본크기: 15


[대표본 근사검정]

통 계 량: x²= 23.7000                동순위 교정후: x²= 24.9474
유의수준 (α= 0.05): x²= 5.99       확  률: P = 0.0000

결    론: 비교 집단 분포(중앙값) 간에 통계적으로 유의한 차이가 있습니다.


Friedman 다중비교표

집 단 명 : U          V          Y         
U         
V          0.8199    
Y          0.0000*    0.0012*   

* 표시: 검정확률 P < 0.05




)";

// 14 complete records, because record 4 lacks V and record 5 lacks Z. The W printed is the
// tie-corrected 0.9265, not 0.9177. 35.7905 = 3·13·0.9177, and 22.36 is the 0.05 chi-square bound
// for 13 df. The small-sample bound 0.214 is KDW_SCORE(3, 14).
const std::string kKendallWEn = R"(                 Kendall Coefficient of Concordance Test


Variable: U To Z

Sample N: 14


Statistic: W = 0.9265

[Small Samples]

Significance (0.05): W = 0.214       P Value: P  < 0.05

Decision: There is statistically significant agreement among variables

[Large Samples]

Statistic: x²= 35.7905               After Correction x²= 36.1346
Significance (0.05): x²= 22.36      P Value: P = 0.0006

Decision: There is statistically significant agreement among variables





)";
// Korean twin of kKendallWEn.
const std::string kKendallWKo = R"(                 Kendall Coefficient of Concordance Test


변 수 명: U 부터 Z

표본크기: 14


통 계 량: W = 0.9265

[소표본 정밀검정]

유의수준 (α= 0.05): W = 0.214       확  률: P  < 0.05

결    론: 변수들간에 유의한 연관성(일치)이 있습니다.

[대표본 근사검정]

통 계 량: x²= 35.7905               동순위 교정후: x²= 36.1346
유의수준 (α= 0.05): x²= 22.36      확  률: P = 0.0006

결    론: 변수들간에 유의한 연관성(일치)이 있습니다.





)";

// Adds a capture of chart calls to the menu fixture. Run drives a key the way the menu does, so
// each test checks both the page and the charts a key hands over.
class ManyKeysTest : public ManyFixture {
 protected:
  // Runs the key on the table with the dialog's answer; the page shown ("(no page)" when none).
  std::string Run(const std::string& cKey, const std::vector<std::string>& vars, const std::string& answer = "") {
    // Cleared first so that a page left by an earlier run is never returned for a key that showed
    // none.
    pages_.clear();
    Reply(vars, answer);
    kv::shell::TStatTable t;
    t.cAlias = "T";
    kv::shell::STATON(cKey, t);
    return pages_.empty() ? "(no page)" : Page();
  }
  // The seam is set after the fixture's own SetUp, and every chart call from then on is appended
  // to charts_.
  void SetUp() override {
    ManyFixture::SetUp();
    SetChartSeam([this](const TChartCall& c) { charts_.push_back(c); });
  }
  // The seam's lambda captures this, so it is reset before teardown and a later chart call can't
  // reach a finished fixture.
  void TearDown() override {
    SetChartSeam(nullptr);
    ManyFixture::TearDown();
  }
  // Chart calls in the order made; never cleared between runs within a test.
  std::vector<TChartCall> charts_;
};

TEST_F(ManyKeysTest, RankTestPagesInBothLanguages) {
  struct Case {
    const char* key;
    std::vector<std::string> vars;
    const char* answer;
    // References to the namespace-level pages, which outlive the cases.
    const std::string &english, &korean;
  };
  // The two grouped keys take a value variable, G, and the group values to keep. The empty G value
  // is not among them. KW 1, FM and KDW take the variables themselves as samples.
  const std::vector<Case> cases = {
      {"KW 2", {"Y", "G"}, "남 여 아이", kKwGroupedEn, kKwGroupedKo},
      {"KW 1", {"Y", "U", "V"}, "", kKwVariablesEn, kKwVariablesKo},
      {"JK 2", {"Z", "G"}, "남 여 아이", kJkGroupedEn, kJkGroupedKo},
      {"FM", {"U", "V", "Y"}, "", kFriedmanEn, kFriedmanKo},
      {"KDW", {"U", "V", "Z"}, "", kKendallWEn, kKendallWKo},
  };
  // ManyTable sets -9 as the missing code before building the table.
  kv::xbase::TWorkArea& area = ManyTable();
  // Record 7 is neither first nor last, so a key that moved the record pointer and failed to
  // restore it would fail the checks below.
  area.GoTo(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    InBothLanguages(c.english, c.korean, [&] { return Run(c.key, c.vars, c.answer); });
    // Checked after both languages, since each key runs twice.
    EXPECT_EQ(area.RecNo(), 7);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
  }
  // Across all ten runs no message box appeared.
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(StrayIndexes().empty());
}

// Box-plot handover of the grouped key: statistics, group names and a third number argument.
TEST_F(ManyKeysTest, RankTestsHandTheBoxPlotTheirSamples) {
  ManyTable();
  Run("KW 2", {"Y", "G"}, "남 여 아이");
  ASSERT_EQ(charts_.size(), 1u);
  const TChartCall& c = charts_[0];
  EXPECT_EQ(c.cBuilder, "XL_BOXPLOT");
  ASSERT_EQ(c.aArgs.size(), 3u);
  // {minima, first quartiles, medians, third quartiles, maxima} per group.
  // R: quantile(1e6 + c(1.25, 3.5, 1, 0.5), c(.25, .5, .75), type = 2) -> 1000000.75 1000001.125 1000002.375
  // R: quantile(1e6 + c(2.75, 5.25, 6.5, 7.75, 5), c(0, .25, .5, .75, 1), type = 2)
  //    -> 1000002.75 1000005 1000005.25 1000006.5 1000007.75
  const auto& stats = c.aArgs[0].Items();
  // One list each for minima, first quartiles, medians, third quartiles and maxima, each holding
  // one value per group.
  ASSERT_EQ(stats.size(), 5u);
  // Group 남 holds 0.5, 1, 1.25 and 3.5 (record 4 is missing). Under R's type 2 with n = 4, p = .25
  // falls on a boundary, so Q1 is the mean of 0.5 and 1, which is 0.75. The median is the mean of
  // 1 and 1.25, which is 1.125. Q3 is the mean of 1.25 and 3.5, which is 2.375, each plus 1e6.
  EXPECT_DOUBLE_EQ(stats[1].Items()[0].Num(), 1000000.75);
  EXPECT_DOUBLE_EQ(stats[2].Items()[0].Num(), 1000001.125);
  EXPECT_DOUBLE_EQ(stats[3].Items()[0].Num(), 1000002.375);
  std::vector<double> third;
  // The third group, 아이, read across all five lists: sorted 2.75, 5, 5.25, 6.5, 7.75. With n = 5,
  // Q1 takes x2 = 5 and Q3 takes x4 = 6.5.
  for (const auto& s : stats) third.push_back(s.Items()[2].Num());
  EXPECT_EQ(third, (std::vector<double>{1000002.75, 1000005, 1000005.25, 1000006.5, 1000007.75}));
  // Group names arrive in CP949, so they are converted before comparing with the UTF-8 literal.
  EXPECT_EQ(kv::sys::Cp949ToUtf8(c.aArgs[1].Items()[2].Str()), "아이");
  EXPECT_EQ(c.aArgs[2].Num(), 2);
  // The fields name the boxes of the variables form.
  Run("FM", {"U", "V", "Y"});
  // Run does not clear charts_, so the Friedman chart is the second entry.
  ASSERT_EQ(charts_.size(), 2u);
  EXPECT_EQ(charts_[1].aArgs[1].Items()[2].Str(), "Y");
}

TEST_F(ManyKeysTest, BadInputLeavesNoPageAndTheTableAsItWas) {
  struct Case {
    const char* what;
    const char* key;
    // Each case builds its own four-field table from these rows.
    std::vector<std::vector<std::string>> rows;  // Y, Z, W, G
    std::vector<std::string> vars;
    const char* answer;
    const char* box;
  };
  // Each case falls short in a different way. There are two values in all, group c has no value,
  // every value is missing, or JK has five values. FM has two complete blocks, or no complete
  // record, which gets its own message. KDW has a single complete record.
  const std::vector<Case> cases = {
      {"two values in all", "KW 2", {{"1", "1", "1", "a"}, {"2", "2", "2", "b"}, {"-9", "3", "3", "c"}},
       {"Y", "G"}, "a b c", "Sample number is too small!"},
      {"a group without a value", "KW 2",
       {{"1", "1", "1", "a"}, {"2", "2", "2", "b"}, {"-9", "3", "3", "c"}, {"4", "4", "4", "a"}, {"5", "5", "5", "b"}},
       {"Y", "G"}, "a b c", "Sample number is too small!"},
      {"every value missing", "KW 1", {{"-9", "-9", "-9", "a"}, {"-9", "-9", "-9", "b"}, {"-9", "-9", "-9", "c"}},
       {"Y", "Z", "W"}, "", "Sample number is too small!"},
      {"five values", "JK 2", {{"1", "1", "1", "a"}, {"2", "2", "2", "a"}, {"3", "3", "3", "b"}, {"4", "4", "4", "b"},
       {"5", "5", "5", "c"}}, {"Y", "G"}, "a b c", "Sample number is too small!"},
      {"two blocks of three", "FM", {{"1", "2", "3", "a"}, {"2", "3", "1", "a"}, {"-9", "3", "1", "a"}},
       {"Y", "Z", "W"}, "", "Sample number is too small!"},
      {"no complete record", "FM", {{"-9", "2", "3", "a"}, {"2", "-9", "1", "a"}, {"1", "3", "-9", "a"}},
       {"Y", "Z", "W"}, "", "No record for statistics"},
      {"one object", "KDW", {{"1", "2", "3", "a"}, {"-9", "3", "1", "a"}}, {"Y", "Z", "W"}, "",
       "Sample number is too small!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before each Table, since the table is rebuilt per case.
    kv::common::SYS_MIS = -9;
    kv::xbase::TWorkArea& area = Table("Y:N:6:1,Z:N:6:1,W:N:6:1,G:C:4", c.rows);
    // Every case has at least two records, so record 2 exists and any move away from it shows.
    area.GoTo(2);
    // Cleared so that each case counts only its own alert.
    boxes_.clear();
    EXPECT_EQ(Run(c.key, c.vars, c.answer), "(no page)");
    // Exactly one alert per refusal, with its message and the title checked.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.box);
    EXPECT_EQ(boxes_[0].title, "Statistical Error");
    EXPECT_EQ(area.RecNo(), 2);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
    EXPECT_TRUE(StrayIndexes().empty());
  }
}

}  // namespace
}  // namespace kv::stats::compare::testing
