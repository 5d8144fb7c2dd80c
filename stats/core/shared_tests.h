// The procedure kit's shared tests: the sums of one sample and the tests several procedures print
// (Levene's and Bartlett's tests of equal variances, Welch's test of equal means under unequal
// variances, the paired t, Scheffe's and Bonferroni's pairwise comparisons, and the Shapiro-Wilk
// normality test through the companion program kvmulti). Each takes plain vectors and returns a plain
// struct of numbers: no text, no message box. A procedure's compute step calls them and keeps the
// structs in its result; its page writer prints them (the normality block with NORMALLINES); its entry
// decides the alerts (a normality test without an answer: ALERTNOTAPPROPRIATE).
//
//   const TLevene lev = LEVENE({a, b});            // F = lev.nF, P = lev.nP on (1, N - 2) df
//   const auto w = SHAPIRO(a);                      // nothing: kvmulti gave no answer (alert in the entry)
//   if (w) NORMALLINES(o, L("집단변수: ", "Group: ") + name, *w, 16);
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stats/core/report_lines.h"

namespace kv::stats {

// ---- one sample ------------------------------------------------------------------------------------------
// Sums of one sample (the sum compensated, see EXACTSUM). Variance and the higher moments are taken about the mean in a second pass: the
// one-pass form sum x^2/(n-1) - (sum x)^2/n/(n-1) loses every digit for data with a large mean. With no
// values everything is 0; with one, the variance's division by zero yields 0.
//
// The mean is kept to twice a double's digits, mean + meanLo: a double mean of values near 1e12 is off by up
// to 6e-5, which is nothing beside the mean but much beside a spread of 0.5, so a statistic built on a
// deviation from the mean or a difference of means takes them through DEVIATION and MEANDIFF, never from
// the double mean alone.
struct TMoments {
  double n = 0, sum = 0, min = 0, max = 0, mean = 0;
  double meanLo = 0;              // the exact mean less the double mean
  double s2 = 0, s3 = 0, s4 = 0;  // sums of squared, cubed and fourth-power deviations
  double var = 0, sd = 0, se = 0;
};
TMoments MOMENTS(const std::vector<double>& aValues);
// x less the sample's exact mean.
double DEVIATION(double x, const TMoments& m);
// The exact mean of a less that of b, and the exact mean of a less c.
double MEANDIFF(const TMoments& a, const TMoments& b);
double MEANDIFF(const TMoments& a, double c);
// The sum of the values with compensation (Neumaier): the rounding of every addition is carried, so a
// sum printed to four decimals shows what the stored decimals add up to, not the error of 2000 additions.
double EXACTSUM(const std::vector<double>& aValues);
// Pearson's r of two samples of the same length from their corrected sums, within [-1, 1]; 0 for two
// pairs or fewer or a constant sample.
double PEARSONCOEF(const std::vector<double>& x, const std::vector<double>& y);
// The corrected sum of cross products of two samples of the same length, taken about their means.
double CROSSSUM(const std::vector<double>& x, const std::vector<double>& y);

// ---- equal variances -------------------------------------------------------------------------------------
// Levene's test on the absolute deviations from each group's mean: the one-way F of those deviations on
// (k - 1, N - k) df, with its upper-tail P. Groups of two values at least.
struct TLevene {
  double nF = 0, nDF1 = 0, nDF2 = 0, nP = 1;
};
TLevene LEVENE(const std::vector<std::vector<double>>& aGroups);
// Bartlett's chi-square with the pooled within-group variance on k - 1 df, and its P. Every group needs
// two values and a variance above 0.
struct TBartlett {
  double nChi = 0, nDF = 0, nP = 1;
};
TBartlett BARTLETT(const std::vector<std::vector<double>>& aGroups);

// ---- means ---------------------------------------------------------------------------------------------------
// Welch's F of equal means under unequal variances on (k - 1, nDF2) df; nP is read on nDF2 rounded to a
// whole number, as the printed critical value is. Every group needs a variance above 0.
struct TWelch {
  double nF = 0, nDF1 = 0, nDF2 = 0, nP = 1;
};
TWelch WELCHANOVA(const std::vector<std::vector<double>>& aGroups);
// The two-sample t of two groups' moments: with the pooled variance (n1 + n2 - 2 df), or with lWelch
// Welch's separate variances and the Welch-Satterthwaite df rounded to a whole number, as the printed
// critical value is. nSE is the standard error of the difference mean1 - mean2.
struct TTwoSampleT {
  double nT = 0, nDF = 0, nSE = 0;
};
TTwoSampleT TWOSAMPLET(const TMoments& a, const TMoments& b, bool lWelch);
// The paired t of pairs {x, y}: mean difference over its standard error (n - 1 df). Nothing for fewer
// than two pairs.
std::optional<double> PAIREDT(const std::vector<std::pair<double, double>>& aPairs);

// ---- pairwise comparisons -------------------------------------------------------------------------------------
// One pair i > j of a comparison matrix: P (adjusted), the mean difference mean[j] - mean[i] and its
// simultaneous 95 % interval.
struct TPairCell {
  double p = 1, d = 0, lo = 0, hi = 0;
};
using TPairMatrix = std::vector<std::vector<TPairCell>>;  // [i][j], filled for j < i
// Scheffe's comparisons from the groups' sums, the error mean square and df and the ANOVA's critical F.
TPairMatrix SCHEFFE(const std::vector<TMoments>& aGroups, double nMSE, double nDFE, double nFCrit);
// Bonferroni's comparisons: t on the error df, P times the number of pairs (at most 1). With aBlocks
// (the treatments' columns of a randomized block design) the unadjusted P of a pair is its paired t's on
// blocks - 1 df.
TPairMatrix BONFERRONI(const std::vector<TMoments>& aGroups, double nMSE, double nDFE,
                       const std::vector<std::vector<double>>* aBlocks = nullptr);

// ---- normality -----------------------------------------------------------------------------------------------------
// The Shapiro-Wilk test of a sample, computed by kvmulti through a pair of exchange files of the program
// folder. Nothing when it gives no answer (fewer than 3 values, all equal, kvmulti missing); both exchange
// files are then erased, while a successful run's files stay for the exit sweep.
struct TNormal {
  double nW = 0, nP = 0;
};
std::optional<TNormal> SHAPIRO(const std::vector<double>& aValues);
// The Lilliefors test the same way (nW holds the largest difference D): its P covers 0..1 (Dallal-Wilkinson
// up to 0.1, Stephens' modified statistic above), 4 decimals as kvmulti prints it.
std::optional<TNormal> LILLIEFORS(const std::vector<double>& aValues);
// The alert of a normality test without an answer: "Sample is not appropriate." titled "Statistical Error".
void ALERTNOTAPPROPRIATE();
// The normality block of one sample: its label, "Shapiro-Wilk W = ..." with nGap blanks before the P,
// the decision and a blank line.
void NORMALLINES(TLines& o, const std::string& cLabel, const TNormal& r, int nGap);
// The verdict under the normality blocks when a sample is not normal: AMSG_[22] + cNotFit (" ANOVA should
// not be performed."), a blank, "< Suggestions >", a blank and the numbered suggestions: "Rescale the
// data.", then aMiddle, then "Use nonparametric methods." (each text in the current language).
void UNFITLINES(TLines& o, const std::string& cNotFit, const std::vector<std::string>& aMiddle = {});

}  // namespace kv::stats
