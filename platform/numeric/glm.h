// Generalised linear models fitted by iteratively reweighted least squares: binomial (logit, probit,
// complementary log-log links) and Poisson (log link) with optional prior weights and offsets.
#pragma once

#include <Eigen/Dense>
#include <vector>

#include "platform/numeric/normal_distribution.h"  // the probit link; kept here for existing includers
#include "platform/numeric/numeric_status.h"

namespace kv::numeric {

enum class GlmFamily { Binomial, Poisson };
enum class GlmLink { Logit, Probit, CLogLog, Log };

struct GlmRequest {
  GlmFamily family = GlmFamily::Binomial;
  GlmLink link = GlmLink::Logit;
  bool intercept = true;
  Eigen::MatrixXd x;          // n x m covariates
  std::vector<int> useVar;    // m flags; a flag above 0 puts the column in the model
  Eigen::VectorXd y;          // successes (binomial) or counts (Poisson)
  Eigen::VectorXd trials;     // binomial denominators t (unused for Poisson)
  Eigen::VectorXd weights;    // prior weights, empty = all 1; a weight of 0 leaves the observation out
  Eigen::VectorXd offset;     // added to the linear predictor, empty = none
  double tolerance = 1e-7;    // convergence: |D - D_old| <= tolerance (|D| + tolerance)
  int maxIterations = 10;
};

struct GlmResult {
  double deviance = 0;
  double df = 0;              // residual degrees of freedom: observations with positive weight - rank
  int rank = 0;
  Eigen::VectorXd beta;       // p estimates, the intercept first; 0 for a column aliased on earlier ones
  Eigen::VectorXd se;         // standard errors (dispersion 1); 0 for an aliased column
  Eigen::MatrixXd covariance; // p x p
  Eigen::VectorXd eta;        // linear predictor, offset included
  Eigen::VectorXd fitted;     // fitted mean: t pi for the binomial, mu for the Poisson
  Eigen::VectorXd residual;   // deviance residuals
  Eigen::VectorXd leverage;   // diagonal of the hat matrix of the final weighted fit
  int iterations = 0;
};

// Fits the model. The status is 0, a warning after which every result is filled in (kLsqIterNotConv: not
// converged in maxIterations; kRankChanged: the rank changed between iterations; kZeroDofError: no residual
// degrees of freedom; the first that applies), or a failure (y outside [0, t], a negative t, weight or
// count, a non-finite offset, no observation or parameter).
//
// Method: IRLS (Nelder & Wedderburn 1972; McCullagh & Nelder, Generalized Linear Models, 2nd ed., 2.5) from
// mu = (y + 0.5)/(t + 1) t (binomial) or y + 0.5 (Poisson). Columns are kept in order and a column whose
// weighted residual on the kept ones is below 1e-9 of its norm is aliased (estimate 0), as in sequential QR.
// Once the tolerance is met, up to three further steps settle the estimates to full precision.
NumStatus FitGlm(const GlmRequest& request, GlmResult& result);

}  // namespace kv::numeric
