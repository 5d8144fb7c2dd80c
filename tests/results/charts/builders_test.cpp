// The chart builders on the in-process spreadsheet server: every builder fills its template for 1, 3 and 7
// series and for fewer, as many and more rows (or columns) than the template holds; the saved workbook is
// read back by openpyxl (an independent reader), and each chart's kind, title and the cells its series point
// at must be what the builder was given. Also: bad input gives a chart or nothing, never a crash; chart
// ranges follow row and column moves, a missing template does nothing, no server shows the message once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ole/xl_server.h"
#include "platform/sys/cp949.h"
#include "results/charts/chart_render.h"
#include "results/charts/xl_builders.h"
#include "stats/core/chart_seam.h"

namespace {

namespace fs = std::filesystem;
namespace xb = kv::xbase;
namespace xl = kv::ole::xl;
using kv::stats::CHARTLIST;
using kv::stats::CHARTNUM;
using kv::stats::CHARTNUMS;
using kv::stats::CHARTTEXT;
using kv::stats::CHARTTEXTS;

const char* kPython = "/usr/bin/python3";

// Values a reader prints exactly: quarters.
double V(int series, int row) { return series * 10 + row * 0.25 + 1; }
std::string F(double d) {
  char b[32];
  if (d == std::floor(d)) std::snprintf(b, sizeof b, "%.0f", d);
  else std::snprintf(b, sizeof b, "%g", d);
  return b;
}
std::string Join(const std::vector<std::string>& a) {
  std::string s;
  for (size_t i = 0; i < a.size(); ++i) s += (i ? "|" : "") + a[i];
  return s;
}
std::vector<double> Col(int series, int m) {
  std::vector<double> v;
  for (int j = 0; j < m; ++j) v.push_back(V(series, j));
  return v;
}
std::vector<std::string> Fs(const std::vector<double>& v) {
  std::vector<std::string> s;
  for (double d : v) s.push_back(F(d));
  return s;
}
std::vector<std::string> Names(const std::string& stem, int n) {
  std::vector<std::string> s;
  for (int i = 1; i <= n; ++i) s.push_back(stem + std::to_string(i));
  return s;
}
std::string Series(const std::string& name, const std::vector<std::string>& cat, const std::vector<std::string>& val,
                   const std::vector<std::string>& err = {}) {
  return "series name=" + name + " cat=" + Join(cat) + " val=" + Join(val) + " err=" + Join(err);
}

struct TCase {
  std::string label, builder;
  xb::ValueArray args;
  std::string expected;  // the reader's lines
};

class BuildersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xl::RegisterSpreadsheetServer(true);
    xl::SetSpreadsheetViewer("none");
  }
  void SetUp() override {
    dir_ = fs::absolute("charts");
    fs::create_directories(dir_);
    kv::charts::SETCHARTFOLDERS(std::string(KV_BIN_DIR) + "/Chart", dir_.string());
    excel_ = kv::charts::ISEXCEL();
    ASSERT_TRUE(excel_.Valid());
  }
  void TearDown() override { kv::charts::SETCHARTFOLDERS("", ""); }

  // The reader's lines per workbook, in one run of the reader.
  std::map<std::string, std::string> Read(const std::vector<std::string>& books) {
    std::string cmd = std::string(kPython) + " '" + KV_SOURCE_DIR + "/tests/results/charts/read_charts.py'";
    for (const std::string& b : books) cmd += " '" + b + "'";
    cmd += " 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    std::map<std::string, std::string> by;
    std::string* cur = &by[""];
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("== ", 0) == 0) cur = &by[line.substr(3)];
      else *cur += line + "\n";
    }
    return by;
  }

  fs::path dir_;
  kv::ole::TOleAuto excel_;
};

// ---- the cases ---------------------------------------------------------------------------------------------

