// The chart templates: where each builder writes (heading rows, data blocks, fixed cells) and the chart
// bound to those cells. A block's ranges cover its template rows, and for blocks that grow by insertion
// just below their last row one spare row more, so that inserted rows stretch the chart's ranges.
#include "results/charts/chart_templates.h"

#include <filesystem>
#include <functional>
#include <map>

namespace kv::charts {

namespace xl = kv::ole::xl;
using xl::Area;
using xl::TArea;
using xl::TChart;
using xl::TChartSeries;
using xl::TChartType;
using xl::TErrorKind;
using xl::TMarker;

namespace {

void Text(xl::TSheet& s, int r, int c, const std::string& t) {
  xl::TCell& cell = s.At(r, c);
  cell.kind = xl::TCell::Text;
  cell.text = t;
}

TChartSeries Series(TArea cat, TArea val, TArea name = {}) {
  TChartSeries s;
  s.cat = cat;
  s.val = val;
  s.name = name;
  return s;
}

TChart Chart(TChartType type, int row = 2, int col = 2) {
  TChart c;
  c.type = type;
  c.row = row;
  c.col = col;
  c.width = 640;
  c.height = 400;
  return c;
}

// Series in rows over the five series columns B..F (the builders fit those columns to their names).
TArea RowOverSeries(int row) { return Area(row, 2, row, 6); }

// Box plots: the five statistics as series in rows, boxes between the quartiles and whiskers over the range.
// order: the rows of Q1, low, median, high, Q3 (boxes go from the first series to the last).
TChart BoxChart(int nameRow, const int (&order)[5], const std::string& title) {
  TChart c = Chart(TChartType::Line);
  c.title = title;
  c.upDownBars = c.highLowLines = true;
  c.legend = false;
  for (int i = 0; i < 5; ++i) {
    TChartSeries s = Series(RowOverSeries(nameRow), RowOverSeries(order[i]));
    s.noLine = true;
    s.marker = i == 2 ? TMarker::ShortDash : TMarker::None;
    c.series.push_back(s);
  }
  return c;
}

void BoxPlot(xl::TSheet& s, int h) {
  static const char* kRows[] = {"Minimum", "1st Quartile", "Median", "3rd Quartile", "Maximum"};
  for (int i = 0; i < 5; ++i) Text(s, h + 1 + i, 1, kRows[i]);
  const int order[5] = {h + 2, h + 1, h + 3, h + 5, h + 4};
  s.charts.push_back(BoxChart(h, order, "Box Plot"));
}

void BoxOut(xl::TSheet& s) {
  static const char* kRows[] = {"1st Quartile", "Lower", "Median", "Upper", "3rd Quartile"};
  for (int i = 0; i < 5; ++i) Text(s, 27 + i, 1, kRows[i]);
  Text(s, 36, 1, "Outliers");
  Text(s, 46, 1, "Extremes");
  const int order[5] = {27, 28, 29, 30, 31};
  s.charts.push_back(BoxChart(26, order, "Box Plot"));
}

// Means with error bars over the series columns: values in valueRow, the error amounts in plusRow and
// minusRow, categories in nameRow.
TChart ErrorChart(TChartType type, int nameRow, int valueRow, int plusRow, int minusRow, TArea title,
                  const std::string& fixedTitle) {
  TChart c = Chart(type);
  c.titleRef = title;
  c.title = fixedTitle;
  c.legend = false;
  TChartSeries s = Series(RowOverSeries(nameRow), RowOverSeries(valueRow), Area(valueRow, 1, valueRow, 1));
  s.errKind = TErrorKind::Custom;
  s.plus = RowOverSeries(plusRow);
  s.minus = RowOverSeries(minusRow);
  if (type != TChartType::Column) s.noLine = type == TChartType::Line && fixedTitle != "Mean Line";
  s.marker = type == TChartType::Column ? TMarker::Automatic : TMarker::Square;
  c.series.push_back(s);
  return c;
}

// XL_ERRBAR1 and XL_ERRBAR2: n series (the names) over groups in rows 28.. (one spare row below the ten).
void GroupErrorBars(xl::TSheet& s, int n, bool line) {
  TChart c = Chart(line ? TChartType::Line : TChartType::Column);
  c.title = "Means and Error Bars";
  c.titleRef = Area(25, 1, 25, 1);  // the builder's title, which says what the bars are
  const bool split = n < 5;  // side by side blocks; otherwise the error block lies below (heading 41)
  for (int i = 1; i <= n; ++i) {
    TChartSeries ser = Series(Area(28, 1, 38, 1), Area(28, 1 + i, 38, 1 + i), Area(27, 1 + i, 27, 1 + i));
    ser.errKind = TErrorKind::Custom;
    ser.plus = ser.minus = split ? Area(28, n + 2 + i, 38, n + 2 + i) : Area(42, 1 + i, 52, 1 + i);
    if (line) ser.marker = TMarker::Square;
    c.series.push_back(ser);
  }
  if (!split) Text(s, 40, 1, "Error");
  s.charts.push_back(c);
}

// XL_ERRBAR3: k series (the groups) over the names in the series columns.
void ManyNameErrorBars(xl::TSheet& s, int k, bool line) {
  TChart c = Chart(line ? TChartType::Line : TChartType::Column);
  c.title = "Means and Error Bars";
  c.titleRef = Area(25, 1, 25, 1);
  for (int j = 1; j <= k; ++j) {
    TChartSeries ser = Series(RowOverSeries(26), RowOverSeries(25 + 2 * j), Area(25 + 2 * j, 8, 25 + 2 * j, 8));
    ser.errKind = TErrorKind::Custom;
    ser.plus = ser.minus = RowOverSeries(26 + 2 * j);
    if (line) ser.marker = TMarker::Square;
    c.series.push_back(ser);
  }
  s.charts.push_back(c);
}

// Frequency blocks (XL_PIE, XL_LINE, XL_BAR1): block k at heading 40 + 14 (k - 1), its chart beside it.
void FrequencyBlocks(xl::TSheet& s, int blocks, TChartType type) {
  for (int k = 1; k <= blocks; ++k) {
    const int h = 40 + 14 * (k - 1);
    TChart c = Chart(type, h, 4);
    c.width = 480;
    c.height = 270;
    c.titleRef = Area(h, 2, h, 2);
    c.legend = type == TChartType::Pie;
    TChartSeries ser = Series(Area(h + 2, 1, h + 12, 1), Area(h + 2, 2, h + 12, 2), Area(h, 2, h, 2));
    if (type == TChartType::Line) ser.marker = TMarker::Circle;
    c.series.push_back(ser);
    s.charts.push_back(c);
  }
}

// Paired x and y columns per group from a heading row: group i in columns 2i and 2i + 1.
void XYGroups(xl::TSheet& s, TChart c, int k, int first, int last, int nameRow) {
  for (int i = 1; i <= k; ++i) {
    TChartSeries ser = Series(Area(first, 2 * i, last, 2 * i), Area(first, 2 * i + 1, last, 2 * i + 1),
                              Area(nameRow, 2 * i + (nameRow == 23 ? 1 : 0), nameRow, 2 * i + (nameRow == 23 ? 1 : 0)));
    ser.marker = TMarker::Circle;
    ser.noLine = true;
    c.series.push_back(ser);
  }
  s.charts.push_back(c);
}

// Survival-like curves: group i in columns 2i - 1 (x) and 2i (y) of rows 30..40, named by row nameRow (28 or
// 29). Curves named in row 28 (the tests of a ROC chart) have the vertical axis' name below, in row 29; survival
// and hazard curves are named in row 29 and have none (row 28 holds the group field's name): their axis is left
// without a title rather than titled with the first series' name.
void Curves(xl::TSheet& s, int k, int nameRow, const std::string& title) {
  TChart c = Chart(TChartType::ScatterLine);
  c.titleRef = Area(1, 1, 1, 1);
  c.title = title;
  c.xTitleRef = Area(29, 1, 29, 1);
  if (nameRow == 28) c.yTitleRef = Area(29, 2, 29, 2);
  for (int i = 1; i <= k; ++i) {
    TChartSeries ser = Series(Area(30, 2 * i - 1, 40, 2 * i - 1), Area(30, 2 * i, 40, 2 * i), Area(nameRow, 2 * i, nameRow, 2 * i));
    ser.marker = TMarker::None;
    c.series.push_back(ser);
  }
  s.charts.push_back(c);
}

// An X-Y block as circles, with or without a line between them, and no legend: the title at (row, col), the axes'
// titles below it in columns col and col + 1, and the points in those two columns from two rows below the title
// to lastRow, named by the second axis' title.
TChart PointsChart(TChartType type, int row, int col, int lastRow, bool line) {
  TChart c = Chart(type);
  c.titleRef = Area(row, col, row, col);
  c.xTitleRef = Area(row + 1, col, row + 1, col);
  c.yTitleRef = Area(row + 1, col + 1, row + 1, col + 1);
  c.legend = false;
  TChartSeries pts = Series(Area(row + 2, col, lastRow, col), Area(row + 2, col + 1, lastRow, col + 1), c.yTitleRef);
  pts.marker = TMarker::Circle;
  pts.noLine = !line;
  c.series.push_back(pts);
  return c;
}

void ScatterBlock(xl::TSheet& s, bool regression) {
  TChart c = PointsChart(TChartType::Scatter, 23, 2, 34, false);
  c.series.front().trend = regression;
  s.charts.push_back(c);
}

using TMaker = std::function<void(xl::TSheet&)>;

std::map<std::string, TMaker>& Makers() {
  static std::map<std::string, TMaker> m;
  if (!m.empty()) return m;
  m["Box_Plot.xlsx"] = [](xl::TSheet& s) { BoxPlot(s, 25); };
  m["Box Plot.xlsx"] = [](xl::TSheet& s) { BoxPlot(s, 26); };
  m["Box-Plot.xlsx"] = [](xl::TSheet& s) { BoxPlot(s, 24); };
  m["Box-Out.xlsx"] = BoxOut;
  m["Error Bar.xlsx"] = [](xl::TSheet& s) {
    Text(s, 27, 1, "No.");
    Text(s, 28, 1, "Mean");
    // Titled by the builder, which knows what the bars are (a standard deviation or a 95 % interval).
    s.charts.push_back(ErrorChart(TChartType::Line, 26, 28, 29, 29, Area(25, 1, 25, 1), "Error Bar"));
  };
  // XL_EBAR: items of two values (value, error) or four (value, interval text, plus, minus).
  m["ErrorBar.xlsx"] = [](xl::TSheet& s) {
    s.charts.push_back(ErrorChart(TChartType::Line, 26, 28, 29, 29, Area(25, 1, 25, 1), "Error Bar"));
  };
  m["ErrorLine.xlsx"] = [](xl::TSheet& s) {
    s.charts.push_back(ErrorChart(TChartType::Line, 26, 28, 29, 29, Area(25, 1, 25, 1), "Mean Line"));
  };
  m["Error-Bar.xlsx"] = [](xl::TSheet& s) {
    s.charts.push_back(ErrorChart(TChartType::Line, 26, 28, 30, 31, Area(25, 1, 25, 1), "Error Bar"));
  };
  m["Forest-Plot.xlsx"] = [](xl::TSheet& s) {
    s.charts.push_back(ErrorChart(TChartType::Line, 26, 28, 30, 31, {}, "Forest Plot"));
  };
  m["Dx-EBar.xlsx"] = [](xl::TSheet& s) {
    s.charts.push_back(ErrorChart(TChartType::Line, 26, 28, 30, 31, Area(1, 1, 1, 1), "Diagnostic Test"));
  };
  for (int n = 1; n <= 10; ++n) {
    const std::string k = std::to_string(n);
    m["EB" + k + ".xlsx"] = [n](xl::TSheet& s) { GroupErrorBars(s, n, false); };
    m["EL" + k + ".xlsx"] = [n](xl::TSheet& s) { GroupErrorBars(s, n, true); };
    m["EB-" + k + ".xlsx"] = [n](xl::TSheet& s) { ManyNameErrorBars(s, n, false); };
    m["EL-" + k + ".xlsx"] = [n](xl::TSheet& s) { ManyNameErrorBars(s, n, true); };
    m["Bar-" + k + ".xlsx"] = [n](xl::TSheet& s) { FrequencyBlocks(s, n, TChartType::Column); };
    m["Bar" + k + ".xlsx"] = [n](xl::TSheet& s) {
      TChart c = Chart(TChartType::Column);
      c.titleRef = Area(25, 1, 25, 1);
      c.xTitleRef = Area(26, 1, 26, 1);
      for (int i = 1; i <= n; ++i) c.series.push_back(Series(Area(27, 1, 36, 1), Area(27, 1 + i, 36, 1 + i), Area(26, 1 + i, 26, 1 + i)));
      s.charts.push_back(c);
    };
    m["CumBar" + k + ".xlsx"] = [n](xl::TSheet& s) {
      TChart c = Chart(TChartType::ColumnStacked);
      c.title = "Cumulative Bar";
      for (int j = 1; j <= n; ++j) c.series.push_back(Series(RowOverSeries(26), RowOverSeries(26 + j), Area(26 + j, 1, 26 + j, 1)));
      s.charts.push_back(c);
    };
    m["CORR" + k + ".xlsx"] = [n](xl::TSheet& s) {
      TChart c = Chart(TChartType::Scatter);
      c.titleRef = Area(1, 1, 1, 1);
      XYGroups(s, c, n, 66, 75, 64);
    };
    m["XY" + k + ".xlsx"] = [n](xl::TSheet& s) {
      TChart c = Chart(TChartType::Scatter);
      c.titleRef = Area(1, 1, 1, 1);
      c.xTitleRef = Area(24, 2, 24, 2);
      c.yTitleRef = Area(24, 3, 24, 3);
      XYGroups(s, c, n, 25, 34, 23);
    };
    m["Surv" + k + ".xlsx"] = [n](xl::TSheet& s) { Curves(s, n, 29, "Survival Function"); };
    m["HR" + k + ".xlsx"] = [n](xl::TSheet& s) { Curves(s, n, 29, "Hazard Function"); };
    m["ROC" + k + ".xlsx"] = [n](xl::TSheet& s) { Curves(s, n, 28, "ROC Curve"); };
  }
  // Correlation of up to five fields: one series per pair.
  for (int f = 2; f <= 5; ++f) {
    m["CORR-" + std::to_string(f) + ".xlsx"] = [f](xl::TSheet& s) {
      TChart c = Chart(TChartType::Scatter);
      c.titleRef = Area(1, 1, 1, 1);
      XYGroups(s, c, f * (f - 1) / 2, 66, 75, 64);
    };
  }
  m["Class.xlsx"] = [](xl::TSheet& s) {
    TChart c = Chart(TChartType::Scatter);
    c.titleRef = Area(1, 1, 1, 1);
    c.xTitleRef = Area(24, 2, 24, 2);
    c.yTitleRef = Area(24, 3, 24, 3);
    XYGroups(s, c, 10, 25, 34, 23);
  };
  m["Dot Line.xlsx"] = [](xl::TSheet& s) {
    TChart c = Chart(TChartType::Line);
    c.title = "Paired Observations";
    c.legend = false;
    for (int j = 1; j <= 50; ++j) {
      TChartSeries ser = Series(Area(26, 2, 26, 3), Area(27 + j, 2, 27 + j, 3));
      ser.marker = TMarker::Circle;
      c.series.push_back(ser);
    }
    s.charts.push_back(c);
  };
  m["Pie.xlsx"] = [](xl::TSheet& s) { FrequencyBlocks(s, 10, TChartType::Pie); };
  m["Line.xlsx"] = [](xl::TSheet& s) { FrequencyBlocks(s, 10, TChartType::Line); };
  for (const char* name : {"Odds.xlsx", "Risk.xlsx"}) {
    m[name] = [name](xl::TSheet& s) {
      Text(s, 27, 1, "Exposed");
      Text(s, 28, 1, "Unexposed");
      TChart c = Chart(TChartType::Column);
      c.title = std::string(name) == "Odds.xlsx" ? "Odds Ratio" : "Relative Risk";
      for (int i = 1; i <= 2; ++i) c.series.push_back(Series(Area(27, 1, 28, 1), Area(27, 1 + i, 28, 1 + i), Area(26, 1 + i, 26, 1 + i)));
      s.charts.push_back(c);
    };
  }
  m["Histogram.xlsx"] = [](xl::TSheet& s) {
    Text(s, 30, 1, "Upper");
    Text(s, 30, 2, "Count");
    static const char* kSummary[] = {"Minimum", "Maximum", "Mean", "SD"};
    for (int i = 0; i < 4; ++i) Text(s, 61 + i, 1, kSummary[i]);
    Text(s, 66, 1, "Width");
    TChart c = Chart(TChartType::Column);
    c.title = "Histogram";
    c.legend = false;
    c.gap = 0;
    c.series.push_back(Series(Area(32, 1, 56, 1), Area(32, 2, 56, 2), Area(30, 2, 30, 2)));
    s.charts.push_back(c);
  };
  m["Scatter.xlsx"] = [](xl::TSheet& s) { ScatterBlock(s, false); };
  m["Regression.xlsx"] = [](xl::TSheet& s) { ScatterBlock(s, true); };
  m["XYZ.xlsx"] = [](xl::TSheet& s) {
    TChart c = Chart(TChartType::Scatter);
    c.titleRef = Area(1, 1, 1, 1);
    c.xTitleRef = Area(24, 3, 24, 3);
    for (int col : {4, 2}) {
      TChartSeries ser = Series(Area(25, 3, 34, 3), Area(25, col, 34, col), Area(24, col, 24, col));
      ser.marker = col == 4 ? TMarker::Circle : TMarker::Triangle;
      ser.noLine = true;
      c.series.push_back(ser);
    }
    s.charts.push_back(c);
  };
  m["Bland-Altman.xlsx"] = [](xl::TSheet& s) {
    Text(s, 39, 2, "Lower");
    Text(s, 39, 3, "Upper");
    Text(s, 39, 4, "Mean");
    Text(s, 39, 5, "SD");
    TChart c = PointsChart(TChartType::ScatterLine, 23, 2, 34, false);
    for (int col = 2; col <= 4; ++col) {
      TChartSeries lim = Series(Area(40, 1, 41, 1), Area(40, col, 41, col), Area(39, col, 39, col));
      lim.marker = TMarker::None;
      c.series.push_back(lim);
    }
    s.charts.push_back(c);
  };
  for (const char* name : {"Scree.xlsx", "Trend.xlsx"}) {
    m[name] = [](xl::TSheet& s) {
      s.charts.push_back(PointsChart(TChartType::ScatterLine, 28, 1, 40, true));
    };
  }
  return m;
}

}  // namespace

std::vector<std::string> CHARTTEMPLATENAMES() {
  std::vector<std::string> out;
  for (const auto& [name, fn] : Makers()) out.push_back(name);
  return out;
}

bool CHARTTEMPLATE(const std::string& cName, xl::TBook& book) {
  auto it = Makers().find(cName);
  if (it == Makers().end()) return false;
  book = xl::TBook{};
  book.name = cName;
  book.keepEmptyCharts = true;
  xl::TSheet& s = book.AddSheet("Sheet1");
  it->second(s);
  return true;
}

bool MAKECHARTTEMPLATES(const std::string& cFolder, std::string& why) {
  std::error_code ec;
  std::filesystem::create_directories(cFolder, ec);
  for (const std::string& name : CHARTTEMPLATENAMES()) {
    xl::TBook book;
    CHARTTEMPLATE(name, book);
    if (!xl::SaveBook(book, (std::filesystem::path(cFolder) / name).string(), xl::xlOpenXMLWorkbook, why)) {
      why = name + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace kv::charts
