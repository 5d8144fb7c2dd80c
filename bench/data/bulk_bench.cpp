// REPLACE ALL and DELETE FOR of the Data menu (one whole-table rewrite each) on the million-record table,
// with two orders open (NTX on NAME and on AMT, rebuilt after the rewrite) against the same pass without
// orders, timed in the same run; each side runs a few turns on a fresh copy and keeps the fastest.
//   goal: with two orders <= 3 x without.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/xbase_tables/million_table.h"
#include "data/bulk_ops.h"
#include "platform/xbase/order_list.h"

namespace {

namespace x = kv::xbase;
namespace ops = kv::data::ops;
namespace fs = std::filesystem;

constexpr int kRounds = 3;

// One pass of the command on a fresh copy of the table, with or without the two orders; seconds.
double Pass(bool orders, const std::function<ops::TBulkResult(x::TWorkArea&)>& cmd) {
  const std::string copy = kvbench::Scratch().dir + "/RUN.DBF";
  fs::copy_file(kvbench::TablePath(), copy, fs::copy_options::overwrite_existing);
  x::TWorkAreas areas;
  areas.Use(copy, "RUN", true, false);
  x::TWorkArea& wa = *areas.Current();
  if (orders) {
    for (const char* key : {"NAME", "AMT"}) {
      x::TIndexCreate spec;
      spec.bag = kvbench::Scratch().dir + "/RUN_" + key + ".NTX";
      spec.key = key;
      x::OrdCreate(wa, spec);
    }
  }
  const auto t0 = std::chrono::steady_clock::now();
  const ops::TBulkResult r = cmd(wa);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!r.Ok()) std::fprintf(stderr, "the command failed: %s\n", r.cMsg.c_str());
  return s;
}

void Compare(benchmark::State& state, const char* name, const std::function<ops::TBulkResult(x::TWorkArea&)>& cmd) {
  kvbench::EnsureTable();
  double with = 1e9, without = 1e9;
  for (auto _ : state) {
    for (int i = 0; i < kRounds; ++i) {
      without = std::min(without, Pass(false, cmd));
      with = std::min(with, Pass(true, cmd));
    }
  }
  state.counters["without_s"] = without;
  state.counters["with_two_orders_s"] = with;
  std::printf("ratio %s %.2f\n", name, with / without);
}

void BM_ReplaceAll(benchmark::State& state) {
  Compare(state, "replace_all_two_orders", [](x::TWorkArea& wa) {
    return ops::ReplaceFor(wa, "AMT", "AMT + 1", ops::BulkScope(1, 0, ""));
  });
}
void BM_DeleteFor(benchmark::State& state) {
  Compare(state, "delete_for_two_orders", [](x::TWorkArea& wa) {
    return ops::DeleteFor(wa, ops::BulkScope(1, 0, "OK"));
  });
}

BENCHMARK(BM_ReplaceAll)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DeleteFor)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
