// COMBOBOX: the three kinds, items through CB_* messages, the selection field following the list, the
// notices in order for keys, drops and close-ups (the close-up code 8 the window classes turn into 2066),
// the edit's own notices, the text of a drop-down list, and a destroyed combo box. Not covered: pixels.
#include "ctl_fixture.h"
#include "platform/sys/cp949.h"

namespace kv::win::testing {
namespace {

using sys::KO;
using Combo = CtlTest;

void Add(HWND cb, const std::string& s) { SendMessage(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str())); }

TEST_F(Combo, ItemsAndTheSelectionField) {
  HWND top = Top(10, 10, 300, 300);
  HWND cb = Make("COMBOBOX", top, 20, CBS_DROPDOWN | CBS_SORT, "", 10, 10, 150, 120);
  for (const std::string& s : {KO("여자"), KO("남자"), std::string("all")}) Add(cb, s);
  EXPECT_EQ(SendMessage(cb, CB_GETCOUNT), 3);
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL), CB_ERR);
  char buf[16] = {};
  EXPECT_EQ(SendMessage(cb, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buf)), 4);
  EXPECT_EQ(std::string(buf), KO("남자"));
  EXPECT_EQ(SendMessage(cb, CB_GETLBTEXT, 9, reinterpret_cast<LPARAM>(buf)), CB_ERR);
  // Closed, a drop-down combo box is as high as its field.
  RECT r;
  GetWindowRect(cb, r);
  EXPECT_LT(r.Height(), 120);
  // The program's choice shows in the field without a notice.
  Watch({WM_COMMAND});
  EXPECT_EQ(SendMessage(cb, CB_SETCURSEL, 2), 2);
  EXPECT_EQ(GetWindowText(cb), KO("여자"));
  EXPECT_EQ(SendMessage(cb, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("AL")), 0);
  EXPECT_EQ(GetWindowText(cb), "all");
  SendMessage(cb, CB_SETCURSEL, static_cast<WPARAM>(-1));
  EXPECT_EQ(GetWindowText(cb), "");
  EXPECT_MESSAGES((std::vector<Rec>{}));
  // Typing in the field is the edit's, reported as the combo box's.
  HWND edit = GetDlgItem(cb, 1001);
  ASSERT_NE(edit, 0u);
  SendMessage(edit, WM_CHAR, 'x');
  EXPECT_MESSAGES((std::vector<Rec>{Command(top, cb, CBN_EDITUPDATE), Command(top, cb, CBN_EDITCHANGE)}));
  EXPECT_EQ(GetWindowText(cb), "x");
}

TEST_F(Combo, KeysDropsAndCloseUpsNotifyInOrder) {
  HWND top = Top(10, 10, 300, 300);
  HWND cb = Make("COMBOBOX", top, 21, CBS_DROPDOWNLIST, "", 10, 10, 150, 120);
  for (const char* s : {"one", "two", "three"}) Add(cb, s);
  SetFocus(cb);
  Watch({WM_COMMAND});
  SendMessage(cb, WM_KEYDOWN, VK_DOWN);  // closed: the arrow selects
  SendMessage(cb, WM_KEYDOWN, VK_DOWN);
  SendMessage(cb, WM_KEYDOWN, VK_F4);   // drop
  EXPECT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE));
  EXPECT_EQ(SendMessage(cb, WM_GETDLGCODE, VK_RETURN) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
  SendMessage(cb, WM_KEYDOWN, VK_RETURN);  // accept
  EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE));
  SendMessage(cb, CB_SHOWDROPDOWN, 1);
  SendMessage(cb, WM_KEYDOWN, VK_ESCAPE);  // cancel
  EXPECT_MESSAGES((std::vector<Rec>{
      Command(top, cb, CBN_SELCHANGE), Command(top, cb, CBN_SELCHANGE),
      Command(top, cb, CBN_DROPDOWN), Command(top, cb, CBN_SELENDOK), Command(top, cb, CBN_CLOSEUP),
      Command(top, cb, CBN_DROPDOWN), Command(top, cb, CBN_SELENDCANCEL), Command(top, cb, CBN_CLOSEUP),
  }));
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL), 1);
  EXPECT_EQ(GetWindowText(cb), "two");
  // The text of a drop-down list can only be one of its items.
  EXPECT_EQ(SendMessage(cb, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("nope")), CB_ERR);
  EXPECT_EQ(SendMessage(cb, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("three")), 1);
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL), 2);
  // A letter jumps to the next item that starts with it.
  SendMessage(cb, WM_CHAR, 'o');
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL), 0);
}

