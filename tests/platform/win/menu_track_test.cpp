// Menus: items and their states, resource menus, destroyed handles; popup tracking scripted with keys
// (owner-drawn items measured and drawn by the owner and dumped to PNG, WM_MENUSELECT and WM_MENUCHAR,
// greyed items not chosen); the menu bar's room in the frame and Alt+letter; accelerators.
// Not covered here: submenus and item bitmaps (menu_submenu_test.cpp), pixel-exact text of plain items
// (fonts vary).
#include <filesystem>

#include "platform/win/controls.h"
#include "platform/win/menu.h"
#include "platform/win/res.h"
#include "win_fixture.h"

namespace kv::win {
namespace {

using testing::R;
using testing::Rec;

constexpr gdi::COLORREF kTrackBlue = gdi::RGB(0, 0, 255), kTrackRed = gdi::RGB(255, 0, 0), kGrey = gdi::RGB(128, 128, 128);

class MenuTest : public testing::WinTest {
 protected:
  void TearDown() override {
    headless::ClearIdleScripts();
    FreeAllResources();
    for (HMENU m : made_) DestroyMenu(m);
    WinTest::TearDown();
  }
  HMENU Popup() {
    HMENU m = CreatePopupMenu();
    made_.push_back(m);
    return m;
  }
  void Script(std::vector<std::function<void()>> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    headless::OnIdle([this] {
      if (next_ >= steps_.size()) return false;
      steps_[next_++]();
      return true;
    });
  }
  std::vector<HMENU> made_;
  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
};

TEST_F(MenuTest, ItemsStatesAndDestroyedHandles) {
  HMENU m = Popup();
  HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(m, MF_STRING, 10, "&Open\tCtrl+O"));
  ASSERT_TRUE(AppendMenu(m, MF_SEPARATOR, 0, ""));
  ASSERT_TRUE(AppendMenu(m, MF_POPUP, ToWParam(sub), "&More"));
  ASSERT_TRUE(AppendMenu(sub, MF_STRING | MF_GRAYED, 20, "Deep"));
  ASSERT_TRUE(InsertMenu(m, 0, MF_BYPOSITION | MF_STRING, 5, "First"));
  ASSERT_TRUE(InsertMenu(m, 10, MF_BYCOMMAND | MF_STRING, 7, "Before open"));
  EXPECT_EQ(GetMenuItemCount(m), 5);
  EXPECT_EQ(GetMenuItemID(m, 0), 5u);
  EXPECT_EQ(GetMenuItemID(m, 1), 7u);
  EXPECT_EQ(GetMenuItemID(m, 4), 0xFFFFFFFFu);  // a popup
  EXPECT_EQ(GetSubMenu(m, 4), sub);
  EXPECT_EQ(GetMenuState(m, 4, MF_BYPOSITION), (1u << 8) | MF_POPUP);
  EXPECT_EQ(GetMenuState(m, 20, MF_BYCOMMAND), MF_GRAYED);  // found inside the popup
  EXPECT_EQ(CheckMenuItem(m, 10, MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(m, 10, MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(EnableMenuItem(m, 20, MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(m, 99, MF_GRAYED), 0xFFFFFFFFu);
  std::string s;
  EXPECT_EQ(GetMenuString(m, 10, s, 200, MF_BYCOMMAND), 12);
  EXPECT_EQ(s, "&Open\tCtrl+O");
  EXPECT_EQ(GetMenuString(m, 10, s, 4, MF_BYCOMMAND), 3);  // cut to the room given
  EXPECT_EQ(s, "&Op");
  EXPECT_TRUE(DeleteMenu(m, 4, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub));  // deleting a popup item destroys the popup

  EXPECT_TRUE(DestroyMenu(m));
  made_.clear();
  EXPECT_FALSE(IsMenu(m));
  EXPECT_FALSE(AppendMenu(m, MF_STRING, 1, "x"));
  EXPECT_EQ(GetMenuItemCount(m), -1);
  EXPECT_EQ(GetMenuState(m, 0, MF_BYPOSITION), 0xFFFFFFFFu);
  EXPECT_EQ(GetMenuString(m, 10, s, 200, MF_BYCOMMAND), 0);
  EXPECT_FALSE(DestroyMenu(m));
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, Top()), 0);
  EXPECT_FALSE(AppendMenu(Popup(), MF_POPUP, ToWParam(m), "dead popup"));
}

TEST_F(MenuTest, OwnerDrawnPopupIsMeasuredDrawnDumpedAndTracked) {
  HWND owner = Top(0, 0, 300, 200);
  R().handlers[owner] = [](HWND, UINT msg, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (msg == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      mis->itemWidth = 80;
      mis->itemHeight = 20 + static_cast<UINT>(mis->itemData);
      return 1;
    }
    if (msg == WM_DRAWITEM) {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
      gdi::COLORREF c = (dis->itemState & ODS_SELECTED) ? kTrackRed : (dis->itemState & ODS_GRAYED) ? kGrey : kTrackBlue;
      HBRUSH b = gdi::CreateSolidBrush(c);
      gdi::FillRect(dis->hDC, dis->rcItem, b);
      gdi::DeleteObject(b);
      return 1;
    }
    return std::nullopt;
  };
  HMENU m = Popup();
  AppendMenu(m, MF_OWNERDRAW, 101, "", 0);
  AppendMenu(m, MF_OWNERDRAW | MF_GRAYED, 102, "", 4);  // taller by its item data
  AppendMenu(m, MF_OWNERDRAW, 103, "", 0);

  std::string png = (std::filesystem::temp_directory_path() /
                     ("kvmenu-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".png"))
                        .string();
  gdi::Image shot;
  RECT item1;
  Script({[] { headless::PressKey(VK_DOWN); },  // 101
          [&] {
            HWND pw = ActivePopupMenuWindow();
            ASSERT_NE(pw, nullptr);
            EXPECT_EQ(GetClassName(pw), "#32768");
            EXPECT_TRUE(headless::DumpPng(pw, png));
            RECT cr;
            GetClientRect(pw, cr);
            POINT o{0, 0};
            ClientToScreen(pw, o);
            RECT wr;
            GetWindowRect(pw, wr);
            shot = headless::WindowImage(pw);
            GetActivePopupItemRect(1, item1);
            int dx = o.x - wr.left, dy = o.y - wr.top;  // into window-image coordinates
            item1 = RECT{item1.left + dx, item1.top + dy, item1.right + dx, item1.bottom + dy};
            headless::PressKey(VK_DOWN);  // 102 is greyed but may be selected
          },
          [] { headless::PressKey(VK_RETURN); },  // greyed: not chosen, the menu stays
          [] { headless::PressKey(VK_DOWN); },    // 103
          [] { headless::PressKey(VK_RETURN); }});
  Watch({WM_INITMENUPOPUP, WM_MENUSELECT, WM_EXITMENULOOP, WM_COMMAND});
  int chosen = TrackPopupMenu(m, TPM_RETURNCMD, 50, 60, owner);
  EXPECT_EQ(chosen, 103);

  ASSERT_GT(shot.width, 0);
  // The first item selected (red), the second greyed, both drawn by the owner; the second is 24 high.
  EXPECT_EQ(item1.bottom - item1.top, 24);
  EXPECT_EQ(gdi::ToColor(shot.At(item1.left + 5, item1.top - 5)), kTrackRed);
  EXPECT_EQ(gdi::ToColor(shot.At(item1.left + 5, item1.top + 5)), kGrey);
  EXPECT_EQ(gdi::ToColor(shot.At(item1.left + 5, item1.bottom + 5)), kTrackBlue);
  EXPECT_TRUE(std::filesystem::exists(png));
  std::filesystem::remove(png);

  auto sel = [&](int id) {
    return Rec{owner, WM_MENUSELECT, MAKEWPARAM(id, static_cast<int>(MF_OWNERDRAW | MF_HILITE | (id == 102 ? MF_GRAYED : 0))),
               ToLParam(m), true};
  };
  EXPECT_MESSAGES((std::vector<Rec>{{owner, WM_INITMENUPOPUP, ToWParam(m), 0, true}, sel(101), sel(102),
                                    sel(103), {owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0, true},
                                    {owner, WM_EXITMENULOOP, 1, 0, true}}));
  EXPECT_EQ(ActivePopupMenuWindow(), nullptr);
}

TEST_F(MenuTest, LettersMnemonicsMenuCharAndPostedCommands) {
  HWND owner = Top();
  HMENU m = Popup();
  AppendMenu(m, MF_STRING, 11, "&Alpha");
  AppendMenu(m, MF_OWNERDRAW, 12, "", 0);
  R().handlers[owner] = [](HWND, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_MEASUREITEM) return 1;
    if (msg == WM_DRAWITEM) return 1;
    // The owner knows 'z' means its owner-drawn item at position 1.
    if (msg == WM_MENUCHAR) return LOWORD(w) == 'z' ? MAKELPARAM(1, MNC_EXECUTE) : 0;
    return std::nullopt;
  };
  struct Case {
    char key;
    int chosen;
  } cases[] = {{'a', 11}, {'z', 12}};
  for (const Case& c : cases) {
    Script({[&] { headless::TypeText(std::string(1, c.key)); }});
    Watch({WM_COMMAND, WM_MENUCHAR});
    EXPECT_EQ(TrackPopupMenu(m, 0, 10, 10, owner), 1);
    headless::ClearIdleScripts();
    headless::RunUntilIdle();
    ASSERT_FALSE(R().log.empty());
    EXPECT_EQ(R().log.back(), (Rec{owner, WM_COMMAND, MAKEWPARAM(c.chosen, 0), 0, false}));  // posted
  }
  // Esc chooses nothing.
  Script({[] { headless::PressKey(VK_ESCAPE); }});
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 10, 10, owner), 0);
}

// Items sharing a letter (Zap and Z score): the letter moves the highlight from one to the next, round the
// menu, and runs nothing; Enter runs the highlighted one. A letter only one item has still runs it at once.
TEST_F(MenuTest, ALetterSharedByTwoItemsMovesTheHighlightAndEnterRunsIt) {
  HWND owner = Top();
  HMENU m = Popup();
  AppendMenu(m, MF_STRING, 21, "&Zap");
  AppendMenu(m, MF_STRING, 22, "&Sort");
  AppendMenu(m, MF_STRING, 23, "&Z score");
  struct Case {
    const char* keys;  // letters typed, then Enter
    UINT chosen;
  } cases[] = {{"z", 21}, {"zz", 23}, {"zzz", 21}, {"s", 22}};
  for (const Case& c : cases) {
    std::vector<std::function<void()>> steps;
    for (const char* k = c.keys; *k; ++k) steps.push_back([ch = *k] { headless::TypeText(std::string(1, ch)); });
    // Only the one letter of Sort runs at once; after the shared letters Enter runs the highlighted item.
    if (c.chosen != 22) steps.push_back([] { headless::PressKey(VK_RETURN); });
    Script(steps);
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 10, 10, owner), static_cast<int>(c.chosen)) << c.keys;
    headless::ClearIdleScripts();
  }
  // Typed z alone, then Esc: nothing runs.
  Script({[] { headless::TypeText("z"); }, [] { headless::PressKey(VK_ESCAPE); }});
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 10, 10, owner), 0);
}

