// Outcome of a numerical routine: a code (0 success) and a message that starts with the error's name and a colon.
// The engine writes the message into its report and returns the code, so codes are stable and positive.
#pragma once

#include <string>

namespace kv::numeric {

// Error codes of our numerical routines. Values are part of the engine's contract (its return status).
enum NumCode : int {
  kOk = 0,
  kBadParam = 1,           // NE_BAD_PARAM: an option or size outside its range
  kIntArg = 2,             // NE_INT_ARG: an integer argument outside its range
  kRealArg = 3,            // NE_REAL_ARG: a real argument outside its range
  kZeroVariance = 4,       // NE_ZERO_VARIANCE: a variable is constant
  kTooFewObs = 5,          // NE_TOO_FEW_OBS: fewer observations than the method needs
  kNotPosDef = 6,          // NE_MAT_NOT_POS_DEF: a matrix that must be positive definite is not
  kEigenNotConv = 7,       // NE_EIG_NOT_CONV: the eigen decomposition did not converge
  kNotConverged = 8,       // NE_NOT_CONVERGED: an iteration did not converge within its limit
  kSingular = 9,           // NE_SINGULAR: a singular information matrix
  kClusterEmpty = 10,      // NE_CLUSTER_EMPTY: a k-means cluster has no members
  kNotIncreasing = 11,     // NE_NOT_INCREASING: merge distances are not increasing (no dendrogram)
  kKClustersImpossible = 12,  // NE_K_CLUSTERS: ties make exactly k clusters impossible
  kZeroScale = 13,         // NE_ZERO_SCALE: a scaling of a variable is zero
  // Warnings of the generalised linear models after which the estimates are still returned.
  kSvdNotConv = 21,        // NE_SVD_NOT_CONV
  kLsqIterNotConv = 22,    // NE_LSQ_ITER_NOT_CONV
  kRankChanged = 23,       // NE_RANK_CHANGED
  kZeroDofError = 24,      // NE_ZERO_DOF_ERROR
  kValueAtBoundary = 25,   // NE_VALUE_AT_BOUNDARY: a fitted value reached the edge of its range
};

struct NumStatus {
  int code = kOk;
  std::string message;  // "NE_NAME: text"; empty on success

  bool ok() const { return code == kOk; }
  static NumStatus Fail(int code, std::string message) { return NumStatus{code, std::move(message)}; }
};

}  // namespace kv::numeric
