// The entry field on the headless window system: the double-byte rules (moves, deletions, overwrites, the
// full field), Hangul typed through the input method (g k s r n r gives 한국, odd widths never split a
// syllable, a syllable in progress survives leaving the field), the caret of each mode, the clipboard with
// its refusals and alerts, spinner limits and date steps.
#include <gtest/gtest.h>

#include "controls/kv_han.h"
#include "controls/kvget.h"
#include "controls/wndhelpers.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/cp949.h"
#include "platform/win/clipboard.h"
#include "platform/win/controls.h"
#include "platform/win/headless.h"
#include "platform/win/ime_imm.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
#include "source/classes/dialog.h"
#include "source/classes/font.h"
#include "source/classes/natives.h"
#include "source/classes/window.h"

namespace kv::controls {
namespace {

using sys::KO;
using xbase::Value;
using namespace kv::win;

// Each test gets a shown, active 300 x 200 parent, with the get module reset at both ends, message
// boxes cleared, and mm/dd/yy dates without century. Field adds one field per row and keeps its
// variable in vars_, so tests can read what the field assigned.
class EntryFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Install(640, 480);
    RegisterControlClasses();
    ResetGetModule();
    script::ResetMessageBoxes();
    // Counted before the parent exists, so TearDown's comparison covers the parent and every
    // field.
    start_ = gdi::LiveObjectCount();
    classes::TWindow::Args a;
    a.nTop = 0, a.nLeft = 0, a.nBottom = 199, a.nRight = 299, a.lPixel = true;
    parent_ = classes::TWindow::New(a);
    ShowWindow(parent_->hWnd, SW_SHOW);
    SetActiveWindow(parent_->hWnd);
    xbase::SetDateFormat("mm/dd/yy");
    xbase::Settings().century = false;
  }
  void TearDown() override {
    headless::ClearIdleScripts();
    ShutdownWindowSystem();
    classes::ResetWindowModule();
    classes::ResetFontCache();
    ResetGetModule();
    EXPECT_EQ(gdi::LiveObjectCount(), start_) << "drawing objects leaked";
  }
  // A field over vars_[i] at row i, focused when asked.
  std::shared_ptr<TGet> Field(const Value& v, const std::string& pict = "", bool focus = true, bool password = false) {
    // i is taken before the push, so field i's variable is vars_[i] and its row is i * 24 + 4 (4,
    // 28, 52), leaving 4 pixels between the 20-pixel fields.
    size_t i = vars_.size();
    vars_.push_back(std::make_shared<Value>(v));
    auto holder = vars_.back();
    TGet::Args a;
    a.nRow = static_cast<int>(i) * 24 + 4, a.nCol = 4, a.nWidth = 200, a.nHeight = 20, a.lPixel = true;
    a.oWnd = parent_;
    a.cPict = pict;
    a.lPassword = password;
    // The block assigns when it is given a value and otherwise returns the held value; it captures
    // the holder by shared_ptr, so it keeps the holder alive on its own.
    a.bSetGet = [holder](const Value* p) { return p ? (*holder = *p) : *holder; };
    auto g = TGet::New(a);
    if (focus) {
      SetFocus(g->hWnd);
      // Runs the focus messages so the field is ready for keys.
      headless::RunUntilIdle();
    }
    return g;
  }
  // Zero-based start and end of the selection; oGet.Pos, by contrast, counts from 1.
  std::pair<int, int> Sel(const std::shared_ptr<TGet>& g) { return g->GetSelPos(); }
  classes::PWindow parent_;
  std::vector<std::shared_ptr<Value>> vars_;
  xbase::ScopedSettings restore_;
  long start_ = 0;
};

// With left set, the call asks about the character that ends at pos, otherwise about the one that
// starts there. Pos 2 from the left is the first syllable and from the right the second; pos 8
// from the right is past the end and answers false.
TEST_F(EntryFieldTest, DoubleByteRecognitionAndTheCharacterBesideTheCursor) {
  std::string t = KO("한국") + "ab" + KO("글");  // bytes 0-1, 2-3 Hangul, 4 a, 5 b, 6-7 Hangul
  struct Case {
    bool left;
    int pos;
    bool kor;
  } cases[] = {{true, 0, false}, {true, 2, true},  {true, 4, true}, {true, 5, false}, {true, 6, false},
               {true, 8, true},  {false, 0, true}, {false, 2, true}, {false, 4, false}, {false, 6, true},
               {false, 8, false}};
  for (const Case& c : cases) EXPECT_EQ(KV_REKOREA(c.left, c.pos, c.pos, t), c.kor) << c.left << " " << c.pos;
  EXPECT_TRUE(KV_TESTKOR(KO("가")));
  EXPECT_FALSE(KV_TESTKOR("ab"));
  EXPECT_FALSE(KV_TESTKOR("\xB0"));         // a lone lead byte
  EXPECT_FALSE(KV_TESTKOR("\xB0\x20"));     // a blank is no trail byte
  EXPECT_TRUE(KV_TESTKOR("\x81\x41"));      // an extended syllable with a letter as its trail byte
}

