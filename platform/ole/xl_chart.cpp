// The chart parts of an .xlsx (see xl_chart.h): a chart's ranges trimmed of their empty last rows, the charts
// written through libxlsxwriter and patched where it cannot say what they hold, and read back with expat.
#include "platform/ole/xl_chart.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/ole/xl_book.h"
#include "platform/ole/xl_package.h"
#include "platform/sys/cp949.h"

namespace kv::ole::xl {

// Cuts the trailing positions of `a` at which neither `a` nor any of `parallel` holds a non-empty
// cell, and returns a default TArea when no position holds one. For example, a = B2:B10 with
// values in B2:B6 and parallel = {A2:A10} with a text in A8 gives B2:B8: keep falls from 9 to 7,
// and r2 = 2 + 7 - 1.
TArea TrimTrailingEmpty(const TSheet& s, const TArea& a, const std::vector<TArea>& parallel) {
  if (!a.Valid()) return a;
  // A range runs down its rows when it spans more than one row or is a single column (so a single
  // cell counts as rows); a one-row range such as B2:F2 runs along its columns.
  const bool byRows = a.r2 > a.r1 || a.c2 == a.c1;
  const int len = byRows ? a.r2 - a.r1 + 1 : a.c2 - a.c1 + 1;
  // Tests position i of x along x's own direction, which may differ from a's.
  auto filled = [&](const TArea& x, int i) {
    if (!x.Valid()) return false;
    const bool xr = x.r2 > x.r1 || x.c2 == x.c1;
    const int row = xr ? x.r1 + i : x.r1, col = xr ? x.c1 : x.c1 + i;
    // A parallel range shorter than `a` has nothing at this position, so it cannot keep that
    // position of `a`.
    if (row > x.r2 || col > x.c2) return false;
    const TCell* c = s.Find(row, col);
    return c && c->kind != TCell::Empty;
  };
  // Scans back from the last position and stops at the first one that any of the ranges fills.
  int keep = len;
  while (keep > 0) {
    bool any = filled(a, keep - 1);
    for (const TArea& p : parallel) any = any || filled(p, keep - 1);
    if (any) break;
    --keep;
  }
  if (keep == 0) return {};
  TArea out = a;
  if (byRows) out.r2 = a.r1 + keep - 1;
  else out.c2 = a.c1 + keep - 1;
  return out;
}

// ---- writing ---------------------------------------------------------------------------------------------

namespace {

// Maps the model's chart type to libxlsxwriter's; the return after the switch covers a value
// outside the enumerators.
uint8_t LxwType(TChartType t) {
  switch (t) {
    case TChartType::Column: return LXW_CHART_COLUMN;
    case TChartType::ColumnStacked: return LXW_CHART_COLUMN_STACKED;
    case TChartType::Bar: return LXW_CHART_BAR;
    case TChartType::Line: return LXW_CHART_LINE;
    case TChartType::Pie: return LXW_CHART_PIE;
    case TChartType::Scatter: return LXW_CHART_SCATTER;
    case TChartType::ScatterLine: return LXW_CHART_SCATTER_STRAIGHT_WITH_MARKERS;
    case TChartType::Area: return LXW_CHART_AREA;
  }
  return LXW_CHART_COLUMN;
}

// Maps the model's marker to libxlsxwriter's in the same way, with Automatic for any other value.
uint8_t LxwMarker(TMarker m) {
  switch (m) {
    case TMarker::Automatic: return LXW_CHART_MARKER_AUTOMATIC;
    case TMarker::None: return LXW_CHART_MARKER_NONE;
    case TMarker::Square: return LXW_CHART_MARKER_SQUARE;
    case TMarker::Diamond: return LXW_CHART_MARKER_DIAMOND;
    case TMarker::Triangle: return LXW_CHART_MARKER_TRIANGLE;
    case TMarker::X: return LXW_CHART_MARKER_X;
    case TMarker::Star: return LXW_CHART_MARKER_STAR;
    case TMarker::ShortDash: return LXW_CHART_MARKER_SHORT_DASH;
    case TMarker::LongDash: return LXW_CHART_MARKER_LONG_DASH;
    case TMarker::Circle: return LXW_CHART_MARKER_CIRCLE;
  }
  return LXW_CHART_MARKER_AUTOMATIC;
}

// A chart without a single value to show is left out (a template's block no caller filled).
bool HasValues(const TSheet& s, const TChartSeries& ser) {
  // Only a Number cell counts, so a series whose cells are all text, dates or logicals is not
  // shown.
  const TArea& a = ser.val;
  if (!a.Valid()) return false;
  for (int r = a.r1; r <= a.r2; ++r)
    for (int c = a.c1; c <= a.c2; ++c)
      if (const TCell* cell = s.Find(r, c); cell && cell->kind == TCell::Number) return true;
  return false;
}

}  // namespace

// Adds each of the sheet's charts that has a series to show to the workbook at its anchor cell.
// chartNo counts the charts added to the workbook across its sheets, and PatchErrorBars opens
// xl/charts/chart<chartNo>.xml by it, so it is bumped only for a chart that is really added.
// Whatever libxlsxwriter cannot write (custom error bars, dash markers, a box plot) goes into
// `patches`, which PatchErrorBars applies to the closed file.
void WriteSheetCharts(lxw_workbook* book, lxw_worksheet* ws, const TSheet& s, int& chartNo,
                      std::vector<TErrPatch>& patches, bool keepEmpty) {
  // Without both handles nothing is added and chartNo stays unchanged.
  if (!book || !ws) return;
  // libxlsxwriter keeps the texts it is given by pointer until the workbook closes.
  static std::vector<std::unique_ptr<std::string>> keep;
  // Each text is copied into its own heap string. Growing the vector moves only the owning
  // pointers, so every pointer already handed out stays valid.
  auto hold = [&](const std::string& t) {
    keep.push_back(std::make_unique<std::string>(t));
    return keep.back()->c_str();
  };
  for (const TChart& ch : s.charts) {
    std::vector<const TChartSeries*> shown;
    for (const TChartSeries& ser : ch.series)
      if (keepEmpty ? ser.val.Valid() : HasValues(s, ser)) shown.push_back(&ser);
    // A chart with no series to show is not added at all, and so takes no chart number.
    if (shown.empty()) continue;
    lxw_chart* chart = workbook_add_chart(book, LxwType(ch.type));
    if (!chart) continue;
    ++chartNo;
    // serNo counts only the series actually added, so it matches the order of <c:ser> in the
    // written part that the patches search by.
    int serNo = 0;
    for (const TChartSeries* ser : shown) {
      // The values are trimmed together with their categories, so a trailing row that has a
      // category but no value keeps its place. Left untrimmed for templates.
      const TArea val = keepEmpty ? ser->val : TrimTrailingEmpty(s, ser->val, {ser->cat});
      const TArea cat = keepEmpty || !ser->cat.Valid() ? ser->cat : TrimTrailingEmpty(s, ser->cat, {ser->val});
      if (!val.Valid()) continue;
      lxw_chart_series* out =
          chart_add_series(chart, cat.Valid() ? hold(AreaRef(s.name, cat)) : nullptr, hold(AreaRef(s.name, val)));
      if (!out) continue;
      // A name taken from a cell is written as a formula with '='; a literal name goes in as it
      // is.
      if (ser->name.Valid()) chart_series_set_name(out, hold("=" + AreaRef(s.name, ser->name)));
      else if (!ser->nameText.empty()) chart_series_set_name(out, hold(ser->nameText));
      if (ser->marker != TMarker::Automatic) chart_series_set_marker_type(out, LxwMarker(ser->marker));
      // A patch with series -1 carries no ranges; it only makes PatchErrorBars rename this chart's
      // dash markers to the one name the file format has.
      if (ser->marker == TMarker::ShortDash || ser->marker == TMarker::LongDash) patches.push_back({chartNo, -1, {}, {}});
      // For Scatter the chart type alone decides the lines: reading maps a scatter chart to
      // Scatter only when every series has noLine.
      if (ser->noLine && ch.type != TChartType::Scatter) {
        lxw_chart_line none = {};
        none.none = LXW_TRUE;
        chart_series_set_line(out, &none);
      }
      // Error bars run along the values: across for bars lying across (the file format has no upright
      // ones there), upright for the others.
      lxw_series_error_bars* const bars = ch.type == TChartType::Bar ? out->x_error_bars : out->y_error_bars;
      switch (ser->errKind) {
        case TErrorKind::None: break;
        case TErrorKind::Custom:
          // The fixed bar of 1 makes libxlsxwriter write an <c:errBars> block, which
          // PatchErrorBars replaces with the custom plus and minus ranges. Without a plus range,
          // no bars are written.
          if (ser->plus.Valid()) {
            chart_series_set_error_bars(bars, LXW_CHART_ERROR_BAR_TYPE_FIXED, 1);
            // A missing minus range makes the bars symmetric, using the plus range for both.
            const TArea minus = ser->minus.Valid() ? ser->minus : ser->plus;
            // The error ranges keep the length of the values they belong to.
            TArea plus = ser->plus, min = minus;
            // For example, values B2:B6 with plus D2:D20 give plus D2:D6, since r2 = 2 + (6 - 2).
            const bool rows = val.r2 > val.r1 || val.c2 == val.c1;
            if (rows) plus.r2 = plus.r1 + (val.r2 - val.r1), min.r2 = min.r1 + (val.r2 - val.r1);
            else plus.c2 = plus.c1 + (val.c2 - val.c1), min.c2 = min.c1 + (val.c2 - val.c1);
            // The patch records the chart and the series position by which PatchErrorBars finds
            // this series' <c:errBars>.
            patches.push_back({chartNo, serNo, AreaRef(s.name, plus), AreaRef(s.name, min)});
          }
          break;
        case TErrorKind::Fixed:
          chart_series_set_error_bars(bars, LXW_CHART_ERROR_BAR_TYPE_FIXED, ser->errValue);
          break;
        case TErrorKind::Percent:
          chart_series_set_error_bars(bars, LXW_CHART_ERROR_BAR_TYPE_PERCENTAGE, ser->errValue);
          break;
        case TErrorKind::StdDev:
          chart_series_set_error_bars(bars, LXW_CHART_ERROR_BAR_TYPE_STD_DEV, ser->errValue);
          break;
        case TErrorKind::StdError:
          // The standard error takes no amount.
          chart_series_set_error_bars(bars, LXW_CHART_ERROR_BAR_TYPE_STD_ERROR, 0);
          break;
      }
      // Only a linear trend line is written.
      if (ser->trend) chart_series_set_trendline(out, LXW_CHART_TRENDLINE_TYPE_LINEAR, 0);
      ++serNo;
    }
    // A negative gap means unset, leaving libxlsxwriter's default.
    if (ch.gap >= 0) chart_set_series_gap(chart, static_cast<uint16_t>(ch.gap));
    // The title is a formula when it is bound to a cell, otherwise literal text.
    if (ch.titleRef.Valid()) chart_title_set_name(chart, hold("=" + AreaRef(s.name, ch.titleRef)));
    else if (!ch.title.empty()) chart_title_set_name(chart, hold(ch.title));
    // A pie has no axes to name.
    if (ch.type != TChartType::Pie) {
      if (ch.xTitleRef.Valid()) chart_axis_set_name(chart->x_axis, hold("=" + AreaRef(s.name, ch.xTitleRef)));
      else if (!ch.xTitle.empty()) chart_axis_set_name(chart->x_axis, hold(ch.xTitle));
      if (ch.yTitleRef.Valid()) chart_axis_set_name(chart->y_axis, hold("=" + AreaRef(s.name, ch.yTitleRef)));
      else if (!ch.yTitle.empty()) chart_axis_set_name(chart->y_axis, hold(ch.yTitle));
    }
    // A line chart with up/down bars, high-low lines and exactly five shown series is a box plot;
    // PatchErrorBars turns it into a stock chart plus a median line.
    if (ch.type == TChartType::Line && ch.upDownBars && ch.highLowLines && shown.size() == 5)
      patches.push_back({chartNo, kBoxAsStock, {}, {}});
    if (ch.upDownBars) chart_set_up_down_bars(chart);
    if (ch.highLowLines) chart_set_high_low_lines(chart, nullptr);
    if (!ch.legend) chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);
    lxw_chart_options opt = {};
    // The scales are relative to libxlsxwriter's default chart size of 480 x 288 pixels; a width
    // of 720 gives 1.5.
    opt.x_scale = ch.width / 480.0;
    opt.y_scale = ch.height / 288.0;
    // The model's rows and columns count from 1 and libxlsxwriter's from 0.
    worksheet_insert_chart_opt(ws, static_cast<lxw_row_t>(ch.row - 1), static_cast<lxw_col_t>(ch.col - 1), chart, &opt);
  }
}

