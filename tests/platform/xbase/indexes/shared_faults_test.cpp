// Shared use around a refused index lock and around writers that close cleanly: a Commit that failed
// because another program held an index's update lock keeps the record, and the next Commit writes it
// with its keys; two writers appending and changing records, then closing, leave orders the next open
// trusts as they are (no rebuild), each walking as the table sorted by its key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "index_test_util.h"
#include "tests/platform/xbase/crash/crash_harness.h"
#include "platform/xbase/error.h"
#include "platform/xbase/order_list.h"

using namespace kv::xbase;

namespace {

using kvidx::Driver;

// T.DBF: ID N(8), NAME C(10); orders on ID and on NAME (an NTX file each, or two tags of T.CDX).
std::string Bag(const std::string& dir, IndexFormat f, const char* tag) {
  return f == IndexFormat::Cdx ? dir + "/T.CDX" : dir + "/" + tag + ".NTX";
}

// wide: a PAD C(250) field too, so that the table is longer than its index files.
void MakeTable(const std::string& dir, IndexFormat f, bool wide = false) {
  std::vector<TFieldSpec> fields = {{"ID", 'N', 8, 0}, {"NAME", 'C', 10, 0}};
  if (wide) fields.push_back({"PAD", 'C', 250, 0});
  DbCreate(dir + "/T.DBF", fields, Driver(f));
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, false, false, Driver(f));
  TWorkArea& wa = *areas.Current();
  for (int i = 1; i <= 20; ++i) {
    wa.AppendBlank();
    wa.FieldPutByName("ID", Value::FieldNum(i, 8, 0));
    wa.FieldPutByName("NAME", Value::Char("N" + std::to_string(i)));
  }
  for (const char* tag : {"ID", "NAME"}) {
    TIndexCreate c;
    c.bag = Bag(dir, f, tag);
    c.tag = tag;
    c.key = tag;
    c.format = f;
    OrdCreate(wa, c);
  }
}

void UseShared(TWorkAreas& areas, const std::string& dir, IndexFormat f) {
  areas.Use(dir + "/T.DBF", "T", true, true, false, Driver(f));
  if (f == IndexFormat::Ntx)
    for (const char* tag : {"ID", "NAME"}) OrdListAdd(*areas.Current(), Bag(dir, f, tag));
}

// Opens the table shared as the next user would, expecting nothing to be rebuilt at open.
void UseSharedRebuildingNothing(TWorkAreas& areas, const std::string& dir, IndexFormat f) {
  std::vector<std::string> rebuilt;
  SetIndexRebuildNotice([&](const std::string& p) { rebuilt.push_back(p); });
  UseShared(areas, dir, f);
  SetIndexRebuildNotice({});
  EXPECT_TRUE(rebuilt.empty()) << rebuilt.front();
}

// The update lock byte of an index file, held through a descriptor of its own as another program would.
struct THeldLock {
  int fd;
  THeldLock(const std::string& path, IndexFormat f) : fd(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = f == IndexFormat::Cdx ? 0x7FFFFFFE : 1000000000;
    fl.l_len = 1;
    EXPECT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
  }
  ~THeldLock() { ::close(fd); }
};

// Each order walks as the table sorted by its key (NTX keeps equal keys in the order they came, so the
// keys met are compared) and meets every record once.
void ExpectOrdersSortTheTable(TWorkArea& wa) {
  for (const char* tag : {"ID", "NAME"}) {
    auto keyOf = [&](int64_t r) {
      wa.GoTo(r);
      const Value v = wa.FieldGetByName(tag);
      char id[16];
      std::snprintf(id, sizeof id, "%012.0f", v.Num());
      return std::string(tag) == "ID" ? std::string(id) : v.Str();
    };
    OrdSetFocus(wa, 0);
    std::vector<std::string> want;
    for (int64_t r = 1; r <= wa.LastRec(); ++r) want.push_back(keyOf(r));
    std::sort(want.begin(), want.end());
    OrdSetFocus(wa, std::string(tag));
    std::vector<uint32_t> walk = kvidx::Walk(wa);
    EXPECT_EQ(OrdKeyCount(wa), wa.LastRec()) << tag;
    OrdSetFocus(wa, 0);
    std::vector<std::string> met;
    for (uint32_t r : walk) met.push_back(keyOf(r));
    EXPECT_EQ(met, want) << tag;
    std::sort(walk.begin(), walk.end());
    EXPECT_EQ(std::adjacent_find(walk.begin(), walk.end()), walk.end()) << tag;
  }
}

class SharedFaults : public ::testing::TestWithParam<IndexFormat> {};

