// Printing a table from the database window, on a virtual X server the test starts itself: File > Print (Ctrl+P)
// with every field chosen and the preview as output opens the print preview in front of the frame, where the
// person sees it, and it keeps the keyboard; a table wider than the page printed to the printer (the PDF
// printer) puts the columns that do not fit on the sheets after; Ctrl+P in a result window reaches File > Print
// too. Screenshots stay under
// testwork/korvex_print_x_test/shots/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/pdf_border.h"
#include "tests/shell/korvex_x.h"

namespace {

namespace fs = std::filesystem;
using kvx::Shell;
using kvx::WaitFor;

// The name of the top-most named window on the display (no window manager: the root's children in stacking
// order, top first).
std::string TopWindowName() {
  std::istringstream in(Shell("xwininfo -root -children 2>/dev/null"));
  for (std::string line; std::getline(in, line);) {
    const auto open = line.find(" \"");
    if (line.find("0x") == std::string::npos || open == std::string::npos) continue;
    const auto close = line.find("\":", open + 2);
    if (close == std::string::npos) continue;
    return line.substr(open + 2, close - open - 2);
  }
  return {};
}

// Where the dialog's "Printer" output lies (pixels from the dialog's corner).
constexpr int kPrinterX = 267, kPrinterY = 55;

class KorvexPrintX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string m = kvx::Missing({"Xvfb", "xdotool", "import", "xwininfo"}); !m.empty())
      GTEST_SKIP() << "needs " << m;
    desk_ = kvx::StartChartDesk("PR.DBF", "X:N:8:2,NAME:C:10",
                                "X,NAME\n12.94,김철수\n11.75,O'Brien\n7.21,박민수\n13.01,Lee\n");
    ASSERT_EQ(desk_.error, "");
    shots_ = kvx::ShotsFolder();
  }
  void TearDown() override {
    kvx::KillKorvex(korvex_);
    kvx::StopChartDesk(desk_, HasFailure());
  }
  static std::string Window(const std::string& name) { return kvx::VisibleWindow(name); }
  void ClickIn(const std::string& name, int dx, int dy) { ASSERT_EQ(kvx::ClickIn(korvex_, name, dx, dy), ""); }
  // File > Print (Ctrl+P) once the frame korvex_ shows is idle: its dialog up and korvex idle again.
  void OpenPrintDialog() {
    ASSERT_TRUE(WaitFor([] { return !Window("^Korvex for Windows").empty(); }, 30000)) << "no frame";
    ASSERT_TRUE(kvx::WaitIdle(korvex_, 30000));
    ASSERT_TRUE(kvx::Keys(korvex_, "ctrl+p"));
    ASSERT_TRUE(WaitFor([] { return !Window(kDialog).empty(); }, 30000)) << "File > Print opened no dialog";
    ASSERT_TRUE(kvx::WaitIdle(korvex_, 30000));
  }
  static constexpr const char* kDialog = "^(자료인쇄|Print)$";

  kvx::TChartDesk desk_;
  fs::path shots_;
  pid_t korvex_ = -1;
};

TEST_F(KorvexPrintX, ThePreviewOfATableComesUpInFrontOfTheFrame) {
  korvex_ = kvx::StartKorvex(desk_.home.string(), "PR.DBF");
  ASSERT_NO_FATAL_FAILURE(OpenPrintDialog());
  kvx::Screen("print-1-dialog.png", shots_);
  // "Select All" under the field list, then OK; the preview is the output the dialog opens with.
  ClickIn(kDialog, 43, 233);
  ClickIn(kDialog, 220, 233);
  ASSERT_TRUE(WaitFor([] { return !Window("^(미리보기|Preview) - ").empty(); }, 60000)) << "no preview";
  ASSERT_TRUE(kvx::WaitIdle(korvex_, 30000));
  std::string top;
  EXPECT_TRUE(WaitFor([&] { return (top = TopWindowName()).rfind("미리보기", 0) == 0 || top.rfind("Preview", 0) == 0; },
                      5000))
      << "the preview opened behind \"" << top << "\" (see shots/print-2-preview.png)";
  kvx::Screen("print-2-preview.png", shots_);
}

