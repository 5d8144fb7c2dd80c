// The window system: classes, windows, the message queue and loop, focus, capture, timers, carets, cursors
// and painting, with the Windows semantics the system's window classes are written against.
//
// Everything runs on one thread. Windows are lightweight: the system keeps the tree and paints every child
// into its top-level window's in-memory image; a backend (headless or a real display) supplies only the
// top-level surfaces, input, time and wake-ups.
//
// Lifetime: a window may be destroyed at any moment, also inside its own handler or while messages to it
// are queued. Every call that takes a handle checks it first: messages to a destroyed handle answer 0,
// queued ones are dropped when their turn comes.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "platform/gdi/gdi.h"
#include "platform/win/types.h"

namespace kv::win {

// ---- classes ----
// Names compare without regard to case. Answers 0 when the name is taken or missing.
ATOM RegisterClass(const WNDCLASS& wc);
bool UnregisterClass(std::string_view name);
bool GetClassInfo(std::string_view name, WNDCLASS& out);  // lpszClassName/lpszMenuName point at stored names
std::string GetClassName(HWND h);                         // as registered; "" for a bad handle
LONG_PTR GetClassLongPtr(HWND h, int index);

// ---- windows ----
HWND CreateWindowEx(DWORD exStyle, std::string_view className, std::string_view windowName, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param);
inline HWND CreateWindow(std::string_view className, std::string_view windowName, DWORD style, int x, int y,
                         int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param) {
  return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menuOrId, instance, param);
}
bool DestroyWindow(HWND h);
bool IsWindow(HWND h);
bool IsWindowVisible(HWND h);  // the window and all its ancestors visible
bool IsWindowEnabled(HWND h);
bool IsIconic(HWND h);
bool IsZoomed(HWND h);
bool IsChild(HWND parent, HWND h);  // h is a descendant of parent
HWND GetParent(HWND h);             // the parent of a child, the owner of a popup
HWND SetParent(HWND h, HWND parent);
HWND GetWindow(HWND h, UINT cmd);
HWND GetTopWindow(HWND h);          // the top child (0: the top top-level window)
HWND GetAncestorTopLevel(HWND h);
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND h);
// The next or previous WS_TABSTOP child of dlg after ctl, visible and enabled, wrapping round; it stays among
// dlg's own children (never descends into child dialogs).
HWND GetNextDlgTabItem(HWND dlg, HWND ctl, bool previous);

LONG_PTR GetWindowLongPtr(HWND h, int index);
LONG_PTR SetWindowLongPtr(HWND h, int index, LONG_PTR value);  // the previous value
// The window procedure: subclassing swaps it; CallWindowProc calls a stored one.
WNDPROC GetWindowProc(HWND h);
WNDPROC SetWindowProc(HWND h, WNDPROC proc);  // the previous procedure
LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM w, LPARAM l);
LRESULT DefWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l);

bool SetProp(HWND h, std::string_view name, UINT_PTR value);
UINT_PTR GetProp(HWND h, std::string_view name);
UINT_PTR RemoveProp(HWND h, std::string_view name);

bool SetWindowText(HWND h, std::string_view text);  // CP949
std::string GetWindowText(HWND h);
int GetWindowTextLength(HWND h);

