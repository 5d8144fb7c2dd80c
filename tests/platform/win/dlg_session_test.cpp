// The dialog manager: a scripted modal session from a resource template (Tab and Shift+Tab order, a refused
// validation keeping the focus, Enter with and without a default button, Esc, the close box, Alt+letter),
// WM_INITDIALOG, missing templates, modeless dialogs and their list, group navigation, dialog units.
// The edits here are a stand-in that validates on focus loss as the window classes do; the buttons and
// labels are the standard ones.
#include <filesystem>
#include <fstream>

#include "platform/win/dlg.h"
#include "platform/win/res.h"
#include "win_fixture.h"

namespace kv::win {
namespace {

using testing::WinTest;

constexpr UINT kValidate = 2057;  // posted by a control that lost the focus, as the window classes do

struct Event {
  std::string what;
  int id;
  LPARAM l;
  bool operator==(const Event&) const = default;
};
void PrintTo(const Event& e, std::ostream* os) { *os << "{" << e.what << ", " << e.id << ", " << e.l << "}"; }

std::vector<Event>& Log() {
  static std::vector<Event> log;
  return log;
}

// An edit stand-in: wants characters, records the dialog manager's questions, and refuses to let the focus
// go while its text is "bad" (the validation runs posted, after the focus moved).
LRESULT TestEditProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_GETDLGCODE:
      Log().push_back({"dlgcode", GetDlgCtrlID(h), static_cast<LPARAM>(w)});
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_CHAR: SetWindowText(h, GetWindowText(h) + static_cast<char>(w)); return 0;
    case WM_KILLFOCUS: PostMessage(h, kValidate, w, 0); return 0;
    case kValidate:
      if (GetWindowText(h) == "bad") {
        Log().push_back({"refused", GetDlgCtrlID(h), 0});
        SetFocus(h);
      }
      return 0;
    case WM_SYSCOMMAND:
      Log().push_back({"syscommand", GetDlgCtrlID(h), l});
      if ((w & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    default: break;
  }
  return DefWindowProc(h, msg, w, l);
}

// A control that wants every key, as the system's own controls on folder pages do.
LRESULT TestGreedyProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_GETDLGCODE) {
    Log().push_back({"dlgcode", GetDlgCtrlID(h), static_cast<LPARAM>(w)});
    return DLGC_WANTALLKEYS;
  }
  if (msg == WM_KEYDOWN) Log().push_back({"keydown", GetDlgCtrlID(h), static_cast<LPARAM>(w)});
  return DefWindowProc(h, msg, w, l);
}

// Records commands and ends on 1 and 2, as the dialog classes do.
LRESULT SessionProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_SETFONT: Log().push_back({"setfont", static_cast<int>(GetDialogParam(dlg)), 0}); return 0;
    case WM_INITDIALOG:
      Log().push_back({"init", GetDlgCtrlID(HandleFrom<HWND>(w)), l});
      return 1;
    case WM_HELP:
      Log().push_back({"help", reinterpret_cast<const HELPINFO*>(l)->iCtrlId, 0});
      return 1;
    case WM_COMMAND: {
      int id = LOWORD(w);
      Log().push_back({"command", id, l == 0 ? 0 : GetDlgCtrlID(HandleFrom<HWND>(l))});
      if (id == IDOK || id == IDCANCEL) EndDialog(dlg, id);
      return 1;
    }
    default: return 0;
  }
}

const char* kResources = R"(
DIALOG Session 10, 10, 160, 90
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
CAPTION "세션"
FONT 9, "굴림"
BEGIN
  LTEXT "&Name", -1, 5, 5, 30, 10
  CONTROL "", 101, "KvTestEdit", WS_TABSTOP, 40, 5, 100, 12
  CONTROL "", 102, "KvTestEdit", WS_TABSTOP, 40, 20, 100, 12
  DEFPUSHBUTTON "OK", IDOK, 40, 70, 40, 14
  PUSHBUTTON "Cancel", IDCANCEL, 90, 70, 40, 14
END

DIALOG NoDefault 0, 0, 100, 60 CAPTION "x"
BEGIN
  CONTROL "", 101, "KvTestEdit", WS_TABSTOP, 5, 5, 80, 12
  PUSHBUTTON "Go", 103, 5, 30, 40, 14
END

