// Signed rank, sign, Cox-Stuart and Mann-Whitney tests: pages, figures against R, the small- and
// large-sample blocks and the refusals.
#include "tests/stats/compare/compare_fixture.h"
#include "tests/stats/compare/compare_pages.h"

namespace kv::stats::compare::testing {
namespace {

using Pairs = std::vector<std::pair<double, double>>;

// Whole numbers so that tied |d| are exactly tied: d = 2 -1 4 0 4 4 -2 7 5 3 0 7.
Pairs PairedFixture() {
  const std::vector<double> x{8, 12, 15, 9, 11, 14, 10, 16, 13, 7, 12, 18};
  const std::vector<double> y{6, 13, 11, 9, 7, 10, 12, 9, 8, 4, 12, 11};
  Pairs p;
  for (std::size_t i = 0; i < x.size(); ++i) p.emplace_back(x[i], y[i]);
  return p;
}

// The decisions of the tests on two groups' distributions (medians), in English (En) and Korean (Ko).
const std::string kMediansDifferEn = "Decision: The difference between group distribution(medians) is significant.\n";
const std::string kMediansDifferKo = "결    론: 비교 집단 분포(중앙값) 간에 통계적으로 유의한 차이가 있습니다.\n";
const std::string kMediansAlikeEn = "Decision: The difference between group distribution(medians) is NOT significant.\n";
const std::string kMediansAlikeKo = "결    론: 비교 집단 분포(중앙값) 간에 통계적으로 유의한 차이가 없습니다.\n";

// The paired fixture's variable line and its counts of negative, positive and zero differences, which the
// signed rank and the sign tests print alike in English; the signed rank test's whole head in Korean.
const std::string kPairedCountsEn =
    "Variable: X and Y\n"
    "--------------------------------------------------------------------------\n"
    "Sample N:     12\n"
    "               2    - SIGN   ( X < Y )\n"
    "               8    + SIGN   ( X > Y )\n"
    "               2             ( X = Y )\n"
    "\n"
    "\n";
const std::string kSignedRankHeadKo =
    "                        Wilcoxon Signed Rank test\n"
    "\n"
    "변 수 명: X 와 Y\n"
    "--------------------------------------------------------------------------\n"
    "표본크기:     12\n"
    "               2    - 순  위  ( X < Y )\n"
    "               8    + 순  위  ( X > Y )\n"
    "               2      동순위  ( X = Y )\n"
    "\n"
    "\n";

class RankTestsTest : public CompareFixture {};

TEST_F(RankTestsTest, SignedRankWholePageInBothLanguages) {
  // R: V <- wilcox.test(x, y, paired = TRUE, exact = FALSE, correct = FALSE)$statistic = 51.5; m = 10;
  //    T <- min(V, m * (m + 1) / 2 - V) = 3.5; z <- abs(T - m * (m + 1) / 4) / sqrt(m * (m + 1) * (2 * m + 1) / 24)
  //    = 2.446307 (no tie correction, as the system computes it); 2 * pnorm(-z) = 0.014433.
  //    Critical T for m = 10 from the printed table: 8.
  const std::string english =
      "                        Wilcoxon Signed Rank test\n"
      "\n" + kPairedCountsEn +
      "[Small Samples]\n"
      "\n"
      "Statistic: Wilcoxon T = 3.5                       Real No: N = 10\n"
      "Significance (0.05): Wilcoxon T = 8               P Value: P  < 0.05\n"
      "\n" + kMediansDifferEn +
      "\n"
      "\n"
      "[Large Samples]\n"
      "\n"
      "Statistic: Z = 2.4463\n"
      "\n"
      "Significance (0.05): Z = 1.96                     P Value: P = 0.0144\n"
      "\n" + kMediansDifferEn +
      "\n"
      "\n" + kPageEnd;
  const std::string korean =
      kSignedRankHeadKo +
      "[소표본 정밀검정]\n"
      "\n"
      "통 계 량: Wilcoxon T = 3.5                      비교수: N = 10\n"
      "유의수준 (α= 0.05): Wilcoxon T = 8             확  률: P  < 0.05\n"
      "\n" + kMediansDifferKo +
      "\n"
      "\n"
      "[대표본 근사검정]\n"
      "\n"
      "통 계 량: Z = 2.4463\n"
      "\n"
      "유의수준 (α= 0.05): Z = 1.96                   확  률: P = 0.0144\n"
      "\n" + kMediansDifferKo +
      "\n"
      "\n" + kPageEnd;
  InBothLanguages(english, korean, [&] {
    return Shown(WXS("X", "Y", PairedFixture()));
  });
}

TEST_F(RankTestsTest, SignedRankPageInKorean) {
  Lang(1);
  const std::string page = Text(WXS("X", "Y", PairedFixture()));
  EXPECT_EQ(page.substr(0, page.find("[소표본 정밀검정]")), kSignedRankHeadKo) << page;
  EXPECT_NE(page.find("비교수: N = 10\n"), std::string::npos) << page;
  EXPECT_NE(page.find("[대표본 근사검정]"), std::string::npos);
}

TEST_F(RankTestsTest, SignedRankAgainstAMedianWholePageInBothLanguages) {
  // d = x - 10: -2 2 5 -1 1 4 0 6 3 -3 2 8; mid-ranks of |d| give the negatives 4 + 1.5 + 6.5 = 12.
  // R: wilcox.test(x, mu = 10, exact = FALSE, correct = FALSE)$statistic V = 54, so T = min(54, 66 - 54) = 12;
  //    z <- abs(12 - 11 * 12 / 4) / sqrt(11 * 12 * 23 / 24) = 1.867128 (no tie correction); 2 * pnorm(-z) = 0.061884.
  //    Critical T for m = 11 from the system's printed table: 11 (R's exact two-sided bound would be 10:
  //    psignrank(10, 11) = 0.020996, psignrank(11, 11) = 0.026855); T = 12 exceeds either.
  const std::vector<double> x{8, 12, 15, 9, 11, 14, 10, 16, 13, 7, 12, 18};
  Pairs p;
  for (double v : x) p.emplace_back(v, 10);
  const std::string english =
      "                        Wilcoxon Signed Rank test\n"
      "\n"
      "Variable: X\n"
      "--------------------------------------------------------------------------\n"
      "Sample N:     12\n"
      "               3    - SIGN   ( X < 10 )\n"
      "               8    + SIGN   ( X > 10 )\n"
      "               1             ( X = 10 )\n"
      "\n"
      "\n"
      "[Small Samples]\n"
      "\n"
      "Statistic: Wilcoxon T = 12.0                      Real No: N = 11\n"
      "Significance (0.05): Wilcoxon T = 11              P Value: P  >= 0.05\n"
      "\n" + kMediansAlikeEn +
      "\n"
      "\n"
      "[Large Samples]\n"
      "\n"
      "Statistic: Z = 1.8671\n"
      "\n"
      "Significance (0.05): Z = 1.96                     P Value: P = 0.0619\n"
      "\n" + kMediansAlikeEn +
      "\n"
      "\n" + kPageEnd;
  const std::string korean =
      "                        Wilcoxon Signed Rank test\n"
      "\n"
      "변 수 명: X\n"
      "--------------------------------------------------------------------------\n"
      "표본크기:     12\n"
      "               3    - 순  위  ( X < 10 )\n"
      "               8    + 순  위  ( X > 10 )\n"
      "               1      동순위  ( X = 10 )\n"
      "\n"
      "\n"
      "[소표본 정밀검정]\n"
      "\n"
      "통 계 량: Wilcoxon T = 12.0                     비교수: N = 11\n"
      "유의수준 (α= 0.05): Wilcoxon T = 11            확  률: P  >= 0.05\n"
      "\n" + kMediansAlikeKo +
      "\n"
      "\n"
      "[대표본 근사검정]\n"
      "\n"
      "통 계 량: Z = 1.8671\n"
      "\n"
      "유의수준 (α= 0.05): Z = 1.96                   확  률: P = 0.0619\n"
      "\n" + kMediansAlikeKo +
      "\n"
      "\n" + kPageEnd;
  InBothLanguages(english, korean, [&] {
    return Shown(WXS("X", "10", p, true));
  });
}

TEST_F(RankTestsTest, SignedRankFewDifferencesGivesTheAsymptoticBlockAndNote) {
  const Pairs p{{3, 1}, {5, 2}, {4, 5}, {6, 2}, {7, 1}, {2, 2}, {9, 3}, {8, 1}, {6, 0}};  // 8 non-zero
  const std::string page = Text(WXS("X", "Y", p));
  EXPECT_EQ(page.find("[Small Samples]"), std::string::npos);
  EXPECT_NE(page.find("[Asymptotic]"), std::string::npos);
  EXPECT_NE(page.find("[Note] Sample size is too small for Wilcoxon signed rank test"), std::string::npos);
}

TEST_F(RankTestsTest, SignTestSmallAndLarge) {
  // R: binom.test(2, 10)$p.value = 0.109375.
  std::string page = Text(SIGN("X", "Y", PairedFixture()));
  EXPECT_NE(page.find("Real No.: N = 10\n\nP Value: P = 0.1094\n\n"), std::string::npos) << page;
  EXPECT_NE(page.find("is NOT significant."), std::string::npos);
  // Three of each sign: P is 1.
  Pairs even{{1, 2}, {1, 2}, {1, 2}, {2, 1}, {2, 1}, {2, 1}};
  EXPECT_NE(Text(SIGN("X", "Y", even)).find("P Value: P = 1.0000"), std::string::npos);
  // 30 differences, 9 negative: z = |(9 + 0.5 - 15) / (0.5 * sqrt(30))| = 2.008316;
  // R: 2 * pnorm(-2.008316) = 0.044610.
  Pairs big;
  for (int i = 0; i < 30; ++i) big.emplace_back(i < 9 ? 0 : 2, 1);
  page = Text(SIGN("X", "Y", big));
  EXPECT_NE(page.find("[Large Samples]\n\nStatistic: Z = 2.0083\n"), std::string::npos) << page;
  EXPECT_NEAR(After(page, "P Value: P = "), 0.0446, 1e-4);
}

// Beyond 25 differences the rarer count x moves half a count toward m / 2 but not past it: equal counts give
// z = 0 and P = 1 (they gave z = 0.5 / (0.5 sqrt(m)) and P < 1); from half a count on, the textbook z.
// R: p <- prop.test(x, m); sqrt(p$statistic) and p$p.value (R corrects by min(0.5, abs(x - m / 2))).
TEST_F(RankTestsTest, SignTestCorrectionNeverPassesHalf) {
  struct Case {
    int neg, pos;
    double z, P;
  };
  const std::vector<Case> cases{
      {15, 15, 0, 1},
      {20, 20, 0, 1},
      {15, 16, 0, 1},
      {14, 16, 0.182574185835, 0.855132140585},
      {17, 14, 0.359210604054, 0.719437544423},
      {13, 17, 0.547722557505, 0.58388242077},
      {9, 21, 2.00831604419, 0.0446097180249},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.neg) + " negative, " + std::to_string(c.pos) + " positive");
    Pairs p;
    for (int i = 0; i < c.neg + c.pos; ++i) p.emplace_back(i < c.neg ? 0 : 2, 1);
    const TSignTest t = SIGNCOMPUTE(p).oTest;
    ASSERT_FALSE(t.lSmall);
    EXPECT_NEAR(t.nZ, c.z, 5e-5);
    EXPECT_NEAR(t.nP, c.P, 1e-4);
    // Cox-Stuart tests its signs the same way: the first half 0, the second half -1 (a negative difference
    // pairs with it) or 1.
    std::vector<double> v(static_cast<std::size_t>(c.neg + c.pos), 0.0);
    for (int i = 0; i < c.neg + c.pos; ++i) v.push_back(i < c.neg ? 1 : -1);
    const TSignTest s = STUARTCOMPUTE(v).oTest;
    EXPECT_NEAR(s.nZ, c.z, 5e-5);
    EXPECT_NEAR(s.nP, c.P, 1e-4);
  }
}

