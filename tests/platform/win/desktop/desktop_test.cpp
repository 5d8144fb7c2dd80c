// The desktop backend on a virtual X server that this test starts itself (Xvfb), driven from outside by
// xdotool and xclip as a person would: a dialog from a resource file in a real window takes typed text,
// Hangul composed from keys, Tab, Shift+Tab, Alt+letter, Enter, Esc and a click; the window manager's
// resize reaches the window; the screen shows exactly the window's image; Korean text goes through the
// desktop clipboard both ways; a dialog opened from a timer during menu tracking and a message box inside
// it end in order and leave nothing grabbed.
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/gdi/image.h"
#include "platform/sys/cp949.h"
#include "platform/win/clipboard.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/dropfiles.h"
#include "platform/win/gtk_backend.h"
#include "platform/win/headless.h"
#include "platform/win/ime_imm.h"
#include "platform/win/menu.h"
#include "platform/win/msgbox.h"
#include "platform/win/res.h"
#include "platform/win/desktop/x_session.h"
// The cursor the X server shows, read back; its headers' macros go before our code sees them.
#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Always

namespace kv::win {
namespace {

namespace fs = std::filesystem;
using sys::KO;

using namespace xsession;

// GTK's complaints of misuse (a widget used after it was destroyed, say) are counted: a test that causes one
// fails.
int gtkCriticals = 0;
GLogWriterOutput CountCriticals(GLogLevelFlags level, const GLogField* fields, gsize n, gpointer) {
  if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) ++gtkCriticals;
  return g_log_writer_default(level, fields, n, nullptr);
}

// The virtual X server for the whole run.
class VirtualDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    g_log_set_writer_func(CountCriticals, nullptr, nullptr);
    pid_ = StartVirtualDisplay("1280x1024x24");
    ASSERT_GT(pid_, 0) << "Xvfb did not start (is the xvfb package installed?)";
    std::string why;
    ASSERT_TRUE(desktop::Install(&why)) << why;
  }
  void TearDown() override {
    // Off the display before it goes away: nothing of ours touches it again.
    headless::Install();
    Stop(pid_);
  }

 private:
  pid_t pid_ = -1;
};
const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new VirtualDisplay);

// The native window of a top-level window of ours, and whether it has the keyboard.
GtkWidget* NativeOf(HWND top) {
  GtkWidget* native = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (reinterpret_cast<UINT_PTR>(g_object_get_data(G_OBJECT(l->data), "kv-top")) == top.Number())
      native = GTK_WIDGET(l->data);
  g_list_free(all);
  return native;
}
bool HasKeyboard(HWND top) {
  GtkWidget* w = top ? NativeOf(top) : nullptr;
  return w && gtk_window_is_active(GTK_WINDOW(w));
}

// Keys sent from inside nested loops, one run of xdotool after another as by one hand: the next waits until
// the last has ended. Two runs at once may press a key the other still holds down, and the server takes
// that second press for nothing.
int typing = 0;
void Keys(const std::string& xdotoolArgs) {
  std::string cmd = "xdotool " + xdotoolArgs;
  const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
  GPid pid;
  if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &pid,
                     nullptr))
    return;
  ++typing;
  g_child_watch_add(pid, [](GPid p, gint, gpointer) {
    g_spawn_close_pid(p);
    --typing;
  }, nullptr);
}
bool HandFree() { return typing == 0; }

// Waits until the window is on the screen and has the keyboard.
void Focus(HWND top) {
  ASSERT_TRUE(Until([&] { return desktop::NativeWindowId(top) != 0; }));
  Tool("xdotool windowmap --sync " + Xid(top) + " windowfocus --sync " + Xid(top));
  Until([&] { return GetActiveWindow() == top; });
}

const char* kResources = R"(
DIALOG Sample 20, 20, 200, 90
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "견본 Sample"
BEGIN
  LTEXT "&Name:", -1, 5, 7, 40, 10
  EDITTEXT 101, 50, 5, 140, 12, ES_AUTOHSCROLL
  EDITTEXT 102, 50, 22, 140, 12, ES_AUTOHSCROLL
  PUSHBUTTON "&Apply", 104, 10, 65, 50, 14
  DEFPUSHBUTTON "OK", IDOK, 80, 65, 50, 14
  PUSHBUTTON "Cancel", IDCANCEL, 140, 65, 50, 14
END
)";

struct Heard {
  std::vector<std::string> events;
  SIZE lastSize{0, 0};
};
Heard& H() {
  static Heard h;
  return h;
}

LRESULT SampleProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_COMMAND && HIWORD(w) == 0) H().events.push_back("command " + std::to_string(LOWORD(w)));
  if (msg == WM_DROPFILES) {
    auto drop = static_cast<HDROP>(w);
    std::string e = "drop";
    for (UINT i = 0, n = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0); i < n; ++i) {
      std::string name(DragQueryFile(drop, i, nullptr, 0) + 1, '\0');
      name.resize(DragQueryFile(drop, i, name.data(), static_cast<UINT>(name.size())));
      e += " " + name;
    }
    POINT at;
    if (DragQueryPoint(drop, &at)) e += " at " + std::to_string(at.x) + "," + std::to_string(at.y);
    DragFinish(drop);
    H().events.push_back(e);
  }
  if (msg == WM_SIZE) H().lastSize = SIZE{LOWORD(l), HIWORD(l)};
  return 0;
}

