// An NTX order on its pages (the layout is described in ntx_file.h): decoding and encoding a page and
// in-place change of the B-tree; the walk is index_tree.cpp's. Keys live in interior pages too; a full
// page splits around its middle key, which moves up; a deleted interior key takes its predecessor's place.
// A page emptied by erases leaves the tree for the free list (see Tidy), and splits take pages from it.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/xbase/error.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/index_tree.h"
#include "platform/xbase/ntx_file.h"
#include "platform/xbase/ntx_store.h"

namespace kv::xbase {

using namespace idxbytes;

namespace {

class TNtxStore final : public TTreeStore {
 public:
  explicit TNtxStore(TIndexFile& f) : TTreeStore(f, true, false) {
    const std::string& h = f_.Header();
    keyLen_ = static_cast<int>(U16(h, ntx::kOffKeySize));
    item_ = static_cast<int>(U16(h, ntx::kOffItemSize));
    max_ = static_cast<int>(U16(h, ntx::kOffMaxItems));
    desc_ = h[ntx::kOffDescend] != 0;
    large_ = (U16(h, ntx::kOffSignature) & ntx::kFlagLargeFile) != 0;
    if (keyLen_ < 1 || keyLen_ > ntx::kMaxKeySize || item_ != keyLen_ + 8)
      ThrowIndexCorrupt(f_.Path(), ntx::kOffItemSize, "key size disagrees with the item size");
    if (max_ < 2 || (max_ + 1) * (item_ + 2) > 1022)
      ThrowIndexCorrupt(f_.Path(), ntx::kOffMaxItems, "page capacity does not fit a page");
    slotBase_ = 2 + 2 * (max_ + 1);
    foreign_ = f_.Foreign();
    ReadFacts();
  }

  // --- changing ----------------------------------------------------------------------------------
  void Insert(std::string_view key, uint32_t recno) override {
    BeginChange();
    TCursor c;
    uint64_t page = Root();
    for (;;) {
      TNodePtr n = Get(page);
      int i = Bound(*n, key, +1);
      c.path.push_back({page, i});
      if (!ChildAt(*n, i)) break;
      page = ChildAt(*n, i);
      CheckStep(c.path, page);
    }
    // Into the leaf, then split upwards while a page holds more than it may.
    std::string k(key);
    uint32_t r = recno;
    uint64_t right = 0;
    for (int l = static_cast<int>(c.path.size()) - 1; l >= 0; --l) {
      auto [p, i] = c.path[l];
      TNodePtr n = Mutable(p);
      n->InsertEntry(i, k, r, keyLen_);
      InsertChild(*n, i + 1, right);
      if (n->N() <= max_) {
        Store(p, *n);
        if (count_ >= 0) ++count_;
        return;
      }
      int h = n->N() / 2;
      uint64_t rightPage = Alloc();  // while the page still holds every child
      auto rn = cache_.Make();
      rn->keys = n->keys.substr(static_cast<size_t>(h + 1) * keyLen_);
      rn->recnos.assign(n->recnos.begin() + h + 1, n->recnos.end());
      if (!n->children.empty()) rn->children.assign(n->children.begin() + h + 1, n->children.end());
      k = std::string(n->Key(h, keyLen_));
      r = n->recnos[h];
      n->keys.resize(static_cast<size_t>(h) * keyLen_);
      n->recnos.resize(static_cast<size_t>(h));
      if (!n->children.empty()) n->children.resize(static_cast<size_t>(h) + 1);
      right = rightPage;
      unlinked_.push_back(right);
      Store(p, *n);
      Store(right, *rn);
      cache_.Put(right, rn);
    }
    // The root split: a new root holds the middle key between the two halves.
    auto root = cache_.Make();
    root->keys.assign(k);
    root->recnos = {r};
    root->children = {c.path[0].first, right};
    uint64_t at = Alloc();
    Store(at, *root);
    cache_.Put(at, root);
    Put32(f_.Header(), ntx::kOffRoot, Ptr(at));
    f_.TouchHeader();
    if (count_ >= 0) ++count_;
  }

