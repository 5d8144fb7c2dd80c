// K-means by Hartigan and Wong's transfer algorithm (AS 136), written from the published description, with
// observation weights: the cost factors n/(n - 1) and n/(n + 1) of the paper become n/(n - w) and n/(n + w).
#include "platform/numeric/kmeans.h"

#include <cmath>
#include <limits>
#include <string>

namespace kv::numeric {

namespace {

constexpr double kBig = 1.0e30;

struct State {
  Eigen::MatrixXd a;      // n x p data (used variables only)
  Eigen::VectorXd w;      // weights
  Eigen::MatrixXd c;      // k x p centres
  Eigen::VectorXd nw;     // weight sum of each cluster
  std::vector<int> nc;    // member count of each cluster
  std::vector<int> ic1, ic2;
  std::vector<double> d;  // cost of removing each point from its cluster
  std::vector<int> ncp, itran, live;
  int n = 0, k = 0, indx = 0;

  double Dist(int i, int l) const { return (a.row(i) - c.row(l)).squaredNorm(); }
  // Removal factor n/(n - w) (kBig when the point is the whole weight) and addition factor n/(n + w).
  double An1(int l, int i) const { return nw(l) - w(i) > 0 ? nw(l) / (nw(l) - w(i)) : kBig; }
  double An2(int l, int i) const { return nw(l) / (nw(l) + w(i)); }

  void Move(int i, int l1, int l2) {
    const double w1 = nw(l1), w2 = nw(l2);
    if (w1 - w(i) > 0) c.row(l1) = (c.row(l1) * w1 - w(i) * a.row(i)) / (w1 - w(i));
    c.row(l2) = (c.row(l2) * w2 + w(i) * a.row(i)) / (w2 + w(i));
    nw(l1) -= w(i);
    nw(l2) += w(i);
    --nc[l1];
    ++nc[l2];
    ic1[i] = l2;
    ic2[i] = l1;
  }

  // Steps are counted 1..n as in the published algorithm: ncp[l] is the step at which cluster l last changed
  // (0: not in this stage; in the quick-transfer stage the step plus n), live[l] the step up to which l
  // stays in the live set.

  // Optimal-transfer stage: each point is checked against every cluster in the live set.
  void OptimalTransfer() {
    for (int l = 0; l < k; ++l) {
      if (itran[l] == 1) live[l] = n + 1;
    }
    for (int i = 0; i < n; ++i) {
      const int step = i + 1;
      ++indx;
      const int l1 = ic1[i];
      if (nc[l1] != 1) {
        if (ncp[l1] != 0) d[i] = Dist(i, l1) * An1(l1, i);
        const int ll = ic2[i];
        int l2 = ll;
        double r2 = Dist(i, l2) * An2(l2, i);
        for (int l = 0; l < k; ++l) {
          if ((step >= live[l1] && step >= live[l]) || l == l1 || l == ll) continue;
          const double rr = Dist(i, l) * An2(l, i);
          if (rr < r2) {
            r2 = rr;
            l2 = l;
          }
        }
        if (r2 >= d[i]) {
          ic2[i] = l2;
        } else {
          indx = 0;
          live[l1] = n + step;
          live[l2] = n + step;
          ncp[l1] = step;
          ncp[l2] = step;
          Move(i, l1, l2);
        }
      }
      if (indx == n) return;
    }
    for (int l = 0; l < k; ++l) {
      itran[l] = 0;
      live[l] -= n;
    }
  }

