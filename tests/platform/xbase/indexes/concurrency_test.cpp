// Several processes on one shared table and its index (forked children, as other users would be): a
// writer's committed keys are found by a reader before the writer closes, and four writers appending
// and changing keys under record locks lose no update and leave the index equal to a fresh build.
// Two writers appending at once both get every record and key in, in the order each appended them; a
// reader sees what a writer appended as soon as it looks. (An append the file cannot hold is in
// shared_faults_test.cpp.)
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "index_test_util.h"
#include "platform/xbase/error.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/settings.h"

using namespace kv::xbase;

namespace {

using kvidx::BagOf;
using kvidx::Driver;

// T.DBF: NAME C(12), CNT N(10); record 1 is the shared counter, then two records; NAME is indexed.
void MakeTable(const std::string& dir, IndexFormat f) {
  DbCreate(dir + "/T.DBF", {{"NAME", 'C', 12, 0}, {"CNT", 'N', 10, 0}}, Driver(f));
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, false, false, Driver(f));
  TWorkArea& wa = *areas.Current();
  wa.AppendBlank();
  wa.FieldPutByName("NAME", Value::Char("COUNTER"));
  wa.FieldPutByName("CNT", Value::Num(0, 0));
  for (const char* n : {"B1", "B2"}) {
    wa.AppendBlank();
    wa.FieldPutByName("NAME", Value::Char(n));
  }
  kvidx::CreateNameOrder(wa, dir, f);
}


