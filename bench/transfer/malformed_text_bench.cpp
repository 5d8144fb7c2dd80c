// The text import refusing a malformed file, against the file's size: a CSV whose second line opens a
// quoted text that the file never closes, at 1, 2, 4 and 8 MB, each imported (CSV2DBF) and refused in
// this process, its CPU time (user + system) the fastest of three runs.
//   goal unclosed_quote_s_per_mb: every size refused within 1 s a MB (the slowest size's time a MB)
//   goal unclosed_quote_linear_8mb_vs_1mb: the time a MB at 8 MB within 1.5 x the time a MB at 1 MB (a
//   look for the closing quote that starts over at every line makes it grow with the size instead: so
//   built, 128 KB took 0.32 s, 512 KB 3.6 s and 1 MB 15.8 s in `kvdbf import`)
// Each goal's line reads "goal NAME <= GOAL MET|MISSED (measured)", as the ratio benchmarks print theirs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/fresh_side.h"
#include "data/transfer/import.h"

namespace {

namespace fs = std::filesystem;

double CpuNow() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return sec(u.ru_utime) + sec(u.ru_stime);
}

// A CSV of `mb` MB: a line of names, then a line whose first cell opens a quote never closed, then lines
// of numbers.
void WriteUnclosed(const std::string& path, int mb) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "A,B\n\"never closed,1\n";
  const std::string line = "12345,67890\n";
  const std::size_t want = static_cast<std::size_t>(mb) << 20;
  std::string block;
  while (block.size() + line.size() <= (1u << 16)) block += line;
  for (std::size_t n = 0; n + block.size() <= want; n += block.size()) out << block;
}

void BM_UnclosedQuoteBySize(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("kv_malformed_text_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const int sizes[] = {1, 2, 4, 8};
  for (auto _ : state) {
    std::vector<double> perMb;
    bool refused = true;
    for (int mb : sizes) {
      const std::string csv = (dir / ("open" + std::to_string(mb) + ".csv")).string();
      WriteUnclosed(csv, mb);
      double best = 1e300;
      for (int round = 0; round < 3; ++round) {
        const double t0 = CpuNow();
        const kv::data::TImportResult r = kv::data::CSV2DBF(csv, (dir / "open.dbf").string(), 1);
        best = std::min(best, CpuNow() - t0);
        refused &= !r.ok && r.cDetail.find("never closes") != std::string::npos;
      }
      perMb.push_back(best / mb);
      std::printf("  %d MB: refused in %.3f s CPU (%.3f s a MB)\n", mb, best, best / mb);
    }
    kvbench::PrintGoal("unclosed_quote_s_per_mb", *std::max_element(perMb.begin(), perMb.end()), 1.0);
    kvbench::PrintGoal("unclosed_quote_linear_8mb_vs_1mb", perMb.back() / perMb.front(), 1.5);
    if (!refused) std::printf("  a file was not refused as a quote never closed\n");
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_UnclosedQuoteBySize)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
