// The order list as the system uses it: temporary and cancelled indexes, the progress callback, files
// told apart by content, refused keys, closing the list, focus by name and number, scopes, SEEK LAST,
// key positions in conditional orders and CMXKEYNO() on the selected area.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "index_test_util.h"
#include "platform/xbase/error.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/settings.h"

using namespace kv::xbase;

namespace {

// NAME C(4), AGE N(3), NOTE M: ("BOB", 30), ("AL", 5), ("BOB", 12), ("CY", 7), ("AL", 40).
class OrdersTest : public ::testing::TestWithParam<IndexFormat> {
 protected:
  void SetUp() override {
    Settings().deleted = false;
    std::string driver = Cdx() ? "DBFCDX" : "DBFNTX";
    DbCreate(dir_ / "T.DBF", {{"NAME", 'C', 4, 0}, {"AGE", 'N', 3, 0}, {"NOTE", 'M', 10, 0}}, driver);
    areas_.Use(dir_ / "T.DBF", {}, false, false, false, driver);
    wa_ = areas_.Current();
    const std::pair<const char*, int> rows[] = {{"BOB", 30}, {"AL", 5}, {"BOB", 12}, {"CY", 7}, {"AL", 40}};
    for (auto& r : rows) {
      ASSERT_TRUE(wa_->AppendBlank());
      wa_->FieldPutByName("NAME", Value::Char(r.first));
      wa_->FieldPutByName("AGE", Value::FieldNum(r.second, 3, 0));
    }
    wa_->Commit();
  }
  bool Cdx() const { return GetParam() == IndexFormat::Cdx; }
  std::string Ext() const { return Cdx() ? ".CDX" : ".NTX"; }
  TIndexCreate Spec(const std::string& bag, const std::string& key) {
    TIndexCreate c;
    c.bag = dir_ / bag;
    c.key = key;
    c.format = GetParam();
    return c;
  }
  kvidx::TempDir dir_;
  TWorkAreas areas_;
  TWorkArea* wa_ = nullptr;
};

TEST_P(OrdersTest, TemporaryIndexIsErasedOnCloseAndOnEveryPath) {
  TIndexCreate c = Spec("_TMP_001" + Ext(), "NAME");
  c.temporary = true;
  ASSERT_TRUE(OrdCreate(*wa_, c));
  EXPECT_TRUE(std::filesystem::exists(c.bag));
  OrdListClear(*wa_);
  EXPECT_FALSE(std::filesystem::exists(c.bag));
  areas_.CloseAll();
  {
    // An area dropped without a Close() (an exception unwinding past it) still erases it.
    TWorkAreas other;
    other.Use(dir_ / "T.DBF", "T2", false, true, true);
    TIndexCreate c2 = Spec("_TMP_002" + Ext(), "AGE");
    c2.temporary = true;
    ASSERT_TRUE(OrdCreate(*other.Current(), c2));
    EXPECT_TRUE(std::filesystem::exists(c2.bag));
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / ("_TMP_002" + Ext())));
}

TEST_P(OrdersTest, ProgressIsCalledEveryNRecordsAndCanCancel) {
  std::vector<uint32_t> calls;
  TIndexCreate c = Spec("P" + Ext(), "NAME");
  c.every = 2;
  c.progress = [&](uint32_t n) {
    calls.push_back(n);
    return true;
  };
  wa_->GoTo(3);
  ASSERT_TRUE(OrdCreate(*wa_, c));
  EXPECT_EQ(calls, (std::vector<uint32_t>{2, 4, 5}));
  EXPECT_EQ(wa_->RecNo(), 3);  // the record pointer is kept
  EXPECT_EQ(OrdKeyCount(*wa_), 5);  // every record, whatever the current one
  calls.clear();
  TIndexCreate cancel = Spec("Q" + Ext(), "AGE");
  cancel.every = 1;
  cancel.progress = [&](uint32_t n) {
    calls.push_back(n);
    return n < 2;
  };
  EXPECT_FALSE(OrdCreate(*wa_, cancel));
  EXPECT_EQ(calls, (std::vector<uint32_t>{1, 2}));
  EXPECT_FALSE(std::filesystem::exists(cancel.bag));
  EXPECT_EQ(OrdCount(*wa_), 1);
  EXPECT_EQ(OrdName(*wa_), "P");
}

