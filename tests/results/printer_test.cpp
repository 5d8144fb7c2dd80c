// The printer object: page files in a spool folder of the job's own, the print pass (modes, copies), and
// the faults a user can meet (a spool folder that cannot be written, a full disk, a printer gone in the
// middle of a job): each is told, the program goes on, and no spool file is left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/gdi/emf.h"
#include "platform/gdi/image.h"
#include "platform/win/headless.h"
#include "tests/results/cups_env.h"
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

// With masking switched on, every spooled page is no metafile for other programs, while the job itself
// still measures and prints each page by its own header (pages of different sizes keep their own).
TEST_F(PrinterTest, MaskedPagesAreUnreadableOutsideTheJobAndPrintWhole) {
  const std::string mask = KV_SETEMFMASK();
  ASSERT_EQ(mask.size(), 48u);
  EXPECT_FALSE(KV_SETENCRYPTEMF()) << "off unless switched on";
  KV_SETENCRYPTEMF(true);
  PPrinter p = PRINTBEGIN("Masked");
  p->StartPage();
  p->Say(300, 300, "page 1");
  p->EndPage();
  p->StartPage();
  p->Say(900, 1200, "page 2 lower");
  p->Box(1500, 1500, 1900, 2000);
  p->EndPage();
  KV_SETENCRYPTEMF(false);  // the pages masked stay masked
  ASSERT_EQ(p->aMeta.size(), 2u);
  std::vector<gdi::RECT> sizes;
  for (const std::string& f : p->aMeta) {
    EXPECT_FALSE(gdi::GetEnhMetaFile(f)) << f << " reads as a metafile";
    EXPECT_EQ(Slurp(f).substr(0, 48), mask);
    sizes.push_back(METASIZE(f));
    EXPECT_EQ(Slurp(f).substr(0, 48), mask) << "measured, and masked again";
  }
  EXPECT_GT(sizes[1].bottom, sizes[0].bottom) << "each page measured by its own header";
  EXPECT_GT(sizes[1].right, sizes[0].right);
  ASSERT_TRUE(p->PrintPass(1));
  ASSERT_EQ(Pdfs().size(), 1u);
  std::vector<std::string> got;
  for (const std::string& page : PdfPages(Pdfs()[0])) got.push_back(Words(page));
  EXPECT_EQ(got, (std::vector<std::string>{"page 1", "page 2 lower"}));
  p->End(true);
  EXPECT_TRUE(SpoolFiles().empty());

  // Switched off, pages are plain metafiles; a mask of its own choosing is padded to 48 bytes.
  EXPECT_EQ(KV_SETEMFMASK("site mask"), mask);
  KV_SETENCRYPTEMF(true);
  PPrinter q = PRINTBEGIN("Own mask");
  q->StartPage();
  q->Say(300, 300, "x");
  q->EndPage();
  EXPECT_EQ(Slurp(q->aMeta[0]).substr(0, 48), "site mask" + std::string(39, '\0'));
  q->End(true);
  KV_SETENCRYPTEMF(false);
  KV_SETEMFMASK(mask);
  PPrinter r = Job(1);
  gdi::HENHMETAFILE h = gdi::GetEnhMetaFile(r->aMeta[0]);
  EXPECT_TRUE(h);
  if (h) gdi::DeleteEnhMetaFile(h);
  r->End(true);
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

// The print file the user chose lies on another file system than the PDF printer's folder (a folder in
// /dev/shm), where no rename takes the printed file: it is copied there through a scratch file that replaces
// the old file whole, so a second link to the old file keeps the old bytes (the copy once wrote into the old
// file in place, where a copy that fails midway loses it). The printer's copy and the scratch file are gone.
TEST_F(PrinterTest, APrintFileOnAnotherFileSystemReplacesTheOldFileWhole) {
  const fs::path other = fs::path("/dev/shm") / ("kvprint-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(other, ec);
  fs::create_directories(other, ec);
  struct stat there {}, here {};
  if (ec || ::stat(other.c_str(), &there) != 0 || ::stat((dir_ / "pdf").c_str(), &here) != 0 ||
      there.st_dev == here.st_dev) {
    fs::remove_all(other, ec);
    GTEST_SKIP() << "no folder on another file system than the test's (/dev/shm)";
  }
  const fs::path chosen = other / "mine.pdf", link = other / "link.pdf";
  std::ofstream(chosen) << "the old file";
  fs::create_hard_link(chosen, link);
  PPrinter p = Job(1, "Elsewhere");
  p->cOutFile = chosen.string();
  p->End();
  EXPECT_FALSE(p->lFailed);
  EXPECT_TRUE(win::script::TakeMessageBoxes().empty());
  EXPECT_EQ(PdfPageCount(chosen), 1);
  EXPECT_TRUE(Slurp(link.string()) == "the old file") << "the old file was written in place";
  EXPECT_TRUE(Pdfs().empty()) << "the printer's own copy is left";
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(other)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link.pdf", "mine.pdf"})) << "a scratch file is left";
  fs::remove_all(other, ec);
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
  const TCupsEnv cups = CupsEnv();
  if (!cups.Set()) GTEST_SKIP() << "KV_TEST_CUPS is not set (.ci/services/cups start)";
  const std::string &server = cups.server, &queue = cups.queue;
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

namespace kv::results::testing {
namespace {

// Text by character cells: cell (r, c) starts (c - 1) widths of "B" across and (r - 1) font heights down.
TEST_F(PrinterTest, CharSayPlacesTextByCellsOfTheFont) {
  PPrinter p = PRINTBEGIN("Cells");
  gdi::HFONT courier = gdi::CreateFont(-100, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, 0, "Courier New");
  p->SetFont(courier);
  const double pt = 72.0 / p->nLogPixelX();  // printer pixels to PDF points
  const int cw = p->CharWidth(), ch = p->CharHeight();
  ASSERT_GT(cw, 0);
  ASSERT_GT(ch, 0);
  p->StartPage();
  p->CharSay(1, 1, "ONE");
  p->CharSay(3, 11, "ELEVEN");
  p->EndPage();
  p->End();
  gdi::DeleteObject(courier);
  ASSERT_EQ(Pdfs().size(), 1u);
  const std::vector<TWord> words = PdfWords(Pdfs()[0]);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].text, "ONE");
  EXPECT_EQ(words[1].text, "ELEVEN");
  EXPECT_NEAR(words[0].x, 0, 2.0) << "cell (1, 1) is the corner";
  EXPECT_NEAR(words[1].x - words[0].x, 10 * cw * pt, 2.0);
  EXPECT_NEAR(words[1].y - words[0].y, 2 * ch * pt, 2.0);
}

// A picture of 1000 x 1000 units, black in its top-left quarter (a dot marks the far corner).
std::vector<std::uint8_t> QuarterPicture(gdi::HDC ref) {
  gdi::HDC rec = gdi::CreateEnhMetaFile(ref, "");
  gdi::FillRect(rec, gdi::RECT{0, 0, 500, 500}, gdi::HBRUSH(gdi::GetStockObject(gdi::BLACK_BRUSH)));
  gdi::FillRect(rec, gdi::RECT{999, 999, 1000, 1000}, gdi::HBRUSH(gdi::GetStockObject(gdi::BLACK_BRUSH)));
  gdi::HENHMETAFILE h = gdi::CloseEnhMetaFile(rec);
  std::vector<std::uint8_t> bytes = gdi::GetEnhMetaFileBits(h);
  gdi::DeleteEnhMetaFile(h);
  return bytes;
}

std::vector<std::uint8_t> Placeable(const std::vector<std::uint8_t>& wmf) {
  std::uint16_t w[11] = {0xCDD7, 0x9AC6, 0, 0, 0, 1000, 1000, 96, 0, 0, 0};
  for (int i = 0; i < 10; ++i) w[10] ^= w[i];
  std::vector<std::uint8_t> out;
  for (std::uint16_t v : w) out.push_back(static_cast<std::uint8_t>(v)), out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.insert(out.end(), wmf.begin(), wmf.end());
  return out;
}

TEST_F(PrinterTest, ImportedPicturesFillTheWholePageOrAreRefusedWithTheReason) {
  PPrinter maker = PRINTBEGIN("Pictures");
  const std::vector<std::uint8_t> emf = QuarterPicture(maker->hDC);
  gdi::HENHMETAFILE h = gdi::SetEnhMetaFileBits(emf);
  const std::vector<std::uint8_t> wmf = gdi::GetWinMetaFileBits(h);
  gdi::DeleteEnhMetaFile(h);
  maker->End(true);
  const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return (dir_ / name).string();
  };
  const std::string placeable = write("placeable.wmf", Placeable(wmf)), raw = write("raw.wmf", wmf),
                    enhanced = write("page.emf", emf), junk = write("junk.wmf", {'n', 'o', 't', ' ', 'a'}),
                    missing = (dir_ / "missing.wmf").string();
  const struct {
    const char* what;
    bool raw;
    std::string file;
    bool placeable;
    const char* why;  // "" when the picture is drawn
  } cases[] = {
      {"placeable metafile", false, placeable, true, ""},
      {"standard metafile allowed", false, raw, false, ""},
      {"standard metafile where a placeable one is asked for", false, raw, true, "no placeable"},
      {"raw standard metafile", true, raw, true, ""},
      {"raw enhanced metafile", true, enhanced, true, ""},
      {"not a picture", false, junk, false, "no Windows metafile"},
      {"raw: not a picture", true, junk, true, "no metafile"},
      {"missing file", true, missing, true, "cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::path& f : Pdfs()) fs::remove(f);
    PPrinter p = PRINTBEGIN("Import");
    p->StartPage();
    p->Say(10, 10, ".");  // the page is never empty
    const bool drawn = c.raw ? p->ImportRAW(c.file) : p->ImportWMF(c.file, c.placeable);
    p->EndPage();
    p->End();
    const auto boxes = win::script::TakeMessageBoxes();
    EXPECT_EQ(drawn, *c.why == 0);
    ASSERT_EQ(Pdfs().size(), 1u);
    const TGrey g = PdfGrey(Pdfs()[0]);
    ASSERT_GT(g.w, 0);
    if (drawn) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_GT(g.Dark(5, 5, 45, 45), 0.95) << "the top-left quarter of the page is black";
      EXPECT_LT(g.Dark(55, 55, 95, 95), 0.05);
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].text.find(c.file), std::string::npos) << boxes[0].text;
      EXPECT_NE(boxes[0].text.find(c.why), std::string::npos) << boxes[0].text;
      EXPECT_LT(g.Dark(5, 5, 45, 45), 0.05);
    }
  }
  // Without an open page nothing is drawn, and the user is told.
  PPrinter closed = PRINTBEGIN("No page");
  EXPECT_FALSE(closed->ImportRAW(enhanced));
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("no page is open"), std::string::npos);
  closed->End(true);
}

