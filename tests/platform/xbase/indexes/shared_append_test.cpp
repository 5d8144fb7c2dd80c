// Appends in shared use owe their keys until their first commit: the append writes the table alone, and
// the commit places the record's keys in the same write section as its values, after the keys of any
// record before it that the orders still lack. Around that, another writer appending, committing or
// being killed, a reader walking, a lock held past the patience: whatever the order of events, the
// next open rebuilds nothing and every order walks as the table sorts.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fcntl.h>

#include "index_test_util.h"
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/error.h"
#include "platform/xbase/order_list.h"
#include "tests/platform/xbase/crash/crash_harness.h"

using namespace kv::xbase;
namespace crash = kvtest::crash;

namespace {

using kvidx::Driver;

using kvidx::MakeNameTable;
using kvidx::UseNameShared;
using kvidx::AppendNamed;

// The index file's update counter (it moves once per write section).
uint32_t Counter(const std::string& dir, IndexFormat f) {
  const std::string b = kvidx::ReadFile(kvidx::BagOf(dir, f));
  return f == IndexFormat::Ntx ? kvidx::U16(b, 2) : kvidx::U32(b, cdx::kOffCounter);
}

// The next user opens the table without a rebuild; the order walks as the table sorted by NAME (blank
// names first), meets each record once and counts every record; `seek` (when given) is found there.
void ExpectNextOpenTrustsTheOrder(const std::string& dir, IndexFormat f, const std::string& seek = {}, int64_t at = 0) {
  std::vector<std::string> rebuilt;
  SetIndexRebuildNotice([&](const std::string& p) { rebuilt.push_back(p); });
  TWorkAreas areas;
  UseNameShared(areas, dir, f);
  SetIndexRebuildNotice({});
  EXPECT_TRUE(rebuilt.empty()) << rebuilt.front();
  TWorkArea& wa = *areas.Current();
  std::vector<std::string> want;
  OrdSetFocus(wa, 0);
  for (int64_t r = 1; r <= wa.LastRec(); ++r) {
    wa.GoTo(r);
    want.push_back(wa.FieldGetByName("NAME").Str());
  }
  std::sort(want.begin(), want.end());
  OrdSetFocus(wa, std::string("NAME"));
  std::vector<uint32_t> walk = kvidx::Walk(wa);
  EXPECT_EQ(OrdKeyCount(wa), wa.LastRec());
  std::vector<std::string> met;
  for (uint32_t r : walk) {
    wa.GoTo(r);
    met.push_back(wa.FieldGetByName("NAME").Str());
  }
  EXPECT_EQ(met, want);
  std::sort(walk.begin(), walk.end());
  EXPECT_EQ(std::adjacent_find(walk.begin(), walk.end()), walk.end());
  if (seek.empty()) return;
  EXPECT_TRUE(wa.Seek(Value::Char(seek))) << seek;
  EXPECT_EQ(wa.RecNo(), at);
}

class SharedAppend : public ::testing::TestWithParam<IndexFormat> {};

// The append writes the table only; the commit writes the index once, with the record's key.
TEST_P(SharedAppend, AnAppendAndItsCommitWriteTheIndexInOneSection) {
  const IndexFormat f = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeNameTable(dir, f);
  {
    TWorkAreas areas;
    UseNameShared(areas, dir, f);
    TWorkArea& wa = *areas.Current();
    const uint32_t before = Counter(dir, f);
    ASSERT_TRUE(wa.AppendBlank());
    EXPECT_EQ(wa.RecNo(), 41);
    EXPECT_EQ(Counter(dir, f), before);
    wa.FieldPutByName("NAME", Value::Char("A41"));
    wa.Unlock();
    EXPECT_EQ(Counter(dir, f), before + 1);
  }
  ExpectNextOpenTrustsTheOrder(dir, f, "A41", 41);
}

// A commit that moves no key of an index file leaves that file alone (no lock, mark or counter written),
// and the file whose key it moves takes it: the table's ID and NAME tags in T.CDX, ID again in SEQ.NTX;
// each change in shared use, written and unlocked.
TEST(SharedCommit, AFileWhoseKeysTheChangeDoesNotMoveIsNotWritten) {
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  DbCreate(dir + "/T.DBF", {{"ID", 'N', 10, 0}, {"NAME", 'C', 12, 0}, {"NOTE", 'C', 20, 0}}, "DBFCDX");
  {
    TWorkAreas areas;
    areas.Use(dir + "/T.DBF", "T", true, false, false, "DBFCDX");
    for (int r = 1; r <= 40; ++r) {
      areas.Current()->AppendBlank();
      areas.Current()->FieldPutByName("ID", Value::Int(r));
      areas.Current()->FieldPutByName("NAME", Value::Char("K" + std::to_string(100 + r)));
    }
    kvidx::CreateCampaignOrders(*areas.Current(), dir);
  }
  struct TCase {
    const char* field;
    Value value;
    bool cdxWritten, ntxWritten;
  } cases[] = {
      {"NOTE", Value::Char("a note"), false, false},
      {"NAME", Value::Char("K107"), false, false},  // the value it holds
      {"NAME", Value::Char("A7"), true, false},
      {"ID", Value::Int(700), true, true},
  };
  TWorkAreas areas;
  kvidx::UseCampaignShared(areas, dir);
  TWorkArea& wa = *areas.Current();
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value.Str());
    const std::string cdx = kvidx::ReadFile(dir + "/T.CDX"), ntx = kvidx::ReadFile(dir + "/SEQ.NTX");
    wa.GoTo(7);
    ASSERT_TRUE(wa.RLock(7));
    wa.FieldPutByName(c.field, c.value);
    wa.Unlock();
    EXPECT_EQ(kvidx::ReadFile(dir + "/T.CDX") != cdx, c.cdxWritten);
    EXPECT_EQ(kvidx::ReadFile(dir + "/SEQ.NTX") != ntx, c.ntxWritten);
  }
  areas.CloseAll();
  // Every order as the table sorts it, at the next open with nothing rebuilt.
  std::vector<std::string> rebuilt;
  SetIndexRebuildNotice([&](const std::string& p) { rebuilt.push_back(p); });
  kvidx::UseCampaignShared(areas, dir);
  SetIndexRebuildNotice({});
  EXPECT_TRUE(rebuilt.empty());
  TWorkArea& again = *areas.Current();
  for (const char* tag : {"ID", "NAME", "SEQ"}) {
    OrdSetFocus(again, std::string(tag));
    const std::vector<uint32_t> walk = kvidx::Walk(again);
    ASSERT_EQ(walk.size(), 40u) << tag;
    EXPECT_EQ(walk.back(), std::string(tag) == "NAME" ? 40u : 7u) << tag;
    EXPECT_EQ(walk.front(), std::string(tag) == "NAME" ? 7u : 1u) << tag;
  }
}

