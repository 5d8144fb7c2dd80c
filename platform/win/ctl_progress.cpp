// The progress bar "msctls_progress32": a range, a position and a step, drawn as a filled share of the bar.
//
// Implemented:
//   messages  PBM_SETRANGE, PBM_SETRANGE32, PBM_GETRANGE, PBM_SETPOS, PBM_GETPOS, PBM_DELTAPOS, PBM_SETSTEP,
//             PBM_STEPIT, WM_PAINT, WM_ERASEBKGND
// Not yet:    PBS_SMOOTH/PBS_VERTICAL/PBS_MARQUEE (always drawn smooth and horizontal), PBM_SETBARCOLOR,
//             PBM_SETBKCOLOR, PBM_SETSTATE.
#include <algorithm>

#include "platform/win/ctl_internal.h"

namespace kv::win::ctl {
namespace {

struct Progress {
  int low = 0, high = 100, pos = 0, step = 10;
};
StateTable<Progress> states;

void Set(HWND h, Progress& p, int pos) {
  pos = std::clamp(pos, p.low, std::max(p.high, p.low));
  if (pos != p.pos) {
    p.pos = pos;
    InvalidateRect(h, nullptr, true);
  }
}

void Paint(HWND h, const Progress& p) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, ps);
  if (dc) {
    RECT rc;
    GetClientRect(h, rc);
    gdi::FillRect(dc, rc, gdi::GetSysColorBrush(gdi::COLOR_BTNFACE));
    RECT edge = rc;
    gdi::DrawEdge(dc, edge, gdi::BDR_SUNKENOUTER, gdi::BF_RECT);
    int span = p.high - p.low;
    int inner = rc.Width() - 2;
    int filled = span > 0 ? static_cast<int>(static_cast<long long>(p.pos - p.low) * inner / span) : 0;
    if (filled > 0) gdi::FillRect(dc, RECT{1, 1, 1 + filled, rc.bottom - 1}, gdi::GetSysColorBrush(gdi::COLOR_HIGHLIGHT));
  }
  EndPaint(h, ps);
}

LRESULT ProgressProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  Progress* pp = states.Find(h);
  if (!pp && msg != WM_NCCREATE) return msg == WM_NCDESTROY ? 0 : DefWindowProc(h, msg, w, l);
  switch (msg) {
    case WM_NCCREATE:
      states.Make(h);
      return DefWindowProc(h, msg, w, l);
    case WM_NCDESTROY:
      states.Drop(h);
      return 0;
    default: break;
  }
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
      Set(h, p, p.pos + static_cast<int>(w));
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
      int next = p.pos + p.step;
      if (next > p.high) next = p.low + (next - p.high);
      if (next < p.low) next = p.high - (p.low - next);
      Set(h, p, next);
      return old;
    }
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
