// Principal components and factor analysis: whole pages in both languages checked against prcomp,
// factanal and varimax, the charts handed to the seam, and the refusals.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/xbase/order_list.h"
#include "common/globals.h"
#include "shell/headless/dispatcher.h"
#include "stats/core/companion.h"
#include "tests/stats/model/model_fixture.h"

namespace kv::stats::model::testing {
namespace {

// R, with M the 10 complete rows of A, B, C of ModelFixture::Fixture():
//   p <- prcomp(M, scale. = TRUE): p$sdev^2 = 1.7652, 0.8656, 0.3693 (share 0.5884, 0.2885, 0.1231);
//   p$rotation with each column's largest element made positive: A 0.6465 -0.3088 -0.6976, B 0.6568
//   -0.2400 0.7149, C 0.3882 0.9203 -0.0477; times sqrt(eigenvalue): A 0.8589 -0.2873 -0.4239, ...;
//   p$x with the same signs: record 1 -2.0964 0.0989 -0.1234, ..., record 10 -0.3929 -1.3408 -0.7393;
//   prcomp(na.omit(cbind(A, C)))$sdev^2 = 5.9621, 2.3037, mean 4.1329 (the covariance threshold);
// and over kSix (X):
//   eigen(cor(X))$values = 2.7875, 2.4917, 0.3281, 0.2170, 0.1070, 0.0686;
//   principal-component loadings e$vectors[, 1:2] %*% diag(sqrt(e$values[1:2])) = V1 0.7929 0.5478, ...
//   (signs as the engine turns them); varimax(L, eps = 1e-14) = V1 0.9634 -0.0261, ..., V6 -0.0891 0.9588;
//   solve(cor(X)) %*% that = V1 0.3594 0.0095, ..., V6 -0.0138 0.3688;
//   factanal(X, 2, rotation = "none"): loadings V1 -0.2101 0.9588, ..., V6 0.9866 0.1005 (0.1006 from the
//   loadings kvmulti prints to 6 decimals), statistic 5.0966 on 4 df, p 0.2775; communalities 0.9634,
//   0.7296, 0.8066, 0.7240, 0.7374, 0.9834.
const std::string kPcaCorrEn = R"(                       Principal Component Analysis


[ Eigenvalues in each principal component ]

 Component   Eigenvalues     % Variation    Cummulative %

     1          1.7652          0.5884          0.5884
     2          0.8656          0.2885          0.8769
     3          0.3693          0.1231          1.0000


* Components with eigenvalues >= 1 can be selelcted


[ Eigenvectors ]

                  1           2           3  

A                 0.6465     -0.3088     -0.6976  
B                 0.6568     -0.2400      0.7149  
C                 0.3882      0.9203     -0.0477  

Component(Z) = Eigenvector(B1) x Variable(X1) + ... + (Bn) x (Xn)


[ Scaled Eigenvectors ]

                  1           2           3  

A                 0.8589     -0.2873     -0.4239  
B                 0.8726     -0.2233      0.4344  
C                 0.5157      0.8563     -0.0290  


[ Principal Component Scores ]

                  1           2           3  

     1      -2.0964      0.0989     -0.1234  
     2       0.7578      0.4706      1.0155  
     3      -1.7823     -0.2407     -0.1292  
     4       0.7255      1.0209     -0.5993  
     5      -0.5247      0.0632      0.0074  
     6       0.3007      1.8355     -0.3102  
     7       1.5338     -0.8098     -0.0832  
     8      -0.5352     -0.4268      1.1088  
     9       2.0138     -0.6709     -0.1470  
    10      -0.3929     -1.3408     -0.7393  



)";
// Korean page for the same correlation run: every figure matches kPcaCorrEn row for row, and only
// the headings and notes change. The selection sentence keeps the fixed threshold of 1 used for a
// correlation matrix.
const std::string kPcaCorrKo = R"(                              주 성 분 분 석


[ 고유값 ]

  주성분       고 유 값        %  분 산        누 적 율 

     1          1.7652          0.5884          0.5884
     2          0.8656          0.2885          0.8769
     3          0.3693          0.1231          1.0000


주성분 선정: 고유값 1 이상인 주성분들이 선정될 수 있습니다.


[ 고유벡터 ]