DIALOG WithOk 0, 0, 100, 60
BEGIN
  CONTROL "", 101, "KvTestEdit", WS_TABSTOP, 5, 5, 80, 12
  PUSHBUTTON "OK", IDOK, 5, 30, 40, 14
END

DIALOG BadClass 0, 0, 100, 60
BEGIN
  CONTROL "", 101, "NoSuchClass", WS_TABSTOP, 5, 5, 80, 12
END

DIALOG Greedy 0, 0, 100, 60
BEGIN
  CONTROL "", 301, "KvTestGreedy", WS_TABSTOP, 5, 5, 80, 12
  DEFPUSHBUTTON "OK", IDOK, 5, 30, 40, 14
  PUSHBUTTON "Cancel", IDCANCEL, 50, 30, 40, 14
END

DIALOG Choice 0, 0, 100, 60
BEGIN
  AUTORADIOBUTTON "&A", 401, 5, 5, 40, 10, WS_GROUP | WS_TABSTOP
  AUTORADIOBUTTON "&B", 402, 5, 20, 40, 10
  PUSHBUTTON "Cancel", IDCANCEL, 50, 30, 40, 14, WS_GROUP | WS_TABSTOP
END

DIALOG Keys 0, 0, 160, 100
BEGIN
  LTEXT "&Name", -1, 5, 5, 30, 10
  EDITTEXT 501, 40, 5, 100, 12
  CONTROL "", 502, "KvTestGreedy", WS_TABSTOP, 40, 20, 100, 40
  COMBOBOX 503, 40, 65, 100, 60, CBS_DROPDOWN | WS_TABSTOP
  PUSHBUTTON "Cancel", IDCANCEL, 40, 80, 40, 14
END

DIALOG Radios 0, 0, 100, 100
BEGIN
  CONTROL "", 201, "KvTestEdit", WS_TABSTOP | WS_GROUP, 5, 5, 80, 12
  CONTROL "", 202, "KvTestEdit", 0, 5, 20, 80, 12
  CONTROL "", 203, "KvTestEdit", WS_DISABLED, 5, 35, 80, 12
  CONTROL "", 204, "KvTestEdit", 0, 5, 50, 80, 12
  CONTROL "", 205, "KvTestEdit", WS_TABSTOP | WS_GROUP, 5, 65, 80, 12
END
)";

class DlgTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    Log().clear();
    FreeAllResources();
    WNDCLASS wc;
    wc.lpfnWndProc = TestEditProc;
    wc.lpszClassName = "KvTestEdit";
    ASSERT_NE(RegisterClass(wc), 0);
    wc.lpfnWndProc = TestGreedyProc;
    wc.lpszClassName = "KvTestGreedy";
    ASSERT_NE(RegisterClass(wc), 0);
    RegisterControlClasses();  // the real BUTTON and STATIC; a plain stand-in label while STATIC is missing
    WNDCLASS info;
    if (!GetClassInfo("STATIC", info)) {
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "STATIC";
      ASSERT_NE(RegisterClass(wc), 0);
    }
    auto mod = ParseResources(kResources, "test.res", "");
    ASSERT_NE(AddResourceModule(mod), 0u);
  }
  void TearDown() override {
    headless::ClearIdleScripts();
    FreeAllResources();
    WinTest::TearDown();
  }
  // Runs the steps one per idle moment of the modal loop; the focus id is noted before each step.
  void Script(std::vector<std::function<void()>> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    focusTrail_.clear();
    headless::OnIdle([this] {
      if (next_ >= steps_.size()) return false;
      focusTrail_.push_back(GetDlgCtrlID(GetFocus()));
      steps_[next_++]();
      return true;
    });
  }
  std::vector<Event> Only(const std::string& what) {
    std::vector<Event> v;
    for (const Event& e : Log())
      if (e.what == what) v.push_back(e);
    return v;
  }
  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
  std::vector<int> focusTrail_;
};

