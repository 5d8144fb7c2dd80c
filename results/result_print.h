// Printing a result page as the result window's Print does: a column report of the page's lines (the first
// line is the column's title), headed by the date and time, with the page number at the foot, to the
// preview, the printer or a text file.
#pragma once

#include <string>
#include <vector>

#include "results/printer.h"

namespace kv::results {

// Destinations of the print dialogs.
constexpr int kToPreview = 1, kToPrinter = 2, kToTextFile = 3;

// Prints the page's lines. nDest kToTextFile writes cFile; the others use oDevice when given (else a new
// job). Answers "" when printed, else why not (the user has been told).
std::string PR_REPORT(const std::vector<std::string>& aLines, int nDest, const std::string& cFile = {},
                      PPrinter oDevice = nullptr);

// The time of day as hh:mm:ss.
std::string TIMETEXT();

}  // namespace kv::results