// Runs fn in a child; the child's exit status tells whether it threw (1) or ended well (0).
pid_t Child(const std::function<void()>& fn) {
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    int status = 0;
    try {
      fn();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child: %s\n", e.what());
      status = 1;
    }
    ::_exit(status);
  }
  return pid;
}
int Wait(pid_t pid) {
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Another user in a child process, joined to the test by two pipes. The child's body gets the end it reads
// what the test says from and the end it answers on; the test says things on `say` and hears on `hear`.
// `Hush` closes the test's end, which lets a child waiting for words end; `End` hushes and waits for the
// child's exit status. However a test's checks end, the child is let go and waited for.
struct TPeer {
  int say = -1, hear = -1;
  pid_t pid = -1;
  explicit TPeer(const std::function<void(int in, int out)>& body) {
    int down[2], up[2];
    if (::pipe(down) != 0 || ::pipe(up) != 0) throw std::runtime_error("pipe");
    pid = Child([&] {
      ::close(down[1]);
      ::close(up[0]);
      body(down[0], up[1]);
    });
    ::close(down[0]);
    ::close(up[1]);
    say = down[1], hear = up[0];
  }
  void Hush() {
    if (say >= 0) ::close(say);
    say = -1;
  }
  int End() {
    Hush();
    const int status = pid > 0 ? Wait(pid) : -1;
    pid = -1;
    return status;
  }
  ~TPeer() {
    End();
    if (hear >= 0) ::close(hear);
  }
};

// The order walks as the table sorted by NAME (equal names by record) and counts every record.
void ExpectWalkSortsTheTable(TWorkArea& wa) {
  std::vector<std::pair<std::string, uint32_t>> want;
  for (uint32_t r = 1; r <= wa.LastRec(); ++r) {
    wa.GoTo(r);
    want.push_back({wa.FieldGetByName("NAME").Str(), r});
  }
  std::sort(want.begin(), want.end());
  std::vector<uint32_t> wantRecs;
  for (auto& p : want) wantRecs.push_back(p.second);
  EXPECT_EQ(kvidx::Walk(wa), wantRecs);
  EXPECT_EQ(OrdKeyCount(wa), static_cast<int64_t>(wantRecs.size()));
}

class ConcurrencyTest : public ::testing::TestWithParam<IndexFormat> {};

TEST_P(ConcurrencyTest, AReaderFindsEveryCommittedKeyBeforeTheWriterCloses) {
  IndexFormat f = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, f);
  // The writer appends K<n> and renames an earlier record to E<n> in turns; after each commit it tells
  // the reader the key and its record and waits until the reader has looked for it, still open.
  TPeer writer([&](int in, int out) {
    TWorkAreas areas;
    kvidx::UseNameShared(areas, dir, f);
    TWorkArea& wa = *areas.Current();
    std::mt19937 rng(3);
    for (int n = 0; n < 300; ++n) {
      uint32_t rec;
      std::string key;
      if (n % 3 != 2) {
        if (!wa.AppendBlank()) throw std::runtime_error("append refused");
        key = "K" + std::to_string(n);
        wa.FieldPutByName("NAME", Value::Char(key));
      } else {
        wa.GoTo(2 + static_cast<int64_t>(rng() % static_cast<uint32_t>(wa.LastRec() - 1)));
        if (!wa.RLock()) throw std::runtime_error("lock refused");
        key = "E" + std::to_string(n);
        wa.FieldPutByName("NAME", Value::Char(key));
      }
      rec = static_cast<uint32_t>(wa.RecNo());
      wa.Commit();
      wa.Unlock();
      std::string line = key + " " + std::to_string(rec) + "\n";
      if (::write(out, line.data(), line.size()) < 0) throw std::runtime_error("pipe");
      char ack;
      if (::read(in, &ack, 1) != 1) throw std::runtime_error("the reader stopped");
    }
    ::close(out);
    char done;
    (void)!::read(in, &done, 1);  // the reader closing its end lets the writer close
  });
  TWorkAreas areas;
  kvidx::UseNameShared(areas, dir, f);
  TWorkArea& wa = *areas.Current();
  std::string buf;
  char chunk[4096];
  std::map<uint32_t, std::string> latest;  // record -> its last committed key
  int checked = 0;
  for (ssize_t n; (n = ::read(writer.hear, chunk, sizeof chunk)) > 0;) {
    buf.append(chunk, static_cast<size_t>(n));
    for (size_t nl; (nl = buf.find('\n')) != std::string::npos; buf.erase(0, nl + 1)) {
      std::string line = buf.substr(0, nl);
      std::string key = line.substr(0, line.find(' '));
      uint32_t rec = static_cast<uint32_t>(std::stoul(line.substr(line.find(' ') + 1)));
      auto full = [](std::string k) { return Value::Char(k.append(12 - k.size(), ' ')); };  // no prefix matches
      ASSERT_TRUE(wa.Seek(full(key))) << key;
      EXPECT_EQ(static_cast<uint32_t>(wa.RecNo()), rec) << key;
      auto old = latest.find(rec);
      if (old != latest.end()) {
        EXPECT_FALSE(wa.Seek(full(old->second))) << old->second << " still found";
      }
      latest[rec] = key;
      // While the writer waits, a walk sees every record of the table once.
      if (++checked % 25 == 0) {
        std::vector<uint32_t> walk = kvidx::Walk(wa);
        EXPECT_EQ(walk.size(), static_cast<size_t>(wa.LastRec()));
        std::sort(walk.begin(), walk.end());
        EXPECT_EQ(std::adjacent_find(walk.begin(), walk.end()), walk.end());
      }
      ASSERT_EQ(::write(writer.say, "a", 1), 1);
    }
  }
  EXPECT_EQ(checked, 300);
  EXPECT_EQ(writer.End(), 0);
}

TEST_P(ConcurrencyTest, FourWritersLoseNoUpdateAndLeaveTheIndexAsAFreshBuild) {
  IndexFormat f = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, f);
  constexpr int kWriters = 4, kOps = 2000;
  std::vector<pid_t> kids;
  for (int w = 0; w < kWriters; ++w) {
    kids.push_back(Child([&, w] {
      TWorkAreas areas;
      kvidx::UseNameShared(areas, dir, f);
      TWorkArea& wa = *areas.Current();
      std::mt19937 rng(100 + w);
      for (int n = 0; n < kOps; ++n) {
        int op = static_cast<int>(rng() % 4);
        if (op == 0) {
          // The shared counter: read, raise, write under the record's lock.
          wa.GoTo(1);
          while (!wa.RLock()) ::usleep(100);
          wa.GoTo(1);
          wa.FieldPutByName("CNT", Value::Num(wa.FieldGetByName("CNT").Num() + 1, 0));
          wa.Unlock();
        } else if (op == 1) {
          while (!wa.AppendBlank()) ::usleep(100);
          wa.FieldPutByName("NAME", Value::Char("A" + std::to_string(w) + "_" + std::to_string(n)));
          wa.Unlock();
        } else {
          wa.GoTo(2 + static_cast<int64_t>(rng() % static_cast<uint32_t>(wa.LastRec() - 1)));
          if (!wa.RLock()) continue;
          wa.FieldPutByName("NAME", Value::Char("E" + std::to_string(w) + "_" + std::to_string(n)));
          wa.Unlock();
        }
      }
    }));
  }
  for (pid_t k : kids) EXPECT_EQ(Wait(k), 0);
  // Every raise of the counter is there, and the order walks as the table sorted by NAME.
  int raises = 0, appends = 0;
  for (int w = 0; w < kWriters; ++w) {
    std::mt19937 rng(100 + w);
    for (int n = 0; n < kOps; ++n) {
      int op = static_cast<int>(rng() % 4);
      if (op == 0) ++raises;
      else if (op == 1) ++appends;
      else rng();  // the record it picked
    }
  }
  TWorkAreas areas;
  kvidx::UseNameShared(areas, dir, f);
  TWorkArea& wa = *areas.Current();
  wa.GoTo(1);
  EXPECT_EQ(static_cast<int>(wa.FieldGetByName("CNT").Num()), raises);
  EXPECT_EQ(wa.LastRec(), 3 + appends);
  ExpectWalkSortsTheTable(wa);
}

