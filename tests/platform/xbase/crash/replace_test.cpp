// A table with memos replaced by COPY TO or SORT TO is, after a kill at any moment, the old pair or the
// new pair, or is refused at open with a corruption error: never a table reading another table's memos.
// Kills at random moments (fixed seeds), and at each rename exactly (strace's fault injection, when
// strace is installed).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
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

const std::vector<TFieldSpec> kReplaceFields = {{"NAME", 'C', 8, 0}, {"AMT", 'N', 8, 2}, {"NOTE", 'M', 10, 0}};

// T.DBF: the source, 60 records whose memos say "new"; OUT.DBF: the table being replaced, 45 records
// whose memos say "old", some of them longer than a block.
void MakePair(const std::string& path, const std::string& driver, int records, const std::string& word) {
  DbCreate(path, kReplaceFields, driver);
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

// How the table being replaced was last written: by us (both files carry the pair id), by another xBase
// program (neither does), or by us and then its header rewritten by another program (the memo file keeps
// the id, the table lost it).
enum class Target { Ours, Foreign, Rewritten };

void ZeroBytes(const std::string& path, long off) {
  FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_TRUE(f) << path;
  std::fseek(f, off, SEEK_SET);
  const char zeros[8] = {};
  std::fwrite(zeros, 1, sizeof zeros, f);
  std::fclose(f);
}

uint32_t ReadFileId(const std::string& path, long off) {
  uint8_t b[8] = {};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, off, SEEK_SET);
  size_t n = std::fread(b, 1, sizeof b, f);
  std::fclose(f);
  return n == sizeof b ? ReadPairId(b) : 0;
}

std::string MemoOf(const std::string& table, const std::string& driver) {
  return table.substr(0, table.size() - 4) + (driver == "DBFCDX" ? ".FPT" : ".DBT");
}

