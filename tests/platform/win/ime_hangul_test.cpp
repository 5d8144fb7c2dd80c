// The input method: contexts shared by a top-level window and its children, conversion modes, Hangul
// composed from keys with the 2-set layout into an EDIT, the composition messages in order (WM_INTERIM
// among them), completion on focus loss, the composition string calls, no input method at all, the
// default procedure's WM_IME_CHAR, and the backend told of each switch of mode.
#include "ctl_fixture.h"
#include "platform/sys/cp949.h"

namespace kv::win::testing {
namespace {

using sys::KO;
using Ime = CtlTest;

void SetMode(HWND h, DWORD mode) {
  HIMC imc = ImmGetContext(h);
  ASSERT_NE(imc, 0u);
  ImmSetConversionStatus(imc, mode, IME_SMODE_NONE);
  ImmReleaseContext(h, imc);
}
DWORD Mode(HWND h) {
  HIMC imc = ImmGetContext(h);
  DWORD conv = 0xFFFF, sent = 0xFFFF;
  EXPECT_TRUE(ImmGetConversionStatus(imc, &conv, &sent));
  ImmReleaseContext(h, imc);
  return conv;
}

TEST_F(Ime, HangulModeComposesDkssudIntoAnnyeong) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_AUTOHSCROLL);
  SetFocus(e);
  SetMode(e, IME_CMODE_HANGUL);
  headless::TypeText("dkssud");
  headless::RunUntilIdle();
  // The last syllable is still in progress, shown in place and selected.
  EXPECT_EQ(GetWindowText(e), KO("안녕"));
  DWORD a = 0, b = 0;
  SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(b, 4u);
  // Moving the focus away completes it.
  SetFocus(top);
  EXPECT_EQ(GetWindowText(e), "\xBE\xC8\xB3\xE7");  // 안녕 in CP949
  SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 4u);
  EXPECT_EQ(b, 4u);
}

TEST_F(Ime, AlphanumericModeTypesTheKeysThemselves) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_AUTOHSCROLL);
  SetFocus(e);
  SetMode(e, IME_CMODE_ALPHANUMERIC);
  headless::TypeText("dkssud");
  headless::RunUntilIdle();
  EXPECT_EQ(GetWindowText(e), "dkssud");
}

TEST_F(Ime, CompositionMessagesInOrder) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_AUTOHSCROLL);
  SetFocus(e);
  SetMode(e, IME_CMODE_HANGUL);
  // Record what the edit hears by subclassing it with a recorder that passes everything on.
  static WNDPROC editProc = nullptr;
  editProc = SetWindowProc(e, [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_IME_STARTCOMPOSITION || m == WM_IME_COMPOSITION || m == WM_IME_ENDCOMPOSITION || m == WM_IME_CHAR)
      R().log.push_back(Rec{h, m, w, l, InSendMessage()});
    return CallWindowProc(editProc, h, m, w, l);
  });
  R().log.clear();
  R().watched = {WM_NULL};  // the top-level window records nothing
  for (char c : std::string("gks1")) SendMessage(e, WM_CHAR, static_cast<unsigned char>(c));
  auto code = [](const char* utf8) {
    std::string s = KO(utf8);
    return static_cast<WPARAM>((static_cast<unsigned char>(s[0]) << 8) | static_cast<unsigned char>(s[1]));
  };
  // g = ㅎ, k = ㅏ, s = ㄴ: 하 then 한 in progress; the digit completes 한 and is typed after it.
  EXPECT_MESSAGES((std::vector<Rec>{
      {e, WM_IME_STARTCOMPOSITION, 0, 0, true},
      {e, WM_IME_COMPOSITION, code("ㅎ"), GCS_COMPSTR, true},
      {e, WM_IME_COMPOSITION, code("하"), GCS_COMPSTR, true},
      {e, WM_IME_COMPOSITION, code("한"), GCS_COMPSTR, true},
      {e, WM_IME_COMPOSITION, code("한"), GCS_RESULTSTR, true},
      {e, WM_IME_CHAR, code("한"), 1, true},
      {e, WM_IME_ENDCOMPOSITION, 0, 0, true},
  }));
  EXPECT_EQ(GetWindowText(e), KO("한") + "1");
}

WPARAM Code(const char* utf8) {
  std::string s = KO(utf8);
  return static_cast<WPARAM>((static_cast<unsigned char>(s[0]) << 8) | static_cast<unsigned char>(s[1]));
}

