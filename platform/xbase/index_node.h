// A decoded index page as the page stores hold it in their caches: keys of one length in one buffer,
// their record numbers, and the child pages (NTX: one more child than keys, none in a leaf; CDX interior:
// one child per key, the key being the highest of that child).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/xbase/index_file.h"
#include "platform/xbase/index_page_heap.h"

namespace kv::xbase {

// Unsigned byte comparison of two keys of n bytes, eight at a time (keys are short: a library call per
// comparison would cost more than the comparison).
inline int KeyCmp(const char* a, const char* b, size_t n) {
  while (n >= 8) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
    a += 8;
    b += 8;
    n -= 8;
  }
  for (; n; --n, ++a, ++b)
    if (*a != *b) return static_cast<uint8_t>(*a) < static_cast<uint8_t>(*b) ? -1 : 1;
  return 0;
}

struct TNode {
  // A page the cache decodes lives in its order's heap (TNodeCache::Make), arrays and all; a page
  // made elsewhere uses the process's heap.
  using allocator_type = std::pmr::polymorphic_allocator<std::byte>;
  TNode() = default;
  explicit TNode(const allocator_type& a) : kids(a), children(a), keys(a), recnos(a) {}

  // The members a search reads or stamps on every page come first: the page's
  // use, the links to its decoded children and the children's pages, then its keys and the record
  // numbers' bounds.
  //
  // The cache's clock when the page was last used (found, gone through, put).
  mutable uint64_t used = 0;
  // The clock when the page was put or last given a second chance by a trim: used since, it is given one.
  uint64_t looked = 0;
  // The decoded children a search went through, kept while the order has not changed (`kidEpoch`):
  // a search then goes down the tree without looking pages up.
  uint64_t kidEpoch = 0;
  std::pmr::vector<std::shared_ptr<TNode>> kids;
  std::pmr::vector<uint64_t> children;
  std::pmr::string keys;
  std::pmr::vector<uint32_t> recnos;
  bool leaf = true;
  uint64_t left = 0, right = 0;  // CDX siblings (kNoPage = none)
  uint32_t attr = 0;             // CDX attributes
  int64_t subtree = -1;          // entries below and in this page (Rank), for `epoch`
  uint64_t epoch = 0;
  size_t bytes = 0;  // the memory the page was counted for when it was put
  // A leaf a seek searched without decoding it whole: its entries end at the one the seek landed on,
  // the only one it holds (those before it are empty keys, record 0). The cache never holds such a
  // page; anything else that wants the page decodes it whole.
  bool partial = false;

  int N() const { return static_cast<int>(recnos.size()); }
  std::string_view Key(int i, int kl) const { return {keys.data() + static_cast<size_t>(i) * kl, static_cast<size_t>(kl)}; }
  void InsertEntry(int i, std::string_view k, uint32_t r, int kl) {
    keys.insert(static_cast<size_t>(i) * kl, k.data(), static_cast<size_t>(kl));
    recnos.insert(recnos.begin() + i, r);
  }
  void EraseEntry(int i, int kl) {
    keys.erase(static_cast<size_t>(i) * kl, static_cast<size_t>(kl));
    recnos.erase(recnos.begin() + i);
  }
  void SetEntry(int i, std::string_view k, uint32_t r, int kl) {
    std::memcpy(keys.data() + static_cast<size_t>(i) * kl, k.data(), static_cast<size_t>(kl));
    recnos[i] = r;
  }
};
using TNodePtr = std::shared_ptr<TNode>;

