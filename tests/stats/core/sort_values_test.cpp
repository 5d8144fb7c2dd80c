// SORTVALUES against std::sort: the same values in the same order, bit for bit, on the sizes either side
// of the switch to the radix sort and on values that exercise every digit of the key (signs, magnitudes
// from denormals to 1e300, infinities, ties, all-equal), and -0 before +0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "stats/core/sort_values.h"

namespace kv::stats {
namespace {

std::vector<uint64_t> Bits(const std::vector<double>& v) {
  std::vector<uint64_t> out(v.size());
  std::memcpy(out.data(), v.data(), v.size() * sizeof(double));
  return out;
}

TEST(SortValuesTest, SameOrderAsAComparisonSort) {
  std::mt19937_64 rng(20261214);
  const double inf = std::numeric_limits<double>::infinity();
  struct {
    const char* what;
    std::function<double(std::size_t)> value;
  } const kinds[] = {
      {"table values", [&](std::size_t) { return std::round(std::uniform_real_distribution<>(-500, 5000)(rng) * 1000) / 1000; }},
      {"magnitudes", [&](std::size_t i) {
         const double m = std::ldexp(std::uniform_real_distribution<>(0.5, 1)(rng), static_cast<int>(rng() % 2000) - 1000);
         return i % 2 ? -m : m;
       }},
      {"ties", [&](std::size_t) { return static_cast<double>(rng() % 7) - 3; }},
      {"all equal", [&](std::size_t) { return 42.5; }},
      {"extremes", [&](std::size_t i) {
         const double e[] = {inf, -inf, 1e300, -1e300, 5e-324, -5e-324, 1.0, -1.0};
         return e[i % 8];
       }},
  };
  for (const auto& k : kinds) {
    for (const std::size_t n : {0u, 1u, 255u, 256u, 4096u}) {
      std::vector<double> v(n);
      for (std::size_t i = 0; i < n; ++i) v[i] = k.value(i);
      std::vector<double> expected = v;
      std::sort(expected.begin(), expected.end());
      SORTVALUES(v);
      EXPECT_EQ(Bits(v), Bits(expected)) << k.what << " " << n;
    }
  }
}

TEST(SortValuesTest, NegativeZeroBeforePositiveZero) {
  std::vector<double> v;
  for (int i = 0; i < 600; ++i) v.push_back(i % 3 == 0 ? 0.0 : i % 3 == 1 ? -0.0 : -1.0);
  SORTVALUES(v);
  ASSERT_TRUE(std::is_sorted(v.begin(), v.end()));
  EXPECT_EQ(v[199], -1.0);
  EXPECT_TRUE(std::signbit(v[200]) && std::signbit(v[399]));
  EXPECT_FALSE(std::signbit(v[400]));
}

}  // namespace
}  // namespace kv::stats