                  1           2           3  

A                 0.6465     -0.3088     -0.6976  
B                 0.6568     -0.2400      0.7149  
C                 0.3882      0.9203     -0.0477  

주성분(Z) = 고유벡터(B1) x 변수(X1) + ... + (Bn) x (Xn)


[ 척도화된 고유벡터 ]

                  1           2           3  

A                 0.8589     -0.2873     -0.4239  
B                 0.8726     -0.2233      0.4344  
C                 0.5157      0.8563     -0.0290  


[ 주성분 점수 ]

                  1           2           3  

     1      -2.0964      0.0989     -0.1234  
     2       0.7578      0.4706      1.0155  
     3      -1.7823     -0.2407     -0.1292  
     4       0.7255      1.0209     -0.5993  
     5      -0.5247      0.0632      0.0074  
     6       0.3007      1.8355     -0.3102  
     7       1.5338     -0.8098     -0.0832  
     8      -0.5352     -0.4268      1.1088  
     9       2.0138     -0.6709     -0.1470  
    10      -0.3929     -1.3408     -0.7393  



)";

// Covariance page over A and C only. The selection threshold is the mean of the two eigenvalues,
// (5.9621 + 2.3037) / 2 = 4.1329, printed to two decimals as 4.13. The shares divide each
// eigenvalue by their sum: 5.9621 / 8.2658 = 0.7213. Scaled eigenvectors are the vectors times
// sqrt(eigenvalue): 0.9750 x sqrt(5.9621) = 0.9750 x 2.4417, about 2.381.
const std::string kPcaCovEn = R"(                       Principal Component Analysis


[ Eigenvalues in each principal component ]

 Component   Eigenvalues     % Variation    Cummulative %

     1          5.9621          0.7213          0.7213
     2          2.3037          0.2787          1.0000


* Components with eigenvalues >= 4.13 can be selelcted


[ Eigenvectors ]

                  1           2  

A                 0.9750     -0.2223  
C                 0.2223      0.9750  

Component(Z) = Eigenvector(B1) x Variable(X1) + ... + (Bn) x (Xn)


[ Scaled Eigenvectors ]

                  1           2  

A                 2.3806     -0.3375  
C                 0.5429      1.4798  


[ Principal Component Scores ]

                  1           2  

     1      -3.2980     -0.4069  
     2      -0.6152      1.2378  
     3      -2.6335     -0.8661  
     4       1.7786      1.6150  
     5      -0.9042     -0.0297  
     6       0.2725      2.8815  
     7       2.9956     -0.9191  
     8      -2.5446     -0.4762  
     9       3.8380     -0.5983  
    10       1.1107     -2.4380  



)";
// Korean counterpart of kPcaCovEn. It has the same figures and the same 4.13 threshold, written
// into the Korean selection sentence.
const std::string kPcaCovKo = R"(                              주 성 분 분 석


[ 고유값 ]

  주성분       고 유 값        %  분 산        누 적 율 

     1          5.9621          0.7213          0.7213
     2          2.3037          0.2787          1.0000


주성분 선정: 고유값 4.13 이상인 주성분들이 선정될 수 있습니다.


[ 고유벡터 ]

                  1           2  

A                 0.9750     -0.2223  
C                 0.2223      0.9750  

주성분(Z) = 고유벡터(B1) x 변수(X1) + ... + (Bn) x (Xn)


[ 척도화된 고유벡터 ]

                  1           2  

A                 2.3806     -0.3375  
C                 0.5429      1.4798  


[ 주성분 점수 ]

                  1           2  

     1      -3.2980     -0.4069  
     2      -0.6152      1.2378  
     3      -2.6335     -0.8661  
     4       1.7786      1.6150  
     5      -0.9042     -0.0297  
     6       0.2725      2.8815  
     7       2.9956     -0.9191  
     8      -2.5446     -0.4762  
     9       3.8380     -0.5983  
    10       1.1107     -2.4380  



)";

// Principal component extraction over kSix. All six eigenvalues of the correlation matrix are
// listed, but the loadings keep two factors. The shares divide by the trace, 6: 2.7875 / 6 =
// 0.4646. A communality is the row sum of squared unrotated loadings: V1 0.7929^2 + 0.5478^2 =
// 0.6287 + 0.3001 = 0.9288. The threshold sentence here reads "> 1", where the PCA pages read ">=
// 1".
const std::string kFactorPcEn = R"(                             Factor Analysis


