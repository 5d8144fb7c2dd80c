// LISTBOX: sorted insertion of CP949 texts, item access and its errors, single, multiple and extended
// selection by mouse and keys with their notices, searches, owner-drawn measuring, the top index and the
// window's scroll bar, and a destroyed list. Not covered: pixels.
#include "ctl_fixture.h"
#include "platform/sys/cp949.h"

namespace kv::win::testing {
namespace {

using sys::KO;
using ListBox = CtlTest;

// Answers the index the list gave the new text; in a sorted list that is its sorted place, not the
// end.
LRESULT AddItem(HWND lb, const std::string& s) { return SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str())); }
// Sizes the buffer from LB_GETTEXTLEN plus one for the terminating NUL, then trims it back: "beta"
// gets 5 bytes and keeps 4. A refused index gives "<err>", so a failed lookup shows plainly in a
// mismatch.
std::string Text(HWND lb, int i) {
  LRESULT n = SendMessage(lb, LB_GETTEXTLEN, static_cast<WPARAM>(i));
  if (n < 0) return "<err>";
  std::string buf(static_cast<std::size_t>(n) + 1, '\0');
  SendMessage(lb, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}
// Presses 3 pixels right of and 1 below the item's top-left corner, so the point lies inside that
// item. `keys` adds MK_SHIFT or MK_CONTROL to both messages; MK_LBUTTON goes only with the press,
// while the button is down.
void ClickItem(HWND lb, int i, WPARAM keys = 0) {
  RECT r;
  SendMessage(lb, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
  LPARAM at = MAKELPARAM(r.left + 3, r.top + 1);
  SendMessage(lb, WM_LBUTTONDOWN, keys | MK_LBUTTON, at);
  SendMessage(lb, WM_LBUTTONUP, keys, at);
}

TEST_F(ListBox, SortedInsertionAndItemAccess) {
  HWND top = Top();
  HWND lb = Make("LISTBOX", top, 3, LBS_SORT | LBS_NOTIFY, "", 10, 10, 120, 100);
  // The expected order puts both Korean texts after every Latin one, with 가지 before 나무.
  for (const std::string& s : {std::string("beta"), KO("나무"), std::string("Alpha"), KO("가지"), std::string("alpha2")}) AddItem(lb, s);
  std::vector<std::string> want = {"Alpha", "alpha2", "beta", KO("가지"), KO("나무")};
  ASSERT_EQ(SendMessage(lb, LB_GETCOUNT), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Text(lb, i), want[static_cast<std::size_t>(i)]) << i;
  // Insertion at a place ignores the order; -1 is the end; past the end is refused.
  EXPECT_EQ(SendMessage(lb, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zz")), 0);
  // After "zz" went to index 0 there are 6 items, so -1 appends at index 6; 99 is past the end and
  // refused.
  EXPECT_EQ(SendMessage(lb, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("end")), 6);
  EXPECT_EQ(SendMessage(lb, LB_INSERTSTRING, 99, reinterpret_cast<LPARAM>("x")), LB_ERR);
  // Indexes out of range answer LB_ERR.
  for (UINT m : std::vector<UINT>{LB_GETTEXTLEN, LB_GETITEMDATA, LB_DELETESTRING, LB_GETSEL})
    EXPECT_EQ(SendMessage(lb, m, 7), LB_ERR) << m;
  EXPECT_EQ(SendMessage(lb, LB_SETITEMDATA, 1, 1234), LB_OKAY);
  EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 1), 1234);
  // LB_DELETESTRING answers the count left, 7 - 1 = 6. "Alpha", which held 1234 at index 1, moves
  // up to index 0 and keeps its data.
  EXPECT_EQ(SendMessage(lb, LB_DELETESTRING, 0), 6);
  EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 0), 1234);
}

