// Orders kept right while records change: a reference model (the records sorted by their field values,
// equal keys by record number for CDX and by the time the key was last set for NTX; a UNIQUE order
// holding the first record that took each key, which keeps it until its own key changes) checked
// against walks with SET DELETED off and on, key numbers, and seeks that hit, miss and soft-seek, after
// appends, edits, deletes, recalls, reopening, a pack and a zap, for conditional, unique, descending and
// unique+descending orders on C, N, D and L keys in both formats; a small unique case by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include "index_test_util.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_table.h"
#include "platform/xbase/ntx_file.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/settings.h"

using namespace kv::xbase;

namespace {

struct TOrderCase {
  const char* tag;
  const char* key;
  const char* forText;
  bool descend;
  const char* field;  // the field the key is (the model compares its values)
  bool unique;
};

const TOrderCase kCases[] = {
    {"BYNAME", "NAME", "", false, "NAME", false},
    {"BYAGE", "AGE", "", true, "AGE", false},
    {"BYBORN", "BORN", "OK", false, "BORN", false},
    {"BYOK", "OK", "", false, "OK", false},
    {"OLDNAME", "NAME", "AGE > 20", true, "NAME", false},
    {"UNAME", "NAME", "", false, "NAME", true},
    {"UAGE", "AGE", "OK", true, "AGE", true},
    {"UBORN", "BORN", "", true, "BORN", true},
    {"UOK", "OK", "", false, "OK", true},
};

int CmpVal(const Value& a, const Value& b) {
  switch (a.TypeLetter()) {
    case 'C': return a.Str().compare(b.Str()) < 0 ? -1 : (a.Str() == b.Str() ? 0 : 1);
    case 'N': return a.Num() < b.Num() ? -1 : (a.Num() > b.Num() ? 1 : 0);
    case 'D': return a.Julian() < b.Julian() ? -1 : (a.Julian() > b.Julian() ? 1 : 0);
    case 'L': return static_cast<int>(a.Bool()) - static_cast<int>(b.Bool());
  }
  return 0;
}

class MaintenanceTest : public ::testing::TestWithParam<IndexFormat> {
 protected:
  void SetUp() override {
    Settings().deleted = false;
    DbCreate(dir_ / "M.DBF", {{"NAME", 'C', 6, 0}, {"AGE", 'N', 5, 1}, {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0}},
             Cdx() ? "DBFCDX" : "DBFNTX");
    Open();
  }
  void TearDown() override { Settings().deleted = false; }

  bool Cdx() const { return GetParam() == IndexFormat::Cdx; }
  std::string Bag(const TOrderCase& c) const { return Cdx() ? dir_ / "M.CDX" : dir_ / (std::string(c.tag) + ".NTX"); }
  void Open() {
    areas_.Use(dir_ / "M.DBF", {}, false, false, false, Cdx() ? "DBFCDX" : "DBFNTX");
    wa_ = areas_.Current();
  }

  // Values no record holds (full width, so that no key has them as a prefix), below, between and above.
  static std::vector<Value> MissingValues(const std::string& field) {
    if (field == "NAME") return {Value::Char("B     "), Value::Char("ZZZZZZ"), Value::Char("      ")};
    if (field == "AGE") return {Value::Num(-99, 1), Value::Num(15, 1), Value::Num(999, 1)};
    if (field == "BORN") return {Value::Date(1), Value::Date(JulianFromYmd(1950, 1, 1)), Value::Date(JulianFromYmd(2100, 1, 1))};
    return {};
  }

  void RandomRecord(std::mt19937& rng) {
    static const char* names[] = {"KIM", "LEE", "PARK", "AN", "", "\xB1\xE8\xB9\xCE", "ZED"};
    static const double ages[] = {-5.5, 0, 12.5, 30, 30, 99.9, 21};
    static const int64_t borns[] = {0, JulianFromYmd(2000, 2, 29), JulianFromYmd(1899, 12, 31), JulianFromYmd(1981, 10, 18)};
    switch (rng() % 4) {
      case 0: wa_->FieldPutByName("NAME", Value::Char(names[rng() % 7])); break;
      case 1: wa_->FieldPutByName("AGE", Value::FieldNum(ages[rng() % 7], 5, 1)); break;
      case 2: wa_->FieldPutByName("BORN", Value::Date(borns[rng() % 4])); break;
      case 3: wa_->FieldPutByName("OK", Value::Logical(rng() % 2)); break;
    }
  }

