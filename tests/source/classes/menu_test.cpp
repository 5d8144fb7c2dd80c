// Menus and menu items: ids skipping live menu handles, prompt changes and their flags, disabling a
// submenu item, the hot keys of owner-drawn items (MenuChar, directly and in a tracked popup), item
// widths, the selection hook and the message bar, the builders, accelerators, the recent-files list, and the owner-drawn item
// painter as a PNG golden with the fake face. Bad input: long texts, destroyed menus.
#include <filesystem>
#include <fstream>

#include "classes_fixture.h"
#include "golden_png.h"
#include "platform/sys/cp949.h"
#include "platform/win/menu_internal.h"
#include "common/mru.h"
#include "source/classes/menuitem.h"
#include "source/classes/stock/menu.h"
#include "source/classes/stock/meter.h"
#include "source/classes/stock/mru.h"

namespace kv::classes {
namespace {

using namespace win;
using testing::ClassesTest;

class MenuTest : public ClassesTest {
 protected:
  void SetUp() override {
    ClassesTest::SetUp();
    TMenuItem::ResetIds();
    ResetMenuBuilder();
  }
  void TearDown() override {
    for (const PMenu& m : made_) m->End();
    made_.clear();
    ClassesTest::TearDown();
  }
  PMenu Keep(PMenu m) {
    made_.push_back(m);
    return m;
  }
  static PMenuItem Item(const std::string& prompt, std::vector<std::string>* log = nullptr) {
    TMenuItem::Args a;
    a.cPrompt = prompt;
    a.cMsg = "msg " + prompt;
    if (log) a.bAction = [log, prompt](TMenuItem&) { log->push_back(prompt); };
    return MENUADDITEM(a);
  }
  // A bar with File > Open on Ctrl+O, which logs "open" when it runs.
  PMenu FileOpenBar(const PWindow& w, std::vector<std::string>* ran) {
    PMenu bar = Keep(MENUBEGIN(false, false, w));
    Item("&File");
    MENUBEGIN();
    TMenuItem::Args a;
    a.cPrompt = "&Open\tCtrl+O";
    a.bAction = [ran](TMenuItem&) { ran->push_back("open"); };
    a.nVKState = FCONTROL;
    a.nVirtKey = 'O';
    MENUADDITEM(a);
    MENUEND();
    MENUEND();
    return bar;
  }
  // The letter O, then Ctrl+O, through the message loop of w until it is idle.
  static void PressOThenCtrlO(const PWindow& w) {
    headless::PressKey('O');
    headless::PressKeyWith(VK_CONTROL, 'O');
    headless::OnIdle([] {
      POSTQUITMESSAGE(0);
      return true;
    });
    WINRUN(w->hWnd);
  }
  std::vector<PMenu> made_;
};

TEST_F(MenuTest, IdsCountFrom20001AndSkipLiveMenuHandles) {
  TMenuItem::Args a;
  EXPECT_EQ(TMenuItem::New(a)->nId, 20001);
  EXPECT_EQ(TMenuItem::New(a)->nId, 20002);
  // The next menus get the handles 20003 and 20007: ids step over them while they live.
  menu::Menus().next = 20003;
  HMENU h1 = CREATEPOPUPMENU();
  HMENU h2 = CREATEPOPUPMENU();
  ASSERT_EQ(h1.Number(), 20003u);
  ASSERT_EQ(h2.Number(), 20007u);
  std::vector<int> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(TMenuItem::New(a)->nId);
  EXPECT_EQ(ids, (std::vector<int>{20004, 20005, 20006, 20008, 20009}));
  DESTROYMENU(h1);
  DESTROYMENU(h2);
  // A handed-out id is never handed out again, even when its item is gone.
  EXPECT_EQ(TMenuItem::New(a)->nId, 20010);
}

TEST_F(MenuTest, SetPromptWritesTheStateFlagsAndText) {
  PWindow w = Plain();
  PMenu bar = Keep(MENUBEGIN(false, false, w));
  PMenuItem file = Item("&File");
  MENUBEGIN();
  PMenuItem open = Item("&Open");
  MENUEND();
  PMenuItem plain = Item("&Plain");
  PMenuItem help = Item("&Help");
  MENUEND();
  SETMENU(w->hWnd, bar->hMenu);
  struct Case {
    PMenuItem item;
    bool active, checked, lHelp, lBreak;
    UINT state;  // the item's flags afterwards (a popup: its item count in the high byte)
  } cases[] = {
      {plain, true, false, false, false, MF_STRING},
      {plain, false, false, false, false, MF_GRAYED | MF_DISABLED},
      {plain, true, true, false, false, MF_CHECKED},
      {plain, true, false, false, true, MF_MENUBREAK},
      {help, true, false, true, false, MF_HELP},
      {file, false, true, false, false, MF_POPUP | (1u << 8)},  // a popup item keeps only its popup flag
  };
  for (const Case& c : cases) {
    c.item->lActive = c.active, c.item->lChecked = c.checked, c.item->lHelp = c.lHelp, c.item->lBreak = c.lBreak;
    c.item->SetPrompt("New &" + c.item->cPrompt.substr(1));
    EXPECT_EQ(GETMENUSTATE(bar->hMenu, static_cast<UINT>(c.item->WinId()), MF_BYCOMMAND), c.state)
        << c.item->cPrompt;
    EXPECT_EQ(GETMENUSTRING(bar->hMenu, static_cast<UINT>(c.item->WinId()), MF_BYCOMMAND), c.item->cPrompt);
    c.item->SetPrompt(c.item->cPrompt.substr(4));
  }
  // Items of a submenu are owner-drawn and keep the flag through a new prompt.
  open->SetPrompt("&Open...");
  EXPECT_EQ(open->cCaption(), "&Open...");
  EXPECT_EQ(GETMENUSTATE(file->oSubMenu->hMenu, open->nId, MF_BYCOMMAND), MF_OWNERDRAW);
  SETMENU(w->hWnd, HMENU{});
}

TEST_F(MenuTest, DisablingASubmenuItemDisablesItsSubmenuAndSetCheckChecks) {
  PMenu pop = Keep(MENUBEGIN(true));
  PMenuItem more = Item("&More");
  MENUBEGIN();
  PMenuItem a = Item("&A");
  PMenuItem b = Item("&B");
  MENUEND();
  MENUEND();
  HMENU sub = more->oSubMenu->hMenu;
  more->Disable();
  EXPECT_FALSE(more->lActive);
  EXPECT_TRUE(GETMENUSTATE(pop->hMenu, 0, MF_BYPOSITION) & MF_GRAYED);
  for (const PMenuItem& o : {a, b}) {
    EXPECT_FALSE(o->lActive);
    EXPECT_TRUE(GETMENUSTATE(sub, o->nId, MF_BYCOMMAND) & MF_GRAYED);
  }
  more->Enable();
  EXPECT_FALSE(GETMENUSTATE(sub, b->nId, MF_BYCOMMAND) & MF_GRAYED);
  b->SetCheck(true);
  EXPECT_TRUE(b->lChecked);
  EXPECT_TRUE(GETMENUSTATE(sub, b->nId, MF_BYCOMMAND) & MF_CHECKED);
  // Destroy takes the item out of its menu and its list.
  EXPECT_TRUE(a->Destroy());
  EXPECT_EQ(GETMITEMCOUNT(sub), 1);
  EXPECT_EQ(more->oSubMenu->aItems.size(), 1u);
}

TEST_F(MenuTest, MenuCharAnswersThePositionOfTheItemWhoseHotKeyWasTyped) {
  PWindow w = Plain();
  PMenu bar = Keep(MENUBEGIN(false, false, w));
  Item("&File");
  MENUBEGIN();
  Item("&Open");
  MENUSEPARATOR();
  Item("Sa&ve\tCtrl+S");
  Item("E&xit");
  MENUEND();
  MENUEND();
  w->oMenu = bar;
  HMENU file = bar->aItems[0]->oSubMenu->hMenu;
  struct Case {
    int ch;
    HMENU menu;
    LRESULT answer;
  } cases[] = {
      {'o', file, 0 + 2 * 65536},  {'O', file, 0 + 2 * 65536}, {'v', file, 2 + 2 * 65536},
      {'V', file, 2 + 2 * 65536},  {'x', file, 3 + 2 * 65536}, {'q', file, 0},  // no item has it
      {'f', bar->hMenu, 0 + 2 * 65536},
  };
  for (const Case& c : cases)
    EXPECT_EQ(w->MenuChar(c.ch, MF_POPUP, c.menu), Reply::Num(c.answer)) << static_cast<char>(c.ch);
  PMenu other = Keep(TMenu::New(true));
  EXPECT_EQ(w->MenuChar('o', MF_POPUP, other->hMenu), Reply::Num(0)) << "a menu that is not the window's";
  // A tracked popup is asked first.
  PMenu pop = Keep(MENUBEGIN(true));
  Item("&Copy");
  Item("&Open here");
  MENUEND();
  w->oPopup = pop;
  EXPECT_EQ(w->MenuChar('o', MF_POPUP, pop->hMenu), Reply::Num(1 + 2 * 65536));
  EXPECT_EQ(w->MenuChar('o', MF_POPUP, file), Reply::Num(0)) << "the bar's popup while another is tracked";
  w->oPopup.reset();
  w->oMenu.reset();
  EXPECT_TRUE(w->MenuChar('o', MF_POPUP, file).IsNil()) << "no menu at all";
}

// Two owner-drawn items sharing a letter (Pie and Box-Plot on P): the answer selects, never runs, the next
// of them after the highlighted item, round the menu; a letter of one item alone still runs it.
TEST_F(MenuTest, MenuCharSelectsTheNextItemSharingTheLetter) {
  PWindow w = Plain();
  PMenu bar = Keep(MENUBEGIN(false, false, w));
  Item("&Graphs");
  MENUBEGIN();
  Item("&Pie");
  Item("&Bar");
  Item("Box-&Plot");
  MENUEND();
  MENUEND();
  w->oMenu = bar;
  PMenu graphs = bar->aItems[0]->oSubMenu;
  const HMENU h = graphs->hMenu;
  constexpr LRESULT kSelect = 3 * 65536, kExecute = 2 * 65536;
  struct Case {
    int highlighted;  // -1: none
    LRESULT answer;
  } cases[] = {{-1, 0 + kSelect}, {0, 2 + kSelect}, {1, 2 + kSelect}, {2, 0 + kSelect}};
  for (const Case& c : cases) {
    w->oMItemSelect = c.highlighted < 0 ? nullptr : graphs->aItems[static_cast<size_t>(c.highlighted)];
    EXPECT_EQ(w->MenuChar('p', MF_POPUP, h), Reply::Num(c.answer)) << "highlighted " << c.highlighted;
  }
  EXPECT_EQ(w->MenuChar('b', MF_POPUP, h), Reply::Num(1 + kExecute));
  w->oMItemSelect.reset();
  w->oMenu.reset();
}

TEST_F(MenuTest, AHotKeyTypedInEitherCaseRunsTheItemOfATrackedPopup) {
  PWindow w = Plain();
  std::vector<std::string> ran;
  std::vector<std::string> selected;
  w->bMenuSelect = [&](const std::shared_ptr<TMenuItem>& o, int, HMENU) {
    selected.push_back(o ? o->cPrompt : "(closed)");
  };
  auto msgbar = TMsgBar::New(w, "Ready");
  std::vector<std::string> shown;
  PMenu pop = Keep(MENUBEGIN(true, false, w));
  Item("&Open", &ran);
  PMenuItem save = Item("Sa&ve\tCtrl+S");
  save->bAction = [&](TMenuItem& o) {
    ran.push_back(o.cPrompt);
    shown.push_back(msgbar->cMsg);
  };
  TMenuItem::Args x;
  x.cPrompt = "E&xit";
  x.bAction = [&](TMenuItem&) { ran.push_back("exit"); };
  x.bWhen = [] { return false; };  // greyed as the popup opens
  MENUADDITEM(x);
  MENUEND();
  SETFOCUS(w->hWnd);
  for (int key : {0, 1}) {
    headless::OnIdle([key, done = false]() mutable {
      if (done) return false;
      done = true;
      key ? headless::PressKeyWith(VK_SHIFT, 'V') : headless::PressKey('V');
      return true;
    });
    EXPECT_TRUE(pop->Activate(10, 10, w));
    headless::ClearIdleScripts();
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"Sa&ve\tCtrl+S", "Sa&ve\tCtrl+S"}));
  EXPECT_FALSE(pop->aItems[2]->lActive);
  EXPECT_EQ(selected.back(), "(closed)");
  // The highlighted item's text stays on the message bar only while the menu is open.
  EXPECT_EQ(shown, (std::vector<std::string>{"Ready", "Ready"}));
  EXPECT_TRUE(w->oMItemSelect == nullptr);
  EXPECT_TRUE(w->oPopup == nullptr);
  // A greyed item's letter runs nothing.
  headless::OnIdle([step = 0]() mutable {
    if (step == 2) return false;
    headless::PressKey(step++ == 0 ? int{'X'} : int{VK_ESCAPE});
    return true;
  });
  EXPECT_FALSE(pop->Activate(10, 10, w));
  EXPECT_EQ(ran.size(), 2u);
}

