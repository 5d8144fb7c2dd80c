// Whole result pages of every descriptive key in both languages, on small tables with a missing value
// (0, the default code), ties, unequal groups, an empty group field, a group value with a quote and a
// Korean group value. The figures on these pages were checked against R (see desc_r_test.cpp).
#include "tests/stats/descriptive/desc_tables.h"

namespace kv::stats::testing {
namespace {

// One row of the golden table, naming the procedure key to run, the page language, the table to
// open, the replies it is given and the exact page it must print. kGolden has 18 rows: nine keys,
// each once per language. The two pages of a pair carry the same figures, so a figure that changes
// must change in both.
struct TGoldenCase {
  // The procedure key handed to Dispatch. It is also the first part of the generated test name, so
  // adding a second row with the same key and language gives two tests the same name, and
  // googletest reports that as an error.
  const char* cKey;
  // The language handed to Lang. On these pages, 1 gives the Korean page and 2 the English one.
  // The test-name lambda maps 1 to "_ko" and every other value to "_en".
  int nLang;
  // The table opened by the fixture. T7 holds the values 1, 2, 3, 4, 5, 7, 9 checked against R in
  // desc_r_test.cpp. That gives sum 31, mean 31/7 = 4.4286 and CI-Num standard error
  // 2.8200/sqrt(7) = 1.07.
  const char* cTable;
  // The fields chosen at the prompts, in the order the procedure asks for them. The variable comes
  // first, then the group field for CI-Group, Desc-Group and Med-Group. GroupDes2 takes the
  // variable, then the group and then the subgroup field.
  std::vector<std::string> aVars;
  // The typed answer, left empty where the key asks for none. Desc-Group and Med-Group split it at
  // blanks, so "a 한" gives two units on one page. CI-Group takes a single group value. GroupDesc
  // takes the group field itself ("G"), and each group of that field becomes one row of its table.
  const char* cAnswer;
  // The whole expected page, compared byte for byte. Trailing blanks (after "Sum   61.0000" in
  // Desc2) and the closing blank lines are part of it, and trimming them in an editor breaks the
  // comparison. Worked figure from the T7 page: the 95% range is mean ± 2·SD, so 4.4286 ± 5.6400
  // gives -1.2114 ~ 10.0686. Likewise the standardised skewness is 0.5733 / 0.7937 = 0.7223.
  const char* cPage;
};

// clang-format off
const TGoldenCase kGolden[] = {
    {"Desc-Num", 2, "T7", {"X"}, "",
     R"PAGE(                          Descriptive Statistics


Field : X                              Number                     7
--------------------------------------------------------------------------
Sum                   31.0000          Minimum                    1.0000
Range                  8.0000          Maximum                    9.0000

Mean                   4.4286          Median                     4.0000

SD                     2.8200          Interquartil               5.0000
Variance               7.9524          1st Quatrile               2.0000
CV                    63.6773          3rd Quatrile               7.0000

Skewness               0.5733          Skewness SE                0.7937
Kurtosis              -0.5465          Kurtosis SE                1.5875
--------------------------------------------------------------------------


[Summary of Statistics]

Symmetricity: Positively moderately ske [Note] Skewness close to 0 suggests symmetric.

Peakedness: Moderately flat shape     [Note] Kurtosis close to 0 suggests mesokurtic.


[Normal Distribution]

1) Estimated 95% range: -1.2114 ~ 10.0686     [Note] Normal distribution includes possible data.

2) Skewness: 0.7223                [Note] Normally distributed

3) Kurtosis: -0.3443               [Note] Normally distributed






)PAGE"},
    {"Desc-Num", 1, "T7", {"X"}, "",
     R"PAGE(                               기 술 통 계


변수명: X                              자료수                     7
--------------------------------------------------------------------------
합계                  31.0000          최소값                     1.0000
범위                   8.0000          최대값                     9.0000

평균값                 4.4286          중앙값                     4.0000

표준편차               2.8200          사분위 범위                5.0000
분산                   7.9524          제1사분위수                2.0000
변이계수              63.6773          제3사분위수                7.0000

왜도                   0.5733          왜도표준오차               0.7937
첨도                  -0.5465          첨도표준오차               1.5875
--------------------------------------------------------------------------


[기술통계량 해석]

분포 대칭성: 우측으로 약간 치우친 분포 [해 석] 왜도가 0 에 가까우면 대칭분포

분포 산포성: 약간 편평한 모양          [해 석] 첨도가 0 에 가까우면 정규분포


[정규분포 판정]

1) 95% 측정범위: -1.2114 ~ 10.0686     [해 석] 측정가능 자료 존재시 정규분포

