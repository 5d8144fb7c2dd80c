// The memo editor as a user meets it (the empty memo's menu, saving, discarding, importing a text file) and
// the memo's printed pages.
#include "data/memo_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/sys/cp949.h"
#include "platform/gdi/gdi.h"
#include "platform/win/menu.h"
#include "platform/win/msgbox.h"
#include "platform/win/res.h"
#include "common/globals.h"
#include "source/classes/stock/menu.h"
#include "source/classes/window.h"
#include "tests/data/data_test_util.h"
#include "tests/data/dialog_script.h"

namespace {

using namespace kv::data;
using kvdlg::DialogScript;
namespace w = kv::win;

class MemoEditor : public DialogScript {
 protected:
  void SetUp() override {
    DialogScript::SetUp();
    kv::common::NOW_LANG = kv::common::kLangEnglish;
  }
  // The editor's bar button of a bitmap name.
  static Step Bar(const std::string& bitmap) {
    return [=](w::HWND dlg) {
      const auto buttons = MEMOBUTTONS();
      for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].cBitmap == bitmap) w::headless::ClickWindow(w::GetDlgItem(dlg, 301 + static_cast<int>(i)), {4, 4});
      return true;
    };
  }
  static Step Edit(const std::string& text) {
    return [=](w::HWND dlg) {
      w::HWND e = w::GetDlgItem(dlg, 101);
      w::SetFocus(e);
      w::SendMessage(e, w::EM_SETSEL, 0, -1);
      w::headless::TypeChars(text);
      return true;
    };
  }
  kvdata::TempDir dir;
};

TEST_F(MemoEditor, AnEmptyMemoOffersToCreateOrImportAndOnlySaveKeepsTheText) {
  const std::string file = dir / "note.txt";
  kvdata::WriteAll(file, "from a file");
  const std::string lf = dir / "lines.txt";  // lines ended by a line feed alone, as files here often are
  kvdata::WriteAll(lf, "one\ntwo\r\nthree\n");
  struct Case {
    const char* what;
    std::string memo;
    std::vector<Step> menu, editor;  // the pop-up menu's keys, then what is done in the editor
    std::optional<std::string> fileAnswer;
    bool saved;
    std::string after, shownAtStart;
    std::vector<int> answers = {};  // the closing question's answers (none: its default, Yes)
    std::size_t asked = 0;          // how many times closing asked
  } cases[] = {
      {"menu dismissed", "", {Key(w::VK_ESCAPE)}, {}, std::nullopt, false, "", "<none>"},
      {"create and save", "", {Key(w::VK_DOWN), Key(w::VK_RETURN)}, {Edit("new text"), Bar("B16_Save")}, std::nullopt, true,
       "new text", ""},
      {"import cancelled", "", {Key(w::VK_DOWN), Key(w::VK_DOWN), Key(w::VK_RETURN)}, {Bar("B16_Save")}, std::nullopt, true, "", ""},
      {"import read", "", {Key(w::VK_DOWN), Key(w::VK_DOWN), Key(w::VK_RETURN)}, {Bar("B16_Save")}, file, true, "from a file",
       "from a file"},
      {"import of lines ended by LF", "", {Key(w::VK_DOWN), Key(w::VK_DOWN), Key(w::VK_RETURN)}, {Bar("B16_Save")}, lf, true,
       "one\r\ntwo\r\nthree\r\n", "one\r\ntwo\r\nthree\r\n"},
      {"discarded", "old", {}, {Edit("changed"), Bar("M_Exit")}, std::nullopt, false, "old", "old"},
      {"closed unchanged with Esc", "old", {}, {Key(w::VK_ESCAPE)}, std::nullopt, false, "old", "old"},
      // A memo block padded with NUL bytes and no end marker, as some writers leave it: the editor shows the
      // text before the padding, and closing it unchanged neither asks nor answers a text to write.
      {"padded memo closed unchanged with Esc", std::string("old\r\nline\0\0\0\0", 13), {}, {Key(w::VK_ESCAPE)},
       std::nullopt, false, std::string("old\r\nline\0\0\0\0", 13), "old\r\nline"},
      {"padded memo discarded unchanged", std::string("old\0\0", 5), {}, {Bar("M_Exit")}, std::nullopt, false,
       std::string("old\0\0", 5), "old"},
      {"closed changed, Yes saves", "old", {}, {Edit("changed"), Key(w::VK_ESCAPE)}, std::nullopt, true, "changed", "old",
       {}, 1},
      {"closed changed, No discards", "old", {}, {Edit("changed"), Key(w::VK_ESCAPE)}, std::nullopt, false, "old", "old",
       {w::IDNO}, 1},
      {"closed changed, Cancel keeps editing", "old", {}, {Edit("changed"), Key(w::VK_ESCAPE), Bar("B16_Save")},
       std::nullopt, true, "changed", "old", {w::IDCANCEL}, 1},
  };
  std::set<std::string> menuSeen;
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string shown = "<none>", title = "<none>";
    std::vector<Step> steps = c.menu;
    if (!c.editor.empty()) {
      steps.push_back(Look([&](w::HWND d) {
        shown = Text(d, 101);
        title = w::GetWindowText(d);
        w::DWORD from = 99, to = 99;
        w::SendMessage(w::GetDlgItem(d, 101), w::EM_GETSEL, reinterpret_cast<w::WPARAM>(&from),
                       reinterpret_cast<w::LPARAM>(&to));
        EXPECT_EQ(from, 0u) << "the text opens at its start";
        EXPECT_EQ(to, 0u);
      }));
      steps.insert(steps.end(), c.editor.begin(), c.editor.end());
    }
    // The grid window the menu drops from; the items the keys pass over, with or without their pictures.
    kv::classes::TWindow::Args ga;
    ga.nTop = 100, ga.nLeft = 100, ga.nBottom = 300, ga.nRight = 400, ga.lPixel = true;
    ga.cBorder = "NONE", ga.lCaption = false;
    const kv::classes::PWindow grid = kv::classes::TWindow::New(ga);
    w::ShowWindow(grid->hWnd, w::SW_SHOW);
    grid->bMenuSelect = [&](const std::shared_ptr<kv::classes::TMenuItem>& o, int, w::HMENU) {
      if (o) menuSeen.insert(o->cPrompt + (o->hBitmap ? " (picture)" : " (no picture)"));
    };
    w::script::AnswerFileDialog(c.fileAnswer);
    w::script::ResetMessageBoxes();
    for (int a : c.answers) w::script::AnswerMessageBox(a);
    Script(steps);
    std::string memo = c.memo;
    EXPECT_EQ(EDITMEMO(memo, "NOTES", grid->hWnd, {10, 10}), c.saved);
    grid->End();
    EXPECT_TRUE(Done());
    EXPECT_EQ(memo, c.after);
    EXPECT_EQ(shown, c.shownAtStart);
    if (!c.editor.empty()) {
      EXPECT_EQ(title, "Memo Field : NOTES");
    }
    const auto boxes = w::script::TakeMessageBoxes();
    EXPECT_EQ(boxes.size(), c.asked);
    for (const auto& b : boxes) {
      EXPECT_EQ(b.text, "The text has been changed.\r\nSave the changes?");
      EXPECT_EQ(w::MessageBoxButtons(b.type), (std::vector<int>{w::IDYES, w::IDNO, w::IDCANCEL}));
    }
    w::script::ResetCommonDialogs();
  }
  EXPECT_EQ(menuSeen, (std::set<std::string>{"&Create Memo (picture)", "&Import Text File (picture)"}));
}

