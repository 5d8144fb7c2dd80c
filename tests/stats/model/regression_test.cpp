// Simple and multiple linear regression: whole pages in both languages checked against lm, the dummy
// coding, the edge cases of the fit, the charts handed to the seam and every refusal leaving the table as
// it was.
#include "platform/sys/cp949.h"
#include "platform/xbase/order_list.h"
#include "common/globals.h"
#include "shell/headless/dispatcher.h"
#include "tests/stats/model/model_fixture.h"
#include "stats/core/msg_box.h"

namespace kv::stats::model::testing {
namespace {

// The fixture's pages (ModelFixture::Fixture). R, with A, B, C the fields (NA for -9) and G the ratings
// as a, b, c for 상, 중, 하 (the same order; NA for the empty one):
//   summary(lm(A ~ C)): C 0.319194 (SE 0.527374, t 0.605251, p 0.561784), intercept 1000000.152060,
//   R2 0.043786, F 0.3663 on (1, 8); anova: SSR 2.2782, SSE 49.753, MSE 6.2191; cor(A, C) = 0.209251;
//   qf(.95, 1, 8) = 5.317655, qt(.975, 8) = 2.306004;
//   summary(lm(A ~ B + C + factor(G))) over the 9 complete records: B 1451938.8389 (SE 1536624.8402,
//   t 0.944888, p 0.398218), C 0.188670 (0.558805, 0.337632, 0.752615), G b 0.852569 (1.888190, 0.451527,
//   0.675008), G c 1.572801 (2.298897, 0.684154, 0.531457), intercept 999997.708760; R2 0.333467, adjusted
//   -0.333066; F 0.5003 on (4, 4), p 0.7406; anova: SSR 8.5774 + 0.3082 + 2.9016 = 11.787, SSE 23.5601;
//   coef * sd(x) / sd(A): 0.406831, 0.149790, 0.213770, 0.329943; qf(.95, 4, 4) = 6.388233,
//   qt(.975, 4) = 2.776445.
const std::string kSimpleEn = R"(                         Simple Linear Regression

Dependent: A           Independent: C
--------------------------------------------------------------------------

Source          Degree           Sum Squares        Variance         Ratio
Regression         1                  2.28             2.28           0.37
Residual           8                 49.75             6.22

Significance (0.05): F = 5.32                        P Value: P = 0.5618

Decision: The two variables are not linearly correlated.


[Regression Equation]

Dependent Variable (Y): A

                               Standardized
Variable(X)      Coefficient    Coefficient      S.E.     t Value      Sig.

C                    0.319         0.209        0.527     0.605      0.5618 

Constant (C) = 1000000.152

Equation: A(Y) = 0.319 x C(X) + 1000000.152


Determinant Coefficient: R2 = 0.044

NOTE: This model accounts for 4% of the variation among dependent variable.



)";
const std::string kSimpleKo = R"(                            단 순 회 귀 분 석

종속변수: A           독립변수: C
--------------------------------------------------------------------------

변동요인        자유도            제 곱 합           분  산         분산비
회  귀             1                  2.28             2.28           0.37
오  차             8                 49.75             6.22

유의수준 (α= 0.05): F = 5.32                        확  률: P = 0.5618

결    론: 두 변수 간에 선형회귀 관계가 없습니다.


[회 귀 방 정 식]

종속변수(Y): A

                                  표준화   
독립변수(X)      회귀계수(B)     회귀계수     표준오차     t 값      유의성

C                    0.319         0.209        0.527     0.605      0.5618 

Y 절편 (C) = 1000000.152

회귀방정식: A(Y) = 0.319 x C(X) + 1000000.152


결정계수: R2 = 0.044

해    석: 회귀방정식으로 종속변수의 변동을 4.4% 설명할 수 있습니다.



)";

const std::string kMultipleEn = R"(                           Multiple Regression

--------------------------------------------------------------------------

