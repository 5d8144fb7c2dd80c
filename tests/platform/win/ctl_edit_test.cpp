// EDIT: selection and caret over CP949 double-byte text, the limit under typing and pasting, line access,
// undo, the clipboard operations, read-only, password and case styles, notices, positions and margins,
// word moves, the edit's own scroll bars, scrolling messages and the wheel, the line limit without ES_AUTOVSCROLL,
// Enter in a multi-line edit of a dialog with and without ES_WANTRETURN, Tab and Esc there, and messages to a destroyed edit. Korean input through the input method is in ime_hangul_test.cpp.
// Pixels are looked at only for the margin; geometry uses the fixed test face (5 x 10 pixel cells).
#include "ctl_fixture.h"
#include "platform/sys/cp949.h"
#include "platform/win/backend.h"
#include "platform/win/dlg.h"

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
    if (static_cast<std::size_t>(start) >= words.size() + 2) {
      EXPECT_EQ(line.size() % 2, 0u) << "line " << i << " splits a character";
    }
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
  EXPECT_EQ(GetCaretInfo().owner, nullptr);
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

// Edits laid out with the test face: a byte is 5 pixels wide, a line 10 high, and the text starts at (1, 1)
// of the client (the formatting rectangle is the client less one pixel each side).
class EditGeometry : public CtlTest {
 protected:
  void SetUp() override {
    CtlTest::SetUp();
    font_ = gdi::CreateFont(-10, 0, 0, 0, 0, false, false, false, 0, 0, 0, 0, 0, gdi::kFakeFace);
  }
  void TearDown() override {
    ShutdownWindowSystem();
    gdi::DeleteObject(font_);
    CtlTest::TearDown();
  }
  HWND MakeEdit(HWND top, DWORD style, const std::string& text, int w = 120, int h = 24) {
    HWND e = Make("EDIT", top, 1, style, text.c_str(), 10, 10, w, h);
    SendMessage(e, WM_SETFONT, ToWParam(font_), 0);
    return e;
  }
  gdi::HFONT font_ = 0;
};

LRESULT PosFromChar(HWND e, std::size_t i) { return SendMessage(e, EM_POSFROMCHAR, i); }
LRESULT CharFromPos(HWND e, int x, int y) { return SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(x, y)); }

TEST_F(EditGeometry, PositionsAreByteOffsetsAndNeverInsideACharacter) {
  HWND top = Top(10, 10, 300, 200);
  // a b [한 한] [글 글] c: offsets 0 1 2 4 6, length 7.
  HWND e = MakeEdit(top, ES_AUTOHSCROLL, "ab" + KO("한글") + "c");
  struct {
    std::size_t offset;
    LRESULT want;
  } from[] = {{0, MAKELPARAM(1, 1)},   {2, MAKELPARAM(11, 1)}, {3, MAKELPARAM(11, 1)},  // 3 is inside 한
              {4, MAKELPARAM(21, 1)},  {6, MAKELPARAM(31, 1)}, {7, -1}, {100, -1}};     // the end has no character
  for (const auto& c : from) EXPECT_EQ(PosFromChar(e, c.offset), c.want) << c.offset;
  struct {
    int x, y;
    LRESULT want;
  } to[] = {{0, 5, MAKELPARAM(0, 0)},  {14, 5, MAKELPARAM(2, 0)},  // nearer the start of 한 than its end
            {18, 5, MAKELPARAM(4, 0)}, {100, 5, MAKELPARAM(7, 0)},  // past the text: its end
            {-1, 5, -1},               {10, 30, -1}};               // outside the client
  for (const auto& c : to) EXPECT_EQ(CharFromPos(e, c.x, c.y), c.want) << c.x << ", " << c.y;

  // Lines of a multi-line edit: the line is the high word; a line break is a character of its line.
  HWND m = Make("EDIT", top, 2, ES_MULTILINE, ("ab\r\n" + KO("가") + "z").c_str(), 10, 50, 120, 60);
  SendMessage(m, WM_SETFONT, ToWParam(font_), 0);
  EXPECT_EQ(PosFromChar(m, 2), MAKELPARAM(11, 1));
  EXPECT_EQ(PosFromChar(m, 5), MAKELPARAM(1, 11));
  EXPECT_EQ(PosFromChar(m, 6), MAKELPARAM(11, 11));
  EXPECT_EQ(CharFromPos(m, 8, 15), MAKELPARAM(6, 1));
  EXPECT_EQ(CharFromPos(m, 60, 5), MAKELPARAM(2, 0));
  EXPECT_EQ(CharFromPos(m, 60, 55), MAKELPARAM(7, 1));  // below the last line: the last line
}

