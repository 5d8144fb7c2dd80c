// What the desktop tests share: a virtual X server started by the test run itself, the X tools run while
// the display keeps being served, and the pixels the server shows compared with a window's own image.
#pragma once

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "platform/gdi/image.h"
#include "platform/win/gtk_backend.h"
#include "platform/win/headless.h"
#include "platform/win/window.h"

namespace kv::win::xsession {

constexpr int kTimeoutMs = 10000;

// Starts Xvfb on a display number it picks itself, with one screen of the given size ("1280x1024x24"), and
// points DISPLAY at it; its process id, or -1 when it did not start. Keys never repeat there: on a loaded machine a
// typed key's press and release can lie far enough apart for the server to repeat it, and a test would type a
// letter twice.
inline pid_t StartVirtualDisplay(const char* screen) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
           "-ardelay", "600000", "-arinterval", "600000",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  setenv("GSETTINGS_BACKEND", "memory", 1);  // the choosers keep their settings in the test run only
  return pid;
}

inline void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

inline bool Until(const std::function<bool()>& done) { return desktop::PumpUntil(done, kTimeoutMs); }

// Runs a command of the X tools; its output. The display keeps being served meanwhile, since xclip asks
// us for the clipboard and a window manager waits for our answers.
inline std::string Tool(const std::string& cmd) {
  std::string out;
  std::atomic<bool> done{false};
  std::thread t([&] {
    if (FILE* p = popen(cmd.c_str(), "r")) {
      std::array<char, 4096> buf;
      while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
      pclose(p);
    }
    done = true;
  });
  desktop::PumpUntil([&] { return done.load(); }, kTimeoutMs);
  t.join();
  return out;
}

inline std::string Xid(HWND top) { return std::to_string(desktop::NativeWindowId(top)); }

// The pixels the X server shows at a screen rectangle.
inline gdi::Image Screen(const RECT& r) {
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(root, r.left, r.top, r.Width(), r.Height());
  gdi::Image img;
  if (!pb) return img;
  img = gdi::Image(gdk_pixbuf_get_width(pb), gdk_pixbuf_get_height(pb));
  int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const guchar* s = px + y * stride + x * n;
      img.At(x, y) = (std::uint32_t(s[0]) << 16) | (std::uint32_t(s[1]) << 8) | s[2];
    }
  g_object_unref(pb);
  return img;
}

// The client area of a window: from the screen, and from its PNG dump.
inline RECT ClientOnScreen(HWND h) {
  RECT c;
  GetClientRect(h, c);
  POINT o{0, 0};
  ClientToScreen(h, o);
  return RECT{o.x, o.y, o.x + c.Width(), o.y + c.Height()};
}
inline gdi::Image ClientFromDump(HWND h, const std::string& png) {
  EXPECT_TRUE(headless::DumpPng(h, png));
  gdi::Image whole = gdi::ReadPng(png);
  RECT wr, cr = ClientOnScreen(h);
  GetWindowRect(h, wr);
  gdi::Image c(cr.Width(), cr.Height());
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) c.At(x, y) = whole.At(cr.left - wr.left + x, cr.top - wr.top + y);
  return c;
}
inline bool ScreenShowsDump(HWND h, const std::string& png) {
  gdi::Image want = ClientFromDump(h, png);
  return gdi::CountDifferentPixels(Screen(ClientOnScreen(h)), want, 0) == 0;
}

}  // namespace kv::win::xsession
