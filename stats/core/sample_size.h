// Sample-size calculators: two independent means, paired means, two proportions, a correlation, a
// survival comparison by the log-rank test (Freedman) and a diagnostic test. The dialogs only collect
// the numbers; everything they compute is here.
//
// Every size is rounded up to a whole subject: rounding to the nearest number would leave a study
// slightly short of the power it was planned for.
#pragma once

#include <optional>
#include <string>

namespace kv::stats {

// Study designs of the comparison calculators.
enum : int { kDesignEquality = 1, kDesignEquivalence = 2, kDesignNonInferiority = 3 };

// The three comparison calculators: true when the report page was made (and shown); false after the
// zero-effect alert.
bool MEAN_CALC(int nSides, double nAlpha, double nBeta, double nDiff, double nSD, double nRatio, double nDrop,
               int nDesign, double nMargin);
bool MEAN_PAIR(int nSides, double nAlpha, double nBeta, double nDiff, double nSD, double nDrop, int nDesign,
               double nMargin);
bool PERCENT_CALC(int nSides, double nAlpha, double nBeta, double nPct1, double nPct2, double nRatio, double nDrop,
                  int nDesign, double nMargin);

// The three calculators that answer inside their dialog: n, or nothing after the zero alert.
std::optional<double> CORR_CALC(int nSides, double nAlpha, double nBeta, double nR, double nDrop);
double LOGRANK_CALC(int nSides, double nAlpha, double nBeta, double nS1, double nS2, double nRatio, double nDrop);
std::optional<double> DX_CALC(int nSides, double nAlpha, double nBeta, double nP0, double nP1, double nPrevalence,
                              int nDesign);

// The texts the three dialogs show: the correlation's n ("123.00"); the log-rank's control, treatment
// and total (texts 190, 180, 170); the diagnostic test's prevalence, n and n / prevalence (320, 310, 300).
std::string CorrText(double n);
struct TLogRankTexts {
  std::string cControl, cTreatment, cTotal;
};
TLogRankTexts LogRankTexts(double n, double nRatio);
struct TDxTexts {
  std::string cPrevalence, cN, cScreened;
};
TDxTexts DxTexts(double n, double nPrevalence);

// Writes the report page of the three comparison calculators, copies it to the cumulative file, shows
// it and deletes it. For proportions nDiff and nSD carry P1 and P2 (percents); the margin and beta are
// the design-adjusted ones.
void SAMPLE_REPORT(const std::string& cKey, int nSides, double nAlpha, double nBeta, double nDiff, double nSD,
                   double nDrop, int nDesign, double nMargin, double nN, double nRatio);

// A size rounded up to a whole number (a hair of floating-point noise above a whole number is not a
// reason to add a subject).
double RoundUpSize(double n);

}  // namespace kv::stats
