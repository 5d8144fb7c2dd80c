// REPLACE ALL and DELETE FOR of the Data menu (one whole-table rewrite each) on the million-record table,
// with two orders open (NTX files on NAME and on AMT, or two tags of one CDX file) against the same pass
// without orders, timed in the same run; each side runs a few turns on a fresh copy and keeps the fastest.
// The ratio is of the process's CPU time, which a busy machine does not stretch as it does the wall time.
//   goal: with two orders <= 3 x without.
#include <benchmark/benchmark.h>
#include <time.h>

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

double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct TTimes {
  double cpu = 1e9, wall = 1e9;
  void Keep(const TTimes& t) {
    cpu = std::min(cpu, t.cpu);
    wall = std::min(wall, t.wall);
  }
};

enum class TOrders { None, Ntx, Cdx };

// One pass of the command on a fresh copy of the table, with or without the two orders; CPU and wall seconds.
TTimes Pass(TOrders orders, const std::function<ops::TBulkResult(x::TWorkArea&)>& cmd) {
  const std::string copy = kvbench::Scratch().dir + "/RUN.DBF";
  fs::copy_file(kvbench::TablePath(), copy, fs::copy_options::overwrite_existing);
  x::TWorkAreas areas;
  areas.Use(copy, "RUN", true, false);
  x::TWorkArea& wa = *areas.Current();
  const std::string cdxBag = kvbench::Scratch().dir + "/RUN_TAGS.CDX";  // not the table's own (structural) bag
  fs::remove(cdxBag);
  if (orders != TOrders::None) {
    for (const char* key : {"NAME", "AMT"}) {
      x::TIndexCreate spec;
      spec.bag = orders == TOrders::Ntx ? kvbench::Scratch().dir + "/RUN_" + key + ".NTX" : cdxBag;
      spec.tag = key;
      spec.key = key;
      x::OrdCreate(wa, spec);
    }
  }
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = CpuSeconds();
  const ops::TBulkResult r = cmd(wa);
  TTimes t;
  t.cpu = CpuSeconds() - c0;
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!r.Ok()) std::fprintf(stderr, "the command failed: %s\n", r.cMsg.c_str());
  return t;
}

void Compare(benchmark::State& state, const char* name, const std::function<ops::TBulkResult(x::TWorkArea&)>& cmd,
             TOrders orders = TOrders::Ntx) {
  kvbench::EnsureTable();
  TTimes with, without;
  for (auto _ : state) {
    for (int i = 0; i < kRounds; ++i) {
      without.Keep(Pass(TOrders::None, cmd));
      with.Keep(Pass(orders, cmd));
    }
  }
  state.counters["without_cpu_s"] = without.cpu;
  state.counters["with_two_orders_cpu_s"] = with.cpu;
  state.counters["without_wall_s"] = without.wall;
  state.counters["with_two_orders_wall_s"] = with.wall;
  std::printf("ratio %s %.2f (CPU time; wall time %.2f)\n", name, with.cpu / without.cpu, with.wall / without.wall);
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

void BM_ReplaceAllCdx(benchmark::State& state) {
  Compare(state, "replace_all_two_cdx_tags", [](x::TWorkArea& wa) {
    return ops::ReplaceFor(wa, "AMT", "AMT + 1", ops::BulkScope(1, 0, ""));
  }, TOrders::Cdx);
}

void BM_DeleteForCdx(benchmark::State& state) {
  Compare(state, "delete_for_two_cdx_tags", [](x::TWorkArea& wa) {
    return ops::DeleteFor(wa, ops::BulkScope(1, 0, "OK"));
  }, TOrders::Cdx);
}

BENCHMARK(BM_ReplaceAll)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DeleteFor)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ReplaceAllCdx)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DeleteForCdx)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
