// The cross-tabulation engine: two character fields of the selected table as an r x k table of counts,
// and its report: counts and percentages, then by the caller's mode the chi-square test (Yates on 2 x 2,
// the Cochran rule), Fisher's exact test, the G test, the tests for trend, the strength of association,
// or for paired 2 x 2 data the McNemar or exact binomial test. Used by the counts-and-proportions
// procedures, the comparison wizard, the nominal correlation and the typed-in tables.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "stats/core/report_lines.h"
#include "stats/core/run_status.h"

namespace kv::stats {

struct TCrossTable {
  std::vector<std::string> aRowValues, aColValues;  // CP949, right-trimmed
  std::vector<std::vector<double>> aTable;          // aTable[i][j]: records with row value i and column value j
  std::vector<double> aRowSums, aColSums;
  double nN = 0;
  void Sum();  // fills the sums and N from the table
};

// The page in named steps. CROSSSTATUS: TooSmall when the table has two or more rows and columns and an
// expected count of 0 (no message box). CROSSWRITE: the page's lines (CP949) of a table CROSSSTATUS
// passed; cLabel "Nominal Comparison" or "Nominal Correlation"; cTest "", "chi2", "G Test", "trend",
// "MH Trend" or "xtab"; nTrend and nG as prepared by the caller (nothing: no section). lLabelled false
// numbers the rows and columns (typed-in tables). cRowName / cColName are the two fields. CROSSTAB runs
// both: nothing after the refusal's alert "Sample number is too small!".
TStatus CROSSSTATUS(const TCrossTable& t);
TLines CROSSWRITE(const TCrossTable& t, const std::string& cRowName, const std::string& cColName,
                  const std::string& cLabel, bool lLabelled, std::optional<double> nTrend, const std::string& cTest,
                  std::optional<double> nG);
std::optional<TLines> CROSSTAB(const TCrossTable& t, const std::string& cRowName, const std::string& cColName,
                               const std::string& cLabel, bool lLabelled, std::optional<double> nTrend,
                               const std::string& cTest, std::optional<double> nG);
// G = 2 (sum n ln n - sum C ln C - sum R ln R + N ln N); a 2 x 2 table is first moved half a count toward
// independence; nothing for a larger table with an empty cell.
std::optional<double> LOG_LR(const TCrossTable& t);
// The trend statistic N r^2 (lMH: (N - 1) r^2) of the row and column scores 1..r, 1..k.
double CROSSTREND(const TCrossTable& t, bool lMH);
// Fisher's exact test of a 2 x 2 table: the one-tailed P ("Lower Tailed"), the opposite tail and the
// two-tailed P, each rounded to 4 decimals.
struct TFisher {
  double nLower = 0, nUpper = 0, nTwo = 0;
};
TFisher FISHERTAILS(const TCrossTable& t);
// The McNemar / binomial page of a paired 2 x 2 table.
TLines PAIR2COMP(const TCrossTable& t, const std::string& cRowName, const std::string& cColName,
                                   bool lLabelled = true);
// Same category pair in either order (trimmed, exact).
bool LCHECKCELL(const std::string& cRow1, const std::string& cRow2, const std::string& cCol1, const std::string& cCol2);
// Builds the table from AVAR-like field names on the selected work area and shows the report. cMode "N" or
// "Y". Answers whether a page was shown.
bool CROS(const std::string& cRowField, const std::string& cColField, const std::string& cMode,
          const std::string& cLabel, const std::string& cTest);

}  // namespace kv::stats