TEST_F(PrinterTest, PageFilesFromElsewhereArePreviewedOrPrintedAndTheOriginalsStay) {
  // Two page files kept from an earlier job.
  PPrinter made = Job(2, "Earlier");
  fs::create_directories(dir_ / "kept");
  std::vector<std::string> kept;
  for (const std::string& f : made->aMeta) {
    kept.push_back((dir_ / "kept" / fs::path(f).filename()).string());
    fs::copy_file(f, kept.back());
  }
  made->End(true);
  const std::string missing = (dir_ / "kept" / "gone.emf").string();

  PPrinter printed = PRINTBEGIN("Files");
  printed->FilePrint({kept[0], missing, kept[1]});
  auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(missing), std::string::npos) << boxes[0].text;
  ASSERT_EQ(Pdfs().size(), 1u);
  const std::vector<std::string> pages = PdfPages(Pdfs()[0]);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(Words(pages[0]), "page 1");
  EXPECT_EQ(Words(pages[1]), "page 2");

  PPrinter shown;
  SETPREVIEWER([&](const PPrinter& p) { shown = p; });
  PPrinter viewed = PRINTBEGIN("Files");
  viewed->FileView(kept);
  SETPREVIEWER(nullptr);
  ASSERT_EQ(shown, viewed);
  ASSERT_EQ(viewed->aMeta.size(), 2u);
  EXPECT_EQ(fs::path(viewed->aMeta[0]).filename(), "kv0001.emf");
  EXPECT_EQ(fs::path(viewed->aMeta[1]).filename(), "kv0002.emf");
  viewed->End(true);  // the preview closed
  EXPECT_TRUE(SpoolFiles().empty());
  for (const std::string& f : kept) EXPECT_TRUE(fs::exists(f));
  EXPECT_TRUE(win::script::TakeMessageBoxes().empty());
}

}  // namespace
}  // namespace kv::results::testing

