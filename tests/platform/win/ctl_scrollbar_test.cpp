// SCROLLBAR and windows' own bars: range and position through the functions and messages, clamping, what
// the parent hears for each part of the bar and for keys (the bar never moves itself), auto-repeat on the
// headless clock, thumb dragging on both kinds of bar, disabled arrows (input and their grey glyph), the
// refused SetScrollInfo, a destroyed bar, a window's own bar hidden by an empty range, and the edit's bar kept.
#include "ctl_fixture.h"

namespace kv::win::testing {
namespace {

using ScrollBar = CtlTest;

TEST_F(ScrollBar, RangeAndPositionClampForBothKinds) {
  HWND top = Top(10, 10, 300, 300, WS_OVERLAPPED | WS_VISIBLE | WS_VSCROLL);
  HWND sb = Make("SCROLLBAR", top, 1, SBS_VERT, "", 10, 10, 16, 150);
  for (auto [h, bar] : {std::pair{sb, int(SB_CTL)}, std::pair{top, int(SB_VERT)}}) {
    EXPECT_TRUE(SetScrollRange(h, bar, 10, 50, false));
    EXPECT_EQ(SetScrollPos(h, bar, 99, false), 10);  // answers the old position; clamps the new one
    EXPECT_EQ(GetScrollPos(h, bar), 50);
    SetScrollPos(h, bar, -3, false);
    EXPECT_EQ(GetScrollPos(h, bar), 10);
    int lo = 0, hi = 0;
    EXPECT_TRUE(GetScrollRange(h, bar, &lo, &hi));
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 50);
  }
  SCROLLINFO si;
  EXPECT_EQ(SetScrollInfo(top, SB_VERT, &si, true), 0);
}

TEST_F(ScrollBar, PartsAndKeysTellTheParent) {
  HWND top = Top(10, 10, 300, 300);
  HWND sb = Make("SCROLLBAR", top, 1, SBS_VERT, "", 10, 10, 16, 160);
  SetScrollRange(sb, SB_CTL, 0, 100, false);
  SetScrollPos(sb, SB_CTL, 50, false);
  Watch({WM_VSCROLL});
  auto click = [&](int y) {
    SendMessage(sb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, y));
    SendMessage(sb, WM_LBUTTONUP, 0, MAKELPARAM(8, y));
  };
  LPARAM me = ToLParam(sb);
  click(2);    // upper arrow
  click(157);  // lower arrow
  click(20);   // trough above the thumb
  click(140);  // trough below it
  SendMessage(sb, WM_KEYDOWN, VK_END);
  EXPECT_MESSAGES((std::vector<Rec>{
      {top, WM_VSCROLL, SB_LINEUP, me, true},   {top, WM_VSCROLL, SB_ENDSCROLL, me, true},
      {top, WM_VSCROLL, SB_LINEDOWN, me, true}, {top, WM_VSCROLL, SB_ENDSCROLL, me, true},
      {top, WM_VSCROLL, SB_PAGEUP, me, true},   {top, WM_VSCROLL, SB_ENDSCROLL, me, true},
      {top, WM_VSCROLL, SB_PAGEDOWN, me, true}, {top, WM_VSCROLL, SB_ENDSCROLL, me, true},
      {top, WM_VSCROLL, SB_BOTTOM, me, true},   {top, WM_VSCROLL, SB_ENDSCROLL, me, true},
  }));
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 50);  // nobody moved it
}

TEST_F(ScrollBar, DraggingTheThumbTracksThenSetsThePosition) {
  HWND top = Top(10, 10, 300, 300);
  HWND sb = Make("SCROLLBAR", top, 1, SBS_HORZ, "", 10, 10, 216, 16);
  SetScrollRange(sb, SB_CTL, 0, 100, false);
  SetScrollPos(sb, SB_CTL, 0, false);
  // Arrows 16 wide, thumb 16 wide: the thumb starts at 16 and has 168 pixels to travel for 100 steps.
  Watch({WM_HSCROLL});
  SendMessage(sb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 8));
  SendMessage(sb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20 + 84, 8));
  SendMessage(sb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(500, 8));
  SendMessage(sb, WM_LBUTTONUP, 0, MAKELPARAM(500, 8));
  LPARAM me = ToLParam(sb);
  EXPECT_MESSAGES((std::vector<Rec>{
      {top, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 50), me, true},
      {top, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 100), me, true},
      {top, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 100), me, true},
      {top, WM_HSCROLL, SB_ENDSCROLL, me, true},
  }));
}

