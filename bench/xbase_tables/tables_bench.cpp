// Throughput of the table engine on a 1,000,000-record table with a C(10), an N(10,2), a D and an L
// field: creating it, scanning two fields, counting under a filter and COPY TO SDF. Each reports
// records per second (items_per_second). The table lives in a scratch folder removed at exit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/xbase/dbf_bulk.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/settings.h"
#include "bench/xbase_tables/million_table.h"

using namespace kv::xbase;

namespace {

using kvbench::CreateTable;
using kvbench::EnsureTable;
using kvbench::kRecords;
using kvbench::Scratch;
using kvbench::TablePath;

void BM_CreateTable(benchmark::State& state) {
  for (auto _ : state) CreateTable();
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CreateTable)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScanTwoFields(benchmark::State& state) {
  EnsureTable();
  Settings().deleted = true;
  TWorkAreas areas;
  areas.Use(TablePath(), "", true, false);
  TWorkArea* a = areas.Current();
  for (auto _ : state) {
    double sum = 0;
    size_t len = 0;
    for (a->GoTop(); !a->Eof(); a->Skip(1)) {
      sum += a->FieldGet(2).Num();
      len += a->FieldGet(1).Str().size();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(len);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ScanTwoFields)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CountWithFilter(benchmark::State& state) {
  EnsureTable();
  TWorkAreas areas;
  areas.Use(TablePath(), "", true, false);
  TWorkArea* a = areas.Current();
  a->SetFilter("NAME = \"KIM\" .AND. AMT > 0");
  for (auto _ : state) benchmark::DoNotOptimize(DbCount(*a, TScope::All()));
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CountWithFilter)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CopyToSdf(benchmark::State& state) {
  EnsureTable();
  TWorkAreas areas;
  areas.Use(TablePath(), "", true, false);
  TWorkArea* a = areas.Current();
  for (auto _ : state) benchmark::DoNotOptimize(DbCopyTo(*a, Scratch().dir + "/BIG.SDF", {}, TScope::All(), TTextOptions::Sdf()));
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CopyToSdf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
