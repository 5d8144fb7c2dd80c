// Whole pages of the cross-tabulation engine in both languages, built from a table as its callers build
// them: chi-square with Yates and the association measures, a larger table with its decision, the
// Cochran rule, Fisher's test, the G test, the two trend pages, the nominal correlation, McNemar and the
// exact binomial test. Every fixture has a record with an empty row value and one with an empty column
// value, which fall in no cell. The refusals leave the table, its indexes and its record as they were.
#include "platform/xbase/order_list.h"
#include "stats/core/crosstab.h"
#include "tests/stats/core/run_fixture.h"
#include "tests/stats/core/crosstab_pages.h"

namespace kv::stats::testing {
namespace {

struct TXCase {
  const char* cName;
  const char* cMode;   // "N" independent, "Y" paired
  const char* cLabel;  // "Nominal Comparison" or "Nominal Correlation"
  const char* cTest;   // the test word
  std::vector<std::string> aRows, aCols;  // category values (UTF-8)
  std::vector<std::vector<int>> aCells;   // counts, row by row
  std::string cEnglish;
  std::string cKorean;
};

// The column variable's name above a table built from a table's fields.
const std::string kOverB = "                 B\n";

// Each fixture's cells, from the rule under the column heads to the rule over the totals: the counts and
// the total, row and column percentages read the same in both languages; the heads and the totals do not.
// The first row carries the row variable's name.
const std::string kCellsYates =
    "-----------+----------+----------+-----------\n"
    "A          |        15|        12|        27\n"
    "       O'K |     36.59|     29.27|\n"
    "           |     55.56|     44.44|\n"
    "           |     75.00|     57.14|\n"
    "-----------+----------+----------+-----------\n"
    "           |         5|         9|        14\n"
    "        한 |     12.20|     21.95|\n"
    "           |     35.71|     64.29|\n"
    "           |     25.00|     42.86|\n"
    "-----------+----------+----------+-----------\n";
const std::string kCells3x3 =
    "-----------+----------+----------+----------+-----------\n"
    "A          |        10|         5|         3|        18\n"
    "         a |     14.29|      7.14|      4.29|\n"
    "           |     55.56|     27.78|     16.67|\n"
    "           |     50.00|     20.00|     12.00|\n"
    "-----------+----------+----------+----------+-----------\n"
    "           |         6|        12|         7|        25\n"
    "         b |      8.57|     17.14|     10.00|\n"
    "           |     24.00|     48.00|     28.00|\n"
    "           |     30.00|     48.00|     28.00|\n"
    "-----------+----------+----------+----------+-----------\n"
    "           |         4|         8|        15|        27\n"
    "         c |      5.71|     11.43|     21.43|\n"
    "           |     14.81|     29.63|     55.56|\n"
    "           |     20.00|     32.00|     60.00|\n"
    "-----------+----------+----------+----------+-----------\n";
const std::string kCellsCochran =
    "-----------+----------+----------+----------+-----------\n"
    "A          |         1|         5|         3|         9\n"
    "         a |      1.64|      8.20|      4.92|\n"
    "           |     11.11|     55.56|     33.33|\n"
    "           |      9.09|     20.00|     12.00|\n"
    "-----------+----------+----------+----------+-----------\n"
    "           |         6|        12|         7|        25\n"
    "         b |      9.84|     19.67|     11.48|\n"
    "           |     24.00|     48.00|     28.00|\n"
    "           |     54.55|     48.00|     28.00|\n"
    "-----------+----------+----------+----------+-----------\n"
    "           |         4|         8|        15|        27\n"
    "         c |      6.56|     13.11|     24.59|\n"
    "           |     14.81|     29.63|     55.56|\n"
    "           |     36.36|     32.00|     60.00|\n"
    "-----------+----------+----------+----------+-----------\n";
const std::string kCellsFisher =
    "-----------+----------+----------+-----------\n"
    "A          |         9|         3|        12\n"
    "         a |     45.00|     15.00|\n"
    "           |     75.00|     25.00|\n"
    "           |     81.82|     33.33|\n"
    "-----------+----------+----------+-----------\n"
    "           |         2|         6|         8\n"
    "         b |     10.00|     30.00|\n"
    "           |     25.00|     75.00|\n"
    "           |     18.18|     66.67|\n"
    "-----------+----------+----------+-----------\n";
const std::string kCellsG =
    "-----------+----------+----------+-----------\n"
    "A          |        12|         5|        17\n"
    "         a |     24.00|     10.00|\n"
    "           |     70.59|     29.41|\n"
    "           |     52.17|     18.52|\n"
    "-----------+----------+----------+-----------\n"
    "           |         7|         9|        16\n"
    "         b |     14.00|     18.00|\n"
    "           |     43.75|     56.25|\n"
    "           |     30.43|     33.33|\n"
    "-----------+----------+----------+-----------\n"
    "           |         4|        13|        17\n"
    "         c |      8.00|     26.00|\n"
    "           |     23.53|     76.47|\n"
    "           |     17.39|     48.15|\n"
    "-----------+----------+----------+-----------\n";
const std::string kCellsTrend =
    "-----------+----------+----------+----------+----------+-----------\n"
    "A          |         5|         9|        14|        20|        48\n"
    "         1 |      4.50|      8.11|     12.61|     18.02|\n"
    "           |     10.42|     18.75|     29.17|     41.67|\n"
    "           |     16.67|     32.14|     51.85|     76.92|\n"
    "-----------+----------+----------+----------+----------+-----------\n"
    "           |        25|        19|        13|         6|        63\n"
    "         2 |     22.52|     17.12|     11.71|      5.41|\n"
    "           |     39.68|     30.16|     20.63|      9.52|\n"
    "           |     83.33|     67.86|     48.15|     23.08|\n"
    "-----------+----------+----------+----------+----------+-----------\n";

// The 3 x 3 fixture's whole cross table in each language, which three pages print above their sections.
const std::string kTable3x3En = kCrossTitleEn + kOverB +
    "Row | Col  |         p|         q|         r|    Total  \n" + kCells3x3 +
    "  Total    |        20|        25|        25|        70\n"
    "\n"
    "\n";
const std::string kTable3x3Ko = kCrossTitleKo + kOverB +
    "행 | 열    |         p|         q|         r|    합 계  \n" + kCells3x3 +
    "  합 계    |        20|        25|        25|        70\n"
    "\n"
    "\n";

// The paired fixtures' tables (rows and columns N and Y), the same in both languages.
const std::string kPairedMcNemar =
    "                    B\n"
    "                    N              Y\n"
    "A                 +-------------+-------------+\n"
    "   N              +        20   +          4  +\n"
    "                  +-------------+-------------+\n"
    "   Y              +        12   +         30  +\n"
    "                  +-------------+-------------+\n";
const std::string kPairedBinomial =
    "                    B\n"
    "                    N              Y\n"
    "A                 +-------------+-------------+\n"
    "   N              +        20   +          6  +\n"
    "                  +-------------+-------------+\n"
    "   Y              +         2   +         30  +\n"
    "                  +-------------+-------------+\n";

// clang-format off
const TXCase kCases[] = {
    // 2 x 2, N = 41, no expected count below 5: Yates' chi-square and the association measures; row values
    // with a quote and Korean text. R: t <- matrix(c(15, 12, 5, 9), 2, byrow = TRUE); E <- chisq.test(t)$expected;
    // by hand sum((abs(t - E) - 0.5)^2 / E) = 0.767071 (= chisq.test(t)$statistic, as no
    // |O - E| is below 0.5), p = 0.381125; x <- chisq.test(t, correct = FALSE)$statistic:
    // sqrt(x / (41 + x)) = 0.184982, sqrt(x / 41) = 0.188231; qchisq(.95, 1) = 3.84.
    {"yates", "N", "Nominal Comparison", "chi2", {"O'K", "한"}, {"x", "y"}, {{15, 12}, {5, 9}},
     kCrossTitleEn + kOverB +
     "Row | Col  |         x|         y|    Total  \n" + kCellsYates +
     "  Total    |        20|        21|        41\n"
     "\n"
     "\n"
     "[ Chi-Square Test ]\n"
     "\n" + kNoSmallCellsEn +
     "\n"
     "Statistic: (Yates Corr) x²= 0.77        Degree F: df = 1\n"
     "Significance (0.05): x²= 3.84           P Value: P = 0.3811\n"
     "\n"
     "Decision: The relation of two variables is NOT significant.\n"
     "\n"
     "\n"
     "[Strength of Association]\n"
     "\n"
     "Contingency Coefficient: C = 0.1850\n"
     "\n"
     "Cramer V: V = 0.1882\n"
     "\n"
     "Decision: The strength of association of two variables is low\n"
     "\n"
     "\n" + kPageEnd,
     kCrossTitleKo + kOverB +
     "행 | 열    |         x|         y|    합 계  \n" + kCellsYates +
     "  합 계    |        20|        21|        41\n"
     "\n"
     "\n"
     "[ Chi-Square Test ]\n"
     "\n" + kNoSmallCellsKo +
     "\n"
     "통계량:  (연속수정)  x²= 0.77        자유도: df = 1\n"
     "유의수준 (α= 0.05): x²= 3.84        확  률: P = 0.3811\n"
     "\n"
     "결  론: 두 변수 (열과 행) 간에 유의한 연관성이 없습니다.\n"
     "\n"
     "\n"
     "[연관성 강도]\n"
     "\n"
     "분할계수: C = 0.1850\n"
     "\n"
     "Cramer V: V = 0.1882\n"
     "\n"
     "결  론: 두 변수 (열과 행) 간에 연관성이 낮습니다.\n"
     "\n"
     "\n" + kPageEnd},
    // 3 x 3 without small expected counts: the decision and the association measures (R calls beside
    // kChiSquare3x3En).
    {"chi3", "N", "Nominal Comparison", "", {"a", "b", "c"}, {"p", "q", "r"}, {{10, 5, 3}, {6, 12, 7}, {4, 8, 15}},
     kTable3x3En + kChiSquare3x3En +
     "\n"
     "\n" + kAssociation3x3En +
     "\n"
     "\n" + kPageEnd,
     kTable3x3Ko + kChiSquare3x3Ko +
     "\n"
     "\n" + kAssociation3x3Ko +
     "\n"
     "\n" + kPageEnd},
    // 5 of 9 expected counts below 5 (56 %): the Cochran rule replaces the decision.
    // R: x <- chisq.test(t, correct = FALSE): X-squared = 5.059426, p = 0.281254, sum(x$expected < 5) = 5,
    // sum(x$expected < 1) = 0; C = 0.276747, V = 0.203644.
    {"cochran", "N", "Nominal Comparison", "chi2", {"a", "b", "c"}, {"p", "q", "r"}, {{1, 5, 3}, {6, 12, 7}, {4, 8, 15}},
     kCrossTitleEn + kOverB +
     "Row | Col  |         p|         q|         r|    Total  \n" + kCellsCochran +
     "  Total    |        11|        25|        25|        61\n"
     "\n"
     "\n"
     "[ Chi-Square Test ]\n"
     "\n"
     "Number of Cell (Expected N <5): 5 ( 56% )\n"
     "Number of Cell (Expected N <1): 0\n"
     "\n"
     "Statistic: x²= 5.06                     Degree F: df = 4\n"
     "Significance (0.05): x²= 9.49           P Value: P = 0.2813\n"
     "\n"
     "\n"
     "Cochran Rule:\n"
     "(1) More than 20% of the expected values are <5.\n"
     "(2) The expected value is less than 1.\n"
     "\n"
     "Suggestion: (1) Combine the adjacent cell.\n"
     "            (2) Log-Likelihood Ratio test is recommended.\n"
     "\n"
     "\n"
     "[Strength of Association]\n"
     "\n"
     "Contingency Coefficient: C = 0.2767\n"
     "\n"
     "Cramer V: V = 0.2036\n"
     "\n"
     "Decision: The strength of association of two variables is low\n"
     "\n"
     "\n" + kPageEnd,
     kCrossTitleKo + kOverB +
     "행 | 열    |         p|         q|         r|    합 계  \n" + kCellsCochran +
     "  합 계    |        11|        25|        25|        61\n"
     "\n"
     "\n"
     "[ Chi-Square Test ]\n"
     "\n"
     "기대빈도가 5미만인 난(cell) 수: 5 ( 56% )\n"
     "기대빈도가 1미만인 난(cell) 수: 0\n"
     "\n"
     "통계량: x²= 5.06                     자유도: df = 4\n"
     "유의수준 (α= 0.05): x²= 9.49        확  률: P = 0.2813\n"
     "\n"
     "\n"
     "[Cochran  법칙]: Chi-Square 검정법 적용시 문제점\n"
     "(1) 20%보다 많은 난(cell)이 기대빈도가 5 미만.\n"
     "(2) 기대빈도가 1미만인 난(cell)이 있을 경우.\n"
     "\n"
     "제  안: (1) 기대빈도가 작은 인접한 범주를 결합하십시오.\n"
     "        (2) 로그 우도비검정을 시행하십시오.\n"
     "\n"
     "\n"
     "[연관성 강도]\n"
     "\n"
     "분할계수: C = 0.2767\n"
     "\n"
     "Cramer V: V = 0.2036\n"
     "\n"
     "결  론: 두 변수 (열과 행) 간에 연관성이 낮습니다.\n"
     "\n"
     "\n" + kPageEnd},
    // 2 x 2 with N = 20: Fisher's test alone (R calls beside kFisher9362En).
    {"fisher", "N", "Nominal Comparison", "chi2", {"a", "b"}, {"p", "q"}, {{9, 3}, {2, 6}},
     kCrossTitleEn + kOverB +
     "Row | Col  |         p|         q|    Total  \n" + kCellsFisher +
     "  Total    |        11|         9|        20\n"
     "\n"
     "\n" + kFisher9362En +
     "\n" + kPageEnd,
     kCrossTitleKo + kOverB +
     "행 | 열    |         p|         q|    합 계  \n" + kCellsFisher +
     "  합 계    |        11|         9|        20\n"
     "\n"
     "\n" + kFisher9362Ko +
     "\n" + kPageEnd},
    // 3 x 2 G test: the G section alone. R: E <- chisq.test(t)$expected; G <- 2 * sum(t * log(t / E)) = 7.916991,
    // pchisq(G, 2, lower = FALSE) = 0.019092; qchisq(.95, 2) = 5.99.
    {"gtest", "N", "Nominal Comparison", "G Test", {"a", "b", "c"}, {"p", "q"}, {{12, 5}, {7, 9}, {4, 13}},
     kCrossTitleEn + kOverB +
     "Row | Col  |         p|         q|    Total  \n" + kCellsG +
     "  Total    |        23|        27|        50\n"
     "\n"
     "\n"
     "[ Log-Likelihood Ratio Test (G Test) ]\n"
     "\n"
     "Statistic: G²= 7.92                     Degree F: df = 2\n"
     "Significance (0.05): x²= 5.99           P Value: P = 0.0191\n"
     "\n"
     "Decision: The relation of two variables is significant.\n"
     "\n"
     "\n" + kPageEnd,
     kCrossTitleKo + kOverB +
     "행 | 열    |         p|         q|    합 계  \n" + kCellsG +
     "  합 계    |        23|        27|        50\n"
     "\n"
     "\n"
     "[ Log-Likelihood Ratio Test (G Test) ]\n"
     "\n"
     "통계량: G²= 7.92                     자유도: df = 2\n"
     "유의수준 (α= 0.05): x²= 5.99        확  률: P = 0.0191\n"
     "\n"
     "결  론: 두 변수 (열과 행) 간에 유의한 연관성이 있습니다.\n"
     "\n"
     "\n" + kPageEnd},
    // 2 x 4 trend: R: prop.trend.test(c(5, 9, 14, 20), c(30, 28, 27, 26)): X-squared = 22.611227 (Cochran-Armitage,
    // N r^2), p = 1.98e-06; the Mantel-Haenszel chi-square for trend 22.611227 * 110 / 111 = 22.407521,
    // p = 2.21e-06; N p (1 - p) with p = 48 / 111 is 27.2, enough for the decisions.
    {"trend", "N", "Nominal Comparison", "trend", {"1", "2"}, {"a", "b", "c", "d"}, {{5, 9, 14, 20}, {25, 19, 13, 6}},
     kCrossTitleEn + kOverB +
     "Row | Col  |         a|         b|         c|         d|    Total  \n" + kCellsTrend +
     "  Total    |        30|        28|        27|        26|       111\n"
     "\n"
     "\n"
     "[ Mantel-Haenszel Chi-Square Test for Trend ]\n"
     "\n"
     "Statistic: x²= 22.41                    Degree F: df = 1\n"
     "Significance (0.05): x²= 3.84           P Value: P = 0.0000\n"
     "\n"
     "Decision: The linear trend is significant.\n"
     "\n"
     "Note: Dependent variable should be a categorical ordinal.\n"
     "\n"
     "\n"
     "[ Cochran-Armitage Test for Trend ]\n"
     "\n"
     "Statistic: x²= 22.61                    Degree F: df = 1\n"
     "Significance (0.05): x²= 3.84           P Value: P = 0.0000\n"
     "\n"
     "Decision: The linear trend is significant.\n"
     "\n"
     "Note: Dependent variable should be a categorical ordinal.\n" + kPageEnd,
     kCrossTitleKo + kOverB +
     "행 | 열    |         a|         b|         c|         d|    합 계  \n" + kCellsTrend +
     "  합 계    |        30|        28|        27|        26|       111\n"
     "\n"
     "\n"
     "[ Mantel-Haenszel Chi-Square Test for Trend ]\n"
     "\n"
     "통계량: x²= 22.41                    자유도: df = 1\n"
     "유의수준 (α= 0.05): x²= 3.84        확  률: P = 0.0000\n"
     "\n"
     "결  론: 두 변수 (열과 행) 간에 유의한 선형추세(linear trend)가 있습니다.\n"
     "\n"
     "주  의: 독립변수가 이항변수, 종속변수가 명목형 순위변수이어야 합니다.\n"
     "\n"
     "\n"
     "[ Cochran-Armitage Test for Trend ]\n"
     "\n"
     "통계량: x²= 22.61                    자유도: df = 1\n"
     "유의수준 (α= 0.05): x²= 3.84        확  률: P = 0.0000\n"
     "\n"
     "결  론: 두 변수 (열과 행) 간에 유의한 선형추세(linear trend)가 있습니다.\n"
     "\n"
     "주  의: 독립변수가 이항변수, 종속변수가 명목형 순위변수이어야 합니다.\n" + kPageEnd},
    // 3 x 3 Mantel-Haenszel trend, (N - 1) r^2 of the row and column scores (R calls beside kMhTrend3x3En).
    {"mhtrend", "N", "Nominal Comparison", "MH Trend", {"a", "b", "c"}, {"p", "q", "r"}, {{10, 5, 3}, {6, 12, 7}, {4, 8, 15}},
     kTable3x3En + kMhTrend3x3En +
     "\n"
     "\n" + kPageEnd,
     kTable3x3Ko + kMhTrend3x3Ko +
     "\n"
     "\n" + kPageEnd},
    // The nominal correlation: the association measures alone (C and V as for chi3 above).
    {"corr", "N", "Nominal Correlation", "", {"a", "b", "c"}, {"p", "q", "r"}, {{10, 5, 3}, {6, 12, 7}, {4, 8, 15}},
     kTable3x3En +
     "\n" + kAssociation3x3En + kPageEnd,
     kTable3x3Ko +
     "\n" + kAssociation3x3Ko + kPageEnd},
    // Paired, b + c = 16: McNemar's test (R call beside kMcNemar2041230En).
    {"mcnemar", "Y", "Nominal Comparison", "", {"N", "Y"}, {"N", "Y"}, {{20, 4}, {12, 30}},
     "                               McNemar Test\n"
     "\n"
     "Observed        Total No. = 66\n"
     "\n" + kPairedMcNemar +
     "\n" + kMcNemar2041230En + kPageEnd,
     "                              McNemar 검정법\n"
     "\n"
     "관찰값:         표본크기  = 66\n"
     "\n" + kPairedMcNemar +
     "\n" + kMcNemar2041230Ko + kPageEnd},
    // Paired, b + c = 8: R: binom.test(2, 8)$p.value = 0.289063.
    {"binomial", "Y", "Nominal Comparison", "", {"N", "Y"}, {"N", "Y"}, {{20, 6}, {2, 30}},
     "                              BINOMIAL Test\n"
     "\n"
     "Observed        Total No. = 58\n"
     "\n" + kPairedBinomial +
     "\n"
     "P Value: P = 0.2891\n"
     "\n"
     "Decision: The difference between two group is NOT significant.\n" + kPageEnd,
     "                             BINOMIAL 검정법\n"
     "\n"
     "관찰값:         표본크기  = 58\n"
     "\n" + kPairedBinomial +
     "\n"
     "확  률: P = 0.2891\n"
     "\n"
     "결  론: 두 변수 간에 유의한 변화가 없습니다.\n" + kPageEnd},
};
// clang-format on

class CrosstabGoldenTest : public RunFixture, public ::testing::WithParamInterface<TXCase> {
 protected:
  // A and B as records, one per count, plus a record with an empty A and one with an empty B.
  kv::xbase::TWorkArea& Open(const std::vector<std::string>& aRows, const std::vector<std::string>& aCols,
                             const std::vector<std::vector<int>>& aCells) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < aRows.size(); ++i) {
      for (std::size_t j = 0; j < aCols.size(); ++j) {
        for (int n = 0; n < aCells[i][j]; ++n) rows.push_back({aRows[i], aCols[j]});
      }
    }
    rows.insert(rows.begin() + 1, {"", aCols[0]});
    rows.push_back({aRows[0], ""});
    return Table("A:C:6,B:C:6", rows);
  }
};

