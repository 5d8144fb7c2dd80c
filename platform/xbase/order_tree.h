// The entries of one open order, kept in walk order in a balanced tree that also answers positions
// (ordKeyNo) in logarithmic time. Equal keys are kept by record number (CDX: the record number is the
// last part of the key, reversed with the rest in a descending tag) or by insertion order (NTX: a new or
// changed key goes after every equal key already in the order, in the order's own direction).
#pragma once

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/xbase/index_image.h"

namespace kv::xbase {

struct TTreeKey {
  std::string key;
  uint32_t recno = 0;
  uint64_t seq = 0;    // insertion rank (NTX equal-key order)
  int8_t probe = 0;    // a search probe: -1 sorts before, +1 after every entry whose key it prefixes
};

struct TTreeLess {
  bool byRecno = true;  // CDX
  bool descend = false;

  static int Cmp(const TTreeKey& a, const TTreeKey& b) {
    size_t n = a.probe ? a.key.size() : (b.probe ? b.key.size() : std::max(a.key.size(), b.key.size()));
    size_t la = std::min(a.key.size(), n), lb = std::min(b.key.size(), n);
    int c = std::memcmp(a.key.data(), b.key.data(), std::min(la, lb));
    if (c) return c;
    return la < lb ? -1 : (la > lb ? 1 : 0);
  }
  bool operator()(const TTreeKey& a, const TTreeKey& b) const {
    int c = Cmp(a, b);
    if (c) return descend ? c > 0 : c < 0;
    if (a.probe != b.probe) return a.probe < b.probe;
    if (a.probe) return false;
    if (byRecno) return descend ? a.recno > b.recno : a.recno < b.recno;
    return a.seq < b.seq;
  }
};

class TOrderTree {
 public:
  using Tree = __gnu_pbds::tree<TTreeKey, __gnu_pbds::null_type, TTreeLess, __gnu_pbds::rb_tree_tag,
                                __gnu_pbds::tree_order_statistics_node_update>;
  using It = Tree::const_iterator;

  TOrderTree(bool byRecno, bool descend) : less_{byRecno, descend}, tree_(less_) {}

  void Clear() {
    tree_.clear();
    members_.clear();
    nextSeq_ = 0;
  }
  size_t Size() const { return tree_.size(); }

  void Insert(std::string key, uint32_t recno) {
    TTreeKey k{std::move(key), recno, nextSeq_++, 0};
    Erase(recno);
    members_[recno] = k;
    tree_.insert(std::move(k));
  }
  bool Erase(uint32_t recno) {
    auto m = members_.find(recno);
    if (m == members_.end()) return false;
    tree_.erase(m->second);
    members_.erase(m);
    return true;
  }
  const TTreeKey* Find(uint32_t recno) const {
    auto m = members_.find(recno);
    return m == members_.end() ? nullptr : &m->second;
  }
  // Whether an entry with exactly this key exists (UNIQUE orders).
  bool HasKey(const std::string& key) const {
    It it = LowerBound(key, -1);
    return it != tree_.end() && it->key == key;
  }

  It begin() const { return tree_.begin(); }
  It end() const { return tree_.end(); }
  It Locate(uint32_t recno) const {
    const TTreeKey* k = Find(recno);
    return k ? tree_.find(*k) : tree_.end();
  }
  // The first entry (in walk order) whose key, cut to the probe's length, is not before `prefix`
  // (side -1), or the first after every entry it prefixes (side +1).
  It LowerBound(const std::string& prefix, int side) const {
    return tree_.lower_bound(TTreeKey{prefix, 0, 0, static_cast<int8_t>(side)});
  }
  // 0-based position of an entry in walk order.
  int64_t Rank(const TTreeKey& k) const { return static_cast<int64_t>(tree_.order_of_key(k)); }
  It ByRank(int64_t r) const { return tree_.find_by_order(static_cast<size_t>(r)); }

  // Entries in walk order.
  std::vector<TIndexEntry> Walk() const {
    std::vector<TIndexEntry> out;
    out.reserve(tree_.size());
    for (const TTreeKey& k : tree_) out.push_back({k.key, k.recno});
    return out;
  }

 private:
  TTreeLess less_;
  Tree tree_;
  std::unordered_map<uint32_t, TTreeKey> members_;
  uint64_t nextSeq_ = 0;
};

}  // namespace kv::xbase
