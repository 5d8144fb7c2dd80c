// Multivariate analysis of variance and the analysis of covariance run from their keys: whole pages in
// both languages (every figure checked against R beside it), their charts, and the refusals of bad input
// with the table, its indexes, record and folder as they were.
#include "platform/xbase/order_list.h"
#include "shell/headless/dispatcher.h"
#include "stats/core/chart_seam.h"
#include "tests/stats/compare/many_fixture.h"

namespace kv::stats::compare::testing {
namespace {

// R, for the shared table (many_fixture.h; U, V, W, G, H as in designs_keys_test.cpp):
// MANOVA of U, V, W by G (13 complete records): summary(manova(Y ~ g), test = "Wilks") -> 0.3600569919,
//   F 1.777426017 on (6, 16), p 0.1673663423; Box's M from cov(): M 30.77925408, A2 > A1^2, F = M (1 - A1 -
//   df1/df2) / df1 -> 1.35720433 on (12, 421), p 0.1836626817; each field's own group statistics (V of 남
//   over its 4 values: mean 6.125, sd 1.108678).
// MANOVA2 of U, V by G and H (unequal cells), the lambdas from the deviations the page defines (E within
//   the cells, H_A, H_B, H_AB of the marginal and cell means): det(E)/det(H+E) -> 0.2557845712,
//   0.8286264499, 0.2604247976.
// ANCOVA of V on covariate U by G: anova(lm(V ~ U + G)) -> G 2 0.6197831 (F 0.93510, p 0.42434), Residuals 10
//   3.3139957; adjusted total 3.933778858 on 12.
// MANOVA2 of the balanced 2 x 2 table below: summary(manova(Y ~ A*B), test = "Wilks") -> 0.24032 / 0.58398133748 /
//   0.08243688255, F 11.06391478 / 2.49334221 / 38.95672437 on (2, 7), p 0.006804 / 0.152194 / 0.000161.
const std::string kManovaEn = R"(            One-Way Multivariate Analysis of Variance (MANOVA)


[ Group Descriptive Statitstics ]

Variable: U                   Group Field: G
--------------------------------------------------------------------------------

Group       Number      Mean       S.D.       S.E.  

 남            5         5.20       0.84      0.37
 아이          5         7.90       2.16      0.97
 여            5         7.40       0.82      0.37


Variable: V                   Group Field: G
--------------------------------------------------------------------------------

Group       Number      Mean       S.D.       S.E.  

 남            4         6.13       1.11      0.55
 아이          5         8.10       1.34      0.60
 여            5         7.30       0.76      0.34


Variable: W                   Group Field: G
--------------------------------------------------------------------------------

Group       Number      Mean       S.D.       S.E.  

 남            5         5.60       0.74      0.33
 아이          5         7.80       1.82      0.82
 여            4         7.50       0.41      0.20




[ Box's M-Test ]

     Box's M           F          df1        df2          Prob.
     30.7793        1.3572         12         421        0.1837

Note: The variance-covariance matrix are homogenous.


[ Multivariate Test ]

   Wilks' Lamda        F          df1        df2           Prob.
      0.3601        1.7774          6          16        0.1674

Decision: All group mean vectors may be equal.





)";
// The same MANOVA page in Korean: every figure and row matches the English one, and only the
// headings, column names and the two verdict lines differ.
const std::string kManovaKo = R"(            One-Way Multivariate Analysis of Variance (MANOVA)


[ 집단 통계 ]

변 수 명: U                   집 단 필 드: G
--------------------------------------------------------------------------------

집 단 명    표본크기    평 균    표준편차   표준오차

 남            5         5.20       0.84      0.37
 아이          5         7.90       2.16      0.97
 여            5         7.40       0.82      0.37


변 수 명: V                   집 단 필 드: G
--------------------------------------------------------------------------------

집 단 명    표본크기    평 균    표준편차   표준오차

 남            4         6.13       1.11      0.55
 아이          5         8.10       1.34      0.60
 여            5         7.30       0.76      0.34


변 수 명: W                   집 단 필 드: G
--------------------------------------------------------------------------------

집 단 명    표본크기    평 균    표준편차   표준오차

 남            5         5.60       0.74      0.33
 아이          5         7.80       1.82      0.82
 여            4         7.50       0.41      0.20




[ 다변량 등분산성검정 ]

     Box's M           F      분자자유도  분모자유도     확  률
     30.7793        1.3572         12         421        0.1837

해  석: 분산-공분산 행렬이 동일합니다.


[ 다변량 검정 ]

