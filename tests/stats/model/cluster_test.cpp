// Cluster and discriminant analysis: whole pages in both languages checked against hclust, kmeans and
// the discriminant formulas (MASS::lda for the canonical function), the charts handed to the seam, and
// the refusals.
#include <filesystem>

#include "platform/xbase/order_list.h"
#include "common/globals.h"
#include "shell/headless/dispatcher.h"
#include "tests/stats/model/model_fixture.h"

namespace kv::stats::model::testing {
namespace {

// kSix (model_fixture.h) with the group field G "가" where V2 > 50 (11 records) and "나" otherwise (9).
// R, with x the fields V1 and V4 and g the groups:
//   h <- hclust(dist(x)^2, method = "average"): h$height = 5.860 9.650 12.260 13.450 32.125 34.830 40.130
//   45.860 63.763 94.165 98.223 103.330 164.644 164.900 253.050 271.915 466.107 522.712 1026.681;
//   cutree(h, 3) = 1 2 2 3 2 3 3 3 3 1 3 1 1 3 1 3 2 3 3 3;
//   kmeans(x, centers = x[c(3, 7), ], iter.max = 10): size 13 7, centres 45.6385 51.0923 / 72.2857 54.1000,
//   cluster 2 1 1 1 1 1 2 1 1 2 1 2 2 2 2 1 1 1 1 1;
//   W, T the within and total cross products, S = W / 18: diag(W) / diag(T) = 0.61826 0.96116, F 11.11
//   0.73, P 0.0037 0.4049; Fisher solve(S, d) = 0.14268 -0.09286, constant -2.85363; classification
//   solve(S, mean_g) = 0.32725 0.46247 (constant -22.71715) / 0.18457 0.55533 (-19.86351); canonical
//   correlation 0.6685, det(W) / det(T) = 0.5532, chi-square 10.0655 on 2, p 0.0065;
//   MASS::lda(x, g)$scaling = -0.08325 0.05418 (constant 1.75073), times sqrt(diag(S)) -1.01452 0.50525,
//   centroids -0.77124 0.94262; classified correctly 8 of 11, 7 of 9: 72.73 %, 77.78 %, 75.00 %.
const std::string kHClustEn = R"(                          Hierachial Cluster Analysis


 [Agglomeration Schedule]

   Clusters Joined     Distance

      1  12               5.860
     16  20               9.650
      9  18              12.260
      3   5              13.450
     16  19              32.125
      9  11              34.830
      2  17              40.130
     10  13              45.860
     14  16              63.763
      2   3              94.165
      8  14              98.223
      1  10             103.330
      7   8             164.644
      6   9             164.900
      1  15             253.050
      4   6             271.915
      4   7             466.107
      2   4             522.712
      1   2            1026.681


 [Dendrogram] 

   1 +------+----------+-------------------------------------------------------+
  12 +      |          |                                                       |
  10 ---+---+          |                                                       |
  13 ---+              |                                                       |
  15 ------------------+                                                       |
   2 ---+---+------------------------------+-----------------------------------+
  17 ---+   |                              |                                    
   3 -+-----+                              |                                    
   5 -+                                    |                                    
   4 --------------------+-------------+---+                                    
   6 ------------+-------+             |                                        
   9 -+-+--------+                     |                                        
  18 -+ |                              |                                        
  11 ---+                              |                                        
   7 ------------+---------------------+                                        
   8 -------+----+                                                              
  14 -----+-+                                                                   
  16 -++--+                                                                     
  20 -+|                                                                        
  19 --+                                                                        


 [Allocation]  3 clusters

   Object   Cluster

     1          1      
     2          2      
     3          2      
     4          3      
     5          2      
     6          3      
     7          3      
     8          3      
     9          3      
    10          1      
    11          3      
    12          1      
    13          1      
    14          3      
    15          1      
    16          3      
    17          2      
    18          3      
    19          3      
    20          3      




)";
// Carries the same schedule, dendrogram and allocation as kHClustEn; only the headings and column
// labels differ. Any change to the numbers or the drawing must therefore be made in both strings.
const std::string kHClustKo = R"(                              계 층 적  군 집 분 석


 [군집화 과정]

   조합된 군집         개체 간격

      1  12               5.860
     16  20               9.650
      9  18              12.260
      3   5              13.450
     16  19              32.125
      9  11              34.830
      2  17              40.130
     10  13              45.860
     14  16              63.763
      2   3              94.165
      8  14              98.223
      1  10             103.330
      7   8             164.644
      6   9             164.900
      1  15             253.050
      4   6             271.915
      4   7             466.107
      2   4             522.712
      1   2            1026.681


