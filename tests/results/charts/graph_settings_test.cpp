// The chart control's settings files byte for byte: the common lines, then each kind's keys in order, data
// values followed by an empty line, CR LF line ends; texts that would add a setting are defused; a file
// read back draws the same series, bad input included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/sys/cp949.h"
#include "results/charts/graph_settings.h"

namespace {

namespace xb = kv::xbase;
using kv::charts::GRAPHSETTINGS;

// Shorthand for a numeric value with dec decimals; the expected files show dec shaping the text,
// e.g. N(6.8, 2) comes out as 6.80 and N(1.5, 1) as 1.5, while padding to a width depends on the
// kind and the data's shape, not on this helper.
xb::Value N(double d, int dec = 0) { return xb::Value::Num(d, dec); }
// Wraps values into an array value; nesting L inside L is how sets and rows are given, e.g. the
// grouped means case passes a list of two lists for each data row.
xb::Value L(xb::ValueArray a) { return xb::Value::Array(std::move(a)); }

// The common lines every expected file starts with; each case appends its own keys to this, so a
// change here changes every expectation in the table.
const std::string kHead =
    "[Graph]\r\nHelpFile=GRAPH.HLP\r\nPrintStyle=1\r\nPropertyPages=1\r\nToolbar=3\r\nRandomData=0\r\nTickStyle=1\r\n"
    "Background=15~-1~-1~-1~-1~-1~-1\r\n";

// Each row holds GRAPHSETTINGS's six arguments (data, kind number, labels, titles, legend, extra
// numbers) and the exact text it must return. Kinds 104 and 109 are expected to write GraphType=3
// and GraphType=9, so the table checks that mapping as well as the keys.
TEST(GraphSettings, EachKindByteForByte) {
  struct {
    const char* what;
    xb::ValueArray data;
    int type;
    std::vector<std::string> labels, titles, legend;
    std::vector<double> extra;
    std::string want;
  } cases[] = {
      {"2D bars", {N(1), N(2)}, 3, {"a", "b"}, {"Counts"}, {}, {},
       kHead + "GraphTitle=Counts\r\nNumSets=1\r\nNumPoints=2\r\nGraphStyle=2\r\nTrue3D=0\r\nBar2DGap=0\r\nLabelText=a~b\r\n"
               "ThickLines=0\r\nFontSize=140~114~100~100\r\nGridStyle=1\r\nGraphData=         1~         2\r\n\r\n"},
      {"scatter", {L({N(1), N(2)}), L({N(3), N(4)})}, 9, {}, {"Regression", "X", "Y"}, {}, {},
       kHead + "GraphTitle=Regression\r\nBottomTitle=X\r\nLeftTitle=Y\r\nLeftTitleStyle=1\r\nNumPoints=2\r\nGraphType=9\r\n"
               "GraphStyle=2\r\nLegendStyle=1\r\nOverlayColor=0\r\nSymbolData=13\r\nLineStats=8\r\n"
               "GraphData=         3~         4\r\n\r\nXPosData=         1~         2\r\n\r\n"},
      {"Bland-Altman", {L({N(1)}), L({N(2)})}, 9, {}, {"Bland-Altman Plot"}, {}, {3, -3, 5, -5},
       kHead + "GraphTitle=Bland-Altman Plot\r\nNumPoints=1\r\nGraphType=9\r\nGraphStyle=2\r\nLegendStyle=1\r\nOverlayColor=0\r\n"
               "SymbolData=13\r\nXAxisPos=2\r\nLineStats=1\r\nYAxisMax=         5.00\r\nYAxisMin=        -5.00\r\nYAxisStyle=2\r\n"
               "LimitLines=3\r\nLimitLinePattern=1\r\nLimitHighValue=         3.00\r\nLimitLowValue=        -3.00\r\n"
               "LimitHighLabel=Mean + 2SD\r\nLimitLowLabel=Mean - 2SD\r\nGraphData=         2\r\n\r\nXPosData=         1\r\n\r\n"},
      {"Kaplan-Meier lines", {L({N(100), N(50)}), L({N(100), N(25)})}, 6, {}, {"Kaplan-Meier Method"}, {"A", "B"}, {},
       kHead + "GraphTitle=Kaplan-Meier Method\r\nBottomTitle=Time\r\nLeftTitle=% Survival\r\nLeftTitleStyle=1\r\nNumSets=2\r\n"
               "NumPoints=2\r\nGraphType=6\r\nGraphStyle=4\r\nLegendText=A~B\r\nLegendSize=9\r\nLegendStyle=1\r\nOverlayColor=0\r\n"
               "ThickLines=0\r\nGraphData=100~50^100~25\r\n\r\n"},
      {"means by groups", {L({N(1.5, 1), N(2)})}, 6, {"g1", "g2"}, {"Means by Groups", "ignored"}, {}, {},
       kHead + "GraphTitle=Means by Groups\r\nNumSets=1\r\nNumPoints=2\r\nGraphType=6\r\nGraphStyle=5\r\nSymbolData=13\r\n"
               "XAxisMax=3\r\nXAxisTicks=3\r\nXAxisStyle=2\r\nXPosData=         1~         2\r\n\r\nLabelText=~g1~g2\r\n"
               "OverlayColor=0\r\nThickLines=0\r\nGraphData=1.5~2\r\n\r\n"},
      {"means with error bars", {L({N(1), N(2)}), L({N(0.5, 1), N(0.5, 1)})}, 109, {"a", "b"}, {"Means"}, {}, {},
       kHead + "GraphTitle=Means\r\nNumPoints=2\r\nGraphType=9\r\nGraphStyle=2\r\nBottomTitle=\r\nLegendStyle=1\r\nOverlayColor=0\r\n"
               "SymbolData=13\r\nOverlayPattern=3\r\nOverlaySymbol=0\r\nPatternData=0\r\nXAxisMax=3\r\nXAxisTicks=3\r\n"
               "XAxisStyle=2\r\nEBarSource=5\r\nEBarGraphDataMinus=         0.5~         0.5\r\n\r\n"
               "EBarGraphDataPlus=         0.5~         0.5\r\n\r\nLabelText=~a~b\r\nGraphData=         1~         2\r\n\r\n"
               "XPosData=         1~         2\r\n\r\n"},
      // Means of two groups over the same labels: a set per group, and the error amounts a row per group.
      {"grouped means with error bars", {L({L({N(1), N(2)}), L({N(3), N(4)})}), L({L({L({N(0.5, 1), N(1)}), L({N(2), N(0.25, 2)})}),
                                                                                   L({L({N(0.5, 1), N(1)}), L({N(2), N(0.25, 2)})})})},
       109, {"a", "b"}, {"Means"}, {"g1", "g2"}, {},
       kHead + "GraphTitle=Means\r\nNumSets=2\r\nNumPoints=2\r\nGraphType=9\r\nGraphStyle=2\r\nBottomTitle=\r\nLegendStyle=1\r\n"
               "OverlayColor=0\r\nSymbolData=13\r\nOverlayPattern=3\r\nOverlaySymbol=0\r\nPatternData=0\r\nXAxisMax=3\r\n"
               "XAxisTicks=3\r\nXAxisStyle=2\r\nEBarSource=5\r\nEBarGraphDataMinus=0.5~1^2~0.25\r\n\r\n"
               "EBarGraphDataPlus=0.5~1^2~0.25\r\n\r\nLabelText=~a~b\r\nLegendText=g1~g2\r\nLegendSize=9\r\n"
               "GraphData=1~2^3~4\r\n\r\nXPosData=         1~         2\r\n\r\n"},
      {"box plot", {L({N(1), N(2)}), L({N(3), N(4)})}, 17, {"x", "y"}, {}, {}, {},
       kHead + "NumSets=7\r\nNumPoints=2\r\nGraphType=17\r\nGraphStyle=38\r\nGridStyle=0\r\nBar2DGap=0\r\nOverlayColor=0\r\n"
               "OverlayPattern=3\r\nOverlaySymbol=0\r\nColorData=15\r\nLabelText=x~y\r\nThickLines=0\r\n"
               "FontSize=140~114~100~100\r\nTicks=3\r\nGraphData=1~2^3~4\r\n\r\n"},
      // Sets of their own lengths: the values and the positions from the two data rows, and each point a
      // set lacks marked -9.
      {"uneven repeated observations", {L({L({N(1), N(2), N(3)}), L({N(4), N(5)})}), L({L({N(1), N(2), N(3)}), L({N(1), N(3)})})},
       6, {"t1", "t2", "t3"}, {"Repeated Observations"}, {"A", "B"}, {},
       kHead + "GraphTitle=Repeated Observations\r\nNumSets=2\r\nNumPoints=3\r\nGraphType=6\r\nGraphStyle=5\r\n"
               "SymbolData=13~13\r\nXAxisMax=4\r\nXAxisTicks=4\r\nXAxisStyle=2\r\nXPosData=1~2~3^1~3\r\n\r\n"
               "ExtraData=0~0~0^0~0~-9\r\n\r\nLabelText=~t1~t2~t3\r\nLegendText=A~B\r\nLegendSize=9\r\nLegendStyle=1\r\n"
               "OverlayColor=0\r\nThickLines=0\r\nGraphData=1~2~3^4~5\r\n\r\n"},
      // A value that is no number (an empty group's mean) leaves its place empty: no point, not 0.
      {"a missing value", {N(1), N(std::nan(""), 2)}, 3, {"a", "b"}, {}, {}, {},
       kHead + "NumSets=1\r\nNumPoints=2\r\nGraphStyle=2\r\nTrue3D=0\r\nBar2DGap=0\r\nLabelText=a~b\r\n"
               "ThickLines=0\r\nFontSize=140~114~100~100\r\nGridStyle=1\r\nGraphData=         1~\r\n\r\n"},
      {"bars with error bars", {L({N(1), N(2)}), L({N(0.5, 1), N(0.5, 1)})}, 104, {"a", "b"}, {"Means"}, {}, {},
       kHead + "GraphTitle=Means\r\nNumPoints=2\r\nGraphType=3\r\nLegendStyle=1\r\nOverlayColor=0\r\nSymbolData=13\r\n"
               "OverlayPattern=3\r\nOverlaySymbol=0\r\nPatternData=0\r\nEBarSource=5\r\nEBarGraphDataMinus=         0.5~         0.5\r\n\r\n"
               "EBarGraphDataPlus=         0.5~         0.5\r\n\r\nLabelText=a~b\r\nGraphData=         1~         2\r\n\r\n"},
      {"3D bars of a matrix", {L({N(1), N(2)}), L({N(3), N(4)})}, 4, {"x", "y"}, {}, {"p", "q"}, {},
       kHead + "NumSets=2\r\nNumPoints=2\r\nGraphType=4\r\nGraphStyle=6\r\nZLabelText=p~q\r\nLegendText=p~q\r\nLegendSize=9\r\n"
               "LegendStyle=1\r\nOverlayColor=0\r\nOverlayPattern=3\r\nOverlaySymbol=0\r\nPerspective=0\r\nRotation=37\r\n"
               "Elevation=23\r\nLabelText=x~y\r\nThickLines=0\r\nFontSize=140~114~100~100\r\nGridStyle=1\r\nGraphData=1~2^3~4\r\n\r\n"},
      {"Spearman scatter", {L({N(1)}), L({N(2)})}, 9, {}, {"Spearman Correlation"}, {}, {},
       kHead + "GraphTitle=Spearman Correlation\r\nNumPoints=1\r\nGraphType=9\r\nGraphStyle=2\r\nLegendStyle=1\r\nOverlayColor=0\r\n"
               "SymbolData=7\r\nGraphData=         2\r\n\r\nXPosData=         1\r\n\r\n"},
      {"normal probability plot", {L({N(1)}), L({N(2)})}, 9, {}, {"Normal Probability Plot"}, {}, {},
       kHead + "GraphTitle=Normal Probability Plot\r\nNumPoints=1\r\nGraphType=9\r\nGraphStyle=2\r\nLegendStyle=1\r\n"
               "OverlayColor=0\r\nSymbolData=13\r\nXAxisPos=2\r\nYAxisMax=3~0\r\nYAxisMin=-3~0\r\nYAxisStyle=2~0\r\nYAxisTicks=3~1\r\n"
               "GraphData=         2\r\n\r\nXPosData=         1\r\n\r\n"},
      // Lines by their titles: the axis titles of the survival charts, the stairs' points of the paired
      // observations, the trend's grid, the life table's axis from its labels, the analysis of variance's
      // labels and legend changed round, the related observations' symbol.
      {"paired observations", {L({N(1), N(2)}), L({N(3), N(4)})}, 6, {"Before", "After"}, {"Paired Observations", "x", "y"}, {}, {},
       kHead + "GraphTitle=Paired Observations\r\nLeftTitle=y\r\nLeftTitleStyle=1\r\nNumSets=2\r\nNumPoints=2\r\nGraphType=6\r\n"
               "GraphStyle=5\r\nSymbolData=13~13\r\nColorData=9~9\r\nXPosData=0.5~1.5^0.5~1.5\r\n\r\nXAxisMax=2\r\nXAxisTicks=4\r\n"
               "XAxisStyle=2\r\nTicks=3\r\nLabelText=~Before~~After\r\nOverlayColor=0\r\nThickLines=0\r\nGraphData=1~2^3~4\r\n\r\n"},
      {"trend", {L({N(1), N(2), N(3)})}, 6, {"1", "2", "3"}, {"Trend"}, {}, {},
       kHead + "GraphTitle=Trend\r\nNumSets=1\r\nNumPoints=3\r\nGraphType=6\r\nGraphStyle=5\r\nGridStyle=1\r\nSymbolData=13\r\n"
               "LabelText=~1~2~3\r\nOverlayColor=0\r\nThickLines=0\r\nGraphData=1~2~3\r\n\r\n"},
      {"life table", {L({N(100), N(88.03, 2), N(67.86, 2)})}, 6, {"20", "4"}, {"Life Table Method"}, {"Total"}, {},
       kHead + "GraphTitle=Life Table Method\r\nBottomTitle=Time\r\nLeftTitle=% Survival\r\nLeftTitleStyle=1\r\nNumSets=1\r\n"
               "NumPoints=3\r\nGraphType=6\r\nGraphStyle=4\r\nXAxisMax=20\r\nXAxisTicks=4\r\nLegendText=Total\r\nLegendSize=9\r\n"
               "LegendStyle=1\r\nOverlayColor=0\r\nThickLines=0\r\nGraphData=100~88.03~67.86\r\n\r\n"},
      {"hazard", {L({N(0), N(0.1, 1)})}, 6, {}, {"Hazard Function"}, {}, {},
       kHead + "GraphTitle=Hazard Function\r\nBottomTitle=Time\r\nLeftTitle=Hazard Rate\r\nLeftTitleStyle=1\r\nNumSets=1\r\n"
               "NumPoints=2\r\nGraphType=6\r\nGraphStyle=4\r\nOverlayColor=0\r\nThickLines=0\r\nGraphData=0~0.1\r\n\r\n"},
      {"log-log survival", {L({N(-3), N(-2.2, 1)})}, 6, {}, {"Log-Log Survival Function"}, {}, {},
       kHead + "GraphTitle=Log-Log Survival Function\r\nBottomTitle=Log Time\r\nLeftTitle=Log Hazard\r\nLeftTitleStyle=1\r\n"
               "NumSets=1\r\nNumPoints=2\r\nGraphType=6\r\nGraphStyle=4\r\nOverlayColor=0\r\nThickLines=0\r\nGraphData=-3~-2.2\r\n\r\n"},
      {"survival at the covariates' means", {L({N(100), N(95.1, 1)})}, 6, {}, {"Survival Function at Mean of Covariates"}, {}, {},
       kHead + "GraphTitle=Survival Function at Mean of Covariates\r\nLeftTitle=Proportion Survival\r\nLeftTitleStyle=1\r\n"
               "NumSets=1\r\nNumPoints=2\r\nGraphType=6\r\nGraphStyle=4\r\nOverlayColor=0\r\nThickLines=0\r\n"
               "GraphData=100~95.1\r\n\r\n"},
      {"analysis of variance", {L({N(6.8, 2), N(8.65, 2)})}, 6, {"a", "b"}, {"Analysis of Variance"}, {"Y"}, {},
       kHead + "GraphTitle=Analysis of Variance\r\nNumSets=1\r\nNumPoints=2\r\nGraphType=6\r\nGraphStyle=5\r\nSymbolData=13\r\n"
               "XAxisMax=3\r\nXAxisTicks=3\r\nXAxisStyle=2\r\nXPosData=         1~         2\r\n\r\nLabelText=~Y\r\n"
               "LegendText=a~b\r\nLegendSize=9\r\nLegendStyle=1\r\nOverlayColor=0\r\nThickLines=0\r\nGraphData=6.80~8.65\r\n\r\n"},
      {"related observations", {L({N(1), N(2)}), L({N(3), N(4)})}, 6, {"Y", "Z"}, {"Related Observations"}, {}, {},
       kHead + "GraphTitle=Related Observations\r\nNumSets=2\r\nNumPoints=2\r\nGraphType=6\r\nGraphStyle=5\r\nSymbolData=7~7\r\n"
               "XAxisMax=3\r\nXAxisTicks=3\r\nXAxisStyle=2\r\nXPosData=         1~         2\r\n\r\nLabelText=~Y~Z\r\n"
               "OverlayColor=0\r\nThickLines=0\r\nGraphData=1~2^3~4\r\n\r\n"},
      // A label with a line break and a "~" cannot add a setting or a label (an "=" after the key is text).
      {"3D bars of a list", {N(7)}, 4, {"a\r\nImageFile=x~y"}, {}, {}, {},
       kHead + "NumSets=1\r\nNumPoints=1\r\nGraphType=4\r\nTrue3D=0\r\nLabelText=a  ImageFile=x y\r\nThickLines=0\r\n"
               "FontSize=140~114~100~100\r\nGridStyle=1\r\nGraphData=         7\r\n\r\n"},
  };
  // The whole string is compared, so key order, number padding and the empty line after each data
  // line all count; the "what" text names the row that differed.
  for (const auto& c : cases) EXPECT_EQ(GRAPHSETTINGS(c.data, c.type, c.labels, c.titles, c.legend, c.extra), c.want) << c.what;
}

// 205 rows are passed as 3D bars with a single label that matches no row count; the file must
// claim only 200 sets, leave out LabelText, and still write the legend as ZLabelText.
TEST(GraphSettings, ThreeDimensionalBarsKeepTwoHundredSets) {
  xb::ValueArray rows;
  // Each row is the pair (i, 1), so 205 rows is five over the 200 the file keeps.
  for (int i = 0; i < 205; ++i) rows.push_back(L({N(i), N(1)}));
  const std::string s = GRAPHSETTINGS(rows, 4, {"dropped"}, {}, {"p", "q"}, {});
  EXPECT_NE(s.find("NumSets=200\r\n"), std::string::npos);
  // The search includes the preceding CR LF so that the ZLabelText line, which also ends in
  // "LabelText=", does not count as a match.
  EXPECT_EQ(s.find("\r\nLabelText="), std::string::npos);
  EXPECT_NE(s.find("ZLabelText=p~q\r\n"), std::string::npos);
}

// Writes a means-with-error-bars file (kind 109) and parses it back with READGRAPHSETTINGS, which
// fills a TChartData and reports success as a bool.
TEST(GraphSettings, ReadBackDrawsTheSameSeries) {
  const std::string s = GRAPHSETTINGS({L({N(1), N(2)}), L({N(0.5, 1), N(0.25, 2)})}, 109, {"a", "b"}, {"Means"}, {}, {});
  kv::charts::TChartData d;
  // ASSERT so that d is never inspected after a failed parse.
  ASSERT_TRUE(kv::charts::READGRAPHSETTINGS(s, d));
  EXPECT_EQ(d.title, "Means");
  ASSERT_EQ(d.series.size(), 1u);
  // The first data row becomes the one series' y values; kind 109 does not split it into one set
  // per point.
  EXPECT_EQ(d.series[0].y, (std::vector<double>{1, 2}));
  // The second data row comes back as the plus error amounts; the writer puts that row out as both
  // EBarGraphDataMinus and EBarGraphDataPlus.
  EXPECT_EQ(d.series[0].plus, (std::vector<double>{0.5, 0.25}));
  // The file's LabelText for kind 109 is "~a~b"; the leading empty label is not turned into a
  // category, leaving two.
  EXPECT_EQ(d.categories, (std::vector<std::string>{"a", "b"}));
  // Text that is only a HelpFile line, with no [Graph] heading and no data, is refused; d is
  // reused below.
  EXPECT_FALSE(kv::charts::READGRAPHSETTINGS("HelpFile=GRAPH.HLP\r\n", d));

  // Points marked missing, and empty places, are no points.
  ASSERT_TRUE(kv::charts::READGRAPHSETTINGS("[Graph]\r\nGraphType=6\r\nGraphStyle=5\r\nLabelText=~p~q~r\r\n"
                                            "XPosData=1~2~3^1~2~3\r\n\r\nExtraData=0~0~0^0~-9~0\r\n\r\n"
                                            "GraphData=1~2~3^4~0~\r\n\r\n", d));
  // The '^' in GraphData separates sets, so two rows give two series; the second row "4~0~" still
  // has three places.
  ASSERT_EQ(d.series.size(), 2u);
  EXPECT_EQ(d.series[0].y, (std::vector<double>{1, 2, 3}));
  ASSERT_EQ(d.series[1].y.size(), 3u);
  // The first place of set two keeps its value, since its ExtraData entry is 0.
  EXPECT_EQ(d.series[1].y[0], 4);
  // The value here is 0 in GraphData, but its ExtraData entry is -9, so it is read as no number
  // rather than as 0.
  EXPECT_TRUE(std::isnan(d.series[1].y[1])) << "marked -9";
  // The empty place after the last tilde is read as no number too.
  EXPECT_TRUE(std::isnan(d.series[1].y[2])) << "empty";
  // x comes from the second XPosData row and stays 1, 2, 3 even where y has no number.
  EXPECT_EQ(d.series[1].x, (std::vector<double>{1, 2, 3}));
}

// A drawn chart (a workbook's) in the chart control's terms: the kind each form takes, and what its
// settings file draws when read back.
TEST(GraphSettings, DrawnChartsTakeTheKindThatHoldsThem) {
  using kv::charts::TChartData;
  using kv::charts::TChartType;
  using kv::charts::TSeriesData;
  // Used below for points that have no number.
  const double nan = std::nan("");
  // The same err vector fills both plus and minus, so every error bar built here is symmetric;
  // line defaults to true and is passed false for means and scatter series.
  auto series = [](std::vector<double> y, std::vector<double> x = {}, std::vector<double> err = {}, bool line = true) {
    TSeriesData s;
    s.y = std::move(y), s.x = std::move(x), s.plus = err, s.minus = err, s.line = line;
    return s;
  };
  // Every chart gets the title "T", which the byte-for-byte check further down expects as
  // GraphTitle=T.
  auto chart = [](TChartType t, std::vector<TSeriesData> ss, std::vector<std::string> cats = {}) {
    TChartData c;
    c.type = t, c.series = std::move(ss), c.categories = std::move(cats), c.title = "T";
    return c;
  };
  // Three line series with up-down bars and high-low lines set; the table expects GRAPHARGS to
  // choose kind 17 for this, and the read-back to be a Line chart of three series.
  TChartData box = chart(TChartType::Line, {series({1, 2}), series({3, 4}), series({5, 6})}, {"x", "y"});
  box.upDownBars = box.highLowLines = true;
  // firstY, firstX and firstPlus are what series 0 must hold after the round trip; an empty firstX
  // skips the x check, and series is the expected series count.
  struct {
    const char* what;
    TChartData c;
    int type;
    TChartType drawn;
    std::vector<double> firstY, firstX, firstPlus;
    size_t series;
  } cases[] = {
      {"bars", chart(TChartType::Column, {series({3, 5})}, {"a", "b"}), 3, TChartType::Column, {3, 5}, {}, {}, 1},
      // The settings file has no kind for bars lying across: they are written, and drawn, as upright bars.
      {"bars lying across", chart(TChartType::Bar, {series({3, 5})}, {"a", "b"}), 3, TChartType::Column, {3, 5}, {}, {}, 1},
      {"bars lying across with errors", chart(TChartType::Bar, {series({3, 5}, {}, {1, 2})}, {"a", "b"}), 104, TChartType::Column,
       {3, 5}, {}, {1, 2}, 1},
      {"grouped bars lying across", chart(TChartType::Bar, {series({3, 5}), series({4, 6})}, {"a", "b"}), 4, TChartType::Column,
       {3, 5}, {}, {}, 2},
      {"bars with errors", chart(TChartType::Column, {series({3, 5}, {}, {1, 2})}, {"a", "b"}), 104, TChartType::Column,
       {3, 5}, {}, {1, 2}, 1},
      {"grouped bars", chart(TChartType::Column, {series({3, 5}), series({4, 6})}, {"a", "b"}), 4, TChartType::Column,
       {3, 5}, {}, {}, 2},
      {"means with errors", chart(TChartType::Line, {series({10.5, 12}, {}, {1.5, 2}, false)}, {"a", "b"}), 109,
       TChartType::Line, {10.5, 12}, {}, {1.5, 2}, 1},
      {"grouped bars with errors", chart(TChartType::Column, {series({3, 5}, {}, {1, 2}), series({4, 6}, {}, {0.5, 0.25})}, {"a", "b"}),
       104, TChartType::Column, {3, 5}, {}, {1, 2}, 2},
      {"grouped means with errors",
       chart(TChartType::Line, {series({10.5, 12}, {}, {1.5, 2}, false), series({9, nan, 11}, {}, {1, 2, 3}, false),
                                series({8, 9, 10}, {}, {0.5, 0.75, 1}, false)}, {"a", "b", "c"}),
       109, TChartType::Line, {10.5, 12}, {}, {1.5, 2}, 3},
      {"scatter", chart(TChartType::Scatter, {series({2, 4, 5}, {1, 2, 3}, {}, false)}), 9, TChartType::Scatter, {2, 4, 5},
       {1, 2, 3}, {}, 1},
      // Steps of two groups with x of their own; a point without a number is left out.
      {"survival steps", chart(TChartType::ScatterLine, {series({1, 0.8, 0.5}, {0, 3, 7}), series({1, nan, 0.6}, {0, 4, 9})}),
       6, TChartType::ScatterLine, {1, 0.8, 0.5}, {0, 3, 7}, {}, 2},
      {"box plot", box, 17, TChartType::Line, {1, 2}, {}, {}, 3},
  };
  // Each case goes chart, then GRAPHARGS, then GRAPHSETTINGS, then READGRAPHSETTINGS, checking the
  // kind number midway and the drawn kind and series at the end.
  for (const auto& c : cases) {
    // GRAPHARGS yields the kind number and the five other arguments GRAPHSETTINGS takes, in the
    // same order.
    const kv::charts::TGraphArgs g = kv::charts::GRAPHARGS(c.c);
    EXPECT_EQ(g.nType, c.type) << c.what;
    kv::charts::TChartData back;
    // An ASSERT failure returns from the whole test body, so a parse failure in one case ends all
    // remaining cases.
    ASSERT_TRUE(kv::charts::READGRAPHSETTINGS(GRAPHSETTINGS(g.aData, g.nType, g.aLabels, g.aTitles, g.aLegend, g.aExtra), back))
        << c.what;
    EXPECT_EQ(back.type, c.drawn) << c.what;
    // ASSERT because series[0] and series[k] are indexed below; a short result would otherwise
    // read past the end.
    ASSERT_EQ(back.series.size(), c.series) << c.what;
    EXPECT_EQ(back.series[0].y, c.firstY) << c.what;
    if (!c.firstX.empty()) {
      EXPECT_EQ(back.series[0].x, c.firstX) << c.what;
    }
    EXPECT_EQ(back.series[0].plus, c.firstPlus) << c.what;
    // Every series keeps its own error bars (grouped means: each group's).
    for (size_t k = 1; k < c.series && c.c.series[k].plus.size(); ++k) {
      EXPECT_EQ(back.series[k].plus, c.c.series[k].plus) << c.what << ", series " << k;
      EXPECT_EQ(back.series[k].minus, c.c.series[k].minus) << c.what << ", series " << k;
      EXPECT_TRUE(back.legend) << c.what << ": the groups are told apart";
    }
    // Only the survival steps case is kind 6; its second series had x 0, 4, 9 with y 1, NaN, 0.6,
    // and the NaN point's x is dropped, leaving 0 and 9.
    if (c.type == 6) {
      EXPECT_EQ(back.series[1].x, (std::vector<double>{0, 9})) << "the point without a number is left out";
    }
  }
  // Byte for byte: bars lying across write the 2D bars' lines of the table.
  TChartData across = chart(TChartType::Bar, {series({3, 5})}, {"a", "b"});
  // Bars lying across go through GRAPHARGS as kind 3, the same kind as upright 2D bars.
  const kv::charts::TGraphArgs g = kv::charts::GRAPHARGS(across);
  // Values from a drawn chart are written with four decimals and padded: 3 becomes "
  // 3.0000". Like the 2D bars row above, no GraphType line is written for kind 3.
  EXPECT_EQ(GRAPHSETTINGS(g.aData, g.nType, g.aLabels, g.aTitles, g.aLegend, g.aExtra),
            kHead + "GraphTitle=T\r\nNumSets=1\r\nNumPoints=2\r\nGraphStyle=2\r\nTrue3D=0\r\nBar2DGap=0\r\nLabelText=a~b\r\n"
                    "ThickLines=0\r\nFontSize=140~114~100~100\r\nGridStyle=1\r\nGraphData=         3.0000~         5.0000\r\n\r\n");
  // A pie chart is expected to map to kind 1.
  EXPECT_EQ(kv::charts::GRAPHARGS(chart(TChartType::Pie, {series({1, 2})}, {"a", "b"})).nType, 1);
  // A chart with no series yields an empty data array.
  EXPECT_TRUE(kv::charts::GRAPHARGS(chart(TChartType::Column, {})).aData.empty()) << "nothing to draw";
}

// Bad input in every kind: no values, a single point, 10,000 categories with Korean labels, and a value
// that is no number beside the missing-value code. Each file reads back into the chart it holds (at most
// 200 points for 3D bars of a list), the number that is none as no point and the code as itself, and the
// renderer draws it; never a crash.
TEST(GraphSettings, BadInputWritesAFileThatReadsBackAndDraws) {
  // Put among ordinary values to check that a value that is no number survives the round trip as
  // no number.
  const double nan = std::nan("");
  // many cycles through 0 to 16 (i % 17), and each label is a Korean word converted to CP949
  // followed by its index, so the file carries multi-byte text 10,000 times.
  std::vector<double> many;
  std::vector<std::string> labels;
  for (int i = 0; i < 10000; ++i) {
    many.push_back(i % 17);
    labels.push_back(kv::sys::Utf8ToCp949("범주") + std::to_string(i));
  }
  // Four inputs, each tried with all seven kinds below.
  struct {
    const char* what;
    std::vector<double> y;
    std::vector<std::string> labels;
  } inputs[] = {
      {"no values", {}, {}},
      {"a single point", {5}, {kv::sys::Utf8ToCp949("하나")}},
      {"10,000 categories", many, labels},
      {"NaN and the missing-value code", {nan, -99.99, 3, nan}, {"a", "b", "c", "d"}},
  };
  // Every value goes in with two decimals, and the checks below expect each one back exactly,
  // -99.99 included.
  auto list = [](const std::vector<double>& v) {
    xb::ValueArray a;
    for (double d : v) a.push_back(N(d, 2));
    return L(a);
  };
  for (const auto& in : inputs) {
    const xb::Value y = list(in.y);
    // x runs 1 to n as the scatter's positions; half gives a 0.5 error amount at every point for
    // kinds 104 and 109.
    std::vector<double> x, half(in.y.size(), 0.5);
    for (size_t i = 0; i < in.y.size(); ++i) x.push_back(static_cast<double>(i + 1));
    // Each kind gets data in its own shape: x then y for the scatter, one set for lines, the bare
    // items for 3D and 2D bars, values then error amounts for 104 and 109, and five copies of y
    // for the box plot.
    const std::pair<int, xb::ValueArray> kinds[] = {
        {9, {list(x), y}},  {6, {y}}, {4, y.Items()}, {109, {y, list(half)}}, {104, {y, list(half)}}, {3, y.Items()},
        {17, {y, y, y, y, y}},
    };
    for (const auto& [type, data] : kinds) {
      // The same checks run 28 times (4 inputs times 7 kinds), so the trace names which input and
      // kind failed.
      SCOPED_TRACE(std::string(in.what) + ", kind " + std::to_string(type));
      // The title is CP949 text as well; legend and extra numbers are empty for every kind.
      const std::string text = GRAPHSETTINGS(data, type, in.labels, {kv::sys::Utf8ToCp949("제목")}, {}, {});
      kv::charts::TChartData back;
      ASSERT_TRUE(kv::charts::READGRAPHSETTINGS(text, back));
      EXPECT_EQ(back.title, kv::sys::Utf8ToCp949("제목"));
      // 3D bars keep at most 200 points, so the 10,000 categories give 200 for kind 4, while every
      // other kind must return the input's full count.
      const size_t want = type == 4 ? std::min<size_t>(in.y.size(), 200) : in.y.size();
      // With no values, only parsing, the title and drawing are checked.
      if (want > 0) {
        ASSERT_FALSE(back.series.empty());
        ASSERT_EQ(back.series[0].y.size(), want);
        for (size_t i = 0; i < want; ++i) {
          // NaN never equals itself, so a NaN input is checked with isnan; every other value,
          // -99.99 included, must equal its input.
          if (std::isnan(in.y[i])) {
            EXPECT_TRUE(std::isnan(back.series[0].y[i])) << i;
          } else {
            EXPECT_EQ(back.series[0].y[i], in.y[i]) << i;
          }
        }
      }
      // The scatter and the 3D bars are left out of the label check, as are inputs with no labels;
      // otherwise the first category must be the exact CP949 bytes passed in.
      if (type != 9 && !in.labels.empty() && type != 4) {
        ASSERT_FALSE(back.categories.empty());
        EXPECT_EQ(back.categories[0], in.labels[0]);
      }
      std::string why;
      // CHARTPNG renders the read-back chart into a 320 by 200 PNG and fills why on failure, which
      // is printed with the failed expectation.
      EXPECT_TRUE(kv::charts::CHARTPNG(back, "bad.png", 320, 200, why)) << why;
    }
  }
}

}  // namespace