// Two menus of the bar share a letter (Statistics and Sample Size): Alt+letter opens the first, and each
// further Alt+letter while a menu is open moves on to the next with that letter, round the bar, so neither
// is out of reach; Alt+letter of another menu goes there; Alt pressed and released alone ends the menu.
TEST_F(MenuTest, AltLetterThatMenusOfTheBarShareReachesEachInTurn) {
  HMENU bar = CreateMenu();
  const char* titles[] = {"&File", "&Statistics", "&Sample Size", "&Help"};
  std::vector<HMENU> subs;
  for (int i = 0; i < 4; ++i) {
    subs.push_back(CreatePopupMenu());  // destroyed with the bar
    AppendMenu(subs.back(), MF_STRING, 100 + 10 * i, "&Run");
    AppendMenu(bar, MF_POPUP, ToWParam(subs.back()), titles[i]);
  }
  HWND frame = Top(0, 0, 400, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_TRUE(SetMenu(frame, bar));
  const auto alt = [](int vk) { return [vk] { headless::PressKeyWith(VK_MENU, vk); }; };
  struct Case {
    std::vector<std::function<void()>> keys;  // pressed while the menu Alt+S opened is shown, then r
    std::vector<int> opened;                  // the bar's menus opened, in order
    UINT chosen;
  } cases[] = {
      {{}, {1}, 110},
      {{alt('S')}, {1, 2}, 120},
      {{alt('S'), alt('S')}, {1, 2, 1}, 110},  // round the bar
      {{alt('H')}, {1, 3}, 130},
      {{alt('S'), [] { headless::PressKey(VK_MENU); }}, {1, 2}, 0},  // Alt alone: no menu, nothing run
  };
  for (const Case& c : cases) {
    auto steps = c.keys;
    if (c.chosen) steps.push_back([] { headless::TypeText("r"); });
    Script(steps);
    Watch({WM_COMMAND, WM_INITMENUPOPUP});
    LRESULT res;
    EXPECT_TRUE(DefMenuMessage(frame, WM_SYSCOMMAND, SC_KEYMENU, 's', res));
    headless::ClearIdleScripts();
    headless::RunUntilIdle();
    std::vector<Rec> expected;
    for (int i : c.opened) expected.push_back({frame, WM_INITMENUPOPUP, ToWParam(subs[static_cast<size_t>(i)]), static_cast<LPARAM>(i), true});
    if (c.chosen) expected.push_back({frame, WM_COMMAND, MAKEWPARAM(static_cast<int>(c.chosen), 0), 0, false});
    EXPECT_MESSAGES(expected);
  }
  SetMenu(frame, 0);
  DestroyMenu(bar);
}

// Keys typed faster than the program runs wait in the queue. The ones that choose from a menu belong to the
// menu and the ones after the choice to the window its command opens, even though the owner refreshes the
// screen (runs what is pending) each time the menu tells it something, as the window kit does: nothing
// typed reaches the window that had the focus before the menu, and the text arrives whole and in order.
TEST_F(MenuTest, KeysTypedAheadGoToTheMenuThenToTheWindowItsCommandOpens) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu(), data = CreatePopupMenu(), filters = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 100, "&Open");
  AppendMenu(file, MF_STRING, 101, "&Close");
  AppendMenu(filters, MF_STRING, 200, "&On");
  AppendMenu(filters, MF_STRING, 201, "O&ff");
  AppendMenu(data, MF_STRING, 210, "Direc&tory");
  AppendMenu(data, MF_POPUP, ToWParam(filters), "&Filters");
  AppendMenu(bar, MF_POPUP, ToWParam(file), "&File");
  AppendMenu(bar, MF_POPUP, ToWParam(data), "&Data");
  HWND frame = Top(0, 0, 400, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_TRUE(SetMenu(frame, bar));
  HWND grid = Child(frame, 1, 0, 0, 200, 100);
  HWND field = 0;
  UINT ran = 0;
  R().handlers[frame] = [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    switch (msg) {
      case WM_SYSCOMMAND: {
        LRESULT res;
        if (DefMenuMessage(h, msg, w, l, res)) return res;
        return std::nullopt;
      }
      case WM_INITMENU: case WM_INITMENUPOPUP: case WM_MENUSELECT: case WM_EXITMENULOOP:
        PumpPending();
        return 0;
      case WM_COMMAND:
        ran = LOWORD(w);
        field = Child(frame, 2, 0, 120, 200, 24);
        SetFocus(field);
        return 0;
      default: return std::nullopt;
    }
  };
  const std::string text = "Ab9/x.Y_z-Q:k\\w\"M~ nOPq";
  struct Case {
    int menuLetter;
    const char* choice;  // the letters typed in the menu
    UINT command;
  } cases[] = {{'F', "o", 100}, {'D', "fo", 200}, {'D', "ff", 201}};
  for (const Case& c : cases) {
    SetFocus(grid);
    field = 0;
    ran = 0;
    Watch({WM_CHAR, WM_SYSCHAR});
    headless::PressKeyWith(VK_MENU, c.menuLetter);
    headless::TypeText(c.choice);
    headless::TypeText(text);
    // A menu left waiting because its keys went elsewhere is closed, so that the test tells where they went.
    headless::OnIdle([] {
      headless::PressKey(VK_ESCAPE);
      return true;
    });
    headless::RunUntilIdle();
    headless::ClearIdleScripts();
    EXPECT_EQ(ran, c.command) << c.choice;
    std::string toGrid, toField;
    for (const Rec& r : R().log) {
      if (r.hwnd == grid && r.msg == WM_CHAR) toGrid += static_cast<char>(r.w);
      if (r.hwnd == field && r.msg == WM_CHAR) toField += static_cast<char>(r.w);
    }
    EXPECT_EQ(toGrid, "") << c.choice;
    EXPECT_EQ(toField, text) << c.choice;
    if (field) DestroyWindow(field);
  }
  SetMenu(frame, 0);
  DestroyMenu(bar);
}

