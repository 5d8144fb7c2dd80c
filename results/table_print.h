// Printing the table of a database window: File > Print (WBREPORT) prints chosen fields of every record as a
// list (one line per field) or as columns (one line per record) under a page heading of its own; the report
// button (DbReport) hands the table to the column report with the grid's columns, an optional sub-total
// group, and preview, printer or text-file output. MSG_PICK3 asks a question with three answers and Help.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "results/printer.h"
#include "results/report.h"

namespace kv::xbase {
class TWorkArea;
}

namespace kv::results {

struct TTablePrint {
  std::vector<int> aFields;  // the marked fields (1-based positions)
  int nDest = 1;             // 1 preview, 2 printer
  int nOrient = 1;           // 1 portrait, 2 landscape
  int nForm = 2;             // 1 list, 2 columns
  bool lRecNo = false;
  int nPitch = 0;            // 0 "10 cpi", 1 "12 cpi", 2 "15 cpi"
  std::string cTitle;        // the window's title less its first nine characters
};

// The column widths of the column form: a character or numeric field its length, a logical 3, a date the
// length of today's date in the date format, a memo 6; at least the field name's length.
int TABLECOLUMNWIDTH(const xbase::TWorkArea& oArea, int nField);

// A piece of a column of the column form: nWidth characters of field nField's column from character nFrom
// (the whole column unless the column is wider than a page).
struct TColumnPiece {
  int nField = 0;
  int nFrom = 0;
  int nWidth = 0;
  bool operator==(const TColumnPiece&) const = default;
};
// The marked fields in groups that each fit nPageChars characters side by side (a blank after each column):
// the first group prints on the first pages, each next one on the pages after, every record again. A
// column wider than the page is cut into pieces one place narrower than the page, each a group of its own; a
// double-byte character starting on a piece's last place prints whole in the place kept free.
std::vector<std::vector<TColumnPiece>> TABLECOLUMNGROUPS(const xbase::TWorkArea& oArea, const std::vector<int>& aFields,
                                                         int nPageChars);

// Prints the work area from its first record. bStep runs after each record with the count done and the
// total, and answers false to stop. oDevice, when given, is the job (its preview flag is set by nDest).
// Answers the number of pages.
int WBPRINT(xbase::TWorkArea& oArea, const TTablePrint& oOpt, PPrinter oDevice = nullptr,
            const std::function<bool(long long, long long)>& bStep = {});

// File > Print on a work area: the dialog "DLG_PRINT", the meter, the print, the record restored.
void WBREPORT(xbase::TWorkArea& oArea, const std::string& cWindowTitle);

// The report button: the dialog "REPORT" and the column report of the grid's columns ({field, heading,
// pixel width}); the work area returns to its record afterwards.
struct TGridColumn {
  int nField = 0;
  std::string cHeading;
  int nPixelWidth = 80;
};
void DBREPORT(xbase::TWorkArea& oArea, const std::vector<TGridColumn>& aColumns, const std::string& cFileName);

// What the report button's dialog chose, and the report it makes: title, date and time right-aligned, the
// page number centred below; one column per grid column (numbers totalled and right-aligned); with a
// sub-total expression a group whose footer reads "Total <value> (<records>)". nDest 1 preview, 2 printer,
// 3 the text file cFile.
struct TTableReport {
  xbase::TWorkArea& oArea;
  std::vector<TGridColumn> aColumns;
  std::string cTitle, cGroup;
  bool lEject = false, lSummary = false, lCells = false;
  TRFont oFont{"Times New Roman", 10};
};
PReport RUNTABLEREPORT(const TTableReport& oReport, int nDest, const std::string& cFile = {},
                       PPrinter oDevice = nullptr);

// The three-button question; 1, 2 or 3 (closing the dialog answers 3).
int MSG_PICK3(const std::string& cTitle = {}, const std::string& cText = {}, const std::string& cButton1 = {},
              const std::string& cButton2 = {}, const std::string& cButton3 = {}, bool lSmall = false);

}  // namespace kv::results
