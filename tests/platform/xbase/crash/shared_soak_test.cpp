// Soak and kill campaign of shared use: on one DBFCDX table with a memo, two structural CDX tags and an
// NTX order, four writers append in runs of 1-30 records (Commit, then Unlock) and now and then change a
// record's name under its lock or seek their own records; a reader walks the ID, SEQ or NAME order from
// the top or back from the bottom, checking each walk as it goes (no record twice, no key back from the
// one before, none missed that was committed when it began and kept its key), and seeks; a lock holder keeps an index file's
// update lock past every writer's patience; a builder gives the structural CDX a tag NAME2 beside them all
// (on NAME in even rounds, on UPPER(NAME) in odd ones, so that the writers follow a tag given again with
// another key), then, once every writer has the table open, makes NAME3.NTX on NAME, a file none of
// the others opens, and then gives NAME2 again and again on the round's key until the round ends, while
// the reader walks it too. One writer is killed at a seeded moment of each round, the others write a last
// record once it is killed and close cleanly. After each round every record a writer
// was told was committed is in the table once, as written; every order walks as the table sorted by its
// key, NAME2 too; the next open rebuilds nothing and leaves no scratch file; NAME3.NTX, opened then,
// walks as the table sorted by NAME. Each seed is a test of its own, so that
// ctest -j spreads the campaign.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "crash_harness.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"
#include "tests/platform/xbase/indexes/index_test_util.h"
#include "tests/platform/xbase/tables/table_test_util.h"

using namespace kv::xbase;
namespace crash = kvtest::crash;

namespace {

using TClock = std::chrono::steady_clock;
constexpr int kWriters = 4;
constexpr int kRoundsPerSeed = 5;
constexpr auto kRoundLength = std::chrono::milliseconds(2800);

void Open(TWorkAreas& areas, const std::string& dir) { kvidx::UseCampaignShared(areas, dir); }
// The same for a user beside the lock holder, who tries again after a lock held past the patience.
void OpenBesideOthers(TWorkAreas& areas, const std::string& dir) {
  for (int tries = 0;; ++tries) {
    try {
      Open(areas, dir);
      return;
    } catch (const KvError& e) {
      areas.CloseAll();
      if (e.genCode != EG_LOCK || tries == 5) throw;
    }
  }
}

// T.DBF: ID N(10), W N(2), NAME C(12), NOTE M; structural tags ID and NAME, SEQ.NTX on ID.
void MakeTable(const std::string& dir) {
  DbCreate(dir + "/T.DBF", {{"ID", 'N', 10, 0}, {"W", 'N', 2, 0}, {"NAME", 'C', 12, 0}, {"NOTE", 'M', 10, 0}}, "DBFCDX");
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, false, false, "DBFCDX");
  TWorkArea& wa = *areas.Current();
  for (int i = 1; i <= 100; ++i) {
    wa.AppendBlank();
    wa.FieldPutByName("ID", Value::FieldNum(i, 10, 0));
    wa.FieldPutByName("NAME", Value::Char("N" + std::to_string(i * 7919 % 1000)));
  }
  kvidx::CreateCampaignOrders(wa, dir);
}

// What a child found wrong goes to its fault file; the check reads every one.
void Fault(const std::string& dir, const std::string& what) {
  std::ofstream(dir + "/FAULTS.txt", std::ios::app) << what << "\n";
}

// Appends the IDs of a committed run to the writer's acknowledgement file, one write of whole lines.
void Acknowledge(int fd, const std::vector<int64_t>& ids) {
  std::string lines;
  for (int64_t id : ids) lines += std::to_string(id) + "\n";
  if (!lines.empty() && ::write(fd, lines.data(), lines.size()) < 0) std::abort();
}

