// Exact 0.05 critical values of the rank tests for small samples, as the printed tables give them.
// Each look-up answers nothing outside its table (KDW_SCORE answers 0), and the caller then skips its
// "[Small Samples]" block.
#include <array>
#include <map>
#include <tuple>

#include "stats/core/critical_values.h"

namespace kv::stats {

namespace {

// A row covers n from first to first + N - 1, and anything else answers nothing. For W_SCORE,
// first 6 and 20 entries span n = 6 to 25, so n = 6 reads 0 and n = 25 reads 89.
template <std::size_t N>
std::optional<double> FromRow(const std::array<double, N>& row, int first, int n) {
  if (n < first || n >= first + static_cast<int>(N)) return std::nullopt;
  return row[static_cast<std::size_t>(n - first)];
}

}  // namespace

std::optional<double> W_SCORE(int n) {
  static constexpr std::array<double, 20> kRow = {0,  2,  4,  6,  8,  11, 14, 17, 21, 25,
                                                  30, 35, 40, 46, 52, 59, 66, 73, 81, 89};
  return FromRow(kRow, 6, n);
}

// Sample sizes 5 to 9 are covered, so n = 5 gives 1.0 and n = 9 gives 0.683.
std::optional<double> SP_SCORE(int n) {
  static constexpr std::array<double, 5> kRow = {1.0, 0.886, 0.786, 0.738, 0.683};
  return FromRow(kRow, 5, n);
}

// Sample sizes 4 to 10 are covered. For example, n = 6 gives 0.7333.
std::optional<double> KD_SCORE(int n) {
  static constexpr std::array<double, 7> kRow = {1.0, 0.8, 0.7333, 0.619, 0.5714, 0.5, 0.4667};
  return FromRow(kRow, 4, n);
}

// Only k = 3 (n 3 to 9) and k = 4 (n 2 to 4) have rows, so every other k answers nothing.
std::optional<double> FM_SCORE(int k, int n) {
  static constexpr std::array<double, 7> kThree = {6.0, 6.5, 6.4, 7.0, 7.14, 6.25, 6.22};
  static constexpr std::array<double, 3> kFour = {6.0, 7.4, 7.8};
  if (k == 3) return FromRow(kThree, 3, n);
  if (k == 4) return FromRow(kFour, 2, n);
  return std::nullopt;
}

std::optional<double> MW_SCORE(int n1, int n2) {
  // Row n1: the first n2 of the row, then the values up to n2 = 20.
  struct Row {
    // nFirst is the smallest n2 the row holds.
    int nFirst;
    // Slots past nCount are zero fill and are never read, because the range check below stops at
    // nCount.
    std::array<double, 17> aValue;
    // nCount is how many leading entries of aValue are real, so the row spans n2 = nFirst to
    // nFirst + nCount - 1.
    int nCount;
  };
  static const Row kRows[] = {
      {8, {0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2}, 13},
      {5, {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8}, 16},
      {4, {0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 9, 10, 11, 11, 12, 13, 13}, 17},
      {5, {2, 3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 17, 18, 19, 20}, 16},
      {6, {5, 6, 8, 10, 11, 13, 14, 16, 17, 19, 21, 22, 24, 25, 27}, 15},
      {7, {8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34}, 14},
      {8, {13, 15, 17, 19, 22, 24, 26, 29, 31, 34, 36, 38, 41}, 13},
      {9, {17, 20, 23, 26, 28, 31, 34, 37, 39, 42, 45, 48}, 12},
  };
  // Rows are indexed by n1 - 2, so n1 = 2 is the first row and n1 = 9 is the last; anything else
  // answers nothing.
  if (n1 < 2 || n1 > 9) return std::nullopt;
  const Row& row = kRows[n1 - 2];
  // For example, with n1 = 4 (nFirst 4, 17 entries) the row spans n2 = 4 to 20, so n2 = 4 gives 0
  // and n2 = 20 gives 13. With n1 = 2, an n2 of 5 lies below nFirst 8 and answers nothing.
  if (n2 < row.nFirst || n2 >= row.nFirst + row.nCount) return std::nullopt;
  return row.aValue[static_cast<std::size_t>(n2 - row.nFirst)];
}

std::optional<double> KW_SCORE(int n1, int n2, int n3) {
  // Every key is listed with n1 <= n2 <= n3, and find matches the exact triple. The sizes (1, 2,
  // 5) give 5.0, while (2, 1, 5) answers nothing.
  static const std::map<std::tuple<int, int, int>, double> kTable = {
      {{1, 2, 5}, 5.0},    {{1, 3, 3}, 5.142},  {{1, 3, 4}, 5.2083}, {{1, 3, 5}, 4.96},   {{1, 4, 4}, 4.967},
      {{1, 4, 5}, 4.986},  {{1, 5, 5}, 5.127},  {{2, 2, 3}, 4.714},  {{2, 2, 4}, 5.333},  {{2, 2, 5}, 5.16},
      {{2, 3, 3}, 5.361},  {{2, 3, 4}, 5.444},  {{2, 3, 5}, 5.25},   {{2, 4, 4}, 5.455},  {{2, 4, 5}, 5.2682},
      {{2, 5, 5}, 5.338},  {{3, 3, 3}, 5.6},    {{3, 3, 4}, 5.7273}, {{3, 3, 5}, 5.648},  {{3, 4, 4}, 5.598},
      {{3, 4, 5}, 5.6308}, {{3, 5, 5}, 5.705},  {{4, 4, 4}, 5.692},  {{4, 4, 5}, 5.6176}, {{4, 5, 5}, 5.6429},
      {{5, 5, 5}, 5.78}};
  auto it = kTable.find({n1, n2, n3});
  if (it == kTable.end()) return std::nullopt;
  return it->second;
}

double KDW_SCORE(int k, int m) {
  // The m values per k are not contiguous; k = 3 skips m = 11, 13, 17 and 19.
  static const std::map<std::pair<int, int>, double> kTable = {
      {{3, 8}, 0.376},  {{3, 9}, 0.333},  {{3, 10}, 0.3},   {{3, 12}, 0.25},  {{3, 14}, 0.214}, {{3, 15}, 0.2},
      {{3, 16}, 0.187}, {{3, 18}, 0.166}, {{3, 20}, 0.15},  {{4, 4}, 0.619},  {{4, 5}, 0.501},  {{4, 6}, 0.421},
      {{4, 8}, 0.318},  {{4, 10}, 0.256}, {{4, 15}, 0.171}, {{4, 20}, 0.129}, {{5, 3}, 0.716},  {{5, 4}, 0.552},
      {{5, 5}, 0.449},  {{5, 6}, 0.378},  {{5, 8}, 0.287},  {{5, 10}, 0.231}, {{5, 15}, 0.155}, {{5, 20}, 0.117},
      {{6, 3}, 0.66},   {{6, 4}, 0.512},  {{6, 5}, 0.417},  {{6, 6}, 0.351},  {{6, 8}, 0.267},  {{6, 10}, 0.215},
      {{6, 15}, 0.145}, {{6, 20}, 0.109}, {{7, 3}, 0.624},  {{7, 4}, 0.484},  {{7, 5}, 0.395},  {{7, 6}, 0.333},
      {{7, 8}, 0.253},  {{7, 10}, 0.204}, {{7, 15}, 0.137}, {{7, 20}, 0.103}};
  auto it = kTable.find({k, m});
  // A missing pair answers 0, not nothing, so (3, 11) gives 0.0.
  return it == kTable.end() ? 0.0 : it->second;
}

std::optional<double> JK_SCORE(int n1, int n2, int n3) {
  // Keys cover group sizes 2 to 8 in ascending order only, so (2, 3, 4) gives 21 while (4, 3, 2)
  // answers nothing.
  static const std::map<std::tuple<int, int, int>, double> kTable = {
      {{2, 2, 2}, 11}, {{2, 2, 3}, 14}, {{2, 2, 4}, 17}, {{2, 2, 5}, 20}, {{2, 2, 6}, 23}, {{2, 2, 7}, 26},
      {{2, 2, 8}, 29}, {{2, 3, 3}, 18}, {{2, 3, 4}, 21}, {{2, 3, 5}, 25}, {{2, 3, 6}, 28}, {{2, 3, 7}, 32},
      {{2, 3, 8}, 35}, {{2, 4, 4}, 25}, {{2, 4, 5}, 29}, {{2, 4, 6}, 34}, {{2, 4, 7}, 38}, {{2, 4, 8}, 42},
      {{2, 5, 5}, 34}, {{2, 5, 6}, 39}, {{2, 5, 7}, 44}, {{2, 5, 8}, 48}, {{2, 6, 6}, 44}, {{2, 6, 7}, 50},
      {{2, 6, 8}, 55}, {{2, 7, 7}, 56}, {{2, 7, 8}, 62}, {{2, 8, 8}, 68},
      {{3, 3, 3}, 22}, {{3, 3, 4}, 26}, {{3, 3, 5}, 30}, {{3, 3, 6}, 34}, {{3, 3, 7}, 38}, {{3, 3, 8}, 42},
      {{3, 4, 4}, 31}, {{3, 4, 5}, 35}, {{3, 4, 6}, 40}, {{3, 4, 7}, 45}, {{3, 4, 8}, 50}, {{3, 5, 5}, 41},
      {{3, 5, 6}, 46}, {{3, 5, 7}, 51}, {{3, 5, 8}, 57}, {{3, 6, 6}, 52}, {{3, 6, 7}, 58}, {{3, 6, 8}, 64},
      {{3, 7, 7}, 64}, {{3, 7, 8}, 71}, {{3, 8, 8}, 78},
      {{4, 4, 4}, 36}, {{4, 4, 5}, 41}, {{4, 4, 6}, 47}, {{4, 4, 7}, 52}, {{4, 4, 8}, 57}, {{4, 5, 5}, 47},
      {{4, 5, 6}, 53}, {{4, 5, 7}, 59}, {{4, 5, 8}, 65}, {{4, 6, 6}, 60}, {{4, 6, 7}, 66}, {{4, 6, 8}, 73},
      {{4, 7, 7}, 73}, {{4, 7, 8}, 80}, {{4, 8, 8}, 88},
      {{5, 5, 5}, 54}, {{5, 5, 6}, 60}, {{5, 5, 7}, 67}, {{5, 5, 8}, 73}, {{5, 6, 6}, 67}, {{5, 6, 7}, 74},
      {{5, 6, 8}, 81}, {{5, 7, 7}, 82}, {{5, 7, 8}, 89}, {{5, 8, 8}, 98},
      {{6, 6, 6}, 75}, {{6, 6, 7}, 82}, {{6, 6, 8}, 90}, {{6, 7, 7}, 91}, {{6, 7, 8}, 99}, {{6, 8, 8}, 108},
      {{7, 7, 7}, 99}, {{7, 7, 8}, 108}, {{7, 8, 8}, 117},
      {{8, 8, 8}, 127}};
  auto it = kTable.find({n1, n2, n3});
  if (it == kTable.end()) return std::nullopt;
  return it->second;
}

std::optional<double> JK_SCORE2(int k, int n) {
  static constexpr std::array<double, 5> kFour = {19, 39, 66, 100, 140};
  static constexpr std::array<double, 5> kFive = {30, 62, 105, 159, 225};
  static constexpr std::array<double, 5> kSix = {43, 89, 153, 233, 329};
  // k = 4, 5 and 6 each cover n = 2 to 6, so k = 5 with n = 4 gives 105; any other k answers
  // nothing.
  if (k == 4) return FromRow(kFour, 2, n);
  if (k == 5) return FromRow(kFive, 2, n);
  if (k == 6) return FromRow(kSix, 2, n);
  return std::nullopt;
}

}  // namespace kv::stats
