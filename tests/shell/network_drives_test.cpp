// File > Connect and Disconnect Network Drive as a user meets them: a share of the private SFTP server
// (.ci/services/sftp) mounted by the mount service of a private D-Bus session, its files read through the
// folder the dialog names, then listed and unmounted; a wrong password, a location that is none and a kind
// the service cannot mount refused in words; and what both items say when no mount service runs.
//
// GIO picks its mount client once per process, when it is first used: the test that mounts is the only one
// that uses GIO in this process, and the sessions without a service run in children started afresh.
#include "shell/network_drives.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/globals.h"
#include "common/lang.h"
#include "shell/menu_actions.h"
#include "shell/network_mounts.h"
#include "shell/wiring.h"
#include "tests/data/dialog_script.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace w = kv::win;
using namespace kv::shell;
using namespace kv::common;

bool Executable(const char* path) { return ::access(path, X_OK) == 0; }

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder of our own in /tmp: the mount service's sockets live under it, and their paths must stay short.
fs::path ShortScratch(const char* name) {
  std::string t = std::string("/tmp/") + name + "-XXXXXX";
  if (!::mkdtemp(t.data())) return {};
  return t;
}

// A D-Bus session daemon of the test's own; the mount service it starts (gvfsd and its helpers) ends with it.
class PrivateBus {
 public:
  // config: a bus configuration file, or empty for the system's standard session (which can start gvfsd).
  bool Start(const std::string& config, std::string* why) {
    int out[2];
    if (::pipe(out) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    const std::string cfg = "--config-file=" + config;
    std::vector<const char*> argv{"dbus-daemon", config.empty() ? "--session" : cfg.c_str(), "--nofork",
                                  "--print-address=1", nullptr};
    const int rc = posix_spawnp(&pid_, "dbus-daemon", &fa, nullptr, const_cast<char**>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (rc != 0) {
      ::close(out[0]);
      pid_ = 0;
      *why = "dbus-daemon cannot be started";
      return false;
    }
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    if (line.empty()) {
      *why = "dbus-daemon printed no address";
      Stop();
      return false;
    }
    address_ = line;
    return true;
  }
  void Stop() {
    if (pid_ <= 0) return;
    // The program's own connection to this bus would end the program when the bus goes away.
    if (GDBusConnection* c = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      g_dbus_connection_set_exit_on_close(c, FALSE);
      g_object_unref(c);
    }
    ::kill(pid_, SIGTERM);
    int st = 0;
    ::waitpid(pid_, &st, 0);
    pid_ = 0;
  }
  ~PrivateBus() { Stop(); }
  const std::string& Address() const { return address_; }

 private:
  pid_t pid_ = 0;
  std::string address_;
};

// Waits until nothing is mounted under dir (the mount service's FUSE view ends with its session).
bool NoMountUnder(const fs::path& dir) {
  for (int i = 0; i < 200; ++i) {
    if (Slurp("/proc/mounts").find(" " + dir.string()) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// KV_TEST_SFTP of .ci/services/sftp: host=...;port=...;user=...;passfile=...;path=...
struct SftpShare {
  std::string host, port, user, password, path;
};
std::string Field(const std::string& spec, const std::string& key) {
  std::stringstream s(spec);
  std::string part;
  while (std::getline(s, part, ';'))
    if (part.rfind(key + "=", 0) == 0) return part.substr(key.size() + 1);
  return {};
}

class NetworkDrives : public kvdlg::DialogScript {
 protected:
  void SetUp() override {
    DialogScript::SetUp();
    RESETGLOBALS();
    NOW_LANG = kLangEnglish;
  }
  void TearDown() override {
    RESETGLOBALS();
    DialogScript::TearDown();
  }
  static std::string Boxes() {
    std::string all;
    for (const w::MessageBoxCall& b : w::script::TakeMessageBoxes()) all += b.caption + "|" + b.text + "\n";
    return all;
  }
};

TEST(NetworkLocation, TheUserBoxGoesIntoTheLocationAndAPasswordThereIsRefused) {
  struct Case {
    const char* location;
    const char* user;
    TNetLocation state;
    const char* uri;
  } cases[] = {
      {"sftp://files.example/data", "ann", TNetLocation::Ok, "sftp://ann@files.example/data"},
      {"  sftp://bob@files.example:2222/data ", "", TNetLocation::Ok, "sftp://bob@files.example:2222/data"},
      {"sftp://bob@files.example/data", "ann", TNetLocation::Ok, "sftp://ann@files.example/data"},
      {"smb://server/My Share", "", TNetLocation::Ok, "smb://server/My%20Share"},
      {"SMB://server/share", "", TNetLocation::Ok, "smb://server/share"},
      {"sftp://bob:secret@files.example/data", "", TNetLocation::PasswordInLocation, ""},
      {"file:///home/ann", "", TNetLocation::LocalFolder, ""},
      {"\\\\server\\share", "", TNetLocation::NotALocation, ""},
      {"server/share", "", TNetLocation::NotALocation, ""},
      {"smb:///share", "", TNetLocation::NotALocation, ""},
      {"", "", TNetLocation::NotALocation, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    const TNetLocationCheck r = NETLOCATION(c.location, c.user);
    EXPECT_EQ(r.nState, c.state);
    EXPECT_EQ(r.cUri, c.uri);
  }
}

// Without a mount service both menu items say why and open nothing. Each session runs in a child of its own,
// since GIO keeps the first session it meets.
TEST_F(NetworkDrives, WithoutAMountServiceBothItemsSayWhy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const bool haveDaemon = Executable("/usr/bin/dbus-daemon");
  struct Session {
    const char* name;
    bool needsBus;
    const char* said;
  } sessions[] = {
      {"no D-Bus session", false,
       "Network drives are mounted by the desktop session's mount service \\(GVfs\\), which works on the "
       "session's D-Bus, and korvex runs without a D-Bus session[^\n]*\\. Start korvex from a desktop session, or "
       "without a desktop inside a D-Bus session of its own: dbus-run-session korvex\\."},
      {"a D-Bus session without the mount service", true,
       "No mount service \\(gvfsd\\) runs in this D-Bus session, and the session cannot start one"},
  };
  for (const Session& s : sessions) {
    SCOPED_TRACE(s.name);
    if (s.needsBus && !haveDaemon) {
      std::printf("[  SKIPPED ] %s: dbus-daemon is not installed (Debian package dbus-daemon)\n", s.name);
      continue;
    }
    const std::string box = std::string("Connect Network Drive\\|") + s.said + "[^\n]*\nDisconnect Network Drive\\|" +
                            s.said;
    EXPECT_EXIT(
        {
          const fs::path dir = ShortScratch("kvnet");
          ::unsetenv("DISPLAY");
          ::unsetenv("WAYLAND_DISPLAY");
          ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
          ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);  // an empty one: no session bus socket there
          PrivateBus bus;
          if (s.needsBus) {
            // A session bus that can start nothing: its only service folder is empty.
            fs::create_directories(dir / "services");
            std::ofstream(dir / "bus.conf")
                << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir="
                << dir.string() << "</listen><servicedir>" << (dir / "services").string()
                << "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
            std::string why;
            if (!bus.Start((dir / "bus.conf").string(), &why)) {
              std::fprintf(stderr, "%s\n", why.c_str());
              std::_Exit(3);
            }
            ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
          }
          // Through the menu items, as a user meets them.
          WIRESETTINGSMENU();
          RUNMENUACTION("WNETCONNECT");
          RUNMENUACTION("WNETDISCONNECTDIALOG");
          const std::string said = Boxes();
          bus.Stop();
          fs::remove_all(dir);
          std::fprintf(stderr, "%s", said.c_str());
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), box);
  }
}

// A server that takes the connection and says nothing: while Connect waits for it, the program stays drawn
// under the wait cursor, and the person's keys are dropped while the program's own posted messages wait for
// the answer. What the display would send during the wait comes here from the main loop the wait runs (an
// uncovered window to paint, a posted message, the person's Esc); the paint is what makes the server hang
// up, so a wait that paints ends at once with the service's refusal, and one that does not at its deadline.
// In a child of its own: GIO keeps the first session it meets.
TEST_F(NetworkDrives, TheWindowsArePaintedAndKeysDroppedWhileAConnectionWaits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (!Executable("/usr/bin/dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon)";
  if (!Executable("/usr/libexec/gvfsd")) GTEST_SKIP() << "gvfsd is not installed (Debian package gvfs-daemons)";
  if (!Executable("/usr/libexec/gvfsd-sftp"))
    GTEST_SKIP() << "gvfsd-sftp is not installed (Debian package gvfs-backends)";
  auto child = [this] {
    const fs::path dir = ShortScratch("kvnet");
    ::chmod(dir.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    PrivateBus bus;
    std::string why;
    if (!bus.Start("", &why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      std::_Exit(3);
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);

    // The silent server: it listens and never accepts.
    struct Seen {
      int server = -1;
      bool exposed = false;
      std::string log;
    };
    static Seen seen;
    auto listen = [] {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in at{};
      at.sin_family = AF_INET;
      at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t len = sizeof at;
      if (::bind(fd, reinterpret_cast<sockaddr*>(&at), len) != 0 || ::listen(fd, 4) != 0 ||
          ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) != 0)
        std::_Exit(4);
      return std::pair{fd, std::to_string(ntohs(at.sin_port))};
    };
    const auto [server, port] = listen();
    seen.server = server;

    // A window of the program beside the dialog: it says when it is painted and when a key reaches it.
    w::WNDCLASS wc;
    wc.lpfnWndProc = [](w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM lp) -> w::LRESULT {
      const std::string when = w::GetCursor() == w::LoadCursor(w::HINSTANCE{}, w::IDC_WAIT) ? "during" : "after";
      if (msg == w::WM_PAINT) {
        w::PAINTSTRUCT ps;
        w::BeginPaint(h, ps);
        w::EndPaint(h, ps);
        if (seen.exposed && seen.server >= 0) {
          seen.log += "painted " + when + " the wait\n";
          ::close(seen.server);  // the server hangs up
          seen.server = -1;
        }
        return 0;
      }
      if (msg == w::WM_KEYDOWN) seen.log += "posted key " + when + " the wait\n";
      return w::DefWindowProc(h, msg, wp, lp);
    };
    wc.lpszClassName = "KvNetWitness";
    w::RegisterClass(wc);
    const w::HWND witness = w::CreateWindow("KvNetWitness", "", w::WS_OVERLAPPEDWINDOW | w::WS_VISIBLE, 0, 0, 200,
                                            100, 0, 0, 0, nullptr);
    w::headless::RunUntilIdle();

    // What the display sends once the wait runs.
    static w::HWND target;
    target = witness;
    g_idle_add(
        [](gpointer) -> gboolean {
          seen.exposed = true;
          w::InvalidateRect(target, nullptr, true);
          w::PostMessage(target, w::WM_KEYDOWN, 'K');
          // The person gives up on the dialog, by Esc and by a click on Close: dropped, it stays.
          w::InjectKey(w::VK_ESCAPE, true);
          w::InjectKey(w::VK_ESCAPE, false);
          w::headless::ClickWindow(w::GetDlgItem(w::GetActiveWindow(), 2), {3, 3});
          return G_SOURCE_REMOVE;
        },
        nullptr);

    const std::string location = "sftp://127.0.0.1:" + port + "/";
    Script({Type(101, location), Type(102, "ann"), Type(103, "not-asked"), Press(1),
            Look([&](w::HWND d) { seen.log += "the dialog keeps " + Text(d, 101) + "\n"; }), Press(2)});
    const bool connected = WNETCONNECT();
    if (connected || !Done()) seen.log += "the dialog ended early\n";
    for (const w::MessageBoxCall& b : w::script::TakeMessageBoxes()) seen.log += b.text + "\n";
    if (w::GetKeyState(w::VK_ESCAPE) < 0) seen.log += "Esc is still down\n";

    // The deadline still ends a wait on a server that never answers.
    const auto [silent, port2] = listen();
    int rounds = 0;
    const TNetOutcome hung = NETMOUNT("sftp://bob@127.0.0.1:" + port2 + "/", "bob", "x",
                                      [](const std::string&, const std::vector<std::string>&) { return -1; }, 1,
                                      [&] { ++rounds; });
    ::close(silent);
    seen.log += std::string(hung.nResult == TNetResult::TimedOut ? "timed out" : "not timed out: " + hung.cDetail) +
                (rounds > 0 ? " with the caller's waiting work\n" : " without the caller's waiting work\n");

    bus.Stop();
    std::error_code ec;
    fs::remove_all(dir, ec);
    std::fprintf(stderr, "%s", seen.log.c_str());
    std::_Exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0),
              "painted during the wait\nposted key after the wait\nthe dialog keeps sftp://127\\.0\\.0\\.1:[0-9]+/\n"
              "Cannot connect \\([^\n]+\\)\\.\ntimed out with the caller's waiting work\n");
}

// The whole road on a real server: a private session with the system's mount service, the loopback SFTP
// server's share, the dialogs played as a user would.
TEST_F(NetworkDrives, ConnectMountsAShareAndDisconnectUnmountsIt) {
  const char* skip = std::getenv("KV_TEST_SFTP_SKIP");
  if (skip && *skip) GTEST_SKIP() << "the private SFTP server did not start: " << skip;
  const char* spec = std::getenv("KV_TEST_SFTP");
  if (!spec || !*spec) GTEST_SKIP() << "KV_TEST_SFTP is not set (eval \"$(.ci/services/sftp start)\" starts the server)";
  if (!Executable("/usr/bin/dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon)";
  if (!Executable("/usr/libexec/gvfsd")) GTEST_SKIP() << "gvfsd is not installed (Debian package gvfs-daemons)";
  if (!Executable("/usr/libexec/gvfsd-sftp"))
    GTEST_SKIP() << "gvfsd-sftp is not installed (Debian package gvfs-backends)";
  SftpShare share{Field(spec, "host"), Field(spec, "port"), Field(spec, "user"), Slurp(Field(spec, "passfile")),
                  Field(spec, "path")};
  ASSERT_FALSE(share.password.empty()) << "the server's password file is not readable";
  // The FUSE view needs the helper and the kernel's fuse device; without them the dialog must say so.
  const bool fuse = Executable("/usr/libexec/gvfsd-fuse") && ::access("/dev/fuse", R_OK | W_OK) == 0 &&
                    (Executable("/usr/bin/fusermount3") || Executable("/bin/fusermount3"));

  const fs::path runtime = ShortScratch("kvnet");
  ASSERT_FALSE(runtime.empty());
  ::chmod(runtime.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::unsetenv("DISPLAY");
  PrivateBus bus;
  std::string why;
  ASSERT_TRUE(bus.Start("", &why)) << why;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);

  const std::string location = "sftp://" + share.host + ":" + share.port + share.path;
  const std::string uri = "sftp://" + share.user + "@" + share.host + ":" + share.port + share.path;
  w::script::ResetMessageBoxes();
  Script({Type(101, share.host + share.path), Press(1),                      // no location: said, dialog stays
          Type(101, "gopher://" + share.host + "/x"), Press(1),              // a kind the service cannot mount
          Type(101, location), Type(102, share.user), Type(103, "not-the-password"), Press(1),
          Look([&](w::HWND d) { EXPECT_EQ(Text(d, 101), location) << "the dialog keeps what was typed"; }),
          Type(103, share.password), Press(1)});
  EXPECT_TRUE(WNETCONNECT());
  EXPECT_TRUE(Done());
  std::vector<w::MessageBoxCall> boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 4u) << [&] {
    std::string all;
    for (const w::MessageBoxCall& b : boxes) all += b.text + "\n";
    return all;
  }();
  EXPECT_EQ(boxes[0].text, "Type a network location such as smb://server/share or sftp://user@server/folder.");
  EXPECT_EQ(boxes[1].text, "The mount service cannot mount locations of the kind gopher:// here (the Debian package "
                           "gvfs-backends adds smb and sftp).");
  EXPECT_EQ(boxes[2].text.rfind("The server did not accept the user name and password", 0), 0u) << boxes[2].text;
  for (const w::MessageBoxCall& b : boxes) {
    EXPECT_EQ(b.caption, "Connect Network Drive");
    EXPECT_EQ(b.text.find(share.password), std::string::npos) << "a box shows the password";
  }
  const std::string said = boxes[3].text;
  ASSERT_EQ(said.rfind(uri, 0), 0u) << said;
  std::string folder;
  if (fuse) {
    const std::string lead = " is connected. Its files are in the folder:\r\n";
    ASSERT_EQ(said.substr(uri.size(), lead.size()), lead) << said;
    folder = said.substr(uri.size() + lead.size());
    EXPECT_EQ(Slurp(fs::path(folder) / "readme.txt"), "korvex network drive\n") << folder;
  } else {
    EXPECT_NE(said.find("shows it as no folder"), std::string::npos) << said;
  }

  // Connecting again finds it mounted and names the same folder.
  Script({Type(101, location), Type(102, share.user), Type(103, share.password), Press(1)});
  EXPECT_TRUE(WNETCONNECT());
  boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, said);

  // Disconnect lists it with its location and folder, and unmounts the chosen one.
  std::vector<std::string> listed;
  Script({Look([&](w::HWND d) {
            const w::LRESULT n = w::SendDlgItemMessage(d, 101, w::LB_GETCOUNT);
            for (w::LRESULT i = 0; i < n; ++i) {
              std::string s(static_cast<size_t>(w::SendDlgItemMessage(d, 101, w::LB_GETTEXTLEN, i)) + 1, '\0');
              w::SendDlgItemMessage(d, 101, w::LB_GETTEXT, i, reinterpret_cast<w::LPARAM>(s.data()));
              s.resize(s.size() - 1);
              listed.push_back(s);
            }
            EXPECT_EQ(Text(d, 202), "sftp://" + share.user + "@" + share.host + ":" + share.port + "/");
            // The mount's root is the server's: the share's folder lies under it.
            if (fuse) {
              EXPECT_EQ(folder, Text(d, 203) + share.path);
            } else {
              EXPECT_EQ(Text(d, 203), "(not shown as a folder)");
            }
            EXPECT_EQ(Text(d, 206), "");
          }),
          Press(1)});
  EXPECT_TRUE(WNETDISCONNECTDIALOG());
  EXPECT_TRUE(Done());
  EXPECT_EQ(listed, std::vector<std::string>{share.user + " on " + share.host});
  EXPECT_EQ(Boxes(), "");
  EXPECT_TRUE(NETMOUNTS().empty());
  if (fuse) {
    EXPECT_FALSE(fs::exists(fs::path(folder) / "readme.txt")) << "the share is still reachable";
  }

  // Nothing mounted: the list says so and Disconnect cannot be pressed.
  Script({Look([&](w::HWND d) {
            EXPECT_EQ(Text(d, 206), "No network drive is connected.");
            EXPECT_FALSE(w::IsWindowEnabled(w::GetDlgItem(d, 1)));
          }),
          Press(2)});
  EXPECT_FALSE(WNETDISCONNECTDIALOG());
  EXPECT_TRUE(Done());

  // A server that takes the connection and never answers: the wait ends at its deadline, not never.
  const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof at;
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&at), len), 0);
  ASSERT_EQ(::listen(silent, 4), 0);
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&at), &len), 0);
  const TNetAsk noQuestions = [](const std::string&, const std::vector<std::string>&) { return -1; };
  const TNetOutcome hung = NETMOUNT("sftp://" + share.user + "@127.0.0.1:" + std::to_string(ntohs(at.sin_port)) + "/",
                                    share.user, share.password, noQuestions, 2);
  ::close(silent);
  EXPECT_EQ(hung.nResult, TNetResult::TimedOut) << hung.cDetail;

  bus.Stop();
  EXPECT_TRUE(NoMountUnder(runtime)) << "the mount service's folder view outlived its session";
  std::error_code ec;
  fs::remove_all(runtime, ec);
}

}  // namespace
