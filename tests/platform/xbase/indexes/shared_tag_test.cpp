// A tag made while other users have the table open and write it: two writers (forked children) append in
// runs and change NAME under their record locks while a third user runs INDEX ON NAME TAG NAME2 into the
// shared structural CDX. Every writer takes the new tag into its list at its next write and keeps it from
// then on, and the build itself takes every record as it stands when the tag appears: after all close,
// NAME2 holds every record once at its key, and the next open finds nothing to mend. The writers know
// the tags ID and, in one case, NAME too (a change of NAME then moves none of their keys until they see
// NAME2). A tag given again under its name with another key is followed the same way. A writer that cannot
// evaluate a new tag's key (it names another table this writer has not open) leaves the file marked, and
// the next open lays the tag out from the table. A writer whose file another user laid out again, smaller
// than where a tag it knew stood, goes on writing.
// An NTX file is known only to those who open it: the writers, at work when a third user made NAME2.NTX,
// never place their changes in it, so the file is marked and every open lays it out from the table (a
// writer that opens it meanwhile keeps it from then on); the mark goes once a layout finds nobody else
// with the table open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

#include "index_test_util.h"
#include "tests/platform/xbase/crash/crash_harness.h"
#include "platform/xbase/error.h"
#include "platform/xbase/order_list.h"

using namespace kv::xbase;

