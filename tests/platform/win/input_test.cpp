// Focus and activation order, capture, mouse routing (window under the point, disabled windows, non-client
// hits, double clicks), keyboard routing and key state, the caret, cursors and the caption drag.
#include "win_fixture.h"

namespace kv::win::testing {
namespace {

using Input = WinTest;

TEST_F(Input, FocusMessagesKillBeforeSet) {
  HWND top = Top();
  HWND a = Child(top, 1, 0, 0, 50, 20), b = Child(top, 2, 0, 30, 50, 20);
  SetFocus(a);
  Watch({WM_KILLFOCUS, WM_SETFOCUS});
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_MESSAGES((std::vector<Rec>{{a, WM_KILLFOCUS, ToWParam(b), 0, true}, {b, WM_SETFOCUS, ToWParam(a), 0, true}}));
  EXPECT_EQ(GetFocus(), b);
  // A handler moving the focus during WM_KILLFOCUS wins: the first target never hears WM_SETFOCUS. The focus
  // was already recorded as a when the old window heard of the change, so the last move starts from a.
  R().handlers[b] = [top](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_KILLFOCUS) SetFocus(top);
    return std::nullopt;
  };
  Watch({WM_SETFOCUS});
  SetFocus(a);
  EXPECT_EQ(GetFocus(), top);
  EXPECT_MESSAGES((std::vector<Rec>{{top, WM_SETFOCUS, ToWParam(a), 0, true}}));
}

TEST_F(Input, HidingOrDisablingTheFocusMovesIt) {
  HWND top = Top();
  HWND a = Child(top, 1, 0, 0, 50, 20);
  SetFocus(a);
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(GetFocus(), top);
  ShowWindow(a, SW_SHOW);
  SetFocus(a);
  EnableWindow(a, false);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(a));
  EXPECT_TRUE(EnableWindow(a, true));  // it was disabled
  SetFocus(a);
  DestroyWindow(a);
  EXPECT_EQ(GetFocus(), top);
}

TEST_F(Input, ActivationOnShowAndOnClick) {
  HWND one = Top(0, 0, 100, 100);
  HWND two = Top(200, 0, 100, 100);
  EXPECT_EQ(GetActiveWindow(), two);
  Watch({WM_ACTIVATE, WM_MOUSEACTIVATE});
  headless::Click(POINT{50, 50});
  headless::RunUntilIdle();
  EXPECT_EQ(GetActiveWindow(), one);
  EXPECT_EQ(GetFocus(), one);
  ASSERT_GE(R().log.size(), 3u);
  EXPECT_EQ(R().log[0].msg, static_cast<UINT>(WM_MOUSEACTIVATE));
  EXPECT_EQ(R().log[1], (Rec{two, WM_ACTIVATE, WA_INACTIVE, ToLParam(one), true}));
  EXPECT_EQ(R().log[2], (Rec{one, WM_ACTIVATE, WA_ACTIVE, ToLParam(two), true}));
  EXPECT_EQ(GetTopWindow(0), one);
}

// The active window destroyed hands the activation to another visible top-level window, as one hidden
// does: a program left with no active window opens its next dialog with no owner behind it.
TEST_F(Input, DestroyingTheActiveWindowActivatesAnother) {
  HWND one = Top(0, 0, 100, 100);
  HWND two = Top(200, 0, 100, 100);
  ASSERT_EQ(GetActiveWindow(), two);
  DestroyWindow(two);
  EXPECT_EQ(GetActiveWindow(), one);
  HWND three = Top(200, 0, 100, 100);
  ASSERT_EQ(GetActiveWindow(), three);
  ShowWindow(three, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), one);
}

