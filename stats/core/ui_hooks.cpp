// The statistics core's screen services and the data side of the missing-value dialog.
#include "stats/core/ui_hooks.h"

#include <algorithm>

#include "common/globals.h"
#include "stats/core/report_lines.h"

namespace kv::stats {

TStatsUi& STATSUI() {
  static TStatsUi ui;
  return ui;
}

// Opens the dialog only when lShow is set and an open is wired; lOpen_ records that, so Step and
// the destructor call the dialog only after a real open.
TWaitMeter::TWaitMeter(bool lShow, int nTotal) {
  const TProgressSeam& p = STATSUI().progress;
  if (!lShow || !p.open) return;
  p.open(kv::common::NOW_LANG == 1 ? U("통계분석 작업 중") : std::string("Please, wait"), nTotal);
  lOpen_ = true;
}

TWaitMeter::~TWaitMeter() {
  if (lOpen_ && STATSUI().progress.close) STATSUI().progress.close();
}

void TWaitMeter::Step() {
  ++nDone_;
  if (lOpen_ && STATSUI().progress.step) STATSUI().progress.step(nDone_);
}

namespace {
struct TMeterState {
  CheckMeterFn fn;
  int nPercent = -1;
};
TMeterState& Meter() {
  static TMeterState m;
  return m;
}
}  // namespace

// Saves the meter already installed and its last percent, then starts fn at -1 so its first report
// always gets through; the destructor puts both back, so a nested check restores the outer one.
TCheckMeter::TCheckMeter(CheckMeterFn fn) : previous_(std::move(Meter().fn)), nPreviousPercent_(Meter().nPercent) {
  Meter().fn = std::move(fn);
  Meter().nPercent = -1;
}

TCheckMeter::~TCheckMeter() {
  Meter().fn = std::move(previous_);
  Meter().nPercent = nPreviousPercent_;
}

void CHECKMETER(long long nDone, long long nTotal) {
  TMeterState& m = Meter();
  if (!m.fn || nTotal <= 0) return;
  // Integer division: 37 of 200 records gives 3700 / 200 = 18, and fn is not called again until it
  // reaches 19; past nTotal it stays at 100.
  const int p = static_cast<int>(std::min<long long>(100, nDone * 100 / nTotal));
  if (p == m.nPercent) return;
  m.nPercent = p;
  m.fn(p);
}

void MISSVALOK(double nCode) {
  kv::common::SYS_MIS = nCode;
  if (STATSUI().setGridMissing) STATSUI().setGridMissing(nCode);
}

}  // namespace kv::stats