TEST_P(SharedFaults, ACommitRefusedByAHeldIndexLockKeepsTheRecordForTheNextCommit) {
  const IndexFormat f = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, f);
  {
    TWorkAreas areas;
    UseShared(areas, dir, f);
    TWorkArea& wa = *areas.Current();
    ASSERT_TRUE(wa.AppendBlank());
    wa.FieldPutByName("ID", Value::FieldNum(77, 8, 0));
    wa.FieldPutByName("NAME", Value::Char("KEPT"));
    {
      THeldLock held(Bag(dir, f, "NAME"), f);
      try {
        wa.Commit();
        ADD_FAILURE() << "the commit went through a held lock";
      } catch (const KvError& e) {
        EXPECT_EQ(e.genCode, EG_LOCK) << e.what();
      }
      // Refused again while the lock is held: the record stays in the buffer.
      EXPECT_THROW(wa.Unlock(), KvError);
    }
    wa.Commit();
    wa.Unlock();
  }
  TWorkAreas areas;
  UseSharedRebuildingNothing(areas, dir, f);
  TWorkArea& wa = *areas.Current();
  wa.GoTo(21);
  EXPECT_EQ(wa.FieldGetByName("NAME").Str(), "KEPT      ");
  OrdSetFocus(wa, std::string("NAME"));
  EXPECT_TRUE(wa.Seek(Value::Char("KEPT")));
  EXPECT_EQ(wa.RecNo(), 21);
  ExpectOrdersSortTheTable(wa);
}

// A read and an append refused by another program's update lock leave no section of the file open:
// once the lock is gone and another writer has renamed every record and appended more, the user who
// was refused walks the orders as the table now sorts and appends with the lock, so the next open
// finds nothing to rebuild. A section counted open without its lock let every later one skip the
// lock and the look at the counters: the walk read the pages as they were, and the append wrote
// into them past what it knew of the file.
TEST_P(SharedFaults, AReadAndAnAppendRefusedByAHeldLockLeaveNoSectionOpen) {
  const IndexFormat f = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, f);
  {
    TWorkAreas areas;
    UseShared(areas, dir, f);
    TWorkArea& wa = *areas.Current();
    OrdSetFocus(wa, std::string("NAME"));
    wa.GoTop();
    {
      THeldLock held(Bag(dir, f, "NAME"), f);
      for (const auto& refused : std::vector<std::function<void()>>{[&] { wa.GoTop(); }, [&] { wa.AppendBlank(); }}) {
        try {
          refused();
          ADD_FAILURE() << "went through a held lock";
        } catch (const KvError& e) {
          EXPECT_EQ(e.genCode, EG_LOCK) << e.what();
        }
      }
    }
    auto renameAndAppend = [&] {
      TWorkAreas areas2;
      UseShared(areas2, dir, f);
      TWorkArea& w = *areas2.Current();
      for (int64_t r = w.LastRec(); r >= 1; --r) {
        w.GoTo(r);
        if (!w.RLock()) throw std::runtime_error("lock refused");
        w.FieldPutByName("NAME", Value::Char("R" + std::to_string(1000 - r)));
        w.Commit();
        w.Unlock();
      }
      for (int i = 0; i < 300; ++i) {
        if (!w.AppendBlank()) throw std::runtime_error("append refused");
        w.FieldPutByName("ID", Value::FieldNum(500 + i, 8, 0));
        w.FieldPutByName("NAME", Value::Char("B" + std::to_string(i * 7 % 300)));
      }
      w.Commit();
      areas2.CloseAll();
    };
    ASSERT_EQ(kvtest::crash::WaitChild(kvtest::crash::ForkOperation(renameAndAppend)).exitStatus, 0);
    ExpectOrdersSortTheTable(wa);
    ASSERT_TRUE(wa.AppendBlank());
    wa.FieldPutByName("ID", Value::FieldNum(900, 8, 0));
    wa.FieldPutByName("NAME", Value::Char("AFTER"));
    wa.Commit();
    wa.Unlock();
  }
  TWorkAreas areas;
  UseSharedRebuildingNothing(areas, dir, f);
  TWorkArea& wa = *areas.Current();
  EXPECT_EQ(wa.LastRec(), 321);
  ExpectOrdersSortTheTable(wa);
}

// A writer that stopped between its record and its keys leaves the record changed in the table, its
// mark on the index file and the keys where they were. A reader that had the table open before finds
// the mark when its next walk starts and walks the orders laid out again, as the table now sorts; it
// walked the stale keys as they stood while no writer came to mend them.
TEST_P(SharedFaults, AReaderMeetingTheMarkOfAStoppedWriterWalksTheOrdersLaidOutAgain) {
  const IndexFormat f = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, f);
  TWorkAreas areas;
  UseShared(areas, dir, f);
  TWorkArea& wa = *areas.Current();
  ExpectOrdersSortTheTable(wa);
  // What the stopped writer left: record 5 renamed in the table, the mark on the NAME order's file.
  {
    const int fd = ::open((dir + "/T.DBF").c_str(), O_RDWR | O_CLOEXEC);
    unsigned char h[12] = {};
    ASSERT_EQ(::pread(fd, h, sizeof h, 0), 12);
    const off_t headerLen = h[8] | h[9] << 8, recordLen = h[10] | h[11] << 8;
    ASSERT_EQ(::pwrite(fd, "ZZZ       ", 10, headerLen + 4 * recordLen + 1 + 8), 10);  // NAME of record 5
    ::close(fd);
    const int ix = ::open(Bag(dir, f, "NAME").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::pwrite(ix, "\1", 1, f == IndexFormat::Ntx ? 1016 : 24), 1);  // the change mark
    ::close(ix);
  }
  OrdSetFocus(wa, 0);
  wa.GoTop();  // what was read ahead of the table goes
  ExpectOrdersSortTheTable(wa);
  OrdSetFocus(wa, std::string("NAME"));
  wa.GoBottom();
  EXPECT_EQ(wa.RecNo(), 5);
}