std::vector<TCase> Cases() {
  std::vector<TCase> cases;
  const int kSeries[] = {1, 3, 7};
  // Series over the template's five columns: fewer, as many and more.
  const int kColumns[] = {1, 3, 5, 7};
  // Box plots: five statistics rows over the names.
  for (int n : kColumns) {
    std::vector<std::vector<double>> st(5);
    for (int r = 0; r < 5; ++r)
      for (int i = 0; i < n; ++i) st[r].push_back(V(i, r));
    xb::ValueArray rows;
    for (auto& r : st) rows.push_back(CHARTNUMS(r));
    const auto names = Names("V", n);
    // A stock chart of the first quartile, minimum, maximum and third quartile (the box from the first to
    // the last), then the median's line chart.
    std::string exp = "chart StockChart updown hilo title=Box Plot\n";
    for (int r : {1, 0, 4, 3, 2}) exp += Series("", names, Fs(st[r])) + "\n";
    cases.push_back({"box " + std::to_string(n), "XL_BOXPLOT", {CHARTLIST(rows), CHARTTEXTS(names), CHARTNUM(1)}, exp});
    // With outliers and extremes: the rows hold the first quartile, the lower and upper fences, the median
    // and the third quartile; the outliers' cells lie below the chart's.
    std::string out = "chart StockChart updown hilo title=Box Plot\n";
    for (int r : {0, 1, 3, 4, 2}) out += Series("", names, Fs(st[r])) + "\n";
    xb::ValueArray outliers, extremes;
    for (int i = 0; i < n; ++i) outliers.push_back(CHARTNUMS({V(i, 9), V(i, 10)})), extremes.push_back(CHARTNUMS({}));
    cases.push_back({"box-out " + std::to_string(n), "XL_BOXOUT",
                     {CHARTLIST(rows), CHARTTEXTS(names), CHARTLIST(outliers), CHARTLIST(extremes)}, out});
  }
  // Paired observations: a line per pair from the first name to the second (the template holds 50).
  for (int m : {3, 50}) {
    xb::ValueArray pairs;
    std::string exp = "chart LineChart title=Paired Observations\n";
    for (int j = 0; j < m; ++j) {
      pairs.push_back(CHARTNUMS({V(0, j), V(1, j)}));
      exp += Series("", {"Before", "After"}, Fs({V(0, j), V(1, j)})) + "\n";
    }
    cases.push_back({"dotline " + std::to_string(m), "XL_DOTLINE", {CHARTLIST(pairs), CHARTTEXTS({"Before", "After"})}, exp});
  }
  // The 2 x 2 table of exposure by outcome: a column series per outcome over the two exposure rows.
  cases.push_back({"risk", "XL_RISK",
                   {CHARTTEXTS({"Case", "Control"}), CHARTNUMS({1, 2}), CHARTLIST({CHARTNUMS({12, 5}), CHARTNUMS({8, 20})}), CHARTNUM(1)},
                   "chart BarChart title=Odds Ratio\n" + Series("Case", {"Exposed", "Unexposed"}, {"12", "5"}) + "\n" +
                       Series("Control", {"Exposed", "Unexposed"}, {"8", "20"}) + "\n"});
  // Rows: fewer (5), as many (10, 11) and more (13) than the templates' ten, or eleven for the curves and the
  // scree plot.
  for (int m : {5, 10, 11, 13}) {
    const auto x = Col(0, m), y = Col(1, m);
    cases.push_back({"scatter " + std::to_string(m), "XL_SCATTER",
                     {CHARTTEXT("Height"), CHARTTEXT("Weight"), CHARTLIST({CHARTNUMS(x), CHARTNUMS(y)}), CHARTTEXT("Correlation")},
                     "chart ScatterChart title=Correlation\n" + Series("Weight", Fs(x), Fs(y)) + "\n"});
    cases.push_back({"scree " + std::to_string(m), "XL_SCREE",
                     {CHARTNUMS(x), CHARTNUMS(y), CHARTTEXT("Factor"), CHARTTEXT("Eigen"), CHARTTEXT("Scree Plot")},
                     "chart ScatterChart title=Scree Plot\n" + Series("Eigen", Fs(x), Fs(y)) + "\n"});
    // Three columns: y and z over x.
    const auto z = Col(2, m);
    cases.push_back({"xyz " + std::to_string(m), "XL_XYZ",
                     {CHARTNUMS(x), CHARTNUMS(y), CHARTNUMS(z), CHARTTEXT("Age"), CHARTTEXT("Height"), CHARTTEXT("Weight"),
                      CHARTTEXT("Growth")},
                     "chart ScatterChart title=Growth\n" + Series("Height", Fs(x), Fs(y)) + "\n" + Series("Weight", Fs(x), Fs(z)) +
                         "\n"});
    // Differences against means, with the lines of the limits (lower, upper) over the range of the means.
    cases.push_back({"bland " + std::to_string(m), "XL_BLAND",
                     {CHARTTEXT("Mean"), CHARTTEXT("Difference"), CHARTLIST({CHARTNUMS(x), CHARTNUMS(y)}),
                      CHARTNUMS({1, 40, -2.5, 3.5, 0.5, 1.5}), CHARTTEXT("Bland-Altman Plot")},
                     "chart ScatterChart title=Bland-Altman Plot\n" + Series("Difference", Fs(x), Fs(y)) + "\n" +
                         Series("Lower", {"1", "40"}, {"-2.5", "-2.5"}) + "\n" + Series("Upper", {"1", "40"}, {"3.5", "3.5"}) +
                         "\n" + Series("Mean", {"1", "40"}, {"0.5", "0.5"}) + "\n"});
    // The histogram's template holds 25 classes: 20, 25, 26 and 28.
    const int nClass = m + 15;
    cases.push_back({"histogram " + std::to_string(nClass), "XL_HISTOGRAM",
                     {CHARTNUMS(Col(0, nClass)), CHARTNUMS(Col(1, nClass)), CHARTNUMS({1, 2, 3, 4, 5})},
                     "chart BarChart title=Histogram\n" + Series("Count", Fs(Col(0, nClass)), Fs(Col(1, nClass))) + "\n"});
    for (int k : kSeries) {
      const std::string lab = std::to_string(k) + "x" + std::to_string(m);
      // Cross-tabulated bars: k column groups over m rows.
      xb::ValueArray counts;
      std::string exp = "chart BarChart title=Table\n";
      const auto rowLabels = Names("r", m);
      for (int c = 0; c < k; ++c) {
        counts.push_back(CHARTNUMS(Col(c, m)));
        exp += Series("c" + std::to_string(c + 1), rowLabels, Fs(Col(c, m))) + "\n";
      }
      cases.push_back({"bar2 " + lab, "XL_BAR2",
                       {CHARTTEXT("Col"), CHARTTEXT("Row"), CHARTTEXTS(Names("c", k)), CHARTTEXTS(rowLabels), CHARTLIST(counts),
                        CHARTTEXT("Table")},
                       exp});
      // Survival curves and ROC curves: k groups of m points each.
      xb::ValueArray xs, ys;
      std::string surv = "chart ScatterChart title=Kaplan-Meier Method\n", roc = "chart ScatterChart title=ROC\n";
      for (int g = 0; g < k; ++g) {
        xs.push_back(CHARTNUMS(Col(2 * g, m)));
        ys.push_back(CHARTNUMS(Col(2 * g + 1, m)));
        surv += Series("g" + std::to_string(g + 1), Fs(Col(2 * g, m)), Fs(Col(2 * g + 1, m))) + "\n";
        roc += Series("t" + std::to_string(g + 1), Fs(Col(2 * g, m)), Fs(Col(2 * g + 1, m))) + "\n";
      }
      cases.push_back({"survival " + lab, "XL_SURVIVAL",
                       {CHARTLIST(xs), CHARTLIST(ys), CHARTTEXT("Time"), CHARTTEXT("Survival"), CHARTTEXTS(Names("g", k)),
                        CHARTTEXT("Kaplan-Meier Method")},
                       surv});
      cases.push_back({"roc " + lab, "XL_ROC",
                       {CHARTLIST(xs), CHARTLIST(ys), CHARTTEXT("1-spec"), CHARTTEXT("sens"), CHARTTEXTS(Names("t", k)), CHARTTEXT("ROC")},
                       roc});
      std::string anc = "chart ScatterChart title=Ancova\n";
      for (int g = 0; g < k; ++g) anc += Series("g" + std::to_string(g + 1), Fs(Col(2 * g, m)), Fs(Col(2 * g + 1, m))) + "\n";
      cases.push_back({"ancova " + lab, "XL_ANCOVA",
                       {CHARTLIST(xs), CHARTLIST(ys), CHARTTEXT("X"), CHARTTEXT("Y"), CHARTTEXT("G"), CHARTTEXTS(Names("g", k)),
                        CHARTTEXT("Ancova")},
                       anc});
      std::string corr = "chart ScatterChart title=Correlation Matrix\n";
      for (int g = 0; g < k; ++g) corr += Series(std::to_string(g + 1), Fs(Col(2 * g, m)), Fs(Col(2 * g + 1, m))) + "\n";
      std::vector<double> nums;
      for (int g = 1; g <= k; ++g) nums.push_back(g);
      cases.push_back({"corr " + lab, "XL_CORR",
                       {CHARTLIST(xs), CHARTLIST(ys), CHARTTEXTS(Names("x", k)), CHARTTEXTS(Names("y", k)), CHARTNUMS(nums),
                        CHARTTEXT("Correlation Matrix"), CHARTNUM(5), CHARTNUM(2)},
                       corr});
      // Frequency blocks: k variables of m categories each, one chart per variable.
      xb::ValueArray labels, cnts;
      std::string pie, bar1, line;
      for (int v = 0; v < k; ++v) {
        labels.push_back(CHARTTEXTS(Names("L", m)));
        cnts.push_back(CHARTNUMS(Col(v, m)));
        const std::string name = "F" + std::to_string(v + 1);
        pie += "chart PieChart title=" + name + "\n" + Series(name, Names("L", m), Fs(Col(v, m))) + "\n";
        bar1 += "chart BarChart title=" + name + "\n" + Series(name, Names("L", m), Fs(Col(v, m))) + "\n";
        line += "chart LineChart title=" + name + "\n" + Series(name, Names("L", m), Fs(Col(v, m))) + "\n";
      }
      cases.push_back({"line " + lab, "XL_LINE", {CHARTTEXTS(Names("F", k)), CHARTLIST(labels), CHARTLIST(cnts)}, line});
      cases.push_back({"pie " + lab, "XL_PIE", {CHARTTEXTS(Names("F", k)), CHARTLIST(labels), CHARTLIST(cnts)}, pie});
      cases.push_back({"bar1 " + lab, "XL_BAR1", {CHARTTEXTS(Names("F", k)), CHARTLIST(labels), CHARTLIST(cnts)}, bar1});
      // Means with error bars: k names over m groups (the three layouts by the number of names).
      xb::ValueArray data;
      std::vector<std::vector<double>> means(k), errs(k);
      for (int i = 0; i < k; ++i) {
        xb::ValueArray cells;
        for (int j = 0; j < m; ++j) {
          means[i].push_back(V(i, j));
          errs[i].push_back(0.25 * (j + 1));
          cells.push_back(CHARTNUMS({means[i][j], errs[i][j]}));
        }
        data.push_back(CHARTLIST(cells));
      }
      // Titled by what the bars are (the sixth argument: 2 a 95 % interval).
      std::string eb = "chart BarChart title=평균과 95% 신뢰구간\n";
      for (int i = 0; i < k; ++i) eb += Series("N" + std::to_string(i + 1), Names("G", m), Fs(means[i]), Fs(errs[i])) + "\n";
      cases.push_back({"errbar " + lab, k < 5 ? "XL_ERRBAR1" : "XL_ERRBAR2",
                       {CHARTLIST(data), CHARTTEXTS(Names("N", k)), CHARTTEXT("Group"), CHARTTEXTS(Names("G", m)), CHARTNUM(1), CHARTNUM(2)}, eb});
    }
  }
  // Means and error amounts over the names (XL_EBAR, XL_ERRORBAR) and the stacked bars of XL_BAR3.
  for (int n : kColumns) {
    xb::ValueArray items;
    std::vector<double> val, plus;
    for (int i = 0; i < n; ++i) {
      val.push_back(V(i, 0));
      plus.push_back(0.25 * (i + 1));
      items.push_back(CHARTLIST({CHARTNUM(val.back()), CHARTTEXT("ci"), CHARTNUM(plus.back()), CHARTNUM(0.5)}));
    }
    cases.push_back({"forest " + std::to_string(n), "XL_EBAR", {CHARTLIST(items), CHARTTEXTS(Names("V", n)), CHARTNUM(4)},
                     "chart LineChart title=Forest Plot\n" + Series("Odds Ratio", Names("V", n), Fs(val), Fs(plus)) + "\n"});
    // Titled by what the bars are (kind 1 a standard deviation, 2 a 95 % interval), in the interface's language.
    cases.push_back({"errorbar " + std::to_string(n), "XL_ERRORBAR",
                     {CHARTLIST({CHARTNUMS(val), CHARTNUMS(plus)}), CHARTTEXTS(Names("V", n)), CHARTNUM(n == 3 ? 2 : 1)},
                     std::string("chart LineChart title=") + (n == 3 ? "평균과 95% 신뢰구간" : "평균과 표준편차") + "\n" +
                         Series("Mean", Names("V", n), Fs(val), Fs(plus)) + "\n"});
    xb::ValueArray data;
    std::vector<std::vector<double>> byGroup(2);
    for (int i = 0; i < n; ++i) {
      data.push_back(CHARTNUMS({V(i, 0), V(i, 1)}));
      byGroup[0].push_back(V(i, 0));
      byGroup[1].push_back(V(i, 1));
    }
    cases.push_back({"cumbar " + std::to_string(n), "XL_BAR3", {CHARTTEXTS(Names("V", n)), CHARTTEXTS({"Yes", "No"}), CHARTLIST(data)},
                     "chart BarChartStacked title=Cumulative Bar\n" + Series("Yes", Names("V", n), Fs(byGroup[0])) + "\n" +
                         Series("No", Names("V", n), Fs(byGroup[1])) + "\n"});
  }
  // More names than ten: the groups are the series.
  for (int k : kSeries) {
    const int n = 12;
    xb::ValueArray data;
    for (int i = 0; i < n; ++i) {
      xb::ValueArray cells;
      for (int j = 0; j < k; ++j) cells.push_back(CHARTNUMS({V(j, i), 0.25}));
      data.push_back(CHARTLIST(cells));
    }
    std::string exp = "chart BarChart title=평균과 표준편차\n";  // the sixth argument 1: standard deviations
    for (int j = 0; j < k; ++j) {
      std::vector<double> v;
      for (int i = 0; i < n; ++i) v.push_back(V(j, i));
      exp += Series("G" + std::to_string(j + 1), Names("N", n), Fs(v), std::vector<std::string>(n, "0.25")) + "\n";
    }
    cases.push_back({"errbar3 " + std::to_string(k), "XL_ERRBAR3",
                     {CHARTLIST(data), CHARTTEXTS(Names("N", n)), CHARTTEXT("Group"), CHARTTEXTS(Names("G", k)), CHARTNUM(1), CHARTNUM(1)}, exp});
  }
  return cases;
}