 [Dendrogram] 

   1 +------+----------+-------------------------------------------------------+
  12 +      |          |                                                       |
  10 ---+---+          |                                                       |
  13 ---+              |                                                       |
  15 ------------------+                                                       |
   2 ---+---+------------------------------+-----------------------------------+
  17 ---+   |                              |                                    
   3 -+-----+                              |                                    
   5 -+                                    |                                    
   4 --------------------+-------------+---+                                    
   6 ------------+-------+             |                                        
   9 -+-+--------+                     |                                        
  18 -+ |                              |                                        
  11 ---+                              |                                        
   7 ------------+---------------------+                                        
   8 -------+----+                                                              
  14 -----+-+                                                                   
  16 -++--+                                                                     
  20 -+|                                                                        
  19 --+                                                                        


 [군집구분]  3 군집

   개 체    소속군집

     1          1      
     2          2      
     3          2      
     4          3      
     5          2      
     6          3      
     7          3      
     8          3      
     9          3      
    10          1      
    11          3      
    12          1      
    13          1      
    14          3      
    15          1      
    16          3      
    17          2      
    18          3      
    19          3      
    20          3      




)";

// Expected page for the answer "2 3 7": two clusters seeded from records 3 and 7, as in the R call
// with centers = x[c(3, 7), ]. Record 3 ends in cluster 1 and record 7 in cluster 2, so the
// numbering follows the order of the seeds. Centres are printed to four decimals.
const std::string kKMeansEn = R"(                         K-Means Cluster Analysis


[ The number of points in each cluster ]

 Cluster       No. points

   1           13
   2            7


[ The final cluster centres ]


                 V1          V4  

   1        45.6385     51.0923  
   2        72.2857     54.1000  


[ Cluster Membership ]

 Object       Cluster

   1             2
   2             1
   3             1
   4             1
   5             1
   6             1
   7             2
   8             1
   9             1
  10             2
  11             1
  12             2
  13             2
  14             2
  15             2
  16             1
  17             1
  18             1
  19             1
  20             1





)";
// Same counts, centres and memberships as kKMeansEn, under Korean headings. The V1 and V4 column
// titles come from the field names and so stay unchanged.
const std::string kKMeansKo = R"(                          K - 평 균  군 집 분 석


[ 군집별 개체수 ]

 군 집       개체수

   1           13
   2            7


[ 최종 군집중심 ]


                 V1          V4  

   1        45.6385     51.0923  
   2        72.2857     54.1000  


[ 군집 구분 ]

 개 체       소속군집

   1             2
   2             1
   3             1
   4             1
   5             1
   6             1
   7             2
   8             1
   9             1
  10             2
  11             1
  12             2
  13             2
  14             2
  15             2
  16             1
  17             1
  18             1
  19             1
  20             1





)";

// Expected page for the group field G with 가 first. The values can be checked against each other.
// The Total means weight the groups by size: (11 x 63.18182 + 9 x 44.92222) / 20 = 54.965.
// Fisher's coefficients are the differences of the two classification columns: 0.32725 - 0.18457 =
// 0.14268, and the constants give -22.71715 + 19.86351 = -2.85363 after rounding. Bartlett's
// chi-square is -(19 - 4/2) ln 0.5532 = 10.0655 on 2 x (2 - 1) = 2 degrees of freedom. The
// canonical correlation is sqrt(1 - 0.5532) = 0.6685.
const std::string kDscrEn = R"(                          Discriminant Analysis

--------------------------------------------------------------------------

Group Means:

G                      V1            V4
 가              63.18182      50.53636
 나              44.92222      54.11111
Total            54.96500      52.14500

Wilks' Lamda (U-statistics) and univariate F ratio

Variable          Wilks' Lamda           F               Prob.
 V1                  0.61826           11.11            0.0037
 V4                  0.96116            0.73            0.4049

Note: The smaller the value for lamda the greater the F-ratio.

Discriminant Function:

Z = B0 + B1 x X1 + B2 x X2 + ... + Bn x Xn
(B0: Constant, Bn: Discriminant function coefficient, Xn: Variable)

1) Fisher's Linear Discriminant Function

Variable          Coefficient
-----------------------------
 V1                  0.14268
 V4                 -0.09286
 Constant           -2.85363

Variable                  가               나       
-----------------------------------------------
 V1                  0.32725          0.18457
 V4                  0.46247          0.55533
 Constant          -22.71715        -19.86351

2) Standardized Canonical Discriminant Function

