// The decoded-page cache of an order holds to its budget of memory: the pages used least recently go,
// and a page it let go of does not stay alive through the link of a page it kept; the heap its pages
// live in hands out blocks that never overlap, serves a freed block again, and stays within the budget.
// Orders far larger than a (lowered) budget still seek, walk and take new keys right while pages come
// and go under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "index_test_util.h"
#include "platform/xbase/index_file.h"
#include "platform/xbase/index_node.h"
#include "platform/xbase/index_page_heap.h"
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

// A cache over a small order's file with its budget lowered to 1 MB; the tests make the pages they put.
class PageCache : public ::testing::Test {
 protected:
  static std::string SmallOrder(const kvidx::TempDir& dir) {
    MakeTable(dir.Path(), IndexFormat::Ntx, 10);
    return kvidx::BagOf(dir.Path(), IndexFormat::Ntx);
  }
  kvidx::TempDir dir_;
  TIndexFile file_{SmallOrder(dir_), IndexFormat::Ntx, false, true};
  const TBudget budget_{1 << 20};
  TNodeCache cache_{file_};
};

TEST_F(PageCache, KeepsItsBudgetAndLetsGoOfPagesOnlyALinkHeld) {
  TNodeCache& cache = cache_;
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

// Pages put, dropped, put again and trimmed out, on the file's 512-byte grid and off it: a page the cache
// answers nothing for is one it let go of (nothing keeps it alive), and a page it answers for is the one
// last put there. (A page held but not found would be decoded and put again beside a copy still linked.)
TEST_F(PageCache, FindsEveryPageItHoldsAndNoneItLetGo) {
  TNodeCache& cache = cache_;
  std::map<uint64_t, std::weak_ptr<TNode>> put;
  auto add = [&](uint64_t page) {
    TNodePtr n = cache.Make();
    n->keys.assign(2000, 'k');
    n->recnos.resize(200);
    put[page] = n;
    cache.Put(page, std::move(n));
  };
  auto check = [&](const char* when) {
    for (const auto& [page, was] : put) {
      const TNodePtr found = cache.Find(page);
      if (found) ASSERT_EQ(found, was.lock()) << when << ": page " << page << " answered with another page";
      else ASSERT_TRUE(was.expired()) << when << ": page " << page << " is held but not found";
    }
  };
  std::mt19937 rng(11);
  for (uint64_t k = 1; k <= 3000; ++k) {
    const uint64_t page = (rng() % 600 + 1) * 512 + (k % 7 == 0 ? 100 : 0);
    add(page);
    if (k % 5 == 0) cache.Drop((rng() % 600 + 1) * 512);
    if (k % 250 == 0) check("while pages came and went");
  }
  check("at the end");
  cache.Clear();
  check("after the cache was emptied");
  add(512);
  add(8 * 512);
  check("after pages were put again");
}

// Blocks of every size class and on both sides of the largest, with the alignments pages ask for: each
// keeps what was written into it while the others are written, and freeing them all and asking again
// takes no new chunk.
TEST(PageHeap, BlocksNeverOverlapAndFreedOnesServeAgain) {
  const size_t limit = 1 << 20;
  TPageHeap heap(limit);
  struct TAsk {
    size_t bytes, align;
  };
  std::vector<TAsk> asks;
  for (size_t b = 1; b <= TPageHeap::kLargest + 64; b += 7) asks.push_back({b, b % 3 ? size_t{8} : size_t{16}});
  asks.push_back({100000, 16});
  asks.push_back({64, 64});
  auto fill = [&](std::vector<std::pair<char*, TAsk>>& got) {
    for (const TAsk& a : asks) {
      char* p = static_cast<char*>(heap.allocate(a.bytes, a.align));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % a.align, 0u) << a.bytes;
      std::memset(p, static_cast<int>(got.size() % 251), a.bytes);
      got.push_back({p, a});
    }
    for (size_t i = 0; i < got.size(); ++i) {
      const auto& [p, a] = got[i];
      ASSERT_EQ(std::count(p, p + a.bytes, static_cast<char>(i % 251)), static_cast<std::ptrdiff_t>(a.bytes))
          << "block " << i << " of " << a.bytes << " bytes was written over";
    }
  };
  std::vector<std::pair<char*, TAsk>> got;
  fill(got);
  const size_t held = heap.Held();
  for (const auto& [p, a] : got) heap.deallocate(p, a.bytes, a.align);
  got.clear();
  fill(got);
  EXPECT_EQ(heap.Held(), held) << "freed blocks were not served again";
  for (const auto& [p, a] : got) heap.deallocate(p, a.bytes, a.align);
}

