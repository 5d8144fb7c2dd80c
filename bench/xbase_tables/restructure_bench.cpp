// Restructuring a 1,000,000-record table with a memo field and two orders (a field added) against what
// the classic rebuild costs: COPY TO a new table and building its two orders. Both sides run in turns a
// few times on one table; the fastest of each is kept and `ratio restructure X.XX` printed (ours / copy).
//   goal: restructure <= 2 x (COPY TO + the two orders).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/xbase/dbf_bulk.h"
#include "platform/xbase/dbf_restructure.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/order_list.h"

using namespace kv::xbase;

namespace {

constexpr int kRecords = 1000000;
constexpr int kRounds = 3;

std::string Folder() {
  static const std::string dir = [] {
    std::string d = (std::filesystem::temp_directory_path() / ("kvrestructure_bench." + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(d);
    std::atexit([] { std::filesystem::remove_all(Folder()); });
    return d;
  }();
  return dir;
}

const std::vector<TFieldSpec> kFields = {{"NAME", 'C', 10, 0}, {"AMT", 'N', 10, 2}, {"NOTE", 'M', 10, 0}};

void MakeTable(const std::string& path) {
  DbCreate(path, kFields, "DBFCDX");
  TWorkAreas areas;
  areas.Use(path, "T", false, false, false, "DBFCDX");
  TWorkArea* a = areas.Current();
  for (int i = 1; i <= kRecords; ++i) {
    a->AppendBlank();
    a->FieldPut(1, Value::Char("N" + std::to_string((static_cast<int64_t>(i) * 7919) % kRecords)));  // 64-bit: i * 7919 passes INT_MAX
    a->FieldPut(2, Value::Num((i % 9973) * 1.25, 2));
    if (i % 10 == 0) a->FieldPut(3, Value::Memo("memo " + std::to_string(i)));
  }
  for (const char* key : {"NAME", "AMT"}) {
    TIndexCreate spec;
    spec.bag = path.substr(0, path.size() - 4) + ".CDX";
    spec.tag = key;
    spec.key = key;
    OrdCreate(*a, spec);
  }
}

double Once(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_RestructureAgainstCopyTo(benchmark::State& state) {
  const std::string path = Folder() + "/T.DBF";
  if (!std::filesystem::exists(path)) MakeTable(path);
  double ours = 1e300, copy = 1e300;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      copy = std::min(copy, Once([&] {
        TWorkAreas areas;
        areas.Use(path, "T", false, false, false, "DBFCDX");
        const std::string out = Folder() + "/C.DBF";
        DbCopyTo(*areas.Current(), out, {}, TScope{});
        areas.Use(out, "C", true, false, false, "DBFCDX");
        for (const char* key : {"NAME", "AMT"}) {
          TIndexCreate spec;
          spec.bag = Folder() + "/C.CDX";
          spec.tag = key;
          spec.key = key;
          OrdCreate(*areas.Current(), spec);
        }
      }));
      ours = std::min(ours, Once([&] {
        TWorkAreas areas;
        areas.Use(path, "T", false, false, false, "DBFCDX");
        std::vector<TFieldSpec> fields = areas.Current()->Struct();
        std::vector<int> from;
        for (size_t i = 0; i < fields.size(); ++i) from.push_back(static_cast<int>(i) + 1);
        // A field added in one round, removed again in the next: the table keeps its size.
        if (fields.size() == kFields.size()) {
          fields.push_back({"EXTRA", 'N', 5, 0});
          from.push_back(0);
        } else {
          fields.pop_back();
          from.pop_back();
        }
        DbRestructure(*areas.Current(), fields, from);
      }));
    }
  }
  std::printf("ratio restructure %.2f\n  (restructure: %.0f ms against COPY TO and two orders: %.0f ms)\n", ours / copy,
              ours * 1e3, copy * 1e3);
  state.counters["ratio"] = ours / copy;
}
BENCHMARK(BM_RestructureAgainstCopyTo)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace


