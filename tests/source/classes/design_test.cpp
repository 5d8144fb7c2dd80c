// Design mode: a control snapped to the grid, moved with the mouse by whole grid steps, sized by each of
// its eight handles, and deleted with the Delete key after asking.
#include "classes_fixture.h"
#include "platform/win/msgbox.h"
#include "source/classes/buttons.h"

namespace kv::classes {
namespace {

using namespace win;

// Exercises design mode on a button inside a 300-by-400 pixel plain window, where it snaps to the
// grid, moves, is sized by its eight handles and is deleted. The grid size and the handle windows
// in TControl::aDots() are shared static state. TearDown therefore restores the 8-by-8 grid and
// empties the handle list before the base teardown destroys every window. Where reads the button's
// real window rectangle in the parent's client coordinates, so the checks see what the window
// system holds, not the object's fields. Message boxes are scripted: an answer is queued before
// the Delete key, and the boxes shown are taken afterwards.
class DesignTest : public testing::ClassesTest {
 protected:
  void SetUp() override {
    ClassesTest::SetUp();
    parent_ = Plain(nullptr, 0, 0, 299, 399);
    script::ResetMessageBoxes();
  }
  void TearDown() override {
    SETGRIDSIZE(8, 8);
    TControl::aDots().clear();
    ClassesTest::TearDown();
  }
  std::shared_ptr<TButton> Button() {
    TButton::Args b;
    b.nRow = 21, b.nCol = 35, b.nWidth = 61, b.nHeight = 27, b.lPixel = true, b.cCaption = "Ok", b.oWnd = parent_;
    auto btn = TButton::New(b);
    btn->lDrag = true;
    btn->CheckDots();
    return btn;
  }
  // {top, left, bottom, right} in the parent's client area.
  std::vector<int> Where(const PControl& c) {
    RECT r{};
    // GetWindowRect gives screen coordinates; both corners are converted separately to the
    // parent's client area.
    GetWindowRect(c->hWnd, r);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    ScreenToClient(parent_->hWnd, tl);
    ScreenToClient(parent_->hWnd, br);
    return {tl.y, tl.x, br.y, br.x};
  }
  PWindow parent_;
};

TEST_F(DesignTest, TheControlSnapsToTheGridAndItsHandlesStandAroundIt) {
  auto b = Button();
  EXPECT_EQ(Where(b), (std::vector<int>{16, 32, 16 + 24, 32 + 56})) << "top, left, width and height down to 8";
  EXPECT_EQ(GETGRIDSIZE(), (std::vector<int>{8, 8}));
  ASSERT_EQ(TControl::aDots().size(), 8u);
  for (HWND d : TControl::aDots()) EXPECT_FALSE(IsWindowVisible(d)) << "hidden until the control has the focus";
  b->SetFocus();
  headless::RunUntilIdle();
  // The handles are placed and shown only once the control has the focus, hence SetFocus and the
  // idle run first.
  b->ShowDots();
  // Handles 1-8 centred on the corners and the sides' middles, clockwise from the top-left.
  const POINT centres[8] = {{32, 16}, {60, 16}, {88, 16}, {88, 28}, {88, 40}, {60, 40}, {32, 40}, {32, 28}};
  for (int k = 0; k < 8; ++k) {
    HWND d = TControl::aDots()[static_cast<size_t>(k)];
    EXPECT_TRUE(IsWindowVisible(d)) << k + 1;
    RECT r{};
    GetWindowRect(d, r);
    // The centre uses integer halves, matching the handle centres at x 32, 60, 88 and y 16, 28,
    // 40.
    POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(parent_->hWnd, c);
    EXPECT_EQ(c.x, centres[k].x) << "handle " << k + 1;
    EXPECT_EQ(c.y, centres[k].y) << "handle " << k + 1;
  }
}

struct DragCase {
  const char* name;
  int nHandle;            // 0: the control moves
  POINT from, to;         // in the control's client coordinates
  std::vector<int> want;  // top, left, bottom, right in the parent
};

// The dragged edge, in parent coordinates, snaps down to the grid: in case 3 the top becomes 16 -
// 1 = 15, which snaps to 8, and the right 32 + 75 = 107, which snaps to 104. In the third case the
// left becomes 32 - 19 = 13, which snaps to 8.
TEST_F(DesignTest, DraggingMovesTheControlOrTheEdgeOfTheHandleByWholeGridSteps) {
  // The control stands at 16, 32 - 40, 88 after snapping; its client point (0, 0) is the parent's (32, 16).
  const DragCase cases[] = {
      {"move right and down", 0, {5, 5}, {22, 13}, {24, 48, 48, 104}},
      {"a move within one grid cell stays", 0, {9, 9}, {14, 12}, {16, 32, 40, 88}},
      {"move left and up past the origin", 0, {9, 9}, {-10, -2}, {0, 8, 24, 64}},
      {"1 top-left", 1, {0, 0}, {-9, -9}, {0, 16, 40, 88}},
      {"2 top", 2, {0, 0}, {30, 17}, {32, 32, 40, 88}},
      {"3 top-right", 3, {0, 0}, {75, -1}, {8, 32, 40, 104}},
      {"4 right", 4, {0, 0}, {100, 3}, {16, 32, 40, 128}},
      {"5 bottom-right", 5, {0, 0}, {70, 70}, {16, 32, 80, 96}},
      {"6 bottom", 6, {0, 0}, {3, 40}, {16, 32, 56, 88}},
      {"7 bottom-left", 7, {0, 0}, {-20, 90}, {16, 8, 104, 88}},
      {"8 left", 8, {0, 0}, {17, 3}, {16, 48, 40, 88}},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = Button();
    b->SetFocus();
    // MResize takes the row (y) before the column (x) and starts sizing by that handle as a press
    // on it would; handle 0 is a plain press that moves.
    if (c.nHandle) b->MResize(c.nHandle, c.from.y, c.from.x);
    else SendMessage(b->hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.from.x, c.from.y));
    EXPECT_TRUE(b->lCaptured);
    // Masking with 0xFFFF packs negative coordinates into the 16-bit halves of lParam.
    SendMessage(b->hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.to.x & 0xFFFF, c.to.y & 0xFFFF));
    SendMessage(b->hWnd, WM_LBUTTONUP, 0, MAKELPARAM(c.to.x & 0xFFFF, c.to.y & 0xFFFF));
    EXPECT_EQ(Where(b), c.want);
    EXPECT_FALSE(b->lCaptured);
    EXPECT_EQ(b->nMResize, 0);
    EXPECT_EQ(GetFocus(), b->hWnd);
    EXPECT_TRUE(IsWindowVisible(TControl::aDots()[0])) << "handles shown again";
    // Ending the button lets the next case start from a fresh one at the original place.
    b->End();
  }
}

