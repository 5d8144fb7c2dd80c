// Folders and pages: tab hits that agree with the painted tabs, SetOption refusals, deleting tabs and
// pages, values kept on hidden pages, hot keys, and SYSWAIT.
#include <chrono>

#include "classes_fixture.h"
#include "platform/win/res.h"
#include "source/classes/buttons.h"
#include "source/classes/folder.h"

namespace kv::classes {
namespace {

using namespace win;

// The fixture builds a pixel-placed parent window and a font with the fake face at height -12, so
// tab widths can be worked out in advance. Folder places a 300 by 200 folder at 10,10 and records
// every bFolderChange pair (new, old) in changes_.
class FolderTest : public testing::ClassesTest {
 protected:
  void SetUp() override {
    ClassesTest::SetUp();
    parent_ = Plain(nullptr, 0, 0, 299, 399);
    TFont::Args f;
    f.cFaceName = gdi::kFakeFace;
    f.nHeight = -12;
    font_ = TFont::New(f);
  }
  void TearDown() override {
    // Ending the font in TearDown gives up the fixture's own use of it.
    font_->End();
    ClassesTest::TearDown();
  }
  std::shared_ptr<TFolder> Folder(std::vector<std::string> prompts) {
    TFolder::Args a;
    a.nTop = 10, a.nLeft = 10, a.nWidth = 300, a.nHeight = 200, a.lPixel = true, a.oWnd = parent_;
    a.aPrompts = std::move(prompts);
    a.oFont = font_;
    auto f = TFolder::New(a);
    f->bFolderChange = [this](int n, int old) { changes_.push_back({n, old}); };
    // Pending messages are run so that the pages and tabs are laid out and painted before anything
    // is measured.
    headless::RunUntilIdle();
    return f;
  }
  PWindow parent_;
  std::shared_ptr<TFont> font_;
  std::vector<std::pair<int, int>> changes_;
};

TEST_F(FolderTest, AClickSelectsTheTabPaintedUnderIt) {
  auto f = Folder({"&Data", "&Result", "&Log"});
  auto tabs = f->TabRects();
  ASSERT_EQ(tabs.size(), 3u);
  // With the fake face (6 pixels a character): text width + 13.
  EXPECT_EQ(tabs[0], std::make_pair(0, 4 * 6 + 13));
  // With 6 pixels a character, "&Data" shows 4 characters, so the first tab is 4*6+13 = 37 wide
  // and the second starts at 37. "&Result" shows 6 characters, which gives 36+13 = 49 and an end
  // at 86.
  EXPECT_EQ(tabs[1], std::make_pair(37, 37 + 6 * 6 + 13));
  // The clicks go from the last tab to the first, so every click changes the selection and the
  // painted tab can be checked each time.
  for (int i = 3; i >= 1; --i) {
    auto [l, r] = tabs[static_cast<size_t>(i) - 1];
    headless::ClickWindow(f->hWnd, POINT{(l + r) / 2, 10});
    headless::RunUntilIdle();
    EXPECT_EQ(f->nOption, i);
    // The painted tab: its left edge in the highlight colour, raised to the top row when selected.
    gdi::Image img = headless::WindowImage(f->hWnd);
    // At x = l, y = 5 the tab's left edge shows the highlight colour; at y = 0, the selected tab's
    // raised top edge shows it at l + 4.
    EXPECT_EQ(gdi::ToColor(img.At(l, 5)), gdi::GetSysColor(gdi::COLOR_BTNHIGHLIGHT)) << i;
    EXPECT_EQ(gdi::ToColor(img.At(l + 4, 0)), gdi::GetSysColor(gdi::COLOR_BTNHIGHLIGHT)) << "raised " << i;
    EXPECT_TRUE(f->aDialogs[static_cast<size_t>(i) - 1]->lVisible || IsWindowVisible(f->aDialogs[static_cast<size_t>(i) - 1]->hWnd));
  }
  // A click to the right of every tab hits no tab, so the option stays 3.
  headless::ClickWindow(f->hWnd, POINT{290, 10});  // right of the last tab
  headless::RunUntilIdle();
  EXPECT_EQ(f->nOption, 3);
  // With the widths above this is x = 85, which selects tab 2; the pair's second value lies one
  // pixel past the tab.
  headless::ClickWindow(f->hWnd, POINT{tabs[1].second - 1, 10});  // the last pixel of tab 2
  headless::RunUntilIdle();
  EXPECT_EQ(f->nOption, 2);
}

// SetOption ignores a disabled tab (2), the current tab (1) and numbers out of range (0 and 9),
// and none of these fires bFolderChange. Switching to 3 reports (3, 1), hides page 1 and shows
// page 3.
TEST_F(FolderTest, SetOptionRefusesDisabledAndCurrentTabs) {
  auto f = Folder({"&One", "&Two", "T&hree"});
  f->aEnable[1] = false;
  f->SetOption(2);
  EXPECT_EQ(f->nOption, 1);
  f->SetOption(1);
  f->SetOption(0);
  f->SetOption(9);
  EXPECT_TRUE(changes_.empty());
  f->SetOption(3);
  EXPECT_EQ(changes_, (std::vector<std::pair<int, int>>{{3, 1}}));
  EXPECT_FALSE(IsWindowVisible(f->aDialogs[0]->hWnd));
  EXPECT_TRUE(IsWindowVisible(f->aDialogs[2]->hWnd));
  // Alt with a tab's letter typed in a control of a page switches to that tab.
  TControl::ResetIds();
  auto box = std::make_shared<TControl>();
  box->nTop = 5, box->nLeft = 5, box->nBottom = 25, box->nRight = 85;
  box->nStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  box->oWnd = f->aDialogs[2];
  box->Create("EDIT");
  f->aDialogs[2]->aControls.push_back(box);
  // 'o' matches the marked letter of "&One", so Alt+o typed in a control on page 3 switches the
  // folder back to tab 1.
  SendMessage(box->hWnd, WM_SYSCOMMAND, SC_KEYMENU, 'o');
  EXPECT_EQ(f->nOption, 1);
  f->SetOption(3);
  // GetHotPos returns the 1-based tab whose marked letter matches, in either case ('H' finds
  // "T&hree" and 't' finds "&Two"), or 0 when no tab matches.
  EXPECT_EQ(f->GetHotPos('H'), 3);
  EXPECT_EQ(f->GetHotPos('t'), 2);
  EXPECT_EQ(f->GetHotPos('z'), 0);
}

// Hidden pages are kept, not destroyed. DelItem on the selected last tab lowers nOption to the new
// count of 2. AddItem names the new page after the count, "Page3", and DelPages empties the pages
// and sets nOption to 0.
TEST_F(FolderTest, DeletingTabsKeepsTheOptionInRangeAndPagesKeepTheirValues) {
  auto f = Folder({"&One", "&Two", "T&hree"});
  // The edit is made straight on page 1's window, outside any control list, so only the page's own
  // survival keeps its text.
  HWND edit = CreateWindowEx(0, "EDIT", "kept", WS_CHILD | WS_VISIBLE, 5, 5, 80, 20, f->aDialogs[0]->hWnd, 0, 0,
                             nullptr);
  f->SetOption(3);
  f->SetOption(1);
  EXPECT_EQ(GetWindowText(edit), "kept") << "a hidden page keeps what it holds";
  f->SetOption(3);
  f->DelItem();
  EXPECT_EQ(f->nOption, 2) << "the last tab deleted: the new count";
  EXPECT_EQ(f->aPrompts.size(), 2u);
  f->AddItem("&Four");
  EXPECT_EQ(f->aPrompts.size(), 3u);
  EXPECT_EQ(f->aDialogs.back()->cVarName, "Page3");
  f->DelPages();
  EXPECT_EQ(f->nOption, 0);
  EXPECT_TRUE(f->aDialogs.empty());
}

// TPages has pages without tabs. After each AddPage, nOption points at the newest page. GoNext on
// the last page stays put, and three GoPrev calls from 3 stop at 1.
TEST_F(FolderTest, PagesSwitchByNumberAndRenumberOnDelete) {
  auto p = TPages::New(10, 10, 150, 250, parent_);
  std::vector<std::pair<int, int>> changes;
  p->bPagesChange = [&](int n, int old) { changes.push_back({n, old}); };
  for (int i = 0; i < 3; ++i) {
    TDialog::Args a;
    a.nBottom = 100, a.nRight = 200, a.lPixel = true, a.nStyle = WS_CHILD, a.oWnd = p;
    p->AddPage(TDialog::New(a));
  }
  EXPECT_EQ(p->nOption, 3);
  p->GoNext();
  EXPECT_EQ(p->nOption, 3) << "no page after the last";
  p->GoPrev();
  p->GoPrev();
  p->GoPrev();
  EXPECT_EQ(p->nOption, 1);
  // The list is cleared so that only the events from SetOption and DelPage below are compared.
  changes.clear();
  p->SetOption(2);
  p->DelPage();
  EXPECT_EQ(p->aDialogs.size(), 2u);
  EXPECT_EQ(p->nOption, 1);
  // SetOption(2) reports (2, 1). Deleting page 2 then moves to page 1 and reports (1, 2).
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{2, 1}, {1, 2}}));
  int closed = 0;
  // bClose is expected to run twice, each time with a count of 2.
  p->bClose = [&](int count, int) {
    EXPECT_EQ(count, 2);
    ++closed;
  };
  p->End();
  headless::RunUntilIdle();
  EXPECT_EQ(closed, 2);
}