namespace {

// Escapes the markup characters of a reference that is put into the text of a chart part's
// element.
std::string XmlEscape(const std::string& s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '\'': o += "&apos;"; break;
      default: o += c;
    }
  }
  return o;
}

// The n-th (0-based) occurrence of `tag` in `xml` at or after `from`; npos when missing.
size_t NthTag(const std::string& xml, const std::string& tag, int n, size_t from = 0) {
  // With n = 0 this is the first match; each further step searches from one past the previous
  // match.
  size_t at = xml.find(tag, from);
  for (; at != std::string::npos && n > 0; --n) at = xml.find(tag, at + 1);
  return at;
}

// The box plot's line chart as a stock chart of the box and whisker series and a line chart of the median
// (kBoxAsStock); the text unchanged when it is not such a chart.
std::string BoxAsStock(const std::string& xml) {
  // Only the part's first line chart is looked at; without both of its tags in order, the text is
  // returned unchanged.
  const size_t b = xml.find("<c:lineChart>"), e = xml.find("</c:lineChart>");
  if (b == std::string::npos || e == std::string::npos || e < b) return xml;
  const std::string body = xml.substr(b, e - b);
  std::vector<std::string> sers;
  for (size_t at = body.find("<c:ser>"); at != std::string::npos; at = body.find("<c:ser>", at + 1)) {
    const size_t end = body.find("</c:ser>", at);
    if (end == std::string::npos) return xml;
    // The 8 is the length of "</c:ser>", so each piece holds one whole series.
    sers.push_back(body.substr(at, end + 8 - at));
  }
  const size_t ax = body.find("<c:axId ");
  // Anything other than exactly five series, or a chart without axis ids, is left as it is.
  if (sers.size() != 5 || ax == std::string::npos) return xml;
  int median = -1;
  for (size_t i = 0; i < sers.size(); ++i)
    if (sers[i].find("<c:symbol val=\"dash\"/>") != std::string::npos) median = static_cast<int>(i);
  if (median < 0) return xml;
  std::vector<std::string> box;
  for (size_t i = 0; i < sers.size(); ++i)
    if (static_cast<int>(i) != median) box.push_back(sers[i]);
  // Open, high, low and close: the box runs from the first to the last, the whisker over all four (which of
  // the two others is the high one matters to no drawing, so they keep their order and a file read and
  // written again stays the same).
  const std::string axes = body.substr(ax);
  // The four box series keep their written order, so the first and last still bound the box.
  std::string stock = "<c:stockChart>" + box[0] + box[1] + box[2] + box[3];
  const size_t hl = body.find("<c:hiLowLines"), ud = body.find("<c:upDownBars>"), udEnd = body.find("</c:upDownBars>");
  // An existing high-low lines element is kept as written, otherwise an empty one is added.
  stock += hl != std::string::npos ? body.substr(hl, body.find("/>", hl) + 2 - hl) : "<c:hiLowLines/>";
  // The 15 is the length of "</c:upDownBars>"; without bars in the line chart, a default set with
  // a gap of 150 is added.
  stock += ud != std::string::npos && udEnd != std::string::npos ? body.substr(ud, udEnd + 15 - ud)
                                                                 : "<c:upDownBars><c:gapWidth val=\"150\"/><c:upBars/><c:downBars/></c:upDownBars>";
  // The axis ids, without the line chart's own marker flag.
  std::string ids;
  // Every axis id from the first one to the end of the line chart is collected, and both new plots
  // share these axes.
  for (size_t at = axes.find("<c:axId "); at != std::string::npos; at = axes.find("<c:axId ", at + 1))
    ids += axes.substr(at, axes.find("/>", at) + 2 - at);
  stock += ids + "</c:stockChart>";
  // The median becomes a line chart of its own with markers, drawn over the box.
  const std::string line = "<c:lineChart><c:grouping val=\"standard\"/><c:varyColors val=\"0\"/>" + sers[median] +
                           "<c:marker val=\"1\"/>" + ids + "</c:lineChart>";
  // The 14 is the length of "</c:lineChart>": the old line chart is replaced by the stock chart
  // followed by the new line chart.
  return xml.substr(0, b) + stock + line + xml.substr(e + 14);
}

}  // namespace