WNDPROC g_editProc = nullptr;
LRESULT EditRecorder(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_SYSCOMMAND && (w & 0xFFF0) == SC_KEYMENU)
    H().events.push_back("keymenu " + std::string(1, static_cast<char>(l)));
  return CallWindowProc(g_editProc, h, msg, w, l);
}

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop::Installed());
    criticalsBefore_ = gtkCriticals;
    H() = Heard{};
    dir_ = fs::temp_directory_path() / ("kvdesk-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "sample.res") << kResources;
    std::string error;
    module_ = LoadResourceFile((dir_ / "sample.res").string(), &error);
    ASSERT_NE(module_, 0) << error;
  }
  void TearDown() override {
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    desktop::Pump();
    FreeResourceModule(module_);
    fs::remove_all(dir_);
    EXPECT_EQ(gtkCriticals, criticalsBefore_) << "GTK complained of misuse (see the log above)";
  }
  HWND SampleDialog() {
    HWND dlg = CreateDialogParam(module_, "Sample", 0, SampleProc, 0);
    made_.push_back(dlg);
    RegDialog(dlg);
    ShowWindow(dlg, SW_SHOW);
    return dlg;
  }
  std::string Png(const char* name) { return (dir_ / name).string(); }
  fs::path dir_;
  HINSTANCE module_ = 0;
  std::vector<HWND> made_;
  bool giveUpDone_ = false;
  int criticalsBefore_ = 0;
};

TEST_F(Desktop, ResourceDialogTakesKeysAndClicksInARealWindow) {
  HWND dlg = SampleDialog();
  ASSERT_TRUE(dlg);
  HWND name = GetDlgItem(dlg, 101), other = GetDlgItem(dlg, 102);
  g_editProc = SetWindowProc(name, EditRecorder);
  Focus(dlg);
  ASSERT_EQ(GetFocus(), name);

  Tool("xdotool type --delay 15 Korvex");
  EXPECT_TRUE(Until([&] { return GetWindowText(name) == "Korvex"; })) << GetWindowText(name);

  // The Hangul key switches to Hangul: d k s s u d composes 안녕.
  Tool("xdotool key Hangul type --delay 15 dkssud");
  EXPECT_TRUE(Until([&] { return GetWindowText(name) == "Korvex" + KO("안녕"); })) << GetWindowText(name);
  HIMC imc = ImmGetContext(name);
  DWORD conversion = 0, sentence = 0;
  ImmGetConversionStatus(imc, &conversion, &sentence);
  ImmReleaseContext(name, imc);
  EXPECT_EQ(conversion & IME_CMODE_HANGUL, IME_CMODE_HANGUL);
  Tool("xdotool key Hangul");

  struct Step {
    const char* keys;
    HWND focus;
  } steps[] = {{"Tab", other}, {"shift+Tab", name}};
  for (const Step& s : steps) {
    Tool(std::string("xdotool key ") + s.keys);
    EXPECT_TRUE(Until([&] { return GetFocus() == s.focus; })) << s.keys;
  }
  // The focus left and came back: the composition was completed on the way.
  EXPECT_EQ(GetWindowText(name), "Korvex" + KO("안녕"));

  Tool("xdotool key alt+n");
  EXPECT_TRUE(Until([] { return !H().events.empty(); }));
  Tool("xdotool key Return");
  EXPECT_TRUE(Until([] { return H().events.size() >= 2; }));
  Tool("xdotool key Escape");
  EXPECT_TRUE(Until([] { return H().events.size() >= 3; }));
  RECT apply;
  GetWindowRect(GetDlgItem(dlg, 104), apply);
  Tool("xdotool mousemove " + std::to_string((apply.left + apply.right) / 2) + " " +
       std::to_string((apply.top + apply.bottom) / 2) + " click 1");
  EXPECT_TRUE(Until([] { return H().events.size() >= 4; }));
  EXPECT_EQ(H().events, (std::vector<std::string>{"keymenu n", "command 1", "command 2", "command 104"}));

  // What the screen shows of the client area is the window's own image, pixel for pixel.
  EXPECT_TRUE(Until([&] { return ScreenShowsDump(dlg, Png("dialog.png")); }));
  gdi::WritePng(Screen(ClientOnScreen(dlg)), "dialog-screen.png");  // for a person to look at

  // The window manager resizes it: WM_SIZE with the new client area, and the new area painted.
  Tool("xdotool windowsize --sync " + Xid(dlg) + " 420 260");
  EXPECT_TRUE(Until([&] {
    RECT r;
    GetWindowRect(dlg, r);
    return r.Width() == 420 && r.Height() == 260;
  }));
  RECT c;
  GetClientRect(dlg, c);
  EXPECT_EQ(H().lastSize.cx, c.Width());
  EXPECT_EQ(H().lastSize.cy, c.Height());
  EXPECT_TRUE(Until([&] { return ScreenShowsDump(dlg, Png("resized.png")); }));

  // Moved by the window manager: our window follows.
  Tool("xdotool windowmove --sync " + Xid(dlg) + " 300 200");
  EXPECT_TRUE(Until([&] {
    RECT r;
    GetWindowRect(dlg, r);
    return r.left == 300 && r.top == 200;
  }));
  // The window manager's close (WM_DELETE_WINDOW, a delete event in GTK) is the close box: Cancel.
  H().events.clear();
  GtkWidget* native = NativeOf(dlg);
  ASSERT_TRUE(native);
  GdkEvent* close = gdk_event_new(GDK_DELETE);
  close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(native)));
  gtk_main_do_event(close);
  gdk_event_free(close);
  EXPECT_TRUE(Until([] { return H().events == std::vector<std::string>{"command 2"}; }));
}

// A key event as the display sends it (the keyval the layout gives with that state; a character the
// layout lacks comes from a spare key, as a desktop's input method or a tool that types sends it), or the
// keyboard moving away from a window, handed to the native window of `top` as GTK hands on what it reads.
void Feed(HWND top, GdkEventType type, guint keyval = 0, guint state = 0) {
  GtkWidget* native = NativeOf(top);
  ASSERT_TRUE(native);
  GdkDisplay* display = gtk_widget_get_display(native);
  GdkEvent* e = gdk_event_new(type);
  if (type == GDK_FOCUS_CHANGE) {
    e->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(native)));
    e->focus_change.in = false;
  } else {
    e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(native)));
    e->key.keyval = keyval;
    e->key.state = state;
    e->key.time = GDK_CURRENT_TIME;
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    e->key.hardware_keycode = 8;  // the lowest key code, which no key of the layout has
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n)) {
      e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      e->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
  }
  gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gtk_main_do_event(e);
  gdk_event_free(e);
}

