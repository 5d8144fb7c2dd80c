// The chart control's settings file (see graph_settings.h).
#include "results/charts/graph_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/xbase/number_format.h"

namespace kv::charts {

namespace xb = kv::xbase;

namespace {

constexpr const char* kCrlf = "\r\n";

// A text as a value of one setting: what would end the line or split a list becomes a blank. An "=" stays
// ("A = a1" names a group): a line's key ends at its first "=".
std::string Clean(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n' || c == '~' || c == '^') c = ' ';
  return s;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

xb::Value AsNum(const xb::Value& v) { return v.IsNum() ? v : xb::Value::Num(0, 0); }
// A number as the files write it: a value that is no number (NaN, a missing point) leaves its place empty,
// which reads back as no point.
std::string NumText(const xb::Value& v) {
  const xb::Value n = AsNum(v);
  return std::isfinite(n.Num()) ? xb::STR(n) : std::string();
}

std::string Join(const std::vector<std::string>& a, const std::string& sep) {
  std::string s;
  for (size_t i = 0; i < a.size(); ++i) s += (i ? sep : "") + a[i];
  return s;
}

// A list of numbers: STR texts joined by "~".
std::string List(const xb::ValueArray& a) {
  std::vector<std::string> t;
  for (const xb::Value& v : a) t.push_back(NumText(v));
  return Join(t, "~");
}
std::string Counting(size_t n) {
  xb::ValueArray a;
  for (size_t i = 1; i <= n; ++i) a.push_back(xb::Value::Num(static_cast<double>(i), 0));
  return List(a);
}
// A matrix: rows of trimmed numbers joined by "~", rows joined by "^".
std::string Matrix(const xb::ValueArray& rows) {
  std::vector<std::string> out;
  for (const xb::Value& r : rows) {
    std::vector<std::string> t;
    for (const xb::Value& v : r.IsArray() ? r.Items() : xb::ValueArray{r}) t.push_back(Trim(NumText(v)));
    out.push_back(Join(t, "~"));
  }
  return Join(out, "^");
}
std::string Labels(const std::vector<std::string>& a) {
  std::vector<std::string> t;
  for (const std::string& s : a) t.push_back(Clean(s));
  return Join(t, "~");
}

bool IsMatrix(const xb::ValueArray& d) { return !d.empty() && d[0].IsArray(); }
const xb::ValueArray& Row(const xb::ValueArray& d, size_t i) {
  static const xb::ValueArray none;
  return i < d.size() && d[i].IsArray() ? d[i].Items() : none;
}

class TOut {
 public:
  void Key(const std::string& k, const std::string& v) { s_ += k + "=" + v + kCrlf; }
  // A data value ends with its own line break, so an empty line follows it.
  void Data(const std::string& k, const std::string& v) { s_ += k + "=" + v + kCrlf + kCrlf; }
  std::string s_ = std::string("[Graph]") + kCrlf;
};

}  // namespace

kv::gdi::COLORREF GRAPHCOLOR(int n, bool lBackground) {
  using kv::gdi::RGB;
  static const kv::gdi::COLORREF kColours[16] = {
      RGB(0, 0, 0),       RGB(0, 0, 128),     RGB(0, 128, 0),   RGB(0, 128, 128), RGB(128, 0, 0),   RGB(128, 0, 128),
      RGB(128, 128, 0),   RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 255), RGB(0, 255, 0),   RGB(0, 255, 255),
      RGB(255, 0, 0),     RGB(255, 0, 255),   RGB(255, 255, 0), RGB(255, 255, 255)};
  if (n >= 0 && n < 16) return kColours[n];
  return lBackground ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

bool GRAPHSETTINGSKIND(int nType) {
  return nType == 9 || nType == 6 || nType == 4 || nType == 109 || nType == 104 || nType == 3 || nType == 17;
}

namespace {

// One chart's settings text as it is written: the call's data and texts, and what its title makes of them.
struct TGraphKeys {
  TGraphKeys(const xb::ValueArray& data, int type, const std::vector<std::string>& labels, const std::string& cTitle,
             const std::vector<std::string>& legend, const std::vector<double>& extra)
      : aData(data), aLabels(labels), aLegend(legend), aExtra(extra), nType(type), title(Trim(cTitle)),
        matrix(IsMatrix(data)), sets(matrix ? data.size() : 1) {
    for (const xb::Value& r : aData) longest = std::max(longest, r.IsArray() ? r.Items().size() : size_t{1});
    static const char* kMeans[] = {"Means by Groups", "Analysis of Variance", "Two Way ANOVA",
                                   "Repeated Observations", "Repeated Measures", "Related Observations"};
    means = nType == 6 && std::find(std::begin(kMeans), std::end(kMeans), title) != std::end(kMeans);
    paired = nType == 6 && title == "Paired Observations";
  }

