// The no-method help every family shows when no procedure of the system fits the fields chosen: the
// comparison wizard, the clustering and the logistic procedures among them.
#pragma once

namespace kv::stats {

// The help text and its caption "Statistical Method Help" in the help dialog (STATSUI().msgDlg) after
// the screen's tone; without a help dialog, the same text in an information box.
void SYSHELP();

}  // namespace kv::stats