Source          Degree           Sum Squares        Variance          Ratio
Regression         4                 11.79             2.95           0.50
Residual           4                 23.56             5.89

Significance (0.05): F = 6.39                        P Value: P = 0.7406

Decision: Independent/dependent variables are NOT linearly related.


[Regression Equation]

Dependent Variable (Y): A

                               Standardized
Variable(X)      Coefficient    Coefficient      S.E.     t Value      Sig.

B              1451938.839         0.407  1536624.840     0.945      0.3982 
C                    0.189         0.150        0.559     0.338      0.7526 
G                                          
G(1)                 0.853         0.214        1.888     0.452      0.6750 
G(2)                 1.573         0.330        2.299     0.684      0.5315 

Constant (C) = 999997.709

Equation: Dependent(Y) = B1 x Independent(X1) + ... + Bn x (Xn) + C

Determinant Coefficient: R2 = 0.333     Adjusted R2 = -0.333

NOTE: This model accounts for 33% of the variation among dependent variable.


[Categorical Variables]

G
          G(0)             G = 상
          G(1)             G = 중
          G(2)             G = 하



)";
const std::string kMultipleKo = R"(                            다 중 회 귀 분 석

--------------------------------------------------------------------------

변동요인        자유도            제 곱 합           분  산          분산비
회  귀             4                 11.79             2.95           0.50
오  차             4                 23.56             5.89

유의수준 (α= 0.05): F = 6.39                        확  률: P = 0.7406

결    론: 독립변수와 종속변수 간에 선형회귀 관계가 없습니다.


[회 귀 방 정 식]

종속변수(Y): A

                                  표준화   
독립변수(X)      회귀계수(B)     회귀계수     표준오차     t 값      유의성

B              1451938.839         0.407  1536624.840     0.945      0.3982 
C                    0.189         0.150        0.559     0.338      0.7526 
G                                          
G(1)                 0.853         0.214        1.888     0.452      0.6750 
G(2)                 1.573         0.330        2.299     0.684      0.5315 

Y 절편 (C) = 999997.709

회귀방정식: 종속변수(Y) = B1 x 독립변수(X1) + ... + Bn x (Xn) + Y절편(C)

결정계수: R2 = 0.333     Adjusted R2 = -0.333

해    석: 회귀방정식으로 종속변수의 변동을 33.3% 설명할 수 있습니다.


[Categorical Variables]

G
          G(0)             G = 상
          G(1)             G = 중
          G(2)             G = 하



)";

class RegressionTest : public ModelFixture {
 protected:
  // The multiple-regression dialog: numeric predictors, character predictors, the dependent field.
  void ReplyModel(const std::vector<std::string>& nums, const std::vector<std::string>& chars, const std::string& dep) {
    Reply(nums, dep);
    for (const auto& c : chars) reply_->aVar2.push_back(kv::sys::Utf8ToCp949(c));
  }
};

TEST_F(RegressionTest, WholePagesInBothLanguages) {
  InBothLanguages(kSimpleEn, kSimpleKo, [&] {
    kv::xbase::TWorkArea& area = Fixture();
    area.GoTo(6);
    Reply({"A", "C"});
    pages_.clear();
    EXPECT_TRUE(RunKey("Regr"));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(area.RecNo(), 6);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
    EXPECT_TRUE(StrayIndexes().empty());
    return Page();
  });
  InBothLanguages(kMultipleEn, kMultipleKo, [&] {
    kv::xbase::TWorkArea& area = Fixture();
    area.GoTo(6);
    ReplyModel({"B", "C"}, {"G"}, "A");
    pages_.clear();
    EXPECT_TRUE(RunKey("MRegr"));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(area.RecNo(), 6);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
    EXPECT_TRUE(StrayIndexes().empty());
    return Page();
  });
}

