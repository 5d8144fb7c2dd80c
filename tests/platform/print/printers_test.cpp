// Printers: the PDF printer's jobs (pages, paper, orientation, text and lines checked with poppler's own
// tools), its file names, enumeration without a print server, and jobs through the private CUPS server of
// .ci/services/cups (KV_TEST_CUPS), including the server going away in the middle of a job.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "platform/gdi/gdi.h"
#include "platform/gdi/printer.h"
#include "platform/print/printers.h"
#include "platform/print/setup.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/win/commdlg.h"
#include "platform/win/headless.h"

namespace kv::print {
namespace {

namespace fs = std::filesystem;
using namespace gdi;
using sys::KO;

std::string Shell(const std::string& cmd) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen((cmd + " 2>&1").c_str(), "r"), pclose);
  if (!p) return out;
  std::array<char, 4096> buf;
  while (std::size_t n = fread(buf.data(), 1, buf.size(), p.get())) out.append(buf.data(), n);
  return out;
}

// A line of pdfinfo's report: "Pages:" and the value, whatever the spacing.
bool Says(const std::string& info, const std::string& key, const std::string& value) {
  return std::regex_search(info, std::regex("(^|\n)" + key + ":\\s+" + value));
}

bool Have(const char* tool) { return fs::exists(std::string("/usr/bin/") + tool); }

// Each test gets a program folder of its own whose korvex.ini sends PDF jobs to out/, a spool folder, and
// a print server that nothing answers on unless the test names one.
class Printers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::current_path() / ("print-" + std::to_string(getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
    fs::create_directories(dir_ / "spool");
    std::ofstream(dir_ / "korvex.ini") << "[Printer]\nFolder=" << (dir_ / "out").string() << "\n";
    setenv(sys::kHomeVariable, dir_.c_str(), 1);
    SetSpoolFolder((dir_ / "spool").string());
    SetPrintServer("127.0.0.1:1");
    ResetPrintSetup();
  }
  void TearDown() override {
    SetSpoolFolder("");
    SetPrintServer("");
    unsetenv(sys::kHomeVariable);
  }
  bool SpoolEmpty() const { return fs::is_empty(dir_ / "spool"); }
  fs::path dir_;
};

// Three pages: a title and a Hangul line on each, and on page 2 a thick line one inch from the top-left
// corner, two inches long.
void PrintThreePages(HDC dc) {
  int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  HFONT font = CreateFont(-dpi / 6, 0, 0, 0, FW_NORMAL, false, false, false, 0, 0, 0, 0, 0, "Arial");
  HFONT hangul = CreateFont(-dpi / 6, 0, 0, 0, FW_NORMAL, false, false, false, HANGUL_CHARSET, 0, 0, 0, 0, KO("굴림"));
  HPEN pen = CreatePen(PS_SOLID, dpi / 20, RGB(0, 0, 0));
  for (int page = 1; page <= 3; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    HGDIOBJ old = SelectObject(dc, font);
    std::string title = "Korvex page " + std::to_string(page) + " of 3";
    TextOut(dc, dpi, dpi * 2, title);
    SelectObject(dc, hangul);
    TextOut(dc, dpi, dpi * 3, KO("한글 보고서"));
    if (page == 2) {
      SelectObject(dc, pen);
      MoveToEx(dc, dpi, dpi);
      LineTo(dc, dpi * 3, dpi);
    }
    SelectObject(dc, old);
    ASSERT_GT(EndPage(dc), 0);
  }
  DeleteObject(font);
  DeleteObject(hangul);
  DeleteObject(pen);
}

