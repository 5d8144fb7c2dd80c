// Ranges of a table as clipboard text, and such text pasted back: the text other programs read (one
// line per record, values joined by a Tab, lines by CR LF, no line end after the last), made and read here
// in the table's CP949 (the clipboard turns it into UTF-8 at the desktop's edge).
//
// Values as text: characters as stored (not trimmed; NUL padding as blanks), numbers trimmed, dates as
// DTOC, logicals ".T." or ".F.", memos their text; a number or logical without a value an empty cell.
// Pasted cells go back by the field's type: numbers through VAL (a whole-number field takes the integer
// part), dates through CTOD, characters cut to the field's length without Tabs, logicals true for ".T."
// (any case, blanks ignored), memos as they are; an empty cell leaves a number or logical without value. A number that does not fit its
// field is not stored: the field keeps its value and the cell is listed, never cut to a wrong number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"

namespace kv::data::ops {

// A cell as clipboard text: a number without a value and an empty date are empty cells, a character
// field's text goes without its trailing blanks (its leading ones stay).
std::string CLIPCELLTEXT(kv::xbase::TWorkArea& wa, int nField);
// Records nRec1..nRec2 by record number (whatever the order or filter), fields nField1..nField2 in
// structure order, as CLIPCELLTEXT gives each cell. The record pointer returns.
std::string RangeText(kv::xbase::TWorkArea& wa, int nField1, int nField2, int64_t nRec1, int64_t nRec2);
// Why a range of records nRec1..nRec2 of a table of nLast records can not be copied, in the language in
// force ("" when it can): the first record outside 1..nLast, or the last one below the first or beyond
// nLast. *pFirst tells which entry to correct (true: the first record).
std::string RangeRefusal(int64_t nRec1, int64_t nRec2, int64_t nLast, bool* pFirst = nullptr);

// The lines of pasted text, each its cells: a line is trimmed of blanks; its separator is a Tab when it
// holds one, else a blank; each cell is trimmed; an empty last cell is dropped. A line end after the last
// line (as spreadsheets copy) makes no line of its own.
std::vector<std::vector<std::string>> ParseClipText(const std::string& cText);

// Pasted text as the desktop's clipboard holds it (UTF-8): its lines and cells as ParseClipText gives them, each
// cell in CP949, and for each cell the characters CP949 has no code for (each made "?").
struct TClipCells {
  std::vector<std::vector<std::string>> aLines;
  std::vector<std::vector<size_t>> aUnkept;
};
TClipCells ParseClipUtf8(const std::string& cUtf8);

// A cell that could not be stored, as the user is told.
struct TPasteLoss {
  int64_t nRec = 0;
  std::string cField, cText;
};
struct TPasteResult {
  int64_t nWritten = 0;   // records written
  int64_t nAppended = 0;  // of them appended
  int64_t nLocked = 0;    // records another user held: left as they were
  int64_t nUnkept = 0;    // characters of the cells stored that CP949 has no code for: stored as "?"
  std::vector<TPasteLoss> aLost;
};

// The lines from the current record down (the area's order), the cells from field nField on; past the end
// of the table (or into an empty one) blank records are appended. Cells beyond the last field are dropped.
// A cell that does not fit its field (a number too wide or with more decimals than the field, an impossible
// date, a text longer than the field) is not stored and is listed in aLost; the field keeps its value.
// Every record is written under its lock (record_write.h).
TPasteResult PasteCells(kv::xbase::TWorkArea& wa, int nField, const std::vector<std::vector<std::string>>& aLines);
// The same for text from the desktop, counting in nUnkept the characters of the cells stored that CP949 could
// not keep.
TPasteResult PasteCells(kv::xbase::TWorkArea& wa, int nField, const TClipCells& cells);

// The text of the losses, refused locks and characters not kept of a paste ("" when none).
std::string PasteProblems(const TPasteResult& r);

}  // namespace kv::data::ops
