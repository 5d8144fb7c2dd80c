// A table's structure changed the way a user changes it, on a virtual X server the test starts itself:
// korvex opens a small table; Field > New Field adds a field through its dialog and the question after it,
// and the table shown again has it in its grid and in its file; Data > Index > Build Index orders the grid
// by a key; File > New opens the structure editor, a field is named, typed (a letter picks it in the type
// list) and sized in its grid's cell editors, and Alt+C creates the table where the save dialog says. Every key waits until korvex has done what the one before asked. Screenshots stay under the build
// folder (test-artefacts/korvex-structure-*.png).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gdi/image.h"
#include "platform/xbase/dbf_workarea.h"
#include "tests/shell/korvex_fixture.h"
#include "tests/shell/korvex_x.h"

bool XKEYREPEATOFF(const std::string& cDisplay);  // korvex_x_keys.cpp

namespace {

namespace fs = std::filesystem;
using kvx::Shell;

const std::string kFrame = "^Korvex for Windows$";
// On a 1024x768 screen: the first database window's second record number cell (white once the grid shows
// its records), and a point in the records' rows of the window shown again (cascaded below the first).
constexpr int kCellX = 205, kCellY = 185;
constexpr int kRowX = 440, kRowY = 210;
constexpr std::uint32_t kWhite = 0xFFFFFF;

class KorvexStructure : public kvx::OnDisplay {
 protected:
  void SetUp() override {
    if (const std::string m = kvx::Missing({"Xvfb", "xdotool", "import"}); !m.empty()) GTEST_SKIP() << "needs " << m;
    home_ = fs::current_path() / ("korvex-structure." + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    std::ofstream(home_ / "korvex.ini") << "[Language]\r\nLang Type=2\r\n";
    std::ofstream(home_ / "in.csv") << "NAME,SCORE\nPark,56\nKim,12\nLee,34\n";
    Shell("cd '" + home_.string() + "' && '" + kvx::Bin("kvdbf") + "' create T.DBF NAME:C:10,SCORE:N:5:0 && '" +
          kvx::Bin("kvdbf") + "' load T.DBF in.csv");
    fs::remove(home_ / "in.csv");
    ASSERT_EQ(Dump("T.DBF"), "NAME,SCORE\nPark,56\nKim,12\nLee,34\n");
    shots_ = fs::path(KV_BIN_DIR).parent_path() / "test-artefacts";
    fs::create_directories(shots_);
    ASSERT_NO_FATAL_FAILURE(StartDisplay());
    ASSERT_TRUE(XKEYREPEATOFF(std::getenv("DISPLAY")));
  }
  void TearDown() override {
    OnDisplay::TearDown();
    std::error_code ec;
    fs::remove_all(home_, ec);
  }

  std::string Dump(const std::string& table) {
    return Shell("'" + kvx::Bin("kvdbf") + "' dump '" + (home_ / table).string() + "' 2>&1");
  }
  static std::string X(const std::string& args) { return Shell(args + " 2>/dev/null"); }
  static bool Shown(const std::string& name) {
    return !X("xdotool search --onlyvisible --name '" + name + "'").empty();
  }
  // The window of that name shows and has the focus: the keys typed next go to it.
  static bool Focused(const std::string& name) {
    return kvx::WaitFor([&] {
      const std::string ids = X("xdotool search --onlyvisible --name '" + name + "'");
      const std::string focus = X("xdotool getwindowfocus");
      return !focus.empty() && ids.find(focus) != std::string::npos;
    });
  }
  // Keys one at a time to the window of that name, korvex idle after each: what a key opens is there for
  // the next one.
  bool Keys(const std::string& name, std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      if (!Focused(name)) return false;
      X(std::string("xdotool key ") + k);
      if (!kvx::WaitIdle(korvex_)) return false;
    }
    return true;
  }
  bool Type(const std::string& name, const std::string& text) {
    if (!Focused(name)) return false;
    X("xdotool type --delay 50 '" + text + "'");
    return kvx::WaitIdle(korvex_);
  }
  // A menu's keys to the frame, again until the window of that name shows.
  bool Opens(std::initializer_list<const char*> keys, const std::string& name) {
    return kvx::WaitFor([&] {
      X("xdotool key Escape");
      kvx::WaitIdle(korvex_);
      if (!Keys(kFrame, keys)) return false;
      return kvx::WaitFor([&] { return Shown(name); }, 4000);
    }, 60000);
  }
  // The screen, taken in the run's own folder and kept under the build's test-artefacts.
  kv::gdi::Image Screen(const std::string& name = "now") {
    const std::string file = "korvex-structure-" + name + ".png";
    X("import -window root '" + (home_ / file).string() + "'");
    std::error_code ec;
    fs::copy_file(home_ / file, shots_ / file, fs::copy_options::overwrite_existing, ec);
    return kv::gdi::ReadPng((home_ / file).string());
  }
  std::uint32_t Pixel(int x, int y) {
    const kv::gdi::Image img = Screen();
    return img.width == 1024 ? img.At(x, y) : 0xFFFFFFFFu;
  }