// Opens the written workbook for update and rewrites each chart part named in `patches`: the dash
// markers are renamed, a box plot becomes a stock chart, and the placeholder error bars become
// custom ranges. A chart part that cannot be read is skipped. Any failure to replace a part
// discards every change and returns false.
bool PatchErrorBars(const std::string& path, const std::vector<TErrPatch>& patches, std::string& why) {
  if (patches.empty()) return true;
  std::map<int, std::vector<const TErrPatch*>> byChart;
  for (const TErrPatch& p : patches) byChart[p.chart].push_back(&p);
  int err = 0;
  zip_t* z = zip_open(kv::sys::NativeName(path).c_str(), 0, &err);
  if (!z) {
    why = "cannot reopen the workbook for its error bars";
    return false;
  }
  // libzip reads these buffers when the archive is closed, so they must outlive the loop.
  std::vector<std::unique_ptr<std::string>> bodies;
  for (const auto& [no, list] : byChart) {
    const std::string name = "xl/charts/chart" + std::to_string(no) + ".xml";
    std::string xml;
    if (!detail::ReadEntry(z, name, xml)) continue;
    // Later series first, so earlier positions stay valid.
    std::vector<const TErrPatch*> sorted = list;
    // Patching from the last series back means a replacement never moves the offsets of the series
    // still to be patched.
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->series > b->series; });
    // The renaming comes first, since BoxAsStock finds the median by its "dash" symbol.
    for (const char* bad : {"\"short_dash\"", "\"long_dash\""})
      for (size_t at = 0; (at = xml.find(bad, at)) != std::string::npos;) xml.replace(at, std::strlen(bad), "\"dash\"");
    // The box conversion runs before the error bars, so the series counts below apply to the
    // rewritten order.
    if (std::any_of(list.begin(), list.end(), [](const TErrPatch* p) { return p->series == kBoxAsStock; })) xml = BoxAsStock(xml);
    for (const TErrPatch* p : sorted) {
      // Entries with a negative series carry no ranges.
      if (p->series < 0) continue;
      const size_t ser = NthTag(xml, "<c:ser>", p->series);
      if (ser == std::string::npos) continue;
      const size_t b = xml.find("<c:errBars>", ser), e = xml.find("</c:errBars>", ser);
      const size_t next = xml.find("<c:ser>", ser + 1);
      // The bars found must belong to this series, that is, lie before the next <c:ser>; otherwise
      // the series is left alone.
      if (b == std::string::npos || e == std::string::npos || (next != std::string::npos && b > next)) continue;
      std::string dir;
      // The direction of the bars that libxlsxwriter wrote (across or upright) is carried into the
      // new block.
      if (const size_t d = xml.find("<c:errDir", b); d != std::string::npos && d < e)
        dir = xml.substr(d, xml.find("/>", d) + 2 - d);
      const std::string bars = "<c:errBars>" + dir +
                               "<c:errBarType val=\"both\"/><c:errValType val=\"cust\"/><c:noEndCap val=\"0\"/>"
                               "<c:plus><c:numRef><c:f>" + XmlEscape(p->plus) + "</c:f></c:numRef></c:plus>"
                               "<c:minus><c:numRef><c:f>" + XmlEscape(p->minus) + "</c:f></c:numRef></c:minus>";
      // This replaces the text from <c:errBars> up to the existing </c:errBars>, which then closes
      // the new block.
      xml.replace(b, e - b, bars);
    }
    bodies.push_back(std::make_unique<std::string>(std::move(xml)));
    zip_source_t* src = zip_source_buffer(z, bodies.back()->data(), bodies.back()->size(), 0);
    const zip_int64_t idx = zip_name_locate(z, name.c_str(), 0);
    if (!src || idx < 0 || zip_file_replace(z, static_cast<zip_uint64_t>(idx), src, 0) < 0) {
      if (src) zip_source_free(src);
      zip_discard(z);
      why = "cannot write the chart's error bars";
      return false;
    }
  }
  // The changes reach the file only when the archive closes; if that fails they are discarded.
  if (zip_close(z) != 0) {
    zip_discard(z);
    why = "cannot write the chart's error bars";
    return false;
  }
  return true;
}