// The files may not grow past a size that holds one more record but not the table's end mark: the
// append is refused with the write error naming the table and leaves the table as it was (its length
// and count) and the orders unmarked; once the files may grow, the next append takes the next record
// number. A record written without its end mark was counted by the next append, which then added a
// second record after a blank one nobody had appended, and the orders were left to be rebuilt.
TEST_P(SharedFaults, AnAppendTheFileCannotHoldLeavesTheTableAsItWas) {
  const IndexFormat f = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, f, true);
  const std::string table = dir + "/T.DBF";
  const uintmax_t size = std::filesystem::file_size(table);
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path() != table) ASSERT_LT(e.file_size(), size) << e.path();
  {
    TWorkAreas areas;
    UseShared(areas, dir, f);
    TWorkArea& wa = *areas.Current();
    const int64_t recordLen = 1 + 8 + 10 + 250;
    struct TFileLimit {
      rlimit saved{};
      void (*oldSignal)(int);
      explicit TFileLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = bytes;
        oldSignal = ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &small);
      }
      ~TFileLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, oldSignal);
      }
    };
    {
      TFileLimit limit(static_cast<rlim_t>(size - 1 + recordLen));  // one record, not its end mark
      try {
        wa.AppendBlank();
        ADD_FAILURE() << "the append went past the file's limit";
      } catch (const KvError& e) {
        EXPECT_EQ(e.genCode, EG_WRITE) << e.what();
        EXPECT_EQ(e.fileName, table);
      }
    }
    EXPECT_EQ(std::filesystem::file_size(table), size);
    EXPECT_EQ(wa.LastRec(), 20);
    {
      TWorkAreas other;
      UseSharedRebuildingNothing(other, dir, f);
      EXPECT_EQ(other.Current()->LastRec(), 20);
    }
    ASSERT_TRUE(wa.AppendBlank());
    EXPECT_EQ(wa.RecNo(), 21);
    wa.FieldPutByName("ID", Value::FieldNum(21, 8, 0));
    wa.FieldPutByName("NAME", Value::Char("N21"));
    wa.Commit();
    wa.Unlock();
    ExpectOrdersSortTheTable(wa);
  }
}

TEST_P(SharedFaults, TwoWritersThatCloseCleanlyLeaveOrdersTheNextOpenTrusts) {
  const IndexFormat f = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, f);
  // Each writer appends records and renames records of the table under their locks; a change of a
  // name leaves the ID order alone, so the ID order's file sees sections that do not touch it.
  std::vector<pid_t> writers;
  for (int w = 0; w < 2; ++w) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      int status = 0;
      try {
        TWorkAreas areas;
        UseShared(areas, dir, f);
        TWorkArea& wa = *areas.Current();
        std::mt19937 rng(static_cast<unsigned>(w + 5));
        for (int i = 0; i < 400; ++i) {
          if (i % 3 == 2) {
            wa.GoTo(1 + static_cast<int64_t>(rng() % static_cast<uint32_t>(wa.LastRec())));
            if (!wa.RLock()) continue;
            wa.FieldPutByName("NAME", Value::Char("E" + std::to_string(rng() % 1000)));
          } else {
            if (!wa.AppendBlank()) throw std::runtime_error("append refused");
            wa.FieldPutByName("ID", Value::FieldNum(1000 * (w + 1) + i, 8, 0));
            wa.FieldPutByName("NAME", Value::Char("A" + std::to_string(rng() % 1000)));
          }
          wa.Commit();
          wa.Unlock();
        }
        areas.CloseAll();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "writer: %s\n", e.what());
        status = 1;
      }
      ::_exit(status);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int st = 0;
    ::waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }
  TWorkAreas areas;
  UseSharedRebuildingNothing(areas, dir, f);
  ExpectOrdersSortTheTable(*areas.Current());
}

INSTANTIATE_TEST_SUITE_P(Formats, SharedFaults, ::testing::Values(IndexFormat::Ntx, IndexFormat::Cdx),
                         [](const auto& i) { return i.param == IndexFormat::Cdx ? std::string("Cdx") : std::string("Ntx"); });

}  // namespace
