// Each many-sample comparison key on the 4,096-record table.
#include "bench/stats/key_bench.h"

namespace {

using kv::bench::RunKey;

void BM_KW1(benchmark::State& s) { RunKey(s, "KW 1", {"X", "Y", "Z"}, "", false); }
void BM_KW2(benchmark::State& s) { RunKey(s, "KW 2", {"X", "G"}, "a b c d e"); }
void BM_JK1(benchmark::State& s) { RunKey(s, "JK 1", {"X", "Y", "Z"}); }
void BM_JK2(benchmark::State& s) { RunKey(s, "JK 2", {"X", "G"}, "a b c d e"); }
void BM_FM(benchmark::State& s) { RunKey(s, "FM", {"X", "Y", "Z"}); }
void BM_KDW(benchmark::State& s) { RunKey(s, "KDW", {"X", "Y", "Z"}); }

BENCHMARK(BM_KW1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KW2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JK1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JK2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FM)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KDW)->Unit(benchmark::kMillisecond);

}  // namespace
