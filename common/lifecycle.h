// The non-window half of korvex's life cycle: the initialisation procedure that runs before the frame
// and the exit procedure that runs after it. Layers above (resources, grids, tables, charts) plug their
// steps in through the hooks; an unset hook is a step with nothing to do yet.
#pragma once

#include <functional>
#include <string>

namespace kv::common {

struct TLifecycleHooks {
  std::function<void()> loadResources;       // start-up: resource library, custom controls, the 14 bitmaps
  std::function<void()> setGridRows;         // start-up: extra pixels of every grid row (SETHPLUS(6))
  std::function<void()> freeResources;       // exit: delete the 14 bitmaps
  std::function<void()> closeAllTables;      // exit: DBCLOSEALL
  // exit: once per chart copy, close the chart workbooks of the spreadsheet the system drives and quit
  // it; false (or an automation error) ends the repetition quietly.
  std::function<bool()> closeChartWorkbooks;
  // SETGLOBALS: refresh every open database window after the settings changed (when the frame exists).
  std::function<void()> refreshWindows;
};
TLifecycleHooks& LIFECYCLEHOOKS();

// The initialisation procedure (APP_INIT$): publics created and read from korvex.ini (missing keys
// written back), data folder checked, message table built, resources loaded, data runtime switched to
// the configured driver with deleted records hidden, four-digit years, the date format and exact
// comparison; the previous run's cumulative result file, result log and chart copies deleted.
// Returns the recent file found in the recent-tables list ("" when none).
std::string APP_INIT();

// The data runtime as korvex works with it (the initialisation's last steps): deleted records hidden, exact
// comparison, four-digit years and the date format (korvex.ini's "yyyy-mm-dd" unless CFORMATDATE says
// otherwise). The command-line tools that run korvex's code set it the same way, so they print what it prints.
void RUNTIMESETTINGS();

// The number of chart copies: n = 1..999 for which _tmp_nnn with the extension .xlsx or .xls (either case)
// exists in the process's work folder (kv::sys::WorkFolder).
int CHARTCOPIES();

// The exit procedure (KORVEXEXIT$): bitmaps freed, settings written back, tables closed, chart
// workbooks closed, and the run's temporary files swept (this run's and the system's fixed-name ones) with
// the process's work folder.
void KORVEXEXITPROC();

}  // namespace kv::common