TEST_F(ScrollBar, PressOnAWindowsOwnBarTellsTheWindow) {
  HWND top = Top(10, 10, 300, 300, WS_OVERLAPPED | WS_VISIBLE | WS_VSCROLL);
  SetScrollRange(top, SB_VERT, 0, 100, true);
  SetScrollPos(top, SB_VERT, 0, true);
  RECT client;
  GetClientRect(top, client);
  int w = GetSystemMetrics(SM_CXVSCROLL);
  auto press = [&](int y) {
    POINT p{client.right + w / 2, y};
    ClientToScreen(top, p);
    headless::Click(p);
    headless::RunUntilIdle();
  };
  Watch({WM_VSCROLL});
  press(2);                   // upper arrow
  press(client.bottom - 2);   // lower arrow
  press(client.bottom / 2);   // trough below the thumb (at the top)
  EXPECT_MESSAGES((std::vector<Rec>{
      {top, WM_VSCROLL, SB_LINEUP, 0, true},   {top, WM_VSCROLL, SB_ENDSCROLL, 0, true},
      {top, WM_VSCROLL, SB_LINEDOWN, 0, true}, {top, WM_VSCROLL, SB_ENDSCROLL, 0, true},
      {top, WM_VSCROLL, SB_PAGEDOWN, 0, true}, {top, WM_VSCROLL, SB_ENDSCROLL, 0, true},
  }));
}

TEST_F(ScrollBar, DestroyedBarAnswersZero) {
  HWND top = Top();
  HWND sb = Make("SCROLLBAR", top, 1, SBS_VERT, "", 10, 10, 16, 100);
  SetScrollRange(sb, SB_CTL, 0, 10, false);
  SetScrollPos(sb, SB_CTL, 5, false);
  DestroyWindow(sb);
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 0);
  EXPECT_EQ(SetScrollPos(sb, SB_CTL, 3, false), 0);
  EXPECT_FALSE(SetScrollRange(sb, SB_CTL, 0, 5, false));
  EXPECT_FALSE(GetScrollRange(sb, SB_CTL, nullptr, nullptr));
  EXPECT_EQ(GetScrollPos(sb, SB_VERT), 0);
}

// What the owner hears, with the tick it heard it at.
struct Heard {
  WPARAM code;
  DWORD tick;
  bool operator==(const Heard&) const = default;
};
inline void PrintTo(const Heard& h, std::ostream* os) { *os << "{" << h.code << " @" << h.tick << "}"; }

class ScrollRepeat : public CtlTest {
 protected:
  // Records every WM_VSCROLL/WM_HSCROLL `owner` gets; `onCode` may answer it (move the position).
  void Listen(HWND owner, std::function<void(WPARAM)> onCode = {}) {
    R().handlers[owner] = [this, onCode](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
      if (m != WM_VSCROLL && m != WM_HSCROLL) return std::nullopt;
      heard.push_back(Heard{w, GetTickCount()});
      if (onCode) onCode(w);
      return 0;
    };
  }
  // The left button goes down at `screen` and stays down until the clock reaches `releaseTick`.
  static void HoldUntil(POINT screen, DWORD releaseTick) {
    InjectMouseMove(screen);
    InjectMouseButton(MouseButton::Left, true, screen);
    headless::OnIdle([screen, releaseTick] {
      if (GetTickCount() < releaseTick) return false;
      InjectMouseButton(MouseButton::Left, false, screen);
      headless::ClearIdleScripts();
      return true;
    });
  }
  static void Step(DWORD ms) {
    headless::AdvanceTime(ms);
    headless::RunUntilIdle();
  }
  std::vector<Heard> heard;
};

