// A survival analysis's chart, on a virtual X server the test starts itself, with korvex.ini sending
// workbooks to korvex's own chart window: Statistics > Survival Analysis > Kaplan-Meier on a table of
// times and outcomes shows its page and then the Kaplan-Meier steps in the chart window; made larger,
// the window draws the steps over its new size. Every step waits for what the screen shows (never for the
// clock alone) and gives the window it types into the focus first. Screenshots stay under the build's
// testwork folder (testwork/korvex_survival_chart_test/shots/km-*.png).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "platform/gdi/image.h"
#include "tests/shell/korvex_x.h"

namespace {

namespace fs = std::filesystem;
using kvx::Shell;

constexpr std::uint32_t kFirstSeries = 0x4472C4;  // the chart renderer's colour of the first series

class KorvexSurvivalChart : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string m = kvx::Missing({"Xvfb", "xdotool", "import"}); !m.empty()) GTEST_SKIP() << "needs " << m;
    // Sixteen patients: TIME in months, DIED "D" (died) or "C" (censored).
    std::string csv = "TIME,DIED\n";
    for (int i = 0; i < 16; ++i) csv += std::to_string(3 + 2 * i) + "," + (i % 3 ? "D" : "C") + "\n";
    desk_ = kvx::StartChartDesk("T.DBF", "TIME:N:6:0,DIED:C:1", csv);
    ASSERT_EQ(desk_.error, "");
    shots_ = kvx::ShotsFolder();
  }
  void TearDown() override {
    kvx::KillKorvex(korvex_);
    kvx::StopChartDesk(desk_, HasFailure());
  }

  static std::string X(const std::string& args) { return Shell(args + " 2>/dev/null"); }
  // The id of the visible window whose name matches, "" when none.
  static std::string Window(const std::string& name) { return kvx::VisibleWindow(name); }
  // Keys to the window named, given the focus first; korvex has done what they started before the next.
  void Keys(const std::string& window, const std::string& keys) {
    const std::string id = Window(window);
    ASSERT_FALSE(id.empty()) << "no window " << window;
    X("xdotool windowfocus --sync " + id);
    std::istringstream each(keys);
    for (std::string k; each >> k;) ASSERT_TRUE(kvx::Keys(korvex_, k)) << "korvex stayed busy after " << k;
  }
  // The screen (kept as shots/km-NAME.png) and the count of the first series' pixels inside a window.
  long Shot(const std::string& name, const std::string& window) {
    const kv::gdi::Image img = kv::gdi::ReadPng(kvx::Screen("km-" + name + ".png", shots_));
    const kvx::TGeometry g = kvx::Geometry(Window(window));
    if (g.x < 0) return -1;
    long n = 0;
    for (int j = std::max(0, g.y); j < std::min(img.height, g.y + g.h); ++j)
      for (int i = std::max(0, g.x); i < std::min(img.width, g.x + g.w); ++i) n += (img.At(i, j) & 0xFFFFFF) == kFirstSeries;
    return n;
  }

  kvx::TChartDesk desk_;
  fs::path shots_;
  pid_t korvex_ = -1;
};

TEST_F(KorvexSurvivalChart, KaplanMeierShowsItsPageThenItsStepsAtAnySize) {
  korvex_ = kvx::StartKorvex(desk_.home.string(), "T.DBF");
  ASSERT_TRUE(kvx::WaitFor([] { return !Window("^Korvex for Windows").empty(); }, 30000)) << "no frame";
  ASSERT_TRUE(kvx::WaitIdle(korvex_, 30000));
  // Statistics (the sixth menu) > Survival Analysis > Kaplan-Meier.
  Keys("^Korvex for Windows", "F10 Right Right Right Right Right s k");
  ASSERT_TRUE(kvx::WaitFor([] { return !Window("Kaplan-Meier").empty(); })) << "no Kaplan-Meier dialog";
  // TIME as the time, DIED as the outcome with "D" (the second of C, D) as the event, no groups; OK.
  Keys("Kaplan-Meier", "Down Tab Tab Down Tab Down Down Return");
  ASSERT_TRUE(kvx::WaitFor([] { return !Window("통계 결과").empty(); }, 30000)) << "no page";
  ASSERT_TRUE(kvx::WaitFor([] { return !Window("^Korvex 그래프").empty(); }, 30000)) << "no chart after the page";
  ASSERT_TRUE(kvx::WaitIdle(korvex_));
  long steps = 0;
  ASSERT_TRUE(kvx::WaitFor([&] { return (steps = Shot("1-steps", "^Korvex 그래프")) > 300; }))
      << "no Kaplan-Meier steps in the chart window (see shots/km-1-steps.png): " << steps;

  // Larger: the steps are drawn again over the new size (more of the line's pixels).
  X("xdotool windowmove " + Window("^Korvex 그래프") + " 0 0 windowsize " + Window("^Korvex 그래프") + " 1100 740");
  long larger = 0;
  EXPECT_TRUE(kvx::WaitFor([&] {
    kvx::WaitIdle(korvex_);
    return (larger = Shot("2-larger", "^Korvex 그래프")) > steps * 3 / 2;
  })) << "the chart kept its size (see shots/km-2-larger.png): " << steps << " then " << larger;
}

}  // namespace
