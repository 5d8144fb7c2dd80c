// Cox regression by Newton-Raphson on the Breslow partial likelihood.
#include "platform/numeric/cox_regression.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

namespace kv::numeric {

namespace {

// Result of one evaluation at a given beta: the log partial likelihood, its gradient (score) and
// the negative Hessian (information). FitCox solves info * step = score for the Newton step and
// compares logLik values to accept or halve that step.
struct Evaluation {
  double logLik = 0;
  Eigen::VectorXd score;
  Eigen::MatrixXd info;
};

// Observations of one stratum sorted by decreasing time, so that a risk set is a prefix.
struct Stratum {
  // Row indexes into x, time and censored; FitCox sorts them by decreasing time before Evaluate
  // walks them.
  std::vector<Eigen::Index> rows;
};

// Walks each stratum in decreasing time and keeps running sums s0 = sum exp(eta), s1 = sum w x and
// s2 = sum w x x'. The risk set at t (everyone with time >= t) is therefore a prefix, and each sum
// only grows. The sums restart for every stratum, so strata contribute independently.
Evaluation Evaluate(const Eigen::MatrixXd& x, const Eigen::VectorXd& time, const std::vector<int>& censored,
                    const std::vector<Stratum>& strata, const Eigen::VectorXd& beta) {
  const Eigen::Index p = x.cols();
  Evaluation e;
  e.score = Eigen::VectorXd::Zero(p);
  e.info = Eigen::MatrixXd::Zero(p, p);
  const Eigen::VectorXd eta = x * beta;
  for (const Stratum& s : strata) {
    double s0 = 0;
    Eigen::VectorXd s1 = Eigen::VectorXd::Zero(p);
    Eigen::MatrixXd s2 = Eigen::MatrixXd::Zero(p, p);
    size_t i = 0;
    while (i < s.rows.size()) {
      // All observations tied at this time join the risk set together.
      const double t = time(s.rows[i]);
      size_t j = i;
      int deaths = 0;
      Eigen::VectorXd deathSum = Eigen::VectorXd::Zero(p);
      double deathEta = 0;
      // The whole group with exactly equal times joins the sums before any death term is taken, so
      // tied deaths share one risk set that includes each of them.
      for (; j < s.rows.size() && time(s.rows[j]) == t; ++j) {
        const Eigen::Index r = s.rows[j];
        const double w = std::exp(eta(r));
        s0 += w;
        s1 += w * x.row(r).transpose();
        s2 += w * x.row(r).transpose() * x.row(r);
        if (censored[static_cast<size_t>(r)] == 0) {
          ++deaths;
          deathSum += x.row(r).transpose();
          deathEta += eta(r);
        }
      }
      // Breslow ties: every death in the group uses the same denominator. For example, two deaths
      // with s0 = 4 add eta1 + eta2 - 2 log 4. Groups of censored rows only enlarge the sums.
      if (deaths > 0) {
        const Eigen::VectorXd mean = s1 / s0;
        e.logLik += deathEta - deaths * std::log(s0);
        e.score += deathSum - deaths * mean;
        // Each death adds the weighted covariance of the covariates over the risk set.
        e.info += deaths * (s2 / s0 - mean * mean.transpose());
      }
      i = j;
    }
  }
  return e;
}

}  // namespace

NumStatus FitCox(const CoxRequest& rq, CoxResult& result) {
  const Eigen::Index n = rq.z.rows();
  std::vector<Eigen::Index> cols;
  for (Eigen::Index j = 0; j < rq.z.cols(); ++j) {
    // Only a flag of exactly 1 selects a column; useVar needs at least z.cols() entries.
    if (rq.useVar[static_cast<size_t>(j)] == 1) cols.push_back(j);
  }
  const Eigen::Index p = static_cast<Eigen::Index>(cols.size());
  if (n < 2) return NumStatus::Fail(kIntArg, "NE_INT_ARG_LT: On entry, n must not be less than 2: n = " + std::to_string(n) + ".");
  if (p < 1) return NumStatus::Fail(kBadParam, "NE_BAD_PARAM: No covariate is in the model.");
  Eigen::MatrixXd x(n, p);
  for (Eigen::Index c = 0; c < p; ++c) x.col(c) = rq.z.col(cols[static_cast<size_t>(c)]);
  // Covariates centred at their means: the partial likelihood, its derivatives and the survivor function at
  // the means are the same, but exp(beta' z) no longer overflows for a covariate with a large mean (1e6).
  x.rowwise() -= x.colwise().mean();
  // With strata <= 0, every row goes into one stratum and rq.stratum is not read.
  const int nStrata = std::max(rq.strata, 1);
  std::vector<Stratum> strata(static_cast<size_t>(nStrata));
  int events = 0;
  for (Eigen::Index i = 0; i < n; ++i) {
    int s = 1;
    if (rq.strata > 0) {
      s = rq.stratum[static_cast<size_t>(i)];
      if (s < 1 || s > rq.strata) {
        return NumStatus::Fail(kIntArg, "NE_INT_ARG: Observation " + std::to_string(i + 1) + " has stratum " +
                                            std::to_string(s) + ", outside 1 to " + std::to_string(rq.strata) + ".");
      }
    }
    // Stratum numbers are 1-based.
    strata[static_cast<size_t>(s - 1)].rows.push_back(i);
    if (rq.censored[static_cast<size_t>(i)] == 0) ++events;
  }
  if (events == 0) return NumStatus::Fail(kTooFewObs, "NE_NO_FAILURES: All the observations are censored.");
  for (Stratum& s : strata) {
    // Decreasing time makes each risk set a prefix, as Evaluate requires; stable_sort keeps input
    // order within ties.
    std::stable_sort(s.rows.begin(), s.rows.end(), [&](Eigen::Index a, Eigen::Index b) { return rq.time(a) > rq.time(b); });
  }
  // A start vector is used only when its length equals the number of selected covariates;
  // otherwise beta starts at zero.
  Eigen::VectorXd beta = rq.start.size() == p ? rq.start : Eigen::VectorXd::Zero(p);
  Evaluation e = Evaluate(x, rq.time, rq.censored, strata, beta);
  result.iterations = 0;
  NumStatus status;
  if (rq.maxIterations > 0) {
    bool converged = false;
    int polish = 0;
    // Once converged, the bound grows by polish, allowing up to two steps beyond maxIterations.
    for (int iter = 1; iter <= rq.maxIterations + polish; ++iter) {
      Eigen::LDLT<Eigen::MatrixXd> ldlt(e.info);
      // An information matrix that fails to factor, is not positive, or has its smallest pivot
      // within 1e-12 of the largest ends the fit. Beta and the deviance are not written on this
      // path.
      if (ldlt.info() != Eigen::Success || !ldlt.isPositive() || ldlt.vectorD().minCoeff() <= 1e-12 * std::max(1.0, ldlt.vectorD().maxCoeff())) {
        return NumStatus::Fail(kSingular, "NE_SINGULAR: The information matrix is singular; the covariates may be "
                                          "collinear.");
      }
      Eigen::VectorXd stepVec = ldlt.solve(e.score);
      Evaluation next = Evaluate(x, rq.time, rq.censored, strata, beta + stepVec);
      // Halves until the likelihood does not fall by more than a relative 1e-12, at most 30 times.
      // After that the shortened step is taken anyway. A NaN logLik fails the test and keeps
      // halving.
      for (int halve = 0; halve < 30 && !(next.logLik >= e.logLik - 1e-12 * std::fabs(e.logLik)); ++halve) {
        stepVec /= 2;
        next = Evaluate(x, rq.time, rq.censored, strata, beta + stepVec);
      }
      // Change in deviance, since the deviance is -2 logLik.
      const double change = std::fabs(2 * (next.logLik - e.logLik));
      beta += stepVec;
      e = next;
      // Polishing steps do not count as iterations.
      if (!converged) result.iterations = iter;
      if (converged) {
        // Polishing stops early when the deviance change drops below a relative 1e-13.
        if (change <= 1e-13 * (2 * std::fabs(e.logLik) + 1e-13)) break;
        continue;
      }
      // For example, with tolerance 1e-7 and deviance 100, the fit converges when the deviance
      // changes by at most about 1e-5.
      if (change <= rq.tolerance * (2 * std::fabs(e.logLik) + rq.tolerance)) {
        converged = true;
        polish = 2;  // two more Newton steps settle the estimates to full precision
      }
    }
    // A non-converged fit still fills in the deviance, estimates, covariance and survivor below.
    if (!converged) {
      status = NumStatus::Fail(kNotConverged, "NE_CONVERGENCE: The fit has not converged in " +
                                                  std::to_string(rq.maxIterations) + " iterations.");
    }
  }
  result.deviance = -2 * e.logLik;
  result.beta = beta;
  Eigen::LDLT<Eigen::MatrixXd> ldlt(e.info);
  // When the information matrix is not invertible, the covariance is all zeros, so every standard
  // error is zero.
  if (ldlt.info() == Eigen::Success && ldlt.isPositive() && ldlt.vectorD().minCoeff() > 0) {
    result.covariance = ldlt.solve(Eigen::MatrixXd::Identity(p, p));
  } else {
    result.covariance = Eigen::MatrixXd::Zero(p, p);
  }
  // Clamping at zero keeps sqrt away from small negative diagonals caused by rounding.
  result.se = result.covariance.diagonal().array().max(0.0).sqrt();

  // Survivor function at the mean covariates, per stratum, at every distinct failure time.
  result.times.clear();
  // Failure times are pooled over all strata; a stratum with no death at a time keeps its hazard
  // unchanged there.
  for (Eigen::Index i = 0; i < n; ++i) {
    if (rq.censored[static_cast<size_t>(i)] == 0) result.times.push_back(rq.time(i));
  }
  std::sort(result.times.begin(), result.times.end());
  result.times.erase(std::unique(result.times.begin(), result.times.end()), result.times.end());
  // x is centred, so zbar is zero up to rounding and meanRisk is about 1.
  const Eigen::RowVectorXd zbar = x.colwise().mean();
  const double meanRisk = std::exp(zbar.dot(beta));
  const Eigen::VectorXd risk = (x * beta).array().exp();
  result.survivor = Eigen::MatrixXd::Ones(static_cast<Eigen::Index>(result.times.size()), nStrata);
  for (int s = 0; s < nStrata; ++s) {
    const auto& rows = strata[static_cast<size_t>(s)].rows;  // decreasing time
    double hazard = 0;
    // rows[0..k) are the observations with time >= t; k only decreases as t rises.
    size_t k = rows.size();  // walk upwards in time from the end of the list
    double riskSum = 0;
    for (Eigen::Index r : rows) riskSum += risk(r);
    for (size_t ti = 0; ti < result.times.size(); ++ti) {
      const double t = result.times[ti];
      // Drop from the risk set those who left before t.
      while (k > 0 && rq.time(rows[k - 1]) < t) {
        riskSum -= risk(rows[k - 1]);
        --k;
      }
      int deaths = 0;
      // Rows tied at t lie at the tail of the prefix, so the scan runs backwards from k - 1 and
      // stops at the first larger time.
      for (size_t q = k; q-- > 0 && rq.time(rows[q]) == t;) {
        if (rq.censored[static_cast<size_t>(rows[q])] == 0) ++deaths;
      }
      // For example, 2 deaths with riskSum 8 add 0.25 to the cumulative hazard.
      if (deaths > 0 && riskSum > 0) hazard += deaths / riskSum;
      result.survivor(static_cast<Eigen::Index>(ti), s) = std::exp(-hazard * meanRisk);
    }
  }
  // Empty (success) unless the fit did not converge.
  return status;
}

}  // namespace kv::numeric
