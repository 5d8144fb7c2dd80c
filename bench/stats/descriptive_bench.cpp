// Each descriptive key on the 4,096-record table.
#include "bench/stats/key_bench.h"

namespace {

using kv::bench::RunKey;

// The -Num keys take the numeric X and Y, while the -Group keys take X with the five-valued G and
// list five names in the argument string.
void BM_DescNum(benchmark::State& s) { RunKey(s, "Desc-Num", {"X", "Y"}); }
void BM_DescGroup(benchmark::State& s) { RunKey(s, "Desc-Group", {"X", "G"}, "a b c d e"); }
void BM_Desc2(benchmark::State& s) { RunKey(s, "Desc2", {"X", "Y"}); }
// GroupDesc passes G in the argument string rather than in the field list, unlike every other key
// in this file.
void BM_GroupDesc(benchmark::State& s) { RunKey(s, "GroupDesc", {"X", "Y"}, "G"); }
void BM_MedNum(benchmark::State& s) { RunKey(s, "Med-Num", {"X", "Y"}); }
void BM_MedGroup(benchmark::State& s) { RunKey(s, "Med-Group", {"X", "G"}, "a b c d e"); }
void BM_CINum(benchmark::State& s) { RunKey(s, "CI-Num", {"X", "Y"}); }
void BM_CIGroup(benchmark::State& s) { RunKey(s, "CI-Group", {"X", "G"}, "a b c d e"); }
// GroupDes2 names both G and H as fields and passes no argument string.
void BM_GroupDes2(benchmark::State& s) { RunKey(s, "GroupDes2", {"X", "G", "H"}); }

BENCHMARK(BM_DescNum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DescGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Desc2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupDesc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MedNum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MedGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CINum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CIGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupDes2)->Unit(benchmark::kMillisecond);

}  // namespace