// The decoded pages of one order, dropped when the file says another process changed it, and held to a
// fixed budget of memory whatever the order's size: when the pages put exceed it, the pages used least
// recently go until a quarter of the budget is free again, and every link to a page gone (a kept page's
// `kids`, the root a search starts from) is let go with them, so that no page the cache gave up stays
// alive through a link. A page's cost is counted when it is put, with the key heads and the links a
// search adds to it later. Once an order has outgrown the budget, a seek keeps a leaf it decoded only
// when it meets the leaf again soon after (Admits): the other leaves it searches and lets go.
class TNodeCache {
 public:
  explicit TNodeCache(TIndexFile& f) : file_(f), foreign_(f.Foreign()), heap_(Budget()), nodes_(&heap_) {}
  // A new page in the order's heap.
  TNodePtr Make() { return std::allocate_shared<TNode>(std::pmr::polymorphic_allocator<TNode>(&heap_)); }
  // Whether a leaf a seek decoded joins the cache. Once the order has outgrown the budget, a leaf
  // joins only when seeks missed it twice in a while (a page seeks keep coming back to): a seek over
  // the whole of a large order meets a leaf not held at most seeks, and putting each one in only to
  // trim another out cost several times the seek. The pages above the leaves, which every seek
  // goes through, always join.
  bool Admits(uint64_t page) {
    if (!outgrown_) return true;
    if (refused_.empty()) refused_.assign(kRefused, 0);
    uint64_t& seen = refused_[static_cast<size_t>(page * 0x9E3779B97F4A7C15ULL >> 40) & (kRefused - 1)];
    if (seen == page + 1) {
      seen = 0;
      return true;
    }
    seen = page + 1;
    return false;
  }
  // Whether the order has outgrown the budget: until then every leaf a seek meets joins the cache.
  bool Outgrown() const { return outgrown_; }
  // A leaf a seek landed on and the cache did not take (Admits): searched where it is, and held as
  // the page found last until the next such leaf (or until the cache changes).
  const TNodePtr& Pass(uint64_t page, TNodePtr n) {
    passing_ = std::move(n);
    Remember(page, passing_);
    return passing_;
  }
  // Whether n is the leaf passed last (not in the cache: no page may link it).
  bool Passing(const TNode* n) const { return n && n == passing_.get(); }
  TNodePtr Find(uint64_t page) {
    if (file_.Foreign() != foreign_) {
      Clear();
      foreign_ = file_.Foreign();
    }
    // A seek looks at the page it landed on several times (its key, its record): the page found last
    // is answered without a look-up.
    if (page == lastPage_ && last_ && !last_->partial) return last_;
    if (!MayHold(page)) return nullptr;
    auto it = nodes_.find(page);
    if (it == nodes_.end()) return nullptr;
    it->second->used = Tick();
    lastPage_ = page;
    last_ = it->second;
    return last_;
  }
  void Put(uint64_t page, TNodePtr n) {
    last_.reset();
    n->used = n->looked = Tick();
    n->bytes = Cost(*n);
    bytes_ += n->bytes;
    if (!n->children.empty()) linkers_.push_back(page);
    auto [it, added] = nodes_.try_emplace(page, n);
    if (added) {
      Held(page, true);
      queue_.push_back(page);
      if (queue_.size() > 2 * nodes_.size() + kSlack) Compact();
    } else {
      bytes_ -= it->second->bytes;
      it->second = std::move(n);
    }
    if (bytes_ > Budget()) Trim();
  }
  // A search is about to link the page's children (its `kids`): the page is one whose links Trim looks at.
  void Linking(uint64_t page) {
    linkers_.push_back(page);
    if (linkers_.size() > 2 * nodes_.size() + kSlack) Compact();
  }
  // The page found or gone down to last, without a look-up or a new reference; null for another page
  // (or after another process changed the file). Good until the cache changes. It may be a leaf a seek
  // searched without decoding it whole (`partial`): the caller reads only its last entry.
  const TNode* Peek(uint64_t page) const {
    return page == lastPage_ && file_.Foreign() == foreign_ ? last_.get() : nullptr;
  }
  // The page a search just went down to, so that reading its entry looks nothing up.
  void Remember(uint64_t page, const TNodePtr& n) {
    lastPage_ = page;
    last_ = n;
  }
  void Drop(uint64_t page) {
    last_.reset();
    if (auto it = nodes_.find(page); it != nodes_.end()) {
      bytes_ -= it->second->bytes;
      nodes_.erase(it);
      Held(page, false);
    }
  }
  void Clear() {
    ++generation_;
    last_.reset();
    passing_.reset();
    outgrown_ = false;
    nodes_.clear();
    std::fill(held_.begin(), held_.end(), 0);
    queue_.clear();
    linkers_.clear();
    bytes_ = 0;
  }
  // The clock a page's use is stamped with (a search going through a page's link stamps it too).
  uint64_t Tick() { return ++clock_; }
  // Goes up whenever pages leave the cache: a page held outside it (a search's root) is let go then,
  // so that the pages linked below it cannot outgrow the cache's bound.
  uint64_t Generation() const { return generation_; }
  // The memory the pages held are counted for.
  size_t Bytes() const { return bytes_; }
  // Where the pages made by Make live.
  const TPageHeap& Heap() const { return heap_; }