// gate: read once the round's victim is killed, before the writer's last record.
void Writer(const std::string& dir, int w, uint64_t seed, TClock::time_point until, int64_t firstSeq, int gate) {
  std::mt19937_64 rng(seed);
  int ack = ::open((dir + "/ACK" + std::to_string(w)).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  TWorkAreas areas;
  OpenBesideOthers(areas, dir);
  std::ofstream(dir + "/OPEN" + std::to_string(w)).put('o');  // the builder's NTX file waits for it
  TWorkArea& wa = *areas.Current();
  OrdSetFocus(wa, std::string("ID"));
  int64_t seq = firstSeq;
  std::vector<int64_t> done;  // committed and acknowledged, for the writer's own seeks
  while (TClock::now() < until) {
    const int kind = static_cast<int>(rng() % 10);
    try {
      if (kind < 7) {
        std::vector<int64_t> run;
        const int n = 1 + static_cast<int>(rng() % 30);
        for (int i = 0; i < n; ++i) {
          if (!wa.AppendBlank()) break;
          const int64_t id = (w + 1) * 100000000LL + ++seq;
          wa.FieldPutByName("ID", Value::FieldNum(static_cast<double>(id), 10, 0));
          wa.FieldPutByName("W", Value::FieldNum(w + 1, 2, 0));
          wa.FieldPutByName("NAME", Value::Char("A" + std::to_string(rng() % 5000)));
          if (rng() % 8 == 0) wa.FieldPutByName("NOTE", Value::Char("memo " + std::to_string(id)));
          run.push_back(id);
        }
        wa.Commit();
        Acknowledge(ack, run);
        done.insert(done.end(), run.begin(), run.end());
        wa.Unlock();
      } else if (kind < 9) {
        wa.GoTo(1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(wa.LastRec())));
        if (wa.RLock()) {
          wa.FieldPutByName("NAME", Value::Char("E" + std::to_string(rng() % 5000)));
          wa.Commit();
          wa.Unlock();
        }
      } else if (!done.empty()) {
        const int64_t id = done[rng() % done.size()];
        if (!wa.Seek(Value::Num(static_cast<double>(id), 0)) || wa.FieldGetByName("ID").Num() != static_cast<double>(id))
          Fault(dir, "writer " + std::to_string(w) + " did not find its record " + std::to_string(id));
      }
    } catch (const KvError&) {
      // A lock held past the patience: the writer goes on, as a user would after the message.
      try {
        wa.Unlock();
      } catch (const KvError&) {
      }
    }
  }
  // A last committed record, so that a mark the killed writer left is mended by a live writer: it waits
  // for the kill, however late a loaded machine sends it.
  char killed;
  if (::read(gate, &killed, 1) != 1) std::abort();
  for (;;) {
    try {
      wa.Commit();
      if (wa.AppendBlank()) {
        const int64_t id = (w + 1) * 100000000LL + ++seq;
        wa.FieldPutByName("ID", Value::FieldNum(static_cast<double>(id), 10, 0));
        wa.FieldPutByName("W", Value::FieldNum(w + 1, 2, 0));
        wa.Commit();
        Acknowledge(ack, {id});
      }
      wa.Unlock();
      break;
    } catch (const KvError&) {
    }
  }
  areas.CloseAll();
}

// A record as a walk met it.
struct TMet {
  uint32_t recno;
  int64_t id;
  std::string name;
};

// What tells a key not yet placed from one the walk went past: where the missed record's key lies
// among the steps (the records met just before and after it in the walk's direction, and at which step),
// whether a seek of the order finds the record right after the walk, and the order's key count beside
// the table's records (then and when the walk began).
std::string MissAccount(TWorkArea& wa, bool byName, bool back, const std::vector<TMet>& steps, uint32_t r, int64_t id,
                        const std::string& name, int64_t lastBefore) {
  const std::string order = OrdName(wa);
  auto keyText = [&](const TMet& m) { return byName ? '"' + m.name + '"' : std::to_string(m.id); };
  auto below = [&](const TMet& m) {  // met before the missed record's place in the walk's direction
    const bool less = byName ? m.name < name || (m.name == name && m.recno < r) : m.id < id;
    return back ? !less : less;
  };
  std::ostringstream out;
  out << ": its key " << (byName ? '"' + name + '"' : std::to_string(id)) << ";";
  size_t i = 0;
  while (i < steps.size() && below(steps[i])) ++i;
  if (i > 0) out << " step " << i - 1 << " met record " << steps[i - 1].recno << " at " << keyText(steps[i - 1]) << ",";
  if (i < steps.size()) out << " step " << i << " met record " << steps[i].recno << " at " << keyText(steps[i]) << ",";
  size_t equal = 0;
  for (const TMet& m : steps) equal += byName ? m.name == name : m.id == id;
  out << " " << equal << " of its key met in " << steps.size() << " steps;";
  bool found = false;
  if (byName ? wa.Seek(Value::Char(name)) : wa.Seek(Value::Num(static_cast<double>(id), 0)))
    for (; !wa.Eof() && (byName ? wa.FieldGetByName("NAME").Str() == name : true); wa.Skip(1)) {
      if (static_cast<uint32_t>(wa.RecNo()) == r) found = true;
      if (found || !byName) break;
    }
  out << " a seek of " << order << " after the walk " << (found ? "finds it" : "does not find it") << ";";
  out << " keys " << OrdKeyCount(wa) << ", records " << wa.LastRec() << " (" << lastBefore << " when the walk began)";
  return out.str();
}

