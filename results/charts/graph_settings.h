// The chart control's settings file ("GSP"): a "[Graph]" section of key=value lines that the chart control
// loads (draw mode 9) and saves (draw mode 11). GRAPHSETTINGS writes it for a chart of one of the seven
// kinds the system draws this way; READGRAPHSETTINGS turns such a file back into a chart the renderer draws.
#pragma once

#include <string>
#include <vector>

#include "platform/xbase/value.h"
#include "results/charts/chart_render.h"

namespace kv::charts {

// Kinds: 9 scatter of x and y, 6 lines, 4 3D bars, 109 means with error bars, 104 bars with error bars,
// 3 2D bars, 17 box plot.
bool GRAPHSETTINGSKIND(int nType);

// The colour of a colour number of the chart control: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 light grey, 8 dark grey, 9-14 the light forms and yellow, 15 white; any other (16 automatic) is
// white for the ground and black for the texts.
kv::gdi::COLORREF GRAPHCOLOR(int n, bool lBackground);

// The settings text (CRLF line ends) for aData (a list of numbers, or a list of such lists), the labels,
// the titles {chart, bottom, left}, the legend and the extra values of some titles. Texts are CP949; a
// line break, "~" or "^" inside a label or title is written as a blank, so no text can add a setting or a
// label.
std::string GRAPHSETTINGS(const kv::xbase::ValueArray& aData, int nType, const std::vector<std::string>& aLabels,
                          const std::vector<std::string>& aTitles, const std::vector<std::string>& aLegend,
                          const std::vector<double>& aExtra);

// A settings file's chart: its kind, titles, labels, legend and data. False when the text holds no
// "[Graph]" section.
bool READGRAPHSETTINGS(const std::string& cText, TChartData& out);

// A chart in the chart control's terms: what SETGRAPH takes.
struct TGraphArgs {
  kv::xbase::ValueArray aData;
  int nType = 4;
  std::vector<std::string> aLabels, aTitles, aLegend;
  std::vector<double> aExtra;
};
// A drawn chart (a workbook's, say) as the chart control's data: boxes and whiskers as a box plot (17);
// one column series as bars (3, or 104 with error amounts), several as 3D bars (4); one series with error
// amounts as means with error bars (109); several series with error amounts as 104 (bars) or 109 (points),
// a set per series with a row of amounts each; one x-y series of points as a scatter (9); pies (1) and areas
// (8) as themselves; any other lines as lines (6), in the two-row form when the points have x positions.
// A point that is no number stays no point.
TGraphArgs GRAPHARGS(const TChartData& c);

}  // namespace kv::charts
