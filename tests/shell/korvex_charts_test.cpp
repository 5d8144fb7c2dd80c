// Charts a person sees, on a virtual X server the test starts itself, with korvex.ini sending workbooks to
// korvex's own chart window: Graphs > Bar Chart on a table shows the chart window with its bars; a
// two-sample t test shows its page and then its error-bar chart, which the page's Graph tab shows too; a
// two-way analysis's grouped error bars on the Graph tab, its buttons' Alt+letters, and the Report viewer's
// Graph tab. Pictures of each stay under the build (testwork/korvex_charts_test/charts-*.png and shots/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/pdf_border.h"
#include "platform/gdi/image.h"
#include "tests/shell/korvex_x.h"

namespace {

namespace fs = std::filesystem;
using kvx::Shell;
using kvx::WaitFor;

class KorvexCharts : public kvx::KorvexDesk {
 protected:
  KorvexCharts() : KorvexDesk("charts-") {}
  void SetUp() override {
    KorvexDesk::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // X numeric, G two groups (TIME and DIED for survival).
    std::string csv = "X,G,TIME,DIED\n";
    const double x[] = {12.6, 10.1, 7.8, 8.0, 10.4, 11.1, 10.0, 7.0, 10.6, 10.4, 12.5, 11.8, 10.4, 11.4, 7.8, 10.2};
    for (int i = 0; i < 16; ++i) {
      std::ostringstream line;
      line << x[i] << "," << (i % 2 ? "b" : "a") << "," << 3 + i * 2 << "," << (i % 3 ? 1 : 0) << "\n";
      csv += line.str();
    }
    kvx::MakeTable(home_, "T.DBF", "X:N:8:2,G:C:4,TIME:N:6:0,DIED:N:2:0", csv);
    std::ofstream(home_ / "korvex.ini") << "[Excel]\r\nViewer=korvex\r\n";
    ASSERT_TRUE(fs::exists(home_ / "T.DBF"));
  }