TEST_F(Input, MouseGoesToTheWindowUnderThePointOrTheCapture) {
  HWND top = Top(0, 0, 200, 200);  // no frame: client origin is the window origin
  HWND left = Child(top, 1, 0, 0, 100, 100), right = Child(top, 2, 100, 0, 100, 100);
  HWND off = Child(top, 3, 0, 100, 100, 100, WS_CHILD | WS_VISIBLE | WS_DISABLED);
  headless::RunUntilIdle();
  Watch({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE, WM_LBUTTONDBLCLK, WM_CAPTURECHANGED});
  headless::Click(POINT{150, 20});
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<Rec>{{right, WM_MOUSEMOVE, 0, MAKELPARAM(50, 20), false},
                                    {right, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 20), false},
                                    {right, WM_LBUTTONUP, 0, MAKELPARAM(50, 20), false}}));
  // A disabled child is passed over: its parent gets the click.
  Watch({WM_LBUTTONDOWN});
  headless::Click(POINT{10, 150});
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<Rec>{{top, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 150), false}}));
  EXPECT_EQ(WindowFromPoint(POINT{10, 150}), top);
  (void)off;
  // With the capture, moves anywhere go to the capturing window in its own coordinates (negative too).
  SetCapture(left);
  Watch({WM_MOUSEMOVE, WM_CAPTURECHANGED});
  headless::MouseMove(POINT{150, 20});
  headless::RunUntilIdle();
  ReleaseCapture();
  EXPECT_MESSAGES((std::vector<Rec>{{left, WM_MOUSEMOVE, 0, MAKELPARAM(150, 20), false},
                                    {left, WM_CAPTURECHANGED, 0, 0, true}}));
  // Double clicks for a class that asks for them.
  Watch({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
  headless::DoubleClick(POINT{20, 20});
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<Rec>{{left, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20), false},
                                    {left, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 20), false}}));
  headless::AdvanceTime(1000);
  Watch({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
  headless::Click(POINT{20, 20});
  headless::RunUntilIdle();
  EXPECT_EQ(R().log.size(), 1u);
  EXPECT_EQ(R().log[0].msg, static_cast<UINT>(WM_LBUTTONDOWN));  // too late for a double click
}

TEST_F(Input, ModalOwnerDisabledGetsNoMouse) {
  HWND owner = Top(0, 0, 100, 100);
  headless::RunUntilIdle();
  EnableWindow(owner, false);
  Watch({WM_LBUTTONDOWN});
  headless::Click(POINT{10, 10});
  headless::RunUntilIdle();
  EXPECT_TRUE(R().log.empty());
}

TEST_F(Input, KeysGoToTheFocusAndKeyStateFollowsTheQueue) {
  HWND top = Top();
  HWND edit = Child(top, 1, 0, 0, 50, 20);
  SetFocus(edit);
  headless::RunUntilIdle();
  Watch({WM_KEYDOWN, WM_CHAR, WM_SYSCHAR, WM_SYSCOMMAND, WM_SYSKEYDOWN});
  std::int16_t shiftSeen = 0;
  R().handlers[edit] = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_KEYDOWN && w == VK_TAB) shiftSeen = GetKeyState(VK_SHIFT);
    return std::nullopt;
  };
  headless::PressKeyWith(VK_SHIFT, VK_TAB);
  headless::TypeText("a!");
  headless::PressKeyWith(VK_MENU, 'F');  // Alt+F: system key, SC_KEYMENU to the same window, then up to the
                                         // top window (a child without a system menu passes it on)
  headless::RunUntilIdle();
  EXPECT_TRUE(shiftSeen & 0x8000);
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
  std::vector<UINT> msgs;
  for (const Rec& r : R().log) msgs.push_back(r.msg);
  std::vector<UINT> want{WM_KEYDOWN, WM_KEYDOWN, WM_CHAR,       WM_KEYDOWN,    WM_CHAR,       WM_KEYDOWN,
                         WM_KEYDOWN, WM_CHAR,    WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR,    WM_SYSCOMMAND,
                         WM_SYSCOMMAND};
  EXPECT_EQ(msgs, want) << Describe(R().log);
  // Shift+Tab gives a tab character, "a!" gives 'a' and '!'.
  std::string chars;
  for (const Rec& r : R().log)
    if (r.msg == WM_CHAR) chars += static_cast<char>(r.w);
  EXPECT_EQ(chars, "\ta!");
  const Rec& inEdit = R().log[R().log.size() - 2];
  EXPECT_EQ(inEdit.w, static_cast<WPARAM>(SC_KEYMENU));
  EXPECT_EQ(inEdit.l, 'f');
  EXPECT_EQ(inEdit.hwnd, edit);
  EXPECT_EQ(R().log.back().w, static_cast<WPARAM>(SC_KEYMENU));
  EXPECT_EQ(R().log.back().l, 'f');
  EXPECT_EQ(R().log.back().hwnd, top);
  // Double-byte text typed through the input-method path arrives byte by byte.
  Watch({WM_CHAR});
  headless::TypeChars("\xC7\xD1");
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<Rec>{{edit, WM_CHAR, 0xC7, 1, false}, {edit, WM_CHAR, 0xD1, 1, false}}));
}