TEST_F(DlgTest, ScriptedSessionTabOrderValidationAndEnter) {
  HWND owner = Top(0, 0, 400, 300);
  HWND dlgSeen = 0;
  Script({
      [&] { dlgSeen = GetActiveWindow(); headless::PressKey(VK_TAB); },            // 101 -> 102
      [] { headless::PressKey(VK_TAB); },                                          // 102 -> OK
      [] { headless::PressKey(VK_TAB); },                                          // OK -> Cancel
      [] { headless::PressKey(VK_TAB); },                                          // Cancel -> 101 (wraps)
      [] { headless::PressKeyWith(VK_SHIFT, VK_TAB); },                            // 101 -> Cancel
      [] { headless::PressKeyWith(VK_SHIFT, VK_TAB); },                            // Cancel -> OK
      [&] { SetFocus(GetDlgItem(dlgSeen, 101)); SetWindowText(GetDlgItem(dlgSeen, 101), "bad"); },
      [] { headless::PressKey(VK_TAB); },                                          // refused: stays on 101
      [&] { SetWindowText(GetDlgItem(dlgSeen, 101), "good"); headless::PressKey(VK_TAB); },  // now 102
      [] { headless::PressKey(VK_RETURN); },                                       // default button OK
  });
  LRESULT r = DialogBoxParam(0, "session", owner, SessionProc, 77);
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(focusTrail_, (std::vector<int>{101, 102, 1, 2, 101, 2, 1, 101, 101, 102}));
  EXPECT_EQ(Only("refused").size(), 1u);
  // WM_SETFONT reaches the procedure with the param already known, before WM_INITDIALOG with the first
  // tab stop and the param.
  ASSERT_GE(Log().size(), 2u);
  EXPECT_EQ(Log()[0], (Event{"setfont", 77, 0}));
  EXPECT_EQ(Log()[1], (Event{"init", 101, 77}));
  // The edit was asked about every Tab it had the focus for and the Enter, with the key in wParam.
  std::vector<Event> asked;
  for (const Event& e : Only("dlgcode"))
    if (e.l == VK_TAB || e.l == VK_RETURN) asked.push_back(e);
  EXPECT_EQ(asked, (std::vector<Event>{{"dlgcode", 101, VK_TAB}, {"dlgcode", 102, VK_TAB}, {"dlgcode", 101, VK_TAB},
                                       {"dlgcode", 101, VK_TAB}, {"dlgcode", 101, VK_TAB}, {"dlgcode", 102, VK_RETURN}}));
  EXPECT_EQ(Only("command"), (std::vector<Event>{{"command", 1, 1}}));
  EXPECT_FALSE(IsWindow(dlgSeen));
  EXPECT_TRUE(IsWindowEnabled(owner));  // given back after the run
  EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(DlgTest, EnterEscAndCloseBoxCommands) {
  struct Case {
    const char* dialog;
    std::function<void(HWND)> act;
    Event command;  // id, and the id of the item in lParam (0: no item)
    LRESULT result;
  };
  auto closeBox = [](HWND dlg) {
    RECT wr;
    GetWindowRect(dlg, wr);
    // Find the close button along the caption by asking the window itself.
    for (int x = wr.right - 1; x > wr.left; --x)
      for (int y = wr.top; y < wr.top + 40; ++y)
        if (SendMessage(dlg, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) {
          headless::Click(POINT{x, y});
          return;
        }
    ADD_FAILURE() << "no close box";
  };
  Case cases[] = {
      {"Session", [](HWND) { headless::PressKey(VK_ESCAPE); }, {"command", 2, 2}, IDCANCEL},
      {"Session", closeBox, {"command", 2, 2}, IDCANCEL},
      {"Session", [](HWND d) { SendMessage(d, WM_CLOSE); }, {"command", 2, 2}, IDCANCEL},
      // No default button and no item 1: Enter still says 1, with no handle.
      {"NoDefault", [](HWND) { headless::PressKey(VK_RETURN); }, {"command", 1, 0}, IDOK},
      // No default button, an item 1: Enter clicks it.
      {"WithOk", [](HWND) { headless::PressKey(VK_RETURN); }, {"command", 1, 1}, IDOK},
      // A default chosen with DM_SETDEFID.
      {"NoDefault",
       [](HWND d) {
         SendMessage(d, DM_SETDEFID, 103);
         headless::PressKey(VK_RETURN);
       },
       {"command", 103, 103}, -1},
      // A disabled default button: Enter falls back to id 1 (the command names the item, enabled or not).
      {"Session",
       [](HWND d) {
         EnableWindow(GetDlgItem(d, IDOK), false);
         headless::PressKey(VK_RETURN);
       },
       {"command", 1, 1}, IDOK},
  };
  HWND owner = Top(0, 0, 400, 300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    Log().clear();
    headless::ClearIdleScripts();
    HWND dlg = 0;
    Script({[&] { dlg = GetActiveWindow(); c.act(dlg); },
            [&] { if (IsWindow(dlg)) EndDialog(dlg, -1); }});
    LRESULT r = DialogBoxParam(0, c.dialog, owner, SessionProc, 0);
    EXPECT_EQ(r, c.result);
    std::vector<Event> cmds = Only("command");
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds[0], c.command);
  }
}

TEST_F(DlgTest, AltLetterGoesToTheFocusedControlAsKeyMenu) {
  HWND dlg = 0;
  Script({[&] {
            dlg = GetActiveWindow();
            headless::PressKeyWith(VK_MENU, 'N');
          },
          [&] { EndDialog(dlg, 5); }});
  EXPECT_EQ(DialogBoxParam(0, "Session", 0, SessionProc, 0), 5);
  std::vector<Event> sc = Only("syscommand");
  ASSERT_EQ(sc.size(), 1u);
  EXPECT_EQ(sc[0].id, 101);  // the focused edit, not the dialog
  EXPECT_EQ(std::toupper(static_cast<int>(LOWORD(static_cast<std::uintptr_t>(sc[0].l)))), 'N');
  EXPECT_EQ(focusTrail_, (std::vector<int>{101, 101}));  // the focus did not jump to the label's partner
}

// With the focus on a control that does not take Alt+letter itself (a button), a label's hot key moves
// the focus to the field after the label, and presses nothing.
TEST_F(DlgTest, ALabelsHotKeyFocusesTheFieldAfterIt) {
  HWND dlg = 0;
  int focused = 0;
  Script({[&] {
            dlg = GetActiveWindow();
            SetFocus(GetDlgItem(dlg, IDCANCEL));
            headless::PressKeyWith(VK_MENU, 'N');
          },
          [&] {
            focused = GetDlgCtrlID(GetFocus());
            EndDialog(dlg, 5);
          }});
  EXPECT_EQ(DialogBoxParam(0, "Session", 0, SessionProc, 0), 5);
  EXPECT_EQ(focused, 101);
  EXPECT_TRUE(Only("command").empty());
}

TEST_F(DlgTest, ModalDialogsNestAndEndingInInitDialogReturnsAtOnce) {
  static int depthInside;
  depthInside = 0;
  auto inner = +[](HWND dlg, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_INITDIALOG) {
      depthInside = ModalDialogDepth();
      EndDialog(dlg, 42);  // ends before its loop starts
    }
    return 0;
  };
  static DLGPROC innerProc;
  innerProc = inner;
  auto outer = +[](HWND dlg, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == 0x8000) {  // sent by the script: run a dialog inside this one
      LRESULT r = DialogBoxParam(0, "WithOk", dlg, innerProc, 0);
      EXPECT_TRUE(IsWindowEnabled(dlg)) << "the outer dialog is given back";
      EndDialog(dlg, r + 1);
      return 1;
    }
    return 0;
  };
  HWND dlg = 0;
  Script({[&] {
    dlg = GetActiveWindow();
    PostMessage(dlg, 0x8000);
  }});
  EXPECT_EQ(DialogBoxParam(0, "Session", 0, outer, 0), 43);
  EXPECT_EQ(depthInside, 1);  // WM_INITDIALOG of the inner one runs inside the outer loop, before its own
  EXPECT_EQ(ModalDialogDepth(), 0);
}