Variable          Coefficient
-----------------------------
 V1                 -1.01452
 V4                  0.50525

3) Unstandardized Canonical Discriminant Function

Variable          Coefficient
-----------------------------
 V1                 -0.08325
 V4                  0.05418
 Constant            1.75073

Significance of the Discriminant Function:

Canonical Corr    Wilks' Lamda       Chi-square      Degree       Prob.
   0.6685            0.5532            10.0655          2        0.0065

Classification Methods:

1) Fisher's Linear Discriminant Function
   Group 1 if the discriminant score > 0, group 2 otherwise.

2) Unstandardized Canonical Discriminant Function
   The value of the discriminant score and the cutoff value.

Group Centroids: 가: -0.77124      나: 0.94262      
  Cutoff Value   0.00000

Classification Results:

Group            Predicted
-----------------------------
 가                 72.73%
 나                 77.78%
 Total              75.00%



)";
// Holds the same numbers as kDscrEn. The Korean page words the two classification methods
// differently and prints the centroids and the cutoff on separate labelled lines, so layout
// changes must be kept in step in both strings.
const std::string kDscrKo = R"(                               판 별 분 석

--------------------------------------------------------------------------

[ 집 단 평 균 ]

G                      V1            V4
 가              63.18182      50.53636
 나              44.92222      54.11111
Total            54.96500      52.14500

[ 판 별 변 수 ]

변 수 명          Wilks' Lamda           F              확  률
 V1                  0.61826           11.11            0.0037
 V4                  0.96116            0.73            0.4049

해  석: Wilks Lamda가 작을수록, F 값이 클수록 판별 기여도가 크다.

[ 판 별 함 수 ]

Z = B0 + B1 x X1 + B2 x X2 + ... + Bn x Xn
(B0: 상수, Bn: 판별계수, Xn: 판별변수)

1) Fisher 선형판별함수

변 수 명          판 별 계 수
-----------------------------
 V1                  0.14268
 V4                 -0.09286
 상 수              -2.85363

변 수 명                  가               나       
-----------------------------------------------
 V1                  0.32725          0.18457
 V4                  0.46247          0.55533
 상 수             -22.71715        -19.86351

2) 표준 정준판별함수

변 수 명          판 별 계 수
-----------------------------
 V1                 -1.01452
 V4                  0.50525

3) 비표준 정준판별함수

변 수 명          판 별 계 수
-----------------------------
 V1                 -0.08325
 V4                  0.05418
 상 수               1.75073

[ 판 별 함 수 의  유 의 성 ]

정준상관계수      Wilks' Lamda       Chi-square      자유도      확  률
   0.6685            0.5532            10.0655          2        0.0065

[ 판 별 방 법 ]

1) Fisher 선형판별함수
   자료 대입값이 양수이면 집단 1, 음수이면 집단 2로 분류한다.

2) 비표준 정준판별함수
   판별점수가 분류기준값에서 집단 중심점에 가까운 집단으로 분류한다.

  <집단중심점>   가: -0.77124      나: 0.94262      
  <분류기준값>   0.00000

[ 분 류 의  정 확 성 ]

집 단 명          판 별 력
-----------------------------
 가                 72.73%
 나                 77.78%
 전 체              75.00%



)";

// Builds the kSix table with a two-valued group field added, so that the clustering and
// discriminant procedures can run on the same records.
class ClusterTest : public ModelFixture {
 protected:
  // Appends the group label to a copy of each kSix row. A row gets 가 when V2 (column index 1)
  // exceeds 50, which gives 11 records of 가 and 9 of 나. The rows are returned by value so that a
  // test can blank a value or relabel a group before building the table.
  static std::vector<std::vector<std::string>> SixRows() {
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : kSix) {
      rows.push_back(r);
      rows.back().push_back(std::stod(r[1]) > 50 ? "가" : "나");
    }
    return rows;
  }
  // The default argument is evaluated on each call, so every call without rows builds the table
  // from a fresh, unaltered copy. G is the seventh field, at row column 6.
  kv::xbase::TWorkArea& Six(const std::vector<std::vector<std::string>>& rows = SixRows()) {
    return Table("V1:N:5:1,V2:N:5:1,V3:N:5:1,V4:N:5:1,V5:N:5:1,V6:N:5:1,G:C:4", rows);
  }
};

