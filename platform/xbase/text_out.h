// How a stored value leaves korvex as text (exports, the clipboard, a server): what holds no value stays
// empty, and what other writers leave in a field reads as the grid shows it, while the table keeps its bytes.
//   - the NUL bytes a character field is padded with (R's foreign::write.dbf stores NA so) read as blanks;
//     in a file whose readers take a NUL for the end of the text or refuse it (text, a web page, a
//     workbook) a NUL inside the text is written as a blank too, and the export counts such values;
//   - a logical stored neither true nor false (a blank, "?", a NUL, or NULL) holds no value, as does a
//     number stored blank (TWorkArea::FieldBlank): an empty cell, NULL on a server, never F or 0;
//   - a date is written with its four-digit year whatever SET CENTURY says, so the century survives.
#pragma once

#include <string>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/value.h"

namespace kv::xbase {

// The text with the NUL bytes of its padding (the run of NULs and blanks at its end) read as blanks.
std::string NulsAsBlanks(std::string s);
// The text with every NUL byte written as a blank; *inner is set when one stood inside the text (before
// its last byte that is neither NUL nor blank), not only in its padding.
std::string EveryNulAsBlank(std::string s, bool* inner = nullptr);
// Whether a logical field's stored byte holds neither true nor false.
bool IsBlankLogicalByte(uint8_t b);
// Whether field pos of the current record holds no value: a number stored blank (or asterisks) or NULL,
// a logical stored neither true nor false.
bool FieldNoValue(TWorkArea& wa, int pos);
// The date under the date format with a four-digit year (blanks for the empty date).
std::string DateTextWithCentury(const Value& d);

// A day as workbook files store it, from its days since 1899-12-30 (the serial kept in memory, as OLE
// counts). Spreadsheets count 1900 as a leap year (their serial 60 is a 1900-02-29 that never was), so
// from 1900-01-01 (1) to 1900-02-28 (59) a file's serial is one below the days; from 1900-03-01 (61) on
// they agree. A day before 1900-01-01 has no serial a spreadsheet shows: 0.
double SheetSerialOf(double days);
// The days since 1899-12-30 of a file's serial (the inverse); 0 for 60 (the day that never was) and for
// serials below 1.
double ModelSerialOf(double sheetSerial);

}  // namespace kv::xbase
