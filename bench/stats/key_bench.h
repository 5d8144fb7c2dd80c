// Running one statistics key as kvrun does, for benchmarks: a 4,096-record table in a temporary folder
// (X, Y, Z, W numeric, X with a few missing values, G a group field of five values, H, K and L two-valued
// group fields),
// the selection dialog answered from the benchmark, message boxes and pages dropped.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace kv::bench {

// Runs the key once per iteration; the benchmark fails when the key produces no page. With lPage false a
// refusal counts too: a key whose analysis cannot hold the whole table (Kruskal-Wallis over fields
// counts records times fields against the 4,096 limit) is timed up to its refusal.
void RunKey(benchmark::State& state, const std::string& cKey, const std::vector<std::string>& aVars,
            const std::string& cAnswer = "", bool lPage = true);

}  // namespace kv::bench