TEST_F(RegressionTest, ChartsHandedToTheSeam) {
  Fixture();
  Reply({"A", "C"});
  ASSERT_TRUE(RunKey("Regr"));
  ASSERT_EQ(charts_.size(), 1u);
  // (X name, Y name, {X values, Y values}, "Regression", 2): the regression-line template; 10 records.
  const auto& a = charts_[0].aArgs;
  EXPECT_EQ(charts_[0].cBuilder, "XL_SCATTER");
  EXPECT_EQ(a[0].Str(), "C");
  EXPECT_EQ(a[1].Str(), "A");
  EXPECT_EQ(a[2].Items()[0].Items().size(), 10u);
  EXPECT_DOUBLE_EQ(a[2].Items()[0].Items()[0].Num(), 12.1);
  EXPECT_EQ(a[3].Str(), "Regression");
  EXPECT_EQ(a[4].Num(), 2);

  charts_.clear();
  ReplyModel({"B", "C"}, {"G"}, "A");
  ASSERT_TRUE(RunKey("MRegr"));
  ASSERT_EQ(charts_.size(), 1u);
  // Fitted values against standardized residuals. R: f <- lm(A ~ B + C + factor(G)); fitted(f)[1] =
  // 1000001.777555, resid(f)[1] / sigma(f) = -0.217375.
  const auto& m = charts_[0].aArgs;
  EXPECT_EQ(m[0].Str(), "Fitted value");
  EXPECT_EQ(m[1].Str(), "Std. residual");
  ASSERT_EQ(m[2].Items()[0].Items().size(), 9u);
  EXPECT_NEAR(m[2].Items()[0].Items()[0].Num(), 1000001.777555, 1e-5);
  EXPECT_NEAR(m[2].Items()[1].Items()[0].Num(), -0.217375, 1e-6);
  EXPECT_EQ(m[3].Str(), "Residual Plot");
}

// A line through values 1e8 apart leaves residuals of a few units: a residual sum taken as the total
// less the regression (two numbers near 1e17) keeps none of their digits. y = 1e8 x + e, and the
// line's part lies in the span of the predictors, so R is given e alone:
//   x <- 1:10; e <- c(.5, -1.25, 2, .75, -.5, 1.5, -2.25, .25, 1, -.75); x2 <- c(3, 1, 4, 1, 5, 9, 2, 6, 5, 3)
//   xr <- c(1, 1, 2, 2, 3, 3, 4, 4, 5, 5)
TEST_F(RegressionTest, LargeSlopesKeepTheResidualsDigits) {
  const double e[] = {.5, -1.25, 2, .75, -.5, 1.5, -2.25, .25, 1, -.75};
  const double x2[] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3};
  std::vector<double> x, y, xr, yr, y2;
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < 10; ++i) {
    x.push_back(i + 1);
    y.push_back(1e8 * (i + 1) + e[i]);
    rows.push_back({i + 1.0, x2[i]});
    y2.push_back(1e8 * (i + 1) - 3e7 * x2[i] + e[i]);
    xr.push_back(i / 2 + 1);
    yr.push_back(1e8 * (i / 2 + 1) + e[i]);
  }
  struct Case {
    const char* what;
    double value, expected;
  } cases[] = {
      {"simple", SIMPLEREGRCOMPUTE(x, y).sse, 15.02272727273},          // R: deviance(lm(e ~ x))
      {"multiple", MULTIREGRCOMPUTE(rows, y2).sse, 9.501025354213},     // R: deviance(lm(e ~ x + x2))
      // R: deviance(lm(e ~ xr)) - deviance(lm(e ~ factor(xr))) -> 6.059375
      {"lack of fit", REGDXCOMPUTE(xr, yr).sslf, 6.059375},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.value, c.expected, 5e-6) << c.what;  // the pages print 2 decimals
}

