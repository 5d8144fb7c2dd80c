// Each frequency, distribution and homogeneity key on the 4,096-record table.
#include "bench/stats/key_bench.h"

namespace {

using kv::bench::RunKey;

void BM_Freq(benchmark::State& s) { RunKey(s, "Freq", {"G", "H"}); }
void BM_Freq2(benchmark::State& s) { RunKey(s, "Freq2", {"G", "H"}, "5"); }
void BM_Freq3(benchmark::State& s) { RunKey(s, "Freq3", {"H", "K", "G"}, "5"); }
void BM_FreqClass(benchmark::State& s) { RunKey(s, "FreqClass", {"X"}, "10 10 10"); }
void BM_Normal(benchmark::State& s) { RunKey(s, "Normal", {"X", "Y"}); }
void BM_Normal2(benchmark::State& s) { RunKey(s, "Normal2", {"X", "G"}, "a b c d e"); }
void BM_Outlier(benchmark::State& s) { RunKey(s, "Outlier", {"X", "Y"}); }
void BM_Outlier2(benchmark::State& s) { RunKey(s, "Outlier2", {"X", "G"}, "a b c d e"); }
void BM_KS(benchmark::State& s) { RunKey(s, "KS", {"X"}); }
void BM_Variance(benchmark::State& s) { RunKey(s, "Variance", {"X", "Y"}); }
void BM_Variance2(benchmark::State& s) { RunKey(s, "Variance2", {"X", "G"}, "a b c d e"); }

BENCHMARK(BM_Freq)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Freq2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Freq3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreqClass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Normal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Normal2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Outlier)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Outlier2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Variance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Variance2)->Unit(benchmark::kMillisecond);

}  // namespace
