// Shared use around a refused index lock, around writers that close cleanly and around a writer killed
// in the middle of its write: a Commit that failed because another program held an index's update lock
// keeps the record, and the next Commit writes it with its keys; two writers appending and changing
// records, then closing, leave orders the next open trusts as they are (no rebuild), each walking as the
// table sorted by its key; and whatever moment of its write a writer is killed at, the reader (opening
// after the kill, seeking, or in the middle of a walk) and the second writer answer the table as it
// stands (KillOrders, at the end).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

#include "index_test_util.h"
#include "tests/platform/xbase/crash/crash_harness.h"
#include "platform/xbase/error.h"
#include "platform/xbase/index_file.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/order_list.h"

using namespace kv::xbase;

// Every write of a table or an index file goes through pwrite. This program's own pwrite, found before
// the C library's, sorts each write as it comes and, in a writer process armed for it, stops that
// process (SIGSTOP) just before a chosen one (or the first of a kind), for the test to kill it there:
//   M  an index file's first header written with the change mark on     P  other bytes of an index file
//   C  the same while the mark is already on (the counters moved)       T  bytes of the table
//   m  the mark cleared (a write of that byte alone)
//   S  a run of keys a sort spilled to a scratch file (collecting an order's keys from the table)
// Its rename likewise stops the process just after a new index file took its name, when armed for it.
// Disarmed, as in every other process and test of this program, they only pass the call on.
namespace {
namespace writestop {
struct TState {
  bool armed = false;
  int stopAt = -2;  // the number of the write (counting only those sorted) to stop before; -1: the first
  char want = 0;    // what that write must be (with -1, of this kind)
  int seen = 0;
  std::string trace;
  bool stopAfterRename = false;
  std::map<std::string, bool> marked;  // an index file whose last header write left its mark on
};
TState& State() {
  static TState s;
  return s;
}
char Kind(int fd, const char* buf, size_t n, off_t off) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t len = ::readlink(link, path, sizeof path - 1);
  // A scratch file is unlinked as soon as it is open.
  constexpr std::string_view kGone = " (deleted)";
  if (len > static_cast<ssize_t>(kGone.size()) && std::string_view(path, len).ends_with(kGone)) len -= kGone.size();
  if (len < 4) return 0;
  std::string ext(path + len - 4, 4);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (ext == ".DBF") return 'T';
  if (ext == ".SRT") return 'S';
  const int mark = ext == ".NTX" ? kvhdr::kNtxOffMark : ext == ".CDX" ? kvhdr::kCdxOffMark : -1;
  if (mark < 0) return 0;
  bool& on = State().marked[std::string(path, static_cast<size_t>(len))];
  const bool header = off == 0 && n > static_cast<size_t>(mark), markAlone = off == mark && n == 1;
  if (!header && !markAlone) return 'P';
  const char k = !buf[header ? mark : 0] ? 'm' : on && header ? 'C' : 'M';
  on = k != 'm';
  return k;
}
}  // namespace writestop
}  // namespace

extern "C" ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
  writestop::TState& s = writestop::State();
  if (s.armed)
    if (const char k = writestop::Kind(fd, static_cast<const char*>(buf), n, off)) {
      if (s.stopAt == -1 ? k == s.want : s.seen == s.stopAt) {
        if (k != s.want) ::_exit(4);  // the writer took another path than the one traced
        ::raise(SIGSTOP);
        if (s.stopAt == -1) s.stopAt = -2;  // stopped at the first of its kind: once
      }
      ++s.seen;
      s.trace += k;
    }
  return ::syscall(SYS_pwrite64, fd, buf, n, off);
}

extern "C" int rename(const char* from, const char* to) {
  const int rc = static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
  const std::string_view name(to);
  if (rc == 0 && writestop::State().stopAfterRename && (name.ends_with(".NTX") || name.ends_with(".CDX"))) ::raise(SIGSTOP);
  return rc;
}