TEST_F(RankTestsTest, SignTestWholePageInBothLanguages) {
  // d = 2 -1 4 0 4 4 -2 7 5 3 0 7: 2 negative, 8 positive, 2 zero; m = 10 takes the exact block alone.
  // R: binom.test(2, 10)$p.value = 0.109375 (2 * (1 + 10 + 45) / 2^10), printed 0.1094.
  const std::string english =
      "                                SIGN TEST\n"
      "\n" + kPairedCountsEn +
      "[Small Samples]\n"
      "\n"
      "Real No.: N = 10\n"
      "\n"
      "P Value: P = 0.1094\n"
      "\n" + kMediansAlikeEn +
      "\n" + kPageEnd;
  const std::string korean =
      "                                 부호검정\n"
      "\n"
      "변 수 명: X 와 Y\n"
      "--------------------------------------------------------------------------\n"
      "표본크기:     12\n"
      "               2    - 부 호  ( X < Y )\n"
      "               8    + 부 호  ( X > Y )\n"
      "               2             ( X = Y )\n"
      "\n"
      "\n"
      "[소표본 정밀검정]\n"
      "\n"
      "비 교 수: N = 10\n"
      "\n"
      "확    률: P = 0.1094\n"
      "\n" + kMediansAlikeKo +
      "\n" + kPageEnd;
  InBothLanguages(english, korean, [&] {
    return Shown(SIGN("X", "Y", PairedFixture()));
  });
}

