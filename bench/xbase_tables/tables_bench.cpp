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

using namespace kv::xbase;

namespace {

constexpr int64_t kRecords = 1000000;

struct TScratch {
  std::string dir;
  TScratch() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvbench.XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
  }
  ~TScratch() { std::filesystem::remove_all(dir); }
};

TScratch& Scratch() {
  static TScratch s;
  return s;
}

std::string TablePath() { return Scratch().dir + "/BIG.DBF"; }

void CreateTable() {
  DbCreate(TablePath(), {{"NAME", 'C', 10, 0}, {"AMT", 'N', 10, 2}, {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0}},
           "DBFNTX");
  TWorkAreas areas;
  areas.Use(TablePath(), "", true, false);
  TWorkArea* a = areas.Current();
  Value names[4] = {Value::Char("KIM"), Value::Char("LEE"), Value::Char("PARK"), Value::Char("CHOI")};
  for (int64_t i = 0; i < kRecords; ++i) {
    a->AppendBlank();
    a->FieldPut(1, names[i % 4]);
    a->FieldPut(2, Value::Num(static_cast<double>(i % 100000) / 100.0 - 250.0, 2));
    a->FieldPut(3, Value::Date(2440000 + i % 20000));
    a->FieldPut(4, Value::Logical(i % 3 == 0));
  }
}

void BM_CreateTable(benchmark::State& state) {
  for (auto _ : state) CreateTable();
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CreateTable)->Unit(benchmark::kMillisecond)->Iterations(1);

void EnsureTable() {
  static bool made = false;
  if (!made) CreateTable();
  made = true;
}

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
