// The bulk commands of the Data menu (and the column menu's group replace, which runs on them) killed
// at 15 random moments each (fixed seeds), on an NTX and a CDX table with a memo file and an order on
// NAME, each with a FOR and a WHILE condition. Whatever the moment, the table opens afterwards as it was
// before the command or as it is after it (memos included), never a mixture, and its order holds every
// record once, in key order, under the key its value gives; a copy's target is absent or whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "data/ops/bulk_ops.h"
#include "data/ops/group_replace.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"
#include "tests/platform/xbase/crash/crash_harness.h"

namespace x = kv::xbase;
namespace ops = kv::data::ops;
using x::Value;

namespace {

constexpr int kRecords = 3000;

struct TDriver {
  const char* driver;
  const char* index;  // the index file beside T.DBF
};
constexpr TDriver kNtx{"DBFNTX", "T.NTX"};
constexpr TDriver kCdx{"DBFCDX", "T.CDX"};

void Fill(x::TWorkArea& wa, int n, const std::string& prefix) {
  for (int i = 1; i <= n; ++i) {
    wa.AppendBlank();
    wa.FieldPutByName("NAME", Value::Char(prefix + std::to_string((i * 7919) % kRecords)));
    wa.FieldPutByName("AGE", Value::Int((i * 104729) % 1000));
    if (i % 10 == 0) wa.FieldPutByName("NOTE", Value::Char("memo " + prefix + std::to_string(i)));
  }
}

void Setup(const std::string& dir, const TDriver& d) {
  const std::vector<x::TFieldSpec> st{{"NAME", 'C', 10, 0}, {"AGE", 'N', 5, 0}, {"NOTE", 'M', 10, 0}};
  x::DbCreate(dir + "/T.DBF", st, d.driver);
  x::DbCreate(dir + "/S.DBF", st, d.driver);
  x::TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, false, false, d.driver);
  Fill(*areas.Current(), kRecords, "N");
  x::TIndexCreate spec;
  spec.bag = dir + "/" + d.index;
  spec.tag = "NAME";
  spec.key = "NAME";
  x::OrdCreate(*areas.Current(), spec);
  areas.Use(dir + "/S.DBF", "S", true, false, false, d.driver);
  Fill(*areas.Current(), 1000, "S");
  areas.CloseAll();
}

// Opens T as the database window does (its index with it).
x::TWorkArea& Open(x::TWorkAreas& areas, const std::string& dir, const TDriver& d, bool shared) {
  areas.Use(dir + "/T.DBF", "T", true, shared, false, d.driver);
  x::TWorkArea& wa = *areas.Current();
  if (x::OrdCount(wa) == 0) x::OrdListAdd(wa, dir + "/" + d.index);
  x::OrdSetFocus(wa, 1);
  return wa;
}

// The rows of a table in natural order ("NAME|AGE|NOTE"); with its order: every record in key order.
std::vector<std::string> Rows(x::TWorkArea& wa, bool ordered) {
  std::vector<std::string> out;
  x::OrdSetFocus(wa, 0);
  for (wa.GoTop(); !wa.Eof(); wa.Skip())
    out.push_back(x::ALLTRIM(wa.FieldGetByName("NAME").Str()) + "|" + x::ALLTRIM(x::STR(wa.FieldGetByName("AGE"))) +
                  "|" + wa.FieldGetByName("NOTE").Str());
  if (ordered) {
    x::OrdSetFocus(wa, 1);
    EXPECT_EQ(x::OrdKeyCount(wa), wa.LastRec()) << "the order holds every record";
    std::string prev;
    std::set<int64_t> reached;
    for (wa.GoTop(); !wa.Eof(); wa.Skip()) {
      const std::string name = wa.FieldGetByName("NAME").Str();
      EXPECT_LE(prev, name) << "the order is in key order";
      EXPECT_EQ(x::OrdKeyVal(wa).Str(), name) << "record " << wa.RecNo() << "'s key is not its value";
      EXPECT_TRUE(reached.insert(wa.RecNo()).second) << "record " << wa.RecNo() << " twice in the order";
      prev = name;
    }
    EXPECT_EQ(static_cast<int64_t>(reached.size()), wa.LastRec());
  }
  return out;
}

std::vector<std::string> TableRows(const std::string& dir, const TDriver& d) {
  x::TWorkAreas areas;
  return Rows(Open(areas, dir, d, true), true);
}

// What the copy left: "(none)" when there is no target, else its rows.
std::vector<std::string> CopyRows(const std::string& dir, const TDriver& d) {
  if (!std::filesystem::exists(dir + "/OUT.DBF")) return {"(none)"};
  x::TWorkAreas areas;
  areas.Use(dir + "/OUT.DBF", "OUT", true, true, false, d.driver);
  return Rows(*areas.Current(), false);
}

using TOp = std::function<ops::TBulkResult(x::TWorkArea&, const std::string& dir)>;