TEST_F(EditGeometry, MarginsMoveTheTextAndItsHitTesting) {
  HWND top = Top(10, 10, 300, 200);
  HWND e = MakeEdit(top, ES_AUTOHSCROLL, "ab" + KO("한"));
  EXPECT_EQ(SendMessage(e, EM_GETMARGINS), 0);
  SendMessage(e, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(10, 20));
  EXPECT_EQ(SendMessage(e, EM_GETMARGINS), MAKELPARAM(10, 20));
  RECT r;
  SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r, (RECT{11, 1, 99, 23}));
  EXPECT_EQ(PosFromChar(e, 0), MAKELPARAM(11, 1));
  EXPECT_EQ(PosFromChar(e, 2), MAKELPARAM(21, 1));
  EXPECT_EQ(CharFromPos(e, 19, 5), MAKELPARAM(2, 0));
  EXPECT_EQ(CharFromPos(e, 3, 5), MAKELPARAM(0, 0));
  // The text is drawn from the margin on: nothing of it left of x = 11.
  UpdateWindow(top);
  gdi::Image img = headless::WindowImage(e);
  auto inkIn = [&](int x0, int x1) {
    int n = 0;
    for (int y = 1; y < 11; ++y)
      for (int x = x0; x < x1; ++x) n += img.At(x, y) != img.At(0, 0);
    return n;
  };
  EXPECT_EQ(inkIn(1, 11), 0);
  EXPECT_GT(inkIn(11, 16), 0);
  // A margin taken from the font is a third of its average character (5 pixels); only the flagged side changes.
  SendMessage(e, EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(EC_USEFONTINFO, 0));
  EXPECT_EQ(SendMessage(e, EM_GETMARGINS), MAKELPARAM(1, 20));
  // An explicit rectangle keeps the margins inside it.
  RECT set{5, 2, 80, 22};
  SendMessage(e, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&set));
  SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r, (RECT{6, 2, 60, 22}));
}

// The input brings a move at the pointer's own place with each press and release, as the desktop does. A
// click into an entry that selects what it holds as it takes the focus (the dialogs' number, date and file
// name entries) keeps it selected, so what is typed replaces it (the release's move at the click's place
// made it a selection from the start to the click, and typing left the rest); a drag still selects.
TEST_F(EditGeometry, AClickKeepsTheSelectionMadeOnFocusAndADragSelects) {
  HWND top = Top(10, 10, 300, 200);
  HWND e = MakeEdit(top, ES_AUTOHSCROLL, "kor.ntx");
  auto at = [&](int x) {
    POINT p{x, 5};
    ClientToScreen(e, p);
    return p;
  };
  auto press = [&](bool down, POINT p) {
    InjectMouseMove(p);
    InjectMouseButton(MouseButton::Left, down, p);
  };
  // The click at the middle (byte 3): the focus first, the selection the parent posts on it, then the release.
  press(true, at(16));
  headless::RunUntilIdle();
  ASSERT_EQ(GetFocus(), e);
  PostMessage(e, EM_SETSEL, 0, -1);
  headless::RunUntilIdle();
  press(false, at(16));
  headless::RunUntilIdle();
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 7}));
  headless::TypeText("k.ntx");
  headless::RunUntilIdle();
  EXPECT_EQ(GetWindowText(e), "k.ntx");
  // Pressed at byte 1, dragged to byte 4 and released there: bytes 1 to 4.
  press(true, at(6));
  InjectMouseMove(at(21));
  press(false, at(21));
  headless::RunUntilIdle();
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{1, 4}));
}