TEST_F(MenuTest, OwnerDrawnItemsAreMeasuredFromTheirPrompt) {
  PWindow w = Plain();
  PMenu pop = Keep(MENUBEGIN(true, false, w));
  PMenuItem open = Item("&Open\tCtrl+O");
  PMenuItem more = Item("&More");
  MENUBEGIN();
  Item("&Deep");
  MENUEND();
  MENUEND();
  w->oPopup = pop;
  auto textWidth = [](const std::string& s) {
    HDC dc = GetDC(HWND{});
    gdi::SIZE sz{0, 0};
    gdi::GetTextExtentPoint32(dc, s, sz);
    ReleaseDC(HWND{}, dc);
    return static_cast<UINT>(sz.cx);
  };
  MEASUREITEMSTRUCT m;
  m.CtlType = ODT_MENU;
  m.itemID = static_cast<UINT>(open->WinId());
  EXPECT_EQ(w->MeasureItem(0, &m), Reply::Log(false));
  EXPECT_EQ(m.itemWidth, textWidth("Open Ctrl+O") + 40) << "a command item: text + 20 + 20";
  EXPECT_EQ(m.itemHeight, static_cast<UINT>(GetSystemMetrics(SM_CYMENU)));
  m.itemID = static_cast<UINT>(more->WinId());
  w->MeasureItem(0, &m);
  EXPECT_EQ(m.itemWidth, textWidth("More") + 20) << "a submenu item: text + 20";
  // An id the tracked popup does not know: the popup is forgotten and the bar asked.
  m.itemWidth = 7;
  m.itemID = 12345;
  w->MeasureItem(0, &m);
  EXPECT_EQ(m.itemWidth, 7u);
  EXPECT_TRUE(w->oPopup == nullptr);
}

