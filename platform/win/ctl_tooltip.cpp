// Tool tips ("tooltips_class32"): a popup that shows a tool's text when the pointer rests over the tool, and
// CREATETOOLTIP's one-call form over a whole window.
//
// Implemented:
//   flags     TTF_IDISHWND (the tool is a window), TTF_SUBCLASS (the tip watches the tool's mouse messages),
//             LPSTR_TEXTCALLBACK texts with TTF_DI_SETITEM
//   messages  TTM_ADDTOOLA, TTM_DELTOOLA, TTM_NEWTOOLRECTA, TTM_UPDATETIPTEXTA, TTM_GETTEXTA,
//             TTM_GETTOOLCOUNT, TTM_ACTIVATE, TTM_RELAYEVENT, TTM_SETDELAYTIME, TTM_GETDELAYTIME,
//             TTM_SETMAXTIPWIDTH, TTM_GETMAXTIPWIDTH, TTM_POP, WM_TIMER, WM_PAINT, WM_NCHITTEST (transparent),
//             WM_SETFONT, WM_GETFONT
//   notices   to the tool's window: TTN_GETDISPINFOA (each time a callback text is needed), TTN_SHOW (a
//             non-zero answer means the window placed the tip itself), TTN_POP
//   timing    shown after the initial delay (500 ms) once the pointer enters a tool, after the reshow delay
//             (100 ms) when it moves from a shown tip's tool to another tool; hidden after the auto-pop time
//             (5 s, restarted while the pointer moves on the tool), when the pointer leaves the tool or a
//             button is pressed
//   layout    one line; with a maximum tip width the text breaks at line ends and wraps at that width
//   CREATETOOLTIP  a tip over the whole window, lines broken at carriage returns, counting a pointer
//             already on the window as entering it
// Not yet:    balloon and tracking tips, TTS_* styles, texts from string resources, TTM_HITTEST, TTM_ENUMTOOLS.
#include <algorithm>
#include <cstring>

#include "platform/win/ctl_internal.h"