2) 표준화 왜 도: 0.7223                [해 석] 정규분포 모양입니다.

3) 표준화 첨 도: -0.3443               [해 석] 정규분포 모양입니다.






)PAGE"},
    {"Desc2", 2, "TG", {"X", "Y"}, "",
     R"PAGE(                          Descriptive Statistics


Field : X                              Number                    14
--------------------------------------------------------------------------
Sum                   61.0000          
Minimum                1.0000          Maximum                    9.0000
Mean                   4.3571          
SD                     2.4213          SE                         0.6471


Field : Y                              Number                    14
--------------------------------------------------------------------------
Sum                  213.0000          
Minimum                1.0000          Maximum                   31.0000
Mean                  15.2143          
SD                     9.5045          SE                         2.5402





)PAGE"},
    {"Desc2", 1, "TG", {"X", "Y"}, "",
     R"PAGE(                               기 술 통 계


변수명: X                              자료수                    14
--------------------------------------------------------------------------
합계                  61.0000          
최소값                 1.0000          최대값                     9.0000
평균값                 4.3571          
표준편차               2.4213          표준오차                   0.6471


변수명: Y                              자료수                    14
--------------------------------------------------------------------------
합계                 213.0000          
최소값                 1.0000          최대값                    31.0000
평균값                15.2143          
표준편차               9.5045          표준오차                   2.5402





)PAGE"},
    {"Med-Num", 2, "T10", {"X"}, "",
     R"PAGE(                          Descriptive Statistics


Field : X                              Number                    10
--------------------------------------------------------------------------
Mean                   3.9000          SD                         2.4698
Median                 3.5000          

Percentiles                               Interquartil               3.0000

10%                    1.0000
25%                    2.0000
50%                    3.5000
75%                    5.0000
90%                    7.5000
95%                    9.0000
99%                    9.0000


[Limits for Outliers]

Upper li               9.5000
Lower li              -2.5000

Note: The Value larger than Upper Limit or smaller than Lower Limit is likely to be an Outlier.





)PAGE"},
    {"Med-Num", 1, "T10", {"X"}, "",
     R"PAGE(                               기 술 통 계


변수명: X                              자료수                    10
--------------------------------------------------------------------------
평균값                 3.9000          표준편차                   2.4698
중앙값                 3.5000          

백분위수                               사분위 범위                3.0000

10%                    1.0000
25%                    2.0000
50%                    3.5000
75%                    5.0000
90%                    7.5000
95%                    9.0000
99%                    9.0000


[이상값 한계값]

상한값                 9.5000
하한값                -2.5000

해  석: 상한값보다 크거나 하한값보다 작은 값은 이상값입니다.





)PAGE"},
    {"CI-Group", 2, "TG", {"X", "G"}, "한",
     R"PAGE(                           Confidence Interval

Variable: X,  G = 한
--------------------------------------------------------------------------

 Number               Mean             S.D.               S.E.   
     3                  3.17                  1.53                0.88

Confidence Interval (90%): Upper = 5.74   Lower = 0.59
Confidence Interval (95%): Upper = 6.96   Lower = -0.63
Confidence Interval (99%): Upper = 11.92   Lower = -5.59






)PAGE"},
    {"CI-Group", 1, "TG", {"X", "G"}, "한",
     R"PAGE(                               신 뢰 구 간

변 수 명: X,  G = 한
--------------------------------------------------------------------------

표 본 수              평    균           표 준 편 차         표 준 오 차
     3                  3.17                  1.53                0.88

신뢰구간 (90%): 상한값 = 5.74   하한값 = 0.59
신뢰구간 (95%): 상한값 = 6.96   하한값 = -0.63
신뢰구간 (99%): 상한값 = 11.92   하한값 = -5.59






)PAGE"},
    {"GroupDesc", 2, "TG", {"X"}, "G",
     R"PAGE(                         Descriptive Statitstics


Variable: X                                       Group Field: G
------------------------------------------------------------------------------------------

Group       Number      Mean       S.D.       S.E.       Min        Max              Sum 

 O'K           3         5.50       2.78      1.61       2.50       8.00            16.50
 a             4         4.25       3.59      1.80       1.00       9.00            17.00
 b             3         4.67       2.08      1.20       3.00       7.00            14.00
 한            3         3.17       1.53      0.88       1.50       4.50             9.50





)PAGE"},
    {"GroupDesc", 1, "TG", {"X"}, "G",
     R"PAGE(                           기   술    통    계


변 수 명: X                                       집 단 필 드: G
------------------------------------------------------------------------------------------

집 단 명    표본크기    평 균    표준편차   표준오차    최 소      최 대            합 계

 O'K           3         5.50       2.78      1.61       2.50       8.00            16.50
 a             4         4.25       3.59      1.80       1.00       9.00            17.00
 b             3         4.67       2.08      1.20       3.00       7.00            14.00
 한            3         3.17       1.53      0.88       1.50       4.50             9.50





)PAGE"},
    {"Desc-Group", 2, "TG", {"X", "G"}, "a 한",
     R"PAGE(                          Descriptive Statistics


Field : X, G = a                       Number                     4
--------------------------------------------------------------------------
Sum                   17.0000          Minimum                    1.0000
Range                  8.0000          Maximum                    9.0000

Mean                   4.2500          Median                     3.5000

SD                     3.5940          Interquartil               5.5000
Variance              12.9167          1st Quatrile               1.5000
CV                    84.5642          3rd Quatrile               7.0000

Skewness               0.8886          Skewness SE                1.0142
Kurtosis              -0.5819          Kurtosis SE                2.6186
--------------------------------------------------------------------------


[Summary of Statistics]

Symmetricity: Positively moderately ske [Note] Skewness close to 0 suggests symmetric.

Peakedness: Moderately flat shape     [Note] Kurtosis close to 0 suggests mesokurtic.


[Normal Distribution]

1) Estimated 95% range: -2.9380 ~ 11.4380     [Note] Normal distribution includes possible data.

