// The multi-line text control: geometry, the selected text and the clipboard, a read-only control that
// swallows editing keys and greys its popup's editing items, the caret of the input mode, the value kept in
// step, and printing 200 lines as pages of 87, 87 and 26 through the recording print object.
#include "classes_fixture.h"
#include "platform/win/clipboard.h"
#include "platform/win/ime_imm.h"
#include "platform/win/msgbox.h"
#include "source/classes/mget.h"

namespace kv::classes {
namespace {

using namespace win;
using xbase::Value;

class MultiGetTest : public testing::ClassesTest {
 protected:
  // Each test starts with no recorded message boxes and insert mode off, which is why the caret
  // test below expects width 1 before Insert is pressed.
  void SetUp() override {
    ClassesTest::SetUp();
    script::ResetMessageBoxes();
    SetInsertMode(false);
    parent_ = Plain(nullptr, 0, 0, 299, 399);
    SetActiveWindow(parent_->hWnd);
  }
  // Long lines scroll instead of wrapping when the control has its horizontal bar.
  std::shared_ptr<TMultiGet> Memo(const std::string& text, bool readOnly = false, bool hScroll = false) {
    // var_ is the control's bound value: bSetGet returns it when called with null and overwrites
    // it when given a value, so tests read var_ to see what the control wrote back.
    var_ = Value::Char(text);
    TMultiGet::Args a;
    a.nRow = 10, a.nCol = 10, a.nWidth = 200, a.nHeight = 120, a.lPixel = true, a.oWnd = parent_;
    a.lReadOnly = readOnly;
    a.lHScroll = hScroll;
    a.bSetGet = [this](const Value* p) { return p ? (var_ = *p) : var_; };
    auto m = TMultiGet::New(a);
    // Focus and an idle run before returning, so keys the tests press go to this control and its
    // creation messages are already handled.
    SetFocus(m->hWnd);
    headless::RunUntilIdle();
    return m;
  }
  PWindow parent_;
  Value var_;
};

TEST_F(MultiGetTest, GeometryFromRowsAndColumns) {
  TMultiGet::Args a;
  a.nRow = 2, a.nCol = 3, a.oWnd = parent_;
  a.bSetGet = [](const Value*) { return Value::Char("abcd"); };
  auto m = TMultiGet::New(a);
  // Without lPixel, row 2 and column 3 become top 26 and left 24; with no height the box is 11
  // high, and with no width 14 wide, 3.5 × the 4 characters of "abcd".
  EXPECT_EQ(m->nTop, 26);
  EXPECT_EQ(m->nLeft, 24);
  EXPECT_EQ(m->nBottom, 26 + 11) << "no height: 11";
  EXPECT_EQ(m->nRight, 24 + 14) << "no width: 3.5 x the caption's length";
  EXPECT_TRUE(m->nStyle & ES_MULTILINE);
  EXPECT_TRUE(m->nStyle & ES_WANTRETURN);
  EXPECT_TRUE(m->nStyle & WS_VSCROLL);
  EXPECT_EQ(m->cText(), "abcd");
}

TEST_F(MultiGetTest, TheSelectionIsWhatCopyPutsOnTheClipboard) {
  auto m = Memo("abcdef");
  // From "abcdef", positions 3 and 5 select offsets 2 and 3, "cd": the end position is not
  // included.
  m->SetPos(3, 5);
  EXPECT_EQ(m->GetSel(), "cd");
  EXPECT_TRUE(m->Copy());
  // Holding the clipboard open until CloseClipboard makes the second Copy fail, which produces the
  // only message box.
  OpenClipboard(HWND{});
  EXPECT_EQ(GetClipboardText().value_or(""), "cd");
  // Another holder keeps the clipboard: the message, nothing copied.
  EXPECT_FALSE(m->Copy());
  CloseClipboard();
  auto boxes = script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The clipboard is not available now!");
  // Replace swaps the selected "cd" for "XY"; it and Append each write the new text through
  // bSetGet.
  m->Replace("XY");
  EXPECT_EQ(var_.Str(), "abXYef") << "the variable follows";
  m->Append("!");
  EXPECT_EQ(var_.Str(), "abXYef!");
}

TEST_F(MultiGetTest, AReadOnlyControlSwallowsEditingKeysAndGreysItsPopup) {
  auto m = Memo("fixed text", true);
  m->SetPos(1, 3);
  OpenClipboard(HWND{});
  EmptyClipboard();
  SetClipboardText("pasted");
  CloseClipboard();
  // Typing, Delete, Ctrl+V, Ctrl+X and Shift+Insert are all tried with text on the clipboard, so
  // any edit that got through would change cText.
  headless::TypeText("zz");
  headless::PressKey(VK_DELETE);
  headless::PressKeyWith(VK_CONTROL, 'V');
  headless::PressKeyWith(VK_CONTROL, 'X');
  headless::PressKeyWith(VK_SHIFT, VK_INSERT);
  headless::RunUntilIdle();
  EXPECT_EQ(m->cText(), "fixed text");
  // Called directly, Cut and Del each fail with one box; the keys above raised none, since exactly
  // two boxes are recorded.
  EXPECT_FALSE(m->Cut());
  EXPECT_FALSE(m->Del());
  auto boxes = script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "The get is read only!");
  EXPECT_EQ(boxes[0].caption, "Can't cut");
  EXPECT_EQ(boxes[1].caption, "Can't delete");
  // Escape closes the popup so RButtonDown returns; aLastPopup then lists each prompt with its
  // enabled flag, and only Copy, Print, Select All and the separators stay enabled.
  headless::OnIdle([] {
    headless::PressKey(VK_ESCAPE);
    return true;
  });
  m->RButtonDown(20, 20, 0);
  headless::ClearIdleScripts();
  std::vector<std::pair<std::string, bool>> want = {
      {"&Undo", false}, {"-", true}, {"Cu&t", false}, {"&Copy", true}, {"&Paste", false}, {"&Delete", false},
      {"-", true},      {"P&rint", true}, {"-", true}, {"Select &All", true}};
  EXPECT_EQ(m->aLastPopup, want);
}

TEST_F(MultiGetTest, TheCaretWidensInHangulInsertMode) {
  auto m = Memo("abc");
  // Width 1 at the start, 3 once Insert turns the insert mode on, 12 in Hangul input and 3 again
  // in English; GetCaretInfo shows the system caret follows.
  EXPECT_EQ(m->CaretWidth(), 1);
  headless::PressKey(VK_INSERT);
  headless::RunUntilIdle();
  EXPECT_EQ(m->CaretWidth(), 3);
  m->Kv_Han();
  EXPECT_EQ(m->CaretWidth(), 12);
  EXPECT_EQ(GetCaretInfo().width, 12);
  m->Kv_Eng();
  EXPECT_EQ(GetCaretInfo().width, 3);
}

TEST_F(MultiGetTest, PrintingLaysLinesOutEightySevenToAPage) {
  struct Case {
    int lines;
    std::vector<size_t> pages;
  } cases[] = {{200, {87, 87, 26}}, {87, {87}}, {88, {87, 1}}, {1, {1}}};
  for (const Case& c : cases) {
    std::string text;
    // No break after the last line, so the text ends without an empty line.
    for (int i = 1; i <= c.lines; ++i) text += "line " + std::to_string(i) + (i < c.lines ? "\r\n" : "");
    // The horizontal bar stops wrapping, so each text line prints as one line.
    auto m = Memo(text, false, true);
    m->Print();
    const auto& pages = RecordedPrintPages();
    std::vector<size_t> sizes;
    for (const auto& p : pages) sizes.push_back(p.size());
    EXPECT_EQ(sizes, c.pages) << c.lines;
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages[0][0].nRow, 3);
    EXPECT_EQ(pages[0][0].nCol, 3);
    EXPECT_EQ(pages[0][0].cText, "line 1");
    EXPECT_EQ(pages.back().back().cText, "line " + std::to_string(c.lines));
    // Pages start at row 3, so a full page of 87 lines ends on row 3 + 86 = 89.
    if (pages[0].size() == 87) {
      EXPECT_EQ(pages[0].back().nRow, 89);
    }
    m->End();
  }
}

