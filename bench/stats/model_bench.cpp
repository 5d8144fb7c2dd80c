// Each correlation, agreement and regression key on the 4,096-record table.
#include "bench/stats/key_bench.h"

namespace {

using kv::bench::RunKey;

// Each function passes the listed fields to the key's selection dialog as its chosen variables,
// and the string, when given, as its answer. All but the hierarchical clustering leave lPage true,
// so a run that shows no page fails, with the last message box in its error.
void BM_Corr(benchmark::State& s) { RunKey(s, "Corr", {"X", "Y", "Z"}, "1"); }
void BM_CorrK(benchmark::State& s) { RunKey(s, "Corr_K", {"X", "Y", "Z"}); }
void BM_CorrP(benchmark::State& s) { RunKey(s, "Corr_P", {"X", "Y", "Z"}); }
void BM_Pearson(benchmark::State& s) { RunKey(s, "Pearson", {"X", "Y"}); }
void BM_SM(benchmark::State& s) { RunKey(s, "SM", {"X", "Y"}); }
void BM_KD(benchmark::State& s) { RunKey(s, "KD", {"X", "Y"}); }
// Kappa is timed twice: here on the two two-valued fields H and K, and on the next line on three
// fields with G among them.
void BM_Kappa(benchmark::State& s) { RunKey(s, "Kappa", {"H", "K"}); }
void BM_Fleiss(benchmark::State& s) { RunKey(s, "Kappa", {"G", "H", "K"}); }
void BM_ConCorr(benchmark::State& s) { RunKey(s, "ConCorr", {"X", "Y"}); }
// IntCorr likewise runs on two and then on three numeric fields.
void BM_IntCorr2(benchmark::State& s) { RunKey(s, "IntCorr", {"X", "Y"}); }
void BM_IntCorr3(benchmark::State& s) { RunKey(s, "IntCorr", {"X", "Y", "Z"}); }
void BM_BA(benchmark::State& s) { RunKey(s, "BA Method", {"X", "Y"}); }
void BM_Reliability(benchmark::State& s) { RunKey(s, "Reliability", {"X", "Y", "Z"}); }
void BM_Regr(benchmark::State& s) { RunKey(s, "Regr", {"Y", "X"}); }
// The answer names a third numeric field, Y, apart from the two in the list; MRegDx below is
// called the same way.
void BM_MRegr(benchmark::State& s) { RunKey(s, "MRegr", {"X", "Z"}, "Y"); }
void BM_RegDx(benchmark::State& s) { RunKey(s, "RegDx", {"Y", "X"}); }
void BM_MRegDx(benchmark::State& s) { RunKey(s, "MRegDx", {"X", "Z"}, "Y"); }
// PCA and Factor are the only keys here given all four numeric fields, W among them.
void BM_PCA(benchmark::State& s) { RunKey(s, "PCA", {"X", "Y", "Z", "W"}, "1"); }
void BM_Factor(benchmark::State& s) { RunKey(s, "Factor", {"X", "Y", "Z", "W"}, "1 2 2"); }
// Hierarchical clustering takes fewer than 1,000 records: on the 4,096 it is timed up to its refusal.
void BM_HCluster(benchmark::State& s) { RunKey(s, "HCluster", {"X", "Y"}, "3 3", false); }
void BM_KCluster(benchmark::State& s) { RunKey(s, "KCluster", {"X", "Y"}, "3"); }
// These three keys take the two-valued field H as their answer, with X and Y as the list.
void BM_Dscr(benchmark::State& s) { RunKey(s, "Dscr", {"X", "Y"}, "H"); }
void BM_Logistic(benchmark::State& s) { RunKey(s, "Logistic", {"X", "Y"}, "H"); }
void BM_MLRDx(benchmark::State& s) { RunKey(s, "MLRDx", {"X", "Y"}, "H"); }

}  // namespace

// These registrations follow the order of the functions above, and each result is reported in
// milliseconds.
BENCHMARK(BM_Corr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorrK)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorrP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pearson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SM)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kappa)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fleiss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConCorr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntCorr2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntCorr3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reliability)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Regr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MRegr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegDx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MRegDx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PCA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Factor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HCluster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KCluster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dscr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Logistic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MLRDx)->Unit(benchmark::kMillisecond);