2) Skewness: 0.8762                [Note] Normally distributed

3) Kurtosis: -0.2222               [Note] Normally distributed



Field : X, G = 한                      Number                     3
--------------------------------------------------------------------------
Sum                    9.5000          Minimum                    1.5000
Range                  3.0000          Maximum                    4.5000

Mean                   3.1667          Median                     3.5000

SD                     1.5275          Interquartil               4.5000
Variance               2.3333          1st Quatrile               0.0000
CV                    48.2376          3rd Quatrile               4.5000

Skewness              -0.9352          Skewness SE                1.2247
--------------------------------------------------------------------------


[Summary of Statistics]

Symmetricity: Negatively moderately ske [Note] Skewness close to 0 suggests symmetric.

Peakedness: Mesokurtic shape          [Note] Kurtosis close to 0 suggests mesokurtic.


[Normal Distribution]

1) Estimated 95% range: 0.1116 ~ 6.2217       [Note] Normal distribution includes possible data.

2) Skewness: -0.7636               [Note] Normally distributed

3) Kurtosis: 0.0000                [Note] Normally distributed






)PAGE"},
    {"Desc-Group", 1, "TG", {"X", "G"}, "a 한",
     R"PAGE(                               기 술 통 계


변수명: X, G = a                       자료수                     4
--------------------------------------------------------------------------
합계                  17.0000          최소값                     1.0000
범위                   8.0000          최대값                     9.0000

평균값                 4.2500          중앙값                     3.5000

표준편차               3.5940          사분위 범위                5.5000
분산                  12.9167          제1사분위수                1.5000
변이계수              84.5642          제3사분위수                7.0000

왜도                   0.8886          왜도표준오차               1.0142
첨도                  -0.5819          첨도표준오차               2.6186
--------------------------------------------------------------------------


[기술통계량 해석]

분포 대칭성: 우측으로 약간 치우친 분포 [해 석] 왜도가 0 에 가까우면 대칭분포

분포 산포성: 약간 편평한 모양          [해 석] 첨도가 0 에 가까우면 정규분포


[정규분포 판정]

1) 95% 측정범위: -2.9380 ~ 11.4380     [해 석] 측정가능 자료 존재시 정규분포