TEST_F(ListBox, SearchesArePrefixOrExactWithoutCaseAndWrap) {
  HWND top = Top();
  HWND lb = Make("LISTBOX", top, 3, 0, "", 10, 10, 120, 100);
  for (const char* s : {"apple", "Banana", "band", "apple"}) AddItem(lb, s);
  // `after` is the index the search starts past, and it wraps to the top. "ban" after 2 finds
  // "Banana" at 1, and "apple" after 0 finds the second "apple" at 3. An exact search needs the
  // whole text, so "BAN" fails while "BAND" matches "band".
  struct Case {
    UINT msg;
    int after;
    const char* text;
    LRESULT want;
  } cases[] = {
      {LB_FINDSTRING, -1, "BAN", 1},   {LB_FINDSTRING, 1, "ban", 2},      {LB_FINDSTRING, 2, "ban", 1},
      {LB_FINDSTRING, 0, "apple", 3},  {LB_FINDSTRINGEXACT, -1, "BAN", LB_ERR},
      {LB_FINDSTRINGEXACT, -1, "BAND", 2}, {LB_FINDSTRING, -1, "cherry", LB_ERR},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessage(lb, c.msg, static_cast<WPARAM>(c.after), reinterpret_cast<LPARAM>(c.text)), c.want) << c.text;
  // Prefix "b" first matches "Banana", and LB_SELECTSTRING also selects it.
  EXPECT_EQ(SendMessage(lb, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("b")), 1);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL), 1);
}

TEST_F(ListBox, SingleSelectionNotifiesOnlyForTheUser) {
  HWND top = Top();
  HWND lb = Make("LISTBOX", top, 4, LBS_NOTIFY, "", 10, 10, 120, 100);
  for (const char* s : {"a", "b", "c"}) AddItem(lb, s);
  Watch({WM_COMMAND});
  SendMessage(lb, LB_SETCURSEL, 1);  // the program's choice: no notice
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL), 1);
  ClickItem(lb, 2);
  ClickItem(lb, 2);  // the same item again: nothing changes, nothing said
  SendMessage(lb, WM_KEYDOWN, VK_UP);
  // A double click only notifies: the press on item 0's row leaves the selection at 1.
  SendMessage(lb, WM_LBUTTONDBLCLK, 0, MAKELPARAM(3, 1));
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL), 1);
  // The first click gives focus (LBN_SETFOCUS) and moves to 2. The repeated click says nothing.
  // VK_UP moves back to 1, then comes the double click's LBN_DBLCLK.
  EXPECT_MESSAGES((std::vector<Rec>{Command(top, lb, LBN_SETFOCUS), Command(top, lb, LBN_SELCHANGE),
                                    Command(top, lb, LBN_SELCHANGE), Command(top, lb, LBN_DBLCLK)}));
  // Out of range clears the selection and answers LB_ERR; a multiple-selection call is refused here.
  EXPECT_EQ(SendMessage(lb, LB_SETCURSEL, 9), LB_ERR);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL), LB_ERR);
  // Single-selection lists refuse the multiple-selection messages outright, not just ignore them.
  EXPECT_EQ(SendMessage(lb, LB_SETSEL, 1, 0), LB_ERR);
  EXPECT_EQ(SendMessage(lb, LB_GETSELCOUNT), LB_ERR);
}

TEST_F(ListBox, MultipleAndExtendedSelection) {
  HWND top = Top();
  HWND multi = Make("LISTBOX", top, 5, LBS_MULTIPLESEL, "", 10, 10, 100, 100);
  HWND ext = Make("LISTBOX", top, 6, LBS_EXTENDEDSEL, "", 120, 10, 100, 100);
  for (HWND lb : {multi, ext})
    for (const char* s : {"0", "1", "2", "3", "4"}) AddItem(lb, s);
  // Room for 8 indexes is enough for the 5 items; only the first `n` that the list filled are
  // kept.
  auto selected = [](HWND lb) {
    int items[8] = {};
    LRESULT n = SendMessage(lb, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items));
    return std::vector<int>(items, items + n);
  };
  // Multiple: each click toggles.
  ClickItem(multi, 1);
  ClickItem(multi, 3);
  ClickItem(multi, 1);
  EXPECT_EQ(selected(multi), (std::vector<int>{3}));
  // Extended: a click selects one, Shift a range from the anchor, Ctrl toggles one.
  ClickItem(ext, 1);
  // The plain click on 1 set the anchor, so Shift on 3 selects 1 to 3.
  ClickItem(ext, 3, MK_SHIFT);
  EXPECT_EQ(selected(ext), (std::vector<int>{1, 2, 3}));
  ClickItem(ext, 2, MK_CONTROL);
  EXPECT_EQ(selected(ext), (std::vector<int>{1, 3}));
  // A plain click drops every earlier choice.
  ClickItem(ext, 4);
  EXPECT_EQ(selected(ext), (std::vector<int>{4}));
  EXPECT_EQ(SendMessage(ext, LB_GETSELCOUNT), 1);
  // Programmatic: all, a range, and LB_SETCURSEL refused.
  SendMessage(ext, LB_SETSEL, 1, -1);
  EXPECT_EQ(SendMessage(ext, LB_GETSELCOUNT), 5);
  // wParam 0 deselects, and the reversed bounds 3 and 1 still cover items 1 to 3, leaving 0 and 4.
  SendMessage(ext, LB_SELITEMRANGE, 0, MAKELPARAM(3, 1));
  EXPECT_EQ(selected(ext), (std::vector<int>{0, 4}));
  EXPECT_EQ(SendMessage(ext, LB_SETCURSEL, 2), LB_ERR);
}

