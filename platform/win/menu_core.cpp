// Menu handles and items (text, bitmap and owner-drawn), resource menus, the system menu, the menu bar's
// layout and painting, and accelerator tables.
#include <algorithm>
#include <map>
#include <memory>

#include "platform/win/internal.h"
#include "platform/win/menu.h"
#include "platform/win/menu_internal.h"

namespace kv::win {

namespace menu {

// The state is allocated on first use and never deleted, so it stays reachable from any later
// call, however late.
MenuState& Menus() {
  static auto* s = new MenuState;
  return *s;
}

// Every entry point looks menus up here, so a destroyed or never-made handle reads as missing
// rather than dangling. The pointer is good only until that handle is erased from the map.
Menu* FindMenu(HMENU m) {
  auto& all = Menus().menus;
  auto it = all.find(m);
  return it == all.end() ? nullptr : it->second.get();
}

// An item by command id (searching popups too) or by position; the menu that holds it comes back in `in`.
Item* FindItem(HMENU m, UINT item, UINT flags, Menu** in, int* posOut) {
  // By position, only this menu is searched, never its popups. By command, the search is
  // depth-first and the first match wins, so a duplicated id deeper down or further on is
  // shadowed.
  Menu* menu = FindMenu(m);
  if (!menu) return nullptr;
  if (flags & MF_BYPOSITION) {
    // item is unsigned, so 0xFFFFFFFF fails here like any other position past the end.
    if (item >= menu->items.size()) return nullptr;
    if (in) *in = menu;
    if (posOut) *posOut = static_cast<int>(item);
    return &menu->items[item];
  }
  for (std::size_t i = 0; i < menu->items.size(); ++i) {
    Item& it = menu->items[i];
    if (it.popup) {
      // A popup item's command id is its popup's handle.
      if (static_cast<UINT>(it.popup.Number()) == item) {
        if (in) *in = menu;
        if (posOut) *posOut = static_cast<int>(i);
        return &it;
      }
      // The outputs are written only on a match, so a fruitless search of a submenu leaves them as
      // they were.
      if (Item* found = FindItem(it.popup, item, flags, in, posOut)) return found;
      continue;
    }
    // Separators are skipped so that their id (0 as built by GetSystemMenu) never answers a search
    // for command 0.
    if (!(it.flags & MF_SEPARATOR) && it.id == item) {
      if (in) *in = menu;
      if (posOut) *posOut = static_cast<int>(i);
      return &it;
    }
  }
  return nullptr;
}

// Strips mnemonic markers: "&&" becomes "&" and a lone "&" is dropped, so "Save &As && Quit" shows
// as "Save As & Quit". A trailing "&" is dropped too.
std::string VisibleText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&';
      else continue;
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

// Answers the upper-cased character after the first single "&", or 0 when there is none.
// "Mi&nimize" gives 'N', while "A&&B" and a trailing "&" give 0. A byte of 0x80 or above also
// skips the byte after it, so an "&" in that position is never taken.
char Mnemonic(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) {
      ++i;
      continue;
    }
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

namespace {

// Handle numbers only grow, four apart, so a destroyed handle is never handed out again and stays
// missing. The bar flag is the only difference between CreateMenu and CreatePopupMenu.
HMENU NewMenu(bool bar) {
  MenuState& s = Menus();
  HMENU h = HandleFrom<HMENU>(s.next);
  s.next += 4;
  auto m = std::make_unique<Menu>();
  m->bar = bar;
  s.menus[h] = std::move(m);
  return h;
}

// Addressing, popup and bitmap bits are not stored. Whether an item is a popup is told by popup
// being set, and bitmap callers add MF_BITMAP back. out is reset even on failure, which also
// clears its check bitmaps, so ModifyMenu copies them over afterwards. This fails only when
// MF_POPUP names no live menu.
bool MakeItem(UINT flags, UINT_PTR idOrPopup, std::string_view text, UINT_PTR data, Item& out) {
  out = Item{};
  out.flags = flags & ~(MF_BYPOSITION | MF_POPUP | MF_BITMAP);
  out.text = std::string(text);
  out.data = data;
  if (flags & MF_POPUP) {
    if (!FindMenu(HandleFrom<HMENU>(idOrPopup))) return false;
    out.popup = HandleFrom<HMENU>(idOrPopup);
  } else {
    out.id = static_cast<UINT>(idOrPopup);
  }
  return true;
}

// Text items get 8 pixels on each side of their visible text, so text 40 wide takes 56. Bitmap
// items take the picture's width plus 4.
int BarItemWidth(HDC dc, const Item& it) {
  if (it.flags & MF_BITMAP) return ItemBitmapSize(it.bitmap).cx + 4;
  SIZE sz{0, 0};
  gdi::GetTextExtentPoint32(dc, VisibleText(it.text), sz);
  return sz.cx + 16;
}

// The bar's items laid out from the left edge of the bar.
std::vector<RECT> BarLayout(HWND h, HMENU m, const RECT& bar) {
  // Measuring uses the same stock font that PaintMenuBar selects, so hit tests and painting agree.
  // Items are packed left to right with no wrapping, and an overlong bar simply runs past
  // bar.right.
  std::vector<RECT> out;
  Menu* menu = FindMenu(m);
  if (!menu) return out;
  HDC dc = GetDC(0);
  gdi::HGDIOBJ old = gdi::SelectObject(dc, gdi::GetStockObject(gdi::DEFAULT_GUI_FONT));
  int x = bar.left;
  // help equal to the item count means none has been seen yet, so only the first MF_HELP item
  // counts.
  std::size_t help = menu->items.size();
  for (std::size_t i = 0; i < menu->items.size(); ++i) {
    const Item& it = menu->items[i];
    if ((it.flags & MF_HELP) && help == menu->items.size()) help = i;
    int w = BarItemWidth(dc, it);
    out.push_back(RECT{x, bar.top, x + w, bar.bottom});
    x += w;
  }
  // MF_HELP puts its item and those after it against the right end of the bar.
  if (help < out.size()) {
    // With bar.right at 600 and the last item ending at 400, the help item and everything after it
    // move 200 to the right. When the items already overflow, the shift is not positive and
    // nothing moves.
    int shift = bar.right - out.back().right;
    if (shift > 0)
      for (std::size_t i = help; i < out.size(); ++i) {
        out[i].left += shift;
        out[i].right += shift;
      }
  }
  gdi::SelectObject(dc, old);
  ReleaseDC(0, dc);
  return out;
}

// The second argument is ignored. A window whose menu handle has died gets no bar height.
int MenuBarHeight(HWND h, int) { return FindMenu(GetMenu(h)) ? GetSystemMetrics(SM_CYMENU) : 0; }

void PaintMenuBar(HWND h, HDC dc, const RECT& bar) {
  // The whole strip is filled first, so a window with a dead menu still gets a clean bar.
  gdi::FillRect(dc, bar, gdi::GetSysColorBrush(gdi::COLOR_MENU));
  HMENU m = GetMenu(h);
  Menu* menu = FindMenu(m);
  if (!menu) return;
  std::vector<RECT> rects = BarLayout(h, m, bar);
  gdi::HGDIOBJ old = gdi::SelectObject(dc, gdi::GetStockObject(gdi::DEFAULT_GUI_FONT));
  gdi::SetBkMode(dc, gdi::TRANSPARENT);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const Item& it = menu->items[i];
    RECT r = rects[i];
    bool hot = static_cast<int>(i) == menu->hot;
    if (hot) gdi::FillRect(dc, r, gdi::GetSysColorBrush(gdi::COLOR_HIGHLIGHT));
    if (it.flags & MF_BITMAP) {
      DrawItemBitmap(dc, it.bitmap, r, hot);
      continue;
    }
    // Greyed or disabled text stays grey even on the hot item. The hot item's background is still
    // highlighted.
    gdi::SetTextColor(dc, gdi::GetSysColor(it.flags & (MF_GRAYED | MF_DISABLED) ? gdi::COLOR_GRAYTEXT
                                           : hot                                 ? gdi::COLOR_HIGHLIGHTTEXT
                                                                                 : gdi::COLOR_MENUTEXT));
    gdi::DrawText(dc, it.text, r, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
  }
  gdi::SelectObject(dc, old);
}

void InstallBarHooks() {
  // The current hooks are copied so that other hooks survive. Returning early when they are
  // already in place keeps repeated SetMenu calls from reinstalling them.
  NonClientHooks hooks = detail::S().ncHooks;  // keep the scroll-bar painter another layer installed
  if (hooks.menuBarHeight == MenuBarHeight) return;
  hooks.menuBarHeight = MenuBarHeight;
  hooks.paintMenuBar = PaintMenuBar;
  SetNonClientHooks(hooks);
}

}  // namespace

// The bar is rebuilt from the client origin as a strip of SM_CYMENU height directly above the
// client area. For a client origin of (108, 150) with a height of 20, the strip runs from y 130 to
// y 150, and a client edge lifts it by 2 more. Each call lays the whole bar out again.
bool BarItemRect(HWND h, int pos, RECT& screen) {
  HMENU m = GetMenu(h);
  RECT wr;
  if (!FindMenu(m) || !GetWindowRect(h, wr)) return false;
  // The bar sits right above the client area, the frame's width in from the window's left edge.
  RECT cr;
  GetClientRect(h, cr);
  POINT origin{0, 0};
  ClientToScreen(h, origin);
  int barH = GetSystemMetrics(SM_CYMENU);
  RECT bar{origin.x, origin.y - barH, origin.x + cr.Width(), origin.y};
  if (GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) {
    bar.top -= 2;
    bar.bottom -= 2;
  }
  std::vector<RECT> rects = BarLayout(h, m, bar);
  if (pos < 0 || pos >= static_cast<int>(rects.size())) return false;
  screen = rects[static_cast<std::size_t>(pos)];
  return true;
}

}  // namespace menu

using namespace menu;

HMENU CreateMenu() { return NewMenu(true); }
HMENU CreatePopupMenu() { return NewMenu(false); }

bool IsMenu(HMENU m) { return FindMenu(m) != nullptr; }

// Popups are collected before the erase frees the items. Erasing before recursing means that a
// menu reached again through a shared popup already reads as missing, so the recursion ends. Bar
// entries naming the menu are dropped. GetMenu and GetSystemMenu already treat the dead handle as
// gone.
bool DestroyMenu(HMENU m) {
  Menu* menu = FindMenu(m);
  if (!menu) return false;
  std::vector<HMENU> popups;
  for (const Item& it : menu->items)
    if (it.popup) popups.push_back(it.popup);
  for (HBITMAP b : menu->owned) gdi::DeleteObject(b);
  Menus().menus.erase(m);
  for (HMENU p : popups) DestroyMenu(p);
  for (auto it = Menus().bars.begin(); it != Menus().bars.end();)
    it = it->second == m ? Menus().bars.erase(it) : std::next(it);
  return true;
}

bool AppendMenu(HMENU m, UINT flags, UINT_PTR idOrPopup, std::string_view text, UINT_PTR itemData) {
  Menu* menu = FindMenu(m);
  Item it;
  if (!menu || !MakeItem(flags, idOrPopup, text, itemData, it)) return false;
  menu->items.push_back(std::move(it));
  return true;
}

// By command, the new item goes right before the found one and inside whichever menu holds it,
// which may be a submenu. A popup's handle number also counts as a command here.
bool InsertMenu(HMENU m, UINT item, UINT flags, UINT_PTR idOrPopup, std::string_view text, UINT_PTR itemData) {
  Menu* menu = FindMenu(m);
  Item it;
  if (!menu || !MakeItem(flags, idOrPopup, text, itemData, it)) return false;
  if (flags & MF_BYPOSITION) {
    // Past the end (0xFFFFFFFF included) appends, as Windows does.
    std::size_t pos = std::min<std::size_t>(item, menu->items.size());
    menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(pos), std::move(it));
    return true;
  }
  Menu* in = nullptr;
  int pos = 0;
  if (!FindItem(m, item, MF_BYCOMMAND, &in, &pos)) return false;
  in->items.insert(in->items.begin() + pos, std::move(it));
  return true;
}