  void StartKorvex() { Start("T.DBF"); }
  void Key(const std::string& k) { ASSERT_TRUE(kvx::Keys(korvex_, k)) << "korvex stayed busy after " << k; }
  static bool Shown(const std::string& name) { return kvx::Shown(name); }
  // The Statistics (5) or Graphs (7) menu, then the items' letters.
  void Menu(int nRight, std::initializer_list<const char*> keys) {
    Key("F10");
    for (int i = 0; i < nRight; ++i) Key("Right");
    for (const char* k : keys) Key(k);
  }
  // The screen into the test's folder; the picture's pixels of the chart's first series colour.
  long Shot(const std::string& name) {
    const kv::gdi::Image img = kv::gdi::ReadPng(KorvexDesk::Shot(name));
    return std::count(img.px.begin(), img.px.end(), 0x4472C4u);
  }
  // korvex settled with its table, Graphs > Bar Chart of all variables up to the chart window.
  void BarChartOfAllVariables() {
    ASSERT_TRUE(WaitFor([] { return Shown("Korvex for Windows"); })) << "korvex did not show its frame";
    ASSERT_TRUE(kvx::WaitIdle(korvex_)) << "korvex did not settle with its table open";
    Menu(7, {"b"});
    ASSERT_TRUE(WaitFor([] { return Shown("변수 선택"); })) << "the variable dialog did not open";
    Key("Right");  // all variables
    Key("Return");
    ASSERT_TRUE(WaitFor([] { return Shown("Korvex 그래프"); })) << "no chart window";
  }
  // The chart window has the focus once korvex has settled: Enter presses its default button, Exit.
  void CloseChart() {
    ASSERT_TRUE(kvx::WaitIdle(korvex_));
    Key("Return");
    ASSERT_TRUE(WaitFor([] { return !Shown("Korvex 그래프"); })) << "the chart window did not close";
  }
};

TEST_F(KorvexCharts, BarChartAndTTestShowTheirCharts) {
  StartKorvex();
  // Graphs > Bar Chart, all variables: the frequencies of G as bars.
  ASSERT_NO_FATAL_FAILURE(BarChartOfAllVariables());
  EXPECT_TRUE(WaitFor([&] { return Shot("1-bar") > 2000; })) << "no bars drawn";
  CloseChart();

  // Comparison > Two Samples > Two-Sample t Test > Data and Group: X by G.
  Menu(5, {"c", "t", "t", "g"});
  ASSERT_TRUE(WaitFor([] { return Shown("두 집단 비교"); })) << "the t test dialog did not open";
  for (const char* k : {"Down", "Tab", "Down", "Tab", "Down", "Tab", "Down", "Down"}) Key(k);
  Key("Return");
  ASSERT_TRUE(WaitFor([] { return Shown("통계 결과"); })) << "no page";
  ASSERT_TRUE(WaitFor([] { return Shown("Korvex 그래프"); })) << "no error-bar chart after the page";
  EXPECT_TRUE(WaitFor([&] { return Shot("2-ttest") > 0; })) << "no error bars drawn";
  CloseChart();
  // The chart window gone, the report has the keys: Alt+F presses its Find.
  Key("alt+f");
  ASSERT_TRUE(WaitFor([] { return Shown("단어 검색"); })) << "Alt+F on the report did not reach Find";
  ASSERT_TRUE(kvx::EnterInChooser("단어 검색", [] { return !Shown("단어 검색"); })) << "Find did not close";

  // The page's Graph tab, the second tab of the result window's strip (below the frame's menu and tool
  // bar): a click on it shows the same error bars drawn over the window.
  ASSERT_TRUE(kvx::WaitIdle(korvex_));
  const long before = Shot("3-page");
  long graph = before;
  for (int x = 70; x <= 160 && graph < before + 1000; x += 15) {
    Shell("xdotool mousemove " + std::to_string(x) + " 84 click 1 2>/dev/null");
    ASSERT_TRUE(kvx::WaitIdle(korvex_));
    graph = Shot("4-graph-tab");
  }
  EXPECT_GT(graph, before + 1000) << "no error bars on the Graph tab (see charts-4-graph-tab.png)";
}

// A two-way analysis of two variables by group: its chart of each group's means with error bars, on the
// result window's Graph tab with every group's bars; each button of the tab answers its own Alt+letter
// (letters the frame's menu bar does not take); and the Report viewer shows the logged chart again on its
// Graph tab.
TEST_F(KorvexCharts, GroupedErrorBarsTheGraphTabsKeysAndTheLoggedChart) {
  StartKorvex();
  ASSERT_TRUE(WaitFor([] { return Shown("Korvex for Windows"); })) << "korvex did not show its frame";
  ASSERT_TRUE(kvx::WaitIdle(korvex_)) << "korvex did not settle with its table open";

  // Comparison > Many Samples > ANOVA (Two-Way) > Data and One Group: X and TIME by G.
  Menu(5, {"c", "m", "t", "d"});
  ASSERT_TRUE(WaitFor([] { return Shown("반복 측정 변수"); })) << "the two-way dialog did not open";
  Key("Tab");
  Shell("xdotool type --delay 50 'X TIME'");
  Key("Return");
  ASSERT_TRUE(WaitFor([] { return Shown("통계 결과"); })) << "no page";
  ASSERT_TRUE(WaitFor([] { return Shown("Korvex 그래프"); })) << "no chart after the page";
  // Enter sent to the chart window itself (the page may keep the focus here); the keys below go to the
  // frame under the pointer once the chart window has gone.
  ASSERT_TRUE(kvx::EnterInChooser("Korvex 그래프", [] { return !Shown("Korvex 그래프"); })) << "the chart window did not close";

  // The Graph tab: both groups' colours, each drawn as points with their bars.
  ASSERT_TRUE(kvx::WaitIdle(korvex_));
  auto colours = [&](const std::string& name) {
    const std::string file = kvx::Screen("charts-" + name + ".png", kvx::ShotsFolder());
    const kv::gdi::Image img = kv::gdi::ReadPng(file);
    return std::pair<long, long>{std::count(img.px.begin(), img.px.end(), 0x4472C4u), std::count(img.px.begin(), img.px.end(), 0xED7D31u)};
  };
  std::pair<long, long> both{0, 0};
  for (int x = 70; x <= 160 && (both.first < 300 || both.second < 300); x += 15) {
    Shell("xdotool mousemove " + std::to_string(x) + " 84 click 1 2>/dev/null");
    ASSERT_TRUE(kvx::WaitIdle(korvex_));
    both = colours("5-grouped-graph-tab");
  }
  EXPECT_GT(both.first, 300) << "the first group's bars are missing (see charts-5-grouped-graph-tab.png)";
  EXPECT_GT(both.second, 300) << "the second group's bars are missing (see charts-5-grouped-graph-tab.png)";

  // Each Alt+letter reaches its own button, never the menu bar (a menu would be one more window). A button
  // does not answer its own letter while it has the focus (the tab gives it to Options first), so Reset
  // comes before Options.
  const std::string pid = std::to_string(korvex_);
  auto windows = [&] {
    const std::string ids = Shell("xdotool search --onlyvisible --pid " + pid);
    return std::count(ids.begin(), ids.end(), '\n');
  };
  const auto shown = windows();
  struct {
    const char* keys;
    const char* opens;  // the window the button opens ("" none)
  } buttons[] = {{"alt+r", ""}, {"alt+c", "그래프 옵션"}, {"alt+p", "그래프 인쇄"}, {"alt+v", "Graph File"}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.keys);
    Key(b.keys);
    if (*b.opens) {
      const std::string name = b.opens;
      ASSERT_TRUE(WaitFor([&] { return Shown(name); })) << b.keys << " did not press its button";
      // Esc to the dialog itself, again once a second while it stays (a key can reach it before it takes
      // keys).
      const std::string esc = "xdotool search --onlyvisible --name '" + name + "' windowfocus --sync key Escape 2>/dev/null";
      int polls = 0;
      ASSERT_TRUE(WaitFor([&] {
        if (polls++ % 10 == 0) Shell(esc);
        return !Shown(name);
      })) << name << " did not close";
      ASSERT_TRUE(kvx::WaitIdle(korvex_));
    } else {
      EXPECT_EQ(windows(), shown) << b.keys << " opened a menu instead of pressing its button";
    }
  }
  Key("alt+x");
  ASSERT_TRUE(WaitFor([] { return !Shown("통계 결과"); })) << "alt+x did not close the result window";

