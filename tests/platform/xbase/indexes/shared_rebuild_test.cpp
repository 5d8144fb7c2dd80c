// Orders given again (INDEX ON into a tag name or an NTX file that exists) while other users walk and
// write them:
//   RebuildCampaign   three readers walk the tags NAME2, SQ2 and NI of a shared T.CDX, forward and
//                     backward, with and without a filter, while three writers append and edit and a
//                     fifth user gives the three tags again and again: no walk meets a record twice or
//                     misses one that was there when it began and kept its key, ORDKEYVAL never answers
//                     an empty key, and the orders end as the table sorted. The figures of each run go to
//                     the test's output; KV_REBUILD_SOAK_SECONDS lengthens a run by hand (a soak).
//   RebuiltBesideALock  a tag (or NTX file) given again while another user holds a record's lock for
//                     an edit: the new order holds that record, a walk meets it, ORDKEYVAL gives its key
//   WalkStoppedWhileRebuilt  a walk stopped between two steps while the order is given again (once, or
//                     several times, once with another key and back): it goes on from the key it
//                     stands on, meets every record it had not met and none twice
//   KeyValOfAnEditedRecord  ORDKEYVAL of the record a walk stands on after another user changed its key
//   RebuiltTagPages   a tag given again reuses the pages of the tag it replaces: the file does not grow
//                     with each rebuild, and every page is in a tree or on the free list
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "index_test_util.h"
#include "platform/xbase/cdx_store.h"
#include "platform/xbase/error.h"
#include "platform/xbase/index_file.h"
#include "platform/xbase/order_list.h"
#include "tests/platform/xbase/crash/crash_harness.h"

using namespace kv::xbase;

namespace {
namespace rebuilt {

namespace crash = kvtest::crash;
using TClock = std::chrono::steady_clock;

// What a child process found wrong goes to FAULTS.txt, one line each; the test reads them all.
void Fault(const std::string& dir, const std::string& what) { std::ofstream(dir + "/FAULTS.txt", std::ios::app) << what << "\n"; }

void ExpectNoFaults(const std::string& dir) {
  if (std::filesystem::exists(dir + "/FAULTS.txt")) ADD_FAILURE() << kvidx::ReadFile(dir + "/FAULTS.txt");
}

// The tags of the campaign: their key, direction, and whether the key follows NAME (which writers edit).
struct TTag {
  const char* name;
  const char* key;
  bool descend;
  bool byName;
};
constexpr TTag kTags[] = {{"NAME2", "NAME", false, true}, {"SQ2", "ID", false, false}, {"NI", "NAME + STR(ID, 10)", true, true}};

// The key of a tag as text that sorts as the order does (ascending).
std::string KeyText(const TTag& t, const std::string& name, int64_t id) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%10lld", static_cast<long long>(id));
  if (std::string(t.name) == "SQ2") return digits;
  if (std::string(t.name) == "NAME2") return name;
  return name + digits;
}

void Give(TWorkArea& wa, const std::string& dir, const TTag& t, const std::string& key = {}) {
  TIndexCreate c;
  c.bag = dir + "/T.CDX";
  c.tag = t.name;
  c.key = key.empty() ? t.key : key;
  c.descend = t.descend;
  c.format = IndexFormat::Cdx;
  OrdCreate(wa, c);
}

// Runs `step` again while another user holds an index file's lock past the patience.
void Patiently(const std::function<void()>& step) {
  for (int tries = 0;; ++tries) {
    try {
      step();
      return;
    } catch (const KvError& e) {
      if (e.genCode != EG_LOCK || tries == 20) throw;
    }
  }
}

// T.DBF: ID N(10), NAME C(12); `records` records; the three tags in the structural T.CDX.
void MakeTable(const std::string& dir, int records) {
  DbCreate(dir + "/T.DBF", {{"ID", 'N', 10, 0}, {"NAME", 'C', 12, 0}}, "DBFCDX");
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, false, false, "DBFCDX");
  TWorkArea& wa = *areas.Current();
  for (int i = 1; i <= records; ++i) {
    wa.AppendBlank();
    wa.FieldPutByName("ID", Value::FieldNum(i, 10, 0));
    wa.FieldPutByName("NAME", Value::Char("N" + std::to_string(i * 7919 % 1000)));
  }
  for (const TTag& t : kTags) Give(wa, dir, t);
}

void UseShared(TWorkAreas& areas, const std::string& dir) { areas.Use(dir + "/T.DBF", "T", true, true, false, "DBFCDX"); }