TEST_F(MenuTest, InitMenuPopupReevaluatesTheMenuThatOpens) {
  PWindow w = Plain();
  bool allowed = false;
  PMenu bar = Keep(MENUBEGIN(false, false, w));
  TMenuItem::Args top;
  top.cPrompt = "&Top";
  top.bWhen = [&] { return allowed; };
  PMenuItem t = MENUADDITEM(top);
  Item("&Edit");
  MENUBEGIN();
  TMenuItem::Args deep;
  deep.cPrompt = "&Undo";
  deep.bWhen = [&] { return allowed; };
  PMenuItem u = MENUADDITEM(deep);
  MENUEND();
  MENUEND();
  w->oMenu = bar;
  w->InitMenuPopup(bar->aItems[1]->oSubMenu->hMenu, 1, false);
  EXPECT_FALSE(t->lActive) << "the bar's items";
  EXPECT_FALSE(u->lActive) << "the popup that opens";
  allowed = true;
  PMenu pop = Keep(MENUBEGIN(true));
  MENUEND();
  w->oPopup = pop;
  w->InitMenuPopup(pop->hMenu, 0, false);
  EXPECT_FALSE(t->lActive) << "a tracked popup opening leaves the bar alone";
  w->oPopup.reset();
  w->InitMenuPopup(bar->aItems[1]->oSubMenu->hMenu, 1, false);
  EXPECT_TRUE(t->lActive);
  EXPECT_TRUE(u->lActive);
  w->oMenu.reset();
}