namespace kv::results::testing {
namespace {

// Rows and columns of dark pixels in a grey page picture (pdftoppm at 254 dpi: 100 pixels a centimetre).
struct TInk {
  std::vector<int> rows, cols;  // pixels with ink, counted per row and per column
};
TInk InkOf(const gdi::Image& img) {
  TInk t{std::vector<int>(img.height), std::vector<int>(img.width)};
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if ((img.At(x, y) & 0xFF) < 128) ++t.rows[y], ++t.cols[x];
  return t;
}
// The first position at or after `from` whose count passes `least`; -1 when none.
int FirstInked(const std::vector<int>& v, int from, int least) {
  for (int i = std::max(0, from); i < static_cast<int>(v.size()); ++i)
    if (v[i] > least) return i;
  return -1;
}

// Centimetre helpers land where a ruler on the paper says, whatever the printer's margins; text placed by
// its base line sits higher by the font's ascent; the driver and port come from the model or the printer.
TEST_F(PrinterTest, CentimetreRulesFramesAndBaseLineTextLandWhereTheRulerSays) {
  PPrinter p = PRINTBEGIN("Ruler");
  const int ppi = p->nLogPixelX();
  ASSERT_GT(ppi, 0);
  EXPECT_DOUBLE_EQ(p->P2CMFACX(), 2.54 / ppi);
  EXPECT_DOUBLE_EQ(p->P2CMFACY(), 2.54 / p->nLogPixelY());
  for (double cm : {0.0, 1.0, 2.54, 10.5, 20.0}) {
    EXPECT_EQ(p->CM2P_HPOS(cm), std::lround(cm / 2.54 * ppi) - p->nXOffset) << cm;
    EXPECT_NEAR(p->P2CM_HPOS(p->CM2P_HPOS(cm)), cm, 2.54 / ppi) << cm;
    EXPECT_NEAR(p->P2CM_VPOS(p->CM2P_VPOS(cm)), cm, 2.54 / ppi) << cm;
  }
  EXPECT_NEAR(p->PaperWidthCm(), 21.0, 0.05) << "A4";
  EXPECT_NEAR(p->PaperHeightCm(), 29.7, 0.05);

  gdi::HPEN thick = gdi::CreatePen(gdi::PS_SOLID, std::max(1, ppi / 100), 0);
  gdi::HFONT big = gdi::CreateFont(-ppi / 2, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, 0, "DejaVu Sans");
  p->StartPage();
  p->FRAMECM(2, 3, 2, 3, thick);     // a frame 1.9 cm from the top and bottom, 2.9 cm from the sides
  p->FRAMEROW(6, 3, 3, thick);       // a rule at 6 cm from 2.9 cm to 21 - 2.9 cm
  p->BOXCM(10, 5, 12, 9, thick);     // a box from (10, 5) to (12, 9) cm
  p->LINECM(15, 4, 15, 8, thick);    // a rule at 15 cm from 4 to 8 cm
  p->Say(p->CM2P_VPOS(22), p->CM2P_HPOS(4), "Top", big);
  p->SETBASEROW();
  p->Say(p->CM2P_VPOS(22), p->CM2P_HPOS(12), "Base", big);
  p->EndPage();
  p->End();
  gdi::DeleteObject(thick);
  gdi::DeleteObject(big);
  ASSERT_EQ(Pdfs().size(), 1u);

  const fs::path png = dir_ / "ruler";
  ASSERT_EQ(std::system(("pdftoppm -r 254 -gray -png -singlefile '" + Pdfs()[0].string() + "' '" + png.string() + "'").c_str()), 0);
  const gdi::Image img = gdi::ReadPng(png.string() + ".png");
  ASSERT_NEAR(img.width, 2100, 1);
  const TInk ink = InkOf(img);
  // Where the rules are, in hundredths of a centimetre (two pixels' slack for the pen's width).
  const struct {
    const char* what;
    const std::vector<int>& counts;
    int from, least, at;
  } rules[] = {
      {"frame top", ink.rows, 0, 1000, 190},        {"frame left", ink.cols, 0, 1500, 290},
      {"frame right", ink.cols, 1500, 1500, 1810},  {"frame bottom", ink.rows, 2500, 1000, 2780},
      {"rule at 6 cm", ink.rows, 300, 1000, 600},   {"box top", ink.rows, 700, 300, 1000},
      {"box bottom", ink.rows, 1100, 300, 1200},    {"rule at 15 cm", ink.rows, 1300, 300, 1500},
  };
  for (const auto& r : rules) EXPECT_NEAR(FirstInked(r.counts, r.from, r.least), r.at, 3) << r.what;
  // The rule at 6 cm runs from the frame's left side to its right one.
  const int y6 = FirstInked(ink.rows, 300, 1000);
  int left = -1, right = -1;
  for (int x = 0; x < img.width; ++x)
    if ((img.At(x, y6 + 1) & 0xFF) < 128) right = x, left = left < 0 ? x : left;
  EXPECT_NEAR(left, 290, 3);
  EXPECT_NEAR(right, 1810, 3);

  const std::vector<TWord> words = PdfWords(Pdfs()[0]);
  ASSERT_EQ(words.size(), 2u);
  const double pt = 72 / 2.54;  // PDF points a centimetre
  EXPECT_NEAR(words[0].y, 22 * pt, 3) << "text by its top: its box starts at the row";
  EXPECT_LT(words[1].y, 22 * pt - 0.5 * 72 / 2 * 0.6) << "text by its base line stands above the row";

  const struct {
    std::string model, driver, port;
  } models[] = {
      {"", "PDF", kv::print::PdfFolder()},
      {std::string(kv::print::kPdfPrinter) + ",winspool,LPT1:", "winspool", "LPT1:"},
      {std::string(kv::print::kPdfPrinter) + ", kvdrv ", "kvdrv", kv::print::PdfFolder()},
  };
  for (const auto& m : models) {
    PPrinter q = TPrinter::New("Model", false, false, m.model);
    EXPECT_EQ(q->GetDriver(), m.driver) << m.model;
    EXPECT_EQ(q->GetPort(), m.port) << m.model;
    q->End(true);
  }
  // Draft mode is a setting like the others: the pages recorded so far go, the job starts again.
  PPrinter d = PRINTBEGIN("Draft");
  d->StartPage();
  d->EndPage();
  d->DraftMode();
  EXPECT_TRUE(d->oSettings.bDraft);
  EXPECT_TRUE(d->aMeta.empty());
  d->End(true);
  EXPECT_TRUE(SpoolFiles().empty());
}

// A server queue's port is its address on the print server; a draft job goes through.
TEST_F(PrinterTest, AServerQueuesPortIsItsAddressAndADraftJobPrints) {
  const TCupsEnv cups = CupsEnv();
  if (!cups.Set()) GTEST_SKIP() << "KV_TEST_CUPS is not set (.ci/services/cups start)";
  const std::string &server = cups.server, &queue = cups.queue;
  kv::print::SetPrintServer(server);
  kv::print::PrintSetup().cPrinter = queue;
  PPrinter p = PRINTBEGIN("Draft job");
  ASSERT_EQ(p->cPrinter, queue);
  EXPECT_EQ(p->GetDriver(), "CUPS");
  EXPECT_EQ(p->GetPort(), "ipp://" + server + "/printers/" + queue);
  p->DraftMode();
  p->StartPage();
  p->Say(300, 300, "draft");
  p->EndPage();
  p->End();
  kv::print::SetPrintServer("");
  EXPECT_TRUE(win::script::TakeMessageBoxes().empty()) << "the server took the draft job";
  EXPECT_TRUE(SpoolFiles().empty());
}

}  // namespace
}  // namespace kv::results::testing
