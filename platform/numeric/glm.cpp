// IRLS for binomial and Poisson generalised linear models.
#include "platform/numeric/glm.h"

#include "platform/numeric/normal_distribution.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kv::numeric {

namespace {

// Binomial means are kept in [1e-12, 1 - 1e-12] by Clamp, so the variance pi(1 - pi) stays
// positive and the working weights stay finite.
constexpr double kPiMin = 1e-12;

// Bundles family and link so that each IRLS step can get the mean, its derivative in eta, the link
// and the variance function. Mean maps eta to pi or mu, and LinkOf is its inverse, which is used
// only for the starting eta.
struct Family {
  GlmFamily family;
  GlmLink link;

  // Mean per unit (pi for the binomial, mu for the Poisson) and its derivative, from the linear predictor.
  double Mean(double eta) const {
    switch (link) {
      case GlmLink::Logit: return 1.0 / (1.0 + std::exp(-eta));
      case GlmLink::Probit: return NormalCdf(eta);
      // pi = 1 - exp(-exp(eta)) is computed with expm1 so that small means keep their digits: eta
      // = -20 gives about 2.06e-9 instead of a difference of two numbers near 1.
      case GlmLink::CLogLog: return -std::expm1(-std::exp(eta));
      case GlmLink::Log: return std::exp(eta);
    }
    return 0;
  }
  double MeanDerivative(double eta) const {
    switch (link) {
      case GlmLink::Logit: {
        const double p = Mean(eta);
        return p * (1 - p);
      }
      // The derivative of the probit mean is the standard normal density at eta.
      case GlmLink::Probit: return std::exp(-eta * eta / 2) / std::sqrt(2 * M_PI);
      // The derivative of 1 - exp(-e^eta) is e^eta exp(-e^eta), which is written here as one
      // exponent.
      case GlmLink::CLogLog: return std::exp(eta - std::exp(eta));
      case GlmLink::Log: return std::exp(eta);
    }
    return 0;
  }
  double LinkOf(double mean) const {
    switch (link) {
      case GlmLink::Logit: return std::log(mean / (1 - mean));
      case GlmLink::Probit: return NormalQuantile(mean);
      case GlmLink::CLogLog: return std::log(-std::log1p(-mean));
      case GlmLink::Log: return std::log(mean);
    }
    return 0;
  }
  // The variance function per unit. The prior weight (w t or w) enters the working weights
  // separately.
  double Variance(double mean) const { return family == GlmFamily::Binomial ? mean * (1 - mean) : mean; }
  double Clamp(double mean) const {
    if (family == GlmFamily::Binomial) return std::clamp(mean, kPiMin, 1 - kPiMin);
    // The Poisson mean is only floored away from 0, so dividing by Variance stays finite.
    return std::max(mean, 1e-300);
  }
};

// One deviance term. y = 0 contributes 0, the limit of y log y, so zero counts and all-failure
// units give no 0 * log 0.
double YLogYOverMu(double y, double mu) { return y > 0 ? y * std::log(y / mu) : 0.0; }

}  // namespace

