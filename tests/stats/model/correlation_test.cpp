// The correlation family: whole pages in both languages checked figure by figure against R, the edge
// cases of each test, the charts handed to the seam, the wizard, and every refusal leaving the table as
// it was.
#include <filesystem>

#include "platform/xbase/order_list.h"
#include "common/globals.h"
#include "shell/headless/dispatcher.h"
#include "stats/core/companion.h"
#include "stats/core/msg_box.h"
#include "tests/stats/model/model_fixture.h"

namespace kv::stats::model::testing {
namespace {

namespace fs = std::filesystem;

// The fixture's pages (ModelFixture::Fixture: A near 1e6 and B near 1e-6 with ties, -9 missing in A and C).
// R, with A, B, C the fixture's fields and NA for -9; ab the 11 complete pairs of A and B, abc the 10
// complete rows of A, B and C:
//   cor.test(ab$A, ab$B): r = 0.522444, t = 1.838139, df = 9, p = 0.099205; qt(.975, 9) = 2.262157;
//   tanh(atanh(r) -/+ 1.96 / sqrt(11 - 3)) = -0.112787, 0.854517 (the interval is taken with 1.96);
//   cor(abc): r(A,B) = 0.629493, r(A,C) = 0.209251, r(B,C) = 0.246271; cor.test p = 0.051149, 0.561784,
//   0.492783; qt(.975, 8) = 2.306004;
//   cor(ab$A, ab$B, method = "spearman") = 0.526317, t = rs sqrt(9) / sqrt(1 - rs^2) = 1.856960,
//   2 * pt(-t, 9) = 0.096278;
//   cor(ab$A, ab$B, method = "kendall") = 0.373848, Z = tau sqrt(9 n (n - 1)) / sqrt(2 (2n + 5)) = 1.600722,
//   2 * pnorm(-Z) = 0.109439;
//   cor(resid(lm(A ~ C)), resid(lm(B ~ C))) over abc = 0.609827, t = 2.035810 on 7 df, p = 0.081213,
//   qt(.975, 7) = 2.364624.
const std::string kPearsonEn = R"(                           Pearson Correlation

Variable:  A and B
--------------------------------------------------------------------------

Sample N: 11

Correlation Coefficient: r = 0.5224                     95% CI: -0.1128 ~ 0.8545

Statistic: t = 1.8381                     Degree F: df = 9

Significance (0.05): t = 2.2622          P Value: P = 0.0992


Decision: The two variables are NOT correlated.



)";
const std::string kPearsonKo = R"(                             피어슨 상관분석

변 수 명:  A 와 B
--------------------------------------------------------------------------

표본크기: 11

상관계수: r = 0.5224                     95% CI: -0.1128 ~ 0.8545

통 계 량: t = 1.8381                     자유도: df = 9

유의수준 (α= 0.05): t = 2.2622          확  률: P = 0.0992


결    론: 두 변수 간에 상관관계가 없습니다.



)";

const std::string kMatrixEn = R"(                               Correlation

--------------------------------------------------------------------------

CORRELATION MATRIX

Variable:  A          B          C         
A          1.0000    
              
B          0.6295     1.0000    
          (0.0511)       
C          0.2093     0.2463     1.0000    
          (0.5618)   (0.4928)       

Number: Correlation Coefficient(r)   * Mark: P < 0.05
          ( P value )   

Number: 10   Degree F: df = 8          Significance (0.05): t = 2.3060




)";
const std::string kMatrixKo = R"(                            상   관   분   석

--------------------------------------------------------------------------

상 관 관 계 표

변 수 명:  A          B          C         
A          1.0000    
              
B          0.6295     1.0000    
          (0.0511)       
C          0.2093     0.2463     1.0000    
          (0.5618)   (0.4928)       

숫  자:   상관계수(r)                * 표시: P < 0.05
          ( P value )   

자료수: 10   자유도: df = 8          유의수준 (α= 0.05): t = 2.3060




)";

const std::string kSpearmanEn = R"(                        Spearman Rank Correlation

Variable: A and B
--------------------------------------------------------------------------

Spearman Correlation Coefficient

Sample N: 11


[Large Samples]

Correlation Coefficient: Rs = 0.5263

Statistic: t  = 1.8570                    Degree F: df = 9

Significance (0.05): t = 2.2622          P Value: P = 0.0963

Decision: The two variables are NOT correlated.





)";
const std::string kSpearmanKo = R"(                          Spearman 순위상관 분석

변 수 명: A 와 B
--------------------------------------------------------------------------