TEST_P(OrdersTest, TheFormatIsToldByContentNotByName) {
  // A CDX written under the name X.NTX (as a CDX work area names its indexes) and an NTX named Y.CDX.
  TIndexCreate a = Spec("X.NTX", "NAME");
  a.format = IndexFormat::Cdx;
  TIndexCreate b = Spec("Y.CDX", "AGE");
  b.format = IndexFormat::Ntx;
  ASSERT_TRUE(OrdCreate(*wa_, a));
  ASSERT_TRUE(OrdCreate(*wa_, b));
  OrdListClear(*wa_);
  EXPECT_EQ(OrdCount(*wa_), 0);
  OrdListAdd(*wa_, dir_ / "X.NTX");
  OrdListAdd(*wa_, dir_ / "Y.CDX");
  ASSERT_EQ(OrdCount(*wa_), 2);
  EXPECT_EQ(OrdNumber(*wa_), 1);  // the first order of the first file takes control
  EXPECT_EQ(kvidx::Walk(*wa_), (std::vector<uint32_t>{2, 5, 1, 3, 4}));
  EXPECT_EQ(OrdSetFocus(*wa_, std::string("y")), "X");
  EXPECT_EQ(kvidx::Walk(*wa_), (std::vector<uint32_t>{2, 4, 3, 1, 5}));
  EXPECT_EQ(OrdSetFocus(*wa_, 0), "Y");
  EXPECT_EQ(kvidx::Walk(*wa_), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

TEST_P(OrdersTest, RefusedKeysLeaveNothingBehind) {
  struct {
    const char* key;
    const char* forText;
    int genCode;
  } cases[] = {
      {"NOTE", "", EG_DATATYPE},           // a memo cannot be a key
      {"NOSUCH", "", 0},                   // an unknown name: the compiler's error
      {"NAME +", "", 0},                   // bad syntax
      {"NAME", "AGE", EG_DATATYPE},        // a FOR condition that is not logical
      {"SPACE(300)", "", EG_DATAWIDTH},    // longer than a key may be
  };
  for (auto& k : cases) {
    TIndexCreate c = Spec("R" + Ext(), k.key);
    c.forText = k.forText;
    try {
      OrdCreate(*wa_, c);
      ADD_FAILURE() << k.key << ": no error";
    } catch (const KvError& e) {
      if (k.genCode) {
        EXPECT_EQ(e.genCode, k.genCode) << k.key << ": " << e.description;
      }
      EXPECT_FALSE(e.description.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(c.bag)) << k.key;
    EXPECT_EQ(OrdCount(*wa_), 0) << k.key;
  }
}

TEST_P(OrdersTest, ScopesSeekLastAndKeyPositionsInAConditionalOrder) {
  TIndexCreate c = Spec("N" + Ext(), "NAME");
  c.forText = "AGE > 6";
  ASSERT_TRUE(OrdCreate(*wa_, c));
  EXPECT_EQ(kvidx::Walk(*wa_), (std::vector<uint32_t>{5, 1, 3, 4}));  // AL(40) BOB BOB CY
  EXPECT_EQ(OrdKeyCount(*wa_), 4);
  wa_->GoTo(3);
  EXPECT_EQ(OrdKeyNo(*wa_), 3);
  wa_->GoTo(2);  // AGE 5: no key in this order
  EXPECT_EQ(OrdKeyNo(*wa_), 0);
  EXPECT_TRUE(wa_->Seek(Value::Char("BOB"), false, true));
  EXPECT_EQ(wa_->RecNo(), 3);
  OrdScope(*wa_, Value::Char("B"), Value::Char("BOB"));
  EXPECT_EQ(kvidx::Walk(*wa_), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(OrdKeyCount(*wa_), 2);
  wa_->GoTo(3);
  EXPECT_EQ(OrdKeyNo(*wa_), 2);
  EXPECT_FALSE(wa_->Seek(Value::Char("CY")));
  OrdScope(*wa_, Value(), Value());
  EXPECT_EQ(kvidx::Walk(*wa_).size(), 4u);
}

TEST_P(OrdersTest, TwoOrdersInOneBagOrTwoFilesReopenAlike) {
  TIndexCreate a = Spec(Cdx() ? "B.CDX" : "B1.NTX", "NAME");
  a.tag = "BYNAME";
  TIndexCreate b = Spec(Cdx() ? "B.CDX" : "B2.NTX", "AGE");
  b.tag = "BYAGE";
  b.descend = true;
  ASSERT_TRUE(OrdCreate(*wa_, a));
  ASSERT_TRUE(OrdCreate(*wa_, b));
  EXPECT_EQ(OrdCount(*wa_), 2);
  EXPECT_EQ(OrdName(*wa_), "BYAGE");
  EXPECT_EQ(OrdKeyTexts(*wa_), (std::vector<std::string>{"NAME", "AGE"}));
  ASSERT_TRUE(wa_->AppendBlank());
  wa_->FieldPutByName("NAME", Value::Char("AA"));
  wa_->FieldPutByName("AGE", Value::FieldNum(99, 3, 0));
  areas_.CloseAll();
  areas_.Use(dir_ / "T.DBF", {}, false, false, false, Cdx() ? "DBFCDX" : "DBFNTX");
  wa_ = areas_.Current();
  OrdListAdd(*wa_, a.bag);
  if (!Cdx()) OrdListAdd(*wa_, b.bag);
  ASSERT_EQ(OrdCount(*wa_), 2);
  OrdSetFocus(*wa_, std::string("BYNAME"));
  EXPECT_EQ(kvidx::Walk(*wa_), (std::vector<uint32_t>{6, 2, 5, 1, 3, 4}));
  OrdSetFocus(*wa_, 2);
  EXPECT_EQ(kvidx::Walk(*wa_), (std::vector<uint32_t>{6, 5, 1, 3, 4, 2}));
  OrdListRebuild(*wa_);
  EXPECT_EQ(kvidx::Walk(*wa_), (std::vector<uint32_t>{6, 5, 1, 3, 4, 2}));
}

TEST_P(OrdersTest, TwoAreasOfOneProcessShareAnOpenIndex) {
  areas_.CloseAll();
  std::string driver = Cdx() ? "DBFCDX" : "DBFNTX";
  TWorkAreas areas;
  areas.Use(dir_ / "T.DBF", "A", true, true, false, driver);
  TWorkArea& a = *areas.Current();
  areas.Use(dir_ / "T.DBF", "B", true, true, false, driver);
  TWorkArea& b = *areas.Current();
  TIndexCreate c = Spec("S" + Ext(), "NAME");
  ASSERT_TRUE(OrdCreate(a, c));
  OrdListAdd(b, c.bag);
  // A change made through one area moves the key the other area walks.
  ASSERT_TRUE(a.AppendBlank());
  a.FieldPutByName("NAME", Value::Char("AA"));
  a.Commit();
  a.GoTo(4);
  ASSERT_TRUE(a.RLock());
  a.FieldPutByName("NAME", Value::Char("ZZ"));
  a.Unlock();
  EXPECT_EQ(kvidx::Walk(b), (std::vector<uint32_t>{6, 2, 5, 1, 3, 4}));
  if (Cdx()) {
    // A tag added through one area is an order of the other area too.
    TIndexCreate t = Spec("S.CDX", "AGE");
    t.tag = "BYAGE";
    ASSERT_TRUE(OrdCreate(a, t));
    EXPECT_EQ(OrdCount(b), 2);
    EXPECT_EQ(OrdName(b), "S");
  }
  // The file is written once the last area closes it, with every change.
  areas.CloseArea(areas.AreaOf("A"));
  areas.Select(std::string_view("B"));
  ASSERT_TRUE(b.RLock(2));
  b.GoTo(2);
  b.FieldPutByName("NAME", Value::Char("ZY"));
  b.Unlock();
  areas.CloseAll();
  areas.Use(dir_ / "T.DBF", "C", true, true, true, driver);
  OrdListAdd(*areas.Current(), c.bag);
  OrdSetFocus(*areas.Current(), std::string("S"));
  EXPECT_EQ(kvidx::Walk(*areas.Current()), (std::vector<uint32_t>{6, 5, 1, 3, 2, 4}));
}

TEST_P(OrdersTest, RecordsAnotherUserAppendedWithoutTheIndexAreIndexed) {
  areas_.CloseAll();
  std::string driver = Cdx() ? "DBFCDX" : "DBFNTX";
  TWorkAreas mine, theirs;
  mine.Use(dir_ / "T.DBF", "A", true, true, false, driver);
  TWorkArea& a = *mine.Current();
  TIndexCreate c = Spec("W" + Ext(), "NAME");
  ASSERT_TRUE(OrdCreate(a, c));
  // Another user, without the index open, appends two records.
  theirs.Use(dir_ / "T.DBF", "B", true, true, false, driver);
  TWorkArea& b = *theirs.Current();
  for (const char* n : {"AB", "BA"}) {
    ASSERT_TRUE(b.AppendBlank());
    b.FieldPutByName("NAME", Value::Char(n));
    b.Unlock();
  }
  EXPECT_EQ(kvidx::Walk(a), (std::vector<uint32_t>{6, 2, 5, 7, 1, 3, 4}));
  EXPECT_TRUE(a.Seek(Value::Char("BA")));
  EXPECT_EQ(a.RecNo(), 7);
  EXPECT_EQ(OrdKeyCount(a), 7);
  // They stay indexed: the file opens again as it was left, without a rebuild.
  mine.CloseAll();
  theirs.CloseAll();
  int rebuilt = 0;
  SetIndexRebuildNotice([&](const std::string&) { ++rebuilt; });
  theirs.Use(dir_ / "T.DBF", "C", true, true, true, driver);
  OrdListAdd(*theirs.Current(), c.bag);
  EXPECT_EQ(kvidx::Walk(*theirs.Current()), (std::vector<uint32_t>{6, 2, 5, 7, 1, 3, 4}));
  EXPECT_EQ(rebuilt, 0);
  SetIndexRebuildNotice(nullptr);
}

// A seek lands on a record without reading it yet: what it shows, its deletion flag and a change made
// to it are still the record's own, and with deleted records hidden the seek passes over them.
TEST_P(OrdersTest, ASeekShowsChangesAndHidesTheRecordItLands) {
  ASSERT_TRUE(OrdCreate(*wa_, Spec("S" + Ext(), "NAME")));
  ASSERT_TRUE(wa_->Seek(Value::Char("CY")));
  EXPECT_EQ(wa_->RecNo(), 4);
  EXPECT_FALSE(wa_->Deleted());
  EXPECT_EQ(wa_->FieldGetByName("AGE").Num(), 7);
  ASSERT_TRUE(wa_->Seek(Value::Char("AL")));
  EXPECT_EQ(wa_->RecNo(), 2);
  wa_->FieldPutByName("NAME", Value::Char("DO"));
  wa_->Delete();
  wa_->Commit();
  ASSERT_TRUE(wa_->Seek(Value::Char("DO")));
  EXPECT_EQ(wa_->RecNo(), 2);
  EXPECT_TRUE(wa_->Deleted());
  EXPECT_EQ(wa_->FieldGetByName("AGE").Num(), 5);
  Settings().deleted = true;
  EXPECT_FALSE(wa_->Seek(Value::Char("DO")));
  EXPECT_TRUE(wa_->Seek(Value::Char("AL")));
  EXPECT_EQ(wa_->RecNo(), 5);
  Settings().deleted = false;
}

// Keys that share their first eight bytes (a search compares those as one word and only then the
// rest): plain, soft and SEEK LAST seeks of probes shorter than a word, of a word and of more, hits
// and misses, land where a search of the sorted keys says, in ascending and descending orders.
TEST_P(OrdersTest, SeeksAmongKeysSharingTheirFirstBytesLandAsTheSortedKeys) {
  for (bool descend : {false, true}) {
    SCOPED_TRACE(descend ? "descending" : "ascending");
    kvidx::TempDir dir;
    const std::string driver = Cdx() ? "DBFCDX" : "DBFNTX";
    DbCreate(dir / "H.DBF", {{"K", 'C', 12, 0}}, driver);
    TWorkAreas areas;
    areas.Use(dir / "H.DBF", {}, false, false, false, driver);
    TWorkArea* wa = areas.Current();
    const char* heads[] = {"ABCDEFGH", "ABCDEFGI", "ABCDEFHA", "ZZZZZZZZ"};
    std::mt19937 rng(7);
    auto tail = [&](size_t n) {
      std::string t;
      for (size_t i = 0; i < n; ++i) t += "AB C"[rng() % 4];
      return t;
    };
    std::vector<std::pair<std::string, uint32_t>> keys;  // sorted into walk order below
    for (uint32_t r = 1; r <= 3000; ++r) {
      std::string k = heads[rng() % 3] + tail(4);
      ASSERT_TRUE(wa->AppendBlank());
      wa->FieldPutByName("K", Value::Char(k));
      keys.push_back({k, r});
    }
    wa->Commit();
    TIndexCreate c = Spec("", "K");
    c.bag = dir / ("H" + Ext());
    c.descend = descend;
    ASSERT_TRUE(OrdCreate(*wa, c));
    // Equal keys may walk in either record order: a landing is checked by its key.
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
      return descend ? a.first > b.first : a.first < b.first;
    });
    for (int i = 0; i < 600; ++i) {
      std::string probe = std::string(heads[rng() % 4]).substr(0, 4 + rng() % 5);
      if (probe.size() == 8) probe += tail(rng() % 5);
      const bool soft = rng() % 2, last = rng() % 3 == 0;
      SCOPED_TRACE("SEEK \"" + probe + "\"" + (soft ? " soft" : "") + (last ? " last" : ""));
      auto prefix = [&](const std::string& k) { return k.substr(0, probe.size()); };
      // The first key in walk order not before the probe, and the last one it prefixes.
      auto at = std::find_if(keys.begin(), keys.end(),
                             [&](const auto& k) { return descend ? prefix(k.first) <= probe : prefix(k.first) >= probe; });
      const bool hit = at != keys.end() && prefix(at->first) == probe;
      if (hit && last)
        while (at + 1 != keys.end() && prefix((at + 1)->first) == probe) ++at;
      EXPECT_EQ(wa->Seek(Value::Char(probe), soft, last), hit);
      if (hit || (soft && at != keys.end())) EXPECT_EQ(wa->FieldGetByName("K").Str(), at->first);
      else EXPECT_TRUE(wa->Eof());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, OrdersTest, ::testing::Values(IndexFormat::Ntx, IndexFormat::Cdx),
                         [](const auto& info) { return info.param == IndexFormat::Ntx ? "Ntx" : "Cdx"; });

TEST(StructuralIndex, ClearingTheListKeepsItAndNaturalOrderRules) {
  kvidx::TempDir dir;
  for (const char* f : {"T3.DBF", "T3.FPT", "T3.CDX", "T2NAME.NTX"}) kvidx::Copy(f, dir);
  TWorkAreas areas;
  areas.Use(dir / "T3.DBF", {}, false, true, true, "DBFCDX");
  TWorkArea& wa = *areas.Current();
  ASSERT_EQ(OrdCount(wa), 3);
  OrdListAdd(wa, dir / "T2NAME.NTX");  // T2 and T3 hold the same records
  EXPECT_EQ(OrdCount(wa), 4);
  EXPECT_EQ(OrdNumber(wa), 4);  // natural order was in control: the added file takes it
  OrdListClear(wa);
  EXPECT_EQ(OrdCount(wa), 3);
  EXPECT_EQ(OrdNumber(wa), 0);
}

// Another program updating an index holds the classic lock byte (NTX: 1,000,000,000) exclusively; the
// file is read only once it lets go.
TEST(IndexLocks, AnIndexBeingUpdatedElsewhereIsNotReadHalfWritten) {
  kvidx::TempDir dir;
  for (const char* f : {"T2.DBF", "T2.DBT", "T2AGE.NTX"}) kvidx::Copy(f, dir);
  int fd = ::open((dir / "T2AGE.NTX").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 1000000000;
  fl.l_len = 1;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
  TWorkAreas areas;
  areas.Use(dir / "T2.DBF", {}, false, true, true, "DBFNTX");
  try {
    OrdListAdd(*areas.Current(), dir / "T2AGE.NTX");
    ADD_FAILURE() << "read while locked";
  } catch (const KvError& e) {
    EXPECT_EQ(e.genCode, EG_LOCK);
  }
  ::close(fd);
  OrdListAdd(*areas.Current(), dir / "T2AGE.NTX");
  EXPECT_EQ(OrdCount(*areas.Current()), 1);
}

TEST(Cmxkeyno, PositionOfTheSelectedAreasRecordInItsActiveOrder) {
  kvidx::TempDir dir;
  for (const char* f : {"T1.DBF", "T1.FPT", "T1.CDX"}) kvidx::Copy(f, dir);
  TWorkAreas& areas = WorkAreas();
  areas.Use(dir / "T1.DBF", "CMX", true, true, true, "DBFCDX");
  TWorkArea& wa = *areas.Current();
  wa.GoTo(7);
  EXPECT_EQ(CMXKEYNO(), 7);  // natural order: the record number
  OrdSetFocus(wa, std::string("BYNAME"));
  auto order = kvidx::Lines(kvidx::Fixtures() + "/ORDER_BYNAME.txt");
  for (size_t i : {0u, 1u, 1234u, 2999u}) {
    wa.GoTo(std::stol(order[i]));
    EXPECT_EQ(CMXKEYNO(), static_cast<int64_t>(i + 1));
  }
  areas.CloseArea();
}

}  // namespace
