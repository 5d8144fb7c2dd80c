// The computations of the frequency, normality, outlier, goodness-of-fit, symmetry, runs, Mantel-Haenszel
// and dependent-correlation procedures, against R (the call that gave each reference is beside it).
// Statistics are compared to 1e-9, P values to the 4 decimals the pages print.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "stats/descriptive/fit.h"
#include "stats/descriptive/freq.h"
#include "stats/descriptive/normality.h"
#include "stats/descriptive/stratified.h"

namespace kv::stats::descriptive {
namespace {

constexpr double kStat = 1e-9;
constexpr double kP = 1e-4;

// x12 <- c(2.1, 3.4, 3.4, 4.0, 4.4, 5.1, 5.1, 5.1, 6.3, 7.9, 12.5, 4.8), sorted: ties and a far value.
const std::vector<double> kX12{2.1, 3.4, 3.4, 4.0, 4.4, 4.8, 5.1, 5.1, 5.1, 6.3, 7.9, 12.5};

TEST(FrequencyCompute, RelativeFrequenciesAddUpToOne) {
  // R: x <- c(rep("a", 3), rep("", 2), "b"); prop.table(table(x)) -> 2/6, 3/6, 1/6
  const TFreqTable t = FREQCOMPUTE({"Missing", "a", "b"}, {2, 3, 1});
  EXPECT_EQ(t.nTotal, 6);
  EXPECT_NEAR(t.aRel[0], 2.0 / 6, kStat);
  EXPECT_NEAR(t.aRel[1], 0.5, kStat);
  EXPECT_EQ(t.aCum, (std::vector<double>{2, 5, 6}));
}

TEST(FrequencyCompute, SplitArrayCutsGroupsOfTen) {
  struct Case {
    std::size_t n;
    std::vector<std::size_t> sizes;
  };
  for (const Case& c : std::vector<Case>{{3, {3}}, {10, {10, 0}}, {23, {10, 10, 3}}}) {
    std::vector<std::string> names(c.n, "X");
    const auto chunks = SPLITARRAY(names, std::vector<std::vector<std::string>>(c.n), std::vector<std::vector<double>>(c.n));
    ASSERT_EQ(chunks.size(), c.sizes.size()) << c.n;
    for (std::size_t i = 0; i < chunks.size(); ++i) EXPECT_EQ(chunks[i].aNames.size(), c.sizes[i]);
  }
}

TEST(FrequencyCompute, CrossPercentagesOfTotalRowAndColumn) {
  // R: t <- matrix(c(3, 0, 5, 0, 2, 0), 2, byrow = TRUE); prop.table(t) * 100; prop.table(t, 1) * 100;
  //    prop.table(t, 2) * 100 (a 0/0 column percentage prints 0 here)
  const TCrossFreq t = CROSSFREQ({"r1", "r2"}, {"c1", "c2", "c3"}, {{3, 0, 5}, {0, 2, 0}});
  EXPECT_EQ(t.N, 10);
  EXPECT_EQ(t.aRowSum, (std::vector<double>{8, 2}));
  EXPECT_EQ(t.aColSum, (std::vector<double>{3, 2, 5}));
  EXPECT_NEAR(t.PctTotal(0, 2), 50.0, kStat);
  EXPECT_NEAR(t.PctRow(0, 0), 37.5, kStat);
  EXPECT_NEAR(t.PctRow(1, 1), 100.0, kStat);
  EXPECT_NEAR(t.PctCol(0, 2), 100.0, kStat);
  EXPECT_EQ(CROSSFREQ({"r"}, {"c"}, {{0}}).PctRow(0, 0), 0.0);
}

TEST(FrequencyCompute, SturgesSuggestion) {
  struct Case {
    double n, min, max;
    int dec;
    double classes, width, start;
  };
  // R: round(1 + 3.322 * log10(n)); floor((max - min) / classes) + 1
  const std::vector<Case> cases{
      {100, 0, 99, 0, 8, 13, 0},        // 1 + 3.322 * 2 = 7.644 -> 8; floor(99 / 8) + 1 = 13
      {10, 3.25, 40, 2, 4, 10.25, 3.25},  // 4.322 -> 4; floor(36.75 / 4) + 1 = 10, with the minimum's .25
      {21, 1, 21, 0, 5, 5, 1},          // 5.392 -> 5; floor(20 / 5) + 1 = 5
      {50, -2.5, 7.5, 1, 7, 2.5, -2.5},   // 6.644 -> 7; floor(10 / 7) + 1 = 2, with the minimum's .5
  };
  for (const Case& c : cases) {
    const TSturges s = STURGES(c.n, c.min, c.max, c.dec);
    EXPECT_EQ(s.nClasses, c.classes) << c.n;
    EXPECT_NEAR(s.nWidth, c.width, kStat) << c.n;
    EXPECT_NEAR(s.nStart, c.start, kStat) << c.n;
  }
}

TEST(FrequencyCompute, ClassCountsAsCutWithClosedLowerBounds) {
  std::vector<double> x;
  for (int i = 1; i <= 21; ++i) x.push_back(i);
  // 1 + 5 x 4 = 21 is not above the maximum, so a fifth class comes in; the first class (below 1) is empty.
  // R: x <- 1:21; table(cut(x, c(1, 1, 6, 11, 16, 21, 26), right = FALSE)) -> 0 5 5 5 5 1
  const TClassTable t = CLASSCOUNT(x, 4, 5, 1);
  ASSERT_EQ(t.status, TClassStatus::Ok);
  EXPECT_EQ(t.aUpper, (std::vector<double>{1, 6, 11, 16, 21, 26}));
  EXPECT_EQ(t.aCount, (std::vector<double>{0, 5, 5, 5, 5, 1}));
  EXPECT_EQ(t.aCum.back(), 21);
  EXPECT_NEAR(t.aRel[1], 5.0 / 21, kStat);
  // Counting stops once every value is counted.
  // R: table(cut(c(1, 2, 2, 3), c(1, 2, 3, 4), right = FALSE)) -> 1 2 1
  const TClassTable s = CLASSCOUNT({1, 2, 2, 3}, 10, 1, 2);
  EXPECT_EQ(s.aCount, (std::vector<double>{1, 2, 1}));
}

TEST(FrequencyCompute, WidthsThatCannotEndAreRefused) {
  EXPECT_EQ(CLASSCOUNT({1, 2, 3}, 1, 0, 1).status, TClassStatus::BadWidth);
  EXPECT_EQ(CLASSCOUNT({1, 2, 3}, 1, -1, 1).status, TClassStatus::BadWidth);
  EXPECT_EQ(CLASSCOUNT({0, 1e6}, 1, 1, 0).status, TClassStatus::TooManyClasses);
  EXPECT_EQ(CLASSCOUNT({0, 1}, 4096, 1, 0).status, TClassStatus::TooManyClasses);
}

TEST(NormalityCompute, UnitSummaryAndKolmogorovSmirnov) {
  const TUnitStat s = UNITSTAT(kX12);
  // R: mean(x12) -> 5.34166666666667; sd(x12) -> 2.69526801950561;
  //    quantile(x12, c(.25, .5, .75), type = 2) -> 3.7 4.95 5.7
  EXPECT_NEAR(s.nMean, 5.34166666666667, kStat);
  EXPECT_NEAR(s.nSD, 2.69526801950561, kStat);
  EXPECT_NEAR(s.nQ1, 3.7, kStat);
  EXPECT_NEAR(s.nMedian, 4.95, kStat);
  EXPECT_NEAR(s.nQ3, 5.7, kStat);
  const TKSResult k = KSCOMPUTE(kX12, s.nMean, s.nSD);
  // R: ks.test(x12, "pnorm", mean(x12), sd(x12))$statistic -> 0.285722615747023, rounded to 5 decimals;
  //    D <- 0.28572; j <- 0:floor(12 * (1 - D));
  //    min(1, 2 * D * sum(choose(12, j) * (1 - D - j/12)^(12 - j) * (D + j/12)^(j - 1))) -> 0.2324644841319
  EXPECT_NEAR(k.nD, 0.28572, 1e-12);
  EXPECT_EQ(k.nT, 0.375);
  EXPECT_NEAR(k.nExact, 0.2324644841319, 1e-6);
  EXPECT_TRUE(k.lNormal);
  EXPECT_EQ(k.cPText, "= 0.2325");
}

TEST(NormalityCompute, KolmogorovSmirnovProbabilityText) {
  struct Case {
    double d;
    int n;
    std::string text;
  };
  // n <= 30, D below T and the exact probability at least 0.05: the probability; otherwise the comparison.
  const std::vector<Case> cases{{0.375, 12, "= 0.05"}, {0.4, 12, "< 0.05"}, {0.1, 31, "> 0.05"}, {0.3, 31, "< 0.05"}};
  for (const Case& c : cases) EXPECT_EQ(KS_STAT(c.d, KOL_SM(c.n)), c.text) << c.d;
  EXPECT_NEAR(KOL_SM(41), 1.36 / std::sqrt(41.0), 1e-12);
  // R: D <- 0.1; n <- 20; j <- 0:floor(n * (1 - D));
  //    min(1, 2 * D * sum(choose(n, j) * (1 - D - j/n)^(n - j) * (D + j/n)^(j - 1))) -> 1
  EXPECT_EQ(KS_EXACT(0.1, 20), 1.0);
}

TEST(NormalityCompute, ProbabilityPlotScores) {
  // The published rows, mirrored.
  EXPECT_EQ(N_SCORE(5), (std::vector<double>{-1.18, -0.5, 0, 0.5, 1.18}));
  EXPECT_EQ(N_SCORE(10)[2], -0.65);
  EXPECT_EQ(N_SCORE(4), (std::vector<double>{0, 0, 0, 0}));
  // R: round(qnorm((1:7 - 0.375) / 7.25), 2) -> -1.36 -0.76 -0.35 0.00 0.35 0.76 1.36
  EXPECT_EQ(N_SCORE(7), (std::vector<double>{-1.36, -0.76, -0.35, 0, 0.35, 0.76, 1.36}));
  // Distinct values only: 4 of them all score 0; 31 take the inverse normal.
  const TQQPlot q = QQ_PLOT({1, 1, 2, 3, 3, 4});
  EXPECT_EQ(q.aValues, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(q.aScores, (std::vector<double>(4, 0.0)));
  std::vector<double> x31;
  for (int i = 0; i < 31; ++i) x31.push_back(i * 1e-6);
  // R: round(qnorm((1 - 0.5) / 31), 4) -> -2.1412
  EXPECT_NEAR(QQ_PLOT(x31).aScores[0], -2.1412, 1e-12);
}

TEST(NormalityCompute, FencesAndGrubbs) {
  const TUnitStat s = UNITSTAT(kX12);
  const TOutlierResult o = OUTLIERCOMPUTE(kX12, s);
  // Q1 3.7, Q3 5.7: inner fences 0.7 and 8.7, outer -2.3 and 11.7; 12.5 lies beyond the outer fence.
  EXPECT_NEAR(o.nLowerInner, 0.7, kStat);
  EXPECT_NEAR(o.nUpperInner, 8.7, kStat);
  EXPECT_NEAR(o.nUpperOuter, 11.7, kStat);
  EXPECT_EQ(o.nLowerWhisker, 2.1);
  EXPECT_EQ(o.nUpperWhisker, 7.9);
  EXPECT_TRUE(o.aMild.empty());
  EXPECT_EQ(o.aExtreme, (std::vector<double>{12.5}));
  // R: G <- (max(x12) - mean(x12)) / sd(x12) -> 2.65588924052398;
  //    t <- sqrt(12 * 10 * G^2 / (11^2 - 12 * G^2)); min(1, 12 * pt(t, 10, lower.tail = FALSE)) -> 0.00418042983
  //    (outliers::grubbs.test(x12) reports the same P); the smallest value: G 1.20272516247244, P 1.
  EXPECT_NEAR(o.nGMax, 2.65588924052398, kStat);
  EXPECT_NEAR(o.nPMax, 0.0042, kP);
  EXPECT_NEAR(o.nGMin, 1.20272516247244, kStat);
  EXPECT_EQ(o.nPMin, 1.0);
}

TEST(FitCompute, ChecksumOfTypedExpectedCounts) {
  EXPECT_EQ(CHECKSUM({0, 0}, 20), TCheckSum::Empty);
  EXPECT_EQ(CHECKSUM({3, 18}, 20), TCheckSum::Mismatch);
  EXPECT_EQ(CHECKSUM({3.2, 16.9}, 20), TCheckSum::Ok);
}

TEST(FitCompute, PathsAndFigures) {
  struct Case {
    const char* what;
    std::vector<double> o, e;
    TFitPath path;
    double stat, P;
    bool significant;
  };
  const std::vector<Case> cases{
      // R: min(1, 2 * pbinom(7, 20, 0.15, lower.tail = FALSE)) -> 0.011842291128564 (8 lies above 20 x 0.15)
      {"binomial, upper tail", {8, 12}, {3, 17}, TFitPath::Binomial, 0, 0.0118, true},
      // R: min(1, 2 * pbinom(2, 20, 0.15)) -> 0.809792556014871
      {"binomial, lower tail", {2, 18}, {3, 17}, TFitPath::Binomial, 0, 0.8098, false},
      // R: z <- (abs(2 - 4) - 0.5) / sqrt(4 * 26/30); 2 * pnorm(-z) -> 0.420456664513011
      {"binomial, normal deviate", {2, 28}, {4, 26}, TFitPath::Binomial, 0, 0.4205, false},
      // R: O <- c(12, 28); sum((abs(O - 20) - 0.5)^2 / 20) -> 5.625; pchisq(5.625, 1, lower.tail = FALSE)
      //    -> 0.0177060658073666
      {"Yates", {12, 28}, {20, 20}, TFitPath::ChiSquare, 5.625, 0.0177, true},
      // R: chisq.test(c(18, 22, 20, 40), p = rep(0.25, 4)) -> X-squared = 12.32, p-value = 0.00636363
      {"chi-square", {18, 22, 20, 40}, {25, 25, 25, 25}, TFitPath::ChiSquare, 12.32, 0.0064, true},
      {"one of three expected counts below 5", {3, 10, 7}, {4, 8, 8}, TFitPath::Warning, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TFitResult r = FITCOMPUTE(c.o, c.e);
    ASSERT_EQ(r.status, TFitStatus::Ok);
    EXPECT_EQ(r.path, c.path);
    if (c.path == TFitPath::ChiSquare) {
      EXPECT_NEAR(r.df == 1 ? r.yates : r.chi, c.stat, kStat);
    }
    EXPECT_NEAR(r.P, c.P, kP);
    EXPECT_EQ(r.lSignificant, c.significant);
  }
  EXPECT_EQ(FITCOMPUTE({5, 5}, {0, 10}).status, TFitStatus::ZeroExpected);
  // Yates' statistic of two groups is the one-sample proportion test's, whose correction R takes as
  // min(0.5, abs(x - n p)): counts within half of their expectation give 0, not (0.5 - |O - E|)^2 / E.
  // R: prop.test(6, 12, p = 6.2 / 12)$statistic -> 0; prop.test(6, 12, p = 4 / 12)$statistic -> 0.84375
  EXPECT_EQ(FITCOMPUTE({6, 6}, {6.2, 5.8}).yates, 0.0);
  EXPECT_NEAR(FITCOMPUTE({6, 6}, {4, 8}).yates, 0.84375, 1e-12);
}

TEST(SymmetryCompute, TriplesTestAsWrittenOutInR) {
  // R: the triples statistic written out, on x12:
  //    sym <- function(x) { x <- sort(x); n <- length(x); B1 <- numeric(n); B2 <- matrix(0, n, n); T <- 0
  //      for (i in 1:(n-2)) for (j in (i+1):(n-1)) for (l in (j+1):n) { s <- sign(x[i] + x[l] - 2*x[j]);
  //        T <- T + s; B1[c(i,j,l)] <- B1[c(i,j,l)] + s; B2[i,j] <- B2[i,j] + s; B2[i,l] <- B2[i,l] + s;
  //        B2[j,l] <- B2[j,l] + s }
  //      v <- (n-3)*(n-4)/((n-1)*(n-2))*sum(B1^2) + (n-3)/(n-4)*sum(B2[upper.tri(B2)]^2) + n*(n-1)*(n-2)/6 -
  //           (1 - (n-3)*(n-4)*(n-5)/(n*(n-1)*(n-2)))*T^2
  //      c(T, v, T/sqrt(v), 2*pnorm(-abs(T/sqrt(v)))) }
  //    -> T 64, var 4140.15, z 0.994653776529394, P 0.319904682995932
  const TSymmetryResult r = SYMMETRYCOMPUTE(kX12);
  EXPECT_EQ(r.T, 64);
  EXPECT_NEAR(r.nVar, 4140.15, 1e-8);
  EXPECT_NEAR(r.z, 0.994653776529394, kStat);
  EXPECT_NEAR(r.P, 0.3199, kP);
  EXPECT_TRUE(r.lSymmetric);
}

TEST(SymmetryCompute, EqualSpacingsOfDecimalsCountAsTies) {
  // 1.8e-6, 2.2e-6 and 2.6e-6 are equally spaced, though not in binary: the test is the same as on the
  // whole numbers 18, 22, 26. R: sym(c(12, 34, 12, 25, 41, 18, 29, 33, 22, 12, 47, 26, 31)) (sym as above)
  //    -> z 0.2810283405, P 0.7786886629
  std::vector<double> whole{12, 34, 12, 25, 41, 18, 29, 33, 22, 12, 47, 26, 31}, tiny;
  std::sort(whole.begin(), whole.end());
  for (double v : whole) tiny.push_back(v * 1e-7);
  EXPECT_NEAR(SYMMETRYCOMPUTE(whole).z, 0.2810283405, kStat);
  EXPECT_NEAR(SYMMETRYCOMPUTE(tiny).z, 0.2810283405, kStat);
}

TEST(RunsCompute, CriticalNumbersFromTheExactDistribution) {
  struct Case {
    int n1, n2, low, high;
  };
  // R (exact distribution of the number of runs, Swed & Eisenhart):
  //    p <- function(n1, n2, r) if (r %% 2 == 0) 2 * choose(n1-1, r/2-1) * choose(n2-1, r/2-1) / choose(n1+n2, n1)
  //      else (choose(n1-1, (r-1)/2-1) * choose(n2-1, (r-1)/2) + choose(n1-1, (r-1)/2) * choose(n2-1, (r-1)/2-1)) /
  //      choose(n1+n2, n1); low = max r with cumsum(p) <= 0.025, high = min attainable r with upper tail <= 0.025
  const std::vector<Case> cases{{20, 20, 14, 28}, {5, 5, 2, 10}, {2, 11, -1, 100}, {2, 12, 2, 100},
                                {4, 4, -1, 100},  {6, 8, 3, 12}, {10, 15, 7, 18}};
  for (const Case& c : cases) {
    EXPECT_EQ(RUNLOW(c.n1, c.n2), c.low) << c.n1 << "," << c.n2;
    EXPECT_EQ(RUNHIGH(c.n1, c.n2), c.high) << c.n1 << "," << c.n2;
  }
}

std::vector<std::string> Letters(const std::string& s) {
  std::vector<std::string> out;
  for (char c : s) out.emplace_back(1, c);
  return out;
}

TEST(RunsCompute, FiguresAndRefusals) {
  // R: s <- strsplit("AABBBABAAABBABBBAABA", "")[[1]]; R <- 1 + sum(s[-1] != s[-length(s)]) -> 11;
  //    mu <- 2*10*10/20 + 1 -> 11; sd <- sqrt(2*10*10*(2*10*10 - 20) / (20^2 * 19)) -> 2.17642875033004;
  //    the continuity correction takes at most the deviation: zc <- max(0, abs(R - mu) - 0.5) / sd -> 0, P 1
  //    (the uncorrected (abs(R - mu) - 0.5) / sd would be -0.2297, a correction larger than the deviation)
  const TRunsResult r = RUNSCOMPUTE(Letters("AABBBABAAABBABBBAABA"));
  ASSERT_EQ(r.status, TRunsStatus::Ok);
  EXPECT_EQ(r.R, 11);
  EXPECT_EQ(r.n1, 10);
  EXPECT_NEAR(r.nSD, 2.17642875033004, kStat);
  EXPECT_EQ(r.zc, 0.0);
  EXPECT_EQ(r.P, 1.0);
  EXPECT_EQ(r.nLow, 6);
  EXPECT_EQ(r.nHigh, 16);
  EXPECT_TRUE(r.lRandom);
  // Five and five in two runs: R = 2 reaches the lower critical number.
  EXPECT_FALSE(RUNSCOMPUTE(Letters("AAAAABBBBB")).lRandom);
  struct Refused {
    const char* seq;
    TRunsStatus status;
  };
  for (const Refused& c : std::vector<Refused>{{"ABABABAB", TRunsStatus::TooFew},
                                               {"AABBBBBBBB", TRunsStatus::TooFew},
                                               {"ABBBBBBBBB", TRunsStatus::TooFew}}) {
    EXPECT_EQ(RUNSCOMPUTE(Letters(c.seq)).status, c.status) << c.seq;
  }
}

TEST(StratifiedCompute, MantelHaenszelWithWoolf) {
  // R: st <- list(c(12, 8, 6, 14), c(20, 10, 9, 15), c(7, 5, 4, 9))   # a b c d per stratum
  //    arr <- array(unlist(lapply(st, function(s) c(s[1], s[3], s[2], s[4]))), c(2, 2, 3))
  //    mantelhaen.test(arr, correct = FALSE) -> X-squared 9.85852475936334, estimate 3.34787878787879
  //    mantelhaen.test(arr, correct = TRUE)  -> X-squared 8.7466233552569, p-value 0.00310175856437045
  //    w <- sapply(st, function(s) 1/sum(1/s)); L <- sapply(st, function(s) log(s[1]*s[4]/(s[2]*s[3])))
  //    Ls <- sum(w*L)/sum(w); sum(w*(L-Ls)^2) -> 0.00975351382999151, P 0.995135115157098
  //    exp(Ls -/+ 1.96/sqrt(sum(w))) -> 1.57099772804058, 7.13388601510533
  const TMHResult r = MHCOMPUTE({{12, 8, 6, 14}, {20, 10, 9, 15}, {7, 5, 4, 9}});
  ASSERT_EQ(r.status, TMHStatus::Ok);
  EXPECT_NEAR(r.chi, 9.85852475936334, kStat);
  EXPECT_NEAR(r.chiC, 8.7466233552569, kStat);
  EXPECT_NEAR(r.P, 0.0031, kP);
  EXPECT_NEAR(r.nOddsRatio, 3.34787878787879, kStat);
  ASSERT_TRUE(r.lWoolf);
  EXPECT_NEAR(r.nWoolf, 0.00975351382999151, kStat);
  EXPECT_NEAR(r.nWoolfP, 0.9951, kP);
  ASSERT_TRUE(r.lInterval);
  EXPECT_NEAR(r.nLower, 1.57099772804058, kStat);
  EXPECT_NEAR(r.nUpper, 7.13388601510533, kStat);
}

// The continuity correction moves the total of the a cells half a count toward its expectation, never past
// it: within half a count the corrected statistic is 0 with P = 1, never above the uncorrected one; from half a
// count on it is the textbook one. R, with mh(st) the arrays of MantelHaenszelWithWoolf:
//   D <- sum(sapply(st, function(s) s[1] - (s[1] + s[2]) * (s[1] + s[3]) / sum(s)))
//   mantelhaen.test(arr, correct = FALSE)$statistic (uncorrected); mantelhaen.test(arr)$statistic and $p.value
//   from |D| >= 0.5 (below it R leaves the correction out: the uncorrected figure, our 0 is
//   max(0, abs(D) - 0.5)^2 / V with V the sum of m1 m2 n1 n2 / (T^2 (T - 1))).
TEST(StratifiedCompute, MantelHaenszelCorrectionNeverPassesZero) {
  struct Case {
    std::vector<TStratum> strata;
    double D, chi, chiC, P;
  };
  const TStratum tens{10, 10, 10, 10};
  const std::vector<Case> cases{
      {{tens, tens}, 0, 0, 0, 1},
      {{{10, 10, 10, 11}, tens}, 0.243902, 0.0114675527066, 0, 1},
      {{{13, 11, 11, 11}, tens}, 0.478261, 0.0416493091104, 0, 1},
      {{{11, 10, 10, 11}, tens}, 0.5, 0.0475907021042, 0, 1},
      {{{12, 10, 12, 12}, tens}, 0.521739, 0.0495661199331, 8.60522915505e-05, 0.99259857994},
      {{{12, 10, 10, 11}, tens}, 0.744186, 0.104244866849, 0.011223629463, 0.915628662084},
      {{{12, 10, 10, 12}, tens}, 1, 0.185940791662, 0.0464851979155, 0.829296233119},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("D " + std::to_string(c.D));
    const TMHResult r = MHCOMPUTE(c.strata);
    ASSERT_EQ(r.status, TMHStatus::Ok);
    EXPECT_NEAR(std::fabs(r.O - r.E), c.D, 1e-6);
    EXPECT_NEAR(r.chi, c.chi, kStat);
    EXPECT_NEAR(r.chiC, c.chiC, kStat);
    EXPECT_LE(r.chiC, r.chi);
    EXPECT_NEAR(r.P, c.P, kP);
    EXPECT_FALSE(r.lSignificant);
  }
}

TEST(StratifiedCompute, MantelHaenszelEdges) {
  // An empty cell: no Woolf test, no interval, still the odds ratio and the association.
  const TMHResult e = MHCOMPUTE({{12, 0, 6, 14}, {20, 10, 9, 15}});
  EXPECT_TRUE(e.lEmptyCells);
  EXPECT_FALSE(e.lWoolf);
  EXPECT_FALSE(e.lInterval);
  EXPECT_TRUE(e.lOddsRatio);
  // One stratum: no homogeneity test (no degrees of freedom), the rest as usual.
  EXPECT_FALSE(MHCOMPUTE({{12, 8, 6, 14}}).lWoolf);
  // A stratum of four zeros is too few.
  EXPECT_EQ(MHCOMPUTE({{12, 8, 6, 14}, {0, 0, 0, 0}}).status, TMHStatus::TooFew);
}

TEST(StratifiedCompute, DependentCorrelations) {
  // R: x1 <- c(12.1, 14.3, 11.8, 15.2, 13.3, 16.1, 12.7, 14.9, 13.8, 15.5)
  //    x2 <- c(7.2, 8.1, 6.9, 9.4, 7.7, 8.8, 7.1, 9.9, 8.3, 8.0)
  //    x3 <- c(100, 120, 98, 131, 110, 128, 104, 119, 115, 125)
  //    cor(x1, x3) -> 0.96807932228665; cor(x2, x3) -> 0.796192319065374
  //    cor.test(as.vector(scale(x1) - scale(x2)), x3) -> r 0.263942824104481, t 0.773990023661192,
  //    p-value 0.461194941787027
  // Shifted by 1e6 the same figures come out (sums about the means).
  for (double shift : {0.0, 1e6}) {
    const std::vector<double> x1{12.1, 14.3, 11.8, 15.2, 13.3, 16.1, 12.7, 14.9, 13.8, 15.5};
    const std::vector<double> x2{7.2, 8.1, 6.9, 9.4, 7.7, 8.8, 7.1, 9.9, 8.3, 8.0};
    const std::vector<double> x3{100, 120, 98, 131, 110, 128, 104, 119, 115, 125};
    std::vector<std::vector<double>> rows;
    for (std::size_t i = 0; i < x1.size(); ++i) rows.push_back({x1[i] + shift, x2[i] + shift, x3[i] + shift});
    const TYCorrResult r = YCORRCOMPUTE(rows);
    ASSERT_EQ(r.status, TYCorrStatus::Ok);
    EXPECT_EQ(r.r13, 0.9681);
    EXPECT_EQ(r.r23, 0.7962);
    EXPECT_NEAR(r.r, 0.263942824104481, 1e-7);
    EXPECT_NEAR(r.t, 0.773990023661192, 1e-6);
    EXPECT_NEAR(r.P, 0.4612, kP);
    EXPECT_FALSE(r.lDiffer);
  }
  EXPECT_EQ(YCORRCOMPUTE({{1, 2, 3}, {2, 3, 4}}).status, TYCorrStatus::TooFew);
  EXPECT_EQ(YCORRCOMPUTE({{1, 2, 5}, {2, 3, 5}, {4, 1, 5}}).status, TYCorrStatus::Constant);
}

TEST(StratifiedCompute, BoxStatisticsKeepNamesWithTheirFields) {
  // R: quantile(c(1, 2, 3, 4, 10), c(.25, .5, .75), type = 2) -> 2 3 4
  const TBoxStats b = BOXSTATS({"A", "B", "C"}, {{1, 2, 3, 4, 10}, {1, 2}, {5, 6, 7}});
  EXPECT_EQ(b.aNames, (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(b.aQ1[0], 2);
  EXPECT_EQ(b.aMedian[0], 3);
  EXPECT_EQ(b.aQ3[0], 4);
  EXPECT_EQ(b.aMax[1], 7);
}

}  // namespace
}  // namespace kv::stats::descriptive