TEST_F(ScrollRepeat, HeldArrowRepeatsOnlyWhileThePointerStaysOnIt) {
  HWND top = Top(10, 10, 300, 300);
  HWND sb = Make("SCROLLBAR", top, 1, SBS_VERT, "", 10, 10, 16, 160);
  Listen(top);
  SendMessage(sb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 150));  // the lower arrow
  Step(199);  // not yet: the first repeat waits 200 ms
  Step(1);    // 200
  Step(50);   // 250
  SendMessage(sb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 150));  // off the bar sideways
  Step(50);   // 300: nothing
  Step(50);   // 350: nothing
  SendMessage(sb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, 150));   // back on the arrow
  Step(50);   // 400
  SendMessage(sb, WM_LBUTTONUP, 0, MAKELPARAM(8, 150));
  Step(500);  // released: nothing more
  EXPECT_EQ(heard, (std::vector<Heard>{{SB_LINEDOWN, 0},
                                       {SB_LINEDOWN, 200},
                                       {SB_LINEDOWN, 250},
                                       {SB_LINEDOWN, 400},
                                       {SB_ENDSCROLL, 400}}));
}

// A program that subclasses the bar and answers every WM_TIMER itself (as the window classes do for their
// own timers) does not stop the repeat.
WNDPROC gBarProc = nullptr;
LRESULT EatsTimers(HWND h, UINT m, WPARAM w, LPARAM l) {
  return m == WM_TIMER ? 0 : CallWindowProc(gBarProc, h, m, w, l);
}

TEST_F(ScrollRepeat, RepeatSurvivesASubclassThatAnswersTimers) {
  HWND top = Top(10, 10, 300, 300);
  HWND sb = Make("SCROLLBAR", top, 1, SBS_VERT, "", 10, 10, 16, 160);
  gBarProc = SetWindowProc(sb, EatsTimers);
  Listen(top);
  SendMessage(sb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 2));  // the upper arrow
  Step(200);
  Step(50);
  SendMessage(sb, WM_LBUTTONUP, 0, MAKELPARAM(8, 2));
  EXPECT_EQ(heard, (std::vector<Heard>{{SB_LINEUP, 0}, {SB_LINEUP, 200}, {SB_LINEUP, 250}, {SB_ENDSCROLL, 250}}));
}

TEST_F(ScrollRepeat, HeldTroughPagesUntilTheThumbReachesThePointer) {
  HWND top = Top(10, 10, 300, 300);
  HWND sb = Make("SCROLLBAR", top, 1, SBS_VERT, "", 10, 10, 16, 160);
  SetScrollRange(sb, SB_CTL, 0, 100, false);
  Listen(top, [&](WPARAM code) {
    if (code == SB_PAGEDOWN) SetScrollPos(sb, SB_CTL, GetScrollPos(sb, SB_CTL) + 10, true);
  });
  // Arrows and thumb 16 pixels each: the thumb starts at 16 + pos * 112 / 100. A press at 100 pages until
  // the thumb covers 100, which it first does at position 70 (thumb 94..109).
  SendMessage(sb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 100));
  Step(200);
  for (int i = 0; i < 10; ++i) Step(50);
  SendMessage(sb, WM_LBUTTONUP, 0, MAKELPARAM(8, 100));
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 70);
  std::vector<Heard> want;
  for (DWORD t : {0u, 200u, 250u, 300u, 350u, 400u, 450u}) want.push_back({SB_PAGEDOWN, t});
  want.push_back({SB_ENDSCROLL, 700});
  EXPECT_EQ(heard, want);
}