TEST_F(BuildersTest, WorkbooksReadBackAsTheBuildersFilledThem) {
  if (!fs::exists(kPython)) GTEST_SKIP() << "no python3";
  const std::vector<TCase> cases = Cases();
  std::vector<std::string> books;
  for (const TCase& c : cases) {
    books.push_back(kv::charts::XLCHARTBUILD(excel_, c.builder, c.args));
    ASSERT_FALSE(books.back().empty()) << c.label;
  }
  const auto read = Read(books);
  if (read.at("").find("No module named") != std::string::npos) GTEST_SKIP() << "python3-openpyxl is not installed";
  for (size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.label);
    EXPECT_EQ(read.count(books[i]) ? read.at(books[i]) : read.at(""), c.expected);
    // The renderer reads the same workbook into as many charts.
    std::vector<kv::charts::TChartData> charts;
    std::string why;
    ASSERT_TRUE(kv::charts::WORKBOOKCHARTS(books[i], charts, why)) << why;
    size_t lines = 0;
    for (size_t at = 0; (at = c.expected.find("chart ", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(charts.size(), lines);
  }
}

// A missing template writes nothing and says which file is missing (it used to fail in silence, so a build
// without its templates drew no chart and told nobody); an unknown builder does nothing.
TEST_F(BuildersTest, MissingTemplateIsToldByNameAndUnknownBuilderDoesNothing) {
  const fs::path empty = dir_ / "empty";
  fs::create_directories(empty);
  std::vector<std::string> shown;
  kv::charts::SetChartStopBox([&](const std::string& t, const std::string&) { shown.push_back(kv::sys::Cp949ToUtf8(t)); });
  kv::charts::SETCHARTFOLDERS(empty.string(), empty.string());  // a folder without templates
  EXPECT_EQ(kv::charts::XLCHARTBUILD(excel_, "XL_SCATTER",
                                     {CHARTTEXT("x"), CHARTTEXT("y"), CHARTLIST({CHARTNUMS({1}), CHARTNUMS({2})}), CHARTTEXT("t")}),
            "");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find((empty / "Scatter.xlsx").string()), std::string::npos) << shown[0];
  EXPECT_EQ(kv::charts::XLCHARTBUILD(excel_, "XL_NOSUCH", {}), "");
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_TRUE(fs::is_empty(empty));
  kv::charts::SetChartStopBox(nullptr);
}

TEST_F(BuildersTest, WithoutTheServerTheStopBoxShowsOnce) {
  std::vector<std::string> shown;
  kv::charts::SetChartStopBox([&](const std::string& t, const std::string&) { shown.push_back(kv::sys::Cp949ToUtf8(t)); });
  xl::RegisterSpreadsheetServer(false);
  EXPECT_FALSE(kv::charts::ISEXCEL().Valid());
  xl::RegisterSpreadsheetServer(true);
  kv::charts::SetChartStopBox(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0] == "EXCEL was not properly installed." || shown[0] == "EXCEL 설치가 올바르지 않습니다.");
}