TEST_F(MemoEditor, TheBarHasEveryPictureAndTooltip) {
  const auto buttons = MEMOBUTTONS();
  ASSERT_EQ(buttons.size(), 7u);
  for (const auto& b : buttons) {
    w::HBITMAP bmp = w::LoadResBitmap(w::HINSTANCE{}, b.cBitmap);
    EXPECT_TRUE(bmp) << b.cBitmap << " is in the resource file";
    if (bmp) kv::gdi::DeleteObject(bmp);
  }
  EXPECT_EQ(buttons[5].cTooltip, "Save Memo and Exit");
  // Save shows the picture of saving (the diskette of the menus' Save), not a folder being opened.
  {
    w::HBITMAP save = w::LoadResBitmap(w::HINSTANCE{}, "B16_Save"), disk = w::LoadResBitmap(w::HINSTANCE{}, "Floppy");
    ASSERT_TRUE(save && disk);
    EXPECT_EQ(kv::gdi::GetBitmapImage(save).px, kv::gdi::GetBitmapImage(disk).px);
    kv::gdi::DeleteObject(save);
    kv::gdi::DeleteObject(disk);
  }
  EXPECT_EQ(buttons[6].cTooltip, "Discard changes and Exit");
  EXPECT_TRUE(buttons[4].lGroup && buttons[6].lGroup);
  // The editor as the user sees it, kept under the build folder.
  const std::string out = std::string(KV_BIN_DIR) + "/../test-artefacts";
  std::filesystem::create_directories(out);
  Script({Look([&](w::HWND d) { w::headless::DumpPng(d, out + "/memo-editor.png"); }), Key(w::VK_ESCAPE)});
  std::string text = "first line\r\nsecond line";
  EXPECT_FALSE(MEMOEDITOR(text, "Memo Field : NOTES"));
}

// The editor's title is in the program's language.
TEST_F(MemoEditor, TheTitleSpeaksTheProgramsLanguage) {
  const struct {
    int lang;
    std::string title;
  } cases[] = {{kv::common::kLangEnglish, "Memo Field : NOTES"}, {kv::common::kLangKorean, kv::sys::KO("메모 필드 : NOTES")}};
  for (const auto& c : cases) {
    kv::common::NOW_LANG = c.lang;
    std::string title;
    Script({Look([&](w::HWND d) { title = w::GetWindowText(d); }), Key(w::VK_ESCAPE)});
    std::string memo = "old";
    EXPECT_FALSE(EDITMEMO(memo, "NOTES", w::HWND{}, {10, 10}));
    EXPECT_TRUE(Done());
    EXPECT_EQ(title, c.title);
  }
  kv::common::NOW_LANG = kv::common::kLangEnglish;
}