TEST_F(RankTestsTest, SignTestAgainstAMedianLargeSampleWholePageInBothLanguages) {
  // 30 values against the median 1: 9 below, 21 above; m = 30 > 25 takes the normal approximation.
  // R: z <- abs((9 + 0.5 - 30 / 2) / (0.5 * sqrt(30))) = 2.008316; 2 * pnorm(-z) = 0.044610.
  Pairs p;
  for (int i = 0; i < 30; ++i) p.emplace_back(i < 9 ? 0 : 2, 1);
  const std::string english =
      "                                SIGN TEST\n"
      "\n"
      "Variable: X\n"
      "--------------------------------------------------------------------------\n"
      "Sample N:     30\n"
      "               9    - SIGN   ( X < 1 )\n"
      "              21    + SIGN   ( X > 1 )\n"
      "               0             ( X = 1 )\n"
      "\n"
      "\n"
      "[Large Samples]\n"
      "\n"
      "Statistic: Z = 2.0083\n"
      "\n"
      "Significance (0.05): Z = 1.96                     P Value: P = 0.0446\n"
      "\n" + kMediansDifferEn +
      "\n" + kPageEnd;
  const std::string korean =
      "                                 부호검정\n"
      "\n"
      "변 수 명: X\n"
      "--------------------------------------------------------------------------\n"
      "표본크기:     30\n"
      "               9    - 부 호  ( X < 1 )\n"
      "              21    + 부 호  ( X > 1 )\n"
      "               0             ( X = 1 )\n"
      "\n"
      "\n"
      "[대표본 근사검정]\n"
      "\n"
      "통 계 량: Z = 2.0083\n"
      "\n"
      "유의수준 (α= 0.05): Z = 1.96                     확    률: P = 0.0446\n"
      "\n" + kMediansDifferKo +
      "\n" + kPageEnd;
  InBothLanguages(english, korean, [&] {
    return Shown(SIGN("X", "1", p, true));
  });
}

