// Keyboard focus, activation of top-level windows, mouse capture, the caret and the cursor.
#include <algorithm>
#include <cctype>

#include "platform/win/internal.h"

namespace kv::win {
using namespace detail;

namespace detail {
// Clears every reference the shared state keeps to h: focus, capture, active window, last
// button-down window, the caret with its hide count, and h's timers.
void DropWindowState(HWND h) {
  State& s = S();
  if (s.focus == h) s.focus = 0;
  if (s.capture == h) s.capture = 0;
  if (s.active == h) s.active = 0;
  if (s.lastDownWnd == h) s.lastDownWnd = 0;
  if (s.caret.owner == h) {
    s.caret = CaretInfo{};
    s.caretHide = 0;
  }
  std::erase_if(s.timers, [&](const Timer& t) { return t.hwnd == h; });
}
}  // namespace detail

// Activation moves to h's top-level window. The old window hears WM_NCACTIVATE and
// WM_ACTIVATE(WA_INACTIVE) first; only then is the new one raised and told, with the high word of
// wParam set to 1 when it is minimized. The old active window is returned.
HWND SetActiveWindow(HWND h) {
  State& s = S();
  if (h && !Find(h)) return 0;
  h = TopLevelOf(h);
  HWND old = s.active;
  if (old == h) return old;
  // Stored before any message goes out, so handlers calling GetActiveWindow already see the new
  // window.
  s.active = h;
  if (old && Find(old)) {
    SendMessage(old, WM_NCACTIVATE, 0, 0);
    SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), ToLParam(h));
  }
  // An old window's handler may activate another window or destroy h; the new window is then not
  // raised or told.
  if (s.active != h || !Find(h)) return old;  // changed meanwhile
  BringWindowToTop(h);
  SendMessage(h, WM_NCACTIVATE, 1, 0);
  SendMessage(h, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(h) ? 1 : 0), ToLParam(old));
  return old;
}

HWND GetActiveWindow() { return S().active; }

HWND SetFocus(HWND h) {
  State& s = S();
  HWND previous = s.focus;
  if (h && !Find(h)) return 0;  // not a window: nothing happens
  if (h == previous) return previous;
  if (h) {
    HWND top = TopLevelOf(h);
    // Focusing a window under another top-level first activates that top-level. Its activation
    // handlers may destroy h or move the focus, so previous is read again afterwards, and if h
    // already has the focus no messages are sent.
    if (top != s.active) {
      SetActiveWindow(top);
      if (!Find(h)) return 0;
      previous = s.focus;
      if (previous == h) return previous;
    }
  }
  s.focus = h;
  // The window losing the focus hears first, then the one gaining it: WM_KILLFOCUS(new), WM_SETFOCUS(old).
  if (previous && Find(previous)) SendMessage(previous, WM_KILLFOCUS, ToWParam(h), 0);
  if (s.focus != h) return previous;  // a handler moved the focus elsewhere meanwhile
  if (h && Find(h)) SendMessage(h, WM_SETFOCUS, ToWParam(previous), 0);
  return previous;
}

HWND GetFocus() { return S().focus; }

// Only an existing window can take the capture. The previous holder, if it is a different window,
// gets WM_CAPTURECHANGED with the new holder in lParam.
HWND SetCapture(HWND h) {
  State& s = S();
  if (!Find(h)) return 0;
  HWND old = s.capture;
  s.capture = h;
  if (old && old != h && Find(old)) SendMessage(old, WM_CAPTURECHANGED, 0, ToLParam(h));
  return old;
}

