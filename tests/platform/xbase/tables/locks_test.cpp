// Locks between work areas and between processes: record and file locks conflict across two opens of
// one file even inside one process, exclusive opens shut others out, and shared appends from two
// processes lose nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/settings.h"
#include "table_test_util.h"

using namespace kv::xbase;
using kvtest::TempDir;

namespace {

class Shared : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    DbCreate(dir_ / "S.DBF", {{"N", 'N', 6, 0}, {"WHO", 'C', 4, 0}}, GetParam());
    TWorkAreas areas;
    areas.Use(dir_ / "S.DBF", "", true, false);
    for (int i = 1; i <= 3; ++i) {
      areas.Current()->AppendBlank();
      areas.Current()->FieldPut(1, Value::Int(i));
    }
  }
  // Appends records 4..last (N = the record number), exclusively.
  void GrowTo(int last) {
    TWorkAreas areas;
    areas.Use(dir_ / "S.DBF", "", true, false, false, GetParam());
    for (int i = 4; i <= last; ++i) {
      areas.Current()->AppendBlank();
      areas.Current()->FieldPut(1, Value::Int(i));
    }
  }
  TempDir dir_;
};

TEST_P(Shared, RecordLockInOneAreaBlocksTheOther) {
  TWorkAreas areas;
  areas.Use(dir_ / "S.DBF", "A", true, true, false, GetParam());
  areas.Use(dir_ / "S.DBF", "B", true, true, false, GetParam());
  TWorkArea* a = areas.ByAlias("A");
  TWorkArea* b = areas.ByAlias("B");
  a->GoTo(2);
  b->GoTo(2);
  ASSERT_TRUE(a->RLock());
  EXPECT_FALSE(b->RLock());  // fails with false, never an error
  EXPECT_FALSE(b->FLock());
  b->GoTo(3);
  EXPECT_TRUE(b->RLock());  // another record is free
  EXPECT_FALSE(a->FLock());
  // A write without the lock is refused and the record keeps its value.
  b->GoTo(2);
  EXPECT_THROW(b->FieldPut(1, Value::Int(99)), KvError);
  a->FieldPut(1, Value::Int(22));
  a->Unlock();
  EXPECT_TRUE(b->RLock());  // RLOCK re-reads the record it locks
  EXPECT_EQ(b->FieldGet(1).Num(), 22);
  b->Unlock();
  ASSERT_TRUE(a->FLock());
  EXPECT_FALSE(b->RLock());
  EXPECT_FALSE(b->AppendBlank());  // the file lock covers the new record: NETERR
  EXPECT_TRUE(areas.NetErr());
  a->Unlock();
  EXPECT_TRUE(b->AppendBlank());
  EXPECT_FALSE(areas.NetErr());
  EXPECT_TRUE(b->IsLocked(4));  // an append holds its record
  EXPECT_EQ(a->LastRec(), 4);   // refreshed from the file by the other area's navigation
  a->GoBottom();
  EXPECT_EQ(a->RecNo(), 4);
}

TEST_P(Shared, ExclusiveOpenShutsOthersOut) {
  TWorkAreas areas;
  areas.Use(dir_ / "S.DBF", "A", true, true);
  try {
    areas.Use(dir_ / "S.DBF", "B", true, false);  // exclusive while shared elsewhere
    FAIL();
  } catch (const KvError& e) {
    EXPECT_EQ(e.genCode, EG_OPEN);
    EXPECT_EQ(e.osCode, 32);
  }
  EXPECT_TRUE(areas.NetErr());
  EXPECT_EQ(areas.AreaOf("B"), 0);
  areas.CloseAll();
  areas.Use(dir_ / "S.DBF", "X", true, false);
  EXPECT_THROW(areas.Use(dir_ / "S.DBF", "Y", true, true), KvError);
  EXPECT_TRUE(areas.NetErr());
  areas.CloseAll();
  areas.Use(dir_ / "S.DBF", "Y", true, true);
  EXPECT_FALSE(areas.NetErr());
}

