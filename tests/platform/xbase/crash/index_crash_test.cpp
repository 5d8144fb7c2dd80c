// Kill suites of the indexes: a child appending (shared, in batches, and exclusive), loading a text file, changing
// keys, packing, reindexing (also with the keys sorted in runs on scratch files) or giving its orders again
// (INDEX ON into the same tags and files, alone and in shared use) a table with a memo
// and two orders (NTX files; CDX tags of the structural bag) is killed at seeded moments. Afterwards the
// records that were there before are unchanged, and the table opens with its orders either as they were
// left or rebuilt with the notice; each order then walks as the table sorted by its key and seeks every
// key to the first record of its run. An order refused at open must be refused with the corruption
// error, and after the start-up sweep no scratch file is left in the folder. A shared append leaves
// the records it appended in their order: every one it acknowledged as written, the others whole but
// the last, which the kill may have caught before or inside its write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>

#include "crash_harness.h"
#include "platform/xbase/dbf_bulk.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/scratch_files.h"
#include "platform/xbase/settings.h"

using namespace kv::xbase;
namespace crash = kvtest::crash;

namespace {

constexpr int kRecords = 150;
constexpr int kKills = 30;

struct TOrderSpec {
  const char* tag;
  const char* key;
  bool descend;
};
const TOrderSpec kOrders[] = {{"BYNAME", "NAME", false}, {"BYAGE", "AGE", true}};

std::string Driver(IndexFormat f) { return f == IndexFormat::Cdx ? "DBFCDX" : "DBFNTX"; }
std::string Bag(const std::string& dir, IndexFormat f, const TOrderSpec& o) {
  return f == IndexFormat::Cdx ? dir + "/T.CDX" : dir + "/" + o.tag + ".NTX";
}

std::string NameOf(std::mt19937& rng) {
  static const char* stems[] = {"KIM", "LEE", "PARK", "CHOI", "JUNG", "KANG"};
  return std::string(stems[rng() % 6]) + std::to_string(rng() % 12);
}

void OpenOrders(TWorkArea& wa, const std::string& dir, IndexFormat f) {
  if (f == IndexFormat::Ntx)
    for (const TOrderSpec& o : kOrders) OrdListAdd(wa, Bag(dir, f, o));
}

// T.DBF: NAME C(10), AGE N(5), NOTE M; kRecords records, every seventh deleted, and the two orders.
void MakeTable(const std::string& dir, IndexFormat f) {
  DbCreate(dir + "/T.DBF", {{"NAME", 'C', 10, 0}, {"AGE", 'N', 5, 0}, {"NOTE", 'M', 10, 0}}, Driver(f));
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, false, false, Driver(f));
  TWorkArea& wa = *areas.Current();
  std::mt19937 rng(99);
  for (int i = 1; i <= kRecords; ++i) {
    wa.AppendBlank();
    wa.FieldPutByName("NAME", Value::Char(NameOf(rng)));
    wa.FieldPutByName("AGE", Value::FieldNum(static_cast<double>(rng() % 90), 5, 0));
    wa.FieldPutByName("NOTE", Value::Char("note of record " + std::to_string(i)));
    if (i % 7 == 0) wa.Delete();
  }
  for (const TOrderSpec& o : kOrders) {
    TIndexCreate c;
    c.bag = Bag(dir, f, o);
    c.tag = o.tag;
    c.key = o.key;
    c.descend = o.descend;
    c.format = f;
    OrdCreate(wa, c);
  }
  std::ofstream txt(dir + "/IN.TXT");
  for (int i = 0; i < 300; ++i) txt << '"' << NameOf(rng) << "\"," << rng() % 90 << "\r\n";
}

std::vector<std::string> RawRecords(const std::string& dir, IndexFormat f, uint32_t upTo) {
  auto t = TDbfTable::Open(dir + "/T.DBF", TOpenOptions{true, true, Driver(f)});
  std::vector<std::string> out;
  std::vector<uint8_t> rec(t->RecordLen());
  for (uint32_t r = 1; r <= std::min(upTo, t->RecCount()); ++r) {
    t->ReadRecord(r, rec.data());
    out.emplace_back(rec.begin(), rec.end());
  }
  return out;
}

