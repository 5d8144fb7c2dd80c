// MDI: a frame with a client and children made by WM_MDICREATE; activation order and messages, the window
// list in the window menu, maximize passing from child to child, cascade and tile (dumped to PNG),
// Ctrl+F4 / Ctrl+F6, choosing a child from the window menu, closing children.
// The maximized child's system menu and buttons in the frame's menu bar (clicked, and the system menu by
// Alt+minus), the frame caption "Frame - [Child]", WM_MDISETMENU while maximized; "More Windows..." past
// nine children with its dialog answered by a script.
// Not covered: pixel-exact glyphs of the bar buttons.
#include <filesystem>

#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/mdi.h"
#include "platform/win/menu.h"
#include "golden_png.h"
#include "win_fixture.h"

namespace kv::win {
namespace {

HWND g_client = 0;

LRESULT FrameProc(HWND h, UINT msg, WPARAM w, LPARAM l) { return DefFrameProc(h, g_client, msg, w, l); }
LRESULT ChildProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  testing::RecordingProc(h, msg, w, l == 0 ? 0 : 1);  // recorded only; the child's own default follows
  return DefMDIChildProc(h, msg, w, l);
}

class MdiTest : public testing::WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    WNDCLASS wc;
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "TestFrame";
    ASSERT_NE(RegisterClass(wc), 0);
    wc.lpfnWndProc = ChildProc;
    wc.lpszClassName = "TestChild";
    wc.hbrBackground = HandleFrom<HBRUSH>(gdi::COLOR_WINDOW + 1);
    ASSERT_NE(RegisterClass(wc), 0);
    // The recording procedure must not run the plain default for the children.
    testing::R().any = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return 0; };
    bar_ = CreateMenu();
    windowMenu_ = CreatePopupMenu();
    AppendMenu(windowMenu_, MF_STRING, 50, "&Cascade");
    AppendMenu(bar_, MF_POPUP, ToWParam(windowMenu_), "&Window");
    frame_ = CreateWindowEx(0, "TestFrame", "Korvex", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, 0, 0, 0,
                            nullptr);
    ASSERT_TRUE(SetMenu(frame_, bar_));
    CLIENTCREATESTRUCT ccs{windowMenu_, 1000};
    g_client = CreateMdiClient(frame_, ccs);
    ASSERT_NE(g_client, nullptr);
  }
  void TearDown() override {
    headless::ClearIdleScripts();
    DestroyWindow(frame_);
    DestroyMenu(bar_);
    g_client = 0;
    WinTest::TearDown();
  }
  HWND Child(const char* title, DWORD style = WS_VISIBLE) {
    MDICREATESTRUCT mcs;
    mcs.szClass = "TestChild";
    mcs.szTitle = title;
    mcs.style = style;
    return HandleFrom<HWND>(SendMessage(g_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  }
  HWND Active(bool* maximized = nullptr) {
    return HandleFrom<HWND>(SendMessage(g_client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
  }
  RECT InClient(HWND c) {
    RECT r;
    GetWindowRect(c, r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(g_client, a);
    ScreenToClient(g_client, b);
    return RECT{a.x, a.y, b.x, b.y};
  }
  // A child's client area in the MDI client's coordinates, and the MDI client's whole client area.
  RECT ClientInClient(HWND c) {
    RECT r;
    GetClientRect(c, r);
    POINT a{0, 0};
    ClientToScreen(c, a);
    ScreenToClient(g_client, a);
    return RECT{a.x, a.y, a.x + r.Width(), a.y + r.Height()};
  }
  RECT WholeClient() {
    RECT r;
    GetClientRect(g_client, r);
    return r;
  }
  std::vector<std::string> WindowList() {
    std::vector<std::string> v;
    for (int i = 0; i < GetMenuItemCount(windowMenu_); ++i) {
      std::string s;
      GetMenuString(windowMenu_, static_cast<UINT>(i), s, 100, MF_BYPOSITION);
      UINT st = GetMenuState(windowMenu_, static_cast<UINT>(i), MF_BYPOSITION);
      v.push_back((st & MF_SEPARATOR) ? "-" : s + ((st & MF_CHECKED) ? " *" : ""));
    }
    return v;
  }
  std::string Png(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string("kvmdi-") + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + name))
        .string();
  }
  HWND frame_ = 0;
  HMENU bar_ = 0, windowMenu_ = 0;
};

TEST_F(MdiTest, ChildrenActivateAndFillTheWindowList) {
  HWND one = Child("One");
  Watch({WM_MDIACTIVATE});
  HWND two = Child("Two");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(GetClassName(g_client), "MDICLIENT");
  EXPECT_EQ(Active(), two);
  EXPECT_EQ(GetFocus(), two);
  EXPECT_EQ(GetDlgCtrlID(one), 1000);
  EXPECT_EQ(GetDlgCtrlID(two), 1001);
  // The old child hears its deactivation, then the new one its activation; both name (old, new).
  EXPECT_MESSAGES((std::vector<testing::Rec>{{one, WM_MDIACTIVATE, ToWParam(one), 1, true},
                                             {two, WM_MDIACTIVATE, ToWParam(one), 1, true}}));
  EXPECT_EQ(WindowList(), (std::vector<std::string>{"&Cascade", "-", "&1 One", "&2 Two *"}));

  // Choosing a child from the window menu activates it; a title change shows in the list.
  SendMessage(frame_, WM_COMMAND, MAKEWPARAM(1000, 0), 0);
  EXPECT_EQ(Active(), one);
  SetWindowText(two, "Zwei");
  EXPECT_EQ(WindowList(), (std::vector<std::string>{"&Cascade", "-", "&1 One *", "&2 Zwei"}));

  // Closing the active child passes activation on and renumbers the rest.
  SendMessage(one, WM_CLOSE);
  EXPECT_FALSE(IsWindow(one));
  EXPECT_EQ(Active(), two);
  EXPECT_EQ(GetDlgCtrlID(two), 1000);
  EXPECT_EQ(WindowList(), (std::vector<std::string>{"&Cascade", "-", "&1 Zwei *"}));
  SendMessage(g_client, WM_MDIDESTROY, ToWParam(two));
  EXPECT_EQ(Active(), nullptr);
  EXPECT_EQ(WindowList(), (std::vector<std::string>{"&Cascade"}));
}

// A click on an inactive child, in its client area or on its caption, activates it and brings it to the top,
// as the active child's grid keeps the focus no longer.
TEST_F(MdiTest, AClickActivatesTheChildUnderIt) {
  const struct {
    const char* where;
    bool caption;
  } cases[] = {{"client", false}, {"caption", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    HWND one = Child("One"), two = Child("Two");
    MoveWindow(one, 0, 0, 200, 150, true);
    MoveWindow(two, 100, 60, 200, 150, true);  // over the lower right of One
    ASSERT_EQ(Active(), two);
    RECT r;
    GetWindowRect(one, r);
    RECT inner;
    GetClientRect(one, inner);
    POINT at{20, 20};
    ClientToScreen(one, at);
    if (c.caption) {
      POINT origin{0, 0};
      ClientToScreen(one, origin);
      at = POINT{r.left + 40, (r.top + origin.y) / 2};  // between the window's top edge and its client area
    }
    headless::Click(at);
    headless::RunUntilIdle();
    EXPECT_EQ(Active(), one);
    EXPECT_EQ(GetFocus(), one);
    EXPECT_EQ(GetWindow(g_client, GW_CHILD), one) << "One is on top";
    SendMessage(g_client, WM_MDIDESTROY, ToWParam(two));
    SendMessage(g_client, WM_MDIDESTROY, ToWParam(one));
  }
}

TEST_F(MdiTest, MaximizePassesFromChildToChild) {
  HWND one = Child("One");
  HWND two = Child("Two");
  SendMessage(g_client, WM_MDIMAXIMIZE, ToWParam(two));
  bool max = false;
  EXPECT_EQ(Active(&max), two);
  EXPECT_TRUE(max);
  EXPECT_EQ(ClientInClient(two), WholeClient());  // frame and caption lie outside the client
  SendMessage(g_client, WM_MDIACTIVATE, ToWParam(one));
  EXPECT_TRUE(IsZoomed(one));
  EXPECT_FALSE(IsZoomed(two));
  HWND three = Child("Three");  // made while a child is maximized: maximized too
  EXPECT_TRUE(IsZoomed(three));
  EXPECT_FALSE(IsZoomed(one));
  SendMessage(g_client, WM_MDIRESTORE, ToWParam(three));
  EXPECT_FALSE(IsZoomed(three));
  // The frame's size reaches a maximized child through the client.
  RECT restored = InClient(three);
  SendMessage(g_client, WM_MDIMAXIMIZE, ToWParam(three));
  MoveWindow(frame_, 0, 0, 600, 450, true);
  EXPECT_EQ(ClientInClient(three), WholeClient());
  SendMessage(g_client, WM_MDIRESTORE, ToWParam(three));
  EXPECT_EQ(InClient(three), restored);  // back where it was, caption and all
}

TEST_F(MdiTest, CascadeAndTileDumpedToPng) {
  HWND one = Child("One");
  HWND two = Child("Two");
  RECT cr;
  GetClientRect(g_client, cr);
  int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);

  SendMessage(g_client, WM_MDICASCADE);
  RECT a = InClient(one), b = InClient(two);
  EXPECT_EQ(a.left, 0);
  EXPECT_EQ(a.top, 0);
  EXPECT_EQ(b.left, step);  // the active child last, on top
  EXPECT_EQ(b.top, step);
  EXPECT_EQ(a.Width(), cr.Width() - step);
  EXPECT_EQ(GetWindow(g_client, GW_CHILD), two);
  headless::RunUntilIdle();
  std::string cascade = Png("-cascade.png");
  ASSERT_TRUE(headless::DumpPng(frame_, cascade));
  EXPECT_TRUE(std::filesystem::exists(cascade));

  SendMessage(g_client, WM_MDITILE, MDITILE_VERTICAL);
  a = InClient(one);
  b = InClient(two);
  EXPECT_EQ(a, (RECT{0, 0, cr.Width() / 2, cr.Height()}));
  EXPECT_EQ(b, (RECT{cr.Width() / 2, 0, cr.Width(), cr.Height()}));
  SendMessage(g_client, WM_MDITILE, MDITILE_HORIZONTAL);
  a = InClient(one);
  b = InClient(two);
  EXPECT_EQ(a, (RECT{0, 0, cr.Width(), cr.Height() / 2}));
  EXPECT_EQ(b, (RECT{0, cr.Height() / 2, cr.Width(), cr.Height()}));
  headless::RunUntilIdle();  // the paints
  std::string tile = Png("-tile.png");
  ASSERT_TRUE(headless::DumpPng(frame_, tile));
  // Each child's client area shows its class background where it was tiled.
  gdi::Image img = headless::WindowImage(frame_);
  POINT p{b.left + b.Width() / 2, b.bottom - 10};
  ClientToScreen(g_client, p);
  RECT fr;
  GetWindowRect(frame_, fr);
  EXPECT_EQ(gdi::ToColor(img.At(p.x - fr.left, p.y - fr.top)), gdi::GetSysColor(gdi::COLOR_WINDOW));
  std::filesystem::remove(cascade);
  std::filesystem::remove(tile);
}

// The active child draws its caption in the active colours and every other child in the inactive ones,
// as the frame does; activating the other child swaps the two.
TEST_F(MdiTest, OnlyTheActiveChildHasAnActiveCaption) {
  HWND one = Child("One");
  HWND two = Child("Two");
  SendMessage(g_client, WM_MDICASCADE);
  headless::RunUntilIdle();
  RECT fr;
  GetWindowRect(frame_, fr);
  // A point near the right end of a child's caption bar (never under the other child), in the frame's picture.
  auto captionColour = [&](HWND c) {
    RECT r;
    GetWindowRect(c, r);
    gdi::Image img = headless::WindowImage(frame_);
    int x = r.right - fr.left - 8, y = r.top - fr.top + GetSystemMetrics(SM_CYFRAME) + 3;
    return gdi::ToColor(img.At(x, y));
  };
  const COLORREF activeClr = gdi::GetSysColor(gdi::COLOR_ACTIVECAPTION);
  const COLORREF inactiveClr = gdi::GetSysColor(gdi::COLOR_INACTIVECAPTION);
  ASSERT_NE(activeClr, inactiveClr);
  ASSERT_EQ(Active(), two);
  EXPECT_EQ(captionColour(two), activeClr);
  EXPECT_EQ(captionColour(one), inactiveClr);
  kv::testing::ExpectMatchesGolden(headless::WindowImage(frame_), "mdi-cascade-active.png", 0, 1500);

  SendMessage(g_client, WM_MDIACTIVATE, ToWParam(one));
  headless::RunUntilIdle();
  EXPECT_EQ(captionColour(one), activeClr);
  EXPECT_EQ(captionColour(two), inactiveClr);
}

TEST_F(MdiTest, AMinimizedChildKeepsASquareClientAreaForItsIcon) {
  HWND kid = Child("Kid");
  headless::RunUntilIdle();
  ShowWindow(kid, SW_MINIMIZE);
  headless::RunUntilIdle();
  RECT wr, cr;
  GetWindowRect(kid, wr);
  GetClientRect(kid, cr);
  int b = GetSystemMetrics(SM_CXFRAME), side = GetSystemMetrics(SM_CYMINIMIZED) - 2 * b - 2;
  EXPECT_EQ(wr.Height(), GetSystemMetrics(SM_CYMINIMIZED));
  EXPECT_EQ(cr, (RECT{0, 0, side, side}));
  POINT o{0, 0};
  ClientToScreen(kid, o);
  EXPECT_EQ(o.x - wr.left, b + 1);
  EXPECT_EQ(o.y - wr.top, b + 1);
  // What the window paints there shows inside its caption bar.
  HDC dc = GetDC(kid);
  gdi::HBRUSH red = gdi::CreateSolidBrush(0x0000FF);
  gdi::FillRect(dc, cr, red);
  gdi::DeleteObject(red);
  ReleaseDC(kid, dc);
  gdi::Image img = headless::WindowImage(kid);
  EXPECT_EQ(gdi::ToColor(img.At(b + 2, b + 2)), 0x0000FFu);
  EXPECT_NE(gdi::ToColor(img.At(b + side + 4, b + 2)), 0x0000FFu) << "the caption goes on after the square";
  ShowWindow(kid, SW_RESTORE);
  headless::RunUntilIdle();
  GetClientRect(kid, cr);
  EXPECT_GT(cr.bottom, side) << "restored, the whole client area";
}

TEST_F(MdiTest, MinimizedChildrenTakeTheFirstFreeIconSlot) {
  HWND one = Child("One"), two = Child("Two"), three = Child("Three");
  headless::RunUntilIdle();
  const int w = GetSystemMetrics(SM_CXMINIMIZED);
  ShowWindow(one, SW_MINIMIZE);
  ShowWindow(two, SW_MINIMIZE);
  headless::RunUntilIdle();
  EXPECT_EQ(InClient(one).left, 0);
  EXPECT_EQ(InClient(two).left, w) << "beside the first icon, not over it";
  EXPECT_EQ(InClient(two).top, InClient(one).top);
  ShowWindow(one, SW_RESTORE);
  ShowWindow(three, SW_MINIMIZE);
  headless::RunUntilIdle();
  EXPECT_EQ(InClient(three).left, 0) << "the slot the restored child left";
}

TEST_F(MdiTest, CtrlF4AndCtrlF6) {
  HWND one = Child("One");
  HWND two = Child("Two");
  HWND three = Child("Three");
  auto feed = [&] {
    MSG m;
    while (PeekMessage(m, 0, 0, 0, PM_REMOVE))
      if (!TranslateMDISysAccel(g_client, m)) {
        TranslateMessage(m);
        DispatchMessage(m);
      }
  };
  headless::PressKeyWith(VK_CONTROL, VK_F6);
  feed();
  EXPECT_EQ(Active(), two);  // the one under the top
  headless::PressKeyWith(VK_CONTROL, VK_F4);
  feed();
  EXPECT_FALSE(IsWindow(two));
  EXPECT_TRUE(IsWindow(one));
  EXPECT_TRUE(IsWindow(three));
  EXPECT_NE(Active(), nullptr);
  MSG plain;
  plain.hwnd = three;
  plain.message = WM_KEYDOWN;
  plain.wParam = VK_F4;
  EXPECT_FALSE(TranslateMDISysAccel(g_client, plain));  // without Ctrl
}

// The bar of a frame with a maximized child: [icon] Window ... [_] [restore] [x].
TEST_F(MdiTest, MaximizedChildControlsMoveIntoTheFrameBar) {
  HWND one = Child("One");
  HWND two = Child("Two");
  ASSERT_EQ(GetMenuItemCount(bar_), 1);
  SendMessage(g_client, WM_MDIMAXIMIZE, ToWParam(two));
  auto merged = [&](HWND child) {
    EXPECT_EQ(GetMenuItemCount(bar_), 5);
    EXPECT_EQ(GetSubMenu(bar_, 0), GetSystemMenu(child, false));
    EXPECT_EQ(GetMenuState(bar_, 0, MF_BYPOSITION) & 0xFF, MF_POPUP | MF_BITMAP);
    EXPECT_EQ(GetSubMenu(bar_, 1), windowMenu_);
    UINT ids[] = {SC_MINIMIZE, SC_RESTORE, SC_CLOSE};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(GetMenuItemID(bar_, 2 + i), ids[i]);
      EXPECT_EQ(GetMenuState(bar_, static_cast<UINT>(2 + i), MF_BYPOSITION), MF_BITMAP | MF_HELP);
    }
  };
  merged(two);
  EXPECT_EQ(GetWindowText(frame_), "Korvex - [Two]");

  // The icon sits at the left end of the bar, the close button at the right end.
  RECT icon, close, client;
  ASSERT_TRUE(GetMenuItemRect(frame_, bar_, 0, icon));
  ASSERT_TRUE(GetMenuItemRect(frame_, bar_, 4, close));
  GetWindowRect(g_client, client);
  EXPECT_EQ(icon.left, client.left);
  EXPECT_EQ(close.right, client.right);
  headless::RunUntilIdle();
  std::string png = Png("-maximized.png");
  ASSERT_TRUE(headless::DumpPng(frame_, png));
  gdi::Image img = headless::WindowImage(frame_);
  RECT fr;
  GetWindowRect(frame_, fr);
  auto at = [&](POINT p) { return gdi::ToColor(img.At(p.x - fr.left, p.y - fr.top)); };
  // A button face inside the close button, and the child's background (not its caption) at the top left of
  // the client.
  EXPECT_EQ(at(POINT{close.left + 5, close.top + 5}), gdi::GetSysColor(gdi::COLOR_BTNFACE));
  EXPECT_EQ(at(POINT{client.left + 3, client.top + 3}), gdi::GetSysColor(gdi::COLOR_WINDOW));
  std::filesystem::remove(png);

  // Maximize passes to the next active child, and the bar and caption follow it.
  SendMessage(g_client, WM_MDIACTIVATE, ToWParam(one));
  merged(one);
  EXPECT_EQ(GetWindowText(frame_), "Korvex - [One]");
  SetWindowText(one, "Uno");
  EXPECT_EQ(GetWindowText(frame_), "Korvex - [Uno]");
  SetWindowText(frame_, "Stats");
  EXPECT_EQ(GetWindowText(frame_), "Stats - [Uno]");

  // A new bar takes the controls over; the old one is left clean.
  HMENU other = CreateMenu();
  AppendMenu(other, MF_STRING, 77, "&Other");
  EXPECT_EQ(HandleFrom<HMENU>(SendMessage(g_client, WM_MDISETMENU, ToWParam(other), 0)), bar_);
  EXPECT_EQ(GetMenuItemCount(bar_), 1);
  EXPECT_EQ(GetMenuItemCount(other), 5);
  SendMessage(g_client, WM_MDISETMENU, ToWParam(bar_), 0);
  EXPECT_EQ(GetMenuItemCount(other), 1);
  DestroyMenu(other);
  merged(one);

  // Clicking the restore button restores the child: the bar and the caption are the frame's own again.
  Watch({WM_SYSCOMMAND});
  RECT restore;
  ASSERT_TRUE(GetMenuItemRect(frame_, bar_, 3, restore));
  headless::Click(POINT{(restore.left + restore.right) / 2, (restore.top + restore.bottom) / 2});
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<testing::Rec>{{one, WM_SYSCOMMAND, SC_RESTORE, 0, true}}));
  EXPECT_FALSE(IsZoomed(one));
  EXPECT_EQ(GetMenuItemCount(bar_), 1);
  EXPECT_EQ(GetWindowText(frame_), "Stats");

  // Alt+minus opens the child's system menu from the bar; its choice reaches the child.
  SendMessage(g_client, WM_MDIMAXIMIZE, ToWParam(one));
  headless::OnIdle([] {
    headless::TypeText("r");  // &Restore
    return true;
  });
  Watch({WM_SYSCOMMAND});
  LRESULT r;
  EXPECT_TRUE(DefMenuMessage(frame_, WM_SYSCOMMAND, SC_KEYMENU, '-', r));
  headless::ClearIdleScripts();
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<testing::Rec>{{one, WM_SYSCOMMAND, SC_RESTORE, 0, true}}));
  EXPECT_FALSE(IsZoomed(one));

  // Closing the maximized child by its button maximizes the next; closing the last one cleans the bar.
  SendMessage(g_client, WM_MDIMAXIMIZE, ToWParam(one));
  ASSERT_TRUE(GetMenuItemRect(frame_, bar_, 4, close));
  headless::Click(POINT{(close.left + close.right) / 2, (close.top + close.bottom) / 2});
  headless::RunUntilIdle();
  EXPECT_FALSE(IsWindow(one));
  EXPECT_TRUE(IsZoomed(two));
  merged(two);
  EXPECT_EQ(GetWindowText(frame_), "Stats - [Two]");
  SendMessage(two, WM_CLOSE);
  EXPECT_EQ(GetMenuItemCount(bar_), 1);
  EXPECT_EQ(GetWindowText(frame_), "Stats");
}