TEST_P(Shared, AppendsFromTwoProcessesLoseNothing) {
  constexpr int kEach = 300;
  auto appendMany = [&](const char* who) {
    TWorkAreas areas;
    areas.Use(dir_ / "S.DBF", "", true, true, false, GetParam());
    TWorkArea* a = areas.Current();
    for (int i = 0; i < kEach; ++i) {
      if (!a->AppendBlank()) return false;
      a->FieldPut(1, Value::Int(i));
      a->FieldPut(2, Value::Char(who));
      a->Unlock();
    }
    return true;
  };
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool ok = false;
    try {
      ok = appendMany("KID");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child: %s\n", e.what());
    }
    ::_exit(ok ? 0 : 1);
  }
  EXPECT_TRUE(appendMany("DAD"));
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  TWorkAreas areas;
  areas.Use(dir_ / "S.DBF", "", true, false);
  TWorkArea* a = areas.Current();
  EXPECT_EQ(a->LastRec(), 3 + 2 * kEach);
  std::map<std::string, std::vector<bool>> seen;
  for (a->GoTo(4); !a->Eof(); a->Skip(1)) {
    auto& v = seen[a->FieldGet(2).Str()];
    v.resize(kEach);
    int n = static_cast<int>(a->FieldGet(1).Num());
    ASSERT_TRUE(n >= 0 && n < kEach);
    EXPECT_FALSE(v[n]) << "duplicate";
    v[n] = true;
  }
  ASSERT_EQ(seen.size(), 2u);
  for (auto& [who, v] : seen) EXPECT_EQ(std::count(v.begin(), v.end(), true), kEach) << who;
  // The file ends with the end marker right after the last record.
  std::string bytes = kvtest::ReadFile(dir_ / "S.DBF");
  EXPECT_EQ(bytes.back(), '\x1a');
}

// A shared scan reads records ahead in blocks; every point at which the lock protocol shows another
// user's committed write reads the file again. B writes while A holds a block that covers the record.
TEST_P(Shared, ReadAheadYieldsToLocksAndCommittedWrites) {
  GrowTo(40);
  TWorkAreas areas;
  areas.Use(dir_ / "S.DBF", "A", true, true, false, GetParam());
  areas.Use(dir_ / "S.DBF", "B", true, true, false, GetParam());
  TWorkArea* a = areas.ByAlias("A");
  TWorkArea* b = areas.ByAlias("B");
  auto bWrites = [&](int64_t rec, int value) {
    b->GoTo(rec);
    ASSERT_TRUE(b->RLock());
    b->FieldPut(1, Value::Int(value));
    b->Commit();
    b->Unlock();
  };
  struct Case {
    const char* how;
    std::function<void()> reread;  // A's step after B's write to record 5; A is then on record 5
    int64_t standing = 3;          // where A stands meanwhile (its block read ahead holds record 5)
  } cases[] = {
      {"GOTO", [&] { a->GoTo(5); }},
      // A window showing its rows again after another user's commit.
      {"GOTO the record it stands on", [&] { a->GoTo(5); }, 5},
      {"RLOCK", [&] { a->GoTo(5); ASSERT_TRUE(a->RLock()); a->Unlock(); }},
      {"SKIP onto it, then RLOCK", [&] { a->Skip(2); ASSERT_TRUE(a->RLock()); a->Unlock(); }},
      {"SKIP 0", [&] { a->GoTo(5); a->Skip(0); }},
      {"GO TOP then SKIP", [&] { a->GoTop(); a->Skip(4); }},
      {"FLOCK", [&] { a->GoTo(5); ASSERT_TRUE(a->FLock()); a->Unlock(); }},
      {"another user's append, then a scan", [&] {
         ASSERT_TRUE(b->AppendBlank());
         b->Unlock();
         EXPECT_EQ(a->LastRec(), 41);
         a->GoTo(4);
         a->Skip(1);
       }},
  };
  int value = 500;
  for (const Case& c : cases) {
    a->GoTop();
    a->Skip(c.standing - 1);
    bWrites(5, ++value);
    c.reread();
    EXPECT_EQ(a->RecNo(), 5) << c.how;
    EXPECT_EQ(a->FieldGet(1).Num(), value) << c.how;
  }
  // A scan forwards and back sees every record once, in order.
  std::vector<int> seen;
  for (a->GoBottom(); !a->Bof(); a->Skip(-1)) seen.push_back(static_cast<int>(a->RecNo()));
  ASSERT_EQ(seen.size(), 41u);
  for (int i = 0; i < 41; ++i) EXPECT_EQ(seen[i], 41 - i);
}

