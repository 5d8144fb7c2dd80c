// The normality check of the comparison procedures through the real companion program: figures against
// R, the exchange files it leaves, and the runs kvmulti gives no answer for (alert, no lines, no files).
#include "tests/stats/compare/compare_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "stats/core/companion.h"
#include "stats/core/shared_tests.h"

namespace kv::stats::compare::testing {
namespace {

class NormalityTest : public CompareFixture {
 protected:
  // Names of the exchange files (_TMP_nn.*) in the program folder, sorted.
  std::vector<std::string> ExchangeFiles() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string n = e.path().filename().string();
      if (n.rfind("_TMP_", 0) == 0 && n.size() == 11) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void ExpectOneNotAppropriateAlert() {
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Sample is not appropriate.");
    EXPECT_EQ(boxes_[0].title, "Statistical Error");
    boxes_.clear();
  }
};

const std::vector<double> kX{3.141, 2.718, 1.414, 1.732, 2.236, 0.577, 1.618, 4.669, 2.502, 0.915, 1.202, 3.359};

// The exchange files go once read: more tests than there are exchange names (99 pairs) all answer.
TEST_F(NormalityTest, CompanionAnswersAsRAndErasesItsFilesOnceRead) {
  const auto r = SHAPIRO(kX);
  ASSERT_TRUE(r.has_value());
  // R: shapiro.test(c(3.141, 2.718, 1.414, 1.732, 2.236, 0.577, 1.618, 4.669, 2.502, 0.915, 1.202, 3.359)):
  //    W = 0.9600959970, p = 0.7851996673 (kvmulti prints both with 4 decimals).
  EXPECT_DOUBLE_EQ(r->nW, 0.9601);
  EXPECT_DOUBLE_EQ(r->nP, 0.7852);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(ExchangeFiles().empty());
  for (int i = 0; i < 120; ++i) ASSERT_TRUE(SHAPIRO(kX).has_value()) << "test " << i + 2;
  EXPECT_TRUE(ExchangeFiles().empty());
  // What the companion reads: a line each, ended by CR LF, a value with every digit it holds (the fewest
  // that read back as the same double) and a blank. A field value of 16 digits keeps its sixteenth, which
  // 15 digits rounded away: 9999999999999.91 and .92 were both 9999999999999.9.
  const kv::stats::TExchange x = kv::stats::WRITEEXCHANGE(
      {"12 S", kv::stats::EXCHANGEDIGITS(3.141), kv::stats::EXCHANGEDIGITS(1.0 / 3),
       kv::stats::EXCHANGEDIGITS(9999999999999.91), kv::stats::EXCHANGEDIGITS(-9999999999999.92)});
  EXPECT_EQ(Slurp(x.cIn), "12 S\r\n3.141 \r\n0.3333333333333333 \r\n9999999999999.91 \r\n-9999999999999.92 \r\n");
}

TEST_F(NormalityTest, NoAnswerIsNothingWithoutABoxAndErasesBothFiles) {
  struct Case {
    const char* what;
    std::vector<double> values;
    bool companionMissing;
  };
  const std::vector<Case> cases{
      {"constant sample", {4, 4, 4, 4, 4}, false},
      {"two values", {1.5, 2.5}, false},
      {"kvmulti missing", kX, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.companionMissing) kv::stats::SETCOMPANIONFOLDER((dir_ / "no-companion-here").string());
    EXPECT_FALSE(SHAPIRO(c.values).has_value());
    EXPECT_TRUE(boxes_.empty());  // the procedure's entry decides the alert
    EXPECT_TRUE(ExchangeFiles().empty());
    kv::stats::SETCOMPANIONFOLDER(KV_BIN_DIR);
  }
}

TEST_F(NormalityTest, AnovaPrintsNoLineForAGroupWithoutAnswer) {
  const std::vector<double> g1{5, 7, 6, 8, 9, 6, 7}, g2{4, 4, 4, 4, 4}, g3{8, 10, 9, 12, 11, 10};
  const auto page = ANOVAPAGE({g1, g2, g3}, {"G1", "G2", "G3"}, "", "Y and G ( G1 To G3 )");
  ASSERT_TRUE(page.has_value());
  const std::string text = Text(*page);
  // R: shapiro.test(c(5,7,6,8,9,6,7)): W = 0.9666420153, p = 0.8732692082;
  //    shapiro.test(c(8,10,9,12,11,10)): W = 0.9817630876, p = 0.9599784991; the constant group has none.
  const std::string block =
      "[Normality Test]\n"
      "\n"
      "Group: G1\n"
      "Shapiro-Wilk W = 0.9666                           P Value:  P = 0.8733\n"
      "Decision: The sample distribution is normal.\n"
      "\n"
      "Group: G3\n"
      "Shapiro-Wilk W = 0.9818                           P Value:  P = 0.9600\n"
      "Decision: The sample distribution is normal.\n"
      "\n"
      "\n";
  ASSERT_GE(text.size(), block.size());
  EXPECT_EQ(text.substr(text.size() - block.size()), block) << text;
  ExpectOneNotAppropriateAlert();
}

TEST_F(NormalityTest, TTestWithoutCompanionPrintsNoNormalitySection) {
  kv::stats::SETCOMPANIONFOLDER((dir_ / "no-companion-here").string());
  TTState s;
  ASSERT_TRUE(T_INDP(kX, {1.0, 2.0, 4.0, 3.5, 2.5}, s));
  ASSERT_EQ(s.aNormal.size(), 2u);
  EXPECT_FALSE(s.aNormal[0].has_value());
  EXPECT_FALSE(s.aNormal[1].has_value());
  const std::string page = Text(T_OUT("N", s, {"X", "Y"}, {"X", "Y"}));
  EXPECT_EQ(page.find("[Normality Test]"), std::string::npos) << page;
  EXPECT_EQ(page.find("Group: "), std::string::npos) << page;
  EXPECT_TRUE(page.ends_with("means is NOT significant.\n\n\n")) << page;
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(ExchangeFiles().empty());
  // The entry shows one alert per sample, then the page.
  Table("X:N:8:3,Y:N:8:3", {{"3.141", "1"}, {"2.718", "2"}, {"1.414", "4"}, {"1.732", "3.5"}, {"2.236", "2.5"}});
  ASSERT_TRUE(TWO_T({"X", "Y"}));
  ASSERT_EQ(boxes_.size(), 2u);
  for (const auto& b : boxes_) EXPECT_EQ(b.text, "Sample is not appropriate.");
  EXPECT_EQ(pages_.size(), 1u);
}

}  // namespace
}  // namespace kv::stats::compare::testing