bool ModifyMenu(HMENU m, UINT item, UINT flags, UINT_PTR idOrPopup, std::string_view text, UINT_PTR itemData) {
  // Only MF_BYPOSITION of the flags decides the lookup. The whole item is replaced except its
  // check bitmaps. A popup it held is detached from the item but not destroyed.
  Item* it = FindItem(m, item, flags & MF_BYPOSITION, nullptr, nullptr);
  Item fresh;
  if (!it || !MakeItem(flags, idOrPopup, text, itemData, fresh)) return false;
  fresh.checkedBmp = it->checkedBmp;
  fresh.uncheckedBmp = it->uncheckedBmp;
  *it = std::move(fresh);
  return true;
}

namespace {
// MF_BITMAP items: the item made as a text item, then given its picture.
Item BitmapItem(UINT flags, UINT_PTR idOrPopup, HBITMAP bitmap, bool& ok) {
  Item it;
  ok = MakeItem(flags, idOrPopup, "", 0, it);
  it.flags |= MF_BITMAP;
  it.bitmap = bitmap;
  return it;
}
}  // namespace

bool AppendMenu(HMENU m, UINT flags, UINT_PTR idOrPopup, HBITMAP bitmap) {
  // This relies on a successful append leaving the new item last in m.
  if (!AppendMenu(m, flags & ~MF_BITMAP, idOrPopup, "")) return false;
  Item& it = FindMenu(m)->items.back();
  it.flags |= MF_BITMAP;
  it.bitmap = bitmap;
  return true;
}