// Shift held while the keyboard moves from one of our windows to the dialog typed into (a dialog that comes
// up as the user types), or pressed and let go while another window had the keyboard: the letter is the one
// the display says was typed, a capital while Shift is held and a small letter once it is not, and in Hangul
// mode the double consonant Shift makes.
TEST_F(Desktop, ShiftHeldAcrossAKeyboardMoveStillMakesACapital) {
  HWND behind = SampleDialog(), dlg = SampleDialog();
  HWND name = GetDlgItem(dlg, 101);
  Focus(dlg);
  desktop::Pump();
  ASSERT_EQ(GetFocus(), name);
  constexpr guint kShift = GDK_SHIFT_MASK;
  struct Step {
    bool inBehind;  // sent to the window the keyboard leaves
    GdkEventType type;
    guint keyval;
    guint state;
  };
  const std::vector<Step> moved = {{true, GDK_KEY_PRESS, GDK_KEY_Shift_L, 0},
                                   {true, GDK_FOCUS_CHANGE, 0, 0},
                                   {false, GDK_KEY_PRESS, GDK_KEY_Z, kShift},
                                   {false, GDK_KEY_RELEASE, GDK_KEY_Shift_L, kShift},
                                   {false, GDK_KEY_RELEASE, GDK_KEY_z, 0}};
  const std::vector<Step> unseen = {{false, GDK_KEY_PRESS, GDK_KEY_Z, kShift},
                                    {false, GDK_KEY_RELEASE, GDK_KEY_Z, kShift},
                                    {false, GDK_KEY_PRESS, GDK_KEY_z, 0},
                                    {false, GDK_KEY_RELEASE, GDK_KEY_z, 0}};
  std::vector<Step> movedHangul = moved;
  movedHangul[2].keyval = GDK_KEY_R;
  movedHangul[4].keyval = GDK_KEY_r;
  struct Case {
    const char* what;
    bool hangul;
    std::vector<Step> steps;
    std::string typed;
  } cases[] = {{"Shift held as the keyboard moves", false, moved, "Z"},
               {"Shift pressed and let go elsewhere", false, unseen, "Zz"},
               {"Shift held as the keyboard moves, in Hangul mode", true, movedHangul, KO("ㄲ")}};
  for (const Case& c : cases) {
    SetWindowText(name, "");
    HIMC imc = ImmGetContext(name);
    ImmSetConversionStatus(imc, c.hangul ? IME_CMODE_HANGUL : IME_CMODE_ALPHANUMERIC, IME_SMODE_NONE);
    for (const Step& s : c.steps) Feed(s.inBehind ? behind : dlg, s.type, s.keyval, s.state);
    desktop::Pump();
    ImmSetConversionStatus(imc, IME_CMODE_ALPHANUMERIC, IME_SMODE_NONE);  // completes a composition
    ImmReleaseContext(name, imc);
    desktop::Pump();
    EXPECT_EQ(GetWindowText(name), c.typed) << c.what;
  }
}

// A dialog left in Hangul mode and closed: in the next one, in English mode, a character that arrives from the
// desktop's input method (not from a key of the layout) is typed, as it was before any Hangul mode, and keys
// still give their letters.
TEST_F(Desktop, AWindowClosedInHangulModeLeavesTheNextOneToTheDesktopInputMethod) {
  HWND first = SampleDialog();
  Focus(first);
  HWND firstName = GetDlgItem(first, 101);
  HIMC imc = ImmGetContext(firstName);
  ImmSetConversionStatus(imc, IME_CMODE_HANGUL, IME_SMODE_NONE);
  ImmReleaseContext(firstName, imc);
  DestroyWindow(first);
  HWND dlg = SampleDialog();
  HWND name = GetDlgItem(dlg, 101);
  Focus(dlg);
  desktop::Pump();
  ASSERT_EQ(GetFocus(), name);
  const guint ga = 0x100AC00;  // the keysym of the syllable 가 (U+AC00)
  for (guint keyval : {ga, guint{GDK_KEY_a}}) {
    Feed(dlg, GDK_KEY_PRESS, keyval);
    Feed(dlg, GDK_KEY_RELEASE, keyval);
  }
  desktop::Pump();
  EXPECT_EQ(GetWindowText(name), KO("가") + "a");
}

TEST_F(Desktop, KoreanTextGoesThroughTheDesktopClipboardBothWays) {
  HWND dlg = SampleDialog();
  HWND name = GetDlgItem(dlg, 101);
  Focus(dlg);
  SetWindowText(name, KO("한글 Korvex"));
  SendMessage(name, EM_SETSEL, 0, -1);
  auto ours = [] {
    std::optional<std::string> t;
    if (OpenClipboard(0)) {
      t = GetClipboardText();
      CloseClipboard();
    }
    return t.value_or("");
  };
  Tool("xdotool key ctrl+c");
  ASSERT_TRUE(Until([&] { return ours() == KO("한글 Korvex"); }));
  EXPECT_EQ(Tool("xclip -o -selection clipboard"), "한글 Korvex");

  std::ofstream(dir_ / "paste.txt") << "붙여넣기 된 글";
  // xclip stays behind to serve the clipboard: its output must not keep our pipe open.
  Tool("xclip -selection clipboard -i " + (dir_ / "paste.txt").string() + " >/dev/null 2>&1");
  ASSERT_TRUE(Until([&] { return ours() == KO("붙여넣기 된 글"); }));  // xclip holds it now
  SetWindowText(name, "");
  Tool("xdotool key ctrl+v");
  EXPECT_TRUE(Until([&] { return GetWindowText(name) == KO("붙여넣기 된 글"); })) << GetWindowText(name);
}

