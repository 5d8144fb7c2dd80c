// The Graphs menu's charts in the menu's table of calls: each runs its procedure for the chart alone.
#pragma once

namespace kv::shell {

// Registers FREQ (cArg "", "1", "2": bar, pie, line), PEARSON (scatter), DESC (cArg the mode: box plot)
// and RANOVA1 (the error bars).
void WIRECHARTACTIONS();

}  // namespace kv::shell
