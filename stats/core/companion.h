// Starting the companion program kvmulti for the requests korvex does not compute itself (factor
// extraction, normality tests): by absolute path, with an argument vector and a time limit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::stats {

// The folder kvmulti is started from, no trailing "/": korvex's own folder (ExecutableFolder()) unless a
// folder was set. Tests point it at the build's program folder; "" restores korvex's folder.
void SETCOMPANIONFOLDER(std::string_view cFolder);
std::string COMPANIONFOLDER();

// Runs "kvmulti MODE INPUT OUTPUT" and waits for it, at most the time limit (then it is killed). kvmulti
// always ends with 0 and reports a failure by an empty or missing output, so the caller judges the run by
// the output file alone; the answer only says whether the program could be started and ended in time.
bool KVMULTI(std::string_view cMode, const std::string& cInput, const std::string& cOutput);

// The files a request and its answer are exchanged through: a new pair of names of the program folder
// (CGETNEWFILENAME "_TMP_" .DAT and .OUT), the input written with one line per text. Full paths, both ""
// when no name could be had or the input could not be written (nothing is left behind then).
struct TExchange {
  std::string cIn, cOut;
};
TExchange WRITEEXCHANGE(const std::vector<std::string>& aLines);
// A value with every digit it holds, and a blank: the companion computes on the data as stored, not on a
// copy rounded to the display decimals.
std::string EXCHANGEDIGITS(double x);

}  // namespace kv::stats
