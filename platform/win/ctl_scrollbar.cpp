// The SCROLLBAR class and windows' own scroll bars (WS_VSCROLL, WS_HSCROLL): range, position, arrows, and
// what a press, a held button or a dragged thumb tells. A scroll bar never moves itself: it tells its owner
// what the user asked (WM_VSCROLL or WM_HSCROLL with the code, the thumb position in the high word and the
// bar in lParam, 0 for a window's own bar) and the owner sets the position.
//
// Implemented:
//   styles    SBS_HORZ, SBS_VERT
//   messages  SBM_SETPOS, SBM_GETPOS, SBM_SETRANGE, SBM_SETRANGEREDRAW, SBM_GETRANGE, SBM_ENABLE_ARROWS,
//             WM_GETDLGCODE, WM_LBUTTONDOWN (arrows: line, trough: page, thumb: dragging), WM_MOUSEMOVE,
//             WM_LBUTTONUP, WM_CAPTURECHANGED, WM_KEYDOWN (arrows, Page Up/Down, Home, End), WM_ENABLE,
//             WM_PAINT, WM_ERASEBKGND
//   codes     SB_LINEUP/DOWN, SB_PAGEUP/DOWN, SB_THUMBTRACK, SB_THUMBPOSITION, SB_TOP, SB_BOTTOM,
//             SB_ENDSCROLL
//   holding   an arrow or the trough held repeats its code after kFirstDelay, then every kRepeatRate, while
//             the pointer stays on that part (the trough stops once the thumb reaches the pointer);
//             SB_ENDSCROLL on release. The repeat runs on a timer with its own procedure, never seen as
//             WM_TIMER by the bar's (perhaps subclassed) procedure.
//   functions SetScrollPos, GetScrollPos, SetScrollRange, GetScrollRange, EnableScrollBar for SB_CTL,
//             SB_VERT, SB_HORZ (and SB_BOTH); SetScrollInfo is refused (the system never sets page sizes)
//   frame     windows' own bars are drawn in the frame; a press on one runs a tracking loop that repeats,
//             drags the thumb (SB_THUMBTRACK, then SB_THUMBPOSITION) and ends with SB_ENDSCROLL, as the
//             SCROLLBAR class does
//   empty     a window's own bar whose range is made empty hides and gives its room to the client area
//             (the window hears WM_SIZE); a range that is not empty shows it again. The style keeps
//             WS_VSCROLL / WS_HSCROLL, which the controls read as "this window has a bar of its own". A bar
//             kept when empty (the edit control's, SetWindowBarRange with keepWhenEmpty) stays in the frame
//             with no thumb and grey arrows and takes no presses.
// Not yet:    SBS_SIZEBOX and SBS_SIZEGRIP, page-sized thumbs.
#include <algorithm>

#include "platform/win/ctl_internal.h"
#include "platform/win/internal.h"