// The item is placed as in the text overload, including the clamping of positions past the end.
bool InsertMenu(HMENU m, UINT item, UINT flags, UINT_PTR idOrPopup, HBITMAP bitmap) {
  Menu* menu = FindMenu(m);
  bool ok = false;
  Item it = BitmapItem(flags, idOrPopup, bitmap, ok);
  if (!menu || !ok) return false;
  Menu* in = menu;
  std::size_t pos = 0;
  if (flags & MF_BYPOSITION) {
    pos = std::min<std::size_t>(item, menu->items.size());
  } else {
    int p = 0;
    if (!FindItem(m, item, MF_BYCOMMAND, &in, &p)) return false;
    pos = static_cast<std::size_t>(p);
  }
  in->items.insert(in->items.begin() + static_cast<std::ptrdiff_t>(pos), std::move(it));
  return true;
}

bool ModifyMenu(HMENU m, UINT item, UINT flags, UINT_PTR idOrPopup, HBITMAP bitmap) {
  Item* it = FindItem(m, item, flags & MF_BYPOSITION, nullptr, nullptr);
  bool ok = false;
  Item fresh = BitmapItem(flags, idOrPopup, bitmap, ok);
  if (!it || !ok) return false;
  fresh.checkedBmp = it->checkedBmp;
  fresh.uncheckedBmp = it->uncheckedBmp;
  *it = std::move(fresh);
  return true;
}