  bool Erase(std::string_view key, uint32_t recno) override {
    TCursor c;
    if (!Locate(key, recno, c)) return false;
    BeginChange();
    auto [p, i] = c.path.back();
    TNodePtr n = Mutable(p);
    uint64_t left = ChildAt(*n, i);
    TCursor pred = c;
    if (left && DescendLast(pred, left)) {
      // The predecessor (last of the left subtree, with nothing to its right) takes this place.
      auto [q, j] = pred.path.back();
      TNodePtr m = Mutable(q);
      n->SetEntry(i, m->Key(j, keyLen_), m->recnos[j], keyLen_);
      Store(p, *n);
      uint64_t emptied = ChildAt(*m, j + 1);
      m->EraseEntry(j, keyLen_);
      EraseChild(*m, j + 1);
      Store(q, *m);
      FreeTree(emptied, 0);
      Tidy(pred.path);
    } else {
      // Nothing to the left: the entry goes with its (empty) left subtree.
      n->EraseEntry(i, keyLen_);
      EraseChild(*n, i);
      Store(p, *n);
      FreeTree(left, 0);
      Tidy(c.path);
    }
    if (count_ >= 0) --count_;
    return true;
  }

  // --- facts -------------------------------------------------------------------------------------
  void Finish() override {
    // The file's counter is the order's: it moves at the end of every write section, also one that
    // left this order alone, so the facts are written again whenever they are known, or the next
    // user would find them stale and count from a number of records it last saw itself.
    if (!changed_) RootPage();  // the facts another writer left, when this section never looked
    if (!changed_ && count_ < 0) return;
    std::string& h = f_.Header();
    uint32_t next = (U16(h, 2) + 1) & 0xFFFF;  // the counter the file is about to carry
    Put32(h, kvhdr::kNtxOffFacts, next);
    Put32(h, kvhdr::kNtxOffFacts + 4, static_cast<uint32_t>(Count()));
    Put32(h, kvhdr::kNtxOffFacts + 8, records_);
    f_.TouchHeader();
    changed_ = false;
  }
  void Reload() override {
    cache_.Clear();
    ++kidEpoch_;
    foreign_ = f_.Foreign();
    ReadFacts();
  }

  // A whole walk reads the file ahead in large spans and takes the entries straight from the pages'
  // bytes: a read, a decoded copy and a cache entry per page cost more than the walk itself. A page
  // already decoded is walked as decoded (it may hold a change the file has not yet had).
  bool Each(const std::function<bool(std::string_view key, uint32_t recno)>& fn) override {
    TWalk w(*this);
    std::string_view key;
    uint32_t recno = 0;
    while (w.Next(key, recno))
      if (!fn(key, recno)) return false;
    return true;
  }
  std::unique_ptr<TEntrySource> Walk() override { return std::make_unique<TWalk>(*this); }

 private:
  // The walk in stored order, one entry per call: each level's page (its bytes, or its decoded copy)
  // and the slot the walk is at, the span read ahead kept while the walk is below it.
  class TWalk final : public TEntrySource {
   public:
    explicit TWalk(TNtxStore& s) : s_(s) {
      levels_.resize(kMaxDepth + 1);
      Enter(s_.Root());
    }
    bool Next(std::string_view& key, uint32_t& recno) override {
      while (!path_.empty()) {
        TLevel& l = levels_[path_.size() - 1];
        if (l.slot > l.keys) {
          path_.pop_back();
          continue;
        }
        if (!l.down) {
          l.down = true;
          if (uint64_t child = Child(l)) {
            Enter(child);
            continue;
          }
        }
        const int i = l.slot++;
        l.down = false;
        if (i == l.keys) continue;  // past the right-most child
        if (l.node) {
          key = l.node->Key(i, s_.keyLen_);
          recno = l.node->recnos[static_cast<size_t>(i)];
        } else {
          const uint32_t off = Slot(l, i);
          key = std::string_view(reinterpret_cast<const char*>(l.bytes.data()) + off + 8, static_cast<size_t>(s_.keyLen_));
          recno = U32At(l, off + 4);
        }
        return true;
      }
      return false;
    }

