// The B-tree walk both index formats share: first, last, next, previous, lower bound, locate, rank,
// count and the way down to a child, over decoded pages (TNode). The NTX store (ntx_store.cpp) and the
// CDX store (cdx_store.cpp) implement only the page interface below: reading and decoding a page,
// where the order's root and headers are, and their own encoding, insert, erase and split.
//
// The two formats differ in one respect the walk knows about: where entries live.
//   NTX (a B-tree): every page holds entries, each after its left child:
//       child 0, entry 0, child 1, entry 1, ..., entry n-1, child n   (a leaf's children are 0)
//   CDX (a B+tree): only leaves hold entries; an interior page holds one child per entry, the entry
//       being a copy of the highest (key, record) below that child:
//       child 0, child 1, ..., child n-1
// A walk goes through a page in that order. A cursor's path holds (page, child taken) on the levels
// above and (page, entry) on its own level.
//
// The walk trusts no pointer: a page pointer that leads back to a header or to a page already on the
// way down (a loop), or a tree deeper than any real one, is the corruption error at the first walk or
// seek. Page reuse checks that a page on the free list is not in use (InUse).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/xbase/index_node.h"
#include "platform/xbase/index_store.h"

namespace kv::xbase {

class TTreeStore : public TOrderStore {
 public:
  bool First(TCursor& c) override;
  bool Last(TCursor& c) override;
  bool Next(TCursor& c) override;
  bool Prev(TCursor& c) override;
  bool LowerBound(std::string_view probe, int side, TCursor& c) override;
  bool Locate(std::string_view key, uint32_t recno, TCursor& c) override;
  std::string Key(const TCursor& c) override;
  std::string_view KeyView(const TCursor& c) override;
  uint32_t Recno(const TCursor& c) override;
  int64_t Rank(const TCursor& c) override;
  int64_t Count() override;
  // Page by page, each page read once.
  bool Each(const std::function<bool(std::string_view key, uint32_t recno)>& fn) override;

  TOrderFacts Facts() override { return facts_; }
  void SetRecords(uint32_t records) override {
    if (records_ != records) changed_ = true;
    records_ = records;
  }
  void Assume(int64_t keys, uint32_t records) override {
    count_ = keys;
    records_ = records;
    changed_ = true;
  }
  uint32_t Records() override {
    RootPage();  // takes up the facts another process wrote since we last looked
    return records_;
  }

 protected:
  // interiorEntries: interior pages hold entries of their own (NTX). byRecno: equal keys are stored by
  // record number, so (key, record) finds one entry (CDX). The store sets keyLen_, and desc_ where keys
  // are stored in descending order (NTX).
  TTreeStore(TIndexFile& f, bool interiorEntries, bool byRecno);

  // --- the page interface ------------------------------------------------------------------------
  // The order's root as its header says now (the store refreshes what another process changed).
  virtual uint64_t RootPage() = 0;
  // Whether the page lies in a header (the file's or the order's own), which no node pointer may name.
  virtual bool HeaderPage(uint64_t page) const = 0;
  // Reads and decodes one page; a page that cannot be one is the corruption error.
  virtual TNodePtr Decode(uint64_t page) = 0;
  // The same for a search by `q`: of a leaf, only the first entry not below the probe may be decoded
  // (the node then says `partial`: see TNode).
  struct TProbe;
  virtual TNodePtr DecodeToward(uint64_t page, const TProbe& q) {
    (void)q;
    return Decode(page);
  }
  // Every page the file's trees use (default: this order's tree and the pages this change split off
  // that no page points at yet): a page on the free list must not be one of them.
  virtual void PagesInUse(std::unordered_set<uint64_t>& pages);

