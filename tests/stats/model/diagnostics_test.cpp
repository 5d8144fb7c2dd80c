// Regression residual diagnostics: whole pages in both languages checked against influence.measures,
// shapiro.test, lmtest and car, the lack-of-fit and Levene tests over repeated X values, the charts
// handed to the seam, and every refusal leaving the table as it was.
#include "platform/xbase/order_list.h"
#include "common/globals.h"
#include "shell/headless/dispatcher.h"
#include "stats/core/companion.h"
#include "stats/core/msg_box.h"
#include "tests/stats/model/model_fixture.h"

namespace kv::stats::model::testing {
namespace {

// The fixture's pages (ModelFixture::Fixture), over the 10 records where A and C (and B) are present.
// R, with f <- lm(A ~ C) and f2 <- lm(A ~ B + C):
//   cbind(resid(f) / sigma(f), hatvalues(f), rstandard(f), rstudent(f), cooks.distance(f)) (the
//   influence.measures columns): row 1 -1.1085 0.1571 -1.2074 -1.2489 0.1358, ..., row 6 -0.5177 0.4684
//   -0.7100 -0.6862 0.2221 (leverage above 4/n = 0.4), ..., row 10 0.9242 0.3029 1.1070 1.1252 0.2662;
//   shapiro.test(resid(f)): W = 0.89072, p = 0.1728; lmtest::bptest(f, studentize = FALSE): BP = 0.38658,
//   p = 0.5341; lmtest::dwtest(f): DW = 1.94031; anova(f, lm(A ~ factor(C))): lack of fit 41.753 on 7,
//   pure error 8.000 on 1, F = 0.7456, p = 0.7152 (one repeated C value: no Levene test);
//   qt(.975, 7) = 2.3646, qf(.5, 2, 8) = 0.7568, qchisq(.95, 1) = 3.84;
//   the same for f2: row 2 -1.2364 0.2565 -1.4339 -1.5797 0.2365, row 8 -1.4617 0.2061 -1.6405 -1.9359
//   0.2330; W = 0.93644, p = 0.5141; BP = 2.0775 on 2, p = 0.3539; DW = 1.990474;
//   car::vif(f2) = 1.064565, 1.064565; anova: SSR 20.6180 + 0.1629, SSE 31.2504; qt(.975, 6) = 2.4469,
//   qf(.5, 3, 7) = 0.8709.
const std::string kSimpleResidualsEn = R"(               Simple Linear Regression - Residual Analysis

Dependent: A           Independent: C
--------------------------------------------------------------------------

Source          Degree           Sum Squares        Variance         Ratio
Regression         1                  2.28             2.28           0.37
Residual           8                 49.75             6.22

Lack of Fit         7                 41.75             5.96           0.75
Pure Error         1                  8.00             8.00


[Normal distribution Test]

Test for Normality: Shapiro-Wilk W Test

Shapiro-Wilk W Statistic = 0.8907

P Value:  P = 0.1728

Decision: The error terms distribution is normal.


[Breusch-Pagan Test for Homogeneity of Variances]

Statistic: x²= 0.39                     Degree F: df = 1
Significance (0.05): x²= 3.84           P Value: P = 0.5341

Note: The variances of error terms are not significantly different.


[Levene Test for Homogeneity of Variances]

Note: This test requires repeat observations at two or more X levels.


[Test for Lack of Fit]

Significance (0.05): F = 236.77        P Value:  P = 0.7152

Note: The regression model is linear.


--------------------------------------------------------------------------
      Standdardized           Studentized     Studentized        Cook's 
  No.    Residual   Leverage    Residual    Deleted Residual    Distance
--------------------------------------------------------------------------