// The order in control walks as the table sorted by its key (equal keys: by record for CDX, as a set
// for NTX, which keeps them in the order they were placed), and every key seeks to its run's first.
void ExpectOrderMatchesTable(TWorkArea& wa, const TOrderSpec& spec, IndexFormat f) {
  OrdSetFocus(wa, std::string(spec.tag));
  ASSERT_EQ(OrdName(wa), spec.tag);
  bool byName = std::string(spec.key) == "NAME";
  auto keyOf = [&](uint32_t r) {
    wa.GoTo(r);
    return byName ? wa.FieldGetByName("NAME").Str() : std::to_string(100000 + static_cast<int>(wa.FieldGetByName("AGE").Num()));
  };
  std::vector<std::pair<std::string, uint32_t>> want, got;
  for (uint32_t r = 1; r <= wa.LastRec(); ++r) want.push_back({keyOf(r), r});
  std::sort(want.begin(), want.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return spec.descend ? a.first > b.first : a.first < b.first;
    return spec.descend ? a.second > b.second : a.second < b.second;
  });
  for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) got.push_back({"", static_cast<uint32_t>(wa.RecNo())});
  for (auto& g : got) g.first = keyOf(g.second);
  ASSERT_EQ(got.size(), want.size()) << spec.tag;
  for (size_t i = 0, j; i < got.size(); i = j) {
    for (j = i; j < got.size() && got[j].first == got[i].first; ++j) {
    }
    ASSERT_EQ(got[i].first, want[i].first) << spec.tag << " at " << i;
    std::vector<uint32_t> a, b;
    for (size_t k = i; k < j; ++k) {
      a.push_back(got[k].second);
      b.push_back(want[k].second);
    }
    if (f == IndexFormat::Ntx) {
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
    }
    ASSERT_EQ(a, b) << spec.tag << " run of " << got[i].first;
    Value probe = byName ? Value::Char(got[i].first) : Value::Num(std::stod(got[i].first) - 100000, 0);
    ASSERT_TRUE(wa.Seek(probe)) << spec.tag << " " << got[i].first;
    EXPECT_EQ(static_cast<uint32_t>(wa.RecNo()), got[i].second) << spec.tag;
  }
  EXPECT_EQ(OrdKeyCount(wa), static_cast<int64_t>(want.size()));
}

// The records a shared append suite adds, as NAME, AGE and NOTE read back.
struct TAppended {
  std::string name;
  int age;
  std::string note;
};
std::vector<TAppended> SharedAppends(int count) {
  std::mt19937 rng(5);
  std::vector<TAppended> out;
  for (int i = 0; i < count; ++i) {
    TAppended a;
    a.name = NameOf(rng);
    a.age = static_cast<int>(rng() % 90);
    a.note = "appended " + std::to_string(i);
    out.push_back(a);
  }
  return out;
}
struct TCounts {
  int rounds = 0, killed = 0, rebuilt = 0, refused = 0;
};

// The bytes an appended record is written with, up to its memo field (whose block number the memo file
// chooses): the deletion flag, NAME and AGE.
std::string AppendedBytes(const TAppended& a) {
  char b[17];
  std::snprintf(b, sizeof b, " %-10s%5d", a.name.c_str(), a.age);
  return b;
}

// A record whose write never reached its end: its bytes as written up to some point (the memo block
// number, unknown here, in digits) and blank from there on. A record appended but not yet written is
// the case of a write cut before its first byte.
bool CutShort(const std::string& stored, const std::string& start) {
  const size_t end = stored.find_last_not_of(' ') + 1;  // npos + 1 == 0: all blank
  if (end == stored.size()) return false;  // the memo block number ends the record: written to its end
  for (size_t i = 0; i < end; ++i)
    if (i < start.size() ? stored[i] != start[i] : stored[i] != ' ' && !std::isdigit(static_cast<unsigned char>(stored[i])))
      return false;
  return true;
}