  // The budget of one order's decoded pages: every page of a million-key order of ten-byte keys fits
  // (about 20 MB of them, NTX or CDX), and a larger order costs little more than such an order does.
  // One figure for the process (tests lower it to make small orders outgrow it).
  static constexpr size_t kDefaultBudget = size_t{22} << 20;
  static size_t& Budget() {
    static size_t budget = kDefaultBudget;
    return budget;
  }

 private:
  // What a decoded page costs, as the heap rounds its blocks: the page with its control block, the
  // map's entry and bucket, its arrays, and, above the leaves, the links (a shared pointer a child) a
  // search gives it.
  static size_t Cost(const TNode& n) {
    auto block = [](size_t bytes) { return bytes ? TPageHeap::Rounded(bytes) : 0; };
    const size_t kidLinks = n.leaf ? 0 : std::max(n.kids.capacity(), n.children.size()) * sizeof(TNodePtr);
    return block(sizeof(TNode) + 3 * sizeof(void*)) + 5 * sizeof(void*) +
           block(n.keys.capacity() > std::pmr::string().capacity() ? n.keys.capacity() + 1 : 0) + block(n.recnos.capacity() * sizeof(uint32_t)) +
           block(n.children.capacity() * sizeof(uint64_t)) + block(kidLinks);
  }
  // Pages go until three quarters of the budget are held, the oldest put first, but for one used since
  // it was put or last looked at here, which goes to the back of the line instead (a second chance: the
  // pages every search goes through stay). Then the links of the pages kept that lead to a page gone are let go. A
  // trim looks at the pages it lets go and at the links, not at every page held: an order past the
  // budget trims every few thousand pages it reads, and sorting every page by its use at each trim cost
  // more than the seeks between trims.
  // The line and the linking pages without the pages gone and the repeats, which a cache that does not
  // trim (an order within the budget, changed page by page) would gather without end.
  static constexpr size_t kSlack = 1024;
  void Compact() {
    std::unordered_set<uint64_t> seen;
    std::deque<uint64_t> line;
    for (uint64_t page : queue_)
      if (nodes_.count(page) && seen.insert(page).second) line.push_back(page);
    queue_.swap(line);
    std::sort(linkers_.begin(), linkers_.end());
    linkers_.erase(std::unique(linkers_.begin(), linkers_.end()), linkers_.end());
    linkers_.erase(std::remove_if(linkers_.begin(), linkers_.end(), [this](uint64_t page) { return !nodes_.count(page); }),
                   linkers_.end());
  }
  void Trim() {
    ++generation_;
    last_.reset();
    outgrown_ = true;
    const size_t keep = Budget() / 4 * 3;
    going_.clear();
    for (size_t chances = queue_.size(); bytes_ > keep && !queue_.empty();) {
      const uint64_t page = queue_.front();
      queue_.pop_front();
      auto it = nodes_.find(page);
      if (it == nodes_.end()) continue;  // dropped since it was put
      if (chances > 0 && it->second->used > it->second->looked) {
        --chances;
        it->second->looked = clock_;
        queue_.push_back(page);
        continue;
      }
      bytes_ -= it->second->bytes;
      going_.push_back(it->second.get());
      goingHeld_.push_back(std::move(it->second));
      nodes_.erase(it);
      Held(page, false);
    }
    if (going_.empty()) return;
    // The pages gone by address, in a table of their own (open addressing, a quarter full): a link is
    // looked up there without reading the page it leads to.
    size_t slots = 16;
    while (slots < 4 * going_.size()) slots *= 2;
    goneAt_.assign(slots, 0);
    auto slot = [slots](uintptr_t a) { return static_cast<size_t>((a >> 4) * 0x9E3779B97F4A7C15ULL >> 20) & (slots - 1); };
    for (const TNode* g : going_) {
      const auto a = reinterpret_cast<uintptr_t>(g);
      size_t i = slot(a);
      while (goneAt_[i]) i = (i + 1) & (slots - 1);
      goneAt_[i] = a;
    }
    auto gone = [&](const TNode* k) {
      const auto a = reinterpret_cast<uintptr_t>(k);
      for (size_t i = slot(a); goneAt_[i]; i = (i + 1) & (slots - 1))
        if (goneAt_[i] == a) return true;
      return false;
    };
    std::sort(linkers_.begin(), linkers_.end());
    linkers_.erase(std::unique(linkers_.begin(), linkers_.end()), linkers_.end());
    size_t kept = 0;
    for (uint64_t page : linkers_) {
      auto it = nodes_.find(page);
      if (it == nodes_.end()) continue;
      TNode& n = *it->second;
      for (TNodePtr& kid : n.kids)
        if (kid && gone(kid.get())) kid.reset();
      linkers_[kept++] = page;
    }
    linkers_.resize(kept);
    goingHeld_.clear();  // the pages gone are freed here, unless a search still holds one
  }