// Orders of events around one append of this process (record 41 unless another writer came first):
// what happens before the append, between the append and its commit, and how it ends.
struct TEvents {
  const char* name;
  // Run in another process (forked, with its own open of the table), before our append and between our
  // append and our commit; empty: nothing.
  std::function<void(const std::string& dir, IndexFormat f)> before, between;
  // Our record is left without a change (the area moves on), instead of being named and committed.
  bool unchanged = false;
  // Between the change and the commit, our area counts the keys (a catch-up while the change waits).
  bool countWhileChanged = false;
};

void OtherAppendsAndCommits(const std::string& dir, IndexFormat f) {
  TWorkAreas areas;
  UseNameShared(areas, dir, f);
  AppendNamed(*areas.Current(), "B");
}

// Another writer appends and is killed before its commit: its record stays blank, without keys.
void OtherAppendsAndIsKilled(const std::string& dir, IndexFormat f) {
  TWorkAreas areas;
  UseNameShared(areas, dir, f);
  if (!areas.Current()->AppendBlank()) throw std::runtime_error("append refused");
  ::kill(::getpid(), SIGKILL);
}

// A reader walks the order (catching up what it lacks) and finds the 40 records made first once.
void OtherWalks(const std::string& dir, IndexFormat f) {
  TWorkAreas areas;
  UseNameShared(areas, dir, f);
  std::vector<uint32_t> walk = kvidx::Walk(*areas.Current());
  std::vector<uint32_t> named;
  for (uint32_t r : walk)
    if (r <= 40) named.push_back(r);
  std::sort(named.begin(), named.end());
  if (named.size() != 40 || std::adjacent_find(named.begin(), named.end()) != named.end()) throw std::runtime_error("walk");
}

