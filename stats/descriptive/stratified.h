// Stratified 2 x 2 tables (Mantel-Haenszel with Woolf's test of homogeneity), the comparison of two
// dependent correlation coefficients that share a third variable, and the five box-plot statistics.
#pragma once

#include <string>
#include <vector>

#include "stats/core/report_lines.h"
#include "stats/core/run_status.h"

namespace kv::stats::descriptive {

// ---- Mantel-Haenszel -------------------------------------------------------------------------------------
// One stratum: a exposed with the outcome, b exposed without, c unexposed with, d unexposed without.
struct TStratum {
  double a = 0, b = 0, c = 0, d = 0;
};
enum class TMHStatus { Ok, TooFew };
struct TMHResult {
  TMHStatus status = TMHStatus::Ok;
  double O = 0, E = 0, V = 0;
  bool lEmptyCells = false;       // a stratum with b c = 0 or a d = 0
  bool lWoolf = false;            // Woolf's test computed (no empty cells, two strata or more)
  double nWoolf = 0, nWoolfDF = 0, nWoolfCrit = 0, nWoolfP = 1;
  bool lInterval = false;         // Woolf's interval of the common odds ratio
  double nLower = 0, nUpper = 0;
  bool lOddsRatio = false;        // the Mantel-Haenszel odds ratio (its denominator is not 0)
  double nOddsRatio = 0;
  double chi = 0, chiC = 0, nCritical = 0, P = 1;  // P of the corrected statistic
  bool lSignificant = false;
};
// A stratum with T <= 1 is too few. Woolf's homogeneity statistic needs two strata (with one it has no
// degrees of freedom).
TMHResult MHCOMPUTE(const std::vector<TStratum>& aStrata);

// ---- dependent correlations ------------------------------------------------------------------------------
enum class TYCorrStatus { Ok, TooFew, TooMany, Constant };
struct TYCorrResult {
  TYCorrStatus status = TYCorrStatus::Ok;
  double n = 0, r13 = 0, r23 = 0;  // rounded to 4
  double r = 0, t = 0, df = 0, nCritical = 0, P = 1;
  bool lDiffer = false;
};
// Rows {x1, x2, x3}: r13 against r23 through the correlation of x3 with the difference of the standardized
// x1 and x2 (zero exactly when r13 = r23); t = |r| sqrt(n - 2) / sqrt(1 - r^2).
TYCorrResult YCORRCOMPUTE(const std::vector<std::vector<double>>& aRows);

// ---- box-plot statistics ---------------------------------------------------------------------------------
struct TBoxStats {
  std::vector<std::string> aNames;  // the fields that have an entry (at least 3 values)
  std::vector<double> aMin, aQ1, aMedian, aQ3, aMax;
  // BOXPLOT's fields without an entry, in the order given, each with why: NoRecord (no value) or TooSmall
  // (one or two values).
  std::vector<std::pair<std::string, TStatus>> aRefused;
};
// Per field its ascending values; a field with fewer than 3 values gets no entry, and the names stay paired
// with the statistics.
TBoxStats BOXSTATS(const std::vector<std::string>& aFields, const std::vector<std::vector<double>>& aSorted);
// BOXPLOT: the box-plot statistics of numeric fields of the selected table (the charts of the database
// window and the chart wizard ask for them). A field without a value or with one or two gets no entry and
// is listed in aRefused; it shows nothing. AVAR becomes the list of fields and VAR_NUM its length.
TBoxStats BOXPLOT(const std::vector<std::string>& aFields);
// The boxes of BOXPLOT's refused fields, one after the other, each an information box titled with the
// field's name: "No record for statistics" or "Sample number is too small!".
void BOXALERTS(const TBoxStats& aStats);

// ---- pages ---------------------------------------------------------------------------------------------------
// The names a Mantel-Haenszel page prints: the three fields, the value pairs and the strata's values.
struct TMHNames {
  std::string cStratum, cExposure, cOutcome;
  std::string cExpPos, cExpNeg, cOutPos, cOutNeg;
  std::vector<std::string> aStrata;
};
TLines MHWRITE(const TMHNames& n, const std::vector<TStratum>& aStrata, const TMHResult& r);
TLines YCORRWRITE(const std::vector<std::string>& aFields, const TYCorrResult& r);

// ---- entries ---------------------------------------------------------------------------------------------------
// MH(): the strata of a table (the "MH" dialog through the dialog seam: the stratum, exposure and outcome
// fields, then the exposure's and the outcome's positive values); MH(2): typed tables (the "MHT" dialog:
// a b c d of each table in turn).
bool MH(int nMode = 1);
bool YCORR();

}  // namespace kv::stats::descriptive
