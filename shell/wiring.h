// The program's wiring: every seam a layer leaves open for the layers above it is installed here and
// nowhere else, so a reader sees in one place what shows each layer's alerts, answers the selection
// dialogs, shows a finished page, names the active table, runs the frame, drives the display, keeps the
// time and settles the data runtime's errors.
//
// korvex installs the desktop wiring (WIREKORVEX) before its start-up procedure. kvrun, the key benchmark
// and the tests install the headless wiring (WIREHEADLESS, shell/headless/headless_wiring.h, which links
// without the window stack): the same seams below the windows, with the screen (dialogs, message boxes,
// result window) replaced by what the caller gives, so a run needs no display.
//
// The seams and who fills them:
//   data runtime errors       platform/xbase SetErrorHandler     korvex: ERRORSYS; headless: built-in policy
//   index rebuilt at open     platform/xbase SetIndexRebuildNotice  -> the wait message, in NOW_LANG
//                                                               korvex: the default window's message bar
//   table alerts              platform/xbase SetTableAlertHandler  -> the statistics' message box, in NOW_LANG
//   statistics message boxes  stats/core SetMsgBox (MSGINFO, MSGALERT, ALERTSTAT, MATOUT without a page)
//                                                               korvex: the window system's MessageBox
//   engine messages           engine SetMessageHandler          korvex: MessageBox; headless: the screen's box
//   spreadsheet server        platform/ole RegisterSpreadsheetServer  as korvex.ini's [Excel] says, its boxes
//                                                               the alert box; korvex: closed at exit
//   charts after a page       stats/core SetChartSeam           korvex: the chart builders (WIRECHARTS), shown
//                                                               in the spreadsheet program or korvex's chart window
//   selection dialogs         stats/core SetAskSeam             korvex: the dialogs of stats/core/dialogs
//   calculators               shell SetCalcSeam                 korvex: probability tables, sample sizes;
//                                                               headless: CALCHEADLESS (entries asked)
//   no-method help            stats/core STATSUI().msgDlg       korvex: the help dialog; else a message box
//   finished page             stats/core STATSUI().viewStat     korvex: a result window (results VIEWSTAT)
//   summary table saved       results SETSUMMSAVER              korvex: a new workbook (data SUMM2WKS)
//   grid's missing-value code stats/core STATSUI().setGridMissing  korvex: not wired (the grid keeps its code)
//   wait dialog and meter     stats/core STATSUI().progress     korvex: the kit's meter dialog (TKvMeta);
//                                                               headless: the screen's, else a recorder
//   active table              shell SetStatTable                korvex: the active-window registry (GETOSELF)
//   PDF written               platform/print SetPdfWrittenNotice  korvex: the default window's message bar
//                                                               names the file
//   frame                     shell SETFRAMEMAIN                korvex: MAIN with the desktop backend; none
//                                                               headless (KORVEXMAIN says so)
//   dialog texts' language    platform/win SetTemplateLanguage  korvex: NOW_LANG (each dialog as it is built)
//   display backend           platform/win SetBackend           korvex: the desktop (GTK) backend, or headless
//                                                               with KORVEX_BACKEND=headless; else headless
//   clock                     platform/xbase SetClock           the system clock
//   input-method window       controls SetDefaultWindowSource   the window classes' default window
//   start-up and exit steps   common LIFECYCLEHOOKS             korvex: the resource file and the frame's
//                                                               pictures loaded and freed, grid rows, tables
//                                                               closed, windows refreshed (WIRELIFECYCLE);
//                                                               chart workbooks closed (WIRESPREADSHEET)
//   fatal error report        common ERRORHOOKS                 korvex: the error window (ERRORWND), the exit
//   errors leaving a handler  platform/win SetDispatchFault     korvex: DISPATCHFAULT (a damaged file said,
//                                                               anything else through the error handler)
//   database windows' hooks  data SETDBFWINDOWHOOKS           korvex: the frame, the registry, FBROWSE, the
//                                                               recent-tables list, the typed tables' procedures
//                                                               (WIREDATABASEWINDOWS)
//   result window printer     results SETPRINTSEAM            korvex: PRINTOUT (WIREPRINTACTIONS)
//   grid's report             controls SetReportSeam          korvex: the report dialog (GRIDREPORT,
//                                                               WIREPRINTACTIONS)
//   saved query's duplicate   data SETQUERYPICK3                korvex: the three-button question (MSG_PICK3);
//                                                               else a Yes/No/Cancel box
// The window system's own boxes and common dialogs are shown by its backend (scripted answers when
// headless).
#pragma once

#include <iosfwd>

#include "shell/headless/headless_wiring.h"

namespace kv::shell {

// korvex: the desktop wiring, installed once before the start-up procedure. The desktop backend when a
// display is present, the headless one with KORVEX_BACKEND=headless. With neither it writes one line to
// `err`, touches nothing else and answers false: korvex then exits with a non-zero code.
bool WIREKORVEX(std::ostream& err);
// korvex's start-up and exit steps above the resources (part of WIREKORVEX): grid rows their start-up
// height, every table closed at exit, new settings shown in every open window.
void WIRELIFECYCLE();
// The database windows' ways up (part of WIREKORVEX): the frame they open in, the active-window registry,
// another table's window, the recent-tables list, the typed tables' procedures and the start menu.
void WIREDATABASEWINDOWS();
// The menu calls of the settings dialogs, the About picture and the help items (part of WIREKORVEX).
void WIRESETTINGSMENU();
// Takes every seam out again, the window seams with the headless ones (between tests): alerts, dialogs
// and pages go nowhere.
void UNWIRE();

}  // namespace kv::shell
