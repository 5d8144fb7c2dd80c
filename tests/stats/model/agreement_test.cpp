// Agreement and reliability: whole pages in both languages checked against R, the edge cases of the
// kappa tables, the Bland-Altman list and the reliability matrix, the charts handed to the seam, and
// every refusal leaving the table as it was.
#include <filesystem>

#include "platform/xbase/order_list.h"
#include "common/globals.h"
#include "shell/headless/dispatcher.h"
#include "tests/stats/model/model_fixture.h"
#include "stats/core/msg_box.h"

namespace kv::stats::model::testing {
namespace {

// The pages of AgreementTest::Agreement(). R, with P, Q, S the fields (NA for -9), R1, R2, R3 the ratings
// as a, b, c for 상, 중, 하 (the same order), pq the 11 complete pairs of P and Q, M the 10 complete rows
// of P, Q and S:
//   tab <- table(R1, R2); psych::cohen.kappa(tab, w = 1 - abs(outer(1:3, 1:3, "-")) / 2):
//   kappa = 0.628866, weighted kappa = 0.714286; SE = sqrt(po (1 - po) / (N (1 - pe)^2)) = 0.185567,
//   z = 3.388889, 2 * pnorm(-z) = 0.000702, kappa -/+ 1.96 SE = 0.265155, 0.992577;
//   Fleiss over the 11 records rated by all three (formula of irr::kappam.fleiss(detail = TRUE)):
//   kappa = 0.629213, SE = 0.124057, z = 5.071971; per category kappa 0.713043, 0.503759, 0.694444 with
//   SE0 = sqrt(2 / (N m (m - 1))) = 0.174078, z 4.096123, 2.893877, 3.989280, P 0.000042, 0.003805, 0.000066;
//   concordance with n - 1: 2 Sxy / (Sxx + Syy + (n - 1)(mean(P) - mean(Q))^2) = 0.931688, atanh = 1.671032,
//   2 * pnorm(-1.671032) = 0.094715;
//   psych::ICC(pq, lmer = FALSE) ICC1 = 0.937569, F = 31.0356 on (10, 11), qf(.95, 10, 11) = 2.853625;
//   psych::ICC(M, lmer = FALSE) ICC2 = 0.926237, F = 34.944511 on (9, 18), qf(.95, 9, 18) = 2.456281;
//   Bland-Altman over pq: mean 1000015.6364, sd 2.8904, se 0.8715; 1000015.7727, 2.8405, 0.8564;
//   d = P - Q: mean -0.1364, sd 1.0510, se 0.3169, mean -/+ 2 sd = -2.2383, 1.9656;
//   psych::alpha(M)$total$raw_alpha = 0.971383; cor(M) = 0.943170, 0.971610, 0.860893, every
//   cor.test t above qt(.975, 8) = 2.306004.
const std::string kCohenEn = R"(                                Kappa Test


Cross Tabulation

Row | Col  |        상|        중|        하|    Total  
-----------+----------+----------+----------+-----------
        상 |         3|         2|         0|         5
-----------+----------+----------+----------+-----------
        중 |         0|         3|         1|         4
-----------+----------+----------+----------+-----------
        하 |         0|         0|         3|         3
-----------+----------+----------+----------+-----------
  Total    |         3|         5|         4|        12


Kappa Statistic


Kappa            S.E.           Z Value         95% CI               P Value
--------------------------------------------------------------------------------
0.6289          0.1856           3.3889        0.2652 ~ 0.9926        0.0007

Weighted Kappa = 0.7143


Decision: The level of agreement is significant.



)";
const std::string kCohenKo = R"(                               KAPPA 검정법


교 차 분 할 표

행 | 열    |        상|        중|        하|    합 계  
-----------+----------+----------+----------+-----------
        상 |         3|         2|         0|         5
-----------+----------+----------+----------+-----------
        중 |         0|         3|         1|         4
-----------+----------+----------+----------+-----------
        하 |         0|         0|         3|         3
-----------+----------+----------+----------+-----------
  합 계    |         3|         5|         4|        12


[Kappa 통계표]


Kappa          표준오차         Z Value         95% 신뢰구간         확   률
--------------------------------------------------------------------------------
0.6289          0.1856           3.3889        0.2652 ~ 0.9926        0.0007

Weighted Kappa = 0.7143


결  론: 판정 일치도가 통계적으로 의의가 있습니다.



)";

