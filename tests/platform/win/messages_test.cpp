// Classes, creation, subclassing, send and post, the quit message, timers, and windows that go away while
// their messages are on the way. Not covered here: controls and dialogs (their own layer).
#include "win_fixture.h"

namespace kv::win::testing {
namespace {

using Messages = WinTest;

TEST_F(Messages, ClassesAreCaseInsensitiveAndUnknownClassGivesNoWindow) {
  WNDCLASS wc;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "KVRECORD";
  EXPECT_EQ(RegisterClass(wc), 0);  // taken, whatever the case
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr), nullptr);
  EXPECT_EQ(CreateWindowEx(0, "KvRecord", "", WS_CHILD, 0, 0, 10, 10, HandleFrom<HWND>(999), 0, 0, nullptr), nullptr);
  HWND h = Top();
  EXPECT_EQ(GetClassName(h), "KvRecord");
  EXPECT_FALSE(UnregisterClass("kvrecord"));  // in use
}

TEST_F(Messages, CreationSendsTheWindowsSequence) {
  Watch({WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_PARENTNOTIFY});
  HWND top = Top(0, 0, 100, 100, WS_OVERLAPPED);
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(R().log.size(), 5u);
  EXPECT_EQ(R().log[0].msg, static_cast<UINT>(WM_NCCREATE));
  EXPECT_EQ(R().log[1].msg, static_cast<UINT>(WM_NCCALCSIZE));
  EXPECT_EQ(R().log[2].msg, static_cast<UINT>(WM_CREATE));
  EXPECT_EQ(R().log[3].msg, static_cast<UINT>(WM_SIZE));
  EXPECT_EQ(R().log[3].l, MAKELPARAM(100, 100));
  EXPECT_EQ(R().log[4].msg, static_cast<UINT>(WM_MOVE));
  Watch({WM_PARENTNOTIFY, WM_SHOWWINDOW});
  HWND c = Child(top, 7, 1, 1, 5, 5);
  EXPECT_MESSAGES((std::vector<Rec>{{top, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, 7), ToLParam(c), true},
                                    {c, WM_SHOWWINDOW, 1, 0, true}}));
  // WM_CREATE answering -1 refuses the window.
  R().any = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_CREATE) return -1;
    return std::nullopt;
  };
  long before = LiveWindowCount();
  EXPECT_EQ(Top(), nullptr);
  EXPECT_EQ(LiveWindowCount(), before);
}

// A subclass procedure answering a table of messages itself and passing the rest to the class procedure.
WNDPROC g_old = nullptr;
LRESULT Subclass(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_USER + 1: return 42;                                   // answered here
    case WM_USER + 2: return 0;                                    // answered with 0 (false)
    case WM_USER + 3: return CallWindowProc(g_old, h, msg, w, l) + 1;  // passed on, changed on the way back
    default: return CallWindowProc(g_old, h, msg, w, l);           // nothing: the old procedure answers
  }
}

TEST_F(Messages, SubclassAnswerTable) {
  HWND h = Top();
  R().handlers[h] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m >= WM_USER) return 100 + static_cast<LRESULT>(m - WM_USER);
    return std::nullopt;
  };
  g_old = SetWindowProc(h, Subclass);
  EXPECT_EQ(g_old, &RecordingProc);
  struct Case {
    UINT msg;
    LRESULT answer;
  } cases[] = {{WM_USER + 1, 42}, {WM_USER + 2, 0}, {WM_USER + 3, 104}, {WM_USER + 4, 104}, {WM_GETTEXTLENGTH, 3}};
  for (const Case& c : cases) EXPECT_EQ(SendMessage(h, c.msg), c.answer) << c.msg;
  // Restoring the stored procedure puts the class behaviour back.
  EXPECT_EQ(SetWindowProc(h, g_old), &Subclass);
  EXPECT_EQ(SendMessage(h, WM_USER + 1), 101);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtr(h, GWLP_WNDPROC)), &RecordingProc);
}

TEST_F(Messages, ReentrantSendKeepsTheOuterAnswer) {
  HWND a = Top(), b = Top();
  R().handlers[a] = [b](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_USER) return std::nullopt;
    LRESULT inner = SendMessage(b, WM_USER + 1);
    return 1000 + inner;
  };
  R().handlers[b] = [a](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER + 1) return 7 + SendMessage(a, WM_USER + 2);  // back into a while a is inside its handler
    if (m == WM_USER + 2) return 0;
    return std::nullopt;
  };
  EXPECT_EQ(SendMessage(a, WM_USER), 1007);
}

