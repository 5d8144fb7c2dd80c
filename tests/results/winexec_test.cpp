// Outside programs: KV_WINEXEC starts a real program from an argument vector (no shell: a name with blanks
// and quotes stays one argument), and the Tools menu finds the desktop's programs through their desktop
// entries (not those that need a terminal), or says which one is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "results/winexec.h"
#include "tests/results/results_fixture.h"

namespace kv::results::testing {
namespace {

class WinExecTest : public ResultsFixture {
 protected:
  void SetUp() override {
    ResultsFixture::SetUp();
    for (const char* v : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME"})
      saved_.emplace_back(v, std::getenv(v) ? std::getenv(v) : "");
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "share" / "applications");
    ::setenv("XDG_DATA_HOME", (dir_ / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (dir_ / "share").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [k, v] : saved_) ::setenv(k.c_str(), v.c_str(), 1);
    ResultsFixture::TearDown();
  }
  void Entry(const std::string& name, const std::string& body) {
    std::ofstream(dir_ / "share" / "applications" / name) << "[Desktop Entry]\nType=Application\n" << body;
  }
  static bool Eventually(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(WinExecTest, StartsAProgramFromItsArgumentVector) {
  const fs::path marker = dir_ / "a \"quoted\" name; $(echo no)";
  std::string why;
  ASSERT_TRUE(KV_WINEXEC({"touch", marker.string()}, &why)) << why;
  EXPECT_TRUE(Eventually([&] { return fs::exists(marker); }));
  EXPECT_FALSE(KV_WINEXEC({"kv-no-such-program"}, &why));
  EXPECT_FALSE(why.empty());
}

// The program started gets our environment without the program's own secrets.
TEST_F(WinExecTest, TheProgramGetsNoneOfOurSecrets) {
  ::setenv("KORVEX_MAIL_PASSWORD", "hunter2-secret", 1);
  const fs::path out = dir_ / "env.txt";
  std::string why;
  const bool started = KV_WINEXEC({"/bin/sh", "-c", "env > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"", out.string()}, &why);
  ::unsetenv("KORVEX_MAIL_PASSWORD");
  ASSERT_TRUE(started) << why;
  ASSERT_TRUE(Eventually([&] { return fs::exists(out); }));
  std::ifstream in(out);
  const std::string env((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(env.find("XDG_DATA_DIRS="), std::string::npos) << env;
  EXPECT_EQ(env.find("hunter2-secret"), std::string::npos);
}

TEST_F(WinExecTest, ToolsFindTheDesktopsProgramsOrSayWhichIsMissing) {
  Entry("hidden-calc.desktop", "Name=Hidden\nExec=touch never\nCategories=Calculator;\nNoDisplay=true\n");
  Entry("kv-calc.desktop", "Name=Calc\nExec=touch \"" + (dir_ / "calc ran").string() + "\" %U\nCategories=Utility;Calculator;\n");
  Entry("kv-files.desktop", "Name=Files\nExec=touch %F\nMimeType=inode/directory;\nCategories=System;FileManager;\n");
  // A terminal editor shows nothing when started from a window without a terminal: it does not count.
  Entry("kv-vim.desktop", "Name=Vim\nExec=touch \"" + (dir_ / "vim ran").string() +
                              "\" %F\nTerminal=true\nMimeType=text/plain;\nCategories=Utility;TextEditor;\n");
  const auto calc = DESKTOPAPP("", "Calculator");
  ASSERT_TRUE(calc);
  EXPECT_EQ(calc->aExec, (std::vector<std::string>{"touch", (dir_ / "calc ran").string()}));
  EXPECT_TRUE(TOOLSEXEC("Calc", ""));
  EXPECT_TRUE(Eventually([&] { return fs::exists(dir_ / "calc ran"); }));
  // The file manager opens on the folder given (here: touch makes it a file's name).
  EXPECT_TRUE(TOOLSEXEC("Explorer.exe", (dir_ / "opened").string()));
  EXPECT_TRUE(Eventually([&] { return fs::exists(dir_ / "opened"); }));
  EXPECT_TRUE(win::script::TakeMessageBoxes().empty());
  // No text editor is installed: the user is told so, and which Debian package gives one (its desktop
  // entry is of the type and category looked for: mousepad.desktop has MimeType=text/plain and TextEditor).
  EXPECT_FALSE(TOOLSEXEC("Write", ""));
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "No text editor is installed on this desktop. Install one, for example the Debian package mousepad "
            "(sudo apt install mousepad).");
  EXPECT_FALSE(fs::exists(dir_ / "vim ran"));
}

}  // namespace
}  // namespace kv::results::testing
