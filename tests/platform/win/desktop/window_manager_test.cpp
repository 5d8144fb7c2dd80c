// Minimize, maximize and restore coming from a window manager (openbox, started on a virtual X server of this
// test run's own) reach our window as the same WM_SYSCOMMAND and WM_SIZE messages, in the same order, as the
// headless backend gives for the same commands; after each restore the screen shows the window's image.
#include <fcntl.h>

#include <filesystem>
#include <vector>

#include "platform/win/desktop/x_session.h"
#include "platform/gdi/gdi.h"
#include "platform/win/controls.h"
#include "platform/win/headless.h"
// The X library's macros go before our code sees them.
#include <gdk/gdkx.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Always

namespace kv::win {
namespace {

namespace fs = std::filesystem;
using namespace xsession;

constexpr int kScreenW = 1280, kScreenH = 1024;

// Whether a window manager has announced itself on the display (EWMH: a check window named on the root).
bool WindowManagerRunning(Display* d) {
  Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", 0);
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* v = nullptr;
  bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, 0, AnyPropertyType, &type, &format, &n,
                                  &after, &v) == Success &&
               v && n == 1;
  if (v) XFree(v);
  return found;
}

class WithWindowManager : public ::testing::Environment {
 public:
  void SetUp() override {
    xvfb_ = StartVirtualDisplay("1280x1024x24");
    ASSERT_GT(xvfb_, 0) << "Xvfb did not start (is the xvfb package installed?)";
    wm_ = fork();
    ASSERT_GE(wm_, 0);
    if (wm_ == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d);
    bool up = false;
    for (int i = 0; i < kTimeoutMs / 20 && !(up = WindowManagerRunning(d)); ++i) usleep(20000);
    XCloseDisplay(d);
    ASSERT_TRUE(up) << "openbox did not start (is the openbox package installed?)";
    std::string why;
    ASSERT_TRUE(desktop::Install(&why)) << why;
  }
  void TearDown() override {
    headless::Install();
    Stop(wm_);
    Stop(xvfb_);
  }

 private:
  pid_t xvfb_ = -1, wm_ = -1;
};
const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new WithWindowManager);

// Asks the window manager to add or remove a state of a window, as a taskbar or a title-bar button does.
void AskState(HWND top, bool add, const char* state1, const char* state2) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_TRUE(d);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = desktop::NativeWindowId(top);
  e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", 0);
  e.xclient.format = 32;
  e.xclient.data.l[0] = add ? 1 : 0;
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, state1, 0));
  e.xclient.data.l[2] = static_cast<long>(XInternAtom(d, state2, 0));
  e.xclient.data.l[3] = 2;  // from a pager, on the user's behalf
  XSendEvent(d, DefaultRootWindow(d), 0, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XCloseDisplay(d);
}

// Whether the window manager has a state on a window.
bool HasState(HWND top, const char* state) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  Atom want = XInternAtom(d, state, 0), type;
  int format;
  unsigned long n = 0, after;
  unsigned char* v = nullptr;
  bool found = false;
  if (XGetWindowProperty(d, desktop::NativeWindowId(top), XInternAtom(d, "_NET_WM_STATE", 0), 0, 64, 0,
                         AnyPropertyType, &type, &format, &n, &after, &v) == Success &&
      v && format == 32)
    for (unsigned long i = 0; i < n; ++i) found |= reinterpret_cast<Atom*>(v)[i] == want;
  if (v) XFree(v);
  XCloseDisplay(d);
  return found;
}

// Where our window and the native one are, for a failure's message.
std::string Where(HWND top) {
  RECT r;
  GetWindowRect(top, r);
  std::string s = "ours " + std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) +
                  "x" + std::to_string(r.Height()) + (IsZoomed(top) ? " maximized" : "") + (IsIconic(top) ? " minimized" : "");
  s += "; the window manager's: " + Tool("xdotool getwindowgeometry " + Xid(top));
  s += HasState(top, "_NET_WM_STATE_MAXIMIZED_HORZ") ? " maximized" : "";
  return s;
}

std::vector<std::string>& Heard() {
  static std::vector<std::string> heard;
  return heard;
}