TEST_F(Printers, ThreePageJobOnThePdfPrinter) {
  if (!Have("pdfinfo") || !Have("pdftotext") || !Have("pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
  PrinterSettings s;
  s.nPaperSize = 11;  // A5
  s.nOrientation = DMORIENT_LANDSCAPE;
  HDC dc = CreatePrinterDC(kPdfPrinter, &s);
  ASSERT_TRUE(dc);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  // Landscape: the long side across; the printable area keeps 10 mm off every edge.
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 2100 * 600 / 254);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 100 * 600 / 254);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 100 * 600 / 254);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2100 * 600 / 254 - 2 * (100 * 600 / 254));
  ASSERT_GT(StartDoc(dc, "Quarterly report"), 0);
  PrintThreePages(dc);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);

  fs::path pdf = dir_ / "out" / "Quarterly report.pdf";
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(LastPrintedFile(), pdf.string());
  std::string info = Shell("pdfinfo '" + pdf.string() + "'");
  EXPECT_TRUE(Says(info, "Pages", "3")) << info;
  // A5 landscape: 210 x 148 mm = 595.276 x 419.528 points.
  EXPECT_TRUE(Says(info, "Page size", "595\\.276 x 419\\.528 pts")) << info;
  EXPECT_TRUE(Says(info, "Title", "Quarterly report")) << info;

  std::string text = Shell("pdftotext -layout '" + pdf.string() + "' -");
  for (const char* want : {"Korvex page 1 of 3", "Korvex page 2 of 3", "Korvex page 3 of 3", "한글 보고서"})
    EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;

  // Page 2 at 100 dots per inch: the line runs from (100, 100) to (300, 100) of the printable area, whose
  // corner lies 10 mm (39 dots) into the paper; 5 dots thick.
  std::string png = (dir_ / "page2").string();
  Shell("pdftoppm -r 100 -f 2 -l 2 -png -singlefile '" + pdf.string() + "' '" + png + "'");
  Image page = ReadPng(png + ".png");
  ASSERT_EQ(page.width, 827);
  auto dark = [&](int x, int y) { return (page.At(x + 39, y + 39) & 0xFF) < 100; };
  EXPECT_TRUE(dark(110, 100));
  EXPECT_TRUE(dark(290, 101));
  EXPECT_FALSE(dark(110, 90));
  EXPECT_FALSE(dark(320, 100));
  EXPECT_FALSE(dark(110, 112));
}

