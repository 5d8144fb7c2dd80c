// `kvdbf load` of 1,000 CSV lines into the million-record table (NAME C10, AMT N10.2, BORN D, OK L) with a
// structural CDX of two tags, NAME (four names, so each new key goes behind one of four runs of equal keys)
// and AMT (100,000 amounts; the lines' amounts spread over them, so the new keys land all over the order),
// against the same load into the table without an index. Each load runs
// in a fresh process on a fresh copy of the files (made outside the measure), the two kinds in turns,
// seven of each; CPU time (user and system, from the process's end) and its resident peak.
//   goal: the load into the indexed table <= 2 x the load into the bare one (the median of the seven
//         pairs' ratios, each pair run one right after the other)
// The load writes the table anew with the new records behind the old ones (a kill leaves one table or
// the other), which both sides do alike; the indexed one then places the keys of the records it added
// in the order, as appends do. After the last indexed load a seek for the last line's name must land
// on a record the load added: the order took the new keys.
// KVBENCH_KVDBF names another build's kvdbf to time (the figures of an earlier build, on the same files).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/fresh_side.h"
#include "bench/xbase_tables/million_table.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using kvbench::EnsureTable;
using kvbench::Scratch;
using kvbench::TablePath;

constexpr int kPairs = 7;
constexpr int kLines = 1000;

std::string Kvdbf() {
  const char* other = std::getenv("KVBENCH_KVDBF");
  return other && *other ? other : std::string(KV_BIN_DIR) + "/kvdbf";
}

struct TRun {
  double cpu = 0;
  long peakKb = 0;
  std::string out;
};

// kvdbf with `args` in a fresh process: its CPU seconds, its resident peak and what it printed.
TRun RunKvdbf(const std::vector<std::string>& args) {
  const std::string kvdbf = Kvdbf(), out = Scratch().dir + "/kvdbf_out.txt";
  std::vector<char*> argv = {const_cast<char*>(kvdbf.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  if (posix_spawn(&pid, kvdbf.c_str(), &fa, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  rusage u{};
  ::wait4(pid, &status, 0, &u);
  if (status != 0) {
    std::fprintf(stderr, "%s %s failed (status %d)\n", kvdbf.c_str(), args.empty() ? "" : args[0].c_str(), status);
    std::abort();
  }
  TRun r;
  r.cpu = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  r.peakKb = u.ru_maxrss;
  std::ifstream in(out);
  std::getline(in, r.out);
  return r;
}

std::string Name(int i) { return "LOAD" + std::to_string(100000 + i); }
// Amounts spread over the table's (-250.00 to 749.99).
std::string Amount(int i) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", static_cast<double>((i * 7919) % 100000) / 100.0 - 250.0);
  return b;
}

// The 1,000 lines, and the two starting tables: BARE.DBF, and INDEXED.DBF with INDEXED.CDX (tags NAME, AMT).
void Prepare() {
  EnsureTable();
  const std::string dir = Scratch().dir;
  if (fs::exists(dir + "/INDEXED.CDX")) return;
  std::ofstream csv(dir + "/load.csv");
  csv << "NAME,AMT,BORN,OK\n";
  for (int i = 1; i <= kLines; ++i)
    csv << Name(i) << "," << Amount(i) << ",1990-0" << (1 + i % 9) << "-1" << (i % 9) << "," << (i % 2 ? "T" : "F") << "\n";
  csv.close();
  fs::copy_file(TablePath(), dir + "/BARE.DBF", fs::copy_options::overwrite_existing);
  fs::copy_file(TablePath(), dir + "/INDEXED.DBF", fs::copy_options::overwrite_existing);
  RunKvdbf({"index", dir + "/INDEXED.DBF", dir + "/INDEXED.CDX:NAME", "NAME"});
  RunKvdbf({"index", dir + "/INDEXED.DBF", dir + "/INDEXED.CDX:AMT", "AMT"});
}

// One load into a fresh copy of BARE or INDEXED (the copy made before the measure).
TRun Load(bool indexed) {
  const std::string dir = Scratch().dir, from = indexed ? "INDEXED" : "BARE";
  fs::copy_file(dir + "/" + from + ".DBF", dir + "/RUN.DBF", fs::copy_options::overwrite_existing);
  fs::remove(dir + "/RUN.CDX");
  if (indexed) fs::copy_file(dir + "/" + from + ".CDX", dir + "/RUN.CDX");
  return RunKvdbf({"load", dir + "/RUN.DBF", dir + "/load.csv"});
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_KvdbfLoadIntoIndexedTable(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    std::vector<double> bare, indexed, pairs;
    long bareKb = 0, indexedKb = 0;
    for (int i = 0; i < kPairs; ++i) {
      // The pairs alternate which side runs first.
      TRun b, x;
      if (i % 2) {
        x = Load(true);
        b = Load(false);
      } else {
        b = Load(false);
        x = Load(true);
      }
      bare.push_back(b.cpu);
      indexed.push_back(x.cpu);
      pairs.push_back(x.cpu / b.cpu);
      bareKb = std::max(bareKb, b.peakKb);
      indexedKb = std::max(indexedKb, x.peakKb);
    }
    // The last load was into the indexed copy (the pairs are odd in number): its order has the new keys.
    const std::string dir = Scratch().dir;
    if (kPairs % 2 == 0) Load(true);
    const TRun seek = RunKvdbf({"seek", dir + "/RUN.DBF", dir + "/RUN.CDX:NAME", Name(kLines)});
    const bool placed = std::atoll(seek.out.c_str()) == kvbench::kRecords + kLines;
    std::printf("  (kvdbf load of %d lines into %lld records: CPU %.1f ms into the bare table, %.1f ms into the "
                "indexed one (medians); peak %ld KB and %ld KB)\n",
                kLines, static_cast<long long>(kvbench::kRecords), Median(bare) * 1e3, Median(indexed) * 1e3, bareKb, indexedKb);
    std::printf("  (indexed against bare in each pair:");
    for (const double r : pairs) std::printf(" %.2f", r);
    std::printf(")\n");
    std::printf("ratio kvdbf_load_indexed_vs_bare %.2f\n", Median(pairs));
    if (!placed) std::printf("  (the seek for the last line's name found record %s: the order lacks the new keys)\n", seek.out.c_str());
    kvbench::PrintGoal("kvdbf_load_indexed_vs_bare", placed ? Median(pairs) : 1e9, 2);
  }
}
BENCHMARK(BM_KvdbfLoadIntoIndexedTable)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
