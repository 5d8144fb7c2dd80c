// The Report viewer: the run's results listed by title, moving through them, the case-sensitive search,
// saving every result into one text file, and pictures in both languages.
#include <algorithm>

#include "platform/gdi/image.h"
#include "platform/activex/activex.h"
#include "controls/kv95htab.h"
#include "results/charts/graph_settings.h"
#include "results/graph_control.h"
#include "results/log_viewer.h"
#include "tests/results/results_fixture.h"

namespace kv::results::testing {
namespace {

// Builds on ResultsFixture with a three-result log, a script step that checks the open viewer, and
// a reader of the viewer's shown text.
class LogViewerTest : public ResultsFixture {
 protected:
  // Logs three results in order, the second in Korean converted to CP949; the titles read back
  // later have their spaces removed, as in "One-wayANOVA".
  void Log3() {
    SAVERESULTTEXT("  One-way ANOVA\r\n  Mean of A 12.5\r\n  mean of B 14.2\r\n  Mean of C 9.1\r\n");
    SAVERESULTTEXT(kv::sys::Utf8ToCp949("  기술 통계\r\n  평균 3.5\r\n"));
    SAVERESULTTEXT("  Kruskal-Wallis Test\r\n  H = 4.2\r\n");
  }
  // The step ignores the window it is handed and works on ACTIVELOGVIEWER instead; with no active
  // viewer it records a failure, skips f and still returns true.
  static Step Viewer(std::function<void(TLogViewer&)> f) {
    return [f](HWND) {
      TLogViewer* v = ACTIVELOGVIEWER();
      EXPECT_TRUE(v);
      if (v) f(*v);
      return true;
    };
  }
  // The text control holds CP949, so it is converted to UTF-8 before it is compared with this
  // file's literals.
  static std::string Shown(TLogViewer& v) { return kv::sys::Cp949ToUtf8(win::GetWindowText(v.hText())); }
};

// With an empty log VIEWLOG opens no viewer and shows exactly one message box, which the script
// layer captures.
TEST_F(LogViewerTest, WithNothingLoggedItSaysSo) {
  VIEWLOG();
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No statistical result file exists!");
  EXPECT_EQ(boxes[0].caption, "Confirm");
}

TEST_F(LogViewerTest, ListsTheResultsAndMovesThroughThem) {
  Log3();
  std::vector<std::string> shown;
  // Each call records only the first line of the shown text, up to the first CRLF, which is the
  // result's heading.
  auto see = [&] { return Viewer([&](TLogViewer& v) { const std::string t = Shown(v);
    shown.push_back(t.substr(0, t.find("\r\n"))); }); };
  // Traced from the expected list: after 109 the second result shows, after 110 the third, a
  // further 109 stays on the third, 108 goes back to the second and 107 to the first.
  Script({Viewer([](TLogViewer& v) {
            ASSERT_EQ(v.aEntries.size(), 3u);
            EXPECT_EQ(v.aEntries[0].cTitle, "One-wayANOVA");
            EXPECT_EQ(kv::sys::Cp949ToUtf8(v.aEntries[1].cTitle), "기술통계");
            EXPECT_EQ(v.oBrw->aColumns[0]->cHeading, "Title");
            EXPECT_EQ(v.oBrw->CellTextOf(1), "One-wayANOVA");
          }),
          see(), Press(109), see(), Press(110), see(), Press(109), see(), Press(108), see(), Press(107), see(),
          // F9 again while the viewer is open: no second viewer.
          Viewer([](TLogViewer& v) {
            VIEWLOG();
            EXPECT_EQ(ACTIVELOGVIEWER(), &v);
          }),
          Press(106)});
  // The queued steps run inside this VIEWLOG call, so `shown` is complete only after it returns.
  VIEWLOG();
  EXPECT_EQ(shown, (std::vector<std::string>{"  One-way ANOVA", "  기술 통계", "  Kruskal-Wallis Test",
                                             "  Kruskal-Wallis Test", "  기술 통계", "  One-way ANOVA"}));
}

TEST_F(LogViewerTest, SearchIsCaseSensitiveAndNextGoesOn) {
  Log3();
  std::vector<int> lines;
  // Records the viewer's current text line, counted from 0, after each search step.
  auto line = [&] { return Viewer([&](TLogViewer& v) { lines.push_back(v.CurrentTextLine()); }); };
  // Before any search the text field 101 is empty and button 201 is disabled.
  Script({Press(103),
          Look([](HWND d) {
            EXPECT_EQ(ItemText(d, 101), "");
            EXPECT_FALSE(win::IsWindowEnabled(win::GetDlgItem(d, 201))) << "Next waits for a search that found";
          }),
          Type(101, "Mean"), Press(1), line(), Press(103), Press(201), line(),
          // Nothing more: the stop box, and the search dialog closes.
          Press(103), Press(201), line(), Press(106)});
  VIEWLOG();
  EXPECT_EQ(lines, (std::vector<int>{1, 3, 3}));
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Searched string not found");
  EXPECT_EQ(SEARCHLINE({"Mean", "mean"}, "mean", 0), 1) << "with regard to case";
  EXPECT_EQ(SEARCHLINE({"Mean", "mean"}, "  Mean ", 1), -1) << "from the start line on, the text trimmed";
}

TEST_F(LogViewerTest, SaveWritesEveryResultFollowedByTwoLineBreaks) {
  Log3();
  const std::vector<TLogEntry> entries = READLOG();
  std::string want;
  // The saved file must hold every logged text in log order, each followed by CRLF CRLF.
  for (const TLogEntry& e : entries) want += e.cText + "\r\n\r\n";
  struct Case {
    std::optional<std::string> answer;
    std::string file;  // "" when nothing is written
    int beeps;
  } cases[] = {
      {(dir_ / "all").string(), (dir_ / "all.TXT").string(), 0},   // ".TXT" added
      {(dir_ / "all.txt").string(), (dir_ / "all.txt").string(), 0},
      {(dir_ / "*.txt").string(), "", 1},
      {std::nullopt, "", 1},
  };
  // A nullopt answer cancels the file dialog. A wildcard name and a cancel each beep once and
  // write no file, while a name without an extension gets ".TXT" added.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.value_or("(cancel)"));
    const int before = win::script::BeepCount();
    win::script::AnswerFileDialog(c.answer);
    SAVEALL();
    EXPECT_EQ(win::script::BeepCount() - before, c.beeps);
    if (!c.file.empty()) {
      EXPECT_EQ(Slurp(c.file), want);
    }
  }
  // Every file dialog opened is recorded; only the first one's title is checked.
  const auto dialogs = win::script::TakeCommonDialogs();
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs[0].title, "Select text file");
}

