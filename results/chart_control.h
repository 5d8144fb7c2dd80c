// The chart control's functions: drawing a chart in a hosted "GraphsLib.Graph" control (SETGRAPH and its
// helpers, through the control's settings file for the kinds it has one for), the options, print and save
// dialogs of a chart, and the chart window GSCHART with its chooser of data sets.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/grid/browse.h"
#include "platform/xbase/value.h"
#include "results/res_dialog.h"
#include "source/classes/activex.h"

namespace kv::results {

using kv::classes::TKvActiveX;
using TStrings = std::vector<std::string>;

// Draws aData in the control: a NIL aData draws an empty chart, an empty array nothing. Kinds 9, 6, 4, 109,
// 104, 3 and 17 go through a settings file (a new temporary .GSP file, loaded by GETGRAPH and copied to
// KEPTCHARTFILE); any other kind through the control's properties. aTitles: chart,
// bottom and left title. With lMulti the chooser oList goes to its first entry. A file that cannot be
// made shows "DOS Error #n creating <file>" and draws nothing; a control that fails shows why.
void SETGRAPH(TKvActiveX& oGraph, const kv::xbase::Value& aData, int nType = 4, const TStrings& aLabels = {},
              const TStrings& aTitles = {}, bool lMulti = false, kv::controls::TCBrowse* oList = nullptr,
              const TStrings& aLegend = {}, const std::vector<double>& aExtra = {});
// The copy of the last settings file SETGRAPH drew, "_tmp____.gsp" in the process's own work folder (never the
// folder the program was started from); "" when there is no work folder.
std::string KEPTCHARTFILE();
// SETGRAPH, then the arrow cursor.
void SETINITGRAPH(TKvActiveX& oGraph, const kv::xbase::Value& aData, int nType = 4, const TStrings& aLabels = {},
                  const TStrings& aTitles = {}, bool lMulti = false, kv::controls::TCBrowse* oList = nullptr,
                  const TStrings& aLegend = {}, const std::vector<double>& aExtra = {});
// Loads the settings file cFile into the control and draws it (the chooser, when given, is shown again).
void GETGRAPH(TKvActiveX& oGraph, const std::string& cFile, kv::controls::TCBrowse* oList = nullptr);
// The data (a list of numbers, or a list of such lists), the labels and the legend through the properties.
void SETDATA(TKvActiveX& oGraph, const kv::xbase::Value& aData);
void SETLABEL(TKvActiveX& oGraph, const TStrings& aLabels);
void SETLEGEND(TKvActiveX& oGraph, const TStrings& aLegend);

// The options dialog "CHART_OPT": titles, grid lines and colours; OK applies them and redraws.
void CHARTOPT(TKvActiveX& oGraph);
// The print dialog "PrintChart": black and white or colour, with or without a frame; Print prints and
// stays, the printer button chooses the printer.
void PRINTCHART(TKvActiveX& oGraph);
// The save dialog: the settings file (.GSP), or a picture (.WMF, .BMP, .JPG).
void SAVECHART(TKvActiveX& oGraph);

// The chart window "Korvex Chart".
class TGsChart : public std::enable_shared_from_this<TGsChart> {
 public:
  kv::classes::PWindow oWnd;                         // the MDI child (a top-level window without a frame)
  std::shared_ptr<TResDialog> oDlg;                  // "GsChart" or "GsChart3", filling the window
  std::shared_ptr<TKvActiveX> oGraph;                // control 101
  std::shared_ptr<kv::controls::TCBrowse> oList;     // the chooser of the data sets (grid 100)
  kv::xbase::Value aData;
  int nType = 4;
  TStrings aLabels, aTitles, aList, aLegend;
  std::vector<double> aExtra;

  // Draws data set n (1-based; the only one without a chooser).
  void Draw(size_t n);
  // Places the dialog, the chart, the chooser and the buttons for a window client of w x h.
  void Adjust(int nWidth, int nHeight);
  bool Several() const { return !aList.empty(); }
};

// Opens the chart window on aData (with a non-empty aList: one data set per name, the first drawn).
std::shared_ptr<TGsChart> GSCHART(const kv::xbase::Value& aData, int nType = 4, const TStrings& aLabels = {},
                                  const TStrings& aTitles = {}, const TStrings& aList = {},
                                  const TStrings& aLegend = {}, const std::vector<double>& aExtra = {});
// The chart windows open now.
std::vector<std::shared_ptr<TGsChart>> GSCHARTWINDOWS();

}  // namespace kv::results