// A table wider than the page (a car's name and eleven figures, 189 characters a line) printed by File > Print
// with every field to the printer, the PDF printer, which keeps the file under the user's home: the columns
// that do not fit the first sheet head the sheets after, every record on each, no column cut and no word at
// the paper's border. In both languages (the Korean print's fixed-pitch font is another).
TEST_F(KorvexPrintX, AWideTablePutsTheColumnsThatDoNotFitOnTheSheetsAfter) {
  if (const std::string m = kvx::Missing({"pdftotext"}); !m.empty()) GTEST_SKIP() << "needs " << m;
  const std::vector<std::string> names = {"CAR", "MPG", "CYL", "DISP", "HP", "DRAT", "WT", "QSEC", "VS", "AM", "GEAR", "CARB"};
  std::string fields = "CAR:C:24", head = "CAR";
  for (std::size_t i = 1; i < names.size(); ++i) fields += "," + names[i] + ":N:14:3", head += "," + names[i];
  kvx::MakeTable(desk_.home, "WIDE.DBF", fields,
                 head + "\nMazda RX4 Wagon,21,6,160,110,3.9,2.875,17.02,0,1,4,4\n"
                        "Cadillac Fleetwood,10.4,8,472,205,2.93,5.25,17.98,0,0,3,4\n"
                        "Toyota Corolla,33.9,4,71.1,65,4.22,1.835,19.9,1,1,4,1\n");
  ASSERT_TRUE(fs::exists(desk_.home / "WIDE.DBF"));
  const fs::path user = desk_.home / "user";
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  for (const char* lang : {"1", "2"}) {
    SCOPED_TRACE(lang);
    fs::remove_all(user);
    fs::create_directories(user);
    std::ofstream(desk_.home / "korvex.ini") << "[Language]\r\nLang Type=" << lang << "\r\n";
    ::setenv("HOME", user.c_str(), 1);  // the PDF printer's folder
    korvex_ = kvx::StartKorvex(desk_.home.string(), "WIDE.DBF");
    ::setenv("HOME", savedHome.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(OpenPrintDialog());
    // "Select All", the printer as the output, OK.
    ClickIn(kDialog, 43, 233);
    ClickIn(kDialog, kPrinterX, kPrinterY);
    kvx::Screen(std::string("print-3-wide-") + lang + ".png", shots_);
    ClickIn(kDialog, 220, 233);
    // The PDF printer reserves its file when the job starts and writes it whole at the job's end: the file
    // is done when it ends with the PDF's end mark.
    fs::path pdf;
    ASSERT_TRUE(WaitFor([&] {
      for (const auto& e : fs::recursive_directory_iterator(user))
        if (e.path().extension() == ".pdf") pdf = e.path();
      if (pdf.empty()) return false;
      std::ifstream f(pdf, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(f)), {});
      return bytes.find("%%EOF", bytes.size() > 64 ? bytes.size() - 64 : 0) != std::string::npos;
    }, 60000)) << "the print wrote no whole PDF under " << user;
    ASSERT_TRUE(kvx::WaitIdle(korvex_, 30000));
    kvx::KillKorvex(korvex_);
    // The sheets' heading lines (the line above the first rule), their field names.
    const std::string txt = (desk_.home / "wide.txt").string();
    ASSERT_EQ(std::system(("pdftotext -layout '" + pdf.string() + "' '" + txt + "'").c_str()), 0);
    std::ifstream in(txt);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::set<std::string> headed;
    int sheets = 0;
    for (std::size_t from = 0; from < text.size(); ++sheets) {
      std::size_t end = text.find('\f', from);
      if (end == std::string::npos) end = text.size();
      std::istringstream sheet(text.substr(from, end - from));
      std::vector<std::string> lines;
      for (std::string l; std::getline(sheet, l);)
        if (l.find_first_not_of(' ') != std::string::npos) lines.push_back(l);
      for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].find_first_not_of(" -") != std::string::npos) continue;
        std::istringstream words(lines[i - 1]);
        for (std::string w; words >> w;) headed.insert(w);
        break;
      }
      from = end + 1;
    }
    EXPECT_GE(sheets, 2) << text;
    for (const char* car : {"Mazda RX4 Wagon", "Cadillac Fleetwood", "Toyota Corolla"})
      EXPECT_NE(text.find(car), std::string::npos) << car << " not whole:\n" << text;
    for (const std::string& n : names) EXPECT_EQ(headed.count(n), 1u) << n << " heads no sheet:\n" << text;
    EXPECT_EQ(kvtest::WordsInBorder(pdf.string(), (desk_.home / "wide.html").string()), std::vector<std::string>{});
  }
}

