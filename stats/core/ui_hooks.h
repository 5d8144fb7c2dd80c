// The screen services the statistics core calls but does not own: the result window (VIEWSTAT) and the
// active data grid. The wiring (shell/wiring.h) sets them at start-up; without them a page is not shown and
// no grid is told. Alerts have their own one seam, the message box of proc_run.h (SetMsgBox).
#pragma once

#include <functional>
#include <string>

namespace kv::stats {

struct TStatsUi {
  // Opens a result window on a copy of the page file (the caller deletes the page afterwards).
  std::function<void(const std::string& cPageFile)> viewStat;
  // Gives the active data grid a new missing-value code to show blank (nExcept) and refreshes it.
  std::function<void(double nExcept)> setGridMissing;
  // Shows the no-method help (the message and the version line); without it the help is a message box.
  std::function<void(const std::string& cText, const std::string& cTitle)> msgDlg;
};
TStatsUi& STATSUI();

}  // namespace kv::stats

namespace kv::stats {

// OK of the missing-value dialog (MISSVAL, Data > Missing Value): the entered code becomes SYS_MIS (saved
// at exit with the settings) and the active data grid shows it blank. Cancel calls nothing.
void MISSVALOK(double nCode);

}  // namespace kv::stats
