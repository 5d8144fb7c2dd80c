// The SCROLLBAR class and the range and position of windows' own scroll bars (WS_VSCROLL, WS_HSCROLL).
// A scroll bar never moves itself: it tells its parent what the user asked (WM_VSCROLL or WM_HSCROLL with
// the code, the thumb position in the high word and the bar in lParam) and the parent sets the position.
//
// Implemented:
//   styles    SBS_HORZ, SBS_VERT
//   messages  SBM_SETPOS, SBM_GETPOS, SBM_SETRANGE, SBM_SETRANGEREDRAW, SBM_GETRANGE, WM_GETDLGCODE,
//             WM_LBUTTONDOWN (arrows: line, trough: page, thumb: dragging), WM_MOUSEMOVE, WM_LBUTTONUP,
//             WM_KEYDOWN (arrows, Page Up/Down, Home, End), WM_ENABLE, WM_PAINT, WM_ERASEBKGND
//   codes     SB_LINEUP/DOWN, SB_PAGEUP/DOWN, SB_THUMBTRACK, SB_THUMBPOSITION, SB_TOP, SB_BOTTOM,
//             SB_ENDSCROLL
//   functions SetScrollPos, GetScrollPos, SetScrollRange, GetScrollRange for SB_CTL, SB_VERT, SB_HORZ;
//             SetScrollInfo is refused (the system never sets page sizes)
//             windows' own bars are drawn in the frame and a press on an arrow or the trough is told to
//             the window
// Not yet:    auto-repeat while an arrow is held, SBS_SIZEBOX, SBM_ENABLE_ARROWS, dragging the thumb of a
//             window's own bar.
#include <algorithm>

#include "platform/win/ctl_internal.h"
#include "platform/win/internal.h"