// ---- geometry (child positions are in the parent's client coordinates, top-level ones in screen ones) ----
bool GetWindowRect(HWND h, RECT& out);  // screen coordinates
bool GetClientRect(HWND h, RECT& out);  // {0, 0, width, height}
bool ClientToScreen(HWND h, POINT& p);
bool ScreenToClient(HWND h, POINT& p);
int MapWindowPoints(HWND from, HWND to, POINT* pts, int n);
bool MoveWindow(HWND h, int x, int y, int w, int hgt, bool repaint);
bool SetWindowPos(HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
bool BringWindowToTop(HWND h);
bool ShowWindow(HWND h, int cmd);  // whether it was visible before; false for a bad handle
bool EnableWindow(HWND h, bool enable);  // whether it was disabled before
HWND WindowFromPoint(POINT screen);
HWND ChildWindowFromPoint(HWND parent, POINT client);  // visible and enabled children only; parent itself if none
int GetSystemMetrics(int index);

// ---- messages ----
LRESULT SendMessage(HWND h, UINT msg, WPARAM w = 0, LPARAM l = 0);
bool PostMessage(HWND h, UINT msg, WPARAM w = 0, LPARAM l = 0);  // h 0: a message for the loop itself
void PostQuitMessage(int exitCode);
// While a menu is up (its owner answering the menu's notices included) keys and clicks are the menu's:
// PeekMessage leaves them queued, and only a loop that waits (GetMessage) takes them.
bool PeekMessage(MSG& out, HWND filter, UINT first, UINT last, UINT remove);
// Waits until a message arrives; answers 0 for WM_QUIT, 1 otherwise.
int GetMessage(MSG& out, HWND filter, UINT first, UINT last);
bool TranslateMessage(const MSG& msg);
LRESULT DispatchMessage(const MSG& msg);
// What an error that leaves a window procedure (or a timer's) run by DispatchMessage becomes: the program
// installs its handler, which is given the error as it stands and the message counts as answered 0 when it
// returns. Without one, or when it throws, the error goes on up. Answers the previous handler.
using TDispatchFault = std::function<void(std::exception_ptr)>;
TDispatchFault SetDispatchFault(TDispatchFault fn);
bool InSendMessage();  // inside a handler reached by SendMessage (not by the loop)
DWORD GetMessageTime();
DWORD GetTickCount();
// Runs every pending message (posted, input, paint, due timers) and returns: SYSREFRESH's behaviour. Input
// waits while a menu is up (PeekMessage).
// Answers false when a WM_QUIT was met, which stays posted for the loop that owns it.
bool PumpPending();
// The pump of a busy program, for work that waits outside it (a server's answer) under the wait cursor:
// applies the display's new sizes and states and paints every window that needs it; keyboard and mouse
// input that arrived meanwhile is dropped (the keyboard's state still follows it), while posted messages
// and timers stay queued for the loop that runs after the work.
void PumpBusy();
// The wait of a busy program between two rounds of PumpBusy, through the backend: one round of the display's
// main loop, where an asynchronous call's answer arrives too, or until the tick `deadline`. False when the
// backend runs no main loop (headless): the caller waits on its call its own way.
bool WaitBusy(DWORD deadline);

// ---- focus, activation, capture, keyboard ----
HWND SetFocus(HWND h);  // the previous focus; nothing happens for a bad handle
HWND GetFocus();
HWND SetActiveWindow(HWND h);
HWND GetActiveWindow();
HWND SetCapture(HWND h);
bool ReleaseCapture();
HWND GetCapture();
std::int16_t GetKeyState(int vk);       // as of the last message taken from the queue
std::int16_t GetAsyncKeyState(int vk);  // now
bool GetCursorPos(POINT& out);

// ---- timers ----
UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
bool KillTimer(HWND h, UINT_PTR id);

// ---- carets (one for the whole program, owned by a window) ----
bool CreateCaret(HWND h, HBITMAP bitmap, int width, int height);
bool DestroyCaret();
bool ShowCaret(HWND h);
bool HideCaret(HWND h);
bool SetCaretPos(int x, int y);
bool GetCaretPos(POINT& out);
struct CaretInfo {
  HWND owner = 0;
  HBITMAP bitmap = 0;
  int width = 0, height = 0;
  POINT pos;
  bool visible = false;
};
CaretInfo GetCaretInfo();

// ---- cursors ----
HCURSOR LoadCursor(HINSTANCE instance, UINT_PTR idOrZero, std::string_view name = {});
// Cursors from the resource file: registered by name (case-insensitive), loaded with LoadCursor(inst, 0, name).
HCURSOR RegisterNamedCursor(std::string_view name, HBITMAP picture, POINT hotSpot);
// The picture and hot spot of a cursor from the resource file (a display backend shapes its cursor from
// them); false for the standard cursors and for a cursor registered without a picture.
bool GetCursorPicture(HCURSOR c, gdi::Image& picture, POINT& hotSpot);
HCURSOR SetCursor(HCURSOR c);
HCURSOR GetCursor();
int ShowCursor(bool show);

// ---- painting ----
bool InvalidateRect(HWND h, const RECT* r, bool erase);  // client coordinates; nullptr: the whole client
bool InvalidateRgn(HWND h, const gdi::Region* r, bool erase);
bool ValidateRect(HWND h, const RECT* r);
bool GetUpdateRect(HWND h, RECT* r, bool erase);  // whether anything needs painting
bool UpdateWindow(HWND h);  // paints now what is invalid in h and its children
bool RedrawWindow(HWND h);  // the whole window, frame included, painted now
HDC BeginPaint(HWND h, PAINTSTRUCT& ps);
bool EndPaint(HWND h, const PAINTSTRUCT& ps);
HDC GetDC(HWND h);        // client area; 0: the whole screen
HDC GetWindowDC(HWND h);  // frame included
int ReleaseDC(HWND h, HDC dc);
bool ScrollWindowEx(HWND h, int dx, int dy, const RECT* scroll, const RECT* clip, bool invalidate);

// Non-client parts drawn by other layers (menu bar, scroll bars): the height the menu bar takes and the
// painters DefWindowProc calls while it draws a frame. All optional.
struct NonClientHooks {
  int (*menuBarHeight)(HWND h, int width) = nullptr;
  void (*paintMenuBar)(HWND h, HDC windowDc, const RECT& bar) = nullptr;
  void (*paintScrollBars)(HWND h, HDC windowDc, const RECT& vertical, const RECT& horizontal) = nullptr;
  // A press on a window's own scroll bar (hit HTVSCROLL or HTHSCROLL), from DefWindowProc.
  void (*pressScrollBar)(HWND h, int hit, POINT screen) = nullptr;
};
void SetNonClientHooks(const NonClientHooks& hooks);

// Destroys every window and clears the queue, timers, focus and the classes registered by the program.
// Called at exit, and by tests between cases.
void ShutdownWindowSystem();
// Windows alive, for leak tests.
long LiveWindowCount();

}  // namespace kv::win