// A record appended in shared use is in the orders once, with the key it was written with, however its
// keys got there: placed with its first write (another user's catch-up while its writer still holds it
// blank leaves it to the writer, so that nobody's walk meets it at its blank key), or placed when it went
// cold unchanged; and a writer asking for its position at once finds it.
TEST_P(ConcurrencyTest, AnAppendedRecordHasOneKeyHoweverItsKeysArrive) {
  IndexFormat f = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, f);
  // The other user, started before the writer opens anything: at the first request it opens the table
  // (and keeps it open, so that no check at open mends what a writer left); on each request it walks
  // the table in key order and answers the walk's length and the keys' count ("n k"), or "-" when the
  // walk met a record twice.
  TPeer other([&](int in, int out) {
    char req;
    std::unique_ptr<TWorkAreas> areas;
    while (::read(in, &req, 1) == 1) {
      if (!areas) {
        areas = std::make_unique<TWorkAreas>();
        kvidx::UseNameShared(*areas, dir, f);
      }
      TWorkArea& wa = *areas->Current();
      std::vector<uint32_t> walk = kvidx::Walk(wa);
      std::sort(walk.begin(), walk.end());
      bool once = std::adjacent_find(walk.begin(), walk.end()) == walk.end();
      std::string line = once ? std::to_string(walk.size()) + " " + std::to_string(OrdKeyCount(wa)) + "\n" : "-\n";
      if (::write(out, line.data(), line.size()) < 0) throw std::runtime_error("pipe");
    }
  });
  auto ask = [&] {
    if (::write(other.say, "w", 1) != 1) return std::string("no other user");
    std::string line;
    char c;
    while (::read(other.hear, &c, 1) == 1 && c != '\n') line += c;
    return line;
  };
  auto full = [](std::string k) { return Value::Char(k.append(12 - k.size(), ' ')); };
  {
    TWorkAreas areas;
    kvidx::UseNameShared(areas, dir, f);
    TWorkArea& wa = *areas.Current();
    // Left out by the other user's catch-up while held blank, then written.
    ASSERT_TRUE(wa.AppendBlank());
    const int64_t first = wa.RecNo();
    EXPECT_EQ(ask(), "3 3");
    wa.FieldPutByName("NAME", Value::Char("WRITTEN"));
    wa.Unlock();
    EXPECT_EQ(ask(), "4 4");
    ASSERT_TRUE(wa.Seek(full("WRITTEN")));
    EXPECT_EQ(wa.RecNo(), first);
    EXPECT_FALSE(wa.Seek(full("")));  // no blank key left behind
    // Never changed: its blank key is placed when the writer moves on, and found at once by the writer.
    ASSERT_TRUE(wa.AppendBlank());
    const int64_t blank = wa.RecNo();
    EXPECT_EQ(OrdKeyNo(wa), 1);
    wa.GoTop();
    EXPECT_EQ(wa.RecNo(), blank);
    EXPECT_EQ(ask(), "5 5");
    // Written before anyone else looked.
    ASSERT_TRUE(wa.AppendBlank());
    wa.FieldPutByName("NAME", Value::Char("AAA"));
    wa.Commit();
    wa.Unlock();
    EXPECT_EQ(ask(), "6 6");
    EXPECT_EQ(OrdKeyCount(wa), 6);
    EXPECT_EQ(kvidx::Walk(wa).size(), 6u);
  }
  other.Hush();
  std::string rest;
  char c;
  while (::read(other.hear, &c, 1) == 1) rest += c;
  EXPECT_EQ(rest, "");
  EXPECT_EQ(other.End(), 0);
}

