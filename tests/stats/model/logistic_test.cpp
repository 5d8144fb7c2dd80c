// Logistic regression through binfit: whole pages in both languages checked against glm, the forest
// and probability charts handed to the seam, the exponent form of binfit's numbers, and the refusals.
#include <filesystem>

#include "platform/sys/cp949.h"
#include "platform/xbase/order_list.h"
#include "common/globals.h"
#include "shell/headless/dispatcher.h"
#include "stats/core/companion.h"
#include "tests/stats/model/model_fixture.h"

namespace kv::stats::model::testing {
namespace {

// kSix (model_fixture.h) with the outcome G "가" where V2 > 50 (11 records, the reference) and "나"
// otherwise (9), and H the categories 상, 중, 하 in turn.
// R, with y = (G == "나") and H as a, b, c: f <- glm(y ~ V1 + V4 + factor(H), family = binomial):
//   coefficients 2.340016, -0.163067, 0.124518, -0.934117, 0.415814; SE 4.028895, 0.074383, 0.085782,
//   1.646682, 1.558634; deviance 15.65666, null deviance 27.52555, chi-square 11.869 on 4,
//   pchisq(11.869, 4, lower.tail = FALSE) = 0.01835, qchisq(.95, 4) = 9.4877;
//   (b / SE)^2 = 0.337, 4.806, 2.107, 0.322, 0.071 (binfit's standard errors agree with glm's to four
//   significant digits, so a Wald value may differ in its third decimal: 4.805 on the page);
//   exp(b) 10.381, 0.850, 1.133, 0.393, 1.516; exp(b -/+ 1.96 SE) for V1 0.734, 0.983;
//   R_j = sign(b) sqrt((W - 2) / 27.52555) = -0.319 (V1), 0.062 (V4), 0 where W < 2;
//   the block of H: t(b) solve(vcov) b = 0.572, p 0.751;
//   fitted(f) >= 0.5 against y: 10 of 11 and 7 of 9 right (90.91 %, 77.78 %, 85.00 %); only record 14
//   has |(y - p) / sqrt(p (1 - p))| > 2: p 0.1035, residual 0.8965, standardized 2.9437;
//   the numeric covariates' inflation 1 / (1 - cor(V1, V4)^2) = 1.0086.
const std::string kBinfitEn = R"(                       Logistic Regression Analysis


[ Assessing Logistic Regression Model Fit ]

-2 Log Likelihood : 15.66

Chi-square        Degree        Prob.
  11.869             4         0.0184

Decision: Logistic regression model fit the data.

[ Logistic Regression Model ]

LOGIT G = B0 + B1 x X1 + B2 x X2 + ... + Bn x Xn
(B0: Constant, Bn: coefficient, Xn: Variable)

Dependent Variable  : G = 나     (Reference category = 가)

Variable(X)       Coeffic.(B)       S.E.          Wald        Sig.        R            OR             95% CI 

Constant               2.340
V1                    -0.163           0.074      4.805      0.0284*     -0.319          0.850      0.734, 0.983
V4                     0.125           0.086      2.107      0.1466       0.062          1.133      0.957, 1.340
H                                                 0.572      0.751  
H(1)                  -0.934           1.647      0.322      0.5705       0.000          0.393      0.016, 9.909
H(2)                   0.416           1.559      0.071      0.7896       0.000          1.516      0.071, 32.163

Decision:Beta Coefficients with * mark are statistically significant


[Categorical Variables]

H
          H(0)             H = 상
          H(1)             H = 중
          H(2)             H = 하


Classification Results:

Group            Predicted
-----------------------------
 가                 90.91%
 나                 77.78%
 Total              85.00%


Logistic Regression Diagnostics:

-----------------------------------------------------------------------------
            Group      Predicted      Group                     Standardized 
    No.    Observed   Probability   Classified      Residual       Residual  
-----------------------------------------------------------------------------

