// TXT2STAT on well-formed, truncated and empty report files, and on a report without its mark.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "stats/core/report_reader.h"

namespace kv::stats {
namespace {

namespace fs = std::filesystem;

class ReportReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kv_txt2stat_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  fs::path dir_;
};

// A companion normality report and an engine principal-components block, CR LF as they are written.
const char kNormal[] =
    "Shapiro-Wilk W   =   0.95212\r\n"
    "p-value          =   0.41330\r\n";
const char kPca[] =
    "Principal Component Analysis\r\n"
    "\r\n"
    "Eigenvalues\r\n"
    "\r\n"
    "   No.  Eigenvalue  Proportion  Cumulative\r\n"
    "    1     2.1234     0.7078      0.7078\r\n"
    "    2     0.6543     0.2181      0.9259\r\n"
    "    3     0.2223     0.0741      1.0000\r\n"
    "\r\n"
    "Eigenvectors\r\n";

TEST_F(ReportReaderTest, ReadsTheBlockAfterTheMark) {
  const std::string normal = Write("n.OUT", kNormal);
  const auto p = TXT2STAT(normal, "p-value");
  ASSERT_TRUE(p);
  ASSERT_EQ(p->size(), 1u);  // the mark is the last line: that one line
  EXPECT_EQ((*p)[0][2].Num(), 0.4133);
  EXPECT_EQ((*p)[0][0].Num(), 0.0);  // a word reads as 0
  EXPECT_EQ(StatAt(*p, 0, 2), 0.4133);

  const std::string pca = Write("pca.OUT", kPca);
  const auto eig = TXT2STAT(pca, "  Eigenvalues  ", 3);  // the mark is trimmed
  ASSERT_TRUE(eig);
  ASSERT_EQ(eig->size(), 3u);
  EXPECT_EQ((*eig)[1][1].Num(), 0.6543);
  EXPECT_EQ((*eig)[2][3].Num(), 1.0);
  // Text mode keeps the tokens.
  const auto words = TXT2STAT(pca, "No.", 0, 1);
  ASSERT_TRUE(words);
  EXPECT_EQ((*words)[0][1].Str(), "Eigenvalue");
  // A blank line right after the mark with nSkip 1: an empty block, not a failure.
  const auto empty = TXT2STAT(pca, "Principal", 1);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST_F(ReportReaderTest, TruncatedReportGivesWhatIsThere) {
  // The engine stopped in the middle of the block (no CR LF after the last line either).
  const std::string cut = Write("cut.OUT", "Eigenvalues\r\n\r\n   No.  Eigenvalue\r\n    1     2.1234     0.70");
  const auto eig = TXT2STAT(cut, "Eigenvalues", 3);
  ASSERT_TRUE(eig);
  ASSERT_EQ(eig->size(), 1u);
  EXPECT_EQ(StatAt(*eig, 0, 2), 0.7);
  EXPECT_FALSE(StatAt(*eig, 1, 0));  // the missing second row reads as nothing, not as a crash
  EXPECT_FALSE(StatAt(*eig, 0, 9));
}

TEST_F(ReportReaderTest, MissingMarkEmptyOrMissingFileFailCleanly) {
  EXPECT_FALSE(TXT2STAT(Write("n.OUT", kNormal), "Eigenvalues", 3));
  EXPECT_FALSE(TXT2STAT(Write("empty.OUT", ""), "p-value"));
  EXPECT_FALSE(TXT2STAT((dir_ / "none.OUT").string(), "p-value"));
}

TEST_F(ReportReaderTest, TabsAreNotSeparators) {
  const auto rows = TXT2STAT(Write("tab.OUT", "mark\r\n1\t2  3\r\n"), "mark", 1);
  ASSERT_TRUE(rows);
  ASSERT_EQ((*rows)[0].size(), 2u);
  EXPECT_EQ((*rows)[0][0].Num(), 1.0);  // "1\t2" reads as 1: parsing stops at the tab
  EXPECT_EQ((*rows)[0][1].Num(), 3.0);
}

}  // namespace
}  // namespace kv::stats
