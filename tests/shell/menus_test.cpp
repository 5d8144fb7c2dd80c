// The main frame's menu bar and tool bar on headless windows: the whole tree in both languages against
// golden text pictures, the statistics keys against the dispatcher's table, which items the rules enable
// with and without a table and with each copy flag, the registered keys (and that a key never runs an item
// the menu would show disabled), the tool bar's buttons and guards, and the recent-tables items.
#include "shell/wiring.h"
#include "shell/menus.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/sys/cp949.h"
#include "platform/win/dlg.h"
#include "platform/win/headless.h"
#include "platform/win/mdi.h"
#include "platform/win/res.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_workarea.h"
#include "shell/chart_actions.h"
#include "common/globals.h"
#include "shell/headless/dispatcher.h"
#include "shell/menu_actions.h"
#include "shell/registry.h"
#include "source/classes/stock/mdi.h"
#include "source/classes/stock/meter.h"
#include "stats/core/chart_seam.h"
#include "stats/core/select_keywords.h"

namespace {

namespace fs = std::filesystem;
namespace c = kv::classes;
namespace w = kv::win;
using namespace kv::shell;
using namespace kv::common;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Compares a text with a golden file of tests/fixtures/menus (KV_UPDATE_GOLDENS=1 rewrites it).
void ExpectGoldenText(const std::string& text, const std::string& name) {
  const fs::path path = fs::path(KV_FIXTURES_DIR) / "menus" / name;
  if (const char* u = std::getenv("KV_UPDATE_GOLDENS"); u && std::string(u) == "1") {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  const std::string want = ReadFile(path);
  ASSERT_FALSE(want.empty()) << "no golden " << path;
  EXPECT_EQ(text, want) << name;
}

// Every call of the menu's table recorded as "NAME" or "NAME(arg)".
struct TRecorder {
  std::vector<std::string> calls;
  std::map<std::string, std::string> answers;
  void Install() {
    for (const auto& n : MENUACTIONNAMES())
      SETMENUACTION(n, [this, n](const TMenuCall& call) {
        calls.push_back(call.cArg.empty() ? n : n + "(" + call.cArg + ")");
        auto it = answers.find(n);
        return it == answers.end() ? std::string() : it->second;
      });
  }
  void Remove() {
    for (const auto& n : MENUACTIONNAMES()) SETMENUACTION(n, nullptr);
  }
};

class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    w::headless::Install();
    // A window an earlier test made the application's window died with its backend.
    c::SETWNDAPP(w::HWND{});
    kv::xbase::WorkAreas().CloseAll();
    home = fs::temp_directory_path() / ("kvmenus_" + std::to_string(::getpid()));
    fs::create_directories(home);
    ::setenv("KORVEX_HOME", home.c_str(), 1);
    NOW_LANG = kLangEnglish;
    RESETMENUS();
    c::TMenuItem::ResetIds();
    rec.Install();
  }
  void TearDown() override {
    rec.Remove();
    kv::xbase::WorkAreas().CloseAll();
    if (frame && frame->hWnd) w::DestroyWindow(frame->hWnd);
    SETWNDMAIN(nullptr);
    RESETMENUS();
    ::unsetenv("KORVEX_HOME");
    NOW_LANG = kLangKorean;
    fs::remove_all(home);
  }
  // The frame as korvex makes it: the menu bar (its Windows menu listing the children) and the tool bar.
  void MakeFrame() {
    c::TMdiFrame::Args fa;
    fa.nRight = 799, fa.nBottom = 599, fa.cTitle = "Korvex for Windows";
    fa.oMenu = BUILDMENU();
    fa.hWindowMenu = GETWINDOWMENU()->hMenu;
    frame = c::TMdiFrame::New(fa);
    fa.oMenu->oWnd = frame;
    SETWNDMAIN(frame);
    WIREDATABASEWINDOWS();
    BUILDBAR(frame);
  }
  // A database window on a fresh table, registered as the active one.
  std::shared_ptr<kv::data::TDBFOpen> OpenTable(const std::string& name, bool lError = false) {
    const std::string path = (home / name).string();
    kv::xbase::DbCreate(path, std::vector<kv::xbase::TFieldSpec>{{"A", 'N', 8, 0}});
    c::TMdiChild::Args a;
    a.oWnd = frame, a.cTitle = "Database: " + path;
    auto child = c::TMdiChild::New(a);
    auto self = std::make_shared<kv::data::TDBFOpen>();
    kv::xbase::WorkAreas().Use(path, "", true);
    self->cAlias = kv::xbase::WorkAreas().Current()->Alias();
    self->oBrw = child;
    self->oDbfWnd = child;
    self->lError = lError;
    DBFREGISTER(child, self);
    return self;
  }
  fs::path home;
  std::shared_ptr<c::TMdiFrame> frame;
  TRecorder rec;
};

