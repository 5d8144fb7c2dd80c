// Where a person sees charts in korvex: the chart control (a control that draws one chart with the chart
// renderer and scales it with its size) and the chart window "Korvex Chart" that holds it, with a chooser
// of the charts when there are several, and buttons to go back to the first chart, print, save (PNG, EMF,
// PDF) and close.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "results/charts/chart_render.h"
#include "source/classes/control.h"

namespace kv::results {

class TKvGraph : public kv::classes::TControl {
 public:
  kv::charts::TChartData oChart;
  std::string ClassName() const override { return "TKVGRAPH"; }
  // A control drawing the chart at pixels (nTop, nLeft) of size nWidth x nHeight in the owner (nId 0: a
  // new id).
  static std::shared_ptr<TKvGraph> New(const kv::classes::PWindow& oWnd, int nTop, int nLeft, int nWidth, int nHeight,
                                       int nId = 0);
  void SetChart(kv::charts::TChartData c);
  kv::classes::Reply Paint() override;
  kv::classes::Reply Display() override { return PaintSelf(); }
  kv::classes::Reply EraseBkGnd(kv::gdi::HDC) override { return kv::classes::Reply::Num(1); }
};

// Opens the chart window on the charts (the first drawn; a chooser lists them when there are several),
// titled cTitle. Nothing opens for no chart.
void SHOWCHARTS(std::vector<kv::charts::TChartData> aCharts, const std::string& cTitle);
// The chart windows open now, and their end (the exit ends those still open, with every resource they hold).
std::vector<kv::win::HWND> CHARTWINDOWS();
void CLOSECHARTWINDOWS();
// The charts of a workbook in the chart window, titled with its file's name ("" when shown, else why not:
// "no chart" for a workbook without one): of a workbook file, read, or of one the spreadsheet server holds.
std::string SHOWWORKBOOKCHARTS(const std::string& cFile);
std::string SHOWBOOKCHARTS(const kv::ole::xl::THeldBook& book);

// The chart printed as one landscape page through the printer object (TPrinter) on the chosen printer;
// false when nothing was printed (the printer object has told the user why).
bool PRINTCHARTPAGE(const kv::charts::TChartData& c);
// The save dialog of a chart: PNG, EMF or PDF by the chosen filter.
void SAVECHARTFILE(const kv::charts::TChartData& c, kv::win::HWND hOwner);

}  // namespace kv::results
