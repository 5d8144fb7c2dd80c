// Newton-Raphson fit of a binary logistic regression with separation and rank checks.
#include "platform/numeric/logistic_binfit.h"

#include <cmath>
#include <string>

namespace kv::numeric {
namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

constexpr double kRankThreshold = 1e-10;  // relative pivot size below which the information counts as singular
constexpr double kSeparatedEta = 15.0;    // |eta| beyond which a fitted probability is numerically 0 or 1

// log(1 + exp(t)) without overflow.
double Log1pExp(double t) { return t > 0 ? t + std::log1p(std::exp(-t)) : std::log1p(std::exp(t)); }

// exp only ever receives a non-positive argument, so it cannot overflow for large |t|.
double Sigmoid(double t) {
  if (t >= 0) return 1.0 / (1.0 + std::exp(-t));
  const double e = std::exp(t);
  return e / (1.0 + e);
}

// -2 log L = 2 sum [log(1 + e^eta) - y eta].
double Minus2LogLikelihood(const VectorXd& eta, const VectorXd& y) {
  // Log1pExp keeps each term finite, even where eta is large enough for exp(eta) to overflow.
  double s = 0;
  for (Eigen::Index i = 0; i < eta.size(); ++i) s += Log1pExp(eta(i)) - y(i) * eta(i);
  return 2.0 * s;
}

}  // namespace

LogisticFit FitLogistic(const MatrixXd& x, const VectorXd& y, int maxIterations) {
  LogisticFit fit;
  const Eigen::Index n = x.rows(), p = x.cols();
  if (n < 1 || y.size() != n) {
    fit.status = NumStatus::Fail(kBadParam, "NE_BAD_PARAM: " + std::to_string(n) + " rows of covariates and " +
                                                std::to_string(y.size()) + " outcomes");
    return fit;
  }
  if (maxIterations < 1) {
    fit.status = NumStatus::Fail(kBadParam, "NE_BAD_PARAM: maxIterations = " + std::to_string(maxIterations) +
                                                ", valid >= 1");
    return fit;
  }
  if (!x.allFinite()) {
    fit.status = NumStatus::Fail(kRealArg, "NE_REAL_ARG: a covariate value is not finite");
    return fit;
  }
  double ones = 0;
  for (Eigen::Index i = 0; i < n; ++i) {
    if (y(i) != 0.0 && y(i) != 1.0) {
      fit.status = NumStatus::Fail(kRealArg, "NE_REAL_ARG: outcome " + std::to_string(y(i)) + ", valid 0 or 1");
      return fit;
    }
    ones += y(i);
  }
  // With all outcomes 0 or all 1, the mean would be 0 or 1, and both log(mean) and the logit
  // starting value below would be infinite.
  if (ones == 0 || ones == static_cast<double>(n)) {
    fit.status = NumStatus::Fail(kTooFewObs, "NE_TOO_FEW_OBS: the outcome takes one value only");
    return fit;
  }

  MatrixXd design(n, p + 1);
  design.col(0).setOnes();
  design.rightCols(p) = x;
  // X'X is checked once here so that overflow in the covariates is reported as a failure rather
  // than surfacing inside the iteration.
  if (!(design.transpose() * design).allFinite()) {
    fit.status = NumStatus::Fail(kRealArg, "NE_REAL_ARG: covariate values so large that their squares overflow");
    return fit;
  }
  const double mean = ones / static_cast<double>(n);
  // The intercept-only model's estimate is the sample proportion. For example, 3 ones in 10 give
  // -2(3 ln 0.3 + 7 ln 0.7) ≈ 12.22.
  fit.nullMinus2LogLikelihood = -2.0 * (ones * std::log(mean) + (n - ones) * std::log(1.0 - mean));

  VectorXd beta = VectorXd::Zero(p + 1);
  // Starting at logit(mean) makes the start equal to the null model, so the deviance begins at the
  // null deviance.
  beta(0) = std::log(mean / (1.0 - mean));
  VectorXd eta = design * beta;
  double deviance = Minus2LogLikelihood(eta, y);

  // The weights mu(1 - mu) lie in [0, 0.25] and shrink toward 0 as fitted probabilities approach 0
  // or 1.
  auto information = [&](const VectorXd& e) {
    VectorXd w(n);
    for (Eigen::Index i = 0; i < n; ++i) {
      const double mu = Sigmoid(e(i));
      w(i) = mu * (1.0 - mu);
    }
    return MatrixXd(design.transpose() * w.asDiagonal() * design);
  };

  for (int it = 1; it <= maxIterations; ++it) {
    VectorXd residual(n);
    for (Eigen::Index i = 0; i < n; ++i) residual(i) = y(i) - Sigmoid(eta(i));
    const VectorXd score = design.transpose() * residual;
    // A rank below p + 1 only sets the singular flag; solve still returns a step in the identified
    // directions.
    Eigen::CompleteOrthogonalDecomposition<MatrixXd> cod(information(eta));
    cod.setThreshold(kRankThreshold);
    if (cod.rank() < p + 1) fit.singular = true;
    const VectorXd step = cod.solve(score);

    double t = 1.0;
    VectorXd nextBeta = beta + step, nextEta = design * nextBeta;
    double nextDeviance = Minus2LogLikelihood(nextEta, y);
    // The negated test also keeps halving when the deviance is NaN. After 30 halvings, the last
    // candidate (t = 2^-30) is accepted regardless.
    for (int halving = 0; halving < 30 && !(nextDeviance <= deviance + 1e-12 * std::abs(deviance)); ++halving) {
      t *= 0.5;
      nextBeta = beta + t * step;
      nextEta = design * nextBeta;
      nextDeviance = Minus2LogLikelihood(nextEta, y);
    }
    fit.iterations = it;
    // Convergence is judged on the step actually taken, after any halving; that step is applied
    // before the loop breaks.
    bool small = true;
    for (Eigen::Index j = 0; j <= p; ++j)
      if (std::abs(nextBeta(j) - beta(j)) > 1e-8 * (1.0 + std::abs(beta(j)))) small = false;
    beta = nextBeta;
    eta = nextEta;
    deviance = nextDeviance;
    if (small) {
      fit.converged = true;
      break;
    }
  }

  // Information and covariance come from the final eta. The pseudo-inverse lets a singular
  // information still give a covariance, and the diagonal is clipped at 0 before the square root.
  Eigen::CompleteOrthogonalDecomposition<MatrixXd> cod(information(eta));
  cod.setThreshold(kRankThreshold);
  if (cod.rank() < p + 1) fit.singular = true;
  fit.covariance = cod.pseudoInverse();
  fit.coefficients = beta;
  fit.standardErrors = fit.covariance.diagonal().cwiseMax(0.0).cwiseSqrt();
  fit.minus2LogLikelihood = deviance;
  fit.fitted.resize(n);
  bool extreme = false;
  for (Eigen::Index i = 0; i < n; ++i) {
    fit.fitted(i) = Sigmoid(eta(i));
    if (std::abs(eta(i)) > kSeparatedEta) extreme = true;
  }
  // A converged fit with extreme linear predictors is not flagged as separated.
  fit.separation = !fit.converged && extreme;
  return fit;
}

}  // namespace kv::numeric