   Wilks' Lamda        F      분자자유도  분모자유도     확  률
      0.3601        1.7774          6          16        0.1674

결  론: 집단들간의 평균벡터가 차이가 없습니다.





)";
// Two-way page on the shared table's unequal cells: after the per-cell statistics it prints only
// the three lambdas, adds the note about unequal group sizes, and prints no F, degrees of freedom
// or probability.
const std::string kManova2En = R"(            Two-Way Multivariate Analysis of Variance (MANOVA)


[ Descriptive Statistics ]

Variable  : U
Group Name: G              Subgroup Name: H
--------------------------------------------------------------------------

Group       Number         Mean          S.D.         S.E. 

G - 남
 a             3           5.00          1.00         0.58
 b             1           5.00          0.00         0.00

G - 아이
 a             2           9.75          0.35         0.25
 b             3           6.67          1.89         1.09

G - 여
 a             3           7.33          1.04         0.60
 b             2           7.50          0.71         0.50


Variable  : V
Group Name: G              Subgroup Name: H
--------------------------------------------------------------------------

Group       Number         Mean          S.D.         S.E. 

G - 남
 a             3           6.33          1.26         0.73
 b             1           5.50          0.00         0.00

G - 아이
 a             2           9.25          0.35         0.25
 b             3           7.33          1.15         0.67

G - 여
 a             3           6.83          0.29         0.17
 b             2           8.00          0.71         0.50



[ Multivariate Test ]

Effects          Wilks' Lamda
G                    0.2558
H                    0.8286
Interaction          0.2604

Note: Numbers of each group are not equal. Wilks' Lamda may be inaccurate.

Interpretation: Refer to Wilks' Lamda probability table.





)";
const std::string kManova2Ko = R"(            Two-Way Multivariate Analysis of Variance (MANOVA)


[ 기술통계표 ]

대상 변수: U
집단 변수: G              세부집단 변수: H
--------------------------------------------------------------------------

집 단 명    표본크기      평 균       표준편차     표준오차

G - 남
 a             3           5.00          1.00         0.58
 b             1           5.00          0.00         0.00

G - 아이
 a             2           9.75          0.35         0.25
 b             3           6.67          1.89         1.09

G - 여
 a             3           7.33          1.04         0.60
 b             2           7.50          0.71         0.50


대상 변수: V
집단 변수: G              세부집단 변수: H
--------------------------------------------------------------------------

집 단 명    표본크기      평 균       표준편차     표준오차

G - 남
 a             3           6.33          1.26         0.73
 b             1           5.50          0.00         0.00

G - 아이
 a             2           9.25          0.35         0.25
 b             3           7.33          1.15         0.67

G - 여
 a             3           6.83          0.29         0.17
 b             2           8.00          0.71         0.50



[ 다변량 검정 ]

변동요인         Wilks' Lamda
G                    0.2558
H                    0.8286
상호작용             0.2604

주  의: 집단별 수가 동일하지 않아 Wilks Lamda 값이 정확하지 않습니다.

해  석: Lamda 통계표를 참조하십시오.





)";
// ANCOVA page whose figures round the R values above: among 0.6197831 on 2, within 3.3139957 on
// 10, and adjusted total 3.933778858 on 12 (0.62 + 3.31 = 3.93), F 0.94 with P 0.4243; F = 4.10 is
// the 0.05 critical value of F on (2, 10), and since P is above 0.05 the verdict is that the means
// may be equal.
const std::string kAncovaEn = R"(                 Analysis of Covariance: ANCOVA(ANACOVA)

--------------------------------------------------------------------------

Source          Degree           Sum Squares        Variance         Ratio

Among groups       2                  0.62             0.31           0.94
Within groups     10                  3.31             0.33
Total             12                  3.93

Significance (0.05): F = 4.10                          P Value:  P = 0.4243

Decision: All group means may be equal.



)";
const std::string kAncovaKo = R"(                              공 분 산 분 석

--------------------------------------------------------------------------

변동요인        자유도            제 곱 합           분  산         분산비

집단간 (처리)      2                  0.62             0.31           0.94
집단내 (오차)     10                  3.31             0.33
합  계            12                  3.93

유의수준 (α= 0.05): F = 4.10                          확  률:  P = 0.4243

결  론: 집단들 간의 평균값이 차이가 없습니다.



)";
// Page for the balanced 2 x 2 table built by Run2x2, where each effect gets an F, (2, 7) degrees
// of freedom and a probability; each verdict follows P against 0.05: A at 0.0068 and the
// interaction at 0.0002 are significant, and B at 0.1522 is not.
const std::string kManova2ExactEn = R"(            Two-Way Multivariate Analysis of Variance (MANOVA)


[ Descriptive Statistics ]