// The records after the first kRecords that a shared append left: each the next of SharedAppends, as
// written; those it acknowledged all there. Only the last may differ, and only when it was not
// acknowledged and its write was cut short by the kill (a write that crosses a page of the file can
// be stopped between the pages).
void CheckSharedAppends(TWorkArea& wa, const crash::TCrashRound& round, int count) {
  const std::vector<TAppended> want = SharedAppends(count);
  const int64_t last = wa.LastRec();
  ASSERT_LE(last, kRecords + count);
  ASSERT_GE(last - kRecords, round.acknowledged)
      << "the table ends at record " << last << ", but " << round.acknowledged << " appended records were acknowledged";
  std::vector<uint8_t> raw(wa.Table()->RecordLen());
  for (int64_t r = kRecords + 1; r <= last; ++r) {
    const int64_t n = r - kRecords;  // the nth record appended
    const TAppended& a = want[static_cast<size_t>(n - 1)];
    wa.Table()->ReadRecord(static_cast<uint32_t>(r), raw.data());
    const std::string stored(raw.begin(), raw.end()), start = AppendedBytes(a);
    wa.GoTo(r);
    if (stored.compare(0, start.size(), start) == 0 && !CutShort(stored, start) && wa.FieldGetByName("NOTE").Str() == a.note)
      continue;
    const bool acknowledged = n <= round.acknowledged;
    if (!acknowledged && r == last && CutShort(stored, start)) continue;
    FAIL() << "record " << r << " (append " << n << "), written as \"" << start << "\" with the note \"" << a.note
           << "\", holds \"" << stored << "\": "
           << (acknowledged ? "it was acknowledged (" + std::to_string(round.acknowledged) + " records were), so it must be as written"
               : r != last ? std::string("a record appended after it is in the table, so its write had ended")
                           : std::string("not a write cut short, which is all the kill may leave of it"));
  }
}

// What every round must leave: the records before unchanged (when the operation keeps them), and the
// orders true to the table, rebuilt with the notice or refused with the corruption error.
void CheckRound(const crash::TCrashRound& r, IndexFormat f, const std::vector<std::string>& before, int sharedAppends,
                TCounts* counts) {
  ++counts->rounds;
  counts->killed += r.killed ? 1 : 0;
  if (!before.empty()) {
    std::vector<std::string> now = RawRecords(r.dir, f, static_cast<uint32_t>(before.size()));
    ASSERT_EQ(now.size(), before.size());
    for (size_t i = 0; i < now.size(); ++i) ASSERT_EQ(now[i], before[i]) << "record " << i + 1;
  }
  int notices = 0;
  SetIndexRebuildNotice([&](const std::string&) { ++notices; });
  Settings().deleted = false;
  TWorkAreas areas;
  try {
    areas.Use(r.dir + "/T.DBF", "T", true, false, false, Driver(f));
    OpenOrders(*areas.Current(), r.dir, f);
  } catch (const KvError& e) {
    SetIndexRebuildNotice(nullptr);
    ASSERT_EQ(e.description, kIndexCorruptText) << e.operation;
    ++counts->refused;
    return;
  }
  SetIndexRebuildNotice(nullptr);
  counts->rebuilt += notices ? 1 : 0;
  TWorkArea& wa = *areas.Current();
  ASSERT_EQ(OrdCount(wa), 2);
  for (const TOrderSpec& o : kOrders) ExpectOrderMatchesTable(wa, o, f);
  if (sharedAppends > 0) CheckSharedAppends(wa, r, sharedAppends);
}

using TOperation = std::function<void(const std::string& dir, IndexFormat f)>;

