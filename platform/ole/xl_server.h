// The in-process spreadsheet server registered as "Excel.Application": the part of the spreadsheet
// object model the system calls, over the workbook model of xl_book.h.
//
//   Application  Workbooks, ActiveWorkbook, ActiveSheet, Cells, Range, Columns, Rows, Visible,
//                DisplayAlerts, Name, Quit
//   Workbooks    Count, Item (default), Open(file), Add(), Close(), enumeration
//   Workbook     Name, FullName, ActiveSheet, Worksheets/Sheets, Save, SaveAs(file[, format]), Close, Activate
//   Worksheets   Count, Item (default), Add
//   Worksheet    Name, Cells([r, c]), Range(ref[, ref]), Columns(n | "A" | "A:C"), Rows(n | "1:3"), UsedRange,
//                SaveAs(file[, format]), Select, Activate
//   Range        Value (default) / Value2 / Formula, Text, Cells, Item, Row, Column, Count, Font, NumberFormat,
//                ColumnWidth, EntireRow, EntireColumn, Select, Activate, Copy([dest]), Insert, Delete,
//                Clear, ClearContents
//   Font         Name, Size, Bold
// A value written to a cell is coerced as a spreadsheet does on entry: a text that reads as a number
// becomes a number (a leading apostrophe keeps it text), a date a date, a logical a logical.
//
// Saving picks the writer by format number (6 CSV, -4158/20/21 tab text, 16 BIFF 2 .xls, 51 .xlsx) or,
// without one, by extension. Making the application visible opens every saved workbook in the
// desktop's spreadsheet program, when one is installed, started directly (no shell) and left running;
// without one, the program's own window shows every workbook as the server holds it.
//
// The program reaches a workbook its own server holds through HeldBook, with no file in between: the
// workbook import takes the active sheet's rows from it, korvex's Graph tab and chart window the charts.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ole/dispatch.h"
#include "platform/ole/xl_book.h"

namespace kv::ole::xl {

inline constexpr const char* kProgId = "Excel.Application";
inline constexpr const char* kClsid = "{00024500-0000-0000-C000-000000000046}";

// Registers (on) or removes (off) the server under its ProgID. Off, creating it fails as on a machine
// without a spreadsheet program ("CO_E_CLASSSTRING").
void RegisterSpreadsheetServer(bool on);
bool SpreadsheetServerRegistered();

// The workbook an object of this program's server belongs to: a workbook, a sheet or a range (their
// workbook, reached by their sheet), the application (its active workbook). Empty for any other object and
// for an application without a workbook.
THeldBook HeldBook(const PDispatch& object);

// The program that shows a workbook made visible: an absolute path; "" searches the usual spreadsheet
// programs (localc, libreoffice --calc, soffice --calc, gnumeric; a LibreOffice only with a window-system
// plug-in, since its headless build opens no window) and, finding none, shows it in the
// program's own window (SetWorkbookShower); "korvex" always the own window; "none" shows nothing.
void SetSpreadsheetViewer(const std::string& path);
// Hands a finished workbook file to that program, started directly and left to run (nothing with "none"
// or where no spreadsheet program is installed).
void ShowInSpreadsheetProgram(const std::string& file);
// The program's own window for a workbook file (one made visible, or handed to ShowInSpreadsheetProgram);
// recorded as the viewer "korvex".
void SetWorkbookShower(std::function<void(const std::string& file)> fn);
// The same for a workbook the server holds made visible, shown as it is held: no file is needed, and a book
// that has none is shown too. Where this is unset, the window above is given each book's file.
void SetBookShower(std::function<void(const THeldBook& book)> fn);
// Where a workbook made visible goes now: to a spreadsheet program, which opens its file; to the program's
// own window; nowhere.
enum class TWorkbookViewer { None, Own, Program };
TWorkbookViewer WorkbookViewer();
// What was handed to a viewer in this run: {program, file} pairs (the viewer's own arguments apart).
const std::vector<std::pair<std::string, std::string>>& ViewerLaunches();

// Ends every running server object: its workbooks are closed unsaved and it leaves the running-object
// table (the exit's KILLEXCEL: only what this program started; viewer programs the user now works in are
// left alone).
void EndSpreadsheetServers();

}  // namespace kv::ole::xl