2) 표준화 왜 도: 0.8762                [해 석] 정규분포 모양입니다.

3) 표준화 첨 도: -0.2222               [해 석] 정규분포 모양입니다.



변수명: X, G = 한                      자료수                     3
--------------------------------------------------------------------------
합계                   9.5000          최소값                     1.5000
범위                   3.0000          최대값                     4.5000

평균값                 3.1667          중앙값                     3.5000

표준편차               1.5275          사분위 범위                4.5000
분산                   2.3333          제1사분위수                0.0000
변이계수              48.2376          제3사분위수                4.5000

왜도                  -0.9352          왜도표준오차               1.2247
--------------------------------------------------------------------------


[기술통계량 해석]

분포 대칭성: 좌측으로 약간 치우친 분포 [해 석] 왜도가 0 에 가까우면 대칭분포

분포 산포성: 정규분포에 가까운 모양    [해 석] 첨도가 0 에 가까우면 정규분포


[정규분포 판정]

1) 95% 측정범위: 0.1116 ~ 6.2217       [해 석] 측정가능 자료 존재시 정규분포

2) 표준화 왜 도: -0.7636               [해 석] 정규분포 모양입니다.

3) 표준화 첨 도: 0.0000                [해 석] 정규분포 모양입니다.






)PAGE"},
    {"Med-Group", 2, "TG", {"X", "G"}, "a b",
     R"PAGE(                          Descriptive Statistics


Field : X, G = a                       Number                     4
--------------------------------------------------------------------------
Mean                   4.2500          SD                         3.5940
Median                 3.5000          

Percentiles                               Interquartil               5.5000

25%                    1.5000
50%                    3.5000
75%                    7.0000
90%                    9.0000
95%                    9.0000
99%                    9.0000


[Limits for Outliers]

Upper li              15.2500
Lower li              -6.7500

Note: The Value larger than Upper Limit or smaller than Lower Limit is likely to be an Outlier.


Field : X, G = b                       Number                     3
--------------------------------------------------------------------------
Mean                   4.6667          SD                         2.0817
Median                 4.0000          

Percentiles

50%                    4.0000
75%                    7.0000
90%                    7.0000
95%                    7.0000
99%                    7.0000





)PAGE"},
    {"Med-Group", 1, "TG", {"X", "G"}, "a b",
     R"PAGE(                               기 술 통 계


변수명: X, G = a                       자료수                     4
--------------------------------------------------------------------------
평균값                 4.2500          표준편차                   3.5940
중앙값                 3.5000          

백분위수                               사분위 범위                5.5000

25%                    1.5000
50%                    3.5000
75%                    7.0000
90%                    9.0000
95%                    9.0000
99%                    9.0000


[이상값 한계값]

상한값                15.2500
하한값                -6.7500

해  석: 상한값보다 크거나 하한값보다 작은 값은 이상값입니다.


변수명: X, G = b                       자료수                     3
--------------------------------------------------------------------------
평균값                 4.6667          표준편차                   2.0817
중앙값                 4.0000          

백분위수

50%                    4.0000
75%                    7.0000
90%                    7.0000
95%                    7.0000
99%                    7.0000





)PAGE"},
    {"CI-Num", 2, "T7", {"X"}, "",
     R"PAGE(                           Confidence Interval

Variable: X
--------------------------------------------------------------------------

 Number               Mean             S.D.               S.E.   
     7                  4.43                  2.82                1.07

Confidence Interval (90%): Upper = 6.50   Lower = 2.36
Confidence Interval (95%): Upper = 7.04   Lower = 1.82
Confidence Interval (99%): Upper = 8.38   Lower = 0.48






)PAGE"},
    {"CI-Num", 1, "T7", {"X"}, "",
     R"PAGE(                               신 뢰 구 간

변 수 명: X
--------------------------------------------------------------------------

표 본 수              평    균           표 준 편 차         표 준 오 차
     7                  4.43                  2.82                1.07

신뢰구간 (90%): 상한값 = 6.50   하한값 = 2.36
신뢰구간 (95%): 상한값 = 7.04   하한값 = 1.82
신뢰구간 (99%): 상한값 = 8.38   하한값 = 0.48






)PAGE"},
    {"GroupDes2", 2, "T2W", {"X", "A", "B"}, "",
     R"PAGE(                          Descriptive Statistics

Variable  : X
Group Name: A              Subgroup Name: B
--------------------------------------------------------------------------

Group       Number         Mean          S.D.         S.E.          Total

A = f
 p             2           5.50          0.71         0.50          11.00
 q             2           6.50          3.54         2.50          13.00

A = m
 p             2           2.00          1.41         1.00           4.00
 q             2           4.50          3.54         2.50           9.00




)PAGE"},
    {"GroupDes2", 1, "T2W", {"X", "A", "B"}, "",
     R"PAGE(                              기 술 통 계 표

대상 변수: X
집단 변수: A              세부집단 변수: B
--------------------------------------------------------------------------

집 단 명    표본크기      평 균       표준편차     표준오차         합 계

A = f
 p             2           5.50          0.71         0.50          11.00
 q             2           6.50          3.54         2.50          13.00

A = m
 p             2           2.00          1.41         1.00           4.00
 q             2           4.50          3.54         2.50           9.00




)PAGE"},
};
// clang-format on

