// Walks through an order of a table in shared use while other users append (each append committed and
// unlocked): a walk, forward or backward, never meets a key out of order nor a record twice, and meets
// every record committed before it began once; a record committed during the walk is met once or not at
// all. The same for SKIP under a filter and for positions (ordKeyNo) taken on the way.
//   Appenders*        the first trial of the fault: appenders a few milliseconds apart beside a reader
//                     walking NAME forward, SEQ forward and SEQ backward, each appender walking its own
//                     short walks now and then
//   WalkStoppedWhile  the walker stopped between two steps while another user changes the order around
//                     the entry it stands on, for each change that can move its place
//   WalkBesideKeyEdits  the walker stopped while another user edits records' keys across its place
//   IndexOnBesideAHeldAppend  an order created while another user holds a record it appended
//   WalkFromMemory    the walker's steps beside another user holding the index's lock, and after
//                     that user's change
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "index_test_util.h"
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/cdx_store.h"
#include "platform/xbase/error.h"
#include "platform/xbase/index_file.h"
#include "platform/xbase/ntx_store.h"
#include "platform/xbase/order_list.h"
#include "tests/platform/xbase/crash/crash_harness.h"

using namespace kv::xbase;
namespace crash = kvtest::crash;

namespace {

using kvidx::AppendNamed;
using kvidx::Driver;
using TClock = std::chrono::steady_clock;

// What a child process found wrong goes to FAULTS.txt, one line each; the test reads them all.
void Fault(const std::string& dir, const std::string& what) { std::ofstream(dir + "/FAULTS.txt", std::ios::app) << what << "\n"; }

void ExpectNoFaults(const std::string& dir) {
  if (std::filesystem::exists(dir + "/FAULTS.txt")) ADD_FAILURE() << kvidx::ReadFile(dir + "/FAULTS.txt");
}

// A key as the walk met it: the record's NAME as stored, or its ID.
struct TKey {
  std::string name;
  double id = 0;
  bool operator<(const TKey& o) const { return name.empty() ? id < o.id : name < o.name; }
  std::string Text() const { return name.empty() ? std::to_string(static_cast<int64_t>(id)) : '"' + name + '"'; }
};

TKey KeyOf(TWorkArea& wa, const std::string& field) {
  const Value v = wa.FieldGetByName(field);
  return field == "ID" ? TKey{{}, v.Num()} : TKey{v.Str(), 0};
}

// Checks the records of one walk as they come: each key not before the one met last in the walk's
// direction, no record twice, and (forward, with `positions`) each record's ordKeyNo past the last one's:
// keys others place meanwhile only push the records ahead further on.
class TWalkCheck {
 public:
  TWalkCheck(std::string dir, std::string what, std::string field, bool back)
      : dir_(std::move(dir)), what_(std::move(what)), field_(std::move(field)), back_(back) {}

  void Met(TWorkArea& wa, bool positions = false) {
    const auto r = static_cast<uint32_t>(wa.RecNo());
    const TKey k = KeyOf(wa, field_);
    if (!met_.insert(r).second) Fault(dir_, what_ + ": record " + std::to_string(r) + " met twice");
    if (steps_ > 0 && (back_ ? last_ < k : k < last_))
      Fault(dir_, what_ + ": " + last_.Text() + " then " + k.Text() + " (record " + std::to_string(r) + ")");
    if (positions) {
      const int64_t at = OrdKeyNo(wa);
      if (steps_ > 0 && at <= lastAt_)
        Fault(dir_, what_ + ": ordKeyNo " + std::to_string(lastAt_) + " then " + std::to_string(at));
      lastAt_ = at;
    }
    last_ = k;
    ++steps_;
  }
  // A whole walk: every record of `before` (committed when it began, and passing the filter) was met.
  void MetAll(const std::set<uint32_t>& before) {
    for (uint32_t r : before)
      if (!met_.count(r)) Fault(dir_, what_ + ": missed record " + std::to_string(r));
  }
  int Steps() const { return steps_; }
  bool Has(uint32_t r) const { return met_.count(r) > 0; }