TEST_F(MenuTest, AcceleratorsOfABarRunTheirItems) {
  PWindow w = Plain();
  std::vector<std::string> ran;
  PMenu bar = FileOpenBar(w, &ran);
  ASSERT_NE(bar->hAccel, 0u);
  w->oMenu = bar;
  SETFOCUS(w->hWnd);
  PressOThenCtrlO(w);
  EXPECT_EQ(ran, std::vector<std::string>{"open"});
  w->oMenu.reset();
}

// A modeless dialog with the keyboard (a result window is one) takes its own keys, the menu's keys still run
// their items: Ctrl+O opens, the letter O alone goes to the dialog's item.
TEST_F(MenuTest, AcceleratorsRunTheirItemsWhileAModelessDialogHasTheKeyboard) {
  PWindow w = Plain();
  std::vector<std::string> ran;
  PMenu bar = FileOpenBar(w, &ran);
  w->oMenu = bar;
  const HWND dlg = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, w->hWnd, HMENU{}, HINSTANCE{}, nullptr);
  ASSERT_TRUE(RegDialog(dlg));
  SETFOCUS(dlg);
  PressOThenCtrlO(w);
  EXPECT_EQ(ran, std::vector<std::string>{"open"});
  DeregDialog(dlg);
  DestroyWindow(dlg);
  w->oMenu.reset();
}