   private:
    static constexpr size_t kSpan = 256 * 1024;
    struct TLevel {
      TNodePtr node;  // the decoded copy, when the cache holds one
      std::array<uint8_t, ntx::kPageSize> bytes{};
      uint64_t page = 0;
      int keys = 0, slot = 0;
      bool down = false;  // the slot's child has been walked
    };
    static uint32_t U16At(const TLevel& l, size_t at) { return static_cast<uint32_t>(l.bytes[at] | l.bytes[at + 1] << 8); }
    static uint32_t U32At(const TLevel& l, size_t at) { return U16At(l, at) | U16At(l, at + 2) << 16; }
    uint32_t Slot(const TLevel& l, int i) const {
      const uint32_t off = U16At(l, 2 + 2 * static_cast<size_t>(i));
      if (off < 2 || off + static_cast<uint32_t>(s_.item_) > static_cast<uint32_t>(ntx::kPageSize))
        ThrowIndexCorrupt(s_.f_.Path(), l.page + 2 + 2 * i, "item offset outside the page");
      return off;
    }
    uint64_t Child(const TLevel& l) const {
      if (l.node) return ChildAt(*l.node, l.slot);
      const uint32_t child = U32At(l, Slot(l, l.slot));
      return child ? s_.Off(child) : 0;
    }
    void Enter(uint64_t page) {
      s_.CheckStep(path_, page);
      path_.push_back({page, 0});
      TLevel& l = levels_[path_.size() - 1];
      l.page = page;
      l.slot = 0;
      l.down = false;
      l.node = s_.cache_.Find(page);
      if (l.node) {
        l.keys = l.node->N();
        return;
      }
      if (s_.HeaderPage(page)) ThrowIndexCorrupt(s_.f_.Path(), page, "page loop: a page pointer leads back to a header");
      const uint64_t end = s_.f_.End();
      if (page % ntx::kPageSize != 0 || page + ntx::kPageSize > end)
        ThrowIndexCorrupt(s_.f_.Path(), page, "page pointer out of range");
      if (page < spanAt_ || page + ntx::kPageSize > spanAt_ + span_.size()) {
        spanAt_ = page;
        s_.f_.ReadSpan(page, static_cast<size_t>(std::min<uint64_t>(kSpan, end - page)), span_);
      }
      std::memcpy(l.bytes.data(), span_.data() + (page - spanAt_), ntx::kPageSize);
      l.keys = static_cast<int>(U16At(l, 0));
      if (l.keys > s_.max_) ThrowIndexCorrupt(s_.f_.Path(), page, "more keys than a page holds");
    }

    TNtxStore& s_;
    std::vector<TLevel> levels_;
    std::vector<std::pair<uint64_t, int>> path_;
    std::string span_;
    uint64_t spanAt_ = 0;
  };

  void ReadFacts() {
    const std::string& h = f_.Header();
    facts_ = {};
    if (h.compare(kvhdr::kNtxOffSig, 4, kvhdr::kSig) == 0 && U32(h, kvhdr::kNtxOffFacts) == U16(h, 2)) {
      facts_.valid = true;
      facts_.keys = U32(h, kvhdr::kNtxOffFacts + 4);
      facts_.records = U32(h, kvhdr::kNtxOffFacts + 8);
      count_ = facts_.keys;
      records_ = facts_.records;
    } else {
      // Written by a program that keeps no facts: how many records the order accounts for is not
      // known, and a catch-up looks at every record.
      count_ = -1;
      records_ = 0;
    }
  }

  uint64_t Off(uint32_t raw) const { return large_ ? static_cast<uint64_t>(raw) * ntx::kPageSize : raw; }
  uint32_t Ptr(uint64_t off) const { return static_cast<uint32_t>(large_ ? off / ntx::kPageSize : off); }
  // --- the page interface ------------------------------------------------------------------------
  uint64_t RootPage() override {
    if (f_.Foreign() != foreign_) {
      foreign_ = f_.Foreign();
      ReadFacts();
    }
    return Off(U32(f_.Header(), ntx::kOffRoot));
  }
  bool HeaderPage(uint64_t page) const override { return page < static_cast<uint64_t>(ntx::kPageSize); }

