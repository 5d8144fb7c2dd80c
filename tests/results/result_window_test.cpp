// The result window: the page in its grid, the log entry made as it opens, Find and Find next, Save as
// CP949 text, Print reaching its seam, and pictures in both languages.
#include "golden_png.h"
#include "results/chart_window.h"
#include "results/result_log.h"
#include "results/txt2txt.h"
#include "tests/results/results_fixture.h"

namespace kv::results::testing {
namespace {

const std::vector<std::string> kPage = {
    "                          One-way ANOVA",
    "",
    "  Group      Number      Mean      S.D.",
    "  A              10     12.50      1.20",
    "  B              10     14.25      2.05",
    "  집단 평균과 분산분석표",
    "  mean square    3.10   (Mean of B higher)",
    "",
};

namespace cls = kv::classes;

class ResultWindowTest : public ResultsFixture {};

TEST_F(ResultWindowTest, ShowsThePageFromItsOwnCopyAndLogsItOnce) {
  const std::string page = Page(kPage);
  const std::string bytes = Slurp(page);
  auto r = TResult::New(page);
  ASSERT_TRUE(r);
  fs::remove(page);  // the procedure erases its page as soon as the window is open
  win::headless::RunUntilIdle();
  EXPECT_EQ(kv::sys::Cp949ToUtf8(win::GetWindowText(r->oWnd->hWnd)), "Statistical Result");
  ASSERT_TRUE(r->oBrwStat);
  EXPECT_EQ(r->oBrwStat->aColumns[0]->cHeading, "One-way ANOVA") << "the trimmed first line heads the column";
  EXPECT_EQ(r->oBrwStat->LogicLen(), static_cast<long long>(kPage.size()));
  r->GoLine(4);
  EXPECT_EQ(r->oBrwStat->CellTextOf(1), "    A              10     12.50      1.20") << "two blanks, then the line";
  EXPECT_EQ(Slurp(r->cTxtFile), bytes) << "the window's copy holds the page byte for byte";
  const std::vector<TLogEntry> log = READLOG();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(r->nRecStat, 1);
  EXPECT_EQ(log[0].cTitle, "One-wayANOVA");
  EXPECT_EQ(log[0].cText, bytes);
  // Exit: the copy goes, the log keeps the result.
  const std::string copy = r->cTxtFile;
  r->Exit();
  win::headless::RunUntilIdle();
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(RESULTWINDOWS().empty());
  EXPECT_EQ(READLOG().size(), 1u);
}

// In the frame: the report grid has the focus once the window is up, also when the opening left it on the
// page's first button; a chart window shown after the page keeps the focus (the settling passes it by) and
// the report has it again when the chart window goes.
TEST_F(ResultWindowTest, TheGridHasTheFocusOnceUpButTakesItFromNoChartWindowShownAfter) {
  cls::TMdiFrame::Args fa;
  fa.nRight = 799, fa.nBottom = 599, fa.cTitle = "Korvex";
  auto frame = cls::TMdiFrame::New(fa);
  win::ShowWindow(frame->hWnd, win::SW_SHOWNORMAL);
  SETRESULTFRAME([frame] { return frame; });
  auto settle = [] {
    win::headless::RunUntilIdle();
    win::headless::AdvanceTime(300);
    win::headless::RunUntilIdle();
  };

  auto r = TResult::New(Page(kPage));
  ASSERT_TRUE(r && r->oBrwStat);
  win::SetFocus(FindItem(r->oWnd->hWnd, 103));
  settle();
  EXPECT_EQ(win::GetFocus(), r->oBrwStat->hWnd) << "the grid has not the focus once the window is up";

  auto again = TResult::New(Page(kPage, "again.OUT"));
  ASSERT_TRUE(again && again->oBrwStat);
  kv::charts::TChartData c;
  c.categories = {"a", "b"};
  c.series = {kv::charts::TSeriesData{}};
  c.series[0].y = {1, 2};
  SHOWCHARTS({c}, "t");
  settle();
  ASSERT_EQ(CHARTWINDOWS().size(), 1u);
  EXPECT_EQ(win::GetActiveWindow(), CHARTWINDOWS().front()) << "the page took the focus from its chart window";
  CLOSECHARTWINDOWS();
  win::SetActiveWindow(frame->hWnd);  // the desktop's part when the window in front goes
  win::headless::RunUntilIdle();
  EXPECT_EQ(win::GetFocus(), again->oBrwStat->hWnd) << "the report has not the focus after its chart window";

  for (auto& w : RESULTWINDOWS())
    if (w->oWnd && w->oWnd->hWnd) w->oWnd->End();
  frame->End();
  SETRESULTFRAME({});
}

TEST_F(ResultWindowTest, AMissingPageOpensNothingAndSaysSo) {
  EXPECT_FALSE(TResult::New((dir_ / "nothing.OUT").string()));
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No statistical result file exists!");
  EXPECT_EQ(boxes[0].caption, "Confirm");
  EXPECT_FALSE(LOGEXISTS());
}

TEST_F(ResultWindowTest, FindIsCaseBlindRemembersItsTextAndFindNextGoesOn) {
  auto r = TResult::New(Page(kPage));
  ASSERT_TRUE(r);
  win::headless::RunUntilIdle();
  struct Case {
    std::vector<Step> steps;
    long long line;           // the grid's line afterwards
    std::string remembered;   // the search text kept for the next Find
    std::vector<std::string> notices;
  };
  const std::vector<Case> cases = {
      {{Type(101, "MEAN"), Press(1)}, 3, "MEAN", {}},
      // The dialog opens with the remembered text; Find next forgets it and goes on from the current line.
      {{Look([](HWND d) { EXPECT_EQ(ItemText(d, 101), "MEAN"); }), Press(102)}, 7, "", {}},
      // Find next needs a text in the entry; it goes on with the last search, from the current line.
      {{Type(101, "x"), Press(102)}, 7, "", {"No more text found!"}},
      {{Type(101, "분산분석"), Press(1)}, 6, "분산분석", {}},
      {{Type(101, "median"), Press(1)}, 6, "", {"No text found meeting the condition!"}},
      {{Look([](HWND d) { EXPECT_EQ(ItemText(d, 101), ""); }), Key(win::VK_ESCAPE)}, 6, "", {}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Script(cases[i].steps);
    r->Find();
    win::headless::RunUntilIdle();
    EXPECT_EQ(r->CurrentLine(), cases[i].line);
    EXPECT_EQ(kv::sys::Cp949ToUtf8(LASTFINDTEXT()), cases[i].remembered);
    std::vector<std::string> notices;
    for (const std::string& n : TAKENOTICES()) notices.push_back(kv::sys::Cp949ToUtf8(n));
    EXPECT_EQ(notices, cases[i].notices);
  }
}

// In English the Find and Save dialogs show no Korean text: the caption, the labels and the buttons.
TEST_F(ResultWindowTest, FindAndSaveDialogsSpeakEnglishInEnglish) {
  auto r = TResult::New(Page(kPage));
  ASSERT_TRUE(r);
  win::headless::RunUntilIdle();
  const auto korean = [](HWND d) {
    std::vector<std::string> found;
    const auto check = [&](HWND h) {
      const std::string t = win::GetWindowText(h);
      if (std::any_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        found.push_back(kv::sys::Cp949ToUtf8(t));
    };
    check(d);
    for (HWND c = win::GetWindow(d, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT)) check(c);
    return found;
  };
  const std::vector<std::pair<const char*, std::function<void()>>> dialogs = {
      {"Find", [&] { r->Find(); }}, {"Save", [&] { r->Save(); }}};
  for (const auto& [name, open] : dialogs) {
    SCOPED_TRACE(name);
    bool looked = false;
    Script({Look([&](HWND d) {
              looked = true;
              EXPECT_EQ(korean(d), std::vector<std::string>{});
            }),
            Key(win::VK_ESCAPE)});
    open();
    win::headless::RunUntilIdle();
    EXPECT_TRUE(looked);
  }
}

TEST_F(ResultWindowTest, CaseBlindSearchNeverMatchesInsideADoubleByteCharacter) {
  // "갱" is 0xB0 0xBB and "걁" 0x81 0x61: a trail byte in the range of the Latin letters must not match "A".
  const std::vector<std::string> lines = {kv::sys::Cp949ToUtf8("\x81\x61"), "xa"};
  std::vector<std::string> cp;
  for (const auto& l : lines) cp.push_back(kv::sys::Utf8ToCp949(l));
  EXPECT_EQ(FINDLINE(cp, "A", 1), 2);
  EXPECT_EQ(FINDLINE(cp, kv::sys::Utf8ToCp949(lines[0]), 1), 1);
  EXPECT_EQ(FINDLINE(cp, "  xA  ", 1), 2) << "the text is trimmed";
}

TEST_F(ResultWindowTest, SaveWritesThePageAsCp949Text) {
  const std::string page = Page(kPage);
  const std::string bytes = Slurp(page);
  auto r = TResult::New(page);
  ASSERT_TRUE(r);
  win::headless::RunUntilIdle();
  // A bare name goes to the data folder with ".TXT" added.
  Script({Type(120, "anova"), Press(1)});
  r->Save();
  win::headless::RunUntilIdle();
  const fs::path saved = dir_ / "anova.TXT";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(Slurp(saved.string()), bytes);
  EXPECT_NE(bytes.find("\xC1\xFD\xB4\xDC"), std::string::npos) << "집단 is written in CP949";
  // An existing file: No to the question keeps it; an empty name is refused.
  std::ofstream(saved) << "keep";
  win::script::AnswerMessageBox(win::IDNO);
  Script({Type(120, "anova"), Press(1), Press(2)});  // refused: the dialog stays until Cancel
  r->Save();
  win::headless::RunUntilIdle();
  EXPECT_EQ(Slurp(saved.string()), "keep");
  auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Export Output File");
  EXPECT_NE(boxes[0].text.find(" already exists!\r\nOverwrite?"), std::string::npos);
  Script({Press(1), Press(2)});
  r->Save();
  win::headless::RunUntilIdle();
  boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Please enter a File Name!");
}

TEST_F(ResultWindowTest, PrintHandsThePageToThePrinterSeam) {
  auto r = TResult::New(Page(kPage));
  ASSERT_TRUE(r);
  r->Print();
  const auto jobs = TAKEPRINTJOBS();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].cSource, "result");
  EXPECT_EQ(jobs[0].cTitle, "Statistical Result");
  EXPECT_EQ(jobs[0].aLines.size(), kPage.size());
}

TEST_F(ResultWindowTest, PicturesInBothLanguages) {
  for (int lang : {1, 2}) {
    Lang(lang);
    auto r = TResult::New(Page(kPage));
    ASSERT_TRUE(r);
    win::headless::RunUntilIdle();
    const std::string name = std::string("result-window-") + (lang == 1 ? "ko" : "en") + ".png";
    EXPECT_TRUE(win::headless::DumpPng(r->oWnd->hWnd, (fs::path(KV_BIN_DIR) / ".." / "testwork" / name).string()));
    r->Exit();
    win::headless::RunUntilIdle();
  }
}

}  // namespace
}  // namespace kv::results::testing