const std::string kFleissEn = R"(                                Kappa Test


Kappa Statistic


Category       Kappa          S.E.         Z Value         95% CI             P Value
----------------------------------------------------------------------------------------
상             0.7130        0.1741         4.0961        0.3719 ~ 1.0542      0.0000
중             0.5038        0.1741         2.8939        0.1626 ~ 0.8450      0.0038
하             0.6944        0.1741         3.9893        0.3533 ~ 1.0356      0.0001
----------------------------------------------------------------------------------------
Overall        0.6292        0.1241         5.0720        0.3861 ~ 0.8724      0.0000


Decision: The level of agreement is significant.



)";
const std::string kFleissKo = R"(                               KAPPA 검정법


[Kappa 통계표]


판정항목       Kappa        표준오차       Z Value         95% 신뢰구간       확   률
----------------------------------------------------------------------------------------
상             0.7130        0.1741         4.0961        0.3719 ~ 1.0542      0.0000
중             0.5038        0.1741         2.8939        0.1626 ~ 0.8450      0.0038
하             0.6944        0.1741         3.9893        0.3533 ~ 1.0356      0.0001
----------------------------------------------------------------------------------------
전 체          0.6292        0.1241         5.0720        0.3861 ~ 0.8724      0.0000


결  론: 판정 일치가 통계적으로 의의가 있습니다.



)";

const std::string kConcordEn = R"(                         Concordance Correlation

Variable:  P and Q
--------------------------------------------------------------------------

Sample N: 11

Correlation Coefficient: r = 0.9317

Statistic: z = 1.67                       

Significance (0.05): Z = 1.96            P Value: P = 0.0947


Decision: The association between two variables is NOT significant.



)";
const std::string kConcordKo = R"(                         Concordance Correlation

변 수 명:  P 와 Q
--------------------------------------------------------------------------

표본크기: 11

상관계수: r = 0.9317

통 계 량: z = 1.67                       

유의수준 (α= 0.05): Z = 1.96            확  률: P = 0.0947


결  론: 비교 변수 간에 통계적으로 유의한 연관성(일치)이 없습니다.



)";

const std::string kIcc2En = R"(                          Intraclass Correlation

Variable:  P and Q

Sample N: 11

Correlation Coefficient: r = 0.9376

Statistic: F = 31.04                      

Significance (0.05): F = 2.85            P Value: P = 0.0000


Decision: The association between two variables is significant.



)";
const std::string kIcc2Ko = R"(                          Intraclass Correlation

변 수 명:  P 와 Q

표본크기: 11

상관계수: r = 0.9376

통 계 량: F = 31.04                      

유의수준 (α= 0.05): F = 2.85            확  률: P = 0.0000


결  론: 비교 변수 간에 통계적으로 유의한 연관성(일치)이 있습니다.



)";

const std::string kIcc3En = R"(                          Intraclass Correlation

Variable: P To S

Sample N: 10

Correlation Coefficient: r = 0.9262

Statistic: F = 34.94                      

Significance (0.05): F = 2.46            P Value: P = 0.0000


Decision: The association between two variables is significant.



)";
const std::string kIcc3Ko = R"(                          Intraclass Correlation

변 수 명: P 부터 S

표본크기: 10

상관계수: r = 0.9262

통 계 량: F = 34.94                      

유의수준 (α= 0.05): F = 2.46            확  률: P = 0.0000


결  론: 비교 변수 간에 통계적으로 유의한 연관성(일치)이 있습니다.



)";

const std::string kBlandEn = R"(                           Bland-Altman Method


[Descriptive Statistics]

Group         Number            Mean             S.D.             S.E.  

P                11       1000015.64             2.89             0.87
Q                11       1000015.77             2.84             0.86

