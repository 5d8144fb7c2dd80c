// The small dialogs of the statistics menus that ask no variables: the probability tables, the six
// sample-size calculators, the no-method help and the missing-value code.
#pragma once

#include <string>

#include "stats/core/calculators.h"

namespace kv::stats::dialogs {

// Statistics > Probability Tables: 1 normal, 2 t, 3 F, 4 chi-square. Each stays open and shows the
// probability of what was typed, rounded to 4 decimals, until it is closed.
void STATABLE(int n);
// The tables themselves: NTABLE the normal table, TXTABLE(.T.) the t and TXTABLE(.F.) the chi-square
// table, FTABLE the F table.
void NTABLE();
void TXTABLE(bool lT);
void FTABLE();
// The probability the table shows (control 104) is PROBTEXT of stats/core/calculators.h.

// The Sample Size menu: "Sample Mean Two", "Sample Mean Pair", "Sample Percent", "Sample Corr",
// "Sample LogRank", "Sample Dx"; any other key does nothing.
void SAMPLE(const std::string& cKey);
// The six calculators' dialogs: two independent means, paired means, two proportions, a correlation,
// a log-rank comparison and a diagnostic test.
void SAMPLE_MEAN();
void SAMPLE_PAIR();
void SAMPLE_PCT();
void SAMPLE_CORR();
void SAMPLE_LOGRANK();
void SAMPLE_DX();

// The calculator keys of the dispatcher ("N-Table" ... "X-Table", the six "Sample ..." keys).
void STATCALC(const std::string& cKey);

// The no-method help: the message and the version line, closed by its one button.
void MSGDLG(const std::string& cText, const std::string& cTitle);

// Data > Missing Value: the code shown blank and left out of every procedure.
void MISSVAL();
// The screen's tone: the window system knows one beep, whatever the pitch and length asked.
void TONE(int nHz, int nTicks);

}  // namespace kv::stats::dialogs