  // The model: each order's key value per record and when that key was last set (the NTX tie order).
  struct TModelEntry {
    Value key;
    uint64_t stamp;
    bool deleted;
  };
  // After each change of record r: an order whose key or FOR result of r changed got a new key (NTX:
  // after every equal key). In a UNIQUE order the record takes the key only when no record holds it.
  void Track(uint32_t r) {
    wa_->GoTo(r);
    for (const TOrderCase& c : kCases) {
      bool in = !*c.forText || wa_->Compile(c.forText).EvalBool();
      std::optional<Value> now;
      if (in) now = wa_->FieldGetByName(c.field);
      auto& last = seen_[c.tag];
      auto prev = last.find(r);
      bool same = prev != last.end() && prev->second.has_value() == now.has_value() &&
                  (!now || CmpVal(*prev->second, *now) == 0);
      last[r] = now;
      if (same) continue;
      auto& s = stamps_[c.tag];
      s.erase(r);
      if (!now) continue;
      if (c.unique)
        for (auto& [rr, ks] : s)
          if (CmpVal(ks.first, *now) == 0) goto held;
      s[r] = {*now, ++clock_};
    held:;
    }
  }
  void TrackAll() {
    stamps_.clear();
    seen_.clear();
    for (int64_t r = 1; r <= wa_->LastRec(); ++r) Track(static_cast<uint32_t>(r));
  }
  std::map<uint32_t, TModelEntry> ModelOf(const TOrderCase& c) {
    std::map<uint32_t, TModelEntry> m;
    for (auto& [r, ks] : stamps_[c.tag]) {
      wa_->GoTo(r);
      m[r] = {ks.first, ks.second, wa_->Deleted()};
    }
    return m;
  }
  std::vector<uint32_t> ModelWalk(const TOrderCase& c, const std::map<uint32_t, TModelEntry>& m) {
    std::vector<uint32_t> v;
    for (auto& [r, e] : m) v.push_back(r);
    std::stable_sort(v.begin(), v.end(), [&](uint32_t a, uint32_t b) {
      int k = CmpVal(m.at(a).key, m.at(b).key);
      if (k) return c.descend ? k > 0 : k < 0;
      if (Cdx()) return c.descend ? a > b : a < b;
      return m.at(a).stamp < m.at(b).stamp;
    });
    return v;
  }

  void CheckAll(const std::string& when) {
    for (const TOrderCase& c : kCases) {
      auto m = ModelOf(c);
      auto all = ModelWalk(c, m);
      OrdSetFocus(*wa_, std::string(c.tag));
      ASSERT_EQ(OrdName(*wa_), c.tag);
      Settings().deleted = false;
      ASSERT_EQ(kvidx::Walk(*wa_), all) << c.tag << " " << when;
      EXPECT_EQ(OrdKeyCount(*wa_), static_cast<int64_t>(all.size())) << c.tag;
      for (size_t i = 0; i < all.size(); i += 7) {
        wa_->GoTo(all[i]);
        EXPECT_EQ(OrdKeyNo(*wa_), static_cast<int64_t>(i + 1)) << c.tag << " " << when;
      }
      Settings().deleted = true;
      std::vector<uint32_t> live;
      for (uint32_t r : all)
        if (!m.at(r).deleted) live.push_back(r);
      ASSERT_EQ(kvidx::Walk(*wa_), live) << c.tag << " " << when << " (SET DELETED ON)";
      // Every key value present, and values between and beyond them, seek to the first visible entry
      // at their place: found when it has that key; a soft seek stays there either way.
      std::vector<Value> probes;
      for (auto& [r, e] : m) probes.push_back(e.key);
      for (const Value& v : MissingValues(c.field)) probes.push_back(v);
      for (const Value& key : probes) {
        for (bool del : {false, true})
          for (bool soft : {false, true}) {
            Settings().deleted = del;
            size_t p = 0;
            while (p < all.size() && (c.descend ? CmpVal(m.at(all[p]).key, key) > 0 : CmpVal(m.at(all[p]).key, key) < 0)) ++p;
            while (del && p < all.size() && m.at(all[p]).deleted) ++p;
            bool want = p < all.size() && CmpVal(m.at(all[p]).key, key) == 0;
            uint32_t at = p < all.size() && (want || soft) ? all[p] : 0u;
            EXPECT_EQ(wa_->Seek(key, soft), want) << c.tag << " " << when;
            EXPECT_EQ(wa_->Eof() ? 0u : static_cast<uint32_t>(wa_->RecNo()), at) << c.tag << " " << when << (soft ? " soft" : "");
          }
      }
      Settings().deleted = false;
    }
  }

