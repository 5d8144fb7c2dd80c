// Printing a table from the database window, on a virtual X server the test starts itself: File > Print (Ctrl+P)
// with every field chosen and the preview as output opens the print preview in front of the frame, where the
// person sees it, and it keeps the keyboard. Screenshots stay under testwork/korvex_print_x_test/shots/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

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

  kvx::TChartDesk desk_;
  fs::path shots_;
  pid_t korvex_ = -1;
};

TEST_F(KorvexPrintX, ThePreviewOfATableComesUpInFrontOfTheFrame) {
  korvex_ = kvx::StartKorvex(desk_.home.string(), "PR.DBF");
  ASSERT_TRUE(WaitFor([] { return !Window("^Korvex for Windows").empty(); }, 30000)) << "no frame";
  ASSERT_TRUE(kvx::WaitIdle(korvex_, 30000));
  ASSERT_TRUE(kvx::Keys(korvex_, "ctrl+p"));
  const std::string dialog = "^(자료인쇄|Print)$";
  ASSERT_TRUE(WaitFor([&] { return !Window(dialog).empty(); }, 30000)) << "File > Print opened no dialog";
  ASSERT_TRUE(kvx::WaitIdle(korvex_, 30000));
  kvx::Screen("print-1-dialog.png", shots_);
  // "Select All" under the field list, then OK; the preview is the output the dialog opens with.
  ClickIn(dialog, 43, 233);
  ClickIn(dialog, 220, 233);
  ASSERT_TRUE(WaitFor([] { return !Window("^(미리보기|Preview) - ").empty(); }, 60000)) << "no preview";
  ASSERT_TRUE(kvx::WaitIdle(korvex_, 30000));
  std::string top;
  EXPECT_TRUE(WaitFor([&] { return (top = TopWindowName()).rfind("미리보기", 0) == 0 || top.rfind("Preview", 0) == 0; },
                      5000))
      << "the preview opened behind \"" << top << "\" (see shots/print-2-preview.png)";
  kvx::Screen("print-2-preview.png", shots_);
}

}  // namespace
