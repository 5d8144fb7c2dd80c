// The Print buttons of the result window and the Report viewer, through their dialogs: the printer (the
// PDF printer, read back), the preview, and a text file with the overwrite question; the viewer's "all
// results" with its "TITLE : " lines in a text file and without them on paper.
#include <gtest/gtest.h>

#include "platform/sys/cp949.h"
#include "platform/win/headless.h"
#include "results/preview.h"
#include "results/print_dialogs.h"
#include "results/result_log.h"
#include "tests/results/print_fixture.h"

namespace kv::results::testing {
namespace {

// The page's blank line and runs of blanks do not survive NonEmptyLines, so "Field : X      Number
// 4" is read back from the PDF as "Field : X Number 4".
const std::vector<std::string> kSummaryPage = {"   Descriptive Statistics", "", "Field : X      Number     4",
                                        "Mean            3.7500", "SD              3.0957"};

class PrintDialogsTest : public PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    // Installs PRINTOUT and KVPREVIEW as the seams that Print and the preview go through; TearDown
    // sets both back to nullptr so later tests do not inherit them.
    SETPRINTSEAM(PRINTOUT);
    SETPREVIEWER(KVPREVIEW);
  }
  void TearDown() override {
    // A preview left open by a failed assertion is closed before the seams are cleared.
    if (ISPREVIEW()) win::DestroyWindow(GETPRNWND());
    SETPRINTSEAM(nullptr);
    SETPREVIEWER(nullptr);
    PrintFixture::TearDown();
  }
};

TEST_F(PrintDialogsTest, ResultWindowPrintsToThePrinterThePreviewOrATextFile) {
  auto r = TResult::New(Page(kSummaryPage));
  ASSERT_TRUE(r);
  win::headless::RunUntilIdle();

  Script({Press(102), Press(1)});
  r->Print();
  ASSERT_EQ(Pdfs().size(), 1u);
  const std::vector<std::string> pages = PdfPages(Pdfs()[0]);
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string> lines = NonEmptyLines(pages[0]);
  // Eight lines: Date, Time, the title, the four non-empty page lines and the footer (2 + 1 + 4 +
  // 1).
  ASSERT_EQ(lines.size(), 8u);
  // rfind at position 0 is a starts-with check, because the date and time differ on every run.
  EXPECT_EQ(lines[0].rfind("Date: ", 0), 0u);
  EXPECT_EQ(lines[1].rfind("Time: ", 0), 0u);
  EXPECT_EQ(lines[2], "Statistical Result");
  EXPECT_EQ(lines[3], "Descriptive Statistics");
  EXPECT_EQ(lines[4], "Field : X Number 4");
  EXPECT_EQ(lines[6], "SD 3.0957");
  EXPECT_EQ(lines[7], "Page: 1");
  fs::remove(Pdfs()[0]);

  Script({Press(1)});
  r->Print();
  EXPECT_TRUE(ISPREVIEW()) << "preview is the dialog's first choice";
  EXPECT_EQ(PREVIEWSTATE().nPages, 1);
  win::DestroyWindow(GETPRNWND());
  EXPECT_TRUE(Pdfs().empty());

  const fs::path txt = dir_ / "page.txt";
  // An existing file makes the text-file path ask the overwrite question.
  std::ofstream(txt) << "keep";
  win::script::AnswerFileDialog(txt.string());
  // The file-dialog and message-box answers are queued before Print, which uses them while it
  // runs.
  win::script::AnswerMessageBox(win::IDNO);
  Script({Press(103), Press(1)});
  r->Print();
  EXPECT_EQ(Slurp(txt.string()), "keep") << "No to the overwrite question keeps the file";
  // Takes the boxes recorded in the first round before the second round is scripted.
  win::script::TakeMessageBoxes();
  win::script::AnswerFileDialog(txt.string());
  win::script::AnswerMessageBox(win::IDYES);
  Script({Press(103), Press(1)});
  r->Print();
  const std::vector<std::string> text = NonEmptyLines(Slurp(txt.string()));
  ASSERT_GE(text.size(), 6u);
  // text[0] and text[1] are the Date and Time lines, as on paper.
  EXPECT_EQ(text[2], "Statistical Result");
  // The column title between the double rules a text file draws with characters.
  EXPECT_EQ(text[3], std::string(27, '='));
  EXPECT_EQ(text[4], "Descriptive Statistics");
  EXPECT_EQ(text[5], std::string(27, '='));
  EXPECT_EQ(text.back(), "Page: 1");
  EXPECT_TRUE(SpoolFiles().empty());
  r->Exit();
}

