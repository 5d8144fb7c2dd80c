// The kill harness itself, and a first suite on it: appends to a table killed part-way never harm the
// records that were there before, and the table still opens.
#include "crash_harness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/strings.h"

using namespace kv::xbase;
using namespace std::chrono_literals;
namespace crash = kvtest::crash;

namespace {

TEST(CrashHarness, KillsALongOperationAndLetsAShortOneFinish) {
  crash::TChildEnd longOne = crash::RunAndKill([] { std::this_thread::sleep_for(10s); }, 20ms);
  EXPECT_TRUE(longOne.killed);
  crash::TChildEnd shortOne = crash::RunAndKill([] {}, 5s);
  EXPECT_FALSE(shortOne.killed);
  EXPECT_EQ(shortOne.exitStatus, 0);
  crash::TChildEnd thrower = crash::RunAndKill([] { throw std::runtime_error("no"); }, 5s);
  EXPECT_EQ(thrower.exitStatus, 2);
}

TEST(CrashHarness, SameSeedSameDelays) {
  auto delays = [](uint64_t seed) {
    std::vector<int64_t> out;
    crash::TCrashOptions o;
    o.seed = seed;
    o.kills = 4;
    o.maxDelay = 2000us;
    crash::RunCrashSuite(o, [](const std::string&) {}, [](const std::string&) {},
                         [&](const crash::TCrashRound& r) { out.push_back(r.delay.count()); });
    return out;
  };
  EXPECT_EQ(delays(5), delays(5));
  EXPECT_NE(delays(5), delays(6));
}

// What a child acknowledged before it was killed reaches the check of its round, and that round's only:
// without it a check of acknowledged work would hold the operation to nothing.
TEST(CrashHarness, AKilledChildsAcknowledgementReachesTheCheck) {
  std::vector<std::pair<bool, int64_t>> seen;
  crash::TCrashOptions o;
  o.seed = 3;
  o.kills = 3;
  o.maxDelay = 60s;  // the child ends itself long before
  crash::RunCrashSuite(
      o, [](const std::string&) {},
      [](const std::string& dir) {
        if (!dir.ends_with("round1")) crash::Acknowledge(4);
        ::raise(SIGKILL);
      },
      [&](const crash::TCrashRound& r) { seen.push_back({r.killed, r.acknowledged}); });
  const std::vector<std::pair<bool, int64_t>> want = {{true, 4}, {true, 0}, {true, 4}};
  EXPECT_EQ(seen, want);
}

// T.DBF: N C(10), V N(8,2); 200 records before the child appends 3,000 more.
void MakeTable(const std::string& dir, int records) {
  DbCreate(dir + "/T.DBF", {{"N", 'C', 10, 0}, {"V", 'N', 8, 2}}, "DBFNTX");
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, false, false, "DBFNTX");
  TWorkArea* a = areas.Current();
  for (int i = 1; i <= records; ++i) {
    a->AppendBlank();
    a->FieldPutByName("N", Value::Char("R" + std::to_string(i)));
    a->FieldPutByName("V", Value::Num(i / 4.0, 2));
  }
}

TEST(CrashSuite, AppendsKilledKeepTheRecordsBefore) {
  TOpenOptions ex{false, true, "DBFNTX"};
  std::vector<std::string> before;
  crash::TCrashOptions o;
  o.seed = 1701;
  o.kills = 12;
  crash::RunCrashSuite(
      o,
      [&](const std::string& dir) {
        MakeTable(dir, 200);
        if (!before.empty()) return;
        auto t = TDbfTable::Open(dir + "/T.DBF", ex);
        std::vector<uint8_t> rec(t->RecordLen());
        for (uint32_t r = 1; r <= t->RecCount(); ++r) {
          t->ReadRecord(r, rec.data());
          before.emplace_back(rec.begin(), rec.end());
        }
      },
      [](const std::string& dir) {
        TWorkAreas areas;
        areas.Use(dir + "/T.DBF", "T", true, true, false, "DBFNTX");
        TWorkArea* a = areas.Current();
        for (int i = 0; i < 3000; ++i) {
          a->AppendBlank();
          a->FieldPutByName("N", Value::Char("NEW"));
          a->Unlock();
        }
      },
      [&](const crash::TCrashRound& r) {
        auto t = TDbfTable::Open(r.dir + "/T.DBF", ex);
        ASSERT_GE(t->RecCount(), before.size());
        std::vector<uint8_t> rec(t->RecordLen());
        for (uint32_t i = 1; i <= before.size(); ++i) {
          t->ReadRecord(i, rec.data());
          ASSERT_EQ(std::string(rec.begin(), rec.end()), before[i - 1]) << "record " << i;
        }
        if (!r.killed) {
          EXPECT_EQ(t->RecCount(), before.size() + 3000);
        }
      });
}

}  // namespace