 private:
  std::string dir_, what_, field_;
  bool back_;
  std::set<uint32_t> met_;
  TKey last_;
  int64_t lastAt_ = 0;
  int steps_ = 0;
};

// ---- Appenders beside walkers ---------------------------------------------------------------------

// T.DBF: ID N(10), NAME C(12), NOTE M with 300 records; structural tags NAME and ID, SEQ.NTX on ID.
void MakeBusyTable(const std::string& dir) {
  DbCreate(dir + "/T.DBF", {{"ID", 'N', 10, 0}, {"NAME", 'C', 12, 0}, {"NOTE", 'M', 10, 0}}, "DBFCDX");
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, false, false, "DBFCDX");
  TWorkArea& wa = *areas.Current();
  std::mt19937 rng(7);
  for (int i = 1; i <= 300; ++i) {
    wa.AppendBlank();
    wa.FieldPutByName("ID", Value::FieldNum(1 + rng() % 99999999, 10, 0));
    wa.FieldPutByName("NAME", Value::Char(std::string(1, static_cast<char>('A' + rng() % 26)) + std::to_string(rng() % 100000)));
  }
  kvidx::CreateCampaignOrders(wa, dir);
}

// Appends a record with a random ID and NAME (now and then a memo) and commits it, until `until`; every
// 15th record, walks 60 steps of the ID or NAME order from the top, checking keys and positions.
void Appender(const std::string& dir, int w, TClock::time_point until) {
  std::mt19937_64 rng(static_cast<uint64_t>(w) * 7919 + 3);
  TWorkAreas areas;
  kvidx::UseCampaignShared(areas, dir);
  TWorkArea& wa = *areas.Current();
  for (int n = 1; TClock::now() < until; ++n) {
    try {
      if (!wa.AppendBlank()) continue;
      wa.FieldPutByName("ID", Value::FieldNum(static_cast<double>(1 + rng() % 99999999), 10, 0));
      std::string name;
      for (int i = 0, len = 1 + static_cast<int>(rng() % 11); i < len; ++i) name += static_cast<char>('A' + rng() % 26);
      wa.FieldPutByName("NAME", Value::Char(name));
      if (n % 5 == 0) wa.FieldPutByName("NOTE", Value::Char("memo of " + name));
      wa.Commit();
      wa.Unlock();
      if (n % 15 == 0) {
        const char* tag = n % 30 ? "ID" : "NAME";
        OrdSetFocus(wa, std::string(tag));
        TWalkCheck check(dir, "writer " + std::to_string(w) + " walking " + tag, tag, false);
        wa.GoTop();
        for (int i = 0; i < 60 && !wa.Eof(); ++i, wa.Skip(1)) check.Met(wa, true);
        OrdSetFocus(wa, 0);
      }
    } catch (const KvError&) {
      // An index lock held past the patience on a loaded machine: the record waits in the buffer for
      // the next commit, as it would for a user after the message.
      try {
        wa.Commit();
        wa.Unlock();
      } catch (const KvError&) {
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  areas.CloseAll();
}

// Walks NAME forward (every other time under a filter), SEQ forward and SEQ backward, over and over until
// `until` and at least once each; the number of whole walks goes to WALKS.txt.
void Reader(const std::string& dir, TClock::time_point until) {
  TWorkAreas areas;
  kvidx::UseCampaignShared(areas, dir);
  TWorkArea& wa = *areas.Current();
  int walks = 0;
  for (int round = 0; TClock::now() < until || round < 6; ++round) {
    const bool back = round % 3 == 2, filtered = round % 6 == 0;
    const char* tag = round % 3 == 0 ? "NAME" : "SEQ";
    const std::string what = std::string("reader walking ") + tag + (back ? " backward" : " forward") + (filtered ? " under a filter" : "");
    try {
      // The records committed before the walk begins (an appended record gets its ID at its commit).
      OrdSetFocus(wa, 0);
      wa.SetFilter("");
      std::set<uint32_t> before;
      for (wa.GoTop(); !wa.Eof(); wa.Skip(1))
        if (wa.FieldGetByName("ID").Num() != 0 && (!filtered || wa.FieldGetByName("ID").Num() > 50000000))
          before.insert(static_cast<uint32_t>(wa.RecNo()));
      if (filtered) wa.SetFilter("ID > 50000000");
      OrdSetFocus(wa, std::string(tag));
      TWalkCheck check(dir, what, tag == std::string("NAME") ? "NAME" : "ID", back);
      if (back)
        for (wa.GoBottom(); !wa.Bof(); wa.Skip(-1)) check.Met(wa);
      else
        for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) check.Met(wa);
      check.MetAll(before);
      ++walks;
    } catch (const KvError&) {
      // an index lock held past the patience: the walk is given up
    }
  }
  wa.SetFilter("");
  std::ofstream(dir + "/WALKS.txt") << walks;
}

void AppendersBesideAReader(int appenders) {
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeBusyTable(dir);
  const auto until = TClock::now() + std::chrono::milliseconds(2500);
  std::vector<pid_t> kids;
  for (int w = 0; w < appenders; ++w) kids.push_back(crash::ForkOperation([&, w] { Appender(dir, w, until); }));
  kids.push_back(crash::ForkOperation([&] { Reader(dir, until); }));
  for (pid_t p : kids) EXPECT_EQ(crash::WaitChild(p).exitStatus, 0);
  ExpectNoFaults(dir);
  EXPECT_GE(std::stoi(kvidx::ReadFile(dir + "/WALKS.txt")), 3) << "the reader finished too few walks to tell";
}

TEST(SharedWalk, AppendersThreeBesideAReaderWalkingForwardAndBackward) { AppendersBesideAReader(3); }

TEST(SharedWalk, AppendersOneBesideAReader) { AppendersBesideAReader(1); }

// ---- The walker stopped between two steps -----------------------------------------------------------

// T.DBF: NAME C(100), 600 records, the NAME order (NAME.NTX, or tag NAME of T.CDX). Keys this long leave
// few to a page (an NTX page holds 8, a CDX interior page 4), so the tree has three levels or more. Record
// i is named K<10 i>, but records 301..540 are all K03000: a run of equal keys over several pages (a CDX
// leaf holds about 120 equal keys).
std::string DeepName(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "K%05d", i > 300 && i <= 540 ? 3000 : 10 * i);
  return b;
}

void MakeDeepTable(const std::string& dir, IndexFormat f) {
  DbCreate(dir + "/T.DBF", {{"NAME", 'C', 100, 0}}, Driver(f));
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, false, false, Driver(f));
  TWorkArea& wa = *areas.Current();
  for (int i = 1; i <= 600; ++i) {
    wa.AppendBlank();
    wa.FieldPutByName("NAME", Value::Char(DeepName(i)));
  }
  kvidx::CreateNameOrder(wa, dir, f);
}

