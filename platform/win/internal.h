// Inside the window system: the window records, the class table and the queue state. Not for other folders.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/region.h"
#include "platform/win/backend.h"
#include "platform/win/window.h"

namespace kv::win::detail {

struct WndClass {
  WNDCLASS wc;
  std::string name;
  std::string menuName;
};

struct Window {
  HWND hwnd = 0;
  std::shared_ptr<WndClass> cls;
  HWND parent = 0;  // children only
  HWND owner = 0;   // popups and owned top-level windows
  std::vector<HWND> children;  // Z order, top first
  DWORD style = 0, exStyle = 0;
  RECT rect;            // parent client coordinates (children) or screen coordinates (top-level)
  RECT client;          // the client area within the window rectangle (window coordinates)
  RECT restore;         // the rectangle to go back to from minimized or maximized
  std::string text;
  WNDPROC proc = nullptr;
  LONG_PTR userData = 0;
  UINT_PTR id = 0;
  HMENU menu = 0;
  HINSTANCE instance = 0;
  std::vector<LONG_PTR> extra;
  std::map<std::string, UINT_PTR> props;
  bool destroying = false;
  bool iconic = false, zoomed = false;
  gdi::Region update;  // client coordinates
  bool erase = false;
  bool frameDirty = false;
  bool ncActive = false;  // the caption's look as WM_NCACTIVATE last set it (children: MDI children)
  // A bar of its own (WS_HSCROLL, WS_VSCROLL) hidden because its range is empty; the style keeps the bit,
  // which the controls read as "this window has a bar". Indexed by SB_HORZ and SB_VERT.
  bool barHidden[2] = {false, false};
  std::shared_ptr<gdi::Image> surface;  // top-level windows only
};

struct Timer {
  HWND hwnd = 0;
  UINT_PTR id = 0;
  UINT interval = 0;
  std::uint32_t due = 0;
  TIMERPROC proc = nullptr;
};

struct InputEvent {
  enum Kind { Move, Button, Wheel, Key, Char } kind = Move;
  MouseButton button = MouseButton::Left;
  bool down = false;
  POINT pt;
  int value = 0;  // wheel delta, virtual key or character
  std::uint32_t time = 0;
};

struct State {
  std::unordered_map<HWND, std::shared_ptr<Window>> windows;
  std::vector<HWND> topLevels;  // Z order, top first
  std::unordered_map<std::string, std::shared_ptr<WndClass>> classes;  // key: upper-case name
  std::deque<MSG> posted;
  std::deque<InputEvent> input;
  bool quit = false;
  int quitCode = 0;
  HWND focus = 0, active = 0, capture = 0;
  std::vector<Timer> timers;
  UINT_PTR nextTimerId = 1;
  CaretInfo caret;
  int caretHide = 0;
  HCURSOR cursor = 0;
  int cursorShow = 0;
  std::unordered_map<std::string, HCURSOR> namedCursors;
  std::uintptr_t nextCursor = 0x30000;
  struct CursorPicture {
    HBITMAP picture;
    POINT hotSpot;
  };
  std::map<std::uintptr_t, CursorPicture> cursorPictures;  // by cursor handle
  std::uint8_t keys[256] = {};       // as of the last message taken
  std::uint8_t asyncKeys[256] = {};  // now
  POINT cursorPos;
  DWORD lastMessageTime = 0;
  int sendDepth = 0;
  int inputHeld = 0;  // InputHold scopes open
  std::uintptr_t nextHandle = 0x10000;
  // Double clicks: the last button press.
  HWND lastDownWnd = 0;
  UINT lastDownMsg = 0;
  std::uint32_t lastDownTime = 0;
  POINT lastDownPt;
  NonClientHooks ncHooks;
};

State& S();
// Keys and clicks that come while a menu is up belong to the menu's loop, also those typed ahead of the
// program: while a hold is open, a pump that runs only what is pending (PeekMessage, the window kit's
// refresh in a handler of the menu's notices) leaves them queued. A loop that waits (GetMessage: the menu's
// own, a message box a handler shows) lifts the hold while it takes them.
struct InputHold {
  InputHold() { ++S().inputHeld; }
  ~InputHold() { --S().inputHeld; }
  InputHold(const InputHold&) = delete;
  InputHold& operator=(const InputHold&) = delete;
};
Window* Find(HWND h);
std::shared_ptr<Window> Hold(HWND h);
HWND TopLevelOf(HWND h);
// The origin of h's window rectangle and of its client area in its top-level window's image.
POINT WindowOriginInTop(const Window& w);
POINT ClientOriginInTop(const Window& w);
POINT ClientOriginOnScreen(const Window& w);
// The pixels of the top-level image where h may draw (client area or whole window).
gdi::Region VisibleRegion(const Window& w, bool clientOnly);
RECT ComputeClientRect(Window& w);  // sends WM_NCCALCSIZE
// The client area of a minimized window with a caption (window coordinates): the icon's square at the left
// of its caption bar, in a window of the given size.
RECT IconicClientBox(const Window& w, int width, int height);
void InvalidateExposed(HWND parent, const RECT& inParentClient);  // an area of parent and its children
void ResizeSurface(Window& w);
void TopChanged(HWND h);
void DropWindowState(HWND h);  // timers, caret, focus, capture of a window going away
void PaintFrame(HWND h);  // the default non-client painting
// The parts of a window's frame, from the outside in: the border, the caption, the menu bar, the client edge.
struct FrameParts {
  int border = 0;
  int caption = 0;
  int menuBar = 0;
  int clientEdge = 0;
  int vscroll = 0, hscroll = 0;
};
FrameParts FrameOf(const Window& w);
bool NeedsPaint(const Window& w);
void FinishPaint(HWND h);  // after WM_PAINT: the frame drawn and the window validated

}  // namespace kv::win::detail