TEST_F(DesignTest, APressOnAHandleSizesTheFocusedControlWithAnOutlineFollowingThePointer) {
  auto b = Button();
  b->SetFocus();
  headless::RunUntilIdle();
  b->ShowDots();
  HWND dot = TControl::aDots()[4];  // bottom-right
  // Index 4 is handle 5, since the handles are numbered from 1; the press on the handle window
  // hands capture to the control itself.
  SendMessage(dot, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  EXPECT_EQ(b->nMResize, 5);
  EXPECT_EQ(GetCapture(), b->hWnd);
  EXPECT_FALSE(IsWindowVisible(dot)) << "the handles hide while dragging";
  // RECT order is left, top, right, bottom: the control's current bounds.
  EXPECT_EQ(TControl::DesignOutline(), (RECT{32, 16, 88, 40})) << "from the handle's corner: the size as it is";
  auto at = [&](int x, int y) { return gdi::ToColor(headless::WindowImage(parent_->hWnd).At(x, y)); };
  // Pixel 95 is the last column inside an outline whose right edge is 96, at rows inside it.
  auto edge = [&] { return std::vector<COLORREF>{at(95, 60), at(95, 61)}; };
  auto plain = edge();
  // From the control's origin at (32, 16), the point (70, 70) gives right 102 and bottom 86, which
  // snap to 96 and 80.
  SendMessage(b->hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(70, 70));
  EXPECT_EQ(TControl::DesignOutline(), (RECT{32, 16, 96, 80}));
  EXPECT_NE(edge(), plain) << "the outline's right edge is drawn";
  SendMessage(b->hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(71, 71));
  EXPECT_EQ(TControl::DesignOutline(), (RECT{32, 16, 96, 80})) << "less than a grid step: it stays";
  SendMessage(b->hWnd, WM_LBUTTONUP, 0, MAKELPARAM(70, 70));
  EXPECT_EQ(TControl::DesignOutline(), RECT{}) << "erased on release";
  EXPECT_EQ(edge(), plain);
  EXPECT_EQ(Where(b), (std::vector<int>{16, 32, 80, 96}));
  // A press on the control itself outlines the control where it stands.
  SendMessage(b->hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(TControl::DesignOutline(), (RECT{32, 16, 96, 80}));
  SendMessage(b->hWnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(Where(b), (std::vector<int>{16, 32, 80, 96})) << "released where it was pressed: nothing moves";
  // Each handle shows the size cursor of its direction.
  SendMessage(TControl::aDots()[3], WM_SETCURSOR, 0, 0);
  EXPECT_EQ(GetCursor(), LoadCursor(HINSTANCE{}, IDC_SIZEWE));
}

TEST_F(DesignTest, DeleteAsksAndEndsTheControlOnlyOnYes) {
  auto b = Button();
  b->SetFocus();
  b->ShowDots();
  // The queued answer is used by the next message box; IDNO must leave the control alone.
  script::AnswerMessageBox(IDNO);
  SendMessage(b->hWnd, WM_KEYDOWN, VK_DELETE, 0);
  auto asked = script::TakeMessageBoxes();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Delete this control ?");
  EXPECT_TRUE(IsWindow(b->hWnd));
  script::AnswerMessageBox(IDYES);
  HWND h = b->hWnd;
  SendMessage(h, WM_KEYDOWN, VK_DELETE, 0);
  // The Yes answer ends the control through the queue, so the window is gone only after the idle
  // run.
  headless::RunUntilIdle();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(parent_->aControls.empty());
  EXPECT_FALSE(IsWindowVisible(TControl::aDots()[0])) << "no control left: the handles hidden";
}

TEST_F(DesignTest, AnotherGridSize) {
  // The first value steps widths, the second heights: 35 and 61 snap to 30 and 60 by 10, and 21
  // and 27 to 20 and 25 by 5.
  SETGRIDSIZE(10, 5);
  auto b = Button();
  EXPECT_EQ(Where(b), (std::vector<int>{20, 30, 20 + 25, 30 + 60}));
}

}  // namespace
}  // namespace kv::classes