// The item at a path of prompts (without their key texts), e.g. {"&Edit", "&Paste Record"}.
c::PMenuItem Find(const c::PMenu& m, const std::vector<std::string>& path) {
  c::PMenu in = m;
  c::PMenuItem found;
  for (const auto& p : path) {
    found = nullptr;
    if (!in) return nullptr;
    for (const auto& o : in->aItems) {
      std::string prompt = o->cPrompt.substr(0, o->cPrompt.find('\t'));
      if (prompt == p) {
        found = o;
        break;
      }
    }
    if (!found) return nullptr;
    in = found->oSubMenu;
  }
  return found;
}

// Opens every popup in turn, as the user browsing the whole menu would.
void OpenAll(const c::PMenu& m) {
  m->Initiate();
  for (const auto& o : m->aItems)
    if (o->oSubMenu) OpenAll(o->oSubMenu);
}

void Choose(const c::PMenu& m, const std::vector<std::string>& path) {
  auto item = Find(m, path);
  ASSERT_TRUE(item) << path.back();
  m->Command(item->nId);
}

TEST_F(Menus, TheWholeTreeInEachLanguageMatchesItsGolden) {
  for (auto [lang, name] : {std::pair{kLangEnglish, "menu_en.txt"}, std::pair{kLangKorean, "menu_ko.txt"}}) {
    NOW_LANG = lang;
    RESETMENUS();
    c::TMenuItem::ResetIds();
    ExpectGoldenText(MENUDUMP(BUILDMENU()), name);
  }
}

TEST_F(Menus, StatisticsKeysOfTheMenusAreExactlyTheDispatchersKeys) {
  const std::string dump = MENUDUMP(BUILDMENU());
  std::set<std::string> inMenu;
  for (size_t at = dump.find("stat=\""); at != std::string::npos; at = dump.find("stat=\"", at + 1)) {
    const size_t start = at + 6;
    inMenu.insert(dump.substr(start, dump.find('"', start) - start));
  }
  std::set<std::string> inTable;
  for (const auto& k : STATKEYS()) inTable.insert(k.cKey);
  EXPECT_EQ(inMenu, inTable);
}

TEST_F(Menus, RulesEnableTheItemsByTheTableAndTheMenusCopyFlag) {
  MakeFrame();
  const c::PMenu menu = GETMAINMENU();
  const std::vector<std::vector<std::string>> paths = {
      {"&Edit"},       {"F&ield"},        {"&Navigation"},        {"&Sample Size"},
      {"&Statistics"}, {"&Statistics", "&Descriptive"},         {"&Statistics", "&Regression"},
      {"&Statistics", "Cross &Tabulation"},                     {"&Statistics", "&Probability Tables"},
      {"&File", "C&lose"}, {"&File", "&Import"}, {"&File", "&Import", "&Text File"},
      {"&Data", "&Filters..."}, {"&Edit", "&Paste Record"}, {"&Graphs", "Box-&Plot"}, {"&Graphs", "&Scatter"}};
  // 1 enabled, 0 disabled, per path above.
  struct Case {
    const char* state;
    std::string enabled;
  };
  const std::vector<Case> cases = {
      {"no table", "0000100110100010"},
      {"table open", "1111111111111011"},
      {"table failed to open", "0000100110100010"},
      {"after a tool-bar copy", "1111111111111011"},
      {"after Edit > Copy Record", "1111111111111111"},
  };
  for (const auto& cs : cases) {
    const std::string state = cs.state;
    if (state == "table open") OpenTable("A.DBF");
    if (state == "table failed to open") {
      kv::xbase::WorkAreas().CloseAll();
      OpenTable("B.DBF", true);
    }
    if (state == "after a tool-bar copy") {
      kv::xbase::WorkAreas().CloseAll();
      OpenTable("C.DBF");
      GETBAR()->aButtons[6]->Click();
      EXPECT_TRUE(BARCOPYFLAG());
    }
    if (state == "after Edit > Copy Record") Choose(menu, {"&Edit", "&Copy Record"});
    OpenAll(menu);
    std::string got;
    for (const auto& p : paths) {
      auto item = Find(menu, p);
      ASSERT_TRUE(item) << p.back();
      got += item->lActive ? '1' : '0';
    }
    EXPECT_EQ(got, cs.enabled) << cs.state;
  }
  EXPECT_TRUE(MENUCOPYFLAG());
}