void MakeFiles(const std::string& dir, const std::string& driver, Target target = Target::Ours) {
  MakePair(dir + "/T.DBF", driver, 60, "new");
  MakePair(dir + "/OUT.DBF", driver, 45, "old");
  if (target != Target::Ours) ZeroBytes(dir + "/OUT.DBF", 20);
  if (target == Target::Foreign) ZeroBytes(MemoOf(dir + "/OUT.DBF", driver), 504);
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

Expect Expected(Op op, const std::string& driver, Target target) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvreplace.XXXXXX").string();
  std::string dir = ::mkdtemp(tmpl.data());
  MakeFiles(dir, driver, target);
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

struct TReplaceCase {
  Op op;
  const char* driver;
  Target target = Target::Ours;
};

const char* TargetName(Target t) { return t == Target::Ours ? "" : t == Target::Foreign ? "_OverForeign" : "_OverRewritten"; }

void PrintTo(const TReplaceCase& c, std::ostream* os) {
  *os << (c.op == Op::Copy ? "COPY TO " : "SORT TO ") << c.driver << TargetName(c.target);
}

class Replace : public ::testing::TestWithParam<TReplaceCase> {};

TEST_P(Replace, KilledAtRandomMomentsLeavesOldOrNewPairOrIsRefused) {
  const TReplaceCase c = GetParam();
  const Expect e = Expected(c.op, c.driver, c.target);
  ASSERT_NE(e.oldRows, e.newRows);
  crash::TCrashOptions o;
  o.seed = 4242 + static_cast<int>(c.op) * 7 + (std::string(c.driver) == "DBFCDX") + static_cast<int>(c.target) * 13;
  o.kills = 30;
  crash::RunCrashSuite(
      o, [&](const std::string& dir) { MakeFiles(dir, c.driver, c.target); }, [&](const std::string& dir) { RunOp(c.op, dir, c.driver); },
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

// The child of the injection test: runs the operation named by KV_REPLACE_CHILD ("copy|sort DIR DRIVER"). It
// is registered only in the process the test starts with that variable, so an ordinary run neither lists
// nor skips it.
class ReplaceChild : public ::testing::Test {
 public:
  void TestBody() override {
    char op[8], dir[4096], driver[16];
    ASSERT_EQ(std::sscanf(std::getenv("KV_REPLACE_CHILD"), "%7s %4095s %15s", op, dir, driver), 3);
    RunOp(std::string(op) == "sort" ? Op::Sort : Op::Copy, dir, driver);
  }
};
const bool kReplaceChild = std::getenv("KV_REPLACE_CHILD") != nullptr &&
                           ::testing::RegisterTest("ReplaceChild", "Run", nullptr, nullptr, __FILE__, __LINE__,
                                                   []() -> ::testing::Test* { return new ReplaceChild; }) != nullptr;

// strace kills the child on entering its Nth rename, for every N the operation reaches: the window
// between the memo file's rename and the table's is among them, and the open must refuse that pair.
TEST_P(Replace, KilledAtEachRenameLeavesOldOrNewPairOrIsRefused) {
  // strace must be installed and allowed to trace (some containers forbid ptrace).
  if (std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace is not installed or may not trace here";
  const TReplaceCase c = GetParam();
  const Expect e = Expected(c.op, c.driver, c.target);
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::set<Found> seen;
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvinject.XXXXXX").string();
  std::string root = ::mkdtemp(tmpl.data());
  for (int when = 1; when <= 6; ++when) {
    std::string dir = root + "/w" + std::to_string(when);
    std::filesystem::create_directories(dir);
    MakeFiles(dir, c.driver, c.target);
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
                         ::testing::Values(TReplaceCase{Op::Copy, "DBFNTX"}, TReplaceCase{Op::Copy, "DBFCDX"}, TReplaceCase{Op::Sort, "DBFNTX"},
                                           TReplaceCase{Op::Sort, "DBFCDX"}, TReplaceCase{Op::Copy, "DBFCDX", Target::Foreign},
                                           TReplaceCase{Op::Sort, "DBFNTX", Target::Foreign},
                                           TReplaceCase{Op::Copy, "DBFNTX", Target::Rewritten},
                                           TReplaceCase{Op::Sort, "DBFCDX", Target::Rewritten}),
                         [](const auto& info) {
                           return std::string(info.param.op == Op::Copy ? "CopyTo" : "SortTo") + "_" + info.param.driver +
                                  TargetName(info.param.target);
                         });

// The check itself, without kills: a memo file of another pair beside a table is refused; a table or a
// memo file without the mark (another writer's, or a header another program rewrote) opens as before.
TEST(PairIds, OnlyTwoDifferentMarksAreRefused) {
  for (const char* driver : {"DBFNTX", "DBFCDX"}) {
    SCOPED_TRACE(driver);
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvpair.XXXXXX").string();
    std::string dir = ::mkdtemp(tmpl.data());
    const std::string a = dir + "/A.DBF", b = dir + "/B.DBF";
    MakePair(a, driver, 5, "aaa");
    MakePair(b, driver, 5, "bbb");
    const std::vector<std::string> aRows = Contents(a, driver), bRows = Contents(b, driver);
    const auto copy = [](const std::string& from, const std::string& to) {
      std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    };
    // A's table over B's memo file: both marked, the marks differ.
    copy(a, dir + "/C.DBF");
    copy(MemoOf(b, driver), MemoOf(dir + "/C.DBF", driver));
    try {
      Contents(dir + "/C.DBF", driver);
      ADD_FAILURE() << "a table opened beside another table's memo file";
    } catch (const KvError& err) {
      EXPECT_EQ(err.genCode, EG_CORRUPTION);
    }
    // A's header rewritten by another program (reserved bytes zeroed), its own memo file kept.
    ZeroBytes(a, 20);
    EXPECT_EQ(Contents(a, driver), aRows);
    // B's memo file written by another program beside B's marked table.
    ZeroBytes(MemoOf(b, driver), 504);
    EXPECT_EQ(Contents(b, driver), bRows);
    // ZAP keeps the pair id: the emptied table opens with its memo file.
    MakePair(dir + "/Z.DBF", driver, 5, "zzz");
    {
      TWorkAreas areas;
      areas.Use(dir + "/Z.DBF", "Z", true, false, false, driver);
      areas.Current()->Zap();
    }
    EXPECT_TRUE(Contents(dir + "/Z.DBF", driver).empty());
    std::filesystem::remove_all(dir);
  }
}

// COPY TO over a table of another program stamps the old pair before its renames; a marked table is
// left as it is.
TEST(PairIds, ReplacingAnUnmarkedTableMarksTheOldPairFirst) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvmark.XXXXXX").string();
  std::string dir = ::mkdtemp(tmpl.data());
  const std::string out = dir + "/OUT.DBF";
  for (Target t : {Target::Foreign, Target::Rewritten, Target::Ours}) {
    SCOPED_TRACE(TargetName(t));
    MakeFiles(dir, "DBFCDX", t);
    // The old pair as it stands just before the renames, kept by hard links the renames do not touch.
    std::filesystem::remove(dir + "/old.dbf");
    std::filesystem::remove(dir + "/old.fpt");
    std::filesystem::create_hard_link(out, dir + "/old.dbf");
    std::filesystem::create_hard_link(MemoOf(out, "DBFCDX"), dir + "/old.fpt");
    uint8_t before[8];
    {
      FILE* f = std::fopen(out.c_str(), "rb");
      std::fseek(f, 20, SEEK_SET);
      ASSERT_EQ(std::fread(before, 1, 8, f), 8u);
      std::fclose(f);
    }
    RunOp(Op::Copy, dir, "DBFCDX");
    const uint32_t table = ReadFileId(dir + "/old.dbf", 20), memo = ReadFileId(dir + "/old.fpt", 504);
    const uint32_t fresh = ReadFileId(out, 20);
    EXPECT_NE(table, 0u);
    EXPECT_EQ(table, memo);
    EXPECT_NE(table, fresh);
    if (t == Target::Ours) {
      EXPECT_EQ(table, ReadPairId(before));
    }
  }
  std::filesystem::remove_all(dir);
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
  struct TReplaceCase {
    std::string name;
    bool goes;
  } cases[] = {
      {"_kvtmp_" + d + "_1.dbf", true},     {"_kvtmp_" + d + "_1.FPT", true},
      {"_kvtmp_" + d + "_12.dbf.txt", true}, {"_kvtmp_" + d + "_7.tmp", true},
      {"_kvtmp_" + l + "_1.dbf", false},    // its process still runs
      {"_kvtmp_" + self + "_1.dbf", false},  // ours
      {"_kvtmp_" + d + ".dbf", false},      {"_kvtmp_x_1.dbf", false},
      {"_kvtmp_" + d + "_3x.dbf", false},  // not a scratch name of ours
      {"_KVTMP_" + d + "_1.dbf", false},    {"kvtmp_" + d + "_1.dbf", false},
      {"T.DBF", false},
  };
  for (const TReplaceCase& c : cases) std::fclose(std::fopen((dir + "/" + c.name).c_str(), "w"));
  std::filesystem::create_directory(dir + "/_kvtmp_" + d + "_9");  // a folder is left alone
  EXPECT_EQ(SweepDeadScratchFiles(dir), 4);
  for (const TReplaceCase& c : cases) EXPECT_EQ(std::filesystem::exists(dir + "/" + c.name), !c.goes) << c.name;
  EXPECT_TRUE(std::filesystem::exists(dir + "/_kvtmp_" + d + "_9"));
  ::kill(live, SIGKILL);
  ::waitpid(live, nullptr, 0);
  std::filesystem::remove_all(dir);
}

// Opening a table for writing removes what gone processes left in its folder: their scratch files and
// their claims on the folder (".kvlive-<pid>" nobody holds); a claim still held stays.
TEST(ScratchSweep, OpeningATableSweepsItsFolder) {
  pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvsweep.XXXXXX").string();
  const std::string dir = ::mkdtemp(tmpl.data());
  DbCreate(dir + "/T.DBF", {{"NAME", 'C', 10, 0}}, "DBFNTX");
  const std::string d = std::to_string(dead);
  int pipeFd[2];
  ASSERT_EQ(::pipe(pipeFd), 0);
  pid_t live = ::fork();
  if (live == 0) {
    int fd = ::open((dir + "/.kvlive-" + std::to_string(::getpid())).c_str(), O_RDWR | O_CREAT, 0644);
    ::flock(fd, LOCK_EX);
    (void)!::write(pipeFd[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char ready;
  ASSERT_EQ(::read(pipeFd[0], &ready, 1), 1);
  const std::string liveClaim = ".kvlive-" + std::to_string(live);
  for (const std::string& n : {"_kvtmp_" + d + "_4.idx", "_kvtmp_" + d + "_5.dbf", ".kvlive-" + d})
    std::fclose(std::fopen((dir + "/" + n).c_str(), "w"));
  {
    TWorkAreas areas;
    areas.Use(dir + "/T.DBF", "T", true, true, false, "DBFNTX");
  }
  for (const std::string& n : {"_kvtmp_" + d + "_4.idx", "_kvtmp_" + d + "_5.dbf", ".kvlive-" + d})
    EXPECT_FALSE(std::filesystem::exists(dir + "/" + n)) << n;
  EXPECT_TRUE(std::filesystem::exists(dir + "/" + liveClaim));
  ::kill(live, SIGKILL);
  ::waitpid(live, nullptr, 0);
  ::close(pipeFd[0]);
  ::close(pipeFd[1]);
  std::filesystem::remove_all(dir);
}

}  // namespace