// ---- reading ---------------------------------------------------------------------------------------------

namespace {

// "xl/drawings/_rels/drawing1.xml.rels": rId -> chart number.
std::map<std::string, int> ChartRels(const std::string& xml) {
  // The 12 is the length of "charts/chart", so atoi reads the digits after it:
  // "../charts/chart3.xml" gives 3. Targets that are not charts are left out.
  std::map<std::string, int> out;
  detail::TXml h;
  h.start = [&](const std::string& n, const char** a) {
    if (n != "Relationship") return;
    const char* id = detail::Attr(a, "Id");
    const char* target = detail::Attr(a, "Target");
    if (!id || !target) return;
    if (const char* p = std::strstr(target, "charts/chart")) {
      const int no = std::atoi(p + 12);
      if (no > 0) out[id] = no;
    }
  };
  detail::Parse(xml, h);
  return out;
}

struct TAnchor {
  // Rows and columns count from 1; rowTo and colTo stay 0 when the anchor has no "to" corner.
  int row = 1, col = 1, rowTo = 0, colTo = 0;
};

// A drawing part's anchors: chart number -> where it sits.
void DrawingAnchors(const std::string& xml, const std::map<std::string, int>& rels, std::map<int, TAnchor>& out) {
  detail::TXml h;
  TAnchor cur;
  std::string where;  // "from" or "to"
  std::string field;  // "row" / "col"
  std::string text;
  h.start = [&](const std::string& n, const char** a) {
    // Each anchor starts afresh, so a chart's position comes only from its own anchor.
    if (n == "twoCellAnchor" || n == "oneCellAnchor" || n == "absoluteAnchor") cur = {};
    else if (n == "from" || n == "to") where = n;
    else if ((n == "row" || n == "col") && !where.empty()) field = n, text.clear();
    else if (n == "chart") {
      // The chart element follows the from and to corners within its anchor, so cur already holds
      // them here.
      const char* id = detail::Attr(a, "id");
      if (id)
        if (auto it = rels.find(id); it != rels.end()) out[it->second] = cur;
    }
  };
  h.text = [&](const char* s, int len) {
    if (!field.empty()) text.append(s, static_cast<size_t>(len));
  };
  h.end = [&](const std::string& n) {
    if (n == "from" || n == "to") where.clear();
    if ((n == "row" || n == "col") && !field.empty()) {
      // The drawing's row and column numbers count from 0, and the model's from 1.
      const int v = std::atoi(text.c_str()) + 1;
      if (where == "from") (n == "row" ? cur.row : cur.col) = v;
      else (n == "row" ? cur.rowTo : cur.colTo) = v;
      field.clear();
    }
  };
  detail::Parse(xml, h);
}

// The sheet part of a reference is the text before its last '!', with the surrounding quotes
// removed and doubled quotes made single: "'It''s data'!$A$1:$A$4" gives "It's data". A leading
// '=' is dropped, and a reference without '!' gives an empty name.
std::string SheetOf(const std::string& ref) {
  const size_t bang = ref.rfind('!');
  if (bang == std::string::npos) return {};
  std::string s = ref.substr(0, bang);
  if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') {
    s = s.substr(1, s.size() - 2);
    std::string u;
    for (size_t i = 0; i < s.size(); ++i) {
      u += s[i];
      if (s[i] == '\'' && i + 1 < s.size() && s[i + 1] == '\'') ++i;
    }
    s = u;
  }
  if (!s.empty() && s[0] == '=') s.erase(0, 1);
  return s;
}

