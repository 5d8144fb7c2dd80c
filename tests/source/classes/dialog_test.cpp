// TControl and TDialog: dialogs from the resource file and from code, modal and modeless; Enter and Esc;
// redefined controls and their error texts; bWhen and bValid; click rectangles; the modeless limit;
// auto-resize; the id counter; the dialog's default font.
#include <string>
#include <vector>

#include "classes_fixture.h"
#include "platform/sys/cp949.h"
#include "platform/win/msgbox.h"
#include "platform/win/res.h"
#include "platform/xbase/error.h"
#include "source/classes/buttons.h"
#include "source/classes/dialog.h"
#include "platform/win/headless.h"

namespace kv::classes {
namespace {

using namespace kv::win;

// Two templates are parsed in SetUp. T_ASK has a default push button with id 1 and a button with
// id 2, so Enter and Esc have buttons to act on. T_NODEF has only two edits and no buttons, so
// Enter has no default button to press.
constexpr const char* kRes = R"(
DIALOG T_ASK 0, 0, 160, 80
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT
FONT 9, "KvFixedTest"
CAPTION "Ask"
BEGIN
  LTEXT "&Name", -1, 4, 4, 40, 10
  EDITTEXT 101, 50, 4, 100, 12
  EDITTEXT 102, 50, 20, 100, 12
  DEFPUSHBUTTON "OK", 1, 20, 60, 50, 14
  PUSHBUTTON "Cancel", 2, 90, 60, 50, 14
END
DIALOG T_NODEF 0, 0, 160, 80
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION
CAPTION "No default"
BEGIN
  EDITTEXT 101, 50, 4, 100, 12
  EDITTEXT 102, 50, 20, 100, 12
END
)";

// For each test, the fixture installs the parsed templates as the current resource module and
// frees that module afterwards. It also clears captured message boxes and resets the control id
// counter, so every test starts with no boxes and with ids from 101.
class DialogTest : public testing::ClassesTest {
 protected:
  void SetUp() override {
    ClassesTest::SetUp();
    // The handle is kept so that TearDown can free it. SetCurrentResources makes it the module
    // that dialogs built by Res load from, as ResourcesHelpIconZipAndVbxEvents checks.
    module_ = AddResourceModule(ParseResources(kRes, "test.krc", "/tmp"));
    SetCurrentResources(module_);
    script::ResetMessageBoxes();
    // After ResetIds, the next GetNewId returns 101, which ControlIdsRunTo30000AndStartAgainAt100
    // depends on.
    TControl::ResetIds();
  }
  void TearDown() override {
    FreeResourceModule(module_);
    ClassesTest::TearDown();
  }
  // Only the object is built here. No window exists until Activate, so a template name that does
  // not exist raises its error only at Activate.
  static std::shared_ptr<TDialog> Res(const char* name) {
    TDialog::Args a;
    a.cResName = name;
    return TDialog::New(a);
  }
  // Field attaches a plain TControl to an item id of the dialog through Redefine. Redefining the
  // same id twice raises subcode 2 at once, and an id the template lacks raises subcode 1 at
  // Activate.
  static PControl Field(int id, const std::shared_ptr<TDialog>& d) {
    auto c = std::make_shared<TControl>();
    c->Redefine(id, d);
    return c;
  }
  HINSTANCE module_{};
};

// A fresh dialog is built for each key, because a dialog that has ended has no window left to
// reuse.
TEST_F(DialogTest, EnterAndEscEndAResourceDialogWithTheirResults) {
  struct Case {
    int key;
    int result;
  };
  for (Case c : {Case{VK_RETURN, 1}, Case{VK_ESCAPE, 2}}) {
    auto d = Res("T_ASK");
    PControl name = Field(101, d);
    headless::OnIdle([&] {
      headless::PressKey(c.key);
      return true;
    });
    d->Activate();
    // The script is cleared after Activate returns so that it cannot press a key in the next
    // iteration's dialog.
    headless::ClearIdleScripts();
    EXPECT_EQ(d->nResult, c.result) << "key " << c.key;
    // Once the modal loop ends, both the dialog's handle and the redefined control's handle are
    // null, so a kept PControl must not use hWnd after its dialog closes.
    EXPECT_EQ(d->hWnd, HWND{});
    EXPECT_EQ(name->hWnd, HWND{}) << "the control went with its dialog";
  }
}

// T_NODEF has no default button, so Enter is expected to move the focus from edit 101 to edit 102,
// as Tab would.
TEST_F(DialogTest, EnterWithoutADefaultButtonMovesToTheNextControl) {
  auto d = Res("T_NODEF");
  PControl first = Field(101, d), second = Field(102, d);
  HWND focusAfterEnter{}, want{};
  int step = 0;
  // The first idle pass presses Enter. The second pass records the focus and presses Esc, which
  // ends the dialog with result 2 even though T_NODEF has no button 2.
  headless::OnIdle([&] {
    // This is read inside the script because second->hWnd exists only after Activate has created
    // the window.
    want = second->hWnd;
    if (step++ == 0) {
      headless::PressKey(VK_RETURN);
    } else {
      focusAfterEnter = GetFocus();
      headless::PressKey(VK_ESCAPE);
    }
    return true;
  });
  d->Activate();
  EXPECT_EQ(focusAfterEnter, want);
  // This guards against both handles being null, which would let the equality above pass without
  // proving anything.
  EXPECT_NE(want, HWND{});
  EXPECT_EQ(d->nResult, 2);
}

// A bWhen that returns false stops Activate before any window is made: the live window count is
// unchanged, and the result is 2, the same as a cancel.
TEST_F(DialogTest, BWhenFalseShowsNothingAndLeavesTwo) {
  auto d = Res("T_ASK");
  long before = LiveWindowCount();
  TDialog::ActivateArgs a;
  a.bWhen = [](TWindow&) { return false; };
  d->Activate(a);
  EXPECT_EQ(d->nResult, 2);
  EXPECT_FALSE(d->lVisible);
  EXPECT_EQ(LiveWindowCount(), before);
}

// Each case runs a setup that must throw a KvError, then compares its subCode and its description,
// which is the extra text the class appends: a resource name, a title, or a control number.
TEST_F(DialogTest, BadDialogsRaiseTheirErrorsWithTheTextsOfTheClasses) {
  struct Case {
    const char* what;
    std::function<void()> run;
    int error;
    std::string text;
  };
  std::vector<Case> cases = {
      {"missing dialog name", [] { Res("NO_SUCH_DIALOG")->Activate(); }, 3, "\r\nResource: NO_SUCH_DIALOG"},
      {"template dialog that cannot be made", [] {
         TDialog::Args a;
         a.cTitle = "Broken";
         auto d = TDialog::New(a);
         auto bad = std::make_shared<TControl>();
         bad->nTop = 0, bad->nBottom = 10, bad->nRight = 10;
         d->DefControl(bad);  // its class TCONTROL is registered by nobody: the template fails
         d->Activate();
       }, 3, "\r\nTitle: Broken"},
      {"control id missing in the dialog", [] {
         auto d = Res("T_ASK");
         // Id 77 is not in T_ASK, so Activate raises subcode 1. The description right-aligns the
         // id so that seven characters follow the colon, as "No:     77" and "No:    101" both
         // show.
         Field(77, d);
         d->Activate();
       }, 1, "No:     77"},
      {"control id used twice", [] {
         auto d = Res("T_ASK");
         Field(101, d);
         // The duplicate is detected inside the second Redefine itself, before Activate is ever
         // called.
         Field(101, d);
       }, 2, "No:    101"},
  };
  for (const Case& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const xbase::KvError& e) {
      EXPECT_EQ(e.subCode, c.error) << c.what;
      EXPECT_EQ(e.description, c.text) << c.what;
    }
    // A failure can leave windows and class registrations half made, so the window system is torn
    // down and the control and dialog classes are registered again before the next case.
    ShutdownWindowSystem();
    RegisterControlClasses();
    RegisterDialogClass();
  }
}