TEST_F(Messages, PostedMessagesArriveInOrderAndCharsFollowTheirKey) {
  HWND a = Top(), b = Top();
  SetFocus(a);
  headless::RunUntilIdle();
  Watch({WM_USER, WM_USER + 1, WM_USER + 2, WM_KEYDOWN, WM_CHAR, WM_KEYUP});
  R().handlers[a] = [b](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER) PostMessage(b, WM_USER + 2);  // posted from inside a handler: goes to the back
    return std::nullopt;
  };
  PostMessage(a, WM_USER);
  PostMessage(b, WM_USER + 1);
  headless::PressKey('K');
  headless::RunUntilIdle();
  // Posted messages come before input; the character made from a key comes right after it.
  EXPECT_MESSAGES((std::vector<Rec>{{a, WM_USER, 0, 0, false},
                                    {b, WM_USER + 1, 0, 0, false},
                                    {b, WM_USER + 2, 0, 0, false},
                                    {a, WM_KEYDOWN, 'K', 1, false},
                                    {a, WM_CHAR, 'k', 1, false},
                                    {a, WM_KEYUP, 'K', static_cast<LPARAM>(1 | (3u << 30)), false}}));
}

TEST_F(Messages, QuitEndsTheLoopAfterWhatWasPostedBefore) {
  HWND h = Top();
  headless::RunUntilIdle();
  Watch({WM_USER});
  R().handlers[h] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER) PostQuitMessage(3);
    return std::nullopt;
  };
  PostMessage(h, WM_USER);
  PostMessage(h, WM_USER);
  MSG m;
  int loops = 0;
  while (GetMessage(m, 0, 0, 0)) {
    TranslateMessage(m);
    DispatchMessage(m);
    ++loops;
  }
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_EQ(R().log.size(), 2u);  // both posted before the quit was seen
  // A pump inside a handler leaves the quit for the loop that owns it.
  PostQuitMessage(5);
  EXPECT_FALSE(PumpPending());
  ASSERT_EQ(GetMessage(m, 0, 0, 0), 0);
  EXPECT_EQ(m.wParam, 5u);
}

TEST_F(Messages, DestroyedHandlesAnswerZero) {
  HWND h = Top();
  ASSERT_TRUE(DestroyWindow(h));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH), 0);
  EXPECT_FALSE(PostMessage(h, WM_USER));
  EXPECT_FALSE(DestroyWindow(h));
  EXPECT_FALSE(ShowWindow(h, SW_SHOW));
  EXPECT_FALSE(ShowWindow(HandleFrom<HWND>(12345), SW_SHOW));
  EXPECT_EQ(SetFocus(HandleFrom<HWND>(12345)), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetWindowText(h), "");
  EXPECT_EQ(CallWindowProc(RecordingProc, h, WM_USER, 0, 0), 0);
  RECT r;
  EXPECT_FALSE(GetWindowRect(h, r));
  EXPECT_EQ(SetTimer(h, 1, 10, nullptr), 0u);
}

TEST_F(Messages, WindowDestroyingItselfInsideItsHandlerWithMessagesQueued) {
  HWND parent = Top();
  HWND self = Child(parent, 1, 0, 0, 50, 50);
  HWND kid = Child(self, 2, 0, 0, 10, 10);
  headless::RunUntilIdle();
  int afterDestroy = 0;
  R().handlers[self] = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER) {
      DestroyWindow(h);  // its own window, from inside its own handler
      afterDestroy = static_cast<int>(SendMessage(h, WM_GETTEXTLENGTH)) + (IsWindow(h) ? 100 : 0);
      return 1;
    }
    return std::nullopt;
  };
  Watch({WM_DESTROY, WM_NCDESTROY, WM_USER + 1, WM_PARENTNOTIFY});
  PostMessage(self, WM_USER);
  PostMessage(self, WM_USER + 1);  // still queued when the window goes
  PostMessage(kid, WM_USER + 1);
  headless::RunUntilIdle();
  EXPECT_EQ(afterDestroy, 0);
  EXPECT_FALSE(IsWindow(self));
  EXPECT_FALSE(IsWindow(kid));
  // WM_DESTROY parent first, WM_NCDESTROY children first; the queued messages were dropped.
  EXPECT_MESSAGES((std::vector<Rec>{{parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, 1), ToLParam(self), true},
                                    {self, WM_DESTROY, 0, 0, true},
                                    {kid, WM_DESTROY, 0, 0, true},
                                    {kid, WM_NCDESTROY, 0, 0, true},
                                    {self, WM_NCDESTROY, 0, 0, true}}));
  // Destroying again from WM_DESTROY is refused instead of recursing.
  HWND again = Top();
  R().handlers[again] = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_DESTROY) {
      EXPECT_FALSE(DestroyWindow(h));
    }
    return std::nullopt;
  };
  EXPECT_TRUE(DestroyWindow(again));
}

