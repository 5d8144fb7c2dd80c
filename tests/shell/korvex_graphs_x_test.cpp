// Every item of the Graphs menu on the korvex that scripts/run builds: the files its targets make (as the
// build's own graph names them) are copied into a fresh program folder, korvex is started from there on a
// virtual X server of the test's own, and each item, answered as a user answers it, ends in korvex's chart
// window or in a message box, never in nothing. Pictures of each item stay beside the test's folder
// (testwork/korvex_graphs_x_test/graphs-*.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/korvex_x.h"

namespace {

namespace fs = std::filesystem;
using kvx::Shell;
using kvx::WaitFor;

// The program folder as scripts/run builds it, copied from this build into `to`: every file under bin/ but
// those that only targets scripts/run does not name make (the build's own graph says which target makes
// which file; what a step writes beside its named output, as the pictures beside korvex.res, comes along).
// "" when done, else why not ("SKIP ..." where this build cannot say).
std::string CopyRunBuild(const fs::path& to) {
  const fs::path build = fs::path(KV_BIN_DIR).parent_path();
  if (!fs::exists(build / "build.ninja") || Shell("command -v ninja").empty()) return "SKIP no Ninja build";
  std::string targets =
      Shell("sed -n 's/.*cmake --build .*--target \\(.*\\)$/\\1/p' '" + std::string(KV_SOURCE_DIR) + "/scripts/run'");
  while (!targets.empty() && targets.back() == '\n') targets.pop_back();
  if (targets.find("korvex") == std::string::npos) return "no --target list with korvex in scripts/run";
  const auto lines = [](const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.insert(l);
    return out;
  };
  const std::set<std::string> made = lines(Shell("ninja -C '" + build.string() + "' -t graph " + targets +
                                                 " 2>/dev/null | sed -n 's/.*label=\"\\(bin\\/[^\"]*\\)\".*/\\1/p'"));
  const std::set<std::string> outputs =
      lines(Shell("ninja -C '" + build.string() + "' -t targets all 2>/dev/null | sed -n 's/^\\(bin\\/[^:]*\\): .*/\\1/p'"));
  if (!made.count("bin/korvex")) return "scripts/run's targets make no bin/korvex here";
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(build / "bin", ec)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), build).string();
    if (outputs.count(rel) && !made.count(rel)) continue;
    fs::create_directories((to / rel).parent_path());
    fs::copy_file(e.path(), to / rel, fs::copy_options::overwrite_existing, ec);
    if (ec) return "cannot copy " + rel + ": " + ec.message();
  }
  return ec ? "cannot read " + (build / "bin").string() + ": " + ec.message() : "";
}

class KorvexGraphsX : public kvx::KorvexDesk {
 protected:
  KorvexGraphsX() : KorvexDesk("graphs-") {}
  void SetUp() override {
    KorvexDesk::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    program_ = fs::current_path() / ("run-build-" + std::to_string(::getpid()));
    fs::remove_all(program_);
    const std::string why = CopyRunBuild(program_);
    if (why.rfind("SKIP ", 0) == 0) GTEST_SKIP() << why.substr(5);
    ASSERT_EQ(why, "");
    // X and Y numeric, G two groups.
    std::string csv = "X,Y,G\n";
    for (int i = 0; i < 12; ++i)
      csv += std::to_string(10 + (7 * i) % 11) + "," + std::to_string(20 + (5 * i) % 9) + "," + (i % 2 ? "b" : "a") + "\n";
    kvx::MakeTable(home_, "T.DBF", "X:N:6:0,Y:N:6:0,G:C:4", csv);
    ASSERT_TRUE(fs::exists(home_ / "T.DBF"));
    // Workbooks go to korvex's own chart window.
    std::ofstream(home_ / "korvex.ini") << "[Excel]\r\nViewer=korvex\r\n";
  }
  void TearDown() override {
    KorvexDesk::TearDown();
    std::error_code ec;
    fs::remove_all(program_, ec);
  }