Factor Extraction : Principal Component Method


[ Eigenvalues ]

 Factors     Eigenvalues     % Variation    Cummulative %

     1          2.7875          0.4646          0.4646
     2          2.4917          0.4153          0.8799
     3          0.3281          0.0547          0.9346
     4          0.2170          0.0362          0.9707
     5          0.1070          0.0178          0.9886
     6          0.0686          0.0114          1.0000


* Components with eigenvalues > 1 can be selelcted


[ Unrotated Factor Loadings ]

                  1           2  

V1                0.7929      0.5478  
V2                0.7581      0.5292  
V3                0.7733      0.5337  
V4               -0.4710      0.7855  
V5               -0.5977      0.6996  
V6               -0.6380      0.7212  

Interpretation: Factors can be interpretated according to the sign and size of loadings.


[ Communalities ]

V1                0.9288
V2                0.8548
V3                0.8828
V4                0.8388
V5                0.8467
V6                0.9272

* Communality is also referred to as common variance.


Factor Rotation : Varimax

[ Rotated Factor Loadings ]

                  1           2  

V1                0.9634     -0.0261  
V2                0.9243     -0.0204  
V3                0.9392     -0.0258  
V4                0.0836      0.9121  
V5               -0.0693      0.9176  
V6               -0.0891      0.9588  


[ Factor Score Coefficients ]

                  1           2  

V1                0.3594      0.0095  
V2                0.3449      0.0109  
V3                0.3504      0.0091  
V4                0.0497      0.3542  
V5               -0.0073      0.3532  
V6               -0.0138      0.3688  

You can compute factor scores using the factor score coefficients.



)";
// Korean counterpart of kFactorPcEn. The extraction and rotation method names stay in English on
// this page too.
const std::string kFactorPcKo = R"(                               요 인 분 석


요인 추출방법: Principal Component Method


[ 고유값 ]

  요  인       고 유 값        %  분 산        누 적 율 

     1          2.7875          0.4646          0.4646
     2          2.4917          0.4153          0.8799
     3          0.3281          0.0547          0.9346
     4          0.2170          0.0362          0.9707
     5          0.1070          0.0178          0.9886
     6          0.0686          0.0114          1.0000


요인수 선정: 고유값이 1 보다 큰 요인들이 선정될 수 있습니다.


[ 요인적재량 ]

                  1           2  

V1                0.7929      0.5478  
V2                0.7581      0.5292  
V3                0.7733      0.5337  
V4               -0.4710      0.7855  
V5               -0.5977      0.6996  
V6               -0.6380      0.7212  

해  석: 요인적재량의 부호와 크기에 주목하여 인자의 의미를 부여합니다.


[ 공통성 ]

V1                0.9288
V2                0.8548
V3                0.8828
V4                0.8388
V5                0.8467
V6                0.9272

해  석: 추출된 요인들이 각각의 변수를 어느 정도 설명하는지를 나타냅니다.


요인 회전방법: Varimax

[ 회전된 요인적재량 ]

                  1           2  

V1                0.9634     -0.0261  
V2                0.9243     -0.0204  
V3                0.9392     -0.0258  
V4                0.0836      0.9121  
V5               -0.0693      0.9176  
V6               -0.0891      0.9588  


[ 요인점수 계수 ]

                  1           2  

V1                0.3594      0.0095  
V2                0.3449      0.0109  
V3                0.3504      0.0091  
V4                0.0497      0.3542  
V5               -0.0073      0.3532  
V6               -0.0138      0.3688  

해  석: 요인점수 계수를 이용하여 요인점수를 구할 수 있습니다.



)";

// Maximum likelihood page. It adds the goodness-of-fit block and has no rotated block. The df
// follow ((p - k)^2 - (p + k)) / 2 = ((6 - 2)^2 - 8) / 2 = 4. The communalities come from these
// loadings: V1 (-0.2101)^2 + 0.9588^2 = 0.0441 + 0.9193 = 0.9634. The eigenvalue table is the same
// as on the principal component page.
const std::string kFactorMlEn = R"(                             Factor Analysis


Factor Extraction : Maximum Likelihood Method