// Either bitmap may be 0, which puts back the default for that state. Nothing is copied or taken
// over.
bool SetMenuItemBitmaps(HMENU m, UINT item, UINT flags, HBITMAP unchecked, HBITMAP checked) {
  Item* it = FindItem(m, item, flags & MF_BYPOSITION, nullptr, nullptr);
  if (!it) return false;
  it->uncheckedBmp = unchecked;
  it->checkedBmp = checked;
  return true;
}

// Width goes in the low word and height in the high word, both 13.
DWORD GetMenuCheckMarkDimensions() { return static_cast<DWORD>(MAKELPARAM(13, 13)); }

namespace {
bool Remove(HMENU m, UINT item, UINT flags, bool destroyPopup) {
  Menu* in = nullptr;
  int pos = 0;
  // The popup is read before the erase, because the erase leaves it pointing at a different item.
  // By command, this can remove an item from a submenu.
  Item* it = FindItem(m, item, flags & MF_BYPOSITION, &in, &pos);
  if (!it) return false;
  HMENU popup = it->popup;
  in->items.erase(in->items.begin() + pos);
  if (destroyPopup && popup) DestroyMenu(popup);
  return true;
}
}  // namespace

bool DeleteMenu(HMENU m, UINT item, UINT flags) { return Remove(m, item, flags, true); }
bool RemoveMenu(HMENU m, UINT item, UINT flags) { return Remove(m, item, flags, false); }

int GetMenuItemCount(HMENU m) {
  Menu* menu = FindMenu(m);
  return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU m, int pos) {
  Menu* menu = FindMenu(m);
  // Separators are not filtered out, so a separator answers its stored id.
  if (!menu || pos < 0 || pos >= static_cast<int>(menu->items.size())) return 0xFFFFFFFF;
  const Item& it = menu->items[static_cast<std::size_t>(pos)];
  return it.popup ? 0xFFFFFFFF : it.id;
}

HMENU GetSubMenu(HMENU m, int pos) {
  Menu* menu = FindMenu(m);
  if (!menu || pos < 0 || pos >= static_cast<int>(menu->items.size())) return 0;
  return menu->items[static_cast<std::size_t>(pos)].popup;
}