// Ctrl held with an optional Shift around one arrow key.
void CtrlKey(int vk, bool shift = false) {
  InjectKey(VK_CONTROL, true);
  if (shift) InjectKey(VK_SHIFT, true);
  headless::PressKey(vk);
  if (shift) InjectKey(VK_SHIFT, false);
  InjectKey(VK_CONTROL, false);
  headless::RunUntilIdle();
}

TEST_F(Edit, CtrlArrowsMoveByWordsWithHangulAsWordCharacters) {
  HWND top = Top();
  // a b _ [한] [글] x _ _ c d: words start at 0, 3 and 10; the text ends at 12.
  HWND e = Make("EDIT", top, 1, ES_AUTOHSCROLL, ("ab " + KO("한글") + "x  cd").c_str());
  SetFocus(e);
  struct {
    std::size_t from;
    int vk;
    DWORD to;
  } moves[] = {{0, VK_RIGHT, 3},  {3, VK_RIGHT, 10}, {10, VK_RIGHT, 12}, {12, VK_RIGHT, 12}, {5, VK_RIGHT, 10},
               {12, VK_LEFT, 10}, {10, VK_LEFT, 3},  {3, VK_LEFT, 0},    {0, VK_LEFT, 0},    {5, VK_LEFT, 3},
               {9, VK_LEFT, 3}};
  for (const auto& m : moves) {
    SendMessage(e, EM_SETSEL, m.from, m.from);
    CtrlKey(m.vk);
    EXPECT_EQ(Sel(e), std::make_pair(m.to, m.to)) << m.from << (m.vk == VK_LEFT ? " left" : " right");
  }
  // Shift extends the selection word by word, from where it started.
  SendMessage(e, EM_SETSEL, 0, 0);
  CtrlKey(VK_RIGHT, true);
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{3}));
  CtrlKey(VK_RIGHT, true);
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{10}));
  CtrlKey(VK_LEFT, true);
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{3}));

  // A password is one word: the caret does not stop at its blanks, and a double click takes all of it.
  HWND pw = Make("EDIT", top, 3, ES_PASSWORD, "ab cd ef", 10, 100, 120, 24);
  SetFocus(pw);
  SendMessage(pw, EM_SETSEL, 4, 4);
  CtrlKey(VK_RIGHT);
  EXPECT_EQ(Sel(pw), std::make_pair(DWORD{8}, DWORD{8}));
  CtrlKey(VK_LEFT);
  EXPECT_EQ(Sel(pw), std::make_pair(DWORD{0}, DWORD{0}));
  POINT mid = Center(pw);
  ClientToScreen(pw, mid);
  headless::DoubleClick(mid);
  headless::RunUntilIdle();
  EXPECT_EQ(Sel(pw), std::make_pair(DWORD{0}, DWORD{8}));

  // At the ends of a line the moves go on to the next or previous line.
  HWND m = Make("EDIT", top, 2, ES_MULTILINE, ("ab\r\n" + KO("가")).c_str(), 10, 40, 120, 60);
  SetFocus(m);
  SendMessage(m, EM_SETSEL, 2, 2);
  CtrlKey(VK_RIGHT);
  EXPECT_EQ(Sel(m), std::make_pair(DWORD{4}, DWORD{4}));
  CtrlKey(VK_RIGHT);
  EXPECT_EQ(Sel(m), std::make_pair(DWORD{6}, DWORD{6}));
  CtrlKey(VK_LEFT);
  CtrlKey(VK_LEFT);
  EXPECT_EQ(Sel(m), std::make_pair(DWORD{2}, DWORD{2}));
}

std::string NumberedLines(int n) {
  std::string t;
  for (int i = 0; i < n; ++i) t += (i ? "\r\nL" : "L") + std::to_string(i);
  return t;
}

