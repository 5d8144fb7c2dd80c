// A cell edited the way a user edits it, on a virtual X server the test starts itself: korvex opens a small
// table (a Korean name and a number per record) and shows its grid; the keyboard moves to a number, types a
// new one and presses Enter; the database window is closed and the file holds the new value. Opened again,
// the table keeps the frame from closing without the exit question, which is answered with the keyboard;
// korvex then ends and leaves none of its work files in the folder it ran in. Screenshots stay under the
// build folder (test-artefacts/korvex-edit-*.png).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gdi/image.h"
#include "tests/shell/korvex_fixture.h"
#include "tests/shell/korvex_x.h"

namespace {

namespace fs = std::filesystem;
using kvx::Shell;

// Where the grid of the first database window sits on a 1024x768 screen (rows of the start-up height, text
// height and 6 pixels): the second record's number cell, a blank row below the records, and the middle of
// the window's empty area.
constexpr int kCellX = 205, kCellY = 205;
constexpr int kBlankX = 400, kBlankY = 320;
constexpr int kThirdX = 150, kThirdY = 235, kFourthY = 266;  // the third record's name; the row below it

class KorvexEdit : public kvx::OnDisplay {
 protected:
  void SetUp() override {
    if (const std::string m = kvx::Missing({"Xvfb", "xdotool", "import"}); !m.empty()) GTEST_SKIP() << "needs " << m;
    home_ = fs::current_path() / "korvex-edit";
    fs::remove_all(home_);
    fs::create_directories(home_);
    std::ofstream(home_ / "in.csv") << "NAME,SCORE\n김철수,12\n박영희,34\n이민호,56\n";
    Shell("cd '" + home_.string() + "' && '" + Bin("kvdbf") + "' create T.DBF NAME:C:10,SCORE:N:5:0 && '" +
          Bin("kvdbf") + "' load T.DBF in.csv");
    fs::remove(home_ / "in.csv");
    ASSERT_EQ(Dump(), "NAME,SCORE\n김철수,12\n박영희,34\n이민호,56\n");
    shots_ = fs::path(KV_BIN_DIR).parent_path() / "test-artefacts";
    fs::create_directories(shots_);
    ASSERT_NO_FATAL_FAILURE(StartDisplay());
  }
  static std::string Bin(const std::string& name) { return kvx::Bin(name); }
  std::string Dump() { return Shell("'" + Bin("kvdbf") + "' dump '" + (home_ / "T.DBF").string() + "' 2>&1"); }
  static std::string X(const std::string& args) { return Shell(args + " 2>/dev/null"); }
  static int Windows() {
    const std::string s = X("xdotool search --onlyvisible --name '^Korvex for Windows$'");
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
  }
  // korvex run in the table's folder, which is also its program folder.
  void Start() { korvex_ = kvx::StartKorvex(home_.string(), "T.DBF"); }

  bool Ended(int& status) {
    if (!kvx::WaitFor([&] { return waitpid(korvex_, &status, WNOHANG) == korvex_; }, 10000)) return false;
    korvex_ = -1;
    return true;
  }
  // The screen, kept under the build's test-artefacts.
  kv::gdi::Image Screen(const std::string& name = "now") {
    return kv::gdi::ReadPng(kvx::Screen("korvex-edit-" + name + ".png", shots_));
  }
  std::uint32_t Pixel(int x, int y) {
    const kv::gdi::Image img = Screen();
    return img.width == 1024 ? img.At(x, y) : 0xFFFFFFFFu;
  }

  fs::path home_, shots_;
};

constexpr std::uint32_t kWhite = 0xFFFFFF;

TEST_F(KorvexEdit, ACellTypedInIsInTheFileAndTheFrameAsksBeforeClosing) {
  Start();
  // The frame, then the table's grid: white rows with the cursor on the first record.
  ASSERT_TRUE(kvx::WaitFor([] { return Windows() == 1; })) << "korvex did not show its frame";
  ASSERT_TRUE(kvx::WaitFor([&] { return Pixel(kCellX, kCellY) == kWhite; })) << "no grid with the table's records";
  const std::uint32_t area = Pixel(kBlankX, kBlankY);
  Screen("1-grid");

  // Down, Right: the cursor on the second record's number, drawn in the selection's colour.
  X("xdotool key Down Right");
  ASSERT_TRUE(kvx::WaitFor([&] { return Pixel(kCellX, kCellY) != kWhite; })) << "the cursor did not reach the cell";
  // Enter opens the cell's editor (white again); the typed number and Enter write it.
  X("xdotool key Return");
  ASSERT_TRUE(kvx::WaitFor([&] { return Pixel(kCellX, kCellY) == kWhite; })) << "Enter opened no editor";
  X("xdotool type --delay 50 789");
  Screen("2-typing");
  X("xdotool key Return");
  ASSERT_TRUE(kvx::WaitFor([&] { return Dump().find("박영희,789\n") != std::string::npos; }))
      << "the new value was not written:\n" << Dump();

  // Enter went on to the next record's name; Esc leaves its editor, the cursor stays on that record's row
  // and the row below the last record stays empty.
  X("xdotool key Escape");
  ASSERT_TRUE(kvx::WaitFor([&] {
    const kv::gdi::Image img = Screen();
    return img.width == 1024 && img.At(kThirdX, kThirdY) != kWhite && img.At(kThirdX, kFourthY) == area;
  })) << "the cursor is not on the third record's row (see korvex-edit-now.png)";
  // Ctrl+F4 closes the database window.
  ASSERT_TRUE(kvx::WaitFor([&] {
    X("xdotool key ctrl+F4");
    return kvx::WaitFor([&] { return Pixel(kBlankX, kBlankY) != area; }, 1500);
  })) << "the database window did not close";
  Screen("3-closed");
  EXPECT_EQ(Dump(), "NAME,SCORE\n김철수,12\n박영희,789\n이민호,56\n");
  // With no table open, Alt+F4 ends korvex at once (sent again should the first miss the settling frame).
  int status = -1;
  ASSERT_TRUE(kvx::WaitFor([&] {
    X("xdotool search --onlyvisible --name '^Korvex for Windows$' windowfocus --sync key alt+F4");
    return kvx::WaitFor([&] { return waitpid(korvex_, &status, WNOHANG) == korvex_; }, 1500);
  })) << "korvex did not end";
  korvex_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Again with the table: Alt+F4 brings the exit question (a second window of the frame's caption); Enter
  // answers its default Yes.
  Start();
  ASSERT_TRUE(kvx::WaitFor([] { return Windows() == 1; })) << "korvex did not start again";
  ASSERT_TRUE(kvx::WaitFor([&] { return Pixel(kCellX, kCellY) == kWhite; })) << "no grid the second time";
  // A key sent while the frame is still settling may miss it: Alt+F4 again until the question shows.
  ASSERT_TRUE(kvx::WaitFor([] {
    if (Windows() == 1) X("xdotool search --onlyvisible --name '^Korvex for Windows$' windowfocus --sync key alt+F4");
    return kvx::WaitFor([] { return Windows() == 2; }, 1500);
  })) << "no exit question";
  Screen("4-question");
  X("xdotool key Return");
  ASSERT_TRUE(Ended(status)) << "korvex did not end after Yes";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(Dump(), "NAME,SCORE\n김철수,12\n박영희,789\n이민호,56\n");
  for (const auto& e : fs::directory_iterator(home_)) {
    std::string name = e.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(name.rfind("_tmp_", 0), 0u) << "left behind: " << e.path();
  }
}

}  // namespace
