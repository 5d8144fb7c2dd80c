// Popup tracking: the popup window (class "#32768"), its layout and painting with owner-drawn items, and
// the menu loop (arrows, Enter, Esc, letters, the mouse); the frame's default menu handling.
#include <algorithm>
#include <cctype>

#include "platform/win/controls.h"
#include "platform/win/menu.h"
#include "platform/win/menu_internal.h"

namespace kv::win {

using namespace menu;

namespace {

constexpr const char* kPopupClass = "#32768";
constexpr int kSeparatorHeight = 8;
constexpr int kCheckWidth = 18;  // the column for check marks on the left
constexpr int kMargin = 4;

struct Tracking {
  bool fromBar = false;
  int barMove = 0;  // -1 / +1: Left or Right asked for the neighbouring menu of the bar
  HMENU menu = 0;
  HWND owner = 0;
  HWND window = 0;
  int selected = -1;
  std::vector<RECT> rects;  // popup client coordinates
};
Tracking*& Active() {
  static Tracking* t = nullptr;
  return t;
}
// Set by TrackMenuBar for the popup it opens; read back when the loop ends.
bool g_fromBar = false;
int g_barMove = 0;

bool Selectable(const Item& it) { return !(it.flags & MF_SEPARATOR); }
bool Enabled(const Item& it) { return !(it.flags & (MF_GRAYED | MF_DISABLED)); }

UINT ItemState(const Item& it, bool selected) {
  UINT s = 0;
  if (selected) s |= ODS_SELECTED;
  if (it.flags & MF_GRAYED) s |= ODS_GRAYED;
  if (it.flags & MF_DISABLED) s |= ODS_DISABLED;
  if (it.flags & MF_CHECKED) s |= ODS_CHECKED;
  return s;
}

// Sizes each item: owner-drawn ones by asking the owner, text by measuring it.
void Layout(Tracking& t) {
  Menu* menu = FindMenu(t.menu);
  t.rects.clear();
  HDC dc = GetDC(0);
  gdi::HGDIOBJ old = gdi::SelectObject(dc, gdi::GetStockObject(gdi::DEFAULT_GUI_FONT));
  int width = 0;
  std::vector<int> heights;
  for (const Item& it : menu->items) {
    int w = 0, h = 0;
    if (it.flags & MF_SEPARATOR) {
      h = kSeparatorHeight;
    } else if (it.flags & MF_OWNERDRAW) {
      MEASUREITEMSTRUCT mis;
      mis.CtlType = ODT_MENU;
      mis.itemID = it.id;
      mis.itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENU));
      mis.itemData = it.data;
      SendMessage(t.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
      w = static_cast<int>(mis.itemWidth) + kCheckWidth;
      h = static_cast<int>(mis.itemHeight);
    } else {
      std::string label = VisibleText(it.text);
      std::size_t tab = label.find('\t');
      SIZE a{0, 0}, b{0, 0};
      gdi::GetTextExtentPoint32(dc, label.substr(0, tab), a);
      if (tab != std::string::npos) gdi::GetTextExtentPoint32(dc, label.substr(tab + 1), b);
      w = kCheckWidth + a.cx + (b.cx ? b.cx + 3 * kMargin : 0) + 2 * kMargin + (it.popup ? kCheckWidth : 0);
      h = GetSystemMetrics(SM_CYMENU);
    }
    width = std::max(width, w);
    heights.push_back(h);
  }
  gdi::SelectObject(dc, old);
  ReleaseDC(0, dc);
  int y = 0;
  for (int h : heights) {
    t.rects.push_back(RECT{0, y, width, y + h});
    y += h;
  }
}

void PaintItem(HDC dc, const Tracking& t, std::size_t i) {
  const Item& it = FindMenu(t.menu)->items[i];
  RECT r = t.rects[i];
  bool sel = static_cast<int>(i) == t.selected;
  if (it.flags & MF_OWNERDRAW) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_MENU;
    dis.itemID = it.id;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ItemState(it, sel);
    dis.hwndItem = static_cast<HWND>(t.menu);
    dis.hDC = dc;
    dis.rcItem = r;
    dis.itemData = it.data;
    SendMessage(t.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  gdi::FillRect(dc, r, gdi::GetSysColorBrush(sel ? gdi::COLOR_HIGHLIGHT : gdi::COLOR_MENU));
  if (it.flags & MF_SEPARATOR) {
    RECT line{r.left + 1, r.top + r.Height() / 2 - 1, r.right - 1, r.top + r.Height() / 2};
    gdi::FillRect(dc, line, gdi::GetSysColorBrush(gdi::COLOR_BTNSHADOW));
    return;
  }
  int color = !Enabled(it) ? gdi::COLOR_GRAYTEXT : sel ? gdi::COLOR_HIGHLIGHTTEXT : gdi::COLOR_MENUTEXT;
  gdi::SetTextColor(dc, gdi::GetSysColor(color));
  gdi::SetBkMode(dc, gdi::TRANSPARENT);
  if (it.flags & MF_CHECKED) {  // a small tick in the check column
    HBRUSH b = gdi::GetSysColorBrush(color);
    int cx = r.left + 5, cy = r.top + r.Height() / 2;
    for (int k = 0; k < 3; ++k) gdi::FillRect(dc, RECT{cx + k, cy + k - 1, cx + k + 1, cy + k + 2}, b);
    for (int k = 0; k < 5; ++k) gdi::FillRect(dc, RECT{cx + 3 + k, cy + 1 - k, cx + 4 + k, cy + 4 - k}, b);
  }
  std::string label = it.text;
  std::size_t tab = label.find('\t');
  RECT tr{r.left + kCheckWidth, r.top, r.right - kMargin, r.bottom};
  gdi::DrawText(dc, label.substr(0, tab), tr, gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
  if (tab != std::string::npos)
    gdi::DrawText(dc, label.substr(tab + 1), tr, gdi::DT_RIGHT | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
}

LRESULT PopupProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, ps);
      Tracking* t = Active();
      if (t && t->window == h) {
        gdi::HGDIOBJ old = gdi::SelectObject(dc, gdi::GetStockObject(gdi::DEFAULT_GUI_FONT));
        for (std::size_t i = 0; i < t->rects.size(); ++i) PaintItem(dc, *t, i);
        gdi::SelectObject(dc, old);
      }
      EndPaint(h, ps);
      return 0;
    }
    default: return DefWindowProc(h, msg, w, l);
  }
}