// Every page keeps the printer's border (10 mm, or korvex.ini's [Printer] Margin=): words drawn at the
// device's (0, 0) and at its far corner lie inside the border (pdftotext -bbox, in points; 10 mm = 28.35 pt),
// and a black box drawn far past the device's edges leaves the border white. Before, the first word sat at
// x = 0.
TEST_F(Printers, EveryWordKeepsThePrintersBorder) {
  if (!Have("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  const struct {
    const char* ini;
    double mm;
  } cases[] = {{"", 10}, {"Margin=5\n", 5}, {"Margin=0\n", 0}, {"Margin=junk\n", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    std::ofstream(dir_ / "korvex.ini") << "[Printer]\nFolder=" << (dir_ / "out").string() << "\n" << c.ini;
    fs::remove_all(dir_ / "out");
    HDC dc = CreatePrinterDC(kPdfPrinter);
    ASSERT_TRUE(dc);
    const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
    HFONT font = CreateFont(-100, 0, 0, 0, FW_NORMAL, false, false, false, 0, 0, 0, 0, 0, "Arial");
    ASSERT_GT(StartDoc(dc, "Border"), 0);
    StartPage(dc);
    SelectObject(dc, font);
    TextOut(dc, 0, 0, "Topleft");
    SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
    TextOut(dc, w, h, "Bottomright");
    EndPage(dc);
    StartPage(dc);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, -w, -h, 2 * w, 2 * h);
    EndPage(dc);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    DeleteObject(font);
    const std::string box = Shell("pdftotext -bbox '" + LastPrintedFile() + "' -");
    const double border = c.mm / 25.4 * 72 - 0.5, pageW = 595.276, pageH = 841.89;
    std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    int words = 0;
    for (std::sregex_iterator it(box.begin(), box.end(), word), end; it != end; ++it, ++words) {
      const double x0 = std::stod((*it)[1]), y0 = std::stod((*it)[2]), x1 = std::stod((*it)[3]), y1 = std::stod((*it)[4]);
      EXPECT_GE(x0, border) << (*it)[5];
      EXPECT_GE(y0, border) << (*it)[5];
      EXPECT_LE(x1, pageW - border) << (*it)[5];
      EXPECT_LE(y1, pageH - border) << (*it)[5];
    }
    EXPECT_EQ(words, 2) << box;
    EXPECT_NE(box.find(">Topleft<"), std::string::npos) << box;
    // Page 2 at 72 dots per inch (a dot a point): black inside the printable area, white in the border.
    const std::string png = (dir_ / "box").string();
    Shell("pdftoppm -r 72 -f 2 -l 2 -png -singlefile '" + LastPrintedFile() + "' '" + png + "'");
    Image page = ReadPng(png + ".png");
    ASSERT_NEAR(page.width, 595, 1);
    const int in = static_cast<int>(c.mm / 25.4 * 72);
    auto dark = [&](int x, int y) { return (page.At(x, y) & 0xFF) < 128; };
    EXPECT_TRUE(dark(in + 2, in + 2));
    EXPECT_TRUE(dark(page.width - in - 3, page.height - in - 3));
    if (in > 2) {
      EXPECT_FALSE(dark(in - 2, page.height / 2));
      EXPECT_FALSE(dark(page.width - in + 1, page.height / 2));
      EXPECT_FALSE(dark(page.width / 2, in - 2));
      EXPECT_FALSE(dark(page.width / 2, page.height - in + 1));
    }
  }
}

TEST_F(Printers, JobFilesStayInTheFolderAndNeverOverwrite) {
  struct Case {
    std::string doc, file, expected;
  };
  const Case cases[] = {
      {"Report", "", "Report.pdf"},
      {"Report", "", "Report (2).pdf"},
      {"../../escape/name", "", "_.._escape_name.pdf"},
      {"Ignored", "/etc/sub/chosen.PDF", "chosen.pdf"},
      {"Ignored", "..", "Korvex.pdf"},
  };
  for (const Case& c : cases) {
    HDC dc = CreatePrinterDC(kPdfPrinter);
    ASSERT_TRUE(dc);
    ASSERT_GT(c.file.empty() ? StartDoc(dc, c.doc) : StartDocToFile(dc, c.doc, c.file), 0) << c.doc;
    StartPage(dc);
    Rectangle(dc, 100, 100, 200, 200);
    EndPage(dc);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    EXPECT_TRUE(fs::exists(dir_ / "out" / c.expected)) << c.doc << " / " << c.file << " -> " << LastPrintedFile();
  }
  // Nothing was written anywhere else.
  std::size_t n = 0;
  for (auto& e : fs::recursive_directory_iterator(dir_)) n += e.is_regular_file();
  EXPECT_EQ(n, std::size(cases) + 1);  // the jobs and korvex.ini
}

// Print setup offers our printers, the PDF printer among them with the folder it writes to; a file the user
// names there is where the next job's pages go (before, the dialog offered only the desktop's printers and
// the pages went to the printer's folder whatever was chosen), a folder takes new files named after the job.
TEST_F(Printers, PrintSetupOffersThePdfPrinterAndTheFileChosenTakesThePages) {
  win::script::ResetCommonDialogs();
  EXPECT_FALSE(ShowPrintSetup(win::HWND{}));  // cancelled: shows what it offers
  auto shown = win::script::TakeCommonDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].offered, (std::vector<std::string>{kPdfPrinter, (dir_ / "out").string()}));
  fs::create_directories(dir_ / "mine");
  auto job = [](const std::string& doc) {
    HDC dc = CreateSetupPrinterDC();
    EXPECT_TRUE(dc);
    EXPECT_GT(StartDoc(dc, doc), 0);
    StartPage(dc);
    Rectangle(dc, 100, 100, 200, 200);
    EndPage(dc);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    return LastPrintedFile();
  };
  const struct {
    std::string file, expected;
  } cases[] = {
      {(dir_ / "mine" / "chosen.pdf").string(), (dir_ / "mine" / "chosen.pdf").string()},
      {(dir_ / "mine" / "chosen.pdf").string(), (dir_ / "mine" / "chosen.pdf").string()},  // written over
      {(dir_ / "mine").string(), (dir_ / "mine" / "Report.pdf").string()},
      {(dir_ / "out").string(), (dir_ / "out" / "Report.pdf").string()},  // the printer's own folder again
  };
  for (const auto& c : cases) {
    win::PrintDlgData answer;
    answer.printer = kPdfPrinter;
    answer.file = c.file;
    win::script::AnswerPrintDialog(answer);
    ASSERT_TRUE(ShowPrintSetup(win::HWND{}));
    EXPECT_EQ(job("Report"), c.expected) << c.file;
    EXPECT_TRUE(fs::exists(c.expected));
  }
  EXPECT_EQ(PrintSetup().settings.cPdfFile, "");
  win::script::ResetCommonDialogs();
}