(Group Diff.)                  -0.14             1.05             0.32


[Limits for Differences]

Upper limit         1.97
Lower limit        -2.24

Note: If Differences larger than Upper Limit or smaller than Lower Limit exist, there is not good agreement between the two methods.



Record        P               Q               Difference 

  1        1000012.5        1000013.0             -0.5
  2        1000015.0        1000014.5              0.5
  3        1000011.0        1000012.0             -1.0
  4        1000018.5        1000017.5              1.0
  5        1000015.0        1000016.0             -1.0
  6        1000020.0        1000021.5             -1.5
  7        1000013.5        1000013.5              0.0
  8        1000017.0        1000018.5             -1.5
  9        1000016.0        1000015.0              1.0
 10        1000019.5        1000018.0              1.5
 11        1000014.0        1000014.0              0.0





)";
const std::string kBlandKo = R"(                           Bland-Altman Method


[기술통계값]

집 단 명      표본크기         평균값          표준편차         표준오차

P                11       1000015.64             2.89             0.87
Q                11       1000015.77             2.84             0.86

(집단간 차이)                  -0.14             1.05             0.32


[차이값 한계점]

상한값         1.97
하한값        -2.24

해  석: 차이값들이 상한값보다 크거나 하한값보다 작을수록 측정방법의 일치도가 낮습니다.



Record        P               Q               Difference 

  1        1000012.5        1000013.0             -0.5
  2        1000015.0        1000014.5              0.5
  3        1000011.0        1000012.0             -1.0
  4        1000018.5        1000017.5              1.0
  5        1000015.0        1000016.0             -1.0
  6        1000020.0        1000021.5             -1.5
  7        1000013.5        1000013.5              0.0
  8        1000017.0        1000018.5             -1.5
  9        1000016.0        1000015.0              1.0
 10        1000019.5        1000018.0              1.5
 11        1000014.0        1000014.0              0.0





)";

const std::string kAlphaEn = R"(                           Reliability Analysis


CORRELATION MATRIX

Variable:  P          Q          S         
P          1.0000    
Q          0.9432*    1.0000    
S          0.9716*    0.8609*    1.0000    

Number: Correlation Coefficient(r)             * Mark: P < 0.05

Number: 10   Degree F: df = 8          Significance (0.05): t = 2.3060

Cronbach Alpha : 0.9714

Decision: Reliability coefficient is significant.





)";
const std::string kAlphaKo = R"(                              신 뢰 도 분 석


상 관 관 계 표

변 수 명:  P          Q          S         
P          1.0000    
Q          0.9432*    1.0000    
S          0.9716*    0.8609*    1.0000    

숫  자: 두 변수 간의 상관계수(r)               * 표시: P < 0.05

자료수: 10   자유도: df = 8          유의수준 (α= 0.05): t = 2.3060

Cronbach 알파 : 0.9714

결  론: 변수들 간의 신뢰도가 유의합니다.





)";

class AgreementTest : public ModelFixture {
 protected:
  // Twelve records of three measuring methods near 1e6 (ties, -9 missing in P and S) and three Korean
  // rating fields (one rating empty).
  kv::xbase::TWorkArea& Agreement() {
    kv::common::SYS_MIS = -9;
    return Table("P:N:10:1,Q:N:10:1,S:N:10:1,R1:C:4,R2:C:4,R3:C:4",
                 {{"1000012.5", "1000013.0", "1000012.0", "상", "상", "상"},
                  {"1000015.0", "1000014.5", "1000016.0", "중", "중", "중"},
                  {"1000011.0", "1000012.0", "1000010.5", "하", "하", "중"},
                  {"1000018.5", "1000017.5", "1000019.0", "상", "중", "상"},
                  {"1000015.0", "1000016.0", "1000014.0", "중", "중", "중"},
                  {"1000020.0", "1000021.5", "1000019.5", "하", "하", "하"},
                  {"-9", "1000015.0", "1000016.5", "상", "상", "상"},
                  {"1000013.5", "1000013.5", "1000014.5", "중", "하", "중"},
                  {"1000017.0", "1000018.5", "-9", "하", "하", "하"},
                  {"1000016.0", "1000015.0", "1000016.5", "상", "상", ""},
                  {"1000019.5", "1000018.0", "1000020.5", "상", "중", "상"},
                  {"1000014.0", "1000014.0", "1000013.0", "중", "중", "중"}});
  }
  // The cumulative result file holds what a kappa or reliability page put there.
  std::string Cumulative() const {
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      if (e.path().filename().string() == "_tmp_prn.OUT" && std::filesystem::file_size(e.path()) > 0) return "shown";
    }
    return "";
  }
};

