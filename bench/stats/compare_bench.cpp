// Each comparison key on the 4,096-record table (one- and two-sample tests, one-way ANOVA).
#include "bench/stats/key_bench.h"

namespace {

using kv::bench::RunKey;

// One t, One WXS and One Sign each pass X with the single number 50, so the three work on the same
// input. One z adds a second number.
void BM_OneT(benchmark::State& s) { RunKey(s, "One t", {"X"}, "50"); }
void BM_OneZ(benchmark::State& s) { RunKey(s, "One z", {"X"}, "50 30"); }
void BM_OneWXS(benchmark::State& s) { RunKey(s, "One WXS", {"X"}, "50"); }
void BM_OneSign(benchmark::State& s) { RunKey(s, "One Sign", {"X"}, "50"); }
// Cox Stuart passes no argument string and so takes RunKey's default for the third argument, as do
// the other calls with only two arguments.
void BM_CoxStuart(benchmark::State& s) { RunKey(s, "Cox Stuart", {"X"}); }
// Two t and Two MW split X by H with "yes no", H's two values. Two Ind, Two Pair, Two WXS and Two
// Sign pair X with Y instead and pass no argument string.
void BM_TwoT(benchmark::State& s) { RunKey(s, "Two t", {"X", "H"}, "yes no"); }
void BM_TwoInd(benchmark::State& s) { RunKey(s, "Two Ind", {"X", "Y"}); }
void BM_TwoPair(benchmark::State& s) { RunKey(s, "Two Pair", {"X", "Y"}); }
void BM_TwoWXS(benchmark::State& s) { RunKey(s, "Two WXS", {"X", "Y"}); }
void BM_TwoSign(benchmark::State& s) { RunKey(s, "Two Sign", {"X", "Y"}); }
void BM_TwoMW(benchmark::State& s) { RunKey(s, "Two MW", {"X", "H"}, "yes no"); }
// One Way 1 and Two Way 0 take X, Y and Z as their samples. One Way 2 takes X grouped by G and
// lists five names, as many as G has values.
void BM_OneWay1(benchmark::State& s) { RunKey(s, "One Way 1", {"X", "Y", "Z"}); }
void BM_OneWay2(benchmark::State& s) { RunKey(s, "One Way 2", {"X", "G"}, "a b c d e"); }
void BM_TwoWay0(benchmark::State& s) { RunKey(s, "Two Way 0", {"X", "Y", "Z"}); }

BENCHMARK(BM_OneT)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneZ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneWXS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneSign)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoxStuart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoT)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoInd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoPair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoWXS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoSign)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoMW)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneWay1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneWay2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoWay0)->Unit(benchmark::kMillisecond);

}  // namespace