  const xb::ValueArray& aData;
  const std::vector<std::string>& aLabels;
  const std::vector<std::string>& aLegend;
  const std::vector<double>& aExtra;
  const int nType;
  const std::string title;
  const bool matrix;
  const size_t sets;
  size_t longest = 0;  // the longest data row
  bool means = false, paired = false;
  TOut o;

  std::string Extra(size_t i) const {
    return i < aExtra.size() ? xb::STR(xb::Value::Num(aExtra[i], 2)) : xb::STR(xb::Value::Num(0, 2));
  }
  // The two error-bar keys: from the second data row, or from its two parts when it holds two lists. Sets
  // drawn side by side have a list of amounts each: the keys then hold them as a matrix, a row per set.
  void ErrorBars(const xb::Value& second) {
    const xb::ValueArray& e = second.IsArray() ? second.Items() : xb::ValueArray{};
    const bool parts = e.size() == 2 && e[0].IsArray();
    auto amounts = [](const xb::ValueArray& a) { return IsMatrix(a) ? Matrix(a) : List(a); };
    o.Data("EBarGraphDataMinus", amounts(parts ? e[0].Items() : e));
    o.Data("EBarGraphDataPlus", amounts(parts ? e[1].Items() : e));
  }
  // The keys every kind has, with the titles (some titles of lines name their axes themselves).
  void Common(std::vector<std::string> titles) {
    const bool noBottom = means || paired || nType == 109;
    if (nType == 6) {
      if (title == "Kaplan-Meier Method" || title == "Life Table Method") titles[1] = "Time", titles[2] = "% Survival";
      else if (title == "Hazard Function") titles[1] = "Time", titles[2] = "Hazard Rate";
      else if (title == "Log-Log Survival Function") titles[1] = "Log Time", titles[2] = "Log Hazard";
      else if (title == "Survival Function at Mean of Covariates") titles[2] = "Proportion Survival";
    }
    o.Key("HelpFile", "GRAPH.HLP");
    o.Key("PrintStyle", "1");
    o.Key("PropertyPages", "1");
    o.Key("Toolbar", "3");
    o.Key("RandomData", "0");
    o.Key("TickStyle", "1");
    o.Key("Background", "15~-1~-1~-1~-1~-1~-1");
    if (!Trim(titles[0]).empty()) o.Key("GraphTitle", Clean(Trim(titles[0])));
    if (!noBottom && !Trim(titles[1]).empty()) o.Key("BottomTitle", Clean(Trim(titles[1])));
    if (!Trim(titles[2]).empty()) {
      o.Key("LeftTitle", Clean(Trim(titles[2])));
      o.Key("LeftTitleStyle", "1");
    }
  }
  // 9: a scatter of x (the first data row) and y (the second).
  void Scatter() {
    const xb::ValueArray& x = Row(aData, 0);
    const xb::ValueArray& y = Row(aData, 1);
    o.Key("NumPoints", std::to_string(y.size()));
    o.Key("GraphType", "9");
    o.Key("GraphStyle", "2");
    o.Key("LegendStyle", "1");
    o.Key("OverlayColor", "0");
    o.Key("SymbolData", title == "Spearman Correlation" ? "7" : "13");
    if (title == "Regression") o.Key("LineStats", "8");
    if (title == "Normal Probability Plot") {
      o.Key("XAxisPos", "2");
      o.Key("YAxisMax", "3~0");
      o.Key("YAxisMin", "-3~0");
      o.Key("YAxisStyle", "2~0");
      o.Key("YAxisTicks", "3~1");
    }
    if (title == "Bland-Altman Plot") {
      o.Key("XAxisPos", "2");
      o.Key("LineStats", "1");
      o.Key("YAxisMax", Extra(2));
      o.Key("YAxisMin", Extra(3));
      o.Key("YAxisStyle", "2");
      o.Key("LimitLines", "3");
      o.Key("LimitLinePattern", "1");
      o.Key("LimitHighValue", Extra(0));
      o.Key("LimitLowValue", Extra(1));
      o.Key("LimitHighLabel", "Mean + 2SD");
      o.Key("LimitLowLabel", "Mean - 2SD");
    }
    o.Data("GraphData", List(y));
    o.Data("XPosData", List(x));
  }
  // 6: lines, one per set.
  void Lines() {
    // Sets of their own lengths and places: the first data row holds each set's values, the second each
    // set's x positions.
    const bool twoRows = aData.size() == 2 && IsMatrix(Row(aData, 0)) && IsMatrix(Row(aData, 1));
    const xb::ValueArray& ys = twoRows ? Row(aData, 0) : aData;
    const size_t nSets = twoRows ? ys.size() : sets;
    size_t nLongest = longest;
    bool uneven = false;
    if (twoRows) {
      nLongest = 0;
      for (const xb::Value& r : ys) nLongest = std::max(nLongest, r.Items().size());
      for (const xb::Value& r : ys) uneven = uneven || r.Items().size() != nLongest;
    }
    auto perSet = [&](const std::string& v) { return Join(std::vector<std::string>(nSets, v), "~"); };
    o.Key("NumSets", std::to_string(nSets));
    o.Key("NumPoints", std::to_string(nLongest));
    o.Key("GraphType", "6");
    const bool anova = title == "Analysis of Variance";
    if (means) {
      o.Key("GraphStyle", "5");
      o.Key("SymbolData", perSet(title == "Related Observations" ? "7" : "13"));
      o.Key("XAxisMax", std::to_string(nLongest + 1));
      o.Key("XAxisTicks", std::to_string(nLongest + 1));
      o.Key("XAxisStyle", "2");
      o.Data("XPosData", twoRows ? Matrix(Row(aData, 1)) : Counting(nLongest));
      if (title == "Repeated Observations" && twoRows && uneven) {
        // 0 for each point a set has, -9 for each it lacks up to the longest set.
        std::vector<std::string> marks;
        for (const xb::Value& r : ys) {
          std::vector<std::string> m(nLongest, "-9");
          std::fill_n(m.begin(), r.Items().size(), "0");
          marks.push_back(Join(m, "~"));
        }
        o.Data("ExtraData", Join(marks, "^"));
      } else if (title == "Repeated Observations" && !twoRows && aData.size() > 1) {
        o.Key("EBarSource", "5");
        ErrorBars(aData[1]);
      }
    } else if (paired) {
      o.Key("GraphStyle", "5");
      o.Key("SymbolData", perSet("13"));
      o.Key("ColorData", perSet("9"));
      o.Data("XPosData", Join(std::vector<std::string>(nSets, "0.5~1.5"), "^"));
      o.Key("XAxisMax", "2");
      o.Key("XAxisTicks", "4");
      o.Key("XAxisStyle", "2");
      o.Key("Ticks", "3");
      o.Key("LabelText", "~" + Clean(aLabels.size() > 0 ? aLabels[0] : "") + "~~" + Clean(aLabels.size() > 1 ? aLabels[1] : ""));
    } else if (title == "Trend") {
      o.Key("GraphStyle", "5");
      o.Key("GridStyle", "1");
      o.Key("SymbolData", perSet("13"));
    } else {
      o.Key("GraphStyle", "4");
      if (twoRows) o.Data("XPosData", Matrix(Row(aData, 1)));
    }
    if (title == "Life Table Method") {
      o.Key("XAxisMax", Clean(aLabels.size() > 0 ? aLabels[0] : ""));
      o.Key("XAxisTicks", Clean(aLabels.size() > 1 ? aLabels[1] : ""));
    } else if (!paired) {
      const std::vector<std::string>& l = anova ? aLegend : aLabels;
      if (!l.empty()) o.Key("LabelText", "~" + Labels(l));
    }
    const std::vector<std::string>& legend = anova ? aLabels : aLegend;
    if (!legend.empty()) {
      o.Key("LegendText", Labels(legend));
      o.Key("LegendSize", "9");
      o.Key("LegendStyle", "1");
    }
    o.Key("OverlayColor", "0");
    o.Key("ThickLines", "0");
    o.Data("GraphData", twoRows ? Matrix(ys) : matrix ? Matrix(aData) : List(aData));
  }
  // 4: 3D bars, a row of bars per set; at most 200 rows or points (without labels beyond that).
  void Bars3D() {
    std::vector<std::string> labels = aLabels;
    if (matrix) {
      xb::ValueArray rows(aData.begin(), aData.begin() + static_cast<long>(std::min<size_t>(200, aData.size())));
      if (aData.size() > 200) labels.clear();
      size_t n = 0;
      for (const xb::Value& r : rows) n = std::max(n, r.IsArray() ? r.Items().size() : size_t{1});
      o.Key("NumSets", std::to_string(rows.size()));
      o.Key("NumPoints", std::to_string(n));
      o.Key("GraphType", "4");
      o.Key("GraphStyle", "6");
      if (!aLegend.empty()) {
        o.Key("ZLabelText", Labels(aLegend));
        o.Key("LegendText", Labels(aLegend));
        o.Key("LegendSize", "9");
        o.Key("LegendStyle", "1");
      }
      o.Key("OverlayColor", "0");
      o.Key("OverlayPattern", "3");
      o.Key("OverlaySymbol", "0");
      o.Key("Perspective", "0");
      o.Key("Rotation", "37");
      o.Key("Elevation", "23");
      if (!labels.empty()) o.Key("LabelText", Labels(labels));
      o.Key("ThickLines", "0");
      o.Key("FontSize", "140~114~100~100");
      o.Key("GridStyle", "1");
      o.Data("GraphData", Matrix(rows));
    } else {
      xb::ValueArray pts(aData.begin(), aData.begin() + static_cast<long>(std::min<size_t>(200, aData.size())));
      if (aData.size() > 200) labels.clear();
      o.Key("NumSets", "1");
      o.Key("NumPoints", std::to_string(pts.size()));
      o.Key("GraphType", "4");
      o.Key("True3D", "0");
      if (!labels.empty()) o.Key("LabelText", Labels(labels));
      o.Key("ThickLines", "0");
      o.Key("FontSize", "140~114~100~100");
      o.Key("GridStyle", "1");
      o.Data("GraphData", List(pts));
    }
  }
  // 109 and 104: means, or bars, with their error bars.
  void ErrorBarChart() {
    const xb::ValueArray& first = matrix ? Row(aData, 0) : aData;
    // Several sets, each with its own error amounts (means of every group over the same labels): the
    // first data row holds a list per set.
    const bool grouped = IsMatrix(first);
    size_t points = first.size();
    if (grouped) {
      points = 0;
      for (const xb::Value& r : first) points = std::max(points, r.Items().size());
      o.Key("NumSets", std::to_string(first.size()));
    }
    o.Key("NumPoints", std::to_string(points));
    o.Key("GraphType", nType == 109 ? "9" : "3");
    if (nType == 109) {
      o.Key("GraphStyle", "2");
      o.Key("BottomTitle", "");
    }
    o.Key("LegendStyle", "1");
    o.Key("OverlayColor", "0");
    o.Key("SymbolData", "13");
    o.Key("OverlayPattern", "3");
    o.Key("OverlaySymbol", "0");
    o.Key("PatternData", "0");
    if (nType == 109) {
      o.Key("XAxisMax", std::to_string(points + 1));
      o.Key("XAxisTicks", std::to_string(points + 1));
      o.Key("XAxisStyle", "2");
    }
    o.Key("EBarSource", "5");
    ErrorBars(aData.size() > 1 ? aData[1] : xb::Value::Array());
    o.Key("LabelText", (nType == 109 ? "~" : "") + Labels(aLabels));
    if (grouped && !aLegend.empty()) {
      o.Key("LegendText", Labels(aLegend));
      o.Key("LegendSize", "9");
    }
    o.Data("GraphData", grouped ? Matrix(first) : List(first));
    if (nType == 109) o.Data("XPosData", Counting(points));
  }
  // 3: 2D bars of one set.
  void Bars2D() {
    o.Key("NumSets", "1");
    o.Key("NumPoints", std::to_string(aData.size()));
    o.Key("GraphStyle", "2");
    o.Key("True3D", "0");
    o.Key("Bar2DGap", "0");
    o.Key("LabelText", Labels(aLabels));
    o.Key("ThickLines", "0");
    o.Key("FontSize", "140~114~100~100");
    o.Key("GridStyle", "1");
    o.Data("GraphData", List(aData));
  }
  // 17: a box plot of seven sets.
  void BoxPlot() {
    o.Key("NumSets", "7");
    o.Key("NumPoints", std::to_string(Row(aData, 0).size()));
    o.Key("GraphType", "17");
    o.Key("GraphStyle", "38");
    o.Key("GridStyle", "0");
    o.Key("Bar2DGap", "0");
    o.Key("OverlayColor", "0");
    o.Key("OverlayPattern", "3");
    o.Key("OverlaySymbol", "0");
    o.Key("ColorData", "15");
    o.Key("LabelText", Labels(aLabels));
    o.Key("ThickLines", "0");
    o.Key("FontSize", "140~114~100~100");
    o.Key("Ticks", "3");
    o.Data("GraphData", Matrix(aData));
  }
};

}  // namespace

std::string GRAPHSETTINGS(const xb::ValueArray& aData, int nType, const std::vector<std::string>& aLabels,
                          const std::vector<std::string>& aTitles, const std::vector<std::string>& aLegend,
                          const std::vector<double>& aExtra) {
  std::vector<std::string> titles = aTitles;
  titles.resize(3);
  TGraphKeys g(aData, nType, aLabels, titles[0], aLegend, aExtra);
  g.Common(std::move(titles));
  switch (nType) {
    case 9: g.Scatter(); break;
    case 6: g.Lines(); break;
    case 4: g.Bars3D(); break;
    case 109:
    case 104: g.ErrorBarChart(); break;
    case 3: g.Bars2D(); break;
    case 17: g.BoxPlot(); break;
    default: break;
  }
  return g.o.s_;
}

// ---- reading --------------------------------------------------------------------------------------------

namespace {

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) out.push_back(cur), cur.clear();
    else cur += c;
  }
  out.push_back(cur);
  return out;
}

