// Menus, second part: submenus cascading inside a tracked popup (keys, the mouse with the hover delay,
// clicks, the menu bar's popups), the highlight of a selected item in the popup's picture, and item bitmaps
// (MF_BITMAP items, SetMenuItemBitmaps, bitmaps named by a resource menu).
// Not covered: pixel-exact text (fonts vary); the maximized MDI child's pictures (mdi_frame_test.cpp).
#include <filesystem>

#include "platform/gdi/dib.h"
#include "platform/win/controls.h"
#include "platform/win/menu.h"
#include "platform/win/res.h"
#include "win_fixture.h"

namespace kv::win {
namespace {

using testing::R;
using testing::Rec;

constexpr gdi::COLORREF kRed = gdi::RGB(255, 0, 0), kCyan = gdi::RGB(0, 255, 255), kGreen = gdi::RGB(0, 255, 0),
                        kBlue = gdi::RGB(0, 0, 255);

class MenuSubTest : public testing::WinTest {
 protected:
  void TearDown() override {
    headless::ClearIdleScripts();
    FreeAllResources();
    for (HMENU m : made_) DestroyMenu(m);
    for (HBITMAP b : bitmaps_) gdi::DeleteObject(b);
    WinTest::TearDown();
  }
  HMENU Popup() {
    HMENU m = CreatePopupMenu();
    made_.push_back(m);
    return m;
  }
  HBITMAP Solid(int w, int h, gdi::COLORREF c) {
    HBITMAP b = gdi::CreateBitmapFromImage(gdi::Image(w, h, false, gdi::ToPixel(c)));
    bitmaps_.push_back(b);
    return b;
  }
  // Steps run one per idle moment of the menu loop; a step answering false lets the clock run to the next
  // timer (the hover delay) before the following step.
  void Script(std::vector<std::function<bool()>> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    headless::OnIdle([this] {
      if (next_ >= steps_.size()) return false;
      return steps_[next_++]();
    });
  }
  static std::function<bool()> Key(int vk) {
    return [vk] {
      headless::PressKey(vk);
      return true;
    };
  }
  static POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // The screen centre of an item of an open popup.
  static POINT ItemCenter(HWND owner, HMENU m, UINT pos) {
    RECT r{};
    EXPECT_TRUE(GetMenuItemRect(owner, m, pos, r)) << "item " << pos << " is not shown";
    return Center(r);
  }
  // Pixels of colour c inside an item of the innermost popup, counted in that popup's picture.
  static int CountInItem(int pos, gdi::COLORREF c) {
    HWND pw = ActivePopupMenuWindow();
    RECT r;
    if (!GetActivePopupItemRect(pos, r)) return -1;
    gdi::Image img = headless::WindowImage(pw);
    POINT o{0, 0};
    ClientToScreen(pw, o);
    RECT wr;
    GetWindowRect(pw, wr);
    int dx = o.x - wr.left, dy = o.y - wr.top, n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (gdi::ToColor(img.At(x + dx, y + dy)) == c) ++n;
    return n;
  }
  std::vector<HMENU> made_;
  std::vector<HBITMAP> bitmaps_;
  std::vector<std::function<bool()>> steps_;
  std::size_t next_ = 0;
};

// m: New > (Text, More > (Deep, Deeper)), Open.
struct Cascade {
  HMENU m, sub1, sub2;
};
Cascade MakeCascade(const std::function<HMENU()>& popup) {
  Cascade c{popup(), CreatePopupMenu(), CreatePopupMenu()};
  AppendMenu(c.sub2, MF_STRING, 30, "&Deep");
  AppendMenu(c.sub2, MF_STRING, 31, "D&eeper");
  AppendMenu(c.sub1, MF_STRING, 20, "&Text");
  AppendMenu(c.sub1, MF_POPUP, ToWParam(c.sub2), "&More");
  AppendMenu(c.m, MF_POPUP, ToWParam(c.sub1), "&New");
  AppendMenu(c.m, MF_STRING, 10, "&Open");
  return c;
}

TEST_F(MenuSubTest, KeysOpenAndCloseSubmenusLevelByLevel) {
  HWND owner = Top(0, 0, 300, 200);
  Cascade c = MakeCascade([this] { return Popup(); });
  auto depth = [](std::size_t want) {
    return [want] {
      EXPECT_EQ(ActivePopupMenuWindows().size(), want);
      return true;
    };
  };
  Script({Key(VK_DOWN), Key(VK_RIGHT), depth(2), Key(VK_DOWN), Key(VK_RETURN), depth(3),
          Key(VK_LEFT), depth(2),  // only the innermost closes; More stays selected
          Key(VK_RIGHT), depth(3), Key(VK_ESCAPE), depth(2), Key(VK_RIGHT), Key(VK_DOWN), Key(VK_RETURN)});
  Watch({WM_INITMENUPOPUP, WM_MENUSELECT, WM_COMMAND});
  EXPECT_EQ(TrackPopupMenu(c.m, 0, 20, 20, owner), 1);
  headless::ClearIdleScripts();
  headless::RunUntilIdle();

  auto init = [&](HMENU sub, int pos) { return Rec{owner, WM_INITMENUPOPUP, ToWParam(sub), pos, true}; };
  auto sel = [&](int id, UINT flags, HMENU in) {
    return Rec{owner, WM_MENUSELECT, MAKEWPARAM(id, static_cast<int>(flags | MF_HILITE)), ToLParam(in), true};
  };
  EXPECT_MESSAGES((std::vector<Rec>{
      init(c.m, 0),
      sel(0, MF_POPUP, c.m),  // a popup item is named by its position
      init(c.sub1, 0), sel(20, 0, c.sub1), sel(1, MF_POPUP, c.sub1),
      init(c.sub2, 1), sel(30, 0, c.sub2),  // Enter on More opens it with its first item
      init(c.sub2, 1), sel(30, 0, c.sub2),  // Right after Left opens it again
      init(c.sub2, 1), sel(30, 0, c.sub2),  // and after Esc
      sel(31, 0, c.sub2),
      {owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0, true},
      {owner, WM_COMMAND, MAKEWPARAM(31, 0), 0, false}}));  // posted once
  EXPECT_EQ(ActivePopupMenuWindow(), nullptr);

  // A letter opens a submenu as Enter does; Esc at the outermost level closes everything.
  Script({[] { headless::TypeText("n"); return true; }, [] { headless::TypeText("m"); return true; }, depth(3),
          [] { headless::TypeText("e"); return true; }});
  EXPECT_EQ(TrackPopupMenu(c.m, TPM_RETURNCMD, 20, 20, owner), 31);
  Script({Key(VK_DOWN), Key(VK_RIGHT), Key(VK_ESCAPE), depth(1), Key(VK_ESCAPE)});
  EXPECT_EQ(TrackPopupMenu(c.m, TPM_RETURNCMD, 20, 20, owner), 0);
}

TEST_F(MenuSubTest, MouseOpensSubmenusAfterTheDelayOrAtOnceOnClick) {
  HWND owner = Top(0, 0, 300, 200);
  Cascade c = MakeCascade([this] { return Popup(); });
  DWORD rested = 0;
  RECT parent{}, child{};
  Script({
      [&] { headless::MouseMove(ItemCenter(owner, c.m, 0)); return true; },
      [&] {
        EXPECT_EQ(ActivePopupMenuWindows().size(), 1u);  // not before the delay
        rested = GetTickCount();
        return false;  // let the clock run to the hover timer
      },
      [&] {
        EXPECT_EQ(ActivePopupMenuWindows().size(), 2u);
        EXPECT_GE(GetTickCount() - rested, kMenuShowDelayMs);
        // The submenu opens beside its parent, its first item level with the parent item.
        GetWindowRect(ActivePopupMenuWindows()[0], parent);
        GetWindowRect(ActivePopupMenuWindows()[1], child);
        RECT item;
        GetMenuItemRect(owner, c.m, 0, item);
        EXPECT_GE(child.left, parent.right - 3);
        EXPECT_EQ(child.top, item.top - 1);
        headless::MouseMove(ItemCenter(owner, c.sub1, 1));  // More
        return true;
      },
      [] { return false; },
      [&] {
        EXPECT_EQ(ActivePopupMenuWindows().size(), 3u);
        headless::MouseMove(ItemCenter(owner, c.m, 1));  // back on Open: both submenus close
        return true;
      },
      [&] {
        EXPECT_EQ(ActivePopupMenuWindows().size(), 1u);
        headless::Click(ItemCenter(owner, c.m, 0));  // a click opens at once
        return true;
      },
      [&] {
        EXPECT_EQ(ActivePopupMenuWindows().size(), 2u);
        headless::Click(ItemCenter(owner, c.sub1, 0));  // Text
        return true;
      },
  });
  EXPECT_EQ(TrackPopupMenu(c.m, TPM_RETURNCMD, 20, 20, owner), 20);
}

TEST_F(MenuSubTest, BarPopupsOpenSubmenusAndLeftRightStillMoveAlongTheBar) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu(), recent = CreatePopupMenu(), edit = CreatePopupMenu();
  AppendMenu(recent, MF_STRING, 41, "&One");
  AppendMenu(recent, MF_STRING, 42, "&Two");
  AppendMenu(file, MF_POPUP, ToWParam(recent), "&Recent");
  AppendMenu(file, MF_STRING, 43, "E&xit");
  AppendMenu(edit, MF_STRING, 51, "&Copy");
  AppendMenu(bar, MF_POPUP, ToWParam(file), "&File");
  AppendMenu(bar, MF_POPUP, ToWParam(edit), "&Edit");
  HWND frame = Top(0, 0, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_TRUE(SetMenu(frame, bar));
  LRESULT res;
  struct Case {
    const char* what;
    std::vector<int> keys;
    std::vector<Rec> expected;
  } cases[] = {
      {"Right opens the submenu of a popup item",
       {VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN},
       {{frame, WM_INITMENUPOPUP, ToWParam(file), 0, true},
        {frame, WM_INITMENUPOPUP, ToWParam(recent), 0, true},
        {frame, WM_COMMAND, MAKEWPARAM(42, 0), 0, false}}},
      {"Right on a plain item moves to the next bar menu",
       {VK_DOWN, VK_DOWN, VK_RIGHT, VK_ESCAPE},
       {{frame, WM_INITMENUPOPUP, ToWParam(file), 0, true},
        {frame, WM_INITMENUPOPUP, ToWParam(edit), 1, true}}},
      {"Left closes the submenu first, then moves along the bar",
       {VK_DOWN, VK_RIGHT, VK_LEFT, VK_LEFT, VK_DOWN, VK_RETURN},
       {{frame, WM_INITMENUPOPUP, ToWParam(file), 0, true},
        {frame, WM_INITMENUPOPUP, ToWParam(recent), 0, true},
        {frame, WM_INITMENUPOPUP, ToWParam(edit), 1, true},
        {frame, WM_COMMAND, MAKEWPARAM(51, 0), 0, false}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<std::function<bool()>> steps;
    for (int vk : k.keys) steps.push_back(Key(vk));
    Script(steps);
    Watch({WM_INITMENUPOPUP, WM_COMMAND});
    EXPECT_TRUE(DefMenuMessage(frame, WM_SYSCOMMAND, SC_KEYMENU, 'f', res));
    headless::ClearIdleScripts();
    headless::RunUntilIdle();
    EXPECT_MESSAGES(k.expected);
  }
  SetMenu(frame, 0);
  DestroyMenu(bar);
}

TEST_F(MenuSubTest, SelectedItemShowsInHighlightColours) {
  HWND owner = Top(0, 0, 300, 200);
  HMENU m = Popup();
  AppendMenu(m, MF_STRING, 1, "&Open\tCtrl+O");
  AppendMenu(m, MF_STRING, 2, "&Save");
  gdi::COLORREF hl = gdi::GetSysColor(gdi::COLOR_HIGHLIGHT), hlText = gdi::GetSysColor(gdi::COLOR_HIGHLIGHTTEXT),
                menuColour = gdi::GetSysColor(gdi::COLOR_MENU);
  ASSERT_NE(hl, menuColour);
  std::string png = (std::filesystem::temp_directory_path() /
                     ("kvmenu-hl-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".png"))
                        .string();
  Script({Key(VK_DOWN), Key(VK_DOWN), [&] {
            EXPECT_TRUE(headless::DumpPng(ActivePopupMenuWindow(), png));
            RECT r0, r1;
            GetActivePopupItemRect(0, r0);
            GetActivePopupItemRect(1, r1);
            int area = r1.Width() * r1.Height();
            // Save: highlight behind, its text in the highlight text colour; Open: menu colour, no highlight.
            EXPECT_GT(CountInItem(1, hl), area / 2);
            EXPECT_GT(CountInItem(1, hlText), 5);
            EXPECT_EQ(CountInItem(0, hl), 0);
            EXPECT_GT(CountInItem(0, menuColour), area / 2);
            headless::PressKey(VK_ESCAPE);
            return true;
          }});
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 20, 20, owner), 0);
  EXPECT_TRUE(std::filesystem::exists(png));
  std::filesystem::remove(png);
}

TEST_F(MenuSubTest, BitmapItemsAndCheckBitmapsAreMeasuredAndDrawn) {
  HWND owner = Top(0, 0, 300, 200);
  HMENU m = Popup();
  HBITMAP picture = Solid(20, 10, kRed);
  ASSERT_TRUE(AppendMenu(m, MF_BITMAP, 60, picture));
  ASSERT_TRUE(AppendMenu(m, MF_STRING | MF_CHECKED, 61, "&Check"));
  ASSERT_TRUE(SetMenuItemBitmaps(m, 61, MF_BYCOMMAND, Solid(8, 8, kBlue), Solid(8, 8, kGreen)));
  EXPECT_EQ(GetMenuState(m, 60, MF_BYCOMMAND), MF_BITMAP);
  EXPECT_FALSE(SetMenuItemBitmaps(m, 99, MF_BYCOMMAND, 0, 0));
  std::string text;
  EXPECT_EQ(GetMenuString(m, 60, text, 50, MF_BYCOMMAND), 0);  // a bitmap item has no text

  Script({[&] {
            RECT r;
            GetActivePopupItemRect(0, r);
            EXPECT_EQ(r.Height(), 12);  // the bitmap's height and a pixel above and below
            EXPECT_EQ(CountInItem(0, kRed), 200);  // the whole bitmap
            EXPECT_EQ(CountInItem(1, kGreen), 64);  // checked: the checked bitmap
            EXPECT_EQ(CountInItem(1, kBlue), 0);
            return true;
          },
          Key(VK_DOWN),
          [&] {
            EXPECT_EQ(CountInItem(0, kCyan), 200);  // selected: drawn inverted
            EXPECT_EQ(CountInItem(0, kRed), 0);
            headless::PressKey(VK_RETURN);
            return true;
          }});
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 20, 20, owner), 60);

  CheckMenuItem(m, 61, MF_UNCHECKED);
  Script({[&] {
    EXPECT_EQ(CountInItem(1, kBlue), 64);  // not checked: the unchecked bitmap
    EXPECT_EQ(CountInItem(1, kGreen), 0);
    headless::PressKey(VK_ESCAPE);
    return true;
  }});
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 20, 20, owner), 0);
  // Changing the item to text keeps its check bitmaps.
  ASSERT_TRUE(ModifyMenu(m, 60, MF_BYCOMMAND | MF_STRING, 60, "&Picture"));
  EXPECT_EQ(GetMenuState(m, 60, MF_BYCOMMAND), MF_STRING);
}

