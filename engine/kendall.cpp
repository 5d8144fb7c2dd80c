// KENDALL: Kendall's tau-b (below the diagonal) and Spearman's rho (above it) between the columns of a data
// matrix, optionally restricted to flagged variables and observations.
#include <cstdio>

#include "engine/engine.h"
#include "engine/frame.h"
#include "platform/numeric/rank_correlation.h"

namespace kv::engine {

int32_t run_kendall(const char* inFile, const char* outFile) {
  Frame frame;
  if (int32_t rc = OpenFrame(inFile, outFile, frame)) return rc;
  frame.out.Print("Kendall Spearman Rank Correlation Coefficients\n");
  return Guarded(frame, [&]() -> int32_t {
    TokenReader& in = frame.in;
    const int32_t m = in.ReadInt("m");
    const int32_t n = in.ReadInt("n");
    // The range is checked before anything is sized by m and n.
    if (m < 1 || n < 1) {
      frame.out.Print("One or both of m and n are out of range: m = %-3ld while  n = %-3ld\n", static_cast<long>(m),
                      static_cast<long>(n));
      return -1;
    }
    const uint64_t cells = CheckedCells({n, m});
    in.RequireTokens(cells, "the data");
    Eigen::MatrixXd data(n, m);
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j < m; ++j) data(i, j) = in.ReadReal("a data value");
    }
    std::vector<int> useVar, useObs;
    const char varLetter = in.ReadChar();
    if (varLetter == 'S' || varLetter == 's') {
      useVar.resize(static_cast<size_t>(m));
      for (auto& flag : useVar) flag = in.ReadInt("a variable flag");
    } else if (varLetter != 0) {
      in.SkipLine();
    }
    const char obsLetter = in.ReadChar();
    if (obsLetter == 'W' || obsLetter == 'w') {
      useObs.resize(static_cast<size_t>(n));
      for (auto& flag : useObs) flag = in.ReadInt("an observation flag");
    } else if (obsLetter != 0) {
      in.SkipLine();
    }
    Eigen::MatrixXd corr;
    const numeric::NumStatus status = numeric::RankCorrelations(data, useVar, useObs, corr);
    if (!status.ok()) {
      // Error printing is on for this routine: the failure goes to the error stream, not the report.
      std::fprintf(stderr, "%s\n", status.message.c_str());
      return status.code;
    }
    frame.out.Print("\nCorrelation coefficients:\n\n");
    for (int32_t i = 0; i < m; ++i) {
      for (int32_t j = 0; j < m; ++j) frame.out.Print("%8.5f ", corr(i, j));
      frame.out.Print("\n");
    }
    return 0;
  });
}

}  // namespace kv::engine