   1     -1.1085     0.1571     -1.2074         -1.2489          0.1358 
   2     -0.4878     0.1512     -0.5295         -0.5042          0.0250 
   3     -0.7693     0.1914     -0.8556         -0.8396          0.0867 
   4      0.2992     0.2736      0.3511          0.3309          0.0232 
   5     -0.3214     0.1024     -0.3393         -0.3197          0.0066 
   6     -0.5177     0.4684*    -0.7100         -0.6862          0.2221 
   7      1.2825     0.1024      1.3537          1.4422          0.1045 
   8     -0.8205     0.1474     -0.8886         -0.8756          0.0683 
   9      1.5193     0.1033      1.6044          1.8223          0.1482 
  10      0.9242     0.3029      1.1070          1.1252          0.2662 

--------------------------------------------------------------------------


[Outliers]

Test for Outliers: Standardized Residual

Note: The absolute value greater than 2 is an outlier.


Test for Outliers: Leverage

Note: The value greater than 0.40 is an X outlier.


Test for Outliers: Studentized Deleted Residual

Statistic: t = 2.365                    Degree F: df = 7

Note: The absolute value greater than 2.365 is a Y outlier.


[Influential Observation]

Test: Cook's Distance Measure

Statistic: F = 0.76                   Degree F: df1 = 2, df2 = 8

Note: The value greater than 0.76 is an influential observation.


[Autocorrelation]

Test for Autocorrelation: Durbin-Watson Test

Durbin-Watson d Statistic = 1.9403

Note: Approximation of 2 indicates no autocorrelation.





)";
// Same figures as the English page, row for row; only the labels, notes and title differ. On the
// simple page, regression 2.28 is divided by the residual mean 49.75 / 8 = 6.22 to give the ratio
// 0.37. Lack of fit 41.75 / 7 = 5.96 over pure error 8.00 / 1 gives 0.75, and the critical F
// 236.77 is taken on those 7 and 1 df. The leverage cutoff 0.40 is 2 × 2 / 10, so only row 6
// (0.4684) is starred.
const std::string kSimpleResidualsKo = R"(                     단 순 회 귀 분 석 - 잔 차 분 석

종속변수: A           독립변수: C
--------------------------------------------------------------------------

변동요인        자유도            제 곱 합           분  산         분산비
회  귀             1                  2.28             2.28           0.37
오  차             8                 49.75             6.22

적합결여           7                 41.75             5.96           0.75
순수오차           1                  8.00             8.00


[정규분포검정]

검정법: Shapiro-Wilk W Test

Shapiro-Wilk W Statistic = 0.8907

확  률:  P = 0.1728

결  론: 정규분포를 이룹니다.


[Breusch-Pagan 등분산성 검정]

통계량: x²= 0.39                     자유도: df = 1
유의수준 (α= 0.05): x²= 3.84        확  률: P = 0.5341

해 석: 오차분산이 동일합니다.


[Levene 등분산성 검정]

주 의: 독립변수에서 둘 이상의 반복측정된 자료가 필요합니다.


[적합결여검정]

유의수준 (α= 0.05): F = 236.77        확  률:  P = 0.7152

해 석: 선형회귀모형이 적절합니다.


--------------------------------------------------------------------------
      Standdardized           Studentized     Studentized        Cook's 
  No.    Residual   Leverage    Residual    Deleted Residual    Distance
--------------------------------------------------------------------------

   1     -1.1085     0.1571     -1.2074         -1.2489          0.1358 
   2     -0.4878     0.1512     -0.5295         -0.5042          0.0250 
   3     -0.7693     0.1914     -0.8556         -0.8396          0.0867 
   4      0.2992     0.2736      0.3511          0.3309          0.0232 
   5     -0.3214     0.1024     -0.3393         -0.3197          0.0066 
   6     -0.5177     0.4684*    -0.7100         -0.6862          0.2221 
   7      1.2825     0.1024      1.3537          1.4422          0.1045 
   8     -0.8205     0.1474     -0.8886         -0.8756          0.0683 
   9      1.5193     0.1033      1.6044          1.8223          0.1482 
  10      0.9242     0.3029      1.1070          1.1252          0.2662 

--------------------------------------------------------------------------


[이상값]

검정법: Standardized Residual

해 석: 절대값이 2.0 보다 큰 관찰점(*)이 이상값입니다.


검정법: Leverage

해 석: 임계값 0.40 보다 큰 관찰점(*)이 X 이상값입니다.


검정법: Studentized Deleted Residual

통 계 량: t = 2.365                  자유도: df = 7

해 석: 임계값 2.365 보다 절대값이 큰 관찰점(*)이 Y 이상값입니다.


[영향력 관찰점]

검정법: Cook's Distance Measure

통 계 량: F = 0.76                  자유도: df1 = 2, df2 = 8

해 석: 임계값 0.76 보다 큰 관찰점(*)이 영향력 관찰점입니다.


[자기상관 검정]

검정법: Durbin-Watson Test

Durbin-Watson d Statistic = 1.9403

해 석: 2 에 가까우면 오차항들 사이에 상관관계가 없습니다.





)";

