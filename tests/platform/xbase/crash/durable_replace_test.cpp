// Every writer that replaces a whole file (COPY TO, SORT TO, PACK, the table rewrite, REINDEX, INDEX ON,
// creating a table over an old one) syncs the new file and its folder before the rename and the folder
// after it, so that a power loss never leaves a renamed file whose bytes never reached the disk. The
// order of the system calls is read from strace (-y prints the path behind each descriptor); without
// strace the suite is skipped.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/xbase/dbf_bulk.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/order_list.h"

using namespace kv::xbase;

namespace {

const std::vector<TFieldSpec> kFields = {{"NAME", 'C', 8, 0}, {"AMT", 'N', 8, 2}, {"NOTE", 'M', 10, 0}};

void MakeTable(const std::string& path, const std::string& driver, int records) {
  DbCreate(path, kFields, driver);
  TWorkAreas areas;
  areas.Use(path, "P", true, false, false, driver);
  TWorkArea* a = areas.Current();
  for (int i = 1; i <= records; ++i) {
    a->AppendBlank();
    a->FieldPut(1, Value::Char("N" + std::to_string(i)));
    a->FieldPut(2, Value::Num(i * 7 % records, 2));
    a->FieldPut(3, Value::Memo("memo " + std::to_string(i)));
    if (i % 3 == 0) a->Delete();
  }
}

// The operation a child runs on DIR/T.DBF (and DIR/OUT.DBF, the file replaced).
void RunOp(const std::string& op, const std::string& dir, const std::string& driver) {
  const std::string t = dir + "/T.DBF", out = dir + "/OUT.DBF";
  TWorkAreas areas;
  if (op == "create") {
    DbCreate(out, kFields, driver);
    return;
  }
  areas.Use(t, "T", true, false, false, driver);
  TWorkArea* a = areas.Current();
  if (op == "copy") DbCopyTo(*a, out, {}, TScope{});
  else if (op == "sortto") DbSort(*a, out, {{"AMT"}}, TScope{});
  else if (op == "pack") a->Pack();
  else if (op == "rewrite") a->Rewrite({3, 0, 1, 2});
  else if (op == "reindex") OrdListRebuild(*a);
  else if (op == "index") {
    TIndexCreate spec;
    spec.bag = dir + (driver == "DBFNTX" ? "/AMT.NTX" : "/AMT.CDX");
    spec.key = "AMT";
    OrdCreate(*a, spec);
  }
}

struct TCall {
  std::string name;  // fsync, fdatasync or rename
  std::string path;  // the synced file or folder, or the rename's target
  std::string from;  // the rename's source
};

// The successful fsync, fdatasync and rename calls of an strace -y log, in order.
std::vector<TCall> ReadCalls(const std::string& log) {
  std::ifstream in(log);
  std::vector<TCall> calls;
  const std::regex sync(R"re((fsync|fdatasync)\(\d+<([^>]*)>\)\s*=\s*0)re");
  const std::regex ren(R"re(rename(?:at2?)?\((?:[^,]*,\s*)?"([^"]*)",\s*(?:[^,]*,\s*)?"([^"]*)".*=\s*0)re");
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, m, sync)) calls.push_back({m[1], m[2], {}});
    else if (std::regex_search(line, m, ren)) calls.push_back({"rename", m[2], m[1]});
  }
  return calls;
}

bool IsSync(const TCall& c) { return c.name == "fsync" || c.name == "fdatasync"; }

struct Case {
  const char* op;
  const char* driver;
  bool indexed;  // the table gets an index first (REINDEX, and the rewrite's marked orders)
};

class DurableReplace : public ::testing::TestWithParam<Case> {};

TEST_P(DurableReplace, NewFileAndFolderAreSyncedAroundEachRename) {
  if (std::system("strace -f -qq -y -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace is not installed or may not trace here";
  const Case c = GetParam();
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvdurable.XXXXXX").string();
  const std::string dir = std::filesystem::canonical(::mkdtemp(tmpl.data())).string();
  MakeTable(dir + "/T.DBF", c.driver, 40);
  MakeTable(dir + "/OUT.DBF", c.driver, 5);
  if (c.indexed) {
    TWorkAreas areas;
    areas.Use(dir + "/T.DBF", "T", true, false, false, c.driver);
    TIndexCreate spec;
    spec.bag = dir + (std::string(c.driver) == "DBFNTX" ? "/NAME.NTX" : "/T.CDX");
    spec.key = "NAME";
    OrdCreate(*areas.Current(), spec);
  }
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string log = dir + "/strace.log";
  const std::string cmd = "KV_DURABLE_CHILD='" + std::string(c.op) + " " + dir + " " + c.driver +
                          "' strace -f -qq -y -o " + log +
                          " -e trace=fsync,fdatasync,rename,renameat,renameat2 " + self +
                          " --gtest_filter=DurableChild.Run >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::vector<TCall> calls = ReadCalls(log);
  int renames = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].name != "rename") continue;
    ++renames;
    SCOPED_TRACE(calls[i].from + " -> " + calls[i].path);
    // Before the rename: the new file, then the folder (after the file). A memo file and its table are
    // replaced as a pair, their two renames side by side after the syncs of both.
    size_t fileSync = calls.size(), folderSync = calls.size();
    for (size_t j = i; j-- > 0 && (calls[j].name != "rename" || j + 1 == i);) {
      if (!IsSync(calls[j])) continue;
      if (calls[j].path == dir && folderSync == calls.size()) folderSync = j;
      if (calls[j].path == calls[i].from && fileSync == calls.size()) fileSync = j;
    }
    EXPECT_LT(fileSync, calls.size()) << "the new file is not synced before its rename";
    EXPECT_TRUE(folderSync < calls.size() && folderSync > fileSync) << "the folder is not synced before the rename";
    // After it: the folder.
    const size_t next = i + 1 < calls.size() && calls[i + 1].name == "rename" ? i + 2 : i + 1;
    const bool after = next < calls.size() && IsSync(calls[next]) && calls[next].path == dir;
    EXPECT_TRUE(after) << "the folder is not synced after the rename";
  }
  EXPECT_GT(renames, 0) << "the operation replaced no file";
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Writers, DurableReplace,
                         ::testing::Values(Case{"copy", "DBFCDX", false}, Case{"sortto", "DBFNTX", false},
                                           Case{"pack", "DBFCDX", false}, Case{"rewrite", "DBFNTX", true},
                                           Case{"rewrite", "DBFCDX", true}, Case{"reindex", "DBFCDX", true},
                                           Case{"index", "DBFNTX", false}, Case{"create", "DBFCDX", false}),
                         [](const auto& info) {
                           return std::string(info.param.op) + "_" + info.param.driver;
                         });

// The child of the suite: runs the operation named by KV_DURABLE_CHILD ("op DIR DRIVER"). It is registered
// only in the process the suite starts with that variable, so an ordinary run neither lists nor skips it.
class DurableChild : public ::testing::Test {
 public:
  void TestBody() override {
    char op[16], dir[4096], driver[16];
    ASSERT_EQ(std::sscanf(std::getenv("KV_DURABLE_CHILD"), "%15s %4095s %15s", op, dir, driver), 3);
    RunOp(op, dir, driver);
  }
};
const bool kDurableChild = std::getenv("KV_DURABLE_CHILD") != nullptr &&
                           ::testing::RegisterTest("DurableChild", "Run", nullptr, nullptr, __FILE__, __LINE__,
                                                   []() -> ::testing::Test* { return new DurableChild; }) != nullptr;

}  // namespace
