// A reader beside writers trusts the index pages it holds while an index file's change mark is off and
// its counters stand as it last saw them, and it reads the mark first. A write is not seen whole by
// such a reader (it may meet part of the bytes old and part new), so the write that clears a writer's
// mark must change nothing else: the counters it moved, and every page, reached the disk before. The
// writer is stopped (strace's fault injection) on entering each of its writes in turn; the files left
// after each number of writes show what every single write changed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/index_file.h"
#include "platform/xbase/strings.h"
#include "tests/platform/xbase/indexes/index_test_util.h"
#include "tests/platform/xbase/tables/table_test_util.h"

using namespace kv::xbase;

namespace {

const char* const kMarkedFiles[] = {"T.CDX", "SEQ.NTX"};

int MarkOffsetOf(const std::string& file) { return file.ends_with(".NTX") ? kvhdr::kNtxOffMark : kvhdr::kCdxOffMark; }

// T.DBF with 60 records, structural tags ID and NAME, SEQ.NTX on ID.
void MakeMarkTable(const std::string& dir) {
  DbCreate(dir + "/T.DBF", {{"ID", 'N', 10, 0}, {"NAME", 'C', 12, 0}}, "DBFCDX");
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", true, false, false, "DBFCDX");
  TWorkArea& wa = *areas.Current();
  for (int i = 1; i <= 60; ++i) {
    wa.AppendBlank();
    wa.FieldPutByName("ID", Value::FieldNum(i, 10, 0));
    wa.FieldPutByName("NAME", Value::Char("N" + std::to_string(i * 37 % 60)));
  }
  kvidx::CreateCampaignOrders(wa, dir);
}

// The writer: in shared use, a record's keys changed under its lock, then a record appended.
void WriteTwoChanges(const std::string& dir) {
  TWorkAreas areas;
  kvidx::UseCampaignShared(areas, dir);
  TWorkArea& wa = *areas.Current();
  wa.GoTo(7);
  if (!wa.RLock()) std::abort();
  wa.FieldPutByName("ID", Value::FieldNum(7000, 10, 0));
  wa.FieldPutByName("NAME", Value::Char("MOVED"));
  wa.Commit();
  wa.Unlock();
  if (!wa.AppendBlank()) std::abort();
  wa.FieldPutByName("ID", Value::FieldNum(61, 10, 0));
  wa.FieldPutByName("NAME", Value::Char("NEW"));
  wa.Commit();
  wa.Unlock();
  areas.CloseAll();
}

// The child the test runs under strace: the writer on the folder KV_MARK_CHILD names. It is registered
// only in that process, so an ordinary run neither lists nor skips it.
class MarkChild : public ::testing::Test {
 public:
  void TestBody() override { WriteTwoChanges(std::getenv("KV_MARK_CHILD")); }
};
const bool kMarkChild = std::getenv("KV_MARK_CHILD") != nullptr &&
                        ::testing::RegisterTest("MarkChild", "Run", nullptr, nullptr, __FILE__, __LINE__,
                                                []() -> ::testing::Test* { return new MarkChild; }) != nullptr;

TEST(ChangeMark, IsClearedByAWriteThatChangesNothingElse) {
  if (std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace is not installed or may not trace here";
  kvtest::TempDir tmp;
  const std::string base = tmp / "base";
  std::filesystem::create_directories(base);
  MakeMarkTable(base);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  // states[n][f]: file f after the writer's first n writes.
  std::vector<std::vector<std::string>> states;
  bool finished = false;
  for (int when = 1; when <= 400 && !finished; ++when) {
    const std::string dir = tmp / ("w" + std::to_string(when));
    std::filesystem::copy(base, dir);
    const std::string cmd = "KV_MARK_CHILD='" + dir + "' strace -f -qq -o /dev/null -e trace=pwrite64 " +
                            "-e inject=pwrite64:signal=KILL:when=" + std::to_string(when) + " " + self +
                            " --gtest_filter=MarkChild.Run >/dev/null 2>&1";
    finished = std::system(cmd.c_str()) == 0;  // the writer reached its end before its when-th write
    std::vector<std::string> files;
    for (const char* f : kMarkedFiles) files.push_back(kvtest::ReadFile(dir + "/" + f));
    states.push_back(std::move(files));
    std::filesystem::remove_all(dir);
  }
  ASSERT_TRUE(finished) << "the writer made more than 400 writes";
  for (size_t f = 0; f < std::size(kMarkedFiles); ++f) {
    SCOPED_TRACE(kMarkedFiles[f]);
    const size_t mark = static_cast<size_t>(MarkOffsetOf(kMarkedFiles[f]));
    int cleared = 0;
    for (size_t n = 0; n + 1 < states.size(); ++n) {
      const std::string &was = states[n][f], &now = states[n + 1][f];
      if (was.size() <= mark || now.size() <= mark || was[mark] == 0 || now[mark] != 0) continue;
      ++cleared;
      // The write that cleared the mark: the file as it was, but for that byte.
      std::string expect = was;
      expect[mark] = 0;
      EXPECT_TRUE(now == expect) << "write " << n + 1 << " cleared the mark and changed other bytes too";
    }
    EXPECT_GE(cleared, 2) << "the writer's two changes each end a write section";
    EXPECT_NE(states.front()[f], states.back()[f]);
  }
}

}  // namespace
