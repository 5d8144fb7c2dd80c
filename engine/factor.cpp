// FACTOR: maximum-likelihood factor analysis from data or from a given correlation or covariance matrix.
// The extraction itself is the companion program's maximum-likelihood routine (factor_extraction.h).
#include <cmath>

#include "engine/engine.h"
#include "engine/frame.h"
#include "platform/numeric/factor_extraction.h"

namespace kv::engine {

namespace {

// Covariance (divisor sum of weights - 1) of the data columns.
Eigen::MatrixXd Covariance(const Eigen::MatrixXd& data, const Eigen::VectorXd& weights) {
  // Falls back to unit weights whenever the weight vector does not match the row count, which
  // covers the unweighted call where the vector is left empty; the total then equals the row count
  // and the divisor is n - 1.
  const Eigen::VectorXd w = weights.size() == data.rows() ? weights : Eigen::VectorXd::Ones(data.rows());
  const double total = w.sum();
  // The mean is weighted: each row counts in proportion to its weight, so rows with weights 2 and
  // 1 give a mean two thirds of the way toward the first row.
  const Eigen::RowVectorXd mean = (w.transpose() * data) / total;
  const Eigen::MatrixXd centred = data.rowwise() - mean;
  return centred.transpose() * w.asDiagonal() * centred / (total - 1.0);
}

}  // namespace

int32_t run_factor(const char* inFile, const char* outFile) {
  Frame frame;
  if (int32_t rc = OpenFrame(inFile, outFile, frame)) return rc;
  frame.out.Print("g03cac Example Program Results\n\n");
  return Guarded(frame, [&]() -> int32_t {
    TokenReader& in = frame.in;
    // Discards the whole first line of the input from the start of the file, so a heading line
    // there is never parsed.
    in.SkipLine();
    const char matrixLetter = in.ReadLetter("the matrix option");
    const bool weighted = UpperLetter(in.ReadLetter("the weight option")) == 'W';
    const int32_t n = in.ReadInt("n");
    const int32_t m = in.ReadInt("m");
    const int32_t nvar = in.ReadInt("nvar");
    const int32_t nfac = in.ReadInt("nfac");
    // Only the three upper-case letters are accepted: 'D' and 'S' both compute the covariance from
    // data, and 'C' reads the matrix itself.
    if (matrixLetter != 'D' && matrixLetter != 'S' && matrixLetter != 'C') {
      throw LibraryError(numeric::kBadParam, std::string("NE_BAD_PARAM: On entry, parameter matrix had an illegal value: ") +
                                                 matrixLetter + ".");
    }
    if (n < 1) FailIntBelow("n", n, 1);
    if (m < 1) FailIntBelow("m", m, 1);
    if (nvar < 2) FailIntBelow("nvar", nvar, 2);
    if (nfac < 1) FailIntBelow("nfac", nfac, 1);
    const bool given = matrixLetter == 'C';
    // A given matrix needs m by m values; data needs n rows of m values plus one weight per row
    // when weighted, so n = 10, m = 4 weighted asks for 50 cells.
    const uint64_t cells = given ? CheckedCells({m, m}) : CheckedCells({n, m + (weighted ? 1 : 0)});
    // The extra m tokens are the variable flags that follow the matrix or the observations.
    in.RequireTokens(cells + static_cast<uint64_t>(m), "the matrix or observations and the flags");
    Eigen::MatrixXd values(given ? m : n, m);
    Eigen::VectorXd weights;
    if (!given && weighted) weights.resize(n);
    for (Eigen::Index i = 0; i < values.rows(); ++i) {
      for (int32_t j = 0; j < m; ++j) values(i, j) = in.ReadReal(given ? "a matrix value" : "a data value");
      if (!given && weighted) weights(i) = in.ReadReal("a weight");
    }
    std::vector<Eigen::Index> cols;
    for (int32_t j = 0; j < m; ++j) {
      if (in.ReadInt("a variable flag") == 1) cols.push_back(j);
    }
    // Only flags equal to 1 select a variable, so any other flag value excludes that column, and
    // nvar must match the selected count exactly.
    if (cols.size() != static_cast<size_t>(nvar)) {
      throw LibraryError(numeric::kBadParam, "NE_VAR_INCL_INDICATED: The number of variables, nvar = " +
                                                 std::to_string(nvar) + ", is not equal to the number indicated in isx, " +
                                                 std::to_string(cols.size()) + ".");
    }
    if (weighted && !given && (weights.array() < 0).any()) {
      throw LibraryError(numeric::kRealArg, "NE_NEG_WEIGHT: A weight is negative.");
    }

    // The optimiser's own printout would go into the report between the title and the results, so the report
    // is closed while the routine runs and reopened for appending; ours prints nothing.
    frame.out.Close();
    Eigen::MatrixXd full = given ? values : Covariance(values, weights);
    Eigen::MatrixXd s(nvar, nvar);
    for (int32_t a = 0; a < nvar; ++a) {
      for (int32_t b = 0; b < nvar; ++b) s(a, b) = full(cols[static_cast<size_t>(a)], cols[static_cast<size_t>(b)]);
    }
    // Maximum likelihood is scale-free: factor the correlation matrix and rescale for a covariance matrix.
    Eigen::VectorXd sd(nvar);
    numeric::FactorOutcome outcome;
    bool positive = true;
    for (int32_t a = 0; a < nvar; ++a) {
      // Once a non-positive diagonal is seen, positive stays false, so every later standard
      // deviation is set to 1.0 as well and the zero-variance failure follows.
      positive = positive && s(a, a) > 0;
      sd(a) = positive ? std::sqrt(s(a, a)) : 1.0;
    }
    if (positive) {
      // Dividing each row and column by its standard deviation turns the covariance into a
      // correlation matrix with a unit diagonal.
      const Eigen::MatrixXd r = sd.cwiseInverse().asDiagonal() * s * sd.cwiseInverse().asDiagonal();
      numeric::FactorRequest request;
      request.method = numeric::FactorMethod::MaximumLikelihood;
      request.nFactors = nfac;
      // With weights, the sample size is the rounded weight sum: weights 1.4, 2.3 and 0.8 sum to
      // 4.5, which lround makes 5.
      request.nObservations = weighted && !given ? static_cast<int>(std::lround(weights.sum())) : n;
      request.eps = 1e-5;
      request.maxIterations = 500;
      outcome = numeric::ExtractFactors(r, request);
      // A finished run that did not converge is turned into a failure, so the report gets the
      // message and the caller kNotConverged.
      if (outcome.status.ok() && !outcome.result.converged) {
        outcome.status = numeric::NumStatus::Fail(numeric::kNotConverged,
                                                  "NE_NOT_CONVERGED: The optimisation has not converged in 500 iterations.");
      }
    } else {
      outcome.status = numeric::NumStatus::Fail(numeric::kZeroVariance, "NE_ZERO_VARIANCE: A variable has zero variance.");
    }
    // Reopening comes before the status check so that any failure text from the routine can still
    // reach the report; if reopening fails there is nowhere to write and -1 is returned.
    if (!frame.out.ReopenAppend()) {
      ShowMessage("Unable To Open Output File: " + frame.out.path());
      return -1;
    }
    if (!outcome.status.ok()) throw LibraryError(outcome.status.code, outcome.status.message);
    const numeric::FactorExtraction& fa = outcome.result;
    const Eigen::MatrixXd r = sd.cwiseInverse().asDiagonal() * s * sd.cwiseInverse().asDiagonal();
    // The residuals stay on the correlation scale whichever matrix option was given, because the
    // loadings have not yet been rescaled here.
    const Eigen::MatrixXd residual = r - fa.loadings * fa.loadings.transpose();

    frame.out.Print("\nEigenvalues\n\n");
    // Six eigenvalues per line; for nvar = 8 the first line holds six and the second two.
    for (int32_t i = 0; i < nvar; ++i) {
      frame.out.Print(" %12.4e", fa.eigenvalues(i));
      if ((i + 1) % 6 == 0) frame.out.Print("\n");
    }
    // When the routine gives no fit test, a default-constructed one is printed in its place.
    const numeric::FactorFitTest fit = fa.fit.value_or(numeric::FactorFitTest{});
    frame.out.Print("\n\n    Test Statistic = %6.3f\n", fit.chiSquared);
    frame.out.Print("                df = %6.3f\n", static_cast<double>(fit.df));
    frame.out.Print("Significance level = %6.3f\n\n", fit.pValue);
    frame.out.Print("Residuals\n\n");
    // Only the strict lower triangle is printed: for nvar = 3, row 1 has one residual and row 2
    // has two.
    for (int32_t row = 1; row < nvar; ++row) {
      for (int32_t col = 0; col < row; ++col) frame.out.Print(" %8.3f", residual(row, col));
      frame.out.Print("\n");
    }
    frame.out.Print("\nLoadings, Communalities and PSI\n\n");
    for (int32_t i = 0; i < nvar; ++i) {
      // For a covariance matrix the loadings and variances are in the variables' own units.
      const double scale = matrixLetter == 'D' ? 1.0 : sd(i);
      double communality = 0;
      for (int32_t j = 0; j < nfac; ++j) {
        const double loading = fa.loadings(i, j) * scale;
        communality += loading * loading;
        frame.out.Print(" %8.3f", loading);
      }
      // The communality is summed from the already rescaled loadings, so it matches the printed
      // columns.
      frame.out.Print("%8.3f%8.3f\n", communality, fa.uniqueVariances(i) * scale * scale);
    }
    return 0;
  });
}

}  // namespace kv::engine