TEST_F(ScrollRepeat, WindowsOwnBarRepeatsWhileHeld) {
  HWND top = Top(10, 10, 300, 300, WS_OVERLAPPED | WS_VISIBLE | WS_VSCROLL);
  SetScrollRange(top, SB_VERT, 0, 100, false);
  Listen(top);
  RECT client;
  GetClientRect(top, client);
  POINT lowerArrow{client.right + GetSystemMetrics(SM_CXVSCROLL) / 2, client.bottom - 2};
  ClientToScreen(top, lowerArrow);
  HoldUntil(lowerArrow, 300);
  headless::RunUntilIdle();
  EXPECT_EQ(heard, (std::vector<Heard>{{SB_LINEDOWN, 0},
                                       {SB_LINEDOWN, 200},
                                       {SB_LINEDOWN, 250},
                                       {SB_LINEDOWN, 300},
                                       {SB_ENDSCROLL, 300}}));
  heard.clear();
  Step(1000);  // the loop's timer went with it
  EXPECT_TRUE(heard.empty());
}

TEST_F(ScrollRepeat, DraggingTheThumbOfAWindowsOwnBars) {
  HWND top = Top(10, 10, 300, 300, WS_OVERLAPPED | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL);
  std::vector<std::pair<UINT, WPARAM>> told;
  R().handlers[top] = [&](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (m != WM_VSCROLL && m != WM_HSCROLL) return std::nullopt;
    EXPECT_EQ(l, 0);  // the window's own bar
    told.push_back({m, w});
    return 0;
  };
  RECT client;
  GetClientRect(top, client);
  for (bool vertical : {true, false}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    int bar = vertical ? SB_VERT : SB_HORZ;
    UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
    SetScrollRange(top, bar, 0, 100, false);
    int thick = GetSystemMetrics(vertical ? SM_CXVSCROLL : SM_CYHSCROLL);
    int length = vertical ? client.bottom : client.right;
    int room = length - 3 * thick;  // the thumb's travel: the bar less two arrows and the thumb
    auto at = [&](int along) {
      POINT p = vertical ? POINT{client.right + thick / 2, along} : POINT{along, client.bottom + thick / 2};
      ClientToScreen(top, p);
      return p;
    };
    int grab = thick + 4;  // on the thumb, 4 pixels past its start
    InjectMouseMove(at(grab));
    InjectMouseButton(MouseButton::Left, true, at(grab));
    InjectMouseMove(at(grab + room / 2));
    InjectMouseMove(at(grab + room / 2));  // no change: nothing told
    InjectMouseMove(at(length + 50));
    InjectMouseMove(at(grab));
    InjectMouseButton(MouseButton::Left, false, at(grab));
    told.clear();
    headless::RunUntilIdle();
    int mid = room / 2 * 100 / room;
    EXPECT_EQ(told, (std::vector<std::pair<UINT, WPARAM>>{{msg, MAKEWPARAM(SB_THUMBTRACK, mid)},
                                                          {msg, MAKEWPARAM(SB_THUMBTRACK, 100)},
                                                          {msg, MAKEWPARAM(SB_THUMBTRACK, 0)},
                                                          {msg, MAKEWPARAM(SB_THUMBPOSITION, 0)},
                                                          {msg, SB_ENDSCROLL}}));
    EXPECT_EQ(GetCapture(), nullptr);
    headless::AdvanceTime(1000);  // well apart: the next press is not a double click
  }
}

TEST_F(ScrollRepeat, OwnerDestroyedWhileHoldingEndsTheLoop) {
  HWND top = Top(10, 10, 300, 300, WS_OVERLAPPED | WS_VISIBLE | WS_VSCROLL);
  SetScrollRange(top, SB_VERT, 0, 100, false);
  Listen(top, [&](WPARAM code) {
    if (code == SB_LINEDOWN && GetTickCount() >= 250) DestroyWindow(top);
  });
  RECT client;
  GetClientRect(top, client);
  POINT lowerArrow{client.right + GetSystemMetrics(SM_CXVSCROLL) / 2, client.bottom - 2};
  ClientToScreen(top, lowerArrow);
  HoldUntil(lowerArrow, 10000);
  headless::RunUntilIdle();
  EXPECT_FALSE(IsWindow(top));
  EXPECT_EQ(heard.size(), 3u);  // 0, 200, 250: then the window is gone and nothing more is sent
  headless::ClearIdleScripts();
}

