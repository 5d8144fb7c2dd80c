// FACTOROT: orthogonal rotation of a loading matrix by the orthomax criterion.
#include "engine/engine.h"
#include "engine/frame.h"
#include "platform/numeric/orthomax.h"

namespace kv::engine {

int32_t run_factorot(const char* inFile, const char* outFile) {
  Frame frame;
  if (int32_t rc = OpenFrame(inFile, outFile, frame)) return rc;
  frame.out.Print("Factor Rotation Results\n\n");
  return Guarded(frame, [&]() -> int32_t {
    TokenReader& in = frame.in;
    const int32_t nvar = in.ReadInt("nvar");
    const int32_t k = in.ReadInt("k");
    const double g = in.ReadReal("g");
    // Only the upper-case letter asks for row normalisation.
    const bool normalise = in.ReadLetter("the normalisation option") == 'S';
    const double acc = in.ReadReal("acc");
    const int32_t maxit = in.ReadInt("maxit");
    // Only the two counts are checked here; g, acc and maxit go unchecked to the rotation routine,
    // which decides whether they are acceptable.
    if (nvar < 1) FailIntBelow("nvar", nvar, 1);
    if (k < 1) FailIntBelow("k", k, 1);
    // The loadings are nvar rows of k values read row by row, and their count is checked against
    // the remaining tokens before the matrix is sized.
    const uint64_t cells = CheckedCells({nvar, k});
    in.RequireTokens(cells, "the loadings");
    Eigen::MatrixXd loadings(nvar, k);
    for (int32_t i = 0; i < nvar; ++i) {
      for (int32_t j = 0; j < k; ++j) loadings(i, j) = in.ReadReal("a loading");
    }
    numeric::OrthomaxResult result;
    const numeric::NumStatus status = numeric::Orthomax(loadings, g, normalise, acc, maxit, result);
    // A refusal or failure of the rotation leaves only the title in the report, followed by the
    // routine's message.
    if (!status.ok()) throw LibraryError(status.code, status.message);
    frame.out.Print("\n     Rotated factor loadings\n\n");
    for (int32_t i = 0; i < nvar; ++i) {
      for (int32_t j = 0; j < k; ++j) frame.out.Print("  %.6f", result.loadings(i, j));
      frame.out.Print("\n");
    }
    frame.out.Print("\n     Rotation matrix\n\n");
    // The rotation matrix is k by k, one row per factor, printed after the nvar by k rotated
    // loadings.
    for (int32_t i = 0; i < k; ++i) {
      for (int32_t j = 0; j < k; ++j) frame.out.Print("  %8.3f", result.rotation(i, j));
      frame.out.Print("\n");
    }
    return 0;
  });
}

}  // namespace kv::engine
