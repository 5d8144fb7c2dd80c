// The one-way analysis of variance's chart, on a virtual X server the test starts itself, with korvex.ini
// sending workbooks to korvex's own chart window: Statistics > Comparison > Many Samples > ANOVA (One-Way)
// > Data and Group, the groups chosen by double-clicking them in the dialog's list, shows the page and then
// each group's mean with its 95 % interval in the chart window. Every step waits for what the screen shows.
// Screenshots stay under the build's testwork folder (testwork/korvex_anova_chart_test/shots/anova-*.png).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/gdi/image.h"
#include "tests/shell/korvex_x.h"

namespace {

namespace fs = std::filesystem;
using kvx::Shell;
using kvx::WaitFor;

constexpr std::uint32_t kFirstSeries = 0x4472C4;  // the chart renderer's colour of the first series

class KorvexAnovaChart : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string m = kvx::Missing({"Xvfb", "xdotool", "import"}); !m.empty()) GTEST_SKIP() << "needs " << m;
    // X numeric, G three groups of eight.
    desk_ = kvx::StartChartDesk("ANOVA.DBF", "X:N:8:2,G:C:4",
                                "X,G\n10.19,A\n12.50,A\n8.14,A\n11.98,A\n9.48,A\n9.48,A\n13.80,A\n10.32,A\n"
                                "11.91,B\n13.46,B\n14.25,B\n11.94,B\n13.18,B\n10.05,B\n11.27,B\n12.84,B\n"
                                "14.49,C\n12.61,C\n11.25,C\n13.98,C\n15.02,C\n12.22,C\n14.07,C\n13.42,C\n");
    ASSERT_EQ(desk_.error, "");
    shots_ = kvx::ShotsFolder();
  }
  void TearDown() override {
    kvx::KillKorvex(korvex_);
    kvx::StopChartDesk(desk_, HasFailure());
  }

  static std::string Window(const std::string& name) { return kvx::VisibleWindow(name); }
  void Key(const std::string& k) { ASSERT_TRUE(kvx::Keys(korvex_, k)) << "korvex stayed busy after " << k; }
  // The top left corner of the window named (-1, -1: none).
  static std::pair<int, int> Origin(const std::string& name) {
    const kvx::TGeometry g = kvx::Geometry(Window(name));
    return {g.x, g.y};
  }
  void ClickIn(const std::string& name, int dx, int dy, int clicks = 1) {
    ASSERT_EQ(kvx::ClickIn(korvex_, name, dx, dy, clicks), "");
  }
  // The dark (text) pixels of a rectangle inside the window named, on the screen now.
  long DarkIn(const std::string& name, int dx, int dy, int w, int h) {
    const auto [x, y] = Origin(name);
    const kv::gdi::Image img = kv::gdi::ReadPng(kvx::Screen("anova-now.png"));
    long n = 0;
    for (int j = y + dy; j < y + dy + h; ++j)
      for (int i = x + dx; i < x + dx + w; ++i) n += img.Inside(i, j) && (img.At(i, j) & 0xFFFFFF) < 0x404040;
    return n;
  }
  // The screen (kept as shots/anova-NAME.png) and the count of the first series' pixels on it.
  long Shot(const std::string& name) {
    const kv::gdi::Image img = kv::gdi::ReadPng(kvx::Screen("anova-" + name + ".png", shots_));
    return std::count(img.px.begin(), img.px.end(), kFirstSeries);
  }

  kvx::TChartDesk desk_;
  fs::path shots_;
  pid_t korvex_ = -1;
};

TEST_F(KorvexAnovaChart, GroupedAnovaShowsItsPageThenTheMeansWithTheirIntervals) {
  korvex_ = kvx::StartKorvex(desk_.home.string(), "ANOVA.DBF");
  ASSERT_TRUE(WaitFor([] { return !Window("^Korvex for Windows").empty(); }, 30000)) << "no frame";
  ASSERT_TRUE(kvx::WaitIdle(korvex_, 30000));
  // Statistics (the sixth menu) > Comparison > Many Samples > ANOVA (One-Way) > Data and Group.
  // One key at a time, each after korvex has done what the last one started (a menu opened).
  for (const char* k : {"F10", "Right", "Right", "Right", "Right", "Right", "c", "m", "o", "g"}) Key(k);
  ASSERT_TRUE(WaitFor([] { return !Window("집단 선택").empty(); }, 30000)) << "the group dialog did not open";
  ASSERT_TRUE(kvx::WaitIdle(korvex_, 30000));
  // X and G stand chosen; a double click on each of A, B and C in the group list puts it into the groups'
  // entry (empty as the dialog opens), then OK.
  ASSERT_EQ(DarkIn("집단 선택", 124, 84, 210, 12), 0) << "the groups' entry is not empty as the dialog opens";
  for (int dy : {116, 130, 145}) ClickIn("집단 선택", 136, dy, 2);
  Shot("1-groups");
  ASSERT_GT(DarkIn("집단 선택", 124, 84, 210, 12), 20) << "the double clicks put no group into the entry";
  ClickIn("집단 선택", 137, 241);
  ASSERT_TRUE(WaitFor([] { return !Window("통계 결과").empty(); }, 60000)) << "no page";
  ASSERT_TRUE(WaitFor([] { return !Window("^Korvex 그래프").empty(); }, 60000)) << "no chart after the page";
  ASSERT_TRUE(kvx::WaitIdle(korvex_, 30000));
  long bars = 0;
  EXPECT_TRUE(WaitFor([&] { return (bars = Shot("2-chart")) > 300; }))
      << "no error bars in the chart window (see shots/anova-2-chart.png): " << bars;
}

}  // namespace
