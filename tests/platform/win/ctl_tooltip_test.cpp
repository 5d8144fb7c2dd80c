// Tool tips: CREATETOOLTIP's tip over a window shows after the pointer rests, hides when it leaves, on a
// press and after the auto-pop time; tools added, updated, read and removed by message; the watched window
// gets its procedure back. Not covered: pixels, TTM_RELAYEVENT.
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
  ASSERT_NE(tip, 0u);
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

}  // namespace
}  // namespace kv::win::testing
