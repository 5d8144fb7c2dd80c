// One-sample t and z tests: whole pages in both languages, figures against R, the constant sample.
#include "tests/stats/compare/compare_fixture.h"

namespace kv::stats::compare::testing {
namespace {

// Passes the samples to ONE_COMP under the variable name X. Without sigma it runs the t test; with
// sigma the page becomes the z test and uses that population spread.
TLines OneComp(const std::vector<double>& x, double mu0, std::optional<double> sigma = std::nullopt) {
  return ONE_COMP("X", x, mu0, sigma);
}

class OneSampleTest : public CompareFixture {};

// Worked through: (13.53 − 12.5) / 0.448219 = 2.2980. The bound 2.2622 is the t quantile for 9 df.
// The interval is 13.53 ± 2.2622·0.448219 = 13.53 ± 1.0140, giving 12.52 .. 14.54, with Upper
// printed first.
TEST_F(OneSampleTest, TTestPageInEnglish) {
  // R: t.test(a, mu = 12.5): t = 2.297985, df = 9, p = 0.047155, 95% CI 12.5161 .. 14.5439;
  //    mean(a) = 13.53, sd(a) = 1.417392, sd(a)/sqrt(10) = 0.448219.
  const std::string want =
      "                            One Sample T Test\n"
      "\n"
      "Variable: X\n"
      "--------------------------------------------------------------------------\n"
      "\n"
      " Number               Mean             S.D.               S.E.   \n"
      "    10                 13.53                  1.42                0.45\n"
      "                      Pop Mean        Pop S.D. \n"
      "                       12.50\n"
      "\n"
      "Confidence Interval (95%): Upper = 14.54   Lower = 12.52\n"
      "\n"
      "Statistic: T = 2.2980                            Degree F: df = 9\n"
      "Significance (0.05): T = 2.2622                   P Value:  P = 0.0472\n"
      "\n"
      "Decision: The difference of two group mean is significant.\n"
      "\n"
      "\n"
      "\n";
  // The whole page is compared, so any change to labels, padding or trailing blank lines fails
  // here.
  EXPECT_EQ(Shown(OneComp(kA, 12.5)), want);
}

TEST_F(OneSampleTest, TTestPageInKorean) {
  // Set before the procedure runs, because the page's language is fixed when it is built.
  Lang(1);
  const std::string want =
      "                            단일 표본 T 검정법\n"
      "\n"
      "변 수 명: X\n"
      "--------------------------------------------------------------------------\n"
      "\n"
      "표 본 수              평    균           표 준 편 차         표 준 오 차\n"
      "    10                 13.53                  1.42                0.45\n"
      "                      모 평 균           모 표준편차\n"
      "                       12.50\n"
      "\n"
      "신뢰구간 (95%): 상한값 = 14.54   하한값 = 12.52\n"
      "\n"
      "통 계 량: T = 2.2980                              자유도: df = 9\n"
      "유의수준 (α= 0.05): T = 2.2622                   확  률:  P = 0.0472\n"
      "\n"
      "결  론: 두 집단 간의 평균값은 통계적으로 유의한 차이가 있습니다.\n"
      "\n"
      "\n"
      "\n";
  EXPECT_EQ(Shown(OneComp(kA, 12.5)), want);
}

// Checks parts of the z page: Z = 1.03 / 0.474342 = 2.1714, P within 1e-4, and the 90/95/99% rows.
TEST_F(OneSampleTest, ZTestAgainstHandComputedReference) {
  // R: z <- (mean(a) - 12.5) / (1.5 / sqrt(10)) = 2.171431; 2 * pnorm(-abs(z)) = 0.029899;
  //    mean(a) + c(1.645, 1.96, 2.576) * 1.5 / sqrt(10) = 14.31, 14.46, 14.75 (lower 12.75, 12.60, 12.31).
  const std::string page = Text(OneComp(kA, 12.5, 1.5));
  EXPECT_NE(page.find("Statistic: Z = 2.1714\n"), std::string::npos) << page;
  EXPECT_NEAR(After(page, "P = "), 0.0299, 1e-4);
  EXPECT_NE(page.find("   Upper               14.31                 14.46               14.75\n"), std::string::npos);
  EXPECT_NE(page.find("   Lower               12.75                 12.60               12.31\n"), std::string::npos);
  EXPECT_NE(page.find("is significant."), std::string::npos);
}

// Unlike the t page, the z page has no blank line between the rule and the Number heads. Only a
// whole-page check catches that.
TEST_F(OneSampleTest, ZTestWholePageInBothLanguages) {
  // R: z <- (mean(a) - 12.5) / (1.5 / sqrt(10)) = 2.171431; 2 * pnorm(-abs(z)) = 0.029899;
  //    mean(a) + c(1.645, 1.96, 2.576) * 1.5 / sqrt(10) = 14.3103, 14.4597, 14.7519;
  //    mean(a) - c(1.645, 1.96, 2.576) * 1.5 / sqrt(10) = 12.7497, 12.6003, 12.3081;
  //    mean(a) = 13.53, sd(a) = 1.417392, sd(a) / sqrt(10) = 0.448219.
  const std::string english =
      "                            One Sample Z Test\n"
      "\n"
      "Variable: X\n"
      "--------------------------------------------------------------------------\n"
      " Number               Mean             S.D.               S.E.   \n"
      "    10                 13.53                  1.42                0.45\n"
      "                      Pop Mean        Pop S.D. \n"
      "                       12.50                  1.50\n"
      "\n"
      "Confidence              90 %                  95 %                99 %\n"
      "   Upper               14.31                 14.46               14.75\n"
      "   Lower               12.75                 12.60               12.31\n"
      "\n"
      "Statistic: Z = 2.1714\n"
      "Significance (0.05): Z = 1.96                      P Value:  P = 0.0299\n"
      "\n"
      "Decision: The difference of two group mean is significant.\n"
      "\n"
      "\n"
      "\n";
  const std::string korean =
      "                            단일 표본 Z 검정법\n"
      "\n"
      "변 수 명: X\n"
      "--------------------------------------------------------------------------\n"
      "표 본 수              평    균           표 준 편 차         표 준 오 차\n"
      "    10                 13.53                  1.42                0.45\n"
      "                      모 평 균           모 표준편차\n"
      "                       12.50                  1.50\n"
      "\n"
      "신 뢰 구 간             90 %                  95 %                99 %\n"
      "  상한값               14.31                 14.46               14.75\n"
      "  하한값               12.75                 12.60               12.31\n"
      "\n"
      "통 계 량: Z = 2.1714\n"
      "유의수준 (α= 0.05): Z = 1.96                      확  률:  P = 0.0299\n"
      "\n"
      "결  론: 두 집단 간의 평균값은 통계적으로 유의한 차이가 있습니다.\n"
      "\n"
      "\n"
      "\n";
  // The lambda runs once per language, so each page is built under its own language.
  InBothLanguages(english, korean, [&] {
    return Shown(OneComp(kA, 12.5, 1.5));
  });
}

// Worked through: mean 1e9 + 3.2, sd 1.923538, se 0.860233. (3.2 − 2) / 0.860233 = 1.3950.
TEST_F(OneSampleTest, LargeValuesKeepTheirSpread) {
  // R: a <- 1e9 + c(1, 2, 3, 4, 6); t.test(a, mu = 1e9 + 2): t = 1.394972, p = 0.235496; sd(a) = 1.923538.
  // Sums of squares near 5e18 would leave nothing of a spread of a few units.
  const std::vector<double> a{1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 4, 1e9 + 6};
  const std::string page = Text(OneComp(a, 1e9 + 2));
  // The mean, S.D. and S.E. columns; the S.D. of 1.92 shows the spread survives the offset of 1e9.
  EXPECT_NE(page.find("1000000003.20                  1.92                0.86\n"), std::string::npos) << page;
  EXPECT_NE(page.find("Statistic: T = 1.3950 "), std::string::npos) << page;
  EXPECT_NEAR(After(page, "P Value:  P = "), 0.2355, 1e-4);
}

// Four equal values give S.D. 0, and the page then prints no Statistic line but the note that the
// probability could not be calculated.
TEST_F(OneSampleTest, ConstantSampleHasNoStatistic) {
  const std::string page = Text(OneComp({5, 5, 5, 5}, 4));
  EXPECT_EQ(page.find("Statistic:"), std::string::npos);
  EXPECT_NE(page.find("\nProbability could not be calculated\n"), std::string::npos) << page;
}

}  // namespace
}  // namespace kv::stats::compare::testing
