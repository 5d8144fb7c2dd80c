// Principal component analysis of a data matrix: eigenvalues with the test of equal remaining eigenvalues,
// eigenvectors and component scores in four scalings.
#pragma once

#include <Eigen/Dense>
#include <vector>

#include "platform/numeric/numeric_status.h"

namespace kv::numeric {

enum class PcaMatrix { Correlation, Standardised, SumsOfSquares, Covariance };
enum class PcaScores {
  Orthonormal,         // F'F = I
  Unstandardised,      // centred (scaled) data times the eigenvectors
  UnitVariance,        // each score has variance 1
  EigenvalueVariance,  // each score has variance equal to its eigenvalue
};

struct PcaResult {
  // nvar rows: eigenvalue, proportion of the total, cumulative proportion, chi-square, df, significance.
  Eigen::MatrixXd table;
  Eigen::MatrixXd vectors;  // nvar x nvar, row = variable, column = component
  Eigen::MatrixXd scores;   // n x nvar
};

// `data` is n x m; `useVar` (size m) has 1 for the nvar variables analysed; `scales` (size m) is used by
// PcaMatrix::Standardised; `weights` (size n, or empty) are frequency weights.
//
// Conventions: components in decreasing order of eigenvalue; each eigenvector's element of largest magnitude
// is positive (the first such element on a tie). The chi-square of row i tests that eigenvalues i..nvar are
// equal: (N - 1 - (2 nvar + 5)/6) (q ln(mean) - sum ln), q = nvar - i + 1, df = (q - 1)(q + 2)/2 (Lawley 1956;
// Bartlett's multiplier); the last row is 0, 0, 0. N is n, or the sum of the weights.
// Failures: nvar not the number of flagged variables, N <= nvar, a negative weight, a constant variable under
// the correlation matrix, a non-positive scale, a matrix singular to working precision (its smallest
// eigenvalue not above 4 nvar epsilon times the largest; fields in very different units are no fault).
NumStatus PrincipalComponents(const Eigen::MatrixXd& data, const std::vector<int>& useVar,
                              const Eigen::VectorXd& scales, const Eigen::VectorXd& weights, PcaMatrix matrix,
                              PcaScores scoreKind, int nvar, PcaResult& result);

// Flips the sign of each column of `vectors` so that its element of largest magnitude is positive.
void NormaliseColumnSigns(Eigen::MatrixXd& vectors);

}  // namespace kv::numeric