namespace kv::win {
namespace ctl {
namespace {

// Auto-repeat timing, as Windows' scroll bars keep it.
constexpr UINT kFirstDelay = 200, kRepeatRate = 50;
constexpr UINT_PTR kRepeatTimer = 1;
// The tracking loop of a window's own bar times itself on the window with an id programs do not use.
constexpr UINT_PTR kFrameRepeatTimer = 0x7FFF5C01;

struct Range {
  int min = 0, max = 100, pos = 0;
  UINT disabledArrows = ESB_ENABLE_BOTH;
  bool Empty() const { return max <= min; }
};

enum Part { None, ArrowLow, ArrowHigh, PageLow, PageHigh, Thumb };

// Where the parts of a bar lie along its length (pixels from its start).
struct Geometry {
  int length = 0, thick = 0, arrow = 0, thumbStart = 0, thumbSize = 0;
};

Geometry Measure(int length, int thick, const Range& r) {
  Geometry g;
  g.length = length;
  g.thick = thick;
  g.arrow = std::min(thick, length / 2);
  int trough = length - 2 * g.arrow;
  g.thumbSize = std::min(std::max(8, thick), std::max(trough, 0));
  int span = r.max - r.min, room = trough - g.thumbSize;
  int at = span > 0 ? static_cast<int>(static_cast<long long>(r.pos - r.min) * room / span) : 0;
  g.thumbStart = g.arrow + std::clamp(at, 0, std::max(room, 0));
  return g;
}

Part PartAt(const Geometry& g, int at) {
  if (at < 0 || at >= g.length) return None;
  if (at < g.arrow) return ArrowLow;
  if (at >= g.length - g.arrow) return ArrowHigh;
  if (at < g.thumbStart) return PageLow;
  if (at >= g.thumbStart + g.thumbSize) return PageHigh;
  return Thumb;
}

int PosFromThumb(const Geometry& g, const Range& r, int thumbStart) {
  int room = g.length - 2 * g.arrow - g.thumbSize;
  if (room <= 0) return r.min;
  long long v = static_cast<long long>(thumbStart - g.arrow) * (r.max - r.min) / room + r.min;
  return static_cast<int>(std::clamp<long long>(v, r.min, r.max));
}

WPARAM CodeOf(Part p) {
  switch (p) {
    case ArrowLow: return SB_LINEUP;
    case ArrowHigh: return SB_LINEDOWN;
    case PageLow: return SB_PAGEUP;
    case PageHigh: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
  }
}

bool ArrowDisabled(const Range& r, Part p) {
  return (p == ArrowLow && (r.disabledArrows & ESB_DISABLE_LTUP)) ||
         (p == ArrowHigh && (r.disabledArrows & ESB_DISABLE_RTDN));
}

// A held part repeats while the pointer is on it; for the trough that ends when the thumb, moved by the
// owner, reaches the pointer.
bool StillOn(const Geometry& g, Part pressed, int along, int across) {
  return across >= 0 && across < g.thick && PartAt(g, along) == pressed;
}

// A triangle pointing the arrow's way, grey when the arrow takes no input.
void PaintArrowGlyph(HDC dc, const RECT& box, bool vertical, bool low, bool enabled) {
  int n = std::max(2, std::min(box.Width(), box.Height()) / 4);  // rows of the triangle
  int cx = box.left + box.Width() / 2, cy = box.top + box.Height() / 2;
  gdi::HBRUSH brush = gdi::GetSysColorBrush(enabled ? gdi::COLOR_BTNTEXT : gdi::COLOR_GRAYTEXT);
  for (int k = 0; k < n; ++k) {
    int half = low ? k : n - 1 - k;  // the tip first for an arrow pointing up or left
    RECT row = vertical ? RECT{cx - half, cy - n / 2 + k, cx + half + 1, cy - n / 2 + k + 1}
                        : RECT{cx - n / 2 + k, cy - half, cx - n / 2 + k + 1, cy + half + 1};
    gdi::FillRect(dc, row, brush);
  }
}

// One bar drawn in rect: two arrow buttons and, unless told not to, the thumb over the trough. Both kinds of
// bar use it.
void PaintBar(HDC dc, const RECT& rect, bool vertical, const Range& range, bool enabled, bool thumb = true) {
  if (rect.Empty()) return;
  gdi::FillRect(dc, rect, gdi::GetSysColorBrush(gdi::COLOR_SCROLLBAR));
  Geometry g = Measure(vertical ? rect.Height() : rect.Width(), vertical ? rect.Width() : rect.Height(), range);
  auto part = [&](int a, int b) {
    return vertical ? RECT{rect.left, rect.top + a, rect.right, rect.top + b}
                    : RECT{rect.left + a, rect.top, rect.left + b, rect.bottom};
  };
  RECT low = part(0, g.arrow), high = part(g.length - g.arrow, g.length);
  auto raised = [&](RECT r) {
    gdi::FillRect(dc, r, gdi::GetSysColorBrush(gdi::COLOR_BTNFACE));
    gdi::DrawEdge(dc, r, gdi::EDGE_RAISED, gdi::BF_RECT);
  };
  raised(low);
  raised(high);
  if (thumb) raised(part(g.thumbStart, g.thumbStart + g.thumbSize));
  PaintArrowGlyph(dc, low, vertical, true, enabled && !ArrowDisabled(range, ArrowLow));
  PaintArrowGlyph(dc, high, vertical, false, enabled && !ArrowDisabled(range, ArrowHigh));
}

// ---- the SCROLLBAR class ----

struct ScrollBar {
  Range r;
  Part pressed = None;
  int along = 0, across = 0;  // the pointer, while a part is held
  int dragOffset = 0;         // pointer to thumb start, while dragging
  int trackPos = 0;
};
StateTable<ScrollBar> scrollStates;

bool Vertical(HWND h) { return StyleOf(h) & SBS_VERT; }

Geometry GeometryOf(HWND h, const Range& r) {
  RECT rc;
  GetClientRect(h, rc);
  return Vertical(h) ? Measure(rc.Height(), rc.Width(), r) : Measure(rc.Width(), rc.Height(), r);
}

void Tell(HWND h, WPARAM code, int pos = 0) {
  HWND parent = GetParent(h);
  if (!parent) return;
  SendMessage(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(static_cast<int>(code), pos),
              ToLParam(h));
}

void Paint(HWND h, ScrollBar& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, ps);
  if (dc) {
    RECT rc;
    GetClientRect(h, rc);
    ControlColors(h, dc, WM_CTLCOLORSCROLLBAR);
    PaintBar(dc, rc, Vertical(h), s.r, IsWindowEnabled(h));
  }
  EndPaint(h, ps);
}

void Pointer(HWND h, ScrollBar& s, LPARAM l) {
  int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
  s.along = Vertical(h) ? y : x;
  s.across = Vertical(h) ? x : y;
}

// The repeat timer calls this directly, as Windows' system timers do, so that a program's procedure that
// subclasses the bar and answers WM_TIMER itself cannot stop the repeat.
void Repeat(HWND h, UINT, UINT_PTR, DWORD) {
  ScrollBar* s = scrollStates.Find(h);
  if (!s || s->pressed == None || s->pressed == Thumb || GetCapture() != h) {
    KillTimer(h, kRepeatTimer);
    return;
  }
  SetTimer(h, kRepeatTimer, kRepeatRate, Repeat);
  if (StillOn(GeometryOf(h, s->r), s->pressed, s->along, s->across)) Tell(h, CodeOf(s->pressed));
}

LRESULT ScrollBarProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  ScrollBar* p = nullptr;
  if (auto done = scrollStates.Lifetime(h, msg, w, l, p)) return *done;
  ScrollBar& s = *p;
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case SBM_SETPOS: {
      int old = s.r.pos;
      s.r.pos = std::clamp(static_cast<int>(w), s.r.min, s.r.max);
      if (l) InvalidateRect(h, nullptr, true);
      return old;
    }
    case SBM_GETPOS: return s.r.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = s.r.pos;
      s.r.min = static_cast<int>(w);
      s.r.max = std::max(static_cast<int>(l), s.r.min);
      s.r.pos = std::clamp(s.r.pos, s.r.min, s.r.max);
      if (msg == SBM_SETRANGEREDRAW) InvalidateRect(h, nullptr, true);
      return old;
    }
    case SBM_GETRANGE:
      if (w) *reinterpret_cast<int*>(w) = s.r.min;
      if (l) *reinterpret_cast<int*>(l) = s.r.max;
      return 0;
    case SBM_ENABLE_ARROWS: {
      UINT arrows = static_cast<UINT>(w) & ESB_DISABLE_BOTH;
      if (arrows == s.r.disabledArrows) return 0;
      s.r.disabledArrows = arrows;
      InvalidateRect(h, nullptr, true);
      return 1;
    }
    case WM_LBUTTONDOWN: {
      Pointer(h, s, l);
      Geometry g = GeometryOf(h, s.r);
      Part part = PartAt(g, s.along);
      if (part == None || ArrowDisabled(s.r, part)) return 0;
      SetCapture(h);
      if (!(p = scrollStates.Find(h))) return 0;
      p->pressed = part;
      if (part == Thumb) {
        p->dragOffset = p->along - g.thumbStart;
        p->trackPos = p->r.pos;
        return 0;
      }
      Tell(h, CodeOf(part));
      if (scrollStates.Find(h) && GetCapture() == h) SetTimer(h, kRepeatTimer, kFirstDelay, Repeat);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s.pressed == None || GetCapture() != h) return 0;
      Pointer(h, s, l);
      if (s.pressed == Thumb) {
        int pos = PosFromThumb(GeometryOf(h, s.r), s.r, s.along - s.dragOffset);
        if (pos != s.trackPos) {
          s.trackPos = pos;
          Tell(h, SB_THUMBTRACK, pos);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() != h) return 0;
      Part was = s.pressed;
      int pos = s.trackPos;
      s.pressed = None;
      KillTimer(h, kRepeatTimer);
      ReleaseCapture();
      if (was == Thumb) Tell(h, SB_THUMBPOSITION, pos);
      if (was != None) Tell(h, SB_ENDSCROLL);
      return 0;
    }
    case WM_CAPTURECHANGED:
      s.pressed = None;
      KillTimer(h, kRepeatTimer);
      return 0;
    case WM_KEYDOWN: {
      WPARAM code;
      switch (w) {
        case VK_UP: case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN: case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
      }
      Tell(h, code);
      Tell(h, SB_ENDSCROLL);
      return 0;
    }
    case WM_ENABLE:
      InvalidateRect(h, nullptr, true);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      Paint(h, s);
      return 0;
    default: return DefWindowProc(h, msg, w, l);
  }
}