// The user is told where a PDF-printer job went (korvex: its message bar), once per written job and never
// for an abandoned one.
TEST_F(Printers, AWrittenPdfIsToldByItsFile) {
  std::vector<std::string> told;
  SetPdfWrittenNotice([&](const std::string& f) { told.push_back(f); });
  for (bool finish : {true, false}) {
    HDC dc = CreatePrinterDC(kPdfPrinter);
    ASSERT_GT(StartDoc(dc, "Told"), 0);
    StartPage(dc);
    Rectangle(dc, 1, 1, 50, 50);
    EndPage(dc);
    if (finish) EXPECT_GT(EndDoc(dc), 0);
    else AbortDoc(dc);
    DeleteDC(dc);
  }
  SetPdfWrittenNotice(nullptr);
  EXPECT_EQ(told, std::vector<std::string>{(dir_ / "out" / "Told.pdf").string()});
}

TEST_F(Printers, AnAbandonedJobLeavesNoFile) {
  HDC dc = CreatePrinterDC(kPdfPrinter);
  ASSERT_GT(StartDoc(dc, "Half"), 0);
  StartPage(dc);
  Rectangle(dc, 1, 1, 50, 50);
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_FALSE(fs::exists(dir_ / "out" / "Half.pdf"));
  ASSERT_GT(StartDoc(dc, "Dropped"), 0);
  DeleteDC(dc);  // a context deleted in the middle of its job
  EXPECT_FALSE(fs::exists(dir_ / "out" / "Dropped.pdf"));
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
}

// A file the user chose in the print setup is replaced only by a finished job: an abandoned one (or a
// context deleted mid-job) leaves the old file as it was and no scratch file beside it.
TEST_F(Printers, AnAbandonedJobKeepsTheChosenFile) {
  fs::create_directories(dir_ / "mine");
  const fs::path chosen = dir_ / "mine" / "kept.pdf";
  std::ofstream(chosen, std::ios::binary) << "the old file";
  win::PrintDlgData answer;
  answer.printer = kPdfPrinter;
  answer.file = chosen.string();
  for (bool dropContext : {false, true}) {
    win::script::AnswerPrintDialog(answer);
    ASSERT_TRUE(ShowPrintSetup(win::HWND{}));
    HDC dc = CreateSetupPrinterDC();
    ASSERT_TRUE(dc);
    ASSERT_GT(StartDoc(dc, "Half"), 0);
    StartPage(dc);
    Rectangle(dc, 1, 1, 50, 50);
    if (!dropContext) {
      EXPECT_GT(AbortDoc(dc), 0);
    }
    DeleteDC(dc);
    std::ifstream in(chosen, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old file") << dropContext;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "mine"), fs::directory_iterator()), 1) << dropContext;
  }
  win::script::ResetCommonDialogs();
  ResetPrintSetup();
}

TEST_F(Printers, WithoutAServerOnlyThePdfPrinterIsThere) {
  std::vector<PrinterInfo> all = EnumPrinters();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].cName, kPdfPrinter);
  EXPECT_TRUE(all[0].bDefault);
  EXPECT_EQ(DefaultPrinter(), kPdfPrinter);
  EXPECT_FALSE(CreatePrinterDC("No such printer"));
  EXPECT_NE(LastPrintError().find("No such printer"), std::string::npos);
  // The print-setup record starts on the default printer.
  EXPECT_EQ(PrintSetup().cPrinter, kPdfPrinter);
  // Jobs and pages on a context that is no printer fail plainly.
  HDC mem = CreateCompatibleDC(0);
  EXPECT_EQ(StartDoc(mem, "x"), SP_ERROR);
  EXPECT_EQ(EndPage(mem), SP_ERROR);
  DeleteDC(mem);
}