namespace kv::win {
namespace ctl {
namespace {

constexpr UINT_PTR kShowTimer = 1, kHideTimer = 2;
constexpr UINT kInitialDelay = 500;
constexpr int kMarginX = 4, kMarginY = 2;

struct Tool {
  UINT flags = 0;
  HWND hwnd = 0;
  UINT_PTR id = 0;
  RECT rect;
  std::string text;
  bool callback = false;  // asks hwnd for the text
  LPARAM lParam = 0;
};

struct Tip {
  std::vector<Tool> tools;
  bool active = true;
  int pending = -1;  // the tool the pointer is on
  int shown = -1;    // the tool whose text shows
  POINT at;          // where the pointer was (screen)
  gdi::HFONT font = 0;
  UINT initial = kInitialDelay, autoPop = 10 * kInitialDelay, reshow = kInitialDelay / 5;
  int maxWidth = -1;  // -1: one line
};
StateTable<Tip> tipStates;

// Tool windows watched for the tips: the procedure they had before and the tips watching them.
struct Watch {
  WNDPROC old = nullptr;
  std::vector<HWND> tips;
};
std::map<HWND, Watch>& Watched() {
  static std::map<HWND, Watch> w;
  return w;
}

HWND ToolWindow(const Tool& t) { return (t.flags & TTF_IDISHWND) ? HandleFrom<HWND>(t.id) : t.hwnd; }

bool Contains(const Tool& t, HWND h, POINT client) {
  if (t.flags & TTF_IDISHWND) {
    RECT rc;
    return HandleFrom<HWND>(t.id) == h && GetClientRect(h, rc) && rc.Contains(client.x, client.y);
  }
  return t.hwnd == h && t.rect.Contains(client.x, client.y);
}

int FindTool(const Tip& tip, const TOOLINFO* ti) {
  if (!ti) return -1;
  for (std::size_t i = 0; i < tip.tools.size(); ++i)
    if (tip.tools[i].hwnd == ti->hwnd && tip.tools[i].id == ti->uId) return static_cast<int>(i);
  return -1;
}

void SetText(Tool& t, const char* text) {
  t.callback = text == LPSTR_TEXTCALLBACK;
  t.text = text && !t.callback ? text : "";
}

// WM_NOTIFY to the tool's window.
LRESULT Notify(HWND tipWnd, const Tool& t, NMHDR& hdr, UINT code) {
  hdr.hwndFrom = tipWnd;
  hdr.idFrom = t.id;
  hdr.code = code;
  return IsWindow(t.hwnd) ? SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&hdr)) : 0;
}

// The tool's text; a callback tool is asked each time, unless it answers with TTF_DI_SETITEM. The tool may
// change or go while its window answers, so it is looked up again by its identity.
std::string TextOf(HWND tipWnd, int index) {
  Tip* tip = tipStates.Find(tipWnd);
  if (!tip || index < 0 || index >= static_cast<int>(tip->tools.size())) return {};
  Tool t = tip->tools[static_cast<std::size_t>(index)];
  if (!t.callback) return t.text;
  NMTTDISPINFO di;
  di.uFlags = t.flags;
  di.lParam = t.lParam;
  Notify(tipWnd, t, di.hdr, TTN_GETDISPINFOA);
  di.szText[sizeof di.szText - 1] = '\0';
  std::string text = di.lpszText == LPSTR_TEXTCALLBACK ? "" : di.lpszText ? di.lpszText : di.szText;
  if ((di.uFlags & TTF_DI_SETITEM) && (tip = tipStates.Find(tipWnd))) {
    TOOLINFO key;
    key.hwnd = t.hwnd;
    key.uId = t.id;
    if (int i = FindTool(*tip, &key); i >= 0) SetText(tip->tools[static_cast<std::size_t>(i)], text.c_str());
  }
  return text;
}

void Hide(HWND tipWnd, Tip& tip) {
  KillTimer(tipWnd, kShowTimer);
  KillTimer(tipWnd, kHideTimer);
  tip.pending = -1;
  int shown = tip.shown;
  tip.shown = -1;
  if (!IsWindowVisible(tipWnd)) return;
  ShowWindow(tipWnd, SW_HIDE);
  if (shown >= 0 && shown < static_cast<int>(tip.tools.size())) {
    Tool t = tip.tools[static_cast<std::size_t>(shown)];
    NMHDR hdr;
    Notify(tipWnd, t, hdr, TTN_POP);
  }
}

// The text's size with the tip's font and line rule.
SIZE Measure(HWND tipWnd, const Tip& tip, const std::string& text) {
  HDC dc = GetDC(tipWnd);
  gdi::HGDIOBJ old = gdi::SelectObject(dc, FontOr(tip.font));
  RECT r{0, 0, tip.maxWidth > 0 ? tip.maxWidth : 32767, 0};
  unsigned fmt = gdi::DT_CALCRECT | gdi::DT_NOPREFIX | (tip.maxWidth >= 0 ? gdi::DT_WORDBREAK : gdi::DT_SINGLELINE);
  gdi::DrawText(dc, text, r, fmt);
  gdi::SelectObject(dc, old);
  ReleaseDC(tipWnd, dc);
  return SIZE{r.Width(), r.Height()};
}

void Show(HWND tipWnd) {
  Tip* tip = tipStates.Find(tipWnd);
  if (!tip || tip->pending < 0 || tip->pending >= static_cast<int>(tip->tools.size())) return;
  int index = tip->pending;
  std::string text = TextOf(tipWnd, index);
  if (!(tip = tipStates.Find(tipWnd)) || tip->pending != index || text.empty()) return;
  SetWindowText(tipWnd, text);
  SIZE sz = Measure(tipWnd, *tip, text);
  int w = sz.cx + 2 * kMarginX, hgt = sz.cy + 2 * kMarginY;
  // Below and right of the pointer, as far as the screen allows, unless the tool's window places it.
  SetWindowPos(tipWnd, HWND_TOP, 0, 0, w, hgt, SWP_NOMOVE | SWP_NOACTIVATE);
  tip->shown = index;
  Tool t = tip->tools[static_cast<std::size_t>(index)];
  NMHDR hdr;
  bool placed = Notify(tipWnd, t, hdr, TTN_SHOW) != 0;
  if (!(tip = tipStates.Find(tipWnd)) || tip->shown != index) return;
  if (!placed) {
    int x = std::max(0, std::min(tip->at.x + 2, GetSystemMetrics(SM_CXSCREEN) - w));
    int y = std::max(0, std::min(tip->at.y + 20, GetSystemMetrics(SM_CYSCREEN) - hgt));
    SetWindowPos(tipWnd, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  }
  SetWindowPos(tipWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetTimer(tipWnd, kHideTimer, tip->autoPop, nullptr);
}

// A mouse message of a tool window, as the tip hears it (relayed by the program or seen by the watcher).
void Hear(HWND tipWnd, HWND toolWnd, UINT msg, LPARAM l) {
  Tip* tip = tipStates.Find(tipWnd);
  if (!tip) return;
  if (msg != WM_MOUSEMOVE) {
    switch (msg) {
      case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONUP:
      case WM_MBUTTONUP: case WM_KEYDOWN: case WM_CAPTURECHANGED:
        Hide(tipWnd, *tip);
        break;
      default: break;
    }
    return;
  }
  POINT client{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  int over = -1;
  for (std::size_t i = 0; i < tip->tools.size(); ++i)
    if (Contains(tip->tools[i], toolWnd, client)) over = static_cast<int>(i);
  POINT screen = client;
  ClientToScreen(toolWnd, screen);
  if (over < 0 || !tip->active) {
    Hide(tipWnd, *tip);
  } else if (over == tip->pending) {
    if (IsWindowVisible(tipWnd)) SetTimer(tipWnd, kHideTimer, tip->autoPop, nullptr);  // still wanted
  } else {
    bool fromShownTip = IsWindowVisible(tipWnd);
    Hide(tipWnd, *tip);
    if (!(tip = tipStates.Find(tipWnd))) return;
    tip->pending = over;
    tip->at = screen;
    SetTimer(tipWnd, kShowTimer, fromShownTip ? tip->reshow : tip->initial, nullptr);
  }
}

LRESULT WatchProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto it = Watched().find(h);
  WNDPROC old = it == Watched().end() ? nullptr : it->second.old;
  switch (msg) {
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_KEYDOWN:
    case WM_CAPTURECHANGED: {
      std::vector<HWND> tips = it == Watched().end() ? std::vector<HWND>{} : it->second.tips;
      for (HWND tw : tips) Hear(tw, h, msg, l);
      break;
    }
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
  // A window whose procedure was put back over ours (a subclass restored on destruction) never tells us
  // it went: forget such windows here.
  auto& all = Watched();
  for (auto it = all.begin(); it != all.end();) it = IsWindow(it->first) ? std::next(it) : all.erase(it);
  auto& w = all[toolWnd];
  if (!w.old) w.old = SetWindowProc(toolWnd, WatchProc);
  if (std::find(w.tips.begin(), w.tips.end(), tipWnd) == w.tips.end()) w.tips.push_back(tipWnd);
}

void StopWatching(HWND toolWnd, HWND tipWnd) {
  auto it = Watched().find(toolWnd);
  if (it == Watched().end()) return;
  std::erase(it->second.tips, tipWnd);
  if (!IsWindow(toolWnd)) {
    Watched().erase(it);
    return;
  }
  // The procedure goes back only when nobody subclassed the window after us.
  if (it->second.tips.empty() && GetWindowProc(toolWnd) == WatchProc) {
    SetWindowProc(toolWnd, it->second.old);
    Watched().erase(it);
  }
}

void SetDelay(Tip& tip, WPARAM which, LPARAM l) {
  bool byDefault = LOWORD(static_cast<std::uintptr_t>(l)) == 0xFFFF;
  UINT v = LOWORD(static_cast<std::uintptr_t>(l));
  switch (which) {
    case TTDT_AUTOMATIC: {
      UINT initial = byDefault ? kInitialDelay : v;
      tip.initial = initial;
      tip.autoPop = 10 * initial;
      tip.reshow = initial / 5;
      break;
    }
    case TTDT_RESHOW: tip.reshow = byDefault ? kInitialDelay / 5 : v; break;
    case TTDT_AUTOPOP: tip.autoPop = byDefault ? 10 * kInitialDelay : v; break;
    case TTDT_INITIAL: tip.initial = byDefault ? kInitialDelay : v; break;
    default: break;
  }
}

void Paint(HWND h, const Tip& tip) {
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
    RECT text{rc.left + kMarginX, rc.top + kMarginY, rc.right - kMarginX, rc.bottom - kMarginY};
    gdi::DrawText(dc, GetWindowText(h), text,
                  gdi::DT_NOPREFIX | (tip.maxWidth >= 0 ? gdi::DT_WORDBREAK : gdi::DT_SINGLELINE));
    gdi::SelectObject(dc, old);
  }
  EndPaint(h, ps);
}

LRESULT TipProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  Tip* p = tipStates.Find(h);
  if (!p && msg != WM_NCCREATE) return msg == WM_NCDESTROY ? 0 : DefWindowProc(h, msg, w, l);
  switch (msg) {
    case WM_NCCREATE:
      tipStates.Make(h);
      return DefWindowProc(h, msg, w, l);
    case WM_DESTROY:
      for (const Tool& t : p->tools)
        if (t.flags & TTF_SUBCLASS) StopWatching(ToolWindow(t), h);
      return 0;
    case WM_NCDESTROY:
      tipStates.Drop(h);
      return 0;
    default: break;
  }
  Tip& tip = *p;
  auto* ti = reinterpret_cast<TOOLINFO*>(l);
  switch (msg) {
    case TTM_ADDTOOLA: {
      if (!ti || FindTool(tip, ti) >= 0) return 0;
      Tool t;
      t.flags = ti->uFlags;
      t.hwnd = ti->hwnd;
      t.id = ti->uId;
      t.rect = ti->rect;
      t.lParam = ti->lParam;
      SetText(t, ti->lpszText);
      tip.tools.push_back(t);
      if (t.flags & TTF_SUBCLASS) StartWatching(ToolWindow(t), h);
      return 1;
    }
    case TTM_DELTOOLA: {
      int i = FindTool(tip, ti);
      if (i < 0) return 0;
      if (tip.pending == i || tip.shown == i) Hide(h, tip);
      if (!(p = tipStates.Find(h)) || (i = FindTool(*p, ti)) < 0) return 0;  // TTN_POP's answer may have changed it
      Tool t = p->tools[static_cast<std::size_t>(i)];
      p->tools.erase(p->tools.begin() + i);
      if (p->pending > i) --p->pending;
      if (p->shown > i) --p->shown;
      if (t.flags & TTF_SUBCLASS) {
        bool still = std::any_of(p->tools.begin(), p->tools.end(), [&](const Tool& o) {
          return (o.flags & TTF_SUBCLASS) && ToolWindow(o) == ToolWindow(t);
        });
        if (!still) StopWatching(ToolWindow(t), h);
      }
      return 0;
    }
    case TTM_NEWTOOLRECTA: {
      int i = FindTool(tip, ti);
      if (i >= 0) tip.tools[static_cast<std::size_t>(i)].rect = ti->rect;
      return 0;
    }
    case TTM_UPDATETIPTEXTA: {
      int i = FindTool(tip, ti);
      if (i < 0) return 0;
      SetText(tip.tools[static_cast<std::size_t>(i)], ti->lpszText);
      if (i == tip.shown && IsWindowVisible(h)) {
        tip.pending = i;
        Show(h);
      }
      return 0;
    }
    case TTM_GETTEXTA: {
      // Copies into the caller's lpszText buffer, which holds 80 bytes.
      int i = FindTool(tip, ti);
      if (i < 0 || !ti->lpszText || ti->lpszText == LPSTR_TEXTCALLBACK) return 0;
      std::string s = TextOf(h, i);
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
    case TTM_RELAYEVENT:
      if (auto* m = reinterpret_cast<const MSG*>(l)) Hear(h, m->hwnd, m->message, m->lParam);
      return 0;
    case TTM_SETDELAYTIME:
      SetDelay(tip, w, l);
      return 0;
    case TTM_GETDELAYTIME:
      switch (w) {
        case TTDT_RESHOW: return tip.reshow;
        case TTDT_AUTOPOP: return tip.autoPop;
        default: return tip.initial;
      }
    case TTM_SETMAXTIPWIDTH: {
      int old = tip.maxWidth;
      tip.maxWidth = static_cast<int>(l) < 0 ? -1 : static_cast<int>(l);
      return old;
    }
    case TTM_GETMAXTIPWIDTH: return tip.maxWidth;
    case TTM_POP:
      Hide(h, tip);
      return 0;
    case WM_TIMER:
      if (w == kShowTimer) {
        KillTimer(h, kShowTimer);
        if (tip.active) Show(h);
      } else if (w == kHideTimer) {
        Hide(h, tip);
      }
      return 0;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_SETFONT:
      tip.font = HandleFrom<gdi::HFONT>(w);
      return 0;
    case WM_GETFONT: return ToLParam(tip.font);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      Paint(h, tip);
      return 0;
    default: return DefWindowProc(h, msg, w, l);
  }
}

// A tip made while the pointer is already on its tool (the window classes make it on the first mouse move
// over the window) counts that as the pointer entering, so it shows without waiting for another move.
void PointerAlreadyOn(HWND tipWnd, HWND toolWnd) {
  POINT at;
  if (!GetCursorPos(at) || WindowFromPoint(at) != toolWnd) return;
  ScreenToClient(toolWnd, at);
  Hear(tipWnd, toolWnd, WM_MOUSEMOVE, MAKELPARAM(at.x, at.y));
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
  // The window classes split texts at carriage returns into lines; the tip shows them so.
  SendMessage(tip, TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXSCREEN));
  std::string copy(text);
  TOOLINFO ti;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = GetParent(hWnd) ? GetParent(hWnd) : hWnd;
  ti.uId = ToWParam(hWnd);
  ti.lpszText = copy.c_str();
  SendMessage(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  ctl::PointerAlreadyOn(tip, hWnd);
  return tip;
}

}  // namespace kv::win
