// The result window: every finished result page is shown in one (VIEWSTAT), an MDI child of the main frame
// titled "통계 결과" / "Statistical Result" with one tab, Statistics, that shows the page line by line in a
// one-column grid under its Find, Print, Save and Exit buttons; opening it also enters the page in the run's
// result log (result_log.h). The window works from a private copy of the page, so the procedure may erase
// its page file as soon as VIEWSTAT returns. Any number of result windows may be open.
//
// The grid reads the page's lines from memory rather than from a one-field table: a line of any length
// shows whole, and an empty page still opens a window.
//
// A procedure that draws charts after its page hands them to its result window (AddChart), which gains a
// second tab, Graph: the chart drawn by the chart control ("GraphsLib.Graph") under its Options, Default,
// Print, Save and Exit buttons, with a chooser list beside it when there are several charts. The chart
// shown is kept in the result's GRAPH memo of the log as the control's settings text, when the tab is made
// and again when the window closes (after the Options may have changed it).
//
// The services a window needs from the layers above are seams set by the wiring: the frame it opens in
// (none: a top-level window), the printer (none yet: the Print button hands the page to a recorder), and
// the one-second notice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/grid/browse.h"
#include "results/charts/graph_settings.h"
#include "results/res_dialog.h"
#include "results/result_log.h"
#include "source/classes/activex.h"
#include "source/classes/folder.h"
#include "source/classes/stock/mdi.h"
#include "source/classes/stock/meter.h"

namespace kv::results {

// ---- seams ----------------------------------------------------------------------------------------------
// The main frame a result window opens in (nullptr: a top-level window of its own).
void SETRESULTFRAME(std::function<std::shared_ptr<kv::classes::TMdiFrame>()> fn);
// That frame now (nullptr: none).
std::shared_ptr<kv::classes::TMdiFrame> RESULTFRAME();

// What a Print button hands over: the page's title, its lines, and where it came from.
struct TPrintJob {
  std::string cSource;  // "result" (a result window) or "log" (the Report viewer)
  std::string cTitle;   // CP949
  std::vector<std::string> aLines;
  bool lAll = false;    // the viewer's all results
};
// Installs the printer (nullptr: the built-in recorder, PRINTJOBS) and answers the previous one.
using PrintFn = std::function<void(const TPrintJob&)>;
PrintFn SETPRINTSEAM(PrintFn fn);
// Hands a page to the printer (or the recorder).
void PRINTPAGE(const TPrintJob& oJob);
// What reached the built-in recorder since the last call (the record is then emptied).
std::vector<TPrintJob> TAKEPRINTJOBS();

// The one-second notice of a search ("No more text found!"): a small borderless window that closes
// itself after a second; every notice is also recorded (TAKENOTICES).
void NOTICE(const std::string& cText);
std::vector<std::string> TAKENOTICES();

// ---- the Summary tab ------------------------------------------------------------------------------------------
// One summary table: a row per variable (its name) and its figures, whose headings follow the kind of the
// summary (SUMMHEADINGS); a figure with nothing in it is blank and stays blank wherever it goes.
struct TSummTable {
  std::string cTitle;                                  // CP949
  std::vector<std::string> aNames;
  std::vector<std::vector<kv::xbase::Value>> aValues;  // per row, its figures
};
// The headings of the figures of a kind of summary (in the program's language): 0, 1 number, minimum,
// maximum, median, average, S.D.; 12 the same with the sum for the median; 11 number, minimum, maximum,
// median; 2 frequency, relative and cumulative frequency; 3 group, frequency, relative frequency; 4, 5, 9
// number, average, S.D.; 6 coefficient with its 95 % interval; 7 mean survival time with it; 71 median and
// mean survival time and survival rate; 8 hazard ratio and 81 odds ratio with their 95 % intervals.
std::vector<std::string> SUMMHEADINGS(int nStat);
// A table as a workbook receives it: column headings, row names, figures by column then row.
struct TSummMatrix {
  std::string cTitle;
  std::vector<std::string> aCols, aRows;
  std::vector<std::vector<kv::xbase::Value>> aValues;
};
// What the tab's Save does with the table shown (the wiring: a new workbook, SUMM2WKS); none: recorded for
// TAKESUMMSAVES.
void SETSUMMSAVER(std::function<void(const TSummMatrix&)> fn);
std::vector<TSummMatrix> TAKESUMMSAVES();
// A figure as the tab and its print show it ("" for a blank one).
std::string SUMMTEXT(const kv::xbase::Value& v);

// ---- the window ---------------------------------------------------------------------------------------------
class TResult : public std::enable_shared_from_this<TResult> {
 public:
  kv::classes::PWindow oWnd;                        // the MDI child (or top-level window)
  std::shared_ptr<kv::classes::TFolder> oFold;      // the folder with the Statistics tab
  std::shared_ptr<kv::classes::TFont> oFont, oFont2;
  std::shared_ptr<TResDialog> oDlg;                 // "D_Result", filling the window
  std::shared_ptr<kv::classes::TDialog> oPage;      // "D_ReStat", the Statistics page
  std::string cTxtFile;                             // the private copy of the page
  std::vector<std::string> aLines;                  // the grid's lines
  std::shared_ptr<kv::controls::TCBrowse> oBrwStat;
  std::string cTextFile;                            // the page file the caller named
  bool lOnlyFirstTab = true;
  int64_t nRecStat = 0;                             // this result's record in the log (0: not logged)
  // The Graph tab (none until a chart arrives).
  std::shared_ptr<kv::classes::TDialog> oChartPage;  // "D_ReChart", or "D_ReChart2" with several charts
  std::shared_ptr<kv::classes::TKvActiveX> oChart;   // the chart control
  std::shared_ptr<kv::controls::TCBrowse> oChartLbx; // the chooser of the charts (several)
  std::vector<kv::charts::TGraphArgs> aCharts;
  bool lZChart = false;
  size_t nChart = 0;                                 // the chart shown (1-based; 0: none)