// On the bar itself: a menu whose rule fails stays shut, from the very first click.
TEST_F(Menus, DisabledMenuOfTheBarKeepsItsSubmenuShut) {
  MakeFrame();
  // A quit left by an earlier test's closed frame would end the menu's loop at once.
  for (w::MSG m; w::PeekMessage(m, w::HWND{}, 0, 0, w::PM_REMOVE);) {
  }
  const int sampleSize = 6;
  int opened = 0;
  w::headless::OnIdle([&] {
    ++opened;
    w::headless::PressKey(w::VK_ESCAPE);
    return true;
  });
  EXPECT_EQ(w::TrackMenuBar(frame->hWnd, sampleSize), 0);
  EXPECT_EQ(opened, 0);
  EXPECT_FALSE(GETMAINMENU()->aItems[sampleSize]->lActive);
  OpenTable("A.DBF");
  w::TrackMenuBar(frame->hWnd, sampleSize);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(GETMAINMENU()->aItems[sampleSize]->lActive);
  w::headless::ClearIdleScripts();
}

// Alt+letter typed in a document's grid opens the frame's menu.
TEST_F(Menus, AltLetterInADocumentsControlOpensTheFramesMenu) {
  MakeFrame();
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  auto self = OpenTable("A.DBF");
  c::TWindow::Args ga;
  ga.nTop = 0, ga.nLeft = 0, ga.nBottom = 50, ga.nRight = 100, ga.lPixel = true, ga.oWnd = self->oDbfWnd;
  ga.nStyle = w::WS_CHILD | w::WS_VISIBLE;
  auto grid = c::TWindow::New(ga);
  // Everything pending runs first; a quit left by an earlier test is dropped.
  for (w::MSG m; w::PeekMessage(m, w::HWND{}, 0, 0, w::PM_REMOVE);)
    if (m.message != w::WM_QUIT) w::DispatchMessage(m);
  w::SetFocus(grid->hWnd);
  int opened = 0;
  w::headless::OnIdle([&] {
    if (!w::ActivePopupMenuWindow()) return false;
    ++opened;
    w::headless::PressKey(w::VK_ESCAPE);
    w::headless::PressKey(w::VK_ESCAPE);
    return true;
  });
  w::headless::PressKeyWith(w::VK_MENU, 'E');
  w::headless::RunUntilIdle();
  w::headless::ClearIdleScripts();
  EXPECT_EQ(opened, 1);
}

// Options > Toolbar moves the bar to a side; the documents' client gives way to it.
TEST_F(Menus, ToolbarDocksAtTheChosenSideAndTheClientGivesWay) {
  MakeFrame();
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  auto edges = [this](w::HWND h) {
    w::RECT r;
    w::GetWindowRect(h, r);
    w::POINT a{r.left, r.top}, z{r.right, r.bottom};
    w::ScreenToClient(frame->hWnd, a);
    w::ScreenToClient(frame->hWnd, z);
    return std::array<int, 4>{static_cast<int>(a.y), static_cast<int>(a.x), static_cast<int>(z.y),
                              static_cast<int>(z.x)};
  };
  struct Case {
    const char* item;
    int mode;
  };
  for (const Case& cs : {Case{"&Left", 2}, Case{"&Right", 3}, Case{"&Top", 1}}) {
    Choose(GETMAINMENU(), {"&Options", "&Toolbar", cs.item});
    EXPECT_EQ(GETBAR()->nMode, cs.mode) << cs.item;
    const auto bar = edges(GETBAR()->hWnd), client = edges(frame->oWndClient->hWnd);
    if (cs.mode == 1) {
      EXPECT_GE(client[0], bar[2]) << cs.item;
    } else if (cs.mode == 2) {
      EXPECT_GE(client[1], bar[3]) << cs.item;
    } else if (cs.mode == 3) {
      EXPECT_LE(client[3], bar[1]) << cs.item;
    }
  }
}

// Pumps the queued input, translating the frame's keys as korvex's loop does.
void Pump() {
  w::MSG m;
  while (w::PeekMessage(m, w::HWND{}, 0, 0, w::PM_REMOVE)) {
    if (c::MenuAccelerator(m)) continue;
    w::TranslateMessage(m);
    w::DispatchMessage(m);
  }
}

