// The active database window: the one the user focused last, even after the focus moved on to a result
// window or a dialog. Database windows register themselves on the frame's MDI client when they get the
// focus; every menu item, tool-bar button and procedure reaches the active table through these functions.
//
// The registration holds the window and its object weakly: once the window is gone (or its handle is 0)
// nothing is registered, so a closed window is never reached through it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/dbfopen.h"
#include "source/classes/stock/mdi.h"

namespace kv::shell {

// The main frame (set by MAIN; nothing before and after it).
void SETWNDMAIN(std::shared_ptr<kv::classes::TMdiFrame> oFrame);
std::shared_ptr<kv::classes::TMdiFrame> GETWNDMAIN();

// A database window's registration: its MDI child carries the object as its cargo, and the frame's
// client remembers the child as the last focused database window.
void DBFREGISTER(const kv::classes::PWindow& oChild, const std::shared_ptr<kv::data::TDBFOpen>& oSelf);

// The registered MDI child, or nothing when none is registered or its window is gone.
kv::classes::PWindow XGETACTIVE();
// Its database window object, or nothing.
std::shared_ptr<kv::data::TDBFOpen> GETOSELF();
// That object's data grid, or nothing.
kv::classes::PWindow GETWNDBRW();
// 0 without a registered grid or when its table failed to open (lError); else the work areas in use.
int COUNTAREAS();
// The frame's active child's caption from its tenth character on (" " + the path for a database window;
// a result window's caption alike), or nothing when no child is active.
std::optional<std::string> GETWNDDBF();
// Every MDI child's caption from its eleventh character, trimmed: the tables shown in windows.
std::vector<std::string> GETWNDLIST();
// Edit > Append and Edit > Delete on the registered window: its AppRec and its grid's DelRec (nothing
// without a registered window whose table is open).
void APPREC();
void DELREC();
// New settings shown everywhere: every MDI child of the frame is refreshed, a database window through its
// own Refresh (its data grid drawn again with the new date format and logical texts).
void REFRESHWINDOWS();
// File > Close: the registered window's grid is disabled, its work area closed and its window ended.
void CLOSEACTWND();
// Whether a database window's cell editor holds a text its field can not hold: the first such refusal is
// said again, as Enter says it (the window would stay while it is there).
bool EDITSREFUSED();

}  // namespace kv::shell