// An entry of the NAME order as the file holds it: its key (trailing blanks cut), its record, and the
// pages from the root down to the one that holds it.
struct TPlaced {
  std::string key;
  uint32_t recno = 0;
  std::vector<uint64_t> pages;
};

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The NAME order's entries in stored order, read from the file while nobody writes it.
std::vector<TPlaced> Layout(const std::string& dir, IndexFormat f) {
  TIndexFile file(kvidx::BagOf(dir, f), f, true, true);
  std::unique_ptr<TOrderStore> s;
  if (f == IndexFormat::Ntx) {
    s = OpenNtxStore(file);
  } else {
    std::unique_ptr<TOrderStore> tags = OpenCdxStore(file, 0, ' ');
    TCursor c;
    for (bool ok = tags->First(c); ok; ok = tags->Next(c))
      if (Trimmed(tags->Key(c)) == "NAME") s = OpenCdxStore(file, tags->Recno(c), ' ');
  }
  std::vector<TPlaced> v;
  TCursor c;
  for (bool ok = s && s->First(c); ok; ok = s->Next(c)) {
    TPlaced e{Trimmed(s->Key(c)), s->Recno(c), {}};
    for (const auto& step : c.path) e.pages.push_back(step.first);
    v.push_back(std::move(e));
  }
  return v;
}

size_t Height(const std::vector<TPlaced>& l) {
  size_t h = 0;
  for (const TPlaced& e : l) h = std::max(h, e.pages.size());
  return h;
}

// Whether the entries that were on `page` (at `level` from the root) in `before` lie on more than one
// page of that level now (a level further down when the tree grew a new root). An entry that moved up
// out of the level (an NTX key going up in a split) counts for none.
bool SplitSince(const std::vector<TPlaced>& before, const std::vector<TPlaced>& now, uint64_t page, size_t level) {
  std::set<std::pair<std::string, uint32_t>> on;
  for (const TPlaced& e : before)
    if (e.pages.size() > level && e.pages[level] == page) on.insert({e.key, e.recno});
  const size_t at = level + Height(now) - Height(before);
  std::set<uint64_t> pages;
  for (const TPlaced& e : now)
    if (on.count({e.key, e.recno}) && e.pages.size() > at) pages.insert(e.pages[at]);
  return pages.size() > 1;
}

