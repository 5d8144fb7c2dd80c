// COMBOBOX: the three kinds, items through CB_* messages, the selection field following the list, the
// notices in order for keys, drops and close-ups (the close-up code 8 the window classes turn into 2066),
// the edit's own notices, the text of a drop-down list, a destroyed combo box, the extended UI, the open
// list holding the mouse and closing on a press outside, and the list's owner questions reaching the
// parent as the combo box's; the scroll bar is the list's alone; the colours of an enabled and a disabled
// drop-down list. Not covered: other pixels, CB_DIR (ctl_list_dir_test.cpp).
#include "ctl_fixture.h"
#include "platform/win/headless.h"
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
  ASSERT_NE(edit, nullptr);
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
  ASSERT_NE(list, nullptr);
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
  ASSERT_NE(list, nullptr);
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

TEST_F(Combo, ADisabledDropDownListIsDrawnGrayed) {
  HWND top = Top(10, 10, 300, 300);
  HWND cb = Make("COMBOBOX", top, 25, CBS_DROPDOWNLIST, "", 10, 10, 150, 120);
  Add(cb, "WWWWWW");
  SendMessage(cb, CB_SETCURSEL, 0);
  RECT r;
  GetClientRect(cb, r);
  const int arrowLeft = r.right - GetSystemMetrics(SM_CXVSCROLL);
  const std::uint32_t black = gdi::ToPixel(gdi::GetSysColor(gdi::COLOR_WINDOWTEXT));
  const std::uint32_t gray = gdi::ToPixel(gdi::GetSysColor(gdi::COLOR_GRAYTEXT));
  // The box's background, the darkest channel of the item's text (smoothed, so never one exact colour) and
  // the arrow glyph's pixels of the text and gray colours.
  struct TLook {
    std::uint32_t back = 0, textDarkest = 0xFF;
    int arrowBlack = 0, arrowGray = 0;
  };
  const auto look = [&] {
    UpdateWindow(top);
    gdi::Image img = headless::WindowImage(cb);
    TLook n;
    n.back = img.At(4, 4) & 0xFFFFFF;
    for (int y = 4; y < r.Height() - 4; ++y) {
      for (int x = 4; x < r.right - 4; ++x) {
        const std::uint32_t p = img.At(x, y) & 0xFFFFFF;
        if (x >= arrowLeft + 2 && x < r.right - 6) {
          n.arrowBlack += p == black;
          n.arrowGray += p == gray;
        } else if (x < arrowLeft - 2) {
          for (int shift : {0, 8, 16}) n.textDarkest = std::min(n.textDarkest, (p >> shift) & 0xFF);
        }
      }
    }
    return n;
  };
  const TLook on = look();
  EXPECT_EQ(on.back, gdi::ToPixel(gdi::GetSysColor(gdi::COLOR_WINDOW)));
  EXPECT_LT(on.textDarkest, 0x40u);
  EXPECT_GT(on.arrowBlack, 0);
  // Disabled, nothing in the box looks live: the dialog's face behind gray text and a gray arrow.
  EnableWindow(cb, false);
  const TLook off = look();
  EXPECT_EQ(off.back, gdi::ToPixel(gdi::GetSysColor(gdi::COLOR_BTNFACE)));
  EXPECT_GE(off.textDarkest, 0x70u);
  EXPECT_LT(off.textDarkest, 0xA0u);
  EXPECT_EQ(off.arrowBlack, 0);
  EXPECT_GT(off.arrowGray, 0);
}

// A parent that answers no brush for the dropped list (as a window that colours only its own controls does)
// leaves the list to the system's colours: white behind the items, not unpainted.
TEST_F(Combo, ADroppedListTheParentGivesNoBrushIsWhite) {
  R().any = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_CTLCOLORLISTBOX) return 0;
    return std::nullopt;
  };
  HWND top = Top(10, 10, 300, 300);
  HWND cb = Make("COMBOBOX", top, 25, CBS_DROPDOWNLIST, "", 10, 10, 150, 120);
  Add(cb, "A");
  SendMessage(cb, CB_SHOWDROPDOWN, 1);
  HWND list = 0;
  for (HWND t = GetTopWindow(0); t; t = GetWindow(t, GW_HWNDNEXT))
    if (GetClassName(t) == "ComboLBox" && IsWindowVisible(t)) list = t;
  ASSERT_NE(list, nullptr);
  UpdateWindow(list);
  RECT r;
  GetClientRect(list, r);
  const gdi::Image img = headless::WindowImage(list);
  ASSERT_GT(img.width, 0);
  EXPECT_EQ(img.At(r.Width() / 2, r.Height() - 3) & 0xFFFFFF, gdi::ToPixel(gdi::GetSysColor(gdi::COLOR_WINDOW)));
  SendMessage(cb, CB_SHOWDROPDOWN, 0);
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

