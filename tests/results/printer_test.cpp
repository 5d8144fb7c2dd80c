// The printer object: page files in a spool folder of the job's own, the print pass (modes, copies), and
// the faults a user can meet (a spool folder that cannot be written, a full disk, a printer gone in the
// middle of a job): each is told, the program goes on, and no spool file is left.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gdi/emf.h"
#include "platform/win/headless.h"
#include "tests/results/print_fixture.h"

namespace kv::results::testing {
namespace {

namespace gdi = kv::gdi;

// A job of n pages, each with "page k" written on it.
PPrinter Job(int n, const std::string& cName = "Spool test") {
  PPrinter p = PRINTBEGIN(cName);
  for (int k = 1; k <= n; ++k) {
    p->StartPage();
    p->Say(300, 300, "page " + std::to_string(k));
    p->EndPage();
  }
  return p;
}

int PdfPageCount(const fs::path& pdf) {
  const std::string cmd = "pdfinfo '" + pdf.string() + "' | awk '/^Pages:/ {print $2}'";
  FILE* f = ::popen(cmd.c_str(), "r");
  int n = -1;
  if (f && std::fscanf(f, "%d", &n) != 1) n = -1;
  if (f) ::pclose(f);
  return n;
}

class PrinterTest : public PrintFixture {};

TEST_F(PrinterTest, PagesAreSpooledAsMetafilesInAFolderOfTheJobsOwn) {
  PPrinter a = Job(2, "First");
  PPrinter b = Job(1, "Second");
  ASSERT_EQ(a->aMeta.size(), 2u);
  ASSERT_EQ(b->aMeta.size(), 1u);
  // Named 01_00001.emf, 01_00002.emf ... within each job's folder, under the spool folder.
  EXPECT_EQ(fs::path(a->aMeta[0]).filename(), "01_00001.emf");
  EXPECT_EQ(fs::path(a->aMeta[1]).filename(), "01_00002.emf");
  EXPECT_EQ(fs::path(b->aMeta[0]).filename(), "01_00001.emf");
  EXPECT_NE(a->cDir, b->cDir);
  EXPECT_EQ(fs::path(a->cDir).parent_path(), dir_ / "spool");
  for (const std::string& f : a->aMeta) {
    gdi::HENHMETAFILE h = gdi::GetEnhMetaFile(f);
    EXPECT_TRUE(h) << f << " is no metafile";
    if (h) gdi::DeleteEnhMetaFile(h);
  }
  b->End(true);  // ended without printing: the other job's pages stay
  for (const std::string& f : a->aMeta) EXPECT_TRUE(fs::exists(f));
  a->End();
  EXPECT_TRUE(SpoolFiles().empty());
  ASSERT_EQ(Pdfs().size(), 1u);
  const std::vector<std::string> pages = PdfPages(Pdfs()[0]);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(Words(pages[0]), "page 1");
  EXPECT_EQ(Words(pages[1]), "page 2");
  EXPECT_TRUE(win::script::TakeMessageBoxes().empty());
}

TEST_F(PrinterTest, PrintPassPrintsTheModesPagesAsManyTimesAsTheCopiesSay) {
  const struct {
    int mode, from, to, copies;
    std::vector<std::string> pages;
  } cases[] = {
      {1, 0, 0, 1, {"page 1", "page 2", "page 3"}},
      {2, 0, 0, 2, {"page 1", "page 1"}},
      {3, 2, 3, 2, {"page 2", "page 2", "page 3", "page 3"}},
      {3, 3, 9, 1, {"page 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " copies " + std::to_string(c.copies));
    for (const fs::path& p : Pdfs()) fs::remove(p);
    PPrinter p = Job(3);
    ASSERT_TRUE(p->PrintPass(c.mode, c.from, c.to, c.copies));
    p->End(true);
    ASSERT_EQ(Pdfs().size(), 1u);
    std::vector<std::string> got;
    for (const std::string& page : PdfPages(Pdfs()[0])) got.push_back(Words(page));
    EXPECT_EQ(got, c.pages);
  }
  EXPECT_TRUE(SpoolFiles().empty());
}

TEST_F(PrinterTest, PrintEndPrintsAJobWithoutPreviewOnceAndForgetsIt) {
  PRINTBEGIN("Current");
  ASSERT_TRUE(CURRENTPRINTER());
  for (int k = 0; k < 2; ++k) {
    PAGEBEGIN();
    CURRENTPRINTER()->Say(100, 100, "x");
    PAGEEND();
  }
  PRINTEND();
  EXPECT_FALSE(CURRENTPRINTER());
  ASSERT_EQ(Pdfs().size(), 1u);
  EXPECT_EQ(PdfPageCount(Pdfs()[0]), 2);
  EXPECT_TRUE(SpoolFiles().empty());
}

// A spool folder in which nothing can be made (here one of the kernel's, which even root cannot write):
// the job says so once, prints nothing and the program goes on.
TEST_F(PrinterTest, ASpoolFolderThatCannotBeWrittenIsToldOnce) {
  KV_SETPRINTDIR("/proc");
  PPrinter p = Job(3);
  p->End();
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Printer object Error");
  EXPECT_EQ(boxes[0].text, "The temporal metafile could not be created");
  EXPECT_TRUE(Pdfs().empty());
  // The next job, with a spool folder that can be written, prints.
  KV_SETPRINTDIR((dir_ / "spool").string());
  Job(1)->End();
  EXPECT_EQ(Pdfs().size(), 1u);
  EXPECT_TRUE(SpoolFiles().empty());
}

// A disk that fills while the pages are spooled: the page that cannot be written is reported once, in the
// system's words, the job drops its pages and the program goes on.
TEST_F(PrinterTest, AFullDiskForTheSpoolIsToldAndLeavesNothing) {
  Lang(1);
  {
    TFileSizeLimit limit(4096);
    PPrinter p = PRINTBEGIN("Full");
    for (int k = 1; k <= 3; ++k) {
      p->StartPage();
      for (int line = 0; line < 60; ++line) p->Say(100 + line * 60, 100, std::string(70, 'x'));
      p->EndPage();
    }
    p->End();
  }
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_GE(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, kv::sys::KO("출력오류"));
  EXPECT_EQ(boxes[0].text.rfind(kv::sys::KO("임시파일 생성오류: ") + (dir_ / "spool").string(), 0), 0u) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find(kv::sys::KO("\r\n\r\n하드디스크 용량을 확인바랍니다. (StartPage() check )\r\n")),
            std::string::npos);
  EXPECT_EQ(boxes.size(), 1u) << "told once per job";
  EXPECT_TRUE(SpoolFiles().empty());
}

// A real print server that goes away between the spooling and the printing: the Part's message with the
// reason, no spool file, and the next job prints.
TEST_F(PrinterTest, APrinterGoneInTheMiddleOfAJobIsToldAndLeavesNothing) {
  const char* env = std::getenv("KV_TEST_CUPS");
  if (!env || !*env) GTEST_SKIP() << "KV_TEST_CUPS is not set (.ci/services/cups start)";
  std::string server, queue;
  std::istringstream in(env);
  for (std::string part; std::getline(in, part, ';');) {
    if (part.rfind("server=", 0) == 0) server = part.substr(7);
    if (part.rfind("queue=", 0) == 0) queue = part.substr(6);
  }
  kv::print::SetPrintServer(server);
  kv::print::PrintSetup().cPrinter = queue;
  PPrinter p = Job(2, "Gone");
  ASSERT_EQ(p->cPrinter, queue);
  kv::print::SetPrintServer("127.0.0.1:1");  // the server is gone before the pages are handed over
  p->End();
  kv::print::SetPrintServer("");
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Printer object Error");
  EXPECT_EQ(boxes[0].text.rfind("Please install a printer!\r\n\r\n", 0), 0u) << boxes[0].text;
  EXPECT_GT(boxes[0].text.size(), std::string("Please install a printer!\r\n\r\n").size()) << "no reason given";
  EXPECT_TRUE(SpoolFiles().empty());
  kv::print::PrintSetup().cPrinter = kv::print::kPdfPrinter;
  Job(1)->End();
  EXPECT_EQ(Pdfs().size(), 1u);
}

}  // namespace
}  // namespace kv::results::testing

namespace kv::results::testing {
namespace {

// Korean text (CP949) prints as text on the PDF printer, in the Korean faces and in a Latin one, in a job
// with a Korean name.
TEST_F(PrinterTest, KoreanTextPrints) {
  for (const auto& [face, charset] : {std::pair{"굴림체", 129}, std::pair{"Arial", 129}, std::pair{"굴림체", 0}}) {
    SCOPED_TRACE(face);
    for (const fs::path& p : Pdfs()) fs::remove(p);
    PPrinter p = PRINTBEGIN(kv::sys::KO("통계 결과"));
    gdi::HFONT f = gdi::CreateFont(-100, 0, 0, 0, 400, false, false, false, charset, 0, 0, 0, 0, kv::sys::KO(face));
    p->StartPage();
    p->Say(300, 300, kv::sys::KO("통계 결과 한글"), f);
    p->EndPage();
    p->End();
    gdi::DeleteObject(f);
    EXPECT_TRUE(win::script::TakeMessageBoxes().empty());
    ASSERT_EQ(Pdfs().size(), 1u);
    EXPECT_EQ(Words(PdfPages(Pdfs()[0]).at(0)), "통계 결과 한글");
  }
}

}  // namespace
}  // namespace kv::results::testing
