// The table operations on a work area, without any window: filter and locate conditions, the refusals of
// the rewrites on a shared table, the insert at either end, and the record-locked write under another
// process's lock with the message it gives.
#include "data/ops/tableops.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "common/error_report.h"
#include "common/globals.h"
#include "data/ops/bulk_ops.h"
#include "data/table_alerts.h"
#include "tests/data/data_test_util.h"
#include "platform/sys/cp949.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/strings.h"
#include "tests/other_process_lock.h"

namespace x = kv::xbase;
namespace ops = kv::data::ops;
using ops::TOpStatus;
using kvdata::TempDir;
using x::Value;

namespace {

// Unlike OpsFixture, this fixture builds its own five-row table in SetUp and wires the alert seam
// and the moment messages, so what Alert gives can be checked.
class TableOps : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::win::headless::Install();
    kv::win::script::ResetMessageBoxes();
    kv::common::NOW_LANG = kv::common::kLangEnglish;
    // With TABLEALERT in the seam, Alert shows boxes and moment messages;
    // AlertTellsOnlyThroughItsSeam puts its own function there instead.
    kv::data::ops::SETALERTSEAM(kv::data::TABLEALERT);  // as korvex wires it
    // Moment messages are collected in order instead of shown, for comparison.
    kv::data::SETMOMENTMSG([this](const std::string& t) { moments.push_back(t); });
    path = dir / "T.DBF";
    x::DbCreate(path, std::vector<x::TFieldSpec>{{"NAME", 'C', 6, 0}, {"AGE", 'N', 3, 0}, {"NOTE", 'M', 10, 0}},
                "DBFCDX");
    // A set of work areas local to SetUp fills the table; the tests open it again through areas.
    x::TWorkAreas mk;
    mk.Use(path, "MK", false, false);
    // The ages are 50, 20, 40, 10 and 30 in records 1 to 5; bob is lower case, so a sort shows
    // whether case is ignored.
    const std::vector<std::pair<std::string, int>> rows = {{"Dan", 50}, {"bob", 20}, {"Eve", 40}, {"Al", 10}, {"Cy", 30}};
    for (const auto& [n, a] : rows) {
      mk.Current()->AppendBlank();
      mk.Current()->FieldPut(1, Value::Char(n));
      mk.Current()->FieldPut(2, Value::Int(a));
      mk.Current()->FieldPut(3, Value::Memo("memo " + n));
    }
  }
  void TearDown() override {
    // The seams are cleared because the moment lambda captures this fixture, which is gone after
    // the test.
    kv::data::SETMOMENTMSG(nullptr);
    kv::data::ops::SETALERTSEAM(nullptr);
    areas.CloseAll();
    kv::common::NOW_LANG = 1;
  }
  // shared true opens the table for sharing, false alone; the rewrites need it alone.
  x::TWorkArea& Use(bool shared) {
    areas.Use(path, "T", false, shared);
    return *areas.Current();
  }
  // Lists NAME/NOTE for every record in table order and returns to the starting record, so callers
  // keep their position.
  std::string Names(x::TWorkArea& wa) {
    std::string out;
    const int64_t rec = wa.RecNo();
    for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) out += x::TRIM(wa.FieldGet(1).Str()) + "/" + wa.FieldGet(3).Str() + " ";
    wa.GoTo(rec);
    return out;
  }
  TempDir dir;
  std::string path;
  x::TWorkAreas areas;
  std::vector<std::string> moments;
};

