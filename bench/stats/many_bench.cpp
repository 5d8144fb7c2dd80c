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

namespace {

using kv::bench::RunKey;

// The tests on one two-way table. Fisher's exact test takes at most 20 records and the paired tests and
// Cochran's Q need character fields of one pair of values, which the table's two-valued fields are not:
// those keys are timed to their refusal.
void BM_ChiSquare(benchmark::State& s) { RunKey(s, "Chi-Square", {"G", "H"}); }
void BM_GTest(benchmark::State& s) { RunKey(s, "G Test", {"G", "H"}); }
void BM_X2Trend(benchmark::State& s) { RunKey(s, "X2 Trend", {"H", "G"}); }
void BM_MHTrend(benchmark::State& s) { RunKey(s, "MH Trend", {"H", "G"}); }
void BM_Fisher(benchmark::State& s) { RunKey(s, "Fisher", {"H", "K"}, "", false); }
void BM_McNemar(benchmark::State& s) { RunKey(s, "McNemar", {"H", "K"}, "", false); }
void BM_Binomial(benchmark::State& s) { RunKey(s, "Binomial", {"H", "K"}, "", false); }
void BM_Cochran(benchmark::State& s) { RunKey(s, "Cochran", {"H", "K", "G"}, "yes", false); }

BENCHMARK(BM_ChiSquare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_X2Trend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MHTrend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fisher)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_McNemar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Binomial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cochran)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

using kv::bench::RunKey;

// The two-way, repeated and nested designs. With two variables over 4,096 records the designs that
// count every value against the limit (variables as columns, repeated measures in groups, subjects with
// repeated variables) are timed to their refusal.
void BM_TwoWay1(benchmark::State& s) { RunKey(s, "Two Way 1", {"X", "Y", "G"}, "", false); }
void BM_TwoWay2(benchmark::State& s) { RunKey(s, "Two Way 2", {"X", "G", "H"}); }
void BM_RANOVA1(benchmark::State& s) { RunKey(s, "RANOVA1", {"X", "Y", "Z"}); }
void BM_RANOVA2(benchmark::State& s) { RunKey(s, "RANOVA2", {"X", "Y", "G"}, "1", false); }
void BM_NANOVA(benchmark::State& s) { RunKey(s, "NANOVA", {"X", "Y", "G"}, "", false); }
void BM_NANOVA2(benchmark::State& s) { RunKey(s, "NANOVA2", {"X", "G", "H"}); }

BENCHMARK(BM_TwoWay1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoWay2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RANOVA1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RANOVA2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NANOVA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NANOVA2)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

using kv::bench::RunKey;

// Multivariate analysis of variance and the analysis of covariance.
void BM_MANOVA(benchmark::State& s) { RunKey(s, "MANOVA", {"X", "Y", "Z", "G"}); }
void BM_MANOVA2(benchmark::State& s) { RunKey(s, "MANOVA2", {"G", "H", "X", "Y"}); }
void BM_ANCOVA(benchmark::State& s) { RunKey(s, "ANCOVA", {"X", "Y", "G"}); }

BENCHMARK(BM_MANOVA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MANOVA2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ANCOVA)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The comparison wizard: a numeric field and the five-valued group field, parametric (one-way ANOVA).
void BM_Comp(benchmark::State& s) { kv::bench::RunKey(s, "Comp", {"X", "G"}, "1"); }

BENCHMARK(BM_Comp)->Unit(benchmark::kMillisecond);

}  // namespace