Spearman 상관계수

표본크기: 11


[대표본 근사검정]

상관계수: Rs = 0.5263

통 계 량: t  = 1.8570                    자유도: df = 9

유의수준 (α= 0.05): t = 2.2622          확  률: P = 0.0963

결    론: 두 변수 간에 상관관계가 없습니다.





)";

const std::string kKendallEn = R"(                         Kendall Rank Correlation

Variable: A and B
--------------------------------------------------------------------------

Kendall's tau

Sample N: 11


[Large Samples]

Correlation Coefficient: Tau = 0.3739

Statistic: Z = 1.6007

Significance (0.05): Z = 1.96            P Value: P = 0.1094

Decision: The two variables are NOT correlated.





)";
const std::string kKendallKo = R"(                          Kendall 순위상관 분석

변 수 명: A 와 B
--------------------------------------------------------------------------

Kendall's tau

표본크기: 11


[대표본 근사검정]

상관계수: Tau = 0.3739

통 계 량: Z = 1.6007

유의수준 (α= 0.05): Z = 1.96            확  률: P = 0.1094

결    론: 두 변수 간에 상관관계가 없습니다.





)";

const std::string kPartialEn = R"(                           Partial Correlation

Variable:  A and B                              Control Variable: C
--------------------------------------------------------------------------

Sample N: 10

Correlation Coefficient: r = 0.6098

Statistic: t = 2.0358                     Degree F: df = 7

Significance (0.05): t = 2.3646          P Value: P = 0.0812


Decision: The two variables are NOT correlated.



)";
const std::string kPartialKo = R"(                                편상관분석

변 수 명:  A 와 B                              통제변수: C
--------------------------------------------------------------------------

표본크기: 10

상관계수: r = 0.6098

통 계 량: t = 2.0358                     자유도: df = 7

유의수준 (α= 0.05): t = 2.3646          확  률: P = 0.0812


결    론: 두 변수 간에 상관관계가 없습니다.



)";

class CorrelationTest : public ModelFixture {};

TEST_F(CorrelationTest, WholePagesInBothLanguages) {
  struct TCase {
    const char* cKey;
    std::vector<std::string> aVars;
    const std::string* pEn;
    const std::string* pKo;
  };
  const TCase cases[] = {
      {"Pearson", {"A", "B"}, &kPearsonEn, &kPearsonKo},   {"Corr_K", {"A", "B", "C"}, &kMatrixEn, &kMatrixKo},
      {"SM", {"A", "B"}, &kSpearmanEn, &kSpearmanKo},      {"KD", {"A", "B"}, &kKendallEn, &kKendallKo},
      {"Corr_P", {"A", "B", "C"}, &kPartialEn, &kPartialKo},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.cKey);
    InBothLanguages(*c.pEn, *c.pKo, [&] {
      kv::xbase::TWorkArea& area = Fixture();
      area.GoTo(4);
      Reply(c.aVars);
      pages_.clear();
      EXPECT_TRUE(RunKey(c.cKey));
      EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
      EXPECT_EQ(area.RecNo(), 4);
      EXPECT_EQ(kv::xbase::OrdCount(area), 0);
      EXPECT_TRUE(StrayIndexes().empty());
      return Page();
    });
  }
  // Kendall's exchange files are erased after a successful engine call.
  for (const auto& e : fs::directory_iterator(dir_)) {
    EXPECT_NE(e.path().filename().string().rfind("_TMP_", 0), 0u) << e.path();
  }
}

// Ten records: Y follows X closely, W = 2X + 1 exactly, D constant.
const std::vector<std::vector<std::string>> kTen{
    {"3.1", "2.0", "7.2", "1"},  {"4.5", "3.9", "10.0", "1"}, {"2.2", "2.5", "5.4", "1"}, {"5.8", "4.8", "12.6", "1"},
    {"4.5", "4.1", "10.0", "1"}, {"6.9", "5.5", "14.8", "1"}, {"7.3", "7.9", "15.6", "1"}, {"5.1", "4.4", "11.2", "1"},
    {"8.0", "7.1", "17.0", "1"}, {"6.2", "6.6", "13.4", "1"}};