// Walks the ID (or SEQ) order, or the NAME order writers edit, from the top or back from the bottom:
// every record is met once at most, its key as the table holds it never back from the one met before in
// the walk's direction, and every record that had its ID when the walk began is met, but for one whose
// name a writer changed meanwhile in a NAME walk (its change came during the walk: met once or not at
// all); a seek finds such a record. A record a writer appends is in the orders only once its commit
// placed its keys: it is met once, at its key, or not at all.
void Reader(const std::string& dir, uint64_t seed, TClock::time_point until) {
  std::mt19937_64 rng(seed);
  TWorkAreas areas;
  OpenBesideOthers(areas, dir);
  TWorkArea& wa = *areas.Current();
  auto nameOf = [&] { return wa.FieldGetByName("NAME").Str(); };
  while (TClock::now() < until) {
    try {
      OrdSetFocus(wa, 0);
      std::map<uint32_t, int64_t> before;
      std::map<uint32_t, std::string> names;
      const int64_t last = wa.LastRec();
      for (int64_t r = 1; r <= last; ++r) {
        wa.GoTo(r);
        const auto id = static_cast<int64_t>(wa.FieldGetByName("ID").Num());
        if (id) before[static_cast<uint32_t>(r)] = id;
        names[static_cast<uint32_t>(r)] = nameOf();
      }
      const uint64_t pick = rng() % 4;
      const bool byName = pick >= 2;
      OrdSetFocus(wa, std::string(pick == 3 ? "NAME2" : pick == 2 ? "NAME" : pick ? "ID" : "SEQ"));
      if (OrdName(wa).empty()) continue;  // NAME2 not given yet in the first round
      const bool back = rng() % 3 == 0;
      const std::string walk = "walk of " + OrdName(wa) + (back ? " backward" : "");
      std::set<uint32_t> met;
      std::vector<TMet> steps;  // the walk as it went, for the account of a record it missed
      int64_t prev = back ? INT64_MAX : INT64_MIN;
      std::string prevName;
      auto visit = [&] {
        const auto r = static_cast<uint32_t>(wa.RecNo());
        const auto id = static_cast<int64_t>(wa.FieldGetByName("ID").Num());
        const std::string name = nameOf();
        steps.push_back({r, id, name});
        if (!met.insert(r).second) Fault(dir, walk + " met record " + std::to_string(r) + " twice");
        if (byName && met.size() > 1 && (back ? name > prevName : name < prevName))
          Fault(dir, walk + " stepped back from " + prevName + " to " + name + " (record " + std::to_string(r) + ")");
        if (!byName && (back ? id > prev : id < prev))
          Fault(dir, walk + " stepped back from " + std::to_string(prev) + " to " + std::to_string(id) + " (record " + std::to_string(r) + ")");
        prev = id;
        prevName = name;
      };
      if (back)
        for (wa.GoBottom(); !wa.Bof(); wa.Skip(-1)) visit();
      else
        for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) visit();
      for (auto [r, id] : before) {
        if (met.count(r)) continue;
        if (byName) {
          wa.GoTo(r);
          if (nameOf() != names[r]) continue;  // edited during the walk
        }
        Fault(dir, walk + " missed record " + std::to_string(r) + " (ID " + std::to_string(id) + ")" +
                       MissAccount(wa, byName, back, steps, r, id, names[r], last));
      }
      OrdSetFocus(wa, std::string("ID"));
      for (int i = 0; i < 20 && !before.empty(); ++i) {
        auto it = std::next(before.begin(), static_cast<long>(rng() % before.size()));
        if (!wa.Seek(Value::Num(static_cast<double>(it->second), 0)) || static_cast<uint32_t>(wa.RecNo()) != it->first)
          Fault(dir, "seek missed ID " + std::to_string(it->second));
      }
    } catch (const KvError&) {
      // a lock held past the patience
    }
  }
}

