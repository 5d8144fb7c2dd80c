// korvex on a virtual X server that this test starts itself: the splash closes by itself, the start dialog
// is cancelled with Esc, and the screen shows the frame with the message bar along its bottom below the
// documents' area; Alt+F4 then ends the program without a question (no table is open). The screenshot is
// kept under the build folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/gdi/image.h"
#include "tests/shell/korvex_x.h"

namespace {

namespace fs = std::filesystem;
using kvx::Shell;

int Lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// Polls until the condition holds, at most ten seconds.
bool Until(const std::function<bool()>& done) { return kvx::WaitFor(done, 10000); }

class KorvexDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    home = fs::temp_directory_path() / ("kvdesk_" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    xvfb = kvx::StartVirtualDisplay("1024x768x24");
    ASSERT_GT(xvfb, 0) << "Xvfb did not start (is the xvfb package installed?)";
  }
  void TearDown() override {
    if (korvex > 0) {
      kill(korvex, SIGKILL);
      waitpid(korvex, nullptr, 0);
    }
    kvx::Stop(xvfb);
    fs::remove_all(home);
  }
  std::string X(const std::string& args) { return Shell(args + " 2>/dev/null"); }
  int Windows() { return Lines(X("xdotool search --onlyvisible --name '^Korvex for Windows$'")); }

  fs::path home;
  pid_t xvfb = -1, korvex = -1;
};

TEST_F(KorvexDesktop, TheFrameShowsItsMessageBarAndClosesWithoutAQuestion) {
  korvex = fork();
  if (korvex == 0) {
    unsetenv("KORVEX_BACKEND");
    setenv("KORVEX_HOME", home.c_str(), 1);
    const std::string bin = kvx::Bin("korvex");
    execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The frame and the start dialog (both captioned "Korvex for Windows") come up after the splash.
  ASSERT_TRUE(Until([&] { return Windows() >= 2; })) << "no frame with its start dialog";
  X("xdotool key Escape");
  ASSERT_TRUE(Until([&] { return Windows() == 1; })) << "the start dialog did not close";

  // Taken in the run's own folder (another run may be taking its own), kept under the build's test-artefacts.
  const fs::path out = fs::path(KV_BIN_DIR).parent_path() / "test-artefacts";
  fs::create_directories(out);
  const std::string shot = (fs::current_path() / "korvex-desktop.png").string();
  const std::uint32_t face = kv::gdi::ToPixel(kv::gdi::GetSysColor(kv::gdi::COLOR_BTNFACE));
  // Along the bottom rows: the bar's face between its boxes; a little higher: the documents' area.
  kv::gdi::Image img;
  auto faceShare = [&](int y) {
    int n = 0;
    for (int x = 300; x < 700; ++x) n += img.At(x, y) == face;
    return n;
  };
  auto barRow = [&] { return img.height - 8; };
  auto clientRow = [&] { return img.height - 60; };
  // The frame repaints where the dialog was: the screen is taken again until it shows both, or time runs out.
  Until([&] {
    X("import -window root " + shot);
    img = kv::gdi::ReadPng(shot);
    return img.width == 1024 && faceShare(barRow()) > 380 && faceShare(clientRow()) < 40;
  });
  std::error_code ec;
  fs::copy_file(shot, out / "korvex-desktop.png", fs::copy_options::overwrite_existing, ec);
  ASSERT_EQ(img.width, 1024) << "no screenshot";
  EXPECT_GT(faceShare(barRow()), 380) << "the message bar is visible along the bottom";
  EXPECT_LT(faceShare(clientRow()), 40) << "above it, the wallpaper of the documents' area";

  // No table is open: Alt+F4 ends korvex at once.
  X("xdotool search --onlyvisible --name '^Korvex for Windows$' windowfocus --sync key alt+F4");
  int status = -1;
  ASSERT_TRUE(Until([&] { return waitpid(korvex, &status, WNOHANG) == korvex; })) << "korvex did not end";
  korvex = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

namespace {

std::string FileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Resized from outside (as a window manager or a person does), the frame lays itself out again: its message
// bar follows the new bottom edge. Started where no session bus can be reached (as from a bare X session), a
// korvex that works normally prints nothing on its terminal, from start to exit.
TEST_F(KorvexDesktop, TheFrameFollowsItsWindowAndPrintsNothingOnTheTerminal) {
  const fs::path out = home / "stdout.txt", err = home / "stderr.txt";
  korvex = fork();
  if (korvex == 0) {
    unsetenv("KORVEX_BACKEND");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);  // a runtime folder without a bus in it
    setenv("KORVEX_HOME", home.c_str(), 1);
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
    const std::string bin = kvx::Bin("korvex");
    execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_TRUE(Until([&] { return Windows() >= 2; })) << "no frame with its start dialog";
  X("xdotool key Escape");
  ASSERT_TRUE(Until([&] { return Windows() == 1; })) << "the start dialog did not close";

  X("xdotool search --onlyvisible --name '^Korvex for Windows$' windowmove 0 0 windowsize 700 500");
  const std::uint32_t face = kv::gdi::ToPixel(kv::gdi::GetSysColor(kv::gdi::COLOR_BTNFACE));
  const std::string shot = (fs::current_path() / "korvex-resized.png").string();
  // The bar's face along the new bottom rows, between x 200 and 500 (inside the 700 pixels).
  const bool followed = Until([&] {
    X("import -window root " + shot);
    const kv::gdi::Image img = kv::gdi::ReadPng(shot);
    if (img.height < 500) return false;
    int n = 0;
    for (int x = 200; x < 500; ++x) n += img.At(x, 500 - 8) == face;
    return n > 280;
  });
  EXPECT_TRUE(followed) << "the message bar did not move to the resized frame's bottom (see " << shot << ")";

  X("xdotool search --onlyvisible --name '^Korvex for Windows$' windowfocus --sync key alt+F4");
  int status = -1;
  ASSERT_TRUE(Until([&] { return waitpid(korvex, &status, WNOHANG) == korvex; })) << "korvex did not end";
  korvex = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(FileText(out), "");
  EXPECT_EQ(FileText(err), "");
}

}  // namespace