TEST_F(MdiTest, MoreWindowsPastNineChildrenOpensTheWholeList) {
  std::vector<HWND> kids;
  std::vector<std::string> titles;
  for (int i = 1; i <= 11; ++i) {
    titles.push_back("C" + std::to_string(i));
    kids.push_back(Child(titles.back().c_str()));
  }
  std::vector<std::string> want{"&Cascade", "-"};
  for (int i = 1; i <= 9; ++i) want.push_back("&" + std::to_string(i) + " C" + std::to_string(i));
  want.push_back("&More Windows...");
  EXPECT_EQ(WindowList(), want);  // C11, the active one, is not among the nine
  EXPECT_EQ(GetMenuItemID(windowMenu_, 11), 1009u);

  // The dialog lists all eleven with the active one selected; Up and Enter pick C10.
  HWND dlg = 0;
  int step = 0;
  headless::OnIdle([&] {
    if (step++ > 0) return false;
    dlg = GetActiveWindow();
    EXPECT_EQ(GetWindowText(dlg), "Select Window");
    HWND list = GetDlgItem(dlg, 100);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT), 11);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL), 10);
    EXPECT_EQ(GetFocus(), list);
    headless::PressKey(VK_UP);
    headless::PressKey(VK_RETURN);
    return true;
  });
  SendMessage(frame_, WM_COMMAND, MAKEWPARAM(1009, 0), 0);
  headless::ClearIdleScripts();
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_EQ(Active(), kids[9]);

  // Esc picks nothing; a minimized child picked from the list is restored.
  step = 0;
  headless::OnIdle([&] {
    if (step++ > 0) return false;
    headless::PressKey(VK_ESCAPE);
    return true;
  });
  SendMessage(frame_, WM_COMMAND, MAKEWPARAM(1009, 0), 0);
  headless::ClearIdleScripts();
  EXPECT_EQ(Active(), kids[9]);
  ShowWindow(kids[10], SW_MINIMIZE);
  step = 0;
  headless::OnIdle([&] {
    if (step++ > 0) return false;
    SendMessage(GetDlgItem(GetActiveWindow(), 100), LB_SETCURSEL, 10);
    headless::PressKey(VK_RETURN);
    return true;
  });
  SendMessage(frame_, WM_COMMAND, MAKEWPARAM(1009, 0), 0);
  headless::ClearIdleScripts();
  EXPECT_EQ(Active(), kids[10]);
  EXPECT_FALSE(IsIconic(kids[10]));

  // Down to nine children: the entry goes.
  SendMessage(kids[0], WM_CLOSE);
  SendMessage(kids[1], WM_CLOSE);
  EXPECT_EQ(WindowList().back(), "&9 C11 *");
}

}  // namespace
}  // namespace kv::win
