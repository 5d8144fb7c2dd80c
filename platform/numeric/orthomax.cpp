// Generalised orthomax rotation by the SVD iteration.
#include "platform/numeric/orthomax.h"

#include <cmath>
#include <string>

namespace kv::numeric {

// The planar rotations are applied to a copy x of the loadings and accumulated in t, so x always
// equals the normalised loadings times t.
NumStatus Orthomax(const Eigen::MatrixXd& loadings, double gamma, bool normalise, double acc, int maxIterations,
                   OrthomaxResult& result) {
  const Eigen::Index p = loadings.rows(), k = loadings.cols();
  // A rotation among k factors needs at least k variables.
  if (p < 1 || k < 1 || k > p) {
    return NumStatus::Fail(kIntArg, "NE_INT_2: On entry, nvar = " + std::to_string(p) + " and k = " +
                                        std::to_string(k) + "; constraint: 1 <= k <= nvar.");
  }
  if (maxIterations < 1) {
    return NumStatus::Fail(kIntArg, "NE_INT_ARG_LT: On entry, maxit must not be less than 1: maxit = " +
                                        std::to_string(maxIterations) + ".");
  }
  // The negated form also rejects a NaN acc.
  if (!(acc >= 0)) return NumStatus::Fail(kRealArg, "NE_REAL_ARG_LT: On entry, acc must not be less than 0.0.");
  Eigen::MatrixXd x = loadings;
  Eigen::VectorXd h = Eigen::VectorXd::Ones(p);
  if (normalise) {
    for (Eigen::Index i = 0; i < p; ++i) {
      // h holds each row's length (the square root of its communality); rows become unit length
      // here and are scaled back at the end.
      h(i) = x.row(i).norm();
      if (!(h(i) > 0)) {
        return NumStatus::Fail(kRealArg, "NE_ZERO_COMMUNALITY: Row " + std::to_string(i + 1) +
                                             " of the loadings is zero and cannot be normalised.");
      }
      x.row(i) /= h(i);
    }
  }
  // Orthomax criterion of the (normalised) loadings.
  auto criterion = [&](const Eigen::MatrixXd& z) {
    const Eigen::ArrayXXd sq = z.array().square();
    const Eigen::ArrayXd colSquares = sq.colwise().sum().transpose();
    // The criterion is the sum of fourth powers minus gamma/p times the sum over columns of each
    // column's squared sum of squares.
    return sq.square().sum() - gamma / static_cast<double>(p) * colSquares.square().sum();
  };
  Eigen::MatrixXd t = Eigen::MatrixXd::Identity(k, k);
  result.iterations = 0;
  // With one factor, t stays the identity and iterations stays 0.
  if (k > 1) {
    double previous = criterion(x);
    bool converged = false;
    // One sweep of planar rotations over every pair of factors.
    auto sweep = [&]() {
      for (Eigen::Index a = 0; a < k - 1; ++a) {
        for (Eigen::Index b = a + 1; b < k; ++b) {
          // Closed-form best angle for the pair (a, b) (Kaiser 1958, generalised to orthomax).
          double su = 0, sv = 0, suv = 0, suu_vv = 0;
          for (Eigen::Index i = 0; i < p; ++i) {
            // u and v are the terms whose sums give the closed-form angle for the pair (a, b).
            const double u = x(i, a) * x(i, a) - x(i, b) * x(i, b);
            const double v = 2.0 * x(i, a) * x(i, b);
            su += u;
            sv += v;
            suv += u * v;
            suu_vv += u * u - v * v;
          }
          const double num = 2.0 * (suv - gamma * su * sv / static_cast<double>(p));
          const double den = suu_vv - gamma * (su * su - sv * sv) / static_cast<double>(p);
          // Here atan2 would give 0, so phi would be 0 and the pair is left unchanged. With num 0
          // and den < 0, atan2 gives pi, so phi = pi/4.
          if (num == 0 && den >= 0) continue;
          const double phi = std::atan2(num, den) / 4.0;
          const double c = std::cos(phi), s = std::sin(phi);
          const Eigen::VectorXd xa = x.col(a), xb = x.col(b);
          // The same rotation is applied to x and t, which keeps t orthogonal and x in step with
          // it.
          x.col(a) = c * xa + s * xb;
          x.col(b) = -s * xa + c * xb;
          const Eigen::VectorXd ta = t.col(a), tb = t.col(b);
          t.col(a) = c * ta + s * tb;
          t.col(b) = -s * ta + c * tb;
        }
      }
    };
    for (int iter = 1; iter <= maxIterations && !converged; ++iter) {
      sweep();
      const double current = criterion(x);
      result.iterations = iter;
      // The test is relative to the previous criterion; with acc = 0, only an unchanged criterion
      // counts as converged.
      converged = std::fabs(current - previous) <= acc * std::fabs(previous);
      previous = current;
    }
    // acc decides success within maxit; once it is met, a few more sweeps settle the rotation to full
    // precision, so that the printed loadings do not depend on where inside acc the test stopped.
    for (int polish = 0; converged && polish < 100; ++polish) {
      sweep();
      const double current = criterion(x);
      // The extra sweeps run at most 100 times and are not counted in iterations.
      const bool settled = std::fabs(current - previous) <= 1e-15 * std::fabs(previous);
      previous = current;
      if (settled) break;
    }
    if (!converged) {
      return NumStatus::Fail(kNotConverged, "NE_ROT_NOT_CONV: The rotation has not converged in maxit = " +
                                                std::to_string(maxIterations) + " iterations.");
    }
  }
  result.rotation = t;
  // h is all ones without normalisation, so this only restores row lengths when they were divided
  // out.
  result.loadings = h.asDiagonal() * x;
  return {};
}

}  // namespace kv::numeric