TEST_F(CorrelationTest, EdgeCasesOfEachTest) {
  // R over kTen: cor(X, Y) = 0.933388, cor.test p = 0.000079; cor(X, W) = 1;
  //   cor(X[1:9], Y[1:9], method = "spearman") = 0.962352, t = 9.367434, 2 * pt(-t, 7) = 0.000033;
  //   cor(X, Y, method = "kendall") = 0.853986, Z = 3.437229, 2 * pnorm(-Z) = 0.000588.
  struct TCase {
    const char* cKey;
    std::vector<std::string> aVars;
    int nDelete;  // a record deleted first (0 none)
    std::vector<std::string> aLines;
  };
  const TCase cases[] = {
      // A constant field prints "." in its row and column, no mark, P = 1; marks follow |t| > 2.3060.
      {"Corr_K", {"X", "Y", "W", "D"}, 0,
       {"Variable:  X          Y          W          D         ", "X          1.0000    ", "              ",
        "Y          0.9334*    1.0000    ", "          (0.0001)       ", "W          1.0000*    0.9334*    1.0000    ",
        "          (0.0000)   (0.0001)       ", "D            .          .          .          .       ",
        "          (1.0000)   (1.0000)   (1.0000)       "}},
      // r = 1 exactly: t prints 999, the interval is r on both sides, positively correlated.
      {"Pearson", {"X", "W"}, 0,
       {"Correlation Coefficient: r = 1.0000                     95% CI: 1.0000 ~ 1.0000",
        "Statistic: t = 999.0000                   Degree F: df = 8",
        "Decision: The two variables are positively correlated."}},
      // Nine pairs: the exact table's block (0.6830) before the t block.
      {"SM", {"X", "Y"}, 10,
       {"[Small Samples]", "Correlation Coefficient: Rs = 0.9624",
        "Significance (0.05): Rs = 0.6830         P Value: P  < 0.05", "[Large Samples]",
        "Statistic: t  = 9.3674                    Degree F: df = 7",
        "Significance (0.05): t = 2.3646          P Value: P = 0.0000"}},
      // Ten records: Kendall's exact block (0.4667) still shows.
      {"KD", {"X", "Y"}, 0,
       {"[Small Samples]", "Correlation Coefficient: Tau = 0.8540",
        "Significance (0.05): Tau = 0.4667         P Value: P  < 0.05", "Statistic: Z = 3.4372",
        "Significance (0.05): Z = 1.96            P Value: P = 0.0006",
        "Decision: The two variables are positively correlated."}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.cKey);
    kv::xbase::TWorkArea& area = Table("X:N:5:1,Y:N:5:1,W:N:6:1,D:N:4:1", kTen);
    if (c.nDelete) {
      area.GoTo(c.nDelete);
      area.Delete();
    }
    Reply(c.aVars);
    pages_.clear();
    ASSERT_TRUE(RunKey(c.cKey));
    for (const std::string& line : c.aLines) EXPECT_NE(Page().find("\n" + line + "\n"), std::string::npos) << line;
  }
  // Ten pairs switch Spearman to the t block alone, eleven Kendall.
  Table("X:N:5:1,Y:N:5:1,W:N:6:1,D:N:4:1", kTen);
  Reply({"X", "Y"});
  pages_.clear();
  ASSERT_TRUE(RunKey("SM"));
  EXPECT_EQ(Page().find("[Small Samples]"), std::string::npos);
}

TEST_F(CorrelationTest, ThreeRecordsGiveTheIntervalR) {
  // The Fisher half-width 1.96 / sqrt(n - 3) divides by zero, which yields 0.
  const TPearson s = PEARSONCOMPUTE({1, 2, 4}, {2, 3, 3});
  // R: cor(c(1, 2, 4), c(2, 3, 3)) = 0.755929.
  EXPECT_NEAR(s.r, 0.755929, 1e-6);
  EXPECT_DOUBLE_EQ(s.lo, s.r);
  EXPECT_DOUBLE_EQ(s.hi, s.r);
}