// A shared reader takes the records it jumps to through a mapping of the table. Another program that
// cuts the table short under it costs a read of a lost record an error, never the process, and the
// records still in the file read as before.
TEST_P(Shared, ATableCutShortUnderAReaderIsAnErrorNotACrash) {
  GrowTo(3000);
  TWorkAreas areas;
  areas.Use(dir_ / "S.DBF", "", true, true, false, GetParam());
  TWorkArea* a = areas.Current();
  a->GoTo(2900);
  ASSERT_EQ(a->FieldGet(1).Num(), 2900);
  ASSERT_EQ(::truncate((dir_ / "S.DBF").c_str(), 4096), 0);  // the record's page is gone
  EXPECT_THROW(a->Skip(0), KvError);
  a->GoTo(3);
  EXPECT_EQ(a->FieldGet(1).Num(), 3);
}

// Records another user appends after the reader mapped the table (the file has grown into pages that
// lay past its end then) read through the same mapping as they are, and so do the changes made to
// them later.
TEST_P(Shared, RecordsAppendedAfterTheReaderMappedTheTableReadAsWritten) {
  GrowTo(3000);
  TWorkAreas areas;
  areas.Use(dir_ / "S.DBF", "A", true, true, false, GetParam());
  areas.Use(dir_ / "S.DBF", "B", true, true, false, GetParam());
  TWorkArea* a = areas.ByAlias("A");
  TWorkArea* b = areas.ByAlias("B");
  a->GoTo(2900);
  ASSERT_EQ(a->FieldGet(1).Num(), 2900);
  for (int i = 3001; i <= 5000; ++i) {
    ASSERT_TRUE(b->AppendBlank());
    b->FieldPut(1, Value::Int(i));
    b->Unlock();
  }
  for (int64_t rec : {3001, 4100, 3500, 5000, 4999}) {
    a->GoTo(rec);
    ASSERT_EQ(a->RecNo(), rec);
    EXPECT_EQ(a->FieldGet(1).Num(), rec);
  }
  b->GoTo(4100);
  ASSERT_TRUE(b->RLock());
  b->FieldPut(1, Value::Int(777));
  b->Commit();
  b->Unlock();
  a->GoTo(3500);
  a->GoTo(4100);
  EXPECT_EQ(a->FieldGet(1).Num(), 777);
}

INSTANTIATE_TEST_SUITE_P(Schemes, Shared, ::testing::Values("DBFNTX", "DBFCDX"));

TEST(LockOffsets, RecordLocksSitWhereOtherXbaseProgramsLookForThem) {
  // Another program's view of the lock: a plain fcntl probe at the classic offsets.
  TempDir dir;
  DbCreate(dir / "L.DBF", {{"N", 'N', 3, 0}}, "DBFNTX");
  TWorkAreas areas;
  areas.Use(dir / "L.DBF", "", true, false);
  for (int i = 0; i < 5; ++i) areas.Current()->AppendBlank();
  areas.CloseAll();
  areas.Use(dir / "L.DBF", "", true, true, false, "DBFNTX");
  areas.Current()->GoTo(5);
  ASSERT_TRUE(areas.Current()->RLock());
  int fd = ::open((dir / "L.DBF").c_str(), O_RDWR);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 1000000005;
  fl.l_len = 1;
  ASSERT_EQ(::fcntl(fd, F_OFD_GETLK, &fl), 0);
  EXPECT_EQ(fl.l_type, F_WRLCK);  // held by the work area
  fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 1000000004;
  fl.l_len = 1;
  ASSERT_EQ(::fcntl(fd, F_OFD_GETLK, &fl), 0);
  EXPECT_EQ(fl.l_type, F_UNLCK);
  ::close(fd);
}

}  // namespace
