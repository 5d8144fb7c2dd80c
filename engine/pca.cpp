// PCA: principal component analysis of a data matrix. korvex also calls this driver in process.
#include "engine/engine.h"
#include "engine/frame.h"
#include "platform/numeric/principal_components.h"

namespace kv::engine {

namespace {

// Only the three uppercase letters listed choose a matrix; any other letter, lowercase included,
// falls to Covariance.
numeric::PcaMatrix MatrixOption(char letter) {
  switch (letter) {
    case 'C': return numeric::PcaMatrix::Correlation;
    case 'S': return numeric::PcaMatrix::Standardised;
    case 'U': return numeric::PcaMatrix::SumsOfSquares;
    default: return numeric::PcaMatrix::Covariance;
  }
}

// As with the matrix option, only 'S', 'U' and 'Z' are recognised; everything else gives
// EigenvalueVariance.
numeric::PcaScores ScoreOption(char letter) {
  switch (letter) {
    case 'S': return numeric::PcaScores::Orthonormal;
    case 'U': return numeric::PcaScores::Unstandardised;
    case 'Z': return numeric::PcaScores::UnitVariance;
    default: return numeric::PcaScores::EigenvalueVariance;
  }
}

}  // namespace

int32_t run_pca(const char* inFile, const char* outFile) {
  Frame frame;
  if (int32_t rc = OpenFrame(inFile, outFile, frame)) return rc;
  frame.out.Print("Principal Component Analysis\n\n");
  return Guarded(frame, [&]() -> int32_t {
    TokenReader& in = frame.in;
    const char matrixLetter = in.ReadLetter("the matrix option");
    const char scoreLetter = in.ReadLetter("the score option");
    // Only 'U' means unweighted; any other letter makes every row carry a trailing weight.
    const bool weighted = in.ReadLetter("the weight option") != 'U';
    const int32_t n = in.ReadInt("n");
    const int32_t m = in.ReadInt("m");
    // Both are checked before CheckedCells or any matrix is sized by them.
    if (n < 1) FailIntBelow("n", n, 1);
    if (m < 1) FailIntBelow("m", m, 1);
    const uint64_t cells = CheckedCells({n, m + (weighted ? 1 : 0)});
    // The count is n rows of m values (m + 1 when weighted), then m flags, then nvar. For n = 3
    // and m = 2 weighted, that is 3 rows of 3 values, 2 flags and 1 nvar.
    in.RequireTokens(cells + static_cast<uint64_t>(m) + 1, "the observations, flags and nvar");
    Eigen::MatrixXd data(n, m);
    Eigen::VectorXd weights;
    if (weighted) weights.resize(n);
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j < m; ++j) data(i, j) = in.ReadReal("a data value");
      if (weighted) weights(i) = in.ReadReal("a weight");
    }
    std::vector<int> flags(static_cast<size_t>(m));
    for (auto& flag : flags) flag = in.ReadInt("a variable flag");
    const int32_t nvar = in.ReadInt("nvar");
    if (nvar < 1) FailIntBelow("nvar", nvar, 1);
    Eigen::VectorXd scales = Eigen::VectorXd::Ones(m);
    // Scales are read only for the Standardised option, after nvar; otherwise every scale stays 1.
    if (matrixLetter == 'S') {
      for (int32_t j = 0; j < m; ++j) scales(j) = in.ReadReal("a scale");
    }
    numeric::PcaResult result;
    const numeric::NumStatus status = numeric::PrincipalComponents(
        data, flags, scales, weights, MatrixOption(matrixLetter), ScoreOption(scoreLetter), nvar, result);
    // The library's own code and message are carried out in the thrown error instead of becoming
    // -1.
    if (!status.ok()) throw LibraryError(status.code, status.message);

    frame.out.Print("Eigenvalues  Percentage  Cumulative     Chisq      DF     Sig\n");
    frame.out.Print("               variation   variation\n\n");
    // Each of the nvar rows has six columns in the header's order; column 0, the eigenvalue, is
    // reused below.
    for (int32_t i = 0; i < nvar; ++i) {
      for (int c = 0; c < 6; ++c) frame.out.Print("%11.4f ", result.table(i, c));
      frame.out.Print("\n");
    }
    frame.out.Print("\nEigenvectors \n\n");
    for (int32_t i = 0; i < nvar; ++i) {
      for (int32_t j = 0; j < nvar; ++j) frame.out.Print("%9.4f ", result.vectors(i, j));
      frame.out.Print("\n");
    }
    frame.out.Print("\nScaled Eigenvectors \n\n");
    for (int32_t i = 0; i < nvar; ++i) {
      for (int32_t j = 0; j < nvar; ++j) {
        // Column j is multiplied by the square root of eigenvalue j, so an eigenvalue of 4 doubles
        // that column.
        frame.out.Print("%9.4f ", result.vectors(i, j) * std::sqrt(result.table(j, 0)));
      }
      frame.out.Print("\n");
    }
    frame.out.Print("\nPrincipal component scores \n\n");
    // There is one line per observation, with nvar scores each.
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j < nvar; ++j) frame.out.Print("%9.4f ", result.scores(i, j));
      frame.out.Print("\n");
    }
    return 0;
  });
}

}  // namespace kv::engine