  TNodePtr Decode(uint64_t page) override {
    if (page < static_cast<uint64_t>(ntx::kPageSize) || page % ntx::kPageSize != 0 || page + ntx::kPageSize > f_.End())
      ThrowIndexCorrupt(f_.Path(), page, "page pointer out of range");
    // One buffer for every page read: a search meeting many new pages allocates none for them. Keys of
    // up to kWide bytes (most orders' keys) are copied with fixed moves of kWide bytes that may run
    // past the key: the buffer has room after the page, the keys' array after its last key, and what
    // runs over is written again by the next key.
    constexpr size_t kWide = 16;
    page_.resize(ntx::kPageSize + kWide);
    f_.ReadInto(page, page_.data(), ntx::kPageSize);
    const std::string& b = page_;
    auto n = cache_.Make();
    int k = static_cast<int>(U16(b, 0));
    if (k > max_) ThrowIndexCorrupt(f_.Path(), page, "more keys than a page holds");
    // Sized once and filled in place: a seek over a large order decodes each page it meets once, and
    // growing the arrays entry by entry cost more than the search itself.
    const size_t kl = static_cast<size_t>(keyLen_);
    // A leaf (every child 0) keeps no children: most pages are leaves, and their zeros would cost a
    // third of the memory their keys do.
    const bool narrow = kl <= kWide;
    n->keys.resize(static_cast<size_t>(k) * kl + (narrow ? kWide : 0));
    n->recnos.resize(static_cast<size_t>(k));
    std::array<uint64_t, ntx::kPageSize / 8> children;
    uint64_t any = 0;
    char* keys = n->keys.data();
    uint32_t* recnos = n->recnos.data();
    // The page's numbers read a word at a time (they are little-endian on the page).
    const char* raw = b.data();
    auto le = [raw, &b](size_t at, auto word) -> uint32_t {
      if constexpr (std::endian::native != std::endian::little) return sizeof word == 2 ? U16(b, at) : U32(b, at);
      std::memcpy(&word, raw + at, sizeof word);
      return word;
    };
    for (int i = 0; i <= k; ++i) {
      uint32_t off = le(2 + 2 * static_cast<size_t>(i), uint16_t{});
      if (off < 2 || off + static_cast<uint32_t>(item_) > static_cast<uint32_t>(ntx::kPageSize))
        ThrowIndexCorrupt(f_.Path(), page + 2 + 2 * i, "item offset outside the page");
      uint32_t child = le(off, uint32_t{});
      children[static_cast<size_t>(i)] = child ? Off(child) : 0;
      any |= child;
      if (i < k) {
        recnos[i] = le(off + 4, uint32_t{});
        if (narrow) {
          char wide[kWide];
          std::memcpy(wide, raw + off + 8, kWide);
          std::memcpy(keys + static_cast<size_t>(i) * kl, wide, kWide);
        } else {
          std::memcpy(keys + static_cast<size_t>(i) * kl, b.data() + off + 8, kl);
        }
      }
    }
    if (narrow) n->keys.resize(static_cast<size_t>(k) * kl);
    if (any) n->children.assign(children.begin(), children.begin() + k + 1);
    n->leaf = children[0] == 0;
    return n;
  }
  // A seek's search of a page the cache may not keep, in its bytes: when the page is a leaf (every
  // child 0) and a key not below the probe lies in it, only that key is put together, the node marked
  // partial as a CDX leaf searched where it lies is (see TNode). Any other page, or one whose offsets
  // or count are out of bounds, is decoded whole (which says where it is damaged).
  TNodePtr DecodeToward(uint64_t page, const TProbe& q) override {
    if (page < static_cast<uint64_t>(ntx::kPageSize) || page % ntx::kPageSize != 0 || page + ntx::kPageSize > f_.End())
      return Decode(page);
    page_.resize(ntx::kPageSize + 16);
    f_.ReadInto(page, page_.data(), ntx::kPageSize);
    const char* raw = page_.data();
    auto le16 = [raw](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(raw[at])) | static_cast<uint32_t>(static_cast<uint8_t>(raw[at + 1])) << 8; };
    const int k = static_cast<int>(le16(0));
    if (k < 1 || k > max_) return Decode(page);
    for (int i = 0; i <= k; ++i) {
      const uint32_t off = le16(2 + 2 * static_cast<size_t>(i));
      if (off < 2 || off + static_cast<uint32_t>(item_) > static_cast<uint32_t>(ntx::kPageSize)) return Decode(page);
      uint32_t child;
      std::memcpy(&child, raw + off, 4);
      if (child) return Decode(page);
    }
    const size_t kl = static_cast<size_t>(keyLen_);
    const int sign = desc_ ? -1 : 1;
    int lo = 0, hi = k;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      int c = KeyCmp(raw + le16(2 + 2 * static_cast<size_t>(mid)) + 8, q.bytes, q.len);
      if (!c) c = q.longer;
      if (c * sign < q.right) lo = mid + 1;
      else hi = mid;
    }
    if (lo == k) return Decode(page);
    auto n = cache_.Make();
    n->keys.assign((static_cast<size_t>(lo) + 1) * kl, '\0');
    n->recnos.assign(static_cast<size_t>(lo) + 1, 0);
    const uint32_t off = le16(2 + 2 * static_cast<size_t>(lo));
    std::memcpy(n->keys.data() + static_cast<size_t>(lo) * kl, raw + off + 8, kl);
    uint32_t recno;
    std::memcpy(&recno, raw + off + 4, 4);
    if constexpr (std::endian::native != std::endian::little) recno = __builtin_bswap32(recno);
    n->recnos[static_cast<size_t>(lo)] = recno;
    n->leaf = true;
    n->partial = true;
    return n;
  }