TEST_F(MenuTest, ResourceMenuBarTakesRoomAndOpensWithAltLetter) {
  auto mod = ParseResources(R"(MENU Main BEGIN
  POPUP "&File" BEGIN MENUITEM "&Open", 100 MENUITEM "E&xit", 101 END
  POPUP "&Help", HELP BEGIN MENUITEM "&About", 200 END
END)",
                            "m.res", "");
  AddResourceModule(mod);
  HMENU bar = LoadMenu(0, "MAIN");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(LoadMenu(0, "nothing"), nullptr);
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  HWND frame = Top(0, 0, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  RECT before, after;
  GetClientRect(frame, before);
  ASSERT_TRUE(SetMenu(frame, bar));
  GetClientRect(frame, after);
  EXPECT_EQ(before.Height() - after.Height(), GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(GetMenu(frame), bar);

  Script({[] { headless::PressKey(VK_DOWN); }, [] { headless::PressKey(VK_RETURN); }});
  Watch({WM_COMMAND});
  LRESULT res;
  EXPECT_TRUE(DefMenuMessage(frame, WM_SYSCOMMAND, SC_KEYMENU, 'h', res));
  headless::ClearIdleScripts();
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<Rec>{{frame, WM_COMMAND, MAKEWPARAM(200, 0), 0, false}}));
  EXPECT_FALSE(DefMenuMessage(frame, WM_SYSCOMMAND, SC_KEYMENU, 'q', res));  // no such menu

  // Right moves from File to Help, which sits against the right end of the bar (MF_HELP).
  Script({[] { headless::PressKey(VK_RIGHT); }, [] { headless::PressKey(VK_DOWN); },
          [] { headless::PressKey(VK_RETURN); }});
  Watch({WM_COMMAND, WM_INITMENUPOPUP});
  EXPECT_TRUE(DefMenuMessage(frame, WM_SYSCOMMAND, SC_KEYMENU, 'f', res));
  headless::ClearIdleScripts();
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<Rec>{{frame, WM_INITMENUPOPUP, ToWParam(GetSubMenu(bar, 0)), 0, true},
                                    // the bar item's position comes with a bar popup
                                    {frame, WM_INITMENUPOPUP, ToWParam(GetSubMenu(bar, 1)), 1, true},
                                    {frame, WM_COMMAND, MAKEWPARAM(200, 0), 0, false}}));
  {
    RECT client;
    GetClientRect(frame, client);
    POINT right{client.right - 2, -GetSystemMetrics(SM_CYMENU) / 2};
    ClientToScreen(frame, right);
    EXPECT_EQ(MenuBarItemFromPoint(frame, right), 1);
  }

  // Clicking the bar item opens it too.
  RECT cr;
  GetClientRect(frame, cr);
  POINT p{5, -GetSystemMetrics(SM_CYMENU) / 2};
  ClientToScreen(frame, p);
  EXPECT_EQ(MenuBarItemFromPoint(frame, p), 0);
  Script({[] { headless::PressKey(VK_ESCAPE); }});
  EXPECT_TRUE(DefMenuMessage(frame, WM_NCLBUTTONDOWN, HTMENU, MAKELPARAM(p.x, p.y), res));
  headless::ClearIdleScripts();

  SetMenu(frame, 0);
  DestroyMenu(bar);
  // The system menu's choices come back as WM_SYSCOMMAND.
  HMENU sys = GetSystemMenu(frame, false);
  EXPECT_EQ(GetSystemMenu(frame, false), sys);
  Script({[] { headless::PressKey(VK_UP); }, [] { headless::PressKey(VK_RETURN); }});
  Watch({WM_SYSCOMMAND});
  EXPECT_TRUE(TrackPopupMenu(sys, 0, 0, 0, frame));
  headless::ClearIdleScripts();
  MSG msg;
  ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_SYSCOMMAND));
  EXPECT_EQ(msg.wParam, SC_CLOSE);
  ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));  // not dispatched: the frame stays
  GetSystemMenu(frame, true);
}

