// The wiring of a run without a screen: the seams below the windows (the data runtime's alerts and index
// notices, the statistics' message boxes, selection dialogs, pages, charts and wait dialog, the engine's
// message, the clock), filled from what the caller gives. kvrun, the key benchmark and the procedure tests
// install it (WIREHEADLESS) and link it without the window stack; korvex's desktop wiring (shell/wiring.h)
// puts the same alert seams through WIREALERTS and fills the rest with windows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "stats/core/chart_seam.h"
#include "stats/core/msg_box.h"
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

// The alert seams both wirings install alike: `box` shows every layer's alerts (the data runtime's in
// NOW_LANG, the automation's), `wait` the wait message while an index is rebuilt at open; the clock is the
// system's; the spreadsheet server is registered as korvex.ini says.
void WIREALERTS(kv::stats::MsgBoxFn box, std::function<void(const std::string& cText)> wait);

// kvrun, the key benchmark and the tests: the headless wiring around the given screen.
void WIREHEADLESS(THeadlessScreen screen);
// Takes the seams of the headless wiring out again (between tests): alerts, dialogs and pages go nowhere.
// korvex's UNWIRE (shell/wiring.h) takes these and the window seams out.
void UNWIREHEADLESS();

}  // namespace kv::shell
