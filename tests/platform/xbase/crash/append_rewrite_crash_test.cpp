// Records appended behind a table's own in one rewrite (TWorkArea::AppendByRewrite, as kvdbf load does)
// few against the table's, so that the orders take the new keys in their own files: a kill at any moment
// leaves the old table or the new one, its memos intact, and every order (reopened, and laid out again
// where the kill left it marked) walking as a fresh sort of the table left. The moment the path makes
// its own: the rewrite renamed, the keys waiting and the files not yet written (the program stopped with
// the table open) is taken exactly by a child that ends there without closing anything.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "crash_harness.h"
#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"
#include "tests/scratch_folder.h"

using namespace kv::xbase;
namespace crash = kvtest::crash;

namespace {

constexpr int kKeptRecords = 3000, kAddedRecords = 300;

std::string AddedName(bool added, int i) { return (added ? "A" : "K") + std::to_string((i * 7919) % 10000); }
std::string AddedNote(bool added, int i) { return (added ? "added " : "kept ") + std::to_string(i) + std::string(i % 9 == 0 ? 400 : 0, '+'); }
double AddedAge(int i) { return (i * 37) % 90; }

// The orders: NAME and AGE (descending) as tags of the structural T.CDX, or NAME.NTX and AGE.NTX.
struct TAddedOrder {
  const char* tag;
  const char* key;
  bool descend;
};
const TAddedOrder kAddedOrders[] = {{"NAME", "NAME", false}, {"AGE", "AGE", true}};

std::string AddedBag(const std::string& dir, const std::string& driver, const std::string& tag) {
  return driver == "DBFNTX" ? dir + "/" + tag + ".NTX" : dir + "/T.CDX";
}

void OpenAdded(TWorkAreas& areas, const std::string& dir, const std::string& driver, bool shared) {
  areas.Use(dir + "/T.DBF", "T", false, shared, false, driver);
  if (driver == "DBFNTX")
    for (const TAddedOrder& o : kAddedOrders) OrdListAdd(*areas.Current(), AddedBag(dir, driver, o.tag));
}

void MakeAddedFiles(const std::string& dir, const std::string& driver) {
  DbCreate(dir + "/T.DBF", std::vector<TFieldSpec>{{"NAME", 'C', 8, 0}, {"AGE", 'N', 3, 0}, {"NOTE", 'M', 10, 0}}, driver);
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", false, false, false, driver);
  TWorkArea* a = areas.Current();
  for (int i = 1; i <= kKeptRecords; ++i) {
    a->AppendBlank();
    a->FieldPut(1, Value::Char(AddedName(false, i)));
    a->FieldPut(2, Value::Int(static_cast<int64_t>(AddedAge(i))));
    a->FieldPut(3, Value::Memo(AddedNote(false, i)));
  }
  for (const TAddedOrder& o : kAddedOrders) {
    TIndexCreate spec;
    spec.bag = AddedBag(dir, driver, o.tag);
    spec.tag = o.tag;
    spec.key = o.key;
    spec.descend = o.descend;
    ASSERT_TRUE(OrdCreate(*a, spec));
  }
}

// The append, in the child; then (unless `thenStop`) a walk of each order and the close, which writes the
// orders' files.
void AppendAdded(const std::string& dir, const std::string& driver, bool thenStop) {
  TWorkAreas areas;
  OpenAdded(areas, dir, driver, false);
  TWorkArea& wa = *areas.Current();
  TDbfTable& t = *wa.Table();
  int i = 0;
  wa.AppendByRewrite([&](uint8_t* rec) {
    if (i >= kAddedRecords) return false;
    ++i;
    t.BlankRecord(rec);
    EncodeField(t.Header(), wa.FieldDescAt(1), rec, Value::Char(AddedName(true, i)), t.Memo(), t.Path());
    EncodeField(t.Header(), wa.FieldDescAt(2), rec, Value::Int(static_cast<int64_t>(AddedAge(i))), t.Memo(), t.Path());
    EncodeField(t.Header(), wa.FieldDescAt(3), rec, Value::Memo(AddedNote(true, i)), t.Memo(), t.Path());
    return true;
  });
  crash::Acknowledge(1);
  if (thenStop) ::_exit(0);  // as a kill: nothing closed, the orders' pages never written
  for (const TAddedOrder& o : kAddedOrders) {
    OrdSetFocus(wa, std::string(o.tag));
    for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) {
    }
  }
  areas.CloseAll();
  crash::Acknowledge(2);
}