// The multiple page has no lack-of-fit or Levene blocks and adds a VIF table. With two predictors
// both VIFs are 1 / (1 - r²) of B and C: r = 0.246271 gives 1 / 0.939351 = 1.0646. Regression
// 20.78 on 2 df is 10.39, residual 31.25 on 7 df is 4.46, and their ratio is 2.33. The leverage
// cutoff 0.60 is 2 × 3 / 10, so row 6's 0.5670 stays unmarked.
const std::string kMultipleResidualsEn = R"(                 Multiple Regression - Residual Analysis

--------------------------------------------------------------------------

Source          Degree           Sum Squares        Variance         Ratio
Regression         2                 20.78            10.39           2.33
Residual           7                 31.25             4.46


[Normal distribution Test]

Test for Normality: Shapiro-Wilk W Test

Shapiro-Wilk W Statistic = 0.9364

P Value:  P = 0.5141

Decision: The error terms distribution is normal.


[Breusch-Pagan Test for Homogeneity of Variances]

Statistic: x²= 2.08                     Degree F: df = 2
Significance (0.05): x²= 5.99           P Value: P = 0.3539

Note: The variances of error terms are not significantly different.


--------------------------------------------------------------------------
      Standdardized           Studentized     Studentized        Cook's 
  No.    Residual   Leverage    Residual    Deleted Residual    Distance
--------------------------------------------------------------------------

   1     -0.3895     0.3608     -0.4872         -0.4589          0.0447 
   2     -1.2364     0.2565     -1.4339         -1.5797          0.2365 
   3     -0.2206     0.3055     -0.2647         -0.2463          0.0103 
   4      0.7066     0.3037      0.8467          0.8274          0.1042 
   5     -0.1563     0.1144     -0.1661         -0.1541          0.0012 
   6      0.0283     0.5670      0.0430          0.0399          0.0008 
   7      0.6888     0.2666      0.8043          0.7817          0.0784 
   8     -1.4617     0.2061     -1.6405         -1.9359          0.2330 
   9      0.8575     0.3145      1.0357          1.0420          0.1640 
  10      1.1833     0.3050      1.4193          1.5570          0.2946 

--------------------------------------------------------------------------


[Outliers]

Test for Outliers: Standardized Residual

Note: The absolute value greater than 2 is an outlier.


Test for Outliers: Leverage

Note: The value greater than 0.60 is an X outlier.


Test for Outlier: Studentized Deleted Residual

Statistic: t = 2.447                    Degree F: df = 6

Note: The absolute value greater than 2.447 is a Y outlier.


[Influential Observation]

Test: Cook's Distance Measure

Statistic: F = 0.87                   Degree F: df1 = 3, df2 = 7

Note: The value greater than 0.87 is an influential observation.


[Multicollinearity]

----------------------------------------------
  Variables                VIF
----------------------------------------------

  B                       1.0646 
  C                       1.0646 

----------------------------------------------

Note: The VIF(*) in excess of 10 indicates multicollinearity.


[Autocorrelation]

Test for Autocorrelation: Durbin-Watson Test

Durbin-Watson d Statistic = 1.9905

Note: Approximation of 2 indicates no autocorrelation.





)";
// Matches kMultipleResidualsEn figure for figure. Cook's cutoff uses df1 = 3 parameters and df2 =
// 7 residual df, and the deleted-residual t uses 10 - 3 - 1 = 6 df.
const std::string kMultipleResidualsKo = R"(                     다 중 회 귀 분 석 - 잔 차 분 석

--------------------------------------------------------------------------

변동요인        자유도            제 곱 합           분  산         분산비
회  귀             2                 20.78            10.39           2.33
오  차             7                 31.25             4.46


[정규분포검정]

검정법: Shapiro-Wilk W Test

Shapiro-Wilk W Statistic = 0.9364

확  률:  P = 0.5141

결  론: 정규분포를 이룹니다.


[Breusch-Pagan 등분산성 검정]

통계량: x²= 2.08                     자유도: df = 2
유의수준 (α= 0.05): x²= 5.99        확  률: P = 0.3539

해 석: 오차분산이 동일합니다.


--------------------------------------------------------------------------
      Standdardized           Studentized     Studentized        Cook's 
  No.    Residual   Leverage    Residual    Deleted Residual    Distance