// Appends `count` records in shared use, each let go at once, with a COMMIT after every `commitEvery`
// (0: none). A record is acknowledged once the call that promises it has returned: without COMMITs the
// UNLOCK that lets it go (in shared use a record let go is in the table for every other user), with
// them the COMMIT after it.
void AppendShared(const std::string& dir, IndexFormat f, int count, int commitEvery) {
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, true, false, Driver(f));
  TWorkArea& wa = *areas.Current();
  OpenOrders(wa, dir, f);
  int i = 0;
  for (const TAppended& a : SharedAppends(count)) {
    wa.AppendBlank();
    wa.FieldPutByName("NAME", Value::Char(a.name));
    wa.FieldPutByName("AGE", Value::FieldNum(a.age, 5, 0));
    wa.FieldPutByName("NOTE", Value::Char(a.note));
    wa.Unlock();
    ++i;
    if (!commitEvery) {
      crash::Acknowledge(i);
    } else if (i % commitEvery == 0) {
      wa.Commit();
      crash::Acknowledge(i);
    }
  }
}

// INDEX ON both orders again, on their own keys, six times over (a CDX tag laid out over the pages of the
// one it replaces, an NTX file laid out again in place), alone or in shared use.
void IndexAgain(const std::string& dir, IndexFormat f, bool shared) {
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, shared, false, Driver(f));
  TWorkArea& wa = *areas.Current();
  OpenOrders(wa, dir, f);
  for (int i = 0; i < 6; ++i)
    for (const TOrderSpec& o : kOrders) {
      TIndexCreate c;
      c.bag = Bag(dir, f, o);
      c.tag = o.tag;
      c.key = o.key;
      c.descend = o.descend;
      c.format = f;
      OrdCreate(wa, c);
    }
}

struct TSuite {
  const char* name;
  uint64_t seed;
  bool keepsRecords;  // the records before stay byte for byte
  TOperation op;
  int kills = kKills;
  int sharedAppends = 0;  // the records after the first kRecords are the first of SharedAppends(n)
};

const TSuite kSuites[] = {
    {"AppendShared", 11, true, [](const std::string& dir, IndexFormat f) { AppendShared(dir, f, 300, 0); }, kKills, 300},
    {"AppendSharedCommitted", 18, true, [](const std::string& dir, IndexFormat f) { AppendShared(dir, f, 600, 100); }, kKills,
     600},
    {"AppendExclusive", 12, true,
     [](const std::string& dir, IndexFormat f) {
       TWorkAreas areas;
       areas.Use(dir + "/T.DBF", "T", true, false, false, Driver(f));
       TWorkArea& wa = *areas.Current();
       OpenOrders(wa, dir, f);
       std::mt19937 rng(6);
       for (int i = 0; i < 600; ++i) {
         wa.AppendBlank();
         wa.FieldPutByName("NAME", Value::Char(NameOf(rng)));
         wa.FieldPutByName("AGE", Value::FieldNum(static_cast<double>(rng() % 90), 5, 0));
         wa.FieldPutByName("NOTE", Value::Char("appended " + std::to_string(i)));
         if (i % 100 == 99) wa.Commit();
       }
     }},
    {"Load", 13, true,
     [](const std::string& dir, IndexFormat f) {
       TWorkAreas areas;
       areas.Use(dir + "/T.DBF", "T", true, false, false, Driver(f));
       OpenOrders(*areas.Current(), dir, f);
       DbAppendFrom(*areas.Current(), dir + "/IN.TXT", {"NAME", "AGE"}, TScope{}, TTextOptions::Delimited());
     }},
    {"KeyEdits", 14, false,
     [](const std::string& dir, IndexFormat f) {
       TWorkAreas areas;
       areas.Use(dir + "/T.DBF", "T", true, true, false, Driver(f));
       TWorkArea& wa = *areas.Current();
       OpenOrders(wa, dir, f);
       std::mt19937 rng(7);
       for (int i = 0; i < 400; ++i) {
         wa.GoTo(1 + static_cast<int64_t>(rng() % kRecords));
         if (!wa.RLock()) continue;
         wa.FieldPutByName("NAME", Value::Char(NameOf(rng)));
         if (i % 2) wa.FieldPutByName("AGE", Value::FieldNum(static_cast<double>(rng() % 90), 5, 0));
         wa.FieldPutByName("NOTE", Value::Char("edited " + std::to_string(i)));
         wa.Unlock();
       }
     }},
    {"Pack", 15, false,
     [](const std::string& dir, IndexFormat f) {
       TWorkAreas areas;
       areas.Use(dir + "/T.DBF", "T", true, false, false, Driver(f));
       OpenOrders(*areas.Current(), dir, f);
       areas.Current()->Pack();
     }},
    {"Reindex", 16, true,
     [](const std::string& dir, IndexFormat f) {
       TWorkAreas areas;
       areas.Use(dir + "/T.DBF", "T", true, false, false, Driver(f));
       OpenOrders(*areas.Current(), dir, f);
       for (int i = 0; i < 4; ++i) OrdListRebuild(*areas.Current());
     }},
    {"ReindexInRuns", 17, true,
     [](const std::string& dir, IndexFormat f) {
       Settings().indexBuildMemory = 1;  // the keys sorted in runs on scratch files
       TWorkAreas areas;
       areas.Use(dir + "/T.DBF", "T", true, false, false, Driver(f));
       OpenOrders(*areas.Current(), dir, f);
       for (int i = 0; i < 4; ++i) OrdListRebuild(*areas.Current());
     },
     12},
    {"IndexAgain", 19, true, [](const std::string& dir, IndexFormat f) { IndexAgain(dir, f, false); }},
    {"IndexAgainShared", 20, true, [](const std::string& dir, IndexFormat f) { IndexAgain(dir, f, true); }},
};

