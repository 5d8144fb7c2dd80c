// SET DELETED on the records walks and seeks land on, whose deletion flag is read where it lies (the
// mapped table, the read-ahead block, the appends kept in memory) before anything copies the record:
//   AnotherUsersDeleteAndRecall   a reader walking and seeking in key order, forwards and back, meets a
//                                 record as deleted or live at once after the commit of another user (a
//                                 process of its own), also standing next to it in a walk under way
//   AppendsPastTheMapping         records another user appended after the reader mapped the table, past
//                                 the room of its mapping, then deleted or recalled, are passed over or
//                                 met as the file holds them (in key order and in natural order)
//   OwnChangesNotYetWritten       exclusive use: records deleted while still kept in memory (appended,
//                                 not written yet) or read ahead in a block are passed over
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "index_test_util.h"
#include "tests/platform/xbase/crash/crash_harness.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/settings.h"

using namespace kv::xbase;

namespace {

using kvidx::AppendNamed;
using kvidx::Driver;

// SET DELETED ON for the length of a test.
class TDeletedOn {
 public:
  TDeletedOn() : was_(Settings().deleted) { Settings().deleted = true; }
  ~TDeletedOn() { Settings().deleted = was_; }
  TDeletedOn(const TDeletedOn&) = delete;
  TDeletedOn& operator=(const TDeletedOn&) = delete;

 private:
  bool was_;
};

std::string Name(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "N%05d", (i * 7919) % 100000);  // key order differs from record order
  return b;
}

class DeletedFlag : public ::testing::TestWithParam<IndexFormat> {
 protected:
  // T.DBF with `n` records named Name(1..n) and an order on NAME (the structural CDX, or NAME.NTX).
  void Make(int n) {
    DbCreate(dir_ / "T.DBF", {{"NAME", 'C', 10, 0}}, Driver(GetParam()));
    TWorkAreas areas;
    areas.Use(dir_ / "T.DBF", "", true, false, false, Driver(GetParam()));
    for (int i = 1; i <= n; ++i) {
      areas.Current()->AppendBlank();
      areas.Current()->FieldPut(1, Value::Char(Name(i)));
    }
    TIndexCreate c;
    c.bag = kvidx::BagOf(dir_.Path(), GetParam());
    c.key = "NAME";
    c.format = GetParam();
    ASSERT_TRUE(OrdCreate(*areas.Current(), c));
  }
  // Opens the table in a new area of `areas` under `alias` with its order in control.
  TWorkArea* Open(TWorkAreas& areas, const char* alias, bool shared) {
    areas.Use(dir_ / "T.DBF", alias, true, shared, false, Driver(GetParam()));
    TWorkArea* a = areas.ByAlias(alias);
    if (GetParam() == IndexFormat::Ntx) OrdListAdd(*a, kvidx::BagOf(dir_.Path(), GetParam()));
    OrdSetFocus(*a, 1);
    return a;
  }
  // The records a walk meets, from the top forwards or from the bottom backwards.
  static std::vector<int64_t> Walk(TWorkArea* a, bool back = false) {
    std::vector<int64_t> met;
    if (back)
      for (a->GoBottom(); !a->Bof() && !a->Eof(); a->Skip(-1)) met.push_back(a->RecNo());
    else
      for (a->GoTop(); !a->Eof(); a->Skip(1)) met.push_back(a->RecNo());
    return met;
  }
  // The records of `names` in key order, but for `without`.
  std::vector<int64_t> KeyOrder(int n, const std::vector<int64_t>& without = {}) {
    std::vector<std::pair<std::string, int64_t>> keys;
    for (int i = 1; i <= n; ++i)
      if (std::find(without.begin(), without.end(), i) == without.end()) keys.push_back({Name(i), i});
    std::sort(keys.begin(), keys.end());
    std::vector<int64_t> recs;
    for (auto& k : keys) recs.push_back(k.second);
    return recs;
  }
  // Deletes or recalls a record and commits it, as a user does; false when its lock was refused.
  static bool SetDeleted(TWorkArea& a, int64_t recno, bool deleted) {
    a.GoTo(recno);
    if (!a.RLock()) return false;
    if (deleted) a.Delete();
    else a.Recall();
    a.Commit();
    a.Unlock();
    return true;
  }
  // Another user in a process of its own, the table open shared with its order: each Step() runs the
  // next of `steps` there and returns once it has committed (a step answering false ends the process
  // with status 4); Finish() answers its exit status.
  class TOtherUser {
   public:
    TOtherUser(DeletedFlag& test, std::vector<std::function<bool(TWorkArea&)>> steps)
        : actor_([&test, &steps](const std::function<void()>& next) {
            TWorkAreas areas;
            TWorkArea* w = test.Open(areas, "W", true);
            for (const auto& step : steps) {
              next();
              if (!step(*w)) ::_exit(4);
            }
            next();
          }) {
      actor_.Ready();
    }
    void Step() {
      actor_.Go();
      actor_.Ready();
    }
    int Finish() {
      actor_.Go();
      return actor_.Finish();
    }

   private:
    kvtest::crash::TActor actor_;
  };
  kvidx::TempDir dir_;
};

