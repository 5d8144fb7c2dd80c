// The headless backend: no display; a virtual clock that moves only when told, input injected by tests or
// scripts, message boxes and common dialogs answered from scripts, and pictures of windows and of the
// screen. CI and the tests run on it; it is also the default when no display is present.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/image.h"
#include "platform/win/backend.h"

namespace kv::win {

// A test may derive from it to watch or change one thing a display does, and install it with SetBackend.
class HeadlessBackend : public Backend {
 public:
  HeadlessBackend(int screenWidth, int screenHeight) : screen_{screenWidth, screenHeight} {}
  const char* Name() const override { return "headless"; }
  std::uint32_t TickCount() override { return now_; }
  // Runs the idle scripts (headless::OnIdle) until one acts; else moves the clock to the deadline, or
  // throws headless::Stalled when there is none.
  void Wait(std::optional<std::uint32_t> deadline) override;
  SIZE ScreenSize() override { return screen_; }
  // Boxes and dialogs take the next scripted answer (script:: below) and are recorded (headless_msgbox.cpp,
  // headless_commdlg.cpp).
  int ShowMessageBox(const MessageBoxCall& call) override;
  void Beep(UINT type) override;
  bool ShowFileDialog(OpenFileName& ofn, bool save) override;
  bool ShowFontDialog(ChooseFontData& cf) override;
  bool ShowColorDialog(ChooseColorData& cc) override;
  bool ShowPrintDialog(PrintDlgData& pd) override;

  void Advance(std::uint32_t ms) { now_ += ms; }
  void AddIdleScript(std::function<bool()> script) { scripts_.push_back(std::move(script)); }
  void ClearIdleScripts() { scripts_.clear(); }

 private:
  SIZE screen_;
  std::uint32_t now_ = 0;
  std::vector<std::function<bool()>> scripts_;
};

// The answers the headless backend gives to boxes and dialogs, and its record of them. They outlive a
// backend: answers queued before headless::Install still apply.
namespace script {
// Queues answers for the next boxes, in order. A queued answer that is not one of the box's buttons is
// taken as Esc would be (Cancel or No when the box has one, else its default). With nothing queued a box
// answers its default button, as a user pressing Enter.
void AnswerMessageBox(int answer);
// Runs for every box while it is up, before it is answered: what the program shows behind a box.
void WhileMessageBoxUp(std::function<void(const MessageBoxCall&)> watcher);
// Every box shown (with its answer) since the last call, oldest first; the record is then emptied.
std::vector<MessageBoxCall> TakeMessageBoxes();
int BeepCount();
void ResetMessageBoxes();  // answers, records and the beep count

// The next answer of each kind; std::nullopt (or nothing queued) is Cancel.
void AnswerFileDialog(std::optional<std::string> path, int filterIndex = 0);  // 0: keep the program's index
void AnswerFontDialog(std::optional<ChooseFontData> choice);
void AnswerColorDialog(std::optional<gdi::COLORREF> choice);
void AnswerPrintDialog(std::optional<PrintDlgData> choice);

struct CommonDialogCall {
  std::string kind;    // "open", "save", "font", "color", "print"
  std::string title;   // the file dialogs' title
  std::string proposed;  // the file name, face, colour as hex or printer the program proposed
  bool ok = false;
  std::vector<std::string> offered;  // print setup with the program's printers: them, then the file proposed
  std::string folder;  // the folder a file dialog starts in
};
std::vector<CommonDialogCall> TakeCommonDialogs();
void ResetCommonDialogs();
}  // namespace script

}  // namespace kv::win

namespace kv::win::headless {

// Thrown when a message loop waits for input that nothing will send (no script answers, no timer runs).
struct Stalled : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Installs a fresh headless backend (virtual clock at 0, no scripts) with a screen of the given size.
void Install(int screenWidth = 1024, int screenHeight = 768);

// Runs every pending message, including paints and due timers; answers how many were dispatched.
// Throws Stalled past `limit` messages, which means a window keeps feeding itself.
int RunUntilIdle(int limit = 100000);
// Moves the virtual clock; timers that fall due run at the next pump.
void AdvanceTime(std::uint32_t ms);

// Scripts for modal loops: when a loop has nothing to do it calls the scripts in order until one of them
// acts (injects input, posts a message, ends a dialog) and answers true. A loop still idle then moves the
// clock to the next timer, or throws Stalled.
void OnIdle(std::function<bool()> script);
void ClearIdleScripts();

// Input by screen coordinates, or by a window and a point in its client area.
void MouseMove(POINT screen);
void Click(POINT screen, MouseButton b = MouseButton::Left);
void DoubleClick(POINT screen);
void ClickWindow(HWND h, POINT client, MouseButton b = MouseButton::Left);
void Wheel(int delta, POINT screen);
void PressKey(int vk);                 // down and up
void PressKeyWith(int modifierVk, int vk);  // e.g. VK_SHIFT + VK_TAB, VK_MENU + 'F'
void TypeText(std::string_view ascii);  // key presses for letters, digits, blanks and common punctuation
void TypeChars(std::string_view cp949); // WM_CHAR per byte, as an input method delivers double-byte text

// Pictures: a window (frame included, caret drawn when shown) as it is in its top-level image, and the
// screen with every visible top-level window in Z order.
gdi::Image WindowImage(HWND h);
gdi::Image ScreenImage();
bool DumpPng(HWND h, const std::string& utf8Path);  // h 0: the screen

}  // namespace kv::win::headless