TEST_F(RegressionTest, EdgesOfTheSimpleFit) {
  // Three collinear points: MSE 0, F 0, the Regression row without its ratio, no P, the zero-division
  // sentence. R: anova(lm(c(3, 5, 7) ~ 1:3)) SSR 8, SSE 0; qf(.95, 1, 1) = 161.4476.
  Table("X:N:4:0,Y:N:4:0", {{"1", "3"}, {"2", "5"}, {"3", "7"}});
  Reply({"Y", "X"});
  ASSERT_TRUE(RunKey("Regr"));
  EXPECT_NE(Page().find("\nRegression         1                  8.00             8.00\n"), std::string::npos) << Page();
  EXPECT_NE(Page().find("\nSignificance (0.05): F = 161.45                      \n"), std::string::npos);
  EXPECT_NE(Page().find("Decision: Could not calculate ratio as zero divided error."), std::string::npos);

  // A significant negative slope is marked by |t| and printed with its sign.
  // R: summary(lm(y ~ x)) with x = 1:6, y = c(10, 9.1, 7.8, 7.2, 5.9, 5.1): slope -0.991429,
  //    SE 0.039106, t -25.352567, p 0.0000144, intercept 10.986667; cor(x, y) = -0.996903.
  Table("X:N:4:0,Y:N:5:1", {{"1", "10"}, {"2", "9.1"}, {"3", "7.8"}, {"4", "7.2"}, {"5", "5.9"}, {"6", "5.1"}});
  Reply({"Y", "X"});
  pages_.clear();
  ASSERT_TRUE(RunKey("Regr"));
  EXPECT_NE(Page().find("\nX                   -0.991        -0.997        0.039   -25.353      0.0000*\n"), std::string::npos)
      << Page();
  EXPECT_NE(Page().find("Equation: Y(Y) = -0.991 x X(X) + 10.987"), std::string::npos);
}

TEST_F(RegressionTest, DummyCodingTakesTheCategoriesOfCompleteRecords) {
  // "z" occurs only in a record whose Y is missing: it gets no column (it would be a column of zeros).
  // R: summary(lm(y ~ x + g)) over the 6 complete records: g b 1.645833 (SE 0.350058, t 4.701604,
  //    p 0.018204).
  kv::common::SYS_MIS = -9;
  Table("Y:N:5:1,X:N:4:0,G:C:2", {{"3.1", "1", "a"}, {"5.2", "2", "b"}, {"5.0", "3", "a"}, {"8.3", "4", "b"},
                                  {"7.1", "5", "a"}, {"9.9", "6", "b"}, {"-9", "7", "z"}});
  ReplyModel({"X"}, {"G"}, "Y");
  ASSERT_TRUE(RunKey("MRegr"));
  EXPECT_NE(Page().find("\nG(1)                 1.646         0.364        0.350     4.702      0.0182*\n"), std::string::npos) << Page();
  EXPECT_EQ(Page().find("G(2)"), std::string::npos);
  // One dummy: no name line above it.
  EXPECT_EQ(Page().find("\nG                                          \n"), std::string::npos);
}

