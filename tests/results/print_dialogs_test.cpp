// The Print buttons of the result window and the Report viewer, through their dialogs: the printer (the
// PDF printer, read back), the preview, and a text file with the overwrite question; the viewer's "all
// results" with its "TITLE : " lines in a text file and without them on paper.
#include <gtest/gtest.h>

#include "platform/win/headless.h"
#include "results/preview.h"
#include "results/print_dialogs.h"
#include "results/result_log.h"
#include "tests/results/print_fixture.h"

namespace kv::results::testing {
namespace {

const std::vector<std::string> kPage = {"   Descriptive Statistics", "", "Field : X      Number     4",
                                        "Mean            3.7500", "SD              3.0957"};

class PrintDialogsTest : public PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    SETPRINTSEAM(PRINTOUT);
    SETPREVIEWER(KVPREVIEW);
  }
  void TearDown() override {
    if (ISPREVIEW()) win::DestroyWindow(GETPRNWND());
    SETPRINTSEAM(nullptr);
    SETPREVIEWER(nullptr);
    PrintFixture::TearDown();
  }
};

TEST_F(PrintDialogsTest, ResultWindowPrintsToThePrinterThePreviewOrATextFile) {
  auto r = TResult::New(Page(kPage));
  ASSERT_TRUE(r);
  win::headless::RunUntilIdle();

  Script({Press(102), Press(1)});
  r->Print();
  ASSERT_EQ(Pdfs().size(), 1u);
  const std::vector<std::string> pages = PdfPages(Pdfs()[0]);
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string> lines = NonEmptyLines(pages[0]);
  ASSERT_EQ(lines.size(), 8u);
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
  std::ofstream(txt) << "keep";
  win::script::AnswerFileDialog(txt.string());
  win::script::AnswerMessageBox(win::IDNO);
  Script({Press(103), Press(1)});
  r->Print();
  EXPECT_EQ(Slurp(txt.string()), "keep") << "No to the overwrite question keeps the file";
  win::script::TakeMessageBoxes();
  win::script::AnswerFileDialog(txt.string());
  win::script::AnswerMessageBox(win::IDYES);
  Script({Press(103), Press(1)});
  r->Print();
  const std::vector<std::string> text = NonEmptyLines(Slurp(txt.string()));
  ASSERT_GE(text.size(), 6u);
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
  SAVERESULTTEXT("First result\r\nline a\r\n");
  SAVERESULTTEXT("Second result\r\nline b\r\n");
  TPrintJob job;
  job.cSource = "log";
  job.aLines = {"First result", "line a"};
  const fs::path txt = dir_ / "all.txt";
  win::script::AnswerFileDialog(txt.string());
  Script({Press(103), Press(104), Press(1)});
  PRINTOUT(job);
  EXPECT_EQ(NonEmptyLines(Slurp(txt.string())),
            (std::vector<std::string>{"TITLE : Firstresult", "First result", "line a", "TITLE : Secondresult",
                                      "Second result", "line b"}));
  Script({Press(102), Press(104), Press(1)});
  PRINTOUT(job);
  ASSERT_EQ(Pdfs().size(), 1u);
  const std::vector<std::string> pages = PdfPages(Pdfs()[0]);
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string> lines = NonEmptyLines(pages[0]);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].rfind("Statistical Result Time: ", 0), 0u) << lines[0];
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"First result", "line a", "Second result", "line b"}));
  EXPECT_TRUE(SpoolFiles().empty());
}

}  // namespace
}  // namespace kv::results::testing
