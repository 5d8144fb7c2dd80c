// The database window's grid scrolled through an order of a shared table while other users append and
// commit records a few milliseconds apart, each held a moment before its commit: the cursor row moved
// down from the top of the order for a stretch and back up to the top (a row, then a page at a time), by the NAME tag of the structural CDX and by an NTX order on ID, never
// shows a record twice in one pass and meets the keys in order (not smaller going down, not larger going up).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "controls/grid/browse.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/order_list.h"
#include "tests/data/dbwindow_script.h"
#include "tests/platform/xbase/crash/crash_harness.h"

namespace x = kv::xbase;
namespace crash = kvtest::crash;

namespace {

using TClock = std::chrono::steady_clock;

std::string RandomName(std::mt19937_64& rng) {
  std::string name;
  for (int i = 0, len = 1 + static_cast<int>(rng() % 11); i < len; ++i) name += static_cast<char>('A' + rng() % 26);
  return name;
}

class DbWindowScroll : public kvdlg::DbWindowScript {
 protected:
  // T.DBF: ID N(10), NAME C(12), NOTE M, 200 records; structural tags NAME and ID, SEQ.NTX on ID.
  void SetUp() override {
    DbWindowScript::SetUp();
    path = dir / "T.DBF";
    x::DbCreate(path, std::vector<x::TFieldSpec>{{"ID", 'N', 10, 0}, {"NAME", 'C', 12, 0}, {"NOTE", 'M', 10, 0}}, "DBFCDX");
    x::TWorkAreas areas;
    areas.Use(path, "MK", true, false, false, "DBFCDX");
    x::TWorkArea& wa = *areas.Current();
    std::mt19937_64 rng(11);
    for (int i = 1; i <= 200; ++i) {
      wa.AppendBlank();
      wa.FieldPutByName("ID", x::Value::FieldNum(static_cast<double>(1 + rng() % 99999999), 10, 0));
      wa.FieldPutByName("NAME", x::Value::Char(RandomName(rng)));
    }
    for (auto [bag, tag] : {std::pair{"T.CDX", "NAME"}, {"T.CDX", "ID"}, {"SEQ.NTX", "SEQ"}}) {
      x::TIndexCreate c;
      c.bag = dir / bag;
      c.tag = tag;
      c.key = std::string(tag) == "NAME" ? "NAME" : "ID";
      x::OrdCreate(wa, c);
    }
    areas.CloseAll();
  }

  // Another user: appends a record with a random ID and NAME (now and then a memo), commits and unlocks
  // it, about every 3 ms until `until`.
  void Appender(int w, TClock::time_point until) {
    std::mt19937_64 rng(static_cast<uint64_t>(w) * 7919 + 5);
    x::TWorkAreas areas;
    areas.Use(path, "T", true, true, false, "DBFCDX");
    x::TWorkArea& wa = *areas.Current();
    x::OrdListAdd(wa, dir / "SEQ.NTX");
    for (int n = 1; TClock::now() < until; ++n) {
      try {
        if (wa.AppendBlank()) {
          wa.FieldPutByName("ID", x::Value::FieldNum(static_cast<double>(1 + rng() % 99999999), 10, 0));
          const std::string name = RandomName(rng);
          wa.FieldPutByName("NAME", x::Value::Char(name));
          if (n % 5 == 0) wa.FieldPutByName("NOTE", x::Value::Char("memo of " + name));
          // The record is held a moment before its commit, as while a user types it.
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          wa.Commit();
          wa.Unlock();
        }
      } catch (const x::KvError&) {
        // an index lock held past the patience on a loaded machine: the next commit writes the record
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    areas.CloseAll();
  }

  std::string path;
};

// The key of the record the grid's cursor stands on, comparable within one order.
struct TKey {
  std::string name;
  double id = 0;
  bool operator<(const TKey& o) const { return name < o.name || (name == o.name && id < o.id); }
};

TEST_F(DbWindowScroll, TheGridScrollsAnOrderDownAndUpBesideAppendersMeetingEachRecordOnceInKeyOrder) {
  // The other users are forked before this process opens the table, so that they share none of its files.
  const auto until = TClock::now() + std::chrono::milliseconds(3000);
  std::vector<pid_t> kids;
  for (int w = 0; w < 2; ++w) kids.push_back(crash::ForkOperation([&, w] { Appender(w, until); }));
  struct TReap {
    std::vector<pid_t>& kids;
    ~TReap() {
      for (pid_t p : kids) crash::WaitChild(p);
    }
  } reap{kids};
  auto o = Window(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  ASSERT_FALSE(o->lExclusive) << "the window holds the table shared";
  x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
  ASSERT_TRUE(wa);
  x::OrdListAdd(*wa, dir / "SEQ.NTX");
  auto b = o->Brw();
  ASSERT_TRUE(b);

  std::vector<std::string> faults;
  int passes = 0;
  for (int round = 0; TClock::now() < until || round < 20; ++round) {
    const char* tag = round % 2 ? "SEQ" : "NAME";
    const bool byPage = round % 4 >= 2;
    x::OrdSetFocus(*wa, std::string(tag));
    b->lHitTop = false;  // the top of the order now in control, wherever the last pass left the cursor
    b->GoTop();
    for (const bool down : {true, false}) {
      const std::string what = std::string(tag) + (down ? " down" : " up") + (byPage ? " by pages" : " by rows");
      std::set<int64_t> met;
      TKey last;
      int steps = 0;
      // A page moves the cursor by the rows the grid shows; the rows passed over are not looked at.
      const auto step = [&] {
        if (byPage) down ? b->PageDown() : b->PageUp();
        else down ? b->GoDown() : b->GoUp();
      };
      // Down a stretch of the order from its top (a new look at the order each time), then back up.
      for (int guard = 0; guard < (down ? 60 : 100000); ++guard) {
        const int64_t r = wa->RecNo();
        const TKey k = std::string(tag) == "NAME" ? TKey{wa->FieldGetByName("NAME").Str(), 0}
                                                  : TKey{{}, wa->FieldGetByName("ID").Num()};
        if (!met.insert(r).second) faults.push_back(what + ": record " + std::to_string(r) + " shown twice");
        if (steps > 0 && (down ? k < last : last < k))
          faults.push_back(what + ": key of record " + std::to_string(r) + " out of order");
        last = k;
        ++steps;
        if (down ? b->lHitBottom : b->lHitTop) break;
        step();
        if (wa->RecNo() == r) break;  // the end reached: the cursor stayed
      }
      if (faults.size() > 20) break;
    }
    ++passes;
  }
  for (pid_t p : kids) EXPECT_EQ(crash::WaitChild(p).exitStatus, 0);
  kids.clear();
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
  EXPECT_GE(passes, 20);
  EXPECT_GT(wa->LastRec(), 200) << "the appenders appended";
  Close(o);
}

}  // namespace
