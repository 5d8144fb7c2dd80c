// A table with memos replaced by COPY TO or SORT TO is, after a kill at any moment, the old pair or the
// new pair, or is refused at open with a corruption error: never a table reading another table's memos.
// Kills at random moments (fixed seeds), and at each rename exactly (strace's fault injection, when
// strace is installed).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "crash_harness.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_bulk.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/scratch_files.h"

using namespace kv::xbase;
namespace crash = kvtest::crash;

namespace {

const std::vector<TFieldSpec> kFields = {{"NAME", 'C', 8, 0}, {"AMT", 'N', 8, 2}, {"NOTE", 'M', 10, 0}};

// T.DBF: the source, 60 records whose memos say "new"; OUT.DBF: the table being replaced, 45 records
// whose memos say "old", some of them longer than a block.
void MakePair(const std::string& path, const std::string& driver, int records, const std::string& word) {
  DbCreate(path, kFields, driver);
  TWorkAreas areas;
  areas.Use(path, "P", true, false, false, driver);
  TWorkArea* a = areas.Current();
  for (int i = 1; i <= records; ++i) {
    a->AppendBlank();
    a->FieldPut(1, Value::Char(word.substr(0, 1) + std::to_string(i)));
    a->FieldPut(2, Value::Num((i * 37 % records) + 0.25, 2));
    a->FieldPut(3, Value::Memo(word + " memo " + std::to_string(i) + std::string(i % 4 == 0 ? 700 : 0, '.')));
  }
}

void MakeFiles(const std::string& dir, const std::string& driver) {
  MakePair(dir + "/T.DBF", driver, 60, "new");
  MakePair(dir + "/OUT.DBF", driver, 45, "old");
}

// Every record as text: its fields (memo texts included) and its deletion mark. Throws KvError.
std::vector<std::string> Contents(const std::string& path, const std::string& driver) {
  TWorkAreas areas;
  areas.Use(path, "C", true, false, true, driver);
  TWorkArea* a = areas.Current();
  std::vector<std::string> out;
  for (a->GoTop(); !a->Eof(); a->Skip(1))
    out.push_back(a->FieldGet(1).Str() + "|" + STR(a->FieldGet(2)) + "|" + a->FieldGet(3).Str() + (a->Deleted() ? "*" : ""));
  return out;
}

enum class Op { Copy, Sort };

void RunOp(Op op, const std::string& dir, const std::string& driver) {
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, false, false, driver);
  if (op == Op::Copy)
    DbCopyTo(*areas.Current(), dir + "/OUT.DBF", {}, TScope::All());
  else
    DbSort(*areas.Current(), dir + "/OUT.DBF", {{"AMT"}}, TScope::All());
}

// What a check may find in OUT.DBF.
enum class Found { Old, New, Refused };

struct Expect {
  std::vector<std::string> oldRows, newRows;
};

Expect Expected(Op op, const std::string& driver) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvreplace.XXXXXX").string();
  std::string dir = ::mkdtemp(tmpl.data());
  MakeFiles(dir, driver);
  Expect e;
  e.oldRows = Contents(dir + "/OUT.DBF", driver);
  RunOp(op, dir, driver);
  e.newRows = Contents(dir + "/OUT.DBF", driver);
  std::filesystem::remove_all(dir);
  return e;
}

Found Check(const std::string& dir, const std::string& driver, const Expect& e) {
  std::vector<std::string> rows;
  try {
    rows = Contents(dir + "/OUT.DBF", driver);
  } catch (const KvError& err) {
    EXPECT_EQ(err.genCode, EG_CORRUPTION) << err.description;
    return Found::Refused;
  }
  if (rows == e.oldRows) return Found::Old;
  EXPECT_EQ(rows, e.newRows) << "neither the old table nor the new one";
  return Found::New;
}

struct Case {
  Op op;
  const char* driver;
};

void PrintTo(const Case& c, std::ostream* os) { *os << (c.op == Op::Copy ? "COPY TO " : "SORT TO ") << c.driver; }