// What the next user finds: the old table or the new one whole, and every order walking as the same key
// built afresh. Answers whether the records were added.
bool CheckAdded(const std::string& dir, const std::string& driver) {
  TWorkAreas areas;
  OpenAdded(areas, dir, driver, false);
  TWorkArea& wa = *areas.Current();
  const bool added = wa.LastRec() == kKeptRecords + kAddedRecords;
  EXPECT_TRUE(added || wa.LastRec() == kKeptRecords) << "records: " << wa.LastRec();
  OrdSetFocus(wa, 0);
  int i = 0;
  for (wa.GoTop(); !wa.Eof() && !testing::Test::HasFailure(); wa.Skip(1)) {
    ++i;
    const bool isAdded = i > kKeptRecords;
    const int k = isAdded ? i - kKeptRecords : i;
    EXPECT_EQ(TRIM(wa.FieldGet(1).Str()), AddedName(isAdded, k)) << "record " << i;
    EXPECT_EQ(wa.FieldGet(3).Str(), AddedNote(isAdded, k)) << "record " << i;
  }
  std::map<std::string, std::vector<int64_t>> walked;
  for (const TAddedOrder& o : kAddedOrders) {
    OrdSetFocus(wa, std::string(o.tag));
    for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) walked[o.tag].push_back(wa.RecNo());
  }
  for (const TAddedOrder& o : kAddedOrders) {
    TIndexCreate spec;
    spec.bag = dir + "/FRESH" + (driver == "DBFNTX" ? std::string(o.tag) + ".NTX" : std::string(".CDX"));
    spec.tag = std::string("F") + o.tag;
    spec.key = o.key;
    spec.descend = o.descend;
    EXPECT_TRUE(OrdCreate(wa, spec));
    std::vector<int64_t> fresh;
    for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) fresh.push_back(wa.RecNo());
    EXPECT_EQ(walked[o.tag], fresh) << o.tag << " is not as a fresh sort lays it out";
  }
  return added;
}

class AppendKill : public ::testing::TestWithParam<const char*> {};

TEST_P(AppendKill, KilledAtRandomMomentsLeavesOldOrNewWithOrdersAsAFreshSort) {
  const std::string driver = GetParam();
  crash::TCrashOptions o;
  o.seed = driver == "DBFNTX" ? 83 : 89;
  o.kills = 16;
  int addedRounds = 0, oldRounds = 0;
  crash::RunCrashSuite(
      o, [&](const std::string& dir) { MakeAddedFiles(dir, driver); },
      [&](const std::string& dir) { AppendAdded(dir, driver, false); },
      [&](const crash::TCrashRound& r) {
        if (!r.killed) {
          EXPECT_EQ(r.exitStatus, 0);
        }
        const bool added = CheckAdded(r.dir, driver);
        if (r.acknowledged >= 1 || !r.killed) {
          EXPECT_TRUE(added) << "the append returned, yet the table is the old one";
        }
        ++(added ? addedRounds : oldRounds);
      });
  std::printf("kill rounds: %d left the old table, %d the records added\n", oldRounds, addedRounds);
}

// Stopped right after the rewrite returned, with the table still open: the new table, its orders' files
// marked (their new keys only in memory), laid out again at the next open.
TEST_P(AppendKill, StoppedWithTheTableOpenAfterTheRewrite) {
  const std::string driver = GetParam();
  kv::test::ScratchFolder scratch;
  const std::string& dir = scratch.path();
  MakeAddedFiles(dir, driver);
  int status = -1;
  crash::TimeOperation([&] { AppendAdded(dir, driver, true); }, &status);
  ASSERT_EQ(status, 0);
  int rebuilt = 0;
  SetIndexRebuildNotice([&](const std::string&) { ++rebuilt; });
  EXPECT_TRUE(CheckAdded(dir, driver));
  SetIndexRebuildNotice({});
  EXPECT_GT(rebuilt, 0) << "the marked files were trusted";
}

INSTANTIATE_TEST_SUITE_P(Drivers, AppendKill, ::testing::Values("DBFNTX", "DBFCDX"));

}  // namespace
