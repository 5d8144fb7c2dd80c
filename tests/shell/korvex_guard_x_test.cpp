// What keeps a user's data on korvex's own windows, on a virtual X server the test starts itself: in the
// Data menu the letter z, which Zap and Z score share, only moves the highlight, and Zap's question has No
// as its default; closing the memo editor with typed text asks whether to save it; a table the user may only
// read opens and browses, Copy To writes its records elsewhere, and a cell edit says that the table is
// read-only. Every step waits for what the screen must show with korvex idle; pictures of each step stay
// beside the test's folder (testwork/korvex_guard_x/guard-*.png).
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/shell/korvex_x.h"

bool ROADSHOT(const std::string& cDisplay, const std::string& cPngFile);

namespace {

namespace fs = std::filesystem;
using kvx::Shell;
using kvx::WaitFor;

constexpr int kLong = 60000;  // ms: a loaded machine may take this long to show a window

class KorvexGuardX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string m = kvx::Missing({"Xvfb", "xdotool"}); !m.empty()) GTEST_SKIP() << "needs " << m;
    xvfb_ = kvx::StartVirtualDisplay("1280x800x24");
    ASSERT_GT(xvfb_, 0) << "Xvfb did not start";
    display_ = std::getenv("DISPLAY");
    home_ = fs::current_path() / ("home" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
  }
  void TearDown() override {
    if (HasFailure() && xvfb_ > 0) Shot(std::string("failed-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    if (korvex_ > 0) {
      kill(korvex_, SIGTERM);
      waitpid(korvex_, nullptr, 0);
    }
    if (xvfb_ > 0) kvx::Stop(xvfb_);
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(home_, ec)) fs::permissions(e.path(), fs::perms::owner_all, ec);
    fs::remove_all(home_, ec);
  }
  // A table made by kvdbf in `folder` from CSV text.
  static void MakeTable(const fs::path& folder, const std::string& name, const std::string& fields, const std::string& csv) {
    std::ofstream(folder / "in.csv") << csv;
    Shell("cd '" + folder.string() + "' && '" + kvx::Bin("kvdbf") + "' create " + name + " " + fields + " && '" +
          kvx::Bin("kvdbf") + "' load " + name + " in.csv");
    fs::remove(folder / "in.csv");
  }
  std::string Dump(const fs::path& table) { return Shell("'" + kvx::Bin("kvdbf") + "' dump '" + table.string() + "' 2>&1"); }
  static std::string WindowId(const std::string& name) { return kvx::LastWindow(name); }
  static bool Shown(const std::string& name) { return !WindowId(name).empty(); }
  void Settle(const std::string& what) { ASSERT_TRUE(kvx::WaitIdle(korvex_, kLong)) << "korvex stayed busy after " << what; }
  void WaitShown(const std::string& name, const std::string& what) {
    ASSERT_TRUE(WaitFor([&] { return Shown(name); }, kLong)) << what;
    Settle(name);
  }
  // Keys for the window named `name`: it gets the focus first.
  void KeysTo(const std::string& name, const std::string& keys) {
    ASSERT_EQ(kvx::KeysToWindow(korvex_, name, keys, kLong), "");
  }
  void TypeTo(const std::string& name, const std::string& text) {
    ASSERT_EQ(kvx::TypeToWindow(korvex_, name, text, kLong), "");
  }
  // Keys for whatever has the keyboard grab (a menu), one at a time.
  void Keys(const std::string& keys) {
    std::istringstream in(keys);
    for (std::string k; in >> k;) {
      Shell("xdotool key " + k);
      Settle(k);
    }
  }
  void ClickIn(const std::string& name, int dx, int dy) {
    const kvx::TGeometry g = kvx::Geometry(WindowId(name));
    ASSERT_GE(g.x, 0) << "no window " << name;
    Shell("xdotool mousemove --sync " + std::to_string(g.x + dx) + " " + std::to_string(g.y + dy) + " click 1");
    Settle("a click in " + name);
  }
  void Shot(const std::string& name) {
    ROADSHOT(display_, (fs::current_path().parent_path() / ("guard-" + name + ".png")).string());
  }
  // korvex on the table, run in `home_` (its program folder and data directory); with lOrdinary as an
  // ordinary user (groups, group and user given up), for whom files of mode 444 are read-only indeed.
  void Start(const std::string& table, bool lOrdinary = false) {
    korvex_ = fork();
    if (korvex_ == 0) {
      if (chdir(home_.c_str()) != 0) _exit(126);
      setenv("KORVEX_HOME", home_.c_str(), 1);
      unsetenv("KORVEX_BACKEND");
      if (lOrdinary && getuid() == 0) {
        setenv("HOME", home_.c_str(), 1);
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
      }
      const std::string exe = kvx::Bin("korvex");
      execl(exe.c_str(), exe.c_str(), table.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  void EndKorvex() {
    kill(korvex_, SIGTERM);
    waitpid(korvex_, nullptr, 0);
    korvex_ = -1;
  }

  pid_t xvfb_ = -1, korvex_ = -1;
  std::string display_;
  fs::path home_;
};

// z in the Data menu: Zap and Z score share the letter, so it only highlights Zap; Enter then runs it, and
// Zap's question takes No when Enter answers it: every record stays.
TEST_F(KorvexGuardX, ZInTheDataMenuOnlyHighlightsAndZapsQuestionDefaultsToNo) {
  MakeTable(home_, "T.DBF", "X:N:5:0,G:C:4", "X,G\n1,a\n2,b\n3,a\n");
  const std::string before = Dump(home_ / "T.DBF");
  ASSERT_EQ(before, "X,G\n1,a\n2,b\n3,a\n");
  Start("T.DBF");
  WaitShown("Korvex for Windows", "korvex did not show its frame");
  KeysTo("Korvex for Windows", "alt+d");
  Keys("z");
  Shot("1-z-highlights");
  EXPECT_FALSE(Shown("자료 말소")) << "z ran Zap";
  Keys("Return");
  WaitShown("자료 말소", "Enter on the highlighted Zap asked nothing");
  Shot("2-zap-question");
  KeysTo("자료 말소", "Return");
  ASSERT_TRUE(WaitFor([] { return !Shown("자료 말소"); }, kLong)) << "the question stayed";
  Settle("No");
  // Zap took the table for itself before asking: it is read once korvex has ended.
  EndKorvex();
  EXPECT_EQ(Dump(home_ / "T.DBF"), before) << "Enter on Zap's question deleted records";
}

// The memo editor closed with Esc after typing: the question Save / Discard / Cancel comes; No keeps the
// memo as it was.
TEST_F(KorvexGuardX, ClosingAChangedMemoAsksWhetherToSaveIt) {
  MakeTable(home_, "M.DBF", "NAME:C:6,NOTE:M", "NAME,NOTE\nkim,old text\n");
  Start("M.DBF");
  WaitShown("Korvex for Windows", "korvex did not show its frame");
  KeysTo("Korvex for Windows", "Right Return");
  WaitShown("Memo Field", "Enter on the memo cell opened no memo editor");
  TypeTo("Memo Field", "typed");
  KeysTo("Memo Field", "Escape");
  WaitShown("저장 확인", "closing the changed memo asked nothing");
  Shot("3-memo-question");
  KeysTo("저장 확인", "n");
  ASSERT_TRUE(WaitFor([] { return !Shown("Memo Field") && !Shown("저장 확인"); }, kLong)) << "No did not close the editor";
  EXPECT_EQ(Dump(home_ / "M.DBF"), "NAME,NOTE\nkim,old text\n");
}

// A table in a folder of mode 555, its file of mode 444, opened by an ordinary user: its grid shows the
// records, Copy To writes them into a table of the data directory, and Enter on a cell says that the table
// is read-only.
TEST_F(KorvexGuardX, AReadOnlyTableOpensBrowsesCopiesAndRefusesACellEdit) {
  const fs::path ro = home_ / "ro";
  fs::create_directories(ro);
  MakeTable(ro, "RO.DBF", "X:N:5:0,G:C:4", "X,G\n1,a\n2,b\n3,a\n");
  ::chmod((ro / "RO.DBF").c_str(), 0444);
  ::chmod(ro.c_str(), 0555);
  ::chmod(home_.c_str(), 0777);
  const std::string before = Dump(ro / "RO.DBF");
  Start((ro / "RO.DBF").string(), true);
  WaitShown("Korvex for Windows", "korvex did not show its frame");
  Shot("4-read-only-grid");
  // Copy To OUT.DBF in the data directory (korvex's folder), every record: the dialog starts beside the table,
  // in the folder it may not write to, so the folder is typed.
  KeysTo("Korvex for Windows", "alt+d");
  Keys("c");
  WaitShown("자료복사", "no Copy To dialog");
  ClickIn("자료복사", 243, 89);
  KeysTo("자료복사", "End shift+Home BackSpace");
  TypeTo("자료복사", home_.string());
  ClickIn("자료복사", 188, 115);
  TypeTo("자료복사", "OUT.DBF");
  ClickIn("자료복사", 291, 275);
  ASSERT_TRUE(WaitFor([] { return !Shown("자료복사"); }, kLong)) << "Copy To stayed";
  Settle("Copy To");
  EXPECT_EQ(Dump(home_ / "OUT.DBF"), before);
  // Enter on a cell: the message that the table is read-only, and the file as it was.
  KeysTo("Korvex for Windows", "Return");
  WaitShown("읽기 전용", "a cell edit of the read-only table said nothing");
  Shot("5-read-only-said");
  KeysTo("읽기 전용", "Return");
  EXPECT_EQ(Dump(ro / "RO.DBF"), before);
}

}  // namespace
