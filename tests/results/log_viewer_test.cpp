// The Report viewer: the run's results listed by title, moving through them, the case-sensitive search,
// saving every result into one text file, and pictures in both languages.
#include "results/log_viewer.h"
#include "tests/results/results_fixture.h"

namespace kv::results::testing {
namespace {

class LogViewerTest : public ResultsFixture {
 protected:
  void Log3() {
    SAVERESULTTEXT("  One-way ANOVA\r\n  Mean of A 12.5\r\n  mean of B 14.2\r\n  Mean of C 9.1\r\n");
    SAVERESULTTEXT(kv::sys::Utf8ToCp949("  기술 통계\r\n  평균 3.5\r\n"));
    SAVERESULTTEXT("  Kruskal-Wallis Test\r\n  H = 4.2\r\n");
  }
  static Step Viewer(std::function<void(TLogViewer&)> f) {
    return [f](HWND) {
      TLogViewer* v = ACTIVELOGVIEWER();
      EXPECT_TRUE(v);
      if (v) f(*v);
      return true;
    };
  }
  static std::string Shown(TLogViewer& v) { return kv::sys::Cp949ToUtf8(win::GetWindowText(v.hText())); }
};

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
  auto see = [&] { return Viewer([&](TLogViewer& v) { const std::string t = Shown(v);
    shown.push_back(t.substr(0, t.find("\r\n"))); }); };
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
  VIEWLOG();
  EXPECT_EQ(shown, (std::vector<std::string>{"  One-way ANOVA", "  기술 통계", "  Kruskal-Wallis Test",
                                             "  Kruskal-Wallis Test", "  기술 통계", "  One-way ANOVA"}));
}

TEST_F(LogViewerTest, SearchIsCaseSensitiveAndNextGoesOn) {
  Log3();
  std::vector<int> lines;
  auto line = [&] { return Viewer([&](TLogViewer& v) { lines.push_back(v.CurrentTextLine()); }); };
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
  const auto dialogs = win::script::TakeCommonDialogs();
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs[0].title, "Select text file");
}

TEST_F(LogViewerTest, PicturesInBothLanguages) {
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
