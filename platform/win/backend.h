// What a display backend supplies to the window system: time, waiting for outside events, the screen size,
// and notices about top-level surfaces and the cursor. The headless backend is the default; a real-display
// backend is installed with SetBackend before the first window is made.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/gdi/image.h"
#include "platform/win/types.h"

namespace kv::win {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  // Milliseconds on a monotonic clock.
  virtual std::uint32_t TickCount() = 0;
  // Blocks until outside events arrive (fed in through the Inject functions below) or the tick `deadline`
  // passes. A backend that knows nothing can ever arrive may throw.
  virtual void Wait(std::optional<std::uint32_t> deadline) = 0;
  virtual SIZE ScreenSize() = 0;
  // A top-level window was created, moved, resized, shown, hidden or destroyed.
  virtual void TopLevelChanged(HWND top) {}
  // Pixels of a top-level window's image changed (window coordinates).
  virtual void SurfaceChanged(HWND top, const RECT& dirty) {}
  virtual void CursorChanged(HCURSOR c) {}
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

}  // namespace kv::win
