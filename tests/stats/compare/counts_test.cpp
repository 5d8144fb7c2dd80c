// Counts and proportions: Cochran's Q against R with its whole page in both languages, its chart and
// refusals, and the two-way table entries handing their fields and test to the cross-tabulation engine.
#include "platform/xbase/order_list.h"
#include "shell/headless/dispatcher.h"
#include "stats/compare/counts.h"
#include "stats/core/chart_seam.h"
#include "tests/stats/compare/compare_fixture.h"

namespace kv::stats::compare::testing {
namespace {

// R: A <- c(1,1,0,1,0,1,1,0,1,1,NA,1); B <- c(1,0,0,1,0,0,1,0,0,1,1,0); C <- c(0,0,0,1,0,0,1,0,0,1,0,0)
//    X <- na.omit(cbind(A,B,C)); k <- 3; (k-1)*(k*sum(colSums(X)^2) - sum(X)^2)/(k*sum(rowSums(X)) -
//    sum(rowSums(X)^2)) -> 8.4 (n 11, successes 8 4 3); pchisq(8.4, 2, lower.tail = FALSE) -> 0.01499558
const std::string kCochranEn = R"(                              Cochran Q TEST

Variable          Yes         No 

A                  8           3
B                  4           7
C                  3           8

Number = 11

Statistic: Cochran Q = 8.4000            Degree F: df = 2
Significance (0.05): x²= 5.99            P Value: P = 0.0150

Decision: The difference between groups is significant.



)";
const std::string kCochranKo = R"(                             Cochran Q 검정법

변수명           긍정        부정

A                  8           3
B                  4           7
C                  3           8

자료수 = 11

통 계 량: Cochran Q = 8.4000            자유도: df = 2
유의수준 (α= 0.05): x²= 5.99          확  률: P = 0.0150

결    론: 비교 집단 간에 통계적으로 유의한 차이가 있습니다.



)";

class CountsTest : public CompareFixture {
 protected:
  void SetUp() override {
    CompareFixture::SetUp();
    SetChartSeam([this](const TChartCall& c) { charts_.push_back(c); });
  }
  void TearDown() override {
    SetChartSeam(nullptr);
    CompareFixture::TearDown();
  }
  std::string Run(const std::string& cKey, const std::vector<std::string>& vars, const std::string& answer = "") {
    pages_.clear();
    Reply(vars, answer);
    kv::shell::TStatTable t;
    t.cAlias = "T";
    kv::shell::STATON(cKey, t);
    return pages_.empty() ? "(no page)" : Page();
  }
  // A, B, C hold 예 / 아니 (C ten characters wide); record 11 has A empty; R, S are two factors of a
  // paired 2 x 2 table and a 2 x 3 table.
  kv::xbase::TWorkArea& CountsTable() {
    const char* a[] = {"예", "예", "아니", "예", "아니", "예", "예", "아니", "예", "예", "", "예"};
    const char* b[] = {"예", "아니", "아니", "예", "아니", "아니", "예", "아니", "아니", "예", "예", "아니"};
    const char* c[] = {"아니", "아니", "아니", "예", "아니", "아니", "예", "아니", "아니", "예", "아니", "아니"};
    const char* r[] = {"+", "+", "-", "+", "-", "+", "+", "-", "+", "+", "-", "+"};
    const char* s[] = {"+", "-", "-", "+", "-", "-", "+", "+", "-", "+", "-", "-"};
    const char* t[] = {"x", "y", "z", "x", "y", "z", "x", "y", "z", "x", "y", "x"};
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 12; ++i) rows.push_back({a[i], b[i], c[i], r[i], s[i], t[i]});
    return Table("A:C:4,B:C:4,C:C:10,R:C:1,S:C:1,T:C:1", rows);
  }
  std::vector<TChartCall> charts_;
};

TEST_F(CountsTest, CochranPageInBothLanguagesAgainstR) {
  kv::xbase::TWorkArea& area = CountsTable();
  area.GoTo(4);
  InBothLanguages(kCochranEn, kCochranKo, [&] {
    // A phrase an earlier procedure left behind is not Cochran's decision.
    kv::common::AMSG_[33] = " The difference between group variances is ";
    return Run("Cochran", {"A", "B", "C"}, "예");
  });
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(area.RecNo(), 4);
  EXPECT_EQ(kv::xbase::OrdCount(area), 0);
  // The bar chart of successes and failures per field.
  ASSERT_EQ(charts_.size(), 2u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_BAR3");
  EXPECT_EQ(charts_[0].aArgs[0].Items()[2].Str(), "C");
  EXPECT_EQ(charts_[0].aArgs[1].Items()[0].Str(), "Yes");
  const auto& b = charts_[0].aArgs[2].Items()[1].Items();
  EXPECT_EQ(b[0].Num(), 4);
  EXPECT_EQ(b[1].Num(), 7);
}

TEST_F(CountsTest, CochranOfRecordsAllAlikeIsRefused) {
  Table("A:C:4,B:C:4,C:C:4", {{"y", "y", "y"}, {"n", "n", "n"}, {"y", "y", "y"}, {"n", "", "y"}});
  EXPECT_EQ(Run("Cochran", {"A", "B", "C"}, "y"), "(no page)");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Zero divided error occurred!");
  EXPECT_EQ(boxes_[0].title, "Statistical Error");
  EXPECT_TRUE(charts_.empty());
  EXPECT_TRUE(StrayIndexes().empty());
}

TEST_F(CountsTest, TwoWayTableEntriesHandTheEngineTheirTest) {
  // R: fisher.test(matrix(c(4, 1, 4, 3), 2))$p.value -> 0.5757576; the trend of R by T with scores 1..2
  // and 1..3: 11 * cor(x, y)^2 -> 1.494565; binom.test(1, 5)$p.value -> 0.375.
  struct Case {
    const char* key;
    std::vector<std::string> vars;
    const char* line;  // a line the page must hold
  };
  const std::vector<Case> cases = {
      {"Chi-Square", {"R", "S"}, "One-tailed: P = 0.4242   Two-tailed: P = 0.5758"},
      {"Fisher", {"R", "S"}, "One-tailed: P = 0.4242   Two-tailed: P = 0.5758"},
      {"G Test", {"R", "S"}, "[ Log-Likelihood Ratio Test (G Test) ]"},
      {"X2 Trend", {"R", "T"}, "[ Cochran-Armitage Test for Trend ]"},
      {"MH Trend", {"R", "T"}, "Statistic: x²= 1.49                     Degree F: df = 1"},
      {"Binomial", {"R", "S"}, "P Value: P = 0.3750"},
  };
  kv::xbase::TWorkArea& area = CountsTable();
  area.GoTo(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string page = Run(c.key, c.vars);
    EXPECT_NE(page.find(std::string("\n") + c.line + "\n"), std::string::npos) << page;
    EXPECT_EQ(area.RecNo(), 3);
  }
  EXPECT_EQ(Run("MH Trend", {"R", "T"}).find("Cochran-Armitage"), std::string::npos);
  EXPECT_TRUE(boxes_.empty());
  // Five discordant pairs are too few for McNemar's test: its dialog refuses them.
  EXPECT_EQ(Run("McNemar", {"R", "S"}), "(no page)");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Select Binomial test, instead.");
  EXPECT_TRUE(StrayIndexes().empty());
}

}  // namespace
}  // namespace kv::stats::compare::testing
