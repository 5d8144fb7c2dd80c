// Cox proportional-hazards regression with strata: partial-likelihood fit with Breslow's handling of ties,
// and the survivor function at the mean of the covariates.
#pragma once

#include <Eigen/Dense>
#include <vector>

#include "platform/numeric/numeric_status.h"

namespace kv::numeric {

struct CoxRequest {
  Eigen::MatrixXd z;            // n x m covariates
  std::vector<int> useVar;      // m flags; 1 puts the column in the model
  Eigen::VectorXd time;         // survival times
  std::vector<int> censored;    // 0 the event occurred, 1 the time is censored
  std::vector<int> stratum;     // 1..strata per observation, empty for none
  int strata = 0;
  Eigen::VectorXd start;        // starting estimates (ip values); zeros when empty
  double tolerance = 1e-7;      // convergence: |D - D_old| <= tolerance (|D| + tolerance)
  int maxIterations = 20;       // 0: only evaluate the likelihood at the start
};

struct CoxResult {
  double deviance = 0;          // -2 log partial likelihood at the estimates
  Eigen::VectorXd beta, se;
  Eigen::MatrixXd covariance;   // inverse of the information matrix
  std::vector<double> times;    // distinct failure times, ascending (all strata together)
  Eigen::MatrixXd survivor;     // times x max(strata, 1)
  int iterations = 0;
};

// Newton-Raphson on the log partial likelihood (Cox 1972) with Breslow's (1974) approximation for tied
// failure times, halving a step that lowers the likelihood. The survivor function of stratum s at time t is
// exp(-H_s(t) exp(beta' zbar)), with H_s Breslow's cumulative baseline hazard (the sum over failure times
// u <= t of d_u / sum_{risk set} exp(beta' z)) and zbar the mean covariate vector of all observations: the
// survival of an observation at the mean covariates.
//
// With maxIterations = 0 the deviance at the start is returned (status 0) and nothing is iterated.
// Failures: no failure in the data, a stratum outside 1..strata, a singular information matrix, no
// convergence within maxIterations (the deviance and estimates of the last step are still filled in).
NumStatus FitCox(const CoxRequest& request, CoxResult& result);

}  // namespace kv::numeric
