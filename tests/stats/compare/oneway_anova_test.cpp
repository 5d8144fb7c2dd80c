// One-way analysis of variance: the table, comparisons, variance tests and Welch's test against R, the
// randomized-block design and its paired Bonferroni comparisons, refusals.
#include "tests/stats/compare/compare_fixture.h"
#include "tests/stats/compare/compare_pages.h"

namespace kv::stats::compare::testing {
namespace {

const std::vector<double> kC{14.8, 16.2, 15.1, 17.3, 15.9, 16.6, 14.9, 16.0};

// The lines every analysis-of-variance page shares, in English (En) and Korean (Ko): the title, the rule
// under the subtitle, the heads of the variance table and of the descriptive table, and the decision of
// equal variances (the heads of the variance and normality tests are in compare_pages.h).
const std::string kAnovaTitle =
    "                    Analysis of Variance (ANOVA) test\n"
    "\n";
const std::string kUnderSubtitle =
    "--------------------------------------------------------------------------\n"
    "\n";
const std::string kSourceEn =
    "\n"
    "Source          Degree           Sum Squares        Variance         Ratio\n"
    "\n";
const std::string kSourceKo =
    "\n"
    "변동요인        자유도            제 곱 합           분  산         분산비\n"
    "\n";
// The head of a page of Y grouped by G (A to C), down to the variance table's heads.
const std::string kGroupedHeadEn = kAnovaTitle +
    "Y and G ( A To C )\n" + kUnderSubtitle +
    "One Way Analysis of Variance\n" + kSourceEn;
const std::string kGroupedHeadKo = kAnovaTitle +
    "Y 와 G ( A 부터 C )\n" + kUnderSubtitle +
    "일 원 분 산 분 석\n" + kSourceKo;
const std::string kDescriptiveEn =
    "\n"
    "\n"
    "                          Descriptive Statistics\n"
    "------------------------------------------------------------------------------------\n"
    "Group       Number         Mean          S.D.         S.E.          95% CI\n"
    "\n";
const std::string kDescriptiveKo =
    "\n"
    "\n"
    "                              기 술 통 계 표\n"
    "------------------------------------------------------------------------------------\n"
    "집 단 명    표본크기      평 균       표준편차     표준오차         95% 신뢰구간\n"
    "\n";
const std::string kSameVariancesEn = "Decision: The variances are not significantly different.\n";
const std::string kSameVariancesKo = "결  론: 집단 간의 분산이 동일합니다.\n";

class OnewayAnovaTest : public CompareFixture {
 protected:
  // Checks the whole page of the groups under a design ("" grouped, "N" variables, "Y" blocks) in both
  // languages, each under its own subtitle, and that no message box showed.
  void ExpectPages(const std::vector<std::vector<double>>& groups, const std::vector<std::string>& names,
                   const char* design, const char* subtitleEn, const char* subtitleKo, const std::string& english,
                   const std::string& korean) {
    InBothLanguages(english, korean, [&] {
      return Text(ANOVAPAGE(groups, names, design,
                            kv::sys::Utf8ToCp949(kv::common::NOW_LANG == 2 ? subtitleEn : subtitleKo)));
    });
    EXPECT_TRUE(boxes_.empty());
  }
};

TEST_F(OnewayAnovaTest, GroupedTableAndComparisonsAgainstR) {
  const auto page = ANOVAPAGE({kA, kB, kC}, {"A", "B", "C"}, "", "Y and G ( A To C )");
  ASSERT_TRUE(page.has_value());
  const std::string text = Text(*page);
  // R: summary(aov(y ~ g)): Df 2 / 24, Sum Sq 63.28 / 31.12, Mean Sq 31.64 / 1.30, F 24.4, p 1.65e-06.
  const std::string head =
      kGroupedHeadEn +
      "Among groups       2                 63.28            31.64          24.40\n"
      "Within groups     24                 31.12             1.30\n"
      "Total             26                 94.40\n"
      "\n"
      "Significance (0.05): F = 3.40                          P Value:  P = 0.0000\n"
      "\n"
      "Decision: All group means are not equal.\n" + kDescriptiveEn +
      " A            10          13.53          1.42         0.45          12.52 ~ 14.54\n"
      " B             9          12.00          0.98         0.33          11.25 ~ 12.75\n"
      " C             8          15.85          0.88         0.31          15.12 ~ 16.58\n";
  EXPECT_EQ(text.substr(0, head.size()), head) << text;
  // Scheffe, by hand in R: d <- mean(a) - mean(b); se <- sqrt(mse * (1/10 + 1/9));
  //   pf((d/se)^2 / 2, 2, 24, lower = FALSE) = 0.025806; interval with the printed F 3.40: 0.17 .. 2.89.
  EXPECT_NE(text.find("B          0.0258*"), std::string::npos);
  EXPECT_NE(text.find("(1.53, 0.17~2.89)"), std::string::npos);
  // Bonferroni: pairwise.t.test(y, g, p.adjust = "bonferroni", pool.sd = TRUE): B-A 0.02227; the system
  // multiplies the 4-decimal P: round(2 * pt(-abs(d / se), 24), 4) * 3 = 0.0074 * 3 = 0.0222.
  const std::size_t bon = text.find("[Bonferroni's Multiple Comparison]");
  ASSERT_NE(bon, std::string::npos);
  EXPECT_NE(text.find("B          0.0222*", bon), std::string::npos);
  // bartlett.test(y ~ g): K = 2.032869, p = 0.361883; Levene anova(lm(abs(y - ave(y, g)) ~ g)):
  // F = 1.625437, p = 0.217756. The 0.05 chi-square critical value for 2 df: 5.991.
  EXPECT_NE(text.find("Bartlett test  P = 0.3619"), std::string::npos);
  EXPECT_NE(text.find("x²= 5.991"), std::string::npos);
  EXPECT_NE(text.find("Levene test    P = 0.2178                          F = 1.6254\n"), std::string::npos);
  EXPECT_EQ(text.find("[Welch Test"), std::string::npos);
  // shapiro.test(c): W = 0.939845, p = 0.609552.
  EXPECT_NE(text.find("Group: C\nShapiro-Wilk W = 0.9398                           P Value:  P = 0.6096\n"),
            std::string::npos);
  EXPECT_EQ(text.find("ANOVA should not be performed."), std::string::npos);
}

TEST_F(OnewayAnovaTest, GroupedAndVariablesWholePageInBothLanguages) {
  // Means that do not differ, equal variances and normal groups: no comparison or Welch block.
  // R: y <- c(g1, g2, g3); g <- factor(rep(c("A", "B", "C"), c(5, 6, 6)));
  //    anova(lm(y ~ g)): SS 0.035294 / 16.2, MS 0.017647 / 1.157143, F 0.015251, p 0.984881; qf(.95, 2, 14) = 3.7389;
  //    per group mean, sd, sd / sqrt(n), mean -/+ qt(.975, n - 1) * sd / sqrt(n):
  //    A 5.4 1.140175 0.509902 3.984285 .. 6.815715; B and C 5.5 1.048809 0.428174 4.399343 .. 6.600657;
  //    bartlett.test(y ~ g): K = 0.037208, p = 0.981568; qchisq(.95, 2) = 5.99146;
  //    Levene anova(lm(abs(y - ave(y, g)) ~ g)): F = 0.013469, p = 0.986634;
  //    shapiro.test(g1): W = 0.960859, p = 0.813952; shapiro.test(g2) and (g3): W = 0.960045, p = 0.820086.
  const std::vector<double> g1{4, 5, 6, 5, 7}, g2{5, 6, 4, 6, 5, 7}, g3{6, 5, 5, 7, 4, 6};
  const std::string english =
      kGroupedHeadEn +
      "Among groups       2                  0.04             0.02           0.02\n"
      "Within groups     14                 16.20             1.16\n"
      "Total             16                 16.24\n"
      "\n"
      "Significance (0.05): F = 3.74                          P Value:  P = 0.9849\n"
      "\n"
      "Decision: All group means may be equal.\n" + kDescriptiveEn +
      " A             5           5.40          1.14         0.51           3.98 ~ 6.82\n"
      " B             6           5.50          1.05         0.43           4.40 ~ 6.60\n"
      " C             6           5.50          1.05         0.43           4.40 ~ 6.60\n" + kVariancesEn +
      "Bartlett test  P = 0.9816                          (α= 0.05): x²= 5.991\n" + kSameVariancesEn +
      "\n"
      "Levene test    P = 0.9866                          F = 0.0135\n" + kSameVariancesEn + kNormalityEn +
      "Group: A\n"
      "Shapiro-Wilk W = 0.9609                           P Value:  P = 0.8140\n" + kNormalEn +
      "\n"
      "Group: B\n"
      "Shapiro-Wilk W = 0.9600                           P Value:  P = 0.8201\n" + kNormalEn +
      "\n"
      "Group: C\n"
      "Shapiro-Wilk W = 0.9600                           P Value:  P = 0.8201\n" + kNormalEn +
      "\n"
      "\n";
  const std::string korean =
      kGroupedHeadKo +
      "집단간 (처리)      2                  0.04             0.02           0.02\n"
      "집단내 (오차)     14                 16.20             1.16\n"
      "합  계            16                 16.24\n"
      "\n"
      "유의수준 (α= 0.05): F = 3.74                          확  률:  P = 0.9849\n"
      "\n"
      "결  론: 집단들 간의 평균값이 차이가 없습니다.\n" + kDescriptiveKo +
      " A             5           5.40          1.14         0.51           3.98 ~ 6.82\n"
      " B             6           5.50          1.05         0.43           4.40 ~ 6.60\n"
      " C             6           5.50          1.05         0.43           4.40 ~ 6.60\n" + kVariancesKo +
      "Bartlett test  P = 0.9816                        (α= 0.05): x²= 5.991\n" + kSameVariancesKo +
      "\n"
      "Levene test    P = 0.9866                        F = 0.0135\n" + kSameVariancesKo + kNormalityKo +
      "집단변수: A\n"
      "Shapiro-Wilk W = 0.9609                           확  률:  P = 0.8140\n" + kNormalKo +
      "\n"
      "집단변수: B\n"
      "Shapiro-Wilk W = 0.9600                           확  률:  P = 0.8201\n" + kNormalKo +
      "\n"
      "집단변수: C\n"
      "Shapiro-Wilk W = 0.9600                           확  률:  P = 0.8201\n" + kNormalKo +
      "\n"
      "\n";
  // The same groups given as three variables ("N") print the same page under their own design line.
  const std::vector<std::vector<std::string>> designs{{"One Way Analysis of Variance", "일 원 분 산 분 석"},
                                                      {"One Way ANOVA", "일원 분산 분석 (완전무작위설계)"}};
  for (int d = 0; d < 2; ++d) {
    SCOPED_TRACE(d ? "variables" : "grouped");
    std::string en = english, ko = korean;
    en.replace(en.find(designs[0][0] + "\n"), designs[0][0].size(), designs[d][0]);
    ko.replace(ko.find(designs[0][1] + "\n"), designs[0][1].size(), designs[d][1]);
    ExpectPages({g1, g2, g3}, {"A", "B", "C"}, d ? "N" : "", "Y and G ( A To C )", "Y 와 G ( A 부터 C )", en, ko);
  }
}

TEST_F(OnewayAnovaTest, BlockDesignWholePageInBothLanguages) {
  // Three variables over five blocks with treatment means that do not differ: no comparison block.
  // R: y <- c(a, b, c); trt <- factor(rep(c("A", "B", "C"), each = 5)); blk <- factor(rep(1:5, 3));
  //    anova(lm(y ~ trt + blk)): trt 2 / 0.133333 / 0.066667 / F 0.117647 / p 0.890520; blk 4 / 8.666667 / 2.166667;
  //    residual 8 / 4.533333 / 0.566667; total SS 13.333333; qf(.95, 2, 8) = 4.45897;
  //    per variable mean, sd, sd / sqrt(5), mean -/+ qt(.975, 4) * sd / sqrt(5):
  //    A and C 6.4 1.140175 0.509902 4.984285 .. 7.815715; B 6.2 0.836660 0.374166 5.161149 .. 7.238851;
  //    bartlett.test(y ~ trt): K = 0.424357, p = 0.808820; Levene anova(lm(abs(y - ave(y, trt)) ~ trt)):
  //    F = 0.338028, p = 0.719751; shapiro.test(a) and (c): W = 0.960859, p = 0.813952; (b): W = 0.881038, p = 0.314040.
  const std::vector<double> a{5, 7, 6, 8, 6}, b{6, 6, 7, 7, 5}, c3{5, 8, 6, 7, 6};
  const std::string english =
      kAnovaTitle +
      "Variable: A To C\n" + kUnderSubtitle +
      "Two Way ANOVA\n" + kSourceEn +
      "Treatments         2                  0.13             0.07           0.12\n"
      "Blocks             4                  8.67             2.17\n"
      "Residual           8                  4.53             0.57\n"
      "Total             14                 13.33\n"
      "\n"
      "Significance (0.05): F = 4.46                          P Value:  P = 0.8905\n"
      "Decision: All group means may be equal.\n" + kDescriptiveEn +
      " A             5           6.40          1.14         0.51           4.98 ~ 7.82\n"
      " B             5           6.20          0.84         0.37           5.16 ~ 7.24\n"
      " C             5           6.40          1.14         0.51           4.98 ~ 7.82\n" + kVariancesEn +
      "Bartlett test  P = 0.8088                          (α= 0.05): x²= 5.991\n" + kSameVariancesEn +
      "\n"
      "Levene test    P = 0.7198                          F = 0.3380\n" + kSameVariancesEn + kNormalityEn +
      "Group: A\n"
      "Shapiro-Wilk W = 0.9609                           P Value:  P = 0.8140\n" + kNormalEn +
      "\n"
      "Group: B\n"
      "Shapiro-Wilk W = 0.8810                           P Value:  P = 0.3140\n" + kNormalEn +
      "\n"
      "Group: C\n"
      "Shapiro-Wilk W = 0.9609                           P Value:  P = 0.8140\n" + kNormalEn +
      "\n"
      "\n";
  const std::string korean =
      kAnovaTitle +
      "변 수 명: A 부터 C\n" + kUnderSubtitle +
      "이원 분산 분석 (무작위구역설계)\n" + kSourceKo +
      "처  리             2                  0.13             0.07           0.12\n"
      "구  역             4                  8.67             2.17\n"
      "오  차             8                  4.53             0.57\n"
      "합  계            14                 13.33\n"
      "\n"
      "유의수준 (α= 0.05): F = 4.46                          확  률:  P = 0.8905\n"
      "결  론: 집단들 간의 평균값이 차이가 없습니다.\n" + kDescriptiveKo +
      " A             5           6.40          1.14         0.51           4.98 ~ 7.82\n"
      " B             5           6.20          0.84         0.37           5.16 ~ 7.24\n"
      " C             5           6.40          1.14         0.51           4.98 ~ 7.82\n" + kVariancesKo +
      "Bartlett test  P = 0.8088                        (α= 0.05): x²= 5.991\n" + kSameVariancesKo +
      "\n"
      "Levene test    P = 0.7198                        F = 0.3380\n" + kSameVariancesKo + kNormalityKo +
      "집단변수: A\n"
      "Shapiro-Wilk W = 0.9609                           확  률:  P = 0.8140\n" + kNormalKo +
      "\n"
      "집단변수: B\n"
      "Shapiro-Wilk W = 0.8810                           확  률:  P = 0.3140\n" + kNormalKo +
      "\n"
      "집단변수: C\n"
      "Shapiro-Wilk W = 0.9609                           확  률:  P = 0.8140\n" + kNormalKo +
      "\n"
      "\n";
  ExpectPages({a, b, c3}, {"A", "B", "C"}, "Y", "Variable: A To C", "변 수 명: A 부터 C", english, korean);
}

TEST_F(OnewayAnovaTest, WelchWhenLeveneRejects) {
  const std::vector<double> w{8.0, 19.5, 6.2, 21.8, 5.1, 18.9, 22.3, 4.7};
  const auto page = ANOVAPAGE({kA, kB, w}, {"A", "B", "W"}, "N", "Variable: A To W");
  ASSERT_TRUE(page.has_value());
  const std::string text = Text(*page);
  // R: ow <- oneway.test(y ~ g, var.equal = FALSE): F = 3.660859, df2 = 13.085412;
  //    pf(ow$statistic, 2, round(ow$parameter[2]), lower = FALSE) = 0.054814 (df2 rounded to 13).
  EXPECT_NE(text.find("One Way ANOVA\n"), std::string::npos);
  ASSERT_NE(text.find("[Welch Test for Unequal Variance]"), std::string::npos) << text;
  EXPECT_NEAR(After(text, "Welch F ratio      : F = "), 3.660859, 1e-4);
  EXPECT_NEAR(After(text, "df2="), 13.085412, 1e-4);
  EXPECT_NEAR(After(text.substr(text.find("[Welch")), "P = "), 0.0548, 1e-4);
  EXPECT_NE(text.find("Decision: All group means may be equal.", text.find("[Welch")), std::string::npos);
}

TEST_F(OnewayAnovaTest, BlockDesignPairedBonferroniUsesTheSizeOfT) {
  const std::vector<double> t1{10, 12, 11, 14, 13, 15}, t2{12, 14, 13, 15, 16, 17}, t3{9, 10, 10, 12, 11, 12};
  const auto page = ANOVAPAGE({t1, t2, t3}, {"T1", "T2", "T3"}, "Y", "Variable: T1 To T3");
  ASSERT_TRUE(page.has_value());
  const std::string text = Text(*page);
  // R: summary(aov(y ~ tr + bl)): tr 2 / 44.11 / 22.056 / F 68.45; bl 5 / 39.11 / 7.822; Residuals 10 / 3.22 / 0.322.
  EXPECT_NE(text.find("Two Way ANOVA\n"), std::string::npos);
  EXPECT_NE(text.find("Treatments         2                 44.11            22.06          68.45\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Blocks             5                 39.11             7.82\n"), std::string::npos);
  EXPECT_NE(text.find("Residual          10                  3.22             0.32\n"), std::string::npos);
  EXPECT_NE(text.find("Total             17                 86.44\n"), std::string::npos);
  // Paired Bonferroni, R: t.test(t3, t1, paired = TRUE): t = -5.965588, p = 0.001894 -> 0.0019 * 3 = 0.0057;
  // t.test(t3, t2, paired = TRUE): t = -9.550230, p = 0.000213 -> 0.0002 * 3 = 0.0006. The later
  // treatment has the smaller mean, and still the pair is significant.
  const std::size_t bon = text.find("[Bonferroni's Multiple Comparison]");
  ASSERT_NE(bon, std::string::npos);
  EXPECT_EQ(text.find("[Scheffe"), std::string::npos);
  EXPECT_NE(text.find("T3         0.0057*                        0.0006*", bon), std::string::npos) << text;
  EXPECT_EQ(text.find("() Mark", bon), std::string::npos);
}

TEST_F(OnewayAnovaTest, ComparisonsAndWelchWholePageInBothLanguages) {
  // Unequal groups whose means differ and whose spreads differ: Scheffe, Bonferroni and Welch all print.
  // R: a <- c(10, 11, 12, 11, 10, 12); b <- c(14, 15, 13, 14, 16); cc <- c(13, 29, 16, 27, 11, 24, 20);
  //    y <- c(a, b, cc); g <- factor(rep(c("A", "B", "C"), c(6, 5, 7)));
  //    anova(lm(y ~ g)): 2 / 269.24 / 134.62 / F 6.7043 / p 0.008314; 15 / 301.20 / 20.08; qf(.95, 2, 15) = 3.6823;
  //    per group mean, sd, sd / sqrt(n), mean -/+ qt(.975, n - 1) * sd / sqrt(n):
  //    A 11 0.894427 0.365148 10.061 .. 11.939; B 14.4 1.140175 0.509902 12.984 .. 15.816;
  //    C 20 6.976150 2.636737 13.548 .. 26.452.
  //    TukeyHSD(aov(y ~ g)) diff: B-A 3.4, C-A 9.0, C-B 5.6 (the page prints mean_j - mean_i: -3.40, -9.00, -5.60).
  //    Scheffe by hand, se <- sqrt(20.08 * (1/ni + 1/nj)), the printed F 3.68:
  //      pf((abs(d) / se)^2 / 2, 2, 15, lower = FALSE): B-A 0.473968, C-A 0.009188, C-B 0.136846;
  //      d -/+ sqrt(2 * 3.68) * se: (-10.761, 3.961), (-15.763, -2.237), (-12.718, 1.518).
  //    Bonferroni: pairwise.t.test(y, g, p.adjust = "bonferroni", pool.sd = TRUE): B-A 0.688130, C-A 0.007716,
  //      C-B 0.149202; the system triples the 4-decimal P: 3 * round(2 * pt(-abs(d) / se, 15), 4) =
  //      0.6882, 0.0078, 0.1491; d -/+ qt(1 - 0.05 / 6, 15) * se (2.693739): (-10.709, 3.909), (-15.716, -2.284),
  //      (-12.668, 1.468).
  //    bartlett.test(y ~ g): K = 19.926, p = 4.71e-05; qchisq(.95, 2) = 5.991;
  //    Levene anova(lm(abs(y - ave(y, g)) ~ g)): F = 11.912, p = 0.000799.
  //    ow <- oneway.test(y ~ g, var.equal = FALSE): F = 17.7492, denom df = 8.9702;
  //    pf(ow$statistic, 2, round(ow$parameter[2]), lower = FALSE) = 0.000753; qf(.95, 2, 9) = 4.2565.
  //    shapiro.test(a): W = 0.85319, p = 0.167; (b): W = 0.96086, p = 0.814; (cc): W = 0.94225, p = 0.659.
  const std::vector<double> a{10, 11, 12, 11, 10, 12}, b{14, 15, 13, 14, 16}, c3{13, 29, 16, 27, 11, 24, 20};
  // Below their heads the Scheffe and the Bonferroni matrices read the same in both languages.
  const std::string scheffe =
      "A         \n"
      "          \n"
      "B          0.4740                        \n"
      "           (-3.40, -10.76~3.96)          \n"
      "C          0.0092*                        0.1368                        \n"
      "           (-9.00, -15.76~-2.24)          (-5.60, -12.72~1.52)          \n";
  const std::string bonferroni =
      "A         \n"
      "          \n"
      "B          0.6882                        \n"
      "           (-3.40, -10.71~3.91)          \n"
      "C          0.0078*                        0.1491                        \n"
      "           (-9.00, -15.72~-2.28)          (-5.60, -12.67~1.47)          \n";
  const std::string english =
      kGroupedHeadEn +
      "Among groups       2                269.24           134.62           6.70\n"
      "Within groups     15                301.20            20.08\n"
      "Total             17                570.44\n"
      "\n"
      "Significance (0.05): F = 3.68                          P Value:  P = 0.0083\n"
      "\n"
      "Decision: All group means are not equal.\n" + kDescriptiveEn +
      " A             6          11.00          0.89         0.37          10.06 ~ 11.94\n"
      " B             5          14.40          1.14         0.51          12.98 ~ 15.82\n"
      " C             7          20.00          6.98         2.64          13.55 ~ 26.45\n"
      "\n"
      "\n"
      "[Scheffe's Multiple Comparison]\n"
      "\n"
      "Groups   : A                              B                              C                             \n" + scheffe +
      "\n"
      "*  Mark: Probability P < 0.05\n"
      "() Mark: Mean difference, 95% Confidence interval\n"
      "\n"
      "\n"
      "[Bonferroni's Multiple Comparison]\n"
      "\n"
      "Groups   : A                              B                              C                             \n" + bonferroni +
      "\n"
      "* Mark: Probability P < 0.05\n"
      "() Mark: Mean difference, 95% Confidence interval\n" + kVariancesEn +
      "Bartlett test  P = 0.0000                          (α= 0.05): x²= 5.991\n"
      "Decision: The variances are significantly different.\n"
      "\n"
      "Levene test    P = 0.0008                          F = 11.9119\n"
      "Decision: The variances are significantly different.\n"
      "\n"
      "\n"
      "[Welch Test for Unequal Variance]\n"
      "\n"
      "Welch F ratio      : F = 17.7492   df1=2, df2=8.9702\n"
      "Significance (0.05): F = 4.26                     P Value:  P = 0.0008\n"
      "Decision: All group means are not equal.\n" + kNormalityEn +
      "Group: A\n"
      "Shapiro-Wilk W = 0.8532                           P Value:  P = 0.1670\n" + kNormalEn +
      "\n"
      "Group: B\n"
      "Shapiro-Wilk W = 0.9609                           P Value:  P = 0.8140\n" + kNormalEn +
      "\n"
      "Group: C\n"
      "Shapiro-Wilk W = 0.9422                           P Value:  P = 0.6590\n" + kNormalEn +
      "\n"
      "\n";
  const std::string korean =
      kGroupedHeadKo +
      "집단간 (처리)      2                269.24           134.62           6.70\n"
      "집단내 (오차)     15                301.20            20.08\n"
      "합  계            17                570.44\n"
      "\n"
      "유의수준 (α= 0.05): F = 3.68                          확  률:  P = 0.0083\n"
      "\n"
      "결  론: 집단들 간의 평균값이 동일하지 않습니다.\n" + kDescriptiveKo +
      " A             6          11.00          0.89         0.37          10.06 ~ 11.94\n"
      " B             5          14.40          1.14         0.51          12.98 ~ 15.82\n"
      " C             7          20.00          6.98         2.64          13.55 ~ 26.45\n"
      "\n"
      "\n"
      "[Scheffe 다중비교]\n"
      "\n"
      "집 단 명 : A                              B                              C                             \n" + scheffe +
      "\n"
      "*  표시: 검정확률 P < 0.05\n"
      "() 표시: 평균차, 95% 신뢰구간\n"
      "\n"
      "\n"
      "[Bonferroni 다중비교]\n"
      "\n"
      "집 단 명 : A                              B                              C                             \n" + bonferroni +
      "\n"
      "* 표시: 검정확률 P < 0.05\n"
      "() 표시: 평균차, 95% 신뢰구간\n" + kVariancesKo +
      "Bartlett test  P = 0.0000                        (α= 0.05): x²= 5.991\n"
      "결  론: 집단 간의 분산이 다릅니다.\n"
      "\n"
      "Levene test    P = 0.0008                        F = 11.9119\n"
      "결  론: 집단 간의 분산이 다릅니다.\n"
      "\n"
      "\n"
      "[Welch Test for Unequal Variance]\n"
      "\n"
      "Welch F ratio      : F = 17.7492   df1=2, df2=8.9702\n"
      "유의수준 (α= 0.05): F = 4.26                     확  률:  P = 0.0008\n"
      "결  론: 집단들 간의 평균값이 동일하지 않습니다.\n" + kNormalityKo +
      "집단변수: A\n"
      "Shapiro-Wilk W = 0.8532                           확  률:  P = 0.1670\n" + kNormalKo +
      "\n"
      "집단변수: B\n"
      "Shapiro-Wilk W = 0.9609                           확  률:  P = 0.8140\n" + kNormalKo +
      "\n"
      "집단변수: C\n"
      "Shapiro-Wilk W = 0.9422                           확  률:  P = 0.6590\n" + kNormalKo +
      "\n"
      "\n";
  ExpectPages({a, b, c3}, {"A", "B", "C"}, "", "Y and G ( A To C )", "Y 와 G ( A 부터 C )", english, korean);
}

TEST_F(OnewayAnovaTest, BlockComparisonsWholePageInBothLanguages) {
  // Treatments whose means differ: the paired Bonferroni matrix alone, without intervals.
  // R: y <- c(t1, t2, t3); tr <- factor(rep(c("T1", "T2", "T3"), each = 6)); bl <- factor(rep(1:6, 3));
  //    anova(lm(y ~ tr + bl)): tr 2 / 44.111 / 22.0556 / F 68.448 / p 1.46e-06; bl 5 / 39.111 / 7.8222;
  //    residual 10 / 3.222 / 0.3222; qf(.95, 2, 10) = 4.1028;
  //    per treatment mean, sd, sd / sqrt(6), mean -/+ qt(.975, 5) * sd / sqrt(6): T1 12.5 1.870829 0.763763
  //    10.537 .. 14.463; T2 14.5 (the same spread) 12.537 .. 16.463; T3 10.666667 1.211060 0.494413 9.396 .. 11.938.
  //    pairwise.t.test(y, tr, paired = TRUE, p.adjust = "bonferroni"): T2-T1 0.001720, T3-T1 0.005683,
  //    T3-T2 0.000639; the system triples the 4-decimal P of t.test(ti, tj, paired = TRUE):
  //    3 * 0.0006 = 0.0018, 3 * 0.0019 = 0.0057, 3 * 0.0002 = 0.0006.
  //    bartlett.test(y ~ tr): K = 1.0288, p = 0.5979; Levene anova(lm(abs(y - ave(y, tr)) ~ tr)): F = 0.8036,
  //    p = 0.4661; shapiro.test(t1) and (t2): W = 0.981889, p = 0.960555; (t3): W = 0.906700, p = 0.415044.
  const std::vector<double> t1{10, 12, 11, 14, 13, 15}, t2{12, 14, 13, 15, 16, 17}, t3{9, 10, 10, 12, 11, 12};
  const std::string english =
      kAnovaTitle +
      "Variable: T1 To T3\n" + kUnderSubtitle +
      "Two Way ANOVA\n" + kSourceEn +
      "Treatments         2                 44.11            22.06          68.45\n"
      "Blocks             5                 39.11             7.82\n"
      "Residual          10                  3.22             0.32\n"
      "Total             17                 86.44\n"
      "\n"
      "Significance (0.05): F = 4.10                          P Value:  P = 0.0000\n"
      "Decision: All group means are not equal.\n" + kDescriptiveEn +
      " T1            6          12.50          1.87         0.76          10.54 ~ 14.46\n"
      " T2            6          14.50          1.87         0.76          12.54 ~ 16.46\n"
      " T3            6          10.67          1.21         0.49           9.40 ~ 11.94\n"
      "\n"
      "\n"
      "[Bonferroni's Multiple Comparison]\n"
      "\n"
      "Groups   : T1                             T2                             T3                            \n"
      "T1        \n"
      "T2         0.0018*                       \n"
      "T3         0.0057*                        0.0006*                       \n"
      "\n"
      "* Mark: Probability P < 0.05\n" + kVariancesEn +
      "Bartlett test  P = 0.5979                          (α= 0.05): x²= 5.991\n" + kSameVariancesEn +
      "\n"
      "Levene test    P = 0.4661                          F = 0.8036\n" + kSameVariancesEn + kNormalityEn +
      "Group: T1\n"
      "Shapiro-Wilk W = 0.9819                           P Value:  P = 0.9606\n" + kNormalEn +
      "\n"
      "Group: T2\n"
      "Shapiro-Wilk W = 0.9819                           P Value:  P = 0.9606\n" + kNormalEn +
      "\n"
      "Group: T3\n"
      "Shapiro-Wilk W = 0.9067                           P Value:  P = 0.4150\n" + kNormalEn +
      "\n"
      "\n";
  const std::string korean =
      kAnovaTitle +
      "변 수 명: T1 부터 T3\n" + kUnderSubtitle +
      "이원 분산 분석 (무작위구역설계)\n" + kSourceKo +
      "처  리             2                 44.11            22.06          68.45\n"
      "구  역             5                 39.11             7.82\n"
      "오  차            10                  3.22             0.32\n"
      "합  계            17                 86.44\n"
      "\n"
      "유의수준 (α= 0.05): F = 4.10                          확  률:  P = 0.0000\n"
      "결  론: 집단들 간의 평균값이 동일하지 않습니다.\n" + kDescriptiveKo +
      " T1            6          12.50          1.87         0.76          10.54 ~ 14.46\n"
      " T2            6          14.50          1.87         0.76          12.54 ~ 16.46\n"
      " T3            6          10.67          1.21         0.49           9.40 ~ 11.94\n"
      "\n"
      "\n"
      "[Bonferroni 다중비교]\n"
      "\n"
      "집 단 명 : T1                             T2                             T3                            \n"
      "T1        \n"
      "T2         0.0018*                       \n"
      "T3         0.0057*                        0.0006*                       \n"
      "\n"
      "* 표시: 검정확률 P < 0.05\n" + kVariancesKo +
      "Bartlett test  P = 0.5979                        (α= 0.05): x²= 5.991\n" + kSameVariancesKo +
      "\n"
      "Levene test    P = 0.4661                        F = 0.8036\n" + kSameVariancesKo + kNormalityKo +
      "집단변수: T1\n"
      "Shapiro-Wilk W = 0.9819                           확  률:  P = 0.9606\n" + kNormalKo +
      "\n"
      "집단변수: T2\n"
      "Shapiro-Wilk W = 0.9819                           확  률:  P = 0.9606\n" + kNormalKo +
      "\n"
      "집단변수: T3\n"
      "Shapiro-Wilk W = 0.9067                           확  률:  P = 0.4150\n" + kNormalKo +
      "\n"
      "\n";
  ExpectPages({t1, t2, t3}, {"T1", "T2", "T3"}, "Y", "Variable: T1 To T3", "변 수 명: T1 부터 T3", english, korean);
}

TEST_F(OnewayAnovaTest, LargeValuesKeepTheirSpread) {
  // R: o <- 1e9; y <- o + c(1, 2, 3, 4, 6, 3, 5, 6, 8, 9, 7, 10, 12, 11, 13); g <- factor(rep(1:3, c(5, 6, 4)));
  //    anova(lm(y ~ g)): 2 / 154.200 / 77.100 / F 21.45; 12 / 43.133 / 3.594.
  const double o = 1e9;
  const auto page = ANOVAPAGE({{o + 1, o + 2, o + 3, o + 4, o + 6}, {o + 3, o + 5, o + 6, o + 8, o + 9, o + 7},
                               {o + 10, o + 12, o + 11, o + 13}},
                              {"A", "B", "C"}, "N", "Variable: A To C");
  ASSERT_TRUE(page.has_value());
  const std::string text = Text(*page);
  EXPECT_NE(text.find("Among groups       2                154.20            77.10          21.45\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Within groups     12                 43.13             3.59\n"), std::string::npos);
  EXPECT_NE(text.find("Total             14                197.33\n"), std::string::npos);
}

// Groups whose means lie 1e8 apart with a spread of a few units: the between sum is near 1e17, so an
// error taken as the total less the between sum keeps none of its digits.
TEST_F(OnewayAnovaTest, LargeEffectsKeepTheErrorsDigits) {
  const std::vector<double> d[3] = {{.25, 1.5, 3.75, 2, .5, 1.25}, {2.5, .75, 1, 4.25, 3.5, 0}, {1.75, .25, 2.25, 3, .5, 1.5}};
  const double offset[] = {2e6, 1.5e8, -9e7};
  std::vector<std::vector<double>> groups(3);
  for (int j = 0; j < 3; ++j) {
    for (double v : d[j]) groups[j].push_back(offset[j] + v);
  }
  // The offsets cancel in every deviation below, so R is given the small parts alone:
  //   d <- c(.25,1.5,3.75,2,.5,1.25, 2.5,.75,1,4.25,3.5,0, 1.75,.25,2.25,3,.5,1.5); g <- rep(1:3, each = 6)
  // R: sum((d - ave(d, g))^2) -> 27.47916666667 (summary(aov()) on the full values prints 27.00)
  EXPECT_NEAR(ANOVACOMPUTE(groups, "N").nSSE, 27.47916666667, 5e-6);
  // Records as blocks: b <- rep(1:6, 3); R: sum((d - ave(d, g) - ave(d, b) + mean(d))^2) -> 16.20138888889
  EXPECT_NEAR(ANOVACOMPUTE(groups, "Y").nSSE, 16.20138888889, 5e-6);
}

TEST_F(OnewayAnovaTest, NormalityOnlyWhileTheSmallestGroupHasAtMost100Values) {
  for (const std::size_t smallest : {std::size_t{100}, std::size_t{101}}) {
    SCOPED_TRACE(smallest);
    std::vector<double> a, b;
    for (std::size_t i = 0; i < smallest; ++i) a.push_back(10 + static_cast<double>((i * 7) % 13));
    for (std::size_t i = 0; i < 120; ++i) b.push_back(11 + static_cast<double>((i * 5) % 11));
    const auto page = ANOVAPAGE({a, b}, {"A", "B"}, "N", "Variable: A To B");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(Text(*page).find("[Normality Test]") != std::string::npos, smallest == 100);
  }
}

TEST_F(OnewayAnovaTest, KoreanHeads) {
  Lang(1);
  const auto page = ANOVAPAGE({kA, kB, kC}, {"A", "B", "C"}, "", "Y 와 G ( A 부터 C )");
  ASSERT_TRUE(page.has_value());
  const std::string text = Text(*page);
  EXPECT_NE(text.find("집단간 (처리)      2                 63.28            31.64          24.40\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("결  론: 집단들 간의 평균값이 동일하지 않습니다.\n"), std::string::npos);
  EXPECT_NE(text.find("[Scheffe 다중비교]"), std::string::npos);
  EXPECT_NE(text.find("[등분산성 검정]"), std::string::npos);
}

TEST_F(OnewayAnovaTest, EqualMeansSkipComparisonsAndConstantGroupSkipsVarianceTests) {
  const auto page = ANOVAPAGE({{5, 5, 5}, {4, 5, 6}}, {"A", "B"}, "N", "Variable: A To B");
  ASSERT_TRUE(page.has_value());
  const std::string text = Text(*page);
  EXPECT_NE(text.find("may be equal."), std::string::npos);
  EXPECT_EQ(text.find("Multiple Comparison"), std::string::npos);
  EXPECT_EQ(text.find("[Test of Homogeneity"), std::string::npos);
}

TEST_F(OnewayAnovaTest, GroupOfOneIsRefused) {
  EXPECT_FALSE(ANOVAPAGE({kA, {3.0}}, {"A", "B"}, "", "x").has_value());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Sample number is too small!");
  EXPECT_EQ(boxes_[0].title, "Statistical Error");
}

}  // namespace
}  // namespace kv::stats::compare::testing
