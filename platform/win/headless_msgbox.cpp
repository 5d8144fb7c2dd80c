// The headless backend's message boxes: each takes the next answer a test or script queued (its default
// button when none is), and every box shown is recorded with its answer.
#include <algorithm>
#include <deque>

#include "platform/win/dlg.h"
#include "platform/win/headless.h"

namespace kv::win {

namespace {

struct Scripted {
  std::deque<int> answers;
  std::vector<MessageBoxCall> shown;
  int beeps = 0;
};
Scripted& St() {
  static auto* s = new Scripted;
  return *s;
}

int ScriptedAnswer(const MessageBoxCall& call) {
  Scripted& s = St();
  if (s.answers.empty()) return MessageBoxDefaultAnswer(call.type);
  int a = s.answers.front();
  s.answers.pop_front();
  std::vector<int> b = MessageBoxButtons(call.type);
  if (std::find(b.begin(), b.end(), a) == b.end()) return MessageBoxEscapeAnswer(call.type);
  return a;
}

}  // namespace

int HeadlessBackend::ShowMessageBox(const MessageBoxCall& call) {
  MessageBoxCall shown = call;
  shown.answer = ScriptedAnswer(call);
  St().shown.push_back(shown);
  return shown.answer;
}

void HeadlessBackend::Beep(UINT) { ++St().beeps; }

namespace script {
void AnswerMessageBox(int answer) { St().answers.push_back(answer); }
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
