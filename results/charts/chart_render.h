// The chart renderer: a chart as plain data (titles, categories, series with their points, error amounts
// and markers, boxes and whiskers) drawn through the drawing layer's device contexts, so the same chart goes
// to a window, a PNG, an EMF page or a printer page. Texts are CP949, as everywhere in the system.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ole/xl_book.h"

namespace kv::charts {

using kv::ole::xl::TChartType;
using kv::ole::xl::TMarker;

struct TSeriesData {
  std::string name;
  std::vector<double> x;       // scatter charts: the x of each point (other kinds: the category index)
  std::vector<double> y;       // NaN: no point
  std::vector<double> plus, minus;  // error amounts per point (empty: none)
  TMarker marker = TMarker::Automatic;
  bool line = true;
  bool trend = false;
};

struct TChartData {
  TChartType type = TChartType::Column;
  std::string title, xTitle, yTitle;
  std::vector<std::string> categories;
  std::vector<TSeriesData> series;
  bool upDownBars = false, highLowLines = false, legend = true;
  int gap = -1;
  // Grid lines: 0 none, 1 across (at the value ticks), 2 upright, 3 both. Colours of the texts and the ground.
  int grid = 1;
  kv::gdi::COLORREF fore = kv::gdi::RGB(0, 0, 0), back = kv::gdi::RGB(255, 255, 255);
  bool grey = false;  // drawn in greys only
  // Fixed ends of the value axis (NaN: from the data).
  double yMin = std::numeric_limits<double>::quiet_NaN(), yMax = std::numeric_limits<double>::quiet_NaN();
  bool Empty() const;
};

// A workbook chart with its cells read: texts and numbers of the ranges it is bound to. Trailing rows empty
// in every range are left out; text cells in a value range are no point.
TChartData RESOLVECHART(const kv::ole::xl::TChart& chart, const kv::ole::xl::TSheet& sheet);
// Every chart of a workbook, in sheet order; false with a reason when the file cannot be read.
bool WORKBOOKCHARTS(const std::string& cFile, std::vector<TChartData>& out, std::string& why);
// The same of a workbook the spreadsheet server holds, read where it is; false with a reason when the cells of
// its sheets cannot be read from its file.
bool BOOKCHARTS(const kv::ole::xl::THeldBook& book, std::vector<TChartData>& out, std::string& why);

// Draws the chart into rc of any device context (window, memory image, metafile, printer page). nLang: 1
// Korean, 2 English (the few texts the renderer adds itself).
void DRAWCHART(kv::gdi::HDC hDC, const kv::gdi::RECT& rc, const TChartData& chart);

// The chart as a PNG, an enhanced metafile or a one-page PDF of the given pixel size (PDF: A4 landscape);
// false with a reason.
bool CHARTPNG(const TChartData& chart, const std::string& cFile, int nWidth, int nHeight, std::string& why);
bool CHARTEMF(const TChartData& chart, const std::string& cFile, int nWidth, int nHeight, std::string& why);
bool CHARTPDF(const TChartData& chart, const std::string& cFile, std::string& why);

}  // namespace kv::charts