  // The visible windows of korvex but its frame and `asking` (the item's own dialog), by name.
  std::vector<std::string> Outcome(const std::string& asking) {
    std::istringstream ids(Shell("xdotool search --onlyvisible --pid " + std::to_string(korvex_) + " 2>/dev/null"));
    std::vector<std::string> names;
    for (std::string id; std::getline(ids, id);) {
      std::string name = Shell("xdotool getwindowname " + id + " 2>/dev/null");
      while (!name.empty() && name.back() == '\n') name.pop_back();
      // A window still carrying the program's own name has not been titled (or is being taken down): it
      // is no outcome yet.
      if (!name.empty() && name != "Korvex for Windows" && name != asking && name != "korvex") names.push_back(name);
    }
    return names;
  }
  // A menu of korvex is open: a visible window of its own without a name.
  bool MenuOpen() {
    std::istringstream ids(Shell("xdotool search --onlyvisible --pid " + std::to_string(korvex_) + " 2>/dev/null"));
    for (std::string id; std::getline(ids, id);)
      if (Shell("xdotool getwindowname " + id + " 2>/dev/null").find_first_not_of("\n") == std::string::npos) return true;
    return false;
  }
  // Graphs, the item `down` steps below the menu's top, answered by `answer`; then what it shows: korvex's
  // chart window (true) or a message (false, its title in `box`), each waited for, pictured and closed.
  // Nothing shown is a failure.
  void Item(int down, const std::string& shot, const std::function<void()>& answer, bool& chart, std::string& box) {
    KeysTo("Korvex for Windows", "F10");
    Keys("Right Right Right Right Right Right Right");
    for (int i = 0; i < down; ++i) Keys("Down");
    // Return on the highlighted item, again every two seconds while the menu stays open: the menu may let a
    // key pass, and an item it runs closes it.
    Keys("Return");
    int polls = 0;
    ASSERT_TRUE(WaitFor([&] {
      if (!MenuOpen()) return true;
      if (++polls % 20 == 0) Keys("Return");
      return false;
    }, kLong)) << "the Graphs menu stayed open";
    answer();
    if (HasFatalFailure()) return;
    std::vector<std::string> shown;
    ASSERT_TRUE(WaitFor([&] { return !(shown = Outcome(answering_)).empty() && kvx::WaitIdle(korvex_, 1000); }, kLong))
        << "Graphs item " << down << " showed nothing";
    Shot(shot);
    chart = shown[0].rfind("Korvex 그래프", 0) == 0;
    box = chart ? "" : shown[0];
    // The chart window closes by a click on its Exit, the last of its buttons at its lower right, clicked
    // again every two seconds while the window stays (never a key: the window need not have the focus, and
    // Enter in the table's grid would append a record); a message by Enter.
    if (chart) {
      int polls = 0;
      ASSERT_TRUE(WaitFor([&] {
        if (Outcome(answering_).empty()) return true;
        if (polls++ % 20 == 0) {
          const kvx::TGeometry g = kvx::Geometry(kvx::VisibleWindow(shown[0]));
          if (g.x >= 0)
            Shell("xdotool mousemove --sync " + std::to_string(g.x + g.w - 55) + " " + std::to_string(g.y + g.h - 25) +
                  " click 1 2>/dev/null");
        }
        return false;
      }, kLong)) << shown[0] << " stayed";
    } else {
      ASSERT_TRUE(kvx::EnterInChooser(shown[0], [&] { return Outcome(answering_).empty(); }, kLong)) << shown[0] << " stayed";
    }
    Settle("closing " + shown[0]);
  }
  // The variable dialog of the bar chart, the box plot and the error bars: all variables (its second choice);
  // the pie and line charts', of one variable: the first.
  void Variables(const std::string& keys) {
    answering_ = "변수 선택";
    WaitShown(answering_, "no variable dialog");
    KeysTo(answering_, keys);
  }

  fs::path program_;
  std::string answering_;  // the name of the dialog the item asked with
};

// Each item, as a user answers it, ends in korvex's chart window or a message. The korvex is the one
// scripts/run builds: a chart template or list its targets left out would end an item in silence.
TEST_F(KorvexGraphsX, EveryGraphsItemEndsInAChartOrAMessage) {
  // A workbook with a chart for Graphs > Use, made by kvrun from the same table; a shipped template, which
  // holds a chart with nothing to draw.
  const fs::path made = home_ / "made";
  Shell("cd '" + home_.string() + "' && KORVEX_HOME='" + home_.string() + "' '" + kvx::Bin("kvrun") +
        "' --table T.DBF --key Freq --vars G --lang 1 --charts '" + made.string() + "' </dev/null >/dev/null 2>&1");
  fs::path book;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(made, ec))
    if (e.path().extension() == ".xlsx") book = e.path();
  ASSERT_FALSE(book.empty()) << "kvrun made no workbook";
  // (A copy: the chart builders open the template itself by its name.)
  const fs::path empty = home_ / "empty.xlsx";
  fs::copy_file(program_ / "bin" / "Chart" / "Pie.xlsx", empty);

  const auto dump = [&] { return Shell("'" + kvx::Bin("kvdbf") + "' dump '" + (home_ / "T.DBF").string() + "' 2>&1"); };
  const std::string table = dump();
  Start("T.DBF", false, (program_ / "bin" / "korvex").string());
  WaitShown("Korvex for Windows", "korvex did not show its frame");
  const auto none = [&] { answering_.clear(); };
  const auto use = [&](const fs::path& file) {
    return [&, file] {
      answering_ = "Chart File 선택";
      WaitShown(answering_, "no file chooser");
      ASSERT_TRUE(WaitFor([&] { return kvx::OnScreen(answering_); }, 5000));
      ASSERT_TRUE(kvx::OpenInChooser(korvex_, answering_, file.string(), [&] { return !Shown(answering_); }, kLong))
          << "the chooser stayed";
    };
  };
  const auto all = [&] { Variables("Right Return"); };
  const auto scatter = [&] {
    answering_ = "단순 회귀";
    WaitShown(answering_, "no scatter dialog");
    KeysTo(answering_, "Down Tab Down Down Return");  // X against Y
  };
  struct TCase {
    int down;
    const char* shot;
    std::function<void()> answer;
    bool chart;
    const char* box;  // the message's title when no chart
  } cases[] = {
      {1, "1-chart-wizard", none, true, ""},
      {2, "2-use-a-chart", use(book), true, ""},
      {2, "2-use-no-chart", use(empty), false, "그래프"},
      {3, "3-bar", all, true, ""},
      {4, "4-pie", [&] { Variables("Down Return"); }, true, ""},
      {5, "5-line", [&] { Variables("Down Return"); }, true, ""},
      {6, "6-scatter", scatter, true, ""},
      {7, "7-box-plot", all, true, ""},
      {8, "8-error-bar", all, true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.shot);
    bool chart = false;
    std::string box;
    ASSERT_NO_FATAL_FAILURE(Item(c.down, c.shot, c.answer, chart, box));
    EXPECT_EQ(chart, c.chart) << box;
    EXPECT_EQ(box, c.box);
  }
  // No key of the run went astray into the table.
  EndKorvex();
  EXPECT_EQ(dump(), table);
}

}  // namespace
