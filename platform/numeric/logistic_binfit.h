// Binary logistic regression by Newton-Raphson (maximum likelihood), the fit behind the binfit program.
//
// Model: P(y = 1 | x) = 1 / (1 + exp(-(b0 + x'b))), with an intercept b0 always included.
// Method: Newton-Raphson from b = 0 with b0 = logit(mean y); each step solves I(b) d = U(b) (information
// X'WX, score X'(y - mu)) by a complete orthogonal decomposition, so a rank-deficient design still steps in
// the identified directions; the step is halved (up to 30 times) while -2 log L increases. Converged when
// every |d_j| <= 1e-8 (1 + |b_j|). Standard errors from the (pseudo-)inverse of the information at the end.
// Warnings (the estimates are returned but are not to be trusted):
//   - singular: the information matrix has lower rank than p + 1 (collinear or constant covariates);
//   - separation: not converged within maxIterations while some fitted probability is numerically 0 or 1
//     (|linear predictor| > 15) - the outcome groups are (quasi-)completely separated and the maximum
//     likelihood estimate does not exist;
//   - not converged: maxIterations reached otherwise.
// On data without separation Newton-Raphson converges quadratically, in well under 30 iterations; with
// separation the coefficients grow by about one unit per step and never meet the criterion.
// Failures (status): sizes that do not agree, no observation (kBadParam); a value that is not finite, values
// whose squares overflow, or an outcome other than 0 and 1 (kRealArg); an outcome with one value only (kTooFewObs).
#pragma once

#include <Eigen/Dense>

#include "platform/numeric/numeric_status.h"

namespace kv::numeric {

struct LogisticFit {
  NumStatus status;
  Eigen::VectorXd coefficients;     // p + 1: the intercept, then one per column of x
  Eigen::VectorXd standardErrors;   // p + 1
  Eigen::MatrixXd covariance;       // (p + 1) x (p + 1)
  Eigen::VectorXd fitted;           // n: P(y = 1) per observation
  double minus2LogLikelihood = 0;
  double nullMinus2LogLikelihood = 0;  // the intercept-only model
  int iterations = 0;
  bool converged = false;
  bool singular = false;
  bool separation = false;
};

// x: n x p covariates (no intercept column); y: n outcomes 0 or 1.
LogisticFit FitLogistic(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, int maxIterations = 30);

}  // namespace kv::numeric
