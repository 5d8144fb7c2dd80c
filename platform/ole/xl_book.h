// The spreadsheet server's workbook model: sheets of sparse cells (number, text, logical, date) and the charts
// bound to their ranges (xl_ranges.h), with the whole-row and whole-column copy, insert and delete that the
// object model offers, and the files it reads (.xlsx, .xls of BIFF 2 to 8, .csv) and writes (.xlsx, .xls
// BIFF 2, .csv, tab text).
//
// Texts in the model are UTF-8 (as the files hold them); the automation layer converts to UTF-16 and the
// client to CP949. Rows and columns count from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ole/xl_ranges.h"

namespace kv::ole::xl {

struct TCell {
  enum Kind : uint8_t { Empty, Number, Text, Logical, Date };
  Kind kind = Empty;
  double num = 0;          // Number, Logical (1/0), Date (serial days since 1899-12-30)
  std::string text;        // Text (UTF-8)
  std::string numberFormat;  // "" = General
  std::string fontName;      // "" = the sheet's
  double fontSize = 0;       // 0 = the sheet's
  bool bold = false;
};

struct TCellKey {
  int row, col;
  bool operator<(const TCellKey& o) const { return row != o.row ? row < o.row : col < o.col; }
};

// How a sheet's cells are walked in the file's order: each cell with a value to `cell` (false from it stops
// the walk); a formula cell without a saved value to `noValue`; a value past `maxCols` refused.
struct TCellVisit {
  // text: the cell's CellText when the file holds it so written (a number's digits), else empty.
  std::function<bool(int row, int col, TCell& cell, std::string_view text)> cell;
  std::function<void(int col)> noValue;
  int maxCols = kMaxCols;
  // Only the cells' texts are wanted: a number whose text is passed on is not read as a number as well (its
  // TCell's num is left 0), a text the same in the system's code page may be passed on as `text` alone (its
  // TCell's text left empty), and no cell's format is copied.
  bool textOnly = false;
};

// A sheet whose cells are still in its workbook file (.xlsx: xl_sheet_walk.h, .xls: xl_xls.cpp): they are read
// when first needed, and a text save or the import takes them from the file a row at a time (xl_rows.cpp).
struct TSheetSource {
  virtual ~TSheetSource() = default;
  // The cells, from the file each time; false with the reason when the file is damaged or the walk stopped.
  virtual bool Walk(const TCellVisit& visit, std::string& why) const = 0;
};

class TSheet {
 public:
  std::string name;
  std::string fontName = "Calibri";
  double fontSize = 11;
  std::map<TCellKey, TCell> cells;     // row-major order
  std::map<int, double> colWidths;     // characters
  std::vector<TChart> charts;          // bound to this sheet's cells; they move with its rows and columns
  std::shared_ptr<const TSheetSource> pending;  // set while the cells are still in the file

  const TCell* Find(int row, int col) const;
  TCell& At(int row, int col);  // created empty when missing
  void Clear(int row, int col) { cells.erase({row, col}); }
  int LastRow() const;
  int LastCol() const;

  // Whole rows/columns: insert `n` empty ones before `at` (cells from `at` on move down/right), delete
  // [first, last] (later cells move up/left), copy one into a clipboard list.
  void InsertRows(int at, int n = 1);
  void DeleteRows(int first, int last);
  void InsertCols(int at, int n = 1);
  void DeleteCols(int first, int last);
  // The cells of rows [r1, r2] x columns [c1, c2], relative to (r1, c1).
  std::vector<std::pair<TCellKey, TCell>> Copy(int r1, int c1, int r2, int c2) const;
  // Inserts the copied block at (row, col): whole rows when wholeRows, whole columns when wholeCols,
  // else the cells of the block's own width/height shift down; then the block is written.
  void InsertCopied(const std::vector<std::pair<TCellKey, TCell>>& block, int height, int width, int row, int col,
                    bool wholeRows, bool wholeCols);
};

class TBook {
 public:
  std::string name;      // "Book1" or the file's name
  std::string fullName;  // the file's path, "" until saved or opened
  std::vector<std::unique_ptr<TSheet>> sheets;
  int active = 0;        // index of the active sheet
  bool saved = true;
  bool keepEmptyCharts = false;  // write charts that show no value yet (chart templates)

