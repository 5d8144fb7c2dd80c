// The progress bar "msctls_progress32": a range, a position and a step, drawn as a filled share of the bar.
//
// Implemented:
//   styles    PBS_SMOOTH (always drawn smooth), PBS_VERTICAL (filled from the bottom up)
//   messages  PBM_SETRANGE, PBM_SETRANGE32, PBM_GETRANGE, PBM_SETPOS, PBM_GETPOS, PBM_DELTAPOS, PBM_SETSTEP,
//             PBM_STEPIT, PBM_SETBARCOLOR, PBM_GETBARCOLOR, PBM_SETBKCOLOR, PBM_GETBKCOLOR, WM_PAINT,
//             WM_ERASEBKGND
//   ranges    32-bit with PBM_SETRANGE32; PBM_SETRANGE's two 16-bit words as Windows reads them (0..65535);
//             positions are clamped to the range
// Not yet:    PBS_MARQUEE, PBM_SETSTATE, segmented (non-smooth) drawing.
#include <algorithm>

#include "platform/win/ctl_internal.h"

namespace kv::win::ctl {
namespace {

struct Progress {
  int low = 0, high = 100, pos = 0, step = 10;
  COLORREF bar = CLR_DEFAULT, back = CLR_DEFAULT;
};
StateTable<Progress> progressStates;

// Positions are worked out in 64 bits, so that a step or delta near the ends of a 32-bit range cannot
// overflow before it is clamped.
void Set(HWND h, Progress& p, long long want) {
  int pos = static_cast<int>(std::clamp<long long>(want, p.low, std::max(p.high, p.low)));
  if (pos != p.pos) {
    p.pos = pos;
    InvalidateRect(h, nullptr, true);
  }
}

// Fills with a colour of the program's, or the system's colour `sysIndex` for CLR_DEFAULT.
void Fill(HDC dc, const RECT& r, COLORREF c, int sysIndex) {
  if (c == CLR_DEFAULT) {
    gdi::FillRect(dc, r, gdi::GetSysColorBrush(sysIndex));
    return;
  }
  gdi::HBRUSH b = gdi::CreateSolidBrush(c);
  gdi::FillRect(dc, r, b);
  gdi::DeleteObject(b);
}

void Paint(HWND h, const Progress& p) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, ps);
  if (dc) {
    RECT rc;
    GetClientRect(h, rc);
    Fill(dc, rc, p.back, gdi::COLOR_BTNFACE);
    RECT edge = rc;
    gdi::DrawEdge(dc, edge, gdi::BDR_SUNKENOUTER, gdi::BF_RECT);
    bool vertical = StyleOf(h) & PBS_VERTICAL;
    long long span = static_cast<long long>(p.high) - p.low;
    int inner = (vertical ? rc.Height() : rc.Width()) - 2;
    int filled = span > 0 ? static_cast<int>((static_cast<long long>(p.pos) - p.low) * inner / span) : 0;
    if (filled > 0) {
      RECT bar = vertical ? RECT{1, rc.bottom - 1 - filled, rc.right - 1, rc.bottom - 1}
                          : RECT{1, 1, 1 + filled, rc.bottom - 1};
      Fill(dc, bar, p.bar, gdi::COLOR_HIGHLIGHT);
    }
  }
  EndPaint(h, ps);
}

LRESULT ProgressProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  Progress* pp = nullptr;
  if (auto done = progressStates.Lifetime(h, msg, w, l, pp)) return *done;
  Progress& p = *pp;
  switch (msg) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      LRESULT old = MAKELPARAM(p.low, p.high);
      if (msg == PBM_SETRANGE) {
        p.low = LOWORD(static_cast<std::uintptr_t>(l));
        p.high = HIWORD(static_cast<std::uintptr_t>(l));
      } else {
        p.low = static_cast<int>(w);
        p.high = static_cast<int>(l);
      }
      Set(h, p, p.pos);
      InvalidateRect(h, nullptr, true);
      return old;
    }
    case PBM_GETRANGE: {
      struct PBRANGE {
        int iLow, iHigh;
      };
      if (l) *reinterpret_cast<PBRANGE*>(l) = PBRANGE{p.low, p.high};
      return w ? p.low : p.high;
    }
    case PBM_SETPOS: {
      int old = p.pos;
      Set(h, p, static_cast<int>(w));
      return old;
    }
    case PBM_GETPOS: return p.pos;
    case PBM_DELTAPOS: {
      int old = p.pos;
      Set(h, p, static_cast<long long>(p.pos) + static_cast<int>(w));
      return old;
    }
    case PBM_SETSTEP: {
      int old = p.step;
      p.step = static_cast<int>(w);
      return old;
    }
    case PBM_STEPIT: {
      // Past the end the bar starts over from the beginning.
      int old = p.pos;
      long long next = static_cast<long long>(p.pos) + p.step;
      if (next > p.high) next = p.low + (next - p.high);
      if (next < p.low) next = p.high - (p.low - next);
      Set(h, p, next);
      return old;
    }
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR: {
      COLORREF& c = msg == PBM_SETBARCOLOR ? p.bar : p.back;
      COLORREF old = c;
      c = static_cast<COLORREF>(l);
      InvalidateRect(h, nullptr, true);
      return static_cast<LRESULT>(old);
    }
    case PBM_GETBARCOLOR: return static_cast<LRESULT>(p.bar);
    case PBM_GETBKCOLOR: return static_cast<LRESULT>(p.back);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      Paint(h, p);
      return 0;
    default: return DefWindowProc(h, msg, w, l);
  }
}

}  // namespace

void RegisterProgress() { RegisterOne("msctls_progress32", ProgressProc, CS_HREDRAW | CS_VREDRAW, 0, LoadCursor(0, IDC_ARROW)); }

}  // namespace kv::win::ctl