--------------------------------------------------------------------------

   1     -0.3895     0.3608     -0.4872         -0.4589          0.0447 
   2     -1.2364     0.2565     -1.4339         -1.5797          0.2365 
   3     -0.2206     0.3055     -0.2647         -0.2463          0.0103 
   4      0.7066     0.3037      0.8467          0.8274          0.1042 
   5     -0.1563     0.1144     -0.1661         -0.1541          0.0012 
   6      0.0283     0.5670      0.0430          0.0399          0.0008 
   7      0.6888     0.2666      0.8043          0.7817          0.0784 
   8     -1.4617     0.2061     -1.6405         -1.9359          0.2330 
   9      0.8575     0.3145      1.0357          1.0420          0.1640 
  10      1.1833     0.3050      1.4193          1.5570          0.2946 

--------------------------------------------------------------------------


[이상값]

검정법: Standardized Residual

해 석: 절대값이 2.0 보다 큰 관찰점(*)이 이상값입니다.


검정법: Leverage

해 석: 임계값 0.60 보다 큰 관찰점(*)이 X 이상값입니다.


검정법: Studentized Deleted Residual

통 계 량: t = 2.447                  자유도: df = 6

해 석: 임계값 2.447 보다 절대값이 큰 관찰점(*)이 Y 이상값입니다.


[영향력 관찰점]

검정법: Cook's Distance Measure

통 계 량: F = 0.87                  자유도: df1 = 3, df2 = 7

해 석: 임계값 0.87 보다 큰 관찰점(*)이 영향력 관찰점입니다.


[다중공선성]

----------------------------------------------
  변수명              분산팽창인자
----------------------------------------------

  B                       1.0646 
  C                       1.0646 

----------------------------------------------

해 석: 분산팽창인자가 10 보다 큰 변수(*)에서 다중공선성이 있습니다.


[자기상관 검정]

검정법: Durbin-Watson Test

Durbin-Watson d Statistic = 1.9905

해 석: 2 에 가까우면 오차항들 사이에 상관관계가 없습니다.





)";

// Adds nothing to ModelFixture. Each test works through that fixture's table builders, scripted
// replies, RunKey, and the captured pages_, boxes_ and charts_.
class DiagnosticsTest : public ModelFixture {};

// Each case runs once per interface language. The lambda builds the fixture table, runs the
// procedure, checks the table state and hands the produced page back to InBothLanguages, set
// against the English and Korean text.
TEST_F(DiagnosticsTest, WholePagesInBothLanguages) {
  struct TCase {
    const char* cKey;
    std::vector<std::string> aVars;
    // The reply to the second prompt: the dependent field for MRegDx, empty for RegDx. For RegDx
    // the first variable is the dependent, as "Dependent: A Independent: C" shows.
    const char* cAnswer;
    const std::string* pEn;
    const std::string* pKo;
  };
  const TCase cases[] = {{"RegDx", {"A", "C"}, "", &kSimpleResidualsEn, &kSimpleResidualsKo},
                         {"MRegDx", {"B", "C"}, "A", &kMultipleResidualsEn, &kMultipleResidualsKo}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.cKey);
    InBothLanguages(*c.pEn, *c.pKo, [&] {
      kv::xbase::TWorkArea& area = Fixture();
      // The cursor is parked on record 8 so the RecNo check below proves the procedure puts it
      // back after reading the table.
      area.GoTo(8);
      Reply(c.aVars, c.cAnswer);
      pages_.clear();
      EXPECT_TRUE(RunKey(c.cKey));
      // The page comparison alone would not reveal a box shown alongside a normal page, so boxes
      // are checked separately.
      EXPECT_TRUE(boxes_.empty());
      EXPECT_EQ(area.RecNo(), 8);
      // No order may remain on the work area and no stray index file may be left in the folder
      // after a successful run.
      EXPECT_EQ(kv::xbase::OrdCount(area), 0);
      EXPECT_TRUE(StrayIndexes().empty());
      return Page();
    });
  }
}