namespace {

pid_t Child(const std::function<void()>& fn) { return kvtest::crash::ForkOperation(fn); }
int Wait(pid_t pid) { return kvtest::crash::WaitChild(pid).exitStatus; }

bool Said(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

void CreateTag(TWorkArea& wa, const std::string& dir, const std::string& tag, const std::string& key) {
  TIndexCreate c;
  c.bag = dir + "/T.CDX";
  c.tag = tag;
  c.key = key;
  c.format = IndexFormat::Cdx;
  OrdCreate(wa, c);
}

void CreateNtx(TWorkArea& wa, const std::string& dir, const std::string& name, const std::string& key) {
  TIndexCreate c;
  c.bag = dir + "/" + name + ".NTX";
  c.key = key;
  c.format = IndexFormat::Ntx;
  OrdCreate(wa, c);
}

// T.DBF: ID N(10), NAME C(12); 50 records; structural tags `known` (NTX: the files `known`.NTX).
void MakeTable(const std::string& dir, const std::vector<std::string>& known, bool ntx = false) {
  DbCreate(dir + "/T.DBF", {{"ID", 'N', 10, 0}, {"NAME", 'C', 12, 0}}, ntx ? "DBFNTX" : "DBFCDX");
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, false, false, ntx ? "DBFNTX" : "DBFCDX");
  TWorkArea& wa = *areas.Current();
  for (int i = 1; i <= 50; ++i) {
    wa.AppendBlank();
    wa.FieldPutByName("ID", Value::FieldNum(i, 10, 0));
    wa.FieldPutByName("NAME", Value::Char("N" + std::to_string(i * 7919 % 1000)));
  }
  for (const std::string& t : known) {
    if (ntx) CreateNtx(wa, dir, t, t);
    else CreateTag(wa, dir, t, t);
  }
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

// How a writer uses the table: with the structural CDX, or with ID.NTX (`ntx`), and then whether it
// opens NAME2.NTX once the test has said the file exists (`joins`).
struct TWriterUse {
  bool ntx = false, joins = false;
};

// Appends runs of 1-20 records and changes NAME of records under their locks until the test has said
// "go on" (the tag exists) and it has done `after` more steps since.
void Writer(const std::string& dir, int w, int gate, int after, TWriterUse use = {}) {
  std::mt19937_64 rng(1000 + w);
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, true, false, use.ntx ? "DBFNTX" : "DBFCDX");
  TWorkArea& wa = *areas.Current();
  if (use.ntx) OrdListAdd(wa, dir + "/ID.NTX");
  OrdSetFocus(wa, std::string("ID"));
  int id = (w + 1) * 1000000, left = -1;
  while (left != 0) {
    if (left < 0 && Said(gate)) {
      left = after;
      if (use.joins) Patiently([&] { OrdListAdd(wa, dir + "/NAME2.NTX"); });
    }
    if (left > 0) --left;
    try {
      if (rng() % 2) {
        const int n = 1 + static_cast<int>(rng() % 20);
        for (int i = 0; i < n && wa.AppendBlank(); ++i) {
          wa.FieldPutByName("ID", Value::FieldNum(++id, 10, 0));
          wa.FieldPutByName("NAME", Value::Char("A" + std::to_string(rng() % 5000)));
        }
        wa.Commit();
        wa.Unlock();
      } else {
        for (int i = 0; i < 5; ++i) {
          wa.GoTo(1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(wa.LastRec())));
          if (!wa.RLock()) continue;
          wa.FieldPutByName("NAME", Value::Char("E" + std::to_string(rng() % 5000)));
          wa.Commit();
          wa.Unlock();
        }
      }
    } catch (const KvError&) {
      // An index lock held past the patience (the build holds it while it reads the table): the writer
      // goes on, as a user would after the message; the change stayed in its buffer and goes with the next.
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

// The records of the table whose key the order `tag` lacks (an order on NAME), and whether it walks as
// the table sorted by NAME.
struct TTagCheck {
  std::vector<uint32_t> missing;
  bool sorted = false;
  int64_t records = 0;
};
TTagCheck CheckTag(TWorkArea& wa, const std::string& tag, const std::string& key) {
  TTagCheck out;
  out.records = wa.LastRec();
  std::vector<std::pair<std::string, uint32_t>> want;
  TExpr k = wa.Compile(key, std::nullopt);
  for (uint32_t r = 1; r <= wa.LastRec(); ++r) {
    wa.GoTo(r);
    want.push_back({k.Eval().Str(), r});
  }
  std::sort(want.begin(), want.end());
  OrdSetFocus(wa, tag);
  std::vector<uint32_t> walk = kvidx::Walk(wa), wantRecs;
  for (auto& p : want) wantRecs.push_back(p.second);
  out.sorted = walk == wantRecs;
  std::set<uint32_t> met(walk.begin(), walk.end());
  for (uint32_t r = 1; r <= wa.LastRec(); ++r)
    if (!met.count(r)) out.missing.push_back(r);
  return out;
}

struct TTagCase {
  const char* name;
  std::vector<std::string> known;  // the tags the writers have before the build
  // The tag given again under a name the writers keep, with another key (NAME2 is then UPPER(NAME)'s).
  bool again;
};

void PrintTo(const TTagCase& c, std::ostream* os) { *os << c.name; }

class SharedTagTest : public ::testing::TestWithParam<TTagCase> {};

TEST_P(SharedTagTest, ATagMadeBesideWritersHoldsEveryRecordAtItsKey) {
  const TTagCase& c = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, c.known);
  if (c.again) {
    TWorkAreas areas;
    areas.Use(dir + "/T.DBF", "T", true, false, false, "DBFCDX");
    CreateTag(*areas.Current(), dir, "NAME2", "ID");
  }
  const std::string key = c.again ? "UPPER(NAME)" : "NAME";
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> writers;
  for (int w = 0; w < 2; ++w) writers.push_back(Child([&, w] { Writer(dir, w, gate[0], 300); }));
  {
    // The third user opens the table once the writers are at work and builds the tag beside them.
    TWorkAreas areas;
    areas.Use(dir + "/T.DBF", "T", true, true, false, "DBFCDX");
    TWorkArea& wa = *areas.Current();
    while (wa.LastRec() < 400) {
      pollfd none{};
      ::poll(&none, 0, 5);
      wa.GoTo(1);
    }
    for (int tries = 0;; ++tries) {
      try {
        CreateTag(wa, dir, "NAME2", key);
        break;
      } catch (const KvError& e) {
        if (e.genCode != EG_LOCK || tries == 20) throw;
      }
    }
    if (::write(gate[1], "gg", 2) != 2) ADD_FAILURE() << "gate";
    areas.CloseAll();
  }
  for (pid_t p : writers) EXPECT_EQ(Wait(p), 0);
  ::close(gate[0]);
  ::close(gate[1]);
  std::vector<std::string> rebuilt;
  SetIndexRebuildNotice([&](const std::string& f) { rebuilt.push_back(f); });
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, true, false, "DBFCDX");
  SetIndexRebuildNotice({});
  EXPECT_TRUE(rebuilt.empty()) << "the next open rebuilt " << rebuilt.front();
  TWorkArea& wa = *areas.Current();
  TTagCheck got = CheckTag(wa, "NAME2", key);
  EXPECT_TRUE(got.missing.empty()) << "NAME2 lacks the keys of " << got.missing.size() << " of " << got.records << " records";
  EXPECT_TRUE(got.sorted) << "NAME2 does not walk as the table sorted by " << key;
  EXPECT_EQ(OrdKeyCount(wa), got.records);
  // A seek finds an edited record by its name.
  for (uint32_t r = 1; r <= wa.LastRec(); r += 97) {
    wa.GoTo(r);
    Value v = wa.Compile(key, std::nullopt).Eval();
    EXPECT_TRUE(wa.Seek(v)) << "record " << r;
  }
  for (const std::string& t : c.known) {
    TTagCheck other = CheckTag(wa, t, t == "ID" ? "STR(ID, 10)" : t);
    EXPECT_TRUE(other.sorted && other.missing.empty()) << t;
  }
}

TEST(SharedTagUnkept, ATagAWriterCannotEvaluateIsLaidOutAgainAtTheNextOpen) {
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, {"ID"});
  DbCreate(dir + "/O.DBF", {{"X", 'C', 3, 0}}, "DBFCDX");
  auto useOther = [&](TWorkAreas& areas) {
    areas.Use(dir + "/O.DBF", "OTHER", true, true, false, "DBFCDX");
    areas.Current()->AppendBlank();
    areas.Current()->FieldPutByName("X", Value::Char("XYZ"));
    areas.Current()->Commit();
    areas.Current()->Unlock();
  };
  int go[2], ready[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(ready), 0);
  pid_t writer = Child([&] {
    TWorkAreas areas;
    areas.Use(dir + "/T.DBF", "T", true, true, false, "DBFCDX");
    TWorkArea& wa = *areas.Current();
    char c;
    if (::write(ready[1], "r", 1) != 1 || ::read(go[0], &c, 1) != 1) throw std::runtime_error("pipe");
    wa.GoTo(5);
    if (!wa.RLock()) throw std::runtime_error("lock");
    wa.FieldPutByName("NAME", Value::Char("CHANGED"));
    wa.Commit();
    wa.Unlock();
    areas.CloseAll();
  });
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  {
    TWorkAreas areas;
    useOther(areas);
    areas.Use(dir + "/T.DBF", "T", true, true, false, "DBFCDX");
    CreateTag(*areas.Current(), dir, "NAME3", "NAME + OTHER->X");
    areas.CloseAll();
  }
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  EXPECT_EQ(Wait(writer), 0);
  for (int fd : {go[0], go[1], ready[0], ready[1]}) ::close(fd);
  std::vector<std::string> rebuilt;
  SetIndexRebuildNotice([&](const std::string& f) { rebuilt.push_back(f); });
  TWorkAreas areas;
  useOther(areas);
  areas.Use(dir + "/T.DBF", "T", true, true, false, "DBFCDX");
  SetIndexRebuildNotice({});
  EXPECT_EQ(rebuilt.size(), 1u);
  TTagCheck got = CheckTag(*areas.Current(), "NAME3", "NAME + OTHER->X");
  EXPECT_TRUE(got.sorted && got.missing.empty()) << got.missing.size() << " records missing";
}

