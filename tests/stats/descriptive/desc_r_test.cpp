// Descriptive figures against R, and what the procedures do with awkward data: missing values, constant
// variables, too few and too many records, crafted group values, large means, and the table's index and
// record afterwards.
#include <cmath>

#include "platform/xbase/order_list.h"
#include "stats/core/msg_box.h"
#include "stats/descriptive/desc_units.h"
#include "tests/stats/descriptive/desc_tables.h"

namespace kv::stats::testing {
namespace {

using descriptive::MOMENTS;
using descriptive::PCTRULE;

bool Has(const std::string& page, const std::string& line) { return page.find(line) != std::string::npos; }

class DescTest : public DescTables {};

// The figures of the T7 page (x = c(1, 2, 3, 4, 5, 7, 9)), each as R gives it.
TEST_F(DescTest, DescFiguresAgreeWithR) {
  Open("T7");
  Reply({"X"});
  ASSERT_TRUE(Dispatch("Desc-Num"));
  const std::string p = Page();
  EXPECT_TRUE(Has(p, "Mean                   4.4286"));      // mean(x) = 4.428571
  EXPECT_TRUE(Has(p, "SD                     2.8200"));      // sd(x) = 2.819997
  EXPECT_TRUE(Has(p, "Variance               7.9524"));      // var(x) = 7.952381
  EXPECT_TRUE(Has(p, "CV                    63.6773"));      // 100 * sd(x) / mean(x) = 63.67734
  EXPECT_TRUE(Has(p, "Skewness               0.5733"));      // e1071::skewness(x, type = 2) = 0.5733221
  EXPECT_TRUE(Has(p, "Kurtosis              -0.5465"));      // e1071::kurtosis(x, type = 2) = -0.5465165
  EXPECT_TRUE(Has(p, "Skewness SE                0.7937"));  // sqrt(6*7*6/(5*8*10)) = 0.7937254
  EXPECT_TRUE(Has(p, "Kurtosis SE                1.5875"));  // 2*0.7937254*sqrt(48/(4*12)) = 1.587451
  EXPECT_TRUE(Has(p, "1st Quatrile               2.0000"));  // quantile(x, .25, type = 2) = 2
  EXPECT_TRUE(Has(p, "Median                     4.0000"));  // quantile(x, .50, type = 2) = 4
  EXPECT_TRUE(Has(p, "3rd Quatrile               7.0000"));  // quantile(x, .75, type = 2) = 7
  EXPECT_TRUE(Has(p, "2) Skewness: 0.7223"));                // 0.5733221 / 0.7937254
  EXPECT_TRUE(Has(p, "3) Kurtosis: -0.3443"));               // -0.5465165 / 1.587451
}

TEST_F(DescTest, PercentileRuleAgreesWithRType2) {
  // R: quantile(c(3,1,4,1,5,9,2,6,5,3), c(.1,.25,.5,.75,.9,.95,.99), type = 2) = 1 2 3.5 5 7.5 9 9
  std::vector<double> x = {1, 1, 2, 3, 3, 4, 5, 5, 6, 9};
  const std::pair<int, double> expect[] = {{10, 1}, {25, 2}, {50, 3.5}, {75, 5}, {90, 7.5}, {95, 9}, {99, 9}};
  for (const auto& [p, v] : expect) EXPECT_EQ(PCTRULE(x, p).value_or(-1), v) << p;
  EXPECT_FALSE(PCTRULE(x, 1).has_value());  // k = 0.1 < 1: no value (R would give x[1])
  EXPECT_FALSE(PCTRULE(x, 5).has_value());  // k = 0.5
  EXPECT_EQ(PCTRULE({1, 2, 3, 4}, 100).value_or(-1), 4.0);
}

TEST_F(DescTest, Desc4IntervalsAgreeWithTTest) {
  Open("T7");
  Reply({"X"});
  ASSERT_TRUE(Dispatch("CI-Num"));
  const std::string p = Page();
  // t.test(c(1,2,3,4,5,7,9), conf.level = .90/.95/.99)$conf.int = (2.357, 6.500), (1.821, 7.037), (0.477, 8.380)
  EXPECT_TRUE(Has(p, "Confidence Interval (90%): Upper = 6.50   Lower = 2.36"));
  EXPECT_TRUE(Has(p, "Confidence Interval (95%): Upper = 7.04   Lower = 1.82"));
  EXPECT_TRUE(Has(p, "Confidence Interval (99%): Upper = 8.38   Lower = 0.48"));
}

TEST_F(DescTest, GroupDescAgreesWithTapply) {
  Open("TG");
  Reply({"X", "Y"}, "G");
  ASSERT_TRUE(Dispatch("GroupDesc"));
  const std::string p = Page();
  // k <- X != 0 & G != ""; tapply(X[k], G[k], function(v) c(length(v), mean(v), sd(v), sd(v)/sqrt(length(v)),
  //   min(v), max(v), sum(v))): a 4 4.25 3.593976 1.796988 1 9 17; b 3 4.666667 2.081666 1.20185 3 7 14
  EXPECT_TRUE(Has(p, " a             4         4.25       3.59      1.80       1.00       9.00            17.00"));
  EXPECT_TRUE(Has(p, " b             3         4.67       2.08      1.20       3.00       7.00            14.00"));
  // The same for Y (the record of b whose X is missing counts here; the Y of 0 in group 한 does not):
  //   b 4 12 2.94392 1.47196; 한 2 5.5 0.7071068 0.5
  EXPECT_TRUE(Has(p, " b             4        12.00       2.94      1.47"));
  EXPECT_TRUE(Has(p, " 한            2         5.50       0.71      0.50"));
}

TEST_F(DescTest, GroupDes2AgreesWithTapply) {
  Open("T2W");
  Reply({"X", "A", "B"});
  ASSERT_TRUE(Dispatch("GroupDes2"));
  // k <- X != 0 & A != ""; tapply(X[k], list(A[k], B[k]), sd): f p 0.7071068, f q 3.535534, m p 1.414214
  EXPECT_TRUE(Has(Page(), " q             2           6.50          3.54         2.50          13.00"));
  EXPECT_TRUE(Has(Page(), " p             2           2.00          1.41         1.00           4.00"));
}

TEST_F(DescTest, GroupDes2RefusesTooFewAndTooMany) {
  Table("X:N:8:2,A:C:4:0,B:C:4:0", {{"1", "m", "p"}, {"2", "f", "q"}, {"0", "m", "q"}, {"3", "", "p"}});
  Reply({"X", "A", "B"});
  EXPECT_FALSE(Dispatch("GroupDes2"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Sample number is too small!");
  EXPECT_EQ(boxes_[0].title, "Statistical Error");
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 4097; ++i) rows.push_back({"1", i % 2 ? "m" : "f", i % 3 ? "p" : "q"});
  Table("X:N:8:2,A:C:4:0,B:C:4:0", rows, "BIG.DBF");
  boxes_.clear();
  EXPECT_FALSE(Dispatch("GroupDes2"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Sample number is too large!");
  EXPECT_TRUE(StrayIndexes().empty());
}

// One-pass sums of squares lose every digit when the mean is large; the spread must survive.
TEST_F(DescTest, LargeMeanKeepsItsSpread) {
  Table("X:N:16:2,G:C:2:0", {{"1000000001", "a"}, {"1000000002", "a"}, {"1000000003", "a"}, {"1000000004", "a"}});
  Reply({"X"});
  ASSERT_TRUE(Dispatch("CI-Num"));
  // sd(1e9 + 1:4) = 1.290994, / 2 = 0.645497
  EXPECT_TRUE(Has(Page(), "1.29                0.65"));
  pages_.clear();
  Reply({"X"}, "G");
  ASSERT_TRUE(Dispatch("GroupDesc"));
  EXPECT_TRUE(Has(Page(), "1.29      0.65"));
}

// A number wider than its column is never cut: on values near 1e6 the range line grows.
TEST_F(DescTest, RangeNearAMillionPrintsWhole) {
  // R: x <- c(1000000.5, 1000100.25, 999900.75, 1000050, 999950); mean(x) + c(-2, 2) * sd(x) =
  //    999842.5013 1000158.0987
  Table("X:N:12:2,G:C:2:0", {{"1000000.5", "a"}, {"1000100.25", "a"}, {"999900.75", "a"}, {"1000050", "a"},
                             {"999950", "a"}});
  const std::string line =
      "1) Estimated 95% range: 999842.5013 ~ 1000158.0987  [Note] Normal distribution includes possible data.\n";
  Reply({"X"});
  ASSERT_TRUE(Dispatch("Desc-Num"));
  EXPECT_TRUE(Has(Page(), line)) << Page();
  pages_.clear();
  Reply({"X", "G"}, "a");
  ASSERT_TRUE(Dispatch("Desc-Group"));
  EXPECT_TRUE(Has(Page(), line)) << Page();
  // The standardised shape lines have the same column of 20.
  EXPECT_TRUE(Has(Page(), "2) Skewness: ")) << Page();
}

// Two thousand stored decimals add up to a whole number; added one by one in doubles they carry the
// rounding of every addition into the fourth decimal of the printed sum.
TEST_F(DescTest, SumOfStoredDecimalsPrintsExactly) {
  std::vector<std::vector<std::string>> rows;
  for (long long i = 1; i <= 2000; ++i) {
    const long long cents = 300000000 + (i * 3516 * 7919) % 700000000;
    rows.push_back({"-" + std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100)});
  }
  // R: x <- -(3e6 + ((1:2000 * 3516 * 7919) %% 7e8) / 100); sprintf("%.4f", sum(x)) -> "-12977512040.0000"
  for (const char* key : {"Desc2", "Desc-Num"}) {
    Table("X:N:12:2", rows);
    pages_.clear();
    Reply({"X"});
    ASSERT_TRUE(Dispatch(key)) << key;
    EXPECT_TRUE(Has(Page(), "-12977512040.0000")) << key << "\n" << Page();
  }
}

TEST_F(DescTest, MissingCodeIsLeftOut) {
  // With SYS_MIS = -9.5 the zero counts and -9.5 does not: x = c(0, 2, 4), sum 6, sd 2.
  kv::common::SYS_MIS = -9.5;
  Table("X:N:8:2", {{"0"}, {"-9.5"}, {"2"}, {"4"}, {"-9.5"}});
  Reply({"X"});
  ASSERT_TRUE(Dispatch("Desc2"));
  EXPECT_TRUE(Has(Page(), "Number                     3"));
  EXPECT_TRUE(Has(Page(), "SD                     2.0000"));
}

TEST_F(DescTest, ConstantVariableHasNoSpreadLines) {
  Table("X:N:8:2", {{"2.5"}, {"2.5"}, {"2.5"}, {"2.5"}});
  Reply({"X"});
  ASSERT_TRUE(Dispatch("Desc-Num"));
  const std::string p = Page();
  EXPECT_FALSE(Has(p, "Variance"));
  EXPECT_FALSE(Has(p, "Skewness SE"));
  EXPECT_TRUE(Has(p, "Symmetricity: Symmetrical distribution"));
  EXPECT_TRUE(Has(p, "Peakedness: Mesokurtic shape"));
  pages_.clear();
  ASSERT_TRUE(Dispatch("Desc2"));
  EXPECT_FALSE(Has(Page(), "SD "));
}

TEST_F(DescTest, ThreeValuesHaveSkewnessButNoKurtosis) {
  Table("X:N:8:2", {{"1"}, {"2"}, {"6"}});
  Reply({"X"});
  ASSERT_TRUE(Dispatch("Desc-Num"));
  const std::string p = Page();
  EXPECT_TRUE(Has(p, "Skewness SE"));
  EXPECT_FALSE(Has(p, "Kurtosis SE"));
  EXPECT_TRUE(Has(p, "3) Kurtosis: 0.0000                [Note] Normally distributed"));
  // DESC3 with three values: no first quartile, hence no IQR and no outlier limits.
  pages_.clear();
  ASSERT_TRUE(Dispatch("Med-Num"));
  EXPECT_FALSE(Has(Page(), "Interquartil"));
  EXPECT_FALSE(Has(Page(), "[Limits for Outliers]"));
  EXPECT_TRUE(Has(Page(), "50%                    2.0000"));
}

TEST_F(DescTest, LimitOfStandardisedShapeDependsOnN) {
  // z = skewness(x, type = 2) / SES lies between 1.96 and 2.58 in both samples (e1071):
  //   x = c(1:9, 18):  z = 2.381632 (n = 10, limit 2.58: normal)
  //   x = c(1:10, 19): z = 2.283672 (n = 11, limit 1.96: skewed)
  for (int n : {10, 11}) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i < n; ++i) rows.push_back({std::to_string(i)});
    rows.push_back({std::to_string(n + 8)});
    Table("X:N:8:2", rows);
    pages_.clear();
    Reply({"X"});
    ASSERT_TRUE(Dispatch("Desc-Num"));
    EXPECT_TRUE(Has(Page(), n == 10 ? "2) Skewness: 2.3816                [Note] Normally distributed"
                                     : "2) Skewness: 2.2837                [Note] Skewed distribution"))
        << Page();
  }
}

// Refused units are skipped with their own box; the page keeps the units reported before, also when the
// refused unit is the last.
TEST_F(DescTest, LastRefusedUnitKeepsEarlierResults) {
  Table("X:N:8:2,Z:N:8:2", {{"1", "5"}, {"2", "0"}, {"3", "0"}, {"4", "6"}});
  Reply({"X", "Z"});
  ASSERT_TRUE(Dispatch("Desc-Num"));
  EXPECT_TRUE(Has(Page(), "Field : X "));
  EXPECT_FALSE(Has(Page(), "Field : Z "));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Sample number is too small!");
  EXPECT_EQ(boxes_[0].title, "Z");
}

TEST_F(DescTest, NoUnitReportedShowsNoPage) {
  Table("X:N:8:2,Z:N:8:2", {{"0", "5"}, {"0", "0"}});
  Reply({"X", "Z"});
  EXPECT_FALSE(Dispatch("Desc2"));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text, "No record for statistics");
  EXPECT_EQ(boxes_[1].text, "Sample number is too small!");
  boxes_.clear();
  Reply({"X"}, "G");
  Table("X:N:8:2,G:C:2:0", {{"0", "a"}, {"3", "b"}}, "T2.DBF");
  EXPECT_FALSE(Dispatch("GroupDesc"));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back().text, "Sample number is too small!");
  EXPECT_EQ(boxes_.back().title, "Statistical Error");
}