  // The page to change: the cached copy is changed in place and stored at once.
  TNodePtr Mutable(uint64_t page) { return Get(page); }

  void Store(uint64_t page, const TNode& n) {
    std::string b(ntx::kPageSize, '\0');
    Put16(b, 0, static_cast<uint32_t>(n.N()));
    for (int i = 0; i <= max_; ++i) {
      size_t off = static_cast<size_t>(slotBase_) + static_cast<size_t>(i) * item_;
      Put16(b, 2 + 2 * static_cast<size_t>(i), static_cast<uint32_t>(off));
      if (i > n.N()) continue;
      uint64_t ch = ChildAt(n, i);
      Put32(b, off, ch ? Ptr(ch) : 0);
      if (i < n.N()) {
        Put32(b, off + 4, n.recnos[static_cast<size_t>(i)]);
        b.replace(off + 8, static_cast<size_t>(keyLen_), n.Key(i, keyLen_));
      }
    }
    f_.Write(page, b);
  }

  // A page an erase left without keys leaves the tree: an emptied leaf is folded into a neighbouring
  // leaf with room (the parent's key between them moving down) or takes a key from a full one through
  // the parent; an interior page left with one child gives its place to that child, and a root so left
  // hands the root over. Freed pages go on the file's free list, where the next split finds them.
  // Only where both neighbours are interior pages does an emptied leaf stay (it walks as nothing).
  void Tidy(std::vector<std::pair<uint64_t, int>> path) {
    while (!path.empty()) {
      uint64_t xp = path.back().first;
      TNodePtr x = Get(xp);
      if (x->N() > 0) return;
      uint64_t only = ChildAt(*x, 0);
      if (path.size() == 1) {
        if (!only) return;  // an empty order: its root stays, an empty leaf
        Put32(f_.Header(), ntx::kOffRoot, Ptr(only));
        f_.TouchHeader();
        Free(xp);
        return;
      }
      uint64_t pp = path[path.size() - 2].first;
      int ci = path[path.size() - 2].second;
      TNodePtr par = Mutable(pp);
      if (ci < 0 || ci > par->N() || par->children[static_cast<size_t>(ci)] != xp) return;
      if (only) {
        par->children[static_cast<size_t>(ci)] = only;
        Store(pp, *par);
        Free(xp);
        return;  // the parent keeps its keys
      }
      uint64_t lp = ci > 0 ? par->children[static_cast<size_t>(ci) - 1] : 0;
      uint64_t rp = ci < par->N() ? par->children[static_cast<size_t>(ci) + 1] : 0;
      TNodePtr ln = lp ? Get(lp) : nullptr, rn = rp ? Get(rp) : nullptr;
      bool lLeaf = ln && IsLeaf(*ln), rLeaf = rn && IsLeaf(*rn);
      if (lLeaf && ln->N() < max_) {
        ln->InsertEntry(ln->N(), par->Key(ci - 1, keyLen_), par->recnos[static_cast<size_t>(ci) - 1], keyLen_);
        InsertChild(*ln, ln->N(), 0);
        par->EraseEntry(ci - 1, keyLen_);
        par->children.erase(par->children.begin() + ci);
        Store(lp, *ln);
      } else if (rLeaf && rn->N() < max_) {
        rn->InsertEntry(0, par->Key(ci, keyLen_), par->recnos[static_cast<size_t>(ci)], keyLen_);
        InsertChild(*rn, rn->N(), 0);
        par->EraseEntry(ci, keyLen_);
        par->children.erase(par->children.begin() + ci);
        Store(rp, *rn);
      } else if (lLeaf || rLeaf) {
        // A full neighbour lends the key nearest to this page through the parent.
        int sep = lLeaf ? ci - 1 : ci;
        TNodePtr from = lLeaf ? ln : rn;
        int at = lLeaf ? from->N() - 1 : 0;
        x->InsertEntry(0, par->Key(sep, keyLen_), par->recnos[static_cast<size_t>(sep)], keyLen_);
        InsertChild(*x, x->N(), 0);
        par->SetEntry(sep, from->Key(at, keyLen_), from->recnos[static_cast<size_t>(at)], keyLen_);
        from->EraseEntry(at, keyLen_);
        EraseChild(*from, from->N() + 1);
        Store(lLeaf ? lp : rp, *from);
        Store(xp, *x);
        Store(pp, *par);
        return;
      } else {
        return;
      }
      Store(pp, *par);
      Free(xp);
      path.pop_back();  // the parent lost a key and may be empty now
    }
  }