// The median's dash of a box plot is a marker the file format knows, in the template and in the filled copy
// (a name the format does not know made every spreadsheet program, and our own reader, drop it); the box
// and whisker series are a stock chart (which spreadsheet programs draw with boxes and whiskers), the median
// a line chart of markers after it.
TEST_F(BuildersTest, BoxPlotMarkersAreOnesTheFileFormatKnows) {
  if (!fs::exists(kPython)) GTEST_SKIP() << "no python3";
  const std::string book = kv::charts::XLCHARTBUILD(
      excel_, "XL_BOXPLOT",
      {CHARTLIST({CHARTNUMS({1}), CHARTNUMS({2}), CHARTNUMS({3}), CHARTNUMS({4}), CHARTNUMS({5})}), CHARTTEXTS({"A"}), CHARTNUM(1)});
  ASSERT_FALSE(book.empty());
  for (const std::string& file : {std::string(KV_BIN_DIR) + "/Chart/Box Plot.xlsx", book}) {
    SCOPED_TRACE(file);
    const std::string cmd = std::string(kPython) +
                            " -c \"import re,sys,zipfile; x = zipfile.ZipFile(sys.argv[1]).read('xl/charts/chart1.xml').decode(); "
                            "print(' '.join(a or b for a, b in re.findall(r'<c:(stockChart|lineChart)>|<c:symbol val=\\\"([^\\\"]*)\\\"', x)))\" '" +
                            file + "' 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[512];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    EXPECT_EQ(out, "stockChart none none none none lineChart dash\n");
  }
  std::vector<kv::charts::TChartData> charts;
  std::string why;
  ASSERT_TRUE(kv::charts::WORKBOOKCHARTS(book, charts, why)) << why;
  ASSERT_EQ(charts.size(), 1u);
  ASSERT_EQ(charts[0].series.size(), 5u);
  EXPECT_TRUE(charts[0].upDownBars && charts[0].highLowLines);
  EXPECT_EQ(charts[0].series[3].marker, kv::charts::TMarker::ShortDash);
  std::vector<double> firstOfEach;
  for (const auto& s : charts[0].series) firstOfEach.push_back(s.y.empty() ? -1 : s.y[0]);
  EXPECT_EQ(firstOfEach, (std::vector<double>{2, 1, 5, 3, 4})) << "Q1, minimum, maximum, median, Q3";
}