TEST_F(RankTestsTest, SignTestKoreanHead) {
  Lang(1);
  const std::string page = Text(SIGN("X", "5", PairedFixture()));
  EXPECT_NE(page.find("                                 부호검정\n"), std::string::npos) << page;
  EXPECT_NE(page.find("               2    - 부 호  ( X < 5 )\n"), std::string::npos) << page;
  EXPECT_NE(page.find("[소표본 정밀검정]"), std::string::npos);
}

TEST_F(RankTestsTest, CoxStuartDropsTheMiddleValue) {
  // 14 values: pairs (1, 8) .. (7, 14), differences -7 -4 -7 -6 0 -8 -6: six non-zero, all negative;
  // R: binom.test(0, 6)$p.value = 0.03125, printed rounded half away from zero: 0.0313.
  const std::vector<double> v{5, 7, 6, 8, 9, 7, 10, 12, 11, 13, 14, 9, 15, 16};
  const auto page = STUART("Y", v);
  ASSERT_TRUE(page.has_value());
  const std::string text = Text(*page);
  EXPECT_NE(text.find("Cox and Stuart Test for Trend"), std::string::npos);
  EXPECT_NE(text.find("Sample N:     14\n               6    - SIGN   ( Y 1 < Y 2 )\n"), std::string::npos) << text;
  EXPECT_NE(text.find("P Value: P = 0.0313"), std::string::npos) << text;
  EXPECT_NE(text.find("The existence of a trend is significant."), std::string::npos);
  // 11 values drop the sixth: 5 pairs only, refused.
  EXPECT_FALSE(STUART("Y", {5, 7, 6, 8, 9, 7, 10, 12, 11, 13, 14}).has_value());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Sample number is too small!");
}