TEST_F(AgreementTest, WholePagesInBothLanguages) {
  struct TCase {
    const char* cKey;
    std::vector<std::string> aVars;
    const std::string* pEn;
    const std::string* pKo;
    bool lCumulative;
  };
  const TCase cases[] = {
      {"Kappa", {"R1", "R2"}, &kCohenEn, &kCohenKo, true},
      {"Kappa", {"R1", "R2", "R3"}, &kFleissEn, &kFleissKo, true},
      {"ConCorr", {"P", "Q"}, &kConcordEn, &kConcordKo, false},
      {"IntCorr", {"P", "Q"}, &kIcc2En, &kIcc2Ko, false},
      {"IntCorr", {"P", "Q", "S"}, &kIcc3En, &kIcc3Ko, false},
      {"BA Method", {"P", "Q"}, &kBlandEn, &kBlandKo, false},
      {"Reliability", {"P", "Q", "S"}, &kAlphaEn, &kAlphaKo, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.cKey) + " " + std::to_string(c.aVars.size()));
    InBothLanguages(*c.pEn, *c.pKo, [&] {
      kv::xbase::TWorkArea& area = Agreement();
      area.GoTo(3);
      Reply(c.aVars);
      pages_.clear();
      EXPECT_TRUE(RunKey(c.cKey));
      EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
      EXPECT_EQ(area.RecNo(), 3);
      EXPECT_EQ(kv::xbase::OrdCount(area), 0);
      EXPECT_TRUE(StrayIndexes().empty());
      // Kappa and reliability pages also go to the cumulative result file.
      EXPECT_EQ(!Cumulative().empty(), c.lCumulative);
      std::filesystem::remove(dir_ / "_tmp_prn.OUT");
      return Page();
    });
  }
}

// Raters whose means lie 1e8 apart: the error taken as the total less the raters and the subjects (numbers
// near 1e17) keeps none of its digits, and F with it. The raters' offsets cancel in every deviation, so R
// is given the small parts d (six subjects, three raters):
//   d <- c(.25,1.5,3.75,2,.5,1.25, 2.5,.75,1,4.25,3.5,0, 1.75,.25,2.25,3,.5,1.5); v <- rep(1:3, each = 6)
//   s <- rep(1:6, 3); (3 * sum((tapply(d, s, mean) - mean(d))^2) / 5) /
//     (sum((d - ave(d, v) - ave(d, s) + mean(d))^2) / 10) -> 1.392198885555
TEST_F(AgreementTest, LargeRaterOffsetsKeepTheErrorsDigits) {
  const double offset[] = {2e6, 1.5e8, -9e7};
  const double d[3][6] = {{.25, 1.5, 3.75, 2, .5, 1.25}, {2.5, .75, 1, 4.25, 3.5, 0}, {1.75, .25, 2.25, 3, .5, 1.5}};
  std::vector<std::vector<double>> rows(6, std::vector<double>(3));
  for (int r = 0; r < 6; ++r) {
    for (int j = 0; j < 3; ++j) rows[r][j] = offset[j] + d[j][r];
  }
  EXPECT_NEAR(INTRACLASSCOMPUTE(rows, 3).f, 1.392198885555, 1e-6);
}

