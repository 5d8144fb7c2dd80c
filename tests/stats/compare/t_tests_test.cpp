// Independent and paired t tests: pages, figures against R, the pooled/Welch choice, refusals.
#include "tests/stats/compare/compare_fixture.h"
#include "tests/stats/compare/compare_pages.h"

namespace kv::stats::compare::testing {
namespace {

// The lines every t-test page shares, in English (En) and Korean (Ko): the rule under the variable line
// with the heads of the groups' table, the head of the significance section, and the decision of a
// significant difference.
const std::string kGroupsEn =
    "--------------------------------------------------------------------------\n"
    "\n"
    "Group         Number            Mean             S.D.             S.E.  \n"
    "\n";
const std::string kGroupsKo =
    "--------------------------------------------------------------------------\n"
    "\n"
    "집 단 명      표본크기         평균값          표준편차         표준오차\n"
    "\n";
const std::string kSignificanceEn =
    "\n"
    "\n"
    "[Significance]\n"
    "\n";
const std::string kSignificanceKo =
    "\n"
    "\n"
    "[유의성 검정]\n"
    "\n";
const std::string kMeansDifferEn = "Decision: The difference between group means is significant.\n";
const std::string kMeansDifferKo = "결  론: 비교 집단(평균값) 간에 통계적으로 유의한 차이가 있습니다.\n";

class TTestsTest : public CompareFixture {};

TEST_F(TTestsTest, PooledWholePageInBothLanguages) {
  // R: t.test(a, b, var.equal = TRUE): t = 2.706124, df = 17, p = 0.014982;
  //    var.test(a, b)$statistic = 2.098172; Levene: anova(lm(abs(y - ave(y, g)) ~ g)) F = 1.783578,
  //    p = 0.199318 (so the pooled test), its 5 % point qf(.95, 1, 17) = 4.451322; shapiro.test(a): W = 0.941012, p = 0.564326;
  //    shapiro.test(b): W = 0.957495, p = 0.771767. The interval uses the printed critical t 2.1098
  //    (R's conf.int with qt: 0.3371 .. 2.7229).
  const std::string english =
      "                             Student's t-test\n"
      "\n"
      "Variable: X and Y\n" + kGroupsEn +
      "X                10            13.53             1.42             0.45\n"
      "Y                 9            12.00             0.98             0.33\n"
      "\n"
      "(Group Diff.) Mean = 1.5300       Confidence Interval(95%): 0.3372 ~ 2.7228\n" + kVariancesEn +
      "F test        F = 2.0982                         (α= 0.05): F = 4.36\n"
      "Levene test   F = 1.7836                         (α= 0.05): F = 4.45\n" + kSignificanceEn +
      "Statistic:    Student t = 2.7061                 Degree F: df = 17\n"
      "Significance (0.05): t = 2.1098                   P Value: P = 0.0150\n"
      "\n" + kMeansDifferEn + kNormalityEn +
      "Group: X\n"
      "Shapiro-Wilk W = 0.9410                         P Value:  P = 0.5643\n" + kNormalEn +
      "\n"
      "Group: Y\n"
      "Shapiro-Wilk W = 0.9575                         P Value:  P = 0.7718\n" + kNormalEn +
      "\n";
  const std::string korean =
      "                             Student's t-test\n"
      "\n"
      "변 수 명: X 와 Y\n" + kGroupsKo +
      "X                10            13.53             1.42             0.45\n"
      "Y                 9            12.00             0.98             0.33\n"
      "\n"
      "(집단간 차이) 평균값 = 1.5300       신뢰구간(95%): 0.3372 ~ 2.7228\n" + kVariancesKo +
      "F test        F = 2.0982                       (α= 0.05): F = 4.36\n"
      "Levene test   F = 1.7836                       (α= 0.05): F = 4.45\n" + kSignificanceKo +
      "통 계 량:    Student t = 2.7061                 자유도: df = 17\n"
      "유의수준 (α= 0.05): t = 2.1098                 확  률: P = 0.0150\n"
      "\n" + kMeansDifferKo + kNormalityKo +
      "집단변수: X\n"
      "Shapiro-Wilk W = 0.9410                         확  률:  P = 0.5643\n" + kNormalKo +
      "\n"
      "집단변수: Y\n"
      "Shapiro-Wilk W = 0.9575                         확  률:  P = 0.7718\n" + kNormalKo +
      "\n";
  InBothLanguages(english, korean, [&] {
    TTState s;
    EXPECT_TRUE(T_INDP(kA, kB, s));
    return Text(T_OUT("N", s, {"X", "Y"}, {"X", "Y"}));
  });
}

TEST_F(TTestsTest, KoreanPageHeads) {
  Lang(1);
  TTState s;
  ASSERT_TRUE(T_INDP(kA, kB, s));
  const std::string page = Text(T_OUT("N", s, {"X", "Y"}, {"X", "Y"}));
  EXPECT_NE(page.find("변 수 명: X 와 Y\n"), std::string::npos) << page;
  EXPECT_NE(page.find("집 단 명      표본크기         평균값          표준편차         표준오차\n"), std::string::npos);
  EXPECT_NE(page.find("(집단간 차이) 평균값 = 1.5300       신뢰구간(95%): 0.3372 ~ 2.7228\n"), std::string::npos);
  EXPECT_NE(page.find("F test        F = 2.0982                       (α= 0.05): F = 4.36\n"), std::string::npos);
  EXPECT_NE(page.find("결  론: 비교 집단(평균값) 간에 통계적으로 유의한 차이가 있습니다.\n"), std::string::npos);
}

TEST_F(TTestsTest, WelchWhenLeveneRejects) {
  const std::vector<double> w{8.0, 19.5, 6.2, 21.8, 5.1, 18.9, 22.3, 4.7};
  TTState s;
  ASSERT_TRUE(T_INDP(kA, w, s));
  // R: Levene anova(lm(abs(y - ave(y, g)) ~ g)): F = 136.919948, p < 1e-6;
  //    t.test(a, w): t = 0.076388, df = 7.3566 -> 7; 2 * pt(-abs(t), 7) = 0.941248.
  EXPECT_TRUE(s.lWelch);
  EXPECT_EQ(s.nDF, 7);
  const std::string page = Text(T_OUT("N", s, {"X", "W"}, {"X", "W"}));
  EXPECT_NE(page.find("Statistic:      Welch t = 0.0764                 Degree F: df = 7\n"), std::string::npos) << page;
  EXPECT_NEAR(After(page, "Levene test   F = "), 136.9199, 1e-4);
  EXPECT_NEAR(After(page, "P Value: P = "), 0.9412, 1e-4);
  EXPECT_NE(page.find("is NOT significant."), std::string::npos);
}

TEST_F(TTestsTest, PairedAgainstR) {
  const std::vector<double> p2{11.0, 14.9, 11.1, 13.9, 13.6, 12.0, 12.2, 15.0, 13.7, 10.6};
  std::vector<std::pair<double, double>> pairs;
  for (std::size_t i = 0; i < kA.size(); ++i) pairs.emplace_back(kA[i], p2[i]);
  TTState s;
  const auto t = T_PAIR(pairs, &s);
  ASSERT_TRUE(t.has_value());
  // R: t.test(a, p2, paired = TRUE): t = 2.457574, df = 9, p = 0.036303, mean d = 0.73,
  //    CI 0.0580 .. 1.4020; shapiro.test(a - p2): W = 0.924009, p = 0.391611.
  EXPECT_NEAR(*t, 2.457574, 1e-6);
  const std::string page = Text(T_OUT("Y", s, {"X", "P"}, {"X", "P"}));
  EXPECT_NE(page.find("                              Paired t-test\n"), std::string::npos) << page;
  EXPECT_NE(page.find("Statistic: t = 2.4576                            Degree F: df = 9\n"), std::string::npos) << page;
  EXPECT_NEAR(After(page, "P Value: P = "), 0.0363, 1e-4);
  EXPECT_NEAR(After(page, "Confidence Interval(95%): "), 0.0580, 2e-4);
  EXPECT_EQ(page.find("[Test of Homogeneity"), std::string::npos);
  EXPECT_NE(page.find("Variable: X - P\nShapiro-Wilk W = 0.9240                         P Value:  P = 0.3916\n"),
            std::string::npos);
}

TEST_F(TTestsTest, PairedWholePageInBothLanguages) {
  // R: p2 as below; mean(p2) = 12.8, sd(p2) = 1.628906, sd(p2) / sqrt(10) = 0.515105;
  //    t.test(a, p2, paired = TRUE): t = 2.457574, df = 9, p = 0.036303, mean d = 0.73;
  //    0.73 + c(-1, 1) * 2.2622 * sd(a - p2) / sqrt(10) = 0.058034 .. 1.401966 (the printed critical t);
  //    shapiro.test(a - p2): W = 0.924009, p = 0.391611 (through kvmulti).
  const std::vector<double> p2{11.0, 14.9, 11.1, 13.9, 13.6, 12.0, 12.2, 15.0, 13.7, 10.6};
  std::vector<std::pair<double, double>> pairs;
  for (std::size_t i = 0; i < kA.size(); ++i) pairs.emplace_back(kA[i], p2[i]);
  const std::string english =
      "                              Paired t-test\n"
      "\n"
      "Variable: X and P\n" + kGroupsEn +
      "X                10            13.53             1.42             0.45\n"
      "P                10            12.80             1.63             0.52\n"
      "\n"
      "(Group Diff.) Mean = 0.7300       Confidence Interval(95%): 0.0580 ~ 1.4020\n" + kSignificanceEn +
      "Statistic: t = 2.4576                            Degree F: df = 9\n"
      "Significance (0.05): t = 2.2622                   P Value: P = 0.0363\n"
      "\n" + kMeansDifferEn + kNormalityEn +
      "Variable: X - P\n"
      "Shapiro-Wilk W = 0.9240                         P Value:  P = 0.3916\n" + kNormalEn +
      "\n";
  const std::string korean =
      "                              Paired t-test\n"
      "\n"
      "변 수 명: X 와 P\n" + kGroupsKo +
      "X                10            13.53             1.42             0.45\n"
      "P                10            12.80             1.63             0.52\n"
      "\n"
      "(집단간 차이) 평균값 = 0.7300       신뢰구간(95%): 0.0580 ~ 1.4020\n" + kSignificanceKo +
      "통 계 량: t = 2.4576                            자유도: df = 9\n"
      "유의수준 (α= 0.05): t = 2.2622                 확  률: P = 0.0363\n"
      "\n" + kMeansDifferKo + kNormalityKo +
      "변 수: X - P\n"
      "Shapiro-Wilk W = 0.9240                         확  률:  P = 0.3916\n" + kNormalKo +
      "\n";
  InBothLanguages(english, korean, [&] {
    TTState s;
    EXPECT_TRUE(T_PAIR(pairs, &s).has_value());
    return Text(T_OUT("Y", s, {"X", "P"}, {"X", "P"}));
  });
}

TEST_F(TTestsTest, WelchGroupedWholePageInBothLanguages) {
  // "Two t" on a numeric field split by a group field whose values hold a quote and Korean text; a record
  // with the missing-value code and one with an empty group are left out.
  // R: a <- c(12.1, 14.3, 11.8, 15.2, 13.4, 12.9, 14.3, 16.1, 13.0, 12.2);
  //    w <- c(8.0, 19.5, 6.2, 21.8, 5.1, 18.9, 22.3, 4.7): mean(w) = 13.3125, sd(w) = 7.952976,
  //    sd(w) / sqrt(8) = 2.811802; var.test(w, a)$statistic = 31.48324, qf(.975, 7, 9) = 4.197;
  //    Levene anova(lm(abs(y - ave(y, g)) ~ g))$F = 136.9199 (so Welch), its 5 % point qf(.95, 1, 16) = 4.494;
  //    tt <- t.test(a, w): t = 0.076388, df = 7.3566, rounded to 7; 2 * pt(-abs(t), 7) = 0.941248;
  //    0.2175 + c(-1, 1) * 2.3646 * sqrt(var(a) / 10 + var(w) / 8) = -6.515230 .. 6.950230 (the printed
  //    critical t, qt(.975, 7) = 2.364624); shapiro.test(a): W = 0.941012, p = 0.564326;
  //    shapiro.test(w): W = 0.804750, p = 0.032174 (not normal: the suggestions follow).
  const std::vector<double> w{8.0, 19.5, 6.2, 21.8, 5.1, 18.9, 22.3, 4.7};
  const std::string english =
      "                             Student's t-test\n"
      "\n"
      "Variable: Y and G\n" + kGroupsEn +
      "O'K              10            13.53             1.42             0.45\n"
      "한글              8            13.31             7.95             2.81\n"
      "\n"
      "(Group Diff.) Mean = 0.2175       Confidence Interval(95%): -6.5152 ~ 6.9502\n" + kVariancesEn +
      "F test        F = 31.4832                        (α= 0.05): F = 4.20\n"
      "Levene test   F = 136.9199                       (α= 0.05): F = 4.49\n" + kSignificanceEn +
      "Statistic:      Welch t = 0.0764                 Degree F: df = 7\n"
      "Significance (0.05): t = 2.3646                   P Value: P = 0.9412\n"
      "\n"
      "Decision: The difference between group means is NOT significant.\n" + kNormalityEn +
      "Group: O'K\n"
      "Shapiro-Wilk W = 0.9410                         P Value:  P = 0.5643\n" + kNormalEn +
      "\n"
      "Group: 한글\n"
      "Shapiro-Wilk W = 0.8048                         P Value:  P = 0.0322\n"
      "Decision: The sample distribution is NOT normal.\n"
      "\n"
      "Decision: t-test should not be performed.\n"
      "\n"
      "< Suggestions >\n"
      "\n"
      "1. Rescale the data.\n"
      "2. Use nonparametric methods.\n"
      "\n"
      "\n"
      "\n";
  const std::string korean =
      "                             Student's t-test\n"
      "\n"
      "변 수 명: Y 와 G\n" + kGroupsKo +
      "O'K              10            13.53             1.42             0.45\n"
      "한글              8            13.31             7.95             2.81\n"
      "\n"
      "(집단간 차이) 평균값 = 0.2175       신뢰구간(95%): -6.5152 ~ 6.9502\n" + kVariancesKo +
      "F test        F = 31.4832                      (α= 0.05): F = 4.20\n"
      "Levene test   F = 136.9199                     (α= 0.05): F = 4.49\n" + kSignificanceKo +
      "통 계 량:      Welch t = 0.0764                 자유도: df = 7\n"
      "유의수준 (α= 0.05): t = 2.3646                 확  률: P = 0.9412\n"
      "\n"
      "결  론: 비교 집단(평균값) 간에 통계적으로 유의한 차이가 없습니다.\n" + kNormalityKo +
      "집단변수: O'K\n"
      "Shapiro-Wilk W = 0.9410                         확  률:  P = 0.5643\n" + kNormalKo +
      "\n"
      "집단변수: 한글\n"
      "Shapiro-Wilk W = 0.8048                         확  률:  P = 0.0322\n"
      "결  론: 정규분포를 이루지 않습니다.\n"
      "\n"
      "결  론: t 검정을 적용하기에 적합치 않습니다.\n"
      "\n"
      "< 제안 사항 >\n"
      "\n"
      "1. 자료의 측정단위를 변환시키십시오.\n"
      "2. 비모수통계법을 적용하십시오.\n"
      "\n"
      "\n"
      "\n";
  InBothLanguages(english, korean, [&] {
    kv::common::SYS_MIS = -9;
    std::vector<std::vector<std::string>> rows;
    char buf[32];
    for (std::size_t i = 0; i < kA.size(); ++i) {
      std::snprintf(buf, sizeof buf, "%.1f", kA[i]);
      rows.push_back({buf, "O'K"});
      if (i < w.size()) {
        std::snprintf(buf, sizeof buf, "%.1f", w[i]);
        rows.push_back({buf, "한글"});
      }
    }
    rows.push_back({"-9", "O'K"});
    rows.push_back({"7.5", ""});
    Table("Y:N:6:1,G:C:6", rows);
    pages_.clear();
    EXPECT_TRUE(TWO_T({"Y"}, "G", {"O'K", kv::sys::Utf8ToCp949("한글")}));
    return Page();
  });
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(StrayIndexes().empty());
}

TEST_F(TTestsTest, LargeValuesKeepTheirSpread) {
  // R: o <- 1e9; a <- o + c(1, 2, 3, 4, 6); b <- o + c(3, 5, 6, 8, 9, 7); d <- c(1, 0, 2, 1, 1);
  //    t.test(a, b, var.equal = TRUE): t = -2.513852, p = 0.033101; sd(b) = 2.160247;
  //    t.test(a, a - d, paired = TRUE): t = 3.162278, p = 0.034109.
  const double o = 1e9;
  const std::vector<double> a{o + 1, o + 2, o + 3, o + 4, o + 6}, b{o + 3, o + 5, o + 6, o + 8, o + 9, o + 7};
  TTState s;
  ASSERT_TRUE(T_INDP(a, b, s));
  EXPECT_NEAR(s.nSD2, 2.160247, 1e-6);
  EXPECT_NEAR(s.nT, -2.513852, 1e-6);
  const std::vector<double> d{1, 0, 2, 1, 1};
  std::vector<std::pair<double, double>> pairs;
  for (std::size_t i = 0; i < a.size(); ++i) pairs.emplace_back(a[i], a[i] - d[i]);
  const auto t = T_PAIR(pairs);
  ASSERT_TRUE(t.has_value());
  EXPECT_NEAR(*t, 3.162278, 1e-6);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TTestsTest, Refusals) {
  // The computation refuses without a message box; the entries show the alert (CompareRunTest).
  TTState s;
  EXPECT_FALSE(T_INDP({1.0}, kB, s));         // one value
  EXPECT_FALSE(T_INDP({2, 2, 2}, kB, s));     // a variance of 0
  EXPECT_FALSE(T_PAIR({{1.0, 2.0}}).has_value());
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TTestsTest, NotNormalSamplePrintsTheSuggestions) {
  const std::vector<double> skew{1, 1, 1, 1, 1, 1, 1, 2, 9, 30};
  TTState s;
  ASSERT_TRUE(T_INDP(kA, skew, s));
  const std::string page = Text(T_OUT("N", s, {"X", "S"}, {"X", "S"}));
  EXPECT_NE(page.find("is NOT normal.\n\nDecision: t-test should not be performed.\n\n< Suggestions >\n\n"
                      "1. Rescale the data.\n2. Use nonparametric methods.\n"),
            std::string::npos)
      << page;
}

}  // namespace
}  // namespace kv::stats::compare::testing