  kvidx::TempDir dir_;
  TWorkAreas areas_;
  TWorkArea* wa_ = nullptr;
  std::map<std::string, std::map<uint32_t, std::pair<Value, uint64_t>>> stamps_;  // entries of each order
  std::map<std::string, std::map<uint32_t, std::optional<Value>>> seen_;           // each record's last key
  uint64_t clock_ = 0;
};

TEST_P(MaintenanceTest, OrdersFollowAppendsEditsDeletesRecallsPackAndZap) {
  std::mt19937 rng(19790101);
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(wa_->AppendBlank());
    for (int f = 0; f < 4; ++f) RandomRecord(rng);
  }
  wa_->Commit();
  for (const TOrderCase& c : kCases) {
    TIndexCreate spec;
    spec.bag = Bag(c);
    spec.tag = c.tag;
    spec.key = c.key;
    spec.forText = c.forText;
    spec.descend = c.descend;
    spec.unique = c.unique;
    ASSERT_TRUE(OrdCreate(*wa_, spec)) << c.tag;
  }
  TrackAll();
  CheckAll("after the build");
  OrdSetFocus(*wa_, 0);
  for (int step = 0; step < 150; ++step) {
    int op = static_cast<int>(rng() % 10);
    if (op < 2) {
      ASSERT_TRUE(wa_->AppendBlank());
      RandomRecord(rng);
    } else {
      wa_->GoTo(1 + static_cast<int64_t>(rng() % static_cast<uint32_t>(wa_->LastRec())));
      if (op < 7) RandomRecord(rng);
      else if (op < 9) wa_->Delete();
      else wa_->Recall();
    }
    wa_->Commit();
    Track(static_cast<uint32_t>(wa_->RecNo()));
    if (step % 50 == 49) CheckAll("after step " + std::to_string(step));
  }
  // A rewrite that keeps the records not deleted, in their order (as DELETE FOR does), while changes wait
  // to be placed: the orders keep their entries under the new numbers (NTX: equal keys in the order they
  // were set); UNIQUE orders are built again, each key with its first record.
  {
    std::vector<uint32_t> kept;
    std::map<uint32_t, uint32_t> renumber;
    for (int64_t r = 1; r <= wa_->LastRec(); ++r) {
      wa_->GoTo(r);
      if (!wa_->Deleted()) renumber[static_cast<uint32_t>(r)] = static_cast<uint32_t>(kept.size() + 1), kept.push_back(static_cast<uint32_t>(r));
    }
    ASSERT_LT(kept.size(), static_cast<size_t>(wa_->LastRec())) << "the steps deleted no record";
    auto before = stamps_;
    wa_->Rewrite(kept);
    TrackAll();
    for (const TOrderCase& c : kCases) {
      if (c.unique) continue;
      std::map<uint32_t, std::pair<Value, uint64_t>> moved;
      for (const auto& [r, ks] : before[c.tag])
        if (renumber.count(r)) moved[renumber[r]] = ks;
      stamps_[c.tag] = moved;
    }
    CheckAll("after a rewrite without the deleted records");
    for (int step = 0; step < 30; ++step) {  // and they go on taking changes
      wa_->GoTo(1 + static_cast<int64_t>(rng() % static_cast<uint32_t>(wa_->LastRec())));
      RandomRecord(rng);
      wa_->Commit();
      Track(static_cast<uint32_t>(wa_->RecNo()));
    }
    CheckAll("after changes following the rewrite");
  }
  // The changed orders are written when the table closes and read back the same.
  areas_.CloseAll();
  Open();
  for (const TOrderCase& c : kCases)
    if (!Cdx()) OrdListAdd(*wa_, Bag(c));
  if (Cdx()) {
    ASSERT_EQ(OrdCount(*wa_), static_cast<int>(std::size(kCases)));  // structural: opened with the table
  }
  CheckAll("after reopening");
  // PACK rebuilds: the equal keys of NTX orders start again in record order.
  wa_->Pack();
  TrackAll();
  CheckAll("after PACK");
  wa_->Zap();
  for (const TOrderCase& c : kCases) {
    OrdSetFocus(*wa_, std::string(c.tag));
    EXPECT_EQ(OrdKeyCount(*wa_), 0);
    wa_->GoTop();
    EXPECT_TRUE(wa_->Eof());
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, MaintenanceTest, ::testing::Values(IndexFormat::Ntx, IndexFormat::Cdx),
                         [](const auto& info) { return info.param == IndexFormat::Ntx ? "Ntx" : "Cdx"; });

// UNIQUE keeps the first record of each key; a changed holder takes its entry with it and the other
// records of the old key stay out until a rebuild (the classic drivers behave so; the fixtures show it).
class UniqueTest : public ::testing::TestWithParam<std::tuple<IndexFormat, bool>> {};

TEST_P(UniqueTest, FirstRecordOfEachKeyThroughChangesAndPack) {
  auto [fmt, descend] = GetParam();
  kvidx::TempDir dir;
  bool cdx = fmt == IndexFormat::Cdx;
  DbCreate(dir / "U.DBF", {{"NAME", 'C', 3, 0}}, cdx ? "DBFCDX" : "DBFNTX");
  TWorkAreas areas;
  areas.Use(dir / "U.DBF", {}, false, false, false, cdx ? "DBFCDX" : "DBFNTX");
  TWorkArea& wa = *areas.Current();
  for (const char* n : {"A", "B", "A", "C"}) {
    ASSERT_TRUE(wa.AppendBlank());
    wa.FieldPutByName("NAME", Value::Char(n));
  }
  TIndexCreate spec;
  spec.bag = dir / (cdx ? "U.CDX" : "U.NTX");
  spec.key = "NAME";
  spec.unique = true;
  spec.descend = descend;
  ASSERT_TRUE(OrdCreate(wa, spec));
  auto order = [&](std::vector<uint32_t> asc) {
    if (descend) std::reverse(asc.begin(), asc.end());
    return asc;
  };
  EXPECT_EQ(kvidx::Walk(wa), order({1, 2, 4}));
  EXPECT_EQ(OrdKeyCount(wa), 3);
  wa.GoTo(1);
  wa.FieldPutByName("NAME", Value::Char("D"));
  wa.Commit();
  EXPECT_EQ(kvidx::Walk(wa), order({2, 4, 1}));
  wa.GoTo(2);
  wa.Delete();
  Settings().deleted = true;
  EXPECT_EQ(kvidx::Walk(wa), order({4, 1}));
  EXPECT_FALSE(wa.Seek(Value::Char("B")));
  EXPECT_TRUE(wa.Eof());
  EXPECT_FALSE(wa.Seek(Value::Char("B"), true));
  EXPECT_EQ(wa.RecNo(), descend ? 0 + static_cast<int64_t>(wa.LastRec()) + 1 : 4);
  Settings().deleted = false;
  wa.Pack();  // records D, A, C are 1, 2, 3 now
  EXPECT_EQ(kvidx::Walk(wa), order({2, 3, 1}));
}

INSTANTIATE_TEST_SUITE_P(Formats, UniqueTest,
                         ::testing::Combine(::testing::Values(IndexFormat::Ntx, IndexFormat::Cdx), ::testing::Bool()));

}  // namespace