[ Eigenvalues ]

 Factors     Eigenvalues     % Variation    Cummulative %

     1          2.7875          0.4646          0.4646
     2          2.4917          0.4153          0.8799
     3          0.3281          0.0547          0.9346
     4          0.2170          0.0362          0.9707
     5          0.1070          0.0178          0.9886
     6          0.0686          0.0114          1.0000


* Components with eigenvalues > 1 can be selelcted

[ Goodness-of-Fit Test ]
Statistic: Chi-square = 5.0966                      Degree F: df = 4

P Value: P = 0.2775

Decision: 2 factors can explain correlations between variables.


[ Unrotated Factor Loadings ]

                  1           2  

V1               -0.2101      0.9588  
V2               -0.1704      0.8370  
V3               -0.2086      0.8735  
V4                0.8103      0.2598  
V5                0.8557      0.0720  
V6                0.9866      0.1006  

Interpretation: Factors can be interpretated according to the sign and size of loadings.


[ Communalities ]

V1                0.9634
V2                0.7296
V3                0.8066
V4                0.7240
V5                0.7374
V6                0.9834

* Communality is also referred to as common variance.


[ Factor Score Coefficients ]

                  1           2  

V1               -0.0865      0.7814  
V2               -0.0095      0.0923  
V3               -0.0162      0.1347  
V4                0.0442      0.0281  
V5                0.0491      0.0082  
V6                0.8959      0.1807  

You can compute factor scores using the factor score coefficients.



)";
// Korean counterpart of kFactorMlEn, including the Korean wording of the fit decision for 2
// factors.
const std::string kFactorMlKo = R"(                               요 인 분 석


요인 추출방법: Maximum Likelihood Method


[ 고유값 ]

  요  인       고 유 값        %  분 산        누 적 율 

     1          2.7875          0.4646          0.4646
     2          2.4917          0.4153          0.8799
     3          0.3281          0.0547          0.9346
     4          0.2170          0.0362          0.9707
     5          0.1070          0.0178          0.9886
     6          0.0686          0.0114          1.0000


요인수 선정: 고유값이 1 보다 큰 요인들이 선정될 수 있습니다.

[ 적합도 검정 ]
통계량: Chi-square = 5.0966                      자유도: df = 4

확  률: P = 0.2775

결  론: 2 개의 요인들로써 변수들간의 상관관계를 충분히 설명할 수 있습니다.


[ 요인적재량 ]

                  1           2  

V1               -0.2101      0.9588  
V2               -0.1704      0.8370  
V3               -0.2086      0.8735  
V4                0.8103      0.2598  
V5                0.8557      0.0720  
V6                0.9866      0.1006  

해  석: 요인적재량의 부호와 크기에 주목하여 인자의 의미를 부여합니다.


[ 공통성 ]

V1                0.9634
V2                0.7296
V3                0.8066
V4                0.7240
V5                0.7374
V6                0.9834

해  석: 추출된 요인들이 각각의 변수를 어느 정도 설명하는지를 나타냅니다.


[ 요인점수 계수 ]

                  1           2  

V1               -0.0865      0.7814  
V2               -0.0095      0.0923  
V3               -0.0162      0.1347  
V4                0.0442      0.0281  
V5                0.0491      0.0082  
V6                0.8959      0.1807  

해  석: 요인점수 계수를 이용하여 요인점수를 구할 수 있습니다.



)";

// Adds to ModelFixture a second table of six numeric fields filled from kSix. The factor analysis
// cases need it, while the PCA cases use Fixture()'s A, B, C.
class FactorTest : public ModelFixture {
 protected:
  // Declares V1 to V6 with one shared field spec and fills them from kSix. It returns the work
  // area so a test can move the record pointer and check it after the run.
  kv::xbase::TWorkArea& Six() { return Table("V1:N:5:1,V2:N:5:1,V3:N:5:1,V4:N:5:1,V5:N:5:1,V6:N:5:1", kSix); }
  // The field list given to Reply for Factor runs, in the same order as the table's fields.
  const std::vector<std::string> kFields{"V1", "V2", "V3", "V4", "V5", "V6"};
};

