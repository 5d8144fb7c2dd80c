// The screen services the statistics core calls but does not own: the result window (the results
// layer's VIEWSTAT, reached through SHOWPAGEFILE), the active data grid and the wait dialog with its
// meter. The wiring (shell/wiring.h) sets them at start-up; without them a page is not shown, no grid is
// told and no meter shows. Alerts have their own one seam,
// the message box of msg_box.h (SetMsgBox).
#pragma once

#include <functional>
#include <string>

namespace kv::stats {

// The small wait dialog with a meter that a long run shows: opened with its title and the number of
// steps, advanced to the steps done so far, closed when the run ends. One at a time.
struct TProgressSeam {
  std::function<void(const std::string& cTitle, int nTotal)> open;
  std::function<void(int nDone)> step;
  std::function<void()> close;
};

// The meter of the dialog whose check is running (control 10 of the selection dialogs): a check's pass
// over the table tells it how far it got, in whole hundredths of the records (PROGBAR's steps), so the
// meter moves while a large table is read. Installed for the length of one check by TCheckMeter; with
// none installed a pass tells nothing.
using CheckMeterFn = std::function<void(int nPercent)>;
class TCheckMeter {
 public:
  explicit TCheckMeter(CheckMeterFn fn);
  ~TCheckMeter();
  TCheckMeter(const TCheckMeter&) = delete;
  TCheckMeter& operator=(const TCheckMeter&) = delete;

 private:
  CheckMeterFn previous_;
  int nPreviousPercent_;
};
// nDone of nTotal records read: the meter is told when the whole hundredths changed.
void CHECKMETER(long long nDone, long long nTotal);

struct TStatsUi {
  // Opens a result window on a copy of the page file (the caller deletes the page afterwards).
  std::function<void(const std::string& cPageFile)> viewStat;
  // Gives the active data grid a new missing-value code to show blank (nExcept) and refreshes it.
  std::function<void(double nExcept)> setGridMissing;
  // Shows the no-method help (the message and the version line); without it the help is a message box.
  std::function<void(const std::string& cText, const std::string& cTitle)> msgDlg;
  // Sounds a tone of nHz for nTicks eighteenths of a second (the no-method help's); without it, silence.
  std::function<void(int nHz, int nTicks)> tone;
  // The wait dialog ("통계분석 작업 중" / "Please, wait") and its meter.
  TProgressSeam progress;
};
TStatsUi& STATSUI();

// The wait dialog of one run: open only when lShow (and a meter is wired), advanced by Step, closed when
// it goes out of scope, so a run that stops on the way closes it too.
class TWaitMeter {
 public:
  TWaitMeter(bool lShow, int nTotal);
  ~TWaitMeter();
  TWaitMeter(const TWaitMeter&) = delete;
  TWaitMeter& operator=(const TWaitMeter&) = delete;
  void Step();

 private:
  bool lOpen_ = false;
  int nDone_ = 0;
};

}  // namespace kv::stats

namespace kv::stats {

// OK of the missing-value dialog (MISSVAL, Data > Missing Value): the entered code becomes SYS_MIS (saved
// at exit with the settings) and the active data grid shows it blank. Cancel calls nothing.
void MISSVALOK(double nCode);

}  // namespace kv::stats