// What another user does while the walker stands on its entry, one committed append at a time.
enum class TChange {
  KeyJustBelow,   // a key just below the walker's, in stored order
  KeyJustAbove,   // a key just above it
  ItsPageSplits,  // keys just above it until the page that holds it splits
  ItsParentSplits,  // the same until the page above that one splits
  NewRoot,        // the same until the root splits and the tree grows a level
  EqualKeysAcrossPages,  // the walker stands on an equal key whose next one (in its direction) lies on the
                         // next page; equal keys and keys beside the run until its page splits
};
const char* const kChangeNames[] = {"KeyJustBelow", "KeyJustAbove", "ItsPageSplits", "ItsParentSplits", "NewRoot", "EqualKeysAcrossPages"};

struct TStopCase {
  IndexFormat f;
  bool back;
  TChange change;
};

// The entry the walker stops on: for equal keys the last of the run's first page in the walk's
// direction; otherwise an entry of a lowest page, outside the run, some 40 entries into the walk.
size_t Standing(const std::vector<TPlaced>& l, const TStopCase& c) {
  const size_t n = l.size();
  auto at = [&](size_t step) { return c.back ? n - 1 - step : step; };
  for (size_t step = c.change == TChange::EqualKeysAcrossPages ? 0 : 40; step + 1 < n; ++step) {
    const TPlaced& e = l[at(step)];
    if (c.change != TChange::EqualKeysAcrossPages) {
      if (e.pages.size() == Height(l) && e.key != "K03000") return at(step);
      continue;
    }
    const TPlaced& next = l[at(step + 1)];
    if (e.key == "K03000" && next.key == "K03000" && next.pages.back() != e.pages.back()) return at(step);
  }
  return n;
}

// The name of the n-th record the other user appends for the change.
std::string ChangeName(const TStopCase& c, const std::string& standing, int n) {
  const int v = std::stoi(standing.substr(1));
  char b[32];
  const bool below = c.change == TChange::KeyJustBelow || (c.change == TChange::EqualKeysAcrossPages && !c.back);
  if (c.change == TChange::EqualKeysAcrossPages && n % 2 == 0) return standing;
  if (below) std::snprintf(b, sizeof b, "K%05dZ%04d", v - 1, n);
  else std::snprintf(b, sizeof b, "K%05dA%04d", v, n);
  return b;
}

// Whether the change has come about, `n` appends into it.
bool ChangeDone(const TStopCase& c, const std::vector<TPlaced>& before, size_t w, const std::vector<TPlaced>& now, int n) {
  const std::vector<uint64_t>& path = before[w].pages;
  switch (c.change) {
    case TChange::KeyJustBelow:
    case TChange::KeyJustAbove:
      return n >= 1;
    case TChange::ItsPageSplits:
    case TChange::EqualKeysAcrossPages:
      return SplitSince(before, now, path.back(), path.size() - 1);
    case TChange::ItsParentSplits:
      return SplitSince(before, now, path[path.size() - 2], path.size() - 2);
    case TChange::NewRoot:
      return Height(now) > Height(before);
  }
  return true;
}

// Walks from the top (or back from the bottom) to record `to`, checking every record met (and, with
// `positions`, their ordKeyNo).
void WalkTo(TWorkArea& wa, TWalkCheck& check, bool back, uint32_t to, bool positions) {
  if (back) wa.GoBottom();
  else wa.GoTop();
  for (check.Met(wa, positions); !wa.Eof() && !wa.Bof() && wa.RecNo() != to;) {
    wa.Skip(back ? -1 : 1);
    check.Met(wa, positions);
  }
}

// Walks on from where the area stands to the end (or back to the top), checking every record met (and,
// forward with `positions`, their ordKeyNo), and then that every record of `owed` was met.
void WalkOn(TWorkArea& wa, TWalkCheck& check, bool back, const std::set<uint32_t>& owed, bool positions = true) {
  if (back)
    for (wa.Skip(-1); !wa.Bof(); wa.Skip(-1)) check.Met(wa, false);
  else
    for (wa.Skip(1); !wa.Eof(); wa.Skip(1)) check.Met(wa, positions);
  check.MetAll(owed);
}

