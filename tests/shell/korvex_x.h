// What the tests of korvex on a virtual X server share: the server, started as the desktop tests start
// theirs (DISPLAY then names it, for this process and the programs it starts), the X tools run as shell
// commands, and waiting for what the program shows.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/ordinary_user.h"
#include "tests/platform/win/desktop/x_session.h"

bool ROADSHOT(const std::string& cDisplay, const std::string& cPngFile);

namespace kvx {

using kv::win::xsession::StartVirtualDisplay;
using kv::win::xsession::Stop;

// The output of a shell command.
inline std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The programs of `tools` that are not on the PATH, separated by spaces ("": all are there).
inline std::string Missing(std::initializer_list<const char*> tools) {
  std::string out;
  for (const char* t : tools)
    if (Shell(std::string("command -v '") + t + "'").empty()) out += (out.empty() ? "" : " ") + std::string(t);
  return out;
}

// The folder the screenshots of a test are kept in after its run: beside the run's own folder (which a run that
// passes removes), shared by the runs of the test (testwork/NAME/shots).
inline std::filesystem::path ShotsFolder() {
  const std::filesystem::path shots = std::filesystem::current_path().parent_path() / "shots";
  std::filesystem::create_directories(shots);
  return shots;
}

// Polls until the condition holds, at most ms milliseconds.
inline bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
  for (int t = 0; t < ms; t += 100) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

// The program has handled every event the X server sent it and waits for more: each of its threads sleeps.
// A thread the server writes an event to is runnable until it has read it, and the GTK loop sleeps only
// when no event and no idle work (a repaint) is left.
inline bool Idle(pid_t pid) {
  std::error_code ec;
  int threads = 0;
  for (const auto& t : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(t.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t p = stat.rfind(") ");
    if (p == std::string::npos || p + 2 >= stat.size() || stat[p + 2] != 'S') return false;
    ++threads;
  }
  return !ec && threads > 0;
}

// Waits until the program is idle (Idle) on two polls in a row: what a key or a click started has been done,
// so that the next key goes where the screen now says it goes.
inline bool WaitIdle(pid_t pid, int ms = 15000) {
  int seen = 0;
  return WaitFor([&] { return (seen = Idle(pid) ? seen + 1 : 0) >= 2; }, ms);
}

// The path of a program built beside korvex.
// GCC 12 at -O1 reports the copy of the long KV_BIN_DIR text into a new string as running past a short
// string's inline buffer (-Warray-bounds or -Wstringop-overflow in char_traits.h); the string has grown to
// hold it first.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
inline std::string Bin(const std::string& name) { return std::string(KV_BIN_DIR) + "/" + name; }
#pragma GCC diagnostic pop

// korvex on the virtual display, run in `home` (also its program folder), opening `table` when one is given.
inline pid_t StartKorvex(const std::string& home, const std::string& table = {}) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(home.c_str()) != 0) _exit(126);
    setenv("KORVEX_HOME", home.c_str(), 1);
    unsetenv("KORVEX_BACKEND");
    const std::string exe = Bin("korvex");
    if (table.empty()) execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    else execl(exe.c_str(), exe.c_str(), table.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// A window with this name (a pattern) is on the display.
inline bool Shown(const std::string& name) { return !Shell("xdotool search --name '" + name + "'").empty(); }

// The id of the first visible window whose name matches the pattern, "" when none.
inline std::string VisibleWindow(const std::string& name) {
  const std::string ids = Shell("xdotool search --onlyvisible --name '" + name + "' 2>/dev/null");
  return ids.substr(0, ids.find('\n'));
}

// The last visible window whose name matches the pattern, "" when none.
inline std::string LastWindow(const std::string& name) {
  std::string id = Shell("xdotool search --onlyvisible --name '" + name + "' | tail -1");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id;
}

// Keys (xdotool key names) or text typed for the window named `name`, which gets the focus first, then the
// program idle again (at most ms milliseconds); "" when done, else what went wrong.
inline std::string KeysToWindow(pid_t pid, const std::string& name, const std::string& keys, int ms = 60000) {
  const std::string id = LastWindow(name);
  if (id.empty()) return "no window " + name;
  Shell("xdotool windowfocus --sync " + id + " key --delay 80 " + keys);
  return WaitIdle(pid, ms) ? "" : "korvex stayed busy after " + keys;
}
inline std::string TypeToWindow(pid_t pid, const std::string& name, const std::string& text, int ms = 60000) {
  const std::string id = LastWindow(name);
  if (id.empty()) return "no window " + name;
  Shell("xdotool windowfocus --sync " + id + " type --delay 80 '" + text + "'");
  return WaitIdle(pid, ms) ? "" : "korvex stayed busy after " + text;
}

// Keys (one or more, separated by spaces), then the program idle again: it has done what they asked before
// the next ones come.
inline bool Keys(pid_t pid, const std::string& keys) {
  Shell("xdotool key " + keys);
  return WaitIdle(pid);
}

// Enter in the desktop's file chooser (the visible window whose name matches `title`), until `done` holds, at
// most ms milliseconds. The chooser lets an Enter pass while it is still reading its folder (the name stays in
// its entry), so Enter goes to it again once a second for as long as it is up. Each Enter goes to the chooser's
// own window, never to the window behind it once the chooser has closed. A dialog that takes its focus only
// after it shows is answered the same way.
inline bool EnterInChooser(const std::string& title, const std::function<bool()>& done, int ms = 30000) {
  const std::string enter = "xdotool search --onlyvisible --name '" + title + "' windowfocus --sync key Return 2>/dev/null";
  Shell(enter);
  int polls = 0;
  return WaitFor([&] {
    if (done()) return true;
    if (++polls % 10 == 0) Shell(enter);
    return false;
  }, ms);
}

// Whether the visible window named `title` lies wholly on the screen (its buttons within reach), the window
// manager's frame around it included where one runs. xwininfo gives the window's place on the screen (under
// a framing window manager xdotool counts the frame's title bar twice) and the frame's extents.
inline bool OnScreen(const std::string& title) {
  std::istringstream screen(Shell("xdotool getdisplaygeometry"));
  int sw = 0, sh = 0;
  screen >> sw >> sh;
  const std::string id = Shell("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null | head -1");
  if (sw <= 0 || id.empty()) return false;
  const std::string win = std::to_string(std::atol(id.c_str()));
  std::istringstream info(Shell("xwininfo -id " + win + " 2>/dev/null"));
  std::map<std::string, int> g;
  for (std::string line; std::getline(info, line);)
    if (const std::size_t colon = line.find(':'); colon != std::string::npos)
      g[line.substr(line.find_first_not_of(' '), colon - line.find_first_not_of(' '))] = std::atoi(line.c_str() + colon + 1);
  // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom (nothing without a window manager).
  int left = 0, right = 0, top = 0, bottom = 0;
  const std::string ext = Shell("xprop -id " + win + " _NET_FRAME_EXTENTS 2>/dev/null");
  if (const std::size_t eq = ext.find('='); eq != std::string::npos)
    std::sscanf(ext.c_str() + eq + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom);
  const int x = g["Absolute upper-left X"], y = g["Absolute upper-left Y"];
  return g.count("Width") && x - left >= 0 && y - top >= 0 && x + g["Width"] + right <= sw && y + g["Height"] + bottom <= sh;
}

// Opening `path` (a whole path) through the desktop's file chooser named `title`, until `done` holds (at most
// ms milliseconds). A "/" typed into the chooser's file list brings up its location entry only after a moment,
// and a key typed meanwhile is lost ("/mp/..." for "/tmp/..."): the entry is called up first (Ctrl+L), and the
// path typed over whatever it holds; the chooser still there a while after Enter is given the path again.
// Every key goes to the chooser's own window, never to the window behind it once it has closed.
inline bool OpenInChooser(pid_t pid, const std::string& title, const std::string& path, const std::function<bool()>& done,
                          int ms = 60000) {
  const std::string chooser = "xdotool search --onlyvisible --name '" + title + "' windowfocus --sync ";
  const auto start = std::chrono::steady_clock::now();
  const auto left = [&] {
    return ms - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  };
  while (left() > 0) {
    if (done()) return true;
    Shell(chooser + "key ctrl+l 2>/dev/null");
    WaitIdle(pid, left() > 0 ? left() : 1);
    Shell(chooser + "key ctrl+a type --delay 60 '" + path + "' 2>/dev/null");
    WaitIdle(pid, left() > 0 ? left() : 1);
    if (EnterInChooser(title, done, std::min(left() > 0 ? left() : 1, 15000))) return true;
  }
  return done();
}

// Saving through the desktop's file chooser named `title`: once it is up (and wholly on the screen), the
// name typed, then Enter until `file` is written (EnterInChooser). Answers what went wrong, "" when the
// file was written.
inline std::string SaveInChooser(pid_t pid, const std::string& title, const std::string& name,
                                 const std::filesystem::path& file) {
  if (!WaitFor([&] { return Shown(title); })) return "no file chooser \"" + title + "\" came up";
  if (!WaitFor([&] { return OnScreen(title); }, 5000)) return "the file chooser \"" + title + "\" runs off the screen";
  Shell("xdotool type --delay 60 '" + name + "'");
  if (!WaitIdle(pid)) return "korvex stayed busy after the name was typed";
  const bool written = EnterInChooser(title, [&] {
    std::error_code ec;
    return std::filesystem::file_size(file, ec) > 0 && !ec;
  });
  return written ? "" : "nothing was written to " + file.string();
}

// The screen as the X server shows it, taken into the run's own folder (another run may be taking its own)
// and copied to `shots` (kept after the run) when one is given; answers the file.
inline std::string Screen(const std::string& file, const std::filesystem::path& shots = {}) {
  const std::filesystem::path png = std::filesystem::current_path() / file;
  Shell("import -window root '" + png.string() + "' 2>/dev/null");
  std::error_code ec;
  if (!shots.empty())
    std::filesystem::copy_file(png, shots / file, std::filesystem::copy_options::overwrite_existing, ec);
  return png.string();
}

// The position and size of a window on the screen (x -1 when there is no such window).
struct TGeometry {
  int x = -1, y = -1, w = 0, h = 0;
};
inline TGeometry Geometry(const std::string& id) {
  TGeometry g;
  if (id.empty()) return g;
  const std::string out = Shell("xdotool getwindowgeometry " + id + " 2>/dev/null");
  const std::size_t at = out.find("Position: "), size = out.find("Geometry: ");
  if (at == std::string::npos || size == std::string::npos ||
      std::sscanf(out.c_str() + at, "Position: %d,%d", &g.x, &g.y) != 2 ||
      std::sscanf(out.c_str() + size, "Geometry: %dx%d", &g.w, &g.h) != 2)
    return TGeometry{};
  return g;
}

// Clicks (two: a double click) at (dx, dy) inside the visible window named, then waits for the program to be
// idle again; "" when done, else what went wrong.
inline std::string ClickIn(pid_t pid, const std::string& name, int dx, int dy, int clicks = 1) {
  const TGeometry g = Geometry(VisibleWindow(name));
  if (g.x < 0) return "no window " + name;
  Shell("xdotool mousemove --sync " + std::to_string(g.x + dx) + " " + std::to_string(g.y + dy) + " click --repeat " +
        std::to_string(clicks) + " --delay 60 1 2>/dev/null");
  return WaitIdle(pid, 30000) ? "" : "korvex stayed busy after a click in " + name;
}

// Where a test of korvex's chart window starts: a home folder of the run's own (home-PID, emptied) holding
// `table`, made by kvdbf from the CSV text with `fields` as kvdbf create takes them ("X:N:8:2,G:C:4"), and a
// korvex.ini that sends workbooks to korvex's own chart window; then the virtual display. `error` says what did
// not come up ("" when all did).
struct TChartDesk {
  std::filesystem::path home;
  pid_t xvfb = -1;
  std::string error;
};
inline TChartDesk StartChartDesk(const std::string& table, const std::string& fields, const std::string& csv) {
  TChartDesk d;
  d.home = std::filesystem::current_path() / ("home-" + std::to_string(::getpid()));
  std::filesystem::remove_all(d.home);
  std::filesystem::create_directories(d.home);
  std::ofstream(d.home / "table.csv") << csv;
  Shell("cd '" + d.home.string() + "' && '" + Bin("kvdbf") + "' create " + table + " " + fields + " && '" + Bin("kvdbf") +
        "' load " + table + " table.csv");
  if (!std::filesystem::exists(d.home / table)) {
    d.error = "kvdbf did not make " + table;
    return d;
  }
  std::ofstream(d.home / "korvex.ini") << "[Excel]\r\nViewer=korvex\r\n";
  d.xvfb = StartVirtualDisplay("1280x800x24");
  if (d.xvfb <= 0) d.error = "Xvfb did not start";
  return d;
}
// Ends the display; the home goes too unless it is kept (a test that failed keeps it to be looked at).
inline void StopChartDesk(TChartDesk& d, bool keepHome) {
  if (d.xvfb > 0) Stop(d.xvfb);
  d.xvfb = -1;
  if (!keepHome && !d.home.empty()) std::filesystem::remove_all(d.home);
}

// Ends a korvex still running (pid -1: none) and waits for it.
inline void KillKorvex(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// A table made by kvdbf in `folder` from CSV text, fields as kvdbf create takes them ("X:N:8:2,G:C:4").
inline void MakeTable(const std::filesystem::path& folder, const std::string& name, const std::string& fields,
                      const std::string& csv) {
  std::ofstream(folder / "in.csv") << csv;
  Shell("cd '" + folder.string() + "' && '" + Bin("kvdbf") + "' create " + name + " " + fields + " && '" + Bin("kvdbf") +
        "' load " + name + " in.csv");
  std::filesystem::remove(folder / "in.csv");
}

// How the tests of korvex on a virtual X server start: the tools they need on the PATH (else the test is
// skipped), a display of their own, a home folder of the run's own (home-PID beside the run's folder, also
// korvex's program folder and data directory), korvex started in it, and on every end korvex stopped, the
// display ended and the home removed, with a picture of the screen kept when the test failed. Its steps each
// wait for what the screen must show with korvex idle, and focus the window their keys are for.
class KorvexDesk : public ::testing::Test {
 protected:
  // shots: the first part of the pictures' names (kept beside the test's folder); tools: beyond Xvfb and xdotool.
  explicit KorvexDesk(std::string shots, std::initializer_list<const char*> tools = {})
      : shots_(std::move(shots)), tools_(tools) {}
  static constexpr int kLong = 60000;  // ms: a loaded machine may take this long to show a window

  void SetUp() override {
    std::initializer_list<const char*> base = {"Xvfb", "xdotool"};
    std::string missing = Missing(base);
    for (const char* t : tools_)
      if (Shell(std::string("command -v '") + t + "'").empty()) missing += (missing.empty() ? "" : " ") + std::string(t);
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing;
    xvfb_ = StartVirtualDisplay("1280x800x24");
    ASSERT_GT(xvfb_, 0) << "Xvfb did not start";
    display_ = std::getenv("DISPLAY");
    // Where an ordinary user reaches it too (Start's lOrdinary).
    home_ = std::filesystem::path(reach_.Path()) / "home";
    std::filesystem::create_directories(home_);
  }
  void TearDown() override {
    if (HasFailure() && xvfb_ > 0) Shot(std::string("failed-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    EndKorvex();
    if (wm_ > 0) Stop(wm_);
    wm_ = -1;
    if (xvfb_ > 0) Stop(xvfb_);
    xvfb_ = -1;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(home_, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(home_, ec);
  }

  // korvex (or the program at `exe`) run in the home folder on `table` ("" none); with lOrdinary as an ordinary
  // user (kv::test::DropRoot), for whom files of mode 444 are read-only indeed, from a program folder that
  // user can reach.
  void Start(const std::string& table = {}, bool lOrdinary = false, std::string exe = Bin("korvex")) {
    const std::string bin = KV_BIN_DIR;
    if (lOrdinary && exe.rfind(bin + "/", 0) == 0) exe = reach_.Programs() + exe.substr(bin.size());
    korvex_ = fork();
    if (korvex_ == 0) {
      if (chdir(home_.c_str()) != 0) _exit(126);
      setenv("KORVEX_HOME", home_.c_str(), 1);
      unsetenv("KORVEX_BACKEND");
      if (lOrdinary && getuid() == 0) {
        setenv("HOME", home_.c_str(), 1);
        if (!kv::test::DropRoot()) _exit(125);
      }
      if (table.empty()) execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      else execl(exe.c_str(), exe.c_str(), table.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  // Ends korvex: asked to end, then made to if it has not within five seconds.
  void EndKorvex() {
    if (korvex_ <= 0) return;
    kill(korvex_, SIGTERM);
    if (!WaitFor([&] { return waitpid(korvex_, nullptr, WNOHANG) == korvex_; }, 5000)) {
      kill(korvex_, SIGKILL);
      waitpid(korvex_, nullptr, 0);
    }
    korvex_ = -1;
  }

  static std::string WindowId(const std::string& name) { return LastWindow(name); }
  static bool Shown(const std::string& name) { return !WindowId(name).empty(); }
  // korvex has done what the last key or click asked.
  void Settle(const std::string& what) { ASSERT_TRUE(WaitIdle(korvex_, kLong)) << "korvex stayed busy after " << what; }
  void WaitShown(const std::string& name, const std::string& what) {
    ASSERT_TRUE(WaitFor([&] { return Shown(name); }, kLong)) << what;
    Settle(name);
  }
  // Keys for the window named `name`: it gets the focus first.
  void KeysTo(const std::string& name, const std::string& keys) { ASSERT_EQ(KeysToWindow(korvex_, name, keys, kLong), ""); }
  void TypeTo(const std::string& name, const std::string& text) { ASSERT_EQ(TypeToWindow(korvex_, name, text, kLong), ""); }
  // Keys for whatever has the keyboard grab (a menu), one at a time.
  void Keys(const std::string& keys) {
    std::istringstream in(keys);
    for (std::string k; in >> k;) {
      Shell("xdotool key " + k);
      Settle(k);
    }
  }
  // A click (button 3: the context menu) at (dx, dy) inside the window named `name`.
  void ClickIn(const std::string& name, int dx, int dy, int button = 1) {
    const TGeometry g = Geometry(WindowId(name));
    ASSERT_GE(g.x, 0) << "no window " << name;
    Shell("xdotool mousemove --sync " + std::to_string(g.x + dx) + " " + std::to_string(g.y + dy) + " click " +
          std::to_string(button));
    Settle("a click in " + name);
  }
  // The screen, kept beside the run's own folder (which goes when the test passes) as SHOTS + name + ".png";
  // answers the file.
  std::string Shot(const std::string& name) {
    const std::string file = (std::filesystem::current_path().parent_path() / (shots_ + name + ".png")).string();
    ROADSHOT(display_, file);
    return file;
  }

  pid_t xvfb_ = -1, korvex_ = -1, wm_ = -1;

  // A window manager on the display (openbox, where installed), framing every window with a title bar as a
  // desktop does: a dialog that fits the screen only without its frame shows so. False when there is none.
  bool StartWindowManager() {
    if (Shell("command -v openbox").empty()) return false;
    wm_ = fork();
    if (wm_ == 0) {
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    return wm_ > 0 && WaitFor([] { return Shell("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
                                          std::string::npos; });
  }
  std::string display_;
  kv::test::TReachableFolder reach_;
  std::filesystem::path home_;

 private:
  std::string shots_;
  std::vector<const char*> tools_;
};

}  // namespace kvx