TEST_F(EditGeometry, VerticalScrollBarFollowsTheFirstLineAndScrollsIt) {
  HWND top = Top(10, 10, 300, 200);
  // Twelve lines, five in view (52 - 2 pixels): first lines 0 to 7.
  HWND e = MakeEdit(top, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, NumberedLines(12), 120, 52);
  int lo = -1, hi = -1;
  ASSERT_TRUE(GetScrollRange(e, SB_VERT, &lo, &hi));
  EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(0, 7));
  Watch({WM_COMMAND});
  struct {
    WPARAM code;
    int thumb, first;
    bool notice;
  } steps[] = {
      {SB_LINEDOWN, 0, 1, true},       {SB_PAGEDOWN, 0, 6, true},   {SB_PAGEDOWN, 0, 7, true},
      {SB_LINEDOWN, 0, 7, false},      {SB_LINEUP, 0, 6, true},     {SB_THUMBTRACK, 3, 3, false},
      {SB_THUMBPOSITION, 2, 2, true},  {SB_TOP, 0, 0, true},        {SB_BOTTOM, 0, 7, true},
      {SB_ENDSCROLL, 0, 7, false},
  };
  std::vector<Rec> want;
  for (const auto& s : steps) {
    SendMessage(e, WM_VSCROLL, MAKEWPARAM(static_cast<int>(s.code), s.thumb), 0);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE), s.first) << s.code;
    EXPECT_EQ(GetScrollPos(e, SB_VERT), s.first) << s.code;
    if (s.notice) want.push_back(Command(top, e, EN_VSCROLL));
  }
  EXPECT_MESSAGES(want);
  EXPECT_EQ(PosFromChar(e, 0), MAKELPARAM(1, -69));  // line 0 is seven lines above the view

  // A press on the bar's lower arrow scrolls one line.
  SendMessage(e, WM_VSCROLL, SB_TOP);
  RECT wr;
  GetWindowRect(e, wr);
  headless::Click(POINT{wr.right - 3, wr.bottom - 3});
  headless::RunUntilIdle();
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE), 1);

  // EM_LINESCROLL and EM_SCROLL move it too, within the same limits.
  EXPECT_EQ(SendMessage(e, EM_LINESCROLL, 0, 3), 1);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 4);
  SendMessage(e, EM_LINESCROLL, 0, -10);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 0);
  SendMessage(e, EM_LINESCROLL, 0x7FFFFFFF, 0x7FFFFFFF);  // no overflow: just the ends
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 7);
  SendMessage(e, EM_LINESCROLL, 0, -0x7FFFFFFF);
  EXPECT_EQ(SendMessage(e, EM_SCROLL, SB_PAGEDOWN), MAKELPARAM(5, 1));
  EXPECT_EQ(SendMessage(e, EM_SCROLL, SB_PAGEDOWN), MAKELPARAM(2, 1));
  EXPECT_EQ(SendMessage(e, EM_SCROLL, SB_LINEDOWN), MAKELPARAM(0, 1));
  EXPECT_EQ(SendMessage(e, EM_SCROLL, SB_LINEUP), MAKELPARAM(-1, 1));
  EXPECT_EQ(SendMessage(e, EM_SCROLL, SB_TOP), 0);  // not a code EM_SCROLL takes
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 6);

  // The wheel: three lines a notch, towards the top for a forward turn, within the same limits.
  SendMessage(e, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE), 3);
  SendMessage(e, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<std::uint16_t>(-2 * WHEEL_DELTA)), 0);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE), 7);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 7);

  // Following the caret moves the bar without a notice; a shorter text brings the range down.
  Watch({WM_COMMAND});
  SendMessage(e, EM_SETSEL, 0, 0);
  SendMessage(e, EM_SCROLLCARET);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 0);
  SetWindowText(e, NumberedLines(7));
  ASSERT_TRUE(GetScrollRange(e, SB_VERT, &lo, &hi));
  EXPECT_EQ(hi, 2);
  SendMessage(e, EM_SETSEL, 100, 100);
  SendMessage(e, EM_SCROLLCARET);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 2);
  for (const Rec& r : R().log) EXPECT_NE(HIWORD(r.w), EN_VSCROLL);

  // A single-line edit does not scroll by lines.
  HWND one = MakeEdit(top, ES_AUTOHSCROLL, "x");
  EXPECT_EQ(SendMessage(one, EM_LINESCROLL, 0, 1), 0);
  EXPECT_EQ(SendMessage(one, EM_SCROLL, SB_LINEDOWN), 0);
}