// The four numbers given in code (1, 2, 11, 42) are stored as the pixel rectangle 15, 15, 166, 331
// before any window exists. A dialog made in code also gets a font object, while a resource dialog
// gets none.
TEST_F(DialogTest, ADialogMadeInCodeOpensAtItsPixelsWithANinePointFont) {
  TDialog::Args a;
  a.nTop = 1, a.nLeft = 2, a.nBottom = 11, a.nRight = 42;
  a.cTitle = "Code";
  auto d = TDialog::New(a);
  // The live window's GetRect2 later reports the same four pixels, so the conversion happens once,
  // in New.
  EXPECT_EQ((std::vector<int>{d->nTop, d->nLeft, d->nBottom, d->nRight}), (std::vector<int>{15, 15, 166, 331}));
  ASSERT_TRUE(d->oFont);
  EXPECT_EQ(d->oFont->cFaceName, sys::KO("굴림체"));
  std::vector<int> rect;
  headless::OnIdle([&] {
    rect = d->GetRect2();
    d->End(1);
    return true;
  });
  d->Activate();
  EXPECT_EQ(rect, (std::vector<int>{15, 15, 166, 331}));
  EXPECT_EQ(d->nResult, 1);

  auto r = Res("T_ASK");
  // A null oFont means the resource's own FONT statement decides the dialog's font.
  EXPECT_FALSE(r->oFont) << "a resource dialog keeps the font of its resource";
}