Variable  : Y1
Group Name: A              Subgroup Name: B
--------------------------------------------------------------------------

Group       Number         Mean          S.D.         S.E. 

A - p
 x             3           6.00          1.00         0.58
 y             3           8.00          1.00         0.58

A - q
 x             3          10.33          1.53         0.88
 y             3           6.33          1.53         0.88


Variable  : Y2
Group Name: A              Subgroup Name: B
--------------------------------------------------------------------------

Group       Number         Mean          S.D.         S.E. 

A - p
 x             3          11.00          1.00         0.58
 y             3          14.00          1.00         0.58

A - q
 x             3          17.00          1.00         0.58
 y             3          12.33          0.58         0.33



[ Multivariate Test ]

Effects      Wilks' Lamda        F           df1        df2           Prob.
A                0.2403       11.0639          2           7        0.0068
B                0.5840        2.4933          2           7        0.1522
Interaction      0.0824       38.9567          2           7        0.0002


[ Analysis of Variance Table ]

< Comparison of Factor 1 (A) >

Significance (0.05): F = 11.0639    P Value: P = 0.0068
Decision: All factor 1 mean vectors are not equal.

< Comparison of Factor 2 (B) >

Significance (0.05): F = 2.4933     P Value: P = 0.1522
Decision: All factor 2 mean vectors may be equal.

< Interaction between Row and Column >

Significance (0.05): F = 38.9567    P Value: P = 0.0002
Decision: Interaction between factors is significant.





)";
const std::string kManova2ExactKo = R"(            Two-Way Multivariate Analysis of Variance (MANOVA)


[ 기술통계표 ]

대상 변수: Y1
집단 변수: A              세부집단 변수: B
--------------------------------------------------------------------------

집 단 명    표본크기      평 균       표준편차     표준오차

A - p
 x             3           6.00          1.00         0.58
 y             3           8.00          1.00         0.58

A - q
 x             3          10.33          1.53         0.88
 y             3           6.33          1.53         0.88


대상 변수: Y2
집단 변수: A              세부집단 변수: B
--------------------------------------------------------------------------

집 단 명    표본크기      평 균       표준편차     표준오차

A - p
 x             3          11.00          1.00         0.58
 y             3          14.00          1.00         0.58

A - q
 x             3          17.00          1.00         0.58
 y             3          12.33          0.58         0.33



[ 다변량 검정 ]

변동요인     Wilks' Lamda        F       분자자유도  분모자유도     확  률
A                0.2403       11.0639          2           7        0.0068
B                0.5840        2.4933          2           7        0.1522
상호작용         0.0824       38.9567          2           7        0.0002


[ 분산분석표 해석 ]

< 요인변수1 (A) 집단간 비교 >

유의수준 (α= 0.05): F = 11.0639    확  률: P = 0.0068
결  론: 평균 벡터값이 동일하지 않습니다.

< 요인변수2 (B) 집단간 비교 >

유의수준 (α= 0.05): F = 2.4933     확  률: P = 0.1522
결  론: 평균 벡터값이 차이가 없습니다.

< 요인변수들간 상호작용 >

유의수준 (α= 0.05): F = 38.9567    확  률: P = 0.0002
결  론: 요인변수들간의 상호작용이 있습니다.





)";

