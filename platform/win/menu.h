// Menus and accelerators: menu handles and items (text, separators, popups, owner-drawn), check and grey
// states, the menu bar of a top-level window, the system menu, popup tracking, and accelerator tables.
//
// Tracking runs its own loop, so on the headless backend a test scripts it with keys and clicks from
// headless::OnIdle like any modal loop. While a popup is up the owner hears WM_ENTERMENULOOP,
// WM_INITMENUPOPUP, WM_MEASUREITEM / WM_DRAWITEM for owner-drawn items (CtlType ODT_MENU, hwndItem the menu
// handle, itemID the submenu's handle for a popup item), WM_MENUSELECT on each move, WM_MENUCHAR for a letter
// no item claims, then WM_MENUSELECT(0xFFFF, 0) and WM_EXITMENULOOP; the choice arrives once, as
// WM_COMMAND(id, 0) (WM_SYSCOMMAND for the owner's own system menu).
// Submenus cascade to any depth: Right, Enter, the item's letter, a click, or the mouse resting on a popup
// item for kMenuShowDelayMs opens its submenu (WM_INITMENUPOPUP with the item's position); Left and Esc close
// only the innermost one. Items may show a bitmap instead of text (MF_BITMAP) and their own check-mark
// bitmaps (SetMenuItemBitmaps).
// Not implemented: right-to-left menus, menu columns (MF_MENUBREAK is kept but not laid out), scrolling
// menus taller than the screen, switching bar menus by moving the mouse along the bar while one is open.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/res.h"
#include "platform/win/window.h"

