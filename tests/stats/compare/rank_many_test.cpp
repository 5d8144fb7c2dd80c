// Rank tests for many samples: the statistics against R, the exact-table choices and the refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "stats/compare/rank_many.h"

namespace kv::stats::compare {
namespace {

// Four groups with ties within and between them.
const std::vector<std::vector<double>> kTied = {
    {10, 12, 12, 15, 9, 11}, {14, 15, 15, 18, 16, 13, 17}, {20, 19, 15, 22, 21}, {12, 11, 10, 14}};

TEST(KruskalWallis, TiedGroupsAgainstR) {
  const TKWResult r = KWCOMPUTE(kTied, 22, false);
  ASSERT_EQ(r.status, TStatus::Ok);
  // R: v <- unlist(x); r <- rank(v); tapply(r, g, sum) -> 35.5 97.5 95.5 24.5
  EXPECT_EQ(r.R, (std::vector<double>{35.5, 97.5, 95.5, 24.5}));
  // R: 12*sum(R^2/n)/N/(N+1)-3*(N+1) -> 15.0045031056 (uncorrected)
  EXPECT_NEAR(r.H, 15.0045031056, 1e-9);
  // R: kruskal.test(x)$statistic -> 15.1499287343, p.value 0.00169290503327
  EXPECT_NEAR(r.Hc, 15.1499287343, 1e-9);
  EXPECT_NEAR(r.nP, 0.0017, 1e-4);
  EXPECT_FALSE(r.nSmallCrit.has_value());
  EXPECT_TRUE(r.lLargeSig);
  EXPECT_TRUE(r.lDunn);
  // Dunn by hand, no tie correction: z <- abs(R[i]/n[i]-R[j]/n[j])/sqrt(N*(N+1)/12*(1/n[i]+1/n[j]));
  // min(1, round(2*pnorm(-z), 4)*6)
  EXPECT_NEAR(r.aDunnP[1][0], 0.1596, 1e-12);
  EXPECT_NEAR(r.aDunnP[2][0], 0.0048, 1e-12);
  EXPECT_EQ(r.aDunnP[2][1], 1.0);
  EXPECT_EQ(r.aDunnP[3][0], 1.0);
  EXPECT_NEAR(r.aDunnP[3][1], 0.3312, 1e-12);
  EXPECT_NEAR(r.aDunnP[3][2], 0.0174, 1e-12);
}

TEST(KruskalWallis, ThreeSmallGroupsAgainstR) {
  // R: kruskal.test(list(c(2.9,3.0,2.5,2.6,3.2), c(3.8,2.7,4.0,2.4), c(2.8,3.4,3.7,2.2,2.0)))
  //    -> chi-squared 0.7714285714, p 0.679964774
  const TKWResult r = KWCOMPUTE({{2.9, 3.0, 2.5, 2.6, 3.2}, {3.8, 2.7, 4.0, 2.4}, {2.8, 3.4, 3.7, 2.2, 2.0}}, 14, false);
  ASSERT_EQ(r.status, TStatus::Ok);
  EXPECT_NEAR(r.Hc, 0.7714285714, 1e-9);
  EXPECT_NEAR(r.nP, 0.6800, 1e-4);
  ASSERT_TRUE(r.nSmallCrit.has_value());  // sizes 4, 5, 5 in the exact table
  EXPECT_DOUBLE_EQ(*r.nSmallCrit, 5.6429);
  EXPECT_FALSE(r.lSmallSig);
  EXPECT_FALSE(r.lDunn);
}

TEST(KruskalWallis, ExactTableAndRefusals) {
  struct Case {
    std::vector<std::vector<double>> groups;
    double records;
    bool variables;
    TStatus status;
    std::optional<double> crit;
  };
  const std::vector<Case> cases = {
      {{{1, 2}, {3, 4, 5}, {6, 7, 8, 9}}, 9, false, TStatus::Ok, 5.444},        // sizes 2, 3, 4
      {{{1, 2}, {3, 4}, {5, 6, 7, 8, 9, 10, 11, 12}}, 12, false, TStatus::Ok, std::nullopt},  // 2, 2, 8
      {{{1}, {2, 3, 4}, {5, 6, 7}}, 7, false, TStatus::TooSmall, std::nullopt},  // N = 7 with a group of one
      {{{1, 2}, {3, 4}, {5, 6}}, 6, false, TStatus::TooSmall, std::nullopt},     // N <= 6
      {{{1, 2}, {}, {5, 6, 7, 8}}, 6, false, TStatus::TooSmall, std::nullopt},   // an empty group
      {{{}, {}, {}}, 0, false, TStatus::NoRecord, std::nullopt},
      {{{1}, {2}, {}}, 2, false, TStatus::TooSmall, std::nullopt},
      {{{1, 2}, {3, 4}, {5, 6, 7}}, 4097, false, TStatus::TooLarge, std::nullopt},
      {{{1, 2}, {3, 4}, {5, 6, 7}}, 1366, true, TStatus::TooLarge, std::nullopt},  // 1366 records x 3 fields
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    const TKWResult r = KWCOMPUTE(c.groups, c.records, c.variables);
    EXPECT_EQ(r.status, c.status);
    if (c.status == TStatus::Ok) {
      EXPECT_EQ(r.nSmallCrit, c.crit);
    }
  }
}

TEST(Jonckheere, AgainstHandComputation) {
  // J counts x < y and half of x = y over the pairs of groups in order; E = (N^2 - sum n^2) / 4,
  // V = (N^2 (2N + 3) - (2 sum n^3 + 3 sum n^2)) / 72, Z = (J - E) / sqrt(V); P = round(2*pnorm(-|Z|), 4) / 2.
  struct Case {
    std::vector<std::vector<double>> groups;
    double J, E, V, Z, P;
    std::optional<double> crit;
  };
  const std::vector<Case> cases = {
      {{{40, 35, 38, 43, 44, 41}, {38, 40, 47, 44, 40, 42}, {48, 40, 45, 43, 46, 44}},
       79, 54, 153, 2.02113020864, 0.02165, 75},  // JK_SCORE(6, 6, 6)
      {kTied, 114, 89.5, 289.916666667, 1.43889629064, 0.0751, std::nullopt},  // four unequal groups
      {{{5, 3, 4}, {4, 6, 7, 5}, {8, 7, 9}}, 30.5, 16.5, 27.25, 2.68191359862, 0.00365, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.J);
    const TJKResult r = JKCOMPUTE(c.groups);
    ASSERT_EQ(r.status, TStatus::Ok);
    EXPECT_EQ(r.J, c.J);
    EXPECT_EQ(r.E, c.E);
    EXPECT_NEAR(r.V, c.V, 1e-9);
    EXPECT_NEAR(r.Z, c.Z, 1e-9);
    EXPECT_NEAR(r.nP, c.P, 1e-12);
    EXPECT_EQ(r.nSmallCrit, c.crit);
  }
}

TEST(Jonckheere, SmallTablesAndRefusals) {
  // A largest group of 9 leaves the exact table.
  EXPECT_FALSE(JKCOMPUTE({{1, 2}, {3, 4, 5}, {6, 7, 8, 9, 10, 11, 12, 13, 14}}).nSmallCrit.has_value());
  // Four equal groups of 3: JK_SCORE2(4, 3).
  EXPECT_EQ(JKCOMPUTE({{1, 2, 3}, {2, 3, 4}, {3, 4, 5}, {4, 5, 6}}).nSmallCrit, 39);
  EXPECT_EQ(JKCOMPUTE({{1, 2}, {3}, {4, 5, 6}}).status, TStatus::TooSmall);     // a group of one
  EXPECT_EQ(JKCOMPUTE({{1, 2}, {3, 4}, {5}}).status, TStatus::TooSmall);        // N < 6
  EXPECT_EQ(JKCOMPUTE({{1, 2}, {}, {4, 5, 6, 7}}).status, TStatus::TooSmall);   // an empty group
}

// Eight blocks of three treatments, with ties inside blocks (5 5 3, 3 3 3, 7 7 8).
const std::vector<std::vector<double>> kBlocks = {{5, 5, 3}, {7, 6, 9}, {4, 8, 8}, {6, 7, 9},
                                                  {3, 3, 3}, {8, 9, 10}, {2, 5, 4}, {7, 7, 8}};

TEST(Friedman, TiedBlocksAgainstR) {
  const TFriedmanResult r = FRIEDMANCOMPUTE(kBlocks, 3);
  ASSERT_EQ(r.status, TStatus::Ok);
  // R: colSums(t(apply(X, 1, rank))) -> 12.0 16.5 19.5
  EXPECT_EQ(r.R, (std::vector<double>{12.0, 16.5, 19.5}));
  // R: 12*sum(Rj^2)/(n*k*(k+1))-3*n*(k+1) -> 3.5625; friedman.test(X) -> 4.56, p 0.102284206716
  EXPECT_NEAR(r.Fr, 3.5625, 1e-12);
  EXPECT_NEAR(r.Frc, 4.56, 1e-12);
  EXPECT_NEAR(r.nP, 0.1023, 1e-4);
  ASSERT_TRUE(r.nSmallCrit.has_value());  // k = 3, n = 8
  EXPECT_DOUBLE_EQ(*r.nSmallCrit, 6.25);
  EXPECT_FALSE(r.lSmallSig);
  // z <- abs(Rj[i]/n-Rj[j]/n)/sqrt(k*(k+1)/(6*n)); min(1, round(2*pnorm(-z), 4)*3)
  EXPECT_NEAR(r.aCompareP[1][0], 0.7818, 1e-12);
  EXPECT_NEAR(r.aCompareP[2][0], 0.1824, 1e-12);
  EXPECT_EQ(r.aCompareP[2][1], 1.0);
}

TEST(Friedman, SmallBlocksAndRefusals) {
  EXPECT_EQ(FRIEDMANCOMPUTE({{1, 2, 3}, {2, 3, 1}}, 3).status, TStatus::TooSmall);  // 3 fields, 2 records
  EXPECT_EQ(FRIEDMANCOMPUTE({{1, 2, 3, 4}}, 4).status, TStatus::TooSmall);
  EXPECT_EQ(FRIEDMANCOMPUTE({}, 3).status, TStatus::NoRecord);
  const TFriedmanResult three = FRIEDMANCOMPUTE({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 3);
  ASSERT_EQ(three.status, TStatus::Ok);
  EXPECT_EQ(three.nSmallCrit, 6.0);
  EXPECT_TRUE(three.lSmallSig);  // Fr = 6 >= 6.0
  // Every block all tied: the corrected statistic divides by zero and gives 0.
  EXPECT_EQ(FRIEDMANCOMPUTE({{3, 3, 3}, {4, 4, 4}, {5, 5, 5}}, 3).Frc, 0.0);
}

TEST(KendallW, TiedJudgesAgainstR) {
  const TKendallWResult r = KENDALLWCOMPUTE(kBlocks, 3);
  ASSERT_EQ(r.status, TStatus::Ok);
  // R: Ri <- rowSums(apply(X,2,rank)); S <- sum(Ri^2)-sum(Ri)^2/n -> 305; W 0.806878306878; m(n-1)W 16.9444444444
  EXPECT_NEAR(r.S, 305, 1e-9);
  EXPECT_NEAR(r.W, 0.806878306878, 1e-11);
  EXPECT_NEAR(r.chi, 16.9444444444, 1e-9);
  // R: friedman.test(t(X)) -> 17.3577235772 (= m(n-1)Wc), p 0.0152295703701
  EXPECT_NEAR(r.chic, 17.3577235772, 1e-9);
  EXPECT_NEAR(r.Wc, 0.826558265583, 1e-11);
  EXPECT_NEAR(r.nP, 0.0152, 1e-4);
  EXPECT_DOUBLE_EQ(r.nSmallCrit, 0.376);  // KDW_SCORE(3, 8)
  EXPECT_TRUE(r.lSmallSig);
  EXPECT_TRUE(r.lLargeSig);
}

TEST(KendallW, NoExactValueOutsideTheTable) {
  std::vector<std::vector<double>> eight(5, std::vector<double>(8));
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 8; ++j) eight[i][j] = (i * 3 + j * 7) % 11;
  }
  EXPECT_EQ(KENDALLWCOMPUTE(eight, 8).nSmallCrit, 0.0);  // eight judges
  std::vector<std::vector<double>> many(25, std::vector<double>(3));
  for (int i = 0; i < 25; ++i) {
    for (int j = 0; j < 3; ++j) many[i][j] = (i * 5 + j * 3) % 13;
  }
  EXPECT_EQ(KENDALLWCOMPUTE(many, 3).nSmallCrit, 0.0);  // 25 objects
}

TEST(BoxStats, QuartilesAsRType2) {
  // R: quantile(c(3,1,4,1,5,9,2,6), c(.25,.5,.75), type = 2) -> 1.5 3.5 5.5
  const TBoxStats b = BOXSTATS({3, 1, 4, 1, 5, 9, 2, 6});
  EXPECT_EQ(b.n, 8);
  EXPECT_EQ(b.nMin, 1);
  EXPECT_EQ(b.nQ1, 1.5);
  EXPECT_EQ(b.nMedian, 3.5);
  EXPECT_EQ(b.nQ3, 5.5);
  EXPECT_EQ(b.nMax, 9);
  // R: quantile(c(7,2,9,4,5), c(.25,.75), type = 2) -> 4 7
  const TBoxStats o = BOXSTATS({7, 2, 9, 4, 5});
  EXPECT_EQ(o.nQ1, 4);
  EXPECT_EQ(o.nMedian, 5);
  EXPECT_EQ(o.nQ3, 7);
}

}  // namespace
}  // namespace kv::stats::compare
