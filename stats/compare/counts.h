// Counts and proportions: the menu entries that hand a two-way table of two character fields to the
// cross-tabulation engine with their test (chi-square, G, the tests for trend, Fisher's exact test,
// McNemar's and the binomial test of paired data), and Cochran's Q test of one success value across
// several dichotomous fields measured on the same records.
#pragma once

#include <string>
#include <vector>

#include "stats/core/run_status.h"
#include "stats/core/report_lines.h"

namespace kv::stats::compare {

struct TCochranResult {
  TStatus status = TStatus::Ok;
  int k = 0;
  double n = 0, Q = 0, df = 0, nCrit = 0, nP = 0;
  std::vector<double> C;  // successes per field
  bool lSig = false;
};
// aRows: the texts of the k fields of every record (right-trimmed); only the records where every field
// is non-empty count. cSuccess is trimmed before use.
TCochranResult COCHRANCOMPUTE(const std::vector<std::vector<std::string>>& aRows, const std::string& cSuccess);
TLines COCHRANOUT(const TCochranResult& r, const std::vector<std::string>& aFields);
// The entry with the chosen fields and success value; whether a page was shown.
bool COCHRAN(const std::vector<std::string>& aFields, const std::string& cSuccess);

// The menu entries.
void CHI_SQUARE(const std::string& cTest = "chi2");  // "chi2", "G Test", "trend", "MH Trend"
void FISHER();
void MCNEMAR();
void BINOMIAL();
void ASKCOCHRAN();

}  // namespace kv::stats::compare