    14         1        0.1035           0           0.8965         2.9437

-----------------------------------------------------------------------------


[Outliers]

Test for Outlier: Standardized Residual

Note: The absolute value greater than 2 is an outlier.





)";
// Korean counterpart of kBinfitEn with the same figures. Only the headings, the table labels and
// the notes change.
const std::string kBinfitKo = R"(                         로 지 스 틱  회 귀 분 석


[ 로지스틱 회귀모형의 적합성 ]

-2 Log Likelihood : 15.66

Chi-square        자유도       확  률
  11.869             4         0.0184

결  론: 로지스틱 회귀분석 모형이 적합합니다.

[ 로지스틱 회귀방정식 ]

LOGIT G = B0 + B1 x X1 + B2 x X2 + ... + Bn x Xn
(B0: 상수, Bn: 회귀계수, Xn: 독립변수)

종속변수 : G = 나     (Reference category = 가)

독립변수(X)       회귀계수(B)    표준오차(SE)     Wald      유의성      편상관      승산비(OR)     95% 신뢰구간

Constant               2.340
V1                    -0.163           0.074      4.805      0.0284*     -0.319          0.850      0.734, 0.983
V4                     0.125           0.086      2.107      0.1466       0.062          1.133      0.957, 1.340
H                                                 0.572      0.751  
H(1)                  -0.934           1.647      0.322      0.5705       0.000          0.393      0.016, 9.909
H(2)                   0.416           1.559      0.071      0.7896       0.000          1.516      0.071, 32.163

결  론: * 표시(P < 0.05) 된 공변수가 통계적으로 의미가 있습니다.


[Categorical Variables]

H
          H(0)             H = 상
          H(1)             H = 중
          H(2)             H = 하


[ 분 류 의  정 확 성 ]

집 단 명          판 별 력
-----------------------------
 가                 90.91%
 나                 77.78%
 전 체              85.00%


[ 로지스틱 회귀진단]

-----------------------------------------------------------------------------
            Group      Predicted      Group                     Standardized 
    No.    Observed   Probability   Classified      Residual       Residual  
-----------------------------------------------------------------------------

    14         1        0.1035           0           0.8965         2.9437

-----------------------------------------------------------------------------


[이상값]

검정법: Standardized Residual

해 석: 기각치 2 보다 절대값이 큰 관찰점이 이상값입니다.





)";

// Diagnostics page for all 20 records. Residual = observed - p; standardized = residual / sqrt(p
// (1 - p)): record 4 gives -0.4236 / sqrt(0.4236 x 0.5764) = -0.4236 / 0.4941, about -0.857.
// Records with p >= 0.5 are classified 1, so record 8 (p 0.6352, observed 0) is misclassified.
// Only record 14 (2.9437 > 2) is starred. With two numeric covariates both share one VIF, 1 / (1 -
// r^2) = 1.0086.
const std::string kMlrdxEn = R"(                       Logistic Regression Analysis


------------------------------------------------------------------------------
            Group      Predicted      Group                     Standardized  
    No.    Observed   Probability   Classified      Residual       Residual   
------------------------------------------------------------------------------

     1         0         0.0499          0          -0.0499        -0.2292 
     2         1         0.9627          1           0.0373         0.1968 
     3         1         0.9777          1           0.0223         0.1511 
     4         0         0.4236          0          -0.4236        -0.8572 
     5         1         0.9596          1           0.0404         0.2053 
     6         1         0.8734          1           0.1266         0.3807 
     7         0         0.4142          0          -0.4142        -0.8409 
     8         0         0.6352          1          -0.6352        -1.3196 
     9         0         0.4514          0          -0.4514        -0.9071 
    10         0         0.0148          0          -0.0148        -0.1225 
    11         0         0.0961          0          -0.0961        -0.3261 
    12         0         0.0826          0          -0.0826        -0.3000 
    13         0         0.0439          0          -0.0439        -0.2144 
    14*        1         0.1035          0           0.8965         2.9437*
    15         0         0.0191          0          -0.0191        -0.1394 
    16         1         0.3814          0           0.6186         1.2736 
    17         1         0.9365          1           0.0635         0.2604 
    18         1         0.5958          1           0.4042         0.8236 
    19         1         0.6722          1           0.3278         0.6984 
    20         0         0.3064          0          -0.3064        -0.6647 

------------------------------------------------------------------------------


[Outliers]

Test for Outlier: Standardized Residual

Note: The absolute value greater than 2 is an outlier.


[Multicollinearity]

----------------------------------------------
  Variables                VIF
----------------------------------------------

  V1                      1.0086 
  V4                      1.0086 

----------------------------------------------

Note: The VIF(*) in excess of 10 indicates multicollinearity.





)";
// Korean counterpart of kMlrdxEn; the table rows and the VIF block are identical.
const std::string kMlrdxKo = R"(                         로 지 스 틱  회 귀 분 석


------------------------------------------------------------------------------
            Group      Predicted      Group                     Standardized  
    No.    Observed   Probability   Classified      Residual       Residual   
------------------------------------------------------------------------------

     1         0         0.0499          0          -0.0499        -0.2292 
     2         1         0.9627          1           0.0373         0.1968 
     3         1         0.9777          1           0.0223         0.1511 
     4         0         0.4236          0          -0.4236        -0.8572 
     5         1         0.9596          1           0.0404         0.2053 
     6         1         0.8734          1           0.1266         0.3807 
     7         0         0.4142          0          -0.4142        -0.8409 
     8         0         0.6352          1          -0.6352        -1.3196 
     9         0         0.4514          0          -0.4514        -0.9071 
    10         0         0.0148          0          -0.0148        -0.1225 
    11         0         0.0961          0          -0.0961        -0.3261 
    12         0         0.0826          0          -0.0826        -0.3000 
    13         0         0.0439          0          -0.0439        -0.2144 
    14*        1         0.1035          0           0.8965         2.9437*
    15         0         0.0191          0          -0.0191        -0.1394 
    16         1         0.3814          0           0.6186         1.2736 
    17         1         0.9365          1           0.0635         0.2604 
    18         1         0.5958          1           0.4042         0.8236 
    19         1         0.6722          1           0.3278         0.6984 
    20         0         0.3064          0          -0.3064        -0.6647 

