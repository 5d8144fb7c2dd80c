// The result page and its writers, the ALIGN cell with Korean (CP949) and English labels, and the SD
// helper. Every case works in its own temporary current folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sys/cp949.h"
#include "platform/xbase/error.h"
#include "stats/core/page.h"

namespace kv::stats {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kv_page_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    SET_OTEMPTXTNIL();
  }
  void TearDown() override {
    SET_OTEMPTXTNIL();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  std::string Cum() const { return (dir_ / "_tmp_prn.OUT").string(); }
  fs::path dir_, old_;
};

TEST_F(PageTest, LinesAreJoinedByCrLfWithoutATrailingOne) {
  TPageSet set = SETPRNTXT(Cum());
  EXPECT_EQ(set.cPageFile, "_TMP____.$$$");
  set.oPage->Add("Title");
  QREPEAT(*set.oPage, 2);
  set.oPage->Add("end");
  set.oPage->Close();
  EXPECT_EQ(Slurp(dir_ / "_TMP____.$$$"), "Title\r\n\r\n\r\nend");
  EXPECT_TRUE(fs::exists(Cum()));
  EXPECT_EQ(GET_OTEMPTXT(), set.oPage);
}

TEST_F(PageTest, TwoProceduresInARow) {
  // The first copies its page into the cumulative file; a result window takes its writer.
  TPageSet a = SETPRNTXT(Cum());
  a.oPage->Add("first page");
  a.oPage->Close();
  SETPRNSCR(*a.oPage, *a.oCum);
  SET_OTEMPTXTNIL();
  // The second finds the page empty, and the cumulative file keeps the first page.
  TPageSet b = SETPRNTXT(Cum());
  b.oPage->Add("second page");
  b.oPage->Close();
  EXPECT_EQ(Slurp(dir_ / "_TMP____.$$$"), "second page");
  EXPECT_EQ(Slurp(Cum()), "first page");
  SETPRNSCR(*b.oPage, *b.oCum);
  EXPECT_EQ(Slurp(Cum()), "first page\r\nsecond page");
}

TEST_F(PageTest, AWriterLeftByAFailedProcedureStillWritesTheNextPage) {
  // Procedure A stops after closing its page, before any window took the writer.
  TPageSet a = SETPRNTXT(Cum());
  a.oPage->Add("half of A");
  a.oPage->Close();
  // Procedure B is handed the same writer; its page must be complete and hold only its own lines.
  TPageSet b = SETPRNTXT(Cum());
  EXPECT_EQ(b.oPage, a.oPage);
  b.oPage->Add("B line 1");
  b.oPage->Add("B line 2");
  EXPECT_EQ(Slurp(dir_ / "_TMP____.$$$"), "B line 1\r\nB line 2");
}

TEST_F(PageTest, APageThatCannotBeCreatedIsARunTimeError) {
  // The cumulative file's folder does not exist: the error object reaches the caller (and, in the
  // program, the global handler), nothing is silently lost.
  try {
    SETPRNTXT((dir_ / "no such folder" / "_tmp_prn.OUT").string());
    FAIL() << "no error raised";
  } catch (const kv::xbase::KvError& e) {
    EXPECT_EQ(e.genCode, kv::xbase::EG_CREATE);
    EXPECT_NE(e.fileName.find("no such folder"), std::string::npos);
  }
}

TEST(Align, EnglishAndKoreanLabels) {
  // "Mean", 6 blanks, 2 blanks, 9 blanks, 1.2346: 27 characters.
  EXPECT_EQ(ALIGN("Mean", kAlignWidth, 1.23456), "Mean" + std::string(17, ' ') + "1.2346");
  EXPECT_EQ(ALIGN("Mean", kAlignWidth, 1.23456).size(), 27u);
  // A Korean label is padded by its CP949 bytes: two per syllable, as wide as two columns.
  const std::string ko = kv::sys::KO("평균");
  ASSERT_EQ(ko.size(), 4u);
  EXPECT_EQ(ALIGN(ko, kAlignWidth, 1.23456), ko + std::string(17, ' ') + "1.2346");
  const std::string sd = kv::sys::KO("표준편차");
  EXPECT_EQ(ALIGN(sd, 12, -0.5, 2, 8, 3), sd + "    " + "  " + "   -0.50" + "   ");
  // Trailing zeros stay; halves round away from zero on the decimal value; -0 prints as 0.
  EXPECT_EQ(ALIGN("", 0, 2.5, 3, 6), "   2.500");
  EXPECT_EQ(ALIGN("", 0, 2.675, 2, 5), "   2.68");
  EXPECT_EQ(ALIGN("", 0, -2.675, 2, 5), "  -2.68");
  EXPECT_EQ(ALIGN("", 0, -0.00001, 2, 5), "   0.00");
  // A rounded text longer than the cell: one blank and the whole text.
  EXPECT_EQ(ALIGN("Sum", 5, 1234567890123.5, 4), "Sum   1234567890123.5000");
  EXPECT_EQ(CenterTitle("Sample Size for Two-Sample t-test"), std::string(20, ' ') + "Sample Size for Two-Sample t-test");
}

// A number the user typed or a field holds, as written: no decimals when whole, at most 8, and none of the
// double's binary expansion (a value near 1e12 read from a field printed 1000000000000.34997559).
TEST(PageHelpers, TypedNumbersAsWritten) {
  EXPECT_EQ(TYPEDNUM(20), "20");
  EXPECT_EQ(TYPEDNUM(-300), "-300");
  EXPECT_EQ(TYPEDNUM(2.5), "2.5");
  EXPECT_EQ(TYPEDNUM(0.1 + 0.2), "0.3");
  EXPECT_EQ(TYPEDNUM(1.0 / 3), "0.33333333");
  EXPECT_EQ(TYPEDNUM(1000000000000.35), "1000000000000.35");
  EXPECT_EQ(TYPEDNUM(-999999999999.76), "-999999999999.76");
  EXPECT_EQ(TYPEDNUM(0), "0");
}

TEST(PageHelpers, SampleStandardDeviation) {
  EXPECT_NEAR(ARRAY2STAT({2, 4, 4, 4, 5, 5, 7, 9}), 2.138089935, 1e-9);  // R: sd(c(2, 4, 4, 4, 5, 5, 7, 9))
  EXPECT_EQ(ARRAY2STAT({3}), 0.0);  // one value: the divisions by zero yield 0
  EXPECT_EQ(ARRAY2STAT({}), 0.0);
}

}  // namespace
}  // namespace kv::stats