std::vector<double> Numbers(const std::string& s) {
  std::vector<double> out;
  if (Trim(s).empty()) return out;
  for (const std::string& t : Split(s, '~')) {
    const std::string v = Trim(t);
    out.push_back(v.empty() ? std::nan("") : std::strtod(v.c_str(), nullptr));
  }
  return out;
}

}  // namespace

bool READGRAPHSETTINGS(const std::string& cText, TChartData& out) {
  std::map<std::string, std::string> k;
  std::istringstream in(cText);
  bool section = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "[Graph]") section = true;
    const size_t eq = line.find('=');
    if (section && eq != std::string::npos) k[line.substr(0, eq)] = line.substr(eq + 1);
  }
  if (!section) return false;
  out = TChartData{};
  out.title = k["GraphTitle"];
  out.xTitle = k["BottomTitle"];
  out.yTitle = k["LeftTitle"];
  if (k.count("GridStyle")) out.grid = std::clamp(std::atoi(k["GridStyle"].c_str()), 0, 3);
  // Colours: the first number of the key (the rest belong to the control's other parts).
  if (k.count("Background") && !Trim(k["Background"]).empty()) out.back = GRAPHCOLOR(std::atoi(k["Background"].c_str()), true);
  if (k.count("Foreground") && !Trim(k["Foreground"]).empty()) out.fore = GRAPHCOLOR(std::atoi(k["Foreground"].c_str()), false);
  const int type = std::atoi(k["GraphType"].c_str());
  const int style = std::atoi(k["GraphStyle"].c_str());
  std::vector<std::string> labels;
  if (k.count("LabelText")) {
    labels = Split(k["LabelText"], '~');
    if (!labels.empty() && labels[0].empty() && k["LabelText"].rfind('~', 0) == 0) labels.erase(labels.begin());
  }
  const std::vector<std::string> legend = k.count("LegendText") ? Split(k["LegendText"], '~') : std::vector<std::string>{};
  std::vector<std::vector<double>> rows;
  if (k.count("GraphData"))  // none: an empty chart, no series
    for (const std::string& r : Split(k["GraphData"], '^')) rows.push_back(Numbers(r));
  const std::vector<std::string> xrows = k.count("XPosData") ? Split(k["XPosData"], '^') : std::vector<std::string>{};
  // Error amounts: a list for the first set, or a row per set.
  std::vector<std::vector<double>> minus, plus;
  for (const std::string& r : Split(k["EBarGraphDataMinus"], '^')) minus.push_back(Numbers(r));
  for (const std::string& r : Split(k["EBarGraphDataPlus"], '^')) plus.push_back(Numbers(r));
  // Means with error bars over their labels: points at the labels, not on an x scale.
  const bool meansWithBars = type == 9 && k.count("EBarSource") && !labels.empty();
  // Lines placed by x: the paired and repeated forms, and lines whose sets carry their own positions.
  const bool scatter = (type == 9 && !meansWithBars) || (type == 6 && !xrows.empty() && ((style == 5 && labels.size() <= 2) || style == 4 || xrows.size() > 1));
  // A point a set lacks (ExtraData -9) is no point.
  if (k.count("ExtraData")) {
    const std::vector<std::string> marks = Split(k["ExtraData"], '^');
    for (size_t i = 0; i < marks.size() && i < rows.size(); ++i) {
      const std::vector<double> m = Numbers(marks[i]);
      for (size_t j = 0; j < m.size() && j < rows[i].size(); ++j)
        if (m[j] == -9) rows[i][j] = std::nan("");
    }
  }
  if (type == 17) {
    out.type = TChartType::Line;
    out.upDownBars = out.highLowLines = true;
    out.legend = false;
  } else if (type == 9 && meansWithBars) {
    out.type = TChartType::Line;
  } else if (type == 9) {
    out.type = TChartType::Scatter;
  } else if (type == 6) {
    out.type = scatter ? TChartType::ScatterLine : TChartType::Line;
  } else if (type == 1 || type == 2) {
    out.type = TChartType::Pie;
  } else if (type == 8 || type == 14) {
    out.type = TChartType::Area;
  } else if (type == 13) {
    out.type = TChartType::Line;
  } else {
    out.type = TChartType::Column;
  }
  out.categories = labels;
  for (size_t i = 0; i < rows.size(); ++i) {
    TSeriesData s;
    s.y = rows[i];
    if (i < legend.size()) s.name = legend[i];
    if (scatter) {
      s.x = i < xrows.size() ? Numbers(xrows[i]) : (xrows.empty() ? std::vector<double>{} : Numbers(xrows[0]));
      if (s.x.empty())
        for (size_t j = 0; j < s.y.size(); ++j) s.x.push_back(static_cast<double>(j + 1));
    }
    if (i < plus.size() && !plus[i].empty()) s.plus = plus[i], s.minus = i < minus.size() ? minus[i] : plus[i];
    s.line = type == 6 || type == 13;
    if (meansWithBars) s.marker = TMarker::Square;
    if (type == 17) s.line = false, s.marker = TMarker::None;
    out.series.push_back(std::move(s));
  }
  // Means of one set need no legend; sets side by side are told apart by it.
  if (type == 109 || type == 9) out.legend = rows.size() > 1 && !legend.empty();
  return true;
}

