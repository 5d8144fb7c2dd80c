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

// Fisher's exact test of a 2 x 2 table: the one-tailed P ("Lower Tailed"), the opposite tail and the
// two-tailed P, each rounded to 4 decimals.
struct TFisher {
  double nLower = 0, nUpper = 0, nTwo = 0;
};
// What CROSSCOMPUTE finds in a table for its page: the chi-square test (Yates on one degree of freedom)
// with the Cochran rule's counts, Fisher's test where the table is 2 x 2 and small, the association
// measures, and the P values of the G and trend statistics the caller prepared.
struct TCrossResult {
  bool lTestable = false;          // two or more rows and columns
  int nDF = 0;
  int nBelow5 = 0, nBelow1 = 0;    // cells whose expected count is below 5, below 1
  double nBelow5Pct = 0;
  double nChi = 0, nYates = 0;
  double nStat = 0, nCrit = 0, nP = 1;  // the statistic the page tests (Yates on df 1), CHI005(df), its P
  bool lBroken = false;            // the Cochran rule fails (df > 1)
  double nC = 0, nV = 0;           // contingency coefficient, Cramer's V (4 decimals)
  bool lFisher = false;            // df 1 and N <= 20, or N <= 40 with an expected count below 5
  TFisher oFisher;
  std::optional<double> nG;
  double nGP = 1;
  std::optional<double> nTrend;    // N r^2 or (N - 1) r^2
  double nTrendP = 1, nMH = 0, nMHP = 1, nCrit1 = 0;  // nMH = nTrend (N - 1) / N; nCrit1 = CHI005(1)
  bool lEnough = false;            // N p (1 - p) >= 5 for the two-group trend tests
};

// The page in named steps. CROSSSTATUS: TooSmall when the table has two or more rows and columns and an
// expected count of 0 (no message box). CROSSCOMPUTE: the tests of a table CROSSSTATUS passed, with nTrend
// and nG as prepared by the caller (nothing: no section). CROSSWRITE: the page's lines (CP949) from the
// table and its result; cLabel "Nominal Comparison" or "Nominal Correlation"; cTest "", "chi2", "G Test",
// "trend", "MH Trend" or "xtab". lLabelled false numbers the rows and columns (typed-in tables).
// cRowName / cColName are the two fields. CROSSTAB runs the three: nothing after the refusal's alert
// "Sample number is too small!".
TStatus CROSSSTATUS(const TCrossTable& t);
TCrossResult CROSSCOMPUTE(const TCrossTable& t, std::optional<double> nTrend, std::optional<double> nG);
TLines CROSSWRITE(const TCrossTable& t, const TCrossResult& r, const std::string& cRowName,
                  const std::string& cColName, const std::string& cLabel, bool lLabelled, const std::string& cTest);
std::optional<TLines> CROSSTAB(const TCrossTable& t, const std::string& cRowName, const std::string& cColName,
                               const std::string& cLabel, bool lLabelled, std::optional<double> nTrend,
                               const std::string& cTest, std::optional<double> nG);
// G = 2 (sum n ln n - sum C ln C - sum R ln R + N ln N); a 2 x 2 table is first moved half a count toward
// independence; nothing for a larger table with an empty cell.
std::optional<double> LOG_LR(const TCrossTable& t);
// The trend statistic N r^2 (lMH: (N - 1) r^2) of the row and column scores 1..r, 1..k.
double CROSSTREND(const TCrossTable& t, bool lMH);
TFisher FISHERTAILS(const TCrossTable& t);
// The McNemar / binomial test of a paired 2 x 2 table in named steps: PAIR2COMPUTE tests the discordant
// cells b and c (m = b + c > 0; exact binomial when m < 10), PAIR2WRITE writes the page, PAIR2COMP runs
// both and, unlabelled, leaves two blank names in AVAR.
struct TPairResult {
  bool lBinom = false;
  double nChi = 0, nCrit = 0, nP = 1;  // McNemar's chi-square with continuity correction; the binomial P
  bool lSig = false;
};
TPairResult PAIR2COMPUTE(const TCrossTable& t);
TLines PAIR2WRITE(const TCrossTable& t, const TPairResult& r, const std::string& cRowName,
                  const std::string& cColName, bool lLabelled = true);
TLines PAIR2COMP(const TCrossTable& t, const std::string& cRowName, const std::string& cColName,
                 bool lLabelled = true);
// MCNEMARX: the paired 2 x 2 report (McNemar's chi-square with continuity correction, or the exact
// binomial test when fewer than 10 pairs changed) of a table {{a, b}, {c, d}} whose field names are not
// printed; the column and row labels are "Col 1", "Col 2", "Row 1", "Row 2" unless given. AVAR becomes two
// names of 10 blanks. The typed tables and the comparison of two diagnostic tests use it.
TLines MCNEMARX(const std::vector<std::vector<double>>& aTable, const std::vector<std::string>& aColLabels = {},
                const std::vector<std::string>& aRowLabels = {});
// Same category pair in either order (trimmed, exact).
bool LCHECKCELL(const std::string& cRow1, const std::string& cRow2, const std::string& cCol1, const std::string& cCol2);
// Builds the table from AVAR-like field names on the selected work area and shows the report. cMode "N" or
// "Y". Answers whether a page was shown.
bool CROS(const std::string& cRowField, const std::string& cColField, const std::string& cMode,
          const std::string& cLabel, const std::string& cTest);

}  // namespace kv::stats