------------------------------------------------------------------------------


[이상값]

검정법: Standardized Residual

해 석: 기각치 2 보다 절대값이 큰 관찰점(*)이 이상값입니다.


[다중공선성]

----------------------------------------------
  변수명              분산팽창인자
----------------------------------------------

  V1                      1.0086 
  V4                      1.0086 

----------------------------------------------

해 석: 분산팽창인자가 10 보다 큰 변수(*)에서 다중공선성이 있습니다.





)";

// Extends the kSix table with a character outcome G and a character covariate H for logistic
// models.
class LogisticTest : public ModelFixture {
 protected:
  // G becomes "가" where V2 > 50 and "나" otherwise; H cycles 상, 중, 하 by record, so records 1, 4, 7
  // get 상. G and H land at indexes 6 and 7 of each row, which the refusal cases edit.
  static std::vector<std::vector<std::string>> SixRows() {
    std::vector<std::vector<std::string>> rows;
    const char* h[] = {"상", "중", "하"};
    for (std::size_t i = 0; i < kSix.size(); ++i) {
      rows.push_back(kSix[i]);
      rows.back().push_back(std::stod(kSix[i][1]) > 50 ? "가" : "나");
      rows.back().push_back(h[i % 3]);
    }
    return rows;
  }
  // The default rows give the 11/9 split of G described above.
  kv::xbase::TWorkArea& Six(const std::vector<std::vector<std::string>>& rows = SixRows()) {
    return Table("V1:N:5:1,V2:N:5:1,V3:N:5:1,V4:N:5:1,V5:N:5:1,V6:N:5:1,G:C:4,H:C:4", rows);
  }
  // The model dialog: numeric covariates, character covariates, the outcome field.
  void ReplyModel(const std::vector<std::string>& nums, const std::vector<std::string>& chars, const std::string& dep) {
    // Reply fills the numeric list and the outcome field.
    Reply(nums, dep);
    // The character covariates are converted from the UTF-8 source text to CP949 before they join
    // aVar2.
    for (const auto& c : chars) reply_->aVar2.push_back(kv::sys::Utf8ToCp949(c));
  }
};

// Both keys run the same model, V1 and V4 plus H with outcome G, from record 9. The pages are
// checked in both languages, and each run must leave the pointer, the open orders and the index
// files alone.
TEST_F(LogisticTest, WholePagesInBothLanguages) {
  for (const auto& [key, en, ko] : {std::tuple{"Logistic", &kBinfitEn, &kBinfitKo}, std::tuple{"MLRDx", &kMlrdxEn, &kMlrdxKo}}) {
    SCOPED_TRACE(key);
    // The copy "key = key" is needed because a C++17 lambda cannot capture a structured binding
    // directly.
    InBothLanguages(*en, *ko, [&, key = key] {
      kv::xbase::TWorkArea& area = Six();
      area.GoTo(9);
      ReplyModel({"V1", "V4"}, {"H"}, "G");
      pages_.clear();
      EXPECT_TRUE(RunKey(key));
      EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
      EXPECT_EQ(area.RecNo(), 9);
      EXPECT_EQ(kv::xbase::OrdCount(area), 0);
      EXPECT_TRUE(StrayIndexes().empty());
      return Page();
    });
  }
  // binfit's files are erased after the run, its prediction file too.
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name.rfind("_TMP_", 0) != 0 && name != "Predict.DAT") << name;
  }
}