TEST_F(AgreementTest, KappaTables) {
  // The first rater uses low and mid, the second low, mid and high: a 3 x 3 table with a row of zeros
  // for high, weights 1, 0.5 and 0.
  // R: tab <- matrix(c(2, 1, 0, 1, 2, 1, 0, 0, 0), 3, byrow = TRUE);
  //    psych::cohen.kappa(tab, w = 1 - abs(outer(1:3, 1:3, "-")) / 2): kappa = 0.25, weighted 0.322581.
  const TCohen s = KAPPACOMPUTE({{2, 1, 0}, {1, 2, 1}, {0, 0, 0}});
  EXPECT_NEAR(s.kappa, 0.25, 1e-6);
  EXPECT_NEAR(s.weighted, 0.322581, 1e-6);
  const std::string page = Text(KAPPASTATOUT(s, {"high", "low", "mid"}, {{2, 1, 0}, {1, 2, 1}, {0, 0, 0}}));
  EXPECT_NE(page.find("      high |         2|         1|         0|         3\n"), std::string::npos) << page;
  EXPECT_NE(page.find("       mid |         0|         0|         0|         0\n"), std::string::npos);

  // Two raters who agree on every record: kappa 1 with no spread, significant.
  const TCohen all = KAPPACOMPUTE({{3, 0}, {0, 2}});
  EXPECT_DOUBLE_EQ(all.kappa, 1);
  EXPECT_DOUBLE_EQ(all.z, 999);
  EXPECT_NE(Text(KAPPASTATOUT(all, {}, {{3, 0}, {0, 2}})).find("The level of agreement is significant."), std::string::npos);

  struct TCase {
    std::vector<std::vector<std::string>> aRows;
    std::vector<std::string> aVars;
    TMsgKind kind;
    const char* cText;
  };
  const TCase cases[] = {
      // Two raters who always give the one category: the expected agreement is 1.
      {{{"a", "a"}, {"a", "a"}, {"a", "a"}}, {"R1", "R2"}, TMsgKind::Info, "Probability could not be calculated"},
      {{{"a", "a", "a"}, {"a", "a", "a"}}, {"R1", "R2", "R3"}, TMsgKind::Info, "Probability could not be calculated"},
      // One rating in all the fields.
      {{{"a", ""}, {"", ""}}, {"R1", "R2"}, TMsgKind::Alert, "No rating category to analyze!"},
      {{{"", "", ""}, {"", "", ""}}, {"R1", "R2", "R3"}, TMsgKind::Alert, "No rating category to analyze!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.cText);
    kv::xbase::TWorkArea& area = Table("R1:C:4,R2:C:4,R3:C:4", c.aRows);
    area.GoTo(2);
    Reply(c.aVars);
    pages_.clear();
    boxes_.clear();
    RunKey("Kappa");
    EXPECT_TRUE(pages_.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, c.kind);
    EXPECT_EQ(boxes_[0].text, c.cText);
    EXPECT_EQ(area.RecNo(), 2);
    EXPECT_TRUE(Cumulative().empty());
  }
}

TEST_F(AgreementTest, FleissCountsOnlyRecordsRatedByEveryRater) {
  // A record with an empty rating and a deleted record take no part: the statistic assumes m ratings per
  // subject. R (the formula of irr::kappam.fleiss) over the three complete records
  // {a, a, a}, {a, b, b}, {b, b, b}: kappa = 0.550000.
  kv::xbase::TWorkArea& area =
      Table("R1:C:4,R2:C:4,R3:C:4", {{"a", "a", "a"}, {"a", "", "b"}, {"a", "b", "b"}, {"b", "b", "b"}, {"b", "a", "a"}});
  area.GoTo(5);
  area.Delete();
  Reply({"R1", "R2", "R3"});
  ASSERT_TRUE(RunKey("Kappa"));
  EXPECT_NEAR(After(Page(), "Overall"), 0.55, 1e-4) << Page();
  // A category given only in a record that takes no part gets no row.
  Table("R1:C:4,R2:C:4,R3:C:4", {{"a", "a", "a"}, {"z", "", "b"}, {"a", "b", "b"}, {"b", "b", "b"}});
  pages_.clear();
  ASSERT_TRUE(RunKey("Kappa"));
  EXPECT_EQ(Page().find("\nz "), std::string::npos) << Page();
  EXPECT_NEAR(After(Page(), "Overall"), 0.55, 1e-4);
}

TEST_F(AgreementTest, ConcordanceEdges) {
  // Equal means and equal corrected sums of squares: the concordance equals Pearson's r.
  // R: cor(c(1, 2, 3, 4, 5), c(2, 1, 4, 3, 5)) = 0.8.
  EXPECT_NEAR(CONCORDCOMPUTE({1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}).rc, 0.8, 1e-12);
  // A negative rc gives a negative z and "NOT significant." whatever P is.
  const TConcord neg = CONCORDCOMPUTE({1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1.1});
  EXPECT_LT(neg.z, -1.96);
  EXPECT_NE(Text(CONCORDOUT(neg, "X", "Y")).find("is NOT significant."), std::string::npos);
  // Identical methods: rc = 1, printed with z 999.
  const TConcord same = CONCORDCOMPUTE({1, 2, 3}, {1, 2, 3});
  EXPECT_DOUBLE_EQ(same.rc, 1);
  EXPECT_DOUBLE_EQ(same.z, 999);
}

TEST_F(AgreementTest, BlandAltmanListsFiftyAndTheLast) {
  // 51 complete records: differences 0 and 1 alternate, record 51 lies far outside the limits.
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 51; ++i) rows.push_back({std::to_string(10 + i), std::to_string(10 + i - (i % 2)) });
  rows.back()[1] = "30";
  Table("X:N:4:0,Y:N:4:0", rows);
  Reply({"X", "Y"});
  ASSERT_TRUE(RunKey("BA Method"));
  const std::string page = Page();
  const std::string gap(7, ' ');
  EXPECT_NE(page.find("\n 50" + gap + "        60" + gap + "        60" + gap + "         0\n\n 51" + gap + "        61" + gap +
                      "        30" + gap + "        31 *\n"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("\n* Outlier\n"), std::string::npos);
  ASSERT_EQ(charts_.size(), 1u);
  const auto& a = charts_[0].aArgs;
  EXPECT_EQ(charts_[0].cBuilder, "XL_BLAND");
  EXPECT_EQ(a[0].Str(), "Average");
  EXPECT_EQ(a[1].Str(), "Difference");
  EXPECT_EQ(a[2].Items()[0].Items().size(), 51u);
  // {min(0, smallest average), largest average, lower, upper, mean difference, SD}
  ASSERT_EQ(a[3].Items().size(), 6u);
  EXPECT_DOUBLE_EQ(a[3].Items()[0].Num(), 0);
  EXPECT_DOUBLE_EQ(a[3].Items()[1].Num(), 60);
  EXPECT_EQ(a[4].Str(), "Bland-Altman Plot");
}

TEST_F(AgreementTest, ChartsOfTheIntraclassCorrelation) {
  Agreement();
  Reply({"P", "Q", "S"});
  ASSERT_TRUE(RunKey("IntCorr"));
  // Three raters: the error-line chart of each rater's mean and the half-width of its interval, rounded
  // to 2. R over M: mean(P) = 1000015.5, qt(.975, 9) * sd(P) / sqrt(10) = 2.1527; Q 1000015.5, 2.0303;
  // S 1000015.55, 2.3991.
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_EBAR");
  const auto& bars = charts_[0].aArgs[0].Items();
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_DOUBLE_EQ(bars[0].Items()[0].Num(), 1000015.5);
  EXPECT_NEAR(bars[0].Items()[1].Num(), 2.15, 1e-9);
  EXPECT_NEAR(bars[2].Items()[0].Num(), 1000015.55, 1e-6);
  EXPECT_NEAR(bars[2].Items()[1].Num(), 2.40, 1e-9);
  EXPECT_EQ(charts_[0].aArgs[2].Num(), 3);
  charts_.clear();
  Reply({"P", "Q"});
  ASSERT_TRUE(RunKey("IntCorr"));
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_SCATTER");
  EXPECT_EQ(charts_[0].aArgs[3].Str(), "Correlation");
}

TEST_F(AgreementTest, ConstantItemPrintsNoCorrelation) {
  // R: A <- cbind(c(1, 2, 3, 4, 5), c(2, 1, 4, 3, 5), 3) (psych::alpha refuses a constant item):
  //    3 / 2 * (1 - sum(apply(A, 2, var)) / var(rowSums(A))) = 0.666667.
  Table("A:N:4:0,B:N:4:0,C:N:4:0", {{"1", "2", "3"}, {"2", "1", "3"}, {"3", "4", "3"}, {"4", "3", "3"}, {"5", "5", "3"}});
  Reply({"A", "B", "C"});
  ASSERT_TRUE(RunKey("Reliability"));
  EXPECT_NE(Page().find("\nC            .          .        1.0000    \n"), std::string::npos) << Page();
  EXPECT_NE(Page().find("Cronbach Alpha : 0.6667"), std::string::npos);
}

TEST_F(AgreementTest, RefusalsLeaveTheTableAsItWas) {
  struct TCase {
    const char* cKey;
    std::vector<std::string> aVars;
    std::vector<std::vector<std::string>> aRows;
    TMsgKind kind;
  };
  const std::vector<std::vector<std::string>> two{{"1", "2", "3"}, {"2", "4", "1"}};
  const std::vector<std::vector<std::string>> constant{{"5", "5", "5"}, {"5", "5", "5"}, {"5", "5", "5"}, {"5", "5", "5"}};
  const std::vector<std::vector<std::string>> missing{{"-9", "5", "3"}, {"-9", "4", "1"}, {"-9", "3", "2"}, {"-9", "2", "5"}};
  const std::vector<std::vector<std::string>> equalDiff{{"1", "2", "3"}, {"2", "3", "1"}, {"4", "5", "2"}, {"7", "8", "5"}};
  const TCase cases[] = {
      {"ConCorr", {"X", "Y"}, two, TMsgKind::Info},         {"ConCorr", {"X", "Y"}, constant, TMsgKind::Alert},
      {"IntCorr", {"X", "Y"}, two, TMsgKind::Info},         {"IntCorr", {"X", "Y", "Z"}, missing, TMsgKind::Alert},
      {"IntCorr", {"X", "Y", "Z"}, constant, TMsgKind::Alert},
      {"BA Method", {"X", "Y"}, two, TMsgKind::Alert},      {"BA Method", {"X", "Y"}, equalDiff, TMsgKind::Alert},
      {"Reliability", {"X", "Y"}, two, TMsgKind::Alert},    {"Reliability", {"X", "Y", "Z"}, constant, TMsgKind::Alert},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.cKey) + " " + std::to_string(c.aRows.size()));
    kv::common::SYS_MIS = -9;
    kv::xbase::TWorkArea& area = Table("X:N:4:0,Y:N:4:0,Z:N:4:0", c.aRows);
    area.GoTo(2);
    Reply(c.aVars);
    pages_.clear();
    boxes_.clear();
    RunKey(c.cKey);
    EXPECT_TRUE(pages_.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, c.kind);
    EXPECT_EQ(boxes_[0].text, "Sample number is too small!");
    EXPECT_EQ(boxes_[0].title, "Statistical Error");
    EXPECT_EQ(area.RecNo(), 2);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
    EXPECT_TRUE(StrayIndexes().empty());
    EXPECT_TRUE(Cumulative().empty());
  }
}

TEST_F(AgreementTest, ReliabilityOfMoreThan4096Records) {
  std::vector<std::vector<std::string>> rows;
  kv::common::SYS_MIS = -9;
  for (int i = 0; i < 4097; ++i) rows.push_back({std::to_string(i % 7), std::to_string(i % 5)});
  Table("X:N:4:0,Y:N:4:0", rows);
  Reply({"X", "Y"});
  RunKey("Reliability");
  EXPECT_TRUE(pages_.empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Sample number is too large!");
}

}  // namespace
}  // namespace kv::stats::model::testing
