// The database window's data work and the comparison wizard's choices seen through on a virtual X server
// the test starts itself: text set with xclip pastes into the grid and a range copied from korvex reads
// back with xclip (Korean both ways); the column menu's Replace sets one group of a field; the Data menu's
// Copy To, Delete, Append From and Replace change the table as their conditions say; the wizard with
// one numeric field, non-parametric, the sign test and the value 50 runs the sign test against 50 (P as R's
// binom.test gives it); Cross Tabulation, Means and SD and Independent Correlation Coefficients take
// figures typed into their work tables and show their tests' pages. Every step waits for what the screen or the table must
// show, with korvex idle, and focuses the window its keys are for. Pictures of each step stay beside the
// test's folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/shell/korvex_x.h"

namespace {

namespace fs = std::filesystem;
using kvx::Shell;
using kvx::WaitFor;

class KorvexDataX : public kvx::KorvexDesk {
 protected:
  KorvexDataX() : KorvexDesk("data-x-", {"xclip"}) {}
  void SetUp() override {
    KorvexDesk::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // X: 5 values below 50, one at 50, 14 above; G two groups; NAME with Korean text.
    kvx::MakeTable(home_, "SIGN.DBF", "X:N:8:2,G:C:4,NAME:C:10",
                   "X,G,NAME\n38,a,kim\n42,b,lee\n45,a,park\n47,b,한글\n49,a,choi\n50,b,x\n"
                   "52,a,y\n53,b,z\n55,a,q\n56,b,w\n57,a,e\n58,b,r\n60,a,t\n61,b,u\n63,a,i\n"
                   "64,b,o\n66,a,p\n70,b,s\n71,a,d\n75,b,f\n");
    ASSERT_TRUE(fs::exists(home_ / "SIGN.DBF"));
  }
  void TearDown() override {
    if (xclip_ > 0) {
      kill(xclip_, SIGTERM);
      waitpid(xclip_, nullptr, 0);
    }
    KorvexDesk::TearDown();
  }

