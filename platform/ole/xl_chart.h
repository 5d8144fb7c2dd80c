// The spreadsheet server's charts: a chart embedded in a sheet whose series, categories, titles and
// error bars are bound to cell ranges of that sheet. Inserting or deleting whole rows and columns moves
// and stretches the ranges as a spreadsheet does, so a chart grows with the block it shows. Charts are
// read from and written to the chart parts of an .xlsx (written through libxlsxwriter).
#pragma once

#include <string>
#include <vector>

namespace kv::ole::xl {

class TSheet;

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

// A range's last row (column) that holds any cell of the sheet, scanning the parallel ranges too: trailing
// rows empty in every one are left out when a chart is written or drawn, so a template's spare row does not
// show as an empty point. Answers the trimmed copy of `a` (invalid when every row is empty).
TArea TrimTrailingEmpty(const TSheet& s, const TArea& a, const std::vector<TArea>& parallel);

// The charts of a workbook's chart parts (xl/charts/chart*.xml in number order) and where they sit
// (xl/drawings/*.xml), grouped by the sheet their series name. False with a reason when a part is damaged.
struct TReadChart {
  std::string sheet;
  TChart chart;
};
bool ReadXlsxCharts(const std::string& path, std::vector<TReadChart>& out, std::string& why);

}  // namespace kv::ole::xl

struct lxw_workbook;
struct lxw_worksheet;

namespace kv::ole::xl {

// Writing (xl_xlsx.cpp's WriteXlsx): the sheet's charts added to the workbook being written, numbered on
// from chartNo. Two things cannot be said through libxlsxwriter, so they are recorded here and
// PatchErrorBars rewrites those chart parts of the finished file: custom error bars (written as fixed ones,
// then given their ranges), and dash markers (libxlsxwriter names them "short_dash" and "long_dash", which
// the file format does not know, so spreadsheet programs drew no marker; they become "dash").
struct TErrPatch {
  int chart = 0;   // 1-based number of the chart part
  int series = 0;  // 0-based series of that chart; -1: the chart's dash markers only; kBoxAsStock: see below
  std::string plus, minus;  // the references
};
// A box plot (a line chart of five series with up-down bars and high-low lines, the median marked by dashes)
// is written as a stock chart of the other four (open, high, low, close: the boxes from the first to the
// last, the whiskers over all) with the median as a line chart of markers over the same axes: spreadsheet
// programs that draw up-down bars and high-low lines only in stock charts then show the boxes and whiskers
// too. Reading such a chart back gives the five series again, the box's last one last.
inline constexpr int kBoxAsStock = -2;
// keepEmpty: charts without any value are written too (templates); otherwise they are left out.
void WriteSheetCharts(lxw_workbook* book, lxw_worksheet* ws, const TSheet& s, int& chartNo,
                      std::vector<TErrPatch>& patches, bool keepEmpty = false);
bool PatchErrorBars(const std::string& path, const std::vector<TErrPatch>& patches, std::string& why);

}  // namespace kv::ole::xl