TEST_F(DlgTest, TheFocusedControlIsRememberedAcrossDeactivation) {
  HWND other = Top(300, 300, 100, 100);
  HWND dlg = CreateDialogParam(0, "Session", 0, SessionProc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  SetActiveWindow(dlg);
  SetFocus(GetDlgItem(dlg, 102));
  SetActiveWindow(other);
  EXPECT_EQ(GetFocus(), other);
  SetActiveWindow(dlg);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 102);
  DestroyWindow(dlg);
}

TEST_F(DlgTest, AControlWantingAllKeysGetsEnterTabAndEsc) {
  HWND dlg = 0;
  Script({[&] {
            dlg = GetActiveWindow();
            headless::PressKey(VK_RETURN);
          },
          [] { headless::PressKey(VK_TAB); }, [] { headless::PressKey(VK_ESCAPE); },
          [&] { EndDialog(dlg, 9); }});
  EXPECT_EQ(DialogBoxParam(0, "Greedy", 0, SessionProc, 0), 9);
  EXPECT_TRUE(Only("command").empty());
  EXPECT_EQ(Only("keydown"), (std::vector<Event>{{"keydown", 301, VK_RETURN}, {"keydown", 301, VK_TAB},
                                                 {"keydown", 301, VK_ESCAPE}}));
  // Asked each time although the answer never changes: for each key and again for the character it makes
  // (Enter, Tab and Esc have the same numbers as their characters).
  std::vector<Event> asked;
  for (const Event& e : Only("dlgcode"))
    if (e.l == VK_RETURN || e.l == VK_TAB || e.l == VK_ESCAPE) asked.push_back(e);
  EXPECT_EQ(asked.size(), 6u);
}