TEST_F(RegressionTest, RefusalsLeaveTheTableAsItWas) {
  struct TCase {
    const char* cKey;
    std::vector<std::string> aNums, aChars;
    const char* cDep;
    std::vector<std::vector<std::string>> aRows;
    TMsgKind kind;
    const char* cText;
    const char* cTitle;
  };
  const std::vector<std::vector<std::string>> two{{"1", "2", "3", "a"}, {"2", "4", "1", "b"}};
  const std::vector<std::vector<std::string>> constant{{"1", "5", "3", "a"}, {"2", "5", "1", "b"}, {"3", "5", "2", "a"},
                                                       {"4", "5", "5", "b"}, {"5", "5", "4", "a"}, {"6", "5", "6", "b"}};
  // Z = X + Y: a perfect fit leaves no residual mean square.
  const std::vector<std::vector<std::string>> collinear{{"1", "2", "3", "a"}, {"2", "1", "3", "b"}, {"3", "5", "8", "a"},
                                                        {"4", "3", "7", "b"}, {"5", "4", "9", "a"}, {"6", "7", "13", "b"}};
  // Five records and four predictors: no residual degree of freedom.
  const std::vector<std::vector<std::string>> five{{"1", "2", "3", "a"}, {"2", "1", "4", "b"}, {"3", "5", "8", "c"},
                                                   {"4", "3", "9", "a"}, {"5", "4", "1", "b"}};
  std::vector<std::vector<std::string>> tenGroups;
  for (int i = 0; i < 12; ++i) tenGroups.push_back({std::to_string(i), std::to_string(i * i % 7), "1", std::string(1, static_cast<char>('a' + i % 10))});
  std::vector<std::vector<std::string>> oneGroup = constant;
  for (auto& r : oneGroup) r[3] = "a";
  // Past the records limit the count refuses before any record is read: the one-valued predictor never
  // gets as far as its dummy coding.
  std::vector<std::vector<std::string>> tooMany;
  for (int i = 0; i < 4097; ++i) tooMany.push_back({std::to_string(i % 97), std::to_string(i % 89), "1", "a"});
  const TCase cases[] = {
      {"Regr", {"X", "Y"}, {}, "", two, TMsgKind::Info, "Sample number is too small!", "Statistical Error"},
      {"Regr", {"X", "Y"}, {}, "", constant, TMsgKind::Alert, "Sample number is too small!", "Statistical Error"},
      {"MRegr", {"X", "Y"}, {}, "Z", collinear, TMsgKind::Alert, "Sample number is too small!", "Statistical Error"},
      {"MRegr", {"Y", "Z"}, {}, "X", collinear, TMsgKind::Alert, "Sample number is too small!", "Statistical Error"},
      {"MRegr", {"Y", "Z"}, {"G"}, "X", five, TMsgKind::Alert, "Sample number is too small!", "Statistical Error"},
      {"MRegr", {"X"}, {"G"}, "Y", tenGroups, TMsgKind::Info, "Too many groups to make dummy variables", ""},
      {"MRegr", {"X"}, {"G"}, "Z", oneGroup, TMsgKind::Info, "Too small groups to make dummy variables", ""},
      {"MRegr", {"X"}, {"G"}, "Y", tooMany, TMsgKind::Alert, "Sample number is too large!", "Statistical Error"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.cKey) + " " + c.cDep + " " + std::to_string(c.aRows.size()));
    kv::common::SYS_MIS = -9;
    kv::xbase::TWorkArea& area = Table("X:N:4:0,Y:N:4:0,Z:N:4:0,G:C:2", c.aRows);
    area.GoTo(2);
    if (std::string(c.cKey) == "Regr") Reply(c.aNums);
    else ReplyModel(c.aNums, c.aChars, c.cDep);
    pages_.clear();
    boxes_.clear();
    RunKey(c.cKey);
    EXPECT_TRUE(pages_.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, c.kind);
    EXPECT_EQ(boxes_[0].text, c.cText);
    EXPECT_EQ(boxes_[0].title, c.cTitle);
    EXPECT_EQ(area.RecNo(), 2);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
    EXPECT_TRUE(StrayIndexes().empty());
  }
}

TEST_F(RegressionTest, CollinearColumnNamesTheRefusal) {
  // Z = X + Y: the elimination meets the zero pivot at Z, the third column in design order.
  Table("X:N:4:0,Y:N:4:0,Z:N:4:0,W:N:4:0", {{"1", "2", "3", "5"}, {"2", "1", "3", "2"}, {"3", "5", "8", "9"},
                                           {"4", "3", "7", "1"}, {"5", "4", "9", "4"}, {"6", "7", "13", "8"}});
  ReplyModel({"X", "Y", "Z"}, {}, "W");
  RunKey("MRegr");
  EXPECT_TRUE(pages_.empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Sample number is too small!");
  EXPECT_EQ(boxes_[0].title, "Z");
}

}  // namespace
}  // namespace kv::stats::model::testing
