// Factor extraction from a correlation matrix by seven methods, with the goodness-of-fit statistics of the
// two methods that have a likelihood-type criterion (maximum likelihood and generalized least squares).
//
// Methods (R the p x p correlation matrix, k factors, Psi = diag(unique variances), L the p x k loadings):
//   PrincipalComponent      L = V_k * sqrt(lambda_k) from the eigen decomposition of R. No iteration.
//   PrincipalFactor         iterated principal axes: communalities h2 start at the squared multiple
//                           correlations (1 - 1/diag(R^-1)); each step factors R with h2 on its diagonal and
//                           takes the row sums of L^2 as the new h2, until max |change| < eps or maxit steps.
//   UnweightedLeastSquares  minimises F = 1/2 tr[(R - LL' - Psi)^2]          (Harman & Jones 1966)
//   GeneralizedLeastSquares minimises F = 1/2 tr[(I - R^-1 (LL' + Psi))^2]   (Joreskog & Goldberger 1972)
//   MaximumLikelihood       minimises F = ln|S| - ln|R| + tr(R S^-1) - p, S = LL' + Psi  (Joreskog 1967)
//   Image                   principal components of Guttman's image covariance matrix
//                           G = R + D R^-1 D - 2D, D = diag(1 / diag(R^-1)) (the anti-image variances).
//   Alpha                   Kaiser & Caffrey (1965): communalities h2 start at the squared multiple
//                           correlations; each step factors H^-1 (R - I + H^2) H^-1, H = diag(sqrt(h2)), by
//                           principal axes and rescales L = H L*, until max |change of h2| < eps.
// The three criterion methods are minimised over Psi alone, in [0.005, 1] for every variable: for a given Psi
// the best loadings have a closed form (ULS: principal axes of R - Psi; ML and GLS: L = Psi^1/2 V_k
// (theta_k - 1)^1/2 from the eigen decomposition of Psi^-1/2 R Psi^-1/2, which is the same for both criteria).
// The minimiser is a projected Newton method on Psi (Hessian by forward differences of the analytic
// gradient), so it converges in few iterations, as the caller's small maxit (30) requires.
//
// Conventions this routine fixes (the caller prints them, so they must not drift):
//   - factors are ordered by decreasing sum of squared loadings (variance explained): factor 1 is the largest;
//   - each factor's sign makes its column sum of loadings positive; a column summing to zero (|sum| < 1e-12)
//     takes the sign that makes its largest absolute loading positive;
//   - `eigenvalues` are the p eigenvalues, in decreasing order, of the matrix the factors were taken from:
//     PC: R; principal factor: R with the final communalities on its diagonal; ULS: R - Psi; ML and GLS:
//     Psi^-1/2 R Psi^-1/2; image: G; alpha: H^-1 (R - Psi) H^-1;
//   - `uniqueVariances` is Psi for ULS, ML and GLS, and 1 - communality for the others;
//   - the iterative methods that reach maxit without meeting eps still return their last iterate
//     (`converged` false), as a warning would; only an impossible request is a failure;
//   - ML and GLS: df = ((p - k)^2 - p - k) / 2. A negative df (more parameters than correlations) is a
//     failure; df = 0 (a just-identified model) gives p-value 1.
//   - fit statistics (ML and GLS, each on its own criterion F): functionMin = F at the solution;
//     chiSquared = max(0, (n - 1 - (2p + 5)/6 - 2k/3) * functionMin) (Bartlett 1950);
//     pValue = P(chi2(df) > chiSquared); reliability = the Tucker & Lewis (1973) coefficient
//     (M0 - Mk) / (M0 - 1/n'), M = F/df, M0 from the k = 0 model, n' the multiplier of chiSquared above
//     (Mk = 0 when df = 0). The k = 0 model: F0 = -ln|R| for ML; for GLS the closed-form minimum over Psi.
//
// Failures (NumStatus, code from numeric_status.h): k outside 1..p or maxit < 1 or eps <= 0 (kBadParam);
// a non-finite or asymmetric matrix or a non-positive diagonal (kRealArg); a matrix that is not positive
// semi-definite, or, for every method but PC, not positive definite (kNotPosDef); n < 2 for ML, GLS and
// alpha, df < 0 (kTooFewObs).
#pragma once

#include <optional>

#include <Eigen/Dense>

#include "platform/numeric/numeric_status.h"

namespace kv::numeric {

enum class FactorMethod : char {
  PrincipalComponent = 'P',
  PrincipalFactor = 'F',
  MaximumLikelihood = 'M',
  UnweightedLeastSquares = 'U',
  GeneralizedLeastSquares = 'G',
  Image = 'I',
  Alpha = 'A',
};

// The method of a letter ('P', 'F', 'M', 'U', 'G', 'I', 'A', upper case only), or nothing.
std::optional<FactorMethod> FactorMethodFromLetter(char letter);

// True for the methods with a test of fit (ML and GLS).
bool FactorMethodHasFitTest(FactorMethod method);

struct FactorRequest {
  FactorMethod method = FactorMethod::PrincipalComponent;
  int nFactors = 1;        // k, 1..p
  int nObservations = 0;   // n behind the matrix; used by ML, GLS (chi-squared) and alpha (checked >= 2)
  double eps = 1e-6;       // convergence: largest change of a unique variance / communality between steps
  int maxIterations = 30;  // iterations of the iterative methods
};

struct FactorFitTest {
  int df = 0;
  double chiSquared = 0;
  double pValue = 1;
  double reliability = 0;  // Tucker-Lewis coefficient
  double functionMin = 0;  // the method's criterion at the solution
};

struct FactorExtraction {
  Eigen::MatrixXd loadings;         // p x k, row = variable, column = factor
  Eigen::VectorXd eigenvalues;      // p values, decreasing (see above for which matrix)
  Eigen::VectorXd uniqueVariances;  // p values
  int iterations = 0;               // 0 for the one-step methods (PC, image)
  bool converged = true;
  std::optional<FactorFitTest> fit; // ML and GLS only
};

struct FactorOutcome {
  NumStatus status;
  FactorExtraction result;  // meaningful only when status.ok()
};

// Extracts request.nFactors factors from the p x p correlation matrix R.
FactorOutcome ExtractFactors(const Eigen::MatrixXd& R, const FactorRequest& request);

}  // namespace kv::numeric
