// The desktop backend's speed on a virtual X server (started here on a free display): a full repaint of a
// 1280 x 800 top-level window, from our painting through to the X server, which must stay under one frame at
// 60 Hz (16.7 ms), for a data-entry window's worth of controls and for a stress case of 600 (where the
// texts' layouts, kept between paints, once took most of the time); and the time from a key GTK hands to the
// window to the edit's character on the screen; and a chart window's repaint (a box plot of eight variables
// filling a window of the chart window's size), also under one frame.
#include <benchmark/benchmark.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/win/controls.h"
#include "platform/win/gtk_backend.h"
#include "platform/win/window.h"

// X11's None macro would stand for the chart markers' None.
#undef None
#include "results/charts/chart_render.h"

namespace {

using namespace kv::win;

// Xvfb on a display number it picks; stopped when the program ends.
struct VirtualDisplay {
  pid_t pid = -1;
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      std::fprintf(stderr, "desktop_bench: Xvfb did not start\n");
      std::exit(1);
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    std::string why;
    if (!desktop::Install(&why)) {
      std::fprintf(stderr, "desktop_bench: %s\n", why.c_str());
      std::exit(1);
    }
  }
  ~VirtualDisplay() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

VirtualDisplay& Display() {
  static VirtualDisplay d;
  return d;
}

// A visible main window of the given size on the virtual display, with its children made by fill, shown
// on the X server before it is answered.
template <typename Fill>
HWND MainWindow(const char* title, int width, int height, Fill fill) {
  Display();
  RegisterControlClasses();
  WNDCLASS wc;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "KvBenchMain";
  wc.hbrBackground = HandleFrom<HBRUSH>(kv::gdi::COLOR_BTNFACE + 1);
  RegisterClass(wc);
  HWND top = CreateWindowEx(0, "KvBenchMain", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width, height, 0, 0, 0,
                            nullptr);
  if (!top) {
    std::fprintf(stderr, "desktop_bench: the window could not be made\n");
    std::exit(1);
  }
  fill(top);
  desktop::PumpUntil([&] { return desktop::NativeWindowId(top) != 0; }, 5000);
  desktop::Pump();
  return top;
}

// A 1280 x 800 main window with rows of labels and edits: 10 x 6 pairs (120 controls) as a data-entry
// window has, or 30 x 10 pairs (600 controls) as a stress case.
HWND BusyWindow(int rows = 10, int cols = 6) {
  return MainWindow("Korvex", 1280, 800, [&](HWND top) {
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < cols; ++col) {
        int x = 8 + col * 126, y = 8 + row * 24;
        CreateWindowEx(0, "STATIC", "Field " + std::to_string(row * 10 + col), WS_CHILD | WS_VISIBLE, x, y, 50, 20,
                       top, 0, 0, nullptr);
        CreateWindowEx(0, "EDIT", "value " + std::to_string(col), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                       x + 52, y, 68, 20, top, HandleFrom<HMENU>(1000 + row * 10 + col), 0, nullptr);
      }
  });
}

void BM_FullRepaint1280x800(benchmark::State& state) {
  HWND top = BusyWindow(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    RedrawWindow(top);       // every window painted into the image
    desktop::PaintNow(top);  // the whole image to the X server, and its answer awaited
  }
  DestroyWindow(top);
  desktop::Pump();
}
BENCHMARK(BM_FullRepaint1280x800)->Args({10, 6})->Args({30, 10})->Unit(benchmark::kMillisecond);

// The two halves of it: our painting into the image, and the image to the X server.
void BM_PaintIntoTheImage(benchmark::State& state) {
  HWND top = BusyWindow(30, 10);
  for (auto _ : state) RedrawWindow(top);
  DestroyWindow(top);
  desktop::Pump();
}
BENCHMARK(BM_PaintIntoTheImage)->Unit(benchmark::kMillisecond);

