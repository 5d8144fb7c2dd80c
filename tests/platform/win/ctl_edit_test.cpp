// EDIT: selection and caret over CP949 double-byte text, the limit under typing and pasting, line access,
// undo, the clipboard operations, read-only, password and case styles, notices, and messages to a
// destroyed edit. Korean input through the input method is in ime_hangul_test.cpp. Not covered: pixels.
#include "ctl_fixture.h"
#include "platform/sys/cp949.h"

namespace kv::win::testing {
namespace {

using sys::KO;
using Edit = CtlTest;

std::pair<DWORD, DWORD> Sel(HWND e) {
  DWORD a = 0, b = 0;
  SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return {a, b};
}
void Replace(HWND e, const std::string& s, bool undoable = true) {
  SendMessage(e, EM_REPLACESEL, undoable, reinterpret_cast<LPARAM>(s.c_str()));
}
std::string Line(HWND e, int line, int cap = 200) {
  std::string buf(static_cast<std::size_t>(cap) + 2, '\0');
  buf[0] = static_cast<char>(cap & 0xFF);
  buf[1] = static_cast<char>(cap >> 8);
  LRESULT n = SendMessage(e, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buf.data()));
  return buf.substr(0, static_cast<std::size_t>(n));
}

TEST_F(Edit, SetSelClampsToTheTextAndToCharacterStarts) {
  HWND top = Top();
  // "ab" then two syllables: bytes a b [가 가] [나 나], length 6.
  HWND e = Make("EDIT", top, 1, ES_AUTOHSCROLL, (std::string("ab") + KO("가나")).c_str());
  struct Case {
    int start, end;
    DWORD a, b;
  } cases[] = {
      {0, -1, 0, 6},     // all
      {2, 100, 2, 6},    // end past the text
      {100, 200, 6, 6},  // both past the text
      {-5, 3, 2, 6},     // a negative start other than -1 means the end; 3 is inside 가 and goes to its start
      {3, 5, 2, 4},      // both inside double-byte characters
      {4, 1, 1, 4},      // reversed: reported in order
  };
  for (const Case& c : cases) {
    SendMessage(e, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
    EXPECT_EQ(Sel(e), std::make_pair(c.a, c.b)) << c.start << ", " << c.end;
  }
  // -1 as start keeps the caret and drops the selection.
  SendMessage(e, EM_SETSEL, 1, 4);
  SendMessage(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{4}, DWORD{4}));
  // EM_GETSEL also answers both packed.
  SendMessage(e, EM_SETSEL, 2, 6);
  EXPECT_EQ(SendMessage(e, EM_GETSEL), MAKELPARAM(2, 6));
}

TEST_F(Edit, CaretMovesAndDeletesWholeDoubleByteCharacters) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_AUTOHSCROLL, KO("가나").c_str());
  SetFocus(e);
  SendMessage(e, EM_SETSEL, 4, 4);
  headless::PressKey(VK_LEFT);
  headless::RunUntilIdle();
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{2}, DWORD{2}));
  headless::PressKey(VK_BACK);
  headless::RunUntilIdle();
  EXPECT_EQ(GetWindowText(e), KO("나"));
  headless::PressKey(VK_DELETE);
  headless::RunUntilIdle();
  EXPECT_EQ(GetWindowText(e), "");
  // Shift extends by whole characters.
  SetWindowText(e, KO("한a"));
  SendMessage(e, EM_SETSEL, 0, 0);
  headless::PressKeyWith(VK_SHIFT, VK_RIGHT);
  headless::RunUntilIdle();
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{2}));
}

TEST_F(Edit, TypedDoubleByteCharactersArriveAsLeadAndTrail) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_AUTOHSCROLL);
  SetFocus(e);
  headless::TypeChars(KO("한글") + "1");
  headless::RunUntilIdle();
  EXPECT_EQ(GetWindowText(e), KO("한글") + "1");
}

