// A query built by clicks, on a virtual X server the test starts itself: korvex opens a table of four people,
// the database window's Search button opens the query builder, the keyboard and the mouse choose AGE,
// "greater than" and 35, Apply writes the clause and OK runs it; the grid then shows the two records that
// meet it and the message bar the red "Filtered" item. Screenshots stay under the build's testwork folder
// (testwork/korvex_query_test/shots/query-*.png).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gdi/image.h"
#include "tests/shell/korvex_fixture.h"
#include "tests/shell/korvex_x.h"

namespace {

namespace fs = std::filesystem;
using kvx::Shell;

// On a 1024x768 screen (grid rows of the start-up height): the AGE cells of the first and third rows of the
// first database window, its Search button, and the message bar's place for the "Filtered" item.
constexpr int kAgeX = 220, kRow1Y = 173, kRow3Y = 235;
constexpr int kSearchX = 153, kSearchY = 110;
constexpr int kFilteredX = 600, kFilteredY = 556;
// In the query dialog, from its top left corner: Apply and OK.
constexpr int kApplyDx = 52, kApplyDy = 240, kOkDx = 51, kOkDy = 360;
constexpr std::uint32_t kWhite = 0xFFFFFF, kDarkRed = 0x800000;

class KorvexQuery : public kvx::OnDisplay {
 protected:
  void SetUp() override {
    if (const std::string m = kvx::Missing({"Xvfb", "xdotool", "import"}); !m.empty()) GTEST_SKIP() << "needs " << m;
    home_ = fs::current_path() / "korvex-query";
    fs::create_directories(home_);
    std::ofstream(home_ / "in.csv") << "NAME,AGE\n김철수,31\n이영희,25\n박민수,40\n이순신,52\n";
    Shell("cd '" + home_.string() + "' && '" + Bin("kvdbf") + "' create T.DBF NAME:C:10,AGE:N:3:0 && '" + Bin("kvdbf") +
          "' load T.DBF in.csv");
    ASSERT_TRUE(fs::exists(home_ / "T.DBF"));
    shots_ = kvx::ShotsFolder();
    ASSERT_NO_FATAL_FAILURE(StartDisplay());
  }
  static std::string Bin(const std::string& name) { return kvx::Bin(name); }
  static std::string X(const std::string& args) { return Shell(args + " 2>/dev/null"); }
  void Start() { korvex_ = kvx::StartKorvex(home_.string(), "T.DBF"); }

  kv::gdi::Image Screen(const std::string& name = "now") {
    return kv::gdi::ReadPng(kvx::Screen("query-" + name + ".png", shots_));
  }
  std::uint32_t Pixel(int x, int y) {
    const kv::gdi::Image img = Screen();
    return img.width == 1024 ? img.At(x, y) : 0xFFFFFFFFu;
  }
  // The top left corner of the query dialog, when it is up.
  static bool QueryDialog(int& x, int& y) {
    const std::string g = X("xdotool search --onlyvisible --name '^자료 검색$' getwindowgeometry");
    const size_t at = g.find("Position: ");
    return at != std::string::npos && std::sscanf(g.c_str() + at, "Position: %d,%d", &x, &y) == 2;
  }
  static void Click(int x, int y) { X("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"); }

  fs::path home_, shots_;
};

TEST_F(KorvexQuery, AQueryBuiltByClicksFiltersTheGrid) {
  Start();
  ASSERT_TRUE(kvx::WaitFor([&] { return Pixel(kAgeX, kRow3Y) == kWhite; })) << "no grid with the table's records";
  Screen("1-grid");

  // The Search button opens the query builder (clicked again should the first click meet a settling window).
  int dx = 0, dy = 0;
  ASSERT_TRUE(kvx::WaitFor([&] {
    if (QueryDialog(dx, dy)) return true;
    Click(kSearchX, kSearchY);
    return kvx::WaitFor([&] { return QueryDialog(dx, dy); }, 1500);
  })) << "the Search button opened no query builder (see query-now.png)";
  // The field list has the focus: AGE, then "> Greater than" (three down from "="), then 35 in the number.
  X("xdotool key --delay 80 Down Tab Down Down Down Tab ctrl+a");
  X("xdotool type --delay 60 35");
  Click(dx + kApplyDx, dy + kApplyDy);
  Screen("2-query");
  Click(dx + kOkDx, dy + kOkDy);

  // The grid shows the two records over 35 (the third row is the empty area now) and the message bar the
  // dark red "Filtered" item.
  ASSERT_TRUE(kvx::WaitFor([&] {
    const kv::gdi::Image img = Screen();
    return img.width == 1024 && img.At(kAgeX, kRow1Y) == kWhite && img.At(kAgeX, kRow3Y) != kWhite &&
           img.At(kFilteredX, kFilteredY) == kDarkRed;
  })) << "the grid was not filtered (see query-now.png)";
  Screen("3-filtered");
  EXPECT_FALSE(QueryDialog(dx, dy)) << "the query builder closed";
}

}  // namespace