TEST(SharedTagRelaid, AWriterGoesOnAfterAnotherUserLaysTheFileOutSmaller) {
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, {"ID"});
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, true, false, "DBFCDX");
  TWorkArea& wa = *areas.Current();
  auto change = [&](uint32_t r, const std::string& name) {
    wa.GoTo(r);
    ASSERT_TRUE(wa.RLock());
    wa.FieldPutByName("NAME", Value::Char(name));
    wa.Commit();
    wa.Unlock();
  };
  // The other user adds NAME2 at the file's end (which this writer takes into its list at its next
  // change), then lays the file out again: NAME2's header now lies where the new file has ended.
  auto other = [&](const std::function<void(TWorkArea&)>& step) {
    pid_t p = Child([&] {
      TWorkAreas mine;
      mine.Use(dir + "/T.DBF", "T", true, true, false, "DBFCDX");
      step(*mine.Current());
      mine.CloseAll();
    });
    ASSERT_EQ(Wait(p), 0);
  };
  other([&](TWorkArea& o) {
    for (int i = 0; i < 400; ++i) {
      o.AppendBlank();
      o.FieldPutByName("ID", Value::FieldNum(1000 + (i * 37) % 400, 10, 0));
      o.Commit();
      o.Unlock();
    }
    // Given three times: the last one's header lies past two copies of the tag, where the file laid out
    // again, holding one, ends.
    for (int i = 0; i < 3; ++i) CreateTag(o, dir, "NAME2", "NAME");
  });
  change(3, "SEEN");
  const auto before = std::filesystem::file_size(dir + "/T.CDX");
  other([&](TWorkArea& o) {
    if (!o.FLock()) throw std::runtime_error("file lock");
    OrdListRebuild(o);
    o.Unlock();
  });
  ASSERT_LT(std::filesystem::file_size(dir + "/T.CDX"), before);
  ASSERT_NO_THROW(change(4, "AFTER"));
  areas.CloseAll();
  TWorkAreas check;
  check.Use(dir + "/T.DBF", "T", true, true, false, "DBFCDX");
  TTagCheck got = CheckTag(*check.Current(), "NAME2", "NAME");
  EXPECT_TRUE(got.sorted && got.missing.empty());
}