TEST_F(LogisticTest, ChartsHandedToTheSeam) {
  Six();
  ReplyModel({"V1", "V4"}, {"H"}, "G");
  ASSERT_TRUE(RunKey("Logistic"));
  ASSERT_EQ(charts_.size(), 1u);
  // The forest plot: per covariate {OR, "lower to upper", upper - OR, OR - lower}, all rounded to 2.
  const auto& a = charts_[0].aArgs;
  EXPECT_EQ(charts_[0].cBuilder, "XL_EBAR");
  ASSERT_EQ(a[0].Items().size(), 4u);
  const auto& v1 = a[0].Items()[0].Items();
  // V1's OR 0.850 is 0.85, and its interval 0.734 to 0.983 becomes "0.73 to 0.98".
  EXPECT_DOUBLE_EQ(v1[0].Num(), 0.85);
  EXPECT_EQ(v1[1].Str(), "0.73 to 0.98");
  // 0.983 - 0.850 = 0.133 rounds to 0.13; 0.850 - 0.734 = 0.116 rounds to 0.12.
  EXPECT_DOUBLE_EQ(v1[2].Num(), 0.13);
  EXPECT_DOUBLE_EQ(v1[3].Num(), 0.12);
  // The labels follow the row order, so index 2 is H(1) after V1 and V4.
  EXPECT_EQ(a[1].Items()[2].Str(), "H(1)");
  // a[2] is 4, the same as the number of rows in a[0].
  EXPECT_EQ(a[2].Num(), 4);
  // The list is cleared so the diagnostics run's chart count stands alone.
  charts_.clear();
  ReplyModel({"V1", "V4"}, {}, "G");
  ASSERT_TRUE(RunKey("MLRDx"));
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].aArgs[3].Str(), "Normal Probability Plot");
  // One point per record, 20 in all.
  EXPECT_EQ(charts_[0].aArgs[2].Items()[0].Items().size(), 20u);
}

// E2N reads numbers as binfit writes them: exponent form, an integer mantissa such as "4E2", and
// surrounding spaces are all accepted.
TEST_F(LogisticTest, NumbersInExponentForm) {
  EXPECT_DOUBLE_EQ(E2N("1.5E-3"), 0.0015);
  EXPECT_DOUBLE_EQ(E2N(" -2.25 "), -2.25);
  EXPECT_DOUBLE_EQ(E2N("4E2"), 400);
}

TEST_F(LogisticTest, RefusalsLeaveTheTableAsItWas) {
  struct TCase {
    const char* cKey;
    std::vector<std::string> aNums, aChars;
    int nRows;           // the first n records of the fixture
    bool lThreeValues;   // a third outcome value
    bool lNoProgram;     // binfit cannot be found
    const char* cText;
    bool lOneH = false;  // the character covariate H holds one value
  };
  // 5 records with three covariates fall below 2p = 6. A third outcome value makes G non-binary,
  // and that message keeps its \r breaks as they are shown. A missing program gives its own
  // message. An H holding one value can make no dummies.
  const TCase cases[] = {
      {"Logistic", {"V1", "V4", "V5"}, {}, 5, false, false, "Sample number is too small!"},
      {"Logistic", {"V1"}, {}, 20, true, false,
       "Sorry, there is no appropriate  statistical \rmethod in Korvex for Windows to analyze the\r"
       "data by hypothesis, no. of group, and scale.\r"},
      {"MLRDx", {"V1"}, {}, 20, false, true, "The logistic regression program gave no result."},
      {"Logistic", {"V1"}, {"H"}, 20, false, false, "Too small groups to make dummy variables", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.cKey) + " " + c.cText);
    auto rows = SixRows();
    // The case keeps the first n records of SixRows().
    rows.resize(static_cast<std::size_t>(c.nRows));
    // Field 6 is G; record 4 gets a third outcome value.
    if (c.lThreeValues) rows[3][6] = "다";
    if (c.lOneH) {
      // Field 7 is H; every record is set to the same category.
      for (auto& r : rows) r[7] = "상";
    }
    kv::xbase::TWorkArea& area = Six(rows);
    area.GoTo(2);
    // dir_ holds no binfit, so the program cannot be found.
    if (c.lNoProgram) SETCOMPANIONFOLDER(dir_.string());
    ReplyModel(c.aNums, c.aChars, "G");
    pages_.clear();
    boxes_.clear();
    RunKey(c.cKey);
    // The folder is restored before any ASSERT can end the test early.
    SETCOMPANIONFOLDER(KV_BIN_DIR);
    EXPECT_TRUE(pages_.empty());
    // Exactly one box is expected here, the refusal itself.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.cText);
    EXPECT_EQ(area.RecNo(), 2);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
    EXPECT_TRUE(StrayIndexes().empty());
  }
  // With 3 covariates, 6 records are enough (2p).
  auto rows = SixRows();
  rows.resize(6);
  Six(rows);
  ReplyModel({"V1", "V4", "V5"}, {}, "G");
  pages_.clear();
  boxes_.clear();
  RunKey("Logistic");
  EXPECT_EQ(pages_.size(), 1u);
}

TEST_F(LogisticTest, DiagnosticsWithCategoriesTurnAZeroMissingCode) {
  // Zeros of the numeric fields would be lost with the code 0 once dummies are in play: the code
  // becomes -99.99 and stays.
  kv::common::SYS_MIS = 0;
  Six();
  ReplyModel({"V1"}, {"H"}, "G");
  ASSERT_TRUE(RunKey("MLRDx"));
  EXPECT_DOUBLE_EQ(kv::common::SYS_MIS, -99.99);
}

}  // namespace
}  // namespace kv::stats::model::testing