TEST_F(PrintDialogsTest, ViewerPrintsEveryResultWithTitlesInATextFileAndWithoutOnPaper) {
  // The log holds two results, but the job's aLines holds only the first; pressing 104 makes the
  // second appear as well.
  SAVERESULTTEXT("First result\r\nline a\r\n");
  SAVERESULTTEXT("Second result\r\nline b\r\n");
  TPrintJob job;
  job.cSource = "log";
  job.aLines = {"First result", "line a"};
  const fs::path txt = dir_ / "all.txt";
  win::script::AnswerFileDialog(txt.string());
  Script({Press(103), Press(104), Press(1)});
  PRINTOUT(job);
  // Each TITLE line carries the result's first line with its blank removed, so "First result"
  // becomes "Firstresult".
  EXPECT_EQ(NonEmptyLines(Slurp(txt.string())),
            (std::vector<std::string>{"TITLE : Firstresult", "First result", "line a", "TITLE : Secondresult",
                                      "Second result", "line b"}));
  Script({Press(102), Press(104), Press(1)});
  PRINTOUT(job);
  ASSERT_EQ(Pdfs().size(), 1u);
  const std::vector<std::string> pages = PdfPages(Pdfs()[0]);
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string> lines = NonEmptyLines(pages[0]);
  // One heading line with the title and the time, then the four result lines, with neither TITLE
  // lines nor a page footer.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].rfind("Statistical Result Time: ", 0), 0u) << lines[0];
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"First result", "line a", "Second result", "line b"}));
  EXPECT_TRUE(SpoolFiles().empty());
}

}  // namespace
}  // namespace kv::results::testing

namespace kv::results::testing {
namespace {

// The other Print buttons: the grids' Report, the record window's Print and the multi-line edit's Print,
// each through the printer object, read back from the PDF printer (the preview, where they end in one, is
// closed by printing its pages).
namespace xb = kv::xbase;

class PrintButtonsTest : public PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    // Instead of opening a window, the preview only records the printer, so PrintShown can print
    // it later.
    SETPREVIEWER([this](const PPrinter& p) { shown_.push_back(p); });
  }
  void TearDown() override {
    SETPREVIEWER(nullptr);
    shown_.clear();
    PrintFixture::TearDown();
  }
  // Prints what the preview was given and answers the pages' lines.
  std::vector<std::vector<std::string>> PrintShown() {
    // Exactly one preview is expected; on none it returns an empty list, so the caller's ASSERT
    // fails instead of indexing.
    EXPECT_EQ(shown_.size(), 1u);
    std::vector<std::vector<std::string>> out;
    if (shown_.empty()) return out;
    // End() prints the previewed pages to the PDF printer.
    shown_.back()->End();
    shown_.clear();
    EXPECT_EQ(Pdfs().size(), 1u);
    if (Pdfs().empty()) return out;
    for (const std::string& page : PdfPages(Pdfs()[0])) out.push_back(NonEmptyLines(page));
    // Removing the PDF keeps the single-PDF check true on the next call.
    fs::remove(Pdfs()[0]);
    return out;
  }
  std::vector<PPrinter> shown_;
};