// Trees several pages deep (a 40-byte key leaves room for 18 NTX keys a page and few CDX keys a leaf)
// changed record by record, shared (pages written through) and exclusive (pages kept until commit):
// each order walks as the table sorted by its key (CDX: equal keys by record; NTX: equal keys in any
// order), every key seeks to the first record of its run, and the same holds after a rewrite that
// leaves records out (exclusive use) and after reopening.
class DeepTreeTest : public ::testing::TestWithParam<std::tuple<IndexFormat, bool>> {};

TEST_P(DeepTreeTest, RandomChangesLeaveTheOrdersAsTheTableSorted) {
  auto [fmt, shared] = GetParam();
  bool cdx = fmt == IndexFormat::Cdx;
  std::string driver = cdx ? "DBFCDX" : "DBFNTX";
  kvidx::TempDir dir;
  DbCreate(dir / "D.DBF", {{"NAME", 'C', 40, 0}, {"AGE", 'N', 5, 0}}, driver);
  TWorkAreas areas;
  areas.Use(dir / "D.DBF", {}, false, shared, false, driver);
  TWorkArea* wa = areas.Current();
  struct TSpec {
    const char* bag;
    const char* key;
    bool descend;
  };
  const TSpec specs[] = {{"DN", "NAME", false}, {"DA", "AGE", true}};
  for (const TSpec& s : specs) {
    TIndexCreate c;
    c.bag = dir / (cdx ? "D.CDX" : std::string(s.bag) + ".NTX");
    c.tag = s.bag;
    c.key = s.key;
    c.descend = s.descend;
    ASSERT_TRUE(OrdCreate(*wa, c));
  }
  std::mt19937 rng(4242);
  auto name = [&] { return std::string(1, static_cast<char>('A' + rng() % 6)) + std::to_string(rng() % 40); };
  auto check = [&](const char* when) {
    Settings().deleted = false;
    for (const TSpec& s : specs) {
      OrdSetFocus(*wa, std::string(s.bag));
      bool isName = std::string(s.key) == "NAME";
      auto keyOf = [&](uint32_t r) {
        wa->GoTo(r);
        return isName ? wa->FieldGetByName("NAME").Str() : std::to_string(100000 + static_cast<int>(wa->FieldGetByName("AGE").Num()));
      };
      std::vector<std::pair<std::string, uint32_t>> want;
      for (uint32_t r = 1; r <= wa->LastRec(); ++r) want.push_back({keyOf(r), r});
      std::sort(want.begin(), want.end(), [&](auto& a, auto& b) {
        if (a.first != b.first) return s.descend ? a.first > b.first : a.first < b.first;
        return s.descend ? a.second > b.second : a.second < b.second;
      });
      std::vector<std::pair<std::string, uint32_t>> got;
      for (uint32_t r : kvidx::Walk(*wa)) got.push_back({keyOf(r), r});
      ASSERT_EQ(got.size(), want.size()) << s.bag << " " << when;
      // NTX keeps equal keys in the order they were placed: compare each run as a set.
      for (size_t i = 0, j; i < got.size(); i = j) {
        for (j = i; j < got.size() && got[j].first == got[i].first; ++j) {
        }
        ASSERT_EQ(want[i].first, got[i].first) << s.bag << " " << when << " at " << i;
        std::vector<uint32_t> a, b;
        for (size_t k = i; k < j; ++k) {
          a.push_back(got[k].second);
          b.push_back(want[k].second);
        }
        if (!cdx) {
          std::sort(a.begin(), a.end());
          std::sort(b.begin(), b.end());
        }
        ASSERT_EQ(a, b) << s.bag << " " << when << " run of " << got[i].first;
        if (isName) {
          ASSERT_TRUE(wa->Seek(Value::Char(got[i].first))) << got[i].first;
          EXPECT_EQ(static_cast<uint32_t>(wa->RecNo()), got[i].second) << s.bag << " " << when;
        }
      }
      EXPECT_EQ(OrdKeyCount(*wa), static_cast<int64_t>(want.size()));
      for (size_t i = 0; i < got.size(); i += 97) {
        wa->GoTo(got[i].second);
        EXPECT_EQ(OrdKeyNo(*wa), static_cast<int64_t>(i + 1)) << s.bag << " " << when;
      }
    }
  };
  for (int i = 0; i < 1200; ++i) {
    ASSERT_TRUE(wa->AppendBlank());
    wa->FieldPutByName("NAME", Value::Char(name()));
    wa->FieldPutByName("AGE", Value::FieldNum(static_cast<double>(rng() % 300), 5, 0));
    if (shared) wa->Unlock();
  }
  wa->Commit();
  check("after appends");
  OrdSetFocus(*wa, 0);
  for (int i = 0; i < 1500; ++i) {
    wa->GoTo(1 + static_cast<int64_t>(rng() % static_cast<uint32_t>(wa->LastRec())));
    if (shared) {
      ASSERT_TRUE(wa->RLock());
    }
    if (rng() % 3) wa->FieldPutByName("NAME", Value::Char(rng() % 4 ? name() : std::string("ZZZ")));
    else wa->FieldPutByName("AGE", Value::FieldNum(static_cast<double>(rng() % 300), 5, 0));
    wa->Commit();
    if (shared) wa->Unlock();
  }
  check("after edits");
  if (!shared) {
    // A rewrite keeping two records of three (as DELETE FOR does) reads each order along its pages,
    // some of them decoded and changed since they were last written: the entries carried over under
    // the new numbers walk as the table sorted.
    std::vector<uint32_t> kept;
    for (uint32_t r = 1; r <= wa->LastRec(); ++r)
      if (r % 3) kept.push_back(r);
    for (int i = 0; i < 40; ++i) {
      wa->GoTo(1 + static_cast<int64_t>(rng() % static_cast<uint32_t>(wa->LastRec())));
      wa->FieldPutByName("NAME", Value::Char(name()));
    }
    wa->Commit();
    wa->Rewrite(kept);
    check("after a rewrite keeping two records of three");
  }
  areas.CloseAll();
  areas.Use(dir / "D.DBF", {}, false, shared, false, driver);
  wa = areas.Current();
  if (!cdx)
    for (const TSpec& s : specs) OrdListAdd(*wa, dir / (std::string(s.bag) + ".NTX"));
  check("after reopening");
}