LRESULT MainProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_SYSCOMMAND) {
    char s[32];
    std::snprintf(s, sizeof s, "syscommand %04X", static_cast<unsigned>(w & 0xFFF0));
    Heard().push_back(s);
  } else if (msg == WM_SIZE) {
    Heard().push_back("size " + std::to_string(w) + " " + std::to_string(LOWORD(l)) + "x" +
                      std::to_string(HIWORD(l)));
  }
  return DefWindowProc(h, msg, w, l);
}

HWND MainWindow() {
  static bool registered = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = "KvWmMain";
    wc.hbrBackground = HandleFrom<HBRUSH>(gdi::COLOR_WINDOW + 1);
    return RegisterClass(wc) != 0;
  }();
  EXPECT_TRUE(registered);
  HWND main = CreateWindowEx(0, "KvWmMain", "Korvex", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 500, 300, 0, 0, 0,
                             nullptr);
  CreateWindowEx(0, "BUTTON", "&Run", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 90, 26, main, 0, 0, nullptr);
  return main;
}

TEST(WindowManager, MinimizeMaximizeAndRestoreArriveAsTheHeadlessBackendGivesThem) {
  const WPARAM commands[] = {SC_MINIMIZE, SC_RESTORE, SC_MAXIMIZE, SC_RESTORE};

  // What the headless backend gives for the commands themselves, on a screen of the same size.
  headless::Install(kScreenW, kScreenH);
  RegisterControlClasses();
  HWND main = MainWindow();
  headless::RunUntilIdle();
  Heard().clear();
  for (WPARAM c : commands) {
    PostMessage(main, WM_SYSCOMMAND, c, 0);
    headless::RunUntilIdle();
  }
  const std::vector<std::string> want = Heard();
  DestroyWindow(main);
  std::string why;
  ASSERT_TRUE(desktop::Install(&why)) << why;
  ASSERT_FALSE(want.empty());

  // The same from the window manager.
  main = MainWindow();
  ASSERT_TRUE(Until([&] { return desktop::NativeWindowId(main) != 0; }));
  Tool("xdotool windowmap --sync " + Xid(main) + " windowactivate --sync " + Xid(main));
  const fs::path dir = fs::temp_directory_path() / ("kvwm-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string png = (dir / "main.png").string();
  RECT normal;
  GetWindowRect(main, normal);
  ASSERT_TRUE(Until([&] { return ScreenShowsDump(main, png); }));
  Heard().clear();

  Tool("xdotool windowminimize --sync " + Xid(main));
  EXPECT_TRUE(Until([&] { return IsIconic(main); }));
  Tool("xdotool windowactivate --sync " + Xid(main));
  EXPECT_TRUE(Until([&] {
    RECT r;
    GetWindowRect(main, r);
    return !IsIconic(main) && r == normal && ScreenShowsDump(main, png);
  }));
  AskState(main, true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
  EXPECT_TRUE(Until([&] {
    RECT r;
    GetWindowRect(main, r);
    return IsZoomed(main) && r == (RECT{0, 0, kScreenW, kScreenH}) && ScreenShowsDump(main, png);
  }));
  AskState(main, false, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
  EXPECT_TRUE(Until([&] {
    RECT r;
    GetWindowRect(main, r);
    return !IsZoomed(main) && r == normal && ScreenShowsDump(main, png);
  }));
  // Anything late the window manager still had to say is heard too.
  desktop::PumpUntil([] { return false; }, 200);
  EXPECT_EQ(Heard(), want);

  // Maximized by the program, the window is maximized for the window manager too: its restore brings the
  // window back to where it was.
  ShowWindow(main, SW_SHOWMAXIMIZED);
  // (And the person's restore comes once the window shows maximized, that is once we have seen it so.)
  EXPECT_TRUE(Until([&] {
    GdkWindow* native = gdk_x11_window_lookup_for_display(gdk_display_get_default(), desktop::NativeWindowId(main));
    return HasState(main, "_NET_WM_STATE_MAXIMIZED_HORZ") && native &&
           (gdk_window_get_state(native) & GDK_WINDOW_STATE_MAXIMIZED);
  }));
  AskState(main, false, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
  EXPECT_TRUE(Until([&] {
    RECT r;
    GetWindowRect(main, r);
    return !IsZoomed(main) && r == normal && ScreenShowsDump(main, png);
  })) << Where(main);
  DestroyWindow(main);
  desktop::Pump();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kv::win