void Suite(uint64_t seed, const TDriver& d, const TOp& op, bool copy = false) {
  const auto setup = [&d](const std::string& dir) { Setup(dir, d); };
  const auto run = [&](const std::string& dir) {
    x::TWorkAreas areas;
    const ops::TBulkResult r = op(Open(areas, dir, d, false), dir);
    if (!r.Ok()) throw std::runtime_error("the command failed: " + r.cMsg + (r.error ? r.error->description : ""));
  };
  const auto look = [&](const std::string& dir) { return copy ? CopyRows(dir, d) : TableRows(dir, d); };
  std::vector<std::string> before, after, table;
  {
    const std::string tmpl = (std::filesystem::temp_directory_path() / "kvbulk.XXXXXX").string();
    std::string dir = tmpl;
    ASSERT_TRUE(::mkdtemp(dir.data()));
    Setup(dir, d);
    before = look(dir);
    table = TableRows(dir, d);
    const pid_t pid = kvtest::crash::ForkOperation([&] { run(dir); });
    ASSERT_EQ(kvtest::crash::WaitChild(pid).exitStatus, 0);
    after = look(dir);
    std::filesystem::remove_all(dir);
  }
  ASSERT_NE(before, after);
  kvtest::crash::TCrashOptions opt;
  opt.seed = seed;
  opt.kills = 15;
  int asBefore = 0, asAfter = 0;
  kvtest::crash::RunCrashSuite(opt, setup, run, [&](const kvtest::crash::TCrashRound& r) {
    const auto rows = look(r.dir);
    EXPECT_TRUE(rows == before || rows == after) << "a mixture of before and after: " << rows.size() << " rows";
    if (copy) {
      EXPECT_EQ(TableRows(r.dir, d), table) << "the copy's source is untouched";
    }
    asBefore += rows == before;
    asAfter += rows == after;
  });
  ::testing::Test::RecordProperty("as_before", asBefore);
  ::testing::Test::RecordProperty("as_after", asAfter);
}

// Keys change (the order is rebuilt); memos are written.
const TOp kReplace = [](x::TWorkArea& wa, const std::string&) {
  return ops::ReplaceFor(wa, "NAME", "'R' + LTRIM(STR(AGE))", ops::BulkScope(1, 0, "AGE < 500", "RECNO() > 0"));
};
const TOp kReplaceMemo = [](x::TWorkArea& wa, const std::string&) {
  return ops::ReplaceFor(wa, "NOTE", "'new ' + NAME", ops::BulkScope(1, 0, "AGE % 7 = 0", "AGE >= 0"));
};
// The group replace of the column menu: one AGE group narrowed by a condition on NAME, the new name
// holding a quote and Korean text (CP949).
const TOp kGroupReplace = [](x::TWorkArea& wa, const std::string&) {
  const auto field = [&](const char* f) { return wa.FieldInfoAt(wa.FieldPos(f)); };
  const std::string cond = ops::XTOFOR(field("AGE"), "729") + " .AND. " + ops::XTOFOR1(field("NAME"), "()", "N", 0);
  return ops::GROUPREPLACE(wa, wa.FieldPos("NAME"), "O'Hara \xC7\xD1", cond);
};
const TOp kDelete = [](x::TWorkArea& wa, const std::string&) {
  return ops::DeleteFor(wa, ops::BulkScope(1, 0, "AGE % 3 = 0", "RECNO() > 0"));
};
const TOp kAppend = [](x::TWorkArea& wa, const std::string& dir) {
  return ops::AppendFrom(wa, dir + "/S.DBF", 1, "", ops::BulkScope(1, 0, "AGE > 100", "RECNO() < 900"));
};
const TOp kCopy = [](x::TWorkArea& wa, const std::string& dir) {
  return ops::CopyTo(wa, dir + "/OUT.DBF", 1, "", ops::BulkScope(1, 0, "AGE > 100", "NAME >= 'N'"));
};

TEST(BulkKill, ReplaceNtx) { Suite(101, kNtx, kReplace); }
TEST(BulkKill, ReplaceCdx) { Suite(102, kCdx, kReplace); }
TEST(BulkKill, ReplaceMemoNtx) { Suite(109, kNtx, kReplaceMemo); }
TEST(BulkKill, ReplaceMemoCdx) { Suite(110, kCdx, kReplaceMemo); }
TEST(BulkKill, GroupReplaceNtx) { Suite(111, kNtx, kGroupReplace); }
TEST(BulkKill, GroupReplaceCdx) { Suite(112, kCdx, kGroupReplace); }
TEST(BulkKill, DeleteNtx) { Suite(103, kNtx, kDelete); }
TEST(BulkKill, DeleteCdx) { Suite(104, kCdx, kDelete); }
TEST(BulkKill, AppendNtx) { Suite(105, kNtx, kAppend); }
TEST(BulkKill, AppendCdx) { Suite(106, kCdx, kAppend); }
TEST(BulkKill, CopyNtx) { Suite(107, kNtx, kCopy, true); }
TEST(BulkKill, CopyCdx) { Suite(108, kCdx, kCopy, true); }

}  // namespace
