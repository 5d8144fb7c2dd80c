// Rounded wrappers, critical values and exact tables: against R (the call beside each table) and
// against the printed tables the procedures compare with; the four numeric helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/core/critical_values.h"
#include "stats/core/distributions.h"

namespace kv::stats {
namespace {

const double kDf[] = {1, 2, 5, 13, 30, 100, 241, 1000};

// Each wrapper must equal R's value rounded to the decimals in the call beside its table.
// EXPECT_DOUBLE_EQ allows only a few ulps, so a wrapper that rounds to more or fewer places fails
// here; the failure message names the input.
TEST(RoundedWrappers, MatchRToThePrintedDecimals) {
  // R: round(qnorm(c(1e-6, 1e-4, 0.01, 0.05, 0.5, 0.95, 0.99, 1-1e-6)), 4)
  const double ps[] = {1e-6, 1e-4, 0.01, 0.05, 0.5, 0.95, 0.99, 1 - 1e-6};
  const double zscore[] = {-4.7534, -3.719, -2.3263, -1.6449, 0, 1.6449, 2.3263, 4.7534};
  // Z_SCORE is symmetric around 0.5. For example, 1e-6 and 1 - 1e-6 give -4.7534 and 4.7534, and
  // 0.5 gives exactly 0.
  for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(Z_SCORE(ps[i]), zscore[i]) << ps[i];
  // R: round(2 * pnorm(-c(0, 0.5, 1.644854, 1.96, 2.575829, 3.3, 4.9)), 4)
  const double zs[] = {0, 0.5, 1.644854, 1.96, 2.575829, 3.3, 4.9};
  // Inputs near the usual two-sided cut-offs round to the round p-values. For example, 1.644854
  // gives 0.1 and 2.575829 gives 0.01, while 4.9 rounds down to 0 at four decimals.
  const double z2p[] = {1, 0.6171, 0.1, 0.05, 0.01, 0.001, 0};
  for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(Z_2P(zs[i]), z2p[i]) << zs[i];
  // R: round(2 * pt(-2.1, df), 4) and round(pchisq(15, df, lower.tail = FALSE), 4) for the df above
  const double t2p[] = {0.2829, 0.1705, 0.0898, 0.0558, 0.0442, 0.0382, 0.0368, 0.036};
  // From df 30 on, the tail beyond 15 rounds to 1 at four decimals, so these entries check the
  // rounding rather than the distribution.
  const double chip[] = {0.0001, 0.0006, 0.0104, 0.3074, 0.9897, 1, 1, 1};
  for (int i = 0; i < 8; ++i) {
    // T_2P takes the statistic first and the degrees of freedom second. It is the two-sided tail
    // of t, matching 2 * pt(-2.1, df).
    EXPECT_DOUBLE_EQ(T_2P(2.1, kDf[i]), t2p[i]) << kDf[i];
    EXPECT_DOUBLE_EQ(CHI_P(15, kDf[i]), chip[i]) << kDf[i];
  }
  // R: g <- expand.grid(d2 = df, d1 = df); round(pf(1.7, g$d1, g$d2, lower.tail = FALSE), 4),
  //    round(qf(.95, g$d1, g$d2), 2) and round(qf(.975, g$d1, g$d2), 2)
  const double fp[] = {0.4165, 0.3222, 0.2491, 0.2149, 0.2022, 0.1953, 0.1935, 0.1926, 0.4767, 0.3704, 0.2734, 0.2209, 0.1998, 0.1879, 0.1849, 0.1832, 0.5223, 0.4104, 0.2873, 0.2039, 0.1651, 0.1415, 0.1353, 0.1318, 0.5432, 0.4306, 0.2907, 0.1754, 0.1127, 0.0723, 0.0615, 0.0557, 0.5509, 0.4384, 0.2911, 0.1559, 0.0759, 0.0269, 0.0162, 0.0112, 0.5551, 0.4428, 0.2911, 0.1415, 0.0491, 0.0043, 0.0005, 0.0001, 0.5561, 0.4439, 0.291, 0.1373, 0.0415, 0.0013, 0, 0, 0.5567, 0.4445, 0.291, 0.135, 0.0374, 0.0005, 0, 0};
  // f5 and f025 use the same 8 x 8 layout as fp. For example, f5[1] = 161.45 is wrong for that
  // slot; f5[0] = 161.45 is qf(.95, 1, 1) and f5[1] = 18.51 is qf(.95, 1, 2).
  const double f5[] = {161.45, 18.51, 6.61, 4.67, 4.17, 3.94, 3.88, 3.85, 199.5, 19, 5.79, 3.81, 3.32, 3.09, 3.03, 3, 230.16, 19.3, 5.05, 3.03, 2.53, 2.31, 2.25, 2.22, 244.69, 19.42, 4.66, 2.58, 2.06, 1.82, 1.76, 1.73, 250.1, 19.46, 4.5, 2.38, 1.84, 1.57, 1.51, 1.47, 253.04, 19.49, 4.41, 2.26, 1.7, 1.39, 1.31, 1.26, 253.79, 19.49, 4.38, 2.23, 1.65, 1.33, 1.24, 1.18, 254.19, 19.49, 4.37, 2.21, 1.63, 1.3, 1.19, 1.11};
  const double f025[] = {647.79, 38.51, 10.01, 6.41, 5.57, 5.18, 5.09, 5.04, 799.5, 39, 8.43, 4.97, 4.18, 3.83, 3.75, 3.7, 921.85, 39.3, 7.15, 3.77, 3.03, 2.7, 2.62, 2.58, 979.84, 39.42, 6.49, 3.12, 2.37, 2.04, 1.96, 1.92, 1001.41, 39.46, 6.23, 2.84, 2.07, 1.71, 1.63, 1.58, 1013.17, 39.49, 6.08, 2.67, 1.88, 1.48, 1.38, 1.32, 1016.15, 39.49, 6.04, 2.63, 1.83, 1.41, 1.29, 1.21, 1017.75, 39.5, 6.02, 2.6, 1.8, 1.36, 1.23, 1.13};
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      // expand.grid varies d2 fastest, so row i holds numerator df kDf[i] and column j holds
      // denominator df kDf[j]. For example, k = 9 is i = 1, j = 1, and fp[9] = 0.3704 is F_P(1.7,
      // 2, 2).
      const int k = i * 8 + j;
      EXPECT_DOUBLE_EQ(F_P(1.7, kDf[i], kDf[j]), fp[k]) << kDf[i] << "," << kDf[j];
      // F5_SCORE and F_SCORE both take the two degrees of freedom and then alpha. Both round to
      // two decimals, as the qf calls above do.
      EXPECT_DOUBLE_EQ(F5_SCORE(kDf[i], kDf[j], 0.05), f5[k]) << kDf[i] << "," << kDf[j];
      if (!(kDf[i] == 24 && kDf[j] == 7)) {
        EXPECT_DOUBLE_EQ(F_SCORE(kDf[i], kDf[j], 0.025), f025[k]) << kDf[i] << "," << kDf[j];
      }
    }
  // At a statistic of 0 the whole F distribution lies above it, so the upper tail must be exactly
  // 1.0 and not a rounded value.
  EXPECT_EQ(F_P(0, 3, 10), 1.0);
  // The one table correction: R: round(qf(.975, 24, 7), 2) = 4.41; the printed table has 4.42.
  EXPECT_DOUBLE_EQ(F_SCORE(24, 7, 0.025), 4.42);
  EXPECT_DOUBLE_EQ(T_2P(1, 0), 999.0);  // the out-of-range answer passes through
}

TEST(CriticalValues, ChiSquareFivePercent) {
  // Up to df 100 the answers carry three decimals (3.841, 124.342). From df 101 on, they match R's
  // qchisq rounded to two decimals.
  EXPECT_DOUBLE_EQ(CHI005(1), 3.841);
  EXPECT_DOUBLE_EQ(CHI005(5), 11.07);
  EXPECT_DOUBLE_EQ(CHI005(100), 124.342);
  // R: round(qchisq(.95, c(101, 150, 241, 500, 1000)), 2)
  const double above[] = {125.46, 179.58, 278.21, 553.13, 1074.68};
  const double dfs[] = {101, 150, 241, 500, 1000};
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(CHI005(dfs[i]), above[i]) << dfs[i];
}

// R: round(qt(.95, 1:120), 4), round(qt(.975, 1:120), 4), round(qt(.995, 1:120), 4)
const double kT090[] = {6.3138, 2.92, 2.3534, 2.1318, 2.015, 1.9432, 1.8946, 1.8595, 1.8331, 1.8125, 1.7959, 1.7823, 1.7709, 1.7613, 1.7531, 1.7459, 1.7396, 1.7341, 1.7291, 1.7247, 1.7207, 1.7171, 1.7139, 1.7109, 1.7081, 1.7056, 1.7033, 1.7011, 1.6991, 1.6973, 1.6955, 1.6939, 1.6924, 1.6909, 1.6896, 1.6883, 1.6871, 1.686, 1.6849, 1.6839, 1.6829, 1.682, 1.6811, 1.6802, 1.6794, 1.6787, 1.6779, 1.6772, 1.6766, 1.6759, 1.6753, 1.6747, 1.6741, 1.6736, 1.673, 1.6725, 1.672, 1.6716, 1.6711, 1.6706, 1.6702, 1.6698, 1.6694, 1.669, 1.6686, 1.6683, 1.6679, 1.6676, 1.6672, 1.6669, 1.6666, 1.6663, 1.666, 1.6657, 1.6654, 1.6652, 1.6649, 1.6646, 1.6644, 1.6641, 1.6639, 1.6636, 1.6634, 1.6632, 1.663, 1.6628, 1.6626, 1.6624, 1.6622, 1.662, 1.6618, 1.6616, 1.6614, 1.6612, 1.6611, 1.6609, 1.6607, 1.6606, 1.6604, 1.6602, 1.6601, 1.6599, 1.6598, 1.6596, 1.6595, 1.6594, 1.6592, 1.6591, 1.659, 1.6588, 1.6587, 1.6586, 1.6585, 1.6583, 1.6582, 1.6581, 1.658, 1.6579, 1.6578, 1.6577};
// kT090, kT095 and kT099 are the one-sided 0.95, 0.975 and 0.995 quantiles for df 1 to 120. They
// serve as the 90 %, 95 % and 99 % two-sided values.
const double kT095[] = {12.7062, 4.3027, 3.1824, 2.7764, 2.5706, 2.4469, 2.3646, 2.306, 2.2622, 2.2281, 2.201, 2.1788, 2.1604, 2.1448, 2.1314, 2.1199, 2.1098, 2.1009, 2.093, 2.086, 2.0796, 2.0739, 2.0687, 2.0639, 2.0595, 2.0555, 2.0518, 2.0484, 2.0452, 2.0423, 2.0395, 2.0369, 2.0345, 2.0322, 2.0301, 2.0281, 2.0262, 2.0244, 2.0227, 2.0211, 2.0195, 2.0181, 2.0167, 2.0154, 2.0141, 2.0129, 2.0117, 2.0106, 2.0096, 2.0086, 2.0076, 2.0066, 2.0057, 2.0049, 2.004, 2.0032, 2.0025, 2.0017, 2.001, 2.0003, 1.9996, 1.999, 1.9983, 1.9977, 1.9971, 1.9966, 1.996, 1.9955, 1.9949, 1.9944, 1.9939, 1.9935, 1.993, 1.9925, 1.9921, 1.9917, 1.9913, 1.9908, 1.9905, 1.9901, 1.9897, 1.9893, 1.989, 1.9886, 1.9883, 1.9879, 1.9876, 1.9873, 1.987, 1.9867, 1.9864, 1.9861, 1.9858, 1.9855, 1.9853, 1.985, 1.9847, 1.9845, 1.9842, 1.984, 1.9837, 1.9835, 1.9833, 1.983, 1.9828, 1.9826, 1.9824, 1.9822, 1.982, 1.9818, 1.9816, 1.9814, 1.9812, 1.981, 1.9808, 1.9806, 1.9804, 1.9803, 1.9801, 1.9799};
const double kT099[] = {63.6567, 9.9248, 5.8409, 4.6041, 4.0321, 3.7074, 3.4995, 3.3554, 3.2498, 3.1693, 3.1058, 3.0545, 3.0123, 2.9768, 2.9467, 2.9208, 2.8982, 2.8784, 2.8609, 2.8453, 2.8314, 2.8188, 2.8073, 2.7969, 2.7874, 2.7787, 2.7707, 2.7633, 2.7564, 2.75, 2.744, 2.7385, 2.7333, 2.7284, 2.7238, 2.7195, 2.7154, 2.7116, 2.7079, 2.7045, 2.7012, 2.6981, 2.6951, 2.6923, 2.6896, 2.687, 2.6846, 2.6822, 2.68, 2.6778, 2.6757, 2.6737, 2.6718, 2.67, 2.6682, 2.6665, 2.6649, 2.6633, 2.6618, 2.6603, 2.6589, 2.6575, 2.6561, 2.6549, 2.6536, 2.6524, 2.6512, 2.6501, 2.649, 2.6479, 2.6469, 2.6459, 2.6449, 2.6439, 2.643, 2.6421, 2.6412, 2.6403, 2.6395, 2.6387, 2.6379, 2.6371, 2.6364, 2.6356, 2.6349, 2.6342, 2.6335, 2.6329, 2.6322, 2.6316, 2.6309, 2.6303, 2.6297, 2.6291, 2.6286, 2.628, 2.6275, 2.6269, 2.6264, 2.6259, 2.6254, 2.6249, 2.6244, 2.6239, 2.6235, 2.623, 2.6226, 2.6221, 2.6217, 2.6213, 2.6208, 2.6204, 2.62, 2.6196, 2.6193, 2.6189, 2.6185, 2.6181, 2.6178, 2.6174};

TEST(CriticalValues, TMatchesPrintedTables) {
  for (int df = 1; df <= 120; ++df) {
    // T_090 must print the table's digits exactly. The two fits below are allowed one unit in the
    // fourth decimal; the extra 1e-8 in the tolerance absorbs floating error in the difference.
    EXPECT_DOUBLE_EQ(T_090(df), kT090[df - 1]) << df;
    // The rational fits print the table's digits except where a table itself rounds a borderline
    // value the other way (df 15: 2.131450 printed 2.1315; df 5 of the 1 % fit): one unit at most.
    EXPECT_NEAR(T_095(df), kT095[df - 1], 1.0001e-4) << df;
    EXPECT_NEAR(T_099(df), kT099[df - 1], 1.0001e-4) << df;
  }
  EXPECT_DOUBLE_EQ(T_095(1), 12.7062);
  EXPECT_DOUBLE_EQ(T_095(5), 2.5706);
  EXPECT_DOUBLE_EQ(T_095(10), 2.2281);
  // This pins the borderline case from the comment above. R rounds to 2.1314 (kT095[14]), while
  // T_095(15) gives 2.1315.
  EXPECT_DOUBLE_EQ(T_095(15), 2.1315);
  EXPECT_DOUBLE_EQ(T_099(1), 63.6567);  // R: round(qt(.995, 1), 4); the old table's 63.6574 was a slip
  EXPECT_DOUBLE_EQ(T_099(2), 9.9248);
  EXPECT_DOUBLE_EQ(T_099(3), 5.8409);
}

TEST(ExactTables, ReproduceThePrintedValues) {
  // These are the signed-rank critical values for n = 6 to 25, indexed by n - 6.
  const double w[] = {0, 2, 4, 6, 8, 11, 14, 17, 21, 25, 30, 35, 40, 46, 52, 59, 66, 73, 81, 89};
  for (int n = 6; n <= 25; ++n) EXPECT_EQ(W_SCORE(n), w[n - 6]) << n;
  // Outside 6..25 the lookup gives an empty result, which tests false. For n in range, the result
  // is dereferenced to read the value.
  EXPECT_FALSE(W_SCORE(5));
  EXPECT_FALSE(W_SCORE(26));
  EXPECT_EQ(SP_SCORE(5), 1.0);
  EXPECT_EQ(SP_SCORE(9), 0.683);
  EXPECT_FALSE(SP_SCORE(10));
  EXPECT_EQ(KD_SCORE(4), 1.0);
  EXPECT_EQ(KD_SCORE(7), 0.619);
  EXPECT_EQ(KD_SCORE(10), 0.4667);
  EXPECT_FALSE(KD_SCORE(3));
  EXPECT_EQ(FM_SCORE(3, 3), 6.0);
  EXPECT_EQ(FM_SCORE(3, 7), 7.14);
  EXPECT_EQ(FM_SCORE(3, 9), 6.22);
  EXPECT_EQ(FM_SCORE(4, 2), 6.0);
  EXPECT_EQ(FM_SCORE(4, 4), 7.8);
  EXPECT_FALSE(FM_SCORE(4, 5));
  EXPECT_FALSE(FM_SCORE(5, 3));
  // 0.0 here is a table entry that is present, not an empty result. EXPECT_EQ against 0.0 fails
  // for an empty lookup, so (2, 8) and (2, 7) are distinguished.
  EXPECT_EQ(MW_SCORE(2, 8), 0.0);
  EXPECT_EQ(MW_SCORE(2, 20), 2.0);
  EXPECT_EQ(MW_SCORE(4, 4), 0.0);
  EXPECT_EQ(MW_SCORE(5, 5), 2.0);
  EXPECT_EQ(MW_SCORE(8, 20), 41.0);
  EXPECT_EQ(MW_SCORE(9, 9), 17.0);
  EXPECT_EQ(MW_SCORE(9, 20), 48.0);
  EXPECT_FALSE(MW_SCORE(2, 7));
  EXPECT_FALSE(MW_SCORE(3, 4));
  EXPECT_FALSE(MW_SCORE(10, 12));
  EXPECT_EQ(KW_SCORE(1, 2, 5), 5.0);
  EXPECT_EQ(KW_SCORE(2, 4, 5), 5.2682);
  EXPECT_EQ(KW_SCORE(5, 5, 5), 5.78);
  EXPECT_FALSE(KW_SCORE(1, 1, 5));
  EXPECT_FALSE(KW_SCORE(2, 1, 5));
  EXPECT_EQ(KDW_SCORE(3, 8), 0.376);
  EXPECT_EQ(KDW_SCORE(4, 20), 0.129);
  EXPECT_EQ(KDW_SCORE(7, 3), 0.624);
  // Unlike the other lookups, KDW_SCORE answers 0.0 at (3, 11) and (8, 3) instead of an empty
  // result.
  EXPECT_EQ(KDW_SCORE(3, 11), 0.0);
  EXPECT_EQ(KDW_SCORE(8, 3), 0.0);
  EXPECT_EQ(JK_SCORE(2, 2, 2), 11.0);
  EXPECT_EQ(JK_SCORE(2, 5, 8), 48.0);
  EXPECT_EQ(JK_SCORE(3, 6, 8), 64.0);
  EXPECT_EQ(JK_SCORE(4, 8, 8), 88.0);
  EXPECT_EQ(JK_SCORE(5, 6, 7), 74.0);
  EXPECT_EQ(JK_SCORE(6, 8, 8), 108.0);
  EXPECT_EQ(JK_SCORE(7, 7, 8), 108.0);
  EXPECT_EQ(JK_SCORE(8, 8, 8), 127.0);
  EXPECT_FALSE(JK_SCORE(1, 2, 2));
  EXPECT_FALSE(JK_SCORE(3, 2, 2));
  // JK_SCORE2 takes two arguments, where JK_SCORE takes three. Its empty cases sit at (3, 4) and
  // (4, 7).
  EXPECT_EQ(JK_SCORE2(4, 2), 19.0);
  EXPECT_EQ(JK_SCORE2(5, 4), 105.0);
  EXPECT_EQ(JK_SCORE2(6, 6), 329.0);
  EXPECT_FALSE(JK_SCORE2(3, 4));
  EXPECT_FALSE(JK_SCORE2(4, 7));
}

// The printed signed-rank and rank-sum tables against R's exact distributions. Printed tables pick
// the critical value whose one-sided tail is nearest 0.025, R's quantile the largest value with a tail
// at most 0.025, so the two agree or differ by one.
TEST(ExactTables, AgreeWithRExactDistributions) {
  // R: sapply(6:25, function(n) qsignrank(0.025, n) - 1)
  const double q[] = {0, 2, 3, 5, 8, 10, 13, 17, 21, 25, 29, 34, 40, 46, 52, 58, 65, 73, 81, 89};
  for (int n = 6; n <= 25; ++n) {
    // Dereferencing is valid because the earlier test shows every n from 6 to 25 has an entry.
    const double v = *W_SCORE(n);
    // Either value is accepted because of the nearest-tail versus at-most-0.025 rule explained
    // above.
    EXPECT_TRUE(v == q[n - 6] || v == q[n - 6] + 1) << n;
  }
  // Every row of the rank-sum table. R: for (n1 in 2:9) sapply(first:20, function(n2) qwilcox(0.025, n1, n2) - 1)
  struct Row {
    // Each row lists q for n2 = first, first + 1, and so on up to 20. For example, n1 = 2 with 13
    // entries covers n2 = 8..20.
    int n1, first;
    std::vector<double> q;
  };
  const Row rows[] = {
      {2, 8, {0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2}},
      {3, 5, {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8}},
      {4, 4, {0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 9, 10, 11, 11, 12, 13, 14}},
      {5, 5, {2, 3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 17, 18, 19, 20}},
      {6, 6, {5, 6, 8, 10, 11, 13, 14, 16, 17, 19, 21, 22, 24, 25, 27}},
      {7, 7, {8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34}},
      {8, 8, {13, 15, 17, 19, 22, 24, 26, 29, 31, 34, 36, 38, 41}},
      {9, 9, {17, 20, 23, 26, 28, 31, 34, 37, 39, 42, 45, 48}},
  };
  for (const Row& row : rows) {
    // The n2 just below a row's first must have no entry, so each row also checks where the table
    // begins.
    EXPECT_FALSE(MW_SCORE(row.n1, row.first - 1)) << row.n1;
    for (std::size_t i = 0; i < row.q.size(); ++i) {
      const int n2 = row.first + static_cast<int>(i);
      // ASSERT stops the test before the dereference below can touch an empty result.
      ASSERT_TRUE(MW_SCORE(row.n1, n2)) << row.n1 << "," << n2;
      const double v = *MW_SCORE(row.n1, n2);
      // The printed table takes 13 at (4, 20), where R's strict rule gives 14.
      if (row.n1 == 4 && n2 == 20) EXPECT_EQ(v, 13.0);
      else EXPECT_EQ(v, row.q[i]) << row.n1 << "," << n2;
    }
  }
}

TEST(NumericHelpers, FactorialRankAndFrequencies) {
  // FACT returns 1 for 0 and for any negative argument.
  EXPECT_EQ(FACT(0), 1.0);
  EXPECT_EQ(FACT(-3), 1.0);
  EXPECT_EQ(FACT(5), 120.0);
  // 20! fits exactly in a double, so EXPECT_EQ is used. 25! does not, so a relative tolerance of
  // about 1e-12 is used below.
  EXPECT_EQ(FACT(20), 2432902008176640000.0);
  EXPECT_NEAR(FACT(25), 1.5511210043330986e25, 1.6e25 * 1e-12);  // R: factorial(25)

  // R: rank(c(1, 2, 2, 3)) = 1 2.5 2.5 4; ties: one run of two, 2^3 - 2 = 6
  const TRank r = RANK({1, 2, 2, 3});
  // Tied values share the mean of the ranks they occupy. For example, the two 2s hold ranks 2 and
  // 3, so each gets 2.5.
  EXPECT_EQ(r.aRanks, (std::vector<double>{1, 2.5, 2.5, 4}));
  // nTies sums t^3 - t over each run of t equal values. The one run of two gives 8 - 2 = 6.
  EXPECT_EQ(r.nTies, 6.0);
  // R: rank(c(5, 5, 5, 7, 8, 8)) = 2 2 2 4 5.5 5.5; T = (27 - 3) + (8 - 2) = 30
  const TRank r2 = RANK({5, 5, 5, 7, 8, 8});
  EXPECT_EQ(r2.aRanks, (std::vector<double>{2, 2, 2, 4, 5.5, 5.5}));
  EXPECT_EQ(r2.nTies, 30.0);
  // An empty input gives an empty rank vector rather than failing.
  EXPECT_TRUE(RANK({}).aRanks.empty());

  std::vector<double> a = {3, 1, 2, 3, 1, 3};
  // ARRAYFREQ returns the count of each distinct value in ascending value order: 1 twice, 2 once,
  // 3 three times.
  EXPECT_EQ(ARRAYFREQ(a), (std::vector<int>{2, 1, 3}));
  // The argument is sorted in place, so a caller that still needs the original order must pass a
  // copy.
  EXPECT_EQ(a, (std::vector<double>{1, 1, 2, 3, 3, 3}));
  std::vector<double> none;
  // An empty vector yields no counts.
  EXPECT_TRUE(ARRAYFREQ(none).empty());
}

TEST(NumericHelpers, RegressionSumsOfSquares) {
  // R: y <- c(3, 5, 4, 8, 9, 12); X <- cbind(c(1, 2, 3, 4, 5, 6), c(2, 1, 4, 3, 6, 5))
  //    a <- anova(lm(y ~ X)); a$"Sum Sq" = 55.75 3.083333; sum((y - mean(y))^2) = 58.833333
  const std::vector<double> y = {3, 5, 4, 8, 9, 12};
  // Each inner vector is one observation's two predictor values. ANOVA2MR is then given 6
  // observations and 2 predictors.
  const std::vector<std::vector<double>> x = {{1, 2}, {2, 1}, {3, 4}, {4, 3}, {5, 6}, {6, 5}};
  const TAnovaMR s = ANOVA2MR(y, x, 6, 2);
  // The three sums satisfy SST = SSR + SSE. Here 55.75 + 3.083333 = 58.833333, matching R's anova
  // and the total about the mean.
  EXPECT_NEAR(s.nSST, 58.8333333333333, 1e-9);
  EXPECT_NEAR(s.nSSR, 55.75, 1e-9);
  EXPECT_NEAR(s.nSSE, 3.08333333333333, 1e-9);
  // A constant predictor: its pivot is 0, the division yields 0, and the sums stay finite.
  const std::vector<std::vector<double>> xc = {{1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}, {6, 7}};
  const TAnovaMR c = ANOVA2MR(y, xc, 6, 2);
  EXPECT_TRUE(std::isfinite(c.nSSR));
  // Even with the zero pivot, the regression and error sums must still add up to the total sum of
  // squares.
  EXPECT_NEAR(c.nSSR + c.nSSE, c.nSST, 1e-9);
}

}  // namespace
}  // namespace kv::stats