std::set<uint32_t> RecordsUpTo(uint32_t n) {
  std::set<uint32_t> v;
  for (uint32_t r = 1; r <= n; ++r) v.insert(r);
  return v;
}

class WalkStoppedWhile : public ::testing::TestWithParam<TStopCase> {};

TEST_P(WalkStoppedWhile, AnotherUserChangesTheOrderAroundItsEntry) {
  const TStopCase c = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeDeepTable(dir, c.f);
  const std::vector<TPlaced> start = Layout(dir, c.f);
  const size_t w = Standing(start, c);
  ASSERT_LT(w, start.size()) << "no entry to stand on";
  if (c.change == TChange::ItsParentSplits) {
    ASSERT_GE(start[w].pages.size(), 3u) << "the page above the walker's is the root";
  }
  crash::TActor other([&](const auto& next) {
    TWorkAreas areas;
    kvidx::UseNameShared(areas, dir, c.f);
    TWorkArea& wa = *areas.Current();
    next();
    for (int n = 0; !ChangeDone(c, start, w, Layout(dir, c.f), n); ++n) {
      if (n == 2000) ::_exit(5);  // the change never came about
      AppendNamed(wa, ChangeName(c, start[w].key, n));
    }
    areas.CloseAll();
  });
  other.Ready();
  TWorkAreas areas;
  kvidx::UseNameShared(areas, dir, c.f);
  TWorkArea& wa = *areas.Current();
  TWalkCheck check(dir, "walk", "NAME", c.back);
  WalkTo(wa, check, c.back, start[w].recno, !c.back);
  ASSERT_EQ(wa.RecNo(), start[w].recno);
  other.Go();
  ASSERT_EQ(other.Finish(), 0) << "the other user's change failed or never came about";
  WalkOn(wa, check, c.back, RecordsUpTo(600));
  ExpectNoFaults(dir);
}

std::vector<TStopCase> AllStopCases() {
  std::vector<TStopCase> v;
  for (IndexFormat f : {IndexFormat::Ntx, IndexFormat::Cdx})
    for (bool back : {false, true})
      for (int ch = 0; ch < static_cast<int>(std::size(kChangeNames)); ++ch) v.push_back({f, back, static_cast<TChange>(ch)});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkStoppedWhile, ::testing::ValuesIn(AllStopCases()), [](const auto& i) {
  return std::string(i.param.f == IndexFormat::Cdx ? "Cdx" : "Ntx") + (i.param.back ? "Backward_" : "Forward_") +
         kChangeNames[static_cast<int>(i.param.change)];
});

// A record another user appended and holds blank (its commit still to come) is not in the order for
// anyone else's walk, however its keys' catch-up comes about (another writer's commit after it, the
// walk's own start); its commit places it once, at its own key, ahead of the walker here. Another
// user's catch-up placed its blank key, the walk met it at the top, and its commit moved it ahead, where
// the walk met it again.
// With `foreign` the index file is one another program wrote (no signature of ours), whose first shared
// append placed the record's blank key at once: the walk met the record before its commit, at the top.
class WalkBesideAHeldAppend : public ::testing::TestWithParam<std::tuple<IndexFormat, bool, bool>> {};

// Takes our writer's signature out of the index file, as another program leaves it.
void Unsign(const std::string& dir, IndexFormat f) {
  std::fstream io(kvidx::BagOf(dir, f), std::ios::in | std::ios::out | std::ios::binary);
  io.seekp(f == IndexFormat::Ntx ? kvhdr::kNtxOffSig : kvhdr::kCdxOffSig);
  io.write("\0\0\0\0", 4);
}

