// The database window's operations on one field or a block of rows (its context menus): column
// information, go to a column, find a text in a field and find it again, the statistics of a field, the
// clipboard range copy and paste, and the row blocks of the record-number grid (click, copy, paste,
// insert, delete).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/dbfopen.h"
#include "data/query.h"

namespace kv::data {

// The field of grid column nColumn (0: the current column), or "" (columns without a field).
std::string BRWFLD(TDBFOpen& o, int nColumn);

// "COLINFO": name, type word and length shown; heading, picture and width (10 to 999) of the column edited.
void COLINFO(TDBFOpen& o, int nColumn);
// "GoToField": the column of the chosen field becomes the current one.
void GOTOFIELD(TDBFOpen& o);
bool GOTOBRWFLD(TDBFOpen& o, const std::string& cField);
// "FindText" on the field of the column; find next continues the last search.
bool DOSEARCH(TDBFOpen& o, int nColumn);
bool DORESEARCH(TDBFOpen& o);
// The summary of a numeric field, the frequency list of a character or logical one.
void STATFLD(TDBFOpen& o, int nColumn);
// "FldChgFor": the field of the column set to a new value on the records of one of its values, narrowed by
// a condition on another field when asked. Needs the table exclusively. Answers the table's file when a
// numeric field had to be widened (the window was closed: the caller opens the table again), else "".
std::string CHANGEFLD(TDBFOpen& o, int nColumn);
// The chart of the field of a column (the Graphics item and tool-bar button): a numeric field's box plot, a
// character field's bars of its non-empty values (FREQDATA); a logical or other field, a column without a
// field and a character field without a value are told and draw nothing. The chart itself is the
// charter's (the shell installs it); the window's work area is selected while it runs.
struct TFieldChart {
  std::string cField;
  char cType = 'N';
  std::vector<double> aCounts;       // character fields: the count of each value
  std::vector<std::string> aValues;  // and the values
};
using TFieldCharter = std::function<void(const TFieldChart&)>;
TFieldCharter SETFIELDCHARTER(TFieldCharter fn);
void DBF2CHART(TDBFOpen& o, int nColumn);
// "D_COPYTOCLIP": a range of fields by records onto the clipboard.
bool CLIPCOPY(TDBFOpen& o);
// The clipboard's text into the table from the current record and column.
bool CLIPPASTE(TDBFOpen& o);

// The record-number grid: a left click (with the keyboard's Shift and Ctrl) and its menu's four items.
void RECCLICK(TDBFOpen& o);
void COPYBLOCK(TDBFOpen& o);
void PASTEBLOCK(TDBFOpen& o);
void INSERTBLOCK(TDBFOpen& o);
void DELBLOCK(TDBFOpen& o);

// How the summary of a numeric field is shown (korvex: the statistics grid of the result windows).
using TSummaryShow = std::function<void(const TFieldSummary&, const std::string& cTitle)>;
TSummaryShow SETSUMMARYSHOW(TSummaryShow fn);
// How the frequency list is printed (korvex: the printing layer's pages), with the date and time to head
// each page.
using TFreqPrinter = std::function<void(const std::vector<std::string>& aLines, const std::string& cTitle,
                                        const std::string& cField, const std::string& cDate, const std::string& cTime)>;
TFreqPrinter SETFREQPRINTER(TFreqPrinter fn);
// The frequency list's dialog ("Stat2List"); its Print asks for the printer or a text file, which starts in
// the folder of the table cTable and is never the table itself.
void STAT2LIST(const std::vector<std::string>& aLines, const std::string& cTitle, const std::string& cField,
               const std::string& cTable = {});

}  // namespace kv::data