// Any name not listed reads as Automatic.
TMarker MarkerOf(const std::string& v) {
  static const std::map<std::string, TMarker> k = {
      {"none", TMarker::None},   {"square", TMarker::Square}, {"diamond", TMarker::Diamond},
      {"triangle", TMarker::Triangle}, {"x", TMarker::X},     {"star", TMarker::Star},
      {"dash", TMarker::ShortDash}, {"circle", TMarker::Circle}, {"auto", TMarker::Automatic},
      {"short_dash", TMarker::ShortDash}, {"long_dash", TMarker::LongDash}};  // as older files of ours name them
  auto it = k.find(v);
  return it == k.end() ? TMarker::Automatic : it->second;
}

// One chart part into a chart; the sheet its first series names.
bool ParseChart(const std::string& xml, TChart& ch, std::string& sheet) {
  detail::TXml h;
  std::vector<std::string> path;
  std::string text, richText;
  TChartSeries* ser = nullptr;
  int valAxes = 0;
  std::string axis;  // "cat" / "val1" / "val2" while inside an axis
  bool scatter = false, barDirBar = false, stacked = false;
  std::string plotKind;
  int stockClose = -1;  // the stock chart's last series (the box's other end)
  // The test includes the element just opened, since start pushes it first.
  auto inside = [&](const char* n) { return std::find(path.begin(), path.end(), n) != path.end(); };
  h.start = [&](const std::string& n, const char** a) {
    path.push_back(n);
    text.clear();
    const char* val = detail::Attr(a, "val");
    if (n == "barChart" || n == "lineChart" || n == "pieChart" || n == "scatterChart" || n == "areaChart" ||
        n == "bar3DChart" || n == "line3DChart" || n == "pie3DChart" || n == "doughnutChart" ||
        n == "area3DChart" || n == "radarChart" || n == "stockChart")
      plotKind = plotKind.empty() ? n : plotKind;
    else if (n == "barDir" && val) barDirBar = std::strcmp(val, "bar") == 0;
    else if (n == "grouping" && val && inside("barChart")) stacked = std::strncmp(val, "stacked", 7) == 0;
    else if (n == "ser") {
      ch.series.emplace_back();
      ser = &ch.series.back();
    } else if (n == "catAx" || n == "dateAx") axis = "cat";
    else if (n == "valAx") axis = ++valAxes == 1 ? "val1" : "val2";
    else if (n == "symbol" && val && ser && inside("marker")) ser->marker = MarkerOf(val);
    else if (n == "noFill" && ser && inside("ln") && inside("spPr") && !inside("marker") && !inside("errBars") &&
             path.size() >= 4 && path[path.size() - 3] == "spPr" && path[path.size() - 4] == "ser")
      ser->noLine = true;
    else if (n == "errValType" && val && ser) {
      const std::string v = val;
      // Any other kind of value reads as a standard error.
      ser->errKind = v == "cust" ? TErrorKind::Custom : v == "fixedVal" ? TErrorKind::Fixed
                   : v == "percentage" ? TErrorKind::Percent : v == "stdDev" ? TErrorKind::StdDev
                   : TErrorKind::StdError;
    } else if (n == "val" && val && ser && inside("errBars")) ser->errValue = std::strtod(val, nullptr);
    else if (n == "upDownBars") ch.upDownBars = true;
    else if (n == "trendline" && ser) ser->trend = true;
    else if (n == "gapWidth" && val) ch.gap = std::atoi(val);
    else if (n == "hiLowLines") ch.highLowLines = true;
    else if (n == "legend") ch.legend = true;
    else if (n == "title") richText.clear();
  };
  h.text = [&](const char* s, int len) { text.append(s, static_cast<size_t>(len)); };
  h.end = [&](const std::string& n) {
    const std::string body = text;
    text.clear();
    // A title's rich text may come in several runs, which are joined together.
    if (n == "t" && inside("title")) richText += body;
    if (n == "f") {
      // Where the reference sits: the parent chain says what it names.
      const TArea area = ParseAreaRef(body);
      const bool inErr = inside("errBars");
      if (ser && inside("ser")) {
        // The sheet is taken from the first reference that any series holds.
        if (sheet.empty()) sheet = SheetOf(body);
        if (inErr && inside("plus")) ser->plus = area;
        else if (inErr && inside("minus")) ser->minus = area;
        else if (inside("tx")) ser->name = area;
        else if (inside("cat") || inside("xVal")) ser->cat = area;
        else if (inside("val") || inside("yVal")) ser->val = area;
      } else if (inside("title")) {
        // A title reference outside any axis is the chart's own title.
        if (axis.empty()) ch.titleRef = area;
        else if (axis == "cat" || (axis == "val1" && scatter)) ch.xTitleRef = area;
        else ch.yTitleRef = area;
      }
    }
    // A literal series name is the cached <c:v> under tx, outside the categories and values.
    if (n == "v" && ser && inside("tx") && !inside("cat") && !inside("val")) ser->nameText = body;
    if (n == "title" && !richText.empty()) {
      // Axis titles sit inside their axis element, so the axis that is open decides which title
      // this is.
      if (axis.empty()) ch.title = richText;
      else if (axis == "cat" || (axis == "val1" && scatter)) ch.xTitle = richText;
      else ch.yTitle = richText;
    }
    if (n == "ser") ser = nullptr;
    // This records the stock chart's last series, which is the box's closing end.
    if (n == "stockChart" && !ch.series.empty()) stockClose = static_cast<int>(ch.series.size()) - 1;
    if (n == "catAx" || n == "valAx" || n == "dateAx") axis.clear();
    // A delete inside the legend hides it.
    if (n == "delete" && path.size() >= 2 && path[path.size() - 2] == "legend") ch.legend = false;
    path.pop_back();
  };
  // Scatter charts are known from the plot kind before their axes are read.
  scatter = xml.find("<c:scatterChart>") != std::string::npos;
  const bool ok = detail::Parse(xml, h);
  // Boxes run from the first series to the last: the stock chart's last one goes after the others' series.
  if (stockClose >= 0 && stockClose + 1 < static_cast<int>(ch.series.size()))
    std::rotate(ch.series.begin() + stockClose, ch.series.begin() + stockClose + 1, ch.series.end());
  if (plotKind == "barChart" || plotKind == "bar3DChart")
    ch.type = barDirBar ? TChartType::Bar : stacked ? TChartType::ColumnStacked : TChartType::Column;
  else if (plotKind == "lineChart" || plotKind == "line3DChart" || plotKind == "stockChart" || plotKind == "radarChart")
    ch.type = TChartType::Line;
  else if (plotKind == "pieChart" || plotKind == "pie3DChart" || plotKind == "doughnutChart") ch.type = TChartType::Pie;
  else if (plotKind == "areaChart" || plotKind == "area3DChart") ch.type = TChartType::Area;
  else if (plotKind == "scatterChart") {
    // A scatter chart without series reads as ScatterLine.
    bool allNoLine = !ch.series.empty();
    for (const TChartSeries& s : ch.series) allNoLine = allNoLine && s.noLine;
    ch.type = allNoLine ? TChartType::Scatter : TChartType::ScatterLine;
  }
  // A chart with no legend element shows no legend.
  if (xml.find("<c:legend>") == std::string::npos) ch.legend = false;
  return ok;
}

}  // namespace