  fs::path home_, shots_;
};

TEST_F(KorvexStructure, NewFieldBuildIndexAndANewTableFromTheEditor) {
  korvex_ = kvx::StartKorvex(home_.string(), "T.DBF");
  ASSERT_TRUE(kvx::WaitFor([] { return Shown(kFrame); })) << "korvex did not show its frame";
  ASSERT_TRUE(kvx::WaitFor([&] { return Pixel(kCellX, kCellY) == kWhite; })) << "no grid with the table's records";
  ASSERT_TRUE(kvx::WaitIdle(korvex_));
  Screen("1-table");

  // Field > New Field: CITY, a character field of the default length; Yes to the question.
  ASSERT_TRUE(Opens({"alt+i", "n"}, "New Field")) << "Field > New Field opened no dialog";
  ASSERT_TRUE(Type("New Field", "CITY"));
  ASSERT_TRUE(Keys("New Field", {"Return"}));
  ASSERT_TRUE(Keys("Data Structure", {"Return"})) << "no question before the rebuild";
  ASSERT_TRUE(kvx::WaitFor([&] { return !Shown("New Field"); })) << "the dialog stayed after the rebuild";
  EXPECT_EQ(Dump("T.DBF"), "NAME,SCORE,CITY\nPark,56,\nKim,12,\nLee,34,\n");
  ASSERT_TRUE(kvx::WaitFor([&] { return Pixel(kRowX, kRowY) == kWhite; })) << "the table was not shown again";
  Screen("2-new-field");

  // Data > Index > Build Index on NAME: past the folder, the name and its picker to the key.
  ASSERT_TRUE(Opens({"alt+d", "i", "b"}, "New Index")) << "Data > Index > Build Index opened no dialog";
  ASSERT_TRUE(Keys("New Index", {"Tab", "Tab", "Tab"}));
  ASSERT_TRUE(Type("New Index", "NAME"));
  ASSERT_TRUE(Keys("New Index", {"Return"}));
  ASSERT_TRUE(kvx::WaitFor([&] { return !Shown("New Index"); })) << "the index was not built";
  EXPECT_TRUE(fs::exists(home_ / "T.NTX") || fs::exists(home_ / "T.CDX")) << "no index file";
  Screen("3-index");

  // File > New: the structure editor; Insert adds a row whose name cell opens; AGE, "N" picked from the
  // type list by its letter, 3 wide; Esc leaves the decimals; Alt+C is Create.
  const std::string editor = "New DBF file structure";
  ASSERT_TRUE(Opens({"alt+f", "n"}, editor)) << "File > New opened no structure editor";
  ASSERT_TRUE(Keys(editor, {"Insert"}));
  ASSERT_TRUE(Type(editor, "AGE"));
  ASSERT_TRUE(Keys(editor, {"Return", "N", "Return"}));
  ASSERT_TRUE(Type(editor, "3"));
  ASSERT_TRUE(Keys(editor, {"Return", "Escape"}));
  Screen("4-editor");
  ASSERT_TRUE(Keys(editor, {"alt+c"}));
  ASSERT_TRUE(kvx::WaitFor([] { return Shown("Creation of a new DBF file"); })) << "Alt+C opened no save dialog";
  ASSERT_TRUE(Type("Creation of a new DBF file", "NEWT"));
  ASSERT_TRUE(kvx::EnterInChooser("Creation of a new DBF file", [&] { return fs::exists(home_ / "NEWT.dbf"); }))
      << "no new table" << (Screen("failed"), "");
  {
    kv::xbase::TWorkAreas areas;
    areas.Use((home_ / "NEWT.dbf").string(), "NEWT", true, true, true);
    const auto st = areas.Current()->Struct();
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(st[0].name + " " + st[0].type + std::to_string(st[0].len), "AGE N3");
  }
  ASSERT_TRUE(kvx::WaitIdle(korvex_));
  Screen("5-new-table");
}

}  // namespace
