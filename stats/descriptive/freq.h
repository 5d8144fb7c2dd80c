// Frequency tables: the one-way table of each chosen variable (FREQ), the two-way table in five layouts
// (FREQ2) once or per value of a grouping field (FREQ3), and a numeric variable counted in classes of
// equal width (FREQCLASS) with Sturges' rule to suggest them.
//
// Each procedure is computed from the values the data pass hands it (numbers and a status, no text), and
// its page is written from that result alone.
#pragma once

#include <string>
#include <vector>

#include "stats/core/report_lines.h"

namespace kv::stats::descriptive {

// ---- one-way table ---------------------------------------------------------------------------------------
// Relative frequencies are counts over the records the table shows (the sum of the counts, the empty value
// counted as a category), so they add up to 1 whether or not the table holds deleted records.
struct TFreqTable {
  std::vector<std::string> aShown;  // "Missing" for the empty value, numbers as trimmed text, "T"/"F"
  std::vector<double> aCount, aRel, aCum;
  double nTotal = 0;
};
TFreqTable FREQCOMPUTE(const std::vector<std::string>& aShown, const std::vector<double>& aCounts);
// Cuts the three parallel lists into groups of 10 entries; the last group holds the rest (it may be empty).
struct TFreqChunk {
  std::vector<std::string> aNames;
  std::vector<std::vector<std::string>> aCategories;
  std::vector<std::vector<double>> aCounts;
};
std::vector<TFreqChunk> SPLITARRAY(const std::vector<std::string>& aNames,
                                   const std::vector<std::vector<std::string>>& aCategories,
                                   const std::vector<std::vector<double>>& aCounts);

// ---- two-way table ---------------------------------------------------------------------------------------
struct TCrossFreq {
  std::vector<std::string> aRows, aCols;  // distinct non-empty values, ascending
  std::vector<std::vector<double>> aCell;  // aCell[i][j]: records with row value i and column value j
  std::vector<double> aRowSum, aColSum;
  double N = 0;
  // Percentages of N, of the row sum and of the column sum; 0 when the denominator is 0.
  double PctTotal(std::size_t i, std::size_t j) const;
  double PctRow(std::size_t i, std::size_t j) const;
  double PctCol(std::size_t i, std::size_t j) const;
};
TCrossFreq CROSSFREQ(const std::vector<std::string>& aRows, const std::vector<std::string>& aCols,
                     const std::vector<std::vector<double>>& aCell);

// ---- classes ---------------------------------------------------------------------------------------------
// n, extremes, mean and SD of the field's non-missing values (SD about the mean, n - 1).
struct TClassStat {
  double n = 0, nMin = 0, nMax = 0, nMean = 0, nSD = 0;
};
TClassStat CLASSSTAT(const std::vector<double>& aValues);

// Sturges' suggestion: classes = ROUND(1 + 3.322 log10 n); width = INT((max - min) / classes) + 1; start =
// the minimum. When the field has decimals (nDec > 0) the width takes the minimum's decimal digits after its
// whole part (width 5 and minimum 3.25 give 5.25).
struct TSturges {
  double nClasses = 1, nWidth = 1, nStart = 0;
};
TSturges STURGES(double n, double nMin, double nMax, int nDec);

enum class TClassStatus { Ok, TooManyClasses, BadWidth };
struct TClassTable {
  TClassStatus status = TClassStatus::Ok;
  std::vector<double> aUpper, aCount, aRel, aCum;  // one entry per printed class "< upper"
  double nWidth = 0;
};
// Counts the ascending values in [lower, upper) classes: the first from the minimum up to the start, then
// classes of the width. The number of classes grows by one while start + width x k does not lie above the
// maximum; counting stops after class k + 1 or once every value is counted. A width that is not positive
// could never pass the maximum (BadWidth); more than 4096 classes are refused (TooManyClasses).
TClassTable CLASSCOUNT(const std::vector<double>& aSorted, double nClasses, double nWidth, double nStart);

// ---- pages ---------------------------------------------------------------------------------------------------
// The one-way page (84 columns) of the variables' tables, in the order chosen.
TLines FREQWRITE(const std::vector<std::string>& aNames, const std::vector<TFreqTable>& aTables);
// The two-way table in layout 1-5. cGroupField "" writes the page of FREQ2; with a grouping field the
// section of one group (the title only for the first).
TLines CROSSTABWRITE(const TCrossFreq& t, const std::string& cRowField, const std::string& cColField, int nLayout,
                     const std::string& cGroupField = "", const std::string& cGroupValue = "", bool lFirstGroup = true);
TLines FREQCLASSWRITE(const std::string& cField, const TClassTable& t, double nMax);

// ---- entries ---------------------------------------------------------------------------------------------------
// Each asks, reads the selected work area, computes, refuses with an alert (no page, the table as it was) or
// writes and shows its page, then hands its chart over. They answer whether a page (or, without a report,
// a chart) was produced.
// FREQ: lReport false draws the chart only (nChart 0 bar, 1 pie, 2 line).
bool FREQ(bool lReport = true, int nChart = 0);
// "Freq2" and "Freq3": the selection's row and column fields in AVAR; FREQ3 also the layer field.
bool FREQ2(int nLayout);
bool FREQ3(int nLayout, const std::string& cGroupField);
void FREQ2ENTRY();
void FREQ3ENTRY();
// The "Class" dialog through the dialog seam: the field, then the typed classes, width and start (none
// typed: the values the dialog shows, the last run's or 1, 1, 0).
bool FREQCLASS();

}  // namespace kv::stats::descriptive