  // The Report viewer (F9): its Graph tab, below the text, draws the logged chart again.
  Key("F9");
  ASSERT_TRUE(WaitFor([] { return Shown("결과 보기"); })) << "no Report viewer";
  const std::string viewer = Shell("xdotool search --onlyvisible --name '결과 보기' | head -1");
  both = {0, 0};
  for (int x = 250; x <= 330 && (both.first < 100 || both.second < 100); x += 15) {
    Shell("xdotool mousemove --window " + viewer.substr(0, viewer.find('\n')) + " " + std::to_string(x) + " 396 click 1 2>/dev/null");
    ASSERT_TRUE(kvx::WaitIdle(korvex_));
    both = colours("6-viewer-graph-tab");
  }
  EXPECT_GT(both.first, 100) << "the logged chart is not shown (see charts-6-viewer-graph-tab.png)";
  EXPECT_GT(both.second, 100) << "the logged chart lost a group (see charts-6-viewer-graph-tab.png)";
}

// korvex's chart window from the keyboard: each button answers its Alt+letter, also while it has the focus
// itself (the window opens with the focus on First): First shows the first chart again, Save writes the chart
// as a PNG, Print prints it (no print server: the PDF printer, into the home folder) and Exit closes the window.
TEST_F(KorvexCharts, TheChartWindowsButtonsAnswerTheirAltLetters) {
  // Under a window manager, whose title bar the Save dialog must leave room for on the 1280x800 screen.
  if (!StartWindowManager()) std::printf("[  NOTE    ] openbox is not installed: no window manager frames the dialogs\n");
  // Two fields of categories: Graphs > Bar Chart draws one chart of each, with the chooser.
  kvx::MakeTable(home_, "C.DBF", "G:C:4,H:C:4", "G,H\na,x\nb,y\na,z\na,x\nb,x\n");
  ASSERT_TRUE(fs::exists(home_ / "C.DBF"));
  // The print lands in korvex's home folder: no print server answers on this port, so the PDF printer prints.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* cups = std::getenv("CUPS_SERVER");
  const std::string cupsWas = cups ? cups : "";
  setenv("HOME", home_.c_str(), 1);
  setenv("CUPS_SERVER", "127.0.0.1:9", 1);
  Start("C.DBF");
  setenv("HOME", home.c_str(), 1);
  if (cups) setenv("CUPS_SERVER", cupsWas.c_str(), 1);
  else unsetenv("CUPS_SERVER");
  ASSERT_NO_FATAL_FAILURE(BarChartOfAllVariables());
  ASSERT_TRUE(kvx::WaitIdle(korvex_));
  long first = 0;
  ASSERT_TRUE(WaitFor([&] { return (first = Shot("7-keys-first")) > 2000; })) << "no bars drawn";
  // The second chart, picked in the chooser (H: three bars, less blue than G's two).
  const std::string chart = kvx::VisibleWindow("Korvex 그래프");
  Shell("xdotool mousemove --window " + chart + " 40 46 click 1 2>/dev/null");
  ASSERT_TRUE(kvx::WaitIdle(korvex_));
  long second = 0;
  ASSERT_TRUE(WaitFor([&] { return (second = Shot("8-keys-second")) != first && second > 1000; }))
      << "the chooser did not show the second chart";
  Key("alt+f");
  EXPECT_TRUE(WaitFor([&] { return Shot("9-keys-alt-f") == first; })) << "Alt+F did not show the first chart again";

  Key("alt+s");
  ASSERT_EQ(kvx::SaveInChooser(korvex_, "그래프 파일 저장", "keyed", home_ / "keyed.png"), "") << "Alt+S, Save";
  // The desktop may keep the chooser's window, unmapped, after it closed.
  ASSERT_TRUE(WaitFor([] { return kvx::VisibleWindow("그래프 파일 저장").empty(); })) << "the chooser stayed up";
  ASSERT_TRUE(kvx::WaitIdle(korvex_));

  Key("alt+p");
  const fs::path pdf = home_ / "Korvex Chart.pdf";
  EXPECT_TRUE(WaitFor([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; })) << "Alt+P printed nothing";
  ASSERT_TRUE(kvx::WaitIdle(korvex_));
  EXPECT_EQ(kvtest::WordsInBorder(pdf.string(), (home_ / "chart.html").string()), std::vector<std::string>{});

  Key("alt+x");
  EXPECT_TRUE(WaitFor([] { return !Shown("Korvex 그래프"); })) << "Alt+X did not close the chart window";
}

}  // namespace