class SharedNtxTest : public ::testing::TestWithParam<bool> {};

// GetParam(): the first writer opens NAME2.NTX as soon as it exists.
TEST_P(SharedNtxTest, AnIndexFileMadeBesideWritersIsLaidOutFromTheTableWhenOpened) {
  const bool joins = GetParam();
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, {"ID"}, true);
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> writers;
  for (int w = 0; w < 2; ++w)
    writers.push_back(Child([&, w] { Writer(dir, w, gate[0], 300, {true, joins && w == 0}); }));
  {
    TWorkAreas areas;
    areas.Use(dir + "/T.DBF", "T", true, true, false, "DBFNTX");
    TWorkArea& wa = *areas.Current();
    while (wa.LastRec() < 400) {
      pollfd none{};
      ::poll(&none, 0, 5);
      wa.GoTo(1);
    }
    Patiently([&] { CreateNtx(wa, dir, "NAME2", "NAME"); });
    areas.CloseAll();  // the writers are at work till they hear
    if (::write(gate[1], "gg", 2) != 2) ADD_FAILURE() << "gate";
  }
  for (pid_t p : writers) EXPECT_EQ(Wait(p), 0);
  ::close(gate[0]);
  ::close(gate[1]);
  std::vector<std::string> rebuilt;
  SetIndexRebuildNotice([&](const std::string& f) { rebuilt.push_back(f); });
  {
    TWorkAreas areas;
    areas.Use(dir + "/T.DBF", "T", true, true, false, "DBFNTX");
    TWorkArea& wa = *areas.Current();
    OrdListAdd(wa, dir + "/ID.NTX");
    OrdListAdd(wa, dir + "/NAME2.NTX");
    // A writer that kept the file and closed it last, alone, laid it out then.
    if (joins) EXPECT_LE(rebuilt.size(), 1u);
    else EXPECT_EQ(rebuilt.size(), 1u) << "the open of NAME2.NTX laid it out " << rebuilt.size() << " times";
    TTagCheck got = CheckTag(wa, "NAME2", "NAME");
    EXPECT_TRUE(got.missing.empty()) << "NAME2 lacks the keys of " << got.missing.size() << " of " << got.records << " records";
    EXPECT_TRUE(got.sorted) << "NAME2 does not walk as the table sorted by NAME";
    EXPECT_EQ(OrdKeyCount(wa), got.records);
    for (uint32_t r = 1; r <= wa.LastRec(); r += 97) {
      wa.GoTo(r);
      EXPECT_TRUE(wa.Seek(wa.FieldGetByName("NAME"))) << "record " << r;
    }
    TTagCheck id = CheckTag(wa, "ID", "STR(ID, 10)");
    EXPECT_TRUE(id.sorted && id.missing.empty());
  }
  // That layout found nobody else with the table open: the file is trusted from then on.
  rebuilt.clear();
  {
    TWorkAreas areas;
    areas.Use(dir + "/T.DBF", "T", true, true, false, "DBFNTX");
    OrdListAdd(*areas.Current(), dir + "/NAME2.NTX");
  }
  SetIndexRebuildNotice({});
  EXPECT_TRUE(rebuilt.empty()) << "the second open laid NAME2.NTX out again";
}

