// A comparison run: the shared procedure-run fixture (fresh folder, table from text, recorded message
// boxes, captured page, the page helpers) with the companion program of the build.
#pragma once

#include "stats/compare/compare.h"
#include "stats/core/companion.h"
#include "tests/stats/core/run_fixture.h"

namespace kv::stats::compare::testing {

namespace fs = std::filesystem;

// The shared procedure-run fixture, with the companion program found in the build's program folder.
class CompareFixture : public kv::stats::testing::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    // kvmulti lies in the build's program folder, not beside the test program.
    kv::stats::SETCOMPANIONFOLDER(KV_BIN_DIR);
  }
  void TearDown() override {
    kv::stats::SETCOMPANIONFOLDER("");
    RunFixture::TearDown();
  }
};

// The page helpers of the shared fixture.
using kv::stats::testing::After;
using kv::stats::testing::kPageEnd;

// Two samples that the one-sample, t and analysis-of-variance tests share (each test records its R calls).
inline const std::vector<double> kA{12.1, 14.3, 11.8, 15.2, 13.4, 12.9, 14.3, 16.1, 13.0, 12.2};
inline const std::vector<double> kB{10.4, 12.5, 11.9, 13.1, 12.0, 10.8, 11.5, 12.5, 13.3};

}  // namespace kv::stats::compare::testing
