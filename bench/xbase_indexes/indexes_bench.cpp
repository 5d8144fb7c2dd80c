// Index throughput on the 1,000,000-record table of the table benchmarks (NAME C(10), AMT N(10,2),
// BORN D, OK L, the same values): building an NTX file and a CDX tag on the C(10) key and on the N key
// (keys per second), 100,000 random seeks of AMT values (seeks per second) and a full walk in key order
// (records per second). The table and its indexes live in a scratch folder removed at exit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/settings.h"
#include "bench/xbase_tables/million_table.h"

using namespace kv::xbase;

namespace {

using kvbench::EnsureTable;
using kvbench::kRecords;
using kvbench::Scratch;
using kvbench::TablePath;
constexpr int kSeeks = 100000;

IndexFormat Format(const benchmark::State& state) { return state.range(0) ? IndexFormat::Cdx : IndexFormat::Ntx; }
std::string Bag(IndexFormat f, const char* key) {
  return Scratch().dir + "/" + key + (f == IndexFormat::Cdx ? ".CDX" : ".NTX");
}

// Builds the order on `key` (once per format) and leaves it controlling the area.
void UseOrder(TWorkArea& wa, IndexFormat f, const char* key) {
  std::string bag = Bag(f, key);
  if (!std::filesystem::exists(bag)) {
    TIndexCreate c;
    c.bag = bag;
    c.key = key;
    c.format = f;
    OrdCreate(wa, c);
  } else {
    OrdListAdd(wa, bag);
  }
}

void BM_BuildOrder(benchmark::State& state, const char* key) {
  EnsureTable();
  IndexFormat f = Format(state);
  TWorkAreas areas;
  areas.Use(TablePath(), "", true, false);
  for (auto _ : state) {
    TIndexCreate c;
    c.bag = Bag(f, key);
    c.key = key;
    c.format = f;
    OrdCreate(*areas.Current(), c);
    OrdListClear(*areas.Current());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetLabel(std::string(f == IndexFormat::Cdx ? "CDX " : "NTX ") + key + " keys/s");
}
BENCHMARK_CAPTURE(BM_BuildOrder, name, "NAME")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_BuildOrder, amt, "AMT")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RandomSeeks(benchmark::State& state) {
  EnsureTable();
  IndexFormat f = Format(state);
  TWorkAreas areas;
  areas.Use(TablePath(), "", true, false);
  TWorkArea& wa = *areas.Current();
  UseOrder(wa, f, "AMT");
  std::mt19937 rng(42);
  int64_t found = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSeeks; ++i) {
      double v = static_cast<double>(rng() % 100000) / 100.0 - 250.0;
      found += wa.Seek(Value::Num(v, 2)) ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * kSeeks);
  state.SetLabel(f == IndexFormat::Cdx ? "CDX seeks/s" : "NTX seeks/s");
}
BENCHMARK(BM_RandomSeeks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OrderedScan(benchmark::State& state) {
  EnsureTable();
  IndexFormat f = Format(state);
  Settings().deleted = true;
  TWorkAreas areas;
  areas.Use(TablePath(), "", true, false);
  TWorkArea& wa = *areas.Current();
  UseOrder(wa, f, "AMT");
  for (auto _ : state) {
    int64_t n = 0;
    for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetLabel(f == IndexFormat::Cdx ? "CDX records/s" : "NTX records/s");
}
BENCHMARK(BM_OrderedScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