TEST_F(ScrollBar, DisabledArrowsIgnorePressesAndAreDrawnGrey) {
  HWND top = Top(10, 10, 300, 300, WS_OVERLAPPED | WS_VISIBLE | WS_VSCROLL);
  HWND sb = Make("SCROLLBAR", top, 1, SBS_VERT, "", 10, 10, 16, 160);
  EXPECT_TRUE(EnableScrollBar(sb, SB_CTL, ESB_DISABLE_UP));
  EXPECT_FALSE(EnableScrollBar(sb, SB_CTL, ESB_DISABLE_UP));  // nothing changed
  EXPECT_TRUE(EnableScrollBar(top, SB_BOTH, ESB_DISABLE_DOWN));
  UpdateWindow(top);
  // The glyph's middle pixel in each 16 x 16 arrow box.
  gdi::Image img = headless::WindowImage(sb);
  const std::uint32_t text = gdi::ToPixel(gdi::GetSysColor(gdi::COLOR_BTNTEXT));
  const std::uint32_t grey = gdi::ToPixel(gdi::GetSysColor(gdi::COLOR_GRAYTEXT));
  EXPECT_EQ(img.At(8, 8) & 0xFFFFFF, grey);
  EXPECT_EQ(img.At(8, 152) & 0xFFFFFF, text);

  Watch({WM_VSCROLL});
  SendMessage(sb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 2));  // the disabled upper arrow
  SendMessage(sb, WM_LBUTTONUP, 0, MAKELPARAM(8, 2));
  RECT client;
  GetClientRect(top, client);
  POINT lowerArrow{client.right + GetSystemMetrics(SM_CXVSCROLL) / 2, client.bottom - 2};
  ClientToScreen(top, lowerArrow);
  headless::Click(lowerArrow);  // the window's disabled lower arrow
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<Rec>{}));
  EXPECT_TRUE(EnableScrollBar(top, SB_VERT, ESB_ENABLE_BOTH));
  headless::Click(lowerArrow);
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<Rec>{{top, WM_VSCROLL, SB_LINEDOWN, 0, true}, {top, WM_VSCROLL, SB_ENDSCROLL, 0, true}}));
  DestroyWindow(sb);
  EXPECT_FALSE(EnableScrollBar(sb, SB_CTL, ESB_ENABLE_BOTH));
}