TEST_F(PrintButtonsTest, GridReportPrintsEveryLineUnderItsHeadingsOnThePrinterOrInThePreview) {
  kv::controls::TBrowseReport r;
  r.cTitle = "Grid title";
  r.cHeader = "Date: 12/15/2026, Time: 09:00:00";
  r.aHeadings = {"NAME", "SCORE"};
  r.aRight = {false, true};
  for (int i = 1; i <= 120; ++i) r.aLines.push_back({"name" + std::to_string(i), std::to_string(i * 3) + ".5"});
  // The same report goes once straight to the printer and once through the preview, selected by
  // lPreview.
  for (const bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "preview" : "printer");
    r.lPreview = preview;
    GRIDREPORT(r);
    std::vector<std::vector<std::string>> pages;
    if (preview) {
      pages = PrintShown();
    } else {
      EXPECT_TRUE(shown_.empty());
      ASSERT_EQ(Pdfs().size(), 1u);
      for (const std::string& page : PdfPages(Pdfs()[0])) pages.push_back(NonEmptyLines(page));
      fs::remove(Pdfs()[0]);
    }
    ASSERT_GE(pages.size(), 2u) << "120 lines take more than one page";
    // Counts body lines across pages, so the numbering must run on from page to page without gaps
    // or repeats.
    int line = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      const auto& l = pages[p];
      ASSERT_GE(l.size(), 4u);
      EXPECT_EQ(l[0], "Date: 12/15/2026, Time: 09:00:00");
      EXPECT_EQ(l[1], "Grid title");
      EXPECT_EQ(l[2], "NAME SCORE");
      EXPECT_EQ(l.back(), "Page: " + std::to_string(p + 1));
      // Body lines sit between the three heading lines and the "Page: n" footer.
      for (std::size_t k = 3; k + 1 < l.size(); ++k) {
        ++line;
        EXPECT_EQ(l[k], "name" + std::to_string(line) + " " + std::to_string(line * 3) + ".5");
      }
    }
    EXPECT_EQ(line, 120);
    EXPECT_TRUE(SpoolFiles().empty());
  }
}

TEST_F(PrintButtonsTest, RecordPrintShowsEachFieldWithItsValueCutTo60Characters) {
  const std::string longText(100, 'x');
  // The record window hands over its rows' texts; a double-byte letter across the 60th byte is left out whole.
  const std::string korean = std::string(59, 'k') + kv::sys::KO("가나");
  // The file name and record number passed last appear together in the header line.
  PRINTRECORD({"NAME", "NOTE", "KOREAN", "AGE", "OK"},
              {xb::Value::Char("Kim"), xb::Value::Char(longText), xb::Value::Char(korean),
               xb::Value::FieldNum(41, 3, 0), xb::Value::Char(".T.")},
              "PEOPLE", 7);
  const auto pages = PrintShown();
  ASSERT_EQ(pages.size(), 1u);
  const auto& l = pages[0];
  // A header, the column heading, five field lines and the footer.
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[0], "*** Record Printing: PEOPLE No.: 7 ***");
  EXPECT_EQ(l[1], "Field Name Data");
  EXPECT_EQ(l[2], "NAME Kim");
  // The 100-character value is cut to its first 60.
  EXPECT_EQ(l[3], "NOTE " + std::string(60, 'x'));
  EXPECT_EQ(l[4], "KOREAN " + std::string(59, 'k'));
  // FieldNum(41, 3, 0) reads back as "41" once its padding blanks collapse.
  EXPECT_EQ(l[5], "AGE 41");
  EXPECT_EQ(l[6], "OK .T.");
  EXPECT_EQ(l[7], "Page: 1");
  EXPECT_TRUE(SpoolFiles().empty());
}

TEST_F(PrintButtonsTest, MultiLineEditPrintsItsLinesInThePreview) {
  // Ending this printer hands it to the preview, where PrintShown finds it; the page has no header
  // or footer, only the two lines.
  std::unique_ptr<kv::classes::TMultiGetPrinter> p = NEWMULTIGETPRINTER();
  p->StartPage();
  p->Say(3, 3, "first line");
  p->Say(4, 3, "second line");
  p->EndPage();
  p->End();
  const auto pages = PrintShown();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], (std::vector<std::string>{"first line", "second line"}));
}

}  // namespace
}  // namespace kv::results::testing