INSTANTIATE_TEST_SUITE_P(Formats, DeepTreeTest,
                         ::testing::Combine(::testing::Values(IndexFormat::Ntx, IndexFormat::Cdx), ::testing::Bool()));

// Exclusive use places the keys of a run of appends together (merged with the order when they are
// many): the order then walks as if each key had been placed at once, equal NTX keys in the order they
// were set, also for a record changed while others waited, and a count taken while it is being
// changed leaves its old key out and its new one in.
class DeferredTest : public ::testing::TestWithParam<IndexFormat> {};

TEST_P(DeferredTest, ManyAppendsWalkAsPlacedOneByOne) {
  IndexFormat f = GetParam();
  bool cdx = f == IndexFormat::Cdx;
  kvidx::TempDir dir;
  DbCreate(dir / "Q.DBF", {{"NAME", 'C', 3, 0}}, cdx ? "DBFCDX" : "DBFNTX");
  TWorkAreas areas;
  areas.Use(dir / "Q.DBF", {}, false, false, false, cdx ? "DBFCDX" : "DBFNTX");
  TWorkArea& wa = *areas.Current();
  TIndexCreate c;
  c.bag = dir / (cdx ? "Q.CDX" : "Q.NTX");
  c.key = "NAME";
  ASSERT_TRUE(OrdCreate(wa, c));
  static const char* names[] = {"B", "A", "C", "A", "B"};
  std::vector<std::pair<std::string, uint64_t>> setAt(1);  // per record: name and when it was set
  uint64_t clock = 0;
  for (int i = 0; i < 700; ++i) {
    ASSERT_TRUE(wa.AppendBlank());
    wa.FieldPutByName("NAME", Value::Char(names[i % 5]));
    setAt.push_back({names[i % 5], ++clock});
    if (i == 350) {
      wa.GoTo(10);
      wa.FieldPutByName("NAME", Value::Char("A"));
      setAt[10] = {"A", ++clock};
      EXPECT_EQ(OrdKeyCount(wa), 351);  // read while record 10 is being changed
      std::vector<uint32_t> seen = kvidx::Walk(wa);  // (the walk commits record 10)
      EXPECT_EQ(seen.size(), 351u);
    }
  }
  wa.Commit();
  std::vector<uint32_t> want;
  for (uint32_t r = 1; r < setAt.size(); ++r) want.push_back(r);
  std::stable_sort(want.begin(), want.end(), [&](uint32_t a, uint32_t b) {
    if (setAt[a].first != setAt[b].first) return setAt[a].first < setAt[b].first;
    return cdx ? a < b : setAt[a].second < setAt[b].second;
  });
  EXPECT_EQ(kvidx::Walk(wa), want);
  EXPECT_EQ(OrdKeyCount(wa), 700);
  areas.CloseAll();
  areas.Use(dir / "Q.DBF", {}, false, true, false, cdx ? "DBFCDX" : "DBFNTX");
  if (!cdx) OrdListAdd(*areas.Current(), dir / "Q.NTX");
  OrdSetFocus(*areas.Current(), 1);  // a structural CDX opens with natural order in control
  EXPECT_EQ(kvidx::Walk(*areas.Current()), want);
}