TEST(PaperSizes, CodesAndMediaNames) {
  EXPECT_EQ(PaperOf(9).nWidth, 2100);
  EXPECT_EQ(PaperOf(1).nHeight, 2794);
  EXPECT_STREQ(PaperOf(12345).cName, "A4");
  EXPECT_EQ(PaperCodeOf("iso_a5_148x210mm"), 11);
  EXPECT_EQ(PaperCodeOf("na_letter"), 1);
  EXPECT_EQ(PaperCodeOf("unknown"), 0);
}

// ---- the private CUPS server ----

std::map<std::string, std::string> CupsService() {
  std::map<std::string, std::string> out;
  const char* v = std::getenv("KV_TEST_CUPS");
  if (!v) return out;
  std::stringstream ss(v);
  std::string part;
  while (std::getline(ss, part, ';'))
    if (auto eq = part.find('='); eq != std::string::npos) out[part.substr(0, eq)] = part.substr(eq + 1);
  return out;
}

class CupsPrinters : public Printers {
 protected:
  void SetUp() override {
    Printers::SetUp();
    cups_ = CupsService();
    if (cups_.empty()) GTEST_SKIP() << "KV_TEST_CUPS is not set (.ci/services/cups start)";
    SetPrintServer(cups_["server"]);
  }
  std::map<std::string, std::string> cups_;
};

TEST_F(CupsPrinters, TheServersQueueIsListedAndIsTheDefault) {
  std::vector<PrinterInfo> all = EnumPrinters();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].cName, cups_["queue"]);
  EXPECT_TRUE(all[0].bDefault);
  EXPECT_EQ(all[1].cName, kPdfPrinter);
  EXPECT_FALSE(all[1].bDefault);
  EXPECT_EQ(DefaultPrinter(), cups_["queue"]);
}

TEST_F(CupsPrinters, AJobArrivesWithItsPages) {
  if (!Have("pdfinfo")) GTEST_SKIP() << "poppler-utils is not installed";
  HDC dc = CreatePrinterDC(cups_["queue"]);
  ASSERT_TRUE(dc);
  ASSERT_GT(StartDoc(dc, "Sent to the queue"), 0);
  PrintThreePages(dc);
  int job = EndDoc(dc);
  DeleteDC(dc);
  ASSERT_GT(job, 0) << LastPrintError();
  EXPECT_TRUE(SpoolEmpty());
  char name[32];
  std::snprintf(name, sizeof name, "d%05d-001", job);
  fs::path doc = fs::path(cups_["spool"]) / name;
  ASSERT_TRUE(fs::exists(doc)) << doc;
  std::string info = Shell("pdfinfo '" + doc.string() + "'");
  EXPECT_TRUE(Says(info, "Pages", "3")) << info;
  EXPECT_TRUE(Says(info, "Page size", "595\\.276 x 841\\.89 pts")) << info;  // A4 portrait
}

TEST_F(CupsPrinters, TheServerGoingAwayMidJobFailsTheJobAndLeavesNothing) {
  HDC dc = CreatePrinterDC(cups_["queue"]);
  ASSERT_TRUE(dc);
  ASSERT_GT(StartDoc(dc, "Lost"), 0);
  StartPage(dc);
  Rectangle(dc, 100, 100, 400, 400);
  EndPage(dc);
  SetPrintServer("127.0.0.1:1");  // the server is gone before the job is handed over
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_FALSE(LastPrintError().empty());
  EXPECT_TRUE(SpoolEmpty());
  DeleteDC(dc);
  // A printer that is gone cannot start a job at all.
  HDC again = CreatePrinterDC(kPdfPrinter);
  EXPECT_TRUE(again);
  DeleteDC(again);
  EXPECT_FALSE(CreatePrinterDC(cups_["queue"]));
}

}  // namespace
}  // namespace kv::print