namespace kv::win {
namespace ctl {
namespace {

struct Range {
  int min = 0, max = 100, pos = 0;
};

struct ScrollBar {
  Range r;
  enum Part { None, ArrowLow, ArrowHigh, PageLow, PageHigh, Thumb } pressed = None;
  int dragOffset = 0;   // pointer to thumb start, while dragging
  int trackPos = 0;
};
StateTable<ScrollBar> states;

// Windows' own bars: the range and position of each (window, bar).
std::map<std::pair<HWND, int>, Range>& WindowBars() {
  static std::map<std::pair<HWND, int>, Range> bars;
  return bars;
}

bool Vertical(HWND h) { return StyleOf(h) & SBS_VERT; }

struct Layout {
  int length = 0, arrow = 0, thumbStart = 0, thumbSize = 0;
};
Layout LayoutOf(HWND h, const ScrollBar& s) {
  RECT rc;
  GetClientRect(h, rc);
  Layout L;
  L.length = Vertical(h) ? rc.Height() : rc.Width();
  int thick = Vertical(h) ? rc.Width() : rc.Height();
  L.arrow = std::min(thick, L.length / 2);
  int trough = L.length - 2 * L.arrow;
  L.thumbSize = std::min(std::max(8, thick), std::max(trough, 0));
  int span = s.r.max - s.r.min;
  int room = trough - L.thumbSize;
  int at = span > 0 ? static_cast<int>(static_cast<long long>(s.r.pos - s.r.min) * room / span) : 0;
  L.thumbStart = L.arrow + std::clamp(at, 0, std::max(room, 0));
  return L;
}

int PosFromThumb(HWND h, const ScrollBar& s, int thumbStart) {
  Layout L = LayoutOf(h, s);
  int room = L.length - 2 * L.arrow - L.thumbSize;
  if (room <= 0) return s.r.min;
  long long v = static_cast<long long>(thumbStart - L.arrow) * (s.r.max - s.r.min) / room + s.r.min;
  return static_cast<int>(std::clamp<long long>(v, s.r.min, s.r.max));
}

void Tell(HWND h, WPARAM code, int pos = 0) {
  HWND parent = GetParent(h);
  if (!parent) return;
  SendMessage(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(static_cast<int>(code), pos),
              static_cast<LPARAM>(h));
}

// One bar drawn in rect: two arrow buttons and the thumb over the trough. Both kinds of bar use it.
void PaintBar(HDC dc, const RECT& rect, bool vertical, const Range& range) {
  if (rect.Empty()) return;
  gdi::FillRect(dc, rect, gdi::GetSysColorBrush(gdi::COLOR_SCROLLBAR));
  int length = vertical ? rect.Height() : rect.Width();
  int thick = vertical ? rect.Width() : rect.Height();
  int arrow = std::min(thick, length / 2);
  int trough = length - 2 * arrow;
  int thumb = std::min(std::max(8, thick), std::max(trough, 0));
  int span = range.max - range.min, room = trough - thumb;
  int at = arrow + std::clamp(span > 0 ? static_cast<int>(static_cast<long long>(range.pos - range.min) * room / span) : 0,
                              0, std::max(room, 0));
  auto part = [&](int a, int b) {
    return vertical ? RECT{rect.left, rect.top + a, rect.right, rect.top + b}
                    : RECT{rect.left + a, rect.top, rect.left + b, rect.bottom};
  };
  for (RECT r : {part(0, arrow), part(length - arrow, length), part(at, at + thumb)}) {
    gdi::FillRect(dc, r, gdi::GetSysColorBrush(gdi::COLOR_BTNFACE));
    gdi::DrawEdge(dc, r, gdi::EDGE_RAISED, gdi::BF_RECT);
  }
}

void Paint(HWND h, ScrollBar& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, ps);
  if (dc) {
    RECT rc;
    GetClientRect(h, rc);
    ControlColors(h, dc, WM_CTLCOLORSCROLLBAR);
    PaintBar(dc, rc, Vertical(h), s.r);
  }
  EndPaint(h, ps);
}

LRESULT ScrollBarProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  ScrollBar* p = states.Find(h);
  if (!p && msg != WM_NCCREATE) return msg == WM_NCDESTROY ? 0 : DefWindowProc(h, msg, w, l);
  switch (msg) {
    case WM_NCCREATE:
      states.Make(h);
      return DefWindowProc(h, msg, w, l);
    case WM_NCDESTROY:
      states.Drop(h);
      return 0;
    default: break;
  }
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
    case WM_LBUTTONDOWN: {
      Layout L = LayoutOf(h, s);
      int at = Vertical(h) ? GET_Y_LPARAM(l) : GET_X_LPARAM(l);
      SetCapture(h);
      if (!(p = states.Find(h))) return 0;
      if (at < L.arrow) {
        p->pressed = ScrollBar::ArrowLow;
        Tell(h, SB_LINEUP);
      } else if (at >= L.length - L.arrow) {
        p->pressed = ScrollBar::ArrowHigh;
        Tell(h, SB_LINEDOWN);
      } else if (at < L.thumbStart) {
        p->pressed = ScrollBar::PageLow;
        Tell(h, SB_PAGEUP);
      } else if (at >= L.thumbStart + L.thumbSize) {
        p->pressed = ScrollBar::PageHigh;
        Tell(h, SB_PAGEDOWN);
      } else {
        p->pressed = ScrollBar::Thumb;
        p->dragOffset = at - L.thumbStart;
        p->trackPos = p->r.pos;
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s.pressed == ScrollBar::Thumb && GetCapture() == h) {
        int at = Vertical(h) ? GET_Y_LPARAM(l) : GET_X_LPARAM(l);
        int pos = PosFromThumb(h, s, at - s.dragOffset);
        if (pos != s.trackPos) {
          s.trackPos = pos;
          Tell(h, SB_THUMBTRACK, pos);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() != h) return 0;
      ScrollBar::Part was = s.pressed;
      int pos = s.trackPos;
      s.pressed = ScrollBar::None;
      ReleaseCapture();
      if (was == ScrollBar::Thumb) Tell(h, SB_THUMBPOSITION, pos);
      if (was != ScrollBar::None) Tell(h, SB_ENDSCROLL);
      return 0;
    }
    case WM_CAPTURECHANGED:
      s.pressed = ScrollBar::None;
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

}  // namespace

// The frame painter for windows' own bars (WS_VSCROLL, WS_HSCROLL), installed beside the menu bar's.
void PaintWindowBars(HWND h, HDC windowDc, const RECT& vertical, const RECT& horizontal) {
  auto& bars = WindowBars();
  auto range = [&](int bar) {
    auto it = bars.find({h, bar});
    return it == bars.end() ? Range{} : it->second;
  };
  PaintBar(windowDc, vertical, true, range(SB_VERT));
  PaintBar(windowDc, horizontal, false, range(SB_HORZ));
}

// A press on a window's own bar: what part was hit, told to the window as a scroll bar control tells its
// parent (lParam 0: the window's own bar), then SB_ENDSCROLL. The thumb is not dragged there.
void PressWindowBar(HWND h, int hit, POINT screen) {
  detail::Window* w = detail::Find(h);
  if (!w) return;
  detail::FrameParts f = detail::FrameOf(*w);
  POINT o = detail::ClientOriginOnScreen(*w);
  RECT client;
  GetClientRect(h, client);
  bool vertical = hit == HTVSCROLL;
  RECT bar = vertical ? RECT{o.x + client.right, o.y, o.x + client.right + f.vscroll, o.y + client.bottom}
                      : RECT{o.x, o.y + client.bottom, o.x + client.right, o.y + client.bottom + f.hscroll};
  auto it = WindowBars().find({h, vertical ? SB_VERT : SB_HORZ});
  Range range = it == WindowBars().end() ? Range{} : it->second;
  int length = vertical ? bar.Height() : bar.Width();
  int thick = vertical ? bar.Width() : bar.Height();
  int at = vertical ? screen.y - bar.top : screen.x - bar.left;
  int arrow = std::min(thick, length / 2);
  int trough = length - 2 * arrow;
  int thumb = std::min(std::max(8, thick), std::max(trough, 0));
  int span = range.max - range.min, room = trough - thumb;
  int thumbAt = arrow + std::clamp(span > 0 ? static_cast<int>(static_cast<long long>(range.pos - range.min) * room / span) : 0,
                                   0, std::max(room, 0));
  WPARAM code;
  if (at < arrow) code = SB_LINEUP;
  else if (at >= length - arrow) code = SB_LINEDOWN;
  else if (at < thumbAt) code = SB_PAGEUP;
  else if (at >= thumbAt + thumb) code = SB_PAGEDOWN;
  else return;
  UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
  SendMessage(h, msg, code, 0);
  SendMessage(h, msg, SB_ENDSCROLL, 0);
}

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

bool SetScrollRange(HWND h, int bar, int minPos, int maxPos, bool redraw) {
  if (bar == SB_CTL) {
    if (!IsWindow(h)) return false;
    SendMessage(h, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos);
    return true;
  }
  ctl::Range* r = WindowBar(h, bar);
  if (!r) return false;
  r->min = minPos;
  r->max = std::max(maxPos, minPos);
  r->pos = std::clamp(r->pos, r->min, r->max);
  if (redraw) RedrawFrame(h);
  return true;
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

}  // namespace kv::win