// ---- windows' own bars ----

// The range, position and arrows of each (window, bar).
std::map<std::pair<HWND, int>, Range>& WindowBars() {
  static std::map<std::pair<HWND, int>, Range> bars;
  return bars;
}

Range WindowBarRange(HWND h, int bar) {
  auto it = WindowBars().find({h, bar});
  return it == WindowBars().end() ? Range{} : it->second;
}

// The frame painter for windows' own bars, installed beside the menu bar's. A bar kept with an empty range
// has nothing to scroll: it shows no thumb and grey arrows and takes no presses, so a window that fits its
// contents does not look scrollable.
void PaintWindowBars(HWND h, HDC windowDc, const RECT& vertical, const RECT& horizontal) {
  bool enabled = IsWindowEnabled(h);
  const Range v = WindowBarRange(h, SB_VERT), hz = WindowBarRange(h, SB_HORZ);
  PaintBar(windowDc, vertical, true, v, enabled && !v.Empty(), !v.Empty());
  PaintBar(windowDc, horizontal, false, hz, enabled && !hz.Empty(), !hz.Empty());
}

// The screen rectangle of a window's own bar.
RECT WindowBarRect(HWND h, bool vertical) {
  detail::Window* w = detail::Find(h);
  if (!w) return RECT{};
  detail::FrameParts f = detail::FrameOf(*w);
  POINT o = detail::ClientOriginOnScreen(*w);
  RECT client;
  GetClientRect(h, client);
  return vertical ? RECT{o.x + client.right, o.y, o.x + client.right + f.vscroll, o.y + client.bottom}
                  : RECT{o.x, o.y + client.bottom, o.x + client.right, o.y + client.bottom + f.hscroll};
}

