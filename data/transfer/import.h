// Import of text files and workbooks into a new table: the lines are split into cells, field names come
// from the first line or number the columns, every column gets a type and a width from its cells, and
// the table is created and filled. No window is involved (the dialogs are in
// data/transfer/dialogs/transfer_dialogs.h).
//
// Two passes over the text (inference, then filling), so memory stays flat in the line count. The new
// table is written under a scratch name beside the target and renamed over it when complete: a failed
// import leaves no table, and an existing target survives until the new one is whole.
//
// Where the inference as first laid down loses data, it is mended here (each case is in the tests):
//   - a first line that is data is kept as it stands (not upper-cased and stripped of blanks) and takes
//     part in the inference like any data line;
//   - a numeric column is as wide as its widest integer part plus its decimals, so every value fits;
//   - a column that also holds text (or a date column that also holds numbers or text) becomes a
//     character column as wide as its longest cell, instead of storing 0 or an empty date;
//   - a quoted cell keeps its commas and doubled quotes (as spreadsheets and our own export write them);
//   - a name longer than ten characters is cut and numbered like any other invalid name;
//   - dates are read by their shape (year first, or year last in the date format's day/month order);
//   - a numeric column keeps the decimals its values are written with (an export writes the field's),
//     not one more, and is no wider than its values need when the rule's slack would pass 20;
//   - a column whose cells all spell logicals of one kind (T/F, Y/N, TRUE/FALSE as spreadsheets write
//     them, .T./.F.) becomes a logical field;
//   - a column holding a text longer than a character field (an exported memo) becomes a memo field, and
//     a line holding such memos may be as long as their text (kMaxImportMemoBytes) besides its other cells;
//   - a quoted text may run over line ends (a memo's line breaks, as spreadsheets write them), and a
//     cell of blanks is empty (the exports write an empty date so).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/dbf_workarea.h"
#include "common/unkept_notice.h"

namespace kv::data {

inline constexpr int kMaxImportFields = 255;   // fields of a DBF table
inline constexpr int kMaxImportCharLen = 254;  // a character field, as every xBase reader takes it (longer: a memo)
// The memo text a line may carry besides its other cells: the exports write a memo whole, so one of the
// longest texts korvex's own commands make (16 MB) comes back. It bounds what a hostile line costs.
inline constexpr std::size_t kMaxImportMemoBytes = 16u * 1024 * 1024;
// The longest line a record can come from: every cell of the widest table quoted with each character a
// doubled quote, the memo text likewise, and UTF-8 taking three bytes where CP949 takes two. A longer
// line is refused before it is read whole.
inline constexpr std::size_t kMaxImportLineBytes =
    (static_cast<std::size_t>(kMaxImportFields) * (2 * kMaxImportCharLen + 3) + 2 * kMaxImportMemoBytes) * 3 / 2;
// The longest row of a sheet the import takes (its cells' text as a text save writes it, without separators):
// as many cells as a table has fields, each as long as a workbook's cell holds (32,767 characters, two bytes
// each in the code page, or a doubled quote) and quoted. Every row a spreadsheet or korvex's workbook export
// writes comes back, memos of a cell's whole length included; only a damaged or hostile file, whose cells
// are bounded by their bytes, holds more, and it is refused before the row is laid out.
inline constexpr std::size_t kMaxImportSheetRowBytes = static_cast<std::size_t>(kMaxImportFields) * (2 * 32767 + 2);
static_assert(kMaxImportSheetRowBytes + kMaxImportFields + 2 <= kMaxImportLineBytes,
              "a sheet's row saved as text is a line the text import reads");

// How a line is split: the text import's rule, or the rule for the text a spreadsheet saved.
enum class TSplitRule { Text, Excel };

// One line into trimmed cells (see import.cpp for the rules).
std::vector<std::string> SPLITLINE(const std::string& cLine, TSplitRule rule);
// The name test of a first line: false when its last cell is a number.
bool ISNAMELINE(const std::vector<std::string>& aCells);
// Field names from the cells of a first line (blanks removed, upper-cased, made unique and valid).
std::vector<std::string> FIELDNAMES(const std::vector<std::string>& aCells);

// What an import found: the structure of the new table.
struct TImportColumn {
  std::string name;
  char type = 'C';
  int len = 1;
  int dec = 0;
};

struct TImportResult {
  bool ok = false;
  std::string cMessage, cCaption;  // the box to show on failure (the system's texts)
  std::string cDetail;             // why, for a log or a test tool
  std::string cNotice;             // on success, what came in otherwise than the file shows (to tell the user)
  std::vector<TImportColumn> aStruct;
  int64_t nRecords = 0;
};

// nFirstLine 1: the first line holds field names; 2: it is data.
// CSV2DBF: the text import (CSV, tab- or blank-separated text).
TImportResult CSV2DBF(const std::string& cSource, const std::string& cTarget, int nFirstLine);
// TXT2DBF: the text a spreadsheet saved (comma or blank separated, quoted pieces).
TImportResult TXT2DBF(const std::string& cSource, const std::string& cTarget, int nFirstLine);
// EXCEL2DBF: a workbook (.xls, .xlsx) through the spreadsheet server: the rows of its active sheet, taken from
// the workbook the server holds (kv::ole::xl::HeldBook), each cell spelled as the sheet's CSV text would spell it
// in the system's code page; they come in as TXT2DBF takes that text, and no text is written. Messages as the
// import gives them.
TImportResult EXCEL2DBF(const std::string& cWorkbook, const std::string& cTarget, int nFirstLine = 1);

// The text import without a table: `text` (a file's bytes, in memory) split, named and typed as CSV2DBF (rule
// Text) or TXT2DBF (rule Excel) reads a file, and every record laid out in the bytes the table would store (a
// memo's text aside); the result as the import would give it, nRecords the records laid out. No file is read
// or written (the fuzz target of the text import runs it).
TImportResult LayOutText(std::string_view text, int nFirstLine, TSplitRule rule);

// What an import tells of the characters CP949 could not keep (common/unkept_notice.h, the paste's too).
using kv::common::UnkeptNotice;

// What an imported workbook's formula cells without a saved value did, by column (1 = A) and count: a
// line per column naming it and the field it became, then how to keep the values; "" when none.
std::string FormulaNotice(const std::map<int, int>& noValue, const std::vector<TImportColumn>& fields);

// The messages of a failed conversion.
std::string TEXTIMPORTERROR();   // "Some error occurred in process of Conversion.\r\nCheck ..."
std::string EXCELIMPORTERROR();  // "Some error occurred in process of Excel conversion.\r\nCheck ..."

}  // namespace kv::data