TEST_F(EntryFieldTest, MovesAndDeletionsTakeWholeCharacters) {
  auto g = Field(Value::Char(KO("한국") + "  "));
  // End lands at 4, after the text and before the two trailing blanks.
  headless::PressKey(VK_END);
  headless::RunUntilIdle();
  EXPECT_EQ(Sel(g), std::make_pair(4, 4));
  headless::PressKey(VK_LEFT);
  headless::RunUntilIdle();
  EXPECT_EQ(Sel(g), std::make_pair(2, 2)) << "one press over one syllable";
  // Backspace at 2 removes bytes 0-1 together, and the text shifts left, padded with blanks to
  // keep 6 bytes.
  headless::PressKey(VK_BACK);
  headless::RunUntilIdle();
  EXPECT_EQ(g->oGet.Buffer, KO("국") + "    ") << "Backspace takes the whole first syllable";
  EXPECT_EQ(Sel(g), std::make_pair(0, 0));
  // Delete at 0 takes both bytes of 국, leaving only blanks.
  headless::PressKey(VK_DELETE);
  headless::RunUntilIdle();
  EXPECT_EQ(g->oGet.Buffer, std::string(6, ' '));
}

TEST_F(EntryFieldTest, OverwritingAHangulSyllableBlanksItsSecondByte) {
  auto g = Field(Value::Char(KO("한국")));
  // Overwrite mode, so a typed letter replaces text rather than inserting it.
  ASSERT_FALSE(GETINSERTMODE());
  headless::TypeText("A");
  headless::RunUntilIdle();
  // The letter takes the syllable's first byte and its second byte becomes a blank, keeping 국
  // whole and the buffer 4 bytes long.
  EXPECT_EQ(g->oGet.Buffer, "A " + KO("국"));
  EXPECT_EQ(g->oGet.Pos, 2) << "the cursor after the new character";
}

TEST_F(EntryFieldTest, AFullFieldNeverLeavesTheCursorInsideACharacter) {
  // A second field for the focus to move to when g fills up. It is made first, so its variable is
  // vars_[0] and g's is vars_[1].
  auto next = Field(Value::Char("zz"), "", false);
  auto g = Field(Value::Char("ab  "));
  // Pos 3 counts from 1, so it is the third byte, where the two-byte syllable just fits into the
  // last two places.
  g->oGet.Pos = 3;
  SendMessage(g->hWnd, WM_IME_CHAR, (0xC7 << 8) | 0xD1, 0);  // 한 fills the last two places
  headless::RunUntilIdle();
  EXPECT_EQ(g->oGet.Buffer, "ab" + KO("한"));
  EXPECT_EQ(g->oGet.Pos, 3) << "before the syllable, not between its bytes";
  EXPECT_EQ(GetFocus(), g->hWnd);
  headless::TypeText("xy");  // the field is full: nothing goes in place of the syllable
  headless::RunUntilIdle();
  EXPECT_EQ(g->oGet.Buffer, "ab" + KO("한"));
  // Left moves to Pos 2, the "b"; x overwrites it, y overwrites the syllable's first byte, and the
  // syllable's second byte is blanked.
  headless::PressKey(VK_LEFT);  // moved onto the "b", the user types over it and the syllable after it
  headless::TypeText("xy");
  headless::RunUntilIdle();
  EXPECT_EQ(g->oGet.Buffer, "axy ") << "the syllable typed over goes whole";
  // z fills the fourth byte; a full field passes the focus on, which assigns its text to the
  // variable.
  headless::TypeText("z");  // the last place filled: the next control takes over
  headless::RunUntilIdle();
  EXPECT_EQ(vars_[1]->Str(), "axyz") << "assigned as the field was left";
  EXPECT_EQ(GetFocus(), next->hWnd);
}