TEST_F(DlgTest, ArrowsInARadioGroupCheckTheNextRadio) {
  HWND dlg = CreateDialogParam(0, "Choice", 0, SessionProc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  SetFocus(GetDlgItem(dlg, 401));
  SendDlgItemMessage(dlg, 401, BM_SETCHECK, BST_CHECKED);
  headless::PressKey(VK_DOWN);
  MSG m;
  while (PeekMessage(m, 0, 0, 0, PM_REMOVE))
    if (!IsDialogMessage(dlg, m)) {
      TranslateMessage(m);
      DispatchMessage(m);
    }
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 402);
  EXPECT_EQ(SendDlgItemMessage(dlg, 402, BM_GETCHECK), static_cast<LRESULT>(BST_CHECKED));
  EXPECT_EQ(SendDlgItemMessage(dlg, 401, BM_GETCHECK), static_cast<LRESULT>(BST_UNCHECKED));
  DestroyWindow(dlg);
}

TEST_F(DlgTest, CloseBoxDoesNothingWhileCancelIsDisabled) {
  HWND dlg = CreateDialogParam(0, "Session", 0, SessionProc, 0);
  ASSERT_NE(dlg, nullptr);
  EnableWindow(GetDlgItem(dlg, IDCANCEL), false);
  SendMessage(dlg, WM_CLOSE);
  headless::RunUntilIdle();
  EXPECT_TRUE(Only("command").empty());
  EXPECT_TRUE(IsWindow(dlg));
  EnableWindow(GetDlgItem(dlg, IDCANCEL), true);
  SendMessage(dlg, WM_CLOSE);
  headless::RunUntilIdle();  // the command is posted
  EXPECT_EQ(Only("command"), (std::vector<Event>{{"command", 2, 2}}));
  DestroyWindow(dlg);
}

TEST_F(DlgTest, ContextHelpModeAsksTheClickedControl) {
  HWND dlg = CreateDialogParam(0, "Session", 0, SessionProc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  Script({[&] { headless::ClickWindow(GetDlgItem(dlg, 102), POINT{3, 3}); }});
  SendMessage(dlg, WM_SYSCOMMAND, SC_CONTEXTHELP);
  EXPECT_EQ(Only("help"), (std::vector<Event>{{"help", 102, 0}}));
  EXPECT_EQ(GetCapture(), nullptr);
  // Esc leaves help mode without asking anything.
  Log().clear();
  Script({[] { headless::PressKey(VK_ESCAPE); }});
  SendMessage(dlg, WM_SYSCOMMAND, SC_CONTEXTHELP);
  EXPECT_TRUE(Only("help").empty());
  DestroyWindow(dlg);
}

TEST_F(DlgTest, FailedDialogsAnswer65535AndLeaveNothing) {
  HWND owner = Top();
  EXPECT_EQ(DialogBoxParam(0, "NoSuchDialog", owner, SessionProc, 0), kDialogFailed);
  EXPECT_EQ(DialogBoxParam(0, "BadClass", owner, SessionProc, 0), kDialogFailed);
  EXPECT_EQ(CreateDialogParam(0, "NoSuchDialog", owner, SessionProc, 0), nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(LiveWindowCount(), 1);
}

TEST_F(DlgTest, InitDialogFalseLeavesTheFocusTheProgramSet) {
  static HWND chosen;
  chosen = 0;
  auto proc = +[](HWND dlg, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_INITDIALOG) {
      chosen = GetDlgItem(dlg, 102);
      SetFocus(chosen);
      return 0;
    }
    return 0;
  };
  HWND dlg = CreateDialogParam(0, "Session", 0, proc, 0);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetFocus(), chosen);
  EXPECT_FALSE(IsWindowVisible(dlg));  // no WS_VISIBLE in the template
  DestroyWindow(dlg);
}

