// The one table through which the main menu and the tool bar call the other parts of the program: a
// function name (as the menus know it, "COPYREC", "DBFOPEN", "VIEWLOG", ...) maps to a handler that a part
// registers at start. A name with no handler does nothing, so a menu item whose part is not built yet is
// harmless.
//
// Registering (once, at start; data/ and results/ sit below shell/, so their handlers are registered from
// shell, e.g. in shell/wiring.cpp):
//   SETMENUACTION("COPYREC", [](const TMenuCall& c) { if (c.oBrw) COPYREC(c.oBrw); return std::string(); });
//
// A handler gets the active grid and the active database window object as the registry names them when
// the item runs (either may be nothing), and the item's argument where the call takes one:
//   "DBFOPEN"   cArg the file to open; "" asks with the file dialog (File > Open, the tool bar's Open);
//               the recent-tables items pass their file.
//   "LOCATE"    cArg "" starts a search, "CONTINUE" continues the last one.
//   "FREQ"      cArg "" bar chart, "1" pie chart, "2" line chart (the Graphs menu; no page).
//   "DBFBUILD"  cArg "NEW" for a new table, "" for the active grid's table.
//   "DESC"      cArg "Number" (Graphs > Box-Plot, no page); "RANOVA1" cArg "10" (Graphs > Error Bar).
//   "MSGLOGO"   cArg the splash dialog's name ("Start_QX", shown for 3 seconds or until a click).
//   "WINEXEC"   cArg the program: "Explorer.exe", "Write" (the text editor) or "Calc" (the calculator).
//   "WINHELP"   cArg the help file ("Winhelp.hlp", help on help).
//   "WEBPAGE"   cArg the path of the internet shortcut (program folder + "/korvex.url").
//   "MAILTO"    cArg a "mailto:" link to a checked plain address (never a command line: start the mail
//               handler with it as one argument).
// The answer is a file name for the calls after which the menu opens a table (DBFBUILD, FIELDNEW,
// FIELDINS, FIELDMOVE, FIELDDEL, _FIELDLEN, _FIELDTYPE, FIELDSET: FBROWSE on the answer), or for
// FIELDCOPY the file and the field joined by a TAB (FBROWSE on the file, then FIELDREP with the field as
// cArg when the file is not empty); every other call answers "".
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/dbfopen.h"
#include "source/classes/window.h"

namespace kv::shell {

struct TMenuCall {
  kv::classes::PWindow oBrw;                  // the active grid (GETWNDBRW), nothing without one
  std::shared_ptr<kv::data::TDBFOpen> oSelf;  // the active database window object (GETOSELF)
  std::string cArg;                           // the item's argument (see above), mostly ""
};
using TMenuAction = std::function<std::string(const TMenuCall& oCall)>;

// Registers (or, with an empty handler, removes) the handler of a name; answers the one it replaces.
TMenuAction SETMENUACTION(const std::string& cName, TMenuAction fn);
bool HASMENUACTION(const std::string& cName);

// Runs the handler of a name on the active grid and window object; nothing when none is registered.
std::optional<std::string> RUNMENUACTION(const std::string& cName, const std::string& cArg = {});
// The same on a given call.
std::optional<std::string> RUNMENUACTION(const std::string& cName, const TMenuCall& oCall);

// Every name the main menu and the tool bar call through this table, in the order they first appear.
const std::vector<std::string>& MENUACTIONNAMES();
// Those of them without a handler now.
std::vector<std::string> MENUACTIONSMISSING();

}  // namespace kv::shell
