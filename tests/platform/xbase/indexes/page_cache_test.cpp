// The decoded-page cache of an order holds to its budget of memory: the pages used least recently go,
// and a page it let go of does not stay alive through the link of a page it kept. Orders far larger than
// a (lowered) budget still seek, walk and take new keys right while pages come and go under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "index_test_util.h"
#include "platform/xbase/index_file.h"
#include "platform/xbase/index_node.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"

using namespace kv::xbase;

namespace {

// The budget lowered for one test, put back after it.
class TBudget {
 public:
  explicit TBudget(size_t bytes) : old_(TNodeCache::Budget()) { TNodeCache::Budget() = bytes; }
  ~TBudget() { TNodeCache::Budget() = old_; }

 private:
  size_t old_;
};

std::string Name(int i) {
  char k[11];
  std::snprintf(k, sizeof k, "K%09d", static_cast<int>((static_cast<uint64_t>(i) * 2654435761u) % 1000000007u % 1000000000));
  return k;
}

void MakeTable(const std::string& dir, IndexFormat f, int records) {
  DbCreate(dir + "/T.DBF", {{"NAME", 'C', 10, 0}}, kvidx::Driver(f));
  TWorkAreas areas;
  areas.Use(dir + "/T.DBF", "T", false, false, false, kvidx::Driver(f));
  TWorkArea* a = areas.Current();
  for (int i = 1; i <= records; ++i) {
    a->AppendBlank();
    a->FieldPut(1, Value::Char(Name(i)));
  }
  TIndexCreate spec;
  spec.bag = kvidx::BagOf(dir, f);
  spec.key = "NAME";
  OrdCreate(*a, spec);
}

TEST(PageCache, KeepsItsBudgetAndLetsGoOfPagesOnlyALinkHeld) {
  kvidx::TempDir dir;
  MakeTable(dir.Path(), IndexFormat::Ntx, 10);
  TIndexFile file(kvidx::BagOf(dir.Path(), IndexFormat::Ntx), IndexFormat::Ntx, false, true);
  const TBudget budget(1 << 20);
  TNodeCache cache(file);
  auto page = [](bool leaf) {
    auto n = std::make_shared<TNode>();
    n->leaf = leaf;
    n->keys.assign(4000, 'k');
    n->recnos.resize(400);
    n->children.resize(leaf ? 0 : 1);
    return n;
  };
  // A page used all along, linked to a child used once.
  TNodePtr parent = page(false), child = page(true);
  parent->children[0] = 2 * 1024;
  cache.Put(1024, parent);
  cache.Put(2 * 1024, child);
  parent->kids = {child};
  parent->kidEpoch = 1;
  const std::weak_ptr<TNode> once = child;
  child.reset();
  parent.reset();
  for (uint64_t p = 3; p < 1000; ++p) {
    cache.Put(p * 1024, page(true));
    ASSERT_TRUE(cache.Find(1024)) << "the page used all along went at page " << p;
    ASSERT_LE(cache.Bytes(), TNodeCache::Budget()) << "at page " << p;
  }
  EXPECT_TRUE(once.expired()) << "a page the cache let go of stayed alive through a link";
  EXPECT_EQ(cache.Find(2 * 1024), nullptr);
}

class PageCacheOrders : public ::testing::TestWithParam<IndexFormat> {};

TEST_P(PageCacheOrders, SeeksWalksAndNewKeysStayRightWhilePagesComeAndGo) {
  kvidx::TempDir dir;
  constexpr int kRecords = 20000, kAdded = 3000;
  MakeTable(dir.Path(), GetParam(), kRecords);
  const TBudget budget(64 << 10);  // a few dozen pages of an order of hundreds
  TWorkAreas areas;
  areas.Use(dir.Path() + "/T.DBF", "T", false, false, false, kvidx::Driver(GetParam()));
  TWorkArea& a = *areas.Current();
  if (GetParam() == IndexFormat::Ntx) OrdListAdd(a, kvidx::BagOf(dir.Path(), GetParam()));
  OrdSetFocus(a, 1);
  std::mt19937 rng(64);
  auto seekAll = [&](int upTo) {
    for (int k = 0; k < 2000; ++k) {
      const int i = static_cast<int>(rng() % static_cast<unsigned>(upTo)) + 1;
      ASSERT_TRUE(a.Seek(Value::Char(Name(i)))) << Name(i);
      ASSERT_EQ(a.RecNo(), i);
      std::string absent = Name(i);
      absent.back() = ':';  // after every digit: no key has it
      ASSERT_FALSE(a.Seek(Value::Char(absent)));
    }
  };
  seekAll(kRecords);
  // New keys placed while the pages they change come and go.
  for (int i = kRecords + 1; i <= kRecords + kAdded; ++i) {
    a.AppendBlank();
    a.FieldPut(1, Value::Char(Name(i)));
    if (i % 500 == 0) seekAll(i);
  }
  a.Commit();
  seekAll(kRecords + kAdded);
  EXPECT_EQ(OrdKeyCount(a), kRecords + kAdded);
  std::string prev;
  int n = 0;
  for (a.GoTop(); !a.Eof(); a.Skip(1), ++n) {
    const std::string k = a.FieldGet(1).Str();
    ASSERT_LT(prev, k);
    prev = k;
  }
  EXPECT_EQ(n, kRecords + kAdded);
}

INSTANTIATE_TEST_SUITE_P(Formats, PageCacheOrders, ::testing::Values(IndexFormat::Ntx, IndexFormat::Cdx),
                         [](const auto& info) { return info.param == IndexFormat::Ntx ? std::string("Ntx") : std::string("Cdx"); });

}  // namespace
