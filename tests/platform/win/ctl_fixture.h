// The window-system fixture with the standard control classes registered and an empty clipboard, plus
// small helpers for making controls inside a recording top-level window.
#pragma once

#include "platform/win/clipboard.h"
#include "platform/win/controls.h"
#include "platform/win/ime_imm.h"
#include "win_fixture.h"

namespace kv::win::testing {

class CtlTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    RegisterControlClasses();
    ImeSetInstalled(true);
    ClearClipboard();
  }
  void TearDown() override {
    ClearClipboard();
    WinTest::TearDown();
  }
  static void ClearClipboard() {
    while (CloseClipboard()) {}
    OpenClipboard(0);
    EmptyClipboard();
    CloseClipboard();
  }
  HWND Make(const char* cls, HWND parent, int id, DWORD style, const char* text = "", int x = 10, int y = 10,
            int w = 120, int h = 24) {
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, HandleFrom<HMENU>(id),
                          0, nullptr);
  }
  // A WM_COMMAND notice from control h, as the parent records it.
  static Rec Command(HWND parent, HWND h, int code) {
    return Rec{parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), ToLParam(h), true};
  }
  static POINT Center(HWND h) {
    RECT r;
    GetClientRect(h, r);
    return POINT{r.Width() / 2, r.Height() / 2};
  }
};

}  // namespace kv::win::testing
