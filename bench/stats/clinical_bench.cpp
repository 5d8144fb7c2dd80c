// Each diagnostic-test, ROC and survival key on the 4,096-record table: H ("yes"/"no"), K and L ("p"/"q") as
// disease, test, status and group fields, X, Y and Z as numeric tests, times and covariates, G a group
// field of five values.
#include "bench/stats/key_bench.h"

namespace {

using kv::bench::RunKey;

// DXN passes the field H and the numeric test X, with "yes" (one of H's two values) leading the
// argument string, followed by two numbers.
void BM_DXN(benchmark::State& s) { RunKey(s, "DXN", {"H", "X"}, "yes 1 50"); }
void BM_DX(benchmark::State& s) { RunKey(s, "DX", {"H", "K"}, "yes p"); }
// DXT, PDT, Odds and RR name no fields and pass only numbers. DXT, Odds and RR share the same
// four, so their times come from the same input, and PDT adds a fifth.
void BM_DXT(benchmark::State& s) { RunKey(s, "DXT", {}, "40 10 12 38"); }
// DXSS names H, K and L, and its argument string gives a value for each of those three fields
// before a final number.
void BM_DXSS(benchmark::State& s) { RunKey(s, "DXSS", {"H", "K", "L"}, "yes p p 1"); }
void BM_PD(benchmark::State& s) { RunKey(s, "PD", {"H", "K"}, "yes p 0.1"); }
void BM_PDT(benchmark::State& s) { RunKey(s, "PDT", {}, "40 10 12 38 0.2"); }
void BM_Odds(benchmark::State& s) { RunKey(s, "Odds", {}, "40 10 12 38"); }
void BM_RR(benchmark::State& s) { RunKey(s, "RR", {}, "40 10 12 38"); }
// ROC and ROC2 use the same three fields and differ only in the number after "yes". ROC3 adds K as
// a fourth field, with "p", one of K's values.
void BM_ROC(benchmark::State& s) { RunKey(s, "ROC", {"X", "Y", "H"}, "yes 1"); }
void BM_ROC2(benchmark::State& s) { RunKey(s, "ROC2", {"X", "Y", "H"}, "yes 2"); }
void BM_ROC3(benchmark::State& s) { RunKey(s, "ROC3", {"X", "Y", "H", "K"}, "yes p"); }
// Life, KM, Hazard and CoxDx all name X, H and K. Life's argument string starts with two numbers
// before "yes", while the other three start with 0.
void BM_Life(benchmark::State& s) { RunKey(s, "Life", {"X", "H", "K"}, "100 10 yes"); }
void BM_KM(benchmark::State& s) { RunKey(s, "KM", {"X", "H", "K"}, "0 yes"); }
void BM_Hazard(benchmark::State& s) { RunKey(s, "Hazard", {"X", "H", "K"}, "0 yes"); }
void BM_CoxDx(benchmark::State& s) { RunKey(s, "CoxDx", {"X", "H", "K"}, "0 yes"); }
void BM_Cox(benchmark::State& s) { RunKey(s, "Cox", {"X", "H", "Y", "K"}, "yes"); }
// LogRank takes G, the five-valued group field, as its third field.
void BM_LogRank(benchmark::State& s) { RunKey(s, "LogRank", {"X", "H", "G"}, "yes"); }

}  // namespace

BENCHMARK(BM_DXN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXT)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXSS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PDT)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Odds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Life)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KM)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hazard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoxDx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogRank)->Unit(benchmark::kMillisecond);
// The library runs benchmarks in the order they are registered, which differs here from the order
// of the definitions, so the three ROC keys and Cox report after LogRank.
BENCHMARK(BM_ROC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ROC2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ROC3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cox)->Unit(benchmark::kMillisecond);