void RegisterPopupClass() {
  WNDCLASS info;
  if (GetClassInfo(kPopupClass, info)) return;
  WNDCLASS wc;
  wc.style = CS_SAVEBITS | CS_GLOBALCLASS;
  wc.lpfnWndProc = PopupProc;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = kPopupClass;
  RegisterClass(wc);
}

void Select(Tracking& t, int pos) {
  if (pos == t.selected) return;
  t.selected = pos;
  InvalidateRect(t.window, nullptr, false);
  Menu* menu = FindMenu(t.menu);
  if (!menu) return;
  if (pos >= 0) {
    const Item& it = menu->items[static_cast<std::size_t>(pos)];
    UINT flags = it.flags | MF_HILITE | (it.popup ? MF_POPUP : 0) | (menu->system ? MF_SYSMENU : 0);
    UINT id = it.popup ? static_cast<UINT>(pos) : it.id;
    SendMessage(t.owner, WM_MENUSELECT, MAKEWPARAM(static_cast<int>(id), static_cast<int>(flags)),
                static_cast<LPARAM>(t.menu));
  }
}

int Step(const Tracking& t, int from, int dir) {
  Menu* menu = FindMenu(t.menu);
  int n = static_cast<int>(menu->items.size());
  for (int k = 1; k <= n; ++k) {
    int i = ((from < 0 ? (dir > 0 ? -1 : n) : from) + dir * k % n + n) % n;
    if (Selectable(menu->items[static_cast<std::size_t>(i)])) return i;
  }
  return -1;
}

int ItemAt(const Tracking& t, POINT client) {
  for (std::size_t i = 0; i < t.rects.size(); ++i)
    if (t.rects[i].Contains(client.x, client.y)) return static_cast<int>(i);
  return -1;
}

}  // namespace

HWND ActivePopupMenuWindow() { return Active() ? Active()->window : 0; }

