// The comparison procedures: the one-sample t and z tests, the Wilcoxon signed rank, sign and Cox-Stuart
// tests, the independent and paired t tests, the Mann-Whitney test and the one-way analysis of variance.
//
// Each procedure has the kit's shape (stats/core: report_lines.h, data_pass.h, shared_tests.h): a compute
// step that takes the values and returns numbers and a status (no text, no message box), a page writer
// that takes the result and returns the page's lines (the three blank lines that close every page are
// added when it is shown), and an entry that reads the selected work area's complete cases, computes,
// shows the alerts the status calls for, writes the page and hands it to SHOWPAGEFILE. An entry answers
// whether a page was produced; a refusal shows its alert and leaves the table, its indexes and its record
// as they were.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stats/core/data_pass.h"
#include "stats/core/report_lines.h"
#include "stats/core/run_status.h"
#include "stats/core/shared_tests.h"

namespace kv::stats::compare {

// ---- one sample ----------------------------------------------------------------------------------------
// Without nSigma a t test, with it a z test, in named steps: ONECOMPUTE tests (from the values rather than
// their running sums, so that the SD is computed from deviations about the mean: sums of squares of large
// values lose every digit), ONEWRITE writes the page, ONE_COMP runs both.
struct TOneResult {
  bool lZ = false;
  double nMu0 = 0, nSigma = 0;
  TMoments oMoments;
  double nSE2 = 0;          // the statistic's SE: sigma / sqrt(n) for z, the sample SE for t
  bool lStat = false;       // SE2 is not 0, so there is a statistic
  double nStat = 0, nDF = 0, nCrit = 0, nP = 1;  // critical 1.96 (z) or T_095(df); two-tailed P of |stat|
  // Confidence limits of the mean: 90, 95 and 99 % for z (1.645, 1.96, 2.576 SEs); t has its 95 % in [1].
  double aLower[3] = {}, aUpper[3] = {};
};
TOneResult ONECOMPUTE(const std::vector<double>& aValues, double nMu0, std::optional<double> nSigma = std::nullopt);
TLines ONEWRITE(const std::string& cField, const TOneResult& r);
TLines ONE_COMP(const std::string& cField, const std::vector<double>& aValues, double nMu0,
                std::optional<double> nSigma = std::nullopt);
bool ONE_T(const std::string& cField, double nMu0);
bool ONE_Z(const std::string& cField, double nMu0, double nSigma);

// ---- t tests -------------------------------------------------------------------------------------------
// The worked example of the kit's shape: T_INDP / T_PAIR compute (numbers, a status, the normality tests;
// no text, no message box), TWO_T / TWO_PAIR decide the alerts, T_OUT writes the page from the result.
// The result of T_PAIR / T_INDP that T_OUT writes.
struct TTState {
  bool lPaired = false, lWelch = false;
  double n1 = 0, n2 = 0, nMean1 = 0, nMean2 = 0, nVar1 = 0, nVar2 = 0, nSD1 = 0, nSD2 = 0, nSE1 = 0, nSE2 = 0;
  double nF = 0, nFCrit = 0, nFP = 0;      // variance ratio
  double nW = 0, nWCrit = 0, nWP = 0;      // Levene
  double nT = 0, nDF = 0, nTCrit = 0, nP = 1, nDiff = 0, nLower = 0, nUpper = 0;  // nP: two-tailed, of |t|
  std::vector<double> aDiffs, aValues1, aValues2;
  // The Shapiro-Wilk test of the differences (paired) or of each sample, when the samples are small
  // enough to be tested (100 values or fewer); nothing where kvmulti gave no answer (the entry alerts).
  std::vector<std::optional<TNormal>> aNormal;
};
// Paired t over pairs {x, y}: the signed t, or nothing (the entry's "too small" alert) when fewer than
// two pairs. With pState, the whole result with the normality test of the differences.
std::optional<double> T_PAIR(const std::vector<std::pair<double, double>>& aPairs, TTState* pState = nullptr);
// Independent samples: false (the entry's "too small" alert) when a sample has one value or none, or a
// variance is 0.
bool T_INDP(const std::vector<double>& a1, const std::vector<double>& a2, TTState& s);
// The page. cMode "Y" paired; aVars the two fields (or the numeric and the group field); aNames the two
// variables or group values that label the rows.
TLines T_OUT(const std::string& cMode, const TTState& s, const std::vector<std::string>& aVars,
             const std::vector<std::string>& aNames);
// "Two t" / "Two Ind": two numeric fields, or cGroup with two group values; "Two Pair".
bool TWO_T(const std::vector<std::string>& aVars, const std::string& cGroup = "",
           const std::vector<std::string>& aGroupValues = {});
bool TWO_PAIR(const std::vector<std::string>& aVars);

// ---- rank tests ----------------------------------------------------------------------------------------
// The signs of the differences x - other of the pairs.
struct TSignCounts {
  int nNeg = 0, nPos = 0, nZero = 0;
  std::vector<double> aNonZero;  // the non-zero differences in record order
};
// The sign test over m non-zero differences: exact (lSmall, m <= 25; P rounded to 4 decimals) or the
// normal approximation with continuity correction (|z| to 4 decimals, its two-tailed P).
struct TSignTest {
  int m = 0;
  bool lSmall = true;
  double nP = 1, nZ = 0;
};
// Wilcoxon signed rank: T the smaller rank sum of the m non-zero differences; the table's critical T when
// 8 < m <= 25 (lSmall), and the normal approximation |z| (4 decimals) with its two-tailed P.
struct TWxsResult {
  long long nPairs = 0;
  TSignCounts oCounts;
  int m = 0;
  double nT = 0;
  bool lSmall = false;
  double nCrit = 0, nZ = 0, nP = 1;
};
struct TSignResult {
  long long nPairs = 0;
  TSignCounts oCounts;
  TSignTest oTest;
};
// In named steps, over differences as pairs {x, other}: WXSCOMPUTE / SIGNCOMPUTE test, WXSWRITE /
// SIGNWRITE write the page (cSecond is the second field or, with lOneSample, the hypothesised median as
// text), WXS / SIGN run both.
TWxsResult WXSCOMPUTE(const std::vector<std::pair<double, double>>& aPairs);
TLines WXSWRITE(const std::string& cFirst, const std::string& cSecond, const TWxsResult& r, bool lOneSample = false);
TLines WXS(const std::string& cFirst, const std::string& cSecond, const std::vector<std::pair<double, double>>& aPairs,
           bool lOneSample = false);
TSignResult SIGNCOMPUTE(const std::vector<std::pair<double, double>>& aPairs);
TLines SIGNWRITE(const std::string& cFirst, const std::string& cSecond, const TSignResult& r, bool lOneSample = false);
TLines SIGN(const std::string& cFirst, const std::string& cSecond, const std::vector<std::pair<double, double>>& aPairs,
           bool lOneSample = false);
// Cox-Stuart in named steps: STUARTCOMPUTE pairs the first half of the values with the second (an odd
// count drops the middle value) and counts the signs of the differences, TooSmall when fewer than 6 are
// non-zero, and tests them as the sign test does; STUARTWRITE writes the page; STUART runs both, answering
// nothing after the refusal's alert.
struct TStuartResult {
  long long nValues = 0;
  int nNeg = 0, nPos = 0, nZero = 0;  // first half below, above, equal to the second
  TStatus status = TStatus::Ok;
  TSignTest oTest;
};
TStuartResult STUARTCOMPUTE(const std::vector<double>& aValues);
TLines STUARTWRITE(const std::string& cField, const TStuartResult& r);
std::optional<TLines> STUART(const std::string& cField, const std::vector<double>& aValues);
// Mann-Whitney in named steps: MWSTATUS judges the sample sizes (no message box), MWALERTS shows the
// alert of a refusal (false: no page), MWCOMPUTE ranks the two samples together and tests, MWWRITE writes
// the page; MW runs them in order and answers nothing after a refusal's alert.
enum class TMwStatus { Ok, NoData, TooSmall, TooLarge };
TMwStatus MWSTATUS(std::size_t n1, std::size_t n2);
bool MWALERTS(TMwStatus status);
struct TMwResult {
  double n1 = 0, n2 = 0;
  double nU = 0, nW = 0;         // U, and Wilcoxon's W of the smaller sample
  std::optional<double> nCrit;   // the table's critical U (smaller sample up to 8, larger up to 20)
  double nZ = 0, nZc = 0, nP = 1;  // |z| (4 decimals), z corrected for ties, the P of |zc|
};
TMwResult MWCOMPUTE(const std::vector<double>& a1, const std::vector<double>& a2);
TLines MWWRITE(const std::string& cLabel1, const std::string& cLabel2, const TMwResult& r);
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
// In three named steps: ANOVACOMPUTE (the numbers, the shared tests and a status), ANOVAALERTS (the
// alerts the result calls for; false when there is no page) and ANOVAWRITE (the page from the result).
// cMode "N" variables as groups, "Y" randomized blocks (aGroups are then the variables' complete rows'
// columns), "" grouped.
struct TAnovaResult {
  bool lComputed = false;  // false: fewer than two groups, or a group with fewer than two values
  bool lBlock = false;
  std::vector<TMoments> aGroups;
  std::vector<double> aHalfCI;  // t(0.95, n - 1) SE of each group's mean
  double nSSB = 0, nDFB = 0, nMSB = 0, nF = 0, nFCrit = 0, nP = 1;
  double nSSBlock = 0, nDFBlock = 0;  // randomized blocks only
  double nSSE = 0, nDFE = 0, nMSE = 0, nSST = 0, nDFT = 0;
  bool lDiffer = false;                      // F above its critical value: the comparisons follow
  TPairMatrix aScheffe, aBonferroni;         // with lDiffer (no Scheffe for blocks)
  bool lVariances = false;                   // every group has a spread: the variance tests follow
  TBartlett oBartlett;
  double nChiCrit = 0;
  TLevene oLevene;
  TWelch oWelch;                             // when Levene's P is below 0.05
  double nWelchCrit = 0;
  bool lNormality = false;                   // every group has 100 values or fewer
  std::vector<std::optional<TNormal>> aNormal;  // per group; nothing where kvmulti gave no answer
};
TAnovaResult ANOVACOMPUTE(const std::vector<std::vector<double>>& aGroups, const std::string& cMode);
bool ANOVAALERTS(const TAnovaResult& r);
// aNames the variables or group values. cSubtitle the line under the title.
TLines ANOVAWRITE(const TAnovaResult& r, const std::vector<std::string>& aNames, const std::string& cMode,
                  const std::string& cSubtitle);
// The three steps in order: the page, or nothing after the refusal's alert.
std::optional<TLines> ANOVAPAGE(const std::vector<std::vector<double>>& aGroups, const std::vector<std::string>& aNames,
                                const std::string& cMode, const std::string& cSubtitle);
// The entry: ANOVA(xVars, cGroupField, aGroupValues, cMode).
bool ANOVA(const std::vector<std::string>& aVars, const std::string& cGroup, const std::vector<std::string>& aGroupValues,
           const std::string& cMode);

}  // namespace kv::stats::compare