// A file manager dragging files onto a window at a screen point: the source side of the XDND protocol, on
// an X connection of its own, offering the files as text/uri-list. What the target answered comes back.
struct Dragged {
  bool offered = false;    // the target said it would take the drop where it was
  bool finished = false;   // the target ended the drop
  bool taken = false;      // ... and took the files
  std::string trouble;
};
Dragged DragFiles(unsigned long target, POINT at, const std::string& uriList) {
  Dragged r;
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    r.trouble = "no display";
    return r;
  }
  auto atom = [&](const char* name) { return XInternAtom(d, name, 0); };
  const Atom aware = atom("XdndAware"), enter = atom("XdndEnter"), position = atom("XdndPosition"),
             status = atom("XdndStatus"), drop = atom("XdndDrop"), leave = atom("XdndLeave"),
             finished = atom("XdndFinished"), selection = atom("XdndSelection"), uris = atom("text/uri-list"),
             copy = atom("XdndActionCopy");
  Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, selection, source, CurrentTime);
  long version = 0;
  {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* v = nullptr;
    if (XGetWindowProperty(d, target, aware, 0, 1, 0, XA_ATOM, &type, &format, &n, &after, &v) == Success &&
        v && n == 1)
      version = std::min(5L, *reinterpret_cast<long*>(v));
    if (v) XFree(v);
  }
  auto send = [&](Atom type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = d;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(source);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, target, 0, NoEventMask, &e);
    XFlush(d);
  };
  if (version < 3) {
    r.trouble = "the window takes no drops";
  } else {
    send(enter, version << 24, static_cast<long>(uris), 0, 0);
    send(position, 0, (static_cast<long>(at.x) << 16) | at.y, CurrentTime, static_cast<long>(copy));
    bool dropped = false;
    const gint64 giveUp = g_get_monotonic_time() + kTimeoutMs * 1000LL;
    gint64 settled = giveUp;  // after the end, whatever else the target says is heard for a moment
    while (g_get_monotonic_time() < std::min(giveUp, settled)) {
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ClientMessage && e.xclient.message_type == status && !dropped) {
          dropped = true;
          r.offered = e.xclient.data.l[1] & 1;
          if (r.offered) {
            send(drop, 0, CurrentTime, 0, 0);
          } else {
            send(leave, 0, 0, 0, 0);
            r.finished = true;
            settled = 0;
          }
        } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
          // Said once: a second answer (one claiming success after a refusal) is an answer too many.
          if (r.finished) r.trouble = "the drop was ended twice";
          r.finished = true;
          r.taken = e.xclient.data.l[1] & 1;
          settled = g_get_monotonic_time() + 100000;
        } else if (e.type == SelectionRequest) {
          XSelectionRequestEvent& q = e.xselectionrequest;
          XEvent answer{};
          answer.xselection.type = SelectionNotify;
          answer.xselection.requestor = q.requestor;
          answer.xselection.selection = q.selection;
          answer.xselection.target = q.target;
          answer.xselection.time = q.time;
          answer.xselection.property = 0;
          if (q.target == uris && q.property) {
            XChangeProperty(d, q.requestor, q.property, uris, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uriList.data()), static_cast<int>(uriList.size()));
            answer.xselection.property = q.property;
          }
          XSendEvent(d, q.requestor, 0, NoEventMask, &answer);
          XFlush(d);
        }
      }
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 20);
    }
    if (!r.finished) r.trouble += "the drop never ended";
  }
  XDestroyWindow(d, source);
  XCloseDisplay(d);
  return r;
}

std::string FileUri(const fs::path& p) {
  gchar* u = g_filename_to_uri(p.c_str(), nullptr, nullptr);
  std::string s = u ? u : "";
  g_free(u);
  return s;
}

// Files dragged from the desktop onto a part of the dialog that does not take them reach the dialog, which
// does, as WM_DROPFILES with CP949 names and the point; a name CP949 cannot hold is left out, and a drop
// with no name left is refused to the file manager.
TEST_F(Desktop, FilesDroppedFromTheDesktopArriveAsDropFiles) {
  HWND dlg = SampleDialog();
  DragAcceptFiles(dlg, true);
  Focus(dlg);
  HWND edit = GetDlgItem(dlg, 102);
  RECT er;
  GetWindowRect(edit, er);
  POINT at{er.left + 5, er.top + 4};
  POINT client = at;
  ScreenToClient(dlg, client);
  const std::string where = " at " + std::to_string(client.x) + "," + std::to_string(client.y);
  const fs::path korean = dir_ / "자료.dbf", plain = dir_ / "b.dbf", snow = dir_ / "snow☃.dbf";
  struct Case {
    std::string uris;
    bool taken;
    std::vector<std::string> heard;
  } cases[] = {
      {FileUri(korean) + "\r\n" + FileUri(snow) + "\r\nhttp://example.com/c.dbf\r\n" + FileUri(plain) + "\r\n", true,
       {"drop " + sys::SystemName(korean.string()) + " " + sys::SystemName(plain.string()) + where}},
      {FileUri(snow) + "\r\n", false, {}},
  };
  for (const Case& c : cases) {
    H().events.clear();
    Dragged r;
    std::atomic<bool> done{false};
    const unsigned long native = desktop::NativeWindowId(dlg);
    std::thread t([&] {
      r = DragFiles(native, at, c.uris);
      done = true;
    });
    Until([&] { return done.load(); });
    t.join();
    EXPECT_EQ(r.trouble, "") << c.uris;
    EXPECT_TRUE(r.offered) << c.uris;
    EXPECT_EQ(r.taken, c.taken) << c.uris;
    desktop::Pump();
    EXPECT_EQ(H().events, c.heard) << c.uris;
  }
  EXPECT_EQ(LiveDropCount(), 0u);
}

// A program busy waiting outside itself (a server's answer) runs the busy pump between rounds of the main
// loop, as the network drive dialogs do: its window takes the size the display gives it and shows its new
// image, while the keys typed at it meanwhile are dropped, neither taken during the wait nor after it.
LRESULT BusyProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_SIZE) H().events.push_back("size " + std::to_string(LOWORD(l)) + "x" + std::to_string(HIWORD(l)));
  if (msg == WM_KEYDOWN || msg == WM_CHAR) H().events.push_back("key " + std::to_string(w));
  return DefWindowProc(h, msg, w, l);
}