TEST_F(Menus, RegisteredKeysRunTheirItemsOnlyWhereTheMenuWouldEnableThem) {
  MakeFrame();
  ExpectGoldenText(ACCELDUMP(GETMAINMENU()), "keys_en.txt");
  w::SetFocus(frame->hWnd);
  struct Case {
    int mod, vk;
    std::vector<std::string> noTable, withTable;
  };
  const std::vector<Case> cases = {
      // Ctrl+V first: a table is open, but no record was copied through the menu yet (a tool-bar Copy
      // does not count).
      {w::VK_CONTROL, 'V', {}, {}},
      {0, w::VK_F4, {}, {"DBFBUILD"}},               // Edit > Edit Field and Field > Modify Structure
      {0, w::VK_F8, {}, {"MISSVAL"}},                // Data > Missing Value and Statistics > Missing Value
      {0, w::VK_F9, {"VIEWLOG"}, {"VIEWLOG"}},
      {0, w::VK_F7, {}, {"LOCATE"}},
      {w::VK_CONTROL, w::VK_F7, {}, {"LOCATE(CONTINUE)"}},
      {w::VK_CONTROL, 'C', {}, {"COPYREC"}},
      {w::VK_CONTROL, 'S', {}, {"DBF2DBF"}},
      {w::VK_CONTROL, 'O', {"DBFOPEN"}, {"DBFOPEN"}},
      {w::VK_CONTROL, 'N', {"DBFBUILD(NEW)"}, {"DBFBUILD(NEW)"}},
      {w::VK_MENU, 'P', {"PRINTERSETUP"}, {"PRINTERSETUP"}},
      {w::VK_CONTROL, 'I', {}, {}},  // shown in the prompt only
  };
  for (bool table : {false, true}) {
    if (table) {
      OpenTable("A.DBF");
      GETBAR()->aButtons[6]->Click();
    }
    for (const auto& cs : cases) {
      rec.calls.clear();
      if (cs.mod) w::headless::PressKeyWith(cs.mod, cs.vk);
      else w::headless::PressKey(cs.vk);
      Pump();
      EXPECT_EQ(rec.calls, table ? cs.withTable : cs.noTable) << cs.vk << (table ? " with a table" : " without");
    }
  }
  // Ctrl+C above copied through the menu: now Ctrl+V pastes.
  rec.calls.clear();
  w::headless::PressKeyWith(w::VK_CONTROL, 'V');
  Pump();
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"PASTEREC"}));
}

// A command on the open table that the user gave up (Esc in the structure editor or a field dialog) answers
// no file: nothing more happens, no file dialog asks for a table to open. A new table's structure given up
// still asks for one to open instead.
TEST_F(Menus, ACommandOnTheTableGivenUpAsksForNoFile) {
  MakeFrame();
  OpenTable("A.DBF");
  struct Case {
    std::vector<std::string> path;  // of the menu item, or empty for the tool bar's Modify structure
    const char* call;
    bool asks;
  } cases[] = {
      {{"F&ield", "M&odify Structure"}, "DBFBUILD", false},
      {{"&Edit", "Edit &Field"}, "DBFBUILD", false},
      {{}, "DBFBUILD", false},
      {{"F&ield", "&New Field"}, "FIELDNEW", false},
      {{"F&ield", "&Insert Field"}, "FIELDINS", false},
      {{"F&ield", "&Copy Field"}, "FIELDCOPY", false},
      {{"F&ield", "&Move Field"}, "FIELDMOVE", false},
      {{"F&ield", "&Delete Field"}, "FIELDDEL", false},
      {{"F&ield", "Field &Length"}, "_FIELDLEN", false},
      {{"F&ield", "Field &Type"}, "_FIELDTYPE", false},
      {{"F&ield", "Select &Fields"}, "FIELDSET", false},
      {{"&File", "&New"}, "DBFBUILD(NEW)", true},
  };
  OpenAll(GETMAINMENU());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call + (c.path.empty() ? std::string(" (tool bar)") : " " + c.path.back()));
    rec.calls.clear();
    w::script::ResetCommonDialogs();
    if (c.path.empty()) GETBAR()->aButtons[10]->Click();
    else Choose(GETMAINMENU(), c.path);
    Pump();
    EXPECT_EQ(rec.calls, std::vector<std::string>{c.call});
    const auto asked = w::script::TakeCommonDialogs();
    EXPECT_EQ(asked.size(), c.asks ? 1u : 0u);
    if (!asked.empty()) {
      EXPECT_EQ(asked[0].title, "Select the file");
    }
  }
}

