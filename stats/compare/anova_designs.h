// Analysis of variance of designs with two factors: the two-way factorial (balanced or not; the column
// factor a group field or a set of variables), one- and two-way repeated measures, groups with subjects
// and repeated variables, and subgroups nested in groups.
//
// Each computation takes the values as cells and answers the table's rows, the tests and a status; it
// writes nothing and shows nothing. Sums of squares are taken about the means, never as sum x^2 minus a
// correction term, so values near 1e6 keep every digit of their spread, and every deviation from a mean and
// difference of means goes through the kit's exact means (DEVIATION, MEANDIFF): a mean of values near 1e12
// rounded to a double is off by more than the spread's last digits allow.
#pragma once

#include <optional>
#include <vector>

#include "stats/core/run_status.h"
#include "stats/core/report_lines.h"
#include "stats/core/shared_tests.h"
#include <string>

namespace kv::stats::compare {

// One cell (or group, or variable) of a design: n, sum, mean (0 when empty), variance (0 for n <= 1), SD,
// SE (0 when empty) and the 95 % half-width T_095(n - 1) x SE; its sums, whose exact mean the designs'
// deviations and differences take.
struct TCellStats {
  double n = 0, sum = 0, mean = 0, var = 0, sd = 0, se = 0, h = 0;
  TMoments m;
};
TCellStats CELLSTATS(const std::vector<double>& aValues);

// One row of a variance table; F only for the rows tested, against the error the design names.
struct TSource {
  double df = 0, ss = 0, ms = 0, F = 0;
  double nCrit = 0, nP = 0;  // F5_SCORE(df, error df, 0.05) and F_P(F, df, error df)
  bool lSig = false;         // F > critical
};

using TCells = std::vector<std::vector<std::vector<double>>>;  // [row][column] -> values

struct TTwoWayResult {
  TStatus status = TStatus::Ok;
  bool lBalanced = false;
  double N = 0;
  TSource row, col, inter, treat, error, total;  // treat: balanced only
  std::vector<std::vector<TCellStats>> cells;
};
// The two-way factorial: balanced by the classic sums, unbalanced by the regression on indicator columns
// (each main effect adjusted for the other, the interaction as what the additive model leaves beyond the
// cells: type II sums of squares).
TTwoWayResult ANOVA2COMPUTE(const TCells& aCells);

struct TRepeatedResult {
  TStatus status = TStatus::Ok;
  double n = 0;  // complete records (subjects)
  TSource subjects, within, treat, residual, total;
  std::vector<TCellStats> vars;
  bool lCompare = false;  // the paired Bonferroni comparisons when the treatment means differ
  std::vector<std::vector<double>> aPairP;  // [i][j], j < i
};
// One-way repeated measures: aRows the complete records, k values each.
TRepeatedResult RANOVA1COMPUTE(const std::vector<std::vector<double>>& aRows, int k);

struct TRepeated2Result {
  TStatus status = TStatus::Ok;
  int nLayout = 1;
  double N = 0;
  TSource A, subjects, B, inter, error, total;
  std::vector<std::vector<TCellStats>> cells;  // [group][variable]
};
// Two-way repeated measures: aGroups[i] the records of group i, each with the b variables' values.
// Layout 1: subjects nested in the groups; layout 2: both factors within subjects (the p-th record of
// every group is subject p).
TRepeated2Result RANOVA2COMPUTE(const std::vector<std::vector<std::vector<double>>>& aGroups, int b, int nLayout);

struct TNestedResult {
  TStatus status = TStatus::Ok;
  double N = 0;
  TSource groups, subgroups, error, total;
  std::vector<std::vector<TCellStats>> cells;  // [group][subgroup or variable]
};
// Groups, subjects within groups and repeated variables: aGroups[i] the records of group i, each the
// values present of its variables as {variable number, value}.
TNestedResult NANOVACOMPUTE(const std::vector<std::vector<std::vector<std::pair<int, double>>>>& aGroups, int b);
// Subgroups nested in groups: aCells[group][subgroup] (empty cells allowed).
TNestedResult NANOVA2COMPUTE(const TCells& aCells);

// ---- pages ---------------------------------------------------------------------------------------------
// How the factors of a page are named: the row (group) field and its values, the column field (or the
// variables, lVariables) and its values; cNumeric the analysed field ("" when the columns are variables).
struct TDesignNames {
  std::string cNumeric, cRow, cCol;
  std::vector<std::string> aRowValues, aColValues;
  bool lVariables = false;
};
TLines ANOVA2OUT(const TTwoWayResult& r, const TDesignNames& n);
TLines RANOVA1OUT(const TRepeatedResult& r, const std::vector<std::string>& aFields);
TLines RANOVA2OUT(const TRepeated2Result& r, const TDesignNames& n);
// lSubjects: the groups-subjects-variables design (NANOVA), else subgroups nested in groups.
TLines NANOVAOUT(const TNestedResult& r, const TDesignNames& n, bool lSubjects);

// ---- entries -------------------------------------------------------------------------------------------
// Each answers whether a page was shown; a refusal shows its alert and leaves the table as it was.
// ANOVA2: cNum by {row field, column field} over the listed values.
bool ANOVA2(const std::string& cNum, const std::vector<std::string>& aFactors, const std::vector<std::string>& aColValues,
            const std::vector<std::string>& aRowValues);
// ANOVA2N: the variables as the columns, the group field's values as the rows.
bool ANOVA2N(const std::vector<std::string>& aVars, const std::string& cGroup, const std::vector<std::string>& aValues);
// RANOVA1: the chart in style nStyle (3 from the menu, 10 the Graphs menu's chart alone without a page).
bool RANOVA1(const std::vector<std::string>& aVars, int nStyle = 3, bool lReport = true);
bool RANOVA2(const std::vector<std::string>& aVars, const std::string& cGroup, const std::vector<std::string>& aValues,
             int nLayout);
bool NANOVA(const std::vector<std::string>& aVars, const std::string& cGroup, const std::vector<std::string>& aValues);
// NANOVA2: cNum by {group field, subgroup field}.
bool NANOVA2(const std::string& cNum, const std::vector<std::string>& aFactors,
             const std::vector<std::string>& aSubValues, const std::vector<std::string>& aGroupValues);

}  // namespace kv::stats::compare