class DescGoldenTest : public DescTables, public ::testing::WithParamInterface<TGoldenCase> {};

// Runs one golden row through the same steps a user takes: choose the language, open the table,
// queue the replies, run the key. It then checks the page, that no message box appeared and that
// no temporary index file remains. A refused or cancelled run would return false and leave a box,
// so any of the three checks can fail it.
TEST_P(DescGoldenTest, WholePage) {
  // The parameter is the kGolden row itself, held by reference for the whole test.
  const TGoldenCase& c = GetParam();
  // The language is set before Dispatch so the page is built in it from its first line onward.
  Lang(c.nLang);
  // The table must be open before Dispatch, because the procedure reads the table opened here.
  Open(c.cTable);
  // The replies must be queued before Dispatch, which consumes them at its prompts. With no reply
  // queued the run counts as cancelled and returns false, as TableIsRestoredOnEveryExit shows
  // after reply_.reset().
  Reply(c.aVars, c.cAnswer);
  // EXPECT rather than ASSERT, so a failed dispatch still reaches the page comparison below and
  // its difference is shown.
  EXPECT_TRUE(Dispatch(c.cKey));
  // The whole page must match, not chosen lines. In the GroupDesc page the group counts 3 + 4 + 3
  // + 3 = 13, while Desc2 counts 14 values of X in TG. That difference is the record whose group
  // field is empty and which no group row takes. The rows come in byte order: "O'K" before "a"
  // before "b" before "한".
  EXPECT_EQ(Page(), c.cPage);
  // A skipped unit is told in an Info box while Dispatch still returns true
  // (EmptyGroupIsToldAndSkipped). That makes this line the only one that catches a unit dropped
  // from a golden page.
  EXPECT_TRUE(boxes_.empty());
  // The run may build temporary index files on the table. Any index file StrayIndexes still finds
  // in the fixture's directory afterwards fails the row, even when the page itself matches.
  EXPECT_TRUE(StrayIndexes().empty());
}

// Instantiates one test per kGolden row under the prefix EveryKey, with names built by the lambda
// below rather than by row number. A row added to kGolden is run with no other change.
INSTANTIATE_TEST_SUITE_P(EveryKey, DescGoldenTest, ::testing::ValuesIn(kGolden),
                         [](const ::testing::TestParamInfo<TGoldenCase>& i) {
                           // The name is the key plus a language suffix, so {"Desc-Num", 1, ...}
                           // starts as "Desc-Num_ko".
                           std::string n = std::string(i.param.cKey) + (i.param.nLang == 1 ? "_ko" : "_en");
                           // Googletest accepts only letters, digits and underscores in parameter
                           // names, so every other byte becomes '_': "Desc-Num_ko" becomes
                           // "Desc_Num_ko". The cast to unsigned char keeps isalnum defined for
                           // bytes above 127, such as those of a Korean key.
                           for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           // Across the 18 rows the names stay distinct, since each key appears
                           // once per language and no two keys differ only in characters that
                           // become '_'.
                           return n;
                         });

}  // namespace
}  // namespace kv::stats::testing
