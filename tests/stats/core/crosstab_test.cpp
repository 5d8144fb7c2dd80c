// Cross-tabulation engine: the table layout, the method choice, chi-square with Yates, Fisher's tails,
// the G test (the same whichever way the 2 x 2 table is turned), trend tests, the paired tests, and the
// build from a table with its refusals.
#include "stats/core/crosstab.h"
#include "tests/stats/core/run_fixture.h"
#include "tests/stats/core/crosstab_pages.h"

namespace kv::stats::testing {
namespace {

TCrossTable Make(const std::vector<std::vector<double>>& cells) {
  TCrossTable t;
  t.aTable = cells;
  for (std::size_t i = 0; i < cells.size(); ++i) t.aRowValues.push_back("R" + std::to_string(i + 1));
  for (std::size_t j = 0; j < cells[0].size(); ++j) t.aColValues.push_back("C" + std::to_string(j + 1));
  t.Sum();
  return t;
}

std::string Join(const TLines& o) {
  std::string s;
  for (const auto& l : o.a) s += kv::sys::Cp949ToUtf8(l) + "\n";
  return s;
}

class CrosstabTest : public RunFixture {};

TEST_F(CrosstabTest, SmallTwoByTwoGetsFisherOnly) {
  const TCrossTable t = Make({{9, 3}, {2, 6}});  // N = 20
  // R: fisher.test(t, alternative = "greater")$p.value = 0.039890 (the smaller tail);
  //    p <- dhyper(0:11, 12, 8, 11); sum(p[0:11 < 9 & p < dhyper(9, 12, 8, 11)]) = 0.024887 (the opposite
  //    tail, tables less likely than the observed one); two-tailed 0.0399 + 0.0249 (fisher.test: 0.064777).
  const TFisher f = FISHERTAILS(t);
  EXPECT_DOUBLE_EQ(f.nLower, 0.0399);
  EXPECT_DOUBLE_EQ(f.nUpper, 0.0249);
  EXPECT_DOUBLE_EQ(f.nTwo, 0.0648);
  // Equal row sums: the opposite tail is the one-tailed P, the two-tailed twice it. R: dhyper(7:9, 10, 10, 9)
  // summed = 0.034889.
  const TFisher sym = FISHERTAILS(Make({{7, 3}, {2, 8}}));
  EXPECT_DOUBLE_EQ(sym.nUpper, 0.0349);
  EXPECT_DOUBLE_EQ(sym.nTwo, 0.0698);
  const auto page = CROSSTAB(t, "A", "B", "Nominal Comparison", true, std::nullopt, "chi2", std::nullopt);
  ASSERT_TRUE(page.has_value());
  const std::string want = kCrossTitleEn +
      "                 B\n"
      "Row | Col  |        C1|        C2|    Total  \n"
      "-----------+----------+----------+-----------\n"
      "A          |         9|         3|        12\n"
      "        R1 |     45.00|     15.00|\n"
      "           |     75.00|     25.00|\n"
      "           |     81.82|     33.33|\n"
      "-----------+----------+----------+-----------\n"
      "           |         2|         6|         8\n"
      "        R2 |     10.00|     30.00|\n"
      "           |     25.00|     75.00|\n"
      "           |     18.18|     66.67|\n"
      "-----------+----------+----------+-----------\n"
      "  Total    |        11|         9|        20\n"
      "\n"
      "\n" + kFisher9362En +
      "\n";
  EXPECT_EQ(Join(*page), want);
}

TEST_F(CrosstabTest, FisherTailsWhicheverCellIsThePivot) {
  // The system's tails enumerated in R over a in max(0, R1 - C2)..min(R1, C1) with p(a) = dhyper(a, R1, R2, C1):
  // the pivot is the smallest cell; the one-tailed P the smaller of the sums over the observed table and the
  // tables with a smaller (larger) pivot; the opposite tail the tables beyond the observed one on the other
  // side with p(a) < p(observed) (the one-tailed P itself when R1 = R2 or C1 = C2); two-tailed their sum.
  // fisher.test(t)$p.value beside each for comparison: 0.029973, 0.147297, 0.587912, 0.065611.
  struct Case {
    std::vector<std::vector<double>> t;
    double lower, upper, two;
  };
  const std::vector<Case> cases{
      {{{9, 2}, {3, 8}}, 0.0150, 0.0150, 0.0300},  // pivot b, equal row sums
      {{{7, 5}, {1, 6}}, 0.0799, 0.0674, 0.1473},  // pivot c
      {{{6, 4}, {5, 1}}, 0.3462, 0.2418, 0.5879},  // pivot d
      {{{1, 7}, {6, 4}}, 0.0566, 0.0090, 0.0656},  // pivot a
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t[0][0]);
    const TFisher f = FISHERTAILS(Make(c.t));
    EXPECT_DOUBLE_EQ(f.nLower, c.lower);
    EXPECT_DOUBLE_EQ(f.nUpper, c.upper);
    EXPECT_DOUBLE_EQ(f.nTwo, c.two);
  }
}

TEST_F(CrosstabTest, TypedTableWholePageInBothLanguages) {
  // A typed-in table ("xtab", unlabelled): numbered rows and columns, then chi-square with the association
  // measures, the G test (not 2 x 2) and, with more than two rows and columns, one trend test with the
  // statistic as given ((N - 1) r^2 here).
  // R: t3 <- matrix(c(10, 5, 3, 6, 12, 7, 4, 8, 15), 3, byrow = TRUE); chisq.test(t3, correct = FALSE):
  //    X-squared = 13.433778, p = 0.009340; C = 0.401262, V = 0.309767;
  //    G <- 2 * sum(t3 * log(t3 / chisq.test(t3)$expected)) = 12.822391, pchisq(G, 4, lower = FALSE) = 0.012177;
  //    69 * cor(rowScore, colScore)^2 on the expanded records = 10.620743, pchisq(.., 1, lower = FALSE) = 0.001118.
  const TCrossTable t = Make({{10, 5, 3}, {6, 12, 7}, {4, 8, 15}});
  // Numbered rows without the row variable's name; the same in both languages.
  const std::string cells =
      "-----------+----------+----------+----------+-----------\n"
      "           |        10|         5|         3|        18\n"
      "         1 |     14.29|      7.14|      4.29|\n"
      "           |     55.56|     27.78|     16.67|\n"
      "           |     50.00|     20.00|     12.00|\n"
      "-----------+----------+----------+----------+-----------\n"
      "           |         6|        12|         7|        25\n"
      "         2 |      8.57|     17.14|     10.00|\n"
      "           |     24.00|     48.00|     28.00|\n"
      "           |     30.00|     48.00|     28.00|\n"
      "-----------+----------+----------+----------+-----------\n"
      "           |         4|         8|        15|        27\n"
      "         3 |      5.71|     11.43|     21.43|\n"
      "           |     14.81|     29.63|     55.56|\n"
      "           |     20.00|     32.00|     60.00|\n"
      "-----------+----------+----------+----------+-----------\n";
  const std::string english =
      kCrossTitleEn +
      "Row | Col  |         1|         2|         3|    Total  \n" + cells +
      "  Total    |        20|        25|        25|        70\n"
      "\n"
      "\n" + kChiSquare3x3En +
      "\n"
      "\n" + kAssociation3x3En +
      "\n"
      "\n"
      "[ Log-Likelihood Ratio Test (G Test) ]\n"
      "\n"
      "Statistic: G²= 12.82                    Degree F: df = 4\n"
      "Significance (0.05): x²= 9.49           P Value: P = 0.0122\n"
      "\n"
      "Decision: The relation of two variables is significant.\n"
      "\n"
      "\n" + kMhTrend3x3En +
      "\n"
      "\n";
  const std::string korean =
      kCrossTitleKo +
      "행 | 열    |         1|         2|         3|    합 계  \n" + cells +
      "  합 계    |        20|        25|        25|        70\n"
      "\n"
      "\n" + kChiSquare3x3Ko +
      "\n"
      "\n" + kAssociation3x3Ko +
      "\n"
      "\n"
      "[ Log-Likelihood Ratio Test (G Test) ]\n"
      "\n"
      "통계량: G²= 12.82                    자유도: df = 4\n"
      "유의수준 (α= 0.05): x²= 9.49        확  률: P = 0.0122\n"
      "\n"
      "결  론: 두 변수 (열과 행) 간에 유의한 연관성이 있습니다.\n"
      "\n"
      "\n" + kMhTrend3x3Ko +
      "\n"
      "\n";
  InBothLanguages(english, korean, [&] {
    const auto page = CROSSTAB(t, "", "", "Nominal Comparison", false, CROSSTREND(t, true), "xtab", LOG_LR(t));
    return page ? Join(*page) : "(no page)";
  });
}

TEST_F(CrosstabTest, TypedPairedTableWholePageInBothLanguages) {
  // Unlabelled: blank names and the labels "Col 1" .. "Row 2"; AVAR becomes two blank names.
  // R: mcnemar.test(matrix(c(20, 4, 12, 30), 2, byrow = TRUE)): McNemar's chi-squared = 3.0625, p = 0.080118.
  const std::string english =
      "                               McNemar Test\n"
      "\n"
      "Observed        Total No. = 66\n"
      "\n"
      "                              \n"
      "                    Col 1          Col 2\n"
      "                  +-------------+-------------+\n"
      "   Row 1          +        20   +          4  +\n"
      "                  +-------------+-------------+\n"
      "   Row 2          +        12   +         30  +\n"
      "                  +-------------+-------------+\n"
      "\n" + kMcNemar2041230En;
  const std::string korean =
      "                              McNemar 검정법\n"
      "\n"
      "관찰값:         표본크기  = 66\n"
      "\n"
      "                              \n"
      "                    1 열           2 열\n"
      "                  +-------------+-------------+\n"
      "   1 행           +        20   +          4  +\n"
      "                  +-------------+-------------+\n"
      "   2 행           +        12   +         30  +\n"
      "                  +-------------+-------------+\n"
      "\n" + kMcNemar2041230Ko;
  InBothLanguages(english, korean, [&] {
    kv::common::AVAR = {"PRE", "POST"};
    const std::string page = Join(PAIR2COMP(Make({{20, 4}, {12, 30}}), "", "", false));
    EXPECT_EQ(kv::common::AVAR, (std::vector<std::string>{std::string(10, ' '), std::string(10, ' ')}));
    return page;
  });
}

TEST_F(CrosstabTest, KoreanTableHead) {
  Lang(1);
  const auto page = CROSSTAB(Make({{9, 3}, {2, 6}}), "A", "B", "Nominal Comparison", true, std::nullopt, "", std::nullopt);
  ASSERT_TRUE(page.has_value());
  const std::string text = Join(*page);
  EXPECT_NE(text.find("                              교 차 분 할 표\n"), std::string::npos) << text;
  EXPECT_NE(text.find("행 | 열    |        C1|        C2|    합 계  \n"), std::string::npos) << text;
  EXPECT_NE(text.find("FISHER 정확 확률: 하단 확률 = 0.0399  상단 확률 = 0.0249\n"), std::string::npos);
}

TEST_F(CrosstabTest, ChiSquareWithYatesAndAssociation) {
  // N = 41 and no expected count below 5 (R: chisq.test(t)$expected min 6.829): Yates, computed by hand
  // in R as sum((abs(t - E) - 0.5)^2 / E) = 0.767071, pchisq(.., 1, lower = FALSE) = 0.381125.
  auto page = CROSSTAB(Make({{15, 12}, {5, 9}}), "A", "B", "Nominal Comparison", true, std::nullopt, "", std::nullopt);
  ASSERT_TRUE(page.has_value());
  std::string text = Join(*page);
  EXPECT_NE(text.find("Statistic: (Yates Corr) x²= 0.77        Degree F: df = 1\n"), std::string::npos) << text;
  EXPECT_NEAR(After(text, "P Value: P = "), 0.3811, 1e-4);
  // 3 x 3: chisq.test(t3, correct = FALSE): X-squared = 13.433778, p = 0.009340; C = sqrt(chi / (N + chi))
  // = 0.401262; V = sqrt(chi / N / 2) = 0.309767.
  page = CROSSTAB(Make({{10, 5, 3}, {6, 12, 7}, {4, 8, 15}}), "A", "B", "Nominal Comparison", true, std::nullopt, "chi2",
                  std::nullopt);
  text = Join(*page);
  EXPECT_NE(text.find("Statistic: x²= 13.43                    Degree F: df = 4\n"), std::string::npos) << text;
  EXPECT_NEAR(After(text, "P Value: P = "), 0.0093, 1e-4);
  EXPECT_NE(text.find("Contingency Coefficient: C = 0.4013\n"), std::string::npos);
  EXPECT_NE(text.find("Cramer V: V = 0.3098\n"), std::string::npos);
  EXPECT_NE(text.find("is moderate"), std::string::npos);
  EXPECT_NE(text.find("Decision: The relation of two variables is significant."), std::string::npos);
}

// Yates' correction moves each cell half a count toward its expectation but never past it: a table within
// half a count of independence corrects to 0 with P = 1, never above its uncorrected sum; from half a count
// on the sum is the textbook one. Every cell of a 2 x 2 table lies the same |ad - bc| / N from its
// expectation. R: t <- matrix(c(a, c, b, d), 2); chisq.test(t)$statistic and $p.value (R corrects by
// min(0.5, abs(t - E))), chisq.test(t, correct = FALSE)$statistic for the uncorrected sum.
TEST_F(CrosstabTest, YatesNeverCarriesADeviationPastZero) {
  struct Case {
    std::vector<std::vector<double>> t;
    double deviation, yates, P, chi;
  };
  const std::vector<Case> cases{
      {{{10, 10}, {10, 10}}, 0, 0, 1, 0},
      {{{10, 10}, {11, 10}}, 0.243902, 0, 1, 0.0232426304},
      {{{13, 11}, {11, 11}}, 0.478261, 0, 1, 0.0798611111},
      {{{11, 10}, {10, 11}}, 0.5, 0, 1, 0.0952380952},
      {{{12, 10}, {12, 12}}, 0.521739, 0.0001650023, 0.9897511978, 0.0950413223},
      {{{12, 10}, {10, 11}}, 0.744186, 0.0222107438, 0.8815278352, 0.2062929855},
      {{{15, 12}, {5, 9}}, 1.829268, 0.7670713656, 0.3811245764, 1.4526643991},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("deviation " + std::to_string(c.deviation));
    const TCrossTable t = Make(c.t);
    const TCrossResult r = CROSSCOMPUTE(t, std::nullopt, std::nullopt);
    ASSERT_FALSE(r.lFisher);
    EXPECT_NEAR(std::fabs(t.aTable[0][0] - t.aRowSums[0] * t.aColSums[0] / t.nN), c.deviation, 1e-6);
    EXPECT_NEAR(r.nChi, c.chi, 1e-9);
    EXPECT_NEAR(r.nYates, c.yates, 1e-9);
    EXPECT_LE(r.nYates, r.nChi);
    EXPECT_DOUBLE_EQ(r.nStat, r.nYates);
    EXPECT_NEAR(r.nP, c.P, 5e-5);
  }
  // The page of the table within a quarter count: x² = 0.00 and P = 1 (it said 0.03 and 0.8728).
  const auto page = CROSSTAB(Make({{10, 10}, {11, 10}}), "G", "O", "Nominal Comparison", true, std::nullopt, "",
                             std::nullopt);
  ASSERT_TRUE(page.has_value());
  const std::string text = Join(*page);
  EXPECT_NE(text.find("Statistic: (Yates Corr) x²= 0.00        Degree F: df = 1\n"), std::string::npos) << text;
  EXPECT_DOUBLE_EQ(After(text, "P Value: P = "), 1.0);
  EXPECT_NE(text.find("The relation of two variables is NOT significant."), std::string::npos);
}

// The refusal is decided apart from the page and shows nothing itself: an expected count of 0 (an empty
// row or column of a table with two or more of each) is too small; a single row or column is written
// with its note instead.
TEST_F(CrosstabTest, ExpectedCountOfZeroIsAStatusNotAnAlert) {
  struct {
    std::vector<std::vector<double>> cells;
    TStatus status;
  } const cases[] = {
      {{{0, 0}, {3, 4}}, TStatus::TooSmall},
      {{{2, 0}, {3, 0}}, TStatus::TooSmall},
      {{{1, 0}, {3, 4}}, TStatus::Ok},
      {{{1, 2, 3}}, TStatus::Ok},
  };
  for (const auto& c : cases) EXPECT_EQ(CROSSSTATUS(Make(c.cells)), c.status);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(CROSSTAB(Make({{0, 0}, {3, 4}}), "A", "B", "Nominal Comparison", true, std::nullopt, "", std::nullopt));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Sample number is too small!");
}

TEST_F(CrosstabTest, CochranRuleReplacesTheDecision) {
  const auto page = CROSSTAB(Make({{1, 5, 3}, {6, 12, 7}, {4, 8, 15}}), "A", "B", "Nominal Comparison", true,
                             std::nullopt, "", std::nullopt);
  const std::string text = Join(*page);
  EXPECT_NE(text.find("Cochran Rule:"), std::string::npos) << text;
  EXPECT_EQ(text.find("The relation of two variables is"), std::string::npos);
}

TEST_F(CrosstabTest, GTestIsTheSameWhicheverWayTheTableIsTurned) {
  // The system moves a 2 x 2 table half a count toward independence; by hand in R:
  // g2(matrix(c(5, 4, 4, 4), 2)) = g2(matrix(c(4, 5, 4, 4), 2)) = 0.066470.
  const auto g1 = LOG_LR(Make({{5, 4}, {4, 4}}));
  const auto g2 = LOG_LR(Make({{4, 4}, {5, 4}}));
  ASSERT_TRUE(g1 && g2);
  EXPECT_NEAR(*g1, 0.066470, 1e-6);
  EXPECT_NEAR(*g2, 0.066470, 1e-6);
  // Larger tables: R: 2 * sum(t3 * log(t3 / E)) = 12.822391; an empty cell gives no G.
  const auto g3 = LOG_LR(Make({{10, 5, 3}, {6, 12, 7}, {4, 8, 15}}));
  ASSERT_TRUE(g3);
  EXPECT_NEAR(*g3, 12.822391, 1e-6);
  EXPECT_FALSE(LOG_LR(Make({{3, 0}, {2, 5}, {4, 4}})).has_value());
}

TEST_F(CrosstabTest, TrendTests) {
  // Successes 5 9 14 20 of 30 28 27 26. R: prop.trend.test(x, n): X-squared = 22.611227 = N r^2.
  const TCrossTable t = Make({{5, 9, 14, 20}, {25, 19, 13, 6}});
  const double T = CROSSTREND(t, false);
  EXPECT_NEAR(T, 22.611227, 1e-6);
  EXPECT_NEAR(CROSSTREND(t, true), T * (t.nN - 1) / t.nN, 1e-9);
  const auto page = CROSSTAB(t, "A", "B", "Nominal Comparison", true, T, "trend", std::nullopt);
  const std::string text = Join(*page);
  EXPECT_NE(text.find("[ Cochran-Armitage Test for Trend ]\n\nStatistic: x²= 22.61"), std::string::npos) << text;
  EXPECT_NE(text.find("[ Mantel-Haenszel Chi-Square Test for Trend ]"), std::string::npos);
  EXPECT_EQ(text.find("[ Chi-Square Test ]"), std::string::npos);
}

TEST_F(CrosstabTest, PairedTests) {
  // R: mcnemar.test(matrix(c(20, 12, 4, 30), 2)): McNemar's chi-squared = 3.0625, p = 0.080118.
  std::string text = Join(PAIR2COMP(Make({{20, 4}, {12, 30}}), "PRE", "POST"));
  EXPECT_NE(text.find("McNemar Test"), std::string::npos) << text;
  EXPECT_NE(text.find("Statistic: x²= 3.0625"), std::string::npos) << text;
  EXPECT_NEAR(After(text, "P Value: P = "), 0.0801, 1e-4);
  // b + c = 8: binom.test(2, 8)$p.value = 0.289063.
  text = Join(PAIR2COMP(Make({{20, 6}, {2, 30}}), "PRE", "POST"));
  EXPECT_NE(text.find("BINOMIAL Test"), std::string::npos);
  EXPECT_NE(text.find("P Value: P = 0.2891"), std::string::npos) << text;
  EXPECT_TRUE(LCHECKCELL("Y ", "N", "N", " Y"));
  EXPECT_FALSE(LCHECKCELL("Y", "N", "Y", "M"));
}

// McNemar's correction takes one off |b - c| but never below 0: b = c, where nothing is discordant one way
// more than the other, gives 0 and P = 1 (it gave 1 / m); |b - c| = 1 gives 0 as before, 2 and more the
// textbook (|b - c| - 1)^2 / m. R: mcnemar.test(matrix(c(a, c, b, d), 2)): statistic and p.value.
TEST_F(CrosstabTest, McNemarNeverCorrectsPastNoChange) {
  struct Case {
    double b, c, chi, P;
  };
  const std::vector<Case> cases{
      {5, 5, 0, 1},
      {6, 6, 0, 1},
      {6, 5, 0, 1},
      {7, 5, 0.0833333333333, 0.772829992684},
      {4, 12, 3.0625, 0.0801183137276},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("b " + std::to_string(c.b) + ", c " + std::to_string(c.c));
    const TPairResult r = PAIR2COMPUTE(Make({{20, c.b}, {c.c, 30}}));
    ASSERT_FALSE(r.lBinom);
    EXPECT_NEAR(r.nChi, c.chi, 1e-9);
    EXPECT_NEAR(r.nP, c.P, 5e-5);
    EXPECT_FALSE(r.lSig);
  }
  const std::string text = Join(PAIR2COMP(Make({{20, 6}, {6, 30}}), "PRE", "POST"));
  EXPECT_NE(text.find("Statistic: x²= 0.0000"), std::string::npos) << text;
  EXPECT_DOUBLE_EQ(After(text, "P Value: P = "), 1.0);
}

TEST_F(CrosstabTest, BuiltFromATable) {
  kv::xbase::TWorkArea& area = Table("A:C:8,B:C:8", {{"예", "x"}, {"예", "y"}, {"아니오", "x"}, {"", "y"},
                                                     {"아니오", "y"}, {"예", ""}, {"아니오", "y"}});
  area.GoTo(4);
  ASSERT_TRUE(CROS("A", "B", "N", "Nominal Comparison", "chi2"));
  const std::string page = Page();
  EXPECT_NE(page.find("  Total    |         2|         3|         5\n"), std::string::npos) << page;
  EXPECT_EQ(area.RecNo(), 4);
  EXPECT_TRUE(StrayIndexes().empty());
  // An all-empty field, and a paired table that is not 2 x 2.
  Table("A:C:8,B:C:8", {{"", "x"}, {"", "y"}});
  EXPECT_FALSE(CROS("A", "B", "N", "Nominal Comparison", ""));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "A: No group to compare!");
}

}  // namespace
}  // namespace kv::stats::testing
