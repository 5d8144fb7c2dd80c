// Principal components by the symmetric eigen decomposition of the chosen cross-product matrix.
// Eigen's self-adjoint solver (Householder tridiagonalisation and implicit QL) is accurate to a few ulps of the
// largest eigenvalue for the at most few dozen variables analysed.
#include "platform/numeric/principal_components.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <string>

#include "platform/numeric/chi_square_tail.h"

namespace kv::numeric {

namespace {

// How many units of rounding (epsilon times the largest eigenvalue, per variable) an eigenvalue of an exactly
// singular cross-product matrix formed from rounded data reaches: about one at most, over data of up to 4,096
// records; four leaves room for it.
constexpr double kRoundingUnits = 4.0;

// Each column less its weighted mean, the mean kept to twice a double's digits: the weighted sum is summed
// with every product's and every addition's rounding carried (fused multiply-add, two-sum), the quotient's
// remainder recovered, and each value takes the high part off exactly (the two are near each other) before
// the low part. A mean of values near 1e12 rounded to a double is off by up to 6e-5, which is nothing beside
// the mean but moved the fourth decimal of the scores of a field whose spread is a few units of the second.
void CentreColumns(Eigen::MatrixXd& x, const Eigen::VectorXd& w, double total) {
  for (Eigen::Index c = 0; c < x.cols(); ++c) {
    double hi = 0, lo = 0;
    for (Eigen::Index i = 0; i < x.rows(); ++i) {
      const double p = w(i) * x(i, c), pErr = std::fma(w(i), x(i, c), -p);
      const double s = hi + p, bb = s - hi;
      lo += ((hi - (s - bb)) + (p - bb)) + pErr;
      hi = s;
    }
    const double q = hi / total;
    const double meanLo = (std::fma(-q, total, hi) + lo) / total;
    for (Eigen::Index i = 0; i < x.rows(); ++i) x(i, c) = (x(i, c) - q) - meanLo;
  }
}

}  // namespace

void NormaliseColumnSigns(Eigen::MatrixXd& vectors) {
  for (Eigen::Index c = 0; c < vectors.cols(); ++c) {
    Eigen::Index big = 0;
    for (Eigen::Index r = 1; r < vectors.rows(); ++r) {
      if (std::fabs(vectors(r, c)) > std::fabs(vectors(big, c)) + 1e-12) big = r;
    }
    if (vectors(big, c) < 0) vectors.col(c) = -vectors.col(c);
  }
}

NumStatus PrincipalComponents(const Eigen::MatrixXd& data, const std::vector<int>& useVar,
                              const Eigen::VectorXd& scales, const Eigen::VectorXd& weights, PcaMatrix matrix,
                              PcaScores scoreKind, int nvar, PcaResult& result) {
  const Eigen::Index n = data.rows(), m = data.cols();
  std::vector<Eigen::Index> cols;
  for (Eigen::Index j = 0; j < m; ++j) {
    if (useVar[static_cast<size_t>(j)] == 1) cols.push_back(j);
  }
  if (nvar < 1 || static_cast<size_t>(nvar) != cols.size()) {
    return NumStatus::Fail(kBadParam, "NE_VAR_INCL_INDICATED: The number of variables, nvar = " +
                                          std::to_string(nvar) + ", is not equal to the number indicated in isx, " +
                                          std::to_string(cols.size()) + ".");
  }
  const bool weighted = weights.size() == n;
  double total = static_cast<double>(n);
  if (weighted) {
    if ((weights.array() < 0).any()) return NumStatus::Fail(kRealArg, "NE_NEG_WEIGHT: A weight is negative.");
    total = weights.sum();
  }
  if (total <= nvar) {
    return NumStatus::Fail(kTooFewObs, "NE_OBSERV_LT_VAR: The number of observations is not greater than nvar = " +
                                           std::to_string(nvar) + ".");
  }
  // Centre (and scale) the analysed columns.
  Eigen::MatrixXd x(n, nvar);
  for (int c = 0; c < nvar; ++c) x.col(c) = data.col(cols[static_cast<size_t>(c)]);
  Eigen::VectorXd w = weighted ? weights : Eigen::VectorXd::Ones(n);
  CentreColumns(x, w, total);
  const Eigen::MatrixXd ssp = x.transpose() * w.asDiagonal() * x;
  Eigen::VectorXd scale = Eigen::VectorXd::Ones(nvar);
  if (matrix == PcaMatrix::Correlation) {
    for (int c = 0; c < nvar; ++c) {
      if (!(ssp(c, c) > 0)) {
        return NumStatus::Fail(kZeroVariance, "NE_ZERO_VARIANCE: Variable " +
                                                  std::to_string(cols[static_cast<size_t>(c)] + 1) +
                                                  " has zero variance.");
      }
      scale(c) = std::sqrt(ssp(c, c) / (total - 1.0));
    }
  } else if (matrix == PcaMatrix::Standardised) {
    for (int c = 0; c < nvar; ++c) {
      const double s = scales(cols[static_cast<size_t>(c)]);
      if (!(s > 0)) {
        return NumStatus::Fail(kZeroScale, "NE_ZERO_SCALE: The scale of variable " +
                                               std::to_string(cols[static_cast<size_t>(c)] + 1) +
                                               " is not positive.");
      }
      scale(c) = s;
    }
  }
  for (int c = 0; c < nvar; ++c) x.col(c) /= scale(c);
  const double divisor = matrix == PcaMatrix::SumsOfSquares ? 1.0 : total - 1.0;
  const Eigen::MatrixXd cross = (x.transpose() * w.asDiagonal() * x) / divisor;

  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(cross);
  if (solver.info() != Eigen::Success) {
    return NumStatus::Fail(kEigenNotConv, "NE_EIG_NOT_CONV: The eigen decomposition has not converged.");
  }
  // Eigen returns ascending eigenvalues: reverse to decreasing order.
  Eigen::VectorXd lambda = solver.eigenvalues().reverse();
  Eigen::MatrixXd vectors = solver.eigenvectors().rowwise().reverse();
  // Each eigenvalue is known to within a few units of rounding of the largest (the rounding of the sums of
  // products and of the decomposition, growing with the order), so one at or below that, or a negative one,
  // cannot be told from zero: the matrix is singular to working precision. A small ratio alone is no fault:
  // fields in very different units (a variance of 100 beside one of 1e-12) give one with every eigenvalue
  // well determined.
  const double floor = kRoundingUnits * nvar * std::numeric_limits<double>::epsilon() * std::max(lambda(0), 0.0);
  if (!(lambda(nvar - 1) > floor)) {
    return NumStatus::Fail(kNotPosDef, "NE_ZERO_EIGVALS: The matrix is singular: its smallest eigenvalue is zero.");
  }
  NormaliseColumnSigns(vectors);

  result.table = Eigen::MatrixXd::Zero(nvar, 6);
  const double sum = lambda.sum();
  const double multiplier = total - 1.0 - (2.0 * nvar + 5.0) / 6.0;
  double cumulative = 0;
  for (int i = 0; i < nvar; ++i) {
    cumulative += lambda(i);
    result.table(i, 0) = lambda(i);
    result.table(i, 1) = lambda(i) / sum;
    result.table(i, 2) = cumulative / sum;
    if (i < nvar - 1) {
      const int q = nvar - i;
      const Eigen::VectorXd tail = lambda.tail(q);
      const double chi = multiplier * (q * std::log(tail.mean()) - tail.array().log().sum());
      const double df = (q - 1.0) * (q + 2.0) / 2.0;
      result.table(i, 3) = chi;
      result.table(i, 4) = df;
      result.table(i, 5) = UpperChiSquare(chi, df);
    }
  }
  result.vectors = vectors;
  result.scores = x * vectors;
  for (int i = 0; i < nvar; ++i) {
    const double singular = std::sqrt(lambda(i) * divisor);
    switch (scoreKind) {
      case PcaScores::Orthonormal: result.scores.col(i) /= singular; break;
      case PcaScores::Unstandardised: break;
      case PcaScores::UnitVariance: result.scores.col(i) *= std::sqrt(total - 1.0) / singular; break;
      case PcaScores::EigenvalueVariance:
        result.scores.col(i) *= std::sqrt(lambda(i)) * std::sqrt(total - 1.0) / singular;
        break;
    }
  }
  return {};
}

}  // namespace kv::numeric