TEST_F(Messages, CloseDestroysByDefaultAndOwnedWindowsGoFirst) {
  HWND owner = Top();
  HWND owned = CreateWindowEx(0, "KvRecord", "", WS_POPUP, 0, 0, 10, 10, owner, 0, 0, nullptr);
  EXPECT_EQ(GetParent(owned), owner);
  Watch({WM_DESTROY});
  PostMessage(owner, WM_CLOSE);
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<Rec>{{owned, WM_DESTROY, 0, 0, true}, {owner, WM_DESTROY, 0, 0, true}}));
}

TEST_F(Messages, TimersRunOnTheVirtualClock) {
  HWND h = Top();
  headless::RunUntilIdle();
  Watch({WM_TIMER});
  EXPECT_EQ(SetTimer(h, 9, 100, nullptr), 9u);
  headless::AdvanceTime(99);
  headless::RunUntilIdle();
  EXPECT_TRUE(R().log.empty());
  headless::AdvanceTime(1);
  headless::RunUntilIdle();
  ASSERT_EQ(R().log.size(), 1u);
  EXPECT_EQ(R().log[0].w, 9u);
  headless::AdvanceTime(100);
  headless::RunUntilIdle();
  EXPECT_EQ(R().log.size(), 2u);
  EXPECT_TRUE(KillTimer(h, 9));
  headless::AdvanceTime(500);
  headless::RunUntilIdle();
  EXPECT_EQ(R().log.size(), 2u);
  // A waiting loop moves the clock to the next timer instead of stalling.
  SetTimer(h, 4, 50, nullptr);
  R().handlers[h] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_TIMER) PostQuitMessage(0);
    return std::nullopt;
  };
  MSG m;
  while (GetMessage(m, 0, 0, 0)) DispatchMessage(m);
  EXPECT_EQ(GetTickCount(), 750u);
  // With nothing that can ever arrive, the headless loop says so instead of hanging.
  KillTimer(h, 4);
  EXPECT_THROW(GetMessage(m, 0, 0, 0), headless::Stalled);
}

TEST_F(Messages, IdleScriptsAnswerAWaitingLoop) {
  HWND h = Top();
  headless::RunUntilIdle();
  int calls = 0;
  headless::OnIdle([&] {
    ++calls;
    PostMessage(h, WM_CLOSE);
    return true;
  });
  MSG m;
  while (IsWindow(h) && GetMessage(m, 0, 0, 0)) DispatchMessage(m);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(calls, 1);
  headless::ClearIdleScripts();
}

// A busy program waiting outside (a server's answer) still paints, while the person's keys and clicks are
// dropped, the keyboard's state following them, and its own posted messages and timers wait for the loop.
TEST_F(Messages, ABusyPumpPaintsAndDropsThePersonsInput) {
  HWND h = Top();
  headless::RunUntilIdle();
  SetFocus(h);
  SetTimer(h, 3, 10, nullptr);
  headless::AdvanceTime(20);
  InvalidateRect(h, nullptr, true);
  PostMessage(h, WM_USER + 5);
  InjectKey(VK_SHIFT, true);
  headless::PressKey('A');
  headless::ClickWindow(h, {5, 5});
  Watch({WM_PAINT, WM_TIMER, WM_USER + 5, WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_LBUTTONDOWN, WM_LBUTTONUP});
  PumpBusy();
  EXPECT_MESSAGES((std::vector<Rec>{{h, WM_PAINT, 0, 0, false}}));
  EXPECT_LT(GetKeyState(VK_SHIFT), 0) << "Shift went down while busy";
  EXPECT_GE(GetKeyState('A'), 0);
  R().log.clear();
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<Rec>{{h, WM_USER + 5, 0, 0, false}, {h, WM_TIMER, 3, 0, false}}));
}

TEST_F(Messages, TextAndWindowLongs) {
  HWND h = Top();
  EXPECT_EQ(GetWindowText(h), "top");
  SetWindowText(h, "\xC7\xD1\xB1\xDB");  // CP949 bytes pass through untouched
  EXPECT_EQ(GetWindowTextLength(h), 4);
  EXPECT_EQ(GetWindowText(h), "\xC7\xD1\xB1\xDB");
  EXPECT_EQ(SetWindowLongPtr(h, GWLP_USERDATA, 77), 0);
  EXPECT_EQ(GetWindowLongPtr(h, GWLP_USERDATA), 77);
  HWND c = Child(h, 65535, 0, 0, 5, 5);
  EXPECT_EQ(GetDlgCtrlID(c), 65535);
  EXPECT_EQ(GetDlgItem(h, 65535), c);
  EXPECT_TRUE(SetProp(h, "Slot", 5));
  EXPECT_EQ(GetProp(h, "SLOT"), 5u);
  char small[3];
  EXPECT_EQ(SendMessage(h, WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 2);
  EXPECT_STREQ(small, "\xC7\xD1");
}

}  // namespace
}  // namespace kv::win::testing