// The keys each writer of the append tests appends: its letter and a running number, so that a writer's
// keys sort in the order it appended them.
std::string AppendKey(int writer, int n) {
  char k[13];
  std::snprintf(k, sizeof k, "P%d_%05d", writer, n);
  return k;
}
auto Full = [](std::string k) { return Value::Char(k.append(12 - k.size(), ' ')); };

// Every appended key is found at its record, each writer's records follow each other in the order it
// appended them, and the order walks as the table sorted by NAME.
void ExpectAppendsInOrder(TWorkArea& wa, int writers, int perWriter) {
  ASSERT_EQ(wa.LastRec(), 3 + writers * perWriter);
  for (int w = 0; w < writers; ++w) {
    int64_t prev = 0;
    for (int n = 0; n < perWriter; ++n) {
      ASSERT_TRUE(wa.Seek(Full(AppendKey(w, n)))) << AppendKey(w, n);
      ASSERT_GT(wa.RecNo(), prev) << AppendKey(w, n);
      prev = wa.RecNo();
      ASSERT_EQ(wa.FieldGetByName("NAME").Str(), Full(AppendKey(w, n)).Str());
    }
  }
  ExpectWalkSortsTheTable(wa);
}

TEST_P(ConcurrencyTest, TwoWritersAppendingAtOnceGetEveryRecordAndKeyInInOrder) {
  IndexFormat f = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, f);
  constexpr int kWriters = 2, kAppends = 3000;
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> kids;
  for (int w = 0; w < kWriters; ++w) {
    kids.push_back(Child([&, w] {
      ::close(gate[1]);
      TWorkAreas areas;
      kvidx::UseNameShared(areas, dir, f);
      TWorkArea& wa = *areas.Current();
      char go;
      (void)!::read(gate[0], &go, 1);  // both start when the gate closes
      for (int n = 0; n < kAppends; ++n) {
        if (!wa.AppendBlank()) throw std::runtime_error("append refused");
        wa.FieldPutByName("NAME", Value::Char(AppendKey(w, n)));
        wa.Unlock();
      }
    }));
  }
  ::close(gate[0]);
  ::close(gate[1]);
  for (pid_t k : kids) EXPECT_EQ(Wait(k), 0);
  TWorkAreas areas;
  kvidx::UseNameShared(areas, dir, f);
  ExpectAppendsInOrder(*areas.Current(), kWriters, kAppends);
}

// The writer appends and then waits with the table open; the reader opens the table and finds every
// record and key at once.
TEST_P(ConcurrencyTest, AReaderSeesWhatAnIdleWriterAppendedAsSoonAsItLooks) {
  IndexFormat f = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, f);
  constexpr int kAppends = 400;
  TPeer writer([&](int in, int out) {
    TWorkAreas areas;
    kvidx::UseNameShared(areas, dir, f);
    TWorkArea& wa = *areas.Current();
    for (int n = 0; n < kAppends; ++n) {
      if (!wa.AppendBlank()) throw std::runtime_error("append refused");
      wa.FieldPutByName("NAME", Value::Char(AppendKey(0, n)));
      wa.Unlock();
    }
    if (::write(out, "r", 1) != 1) throw std::runtime_error("pipe");
    char done;
    (void)!::read(in, &done, 1);
  });
  char ready;
  ASSERT_EQ(::read(writer.hear, &ready, 1), 1);
  {
    TWorkAreas areas;
    kvidx::UseNameShared(areas, dir, f);
    ExpectAppendsInOrder(*areas.Current(), 1, kAppends);
  }
  EXPECT_EQ(writer.End(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, ConcurrencyTest, ::testing::Values(IndexFormat::Ntx, IndexFormat::Cdx),
                         [](const auto& info) { return info.param == IndexFormat::Ntx ? "Ntx" : "Cdx"; });

}  // namespace
