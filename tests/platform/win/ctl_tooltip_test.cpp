// Tool tips: CREATETOOLTIP's tip over a window shows after the pointer rests, hides when it leaves, on a
// press and after the auto-pop time; tools added, updated, read and removed by message; the watched window
// gets its procedure back; relayed mouse messages, the delays (initial, reshow, auto-pop) on the headless
// clock with the TTN_SHOW/TTN_POP notices, callback texts asked each time, and multi-line tips by size and
// pixels. Not covered: the tip's exact pixels and fonts.
#include <cstdio>

#include "ctl_fixture.h"
#include "platform/sys/cp949.h"

namespace kv::win::testing {
namespace {

using sys::KO;
using ToolTip = CtlTest;

TEST_F(ToolTip, ShowsAfterRestingAndHidesOnLeavingPressOrTime) {
  HWND top = Top(10, 10, 300, 200);
  HWND button = Make("BUTTON", top, 1, BS_PUSHBUTTON, "OK", 20, 20, 60, 24);
  HWND other = Child(top, 2, 150, 20, 60, 24);
  HWND tip = CreateToolTip(button, KO("확인"));
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(GetClassName(tip), "tooltips_class32");
  auto over = [&](HWND h) {
    POINT p{10, 10};
    ClientToScreen(h, p);
    headless::MouseMove(p);
    headless::RunUntilIdle();
  };
  over(button);
  EXPECT_FALSE(IsWindowVisible(tip));
  headless::AdvanceTime(600);
  headless::RunUntilIdle();
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(GetWindowText(tip), KO("확인"));
  over(other);  // the pointer leaves the tool (seen on the tool's next message: a move elsewhere clears it)
  SendMessage(button, WM_MOUSEMOVE, 0, MAKELPARAM(-5, -5));
  EXPECT_FALSE(IsWindowVisible(tip));
  over(button);
  headless::AdvanceTime(600);
  headless::RunUntilIdle();
  ASSERT_TRUE(IsWindowVisible(tip));
  headless::ClickWindow(button, POINT{5, 5});
  headless::RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(tip));
  over(button);
  headless::AdvanceTime(600);
  headless::RunUntilIdle();
  ASSERT_TRUE(IsWindowVisible(tip));
  headless::AdvanceTime(5100);
  headless::RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(ToolTip, TipMadeUnderThePointerShowsWithoutAnotherMove) {
  HWND top = Top(10, 10, 300, 200);
  HWND button = Make("BUTTON", top, 1, BS_PUSHBUTTON, "OK", 20, 20, 60, 24);
  HWND other = Make("BUTTON", top, 2, BS_PUSHBUTTON, "No", 120, 20, 60, 24);
  POINT p{10, 10};
  ClientToScreen(button, p);
  headless::MouseMove(p);  // as the window classes do: the tip is made on the move that enters the window
  headless::RunUntilIdle();
  HWND tip = CreateToolTip(button, "OK");
  HWND elsewhere = CreateToolTip(other, "No");  // the pointer is not on this one
  headless::AdvanceTime(499);
  headless::RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(tip));
  headless::AdvanceTime(1);
  headless::RunUntilIdle();
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_FALSE(IsWindowVisible(elsewhere));
}

TEST_F(ToolTip, ToolsByMessage) {
  HWND top = Top(10, 10, 300, 200);
  HWND area = Child(top, 3, 10, 10, 200, 100);
  WNDPROC before = GetWindowProc(area);
  HWND tip = CreateWindowEx(0, "tooltips_class32", "", WS_POPUP, 0, 0, 10, 10, top, 0, 0, nullptr);
  TOOLINFO ti;
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = area;
  ti.uId = 7;
  ti.rect = RECT{0, 0, 50, 50};
  ti.lpszText = "left";
  EXPECT_EQ(SendMessage(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)), 1);
  EXPECT_EQ(SendMessage(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)), 0);  // the same tool twice
  EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT), 1);
  EXPECT_NE(GetWindowProc(area), before);
  ti.lpszText = "renamed";
  SendMessage(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
  char buf[80] = {};
  ti.lpszText = buf;
  SendMessage(tip, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ(buf, "renamed");
  // Only the tool's rectangle counts, and a deactivated tip never shows.
  SendMessage(area, WM_MOUSEMOVE, 0, MAKELPARAM(100, 80));
  headless::AdvanceTime(600);
  headless::RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(tip));
  SendMessage(tip, TTM_ACTIVATE, 0);
  SendMessage(area, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  headless::AdvanceTime(600);
  headless::RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(tip));
  SendMessage(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT), 0);
  EXPECT_EQ(GetWindowProc(area), before);
}

