// korvex's main frame: the MDI frame "Korvex for Windows" with its wallpaper and message bar, what it opens
// at start (the command-line table, the recent table or the start dialog), the files dropped on it, the
// question when it closes with tables open, and the ready-made new table.
//
// Tables open through one opener (SETDBFOPENER): by default the database window (data/dbwindow.h),
// registered as the active table whenever it gets the focus.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/dbfopen.h"
#include "platform/win/types.h"
#include "common/config.h"
#include "source/classes/font.h"
#include "source/classes/stock/mdi.h"

namespace kv::shell {

// Opens a table in a database window; answers the window object or nothing. Without a file the window's
// own open dialog asks for one; lFromList: the file comes from the recent-tables list, which drops it when
// it is gone and the user agrees.
using TDbfOpener = std::function<std::shared_ptr<kv::data::TDBFOpen>(const std::string& cFile)>;
TDbfOpener SETDBFOPENER(TDbfOpener fn);
std::shared_ptr<kv::data::TDBFOpen> DBFOPEN(const std::string& cFile, bool lFromList = false);

// The command-line table as start-up resolves it: trimmed; a name without a folder is taken from the
// data directory (NOW_DRIVE). Nothing when the file does not exist (then nothing at all opens).
std::optional<std::string> RESOLVECMDFILE(const std::string& cFile);
// The frame's activation: the command-line table when it exists; without one the recent table, or the
// start dialog when there is none.
void KORVEXINIT(const std::string& cRecentFile, const std::string& cFile);

// Files dropped on the frame: the .DBF ones (by the text after the last dot, any case) open; others are
// ignored. Answers how many opened; with one or more the active window is maximized.
int FILEOPEN(const std::vector<std::string>& aFiles);
// The drop filter alone.
std::vector<std::string> DROPPEDTABLES(const std::vector<std::string>& aFiles);

// Opens a table by name (asks with the file dialog when cFile is empty, unless lNoAsk); a missing file
// gives "NAME not found, impossible to continue."; answers the window object or nothing.
std::shared_ptr<kv::data::TDBFOpen> FBROWSE(const std::string& cFile = {}, bool lNoAsk = false);

// The ready-made table: "DATA" + three digits + ".DBF" in the program folder, ten numeric fields A to J of
// width 8 and 100 blank records. Answers its path ("" when it could not be made). NEWDBF also opens it and
// marks its window as the wizard's.
std::string NEWDBFFILE();
void NEWDBF();

// The yes/no question of the frame, dialog "D_Exit" (defaults "Are You Sure To Exit?" / "Quit Korvex for
// Windows"): the message in text 110, Yes (1) answers true, No (2) or the close box false. In Korean the
// dialog takes KV_FONT(10, "굴림", bold).
bool EXITYN(const std::string& cMessage = {}, const std::string& cTitle = {});
// The close permission: asks only while tables are open (COUNTAREAS() != 0); on Yes every MDI child ends.
bool SHUTDOWN();
// Ends every MDI child of the frame.
void CHECKWIZARD();
// File > Exit: asks the frame to close (the close permission decides).
void KORVEXEXIT();
// The start dialog: a new table (NEWDBF), a new structure (the structure editor, then the table it made is
// opened; cancelled, the file dialog asks for a table), or an existing table.
void STARTMENU();
// The structure editor for a new table: answers the table it created, "" when cancelled. Without one
// installed here, the menus' "DBFBUILD" call with "NEW" serves; without that a new structure is cancelled.
using TDbfBuilder = std::function<std::string()>;
TDbfBuilder SETDBFBUILDER(TDbfBuilder fn);

// The frame font from the [FONT] group: face, width and height, then escapement, orientation, weight,
// italic, underline, strike-out, character set, precisions, quality and pitch-and-family (the BOLD key is
// not applied: the weight carries it).
std::shared_ptr<kv::classes::TFont> FRAMEFONT(const kv::common::TFontInfo& info);
// The help file: Korvex.HLP in the program folder when it exists at start-up, else "" (no help file set).
std::string HELPFILE();
// Ends only what this system started that serves charts or the spreadsheet: KILLGRAPH ends the chart
// windows still open (korvex's own chart windows stand in for a chart server; none is started);
// KILLEXCEL ends the in-process spreadsheet servers. No other program's window or process is looked at.
void KILLGRAPH();
void KILLEXCEL();

// The eleven field-type pictures ("Array", "Block", "Chain", "Date", "Logic", "Number", "Memo", "Object",
// "Undefined", "SmallBug", "NoInfo") and the three report-band pictures ("Header", "Body", "Footer") of the
// resource file, loaded by start-up (LOADFRAMEBITMAPS) and deleted by the exit (FREEFRAMEBITMAPS); empty
// outside the run, and a picture the resource file lacks is a 0 handle in its place.
const std::vector<kv::win::HBITMAP>& GETOBJBMPS();
const std::vector<kv::win::HBITMAP>& GETRPTBMPS();
void LOADFRAMEBITMAPS();
void FREEFRAMEBITMAPS();

// The main procedure: builds the frame, runs the loop until it closes. cFile the command-line table.
void MAIN(const std::string& cFile, const std::string& cRecentFile);

}  // namespace kv::shell