namespace {

using kvidx::Driver;
using kvtest::crash::TActor;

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

// What a writer stopped in the middle of a change leaves on an order's file: its change mark.
void PutStoppedWritersMark(const std::string& dir, IndexFormat f, const char* tag) {
  const int ix = ::open(Bag(dir, f, tag).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(::pwrite(ix, "\1", 1, f == IndexFormat::Ntx ? kvhdr::kNtxOffMark : kvhdr::kCdxOffMark), 1);
  ::close(ix);
}

// Opens the table shared as the next user would, expecting nothing to be rebuilt at open.
void UseSharedRebuildingNothing(TWorkAreas& areas, const std::string& dir, IndexFormat f) {
  std::vector<std::string> rebuilt;
  SetIndexRebuildNotice([&](const std::string& p) { rebuilt.push_back(p); });
  UseShared(areas, dir, f);
  SetIndexRebuildNotice({});
  EXPECT_TRUE(rebuilt.empty()) << rebuilt.front();
}

// The update lock byte of an index file, for fcntl with a write lock.
struct flock UpdateLockByte(IndexFormat f) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = f == IndexFormat::Cdx ? 0x7FFFFFFE : 1000000000;
  fl.l_len = 1;
  return fl;
}

// The update lock byte of an index file, held through a descriptor of its own as another program would.
struct THeldLock {
  int fd;
  THeldLock(const std::string& path, IndexFormat f) : fd(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock fl = UpdateLockByte(f);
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

// A read and the commit of an appended record refused by another program's update lock leave no
// section of the file open (the append itself writes the table alone and goes through): once the lock
// is gone, the record committed and another writer has renamed every record and appended more, the
// user who was refused walks the orders as the table now sorts and appends with the lock, so the next
// open finds nothing to rebuild. A section counted open without its lock let every later one skip the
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
      auto appended = [&] {
        ASSERT_TRUE(wa.AppendBlank());
        wa.FieldPutByName("ID", Value::FieldNum(899, 8, 0));
        wa.FieldPutByName("NAME", Value::Char("BESIDE"));
        wa.Commit();
      };
      for (const auto& refused : std::vector<std::function<void()>>{[&] { wa.GoTop(); }, appended}) {
        try {
          refused();
          ADD_FAILURE() << "went through a held lock";
        } catch (const KvError& e) {
          EXPECT_EQ(e.genCode, EG_LOCK) << e.what();
        }
      }
    }
    wa.Commit();
    wa.Unlock();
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
  EXPECT_EQ(wa.LastRec(), 322);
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
  }
  PutStoppedWritersMark(dir, f, "NAME");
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
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path() != table) {
      ASSERT_LT(e.file_size(), size) << e.path();
    }
  }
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

// ---- A writer killed at each moment of its write, beside a second writer and a reader ---------------
//
// Two writers have the table open. The one killed appends a record or renames one; the kill comes
//   MarksOn       with the marks on, before the table is written
//   TableWritten  after the table, before any index page
//   SomePages     in the middle of the index pages (half of them written, at least one)
//   PagesWritten  after the pages, before the first counters move
//   CountersOut   after the counters moved with the marks still on, before the first mark comes off
// of the write section that writes the table last. The reader
//   OpensAfter        opens the table after the kill, then walks and seeks
//   SeeksAfter        had it open (walked, sought) and seeks first after the kill, then walks
//   WalksOn           is half way through a walk of the NAME order and goes on after the kill
//   WalksBackOn       the same walking back from the bottom, two records into it
//   WalksOnAfterMend  the same, going on only once the second writer has appended and renamed
//   ReadOnlyWalksOn   half way through a walk with the table open read-only: it cannot lay the orders out
//                     again, so its next step and seek are refused with the corruption error until the
//                     second writer has mended them
// Then the second writer appends and renames (meeting the mark, or orders another user laid out again),
// the reader walks every order, and the next open finds nothing to rebuild. Every change lands after
// the first half of the walk, so a walk that goes on meets each record once, in key order, under the
// key the table holds.
enum class TVictim { Append, Rename };
enum class TKillAt { MarksOn, TableWritten, SomePages, PagesWritten, CountersOut };
enum class TReader { OpensAfter, SeeksAfter, WalksOn, WalksBackOn, WalksOnAfterMend, ReadOnlyWalksOn };