TEST_F(TableOps, FilterCountsOrLeavesTheTableAsItWas) {
  struct Case {
    const char* cond;
    TOpStatus status;
    int64_t count;
    const char* filterAfter;
  };
  // AGE > 25 meets Dan 50, Eve 40 and Cy 30, a count of 3, and the condition is stored trimmed;
  // .t. meets all five and leaves no filter text.
  const Case cases[] = {
      {"AGE > 25", TOpStatus::Done, 3, "AGE > 25"},
      {"  AGE > 25  ", TOpStatus::Done, 3, "AGE > 25"},
      {"AGE > 99", TOpStatus::NotFound, 0, ""},
      {"AGE +", TOpStatus::BadExpression, 0, ""},
      {"AGE", TOpStatus::BadExpression, 0, ""},   // a number, not a condition
      {"NOPE = 1", TOpStatus::BadExpression, 0, ""},
      {".t.", TOpStatus::Done, 5, ""},
  };
  x::TWorkArea& wa = Use(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cond);
    // Each case starts unfiltered on record 4, so a refused condition can be seen to keep both the
    // filter and the record.
    wa.SetFilter("");
    wa.GoTo(4);
    const ops::TOpResult r = ops::Filter(wa, c.cond);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(wa.FilterText(), c.filterAfter);
    if (!r.Ok()) {
      EXPECT_EQ(wa.RecNo(), 4) << "a refused filter keeps the record";
    }
  }
}

TEST_F(TableOps, LocateGoesOnFromTheNextRecordOrStays) {
  x::TWorkArea& wa = Use(true);
  wa.GoTo(1);
  EXPECT_EQ(ops::Locate(wa, "AGE < 45").status, TOpStatus::Done);
  EXPECT_EQ(wa.RecNo(), 2) << "the current record meets it: the search starts after it";
  // Record 2 meets the condition itself, yet the search starts after it and stops on 3 (Eve, 40).
  EXPECT_EQ(ops::Locate(wa, "AGE < 45").status, TOpStatus::Done);
  EXPECT_EQ(wa.RecNo(), 3);
  // Only record 1 (50) meets AGE > 45, and it lies before the current record, so nothing is found
  // from 3 on.
  EXPECT_EQ(ops::Locate(wa, "AGE > 45").status, TOpStatus::NotFound);
  EXPECT_EQ(wa.RecNo(), 3) << "nothing found: the record stays";
  // Alert of a NotFound gives one moment message and no box.
  ops::Alert(ops::Locate(wa, "AGE > 45"));
  EXPECT_EQ(moments, std::vector<std::string>{"No records found meeting the condition"});
}

// The operations show nothing themselves: Alert hands the result to whatever fills its seam, and with the
// seam empty nothing is shown at all (no box, no one-second message).
TEST_F(TableOps, AlertTellsOnlyThroughItsSeam) {
  x::TWorkArea& wa = Use(true);
  std::vector<TOpStatus> told;
  // The seam gets each result whatever its status; Zap on a shared table is NotExclusive.
  kv::data::ops::SETALERTSEAM([&](const ops::TOpResult& r) { told.push_back(r.status); });
  ops::Alert(ops::Zap(wa));
  ops::Alert(ops::Locate(wa, "AGE > 99"));
  EXPECT_EQ(told, (std::vector<TOpStatus>{TOpStatus::NotExclusive, TOpStatus::NotFound}));
  kv::data::ops::SETALERTSEAM(nullptr);
  ops::Alert(ops::Zap(wa));
  ops::Alert(ops::Locate(wa, "AGE > 99"));
  EXPECT_TRUE(kv::win::script::TakeMessageBoxes().empty());
  EXPECT_TRUE(moments.empty());
}

TEST_F(TableOps, RewritesRefuseASharedTableAndChangeNothing) {
  x::TWorkArea& wa = Use(true);
  // The file's bytes taken before and after show that none of the three refusals wrote anything.
  const std::string before = kvdata::ReadAll(path);
  EXPECT_EQ(ops::InsertBlank(wa, 2).status, TOpStatus::NotExclusive);
  EXPECT_EQ(ops::Zap(wa).status, TOpStatus::NotExclusive);
  EXPECT_EQ(ops::Sort(wa, "AGE", 1).status, TOpStatus::NotExclusive);
  EXPECT_EQ(kvdata::ReadAll(path), before);
  ops::Alert(ops::Zap(wa));
  auto boxes = kv::win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, path + " can not open exclusively\r\nAnother window or another user has the table open.\r\n"
                            "Try again when it has been closed there.");
}

