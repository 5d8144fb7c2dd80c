// The kit's shared tests against R: sums of a sample, Levene, Bartlett, Welch, the paired t, Scheffe and
// Bonferroni. P values are printed with 4 decimals, which is how the kit's distributions answer them, so
// they are checked to the printed digits (Bonferroni's is the rounded P times the number of pairs).
// The Shapiro-Wilk test goes through kvmulti and is checked in tests/stats/compare/normality_test.cpp.
#include <gtest/gtest.h>

#include <cmath>

#include "stats/core/shared_tests.h"

namespace kv::stats {
namespace {

// R: a <- c(12.1, 14.3, 11.8, 15.2, 13.4, 12.9, 14.3, 16.1, 13.0, 12.2);
//    b <- c(10.4, 12.5, 11.9, 13.1, 12.0, 10.8, 11.5, 12.5, 13.3);
//    w <- c(15.2, 16.8, 14.9, 17.1, 16.0, 15.5, 16.6, 19.3); y <- c(a, b, w);
//    g <- factor(rep(c("a", "b", "w"), c(10, 9, 8)))
const std::vector<double> kA{12.1, 14.3, 11.8, 15.2, 13.4, 12.9, 14.3, 16.1, 13.0, 12.2};
const std::vector<double> kB{10.4, 12.5, 11.9, 13.1, 12.0, 10.8, 11.5, 12.5, 13.3};
const std::vector<double> kW{15.2, 16.8, 14.9, 17.1, 16.0, 15.5, 16.6, 19.3};
constexpr double kP = 5e-5;  // half a unit of the printed 4th decimal

TEST(SharedTests, MomentsKeepTheSpreadOfLargeValues) {
  // R: x <- c(1000000.5, 1000100.25, 999900.75, 1000050, 999950); mean(x) = 1000000.3, sd(x) = 78.899343
  const TMoments m = MOMENTS({1000000.5, 1000100.25, 999900.75, 1000050, 999950});
  EXPECT_DOUBLE_EQ(m.mean, 1000000.3);
  EXPECT_NEAR(m.sd, 78.899343, 1e-6);
  EXPECT_NEAR(m.se, 78.899343 / std::sqrt(5.0), 1e-6);
  EXPECT_EQ(m.min, 999900.75);
  EXPECT_EQ(m.max, 1000100.25);
  // No values: zeros; one value: the variance's division by zero yields 0.
  EXPECT_EQ(MOMENTS({}).mean, 0.0);
  EXPECT_EQ(MOMENTS({4.0}).sd, 0.0);
}

TEST(SharedTests, VarianceAndMeanTestsAgainstR) {
  // R: anova(lm(abs(y - ave(y, g)) ~ g)): F = 0.74247110, p = 0.48655402
  const TLevene lev = LEVENE({kA, kB, kW});
  EXPECT_NEAR(lev.nF, 0.74247110, 1e-7);
  EXPECT_EQ(lev.nDF1, 2);
  EXPECT_EQ(lev.nDF2, 24);
  EXPECT_NEAR(lev.nP, 0.48655402, kP);
  // R: bartlett.test(y, g): K2 = 1.22678460, df = 2, p = 0.54151078
  const TBartlett bar = BARTLETT({kA, kB, kW});
  EXPECT_NEAR(bar.nChi, 1.22678460, 1e-7);
  EXPECT_EQ(bar.nDF, 2);
  EXPECT_NEAR(bar.nP, 0.54151078, kP);
  // R: oneway.test(y ~ g, var.equal = FALSE): F = 26.70422851, df2 = 15.144907;
  //    pf(26.70422851, 2, 15, lower.tail = FALSE) = 0.00001141 (P on the rounded df2)
  const TWelch wel = WELCHANOVA({kA, kB, kW});
  EXPECT_NEAR(wel.nF, 26.70422851, 1e-7);
  EXPECT_NEAR(wel.nDF2, 15.144907, 1e-6);
  EXPECT_NEAR(wel.nP, 0.00001141, kP);
  // Two groups: Levene's F is the square of the t of the absolute deviations, on (1, N - 2) df.
  // R: anova(lm(abs(y2 - ave(y2, g2)) ~ g2)) with y2 <- c(a, b): F = 1.783578, p = 0.199318
  const TLevene two = LEVENE({kA, kB});
  EXPECT_NEAR(two.nF, 1.783578, 1e-6);
  EXPECT_EQ(two.nDF2, 17);
  EXPECT_NEAR(two.nP, 0.199318, kP);
}

TEST(SharedTests, TwoSampleTAgainstR) {
  // R: a <- c(12.1, 14.3, 11.8, 15.2, 13.9, 12.7); b <- c(10.2, 11.5, 9.8, 12.9, 10.1, 11.7, 10.6, 9.9)
  //    t.test(a, b, var.equal = TRUE): t = 3.836519730607, df = 12, stderr = 0.650546200355
  //    t.test(a, b): t = 3.718824847458, df = 9.539800246198 (printed rounded: 10), stderr = 0.671134951419
  const TMoments a = MOMENTS({12.1, 14.3, 11.8, 15.2, 13.9, 12.7});
  const TMoments b = MOMENTS({10.2, 11.5, 9.8, 12.9, 10.1, 11.7, 10.6, 9.9});
  struct {
    bool welch;
    double t, df, se;
  } const cases[] = {{false, 3.836519730607, 12, 0.650546200355}, {true, 3.718824847458, 10, 0.671134951419}};
  for (const auto& c : cases) {
    const TTwoSampleT r = TWOSAMPLET(a, b, c.welch);
    EXPECT_NEAR(r.nT, c.t, 1e-10) << c.welch;
    EXPECT_EQ(r.nDF, c.df) << c.welch;
    EXPECT_NEAR(r.nSE, c.se, 1e-10) << c.welch;
  }
}

TEST(SharedTests, PairedTAgainstR) {
  // R: p2 <- c(11.0, 14.9, 11.1, 13.9, 13.6, 12.0, 12.2, 15.0, 13.7, 10.6); t.test(a, p2, paired = TRUE):
  //    t = 2.45757351
  const std::vector<double> p2{11.0, 14.9, 11.1, 13.9, 13.6, 12.0, 12.2, 15.0, 13.7, 10.6};
  std::vector<std::pair<double, double>> pairs;
  for (std::size_t i = 0; i < kA.size(); ++i) pairs.emplace_back(kA[i], p2[i]);
  ASSERT_TRUE(PAIREDT(pairs).has_value());
  EXPECT_NEAR(*PAIREDT(pairs), 2.45757351, 1e-7);
  EXPECT_FALSE(PAIREDT({{1.0, 2.0}}).has_value());
}

TEST(SharedTests, PairwiseComparisonsAgainstR) {
  // R: fit <- anova(lm(y ~ g)): MSE = 1.64566667 on 24 df, F = 25.780028; qf(.95, 2, 24) = 3.40;
  //    m <- tapply(y, g, mean); n <- tapply(y, g, length);
  //    Scheffe: pf((abs(m[j] - m[i]) / sqrt(MSE * (1 / n[i] + 1 / n[j])))^2 / 2, 2, 24, lower.tail = FALSE):
  //      b-a 0.05133701, w-a 0.00034517, w-b 0.00000127
  //    pairwise.t.test(y, g, p.adjust.method = "bonferroni", pool.sd = TRUE):
  //      b-a 0.04756659, w-a 0.00023075, w-b 0.00000073
  const std::vector<TMoments> g{MOMENTS(kA), MOMENTS(kB), MOMENTS(kW)};
  const double mse = 1.64566667, df = 24;
  const TPairMatrix sch = SCHEFFE(g, mse, df, 3.40);
  EXPECT_NEAR(sch[1][0].p, 0.05133701, kP);
  EXPECT_NEAR(sch[2][0].p, 0.00034517, kP);
  EXPECT_NEAR(sch[2][1].p, 0.00000127, kP);
  EXPECT_NEAR(sch[1][0].d, g[0].mean - g[1].mean, 1e-12);
  // The interval is d -+ sqrt((k - 1) F crit) SE.
  const double se10 = std::sqrt(mse * (1 / 10.0 + 1 / 9.0));
  EXPECT_NEAR(sch[1][0].hi - sch[1][0].d, std::sqrt(2 * 3.40) * se10, 1e-9);
  const TPairMatrix bon = BONFERRONI(g, mse, df);
  EXPECT_NEAR(bon[1][0].p, 0.04756659, 3 * kP);
  EXPECT_NEAR(bon[2][0].p, 0.00023075, 3 * kP);
  EXPECT_NEAR(bon[2][1].p, 0.00000073, 3 * kP);
}

}  // namespace
}  // namespace kv::stats