TEST_F(Edit, TypingAndPastingStopAtTheLimit) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_AUTOHSCROLL);
  SendMessage(e, EM_LIMITTEXT, 5);
  EXPECT_EQ(SendMessage(e, EM_GETLIMITTEXT), 5);
  SetFocus(e);
  Watch({WM_COMMAND});
  headless::TypeText("abcdefg");
  headless::RunUntilIdle();
  EXPECT_EQ(GetWindowText(e), "abcde");
  // Five EN_UPDATE/EN_CHANGE pairs, then EN_MAXTEXT for each refused key.
  std::vector<Rec> want;
  for (int i = 0; i < 5; ++i) {
    want.push_back(Command(top, e, EN_UPDATE));
    want.push_back(Command(top, e, EN_CHANGE));
  }
  want.push_back(Command(top, e, EN_MAXTEXT));
  want.push_back(Command(top, e, EN_MAXTEXT));
  EXPECT_MESSAGES(want);

  // A full edit keeps its limit when pasted into.
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  SetClipboardText("XYZ");
  CloseClipboard();
  SendMessage(e, EM_SETSEL, 5, 5);
  SendMessage(e, WM_PASTE);
  EXPECT_EQ(GetWindowText(e), "abcde");
  // Replacing a selection may use its room, and a double-byte character that would straddle the limit is
  // left out whole.
  SendMessage(e, EM_SETSEL, 3, 5);
  OpenClipboard(0);
  EmptyClipboard();
  SetClipboardText("Z" + KO("가"));
  CloseClipboard();
  SendMessage(e, WM_PASTE);
  EXPECT_EQ(GetWindowText(e), "abcZ");
  EXPECT_EQ(GetWindowTextLength(e), 4);
}

TEST_F(Edit, PasteIntoASingleLineStopsAtTheLineBreak) {
  HWND top = Top();
  HWND one = Make("EDIT", top, 1, ES_AUTOHSCROLL);
  HWND many = Make("EDIT", top, 2, ES_MULTILINE, "", 10, 40, 120, 60);
  OpenClipboard(0);
  EmptyClipboard();
  SetClipboardText(KO("첫째") + "\r\nsecond");
  CloseClipboard();
  SendMessage(one, WM_PASTE);
  SendMessage(many, WM_PASTE);
  EXPECT_EQ(GetWindowText(one), KO("첫째"));
  EXPECT_EQ(GetWindowText(many), KO("첫째") + "\r\nsecond");
}

TEST_F(Edit, LinesOfAMultiLineEdit) {
  HWND top = Top();
  std::string text = "one\r\n" + KO("둘") + "\r\n\r\nfour";
  HWND e = Make("EDIT", top, 1, ES_MULTILINE | ES_WANTRETURN, text.c_str(), 10, 10, 150, 100);
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT), 4);
  struct Case {
    int line;
    LRESULT index;
    std::string text;
  } cases[] = {{0, 0, "one"}, {1, 5, KO("둘")}, {2, 9, ""}, {3, 11, "four"}};
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(c.line)), c.index) << c.line;
    EXPECT_EQ(Line(e, c.line), c.text) << c.line;
    EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(c.index)), c.line);
    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, static_cast<WPARAM>(c.index)), static_cast<LRESULT>(c.text.size()));
  }
  // Past the end: no line.
  EXPECT_EQ(Line(e, 4), "");
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 9), -1);
  // EM_GETLINE copies no more than the buffer holds.
  EXPECT_EQ(Line(e, 3, 2), "fo");
  // Enter breaks the line; the dialog code of a multi-line edit wants every key.
  EXPECT_EQ(SendMessage(e, WM_GETDLGCODE, VK_RETURN), 0x8D);
  SendMessage(e, EM_SETSEL, 3, 3);
  SendMessage(e, WM_CHAR, '\r');
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT), 5);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(-1)), 5);  // the caret's line starts after "one\r\n"
}