// bValid is asked before the dialog closes. The lambda refuses on its first call and accepts on
// its second, so the idle script's Esc has to be pressed twice, and the dialog ends with result 2.
TEST_F(DialogTest, BValidRefusingKeepsAModalDialogOpen) {
  auto d = Res("T_ASK");
  int asked = 0;
  TDialog::ActivateArgs a;
  a.bValid = [&](TWindow&) { return ++asked >= 2; };
  headless::OnIdle([&] {
    headless::PressKey(VK_ESCAPE);
    return true;
  });
  d->Activate(a);
  EXPECT_EQ(asked, 2) << "the first Esc was refused";
  EXPECT_EQ(d->nResult, 2);
}

// AddRect keeps its rectangles in the order they were added. ThinkRect returns true when the point
// lies in any of them, and it runs only the action of the first rectangle that contains it.
TEST_F(DialogTest, OnlyTheFirstOfOverlappingClickRectanglesRuns) {
  auto d = Res("T_ASK");
  std::vector<std::string> ran;
  d->AddRect(0, 0, 50, 50, [&] { ran.push_back("first"); });
  d->AddRect(10, 10, 60, 60, [&] { ran.push_back("second"); });
  d->AddRect(100, 100, 110, 110);
  // The point (20,20) lies in both of the first two rectangles, and only "first" runs.
  EXPECT_TRUE(d->ThinkRect(20, 20));
  // The point (55,55) is past the first rectangle's edge at 50 but inside the second, so "second"
  // runs.
  EXPECT_TRUE(d->ThinkRect(55, 55));
  EXPECT_TRUE(d->ThinkRect(110, 110)) << "bounds included; the default action does nothing";
  // No rectangle reaches x = 200, so the result is false and no action runs.
  EXPECT_FALSE(d->ThinkRect(200, 5));
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

// Plain windows of the dialog class are registered until CanRegDialog says no. The next modeless
// Activate must then be refused, with exactly one message box and no window.
TEST_F(DialogTest, PastTheModelessLimitTheDialogIsRefusedWithItsMessage) {
  std::vector<HWND> filler;
  while (CanRegDialog()) {
    HWND h = CreateWindowEx(0, kDialogClass, "", WS_POPUP, 0, 0, 5, 5, HWND{}, HMENU{}, 0, nullptr);
    ASSERT_TRUE(RegDialog(h));
    filler.push_back(h);
  }
  auto d = Res("T_ASK");
  Field(101, d);
  TDialog::ActivateArgs a;
  a.lModal = false;
  d->Activate(a);
  EXPECT_EQ(d->hWnd, HWND{});
  auto boxes = script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kModelessLimitText);
  // Deregistering the fillers makes room again; without this, the second half of the test would be
  // refused as well.
  for (HWND h : filler) DeregDialog(h);

  // With room again the modeless dialog opens, is found in the window table and closes through End.
  auto ok = Res("T_ASK");
  PControl f = Field(101, ok);
  ok->Activate(a);
  ASSERT_NE(ok->hWnd, HWND{});
  // OWNDFROMHWND maps a live handle back to its object, both for the dialog and for the redefined
  // control.
  EXPECT_EQ(OWNDFROMHWND(ok->hWnd), ok);
  EXPECT_EQ(OWNDFROMHWND(f->hWnd), f);
  EXPECT_TRUE(ok->End(1));
  // End returns true at once, but the handle becomes null only after the pending messages have
  // been run.
  headless::RunUntilIdle();
  EXPECT_EQ(ok->hWnd, HWND{});
  EXPECT_EQ(ok->nResult, 1);
}