TEST_F(Desktop, ABusyWindowTakesItsNewSizeAndShowsItWhileKeysAreDropped) {
  WNDCLASS wc;
  wc.lpfnWndProc = BusyProc;
  wc.hbrBackground = HandleFrom<HBRUSH>(gdi::COLOR_WINDOW + 1);
  wc.lpszClassName = "KvBusy";
  RegisterClass(wc);
  const HWND top = CreateWindowEx(0, "KvBusy", "busy", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, 0, 0, 0,
                                  nullptr);
  made_.push_back(top);
  Focus(top);
  desktop::Pump();
  H() = Heard{};

  // The wait: the main loop and the busy pump only, as long as the display's work takes.
  bool typed = false, timedOut = false;
  Keys("key --window " + Xid(top) + " a b Escape && xdotool windowsize --sync " + Xid(top) + " 420 260");
  const guint deadline = g_timeout_add(kTimeoutMs, [](gpointer t) -> gboolean {
    *static_cast<bool*>(t) = true;
    return G_SOURCE_REMOVE;
  }, &timedOut);
  auto resizedAndShown = [&] {
    RECT r;
    GetWindowRect(top, r);
    typed = typed || HandFree();
    return typed && r.Width() == 420 && r.Height() == 260 && ScreenShowsDump(top, Png("busy.png"));
  };
  while (!timedOut && !resizedAndShown()) {
    PumpBusy();
    g_main_context_iteration(nullptr, TRUE);
  }
  if (!timedOut) g_source_remove(deadline);
  EXPECT_FALSE(timedOut) << "the window did not show its new size while busy";
  RECT c;
  GetClientRect(top, c);
  const std::string size = "size " + std::to_string(c.Width()) + "x" + std::to_string(c.Height());
  EXPECT_EQ(H().events, std::vector<std::string>{size});

  // After the wait the loop runs as ever, and the keys typed during it are gone.
  H() = Heard{};
  desktop::Pump();
  Tool("xdotool key --window " + Xid(top) + " c");
  EXPECT_TRUE(Until([] { return !H().events.empty(); }));
  EXPECT_EQ(H().events, (std::vector<std::string>{"key 67", "key 99"}));
}

// The main window of the menu test: a menu bar reached by Alt+letter, and a timer that opens a modal dialog
// while the menu is tracked; the dialog shows a message box as soon as it is up.
LRESULT MenuDialogProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
  constexpr UINT kShowBox = WM_USER + 100;
  switch (msg) {
    case WM_INITDIALOG: PostMessage(dlg, kShowBox); return 1;
    case kShowBox:
      H().events.push_back("box");
      H().events.push_back("box answered " + std::to_string(MessageBox(dlg, "Inside the dialog", "Box", MB_OK)));
      return 1;
    case WM_COMMAND:
      if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
        H().events.push_back("dialog ends");
        EndDialog(dlg, LOWORD(w));
      }
      return 1;
    default: return 0;
  }
}

LRESULT MainProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT r = 0;
  switch (msg) {
    case WM_ENTERMENULOOP: H().events.push_back("menu"); break;
    case WM_EXITMENULOOP: H().events.push_back("menu ends"); break;
    case WM_TIMER: {
      KillTimer(h, 1);
      H().events.push_back("dialog");
      LRESULT answer = DialogBoxParam(0, "Sample", h, MenuDialogProc, 0);
      H().events.push_back("dialog answered " + std::to_string(answer));
      return 0;
    }
    default:
      if (DefMenuMessage(h, msg, w, l, r)) return r;
  }
  return DefWindowProc(h, msg, w, l);
}

// A main window of ours with the menu bar given, up with the keyboard, the pointer resting on it as a
// person's hand would.
HWND MenuWindow(HMENU bar, std::vector<HWND>& made) {
  WNDCLASS wc;
  wc.lpfnWndProc = MainProc;
  wc.lpszClassName = "KvDesktopMain";
  wc.hbrBackground = HandleFrom<HBRUSH>(gdi::COLOR_WINDOW + 1);
  RegisterClass(wc);
  HWND main = CreateWindowEx(0, "KvDesktopMain", "Korvex", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 300, 0,
                             bar, 0, nullptr);
  made.push_back(main);
  Focus(main);
  RECT mr;
  GetWindowRect(main, mr);
  Tool("xdotool mousemove " + std::to_string(mr.left + 300) + " " + std::to_string(mr.top + 200));
  return main;
}

// A person's steps, each taken when its moment has come, from inside whatever nested loop runs then. Stuck
// past the time limit, the test fails with what `stuck` tells and Esc from inside unwinds the loops, so that
// it does not hang. The index of the next step is in `next`.
struct Step {
  std::function<bool()> when;
  std::function<void()> act;
};
void PlaySteps(const std::vector<Step>& steps, std::size_t& next, std::function<std::string()> stuck) {
  next = 0;
  const std::uint32_t giveUp = GetTickCount() + kTimeoutMs;
  desktop::OnIdle([&steps, &next, giveUp, stuck] {
    if (next < steps.size() && HandFree() && steps[next].when()) {
      steps[next++].act();
      return true;
    }
    if (static_cast<std::int32_t>(GetTickCount() - giveUp) > 0) {
      ADD_FAILURE() << "step " << next << " never came; " << stuck();
      next = steps.size();
      InjectKey(VK_ESCAPE, true);
      InjectKey(VK_ESCAPE, false);
      return true;
    }
    return false;
  });
}

