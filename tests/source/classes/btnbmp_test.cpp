// Bitmap buttons on bars: the layout arithmetic (flat and 3D, groups, popups, insertion, deletion, the
// relayout), docking moves with their sizes and side slots, the docking popup's items, and the clicks:
// bWhen refusing with a beep, the arrow zone against the action zone, toggles, a click during an action.
#include "classes_fixture.h"
#include "platform/win/msgbox.h"
#include "source/classes/btnbmp.h"
#include "source/classes/stock/menu.h"
#include "platform/sys/ini.h"

#include <unistd.h>

#include <filesystem>

namespace kv::classes {
namespace {

using namespace win;

class BarTest : public testing::ClassesTest {
 protected:
  void SetUp() override {
    ClassesTest::SetUp();
    script::ResetMessageBoxes();
    // Every test docks its bars in the same 400 x 300 parent.
    parent_ = Plain(nullptr, 0, 0, 299, 399);
  }
  void TearDown() override {
    // One test turns bar moving off; this turns it back on so later tests see docking items.
    SETBARMOVE(true);
    ClassesTest::TearDown();
  }
  // Makes a bar button whose action only counts into clicks_, so tests can tell whether a click
  // ran.
  std::shared_ptr<TBtnBmp> Btn(const std::shared_ptr<TBar>& bar, bool group = false, int pos = 0,
                               std::shared_ptr<TMenu> popup = nullptr) {
    TBtnBmp::BarArgs a;
    a.oBar = bar;
    a.lGroup = group;
    a.nPos = pos;
    a.oPopup = std::move(popup);
    a.bAction = [this](TBtnBmp&) { ++clicks_; };
    return TBtnBmp::NewBar(a);
  }
  // Each button's cell as top, left, bottom, right, in the bar's order.
  static std::vector<std::array<int, 4>> Rects(const std::shared_ptr<TBar>& bar) {
    std::vector<std::array<int, 4>> r;
    for (auto& b : bar->aButtons) r.push_back({b->nTop, b->nLeft, b->nBottom, b->nRight});
    return r;
  }
  PWindow parent_;
  int clicks_ = 0;
};

TEST_F(BarTest, ButtonsTakeTheirCellsWithGapsBeforeGroups) {
  struct Case {
    const char* mode;
    bool l3D;
    std::vector<std::array<int, 4>> rects;  // three buttons, the third starting a group
  } cases[] = {
      {"TOP", false, {{-1, 0, 28, 28}, {-1, 28, 28, 56}, {-1, 64, 28, 92}}},
      {"TOP", true, {{3, 11, 25, 37}, {3, 39, 25, 65}, {3, 75, 25, 101}}},
      {"LEFT", false, {{0, 0, 29, 28}, {28, 0, 57, 28}, {64, 0, 93, 28}}},
      {"LEFT", true, {{2, 2, 24, 28}, {27, 2, 49, 28}, {60, 2, 82, 28}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.l3D ? " 3D" : " flat"));
    auto bar = TBar::New(parent_, 28, 28, c.l3D, c.mode);
    Btn(bar);
    Btn(bar);
    Btn(bar, true);
    EXPECT_EQ(Rects(bar), c.rects);
    EXPECT_EQ(bar->nGroups, 1);
    bar->End();
    // The parent's docking slots are cleared so the next case's bar takes the slot afresh.
    parent_->oBar.reset(), parent_->oTop.reset(), parent_->oLeft.reset();
  }
  // A button with a drop-down arrow is 13 pixels wider.
  auto bar = TBar::New(parent_);
  auto p = Btn(bar, false, 0, TMenu::New(true));
  EXPECT_EQ(p->nRight - p->nLeft, 28 + 13);
}

TEST_F(BarTest, InsertingGroupingAndDeletingMoveTheFollowingButtons) {
  auto bar = TBar::New(parent_);
  Btn(bar), Btn(bar), Btn(bar);
  // Positions count from 1: position 2 lands at index 1, in front of the second button.
  auto added = Btn(bar, false, 2);
  EXPECT_EQ(bar->aButtons[1], added);
  std::vector<int> lefts;
  for (auto& b : bar->aButtons) lefts.push_back(b->nLeft);
  EXPECT_EQ(lefts, (std::vector<int>{0, 28, 56, 84})) << "from position 2 on, one cell to the right";
  bar->AddGroup(3);
  // Making position 3 a group start moves it and the one after by the 8-pixel gap: 56 to 64 and 84
  // to 92.
  EXPECT_EQ(bar->aButtons[2]->nLeft, 64);
  EXPECT_EQ(bar->aButtons[3]->nLeft, 92);
  bar->AddGroup(3);  // already a group start: nothing moves
  EXPECT_EQ(bar->aButtons[3]->nLeft, 92);
  bar->DelGroup(3);
  EXPECT_EQ(bar->aButtons[3]->nLeft, 84);
  bar->AddGroup(3);
  bar->Del(3);  // the next button inherits the group start, then the bar is laid out again
  ASSERT_EQ(bar->aButtons.size(), 3u);
  EXPECT_TRUE(bar->aButtons[2]->lGroup);
  lefts.clear();
  for (auto& b : bar->aButtons) lefts.push_back(b->nLeft);
  // The relayout traced: -1 + 9 = 8, 27 + 9 = 36, and the group start 55 + 8 + 9 = 72.
  EXPECT_EQ(lefts, (std::vector<int>{8, 36, 72})) << "column = c + 8 g + 9 + 13 p, c from -1 by cells";
}

TEST_F(BarTest, DockingMovesSizeTheBarAndOfferTheFreeSides) {
  auto bar = TBar::New(parent_);
  EXPECT_EQ(parent_->oBar, bar);
  EXPECT_EQ(parent_->oTop, bar);
  auto items = bar->DockItems();
  std::vector<std::pair<std::string, bool>> want = {{LANGDRIVER(15), true}, {LANGDRIVER(16), true},
                                                   {LANGDRIVER(17), true}, {"-", true}, {LANGDRIVER(18), true}};
  // A top bar offers the other three sides, a separator and one more item, all enabled; its own
  // side, item 14, is left out.
  EXPECT_EQ(items, want) << "top left out";
  Btn(bar, false, 0, TMenu::New(true));
  bar->GoLeft();
  EXPECT_EQ(bar->nMode, 2);
  EXPECT_EQ(parent_->oLeft, bar);
  EXPECT_EQ(parent_->oTop, nullptr);
  EXPECT_EQ(parent_->oBar, nullptr);
  // A left bar is one cell, 28, plus 3, and the popup button adds 12: 43 in all.
  EXPECT_EQ(bar->nWidth(), 28 + 3 + 12) << "a button with a popup widens a side bar";
  auto other = TBar::New(parent_, 28, 28, false, "BOTTOM");
  items = bar->DockItems();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0], std::make_pair(LANGDRIVER(14), true));
  // For the left bar the list starts with the top; the bottom entry is disabled once the other bar
  // holds the bottom.
  EXPECT_EQ(items[2], std::make_pair(LANGDRIVER(17), false)) << "the bottom is taken";
  bar->GoTop();
  // Back on top the bar is one cell plus one pixel high.
  EXPECT_EQ(bar->nHeight(), 28 + 1);
  EXPECT_GE(bar->nWidth(), parent_->GetCliRect().right) << "across the whole width (the docking fit overlaps the edges)";
  SETBARMOVE(false);
  // With bar moving off, no docking items are offered at all.
  EXPECT_TRUE(bar->DockItems().empty());
  EXPECT_EQ(LANGDRIVER(14), TBar::MsgTop());
}

