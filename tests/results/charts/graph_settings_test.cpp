// The chart control's settings files byte for byte: the common lines, then each kind's keys in order, data
// values followed by an empty line, CR LF line ends; texts that would add a setting are defused; a file
// read back draws the same series.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/charts/graph_settings.h"

namespace {

namespace xb = kv::xbase;
using kv::charts::GRAPHSETTINGS;

xb::Value N(double d, int dec = 0) { return xb::Value::Num(d, dec); }
xb::Value L(xb::ValueArray a) { return xb::Value::Array(std::move(a)); }

const std::string kHead =
    "[Graph]\r\nHelpFile=GRAPH.HLP\r\nPrintStyle=1\r\nPropertyPages=1\r\nToolbar=3\r\nRandomData=0\r\nTickStyle=1\r\n"
    "Background=15~-1~-1~-1~-1~-1~-1\r\n";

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
      {"box plot", {L({N(1), N(2)}), L({N(3), N(4)})}, 17, {"x", "y"}, {}, {}, {},
       kHead + "NumSets=7\r\nNumPoints=2\r\nGraphType=17\r\nGraphStyle=38\r\nGridStyle=0\r\nBar2DGap=0\r\nOverlayColor=0\r\n"
               "OverlayPattern=3\r\nOverlaySymbol=0\r\nColorData=15\r\nLabelText=x~y\r\nThickLines=0\r\n"
               "FontSize=140~114~100~100\r\nTicks=3\r\nGraphData=1~2^3~4\r\n\r\n"},
      // A label with a line break and a "~" cannot add a setting or a label.
      {"3D bars of a list", {N(7)}, 4, {"a\r\nImageFile=x~y"}, {}, {}, {},
       kHead + "NumSets=1\r\nNumPoints=1\r\nGraphType=4\r\nTrue3D=0\r\nLabelText=a  ImageFile x y\r\nThickLines=0\r\n"
               "FontSize=140~114~100~100\r\nGridStyle=1\r\nGraphData=         7\r\n\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(GRAPHSETTINGS(c.data, c.type, c.labels, c.titles, c.legend, c.extra), c.want) << c.what;
}

TEST(GraphSettings, ThreeDimensionalBarsKeepTwoHundredSets) {
  xb::ValueArray rows;
  for (int i = 0; i < 205; ++i) rows.push_back(L({N(i), N(1)}));
  const std::string s = GRAPHSETTINGS(rows, 4, {"dropped"}, {}, {"p", "q"}, {});
  EXPECT_NE(s.find("NumSets=200\r\n"), std::string::npos);
  EXPECT_EQ(s.find("\r\nLabelText="), std::string::npos);
  EXPECT_NE(s.find("ZLabelText=p~q\r\n"), std::string::npos);
}

TEST(GraphSettings, ReadBackDrawsTheSameSeries) {
  const std::string s = GRAPHSETTINGS({L({N(1), N(2)}), L({N(0.5, 1), N(0.25, 2)})}, 109, {"a", "b"}, {"Means"}, {}, {});
  kv::charts::TChartData d;
  ASSERT_TRUE(kv::charts::READGRAPHSETTINGS(s, d));
  EXPECT_EQ(d.title, "Means");
  ASSERT_EQ(d.series.size(), 1u);
  EXPECT_EQ(d.series[0].y, (std::vector<double>{1, 2}));
  EXPECT_EQ(d.series[0].plus, (std::vector<double>{0.5, 0.25}));
  EXPECT_EQ(d.categories, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(kv::charts::READGRAPHSETTINGS("HelpFile=GRAPH.HLP\r\n", d));
}

}  // namespace
