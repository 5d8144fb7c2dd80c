// BUTTON: dialog codes per style, clicks by mouse and keyboard with their notices, the automatic check and
// radio styles, BM_SETSTYLE, owner drawing, and messages to a destroyed button. Not covered: the pixels of
// the face (drawn from the same primitives as the frame, tested there).
#include "ctl_fixture.h"

namespace kv::win::testing {
namespace {

using Button = CtlTest;

TEST_F(Button, DialogCodeFollowsTheStyle) {
  HWND top = Top();
  struct Case {
    DWORD style;
    LRESULT code;
  } cases[] = {
      {BS_PUSHBUTTON, 0x2020}, {BS_DEFPUSHBUTTON, 0x2010}, {BS_RADIOBUTTON, 0x2040}, {BS_AUTORADIOBUTTON, 0x2040},
      {BS_CHECKBOX, 0x2000},   {BS_AUTOCHECKBOX, 0x2000},  {BS_AUTO3STATE, 0x2000},  {BS_GROUPBOX, 0x100},
  };
  for (const Case& c : cases) {
    HWND b = Make("button", top, 100, c.style, "b");
    EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, VK_RETURN), c.code) << "style " << c.style;
  }
}

TEST_F(Button, MouseClickNotifiesOnceAndOnlyWhenReleasedInside) {
  HWND top = Top();
  HWND b = Make("BUTTON", top, 7, BS_PUSHBUTTON, "OK");
  Watch({WM_COMMAND});
  headless::ClickWindow(b, Center(b));
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<Rec>{Command(top, b, BN_CLICKED)}));

  // Pressed inside, released outside: the button pops back up and says nothing.
  Watch({WM_COMMAND});
  POINT in = Center(b), out{300, 300};
  ClientToScreen(b, in);
  ClientToScreen(top, out);
  InjectMouseButton(MouseButton::Left, true, in);
  headless::RunUntilIdle();
  EXPECT_EQ(SendMessage(b, BM_GETSTATE) & BST_PUSHED, BST_PUSHED);
  InjectMouseMove(out);
  InjectMouseButton(MouseButton::Left, false, out);
  headless::RunUntilIdle();
  EXPECT_EQ(SendMessage(b, BM_GETSTATE) & BST_PUSHED, 0);
  EXPECT_MESSAGES((std::vector<Rec>{}));
}

TEST_F(Button, SpaceClicksOnRelease) {
  HWND top = Top();
  HWND b = Make("BUTTON", top, 8, BS_DEFPUSHBUTTON, "OK");
  SetFocus(b);
  Watch({WM_COMMAND});
  headless::PressKey(VK_SPACE);
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<Rec>{Command(top, b, BN_CLICKED)}));
}

TEST_F(Button, AutomaticStylesChangeTheirCheck) {
  HWND top = Top();
  HWND check = Make("BUTTON", top, 1, BS_AUTOCHECKBOX, "c");
  HWND three = Make("BUTTON", top, 2, BS_AUTO3STATE, "t");
  HWND plain = Make("BUTTON", top, 3, BS_CHECKBOX, "p");
  struct Step {
    HWND h;
    LRESULT after;
  } steps[] = {{check, BST_CHECKED}, {check, BST_UNCHECKED}, {three, BST_CHECKED},
               {three, BST_INDETERMINATE}, {three, BST_UNCHECKED}, {plain, BST_UNCHECKED}};
  for (const Step& s : steps) {
    Watch({WM_COMMAND});
    SendMessage(s.h, BM_CLICK);
    EXPECT_EQ(SendMessage(s.h, BM_GETCHECK), s.after);
    EXPECT_MESSAGES((std::vector<Rec>{Command(top, s.h, BN_CLICKED)}));  // every kind says it was clicked
  }
  // The third state is refused by a two-state box; any other value reads as checked.
  SendMessage(check, BM_SETCHECK, BST_INDETERMINATE);
  EXPECT_EQ(SendMessage(check, BM_GETCHECK), BST_CHECKED);
  SendMessage(three, BM_SETCHECK, BST_INDETERMINATE);
  EXPECT_EQ(SendMessage(three, BM_GETCHECK), BST_INDETERMINATE);
  // A push button has no check.
  HWND push = Make("BUTTON", top, 4, BS_PUSHBUTTON, "p");
  SendMessage(push, BM_SETCHECK, BST_CHECKED);
  EXPECT_EQ(SendMessage(push, BM_GETCHECK), 0);
}