// InitAutoResize captures each control's starting geometry, and every resize scales from that
// capture. Doubling the dialog's width doubles the left and the width of a control, except that a
// control with lAutoWidth false keeps its width. Returning to the first size brings the left back
// exactly, which shows the scaling does not build on the previous step.
TEST_F(DialogTest, ResizingScalesEachControlFromWhereItStarted) {
  auto d = Res("T_ASK");
  PControl grows = Field(101, d), keepsWidth = Field(102, d);
  keepsWidth->lAutoWidth = false;
  TDialog::ActivateArgs a;
  a.lModal = false;
  d->Activate(a);
  // lAutoResize is set before InitAutoResize, so the capture is taken from the window as Activate
  // laid it out.
  d->lAutoResize = true;
  d->InitAutoResize();
  int left1 = grows->nLeft, width1 = grows->nWidth(), width2 = keepsWidth->nWidth();
  RECT r;
  GetWindowRect(d->hWnd, r);
  // Only the width changes, by a factor of 2: a control whose left is L is expected to move to 2L.
  MoveWindow(d->hWnd, r.left, r.top, r.Width() * 2, r.Height(), true);
  EXPECT_EQ(grows->nLeft, left1 * 2);
  EXPECT_EQ(grows->nWidth(), width1 * 2);
  EXPECT_EQ(keepsWidth->nWidth(), width2);
  MoveWindow(d->hWnd, r.left, r.top, r.Width(), r.Height(), true);
  EXPECT_EQ(grows->nLeft, left1) << "each step scales from the first capture";
  d->End(2);
  headless::RunUntilIdle();
}

// After ResetIds, GetNewId yields 101, 102 and so on up to 30000. The next id wraps to 100, not
// 101.
TEST_F(DialogTest, ControlIdsRunTo30000AndStartAgainAt100) {
  EXPECT_EQ(TControl::GetNewId(), 101);
  EXPECT_EQ(TControl::GetNewId(), 102);
  int last = 0;
  // The loop draws the ids from 103 to 30000, which is 29898 more calls, so the last value drawn
  // is 30000.
  for (int i = 103; i <= 30000; ++i) last = TControl::GetNewId();
  EXPECT_EQ(last, 30000);
  EXPECT_EQ(TControl::GetNewId(), 100);
  EXPECT_EQ(TControl::GetNewId(), 101);
}

// A control whose bValid refuses must keep the focus when Tab is pressed. The first idle pass
// focuses the control and presses Tab; the second pass reads the focus.
TEST_F(DialogTest, AValidThatRefusesKeepsTheFocusInTheControl) {
  auto d = Res("T_ASK");
  PControl name = Field(101, d), other = Field(102, d);
  name->bValid = [](TWindow&) { return false; };
  HWND focusAfterTab{}, want{};
  int step = 0;
  headless::OnIdle([&] {
    want = name->hWnd;
    if (step++ == 0) {
      SetFocus(name->hWnd);
      headless::PressKey(VK_TAB);
    } else {
      focusAfterTab = GetFocus();
      // The refusing validator is removed before End so that it cannot hold the dialog open.
      name->bValid = nullptr;
      d->End(2);
    }
    return true;
  });
  d->Activate();
  EXPECT_EQ(focusAfterTab, want);
  EXPECT_NE(want, HWND{});
}