TEST_F(Combo, ClickingAnItemOfTheDroppedListChoosesAndCloses) {
  HWND top = Top(10, 10, 300, 300);
  HWND cb = Make("COMBOBOX", top, 22, CBS_DROPDOWNLIST, "", 10, 10, 150, 120);
  for (const char* s : {"a", "b", "c"}) Add(cb, s);
  headless::ClickWindow(cb, POINT{20, 5});  // anywhere on a drop-down list drops it
  headless::RunUntilIdle();
  ASSERT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE));
  RECT item;
  HWND list = 0;
  for (HWND t = GetTopWindow(0); t; t = GetWindow(t, GW_HWNDNEXT))
    if (GetClassName(t) == "ComboLBox") list = t;
  ASSERT_NE(list, 0u);
  SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  Watch({WM_COMMAND});
  headless::ClickWindow(list, POINT{item.left + 4, item.top + 2});
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<Rec>{Command(top, cb, CBN_SELCHANGE), Command(top, cb, CBN_SELENDOK),
                                    Command(top, cb, CBN_CLOSEUP)}));
  EXPECT_EQ(GetWindowText(cb), "c");
  EXPECT_FALSE(IsWindowVisible(list));
  DestroyWindow(cb);
  EXPECT_FALSE(IsWindow(list));  // the drop-down list goes with its combo box
}

TEST_F(Combo, SimpleKindShowsItsListAlways) {
  HWND top = Top(10, 10, 300, 300);
  HWND cb = Make("COMBOBOX", top, 23, CBS_SIMPLE, "", 10, 10, 150, 120);
  Add(cb, "x");
  Add(cb, "y");
  HWND list = GetDlgItem(cb, 1000);
  ASSERT_NE(list, 0u);
  EXPECT_TRUE(IsWindowVisible(list));
  SendMessage(cb, CB_SHOWDROPDOWN, 1);
  EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE));
  Watch({WM_COMMAND});
  RECT item;
  SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, item.top + 1));
  SendMessage(list, WM_LBUTTONUP, 0, MAKELPARAM(4, item.top + 1));
  SendMessage(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, item.top + 1));
  ASSERT_GE(R().log.size(), 2u);
  std::vector<Rec> tail(R().log.end() - 2, R().log.end());
  EXPECT_EQ(tail, (std::vector<Rec>{Command(top, cb, CBN_SELCHANGE), Command(top, cb, CBN_DBLCLK)}));
  EXPECT_EQ(GetWindowText(cb), "y");
}

TEST_F(Combo, DestroyedComboAnswersZero) {
  HWND top = Top();
  HWND cb = Make("COMBOBOX", top, 24, CBS_DROPDOWN, "", 10, 10, 150, 120);
  Add(cb, "a");
  DestroyWindow(cb);
  for (UINT m : std::vector<UINT>{CB_GETCOUNT, CB_GETCURSEL, CB_ADDSTRING, CB_GETDROPPEDSTATE})
    EXPECT_EQ(SendMessage(cb, m, 0, reinterpret_cast<LPARAM>("z")), 0) << m;
}

}  // namespace
}  // namespace kv::win::testing

namespace kv::win::testing {
namespace {

TEST_F(Combo, OwnerDrawnItemsAreAskedOfTheCombosParent) {
  HWND top = Top(10, 10, 300, 300);
  std::vector<std::pair<UINT, UINT>> asked;  // {message, control type}
  R().handlers[top] = [&](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_MEASUREITEM) {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      asked.push_back({m, mi->CtlType});
      EXPECT_EQ(w, 25u);
      mi->itemHeight = 18;
      return 1;
    }
    if (m == WM_DRAWITEM) asked.push_back({m, reinterpret_cast<const DRAWITEMSTRUCT*>(l)->CtlType});
    return std::nullopt;
  };
  HWND cb = Make("COMBOBOX", top, 25, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, "", 10, 10, 150, 120);
  Add(cb, "a");
  EXPECT_EQ(SendMessage(cb, CB_GETITEMHEIGHT, 0), 18);
  SendMessage(cb, CB_SETCURSEL, 0);
  SendMessage(cb, CB_SHOWDROPDOWN, 1);
  PumpPending();
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked.front(), (std::pair<UINT, UINT>{WM_MEASUREITEM, ODT_COMBOBOX}));
  EXPECT_EQ(asked.back(), (std::pair<UINT, UINT>{WM_DRAWITEM, ODT_COMBOBOX}));
  R().handlers.clear();
}

}  // namespace
}  // namespace kv::win::testing