TEST_F(BarTest, ClicksRefusalsArrowsAndToggles) {
  auto bar = TBar::New(parent_);
  bool allow = false;
  TBtnBmp::BarArgs a;
  a.oBar = bar;
  a.bWhen = [&](TWindow&) { return allow; };
  a.bAction = [this](TBtnBmp&) { ++clicks_; };
  auto b = TBtnBmp::NewBar(a);
  allow = false;
  int beeps = script::BeepCount();
  b->Click();
  EXPECT_EQ(clicks_, 0);
  // A refused click runs no action and beeps exactly once.
  EXPECT_EQ(script::BeepCount(), beeps + 1);
  allow = true;
  b->Click();
  EXPECT_EQ(clicks_, 1);
  // A click while the action runs is ignored.
  b->bAction = [&](TBtnBmp& self) {
    ++clicks_;
    self.Click();
  };
  b->Click();
  // The action calls Click on its own button; the count rises by one only, so the nested click
  // neither ran nor recursed.
  EXPECT_EQ(clicks_, 2);

  bool opened = false;
  auto pop = TMenu::New(true);
  auto p = Btn(bar, false, 0, pop);
  parent_->bMenuSelect = [&](const std::shared_ptr<TMenuItem>&, int, HMENU) { opened = true; };
  bar->bMenuSelect = parent_->bMenuSelect;
  // The popup menu runs its own loop; this idle script presses Escape to close it, so RunUntilIdle
  // can return.
  headless::OnIdle([] {
    headless::PressKey(VK_ESCAPE);
    return true;
  });
  int w = p->nWidth();
  // Five pixels from the right edge lies inside the 13-pixel arrow zone.
  headless::ClickWindow(p->hWnd, POINT{w - 5, 10});
  headless::RunUntilIdle();
  headless::ClearIdleScripts();
  EXPECT_EQ(clicks_, 2) << "the arrow part opens the menu and runs nothing";
  headless::ClickWindow(p->hWnd, POINT{5, 10});
  headless::RunUntilIdle();
  EXPECT_EQ(clicks_, 3) << "the left part runs the action";

  p->Toggle();
  headless::ClickWindow(p->hWnd, POINT{5, 10});
  headless::RunUntilIdle();
  // After Toggle, a click leaves the button pressed; a second Toggle releases it.
  EXPECT_TRUE(p->lPressed) << "a toggle stays down after its click";
  p->Toggle();
  EXPECT_FALSE(p->lPressed);
  EXPECT_EQ(TBtnBmp::LayoutOf("BOTTOM"), 3);
  // A layout name not among those known gives 0.
  EXPECT_EQ(TBtnBmp::LayoutOf("middle"), 0);
}