// A press on a window's own bar, from DefWindowProc's WM_NCLBUTTONDOWN. Like the SCROLLBAR class it tells
// the part pressed, then runs its own loop until the button comes up: held arrows and trough repeat, a
// dragged thumb tracks, and every other message goes on as usual.
void PressWindowBar(HWND h, int hit, POINT screen) {
  bool vertical = hit == HTVSCROLL;
  int bar = vertical ? SB_VERT : SB_HORZ;
  UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
  RECT rect = WindowBarRect(h, vertical);
  auto along = [&](POINT pt) { return vertical ? pt.y - rect.top : pt.x - rect.left; };
  auto across = [&](POINT pt) { return vertical ? pt.x - rect.left : pt.y - rect.top; };
  auto geometry = [&]() {
    return Measure(vertical ? rect.Height() : rect.Width(), vertical ? rect.Width() : rect.Height(),
                   WindowBarRange(h, bar));
  };
  Geometry g = geometry();
  Part pressed = PartAt(g, along(screen));
  if (pressed == None || WindowBarRange(h, bar).Empty() || ArrowDisabled(WindowBarRange(h, bar), pressed)) return;
  int dragOffset = along(screen) - g.thumbStart;
  int trackPos = WindowBarRange(h, bar).pos;
  POINT pointer = screen;
  if (pressed != Thumb) {
    SendMessage(h, msg, CodeOf(pressed), 0);
    if (!IsWindow(h)) return;
    SetTimer(h, kFrameRepeatTimer, kFirstDelay, nullptr);
  }
  SetCapture(h);
  MSG m;
  bool quit = false;
  while (IsWindow(h) && GetCapture() == h) {
    if (!GetMessage(m, 0, 0, 0)) {
      quit = true;
      break;
    }
    if (m.message == WM_TIMER && m.hwnd == h && m.wParam == kFrameRepeatTimer) {
      SetTimer(h, kFrameRepeatTimer, kRepeatRate, nullptr);
      if (StillOn(geometry(), pressed, along(pointer), across(pointer))) SendMessage(h, msg, CodeOf(pressed), 0);
      continue;
    }
    if (m.message == WM_MOUSEMOVE) {
      GetCursorPos(pointer);
      if (pressed == Thumb) {
        int pos = PosFromThumb(geometry(), WindowBarRange(h, bar), along(pointer) - dragOffset);
        if (pos != trackPos) {
          trackPos = pos;
          SendMessage(h, msg, MAKEWPARAM(SB_THUMBTRACK, pos), 0);
        }
      }
      continue;
    }
    if (m.message == WM_LBUTTONUP) break;
    TranslateMessage(m);
    DispatchMessage(m);
  }
  if (IsWindow(h)) {
    KillTimer(h, kFrameRepeatTimer);
    if (GetCapture() == h) ReleaseCapture();
    if (pressed == Thumb) SendMessage(h, msg, MAKEWPARAM(SB_THUMBPOSITION, trackPos), 0);
    if (IsWindow(h)) SendMessage(h, msg, SB_ENDSCROLL, 0);
  }
  if (quit) PostQuitMessage(static_cast<int>(m.wParam));  // for the loop that owns it
}

}  // namespace