  TSheet& ActiveSheet() { return *sheets.at(static_cast<size_t>(active)); }
  TSheet& AddSheet(const std::string& cName = {});
};

// Save formats (the object model's file-format numbers).
inline constexpr int xlCSV = 6;
inline constexpr int xlText = -4158;
inline constexpr int xlTextWindows = 20;
inline constexpr int xlTextMSDOS = 21;
inline constexpr int xlExcel2 = 16;
inline constexpr int xlOpenXMLWorkbook = 51;
inline constexpr int xlExcel8 = 56;
inline constexpr int xlNormal = -4143;

// Reads a workbook (.xlsx by its zip signature, .xls by its BIFF/compound signature, else CSV text).
// False with a reason when the file is not a workbook or is damaged.
bool ReadBook(const std::string& path, TBook& book, std::string& why, bool lazy = false);
// lazy: the sheets' cells stay in the file until first needed (LoadSheet), so that a sheet saved as text
// goes from the file to the text a row at a time.
bool ReadXlsx(const std::string& path, TBook& book, std::string& why, bool lazy = false);
// Reads the cells of a sheet still in its file; true at once when it has none pending. False with the
// reason when the file is damaged or holds more than a workbook can (then the sheet stays pending).
bool LoadSheet(TSheet& sheet, std::string& why);
// What a workbook read may hold, beyond which it is refused as damaged or too large: a cell's text, the
// elements of one row, and the inflated size of each part (against its size in the file, as a zip bomb
// inflates thousands of times).
inline constexpr size_t kMaxCellBytes = 32767 * 4;     // a cell holds 32,767 characters, UTF-8 at most 4 bytes each
inline constexpr size_t kMaxRowElements = 1u << 20;   // the XML elements of one row
inline constexpr uint64_t kMinPartCap = 32ull << 20;   // a part may always inflate to this
inline constexpr uint64_t kMaxPartRatio = 200;         // and beyond it to this many times its compressed size
// A sheet saved as text for a table: its values must fit a table's fields and records.
struct TTextLimits {
  int maxCols = kMaxCols;                    // a value beyond this column is refused
  size_t maxLineBytes = SIZE_MAX;            // the text of one row (the cells without separators)
};
// The limits a text save of a sheet keeps to (the import of a workbook sets a table's).
void SetTextSaveLimits(const TTextLimits& limits);
// Formula cells without a saved value that the last text save met, by column: their cells came out empty
// (a workbook written by a program that does not calculate). Taken once.
std::map<int, int> TakeFormulasWithoutValue();
// lazy: as for ReadXlsx; the workbook is read through once all the same, so that a damaged one is refused here.
bool ReadXls(const std::string& path, TBook& book, std::string& why, bool lazy = false);
// Text in the system's code page (CP949) separated by commas (quotes as CSV writers use them). lazy: as for
// ReadXlsx (the text has nothing to check beforehand).
bool ReadCsvBook(const std::string& path, TBook& book, std::string& why, bool lazy = false);

// Writes: the format number picks the writer; 0 picks it from the extension (.csv, .txt, .xls, else
// .xlsx). Every file is written under a scratch name and renamed over the target.
// unreadable (when given): set when the fault lay in the workbook, not in writing `path`: its file could not
// be read (a sheet still in it), or a sheet holds more than the text save's limits let a text hold.
bool SaveBook(TBook& book, const std::string& path, int format, std::string& why, bool* unreadable = nullptr);
bool WriteXlsx(const TBook& book, const std::string& path, std::string& why);
// unfit (when given): set when the sheet holds more than `limits` let the text hold.
bool WriteCsv(const TSheet& sheet, const std::string& path, char sep, std::string& why, const TTextLimits& limits = {},
              bool* unfit = nullptr);
// The same for a sheet still in its file, streamed from it; false with the reason (no file is left).
bool StreamCsv(const TSheetSource& source, const std::string& path, char sep, const TTextLimits& limits,
               std::map<int, int>& formulasWithoutValue, std::string& why, bool* unreadable = nullptr);

// A sheet's rows as a text save lays them out, for the import to take without a text in between: rows 1 to the
// last used, each cell's text as CellText spells it in the system's code page (unquoted), a row's cells up to
// its last value (an empty row has none). Kept to the limits of a text save: a value past `maxCols`, a row whose
// text (as a text save with `sep` quotes it) passes `maxLineBytes`, is refused as the save refuses it.
class TSheetRows {
 public:
  // The sheet's cells as they are now (copied), or its file's when they are still there.
  TSheetRows(const TSheet& sheet, const std::string& bookName, const TTextLimits& limits, char sep = ',');
  TSheetRows(std::shared_ptr<const TSheetSource> source, const TTextLimits& limits, char sep);
  ~TSheetRows();  // the rows kept (KeepRows) go
  TSheetRows(const TSheetRows&) = delete;
  TSheetRows& operator=(const TSheetRows&) = delete;
  // Rows walked from the workbook's file are kept in the scratch file `path` as they are given, so that a later
  // walk gives them from there without reading the workbook again (the import walks a sheet twice).
  void KeepRows(const std::string& path);
  // Each row in order to `row` (false from it stops the walk: false with why left empty). False with the
  // reason when the sheet does not fit the limits or its file can not be read; false with Again() when rows
  // already given must be taken afresh (the file's cells were found out of order): then Each gives all again.
  bool Each(const std::function<bool(int row, std::vector<std::string>& cells)>& row, std::string& why);
  bool Again() const { return again_; }
  // The used columns (known before a walk when the cells are at hand, else after one walk).
  int Width() const { return width_; }
  // Formula cells without a saved value that the last whole walk met, by column.
  const std::map<int, int>& FormulasWithoutValue() const { return noValue_; }
  // The characters of the cells given by the last walk of the sheet's cells (not of the rows kept) that the
  // code page has no code for, each given as '?': in all, and in the first row alone.
  int64_t Unkept() const { return unkept_; }
  int64_t UnkeptInFirstRow() const { return unkeptFirst_; }
  // A reason of Each as the server says it of the workbook: "The workbook '...' could not be read: ...".
  std::string Unreadable(const std::string& why) const;

