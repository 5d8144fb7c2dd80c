// Message boxes: the button sets of the type word, and the scripted answers of the headless backend.
#include <algorithm>
#include <deque>

#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"

namespace kv::win {

namespace {

// State shared by every call here: answers queued by a script and taken front first, a record of
// each box shown, the number of beeps, and an optional shower that, when set, answers the boxes in
// place of the queue.
struct Scripted {
  std::deque<int> answers;
  std::vector<MessageBoxCall> shown;
  int beeps = 0;
  MessageBoxShower shower;
};
Scripted& St() {
  static auto* s = new Scripted;
  return *s;
}

// What Esc chooses: Cancel, or No in a yes/no box, or the only button.
int EscapeAnswer(UINT type) {
  std::vector<int> b = MessageBoxButtons(type);
  if (std::find(b.begin(), b.end(), IDCANCEL) != b.end()) return IDCANCEL;
  if (std::find(b.begin(), b.end(), IDNO) != b.end()) return IDNO;
  if (b.size() == 1) return b[0];
  return MessageBoxDefaultAnswer(type);
}

// With an empty queue the box answers its default button. A queued answer that is not one of the
// type's buttons is still used up, and the Esc answer takes its place: IDYES queued for an
// MB_OKCANCEL box gives IDCANCEL.
int ScriptedAnswer(const MessageBoxCall& call) {
  Scripted& s = St();
  if (s.answers.empty()) return MessageBoxDefaultAnswer(call.type);
  int a = s.answers.front();
  s.answers.pop_front();
  std::vector<int> b = MessageBoxButtons(call.type);
  if (std::find(b.begin(), b.end(), a) == b.end()) return EscapeAnswer(call.type);
  return a;
}

}  // namespace

std::vector<int> MessageBoxButtons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {};
  }
}

int MessageBoxDefaultAnswer(UINT type) {
  std::vector<int> b = MessageBoxButtons(type);
  if (b.empty()) return 0;
  // Bits 8 to 11 pick the button by position: MB_DEFBUTTON2 (0x100) gives index 1, No in MB_YESNO;
  // MB_DEFBUTTON3 on MB_YESNO gives index 2, which is out of range, so Yes.
  std::size_t i = (type & MB_DEFMASK) >> 8;
  return i < b.size() ? b[i] : b[0];
}

int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) {
  MessageBoxCall call{owner, std::string(text), std::string(caption), type, 0};
  // A type with no known buttons returns before any window is disabled or the call is recorded, so
  // TakeMessageBoxes never lists it.
  if (MessageBoxButtons(type).empty()) return 0;
  // The box is modal to the owner's top-level window.
  HWND top = owner && IsWindow(owner) ? GetAncestorTopLevel(owner) : 0;
  // Only an owner that was enabled is disabled and later enabled again, so a box over an already
  // disabled window leaves it disabled.
  bool reenable = top && IsWindowEnabled(top);
  if (reenable) EnableWindow(top, false);
  Scripted& s = St();
  call.answer = s.shower ? s.shower(call) : ScriptedAnswer(call);
  // The shower runs its own loop and may destroy the owner, so the window is checked before it is
  // enabled again.
  if (reenable && IsWindow(top)) EnableWindow(top, true);
  s.shown.push_back(call);
  return call.answer;
}

bool MessageBeep(UINT) {
  ++St().beeps;
  return true;
}

void SetMessageBoxShower(MessageBoxShower shower) { St().shower = std::move(shower); }

namespace script {
void AnswerMessageBox(int answer) { St().answers.push_back(answer); }
// The swap hands over the record and leaves it empty, so each call returns only the boxes shown
// since the previous one.
std::vector<MessageBoxCall> TakeMessageBoxes() {
  std::vector<MessageBoxCall> v;
  v.swap(St().shown);
  return v;
}
int BeepCount() { return St().beeps; }
void ResetMessageBoxes() {
  Scripted& s = St();
  s.answers.clear();
  s.shown.clear();
  s.beeps = 0;
}
}  // namespace script

}  // namespace kv::win
