// LISTBOX questions and news for its owner: WM_COMPAREITEM while a sorted owner-drawn list without strings
// places and finds items (the binary search's sequence), WM_DELETEITEM on delete, reset and destruction
// (owner-drawn items and items holding data only), and WM_VKEYTOITEM/WM_CHARTOITEM with
// LBS_WANTKEYBOARDINPUT answered -2, -1 or an index. Not covered: owner-drawn variable heights (listbox test).
#include "ctl_fixture.h"

namespace kv::win::testing {
namespace {

using ListOwner = CtlTest;

struct Compared {
  UINT itemID1;
  UINT_PTR data1, data2;
  bool operator==(const Compared&) const = default;
};
struct Deleted {
  UINT itemID;
  UINT_PTR data;
  bool operator==(const Deleted&) const = default;
};

// The owner orders items by their data as numbers and records what it is asked and told.
struct Owner {
  std::vector<Compared> compared;
  std::vector<Deleted> deleted;
  std::vector<std::string> wrong;  // record fields that are not the list's
  void Install(HWND top, HWND expectItem, UINT expectType, UINT expectId) {
    R().handlers[top] = [=, this](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
      if (m == WM_COMPAREITEM) {
        auto* ci = reinterpret_cast<COMPAREITEMSTRUCT*>(l);
        if (ci->CtlType != expectType || ci->CtlID != expectId || ci->hwndItem != expectItem || w != expectId ||
            ci->itemID2 != static_cast<UINT>(-1))
          wrong.push_back("compare");
        compared.push_back({ci->itemID1, ci->itemData1, ci->itemData2});
        return ci->itemData1 < ci->itemData2 ? -1 : (ci->itemData1 > ci->itemData2 ? 1 : 0);
      }
      if (m == WM_DELETEITEM) {
        auto* di = reinterpret_cast<DELETEITEMSTRUCT*>(l);
        if (di->CtlType != expectType || di->CtlID != expectId || di->hwndItem != expectItem || w != expectId)
          wrong.push_back("delete");
        deleted.push_back({di->itemID, di->itemData});
        return 1;
      }
      return std::nullopt;
    };
  }
};

std::vector<UINT_PTR> Data(HWND lb) {
  std::vector<UINT_PTR> out;
  for (int i = 0; i < SendMessage(lb, LB_GETCOUNT); ++i)
    out.push_back(static_cast<UINT_PTR>(SendMessage(lb, LB_GETITEMDATA, static_cast<WPARAM>(i))));
  return out;
}

TEST_F(ListOwner, SortedItemsWithoutTextArePlacedAndFoundByTheOwner) {
  HWND top = Top(10, 10, 300, 300);
  HWND lb = Make("LISTBOX", top, 7, LBS_SORT | LBS_OWNERDRAWFIXED, "", 10, 10, 100, 100);
  Owner o;
  o.Install(top, lb, ODT_LISTBOX, 7);
  for (LPARAM d : {30, 10, 20}) SendMessage(lb, LB_ADDSTRING, 0, d);
  // Placing 10 among {30}, then 20 among {10, 30}: middle first, item 1 in the list, item 2 the newcomer.
  EXPECT_EQ(o.compared, (std::vector<Compared>{{0, 30, 10}, {1, 30, 20}, {0, 10, 20}}));
  EXPECT_EQ(Data(lb), (std::vector<UINT_PTR>{10, 20, 30}));
  o.compared.clear();
  EXPECT_EQ(SendMessage(lb, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), 20), 1);
  EXPECT_EQ(SendMessage(lb, LB_FINDSTRING, static_cast<WPARAM>(-1), 25), LB_ERR);
  EXPECT_EQ(o.compared, (std::vector<Compared>{{1, 20, 20}, {1, 20, 25}, {2, 30, 25}}));
  // Insertion at a place asks nothing.
  o.compared.clear();
  EXPECT_EQ(SendMessage(lb, LB_INSERTSTRING, 0, 99), 0);
  EXPECT_TRUE(o.compared.empty());
  EXPECT_TRUE(o.wrong.empty()) << o.wrong.front();
  R().handlers.clear();
}

TEST_F(ListOwner, DeletedItemsAreReportedLastFirst) {
  HWND top = Top(10, 10, 300, 300);
  HWND od = Make("LISTBOX", top, 8, LBS_OWNERDRAWFIXED, "", 10, 10, 100, 100);
  Owner o;
  o.Install(top, od, ODT_LISTBOX, 8);
  for (LPARAM d : {1, 2, 3, 4}) SendMessage(od, LB_ADDSTRING, 0, d);
  EXPECT_EQ(SendMessage(od, LB_DELETESTRING, 1), 3);
  EXPECT_EQ(SendMessage(od, LB_DELETESTRING, 5), LB_ERR);
  SendMessage(od, LB_RESETCONTENT);
  for (LPARAM d : {7, 8}) SendMessage(od, LB_ADDSTRING, 0, d);
  DestroyWindow(od);
  EXPECT_EQ(o.deleted, (std::vector<Deleted>{{1, 2}, {2, 4}, {1, 3}, {0, 1}, {1, 8}, {0, 7}}));
  EXPECT_TRUE(o.wrong.empty());
  // A list of texts tells only of items holding data.
  HWND texts = Make("LISTBOX", top, 9, 0, "", 10, 10, 100, 100);
  o.Install(top, texts, ODT_LISTBOX, 9);
  o.deleted.clear();
  for (const char* s : {"a", "b", "c"}) SendMessage(texts, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessage(texts, LB_SETITEMDATA, 1, 55);
  SendMessage(texts, LB_RESETCONTENT);
  EXPECT_EQ(o.deleted, (std::vector<Deleted>{{1, 55}}));
  R().handlers.clear();
}

TEST_F(ListOwner, OwnerDestroyingTheListWhileToldLosesNothingElse) {
  HWND top = Top(10, 10, 300, 300);
  HWND lb = Make("LISTBOX", top, 10, LBS_OWNERDRAWFIXED, "", 10, 10, 100, 100);
  for (LPARAM d : {1, 2, 3}) SendMessage(lb, LB_ADDSTRING, 0, d);
  int told = 0;
  R().handlers[top] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_DELETEITEM) return std::nullopt;
    ++told;
    DestroyWindow(lb);  // the first notice of a reset ends the list
    return 1;
  };
  EXPECT_EQ(SendMessage(lb, LB_RESETCONTENT), 0);
  EXPECT_FALSE(IsWindow(lb));
  EXPECT_EQ(told, 4);  // the reset's first item, then the destruction's three
  R().handlers.clear();
}