// The sign counts come back with a status; the computation shows no message box.
TEST_F(RankTestsTest, CoxStuartCountsAndStatus) {
  struct {
    std::vector<double> values;
    int neg, pos, zero;
    TStatus status;
  } const cases[] = {
      {{5, 7, 6, 8, 9, 7, 10, 12, 11, 13, 14, 9, 15, 16}, 6, 0, 1, TStatus::Ok},
      {{5, 7, 6, 8, 9, 7, 10, 12, 11, 13, 14}, 5, 0, 0, TStatus::TooSmall},  // the middle value dropped
      {{9, 8, 7, 6, 5, 4, 1, 2, 3, 4, 3, 6}, 1, 5, 0, TStatus::Ok},
      {{}, 0, 0, 0, TStatus::TooSmall},
  };
  for (const auto& c : cases) {
    const TStuartResult r = STUARTCOMPUTE(c.values);
    EXPECT_EQ(r.nValues, static_cast<long long>(c.values.size()));
    EXPECT_EQ(r.nNeg, c.neg);
    EXPECT_EQ(r.nPos, c.pos);
    EXPECT_EQ(r.nZero, c.zero);
    EXPECT_EQ(r.status, c.status);
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(RankTestsTest, CoxStuartWholePageInBothLanguages) {
  // Halves 5 7 6 8 9 7 10 / 12 11 13 14 9 15 16: differences -7 -4 -7 -6 0 -8 -6.
  // R: binom.test(0, 6)$p.value = 0.03125, printed rounded half away from zero: 0.0313.
  const std::vector<double> v{5, 7, 6, 8, 9, 7, 10, 12, 11, 13, 14, 9, 15, 16};
  const std::string english =
      "                      Cox and Stuart Test for Trend\n"
      "\n"
      "Variable: Y\n"
      "--------------------------------------------------------------------------\n"
      "Sample N:     14\n"
      "               6    - SIGN   ( Y 1 < Y 2 )\n"
      "               0    + SIGN   ( Y 1 > Y 2 )\n"
      "               1             ( Y 1 = Y 2 )\n"
      "\n"
      "\n"
      "[Small Samples]\n"
      "\n"
      "Real No.: N = 6\n"
      "\n"
      "P Value: P = 0.0313\n"
      "\n"
      "Decision: The existence of a trend is significant.\n"
      "\n" + kPageEnd;
  const std::string korean =
      "                          Cox-Stuart 추세검정법\n"
      "\n"
      "변 수 명: Y\n"
      "--------------------------------------------------------------------------\n"
      "표본크기:     14\n"
      "               6    - 부 호  ( Y 1 < Y 2 )\n"
      "               0    + 부 호  ( Y 1 > Y 2 )\n"
      "               1             ( Y 1 = Y 2 )\n"
      "\n"
      "\n"
      "[소표본 정밀검정]\n"
      "\n"
      "비 교 수: N = 6\n"
      "\n"
      "확    률: P = 0.0313\n"
      "\n"
      "결    론: 증가(감소)하는 추세가 있습니다.\n"
      "\n" + kPageEnd;
  InBothLanguages(english, korean, [&] {
    return Shown(STUART("Y", v));
  });
}

TEST_F(RankTestsTest, MannWhitneyAgainstR) {
  // R: wilcox.test(a, b, exact = FALSE, correct = FALSE): W = 72 (= U1), p = 0.027351; U = min(72, 90 - 72)
  //    = 18, W = 18 + 9 * 10 / 2 = 63; the uncorrected z = |18 - 45| / sqrt(90 * 20 / 12) = 2.2045.
  const std::vector<double> a{12.1, 14.3, 11.8, 15.2, 13.4, 12.9, 14.3, 16.1, 13.0, 12.2};
  const std::vector<double> b{10.4, 12.5, 11.9, 13.1, 12.0, 10.8, 11.5, 12.5, 13.3};
  const auto page = MW("G = 1", "G = 2", a, b);
  ASSERT_TRUE(page.has_value());
  const std::string text = Text(*page);
  EXPECT_NE(text.find("    Number\n        10  G = 1\n         9  G = 2\n       ----\n        19    Total\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Mann-Whitney U = 18.00              Wilcoxon W = 63.00\n"), std::string::npos);
  EXPECT_NE(text.find("Statistic: Z = 2.2045                After Correction Z = -2.2065\n"), std::string::npos);
  EXPECT_NEAR(After(text, "P Value: P = "), 0.0274, 1e-4);
  EXPECT_EQ(text.find("[Small Samples]"), std::string::npos);  // s = 9 is past the table
}

TEST_F(RankTestsTest, MannWhitneySmallSampleBlock) {
  // R: wilcox.test(a2, b2, exact = FALSE, correct = FALSE): W = 1, p = 0.007371. U = 1, critical
  // MW_SCORE(5, 7) from the printed table.
  const auto page = MW("A", "B", {3.1, 4.5, 2.8, 5.0, 3.9}, {6.2, 5.8, 7.1, 4.9, 6.6, 7.4, 5.5});
  ASSERT_TRUE(page.has_value());
  const std::string text = Text(*page);
  EXPECT_NE(text.find("[Small Samples]\n\nStatistic: Mann-Whitney U = 1.00                  Wilcoxon W = 16.00\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("P  < 0.05"), std::string::npos);
  EXPECT_NEAR(After(text, "P Value: P = "), 0.0074, 1e-4);
}

TEST_F(RankTestsTest, MannWhitneyWholePageInBothLanguages) {
  // A ranks 1 2 3 4 6 of 12, no ties: U = 16 - 5 * 6 / 2 = 1, W = 16.
  // R: wilcox.test(a, b, exact = FALSE, correct = FALSE): W = 1, p = 0.007371168;
  //    z = abs(1 - 5 * 7 / 2) / sqrt(5 * 7 * 13 / 12) = 2.679593 (without ties zc = -z).
  //    Critical U for (5, 7): the largest u with pwilcox(u, 5, 7) <= 0.025 is 5 (0.023990; u = 6: 0.036616).
  const std::vector<double> a{3.1, 4.5, 2.8, 5.0, 3.9}, b{6.2, 5.8, 7.1, 4.9, 6.6, 7.4, 5.5};
  const std::string english =
      "                 Mann-Whitney U (Wilcoxon Rank Sum) Test\n"
      "\n"
      "--------------------------------------------------------------------------\n"
      "\n"
      "    Number\n"
      "         5  A\n"
      "         7  B\n"
      "       ----\n"
      "        12    Total\n"
      "\n"
      "\n"
      "[Small Samples]\n"
      "\n"
      "Statistic: Mann-Whitney U = 1.00                  Wilcoxon W = 16.00\n"
      "Significance (0.05): Mann-Whitney U = 5          P Value: P  < 0.05\n"
      "\n" + kMediansDifferEn +
      "\n"
      "\n"
      "[Large Samples]\n"
      "\n"
      "Mann-Whitney U = 1.00               Wilcoxon W = 16.00\n"
      "\n"
      "Statistic: Z = 2.6796                After Correction Z = -2.6796\n"
      "Significance (0.05): Z = 1.96                P Value: P = 0.0074\n"
      "\n" + kMediansDifferEn +
      "\n"
      "\n" + kPageEnd;
  const std::string korean =
      "                 Mann-Whitney U (Wilcoxon Rank Sum) Test\n"
      "\n"
      "--------------------------------------------------------------------------\n"
      "\n"
      "    자료수\n"
      "         5  A\n"
      "         7  B\n"
      "       ----\n"
      "        12    합 계\n"
      "\n"
      "\n"
      "[소표본 정밀검정]\n"
      "\n"
      "통 계 량: Mann-Whitney U = 1.00                  Wilcoxon W = 16.00\n"
      "유의수준 (α= 0.05): Mann-Whitney U = 5          확  률: P  < 0.05\n"
      "\n" + kMediansDifferKo +
      "\n"
      "\n"
      "[대표본 근사검정]\n"
      "\n"
      "Mann-Whitney U = 1.00               Wilcoxon W = 16.00\n"
      "\n"
      "통 계 량: Z = 2.6796                동순위 교정후: Z = -2.6796\n"
      "유의수준 (α= 0.05): Z = 1.96              확  률: P = 0.0074\n"
      "\n" + kMediansDifferKo +
      "\n"
      "\n" + kPageEnd;
  InBothLanguages(english, korean, [&] {
    return Shown(MW("A", "B", a, b));
  });
}

TEST_F(RankTestsTest, MannWhitneyRefusesTinyGroups) {
  EXPECT_FALSE(MW("A", "B", {1, 2, 3}, {4, 5, 6, 7}).has_value());     // 3 and 4
  EXPECT_TRUE(MW("A", "B", {1, 2, 3}, {4, 5, 6, 7, 8}).has_value());   // 3 and 5
  EXPECT_FALSE(MW("A", "B", {}, {}).has_value());
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text, "Sample number is too small!");
  EXPECT_EQ(boxes_[1].text, "No data for statistics");
}

}  // namespace
}  // namespace kv::stats::compare::testing