namespace kv::win {

// Item flags (Windows values).
constexpr UINT MF_STRING = 0x0, MF_BYCOMMAND = 0x0, MF_ENABLED = 0x0, MF_UNCHECKED = 0x0, MF_GRAYED = 0x1,
               MF_DISABLED = 0x2, MF_BITMAP = 0x4, MF_CHECKED = 0x8, MF_POPUP = 0x10, MF_MENUBARBREAK = 0x20,
               MF_MENUBREAK = 0x40, MF_HILITE = 0x80, MF_OWNERDRAW = 0x100, MF_BYPOSITION = 0x400,
               MF_SEPARATOR = 0x800, MF_SYSMENU = 0x2000, MF_HELP = 0x4000, MF_MOUSESELECT = 0x8000;
// TrackPopupMenu flags.
constexpr UINT TPM_LEFTALIGN = 0x0, TPM_LEFTBUTTON = 0x0, TPM_RIGHTBUTTON = 0x2, TPM_CENTERALIGN = 0x4,
               TPM_RIGHTALIGN = 0x8, TPM_NONOTIFY = 0x80, TPM_RETURNCMD = 0x100;
// WM_MENUCHAR answers (in the high word).
// Sent to the owner when its menu bar is about to be used (wParam: the bar).
constexpr UINT WM_INITMENU = 0x0116;
constexpr LRESULT MNC_IGNORE = 0, MNC_CLOSE = 1, MNC_EXECUTE = 2, MNC_SELECT = 3;
// Predefined item pictures for MF_BITMAP items, drawn by the menu code (they are not drawing objects): a
// maximized MDI child's system-menu icon and caption buttons in the frame's menu bar.
constexpr HBITMAP HBMMENU_SYSTEM = HBITMAP::FromNumber(1), HBMMENU_MBAR_RESTORE = HBITMAP::FromNumber(2),
                  HBMMENU_MBAR_MINIMIZE = HBITMAP::FromNumber(3), HBMMENU_MBAR_CLOSE = HBITMAP::FromNumber(5),
                  HBMMENU_MBAR_CLOSE_D = HBITMAP::FromNumber(6);
// How long the mouse rests on a popup item before its submenu opens.
constexpr UINT kMenuShowDelayMs = 400;

HMENU CreateMenu();       // a menu bar
HMENU CreatePopupMenu();
bool DestroyMenu(HMENU m);  // its popups too
bool IsMenu(HMENU m);

// With MF_POPUP, idOrPopup is the popup's handle. With MF_OWNERDRAW the text is kept for mnemonics only and
// itemData travels in the measure and draw records.
bool AppendMenu(HMENU m, UINT flags, UINT_PTR idOrPopup, std::string_view text, UINT_PTR itemData = 0);
bool InsertMenu(HMENU m, UINT item, UINT flags, UINT_PTR idOrPopup, std::string_view text, UINT_PTR itemData = 0);
bool ModifyMenu(HMENU m, UINT item, UINT flags, UINT_PTR idOrPopup, std::string_view text, UINT_PTR itemData = 0);
// Bitmap items (MF_BITMAP is implied): the bitmap stands for the text. The menu does not take the bitmap over;
// the caller deletes it after the menu (predefined HBMMENU_* pictures need nothing).
bool AppendMenu(HMENU m, UINT flags, UINT_PTR idOrPopup, HBITMAP bitmap);
bool InsertMenu(HMENU m, UINT item, UINT flags, UINT_PTR idOrPopup, HBITMAP bitmap);
bool ModifyMenu(HMENU m, UINT item, UINT flags, UINT_PTR idOrPopup, HBITMAP bitmap);
// The bitmaps shown in the check column instead of the check mark (checked) and of nothing (unchecked);
// 0 for either gives back the default. Not taken over, as above.
bool SetMenuItemBitmaps(HMENU m, UINT item, UINT flags, HBITMAP unchecked, HBITMAP checked);
// The size a check bitmap should have: width in the low word, height in the high word.
DWORD GetMenuCheckMarkDimensions();
bool DeleteMenu(HMENU m, UINT item, UINT flags);  // destroys a popup it removes
bool RemoveMenu(HMENU m, UINT item, UINT flags);  // leaves the popup alive
int GetMenuItemCount(HMENU m);                    // -1 for a bad handle
UINT GetMenuItemID(HMENU m, int pos);             // 0xFFFFFFFF for a popup or a bad position
HMENU GetSubMenu(HMENU m, int pos);
// The flags of an item (with the popup's item count in the high byte for popups); 0xFFFFFFFF when missing.
UINT GetMenuState(HMENU m, UINT item, UINT flags);
// The text, cut to maxCount - 1 bytes; answers the bytes given, 0 when missing.
int GetMenuString(HMENU m, UINT item, std::string& out, int maxCount, UINT flags);
UINT_PTR GetMenuItemData(HMENU m, UINT item, UINT flags);
// The previous check or enable state, 0xFFFFFFFF when the item is missing.
DWORD CheckMenuItem(HMENU m, UINT item, UINT flags);
DWORD EnableMenuItem(HMENU m, UINT item, UINT flags);
bool HiliteMenuItem(HWND h, HMENU m, UINT item, UINT flags);

// Menus from the resource file (module 0: the current one); 0 when the name is missing. Item bitmaps the
// resource names are loaded with the menu and deleted by DestroyMenu.
HMENU LoadMenu(HINSTANCE module, std::string_view name);
HMENU LoadMenuIndirect(const std::vector<MenuTemplateItem>& items);

// The menu bar of a top-level window; the frame is laid out again.
bool SetMenu(HWND h, HMENU m);
HMENU GetMenu(HWND h);
bool DrawMenuBar(HWND h);
// The bar item at a screen point, -1 when none.
int MenuBarItemFromPoint(HWND h, POINT screen);
// Opens the popup of a bar item (as a click on it or Alt+its letter does); Left and Right then move to the
// neighbouring menus of the bar. Answers what TrackPopupMenu does.
int TrackMenuBar(HWND h, int pos);

// The window's system menu (restore, move, size, minimize, maximize, close); revert drops changes.
HMENU GetSystemMenu(HWND h, bool revert);

// Shows a popup at a screen point and runs the menu loop. Answers the chosen id with TPM_RETURNCMD (0 for
// none), else whether something was chosen (the command is then posted to the owner).
int TrackPopupMenu(HMENU m, UINT flags, int x, int y, HWND owner);
// The window of the innermost popup being tracked (class "#32768"), 0 when none is up: for pictures and
// scripts. ActivePopupMenuWindows lists every open level, the outermost first.
HWND ActivePopupMenuWindow();
std::vector<HWND> ActivePopupMenuWindows();
// The rectangle of an item of the innermost popup being tracked, in that window's client coordinates.
bool GetActivePopupItemRect(int pos, RECT& out);
// The screen rectangle of an item of h's menu bar (m its bar) or of an open popup m; false otherwise.
bool GetMenuItemRect(HWND h, HMENU m, UINT pos, RECT& out);

// The default handling a frame window gives menu messages its procedure leaves alone: a click on the bar,
// Alt / F10 and Alt+letter (WM_SYSCOMMAND SC_KEYMENU). True when the message was taken.
bool DefMenuMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& result);

// ---- accelerators ----
constexpr std::uint8_t FVIRTKEY = 0x1, FNOINVERT = 0x2, FSHIFT = 0x4, FCONTROL = 0x8, FALT = 0x10;
struct ACCEL {
  std::uint8_t fVirt = 0;
  std::uint16_t key = 0;  // a virtual key with FVIRTKEY, else a character
  std::uint16_t cmd = 0;
};
using HACCEL = std::uintptr_t;
HACCEL CreateAcceleratorTable(const std::vector<ACCEL>& entries);
bool DestroyAcceleratorTable(HACCEL a);
// A key matching an entry becomes WM_COMMAND(MAKEWPARAM(cmd, 1), 0) sent to h; true when it did.
bool TranslateAccelerator(HWND h, HACCEL a, const MSG& m);

}  // namespace kv::win