namespace kv::win::testing {
namespace {

HWND DropList() {
  for (HWND t = GetTopWindow(0); t; t = GetWindow(t, GW_HWNDNEXT))
    if (GetClassName(t) == "ComboLBox" && IsWindowVisible(t)) return t;
  return 0;
}

TEST_F(Combo, ExtendedUiDropsWithDownAndIgnoresF4) {
  HWND top = Top(10, 10, 300, 300);
  for (DWORD kind : {CBS_DROPDOWNLIST, CBS_DROPDOWN}) {
    HWND cb = Make("COMBOBOX", top, 26, kind, "", 10, 10, 150, 120);
    for (const char* s : {"one", "two", "three"}) Add(cb, s);
    SendMessage(cb, CB_SETCURSEL, 0);
    EXPECT_EQ(SendMessage(cb, CB_GETEXTENDEDUI), 0);
    EXPECT_EQ(SendMessage(cb, CB_SETEXTENDEDUI, 1), CB_OKAY);
    EXPECT_EQ(SendMessage(cb, CB_GETEXTENDEDUI), 1);
    SetFocus(cb);
    HWND keys = GetFocus();  // the combo box, or its edit field
    Watch({WM_COMMAND});
    SendMessage(keys, WM_KEYDOWN, VK_F4);    // nothing
    SendMessage(keys, WM_KEYDOWN, VK_DOWN);  // closed: drops, the selection stays
    EXPECT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE)) << kind;
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL), 0);
    SendMessage(keys, WM_KEYDOWN, VK_DOWN);  // open: moves
    SendMessage(keys, WM_KEYDOWN, VK_F4);    // still nothing
    SendMessage(keys, WM_KEYDOWN, VK_RETURN);
    EXPECT_MESSAGES((std::vector<Rec>{Command(top, cb, CBN_DROPDOWN), Command(top, cb, CBN_SELCHANGE),
                                      Command(top, cb, CBN_SELENDOK), Command(top, cb, CBN_CLOSEUP)}));
    EXPECT_EQ(GetWindowText(cb), "two");
    DestroyWindow(cb);
  }
}

// Records the WM_COMMAND notices a combo box gets from its list.
WNDPROC comboProc = nullptr;
LRESULT ComboSpy(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND) R().log.push_back(Rec{h, m, HIWORD(w), 0, true});
  return CallWindowProc(comboProc, h, m, w, l);
}

TEST_F(Combo, APressOutsideTheOpenListClosesItAsCancelled) {
  HWND top = Top(10, 10, 300, 300);
  HWND cb = Make("COMBOBOX", top, 27, CBS_DROPDOWNLIST, "", 10, 10, 150, 120);
  HWND other = Child(top, 28, 200, 200, 60, 40);
  for (const char* s : {"a", "b", "c"}) Add(cb, s);
  SendMessage(cb, CB_SETCURSEL, 1);
  comboProc = SetWindowProc(cb, ComboSpy);
  headless::ClickWindow(cb, POINT{20, 5});
  headless::RunUntilIdle();
  HWND list = DropList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetCapture(), list);  // the list holds the mouse while open
  Watch({WM_COMMAND, WM_LBUTTONDOWN});
  headless::ClickWindow(other, POINT{5, 5});
  headless::RunUntilIdle();
  // The list says LBN_SELCANCEL to the combo box, which closes as cancelled; the press reaches nobody else
  // (the release, after the capture is gone, goes where it falls, as on Windows).
  EXPECT_MESSAGES((std::vector<Rec>{Rec{cb, WM_COMMAND, LBN_SELCANCEL, 0, true},
                                    Command(top, cb, CBN_SELENDCANCEL), Command(top, cb, CBN_CLOSEUP)}));
  EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE));
  EXPECT_NE(GetCapture(), list);
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL), 1);
  EXPECT_EQ(GetWindowText(cb), "b");
  // Closed, presses go where they fall again.
  Watch({WM_LBUTTONDOWN});
  headless::ClickWindow(other, POINT{5, 5});
  headless::RunUntilIdle();
  ASSERT_EQ(R().log.size(), 1u);
  EXPECT_EQ(R().log[0].hwnd, other);
  // A drag inside the open list that ends outside it leaves the list open and holding the mouse.
  SendMessage(cb, CB_SHOWDROPDOWN, 1);
  list = DropList();
  ASSERT_NE(list, nullptr);
  RECT item;
  SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  POINT in{item.left + 3, item.top + 2}, out{item.left + 3, -30};
  SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(in.x, in.y));
  SendMessage(list, WM_LBUTTONUP, 0, MAKELPARAM(out.x, out.y));
  EXPECT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE));
  EXPECT_EQ(GetCapture(), list);
  EXPECT_EQ(GetWindowText(cb), "c");
  DestroyWindow(cb);
  EXPECT_EQ(GetCapture(), nullptr);
}

