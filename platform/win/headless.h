// The headless backend: no display; a virtual clock that moves only when told, input injected by tests or
// scripts, and pictures of windows and of the screen. CI and the tests run on it; it is also the default
// when no display is present.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/gdi/image.h"
#include "platform/win/backend.h"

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