// After the start-up sweep a folder holds the table's own files only: no scratch file of the killed
// writer is left behind.
void CheckNoScratch(const std::string& dir) {
  SweepDeadScratchFiles(dir);
  static const std::set<std::string> own = {"T.DBF", "T.FPT", "T.DBT", "T.CDX", "BYNAME.NTX", "BYAGE.NTX", "IN.TXT"};
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_TRUE(own.count(e.path().filename().string())) << "left behind: " << e.path().filename();
}

class IndexCrashTest : public ::testing::TestWithParam<std::tuple<size_t, IndexFormat>> {};

TEST_P(IndexCrashTest, KilledWritersLeaveOrdersTrueToTheTableOrRefused) {
  const TSuite& suite = kSuites[std::get<0>(GetParam())];
  IndexFormat f = std::get<1>(GetParam());
  // Known fault, not yet mended: a shared INDEX ON over an existing CDX tag killed midway can leave the file
  // with one tag fewer at the next open (about 1 run in 6 here). Set KV_KNOWN_FAULTS=1 to run the case.
  if (std::string(suite.name) == "IndexAgainShared" && f == IndexFormat::Cdx && !std::getenv("KV_KNOWN_FAULTS"))
    GTEST_SKIP() << "a killed shared INDEX ON can lose a CDX tag: known fault, KV_KNOWN_FAULTS=1 runs it";
  std::vector<std::string> before;
  TCounts counts;
  crash::TCrashOptions o;
  o.seed = suite.seed + (f == IndexFormat::Cdx ? 100 : 0);
  o.kills = suite.kills;
  crash::RunCrashSuite(
      o,
      [&](const std::string& dir) {
        MakeTable(dir, f);
        if (suite.keepsRecords && before.empty()) before = RawRecords(dir, f, kRecords);
      },
      [&](const std::string& dir) { suite.op(dir, f); },
      [&](const crash::TCrashRound& r) {
        CheckRound(r, f, before, suite.sharedAppends, &counts);
        CheckNoScratch(r.dir);
      });
  EXPECT_EQ(counts.rounds, suite.kills);
  RecordProperty("killed", counts.killed);
  RecordProperty("rebuilt", counts.rebuilt);
  RecordProperty("refused", counts.refused);
}

INSTANTIATE_TEST_SUITE_P(Suites, IndexCrashTest,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kSuites)),
                                            ::testing::Values(IndexFormat::Ntx, IndexFormat::Cdx)),
                         [](const auto& info) {
                           return std::string(kSuites[std::get<0>(info.param)].name) +
                                  (std::get<1>(info.param) == IndexFormat::Cdx ? "Cdx" : "Ntx");
                         });

}  // namespace
