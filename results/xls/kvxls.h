// TKvXls: a worksheet file in the Excel 2.x binary format (BIFF2, ".xls") written record by record,
// without any spreadsheet program; KV_DBF2XLS saves a table through it.
//
// Every record: number (2 bytes), data length (2), data; integers little-endian, reals 8-byte IEEE
// doubles, texts in the system's code page (CP949) with a 1-byte length unless said otherwise. Rows and
// columns are given 1-based and written 0-based.
//
// Opening records (New), in order:
//   #  record                 number  length  data
//   1  beginning of file      0x0009  4       0x0005, 0x0010 (worksheet)
//   2  code page              0x0042  2       949 (CP949, the texts' code page)
//   3  calculation mode       0x000D  2       1 automatic, 0 manual
//   4  iteration count        0x000C  2       nIterations, 1 when 0
//   5  reference mode         0x000F  2       1 (A1 references)
//   6  iteration on           0x0011  2       1 when nIterations != 0
//   7  iteration delta        0x0010  8       0.001
//   8  precision              0x000E  2       1
//   9  date system            0x0022  2       0 (1900)
//   10 default row height     0x0025  2       0x80FF
//   11 font                   0x0031  5 + n   200 twips (2), attributes 0 (2), n (1), cDefaultFont
//   12-14 font                0x0031  5 + n   font-table entries 1-3: twips (2), bold 1 | italic 2 |
//                                             underline 4 | strike-out 8 (1), 0 (1), n (1), face; a
//                                             missing entry repeats record 11
//   15 backup                 0x0040  2       0
//   16 built-in format count  0x001F  2       1
//   17 format                 0x001E  8       7, "General"
//   18... format              0x001E  1 + n   one per format-table entry: n, text
// Cells: row (2), column (2), attributes (3), then
//   0x0001 blank; 0x0002 integer (value 2, for whole numbers 0..65535); 0x0003 number (double);
//   0x0004 label (n 1, text); 0x0005 boolean (1/0, then 0); 0x001C note (row, column, n 2, text)
// Attributes: byte 1 0x80 hidden | 0x40 locked; byte 2 font index in the top two bits (0, 0x40, 0x80,
// 0xC0) | number format; byte 3 0x80 shaded | alignment | border bits.
// Closing records (END): horizontal page breaks 0x001B (k, rows - 1), vertical 0x001A (k, columns - 1),
// protection 0x0012 (1/0), end of file 0x000A.
//
// Worked example: Number(2, 3, 1.5) writes 03 00 0F 00 | 01 00 02 00 | 00 00 00 | 00 00 00 00 00 00 F8 3F.
//
// Decisions where the format cannot hold a value: a text longer than 255 bytes is cut at a character
// boundary; a row past 65536 or a column past 256 is not written (KV_DBF2XLS refuses such a table before
// writing anything). A file that cannot be created is a failure the caller reports (New answers nothing).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sys/user_file.h"
#include "platform/xbase/value.h"

namespace kv::xbase {
class TWorkArea;
}

namespace kv::results {

struct TXlsAttr {
  bool lHidden = false, lLocked = false;
  int nFont = 0, nFormat = 0;
  bool lShaded = false;
  int nAlign = 0, nBorder = 0, nXF = 0;
};

class TKvXls {
 public:
  std::string cName;
  std::FILE* hFile = nullptr;  // nullptr after END
  bool lProtect = false, lAutoexec = false;
  std::string cDefaultFont;    // "굴림체"
  std::vector<int> aHBreaks, aVbreaks;

  // Creates the file (default "KvXls.xls", replacing an existing one) and writes the opening records;
  // nothing when it cannot be created.
  static std::unique_ptr<TKvXls> New(const std::string& cName = "KvXls.xls", bool lAutoCalc = true,
                                     int nIterations = 0, bool lProtect = false, bool lAutoexec = false);
  ~TKvXls();
  // Writes the closing records and closes the file; false when a write failed on the way.
  bool END();