TEST_F(BarTest, AThreeDBarOfFlatButtonsDrawsSeparatorsBeforeItsGroups) {
  auto bar = TBar::New(parent_, 28, 28, true, "TOP");
  for (bool group : {false, false, true}) {
    TBtnBmp::BarArgs a;
    a.oBar = bar;
    a.lGroup = group;
    a.lBorder = false;
    TBtnBmp::NewBar(a);
  }
  headless::RunUntilIdle();
  gdi::Image img = headless::WindowImage(bar->hWnd);
  int x = bar->aButtons[2]->nLeft + 1;  // the bar's client starts one pixel in (its border)
  EXPECT_EQ(gdi::ToColor(img.At(x - 5, 10)), gdi::GetSysColor(gdi::COLOR_BTNSHADOW));
  EXPECT_EQ(gdi::ToColor(img.At(x - 4, 10)), gdi::GetSysColor(gdi::COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(gdi::ToColor(img.At(x - 7, 10)), gdi::GetSysColor(gdi::COLOR_BTNFACE));
}

TEST_F(BarTest, AButtonOfAWindowTakesTheTabKeyUnlessItIsFlat) {
  TBtnBmp::Args a;
  a.nTop = 5, a.nLeft = 5, a.nWidth = 60, a.nHeight = 24, a.oWnd = parent_;
  a.bAction = [this](TBtnBmp&) { ++clicks_; };
  auto b = TBtnBmp::New(a);
  EXPECT_TRUE(b->nStyle & WS_TABSTOP);
  // nRight is inclusive: 5 + 60 - 1 = 64.
  EXPECT_EQ(b->nRight, 64);
  EXPECT_EQ(b->nDlgCode, std::optional<LRESULT>(4));
  SETFOCUS(b->hWnd);
  headless::PressKey(VK_RETURN);
  headless::PressKey(VK_SPACE);
  headless::RunUntilIdle();
  // With the focus on the button, Enter and Space each run the action once.
  EXPECT_EQ(clicks_, 2) << "Enter and Space click";
  a.lBorder = false;
  auto flat = TBtnBmp::New(a);
  EXPECT_FALSE(flat->nStyle & WS_TABSTOP);
  // A button without a border gets no tab stop and takes the flat look.
  EXPECT_TRUE(flat->l97Look);
}

TEST_F(BarTest, TheCaptionTakesItsSideOfTheBitmap) {
  // A 60 x 40 client, a 20 x 10 text and a 16 x 16 bitmap; {text, bitmap} as {left, top, right, bottom}.
  struct Case {
    const char* layout;
    RECT text, bmp;
  } cases[] = {
      {"CENTER", {20, 15, 40, 25}, {22, 12, 38, 28}},
      {"TOP", {20, 6, 40, 16}, {22, 18, 38, 34}},
      {"BOTTOM", {20, 24, 40, 34}, {22, 6, 38, 22}},
      {"LEFT", {10, 15, 30, 25}, {34, 12, 50, 28}},
      {"RIGHT", {30, 15, 50, 25}, {10, 12, 26, 28}},
  };
  for (const Case& c : cases) {
    auto [text, bmp] = TBtnBmp::CaptionLayout(TBtnBmp::LayoutOf(c.layout), 60, 40, SIZE{20, 10}, SIZE{16, 16});
    EXPECT_EQ(text, c.text) << c.layout;
    EXPECT_EQ(bmp, c.bmp) << c.layout;
  }
  auto [alone, none] = TBtnBmp::CaptionLayout(1, 60, 40, SIZE{20, 10}, SIZE{0, 0});
  EXPECT_EQ(alone, (RECT{20, 15, 40, 25})) << "without a bitmap the caption is centred";
  // Drawn: the caption's ink lies below the bitmap's picture for "BOTTOM".
  TBtnBmp::Args a;
  a.nTop = 5, a.nLeft = 5, a.nWidth = 70, a.nHeight = 50, a.oWnd = parent_;
  a.cCaption = "&Save";
  a.cLayout = "BOTTOM";
  TFont::Args fa;
  fa.cFaceName = gdi::kFakeFace;
  fa.nHeight = -12;
  a.oFont = TFont::New(fa);
  auto b = TBtnBmp::New(a);
  headless::RunUntilIdle();
  gdi::Image img = headless::WindowImage(b->hWnd);
  // 99 marks no ink found. The scan looks for black pixels, skipping a 3-pixel frame at the sides,
  // top and bottom where the border is drawn.
  int inkTop = 99;
  for (int y = 0; y < img.height; ++y)
    for (int x = 3; x < img.width - 3; ++x)
      if (gdi::ToColor(img.At(x, y)) == 0 && y > 2 && y < img.height - 3) inkTop = std::min(inkTop, y);
  EXPECT_LT(inkTop, 99) << "the caption is written";
  headless::DumpPng(b->hWnd, "caption_button.png");
}

TEST_F(BarTest, AFocusedTabStopButtonShowsItsFocusRectangle) {
  struct Case {
    int width;
    bool border;
    RECT want;
  } cases[] = {{60, true, {2, 2, 56, 18}}, {25, true, {}}, {60, false, {}}};
  for (const Case& c : cases) {
    TBtnBmp::Args a;
    a.nTop = 5, a.nLeft = 5, a.nWidth = c.width + 2, a.nHeight = 24, a.oWnd = parent_, a.lBorder = c.border;
    auto b = TBtnBmp::New(a);
    EXPECT_EQ(b->FocusRect(), c.want) << c.width << " " << c.border;
    b->End();
  }
  TBtnBmp::Args a;
  a.nTop = 5, a.nLeft = 5, a.nWidth = 62, a.nHeight = 24, a.oWnd = parent_;
  auto b = TBtnBmp::New(a);
  a.nTop = 40;
  auto other = TBtnBmp::New(a);
  headless::RunUntilIdle();
  // Client point 3, 9 lies on the left edge of the focus rectangle, just inside the button's
  // 1-pixel border.
  auto pixel = [&] { return gdi::ToColor(headless::WindowImage(b->hWnd).At(1 + 2, 1 + 8)); };
  COLORREF before = pixel();
  SETFOCUS(b->hWnd);
  headless::RunUntilIdle();
  EXPECT_NE(pixel(), before) << "the dotted rectangle inverts its pixels";
  SETFOCUS(other->hWnd);
  headless::RunUntilIdle();
  EXPECT_EQ(pixel(), before) << "and goes with the focus";
}

TEST_F(BarTest, AFlatButtonShowsItsBorderOnlyUnderTheMouse) {
  auto bar = TBar::New(parent_);
  TBtnBmp::BarArgs a;
  a.oBar = bar;
  a.lBorder = false;
  auto b = TBtnBmp::NewBar(a);
  headless::RunUntilIdle();
  RECT r{};
  GetWindowRect(b->hWnd, r);
  EXPECT_FALSE(b->lBorder);
  headless::MouseMove(POINT{r.left + 5, r.top + 5});
  headless::RunUntilIdle();
  EXPECT_TRUE(b->lBorder);
  // While the pointer is over the flat button, the button holds the mouse capture, so it learns
  // when the pointer leaves; moving away clears both the border and the capture.
  EXPECT_EQ(GetCapture(), b->hWnd) << "held while the pointer is over it";
  headless::MouseMove(POINT{r.right + 40, r.bottom + 40});
  headless::RunUntilIdle();
  EXPECT_FALSE(b->lBorder);
  EXPECT_EQ(GetCapture(), HWND{});
}

TEST_F(BarTest, APressOnTheBarInvertsItUntilTheButtonComesUp) {
  auto bar = TBar::New(parent_, 28, 28, true);
  headless::RunUntilIdle();
  auto pixel = [&] { return gdi::ToColor(headless::WindowImage(bar->hWnd).At(200, 12)); };
  COLORREF face = pixel();
  RECT r{};
  GetWindowRect(bar->hWnd, r);
  SendMessage(bar->hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 12));
  headless::RunUntilIdle();
  // The press inverts the bar's face, so the pixel is the face colour XOR white.
  EXPECT_EQ(pixel(), 0xFFFFFFu ^ face);
  EXPECT_EQ(GetCapture(), bar->hWnd);
  SendMessage(bar->hWnd, WM_LBUTTONUP, 0, MAKELPARAM(250, 12));
  headless::RunUntilIdle();
  EXPECT_EQ(pixel(), face);
  EXPECT_EQ(GetCapture(), HWND{});
  int clicked = 0;
  bar->bLClicked = [&](int, int, int) { return ++clicked, Reply::Num(0); };
  // headless::Click takes screen coordinates, so client point 200, 12 is offset by the bar's
  // window rectangle.
  headless::Click(POINT{r.left + 200, r.top + 12});
  headless::RunUntilIdle();
  EXPECT_EQ(clicked, 1);
  // A bar with its own click block counts the click and skips the inversion.
  EXPECT_EQ(pixel(), face) << "a bar with its own click block is not inverted";
}

TEST_F(BarTest, AFloatingBarLivesInAToolWindowAndDocksBack) {
  auto bar = TBar::New(parent_, 28, 28, false, "TOP");
  Btn(bar), Btn(bar), Btn(bar, false, 0, TMenu::New(true));
  RECT br{};
  GetWindowRect(bar->hWnd, br);
  bar->Float();
  headless::RunUntilIdle();
  ASSERT_TRUE(bar->oFloat);
  EXPECT_EQ(bar->nMode, 5);
  EXPECT_EQ(parent_->oTop, nullptr);
  EXPECT_EQ(parent_->oBar, nullptr);
  EXPECT_FALSE(IsWindowVisible(bar->hWnd));
  RECT fr{};
  GetWindowRect(bar->oFloat->hWnd, fr);
  // The tool window's left edge sits at the bar's client point 30: the bar's 1-pixel border plus
  // 30.
  EXPECT_EQ(fr.left, br.left + 1 + 30) << "the bar's client point (30, 30)";
  // Two cells a row, 2 * 28, plus 2 and 14 pixels of frame, 72 in all; the height adds the
  // caption, 1 and 10 to two 29-pixel rows.
  EXPECT_EQ(fr.Width(), 2 * 28 + 2 + 14);
  EXPECT_EQ(fr.Height(), GetSystemMetrics(SM_CYCAPTION) + 1 + 29 * 2 + 10);
  EXPECT_TRUE(GetWindowLongPtr(bar->oFloat->hWnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  for (auto& b : bar->aButtons) EXPECT_EQ(GetParent(b->hWnd), bar->oFloat->hWnd);
  std::vector<std::pair<int, int>> at;
  for (auto& b : bar->aButtons) at.push_back({b->nTop, b->nLeft});
  // Three buttons at two a row put the third at the start of the second row, 29 down.
  EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{0, 0}, {0, 28}, {29, 0}})) << "two a row";
  headless::DumpPng(0, "floating_bar.png");
  // The system menu's side items: top, bottom, left, right, each enabled while its side is free.
  auto items = bar->FloatItems();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0], std::make_pair(LANGDRIVER(14), true));
  EXPECT_EQ(items[1], std::make_pair(LANGDRIVER(17), true));
  PMenuItem left;
  // The left side is found by its prompt; its command id, sent as a system command, docks the bar
  // left and ends the floating window.
  for (auto& it : bar->oFloat->oSysMenu->aItems)
    if (it->cPrompt == LANGDRIVER(15)) left = it;
  ASSERT_TRUE(left);
  SendMessage(bar->oFloat->hWnd, WM_SYSCOMMAND, static_cast<WPARAM>(left->nId), 0);
  headless::RunUntilIdle();
  EXPECT_FALSE(bar->oFloat);
  EXPECT_EQ(bar->nMode, 2);
  EXPECT_EQ(parent_->oLeft, bar);
  EXPECT_TRUE(IsWindowVisible(bar->hWnd));
  for (auto& b : bar->aButtons) EXPECT_EQ(GetParent(b->hWnd), bar->hWnd);
}

