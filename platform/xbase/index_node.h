// A decoded index page as the page stores hold it in their caches: keys of one length in one buffer,
// their record numbers, and the child pages (NTX: one more child than keys, 0 in a leaf; CDX interior:
// one child per key, the key being the highest of that child).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/xbase/index_file.h"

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
  // The members a search reads on every page come first, so that they share as few cache lines as
  // the page's others allow: the key heads and their state, the record numbers' bounds, the links
  // to the decoded children and the children's pages.
  //
  // Keys of eight bytes or more: the first eight bytes of each as one big-endian number, built when a
  // search first needs them and again after the entries changed (`mods`), so that most steps of a
  // search compare one word and never touch the key bytes.
  mutable std::unique_ptr<uint64_t[]> heads;
  mutable uint32_t headsCount = 0;  // entries the heads were built for
  mutable uint64_t headsMods = ~0ULL;
  uint64_t mods = 0;  // goes up with every change of the entries
  std::vector<uint32_t> recnos;
  // The decoded children a search went through, kept while the order has not changed (`kidEpoch`):
  // a search then goes down the tree without looking pages up.
  uint64_t kidEpoch = 0;
  std::vector<std::shared_ptr<TNode>> kids;
  std::vector<uint64_t> children;
  std::string keys;
  mutable size_t headsRoom = 0;  // words allocated for the heads
  bool leaf = true;
  uint64_t left = 0, right = 0;  // CDX siblings (kNoPage = none)
  uint32_t attr = 0;             // CDX attributes
  int64_t subtree = -1;          // entries below and in this page (Rank), for `epoch`
  uint64_t epoch = 0;

  int N() const { return static_cast<int>(recnos.size()); }
  std::string_view Key(int i, int kl) const { return {keys.data() + static_cast<size_t>(i) * kl, static_cast<size_t>(kl)}; }
  void InsertEntry(int i, std::string_view k, uint32_t r, int kl) {
    ++mods;
    keys.insert(static_cast<size_t>(i) * kl, k.data(), static_cast<size_t>(kl));
    recnos.insert(recnos.begin() + i, r);
  }
  void EraseEntry(int i, int kl) {
    ++mods;
    keys.erase(static_cast<size_t>(i) * kl, static_cast<size_t>(kl));
    recnos.erase(recnos.begin() + i);
  }
  void SetEntry(int i, std::string_view k, uint32_t r, int kl) {
    ++mods;
    std::memcpy(keys.data() + static_cast<size_t>(i) * kl, k.data(), static_cast<size_t>(kl));
    recnos[i] = r;
  }
};
using TNodePtr = std::shared_ptr<TNode>;

// The decoded pages of one order, dropped when the file says another process changed it.
class TNodeCache {
 public:
  explicit TNodeCache(TIndexFile& f) : file_(f), foreign_(f.Foreign()) {}
  TNodePtr Find(uint64_t page) {
    if (file_.Foreign() != foreign_) {
      Clear();
      foreign_ = file_.Foreign();
    }
    // A seek looks at the page it landed on several times (its key, its record): the page found last
    // is answered without a look-up.
    if (page == lastPage_ && last_) return last_;
    auto it = nodes_.find(page);
    if (it == nodes_.end()) return nullptr;
    lastPage_ = page;
    last_ = it->second;
    return last_;
  }
  void Put(uint64_t page, TNodePtr n) {
    last_.reset();
    if (nodes_.size() >= kMaxNodes) {
      // Full: every other page goes (the upper levels are read again at once and come back first).
      ++generation_;
      bool drop = false;
      for (auto it = nodes_.begin(); it != nodes_.end();) {
        if ((drop = !drop)) it = nodes_.erase(it);
        else ++it;
      }
    }
    nodes_[page] = std::move(n);
  }
  // The page found or gone down to last, without a look-up or a new reference; null for another page
  // (or after another process changed the file). Good until the cache changes.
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
    nodes_.erase(page);
  }
  void Clear() {
    ++generation_;
    last_.reset();
    nodes_.clear();
  }
  // Goes up whenever pages leave the cache: a page held outside it (a search's root) is let go then,
  // so that the pages linked below it cannot outgrow the cache's bound.
  uint64_t Generation() const { return generation_; }

 private:
  // About 40 MB of decoded pages at most (their keys, record numbers and key heads): the leaves of a
  // million-key order stay in memory.
  static constexpr size_t kMaxNodes = 32768;
  TIndexFile& file_;
  uint64_t foreign_;
  std::unordered_map<uint64_t, TNodePtr> nodes_;
  uint64_t lastPage_ = 0;
  TNodePtr last_;
  uint64_t generation_ = 0;
};

}  // namespace kv::xbase