// Alt+letter and Tab on a folder page: a tab's hot key switches the tab, a control's hot key on the page or
// in the dialog around the folder takes the focus; Tab past the page's last control leaves the folder,
// Shift+Tab onto the folder lands on its current page's last control.
TEST_F(FolderTest, HotKeysAndTabFromAndOntoAFolderPage) {
  // The buttons before and after are made on the parent on either side of the folder, so in tab
  // order they sit before and after it.
  auto button = [&](const PWindow& owner, int top, const char* caption) {
    TButton::Args b;
    b.nRow = top, b.nCol = 5, b.nWidth = 60, b.nHeight = 20, b.lPixel = true, b.cCaption = caption, b.oWnd = owner;
    return TButton::New(b);
  };
  auto before = button(parent_, 250, "&Before");
  auto f = Folder({"&One", "&Two"});
  auto after = button(parent_, 270, "&After");
  auto x = button(f->aDialogs[0], 5, "&Xray");
  auto y = button(f->aDialogs[0], 30, "&Yes");
  auto z = button(f->aDialogs[1], 5, "&Zulu");
  headless::RunUntilIdle();
  // A button on a page answers DLGC_WANTALLKEYS and handles Alt and Tab itself, while a button on
  // the parent answers nil.
  EXPECT_EQ(x->GetDlgCode(0), Reply::Num(DLGC_WANTALLKEYS)) << "a control on a page wants every key";
  EXPECT_TRUE(before->GetDlgCode(0).IsNil());

  struct Case {
    char key;
    int wantOption;
    HWND wantFocus;  // 0: unchanged
    bool handled;
  };
  const Case cases[] = {
      {'y', 1, y->hWnd, true},       // a control on the same page
      {'a', 1, after->hWnd, true},   // a control of the dialog around the folder
      {'q', 1, HWND{}, false},       // nothing has it
      {'t', 2, HWND{}, true},        // a tab of the folder
  };
  // Each case restarts on tab 1 with the focus on Xray and then sends SC_KEYMENU. A reply that is
  // not nil means the key was handled.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key));
    f->SetOption(1);
    x->SetFocus();
    headless::RunUntilIdle();
    Reply r = x->SysCommand(SC_KEYMENU, c.key, 0);
    headless::RunUntilIdle();
    EXPECT_EQ(!r.IsNil(), c.handled);
    EXPECT_EQ(f->nOption, c.wantOption);
    if (c.wantFocus) {
      EXPECT_EQ(GetFocus(), c.wantFocus);
    }
  }

  f->SetOption(1);
  y->SetFocus();
  // From Yes, the last control of page 1, the next control is After, outside the folder.
  f->aDialogs[0]->GoNextCtrl(y->hWnd);
  EXPECT_EQ(GetFocus(), after->hWnd) << "Tab past the page's last control: the control after the folder";
  // From After, Shift+Tab enters the folder at the last control of the page now shown.
  parent_->GoPrevCtrl(after->hWnd);
  EXPECT_EQ(GetFocus(), y->hWnd) << "Shift+Tab onto the folder: the current page's last control";
  f->SetOption(2);
  parent_->GoPrevCtrl(after->hWnd);
  EXPECT_EQ(GetFocus(), z->hWnd) << "of the page now shown";
}