// A template's WS_VSCROLL (every combo box of the dialogs has it) is for the list: the closed combo box
// keeps its whole width for the field and its arrow.
TEST_F(Combo, TheScrollBarIsTheOpenListsAndAPressOnItScrollsIt) {
  HWND top = Top(10, 10, 300, 300);
  HWND cb = Make("COMBOBOX", top, 30, CBS_DROPDOWNLIST | WS_VSCROLL, "", 10, 10, 150, 100);
  for (int i = 0; i < 30; ++i) Add(cb, std::to_string(i));
  RECT client, frame;
  GetClientRect(cb, client);
  GetWindowRect(cb, frame);
  EXPECT_EQ(client.Width(), frame.Width()) << "a bar beside the closed combo box";
  EXPECT_EQ(GetWindowLongPtr(cb, GWL_STYLE) & WS_VSCROLL, 0);
  SendMessage(cb, CB_SHOWDROPDOWN, 1);
  HWND list = DropList();
  ASSERT_NE(list, nullptr);
  RECT wr;
  GetWindowRect(list, wr);
  Watch({WM_COMMAND});
  headless::Click(POINT{wr.right - 4, wr.bottom - 4});  // the bar's down arrow
  headless::RunUntilIdle();
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX), 1);
  EXPECT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE));
  EXPECT_EQ(GetCapture(), list);
  EXPECT_MESSAGES((std::vector<Rec>{}));
}

TEST_F(Combo, OwnerQuestionsReachTheParentAsTheCombos) {
  HWND top = Top(10, 10, 300, 300);
  struct Asked {
    UINT msg, type, id;
    WPARAM w;
    HWND item;
    UINT_PTR data;
    bool operator==(const Asked&) const = default;
  };
  std::vector<Asked> asked;
  R().handlers[top] = [&](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_COMPAREITEM) {
      auto* ci = reinterpret_cast<COMPAREITEMSTRUCT*>(l);
      asked.push_back({m, ci->CtlType, ci->CtlID, w, ci->hwndItem, ci->itemData2});
      return ci->itemData1 < ci->itemData2 ? -1 : 1;
    }
    if (m == WM_DELETEITEM) {
      auto* di = reinterpret_cast<DELETEITEMSTRUCT*>(l);
      asked.push_back({m, di->CtlType, di->CtlID, w, di->hwndItem, di->itemData});
      return 1;
    }
    return std::nullopt;
  };
  for (DWORD kind : {CBS_DROPDOWNLIST, CBS_SIMPLE}) {
    asked.clear();
    HWND cb = Make("COMBOBOX", top, 29, kind | CBS_OWNERDRAWFIXED | CBS_SORT, "", 10, 10, 150, 120);
    SendMessage(cb, CB_ADDSTRING, 0, 200);
    SendMessage(cb, CB_ADDSTRING, 0, 100);
    EXPECT_EQ(SendMessage(cb, CB_GETITEMDATA, 0), 100);
    SendMessage(cb, CB_DELETESTRING, 1);
    DestroyWindow(cb);
    EXPECT_EQ(asked, (std::vector<Asked>{{WM_COMPAREITEM, ODT_COMBOBOX, 29, 29, cb, 100},
                                         {WM_DELETEITEM, ODT_COMBOBOX, 29, 29, cb, 200},
                                         {WM_DELETEITEM, ODT_COMBOBOX, 29, 29, cb, 100}}))
        << kind;
  }
  R().handlers.clear();
}

}  // namespace
}  // namespace kv::win::testing