// Ten records fall on six X levels, so pure-error df is 10 - 6 = 4 and lack-of-fit df is 6 - 2 =
// 4; the critical F is qf(.95, 4, 4) = 6.39. Levene uses only the levels with repeats: 1, 2 and 4
// hold 2 + 3 + 2 = 7 records, giving df (3 - 1, 7 - 3) = (2, 4).
TEST_F(DiagnosticsTest, LackOfFitAndLeveneOverRepeatedX) {
  // R: x <- c(1, 1, 2, 2, 2, 3, 4, 4, 5, 6); y <- c(2.1, 2.9, 3.8, 4.6, 4.1, 6.2, 7.9, 8.8, 9.7, 12.5);
  //    anova(lm(y ~ x), lm(y ~ factor(x))): lack of fit 0.50118 on 4, pure error 1.0517 on 4, F = 0.4766,
  //    p = 0.7547; qf(.95, 4, 4) = 6.388233;
  //    car::leveneTest(y ~ factor(x), center = mean) over the levels 1, 2 and 4: F = 0.8981 on (2, 4),
  //    p = 0.4763.
  Table("X:N:4:0,Y:N:5:1", {{"1", "2.1"}, {"1", "2.9"}, {"2", "3.8"}, {"2", "4.6"}, {"2", "4.1"},
                            {"3", "6.2"}, {"4", "7.9"}, {"4", "8.8"}, {"5", "9.7"}, {"6", "12.5"}});
  // Y is the dependent and X the independent, by their order in the reply.
  Reply({"Y", "X"});
  ASSERT_TRUE(RunKey("RegDx"));
  const std::string page = Page();
  // Each expected text is wrapped in newlines, so it must match whole lines with their spacing.
  // The third entry spans the Levene table's header and its single row.
  for (const char* line : {"\nLack of Fit         4                  0.50             0.13           0.48\n",
                           "\nPure Error         4                  1.05             0.26\n",
                           "\n     F          df1        df2          Prob.\n  0.8981         2           4         0.4763\n",
                           "\nSignificance (0.05): F = 6.39          P Value:  P = 0.7547\n"}) {
    EXPECT_NE(page.find(line), std::string::npos) << line << page;
  }
  // X values all distinct: both tests need repeats, and no Lack of Fit / Pure Error rows.
  Table("X:N:4:0,Y:N:5:1", {{"1", "2.1"}, {"2", "2.9"}, {"3", "3.8"}, {"4", "4.6"}, {"5", "4.1"}});
  pages_.clear();
  ASSERT_TRUE(RunKey("RegDx"));
  EXPECT_EQ(Page().find("Lack of Fit "), std::string::npos);
  // The two notes differ in one word: Levene needs repeats at two or more X levels, lack of fit at
  // one or more. The fixture's single repeated C value meets only the second rule, which is why
  // the fixture page shows Levene's note but still prints a lack-of-fit test.
  EXPECT_NE(Page().find("Note: This test requires repeat observations at two or more X levels."), std::string::npos);
  EXPECT_NE(Page().find("Note: This test requires repeat observations at one or more X levels."), std::string::npos);
}

// The companion folder points at the test directory, so the Shapiro-Wilk block cannot run. The
// procedure still succeeds without a box and prints the requirement note where W and its P value
// would stand.
TEST_F(DiagnosticsTest, WithoutTheCompanionTheNormalityBlockSaysWhatItNeeds) {
  Fixture();
  SETCOMPANIONFOLDER(dir_.string());
  Reply({"A", "C"});
  ASSERT_TRUE(RunKey("RegDx"));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_NE(Page().find("\nTest for Normality: Shapiro-Wilk W Test\n\nThis test requires 3 to 2000 observations.\n"),
            std::string::npos);
}

// The simple run hands over one scatter of X against raw residuals. The first residual, -2.764311,
// is row 1's standardized -1.1085 times sigma = sqrt(6.22) = 2.494.
TEST_F(DiagnosticsTest, ChartsHandedToTheSeam) {
  Fixture();
  Reply({"A", "C"});
  ASSERT_TRUE(RunKey("RegDx"));
  ASSERT_EQ(charts_.size(), 1u);
  // (X name, "Residual", {X values, residuals}, "Residual Plot"). R: resid(lm(A ~ C))[1] = -2.764311.
  EXPECT_EQ(charts_[0].cBuilder, "XL_SCATTER");
  EXPECT_EQ(charts_[0].aArgs[0].Str(), "C");
  EXPECT_EQ(charts_[0].aArgs[1].Str(), "Residual");
  // The data argument holds two lists: the X values first, then the residuals, whose first entry
  // belongs to record 1.
  EXPECT_NEAR(charts_[0].aArgs[2].Items()[1].Items()[0].Num(), -2.764311, 1e-6);
  EXPECT_EQ(charts_[0].aArgs[3].Str(), "Residual Plot");
  charts_.clear();
  // The second Reply argument names A as the dependent. The one chart from the multiple run is the
  // normal probability plot, not a residual scatter.
  Reply({"B", "C"}, "A");
  ASSERT_TRUE(RunKey("MRegDx"));
  ASSERT_EQ(charts_.size(), 1u);
  // The normal probability plot of the standardized residuals, ascending: the smallest is record 8's
  // (R: sort(resid(f2) / sigma(f2))[1] = -1.4617), paired with the lowest normal score of 10 values.
  const auto& a = charts_[0].aArgs;
  EXPECT_EQ(a[0].Str(), "Std. Residual");
  EXPECT_EQ(a[1].Str(), "Normal Score");
  // All ten standardized residuals are plotted in ascending order, so record 8's -1.4617 comes
  // first. Its paired normal score is checked only against the bound -1.4, not an exact value.
  ASSERT_EQ(a[2].Items()[0].Items().size(), 10u);
  EXPECT_NEAR(a[2].Items()[0].Items()[0].Num(), -1.4617, 1e-4);
  EXPECT_LT(a[2].Items()[1].Items()[0].Num(), -1.4);
  EXPECT_EQ(a[3].Str(), "Normal Probability Plot");
}