TEST_P(DeletedFlag, AnotherUsersDeleteAndRecall) {
  constexpr int n = 60;
  Make(n);
  TDeletedOn on;
  const int64_t gone = 17;
  const auto set = [gone](bool deleted) { return [gone, deleted](TWorkArea& w) { return SetDeleted(w, gone, deleted); }; };
  TOtherUser other(*this, {set(true), set(false), set(true), set(false)});
  TWorkAreas areas;
  TWorkArea* reader = Open(areas, "R", true);
  ASSERT_EQ(Walk(reader), KeyOrder(n));  // the reader has mapped and read the table
  other.Step();                          // deleted
  EXPECT_FALSE(reader->Seek(Value::Char(Name(gone))));
  EXPECT_NE(reader->RecNo(), gone);
  EXPECT_EQ(Walk(reader), KeyOrder(n, {gone}));
  std::vector<int64_t> back = KeyOrder(n, {gone});
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(Walk(reader, true), back);
  other.Step();  // recalled
  EXPECT_TRUE(reader->Seek(Value::Char(Name(gone))));
  EXPECT_EQ(reader->RecNo(), gone);
  EXPECT_EQ(Walk(reader), KeyOrder(n));

  // In a walk under way: the reader stands on the record before it in key order when the other user
  // deletes it, and the next step passes it over; recalled, the step back meets it.
  const std::vector<int64_t> order = KeyOrder(n);
  const size_t at = static_cast<size_t>(std::find(order.begin(), order.end(), gone) - order.begin());
  ASSERT_GT(at, 0u);
  ASSERT_LT(at + 1, order.size());
  ASSERT_TRUE(reader->Seek(Value::Char(Name(static_cast<int>(order[at - 1])))));
  other.Step();  // deleted
  reader->Skip(1);
  EXPECT_EQ(reader->RecNo(), order[at + 1]);
  other.Step();  // recalled
  reader->Skip(-1);
  EXPECT_EQ(reader->RecNo(), gone);
  EXPECT_FALSE(reader->Deleted());
  EXPECT_EQ(other.Finish(), 0);
}

TEST_P(DeletedFlag, AppendsPastTheMapping) {
  constexpr int n = 20, more = 400;  // the file grows to many times its length when the reader mapped it
  Make(n);
  TDeletedOn on;
  std::vector<int64_t> gone;
  for (int64_t r = n + 1; r <= n + more; r += 3)
    if (r != n + 4) gone.push_back(r);
  gone.push_back(5);  // one of the records the reader had mapped
  TOtherUser other(*this, {[&](TWorkArea& w) {
                     for (int i = n + 1; i <= n + more; ++i) AppendNamed(w, Name(i));
                     // Every third one deleted, one of them recalled again.
                     for (int64_t r = n + 1; r <= n + more; r += 3)
                       if (!SetDeleted(w, r, true)) return false;
                     return SetDeleted(w, n + 4, false) && SetDeleted(w, 5, true);
                   }});
  TWorkAreas areas;
  TWorkArea* reader = Open(areas, "R", true);
  ASSERT_EQ(Walk(reader), KeyOrder(n));
  other.Step();
  EXPECT_EQ(Walk(reader), KeyOrder(n + more, gone));
  for (int64_t r : {int64_t{n + 1}, int64_t{n + 4}, int64_t{n + more}, int64_t{5}, int64_t{n + more - 1}}) {
    const bool deleted = std::find(gone.begin(), gone.end(), r) != gone.end();
    EXPECT_EQ(reader->Seek(Value::Char(Name(static_cast<int>(r)))), !deleted) << "record " << r;
    if (!deleted) {
      EXPECT_EQ(reader->RecNo(), r);
    }
  }
  // Natural order, backwards from the bottom (each step a record of its own).
  OrdSetFocus(*reader, 0);
  std::vector<int64_t> natural;
  for (int64_t r = n + more; r >= 1; --r)
    if (std::find(gone.begin(), gone.end(), r) == gone.end()) natural.push_back(r);
  EXPECT_EQ(Walk(reader, true), natural);
  EXPECT_EQ(other.Finish(), 0);
}

TEST_P(DeletedFlag, OwnChangesNotYetWritten) {
  constexpr int n = 30, more = 40;
  Make(n);
  TDeletedOn on;
  TWorkAreas areas;
  TWorkArea* a = Open(areas, "X", false);
  // Records appended and deleted while the appends are still kept in memory.
  for (int i = n + 1; i <= n + more; ++i) {
    ASSERT_TRUE(a->AppendBlank());
    a->FieldPut(1, Value::Char(Name(i)));
    if (i % 4 == 0) a->Delete();
  }
  std::vector<int64_t> gone;
  for (int i = n + 1; i <= n + more; ++i)
    if (i % 4 == 0) gone.push_back(i);
  // A record read ahead in a block by a scan in natural order, deleted there.
  OrdSetFocus(*a, 0);
  a->GoTop();
  a->Skip(1);
  a->Skip(1);
  a->GoTo(7);
  a->Delete();
  gone.push_back(7);
  OrdSetFocus(*a, 1);
  EXPECT_EQ(Walk(a), KeyOrder(n + more, gone));
  std::vector<int64_t> back = KeyOrder(n + more, gone);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(Walk(a, true), back);
  EXPECT_FALSE(a->Seek(Value::Char(Name(n + 2))));
  EXPECT_FALSE(a->Seek(Value::Char(Name(7))));
  EXPECT_TRUE(a->Seek(Value::Char(Name(n + 5))));
  EXPECT_EQ(a->RecNo(), n + 5);
}

INSTANTIATE_TEST_SUITE_P(Formats, DeletedFlag, ::testing::Values(IndexFormat::Ntx, IndexFormat::Cdx),
                         [](const auto& info) { return info.param == IndexFormat::Cdx ? "Cdx" : "Ntx"; });

}  // namespace
