// Evaluations per second of a typical filter over a million in-memory records, and of the number
// formatting every report line goes through.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/xbase/expr.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/valuefuncs.h"
#include "tests/platform/xbase/values/stub_table.h"

namespace {

using namespace kv::xbase;

constexpr int kRecords = 1000000;

// Built on the first call and never freed, so every benchmark shares one table; NAME is empty when
// i is a multiple of 7, AGE cycles through 0 to 89, and SEX is "F" for even i and "M" for odd i.
test::StubTable& People() {
  static test::StubTable* t = [] {
    auto* table = new test::StubTable({{"NAME", 'C', 20, 0}, {"AGE", 'N', 3, 0}, {"SEX", 'C', 1, 0}});
    for (int i = 0; i < kRecords; ++i)
      table->Add({Value::Char(i % 7 == 0 ? "" : "NAME" + std::to_string(i)), Value::Int(i % 90),
                  Value::Char(i % 2 ? "M" : "F")});
    return table;
  }();
  return *t;
}

void BM_FilterOverMillionRecords(benchmark::State& state) {
  test::StubTable& table = People();
  TSingleAreaContext ctx(&table, "PEOPLE");
  TExpr filter = CompileExpr("AGE > 30 .AND. SEX = \"M\" .AND. !EMPTY(NAME)", &ctx, CompileOptions{false});
  int64_t matched = 0;
  for (auto _ : state) {
    // Positions run from 1 to kRecords, and each is selected with Go before the filter reads its
    // fields.
    for (int r = 1; r <= kRecords; ++r) {
      table.Go(r);
      matched += filter.EvalBool();
    }
  }
  // Keeping the match count live stops the compiler from dropping the evaluations.
  benchmark::DoNotOptimize(matched);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_FilterOverMillionRecords)->Unit(benchmark::kMillisecond);

void BM_NstrOfComputedValues(benchmark::State& state) {
  double x = 0.0;
  for (auto _ : state) {
    // Each iteration formats a new value: 1.37 / 3 ≈ 0.4567, then 2.74 / 3 ≈ 0.9133, and so on.
    x += 1.37;
    benchmark::DoNotOptimize(NSTR(x / 3.0));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NstrOfComputedValues);

}  // namespace