TEST_F(EditGeometry, HorizontalScrollBarFollowsTheOffset) {
  HWND top = Top(10, 10, 300, 200);
  // One line of 40 bytes (200 pixels) in 118 pixels of view: offsets 0 to 82.
  HWND e = MakeEdit(top, ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL, std::string(40, 'x'), 120, 40);
  int lo = -1, hi = -1;
  ASSERT_TRUE(GetScrollRange(e, SB_HORZ, &lo, &hi));
  EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(0, 82));
  Watch({WM_COMMAND});
  SendMessage(e, WM_HSCROLL, SB_LINERIGHT);
  EXPECT_EQ(GetScrollPos(e, SB_HORZ), 5);  // one average character
  EXPECT_EQ(GET_X_LPARAM(PosFromChar(e, 0)), -4);
  SendMessage(e, WM_HSCROLL, SB_PAGERIGHT);
  EXPECT_EQ(GetScrollPos(e, SB_HORZ), 82);
  SendMessage(e, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 30));
  EXPECT_EQ(GetScrollPos(e, SB_HORZ), 30);
  SendMessage(e, WM_HSCROLL, SB_LEFT);
  EXPECT_EQ(SendMessage(e, EM_LINESCROLL, 2, 0), 1);  // two characters
  EXPECT_EQ(GetScrollPos(e, SB_HORZ), 10);
  EXPECT_MESSAGES(std::vector<Rec>(5, Command(top, e, EN_HSCROLL)));
  // The caret at the end brings the text into view and the bar along.
  SendMessage(e, EM_SETSEL, 40, 40);
  SendMessage(e, EM_SCROLLCARET);
  EXPECT_GT(GetScrollPos(e, SB_HORZ), 82);
  EXPECT_EQ(GetScrollPos(e, SB_HORZ), GET_X_LPARAM(PosFromChar(e, 0)) * -1 + 1);
}

TEST_F(EditGeometry, WithoutAutoVScrollInputStopsAtTheLinesShown) {
  HWND top = Top(10, 10, 300, 200);
  // Three lines in view (32 - 2 pixels).
  HWND fixed = MakeEdit(top, ES_MULTILINE | ES_WANTRETURN, "", 120, 32);
  HWND grows = MakeEdit(top, ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, "", 120, 32);
  Watch({WM_COMMAND});
  for (HWND e : {fixed, grows})
    for (char c : std::string("a\rb\rc\rd")) SendMessage(e, WM_CHAR, static_cast<unsigned char>(c));
  EXPECT_EQ(GetWindowText(fixed), "a\r\nb\r\ncd");
  EXPECT_EQ(GetWindowText(grows), "a\r\nb\r\nc\r\nd");
  int maxText = 0;
  for (const Rec& r : R().log) maxText += r.l == ToLParam(fixed) && HIWORD(r.w) == EN_MAXTEXT;
  EXPECT_EQ(maxText, 1);
  // A replacement keeps the head that fits, never half a line break or half a character.
  SetWindowText(fixed, "");
  Replace(fixed, "1\r\n2\r\n3" + KO("셋") + "\r\n4");
  EXPECT_EQ(GetWindowText(fixed), "1\r\n2\r\n3" + KO("셋"));
  // WM_SETTEXT is not input: it may hold more lines than are shown, and the text can still be edited.
  SetWindowText(fixed, "1\r\n2\r\n3\r\n4\r\n5");
  SendMessage(fixed, EM_SETSEL, 0, 0);
  SendMessage(fixed, WM_CHAR, 'z');
  EXPECT_EQ(GetWindowText(fixed), "z1\r\n2\r\n3\r\n4\r\n5");
  SendMessage(fixed, WM_CHAR, '\r');
  EXPECT_EQ(GetWindowText(fixed), "z1\r\n2\r\n3\r\n4\r\n5");
}

std::string& TextAtOk() {
  static std::string text;
  return text;
}
LRESULT OkEndsProc(HWND dlg, UINT msg, WPARAM w, LPARAM) {
  if (msg == WM_INITDIALOG) return 1;
  if (msg == WM_COMMAND && LOWORD(w) == IDOK) {
    TextAtOk() = GetWindowText(GetDlgItem(dlg, 101));
    EndDialog(dlg, 100);
    return 1;
  }
  return 0;
}

