// The error window: the report shown from its first line under the version title, the web link only when
// the shortcut exists, Mail telling why it could not send, Close ending it.
#include "shell/error_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "common/globals.h"
#include "tests/data/dialog_script.h"
#include "tests/shell/test_home.h"

namespace {

namespace fs = std::filesystem;
namespace w = kv::win;
using namespace kv::shell;

class ErrorWindow : public kvdlg::DialogScript, public kvshell::TestHome {
 protected:
  void SetUp() override {
    DialogScript::SetUp();
    MakeHome("kverrwnd_");
    previous = SETURLOPENER([this](const std::string& f) { opened.push_back(f); });
  }
  void TearDown() override {
    SETURLOPENER(previous);
    RemoveHome();
    DialogScript::TearDown();
  }
  TUrlOpener previous;
};

TEST_F(ErrorWindow, ShowsTheReportAndStaysOpenUntilClosed) {
  const std::string report = "Version   : Korvex for Windows Version 5.0\r\n\r\n   Error description: Error BASE/1001";
  for (bool withShortcut : {false, true}) {
    if (withShortcut) std::ofstream(home / "korvex.url") << "[InternetShortcut]\r\nURL=https://korvex.example/\r\n";
    std::string title, shown, link;
    bool linkVisible = true;
    std::vector<w::MessageBoxCall> boxes;
    Script({Look([&](w::HWND d) {
              title = Text(d, 100);
              shown = Text(d, 101);
              link = Text(d, 501);
              linkVisible = w::IsWindowVisible(w::GetDlgItem(d, 501));
            }),
            Press(202), Look([&](w::HWND) { boxes = w::script::TakeMessageBoxes(); }),
            [&](w::HWND d) {
              if (withShortcut) w::headless::ClickWindow(w::GetDlgItem(d, 501), {2, 2});
              return true;
            },
            Press(201)});
    ERRORWND(report);
    EXPECT_TRUE(Done());
    EXPECT_EQ(title, "Korvex Version 5.0");
    EXPECT_NE(shown.find("Error description: Error BASE/1001"), std::string::npos);
    // No error-mail server is set here: the mail stops at once with the client's message, the window stays.
    ASSERT_EQ(boxes.size(), 1u) << "Mail answers and the window stays";
    EXPECT_EQ(boxes[0].text, "0000 Domain name empty");
    EXPECT_EQ(linkVisible, withShortcut);
    if (withShortcut) {
      EXPECT_EQ(link, "https://korvex.example/");
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(fs::path(opened[0]).filename(), "korvex.url");
    }
  }
}

}  // namespace