  // --- shared by the stores' changes -------------------------------------------------------------
  TNodePtr Get(uint64_t page);
  uint64_t Root();
  // Child i of a decoded page (at `page`), through the page's own link while the order has not changed.
  const TNodePtr& Kid(uint64_t page, const TNodePtr& n, int i) {
    if (n->kidEpoch == kidEpoch_)
      if (const TNodePtr& k = n->kids[static_cast<size_t>(i)]) {
        k->used = cache_.Tick();
        return k;
      }
    return LinkKid(page, n, i);
  }
  const TNodePtr& LinkKid(uint64_t page, const TNodePtr& n, int i);
  static uint64_t ChildAt(const TNode& n, int i) {
    return i >= 0 && i < static_cast<int>(n.children.size()) ? n.children[static_cast<size_t>(i)] : 0;
  }
  // The first entry of the page not below (side -1) or above (+1) the probe, compared over its length.
  int Bound(const TNode& n, std::string_view probe, int side) const { return Bound(n, Ready(probe, side)); }
  // A probe made ready once for every page of a search: its bytes compared over the keys' length,
  // its first eight as one number (when it has them), and how it ranks against a key it prefixes.
  struct TProbe {
    const char* bytes;
    size_t len;
    uint64_t head;
    int longer;  // -1: the probe is longer than the keys (it sorts after an equal key)
    int right;   // a step goes right while the stored key compares below this
  };
  TProbe Ready(std::string_view probe, int side) const;
  int Bound(const TNode& n, const TProbe& q) const;
  // The first entry of the page not below (key, recno).
  int Place(const TNode& n, std::string_view key, uint32_t recno) const;
  // The last entry below `page`, the path going on from c's.
  bool DescendLast(TCursor& c, uint64_t page);
  // Refuses a step down to `page` from the path: a loop, a header, or a tree too deep.
  void CheckStep(const std::vector<std::pair<uint64_t, int>>& path, uint64_t page) const;
  // Entries below a page (0 for none).
  int64_t Subtree(uint64_t page, int depth);
  // A change of the order begins: counts, links between decoded pages and the facts are stale, and
  // no page has been split off yet.
  void BeginChange() {
    changed_ = true;
    ++epoch_;
    ++kidEpoch_;
    unlinked_.clear();
  }
  // Whether a page is part of a tree of the file (gathered afresh: other orders of the file may have
  // changed theirs in this same write section).
  bool InUse(uint64_t page);
  // Every page of the tree under root, collected into pages.
  void CollectTree(uint64_t root, std::unordered_set<uint64_t>& pages);

  void Start(TCursor& c) {
    c.path.clear();
    c.version = f_.Version();
  }
  static bool Fail(TCursor& c) {
    c.path.clear();
    return false;
  }
  // Whether the page's own entries are entries of the order.
  bool HasEntries(const TNode& n) const { return interiorEntries_ || n.children.empty(); }

  static constexpr int kMaxDepth = 64;

  TIndexFile& f_;
  TNodeCache cache_;
  int keyLen_ = 0;
  bool desc_ = false;
  int64_t count_ = -1;
  uint64_t epoch_ = 1;     // goes up with every change of the order (subtree counts)
  uint64_t kidEpoch_ = 1;  // goes up with every change or reload (links between decoded pages)
  TOrderFacts facts_;      // as the header had them when last read
  uint32_t records_ = 0;
  bool changed_ = false;   // the header's facts are to be written at the end of the write section
  std::vector<uint64_t> unlinked_;  // pages split off in this change, not yet pointed at
  // The root's decoded page, held while the order is unchanged (no change or reload, no change by
  // another process) and the cache has let no page go: a search starts there without a look-up.
  TNodePtr rootNode_;
  uint64_t rootPage_ = 0, rootEpoch_ = 0, rootForeign_ = 0, rootGeneration_ = 0;
  // The page a link was made to last: it holds that page while a search goes on from it, since making
  // the link may have trimmed the cache and let go of every link, the one above it too.
  TNodePtr linked_;
  // The probe of the lower-bound search under way (null outside one): the leaf it meets uncached is
  // decoded only as far as it needs.
  const TProbe* probe_ = nullptr;

 private:
  bool ScanForward(TCursor& c, int from, bool withChild);
  bool ScanBackward(TCursor& c, int from, bool withChild);
  bool DescendFirst(TCursor& c, uint64_t page);
  bool EachBelow(uint64_t page, std::vector<std::pair<uint64_t, int>>& path,
                 const std::function<bool(std::string_view, uint32_t)>& fn);
  bool Up(TCursor& c, bool forward);
  // Down from the root by `place` (the position of a page to go on from), then to the first entry at
  // or after the place found.
  template <class TPlace>
  bool Down(TCursor& c, TPlace place);
  int Cmp(std::string_view key, std::string_view probe) const;

  bool interiorEntries_;
  bool byRecno_;
};

}  // namespace kv::xbase