// Many edits of existing records waiting at once (more than an eighth of the order: placed by merging
// them with the order's walk): each record's old key leaves, its newest key (or none, failing the FOR
// condition) takes its place, and the order walks as a fresh build of the same table.
TEST_P(DeferredTest, ManyWaitingEditsWalkAsAFreshBuild) {
  IndexFormat f = GetParam();
  bool cdx = f == IndexFormat::Cdx;
  kvidx::TempDir dir;
  DbCreate(dir / "E.DBF", {{"NAME", 'C', 6, 0}, {"AGE", 'N', 3, 0}}, cdx ? "DBFCDX" : "DBFNTX");
  TWorkAreas areas;
  areas.Use(dir / "E.DBF", {}, false, false, false, cdx ? "DBFCDX" : "DBFNTX");
  TWorkArea& wa = *areas.Current();
  std::mt19937 rng(808);
  auto name = [&] { return std::string(1, static_cast<char>('A' + rng() % 4)) + std::to_string(rng() % 1000); };
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(wa.AppendBlank());
    wa.FieldPutByName("NAME", Value::Char(name()));
    wa.FieldPutByName("AGE", Value::FieldNum(static_cast<double>(rng() % 50), 3, 0));
  }
  wa.Commit();
  TIndexCreate c;
  c.bag = dir / (cdx ? "E.CDX" : "E.NTX");
  c.tag = "KEPT";
  c.key = "NAME";
  c.forText = "AGE > 5";
  ASSERT_TRUE(OrdCreate(wa, c));
  OrdSetFocus(wa, 0);
  for (int i = 0; i < 900; ++i) {
    wa.GoTo(1 + static_cast<int64_t>(rng() % 2000));
    if (rng() % 2) wa.FieldPutByName("NAME", Value::Char(name()));
    else wa.FieldPutByName("AGE", Value::FieldNum(static_cast<double>(rng() % 50), 3, 0));
  }
  OrdSetFocus(wa, 1);
  std::vector<uint32_t> kept = kvidx::Walk(wa);
  TIndexCreate fresh = c;
  fresh.bag = dir / (cdx ? "F.CDX" : "F.NTX");
  fresh.tag = "FRESH";
  ASSERT_TRUE(OrdCreate(wa, fresh));
  std::vector<uint32_t> want = kvidx::Walk(wa);
  if (!cdx) {  // NTX keeps equal keys in the order they were set: compare keys and record sets
    auto keyed = [&](const std::vector<uint32_t>& v, bool sorted) {
      std::vector<std::pair<std::string, uint32_t>> out;
      for (uint32_t r : v) {
        wa.GoTo(r);
        out.push_back({wa.FieldGetByName("NAME").Str(), sorted ? r : 0});
      }
      if (sorted) std::sort(out.begin(), out.end());
      return out;
    };
    EXPECT_EQ(keyed(kept, false), keyed(want, false));
    EXPECT_EQ(keyed(kept, true), keyed(want, true));
  } else {
    EXPECT_EQ(kept, want);
  }
  EXPECT_GT(want.size(), 1000u);
}

INSTANTIATE_TEST_SUITE_P(Formats, DeferredTest, ::testing::Values(IndexFormat::Ntx, IndexFormat::Cdx),
                         [](const auto& info) { return info.param == IndexFormat::Ntx ? "Ntx" : "Cdx"; });