// ---- The campaign --------------------------------------------------------------------------------

std::chrono::milliseconds RunLength() {
  if (const char* s = std::getenv("KV_REBUILD_SOAK_SECONDS")) return std::chrono::milliseconds(std::atoll(s) * 1000);
  return std::chrono::milliseconds(2500);
}

// Appends runs of 1-10 records, and edits NAME of a record under its lock, holding the lock a moment as
// a user does, until `until`.
void Writer(const std::string& dir, int w, uint64_t seed, TClock::time_point until) {
  std::mt19937_64 rng(seed);
  TWorkAreas areas;
  UseShared(areas, dir);
  TWorkArea& wa = *areas.Current();
  int64_t id = (w + 1) * 10000000LL;
  while (TClock::now() < until) {
    try {
      if (rng() % 5 < 3) {
        const int n = 1 + static_cast<int>(rng() % 10);
        for (int i = 0; i < n && wa.AppendBlank(); ++i) {
          wa.FieldPutByName("ID", Value::FieldNum(static_cast<double>(++id), 10, 0));
          wa.FieldPutByName("NAME", Value::Char("A" + std::to_string(rng() % 5000)));
        }
        wa.Commit();
        wa.Unlock();
      } else {
        wa.GoTo(1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(wa.LastRec())));
        if (!wa.RLock()) continue;
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000));
        wa.FieldPutByName("NAME", Value::Char("E" + std::to_string(rng() % 5000)));
        wa.Commit();
        wa.Unlock();
      }
    } catch (const KvError&) {
      // An index lock held past the patience on a loaded machine: the change waits in the buffer for
      // the next commit, as it would for a user after the message.
      try {
        wa.Commit();
        wa.Unlock();
      } catch (const KvError&) {
      }
    }
  }
  wa.Commit();
  wa.Unlock();
  areas.CloseAll();
}

// Gives the three tags again, one after another, with their own keys, until `until`.
void Builder(const std::string& dir, TClock::time_point until) {
  TWorkAreas areas;
  UseShared(areas, dir);
  int builds = 0;
  for (size_t i = 0; TClock::now() < until; ++i) {
    Patiently([&] { Give(*areas.Current(), dir, kTags[i % 3]); });
    ++builds;
  }
  areas.CloseAll();
  std::ofstream(dir + "/BUILDS.txt") << builds;
}

// Walks the tag over and over until `until`: backward every other walk, under the filter MOD(ID, 3) <> 0
// every second pair. Each walk meets no record twice, keys in the order's direction, and every record
// that had its ID when the walk began (passing the filter) but for one whose NAME a writer changed
// meanwhile in a tag on NAME; ORDKEYVAL answers a key on every record met. Its figures go to
// STATS-<tag>.txt: walks, records missed, empty ORDKEYVAL.
void Reader(const std::string& dir, const TTag& t, TClock::time_point until) {
  TWorkAreas areas;
  UseShared(areas, dir);
  TWorkArea& wa = *areas.Current();
  int walks = 0, missed = 0, empty = 0;
  for (int round = 0; TClock::now() < until || round < 4; ++round) {
    const bool back = round % 2 == 1, filtered = round % 4 >= 2;
    const std::string what = std::string("walk of ") + t.name + (back ? " backward" : " forward") + (filtered ? " under a filter" : "");
    try {
      OrdSetFocus(wa, 0);
      wa.SetFilter("");
      std::map<uint32_t, std::string> before;  // record -> NAME, when the walk began
      for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) {
        const auto id = static_cast<int64_t>(wa.FieldGetByName("ID").Num());
        if (id != 0 && (!filtered || id % 3 != 0)) before[static_cast<uint32_t>(wa.RecNo())] = wa.FieldGetByName("NAME").Str();
      }
      if (filtered) wa.SetFilter("MOD(ID, 3) <> 0");
      OrdSetFocus(wa, std::string(t.name));
      std::set<uint32_t> met;
      std::string last;
      bool first = true;
      auto visit = [&] {
        const auto r = static_cast<uint32_t>(wa.RecNo());
        const std::string k = KeyText(t, wa.FieldGetByName("NAME").Str(), static_cast<int64_t>(wa.FieldGetByName("ID").Num()));
        if (!met.insert(r).second) Fault(dir, what + ": record " + std::to_string(r) + " met twice");
        const bool down = back != t.descend;
        if (!first && (down ? last < k : k < last)) Fault(dir, what + ": \"" + last + "\" then \"" + k + "\" (record " + std::to_string(r) + ")");
        if (OrdKeyVal(wa).IsNil()) {
          ++empty;
          Fault(dir, what + ": ORDKEYVAL() empty on record " + std::to_string(r));
        }
        last = k;
        first = false;
      };
      if (back)
        for (wa.GoBottom(); !wa.Bof(); wa.Skip(-1)) visit();
      else
        for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) visit();
      wa.SetFilter("");
      int here = 0;
      for (const auto& [r, name] : before) {
        if (met.count(r)) continue;
        if (t.byName) {
          wa.GoTo(r);
          if (wa.FieldGetByName("NAME").Str() != name) continue;  // edited during the walk
        }
        ++here;
        Fault(dir, what + ": missed record " + std::to_string(r));
      }
      missed += here;
      ++walks;
    } catch (const KvError&) {
      // an index lock held past the patience: the walk is given up
    }
  }
  wa.SetFilter("");
  std::ofstream(dir + "/STATS-" + t.name + ".txt") << walks << " " << missed << " " << empty;
}