UINT GetMenuState(HMENU m, UINT item, UINT flags) {
  Item* it = FindItem(m, item, flags & MF_BYPOSITION, nullptr, nullptr);
  if (!it) return 0xFFFFFFFF;
  // Popups report their item count above the low byte, plus MF_POPUP. A greyed popup of 5 items
  // answers 0x511. Other items answer their stored flags whole, MF_BITMAP included.
  if (it->popup) return (static_cast<UINT>(GetMenuItemCount(it->popup)) << 8) | (it->flags & 0xFF) | MF_POPUP;
  return it->flags;
}

int GetMenuString(HMENU m, UINT item, std::string& out, int maxCount, UINT flags) {
  out.clear();
  Item* it = FindItem(m, item, flags & MF_BYPOSITION, nullptr, nullptr);
  if (!it || maxCount <= 0) return 0;
  // The raw text comes back, "&" markers and tab included, so "&Close\tAlt+F4" with maxCount 4
  // gives "&Cl" and answers 3. A maxCount of 1 answers 0, the same as a missing item.
  out = it->text.substr(0, static_cast<std::size_t>(maxCount - 1));
  return static_cast<int>(out.size());
}

UINT_PTR GetMenuItemData(HMENU m, UINT item, UINT flags) {
  Item* it = FindItem(m, item, flags & MF_BYPOSITION, nullptr, nullptr);
  return it ? it->data : 0;
}

