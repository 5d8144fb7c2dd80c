// The statistics core's screen services and the data side of the missing-value dialog.
#include "stats/core/ui_hooks.h"

#include "shell/common/globals.h"
#include "stats/core/report_lines.h"

namespace kv::stats {

TStatsUi& STATSUI() {
  static TStatsUi ui;
  return ui;
}

TWaitMeter::TWaitMeter(bool lShow, int nTotal) {
  const TProgressSeam& p = STATSUI().progress;
  if (!lShow || !p.open) return;
  p.open(kv::shell::NOW_LANG == 1 ? U("통계분석 작업 중") : std::string("Please, wait"), nTotal);
  lOpen_ = true;
}

TWaitMeter::~TWaitMeter() {
  if (lOpen_ && STATSUI().progress.close) STATSUI().progress.close();
}

void TWaitMeter::Step() {
  ++nDone_;
  if (lOpen_ && STATSUI().progress.step) STATSUI().progress.step(nDone_);
}

void MISSVALOK(double nCode) {
  kv::shell::SYS_MIS = nCode;
  if (STATSUI().setGridMissing) STATSUI().setGridMissing(nCode);
}

}  // namespace kv::stats