TEST_F(Ime, InterimCharacterFollowsEachCompositionAndChangesNothingMore) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_AUTOHSCROLL);
  SetFocus(e);
  SetMode(e, IME_CMODE_HANGUL);
  static WNDPROC editProc = nullptr;
  editProc = SetWindowProc(e, [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_IME_COMPOSITION || m == WM_INTERIM || m == WM_IME_CHAR) R().log.push_back(Rec{h, m, w, l, InSendMessage()});
    return CallWindowProc(editProc, h, m, w, l);
  });
  R().log.clear();
  R().watched = {WM_NULL};
  for (char c : std::string("gkr")) SendMessage(e, WM_CHAR, static_cast<unsigned char>(c));
  EXPECT_MESSAGES((std::vector<Rec>{
      {e, WM_IME_COMPOSITION, Code("ㅎ"), GCS_COMPSTR, true},
      {e, WM_INTERIM, Code("ㅎ"), 1, true},
      {e, WM_IME_COMPOSITION, Code("하"), GCS_COMPSTR, true},
      {e, WM_INTERIM, Code("하"), 1, true},
      {e, WM_IME_COMPOSITION, Code("학"), GCS_COMPSTR, true},
      {e, WM_INTERIM, Code("학"), 1, true},
  }));
  // One change per key: the interim character repeats what the composition showed.
  Watch({WM_COMMAND});
  SendMessage(e, WM_CHAR, 'k');  // 학 + ㅏ: 하 finished, 가 in progress
  EXPECT_EQ(GetWindowText(e), KO("하가"));
  int changes = 0;
  for (const Rec& r : R().log) changes += HIWORD(r.w) == EN_CHANGE;
  EXPECT_EQ(changes, 2);  // 하 typed in place of 학, then 가 shown; WM_INTERIM adds none
}

TEST_F(Ime, InterimCharacterAloneIsShownInPlaceUntilTheCharacterArrives) {
  // The old Korean input method's way: interim characters, then the finished one as two WM_CHARs.
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_AUTOHSCROLL, "x");
  SendMessage(e, EM_SETSEL, 1, 1);
  DWORD a = 0, b = 0;
  auto sel = [&] {
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return std::make_pair(a, b);
  };
  SendMessage(e, WM_INTERIM, Code("ㄱ"), 1);
  EXPECT_EQ(GetWindowText(e), "x" + KO("ㄱ"));
  EXPECT_EQ(sel(), std::make_pair(DWORD{1}, DWORD{3}));
  SendMessage(e, WM_INTERIM, Code("가"), 1);
  EXPECT_EQ(GetWindowText(e), "x" + KO("가"));
  EXPECT_EQ(sel(), std::make_pair(DWORD{1}, DWORD{3}));
  std::string done = KO("각");
  SendMessage(e, WM_CHAR, static_cast<unsigned char>(done[0]));
  SendMessage(e, WM_CHAR, static_cast<unsigned char>(done[1]));
  EXPECT_EQ(GetWindowText(e), "x" + done);
  EXPECT_EQ(sel(), std::make_pair(DWORD{3}, DWORD{3}));
  SendMessage(e, WM_CHAR, 'y');
  EXPECT_EQ(GetWindowText(e), "x" + done + "y");
}

TEST_F(Ime, TrailBytesThatLookLikeLettersAreNotComposed) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_AUTOHSCROLL);
  SetFocus(e);
  SetMode(e, IME_CMODE_HANGUL);
  // 갵 is 0x81 0x61 in CP949: in Hangul mode its trail byte 'a' must not become ㅁ.
  headless::TypeChars(KO("갵") + KO("똠"));
  headless::RunUntilIdle();
  EXPECT_EQ(GetWindowText(e), KO("갵") + KO("똠"));
}

TEST_F(Ime, DefaultProcedureTurnsImeCharIntoChars) {
  HWND top = Top();
  Watch({WM_CHAR});
  std::string han = KO("한");
  SendMessage(top, WM_IME_CHAR, Code("한"), 1);
  SendMessage(top, WM_IME_CHAR, 'A', 1);
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<Rec>{
      {top, WM_CHAR, static_cast<unsigned char>(han[0]), 1, false},
      {top, WM_CHAR, static_cast<unsigned char>(han[1]), 1, false},
      {top, WM_CHAR, 'A', 1, false},
  }));
}

TEST_F(Ime, BackspaceTakesBackOneJamo) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_AUTOHSCROLL, "x");
  SendMessage(e, EM_SETSEL, 1, 1);
  SetFocus(e);
  SetMode(e, IME_CMODE_HANGUL);
  headless::TypeText("gks");
  headless::PressKey(VK_BACK);
  headless::RunUntilIdle();
  EXPECT_EQ(GetWindowText(e), "x" + KO("하"));
  headless::PressKey(VK_BACK);
  headless::PressKey(VK_BACK);
  headless::RunUntilIdle();
  EXPECT_EQ(GetWindowText(e), "x");
  // With nothing in progress Backspace is the edit's own again.
  headless::PressKey(VK_BACK);
  headless::RunUntilIdle();
  EXPECT_EQ(GetWindowText(e), "");
}