TEST_F(Edit, MultiLineWrapsAtBlanksAndNeverInsideACharacter) {
  HWND top = Top(10, 10, 400, 300);
  std::string words = "aaaa bbbb cccc dddd eeee ffff";
  std::string hangul;
  for (int i = 0; i < 30; ++i) hangul += KO("가");
  std::string text = words + "\r\n" + hangul;
  HWND wrap = Make("EDIT", top, 1, ES_MULTILINE, text.c_str(), 10, 10, 70, 200);
  HWND scroll = Make("EDIT", top, 2, ES_MULTILINE | ES_AUTOHSCROLL, text.c_str(), 100, 10, 70, 200);
  EXPECT_EQ(SendMessage(scroll, EM_GETLINECOUNT), 2);
  LRESULT n = SendMessage(wrap, EM_GETLINECOUNT);
  ASSERT_GT(n, 4);
  std::string joined;
  bool blankEnded = false;
  for (int i = 0; i < n; ++i) {
    std::string line = Line(wrap, i);
    LRESULT start = SendMessage(wrap, EM_LINEINDEX, static_cast<WPARAM>(i));
    EXPECT_EQ(SendMessage(wrap, EM_LINEFROMCHAR, static_cast<WPARAM>(start)), i);
    if (static_cast<std::size_t>(start) >= words.size() + 2) EXPECT_EQ(line.size() % 2, 0u) << "line " << i << " splits a character";
    if (!line.empty() && line.back() == ' ') blankEnded = true;
    joined += line;
  }
  EXPECT_TRUE(blankEnded);  // the word lines break after their blanks
  EXPECT_EQ(joined, words + hangul);
}

TEST_F(Edit, SingleLineDialogCodeAndEnter) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_AUTOHSCROLL, "x");
  EXPECT_EQ(SendMessage(e, WM_GETDLGCODE, VK_TAB), 0x89);
  SendMessage(e, EM_SETSEL, 1, 1);
  SendMessage(e, WM_CHAR, '\r');
  EXPECT_EQ(GetWindowText(e), "x");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT), 1);
  EXPECT_EQ(Line(e, 0), "x");
}

TEST_F(Edit, UndoRestoresAndUndoingTwiceRedoes) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_AUTOHSCROLL, "abc");
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO));
  SendMessage(e, EM_SETSEL, 1, 2);
  Replace(e, KO("가"));
  EXPECT_EQ(GetWindowText(e), "a" + KO("가") + "c");
  EXPECT_TRUE(SendMessage(e, EM_CANUNDO));
  EXPECT_TRUE(SendMessage(e, EM_GETMODIFY));
  SendMessage(e, EM_UNDO);
  EXPECT_EQ(GetWindowText(e), "abc");
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{1}, DWORD{2}));
  SendMessage(e, EM_UNDO);
  EXPECT_EQ(GetWindowText(e), "a" + KO("가") + "c");
  // A replacement that may not be undone, and WM_SETTEXT, leave nothing to undo.
  SendMessage(e, EM_EMPTYUNDOBUFFER);
  Replace(e, "z", false);
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO));
  SetWindowText(e, "new");
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO));
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY));
}

TEST_F(Edit, ClipboardRoundTripKeepsKoreanText) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_AUTOHSCROLL, (KO("통계") + " ok").c_str());
  SendMessage(e, EM_SETSEL, 0, 4);
  SendMessage(e, WM_CUT);
  EXPECT_EQ(GetWindowText(e), " ok");
  ASSERT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  SendMessage(e, EM_SETSEL, 3, 3);
  SendMessage(e, WM_PASTE);
  EXPECT_EQ(GetWindowText(e), " ok" + KO("통계"));
  // WM_CLEAR deletes without touching the clipboard.
  SendMessage(e, EM_SETSEL, 0, 3);
  SendMessage(e, WM_CLEAR);
  EXPECT_EQ(GetWindowText(e), KO("통계"));
  OpenClipboard(0);
  EXPECT_EQ(GetClipboardText(), KO("통계"));
  CloseClipboard();
}

