// The GUI kit's menu class: a menu bar, a popup menu or a window's system menu holding TMenuItem objects.
// A menu answers the command of one of its items, re-evaluates its items' bWhen before it opens, shows
// itself as a popup, and gives its window the accelerator table of its items' keys. Items of popups and
// submenus are owner-drawn (painted by the owning window, menuitem.h); items of a bar or a system menu are
// the window system's own.
//
// The builders make menus the way the kit's menu statements do:
//   MENUBEGIN(lPopup) / MENUADDITEM(...) / MENUBEGIN() for a submenu of the last item / MENUEND() ... MENUEND().
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/menu.h"
#include "source/classes/handles.h"
#include "source/classes/menuitem.h"

namespace kv::classes {

class TWindow;

class TMenu : public std::enable_shared_from_this<TMenu> {
 public:
  HMENU hMenu{};
  std::vector<PMenuItem> aItems;
  std::map<int, std::function<void()>> aActions;  // bare command ids of a menu built without items
  bool lPopup = false;   // a stand-alone popup (context menu)
  bool lBar = false;     // a window's menu bar
  bool lSysMenu = false; // a window's system menu
  int nHelpId = 0;
  std::weak_ptr<TWindow> oWnd;
  win::HACCEL hAccel = 0;

  TMenu() = default;
  virtual ~TMenu();
  TMenu(const TMenu&) = delete;
  TMenu& operator=(const TMenu&) = delete;

  // A menu bar (lPopup false) or a popup menu.
  static PMenu New(bool lPopup = false, const std::shared_ptr<TWindow>& oWnd = nullptr);
  // A submenu for an item (a popup menu that is not stand-alone).
  static PMenu NewSub();
  // The system menu of a window, its items kept as the window system has them.
  static PMenu NewSys(const std::shared_ptr<TWindow>& oWnd);

  // Appends the item (nPos: inserted before that 1-based position).
  void Add(const PMenuItem& oItem, int nPos = 0);
  void AddSeparator();
  // The item of that command id (or the submenu handle of a popup item), searched in the submenus too.
  PMenuItem GetMenuItem(UINT_PTR nId) const;
  // This menu or one of its submenus whose handle is h.
  PMenu GetPopup(HMENU h);
  // Zero-based position of an item among this menu's items (separators counted), -1 when not here.
  int ItemPos(const TMenuItem* oItem) const;
  // Takes the item out of the list (not out of the window system's menu).
  void DelItem(const TMenuItem* oItem);

  virtual bool Command(int nId);
  virtual void Initiate();
  // A menu bar's own items (not their popups) after their enabling rules: the bar of hWnd is drawn again when
  // one of them changed, so a grey item never stays grey once it works (and the other way round); true then.
  bool RefreshBar(HWND hWnd);
  // Shows a popup at the client point (nRow, nCol) of oWnd and runs the chosen item; the window tracks
  // it as its popup meanwhile. Answers whether an item was chosen.
  bool Activate(int nRow, int nCol, const std::shared_ptr<TWindow>& oWnd);
  // Builds the accelerator table of the items' keys (this menu and its submenus).
  void BuildAccelerators();
  virtual void Destroy();
  virtual void End() { Destroy(); }

  // Whether the menu's items are owner-drawn.
  bool OwnerDrawn() const { return !lBar && !lSysMenu; }
};

// ---- the builders ----
// Starts a menu: a bar (lPopup false) or a stand-alone popup; inside another menu, a submenu of that menu's
// last item.
PMenu MENUBEGIN(bool lPopup = false, bool lSystem = false, const std::shared_ptr<TWindow>& oWnd = nullptr);
// Adds an item to the menu being built and answers it.
PMenuItem MENUADDITEM(const TMenuItem::Args& a);
void MENUSEPARATOR();
// Ends the menu being built and answers it (accelerators built for a bar).
PMenu MENUEND();
// Forgets a menu left unfinished (tests).
void ResetMenuBuilder();

// The accelerator of a key message for the menu of the message's top-level window; true when it ran.
bool MenuAccelerator(const win::MSG& m);

}  // namespace kv::classes
