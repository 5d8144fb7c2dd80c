// SCROLLBAR and windows' own bars: range and position through the functions and messages, clamping, what
// the parent hears for each part of the bar and for keys (the bar never moves itself), thumb dragging, the
// refused SetScrollInfo, and a destroyed bar. Not covered: pixels, drawing of frame scroll bars.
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
  LPARAM me = static_cast<LPARAM>(sb);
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
  LPARAM me = static_cast<LPARAM>(sb);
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

}  // namespace
}  // namespace kv::win::testing