TEST_F(MenuTest, ReDefineBindsAnObjectToAnExistingItem) {
  PMenu pop = Keep(MENUBEGIN(true));
  std::vector<std::string> ran;
  PMenuItem old = Item("&Old", &ran);
  MENUEND();
  auto again = std::make_shared<TMenuItem>();
  TMenuItem::ReDefineArgs r;
  r.oMenu = pop;
  r.nId = old->nId;
  r.cPrompt = "&Renamed";
  r.lChecked = true;
  r.cMsg = "new message";
  again->ReDefine(r);
  EXPECT_EQ(again->nId, old->nId);
  for (const PMenuItem& o : {again, old}) {
    EXPECT_EQ(o->cPrompt, "&Renamed");
    EXPECT_TRUE(o->lChecked);
    EXPECT_EQ(o->cMsg, "new message");
  }
  EXPECT_TRUE(GETMENUSTATE(pop->hMenu, old->nId, MF_BYCOMMAND) & MF_CHECKED);
  pop->Command(old->nId);
  EXPECT_EQ(ran, std::vector<std::string>{"&Old"}) << "the action came along";
}

TEST_F(MenuTest, RecentFilesFollowTheirListInTheMenu) {
  std::string ini = (std::filesystem::temp_directory_path() / "kv-menu-mru.ini").string();
  {
    std::ofstream f(ini);
    f << "[MRU-Databases]\n1=/data/a.dbf\n2=/data/b.dbf\n";
  }
  PMenu file = Keep(MENUBEGIN(true));
  Item("E&xit...");
  MENUEND();
  std::vector<std::string> opened;
  auto mru = TMru::New(ini, "MRU-Databases", 10, "Browse this database",
                       [&](const std::string& f, TMru&) { opened.push_back(f); }, file);
  auto prompts = [&] {
    std::vector<std::string> p;
    for (const PMenuItem& o : file->aItems) p.push_back(o->lSeparator ? "-" : o->cPrompt);
    return p;
  };
  EXPECT_EQ(prompts(), (std::vector<std::string>{"E&xit...", "-", "&1 /data/a.dbf", "&2 /data/b.dbf"}));
  EXPECT_EQ(GETMITEMCOUNT(file->hMenu), 4);
  mru->Save("/data/c.dbf");
  EXPECT_EQ(prompts(), (std::vector<std::string>{"E&xit...", "-", "&1 /data/c.dbf", "&2 /data/a.dbf", "&3 /data/b.dbf"}));
  file->Command(file->aItems[3]->nId);
  EXPECT_EQ(opened, std::vector<std::string>{"/data/a.dbf"});
  EXPECT_EQ(file->aItems[3]->cMsg, "Browse this database");
  common::DELMRUITEM(*mru, "a.dbf");
  EXPECT_EQ(prompts(), (std::vector<std::string>{"E&xit...", "-", "&1 /data/c.dbf", "&2 /data/b.dbf"}));
  EXPECT_EQ(GETMITEMCOUNT(file->hMenu), 4);
  common::DELMRUITEM(*mru, "c.dbf");
  common::DELMRUITEM(*mru, "b.dbf");
  EXPECT_EQ(prompts(), std::vector<std::string>{"E&xit..."}) << "an empty list takes its separator away";
  std::filesystem::remove(ini);
}