class Replace : public ::testing::TestWithParam<Case> {};

TEST_P(Replace, KilledAtRandomMomentsLeavesOldOrNewPairOrIsRefused) {
  const Case c = GetParam();
  const Expect e = Expected(c.op, c.driver);
  ASSERT_NE(e.oldRows, e.newRows);
  crash::TCrashOptions o;
  o.seed = 4242 + static_cast<int>(c.op) * 7 + (std::string(c.driver) == "DBFCDX");
  o.kills = 30;
  crash::RunCrashSuite(
      o, [&](const std::string& dir) { MakeFiles(dir, c.driver); }, [&](const std::string& dir) { RunOp(c.op, dir, c.driver); },
      [&](const crash::TCrashRound& r) {
        Found f = Check(r.dir, c.driver, e);
        if (!r.killed) {
          EXPECT_EQ(f, Found::New);
        }
        // The source is never touched.
        EXPECT_EQ(Contents(r.dir + "/T.DBF", c.driver).size(), 60u);
        // What the killed copy left under scratch names goes at the next start-up sweep, and only that.
        SweepDeadScratchFiles(r.dir);
        for (const auto& f : std::filesystem::directory_iterator(r.dir))
          EXPECT_EQ(f.path().filename().string().rfind("_kvtmp_", 0), std::string::npos) << f.path();
        EXPECT_TRUE(std::filesystem::exists(r.dir + "/OUT.DBF"));
      });
}

// The child of the injection test: runs the operation named by KV_REPLACE_CHILD ("copy|sort DIR DRIVER").
TEST(ReplaceChild, Run) {
  const char* spec = std::getenv("KV_REPLACE_CHILD");
  if (!spec) GTEST_SKIP() << "run by the rename-injection test only";
  char op[8], dir[4096], driver[16];
  ASSERT_EQ(std::sscanf(spec, "%7s %4095s %15s", op, dir, driver), 3);
  RunOp(std::string(op) == "sort" ? Op::Sort : Op::Copy, dir, driver);
}

