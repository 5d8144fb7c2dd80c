// Message boxes and common dialogs on the headless backend: scripted answers, defaults when nothing is
// queued, answers that are not among the box's buttons, the owner disabled only while a box is up, and the
// record of what the program asked. Not covered: a real display's choosers.
#include <cctype>

#include "platform/win/commdlg.h"
#include "platform/win/ctl_internal.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "win_fixture.h"

namespace kv::win {
namespace {

class MsgBoxTest : public testing::WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    script::ResetMessageBoxes();
    script::ResetCommonDialogs();
  }
  void TearDown() override {
    script::ResetMessageBoxes();
    script::ResetCommonDialogs();
    WinTest::TearDown();
  }
};

TEST_F(MsgBoxTest, AnswersFromTheScriptElseTheDefaultButton) {
  struct Case {
    UINT type;
    std::optional<int> queued;
    int answer;
  } cases[] = {
      {MB_OK, std::nullopt, IDOK},
      {MB_YESNO | MB_ICONQUESTION, std::nullopt, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, std::nullopt, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, std::nullopt, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON3, std::nullopt, IDOK},  // past the last button: the first
      {MB_YESNO, IDNO, IDNO},
      {MB_RETRYCANCEL, IDRETRY, IDRETRY},
      {MB_OKCANCEL, IDYES, IDCANCEL},  // not a button of this box: taken as Esc
      {MB_YESNO, IDOK, IDNO},
      {MB_OK, IDCANCEL, IDOK},
      {MB_ABORTRETRYIGNORE, IDIGNORE, IDIGNORE},
  };
  for (const Case& c : cases) {
    if (c.queued) script::AnswerMessageBox(*c.queued);
    EXPECT_EQ(MessageBox(0, "text", "caption", c.type), c.answer) << "type " << c.type;
  }
  EXPECT_EQ(MessageBox(0, "no buttons", "", 0xE), 0);  // an unknown button set is not shown
  EXPECT_EQ(script::TakeMessageBoxes().size(), std::size(cases));
}

// A backend that looks at the owner while its box is up.
struct Watching : HeadlessBackend {
  Watching() : HeadlessBackend(640, 480) {}
  std::function<void()> inside;
  int ShowMessageBox(const MessageBoxCall& c) override {
    inside();
    return HeadlessBackend::ShowMessageBox(c);
  }
};

TEST_F(MsgBoxTest, RecordsWhatWasShownAndDisablesTheOwnerMeanwhile) {
  HWND owner = Top();
  HWND child = Child(owner, 5, 0, 0, 10, 10);
  bool ownerEnabledInside = true;
  auto watching = std::make_unique<Watching>();
  watching->inside = [&] { ownerEnabledInside = IsWindowEnabled(owner); };
  SetBackend(std::move(watching));
  script::AnswerMessageBox(IDNO);
  std::string text = "\xB0\xA1 ok?";  // CP949 bytes pass through untouched
  EXPECT_EQ(MessageBox(child, text, "Korvex", MB_YESNO | MB_ICONSTOP), IDNO);
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  std::vector<MessageBoxCall> shown = script::TakeMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].owner, child);
  EXPECT_EQ(shown[0].text, text);
  EXPECT_EQ(shown[0].caption, "Korvex");
  EXPECT_EQ(shown[0].type, MB_YESNO | MB_ICONSTOP);
  EXPECT_EQ(shown[0].answer, IDNO);
  EXPECT_TRUE(script::TakeMessageBoxes().empty());
  MessageBeep(MB_ICONSTOP);
  EXPECT_EQ(script::BeepCount(), 1);
}

// A box asked without an owner belongs to the active window: it is disabled meanwhile and the box stays
// above it, so the program never waits on a box hidden behind its frame. Nothing active: no owner.
TEST_F(MsgBoxTest, BoxWithoutOwnerBelongsToTheActiveWindow) {
  HWND frame = Top();
  ShowWindow(frame, SW_SHOW);
  SetActiveWindow(frame);
  bool frameEnabledInside = true;
  auto watching = std::make_unique<Watching>();
  watching->inside = [&] { frameEnabledInside = IsWindowEnabled(frame); };
  SetBackend(std::move(watching));
  EXPECT_EQ(MessageBox(0, "Record lock error", "", MB_OK), IDOK);
  EXPECT_FALSE(frameEnabledInside);
  EXPECT_TRUE(IsWindowEnabled(frame));
  ShowWindow(frame, SW_HIDE);
  EXPECT_EQ(MessageBox(0, "Save contents of data table?", "", MB_YESNO), IDYES);
  std::vector<MessageBoxCall> shown = script::TakeMessageBoxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].owner, frame);
  EXPECT_EQ(shown[1].owner, HWND{}) << "a hidden window owns no box";
}

