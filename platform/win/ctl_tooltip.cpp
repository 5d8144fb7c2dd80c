// Tool tips ("tooltips_class32"): a popup that shows a tool's text when the pointer rests over the tool, and
// CREATETOOLTIP's one-call form over a whole window.
//
// Implemented:
//   flags     TTF_IDISHWND (the tool is a window), TTF_SUBCLASS (the tip watches the tool's mouse messages)
//   messages  TTM_ADDTOOLA, TTM_DELTOOLA, TTM_UPDATETIPTEXTA, TTM_GETTEXTA, TTM_GETTOOLCOUNT, TTM_ACTIVATE,
//             TTM_POP, WM_TIMER, WM_PAINT, WM_NCHITTEST (transparent)
//   timing    shown 500 ms after the pointer stops over a tool, hidden after 5 s, when the pointer leaves
//             the tool or a button is pressed
// Not yet:    TTM_RELAYEVENT (tools without TTF_SUBCLASS never show), TTN_GETDISPINFO and callback texts,
//             balloon and tracking tips, TTM_SETDELAYTIME, multi-line tips.
#include <algorithm>
#include <cstring>

#include "platform/win/ctl_internal.h"

namespace kv::win {
namespace ctl {
namespace {

constexpr UINT_PTR kShowTimer = 1, kHideTimer = 2;
constexpr UINT kInitialDelay = 500, kAutoPop = 5000;

struct Tool {
  UINT flags = 0;
  HWND hwnd = 0;
  UINT_PTR id = 0;
  RECT rect;
  std::string text;
};

struct Tip {
  std::vector<Tool> tools;
  bool active = true;
  int pending = -1;  // the tool the pointer rests on
  POINT at;          // where (screen)
  gdi::HFONT font = 0;
};
StateTable<Tip> states;

// Tool windows watched for the tips: the procedure they had before and the tips watching them.
struct Watch {
  WNDPROC old = nullptr;
  std::vector<HWND> tips;
};
std::map<HWND, Watch>& Watched() {
  static std::map<HWND, Watch> w;
  return w;
}

HWND ToolWindow(const Tool& t) { return (t.flags & TTF_IDISHWND) ? static_cast<HWND>(t.id) : t.hwnd; }

bool Contains(const Tool& t, HWND h, POINT client) {
  if (t.flags & TTF_IDISHWND) {
    RECT rc;
    return static_cast<HWND>(t.id) == h && GetClientRect(h, rc) && rc.Contains(client.x, client.y);
  }
  return t.hwnd == h && t.rect.Contains(client.x, client.y);
}

int FindTool(const Tip& tip, const TOOLINFO* ti) {
  if (!ti) return -1;
  for (std::size_t i = 0; i < tip.tools.size(); ++i)
    if (tip.tools[i].hwnd == ti->hwnd && tip.tools[i].id == ti->uId) return static_cast<int>(i);
  return -1;
}

void Hide(HWND tipWnd, Tip& tip) {
  KillTimer(tipWnd, kShowTimer);
  KillTimer(tipWnd, kHideTimer);
  tip.pending = -1;
  if (IsWindowVisible(tipWnd)) ShowWindow(tipWnd, SW_HIDE);
}

void Show(HWND tipWnd, Tip& tip) {
  if (tip.pending < 0 || tip.pending >= static_cast<int>(tip.tools.size())) return;
  const std::string& text = tip.tools[tip.pending].text;
  if (text.empty()) return;
  SetWindowText(tipWnd, text);
  HDC dc = GetDC(tipWnd);
  gdi::HGDIOBJ old = gdi::SelectObject(dc, FontOr(tip.font));
  gdi::SIZE sz;
  gdi::GetTextExtentPoint32(dc, text, sz);
  gdi::SelectObject(dc, old);
  ReleaseDC(tipWnd, dc);
  // Below and right of the pointer, as far as the screen allows.
  int w = sz.cx + 8, hgt = sz.cy + 4;
  int x = std::min(tip.at.x + 2, GetSystemMetrics(SM_CXSCREEN) - w);
  int y = std::min(tip.at.y + 20, GetSystemMetrics(SM_CYSCREEN) - hgt);
  SetWindowPos(tipWnd, HWND_TOP, x, y, w, hgt, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetTimer(tipWnd, kHideTimer, kAutoPop, nullptr);
}

// What a watched tool window hears, seen first by its tips.
void Relay(HWND toolWnd, UINT msg, LPARAM l) {
  auto it = Watched().find(toolWnd);
  if (it == Watched().end()) return;
  std::vector<HWND> tips = it->second.tips;
  for (HWND tw : tips) {
    Tip* tip = states.Find(tw);
    if (!tip) continue;
    if (msg == WM_MOUSEMOVE) {
      POINT client{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      int over = -1;
      for (std::size_t i = 0; i < tip->tools.size(); ++i)
        if (Contains(tip->tools[i], toolWnd, client)) over = static_cast<int>(i);
      POINT screen = client;
      ClientToScreen(toolWnd, screen);
      if (over < 0 || !tip->active) {
        Hide(tw, *tip);
      } else if (over != tip->pending || !IsWindowVisible(tw)) {
        bool was = over == tip->pending;
        tip->pending = over;
        tip->at = screen;
        if (!was || !IsWindowVisible(tw)) SetTimer(tw, kShowTimer, kInitialDelay, nullptr);
      }
    } else {
      Hide(tw, *tip);
    }
  }
}

LRESULT WatchProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto it = Watched().find(h);
  WNDPROC old = it == Watched().end() ? nullptr : it->second.old;
  switch (msg) {
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_KEYDOWN:
    case WM_CAPTURECHANGED:
      Relay(h, msg, l);
      break;
    case WM_NCDESTROY: {
      LRESULT r = old ? CallWindowProc(old, h, msg, w, l) : DefWindowProc(h, msg, w, l);
      Watched().erase(h);
      return r;
    }
    default: break;
  }
  return old ? CallWindowProc(old, h, msg, w, l) : DefWindowProc(h, msg, w, l);
}

void StartWatching(HWND toolWnd, HWND tipWnd) {
  if (!IsWindow(toolWnd)) return;
  auto& w = Watched()[toolWnd];
  if (!w.old) w.old = SetWindowProc(toolWnd, WatchProc);
  if (std::find(w.tips.begin(), w.tips.end(), tipWnd) == w.tips.end()) w.tips.push_back(tipWnd);
}

void StopWatching(HWND toolWnd, HWND tipWnd) {
  auto it = Watched().find(toolWnd);
  if (it == Watched().end()) return;
  std::erase(it->second.tips, tipWnd);
  // The procedure goes back only when nobody subclassed the window after us.
  if (it->second.tips.empty() && GetWindowProc(toolWnd) == WatchProc) {
    SetWindowProc(toolWnd, it->second.old);
    Watched().erase(it);
  }
}

LRESULT TipProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  Tip* p = states.Find(h);
  if (!p && msg != WM_NCCREATE) return msg == WM_NCDESTROY ? 0 : DefWindowProc(h, msg, w, l);
  switch (msg) {
    case WM_NCCREATE:
      states.Make(h);
      return DefWindowProc(h, msg, w, l);
    case WM_DESTROY:
      for (const Tool& t : p->tools)
        if (t.flags & TTF_SUBCLASS) StopWatching(ToolWindow(t), h);
      return 0;
    case WM_NCDESTROY:
      states.Drop(h);
      return 0;
    default: break;
  }
  Tip& tip = *p;
  auto* ti = reinterpret_cast<TOOLINFO*>(l);
  switch (msg) {
    case TTM_ADDTOOLA: {
      if (!ti) return 0;
      Tool t;
      t.flags = ti->uFlags;
      t.hwnd = ti->hwnd;
      t.id = ti->uId;
      t.rect = ti->rect;
      t.text = ti->lpszText ? ti->lpszText : "";
      if (FindTool(tip, ti) >= 0) return 0;
      tip.tools.push_back(t);
      if (t.flags & TTF_SUBCLASS) StartWatching(ToolWindow(t), h);
      return 1;
    }
    case TTM_DELTOOLA: {
      int i = FindTool(tip, ti);
      if (i < 0) return 0;
      Tool t = tip.tools[static_cast<std::size_t>(i)];
      tip.tools.erase(tip.tools.begin() + i);
      if (tip.pending == i) Hide(h, tip);
      else if (tip.pending > i) --tip.pending;
      if (t.flags & TTF_SUBCLASS) {
        bool still = std::any_of(tip.tools.begin(), tip.tools.end(),
                                 [&](const Tool& o) { return (o.flags & TTF_SUBCLASS) && ToolWindow(o) == ToolWindow(t); });
        if (!still) StopWatching(ToolWindow(t), h);
      }
      return 0;
    }
    case TTM_UPDATETIPTEXTA: {
      int i = FindTool(tip, ti);
      if (i >= 0) tip.tools[static_cast<std::size_t>(i)].text = ti->lpszText ? ti->lpszText : "";
      if (i >= 0 && i == tip.pending && IsWindowVisible(h)) Show(h, tip);
      return 0;
    }
    case TTM_GETTEXTA: {
      // Copies into the caller's lpszText buffer, which holds 80 bytes.
      int i = FindTool(tip, ti);
      if (i < 0 || !ti->lpszText) return 0;
      const std::string& s = tip.tools[static_cast<std::size_t>(i)].text;
      std::size_t n = std::min<std::size_t>(s.size(), 79);
      std::memcpy(const_cast<char*>(ti->lpszText), s.data(), n);
      const_cast<char*>(ti->lpszText)[n] = '\0';
      return 0;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(tip.tools.size());
    case TTM_ACTIVATE:
      tip.active = w != 0;
      if (!tip.active) Hide(h, tip);
      return 0;
    case TTM_POP:
      Hide(h, tip);
      return 0;
    case WM_TIMER:
      if (w == kShowTimer) {
        KillTimer(h, kShowTimer);
        if (tip.active) Show(h, tip);
      } else if (w == kHideTimer) {
        Hide(h, tip);
      }
      return 0;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_SETFONT:
      tip.font = static_cast<gdi::HFONT>(w);
      return 0;
    case WM_GETFONT: return static_cast<LRESULT>(tip.font);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, ps);
      if (dc) {
        RECT rc;
        GetClientRect(h, rc);
        gdi::FillRect(dc, rc, gdi::GetSysColorBrush(gdi::COLOR_INFOBK));
        gdi::FrameRect(dc, rc, gdi::GetSysColorBrush(gdi::COLOR_INFOTEXT));
        gdi::HGDIOBJ old = gdi::SelectObject(dc, FontOr(tip.font));
        gdi::SetBkMode(dc, gdi::TRANSPARENT);
        gdi::SetTextColor(dc, gdi::GetSysColor(gdi::COLOR_INFOTEXT));
        gdi::TextOut(dc, 4, 2, GetWindowText(h));
        gdi::SelectObject(dc, old);
      }
      EndPaint(h, ps);
      return 0;
    }
    default: return DefWindowProc(h, msg, w, l);
  }
}

}  // namespace

void RegisterToolTip() { RegisterOne("tooltips_class32", TipProc, CS_SAVEBITS, 0, LoadCursor(0, IDC_ARROW)); }

}  // namespace ctl

HWND CreateToolTip(HWND hWnd, std::string_view text) {
  if (!IsWindow(hWnd)) return 0;
  RegisterControlClasses();
  HWND tip = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "tooltips_class32", "", WS_POPUP, 0, 0, 10, 10, hWnd, 0,
                            0, nullptr);
  if (!tip) return 0;
  std::string copy(text);
  TOOLINFO ti;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = GetParent(hWnd) ? GetParent(hWnd) : hWnd;
  ti.uId = static_cast<UINT_PTR>(hWnd);
  ti.lpszText = copy.c_str();
  SendMessage(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  return tip;
}

}  // namespace kv::win
