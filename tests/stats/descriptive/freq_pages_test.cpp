// Frequency tables: whole pages in both languages on the fixture table D, the charts they hand over,
// and the refusals that leave no page and the table as it was. The counts and percentages were checked
// against R: table(), prop.table() and table(cut(..., right = FALSE)) (see dist_compute_test.cpp).
#include "tests/stats/descriptive/dist_tables.h"

#include "platform/xbase/order_list.h"
#include "stats/descriptive/freq.h"

namespace kv::stats::testing {
namespace {

// clang-format off
const TPageCase kFreqPages[] = {
    {"Freq", 2, {"G", "L"}, "", R"PAGE(                                 F R E Q U E N C Y

Variable: G
------------------------------------------------------------------------------------

 Group                   Frequency           Relative  F            Cumulative

  Missing                    1                  0.0769                   1
  A                          2                  0.1538                   3
  남자                       5                  0.3846                   8
  여자                       5                  0.3846                  13


Variable: L
------------------------------------------------------------------------------------

 Group                   Frequency           Relative  F            Cumulative

  F                          5                  0.3846                   5
  T                          8                  0.6154                  13





)PAGE"},
    {"Freq", 1, {"G"}, "", R"PAGE(                                   빈  도  분  석

변 수 명: G
------------------------------------------------------------------------------------

집   단                  빈    도            상 대 빈 도           누 적 빈 도

  Missing                    1                  0.0769                   1
  A                          2                  0.1538                   3
  남자                       5                  0.3846                   8
  여자                       5                  0.3846                  13





)PAGE"},
    {"Freq2", 2, {"G", "H"}, "5", R"PAGE(                             Cross Tabulation

Observed: Number / Total % / Row % / Column %

Variables: Row - G     Column - H

Row | Col  |         a|         b|    Total  
-----------+----------+----------+-----------
         A |         1|         1|         2
           |      9.09|      9.09|
           |     50.00|     50.00|
           |     16.67|     20.00|
-----------+----------+----------+-----------
      남자 |         3|         2|         5
           |     27.27|     18.18|
           |     60.00|     40.00|
           |     50.00|     40.00|
-----------+----------+----------+-----------
      여자 |         2|         2|         4
           |     18.18|     18.18|
           |     50.00|     50.00|
           |     33.33|     40.00|
-----------+----------+----------+-----------
  Total    |         6|         5|        11





)PAGE"},
    {"Freq2", 1, {"G", "H"}, "3", R"PAGE(                              교 차 분 할 표

관찰값: 수 / 퍼센트(행)

변수명: 행 - G     열 - H

행 | 열    |         a|         b|    합 계  
-----------+----------+----------+-----------
         A |         1|         1|         2
           |     50.00|     50.00|
-----------+----------+----------+-----------
      남자 |         3|         2|         5
           |     60.00|     40.00|
-----------+----------+----------+-----------
      여자 |         2|         2|         4
           |     50.00|     50.00|
-----------+----------+----------+-----------
  합 계    |         6|         5|        11





)PAGE"},
    {"Freq3", 2, {"H", "K", "G"}, "2", R"PAGE(                             Cross Tabulation

By Group :G = A

Observed: Number / Total %

Variables: Row - H     Column - K

Row | Col  |         p|         q|    Total  
-----------+----------+----------+-----------
         a |         0|         1|         1
           |      0.00|     50.00|
-----------+----------+----------+-----------
         b |         0|         1|         1
           |      0.00|     50.00|
-----------+----------+----------+-----------
  Total    |         0|         2|         2


By Group :G = 남자

Observed: Number / Total %

Variables: Row - H     Column - K

Row | Col  |         p|         q|    Total  
-----------+----------+----------+-----------
         a |         2|         1|         3
           |     40.00|     20.00|
-----------+----------+----------+-----------
         b |         1|         1|         2
           |     20.00|     20.00|
-----------+----------+----------+-----------
  Total    |         3|         2|         5


By Group :G = 여자

Observed: Number / Total %

Variables: Row - H     Column - K

Row | Col  |         p|         q|    Total  
-----------+----------+----------+-----------
         a |         2|         0|         2
           |     50.00|      0.00|
-----------+----------+----------+-----------
         b |         1|         1|         2
           |     25.00|     25.00|
-----------+----------+----------+-----------
  Total    |         3|         1|         4





)PAGE"},
    {"Freq3", 1, {"H", "K", "G"}, "4", R"PAGE(                              교 차 분 할 표

분류 집단: G = A

관찰값: 수 / 퍼센트(열)

변수명: 행 - H     열 - K

행 | 열    |         p|         q|    합 계  
-----------+----------+----------+-----------
         a |         0|         1|         1
           |      0.00|     50.00|
-----------+----------+----------+-----------
         b |         0|         1|         1
           |      0.00|     50.00|
-----------+----------+----------+-----------
  합 계    |         0|         2|         2


분류 집단: G = 남자

관찰값: 수 / 퍼센트(열)

변수명: 행 - H     열 - K

행 | 열    |         p|         q|    합 계  
-----------+----------+----------+-----------
         a |         2|         1|         3
           |     66.67|     50.00|
-----------+----------+----------+-----------
         b |         1|         1|         2
           |     33.33|     50.00|
-----------+----------+----------+-----------
  합 계    |         3|         2|         5


분류 집단: G = 여자

관찰값: 수 / 퍼센트(열)

변수명: 행 - H     열 - K

행 | 열    |         p|         q|    합 계  
-----------+----------+----------+-----------
         a |         2|         0|         2
           |     66.67|      0.00|
-----------+----------+----------+-----------
         b |         1|         1|         2
           |     33.33|     100.0|
-----------+----------+----------+-----------
  합 계    |         3|         1|         4





)PAGE"},
    {"FreqClass", 2, {"X"}, "3 1.5 1000000", R"PAGE(                            F R E Q U E N C Y


Variable: X
--------------------------------------------------------------------------

 Class             Frequency           Relative  F            Cumulative

<  1000000.00           0                  0.0000                   0
<  1000001.50           2                  0.1667                   2
<  1000003.00           6                  0.5000                   8
<  1000004.50           3                  0.2500                  11
<  1000006.00           1                  0.0833                  12




)PAGE"},
    {"FreqClass", 1, {"X"}, "3 1.5 1000000", R"PAGE(                           빈    도    분    석


변 수 명: X
--------------------------------------------------------------------------

계   급            빈    도            상 대 빈 도           누 적 빈 도

<  1000000.00           0                  0.0000                   0
<  1000001.50           2                  0.1667                   2
<  1000003.00           6                  0.5000                   8
<  1000004.50           3                  0.2500                  11
<  1000006.00           1                  0.0833                  12




)PAGE"},
};
// clang-format on

class FreqPages : public DistTables {};

TEST_F(FreqPages, WholePagesInBothLanguages) {
  ExpectPages(kFreqPages);
}

// Each line below reads one chart argument by index: aArgs[0] holds the variable names, aArgs[1]
// the group labels of each variable and aArgs[2] their counts. Index 2 of G's counts is 남자, the
// third group after Missing and A on the page, whose frequency there is 5.
TEST_F(FreqPages, ChartsGetTheCountsThePageShows) {
  OpenD();
  Reply({"G"});
  ASSERT_TRUE(Dispatch("Freq"));
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_BAR1");
  ASSERT_EQ(charts_[0].aArgs.size(), 3u);
  EXPECT_EQ(charts_[0].aArgs[0].Items()[0].Str(), "G");
  EXPECT_EQ(charts_[0].aArgs[1].Items()[0].Items()[0].Str(), "Missing");
  EXPECT_EQ(charts_[0].aArgs[2].Items()[0].Items()[2].Num(), 5);  // 남자

  // charts_ is emptied before each command so that every size check counts only that command's
  // charts.
  charts_.clear();
  Reply({"G", "H"}, "1");
  ASSERT_TRUE(Dispatch("Freq2"));
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_BAR2");
  // aArgs[4] row 1, column 0 is the 남자 row under column a, the 3 shown in the cross tables above.
  // aArgs[5] is empty for a plain cross table, while Freq3 puts its group label in the same slot.
  EXPECT_EQ(charts_[0].aArgs[4].Items()[1].Items()[0].Num(), 3);  // 남자 x a
  EXPECT_EQ(charts_[0].aArgs[5].Str(), "");

  charts_.clear();
  Reply({"H", "K", "G"}, "1");
  ASSERT_TRUE(Dispatch("Freq3"));
  // With G as the third variable, Freq3 draws one chart for each of A, 남자 and 여자 in that order, so
  // index 1 is 남자.
  ASSERT_EQ(charts_.size(), 3u);  // one per group value
  EXPECT_EQ(charts_[1].aArgs[2].Items()[0].Str(), "H = a");
  // The group label is held in CP949 and is converted to UTF-8 here so it can be compared with the
  // literal.
  EXPECT_EQ(kv::sys::Cp949ToUtf8(charts_[1].aArgs[5].Str()), "G = 남자");

  charts_.clear();
  // In this answer, 1.5 is the class width and 1000000 is the start, as the page's class bounds
  // 1000000.00, 1000001.50 and so on show.
  Reply({"X"}, "3 1.5 1000000");
  ASSERT_TRUE(Dispatch("FreqClass"));
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_HISTOGRAM");
  // Five classes, one for each row of the FreqClass page, including the empty first class below
  // 1000000.
  EXPECT_EQ(charts_[0].aArgs[1].Items().size(), 5u);
  // {minimum, maximum, mean, SD, width}; R: x <- c(1000001.5, 1000003.25, 1000001.5, 1000002.75, 1000004,
  //   1000000.5, 1000002, 1000001.5, 1000005.5, 1000003, 1000000.25, 1000002.5); mean(x) -> 1000002.354167
  EXPECT_NEAR(charts_[0].aArgs[2].Items()[2].Num(), 1000002.3542, 1e-4);
  // The width is the 1.5 typed in the answer, not a computed value, so it is compared exactly.
  EXPECT_EQ(charts_[0].aArgs[2].Items()[4].Num(), 1.5);
}

// FREQ is called directly here rather than through Dispatch. Chart numbers 0, 1 and 2 must pick
// the bar, pie and line builders. Each must draw one chart without writing any page, and the first
// request must carry that chart's keyword.
TEST_F(FreqPages, GraphsMenuChartsWithoutAPage) {
  struct Case {
    int chart;
    const char* builder;
    const char* keyword;
  };
  for (const Case& c : std::vector<Case>{{0, "XL_BAR1", "freq"}, {1, "XL_PIE", "one x2"}, {2, "XL_LINE", "one x2"}}) {
    SCOPED_TRACE(c.builder);
    // D is reopened and charts_ and requests_ are emptied on every pass, so each case is checked
    // on its own output.
    OpenD();
    charts_.clear();
    requests_.clear();
    Reply({"H"});
    EXPECT_TRUE(kv::stats::descriptive::FREQ(false, c.chart));
    EXPECT_TRUE(pages_.empty());
    ASSERT_EQ(charts_.size(), 1u);
    EXPECT_EQ(charts_[0].cBuilder, c.builder);
    ASSERT_FALSE(requests_.empty());
    EXPECT_EQ(requests_[0].cKeyword, c.keyword);
    // H: one empty value, a 6, b 6.
    EXPECT_EQ(charts_[0].aArgs[2].Items()[0].Items()[1].Num(), 6);
  }
}

// Twelve character fields C1 to C12 share two rows of "v". Freq must split them into bar charts of
// at most ten variables: one chart with ten names and one with the remaining two.
TEST_F(FreqPages, MoreThanTenVariablesDrawABarChartPerTen) {
  std::string spec;
  std::vector<std::string> row, vars;
  for (int i = 1; i <= 12; ++i) {
    // Builds C1:C:2:0,C2:C:2:0,... with a comma only before the second and later fields.
    spec += (i > 1 ? "," : "") + std::string("C") + std::to_string(i) + ":C:2:0";
    row.push_back("v");
    vars.push_back("C" + std::to_string(i));
  }
  Table(spec, {row, row});
  Reply(vars);
  ASSERT_TRUE(Dispatch("Freq"));
  ASSERT_EQ(charts_.size(), 2u);
  EXPECT_EQ(charts_[0].aArgs[0].Items().size(), 10u);
  EXPECT_EQ(charts_[1].aArgs[0].Items().size(), 2u);
}

TEST_F(FreqPages, TheClassDialogKeepsItsEntriesForTheNextRun) {
  OpenD();
  Reply({"X"}, "3 1.5 1000000");
  ASSERT_TRUE(Dispatch("FreqClass"));
  const std::string first = Page();
  // Emptying pages_ makes Page() below read only the second run.
  pages_.clear();
  Reply({"X"});  // accepted as the dialog shows it
  ASSERT_TRUE(Dispatch("FreqClass"));
  EXPECT_EQ(Page(), first);
}

// Every refusal must show exactly one message box and produce no page. It must also put the record
// pointer back where it was, leave no order open on the area and leave no stray index behind.
TEST_F(FreqPages, RefusalsLeaveNoPageAndTheTableAsItWas) {
  struct Case {
    const char* what;
    const char* key;
    std::vector<std::string> vars;
    const char* answer;
    const char* message;
  };
  // The typed-classes case asks for 4096 classes with width 1 and is refused with the same
  // too-large message as the two width cases.
  const std::vector<Case> cases{
      // A width of 0 would never reach the maximum; a width of 1e-6 over a range of 5 needs millions of classes.
      {"zero width", "FreqClass", {"X"}, "3 0 1000000", "Sample number is too large!"},
      {"tiny width", "FreqClass", {"X"}, "3 0.000001 1000000", "Sample number is too large!"},
      {"typed classes", "FreqClass", {"X"}, "4096 1 1000000", "Sample number is too large!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kv::xbase::TWorkArea& area = OpenD();
    // The pointer is moved to record 5 first so that the check after the refusal shows it was not
    // left elsewhere.
    area.GoTo(5);
    boxes_.clear();
    Reply(c.vars, c.answer);
    EXPECT_FALSE(Dispatch(c.key));
    EXPECT_TRUE(pages_.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.message);
    EXPECT_EQ(area.RecNo(), 5);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
    EXPECT_TRUE(StrayIndexes().empty());
  }
  // One value, and every value missing.
  for (const std::vector<std::vector<std::string>>& rows :
       std::vector<std::vector<std::vector<std::string>>>{{{"5"}, {"0"}}, {{"0"}, {"0"}}}) {
    // Both two-row numeric tables get the same answer and must be refused with the too-small
    // message, not the too-large one.
    Table("X:N:8:2", rows);
    boxes_.clear();
    Reply({"X"}, "1 1 0");
    EXPECT_FALSE(Dispatch("FreqClass"));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Sample number is too small!");
  }
  // No numeric field to offer.
  Table("G:C:4:0", {{"a"}});
  boxes_.clear();
  EXPECT_FALSE(Dispatch("FreqClass"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "No fields to select");
  EXPECT_TRUE(pages_.empty());
}

// The first table has 4096 distinct G values, and Freq must accept it. Adding one row with an
// empty G makes 4097 keys, and both Freq and Freq2 must then refuse under the "Statistical Error"
// title.
TEST_F(FreqPages, MoreThan4096DistinctValuesAreRefused) {
  // 4096 values and the empty one: 4097 keys, one too many (4096 alone pass).
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 4096; ++i) rows.push_back({std::to_string(i), "x"});
  Table("G:C:6:0,H:C:2:0", rows);
  Reply({"G"});
  EXPECT_TRUE(Dispatch("Freq"));
  // The passing run's page and charts are discarded so the final checks see only the two refused
  // runs.
  pages_.clear();
  charts_.clear();
  rows.push_back({"", "x"});
  Table("G:C:6:0,H:C:2:0", rows);
  for (const char* key : {"Freq", "Freq2"}) {
    boxes_.clear();
    // Freq needs only G, while Freq2 also needs a column variable, H, which is "x" on every row
    // and so adds just one column.
    Reply(std::string(key) == "Freq" ? std::vector<std::string>{"G"} : std::vector<std::string>{"G", "H"}, "1");
    EXPECT_FALSE(Dispatch(key)) << key;
    ASSERT_EQ(boxes_.size(), 1u) << key;
    EXPECT_EQ(boxes_[0].text, "Sample number is too large!");
    EXPECT_EQ(boxes_[0].title, "Statistical Error");
  }
  // Neither refused run may leave a page or a chart behind.
  EXPECT_TRUE(pages_.empty());
  EXPECT_TRUE(charts_.empty());
}

// Record 1 is deleted under a record lock and committed, and the pointer is returned to the top
// before the run. Freq must then skip the deleted record.
TEST_F(FreqPages, DeletedRecordsAreNotCounted) {
  kv::xbase::TWorkArea& area = OpenD();
  area.GoTo(1);
  ASSERT_TRUE(area.RLock());
  area.Delete();
  area.Commit();
  area.GoTop();
  Reply({"G"});
  ASSERT_TRUE(Dispatch("Freq"));
  // Twelve records shown: the relative frequencies add up to 1 (4/12 for 남자, 5/12 for 여자).
  EXPECT_NE(Page().find("  남자                       4                  0.3333                   7"), std::string::npos);
  // 여자 keeps its 5 records, but its share becomes 5/12 = 0.4167, and its cumulative ends at 12
  // instead of 13.
  EXPECT_NE(Page().find("  여자                       5                  0.4167                  12"), std::string::npos);
}

}  // namespace
}  // namespace kv::stats::testing
