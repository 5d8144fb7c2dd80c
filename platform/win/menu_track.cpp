// Popup tracking: the popup windows (class "#32768"), their layout and painting with owner-drawn and bitmap
// items, and the menu loop over cascading levels (arrows, Enter, Esc, letters, the mouse and the hover
// delay); the frame's default menu handling.
//
// The loop keeps a stack of levels, the outermost popup first; each submenu opened from an item of a level
// becomes the next level. Keys act on the innermost level. The mouse acts on the innermost level under it:
// resting on a popup item arms a timer on that level's window, and when it fires with the item still
// selected the submenu opens. Selecting another item of a level closes the levels below it.
#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/win/controls.h"
#include "platform/win/internal.h"
#include "platform/win/menu.h"
#include "platform/win/menu_internal.h"

namespace kv::win {

using namespace menu;

namespace {

constexpr const char* kPopupClass = "#32768";
constexpr int kSeparatorHeight = 8;
constexpr int kCheckWidth = 18;  // the column for check marks on the left
constexpr int kArrowWidth = 18;  // the column for a submenu's arrow on the right
constexpr int kMargin = 4;
constexpr UINT_PTR kOpenTimer = 0x4D53;  // the hover delay of a level's popup item

struct Level {
  HMENU menu = 0;
  HWND window = 0;
  int selected = -1;
  int checkWidth = kCheckWidth;
  std::vector<RECT> rects;  // popup client coordinates
  int armed = -1;           // the popup item whose submenu opens when the timer fires
};

struct Tracking {
  bool fromBar = false;
  int barMove = 0;  // -1 / +1: Left or Right asked for the neighbouring menu of the bar
  int barPos = 0;   // the bar item whose popup this is (fromBar)
  int barTo = -1;   // Alt+letter asked for this menu of the bar
  bool altAlone = false;  // Alt went down and no other key since: its release ends the menu
  bool notify = true;
  bool system = false;  // the owner's own system menu: choices come as WM_SYSCOMMAND
  HWND owner = 0;
  std::vector<Level> levels;
  UINT chosen = 0;
  bool done = false;
};
Tracking*& Active() {
  static Tracking* t = nullptr;
  return t;
}
// Set by TrackMenuBar for the popup it opens; read back when the loop ends.
bool g_fromBar = false;
int g_barPos = 0;
int g_barMove = 0;
int g_barTo = -1;

bool Selectable(const Item& it) { return !(it.flags & MF_SEPARATOR); }
bool Enabled(const Item& it) { return !(it.flags & (MF_GRAYED | MF_DISABLED)); }
bool Opens(const Item& it) { return it.popup && Enabled(it) && FindMenu(it.popup); }

// What the owner hears as the item's id: popup items are named by their submenu's handle.
UINT OwnerItemId(const Item& it) { return it.popup ? static_cast<UINT>(it.popup.Number()) : it.id; }

UINT ItemState(const Item& it, bool selected) {
  UINT s = 0;
  if (selected) s |= ODS_SELECTED;
  if (it.flags & MF_GRAYED) s |= ODS_GRAYED;
  if (it.flags & MF_DISABLED) s |= ODS_DISABLED;
  if (it.flags & MF_CHECKED) s |= ODS_CHECKED;
  return s;
}

const Item* ItemOf(const Level& lv, int pos) {
  Menu* menu = FindMenu(lv.menu);
  if (!menu || pos < 0 || pos >= static_cast<int>(menu->items.size())) return nullptr;
  return &menu->items[static_cast<std::size_t>(pos)];
}

// Sizes each item: owner-drawn ones by asking the owner, bitmaps by their size, text by measuring it.
void Layout(const Tracking& t, Level& lv) {
  Menu* menu = FindMenu(lv.menu);
  lv.rects.clear();
  lv.checkWidth = kCheckWidth;
  for (const Item& it : menu->items)
    for (HBITMAP b : {it.checkedBmp, it.uncheckedBmp})
      if (b) lv.checkWidth = std::max(lv.checkWidth, static_cast<int>(gdi::GetBitmapSize(b).cx) + 4);
  HDC dc = GetDC(0);
  gdi::HGDIOBJ old = gdi::SelectObject(dc, gdi::GetStockObject(gdi::DEFAULT_GUI_FONT));
  int width = 0;
  std::vector<int> heights;
  for (const Item& it : menu->items) {
    int w = 0, h = 0;
    int arrow = it.popup ? kArrowWidth : 0;
    if (it.flags & MF_SEPARATOR) {
      h = kSeparatorHeight;
    } else if (it.flags & MF_OWNERDRAW) {
      MEASUREITEMSTRUCT mis;
      mis.CtlType = ODT_MENU;
      mis.itemID = OwnerItemId(it);
      mis.itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENU));
      mis.itemData = it.data;
      SendMessage(t.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
      w = static_cast<int>(mis.itemWidth) + kCheckWidth + arrow;
      h = static_cast<int>(mis.itemHeight);
    } else if (it.flags & MF_BITMAP) {
      SIZE b = ItemBitmapSize(it.bitmap);
      w = lv.checkWidth + b.cx + 2 * kMargin + arrow;
      h = b.cy + 2;
    } else {
      std::string label = VisibleText(it.text);
      std::size_t tab = label.find('\t');
      SIZE a{0, 0}, b{0, 0};
      gdi::GetTextExtentPoint32(dc, label.substr(0, tab), a);
      if (tab != std::string::npos) gdi::GetTextExtentPoint32(dc, label.substr(tab + 1), b);
      w = lv.checkWidth + a.cx + (b.cx ? b.cx + 3 * kMargin : 0) + 2 * kMargin + arrow;
      h = GetSystemMetrics(SM_CYMENU);
    }
    width = std::max(width, w);
    heights.push_back(h);
  }
  gdi::SelectObject(dc, old);
  ReleaseDC(0, dc);
  int y = 0;
  for (int h : heights) {
    lv.rects.push_back(RECT{0, y, width, y + h});
    y += h;
  }
}

// The small black triangle that marks an item with a submenu.
void PaintArrow(HDC dc, const RECT& r, int color) {
  HBRUSH b = gdi::GetSysColorBrush(color);
  int x = r.right - kArrowWidth / 2 - 2, cy = r.top + r.Height() / 2;
  for (int k = 0; k < 4; ++k) gdi::FillRect(dc, RECT{x + k, cy - 3 + k, x + k + 1, cy + 4 - k}, b);
}

void PaintItem(HDC dc, const Tracking& t, const Level& lv, std::size_t i) {
  const Item& it = FindMenu(lv.menu)->items[i];
  RECT r = lv.rects[i];
  bool sel = static_cast<int>(i) == lv.selected;
  int color = !Enabled(it) ? gdi::COLOR_GRAYTEXT : sel ? gdi::COLOR_HIGHLIGHTTEXT : gdi::COLOR_MENUTEXT;
  if (it.flags & MF_OWNERDRAW) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_MENU;
    dis.itemID = OwnerItemId(it);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ItemState(it, sel);
    dis.hwndItem = HandleFrom<HWND>(lv.menu.Number());  // for a menu item, the menu
    dis.hDC = dc;
    dis.rcItem = r;
    dis.itemData = it.data;
    SendMessage(t.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    if (it.popup) PaintArrow(dc, r, color);
    return;
  }
  gdi::FillRect(dc, r, gdi::GetSysColorBrush(sel ? gdi::COLOR_HIGHLIGHT : gdi::COLOR_MENU));
  if (it.flags & MF_SEPARATOR) {
    RECT line{r.left + 1, r.top + r.Height() / 2 - 1, r.right - 1, r.top + r.Height() / 2};
    gdi::FillRect(dc, line, gdi::GetSysColorBrush(gdi::COLOR_BTNSHADOW));
    return;
  }
  gdi::SetTextColor(dc, gdi::GetSysColor(color));
  gdi::SetBkColor(dc, gdi::GetSysColor(sel ? gdi::COLOR_HIGHLIGHT : gdi::COLOR_MENU));
  gdi::SetBkMode(dc, gdi::TRANSPARENT);
  RECT column{r.left, r.top, r.left + lv.checkWidth, r.bottom};
  HBITMAP mark = (it.flags & MF_CHECKED) ? it.checkedBmp : it.uncheckedBmp;
  if (mark) {
    DrawCheckBitmap(dc, mark, column);
  } else if (it.flags & MF_CHECKED) {  // a small tick in the check column
    HBRUSH b = gdi::GetSysColorBrush(color);
    int cx = r.left + 5, cy = r.top + r.Height() / 2;
    for (int k = 0; k < 3; ++k) gdi::FillRect(dc, RECT{cx + k, cy + k - 1, cx + k + 1, cy + k + 2}, b);
    for (int k = 0; k < 5; ++k) gdi::FillRect(dc, RECT{cx + 3 + k, cy + 1 - k, cx + 4 + k, cy + 4 - k}, b);
  }
  if (it.flags & MF_BITMAP) {
    SIZE b = ItemBitmapSize(it.bitmap);
    RECT box{r.left + lv.checkWidth + kMargin, r.top, r.left + lv.checkWidth + kMargin + b.cx, r.bottom};
    DrawItemBitmap(dc, it.bitmap, box, sel);
  } else {
    std::string label = it.text;
    std::size_t tab = label.find('\t');
    RECT tr{r.left + lv.checkWidth, r.top, r.right - kMargin - (it.popup ? kArrowWidth : 0), r.bottom};
    gdi::DrawText(dc, label.substr(0, tab), tr, gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
    if (tab != std::string::npos)
      gdi::DrawText(dc, label.substr(tab + 1), tr, gdi::DT_RIGHT | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
  }
  if (it.popup) PaintArrow(dc, r, color);
}

Level* LevelOfWindow(Tracking& t, HWND h) {
  for (Level& lv : t.levels)
    if (lv.window == h) return &lv;
  return nullptr;
}

LRESULT PopupProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, ps);
      Tracking* t = Active();
      if (Level* lv = t ? LevelOfWindow(*t, h) : nullptr; lv && FindMenu(lv->menu)) {
        gdi::HGDIOBJ old = gdi::SelectObject(dc, gdi::GetStockObject(gdi::DEFAULT_GUI_FONT));
        std::size_t n = std::min(lv->rects.size(), FindMenu(lv->menu)->items.size());
        for (std::size_t i = 0; i < n; ++i) PaintItem(dc, *t, *lv, i);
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

void Select(Tracking& t, std::size_t level, int pos) {
  Level& lv = t.levels[level];
  if (pos == lv.selected) return;
  lv.selected = pos;
  if (lv.armed != pos) {
    KillTimer(lv.window, kOpenTimer);
    lv.armed = -1;
  }
  InvalidateRect(lv.window, nullptr, false);
  const Item* it = ItemOf(lv, pos);
  if (!it || !t.notify) return;
  bool system = FindMenu(t.levels.front().menu)->system;
  UINT flags = it->flags | MF_HILITE | (it->popup ? MF_POPUP : 0) | (system ? MF_SYSMENU : 0);
  UINT id = it->popup ? static_cast<UINT>(pos) : it->id;
  SendMessage(t.owner, WM_MENUSELECT, MAKEWPARAM(static_cast<int>(id), static_cast<int>(flags)),
              ToLParam(lv.menu));
}

int Step(const Level& lv, int from, int dir) {
  Menu* menu = FindMenu(lv.menu);
  int n = static_cast<int>(menu->items.size());
  for (int k = 1; k <= n; ++k) {
    int i = ((from < 0 ? (dir > 0 ? -1 : n) : from) + dir * k % n + n) % n;
    if (Selectable(menu->items[static_cast<std::size_t>(i)])) return i;
  }
  return -1;
}

int ItemAt(const Level& lv, POINT client) {
  for (std::size_t i = 0; i < lv.rects.size(); ++i)
    if (lv.rects[i].Contains(client.x, client.y)) return static_cast<int>(i);
  return -1;
}

// Closes the levels from `level` inward, the innermost first.
void CloseFrom(Tracking& t, std::size_t level) {
  while (t.levels.size() > level) {
    HWND w = t.levels.back().window;
    t.levels.pop_back();
    if (IsWindow(w)) DestroyWindow(w);
  }
  if (!t.levels.empty() && IsWindow(t.levels.back().window)) SetCapture(t.levels.back().window);
}

// Makes the window of a new level at a screen point; x and y give its top-left corner.
bool ShowLevel(Tracking& t, HMENU m, int x, int y, UINT align, const RECT* beside) {
  Level lv;
  lv.menu = m;
  Layout(t, lv);
  int w = lv.rects.empty() ? 20 : lv.rects.back().right, h = lv.rects.empty() ? 4 : lv.rects.back().bottom;
  w += 2;  // the one-pixel border
  h += 2;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (beside) {
    // A submenu opens to the right of its parent, or to its left when the screen ends there.
    x = beside->right - 2;
    if (x + w > sw) x = std::max(0, beside->left - w + 2);
  } else if (align & TPM_RIGHTALIGN) {
    x -= w;
  } else if (align & TPM_CENTERALIGN) {
    x -= w / 2;
  }
  // Kept on the screen.
  x = std::clamp(x, 0, std::max(0, sw - w));
  y = std::clamp(y, 0, std::max(0, sh - h));
  lv.window = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPopupClass, "", WS_POPUP | WS_BORDER, x, y, w, h,
                             t.owner, 0, 0, nullptr);
  if (!lv.window) return false;
  HWND win = lv.window;
  t.levels.push_back(std::move(lv));
  ShowWindow(win, SW_SHOWNOACTIVATE);
  SetCapture(win);
  return true;
}

// Opens the submenu of item `pos` of a level (closing anything below that level first); with selectFirst
// its first item is selected, as the keyboard does.
void OpenSubmenu(Tracking& t, std::size_t level, int pos, bool selectFirst) {
  CloseFrom(t, level + 1);
  Level& lv = t.levels[level];
  KillTimer(lv.window, kOpenTimer);
  lv.armed = -1;
  const Item* it = ItemOf(lv, pos);
  if (!it || !Opens(*it)) return;
  HMENU sub = it->popup;
  if (t.notify) {
    bool system = FindMenu(t.levels.front().menu)->system;
    SendMessage(t.owner, WM_INITMENUPOPUP, ToWParam(sub), MAKELPARAM(pos, system ? 1 : 0));
    // The owner may have changed the menus while it was asked.
    if (!IsWindow(t.owner) || !FindMenu(sub) || level >= t.levels.size()) return;
  }
  RECT wr, ir;
  if (!GetWindowRect(t.levels[level].window, wr) || !TrackedItemRect(t.levels[level].menu, pos, ir)) return;
  if (!ShowLevel(t, sub, 0, ir.top - 1, 0, &wr)) return;
  if (selectFirst) Select(t, t.levels.size() - 1, Step(t.levels.back(), -1, 1));
}

void Choose(Tracking& t, std::size_t level, int pos) {
  const Item* it = ItemOf(t.levels[level], pos);
  if (!it || !Selectable(*it) || !Enabled(*it)) return;  // greyed items are shown but not chosen
  if (it->popup) {
    OpenSubmenu(t, level, pos, true);
    return;
  }
  t.chosen = it->id;
  t.done = true;
}

void OnKey(Tracking& t, const MSG& msg) {
  std::size_t d = t.levels.size() - 1;
  Level& lv = t.levels[d];
  switch (msg.wParam) {
    case VK_DOWN: Select(t, d, Step(lv, lv.selected, 1)); break;
    case VK_UP: Select(t, d, Step(lv, lv.selected, -1)); break;
    case VK_RETURN: Choose(t, d, lv.selected); break;
    case VK_RIGHT:
      if (const Item* it = ItemOf(lv, lv.selected); it && Opens(*it)) {
        OpenSubmenu(t, d, lv.selected, true);
      } else if (t.fromBar) {
        t.barMove = 1;
        t.done = true;
      }
      break;
    case VK_LEFT:
      if (d > 0) {
        CloseFrom(t, d);
      } else if (t.fromBar) {
        t.barMove = -1;
        t.done = true;
      }
      break;
    case VK_ESCAPE:
      if (d > 0) CloseFrom(t, d);
      else t.done = true;
      break;
    // Alt ends the menu when it is released alone; held, it makes a letter one of the bar's (OnChar).
    case VK_MENU: t.altAlone = true; return;
    case VK_F10: t.done = true; break;
    default: TranslateMessage(msg); break;
  }
  t.altAlone = false;
}

// The next menu of the bar after the open one whose letter is c (round the bar): Alt+letter where several
// menus of the bar share the letter reaches each in turn, as a letter does with items of a menu. -1 when
// no menu of the bar has it.
int NextBarMenu(const Tracking& t, char c) {
  const Menu* bar = FindMenu(GetMenu(t.owner));
  if (!bar) return -1;
  const int n = static_cast<int>(bar->items.size());
  for (int k = 1; k <= n; ++k) {
    const int i = (t.barPos + k) % n;
    if (Opens(bar->items[static_cast<std::size_t>(i)]) && Mnemonic(bar->items[static_cast<std::size_t>(i)].text) == c)
      return i;
  }
  return -1;
}

void OnChar(Tracking& t, const MSG& msg) {
  std::size_t d = t.levels.size() - 1;
  Menu* menu = FindMenu(t.levels[d].menu);
  char c = static_cast<char>(std::toupper(static_cast<int>(msg.wParam & 0xFF)));
  // Alt+letter in a menu the bar opened goes to the bar: the next of its menus with that letter.
  if (msg.message == WM_SYSCHAR && t.fromBar) {
    if (const int to = NextBarMenu(t, c); to >= 0) {
      if (to != t.barPos) {
        t.barTo = to;
        t.done = true;
      }
      return;
    }
  }
  // A letter that one item has runs it; a letter that several items share only moves the highlight to the
  // next of them (round the menu) and Enter runs the highlighted one, so that no item runs by surprise.
  std::vector<int> hits;
  for (std::size_t i = 0; i < menu->items.size(); ++i)
    if (Selectable(menu->items[i]) && Mnemonic(menu->items[i].text) == c) hits.push_back(static_cast<int>(i));
  if (hits.size() == 1) {
    Select(t, d, hits[0]);
    Choose(t, d, hits[0]);
    return;
  }
  if (hits.size() > 1) {
    const int cur = t.levels[d].selected;
    const auto next = std::find_if(hits.begin(), hits.end(), [cur](int i) { return i > cur; });
    Select(t, d, next == hits.end() ? hits.front() : *next);
    return;
  }
  if (!t.notify) return;
  // Owner-drawn items have no visible text: the owner may know the letter.
  HMENU m = t.levels[d].menu;
  LRESULT r = SendMessage(t.owner, WM_MENUCHAR, MAKEWPARAM(static_cast<int>(msg.wParam), MF_POPUP),
                          ToLParam(m));
  if (d >= t.levels.size() || !(menu = FindMenu(m))) return;
  int pos = LOWORD(static_cast<std::uintptr_t>(r));
  LRESULT code = HIWORD(static_cast<std::uintptr_t>(r));
  if ((code == MNC_EXECUTE || code == MNC_SELECT) && pos < static_cast<int>(menu->items.size())) {
    Select(t, d, pos);
    if (code == MNC_EXECUTE) Choose(t, d, pos);
  } else if (code == MNC_CLOSE) {
    t.done = true;
  }
}

void OnMouse(Tracking& t, const MSG& msg, UINT flags) {
  POINT screen{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
  ClientToScreen(msg.hwnd, screen);
  // The innermost level under the point: submenus lie over their parents.
  int level = -1, at = -1;
  for (int i = static_cast<int>(t.levels.size()) - 1; i >= 0; --i) {
    RECT wr;
    if (!GetWindowRect(t.levels[static_cast<std::size_t>(i)].window, wr) || !wr.Contains(screen.x, screen.y))
      continue;
    level = i;
    POINT p = screen;
    ScreenToClient(t.levels[static_cast<std::size_t>(i)].window, p);
    at = ItemAt(t.levels[static_cast<std::size_t>(i)], p);
    break;
  }
  if (level < 0) {
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN) t.done = true;  // a click elsewhere
    return;
  }
  std::size_t lvIndex = static_cast<std::size_t>(level);
  if (const Item* it = ItemOf(t.levels[lvIndex], at); it && !Selectable(*it)) at = -1;
  const Item* it = ItemOf(t.levels[lvIndex], at);
  bool innermost = lvIndex + 1 == t.levels.size();
  switch (msg.message) {
    case WM_MOUSEMOVE: {
      Level& lv = t.levels[lvIndex];
      if (at == lv.selected) {
        // Back on the item whose submenu is open: that submenu stays, anything below it goes.
        if (!innermost) CloseFrom(t, lvIndex + 2);
        break;
      }
      if (at < 0 && !innermost) break;  // between items of a parent: its open submenu stays
      CloseFrom(t, lvIndex + 1);
      Select(t, lvIndex, at);
      // The owner heard WM_MENUSELECT and may have changed the menu: look again.
      if (lvIndex >= t.levels.size()) break;
      it = ItemOf(t.levels[lvIndex], at);
      if (it && Opens(*it)) {
        Level& again = t.levels[lvIndex];
        again.armed = at;
        SetTimer(again.window, kOpenTimer, kMenuShowDelayMs, nullptr);
      }
      break;
    }
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN:
      if (it && Opens(*it)) {
        if (t.levels[lvIndex].selected != at || innermost) {
          Select(t, lvIndex, at);
          OpenSubmenu(t, lvIndex, at, false);
        }
      }
      break;
    case WM_LBUTTONUP: case WM_RBUTTONUP:
      if (it && !it->popup && (msg.message == WM_LBUTTONUP || (flags & TPM_RIGHTBUTTON))) Choose(t, lvIndex, at);
      break;
    default: break;
  }
}

void OnTimer(Tracking& t, const MSG& msg) {
  KillTimer(msg.hwnd, msg.wParam);
  for (std::size_t i = 0; i < t.levels.size(); ++i) {
    Level& lv = t.levels[i];
    if (lv.window != msg.hwnd) continue;
    int pos = lv.armed;
    lv.armed = -1;
    if (pos >= 0 && pos == lv.selected) OpenSubmenu(t, i, pos, false);
    return;
  }
}

}  // namespace

namespace menu {
bool TrackedItemRect(HMENU m, int pos, RECT& screen) {
  Tracking* t = Active();
  if (!t) return false;
  for (const Level& lv : t->levels) {
    if (lv.menu != m) continue;
    if (pos < 0 || pos >= static_cast<int>(lv.rects.size())) return false;
    RECT r = lv.rects[static_cast<std::size_t>(pos)];
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ClientToScreen(lv.window, a);
    ClientToScreen(lv.window, b);
    screen = RECT{a.x, a.y, b.x, b.y};
    return true;
  }
  return false;
}
}  // namespace menu

HWND ActivePopupMenuWindow() { return Active() && !Active()->levels.empty() ? Active()->levels.back().window : 0; }

std::vector<HWND> ActivePopupMenuWindows() {
  std::vector<HWND> v;
  if (Active())
    for (const Level& lv : Active()->levels) v.push_back(lv.window);
  return v;
}

bool GetActivePopupItemRect(int pos, RECT& out) {
  Tracking* t = Active();
  if (!t || t->levels.empty()) return false;
  const Level& lv = t->levels.back();
  if (pos < 0 || pos >= static_cast<int>(lv.rects.size())) return false;
  out = lv.rects[static_cast<std::size_t>(pos)];
  return true;
}

int TrackPopupMenu(HMENU m, UINT flags, int x, int y, HWND owner) {
  Menu* menu = FindMenu(m);
  if (!menu || !IsWindow(owner) || Active()) return 0;
  // What is typed while the menu is up is the menu's, however its owner answers the notices below.
  detail::InputHold hold;
  RegisterPopupClass();
  bool notify = !(flags & TPM_NONOTIFY);
  bool fromBar = g_fromBar;
  int barPos = g_barPos;
  g_fromBar = false;
  g_barPos = 0;
  g_barMove = 0;
  g_barTo = -1;
  if (notify) {
    SendMessage(owner, WM_ENTERMENULOOP, 1, 0);
    SendMessage(owner, WM_INITMENUPOPUP, ToWParam(m),
                MAKELPARAM(fromBar ? barPos : 0, menu->system ? 1 : 0));
  }
  if (!(menu = FindMenu(m)) || !IsWindow(owner)) return 0;

  Tracking t;
  t.owner = owner;
  t.notify = notify;
  t.fromBar = fromBar;
  t.barPos = barPos;
  // Only the owner's own system menu speaks WM_SYSCOMMAND; another window's (a maximized MDI child's in the
  // frame's bar) gives WM_COMMAND, which the frame passes on to that window.
  auto sys = Menus().system.find(owner);
  t.system = menu->system && sys != Menus().system.end() && sys->second == m;
  Active() = &t;
  // However the loop ends (a script's exception included), no level outlives it.
  auto finish = [&t] {
    HWND capture = GetCapture();
    if (capture && LevelOfWindow(t, capture)) ReleaseCapture();
    CloseFrom(t, 0);
    Active() = nullptr;
  };
  struct Ending {
    decltype(finish)& f;
    ~Ending() { f(); }
  } ending{finish};
  if (!ShowLevel(t, m, x, y, flags, nullptr)) return 0;

  MSG msg;
  while (!t.done && !t.levels.empty() && IsWindow(t.levels.front().window) && IsWindow(owner) && FindMenu(m)) {
    if (!GetMessage(msg, 0, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // A level whose menu went away while the owner was asked something ends the tracking.
    if (std::any_of(t.levels.begin(), t.levels.end(), [](const Level& lv) { return !FindMenu(lv.menu); })) break;
    switch (msg.message) {
      case WM_KEYDOWN: case WM_SYSKEYDOWN: OnKey(t, msg); break;
      case WM_KEYUP: case WM_SYSKEYUP:
        if (msg.wParam == VK_MENU && t.altAlone) t.done = true;
        break;
      case WM_CHAR: case WM_SYSCHAR: OnChar(t, msg); break;
      case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
        OnMouse(t, msg, flags);
        break;
      case WM_TIMER:
        if (msg.wParam == kOpenTimer && LevelOfWindow(t, msg.hwnd)) {
          OnTimer(t, msg);
          break;
        }
        [[fallthrough]];
      default:
        TranslateMessage(msg);
        DispatchMessage(msg);
        break;
    }
  }
  finish();  // before the owner hears the end (again at scope exit: nothing left then)
  g_barMove = t.barMove;
  g_barTo = t.barTo;
  if (IsWindow(owner) && notify) {
    SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessage(owner, WM_EXITMENULOOP, 1, 0);
  }
  UINT chosen = t.chosen;
  if (flags & TPM_RETURNCMD) return static_cast<int>(chosen);
  if (chosen && IsWindow(owner)) {
    if (t.system) PostMessage(owner, WM_SYSCOMMAND, chosen, 0);
    else PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(chosen), 0), 0);
  }
  return chosen != 0;
}

int TrackMenuBar(HWND h, int pos) {
  HMENU bar = GetMenu(h);
  Menu* menu = FindMenu(bar);
  RECT r;
  if (!menu || !BarItemRect(h, pos, r)) return 0;
  detail::InputHold hold;
  // The owner brings the bar's items up to date before any of them is looked at.
  SendMessage(h, WM_INITMENU, ToWParam(bar), 0);
  if (!(menu = FindMenu(bar)) || !IsWindow(h) || pos >= static_cast<int>(menu->items.size())) return 0;
  const Item& it = menu->items[static_cast<std::size_t>(pos)];
  // A disabled item of the bar keeps its submenu shut.
  if (it.popup && !Enabled(it)) return 0;
  if (!it.popup) {  // a command right on the bar
    if (Enabled(it)) PostMessage(h, WM_COMMAND, MAKEWPARAM(static_cast<int>(it.id), 0), 0);
    return Enabled(it);
  }
  // Left and Right move to the neighbouring menu of the bar, as long as the user keeps asking.
  int answer = 0;
  for (int guard = 0; guard < 1000; ++guard) {
    menu->hot = pos;
    DrawMenuBar(h);
    g_fromBar = true;
    g_barPos = pos;
    answer = TrackPopupMenu(menu->items[static_cast<std::size_t>(pos)].popup, TPM_LEFTALIGN, r.left, r.bottom, h);
    g_fromBar = false;
    int move = g_barMove, to = g_barTo;
    g_barMove = 0;
    g_barTo = -1;
    if (!(menu = FindMenu(bar)) || !IsWindow(h)) return answer;
    menu->hot = -1;
    if (to >= 0 && to < static_cast<int>(menu->items.size()) && BarItemRect(h, to, r)) {
      pos = to;
      continue;
    }
    if (!move) break;
    // The next bar item that opens a popup (a disabled one is passed over).
    int n = static_cast<int>(menu->items.size());
    int next = pos;
    for (int k = 1; k <= n; ++k) {
      int i = ((pos + move * k) % n + n) % n;
      if (Opens(menu->items[static_cast<std::size_t>(i)])) {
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
    // Alt or F10 alone: the first menu with a text (a maximized MDI child's icon stands before it).
    if (c == 0) {
      int first = 0;
      if (menu->items.size() > 1 && menu->items[0].bitmap == HBMMENU_SYSTEM) first = 1;
      return TrackMenuBar(h, first), true;
    }
    // Alt+minus: the maximized MDI child's system menu at the left of the bar.
    if (c == '-' && menu->items[0].bitmap == HBMMENU_SYSTEM && menu->items[0].popup) return TrackMenuBar(h, 0), true;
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
