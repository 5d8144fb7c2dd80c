// The whole road on a virtual X server the test starts itself: korvex opens a table, the one-way analysis
// of variance is picked from the menu with the keyboard, fields and groups are chosen in its dialog and
// OK is pressed; the result window shows the page, F9 lists it in the Report viewer, Find finds a word of
// it and Save writes it as CP949 text, which must be the page kvrun prints for the same run. Pictures of
// each step stay in the test's folder under the build (road-*.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/image.h"
#include "results/result_log.h"
#include "tests/shell/korvex_fixture.h"
#include "tests/shell/korvex_x.h"

// The screen of the X server as a PNG (korvex_road_shot.cpp: kept apart, since the X headers' macros clash
// with the test framework's names).
bool ROADSHOT(const std::string& cDisplay, const std::string& cPngFile);

namespace {

namespace fs = std::filesystem;
using kvx::Shell;
using kvx::WaitFor;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class KorvexRoad : public kvx::OnDisplay {
 protected:
  void SetUp() override {
    if (const std::string m = kvx::Missing({"Xvfb", "xdotool", "iconv"}); !m.empty()) GTEST_SKIP() << "needs " << m;
    ASSERT_NO_FATAL_FAILURE(StartDisplay());
    display_ = std::getenv("DISPLAY");
    home_ = fs::current_path() / "home";
    fs::remove_all(home_);
    fs::create_directories(home_);
    // The fixture table: X numeric, G three groups of eight.
    const std::string bin = KV_BIN_DIR;
    std::ofstream(home_ / "anova.csv") << "X,G\n10.19,A\n12.50,A\n8.14,A\n11.98,A\n9.48,A\n9.48,A\n13.80,A\n10.32,A\n"
                                          "11.91,B\n13.46,B\n14.25,B\n11.94,B\n13.18,B\n10.05,B\n11.27,B\n12.84,B\n"
                                          "14.49,C\n12.61,C\n11.25,C\n13.98,C\n15.02,C\n12.22,C\n14.07,C\n13.42,C\n";
    Shell("cd '" + home_.string() + "' && '" + bin + "/kvdbf' create ANOVA.DBF X:N:8:2,G:C:4 && '" + bin +
        "/kvdbf' load ANOVA.DBF anova.csv");
    ASSERT_TRUE(fs::exists(home_ / "ANOVA.DBF"));
    // The analysis's chart workbook opens in no program: the road is the page's.
    std::ofstream(home_ / "korvex.ini") << "[Excel]\r\nViewer=none\r\n";
  }
  void TearDown() override {
    OnDisplay::TearDown();
    unsetenv("KORVEX_HOME");
  }

  void StartKorvex() { korvex_ = kvx::StartKorvex(home_.string(), "ANOVA.DBF"); }
  void Key(const std::string& k) { ASSERT_TRUE(kvx::Keys(korvex_, k)) << "korvex stayed busy after " << k; }
  static bool Shown(const std::string& name) { return kvx::Shown(name); }
  // The screen as the X server shows it, into the test's folder.
  void Shot(const std::string& name) { ROADSHOT(display_, (fs::current_path() / ("road-" + name + ".png")).string()); }
  // The screen's row of the report grid's focused line (white on black), from its right-hand part where no
  // text reaches; 0 when no line shows as focused.
  int Highlight() {
    const std::string file = (fs::current_path() / "road-now.png").string();
    ROADSHOT(display_, file);
    const kv::gdi::Image img = kv::gdi::ReadPng(file);
    const int x1 = img.width * 3 / 4, x2 = img.width * 4 / 5;
    for (int y = 150; y < img.height - 40; ++y)
      if ((img.At(x1, y) & 0xFFFFFF) == 0 && (img.At(x2, y) & 0xFFFFFF) == 0) return y;
    return 0;
  }

  std::string display_;
  fs::path home_;
};

TEST_F(KorvexRoad, AnovaFromTheMenuToTheResultWindowTheViewerFindAndSave) {
  StartKorvex();
  ASSERT_TRUE(WaitFor([] { return Shown("Korvex for Windows"); })) << "korvex did not show its frame";
  ASSERT_TRUE(kvx::WaitIdle(korvex_)) << "korvex did not settle with its table open";
  Shot("1-table");
  // Statistics > Comparison > Many Samples > ANOVA (One-Way) > Data and Group, by the keyboard.
  Key("F10");
  for (int i = 0; i < 5; ++i) Key("Right");
  for (const char* k : {"c", "m", "o", "g"}) Key(k);
  ASSERT_TRUE(WaitFor([] { return Shown("집단 선택"); })) << "the group dialog did not open";
  // Keys within one dialog go to it in order: one call for all of them.
  Key("Tab Tab Tab space Down space Down space");
  Shot("2-dialog");
  Key("Return");
  ASSERT_TRUE(WaitFor([] { return Shown("통계 결과"); })) << "no result window";
  ASSERT_TRUE(kvx::WaitIdle(korvex_)) << "korvex did not settle with the result window";
  Shot("3-result-window");
  // F9: the Report viewer lists it.
  Key("F9");
  ASSERT_TRUE(WaitFor([] { return Shown("결과 보기"); })) << "F9 opened no Report viewer";
  Shot("4-report-viewer");
  Key("Escape");
  ASSERT_TRUE(WaitFor([] { return !Shown("결과 보기"); }));
  // The report has the focus again: its keys move the grid's line, Alt+F presses Find; a word of the page,
  // Enter.
  const int top = Highlight();
  ASSERT_GT(top, 0) << "the report grid has no focused line (see road-3-result-window.png)";
  Key("Down Down");
  EXPECT_GT(Highlight(), top) << "Down did not reach the report";
  Key("alt+f");
  ASSERT_TRUE(WaitFor([] { return Shown("단어 검색"); })) << "Find opened no dialog";
  Shell("xdotool type --delay 60 Scheffe");
  ASSERT_TRUE(kvx::WaitIdle(korvex_));
  Key("Return");
  ASSERT_TRUE(WaitFor([] { return !Shown("단어 검색"); }));
  Shot("5-find");
  // Save: two buttons further on, a file name, Enter.
  Key("Tab Tab Tab Return");
  const fs::path saved = home_ / "anova_out.TXT";
  ASSERT_EQ(kvx::SaveInChooser(korvex_, "Text File 저장", "anova_out", saved), "") << "Save";

  // The saved page is the one kvrun prints for the same run (kvrun ends its output with one more line).
  const std::string page = Slurp(saved);
  std::string text;
  for (char c : page)
    if (c != '\r') text += c;
  EXPECT_NE(page.find("\r\n"), std::string::npos) << "CR LF line ends";
  EXPECT_NE(page.find("\xBF\xCD"), std::string::npos) << "the page's 와 in CP949";
  // The run's log holds the page once.
  setenv("KORVEX_HOME", home_.c_str(), 1);
  const std::vector<kv::results::TLogEntry> log = kv::results::READLOG();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].cText, page);
  // kvrun runs in a folder of its own: its exit sweeps the program folder's work files, the log among them.
  const fs::path other = fs::current_path() / "kvrun";
  fs::remove_all(other);
  fs::create_directories(other);
  fs::copy_file(home_ / "ANOVA.DBF", other / "ANOVA.DBF");
  const std::string kvrun = Shell("cd '" + other.string() + "' && KORVEX_HOME='" + other.string() + "' '" +
                                  std::string(KV_BIN_DIR) + "/kvrun' --table ANOVA.DBF --key 'One Way 2' --vars X,G "
                                  "--answer 'A B C' --lang 1 | iconv -f UTF-8 -t CP949");
  EXPECT_EQ(text + "\n", kvrun);
}

}  // namespace