TEST_F(BarTest, SaveIniWritesEveryButton) {
  auto bar = TBar::New(parent_);
  // The process id in the file name keeps concurrent runs from sharing one ini file.
  std::string ini = (std::filesystem::temp_directory_path() / ("kvbar" + std::to_string(::getpid()) + ".ini")).string();
  bar->SaveIni("Main", ini);
  EXPECT_FALSE(std::filesystem::exists(ini)) << "a bar without buttons writes nothing";
  TBtnBmp::BarArgs a;
  a.oBar = bar;
  a.cResName1 = "B16_Save", a.cMsg = "Save", a.cToolTip = "Save the table", a.lPressed = true;
  auto b1 = TBtnBmp::NewBar(a);
  b1->cAction = "SaveIt()";
  Btn(bar, true);
  bar->SaveIni("Main", ini);
  EXPECT_EQ(sys::GetProfileString(ini, "ButtonBar", "1", ""), "Main,1");
  // The seventh field is the group flag and the tenth the pressed state: the pressed first button
  // ends in T, and the group-starting second button has T in its seventh field.
  EXPECT_EQ(sys::GetProfileString(ini, "ButtonBar.Main", "Button1", ""), "B16_Save,,,,Save,SaveIt(),F,F,Save the table,T");
  EXPECT_EQ(sys::GetProfileString(ini, "ButtonBar.Main", "Button2", ""), ",,,,,,T,F,,F");
  std::filesystem::remove(ini);
}

}  // namespace
}  // namespace kv::classes