TEST_F(Edit, EnterInADialogGoesToTheDefaultButtonUnlessTheEditWantsReturn) {
  struct {
    DWORD style;
    LRESULT result;
    std::string text;
  } cases[] = {
      {ES_MULTILINE, 100, "ab"},                     // the default button's command ended the dialog
      {ES_MULTILINE | ES_WANTRETURN, 5, "ab\r\n"},   // a line break; the script ended the dialog
      {ES_AUTOHSCROLL, 100, "ab"},                   // a single-line edit never takes Enter
  };
  for (const auto& c : cases) {
    DlgTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.cx = 200;
    t.cy = 100;
    t.items = {{"EDIT", "ab", 101, WS_CHILD | WS_VISIBLE | WS_TABSTOP | c.style, 0, 5, 5, 100, 40, 0, {}},
               {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 5, 60, 40, 14, 0, {}}};
    std::string text;
    HWND dlg = 0;
    int step = 0;
    headless::OnIdle([&] {
      if (step == 0) {
        dlg = GetActiveWindow();
        HWND e = GetDlgItem(dlg, 101);
        SendMessage(e, EM_SETSEL, 2, 2);
        headless::PressKey(VK_RETURN);
      } else if (step == 1) {
        text = GetWindowText(GetDlgItem(dlg, 101));
        EndDialog(dlg, 5);
      } else {
        return false;
      }
      ++step;
      return true;
    });
    EXPECT_EQ(DialogBoxIndirectParam(t, 0, OkEndsProc, 0), c.result) << c.style;
    EXPECT_EQ(c.result == 5 ? text : TextAtOk(), c.text) << c.style;
    headless::ClearIdleScripts();
  }
}

LRESULT EndsWithCommandProc(HWND dlg, UINT msg, WPARAM w, LPARAM) {
  if (msg == WM_INITDIALOG) return 1;
  if (msg == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(w));
    return 1;
  }
  return 0;
}

// A multi-line edit takes every key of its dialog, yet Tab and Shift+Tab still move between the controls,
// Ctrl+Tab types a tab, and Esc is the dialog's Cancel.
TEST_F(Edit, TabAndEscInADialogsMultiLineEdit) {
  DlgTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  t.cx = 200;
  t.cy = 100;
  t.items = {{"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 50, 60, 40, 14, 0, {}},
             {"EDIT", "ab", 101, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE, 0, 5, 5, 100, 40, 0, {}},
             {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 5, 60, 40, 14, 0, {}}};
  HWND dlg = 0, edit = 0;
  std::vector<int> focus;  // the id of the focused control after each Tab
  std::string text;
  int step = 0;
  headless::OnIdle([&] {
    switch (step++) {
      case 0:
        dlg = GetActiveWindow();
        edit = GetDlgItem(dlg, 101);
        SendMessage(dlg, WM_NEXTDLGCTL, ToWParam(edit), 1);
        SendMessage(edit, EM_SETSEL, 2, 2);
        headless::PressKey(VK_TAB);
        return true;
      case 1:
        focus.push_back(GetDlgCtrlID(GetFocus()));
        SendMessage(dlg, WM_NEXTDLGCTL, ToWParam(edit), 1);
        headless::PressKeyWith(VK_SHIFT, VK_TAB);
        return true;
      case 2:
        focus.push_back(GetDlgCtrlID(GetFocus()));
        SendMessage(dlg, WM_NEXTDLGCTL, ToWParam(edit), 1);
        SendMessage(edit, EM_SETSEL, 2, 2);
        headless::PressKeyWith(VK_CONTROL, VK_TAB);
        return true;
      case 3:
        text = GetWindowText(edit);
        headless::PressKey(VK_ESCAPE);
        return true;
      default: return false;
    }
  });
  EXPECT_EQ(DialogBoxIndirectParam(t, 0, EndsWithCommandProc, 0), IDCANCEL);
  ASSERT_EQ(focus.size(), 2u);
  EXPECT_EQ(focus[0], IDOK);
  EXPECT_EQ(focus[1], IDCANCEL);
  EXPECT_EQ(text, "ab\t");
  headless::ClearIdleScripts();
}

}  // namespace
}  // namespace kv::win::testing