TEST_F(DlgTest, ModelessDialogsTakeKeysThroughTheList) {
  HWND dlg = CreateDialogParam(0, "Session", 0, SessionProc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  SetFocus(GetDlgItem(dlg, 101));
  ASSERT_TRUE(RegDialog(dlg));
  headless::PressKey(VK_TAB);
  MSG m;
  int taken = 0;
  while (PeekMessage(m, 0, 0, 0, PM_REMOVE)) {
    if (IsModelessDialogMessage(m)) ++taken;
    else {
      TranslateMessage(m);
      DispatchMessage(m);
    }
  }
  EXPECT_GE(taken, 1);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 102);
  // EndDialog hides a modeless dialog; destroying it takes it off the list.
  EXPECT_TRUE(EndDialog(dlg, 3));
  EXPECT_FALSE(IsWindowVisible(dlg));
  DestroyWindow(dlg);
  EXPECT_FALSE(DeregDialog(dlg));
  EXPECT_FALSE(EndDialog(dlg, 3));  // a dead dialog
}

// A key for a modeless dialog is the dialog's own (offered to it before the application's accelerators) when
// the dialog or the item with the focus uses it: typing and moving, a text entry's editing keys, a combo box's
// drop-down keys and Alt with a letter the dialog marks. Ctrl, Alt and function keys it does not use, on any
// item (a grid that wants every key among them), go to the accelerators first, as do keys for other windows.
TEST_F(DlgTest, AModelessDialogKeepsTheKeysItsItemsUseAndNoOthers) {
  HWND dlg = CreateDialogParam(0, "Keys", 0, SessionProc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  ASSERT_TRUE(RegDialog(dlg));
  SetFocus(GetDlgItem(dlg, 503));
  HWND comboEdit = GetFocus();  // the combo box's own entry
  ASSERT_NE(comboEdit, nullptr);
  HWND other = CreateDialogParam(0, "WithOk", 0, SessionProc, 0);  // not registered: no modeless dialog's
  ShowWindow(other, SW_SHOW);
  struct Case {
    HWND focus;
    int modifier;  // 0: none
    int vk;
    bool kept;
  } cases[] = {
      {GetDlgItem(dlg, 501), 0, 'P', true},              // typing
      {GetDlgItem(dlg, 501), 0, VK_RETURN, true},
      {GetDlgItem(dlg, 501), VK_CONTROL, 'C', true},      // the entry's copy, paste, cut, undo, select all
      {GetDlgItem(dlg, 501), VK_CONTROL, 'V', true},
      {GetDlgItem(dlg, 501), VK_CONTROL, 'X', true},
      {GetDlgItem(dlg, 501), VK_CONTROL, 'Z', true},
      {GetDlgItem(dlg, 501), VK_CONTROL, 'A', true},
      {GetDlgItem(dlg, 501), VK_CONTROL, VK_LEFT, true},
      {GetDlgItem(dlg, 501), VK_CONTROL, 'P', false},     // the menu's Print
      {GetDlgItem(dlg, 501), 0, VK_F9, false},
      {GetDlgItem(dlg, 501), VK_MENU, 'N', true},         // the label's &Name
      {GetDlgItem(dlg, 501), VK_MENU, 'X', false},        // no item marks X
      {GetDlgItem(dlg, 502), 0, VK_DOWN, true},           // a grid moves
      {GetDlgItem(dlg, 502), VK_CONTROL, 'C', false},     // a grid is no text entry
      {GetDlgItem(dlg, 502), VK_CONTROL, 'P', false},
      {comboEdit, 0, VK_F4, true},                         // the combo box drops its list
      {comboEdit, VK_MENU, VK_DOWN, true},
      {comboEdit, VK_CONTROL, 'V', true},
      {comboEdit, VK_CONTROL, 'P', false},
      {GetDlgItem(other, 101), VK_CONTROL, 'C', false},   // not a modeless dialog's key at all
      {GetDlgItem(other, 101), 0, 'P', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("item " + std::to_string(GetDlgCtrlID(c.focus)) + ", modifier " + std::to_string(c.modifier) +
                 ", key " + std::to_string(c.vk));
    SetFocus(c.focus);
    ASSERT_EQ(GetFocus(), c.focus);
    if (c.modifier) headless::PressKeyWith(c.modifier, c.vk);
    else headless::PressKey(c.vk);
    // The keys as the application's loop takes them (the entry's caret and paints come between them, and are
    // left alone), up to the key's own release.
    MSG m;
    int asked = 0;
    for (int n = 0; n < 1000 && PeekMessage(m, 0, 0, 0, PM_REMOVE); ++n) {
      if ((m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) && static_cast<int>(m.wParam) == c.vk) {
        EXPECT_EQ(ModelessDialogKeepsKey(m), c.kept);
        ++asked;
      }
      if ((m.message == WM_KEYUP || m.message == WM_SYSKEYUP) && static_cast<int>(m.wParam) == (c.modifier ? c.modifier : c.vk))
        break;
    }
    EXPECT_EQ(asked, 1);
  }
  DestroyWindow(other);
  DestroyWindow(dlg);
}

TEST_F(DlgTest, ModelessListHasACapacity) {
  std::vector<HWND> made;
  for (int i = 0; i < kMaxModelessDialogs; ++i) {
    HWND d = CreateDialogParam(0, "WithOk", 0, SessionProc, 0);
    ASSERT_TRUE(RegDialog(d));
    made.push_back(d);
  }
  EXPECT_FALSE(CanRegDialog());
  HWND extra = CreateDialogParam(0, "WithOk", 0, SessionProc, 0);
  EXPECT_FALSE(RegDialog(extra));
  DestroyWindow(made[0]);  // a destroyed dialog frees its place
  EXPECT_TRUE(CanRegDialog());
  EXPECT_TRUE(RegDialog(extra));
}

TEST_F(DlgTest, ArrowsMoveWithinAGroupSkippingDisabledItems) {
  HWND dlg = CreateDialogParam(0, "Radios", 0, SessionProc, 0);
  ASSERT_NE(dlg, nullptr);
  auto id = [&](HWND h) { return GetDlgCtrlID(h); };
  HWND a = GetDlgItem(dlg, 201);
  EXPECT_EQ(id(GetNextDlgGroupItem(dlg, a, false)), 202);
  EXPECT_EQ(id(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, 202), false)), 204);  // 203 is disabled
  EXPECT_EQ(id(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, 204), false)), 201);  // wraps inside the group
  EXPECT_EQ(id(GetNextDlgGroupItem(dlg, a, true)), 204);
  EXPECT_EQ(id(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, 205), false)), 205);  // a group of one
  DestroyWindow(dlg);
}