// A key that opens a table leaves the bar's items that now work drawn as working (not grey until the bar is
// clicked), and a key that closes the last table greys them again.
TEST_F(Menus, TheBarFollowsATableOpenedOrClosedByAKey) {
  MakeFrame();
  w::SetFocus(frame->hWnd);
  const c::PMenu bar = GETMAINMENU();
  ASSERT_EQ(w::GetMenu(frame->hWnd), bar->hMenu);
  auto grey = [&](const std::string& prompt) {
    for (std::size_t i = 0; i < bar->aItems.size(); ++i)
      if (bar->aItems[i]->cPrompt == prompt)
        return (w::GetMenuState(bar->hMenu, static_cast<w::UINT>(i), w::MF_BYPOSITION) & w::MF_GRAYED) != 0;
    ADD_FAILURE() << "no " << prompt;
    return false;
  };
  const std::vector<std::string> ruled = {"&Edit", "F&ield", "&Navigation", "&Sample Size"};
  bar->RefreshBar(frame->hWnd);  // what korvex's loop does after each message
  for (const auto& p : ruled) EXPECT_TRUE(grey(p)) << p << " without a table";
  SETMENUACTION("DBFOPEN", [&](const TMenuCall&) {
    OpenTable("A.DBF");
    return std::string();
  });
  w::headless::PressKeyWith(w::VK_CONTROL, 'O');
  Pump();
  for (const auto& p : ruled) EXPECT_FALSE(grey(p)) << p << " after Ctrl+O opened a table";
  EXPECT_FALSE(grey("&File"));
  SETMENUACTION("DBF2DBF", [&](const TMenuCall&) {
    kv::xbase::WorkAreas().CloseAll();
    return std::string();
  });
  w::headless::PressKeyWith(w::VK_CONTROL, 'S');
  Pump();
  for (const auto& p : ruled) EXPECT_TRUE(grey(p)) << p << " once the table closed";
}

// A button's or an item's text on the message bar describes the command about to run: once the command
// (from the button or a key) has ended, the bar shows its idle text again, unless the command wrote its own.
TEST_F(Menus, TheMessageBarIsIdleAgainOnceAButtonOrAKeyRanItsCommand) {
  MakeFrame();
  auto bar = c::TMsgBar::New(frame, "Idle");
  w::SetFocus(frame->hWnd);
  OpenTable("A.DBF");
  auto hover = [&](const std::string& resName) {
    for (const auto& b : GETBAR()->aButtons)
      if (b->cResName1 == resName) {
        w::SendMessage(b->hWnd, w::WM_MOUSEMOVE, 0, w::MAKELPARAM(3, 3));
        return b;
      }
    ADD_FAILURE() << "no button " << resName;
    return GETBAR()->aButtons[0];
  };
  auto printer = hover("Printer2");
  hover("M_Paste");
  EXPECT_EQ(bar->cMsg, "Paste record from the Clipboard") << "hovering shows the button's text";
  printer->Click();
  EXPECT_EQ(rec.calls.back(), "PRINTERSETUP");
  EXPECT_EQ(bar->cMsg, "Idle") << "after the tool-bar command";

  hover("Printer2");
  EXPECT_EQ(bar->cMsg, "Setup printer");
  w::headless::PressKeyWith(w::VK_CONTROL, 'P');
  Pump();
  EXPECT_EQ(rec.calls.back(), "WBREPORT");
  EXPECT_EQ(bar->cMsg, "Idle") << "after the key's command";

  // A command that writes the bar keeps its text.
  SETMENUACTION("WBREPORT", [&](const TMenuCall&) {
    frame->SetMsg("Printed to a.pdf");
    return std::string();
  });
  hover("Printer2");
  w::headless::PressKeyWith(w::VK_CONTROL, 'P');
  Pump();
  EXPECT_EQ(bar->cMsg, "Printed to a.pdf");
}

