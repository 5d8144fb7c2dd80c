// The chart parts of an .xlsx, both ways: a workbook's charts read from its chart and drawing parts, and a
// sheet's charts written beside its cells through libxlsxwriter. The charts themselves, bound to cell ranges
// of their sheet, are xl_ranges.h's.
#pragma once

#include <string>
#include <vector>

#include "platform/ole/xl_book.h"

namespace kv::ole::xl {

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