// The killed writer's change: record 21 appended as N55, or record 6 renamed from N6 to N7X. Armed
// with a stop (writestop) just before the change; without one, it writes the trace of the change to
// `traceFd`.
void VictimWrites(const std::string& dir, IndexFormat f, TVictim v, int stopAt, char want, int traceFd,
                  const std::function<void()>& opened = {}) {
  TWorkAreas areas;
  UseShared(areas, dir, f);
  TWorkArea& wa = *areas.Current();
  if (opened) opened();
  if (v == TVictim::Rename) {
    wa.GoTo(6);
    if (!wa.RLock()) throw std::runtime_error("lock refused");
  }
  writestop::TState& s = writestop::State();
  s.stopAt = stopAt;
  s.want = want;
  s.armed = true;
  if (v == TVictim::Append) {
    if (!wa.AppendBlank()) throw std::runtime_error("append refused");
    wa.FieldPutByName("ID", Value::FieldNum(901, 8, 0));
    wa.FieldPutByName("NAME", Value::Char("N55"));
  } else {
    wa.FieldPutByName("NAME", Value::Char("N7X"));
  }
  wa.Commit();
  wa.Unlock();
  s.armed = false;
  if (traceFd >= 0 && ::write(traceFd, s.trace.data(), s.trace.size()) != static_cast<ssize_t>(s.trace.size()))
    throw std::runtime_error("trace");
}

// The writes of the change, made in a copy of the folder by a process of its own.
std::string TraceOf(const std::string& dir, IndexFormat f, TVictim v) {
  const std::string copy = dir + "/trace";
  std::filesystem::create_directory(copy);
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) std::filesystem::copy_file(e.path(), copy + "/" + e.path().filename().string());
  int p[2];
  if (::pipe(p) != 0) return {};
  const pid_t pid = kvtest::crash::ForkOperation([&] {
    ::close(p[0]);
    VictimWrites(copy, f, v, -1, 0, p[1]);
  });
  ::close(p[1]);
  std::string trace;
  char buf[256];
  for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) trace.append(buf, static_cast<size_t>(n));
  ::close(p[0]);
  EXPECT_EQ(kvtest::crash::WaitChild(pid).exitStatus, 0);
  std::filesystem::remove_all(copy);
  return trace;
}

// The number of the write to stop before, and what it is, in the write section (marks on ... marks off)
// that writes the table last; -1 when the trace has no such moment.
std::pair<int, char> StopPoint(const std::string& trace, TKillAt at) {
  int open = 0, from = -1, to = -1, start = -1;
  for (int i = 0; i < static_cast<int>(trace.size()); ++i) {
    const char k = trace[static_cast<size_t>(i)];
    if (k == 'M' && open++ == 0) start = i;
    if (k == 'm' && --open == 0 && start >= 0) {
      if (trace.find('T', static_cast<size_t>(start)) < static_cast<size_t>(i)) from = start, to = i;
      start = -1;
    }
  }
  if (from < 0) return {-1, 0};
  const std::string section = trace.substr(static_cast<size_t>(from), static_cast<size_t>(to - from + 1));
  const size_t firstT = section.find('T'), lastT = section.rfind('T');
  const size_t pagesFrom = section.find('P', lastT);
  const size_t pages = pagesFrom == std::string::npos ? 0 : section.find_first_of("Cm", pagesFrom) - pagesFrom;
  switch (at) {
    case TKillAt::MarksOn:
      return {from + static_cast<int>(firstT), 'T'};
    case TKillAt::TableWritten:
      return {pages ? from + static_cast<int>(pagesFrom) : -1, 'P'};
    case TKillAt::SomePages:
      return {pages >= 2 ? from + static_cast<int>(pagesFrom + std::max<size_t>(1, pages / 2)) : -1, 'P'};
    case TKillAt::PagesWritten:
      return {from + static_cast<int>(section.find('C', lastT)), 'C'};
    case TKillAt::CountersOut:
      return {from + static_cast<int>(section.find('m', lastT)), 'm'};
  }
  return {-1, 0};
}

// The table's records as its file holds them (read past the code under test), sorted by NAME.
std::vector<std::pair<std::string, uint32_t>> SortedOnDisk(const std::string& dir) {
  const std::string t = kvidx::ReadFile(dir + "/T.DBF");
  const uint32_t count = kvidx::U32(t, 4), headerLen = kvidx::U16(t, 8), recordLen = kvidx::U16(t, 10);
  std::vector<std::pair<std::string, uint32_t>> v;
  for (uint32_t r = 1; r <= count; ++r) v.emplace_back(t.substr(headerLen + (r - 1) * recordLen + 1 + 8, 10), r);
  std::sort(v.begin(), v.end());
  return v;
}

