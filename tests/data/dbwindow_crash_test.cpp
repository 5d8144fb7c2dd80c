// The database window's operations killed at random moments (fixed seeds): a record edit, a zap and a
// physical sort, each on a table with a memo file and a structural index. Whatever the moment, the table
// opens afterwards and holds its records as before the operation or as after it, never a mixture, and
// its index agrees with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dbwindow.h"
#include "platform/win/headless.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"
#include "common/globals.h"
#include "tests/platform/xbase/crash/crash_harness.h"

namespace x = kv::xbase;
using x::Value;

namespace {

constexpr int kRecords = 3000;

void Setup(const std::string& dir) {
  const std::string path = dir + "/T.DBF";
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"NAME", 'C', 10, 0}, {"AGE", 'N', 5, 0}, {"NOTE", 'M', 10, 0}}, "DBFCDX");
  x::TWorkAreas areas;
  areas.Use(path, "MK", false, false, false, "DBFCDX");
  x::TWorkArea* wa = areas.Current();
  for (int i = 1; i <= kRecords; ++i) {
    wa->AppendBlank();
    wa->FieldPutByName("NAME", Value::Char("N" + std::to_string((i * 7919) % kRecords)));
    wa->FieldPutByName("AGE", Value::Int((i * 104729) % 1000));
    if (i % 10 == 0) wa->FieldPutByName("NOTE", Value::Char("memo " + std::to_string(i)));
  }
  x::TIndexCreate spec;
  spec.bag = dir + "/T.CDX";
  spec.tag = "NAME";
  spec.key = "NAME";
  x::OrdCreate(*wa, spec);
  areas.CloseAll();
}

// The table's rows ("NAME|AGE|NOTE") in natural order; the index must hold every record in key order.
std::vector<std::string> Rows(const std::string& dir) {
  x::TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "RB", false, true, false, "DBFCDX");
  x::TWorkArea* wa = areas.Current();
  std::vector<std::string> out;
  for (wa->GoTop(); !wa->Eof(); wa->Skip(1))
    out.push_back(x::ALLTRIM(wa->FieldGetByName("NAME").Str()) + "|" + x::ALLTRIM(x::STR(wa->FieldGetByName("AGE"))) +
                  "|" + wa->FieldGetByName("NOTE").Str());
  x::OrdSetFocus(*wa, 1);
  EXPECT_EQ(x::OrdKeyCount(*wa), wa->LastRec()) << "the index holds every record";
  std::string prev;
  int64_t walked = 0;
  for (wa->GoTop(); !wa->Eof(); wa->Skip(1), ++walked) {
    const std::string name = wa->FieldGetByName("NAME").Str();
    EXPECT_LE(prev, name) << "the index is in key order";
    prev = name;
  }
  EXPECT_EQ(walked, wa->LastRec());
  areas.CloseAll();
  return out;
}

// The operation as the window runs it, on the table opened as the window opens it (no frame: no window).
void RunOp(const std::string& dir, const std::function<void(kv::data::TDBFOpen&)>& op) {
  kv::win::headless::Install();
  x::WorkAreas().CloseAll();
  auto o = kv::data::DBFOPEN(dir + "/T.DBF");
  if (!o || o->cAlias.empty()) throw std::runtime_error("the table did not open");
  op(*o);
  x::WorkAreas().CloseAll();
}

void Suite(uint64_t seed, int kills, const std::function<void(kv::data::TDBFOpen&)>& op) {
  // Before and after, from one run left to finish.
  std::vector<std::string> before, after;
  {
    const std::string tmpl = (std::filesystem::temp_directory_path() / "kvdbwin.XXXXXX").string();
    std::string d = tmpl;
    ASSERT_TRUE(::mkdtemp(d.data()));
    Setup(d);
    before = Rows(d);
    const pid_t pid = kvtest::crash::ForkOperation([&] { RunOp(d, op); });
    ASSERT_EQ(kvtest::crash::WaitChild(pid).exitStatus, 0);
    after = Rows(d);
    std::filesystem::remove_all(d);
  }
  ASSERT_NE(before, after);
  kvtest::crash::TCrashOptions opt;
  opt.seed = seed;
  opt.kills = kills;
  int asBefore = 0, asAfter = 0;
  kvtest::crash::RunCrashSuite(
      opt, Setup, [&](const std::string& d) { RunOp(d, op); },
      [&](const kvtest::crash::TCrashRound& r) {
        const auto rows = Rows(r.dir);
        EXPECT_TRUE(rows == before || rows == after) << "a mixture of before and after: " << rows.size() << " rows";
        asBefore += rows == before;
        asAfter += rows == after;
      });
  ::testing::Test::RecordProperty("as_before", asBefore);
  ::testing::Test::RecordProperty("as_after", asAfter);
}

TEST(DbWindowKill, RecordEditIsWholeOrNotAtAll) {
  Suite(11, 7, [](kv::data::TDBFOpen& o) {
    x::TWorkArea* wa = x::WorkAreas().ByAlias(o.cAlias);
    wa->GoTo(10);
    kv::data::COPYREC(o);
    wa->GoTo(kRecords / 2);
    kv::data::PASTEREC(o);
  });
}

TEST(DbWindowKill, ZapIsWholeOrNotAtAll) {
  Suite(12, 7, [](kv::data::TDBFOpen& o) { kv::data::ZAP(o, false); });
}

TEST(DbWindowKill, SortIsWholeOrNotAtAll) {
  Suite(13, 7, [](kv::data::TDBFOpen& o) { kv::data::SORTTABLE(o, "AGE", 2); });
}

}  // namespace