// Pages made in the cache's heap and put, far more than its budget holds, of sizes spread wider than an
// order's pages are (20 to 80 keys of ten bytes): the chunks stay within half as much again as the
// budget however many pages come and go, and every page the cache still holds has its own keys.
TEST_F(PageCache, ItsHeapStaysWithinTheBudgetAndKeepsEachPagesKeys) {
  TNodeCache& cache = cache_;
  std::mt19937 rng(7);
  constexpr uint64_t kPages = 20000;
  for (uint64_t p = 1; p <= kPages; ++p) {
    TNodePtr n = cache.Make();
    const size_t keys = 20 + rng() % 60;
    n->keys.assign(keys * 10, static_cast<char>('A' + p % 26));
    n->recnos.assign(keys, static_cast<uint32_t>(p));
    cache.Put(p * 1024, std::move(n));
    ASSERT_LE(cache.Heap().Held(), TNodeCache::Budget() / 2 * 3) << "at page " << p;
  }
  int kept = 0;
  for (uint64_t p = 1; p <= kPages; ++p) {
    TNodePtr n = cache.Find(p * 1024);
    if (!n) continue;
    ++kept;
    ASSERT_EQ(std::count(n->keys.begin(), n->keys.end(), static_cast<char>('A' + p % 26)), static_cast<std::ptrdiff_t>(n->keys.size()))
        << "page " << p;
    ASSERT_EQ(std::count(n->recnos.begin(), n->recnos.end(), static_cast<uint32_t>(p)), static_cast<std::ptrdiff_t>(n->recnos.size()));
  }
  EXPECT_GT(kept, 100);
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

// Two users of one order far past the budget: the leaves a seek searched without keeping (most of them,
// once the order outgrew the budget) never answer a seek after the other user changed the order, nor
// after this user's own change of the leaf.
TEST_P(PageCacheOrders, SeeksPastTheBudgetSeeEveryChangeOfALeafTheyMet) {
  kvidx::TempDir dir;
  constexpr int kRecords = 20000;
  MakeTable(dir.Path(), GetParam(), kRecords);
  const TBudget budget(64 << 10);
  TWorkAreas mine, theirs;
  for (TWorkAreas* areas : {&mine, &theirs}) {
    areas->Use(dir.Path() + "/T.DBF", "T", false, true, false, kvidx::Driver(GetParam()));
    if (GetParam() == IndexFormat::Ntx) OrdListAdd(*areas->Current(), kvidx::BagOf(dir.Path(), GetParam()));
    OrdSetFocus(*areas->Current(), 1);
  }
  TWorkArea& a = *mine.Current();
  TWorkArea& b = *theirs.Current();
  std::mt19937 rng(65);
  // The order outgrows the budget first.
  for (int k = 0; k < 3000; ++k) {
    const int i = static_cast<int>(rng() % kRecords) + 1;
    ASSERT_TRUE(a.Seek(Value::Char(Name(i)))) << Name(i);
  }
  for (int k = 0; k < 40; ++k) {
    const int i = static_cast<int>(rng() % kRecords) + 1;
    const std::string was = Name(i);
    std::string now = was;
    now.back() = ':';  // sorts after every key that shares the rest: stays on or beside the same leaf
    SCOPED_TRACE(was);
    ASSERT_TRUE(a.Seek(Value::Char(was)));
    ASSERT_EQ(a.RecNo(), i);
    // Changed by the other user: the leaf this user just searched is out of date.
    ASSERT_TRUE(b.Seek(Value::Char(was)));
    ASSERT_TRUE(b.RLock(i));
    b.FieldPut(1, Value::Char(now));
    b.Commit();
    b.Unlock(i);
    ASSERT_FALSE(a.Seek(Value::Char(was))) << "a seek found a key the other user had changed";
    ASSERT_TRUE(a.Seek(Value::Char(now)));
    ASSERT_EQ(a.RecNo(), i);
    // Changed back by this user, on the leaf its last seek landed on.
    ASSERT_TRUE(a.RLock(i));
    a.FieldPut(1, Value::Char(was));
    a.Commit();
    a.Unlock(i);
    ASSERT_FALSE(a.Seek(Value::Char(now)));
    ASSERT_TRUE(a.Seek(Value::Char(was)));
    ASSERT_EQ(a.RecNo(), i);
    ASSERT_FALSE(b.Seek(Value::Char(now)));
    ASSERT_TRUE(b.Seek(Value::Char(was)));
    ASSERT_EQ(b.RecNo(), i);
  }
}

// Seeks on an order past the budget, where most leaves are searched without being kept: the record
// found, its neighbours a step either way, a soft seek between two keys, and a later seek further into
// the leaf the last one landed on all agree with the keys sorted here.
TEST_P(PageCacheOrders, SeeksPastTheBudgetLandAndStepAsTheSortedKeys) {
  kvidx::TempDir dir;
  constexpr int kRecords = 20000;
  MakeTable(dir.Path(), GetParam(), kRecords);
  std::vector<std::pair<std::string, int>> sorted;
  for (int i = 1; i <= kRecords; ++i) sorted.push_back({Name(i), i});
  std::sort(sorted.begin(), sorted.end());
  const TBudget budget(64 << 10);
  TWorkAreas areas;
  areas.Use(dir.Path() + "/T.DBF", "T", false, true, false, kvidx::Driver(GetParam()));
  TWorkArea& a = *areas.Current();
  if (GetParam() == IndexFormat::Ntx) OrdListAdd(a, kvidx::BagOf(dir.Path(), GetParam()));
  OrdSetFocus(a, 1);
  std::mt19937 rng(66);
  for (int k = 0; k < 3000; ++k) {
    const size_t j = 1 + rng() % (kRecords - 40);
    SCOPED_TRACE(sorted[j].first);
    ASSERT_TRUE(a.Seek(Value::Char(sorted[j].first)));
    ASSERT_EQ(a.RecNo(), sorted[j].second);
    switch (k % 3) {
      case 0:
        a.Skip(1);
        ASSERT_EQ(a.RecNo(), sorted[j + 1].second);
        a.Skip(-2);
        ASSERT_EQ(a.RecNo(), sorted[j - 1].second);
        break;
      case 1: {
        std::string between = sorted[j].first;
        between.back() = ':';  // after the key, before the next one
        ASSERT_FALSE(a.Seek(Value::Char(between), true));
        ASSERT_EQ(a.RecNo(), sorted[j + 1].second);
        break;
      }
      default: {
        const size_t further = j + 1 + rng() % 30;
        ASSERT_TRUE(a.Seek(Value::Char(sorted[further].first)));
        ASSERT_EQ(a.RecNo(), sorted[further].second);
        a.Skip(-1);
        ASSERT_EQ(a.RecNo(), sorted[further - 1].second);
      }
    }
  }
}

// Seeks on an order past the budget, whose leaves are searched where they are stored, land where the
// same seeks land with every page decoded and kept: keys of every length up to the key's (trailing pad),
// a blank inside, long runs of one key, keys sharing most of their bytes, and probes shorter than the
// keys, as long, and longer, soft and exact, for the first key and the last, with a step back from
// where each landed; keys of 8 bytes and of 20 (whose leaves lay their entries out otherwise).
TEST_P(PageCacheOrders, SeeksSearchingLeavesWhereTheyLieLandAsOnDecodedPages) {
  for (const int width : {8, 20}) {
    SCOPED_TRACE("keys of " + std::to_string(width) + " bytes");
    kvidx::TempDir dir;
    constexpr int kRecords = 20000;
    const std::string letters = "AB C";
    std::mt19937 rng(67);
    auto word = [&](size_t most) {
      std::string w(1 + rng() % most, ' ');
      for (char& c : w) c = letters[rng() % letters.size()];
      return w;
    };
    DbCreate(dir.Path() + "/T.DBF", {{"NAME", 'C', width, 0}}, kvidx::Driver(GetParam()));
    {
      TWorkAreas areas;
      areas.Use(dir.Path() + "/T.DBF", "T", false, false, false, kvidx::Driver(GetParam()));
      TWorkArea* a = areas.Current();
      for (int i = 1; i <= kRecords; ++i) {
        a->AppendBlank();
        a->FieldPut(1, Value::Char(i % 10 == 0 ? std::string("ABAB") : word(static_cast<size_t>(width))));
      }
      TIndexCreate spec;
      spec.bag = kvidx::BagOf(dir.Path(), GetParam());
      spec.key = "NAME";
      OrdCreate(*a, spec);
    }
    struct TProbe {
      std::string key;
      bool soft, last;
    };
    std::vector<TProbe> probes;
    for (int k = 0; k < 3000; ++k) probes.push_back({word(static_cast<size_t>(width) + 1), k % 2 == 0, k % 3 == 0});
    struct TLanding {
      bool found, eof;
      uint32_t recno, before;
      bool operator==(const TLanding&) const = default;
    };
    auto seekAll = [&]() {
      TWorkAreas areas;
      areas.Use(dir.Path() + "/T.DBF", "T", false, true, false, kvidx::Driver(GetParam()));
      TWorkArea& a = *areas.Current();
      if (GetParam() == IndexFormat::Ntx) OrdListAdd(a, kvidx::BagOf(dir.Path(), GetParam()));
      OrdSetFocus(a, 1);
      std::vector<TLanding> got;
      for (int pass = 0; pass < 2; ++pass) {
        got.clear();
        for (const TProbe& p : probes) {
          TLanding l{};
          l.found = a.Seek(Value::Char(p.key), p.soft, p.last);
          l.eof = a.Eof();
          l.recno = a.RecNo();
          a.Skip(-1);
          l.before = a.RecNo();
          got.push_back(l);
        }
      }
      return got;
    };
    const std::vector<TLanding> kept = seekAll();
    const TBudget budget(32 << 10);
    const std::vector<TLanding> searched = seekAll();
    int found = 0;
    for (size_t k = 0; k < probes.size(); ++k) {
      SCOPED_TRACE("probe '" + probes[k].key + "'" + (probes[k].soft ? ", soft" : "") + (probes[k].last ? ", last" : ""));
      ASSERT_EQ(searched[k].found, kept[k].found);
      ASSERT_EQ(searched[k].eof, kept[k].eof);
      ASSERT_EQ(searched[k].recno, kept[k].recno);
      ASSERT_EQ(searched[k].before, kept[k].before);
      found += kept[k].found;
    }
    EXPECT_GT(found, 300);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PageCacheOrders, ::testing::Values(IndexFormat::Ntx, IndexFormat::Cdx),
                         [](const auto& info) { return info.param == IndexFormat::Ntx ? std::string("Ntx") : std::string("Cdx"); });

}  // namespace