// A result logged with a chart shows it again on the viewer's Graph tab, drawn from the log's GRAPH; one
// logged without a chart shows an empty chart there; a run without any chart keeps the one tab.
TEST_F(LogViewerTest, TheGraphTabShowsTheChosenResultsChartFromTheLog) {
  REGISTERGRAPHCONTROL();
  // One series with the values 10.26 and 10 and the plus values 1.52 and 1.4, titled like the
  // first result; the chart checks below read these same numbers back.
  const std::string graph = kv::charts::GRAPHSETTINGS(
      {kv::xbase::Value::Array({kv::xbase::Value::Num(10.26, 2), kv::xbase::Value::Num(10, 2)}),
       kv::xbase::Value::Array({kv::xbase::Value::Num(1.52, 2), kv::xbase::Value::Num(1.4, 2)})},
      109, {"a", "b"}, {"Student's t-test"}, {}, {});
  // The value SAVERESULTTEXT returns ties the graph to the t-test result; the descriptive result
  // logged next has no graph.
  SAVERESULTGRAPH(SAVERESULTTEXT("  Student's t-test\r\n  t = 0.38\r\n"), graph);
  SAVERESULTTEXT("  Descriptive Statistics\r\n  mean 3.5\r\n");
  // Yields an empty TChartData when the ActiveX object is not a TGraphControl, so the no-chart
  // checks get empty fields.
  auto chartOf = [](TLogViewer& v) -> kv::charts::TChartData {
    auto c = std::dynamic_pointer_cast<TGraphControl>(kv::ole::ActiveXControl(v.oChart->hActiveX));
    return c ? c->Chart() : kv::charts::TChartData{};
  };
  const fs::path shot = fs::path(KV_BIN_DIR) / ".." / "testwork" / "log-viewer-graph.png";
  Script({Viewer([&](TLogViewer& v) {
            ASSERT_TRUE(v.oChart && v.oChart->hWnd) << "no Graph tab";
            ASSERT_EQ(v.oPages->aDialogs.size(), 2u);
            const kv::charts::TChartData c = chartOf(v);
            EXPECT_EQ(c.title, "Student's t-test");
            ASSERT_EQ(c.series.size(), 1u);
            EXPECT_EQ(c.series[0].y, (std::vector<double>{10.26, 10}));
            EXPECT_EQ(c.series[0].plus, (std::vector<double>{1.52, 1.4}));
          }),
          Look([&](HWND d) {
            // A click on the strip's second tab, as a person chooses it.
            const HWND strip = win::GetDlgItem(d, 801);
            // Geometry fills aArea. Each area is read as top, left, bottom, right, so the click
            // lands at the centre of the second tab.
            auto tabs = std::dynamic_pointer_cast<kv::controls::Kv95HTab>(kv::classes::OWNDFROMHWND(strip));
            ASSERT_TRUE(tabs);
            tabs->Geometry();
            ASSERT_EQ(tabs->aArea.size(), 2u);
            const auto& a = tabs->aArea[1];
            win::headless::ClickWindow(strip, {(a[1] + a[3]) / 2, (a[0] + a[2]) / 2});
            win::headless::RunUntilIdle();
            ASSERT_EQ(ACTIVELOGVIEWER()->oPages->nOption, 2);
            EXPECT_TRUE(win::headless::DumpPng(d, shot.string()));
            const kv::gdi::Image img = kv::gdi::ReadPng(shot.string());
            // More than 100 pixels of exactly this colour count as a drawn chart.
            EXPECT_GT(std::count(img.px.begin(), img.px.end(), 0x4472C4u), 100) << "no chart drawn in " << shot;
          }),
          Press(109), Viewer([&](TLogViewer& v) {
            // After 109 the second result is current, and it was logged without a graph.
            EXPECT_TRUE(chartOf(v).series.empty()) << "the result without a chart shows none";
            EXPECT_TRUE(chartOf(v).title.empty());
          }),
          Press(107), Viewer([&](TLogViewer& v) { EXPECT_EQ(chartOf(v).series.size(), 1u); }), Press(106)});
  VIEWLOG();
  EXPECT_TRUE(win::script::TakeMessageBoxes().empty());
  // No chart logged: the one tab.
  for (const auto& e : fs::directory_iterator(dir_))
    if (e.path().filename().string().rfind("_tmp_log", 0) == 0) fs::remove(e.path());
  Log3();
  Script({Viewer([](TLogViewer& v) {
            EXPECT_FALSE(v.oChart);
            EXPECT_EQ(v.oPages->aDialogs.size(), 1u);
          }),
          Press(106)});
  VIEWLOG();
}

TEST_F(LogViewerTest, PicturesInBothLanguages) {
  // Language 1 produces the "ko" picture and language 2 the "en" picture.
  for (int lang : {1, 2}) {
    Lang(lang);
    Log3();
    const std::string name = std::string("log-viewer-") + (lang == 1 ? "ko" : "en") + ".png";
    Script({Press(109), Look([&](HWND d) {
              win::headless::RunUntilIdle();
              EXPECT_TRUE(win::headless::DumpPng(d, (fs::path(KV_BIN_DIR) / ".." / "testwork" / name).string()));
            }),
            Press(106)});
    VIEWLOG();
  }
}

}  // namespace
}  // namespace kv::results::testing