TEST_F(Edit, ClipboardHeldByAnotherWindowIsLeftAlone) {
  HWND top = Top();
  HWND other = Child(top, 9, 0, 100, 10, 10);
  HWND e = Make("EDIT", top, 1, ES_AUTOHSCROLL, "abc");
  ASSERT_TRUE(OpenClipboard(other));
  SendMessage(e, EM_SETSEL, 0, 3);
  SendMessage(e, WM_CUT);  // cannot copy, so nothing is deleted
  EXPECT_EQ(GetWindowText(e), "abc");
  CloseClipboard();
  // A window destroyed with the clipboard open does not keep it.
  ASSERT_TRUE(OpenClipboard(other));
  DestroyWindow(other);
  EXPECT_TRUE(OpenClipboard(e));
  CloseClipboard();
}

TEST_F(Edit, PasswordTextNeverReachesTheClipboard) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_PASSWORD, "secret");
  EXPECT_EQ(SendMessage(e, EM_GETPASSWORDCHAR), '*');
  SendMessage(e, EM_SETSEL, 0, -1);
  SendMessage(e, WM_COPY);
  SendMessage(e, WM_CUT);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(GetWindowText(e), "secret");
}

TEST_F(Edit, ReadOnlyRefusesEditsButCopies) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_READONLY, "fixed");
  SetFocus(e);
  headless::TypeText("xy");
  headless::PressKey(VK_BACK);
  headless::RunUntilIdle();
  SendMessage(e, EM_SETSEL, 0, -1);
  SendMessage(e, WM_CUT);
  SendMessage(e, WM_PASTE);
  EXPECT_EQ(GetWindowText(e), "fixed");
  SendMessage(e, WM_COPY);
  OpenClipboard(0);
  EXPECT_EQ(GetClipboardText(), "fixed");
  CloseClipboard();
  SendMessage(e, EM_SETREADONLY, 0);
  SendMessage(e, WM_CHAR, 'z');
  EXPECT_EQ(GetWindowText(e), "z");
}

TEST_F(Edit, UpperCaseLeavesTrailBytesAlone) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_UPPERCASE);
  // 갵 is 0x81 0x61 in CP949: its trail byte is an 'a' that must not become 'A'.
  std::string odd = KO("갵");
  ASSERT_EQ(odd, "\x81\x61");
  Replace(e, "ab" + odd + "c");
  EXPECT_EQ(GetWindowText(e), "AB" + odd + "C");
}

TEST_F(Edit, NumberStyleRefusesOtherCharacters) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_NUMBER);
  for (char c : std::string("1a2-3")) SendMessage(e, WM_CHAR, static_cast<unsigned char>(c));
  EXPECT_EQ(GetWindowText(e), "123");
}

TEST_F(Edit, FocusNoticesAndCaret) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_AUTOHSCROLL, "abc");
  Watch({WM_COMMAND});
  SetFocus(e);
  EXPECT_EQ(GetCaretInfo().owner, e);
  SetFocus(top);
  EXPECT_EQ(GetCaretInfo().owner, 0u);
  EXPECT_MESSAGES((std::vector<Rec>{Command(top, e, EN_SETFOCUS), Command(top, e, EN_KILLFOCUS)}));
}

TEST_F(Edit, DestroyedEditAnswersZero) {
  HWND top = Top();
  HWND e = Make("EDIT", top, 1, ES_AUTOHSCROLL, "abc");
  DestroyWindow(e);
  DWORD a = 7, b = 7;
  EXPECT_EQ(SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b)), 0);
  EXPECT_EQ(a, 7u);  // nothing written
  for (UINT m : std::vector<UINT>{EM_GETLINECOUNT, EM_CANUNDO, EM_GETLIMITTEXT, WM_GETTEXTLENGTH, EM_SETSEL, WM_PASTE})
    EXPECT_EQ(SendMessage(e, m), 0) << m;
  EXPECT_EQ(GetWindowText(e), "");
}

}  // namespace
}  // namespace kv::win::testing