TEST_F(Ime, ChildrenShareTheirTopLevelContext) {
  HWND top1 = Top(), top2 = Top(300, 10);
  HWND a = Make("EDIT", top1, 1, 0), b = Make("EDIT", top1, 2, 0, "", 10, 40), c = Make("EDIT", top2, 1, 0);
  EXPECT_EQ(ImmGetContext(a), ImmGetContext(b));
  EXPECT_EQ(ImmGetContext(a), ImmGetContext(top1));
  EXPECT_NE(ImmGetContext(a), ImmGetContext(c));
  SetMode(a, IME_CMODE_HANGUL);
  EXPECT_EQ(Mode(b), IME_CMODE_HANGUL);
  EXPECT_EQ(Mode(c), IME_CMODE_ALPHANUMERIC);
  // The Hangul key toggles the mode of the context.
  SetFocus(b);
  headless::PressKey(VK_HANGUL);
  headless::RunUntilIdle();
  EXPECT_EQ(Mode(a), IME_CMODE_ALPHANUMERIC);
}

// A backend that hears the input-method switch.
struct ModeWatch : HeadlessBackend {
  ModeWatch() : HeadlessBackend(640, 480) {}
  std::vector<std::pair<HWND, DWORD>> heard;
  void InputModeChanged(HWND top, DWORD conversion) override { heard.emplace_back(top, conversion); }
};

TEST_F(Ime, TheBackendHearsEachSwitchBetweenHangulAndAlphanumeric) {
  auto owned = std::make_unique<ModeWatch>();
  std::vector<std::pair<HWND, DWORD>>& heard = owned->heard;
  SetBackend(std::move(owned));
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, 0);
  SetMode(e, IME_CMODE_ALPHANUMERIC);                   // no switch
  SetMode(e, IME_CMODE_HANGUL);                         // by the program
  SetMode(e, IME_CMODE_HANGUL | IME_CMODE_FULLSHAPE);  // still Hangul
  SetFocus(e);
  headless::PressKey(VK_HANGUL);  // by the user
  headless::RunUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::pair<HWND, DWORD>>{{top, IME_CMODE_HANGUL}, {top, IME_CMODE_FULLSHAPE}}));
}

TEST_F(Ime, CompositionStringHandOver) {
  HWND top = Top();
  HWND from = Make("EDIT", top, 1, 0), to = Make("EDIT", top, 2, 0, "", 10, 40);
  SetFocus(from);
  SetMode(from, IME_CMODE_HANGUL);
  headless::TypeText("rk");  // 가 in progress
  headless::RunUntilIdle();
  HIMC imc = ImmGetContext(from);
  LONG_PTR n = ImmGetCompositionStringA(imc, GCS_COMPSTR, nullptr, 0);
  ASSERT_EQ(n, 2);
  std::string comp(2, '\0');
  EXPECT_EQ(ImmGetCompositionStringA(imc, GCS_COMPSTR, comp.data(), 2), 2);
  EXPECT_EQ(comp, KO("가"));
  ImmNotifyIME(imc, NI_COMPOSITIONSTR, CPS_CANCEL, 0);  // the source gives it up
  ImmReleaseContext(from, imc);
  EXPECT_EQ(GetWindowText(from), "");
  SetFocus(to);
  imc = ImmGetContext(to);
  EXPECT_TRUE(ImmSetCompositionStringA(imc, SCS_SETSTR, comp.data(), 2, nullptr, 0));
  EXPECT_EQ(GetWindowText(to), KO("가"));
  // Typing on completes the handed-over syllable first.
  headless::TypeText("sk");
  headless::RunUntilIdle();
  EXPECT_EQ(GetWindowText(to), KO("가나"));
  ImmNotifyIME(imc, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
  ImmReleaseContext(to, imc);
  EXPECT_EQ(GetWindowText(to), KO("가나"));
}

TEST_F(Ime, LeavingHangulModeCompletesTheSyllable) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, 0);
  SetFocus(e);
  SetMode(e, IME_CMODE_HANGUL);
  headless::TypeText("rk");
  headless::RunUntilIdle();
  SetMode(e, IME_CMODE_ALPHANUMERIC);
  headless::TypeText("rk");
  headless::RunUntilIdle();
  EXPECT_EQ(GetWindowText(e), KO("가") + "rk");
}

TEST_F(Ime, WithoutAnInputMethodThereIsNoContext) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, 0);
  ImeSetInstalled(false);
  EXPECT_EQ(ImmGetContext(e), 0u);
  DWORD conv = 5;
  EXPECT_FALSE(ImmGetConversionStatus(0, &conv, nullptr));
  EXPECT_EQ(conv, 5u);
  EXPECT_FALSE(ImmSetConversionStatus(0, IME_CMODE_HANGUL, 0));
  SetFocus(e);
  headless::TypeText("dk");
  headless::RunUntilIdle();
  EXPECT_EQ(GetWindowText(e), "dk");
  ImeSetInstalled(true);
  EXPECT_EQ(ImmGetContext(HandleFrom<HWND>(12345)), 0u);  // not a window
}

}  // namespace
}  // namespace kv::win::testing