// Item 120 is a TFOLDER and item 130 a TPAGES, each on its own host. PAGE_A holds edit 201 and
// PAGE_B holds edit 301, so each page can be identified by its edit.
constexpr const char* kFolderRes = R"(
DIALOG FOLDHOST 0, 0, 200, 140
STYLE WS_POPUP | WS_VISIBLE
FONT 9, "KvFixedTest"
BEGIN
  CONTROL "", 120, "TFOLDER", WS_TABSTOP, 4, 4, 190, 120
END
DIALOG PAGESHOST 0, 0, 200, 140
STYLE WS_POPUP | WS_VISIBLE
FONT 9, "KvFixedTest"
BEGIN
  CONTROL "", 130, "TPAGES", WS_TABSTOP, 4, 4, 190, 120
END
DIALOG PAGE_A 0, 0, 180, 90
STYLE WS_CHILD
FONT 9, "KvFixedTest"
BEGIN
  EDITTEXT 201, 4, 4, 80, 12
END
DIALOG PAGE_B 0, 0, 180, 90
STYLE WS_CHILD
FONT 9, "KvFixedTest"
BEGIN
  EDITTEXT 301, 4, 4, 80, 12
END
)";

// ReDefine binds item 120 to a folder with two tabs whose pages are loaded from resources; once
// active, page A is shown and page B hidden. LoadPages replaces them with three pages, calls the
// init function with each 1-based index, and selects 1, whose page is now PAGE_B with edit 301.
TEST_F(FolderTest, ResourcePagesOnADialogItemAndLoadedAgain) {
  HINSTANCE module = AddResourceModule(ParseResources(kFolderRes, "fold.krc", "/tmp"));
  SetCurrentResources(module);
  TDialog::Args a;
  a.cResName = "FOLDHOST";
  auto dlg = TDialog::New(a);
  auto f = TFolder::ReDefine(120, {"&A", "&B"}, {"PAGE_A", "PAGE_B"}, dlg);
  TDialog::ActivateArgs act;
  act.lModal = false;
  dlg->Activate(act);
  headless::RunUntilIdle();
  ASSERT_EQ(f->aDialogs.size(), 2u);
  EXPECT_TRUE(GetDlgItem(f->aDialogs[0]->hWnd, 201));
  EXPECT_TRUE(IsWindowVisible(f->aDialogs[0]->hWnd));
  EXPECT_FALSE(IsWindowVisible(f->aDialogs[1]->hWnd));
  std::vector<int> inits;
  // The callback receives the indices 1, 2 and 3 in order, one for each page loaded.
  f->LoadPages({"PAGE_B", "PAGE_A", "PAGE_B"}, [&](TFolder&, int i) { inits.push_back(i); });
  EXPECT_EQ(inits, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(f->aPrompts.size(), 3u);
  EXPECT_EQ(f->nOption, 1);
  EXPECT_TRUE(GetDlgItem(f->aDialogs[0]->hWnd, 301));
  dlg->End(2);
  headless::RunUntilIdle();
  FreeResourceModule(module);
}

// TPages::Redefine makes no pages until the host dialog starts. The pages are then children of
// item 130 placed at 0,0, and the given start page 2 is the one shown.
TEST_F(FolderTest, ResourcePagesWithoutTabsStartWithTheirDialog) {
  HINSTANCE module = AddResourceModule(ParseResources(kFolderRes, "pages.krc", "/tmp"));
  SetCurrentResources(module);
  TDialog::Args a;
  a.cResName = "PAGESHOST";
  auto dlg = TDialog::New(a);
  std::vector<std::pair<int, int>> changes;
  auto p = TPages::Redefine(130, dlg, {"PAGE_A", "PAGE_B"}, 2, [&](int n, int old) { changes.push_back({n, old}); });
  EXPECT_TRUE(p->aDialogs.empty()) << "the pages are made when the dialog starts";
  TDialog::ActivateArgs act;
  act.lModal = false;
  dlg->Activate(act);
  headless::RunUntilIdle();
  ASSERT_EQ(p->aDialogs.size(), 2u);
  EXPECT_EQ(GetParent(p->aDialogs[0]->hWnd), p->hWnd);
  EXPECT_TRUE(GetDlgItem(p->aDialogs[0]->hWnd, 201));
  EXPECT_TRUE(GetDlgItem(p->aDialogs[1]->hWnd, 301));
  EXPECT_FALSE(IsWindowVisible(p->aDialogs[0]->hWnd));
  EXPECT_TRUE(IsWindowVisible(p->aDialogs[1]->hWnd)) << "the current page shows";
  RECT r{};
  GetWindowRect(p->aDialogs[1]->hWnd, r);
  POINT tl{r.left, r.top};
  ScreenToClient(p->hWnd, tl);
  // Both coordinates are 0 after conversion, so the page sits exactly at the container's client
  // origin.
  EXPECT_EQ(tl.x, 0);
  EXPECT_EQ(tl.y, 0);
  EXPECT_EQ(p->oFont->nInpHeight, KV_FONT(9)->nInpHeight);
  p->GoPrev();
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 2}}));
  EXPECT_TRUE(IsWindowVisible(p->aDialogs[0]->hWnd));
  p->aDialogs[0]->End(2);
  headless::RunUntilIdle();
  // Ending a page leaves its window alive while its container lives; only the host's End removes
  // it.
  EXPECT_TRUE(IsWindow(p->aDialogs[0]->hWnd)) << "a page does not close while its container lives";
  dlg->End(2);
  headless::RunUntilIdle();
  FreeResourceModule(module);
}

// SYSWAIT(0.02) must not return before at least 20 milliseconds have passed.
TEST_F(FolderTest, SysWaitLetsMessagesRunForItsTime) {
  auto t0 = std::chrono::steady_clock::now();
  SYSWAIT(0.02);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(20));
}

}  // namespace
}  // namespace kv::classes
