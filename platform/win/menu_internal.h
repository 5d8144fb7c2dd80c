// Inside the menu code: the menu records shared by the item functions and the tracking loop.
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
};

struct Menu {
  bool bar = false;
  bool system = false;
  int hot = -1;  // the bar item shown pressed while its popup is up
  std::vector<Item> items;
};

struct MenuState {
  std::map<HMENU, std::unique_ptr<Menu>> menus;
  std::map<HWND, HMENU> bars;
  std::map<HWND, HMENU> system;
  std::map<HACCEL, std::vector<ACCEL>> accels;
  HMENU next = 0x7000000;
  HACCEL nextAccel = 0x7800000;
};

MenuState& Menus();
Menu* FindMenu(HMENU m);
Item* FindItem(HMENU m, UINT item, UINT flags, Menu** in, int* pos);
std::string VisibleText(const std::string& text);  // '&' marks taken out
char Mnemonic(const std::string& text);             // upper case, 0 when none
bool BarItemRect(HWND h, int pos, RECT& screen);

}  // namespace kv::win::menu
