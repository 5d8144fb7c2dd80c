// KCLUSTER: k-means cluster analysis from given initial centres.
#include "engine/engine.h"
#include "engine/frame.h"
#include "platform/numeric/kmeans.h"

namespace kv::engine {

int32_t run_kcluster(const char* inFile, const char* outFile) {
  Frame frame;
  if (int32_t rc = OpenFrame(inFile, outFile, frame)) return rc;
  frame.out.Print("K-Means Cluster Analysis\n\n");
  return Guarded(frame, [&]() -> int32_t {
    TokenReader& in = frame.in;
    // Only an upper-case 'W' reads a weight after each observation.
    const bool weighted = in.ReadLetter("the weight option") == 'W';
    const int32_t n = in.ReadInt("n");
    const int32_t m = in.ReadInt("m");
    const int32_t nvar = in.ReadInt("nvar");
    const int32_t k = in.ReadInt("k");
    const int32_t maxit = in.ReadInt("maxit");
    if (n < 1) FailIntBelow("n", n, 1);
    if (m < 1) FailIntBelow("m", m, 1);
    if (nvar < 1) FailIntBelow("nvar", nvar, 1);
    if (k < 1) FailIntBelow("k", k, 1);
    // Data takes n rows of m values plus a weight each when weighted; the centres take k rows of
    // nvar values.
    const uint64_t cells = CheckedCells({n, m + (weighted ? 1 : 0)});
    const uint64_t centreCells = CheckedCells({k, nvar});
    // The extra m tokens are the variable flags after the centres.
    in.RequireTokens(cells + centreCells + static_cast<uint64_t>(m), "the observations, centres and flags");
    Eigen::MatrixXd data(n, m);
    // Left empty when unweighted, and passed to KMeans in that state.
    Eigen::VectorXd weights;
    if (weighted) weights.resize(n);
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j < m; ++j) data(i, j) = in.ReadReal("a data value");
      if (weighted) weights(i) = in.ReadReal("a weight");
    }
    Eigen::MatrixXd centres(k, nvar);
    for (int32_t l = 0; l < k; ++l) {
      for (int32_t j = 0; j < nvar; ++j) centres(l, j) = in.ReadReal("a centre value");
    }
    std::vector<int> flags(static_cast<size_t>(m));
    for (auto& flag : flags) flag = in.ReadInt("a variable flag");
    numeric::KMeansResult result;
    const numeric::NumStatus status = numeric::KMeans(data, flags, weights, centres, maxit, result);
    // A failing routine leaves only the title and its message in the report.
    if (!status.ok()) throw LibraryError(status.code, status.message);
    frame.out.Print("The number of points in each cluster\n\n");
    for (int32_t l = 0; l < k; ++l) frame.out.Print(" %6ld\n", static_cast<long>(result.size[static_cast<size_t>(l)]));
    frame.out.Print("\nThe final cluster centres\n\n");
    // The centres are printed transposed: one line per variable with k values, one for each
    // cluster.
    for (int32_t j = 0; j < nvar; ++j) {
      for (int32_t l = 0; l < k; ++l) frame.out.Print("%.4f ", result.centres(l, j));
      frame.out.Print("\n");
    }
    frame.out.Print("\nThe cluster each point belongs to\n\n");
    for (int32_t i = 0; i < n; ++i) frame.out.Print("%6ld\n", static_cast<long>(result.cluster[static_cast<size_t>(i)]));
    return 0;
  });
}

}  // namespace kv::engine