TEST_F(Menus, ToolBarButtonsInTheirGroupsAndTheirGuards) {
  NOW_LANG = kLangKorean;
  MakeFrame();
  auto bar = GETBAR();
  ASSERT_EQ(bar->aButtons.size(), 20u);
  EXPECT_TRUE(bar->l3D);
  EXPECT_EQ(bar->nMode, 1);
  EXPECT_EQ(bar->aButtons[0]->cResName1, "M_New");
  EXPECT_EQ(bar->aButtons[19]->cResName1, "b16_exit");
  EXPECT_EQ(bar->aButtons[6]->cMsg, kv::sys::KO("레코드를 클립보드로 복사"));
  // Groups start at Printer, Delete, Find, Statistics, Editor, Previous and Help, each after a wider gap.
  const std::set<int> groups = {3, 5, 8, 11, 13, 15, 18};
  for (int i = 1; i < 20; ++i) {
    const auto& prev = bar->aButtons[static_cast<size_t>(i - 1)];
    const auto& here = bar->aButtons[static_cast<size_t>(i)];
    EXPECT_EQ(here->lGroup, groups.count(i) == 1) << i;
    EXPECT_EQ(here->nLeft - prev->nRight > 4, groups.count(i) == 1) << i << ": " << prev->nRight << " " << here->nLeft;
  }
  // Which buttons act without a table and with one (Exit, the last, is left out: it closes the frame).
  struct Case {
    int n;
    std::vector<std::string> noTable, withTable;
  };
  const std::vector<Case> cases = {
      {0, {"DBFBUILD(NEW)"}, {"DBFBUILD(NEW)"}}, {1, {"DBFOPEN"}, {"DBFOPEN"}},
      {2, {}, {"DBF2DBF"}},                      {3, {"PRINTERSETUP"}, {"PRINTERSETUP"}},
      {4, {"VIEWLOG"}, {"VIEWLOG"}},             {5, {}, {"DELETEFOR"}},
      {7, {}, {}},                               // Paste before any tool-bar Copy
      {6, {}, {"COPYREC"}},                      {7, {}, {"PASTEREC"}},
      {8, {}, {"FILTER"}},                       {9, {}, {"REPLACEFOR"}},
      {10, {}, {"DBFBUILD"}},                    {11, {}, {"SUMMARY"}},
      {12, {}, {"CHARTWIZ"}},                    {13, {"WINEXEC(Write)"}, {"WINEXEC(Write)"}},
      {14, {"WINEXEC(Calc)"}, {"WINEXEC(Calc)"}}, {18, {"MSGLOGO(Start_QX)"}, {"MSGLOGO(Start_QX)"}},
  };
  for (bool table : {false, true}) {
    if (table) OpenTable("A.DBF");
    for (const auto& cs : cases) {
      rec.calls.clear();
      bar->aButtons[static_cast<size_t>(cs.n)]->Click();
      EXPECT_EQ(rec.calls, table ? cs.withTable : cs.noTable) << cs.n << (table ? " with a table" : " without");
    }
    // A Copy without a table arms nothing.
    if (!table) {
      EXPECT_FALSE(BARCOPYFLAG());
    }
  }
  // The tool bar's copy leaves the menu's Paste disabled.
  OpenAll(GETMAINMENU());
  auto paste = Find(GETMAINMENU(), {kv::sys::KO("편집(&E)"), kv::sys::KO("붙여 넣기(&P)")});
  ASSERT_TRUE(paste);
  EXPECT_FALSE(paste->lActive);
}

TEST_F(Menus, RecentTablesFollowExitUpToTen) {
  struct Case {
    const char* what;
    int entries;
    size_t shown;
  };
  for (const Case& cs : {Case{"none", 0, 0}, Case{"two", 2, 2}, Case{"twelve", 12, 10}}) {
    RESETMENUS();
    {
      std::ofstream ini(home / "korvex.ini");
      ini << "[MRU-Databases]\n";
      for (int i = 1; i <= cs.entries; ++i) ini << i << "=/data/T" << i << ".DBF\n";
    }
    auto file = BUILDMENU()->aItems[0]->oSubMenu;
    size_t exit = 0;
    while (exit < file->aItems.size() && file->aItems[exit]->cPrompt != "E&xit...\tAlt+X") ++exit;
    ASSERT_LT(exit, file->aItems.size()) << cs.what;
    const size_t after = file->aItems.size() - exit - 1;
    EXPECT_EQ(after, cs.shown ? cs.shown + 1 : 0) << cs.what;
    if (cs.shown) {
      EXPECT_TRUE(file->aItems[exit + 1]->lSeparator);
      EXPECT_EQ(file->aItems[exit + 2]->cPrompt, "&1 /data/T1.DBF");
      EXPECT_EQ(file->aItems[exit + 2]->cMsg, "Browse this database");
      EXPECT_EQ(file->aItems.back()->cPrompt,
                "&" + std::to_string(cs.shown) + " /data/T" + std::to_string(cs.shown) + ".DBF");
      // A file that no longer exists is still listed; choosing it hands it to the table's opener.
      rec.calls.clear();
      file->Command(file->aItems.back()->nId);
      EXPECT_EQ(rec.calls, (std::vector<std::string>{"DBFOPEN(/data/T" + std::to_string(cs.shown) + ".DBF)"}));
    }
  }
}

