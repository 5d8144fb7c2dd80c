// Rounded wrappers over the distributions, 0.05 critical values matched to printed tables, the exact
// small-sample critical values of the rank tests, and four small numeric helpers.
#pragma once

#include <optional>
#include <vector>

namespace kv::stats {

// Rounded wrappers (the precision the report lines print).
double Z_SCORE(double p);                              // PER_NORM(p), 4 decimals
double Z_2P(double z);                                 // two-tailed P of z >= 0, 4 decimals
double T_2P(double t, double df);                      // PRO_T, 4 decimals
double CHI_P(double x, double df);                     // PRO_CHI, 4 decimals
double F_P(double f, double df1, double df2);          // 1 for f = 0, else PRO_F, 4 decimals
double F5_SCORE(double df1, double df2, double p);     // PER_F, 2 decimals
double F_SCORE(double df1, double df2, double p);      // PER_F with the (24, 7) table correction, 2 decimals

// Critical values at the 5 % level (T_090 and T_099 at 10 % and 1 %), two-sided for t.
double CHI005(double df);
double T_090(double df);
double T_095(double df);
double T_099(double df);

// Exact 0.05 critical values of the rank tests; empty outside the tabulated sizes.
std::optional<double> W_SCORE(int n);                  // Wilcoxon signed-rank T, n 6..25
std::optional<double> SP_SCORE(int n);                 // Spearman rho, n 5..9
std::optional<double> KD_SCORE(int n);                 // Kendall tau, n 4..10
std::optional<double> FM_SCORE(int k, int n);          // Friedman, k 3 (n 3..9), k 4 (n 2..4)
std::optional<double> MW_SCORE(int n1, int n2);        // Mann-Whitney U, n1 the smaller sample
std::optional<double> KW_SCORE(int n1, int n2, int n3);  // Kruskal-Wallis H, n1 <= n2 <= n3 <= 5
double KDW_SCORE(int k, int m);                        // Kendall W; 0 outside the table
std::optional<double> JK_SCORE(int n1, int n2, int n3);  // Jonckheere-Terpstra J, n1 <= n2 <= n3, 2..8
std::optional<double> JK_SCORE2(int k, int n);         // Jonckheere-Terpstra J, k equal groups of n

// n! (1 for n <= 0); exact up to 20, above that the integer part of exp(sum of logs).
double FACT(int n);

// Mid-ranks of an ascending sorted array, and T = sum of t^3 - t over runs of t tied values.
struct TRank {
  std::vector<double> aRanks;
  double nTies = 0.0;
};
TRank RANK(const std::vector<double>& aSorted);

// Regression sums of squares of n values aY on the k columns of aX (n rows of k values).
struct TAnovaMR {
  double nSSR = 0.0, nSSE = 0.0, nSST = 0.0;
};
TAnovaMR ANOVA2MR(const std::vector<double>& aY, const std::vector<std::vector<double>>& aX, int n, int k);

// Sorts a in place and returns the sizes of its runs of equal values, in ascending order of value.
std::vector<int> ARRAYFREQ(std::vector<double>& a);

}  // namespace kv::stats