void RegisterScrollBar() {
  RegisterOne("SCROLLBAR", ScrollBarProc, CS_DBLCLKS, 0, LoadCursor(0, IDC_ARROW));
  NonClientHooks hooks = detail::S().ncHooks;  // keep the menu bar's painters
  if (hooks.paintScrollBars != PaintWindowBars || hooks.pressScrollBar != PressWindowBar) {
    hooks.paintScrollBars = PaintWindowBars;
    hooks.pressScrollBar = PressWindowBar;
    SetNonClientHooks(hooks);
  }
}

}  // namespace ctl

// ---- the functions over both kinds of bar ----
namespace {

ctl::Range* WindowBar(HWND h, int bar) {
  if (!IsWindow(h) || (bar != SB_VERT && bar != SB_HORZ)) return nullptr;
  auto& bars = ctl::WindowBars();
  for (auto it = bars.begin(); it != bars.end();) it = IsWindow(it->first.first) ? std::next(it) : bars.erase(it);
  return &bars[{h, bar}];
}
void RedrawFrame(HWND h) { SetWindowPos(h, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED); }

}  // namespace

int SetScrollPos(HWND h, int bar, int pos, bool redraw) {
  if (bar == SB_CTL) return static_cast<int>(SendMessage(h, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
  ctl::Range* r = WindowBar(h, bar);
  if (!r) return 0;
  int old = r->pos;
  r->pos = std::clamp(pos, r->min, r->max);
  if (redraw) RedrawFrame(h);
  return old;
}

int GetScrollPos(HWND h, int bar) {
  if (bar == SB_CTL) return static_cast<int>(SendMessage(h, SBM_GETPOS));
  ctl::Range* r = WindowBar(h, bar);
  return r ? r->pos : 0;
}

namespace ctl {

bool SetWindowBarRange(HWND h, int bar, int minPos, int maxPos, bool redraw, bool keepWhenEmpty) {
  ctl::Range* r = WindowBar(h, bar);
  detail::Window* w = detail::Find(h);
  if (!r || !w) return false;
  r->min = minPos;
  r->max = std::max(maxPos, minPos);
  r->pos = std::clamp(r->pos, r->min, r->max);
  // Hiding or showing the bar moves the client area's edge, whatever redraw says.
  const bool hide = r->Empty() && !keepWhenEmpty;
  if (w->barHidden[bar] != hide) {
    w->barHidden[bar] = hide;
    if (StyleOf(h) & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) redraw = true;
  }
  if (redraw) RedrawFrame(h);
  return true;
}

}  // namespace ctl

bool SetScrollRange(HWND h, int bar, int minPos, int maxPos, bool redraw) {
  if (bar == SB_CTL) {
    if (!IsWindow(h)) return false;
    SendMessage(h, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos);
    return true;
  }
  return ctl::SetWindowBarRange(h, bar, minPos, maxPos, redraw, false);
}

bool GetScrollRange(HWND h, int bar, int* minPos, int* maxPos) {
  int lo = 0, hi = 0;
  if (bar == SB_CTL) {
    if (!IsWindow(h)) return false;
    SendMessage(h, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  } else {
    ctl::Range* r = WindowBar(h, bar);
    if (!r) return false;
    lo = r->min;
    hi = r->max;
  }
  if (minPos) *minPos = lo;
  if (maxPos) *maxPos = hi;
  return true;
}

int SetScrollInfo(HWND, int, const SCROLLINFO*, bool) { return 0; }

bool EnableScrollBar(HWND h, int bar, UINT arrows) {
  if (bar == SB_CTL) return IsWindow(h) && SendMessage(h, SBM_ENABLE_ARROWS, arrows) != 0;
  bool changed = false;
  for (int b : {int(SB_VERT), int(SB_HORZ)}) {
    if (bar != b && bar != SB_BOTH) continue;
    ctl::Range* r = WindowBar(h, b);
    if (!r) return false;
    UINT want = arrows & ESB_DISABLE_BOTH;
    changed |= r->disabledArrows != want;
    r->disabledArrows = want;
  }
  if (changed) RedrawFrame(h);
  return changed;
}

}  // namespace kv::win