TEST_F(MenuSubTest, ResourceMenusNameBitmapsTheMenuOwns) {
  auto dir = std::filesystem::temp_directory_path() /
             ("kvmenu-res-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(gdi::WriteBmpFile(gdi::Image(16, 8, false, gdi::ToPixel(kRed)), (dir / "star.bmp").string()));
  auto mod = ParseResources(R"(BITMAP Star "star.bmp"
MENU Pictures BEGIN
  POPUP "&View" BEGIN
    MENUITEM BITMAP star, 70
    MENUITEM "Bitmap", 71
    POPUP BITMAP Star, GRAYED BEGIN MENUITEM "&Inner", 72 END
  END
END
MENU Broken BEGIN MENUITEM BITMAP nowhere, 1 END)",
                            (dir / "p.res").string(), dir.string());
  std::vector<std::string> problems = ValidateResources(*mod);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("bitmap 'nowhere'"), std::string::npos) << problems[0];
  AddResourceModule(mod);

  long before = gdi::LiveObjectCount();
  HMENU bar = LoadMenu(0, "pictures");
  ASSERT_NE(bar, nullptr);
  HMENU view = GetSubMenu(bar, 0);
  EXPECT_EQ(GetMenuState(view, 0, MF_BYPOSITION), MF_BITMAP);
  EXPECT_EQ(GetMenuState(view, 1, MF_BYPOSITION), MF_STRING);  // "Bitmap" in quotes is a text
  EXPECT_EQ(GetMenuState(view, 2, MF_BYPOSITION), (1u << 8) | MF_POPUP | MF_BITMAP | MF_GRAYED);
  EXPECT_EQ(gdi::LiveObjectCount(), before + 2);  // one bitmap per item naming it

  HWND owner = Top(0, 0, 300, 200);
  Script({[&] {
    EXPECT_EQ(CountInItem(0, kRed), 128);
    headless::PressKey(VK_ESCAPE);
    return true;
  }});
  EXPECT_EQ(TrackPopupMenu(view, TPM_RETURNCMD, 20, 20, owner), 0);

  // A missing bitmap leaves a text item rather than failing the menu.
  HMENU broken = LoadMenu(0, "broken");
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(GetMenuState(broken, 0, MF_BYPOSITION), MF_STRING);
  DestroyMenu(broken);
  DestroyMenu(bar);
  EXPECT_EQ(gdi::LiveObjectCount(), before);  // the menu's bitmaps went with it
  std::filesystem::remove_all(dir);
}