  // Which pages the map holds, a bit for every 512 bytes of the file (where every page starts): a
  // search that meets a page not held (most leaves of an order past the budget) learns it here, without
  // a look into the map. A page number off that grid is looked up in the map.
  bool MayHold(uint64_t page) const {
    const uint64_t bit = page >> 9;
    return (page & 511) != 0 || (bit / 64 < held_.size() && (held_[bit / 64] >> (bit % 64) & 1) != 0);
  }
  void Held(uint64_t page, bool held) {
    if (page & 511) return;
    const uint64_t bit = page >> 9;
    if (bit / 64 >= held_.size()) {
      if (!held) return;
      held_.resize(std::max<size_t>(bit / 64 + 1, held_.size() * 2));
    }
    if (held) held_[bit / 64] |= uint64_t{1} << (bit % 64);
    else held_[bit / 64] &= ~(uint64_t{1} << (bit % 64));
  }

  TIndexFile& file_;
  uint64_t foreign_;
  // Before everything that holds pages: it goes last.
  TPageHeap heap_;
  std::pmr::unordered_map<uint64_t, TNodePtr> nodes_;
  std::vector<uint64_t> held_;
  uint64_t lastPage_ = 0;
  TNodePtr last_;
  uint64_t generation_ = 0;
  uint64_t clock_ = 0;
  size_t bytes_ = 0;
  // The pages in the order they were put (Trim's line); the pages whose `kids` may hold links.
  std::deque<uint64_t> queue_;
  std::vector<uint64_t> linkers_;
  // Trim's pages gone: their addresses (a link is let go when it leads to one) and the pages themselves,
  // held until their links are let go. Their room is kept for the next trim.
  std::vector<const TNode*> going_;
  std::vector<uintptr_t> goneAt_;
  std::vector<TNodePtr> goingHeld_;
  // Admits: whether the order has outgrown the budget (a trim happened since the pages were last
  // dropped), and the leaves refused lately, one page number (plus one) a slot.
  static constexpr size_t kRefused = 4096;
  bool outgrown_ = false;
  std::vector<uint64_t> refused_;
  TNodePtr passing_;
};

}  // namespace kv::xbase