// Collects every chart part and every drawing's anchors in one pass over the archive, and then
// parses the charts in the order of their numbers. A damaged chart part fails the whole read. A
// chart without an anchor keeps the TChart's own position and size.
bool ReadXlsxCharts(const std::string& path, std::vector<TReadChart>& out, std::string& why) {
  int err = 0;
  zip_t* z = zip_open(kv::sys::NativeName(path).c_str(), ZIP_RDONLY, &err);
  if (!z) {
    why = "the file is not a workbook";
    return false;
  }
  std::map<int, TAnchor> anchors;
  std::map<int, std::string> charts;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* nm = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    if (!nm) continue;
    const std::string name = nm;
    int no = 0;
    // sscanf reports 1 even when the literal ".xml" after the number does not match, hence the
    // separate check of the ending.
    if (std::sscanf(name.c_str(), "xl/charts/chart%d.xml", &no) == 1 && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".xml") == 0 && no > 0) {
      std::string xml;
      if (detail::ReadEntry(z, name, xml)) charts[no] = std::move(xml);
    } else if (name.rfind("xl/drawings/drawing", 0) == 0 && name.find("_rels") == std::string::npos) {
      const std::string base = name.substr(std::strlen("xl/drawings/"));
      std::string xml, rels;
      if (detail::ReadEntry(z, name, xml) && detail::ReadEntry(z, "xl/drawings/_rels/" + base + ".rels", rels))
        DrawingAnchors(xml, ChartRels(rels), anchors);
    }
  }
  // The archive was opened read-only and is closed without writing anything.
  zip_discard(z);
  for (auto& [no, xml] : charts) {
    TReadChart rc;
    if (!ParseChart(xml, rc.chart, rc.sheet)) {
      why = "the chart part " + std::to_string(no) + " is damaged";
      return false;
    }
    if (auto it = anchors.find(no); it != anchors.end()) {
      rc.chart.row = it->second.row;
      rc.chart.col = it->second.col;
      // The size is estimated at 20 per row and 64 per column spanned: rows 5 to 15 give a height
      // of 200.
      if (it->second.rowTo > it->second.row) rc.chart.height = (it->second.rowTo - it->second.row) * 20;
      if (it->second.colTo > it->second.col) rc.chart.width = (it->second.colTo - it->second.col) * 64;
    }
    out.push_back(std::move(rc));
  }
  return true;
}

}  // namespace kv::ole::xl