// Bad input to the builders: empty series, a single point, 10,000 categories, NaN beside the missing-value
// code and Korean labels. Each gives a workbook the reader reads (a value that is no number as an empty
// cell, the code as the number it is, Korean texts as themselves) and the renderer draws; empty series
// give no chart (no workbook, or one without a chart); never a crash.
TEST_F(BuildersTest, BadInputGivesAChartOrNothingNeverACrash) {
  if (!fs::exists(kPython)) GTEST_SKIP() << "no python3";
  const double nan = std::nan("");
  std::vector<double> many, manyCounts;
  std::vector<std::string> manyLabels;
  for (int i = 0; i < 10000; ++i) {
    many.push_back(i * 0.25);
    manyCounts.push_back(i % 17);
    manyLabels.push_back("c" + std::to_string(i));
  }
  const std::string ko = kv::sys::Utf8ToCp949("남자"), ko2 = kv::sys::Utf8ToCp949("여자"), title = kv::sys::Utf8ToCp949("성별 빈도");
  struct TBad {
    std::string label, builder;
    xb::ValueArray args;
    std::string expected;  // a text the reader's lines hold ("": no chart)
  };
  const std::vector<TBad> cases = {
      {"empty scatter", "XL_SCATTER", {CHARTTEXT("x"), CHARTTEXT("y"), CHARTLIST({CHARTNUMS({}), CHARTNUMS({})}), CHARTTEXT("Empty")}, ""},
      {"empty frequencies", "XL_BAR1", {CHARTTEXTS({"F"}), CHARTLIST({CHARTTEXTS({})}), CHARTLIST({CHARTNUMS({})})}, ""},
      {"empty box plot", "XL_BOXPLOT",
       {CHARTLIST({CHARTNUMS({}), CHARTNUMS({}), CHARTNUMS({}), CHARTNUMS({}), CHARTNUMS({})}), CHARTTEXTS({}), CHARTNUM(1)}, ""},
      {"empty curves", "XL_SURVIVAL",
       {CHARTLIST({CHARTNUMS({})}), CHARTLIST({CHARTNUMS({})}), CHARTTEXT("T"), CHARTTEXT("S"), CHARTTEXTS({}), CHARTTEXT("Kaplan-Meier Method")}, ""},
      {"no error bars", "XL_EBAR", {CHARTLIST({}), CHARTTEXTS({}), CHARTNUM(0)}, ""},
      {"single point", "XL_SCATTER", {CHARTTEXT("x"), CHARTTEXT("y"), CHARTLIST({CHARTNUMS({2}), CHARTNUMS({3})}), CHARTTEXT("One")},
       "series name=y cat=2 val=3 err=\n"},
      {"single cell", "XL_BAR2",
       {CHARTTEXT("Col"), CHARTTEXT("Row"), CHARTTEXTS({"c"}), CHARTTEXTS({"r"}), CHARTLIST({CHARTNUMS({4})}), CHARTTEXT("One")},
       "series name=c cat=r val=4 err=\n"},
      {"single step", "XL_SURVIVAL",
       {CHARTLIST({CHARTNUMS({0})}), CHARTLIST({CHARTNUMS({100})}), CHARTTEXT("T"), CHARTTEXT("S"), CHARTTEXTS({}), CHARTTEXT("Kaplan-Meier Method")},
       "cat=0 val=100 err=\n"},
      {"10,000 categories", "XL_BAR1", {CHARTTEXTS({"F"}), CHARTLIST({CHARTTEXTS(manyLabels)}), CHARTLIST({CHARTNUMS(manyCounts)})},
       "cat=c0|c1|c2|"},
      {"10,000 points", "XL_SCATTER", {CHARTTEXT("x"), CHARTTEXT("y"), CHARTLIST({CHARTNUMS(many), CHARTNUMS(manyCounts)}), CHARTTEXT("Many")},
       "|2499.75 val=0|1|2|"},
      {"10,000 classes", "XL_HISTOGRAM", {CHARTNUMS(many), CHARTNUMS(manyCounts), CHARTNUMS({1, 2, 3, 4, 5})}, "|2499.75 val=0|1|2|"},
      {"NaN and the missing-value code", "XL_SCATTER",
       {CHARTTEXT("x"), CHARTTEXT("y"), CHARTLIST({CHARTNUMS({1, 2, 3, 4}), CHARTNUMS({nan, -99.99, 5, nan})}), CHARTTEXT("Gaps")},
       "series name=y cat=1|2|3|4 val=|-99.99|5| err=\n"},
      {"NaN in error bars", "XL_EBAR", {CHARTLIST({CHARTNUMS({nan, 0.5}), CHARTNUMS({2, nan})}), CHARTTEXTS({"a", "b"}), CHARTNUM(0)},
       "cat=a|b val=|2 err=0.5|\n"},
      // Means with 95 % half-widths (a t test's) and with standard deviations say which they are.
      {"95 % intervals", "XL_EBAR", {CHARTLIST({CHARTNUMS({10, 1.5}), CHARTNUMS({12, 2})}), CHARTTEXTS({"a", "b"}), CHARTNUM(0)},
       "chart LineChart title=평균과 95% 신뢰구간\n"},
      {"standard deviations", "XL_EBAR", {CHARTLIST({CHARTNUMS({10, 1.5}), CHARTNUMS({12, 2})}), CHARTTEXTS({"a", "b"}), CHARTNUM(2)},
       "chart LineChart title=평균과 표준편차\n"},
      {"Korean labels", "XL_BAR2",
       {CHARTTEXT(kv::sys::Utf8ToCp949("성별")), CHARTTEXT(kv::sys::Utf8ToCp949("지역")), CHARTTEXTS({ko, ko2}),
        CHARTTEXTS({kv::sys::Utf8ToCp949("서울"), kv::sys::Utf8ToCp949("부산")}), CHARTLIST({CHARTNUMS({12, 7}), CHARTNUMS({9, 11})}),
        CHARTTEXT(title)},
       "chart BarChart title=성별 빈도\nseries name=남자 cat=서울|부산 val=12|7 err=\nseries name=여자 cat=서울|부산 val=9|11 err=\n"},
  };
  std::vector<std::string> books;
  for (const TBad& c : cases) books.push_back(kv::charts::XLCHARTBUILD(excel_, c.builder, c.args));
  std::vector<std::string> made;
  for (const std::string& b : books)
    if (!b.empty()) made.push_back(b);
  const auto read = Read(made);
  for (size_t i = 0; i < cases.size(); ++i) {
    const TBad& c = cases[i];
    SCOPED_TRACE(c.label);
    if (books[i].empty()) {
      EXPECT_EQ(c.expected, "") << "no workbook";
      continue;
    }
    const std::string lines = read.count(books[i]) ? read.at(books[i]) : read.at("");
    if (c.expected.empty()) {
      EXPECT_EQ(lines, "");
    } else {
      EXPECT_NE(lines.find(c.expected), std::string::npos) << lines.substr(0, 2000);
    }
    std::vector<kv::charts::TChartData> charts;
    std::string why;
    ASSERT_TRUE(kv::charts::WORKBOOKCHARTS(books[i], charts, why)) << why;
    for (size_t k = 0; k < charts.size(); ++k)
      EXPECT_TRUE(kv::charts::CHARTPNG(charts[k], "bad" + std::to_string(i) + "-" + std::to_string(k) + ".png", 400, 250, why)) << why;
  }
}