TEST_F(Menus, StatisticsItemRunsTheDispatcherOnTheActiveTablesArea) {
  MakeFrame();
  SetStatTable([] () -> std::optional<TStatTable> {
    auto self = GETOSELF();
    if (!self || COUNTAREAS() == 0) return std::nullopt;
    TStatTable t;
    t.cAlias = self->cAlias;
    return t;
  });
  // Probability Tables stays enabled without a table, but its calculators wait for one.
  std::vector<std::string> calculators;
  SetCalcSeam([&](const std::string& cKey) { calculators.push_back(cKey); });
  Choose(GETMAINMENU(), {"&Statistics", "&Probability Tables", "&Normal"});
  EXPECT_TRUE(calculators.empty());
  auto a = OpenTable("A.DBF");
  Choose(GETMAINMENU(), {"&Statistics", "&Probability Tables", "&Normal"});
  SetCalcSeam(nullptr);
  EXPECT_EQ(calculators, std::vector<std::string>{"N-Table"});
  auto b = OpenTable("B.DBF");
  // A is registered last, B's area stays the current one.
  kv::xbase::WorkAreas().Select(kv::xbase::WorkAreas().AreaOf(kv::xbase::WorkAreas().Current()->Alias()));
  DBFREGISTER(a->oDbfWnd, a);
  std::vector<std::string> asked;
  kv::stats::SetAskSeam([&](const kv::stats::TAskRequest&) -> std::optional<kv::stats::TAskReply> {
    asked.push_back(kv::xbase::WorkAreas().Current()->Alias());
    return std::nullopt;
  });
  Choose(GETMAINMENU(), {"&Statistics", "&Descriptive", "&Means and SDs"});
  kv::stats::SetAskSeam(nullptr);
  SetStatTable(nullptr);
  EXPECT_EQ(asked, std::vector<std::string>{a->cAlias});
  // The Graphs menu calls its procedures directly: they too find the active table's area current.
  kv::xbase::WorkAreas().Select(kv::xbase::WorkAreas().AreaOf(b->cAlias));
  std::string charted;
  SETMENUACTION("FREQ", [&](const TMenuCall&) {
    charted = kv::xbase::WorkAreas().Current()->Alias();
    return std::string();
  });
  Choose(GETMAINMENU(), {"&Graphs", "&Pie Chart"});
  EXPECT_EQ(charted, a->cAlias);
}

TEST_F(Menus, GraphsItemsDrawTheirChartsFromTheActiveTable) {
  MakeFrame();
  rec.Remove();
  WIRECHARTACTIONS();
  auto self = OpenTable("G.DBF");
  // The table OpenTable made holds one numeric field A: give it a second one and a few records.
  kv::xbase::WorkAreas().CloseAll();
  const std::string path = (home / "G.DBF").string();
  kv::xbase::DbCreate(path, std::vector<kv::xbase::TFieldSpec>{{"X", 'N', 8, 2}, {"Y", 'N', 8, 2}, {"G", 'C', 4, 0}});
  kv::xbase::WorkAreas().Use(path, "", true);
  auto* area = kv::xbase::WorkAreas().Current();
  const double xs[] = {1, 2, 2, 3, 4, 5}, ys[] = {2, 1, 4, 3, 6, 5};
  for (int i = 0; i < 6; ++i) {
    area->AppendBlank();
    area->FieldPutByName("X", kv::xbase::Value::Num(xs[i], 2));
    area->FieldPutByName("Y", kv::xbase::Value::Num(ys[i], 2));
    area->FieldPutByName("G", kv::xbase::Value::Char(i % 2 ? "a" : "b"));
  }
  self->cAlias = area->Alias();
  // The frequency charts take the group field, the others the two numbers.
  std::vector<std::string> asked;
  kv::stats::SetAskSeam([&](const kv::stats::TAskRequest& q) -> std::optional<kv::stats::TAskReply> {
    asked.push_back(q.cKeyword);
    kv::stats::TAskReply r;
    r.aVar = q.cKeyword == "freq" || q.cKeyword == "one x2" ? std::vector<std::string>{"G"}
                                                              : std::vector<std::string>{"X", "Y"};
    return r;
  });
  std::vector<std::string> charts;
  kv::stats::SetChartSeam([&](const kv::stats::TChartCall& c) { charts.push_back(c.cBuilder); });
  // The box plot asks for the fields and draws its chart without a page.
  const struct {
    const char* item;
    const char* keyword;
    const char* chart;
  } cases[] = {{"&Bar Chart", "freq", "XL_BAR1"}, {"&Pie Chart", "one x2", "XL_PIE"},
               {"&Line Chart", "one x2", "XL_LINE"}, {"&Scatter", "regr", "XL_SCATTER"},
               {"Box-&Plot", "desc", "XL_BOXPLOT"},  {"&Error Bar", "desc", "XL_EBAR"}};
  for (const auto& c : cases) {
    asked.clear();
    charts.clear();
    Choose(GETMAINMENU(), {"&Graphs", c.item});
    EXPECT_EQ(asked, std::vector<std::string>{c.keyword}) << c.item;
    EXPECT_EQ(charts, *c.chart ? std::vector<std::string>{c.chart} : std::vector<std::string>{}) << c.item;
  }
  kv::stats::SetChartSeam(nullptr);
  kv::stats::SetAskSeam(nullptr);
  EXPECT_EQ(kv::xbase::WorkAreas().Current()->LastRec(), 6) << "the table is left as it was";
}

