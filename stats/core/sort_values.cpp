// An LSD radix sort of doubles.
#include "stats/core/sort_values.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace kv::stats {

namespace {

constexpr uint64_t kSign = 0x8000000000000000ULL;

// The bit pattern of a double turned into an unsigned key in the same order: a positive value gets the
// sign bit set, a negative one every bit inverted (so that a larger magnitude comes first).
uint64_t Key(double x) {
  uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return (u & kSign) ? ~u : (u | kSign);
}

double Value(uint64_t k) {
  const uint64_t u = (k & kSign) ? (k & ~kSign) : ~k;
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

// Below this many values a comparison sort is as fast and needs no buffers.
constexpr std::size_t kRadixFrom = 256;

}  // namespace

void SORTVALUES(std::vector<double>& aValues) {
  const std::size_t n = aValues.size();
  if (n < kRadixFrom) {
    std::sort(aValues.begin(), aValues.end());
    return;
  }
  std::vector<uint64_t> keys(n), spare(n);
  std::array<std::array<uint32_t, 256>, 8> counts{};
  for (std::size_t i = 0; i < n; ++i) {
    const uint64_t k = Key(aValues[i]);
    keys[i] = k;
    for (int d = 0; d < 8; ++d) ++counts[d][(k >> (8 * d)) & 0xFF];
  }
  uint64_t* src = keys.data();
  uint64_t* dst = spare.data();
  for (int d = 0; d < 8; ++d) {
    const int shift = 8 * d;
    auto& c = counts[d];
    if (c[(src[0] >> shift) & 0xFF] == n) continue;  // every value has this digit
    std::array<uint32_t, 256> at;
    uint32_t sum = 0;
    for (int b = 0; b < 256; ++b) {
      at[b] = sum;
      sum += c[b];
    }
    for (std::size_t i = 0; i < n; ++i) dst[at[(src[i] >> shift) & 0xFF]++] = src[i];
    std::swap(src, dst);
  }
  for (std::size_t i = 0; i < n; ++i) aValues[i] = Value(src[i]);
}

}  // namespace kv::stats