TEST_F(TableOps, InsertAtEitherEndAndSortKeepMemos) {
  x::TWorkArea& wa = Use(false);
  // Position 0 puts the blank record first and leaves the pointer on it.
  ASSERT_TRUE(ops::InsertBlank(wa, 0).Ok());
  EXPECT_EQ(wa.RecNo(), 1);
  ASSERT_TRUE(ops::InsertBlank(wa, 99).Ok());
  EXPECT_EQ(wa.RecNo(), 7) << "past the end: the blank record goes last";
  // Seven records: a blank, the five in their order, and a blank, with each memo still beside its
  // name.
  EXPECT_EQ(Names(wa), "/ Dan/memo Dan bob/memo bob Eve/memo Eve Al/memo Al Cy/memo Cy / ");
  EXPECT_EQ(ops::Sort(wa, "NOTE", 1).status, TOpStatus::BadField) << "a memo is no sort key";
  // Blank names come first and bob sits between Al and Cy, so the order ignores case; memos move
  // with their records.
  ASSERT_TRUE(ops::Sort(wa, "NAME", 3).Ok());
  EXPECT_EQ(Names(wa), "/ / Al/memo Al bob/memo bob Cy/memo Cy Dan/memo Dan Eve/memo Eve ");
  ASSERT_TRUE(ops::Zap(wa).Ok());
  EXPECT_EQ(wa.LastRec(), 0);
}

TEST_F(TableOps, AWriteUnderAnotherProcesssLockWritesNothingAndSaysSo) {
  x::TWorkArea& wa = Use(true);
  wa.GoTo(1);
  ops::TOpResult r;
  {
    // The other process holds its lock for this block only, and the write made inside it must come
    // back Locked.
    kv::test::TOtherProcessLock lock(path);
    ASSERT_TRUE(lock.Held());
    r = ops::WriteField(wa, 1, Value::Char("ZED"));
  }
  EXPECT_EQ(r.status, TOpStatus::Locked);
  ops::Alert(r);
  EXPECT_EQ(moments, std::vector<std::string>{"Record lock error"});
  // Skip(0) stays on record 1, so the check reads the field after the failed write.
  wa.Skip(0);
  EXPECT_EQ(x::TRIM(wa.FieldGet(1).Str()), "Dan");
  EXPECT_TRUE(ops::WriteField(wa, 1, Value::Char("ZED")).Ok());
  EXPECT_FALSE(wa.IsLocked(1)) << "the write releases its lock";
  const double before = wa.FieldGet(2).Num();
  // 12345 has five digits and AGE is N(3), so the write fails and the old value stays.
  EXPECT_EQ(ops::WriteField(wa, 2, Value::Int(12345)).status, TOpStatus::Failed) << "too wide for N(3)";
  EXPECT_EQ(wa.FieldGet(2).Num(), before) << "a refused value leaves the old one";
  // The table has three fields, so field 9 is refused as BadField.
  EXPECT_EQ(ops::WriteField(wa, 9, Value::Int(1)).status, TOpStatus::BadField);
  // GoTo(0) leaves no current record, and a write there is AtEof.
  wa.GoTo(0);
  EXPECT_EQ(ops::WriteField(wa, 1, Value::Char("X")).status, TOpStatus::AtEof);
}