// A chosen group whose records all miss the variable is an empty unit: told in its own box and skipped.
TEST_F(DescTest, EmptyGroupIsToldAndSkipped) {
  Table("X:N:8:2,G:C:4:0", {{"1", "a"}, {"2", "a"}, {"3", "a"}, {"0", "c"}, {"0", "c"}});
  Reply({"X", "G"}, "a c");
  ASSERT_TRUE(Dispatch("Desc-Group"));
  EXPECT_TRUE(Has(Page(), "Field : X, G = a "));
  EXPECT_FALSE(Has(Page(), "G = c"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].kind, TMsgKind::Info);
  EXPECT_EQ(boxes_[0].text, "No record for statistics");
  EXPECT_EQ(boxes_[0].title, "X, G = c");
}

TEST_F(DescTest, MoreThan4096ValuesAreRefused) {
  std::vector<std::vector<std::string>> rows(4097, {"1"});
  rows[7] = {"2"};
  Table("X:N:8:2", rows);
  Reply({"X"});
  EXPECT_FALSE(Dispatch("Desc-Num"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Sample number is too large!");
}

// A group value is matched as data: quotes and expression text in it select only its own records.
TEST_F(DescTest, CraftedGroupValueMatchesOnlyItself) {
  Table("X:N:8:2,G:C:30:0", {{"1", "') .OR. .T. .OR. ('"}, {"2", "') .OR. .T. .OR. ('"}, {"5", "b"}, {"7", "b"}, {"9", "b"}});
  Reply({"X", "G"}, "') .OR. .T. .OR. ('");
  // The answer splits at blanks into several tokens, none of them a group: refused by the group check.
  EXPECT_FALSE(Dispatch("Desc-Group"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Group doesn't exist!");
  boxes_.clear();
  Table("X:N:8:2,G:C:10:0", {{"1", "x'.OR.'y"}, {"3", "x'.OR.'y"}, {"5", "b"}, {"7", "b"}, {"9", "b"}}, "T3.DBF");
  Reply({"X", "G"}, "x'.OR.'y");
  ASSERT_TRUE(Dispatch("CI-Group"));
  EXPECT_TRUE(Has(Page(), "Variable: X,  G = x'.OR.'y"));
  EXPECT_TRUE(Has(Page(), "     2                  2.00"));  // mean(c(1, 3)) = 2
}

// Whatever way the run ends, the table comes back with its index file, controlling order and record,
// and no temporary index file remains.
TEST_F(DescTest, TableIsRestoredOnEveryExit) {
  kv::xbase::TWorkArea& area = Open("TG");
  kv::xbase::TIndexCreate spec;
  spec.bag = (dir_ / "BYG.NTX").string();
  spec.key = "G";
  ASSERT_TRUE(kv::xbase::OrdCreate(area, spec));
  area.GoTo(5);
  const auto check = [&](const char* what) {
    EXPECT_EQ(kv::xbase::OrdCount(area), 1) << what;
    EXPECT_EQ(kv::xbase::OrdKey(area), "G") << what;
    EXPECT_EQ(area.RecNo(), 5) << what;
    const std::vector<std::string> stray = StrayIndexes();
    EXPECT_EQ(stray, std::vector<std::string>{"BYG.NTX"}) << what;
  };
  Reply({"X", "G"}, "a 한");
  ASSERT_TRUE(Dispatch("Desc-Group"));
  check("page shown");
  pages_.clear();
  Reply({"X", "G"}, "nosuch");
  EXPECT_FALSE(Dispatch("Med-Group"));
  check("refused answer");
  reply_.reset();
  pages_.clear();
  EXPECT_FALSE(Dispatch("GroupDesc"));
  check("cancelled");
}

}  // namespace
}  // namespace kv::stats::testing
