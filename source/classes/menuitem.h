// Menu items of the system's menus (TMenuItem), and the thin native layer over the menu calls that the
// kit's menu class (stock/menu.h) and the windows use: making menus and items, their states, popup
// tracking, and the painting of owner-drawn items (image column, check mark, text split at a TAB,
// the embossed look of a greyed item).
//
// Item ids come from one counter for the whole run, from 20001, never equal to a live menu handle: the
// item of a submenu is known to the window system by the submenu's handle, so an id that equalled one
// would be taken for that submenu.
// Save() and Load() keep an item's changed properties in the object-save record (objsave.h); nothing in the
// system saves menus.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/controls.h"
#include "platform/win/menu.h"
#include "source/classes/handles.h"

namespace kv::classes {

class TMenu;
class TMenuItem;
using PMenuItem = std::shared_ptr<TMenuItem>;
using PMenu = std::shared_ptr<TMenu>;

class TMenuItem : public std::enable_shared_from_this<TMenuItem> {
 public:
  using BAction = std::function<void(TMenuItem& oItem)>;
  using BWhen = std::function<bool()>;

  std::string cPrompt, cMsg;  // CP949; "&" marks the hot key, a TAB starts the accelerator text
  std::string cVarName;
  int nId = 0, nHelpId = 0;
  BAction bAction;   // the action of a command item
  PMenu oSubMenu;    // the submenu of a popup item (then bAction is not used)
  BWhen bWhen;
  std::string cWebAction;
  bool lActive = true, lBreak = false, lChecked = false, lHelp = false;
  bool lSeparator = false;  // a separator line, not an item (kept so that positions count it)
  std::weak_ptr<TMenu> oMenu;  // the menu that holds the item
  HBITMAP hBitmap{};
  int nVKState = 0, nVirtKey = 0;
  std::shared_ptr<void> Cargo;

  // The class-wide id counter (20000 at start) and its reset for tests.
  static int nInitId;
  static void ResetIds() { nInitId = 20000; }

  // New(cPrompt, cMsg, lChecked, lActive, bAction, cBmpFile, cResName, nVKState, nVirtKey, lHelp, nHelpId,
  // bWhen, lBreak). A bitmap file that exists is read; a resource name wins over the file.
  struct Args {
    std::string cPrompt, cMsg;
    bool lChecked = false, lActive = true;
    BAction bAction;
    PMenu oSubMenu;
    std::string cBmpFile, cResName;
    int nVKState = 0, nVirtKey = 0;
    bool lHelp = false;
    int nHelpId = 0;
    BWhen bWhen;
    bool lBreak = false;
  };
  static PMenuItem New(const Args& a);
  // Binds this object to the item nId of oMenu (default: the item's own menu) and applies the given values;
  // both objects end with the same values. Unset optionals keep what the found item had.
  struct ReDefineArgs {
    std::optional<std::string> cPrompt, cMsg;
    std::optional<bool> lChecked, lActive;
    BAction bAction;
    std::string cBmpFile, cResName;
    PMenu oMenu;
    int nId = 0;
    int nVKState = 0, nVirtKey = 0, nHelpId = 0;
    BWhen bWhen;
  };
  void ReDefine(const ReDefineArgs& a);

  const std::string& cCaption() const { return cPrompt; }
  void cCaption(std::string_view cText) { SetPrompt(cText); }
  void SetCheck(bool lOn);
  void Enable();
  void Disable();
  void HelpTopic() const;
  void End();
  void SetPrompt(std::string_view cText);
  bool Destroy();
  // The object-save record of the properties that differ from a fresh item's (cCaption, cMsg, cVarName,
  // lActive, lBreak, lChecked, nId).
  std::string Save() const;
  // Takes the properties of such a record; false when the text is not a record of this class.
  bool Load(std::string_view cData);
  int PropCount() const { return 7; }
  int EveCount() const { return 2; }
  void Inspect() {}
  void Refresh() {}

  bool IsPopup() const { return oSubMenu != nullptr; }
  // The id the window system knows the item by: the submenu's handle for a popup item.
  UINT_PTR WinId() const;
};

// ---- native menu functions ----
HMENU CREATEMENU();
HMENU CREATEPOPUPMENU();
bool TRACKPOPUP(HMENU hMenu, UINT nFlags, int nRow, int nCol, int nReserved, HWND hWnd);
bool ENABLEMENUITEM(HMENU hMenu, UINT nId, UINT nFlags);
bool CHECKMENUITEM(HMENU hMenu, UINT nId, UINT nFlags);
int GETMITEMCOUNT(HMENU hMenu);
UINT GETMITEMID(HMENU hMenu, int nPos);
HMENU GETSUBMENU(HMENU hMenu, int nPos);
UINT GETMENUSTATE(HMENU hMenu, UINT nId, UINT nFlags);
HMENU GETSYSTEMMENU(HWND hWnd, bool lRevert);
bool DESTROYMENU(HMENU hMenu);
void DRAWMENUBAR(HWND hWnd);
bool SETMENU(HWND hWnd, HMENU hMenu);
bool ISMENU(HMENU h);
bool ISMENU(std::uintptr_t nHandle);  // a number taken as a menu handle
std::string GETMENUSTRING(HMENU hMenu, UINT nId, UINT nFlags);  // at most 199 characters
bool HILITEMENUITEM(HWND hWnd, HMENU hMenu, UINT nId, UINT nFlags);
HMENU LOADMENU(HINSTANCE hInstance, std::string_view cName);
HMENU LOADMENU(HINSTANCE hInstance, int nId);  // a 16-bit resource id
bool APPENDMENU(HMENU hMenu, UINT nFlags, UINT_PTR nId, std::string_view cText);
bool APPENDMENU(HMENU hMenu, UINT nFlags, UINT_PTR nId, HBITMAP hBitmap);
bool MODIFYMENU(HMENU hMenu, UINT nPos, UINT nFlags, UINT_PTR nId, std::string_view cText);
bool MODIFYMENU(HMENU hMenu, UINT nPos, UINT nFlags, UINT_PTR nId, HBITMAP hBitmap);
bool INSERTMENU(HMENU hMenu, UINT nPos, UINT nFlags, UINT_PTR nId, std::string_view cText);
bool REMOVEMENU(HMENU hMenu, UINT nPos, UINT nFlags);
// Paints an owner-drawn item whole (only for the draw-entire and selection actions; a focus action draws
// nothing and answers false).
bool MENUDRAWITEM(win::DRAWITEMSTRUCT* pDrawItem, std::string_view cPrompt, bool lSubmenu, HBITMAP hBitmap);
// Stores the width and the menu-bar height as the item's size.
void MENUMEASUREITEM(win::MEASUREITEMSTRUCT* pMeasureItem, int nWidth);
UINT GETMEAITEM(const win::MEASUREITEMSTRUCT* pMeasureItem);
UINT GETDRAWITEM(const win::DRAWITEMSTRUCT* pDrawItem);
HMENU GETDRAWMENU(const win::DRAWITEMSTRUCT* pDrawItem);

// The disabled look over a rectangle of a context: what is neither button-face nor highlight coloured is
// drawn once in the highlight colour one pixel right and down, then in the shadow colour in place.
void DrawEmbossed(HDC hDC, const RECT& rc);
// The prompt without its "&" marks.
std::string MenuPromptText(std::string_view cPrompt);

}  // namespace kv::classes
