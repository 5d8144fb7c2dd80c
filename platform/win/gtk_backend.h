// The desktop backend: the window system on a graphical display through GTK 3 (on X11; through XWayland on
// a Wayland desktop, since our windows, popups and menus are placed at screen coordinates).
//
// Each top-level window of ours gets one undecorated native window that shows its image (frame included:
// the caption and borders are ours) and is repainted from it on expose and on every damaged rectangle.
// Menus, combo drop-downs and tool tips (tool windows without a caption) become popup windows; while one is
// up and holds our capture, the pointer is grabbed for it, so a click anywhere reaches the capture window.
// The window manager's moves, resizes, minimize, maximize, close and activation become SetWindowPos and
// WM_SYSCOMMAND as our own frame's would. Our message loop waits in the GLib main loop: timers, posted
// messages and nested modal loops run inside it, without busy waiting.
//
// Keys go raw to our keyboard state and Hangul composition; text a desktop input method commits (for a
// script we don't compose) arrives as CP949 characters where CP949 holds them. The common dialogs are GTK's
// own; message boxes are our own dialogs. The clipboard is the desktop's (text as UTF-8, pictures as PNG),
// and files dropped from the desktop arrive as WM_DROPFILES.
#pragma once

#include <functional>
#include <string>

#include "platform/win/types.h"

namespace kv::win::desktop {

// Opens the display and installs the desktop backend. False, with the reason in `why`, when no graphical
// display can be opened (then nothing is installed).
bool Install(std::string* why = nullptr);
// Whether the installed backend is the desktop one.
bool Installed();

// For tests and benchmarks: runs what the display and our queue have pending, without waiting.
void Pump();
// Pumps (waiting in the main loop between rounds) until done() holds or timeoutMs passes; answers done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
// Scripts for nested modal loops (dialogs, menus, boxes), as on the headless backend: before the loop waits
// it calls them in order until one acts and answers true; while any is set they are asked every 20 ms.
void OnIdle(std::function<bool()> script);
void ClearIdleScripts();
// Paints a top-level window's whole image to the screen now and waits until the X server has it.
void PaintNow(HWND top);
// The X window id of a top-level window's native window, 0 when it has none.
unsigned long NativeWindowId(HWND top);
// Whether this program holds a pointer or keyboard grab.
bool PointerGrabbed();
bool KeyboardGrabbed();

}  // namespace kv::win::desktop