 private:
  bool EachOfCells(const std::map<TCellKey, TCell>& cells, const std::function<bool(int, std::vector<std::string>&)>& row,
                   std::string& why);
  bool EachOfFile(const std::function<bool(int, std::vector<std::string>&)>& row, std::string& why);
  bool Replay(const std::function<bool(int, std::vector<std::string>&)>& row, std::string& why);
  std::shared_ptr<const TSheetSource> source_;
  std::shared_ptr<const std::map<TCellKey, TCell>> cells_;
  std::string bookName_;
  TTextLimits limits_;
  char sep_;
  int width_ = 0;
  std::map<int, int> noValue_;
  int64_t unkept_ = 0, unkeptFirst_ = 0;
  // Counts a cell's characters not kept (AppendCodePageText's count) in the row it belongs to.
  void CountUnkept(int row, size_t n) {
    unkept_ += static_cast<int64_t>(n);
    if (row == 1) unkeptFirst_ += static_cast<int64_t>(n);
  }
  bool unordered_ = false, again_ = false;
  std::string keepPath_;
  bool kept_ = false;
};

// A workbook held in memory, as the spreadsheet server holds it (xl_server.h's HeldBook reaches one): its sheets
// with their cells and charts, and a sheet's rows as a text save would lay them out, read where they are. It
// keeps the workbook alive after the server has closed it.
class THeldBook {
 public:
  THeldBook() = default;
  // A workbook at hand, reached by its sheet `sheet` (null: its active sheet).
  explicit THeldBook(std::shared_ptr<TBook> book, TSheet* sheet = nullptr);
  explicit operator bool() const { return book_ != nullptr; }
  // Its name as the server says it: its file's path (UTF-8), or "Book1", ... before it has one.
  std::string Name() const;
  const std::vector<std::unique_ptr<TSheet>>& Sheets() const { return book_->sheets; }
  // The cells of the sheets still in the workbook's file, read (what a chart shows is in them); false with
  // the reason when the file can no longer give them.
  bool Load(std::string& why) const;
  // The rows of the sheet it was reached by, as a text save lays them out (TSheetRows): from its cells, or from
  // its file a row at a time while they are still there. Null without a sheet.
  std::shared_ptr<TSheetRows> Rows(const TTextLimits& limits, char sep = ',') const;

 private:
  std::shared_ptr<TBook> book_;
  TSheet* sheet_ = nullptr;
};

bool WriteXlsBiff2(const TSheet& sheet, const std::string& path, std::string& why);

// Writes `text` to path through a scratch file beside it renamed over it; false with a reason.
bool WriteWhole(const std::string& path, const std::string& text, std::string& why);
// The same with the text written by `fill` as it goes; false from it (with its reason, if it set one)
// leaves no file.
bool WriteWhole(const std::string& path, const std::function<bool(std::ostream&, std::string&)>& fill, std::string& why);
// Why a text save refuses a sheet: a value in a column past `maxCols`; a row's text past `maxBytes`.
std::string ColumnsPastFields(int col, int row, int maxCols);
std::string RowPastLimit(int row, size_t maxBytes);
// A cell as the CSV writer shows it: numbers in their shortest exact form, dates yyyy-mm-dd, logicals
// TRUE/FALSE, text unchanged (UTF-8).
std::string CellText(const TCell& c);
// A cell as a text save writes it: CellText in the system's code page (CP949), quoted with its quotes doubled
// when it holds the separator, a quote or a line break.
std::string CsvCellText(const TCell& cell, char sep);
// The same appended to `out` (a text save lays out a row in one string).
void AppendCsvCellText(const TCell& cell, char sep, std::string& out);
// CellText in the system's code page, appended to `out` (unquoted); each character the code page has no code
// for comes as '?' and is added to *pUnkept (when given).
void AppendCodePageText(const TCell& cell, std::string& out, size_t* pUnkept = nullptr);
// Quotes the text from `from` to the end of `out` as a text save does (see CsvCellText) when it needs it.
void QuoteCsvText(std::string& out, size_t from, char sep);
// A number as CellText shows it.
std::string NumberText(double v);
// Serial day (1899-12-30 = 0) <-> Julian day.
inline int64_t SerialToJulian(double serial) { return static_cast<int64_t>(serial) + 2415019; }
// The serials of workbook files and the model's differ before 1900-03-01: kv::xbase::SheetSerialOf.
// Whether a number format shows dates (day, month or year codes outside quotes and brackets).
bool IsDateFormat(const std::string& fmt);
// Whether a built-in number format (by its id, as workbooks number them) shows dates or times.
bool BuiltinFormatShowsDate(int id);

}  // namespace kv::ole::xl
