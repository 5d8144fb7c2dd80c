// A fresh headless window system per test, a recording window class, and a helper that compares
// message sequences as tables ({window, message, wParam, lParam, sent or posted}).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/win/headless.h"
#include "platform/win/window.h"

namespace kv::win::testing {

// Gives each test a fresh headless window system and a window class whose procedure logs messages
// into one shared Recorder, then compares that log with an expected table. SetUp installs the
// system, resets the recorder and registers the class. RecordingProc logs each watched message,
// then tries the window's own handler, then the catch-all, then the default procedure.
// EXPECT_MESSAGES prints both tables when they differ. TearDown shuts the system down and checks
// that no windows or drawing objects are left.
struct Rec {
  HWND hwnd;
  UINT msg;
  WPARAM w;
  LPARAM l;
  bool sent;
  bool operator==(const Rec&) const = default;
};

inline void PrintTo(const Rec& r, std::ostream* os) {
  *os << "{" << r.hwnd << ", 0x" << std::hex << r.msg << std::dec << ", " << r.w << ", " << r.l << ", "
      << (r.sent ? "sent" : "posted") << "}";
}

// What the recording procedure remembers and how it answers.
struct Recorder {
  std::vector<Rec> log;
  std::vector<UINT> watched;  // empty: every message
  // Per-window handlers run before the default procedure; answering std::nullopt falls through to it.
  std::map<HWND, std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>> handlers;
  // Consulted only after the window's own handler declines; if both answer std::nullopt the
  // message reaches DefWindowProc.
  std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> any;
};
inline Recorder& R() {
  // A function-local static, so every test in the program shares one recorder; SetUp and TearDown
  // reset it by assigning a fresh Recorder.
  static Recorder r;
  return r;
}

inline LRESULT RecordingProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  Recorder& r = R();
  // Logging happens before any handler runs, so a message is recorded even when a handler answers
  // it.
  bool watch = r.watched.empty() || std::find(r.watched.begin(), r.watched.end(), msg) != r.watched.end();
  // The sent flag is taken from InSendMessage at the moment of the call, which separates sent
  // messages from posted ones.
  if (watch) r.log.push_back(Rec{h, msg, w, l, InSendMessage()});
  if (auto it = r.handlers.find(h); it != r.handlers.end())
    if (auto a = it->second(h, msg, w, l)) return *a;
  if (r.any)
    if (auto a = r.any(h, msg, w, l)) return *a;
  return DefWindowProc(h, msg, w, l);
}

inline std::string Describe(const std::vector<Rec>& v) {
  std::ostringstream o;
  for (const Rec& r : v)
    o << "  {" << r.hwnd << ", 0x" << std::hex << r.msg << std::dec << ", " << r.w << ", " << r.l << ", "
      << (r.sent ? "sent" : "posted") << "}\n";
  return o.str();
}

#define EXPECT_MESSAGES(expected)                                                                   \
  do {                                                                                              \
    std::vector<::kv::win::testing::Rec> want_ = expected;                                          \
    EXPECT_EQ(::kv::win::testing::R().log, want_) << "expected:\n"                                  \
                                                   << ::kv::win::testing::Describe(want_)           \
                                                   << "actual:\n"                                   \
                                                   << ::kv::win::testing::Describe(::kv::win::testing::R().log); \
  } while (0)

class WinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Install(640, 480);
    // Reset after Install, so no log, watch list or handler from an earlier test carries over.
    R() = Recorder{};
    // The baseline is taken after Install, so drawing objects the window system makes there are
    // not counted as leaks.
    gdiStart_ = gdi::LiveObjectCount();
    WNDCLASS wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RecordingProc;
    wc.hbrBackground = HandleFrom<HBRUSH>(gdi::COLOR_WINDOW + 1);
    wc.lpszClassName = "KvRecord";
    ASSERT_NE(RegisterClass(wc), 0);
  }
  void TearDown() override {
    // The recorder is reset only after shutdown, so handlers can still answer the messages that
    // destroying the windows sends.
    ShutdownWindowSystem();
    R() = Recorder{};
    EXPECT_EQ(LiveWindowCount(), 0);
    EXPECT_EQ(gdi::LiveObjectCount(), gdiStart_) << "drawing objects leaked";
  }
  HWND Top(int x = 10, int y = 10, int w = 200, int h = 150, DWORD style = WS_OVERLAPPED | WS_VISIBLE) {
    return CreateWindowEx(0, "KvRecord", "top", style, x, y, w, h, 0, 0, 0, nullptr);
  }
  HWND Child(HWND parent, int id, int x, int y, int w, int h, DWORD style = WS_CHILD | WS_VISIBLE) {
    return CreateWindowEx(0, "kvrecord", "", style, x, y, w, h, parent, HandleFrom<HMENU>(id), 0, nullptr);
  }
  // Records only these messages from now on.
  void Watch(std::vector<UINT> msgs) {
    // Clearing here limits the next expectation to messages that come after this call, such as
    // those after window creation.
    R().log.clear();
    R().watched = std::move(msgs);
  }
  long gdiStart_ = 0;
};

}  // namespace kv::win::testing
