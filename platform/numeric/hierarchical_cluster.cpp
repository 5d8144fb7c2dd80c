// Hierarchical clustering by the Lance-Williams recurrence (Lance & Williams 1967), with the coefficients of
// the six methods as in Everitt et al., Cluster Analysis (5th ed., 2011), table 4.1, applied to the given
// dissimilarities (squared Euclidean distances make centroid, median and minimum variance exact).
// Cost: O(n^3 / 6) comparisons over the packed matrix, fine for the thousand objects the procedures pass.
#include "platform/numeric/hierarchical_cluster.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/numeric/distance.h"

namespace kv::numeric {

namespace {

double LanceWilliams(Linkage method, double dij, double dik, double djk, double ni, double nj, double nk) {
  switch (method) {
    case Linkage::Single: return std::min(dij, dik);
    case Linkage::Complete: return std::max(dij, dik);
    case Linkage::GroupAverage: return (nj * dij + nk * dik) / (nj + nk);
    case Linkage::Centroid:
      return (nj * dij + nk * dik) / (nj + nk) - nj * nk * djk / ((nj + nk) * (nj + nk));
    case Linkage::Median: return 0.5 * dij + 0.5 * dik - 0.25 * djk;
    case Linkage::MinimumVariance: return ((ni + nj) * dij + (ni + nk) * dik - ni * djk) / (ni + nj + nk);
  }
  return 0;
}

}  // namespace

NumStatus HierarchicalCluster(Linkage method, int n, std::vector<double> d, Hierarchy& result) {
  if (n < 2) return NumStatus::Fail(kIntArg, "NE_INT_ARG_LT: On entry, n must not be less than 2: n = " + std::to_string(n) + ".");
  const size_t un = static_cast<size_t>(n);
  if (d.size() != un * (un - 1) / 2) return NumStatus::Fail(kBadParam, "NE_BAD_PARAM: The distance matrix has the wrong size.");
  for (double v : d) {
    if (!(v >= 0)) return NumStatus::Fail(kRealArg, "NE_REAL_ARG_LT: A distance is negative or not a number.");
  }
  std::vector<bool> active(un, true);
  std::vector<double> size(un, 1.0);
  std::vector<std::vector<int>> members(un);
  for (size_t i = 0; i < un; ++i) members[i] = {static_cast<int>(i) + 1};
  result = Hierarchy{};
  auto at = [&](size_t a, size_t b) -> double& { return a > b ? d[PackedIndex(a, b)] : d[PackedIndex(b, a)]; };
  std::vector<std::vector<double>> boundary(un);  // distances between consecutive members of each cluster
  for (int step = 0; step < n - 1; ++step) {
    size_t bj = 0, bk = 0;
    double best = INFINITY;
    for (size_t k = 1; k < un; ++k) {
      if (!active[k]) continue;
      const double* row = &d[PackedIndex(k, 0)];
      for (size_t j = 0; j < k; ++j) {
        if (active[j] && row[j] < best) {
          best = row[j];
          bj = j;
          bk = k;
        }
      }
    }
    for (size_t i = 0; i < un; ++i) {
      if (!active[i] || i == bj || i == bk) continue;
      at(i, bj) = LanceWilliams(method, at(i, bj), at(i, bk), best, size[i], size[bj], size[bk]);
    }
    size[bj] += size[bk];
    active[bk] = false;
    boundary[bj].push_back(best);
    boundary[bj].insert(boundary[bj].end(), boundary[bk].begin(), boundary[bk].end());
    members[bj].insert(members[bj].end(), members[bk].begin(), members[bk].end());
    members[bk].clear();
    boundary[bk].clear();
    result.lower.push_back(static_cast<int>(bj) + 1);
    result.upper.push_back(static_cast<int>(bk) + 1);
    result.distance.push_back(best);
  }
  // Every merge put its distance between the last object of j and the first of k, so the boundaries of
  // cluster 1 are the distances between neighbours in the dendrogram order.
  result.order = members[0];
  result.orderDistance = boundary[0];
  result.orderDistance.push_back(*std::max_element(result.distance.begin(), result.distance.end()));
  const double scale = *std::max_element(result.distance.begin(), result.distance.end());
  for (size_t s = 1; s < result.distance.size(); ++s) {
    if (result.distance[s] < result.distance[s - 1] - 1e-10 * scale) {
      return NumStatus::Fail(kNotIncreasing, "NE_NOT_INCREASING: The distances at which clusters are merged are not "
                                             "increasing, so a dendrogram cannot be formed.");
    }
  }
  return {};
}

NumStatus DendrogramLines(const Hierarchy& h, double step, int width, std::vector<std::string>& lines) {
  if (!(step > 0)) {
    return NumStatus::Fail(kRealArg, "NE_REAL_ARG_LE: On entry, step must not be less than or equal to 0.0: step = " +
                                         std::to_string(step) + ".");
  }
  if (width < 2) return NumStatus::Fail(kIntArg, "NE_INT_ARG_LT: On entry, nsym must not be less than 2.");
  const size_t n = h.order.size();
  std::vector<size_t> row(n + 1);  // row of each object in the dendrogram
  for (size_t r = 0; r < n; ++r) row[static_cast<size_t>(h.order[r])] = r;
  lines.assign(n, std::string(static_cast<size_t>(width), ' '));
  std::vector<int> end(n, 0);  // first column not yet drawn on each row
  // Each cluster is drawn on its top row, which is the row of its first object in dendrogram order.
  std::vector<size_t> top(n + 1);
  for (size_t c = 1; c <= n; ++c) top[c] = row[c];
  auto column = [&](double distance) {
    const double c = std::floor(distance / step + 0.5);
    return static_cast<int>(std::min<double>(c, width - 1));
  };
  auto extend = [&](size_t r, int col) {
    for (int c = end[r]; c < col; ++c) lines[r][static_cast<size_t>(c)] = '-';
    lines[r][static_cast<size_t>(col)] = '+';
    end[r] = std::max(end[r], col + 1);
  };
  for (size_t s = 0; s < h.distance.size(); ++s) {
    const size_t j = static_cast<size_t>(h.lower[s]), k = static_cast<size_t>(h.upper[s]);
    const int col = column(h.distance[s]);
    const size_t a = top[j], b = top[k];
    extend(a, col);
    extend(b, col);
    for (size_t r = std::min(a, b) + 1; r < std::max(a, b); ++r) {
      if (lines[r][static_cast<size_t>(col)] == ' ') lines[r][static_cast<size_t>(col)] = '|';
    }
    top[j] = std::min(a, b);
  }
  return {};
}

NumStatus ClusterIndicator(const Hierarchy& h, int k, std::vector<int>& cluster) {
  const int n = static_cast<int>(h.order.size());
  if (k < 1 || k > n) {
    return NumStatus::Fail(kIntArg, "NE_INT_2: On entry, k = " + std::to_string(k) + " and n = " +
                                        std::to_string(n) + "; constraint: 1 <= k <= n.");
  }
  const int kept = n - k;  // merges that stay
  if (kept > 0 && kept < n - 1 && h.distance[static_cast<size_t>(kept)] == h.distance[static_cast<size_t>(kept - 1)]) {
    return NumStatus::Fail(kKClustersImpossible, "NE_CLUSTERS: Precisely k = " + std::to_string(k) +
                                                     " clusters cannot be found because of tied distances.");
  }
  std::vector<int> parent(static_cast<size_t>(n) + 1);
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](int x) {
    while (parent[static_cast<size_t>(x)] != x) x = parent[static_cast<size_t>(x)] = parent[static_cast<size_t>(parent[static_cast<size_t>(x)])];
    return x;
  };
  for (int s = 0; s < kept; ++s) parent[static_cast<size_t>(find(h.upper[static_cast<size_t>(s)]))] = find(h.lower[static_cast<size_t>(s)]);
  std::vector<int> number(static_cast<size_t>(n) + 1, 0);
  int next = 0;
  cluster.assign(static_cast<size_t>(n), 0);
  for (int object : h.order) {
    const int root = find(object);
    if (number[static_cast<size_t>(root)] == 0) number[static_cast<size_t>(root)] = ++next;
    cluster[static_cast<size_t>(object - 1)] = number[static_cast<size_t>(root)];
  }
  return {};
}

}  // namespace kv::numeric
