// Sample sizes against closed forms computed in R (the call beside each value), rounded up, and the
// whole report page in English and in Korean.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sys/cp949.h"
#include "common/globals.h"
#include "stats/core/msg_box.h"
#include "stats/core/page.h"
#include "stats/core/sample_size.h"
#include "stats/core/ui_hooks.h"

namespace kv::stats {
namespace {

namespace fs = std::filesystem;
using kv::sys::KO;

// In R: z <- function(a, s, b) qnorm(1 - a/s) + qnorm(1 - b)
class SampleSizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kv_sample_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    ::setenv("KORVEX_HOME", dir_.c_str(), 1);
    kv::common::NOW_LANG = kv::common::kLangEnglish;
    pages_.clear();
    alerts_.clear();
    STATSUI().viewStat = [this](const std::string& file) {
      std::ifstream in(file, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      pages_.push_back(ss.str());
    };
    SetMsgBox([this](TMsgKind, const std::string& text, const std::string& title) { alerts_.push_back(title + "|" + text); });
    SET_OTEMPTXTNIL();
  }
  void TearDown() override {
    STATSUI() = {};
    SetMsgBox(nullptr);
    SET_OTEMPTXTNIL();
    fs::current_path(old_);
    fs::remove_all(dir_);
    ::unsetenv("KORVEX_HOME");
  }
  // The report line holding the sizes: total, treatment, control, drop-out (the first 39 columns are
  // the three sizes).
  std::string SizesLine() const {
    std::istringstream in(pages_.back());
    std::string line;
    for (int i = 0; i < 15 && std::getline(in, line);) ++i;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  static std::string Sizes(int total, int treatment, int control) {
    auto cell = [](int v, int w) {
      std::string t = std::to_string(v);
      return "  " + std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t;
    };
    return cell(total, 5) + cell(treatment, 15) + cell(control, 13) + "           0.00";
  }
  fs::path dir_, old_;
  std::vector<std::string> pages_, alerts_;
};

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (std::size_t i = 0; i < lines.size(); ++i) s += (i ? "\r\n" : "") + lines[i];
  return s;
}

TEST_F(SampleSizeTest, TwoMeansPageInEnglish) {
  // R: z(.05, 2, .2)^2 * 100 * 2 / 25 = 62.79104 -> 63 per group
  ASSERT_TRUE(MEAN_CALC(2, 0.05, 0.2, 5, 10, 1, 0, kDesignEquality, 0));
  ASSERT_EQ(pages_.size(), 1u);
  const std::string want = Join({
      std::string(20, ' ') + "Sample Size for Two-Sample t-test",
      "",
      "",
      "Independent t-test",
      "",
      "Study Design      Mean Diff.         SD          Margin          Alpha          Power",
      "",
      "Equality       " + std::string(6, ' ') + "5.00" + std::string(11, ' ') + "10.00" + std::string(10, ' ') +
          "0.00" + std::string(10, ' ') + "0.05" + std::string(11, ' ') + "0.80",
      "",
      "",
      "[Sample Size]",
      "",
      "Sample Size       Treatment       Control       Drop Out",
      "",
      std::string(4, ' ') + "126" + std::string(15, ' ') + "63" + std::string(13, ' ') + "63" + std::string(11, ' ') +
          "0.00",
      "",
      "",
      "[Report]",
      "",
      "A total of 126 patients (63 in the treatment group, 63 in the control group) are needed",
      "to achieve 80% power with 5% significance level.",
      "",
      "",
      "",
  });
  EXPECT_EQ(pages_[0], want);
  EXPECT_FALSE(fs::exists(dir_ / "_TMP____.$$$"));  // the page is deleted once shown
  std::ifstream cum(dir_ / "_tmp_prn.OUT", std::ios::binary);
  std::stringstream cs;
  cs << cum.rdbuf();
  EXPECT_EQ(cs.str(), want);  // and copied into the cumulative file
}

TEST_F(SampleSizeTest, PairedPageInKorean) {
  kv::common::NOW_LANG = kv::common::kLangKorean;
  // Non-inferiority, margin 2: d + 2, one-sided. R: z(.05, 1, .2)^2 * 100 / 49 = 12.61747 -> 13 pairs
  ASSERT_TRUE(MEAN_PAIR(2, 0.05, 0.2, 5, 10, 0, kDesignNonInferiority, 2));
  const std::string want = Join({
      std::string(12, ' ') + "Sample Size for Paired Sample Comparison of Means",
      "",
      "",
      "[Paired t-test]",
      "",
      KO("연구설계           평균차이       표준편차      허용한계       유의수준        검정력"),
      "",
      "Non-inferiority" + std::string(6, ' ') + "5.00" + std::string(11, ' ') + "10.00" + std::string(9, ' ') +
          "-2.00" + std::string(10, ' ') + "0.05" + std::string(11, ' ') + "0.80",
      "",
      "",
      "[Sample Size]",
      "",
      KO("표본 크기          시험전         시험후         탈락률"),
      "",
      std::string(5, ' ') + "13" + std::string(15, ' ') + "13" + std::string(13, ' ') + "13" + std::string(11, ' ') +
          "0.00",
      "",
      "",
      "[Report]",
      "",
      "13 pairs of subjects are needed to achieve 80% power with 5% significance level.",
      "",
      "",
      "",
  });
  ASSERT_EQ(pages_.size(), 1u);
  EXPECT_EQ(pages_[0], want);
}

TEST_F(SampleSizeTest, DesignsRatiosAndRoundingUp) {
  struct Case {
    int nDesign;
    double nAlpha, nDiff, nRatio, nDrop, nMargin;
    int total, treatment, control;
    const char* label;
  };
  const Case cases[] = {
      // R: z(.01, 2, .2)^2 * 100 * 2 / 25 = 93.43175 -> 94 (nearest would be 93, short of 80 % power)
      {kDesignEquality, 0.01, 5, 1, 0, 0, 188, 94, 94, "Equality       "},
      // Superiority: a margin above 0 makes it one-sided. R: z(.05, 1, .2)^2 * 100 * 2 / 16 = 77.28197
      {kDesignEquality, 0.05, 5, 1, 0, 1, 156, 78, 78, "Superiority    "},
      // Equivalence halves beta. R: z(.05, 1, .1)^2 * 100 * 2 / 25 = 68.51078
      {kDesignEquivalence, 0.05, 0, 1, 0, 5, 138, 69, 69, "Equivalence    "},
      // Ratio 2 with 10 % drop-outs. R: z(.05, 2, .2)^2 * 100 * (3/2) / 25 / 0.9 = 52.32586; 2 * 53 = 106
      {kDesignEquality, 0.05, 5, 2, 0.1, 0, 159, 106, 53, "Equality       "},
  };
  for (const Case& c : cases) {
    pages_.clear();
    ASSERT_TRUE(MEAN_CALC(2, c.nAlpha, 0.2, c.nDiff, 10, c.nRatio, c.nDrop, c.nDesign, c.nMargin));
    ASSERT_EQ(pages_.size(), 1u);
    EXPECT_NE(pages_[0].find(c.label), std::string::npos) << c.label;
    const std::string line = SizesLine();
    EXPECT_EQ(line.substr(0, 39), Sizes(c.total, c.treatment, c.control).substr(0, 39)) << c.label;
  }
  // Equivalence reports the power 1 - beta/2.
  pages_.clear();
  ASSERT_TRUE(MEAN_CALC(2, 0.05, 0.2, 0, 10, 1, 0, kDesignEquivalence, 5));
  EXPECT_NE(pages_[0].find("to achieve 90% power"), std::string::npos);
}

TEST_F(SampleSizeTest, ProportionsAndTheZeroEffectAlert) {
  // R: pb <- .7; (qnorm(.975) * sqrt(pb * (1 - pb) * 2) + qnorm(.8) * sqrt(.6 * .4 + .8 * .2))^2 / .04
  //    = 81.22424 -> 82 per group (R: power.prop.test(p1 = .6, p2 = .8, power = .8) agrees, n = 81.22)
  ASSERT_TRUE(PERCENT_CALC(2, 0.05, 0.2, 60, 80, 1, 0, kDesignEquality, 0));
  EXPECT_EQ(SizesLine().substr(0, 39), Sizes(164, 82, 82).substr(0, 39));
  // Equal means or proportions: the alert, no page, and false (the dialog stays open).
  pages_.clear();
  alerts_.clear();
  EXPECT_FALSE(MEAN_PAIR(2, 0.05, 0.2, 0, 10, 0, kDesignEquality, 0));
  EXPECT_FALSE(PERCENT_CALC(2, 0.05, 0.2, 50, 50, 1, 0, kDesignEquality, 0));
  EXPECT_TRUE(pages_.empty());
  ASSERT_EQ(alerts_.size(), 2u);
  EXPECT_EQ(alerts_[0], "Statistical Error|Zero divided error occurred!");
}

TEST_F(SampleSizeTest, CorrelationSurvivalAndDiagnosticTest) {
  // R: (z(.05, 2, .2) / atanh(.3))^2 + 3 = 84.92781 -> 85
  EXPECT_EQ(CORR_CALC(2, 0.05, 0.2, 0.3, 0), 85.0);
  EXPECT_EQ(CorrText(85), "85.00");
  EXPECT_FALSE(CORR_CALC(2, 0.05, 0.2, 0, 0));
  EXPECT_EQ(alerts_.size(), 1u);
  // R: th <- log(.7) / log(.5); z(.05, 2, .2)^2 * ((1 + th) / (1 - th))^2 / (.5 + .3) = 95.5104 -> 96
  const double n = LOGRANK_CALC(2, 0.05, 0.2, 0.5, 0.7, 1, 0);
  EXPECT_EQ(n, 96.0);
  const TLogRankTexts t = LogRankTexts(n, 1);
  EXPECT_EQ(t.cControl, "96");
  EXPECT_EQ(t.cTreatment, "96");
  EXPECT_EQ(t.cTotal, "192");
  // Equal survival: the divisions by zero yield 0 in all three texts.
  const double zero = LOGRANK_CALC(2, 0.05, 0.2, 0.6, 0.6, 1, 0);
  EXPECT_EQ(zero, 0.0);
  EXPECT_EQ(LogRankTexts(zero, 1).cTotal, "0");
  // R: P0 <- .8; P1 <- .9; (qnorm(.975) * sqrt(P0 * .2) + qnorm(.8) * sqrt(P1 * .1))^2 / .1^2 = 107.4274
  EXPECT_EQ(DX_CALC(2, 0.05, 0.2, 0.8, 0.9, 0.1, 1), 108.0);
  // R: (qnorm(.975) * sqrt(1.7 * .3) + qnorm(.8) * sqrt(2 * (.16 + .09)))^2 / .1^2 = 397.9268
  EXPECT_EQ(DX_CALC(2, 0.05, 0.2, 0.8, 0.9, 0.1, 2), 398.0);
  // R: psi <- .2 * .9 + .1 * .8; eps <- .2 * .9 - .1 * .8;
  //    (qnorm(.975) * psi + qnorm(.8) * sqrt(psi^2 - eps^2 * (3 + psi) / 4))^2 / (psi * eps^2) = 196.5138
  EXPECT_EQ(DX_CALC(2, 0.05, 0.2, 0.8, 0.9, 0.1, 3), 197.0);
  EXPECT_FALSE(DX_CALC(2, 0.05, 0.2, 0.8, 0.8, 0.1, 1));
  const TDxTexts dx = DxTexts(108, 0.1);
  EXPECT_EQ(dx.cN, "108");
  EXPECT_EQ(dx.cScreened, "1080");
  EXPECT_EQ(dx.cPrevalence, "         0.100000");
  EXPECT_EQ(DxTexts(108, 0).cScreened, "0");  // a zero prevalence: the division yields 0
}

TEST(MissingValue, OkStoresTheCodeAndTellsTheGrid) {
  double shown = 0;
  STATSUI().setGridMissing = [&shown](double code) { shown = code; };
  MISSVALOK(-99.99);
  EXPECT_EQ(kv::common::SYS_MIS, -99.99);
  EXPECT_EQ(shown, -99.99);
  STATSUI() = {};
  kv::common::SYS_MIS = 0;
}

TEST(SampleSizeRounding, UpButNotForNoise) {
  EXPECT_EQ(RoundUpSize(62.01), 63.0);
  EXPECT_EQ(RoundUpSize(62.0000000000001), 62.0);
  EXPECT_EQ(RoundUpSize(0), 0.0);
}

}  // namespace
}  // namespace kv::stats