TEST_F(Desktop, DialogFromATimerDuringMenuTrackingAndABoxInsideEndInOrder) {
  HMENU bar = CreateMenu(), file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 10, "&Open");
  AppendMenu(file, MF_STRING, 11, "E&xit");
  AppendMenu(bar, MF_POPUP, file.Number(), "&File");
  HWND main = MenuWindow(bar, made_);

  // A person opens the File menu with Alt+F; the timer fires while it is tracked; the box is answered with
  // Enter and the dialog with Esc, each when it is up. The steps run from inside the nested loops.
  auto key = [](const char* keys) { return [=] { Keys(std::string("key ") + keys); }; };
  // A key is sent once the window it is meant for has the keyboard.
  auto last = [](const char* e) {
    return [=] { return !H().events.empty() && H().events.back() == e && HasKeyboard(GetActiveWindow()); };
  };
  std::vector<Step> steps = {
      {[&] { return HasKeyboard(main); }, key("alt+f")},
      {[] { return ActivePopupMenuWindow() != 0 && desktop::PointerGrabbed(); },
       [&] { SetTimer(main, 1, 50, nullptr); }},
      {last("box"), key("Return")},
      {last("box answered 1"), key("Escape")},
      {last("dialog answered 2"), key("Escape")},
  };
  std::size_t next = 0;
  PlaySteps(steps, next, [main] {
    std::ostringstream why;
    why << "heard: ";
    for (const std::string& e : H().events) why << e << "; ";
    why << " popup " << ActivePopupMenuWindow() << " capture " << GetCapture() << " active " << GetActiveWindow()
        << " main " << main << " xmain " << Xid(main) << " xfocus ";
    if (FILE* p = popen("xdotool getwindowfocus -f; xdotool getmouselocation", "r")) {
      char b[256];
      while (fgets(b, sizeof b, p)) why << b;
      pclose(p);
    }
    return why.str();
  });
  EXPECT_TRUE(Until([&] { return next == steps.size() && ActivePopupMenuWindow() == 0 && !H().events.empty() &&
                                 H().events.back() == "menu ends"; }));
  desktop::ClearIdleScripts();
  EXPECT_EQ(H().events, (std::vector<std::string>{"menu", "dialog", "box", "box answered 1", "dialog ends",
                                                  "dialog answered 2", "menu ends"}));
  EXPECT_TRUE(Until([] { return !desktop::PointerGrabbed() && !desktop::KeyboardGrabbed(); }));
  EXPECT_FALSE(GetCapture());
  EXPECT_TRUE(IsWindowEnabled(main));
}

// Where each native window lies among the screen's top-level windows, counted from the bottom (-1: not there).
int StackPlace(HWND top) {
  Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  int place = -1;
  if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n; ++i)
      if (children[i] == desktop::NativeWindowId(top)) place = static_cast<int>(i);
    XFree(children);
  }
  return place;
}

// A person opens a submenu by its letter and closes it again with the arrow key: the menu it came from stays
// above the window, where it can still be seen and clicked, until the whole menu closes.
TEST_F(Desktop, ClosingASubmenuLeavesItsMenuOnTop) {
  HMENU bar = CreateMenu(), file = CreatePopupMenu(), sub = CreatePopupMenu();
  AppendMenu(sub, MF_STRING, 20, "&Inner");
  AppendMenu(file, MF_POPUP, sub.Number(), "&Sub");
  AppendMenu(file, MF_STRING, 11, "E&xit");
  AppendMenu(bar, MF_POPUP, file.Number(), "&File");
  HWND main = MenuWindow(bar, made_);

  const auto levels = [] { return ActivePopupMenuWindows().size(); };
  // The menu's place against the window's once the submenu has gone, taken before the menu closes.
  int menuPlace = -1, mainPlace = -1;
  const std::vector<Step> steps = {
      {[&] { return HasKeyboard(main); }, [] { Keys("key alt+f"); }},
      {[&] { return levels() == 1 && desktop::PointerGrabbed(); }, [] { Keys("key s"); }},
      {[&] { return levels() == 2; }, [] { Keys("key Left"); }},
      {[&] { return levels() == 1 && (desktop::Pump(), true); },
       [&] {
         menuPlace = StackPlace(ActivePopupMenuWindow());
         mainPlace = StackPlace(main);
         Keys("key Escape");
       }},
      // Out of the menu bar too, if the first Esc left it selected.
      {[&] { return levels() == 0; },
       [] {
         if (H().events.empty() || H().events.back() != "menu ends") Keys("key Escape");
       }},
  };
  std::size_t next = 0;
  PlaySteps(steps, next, [levels] { return "menu levels " + std::to_string(levels()); });
  EXPECT_TRUE(Until([&] {
    return next == steps.size() && HandFree() && !H().events.empty() && H().events.back() == "menu ends";
  }));
  desktop::ClearIdleScripts();
  ASSERT_GE(mainPlace, 0);
  EXPECT_GT(menuPlace, mainPlace) << "the menu went under the window when its submenu closed";
  EXPECT_TRUE(Until([] { return !desktop::PointerGrabbed() && !desktop::KeyboardGrabbed(); }));
}

// GTK's file chooser, where a person types the name: one CP949 cannot hold is refused with our box and the
// chooser stays up for another; the name taken gets the default extension and comes back as CP949.
GtkWindow* ActiveChooser() {
  GtkWindow* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)) &&
        gtk_window_is_active(GTK_WINDOW(l->data)))
      found = GTK_WINDOW(l->data);
  g_list_free(all);
  return found;
}