// Each procedure runs on the same table with the fields V1 and V4. The lambda returns the
// resulting page, which InBothLanguages sets against the English and the Korean text. Each run
// must also leave the table's position and orders untouched.
TEST_F(ClusterTest, WholePagesInBothLanguages) {
  struct TCase {
    const char* cKey;
    const char* cAnswer;
    const std::string* pEn;
    const std::string* pKo;
  };
  // "2 3 7" asks for two clusters seeded by records 3 and 7. "G" names the group field for the
  // discriminant analysis.
  const TCase cases[] = {{"HCluster", "3 3", &kHClustEn, &kHClustKo},
                         {"KCluster", "2 3 7", &kKMeansEn, &kKMeansKo},
                         {"Dscr", "G", &kDscrEn, &kDscrKo}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.cKey);
    InBothLanguages(*c.pEn, *c.pKo, [&] {
      // The table is rebuilt inside the lambda so that the run in each language starts from the
      // same records. Record 5 is selected so the test can check afterwards that the procedure
      // restored the pointer.
      kv::xbase::TWorkArea& area = Six();
      area.GoTo(5);
      Reply({"V1", "V4"}, c.cAnswer);
      // Cleared so that Page() returns only this run's output.
      pages_.clear();
      EXPECT_TRUE(RunKey(c.cKey));
      // gtest evaluates the streamed message only when the check fails. boxes_[0] is therefore
      // read only when a box exists.
      EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
      EXPECT_EQ(area.RecNo(), 5);
      // The procedure may build orders while it works, but none may remain active afterwards.
      EXPECT_EQ(kv::xbase::OrdCount(area), 0);
      EXPECT_TRUE(StrayIndexes().empty());
      return Page();
    });
  }
  // The engine's exchange files are gone after successful runs.
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    // rfind with position 0 returns 0 only when the file name starts with "_TMP_". No file in the
    // directory may start with that prefix.
    EXPECT_NE(e.path().filename().string().rfind("_TMP_", 0), 0u) << e.path();
  }
}

TEST_F(ClusterTest, ChartsHandedToTheSeam) {
  Six();
  // Runs the hierarchical analysis with the answer "3 0", a different second number from the one
  // used for the page test.
  Reply({"V1", "V4"}, "3 0");
  ASSERT_TRUE(RunKey("HCluster"));
  ASSERT_EQ(charts_.size(), 1u);
  // The join distances, the last join first.
  const auto& a = charts_[0].aArgs;
  EXPECT_EQ(charts_[0].cBuilder, "XL_SCREE");
  // Twenty records are joined in 19 steps, so there are 19 distances. They arrive last join first:
  // 1026.681 is the final join of clusters 1 and 2, and 5.86 is the first join of records 1 and
  // 12.
  ASSERT_EQ(a[1].Items().size(), 19u);
  EXPECT_DOUBLE_EQ(a[1].Items()[0].Num(), 1026.681);
  EXPECT_DOUBLE_EQ(a[1].Items()[18].Num(), 5.86);
  EXPECT_EQ(a[2].Str(), "Cluster");
  EXPECT_EQ(a[4].Str(), "Cluster Analysis");
  charts_.clear();
  // Cleared so that index 0 is the discriminant chart and not the scree chart.
  Reply({"V1", "V4"}, "G");
  ASSERT_TRUE(RunKey("Dscr"));
  ASSERT_EQ(charts_.size(), 1u);
  const auto& d = charts_[0].aArgs;
  EXPECT_EQ(charts_[0].cBuilder, "XL_ANCOVA");
  // The arguments are indexed by field and then by group, so the item counts follow the group
  // sizes from SixRows: 11 for 가 and 9 for 나.
  EXPECT_EQ(d[0].Items()[0].Items().size(), 11u);  // field 1 of group 가
  EXPECT_EQ(d[1].Items()[1].Items().size(), 9u);   // field 2 of group 나
  EXPECT_EQ(d[4].Str(), "G");
  EXPECT_EQ(d[6].Str(), "Discriminant Analysis");
  // One field: no chart, and the function's lambda is the field's own (R: canonical correlation
  // sqrt(1 - 0.61826) = 0.6179).
  charts_.clear();
  // Cleared so that the search below sees only the one-field page.
  pages_.clear();
  Reply({"V1"}, "G");
  ASSERT_TRUE(RunKey("Dscr"));
  EXPECT_TRUE(charts_.empty());
  // The leading newline and three spaces pin the match to the start of the significance row. With
  // one field the function's lambda is V1's own 0.61826, printed as 0.6183. Its canonical
  // correlation is sqrt(1 - 0.61826) = 0.6179.
  EXPECT_NE(Page().find("\n   0.6179            0.6183"), std::string::npos) << Page();
  // K-means draws nothing.
  charts_.clear();
  // Gives only the number of clusters, with no seed records.
  Reply({"V1", "V4"}, "2");
  ASSERT_TRUE(RunKey("KCluster"));
  EXPECT_TRUE(charts_.empty());
}

