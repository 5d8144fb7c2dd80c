// LISTBOX layout: tab stops drawn where LB_SETTABSTOPS puts them (pixels of the item rows), multi-column
// lists (item rectangles, keys, the horizontal bar by columns), the horizontal extent and its scrolling, and
// LB_ITEMFROMPOINT inside, below and outside the list. Not covered: owner-drawn multi-column lists.
#include "ctl_fixture.h"
#include "platform/sys/cp949.h"

namespace kv::win::testing {
namespace {

using ListLayout = CtlTest;

int AverageCharWidth(HWND lb) {
  HDC dc = GetDC(lb);
  auto font = HandleFrom<gdi::HFONT>(SendMessage(lb, WM_GETFONT));
  gdi::HGDIOBJ old = gdi::SelectObject(dc, font ? font : gdi::GetStockObject(gdi::DEFAULT_GUI_FONT));
  gdi::TEXTMETRIC tm;
  gdi::GetTextMetrics(dc, tm);
  gdi::SelectObject(dc, old);
  ReleaseDC(lb, dc);
  return tm.tmAveCharWidth;
}

// The leftmost column of item i's row that differs from the row's right end (the background).
int InkStart(const gdi::Image& img, HWND lb, int i) {
  RECT r;
  SendMessage(lb, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
  std::uint32_t bg = img.At(img.width - 1, r.top);
  for (int x = 0; x < img.width; ++x)
    for (int y = r.top; y < r.bottom; ++y)
      if (img.At(x, y) != bg) return x;
  return -1;
}

TEST_F(ListLayout, TabsAreDrawnAtTheStops) {
  HWND top = Top(10, 10, 500, 300);
  HWND lb = Make("LISTBOX", top, 3, LBS_USETABSTOPS, "", 0, 0, 480, 200);
  for (const char* s : {"X", "\tX", "\t\tX", "\t\t\tX"}) SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  int ave = AverageCharWidth(lb);
  ASSERT_GT(ave, 0);
  auto du = [ave](int units) { return units * ave / 4; };  // dialog units across: quarters of the average width
  struct Case {
    std::vector<int> stops;  // as LB_SETTABSTOPS takes them
    int one, two, three;     // where X of "\tX", "\t\tX", "\t\t\tX" lands, from where "X" does
  } cases[] = {
      {{}, du(32), 2 * du(32), 3 * du(32)},              // the default: every 32
      {{20}, du(20), 2 * du(20), 3 * du(20)},             // one stop: every 20
      {{12, 40}, du(12), du(40), (du(40) / du(32) + 1) * du(32)},  // then every 32 past the last stop
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessage(lb, LB_SETTABSTOPS, c.stops.size(), reinterpret_cast<LPARAM>(c.stops.data())), 1);
    UpdateWindow(top);
    gdi::Image img = headless::WindowImage(lb);
    int x0 = InkStart(img, lb, 0);
    ASSERT_GE(x0, 0);
    EXPECT_EQ(InkStart(img, lb, 1) - x0, c.one) << c.stops.size();
    EXPECT_EQ(InkStart(img, lb, 2) - x0, c.two) << c.stops.size();
    EXPECT_EQ(InkStart(img, lb, 3) - x0, c.three) << c.stops.size();
  }
  // Without LBS_USETABSTOPS the stops are refused and a tab is a blank.
  HWND plain = Make("LISTBOX", top, 4, 0, "", 0, 210, 480, 60);
  int stop = 8;
  EXPECT_EQ(SendMessage(plain, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop)), 0);
  EXPECT_EQ(SendMessage(lb, LB_SETTABSTOPS, 2, 0), 0);  // stops promised but not given
}

// An item made taller than its font's line has the text in its middle: the room it was given lies above the
// text as well as under it, where Hangul from a face taller than the font's line reaches (the frequency list's
// 결측값 had its top cut at the item's edge while the room lay unused under it). With tab stops too.
TEST_F(ListLayout, AnItemTallerThanItsFontHasTheTextInItsMiddle) {
  HWND top = Top(10, 10, 500, 300);
  gdi::HFONT font = gdi::CreateFont(-10, 0, 0, 0, 0, false, false, false, 0, 0, 0, 0, 0, gdi::kFakeFace);
  // The first row of ink in item 1's row, from the row's top.
  auto inkTop = [&](HWND lb) {
    UpdateWindow(top);
    const gdi::Image img = headless::WindowImage(lb);
    RECT r;
    SendMessage(lb, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    const std::uint32_t bg = img.At(img.width - 1, r.top);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = 0; x < img.width; ++x)
        if (img.At(x, y) != bg) return y - r.top;
    return -1;
  };
  for (const DWORD style : {DWORD{0}, DWORD{LBS_USETABSTOPS}}) {
    SCOPED_TRACE(style);
    int at[2] = {};
    for (const int height : {10, 30}) {
      HWND lb = Make("LISTBOX", top, 3, style, "", 0, 0, 200, 120);
      SendMessage(lb, WM_SETFONT, ToWParam(font), 0);
      SendMessage(lb, LB_SETITEMHEIGHT, 0, height);
      for (const char* t : {"Wg", "Wg\tWg"}) SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
      at[height == 30] = inkTop(lb);
      DestroyWindow(lb);
    }
    ASSERT_GE(at[0], 0);
    EXPECT_EQ(at[1], at[0] + 10) << "the text of a 30-pixel item of a 10-pixel font starts 10 pixels lower";
  }
  gdi::DeleteObject(font);
}

// A font of one width lines a list's columns up on every row, Hangul or not: "Courier New" has no Hangul, which
// comes from another face whose characters are narrower than two places, and the frequency list's counts after
// a Korean value stood 8 pixels left of the others. Each row ends in the same column, with tab stops too.
TEST_F(ListLayout, AFontOfOneWidthKeepsTheColumnsAfterHangul) {
  HWND top = Top(10, 10, 500, 300);
  gdi::HFONT font = gdi::CreateFont(-16, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, 0, "Courier New");
  const std::string ko = sys::KO("  결측값    ") + "       1", ko2 = sys::KO("  김철수    ") + "       1";
  // The rightmost column of ink in item i's row.
  auto inkEnd = [&](HWND lb, int i) {
    UpdateWindow(top);
    const gdi::Image img = headless::WindowImage(lb);
    RECT r;
    SendMessage(lb, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    const std::uint32_t bg = img.At(img.width - 1, r.top);
    for (int x = img.width - 1; x >= 0; --x)
      for (int y = r.top; y < r.bottom; ++y)
        if (img.At(x, y) != bg) return x;
    return -1;
  };
  for (const DWORD style : {DWORD{0}, DWORD{LBS_USETABSTOPS}}) {
    SCOPED_TRACE(style);
    HWND lb = Make("LISTBOX", top, 3, style, "", 0, 0, 480, 200);
    SendMessage(lb, WM_SETFONT, ToWParam(font), 0);
    SendMessage(lb, LB_SETITEMHEIGHT, 0, 24);
    const std::string tabbed = sys::KO("가\t") + ko;
    for (const std::string& t : {std::string("  Lee       ") + "       1", ko, ko2, std::string("Z\t") + "  Lee       " + "       1", tabbed})
      SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    const int latin = inkEnd(lb, 0);
    ASSERT_GT(latin, 0);
    EXPECT_EQ(inkEnd(lb, 1), latin) << "after 결측값";
    EXPECT_EQ(inkEnd(lb, 2), latin) << "after 김철수";
    if (style == LBS_USETABSTOPS) {
      EXPECT_EQ(inkEnd(lb, 4), inkEnd(lb, 3)) << "after a tab";
    }
    DestroyWindow(lb);
  }
  gdi::DeleteObject(font);
}

TEST_F(ListLayout, MultiColumnListsFlowDownThenAcross) {
  HWND top = Top(10, 10, 400, 300);
  HWND lb = Make("LISTBOX", top, 3, LBS_MULTICOLUMN | LBS_NOTIFY | WS_HSCROLL, "", 10, 10, 200, 80);
  SendMessage(lb, LB_SETITEMHEIGHT, 0, 10);
  EXPECT_EQ(SendMessage(lb, LB_SETCOLUMNWIDTH, 60), LB_OKAY);
  EXPECT_EQ(SendMessage(lb, LB_SETCOLUMNWIDTH, 0), LB_ERR);
  for (int i = 0; i < 30; ++i) SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(100 + i).c_str()));
  RECT cl;
  GetClientRect(lb, cl);
  int rows = cl.Height() / 10, shown = cl.Width() / 60, columns = (30 + rows - 1) / rows;
  ASSERT_GE(rows, 2);
  ASSERT_LT(shown, columns);  // the list must scroll for this test
  RECT r;
  SendMessage(lb, LB_GETITEMRECT, static_cast<WPARAM>(rows + 1), reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r, (RECT{60, 10, 120, 20}));
  EXPECT_EQ(SendMessage(lb, LB_ITEMFROMPOINT, 0, MAKELPARAM(65, 15)), rows + 1);
  // Right and Left move a column, Down an item.
  SendMessage(lb, LB_SETCURSEL, 0);
  SendMessage(lb, WM_KEYDOWN, VK_RIGHT);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL), rows);
  SendMessage(lb, WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL), rows + 1);
  SendMessage(lb, WM_KEYDOWN, VK_LEFT);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL), 1);
  // The horizontal bar counts columns; the top index is always the first item of a column.
  int lo = -1, hi = -1;
  GetScrollRange(lb, SB_HORZ, &lo, &hi);
  EXPECT_EQ(hi, columns - shown);
  SendMessage(lb, WM_KEYDOWN, VK_END);
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX), (columns - shown) * rows);
  EXPECT_EQ(GetScrollPos(lb, SB_HORZ), columns - shown);
  SendMessage(lb, WM_HSCROLL, SB_LINELEFT);
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX), (columns - shown - 1) * rows);
  SendMessage(lb, LB_SETTOPINDEX, static_cast<WPARAM>(rows + 1));
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX), rows);
  SendMessage(lb, WM_HSCROLL, SB_LEFT);
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX), 0);
  // A press in the second column picks from it.
  headless::ClickWindow(lb, POINT{70, 2});
  headless::RunUntilIdle();
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL), rows);
  // Multi-column lists scroll by columns only: no horizontal extent.
  SendMessage(lb, LB_SETHORIZONTALEXTENT, 500);
  EXPECT_EQ(SendMessage(lb, LB_GETHORIZONTALEXTENT), 0);
}