TEST_P(CrosstabGoldenTest, WholePageInBothLanguages) {
  const TXCase& c = GetParam();
  for (int lang : {2, 1}) {
    SCOPED_TRACE(lang);
    Lang(lang);
    kv::xbase::TWorkArea& area = Open(c.aRows, c.aCols, c.aCells);
    area.GoTo(3);
    pages_.clear();
    ASSERT_TRUE(CROS("A", "B", c.cMode, c.cLabel, c.cTest));
    EXPECT_EQ(Page(), lang == 2 ? c.cEnglish : c.cKorean);
    EXPECT_EQ(area.RecNo(), 3);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
  }
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(StrayIndexes().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryMode, CrosstabGoldenTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TXCase>& i) { return std::string(i.param.cName); });

TEST_F(CrosstabGoldenTest, OneColumnGetsItsTableAndTheNote) {
  Table("A:C:6,B:C:6", {{"a", "x"}, {"b", "x"}, {"a", "x"}, {"b", ""}});
  ASSERT_TRUE(CROS("A", "B", "N", "Nominal Comparison", "chi2"));
  const std::string page = Page();
  EXPECT_NE(page.find("  Total    |         3|         3\n\n\n"
                      "Note : Number of Column(Row) is only 1, statistical analysis is not possible.\n\n\n\n\n\n"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("[ Chi-Square Test ]"), std::string::npos);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(CrosstabGoldenTest, RefusalsLeaveTheTableAsItWas) {
  struct Case {
    const char* cMode;
    std::vector<std::vector<std::string>> aRecords;
    const char* cMessage;
  };
  std::vector<std::vector<std::string>> many;
  for (int i = 0; i < 4097; ++i) many.push_back({std::to_string(i), "x"});
  const std::vector<Case> cases{
      // "c" is only ever paired with an empty B: its row sum is 0.
      {"N", {{"a", "p"}, {"a", "q"}, {"b", "p"}, {"b", "q"}, {"c", ""}},
       "Sum of row or column is zero.\r\nCombine adjacent row or column cells."},
      {"N", {{"", "p"}, {"", "q"}}, "A: No group to compare!"},
      {"N", many, "Sample number is too large!"},
      {"Y", {{"a", "p"}, {"b", "q"}, {"c", "p"}}, "Row and column number should be two."},
      {"Y", {{"a", "p"}, {"b", "q"}, {"a", "q"}}, "Row and column groups should be same."},
      {"Y", {{"N", "N"}, {"Y", "Y"}, {"N", "N"}}, "Sample number is too small!"},  // b + c = 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cMessage);
    boxes_.clear();
    kv::xbase::TWorkArea& area = Table("A:C:6,B:C:6", c.aRecords);
    area.GoTo(2);
    EXPECT_FALSE(CROS("A", "B", c.cMode, "Nominal Comparison", "chi2"));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.cMessage);
    EXPECT_EQ(boxes_[0].title, "Statistical Error");
    EXPECT_EQ(area.RecNo(), 2);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
  }
  EXPECT_TRUE(pages_.empty());
  EXPECT_TRUE(StrayIndexes().empty());
}

}  // namespace
}  // namespace kv::stats::testing
