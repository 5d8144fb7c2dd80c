// The program's wiring: every seam a layer leaves open for the layers above it is installed here and
// nowhere else, so a reader sees in one place what shows each layer's alerts, answers the selection
// dialogs, shows a finished page, names the active table, runs the frame, drives the display, keeps the
// time and settles the data runtime's errors.
//
// korvex installs the desktop wiring (WIREKORVEX) before its start-up procedure. kvrun, the key benchmark
// and the tests install the headless wiring (WIREHEADLESS): the same seams, with the screen (dialogs,
// message boxes, result window) replaced by what the caller gives, so a run needs no display.
//
// The seams and who fills them:
//   data runtime errors       platform/xbase SetErrorHandler     korvex: ERRORSYS; headless: built-in policy
//   index rebuilt at open     platform/xbase SetIndexRebuildNotice  -> the wait message, in NOW_LANG
//                                                               korvex: the default window's message bar
//   table alerts              platform/xbase SetTableAlertHandler  -> the statistics' message box, in NOW_LANG
//   statistics message boxes  stats/core SetMsgBox (MSGINFO, MSGALERT, ALERTSTAT, MATOUT without a page)
//                                                               korvex: the window system's MessageBox
//   engine messages           engine SetMessageHandler          korvex: MessageBox; headless: the screen's box
//   charts after a page       stats/core SetChartSeam           korvex: none (no spreadsheet: no chart drawn)
//   selection dialogs         stats/core SetAskSeam             korvex: the dialogs of stats/core/dialogs
//   calculators               shell SetCalcSeam                 korvex: probability tables, sample sizes;
//                                                               headless: CALCHEADLESS (entries asked)
//   no-method help            stats/core STATSUI().msgDlg       korvex: the help dialog; else a message box
//   result window, grid       stats/core STATSUI()              korvex: none yet (no page shown)
//   wait dialog and meter     stats/core STATSUI().progress     korvex: the kit's meter dialog (TKvMeta);
//                                                               headless: the screen's, else a recorder
//   active table              shell SetStatTable                korvex: the active-window registry (GETOSELF)
//   frame                     shell SETFRAMEMAIN                korvex: MAIN with the desktop backend; none
//                                                               headless (KORVEXMAIN says so)
//   display backend           platform/win SetBackend           korvex: the desktop (GTK) backend, or headless
//                                                               with KORVEX_BACKEND=headless; else headless
//   clock                     platform/xbase SetClock           the system clock
//   input-method window       controls SetDefaultWindowSource   the window classes' default window
//   fatal error report        common ERRORHOOKS           korvex: the error window (ERRORWND)
// The window system's own boxes and common dialogs are shown by its backend (scripted answers when
// headless). Joining here as their layers land: the start-up and exit steps of the layers above
// common (LIFECYCLEHOOKS).
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "stats/core/chart_seam.h"
#include "stats/core/proc_run.h"
#include "stats/core/select_keywords.h"
#include "stats/core/ui_hooks.h"

namespace kv::shell {

// The screen of a run without a display. An empty member leaves that part out: no dialog answers
// (every question is cancelled), no box is shown, no page is shown.
struct THeadlessScreen {
  kv::stats::AskFn ask;                                        // answers the selection dialogs
  kv::stats::MsgBoxFn msgBox;                                  // shows every layer's alerts
  std::function<void(const std::string& cPageFile)> viewStat;  // shows a finished page
  kv::stats::ChartFn chart;                                    // records the charts drawn after a page
  std::function<void(const std::string& cText)> wait;          // shows the wait message of a long step
  kv::stats::TProgressSeam progress;  // the wait dialog; none given: the wiring's recorder (HEADLESSMETER)
};

// What the headless wiring's recorder saw of the wait dialogs since it was installed: each one opened,
// with its title, total, the steps shown and whether it was closed.
struct TMeterRecord {
  std::string cTitle;
  int nTotal = 0;
  std::vector<int> aSteps;
  bool lClosed = false;
};
const std::vector<TMeterRecord>& HEADLESSMETER();

// korvex: the desktop wiring, installed once before the start-up procedure. The desktop backend when a
// display is present, the headless one with KORVEX_BACKEND=headless. With neither it writes one line to
// `err`, touches nothing else and answers false: korvex then exits with a non-zero code.
bool WIREKORVEX(std::ostream& err);
// kvrun, the key benchmark and the tests: the headless wiring around the given screen.
void WIREHEADLESS(THeadlessScreen screen);
// The menu calls of the settings dialogs, the About picture and the help items (part of WIREKORVEX).
void WIRESETTINGSMENU();
// Takes every seam out again (between tests): alerts, dialogs and pages go nowhere.
void UNWIRE();

}  // namespace kv::shell