// Holds the update lock of one index file (as another program would) for longer than a writer waits.
void LockHolder(const std::string& dir, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::this_thread::sleep_for(std::chrono::milliseconds(100 + rng() % 300));
  const bool cdx = rng() % 2;
  int fd = ::open((dir + (cdx ? "/T.CDX" : "/SEQ.NTX")).c_str(), O_RDWR | O_CLOEXEC);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = cdx ? 0x7FFFFFFE : 1000000000;
  fl.l_len = 1;
  while (::fcntl(fd, F_OFD_SETLK, &fl) != 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  std::this_thread::sleep_for(std::chrono::milliseconds(2300));
  ::close(fd);
}

std::string TagKey(int round) { return round % 2 ? "UPPER(NAME)" : "NAME"; }

// INDEX ON the round's key TAG NAME2 into T.CDX while the others work, tried again after a lock held
// past the patience; then INDEX ON NAME TO NAME3, an NTX file none of the others opens, once every
// writer has the table open (one that opened the table after the file was made and never opened the
// file leaves it behind the table, as a user who leaves an index closed does): when a writer was not
// open before the round's end, there is no NAME3 this round. Then NAME2 again on the same key, over and
// over until the round's end (a tag given again over its own pages beside readers and writers).
void Builder(const std::string& dir, int round, TClock::time_point until) {
  TWorkAreas areas;
  OpenBesideOthers(areas, dir);
  TIndexCreate c;
  c.bag = dir + "/T.CDX";
  c.tag = "NAME2";
  c.key = TagKey(round);
  c.format = IndexFormat::Cdx;
  TIndexCreate n;
  n.bag = dir + "/NAME3.NTX";
  n.key = "NAME";
  n.format = IndexFormat::Ntx;
  std::filesystem::remove(n.bag);
  auto allOpen = [&] {
    for (int w = 0; w < kWriters; ++w)
      if (!std::filesystem::exists(dir + "/OPEN" + std::to_string(w))) return false;
    return true;
  };
  std::vector<const TIndexCreate*> specs{&c};
  while (!allOpen() && TClock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (allOpen()) specs.push_back(&n);
  auto give = [&](const TIndexCreate& spec) {
    for (int tries = 0;; ++tries) {
      try {
        OrdCreate(*areas.Current(), spec);
        break;
      } catch (const KvError& e) {
        if (e.genCode != EG_LOCK || tries == 5) throw;
      }
    }
  };
  for (const TIndexCreate* spec : specs) give(*spec);
  while (TClock::now() < until) give(c);
  areas.CloseAll();
}

pid_t Spawn(const std::function<void()>& body) {
  return crash::ForkOperation(body);
}

// The table as it is: for each record its ID and writer; every order walked against a fresh sort.
void CheckRound(const std::string& dir, int round) {
  SCOPED_TRACE("round " + std::to_string(round));
  if (std::filesystem::exists(dir + "/FAULTS.txt")) {
    ADD_FAILURE() << kvtest::ReadFile(dir + "/FAULTS.txt");
    std::filesystem::remove(dir + "/FAULTS.txt");
  }
  std::vector<std::string> rebuilt;
  SetIndexRebuildNotice([&](const std::string& f) { rebuilt.push_back(f); });
  {
    TWorkAreas areas;
    Open(areas, dir);
    TWorkArea& wa = *areas.Current();
    EXPECT_TRUE(rebuilt.empty()) << "the next open rebuilt " << rebuilt.front();
    std::map<int64_t, uint32_t> ids;
    std::vector<std::pair<int64_t, uint32_t>> byId;
    std::vector<std::pair<std::string, uint32_t>> byName, byTag;
    int cutShort = 0;
    for (int64_t r = 1; r <= wa.LastRec(); ++r) {
      wa.GoTo(r);
      const auto id = static_cast<int64_t>(wa.FieldGetByName("ID").Num());
      // An appended record with an ID but no writer is the one the killed writer was writing: a write
      // that crosses a page of the file can be stopped between the pages, leaving the start of the
      // record (the ID, perhaps only its first digits) and the rest blank. It is nobody's record, and
      // there is at most one; an acknowledged ID it held is then missing below.
      if (r > 100 && id && wa.FieldBlank(wa.FieldPos("W"))) {
        EXPECT_EQ(++cutShort, 1) << "record " << r << " of ID " << id << " has no writer, as only the killed writer's last write may leave a record";
      } else {
        if (id && !ids.emplace(id, static_cast<uint32_t>(r)).second) ADD_FAILURE() << "ID " << id << " twice";
        if (id > 100 && wa.FieldGetByName("W").Num() != static_cast<double>(id / 100000000))
          ADD_FAILURE() << "record " << r << " of ID " << id << " lost its writer";
      }
      byId.push_back({id, static_cast<uint32_t>(r)});
      byName.push_back({wa.FieldGetByName("NAME").Str(), static_cast<uint32_t>(r)});
      byTag.push_back({round % 2 ? UPPER(byName.back().first) : byName.back().first, static_cast<uint32_t>(r)});
    }
    for (int w = 0; w < kWriters; ++w) {
      std::ifstream in(dir + "/ACK" + std::to_string(w));
      int64_t id;
      while (in >> id) EXPECT_TRUE(ids.count(id)) << "writer " << w << " was told ID " << id << " was committed";
    }
    std::sort(byId.begin(), byId.end());
    std::sort(byName.begin(), byName.end());
    std::sort(byTag.begin(), byTag.end());
    auto walk = [&](const char* tag) {
      OrdSetFocus(wa, std::string(tag));
      std::vector<uint32_t> v;
      for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) v.push_back(static_cast<uint32_t>(wa.RecNo()));
      EXPECT_EQ(OrdKeyCount(wa), wa.LastRec()) << tag;
      return v;
    };
    std::vector<uint32_t> want;
    for (auto& [k, r] : byId) want.push_back(r);
    EXPECT_EQ(walk("ID"), want);
    // NTX keeps equal keys in the order they came: the IDs of its walk are compared.
    std::vector<int64_t> seq, wantSeq;
    for (uint32_t r : walk("SEQ")) {
      wa.GoTo(r);
      seq.push_back(static_cast<int64_t>(wa.FieldGetByName("ID").Num()));
    }
    for (auto& [k, r] : byId) wantSeq.push_back(k);
    EXPECT_EQ(seq, wantSeq);
    want.clear();
    for (auto& [k, r] : byName) want.push_back(r);
    EXPECT_EQ(walk("NAME"), want);
    want.clear();
    for (auto& [k, r] : byTag) want.push_back(r);
    EXPECT_EQ(walk("NAME2"), want) << "on " << TagKey(round);
    // The NTX file made beside the writers, opened now, walks as the table sorted by NAME (equal names
    // in any order of their records).
    if (std::filesystem::exists(dir + "/NAME3.NTX")) {
      OrdListAdd(wa, dir + "/NAME3.NTX");
      std::vector<std::string> names, wantNames;
      for (uint32_t r : walk("NAME3")) {
        wa.GoTo(r);
        names.push_back(wa.FieldGetByName("NAME").Str());
      }
      for (auto& [k, r] : byName) wantNames.push_back(k);
      EXPECT_EQ(names, wantNames) << "NAME3.NTX";
    }
  }
  SetIndexRebuildNotice({});
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().rfind("_kvtmp_", 0), std::string::npos) << e.path();
}

