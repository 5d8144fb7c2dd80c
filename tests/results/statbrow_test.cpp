// The field statistics dialog: its rows, Print with and without entries, and a picture; the fixed names
// and control ids of every dialog of the result windows.
#include "results/statbrow.h"
#include "tests/results/results_fixture.h"

namespace kv::results::testing {
namespace {

class StatBrowTest : public ResultsFixture {};

TEST_F(StatBrowTest, RowsFollowTheirPictures) {
  const TFieldStat s{"WEIGHT", 1234567, -3.456, 1234567.891, 98765432.1, 12.345, 0.005};
  EXPECT_EQ(STATROW(3, s), (std::vector<std::string>{"3", "WEIGHT", "  1,234,567", "           -3.46",
                                                     "    1,234,567.89", "   98,765,432.10", "           12.35",
                                                     "            0.01", ""}));
  EXPECT_EQ(STATHEADINGS()[5], "Sum");
  Lang(1);
  EXPECT_EQ(kv::sys::Cp949ToUtf8(STATHEADINGS()[5]), "합  계");
}

TEST_F(StatBrowTest, PrintNeedsEntries) {
  Script({Press(210), Press(240)});
  const int beeps = win::script::BeepCount();
  STATBROW({}, "Field statistics");
  EXPECT_EQ(win::script::BeepCount() - beeps, 1);
  EXPECT_EQ(TAKENOTICES(), (std::vector<std::string>{"Empty file, nothing to print"}));
  EXPECT_TRUE(TAKEPRINTJOBS().empty());
  const std::vector<TFieldStat> stats = {{"AGE", 10, 21, 64, 420, 42, 12.5}, {"WEIGHT", 9, 50, 90, 630, 70, 11}};
  Script({Look([&](HWND d) {
            EXPECT_EQ(kv::sys::Cp949ToUtf8(win::GetWindowText(d)), "Field statistics");
            win::headless::RunUntilIdle();
            EXPECT_TRUE(win::headless::DumpPng(d, (fs::path(KV_BIN_DIR) / ".." / "testwork" / "statbrow-en.png").string()));
          }),
          Press(210), Press(240)});
  STATBROW(stats, "Field statistics");
  const auto jobs = TAKEPRINTJOBS();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].cTitle, "Field statistics");
  EXPECT_EQ(jobs[0].aLines.size(), 2u);
}

TEST_F(StatBrowTest, EveryDialogHasItsFixedIds) {
  const auto* m = win::FindResourceModule({});
  ASSERT_TRUE(m);
  const std::vector<std::string> missing = win::CheckFixedIds(
      *m, {{"D_Result", {101}},
           {"D_ReStat", {103, 104, 105, 106}},
           {"FindText", {101, 102, 1, 2}},
           {"DLG_PRINTOUT", {101, 102, 103, 1, 2}},
           {"DLG_PRINTOUT_2", {101, 102, 103, 104, 1, 2}},
           {"ViewStat", {103, 104, 105, 106, 107, 108, 109, 110, 301, 801, 1000}},
           {"VIEWSTAT_1", {101}},
           {"D_FIND", {101, 1, 201, 2}},
           {"STATRESULT", {108, 210, 240}},
           {"Txt2Txt", {120, 121, 10, 1, 2}}});
  EXPECT_TRUE(missing.empty()) << missing.front();
}

}  // namespace
}  // namespace kv::results::testing
