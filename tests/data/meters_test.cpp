// The meter steps of record loops: PROGBAR's hundredths, GOMETER, and FORMETER's condition kept for one
// loop only.
#include "data/meters.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dbf_workarea.h"
#include "tests/data/data_test_util.h"

namespace {

using namespace kv::data;
namespace w = kv::win;
namespace x = kv::xbase;

struct Recorder {
  std::vector<int> values, totals;
  int tag = 0;
  TMeterSink Sink() {
    TMeterSink s;
    s.id = this;
    s.set = [this](int n) { values.push_back(n); };
    s.setTotal = [this](int n) { totals.push_back(n); };
    return s;
  }
};

class Meters : public ::testing::Test {
 protected:
  void SetUp() override {
    w::headless::Install();
    w::script::ResetMessageBoxes();
    PROGBARRESET();
    FORMETERRESET();
  }
  void TearDown() override {
    x::WorkAreas().CloseAll();
    PROGBARRESET();
    FORMETERRESET();
  }
};

TEST_F(Meters, ProgressMovesByHundredthsFillsOnceAndStartsOver) {
  struct Case {
    int total, calls;
    size_t sets;  // meter settings before the fill: one per step
  } cases[] = {{250, 250, 125}, {100, 100, 100}, {50, 50, 50}, {1000, 1000, 100}};
  for (const Case& c : cases) {
    Recorder r;
    for (int i = 0; i < c.calls; ++i) EXPECT_TRUE(PROGBAR(r.Sink(), 0, c.total));
    ASSERT_EQ(r.totals, std::vector<int>{c.total}) << c.total;
    // Steps at every multiple of the step, then the fill at the total and back to 0.
    ASSERT_EQ(r.values.size(), c.sets + 2) << c.total;
    EXPECT_EQ(r.values[0], std::max(1, c.total / 100));
    EXPECT_EQ(r.values[r.values.size() - 2], c.total);
    EXPECT_EQ(r.values.back(), 0);
    // The next call starts a new run.
    PROGBAR(r.Sink(), 0, c.total);
    EXPECT_EQ(r.totals.size(), 2u);
    PROGBARRESET();
  }
  const int beeps = w::script::BeepCount();
  Recorder r;
  GOMETER(r.Sink());
  EXPECT_EQ(w::script::BeepCount(), beeps + 1) << "one run, one beep";
  EXPECT_EQ(r.values.back(), 0);
}

TEST_F(Meters, ForMeterTestsEachRecordAndALoopThatStopsShortLeavesNoConditionBehind) {
  kvdata::TempDir dir;
  const std::string t = dir / "t.dbf";
  kvdata::WriteAll(t, kvdata::DbfBytes({{"NAME", 'C', 4}, {"AGE", 'N', 3}}, 10));
  x::WorkAreas().Use(t, "T", true, true);
  x::TWorkArea* wa = x::WorkAreas().Current();
  Recorder r;
  auto scan = [&](const std::string& cond, int stopAfter) {
    std::vector<long> hits;
    int n = 0;
    for (wa->GoTop(); !wa->Eof() && n < stopAfter; wa->Skip(1), ++n)
      if (FORMETER(r.Sink(), 10, cond)) hits.push_back(wa->RecNo());
    return hits;
  };
  EXPECT_EQ(scan("", 10).size(), 10u) << "an empty condition is true for every record";
  EXPECT_EQ(scan("AGE > 7", 10), (std::vector<long>{8, 9, 10}));
  // A Delete-for that stops after three records, then a Replace-for with its own condition: the second
  // loop tests its own condition from its first record.
  EXPECT_EQ(scan("AGE > 1", 3), (std::vector<long>{2, 3}));
  EXPECT_EQ(scan("AGE < 3", 10), (std::vector<long>{1, 2}));
  // With a total of 250 the meter is set after every second record.
  Recorder m;
  for (int i = 0; i < 6; ++i) FORMETER(m.Sink(), 250, "");
  EXPECT_EQ(m.values, (std::vector<int>{2, 4, 6}));
}

}  // namespace