// GetHotPos('N') returns the control that follows the "&Name" label (id 101), not the label
// itself. SC_KEYMENU with a lowercase 'n' reaches the same control, so the hot key matches either
// case.
TEST_F(DialogTest, AltWithALetterFindsTheControlALabelNames) {
  auto d = Res("T_ASK");
  PControl name = Field(101, d), other = Field(102, d);
  HWND found{}, focus{};
  int foundId = 0;
  headless::OnIdle([&] {
    found = d->GetHotPos('N');
    foundId = GetDlgCtrlID(found);
    SetFocus(other->hWnd);
    SendMessage(other->hWnd, WM_SYSCOMMAND, SC_KEYMENU, 'n');
    focus = GetFocus();
    d->End(2);
    return true;
  });
  d->Activate();
  EXPECT_NE(found, HWND{});
  EXPECT_EQ(found, focus) << "the label passes the hot key to the control after it, which takes the focus";
  EXPECT_EQ(foundId, 101);
}

// TButton::ReDefine binds id 1, the default push button, to an action. One Enter character typed
// in the edit must run that action exactly once.
TEST_F(DialogTest, EnterInAFieldClicksTheDefaultPushButtonOnce) {
  auto d = Res("T_ASK");
  PControl name = Field(101, d);
  int clicks = 0;
  auto ok = TButton::ReDefine(1, [&] { ++clicks; }, d);
  headless::OnIdle([&] {
    SendMessage(name->hWnd, WM_CHAR, VK_RETURN, 0);
    // The pending messages are run before End so that the click is counted.
    headless::RunUntilIdle();
    d->End(2);
    return true;
  });
  d->Activate();
  EXPECT_EQ(clicks, 1);
}

// When the font dialog is cancelled, Choose returns the same font. When a choice is scripted, it
// returns a new TFont built from the chosen face, height and weight (weight 700 gives lBold),
// writes the chosen colour through the pointer, and ends the old font's handle.
TEST_F(DialogTest, ChooseGivesANewFontOnlyWhenTheUserPicksOne) {
  TFont::Args a;
  a.cFaceName = "Courier New";
  a.nHeight = -12;
  auto f = TFont::New(a);
  // A std::nullopt answer makes the next font dialog behave as cancelled.
  script::AnswerFontDialog(std::nullopt);
  EXPECT_EQ(f->Choose(), f) << "cancelled: the same font";
  ChooseFontData pick;
  pick.font.lfFaceName = "Arial";
  pick.font.lfHeight = -16;
  pick.font.lfWeight = 700;
  pick.color = gdi::RGB(0, 0, 255);
  script::AnswerFontDialog(pick);
  COLORREF colour = 0;
  auto g = f->Choose(&colour);
  EXPECT_NE(g, f);
  EXPECT_EQ(g->cFaceName, "Arial");
  EXPECT_EQ(g->nInpHeight, -16);
  EXPECT_TRUE(g->lBold);
  EXPECT_EQ(colour, gdi::RGB(0, 0, 255));
  EXPECT_EQ(f->hFont, HFONT{}) << "the old font was ended";
  g->End();
}

// bStart runs only once: the forced repaint below does not call it again. Switching auto-resize on
// from inside bStart works, because tripling the width then triples the control's left.
TEST_F(DialogTest, BStartRunsOnceAfterTheFirstPaintAndCanSwitchOnAutoResize) {
  auto d = Res("T_ASK");
  PControl name = Field(101, d);
  int starts = 0;
  d->bStart = [&](TDialog& self) {
    ++starts;
    self.lAutoResize = true;
    self.InitAutoResize();
  };
  TDialog::ActivateArgs a;
  a.lModal = false;
  d->Activate(a);
  headless::RunUntilIdle();
  InvalidateRect(d->hWnd, nullptr, true);
  headless::RunUntilIdle();
  EXPECT_EQ(starts, 1);
  int left = name->nLeft;
  RECT r;
  GetWindowRect(d->hWnd, r);
  MoveWindow(d->hWnd, r.left, r.top, r.Width() * 3, r.Height(), true);
  EXPECT_EQ(name->nLeft, left * 3);
  // Ctrl+Shift+right click on a dialog names its resource.
  script::ResetMessageBoxes();
  // A right button press with Ctrl and Shift held shows one message box whose text is the dialog's
  // resource name.
  SendMessage(d->hWnd, WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL | MK_SHIFT, MAKELPARAM(3, 3));
  auto boxes = script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "T_ASK");
  d->End(2);
  headless::RunUntilIdle();
}

