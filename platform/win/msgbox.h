// Message boxes and the beep. The backend shows them (Backend::ShowMessageBox); the headless backend answers
// each from the answers a test or script queued (headless.h), so a run without a display never waits on one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace kv::win {

// Buttons, icons and default-button bits of the type word (Windows values).
constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
               MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF, MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10,
               MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30,
               MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40, MB_ICONMASK = 0xF0, MB_DEFBUTTON1 = 0x0,
               MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFMASK = 0xF00, MB_APPLMODAL = 0x0,
               MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000;

struct MessageBoxCall {
  HWND owner = 0;
  std::string text;     // CP949
  std::string caption;  // CP949
  UINT type = 0;
  int answer = 0;       // IDOK, IDCANCEL, IDYES, IDNO, ...
};

// Shows a message box and answers the button chosen (IDOK = 1 ... IDNO = 7); 0 for a type with no buttons
// we know. The owner's top-level window is disabled while the box is up; a box without an owner belongs to
// the active window, so that it stays above it.
int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type);
bool MessageBeep(UINT type);

// The buttons a type shows, in order, and the one Enter chooses (MB_DEFBUTTONn, the first when out of range).
std::vector<int> MessageBoxButtons(UINT type);
int MessageBoxDefaultAnswer(UINT type);
// What Esc chooses in a box of this type: Cancel, else No, else its only button, else the default.
int MessageBoxEscapeAnswer(UINT type);

// Shows the box as a modal dialog of our own dialog manager (caption, text, the type's buttons, the default
// one focused) and answers the button chosen. Desktop backends show their boxes with it.
int RunMessageBoxDialog(const MessageBoxCall& call);
// The buttons' labels (CP949) in the program's language, whatever the desktop's: the function answers the
// label of a button id, or an empty text for the English label. Empty function: English labels.
void SetMessageBoxButtonLabels(std::function<std::string(int nId)> labels);

}  // namespace kv::win