// Runs each analysis in English and Korean through InBothLanguages and compares whole pages. Each
// run must also leave the record pointer, the open orders and the index files as they were before
// it.
TEST_F(FactorTest, WholePagesInBothLanguages) {
  struct TCase {
    // The key RunKey dispatches; "PCA" and "Factor" each appear twice.
    const char* cKey;
    // True picks Six(); false picks Fixture() with A, B, C.
    bool lSix;
    // Fields chosen in the dialog; the covariance PCA case chooses only A and C.
    std::vector<std::string> aVars;
    // The rest of the dialog's reply, given to Reply with aVars.
    const char* cAnswer;
    // Expected English page.
    const std::string* pEn;
    // Expected Korean page.
    const std::string* pKo;
  };
  // The two PCA cases differ in fields and in answer, "1" for the correlation page and "2" for the
  // covariance page. The two Factor cases differ only in their answers.
  const TCase cases[] = {
      {"PCA", false, {"A", "B", "C"}, "1", &kPcaCorrEn, &kPcaCorrKo},
      {"PCA", false, {"A", "C"}, "2", &kPcaCovEn, &kPcaCovKo},
      {"Factor", true, {"V1", "V2", "V3", "V4", "V5", "V6"}, "1 2 0", &kFactorPcEn, &kFactorPcKo},
      {"Factor", true, {"V1", "V2", "V3", "V4", "V5", "V6"}, "2 1 2", &kFactorMlEn, &kFactorMlKo},
  };
  for (const TCase& c : cases) {
    // The trace names key and answer, since two cases share each key.
    SCOPED_TRACE(std::string(c.cKey) + " " + c.cAnswer);
    InBothLanguages(*c.pEn, *c.pKo, [&] {
      // The table is built inside the lambda, so every call starts from a freshly built table.
      kv::xbase::TWorkArea& area = c.lSix ? Six() : Fixture();
      // The pointer is parked on record 3 rather than the first record, so the check after the run
      // can tell whether the command put it back.
      area.GoTo(3);
      Reply(c.aVars, c.cAnswer);
      // Output from any earlier call is dropped, so Page() holds only this run's page.
      pages_.clear();
      EXPECT_TRUE(RunKey(c.cKey));
      // The streamed boxes_[0].text is only evaluated when the expectation fails, that is, when a
      // box exists to read.
      EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
      EXPECT_EQ(area.RecNo(), 3);
      // The run must leave no index order open on the area.
      EXPECT_EQ(kv::xbase::OrdCount(area), 0);
      // No index files may be left behind in the folder.
      EXPECT_TRUE(StrayIndexes().empty());
      return Page();
    });
  }
}

// Two runs in a row add to charts_, so the PCA scree chart comes first and the factor one second.
// Both use the XL_SCREE builder.
TEST_F(FactorTest, ScreeCharts) {
  Fixture();
  // The answer "1" gives the correlation run of kPcaCorrEn, so the first eigenvalue is 1.7652.
  Reply({"A", "B", "C"}, "1");
  ASSERT_TRUE(RunKey("PCA"));
  Six();
  // The answer differs from the page cases, but the chart still carries every eigenvalue of the
  // six fields.
  Reply(kFields, "3 1 2");
  ASSERT_TRUE(RunKey("Factor"));
  ASSERT_EQ(charts_.size(), 2u);
  for (const auto& c : charts_) EXPECT_EQ(c.cBuilder, "XL_SCREE");
  // (1..m, eigenvalues, axis names, title)
  EXPECT_EQ(charts_[0].aArgs[0].Items().size(), 3u);
  // The tolerance of 1e-4 matches the four decimals the page prints.
  EXPECT_NEAR(charts_[0].aArgs[1].Items()[0].Num(), 1.7652, 1e-4);
  EXPECT_EQ(charts_[0].aArgs[2].Str(), "Component");
  EXPECT_EQ(charts_[0].aArgs[4].Str(), "Principal Component Analysis");
  // Six points, one per variable, whatever number of factors is kept.
  EXPECT_EQ(charts_[1].aArgs[0].Items().size(), 6u);
  // Item 1 is the second eigenvalue, 2.4917, as on the factor pages.
  EXPECT_NEAR(charts_[1].aArgs[1].Items()[1].Num(), 2.4917, 1e-4);
  EXPECT_EQ(charts_[1].aArgs[2].Str(), "Factor");
  EXPECT_EQ(charts_[1].aArgs[4].Str(), "Factor Analysis");
}