// A control that counts the help asked of it.
class HelpField : public TControl {
 public:
  // HelpTopic calls are counted so the test can tell which object the context help reached.
  int nAsked = 0;
  void HelpTopic() override { ++nAsked; }
};
// The same counter on the dialog shows when a click lands on no control.
class HelpDialog : public TDialog {
 public:
  int nAsked = 0;
  void HelpTopic() override { ++nAsked; }
};

// SC_CONTEXTHELP sets lHelpIcon and captures the mouse for the dialog. The next click calls
// HelpTopic on the control under the point, or on the dialog when no control is there, and then it
// clears lHelpIcon and releases the capture.
TEST_F(DialogTest, ContextHelpModeAsksTheControlUnderTheNextClick) {
  auto d = std::make_shared<HelpDialog>();
  {
    TDialog::Args a;
    a.cResName = "T_ASK";
    auto made = TDialog::New(a);  // the arguments' work, then the counting dialog takes its place
    // TDialog::New returns a plain TDialog, so its resource name, font, style and colours are
    // copied onto the subclass object, which then loads T_ASK the same way.
    d->cResName = made->cResName;
    d->oFont = made->oFont;
    d->nStyle = made->nStyle;
    d->SetColor(made->nClrText, made->nClrPane);
    SETWNDDEFAULT(d);
  }
  auto field = std::make_shared<HelpField>();
  field->Redefine(101, d);
  TDialog::ActivateArgs act;
  act.lModal = false;
  d->Activate(act);
  headless::RunUntilIdle();
  RECT fr{};
  GetWindowRect(field->hWnd, fr);
  bool inMode = false;
  headless::OnIdle([&] {
    // The first pass records whether the mode is on and clicks 3 pixels inside the field's corner.
    // Once the mode has been seen, later passes return false without clicking again.
    if (inMode) return false;
    inMode = d->lHelpIcon && GetCapture() == d->hWnd;
    headless::Click(POINT{fr.left + 3, fr.top + 3});
    return true;
  });
  SendMessage(d->hWnd, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
  // The click script is cleared so that it cannot act on later loops.
  headless::ClearIdleScripts();
  headless::RunUntilIdle();
  EXPECT_TRUE(inMode) << "the mode holds the mouse for the dialog";
  EXPECT_EQ(field->nAsked, 1);
  EXPECT_EQ(d->nAsked, 0);
  EXPECT_FALSE(d->lHelpIcon) << "one click ends the mode";
  EXPECT_NE(GetCapture(), d->hWnd);
  // A click on no control asks the dialog.
  RECT dr{};
  GetWindowRect(d->hWnd, dr);
  headless::OnIdle([&] {
    // This point is 4 pixels inside the dialog's bottom-right corner, away from edit 101 at the
    // top, so the dialog's own HelpTopic should run.
    headless::Click(POINT{dr.right - 4, dr.bottom - 4});
    return true;
  });
  SendMessage(d->hWnd, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
  headless::ClearIdleScripts();
  headless::RunUntilIdle();
  EXPECT_EQ(d->nAsked, 1);
  EXPECT_EQ(field->nAsked, 1);
  d->End(2);
  headless::RunUntilIdle();
}

// With lVbx set, New shows two message boxes (the load error and the missing support) and Activate
// shows two more, the second being the initialization error. Even so, the dialog window is created
// and runs.
TEST_F(DialogTest, VbxControlsCannotBeLoadedAndSayWhy) {
  TDialog::Args a;
  a.cResName = "T_ASK";
  a.lVbx = true;
  auto d = TDialog::New(a);
  auto boxes = script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Error code: 0 loading BIVBX10.DLL");
  EXPECT_EQ(boxes[1].text, "VBX support not available");
  TDialog::ActivateArgs act;
  act.lModal = false;
  d->Activate(act);
  headless::RunUntilIdle();
  boxes = script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "Error on VBX's initialization");
  EXPECT_TRUE(IsWindow(d->hWnd)) << "the dialog itself still runs";
  VBXTERM();
  d->End(2);
  headless::RunUntilIdle();
}

// Define stores the rectangle 20, 30, 140, 230 as pixels, unchanged, unlike the conversion New
// performs in the test above. SetControl then stretches a pixel-placed button over the client
// area.
TEST_F(DialogTest, ADialogDefinedInCodeOpensWhereDefinedWithItsControlFillingIt) {
  // Define sets what New would, on an object New never made; nothing exists before Activate.
  auto d = std::make_shared<TDialog>();
  d->Define(20, 30, 140, 230, "Defined");
  EXPECT_FALSE(d->hWnd);
  EXPECT_EQ(d->nStyle, static_cast<DWORD>(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU));
  EXPECT_EQ(d->nClrPane, gdi::GetSysColor(gdi::COLOR_BTNFACE));
  TButton::Args b;
  b.oWnd = d;
  b.lPixel = true;
  b.nRow = 4, b.nCol = 4, b.nWidth = 40, b.nHeight = 20;
  b.cCaption = "Fill";
  auto client = TButton::New(b);
  std::vector<int> rect;
  std::string caption;
  RECT cli{}, filled{};
  headless::OnIdle([&] {
    rect = d->GetRect2();
    caption = GetWindowText(d->hWnd);
    d->SetControl(client);
    cli = d->GetCliRect();
    filled = client->GetRect();
    d->End(1);
    return true;
  });
  d->Activate();
  EXPECT_EQ(rect, (std::vector<int>{20, 30, 140, 230}));
  EXPECT_EQ(caption, "Defined");
  // The control covers the client area (reaching a pixel over its edges, as a client-filling control does).
  EXPECT_LE(filled.left, 0);
  EXPECT_LE(filled.top, 0);
  EXPECT_GE(filled.right, cli.right);
  EXPECT_GE(filled.bottom, cli.bottom);
  EXPECT_LE(filled.Width(), cli.Width() + 4);
  EXPECT_EQ(d->nResult, 1);
}

// Each new dialog takes the current resource module as its hResources, and the help file setting
// decides whether the caption gets the help button.
TEST_F(DialogTest, ResourcesHelpIconZipAndVbxEvents) {
  // The current resource module is the default of a new dialog.
  EXPECT_EQ(GETRESOURCES(), module_);
  EXPECT_EQ(Res("T_ASK")->hResources, module_);

  // With a help file set, the caption offers the "?" button.
  for (const std::string file : {"", "/tmp/Korvex.HLP"}) {
    // With an empty name, WS_EX_CONTEXTHELP and lHelpIcon are both expected to be off; with a file
    // name, both are expected to be on.
    SETHELPFILE(file);
    auto d = Res("T_ASK");
    TDialog::ActivateArgs act;
    act.lModal = false;
    d->Activate(act);
    headless::RunUntilIdle();
    const bool help = (GetWindowLongPtr(d->hWnd, GWL_EXSTYLE) & WS_EX_CONTEXTHELP) != 0;
    EXPECT_EQ(help, !file.empty()) << file;
    EXPECT_EQ(d->lHelpIcon, !file.empty());

    // Commands 15001 and 15000 reach Zip and UnZip (UnZip with the word its pointer names).
    std::vector<WPARAM> zips, unzips;
    d->bZip = [&](WPARAM w) {
      zips.push_back(w);
      return Reply::Log(true);
    };
    d->bUnZip = [&](WPARAM w) {
      unzips.push_back(w);
      return Reply::Log(true);
    };
    std::uint16_t word = 0x1234;
    // Command 15001 passes lParam 77 to bZip unchanged. Command 15000 reads the 16-bit word that
    // lParam points to, and bUnZip receives 0x1234.
    SendMessage(d->hWnd, WM_COMMAND, MAKEWPARAM(15001, 5), 77);
    SendMessage(d->hWnd, WM_COMMAND, MAKEWPARAM(15000, 5), reinterpret_cast<LPARAM>(&word));
    EXPECT_EQ(zips, std::vector<WPARAM>{77});
    EXPECT_EQ(unzips, std::vector<WPARAM>{0x1234});
    // With no VBX control behind item 101, VbxFireEvent returns false.
    EXPECT_FALSE(d->VbxFireEvent(GetDlgItem(d->hWnd, 101), 1)) << "no VBX control exists to answer";
    d->End(2);
    headless::RunUntilIdle();
  }
  // The help file is reset so that later tests start without one.
  SETHELPFILE("");
}

}  // namespace
}  // namespace kv::classes
