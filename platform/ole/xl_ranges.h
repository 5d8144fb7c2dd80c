// Cell references and ranges of a sheet, and the charts bound to ranges: a chart embedded in a sheet whose
// series, categories, titles and error bars are cell ranges of that sheet. Inserting or deleting whole rows
// and columns moves and stretches the ranges as a spreadsheet does, so a chart grows with the block it shows.
// The workbook model (xl_book.h) holds the charts in its sheets; the chart parts of an .xlsx are read and
// written by xl_chart.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::ole::xl {

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxCols = 16384;

// "B3" -> (3, 2); false when not a cell reference. "$A$1" is accepted.
bool ParseA1(std::string_view ref, int& row, int& col);
// A column's letters ("A", "AB").
std::string ColumnLetters(int col);

// A rectangular range of one sheet (1-based, inclusive); r1 == 0 is an empty or a lost (#REF!) range.
struct TArea {
  int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  bool Valid() const { return r1 > 0 && c1 > 0 && r2 >= r1 && c2 >= c1; }
  bool operator==(const TArea&) const = default;
};
TArea Area(int r1, int c1, int r2, int c2);
// "Sheet1!$B$26:$F$26" or "'My sheet'!B26" -> the area (the sheet name is dropped); invalid when not a range.
TArea ParseAreaRef(const std::string& ref);
// The reference as a spreadsheet writes it: 'Sheet'!$B$26:$F$26.
std::string AreaRef(const std::string& sheet, const TArea& a);

// Row and column moves (Excel's rules): an insertion at or above the first row moves the range, one
// inside it (first < at <= last) stretches it; a deletion shrinks it and one that takes every row loses it.
void AdjustInsertRows(TArea& a, int at, int n);
void AdjustDeleteRows(TArea& a, int first, int last);
void AdjustInsertCols(TArea& a, int at, int n);
void AdjustDeleteCols(TArea& a, int first, int last);

enum class TChartType { Column, ColumnStacked, Bar, Line, Pie, Scatter, ScatterLine, Area };
enum class TMarker { Automatic, None, Square, Diamond, Triangle, X, Star, ShortDash, LongDash, Circle };
enum class TErrorKind { None, Custom, Fixed, Percent, StdDev, StdError };

struct TChartSeries {
  TArea name;               // the cell holding the series' name, or...
  std::string nameText;     // ...a fixed name
  TArea cat;                // categories (x values of a scatter)
  TArea val;                // values (y values of a scatter)
  TMarker marker = TMarker::Automatic;
  bool noLine = false;      // markers only (line and scatter charts)
  TErrorKind errKind = TErrorKind::None;
  TArea plus, minus;        // custom error amounts per point
  double errValue = 0;      // fixed, percent or number of deviations
  bool trend = false;       // a least-squares line through the points
};

struct TChart {
  TChartType type = TChartType::Column;
  std::string title;        // a fixed title, or...
  TArea titleRef;           // ...the cell holding it
  std::string xTitle, yTitle;
  TArea xTitleRef, yTitleRef;
  bool upDownBars = false;  // boxes between the first and the last series (box plots)
  bool highLowLines = false;  // whiskers from the lowest to the highest series
  bool legend = true;
  int gap = -1;             // bar gap in percent of a bar (-1: the default)
  int row = 1, col = 8;     // the top-left cell the chart sits on
  int width = 480, height = 288;  // pixels
  std::vector<TChartSeries> series;
};

// Moves every range of the sheet's charts (what TSheet's row and column operations call).
void AdjustChartsInsertRows(std::vector<TChart>& charts, int at, int n);
void AdjustChartsDeleteRows(std::vector<TChart>& charts, int first, int last);
void AdjustChartsInsertCols(std::vector<TChart>& charts, int at, int n);
void AdjustChartsDeleteCols(std::vector<TChart>& charts, int first, int last);

}  // namespace kv::ole::xl