TEST_F(Button, AutoRadioClearsOnlyItsOwnGroup) {
  HWND top = Top(10, 10, 300, 300);
  HWND a1 = Make("BUTTON", top, 1, BS_AUTORADIOBUTTON | WS_GROUP, "a1", 10, 10);
  HWND a2 = Make("BUTTON", top, 2, BS_AUTORADIOBUTTON, "a2", 10, 40);
  HWND a3 = Make("BUTTON", top, 3, BS_AUTORADIOBUTTON, "a3", 10, 70);
  HWND b1 = Make("BUTTON", top, 4, BS_AUTORADIOBUTTON | WS_GROUP, "b1", 10, 100);
  SendMessage(a1, BM_SETCHECK, BST_CHECKED);
  SendMessage(b1, BM_SETCHECK, BST_CHECKED);
  headless::ClickWindow(a3, Center(a3));
  headless::RunUntilIdle();
  EXPECT_EQ(SendMessage(a1, BM_GETCHECK), BST_UNCHECKED);
  EXPECT_EQ(SendMessage(a2, BM_GETCHECK), BST_UNCHECKED);
  EXPECT_EQ(SendMessage(a3, BM_GETCHECK), BST_CHECKED);
  EXPECT_EQ(SendMessage(b1, BM_GETCHECK), BST_CHECKED);
  // The checked radio of a group is its tab stop.
  EXPECT_TRUE(GetWindowLongPtr(a3, GWL_STYLE) & WS_TABSTOP);
  EXPECT_FALSE(GetWindowLongPtr(a1, GWL_STYLE) & WS_TABSTOP);
}

TEST_F(Button, SetStyleSwitchesBetweenDefaultAndPlain) {
  HWND top = Top();
  HWND b = Make("BUTTON", top, 1, BS_PUSHBUTTON | BS_NOTIFY, "b");
  SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
  EXPECT_EQ(GetWindowLongPtr(b, GWL_STYLE) & (BS_TYPEMASK | BS_NOTIFY), BS_DEFPUSHBUTTON | BS_NOTIFY);
  EXPECT_EQ(SendMessage(b, WM_GETDLGCODE), 0x2010);
  SendMessage(b, BM_SETSTYLE, BS_PUSHBUTTON, 1);
  EXPECT_EQ(SendMessage(b, WM_GETDLGCODE), 0x2020);
}

// The default button's black frame goes where Enter goes: to a push button while it has the focus, and back
// to the default button when the focus leaves the push buttons.
TEST_F(Button, TheDefaultFrameFollowsTheFocusAmongPushButtons) {
  HWND top = Top();
  HWND ok = Make("BUTTON", top, 1, BS_DEFPUSHBUTTON, "OK", 10, 10);
  HWND no = Make("BUTTON", top, 2, BS_PUSHBUTTON, "No", 10, 50);
  HWND edit = Make("EDIT", top, 3, 0, "", 10, 90);
  const auto framed = [](HWND b) {
    headless::RunUntilIdle();
    return headless::WindowImage(b).At(0, 0) == 0x000000u;
  };
  struct Step {
    HWND focus;
    bool okFramed, noFramed;
  } steps[] = {{ok, true, false}, {no, false, true}, {edit, true, false}, {no, false, true}};
  for (const Step& s : steps) {
    SetFocus(s.focus);
    EXPECT_EQ(framed(ok), s.okFramed) << GetWindowText(s.focus);
    EXPECT_EQ(framed(no), s.noFramed) << GetWindowText(s.focus);
  }
}

TEST_F(Button, NotifyStyleReportsFocus) {
  HWND top = Top();
  HWND b = Make("BUTTON", top, 5, BS_PUSHBUTTON | BS_NOTIFY, "b");
  HWND quiet = Make("BUTTON", top, 6, BS_PUSHBUTTON, "q", 10, 50);
  Watch({WM_COMMAND});
  SetFocus(b);
  SetFocus(quiet);
  SetFocus(b);
  EXPECT_MESSAGES((std::vector<Rec>{Command(top, b, BN_SETFOCUS), Command(top, b, BN_KILLFOCUS),
                                    Command(top, b, BN_SETFOCUS)}));
}

TEST_F(Button, OwnerDrawAsksTheParentToPaint) {
  HWND top = Top();
  HWND b = Make("BUTTON", top, 9, BS_OWNERDRAW, "o", 10, 10, 60, 20);
  DRAWITEMSTRUCT seen;
  R().handlers[top] = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_DRAWITEM) seen = *reinterpret_cast<const DRAWITEMSTRUCT*>(l);
    return std::nullopt;
  };
  UpdateWindow(top);
  EXPECT_EQ(seen.CtlType, ODT_BUTTON);
  EXPECT_EQ(seen.CtlID, 9u);
  EXPECT_EQ(seen.hwndItem, b);
  EXPECT_EQ(seen.rcItem, (RECT{0, 0, 60, 20}));
}

TEST_F(Button, DestroyedButtonAnswersZero) {
  HWND top = Top();
  HWND b = Make("BUTTON", top, 1, BS_AUTOCHECKBOX, "c");
  SendMessage(b, BM_SETCHECK, BST_CHECKED);
  DestroyWindow(b);
  for (UINT m : std::vector<UINT>{BM_GETCHECK, BM_GETSTATE, WM_GETDLGCODE, BM_CLICK, WM_GETTEXTLENGTH})
    EXPECT_EQ(SendMessage(b, m), 0) << m;
}

}  // namespace
}  // namespace kv::win::testing