const TEvents kEvents[] = {
    {"AnotherWriterCommitsFirst", {}, OtherAppendsAndCommits},
    {"AnotherWriterWasKilledBeforeItsCommit", OtherAppendsAndIsKilled, {}},
    {"AnotherWriterIsKilledMeanwhile", {}, OtherAppendsAndIsKilled},
    {"AReaderWalksMeanwhile", {}, OtherWalks},
    {"AReaderWalksAfterAnotherWriterCommitted", {}, [](const std::string& dir, IndexFormat f) {
       OtherAppendsAndCommits(dir, f);
       OtherWalks(dir, f);
     }},
    {"TheRecordIsLeftUnchanged", OtherAppendsAndIsKilled, {}, true},
    {"TheRecordIsLeftUnchangedAfterAnotherWriterCommitted", {}, OtherAppendsAndCommits, true},
    {"TheKeysAreCountedWhileTheChangeWaits", {}, OtherAppendsAndIsKilled, false, true},
};

class SharedAppendEvents : public ::testing::TestWithParam<std::tuple<size_t, IndexFormat>> {};

TEST_P(SharedAppendEvents, TheNextOpenTrustsTheOrders) {
  const TEvents& e = kEvents[std::get<0>(GetParam())];
  const IndexFormat f = std::get<1>(GetParam());
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeNameTable(dir, f);
  auto other = [&](const std::function<void(const std::string&, IndexFormat)>& op) {
    if (!op) return;
    const crash::TChildEnd end = crash::WaitChild(crash::ForkOperation([&] { op(dir, f); }));
    ASSERT_TRUE(end.killed || end.exitStatus == 0);
  };
  int64_t mine = 0;
  {
    other(e.before);
    TWorkAreas areas;
    UseNameShared(areas, dir, f);
    TWorkArea& wa = *areas.Current();
    ASSERT_TRUE(wa.AppendBlank());
    mine = wa.RecNo();
    if (!e.unchanged) wa.FieldPutByName("NAME", Value::Char("A" + std::to_string(mine)));
    other(e.between);
    if (e.countWhileChanged) {
      // The count catches up what it can without writing the change that waits in the buffer.
      EXPECT_LE(OrdKeyCount(wa), wa.LastRec());
      auto raw = TDbfTable::Open(dir + "/T.DBF", TOpenOptions{true, true, Driver(f)});
      std::vector<uint8_t> rec(raw->RecordLen());
      raw->ReadRecord(static_cast<uint32_t>(mine), rec.data());
      EXPECT_EQ(std::string(rec.begin() + 1, rec.end()), std::string(10, ' '));
    }
    // Nothing else reads the order before the next open (a catch-up would mend what the commit left).
    if (e.unchanged) {
      wa.GoTo(1);
    } else {
      wa.Commit();
      wa.Unlock();
    }
  }
  ExpectNextOpenTrustsTheOrder(dir, f, e.unchanged ? std::string() : "A" + std::to_string(mine), mine);
}

INSTANTIATE_TEST_SUITE_P(Formats, SharedAppend, ::testing::Values(IndexFormat::Ntx, IndexFormat::Cdx),
                         [](const auto& i) { return i.param == IndexFormat::Cdx ? std::string("Cdx") : std::string("Ntx"); });
INSTANTIATE_TEST_SUITE_P(Orders, SharedAppendEvents,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kEvents)),
                                            ::testing::Values(IndexFormat::Ntx, IndexFormat::Cdx)),
                         [](const auto& i) {
                           return std::string(kEvents[std::get<0>(i.param)].name) +
                                  (std::get<1>(i.param) == IndexFormat::Cdx ? "Cdx" : "Ntx");
                         });

}  // namespace