TEST_F(MenuTest, BadInput) {
  PMenu pop = Keep(TMenu::New(true));
  std::string longText(250, 'x');
  ASSERT_TRUE(APPENDMENU(pop->hMenu, MF_STRING, 5, longText));
  EXPECT_EQ(GETMENUSTRING(pop->hMenu, 5, MF_BYCOMMAND).size(), 199u);
  HMENU gone = CREATEPOPUPMENU();
  DESTROYMENU(gone);
  EXPECT_FALSE(ISMENU(gone));
  EXPECT_FALSE(APPENDMENU(gone, MF_STRING, 1, "x"));
  EXPECT_FALSE(ENABLEMENUITEM(gone, 1, MF_GRAYED));
  EXPECT_FALSE(CHECKMENUITEM(gone, 1, MF_CHECKED));
  EXPECT_FALSE(REMOVEMENU(gone, 0, MF_BYPOSITION));
  EXPECT_FALSE(DESTROYMENU(gone));
  EXPECT_EQ(GETMITEMCOUNT(gone), -1);
  // Items whose menu has gone change only themselves.
  PMenu m = TMenu::New(true);
  TMenuItem::Args a;
  a.cPrompt = "&A";
  PMenuItem o = TMenuItem::New(a);
  m->Add(o);
  m->End();
  o->SetCheck(true);
  o->SetPrompt("&B");
  o->Disable();
  EXPECT_EQ(o->cPrompt, "&B");
  // A focus-only draw action paints nothing; records of nothing are harmless.
  DRAWITEMSTRUCT d;
  d.itemAction = ODA_FOCUS;
  EXPECT_FALSE(MENUDRAWITEM(&d, "x", false, HBITMAP{}));
  EXPECT_FALSE(MENUDRAWITEM(nullptr, "x", false, HBITMAP{}));
  MENUMEASUREITEM(nullptr, 10);
  EXPECT_EQ(GETMEAITEM(nullptr), 0u);
  EXPECT_EQ(MENUEND(), nullptr) << "ending with nothing begun";
}

// The owner-drawn painter, one item per band: plain, TAB split, selected, checked, checked and selected,
// greyed (embossed), greyed and selected (not highlighted), selected with a picture.
TEST_F(MenuTest, OwnerDrawnItemsPaintAsTheGoldenShows) {
  constexpr int kW = 170, kH = 19;
  struct Band {
    const char* prompt;
    UINT state;
    bool picture;
  } bands[] = {
      {"&Open", 0, false},
      {"Sa&ve\tCtrl+S", 0, false},
      {"&Print\tCtrl+P", ODS_SELECTED, false},
      {"&Wrap lines", ODS_CHECKED, false},
      {"&Wrap lines", ODS_CHECKED | ODS_SELECTED, false},
      {"&Delete\tDel", ODS_GRAYED, false},
      {"&Delete\tDel", ODS_GRAYED | ODS_SELECTED, false},
      {"&Chart", ODS_SELECTED, true},
  };
  const int n = static_cast<int>(std::size(bands));
  HDC dc = gdi::CreateCompatibleDC(HDC{});
  HBITMAP canvas = gdi::CreateBitmap(kW, kH * n, 1, 32);
  HBITMAP oldBmp = gdi::SelectObject(dc, canvas);
  HFONT font = gdi::CreateFont(-12, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, 0, gdi::kFakeFace);
  HFONT oldFont = gdi::SelectObject(dc, font);
  gdi::Image pic(14, 14, false, 0xFFFFFF);
  for (int y = 3; y < 11; ++y)
    for (int x = 3; x < 11; ++x) pic.px[static_cast<size_t>(y * 14 + x)] = 0x0000C0;
  HBITMAP bmp = gdi::CreateBitmapFromImage(pic);
  for (int i = 0; i < n; ++i) {
    DRAWITEMSTRUCT d;
    d.CtlType = ODT_MENU;
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = bands[i].state;
    d.hDC = dc;
    d.rcItem = RECT{0, i * kH, kW, (i + 1) * kH};
    EXPECT_TRUE(MENUDRAWITEM(&d, bands[i].prompt, false, bands[i].picture ? bmp : HBITMAP{}));
  }
  // The greyed and selected band is not highlighted: no highlight colour in it.
  gdi::COLORREF hi = gdi::GetSysColor(gdi::COLOR_HIGHLIGHT);
  for (int x = 0; x < kW; ++x)
    for (int y = 6 * kH; y < 7 * kH; ++y) ASSERT_NE(gdi::GetPixel(dc, x, y), hi) << x << "," << y;
  EXPECT_EQ(gdi::GetPixel(dc, 100, 2 * kH + 5), hi) << "a selected item is highlighted right of the image column";
  gdi::SelectObject(dc, oldFont);
  gdi::DeleteObject(font);
  gdi::SelectObject(dc, oldBmp);
  gdi::DeleteDC(dc);
  kv::testing::ExpectMatchesGolden(gdi::GetBitmapImage(canvas), "classes-menu-items.png");
  gdi::DeleteObject(canvas);
  gdi::DeleteObject(bmp);
}