// Seeks every key in NAME: found exactly where the table holds it.
void ExpectSeeksAgreeWithTable(TWorkArea& wa, const std::string& dir, const std::vector<std::string>& keys) {
  const auto disk = SortedOnDisk(dir);
  OrdSetFocus(wa, std::string("NAME"));
  for (const std::string& k : keys) {
    std::string padded = k;
    padded.resize(10, ' ');
    auto it = std::find_if(disk.begin(), disk.end(), [&](const auto& e) { return e.first == padded; });
    EXPECT_EQ(wa.Seek(Value::Char(k)), it != disk.end()) << k;
    if (it != disk.end()) {
      EXPECT_EQ(wa.RecNo(), it->second) << k;
    }
  }
}

struct TKillCase {
  IndexFormat f;
  TVictim victim;
  TKillAt at;
  TReader reader;
};

class KillOrders : public ::testing::TestWithParam<TKillCase> {};

TEST_P(KillOrders, EveryUserAfterTheKillAnswersTheTableAsItStands) {
  const TKillCase c = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, c.f);
  const auto [stopAt, stopKind] = StopPoint(TraceOf(dir, c.f, c.victim), c.at);
  ASSERT_GE(stopAt, 0) << "the change has no such moment";
  const std::vector<std::string> probes = {"N55", "N7X", "N6", "N45", "N3Z"};

  // Both writers have the table open before the reader comes; the second one writes after the kill.
  TActor victim([&](const auto& next) { VictimWrites(dir, c.f, c.victim, stopAt, stopKind, -1, next); });
  TActor second([&](const auto& next) {
    TWorkAreas areas;
    UseShared(areas, dir, c.f);
    TWorkArea& wa = *areas.Current();
    next();
    for (const auto& [id, name] : {std::pair{902, "N45"}, std::pair{903, "N95"}}) {
      if (!wa.AppendBlank()) throw std::runtime_error("append refused");
      wa.FieldPutByName("ID", Value::FieldNum(id, 8, 0));
      wa.FieldPutByName("NAME", Value::Char(name));
      wa.Commit();
      wa.Unlock();
    }
    wa.GoTo(8);
    if (!wa.RLock()) throw std::runtime_error("lock refused");
    wa.FieldPutByName("NAME", Value::Char("N3Z"));
    wa.Commit();
    wa.Unlock();
    areas.CloseAll();
  });
  victim.Ready();
  second.Ready();
  bool secondDone = false;
  auto secondWrites = [&] {
    second.Go();
    EXPECT_EQ(second.Finish(), 0) << "the second writer failed";
    secondDone = true;
  };

  TWorkAreas areas;
  TWorkArea* wa = nullptr;
  auto open = [&] {
    areas.Use(dir + "/T.DBF", "T", true, true, c.reader == TReader::ReadOnlyWalksOn, Driver(c.f));
    wa = areas.Current();
    if (c.f == IndexFormat::Ntx)
      for (const char* tag : {"ID", "NAME"}) OrdListAdd(*wa, Bag(dir, c.f, tag));
    OrdSetFocus(*wa, std::string("NAME"));
  };
  // The walk of NAME as the reader meets it: (NAME as the table holds it, record).
  std::vector<std::pair<std::string, uint32_t>> walk;
  uint32_t countAtStart = 0;
  auto step = [&] { walk.emplace_back(wa->FieldGetByName("NAME").Str(), static_cast<uint32_t>(wa->RecNo())); };
  const bool back = c.reader == TReader::WalksBackOn;
  if (c.reader != TReader::OpensAfter) {
    open();
    if (c.reader == TReader::SeeksAfter) {
      ExpectOrdersSortTheTable(*wa);
      ExpectSeeksAgreeWithTable(*wa, dir, probes);
    } else {
      countAtStart = static_cast<uint32_t>(wa->LastRec());
      // The walk stands on the last record it met when the kill comes.
      if (back) wa->GoBottom();
      else wa->GoTop();
      for (step(); walk.size() < (back ? 2u : 10u); step()) wa->Skip(back ? -1 : 1);
    }
  }

  victim.Go();
  ASSERT_TRUE(victim.Stopped()) << "the writer ended before the moment of its kill";
  victim.Kill();

  switch (c.reader) {
    case TReader::OpensAfter:
      open();
      break;
    case TReader::SeeksAfter:
      ExpectSeeksAgreeWithTable(*wa, dir, probes);
      break;
    case TReader::WalksOnAfterMend:
      secondWrites();
      break;
    case TReader::ReadOnlyWalksOn:
      // Refused while the orders stand as the killed writer left them, with the file named.
      for (const auto& refused : std::vector<std::function<void()>>{[&] { wa->Skip(1); }, [&] { wa->Seek(Value::Char("N55")); }}) {
        try {
          refused();
          ADD_FAILURE() << "read a damaged order";
        } catch (const KvError& e) {
          EXPECT_EQ(e.genCode, EG_CORRUPTION) << e.what();
          const std::string file = std::filesystem::path(e.fileName).filename().string();
          EXPECT_TRUE(file == (c.f == IndexFormat::Cdx ? "T.CDX" : "ID.NTX") || file == "NAME.NTX") << e.fileName;
        }
      }
      secondWrites();
      walk.clear();
      countAtStart = 0;
      break;
    case TReader::WalksOn:
    case TReader::WalksBackOn:
      break;
  }
  // A record appended after the walk began with a key the walk had passed may be left out; every
  // other record is met once, in key order, under the key the table holds.
  const std::string passed = walk.empty() ? std::string() : walk.back().first;
  if (walk.empty()) {
    countAtStart = static_cast<uint32_t>(wa->LastRec());
    wa->GoTop();
  } else {
    wa->Skip(back ? -1 : 1);
  }
  if (back)
    for (; !wa->Bof(); wa->Skip(-1)) step();
  else
    for (; !wa->Eof(); wa->Skip(1)) step();
  std::vector<std::pair<std::string, uint32_t>> want;
  for (const auto& e : SortedOnDisk(dir))
    if (e.second <= countAtStart || (back ? e.first < passed : e.first > passed)) want.push_back(e);
  if (back) std::reverse(want.begin(), want.end());
  EXPECT_EQ(walk, want);
  ExpectSeeksAgreeWithTable(*wa, dir, probes);

  if (!secondDone) secondWrites();
  ExpectOrdersSortTheTable(*wa);
  ExpectSeeksAgreeWithTable(*wa, dir, probes);
  areas.CloseAll();

  TWorkAreas next;
  UseSharedRebuildingNothing(next, dir, c.f);
  ExpectOrdersSortTheTable(*next.Current());
}