// Every field of a chart as a line, for comparing two readings of it.
std::string Described(const std::vector<kv::charts::TChartData>& charts) {
  std::ostringstream out;
  out.precision(17);
  auto list = [&](const std::vector<double>& v) {
    for (double d : v) out << d << ' ';
    out << "| ";
  };
  for (const kv::charts::TChartData& c : charts) {
    out << static_cast<int>(c.type) << " [" << c.title << "] [" << c.xTitle << "] [" << c.yTitle << "] " << c.upDownBars
        << c.highLowLines << c.legend << ' ' << c.gap << " cats:";
    for (const std::string& s : c.categories) out << s << '|';
    out << '\n';
    for (const kv::charts::TSeriesData& s : c.series) {
      out << "  [" << s.name << "] " << static_cast<int>(s.marker) << s.line << s.trend << ' ';
      list(s.x), list(s.y), list(s.plus), list(s.minus);
      out << '\n';
    }
  }
  return out.str();
}

// What korvex draws of a filled workbook, read where the server holds it, is what its saved copy holds: for
// every builder's case, and for text cells among the values, NaN, the missing-value code and Korean labels, the
// charts of the held workbook equal the charts read back from the copy.
TEST_F(BuildersTest, AHeldWorkbooksChartsAreItsSavedCopysCharts) {
  std::vector<TCase> cases = Cases();
  const double nan = std::nan("");
  cases.push_back({"gaps", "XL_SCATTER",
                   {CHARTTEXT("x"), CHARTTEXT("y"), CHARTLIST({CHARTNUMS({1, 2, 3, 4}), CHARTNUMS({nan, -99.99, 5, nan})}),
                    CHARTTEXT("Gaps")}, ""});
  cases.push_back({"Korean", "XL_BAR2",
                   {CHARTTEXT(kv::sys::Utf8ToCp949("성별")), CHARTTEXT(kv::sys::Utf8ToCp949("지역")),
                    CHARTTEXTS({kv::sys::Utf8ToCp949("남자"), "2"}), CHARTTEXTS({kv::sys::Utf8ToCp949("서울"), "x"}),
                    CHARTLIST({CHARTNUMS({12, 7}), CHARTNUMS({9, 11})}), CHARTTEXT("t")}, ""});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    const kv::charts::TFilledChart filled = kv::charts::XLCHARTFILL(excel_, c.builder, c.args);
    ASSERT_TRUE(filled.Valid());
    std::vector<kv::charts::TChartData> held, saved;
    std::string why;
    ASSERT_TRUE(kv::charts::BOOKCHARTS(xl::HeldBook(filled.oBook.hObj), held, why)) << why;
    const std::string copy = kv::charts::XLCHARTSHOW(excel_, filled, true);
    ASSERT_FALSE(copy.empty());
    ASSERT_TRUE(kv::charts::WORKBOOKCHARTS(copy, saved, why)) << why;
    EXPECT_FALSE(held.empty());
    EXPECT_EQ(Described(held), Described(saved));
  }
}