TEST_F(MsgBoxTest, FileDialogsAnswerFromTheScriptElseCancel) {
  OpenFileName ofn;
  ofn.title = "Open";
  ofn.file = "old.dbf";
  ofn.filters = {{"Tables", "*.dbf"}, {"Text", "*.txt"}};
  EXPECT_FALSE(GetOpenFileName(ofn));  // nothing queued: Cancel, the name left alone
  EXPECT_EQ(ofn.file, "old.dbf");
  EXPECT_EQ(CommDlgExtendedError(), 0u);

  script::AnswerFileDialog("/data/new.txt", 2);
  script::AnswerFileDialog(std::nullopt);
  EXPECT_TRUE(GetSaveFileName(ofn));
  EXPECT_EQ(ofn.file, "/data/new.txt");
  EXPECT_EQ(ofn.filterIndex, 2);
  EXPECT_FALSE(GetOpenFileName(ofn));
  script::AnswerFileDialog("/x", 9);  // a filter that does not exist keeps the program's
  EXPECT_TRUE(GetOpenFileName(ofn));
  EXPECT_EQ(ofn.filterIndex, 2);

  auto calls = script::TakeCommonDialogs();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].kind, "open");
  EXPECT_EQ(calls[0].proposed, "old.dbf");
  EXPECT_FALSE(calls[0].ok);
  EXPECT_EQ(calls[1].kind, "save");
  EXPECT_TRUE(calls[1].ok);
}

TEST_F(MsgBoxTest, FontColourAndPrintDialogs) {
  ChooseFontData cf;
  cf.font.lfFaceName = "Arial";
  ChooseFontData pick;
  pick.font.lfHeight = -16;
  pick.font.lfFaceName = "\xB1\xBC\xB8\xB2";  // 굴림 in CP949
  pick.color = 0x0000FF;
  script::AnswerFontDialog(pick);
  ASSERT_TRUE(ChooseFont(cf));
  EXPECT_EQ(cf.font.lfFaceName, pick.font.lfFaceName);
  EXPECT_EQ(cf.color, 0x0000FFu);
  EXPECT_EQ(cf.pointSize, 120);  // 16 px at 96 dpi is 12 points
  EXPECT_FALSE(ChooseFont(cf));

  ChooseColorData cc;
  cc.rgb = 0x123456;
  script::AnswerColorDialog(0xABCDEF);
  EXPECT_TRUE(ChooseColor(cc));
  EXPECT_EQ(cc.rgb, 0xABCDEFu);
  script::AnswerColorDialog(std::nullopt);
  EXPECT_FALSE(ChooseColor(cc));
  EXPECT_EQ(cc.rgb, 0xABCDEFu);

  PrintDlgData pd;
  pd.printer = "PDF";
  pd.minPage = 1;
  pd.maxPage = 10;
  PrintDlgData choice;
  choice.printer = "Office";
  choice.copies = 0;
  choice.fromPage = -3;
  choice.toPage = 99;
  choice.flags = PD_PAGENUMS;
  script::AnswerPrintDialog(choice);
  ASSERT_TRUE(PrintDlg(pd));
  EXPECT_EQ(pd.printer, "Office");
  EXPECT_EQ(pd.copies, 1);  // the dialog lets no impossible choice through
  EXPECT_EQ(pd.fromPage, 1);
  EXPECT_EQ(pd.toPage, 10);
  EXPECT_EQ(pd.flags, PD_PAGENUMS);

  auto calls = script::TakeCommonDialogs();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[2].kind, "color");
  EXPECT_EQ(calls[2].proposed, "123456");
  EXPECT_EQ(calls[4].proposed, "PDF");
}

