// Export of a table to other files: a DBF copy, delimited and fixed text, an HTML table, a spreadsheet
// (.xls through the BIFF2 writer, .xlsx through the streaming workbook writer). No window is involved;
// the dialogs are in data/transfer/dialogs/transfer_dialogs.h. Every export walks the work area from its
// first record in its order, the filter respected, and puts the record pointer back.
//
// Delimited text (COPYTXT kinds 1 CSV ",", 2 TXT Tab, 3 PRN blank): the first line holds the field names
// trimmed and quoted; then one line per record, CR LF. Numbers as NSTR gives them, unquoted, whatever
// the missing-value code; a number that holds no value (stored blank) is an empty value, in every
// format below too (an empty cell), and a stored 0 is 0. Dates as the date text with a four-digit year
// and "/" (or ".") made "-", an empty date a quoted blank; logicals "Y" / "N", a blank logical an empty
// value; memo fields their text (a quoted blank when empty); other values without their trailing blanks
// (leading blanks are part of the text) and quoted, a quote inside doubled, so the file reads back whole.
// Kind 4: the fixed-width SDF copy. Text leaves as text_out.h says (NUL padding as blanks); in every
// export but the DBF copy a NUL inside a text is written as a blank too, and the values so written are
// counted (EXPORTNOTICE says so).
//
// Deleted records: no file but a DBF can mark them, so every other export leaves them out whatever SET
// DELETED says, and the DBF copy keeps them with their mark unless SET DELETED hides them; either way the
// result counts those left out (EXPORTNOTICE says so).
//
// A file that cannot be created is reported (the result's message), and an existing file is replaced
// only by a complete new one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/dbf_workarea.h"

namespace kv::data {

using TMeterFn = std::function<void(int64_t nDone)>;

struct TExportResult {
  bool ok = false;
  std::string cMessage, cCaption;  // the box to show on failure
  std::string cDetail;
  int64_t nRecords = 0;
  int64_t nDeleted = 0;                               // deleted records left out
  int64_t nNulValues = 0;                             // texts holding a NUL inside, written with a blank for it
  std::vector<std::pair<std::string, int64_t>> aCut;  // by field: texts cut to what the format's cell holds
  int64_t nCellChars = 0;  // a workbook's (.xlsx) cell: the characters it holds; 0 for the .xls's 255 bytes
};

// The characters a cell of a workbook (.xlsx) holds.
inline constexpr int64_t kWorkbookCellChars = 32767;

enum : int { kTextCsv = 1, kTextTxt = 2, kTextPrn = 3, kTextSdf = 4 };

TExportResult COPY2DBF(kv::xbase::TWorkArea& area, const std::string& cFile, const TMeterFn& meter = nullptr);
TExportResult COPYTXT(kv::xbase::TWorkArea& area, const std::string& cFile, int nKind, const TMeterFn& meter = nullptr);
TExportResult KV_DBF2HTML(kv::xbase::TWorkArea& area, const std::string& cFile, const std::string& cTitle);
// A spreadsheet file of the table with a first row of field names: .xlsx by its extension, else BIFF2.
TExportResult DBF2SHEET(kv::xbase::TWorkArea& area, const std::string& cFile);

// The message of an export file that could not be created or written (caption "Export Output File").
TExportResult EXPORTFAILED(const std::string& cFile, const std::string& cWhy);
// What a finished export tells the user: how many records went to which file.
std::string EXPORTWRITTEN(int64_t nRecords, const std::string& cFile);
// The lines a finished export adds to that: deleted records left out, texts whose NUL bytes were written
// as blanks, texts cut by field ("" for none).
std::string EXPORTNOTICE(const TExportResult& r);

}  // namespace kv::data