TEST_F(CorrelationTest, ChartsHandedToTheSeam) {
  Fixture();
  Reply({"A", "B"});
  ASSERT_TRUE(RunKey("Pearson"));
  ASSERT_EQ(charts_.size(), 1u);
  // Field 2 goes on the x axis: (B name, A name, {B values, A values}, "Correlation"); 11 complete pairs.
  const auto& a = charts_[0].aArgs;
  EXPECT_EQ(charts_[0].cBuilder, "XL_SCATTER");
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0].Str(), "B");
  EXPECT_EQ(a[1].Str(), "A");
  ASSERT_EQ(a[2].Items().size(), 2u);
  EXPECT_EQ(a[2].Items()[0].Items().size(), 11u);
  EXPECT_DOUBLE_EQ(a[2].Items()[0].Items()[0].Num(), 0.00000123);
  EXPECT_DOUBLE_EQ(a[2].Items()[1].Items()[0].Num(), 1000001.25);
  EXPECT_EQ(a[3].Str(), "Correlation");
  // In the Korean interface the chart is titled in Korean.
  charts_.clear();
  Lang(kv::common::kLangKorean);
  Reply({"A", "B"});
  ASSERT_TRUE(RunKey("Pearson"));
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(kv::sys::Cp949ToUtf8(charts_[0].aArgs[3].Str()), "상관 분석");
  Lang(kv::common::kLangEnglish);

  charts_.clear();
  Reply({"A", "B", "C"});
  ASSERT_TRUE(RunKey("Corr_P"));
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_XYZ");
  EXPECT_EQ(charts_[0].aArgs[0].Items().size(), 10u);
  EXPECT_EQ(charts_[0].aArgs[5].Str(), "C");

  // The matrix charts its pairs ten at a time: 5 fields give one call of kind 1, 7 fields three calls
  // (10, 10 and 1 pairs) of kind 2, 5 fields ... and a count of pairs that is a multiple of ten no empty
  // last call.
  struct TMatrixCase {
    int m;
    std::vector<std::size_t> aSizes;
    double kind;
  };
  for (const TMatrixCase& c : {TMatrixCase{5, {10}, 1}, TMatrixCase{6, {10, 5}, 2}, TMatrixCase{7, {10, 10, 1}, 2}}) {
    std::string spec;
    std::vector<std::string> names;
    for (int j = 0; j < c.m; ++j) {
      names.push_back(std::string("F") + static_cast<char>('1' + j));
      spec += (j ? "," : "") + names.back() + ":N:4:0";
    }
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 6; ++i) {
      rows.emplace_back();
      for (int j = 0; j < c.m; ++j) rows.back().push_back(std::to_string((i * (j + 3)) % 7 + j));
    }
    Table(spec, rows);
    Reply(names);
    charts_.clear();
    ASSERT_TRUE(RunKey("Corr_K"));
    ASSERT_EQ(charts_.size(), c.aSizes.size()) << c.m;
    for (std::size_t k = 0; k < c.aSizes.size(); ++k) {
      const auto& args = charts_[k].aArgs;
      EXPECT_EQ(charts_[k].cBuilder, "XL_CORR");
      EXPECT_EQ(args[0].Items().size(), c.aSizes[k]);
      EXPECT_EQ(args[5].Str(), "Correlation Matrix");
      EXPECT_EQ(args[6].Num(), c.m);
      EXPECT_EQ(args[7].Num(), c.kind);
    }
    // The first pair is (field 1, field 2), numbered 1; the eleventh starts the second call.
    EXPECT_EQ(charts_[0].aArgs[2].Items()[0].Str(), "F1");
    EXPECT_EQ(charts_[0].aArgs[3].Items()[0].Str(), "F2");
    EXPECT_EQ(charts_.back().aArgs[4].Items()[0].Num(), 10.0 * static_cast<double>(c.aSizes.size() - 1) + 1);
  }
}

TEST_F(CorrelationTest, WizardChoosesTheProcedure) {
  struct TCase {
    std::vector<std::string> aVars;
    const char* cAnswer;
    const char* cTitle;  // the page's title, or the box shown when none
  };
  const TCase cases[] = {
      {{"A", "B"}, "1", "Pearson Correlation"},
      {{"A", "B", "C"}, "1", "Correlation"},
      {{"A", "B"}, "2", "Spearman Rank Correlation"},
      {{"A", "B", "C"}, "2", "Enter two variables each."},
      {{"G", "H"}, "", "[Strength of Association]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.cTitle);
    Fixture();
    Reply(c.aVars, c.cAnswer);
    pages_.clear();
    boxes_.clear();
    RunKey("Corr");
    if (pages_.empty()) {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].text, c.cTitle);
      EXPECT_EQ(boxes_[0].title, "Variables");
    } else {
      EXPECT_NE(Page().find(c.cTitle), std::string::npos) << Page();
    }
  }
}