TEST_F(DlgTest, TemplatesAreInDialogUnits) {
  EXPECT_EQ(DialogBaseUnits(9).cx, 6);
  EXPECT_EQ(DialogBaseUnits(9).cy, 13);
  HWND dlg = CreateDialogParam(0, "Session", 0, SessionProc, 0);
  ASSERT_NE(dlg, nullptr);
  RECT cr;
  GetClientRect(dlg, cr);
  EXPECT_EQ(cr.Width(), 160 * 6 / 4);
  EXPECT_EQ(cr.Height(), 90 * 13 / 8);
  RECT er;
  GetWindowRect(GetDlgItem(dlg, 102), er);
  POINT p{er.left, er.top};
  ScreenToClient(dlg, p);
  EXPECT_EQ(p.x, 40 * 6 / 4);
  EXPECT_EQ(p.y, 20 * 13 / 8);
  EXPECT_EQ(er.Width(), 100 * 6 / 4);
  EXPECT_EQ(GetClassName(dlg), "#32770");
  EXPECT_EQ(DlgMnemonicItem(dlg, 'n'), GetWindow(dlg, GW_CHILD));
  EXPECT_EQ(DlgMnemonicItem(dlg, 'q'), nullptr);
  EXPECT_NE(SendMessage(dlg, WM_GETFONT), 0);
  EXPECT_EQ(SendMessage(dlg, DM_GETDEFID), static_cast<LRESULT>(MAKELPARAM(IDOK, DC_HASDEFID)));
  DestroyWindow(dlg);  // the template font goes with it (the fixture counts drawing objects)
}

}  // namespace
}  // namespace kv::win