// A tip over two tool rectangles of one window that relays its own mouse moves; the window records the
// notices it gets ({code, tool id, tick}) and answers callback texts with `text(id)`.
class RelayedTip : public CtlTest {
 protected:
  struct Notice {
    UINT code;
    UINT_PTR id;
    DWORD tick;
    bool operator==(const Notice&) const = default;
  };
  void SetUp() override {
    CtlTest::SetUp();
    top = Top(10, 10, 300, 200);
    area = Child(top, 3, 0, 0, 200, 100);
    tip = CreateWindowEx(0, "tooltips_class32", "", WS_POPUP, 0, 0, 10, 10, top, 0, 0, nullptr);
    R().handlers[area] = [this](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
      if (m != WM_NOTIFY) return std::nullopt;
      auto* hdr = reinterpret_cast<NMHDR*>(l);
      notices.push_back(Notice{hdr->code, hdr->idFrom, GetTickCount()});
      if (hdr->code == TTN_GETDISPINFOA) {
        auto* di = reinterpret_cast<NMTTDISPINFO*>(l);
        lastParam = di->lParam;
        std::string s = text(hdr->idFrom);
        std::snprintf(di->szText, sizeof di->szText, "%s", s.c_str());
        if (keep) di->uFlags |= TTF_DI_SETITEM;
      }
      return placeItself && hdr->code == TTN_SHOW ? 1 : 0;
    };
  }
  void AddTool(UINT_PTR id, RECT r, const char* text, LPARAM param = 0) {
    TOOLINFO ti;
    ti.hwnd = area;
    ti.uId = id;
    ti.rect = r;
    ti.lpszText = text;
    ti.lParam = param;
    ASSERT_EQ(SendMessage(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)), 1);
  }
  // The pointer at (x, y) of the area, as its window relays it to the tip.
  void MoveTo(int x, int y) {
    MSG m;
    m.hwnd = area;
    m.message = WM_MOUSEMOVE;
    m.lParam = MAKELPARAM(x, y);
    SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  static void Step(DWORD ms) {
    headless::AdvanceTime(ms);
    headless::RunUntilIdle();
  }
  std::string TipText() {
    char buf[80] = {};
    TOOLINFO ti;
    ti.hwnd = area;
    ti.uId = 1;
    ti.lpszText = buf;
    SendMessage(tip, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
    return buf;
  }
  HWND top = 0, area = 0, tip = 0;
  std::vector<Notice> notices;
  std::function<std::string(UINT_PTR)> text = [](UINT_PTR) { return std::string(); };
  bool keep = false, placeItself = false;
  LPARAM lastParam = 0;
};

TEST_F(RelayedTip, RelayedMovesShowAfterTheInitialDelayAndReshowQuicklyOnTheNextTool) {
  AddTool(1, RECT{0, 0, 50, 50}, "one");
  AddTool(2, RECT{100, 0, 150, 50}, "two");
  MoveTo(10, 10);
  Step(499);
  EXPECT_FALSE(IsWindowVisible(tip));
  MoveTo(12, 12);  // moving on the same tool does not start over
  Step(1);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(GetWindowText(tip), "one");
  MoveTo(110, 10);  // to the other tool while the tip shows: hidden, back after the reshow delay
  EXPECT_FALSE(IsWindowVisible(tip));
  Step(100);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(GetWindowText(tip), "two");
  Step(4000);
  MoveTo(111, 11);  // a move on the tool restarts the auto-pop time
  Step(4999);
  EXPECT_TRUE(IsWindowVisible(tip));
  Step(1);
  EXPECT_FALSE(IsWindowVisible(tip));
  MoveTo(70, 70);  // between the tools
  EXPECT_EQ(notices, (std::vector<Notice>{{TTN_SHOW, 1, 500},
                                          {TTN_POP, 1, 500},
                                          {TTN_SHOW, 2, 600},
                                          {TTN_POP, 2, 9600}}));
}

TEST_F(RelayedTip, DelayTimesAreSetReadAndUsed) {
  struct Case {
    WPARAM which;
    int ms;  // -1: back to the default
    UINT initial, autoPop, reshow;
  } cases[] = {
      {TTDT_AUTOMATIC, 1000, 1000, 10000, 200},
      {TTDT_RESHOW, 30, 1000, 10000, 30},
      {TTDT_AUTOPOP, 700, 1000, 700, 30},
      {TTDT_INITIAL, 50, 50, 700, 30},
      {TTDT_AUTOPOP, -1, 50, 5000, 30},
      {TTDT_AUTOMATIC, -1, 500, 5000, 100},
      {TTDT_INITIAL, 20, 20, 5000, 100},
  };
  for (const Case& c : cases) {
    SendMessage(tip, TTM_SETDELAYTIME, c.which, MAKELPARAM(c.ms, 0));
    EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_INITIAL), LRESULT(c.initial)) << c.which << " " << c.ms;
    EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP), LRESULT(c.autoPop)) << c.which << " " << c.ms;
    EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_RESHOW), LRESULT(c.reshow)) << c.which << " " << c.ms;
  }
  AddTool(1, RECT{0, 0, 50, 50}, "one");
  MoveTo(10, 10);
  Step(20);
  EXPECT_TRUE(IsWindowVisible(tip));
}

