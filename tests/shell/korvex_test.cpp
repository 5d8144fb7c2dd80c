// korvex's top level: the built program runs start-up and exit in a folder of its own, and a registered
// frame is called between them with the command-line table and the recent pick.
#include "shell/frame_seam.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>

#include "platform/sys/ini.h"
#include "platform/sys/process.h"
#include "common/files.h"
#include "common/globals.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary home named in KORVEX_HOME; KORVEXMAIN works inside that folder,
// so the working directory is saved here and restored in TearDown before the folder is removed.
class Korvex : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kvmain.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the folder, which is why the template must
    // be a writable string.
    home_ = mkdtemp(tmpl.data());
    cwd_ = fs::current_path();
    setenv("KORVEX_HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    // The frames registered by tests capture that test's locals by reference, so the registration
    // is cleared before those locals go.
    kv::shell::SETFRAMEMAIN(nullptr);
    fs::current_path(cwd_);
    unsetenv("KORVEX_HOME");
    fs::remove_all(home_);
  }
  // Write replaces the file's text; Read returns a whole file byte for byte, or "" when it cannot
  // be opened.
  void Write(const std::string& name, const std::string& text) { std::ofstream(home_ + "/" + name) << text; }
  std::string Read(const std::string& name) {
    std::ifstream in(home_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string home_;
  fs::path cwd_;
};

TEST_F(Korvex, ProgramWithoutAFrameStartsAndExitsCleanly) {
  Write("_tmp_prn.OUT", "previous run");
  Write("_TMP_500.DBF", "another instance's");
  Write("korvex.ini", "; hand-written\n[Language]\nLang Type=2\n");
  kv::sys::ProcessOptions o;
  o.stdoutFile = home_ + "/stdout.txt";
  o.stderrFile = home_ + "/stderr.txt";
  o.timeLimit = std::chrono::seconds(30);
  auto r = kv::sys::RunProcess(std::string(KV_BIN_DIR) + "/korvex", {}, o);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exitCode, 0) << Read("stderr.txt");
  std::string said = Read("stdout.txt");
  // Counting newlines as well as comparing the whole text makes an extra blank line fail with a
  // clear count.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(said, "Korvex: the main frame is not available (no window system in this build).\n");
  kv::sys::Profile ini = kv::sys::Profile::Load(home_ + "/korvex.ini");
  EXPECT_EQ(ini.Get("Path", "Directory"), home_ + "/");
  EXPECT_EQ(ini.Get("Language", "Lang Type"), "2");
  // rfind at position 0 checks for a prefix: the hand-written lines stay first and written entries
  // come after them.
  EXPECT_EQ(Read("korvex.ini").rfind("; hand-written\n[Language]\nLang Type=2\n", 0), 0u);
  EXPECT_EQ(ini.Get("Missing", "Miss Value"), "0");
  EXPECT_FALSE(fs::exists(home_ + "/_tmp_prn.OUT"));
  EXPECT_TRUE(fs::exists(home_ + "/_TMP_500.DBF"));
}

// Runs KORVEXMAIN in this process with argv {"korvex", "DATA.DBF"}. The frame receives the first
// argument and MRU entry 1. A temp file it makes is removed at exit, and the SYS_MIS it sets is
// saved as Miss Value "-9.5".
TEST_F(Korvex, RegisteredFrameRunsBetweenStartUpAndExit) {
  Write("t.dbf", "");
  Write("korvex.ini", "[MRU-Databases]\n1=" + home_ + "/t.dbf\n[Language]\nLang Type=2\n");
  std::string gotFile, gotRecent, temp;
  kv::shell::SETFRAMEMAIN([&](const std::string& cFile, const std::string& cRecent) {
    gotFile = cFile;
    gotRecent = cRecent;
    EXPECT_EQ(fs::current_path(), fs::path(home_));  // korvex starts in its home folder
    temp = kv::common::TEMPFILE("DBF");
    kv::common::SYS_MIS = -9.5;
  });
  std::string arg0 = "korvex", arg1 = "DATA.DBF";
  // argv ends with a null pointer; argc 2 counts only the two strings.
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  std::ostringstream out, err;
  EXPECT_EQ(kv::shell::KORVEXMAIN(2, argv, out, err), 0);
  EXPECT_EQ(gotFile, "DATA.DBF");
  EXPECT_EQ(gotRecent, home_ + "/t.dbf");
  EXPECT_EQ(out.str(), "");
  EXPECT_FALSE(temp.empty());
  EXPECT_FALSE(fs::exists(temp));  // swept by the exit procedure
  EXPECT_EQ(kv::sys::Profile::Load(home_ + "/korvex.ini").Get("Missing", "Miss Value"), "-9.5");
}