TEST_F(MenuSubTest, OwnerDrawnPopupItemsAreNamedByTheirSubmenu) {
  HWND owner = Top(0, 0, 300, 200);
  HMENU m = Popup();
  HMENU sub = CreatePopupMenu();
  AppendMenu(sub, MF_STRING, 90, "&Inner");
  AppendMenu(m, MF_OWNERDRAW | MF_POPUP, ToWParam(sub), "&Sub", 7);
  std::vector<UINT> measured, drawn;
  R().handlers[owner] = [&](HWND, UINT msg, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (msg == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      measured.push_back(mis->itemID);
      mis->itemWidth = 60;
      return 1;
    }
    if (msg == WM_DRAWITEM) {
      drawn.push_back(reinterpret_cast<DRAWITEMSTRUCT*>(l)->itemID);
      return 1;
    }
    return std::nullopt;
  };
  // The owner knows the letter of its item; MNC_EXECUTE on a popup item opens it.
  R().any = [](HWND, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_MENUCHAR) return LOWORD(w) == 's' ? MAKELPARAM(0, MNC_EXECUTE) : 0;
    return std::nullopt;
  };
  Script({[] { headless::TypeText("s"); return true; }, [] {
            EXPECT_EQ(ActivePopupMenuWindows().size(), 2u);
            headless::PressKey(VK_RETURN);
            return true;
          }});
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 20, 20, owner), 90);
  ASSERT_FALSE(measured.empty());
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(measured[0], static_cast<UINT>(sub.Number()));
  EXPECT_EQ(drawn[0], static_cast<UINT>(sub.Number()));
  // By command, the popup item answers to its submenu's handle.
  EXPECT_EQ(GetMenuState(m, static_cast<UINT>(sub.Number()), MF_BYCOMMAND) & 0xFFFF, MF_OWNERDRAW | MF_POPUP);
  EXPECT_EQ(EnableMenuItem(m, static_cast<UINT>(sub.Number()), MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(GetMenuState(m, 0, MF_BYPOSITION) & MF_GRAYED, MF_GRAYED);
}

}  // namespace
}  // namespace kv::win