  // A page's children: none in a leaf, else one more than its entries. A child put into a leaf is
  // 0 (nothing below it) and leaves it without children.
  static void InsertChild(TNode& n, int at, uint64_t child) {
    if (n.children.empty()) {
      if (!child) return;
      n.children.assign(static_cast<size_t>(n.N()), 0);
    }
    n.children.insert(n.children.begin() + at, child);
  }
  static void EraseChild(TNode& n, int at) {
    if (!n.children.empty()) n.children.erase(n.children.begin() + at);
  }

  static bool IsLeaf(const TNode& n) {
    for (uint64_t ch : n.children)
      if (ch) return false;
    return true;
  }

  // A page that left the tree goes on the free list (chained through slot 0's child pointer).
  void Free(uint64_t page) {
    std::string& h = f_.Header();
    TNode empty;
    uint32_t head = U32(h, ntx::kOffFreePage);
    empty.children = {head ? Off(head) : 0};
    Store(page, empty);
    Put32(h, ntx::kOffFreePage, Ptr(page));
    f_.TouchHeader();
    cache_.Drop(page);
  }
  // Every page of a subtree without keys.
  void FreeTree(uint64_t page, int depth) {
    if (!page) return;
    if (depth > kMaxDepth) ThrowIndexCorrupt(f_.Path(), page, "index tree too deep");
    TNodePtr n = Get(page);
    if (n->N() > 0) return;  // never drops keys
    for (uint64_t ch : std::vector<uint64_t>(n->children.begin(), n->children.end())) FreeTree(ch, depth + 1);
    Free(page);
  }

  // A page from the free list (chained through slot 0's child), or a new one at the end. A free list
  // that names a page of the tree is damage: reusing it would overwrite keys.
  uint64_t Alloc() {
    std::string& h = f_.Header();
    uint64_t head = Off(U32(h, ntx::kOffFreePage));
    if (head && head % ntx::kPageSize == 0 && head + ntx::kPageSize <= f_.End()) {
      if (InUse(head)) ThrowIndexCorrupt(f_.Path(), ntx::kOffFreePage, "the free list names a page in use");
      std::string b = f_.Read(head, ntx::kPageSize);
      uint32_t slot0 = U16(b, 2);
      uint32_t next = slot0 + 4 <= static_cast<uint32_t>(ntx::kPageSize) ? U32(b, slot0) : 0;
      Put32(h, ntx::kOffFreePage, next);
      f_.TouchHeader();
      cache_.Drop(head);
      return head;
    }
    return f_.Extend(ntx::kPageSize);
  }

  int item_ = 0, max_ = 0, slotBase_ = 0;
  bool large_ = false;
  uint64_t foreign_ = 0;
  std::string page_;  // Decode's buffer
};

}  // namespace

std::unique_ptr<TOrderStore> OpenNtxStore(TIndexFile& file) { return std::make_unique<TNtxStore>(file); }

}  // namespace kv::xbase