// Builds the design, checks and reshapes each unit, runs the IRLS steps, then recomputes the
// covariance, leverages and deviance residuals at the final estimates. Each warning status is
// returned only after result is filled in.
NumStatus FitGlm(const GlmRequest& rq, GlmResult& result) {
  const Eigen::Index n = rq.x.rows(), m = rq.x.cols();
  const bool binomial = rq.family == GlmFamily::Binomial;
  const Family fam{rq.family, rq.link};
  std::vector<Eigen::Index> cols;
  for (Eigen::Index j = 0; j < m; ++j) {
    if (rq.useVar[static_cast<size_t>(j)] > 0) cols.push_back(j);
  }
  // The intercept takes column 0. For example, m = 4 with useVar {1, 0, 2, 0} and an intercept
  // gives p = 3: intercept, x1, x3.
  const Eigen::Index p = static_cast<Eigen::Index>(cols.size()) + (rq.intercept ? 1 : 0);
  if (n < 1) return NumStatus::Fail(kIntArg, "NE_INT_ARG_LT: On entry, n must not be less than 1: n = " + std::to_string(n) + ".");
  if (p < 1) return NumStatus::Fail(kBadParam, "NE_BAD_PARAM: The model has no parameter.");
  // Design matrix, prior weights and responses per unit.
  Eigen::MatrixXd design(n, p);
  if (rq.intercept) design.col(0).setOnes();
  for (size_t c = 0; c < cols.size(); ++c) design.col(static_cast<Eigen::Index>(c) + (rq.intercept ? 1 : 0)) = rq.x.col(cols[c]);
  // An offset or weight vector whose length is not n, an empty one included, is treated as zeros
  // or ones.
  Eigen::VectorXd prior(n), response(n), offset = rq.offset.size() == n ? rq.offset : Eigen::VectorXd::Zero(n);
  double used = 0;
  for (Eigen::Index i = 0; i < n; ++i) {
    const double w = rq.weights.size() == n ? rq.weights(i) : 1.0;
    // The negated test also rejects a NaN weight.
    if (!(w >= 0)) return NumStatus::Fail(kRealArg, "NE_NEG_WEIGHT: Weight " + std::to_string(i + 1) + " is negative.");
    if (!std::isfinite(offset(i))) {
      return NumStatus::Fail(kRealArg, "NE_REAL_ARG: Offset " + std::to_string(i + 1) + " is not a finite number.");
    }
    const double y = rq.y(i);
    if (binomial) {
      const double t = rq.trials(i);
      if (!(t >= 0) || !(y >= 0) || y > t) {
        return NumStatus::Fail(kRealArg, "NE_REAL_ARG: Observation " + std::to_string(i + 1) +
                                             " has y outside the range 0 to t, or a negative t.");
      }
      // A binomial unit is modelled as the proportion y/t with prior weight w t. When t = 0 the
      // prior weight is 0, so the unit drops out of the deviance and the count of units used.
      prior(i) = w * t;
      response(i) = t > 0 ? y / t : 0.0;
    } else {
      if (!(y >= 0)) return NumStatus::Fail(kRealArg, "NE_REAL_ARG: Observation " + std::to_string(i + 1) + " has a negative count.");
      prior(i) = w;
      response(i) = y;
    }
    // used counts the units with positive prior weight, and it becomes the observation count in
    // df.
    if (prior(i) > 0) used += 1;
  }
  if (used < 1) return NumStatus::Fail(kTooFewObs, "NE_TOO_FEW_OBS: No observation has a positive weight.");

  Eigen::VectorXd mean(n), eta(n);
  for (Eigen::Index i = 0; i < n; ++i) {
    // The 0.5 shift keeps the link finite at y = 0 or y = t. For a binomial unit with y = 0 and t
    // = 4 the start is 0.1, whose logit is -2.197; a Poisson count of 0 starts at 0.5.
    const double start = binomial ? (rq.y(i) + 0.5) / (rq.trials(i) + 1.0) : rq.y(i) + 0.5;
    mean(i) = start;
    eta(i) = fam.LinkOf(start);
  }
  // Sums over the units with positive prior weight, using the original y and t. The binomial
  // fitted count is t times the mean.
  auto deviance = [&](const Eigen::VectorXd& mu) {
    double dev = 0;
    for (Eigen::Index i = 0; i < n; ++i) {
      if (prior(i) <= 0) continue;
      const double w = rq.weights.size() == n ? rq.weights(i) : 1.0;
      if (binomial) {
        const double t = rq.trials(i), y = rq.y(i), fit = t * mu(i);
        dev += 2 * w * (YLogYOverMu(y, fit) + YLogYOverMu(t - y, t - fit));
      } else {
        dev += 2 * w * (YLogYOverMu(rq.y(i), mu(i)) - (rq.y(i) - mu(i)));
      }
    }
    return dev;
  };

  Eigen::VectorXd beta = Eigen::VectorXd::Zero(p), working(n);
  std::vector<bool> aliased(static_cast<size_t>(p), false);
  Eigen::MatrixXd unscaledCov;
  // The rank of the first step; any later step with a different rank sets rankChanged.
  int firstRank = -1;
  bool rankChanged = false, converged = false;
  double dev = deviance(mean), devOld = dev;
  int extra = 0;
  int iter = 0;
  // One weighted least-squares step from the current mean; returns the rank.
  auto step = [&]() {
    for (Eigen::Index i = 0; i < n; ++i) {
      const double deriv = std::max(fam.MeanDerivative(eta(i)), 1e-300);
      working(i) = prior(i) * deriv * deriv / fam.Variance(mean(i));
    }
    Eigen::VectorXd z(n);
    for (Eigen::Index i = 0; i < n; ++i) {
      z(i) = eta(i) - offset(i) + (response(i) - mean(i)) / std::max(fam.MeanDerivative(eta(i)), 1e-300);
    }
    const Eigen::VectorXd root = working.array().sqrt();
    const Eigen::MatrixXd wx = root.asDiagonal() * design;
    // Sequential aliasing: keep column j unless it lies in the span of the kept columns before it.
    Eigen::MatrixXd basis(n, 0);
    std::vector<Eigen::Index> kept;
    for (Eigen::Index j = 0; j < p; ++j) {
      Eigen::VectorXd v = wx.col(j);
      const double norm = v.norm();
      for (Eigen::Index b = 0; b < basis.cols(); ++b) v -= basis.col(b).dot(v) * basis.col(b);
      const bool keep = norm > 0 && v.norm() > 1e-9 * norm;
      aliased[static_cast<size_t>(j)] = !keep;
      if (keep) {
        basis.conservativeResize(n, basis.cols() + 1);
        basis.col(basis.cols() - 1) = v / v.norm();
        kept.push_back(j);
      }
    }
    const Eigen::Index r = static_cast<Eigen::Index>(kept.size());
    Eigen::MatrixXd sub(n, r);
    for (Eigen::Index c = 0; c < r; ++c) sub.col(c) = wx.col(kept[static_cast<size_t>(c)]);
    const Eigen::VectorXd rhs = root.cwiseProduct(z);
    // Solves by QR on the kept weighted columns; each aliased column keeps the 0 set just below.
    const Eigen::VectorXd coef = sub.householderQr().solve(rhs);
    beta.setZero();
    for (Eigen::Index c = 0; c < r; ++c) beta(kept[static_cast<size_t>(c)]) = coef(c);
    unscaledCov = Eigen::MatrixXd::Zero(p, p);
    const Eigen::MatrixXd inv = (sub.transpose() * sub).inverse();
    for (Eigen::Index a = 0; a < r; ++a) {
      for (Eigen::Index b = 0; b < r; ++b) unscaledCov(kept[static_cast<size_t>(a)], kept[static_cast<size_t>(b)]) = inv(a, b);
    }
    // The mean is clamped before the next step computes its weights from it.
    eta = design * beta + offset;
    for (Eigen::Index i = 0; i < n; ++i) mean(i) = fam.Clamp(fam.Mean(eta(i)));
    return static_cast<int>(r);
  };
  // Up to maxIterations steps until the deviance settles, then at most three polishing steps: a deviance
  // that keeps moving in its last digits (a covariate near 1e6) must not hold the loop below the limit.
  while ((!converged && iter < rq.maxIterations) || (converged && extra < 3)) {
    const int rank = step();
    // iterations counts only the steps taken before the tolerance is met; polishing steps are not
    // counted.
    if (!converged) ++iter;
    if (firstRank < 0) firstRank = rank;
    if (rank != firstRank) rankChanged = true;
    result.rank = rank;
    devOld = dev;
    dev = deviance(mean);
    // A relative test. With tolerance 1e-7 and D = 50, the step counts as settled once |D - D_old|
    // <= about 5e-6.
    const bool small = std::fabs(dev - devOld) <= rq.tolerance * (std::fabs(dev) + rq.tolerance);
    if (converged) {
      ++extra;
      // Polishing stops early once the deviance changes by about 1e-13 relative or less.
      if (std::fabs(dev - devOld) <= 1e-13 * (std::fabs(dev) + 1e-13)) break;
    } else if (small) {
      converged = true;
    }
  }
  result.iterations = iter;
  // Results at the final estimates.
  result.deviance = dev;
  // For example, 10 units of which 2 have weight 0, fitted with rank 3, give df = 5.
  result.df = used - result.rank;
  result.beta = beta;
  result.eta = eta;
  result.fitted.resize(n);
  result.residual.resize(n);
  result.leverage.resize(n);
  for (Eigen::Index i = 0; i < n; ++i) {
    // The weights are recomputed at the final mean, because the last step's weights belong to the
    // mean before it.
    const double deriv = std::max(fam.MeanDerivative(eta(i)), 1e-300);
    working(i) = prior(i) * deriv * deriv / fam.Variance(mean(i));
  }
  // Covariance and leverages from the weights at the final estimates.
  {
    std::vector<Eigen::Index> kept;
    for (Eigen::Index j = 0; j < p; ++j) {
      if (!aliased[static_cast<size_t>(j)]) kept.push_back(j);
    }
    const Eigen::Index r = static_cast<Eigen::Index>(kept.size());
    Eigen::MatrixXd sub(n, r);
    for (Eigen::Index c = 0; c < r; ++c) sub.col(c) = design.col(kept[static_cast<size_t>(c)]);
    // X'WX on the columns left unaliased by the last step. Its inverse is the covariance with
    // dispersion 1, and aliased rows and columns stay 0.
    const Eigen::MatrixXd info = sub.transpose() * working.asDiagonal() * sub;
    const Eigen::MatrixXd inv = info.inverse();
    result.covariance = Eigen::MatrixXd::Zero(p, p);
    for (Eigen::Index a = 0; a < r; ++a) {
      for (Eigen::Index b = 0; b < r; ++b) result.covariance(kept[static_cast<size_t>(a)], kept[static_cast<size_t>(b)]) = inv(a, b);
    }
    // h_i = w_i x_i' (X'WX)^-1 x_i, the diagonal of the weighted hat matrix.
    for (Eigen::Index i = 0; i < n; ++i) result.leverage(i) = working(i) * sub.row(i).dot(inv * sub.row(i).transpose());
  }
  // Negative diagonal entries from rounding are floored at 0 before the square root.
  result.se = result.covariance.diagonal().array().max(0.0).sqrt();
  for (Eigen::Index i = 0; i < n; ++i) {
    const double w = rq.weights.size() == n ? rq.weights(i) : 1.0;
    double unit = 0, fit = 0, y = rq.y(i);
    if (binomial) {
      const double t = rq.trials(i);
      fit = t * mean(i);
      unit = 2 * w * (YLogYOverMu(y, fit) + YLogYOverMu(t - y, t - fit));
    } else {
      fit = mean(i);
      unit = 2 * w * (YLogYOverMu(y, fit) - (y - fit));
    }
    result.fitted(i) = fit;
    // The sign of y - fitted times the square root of the unit deviance, which is floored at 0
    // against rounding.
    result.residual(i) = (y >= fit ? 1.0 : -1.0) * std::sqrt(std::max(unit, 0.0));
  }
  // The warnings are checked in a fixed order (not converged, rank changed, zero df), and only the
  // first that applies is returned.
  if (!converged) {
    return NumStatus::Fail(kLsqIterNotConv, "NE_LSQ_ITER_NOT_CONV: The iterative weighted least squares has not "
                                            "converged in " + std::to_string(rq.maxIterations) + " iterations.");
  }
  if (rankChanged) {
    return NumStatus::Fail(kRankChanged, "NE_RANK_CHANGED: The rank of the model changed during the iterations.");
  }
  if (result.df <= 0) {
    return NumStatus::Fail(kZeroDofError, "NE_ZERO_DOF_ERROR: The degrees of freedom for error are 0.");
  }
  return {};
}

}  // namespace kv::numeric