TEST_F(ClusterTest, RefusalsLeaveTheTableAsItWas) {
  struct TCase {
    const char* cKey;
    const char* cAnswer;
    int nMissing;   // a record whose V1 is made missing (0 none)
    // When set, record 2's group is relabelled "x", which makes three groups in G.
    bool lThreeGroups;
    const char* cText;
  };
  const TCase cases[] = {
      {"HCluster", "3 25", 0, false, "Sample number is too small!"},
      {"KCluster", "2 3 30", 0, false, "Initial cluster seeds are wrong."},
      {"KCluster", "2 3 7", 7, false, "Initial cluster seeds are wrong."},
      {"KCluster", "25", 0, false, "Cluster numbers are too large."},
      {"Dscr", "G", 0, true, "Sorry, there is no appropriate  statistical \rmethod in Korvex for Windows to analyze the\r"
                             "data by hypothesis, no. of group, and scale.\r"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.cKey) + " " + c.cAnswer);
    // The value -9 written into a row below counts as missing only while SYS_MIS is -9. It is set
    // on every pass so that each case starts the same way.
    kv::common::SYS_MIS = -9;
    auto rows = SixRows();
    // nMissing is a 1-based record number and column 0 is V1. In the third case record 7 is also a
    // requested seed, so a seed with a missing value is refused in the same way as a seed beyond
    // the 20 records ("2 3 30").
    if (c.nMissing) rows[static_cast<std::size_t>(c.nMissing - 1)][0] = "-9";
    // Row index 1 is record 2, and column 6 is the G value that SixRows appended.
    if (c.lThreeGroups) rows[1][6] = "x";
    kv::xbase::TWorkArea& area = Six(rows);
    // The record is moved off the first so that a refusal which leaves the pointer elsewhere is
    // detected.
    area.GoTo(4);
    Reply({"V1", "V4"}, c.cAnswer);
    pages_.clear();
    boxes_.clear();
    // The return value is not checked. Only the effects count: no page, exactly one message box
    // with the exact text, and the table left as it was.
    RunKey(c.cKey);
    EXPECT_TRUE(pages_.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    // Compared verbatim, including the carriage returns and the double space in the three-group
    // message.
    EXPECT_EQ(boxes_[0].text, c.cText);
    EXPECT_EQ(area.RecNo(), 4);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
    EXPECT_TRUE(StrayIndexes().empty());
  }
}

// Checks the limit on record count at 999 and 1000 records. The values i % 37 and (i * 7) % 53 are
// never negative, so none equals the missing code -9 and every record takes part.
TEST_F(ClusterTest, HierarchicalClusteringTakesFewerThan1000Records) {
  for (const int n : {999, 1000}) {
    SCOPED_TRACE(n);
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < n; ++i) rows.push_back({std::to_string(i % 37), std::to_string((i * 7) % 53)});
    kv::common::SYS_MIS = -9;
    // Both fields are four wide with no decimals, enough for the largest values, 36 and 52.
    Table("X:N:4:0,Y:N:4:0", rows);
    Reply({"X", "Y"}, "1 0");
    pages_.clear();
    boxes_.clear();
    RunKey("HCluster");
    // Below the limit exactly one page is written and no box appears. At 1000 records no page is
    // written and exactly one box gives the refusal.
    EXPECT_EQ(pages_.size(), n < 1000 ? 1u : 0u);
    EXPECT_EQ(boxes_.empty(), n < 1000);
    // The guard keeps boxes_[0] from being read when 999 records pass without a message.
    if (!boxes_.empty()) {
      EXPECT_EQ(boxes_[0].text, "Sample size is too large.");
    }
  }
}

// The chart's 19 join distances must be handed over the same way whichever language the page is
// written in.
TEST_F(ClusterTest, JoinDistancesReadInBothLanguages) {
  for (const int lang : {1, 2}) {
    Lang(lang);
    Six();
    Reply({"V1", "V4"}, "3 0");
    // charts_ is not cleared by RunKey. Without this, the second pass would find two charts and
    // fail the size check.
    charts_.clear();
    ASSERT_TRUE(RunKey("HCluster"));
    ASSERT_EQ(charts_.size(), 1u);
    EXPECT_EQ(charts_[0].aArgs[1].Items().size(), 19u) << lang;
  }
}

}  // namespace
}  // namespace kv::stats::model::testing
