// Multivariate analysis of variance, Box's M and the analysis of covariance against R, each F rule of
// Wilks' lambda, and the refusals.
#include <gtest/gtest.h>

#include "stats/compare/manova.h"

namespace kv::stats::compare {
namespace {

// Four groups of three fields (R: set.seed(7); round(rnorm(...), 1), as printed).
const std::vector<TRows> kGroups = {
    {{14.6, 22.2, 8.4}, {7.6, 19.6, 5.5}, {8.6, 20.5, 7.8}, {9.2, 26.6, 5.7}, {8.1, 21.1, 3.7}, {8.1, 28.2, 4.5}},
    {{11.0, 22.6, 5.7}, {13.0, 24.3, 5.4}, {12.7, 23.8, 4.9}, {12.4, 19.1, 4.7}, {13.6, 21.2, 7.0}, {8.2, 19.4, 3.8},
     {13.5, 24.2, 5.3}},
    {{9.6, 17.8, 7.4}, {11.4, 17.8, 5.6}, {7.6, 23.1, 6.0}, {8.4, 20.8, 6.6}, {6.4, 19.3, 8.6}},
    {{13.4, 25.6, 5.6}, {13.0, 26.1, 3.6}, {8.9, 25.0, 4.1}, {12.6, 27.3, 3.7}, {12.3, 26.3, 2.5}, {10.2, 27.5, 3.0},
     {12.2, 27.8, 3.7}, {12.3, 26.1, 4.2}}};

// The first g groups, each row cut to its first p fields.
std::vector<TRows> Take(int g, int p) {
  std::vector<TRows> out;
  for (int i = 0; i < g; ++i) {
    TRows rows;
    for (const auto& r : kGroups[i]) rows.emplace_back(r.begin(), r.begin() + p);
    out.push_back(rows);
  }
  return out;
}

TEST(Manova, EachFRuleAgainstR) {
  // R: summary(manova(y ~ g), test = "Wilks")$stats (p = 1: anova(lm(y ~ g)), lambda = SSW / SST).
  struct Case {
    int p, g;
    double L, F, df1, df2, P;
  };
  const std::vector<Case> cases = {
      {1, 2, 0.706189058793, 4.57656531639, 1, 11, 0.0556738601414},
      {1, 4, 0.614113169345, 4.60800533093, 3, 22, 0.0119657296435},
      {2, 3, 0.510492321573, 2.79723291601, 4, 28, 0.045149101707},
      {2, 4, 0.294981966142, 5.88843860283, 6, 42, 0.000159339532978},
      {3, 2, 0.36218833318, 5.28298353418, 3, 9, 0.0224569208384},
      {3, 3, 0.352305506049, 2.96733101942, 6, 26, 0.0241936028645},
      {3, 4, 0.183999098898, 5.45131306327, 9, 48.8253505262, 3.63450458374e-05},  // Rao, df2 unrounded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "p " << c.p << " g " << c.g);
    const TManovaResult r = MANOVACOMPUTE(Take(c.g, c.p), c.p);
    ASSERT_EQ(r.status, TStatus::Ok);
    EXPECT_NEAR(r.nLambda, c.L, 1e-11);
    EXPECT_NEAR(r.F, c.F, 1e-9);
    EXPECT_EQ(r.df1, c.df1);
    EXPECT_NEAR(r.df2, c.df2, 1e-9);
    EXPECT_NEAR(r.nP, c.P, 1e-4);
    EXPECT_EQ(r.lDiffer, c.P < 0.05);
  }
}

TEST(Manova, BoxMAgainstHandComputation) {
  // R: S <- lapply(G, cov); Sp <- pooled; M <- (N-g)*log(det(Sp)) - sum((n-1)*log(det(S_g))); A1, A2 as
  // Box (1949); A2 > A1^2: F = M (1 - A1 - df1/df2) / df1; otherwise F = df2 M / (df1 (b - M)) with
  // b = df2 / (1 - A1 + 2/df2); P = pf(F, round(df1), round(df2), lower.tail = FALSE).
  struct Case {
    int p;
    double M, F, df1, df2, P;
  };
  const std::vector<Case> cases = {
      {3, 38.9723780652, 1.57550942761, 18, 1244, 0.0587780006264},
      {2, 14.3243491099, 1.31346509367, 9, 3165, 0.224104550487},
      // One field takes the second branch; its chi-square approximation gives P 0.648 beside this 0.646.
      {1, 1.79284935696, 0.552857786587, 3, 794, 0.646336898477},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    const auto b = BOXM(Take(4, c.p));
    ASSERT_TRUE(b.has_value());
    EXPECT_NEAR(b->M, c.M, 1e-9);
    EXPECT_NEAR(b->F, c.F, 1e-9);
    EXPECT_EQ(b->df1, c.df1);
    EXPECT_EQ(b->df2, c.df2);
    EXPECT_NEAR(b->nP, c.P, 1e-4);
  }
  // A group of one record: no Box test, the multivariate test still runs.
  std::vector<TRows> one = Take(3, 2);
  one[2].resize(1);
  EXPECT_FALSE(BOXM(one).has_value());
  const TManovaResult r = MANOVACOMPUTE(one, 2);
  EXPECT_EQ(r.status, TStatus::Ok);
  EXPECT_FALSE(r.box.has_value());
}

TEST(Manova, Refusals) {
  EXPECT_EQ(MANOVACOMPUTE({{{1, 2}}, {{3, 4}}}, 2).status, TStatus::TooSmall);  // N <= g
  EXPECT_EQ(MANOVACOMPUTE({{{1, 2, 3}, {2, 3, 4}}, {{3, 4, 6}}}, 3).status, TStatus::TooSmall);  // N - g < p
  // A field that is constant everywhere leaves the total matrix singular.
  EXPECT_EQ(MANOVACOMPUTE({{{1, 5}, {2, 5}, {3, 5}}, {{4, 5}, {5, 5}, {7, 5}}}, 2).status, TStatus::NoLambda);
  EXPECT_EQ(MANOVACOMPUTE({TRows(2049, {1, 2}), TRows(2048, {2, 3})}, 2).status, TStatus::TooLarge);
}

// y1, y2 by factor 1 (p, q) and factor 2 (x, y, z), three records per cell.
std::vector<std::vector<TRows>> TwoFactor(int nB) {
  const std::vector<double> y1 = {5, 6, 7, 8, 9, 7, 4, 5, 5, 9, 10, 12, 6, 5, 8, 7, 7, 9};
  const std::vector<double> y2 = {10, 12, 11, 14, 13, 15, 9, 11, 10, 18, 17, 16, 12, 12, 13, 15, 16, 14};
  std::vector<std::vector<TRows>> cells(2, std::vector<TRows>(nB));
  for (int i = 0; i < 18; ++i) {
    const int a = i / 9, b = (i % 9) / 3;
    if (b < nB) cells[a][b].push_back({y1[i], y2[i]});
  }
  return cells;
}

// A covariate with a slope of 1e8: the adjusted sums taken as Syy less Sxy^2 / Sxx (numbers near 1e17)
// keep none of their digits. The slope lies in the span of the covariate, so R is given the rest:
//   e <- c(.5, -1.25, 2, .75, -.5, 1.5, -2.25, .25, 1, -.75); g <- rep(1:2, each = 5)
//   ge <- e + c(0, 1.5)[g]; xa <- c(1, 2, 3, 4, 5, 1.5, 2.5, 3.5, 4.5, 6)
TEST(Ancova, LargeSlopeKeepsTheAdjustedSumsDigits) {
  const double e[] = {.5, -1.25, 2, .75, -.5, 1.5, -2.25, .25, 1, -.75};
  const double xa[] = {1, 2, 3, 4, 5, 1.5, 2.5, 3.5, 4.5, 6};
  std::vector<std::vector<std::pair<double, double>>> groups(2);
  for (int i = 0; i < 10; ++i) groups[i / 5].emplace_back(xa[i], 1e8 * xa[i] + e[i] + (i < 5 ? 0 : 1.5));
  const TAncovaResult r = ANCOVACOMPUTE(groups);
  ASSERT_EQ(r.status, TStatus::Ok);
  EXPECT_NEAR(r.within.ss, 14.98468468468, 5e-6);  // R: deviance(lm(ge ~ factor(g) + xa))
  EXPECT_NEAR(r.total.ss, 18.40557359307, 5e-6);   // R: deviance(lm(ge ~ xa))
}

TEST(Manova2, BalancedChiSquareAgainstR) {
  const TManova2Result r = MANOVA2COMPUTE(TwoFactor(3), 2);
  ASSERT_EQ(r.status, TStatus::Ok);
  EXPECT_TRUE(r.lBalanced);
  EXPECT_FALSE(r.lExactF);
  // R: summary(manova(Y ~ A*B), test = "Wilks") -> A 0.134392545693, B 0.356153541749, A:B 0.102396067991;
  // chi = -(nu - (p + 1 - q)/2) log(L) with nu = 12 -> 22.0768934762 / 11.8725234567 / 26.2074301049,
  // P = pchisq(chi, q p, lower.tail = FALSE) -> 1.6e-05 / 0.0183248218155 / 2.9e-05
  EXPECT_NEAR(r.A.nLambda, 0.134392545693, 1e-11);
  EXPECT_NEAR(r.B.nLambda, 0.356153541749, 1e-11);
  EXPECT_NEAR(r.AB.nLambda, 0.102396067991, 1e-11);
  EXPECT_NEAR(r.A.nStat, 22.0768934762, 1e-9);
  EXPECT_NEAR(r.B.nStat, 11.8725234567, 1e-9);
  EXPECT_NEAR(r.AB.nStat, 26.2074301049, 1e-9);
  EXPECT_EQ(r.B.df1, 4);
  EXPECT_NEAR(r.B.nP, 0.0183, 1e-4);
  EXPECT_TRUE(r.B.lSig);
}

TEST(Manova2, TwoByTwoExactFAgainstR) {
  const TManova2Result r = MANOVA2COMPUTE(TwoFactor(2), 2);
  ASSERT_EQ(r.status, TStatus::Ok);
  EXPECT_TRUE(r.lExactF);
  // R: summary(manova(Y ~ A*B), test = "Wilks") on the x and y cells -> lambda 0.24032 / 0.58398133748056 /
  // 0.08243688254665, F 11.06391478029299 / 2.49334221038618 / 38.95672436751013 on (2, 7), P 0.0068 /
  // 0.1522 / 0.00016
  EXPECT_NEAR(r.A.nLambda, 0.24032, 1e-12);
  EXPECT_NEAR(r.A.nStat, 11.06391478029299, 1e-9);
  EXPECT_NEAR(r.B.nStat, 2.49334221038618, 1e-9);
  EXPECT_NEAR(r.AB.nStat, 38.95672436751013, 1e-9);
  EXPECT_EQ(r.A.df1, 2);
  EXPECT_EQ(r.A.df2, 7);
  EXPECT_NEAR(r.A.nP, 0.0068, 1e-4);
  EXPECT_NEAR(r.B.nP, 0.1522, 1e-4);
  EXPECT_FALSE(r.B.lSig);
}

TEST(Manova2, UnbalancedAndRefusals) {
  auto cells = TwoFactor(3);
  cells[0][0].push_back({6, 11});
  const TManova2Result r = MANOVA2COMPUTE(cells, 2);
  ASSERT_EQ(r.status, TStatus::Ok);
  EXPECT_FALSE(r.lBalanced);
  EXPECT_GT(r.A.nLambda, 0);
  EXPECT_EQ(r.A.nStat, 0);  // only the lambdas
  auto empty = TwoFactor(3);
  empty[1][2].clear();
  EXPECT_EQ(MANOVA2COMPUTE(empty, 2).status, TStatus::TooSmall);
  // One record per cell leaves no error df.
  std::vector<std::vector<TRows>> single = {{{{1, 2}}, {{2, 3}}}, {{{3, 5}}, {{4, 4}}}};
  EXPECT_EQ(MANOVA2COMPUTE(single, 2).status, TStatus::TooSmall);
}

TEST(Ancova, AgainstR) {
  const std::vector<std::vector<std::pair<double, double>>> g = {
      {{3.1, 10.2}, {4.0, 12.5}, {2.5, 9.1}, {5.2, 14.0}},
      {{3.8, 13.1}, {4.4, 14.8}, {5.0, 15.9}, {2.9, 11.2}, {4.1, 13.9}},
      {{2.2, 8.0}, {3.3, 10.1}, {4.6, 12.2}}};
  const TAncovaResult r = ANCOVACOMPUTE(g);
  ASSERT_EQ(r.status, TStatus::Ok);
  // R: anova(lm(y ~ x + g)) -> g 2 11.237114420966 (adjusted among), Residuals 8 0.836811696567;
  // F 53.7139452857, P 2.30736824681e-05
  EXPECT_NEAR(r.among.ss, 11.237114420966, 1e-9);
  EXPECT_NEAR(r.within.ss, 0.836811696567, 1e-9);
  EXPECT_EQ(r.among.df, 2);
  EXPECT_EQ(r.within.df, 8);
  EXPECT_EQ(r.total.df, 10);
  EXPECT_NEAR(r.among.F, 53.7139452857, 1e-8);
  EXPECT_NEAR(r.among.nP, 0.0000, 1e-4);
  EXPECT_TRUE(r.among.lSig);
  // An empty listed group adds no degree of freedom.
  auto withEmpty = g;
  withEmpty.push_back({});
  const TAncovaResult e = ANCOVACOMPUTE(withEmpty);
  EXPECT_EQ(e.among.df, 2);
  EXPECT_NEAR(e.among.F, 53.7139452857, 1e-8);
}

TEST(Ancova, Refusals) {
  // A first group of one record is refused; a first group of two passes that check.
  EXPECT_EQ(ANCOVACOMPUTE({{{1, 2}}, {{2, 3}, {3, 5}, {4, 4}}, {{5, 6}, {6, 8}}}).status, TStatus::TooSmall);
  EXPECT_EQ(ANCOVACOMPUTE({{{1, 2}, {2, 2.5}}, {{2, 3}, {3, 5}, {4, 4}}, {{5, 6}, {6, 8}}}).status, TStatus::Ok);
  EXPECT_EQ(ANCOVACOMPUTE({{}, {{2, 3}}}).status, TStatus::NoRecord);
  // A constant covariate gives no slope.
  EXPECT_EQ(ANCOVACOMPUTE({{{1, 2}, {1, 3}}, {{1, 3}, {1, 5}}}).status, TStatus::TooSmall);
}

}  // namespace
}  // namespace kv::stats::compare
