// Each frequency, distribution and homogeneity key on the 4,096-record table.
#include "bench/stats/key_bench.h"

#include <algorithm>
#include <vector>

#include "stats/descriptive/fit.h"

namespace {

using kv::bench::RunKey;

// Freq names G and H with no argument string. Freq2 and Freq3 add the number 5, as many as G has
// values, and Freq3 takes H, K and G.
void BM_Freq(benchmark::State& s) { RunKey(s, "Freq", {"G", "H"}); }
void BM_Freq2(benchmark::State& s) { RunKey(s, "Freq2", {"G", "H"}, "5"); }
void BM_Freq3(benchmark::State& s) { RunKey(s, "Freq3", {"H", "K", "G"}, "5"); }
// FreqClass passes three numbers for the numeric field X.
void BM_FreqClass(benchmark::State& s) { RunKey(s, "FreqClass", {"X"}, "10 10 10"); }
// Normal, Outlier and Variance come in pairs: the plain key takes X and Y, and its 2 form takes X
// grouped by G with five names.
void BM_Normal(benchmark::State& s) { RunKey(s, "Normal", {"X", "Y"}); }
void BM_Normal2(benchmark::State& s) { RunKey(s, "Normal2", {"X", "G"}, "a b c d e"); }
void BM_Outlier(benchmark::State& s) { RunKey(s, "Outlier", {"X", "Y"}); }
void BM_Outlier2(benchmark::State& s) { RunKey(s, "Outlier2", {"X", "G"}, "a b c d e"); }
void BM_KS(benchmark::State& s) { RunKey(s, "KS", {"X"}); }
void BM_Variance(benchmark::State& s) { RunKey(s, "Variance", {"X", "Y"}); }
void BM_Variance2(benchmark::State& s) { RunKey(s, "Variance2", {"X", "G"}, "a b c d e"); }
// The expected counts of G's five groups, in ascending order of the values: an even split of 4,096.
void BM_Fit(benchmark::State& s) { RunKey(s, "Fit", {"G"}, "819.2 819.2 819.2 819.2 819.2"); }
// One Chi uses Fit's field and expected counts, so the two keys are timed on the same input.
void BM_OneChi(benchmark::State& s) { RunKey(s, "One Chi", {"G"}, "819.2 819.2 819.2 819.2 819.2"); }
// Symmetry refuses more than 64 values, so the key itself only reads the 4,096 records and refuses; its
// cost is the triples of the largest sample it takes, 64 values (41,664 triples).
void BM_Symmetry(benchmark::State& s) {
  std::vector<double> x;
  // Since 37 is odd, i * 37 % 64 visits each of 0 to 63 exactly once, so all 64 values differ. For
  // example, i = 1 gives 37 + 0.25 = 37.25, and i = 2 gives 10 + 0.5 = 10.5.
  for (int i = 0; i < 64; ++i) x.push_back((i * 37 % 64) + (i % 5) * 0.25);
  // The sample is sorted once, outside the timed loop, so each iteration measures only the
  // computation.
  std::sort(x.begin(), x.end());
  // DoNotOptimize keeps the result observable, so the compiler cannot remove the call from the
  // loop.
  for (auto _ : s) benchmark::DoNotOptimize(kv::stats::descriptive::SYMMETRYCOMPUTE(x));
}
void BM_Random(benchmark::State& s) { RunKey(s, "Random", {"H"}); }
void BM_Runs(benchmark::State& s) { RunKey(s, "Runs", {"K"}); }
// MH names G, H and K, with one value of H ("yes") and one of K ("p").
void BM_MH(benchmark::State& s) { RunKey(s, "MH", {"G", "H", "K"}, "yes p"); }
// MHT names no fields and passes twelve numbers in its argument string.
void BM_MHT(benchmark::State& s) { RunKey(s, "MHT", {}, "12 8 6 14 20 10 9 15 7 5 4 9"); }
void BM_YCorr(benchmark::State& s) { RunKey(s, "YCorr", {"X", "Y", "Z"}); }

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
BENCHMARK(BM_Fit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneChi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Symmetry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Runs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MH)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MHT)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YCorr)->Unit(benchmark::kMillisecond);

}  // namespace