std::vector<TKillCase> AllKillCases() {
  std::vector<TKillCase> v;
  for (IndexFormat f : {IndexFormat::Ntx, IndexFormat::Cdx})
    for (TVictim victim : {TVictim::Append, TVictim::Rename})
      for (TKillAt at : {TKillAt::MarksOn, TKillAt::TableWritten, TKillAt::SomePages, TKillAt::PagesWritten, TKillAt::CountersOut})
        for (TReader r : {TReader::OpensAfter, TReader::SeeksAfter, TReader::WalksOn, TReader::WalksBackOn, TReader::WalksOnAfterMend,
                          TReader::ReadOnlyWalksOn})
          v.push_back({f, victim, at, r});
  return v;
}

std::string KillCaseName(const ::testing::TestParamInfo<TKillCase>& i) {
  static const char* const kAt[] = {"MarksOn", "TableWritten", "SomePages", "PagesWritten", "CountersOut"};
  static const char* const kReader[] = {"OpensAfter", "SeeksAfter", "WalksOn", "WalksBackOn", "WalksOnAfterMend", "ReadOnlyWalksOn"};
  const TKillCase& c = i.param;
  return std::string(c.f == IndexFormat::Cdx ? "Cdx" : "Ntx") + (c.victim == TVictim::Append ? "Append" : "Rename") + "KilledWith" +
         kAt[static_cast<int>(c.at)] + "_Reader" + kReader[static_cast<int>(c.reader)];
}

INSTANTIATE_TEST_SUITE_P(Cases, KillOrders, ::testing::ValuesIn(AllKillCases()), KillCaseName);