TEST_P(WalkBesideAHeldAppend, MeetsTheRecordOnceAtItsOwnKey) {
  const auto [f, back, foreign] = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeDeepTable(dir, f);
  if (foreign) Unsign(dir, f);
  crash::TActor holder([&](const auto& next) {
    TWorkAreas areas;
    kvidx::UseNameShared(areas, dir, f);
    TWorkArea& wa = *areas.Current();
    next();
    if (!wa.AppendBlank()) throw std::runtime_error("append refused");
    next();
    // Ahead of the walker standing on record 150 (K01500), in either direction.
    wa.FieldPutByName("NAME", Value::Char(back ? "K01499Z" : "K01500A"));
    wa.Commit();
    wa.Unlock();
    areas.CloseAll();
  });
  crash::TActor writer([&](const auto& next) {
    TWorkAreas areas;
    kvidx::UseNameShared(areas, dir, f);
    next();
    AppendNamed(*areas.Current(), "K05555");
    areas.CloseAll();
  });
  holder.Go();     // record 601 appended and held
  holder.Ready();
  writer.Go();     // record 602 committed after it
  ASSERT_EQ(writer.Finish(), 0);
  TWorkAreas areas;
  kvidx::UseNameShared(areas, dir, f);
  TWorkArea& wa = *areas.Current();
  TWalkCheck check(dir, "walk", "NAME", back);
  WalkTo(wa, check, back, 150, !back);
  if (check.Has(601)) Fault(dir, "the held record 601 met before its commit");
  ASSERT_EQ(wa.RecNo(), 150);
  holder.Go();     // record 601 named and committed
  ASSERT_EQ(holder.Finish(), 0);
  WalkOn(wa, check, back, RecordsUpTo(600));
  ExpectNoFaults(dir);
  // Both appended records are in the order once, at their own keys, for the next walk.
  std::vector<uint32_t> walk = kvidx::Walk(wa);
  EXPECT_EQ(walk.size(), 602u);
  EXPECT_EQ(OrdKeyCount(wa), 602);
}

INSTANTIATE_TEST_SUITE_P(Formats, WalkBesideAHeldAppend,
                         ::testing::Combine(::testing::Values(IndexFormat::Ntx, IndexFormat::Cdx), ::testing::Bool(), ::testing::Bool()),
                         [](const auto& i) {
                           return std::string(std::get<0>(i.param) == IndexFormat::Cdx ? "Cdx" : "Ntx") +
                                  (std::get<1>(i.param) ? "Backward" : "Forward") + (std::get<2>(i.param) ? "InAForeignFile" : "");
                         });

// An order created (INDEX ON) in shared use while another user holds a record it appended: the record's
// key is not its blank record's, which its commit (that does not know the new order) never moved, but
// the one its commit gave it, placed by the next catch-up; a record committed after it has one key. The
// order then walks as the table sorted by NAME.
class IndexOnBesideAHeldAppend : public ::testing::TestWithParam<IndexFormat> {};

TEST_P(IndexOnBesideAHeldAppend, TheNewOrderTakesTheRecordAtItsCommittedKey) {
  const IndexFormat f = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeDeepTable(dir, f);
  crash::TActor holder([&](const auto& next) {
    TWorkAreas areas;
    kvidx::UseNameShared(areas, dir, f);
    TWorkArea& wa = *areas.Current();
    next();
    if (!wa.AppendBlank()) throw std::runtime_error("append refused");
    next();
    wa.FieldPutByName("NAME", Value::Char("K01500A"));
    wa.Commit();
    wa.Unlock();
    areas.CloseAll();
  });
  holder.Go();  // record 601 appended and held
  holder.Ready();
  TWorkAreas areas;
  kvidx::UseNameShared(areas, dir, f);
  TWorkArea& wa = *areas.Current();
  AppendNamed(wa, "K00005");  // record 602, committed after it
  TIndexCreate c;
  c.bag = f == IndexFormat::Cdx ? dir + "/T.CDX" : dir + "/NAME2.NTX";
  c.tag = "NAME2";
  c.key = "NAME";
  c.format = f;
  ASSERT_TRUE(OrdCreate(wa, c));
  holder.Go();  // record 601 named and committed
  ASSERT_EQ(holder.Finish(), 0);
  std::vector<std::string> sorted;
  for (int64_t r = 1; r <= wa.LastRec(); ++r) {
    wa.GoTo(r);
    sorted.push_back(Trimmed(wa.FieldGetByName("NAME").Str()));
  }
  std::sort(sorted.begin(), sorted.end());
  for (const char* tag : {"NAME2", "NAME"}) {
    OrdSetFocus(wa, std::string(tag));
    std::vector<std::string> walked;
    std::set<uint32_t> met;
    for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) {
      walked.push_back(Trimmed(wa.FieldGetByName("NAME").Str()));
      met.insert(static_cast<uint32_t>(wa.RecNo()));
    }
    EXPECT_EQ(walked, sorted) << tag;
    EXPECT_EQ(met.size(), 602u) << tag;
    EXPECT_EQ(OrdKeyCount(wa), 602) << tag;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, IndexOnBesideAHeldAppend, ::testing::Values(IndexFormat::Ntx, IndexFormat::Cdx),
                         [](const auto& i) { return std::string(i.param == IndexFormat::Cdx ? "Cdx" : "Ntx"); });

