// The kit's MDI frame and children on the seam: the frame's client shows the shipped wallpaper, a cascade
// of two children draws only the active one's caption active, and closing a child ends its object.
#include "classes_fixture.h"
#include "golden_png.h"
#include "platform/win/mdi.h"
#include "platform/win/res.h"
#include "source/classes/bitmap.h"
#include "source/classes/stock/gdiobjects.h"
#include "source/classes/stock/mdi.h"
#include "source/classes/stock/menu.h"
#include "source/classes/stock/meter.h"
#include "platform/xbase/dates.h"

namespace kv::classes {
namespace {

using namespace kv::win;

// Each test runs on the classes fixture with the program's resource file loaded and made current,
// so named bitmaps, icons and cursors such as the wallpaper, the icon and the hand cursor resolve
// from it.
class MdiClassesTest : public testing::ClassesTest {
 protected:
  // The base fixture is set up first; a failed load stops the test with the loader's error text
  // before an empty handle could be made current.
  void SetUp() override {
    ClassesTest::SetUp();
    std::string error;
    res_ = LoadResourceFile(std::string(KV_BIN_DIR) + "/korvex.res", &error);
    ASSERT_NE(res_, HINSTANCE{}) << error;
    SetCurrentResources(res_);
  }
  // The resource module is freed before the base fixture is torn down, the reverse of SetUp's
  // order.
  void TearDown() override {
    FreeResourceModule(res_);
    ClassesTest::TearDown();
  }
  // A child of the frame, as the database windows open.
  static std::shared_ptr<TMdiChild> Child(const std::shared_ptr<TMdiFrame>& frame, const char* title) {
    // Only owner, right, bottom and title are set; every other argument keeps its default.
    TMdiChild::Args ca;
    ca.oWnd = frame, ca.nRight = 199, ca.nBottom = 149, ca.cTitle = title;
    return TMdiChild::New(ca);
  }
  HINSTANCE res_{};
};

// The frame is shown before the children exist, and RunUntilIdle lets the cascade's messages
// settle before the active child is read; the child made last is expected to be active.
TEST_F(MdiClassesTest, ACascadeShowsTheWallpaperAndOnlyTheActiveChildsCaptionActive) {
  TMdiFrame::Args fa;
  fa.nRight = 479, fa.nBottom = 359, fa.cTitle = "Korvex";
  auto frame = TMdiFrame::New(fa);
  frame->oWndClient->SetWall("BACKLOGO");
  ASSERT_TRUE(frame->oWndClient->oWall && frame->oWndClient->oWall->hBitmap) << "BACKLOGO is in the resource file";
  ShowWindow(frame->hWnd, SW_SHOWNORMAL);
  TMdiChild::Args ca;
  ca.oWnd = frame, ca.nRight = 199, ca.nBottom = 149;
  ca.cTitle = "One";
  auto one = TMdiChild::New(ca);
  ca.cTitle = "Two";
  auto two = TMdiChild::New(ca);
  frame->Cascade();
  headless::RunUntilIdle();
  EXPECT_EQ(frame->GetActive(), two);

  gdi::Image img = headless::WindowImage(frame->hWnd);
  RECT fr, r1, r2;
  GetWindowRect(frame->hWnd, fr);
  GetWindowRect(one->hWnd, r1);
  GetWindowRect(two->hWnd, r2);
  // A row just inside each caption, three pixels below the sizing frame, sampled eight pixels in
  // from the child's right edge; subtracting the frame's origin turns screen coordinates into the
  // frame image's.
  int capY = GetSystemMetrics(SM_CYFRAME) + 3;
  auto at = [&](const RECT& r) { return gdi::ToColor(img.At(r.right - fr.left - 8, r.top - fr.top + capY)); };
  EXPECT_EQ(at(r2), gdi::GetSysColor(gdi::COLOR_ACTIVECAPTION));
  EXPECT_EQ(at(r1), gdi::GetSysColor(gdi::COLOR_INACTIVECAPTION));
  // The wallpaper, tiled from the client area's origin, in the bottom-left corner the children leave free.
  RECT cr = frame->oWndClient->GetCliRect();
  POINT origin{0, 0};
  ClientToScreen(frame->oWndClient->hWnd, origin);
  gdi::Image tile = gdi::GetBitmapImage(frame->oWndClient->oWall->hBitmap);
  // A point three pixels in from the left and three up from the client's bottom; because the
  // wallpaper tiles from the client origin, the matching tile pixel is the coordinate modulo the
  // tile size, e.g. y 297 on a 64-row tile is row 41.
  int x = 3, y = cr.bottom - 3;
  EXPECT_EQ(img.At(origin.x - fr.left + x, origin.y - fr.top + y), tile.At(x % tile.width, y % tile.height))
      << "a point the children leave free shows the wallpaper";
  kv::testing::ExpectMatchesGolden(img, "classes-mdi-cascade.png", 48, 600);
  auto icon = TIcon::New("Korvex");
  EXPECT_EQ(NBMPWIDTH(icon->hIcon), 32) << "the program's icon is in the resource file";
  EXPECT_NE(TCursor::New("Hand")->hCursor, win::LoadCursor(0, IDC_HAND)) << "the resource's own hand cursor";

  // The test drops its own reference before sending WM_MDIDESTROY, so the weak pointer expiring
  // shows the child's end released the last one; the handle is saved first because the reset loses
  // access to it.
  std::weak_ptr<TWindow> gone = two;
  HWND h2 = two->hWnd;
  two.reset();
  SendMessage(frame->oWndClient->hWnd, WM_MDIDESTROY, ToWParam(h2));
  EXPECT_TRUE(gone.expired()) << "the child's end frees its object";
  EXPECT_EQ(frame->GetActive(), one);
}

TEST_F(MdiClassesTest, AMinimizedChildPaintsItsIconInItsCaptionBar) {
  TMdiFrame::Args fa;
  fa.nRight = 479, fa.nBottom = 359, fa.cTitle = "Korvex";
  auto frame = TMdiFrame::New(fa);
  frame->oWndClient->SetWall("BACKLOGO");
  ShowWindow(frame->hWnd, SW_SHOWNORMAL);
  TMdiChild::Args ca;
  ca.oWnd = frame, ca.nRight = 199, ca.nBottom = 149, ca.cTitle = "Sales";
  auto child = TMdiChild::New(ca);
  // Counts the child's paint calls; it is zeroed after the first idle run so only paints after
  // Minimize are counted.
  COLORREF painted = 0;
  child->bPainted = [&](HDC, TWindow&) { return ++painted, Reply(); };
  headless::RunUntilIdle();
  painted = 0;
  child->Minimize();
  headless::RunUntilIdle();
  ASSERT_TRUE(IsIconic(child->hWnd));
  RECT wr, cr = child->GetCliRect();
  GetWindowRect(child->hWnd, wr);
  int frameW = GetSystemMetrics(SM_CXFRAME);
  EXPECT_EQ(cr.right, cr.bottom) << "a square";
  // The minimized client is a square whose side is the minimized height less two frame widths and
  // two more pixels.
  EXPECT_EQ(cr.bottom, GetSystemMetrics(SM_CYMINIMIZED) - 2 * frameW - 2);
  EXPECT_EQ(painted, 0u) << "a minimized window paints its icon only";
  // The icon's pixels stand in the square; the program's icon when the window has none.
  auto icon = TIcon::New("Korvex");
  ASSERT_TRUE(icon->hIcon);
  gdi::Image img = headless::WindowImage(child->hWnd);
  // The square starts one pixel past the frame width; the loop sets differs if any pixel in it is
  // neither caption colour.
  int box = frameW + 1;
  bool differs = false;
  for (int y = box; y < box + cr.bottom; ++y)
    for (int x = box; x < box + cr.right; ++x)
      differs |= gdi::ToColor(img.At(x, y)) != gdi::GetSysColor(gdi::COLOR_INACTIVECAPTION) &&
                 gdi::ToColor(img.At(x, y)) != gdi::GetSysColor(gdi::COLOR_ACTIVECAPTION);
  EXPECT_TRUE(differs) << "the icon, not the caption's colour";
  headless::DumpPng(frame->hWnd, "minimized_child.png");
  child->Restore();
  headless::RunUntilIdle();
  // cr was taken while minimized, so this checks the square had a nonzero size; the restored size
  // is read afresh below.
  EXPECT_GT(cr.right, 0);
  EXPECT_GT(child->GetCliRect().bottom, 100) << "restored, the whole client area again";
  EXPECT_GT(painted, 0u);
}

// The frame given the focus (a window that was in front of it went) hands it on to its active child, which
// has the keys; with no child, or the child minimized, the frame keeps it.
TEST_F(MdiClassesTest, TheFrameHandsTheFocusOnToItsActiveChild) {
  TMdiFrame::Args fa;
  fa.nRight = 399, fa.nBottom = 299, fa.cTitle = "Korvex";
  auto frame = TMdiFrame::New(fa);
  ShowWindow(frame->hWnd, SW_SHOWNORMAL);
  headless::RunUntilIdle();
  // Clearing the focus first makes the second SetFocus a real change, so the frame gets its focus
  // message and can hand it on; the focus is read only after idle.
  auto focusOnFrame = [&] {
    SetFocus(HWND{});
    SetFocus(frame->hWnd);
    headless::RunUntilIdle();
    return GetFocus();
  };
  EXPECT_EQ(focusOnFrame(), frame->hWnd) << "no child";
  TMdiChild::Args ca;
  ca.oWnd = frame, ca.nRight = 199, ca.nBottom = 149, ca.cTitle = "One";
  auto one = TMdiChild::New(ca);
  headless::RunUntilIdle();
  EXPECT_EQ(focusOnFrame(), one->hWnd) << "an active child";
  one->Minimize();
  headless::RunUntilIdle();
  EXPECT_EQ(focusOnFrame(), frame->hWnd) << "a minimized child";
}

TEST_F(MdiClassesTest, TheLoopOfAFrameTakesTheMdiKeys) {
  TMdiFrame::Args fa;
  fa.nRight = 399, fa.nBottom = 299, fa.cTitle = "Korvex";
  auto frame = TMdiFrame::New(fa);
  auto one = Child(frame, "One");
  auto two = Child(frame, "Two");
  PWindow activeAfterF6, activeAfterF4;
  int step = 0;
  // Each idle call performs one step of the frame's loop and returns true; the fourth call returns
  // false. Ctrl+F6 moves from Two to One, Ctrl+F4 closes One leaving Two, and End makes Activate
  // return, after which the closed child holds no handle.
  headless::OnIdle([&] {
    switch (step++) {
      case 0: headless::PressKeyWith(VK_CONTROL, VK_F6); break;
      case 1:
        activeAfterF6 = frame->GetActive();
        headless::PressKeyWith(VK_CONTROL, VK_F4);
        break;
      case 2:
        activeAfterF4 = frame->GetActive();
        frame->End();
        break;
      default: return false;
    }
    return true;
  });
  frame->Activate("NORMAL");
  EXPECT_EQ(activeAfterF6, one) << "Ctrl+F6 moves to the next child";
  EXPECT_EQ(activeAfterF4, two) << "Ctrl+F4 closed the active one";
  EXPECT_EQ(one->hWnd, HWND{});
}

TEST_F(MdiClassesTest, TheWindowListOfTheMenuActivatesTheChildChosen) {
  // The nested MENUBEGIN after the Windows item makes Cascade an item of its submenu, and that
  // submenu's handle becomes the frame's window menu, where the child list is added.
  ResetMenuBuilder();
  int cascaded = 0;
  PMenu bar = MENUBEGIN();
  TMenuItem::Args a;
  a.cPrompt = "&Windows";
  PMenuItem windows = MENUADDITEM(a);
  MENUBEGIN();
  a.cPrompt = "&Cascade";
  a.bAction = [&](TMenuItem&) { ++cascaded; };
  PMenuItem cascade = MENUADDITEM(a);
  MENUEND();
  MENUEND();
  TMdiFrame::Args fa;
  fa.nRight = 399, fa.nBottom = 299, fa.cTitle = "Korvex", fa.oMenu = bar;
  fa.hWindowMenu = windows->oSubMenu->hMenu;
  auto frame = TMdiFrame::New(fa);
  auto one = Child(frame, "One");
  auto two = Child(frame, "Two");
  headless::RunUntilIdle();
  ASSERT_EQ(frame->GetActive().get(), two.get());
  // The list's first entry, as the menu sends it when the user picks "1 One".
  SendMessage(frame->hWnd, WM_COMMAND, 1000, 0);
  EXPECT_EQ(frame->GetActive().get(), one.get()) << "the child picked in the window list";
  // The item's own id reaches its action once, and the active child is left as picked.
  SendMessage(frame->hWnd, WM_COMMAND, static_cast<WPARAM>(cascade->nId), 0);
  EXPECT_EQ(cascaded, 1) << "the menu's own items still run";
  EXPECT_EQ(frame->GetActive().get(), one.get());
  frame->End();
  bar->End();
}

// Where a bar's edge lies in the frame's client area.
int EdgeIn(HWND frame, HWND bar, bool lBottom) {
  RECT r;
  GetWindowRect(bar, r);
  POINT p{r.left, lBottom ? r.bottom : r.top};
  ScreenToClient(frame, p);
  return p.y;
}

TEST_F(MdiClassesTest, TheClientEndsAboveTheMessageBarAndFollowsTheFrame) {
  TMdiFrame::Args fa;
  fa.nRight = 479, fa.nBottom = 359, fa.cTitle = "Korvex";
  auto frame = TMdiFrame::New(fa);
  ShowWindow(frame->hWnd, SW_SHOWNORMAL);
  auto bar = TMsgBar::New(frame, "Ready", nullptr, true, true, true);
  TMdiChild::Args ca;
  ca.oWnd = frame, ca.cTitle = "Table";
  auto child = TMdiChild::New(ca);
  child->Maximize();
  // The frame is grown and then shrunk, and the layout is checked after each move once its
  // messages are handled.
  for (SIZE size : {SIZE{480, 360}, SIZE{640, 500}, SIZE{300, 200}}) {
    MoveWindow(frame->hWnd, 0, 0, size.cx, size.cy, true);
    headless::RunUntilIdle();
    const RECT fc = frame->GetCliRect();
    const int barTop = EdgeIn(frame->hWnd, bar->hWnd, false);
    EXPECT_EQ(EdgeIn(frame->hWnd, bar->hWnd, true), fc.Height()) << "the bar keeps to the bottom";
    EXPECT_EQ(EdgeIn(frame->hWnd, frame->oWndClient->hWnd, false), 0);
    EXPECT_EQ(EdgeIn(frame->hWnd, frame->oWndClient->hWnd, true), barTop) << "the client ends where the bar begins";
    RECT cw;
    GetWindowRect(frame->oWndClient->hWnd, cw);
    EXPECT_EQ(cw.Width(), fc.Width());
    // A maximized child's frame lies outside the client (clipped); its client area ends above the bar.
    POINT end{0, child->GetCliRect().Height()};
    ClientToScreen(child->hWnd, end);
    ScreenToClient(frame->hWnd, end);
    EXPECT_LE(end.y, barTop) << "a maximized child's contents stay above the bar";
  }
  // A tool bar at the top pushes the client down.
  TWindow::Args ta;
  ta.nTop = 0, ta.nLeft = 0, ta.nBottom = 29, ta.nRight = 299, ta.lPixel = true, ta.oWnd = frame;
  ta.nStyle = WS_CHILD | WS_VISIBLE;
  // A window whose bottom is 29 is set as the frame's bar; ReSize lays the client out again, which
  // is expected to start at 30.
  frame->oBar = TWindow::New(ta);
  frame->ReSize();
  EXPECT_EQ(EdgeIn(frame->hWnd, frame->oWndClient->hWnd, false), 30);

  // The items: keyboard state, date and clock, right-aligned and never over the message.
  const std::vector<std::string> items = bar->ItemTexts();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[3], xbase::DTOC(xbase::DATE()));
  ASSERT_EQ(items[4].size(), 8u);
  EXPECT_EQ(items[4][2], ':');
  const std::vector<RECT> boxes = bar->ItemRects();
  ASSERT_EQ(boxes.size(), 5u);
  for (size_t i = 1; i < boxes.size(); ++i) EXPECT_LT(boxes[i - 1].right, boxes[i].left);
  EXPECT_LE(boxes.back().right, bar->GetCliRect().right);
  frame->End();
}

}  // namespace
}  // namespace kv::classes