// Every tag walks as the table sorted by its key (equal keys by record number, CDX), holding every record.
void ExpectSorted(TWorkArea& wa) {
  for (const TTag& t : kTags) {
    std::vector<std::pair<std::string, uint32_t>> want;
    for (int64_t r = 1; r <= wa.LastRec(); ++r) {
      wa.GoTo(r);
      want.push_back({KeyText(t, wa.FieldGetByName("NAME").Str(), static_cast<int64_t>(wa.FieldGetByName("ID").Num())),
                      static_cast<uint32_t>(r)});
    }
    std::sort(want.begin(), want.end());
    if (t.descend) std::reverse(want.begin(), want.end());
    std::vector<uint32_t> wantRecs;
    for (auto& p : want) wantRecs.push_back(p.second);
    OrdSetFocus(wa, std::string(t.name));
    EXPECT_EQ(kvidx::Walk(wa), wantRecs) << t.name;
    EXPECT_EQ(OrdKeyCount(wa), wa.LastRec()) << t.name;
  }
}

class RebuildCampaign : public ::testing::TestWithParam<int> {};

TEST_P(RebuildCampaign, WalksMissNoRecordWhileTheirTagsAreGivenAgain) {
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, 300);
  std::mt19937_64 rng(static_cast<uint64_t>(GetParam()));
  const auto until = TClock::now() + RunLength();
  std::vector<pid_t> kids;
  for (int w = 0; w < 3; ++w) {
    const uint64_t s = rng();
    kids.push_back(crash::ForkOperation([&, w, s] { Writer(dir, w, s, until); }));
  }
  for (const TTag& t : kTags) kids.push_back(crash::ForkOperation([&] { Reader(dir, t, until); }));
  kids.push_back(crash::ForkOperation([&] { Builder(dir, until); }));
  for (pid_t p : kids) EXPECT_EQ(crash::WaitChild(p).exitStatus, 0);
  int walks = 0, missed = 0, empty = 0;
  for (const TTag& t : kTags) {
    std::istringstream in(kvidx::ReadFile(dir + "/STATS-" + std::string(t.name) + ".txt"));
    int w = 0, m = 0, e = 0;
    in >> w >> m >> e;
    walks += w;
    missed += m;
    empty += e;
  }
  const std::string builds = kvidx::ReadFile(dir + "/BUILDS.txt");
  std::cout << "[ figures  ] seed " << GetParam() << ": " << walks << " walks beside " << builds << " rebuilds: " << missed
            << " records missed, " << empty << " empty ORDKEYVAL\n";
  ExpectNoFaults(dir);
  EXPECT_GE(walks, 6) << "too few walks to tell";
  std::vector<std::string> relaid;
  SetIndexRebuildNotice([&](const std::string& f) { relaid.push_back(f); });
  TWorkAreas areas;
  UseShared(areas, dir);
  SetIndexRebuildNotice({});
  EXPECT_TRUE(relaid.empty()) << "the next open laid " << relaid.front() << " out again";
  ExpectSorted(*areas.Current());
}

INSTANTIATE_TEST_SUITE_P(Seeds, RebuildCampaign, ::testing::Values(5, 17));


// ---- One order given again beside a stopped walk ------------------------------------------------------

