// Index builds beyond the memory budget: the keys sorted in runs on scratch files and merged give the
// same file, byte for byte, as the build sorted in memory, and no scratch file is left in the folder,
// not even while the build runs.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/index_sort.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/settings.h"
#include "tests/platform/xbase/indexes/index_test_util.h"

using namespace kv::xbase;

namespace {

struct TBuildCase {
  const char* name;
  IndexFormat fmt;
  const char* key;
  const char* forText;
  bool unique, descend;
};

class BudgetBuildTest : public ::testing::TestWithParam<TBuildCase> {};

int ScratchFilesIn(const std::string& dir) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("_kvtmp_", 0) == 0) ++n;
  return n;
}

TEST_P(BudgetBuildTest, RunsOnDiskGiveTheFileOfTheBuildInMemory) {
  const TBuildCase& c = GetParam();
  kvidx::TempDir dir;
  DbCreate(dir / "T.DBF", {{"NAME", 'C', 12, 0}, {"AGE", 'N', 4, 0}}, "DBFNTX");
  TWorkAreas areas;
  areas.Use(dir / "T.DBF", {}, false, false, false, "DBFNTX");
  TWorkArea& wa = *areas.Current();
  std::mt19937 rng(1717);
  for (int i = 0; i < 3000; ++i) {
    wa.AppendBlank();
    wa.FieldPutByName("NAME", Value::Char(std::string(1, static_cast<char>('A' + rng() % 5)) + std::to_string(rng() % 300)));
    wa.FieldPutByName("AGE", Value::FieldNum(static_cast<double>(rng() % 90) - 20, 4, 0));
  }
  wa.Commit();
  const std::string ext = c.fmt == IndexFormat::Cdx ? ".CDX" : ".NTX";
  auto build = [&](const std::string& bag, size_t budget, bool watch) {
    ScopedSettings keep;
    Settings().indexBuildMemory = budget;
    TIndexCreate spec;
    spec.bag = dir / bag;
    spec.tag = "K";
    spec.key = c.key;
    spec.forText = c.forText;
    spec.unique = c.unique;
    spec.descend = c.descend;
    spec.format = c.fmt;
    int seen = 0;
    if (watch) {
      spec.every = 500;
      spec.progress = [&](uint32_t) {
        seen += ScratchFilesIn(dir.Path());
        return true;
      };
    }
    ASSERT_TRUE(OrdCreate(wa, spec));
    EXPECT_EQ(seen, 0) << "scratch files visible during the build";
    OrdListClear(wa);
  };
  build("MEM" + ext, size_t{64} << 20, false);
  build("RUNS" + ext, 1500, true);  // a few dozen keys a run
  EXPECT_EQ(kvidx::ReadFile(dir / ("RUNS" + ext)), kvidx::ReadFile(dir / ("MEM" + ext)));
  EXPECT_EQ(ScratchFilesIn(dir.Path()), 0);
  OrdListAdd(wa, dir / ("RUNS" + ext));
  std::vector<uint32_t> runs = kvidx::Walk(wa);
  OrdListClear(wa);
  OrdListAdd(wa, dir / ("MEM" + ext));
  EXPECT_EQ(runs, kvidx::Walk(wa));
  EXPECT_FALSE(runs.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Orders, BudgetBuildTest,
    ::testing::Values(TBuildCase{"NtxName", IndexFormat::Ntx, "NAME", "", false, false},
                      TBuildCase{"NtxAgeDescending", IndexFormat::Ntx, "AGE", "", false, true},
                      TBuildCase{"NtxUniqueFor", IndexFormat::Ntx, "NAME", "AGE > 10", true, false},
                      TBuildCase{"CdxName", IndexFormat::Cdx, "NAME", "", false, false},
                      TBuildCase{"CdxAgeDescending", IndexFormat::Cdx, "AGE", "", false, true},
                      TBuildCase{"CdxUniqueUpper", IndexFormat::Cdx, "UPPER(NAME) + STR(AGE, 4)", "", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// An NTX build goes to its file page by page: a build whose file cannot be written (here the process's
// file size limit) stops with the write error naming the index, the file it was to replace keeps its
// bytes, and no scratch file stays behind.
TEST(NtxBuild, AFileThatCannotBeWrittenLeavesTheOldOneAndNoScratch) {
  kvidx::TempDir dir;
  DbCreate(dir / "T.DBF", {{"NAME", 'C', 12, 0}}, "DBFNTX");
  TWorkAreas areas;
  areas.Use(dir / "T.DBF", {}, false, false, false, "DBFNTX");
  TWorkArea& wa = *areas.Current();
  for (int i = 0; i < 3000; ++i) {
    wa.AppendBlank();
    wa.FieldPutByName("NAME", Value::Char("N" + std::to_string((i * 7919) % 3000)));
  }
  wa.Commit();
  TIndexCreate spec;
  spec.bag = dir / "K.NTX";
  spec.key = "NAME";
  spec.format = IndexFormat::Ntx;
  ASSERT_TRUE(OrdCreate(wa, spec));
  OrdListClear(wa);
  const std::string before = kvidx::ReadFile(dir / "K.NTX");
  ASSERT_GT(before.size(), 16384u);
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  small.rlim_cur = 8192;  // the header and a few pages
  auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &small);
  spec.key = "UPPER(NAME)";
  bool refused = false;
  try {
    OrdCreate(wa, spec);
  } catch (const KvError& e) {
    refused = true;
    EXPECT_EQ(e.genCode, EG_WRITE);
    EXPECT_EQ(e.fileName, dir / "K.NTX");
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldSignal);
  EXPECT_TRUE(refused);
  EXPECT_EQ(kvidx::ReadFile(dir / "K.NTX"), before);
  EXPECT_EQ(ScratchFilesIn(dir.Path()), 0);
}

// The sorter itself: with the smallest budget it writes more runs than it merges at once, and the merges
// keep equal keys in record order and (UNIQUE) only the first record of each key.
TEST(KeySorter, ManyRunsMergeInRecordOrderAndUniqueKeepsTheFirst) {
  kvidx::TempDir dir;
  for (bool unique : {false, true}) {
    TKeySorter s(2, false, unique, 1, dir / "T.DBF");
    TFlatRun all(2);
    for (uint32_t r = 1; r <= 5000; ++r) {
      std::string k = {static_cast<char>('a' + (r * 7) % 13), static_cast<char>('a' + r % 2)};
      s.Add(k, r);
      all.Add(k, r);
    }
    EXPECT_GE(s.Spilled(), 70u);
    all.Sort(false, unique);
    std::unique_ptr<TEntryRun> got = s.Finish();
    ASSERT_EQ(got->Size(), all.Size());
    for (size_t i = 0; i < all.Size(); ++i) {
      ASSERT_EQ(got->Key(i), all.Key(i)) << i;
      ASSERT_EQ(got->Recno(i), all.Recno(i)) << i;
    }
    EXPECT_EQ(ScratchFilesIn(dir.Path()), 0);
  }
}

}  // namespace
