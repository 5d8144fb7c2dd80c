// The default window procedure: what a window does with a message its own procedure leaves alone.
#include <algorithm>
#include <cstring>

#include "platform/win/internal.h"

namespace kv::win {
using namespace detail;

namespace {

HBRUSH ClassBackground(const Window& w) {
  HBRUSH b = w.cls->wc.hbrBackground;
  // Small values are a system colour index plus one, as the class structure allows.
  if (b && b.Number() <= gdi::COLOR_COUNT) return gdi::GetSysColorBrush(static_cast<int>(b.Number()) - 1);
  return b;
}

LRESULT HitTest(HWND h, POINT screen) {
  Window* w = Find(h);
  RECT wr;
  GetWindowRect(h, wr);
  if (!wr.Contains(screen.x, screen.y)) return HTNOWHERE;
  POINT p{screen.x - wr.left, screen.y - wr.top};
  if (w->client.Contains(p.x, p.y)) return HTCLIENT;
  FrameParts f = FrameOf(*w);
  int W = wr.Width(), H = wr.Height();
  if (p.x < f.border || p.y < f.border || p.x >= W - f.border || p.y >= H - f.border) {
    if (!(w->style & WS_THICKFRAME)) return HTBORDER;
    bool l = p.x < f.border, r = p.x >= W - f.border, t = p.y < f.border, b = p.y >= H - f.border;
    if (t) return l ? HTTOPLEFT : r ? HTTOPRIGHT : HTTOP;
    if (b) return l ? HTBOTTOMLEFT : r ? HTBOTTOMRIGHT : HTBOTTOM;
    return l ? HTLEFT : HTRIGHT;
  }
  int y = p.y - f.border;
  if (y < f.caption) {
    if ((w->style & WS_SYSMENU) && p.x >= W - f.border - f.caption) return HTCLOSE;
    return HTCAPTION;
  }
  y -= f.caption;
  if (y < f.menuBar) return HTMENU;
  if (f.vscroll && p.x >= w->client.right && p.x < w->client.right + f.vscroll) return HTVSCROLL;
  if (f.hscroll && p.y >= w->client.bottom && p.y < w->client.bottom + f.hscroll) return HTHSCROLL;
  return HTBORDER;
}

// Dragging a window by its caption: it follows the mouse until the button is let go.
void MoveLoop(HWND h) {
  POINT start;
  GetCursorPos(start);
  RECT orig;
  if (!GetWindowRect(h, orig)) return;
  HWND parent = GetParent(h);
  bool child = Find(h)->parent != 0;
  SetCapture(h);
  MSG m;
  while (Find(h) && GetCapture() == h && GetMessage(m, 0, 0, 0)) {
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      POINT now;
      GetCursorPos(now);
      POINT topLeft{orig.left + now.x - start.x, orig.top + now.y - start.y};
      if (child) ScreenToClient(parent, topLeft);
      SetWindowPos(h, 0, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (m.message == WM_LBUTTONUP) break;
      continue;
    }
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      POINT back{orig.left, orig.top};
      if (child) ScreenToClient(parent, back);
      SetWindowPos(h, 0, back.x, back.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    TranslateMessage(m);
    DispatchMessage(m);
  }
  if (m.message == WM_QUIT) PostQuitMessage(static_cast<int>(m.wParam));
  if (GetCapture() == h) ReleaseCapture();
}

}  // namespace

LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Find(h);
  if (!w) return 0;
  std::shared_ptr<Window> keep = Hold(h);
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
      if (cs && cs->lpszName) w->text = cs->lpszName;
      return 1;
    }
    case WM_NCCALCSIZE: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return 0;
      FrameParts f = FrameOf(*w);
      if (w->iconic && f.caption) {
        // A minimized window is its caption bar; its client area is the square at the bar's left where its
        // icon goes.
        RECT box = IconicClientBox(*w, r->right - r->left, r->bottom - r->top);
        r->right = r->left + box.right, r->bottom = r->top + box.bottom;
        r->left += box.left, r->top += box.top;
        return 0;
      }
      r->left += f.border + f.clientEdge;
      r->right -= f.border + f.clientEdge + f.vscroll;
      r->top += f.border + f.caption + f.menuBar + f.clientEdge;
      r->bottom -= f.border + f.clientEdge + f.hscroll;
      return 0;
    }
    case WM_NCHITTEST: return HitTest(h, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    case WM_NCPAINT: PaintFrame(h); return 0;
    case WM_NCACTIVATE:
      // A child with a caption (an MDI child) draws it active or inactive as told, as the frame does.
      w->ncActive = wp != 0;
      if (!w->parent || (w->style & WS_CAPTION) == WS_CAPTION) w->frameDirty = true;
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(h, ps);
      EndPaint(h, ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH b = ClassBackground(*w);
      if (!b) return 0;
      RECT r;
      GetClientRect(h, r);
      gdi::FillRect(HandleFrom<HDC>(wp), r, b);
      return 1;
    }
    case WM_ICONERASEBKGND: return 0;
    case WM_SETTEXT:
      w->text = lp ? reinterpret_cast<const char*>(lp) : "";
      if ((w->style & WS_CAPTION) == WS_CAPTION) w->frameDirty = true;
      return 1;
    case WM_GETTEXT: {
      if (wp == 0 || !lp) return 0;
      std::size_t n = std::min<std::size_t>(w->text.size(), wp - 1);
      std::memcpy(reinterpret_cast<char*>(lp), w->text.data(), n);
      reinterpret_cast<char*>(lp)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETICON: {
      // The caption's icon is kept with the window (the answer is the one it replaces).
      const LRESULT old = static_cast<LRESULT>(w->props["KvIcon"]);
      w->props["KvIcon"] = static_cast<UINT_PTR>(lp);
      return old;
    }
    case WM_GETICON: {
      auto it = w->props.find("KvIcon");
      return it == w->props.end() ? 0 : static_cast<LRESULT>(it->second);
    }
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_QUERYENDSESSION: return 1;
    case WM_SETCURSOR: {
      // The parent has the first word, then the class cursor in the client area.
      if (w->parent && SendMessage(w->parent, WM_SETCURSOR, wp, lp)) return 1;
      int hit = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lp)));
      if (hit == HTCLIENT) {
        if (w->cls->wc.hCursor) SetCursor(w->cls->wc.hCursor);
        return 0;
      }
      HCURSOR c = LoadCursor(0, IDC_ARROW);
      switch (hit) {
        case HTLEFT: case HTRIGHT: c = LoadCursor(0, IDC_SIZEWE); break;
        case HTTOP: case HTBOTTOM: c = LoadCursor(0, IDC_SIZENS); break;
        case HTTOPLEFT: case HTBOTTOMRIGHT: c = LoadCursor(0, IDC_SIZENWSE); break;
        case HTTOPRIGHT: case HTBOTTOMLEFT: c = LoadCursor(0, IDC_SIZENESW); break;
        default: break;
      }
      SetCursor(c);
      return 0;
    }
    case WM_MOUSEACTIVATE:
      if (w->parent) {
        LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wp, lp);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && !w->iconic) SetFocus(h);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      if (!pos) return 0;
      if (!(pos->flags & SWP_NOMOVE))
        SendMessage(h, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
      if ((!(pos->flags & SWP_NOSIZE) || !(pos->flags & SWP_NOCLIENTSIZE)) && (w = Find(h))) {
        WPARAM type = w->iconic ? SIZE_MINIMIZED : w->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendMessage(h, WM_SIZE, type, MAKELPARAM(w->client.Width(), w->client.Height()));
      }
      return 0;
    }
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: case WM_CTLCOLOR: {
      HDC dc = HandleFrom<HDC>(wp);
      bool edit = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
      gdi::SetTextColor(dc, gdi::GetSysColor(gdi::COLOR_WINDOWTEXT));
      gdi::SetBkColor(dc, gdi::GetSysColor(edit ? gdi::COLOR_WINDOW : gdi::COLOR_BTNFACE));
      return ToLParam(gdi::GetSysColorBrush(edit ? gdi::COLOR_WINDOW : gdi::COLOR_BTNFACE));
    }
    case WM_IME_CHAR:
      // A window that does not take double-byte characters whole gets them as WM_CHARs, lead byte first.
      if (wp > 0xFF) PostMessage(h, WM_CHAR, (wp >> 8) & 0xFF, lp);
      PostMessage(h, WM_CHAR, wp & 0xFF, lp);
      return 0;
    case WM_SYSCHAR:
      // Alt+character: the menu's turn, asked of the same window.
      SendMessage(h, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wp));
      return 0;
    case WM_SYSKEYDOWN:
      if (wp == VK_F4 && (lp & (1 << 29))) {
        SendMessage(TopLevelOf(h), WM_SYSCOMMAND, SC_CLOSE, 0);
      } else if (wp == VK_F10) {
        SendMessage(TopLevelOf(h), WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_F1) {
        HELPINFO hi;
        hi.iCtrlId = static_cast<int>(w->id);
        hi.hItemHandle = h;
        GetCursorPos(hi.MousePos);
        SendMessage(h, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
      }
      return 0;
    case WM_HELP: case WM_MOUSEWHEEL: case WM_CONTEXTMENU:
      // Children pass these up to their parent.
      if (w->parent) return SendMessage(w->parent, msg, wp, lp);
      return 0;
    case WM_SYSCOMMAND:
      switch (wp & 0xFFF0) {
        case SC_CLOSE: SendMessage(h, WM_CLOSE); return 0;
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(h, SW_SHOWMAXIMIZED); return 0;
        case SC_RESTORE: ShowWindow(h, SW_RESTORE); return 0;
        case SC_MOVE: MoveLoop(h); return 0;
        case SC_KEYMENU:
          // A child without a system menu (a control, a grid) passes the menu key up until a window that
          // has one, or its top-level window, takes it: Alt+letter in a document's grid reaches the frame's
          // menu bar through the document window.
          if ((w->style & WS_CHILD) && !(w->style & WS_SYSMENU) && w->parent)
            return SendMessage(w->parent, WM_SYSCOMMAND, wp, lp);
          return 0;
        default: return 0;  // SC_KEYMENU of other windows and SC_CONTEXTHELP belong to the menu and help layers
      }
    case WM_NCLBUTTONDOWN:
      if (wp == HTCAPTION) SendMessage(h, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lp);
      else if (wp == HTCLOSE) SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, lp);
      else if ((wp == HTVSCROLL || wp == HTHSCROLL) && S().ncHooks.pressScrollBar)
        S().ncHooks.pressScrollBar(h, static_cast<int>(wp), POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wp == HTCAPTION && (w->style & WS_MAXIMIZEBOX) && !w->parent)
        SendMessage(h, WM_SYSCOMMAND, w->zoomed ? SC_RESTORE : SC_MAXIMIZE, lp);
      else if ((wp == HTVSCROLL || wp == HTHSCROLL) && S().ncHooks.pressScrollBar)  // a quick second press
        S().ncHooks.pressScrollBar(h, static_cast<int>(wp), POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_CANCELMODE:
      if (GetCapture() == h) ReleaseCapture();
      return 0;
    case 0x002E /*WM_VKEYTOITEM*/: case 0x002F /*WM_CHARTOITEM*/:
      return -1;  // an owner that does not answer leaves the key to the list's own handling
    default: return 0;
  }
}

}  // namespace kv::win