// A user who lays an order out again (here a writer meeting a stopped writer's mark) holds the new file's
// lock from before it takes the name. It took the lock only after the rename: a user opening the name
// in that moment found the new file still marked, laid it out again under the first, and the first went
// on writing into a file nobody else read any more, so that its later keys were lost to the others and
// the next open trusted an order that still held a record's blank key.
TEST_P(SharedFaults, AnOrderLaidOutAgainIsLockedBeforeItTakesTheFileName) {
  const IndexFormat f = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, f);
  TActor writer([&](const auto& next) {
    TWorkAreas areas;
    UseShared(areas, dir, f);
    TWorkArea& wa = *areas.Current();
    next();
    writestop::State().stopAfterRename = true;
    if (!wa.AppendBlank()) throw std::runtime_error("append refused");
    wa.FieldPutByName("ID", Value::FieldNum(77, 8, 0));
    wa.FieldPutByName("NAME", Value::Char("LATE"));
    wa.Commit();
    writestop::State().stopAfterRename = false;
    wa.Unlock();
    areas.CloseAll();
  });
  writer.Ready();
  PutStoppedWritersMark(dir, f, "NAME");
  writer.Go();
  ASSERT_TRUE(writer.Stopped()) << "the writer laid nothing out again";
  {
    const int fd = ::open(Bag(dir, f, "NAME").c_str(), O_RDONLY | O_CLOEXEC);
    struct flock fl = UpdateLockByte(f);
    ASSERT_EQ(::fcntl(fd, F_OFD_GETLK, &fl), 0);
    ::close(fd);
    EXPECT_EQ(fl.l_type, F_WRLCK) << "the new file took the name with nobody holding its lock";
  }
  writer.Continue();
  ASSERT_EQ(writer.Finish(), 0);
  TWorkAreas areas;
  UseSharedRebuildingNothing(areas, dir, f);
  ExpectOrdersSortTheTable(*areas.Current());
}

// A user who opens the table and finds an order a stopped writer left marked lays it out again; the keys
// are read from the table under that file's update lock. Read before it (as they were for an NTX file),
// a record another user changed meanwhile kept its old key in the new layout, which the next open
// trusted: the ID order walked record 5 under ID 5 while the table held 950. Now the other user's
// commit waits for the layout (and, past its patience, is refused and kept for the next commit).
TEST_P(SharedFaults, AnOrderLaidOutAgainAtOpenMissesNoChangeMadeWhileItsKeysAreRead) {
  const IndexFormat f = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, f);
  {
    // Records enough for the layout's key sort to spill a run to a scratch file, where the opener stops.
    TWorkAreas areas;
    areas.Use(dir + "/T.DBF", "T", true, false, false, Driver(f));
    TWorkArea& wa = *areas.Current();
    if (f == IndexFormat::Ntx)
      for (const char* tag : {"ID", "NAME"}) OrdListAdd(wa, Bag(dir, f, tag));
    for (int i = 21; i <= 100; ++i) {
      wa.AppendBlank();
      wa.FieldPutByName("ID", Value::FieldNum(i, 8, 0));
      wa.FieldPutByName("NAME", Value::Char("N" + std::to_string(i)));
    }
  }
  TActor writer([&](const auto& next) {
    TWorkAreas areas;
    UseShared(areas, dir, f);
    TWorkArea& wa = *areas.Current();
    next();
    wa.GoTo(5);
    if (!wa.RLock()) throw std::runtime_error("lock refused");
    wa.FieldPutByName("ID", Value::FieldNum(950, 8, 0));
    bool written = true;
    try {
      wa.Commit();
    } catch (const KvError&) {
      written = false;  // the opener held the lock past the patience: the change waits in the buffer
    }
    next();
    if (!written) wa.Commit();
    wa.Unlock();
    areas.CloseAll();
  });
  writer.Ready();
  PutStoppedWritersMark(dir, f, "ID");
  TActor opener([&](const auto&) {
    Settings().indexBuildMemory = 1;
    writestop::TState& s = writestop::State();
    s.stopAt = -1;
    s.want = 'S';
    s.armed = true;
    TWorkAreas areas;
    UseShared(areas, dir, f);
  });
  ASSERT_TRUE(opener.Stopped()) << "the opener laid the order out without a key sort run";
  writer.Go();     // the change while the opener reads the keys
  writer.Ready();  // committed, or refused by the opener's lock
  opener.Continue();
  EXPECT_EQ(opener.Finish(), 0);
  writer.Go();
  EXPECT_EQ(writer.Finish(), 0);

  TWorkAreas areas;
  UseSharedRebuildingNothing(areas, dir, f);
  TWorkArea& wa = *areas.Current();
  wa.GoTo(5);
  EXPECT_EQ(wa.FieldGetByName("ID").Num(), 950);
  ExpectOrdersSortTheTable(wa);
}

}  // namespace