#include "tests/results/print_fixture.h"

namespace kv::results::testing {
namespace {

// Two summary tables of the kind 1 (number, minimum, maximum, median, average, S.D.); one figure blank.
std::vector<TSummTable> SummTables() {
  using V = kv::xbase::Value;
  TSummTable a;
  a.cTitle = "Table A";
  a.aNames = {"AGE", "WEIGHT"};
  a.aValues = {{V::Num(10, 4), V::Num(21, 4), V::Num(64, 4), V::Num(40.5, 4), V::Num(41.25, 4), V::Num(12.3456, 4)},
               {V::Num(9, 4), V::Num(50.5, 4), V::Num(92, 4), V::Num(70, 4), V(), V::Num(11, 4)}};
  TSummTable b;
  b.cTitle = "Table B";
  b.aNames = {"HEIGHT"};
  b.aValues = {{V::Num(10, 4), V::Num(150, 4), V::Num(190, 4), V::Num(171, 4), V::Num(170.5, 4), V::Num(9.75, 4)}};
  return {a, b};
}

class SummaryTest : public PrintFixture {};

TEST_F(SummaryTest, TheSummaryTabShowsChoosesSavesAndPrintsItsTablesKeepingBlanks) {
  auto r = TResult::New(Page(kPage), SummTables(), 1);
  ASSERT_TRUE(r);
  win::headless::RunUntilIdle();
  ASSERT_TRUE(r->oFold);
  ASSERT_EQ(r->oFold->aDialogs.size(), 2u);
  EXPECT_EQ(r->oFold->aDialogNames[1], "D_ReSumm2") << "several tables: the page with the chooser";
  EXPECT_FALSE(r->lOnlyFirstTab);
  ASSERT_TRUE(r->oSumm && r->oSummLbx);
  std::vector<std::string> heads;
  for (const auto& c : r->oSumm->aColumns) heads.push_back(c->cHeading);
  EXPECT_EQ(heads, (std::vector<std::string>{"No.", "Name", "Number", "Minimum", "Maximum", "Median", "Average", "S.D."}));
  EXPECT_EQ(r->nSumm, 1u);
  EXPECT_EQ(r->oSumm->LogicLen(), 2);
  r->oSumm->GoDown();
  EXPECT_EQ(r->oSumm->CellTextOf(2), "WEIGHT");
  EXPECT_EQ(r->oSumm->CellTextOf(4), "50.5000");
  EXPECT_EQ(r->oSumm->CellTextOf(7), "") << "a blank figure shows blank";
  EXPECT_EQ(win::GetDlgItemText(r->oSummPage->hWnd, 107), "Table A");

  // The chooser's second line shows the second table.
  r->oSummLbx->GoDown();
  win::headless::RunUntilIdle();
  EXPECT_EQ(r->nSumm, 2u);
  EXPECT_EQ(r->oSumm->LogicLen(), 1);
  EXPECT_EQ(r->oSumm->CellTextOf(2), "HEIGHT");
  EXPECT_EQ(win::GetDlgItemText(r->oSummPage->hWnd, 107), "Table B");

  // Save hands the table shown over, by column, the blank kept blank.
  const TSummMatrix m = r->aData2Mtx(1);
  EXPECT_EQ(m.aRows, (std::vector<std::string>{"AGE", "WEIGHT"}));
  ASSERT_EQ(m.aValues.size(), 6u);
  EXPECT_EQ(m.aValues[1][1].Num(), 50.5);
  EXPECT_TRUE(m.aValues[4][1].IsNil() || SUMMTEXT(m.aValues[4][1]).empty());
  win::SendMessage(r->oSummPage->hWnd, win::WM_COMMAND, 105, win::ToLParam(win::GetDlgItem(r->oSummPage->hWnd, 105)));
  win::headless::RunUntilIdle();
  const auto saves = TAKESUMMSAVES();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].cTitle, "Table B");

