// The comparison procedures: the one-sample t and z tests, the Wilcoxon signed rank, sign and Cox-Stuart
// tests, the independent and paired t tests, the Mann-Whitney test and the one-way analysis of variance.
//
// Each procedure comes in two layers: a page builder that takes the values and returns the page's lines
// (pure, so the statistics and the layout are checked without a table; the three blank lines that close
// every page are added when it is shown), and an entry that reads the
// selected work area's complete cases, builds the page and hands it to VIEWSTAT. An entry answers whether
// a page was produced; a refusal shows its alert and leaves the table, its indexes and its record as
// they were.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stats/compare/compare_common.h"

namespace kv::stats::compare {

// ---- one sample ----------------------------------------------------------------------------------------
// Without nSigma a t test, with it a z test. It takes the values rather than their running sums, so that
// the SD is computed from deviations about the mean (sums of squares of large values lose every digit).
TLines ONE_COMP(const std::string& cField, const std::vector<double>& aValues, double nMu0,
                std::optional<double> nSigma = std::nullopt);
bool ONE_T(const std::string& cField, double nMu0);
bool ONE_Z(const std::string& cField, double nMu0, double nSigma);

// ---- t tests -------------------------------------------------------------------------------------------
// Module values shared by T_PAIR / T_INDP and T_OUT.
struct TTState {
  bool lPaired = false, lWelch = false;
  double n1 = 0, n2 = 0, nMean1 = 0, nMean2 = 0, nVar1 = 0, nVar2 = 0, nSD1 = 0, nSD2 = 0, nSE1 = 0, nSE2 = 0;
  double nF = 0, nFCrit = 0, nFP = 0;      // variance ratio
  double nW = 0, nWCrit = 0, nWP = 0;      // Levene
  double nT = 0, nDF = 0, nTCrit = 0, nDiff = 0, nLower = 0, nUpper = 0;
  std::vector<double> aDiffs, aValues1, aValues2;
};
// Paired t over pairs {x, y}: the signed t, or nothing (after the alert) when fewer than two pairs.
std::optional<double> T_PAIR(const std::vector<std::pair<double, double>>& aPairs, TTState* pState = nullptr);
// Independent samples: false (after the alert) when a sample has one value or none, or a variance is 0.
bool T_INDP(const std::vector<double>& a1, const std::vector<double>& a2, TTState& s);
// cMode "Y" paired; aVars the two fields (or the numeric and the group field); aNames the two
// variables or group values that label the rows.
TLines T_OUT(const std::string& cMode, const TTState& s, const std::vector<std::string>& aVars,
             const std::vector<std::string>& aNames);
// "Two t" / "Two Ind": two numeric fields, or cGroup with two group values; "Two Pair".
bool TWO_T(const std::vector<std::string>& aVars, const std::string& cGroup = "",
           const std::vector<std::string>& aGroupValues = {});
bool TWO_PAIR(const std::vector<std::string>& aVars);

// ---- rank tests ----------------------------------------------------------------------------------------
// Differences as pairs {x, other}; cSecond is the second field or, with lOneSample, the hypothesised
// median as text.
TLines WXS(const std::string& cFirst, const std::string& cSecond, const std::vector<std::pair<double, double>>& aPairs,
           bool lOneSample = false);
TLines SIGN(const std::string& cFirst, const std::string& cSecond, const std::vector<std::pair<double, double>>& aPairs,
           bool lOneSample = false);
// Nothing (after the alert) when fewer than 6 non-zero differences.
std::optional<TLines> STUART(const std::string& cField, const std::vector<double>& aValues);
// Nothing (after the alert) when a sample is too small for the test.
std::optional<TLines> MW(const std::string& cLabel1, const std::string& cLabel2, const std::vector<double>& a1,
                         const std::vector<double>& a2);
bool ONE_WXS(const std::string& cField, double nMu0);
bool ONE_SIGN(const std::string& cField, double nMu0);
bool COX_STUART(const std::string& cField);
bool TWO_WXS(const std::vector<std::string>& aVars);
bool TWO_SIGN(const std::vector<std::string>& aVars);
bool TWO_MW(const std::vector<std::string>& aVars, const std::string& cGroup = "",
            const std::vector<std::string>& aGroupValues = {});

// ---- one-way analysis of variance ----------------------------------------------------------------------
// cMode "N" variables as groups, "Y" randomized blocks (aGroups are then the variables' complete rows'
// columns), "" grouped. aNames the variables or group values. cSubtitle the line under the title.
std::optional<TLines> ANOVAPAGE(const std::vector<std::vector<double>>& aGroups, const std::vector<std::string>& aNames,
                                const std::string& cMode, const std::string& cSubtitle);
// The entry: ANOVA(xVars, cGroupField, aGroupValues, cMode).
bool ANOVA(const std::vector<std::string>& aVars, const std::string& cGroup, const std::vector<std::string>& aGroupValues,
           const std::string& cMode);

}  // namespace kv::stats::compare
