// Two korvex on one table, on a virtual X server the test starts itself: the first opens the column menu's
// group replace dialog and cancels it, appends records from another table and deletes a block of rows; after
// each the table is still open to others (kvdbf reads it), and a second korvex then opens the same table
// while the first still shows it and runs Data > Replace For, whose values both the file and the first
// korvex's table hold. Every step waits for what the screen or the file must show with the korvex it
// drives idle, and focuses that korvex's own window; pictures of each step stay beside the test's folder
// (testwork/korvex_shared_x_test/shared-*.png).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/shell/korvex_x.h"

namespace {

namespace fs = std::filesystem;
using kvx::Shell;
using kvx::WaitFor;

class KorvexSharedX : public kvx::KorvexDesk {
 protected:
  KorvexSharedX() : KorvexDesk("shared-") {}
  void SetUp() override {
    KorvexDesk::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    kvx::MakeTable(home_, "KOR.DBF", "X:N:8:2,G:C:4,NAME:C:10",
                   "X,G,NAME\n10,a,김철수\n20,b,박영희\n30,a,이민호\n40,b,kim\n50,a,lee\n60,b,park\n");
    kvx::MakeTable(home_, "OUT.DBF", "X:N:8:2,G:C:4,NAME:C:10", "X,G,NAME\n71,a,d\n75,b,f\n");
    ASSERT_TRUE(fs::exists(home_ / "KOR.DBF") && fs::exists(home_ / "OUT.DBF"));
  }
  void TearDown() override {
    std::swap(korvex_, second_);
    EndKorvex();
    std::swap(korvex_, second_);
    KorvexDesk::TearDown();
  }
  std::string Table() { return Shell("'" + kvx::Bin("kvdbf") + "' dump '" + (home_ / "KOR.DBF").string() + "' 2>&1"); }
  // The table can be read by another program: nobody holds it alone.
  void OpenToOthers(const std::string& after) {
    const std::string t = Table();
    EXPECT_EQ(t.find("in use"), std::string::npos) << "after " << after << ":\n" << t;
    EXPECT_EQ(t.rfind("X,G,NAME", 0), 0u) << "after " << after << ":\n" << t;
  }
  // The last visible window named `name` of the korvex being driven (korvex_).
  std::string Own(const std::string& name) {
    std::string id = Shell("xdotool search --all --onlyvisible --pid " + std::to_string(korvex_) + " --name '" + name +
                           "' 2>/dev/null | tail -1");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
  }
  bool OwnShown(const std::string& name) { return !Own(name).empty(); }
  void WaitOwn(const std::string& name, const std::string& what) {
    ASSERT_TRUE(WaitFor([&] { return OwnShown(name); }, kLong)) << what;
    Settle(name);
  }
  void OwnKeys(const std::string& name, const std::string& keys) {
    const std::string id = Own(name);
    ASSERT_FALSE(id.empty()) << "no window " << name;
    Shell("xdotool windowfocus --sync " + id + " key --delay 80 " + keys);
    Settle(keys);
  }
  void OwnType(const std::string& name, const std::string& text) {
    const std::string id = Own(name);
    ASSERT_FALSE(id.empty()) << "no window " << name;
    Shell("xdotool windowfocus --sync " + id + " type --delay 80 '" + text + "'");
    Settle(text);
  }
  void OwnClick(const std::string& name, int dx, int dy) {
    const kvx::TGeometry g = kvx::Geometry(Own(name));
    ASSERT_GE(g.x, 0) << "no window " << name;
    Shell("xdotool mousemove --sync " + std::to_string(g.x + dx) + " " + std::to_string(g.y + dy) + " click 1");
    Settle("a click in " + name);
  }
  // A click at a point of the screen (button 3: a context menu), with a key held (mods) when given.
  void ClickAt(int x, int y, int button = 1, const std::string& mods = {}) {
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    if (mods.empty()) Shell("xdotool mousemove --sync " + at + " click " + std::to_string(button));
    else Shell("xdotool mousemove --sync " + at + " keydown " + mods + " click " + std::to_string(button) + " keyup " + mods);
    Settle("a click");
  }
  // A dialog's entries typed after a click on each, then its OK button at (dx, dy) until it has gone.
  struct TEntry {
    int dx, dy;
    const char* text;
  };
  void Fill(const std::string& dialog, std::initializer_list<TEntry> entries, int dx, int dy, const std::string& shot) {
    for (const TEntry& e : entries) {
      ASSERT_NO_FATAL_FAILURE(OwnClick(dialog, e.dx, e.dy));
      ASSERT_NO_FATAL_FAILURE(OwnType(dialog, e.text));
    }
    Shot(shot);
    ASSERT_NO_FATAL_FAILURE(OwnClick(dialog, dx, dy));
    ASSERT_TRUE(WaitFor([&] { return !OwnShown(dialog); }, kLong)) << dialog << " stayed";
    Settle(dialog);
  }
  pid_t second_ = -1;
};

// Where the first database window's grids stand on the 1280x800 screen: the data grid's first row (its
// second column, G), the record-number grid's column and the first two rows.
constexpr int kCellX = 205, kRow1Y = 173, kRow2Y = 204, kRecX = 25;

TEST_F(KorvexSharedX, ADialogAnAppendAndABlockDeleteLeaveTheTableToASecondKorvexThatReplaces) {
  Start("KOR.DBF");
  ASSERT_NO_FATAL_FAILURE(WaitOwn("Korvex for Windows", "korvex did not show its frame"));
  const pid_t first = korvex_;
  Shot("1-opened");

  // The column menu's Replace opened and cancelled.
  ClickAt(kCellX, kRow1Y, 3);
  Keys("r");
  ASSERT_NO_FATAL_FAILURE(WaitOwn("필드 변환", "no group replace dialog"));
  Shot("2-group-replace");
  ASSERT_NO_FATAL_FAILURE(OwnKeys("필드 변환", "Escape"));
  ASSERT_TRUE(WaitFor([&] { return !OwnShown("필드 변환"); }, kLong)) << "the dialog stayed";
  OpenToOthers("the group replace dialog was cancelled");

  // Data > Append From OUT.DBF: two records at the end.
  ASSERT_NO_FATAL_FAILURE(OwnKeys("Korvex for Windows", "alt+d"));
  Keys("a");
  ASSERT_NO_FATAL_FAILURE(WaitOwn("자료추가", "no Append From dialog"));
  ASSERT_NO_FATAL_FAILURE(Fill("자료추가", {{188, 115, "OUT.DBF"}}, 291, 275, "3-append-from"));
  OpenToOthers("Append From");
  EXPECT_NE(Table().find("75.00,b,f"), std::string::npos) << Table();

  // Records 1 and 2 chosen in the record-number grid and deleted from its menu.
  ClickAt(kRecX, kRow1Y);
  ClickAt(kRecX, kRow2Y, 1, "shift");
  ClickAt(kRecX, kRow2Y, 3);
  Keys("d");
  ASSERT_NO_FATAL_FAILURE(WaitOwn("자료 삭제", "no question before the block delete"));
  Shot("4-block-delete");
  ASSERT_NO_FATAL_FAILURE(OwnKeys("자료 삭제", "y"));
  ASSERT_TRUE(WaitFor([&] { return !OwnShown("자료 삭제"); }, kLong)) << "the question stayed";
  ASSERT_TRUE(WaitFor([&] { return Table().find("10.00,a") == std::string::npos; }, kLong)) << Table();
  OpenToOthers("the block delete");
  Shot("5-deleted");

  // A second korvex opens the table while the first still shows it, and replaces G with "zz" FOR X > 70.
  korvex_ = -1;
  Start("KOR.DBF");  // korvex_ now drives the second; the first is ended at the test's end
  second_ = first;
  ASSERT_NO_FATAL_FAILURE(WaitOwn("Korvex for Windows", "the second korvex showed no frame"));
  Shot("6-second-opened");
  EXPECT_FALSE(OwnShown("파일 열기 오류")) << "the second korvex was refused the table";
  ASSERT_NO_FATAL_FAILURE(OwnKeys("Korvex for Windows", "alt+d"));
  Keys("r");
  ASSERT_NO_FATAL_FAILURE(WaitOwn("자료변환", "no Replace For dialog in the second korvex"));
  ASSERT_NO_FATAL_FAILURE(OwnKeys("자료변환", "g"));
  ASSERT_NO_FATAL_FAILURE(Fill("자료변환", {{226, 76, "\"zz\""}, {226, 105, "X > 70"}}, 276, 236, "7-replace"));
  Shot("8-replaced");
  EXPECT_FALSE(OwnShown("파일 열기 오류")) << "Replace For was refused";
  const std::string table = Table();
  EXPECT_NE(table.find("71.00,zz,d"), std::string::npos) << table;
  EXPECT_NE(table.find("75.00,zz,f"), std::string::npos) << table;
  EXPECT_NE(table.find("60.00,b,park"), std::string::npos) << table;
}

}  // namespace