// The box desktop backends show: our own dialog with the type's buttons, the default one taking Enter, Esc
// as Cancel (else No, else the only button), a click on a button, and the caption and text shown.
TEST_F(MsgBoxTest, OwnDialogBoxAnswersEnterEscAndClicks) {
  struct Case {
    UINT type;
    std::string input;  // "enter", "esc", or the text of the button clicked
    int answer;
  } cases[] = {
      {MB_OK, "enter", IDOK},
      {MB_OK, "esc", IDOK},
      {MB_YESNO | MB_DEFBUTTON2, "enter", IDNO},
      {MB_YESNO, "esc", IDNO},
      {MB_YESNOCANCEL, "esc", IDCANCEL},
      {MB_OKCANCEL, "Cancel", IDCANCEL},
      {MB_ABORTRETRYIGNORE, "&Retry", IDRETRY},
      // A button's hot key, with Alt or alone (the focus is on a button, which takes no characters).
      {MB_YESNO, "alt+n", IDNO},
      {MB_YESNO | MB_DEFBUTTON2, "y", IDYES},
      {MB_YESNOCANCEL, "n", IDNO},
      {MB_ABORTRETRYIGNORE, "alt+i", IDIGNORE},
      {MB_YESNO, "x", IDYES},  // no button's letter: nothing, then Enter takes the default
      // Tab moves the focus to the next button, and Enter presses the button that has it.
      {MB_YESNO, "tab enter", IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, "tab enter", IDCANCEL},
  };
  for (const Case& c : cases) {
    std::string caption, text;
    std::vector<std::string> buttons;
    headless::OnIdle([&] {
      HWND box = GetActiveWindow();
      if (!box || !IsDialogWindow(box)) return false;
      caption = GetWindowText(box);
      text = GetDlgItemText(box, IDC_STATIC);
      buttons.clear();
      for (HWND b = GetWindow(box, GW_CHILD); b; b = GetWindow(b, GW_HWNDNEXT))
        if (GetClassName(b) == "BUTTON") buttons.push_back(GetWindowText(b));
      if (c.input == "enter") headless::PressKey(VK_RETURN);
      else if (c.input == "tab enter") {
        headless::PressKey(VK_TAB);
        headless::PressKey(VK_RETURN);
      }
      else if (c.input == "esc") headless::PressKey(VK_ESCAPE);
      else if (c.input.rfind("alt+", 0) == 0) headless::PressKeyWith(VK_MENU, std::toupper(c.input.back()));
      else if (c.input == "x") {
        headless::TypeText(c.input);
        headless::PressKey(VK_RETURN);
      } else if (c.input.size() == 1) headless::TypeText(c.input);
      else
        for (HWND b = GetWindow(box, GW_CHILD); b; b = GetWindow(b, GW_HWNDNEXT))
          if (GetWindowText(b) == c.input) headless::ClickWindow(b, POINT{5, 5});
      return true;
    });
    MessageBoxCall call{0, "Sample number is too small!", "Statistical Error", c.type, 0};
    EXPECT_EQ(RunMessageBoxDialog(call), c.answer) << "type " << c.type << " " << c.input;
    headless::ClearIdleScripts();
    EXPECT_EQ(caption, "Statistical Error");
    EXPECT_EQ(text, "Sample number is too small!");
    EXPECT_EQ(buttons.size(), MessageBoxButtons(c.type).size());
    EXPECT_FALSE(IsDialogWindow(GetActiveWindow())) << "the box is gone";
  }
}

// Every line of the text shows whole: a line of capitals the size estimate takes for one line wraps, and the
// box grows to hold it with the button below it; a path longer than a line, which cannot wrap, widens the box.
TEST_F(MsgBoxTest, OwnDialogBoxShowsEveryLineOfItsText) {
  for (const char* text : {"DATABASE: /TMP/TRYB/HOME/T.DBF can not open exclusively",
                           "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW WWWWWWWWWWWWWWWWWWWWWWWWWWWW\r\nOK",
                           "3 records written to /work/h51b/build/testwork/korvex_mysql/run-11850/korvex-mysql/fromserver.dbf"}) {
    int need = 0, room = 0, textBottom = 0, buttonTop = 0, needWide = 0, roomWide = 0;
    headless::OnIdle([&] {
      HWND box = GetActiveWindow();
      if (!box || !IsDialogWindow(box)) return false;
      HWND label = GetWindow(box, GW_CHILD);
      RECT rc, r;
      GetClientRect(label, rc);
      room = rc.bottom;
      HDC dc = GetDC(label);
      // The font the label draws in: its own, else the stock one.
      gdi::HGDIOBJ old = gdi::SelectObject(dc, ctl::FontOr(HandleFrom<gdi::HFONT>(SendMessage(label, WM_GETFONT, 0, 0))));
      RECT calc{0, 0, rc.right, 0};
      gdi::DrawText(dc, GetWindowText(label), calc, gdi::DT_LEFT | gdi::DT_WORDBREAK | gdi::DT_CALCRECT);
      gdi::SelectObject(dc, old);
      ReleaseDC(label, dc);
      need = calc.bottom;
      needWide = calc.right;
      roomWide = rc.right;
      GetWindowRect(label, r);
      textBottom = r.bottom;
      GetWindowRect(GetDlgItem(box, IDOK), r);
      buttonTop = r.top;
      headless::PressKey(VK_RETURN);
      return true;
    });
    EXPECT_EQ(RunMessageBoxDialog(MessageBoxCall{0, text, "File open error", MB_OK, 0}), IDOK);
    headless::ClearIdleScripts();
    EXPECT_GT(need, 0) << text;
    EXPECT_LE(need, room) << text;
    EXPECT_LE(needWide, roomWide) << text;
    EXPECT_LE(textBottom, buttonTop) << text;
  }
}

}  // namespace
}  // namespace kv::win
