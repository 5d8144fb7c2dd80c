// NTX pages emptied by erased keys go back into use: a leaf left without keys is folded into a
// neighbouring leaf (or borrows from a full one), an interior page left with one child gives way to it,
// and freed pages wait on the file's free list for the next split. After rounds of many erased keys
// and as many new ones the file stops growing, every page is either in the tree or on the free list,
// and the order walks and seeks as a fresh build of the table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/index_image.h"
#include "platform/xbase/ntx_file.h"
#include "platform/xbase/order_list.h"
#include "tests/platform/xbase/indexes/index_test_util.h"

using namespace kv::xbase;
using namespace kv::xbase::idxbytes;

namespace {

// Pages reachable from the root, and pages on the free list; throws on a page reached twice.
struct TPages {
  std::set<uint32_t> tree, free;
};
TPages PagesOf(const std::string& b) {
  TPages out;
  std::vector<uint32_t> todo{U32(b, ntx::kOffRoot)};
  while (!todo.empty()) {
    uint32_t p = todo.back();
    todo.pop_back();
    EXPECT_TRUE(out.tree.insert(p).second) << "page " << p << " reached twice";
    uint32_t k = U16(b, p);
    for (uint32_t i = 0; i <= k; ++i)
      if (uint32_t child = U32(b, p + U16(b, p + 2 + 2 * i))) todo.push_back(child);
  }
  for (uint32_t p = U32(b, ntx::kOffFreePage); p; p = U32(b, p + U16(b, p + 2))) {
    EXPECT_TRUE(out.free.insert(p).second) << "free page " << p << " listed twice";
    EXPECT_FALSE(out.tree.count(p)) << "free page " << p << " is in the tree";
    if (out.free.size() > b.size() / ntx::kPageSize) break;
  }
  return out;
}

class NtxReuseTest : public ::testing::TestWithParam<bool> {};

TEST_P(NtxReuseTest, ErasedKeysPagesServeTheNextKeys) {
  const bool shared = GetParam();
  kvidx::TempDir dir;
  DbCreate(dir / "R.DBF", {{"NAME", 'C', 20, 0}, {"AGE", 'N', 3, 0}}, "DBFNTX");
  TWorkAreas areas;
  areas.Use(dir / "R.DBF", {}, false, shared, false, "DBFNTX");
  TWorkArea* wa = areas.Current();
  // Record r's key in round k: unique, and in a range of its own for each round.
  auto name = [](uint32_t r, int k) {
    std::string digits = std::to_string(1000000 + (r * 7919u) % 1000003u);
    return std::string(1, static_cast<char>('A' + k % 3)) + digits;
  };
  const uint32_t n = 3000;
  for (uint32_t r = 1; r <= n; ++r) {
    ASSERT_TRUE(wa->AppendBlank());
    wa->FieldPutByName("NAME", Value::Char(name(r, 0)));
    wa->FieldPutByName("AGE", Value::FieldNum(1, 3, 0));
    if (shared) wa->Unlock();
  }
  wa->Commit();
  TIndexCreate c;
  c.bag = dir / "R.NTX";
  c.key = "NAME";
  c.forText = "AGE > 0";
  ASSERT_TRUE(OrdCreate(*wa, c));
  const std::string ntx = dir / "R.NTX";
  auto change = [&](uint32_t r, const char* field, const Value& v) {
    wa->GoTo(r);
    if (shared) {
      ASSERT_TRUE(wa->RLock());
    }
    wa->FieldPutByName(field, v);
    if (r % 100 == 0 || !shared) wa->Commit();  // exclusive: a few keys at a time reach the pages
    if (shared) wa->Unlock();
  };
  uint64_t steady = 0;
  for (int k = 1; k <= 6; ++k) {
    OrdSetFocus(*wa, 0);
    // Most keys leave the order (their records fail the FOR condition), then come back in a new range.
    for (uint32_t r = 1; r <= n; ++r)
      if (r % 10) change(r, "AGE", Value::FieldNum(0, 3, 0));
    for (uint32_t r = 1; r <= n; ++r) {
      change(r, "NAME", Value::Char(name(r, k)));
      if (r % 10) change(r, "AGE", Value::FieldNum(1, 3, 0));
    }
    wa->Commit();
    std::string bytes = kvidx::ReadFile(ntx);
    TPages pages = PagesOf(bytes);
    EXPECT_EQ(pages.tree.size() + pages.free.size(), bytes.size() / ntx::kPageSize - 1) << "round " << k << ": pages lost";
    if (k == 2) steady = bytes.size();
    if (k > 2) {
      EXPECT_LE(bytes.size(), steady + steady / 4) << "round " << k;
    }
    EXPECT_EQ(ReadNtx(bytes, ntx).entries.size(), n);
  }
  // The order walks and seeks as a fresh build of the same table.
  OrdSetFocus(*wa, 1);
  std::vector<uint32_t> kept = kvidx::Walk(*wa);
  for (uint32_t r = 1; r <= n; r += 37) {
    ASSERT_TRUE(wa->Seek(Value::Char(name(r, 6)))) << r;
    EXPECT_EQ(wa->RecNo(), r);
  }
  TIndexCreate fresh = c;
  fresh.bag = dir / "FRESH.NTX";
  ASSERT_TRUE(OrdCreate(*wa, fresh));
  EXPECT_EQ(kvidx::Walk(*wa), kept);
}

INSTANTIATE_TEST_SUITE_P(Uses, NtxReuseTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Shared" : "Exclusive"; });

}  // namespace