// Adds two things to the shared fixture: a Run helper that fires one statistics key against alias
// "T", and capture of every chart call through the chart seam, so tests can check pages, message
// boxes and charts together.
class ManovaKeysTest : public ManyFixture {
 protected:
  // Returns the page the key wrote, or the marker "(no page)" when none was written, which is how
  // the refusal cases tell a refusal apart from a finished page.
  std::string Run(const std::string& cKey, const std::vector<std::string>& vars, const std::string& answer = "") {
    // Clearing first means an earlier run's page can never be returned for a run that writes
    // nothing.
    pages_.clear();
    // Reply is called before STATON so the variable list and the optional answer are already set
    // when the procedure starts.
    Reply(vars, answer);
    kv::shell::TStatTable t;
    t.cAlias = "T";
    kv::shell::STATON(cKey, t);
    return pages_.empty() ? "(no page)" : Page();
  }
  // The seam is installed after the base set-up, so every chart from every Run in the test lands
  // in charts_.
  void SetUp() override {
    ManyFixture::SetUp();
    SetChartSeam([this](const TChartCall& c) { charts_.push_back(c); });
  }
  // The seam is reset before the base teardown because its lambda holds this fixture's pointer,
  // which must not outlive the test.
  void TearDown() override {
    SetChartSeam(nullptr);
    ManyFixture::TearDown();
  }
  // Chart calls in the order the procedures made them; tests clear it between procedures so that
  // index 0 and index 1 refer to the run just made.
  std::vector<TChartCall> charts_;
  // A balanced 2 x 2 design of two fields, three records per cell.
  std::string Run2x2() {
    // Records 0 to 5 form level p of A and records 6 to 11 form level q; for example, cell (p, x)
    // gets Y1 values 5, 6, 7 with mean 6.00, and cell (q, x) gets 9, 10, 12 with mean 10.33, as on
    // the exact page.
    const std::vector<double> y1 = {5, 6, 7, 8, 9, 7, 9, 10, 12, 6, 5, 8};
    const std::vector<double> y2 = {10, 12, 11, 14, 13, 15, 18, 17, 16, 12, 12, 13};
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 12; ++i) {
      // B alternates in runs of three records: for i = 4, 4/3 = 1 and 1 % 2 = 1 gives "y"; for i =
      // 7, 7/3 = 2 and 2 % 2 = 0 gives "x"; so each of the four cells holds exactly three records.
      rows.push_back({std::to_string(y1[i]), std::to_string(y2[i]), i < 6 ? "p" : "q", (i / 3) % 2 ? "y" : "x"});
    }
    Table("Y1:N:6:1,Y2:N:6:1,A:C:2,B:C:2", rows, "BAL.DBF");
    // As in the shared-table case, MANOVA2 takes the two factors first and then the response
    // fields.
    return Run("MANOVA2", {"A", "B", "Y1", "Y2"});
  }
};

TEST_F(ManovaKeysTest, PagesInBothLanguages) {
  struct Case {
    const char* key;
    std::vector<std::string> vars;
    // References into the page constants defined above at namespace scope, so they stay valid for
    // the whole loop.
    const std::string &english, &korean;
  };
  const std::vector<Case> cases = {
      {"MANOVA", {"U", "V", "W", "G"}, kManovaEn, kManovaKo},
      {"MANOVA2", {"G", "H", "U", "V"}, kManova2En, kManova2Ko},
      {"ANCOVA", {"U", "V", "G"}, kAncovaEn, kAncovaKo},
  };
  // The record pointer is moved off the first record so the test can see whether a procedure
  // leaves it where it was.
  kv::xbase::TWorkArea& area = ManyTable();
  area.GoTo(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    InBothLanguages(c.english, c.korean, [&] { return Run(c.key, c.vars); });
    // Checked after each key in turn: the pointer must still be on record 11 and no index order
    // may be left open on the area.
    EXPECT_EQ(area.RecNo(), 11);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
  }
  // The balanced table is built and checked last, after the shared-table cases.
  InBothLanguages(kManova2ExactEn, kManova2ExactKo, [&] { return Run2x2(); });
  // No message box may appear in any of the runs above, in either language.
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(StrayIndexes().empty());
}

// Checks what each procedure hands to the chart seam: the builder's name, the group labels, and
// the plotted figures.
TEST_F(ManovaKeysTest, ChartsOfEachProcedure) {
  ManyTable();
  Run("MANOVA", {"U", "V", "W", "G"});
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_ERRBAR1");  // three fields
  // The third argument carries the name of the grouping field.
  EXPECT_EQ(charts_[0].aArgs[2].Str(), "G");
  // Each field's mean and 95 % half-width per group over the 13 complete records the test used, not over
  // the field's own values (U of 남 has 5 values, 4 of them in complete records). R:
  //   d <- data.frame(U, V, W, G)[complete.cases(U, V, W) & G != "", ]
  //   x <- d[d$G == g, f]; mean(x); qt(0.975, length(x) - 1) * sd(x) / sqrt(length(x))
  const double want[3][3][2] = {{{5.0, 1.2992282636}, {7.9, 2.6846946455}, {7.125, 1.0011226127}},
                                {{6.125, 1.7641539295}, {8.1, 1.6658670631}, {7.375, 1.3587654419}},
                                {{5.375, 1.0011226127}, {7.8, 2.2641224648}, {7.5, 0.6496141318}}};
  // The first argument nests field, then group, then a pair of mean and half-width; it matches
  // want's layout, so want[1][0] is V of 남: 6.125 and 1.7641539295.
  const auto& data = charts_[0].aArgs[0].Items();
  ASSERT_EQ(data.size(), 3u);
  for (std::size_t f = 0; f < 3; ++f) {
    ASSERT_EQ(data[f].Items().size(), 3u);
    for (std::size_t g = 0; g < 3; ++g) {
      SCOPED_TRACE(std::to_string(f) + "," + std::to_string(g));
      // Means must agree to 1e-9, so a chart computed over each field's own values (5.20 for U of
      // 남 on the page, against 5.0 here) would fail.
      EXPECT_NEAR(data[f].Items()[g].Items()[0].Num(), want[f][g][0], 1e-9);
      EXPECT_NEAR(data[f].Items()[g].Items()[1].Num(), want[f][g][1], 1e-4);  // t to four decimals
    }
  }
  charts_.clear();
  Run("MANOVA2", {"G", "H", "U", "V"});
  // charts_[1] is therefore the chart for the second response field, V.
  ASSERT_EQ(charts_.size(), 2u);  // one per field
  EXPECT_EQ(charts_[1].aArgs[2].Str(), "V");
  // The fourth argument lists one label per subgroup, written as the factor name followed by the
  // level, so its second item names level b of H.
  EXPECT_EQ(charts_[1].aArgs[3].Items()[1].Str(), "H = b");
  charts_.clear();
  Run("ANCOVA", {"U", "V", "G"});
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_ANCOVA");
  EXPECT_EQ(charts_[0].aArgs[0].Items().size(), 3u);
  // The seventh argument is the chart title, checked here in English.
  EXPECT_EQ(charts_[0].aArgs[6].Str(), "Analysis of Covariance");
}