// A block delete beside another user's lock: the records it can lock are marked, the one held stays, and
// the outcome says how many it could not delete, in one wording in both languages (the same the grids and
// the paste use). Copied rows written there skip the held record alike. Alone, the records go with the pack.
TEST_F(TableOps, ABlockDeleteBesideAnotherUsersLockReportsTheRecordsItCouldNotDelete) {
  x::TWorkArea& wa = Use(true);
  ops::TOpResult r;
  {
    kv::test::TOtherProcessLock lock(path);
    ASSERT_TRUE(lock.Held());
    // The records may be given in any order; the other process holds record 1, so 2 and 3 are
    // marked, 1 is counted as refused, and a shared table is not packed.
    r = ops::DeleteRecords(wa, {3, 1, 2});
  }
  EXPECT_EQ(r.status, TOpStatus::Done);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(r.refused, 1);
  EXPECT_FALSE(r.packed);
  for (int rec : {1, 2, 3}) {
    wa.GoTo(rec);
    EXPECT_EQ(wa.Deleted(), rec != 1) << "record " << rec;
  }
  kv::win::script::ResetMessageBoxes();
  // Alert is called once per language, English first and then language 1, whose box the checks
  // below read in Korean.
  ops::Alert(r);
  kv::common::NOW_LANG = 1;
  ops::Alert(r);
  kv::common::NOW_LANG = kv::common::kLangEnglish;
  auto boxes = kv::win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "1 record(s) locked by another user were not deleted.");
  EXPECT_EQ(boxes[0].caption, "Record lock error");
  EXPECT_EQ(kv::sys::Cp949ToUtf8(boxes[1].text), "다른 사용자가 잠근 자료 1개는 삭제하지 못했습니다.");
  EXPECT_EQ(kv::sys::Cp949ToUtf8(boxes[1].caption), "자료 잠금 오류");

  wa.GoTo(1);
  const std::vector<std::vector<Value>> rows = {{Value::Char("P1"), Value::Int(1)}, {Value::Char("P2"), Value::Int(2)}};
  {
    kv::test::TOtherProcessLock lock(path);
    ASSERT_TRUE(lock.Held());
    // The rows go over records 1 and 2 from the current record, false meaning in place; record 1
    // is held, so only record 2 takes P2.
    r = ops::WriteRows(wa, rows, false);
  }
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.refused, 1) << "the held record 1 keeps its values";
  ops::Alert(r);
  boxes = kv::win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "1 record(s) locked by another user were not written.");
  EXPECT_EQ(Names(wa).substr(0, 4), "Dan/");
  EXPECT_EQ(ops::WriteRows(wa, rows, true).status, TOpStatus::NotExclusive) << "an insert needs the table alone";

  areas.CloseAll();
  x::TWorkArea& alone = Use(false);
  // Alone, the delete packs: of the five records, 2 and 3 were marked earlier and 1 now, so two
  // remain.
  r = ops::DeleteRecords(alone, {1});
  EXPECT_TRUE(r.Ok());
  EXPECT_TRUE(r.packed);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(alone.LastRec(), 2) << "record 1 and the two marked before are gone";
}

// While an operation runs, the error report's trace names it, inside the command that called it: an error
// met there names the path that failed. Seen from the operation's own callbacks (the write of a record,
// the step of a walk over the table).
TEST_F(TableOps, TheErrorReportsTraceNamesTheOperationRunning) {
  x::TWorkArea& wa = Use(false);
  std::vector<std::string> seen;
  // Copies the names in the call trace, innermost first, at the moment of the callback.
  const auto look = [&seen] {
    seen.clear();
    for (const auto& [name, line] : kv::common::CALLTRACE()) seen.push_back(name);
  };
  x::TScope walk = x::TScope::All();
  // AGE > 100 meets no record, so neither DeleteFor nor ReplaceFor changes data; onRecord still
  // runs within the walk, as the checks show, and returns true.
  walk.forText = "AGE > 100";  // meets nothing: nothing is written
  walk.onRecord = [&](x::TWorkArea&) { return look(), true; };
  const struct {
    const char* name;
    std::function<void()> run;
  } cases[] = {
      {"WRITERECORD", [&] { ops::WriteRecord(wa, [&] { look(); }); }},
      {"DELETEFOR", [&] { ops::DeleteFor(wa, walk); }},
      {"REPLACEFOR", [&] { ops::ReplaceFor(wa, "AGE", "AGE + 1", walk); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // KV_TRACE names the calling command for this block, and the operation's own name must sit
      // above it in the trace.
      KV_TRACE("MENU:Command");
      c.run();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{c.name, "MENU:Command"}));
  }
}

}  // namespace