TEST_F(RelayedTip, CallbackTextIsAskedEachTimeUntilTheWindowSaysKeepIt) {
  int asked = 0;
  text = [&](UINT_PTR id) { return "tool " + std::to_string(id) + " #" + std::to_string(++asked); };
  AddTool(1, RECT{0, 0, 50, 50}, LPSTR_TEXTCALLBACK, 4242);
  auto showAndHide = [&] {
    MoveTo(10, 10);
    Step(500);
    std::string shown = IsWindowVisible(tip) ? GetWindowText(tip) : "(hidden)";
    MoveTo(90, 90);
    return shown;
  };
  EXPECT_EQ(showAndHide(), "tool 1 #1");
  EXPECT_EQ(lastParam, 4242);
  EXPECT_EQ(showAndHide(), "tool 1 #2");
  EXPECT_EQ(TipText(), "tool 1 #3");  // reading the text asks too
  keep = true;
  EXPECT_EQ(showAndHide(), "tool 1 #4");
  EXPECT_EQ(showAndHide(), "tool 1 #4");  // kept: not asked again
  EXPECT_EQ(asked, 4);
  // An empty answer shows nothing.
  keep = false;
  TOOLINFO ti;
  ti.hwnd = area;
  ti.uId = 1;
  ti.lpszText = LPSTR_TEXTCALLBACK;
  SendMessage(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
  text = [](UINT_PTR) { return std::string(); };
  EXPECT_EQ(showAndHide(), "(hidden)");
}

TEST_F(RelayedTip, WindowMayPlaceTheTipItselfOnShow) {
  AddTool(1, RECT{0, 0, 50, 50}, "one");
  placeItself = true;
  R().handlers[area] = [this, inner = R().handlers[area]](HWND hw, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == TTN_SHOW)
      SetWindowPos(tip, 0, 300, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return inner(hw, m, w, l);
  };
  MoveTo(10, 10);
  Step(500);
  RECT r;
  GetWindowRect(tip, r);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 400);
}

TEST_F(RelayedTip, MaximumWidthBreaksLinesAndWraps) {
  AddTool(1, RECT{0, 0, 50, 50}, "alpha\rbeta");
  auto shownSize = [&] {
    MoveTo(10, 10);
    Step(500);
    RECT r;
    GetWindowRect(tip, r);
    MoveTo(90, 90);
    return SIZE{r.Width(), r.Height()};
  };
  EXPECT_EQ(SendMessage(tip, TTM_GETMAXTIPWIDTH), -1);
  SIZE oneLine = shownSize();
  EXPECT_EQ(SendMessage(tip, TTM_SETMAXTIPWIDTH, 0, 300), -1);
  SIZE twoLines = shownSize();
  int lineHeight = oneLine.cy - 4;  // 2-pixel margins above and below
  EXPECT_EQ(twoLines.cy, 2 * lineHeight + 4);
  EXPECT_LT(twoLines.cx, oneLine.cx);
  // A narrow maximum wraps between words.
  TOOLINFO ti;
  ti.hwnd = area;
  ti.uId = 1;
  ti.lpszText = "one two three four";
  SendMessage(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
  SendMessage(tip, TTM_SETMAXTIPWIDTH, 0, 40);
  SIZE wrapped = shownSize();
  EXPECT_LE(wrapped.cx, 40 + 8);
  EXPECT_GE(wrapped.cy, 3 * lineHeight + 4);
}

TEST_F(ToolTip, CreateToolTipShowsCarriageReturnsAsLines) {
  HWND top = Top(10, 10, 300, 200);
  HWND button = Make("BUTTON", top, 1, BS_PUSHBUTTON, "OK", 20, 20, 60, 24);
  HWND tip = CreateToolTip(button, KO("첫째 줄\r둘째 줄"));
  POINT p{10, 10};
  ClientToScreen(button, p);
  headless::MouseMove(p);
  headless::RunUntilIdle();
  headless::AdvanceTime(500);
  headless::RunUntilIdle();
  ASSERT_TRUE(IsWindowVisible(tip));
  UpdateWindow(tip);
  gdi::Image img = headless::WindowImage(tip);
  // Text pixels in both halves of the tip, inside its 1-pixel frame.
  const std::uint32_t back = gdi::ToPixel(gdi::GetSysColor(gdi::COLOR_INFOBK));
  auto inked = [&](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 1; x < img.width - 1; ++x) n += (img.At(x, y) & 0xFFFFFF) != back;
    return n;
  };
  EXPECT_GT(inked(1, img.height / 2), 0);
  EXPECT_GT(inked(img.height / 2, img.height - 1), 0);
  EXPECT_GT(img.height, 2 * 12);
}

}  // namespace
}  // namespace kv::win::testing