bool GetActivePopupItemRect(int pos, RECT& out) {
  Tracking* t = Active();
  if (!t || pos < 0 || pos >= static_cast<int>(t->rects.size())) return false;
  out = t->rects[static_cast<std::size_t>(pos)];
  return true;
}

int TrackPopupMenu(HMENU m, UINT flags, int x, int y, HWND owner) {
  Menu* menu = FindMenu(m);
  if (!menu || !IsWindow(owner) || Active()) return 0;
  RegisterPopupClass();
  bool notify = !(flags & TPM_NONOTIFY);
  if (notify) {
    SendMessage(owner, WM_ENTERMENULOOP, 1, 0);
    SendMessage(owner, WM_INITMENUPOPUP, static_cast<WPARAM>(m), MAKELPARAM(0, menu->system ? 1 : 0));
  }
  if (!(menu = FindMenu(m)) || !IsWindow(owner)) return 0;

  Tracking t;
  t.menu = m;
  t.owner = owner;
  t.fromBar = g_fromBar;
  g_fromBar = false;
  g_barMove = 0;
  Layout(t);
  int w = t.rects.empty() ? 20 : t.rects.back().right, h = t.rects.empty() ? 4 : t.rects.back().bottom;
  w += 2;  // the one-pixel border
  h += 2;
  if (flags & TPM_RIGHTALIGN) x -= w;
  else if (flags & TPM_CENTERALIGN) x -= w / 2;
  // Kept on the screen.
  x = std::clamp(x, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - w));
  y = std::clamp(y, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - h));
  Active() = &t;
  t.window = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPopupClass, "", WS_POPUP | WS_BORDER, x, y, w, h,
                            owner, 0, 0, nullptr);
  if (!t.window) {
    Active() = nullptr;
    return 0;
  }
  ShowWindow(t.window, SW_SHOWNOACTIVATE);
  SetCapture(t.window);

  UINT chosen = 0;
  bool done = false;
  MSG msg;
  while (!done && IsWindow(t.window) && IsWindow(owner) && FindMenu(m)) {
    if (!GetMessage(msg, 0, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    menu = FindMenu(m);
    if (!menu) break;
    auto choose = [&](int pos) {
      if (pos < 0) return;
      const Item& it = menu->items[static_cast<std::size_t>(pos)];
      if (!Selectable(it) || !Enabled(it) || it.popup) return;  // greyed items are shown but not chosen
      chosen = it.id;
      done = true;
    };
    switch (msg.message) {
      case WM_KEYDOWN: case WM_SYSKEYDOWN:
        switch (msg.wParam) {
          case VK_DOWN: Select(t, Step(t, t.selected, 1)); break;
          case VK_UP: Select(t, Step(t, t.selected, -1)); break;
          case VK_RETURN: choose(t.selected); break;
          case VK_ESCAPE: case VK_MENU: case VK_F10: done = true; break;
          case VK_LEFT: case VK_RIGHT:
            if (t.fromBar) {
              t.barMove = msg.wParam == VK_LEFT ? -1 : 1;
              done = true;
            }
            break;
          default: TranslateMessage(msg); break;
        }
        continue;
      case WM_CHAR: case WM_SYSCHAR: {
        char c = static_cast<char>(std::toupper(static_cast<int>(msg.wParam & 0xFF)));
        int found = -1;
        for (std::size_t i = 0; i < menu->items.size(); ++i)
          if (Selectable(menu->items[i]) && Mnemonic(menu->items[i].text) == c) {
            found = static_cast<int>(i);
            break;
          }
        if (found < 0 && notify) {
          // Owner-drawn items have no visible text: the owner may know the letter.
          LRESULT r = SendMessage(owner, WM_MENUCHAR, MAKEWPARAM(static_cast<int>(msg.wParam), MF_POPUP),
                                  static_cast<LPARAM>(m));
          if (!(menu = FindMenu(m))) break;
          int pos = LOWORD(static_cast<std::uintptr_t>(r));
          LRESULT code = HIWORD(static_cast<std::uintptr_t>(r));
          if ((code == MNC_EXECUTE || code == MNC_SELECT) && pos < static_cast<int>(menu->items.size())) {
            Select(t, pos);
            if (code == MNC_EXECUTE) choose(pos);
          } else if (code == MNC_CLOSE) {
            done = true;
          }
          break;
        }
        if (found >= 0) {
          Select(t, found);
          choose(found);
        }
        break;
      }
      case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        if (msg.hwnd != t.window) {
          ClientToScreen(msg.hwnd, p);
          ScreenToClient(t.window, p);
        }
        RECT cr;
        GetClientRect(t.window, cr);
        bool inside = cr.Contains(p.x, p.y);
        int at = inside ? ItemAt(t, p) : -1;
        if (msg.message == WM_MOUSEMOVE) {
          if (inside) Select(t, at);
        } else if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN) {
          if (!inside) done = true;  // a click elsewhere closes the menu
        } else if (inside && (msg.message == WM_LBUTTONUP || (flags & TPM_RIGHTBUTTON))) {
          choose(at);
        }
        break;
      }
      default:
        TranslateMessage(msg);
        DispatchMessage(msg);
        break;
    }
  }
  if (GetCapture() == t.window) ReleaseCapture();
  if (IsWindow(t.window)) DestroyWindow(t.window);
  Active() = nullptr;
  g_barMove = t.barMove;
  bool system = FindMenu(m) && FindMenu(m)->system;
  if (IsWindow(owner) && notify) {
    SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessage(owner, WM_EXITMENULOOP, 1, 0);
  }
  if (flags & TPM_RETURNCMD) return static_cast<int>(chosen);
  if (chosen && IsWindow(owner)) {
    if (system) PostMessage(owner, WM_SYSCOMMAND, chosen, 0);
    else PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(chosen), 0), 0);
  }
  return chosen != 0;
}