TEST_F(MenuTest, AcceleratorsBecomeCommands) {
  HWND h = Top();
  HACCEL a = CreateAcceleratorTable({{FVIRTKEY | FCONTROL, 'S', 300}, {FVIRTKEY, VK_F5, 301}, {0, 'q', 302}});
  Watch({WM_COMMAND});
  auto feed = [&] {
    MSG m;
    int taken = 0;
    while (PeekMessage(m, 0, 0, 0, PM_REMOVE)) {
      if (TranslateAccelerator(h, a, m)) {
        ++taken;
        continue;
      }
      TranslateMessage(m);
      DispatchMessage(m);
    }
    return taken;
  };
  SetFocus(h);
  headless::PressKeyWith(VK_CONTROL, 'S');
  EXPECT_EQ(feed(), 1);
  headless::PressKey('S');  // without Ctrl: nothing
  headless::PressKey(VK_F5);
  headless::TypeText("q");
  EXPECT_EQ(feed(), 2);
  EXPECT_MESSAGES((std::vector<Rec>{{h, WM_COMMAND, MAKEWPARAM(300, 1), 0, true},
                                    {h, WM_COMMAND, MAKEWPARAM(301, 1), 0, true},
                                    {h, WM_COMMAND, MAKEWPARAM(302, 1), 0, true}}));
  EXPECT_TRUE(DestroyAcceleratorTable(a));
  EXPECT_FALSE(DestroyAcceleratorTable(a));
  MSG m;
  m.hwnd = h;
  m.message = WM_KEYDOWN;
  m.wParam = VK_F5;
  EXPECT_FALSE(TranslateAccelerator(h, a, m));
}

}  // namespace
}  // namespace kv::win