TEST_F(Desktop, FileChooserRefusesANameKoreanTextCannotHold) {
  HWND owner = SampleDialog();
  Focus(owner);
  OpenFileName ofn;
  ofn.owner = owner;
  ofn.filters = {{"Tables (*.dbf)", "*.dbf"}, {"All files (*.*)", "*.*"}};
  ofn.initialDir = sys::SystemName(dir_.string());
  ofn.title = KO("표 저장");
  ofn.defExt = "dbf";
  ofn.file = "first.dbf";
  // The name put in the chooser's name field, then Enter. (The snowman is not typed: xdotool would bind it
  // to a spare key for a moment, and a loaded display may read that key after the binding is gone.)
  auto type = [](const char* name) {
    return [=] {
      gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(ActiveChooser()), name);
      Keys("key Return");
    };
  };
  std::string refusal;
  struct Step {
    std::function<bool()> when;
    std::function<void()> act;
  };
  std::vector<Step> steps = {
      {[] { return ActiveChooser() != nullptr; }, type("snow☃")},
      {[&] {
         HWND box = GetActiveWindow();
         if (!box || box == owner || !IsDialogWindow(box) || GetWindowText(box) != KO("표 저장")) return false;
         refusal = GetDlgItemText(box, IDC_STATIC);
         return true;
       },
       [] { Keys("key Return"); }},
      {[] { return ActiveChooser() != nullptr; }, type("good")},
  };
  std::size_t next = 0;
  const std::uint32_t giveUp = GetTickCount() + kTimeoutMs;
  desktop::OnIdle([&] {
    if (next < steps.size() && HandFree() && steps[next].when()) {
      steps[next++].act();
      return true;
    }
    if (static_cast<std::int32_t>(GetTickCount() - giveUp) > 0) {
      ADD_FAILURE() << "step " << next << " never came";
      gdi::WritePng(Screen(RECT{0, 0, 1280, 1024}), "chooser-stuck.png");  // what the screen showed then
      giveUpDone_ = true;
      if (GtkWindow* c = ActiveChooser()) gtk_dialog_response(GTK_DIALOG(c), GTK_RESPONSE_CANCEL);
      InjectKey(VK_ESCAPE, true);
      InjectKey(VK_ESCAPE, false);
      return true;
    }
    return false;
  });
  bool ok = GetSaveFileName(ofn);
  desktop::ClearIdleScripts();
  EXPECT_TRUE(ok);
  EXPECT_EQ(ofn.file, sys::SystemName((dir_ / "good.dbf").string()));
  EXPECT_EQ(ofn.filterIndex, 1);
  EXPECT_NE(refusal.find("cannot hold"), std::string::npos) << refusal;
  EXPECT_TRUE(IsWindowEnabled(owner));
}

// The font and colour choosers take what the program proposes and give back what the person chose, in our
// terms (a font description with its height in pixels, a colour); Cancel leaves the program's values alone.
template <class Dialog>
Dialog* Shown() {
  Dialog* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (G_TYPE_CHECK_INSTANCE_TYPE(l->data, Dialog::Type()) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
      found = static_cast<Dialog*>(l->data);
  g_list_free(all);
  return found;
}
struct FontDialog : GtkDialog {
  static GType Type() { return GTK_TYPE_FONT_CHOOSER_DIALOG; }
};
struct ColorDialog : GtkDialog {
  static GType Type() { return GTK_TYPE_COLOR_CHOOSER_DIALOG; }
};

TEST_F(Desktop, FontAndColourChoosersGiveTheChoiceInOurTerms) {
  HWND owner = SampleDialog();
  Focus(owner);
  std::string proposedFont;
  GdkRGBA proposedColour{};
  for (bool ok : {true, false}) {
    desktop::OnIdle([&] {
      if (auto* d = Shown<FontDialog>()) {
        gchar* f = gtk_font_chooser_get_font(GTK_FONT_CHOOSER(d));
        proposedFont = f ? f : "";
        g_free(f);
        gtk_font_chooser_set_font(GTK_FONT_CHOOSER(d), "NanumGothic Bold 12");
        gtk_dialog_response(d, ok ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
        return true;
      }
      if (auto* d = Shown<ColorDialog>()) {
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(d), &proposedColour);
        GdkRGBA c{0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0, 1};
        gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(d), &c);
        gtk_dialog_response(d, ok ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
        return true;
      }
      return false;
    });
    ChooseFontData cf;
    cf.owner = owner;
    cf.flags = CF_INITTOLOGFONTSTRUCT | CF_SCREENFONTS;
    cf.font.lfFaceName = KO("굴림체");
    cf.font.lfHeight = -12;  // 9 points at 96 dots per inch
    cf.font.lfWeight = 400;
    EXPECT_EQ(ChooseFont(cf), ok);
    EXPECT_EQ(proposedFont, "NanumGothicCoding 9");  // 굴림체 is drawn with it
    ChooseColorData cc;
    cc.owner = owner;
    cc.flags = CC_RGBINIT;
    cc.rgb = gdi::RGB(255, 0, 0);
    EXPECT_EQ(ChooseColor(cc), ok);
    desktop::ClearIdleScripts();
    EXPECT_DOUBLE_EQ(proposedColour.red, 1.0);
    EXPECT_DOUBLE_EQ(proposedColour.green, 0.0);
    if (ok) {
      EXPECT_EQ(cf.font.lfFaceName, "NanumGothic");
      EXPECT_EQ(cf.font.lfHeight, -16);
      EXPECT_EQ(cf.font.lfWeight, 700);
      EXPECT_EQ(cf.pointSize, 120);
      EXPECT_EQ(cc.rgb, gdi::RGB(0x12, 0x34, 0x56));
    } else {
      EXPECT_EQ(cf.font.lfFaceName, KO("굴림체"));
      EXPECT_EQ(cf.font.lfHeight, -12);
      EXPECT_EQ(cc.rgb, gdi::RGB(255, 0, 0));
    }
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
}

// Print setup is GTK's print dialog: a person picks the printer and, on the page setup page, the orientation
// with the keys; OK keeps the printer and the orientation for printing, Cancel keeps what the program had.
struct PrintDialog : GtkDialog {
  static GType Type() { return GTK_TYPE_PRINT_UNIX_DIALOG; }
};

TEST_F(Desktop, PrintSetupKeepsThePrinterAndOrientationChosen) {
  HWND owner = SampleDialog();
  Focus(owner);
  for (bool ok : {true, false}) {
    PrintDlgData pd;
    pd.owner = owner;
    pd.flags = PD_PRINTSETUP;
    pd.printer = "";
    pd.copies = 1;
    pd.landscape = false;
    std::string picked, answerLabel;
    auto dialog = [] {
      auto* d = Shown<PrintDialog>();
      return d && gtk_window_is_active(GTK_WINDOW(d)) ? GTK_PRINT_UNIX_DIALOG(d) : nullptr;
    };
    struct Step {
      std::function<bool()> when;
      std::function<void()> act;
    };
    std::vector<Step> steps = {
        // The printer list has the keyboard: the first printer. (Setup prints nothing: its answer is OK.)
        {[&] {
           if (!dialog()) return false;
           answerLabel = gtk_button_get_label(
               GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog()), GTK_RESPONSE_OK)));
           return true;
         },
         [] { Keys("key Down"); }},
        // Back to the page tabs, and on to the page setup.
        {[&] {
           GtkPrinter* p = dialog() ? gtk_print_unix_dialog_get_selected_printer(dialog()) : nullptr;
           if (p) picked = gtk_printer_get_name(p);
           return p != nullptr;
         },
         [] { Keys("key shift+Tab Right"); }},
        // Alt+I is the orientation; Down makes it landscape.
        {[&] {
           GtkWidget* focus = dialog() ? gtk_window_get_focus(GTK_WINDOW(dialog())) : nullptr;
           return focus && GTK_IS_NOTEBOOK(focus) && gtk_notebook_get_current_page(GTK_NOTEBOOK(focus)) == 1;
         },
         [] { Keys("key alt+i Down"); }},
        // Then Cancel and OK follow; or Esc.
        {[&] {
           GtkPageSetup* page = dialog() ? gtk_print_unix_dialog_get_page_setup(dialog()) : nullptr;
           return page && gtk_page_setup_get_orientation(page) == GTK_PAGE_ORIENTATION_LANDSCAPE;
         },
         [=] { Keys(ok ? "key Tab Tab Return" : "key Escape"); }},
    };
    std::size_t next = 0;
    const std::uint32_t giveUp = GetTickCount() + kTimeoutMs;
    desktop::OnIdle([&] {
      if (next < steps.size() && HandFree() && steps[next].when()) {
        steps[next++].act();
        return true;
      }
      if (static_cast<std::int32_t>(GetTickCount() - giveUp) > 0) {
        ADD_FAILURE() << "step " << next << " never came";
        next = steps.size();
        if (auto* d = Shown<PrintDialog>()) gtk_dialog_response(d, GTK_RESPONSE_CANCEL);
        return true;
      }
      return false;
    });
    bool answered = PrintDlg(pd);
    desktop::ClearIdleScripts();
    EXPECT_EQ(answered, ok);
    EXPECT_EQ(next, steps.size());
    EXPECT_EQ(answerLabel, "_OK");
    if (ok) {
      EXPECT_FALSE(picked.empty());
      EXPECT_EQ(pd.printer, sys::Utf8ToCp949(picked));
      EXPECT_TRUE(pd.landscape);
    } else {
      EXPECT_EQ(pd.printer, "");
      EXPECT_FALSE(pd.landscape);
    }
    EXPECT_EQ(pd.copies, 1);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(Until([] { return Shown<PrintDialog>() == nullptr; }));
  }
}

