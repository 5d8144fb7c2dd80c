// A restructure killed at random moments (fixed seeds) leaves the old table or the new one, each with its
// memos and its index agreeing with it, on NTX and CDX tables: never a table reading the wrong memos or an
// index that lies about its table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crash_harness.h"
#include "platform/xbase/dbf_restructure.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/scratch_files.h"
#include "platform/xbase/strings.h"

using namespace kv::xbase;
namespace crash = kvtest::crash;

namespace {

constexpr int kRestructureRecords = 400;

std::string Bag(const std::string& dir, const std::string& driver) {
  return driver == "DBFNTX" ? dir + "/NAME.NTX" : dir + "/T.CDX";
}

// Each name is N followed by (i*7919) mod 400. Because 7919 and 400 share no factor, the 400
// records take 400 different names in an order unlike record order: record 1 gets N319. Every
// fifth memo adds 300 '+' to its text, so the memos differ in length.
void MakeRestructureFiles(const std::string& dir, const std::string& driver) {
  const std::string path = dir + "/T.DBF";
  DbCreate(path, std::vector<TFieldSpec>{{"NAME", 'C', 8, 0}, {"AMT", 'C', 8, 0}, {"NOTE", 'M', 10, 0}}, driver);
  TWorkAreas areas;
  areas.Use(path, "T", false, false, false, driver);
  TWorkArea* a = areas.Current();
  for (int i = 1; i <= kRestructureRecords; ++i) {
    a->AppendBlank();
    a->FieldPut(1, Value::Char("N" + std::to_string((i * 7919) % kRestructureRecords)));
    a->FieldPut(2, Value::Char(std::to_string(i) + ".5"));
    a->FieldPut(3, Value::Memo("memo " + std::to_string(i) + std::string(i % 5 == 0 ? 300 : 0, '+')));
  }
  TIndexCreate spec;
  spec.bag = Bag(dir, driver);
  spec.key = "NAME";
  // The index is built after all appends, on NAME into the bag from Bag.
  OrdCreate(*a, spec);
}

// The restructure: AMT to N(10,1), a new field before it, the memo kept.
void RestructureOp(const std::string& dir, const std::string& driver) {
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", false, false, false, driver);
  if (driver == "DBFNTX") OrdListAdd(*areas.Current(), Bag(dir, driver));
  // By position, NAME takes old field 1, the new FLAG takes none (0), AMT takes old field 2 and
  // NOTE takes old field 3. The check expects a text AMT of "3.5" to read as the number 3.5
  // afterwards.
  DbRestructure(*areas.Current(),
                {{"NAME", 'C', 8, 0}, {"FLAG", 'L', 1, 0}, {"AMT", 'N', 10, 1}, {"NOTE", 'M', 10, 0}}, {1, 0, 2, 3});
}

enum class RestructureFound { Old, New };

// The old structure has 3 fields and the new one 4. The field count alone decides which table is
// there, and the rest is checked against that.
RestructureFound CheckRestructure(const std::string& dir, const std::string& driver) {
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", false, true, false, driver);
  TWorkArea& a = *areas.Current();
  // Only the NTX bag is added by hand. The CDX bag is not added on open here.
  if (driver == "DBFNTX") OrdListAdd(a, Bag(dir, driver));
  const bool isNew = a.FieldCount() == 4;
  EXPECT_EQ(a.LastRec(), kRestructureRecords);
  const int amt = a.FieldPos("AMT"), note = a.FieldPos("NOTE");
  // Order 0 walks in record order, so i matches the record number that each memo and AMT were
  // written from.
  OrdSetFocus(a, 0);
  int i = 0;
  for (a.GoTop(); !a.Eof(); a.Skip(1)) {
    ++i;
    EXPECT_EQ(a.FieldGet(note).Str(), "memo " + std::to_string(i) + std::string(i % 5 == 0 ? 300 : 0, '+')) << "record " << i;
    if (isNew) EXPECT_DOUBLE_EQ(a.FieldGet(amt).Num(), i + 0.5);
    else EXPECT_EQ(TRIM(a.FieldGet(amt).Str()), std::to_string(i) + ".5");
  }
  // The index: every record once, in key order.
  OrdSetFocus(a, 1);
  EXPECT_EQ(OrdKeyCount(a), kRestructureRecords);
  std::string prev;
  int keys = 0;
  for (a.GoTop(); !a.Eof(); a.Skip(1), ++keys) {
    // Field 1 is NAME in both structures.
    const std::string k = a.FieldGet(1).Str();
    EXPECT_LE(prev, k);
    prev = k;
  }
  EXPECT_EQ(keys, kRestructureRecords);
  return isNew ? RestructureFound::New : RestructureFound::Old;
}

class RestructureKill : public ::testing::TestWithParam<const char*> {};

TEST_P(RestructureKill, KilledAtRandomMomentsLeavesOldOrNewWithMemoAndIndexAgreeing) {
  const std::string driver = GetParam();
  crash::TCrashOptions o;
  // Each driver gets its own fixed seed.
  o.seed = driver == "DBFNTX" ? 7104 : 7105;
  o.kills = 20;
  // seen[0] counts rounds that found the old table, and seen[1] those that found the new one.
  int seen[2] = {0, 0};
  crash::RunCrashSuite(
      o, [&](const std::string& dir) { MakeRestructureFiles(dir, driver); }, [&](const std::string& dir) { RestructureOp(dir, driver); },
      [&](const crash::TCrashRound& r) {
        SCOPED_TRACE("round " + std::to_string(r.index));
        const RestructureFound f = CheckRestructure(r.dir, driver);
        // A round that was not killed must have finished the restructure.
        if (!r.killed) {
          EXPECT_EQ(f, RestructureFound::New);
        }
        ++seen[f == RestructureFound::New];
        // Dead scratch files are swept first, and after that no name containing _kvtmp_ may
        // remain.
        SweepDeadScratchFiles(r.dir);
        for (const auto& e : std::filesystem::directory_iterator(r.dir))
          EXPECT_EQ(e.path().filename().string().find("_kvtmp_"), std::string::npos) << e.path();
      });
  EXPECT_GT(seen[0] + seen[1], 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, RestructureKill, ::testing::Values("DBFNTX", "DBFCDX"));

}  // namespace
