// The calculators of the Statistics and Sample Size menus answered from typed numbers alone: the
// probability a table shows, and the run of any calculator key on the entries its dialog would hold.
// The dialogs (stats/core/dialogs) show the same on screen; a run without a display (kvrun, the tests)
// answers a calculator key here.
#pragma once

#include <string>
#include <vector>

namespace kv::stats {

// The probability a probability table shows for what was typed (1 normal, 2 t, 3 F, 4 chi-square),
// rounded to 4 decimals: the text of control 104.
std::string PROBTEXT(int n, double nStat, double nDf1, double nDf2);

// Runs a calculator key ("N-Table" ... "X-Table", the six "Sample ..." keys) on its dialog's entries in
// the order the dialog shows them (a radio group by the position of the chosen button); the entries not
// given keep the values the dialog opens with. The comparison calculators write and show their page; the
// tables and the three calculators that answer inside their dialog show the texts the dialog would show,
// one line each, as a page. Answers false for a key that is no calculator, or entries that are no numbers.
bool CALCANSWER(const std::string& cKey, const std::vector<std::string>& aEntries);

// The calculator seam of a run without a display: asks the key's dialog through the selection seam
// (ASKDIALOG, with the dialog's resource name) and runs CALCANSWER on the blank-separated entries of the
// reply's answer; a cancelled question runs nothing.
void CALCHEADLESS(const std::string& cKey);

}  // namespace kv::stats