// ---- Keys another user changes during the walk -------------------------------------------------------

// What another user does to NAME keys, one committed edit at a time, while the walker stands on record
// 150 (K01500); ahead and behind in the walk's direction.
enum class TEdit {
  MetOnesAhead,      // forty records the walk met take keys just ahead of the walker's (its page splits)
  ComingOnesBehind,  // forty records still ahead take keys behind it
  ItsOwnAhead,       // the walker's record takes a key far ahead
  ItsOwnBehind,      // and one far behind
  ItsOwnAmongEquals,  // the walker stands on record 421, amid the run of K03000, and its record takes a
                      // key far ahead: the rest of the run is still to come
};
const char* const kEditNames[] = {"MetOnesAhead", "ComingOnesBehind", "ItsOwnAhead", "ItsOwnBehind", "ItsOwnAmongEquals"};

struct TEditCase {
  IndexFormat f;
  bool back, filtered;
  TEdit edit;
};

// The records edited and their new names.
std::vector<std::pair<uint32_t, std::string>> Edits(const TEditCase& c) {
  // Records 100..139 (K01000..K01390) lie behind the walker going forward, 160..199 going backward.
  const uint32_t met = c.back ? 160 : 100, coming = c.back ? 100 : 160;
  std::vector<std::pair<uint32_t, std::string>> v;
  char b[32];
  for (uint32_t i = 0; i < 40; ++i) {
    if (c.edit == TEdit::MetOnesAhead) {
      std::snprintf(b, sizeof b, c.back ? "K01499Z%02u" : "K01500A%02u", i);
      v.push_back({met + i, b});
    } else if (c.edit == TEdit::ComingOnesBehind) {
      std::snprintf(b, sizeof b, c.back ? "K05999Z%02u" : "K00999Z%02u", i);
      v.push_back({coming + i, b});
    }
  }
  if (c.edit == TEdit::ItsOwnAhead) v.push_back({150, c.back ? "K00500A" : "K02500A"});
  if (c.edit == TEdit::ItsOwnBehind) v.push_back({150, c.back ? "K02500A" : "K00500A"});
  if (c.edit == TEdit::ItsOwnAmongEquals) v.push_back({421, c.back ? "K00500A" : "K05000A"});
  return v;
}

// The record the walker stops on (421 passes the filter).
uint32_t StandsOn(const TEditCase& c) { return c.edit == TEdit::ItsOwnAmongEquals ? 421 : 150; }

// Another user's edit moves a record's key during the walk. A record the walk met is not met again at
// its new key ahead (it was met twice); one whose key moves behind the walker is met once or not at all
// (the edit is committed during the walk); every other record is met once, keys in order.
class WalkBesideKeyEdits : public ::testing::TestWithParam<TEditCase> {};

TEST_P(WalkBesideKeyEdits, MeetsEveryRecordOnceAtMost) {
  const TEditCase c = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeDeepTable(dir, c.f);
  const auto edits = Edits(c);
  crash::TActor other([&](const auto& next) {
    TWorkAreas areas;
    kvidx::UseNameShared(areas, dir, c.f);
    TWorkArea& wa = *areas.Current();
    next();
    for (const auto& [r, name] : edits) {
      wa.GoTo(r);
      if (!wa.RLock()) ::_exit(4);
      wa.FieldPutByName("NAME", Value::Char(name));
      wa.Commit();
      wa.Unlock();
    }
    areas.CloseAll();
  });
  other.Ready();
  const auto visible = [&](uint32_t r) { return !c.filtered || r % 7 != 0; };
  std::set<uint32_t> owed;
  for (uint32_t r = 1; r <= 600; ++r)
    if (visible(r)) owed.insert(r);
  if (c.edit == TEdit::ComingOnesBehind)
    for (const auto& e : edits) owed.erase(e.first);
  TWorkAreas areas;
  kvidx::UseNameShared(areas, dir, c.f);
  TWorkArea& wa = *areas.Current();
  if (c.filtered) wa.SetFilter("RECNO() % 7 <> 0");
  TWalkCheck check(dir, "walk", "NAME", c.back);
  WalkTo(wa, check, c.back, StandsOn(c), false);
  ASSERT_EQ(wa.RecNo(), StandsOn(c));
  other.Go();
  ASSERT_EQ(other.Finish(), 0) << "the other user's edits failed";
  // Positions are not checked: a key leaving from behind the walker moves those ahead back.
  WalkOn(wa, check, c.back, owed, false);
  // The next walk meets every record once, at its new key.
  wa.SetFilter("");
  TWalkCheck again(dir, "the walk after", "NAME", false);
  for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) again.Met(wa);
  again.MetAll(RecordsUpTo(600));
  ExpectNoFaults(dir);
}