DWORD CheckMenuItem(HMENU m, UINT item, UINT flags) {
  Item* it = FindItem(m, item, flags & MF_BYPOSITION, nullptr, nullptr);
  if (!it) return 0xFFFFFFFF;
  // The old state comes back as 0 or MF_CHECKED (8). Only the MF_CHECKED bit of flags is used,
  // since MF_UNCHECKED is 0. Nothing is redrawn here.
  DWORD old = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

DWORD EnableMenuItem(HMENU m, UINT item, UINT flags) {
  Item* it = FindItem(m, item, flags & MF_BYPOSITION, nullptr, nullptr);
  if (!it) return 0xFFFFFFFF;
  // Grey and disabled are set together from flags, so passing MF_ENABLED (0) clears both.
  DWORD old = it->flags & (MF_GRAYED | MF_DISABLED);
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

bool HiliteMenuItem(HWND h, HMENU m, UINT item, UINT flags) {
  Item* it = FindItem(m, item, flags & MF_BYPOSITION, nullptr, nullptr);
  if (!it) return false;
  it->flags = (it->flags & ~MF_HILITE) | (flags & MF_HILITE);
  // The bar is repainted only when m is h's current bar.
  if (GetMenu(h) == m) DrawMenuBar(h);
  return true;
}

namespace {
// Items naming a bitmap resource show that bitmap; one that cannot be loaded leaves its item showing the
// text (empty) rather than failing the whole menu.
HMENU LoadMenuFrom(HINSTANCE module, const std::vector<MenuTemplateItem>& items) {
  // The top level is made as a bar. Submenus are loaded the same way and then turned into popups.
  // Bitmaps loaded here are owned by the menu holding the item and are deleted by DestroyMenu.
  HMENU m = CreateMenu();
  for (const MenuTemplateItem& t : items) {
    UINT_PTR idOrPopup = t.id;
    if (t.flags & MF_POPUP) {
      HMENU sub = LoadMenuFrom(module, t.items);
      FindMenu(sub)->bar = false;
      idOrPopup = ToWParam(sub);
    }
    HBITMAP bmp = t.bitmap.empty() ? 0 : LoadResBitmap(module, t.bitmap);
    if (bmp) {
      AppendMenu(m, t.flags | MF_BITMAP, idOrPopup, bmp);
      FindMenu(m)->owned.push_back(bmp);
    } else {
      AppendMenu(m, t.flags & ~MF_BITMAP, idOrPopup, t.text);
    }
  }
  return m;
}
}  // namespace

// Module 0 means bitmap names are looked up in the current module.
HMENU LoadMenuIndirect(const std::vector<MenuTemplateItem>& items) { return LoadMenuFrom(0, items); }

HMENU LoadMenu(HINSTANCE module, std::string_view name) {
  const std::vector<MenuTemplateItem>* t = FindMenuTemplate(module, name);
  return t ? LoadMenuFrom(module, *t) : 0;
}

// Child windows and dead handles are refused, and m equal to 0 removes the bar. The hooks go in
// before the frame change, so the new frame layout already counts the bar's height. bars mirrors
// w->menu so that DestroyMenu can drop the link.
bool SetMenu(HWND h, HMENU m) {
  detail::Window* w = detail::Find(h);
  if (!w || (w->style & WS_CHILD) || (m && !FindMenu(m))) return false;
  InstallBarHooks();
  w->menu = m;
  if (m) Menus().bars[h] = m;
  else Menus().bars.erase(h);
  SetWindowPos(h, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return true;
}

HMENU GetMenu(HWND h) {
  detail::Window* w = detail::Find(h);
  if (!w || (w->style & WS_CHILD)) return 0;
  // w->menu keeps a destroyed handle, so the lookup is what makes this answer 0 afterwards.
  return FindMenu(w->menu) ? w->menu : 0;
}

bool DrawMenuBar(HWND h) {
  if (!GetMenu(h)) return false;
  // Marking the frame dirty makes the redraw cover the non-client bar and not only the client
  // area.
  if (detail::Window* w = detail::Find(h)) w->frameDirty = true;
  return RedrawWindow(h);
}

bool GetMenuItemRect(HWND h, HMENU m, UINT pos, RECT& out) {
  if (m && GetMenu(h) == m) return BarItemRect(h, static_cast<int>(pos), out);
  // Any handle other than h's bar is taken to be an open popup.
  return TrackedItemRect(m, static_cast<int>(pos), out);
}

int MenuBarItemFromPoint(HWND h, POINT screen) {
  // With no menu the count is -1, so the loop never runs and the answer is -1. Where rectangles
  // overlap, the first item wins.
  int n = GetMenuItemCount(GetMenu(h));
  for (int i = 0; i < n; ++i) {
    RECT r;
    if (BarItemRect(h, i, r) && r.Contains(screen.x, screen.y)) return i;
  }
  return -1;
}

// Each window gets its own copy, built on first request. revert destroys that copy and answers 0,
// and the next call builds a fresh one. A copy destroyed by other means is also rebuilt.
HMENU GetSystemMenu(HWND h, bool revert) {
  if (!IsWindow(h)) return 0;
  MenuState& s = Menus();
  auto it = s.system.find(h);
  if (it != s.system.end() && (revert || !FindMenu(it->second))) {
    DestroyMenu(it->second);
    s.system.erase(it);
    it = s.system.end();
  }
  if (revert) return 0;
  if (it != s.system.end()) return it->second;
  HMENU m = CreatePopupMenu();
  FindMenu(m)->system = true;
  AppendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
  AppendMenu(m, MF_STRING, SC_SIZE, "&Size");
  AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenu(m, MF_SEPARATOR, 0, "");
  AppendMenu(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  s.system[h] = m;
  return m;
}

// ---- accelerators ----

HACCEL CreateAcceleratorTable(const std::vector<ACCEL>& entries) {
  // Handles come from a separate counter, also four apart. The entries are copied, and an empty
  // list is allowed.
  MenuState& s = Menus();
  HACCEL h = s.nextAccel;
  s.nextAccel += 4;
  s.accels[h] = entries;
  return h;
}

bool DestroyAcceleratorTable(HACCEL a) { return Menus().accels.erase(a) != 0; }

bool TranslateAccelerator(HWND h, HACCEL a, const MSG& m) {
  auto it = Menus().accels.find(a);
  if (it == Menus().accels.end() || !IsWindow(h)) return false;
  bool keyDown = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
  bool chr = m.message == WM_CHAR || m.message == WM_SYSCHAR;
  if (!keyDown && !chr) return false;
  // GetKeyState is negative while a key is down, and the result becomes the modifier set compared
  // against each entry.
  std::uint8_t mods = (GetKeyState(VK_SHIFT) < 0 ? FSHIFT : 0) | (GetKeyState(VK_CONTROL) < 0 ? FCONTROL : 0) |
                      (GetKeyState(VK_MENU) < 0 ? FALT : 0);
  for (const ACCEL& e : it->second) {
    bool virt = (e.fVirt & FVIRTKEY) != 0;
    // Virtual-key entries answer only key-down messages and character entries only character
    // messages. wParam must equal key exactly, and the first matching entry wins.
    if (virt != keyDown || e.key != m.wParam) continue;
    // Character entries match the character itself; only Alt is part of them.
    std::uint8_t want = e.fVirt & (virt ? (FSHIFT | FCONTROL | FALT) : FALT);
    std::uint8_t have = virt ? mods : (mods & FALT);
    if (want != have) continue;
    SendMessage(h, WM_COMMAND, MAKEWPARAM(e.cmd, 1), 0);
    return true;
  }
  return false;
}

}  // namespace kv::win