TEST(MenuItemSave, OnlyChangedPropertiesAreSavedAndLoadedBack) {
  TMenuItem::Args a;
  a.cPrompt = "&Open";
  auto plain = TMenuItem::New(a);
  std::string id = std::to_string(plain->nId);
  // "O", the length of the rest, the class, two properties: the caption and nId (the others are as a fresh
  // item's).
  std::string rest = std::string("\x09\x00", 2) + "TMENUITEM" + std::string("\x02\x00", 2) +
                     std::string("\x08\x00", 2) + "cCaption" + "C" + std::string("\x05\x00", 2) + "&Open" +
                     std::string("\x03\x00", 2) + "nId" + "N" + std::string(1, static_cast<char>(id.size())) +
                     std::string(1, '\0') + id;
  std::string want = "O" + std::string(1, static_cast<char>(rest.size())) + std::string(1, '\0') + rest;
  EXPECT_EQ(plain->Save(), want);

  struct Case {
    const char* prompt;
    const char* msg;
    bool active, checked, brk;
  } cases[] = {{"&Save\tCtrl+S", "Saves the table", true, false, false},
               {"", "", false, true, true},
               {"\xC7\xD1\xB1\xDB (&K)", "", true, true, false}};
  for (const Case& c : cases) {
    TMenuItem::Args m;
    m.cPrompt = c.prompt, m.cMsg = c.msg, m.lActive = c.active, m.lChecked = c.checked, m.lBreak = c.brk;
    auto item = TMenuItem::New(m);
    item->cVarName = "oItem";
    std::string rec = item->Save();
    TMenuItem::Args empty;
    auto back = TMenuItem::New(empty);
    ASSERT_TRUE(back->Load(rec)) << c.prompt;
    EXPECT_EQ(back->cPrompt, c.prompt);
    EXPECT_EQ(back->cMsg, c.msg);
    EXPECT_EQ(back->cVarName, "oItem");
    EXPECT_EQ(back->lActive, c.active);
    EXPECT_EQ(back->lChecked, c.checked);
    EXPECT_EQ(back->lBreak, c.brk);
    EXPECT_EQ(back->nId, item->nId);
  }
  auto other = TMenuItem::New(a);
  for (std::string bad : {std::string(""), std::string("X"), want.substr(0, want.size() - 1), want + "!",
                          std::string("O\x05\x00") + std::string("\x03\x00", 2) + "TAB"}) {
    EXPECT_FALSE(other->Load(bad)) << "not a whole record of a menu item: " << bad.size();
    EXPECT_EQ(other->cPrompt, "&Open") << "and nothing changes";
  }
}

}  // namespace
}  // namespace kv::classes
