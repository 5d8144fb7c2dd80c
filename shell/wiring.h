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
// Every seam, one line each (what it carries, its setter, what fills it in korvex), under the step that wires
// it. WIREKORVEX runs the steps; WIREHEADLESS fills the seams marked [h] from what its caller gives.
// WIREKORVEX itself (shell/wiring.cpp):
//   data runtime errors       xbase SetErrorHandler            the error handler (ERRORSYS)
//   PDF written               print SetPdfWrittenNotice        the default window's message bar names the file
//   print setup's texts       print SetPrintSetupTexts         its texts in NOW_LANG
//   dialog texts' language    win SetTemplateLanguage          NOW_LANG, as each dialog is built
//   display backend           win SetBackend                   GTK with a display; KORVEX_BACKEND=headless
//   message box buttons       win SetMessageBoxButtonLabels    the buttons in NOW_LANG
//   input-method window       controls SetDefaultWindowSource  the window classes' default window
//   engine messages       [h] engine SetMessageHandler         MessageBox
//   selection dialogs     [h] stats SetAskSeam                 the dialogs of stats/core/dialogs
//   calculators           [h] shell SetCalcSeam                probability tables, sample sizes
//   no-method help            stats STATSUI().msgDlg           the help dialog
//   dialogs' beep             stats STATSUI().tone             TONE
//   wait dialog and meter [h] stats STATSUI().progress         the kit's meter dialog (TKvMeta)
//   finished page         [h] stats STATSUI().viewStat         a result window (VIEWSTAT); WIRECHARTS adds its run
//   result windows' frame     results SETRESULTFRAME           the main frame
//   summary table saved       results SETSUMMSAVER             a new workbook (data SUMM2WKS)
//   chart control             results REGISTERGRAPHCONTROL     the control the chart windows host
//   F9 outside the frame      classes KV_SETKEY                the Report viewer (VIEWLOG)
//   memo cell editor          controls TCBrowse::SetMemoEditor the memo editor (data MEMOEDITOR)
//   table operations' alerts  data ops::SETALERTSEAM           the boxes and one-second messages (data TABLEALERT)
//   grids' record writes      controls SetRecordSeam           the table operations' write and Alert (data WriteRecord)
//   active table          [h] shell SetStatTable               the active-window registry (GETOSELF)
//   resources at start/exit   common LIFECYCLEHOOKS()          the resource file and frame pictures loaded, freed
//   fatal error report        common ERRORHOOKS().showDialog   the error window (ERRORWND), then the exit
//   errors leaving a handler  win SetDispatchFault             DISPATCHFAULT: a damaged file said, else ERRORDIALOG
//   grid's missing-value code stats STATSUI().setGridMissing   not wired (the grid keeps its code)
//   frame                     shell SETFRAMEMAIN               MAIN (none headless)
//   menu calls                shell SETMENUACTION              VIEWLOG, MISSVAL (each step below adds its own)
// WIREALERTS (shell/headless/headless_wiring.cpp), all [h]:
//   index rebuilt at open     xbase SetIndexRebuildNotice      the message bar's wait text, in NOW_LANG
//   index left out at open    xbase SetIndexLeftOutNotice      the alert box naming the index
//   table alerts              xbase SetTableAlertHandler       the statistics' message box, in NOW_LANG
//   statistics message boxes  stats SetMsgBox                  the window system's MessageBox
//   clock                     xbase SetClock                   the system clock
//   spreadsheet server        ole RegisterSpreadsheetServer    as korvex.ini's [Excel] Server says
//   spreadsheet viewer        ole SetSpreadsheetViewer         [Excel] Viewer (none when headless)
//   automation message box    ole SetOleMessageBox             the alert box
// WIRESPREADSHEET (shell/spreadsheet_wiring.cpp):
//   chart workbooks at exit   common LIFECYCLEHOOKS()          closed (CLOSECHARTWORKBOOKS)
//   worksheet opened at once  results SETXLSOPENER             the desktop's spreadsheet program
// WIRELIFECYCLE (shell/wiring.cpp):
//   start-up and exit steps   common LIFECYCLEHOOKS()          grid rows, every table closed, windows redrawn
// WIREDATABASEWINDOWS (shell/wiring.cpp):
//   database windows' hooks   data SETDBFWINDOWHOOKS           frame, registry, FBROWSE, recent tables, typed tables
// WIRETABLEACTIONS (shell/table_actions.cpp), and the Data, Field and Edit menus' calls:
//   field summary shown       data SETSUMMARYSHOW              the statistics grid (STATBROW)
//   saved query's duplicate   data SETQUERYPICK3               the three-button question (MSG_PICK3)
// WIRECHARTACTIONS (shell/chart_actions.cpp): the Graphs menu's calls only.
// WIRECHARTS (shell/chart_wiring.cpp), and the chart wizard's calls:
//   chart builders' stop box  charts SetChartStopBox           MessageBox
//   workbook file's charts    ole SetWorkbookShower            korvex's chart window, or a box saying why not
//   held workbook's charts    ole SetBookShower                the same, from the workbook the server holds
//   charts after a page   [h] stats SetChartSeam               the chart builders
//   a field's chart           data SETFIELDCHARTER             FIELDCHART
// WIRETRANSFERACTIONS (shell/transfer_actions.cpp), and Save As and Import's calls:
//   workbook chosen in Open   data SETWORKBOOKOPEN             OPENWORKBOOK, then its window
//   filtered records kept     data SETFILTERSAVEASK            DBF2DBF
// WIREPRINTACTIONS (shell/print_actions.cpp), and Print, Report and Tools' calls:
//   result window printer     results SETPRINTSEAM             PRINTOUT
//   print preview             results SETPREVIEWER             KVPREVIEW
//   window prints             classes SetWindowPrinter         NEWWINDOWPRINTER
//   multi-line edit prints    classes SetMultiGetPrinter       NEWMULTIGETPRINTER
//   grid's report             controls SetReportSeam           the report dialog (GRIDREPORT)
//   memo printed              data SETMEMOPRINTER              the page-layout print (TKvPrint)
//   Data > Report             data SETDBREPORTER               the column report
//   frequency list printed    data SETFREQPRINTER              FREQPRINT
//   structure printed         data SETSTRUPRINTER              STRUREPORT
//   record printed            data SETRECORDPRINTER            PRINTRECORD
// WIRESETTINGSMENU (shell/wiring.cpp): the Options and Help menus' calls only.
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