// Fields in very different units: the covariance matrix of X (about 50, SD 10) and Y (about 5e-6) has
// eigenvalues 153.4341 and 6.49e-13, a ratio of the units, not of a singular matrix, and gets its page like any
// other. The tables and every figure of their pages as R prints it at the page's decimals come from
// data/make_pca_units.R (eigen(cov(X)), the signs turned so that each vector's largest element is positive,
// scores = centred data x vectors); 4,096 records with a fourth field at the 1e-6 scale likewise.
TEST_F(FactorTest, CovarianceOfFieldsInVeryDifferentUnits) {
  // cName names both the .dbf table and the .ref reference in the data folder. aVars are the
  // fields chosen for the run.
  struct TCase {
    const char* cName;
    std::vector<std::string> aVars;
  };
  const TCase cases[] = {
      {"pca_units_20", {"X", "Y"}},
      {"pca_units_4096", {"A", "B", "C", "D"}},
  };
  // KV_SOURCE_DIR roots the path at the source tree, so the test does not depend on the working
  // folder.
  const std::string data = std::string(KV_SOURCE_DIR) + "/tests/stats/model/data/";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.cName);
    // One eigenvalue row is expected per chosen field.
    const std::size_t m = c.aVars.size();
    const std::filesystem::path table = dir_ / "T.DBF";
    // Each case copies its table over the same T.DBF in the fixture folder; overwrite_existing
    // lets the second case replace the first case's copy.
    std::filesystem::copy_file(data + c.cName + ".dbf", table, std::filesystem::copy_options::overwrite_existing);
    kv::xbase::TWorkAreas& areas = kv::xbase::WorkAreas();
    // All areas are closed before the copy is opened in area 1 under the alias "T", so no earlier
    // table stays selected.
    areas.CloseAll();
    areas.Select(1);
    areas.Use(table.string(), "T", false, true);
    // The answer "2" asks for the covariance matrix, as the covariance page case does.
    Reply(c.aVars, "2");
    pages_.clear();
    ASSERT_TRUE(RunKey("PCA"));
    ASSERT_TRUE(boxes_.empty()) << boxes_[0].text;
    // The reference: "threshold T", then the blocks "eigenvalues", "vectors", "scaled" and "scores".
    std::ifstream ref(data + c.cName + ".ref");
    std::string line, block;
    std::map<std::string, std::vector<std::string>> want;
    std::getline(ref, line);
    // The first reference line reads "threshold T"; everything after its first space is the
    // threshold text as the page prints it.
    const std::string threshold = line.substr(line.find(' ') + 1);
    while (std::getline(ref, line)) {
      // A heading is a single word that starts with a letter. Figure rows start with a digit or a
      // minus sign, such as "-0.1234", so they never switch the block.
      if (line.find(' ') == std::string::npos && !line.empty() && std::isalpha(static_cast<unsigned char>(line[0]))) {
        block = line;
      } else {
        // Lines before the first heading, or blank lines, go to whatever block is current; an
        // empty key collects them before any heading.
        want[block].push_back(line);
      }
    }
    // Exactly m eigenvalue rows are required, so a reference that is short or too long fails here
    // before any row comparison.
    ASSERT_EQ(want["eigenvalues"].size(), m);
    const std::string page = Page();
    // The whole threshold sentence is matched, including its closing newline, so a threshold with
    // extra digits fails.
    EXPECT_NE(page.find("* Components with eigenvalues >= " + threshold + " can be selelcted\n"), std::string::npos)
        << page;
    // Each block's rows begin four lines below its heading (blank, column heading, blank), each with a row
    // label before the figures.
    std::vector<std::string> lines;
    std::istringstream in(page);
    // The page is split into lines so headings can be found by exact match.
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // Each pair links a heading on the page to the block name it has in the reference file.
    const std::pair<const char*, const char*> blocks[] = {{"[ Eigenvalues in each principal component ]", "eigenvalues"},
                                                          {"[ Eigenvectors ]", "vectors"},
                                                          {"[ Scaled Eigenvectors ]", "scaled"},
                                                          {"[ Principal Component Scores ]", "scores"}};
    for (const auto& [heading, name] : blocks) {
      SCOPED_TRACE(name);
      // The whole line must equal the heading; a heading with different spacing is not found.
      const auto at = std::find(lines.begin(), lines.end(), heading);
      ASSERT_NE(at, lines.end());
      const std::vector<std::string>& rows = want[name];
      // Enough lines must remain after the heading for the three lines that follow it and every
      // expected row, so the dereference below stays in range.
      ASSERT_GE(static_cast<std::size_t>(lines.end() - at), 4 + rows.size());
      for (std::size_t i = 0; i < rows.size(); ++i) {
        // Row i sits four lines below the heading: the heading itself plus blank, column heading
        // and blank.
        std::istringstream got(*(at + 4 + static_cast<std::ptrdiff_t>(i)));
        std::string label, figure, figures;
        // The first word is the row label (a component number or field name) and is not compared.
        got >> label;
        while (got >> figure) figures += (figures.empty() ? "" : " ") + figure;
        EXPECT_EQ(figures, rows[i]) << "row " << i + 1;
      }
    }
  }
}

