// The main frame's menu bar and tool bar, the recent-tables list in the File menu and the read-me dialog.
//
// The bar holds twelve menus (File, Edit, Data, Field, Navigation, Statistics, Sample Size, Graphs, Tools,
// Options, Windows, Help), built once in the language current when BUILDMENU runs. Statistics and Sample
// Size items call the dispatcher (STAT) with their key; items that call another part of the program go
// through the table of menu_actions.h; the frame's own commands (MDI arrangement, docking, exit) are run
// here. An item's enabling rule is evaluated each time its popup opens and again when its key runs it, so a
// registered key never runs an item that the menu would show disabled.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "source/classes/btnbmp.h"
#include "source/classes/stock/mdi.h"
#include "source/classes/stock/menu.h"
#include "source/classes/stock/mru.h"

namespace kv::shell {

// Builds the menu bar (with the recent-tables list after File > Exit) and keeps it for GETMAINMENU.
kv::classes::PMenu BUILDMENU();
kv::classes::PMenu GETMAINMENU();
// The Windows menu: the frame lists its children at its end.
kv::classes::PMenu GETWINDOWMENU();
// The recent-tables list of the File menu (nothing before BUILDMENU).
std::shared_ptr<kv::classes::TMru> GETMRU();

// The tool bar of the frame: twenty 28 x 28 buttons in groups, 3D, docked at the top.
std::shared_ptr<kv::classes::TBar> BUILDBAR(const std::shared_ptr<kv::classes::TMdiFrame>& oFrame);
std::shared_ptr<kv::classes::TBar> GETBAR();

// The read-me dialog "ReadMe".
void README();

// The two copy flags: Edit > Copy Record sets the menu's (it enables Edit > Paste Record); the tool bar's
// Copy sets the tool bar's (it arms the tool bar's Paste). Both start false.
bool MENUCOPYFLAG();
bool BARCOPYFLAG();
// Forgets the built menu, the bar, the list and both flags (tests).
void RESETMENUS();

// The support address of Help > Send Mail ([Configuration] Support Mail of korvex.ini). Only a plain
// address (letters, digits and . _ % + - around one @) is used; anything else gives "".
std::string SUPPORTMAIL();

// A text picture of a menu as built (and as its rules answer now): one line per item, indented by depth,
// UTF-8. Used by the tests and for looking at the tree.
std::string MENUDUMP(const kv::classes::PMenu& oMenu);
// The registered keys of the bar: one line per key, "Ctrl+N  &New" (the item's path in prompts).
std::string ACCELDUMP(const kv::classes::PMenu& oMenu);

}  // namespace kv::shell