std::vector<TEditCase> AllEditCases() {
  std::vector<TEditCase> v;
  for (IndexFormat f : {IndexFormat::Ntx, IndexFormat::Cdx})
    for (bool back : {false, true})
      for (bool filtered : {false, true})
        for (int e = 0; e < static_cast<int>(std::size(kEditNames)); ++e) v.push_back({f, back, filtered, static_cast<TEdit>(e)});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkBesideKeyEdits, ::testing::ValuesIn(AllEditCases()), [](const auto& i) {
  return std::string(i.param.f == IndexFormat::Cdx ? "Cdx" : "Ntx") + (i.param.back ? "Backward" : "Forward") +
         (i.param.filtered ? "Filtered_" : "_") + kEditNames[static_cast<int>(i.param.edit)];
});

// A walk under way reads the pages it holds without the index's lock while the file's counters and mark
// stand as it saw them: another user holding that lock (a writer in the middle of its change, whose
// pages the walk never reads) holds up none of its steps. Once that user's change has moved the
// counters, the next step reads under the lock and meets the record the change placed just ahead.
// The steps waited for the lock, and after two seconds failed with "being updated by another user".
class WalkFromMemory : public ::testing::TestWithParam<IndexFormat> {};

TEST_P(WalkFromMemory, GoesOnBesideAHeldLockAndMeetsTheChangeOnceTheCountersMove) {
  const IndexFormat f = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  kvidx::MakeNameTable(dir, f);  // K101 .. K140
  crash::TActor other([&](const auto& next) {
    TWorkAreas areas;
    kvidx::UseNameShared(areas, dir, f);
    next();
    AppendNamed(*areas.Current(), "K120A");
    areas.CloseAll();
  });
  other.Ready();
  TWorkAreas areas;
  kvidx::UseNameShared(areas, dir, f);
  TWorkArea& wa = *areas.Current();
  ASSERT_EQ(kvidx::Walk(wa).size(), 40u);  // every page of the order read once
  wa.GoTop();
  wa.Skip(9);
  ASSERT_EQ(wa.FieldGetByName("NAME").Str(), "K110      ");
  auto walkOn = [&](int steps) {
    std::vector<std::string> met;
    for (int i = 0; i < steps && !wa.Eof(); ++i) {
      wa.Skip(1);
      met.push_back(wa.FieldGetByName("NAME").Str());
    }
    return met;
  };
  {
    // The lock byte the index's writers hold (NTX and CDX each their own), taken through an open of its
    // own, as another process takes it.
    const int fd = ::open(kvidx::BagOf(dir, f).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = f == IndexFormat::Ntx ? 1000000000 : 0x7FFFFFFE;
    fl.l_len = 1;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
    std::vector<std::string> met;
    EXPECT_NO_THROW(met = walkOn(10));
    ::close(fd);
    const std::vector<std::string> want = {"K111      ", "K112      ", "K113      ", "K114      ", "K115      ",
                                           "K116      ", "K117      ", "K118      ", "K119      ", "K120      "};
    EXPECT_EQ(met, want);
  }
  other.Go();
  ASSERT_EQ(other.Finish(), 0);
  const std::vector<std::string> want = {"K120A     ", "K121      "};
  EXPECT_EQ(walkOn(2), want);
}

INSTANTIATE_TEST_SUITE_P(Formats, WalkFromMemory, ::testing::Values(IndexFormat::Ntx, IndexFormat::Cdx),
                         [](const auto& i) { return std::string(i.param == IndexFormat::Cdx ? "Cdx" : "Ntx"); });

}  // namespace
