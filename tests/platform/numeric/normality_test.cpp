// Shapiro-Wilk and Lilliefors against R's shapiro.test and nortest::lillie.test; the samples and the R calls
// are described in fixtures/make_normality_references.R, the values are in fixtures/normality_references.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/numeric/lilliefors.h"
#include "platform/numeric/shapiro_wilk.h"
#include "tests/reference_file.h"

namespace kv::numeric {
namespace {

// The sample generator of make_normality_references.R, in the same order of operations.
std::vector<double> SampleOf(int n, double t) {
  // Each value is a quadratic in i reduced modulo 10007 and divided by 10007, so it lies in [0,
  // 1). The arithmetic is done in long long because a*i*i overflows int: with a = 5003 and i =
  // 5001 it is about 1.25e11.
  auto u = [](long long i, long long a, long long b, long long c) {
    return static_cast<double>((a * i * i + b * i + c) % 10007) / 10007.0;
  };
  std::vector<double> x(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    // Four values in [0, 1) are summed and shifted by 2, so the result lies in [-2, 2).
    const double normal = u(i, 3, 7, 1) + u(i, 11, 5, 2) + u(i, 17, 13, 3) + u(i, 29, 19, 4) - 2;
    const double v = u(i, 5003, 3, 7);
    // v^4 is never negative, so a positive t pushes values to the right and makes the sample less
    // normal; with t = 0 only the shifted sum is left.
    x[static_cast<size_t>(i - 1)] = normal + t * (v * v * v * v);
  }
  return x;
}

const std::vector<test::ReferenceCase>& NormalityReferences() {
  // The static local reads the file on the first call only, and every test shares the same parsed
  // cases.
  static const auto cases =
      test::ReadReferenceFile(std::string(KV_SOURCE_DIR) + "/tests/platform/numeric/fixtures/normality_references.txt");
  return cases;
}

TEST(ShapiroWilk, MatchesShapiroTest) {
  int seen = 0;
  for (const auto& ref : NormalityReferences()) {
    // rfind with position 0 matches only at the start, so this keeps just the cases whose names
    // begin with sw_.
    if (ref.name.rfind("sw_", 0) != 0) continue;
    SCOPED_TRACE(ref.name);
    ++seen;
    const NormalityResult r = ShapiroWilk(SampleOf(static_cast<int>(ref.one("n")), ref.one("t")));
    ASSERT_TRUE(r.status.ok()) << r.status.message;
    EXPECT_NEAR(r.statistic, ref.one("W"), 1e-9);
    // Same published polynomials on both sides: relative agreement, also far out in the tail.
    EXPECT_NEAR(r.pValue, ref.one("p"), 1e-7 * ref.one("p") + 1e-12);
  }
  // This count catches a fixture that has lost cases, because a loop that finds none would
  // otherwise pass.
  EXPECT_EQ(seen, 24);
}

TEST(ShapiroWilk, IgnoresOrderLocationAndScale) {
  std::vector<double> x = SampleOf(37, 4);
  const NormalityResult a = ShapiroWilk(x);
  std::reverse(x.begin(), x.end());
  // W depends only on the sorted, standardised sample, so reversing the order and applying 1000 +
  // 3.5x must leave it unchanged up to rounding.
  for (double& v : x) v = 1000 + 3.5 * v;
  const NormalityResult b = ShapiroWilk(x);
  EXPECT_NEAR(a.statistic, b.statistic, 1e-12);
  EXPECT_NEAR(a.pValue, b.pValue, 1e-10);
}

TEST(ShapiroWilk, RefusesSamplesOutsideItsRange) {
  struct Case {
    const char* what;
    std::vector<double> x;
    int code;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"two values", {1, 2}, kTooFewObs},
      {"5001 values", SampleOf(5001, 0), kBadParam},
      {"all equal", {4, 4, 4, 4, 4}, kZeroVariance},
      {"not a number", {1, 2, nan, 4}, kRealArg},
      {"sum of squares overflows", {-1e200, 0, 1e200, 5e199}, kRealArg},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const NormalityResult r = ShapiroWilk(c.x);
    EXPECT_EQ(r.status.code, c.code);
    EXPECT_FALSE(r.status.message.empty());
  }
}

TEST(Lilliefors, MatchesLillieTestOverTheWholeRange) {
  int seen = 0, above = 0, below = 0;
  for (const auto& ref : NormalityReferences()) {
    if (ref.name.rfind("lf_", 0) != 0) continue;
    SCOPED_TRACE(ref.name);
    ++seen;
    const size_t n = static_cast<size_t>(ref.one("n"));
    const NormalityResult r = Lilliefors(SampleOf(static_cast<int>(n), ref.one("t")));
    ASSERT_TRUE(r.status.ok()) << r.status.message;
    EXPECT_NEAR(r.statistic, ref.one("D"), 1e-12);
    // The absolute floor of 1e-300 keeps the tolerance from being zero when a reference p-value
    // underflows to 0.
    EXPECT_NEAR(DallalWilkinsonP(r.statistic, n), ref.one("dw"), 1e-12 * ref.one("dw") + 1e-300);
    // The p-value itself, not a bound: Stephens' branch above 0.1, the formula below.
    EXPECT_NEAR(r.pValue, ref.one("nortest_p"), 1e-12 * ref.one("nortest_p") + 1e-300);
    // Booleans are added as 0 or 1, which counts the cases on each side of the branch limits.
    above += ref.one("nortest_p") > 0.1;
    below += ref.one("nortest_p") < 0.01;
  }
  EXPECT_EQ(seen, 17);
  // The references must include at least five p-values above 0.1 and five below 0.01, so both
  // branches are tested.
  EXPECT_GE(above, 5);
  EXPECT_GE(below, 5);
}

TEST(Lilliefors, StephensPiecesAtTheirEnds) {
  // R: library(nortest); x <- qnorm(ppoints(5)); lillie.test(x) -> D = 0.108574874085146, p-value = 1
  //    (D* = 0.283 lies in the first piece).
  const NormalityResult r = Lilliefors(std::vector<double>{-1.17976111761186031, -0.49720057068155399, 0,
                                                           0.49720057068155399, 1.17976111761186031});
  ASSERT_TRUE(r.status.ok());
  EXPECT_NEAR(r.statistic, 0.108574874085146, 1e-12);
  // The first of Stephens' pieces gives at least 1 here, and the value reported is exactly 1.
  EXPECT_EQ(r.pValue, 1.0);
  // Below 0.1 the formula is reported unchanged, whatever n.
  for (size_t n : {5u, 50u, 400u}) EXPECT_EQ(LillieforsP(0.5, n), DallalWilkinsonP(0.5, n));
}

TEST(Lilliefors, RefusesTooSmallOrConstantSamples) {
  EXPECT_EQ(Lilliefors(std::vector<double>{1, 2, 3, 4}).status.code, kTooFewObs);
  EXPECT_EQ(Lilliefors(std::vector<double>{2, 2, 2, 2, 2, 2}).status.code, kZeroVariance);
  // HUGE_VAL is infinity, so a non-finite input is refused before any statistic is computed.
  EXPECT_EQ(Lilliefors(std::vector<double>{1, 2, 3, 4, HUGE_VAL}).status.code, kRealArg);
  EXPECT_EQ(Lilliefors(std::vector<double>{-1e200, 0, 1, 1e200, 2e199}).status.code, kRealArg);
}

}  // namespace
}  // namespace kv::numeric