TEST(FindInText, MatchesStartAtCharactersAndFoldOnlyWhenAsked) {
  std::string t = "one Two \xC7\xD1\xB1\xDB two";  // one Two 한국 two; the trail byte of 한 is 0xD1
  struct Case {
    const char* what;
    int from;
    bool matchCase;
    int want;
  } cases[] = {{"two", 0, false, 4},  {"two", 5, false, 13}, {"two", 0, true, 13}, {"\xB1\xDB", 0, true, 10},
               {"\xD1", 0, true, -1}, {"three", 0, false, -1}, {"", 0, false, -1}, {"one", 1, false, -1}};
  // Folding finds "Two" at 4; from 5, or matching case, the next hit is 13; a match starting on a
  // trail byte, an empty needle or a start past the only match gives -1.
  for (const Case& c : cases) EXPECT_EQ(FindInText(t, c.what, c.from, c.matchCase), c.want) << c.what << " " << c.from;
}

TEST_F(MultiGetTest, TheFindDialogSelectsEachNextMatchAndSaysWhenThereIsNone) {
  auto m = Memo("one two\r\nTWO three");
  SendMessage(m->hWnd, EM_SETSEL, 0, 0);
  std::vector<std::pair<DWORD, DWORD>> sels;
  int step = 0;
  // Step 0 fills control 1152 with "two", saves a picture and falls through to OK; steps 1 and 2
  // press OK again, and step 3 cancels.
  headless::OnIdle([&] {
    HWND dlg = GetActiveWindow();
    switch (step++) {
      case 0:
        SetDlgItemText(dlg, 1152, "two");
        headless::DumpPng(dlg, "find_dialog.png");
        [[fallthrough]];
      case 1:
      case 2:
        // The third OK finds nothing left, so its message box is answered in advance to let it
        // close.
        if (step == 3) script::AnswerMessageBox(IDOK);
        SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
        {
          DWORD s = 0, e = 0;
          SendMessage(m->hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
          sels.push_back({s, e});
        }
        return true;
      default: SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); return true;
    }
  });
  EXPECT_EQ(m->Find(), "two");
  headless::ClearIdleScripts();
  // "two" at 4–7, then "TWO" at 9–12 after the 9 bytes "one two\r\n"; with no further match the
  // selection stays.
  EXPECT_EQ(sels, (std::vector<std::pair<DWORD, DWORD>>{{4, 7}, {9, 12}, {9, 12}})) << "any case, then none left";
  auto boxes = script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Cannot find \"two\"");
}

}  // namespace
}  // namespace kv::classes