// A cursor from the resource file shows its own picture with its hot spot; a standard one is the desktop's
// cursor of the same meaning.
TEST_F(Desktop, CursorsShowTheirOwnPictureOrTheDesktopsNamedCursor) {
  HWND dlg = SampleDialog();
  Focus(dlg);
  GdkWindow* gw = gtk_widget_get_window(NativeOf(dlg));
  ASSERT_TRUE(gw);

  gdi::Image picture(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) picture.At(x, y) = 0xFFFFFF;
  picture.At(5, 9) = 0xFF0000;
  HCURSOR own = RegisterNamedCursor("KvDesktopPen", gdi::CreateBitmapFromImage(picture), POINT{5, 9});
  // The pointer over the dialog, where the server shows the dialog's cursor.
  RECT dr;
  GetWindowRect(dlg, dr);
  Tool("xdotool mousemove " + std::to_string(dr.left + 20) + " " + std::to_string(dr.top + 20));
  SetCursor(own);
  GdkCursor* shown = gdk_window_get_cursor(gw);
  ASSERT_TRUE(shown);
  EXPECT_EQ(gdk_cursor_get_cursor_type(shown), GDK_CURSOR_IS_PIXMAP);
  Display* x = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gw));
  XSync(x, 0);
  XFixesCursorImage* seen = XFixesGetCursorImage(x);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->width, 16);
  EXPECT_EQ(seen->height, 16);
  EXPECT_EQ(seen->xhot, 5);
  EXPECT_EQ(seen->yhot, 9);
  if (seen->width == 16 && seen->height == 16) {
    EXPECT_EQ(seen->pixels[9 * 16 + 5] & 0xFFFFFFFF, 0xFFFF0000u);
    EXPECT_EQ(seen->pixels[0] & 0xFFFFFFFF, 0xFFFFFFFFu);
  }
  XFree(seen);
  // Named again, the same cursor.
  EXPECT_EQ(RegisterNamedCursor("kvdesktoppen", 0, POINT{}), own);

  // The standard cursors: the desktop's named ones, not a picture of ours.
  struct Case {
    int id;
    const char* name;
  };
  for (Case c : {Case{IDC_ARROW, "default"}, Case{IDC_IBEAM, "text"}, Case{IDC_WAIT, "wait"},
                 Case{IDC_SIZEWE, "ew-resize"}, Case{IDC_HAND, "pointer"}}) {
    SetCursor(LoadCursor(0, static_cast<UINT_PTR>(c.id)));
    GdkCursor* std = gdk_window_get_cursor(gw);
    ASSERT_TRUE(std) << c.name;
    GdkCursor* desktop = gdk_cursor_new_from_name(gdk_window_get_display(gw), c.name);
    if (desktop) {
      EXPECT_EQ(gdk_cursor_get_cursor_type(std), gdk_cursor_get_cursor_type(desktop)) << c.name;
      g_object_unref(desktop);
    }
    EXPECT_NE(std, shown) << c.name;
  }
  SetCursor(own);
  EXPECT_EQ(gdk_window_get_cursor(gw), shown);
}

}  // namespace
}  // namespace kv::win