void BM_ImageToTheScreen(benchmark::State& state) {
  HWND top = BusyWindow(30, 10);
  for (auto _ : state) desktop::PaintNow(top);
  DestroyWindow(top);
  desktop::Pump();
}
BENCHMARK(BM_ImageToTheScreen)->Unit(benchmark::kMillisecond);

// A chart window: a top-level window of the chart window's size whose chart control, a child filling it
// but for the buttons' strip at the bottom, paints a box plot of eight variables with the chart renderer.
const kv::charts::TChartData& BoxPlot() {
  static const kv::charts::TChartData c = [] {
    kv::charts::TChartData d;
    d.type = kv::charts::TChartType::Line;
    d.title = "Box Plot";
    d.upDownBars = d.highLowLines = true;
    for (int r = 0; r < 5; ++r) {
      kv::charts::TSeriesData s;
      for (int i = 0; i < 8; ++i) s.y.push_back(i + r * 2.5);
      s.line = false;
      s.marker = r == 2 ? kv::charts::TMarker::ShortDash : kv::charts::TMarker::None;
      d.series.push_back(std::move(s));
    }
    for (int i = 0; i < 8; ++i) d.categories.push_back("Var" + std::to_string(i + 1));
    return d;
  }();
  return c;
}

LRESULT ChartProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_PAINT) return DefWindowProc(h, msg, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, ps);
  RECT r{};
  GetClientRect(h, r);
  kv::charts::DRAWCHART(dc, kv::gdi::RECT{r.left, r.top, r.right, r.bottom}, BoxPlot());
  EndPaint(h, ps);
  return 0;
}

void BM_ChartWindowRepaint(benchmark::State& state) {
  HWND top = MainWindow("Korvex Chart", 840, 560, [](HWND frame) {
    WNDCLASS cc;
    cc.lpfnWndProc = ChartProc;
    cc.lpszClassName = "KvBenchChart";
    RegisterClass(cc);
    CreateWindowEx(0, "KvBenchChart", "", WS_CHILD | WS_VISIBLE, 3, 1, 832, 504, frame, 0, 0, nullptr);
  });
  for (auto _ : state) {
    RedrawWindow(top);
    desktop::PaintNow(top);
  }
  DestroyWindow(top);
  desktop::Pump();
}
BENCHMARK(BM_ChartWindowRepaint)->Unit(benchmark::kMillisecond);

// The key 'a' as GTK hands it to the window (the X server's share of the trip is left out: it is the same
// for every program).
void Key(GdkWindow* window, GdkEventType type) {
  static guint16 code = [] {
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), GDK_KEY_a, &keys, &n);
    guint16 c = n > 0 ? static_cast<guint16>(keys[0].keycode) : 38;
    g_free(keys);
    return c;
  }();
  GdkEvent* e = gdk_event_new(type);
  e->key.window = GDK_WINDOW(g_object_ref(window));
  e->key.time = GDK_CURRENT_TIME;
  e->key.keyval = GDK_KEY_a;
  e->key.hardware_keycode = code;
  gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(e);
  gdk_event_free(e);
}

void BM_KeyToPaintInAnEdit(benchmark::State& state) {
  HWND top = BusyWindow();
  HWND edit = GetDlgItem(top, 1000);
  SetFocus(edit);
  GdkWindow* native = gdk_x11_window_lookup_for_display(gdk_display_get_default(), desktop::NativeWindowId(top));
  std::size_t typed = 0;
  for (auto _ : state) {
    if (++typed % 500 == 0) {
      state.PauseTiming();
      SetWindowText(edit, "");
      desktop::Pump();
      state.ResumeTiming();
    }
    int before = GetWindowTextLength(edit);
    Key(native, GDK_KEY_PRESS);
    Key(native, GDK_KEY_RELEASE);
    desktop::PumpUntil([&] { return GetWindowTextLength(edit) > before; }, 5000);
    desktop::PaintNow(top);
  }
  DestroyWindow(top);
  desktop::Pump();
}
BENCHMARK(BM_KeyToPaintInAnEdit)->Unit(benchmark::kMicrosecond);

}  // namespace
