// The frequency list of the database window on the printer: pages of 66 lines to the page's height in a
// fixed-pitch font, each with its own headings and at most 50 lines of the list.
#pragma once

#include <string>
#include <vector>

#include "results/printer.h"

namespace kv::results {

// Prints the list as a job titled "Frequency Analysis" ("빈도분석"); oDevice, when given, is the job (it is
// not ended). Answers the number of pages.
int FREQPRINT(const std::vector<std::string>& aLines, const std::string& cTitle, const std::string& cField,
              const std::string& cDate, const std::string& cTime, PPrinter oDevice = nullptr);

}  // namespace kv::results
