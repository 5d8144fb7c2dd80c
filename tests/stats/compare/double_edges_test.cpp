// Statistics at the edges of a double, run from the menu as a user runs them: values near 1e12 and -1e12
// with two decimals (the digits such a field holds), near 1e-9 with fifteen decimals, and of mixed signs
// near 0, each key's figures against R. A mean of values near 1e12 kept as a double is off by up to 6e-5,
// which is nothing beside the mean but moved the last printed digits of every statistic built on a
// difference of means or a deviation from one (before: One t T = -0.5121 for R's -0.5117, Two Ind
// t = 0.3437 for 0.3433, One Way's Levene F = 20.4481 for 20.4483 and Welch F = 2.7417 for 2.7427, the
// concordance r = 0.3840 for 0.3841, the skewness 0.0007 for 0.0004, the two-way ANOVA's row P = 0.3740
// for 0.3739 and the nested ANOVA's group P = 0.4489 for 0.4482).
#include "tests/stats/compare/double_edges.h"

namespace kv::stats::compare::testing {
namespace {

// R (4.2), on the values less the base, in units: val <- function(k) (as.numeric(sprintf("%.2f", base +
// k / 100)) - base) * 100, for base 1e12 (the column nR12: the doubles the field's values read as, less
// 1e12, an exact subtraction; R's own calls on the raw values lose the digits this test is about, and
// base -1e12 gives the same figures) and for base 0 (the column nR: two-decimal values near 0, which are
// also the 1e-9 edge's values less 1e-9 scaled by 1e13, the figures free of scale alike to 1e-9).
// xs <- val(hA); ys <- val(hA + hD + 50); mu <- val(2); sigma <- 30; n <- 30
//   One t:    t.test(xs, mu = mu); interval mean(xs) -/+ round(qt(.975, 29), 4) * sd(xs) / sqrt(n)
//   One z:    z <- (mean(xs) - mu) / (sigma / sqrt(n)); 2 * pnorm(-abs(z))
//   Two Ind:  Levene lev <- anova(lm(abs(v - ave(v, g)) ~ g)) of v <- c(xs, ys) (P >= 0.05: pooled,
//             t.test(xs, ys, var.equal = TRUE), else Welch's with its df rounded), the interval with the
//             printed critical round(qt(.975, df), 4); var.test's ratio, larger over smaller
//   Two Pair: t.test(xs, ys, paired = TRUE), the interval as above
//   ConCorr:  rc <- 2 Sxy / (Sxx + Syy + (n - 1) (mean(xs) - mean(ys))^2), atanh(rc), 2 * pnorm(-atanh(rc))
//   Desc-Num: mean, sd, n / ((n - 1) (n - 2)) sum((xs - m)^3) / sd^3 and the kurtosis
//             sum((xs - m)^4) / sd^4 n (n + 1) / ((n - 1) (n - 2) (n - 3)) - 3 (n - 1)^2 / ((n - 2) (n - 3))
//   Two t:    as Two Ind on val(g1) and val(g2) (Levene's P < 0.05: Welch's t on 53 df)
//   One Way 2 and Variance2 on v <- c(val(g1), val(g2), val(g3)), g their groups: anova(lm(v ~ g)),
//             Levene as above, oneway.test(v ~ g) with P on the rounded df2, bartlett.test(v, g)
//   Two Way 2 and NANOVA2 on the balanced design below, v <- val(k): anova(lm(v ~ H * G)) (rows H, columns
//             G); nested, mg <- ave(v, G), mc <- ave(v, G, H): pf((sum((mg - mean(v))^2) / 2) /
//             (sum((mc - mg)^2) / 3), 2, 3, lower = FALSE) and pf((sum((mc - mg)^2) / 3) /
//             (sum((v - mc)^2) / 54), 3, 54, lower = FALSE)
const TFigure kFigures[] = {
    {"One t", "", "Statistic: T = ", kRatio, -0.5116868596, -0.5113372025, 4},
    {"One t", "", "P Value:  P = ", kRatio, 0.6127447098, 0.6129864385, 4},
    {"One t", "", "Upper = ", kPlace, 10.29924455, 10.29919484, 2},
    {"One t", "", "Lower = ", kPlace, -11.83244768, -11.83252817, 2},
    {"One z", "", "Statistic: Z = ", kRatio, -0.505466618, -0.5051219141, 4},
    {"One z", "", "P Value:  P = ", kRatio, 0.613231139, 0.6134732105, 4},
    {"Two Ind", "", "Mean = ", kDiff, -49.50032552, -49.5, 4},
    {"Two Ind", "", "(95%): ", kDiff, -64.07634245, -64.07595087, 4},
    {"Two Ind", "(95%): ", " ~ ", kDiff, -34.92430859, -34.92404913, 4},
    {"Two Ind", "", "F test        F = ", kRatio, 1.232642404, 1.232675008, 4},
    {"Two Ind", "", "Levene test   F = ", kRatio, 0.6235289595, 0.6236116087, 4},
    {"Two Ind", "", "Student t = ", kRatio, 6.797796823, 6.79778293, 4},
    {"Two Ind", "", "P Value: P = ", kRatio, 6.401887624e-09, 6.40223093e-09, 4},
    {"Two Pair", "", "Mean = ", kDiff, -49.50032552, -49.5, 4},
    {"Two Pair", "", "(95%): ", kDiff, -51.81410405, -51.81377577, 4},
    {"Two Pair", "(95%): ", " ~ ", kDiff, -47.18654699, -47.18622423, 4},
    {"Two Pair", "", "Statistic: t = ", kRatio, 43.75443211, 43.75419667, 4},
    {"Two Pair", "", "P Value: P = ", kRatio, 4.903504647e-28, 4.904258856e-28, 4},
    {"ConCorr", "", "r = ", kRatio, 0.3841472123, 0.384148101, 4},
    {"ConCorr", "", "z = ", kRatio, 0.4049157719, 0.4049168145, 2},
    {"ConCorr", "", "P Value: P = ", kRatio, 0.6855394246, 0.6855386583, 4},
    {"Desc-Num", "", "\nMean", kPlace, -0.7666015625, -0.7666666667, 4},
    {"Desc-Num", "", "\nSD", kDiff, 29.63530967, 29.6353509, 4},
    {"Desc-Num", "", "\nSkewness", kRatio, 0.0004049070712, 0.0004230989415, 4},
    {"Desc-Num", "", "\nKurtosis", kRatio, -1.194751342, -1.194693219, 4},
    {"Two t", "", "Mean = ", kDiff, -9.472369026, -9.47254902, 4},
    {"Two t", "", "(95%): ", kDiff, -30.6447292, -30.64474097, 4},
    {"Two t", "(95%): ", " ~ ", kDiff, 11.69999115, 11.69964293, 4},
    {"Two t", "", "F test        F = ", kRatio, 3.180531921, 3.180451366, 4},
    {"Two t", "", "Levene test   F = ", kRatio, 14.6838415, 14.68283745, 4},
    {"Two t", "", "Welch t = ", kRatio, 0.8973364517, 0.8973606329, 4},
    {"Two t", "", "P Value: P = ", kRatio, 0.3735976132, 0.3735848325, 4},
    {"One Way 2", "", "P Value:  P = ", kRatio, 0.3128729556, 0.31285428, 4},
    {"One Way 2", "Levene test", "F = ", kRatio, 20.44830548, 20.44663422, 4},
    {"One Way 2", "", "Welch F ratio      : F = ", kRatio, 2.742662365, 2.742720689, 4},
    {"One Way 2", "Welch F ratio", "P = ", kRatio, 0.0732147366, 0.07321085382, 4},
    {"Variance2", "[Bartlett test]", "x²= ", kRatio, 27.90989635, 27.90822748, 4},
    {"Two Way 2", "< Comparison of Row Factors >", "P = ", kRatio, 0.3738636785, 0.3738419806, 4},
    {"Two Way 2", "< Comparison of Column Factors >", "P = ", kRatio, 0.6625935497, 0.6625185593, 4},
    {"Two Way 2", "< Interaction between Row and Column >", "P = ", kRatio, 0.8322778038, 0.8322497639, 4},
    {"NANOVA2", "< Comparison of Group Factors >", "P = ", kRatio, 0.4482000621, 0.4481564817, 4},
    {"NANOVA2", "< Comparison of Subgroup Factors >", "P = ", kRatio, 0.7600695713, 0.7600359948, 4},
    {"Variance2", "[Levene test]", "F = ", kRatio, 20.44830548, 20.44663422, 4},
};

class DoubleEdgesTest : public DoubleEdgesFixture {
 protected:
  // Pairs: X = base + hA units, Y = base + (hA + hD + 50) units, 30 records.
  // R: hA <- sc(30, 37, 11, 101); hD <- sc(30, 13, 3, 21)
  void PairsTable(const TEdge& e) {
    const std::string f = std::to_string(e.nLen) + ":" + std::to_string(e.nDec);
    std::vector<std::vector<std::string>> rows;
    for (long i = 0; i < 30; ++i) {
      const long a = Scrambled(i, 37, 11, 101), d = Scrambled(i, 13, 3, 21);
      rows.push_back({Figure(e, a), Figure(e, a + d + 50)});
    }
    Table("X:N:" + f + ",Y:N:" + f, rows);
  }
  // Groups: V by G, 가 30 values, 나 34 and 다 26.
  // R: g1 <- sc(30, 37, 11, 101); g2 <- 2 * sc(34, 53, 7, 89) + 9; g3 <- sc(26, 29, 5, 61) + 15
  void GroupsTable(const TEdge& e) {
    const std::string f = std::to_string(e.nLen) + ":" + std::to_string(e.nDec);
    std::vector<std::vector<std::string>> rows;
    for (long i = 0; i < 30; ++i) rows.push_back({Figure(e, Scrambled(i, 37, 11, 101)), "가"});
    for (long i = 0; i < 34; ++i) rows.push_back({Figure(e, 2 * Scrambled(i, 53, 7, 89) + 9), "나"});
    for (long i = 0; i < 26; ++i) rows.push_back({Figure(e, Scrambled(i, 29, 5, 61) + 15), "다"});
    Table("V:N:" + f + ",G:C:4", rows);
  }
  // A balanced design of 60 records: V by G (가, 나, 다, 20 each) and H (p, q, 10 each within a group).
  // R: i <- 0:59; gi <- i %/% 20; hi <- (i %/% 10) %% 2; k <- sc(60, 37, 11, 101) + c(0, 9, -7)[gi + 1] + 4 * hi
  //    G <- factor(c("가", "나", "다")[gi + 1]); H <- factor(c("p", "q")[hi + 1])
  void DesignTable(const TEdge& e) {
    const std::string f = std::to_string(e.nLen) + ":" + std::to_string(e.nDec);
    const long effect[] = {0, 9, -7};
    const char* group[] = {"가", "나", "다"};
    std::vector<std::vector<std::string>> rows;
    for (long i = 0; i < 60; ++i) {
      const long g = i / 20, h = (i / 10) % 2;
      rows.push_back({Figure(e, Scrambled(i, 37, 11, 101) + effect[g] + 4 * h), group[g], h ? "q" : "p"});
    }
    Table("V:N:" + f + ",G:C:4,H:C:1", rows);
  }
};

TEST_F(DoubleEdgesTest, EveryKeysFiguresAgainstR) {
  kv::common::SYS_MIS = -9;  // 0 is a value of the mixed signs
  enum { kPairs, kGroups, kDesign };
  const struct {
    const char* cKey;
    int nTable;
    std::vector<std::string> aVars;
  } keys[] = {{"One t", kPairs, {"X"}},          {"One z", kPairs, {"X"}},           {"Two Ind", kPairs, {"X", "Y"}},
              {"Two Pair", kPairs, {"X", "Y"}},   {"ConCorr", kPairs, {"X", "Y"}},    {"Desc-Num", kPairs, {"X"}},
              {"Two t", kGroups, {"V", "G"}},     {"One Way 2", kGroups, {"V", "G"}}, {"Variance2", kGroups, {"V", "G"}},
              {"Two Way 2", kDesign, {"V", "G", "H"}}, {"NANOVA2", kDesign, {"V", "G", "H"}}};
  for (const TEdge& e : kEdges) {
    SCOPED_TRACE(e.cName);
    for (const auto& k : keys) {
      SCOPED_TRACE(k.cKey);
      if (k.nTable == kPairs) PairsTable(e);
      else if (k.nTable == kGroups) GroupsTable(e);
      else DesignTable(e);
      // The hypothesised mean 2 units above the base, the known S.D. 30 units.
      const std::string cKey = k.cKey;
      const std::string answer = cKey == "One t"     ? Figure(e, 2)
                                 : cKey == "One z"   ? Figure(e, 2) + " " + Figure({"", 0, e.nUnit, e.nDec, 0, false}, 30)
                                 : cKey == "Two t"   ? "가 나"
                                 : k.nTable == kGroups ? "가 나 다"
                                                       : "";
      ExpectFigures(e, cKey, Run(cKey, k.aVars, answer), kFigures);
    }
  }
}

}  // namespace
}  // namespace kv::stats::compare::testing
