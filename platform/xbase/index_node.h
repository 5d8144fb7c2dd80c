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

struct TNode {
  bool leaf = true;
  std::string keys;
  std::vector<uint32_t> recnos;
  std::vector<uint64_t> children;
  uint64_t left = 0, right = 0;  // CDX siblings (kNoPage = none)
  uint32_t attr = 0;             // CDX attributes
  int64_t subtree = -1;          // entries below and in this page (Rank), for `epoch`
  uint64_t epoch = 0;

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

// The decoded pages of one order, dropped when the file says another process changed it.
class TNodeCache {
 public:
  explicit TNodeCache(TIndexFile& f) : file_(f), foreign_(f.Foreign()) {}
  TNodePtr Find(uint64_t page) {
    if (file_.Foreign() != foreign_) {
      nodes_.clear();
      foreign_ = file_.Foreign();
    }
    auto it = nodes_.find(page);
    return it == nodes_.end() ? nullptr : it->second;
  }
  void Put(uint64_t page, TNodePtr n) {
    if (nodes_.size() >= kMaxNodes) nodes_.clear();
    nodes_[page] = std::move(n);
  }
  void Drop(uint64_t page) { nodes_.erase(page); }
  void Clear() { nodes_.clear(); }

 private:
  static constexpr size_t kMaxNodes = 8192;
  TIndexFile& file_;
  uint64_t foreign_;
  std::unordered_map<uint64_t, TNodePtr> nodes_;
};

}  // namespace kv::xbase