int TrackMenuBar(HWND h, int pos) {
  HMENU bar = GetMenu(h);
  Menu* menu = FindMenu(bar);
  RECT r;
  if (!menu || !BarItemRect(h, pos, r)) return 0;
  const Item& it = menu->items[static_cast<std::size_t>(pos)];
  if (!it.popup) {  // a command right on the bar
    if (Enabled(it)) PostMessage(h, WM_COMMAND, MAKEWPARAM(static_cast<int>(it.id), 0), 0);
    return Enabled(it);
  }
  // Left and Right move to the neighbouring menu of the bar, as long as the user keeps asking.
  int n = static_cast<int>(menu->items.size());
  int answer = 0;
  for (int guard = 0; guard < 1000; ++guard) {
    menu->hot = pos;
    DrawMenuBar(h);
    g_fromBar = true;
    answer = TrackPopupMenu(menu->items[static_cast<std::size_t>(pos)].popup, TPM_LEFTALIGN, r.left, r.bottom, h);
    g_fromBar = false;
    int move = g_barMove;
    g_barMove = 0;
    if (!(menu = FindMenu(bar)) || !IsWindow(h)) return answer;
    menu->hot = -1;
    if (!move) break;
    // The next bar item that opens a popup.
    int next = pos;
    for (int k = 1; k <= n; ++k) {
      int i = ((pos + move * k) % n + n) % n;
      if (menu->items[static_cast<std::size_t>(i)].popup) {
        next = i;
        break;
      }
    }
    if (next == pos || !BarItemRect(h, next, r)) break;
    pos = next;
  }
  if (Menu* again = FindMenu(bar)) again->hot = -1;
  if (IsWindow(h)) DrawMenuBar(h);
  return answer;
}

bool DefMenuMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& result) {
  result = 0;
  if (msg == WM_NCLBUTTONDOWN && w == HTMENU) {
    int pos = MenuBarItemFromPoint(h, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
    if (pos >= 0) TrackMenuBar(h, pos);
    return true;
  }
  if (msg == WM_SYSCOMMAND && (w & 0xFFF0) == SC_KEYMENU) {
    Menu* menu = FindMenu(GetMenu(h));
    if (!menu || menu->items.empty()) return false;
    char c = static_cast<char>(std::toupper(static_cast<int>(l & 0xFF)));
    if (c == 0) return TrackMenuBar(h, 0), true;  // Alt or F10 alone: the first menu
    for (std::size_t i = 0; i < menu->items.size(); ++i)
      if (Mnemonic(menu->items[i].text) == c) {
        TrackMenuBar(h, static_cast<int>(i));
        return true;
      }
    return false;
  }
  return false;
}

}  // namespace kv::win