// Where the order lies: the tag NAME2 (on NAME) of the structural T.CDX, or NAME2.NTX.
std::string Driver(IndexFormat f) { return kvidx::Driver(f); }

// T.DBF: ID N(10), NAME C(12) holding `names(i)` for records 1..n, with NAME2 on `key`.
void MakeNamed(const std::string& dir, IndexFormat f, int n, const std::function<std::string(int)>& names,
               const std::string& key = "NAME") {
  DbCreate(dir + "/T.DBF", {{"ID", 'N', 10, 0}, {"NAME", 'C', 12, 0}}, Driver(f));
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, false, false, Driver(f));
  TWorkArea& wa = *areas.Current();
  for (int i = 1; i <= n; ++i) {
    wa.AppendBlank();
    wa.FieldPutByName("ID", Value::FieldNum(i, 10, 0));
    wa.FieldPutByName("NAME", Value::Char(names(i)));
  }
  TIndexCreate c;
  c.bag = f == IndexFormat::Cdx ? dir + "/T.CDX" : dir + "/NAME2.NTX";
  c.tag = "NAME2";
  c.key = key;
  c.format = f;
  OrdCreate(wa, c);
}
std::string Scattered(int i) { return "N" + std::to_string(100000 + i * 7919 % 1000); }

// Opens T.DBF shared with NAME2 in control.
TWorkArea& UseNamed(TWorkAreas& areas, const std::string& dir, IndexFormat f) {
  areas.Use(dir + "/T.DBF", "T", true, true, false, Driver(f));
  TWorkArea& wa = *areas.Current();
  if (f == IndexFormat::Ntx) OrdListAdd(wa, dir + "/NAME2.NTX");
  OrdSetFocus(wa, std::string("NAME2"));
  return wa;
}

// Another user, in a process of its own forked before this one opens anything (so that the two share no
// open file): each Do() runs one command there, opening the table for it, and waits for its end.
//   give KEY       INDEX ON KEY TAG NAME2 (or TO NAME2.NTX)
//   edit R NAME    NAME of record R changed under its lock
//   append NAME    a record appended with NAME; then seeks "EDITED", which must be found
class TOther {
 public:
  TOther(const std::string& dir, IndexFormat f)
      : dir_(dir), actor_([dir, f](const auto& next) {
          for (;;) {
            next();
            std::istringstream in(kvidx::ReadFile(dir + "/CMD.txt"));
            std::string what, arg;
            in >> what;
            if (what == "quit") return;
            try {
              TWorkAreas areas;
              areas.Use(dir + "/T.DBF", "T", true, true, false, Driver(f));
              TWorkArea& wa = *areas.Current();
              if (f == IndexFormat::Ntx && what != "give") OrdListAdd(wa, dir + "/NAME2.NTX");
              if (what == "give") {
                in >> arg;
                TIndexCreate c;
                c.bag = f == IndexFormat::Cdx ? dir + "/T.CDX" : dir + "/NAME2.NTX";
                c.tag = "NAME2";
                c.key = arg;
                c.format = f;
                Patiently([&] { OrdCreate(wa, c); });
              } else if (what == "edit") {
                int64_t r = 0;
                in >> r >> arg;
                wa.GoTo(r);
                if (!wa.RLock()) throw std::runtime_error("lock refused");
                wa.FieldPutByName("NAME", Value::Char(arg));
                wa.Commit();
                wa.Unlock();
              } else if (what == "append") {
                in >> arg;
                kvidx::AppendNamed(wa, arg);
                OrdSetFocus(wa, std::string("NAME2"));
                if (!wa.Seek(Value::Char("EDITED"))) throw std::runtime_error("the edit is not in the order");
              }
              areas.CloseAll();
            } catch (const std::exception& e) {
              kvidx::WriteFile(dir + "/ERROR.txt", what + ": " + e.what());
            }
          }
        }) {
    actor_.Ready();
  }
  ~TOther() {
    kvidx::WriteFile(dir_ + "/CMD.txt", "quit");
    actor_.Go();
    actor_.Finish();
  }
  void Do(const std::string& cmd) {
    kvidx::WriteFile(dir_ + "/CMD.txt", cmd);
    actor_.Go();
    actor_.Ready();
    if (std::filesystem::exists(dir_ + "/ERROR.txt")) {
      ADD_FAILURE() << kvidx::ReadFile(dir_ + "/ERROR.txt");
      std::filesystem::remove(dir_ + "/ERROR.txt");
    }
  }

 private:
  std::string dir_;
  crash::TActor actor_;
};