  // Quick-transfer stage: each point is checked only against its second-closest cluster, until no point has
  // moved in n consecutive steps.
  void QuickTransfer() {
    int icoun = 0, istep = 0;
    const long long limit = 50LL * n + 1000;  // a guard against cycling on exact ties
    while (istep < limit) {
      for (int i = 0; i < n; ++i) {
        ++icoun;
        ++istep;
        const int l1 = ic1[i], l2 = ic2[i];
        if (nc[l1] != 1) {
          if (istep <= ncp[l1]) d[i] = Dist(i, l1) * An1(l1, i);
          if (istep < ncp[l1] || istep < ncp[l2]) {
            if (Dist(i, l2) * An2(l2, i) < d[i]) {
              icoun = 0;
              indx = 0;
              itran[l1] = 1;
              itran[l2] = 1;
              ncp[l1] = istep + n;
              ncp[l2] = istep + n;
              Move(i, l1, l2);
            }
          }
        }
        if (icoun == n) return;
      }
    }
  }
};

}  // namespace

NumStatus KMeans(const Eigen::MatrixXd& data, const std::vector<int>& useVar, const Eigen::VectorXd& weights,
                 const Eigen::MatrixXd& initial, int maxIterations, KMeansResult& result) {
  const int n = static_cast<int>(data.rows()), k = static_cast<int>(initial.rows());
  std::vector<Eigen::Index> cols;
  for (Eigen::Index j = 0; j < data.cols(); ++j) {
    if (useVar[static_cast<size_t>(j)] == 1) cols.push_back(j);
  }
  if (cols.size() != static_cast<size_t>(initial.cols()) || cols.empty()) {
    return NumStatus::Fail(kBadParam, "NE_VAR_INCL_INDICATED: The number of variables, nvar = " +
                                          std::to_string(initial.cols()) + ", is not equal to the number indicated in isx, " +
                                          std::to_string(cols.size()) + ".");
  }
  if (k < 2 || k > n) {
    return NumStatus::Fail(kIntArg, "NE_INT_2: On entry, k = " + std::to_string(k) + " and n = " + std::to_string(n) +
                                        "; constraint: 2 <= k <= n.");
  }
  if (maxIterations < 1) {
    return NumStatus::Fail(kIntArg, "NE_INT_ARG_LT: On entry, maxit must not be less than 1: maxit = " +
                                        std::to_string(maxIterations) + ".");
  }
  State s;
  s.n = n;
  s.k = k;
  s.a.resize(n, static_cast<Eigen::Index>(cols.size()));
  for (size_t c = 0; c < cols.size(); ++c) s.a.col(static_cast<Eigen::Index>(c)) = data.col(cols[c]);
  s.w = weights.size() == n ? weights : Eigen::VectorXd::Ones(n);
  if ((s.w.array() <= 0).any()) return NumStatus::Fail(kRealArg, "NE_REAL_ARG_LE: A weight is not positive.");
  s.c = initial;
  // Nearest and second-nearest initial centre of each point.
  s.ic1.assign(static_cast<size_t>(n), 0);
  s.ic2.assign(static_cast<size_t>(n), 1);
  for (int i = 0; i < n; ++i) {
    double d1 = s.Dist(i, 0), d2 = s.Dist(i, 1);
    int c1 = 0, c2 = 1;
    if (d2 < d1) {
      std::swap(d1, d2);
      std::swap(c1, c2);
    }
    for (int l = 2; l < k; ++l) {
      const double dl = s.Dist(i, l);
      if (dl < d1) {
        d2 = d1;
        c2 = c1;
        d1 = dl;
        c1 = l;
      } else if (dl < d2) {
        d2 = dl;
        c2 = l;
      }
    }
    s.ic1[static_cast<size_t>(i)] = c1;
    s.ic2[static_cast<size_t>(i)] = c2;
  }
  // Centres become the means of their first members.
  s.c.setZero();
  s.nw = Eigen::VectorXd::Zero(k);
  s.nc.assign(static_cast<size_t>(k), 0);
  for (int i = 0; i < n; ++i) {
    const int l = s.ic1[static_cast<size_t>(i)];
    s.c.row(l) += s.w(i) * s.a.row(i);
    s.nw(l) += s.w(i);
    ++s.nc[static_cast<size_t>(l)];
  }
  for (int l = 0; l < k; ++l) {
    if (s.nc[static_cast<size_t>(l)] == 0) {
      return NumStatus::Fail(kClusterEmpty, "NE_CLUSTER_EMPTY: Cluster " + std::to_string(l + 1) +
                                                " has no members after the initial allocation.");
    }
    s.c.row(l) /= s.nw(l);
  }
  s.d.assign(static_cast<size_t>(n), 0.0);
  s.itran.assign(static_cast<size_t>(k), 1);
  s.ncp.assign(static_cast<size_t>(k), -1);
  s.live.assign(static_cast<size_t>(k), 0);
  s.indx = 0;
  bool converged = false;
  int iter = 0;
  for (iter = 1; iter <= maxIterations; ++iter) {
    s.OptimalTransfer();
    if (s.indx == n) {
      converged = true;
      break;
    }
    s.QuickTransfer();
    if (k == 2) {
      converged = true;
      break;
    }
    for (int l = 0; l < k; ++l) s.ncp[static_cast<size_t>(l)] = 0;
  }
  if (!converged) {
    return NumStatus::Fail(kNotConverged, "NE_TOO_MANY: Convergence has not been achieved within maxit = " +
                                              std::to_string(maxIterations) + " iterations.");
  }
  // Final centres and within-cluster sums of squares from the memberships.
  result.centres = Eigen::MatrixXd::Zero(k, s.a.cols());
  result.weightSum = Eigen::VectorXd::Zero(k);
  result.withinSS = Eigen::VectorXd::Zero(k);
  result.size.assign(static_cast<size_t>(k), 0);
  result.cluster.assign(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    const int l = s.ic1[static_cast<size_t>(i)];
    result.centres.row(l) += s.w(i) * s.a.row(i);
    result.weightSum(l) += s.w(i);
    ++result.size[static_cast<size_t>(l)];
    result.cluster[static_cast<size_t>(i)] = l + 1;
  }
  for (int l = 0; l < k; ++l) result.centres.row(l) /= result.weightSum(l);
  for (int i = 0; i < n; ++i) {
    const int l = s.ic1[static_cast<size_t>(i)];
    result.withinSS(l) += s.w(i) * (s.a.row(i) - result.centres.row(l)).squaredNorm();
  }
  result.iterations = iter;
  return {};
}

}  // namespace kv::numeric