  void SetDisplay(int nTop, int nLeft, int nBottom, int nRight, bool lHidden, bool lFormulas, bool lGrid,
                  bool lHeaders, bool lNoZero);
  void SetPrinter(const std::string& cHeader = {}, const std::string& cFooter = {}, double nLeft = 0,
                  double nRight = 0, double nTop = 0, double nBottom = 0, bool lPrintHeaders = false,
                  bool lPrintGrid = false);
  void _Row(int nRow, double nHeight = 12.75);
  void _Col(int nFirst, int nLast = 0, double nWidth = 10.71);
  void Blank(int nRow, int nCol, const TXlsAttr& a = {});
  void Number(int nRow, int nCol, double nValue, const TXlsAttr& a = {});
  void _String(int nRow, int nCol, const std::string& cText, const TXlsAttr& a = {});
  void _Date(int nRow, int nCol, const kv::xbase::Value& dDate, const TXlsAttr& a = {});
  void Boolean(int nRow, int nCol, bool lValue, const TXlsAttr& a = {});
  // By the value's type: number, text or memo, date, logical, NIL (blank); a block is evaluated first.
  void Say(int nRow, int nCol, const kv::xbase::Value& xValue, const TXlsAttr& a = {});
  // A formula cell (0x0006): nResult the value shown until the sheet is calculated, lRecalc asks for the
  // calculation on opening; the tokens as XLSFORMULATOKENS compiles cFormula. A formula that cannot be
  // compiled writes nothing and answers false (why says what is wrong).
  bool Formula(int nRow, int nCol, double nResult, bool lRecalc, const std::string& cFormula, const TXlsAttr& a = {},
               std::string* why = nullptr);
  void Note(int nRow, int nCol, const std::string& cText);
  void AddBreak(const std::string& cKind, const std::vector<int>& aPositions);
  static std::string PutCoors(int nRow, int nCol);
  static std::string PutAttributes(const TXlsAttr& a);

 private:
  void Record(unsigned nNumber, const std::string& cData);
  bool failed_ = false;
  std::unique_ptr<kv::sys::TUserFileWrite> oWrite_;  // the book goes to a scratch file, renamed by END
};

// The same writer under its other name.
class TFileXls : public TKvXls {};

// What opens a finished file written with lAutoexec (the wiring hands it to the desktop's spreadsheet
// program); without one nothing is opened.
void SETXLSOPENER(std::function<void(const std::string& cFile)> fn);

// Formula text to BIFF2 tokens (reverse Polish). Blanks are dropped and letters compared in upper case.
// Operands: numbers (integer token 0x1E for whole 0..65535, else 0x1F and a double); names and calls of the
// program's functions, evaluated now by `evaluate` (default: the program's expressions over the open
// tables) and written as numbers; spreadsheet functions "_NAME(args)" with "," or ";" between arguments:
//   _CELL(row; col; absRow; absCol)              0x44, row-1 | 0x8000 unless absRow | 0x4000 unless absCol, col-1
//   _SUM(r1; c1; r2; c2; abs r1, c1, r2, c2)     0x25, rows (2 bytes, flags as _CELL), columns (1), 0x19 0x10 0x00
//   _MULT(as _SUM)                               the same area, 0x42 0x01 0xB7
//   _ABS _INTE _SIGN _SQRT _EXP _LN _LOG _SIN _COS _TAN _ASIN _ACOS _ATAN (one argument), _MOD _ROUND (two),
//   _PI _RANDOM (none): the arguments' tokens, 0x41 and the function's number.
// Operators after their operands: + 0x03, - 0x04, * 0x05, / 0x06, ^ 0x07 (^ above * /, above + -, left
// to right); a sub-expression in parentheses is followed by 0x15; a sign before a number or name is folded
// into it, before anything else written after it (0x13 minus, 0x12 plus). Nothing, with why, for a text
// that is not such a formula or whose tokens pass the 255 bytes a cell holds.
using TXlsEvaluator = std::function<kv::xbase::Value(const std::string& cText)>;
std::optional<std::string> XLSFORMULATOKENS(const std::string& cFormula, std::string* why = nullptr,
                                            const TXlsEvaluator& evaluate = {});

// The program-wide font table: finds or appends an entry, answers its 1-based index.
int XLSFONT(const std::string& cFace = {}, double nPoints = 10, bool lBold = false, bool lItalic = false,
            bool lUnderline = false, bool lStrikeout = false);
// The program-wide format table: finds or appends a number-format text, answers its 1-based index.
int KV_XLSFORMAT(const std::string& cFormat = "0");
// Empties both tables (tests).
void XLSRESETTABLES();

// What a sheet saved from a table could not hold, for the message that ends the save.
struct TXlsSaveNotes {
  int64_t nRows = 0;     // records written
  int64_t nDeleted = 0;  // deleted records left out: a sheet cannot mark them
  int64_t nNulValues = 0;  // texts holding a NUL inside (a cell would end there), written with a blank for it
  std::vector<std::pair<std::string, int64_t>> aCut;  // by field: memos cut to the 255 bytes a cell holds
};

// Saves the records of a work area from the current one to the end as a sheet (row 1 the field names
// with lHeader); false when there is no table, the file cannot be created or the table does not fit a
// BIFF 2 sheet (why says which). Deleted records are left out whatever SET DELETED says. A value that
// holds none (a blank number or logical, an empty date) is an empty cell; a date is its text in the date
// format with a four-digit year; NUL bytes of a text are blanks.
bool KV_DBF2XLS(const std::string& cFile, kv::xbase::TWorkArea* area, bool lHeader = true,
                const std::vector<std::string>& aNames = {}, std::string* why = nullptr,
                TXlsSaveNotes* notes = nullptr);

}  // namespace kv::results