// A character typed after the text fills its field is refused, whatever the script of the text before it:
// the last syllable is never dropped to make room, nor split. Typed as raw double-byte characters, through
// the input method in Hangul mode, in insert and in overwrite mode. A field of 12 bytes.
TEST_F(EntryFieldTest, AFullFieldRefusesTheNextCharacterWhateverItsScript) {
  // Six syllables make 12 bytes, exactly the 12-byte field made below from "x" and 11 blanks.
  const std::string full = KO("바나다라마가");
  struct Case {
    const char* name;
    std::string fill;    // typed into the field (CP949 bytes, as WM_CHAR; with "ime:" first the keys typed in
                         // Hangul mode, the mode switched back after them)
    bool insert;
    std::function<void(TGet&)> more;  // what is typed after it
    std::string buffer;  // the field's text afterwards
    bool refused;        // a refusal beeps
  } cases[] = {
      {"Korean, then A (insert)", full, true, [](TGet&) { headless::TypeText("A"); }, full, true},
      {"Korean, then A (overwrite)", full, false, [](TGet&) { headless::TypeText("A"); }, full, true},
      {"Korean, then a syllable", full, true, [](TGet&) { headless::TypeChars(KO("하")); }, full, true},
      {"Korean, then a blank", full, true, [](TGet&) { headless::TypeText(" "); }, full, true},
      {"Korean, then Hangul keys", full, true,
       [](TGet& g) {
         g.Kv_Han();
         headless::TypeText("gks");
       },
       full, true},
      {"Korean through the input method, then A", "ime:qkskekfkakrk", false, [](TGet&) { headless::TypeText("A"); },
       full, true},
      {"Korean through the input method, then A (insert)", "ime:qkskekfkakrk", true,
       [](TGet&) { headless::TypeText("A"); }, full, true},
      {"Korean, End, then A", full, true,
       [](TGet&) {
         headless::PressKey(VK_END);
         headless::TypeText("A");
       },
       full, true},
      {"ASCII ending in a syllable, then A", "abcdefghij" + KO("가"), false, [](TGet&) { headless::TypeText("A"); },
       "abcdefghij" + KO("가"), true},
      {"a syllable with one place left", "abcdefghijk", true, [](TGet&) { headless::TypeChars(KO("하")); },
       "abcdefghijkx", true},
      // Moved onto a syllable, the user types over it: the letter and a blank in its place.
      {"Korean, Left, then A (overwrite)", full, false,
       [](TGet&) {
         headless::PressKey(VK_LEFT);
         headless::TypeText("A");
       },
       KO("바나다라") + "A " + KO("가"), false},
      // Room made again: Backspace from the end takes the last syllable whole, and a letter goes in its place.
      {"Korean, End, Backspace, then A", full, true,
       [](TGet&) {
         headless::PressKey(VK_END);
         headless::PressKey(VK_BACK);
         headless::TypeText("A");
       },
       KO("바나다라마") + "A ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the fields are made, and reset to overwrite after the loop.
    SETINSERTMODE(c.insert);
    // Made first and left unfocused; it takes the focus at the end of the case, which makes g
    // commit.
    auto other = Field(Value::Char("x"), "", false);
    auto g = Field(Value::Char("x" + std::string(11, ' ')));
    // The keys after "ime:" go through the input method in Hangul mode; any other fill is sent as
    // raw characters.
    if (c.fill.starts_with("ime:")) {
      g->Kv_Han();
      headless::TypeText(c.fill.substr(4));
      headless::RunUntilIdle();
      g->Kv_Eng();  // the last syllable is finished as the mode changes
    } else {
      headless::TypeChars(c.fill);
    }
    headless::RunUntilIdle();
    // ASSERT stops the case here, because the later steps assume the keys still reach g.
    ASSERT_EQ(GetFocus(), g->hWnd) << "a text ending in a syllable keeps the field";
    EXPECT_EQ(g->cText(), g->oGet.Buffer) << "the field shows what it holds";
    // Counted just before more runs, so only the beeps from its keys decide refused.
    const int beeps = script::BeepCount();
    c.more(*g);
    headless::RunUntilIdle();
    EXPECT_EQ(g->oGet.Buffer, c.buffer);
    EXPECT_EQ(g->cText(), c.buffer) << "the field shows what it holds";
    EXPECT_EQ(script::BeepCount() > beeps, c.refused) << "a refusal is heard";
    SetFocus(other->hWnd);  // leaving commits (and ends any syllable in progress)
    headless::RunUntilIdle();
    // g was made after other, so its variable is the last one.
    EXPECT_EQ(vars_.back()->Str(), c.buffer);
    // Back to alphanumeric mode, so the next case's fields do not start in Hangul.
    g->Kv_Eng();
    other->End();
    g->End();
  }
  SETINSERTMODE(false);
}

// The keys g k s r n r make two syllables, four bytes. Width 6 leaves two blanks, width 5 one, and
// width 3 keeps only the first syllable and a blank; a third syllable with one place left is
// refused whole.
TEST_F(EntryFieldTest, HangulTypedThroughTheInputMethodBecomesCp949Text) {
  struct Case {
    int width;
    const char* keys;
    std::string value;
  } cases[] = {
      {6, "gksrnr", KO("한국") + "  "},
      {5, "gksrnr", KO("한국") + " "},
      {5, "gksrnrdj", KO("한국") + " "},  // a third syllable has one place: it is refused whole
      {3, "gksrnr", KO("한") + " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + std::string(" in ") + std::to_string(c.width));
    auto other = Field(Value::Char("x"), "", false);
    auto g = Field(Value::Char(std::string(static_cast<size_t>(c.width), ' ')));
    g->Kv_Han();
    EXPECT_EQ(KV_ISHAN32(g->hWnd), 1);
    headless::TypeText(c.keys);
    headless::RunUntilIdle();
    // Moving the focus ends the syllable still in composition and assigns the field.
    SetFocus(other->hWnd);  // leaving commits the syllable in progress
    headless::RunUntilIdle();
    EXPECT_EQ(vars_[vars_.size() - 1]->Str(), c.value);
    g->Kv_Eng();
    other->End();
    g->End();
  }
}

// Caret widths per mode are 1 in overwrite, 3 in insert, 6 in Hangul overwrite and 12 in Hangul
// insert; both the field's answer and the system caret are checked.
TEST_F(EntryFieldTest, TheCaretShowsInputAndTypingModes) {
  auto g = Field(Value::Char("abc"));
  struct Step {
    const char* what;
    std::function<void()> act;
    int width;
  } steps[] = {
      {"overwrite, alphanumeric", [] {}, 1},
      {"Shift+Space: Hangul", [] { headless::PressKeyWith(VK_SHIFT, VK_SPACE); }, 6},
      {"Shift+Space: back", [] { headless::PressKeyWith(VK_SHIFT, VK_SPACE); }, 1},
      {"Insert", [] { headless::PressKey(VK_INSERT); }, 3},
      {"Shift+Space in insert mode", [] { headless::PressKeyWith(VK_SHIFT, VK_SPACE); }, 12},
      {"and back", [] { headless::PressKeyWith(VK_SHIFT, VK_SPACE); }, 3},
  };
  for (const Step& s : steps) {
    s.act();
    headless::RunUntilIdle();
    EXPECT_EQ(g->CaretWidth(), s.width) << s.what;
    EXPECT_EQ(GetCaretInfo().width, s.width) << s.what;
  }
  EXPECT_EQ(g->oGet.Buffer, "abc") << "Shift+Space types nothing";
}

TEST_F(EntryFieldTest, AutoClearIsOffUnlessAsked) {
  auto g = Field(Value::Char("abc"));
  // Without auto-clear, typing from the start overwrites only "a" and keeps "bc"; SETAUTOCLEAR()
  // answers false.
  headless::TypeText("x");
  headless::RunUntilIdle();
  EXPECT_EQ(g->oGet.Buffer, "xbc");
  EXPECT_FALSE(SETAUTOCLEAR());
  // A picture refuses a character: a beep, nothing typed.
  auto n = Field(Value::FieldNum(5, 3, 0), "999");
  int beeps = script::BeepCount();
  headless::TypeText("q");
  headless::RunUntilIdle();
  EXPECT_EQ(script::BeepCount(), beeps + 1);
  // The 5 is shown right-aligned in the 3-wide picture, untouched by the refused q.
  EXPECT_EQ(n->oGet.Buffer, "  5");
}

TEST_F(EntryFieldTest, ClipboardRefusalsAndAlerts) {
  // On an lPassword field, Copy and Cut both answer false, and neither the buffer nor the
  // clipboard's earlier "before" changes.
  auto pw = Field(Value::Char("secret"), "", true, true);
  OpenClipboard(HWND{});
  EmptyClipboard();
  SetClipboardText("before");
  CloseClipboard();
  pw->SelectAll();
  EXPECT_FALSE(pw->Copy()) << "a password is never copied";
  EXPECT_FALSE(pw->Cut());
  EXPECT_EQ(pw->oGet.Buffer, "secret");
  OpenClipboard(HWND{});
  EXPECT_EQ(GetClipboardText().value_or(""), "before");
  CloseClipboard();

  auto ro = Field(Value::Char("fixed"), "", true);
  // A read-only field refuses Cut with one alert that names the reason.
  ro->lReadOnly = true;
  ro->SelectAll();
  EXPECT_FALSE(ro->Cut());
  auto boxes = script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The get is read only!");
  EXPECT_EQ(boxes[0].caption, "Can't cut");

  auto g = Field(Value::Char("hello"));
  OpenClipboard(HWND{});  // another holder keeps it open
  SendMessage(g->hWnd, EM_SETSEL, 0, 2);
  EXPECT_FALSE(g->Copy());
  // Both calls fail while the clipboard is held, leaving two alerts, with the Korean one taken
  // first.
  EXPECT_FALSE(g->Paste());
  CloseClipboard();
  boxes = script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, KO("클립보드를 사용할수 없습니다."));
  EXPECT_EQ(boxes[1].text, "The clipboard is not available!");
  SetFocus(g->hWnd);
  headless::RunUntilIdle();
  SendMessage(g->hWnd, EM_SETSEL, 0, 2);
  EXPECT_TRUE(g->Copy());
  OpenClipboard(HWND{});
  // The 0-2 selection of "hello" copies "he".
  EXPECT_EQ(GetClipboardText().value_or(""), "he");
  CloseClipboard();
}

TEST_F(EntryFieldTest, ThePopupOffersWhatTheFieldAllows) {
  auto g = Field(Value::Char("hello"));
  // Queues an Escape key press for the next idle time, which closes the popup that RButtonDown
  // opens.
  auto escape = [] {
    headless::OnIdle([] {
      headless::PressKey(VK_ESCAPE);
      return true;
    });
  };
  SendMessage(g->hWnd, EM_SETSEL, 0, 2);
  escape();
  g->RButtonDown(10, 10, 0);
  headless::ClearIdleScripts();
  // Each item is its label and whether it is enabled; with "he" selected, Cut, Copy, Delete and
  // Select All are on and Undo is off.
  std::vector<std::pair<std::string, bool>> want = {{KO("원래로 (&U)"), false}, {KO("자르기 (&T)"), true},
                                                   {KO("복사하기(&C)"), true},  {KO("붙이기(&V)"), false},
                                                   {KO("삭제(&D)"), true},      {KO("전체 선택(&A)"), true}};
  OpenClipboard(HWND{});
  EmptyClipboard();
  CloseClipboard();
  // Only the first and last items are compared here.
  EXPECT_EQ(g->aLastPopup[0], want[0]);
  EXPECT_EQ(g->aLastPopup[5], want[5]);
  auto pw = Field(Value::Char("secret"), "", true, true);
  pw->SelectAll();
  escape();
  pw->RButtonDown(10, 10, 0);
  headless::ClearIdleScripts();
  // Even with the whole password selected, Cut and Copy stay off.
  EXPECT_FALSE(pw->aLastPopup[1].second) << "no Cut on a password";
  EXPECT_FALSE(pw->aLastPopup[2].second) << "no Copy on a password";
}

TEST_F(EntryFieldTest, TheFieldButtonSitsInsideTheRightEdgeAndRunsFromTheKeyboard) {
  auto g = Field(Value::Char("abc"));
  int ran = 0;
  // A bitmap name that resolves to nothing still gives a button, and its action counts its runs.
  g->SetButton("NOSUCHBMP", [&] { ++ran; });
  InvalidateRect(g->hWnd, nullptr, true);
  headless::RunUntilIdle();
  ASSERT_TRUE(g->oBtn);
  RECT rc = g->GetCliRect();
  EXPECT_EQ(g->oBtn->nTop, 1);
  // For a client rectangle with right R and bottom B, the button starts at R - B - 5 and is B
  // pixels wide, so its last column is R - 6, inside the right edge.
  EXPECT_EQ(g->oBtn->nLeft, rc.right - rc.bottom - 5);
  EXPECT_EQ(g->oBtn->nRight - g->oBtn->nLeft + 1, rc.bottom);
  EXPECT_TRUE(g->oBtn->lCancel);
  // F9 and Ctrl+Down each run the button's action, and a direct Click runs it a third time.
  headless::PressKey(VK_F9);
  headless::PressKeyWith(VK_CONTROL, VK_DOWN);
  headless::RunUntilIdle();
  EXPECT_EQ(ran, 2);
  g->oBtn->Click();
  EXPECT_EQ(ran, 3);
}

TEST_F(EntryFieldTest, PageDownBlockAndCompositionHandOver) {
  auto g = Field(Value::Char("abcd"));
  int pages = 0;
  // The block runs on PageDown; PageUp, pressed next, does not run it.
  SETFORTHPGDOWN([&] { ++pages; });
  headless::PressKey(VK_NEXT);
  headless::PressKey(VK_PRIOR);
  headless::RunUntilIdle();
  EXPECT_EQ(pages, 1);
  // Cleared so that later tests have no page-down block.
  SETFORTHPGDOWN(nullptr);
  EXPECT_EQ(KV_HANPUT(*g, ""), "") << "nothing in composition: nothing happens";
  g->Kv_Han();
  // In Hangul mode the text becomes the composition string, 2 bytes as ImmGetCompositionStringA
  // confirms; an empty call afterwards reads it back.
  EXPECT_EQ(KV_HANPUT(*g, KO("한")), KO("한"));
  HIMC imc = ImmGetContext(g->hWnd);
  char buf[8] = {};
  EXPECT_EQ(ImmGetCompositionStringA(imc, GCS_COMPSTR, buf, sizeof buf), 2);
  ImmReleaseContext(g->hWnd, imc);
  EXPECT_EQ(KV_HANPUT(*g, ""), KO("한")) << "read back";
  g->Kv_Eng();
}

TEST_F(EntryFieldTest, SpinnerStepsStopAtTheirLimits) {
  // 9 in a 3-digit field; bMax 10 and bMin 8 bound Inc and Dec.
  auto g = Field(Value::FieldNum(9, 3, 0), "999");
  g->bMax = [] { return Value::Int(10); };
  g->bMin = [] { return Value::Int(8); };
  int beeps = script::BeepCount();
  g->Inc();
  EXPECT_EQ(vars_[0]->Num(), 10);
  g->Inc();
  EXPECT_EQ(vars_[0]->Num(), 10) << "past the maximum";
  EXPECT_EQ(script::BeepCount(), beeps + 1);
  // From 10, Dec gives 9 and then 8; the third Dec is refused with a second beep.
  g->Dec();
  g->Dec();
  g->Dec();
  EXPECT_EQ(vars_[0]->Num(), 8);
  EXPECT_EQ(script::BeepCount(), beeps + 2);
  EXPECT_EQ(g->oGet.Buffer, "  8");
}

TEST_F(EntryFieldTest, AutoDateSteps) {
  // Up and Down move one day, across month ends. PageUp goes to the first of the next month and
  // PageDown to the first of the previous month, across years too (19991215 to 20000101, 19990115
  // to 19981201).
  SETAUTODATE(true);
  xbase::Settings().century = true;
  struct Case {
    const char* from;
    int key;
    const char* to;
  } cases[] = {{"19990131", VK_UP, "19990201"},    {"19990301", VK_DOWN, "19990228"},
               {"19990131", VK_PRIOR, "19990201"}, {"19991215", VK_PRIOR, "20000101"},
               {"19990315", VK_NEXT, "19990201"},  {"19990115", VK_NEXT, "19981201"}};
  for (const Case& c : cases) {
    auto g = Field(xbase::STOD(c.from));
    g->AutoDate(c.key);
    EXPECT_EQ(xbase::DTOS(g->oGet.UnTransform()), c.to) << c.from << " key " << c.key;
    g->End();
  }
}


// With lRightEdit, the picture 9999.99 takes four integer digits and two decimals. The first key
// clears the old value, digits enter from the right, a point switches to the decimals, minus turns
// the sign, and each refused key beeps once.
TEST_F(EntryFieldTest, CalculatorStyleNumbersComeInFromTheRight) {
  struct Case {
    const char* name;
    double start;
    const char* keys;
    double want;
    int beeps;
  } cases[] = {
      {"the first key clears, digits shift left", 55, "123", 123, 0},
      {"the point then fills the decimals from the left", 55, "12.34", 12.34, 0},
      {"a third decimal is refused", 0, "1.234", 1.23, 1},
      {"minus turns the sign", 7, "12-", -12, 0},
      {"minus first keeps the value and turns it", 7, "-", -7, 0},
      {"a digit past the width is refused", 0, "12345", 1234, 1},
      {"letters are refused", 3, "a", 3, 1},
  };
  for (const Case& c : cases) {
    // Made unfocused so that lRightEdit is set before the field takes the focus.
    auto g = Field(Value::FieldNum(c.start, 7, 2), "9999.99", false);
    g->lRightEdit = true;
    SetFocus(g->hWnd);
    headless::RunUntilIdle();
    int beeps = script::BeepCount();
    headless::TypeText(c.keys);
    headless::RunUntilIdle();
    EXPECT_NEAR(g->oGet.UnTransform().Num(), c.want, 1e-9) << c.name;
    EXPECT_EQ(script::BeepCount() - beeps, c.beeps) << c.name;
    auto [s, e] = Sel(g);
    // The caret stays after the last non-blank character: its index is the length of the trimmed
    // text.
    EXPECT_EQ(s, static_cast<int>(xbase::TRIM(g->cText()).size())) << c.name << ": the caret stays at the right end";
    headless::PressKey(VK_LEFT);
    headless::RunUntilIdle();
    EXPECT_EQ(Sel(g).first, s) << c.name << ": the arrows do nothing";
    g->End();
  }
}

TEST_F(EntryFieldTest, SelFileTakesTheChosenNameAndCancelLeavesTheValue) {
  auto g = Field(Value::Char(std::string(20, ' ')));
  script::ResetCommonDialogs();
  script::AnswerFileDialog("/data/SALES.DBF");
  EXPECT_EQ(g->SelFile("*.DBF", "Table"), "/data/SALES.DBF");
  // "/data/SALES.DBF" is 15 characters, so 5 blanks pad it to the field's 20.
  EXPECT_EQ(g->cText(), "/data/SALES.DBF     ");
  // SelFile changes only the shown text; Assign writes it to the variable.
  g->Assign();
  EXPECT_EQ(vars_[0]->Str(), "/data/SALES.DBF     ");
  // A cancelled dialog answers an empty name and leaves the text as it was.
  script::AnswerFileDialog(std::nullopt);
  EXPECT_EQ(g->SelFile("*.DBF", "Table"), "");
  EXPECT_EQ(g->cText(), "/data/SALES.DBF     ");
  auto calls = script::TakeCommonDialogs();
  // Both calls reached the dialog, whether cancelled or not; the first was an open dialog titled
  // "Table".
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, "open");
  EXPECT_EQ(calls[0].title, "Table");
}

