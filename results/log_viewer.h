// The Report viewer (F9, the View menu's report item): the results of the run from the result log, listed
// by title beside the chosen one's text, with Find (also Ctrl+F in the text), Print, Save (every result
// into one text file) and the four moves through the list. The viewer is modal, so nothing is logged
// while it is open. When results of the run were logged with a chart, a second tab, Graph, shows the
// chosen result's chart again, drawn by the chart control from the log's GRAPH (an empty chart for a
// result that had none).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/grid/browse.h"
#include "results/res_dialog.h"
#include "source/classes/activex.h"
#include "source/classes/folder.h"
#include "results/result_log.h"

namespace kv::results {

// What an open viewer shows (for the tests and the window's own closures).
struct TLogViewer {
  std::shared_ptr<TResDialog> oDlg;                    // "ViewStat"
  std::shared_ptr<kv::controls::TCBrowse> oBrw;        // the title list (control 301)
  std::shared_ptr<kv::classes::TDialog> oPage;         // "VIEWSTAT_1", holding the text (control 101)
  std::shared_ptr<kv::classes::TPages> oPages;         // the pages control 1000
  std::shared_ptr<kv::classes::TDialog> oChartPage;    // "VIEWSTAT_2", the Graph tab's page (with charts logged)
  std::shared_ptr<kv::classes::TKvActiveX> oChart;     // its chart control
  std::vector<TLogEntry> aEntries;
  std::vector<std::string> aLines;                     // the shown result's lines
  std::shared_ptr<TResDialog> oFind;                   // the search dialog while it is open
  long long nSelected() const { return oBrw ? oBrw->nAt : 0; }
  kv::win::HWND hText() const;
  int CurrentTextLine() const;  // 0-based line of the caret in the text
};

// The viewer; cFile is only remembered (the printing of a single page file comes with the printer). While
// one is open, another call does nothing.
void VIEWLOG(const std::string& cFile = {});
// The viewer open now (nothing when none).
TLogViewer* ACTIVELOGVIEWER();

// The search of the viewer: the first line at or after nFrom (0-based) containing the trimmed text, with
// regard to case; -1 when none.
int SEARCHLINE(const std::vector<std::string>& aLines, const std::string& cText, int nFrom);

// The viewer's parts. OBRWCHANGE: the title list moved, the chosen result's text goes into the text
// control from its first line, and its chart into the Graph tab's control. REDBROWSE: the title list (control 301 at rc, one column "Title") over the
// results. CHANGEBUTTON: the tab strip's tab nTab chosen, its page shown. FINDTEXT: the search dialog
// opens for Ctrl+F in the text (nKey 'F' with Control down) or when forced (the Find button); false when
// the key is another. SEARCHTEXT: the search of the dialog oFind from the first line (lFromTop) or the
// line after the current one: found, the text moves there and Next is enabled; not found, the stop box
// and the dialog closes; an empty text closes it.
void OBRWCHANGE(TLogViewer& v);
void REDBROWSE(TLogViewer& v, const std::shared_ptr<kv::classes::TDialog>& oOwner, const kv::win::RECT& rc,
               const std::shared_ptr<kv::classes::TFont>& oFont);
void CHANGEBUTTON(TLogViewer& v, int nTab);
bool FINDTEXT(TLogViewer& v, int nKey, bool lForce);
void SEARCHTEXT(TLogViewer& v, const std::string& cText, bool lFromTop, TResDialog& oFind);

// Save of the viewer: every result into one text file chosen in the file dialog (see SAVEALL in the .cpp).
void SAVEALL();

}  // namespace kv::results
