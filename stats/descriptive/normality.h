// Normality and outlier tests of one or more units (a variable, or a variable within one group value):
// the Kolmogorov-Smirnov test against the normal with the sample's mean and SD, the companion program's
// Lilliefors and Shapiro-Wilk tests, IQR fences with Grubbs' test, and the normal probability plot.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"
#include "stats/core/qq_points.h"
#include "stats/core/report_lines.h"
#include "stats/core/shared_tests.h"

namespace kv::stats::descriptive {

// The summary of one unit's values (ascending): variance about the mean with n - 1, quartiles by the
// percentile rule.
// nMeanLo: the exact mean less the double nMean (see TMoments): a value's deviation from the mean is taken
// as (x - nMean) - nMeanLo, so that values near 1e12 keep the digits of their spread.
struct TUnitStat {
  double n = 0, nMean = 0, nVar = 0, nSD = 0, nMin = 0, nMax = 0, nMedian = 0, nQ1 = 0, nQ3 = 0;
  double nMeanLo = 0;
};
TUnitStat UNITSTAT(const std::vector<double>& aSorted);

// Two-sided 0.05 critical value of D: tabled for n = 1..40, 1.36 / sqrt(n) above.
double KOL_SM(int n);
// "= 0.05", "< 0.05" or "> 0.05" as D equals, exceeds or lies below the critical value.
std::string KS_STAT(double nD, double nCritical);
// Twice the one-sided Birnbaum-Tingey probability of D in a sample of n, capped at 1.
double KS_EXACT(double nD, int n);

// Kolmogorov-Smirnov over the distinct values of the ascending sample; nMeanLo the low part of the mean,
// as in TUnitStat.
struct TKSResult {
  double n = 0, nMean = 0, nSD = 0;
  double nD = 0;       // rounded to 5 decimals
  double nT = 0;       // KOL_SM(n)
  double nExact = -1;  // KS_EXACT(D, n) when n <= 30, else -1
  bool lNormal = false;
  std::string cPText;  // "= 0.2042" or KS_STAT(D, T)
};
TKSResult KSCOMPUTE(const std::vector<double>& aSorted, double nMean, double nSD, double nMeanLo = 0);

// The probability plot's points (N_SCORE, QQ_PLOT) are the kit's: stats/core/qq_points.h.

// IQR fences and Grubbs' test of the largest and the smallest value.
struct TOutlierResult {
  double nIQR = 0, nLowerInner = 0, nUpperInner = 0, nLowerOuter = 0, nUpperOuter = 0;
  double nLowerWhisker = 0, nUpperWhisker = 0;  // extreme values strictly inside the inner fences
  std::vector<double> aMild, aExtreme;
  // G = |extreme - mean| / SD. P is Grubbs' one-sided probability of so large a G in n values:
  // min(1, n P(T(n-2) > t)) with t^2 = n (n - 2) G^2 / ((n - 1)^2 - n G^2) (the bound that is exact for the
  // largest G a sample can show).
  double nGMax = 0, nPMax = 1, nGMin = 0, nPMin = 1;
};
TOutlierResult OUTLIERCOMPUTE(const std::vector<double>& aSorted, const TUnitStat& s);
double GRUBBS_P(double G, double n);

// ---- one run ----------------------------------------------------------------------------------------------------
// One analysed unit with everything its sections print.
struct TNormalUnit {
  std::string cLabel;       // "X", or "X, G = v"
  std::string cChartLabel;  // "X", or "G = v"
  std::vector<double> aSorted;
  TUnitStat stat;
  TKSResult ks;
  std::optional<TNormal> lf, sw;  // nothing: the companion gave no answer (the section is left out)
  TOutlierResult out;
};
enum class TUnitCheck { Ok, TooFew, TooMany };
// n < 5 or SD 0: too few; more than 4096: too many.
TUnitCheck NORMALCHECK(const TUnitStat& s);
// The tests of one unit; lOutlier chooses the fences and Grubbs' test instead of the normality tests (the
// companion runs only for those).
void NORMALCOMPUTE(TNormalUnit& u, bool lOutlier);

TLines NORMALWRITE(const std::vector<TNormalUnit>& aUnits, bool lOutlier);
// The sections of one unit on the normality page: KOLMOGOROV the Kolmogorov-Smirnov test, SHAPIROW the
// companion's test (nTest 1 Shapiro-Wilk, 2 Lilliefors; nothing when the companion gave no answer), and
// on the outlier page OUTLIER the descriptive lines, the IQR fences and Grubbs' test.
void KOLMOGOROV(TLines& o, const TNormalUnit& u);
void SHAPIROW(TLines& o, const TNormalUnit& u, int nTest);
void OUTLIER(TLines& o, const TNormalUnit& u);
// The one-variable Kolmogorov-Smirnov page of the comparison menu.
TLines KSWRITE(const TKSResult& ks);
// The one-variable Shapiro-Wilk (lLilliefors false) or Lilliefors page.
TLines COMPANIONWRITE(const TNormal& r, bool lLilliefors);

// ---- entries --------------------------------------------------------------------------------------------------------
// cMode "Normal" or "Outlier"; aVars the numeric fields (ungrouped) or the one numeric field with cGroup and
// its values. Answers whether a page was shown.
bool NORMAL_K(const std::vector<std::string>& aVars, const std::string& cGroup,
              const std::vector<std::string>& aGroupValues, const std::string& cMode);
// The distribution menu: asks the variables of nKind and runs its procedure: 1 Normal, 11 grouped, 6 Outlier,
// 61 grouped, 2 goodness of fit, 3 symmetry, 4 runs, 5 variances, 51 grouped.
void DIST(int nKind);
// The one-variable normality page of the first chosen variable and its probability plot: nTest 1 the
// Kolmogorov-Smirnov test ("KS"), 2 Shapiro-Wilk, 3 Lilliefors (both from the companion program, which
// takes at most 2000 values here). Answers whether a page was shown.
bool NORMALITY(int nTest = 1);
// The one-variable Kolmogorov-Smirnov page of field cField of the area (n < 5, SD 0 or fewer than two
// distinct values: the alert; more than 4096 values: the alert) and its probability plot.
bool KS(kv::xbase::TWorkArea& area, const std::string& cField);

}  // namespace kv::stats::descriptive