namespace {

// A search keeps what it learnt of the pages on the way down (the root, links to children, the first
// bytes of each key as numbers): every change of the order, splits and merges at the top included,
// must be seen by the very next seek. Each append or edit of a tree several pages deep (40-byte keys)
// is followed by a seek for the new key and, for an edit, for the key it replaced; every 60 changes
// every key is sought. Keys are unique, so each seek has one right record.
class SeekAfterEachChangeTest : public ::testing::TestWithParam<std::tuple<IndexFormat, bool>> {};

TEST_P(SeekAfterEachChangeTest, TheNextSeekSeesEveryChange) {
  auto [fmt, shared] = GetParam();
  const std::string driver = fmt == IndexFormat::Cdx ? "DBFCDX" : "DBFNTX";
  kvidx::TempDir dir;
  DbCreate(dir / "S.DBF", {{"NAME", 'C', 40, 0}}, driver);
  TWorkAreas areas;
  areas.Use(dir / "S.DBF", {}, false, shared, false, driver);
  TWorkArea* wa = areas.Current();
  TIndexCreate c;
  c.bag = dir / (fmt == IndexFormat::Cdx ? "S.CDX" : "SN.NTX");
  c.tag = "SN";
  c.key = "NAME";
  ASSERT_TRUE(OrdCreate(*wa, c));
  std::mt19937 rng(77);
  std::map<uint32_t, std::string> names;  // record -> its key as stored (40 bytes)
  auto full = [](std::string s) { return s.append(40 - s.size(), ' '); };
  auto seekLands = [&](const std::string& key, uint32_t rec, const std::string& when) {
    ASSERT_TRUE(wa->Seek(Value::Char(key))) << when << ": " << key;
    ASSERT_EQ(static_cast<uint32_t>(wa->RecNo()), rec) << when << ": " << key;
  };
  for (int n = 0; n < 700; ++n) {
    const std::string key = full(std::string(1, static_cast<char>('A' + rng() % 26)) + std::to_string(n));
    const std::string when = "change " + std::to_string(n);
    std::optional<std::string> old;
    uint32_t rec;
    if (names.empty() || rng() % 3) {
      ASSERT_TRUE(wa->AppendBlank());
      rec = static_cast<uint32_t>(wa->RecNo());
    } else {
      auto it = std::next(names.begin(), static_cast<long>(rng() % names.size()));
      rec = it->first;
      old = it->second;
      wa->GoTo(rec);
      if (shared) {
        ASSERT_TRUE(wa->RLock());
      }
    }
    wa->FieldPutByName("NAME", Value::Char(key));
    if (shared) wa->Unlock();
    names[rec] = key;
    seekLands(key, rec, when);
    if (old) {
      EXPECT_FALSE(wa->Seek(Value::Char(*old))) << when << ": replaced key " << *old << " still found";
    }
    if (n % 60 == 59)
      for (const auto& [r, k] : names) seekLands(k, r, when + ", all keys");
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SeekAfterEachChangeTest,
                         ::testing::Combine(::testing::Values(IndexFormat::Ntx, IndexFormat::Cdx), ::testing::Bool()));

}  // namespace

// A rewrite that keeps some records carries an order's entries over only while they name records of
// the table: an entry naming a record beyond it (a damaged page the order's counts do not show) makes
// the order be laid out from the table instead, whether it has a condition or not.
TEST(CarriedEntries, AnEntryBeyondTheTableLaysTheOrderOutFromTheTable) {
  struct TCase {
    const char* forText;
  };
  for (const TCase c : {TCase{""}, TCase{"NAME > 'K02'"}}) {
    SCOPED_TRACE(c.forText);
    kvidx::TempDir dir;
    DbCreate(dir / "C.DBF", {{"NAME", 'C', 4, 0}}, "DBFNTX");
    const std::string bag = dir / "C.NTX";
    {
      TWorkAreas areas;
      areas.Use(dir / "C.DBF", {}, false, false, false, "DBFNTX");
      TWorkArea& wa = *areas.Current();
      for (int i = 9; i >= 0; --i) {  // keys in the reverse of the records' order
        ASSERT_TRUE(wa.AppendBlank());
        wa.FieldPutByName("NAME", Value::Char("K0" + std::to_string(i)));
      }
      TIndexCreate spec;
      spec.bag = bag;
      spec.key = "NAME";
      spec.forText = c.forText;
      ASSERT_TRUE(OrdCreate(wa, spec));
    }
    // The one leaf's first entry names record 99.
    std::string bytes = kvidx::ReadFile(bag);
    const size_t root = kvidx::U32(bytes, ntx::kOffRoot);
    const size_t item = root + kvidx::U16(bytes, root + 2);
    bytes[item + 4] = 99;
    kvidx::WriteFile(bag, bytes);

    TWorkAreas areas;
    areas.Use(dir / "C.DBF", {}, false, false, false, "DBFNTX");
    TWorkArea& wa = *areas.Current();
    OrdListAdd(wa, bag);
    wa.Rewrite({2, 4, 6, 8, 10});  // K08, K06, K04, K02, K00
    const std::vector<uint32_t> want = *c.forText ? std::vector<uint32_t>{3, 2, 1} : std::vector<uint32_t>{5, 4, 3, 2, 1};
    EXPECT_EQ(kvidx::Walk(wa), want);
    EXPECT_EQ(OrdKeyCount(wa), static_cast<int64_t>(want.size()));
  }
}

// A rewrite that keeps every record where it was (a REPLACE of one field over the whole table) leaves each
// order as a fresh sort lays it out, whether the field's new values keep their keys, move up together,
// turn round, all tie or turn half of them round: each order's walk against the walk of the same key
// built afresh, in both formats, ascending and descending, on the field rewritten and on a field it does
// not touch, whose NTX file (keys all as they were) is kept as it was. With the build's budget too small
// to hold the keys, the orders are laid out from the table as before.
TEST(RewriteInPlace, EveryOrderComesOutAsAFreshSort) {
  struct TOrderSpec {
    const char* tag;
    const char* key;
    bool descend;
  };
  const TOrderSpec orders[] = {{"BYNAME", "NAME", false}, {"BYAMT", "AMT", false}, {"AMTDOWN", "AMT", true},
                               {"BYFIFTH", "INT(AMT / 5)", false}};
  struct TChange {
    const char* what;
    std::function<double(double amt, uint32_t recno)> to;
  };
  const TChange changes[] = {
      {"AMT + 1", [](double a, uint32_t) { return a + 1; }},
      {"AMT - 50 (negative keys)", [](double a, uint32_t) { return a - 50; }},
      {"200 - AMT", [](double a, uint32_t) { return 200 - a; }},
      {"AMT", [](double a, uint32_t) { return a; }},
      {"0", [](double, uint32_t) { return 0.0; }},
      {"every other one turned round", [](double a, uint32_t r) { return r % 2 ? a : 150 - a; }},
  };
  const size_t budget = Settings().indexBuildMemory;
  for (const IndexFormat f : {IndexFormat::Ntx, IndexFormat::Cdx})
    for (const TChange& change : changes)
      for (const size_t memory : {budget, size_t{64}}) {
        SCOPED_TRACE(std::string(f == IndexFormat::Ntx ? "NTX " : "CDX ") + change.what + (memory < budget ? ", small budget" : ""));
        kvidx::TempDir dir;
        const bool ntx = f == IndexFormat::Ntx;
        DbCreate(dir / "T.DBF", {{"NAME", 'C', 6, 0}, {"AMT", 'N', 8, 2}}, kvidx::Driver(f));
        TWorkAreas areas;
        areas.Use(dir / "T.DBF", {}, false, false, false, kvidx::Driver(f));
        TWorkArea& wa = *areas.Current();
        std::mt19937 rng(5);
        for (int i = 0; i < 300; ++i) {  // NAME with ties, AMT from 0 to 99.5 with ties
          ASSERT_TRUE(wa.AppendBlank());
          wa.FieldPutByName("NAME", Value::Char("N" + std::to_string(rng() % 40)));
          wa.FieldPutByName("AMT", Value::Num(static_cast<double>(rng() % 200) / 2, 2));
        }
        const auto bagOf = [&](const std::string& tag, const char* tail = "") {
          return dir / ((ntx ? tag : std::string("T")) + tail + (ntx ? ".NTX" : ".CDX"));
        };
        for (const TOrderSpec& o : orders) {
          TIndexCreate spec;
          spec.bag = bagOf(o.tag);
          spec.tag = o.tag;
          spec.key = o.key;
          spec.descend = o.descend;
          spec.format = f;
          OrdCreate(wa, spec);
        }
        const auto inode = [](const std::string& file) {
          struct stat st {};
          return ::stat(file.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
        };
        const uint64_t nameFile = inode(bagOf("BYNAME"));
        TDbfTable& t = *wa.Table();
        const TFieldDesc amt = wa.FieldDescAt(wa.FieldPos("AMT"));
        Settings().indexBuildMemory = memory;
        uint32_t i = 0;
        wa.RewriteFrom([&](uint8_t* rec) {
          if (i >= t.RecCount()) return false;
          t.ReadRecord(++i, rec);
          const double was = std::stod(std::string(reinterpret_cast<const char*>(rec) + amt.offset, amt.len));
          const std::string now = FormatNum(change.to(was, i), static_cast<int>(amt.len), 2);
          std::memcpy(rec + amt.offset, now.data(), amt.len);
          return true;
        });
        Settings().indexBuildMemory = budget;
        std::map<std::string, std::vector<uint32_t>> walked;
        for (const TOrderSpec& o : orders) {
          OrdSetFocus(wa, std::string(o.tag));
          walked[o.tag] = kvidx::Walk(wa);
        }
        if (ntx && memory == budget) EXPECT_EQ(inode(bagOf("BYNAME")), nameFile) << "the NAME order's keys all stayed";
        for (const TOrderSpec& o : orders) {
          TIndexCreate spec;
          spec.bag = bagOf(o.tag, "F");
          spec.tag = std::string(o.tag).substr(0, 6) + "F";
          spec.key = o.key;
          spec.descend = o.descend;
          spec.format = f;
          OrdCreate(wa, spec);
          EXPECT_EQ(walked[o.tag], kvidx::Walk(wa)) << o.tag;
          EXPECT_EQ(walked[o.tag].size(), 300u) << o.tag;
        }
      }
}