class SharedSoak : public ::testing::TestWithParam<int> {};

TEST_P(SharedSoak, EveryCommittedRecordStaysAndEveryOrderStaysSorted) {
  kvtest::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir);
  std::mt19937_64 rng(static_cast<uint64_t>(GetParam()));
  for (int round = 0; round < kRoundsPerSeed && !HasFatalFailure(); ++round) {
    const auto start = TClock::now();
    const auto until = start + kRoundLength;
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    for (int w = 0; w < kWriters; ++w) std::filesystem::remove(dir + "/OPEN" + std::to_string(w));
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
      const uint64_t s = rng();
      const int64_t first = (round * 10 + 1) * 1000000LL;
      writers.push_back(Spawn([&, w, s, first] { Writer(dir, w, s, until, first, gate[0]); }));
    }
    const uint64_t rs = rng(), ls = rng();
    pid_t reader = Spawn([&] { Reader(dir, rs, until); });
    pid_t holder = Spawn([&] { LockHolder(dir, ls); });
    pid_t builder = Spawn([&] { Builder(dir, round, until); });
    const auto killAt = start + std::chrono::milliseconds(50 + rng() % 2000);
    const size_t victim = rng() % writers.size();
    std::this_thread::sleep_until(killAt);
    ::kill(writers[victim], SIGKILL);
    if (::write(gate[1], "gggg", kWriters) != kWriters) ADD_FAILURE() << "gate";
    for (size_t i = 0; i < writers.size(); ++i) {
      crash::TChildEnd end = crash::WaitChild(writers[i]);
      if (i != victim) {
        EXPECT_EQ(end.exitStatus, 0) << "writer " << i;
      }
    }
    EXPECT_EQ(crash::WaitChild(reader).exitStatus, 0);
    crash::WaitChild(holder);
    EXPECT_EQ(crash::WaitChild(builder).exitStatus, 0);
    ::close(gate[0]);
    ::close(gate[1]);
    CheckRound(dir, round);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SharedSoak, ::testing::Values(11, 23, 37, 41, 59, 73));

}  // namespace