TEST_F(Menus, ReadMeShowsTheVersionInBlueArialAndItsButtonClosesIt) {
  w::HINSTANCE res = w::LoadResourceFile(std::string(KV_BIN_DIR) + "/korvex.res");
  ASSERT_NE(res, w::HINSTANCE{});
  w::SetCurrentResources(res);
  MakeFrame();
  // Its button closes it, and so does Enter (the button has the focus and takes Esc itself).
  for (const char* how : {"click", "enter"}) {
    std::string text;
    bool closed = false;
    w::headless::OnIdle([&] {
      if (closed) return false;
      w::HWND dlg = w::GetActiveWindow();
      if (!dlg) return false;
      text = w::GetDlgItemText(dlg, 100);
      w::headless::DumpPng(dlg, (fs::path(KV_BIN_DIR).parent_path() / "readme.png").string());
      if (how == std::string("click")) w::headless::ClickWindow(w::GetDlgItem(dlg, 1), {5, 5});
      else w::headless::PressKey(w::VK_RETURN);
      closed = true;
      return true;
    });
    README();
    w::headless::ClearIdleScripts();
    EXPECT_EQ(text, "Korvex for Windows Version 5.0") << how;
    EXPECT_TRUE(closed) << how;
  }
  w::SetCurrentResources(w::HINSTANCE{});
  w::FreeResourceModule(res);
}

// Send Mail hands the mail handler a mailto link only for a plain address (nothing otherwise, which it
// reports): a setting can never add a command or a second argument.
TEST_F(Menus, SendMailUsesOnlyAPlainSupportAddress) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"support@korvex.example", "support@korvex.example"},
      {"a.b+c-d_e%f@x.y", "a.b+c-d_e%f@x.y"},
      {"", ""},
      {"nobody", ""},
      {"a@b@c", ""},
      {"x@y & calc", ""},
      {"x@y|sh", ""},
      {"x@y\"", ""},
      {"@y", ""},
      {"x@", ""},
  };
  const c::PMenu menu = BUILDMENU();
  for (const auto& [setting, used] : cases) {
    std::ofstream(home / "korvex.ini") << "[Configuration]\nSupport Mail=" << setting << "\n";
    EXPECT_EQ(SUPPORTMAIL(), used) << setting;
    rec.calls.clear();
    Choose(menu, {"&Help", "&Send Mail"});
    EXPECT_EQ(rec.calls, std::vector<std::string>{used.empty() ? "MAILTO" : "MAILTO(mailto:" + used + ")"})
        << setting;
  }
}

TEST_F(Menus, ScreenColorBecomesTheGridBackground) {
  MakeFrame();
  const auto old = NBACKCOLOR;
  w::script::AnswerColorDialog(std::nullopt);
  Choose(GETMAINMENU(), {"&Options", "Screen &Color"});
  EXPECT_EQ(NBACKCOLOR, old);
  w::script::AnswerColorDialog(0x00112233);
  Choose(GETMAINMENU(), {"&Options", "Screen &Color"});
  EXPECT_EQ(NBACKCOLOR, 0x00112233u);
  NBACKCOLOR = old;
}

// Pictures of the frame with its menu and tool bar in both languages, kept beside the tests' output.
TEST_F(Menus, FramePicturesInBothLanguages) {
  w::HINSTANCE res = w::LoadResourceFile(std::string(KV_BIN_DIR) + "/korvex.res");
  if (res != w::HINSTANCE{}) w::SetCurrentResources(res);
  for (auto [lang, name] : {std::pair{kLangEnglish, "menus-en.png"}, std::pair{kLangKorean, "menus-ko.png"}}) {
    NOW_LANG = lang;
    RESETMENUS();
    MakeFrame();
    w::ShowWindow(frame->hWnd, w::SW_SHOW);
    w::UpdateWindow(frame->hWnd);
    EXPECT_TRUE(w::headless::DumpPng(frame->hWnd, (fs::path(KV_BIN_DIR).parent_path() / name).string()));
    w::DestroyWindow(frame->hWnd);
    frame.reset();
  }
  if (res != w::HINSTANCE{}) {
    w::SetCurrentResources(w::HINSTANCE{});
    w::FreeResourceModule(res);
  }
}

}  // namespace