  // Print All: both tables in one previewed report, each headed by its title.
  PPrinter shown;
  SETPREVIEWER([&](const PPrinter& p) { shown = p; });
  r->Report2();
  SETPREVIEWER(nullptr);
  ASSERT_TRUE(shown);
  ASSERT_TRUE(shown->PrintPass(1));
  shown->End(true);
  ASSERT_EQ(Pdfs().size(), 1u);
  const std::vector<std::string> pages = PdfPages(Pdfs()[0]);
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string> lines = NonEmptyLines(pages[0]);
  auto has = [&](const std::string& want) { return std::find(lines.begin(), lines.end(), want) != lines.end(); };
  EXPECT_TRUE(has("Table A")) << pages[0];
  EXPECT_TRUE(has("1 AGE 10 21 64 40.5000 41.2500 12.3456")) << pages[0];
  EXPECT_TRUE(has("2 WEIGHT 9 50.5000 92 70 11")) << "the blank average prints blank\n" << pages[0];
  EXPECT_TRUE(has("Table B")) << pages[0];
  EXPECT_TRUE(has("1 HEIGHT 10 150 190 171 170.5000 9.7500")) << pages[0];
  r->Exit();
  win::headless::RunUntilIdle();
}

TEST_F(SummaryTest, OneTableHasNoChooserAndTheTabSpeaksBothLanguages) {
  for (int lang : {1, 2}) {
    Lang(lang);
    std::vector<TSummTable> one = {SummTables()[0]};
    auto r = TResult::New(Page(kPage), one, 12);
    ASSERT_TRUE(r);
    win::headless::RunUntilIdle();
    EXPECT_EQ(r->oFold->aDialogNames[1], "D_ReSumm");
    EXPECT_FALSE(r->oSummLbx);
    EXPECT_EQ(r->oSumm->aColumns[5]->cHeading, lang == 1 ? kv::sys::KO("합계") : "Sum");
    r->oFold->SetOption(2);
    win::headless::RunUntilIdle();
    const std::string name = std::string("result-summary-") + (lang == 1 ? "ko" : "en") + ".png";
    EXPECT_TRUE(win::headless::DumpPng(r->oWnd->hWnd, (fs::path(KV_BIN_DIR) / ".." / "testwork" / name).string()));
    r->Exit();
    win::headless::RunUntilIdle();
  }
}

}  // namespace
}  // namespace kv::results::testing