// Another user opens the table while the keys of a new NTX file are being read, changes a record
// already read and closes before the build ends: nobody else had the table open when the build began or
// has it when it ends, yet the file must not keep the record's old key.
TEST(SharedNtxPassing, AUserWhoCameAndWentDuringTheBuildIsNotMissed) {
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, {}, true);
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, true, false, "DBFNTX");
  TWorkArea& wa = *areas.Current();
  TIndexCreate c;
  c.bag = dir + "/NAME2.NTX";
  c.key = "NAME";
  c.format = IndexFormat::Ntx;
  c.every = 10;
  c.progress = [&](uint32_t r) {
    if (r != 20) return true;
    EXPECT_EQ(Wait(Child([&] {
                TWorkAreas other;
                other.Use(dir + "/T.DBF", "T", true, true, false, "DBFNTX");
                TWorkArea& o = *other.Current();
                o.GoTo(1);
                if (!o.RLock()) throw std::runtime_error("lock");
                o.FieldPutByName("NAME", Value::Char("PASSING"));
                o.Commit();
                o.Unlock();
                other.CloseAll();
              })),
              0);
    return true;
  };
  ASSERT_TRUE(OrdCreate(wa, c));
  areas.CloseAll();
  TWorkAreas check;
  check.Use(dir + "/T.DBF", "T", true, true, false, "DBFNTX");
  OrdListAdd(*check.Current(), dir + "/NAME2.NTX");
  TTagCheck got = CheckTag(*check.Current(), "NAME2", "NAME");
  EXPECT_TRUE(got.sorted && got.missing.empty());
  ASSERT_TRUE(check.Current()->Seek(Value::Char("PASSING")));
  EXPECT_EQ(check.Current()->RecNo(), 1);
}

// One user keeps the table open without NAME2.NTX from before the file was made until after a second
// opening laid it out again: that layout keeps the mark, and the user's later change, which the file
// never got, is laid out at the next open.
TEST(SharedNtxKept, TheMarkStaysWhileAUserWithoutTheFileHasTheTable) {
  kvidx::TempDir tmp;
  const std::string dir = tmp.Path();
  MakeTable(dir, {}, true);
  TWorkAreas areas;
  auto use = [&](const char* alias) -> TWorkArea& {
    areas.Use(dir + "/T.DBF", alias, true, true, false, "DBFNTX");
    return *areas.Current();
  };
  TWorkArea& without = use("X");
  {
    TWorkArea& maker = use("Y");
    CreateNtx(maker, dir, "NAME2", "NAME");
    areas.CloseArea(areas.AreaOf("Y"));
  }
  std::vector<std::string> rebuilt;
  SetIndexRebuildNotice([&](const std::string& f) { rebuilt.push_back(f); });
  TWorkArea& second = use("Z");
  OrdListAdd(second, dir + "/NAME2.NTX");
  EXPECT_EQ(rebuilt.size(), 1u);
  areas.CloseArea(areas.AreaOf("Z"));
  without.GoTo(3);
  ASSERT_TRUE(without.RLock());
  without.FieldPutByName("NAME", Value::Char("LATER"));
  without.Commit();
  without.Unlock();
  areas.CloseAll();
  rebuilt.clear();
  TWorkAreas check;
  check.Use(dir + "/T.DBF", "T", true, true, false, "DBFNTX");
  OrdListAdd(*check.Current(), dir + "/NAME2.NTX");
  SetIndexRebuildNotice({});
  EXPECT_EQ(rebuilt.size(), 1u);
  ASSERT_TRUE(check.Current()->Seek(Value::Char("LATER")));
  EXPECT_EQ(check.Current()->RecNo(), 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedNtxTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "AWriterOpensIt" : "NobodyElseOpensIt"); });

INSTANTIATE_TEST_SUITE_P(Cases, SharedTagTest,
                         ::testing::Values(TTagCase{"WritersKnowOnlyID", {"ID"}, false},
                                           TTagCase{"WritersKnowIDAndName", {"ID", "NAME"}, false},
                                           TTagCase{"TagGivenAgainWithAnotherKey", {"ID"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
