// Two-way, repeated-measures and nested analysis of variance: sums of squares, F and P against R, the
// balanced and unbalanced paths, and the refusals.
#include <gtest/gtest.h>

#include "stats/compare/anova_designs.h"

namespace kv::stats::compare {
namespace {

// Y by row factor (M, F) and column factor (a, b, c), unequal cells, values near 1e6.
TCells Unbalanced() {
  const double o = 1000000;
  return {{{o + 1.5, o + 3.0, o + 2.5}, {o + 4.0, o + 5.5, o + 4.0, o + 6.0}, {o + 2.0, o + 3.5}},
          {{o + 2.0, o + 1.0}, {o + 3.0, o + 3.5, o + 2.5}, {o + 6.0, o + 7.5, o + 6.0}}};
}

TEST(TwoWayAnova, UnbalancedTypeTwoAgainstR) {
  const TTwoWayResult r = ANOVA2COMPUTE(Unbalanced());
  ASSERT_EQ(r.status, TStatus::Ok);
  EXPECT_FALSE(r.lBalanced);
  // R (y shifted by -1e6, which no sum of squares sees): full <- lm(y ~ A + B); m <- lm(y ~ A*B);
  // deviance(lm(y ~ B)) - deviance(full) -> 0.0198412698413; deviance(lm(y ~ A)) - deviance(full)
  // -> 23.2465277778; deviance(full) - deviance(m) -> 23.7152777778; deviance(m) -> 7.97916666667;
  // sum((y - mean(y))^2) -> 55.5588235294 (car::Anova(m, type = 2) gives the same rows)
  EXPECT_NEAR(r.row.ss, 0.0198412698413, 1e-8);
  EXPECT_NEAR(r.col.ss, 23.2465277778, 1e-8);
  EXPECT_NEAR(r.inter.ss, 23.7152777778, 1e-8);
  EXPECT_NEAR(r.error.ss, 7.97916666667, 1e-8);
  EXPECT_NEAR(r.total.ss, 55.5588235294, 1e-8);
  EXPECT_EQ(r.error.df, 11);  // N - ab
  EXPECT_NEAR(r.col.F, 23.2465277778 / 2 / (7.97916666667 / 11), 1e-8);
  // R: pf(F, 2, 11, lower.tail = FALSE) -> 0.0005507441 (B), 0.0005074102 (A:B); pf(F, 1, 11, ...)
  // -> 0.8716395 (A)
  EXPECT_NEAR(r.col.nP, 0.00055, 1e-4);
  EXPECT_NEAR(r.inter.nP, 0.00051, 1e-4);
  EXPECT_NEAR(r.row.nP, 0.8716, 1e-4);
  EXPECT_FALSE(r.row.lSig);
  EXPECT_TRUE(r.col.lSig);
}

TEST(TwoWayAnova, BalancedAgainstR) {
  TCells c = {{{12, 14, 11, 13}, {15, 17, 16, 18}, {10, 11, 12, 10}},
              {{14, 16, 15, 15}, {20, 19, 21, 22}, {13, 12, 14, 12}}};
  const TTwoWayResult r = ANOVA2COMPUTE(c);
  ASSERT_EQ(r.status, TStatus::Ok);
  EXPECT_TRUE(r.lBalanced);
  // R: summary(aov(y ~ A*B)) -> A 1 48.1666666667, B 2 192.333333333, A:B 2 4.33333333333,
  // Residuals 18 22.5; F 38.53333 / 76.93333 / 1.73333; P 7.3886e-06 / 1.5161e-09 / 0.20491
  EXPECT_NEAR(r.row.ss, 48.1666666667, 1e-9);
  EXPECT_NEAR(r.col.ss, 192.333333333, 1e-8);
  EXPECT_NEAR(r.inter.ss, 4.33333333333, 1e-9);
  EXPECT_NEAR(r.error.ss, 22.5, 1e-9);
  EXPECT_NEAR(r.treat.ss, 48.1666666667 + 192.333333333 + 4.33333333333, 1e-8);
  EXPECT_EQ(r.error.df, 18);
  EXPECT_NEAR(r.row.F, 38.53333, 1e-5);
  EXPECT_NEAR(r.inter.F, 1.73333, 1e-5);
  EXPECT_NEAR(r.inter.nP, 0.2049, 1e-4);
  EXPECT_EQ(r.cells[1][1].mean, 20.5);
  // One more value in one cell sends the design to the regression path.
  c[0][0].push_back(13);
  EXPECT_FALSE(ANOVA2COMPUTE(c).lBalanced);
}

TEST(TwoWayAnova, Refusals) {
  struct Case {
    const char* what;
    TCells cells;
    TStatus status;
  };
  const std::vector<Case> cases = {
      {"two values", {{{1}, {2}}}, TStatus::TooSmall},
      {"a cell of one value", {{{1, 2}, {3}}, {{4, 5}, {6, 7}}}, TStatus::TooSmall},
      {"an empty cell", {{{1, 2}, {}}, {{4, 5}, {6, 7}}}, TStatus::TooSmall},
      {"one value per cell", {{{1}, {3}}, {{4}, {6}}}, TStatus::TooSmall},
      {"constant cells", {{{1, 1}, {3, 3}}, {{4, 4}, {6, 6}}}, TStatus::TooSmall},
      {"too many", {{std::vector<double>(2050, 1.0), std::vector<double>(2050, 2.0)}}, TStatus::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ANOVA2COMPUTE(c.cells).status, c.status);
  }
}

TEST(RepeatedAnova, OneWayAgainstR) {
  const std::vector<std::vector<double>> x = {{5, 7, 6}, {4, 6, 6}, {6, 8, 9}, {5, 5, 7}, {7, 9, 8}, {3, 5, 6}};
  const TRepeatedResult r = RANOVA1COMPUTE(x, 3);
  ASSERT_EQ(r.status, TStatus::Ok);
  // R: summary(aov(y ~ treat + Error(subj/treat))) -> subj 5 26.4444444444444; treat 2 13.7777777777778,
  // Residuals 10 4.88888888888889, F 14.09091, p 0.0012323
  EXPECT_NEAR(r.subjects.ss, 26.4444444444444, 1e-9);
  EXPECT_NEAR(r.treat.ss, 13.7777777777778, 1e-9);
  EXPECT_NEAR(r.residual.ss, 4.88888888888889, 1e-9);
  EXPECT_EQ(r.residual.df, 10);
  EXPECT_EQ(r.within.df, 12);
  EXPECT_EQ(r.total.df, 17);
  EXPECT_NEAR(r.treat.F, 14.09091, 1e-5);
  EXPECT_NEAR(r.treat.nP, 0.0012, 1e-4);
  ASSERT_TRUE(r.lCompare);
  // R: t.test(X[,i], X[,j], paired = TRUE); min(1, round(p, 4) * 3): (2,1) t = 5 -> 0.0123,
  // (3,1) t = 5.477 -> 0.0084, (3,2) t = 0.674 -> 1. Variable 2 has the smaller mean than 3 in the last
  // pair, so its t is negative: the size of t decides, not its sign.
  EXPECT_NEAR(r.aPairP[1][0], 0.0123, 1e-12);
  EXPECT_NEAR(r.aPairP[2][0], 0.0084, 1e-12);
  EXPECT_EQ(r.aPairP[2][1], 1.0);
  EXPECT_EQ(RANOVA1COMPUTE({{1, 2, 3}}, 3).status, TStatus::TooSmall);
}

// Group 1 three records, group 2 four, three variables each.
const std::vector<std::vector<std::vector<double>>> kTwoGroups = {
    {{3, 5, 6}, {4, 6, 6}, {2, 5, 7}}, {{5, 6, 9}, {6, 8, 9}, {4, 7, 8}, {5, 7, 10}}};

TEST(RepeatedAnova, TwoWaySubjectsInGroupsAgainstR) {
  const TRepeated2Result r = RANOVA2COMPUTE(kTwoGroups, 3, 1);
  ASSERT_EQ(r.status, TStatus::Ok);
  // R: summary(aov(y ~ A*B + Error(subj/B))) -> subj stratum: A 1 22.92063492063493, Residuals 5
  // 4.22222222222222; subj:B stratum: B 2 48.666666666666657, A:B 2 0.888888888888886, Residuals 10
  // 5.111111111111112; F A 27.14286 (p 0.0034387), B 47.60870, A:B 0.86957 (p 0.44856)
  EXPECT_NEAR(r.A.ss, 22.92063492063493, 1e-9);
  EXPECT_NEAR(r.subjects.ss, 4.22222222222222, 1e-9);
  EXPECT_NEAR(r.B.ss, 48.666666666666657, 1e-9);
  EXPECT_NEAR(r.inter.ss, 0.888888888888886, 1e-9);
  EXPECT_NEAR(r.error.ss, 5.111111111111112, 1e-9);
  EXPECT_EQ(r.subjects.df, 5);
  EXPECT_EQ(r.error.df, 10);
  EXPECT_EQ(r.total.df, 20);
  EXPECT_NEAR(r.A.F, 27.14286, 1e-5);
  EXPECT_NEAR(r.A.nP, 0.0034, 1e-4);
  EXPECT_NEAR(r.inter.nP, 0.4486, 1e-4);
  // Layout 2 pairs the records by position, so the groups must be of one size.
  EXPECT_EQ(RANOVA2COMPUTE(kTwoGroups, 3, 2).status, TStatus::UnequalSubjects);
}

TEST(RepeatedAnova, TwoWayBothWithinAgainstR) {
  const TRepeated2Result r =
      RANOVA2COMPUTE({{{3, 5, 6}, {4, 6, 6}, {2, 5, 7}}, {{5, 6, 9}, {6, 8, 9}, {4, 7, 8}}}, 3, 2);
  ASSERT_EQ(r.status, TStatus::Ok);
  // R: anova(lm(y ~ p + A*B)) with p the position in the group -> p 2 3.44444444444444, A 1 18, B 2
  // 37.4444444444444, A:B 2 0.333333333333334, Residuals 10 4.55555555555556; F A 39.51220, B 41.09756,
  // A:B 0.36585 (p 0.702515)
  EXPECT_NEAR(r.subjects.ss, 3.44444444444444, 1e-9);
  EXPECT_NEAR(r.A.ss, 18, 1e-9);
  EXPECT_NEAR(r.B.ss, 37.4444444444444, 1e-9);
  EXPECT_NEAR(r.inter.ss, 0.333333333333334, 1e-9);
  EXPECT_NEAR(r.error.ss, 4.55555555555556, 1e-9);
  EXPECT_EQ(r.error.df, 10);
  EXPECT_EQ(r.total.df, 17);
  EXPECT_NEAR(r.A.F, 39.51220, 1e-5);
  EXPECT_NEAR(r.inter.nP, 0.7025, 1e-4);
}

// Three variables whose means lie 1e8 apart and six records of small spread: every sum of squares of an
// effect is near 1e17, and an error taken as the total less those sums keeps none of its digits. The
// variables' offsets cancel in every deviation below, so R is given the small parts d alone:
//   d <- c(.25,1.5,3.75,2,.5,1.25, 2.5,.75,1,4.25,3.5,0, 1.75,.25,2.25,3,.5,1.5)
//   v <- rep(1:3, each = 6); s <- rep(1:6, 3); gr <- ifelse(s <= 3, 1, 2); p <- (s - 1) %% 3 + 1
std::vector<std::vector<double>> LargeEffectRows() {
  const double offset[] = {2e6, 1.5e8, -9e7};
  const double d[3][6] = {{.25, 1.5, 3.75, 2, .5, 1.25}, {2.5, .75, 1, 4.25, 3.5, 0}, {1.75, .25, 2.25, 3, .5, 1.5}};
  std::vector<std::vector<double>> rows(6, std::vector<double>(3));
  for (int r = 0; r < 6; ++r) {
    for (int j = 0; j < 3; ++j) rows[r][j] = offset[j] + d[j][r];
  }
  return rows;
}

TEST(LargeEffects, ErrorsKeepTheirDigits) {
  const auto rows = LargeEffectRows();
  const std::vector<std::vector<std::vector<double>>> groups = {{rows[0], rows[1], rows[2]}, {rows[3], rows[4], rows[5]}};
  TCells cells(2, std::vector<std::vector<double>>(3));  // rows: the two groups; columns: the variables
  for (int r = 0; r < 6; ++r) {
    for (int j = 0; j < 3; ++j) cells[r / 3][j].push_back(rows[r][j]);
  }
  TCells unbalanced = cells;
  unbalanced[0][0].push_back(2e6 + 2.75);
  const TRepeatedResult one = RANOVA1COMPUTE(rows, 3);
  const TRepeated2Result nested = RANOVA2COMPUTE(groups, 3, 1), within = RANOVA2COMPUTE(groups, 3, 2);
  const TTwoWayResult balanced = ANOVA2COMPUTE(cells), other = ANOVA2COMPUTE(unbalanced);
  struct Case {
    const char* what;
    double value, expected;
  } cases[] = {
      // R: sum((d - ave(d, v) - ave(d, s) + mean(d))^2) -> 16.20138888889
      {"one-way repeated residual", one.residual.ss, 16.20138888889},
      // R: sum((d - ave(d, s) - ave(d, gr, v) + ave(d, gr))^2) -> 13.90277777778
      {"subjects in groups: error", nested.error.ss, 13.90277777778},
      // R: sum((d - ave(d, p) - ave(d, gr, v) + mean(d))^2) -> 20.99305555556
      {"both within subjects: error", within.error.ss, 20.99305555556},
      // R: sum((ave(d, gr, v) - ave(d, gr) - ave(d, v) + mean(d))^2) -> 2.298611111111
      {"balanced two-way: interaction", balanced.inter.ss, 2.298611111111},
      // One more value, 2e6 + 2.75, in the first cell; the column offsets lie in the span of the column
      // indicators, so: du <- c(d, 2.75); A <- factor(c(gr, 1)); B <- factor(c(v, 1))
      // R: deviance(lm(du ~ B)) - deviance(lm(du ~ A + B)) -> 0.113704004329
      {"unbalanced two-way: rows", other.row.ss, 0.113704004329},
      // R: deviance(lm(du ~ A + B)) - deviance(lm(du ~ A * B)) -> 3.153409090909
      {"unbalanced two-way: interaction", other.inter.ss, 3.153409090909},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.value, c.expected, 5e-6) << c.what;  // the page prints 2 decimals
}

TEST(NestedAnova, SubjectsWithRepeatedVariablesAgainstR) {
  // Group 1: (5, 7, -), (4, 6, 6), (6, -, 9); group 2: (5, 5, 7), (7, 9, 8), (3, 5, 6), (8, -, -), and a
  // record with no value at all, which is no subject.
  using R = std::vector<std::pair<int, double>>;
  const TNestedResult r = NANOVACOMPUTE(
      {{R{{0, 5}, {1, 7}}, R{{0, 4}, {1, 6}, {2, 6}}, R{{0, 6}, {2, 9}}},
       {R{{0, 5}, {1, 5}, {2, 7}}, R{{0, 7}, {1, 9}, {2, 8}}, R{{0, 3}, {1, 5}, {2, 6}}, R{{0, 8}}, R{}}},
      3);
  ASSERT_EQ(r.status, TStatus::Ok);
  // R: anova(lm(y ~ grp/subj)) -> grp 1 0.101680672268907, grp:subj 5 26.457142857142856, Residuals 10
  // 18.5; F groups against subjects 0.01921610977 (p 0.895158801995), subjects 2.86023 (p 0.073936)
  EXPECT_NEAR(r.groups.ss, 0.101680672268907, 1e-9);
  EXPECT_NEAR(r.subgroups.ss, 26.457142857142856, 1e-9);
  EXPECT_NEAR(r.error.ss, 18.5, 1e-9);
  EXPECT_EQ(r.subgroups.df, 5);
  EXPECT_EQ(r.error.df, 10);
  EXPECT_NEAR(r.groups.F, 0.01921610977, 1e-9);
  EXPECT_NEAR(r.groups.nP, 0.8952, 1e-4);
  EXPECT_NEAR(r.subgroups.nP, 0.0739, 1e-4);
}

TEST(NestedAnova, SubgroupsInGroupsAgainstR) {
  const TNestedResult r = NANOVA2COMPUTE({{{10, 12, 11}, {14, 15}, {9, 8, 10, 9}, {}},
                                          {{20, 22}, {19, 18, 21}, {}, {25, 24, 26, 23}}});
  ASSERT_EQ(r.status, TStatus::Ok);
  // R: anova(lm(yy ~ A/B)) -> A 1 555.5555555555554, A:B 4 88.7222222222222, Residuals 12
  // 16.1666666666666; F groups against subgroups 25.0469630557 (p 0.0074656088069), subgroups 16.46392
  EXPECT_NEAR(r.groups.ss, 555.5555555555554, 1e-8);
  EXPECT_NEAR(r.subgroups.ss, 88.7222222222222, 1e-9);
  EXPECT_NEAR(r.error.ss, 16.1666666666666, 1e-9);
  EXPECT_EQ(r.subgroups.df, 4);
  EXPECT_EQ(r.error.df, 12);
  EXPECT_NEAR(r.groups.F, 25.0469630557, 1e-9);
  EXPECT_NEAR(r.groups.nP, 0.0075, 1e-4);
  EXPECT_NEAR(r.subgroups.F, 16.46392, 1e-5);
  // Every subgroup a single value leaves no error df.
  EXPECT_EQ(NANOVA2COMPUTE({{{1}, {2}}, {{3}, {4}}}).status, TStatus::TooSmall);
}

}  // namespace
}  // namespace kv::stats::compare
