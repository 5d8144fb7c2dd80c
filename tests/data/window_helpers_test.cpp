// The small window helpers: a posted key, the focus given 300 ms later, the nested wait cursor, this
// computer's address, and a grid's highlighted row put where its record stands.
#include "data/window_helpers.h"

#include <gtest/gtest.h>

#include "controls/grid/browse.h"
#include "platform/win/headless.h"
#include "platform/xbase/dbf_workarea.h"
#include "tests/data/data_test_util.h"
#include "tests/data/dialog_script.h"

namespace {

using namespace kv::data;
namespace w = kv::win;
using kv::classes::PWindow;
using kv::classes::TWindow;

// Fixture that adds to the dialog script a maker of plain windows, so the helpers can be driven
// against real window handles.
class WindowHelpers : public kvdlg::DialogScript {
 protected:
  // Builds an 80 by 50 pixel window at the given left edge: with a parent, a visible tab-stop
  // child; without one, a borderless top window with no caption. SW_SHOWNA shows it without
  // activating it, so showing does not move the focus.
  PWindow Plain(const PWindow& parent, int left) {
    TWindow::Args a;
    a.nTop = 10, a.nLeft = left, a.nBottom = 60, a.nRight = left + 80, a.lPixel = true, a.oWnd = parent;
    if (parent) a.nStyle = w::WS_CHILD | w::WS_VISIBLE | w::WS_TABSTOP;
    else a.cBorder = "NONE", a.lCaption = false;
    PWindow p = TWindow::New(a);
    w::ShowWindow(p->hWnd, w::SW_SHOWNA);
    return p;
  }
};

// The posted key reaches bKeyDown only once the message loop runs; the focus handed over by
// KV_SETFOCUS arrives at 300 ms of headless time and only once.
TEST_F(WindowHelpers, AKeyIsPostedAndTheFocusComesAMomentLater) {
  PWindow top = Plain(nullptr, 0);
  PWindow one = Plain(top, 10), two = Plain(top, 100);
  int key = 0;
  two->bKeyDown = [&](int nKey, int) {
    key = nKey;
    return kv::classes::kNil;
  };
  KV_KEYBOARD(two, w::VK_END);
  EXPECT_EQ(key, 0) << "posted, not sent";
  w::headless::RunUntilIdle();
  EXPECT_EQ(key, w::VK_END);

  one->SetFocus();
  KV_SETFOCUS(two);
  // 299 ms leaves the focus where it was; one more millisecond reaches exactly 300 and moves it.
  w::headless::AdvanceTime(299);
  w::headless::RunUntilIdle();
  EXPECT_EQ(w::GetFocus(), one->hWnd) << "not before 300 ms";
  w::headless::AdvanceTime(1);
  w::headless::RunUntilIdle();
  EXPECT_EQ(w::GetFocus(), two->hWnd);
  // The focus is moved back and 1000 ms more pass: if the timer fired again, the focus would
  // return to two.
  one->SetFocus();
  w::headless::AdvanceTime(1000);
  w::headless::RunUntilIdle();
  EXPECT_EQ(w::GetFocus(), one->hWnd) << "once only";
  top->End();
}

TEST_F(WindowHelpers, TheWaitCursorNestsAndTheAddressIsNeverTheLoopback) {
  // WAITMSG returns the nesting depth: on adds one, off takes one but never goes below 0, and the
  // arrow cursor returns only at depth 0.
  EXPECT_EQ(WAITMSG(true), 1);
  EXPECT_EQ(w::GetCursor(), w::LoadCursor(0, w::IDC_WAIT));
  EXPECT_EQ(WAITMSG(true), 2);
  EXPECT_EQ(WAITMSG(false), 1);
  EXPECT_EQ(w::GetCursor(), w::LoadCursor(0, w::IDC_WAIT)) << "an inner off keeps the wait cursor";
  EXPECT_EQ(WAITMSG(false), 0);
  EXPECT_EQ(w::GetCursor(), w::LoadCursor(0, w::IDC_ARROW));
  EXPECT_EQ(WAITMSG(false), 0) << "an off too many does nothing";
  const std::string ip = KV_GETIP();
  EXPECT_NE(ip.rfind("127.", 0), 0u) << ip;
}

TEST_F(WindowHelpers, TheHighlightedRowStandsWhereTheRecordIs) {
  kvdata::TempDir dir;
  const std::string t = dir / "t.dbf";
  // A 40-record table with one 4-character field, so the grid cannot show every record at once.
  kvdata::WriteAll(t, kvdata::DbfBytes({{"NAME", 'C', 4}}, 40));
  kv::xbase::WorkAreas().Use(t, "T", true, true);
  PWindow top = Plain(nullptr, 0);
  kv::controls::TWBrowse::Args a;
  a.nWidth = 200, a.nHeight = 160, a.lPixel = true, a.oWnd = top, a.cAlias = "T";
  a.bLine = [] { return std::vector<std::string>{"x"}; };
  a.aHeaders = {"NAME"};
  a.aColSizes = {80};
  auto grid = kv::controls::TWBrowse::New(a);
  kv::xbase::TWorkArea* wa = kv::xbase::WorkAreas().Current();
  ASSERT_EQ(grid->Area(), wa);
  // The cases need record 3 inside the first page and record 40 beyond it.
  const int rows = grid->nRowCount();
  ASSERT_GT(rows, 3);
  ASSERT_LT(rows, 40);
  struct Case {
    long recno;
    bool last;
    int nRow, want;
  } cases[] = {
      {3, false, 0, 3},       // within the visible rows: on its position
      {3, true, 2, 3},
      {40, true, 0, rows},    // beyond: the last row
      {40, false, 2, 2},      // beyond: the row asked for
      {40, false, 0, rows},   // beyond, no row asked: the visible rows
      {40, false, 99, rows},  // at most the visible rows
  };
  for (const Case& c : cases) {
    wa->GoTo(c.recno);
    // Both flags are set first, so the check after the call shows that KV_BRWSTABLE clears them.
    // Record 40 with row 99 asked gives rows, the most the grid shows.
    grid->lHitTop = grid->lHitBottom = true;
    KV_BRWSTABLE(*grid, c.last, c.nRow);
    EXPECT_EQ(grid->nRowPos, c.want) << c.recno << " " << c.nRow;
    EXPECT_FALSE(grid->lHitTop || grid->lHitBottom);
  }
  top->End();
  kv::xbase::WorkAreas().CloseAll();
}

}  // namespace