TEST_F(ListLayout, HorizontalExtentScrollsTheItems) {
  HWND top = Top(10, 10, 400, 300);
  HWND lb = Make("LISTBOX", top, 3, WS_HSCROLL, "", 10, 10, 120, 80);
  SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a long line"));
  RECT cl;
  GetClientRect(lb, cl);
  int width = cl.Width();
  SendMessage(lb, LB_SETHORIZONTALEXTENT, 300);
  EXPECT_EQ(SendMessage(lb, LB_GETHORIZONTALEXTENT), 300);
  int lo = -1, hi = -1;
  GetScrollRange(lb, SB_HORZ, &lo, &hi);
  EXPECT_EQ(hi, 300 - width);
  struct Step {
    WPARAM code;
    int pos;  // pixels scrolled after it
  } steps[] = {
      {SB_LINERIGHT, 1}, {SB_PAGERIGHT, 1 + width}, {SB_RIGHT, 300 - width}, {SB_LINERIGHT, 300 - width},
      {MAKEWPARAM(SB_THUMBPOSITION, 40), 40}, {SB_PAGELEFT, 0}, {SB_LINELEFT, 0},
  };
  for (const Step& s : steps) {
    SendMessage(lb, WM_HSCROLL, s.code);
    RECT r;
    SendMessage(lb, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.left, -s.pos) << LOWORD(s.code);
    EXPECT_EQ(r.right, 300 - s.pos) << LOWORD(s.code);
    EXPECT_EQ(GetScrollPos(lb, SB_HORZ), s.pos) << LOWORD(s.code);
  }
  // A smaller extent pulls the items back.
  SendMessage(lb, WM_HSCROLL, SB_RIGHT);
  SendMessage(lb, LB_SETHORIZONTALEXTENT, 0);
  RECT r;
  SendMessage(lb, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.left, 0);
}

TEST_F(ListLayout, ItemFromPointSaysWhetherThePointHitsAnItem) {
  HWND top = Top(10, 10, 400, 300);
  HWND lb = Make("LISTBOX", top, 3, 0, "", 10, 10, 120, 100);
  EXPECT_EQ(SendMessage(lb, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 5)), 0x1FFFF);  // empty
  SendMessage(lb, LB_SETITEMHEIGHT, 0, 10);
  for (const char* s : {"a", "b", "c"}) SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  struct Case {
    int x, y;
    LRESULT want;  // MAKELONG(item, 1 when outside the client area or past the last item)
  } cases[] = {
      {5, 15, 1}, {5, 29, 2}, {5, 35, MAKELPARAM(2, 1)}, {-4, 15, MAKELPARAM(1, 1)}, {5, -20, MAKELPARAM(0, 1)},
      {500, 5, MAKELPARAM(0, 1)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessage(lb, LB_ITEMFROMPOINT, 0, MAKELPARAM(c.x, c.y)), c.want) << c.x << "," << c.y;
}

}  // namespace
}  // namespace kv::win::testing
