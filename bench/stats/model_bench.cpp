// Each correlation, agreement and regression key on the 4,096-record table.
#include "bench/stats/key_bench.h"

namespace {

using kv::bench::RunKey;

void BM_Corr(benchmark::State& s) { RunKey(s, "Corr", {"X", "Y", "Z"}, "1"); }
void BM_CorrK(benchmark::State& s) { RunKey(s, "Corr_K", {"X", "Y", "Z"}); }
void BM_CorrP(benchmark::State& s) { RunKey(s, "Corr_P", {"X", "Y", "Z"}); }
void BM_Pearson(benchmark::State& s) { RunKey(s, "Pearson", {"X", "Y"}); }
void BM_SM(benchmark::State& s) { RunKey(s, "SM", {"X", "Y"}); }
void BM_KD(benchmark::State& s) { RunKey(s, "KD", {"X", "Y"}); }

}  // namespace

BENCHMARK(BM_Corr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorrK)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorrP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pearson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SM)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KD)->Unit(benchmark::kMillisecond);