// A NUL byte inside a memo's text (other writers store such memos) is shown as a blank with all the text
// after it: a user who edits what they see and saves keeps that text. Only looked at, the memo is given
// back byte for byte; the NULs that pad its end are not shown.
TEST_F(MemoEditor, ANulInsideTheTextShowsAsABlankAndOnlyASavedEditChangesIt) {
  const struct {
    const char* what;
    std::string memo, shown;
  } cases[] = {
      {"one NUL in the middle", std::string("Mokpo\0Yeosu", 11), "Mokpo Yeosu"},
      {"two NULs in the middle", std::string("Mokpo\0\0Yeosu", 12), "Mokpo  Yeosu"},
      {"a NUL at the start", std::string("\0Mokpo", 6), " Mokpo"},
      {"a NUL between lines, padding after", std::string("Mokpo\r\n\0Yeosu\0\0\0", 16), "Mokpo\r\n Yeosu"},
  };
  // Typed at the end of the text, as a user adds a line to what they see.
  const Step typeAtEnd = [](w::HWND dlg) {
    w::HWND e = w::GetDlgItem(dlg, 101);
    w::SetFocus(e);
    const auto end = static_cast<w::WPARAM>(w::GetWindowText(e).size());
    w::SendMessage(e, w::EM_SETSEL, end, static_cast<w::LPARAM>(end));
    w::headless::TypeChars("!");
    return true;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
    std::vector<int> answers;
    bool saved;
    std::size_t asked;
  } ways[] = {
      {"closed with Esc", {Key(w::VK_ESCAPE)}, {}, false, 0},
      {"the bar's Exit", {Bar("M_Exit")}, {}, false, 0},
      {"the close box", {[](w::HWND d) { return w::SendMessage(d, w::WM_SYSCOMMAND, w::SC_CLOSE, 0), true; }}, {}, false, 0},
      {"edited, the bar's Save", {typeAtEnd, Bar("B16_Save")}, {}, true, 0},
      {"edited, Esc and Yes", {typeAtEnd, Key(w::VK_ESCAPE)}, {w::IDYES}, true, 1},
      {"edited, Esc and No", {typeAtEnd, Key(w::VK_ESCAPE)}, {w::IDNO}, false, 1},
  };
  for (const auto& c : cases) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(c.what) + ", " + way.what);
      std::string shown = "<none>";
      std::vector<Step> steps = {Look([&](w::HWND d) { shown = Text(d, 101); })};
      steps.insert(steps.end(), way.steps.begin(), way.steps.end());
      w::script::ResetMessageBoxes();
      for (int a : way.answers) w::script::AnswerMessageBox(a);
      Script(steps);
      std::string memo = c.memo;
      EXPECT_EQ(MEMOEDITOR(memo, "Memo Field : NOTE"), way.saved);
      EXPECT_TRUE(Done());
      EXPECT_EQ(shown, c.shown);
      EXPECT_EQ(memo, way.saved ? c.shown + "!" : c.memo) << "only a saved edit changes the memo, to what was shown";
      EXPECT_EQ(w::script::TakeMessageBoxes().size(), way.asked);
    }
  }
}

TEST_F(MemoEditor, PrintedPagesStartFiveLinesDownAndWrapAtEightyColumns) {
  std::string text;
  for (int i = 1; i <= 200; ++i) text += "line " + std::to_string(i) + "\r\n";
  text.resize(text.size() - 2);
  const auto pages = MEMOPAGES(text, 10, 600);
  ASSERT_EQ(pages.size(), 200u);
  EXPECT_EQ(pages.front().nRow, 50);
  EXPECT_EQ(pages.back().nPage, 4);
  int page = 0;
  for (const auto& l : pages) {
    if (l.nPage != page) {
      EXPECT_EQ(l.nRow, 50) << "page " << l.nPage << " starts 5 line heights down";
      page = l.nPage;
    }
    EXPECT_LE(l.nRow, 550);
  }
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {std::string(170, 'x'), {std::string(80, 'x'), std::string(80, 'x'), std::string(10, 'x')}},
      {std::string(75, 'a') + " bbbbbbbbbb", {std::string(75, 'a'), "bbbbbbbbbb"}},
      {"one\r\n\r\ntwo", {"one", "", "two"}},
      // 79 single bytes then a Hangul syllable: the syllable goes whole to the next line.
      {std::string(79, 'k') + kv::sys::Utf8ToCp949("가나"), {std::string(79, 'k'), kv::sys::Utf8ToCp949("가나")}},
  };
  for (const auto& c : cases) EXPECT_EQ(MEMOLINES(c.text, 80), c.lines);
}

}  // namespace