std::string FormatName(IndexFormat f) { return f == IndexFormat::Cdx ? "Cdx" : "Ntx"; }

// A record another user holds locked for an edit while the order is given again: the new order holds
// it, so that the walk under way meets it, ORDKEYVAL gives its key and a seek finds it; once the edit is
// committed, a seek finds it at its new key. A user that opens the table and the order after the rebuild
// and appends a record is met by the first user's seek too: both work on the file the rebuild left.
class RebuiltBesideALock : public ::testing::TestWithParam<IndexFormat> {};

TEST_P(RebuiltBesideALock, TheNewOrderHoldsTheLockedRecord) {
  const IndexFormat f = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeNamed(dir, f, 300, Scattered);
  crash::TActor holder([&](const auto& next) {
    TWorkAreas areas;
    TWorkArea& wa = UseNamed(areas, dir, f);
    next();
    wa.GoTo(std::stoll(kvidx::ReadFile(dir + "/LOCK.txt")));
    if (!wa.RLock()) throw std::runtime_error("lock");
    next();
    wa.FieldPutByName("NAME", Value::Char("EDITED"));
    wa.Commit();
    wa.Unlock();
    next();
    areas.CloseAll();
  });
  holder.Ready();
  TOther other(dir, f);
  TWorkAreas areas;
  TWorkArea& wa = UseNamed(areas, dir, f);
  std::set<uint32_t> met;
  wa.GoTop();
  for (int i = 0; i < 100; ++i, wa.Skip(1)) met.insert(static_cast<uint32_t>(wa.RecNo()));
  const uint32_t here = static_cast<uint32_t>(wa.RecNo());  // the walk stands here, not met yet
  // The record the other user locks lies ahead of the walk: the last of the order.
  const int64_t at = wa.RecNo();
  wa.GoBottom();
  const auto locked = static_cast<uint32_t>(wa.RecNo());
  wa.GoTo(at);
  ASSERT_FALSE(met.count(locked));
  kvidx::WriteFile(dir + "/LOCK.txt", std::to_string(locked));
  holder.Go();  // locked
  holder.Ready();
  other.Do("give NAME");
  ASSERT_EQ(static_cast<uint32_t>(wa.RecNo()), here);
  for (; !wa.Eof(); wa.Skip(1)) {
    EXPECT_TRUE(met.insert(static_cast<uint32_t>(wa.RecNo())).second) << "record " << wa.RecNo() << " met twice";
    EXPECT_FALSE(OrdKeyVal(wa).IsNil()) << "ORDKEYVAL() of record " << wa.RecNo();
  }
  EXPECT_EQ(met.size(), 300u);
  EXPECT_TRUE(met.count(locked)) << "the walk missed the locked record " << locked;
  wa.GoTo(locked);
  const Value name = wa.FieldGetByName("NAME");
  EXPECT_EQ(OrdKeyVal(wa).Str(), name.Str()) << "ORDKEYVAL() of the locked record";
  ASSERT_TRUE(wa.Seek(name));
  EXPECT_EQ(static_cast<uint32_t>(wa.RecNo()), locked);
  holder.Go();  // the edit committed
  holder.Ready();
  ASSERT_TRUE(wa.Seek(Value::Char("EDITED")));
  EXPECT_EQ(static_cast<uint32_t>(wa.RecNo()), locked);
  other.Do("append NEWCOMER");  // a user who opens the order after the rebuild
  ASSERT_TRUE(wa.Seek(Value::Char("NEWCOMER"))) << "the record a later user appended";
  EXPECT_EQ(wa.RecNo(), 301);
  holder.Go();
  EXPECT_EQ(holder.Finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, RebuiltBesideALock, ::testing::Values(IndexFormat::Cdx, IndexFormat::Ntx),
                         [](const auto& i) { return FormatName(i.param); });

// A walk stopped between two steps while another user gives its order again, `times` times (with
// `detour`, the middle time on UPPER(NAME), the last on NAME again; with `other`, the last time on
// UPPER(NAME), which orders the names as NAME does): it goes on from the key it stands on and meets every
// record of the table once. With `edit`, a record it met is then given a name ahead of the walk, which the
// walk passes over.
struct TStopped {
  IndexFormat f;
  bool back;
  int times;
  bool detour, other, edit;
};

void PrintTo(const TStopped& c, std::ostream* os) {
  *os << FormatName(c.f) << (c.back ? " backward " : " forward ") << c.times << " times" << (c.detour ? ", once on another key" : "")
      << (c.other ? ", on another key" : "") << (c.edit ? ", a met record edited" : "");
}

class WalkStoppedWhileRebuilt : public ::testing::TestWithParam<TStopped> {};

TEST_P(WalkStoppedWhileRebuilt, GoesOnFromItsKeyAndMeetsEveryRecordOnce) {
  const TStopped& c = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeNamed(dir, c.f, 400, Scattered);
  TOther other(dir, c.f);
  TWorkAreas areas;
  TWorkArea& wa = UseNamed(areas, dir, c.f);
  std::set<uint32_t> met;
  std::string last;
  auto visit = [&] {
    const std::string k = wa.FieldGetByName("NAME").Str();
    EXPECT_TRUE(met.insert(static_cast<uint32_t>(wa.RecNo())).second) << "record " << wa.RecNo() << " met twice";
    if (!last.empty()) {
      EXPECT_FALSE(c.back ? last < k : k < last) << last << " then " << k;
    }
    EXPECT_EQ(OrdKeyVal(wa).Str(), k) << "ORDKEYVAL() of record " << wa.RecNo();
    last = k;
  };
  if (c.back) wa.GoBottom();
  else wa.GoTop();
  for (int i = 0; i < 150; ++i, wa.Skip(c.back ? -1 : 1)) visit();
  for (int t = 0; t < c.times; ++t)
    other.Do((c.detour && t == c.times / 2) || (c.other && t + 1 == c.times) ? "give UPPER(NAME)" : "give NAME");
  if (c.edit) {
    // A record met first: its new name lies past every name, in the walk's direction.
    other.Do("edit " + std::to_string(*met.begin()) + (c.back ? " A" : " Z"));
    // The walk stands on its record, as read before the edit; the next step meets what follows.
  }
  for (; !(c.back ? wa.Bof() : wa.Eof()); wa.Skip(c.back ? -1 : 1)) visit();
  EXPECT_EQ(met.size(), 400u);
}

std::vector<TStopped> AllStopped() {
  std::vector<TStopped> v;
  for (IndexFormat f : {IndexFormat::Cdx, IndexFormat::Ntx})
    for (bool back : {false, true}) {
      v.push_back({f, back, 1, false, false, false});
      v.push_back({f, back, 3, false, false, false});
      v.push_back({f, back, 3, true, false, false});
      v.push_back({f, back, 1, false, true, true});
    }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkStoppedWhileRebuilt, ::testing::ValuesIn(AllStopped()), [](const auto& i) {
  return FormatName(i.param.f) + (i.param.back ? "Backward" : "Forward") + std::to_string(i.param.times) + "Times" +
         (i.param.detour ? "OnceOnAnotherKey" : "") + (i.param.other ? "OnAnotherKeyAMetRecordEdited" : "");
});

// The tag given again on another key while a user has it open: the user's next walk and seek follow the
// new key (records named in lower case, the new key UPPER(NAME)).
class RebuiltOnAnotherKey : public ::testing::TestWithParam<IndexFormat> {};

TEST_P(RebuiltOnAnotherKey, TheOpenUserFollowsTheNewKey) {
  const IndexFormat f = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  // Lower-case names whose order changes under UPPER(): "b..." sorts before "C..." only as typed.
  auto name = [](int i) { return std::string(1, static_cast<char>(i % 2 ? 'a' + i % 26 : 'A' + i % 26)) + std::to_string(1000 + i); };
  MakeNamed(dir, f, 120, name);
  TOther other(dir, f);
  TWorkAreas areas;
  TWorkArea& wa = UseNamed(areas, dir, f);
  kvidx::Walk(wa);
  ASSERT_TRUE(wa.Seek(Value::Char(name(7))));
  for (int t = 0; t < 2; ++t) other.Do("give UPPER(NAME)");
  std::vector<std::pair<std::string, uint32_t>> want;
  for (int i = 1; i <= 120; ++i) {
    std::string u = name(i);
    for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    u.resize(12, ' ');
    want.push_back({u, static_cast<uint32_t>(i)});
  }
  std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<uint32_t> wantRecs;
  for (auto& p : want) wantRecs.push_back(p.second);
  EXPECT_EQ(kvidx::Walk(wa), wantRecs);
  ASSERT_TRUE(wa.Seek(Value::Char("A1026")));
  EXPECT_EQ(wa.RecNo(), 26);
  EXPECT_EQ(OrdKeyVal(wa).Str(), "A1026       ");
}

INSTANTIATE_TEST_SUITE_P(Formats, RebuiltOnAnotherKey, ::testing::Values(IndexFormat::Cdx, IndexFormat::Ntx),
                         [](const auto& i) { return FormatName(i.param); });

// ORDKEYVAL of the record a walk stands on, after another user changed the record's key: the key the
// order holds for the record, never an empty one.
class KeyValOfAnEditedRecord : public ::testing::TestWithParam<IndexFormat> {};

TEST_P(KeyValOfAnEditedRecord, IsTheKeyTheOrderHolds) {
  const IndexFormat f = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeNamed(dir, f, 60, Scattered);
  TOther other(dir, f);
  TWorkAreas areas;
  TWorkArea& wa = UseNamed(areas, dir, f);
  wa.GoTop();
  for (int i = 0; i < 20; ++i) wa.Skip(1);
  const int64_t r = wa.RecNo();
  other.Do("edit " + std::to_string(r) + " CHANGED");
  ASSERT_EQ(wa.RecNo(), r);
  EXPECT_EQ(OrdKeyVal(wa).Str(), "CHANGED     ");
}

INSTANTIATE_TEST_SUITE_P(Formats, KeyValOfAnEditedRecord, ::testing::Values(IndexFormat::Cdx, IndexFormat::Ntx),
                         [](const auto& i) { return FormatName(i.param); });

// ---- The pages of a tag given again ---------------------------------------------------------------

using kvidx::U16;
using kvidx::U32;
uint32_t U32BE(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8 | static_cast<uint8_t>(b[at + 3]);
}

// Every 512-byte page of a CDX file: in a header (the directory's or a tag's), a tree, or on the free
// list, and in one of them only. Answers what is wrong, "" when nothing is; `free` gets the free pages.
std::string AccountPages(const std::string& b, size_t* free = nullptr) {
  std::map<uint64_t, std::string> owner;
  std::string wrong;
  auto own = [&](uint64_t p, const std::string& who) {
    if (p % 512 != 0 || p + 512 > b.size()) {
      wrong += who + " names page " + std::to_string(p) + " outside the file; ";
      return false;
    }
    auto [it, fresh] = owner.emplace(p, who);
    if (!fresh) wrong += "page " + std::to_string(p) + " is " + it->second + "'s and " + who + "'s; ";
    return fresh;
  };
  // A tree's pages, from its root down (the leaves are not read).
  auto tree = [&](uint64_t root, size_t kl, const std::string& who) {
    std::vector<uint64_t> todo{root};
    while (!todo.empty() && wrong.empty()) {
      const uint64_t p = todo.back();
      todo.pop_back();
      if (!own(p, who)) break;
      if (U16(b, p) & 2) continue;  // a leaf
      for (uint32_t i = 0, n = U16(b, p + 2); i < n; ++i) todo.push_back(U32BE(b, p + 12 + i * (kl + 8) + kl + 4));
    }
  };
  own(0, "the directory header");
  own(512, "the directory header");
  tree(U32(b, 0), 10, "the directory");
  // The tag headers, from the directory's leaves (read through the store).
  kvidx::TempDir tmp;
  kvidx::WriteFile(tmp / "C.CDX", b);
  TIndexFile file(tmp / "C.CDX", IndexFormat::Cdx, true, true);
  std::unique_ptr<TOrderStore> dir = OpenCdxStore(file, 0, ' ');
  TCursor c;
  for (bool ok = dir->First(c); ok; ok = dir->Next(c)) {
    const uint64_t at = dir->Recno(c);
    const std::string who = "tag " + dir->Key(c);
    own(at, who + "'s header");
    own(at + 512, who + "'s header");
    tree(U32(b, at), U16(b, at + 12), who);
  }
  size_t n = 0;
  for (uint64_t p = U32(b, 4); p != 0 && wrong.empty(); p = U32(b, p)) {
    if (!own(p, "the free list")) break;
    ++n;
  }
  if (free) *free = n;
  for (uint64_t p = 0; p + 512 <= b.size() && wrong.empty(); p += 512)
    if (!owner.count(p)) wrong += "page " + std::to_string(p) + " is in no tree and not free; ";
  return wrong;
}

struct TPagesCase {
  const char* name;
  bool shared;
};

void PrintTo(const TPagesCase& c, std::ostream* os) { *os << c.name; }

class RebuiltTagPages : public ::testing::TestWithParam<TPagesCase> {};

// NAME2 given again 40 times: the file stays the size it had after the first time. Given on a longer key
// it grows by what the longer keys take, given on its own key again it takes no more room, and the pages
// it left are on the free list; every page stays accounted for, and the orders walk as the table sorted.
TEST_P(RebuiltTagPages, AreReusedByTheTagThatReplacesIt) {
  const bool shared = GetParam().shared;
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, 3000);
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, shared, false, "DBFCDX");
  auto size = [&] {
    areas.CloseAll();
    const auto s = std::filesystem::file_size(dir + "/T.CDX");
    areas.Use(dir + "/T.DBF", "T", true, shared, false, "DBFCDX");
    return s;
  };
  Give(*areas.Current(), dir, kTags[0]);
  const auto once = size();
  EXPECT_EQ(AccountPages(kvidx::ReadFile(dir + "/T.CDX")), "");
  for (int i = 0; i < 40; ++i) Give(*areas.Current(), dir, kTags[i % 3]);
  const auto forty = size();
  EXPECT_LE(forty, once) << "40 rebuilds took the file from " << once << " to " << forty << " bytes";
  EXPECT_EQ(AccountPages(kvidx::ReadFile(dir + "/T.CDX")), "");
  Give(*areas.Current(), dir, kTags[0], "NAME + NAME");
  const auto longer = size();
  Give(*areas.Current(), dir, kTags[0]);
  const auto back = size();
  size_t free = 0;
  EXPECT_EQ(AccountPages(kvidx::ReadFile(dir + "/T.CDX"), &free), "");
  EXPECT_GT(longer, once);
  EXPECT_EQ(back, longer) << "the tag given on its own key again took room of its own";
  EXPECT_GT(free, 0u) << "the longer tag's pages are not on the free list";
  std::vector<std::string> relaid;
  SetIndexRebuildNotice([&](const std::string& f) { relaid.push_back(f); });
  areas.CloseAll();
  UseShared(areas, dir);
  SetIndexRebuildNotice({});
  EXPECT_TRUE(relaid.empty()) << "the next open laid " << relaid.front() << " out again";
  ExpectSorted(*areas.Current());
}