// strace kills the child on entering its Nth rename, for every N the operation reaches: the window
// between the memo file's rename and the table's is among them, and the open must refuse that pair.
TEST_P(Replace, KilledAtEachRenameLeavesOldOrNewPairOrIsRefused) {
  // strace must be installed and allowed to trace (some containers forbid ptrace).
  if (std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace is not installed or may not trace here";
  const Case c = GetParam();
  const Expect e = Expected(c.op, c.driver);
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::set<Found> seen;
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvinject.XXXXXX").string();
  std::string root = ::mkdtemp(tmpl.data());
  for (int when = 1; when <= 6; ++when) {
    std::string dir = root + "/w" + std::to_string(when);
    std::filesystem::create_directories(dir);
    MakeFiles(dir, c.driver);
    std::string cmd = "KV_REPLACE_CHILD='" + std::string(c.op == Op::Sort ? "sort" : "copy") + " " + dir + " " +
                      c.driver + "' strace -f -qq -o /dev/null -e trace=rename,renameat,renameat2 " +
                      "-e inject=rename,renameat,renameat2:signal=KILL:when=" + std::to_string(when) + " " + self +
                      " --gtest_filter=ReplaceChild.Run >/dev/null 2>&1";
    std::system(cmd.c_str());
    SCOPED_TRACE("killed at rename " + std::to_string(when));
    seen.insert(Check(dir, c.driver, e));
  }
  std::filesystem::remove_all(root);
  EXPECT_TRUE(seen.count(Found::Old));
  EXPECT_TRUE(seen.count(Found::Refused)) << "no kill fell between the two renames";
  EXPECT_TRUE(seen.count(Found::New));
}

INSTANTIATE_TEST_SUITE_P(CopyAndSort, Replace,
                         ::testing::Values(Case{Op::Copy, "DBFNTX"}, Case{Op::Copy, "DBFCDX"}, Case{Op::Sort, "DBFNTX"},
                                           Case{Op::Sort, "DBFCDX"}),
                         [](const auto& info) {
                           return std::string(info.param.op == Op::Copy ? "CopyTo" : "SortTo") + "_" + info.param.driver;
                         });

// The check itself, without kills: a memo file of another pair beside a table is refused; a memo file
// from another writer (no pair id) is read as before.
TEST(PairIds, AnotherPairsMemoFileIsRefused) {
  for (const char* driver : {"DBFNTX", "DBFCDX"}) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvpair.XXXXXX").string();
    std::string dir = ::mkdtemp(tmpl.data());
    const char* ext = std::string(driver) == "DBFCDX" ? ".FPT" : ".DBT";
    MakePair(dir + "/A.DBF", driver, 5, "aaa");
    MakePair(dir + "/B.DBF", driver, 5, "bbb");
    std::filesystem::copy_file(dir + "/B" + ext, dir + "/A" + ext, std::filesystem::copy_options::overwrite_existing);
    try {
      Contents(dir + "/A.DBF", driver);
      ADD_FAILURE() << driver << ": a table opened beside another table's memo file";
    } catch (const KvError& err) {
      EXPECT_EQ(err.genCode, EG_CORRUPTION) << driver;
    }
    // Without the mark (as other writers leave the header) nothing is compared.
    {
      FILE* f = std::fopen((dir + "/A" + ext).c_str(), "r+b");
      ASSERT_TRUE(f);
      std::fseek(f, 504, SEEK_SET);
      const char zeros[8] = {};
      std::fwrite(zeros, 1, 8, f);
      std::fclose(f);
    }
    EXPECT_EQ(Contents(dir + "/A.DBF", driver).size(), 5u) << driver;
    // ZAP keeps the pair id: the emptied table opens with its memo file.
    {
      TWorkAreas areas;
      areas.Use(dir + "/B.DBF", "B", true, false, false, driver);
      areas.Current()->Zap();
    }
    EXPECT_TRUE(Contents(dir + "/B.DBF", driver).empty()) << driver;
    std::filesystem::remove_all(dir);
  }
}

// The sweep takes scratch names of processes that no longer run and nothing else.
TEST(ScratchSweep, OnlyDeadProcessesScratchFilesGo) {
  pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  pid_t live = ::fork();
  if (live == 0) {
    ::pause();
    ::_exit(0);
  }
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvsweep.XXXXXX").string();
  std::string dir = ::mkdtemp(tmpl.data());
  const std::string d = std::to_string(dead), l = std::to_string(live), self = std::to_string(::getpid());
  struct Case {
    std::string name;
    bool goes;
  } cases[] = {
      {"_kvtmp_" + d + "_1.dbf", true},     {"_kvtmp_" + d + "_1.FPT", true},
      {"_kvtmp_" + d + "_12.dbf.txt", true}, {"_kvtmp_" + d + "_7.tmp", true},
      {"_kvtmp_" + l + "_1.dbf", false},    // its process still runs
      {"_kvtmp_" + self + "_1.dbf", false},  // ours
      {"_kvtmp_" + d + ".dbf", false},      {"_kvtmp_x_1.dbf", false},
      {"_KVTMP_" + d + "_1.dbf", false},    {"kvtmp_" + d + "_1.dbf", false},
      {"T.DBF", false},
  };
  for (const Case& c : cases) std::fclose(std::fopen((dir + "/" + c.name).c_str(), "w"));
  std::filesystem::create_directory(dir + "/_kvtmp_" + d + "_9");  // a folder is left alone
  EXPECT_EQ(SweepDeadScratchFiles(dir), 4);
  for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(dir + "/" + c.name), !c.goes) << c.name;
  EXPECT_TRUE(std::filesystem::exists(dir + "/_kvtmp_" + d + "_9"));
  ::kill(live, SIGKILL);
  ::waitpid(live, nullptr, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