// Every case refuses with the same text, and the box kind and title tell the cases apart. After
// each refusal the record pointer, orders and index files must be as they were before the run.
TEST_F(DiagnosticsTest, RefusalsLeaveTheTableAsItWas) {
  struct TCase {
    const char* cKey;
    std::vector<std::string> aVars;
    const char* cDep;
    std::vector<std::vector<std::string>> aRows;
    TMsgKind kind;
    // The box title: "Statistical Error", or the name of the predictor that the collinear case
    // reports.
    const char* cTitle;
  };
  // Two records, too few for any regression and its residual diagnostics; this case alone gets an
  // Info box.
  const std::vector<std::vector<std::string>> two{{"1", "2", "3", "1"}, {"2", "4", "1", "5"}};
  // Y is 5 on every row, so as RegDx's independent field it has no spread to regress X on.
  const std::vector<std::vector<std::string>> constant{{"1", "5", "3", "2"}, {"2", "5", "1", "7"}, {"3", "5", "2", "1"},
                                                       {"4", "5", "5", "3"}, {"5", "5", "4", "8"}};
  // Z = X + Y on every row (1 + 2 = 3, 2 + 1 = 3, ..., 6 + 7 = 13), while W varies freely.
  const std::vector<std::vector<std::string>> collinear{{"1", "2", "3", "5"}, {"2", "1", "3", "2"}, {"3", "5", "8", "9"},
                                                        {"4", "3", "7", "1"}, {"5", "4", "9", "4"}, {"6", "7", "13", "8"}};
  // Regressing Z on X and Y fits exactly and is refused under "Statistical Error". Taking X, Y and
  // Z together as predictors of W is refused with Z as the title.
  const TCase cases[] = {
      {"RegDx", {"X", "Y"}, "", two, TMsgKind::Info, "Statistical Error"},
      {"RegDx", {"X", "Y"}, "", constant, TMsgKind::Alert, "Statistical Error"},
      {"MRegDx", {"X", "Y"}, "Z", collinear, TMsgKind::Alert, "Statistical Error"},     // perfect fit
      {"MRegDx", {"X", "Y", "Z"}, "W", collinear, TMsgKind::Alert, "Z"},                // Z = X + Y
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.cKey) + " " + c.cTitle);
    // The missing-value code is a process-wide global. It is set before each table is built, so
    // every case reads its rows under the same code.
    kv::common::SYS_MIS = -9;
    kv::xbase::TWorkArea& area = Table("X:N:4:0,Y:N:4:0,Z:N:4:0,W:N:4:0", c.aRows);
    // The cursor starts on record 2, so a refusal that left it elsewhere after scanning would fail
    // the RecNo check below.
    area.GoTo(2);
    Reply(c.aVars, c.cDep);
    pages_.clear();
    boxes_.clear();
    // The return value is not checked. The page, the single box and the table state decide each
    // case.
    RunKey(c.cKey);
    EXPECT_TRUE(pages_.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, c.kind);
    EXPECT_EQ(boxes_[0].text, "Sample number is too small!");
    EXPECT_EQ(boxes_[0].title, c.cTitle);
    EXPECT_EQ(area.RecNo(), 2);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
    EXPECT_TRUE(StrayIndexes().empty());
  }
}

}  // namespace
}  // namespace kv::stats::model::testing