  // An entry's text replaced by typing.
  void Retype(const std::string& name, int dx, int dy, const std::string& text) {
    ClickIn(name, dx, dy);
    KeysTo(name, "End BackSpace BackSpace BackSpace BackSpace BackSpace");
    TypeTo(name, text);
  }
  static std::string Clipboard() { return Shell("xclip -o -selection clipboard 2>/dev/null"); }
  std::string Table() { return Shell("'" + kvx::Bin("kvdbf") + "' dump '" + (home_ / "SIGN.DBF").string() + "'"); }
  // xclip holding `text` on the clipboard in the foreground, its pid kept to end it.
  void OfferClipboard(const std::string& text) {
    const fs::path file = home_ / "clip.txt";
    std::ofstream(file) << text;
    xclip_ = fork();
    if (xclip_ == 0) {
      const int in = open(file.c_str(), O_RDONLY);
      if (in < 0 || dup2(in, 0) < 0) _exit(126);
      execlp("xclip", "xclip", "-quiet", "-i", "-selection", "clipboard", static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_TRUE(WaitFor([&] { return Clipboard() == text; }, kLong)) << "xclip does not hold the clipboard";
  }
  // The database window's context menu on the grid's column at the screen point (x, y); the current
  // record stays.
  void CellMenu(int x, int y) {
    Shell("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 3");
    Settle("the context menu");
  }

  // The result window's page saved through its Save button and the file chooser as `name`, read back
  // (the page is written in CP949); "" when nothing was saved.
  std::string SavedPage(const std::string& name) {
    Shell("xdotool mousemove --sync 190 112 click 1");
    Settle("Save");
    if (!WaitFor([] { return Shown("Text File 저장"); }, kLong)) return "";
    Settle("the chooser");
    TypeTo("Text File 저장", name);
    const fs::path saved = home_ / (name + ".TXT");
    if (!kvx::EnterInChooser("Text File 저장", [&] { return fs::exists(saved) && fs::file_size(saved) > 0; }, kLong))
      return "";
    return Shell("iconv -f CP949 -t UTF-8 '" + saved.string() + "'");
  }
  // The typed-table work file korvex made last in its folder.
  fs::path WorkTable() {
    fs::path newest;
    for (const auto& e : fs::directory_iterator(home_)) {
      const std::string n = e.path().filename().string();
      if (n.rfind("_TMP_", 0) == 0 && e.path().extension() == ".DBF" &&
          (newest.empty() || fs::last_write_time(e.path()) > fs::last_write_time(newest)))
        newest = e.path();
    }
    return newest;
  }
  // The figure in row `row`, column `col` (from 0) of a table's dump, NaN when there is none.
  static double Cell(const std::string& dump, std::size_t row, std::size_t col) {
    std::istringstream in(dump);
    std::string line;
    for (std::size_t i = 0; i <= row + 1 && std::getline(in, line);) ++i;
    std::istringstream cells(line);
    std::string cell;
    for (std::size_t i = 0; i <= col && std::getline(cells, cell, ',');) ++i;
    return cell.empty() ? std::nan("") : std::strtod(cell.c_str(), nullptr);
  }
  // Figures typed into the typed-table window named `name`, `columns` to a row, cell after cell (Enter
  // moves on along the row, then to the next row's first cell), each key once korvex has taken the last
  // one and each figure once its work file holds it; then its Execute button.
  void TypeTableAndRun(const std::string& name, std::size_t columns, std::initializer_list<const char*> cells,
                       const std::string& shot) {
    const std::string id = WindowId(name);
    ASSERT_FALSE(id.empty()) << "no window " << name;
    Shell("xdotool windowfocus --sync " + id);
    Settle("the focus");
    const fs::path work = WorkTable();
    ASSERT_FALSE(work.empty()) << "no work table";
    std::size_t i = 0;
    for (const char* c : cells) {
      for (const char* p = c; *p; ++p) Keys(*p == '.' ? std::string("period") : std::string(1, *p));
      // An Enter that comes while the cell's editor is still taking the focus is lost: it goes again
      // every ten seconds until the figure is in the file.
      const double want = std::strtod(c, nullptr);
      int polls = 0;
      ASSERT_TRUE(WaitFor([&] {
        if (polls++ % 100 == 0) Keys("Return");
        const std::string dump = Shell("'" + kvx::Bin("kvdbf") + "' dump '" + work.string() + "'");
        return std::fabs(Cell(dump, i / columns, i % columns) - want) < 1e-9;
      }, kLong)) << c << " did not reach cell " << i << " of " << work;
      ++i;
    }
    Shot(shot);
    ClickIn(name, 147, 36);
  }
  // korvex started on SIGN.DBF (the Correlation and Comparison menus need a table open), a wizard reached
  // from the Statistics menu by `menuKeys`, its count dialog `dialog` taken as it opens (two), the
  // figures typed into its work table `table` and run, and its page shown.
  void TypedWizardOnTable(const std::string& menuKeys, const std::string& dialog, const std::string& table,
                          std::size_t columns, std::initializer_list<const char*> cells, const std::string& shot) {
    Start("SIGN.DBF");
    WaitShown("Korvex for Windows", "korvex did not show its frame");
    KeysTo("Korvex for Windows", "alt+s");
    Keys(menuKeys);
    WaitShown(dialog, "no count dialog");
    ASSERT_TRUE(kvx::EnterInChooser(dialog, [&] { return Shown(table) && !Shown(dialog); }, kLong)) << "no typed table";
    Settle("the typed table");
    ASSERT_NO_FATAL_FAILURE(TypeTableAndRun(table, columns, cells, shot + "-typed"));
    WaitShown("통계 결과", "no result window");
    Shot(shot + "-page");
  }
  pid_t xclip_ = -1;
};

TEST_F(KorvexDataX, ClipboardBothWaysGroupReplaceAndTheWizardsSignTestAgainstFifty) {
  Start("SIGN.DBF");
  WaitShown("Korvex for Windows", "korvex did not show its frame");

  // Text set with xclip pasted from record 14's G on: the cells fill G and NAME, Korean whole.
  // Record 14 is reached by keys from the first row, which stands at the same place whatever the window's size.
  OfferClipboard("z1\tw1\n한국\tq2\n");
  Shell("xdotool mousemove --sync 205 173 click 1");
  Settle("a click on the first row");
  Keys("Down Down Down Down Down Down Down Down Down Down Down Down Down");
  CellMenu(205, 173);
  Keys("Up Up Up Return");  // from the menu's end: Graphics, Statistics, Clipboard Paste
  ASSERT_TRUE(WaitFor([&] { return Table().find("63.00,한국,q2") != std::string::npos; }, kLong))
      << "the paste did not reach the table:\n" << Table();
  Settle("the paste");
  Shot("0-pasted");

  // Records 14 and 15, all fields, copied: xclip reads them as UTF-8, Tab-separated, texts without their
  // padding, no final line end.
  CellMenu(205, 173);
  Keys("Up Up Up Up Return");  // Clipboard Copy
  WaitShown("클립보드 복사", "no copy dialog");
  Retype("클립보드 복사", 144, 77, "14");
  Retype("클립보드 복사", 264, 77, "15");
  Shot("1-copy-range");
  ClickIn("클립보드 복사", 197, 137);
  EXPECT_TRUE(WaitFor([&] { return Clipboard() == "61.00\tz1\tw1\r\n63.00\t한국\tq2"; }, kLong))
      << Clipboard();

  // The column menu's Replace on G: group "a" becomes "c" where NAME contains "i" (kim, choi).
  CellMenu(205, 173);
  Keys("r");
  WaitShown("필드 변환", "no group replace dialog");
  ClickIn("필드 변환", 261, 99);  // the new value
  TypeTo("필드 변환", "c");
  ClickIn("필드 변환", 219, 129);  // group and condition
  ClickIn("필드 변환", 63, 163);   // the condition's field: NAME
  ClickIn("필드 변환", 36, 213);
  ClickIn("필드 변환", 163, 163);  // the comparison: "()", contains
  ClickIn("필드 변환", 148, 288);
  ClickIn("필드 변환", 308, 161);  // the value
  TypeTo("필드 변환", "i");
  Shot("2-group-replace");
  ClickIn("필드 변환", 282, 253);  // Replace
  ASSERT_TRUE(WaitFor([] { return !Shown("필드 변환"); }, kLong)) << "the dialog stayed";
  Shot("3-replaced");
  // Statistics > Comparison > Wizard: X chosen, then non-parametric, sign test, value 50.
  KeysTo("Korvex for Windows", "F10");
  Keys("Right Right Right Right Right c w");
  WaitShown("변수 선택", "no field selection");
  ClickIn("변수 선택", 135, 106);
  ClickIn("변수 선택", 136, 264);
  WaitShown("일 표본 검정", "no option dialog");
  Shot("4-options-as-opened");
  ClickIn("일 표본 검정", 26, 71);    // non-parametric
  ClickIn("일 표본 검정", 209, 123);  // sign test
  Retype("일 표본 검정", 156, 161, "50");
  Shot("5-sign-test-50");
  ClickIn("일 표본 검정", 190, 240);
  WaitShown("통계 결과", "no result window");
  Shot("6-sign-test-page");
  // Save the page and read it: the sign test against 50. R: binom.test(5, 19)$p.value = 0.06356811523.
  const std::string page = SavedPage("sign_out");
  EXPECT_NE(page.find("부호검정"), std::string::npos) << page;
  EXPECT_NE(page.find("( X < 50 )"), std::string::npos) << page;
  EXPECT_NE(page.find("N = 19"), std::string::npos) << page;
  EXPECT_NE(page.find("P = 0.0636"), std::string::npos) << page;
  // The table is korvex's alone now (the replace took it exclusively): read once korvex has ended.
  EndKorvex();
  const std::string table = Table();
  for (const char* row : {"38.00,c,kim", "49.00,c,choi", "45.00,a,park", "42.00,b,lee", "63.00,한국,q2"})
    EXPECT_NE(table.find(row), std::string::npos) << row << "\n" << table;
}

// The Data menu's bulk commands from the frame's menu bar: Copy To writes the records a condition picks
// into a new table, Delete For takes them out, Append From brings them back at the end and Replace sets a
// field where its condition holds.
TEST_F(KorvexDataX, DataMenuCopiesDeletesAppendsAndReplaces) {
  Start("SIGN.DBF");
  WaitShown("Korvex for Windows", "korvex did not show its frame");
  const auto menu = [&](const char* key, const std::string& dialog) {
    KeysTo("Korvex for Windows", "alt+d");
    Keys(key);
    WaitShown(dialog, "no dialog " + dialog);
  };
  // Entries typed after a click on each, then the OK button at (dx, dy) until the dialog has gone.
  struct TEntry {
    int dx, dy;
    const char* text;
  };
  const auto fill = [&](const std::string& dialog, std::initializer_list<TEntry> entries, int dx, int dy,
                        const std::string& shot) {
    for (const TEntry& e : entries) {
      ClickIn(dialog, e.dx, e.dy);
      TypeTo(dialog, e.text);
    }
    Shot(shot);
    ClickIn(dialog, dx, dy);
    ASSERT_TRUE(WaitFor([&] { return !Shown(dialog); }, kLong)) << dialog << " stayed";
    Settle(dialog);
  };
  // Copy To OUT.DBF, FOR X > 70: 71 and 75.
  menu("c", "자료복사");
  fill("자료복사", {{188, 115, "OUT.DBF"}, {243, 144, "X > 70"}}, 291, 275, "20-copy-to");
  EXPECT_EQ(Shell("'" + kvx::Bin("kvdbf") + "' dump '" + (home_ / "OUT.DBF").string() + "'"),
            "X,G,NAME\n71.00,a,d\n75.00,b,f\n");
  // Delete For X > 70, then Append From OUT.DBF: the two records come back at the end.
  // Delete asks with the count first: Enter takes its default, No, and the dialog stays; OK again and Yes
  // delete the two records and a message tells the count.
  menu("d", "자료삭제");
  ClickIn("자료삭제", 221, 47);
  TypeTo("자료삭제", "X > 70");
  ClickIn("자료삭제", 261, 188);
  WaitShown("자료 삭제", "no question with the count before the delete");
  Shot("21-delete-question");
  KeysTo("자료 삭제", "Return");
  ASSERT_TRUE(WaitFor([] { return !Shown("자료 삭제"); }, kLong)) << "the question stayed after No";
  ASSERT_TRUE(Shown("자료삭제")) << "No closed the dialog";
  ClickIn("자료삭제", 261, 188);
  WaitShown("자료 삭제", "no question the second time");
  KeysTo("자료 삭제", "y");
  WaitShown("자료 삭제", "no message with the count deleted");
  Shot("21-delete-told");
  KeysTo("자료 삭제", "Return");
  ASSERT_TRUE(WaitFor([] { return !Shown("자료삭제") && !Shown("자료 삭제"); }, kLong)) << "the delete did not end";
  Settle("the delete");
  menu("a", "자료추가");
  fill("자료추가", {{188, 115, "OUT.DBF"}}, 291, 275, "22-append-from");
  // Replace G with "zz" FOR X > 70 (the field chosen by its letter in the list).
  menu("r", "자료변환");
  KeysTo("자료변환", "g");
  fill("자료변환", {{226, 76, "\"zz\""}, {226, 105, "X > 70"}}, 276, 236, "23-replace");
  Shot("24-after");
  // The table is korvex's alone (the commands took it exclusively): read once korvex has ended.
  EndKorvex();
  const std::string table = Table();
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 21) << table;
  const std::string tail = "70.00,b,s\n71.00,zz,d\n75.00,zz,f\n";
  EXPECT_EQ(table.substr(table.size() - std::min(table.size(), tail.size())), tail) << table;
}

// The typed-table wizards from the menus to their pages: Cross Tabulation from a frame with no table
// open, a 2 x 2 table taken as independent samples; then, with a table open (the Correlation and
// Comparison menus need one), Independent Correlation Coefficients with two coefficients and Means and
// SD with two groups.
TEST_F(KorvexDataX, TypedTableWizardsRunTheirTests) {
  Start();
  WaitShown("Korvex for Windows", "korvex did not show its frame");
  // The start-up choice (a dialog of the frame's name) holds the focus: Escape leaves the frame alone.
  const auto framesShown = [] { return Shell("xdotool search --onlyvisible --name '^Korvex for Windows$' | wc -l"); };
  ASSERT_TRUE(WaitFor([&] { return framesShown() == "2\n"; }, kLong)) << "no start-up choice";
  Keys("Escape");
  ASSERT_TRUE(WaitFor([&] { return framesShown() == "1\n"; }, kLong)) << "the start-up choice stayed";
  KeysTo("Korvex for Windows", "alt+s");
  Keys("x");  // Statistics > Cross Tabulation
  WaitShown("행과 열의 수", "no table size dialog");
  Shot("7-cross-size");
  // 2 rows and 2 columns, as it opens. A dialog may take its focus after it shows: Enter goes to it
  // again until it has gone.
  ASSERT_TRUE(kvx::EnterInChooser("행과 열의 수", [] { return Shown("교차분할표") && !Shown("행과 열의 수"); }, kLong))
      << "no typed table";
  Settle("the typed table");
  ASSERT_NO_FATAL_FAILURE(TypeTableAndRun("교차분할표", 2, {"12", "5", "7", "9"}, "8-cross-typed"));
  WaitShown("2 x 2", "a 2 x 2 table asked nothing");
  ASSERT_TRUE(kvx::EnterInChooser("2 x 2", [] { return !Shown("2 x 2"); }, kLong));  // independent samples
  WaitShown("통계 결과", "no result window");
  Shot("9-cross-page");
  // R: chisq.test(matrix(c(12, 7, 5, 9), 2)) gives X-squared = 1.455996, p-value = 0.2275682.
  std::string page = SavedPage("xtab_out");
  EXPECT_NE(page.find("x²= 1.46"), std::string::npos) << page;
  EXPECT_NE(page.find("P = 0.2276"), std::string::npos) << page;
  EndKorvex();

  // Correlation > Comparing Correlation Coefficients > Independent, two coefficients.
  ASSERT_NO_FATAL_FAILURE(TypedWizardOnTable("o Up Right i", "상관계수의 수", "상관계수 비교", 2,
                                             {"50", "0.62", "60", "0.35"}, "11-corr"));
  // R: z <- (atanh(0.62) - atanh(0.35)) / sqrt(1 / 47 + 1 / 57); z = 1.82491512,
  //    2 * pnorm(-abs(z)) = 0.0680138391.
  page = SavedPage("corr_out");
  EXPECT_NE(page.find("Z  = 1.82"), std::string::npos) << page;
  EXPECT_NE(page.find("P = 0.0680"), std::string::npos) << page;
  EndKorvex();

  // Comparison > Means and SD, two groups.
  ASSERT_NO_FATAL_FAILURE(TypedWizardOnTable("c s", "평균 검정", "집단평균 비교", 3,
                                             {"12", "24.5", "3.2", "15", "21.8", "2.9"}, "13-means"));
  // R: F = (3.2 / 2.9)^2 = 1.217598 below qf(0.975, 11, 14) = 3.09459, so the pooled t:
  //    sp <- sqrt((11 * 3.2^2 + 14 * 2.9^2) / 25); t <- (24.5 - 21.8) / (sp * sqrt(1 / 12 + 1 / 15))
  //    t = 2.29649631, 2 * pt(-abs(t), 25) = 0.03030257345.
  page = SavedPage("mean_out");
  EXPECT_NE(page.find("F = 1.2176"), std::string::npos) << page;
  EXPECT_NE(page.find("t = 2.2965"), std::string::npos) << page;
  EXPECT_NE(page.find("P = 0.0303"), std::string::npos) << page;
}

}  // namespace