// Ranges follow whole-row and whole-column moves as a spreadsheet's references do.
TEST(ChartRanges, FollowRowAndColumnMoves) {
  struct {
    const char* what;
    std::function<void(xl::TArea&)> op;
    xl::TArea want;
  } cases[] = {
      {"insert above", [](xl::TArea& a) { xl::AdjustInsertRows(a, 3, 2); }, xl::Area(12, 2, 21, 2)},
      {"insert inside", [](xl::TArea& a) { xl::AdjustInsertRows(a, 15, 2); }, xl::Area(10, 2, 21, 2)},
      {"insert at last", [](xl::TArea& a) { xl::AdjustInsertRows(a, 19, 1); }, xl::Area(10, 2, 20, 2)},
      {"insert below", [](xl::TArea& a) { xl::AdjustInsertRows(a, 20, 5); }, xl::Area(10, 2, 19, 2)},
      {"delete inside", [](xl::TArea& a) { xl::AdjustDeleteRows(a, 12, 13); }, xl::Area(10, 2, 17, 2)},
      {"delete across top", [](xl::TArea& a) { xl::AdjustDeleteRows(a, 8, 11); }, xl::Area(8, 2, 15, 2)},
      {"delete all", [](xl::TArea& a) { xl::AdjustDeleteRows(a, 5, 25); }, xl::TArea{}},
      {"delete above", [](xl::TArea& a) { xl::AdjustDeleteRows(a, 1, 2); }, xl::Area(8, 2, 17, 2)},
      {"column before", [](xl::TArea& a) { xl::AdjustInsertCols(a, 1, 1); }, xl::Area(10, 3, 19, 3)},
      {"column deleted", [](xl::TArea& a) { xl::AdjustDeleteCols(a, 2, 2); }, xl::TArea{}},
  };
  for (auto& c : cases) {
    xl::TArea a = xl::Area(10, 2, 19, 2);
    c.op(a);
    EXPECT_EQ(a, c.want) << c.what;
  }
  EXPECT_EQ(xl::ParseAreaRef("'My ''x'' sheet'!$B$26:$F$26"), xl::Area(26, 2, 26, 6));
  EXPECT_EQ(xl::AreaRef("My 'x' sheet", xl::Area(26, 2, 26, 6)), "'My ''x'' sheet'!$B$26:$F$26");
  EXPECT_FALSE(xl::ParseAreaRef("#REF!").Valid());
}

TEST(Jitter, OffsetsByOccurrences) {
  EXPECT_EQ(kv::charts::JITTER({3, 1, 1, 2, 2, 2}, 10, 1), (std::vector<double>{9, 11, 9, 10, 11, 10}));
  EXPECT_EQ(kv::charts::JITTER({5, 5, 5, 5}, 0, 0.5), (std::vector<double>{-1, -0.5, 0.5, 1}));
  EXPECT_TRUE(kv::charts::JITTER({1, 1, 1, 1, 1, 1}, 0, 1).empty());
}

}  // namespace
