// What a display supplies to the window system, in one interface: time and waiting for outside events, the
// screen, top-level surfaces and the cursor, message boxes, the common dialogs (file, font, colour, print
// and print setup), the clipboard, dropped files and the input-method switch.
//
// The headless backend (headless.h) supplies all of it without a display and answers boxes and dialogs from
// scripts; it is the default. A desktop backend derives from Backend, overrides what its display does
// natively and is installed with SetBackend before the first window is made. It feeds the display's events
// in through the Inject functions below and DropFilesAt.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/image.h"
#include "platform/win/commdlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/types.h"

namespace kv::win {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;

  // ---- time and waiting ----
  // Milliseconds on a monotonic clock.
  virtual std::uint32_t TickCount() = 0;
  // Blocks until outside events arrive (fed in through the Inject functions below) or the tick `deadline`
  // passes. A backend that knows nothing can ever arrive may throw.
  virtual void Wait(std::optional<std::uint32_t> deadline) = 0;
  // Takes, without waiting, what the display has sent about the look of the windows: a new size or state
  // (minimized, maximized, restored) is applied to the window. Input, activation and close requests stay
  // queued for the next Wait. For the pump of a busy program (PumpBusy).
  virtual void TakeDisplayChanges() {}
  // For a busy program waiting on an asynchronous call whose answer arrives through the display's main loop
  // (a mount of the desktop's file service): runs that loop until one round of it has run or the tick
  // `deadline` passes, queueing what the display sends as Wait would without applying it. Answers false when
  // the backend has no such loop (the headless one): the caller then runs the call's own loop.
  virtual bool WaitBusy(std::uint32_t deadline) { return false; }

  // ---- the screen, top-level surfaces and the cursor ----
  virtual SIZE ScreenSize() = 0;
  // A top-level window was created, moved, resized, shown, hidden or destroyed. Its pixels are
  // TopLevelSurface(top); its place and visibility GetWindowRect and IsWindowVisible.
  virtual void TopLevelChanged(HWND top) {}
  // Pixels of a top-level window's image changed (window coordinates).
  virtual void SurfaceChanged(HWND top, const RECT& dirty) {}
  virtual void CursorChanged(HCURSOR c) {}

  // ---- message boxes ----
  // Shows the box and answers the button chosen, one of MessageBoxButtons(call.type) (Esc: what Cancel or
  // No would be). The window system has checked the type and disabled the owner's top-level window meanwhile.
  virtual int ShowMessageBox(const MessageBoxCall& call) = 0;
  virtual void Beep(UINT type) {}

  // ---- common dialogs ----
  // Each shows the chooser and answers true with the choice written into its argument, or false for Cancel
  // (the argument then unchanged). The owner's top-level window is disabled meanwhile. Texts are CP949.
  virtual bool ShowFileDialog(OpenFileName& ofn, bool save) = 0;
  virtual bool ShowFontDialog(ChooseFontData& cf) = 0;
  virtual bool ShowColorDialog(ChooseColorData& cc) = 0;
  // Printing and, with PD_PRINTSETUP in pd.flags, print setup.
  virtual bool ShowPrintDialog(PrintDlgData& pd) = 0;

  // ---- the clipboard ----
  // Where the clipboard's text (UTF-8) and picture really live; the window system keeps who has it open,
  // the formats and the conversions. Not overridden, both stay in the process (clipboard.cpp). A backend
  // that bridges only the text leaves the picture functions alone and calls Backend::ClearClipboard from
  // its own ClearClipboard, so that the picture kept in the process goes too.
  virtual void ClearClipboard();  // text and picture
  virtual void PutClipboardText(std::string_view utf8);
  virtual std::optional<std::string> ClipboardText();  // nothing: no text
  virtual void PutClipboardPicture(const gdi::Image& picture);
  virtual std::optional<gdi::Image> ClipboardPicture();  // nothing: no picture

  // ---- the input method ----
  // The window system composes Hangul itself (ime_imm.h) from the keys it is given; a desktop backend keeps
  // its own input method out of the way and may show the mode. Called when the input context of a top-level
  // window switches between Hangul (IME_CMODE_HANGUL set in `conversion`) and alphanumeric input, by the
  // program (ImmSetConversionStatus) or by the Hangul key.
  virtual void InputModeChanged(HWND top, DWORD conversion) {}
};

void SetBackend(std::unique_ptr<Backend> backend);
Backend& CurrentBackend();

// The image a top-level window is drawn into (frame included), nullptr for a bad or child handle.
std::shared_ptr<gdi::Image> TopLevelSurface(HWND top);

// Input from the backend, in screen coordinates. Events queue in arrival order and become messages when the
// loop takes them: mouse messages go to the capture window or the enabled window under the point; keys to
// the focus window (to the active window as system keys when nothing has the focus).
enum class MouseButton { Left, Right, Middle };
void InjectMouseMove(POINT screen);
void InjectMouseButton(MouseButton b, bool down, POINT screen);
void InjectMouseWheel(int delta, POINT screen);
void InjectKey(int vk, bool down);
void InjectChar(unsigned code);  // a character produced outside the keyboard (input method, scripts)
// Files (UTF-8 paths) dropped from the desktop at a screen point: WM_DROPFILES is posted to the window under
// the point if it accepts files (WS_EX_ACCEPTFILES), else to its nearest ancestor that does. A name the
// system's code page cannot hold is left out, since the system could only open a different file by it.
// Answers false when no window takes the drop or no name is left, so a backend may offer every top-level
// window as a drop target and refuse the drop on false.
bool DropFilesAt(POINT screen, const std::vector<std::string>& utf8Paths);

}  // namespace kv::win