// A window's own bar with an empty range has nothing to scroll: it hides and its room goes to the client
// area (the window hears WM_SIZE), a press where it was lands in the client; a range brings it back with its
// thumb and its presses. The style keeps the bar's bit either way.
TEST_F(ScrollBar, AWindowsOwnBarWithAnEmptyRangeHidesAndGivesItsRoomToTheClient) {
  HWND top = Top(10, 10, 300, 300, WS_OVERLAPPED | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL);
  const int thick = GetSystemMetrics(SM_CXVSCROLL), high = GetSystemMetrics(SM_CYHSCROLL);
  RECT withBars;
  GetClientRect(top, withBars);
  POINT origin{0, 0};
  ClientToScreen(top, origin);
  // Where the vertical bar's lower arrow and trough are while it shows.
  POINT lowerArrow{origin.x + withBars.right + thick / 2, origin.y + withBars.bottom - 2};
  POINT troughMiddle{origin.x + withBars.right + thick / 2, origin.y + withBars.bottom / 2};
  struct Case {
    int min, max;
    bool shows;
  };
  bool shown = true;
  for (const Case& c : {Case{0, 100, true}, Case{0, 0, false}, Case{7, 7, false}, Case{0, 1, true}, Case{3, 2, false}}) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    Watch({WM_SIZE});
    SetScrollRange(top, SB_VERT, c.min, c.max, false);
    SetScrollRange(top, SB_HORZ, c.min, c.max, false);
    SetScrollPos(top, SB_VERT, c.min, false);
    headless::RunUntilIdle();
    RECT client;
    GetClientRect(top, client);
    EXPECT_EQ(client.right, withBars.right + (c.shows ? 0 : thick));
    EXPECT_EQ(client.bottom, withBars.bottom + (c.shows ? 0 : high));
    EXPECT_EQ(GetWindowLongPtr(top, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), LONG_PTR(WS_VSCROLL | WS_HSCROLL));
    std::vector<Rec> sized;
    if (c.shows != shown) {  // one WM_SIZE per bar that came or went, the last with the final client size
      sized.push_back({top, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom + (c.shows ? high : -high)), true});
      sized.push_back({top, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom), true});
    }
    EXPECT_MESSAGES(sized);
    shown = c.shows;

    Watch({WM_VSCROLL, WM_LBUTTONDOWN});
    headless::Click(lowerArrow);
    headless::RunUntilIdle();
    headless::AdvanceTime(1000);  // well apart: the next press is not a double click
    headless::Click(troughMiddle);
    headless::RunUntilIdle();
    headless::AdvanceTime(1000);
    if (c.shows) {
      EXPECT_MESSAGES((std::vector<Rec>{{top, WM_VSCROLL, SB_LINEDOWN, 0, true}, {top, WM_VSCROLL, SB_ENDSCROLL, 0, true},
                                        {top, WM_VSCROLL, SB_PAGEDOWN, 0, true}, {top, WM_VSCROLL, SB_ENDSCROLL, 0, true}}));
    } else {
      ASSERT_EQ(R().log.size(), 2u) << "both presses land in the client area";
      for (const Rec& r : R().log) EXPECT_EQ(r.msg, UINT(WM_LBUTTONDOWN));
    }
  }
}

// An edit control keeps its bar when its text fits (Windows' "disable no scroll"): the bar keeps its room
// and shows no thumb over its trough and grey arrows; with more lines than the view the thumb and the
// dark arrows come back.
TEST_F(ScrollBar, AnEditKeepsItsEmptyBarWithoutThumbAndWithGreyArrows) {
  HWND top = Top(10, 10, 300, 300);
  HWND e = Make("EDIT", top, 1, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER, "one line", 10, 10, 120, 100);
  const int thick = GetSystemMetrics(SM_CXVSCROLL);
  const std::uint32_t trough = gdi::ToPixel(gdi::GetSysColor(gdi::COLOR_SCROLLBAR));
  const std::uint32_t text = gdi::ToPixel(gdi::GetSysColor(gdi::COLOR_BTNTEXT));
  const std::uint32_t grey = gdi::ToPixel(gdi::GetSysColor(gdi::COLOR_GRAYTEXT));
  for (const auto& [lines, scrolls] : {std::pair{std::string("one line"), false},
                                       std::pair{std::string("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10"), true}}) {
    SCOPED_TRACE(lines);
    SetWindowText(e, lines);
    headless::RunUntilIdle();
    RECT client, frame, topFrame;
    GetClientRect(e, client);
    EXPECT_EQ(client.right, 120 - 2 - thick) << "the bar keeps its room";
    GetWindowRect(e, frame);
    GetWindowRect(top, topFrame);
    const gdi::Image img = headless::WindowImage(top);
    const int barX = frame.left - topFrame.left + 1 + client.right, barTop = frame.top - topFrame.top + 1;
    long marks = 0;  // pixels of the trough between the arrows that are not its plain colour
    for (int y = barTop + thick; y < barTop + client.bottom - thick; ++y)
      for (int x = barX; x < barX + thick; ++x) marks += (img.At(x, y) & 0xFFFFFF) != trough;
    EXPECT_EQ(marks > 0, scrolls) << marks << " pixels over the trough";
    EXPECT_EQ(img.At(barX + thick / 2, barTop + client.bottom - thick / 2) & 0xFFFFFF, scrolls ? text : grey)
        << "the lower arrow";
  }
}

}  // namespace
}  // namespace kv::win::testing
