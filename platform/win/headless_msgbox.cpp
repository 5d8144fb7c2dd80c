// The headless backend's message boxes: each takes the next answer a test or script queued (its default
// button when none is), and every box shown is recorded with its answer.
#include <algorithm>
#include <deque>
#include <utility>

#include "platform/win/dlg.h"
#include "platform/win/headless.h"

namespace kv::win {

namespace {

struct ScriptedBoxes {
  std::function<void(const MessageBoxCall&)> watcher;
  std::deque<int> answers;
  std::vector<MessageBoxCall> shown;
  int beeps = 0;
};
ScriptedBoxes& Boxes() {
  static auto* s = new ScriptedBoxes;
  return *s;
}

int ScriptedAnswer(const MessageBoxCall& call) {
  ScriptedBoxes& s = Boxes();
  if (s.answers.empty()) return MessageBoxDefaultAnswer(call.type);
  int a = s.answers.front();
  s.answers.pop_front();
  std::vector<int> b = MessageBoxButtons(call.type);
  if (std::find(b.begin(), b.end(), a) == b.end()) return MessageBoxEscapeAnswer(call.type);
  return a;
}

}  // namespace

int HeadlessBackend::ShowMessageBox(const MessageBoxCall& call) {
  if (Boxes().watcher) Boxes().watcher(call);
  MessageBoxCall shown = call;
  shown.answer = ScriptedAnswer(call);
  Boxes().shown.push_back(shown);
  return shown.answer;
}

void HeadlessBackend::Beep(UINT) { ++Boxes().beeps; }

namespace script {
void AnswerMessageBox(int answer) { Boxes().answers.push_back(answer); }
void WhileMessageBoxUp(std::function<void(const MessageBoxCall&)> watcher) { Boxes().watcher = std::move(watcher); }
std::vector<MessageBoxCall> TakeMessageBoxes() {
  std::vector<MessageBoxCall> v;
  v.swap(Boxes().shown);
  return v;
}
int BeepCount() { return Boxes().beeps; }
void ResetMessageBoxes() {
  ScriptedBoxes& s = Boxes();
  s.answers.clear();
  s.shown.clear();
  s.beeps = 0;
  s.watcher = nullptr;
}
}  // namespace script

}  // namespace kv::win