// Returns true even when nothing held the capture; the old holder gets WM_CAPTURECHANGED with
// lParam 0.
bool ReleaseCapture() {
  State& s = S();
  HWND old = s.capture;
  s.capture = 0;
  if (old && Find(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HWND GetCapture() { return S().capture; }

// ---- caret ----

bool CreateCaret(HWND h, HBITMAP bitmap, int width, int height) {
  if (!Find(h)) return false;
  State& s = S();
  // Only one caret exists at a time, so a new one replaces whatever caret another window owns.
  if (s.caret.owner) DestroyCaret();
  // When the bitmap handle's number is above 1, the bitmap's size overrides the width and height
  // that were passed; a width or height of zero or less then falls back to the border metrics.
  if (bitmap.Number() > 1) {
    SIZE sz = gdi::GetBitmapSize(bitmap);
    width = sz.cx;
    height = sz.cy;
  }
  s.caret = CaretInfo{h, bitmap, width > 0 ? width : GetSystemMetrics(SM_CXBORDER),
                      height > 0 ? height : GetSystemMetrics(SM_CYBORDER), POINT{}, false};
  s.caretHide = 1;  // a new caret starts hidden
  return true;
}

bool DestroyCaret() {
  State& s = S();
  if (!s.caret.owner) return false;
  s.caret = CaretInfo{};
  s.caretHide = 0;
  return true;
}

// A hide count decides visibility: the caret shows only when the count is back at 0. Example:
// created (1), hidden twice (3), it takes three ShowCaret calls to appear. h 0 matches any owner.
bool ShowCaret(HWND h) {
  State& s = S();
  if (!s.caret.owner || (h && h != s.caret.owner)) return false;
  if (s.caretHide > 0) --s.caretHide;
  s.caret.visible = s.caretHide == 0;
  return true;
}

bool HideCaret(HWND h) {
  State& s = S();
  if (!s.caret.owner || (h && h != s.caret.owner)) return false;
  // The count has no upper bound, so every hide needs its own show.
  ++s.caretHide;
  s.caret.visible = false;
  return true;
}

bool SetCaretPos(int x, int y) {
  State& s = S();
  if (!s.caret.owner) return false;
  // Kept in the owner's client coordinates; the GTK backend converts it with ClientToScreen when
  // painting.
  s.caret.pos = POINT{x, y};
  return true;
}

bool GetCaretPos(POINT& out) {
  State& s = S();
  if (!s.caret.owner) return false;
  out = s.caret.pos;
  return true;
}

CaretInfo GetCaretInfo() { return S().caret; }

// ---- cursors ----

namespace {
// Upper-cases byte by byte through unsigned char, so ASCII letters in cursor names match
// regardless of case.
std::string FocusUpper(std::string_view v) {
  std::string u(v);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}
// Stock cursor handles are this base plus the IDC id; the GTK backend subtracts it again to choose
// a desktop cursor.
constexpr UINT_PTR kStockCursorBase = 0x20000;
}  // namespace

HCURSOR LoadCursor(HINSTANCE, UINT_PTR id, std::string_view name) {
  // A name takes precedence over id; an unregistered name gives 0, and so does an id outside the
  // stock list.
  if (!name.empty()) {
    auto& named = S().namedCursors;
    auto it = named.find(FocusUpper(name));
    return it == named.end() ? 0 : it->second;
  }
  switch (id) {
    case IDC_ARROW: case IDC_IBEAM: case IDC_WAIT: case IDC_CROSS: case IDC_UPARROW: case IDC_SIZENWSE:
    case IDC_SIZENESW: case IDC_SIZEWE: case IDC_SIZENS: case IDC_SIZEALL: case IDC_NO: case IDC_HAND:
    case IDC_APPSTARTING: case IDC_HELP:
      return HandleFrom<HCURSOR>(kStockCursorBase + id);
    default: return 0;
  }
}

HCURSOR RegisterNamedCursor(std::string_view name, HBITMAP picture, POINT hotSpot) {
  State& s = S();
  std::string key = FocusUpper(name);
  // The picture is taken over either way: for a name already registered it is deleted and the
  // existing handle is returned; otherwise it is stored with the new cursor.
  if (auto it = s.namedCursors.find(key); it != s.namedCursors.end()) {
    if (picture) gdi::DeleteObject(HGDIOBJ(picture));
    return it->second;
  }
  HCURSOR c = HandleFrom<HCURSOR>(s.nextCursor++);
  s.namedCursors.emplace(key, c);
  if (picture) s.cursorPictures[c.Number()] = State::CursorPicture{picture, hotSpot};
  return c;
}

bool GetCursorPicture(HCURSOR c, gdi::Image& picture, POINT& hotSpot) {
  auto it = S().cursorPictures.find(c.Number());
  if (it == S().cursorPictures.end()) return false;
  picture = gdi::GetBitmapImage(it->second.picture);
  hotSpot = it->second.hotSpot;
  // False as well when the stored bitmap yields an empty image.
  return picture.width > 0 && picture.height > 0;
}

HCURSOR SetCursor(HCURSOR c) {
  State& s = S();
  HCURSOR old = s.cursor;
  if (old != c) {
    s.cursor = c;
    // The backend is told only when the handle actually changes.
    CurrentBackend().CursorChanged(c);
  }
  return old;
}

HCURSOR GetCursor() { return S().cursor; }

// A display counter, with no clamping, returned after the change.
int ShowCursor(bool show) { return show ? ++S().cursorShow : --S().cursorShow; }

}  // namespace kv::win