// ---- from a drawn chart ------------------------------------------------------------------------------------

namespace {

xb::Value Nums(const std::vector<double>& v) {
  xb::ValueArray a;
  for (double d : v) a.push_back(xb::Value::Num(d, 4));
  return xb::Value::Array(std::move(a));
}

}  // namespace

TGraphArgs GRAPHARGS(const TChartData& c) {
  TGraphArgs g;
  g.aTitles = {c.title, c.xTitle, c.yTitle};
  g.aLabels = c.categories;
  if (c.series.empty()) return g;
  const TSeriesData& first = c.series.front();
  const bool one = c.series.size() == 1;
  auto hasErrors = [](const TSeriesData& s) { return !s.plus.empty() || !s.minus.empty(); };
  const bool errors = hasErrors(first);
  const bool groupErrors = !one && std::any_of(c.series.begin(), c.series.end(), hasErrors);
  auto minusOf = [](const TSeriesData& s) { return Nums(s.minus.empty() ? s.plus : s.minus); };
  auto plusOf = [](const TSeriesData& s) { return Nums(s.plus.empty() ? s.minus : s.plus); };
  auto errorRow = [&] { return xb::Value::Array({minusOf(first), plusOf(first)}); };
  // Several series, each with its error amounts: the means as a set per series and the amounts as a row
  // per series, so every series keeps its bars.
  if (groupErrors && !c.upDownBars && !c.highLowLines && c.type != TChartType::Pie && c.type != TChartType::Area) {
    const bool bars = c.type == TChartType::Column || c.type == TChartType::ColumnStacked || c.type == TChartType::Bar;
    g.nType = bars ? 104 : 109;
    xb::ValueArray ys, minus, plus;
    for (const TSeriesData& s : c.series) {
      ys.push_back(Nums(s.y));
      minus.push_back(minusOf(s));
      plus.push_back(plusOf(s));
      g.aLegend.push_back(s.name);
    }
    g.aData = {xb::Value::Array(std::move(ys)), xb::Value::Array({xb::Value::Array(std::move(minus)), xb::Value::Array(std::move(plus))})};
    if (g.aLabels.empty())
      for (size_t i = 0; i < first.y.size(); ++i) g.aLabels.push_back(std::to_string(i + 1));
    return g;
  }
  const bool xy = c.type == TChartType::Scatter || c.type == TChartType::ScatterLine;
  if (c.upDownBars || c.highLowLines) {
    g.nType = 17;
    for (const TSeriesData& s : c.series) g.aData.push_back(Nums(s.y));
    return g;
  }
  if (c.type == TChartType::Pie || c.type == TChartType::Area) {
    g.nType = c.type == TChartType::Pie ? 1 : 8;
    for (const TSeriesData& s : c.series) g.aData.push_back(Nums(s.y));
    if (one) g.aData = first.y.empty() ? xb::ValueArray{} : Nums(first.y).Items();
    return g;
  }
  if (c.type == TChartType::Column || c.type == TChartType::ColumnStacked || c.type == TChartType::Bar) {
    if (one && errors) {
      g.nType = 104;
      g.aData = {Nums(first.y), errorRow()};
    } else if (one) {
      g.nType = 3;
      g.aData = Nums(first.y).Items();
    } else {
      g.nType = 4;
      for (const TSeriesData& s : c.series) g.aData.push_back(Nums(s.y)), g.aLegend.push_back(s.name);
    }
    return g;
  }
  if (one && errors) {
    g.nType = 109;
    g.aData = {Nums(first.y), errorRow()};
    if (g.aLabels.empty())
      for (size_t i = 0; i < first.y.size(); ++i) g.aLabels.push_back(i < first.x.size() ? Trim(xb::STR(xb::Value::Num(first.x[i], 2))) : "");
    return g;
  }
  if (xy && one && !first.line) {
    g.nType = 9;
    g.aData = {Nums(first.x), Nums(first.y)};
    return g;
  }
  g.nType = 6;
  for (const TSeriesData& s : c.series) g.aLegend.push_back(s.name);
  if (!xy) {
    for (const TSeriesData& s : c.series) g.aData.push_back(Nums(s.y));
    return g;
  }
  // Points placed by x: a set of values and a set of positions per series, the points without a number in
  // either left out.
  xb::ValueArray ys, xs;
  for (const TSeriesData& s : c.series) {
    std::vector<double> y, x;
    for (size_t i = 0; i < s.y.size() && i < s.x.size(); ++i)
      if (std::isfinite(s.x[i]) && std::isfinite(s.y[i])) y.push_back(s.y[i]), x.push_back(s.x[i]);
    ys.push_back(Nums(y));
    xs.push_back(Nums(x));
  }
  g.aData = {xb::Value::Array(std::move(ys)), xb::Value::Array(std::move(xs))};
  g.aLabels.clear();
  return g;
}

}  // namespace kv::charts