TEST_F(CorrelationTest, RefusalsLeaveTheTableAsItWas) {
  struct TCase {
    const char* cKey;
    std::vector<std::string> aVars;
    std::vector<std::vector<std::string>> aRows;
    TMsgKind kind;
    const char* cText;
  };
  const std::vector<std::vector<std::string>> two{{"1", "2", "3"}, {"2", "4", "1"}};
  const std::vector<std::vector<std::string>> constant{{"1", "5", "3"}, {"2", "5", "1"}, {"3", "5", "2"},
                                                       {"4", "5", "5"}, {"5", "5", "4"}, {"6", "5", "6"}};
  const std::vector<std::vector<std::string>> missing{{"-9", "5", "3"}, {"-9", "4", "1"}, {"-9", "3", "2"},
                                                      {"-9", "2", "5"}, {"-9", "1", "4"}, {"-9", "6", "6"}};
  const TCase cases[] = {
      {"Pearson", {"X", "Y"}, two, TMsgKind::Info, "Sample number is too small!"},
      {"Pearson", {"X", "Y"}, constant, TMsgKind::Alert, "Sample number is too small!"},
      {"Corr_K", {"X", "Y", "Z"}, missing, TMsgKind::Alert, "Sample number is too small!"},
      {"Corr_P", {"X", "Y", "Z"}, constant, TMsgKind::Alert, "Sample number is too small!"},
      {"Corr_P", {"X", "Z", "Y"}, two, TMsgKind::Alert, "Sample number is too small!"},
      {"SM", {"X", "Y"}, missing, TMsgKind::Alert, "Sample number is too small!"},
      {"SM", {"X", "Y"}, constant, TMsgKind::Info, "Sample number is too small!"},
      {"KD", {"X", "Y"}, two, TMsgKind::Alert, "Sample number is too small!"},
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
    EXPECT_EQ(boxes_[0].text, c.cText);
    EXPECT_EQ(area.RecNo(), 2);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
    EXPECT_TRUE(StrayIndexes().empty());
  }
}

// The sample readers show nothing: they answer the sample's status, and the entries refuse with it.
TEST_F(CorrelationTest, SampleReadersAnswerAStatusAndShowNothing) {
  kv::common::SYS_MIS = -9;
  kv::xbase::TWorkArea& area = Table("X:N:4:0,Y:N:4:0", {{"1", "2"}, {"-9", "4"}, {"3", "1"}, {"4", "4"}});
  const struct {
    std::size_t nMin;
    TCorrStatus status;
  } cases[] = {{0, TCorrStatus::Ok}, {3, TCorrStatus::Ok}, {4, TCorrStatus::TooFew}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nMin);
    boxes_.clear();
    std::vector<std::vector<double>> rows;
    EXPECT_EQ(SAMPLEROWS(area, {"X", "Y"}, c.nMin, rows), c.status);
    EXPECT_EQ(rows, (std::vector<std::vector<double>>{{1, 2}, {3, 1}, {4, 4}}));  // the complete records
    const auto pair = SAMPLEPAIR({"Y", "X"}, c.nMin);
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->status, c.status);
    if (c.status == TCorrStatus::Ok) {
      EXPECT_EQ(pair->a, (std::vector<double>{2, 1, 4}));
      EXPECT_EQ(pair->b, (std::vector<double>{1, 3, 4}));
    }
    EXPECT_TRUE(boxes_.empty());
  }
  EXPECT_FALSE(SAMPLEPAIR({"X"}).has_value());  // nothing to read
}

TEST_F(CorrelationTest, KendallWithoutTheEngine) {
  // kvcalc is looked for in the program folder only: a folder without it gives the loader's alert, then
  // the data alert, and no page.
  Fixture();
  SETCOMPANIONFOLDER(dir_.string());
  Reply({"A", "B"});
  RunKey("KD");
  EXPECT_TRUE(pages_.empty());
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text.rfind("Error code: ", 0), 0u) << boxes_[0].text;
  EXPECT_NE(boxes_[0].text.find("libkvcalc.so"), std::string::npos);
  EXPECT_EQ(boxes_[1].text, "The data is not proper for analysis.");
  EXPECT_EQ(boxes_[1].title, "Statistical Error");
}

TEST_F(CorrelationTest, SilentKendallAnswersTauAndLeavesNoFile) {
  // R: cor(c(1, 2, 3, 4, 5), c(2, 1, 4, 3, 5), method = "kendall") = 0.6.
  const auto tau = KENDALL_T({{1, 2}, {2, 1}, {3, 4}, {4, 3}, {5, 5}}, 2, 5, true);
  ASSERT_TRUE(tau);
  EXPECT_NEAR(*tau, 0.6, 1e-5);
  EXPECT_TRUE(pages_.empty());
  EXPECT_TRUE(charts_.empty());
  for (const auto& e : fs::directory_iterator(dir_)) ADD_FAILURE() << e.path();
}

}  // namespace
}  // namespace kv::stats::model::testing
