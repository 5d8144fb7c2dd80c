// The statistics core's screen services and the data side of the missing-value dialog.
#include "stats/core/ui_hooks.h"

#include "shell/common/globals.h"

namespace kv::stats {

TStatsUi& STATSUI() {
  static TStatsUi ui;
  return ui;
}

void MISSVALOK(double nCode) {
  kv::shell::SYS_MIS = nCode;
  if (STATSUI().setGridMissing) STATSUI().setGridMissing(nCode);
}

}  // namespace kv::stats