// An exception thrown out of the frame makes KORVEXMAIN return 1 with the message on err. The exit
// work still runs: the temp file is gone and korvex.ini is written.
TEST_F(Korvex, ErrorEscapingTheFrameStillRunsTheExit) {
  std::string temp;
  kv::shell::SETFRAMEMAIN([&](const std::string&, const std::string&) {
    temp = kv::common::TEMPFILE("NTX");
    throw std::runtime_error("frame failed");
  });
  char arg0[] = "korvex";
  char* argv[] = {arg0, nullptr};
  std::ostringstream out, err;
  EXPECT_EQ(kv::shell::KORVEXMAIN(1, argv, out, err), 1);
  EXPECT_NE(err.str().find("frame failed"), std::string::npos);
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_TRUE(fs::exists(home_ + "/korvex.ini"));
}

// Without a display and without KORVEX_BACKEND, and with a display that cannot be opened: one clear line,
// a non-zero exit, nothing on standard output and nothing written in the home folder.
TEST_F(Korvex, WithoutAGraphicalDisplayItSaysSoAndWritesNothing) {
  struct Case {
    const char* display;  // nullptr: not set
    const char* said;
  } cases[] = {
      {nullptr, "korvex: needs a graphical display (DISPLAY is not set); set KORVEX_BACKEND=headless to run "
                "without one\n"},
      {":9999", "korvex: needs a graphical display, and the display \":9999\" cannot be opened (no graphical "
                "display could be opened)\n"},
  };
  // The caller's backend and display variables are saved so that they can be put back after the
  // cases. Unsetting KORVEX_BACKEND and WAYLAND_DISPLAY leaves DISPLAY as the only thing that
  // decides.
  std::string backend = std::getenv("KORVEX_BACKEND") ? std::getenv("KORVEX_BACKEND") : "";
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  std::string wayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
  unsetenv("KORVEX_BACKEND");
  unsetenv("WAYLAND_DISPLAY");
  // The output files lie outside home_, so the check that home_ stays empty sees only what korvex
  // wrote.
  std::string out = (fs::temp_directory_path() / ("kvmain-out-" + std::to_string(getpid()))).string();
  for (const Case& c : cases) {
    if (c.display) setenv("DISPLAY", c.display, 1);
    else unsetenv("DISPLAY");
    kv::sys::ProcessOptions o;
    o.stdoutFile = out + ".stdout";
    o.stderrFile = out + ".stderr";
    o.timeLimit = std::chrono::seconds(30);
    auto r = kv::sys::RunProcess(std::string(KV_BIN_DIR) + "/korvex", {}, o);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_NE(r.exitCode, 0);
    auto slurp = [](const std::string& f) {
      std::ifstream in(f, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(slurp(o.stderrFile), c.said);
    EXPECT_EQ(slurp(o.stdoutFile), "");
    EXPECT_TRUE(fs::is_empty(home_)) << "korvex wrote into its home folder";
    fs::remove(o.stdoutFile);
    fs::remove(o.stderrFile);
  }
  setenv("KORVEX_BACKEND", backend.c_str(), 1);
  // DISPLAY and WAYLAND_DISPLAY are set again only when they had a value before the test.
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
}

}  // namespace
