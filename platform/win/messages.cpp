// The message queue and loop: send (re-entrant), post (FIFO), quit, input turned into messages, paint and
// timer messages generated when nothing else waits, translation of keys into characters.
#include <algorithm>
#include <utility>

#include "platform/win/internal.h"
#include "platform/win/sockets.h"

namespace kv::win {
using namespace detail;

namespace {

struct SendScope {
  SendScope() { ++S().sendDepth; }
  ~SendScope() { --S().sendDepth; }
};

bool Matches(const MSG& m, HWND filter, UINT first, UINT last) {
  if (filter && m.hwnd != filter && !IsChild(filter, m.hwnd)) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

WPARAM KeyFlags() {
  State& s = S();
  WPARAM f = 0;
  if (s.keys[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (s.keys[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (s.keys[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (s.keys[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (s.keys[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

int ButtonVk(MouseButton b) { return b == MouseButton::Left ? VK_LBUTTON : b == MouseButton::Right ? VK_RBUTTON : VK_MBUTTON; }

UINT ButtonMessage(MouseButton b, bool down) {
  switch (b) {
    case MouseButton::Left: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case MouseButton::Right: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  }
}

void SetKey(std::uint8_t* keys, int vk, bool down) {
  if (vk < 0 || vk > 255) return;
  if (down) {
    if (!(keys[vk] & 0x80)) keys[vk] ^= 1;  // the toggle bit flips on each press
    keys[vk] |= 0x80;
  } else {
    keys[vk] &= ~0x80;
  }
}

// Turns the oldest input event into a message; false when the event produced nothing (it is consumed).
bool InputToMessage(const InputEvent& e, MSG& m) {
  State& s = S();
  m = MSG{};
  m.time = e.time;
  m.pt = e.pt;
  switch (e.kind) {
    case InputEvent::Key: {
      // A press of a key already down is the keyboard's repeat: bit 30 says the key was down before.
      bool repeat = e.down && e.value >= 0 && e.value <= 255 && (s.keys[e.value] & 0x80);
      SetKey(s.keys, e.value, e.down);
      bool alt = s.keys[VK_MENU] & 0x80;
      bool ctrl = s.keys[VK_CONTROL] & 0x80;
      HWND target = s.focus ? s.focus : s.active;
      if (!target) return false;
      bool sys = (alt && !ctrl) || e.value == VK_F10 || !s.focus;
      m.hwnd = target;
      m.message = sys ? (e.down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (e.down ? WM_KEYDOWN : WM_KEYUP);
      m.wParam = static_cast<WPARAM>(e.value);
      m.lParam = 1 | (alt ? (1 << 29) : 0) | (e.down ? (repeat ? (1u << 30) : 0) : (3u << 30));
      return true;
    }
    case InputEvent::Char: {
      HWND target = s.focus ? s.focus : s.active;
      if (!target) return false;
      m.hwnd = target;
      m.message = WM_CHAR;
      m.wParam = static_cast<WPARAM>(e.value);
      m.lParam = 1;
      return true;
    }
    case InputEvent::Wheel: {
      HWND target = s.focus ? s.focus : WindowFromPoint(e.pt);
      if (!target) return false;
      m.hwnd = target;
      m.message = WM_MOUSEWHEEL;
      m.wParam = MAKEWPARAM(static_cast<int>(KeyFlags()), e.value);
      m.lParam = MAKELPARAM(e.pt.x, e.pt.y);
      return true;
    }
    case InputEvent::Move:
    case InputEvent::Button: {
      s.cursorPos = e.pt;
      if (e.kind == InputEvent::Button) SetKey(s.keys, ButtonVk(e.button), e.down);
      HWND target = s.capture ? s.capture : WindowFromPoint(e.pt);
      if (!target) return false;
      // A window under a disabled top-level window (a modal dialog's owner) gets no mouse input.
      if (!s.capture && !IsWindowEnabled(TopLevelOf(target))) return false;
      int hit = HTCLIENT;
      if (!s.capture) {
        hit = static_cast<int>(SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(e.pt.x, e.pt.y)));
        while (hit == HTTRANSPARENT && GetParent(target) && Find(target) && Find(target)->parent) {
          target = Find(target)->parent;
          hit = static_cast<int>(SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(e.pt.x, e.pt.y)));
        }
        if (!Find(target)) return false;
      }
      UINT msg = e.kind == InputEvent::Move ? WM_MOUSEMOVE : ButtonMessage(e.button, e.down);
      if (e.kind == InputEvent::Button && e.down) {
        // Activation of the window clicked: every window but the active one hears WM_MOUSEACTIVATE, so that a
        // child passes it up to its parents (an MDI child under the click activates itself) and a top-level
        // window that is not active becomes so.
        HWND top = TopLevelOf(target);
        if (top && target != s.active) {
          LRESULT ma = SendMessage(target, WM_MOUSEACTIVATE, ToWParam(top), MAKELPARAM(hit, static_cast<int>(msg)));
          if (top != s.active && ma != MA_NOACTIVATE && ma != MA_NOACTIVATEANDEAT && Find(top)) SetActiveWindow(top);
          if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return false;
          if (!Find(target)) return false;
        }
        // Double clicks: a second press of the same button, soon and near, on a window whose class asks.
        int dx = GetSystemMetrics(SM_CXDOUBLECLK), dy = GetSystemMetrics(SM_CYDOUBLECLK);
        bool dbl = s.lastDownWnd == target && s.lastDownMsg == msg && e.time - s.lastDownTime <= 500 &&
                   std::abs(e.pt.x - s.lastDownPt.x) <= dx && std::abs(e.pt.y - s.lastDownPt.y) <= dy &&
                   (Find(target)->cls->wc.style & CS_DBLCLKS);
        if (dbl) {
          msg += 2;  // WM_xBUTTONDBLCLK follows WM_xBUTTONDOWN by two
          s.lastDownWnd = 0;
        } else {
          s.lastDownWnd = target;
          s.lastDownMsg = msg;
          s.lastDownTime = e.time;
          s.lastDownPt = e.pt;
        }
      }
      if (!s.capture && (e.kind == InputEvent::Move || e.down))
        SendMessage(target, WM_SETCURSOR, ToWParam(target), MAKELPARAM(hit, static_cast<int>(msg)));
      if (!Find(target)) return false;
      m.hwnd = target;
      if (hit != HTCLIENT) {
        // Non-client messages: screen coordinates and the hit-test code.
        m.message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        m.wParam = static_cast<WPARAM>(hit);
        m.lParam = MAKELPARAM(e.pt.x, e.pt.y);
      } else {
        POINT c = e.pt;
        ScreenToClient(target, c);
        m.message = msg;
        m.wParam = KeyFlags();
        m.lParam = MAKELPARAM(c.x, c.y);
      }
      return true;
    }
  }
  return false;
}

// Windows needing paint: top-level windows in Z order, parents before their children, lower children first.
HWND FindPaintable(HWND h) {
  Window* w = Find(h);
  if (!w || !(w->style & WS_VISIBLE)) return 0;
  if (NeedsPaint(*w)) return h;
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
    if (HWND p = FindPaintable(*it)) return p;
  return 0;
}

HWND NextPaint(HWND filter) {
  if (filter) return FindPaintable(filter);
  for (HWND t : S().topLevels)
    if (HWND p = FindPaintable(t)) return p;
  return 0;
}

bool TakeMessage(MSG& out, HWND filter, UINT first, UINT last, bool remove, bool input) {
  State& s = S();
  DWORD now = GetTickCount();
  for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
    if (!Matches(*it, filter, first, last)) continue;
    out = *it;
    if (remove) s.posted.erase(it);
    s.lastMessageTime = out.time;
    return true;
  }
  if (s.quit && !filter) {
    out = MSG{0, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, now, s.cursorPos};
    if (remove) s.quit = false;
    return true;
  }
  while (input && !s.input.empty()) {
    InputEvent e = s.input.front();
    MSG m;
    s.input.pop_front();
    if (!InputToMessage(e, m)) continue;
    if (!remove) {
      // Peeking: the event is routed now and waits as an ordinary message for the next taker.
      s.posted.push_back(m);
      if (!Matches(m, filter, first, last)) continue;
      out = m;
      return true;
    }
    if (!Matches(m, filter, first, last)) {
      // Not what the caller asked for: keep it as a posted message for the next caller.
      s.posted.push_back(m);
      continue;
    }
    out = m;
    s.lastMessageTime = m.time;
    return true;
  }
  if (first == 0 || (first <= WM_PAINT && WM_PAINT <= last)) {
    if (HWND p = NextPaint(filter)) {
      out = MSG{p, WM_PAINT, 0, 0, now, s.cursorPos};
      return true;  // not removed: it stays until the window is validated
    }
  }
  if (first == 0 || (first <= WM_TIMER && WM_TIMER <= last)) {
    for (Timer& t : s.timers) {
      if (static_cast<std::int32_t>(now - t.due) < 0) continue;
      if (filter && t.hwnd != filter && !IsChild(filter, t.hwnd)) continue;
      out = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), now, s.cursorPos};
      if (remove) t.due = now + std::max<UINT>(t.interval, 1);
      return true;
    }
  }
  return false;
}

std::optional<std::uint32_t> NextTimerDue() {
  std::optional<std::uint32_t> due;
  for (const Timer& t : S().timers)
    if (!due || static_cast<std::int32_t>(t.due - *due) < 0) due = t.due;
  return due;
}

}  // namespace

LRESULT SendMessage(HWND h, UINT msg, WPARAM w, LPARAM l) {
  std::shared_ptr<Window> keep = Hold(h);
  if (!keep) return 0;
  SendScope scope;
  WNDPROC proc = keep->proc;
  return proc ? proc(h, msg, w, l) : DefWindowProc(h, msg, w, l);
}

bool PostMessage(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (h && !Find(h)) return false;
  State& s = S();
  if (msg == WM_QUIT) {
    s.quit = true;
    s.quitCode = static_cast<int>(w);
    return true;
  }
  s.posted.push_back(MSG{h, msg, w, l, GetTickCount(), s.cursorPos});
  return true;
}

void PostQuitMessage(int code) {
  S().quit = true;
  S().quitCode = code;
}

constexpr std::uint32_t kSocketPollMs = 20;

bool PeekMessage(MSG& out, HWND filter, UINT first, UINT last, UINT remove) {
  PollSockets();
  return TakeMessage(out, filter, first, last, remove & PM_REMOVE, S().inputHeld == 0);
}

int GetMessage(MSG& out, HWND filter, UINT first, UINT last) {
  // This loop waits for the user, so it takes the input a hold keeps from the pumps inside it.
  struct Lift {
    int held = std::exchange(S().inputHeld, 0);
    ~Lift() { S().inputHeld = held; }
  } lift;
  for (;;) {
    bool sockets = PollSockets();
    if (TakeMessage(out, filter, first, last, true, true)) return out.message == WM_QUIT ? 0 : 1;
    std::optional<std::uint32_t> due = NextTimerDue();
    if (sockets) {
      // Sockets are looked at again soon: their events do not wake the wait.
      std::uint32_t soon = GetTickCount() + kSocketPollMs;
      if (!due || *due > soon) due = soon;
    }
    CurrentBackend().Wait(due);
  }
}

bool InSendMessage() { return S().sendDepth > 0; }
DWORD GetMessageTime() { return S().lastMessageTime; }
DWORD GetTickCount() { return CurrentBackend().TickCount(); }

namespace {
// The character a key gives on a US keyboard, 0 for none. Caps Lock turns the case of letters only.
unsigned KeyChar(int vk, bool shift, bool ctrl, bool caps) {
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return static_cast<unsigned>(vk - 'A' + 1);
    return static_cast<unsigned>(shift != caps ? vk : vk + 32);
  }
  if (ctrl) return 0;
  if (vk >= '0' && vk <= '9') return shift ? static_cast<unsigned char>(")!@#$%^&*("[vk - '0']) : static_cast<unsigned>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return static_cast<unsigned>('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 27;
    case VK_BACK: return 8;
    case VK_TAB: return '\t';
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return 0;
  }
}
}  // namespace

bool TranslateMessage(const MSG& m) {
  if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
  State& s = S();
  bool shift = s.keys[VK_SHIFT] & 0x80, ctrl = s.keys[VK_CONTROL] & 0x80;
  if (ctrl && (m.wParam == VK_RETURN)) return false;
  unsigned ch = KeyChar(static_cast<int>(m.wParam), shift, ctrl, s.keys[VK_CAPITAL] & 1);
  if (!ch) return false;
  // The character goes to the same window as the key press, ahead of what was posted meanwhile.
  UINT msg = m.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  s.posted.push_front(MSG{m.hwnd, msg, ch, m.lParam, m.time, m.pt});
  return true;
}

namespace {
TDispatchFault& DispatchFault() {
  static TDispatchFault fn;
  return fn;
}
}  // namespace

TDispatchFault SetDispatchFault(TDispatchFault fn) { return std::exchange(DispatchFault(), std::move(fn)); }

LRESULT DispatchMessage(const MSG& m) {
  LRESULT r = 0;
  try {
    if (m.message == WM_TIMER && m.lParam) {
      // A timer with its own procedure: called directly, if its window (if any) still exists.
      if (m.hwnd && !Find(m.hwnd)) return 0;
      reinterpret_cast<TIMERPROC>(m.lParam)(m.hwnd, WM_TIMER, m.wParam, m.time);
      return 0;
    }
    std::shared_ptr<Window> keep = Hold(m.hwnd);
    if (!keep) return 0;  // destroyed while the message waited
    WNDPROC proc = keep->proc;
    r = proc ? proc(m.hwnd, m.message, m.wParam, m.lParam) : DefWindowProc(m.hwnd, m.message, m.wParam, m.lParam);
  } catch (...) {
    // The error is handled here, nearest to where it arose, while every window around it still stands.
    if (!DispatchFault()) throw;
    const TDispatchFault fault = DispatchFault();
    fault(std::current_exception());
    r = 0;
  }
  if (m.message == WM_PAINT) FinishPaint(m.hwnd);
  return r;
}

bool PumpPending() {
  MSG m;
  std::size_t guard = 0;
  while (PeekMessage(m, 0, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));  // left for the loop that owns it
      return false;
    }
    TranslateMessage(m);
    DispatchMessage(m);
    if (++guard > 1000000) break;  // a window posting to itself forever: give the caller back control
  }
  return true;
}

void PumpBusy() {
  CurrentBackend().TakeDisplayChanges();
  // The person's keys and clicks: dropped, as the wait cursor says, with the keyboard's and the buttons'
  // state and the pointer's place still following them.
  State& s = S();
  for (const InputEvent& e : s.input) {
    if (e.kind == InputEvent::Key) SetKey(s.keys, e.value, e.down);
    if (e.kind == InputEvent::Button) SetKey(s.keys, ButtonVk(e.button), e.down);
    if (e.kind == InputEvent::Move || e.kind == InputEvent::Button) s.cursorPos = e.pt;
  }
  s.input.clear();
  std::size_t guard = 0;
  while (HWND p = NextPaint(0)) {
    DispatchMessage(MSG{p, WM_PAINT, 0, 0, GetTickCount(), s.cursorPos});
    if (++guard > 100000) break;  // a window that invalidates itself as it paints
  }
}

bool WaitBusy(DWORD deadline) { return CurrentBackend().WaitBusy(deadline); }

// ---- timers ----

UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (h && !Find(h)) return 0;
  State& s = S();
  if (!h) id = s.nextTimerId++;
  for (Timer& t : s.timers)
    if (t.hwnd == h && t.id == id) {
      t.interval = elapse;
      t.due = GetTickCount() + elapse;
      t.proc = proc;
      return h ? 1 : id;
    }
  s.timers.push_back(Timer{h, id, elapse, GetTickCount() + elapse, proc});
  return h ? (id ? id : 1) : id;
}

bool KillTimer(HWND h, UINT_PTR id) {
  auto& ts = S().timers;
  auto n = std::erase_if(ts, [&](const Timer& t) { return t.hwnd == h && t.id == id; });
  return n > 0;
}

// ---- input from the backend ----

void InjectMouseMove(POINT p) {
  State& s = S();
  s.input.push_back(InputEvent{InputEvent::Move, MouseButton::Left, false, p, 0, GetTickCount()});
}

void InjectMouseButton(MouseButton b, bool down, POINT p) {
  State& s = S();
  SetKey(s.asyncKeys, ButtonVk(b), down);
  s.input.push_back(InputEvent{InputEvent::Button, b, down, p, 0, GetTickCount()});
}

void InjectMouseWheel(int delta, POINT p) {
  S().input.push_back(InputEvent{InputEvent::Wheel, MouseButton::Left, false, p, delta, GetTickCount()});
}

void InjectKey(int vk, bool down) {
  State& s = S();
  SetKey(s.asyncKeys, vk, down);
  s.input.push_back(InputEvent{InputEvent::Key, MouseButton::Left, down, s.cursorPos, vk, GetTickCount()});
}

void InjectChar(unsigned code) {
  State& s = S();
  s.input.push_back(InputEvent{InputEvent::Char, MouseButton::Left, true, s.cursorPos, static_cast<int>(code), GetTickCount()});
}

std::int16_t GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  std::uint8_t k = S().keys[vk];
  return static_cast<std::int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

std::int16_t GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  return static_cast<std::int16_t>((S().asyncKeys[vk] & 0x80) ? 0x8000 : 0);
}

bool GetCursorPos(POINT& out) {
  out = S().cursorPos;
  return true;
}

}  // namespace kv::win