TEST_F(Input, CapsLockTurnsLettersAndAHeldKeyRepeats) {
  HWND top = Top();
  HWND edit = Child(top, 1, 0, 0, 50, 20);
  SetFocus(edit);
  headless::RunUntilIdle();
  struct Case {
    bool caps;
    const char* typed;
    const char* chars;
  } cases[] = {{false, "aB1!", "aB1!"}, {true, "aB1!", "Ab1!"}, {false, "a", "a"}};
  for (const Case& c : cases) {
    if (((GetKeyState(VK_CAPITAL) & 1) != 0) != c.caps) headless::PressKey(VK_CAPITAL);
    headless::RunUntilIdle();
    Watch({WM_CHAR});
    headless::TypeText(c.typed);
    headless::RunUntilIdle();
    std::string chars;
    for (const Rec& r : R().log) chars += static_cast<char>(r.w);
    EXPECT_EQ(chars, c.chars) << "caps " << c.caps;
  }
  // Three presses before the release: the later two say the key was down already (bit 30), each types.
  Watch({WM_KEYDOWN, WM_KEYUP, WM_CHAR});
  for (int i = 0; i < 3; ++i) InjectKey('X', true);
  InjectKey('X', false);
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<Rec>{{edit, WM_KEYDOWN, 'X', 1, false},
                                    {edit, WM_CHAR, 'x', 1, false},
                                    {edit, WM_KEYDOWN, 'X', 1 | (1 << 30), false},
                                    {edit, WM_CHAR, 'x', 1 | (1 << 30), false},
                                    {edit, WM_KEYDOWN, 'X', 1 | (1 << 30), false},
                                    {edit, WM_CHAR, 'x', 1 | (1 << 30), false},
                                    {edit, WM_KEYUP, 'X', static_cast<LPARAM>(1 | (3u << 30)), false}}));
}

