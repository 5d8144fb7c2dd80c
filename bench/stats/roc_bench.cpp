// The ROC computation (cut-off table, area and its standard error) against the same computation written
// in R with sorting and findInterval, timed in CPU seconds per call at 4,096 and 65,536 values with ties.
// Prints `ratio roc_compute_vs_r_N X.XX` (ours / R; goal <= 1) and whether both found the same area.
// Without Rscript on the path only our times are printed.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "stats/clinical/clinical.h"

namespace {

double CpuNow() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The R side: the same cut-off counts, nearest corner, area and Hanley and McNeil's sums.
constexpr const char* kRScript = R"R(
a <- commandArgs(TRUE); x <- read.csv(a[1]); reps <- as.integer(a[2])
d <- x$v[x$g == 1]; n <- x$v[x$g == 0]
roc <- function(d, n) {
  sd <- sort(d); sn <- sort(n); nD <- length(d); nN <- length(n)
  v <- sort(unique(c(d, n))); cuts <- v[v != 0]
  sens <- (nD - findInterval(cuts, sd, left.open = TRUE)) / nD
  f <- (nN - findInterval(cuts, sn, left.open = TRUE)) / nN
  opt <- cuts[which.min((1 - sens)^2 + f^2)]
  ltd <- findInterval(v, sd, left.open = TRUE); led <- findInterval(v, sd)
  ltn <- findInterval(v, sn, left.open = TRUE); len <- findInterval(v, sn)
  ea <- led - ltd; eb <- len - ltn; below <- ltn; above <- nD - led
  W <- sum(ea * below + 0.5 * ea * eb)
  S1 <- sum(eb * (above^2 + ea * above + ea^2 / 3)); S2 <- sum(ea * (below^2 + eb * below + eb^2 / 3))
  A <- W / (nD * nN); Q1 <- S1 / (nN * nD^2); Q2 <- S2 / (nD * nN^2)
  V <- (A * (1 - A) + (nD - 1) * (Q1 - A^2) + (nN - 1) * (Q2 - A^2)) / (nD * nN)
  c(A, sqrt(V), opt)
}
t <- system.time(for (i in seq_len(reps)) r <- roc(d, n))
cat(sprintf("%.9f %.9f %.9f\n", (t[["user.self"]] + t[["sys.self"]]) / reps, r[1], r[2]))
)R";

void BM_RocComputeVsR(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(7);
  std::normal_distribution<double> z(0, 1);
  std::vector<double> D, N;
  std::string dir = std::filesystem::temp_directory_path().string() + "/kvroc." + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  {
    std::ofstream csv(dir + "/v.csv");
    csv << "g,v\n";
    for (int i = 0; i < n; ++i) {
      const bool sick = i % 3 == 0;
      const double v = std::round((sick ? 1.0 : 0.0) + z(rng) * 10) / 10;  // one decimal: many ties
      (sick ? D : N).push_back(v);
      char line[64];
      std::snprintf(line, sizeof line, "%d,%.1f\n", sick ? 1 : 0, v);
      csv << line;
    }
    std::ofstream(dir + "/roc.R") << kRScript;
  }
  const int reps = std::max(20, 2000000 / n);
  for (auto _ : state) {
    kv::stats::clinical::TRocResult r;
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
      const double t0 = CpuNow();
      for (int i = 0; i < reps; ++i) r = kv::stats::clinical::ROCCOMPUTE(D, N, 1);
      best = std::min(best, (CpuNow() - t0) / reps);
    }
    std::printf("  roc_compute_%d: %.1f us a call, A %.6f se %.6f\n", n, best * 1e6, r.A, r.se);
    std::string cmd = "Rscript " + dir + "/roc.R " + dir + "/v.csv " + std::to_string(reps) + " 2>/dev/null";
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
      double rt = 0, ra = 0, rse = 0;
      if (std::fscanf(p, "%lf %lf %lf", &rt, &ra, &rse) == 3 && rt > 0) {
        std::printf("ratio roc_compute_vs_r_%d %.2f\n", n, best / rt);
        std::printf("  (R: %.1f us a call, A %.6f se %.6f%s)\n", rt * 1e6, ra, rse,
                    std::fabs(ra - r.A) < 1e-9 && std::fabs(rse - r.se) < 1e-9 ? "" : " DIFFERS");
      }
      ::pclose(p);
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RocComputeVsR)->Arg(4096)->Arg(65536)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