// A result window is a modeless dialog with the keyboard on its page: the menu's keys still reach the frame.
// Ctrl+P there opens File > Print as the menu does, while the page keeps the keys it uses itself (Alt+F its
// Find button, Down its lines).
TEST_F(KorvexPrintX, CtrlPInAResultWindowReachesFilePrintAndThePageKeepsItsOwnKeys) {
  // Sixteen patients: TIME in months, DIED "D" (died) or "C" (censored).
  std::string csv = "TIME,DIED\n";
  for (int i = 0; i < 16; ++i) csv += std::to_string(3 + 2 * i) + "," + (i % 3 ? "D" : "C") + "\n";
  kvx::MakeTable(desk_.home, "KM.DBF", "TIME:N:6:0,DIED:C:1", csv);
  korvex_ = kvx::StartKorvex(desk_.home.string(), "KM.DBF");
  ASSERT_TRUE(WaitFor([] { return !Window("^Korvex for Windows").empty(); }, 30000)) << "no frame";
  ASSERT_TRUE(kvx::WaitIdle(korvex_, 30000));
  // Statistics (the sixth menu) > Survival Analysis > Kaplan-Meier: TIME, DIED with "D" as the event, no groups.
  ASSERT_EQ(kvx::KeysToWindow(korvex_, "^Korvex for Windows", "F10 Right Right Right Right Right s k"), "");
  ASSERT_TRUE(WaitFor([] { return !Window("Kaplan-Meier").empty(); }, 30000)) << "no Kaplan-Meier dialog";
  ASSERT_EQ(kvx::KeysToWindow(korvex_, "Kaplan-Meier", "Down Tab Tab Down Tab Down Down Return"), "");
  ASSERT_TRUE(WaitFor([] { return !Window("통계 결과").empty(); }, 30000)) << "no result window";
  ASSERT_TRUE(WaitFor([] { return !Window("^Korvex 그래프").empty(); }, 30000)) << "no chart after the page";
  ASSERT_TRUE(kvx::EnterInChooser("Korvex 그래프", [] { return Window("^Korvex 그래프").empty(); })) << "the chart stayed";
  ASSERT_TRUE(kvx::WaitIdle(korvex_, 30000));
  kvx::Screen("print-5-result.png", shots_);
  // The page's own keys first: Alt+F its Find, Esc closes it.
  ASSERT_TRUE(kvx::Keys(korvex_, "alt+f"));
  ASSERT_TRUE(WaitFor([] { return !Window("단어 검색").empty(); }, 30000)) << "Alt+F on the page did not reach Find";
  ASSERT_TRUE(kvx::EnterInChooser("단어 검색", [] { return Window("단어 검색").empty(); })) << "Find did not close";
  ASSERT_TRUE(kvx::WaitIdle(korvex_, 30000));
  ASSERT_TRUE(kvx::Keys(korvex_, "ctrl+p"));
  EXPECT_TRUE(WaitFor([] { return !Window(kDialog).empty(); }, 30000)) << "Ctrl+P in the result window opened nothing";
  kvx::Screen("print-6-ctrl-p-in-result.png", shots_);
}

}  // namespace