TEST_F(ListOwner, KeysAreOfferedToTheOwnerFirst) {
  HWND top = Top(10, 10, 300, 300);
  HWND lb = Make("LISTBOX", top, 11, LBS_WANTKEYBOARDINPUT | LBS_NOTIFY, "", 10, 10, 100, 100);
  for (const char* s : {"a", "b", "c", "d", "e"}) SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessage(lb, LB_SETCURSEL, 1);
  std::vector<LRESULT> answers;
  R().handlers[top] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_VKEYTOITEM && m != WM_CHARTOITEM) return std::nullopt;
    LRESULT a = answers.front();
    answers.erase(answers.begin());
    return a;
  };
  Watch({WM_VKEYTOITEM, WM_CHARTOITEM, WM_COMMAND});
  struct Case {
    int vk;
    LRESULT answer;
    int cur;  // the selection after the key
  } cases[] = {
      {VK_DOWN, -1, 2},  // the list's own action
      {VK_DOWN, -2, 2},  // the owner took the key
      {VK_DOWN, 4, 4},   // the key leads to item 4
      {VK_UP, 99, 4},    // no such item: nothing
  };
  std::vector<Rec> want;
  int caret = 1;
  for (const Case& c : cases) {
    answers.push_back(c.answer);
    SendMessage(lb, WM_KEYDOWN, static_cast<WPARAM>(c.vk));
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL), c.cur) << c.answer;
    want.push_back(Rec{top, WM_VKEYTOITEM, MAKEWPARAM(c.vk, caret), ToLParam(lb), true});
    if (c.cur != caret) want.push_back(Command(top, lb, LBN_SELCHANGE));
    caret = c.cur;
  }
  // Characters: a list with texts looks the letter up itself, without asking.
  SendMessage(lb, WM_CHAR, 'b');
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL), 1);
  want.push_back(Command(top, lb, LBN_SELCHANGE));
  EXPECT_MESSAGES(want);
  // A list without texts asks the owner where a character leads.
  HWND od = Make("LISTBOX", top, 12, LBS_WANTKEYBOARDINPUT | LBS_OWNERDRAWFIXED | LBS_NOTIFY, "", 120, 10, 100, 100);
  for (LPARAM d : {1, 2, 3}) SendMessage(od, LB_ADDSTRING, 0, d);
  Watch({WM_CHARTOITEM, WM_COMMAND});
  answers = {2, -2, -1};
  for (char ch : {'x', 'y', 'z'}) SendMessage(od, WM_CHAR, static_cast<WPARAM>(ch));
  EXPECT_EQ(SendMessage(od, LB_GETCURSEL), 2);
  EXPECT_MESSAGES((std::vector<Rec>{
      Rec{top, WM_CHARTOITEM, MAKEWPARAM('x', 0), ToLParam(od), true}, Command(top, od, LBN_SELCHANGE),
      Rec{top, WM_CHARTOITEM, MAKEWPARAM('y', 2), ToLParam(od), true},
      Rec{top, WM_CHARTOITEM, MAKEWPARAM('z', 2), ToLParam(od), true}}));
  R().handlers.clear();
}

// An owner that leaves the question to the default procedure gets the list's own handling of the key.
TEST_F(ListOwner, UnansweredKeyQuestionIsTheListsOwnAction) {
  HWND top = Top(10, 10, 300, 300);
  HWND lb = Make("LISTBOX", top, 11, LBS_WANTKEYBOARDINPUT, "", 10, 10, 100, 100);
  for (const char* s : {"a", "b", "c"}) SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessage(lb, LB_SETCURSEL, 1);
  SendMessage(lb, WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL), 2);
  SendMessage(lb, WM_KEYDOWN, VK_UP);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL), 1);
}

}  // namespace
}  // namespace kv::win::testing