// Each refusal must produce no page and end with the given message box. It must also leave the
// record pointer, the open orders and the index files as they were.
TEST_F(FactorTest, RefusalsLeaveTheTableAsItWas) {
  struct TCase {
    const char* cKey;
    std::vector<std::vector<std::string>> aRows;
    const char* cAnswer;
    // True points the companion folder at dir_ for this one run.
    bool lNoCompanion;
    const char* cText;
  };
  // Only the first three records of kSix, too few for either analysis.
  const std::vector<std::vector<std::string>> three(kSix.begin(), kSix.begin() + 3);
  std::vector<std::vector<std::string>> constant = kSix;
  // V3 holds 5 in every record, so its variance is zero.
  for (auto& r : constant) r[2] = "5";
  // V3 = 2 V1 exactly: singular whatever the units.
  std::vector<std::vector<std::string>> twice = kSix;
  for (auto& r : twice) {
    char v[16];
    // "%.1f" writes twice V1 at one decimal, so "12.3" becomes "24.6" and V3 stays an exact
    // multiple.
    std::snprintf(v, sizeof v, "%.1f", 2 * std::stod(r[0]));
    r[2] = v;
  }
  // The last case has the full kSix data and fails only because the companion program is absent.
  const TCase cases[] = {
      {"PCA", three, "1", false, "Sample size is too small."},
      {"Factor", three, "1 1 2", false, "Sample size is too small."},
      // A constant field leaves the correlation matrix singular: the engine refuses it.
      {"PCA", constant, "1", false, "The data is not proper for analysis."},
      {"PCA", constant, "2", false, "The data is not proper for analysis."},
      {"PCA", twice, "1", false, "The data is not proper for analysis."},
      {"PCA", twice, "2", false, "The data is not proper for analysis."},
      {"Factor", kSix, "1 1 2", true, "Covariance matrix is not appropriate."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.cKey) + " " + c.cText);
    // The table is rebuilt for each case from that case's rows.
    kv::xbase::TWorkArea& area = Table("V1:N:5:1,V2:N:5:1,V3:N:5:1,V4:N:5:1,V5:N:5:1,V6:N:5:1", c.aRows);
    // Record 2 is checked after the run to show the refusal did not move the pointer.
    area.GoTo(2);
    // Without kvmulti (a folder that does not hold it) the extraction gives no answer.
    if (c.lNoCompanion) SETCOMPANIONFOLDER(dir_.string());
    Reply(kFields, c.cAnswer);
    // Both lists are cleared, so the checks below see only this case's output.
    pages_.clear();
    boxes_.clear();
    // The return value is not checked; the refusal is judged by the pages and the boxes.
    RunKey(c.cKey);
    // The folder is restored before any ASSERT can end the test early.
    SETCOMPANIONFOLDER(KV_BIN_DIR);
    EXPECT_TRUE(pages_.empty());
    ASSERT_FALSE(boxes_.empty());
    // back() is used because earlier boxes may come before the refusal text; the ASSERT above
    // keeps back() in range.
    EXPECT_EQ(boxes_.back().text, c.cText);
    EXPECT_EQ(area.RecNo(), 2);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
    EXPECT_TRUE(StrayIndexes().empty());
  }
}

}  // namespace
}  // namespace kv::stats::model::testing