  // Opens the window on a page file (default _tmp_prn.OUT of the program folder); nothing when it does not
  // exist (after the information box).
  static std::shared_ptr<TResult> New(const std::string& cFile = {});
  // With summary tables: a second tab, Summary ("D_ReSumm", or "D_ReSumm2" with a chooser list beside the
  // grid when there are several), of the kind nStat (SUMMHEADINGS).
  static std::shared_ptr<TResult> New(const std::string& cFile, std::vector<TSummTable> aSummTables, int nStatKind = 1);
  // The Exit button and the close box: fonts, the copy; the log keeps this result.
  void CloseResult();
  // The grid's current line (1-based) and moving to a line.
  long long CurrentLine() const;
  void GoLine(long long n);
  // The buttons of the page.
  void Find();
  void Print();
  void Save();
  void Exit();
  // The Summary tab.
  std::shared_ptr<kv::classes::TDialog> oSummPage;
  std::shared_ptr<kv::controls::TCBrowse> oSumm, oSummLbx;  // the table's grid; the chooser of the tables
  std::vector<TSummTable> aSumm;
  int nStat = 1;
  bool lZdata = false;
  size_t nSumm = 0;  // the table shown (1-based; 0: none)
  // Shows table n of the tab (the chooser calls it).
  void oSummChange(size_t n);
  // Table n as a workbook receives it.
  TSummMatrix aData2Mtx(size_t n) const;
  // The tab's Print: the table shown as a column report, previewed; Print All: every table in one report,
  // each headed by its title.
  void Report();
  void Report2();
  // A chart for the Graph tab (made with the first; a second chart brings the chooser).
  void AddChart(const kv::charts::TGraphArgs& oChartArgs);
  // Draws chart n of the tab (the default-chart button draws the first) and keeps it in the log.
  void DrawChart(size_t n);
  // The chart shown, as the control's settings text ("" without a Graph tab).
  std::string ChartText();
  // Gives the focus to the control of tab n: the grid, or the Graph tab's chooser (else its chart).
  void FocusTab(int nTab);

 private:
  void ViewStat();
  void ViewChart();
  void ViewSumm();
  void SummAdjust();
  void ReportOf(const std::vector<size_t>& aTables);
  void ChartAdjust();
  void KeepChart();
  void Adjust(int nWidth, int nHeight);
  // The grid may take the focus: the frame is the active window with this result its active child, and no
  // modal dialog is up.
  bool lFocusable() const;
  // Gives the grid the focus now and once the opening has settled, while it may take it.
  void FocusGridWhenUp();
  std::shared_ptr<kv::classes::TTimer> oFocusTimer;
  bool lClosed_ = false;
};

// Opens a result window on the page file (the statistics' page seam).
void VIEWSTAT(const std::string& cFile);
// The result windows open now, oldest first.
std::vector<std::shared_ptr<TResult>> RESULTWINDOWS();

// The length of the longest line of a text file with trailing blanks cut.
int CHKTXTWIDTH(const std::string& cFile);

// Find in the grid of a result window: the "FindText" dialog, then the search from the first line
// (DOSEARCH) or, with Find next, onward from the current line (DORESEARCH). Case-blind over whole lines.
void DOSEARCH(TResult& oResult);
void DORESEARCH(TResult& oResult);
// The search itself: the first line from nFrom (1-based) containing the text, case-blind for the Latin
// letters; 0 when none.
long long FINDLINE(const std::vector<std::string>& aLines, const std::string& cText, long long nFrom);
// The remembered search text shared by every result window (20 characters at most).
std::string& LASTFINDTEXT();

}  // namespace kv::results