// Each case builds a fresh small table and must end in one error box and no page, with the record
// pointer, open orders and index files all left as they were.
TEST_F(ManovaKeysTest, BadInputLeavesNoPageAndTheTableAsItWas) {
  struct Case {
    const char* what;
    const char* key;
    // Each inner vector is one record with its values in the order X, Y, Z, G, H, and "-9" marks a
    // missing value.
    std::vector<std::vector<std::string>> rows;  // X, Y, Z, G, H
    std::vector<std::string> vars;
    const char* box;
  };
  // Why each case fails: (1) only 3 complete records in 2 groups, so N - g = 1 is below the 3
  // fields; (2) Y is 5 everywhere, so the total matrix is singular and no lambda exists; (3) the
  // cell G = b, H = p holds no record; (4) group a has one record; (5) every record lacks X or Y,
  // so no complete pair is left.
  const std::vector<Case> cases = {
      {"fewer records than fields and groups", "MANOVA",
       {{"1", "2", "3", "a", "p"}, {"2", "1", "4", "b", "q"}, {"3", "3", "3", "a", "q"}, {"-9", "2", "2", "b", "p"}},
       {"X", "Y", "Z", "G"}, "Sample number is too small!"},
      {"a constant field", "MANOVA",
       {{"1", "5", "3", "a", "p"}, {"2", "5", "4", "b", "q"}, {"3", "5", "3", "a", "q"}, {"4", "5", "2", "b", "p"},
        {"5", "5", "1", "a", "p"}}, {"X", "Y", "G"}, "Can't calculate Lamda."},
      {"an empty cell", "MANOVA2",
       {{"1", "2", "3", "a", "p"}, {"2", "1", "4", "b", "q"}, {"3", "3", "3", "a", "q"}, {"4", "2", "2", "b", "q"},
        {"5", "4", "1", "a", "p"}}, {"G", "H", "X", "Y"}, "Sample number is too small!"},
      {"a first group of one record", "ANCOVA",
       {{"1", "2", "3", "a", "p"}, {"2", "1", "4", "b", "q"}, {"3", "3", "3", "b", "q"}, {"4", "2", "2", "b", "q"}},
       {"X", "Y", "G"}, "Sample number is too small!"},
      {"every value missing", "ANCOVA",
       {{"-9", "2", "3", "a", "p"}, {"2", "-9", "4", "b", "q"}, {"-9", "-9", "3", "b", "q"}}, {"X", "Y", "G"},
       "No record for statistics"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The missing-value code is set before the table is built, so every "-9" cell counts as
    // missing.
    kv::common::SYS_MIS = -9;
    kv::xbase::TWorkArea& t = Table("X:N:6:1,Y:N:6:1,Z:N:6:1,G:C:4,H:C:4", c.rows);
    // Record 2 is chosen so the check after the refusal shows the pointer was not moved to the
    // first or the last record.
    t.GoTo(2);
    // Cleared per case so that exactly one box, and its text, belongs to this case's refusal.
    boxes_.clear();
    EXPECT_EQ(Run(c.key, c.vars), "(no page)");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.box);
    EXPECT_EQ(boxes_[0].title, "Statistical Error");
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(kv::xbase::OrdCount(t), 0);
    EXPECT_TRUE(StrayIndexes().empty());
  }
  // charts_ is not cleared inside the loop, so this one check covers all five refused runs.
  EXPECT_TRUE(charts_.empty());
}

}  // namespace
}  // namespace kv::stats::compare::testing
