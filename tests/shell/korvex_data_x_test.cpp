// The database window's data work and the comparison wizard's choices seen through on a virtual X server
// the test starts itself: the wizard with one numeric field, non-parametric, the sign test and the value
// 50 runs the sign test against 50 (P as R's binom.test gives it), and a range of the table copied to the
// desktop's clipboard reads back with xclip, while text set with xclip pastes into the grid, Korean text
// both ways. Pictures of each step stay in the test's folder under the build (data-x-*.png).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/shell/korvex_x.h"

bool ROADSHOT(const std::string& cDisplay, const std::string& cPngFile);

namespace {

namespace fs = std::filesystem;
using kvx::Shell;
using kvx::WaitFor;

class KorvexDataX : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string tools = Shell("command -v Xvfb; command -v xdotool; command -v xclip");
    if (std::count(tools.begin(), tools.end(), '\n') != 3) GTEST_SKIP() << "needs Xvfb, xdotool and xclip";
    xvfb_ = kvx::StartVirtualDisplay("1280x800x24");
    ASSERT_GT(xvfb_, 0) << "Xvfb did not start";
    display_ = std::getenv("DISPLAY");
    home_ = fs::current_path() / ("home" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    // X: 5 values below 50, one at 50, 14 above; G two groups; NAME with Korean text.
    std::ofstream(home_ / "sign.csv") << "X,G,NAME\n38,a,kim\n42,b,lee\n45,a,park\n47,b,한글\n49,a,choi\n50,b,x\n"
                                         "52,a,y\n53,b,z\n55,a,q\n56,b,w\n57,a,e\n58,b,r\n60,a,t\n61,b,u\n63,a,i\n"
                                         "64,b,o\n66,a,p\n70,b,s\n71,a,d\n75,b,f\n";
    const std::string bin = KV_BIN_DIR;
    Shell("cd '" + home_.string() + "' && '" + bin + "/kvdbf' create SIGN.DBF X:N:8:2,G:C:4,NAME:C:10 && '" + bin +
          "/kvdbf' load SIGN.DBF sign.csv");
    ASSERT_TRUE(fs::exists(home_ / "SIGN.DBF"));
  }
  void TearDown() override {
    if (korvex_ > 0) {
      kill(korvex_, SIGTERM);
      waitpid(korvex_, nullptr, 0);
    }
    kvx::Stop(xvfb_);
    unsetenv("KORVEX_HOME");
  }
  void StartKorvex() {
    korvex_ = fork();
    if (korvex_ == 0) {
      if (chdir(home_.c_str()) != 0) _exit(126);
      setenv("KORVEX_HOME", home_.c_str(), 1);
      unsetenv("KORVEX_BACKEND");
      const std::string exe = std::string(KV_BIN_DIR) + "/korvex";
      execl(exe.c_str(), exe.c_str(), "SIGN.DBF", static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_TRUE(WaitFor([] { return Shown("Korvex for Windows"); })) << "korvex did not show its frame";
  }
  static void Key(const std::string& k) {
    Shell("xdotool key " + k);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  static bool Shown(const std::string& name) { return !Shell("xdotool search --name '" + name + "'").empty(); }
  // A click at (dx, dy) inside the window whose name holds `name`.
  static void ClickIn(const std::string& name, int dx, int dy, int button = 1) {
    const std::string id = Shell("xdotool search --name '" + name + "' | tail -1");
    std::istringstream geo(Shell("xdotool getwindowgeometry --shell " + id));
    int x = 0, y = 0;
    for (std::string l; std::getline(geo, l);) {
      if (l.rfind("X=", 0) == 0) x = std::stoi(l.substr(2));
      if (l.rfind("Y=", 0) == 0) y = std::stoi(l.substr(2));
    }
    Shell("xdotool mousemove " + std::to_string(x + dx) + " " + std::to_string(y + dy) + " click " + std::to_string(button));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // An entry's text replaced by typing.
  static void Retype(const std::string& name, int dx, int dy, const std::string& text) {
    ClickIn(name, dx, dy);
    Key("End BackSpace BackSpace BackSpace BackSpace BackSpace");
    Shell("xdotool type --delay 60 '" + text + "'");
  }
  // Taken in the run's own folder, a copy kept under the build's test-artefacts.
  void Shot(const std::string& name) {
    const fs::path png = fs::current_path() / ("data-x-" + name + ".png");
    if (!ROADSHOT(display_, png.string())) return;
    const fs::path keep = fs::path(KV_BIN_DIR).parent_path() / "test-artefacts";
    std::error_code ec;
    fs::create_directories(keep, ec);
    fs::copy_file(png, keep / png.filename(), fs::copy_options::overwrite_existing, ec);
  }
  std::string Clipboard() { return Shell("xclip -o -selection clipboard"); }

  pid_t xvfb_ = -1, korvex_ = -1;
  std::string display_;
  fs::path home_;
};

TEST_F(KorvexDataX, ClipboardBothWaysAndTheWizardsSignTestAgainstFifty) {
  StartKorvex();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // Text set with xclip pasted from record 14's G on: the cells fill G and NAME, Korean cut to the field.
  Shell("printf 'z1\\tw1\\n한국어\\tq2\\n' | xclip -i -selection clipboard >/dev/null 2>&1");
  Shell("xdotool mousemove 205 505 click 1");
  Shell("xdotool mousemove 205 505 click 3");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  Key("Up Up Up Return");  // from the menu's end: Graphics, Statistics, Clipboard Paste
  const std::string bin = KV_BIN_DIR;
  ASSERT_TRUE(WaitFor([&] {
    return Shell("'" + bin + "/kvdbf' dump '" + (home_ / "SIGN.DBF").string() + "'").find("63.00,한국,q2") != std::string::npos;
  })) << "the paste did not reach the table";
  Shot("0-pasted");
  // Records 14 and 15, all fields, copied: xclip reads them as UTF-8, Tab-separated, no final line end.
  Shell("xdotool mousemove 205 505 click 3");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  Key("Up Up Up Up Return");  // Clipboard Copy
  ASSERT_TRUE(WaitFor([] { return Shown("Clipboard Copy"); })) << "no copy dialog";
  Retype("Clipboard Copy", 144, 77, "14");
  Retype("Clipboard Copy", 264, 77, "15");
  Shot("0-copy-range");
  ClickIn("Clipboard Copy", 197, 137);
  EXPECT_TRUE(WaitFor([&] { return Clipboard() == "61.00\tz1  \tw1        \r\n63.00\t한국\tq2        "; }))
      << Clipboard();
  Shell("xdotool mousemove 110 166 click 1");
  // Statistics > Comparison > Wizard: X chosen, then non-parametric, sign test, value 50.
  Key("F10");
  for (int i = 0; i < 5; ++i) Key("Right");
  Key("c");
  Key("w");
  ASSERT_TRUE(WaitFor([] { return Shown("변수 선택"); })) << "no field selection";
  ClickIn("변수 선택", 135, 106);
  ClickIn("변수 선택", 136, 264);
  ASSERT_TRUE(WaitFor([] { return Shown("일 표본 검정"); })) << "no option dialog";
  Shot("1-options-as-opened");
  ClickIn("일 표본 검정", 26, 71);    // non-parametric
  ClickIn("일 표본 검정", 209, 123);  // sign test
  Retype("일 표본 검정", 156, 161, "50");
  Shot("2-sign-test-50");
  ClickIn("일 표본 검정", 190, 240);
  ASSERT_TRUE(WaitFor([] { return Shown("통계 결과"); })) << "no result window";
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  Shot("3-sign-test-page");
  // Save the page and read it: the sign test against 50. R: binom.test(5, 19)$p.value = 0.06356811523.
  Shell("xdotool mousemove 190 112 click 1");
  ASSERT_TRUE(WaitFor([] { return Shown("Text File 저장"); })) << "Save opened no dialog";
  Shell("xdotool type --delay 60 sign_out");
  Key("Return");
  const fs::path saved = home_ / "sign_out.TXT";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(saved) && fs::file_size(saved) > 0; })) << "nothing saved";
  const std::string page = Shell("iconv -f CP949 -t UTF-8 '" + saved.string() + "'");
  EXPECT_NE(page.find("부호검정"), std::string::npos) << page;
  EXPECT_NE(page.find("( X < 50 )"), std::string::npos) << page;
  EXPECT_NE(page.find("N = 19"), std::string::npos) << page;
  EXPECT_NE(page.find("P = 0.0636"), std::string::npos) << page;
}

}  // namespace
