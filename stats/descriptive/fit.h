// Goodness of fit of a character field's group counts against typed expected counts (chi-square, or an
// exact binomial test for two groups with a small expected count), the triples test of symmetry about the
// median, and the runs test of a two-valued field in record order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "stats/core/report_lines.h"

namespace kv::stats::descriptive {

// ---- goodness of fit -------------------------------------------------------------------------------------
// What Execute does with the typed expected counts: their total rounded to a whole number is 0 (nothing
// happens), differs from N (the grid stays open with a message) or equals it.
enum class TCheckSum { Empty, Mismatch, Ok };
TCheckSum CHECKSUM(const std::vector<double>& aExpected, double nTotal);

enum class TFitStatus { Ok, ZeroExpected, NoProbability };
enum class TFitPath { ChiSquare, Binomial, Warning };
struct TFitResult {
  TFitStatus status = TFitStatus::Ok;
  TFitPath path = TFitPath::ChiSquare;
  double df = 0, N = 0, nSmall = 0;  // nSmall: groups with an expected count below 5
  double chi = 0, yates = 0;         // Yates with df = 1 only
  double nCritical = 0, P = 1;       // P rounded to 4 decimals
  double x = 0, p = 0;               // binomial: the smaller observed count and its group's expected share
  bool lSignificant = false;
};
// Two-sided exact binomial probability of an observed count x in N trials of probability p: twice the
// tail on the side where x lies (P(X <= x) when x <= N p, else P(X >= x)), capped at 1.
double BINOMIAL(double n, double x, double p);
// The test: df = 1 with an expected count below 5 takes the binomial path (N <= 25 exact, above it the
// continuity-corrected normal deviate (|x - N p| - 0.5) / sqrt(N p (1 - p)), two-sided); df > 1 with at
// least 20 % of the expected counts below 5 gives the warning without a test; otherwise chi-square (Yates
// for df = 1).
TFitResult FITCOMPUTE(const std::vector<double>& aObserved, const std::vector<double>& aExpected);

// ---- symmetry --------------------------------------------------------------------------------------------
struct TSymmetryResult {
  double n = 0, T = 0, nVar = 0, z = 0, P = 1;
  bool lSymmetric = true;
};
// Randles, Fligner, Policello and Wolfe's triples test over the ascending sample (5 <= n <= 64).
TSymmetryResult SYMMETRYCOMPUTE(const std::vector<double>& aSorted);

// ---- runs ------------------------------------------------------------------------------------------------
// Two-sided 0.05 critical numbers of runs from the exact distribution of R for group sizes n1 <= n2: the
// largest r with P(R <= r) <= 0.025 (-1 when there is none) and the smallest attainable r with P(R >= r) <=
// 0.025 (100 when there is none); they reproduce the Swed-Eisenhart table for n1, n2 = 2..20.
int RUNLOW(int n1, int n2);
int RUNHIGH(int n1, int n2);

enum class TRunsStatus { Ok, TooFew, TooMany };
struct TRunsResult {
  TRunsStatus status = TRunsStatus::Ok;
  double n = 0, n1 = 0, n2 = 0, R = 0, nMean = 0, nSD = 0, z = 0, zc = 0, P = 1;
  int nLow = -1, nHigh = 100;  // with n2 <= 20
  bool lRandom = true;
};
// The sequence of (non-empty) values in record order; it holds exactly two distinct values. Fewer than 9
// values, a smaller group below 2, or 2 against fewer than 12 are too few.
TRunsResult RUNSCOMPUTE(const std::vector<std::string>& aSequence);

// ---- pages ---------------------------------------------------------------------------------------------------
TLines FITWRITE(const std::string& cField, const TFitResult& r);
// One variable's symmetry section (title included).
TLines SYMMETRYWRITE(const std::string& cField, const TSymmetryResult& r);
TLines RUNSWRITE(const std::string& cField, const TRunsResult& r);

// ---- entries ---------------------------------------------------------------------------------------------------
// ONE_X2(aGroupValues): the field in AVAR[1]; the expected counts come from the grid window through the
// dialog seam (request "OneChiGrid": the reply's answer holds them, in the order of the group values).
bool ONE_X2(const std::vector<std::string>& aGroupValues);
// The grid window of ONE_X2 over the k group values and their observed counts: the expected counts typed
// there when Execute closed it; nothing when it was closed otherwise (or no window can be shown).
std::optional<std::vector<double>> READPAGE(int k, const std::vector<std::string>& aGroupValues,
                                            const std::vector<double>& aObserved, double nTotal);
// The test and its report on the expected counts from the window: nothing when they add up to 0, the
// mismatch message when they do not add up to nTotal.
bool AFTERREAD(const std::vector<double>& aExpected, const std::vector<double>& aObserved, double nTotal,
               const std::string& cField);
// "Fit" and "One Chi": ask the field and its group values, then ONE_X2.
void ONE_CHI();
bool SYMMETRY();
// "Random" and "Runs": ask the two-valued field, then RUNS.
bool RUNS();
void ONE_RUN();

}  // namespace kv::stats::descriptive
