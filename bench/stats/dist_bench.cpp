// Each frequency, distribution and homogeneity key on the 4,096-record table.
#include "bench/stats/key_bench.h"

namespace {

using kv::bench::RunKey;

void BM_Freq(benchmark::State& s) { RunKey(s, "Freq", {"G", "H"}); }
void BM_Freq2(benchmark::State& s) { RunKey(s, "Freq2", {"G", "H"}, "5"); }
void BM_Freq3(benchmark::State& s) { RunKey(s, "Freq3", {"H", "K", "G"}, "5"); }
void BM_FreqClass(benchmark::State& s) { RunKey(s, "FreqClass", {"X"}, "10 10 10"); }

BENCHMARK(BM_Freq)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Freq2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Freq3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreqClass)->Unit(benchmark::kMillisecond);

}  // namespace