// A tag whose tree is damaged, given again to mend it: a page of its tree that is also a page of another
// tag (a pointer another program wrote wrong: here to another tag's leaf) is never laid over. The new tag is laid out on pages of its
// own and every tag walks as the table sorted.
TEST(RebuiltDamagedTag, LaysNoPageOfAnotherTagOver) {
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, 3000);
  std::string b = kvidx::ReadFile(dir + "/T.CDX");
  uint64_t name2 = 0, sq2 = 0;
  {
    TIndexFile file(dir + "/T.CDX", IndexFormat::Cdx, true, true);
    std::unique_ptr<TOrderStore> tags = OpenCdxStore(file, 0, ' ');
    TCursor c;
    for (bool ok = tags->First(c); ok; ok = tags->Next(c)) {
      if (tags->Key(c) == "NAME2     ") name2 = tags->Recno(c);
      if (tags->Key(c) == "SQ2       ") sq2 = tags->Recno(c);
    }
  }
  ASSERT_TRUE(name2 && sq2);
  const uint64_t root = U32(b, name2);
  ASSERT_EQ(U16(b, root) & 2, 0u) << "NAME2's root is an interior page";
  // NAME2's root's first child becomes SQ2's first leaf (child pointers big-endian, after the key and
  // the record number).
  auto firstChild = [&](uint64_t page, uint64_t header) { return U32BE(b, page + 12 + U16(b, header + 12) + 4); };
  uint64_t other = U32(b, sq2);
  while (!(U16(b, other) & 2)) other = firstChild(other, sq2);
  const size_t at = root + 12 + U16(b, name2 + 12) + 4;
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(other >> (24 - 8 * i));
  kvidx::WriteFile(dir + "/T.CDX", b);
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    TWorkAreas areas;
    areas.Use(dir + "/T.DBF", "T", true, shared, false, "DBFCDX");
    ASSERT_NO_THROW(Give(*areas.Current(), dir, kTags[0]));
    ExpectSorted(*areas.Current());
  }
}

INSTANTIATE_TEST_SUITE_P(Uses, RebuiltTagPages, ::testing::Values(TPagesCase{"Exclusive", false}, TPagesCase{"Shared", true}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace rebuilt
}  // namespace