TEST_F(EntryFieldTest, TheFirstPaintCentresTheTextOfAFieldWithAFont) {
  auto font = classes::KV_FONT(9);
  TGet::Args a;
  a.nRow = 4, a.nCol = 4, a.nWidth = 200, a.nHeight = 30, a.lPixel = true, a.oWnd = parent_, a.oFont = font;
  auto g = TGet::New(a);
  auto plain = Field(Value::Char("x"), "", false);
  RECT before{};
  SendMessage(plain->hWnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&before));
  EXPECT_FALSE(g->lGetStable);
  headless::RunUntilIdle();
  EXPECT_TRUE(g->lGetStable);
  auto cli = OGETRECT(g->hWnd);
  // The top is half the room left by the font height, moved up 2 more when it is above 2. For
  // example, a client 26 high and a 12-pixel font give (26 - 12) / 2 = 7, then 5.
  int t = (cli[2] - std::abs(font->nHeight())) / 2;
  if (t > 2) t -= 2;
  RECT fr{};
  SendMessage(g->hWnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
  EXPECT_EQ(fr.top, t);
  // OGETRECT's index 3 is the client's right edge and index 2 its bottom.
  EXPECT_EQ(fr.right, cli[3]);
  EXPECT_TRUE(plain->lGetStable);
  SendMessage(plain->hWnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
  // before was measured ahead of any paint, so an unchanged top shows that the field without a
  // font kept its rectangle.
  EXPECT_EQ(fr.top, before.top) << "without a font nothing moves";
  classes::ResetFontCache();
}

TEST_F(EntryFieldTest, TheSpinnerBarStepsTheValueWithinItsLimits) {
  auto holder = std::make_shared<Value>(Value::FieldNum(5, 3, 0));
  vars_.push_back(holder);
  TGet::Args a;
  a.nRow = 4, a.nCol = 4, a.nWidth = 80, a.nHeight = 15, a.lPixel = true, a.oWnd = parent_, a.cPict = "999";
  // lSpinner gives the field a vertical scroll bar, oVScroll, whose arrows step the value.
  a.lSpinner = true;
  // There is only a maximum of 6; without bMin, the down arrow goes below 5 freely.
  a.bMax = [] { return Value::Int(6); };
  a.bSetGet = [holder](const Value* p) { return p ? (*holder = *p) : *holder; };
  auto g = TGet::New(a);
  headless::RunUntilIdle();
  ASSERT_TRUE(g->oVScroll);
  EXPECT_TRUE(GetWindowLongPtr(g->hWnd, GWL_STYLE) & WS_VSCROLL);
  headless::DumpPng(parent_->hWnd, "spinner.png");
  RECT wr{};
  GetWindowRect(g->hWnd, wr);
  // The points are 4 pixels in from the right edge and 3 from the top and bottom, on the upper and
  // lower arrows.
  POINT up{wr.right - 4, wr.top + 3}, down{wr.right - 4, wr.bottom - 3};
  int beeps = script::BeepCount();
  headless::Click(up);
  headless::RunUntilIdle();
  EXPECT_EQ(GetFocus(), g->hWnd) << "an arrow focuses the field";
  EXPECT_EQ(g->oGet.UnTransform().Num(), 6);
  headless::Click(up);
  headless::RunUntilIdle();
  // The second up is refused with one beep.
  EXPECT_EQ(g->oGet.UnTransform().Num(), 6) << "past the maximum";
  EXPECT_EQ(script::BeepCount(), beeps + 1);
  headless::Click(down);
  headless::Click(down);
  headless::RunUntilIdle();
  // Two downs from 6 give 4.
  EXPECT_EQ(g->oGet.UnTransform().Num(), 4);
  int ups = 0;
  // The given block runs on the up arrow in place of the increment, so the value stays 4.
  g->Spinner([&] { ++ups; });
  headless::Click(up);
  headless::RunUntilIdle();
  EXPECT_EQ(ups, 1) << "a given up block replaces ++";
  EXPECT_EQ(g->oGet.UnTransform().Num(), 4);
}

// b is left with its cursor at the end, yet the jump from a must land b at its first position.
TEST_F(EntryFieldTest, AJumpLandsAtTheFirstPositionAndTheSourceLineTellsTheField) {
  auto a = Field(Value::Char("abcdef"));
  auto b = Field(Value::Char("uvwxyz"), "", false);
  b->cVarName = "oName";
  SetFocus(b->hWnd);
  headless::RunUntilIdle();
  headless::PressKey(VK_END);
  headless::RunUntilIdle();
  SetFocus(a->hWnd);
  headless::RunUntilIdle();
  a->oJump = b;
  a->ForWhen();
  headless::RunUntilIdle();
  EXPECT_EQ(GetFocus(), b->hWnd);
  // Pos counts from 1 and the selection from 0, so both mean the first character.
  EXPECT_EQ(b->oGet.Pos, 1);
  EXPECT_EQ(Sel(b).first, 0);
  // b is the second field, at row 28, and is named by cVarName; a has no name and is written as
  // oGet.
  EXPECT_EQ(b->cGenPrg(), "@ 28, 4 GET oName SIZE 200, 20 PIXEL OF oWnd");
  EXPECT_EQ(a->cGenPrg(), "@ 4, 4 GET oGet SIZE 200, 20 PIXEL OF oWnd");
}

// The dialog is built from code rather than a resource, and the field made before Activate becomes
// an edit window showing the variable's text.
TEST_F(EntryFieldTest, AFieldInADialogMadeFromCodeIsAnEditWindow) {
  classes::TDialog::Args da;
  da.nWidth = 200, da.nHeight = 80, da.cTitle = "Code";
  da.oWnd = parent_;
  auto d = classes::TDialog::New(da);
  auto held = std::make_shared<Value>(Value::Char("abc  "));
  TGet::Args a;
  a.nRow = 10, a.nCol = 10, a.nWidth = 120, a.nHeight = 20, a.lPixel = true;
  a.oWnd = d;
  a.bSetGet = [held](const Value* p) { return p ? (*held = *p) : *held; };
  auto g = TGet::New(a);
  classes::TDialog::ActivateArgs act;
  act.lModal = false;
  d->Activate(act);
  headless::RunUntilIdle();
  EXPECT_TRUE(script::TakeMessageBoxes().empty()) << "the dialog was made without an error";
  ASSERT_NE(g->hWnd, HWND{});
  EXPECT_EQ(GetWindowText(g->hWnd), "abc  ");
  d->End(2);
}

}  // namespace
}  // namespace kv::controls
