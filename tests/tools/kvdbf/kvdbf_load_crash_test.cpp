// `kvdbf load` killed at random moments (fixed seeds) leaves the old table or the table with every row
// loaded, its memos and its order agreeing with it, never part of a load; the old table comes with its
// memo file byte for byte as it was (no text of the stopped load left in it); the next writer of the
// folder finds no scratch file of the killed run left beside the table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"
#include "tests/platform/xbase/crash/crash_harness.h"
#include "tests/scratch_folder.h"

using namespace kv::xbase;
namespace crash = kvtest::crash;
namespace fs = std::filesystem;

namespace {

constexpr int kOld = 300, kNew = 20000;

std::string Name(bool isNew, int i) { return (isNew ? "new" : "old") + std::to_string((i * 7919) % 100000); }
std::string Note(bool isNew, int i) { return (isNew ? "new memo " : "old memo ") + std::to_string(i) + std::string(i % 7 == 0 ? 600 : 0, '+'); }

std::string Csv(bool isNew, int n) {
  std::string csv = "NAME,AGE,NOTE\n";
  for (int i = 1; i <= n; ++i) csv += Name(isNew, i) + "," + std::to_string(i % 1000) + "," + Note(isNew, i) + "\n";
  return csv;
}

int Kvdbf(const std::vector<std::string>& args) {
  std::string cmd = std::string(KV_BIN_DIR) + "/kvdbf";
  for (const auto& a : args) cmd += " '" + a + "'";
  return std::system((cmd + " >/dev/null 2>&1").c_str());
}

// What the next writer finds: every record of the old table, then none or every one of the load, with
// its memo, and the order (laid out again when the kill left it marked) holding each record once in key
// order. Answers whether the load was there.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool CheckTable(const std::string& dir) {
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", false, false);
  TWorkArea& a = *areas.Current();
  const bool loaded = a.LastRec() == kOld + kNew;
  EXPECT_TRUE(loaded || a.LastRec() == kOld) << "records: " << a.LastRec();
  OrdSetFocus(a, 0);
  int i = 0;
  for (a.GoTop(); !a.Eof() && !testing::Test::HasFailure(); a.Skip(1)) {
    ++i;
    const bool isNew = i > kOld;
    const int k = isNew ? i - kOld : i;
    EXPECT_EQ(TRIM(a.FieldGet(1).Str()), Name(isNew, k)) << "record " << i;
    EXPECT_EQ(a.FieldGet(3).Str(), Note(isNew, k)) << "record " << i;
  }
  OrdSetFocus(a, 1);
  EXPECT_EQ(OrdKeyCount(a), a.LastRec());
  std::string prev;
  for (a.GoTop(); !a.Eof() && !testing::Test::HasFailure(); a.Skip(1)) {
    const std::string k = a.FieldGet(1).Str();
    EXPECT_LE(prev, k);
    prev = k;
  }
  return loaded;
}

TEST(KvdbfLoadCrash, AKilledLoadLeavesTheOldTableOrTheWholeLoad) {
  kv::test::ScratchFolder scratch;
  const std::string tmpl = scratch.path() + "/template";
  fs::create_directories(tmpl);
  ASSERT_EQ(Kvdbf({"create", tmpl + "/T.DBF", "NAME:C:10,AGE:N:5,NOTE:M"}), 0);
  std::ofstream(tmpl + "/old.csv") << Csv(false, kOld);
  std::ofstream(tmpl + "/new.csv") << Csv(true, kNew);
  ASSERT_EQ(Kvdbf({"load", tmpl + "/T.DBF", tmpl + "/old.csv"}), 0);
  ASSERT_EQ(Kvdbf({"index", tmpl + "/T.DBF", tmpl + "/T.CDX:NAME", "NAME"}), 0);
  // The kills are spread over a little more than a whole load takes, so that some land after the
  // rename (while the order is laid out again) and some loads finish first.
  const std::string calibrate = scratch.path() + "/calibrate";
  fs::create_directories(calibrate);
  for (const char* f : {"T.DBF", "T.FPT", "T.CDX", "new.csv"}) fs::copy_file(tmpl + "/" + f, calibrate + "/" + f);
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(Kvdbf({"load", calibrate + "/T.DBF", calibrate + "/new.csv"}), 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  crash::TCrashOptions o;
  o.seed = 61;
  o.kills = 16;
  o.maxDelay = whole * 6 / 5;
  o.root = scratch.path();
  int loadedRounds = 0, oldRounds = 0;
  crash::RunCrashSuite(
      o,
      [&](const std::string& dir) {
        for (const char* f : {"T.DBF", "T.FPT", "T.CDX", "new.csv"}) fs::copy_file(tmpl + "/" + f, dir + "/" + f);
      },
      [](const std::string& dir) {
        const std::string exe = std::string(KV_BIN_DIR) + "/kvdbf";
        ::execl(exe.c_str(), exe.c_str(), "load", (dir + "/T.DBF").c_str(), (dir + "/new.csv").c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
      },
      [&](const crash::TCrashRound& r) {
        if (!r.killed) EXPECT_EQ(r.exitStatus, 0);
        const bool loaded = CheckTable(r.dir);
        if (!r.killed) EXPECT_TRUE(loaded);
        if (!loaded) {
          const std::string was = Bytes(tmpl + "/T.FPT"), now = Bytes(r.dir + "/T.FPT");
          EXPECT_TRUE(now == was) << "the memo file of the old table went from " << was.size() << " to " << now.size() << " bytes";
        }
        ++(loaded ? loadedRounds : oldRounds);
        for (const auto& e : fs::directory_iterator(r.dir))
          EXPECT_NE(e.path().filename().string().rfind("_kvtmp_", 0), 0u) << e.path() << " left after the next open";
      });
  // Where the moments land depends on the machine: the rounds that left the old table are most of
  // them; the others left the whole load.
  EXPECT_GT(oldRounds, 0);
  std::printf("kill rounds: %d left the old table, %d the whole load\n", oldRounds, loadedRounds);
}

}  // namespace