TEST_F(ListBox, OwnerDrawnItemsAreMeasuredAndDrawnByTheParent) {
  HWND top = Top();
  std::vector<UINT> measured, drawn;
  // Installed before the list exists, so WM_MEASUREITEM sent while each item is added reaches it.
  R().handlers[top] = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_MEASUREITEM) {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      measured.push_back(mi->itemID);
      // Items get heights 10, 15 and 20, so item 2 starts at 10 + 15 = 25 and ends at 45.
      mi->itemHeight = 10 + 5 * mi->itemID;
      return 1;
    }
    if (m == WM_DRAWITEM) drawn.push_back(reinterpret_cast<const DRAWITEMSTRUCT*>(l)->itemID);
    return std::nullopt;
  };
  HWND lb = Make("LISTBOX", top, 7, LBS_OWNERDRAWVARIABLE, "", 10, 10, 100, 100);
  for (LPARAM data : {100, 200, 300}) SendMessage(lb, LB_ADDSTRING, 0, data);
  EXPECT_EQ(measured, (std::vector<UINT>{0, 1, 2}));
  EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 2), 300);  // without LBS_HASSTRINGS the "string" is the data
  EXPECT_EQ(SendMessage(lb, LB_GETITEMHEIGHT, 1), 15);
  RECT r;
  SendMessage(lb, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.top, 25);
  EXPECT_EQ(r.bottom, 45);
  UpdateWindow(top);
  // All 45 pixels fit in the 100-pixel list, so each item is drawn.
  EXPECT_EQ(drawn, (std::vector<UINT>{0, 1, 2}));
}

TEST_F(ListBox, TopIndexFollowsTheCaretAndDrivesTheScrollBar) {
  HWND top = Top(10, 10, 300, 300);
  HWND lb = Make("LISTBOX", top, 8, LBS_NOTIFY | WS_VSCROLL, "", 10, 10, 100, 60);
  SendMessage(lb, LB_SETITEMHEIGHT, 0, 10);
  for (int i = 0; i < 20; ++i) AddItem(lb, std::to_string(i));
  RECT cl;
  GetClientRect(lb, cl);
  // For example, with 5 rows showing, selecting 15 makes 11 the top index, so 15 is the last
  // visible row. The scroll range then ends at 20 - 5 = 15.
  int visible = cl.Height() / 10;
  SendMessage(lb, LB_SETCURSEL, 15);
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX), 15 - visible + 1);
  EXPECT_EQ(GetScrollPos(lb, SB_VERT), 15 - visible + 1);
  int lo = -1, hi = -1;
  GetScrollRange(lb, SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 20 - visible);
  SendMessage(lb, WM_VSCROLL, SB_TOP);
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX), 0);
  SendMessage(lb, WM_VSCROLL, SB_BOTTOM);
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX), 20 - visible);
  SendMessage(lb, WM_KEYDOWN, VK_HOME);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL), 0);
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX), 0);
  // A letter jumps to the next item that starts with it.
  SendMessage(lb, WM_CHAR, '1');
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL), 1);
  SendMessage(lb, WM_CHAR, '1');
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL), 10);
}

TEST_F(ListBox, DestroyedListAnswersZero) {
  HWND top = Top();
  HWND lb = Make("LISTBOX", top, 9, 0);
  AddItem(lb, "a");
  DestroyWindow(lb);
  // Each message to the destroyed handle answers 0, not LB_ERR; that includes LB_ADDSTRING, whose
  // "x" goes nowhere.
  for (UINT m : std::vector<UINT>{LB_GETCOUNT, LB_GETCURSEL, LB_GETTEXTLEN, LB_ADDSTRING, UINT(WM_GETDLGCODE)})
    EXPECT_EQ(SendMessage(lb, m, 0, reinterpret_cast<LPARAM>("x")), 0) << m;
}

}  // namespace
}  // namespace kv::win::testing