TEST_F(Input, TabOrderStaysAmongTheDialogsOwnChildren) {
  HWND dlg = Top();
  HWND a = Child(dlg, 1, 0, 0, 10, 10, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  Child(dlg, 2, 0, 0, 10, 10, WS_CHILD | WS_VISIBLE);  // no tab stop
  HWND page = Child(dlg, 3, 0, 0, 10, 10, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  Child(page, 4, 0, 0, 5, 5, WS_CHILD | WS_VISIBLE | WS_TABSTOP);  // inside a child: not visited
  HWND c = Child(dlg, 5, 0, 0, 10, 10, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED);
  EXPECT_EQ(GetNextDlgTabItem(dlg, a, false), page);
  EXPECT_EQ(GetNextDlgTabItem(dlg, page, false), a);  // wraps, skipping the disabled one
  EXPECT_EQ(GetNextDlgTabItem(dlg, a, true), page);
  EXPECT_EQ(GetNextDlgTabItem(dlg, 0, false), a);
  (void)c;
}

TEST_F(Input, CaretAndCursor) {
  HWND h = Top();
  EXPECT_FALSE(ShowCaret(h));
  ASSERT_TRUE(CreateCaret(h, 0, 2, 12));
  EXPECT_FALSE(GetCaretInfo().visible);  // a new caret starts hidden
  ShowCaret(h);
  SetCaretPos(5, 6);
  EXPECT_TRUE(GetCaretInfo().visible);
  HideCaret(h);
  HideCaret(h);
  ShowCaret(h);
  EXPECT_FALSE(GetCaretInfo().visible);  // hides count
  ShowCaret(h);
  POINT p;
  ASSERT_TRUE(GetCaretPos(p));
  EXPECT_EQ(p, (POINT{5, 6}));
  DestroyWindow(h);
  EXPECT_EQ(GetCaretInfo().owner, nullptr);  // goes with its window

  HCURSOR wait = LoadCursor(0, IDC_WAIT);
  EXPECT_NE(wait, nullptr);
  EXPECT_NE(wait, LoadCursor(0, IDC_ARROW));
  HCURSOR old = SetCursor(wait);
  EXPECT_EQ(GetCursor(), wait);
  SetCursor(old);
  HCURSOR hand = RegisterNamedCursor("HAND", 0, POINT{});
  EXPECT_EQ(LoadCursor(1, 0, "hand"), hand);
  EXPECT_EQ(LoadCursor(1, 0, "Lupa"), nullptr);
}

TEST_F(Input, CaptionDragMovesTheWindow) {
  HWND h = Top(100, 100, 200, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  headless::RunUntilIdle();
  RECT before;
  GetWindowRect(h, before);
  POINT grab{150, 110};  // inside the caption
  headless::MouseMove(grab);
  InjectMouseButton(MouseButton::Left, true, grab);
  headless::MouseMove(POINT{170, 140});
  InjectMouseButton(MouseButton::Left, false, POINT{180, 150});
  headless::RunUntilIdle();
  RECT after;
  GetWindowRect(h, after);
  EXPECT_EQ(after.left - before.left, 30);
  EXPECT_EQ(after.top - before.top, 40);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Input, GeometryAndShowStates) {
  HWND top = Top(10, 20, 200, 150, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  RECT wr, cr;
  GetWindowRect(top, wr);
  GetClientRect(top, cr);
  EXPECT_EQ(wr, (RECT{10, 20, 210, 170}));
  EXPECT_EQ(cr, (RECT{0, 0, 200 - 8, 150 - 8 - 19}));  // thick frame 4 each side, caption 19
  HWND c = Child(top, 1, 5, 6, 20, 10);
  POINT p{0, 0};
  ClientToScreen(c, p);
  EXPECT_EQ(p, (POINT{10 + 4 + 5, 20 + 4 + 19 + 6}));
  Watch({WM_SIZE});
  ShowWindow(c, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(c));
  GetWindowRect(c, wr);
  RECT pc;
  GetClientRect(top, pc);
  EXPECT_EQ(wr.Width(), pc.right);
  ShowWindow(c, SW_RESTORE);
  GetClientRect(c, cr);
  EXPECT_EQ(cr, (RECT{0, 0, 20, 10}));
  EXPECT_MESSAGES((std::vector<Rec>{{c, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(pc.right, pc.bottom), true},
                                    {c, WM_SIZE, SIZE_RESTORED, MAKELPARAM(20, 10), true}}));
  ShowWindow(c, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(c));
  EXPECT_TRUE(ShowWindow(c, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(c));
  EXPECT_FALSE(ShowWindow(c, SW_HIDE));
}

}  // namespace
}  // namespace kv::win::testing

namespace kv::win::testing {
namespace {

UINT_PTR g_timerCalls = 0;
void CountTimer(HWND, UINT, UINT_PTR, DWORD) { ++g_timerCalls; }

TEST_F(Input, WheelGoesToTheFocusAndChildrenPassItUp) {
  HWND top = Top(0, 0, 100, 100);
  HWND c = Child(top, 1, 0, 0, 50, 50);
  SetFocus(c);
  headless::RunUntilIdle();
  Watch({WM_MOUSEWHEEL});
  headless::Wheel(-WHEEL_DELTA, POINT{80, 80});
  headless::RunUntilIdle();
  ASSERT_EQ(R().log.size(), 2u);
  EXPECT_EQ(R().log[0].hwnd, c);
  EXPECT_EQ(static_cast<std::int16_t>(HIWORD(R().log[0].w)), -WHEEL_DELTA);
  EXPECT_EQ(R().log[1].hwnd, top);  // the child's default passes it to its parent
  EXPECT_TRUE(R().log[1].sent);
}

TEST_F(Input, PeekWithoutRemovingLeavesTheMessageAndTimerProcsRunDirectly) {
  HWND h = Top(0, 0, 100, 100);
  headless::RunUntilIdle();
  headless::Click(POINT{10, 10});
  MSG m;
  ASSERT_TRUE(PeekMessage(m, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE));
  EXPECT_EQ(m.hwnd, h);
  ASSERT_TRUE(PeekMessage(m, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_FALSE(PeekMessage(m, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
  headless::RunUntilIdle();
  g_timerCalls = 0;
  UINT_PTR id = SetTimer(0, 0, 10, CountTimer);
  EXPECT_NE(id, 0u);
  headless::AdvanceTime(25);
  headless::RunUntilIdle();
  EXPECT_EQ(g_timerCalls, 1u);  // one WM_TIMER however late: timers do not pile up
  KillTimer(0, id);
}

}  // namespace
}  // namespace kv::win::testing
