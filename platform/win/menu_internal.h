// Inside the menu code: the menu records shared by the item functions, the item pictures and the tracking loop.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/menu.h"

namespace kv::win::menu {

struct Item {
  UINT flags = 0;  // MF_* without MF_POPUP / MF_BYPOSITION
  UINT id = 0;
  HMENU popup = 0;
  std::string text;  // CP949, '&' marks the mnemonic, '\t' starts the accelerator text
  UINT_PTR data = 0;
  HBITMAP bitmap = 0;        // with MF_BITMAP: the picture shown instead of the text (may be predefined)
  HBITMAP checkedBmp = 0;    // SetMenuItemBitmaps: shown in the check column when checked
  HBITMAP uncheckedBmp = 0;  // ... and when not checked
};

struct Menu {
  bool bar = false;
  bool system = false;
  int hot = -1;  // the bar item shown pressed while its popup is up
  std::vector<Item> items;
  std::vector<HBITMAP> owned;  // bitmaps a resource menu loaded for its items, deleted with the menu
};

struct MenuState {
  std::map<HMENU, std::unique_ptr<Menu>> menus;
  std::map<HWND, HMENU> bars;
  std::map<HWND, HMENU> system;
  std::map<HACCEL, std::vector<ACCEL>> accels;
  std::uintptr_t next = 0x7000000;
  HACCEL nextAccel = 0x7800000;
};

MenuState& Menus();
Menu* FindMenu(HMENU m);
Item* FindItem(HMENU m, UINT item, UINT flags, Menu** in, int* pos);
std::string VisibleText(const std::string& text);  // '&' marks taken out
char Mnemonic(const std::string& text);             // upper case, 0 when none
bool BarItemRect(HWND h, int pos, RECT& screen);
// The item's rectangle in a popup being tracked, in screen coordinates (menu_track.cpp).
bool TrackedItemRect(HMENU m, int pos, RECT& screen);

// ---- item pictures (menu_bitmap.cpp) ----
bool IsPredefinedBitmap(HBITMAP b);  // HBMMENU_*: drawn here, not a drawing object
SIZE ItemBitmapSize(HBITMAP b);
// An item's picture in `box` (centred); selected pictures are drawn inverted, as Windows shows them.
void DrawItemBitmap(HDC dc, HBITMAP b, const RECT& box, bool selected);
// A check-column bitmap: monochrome ones take the DC's text and background colours.
void DrawCheckBitmap(HDC dc, HBITMAP b, const RECT& column);

}  // namespace kv::win::menu
