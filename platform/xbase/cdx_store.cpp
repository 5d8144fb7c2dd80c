// A CDX tag on its pages (the layout is described in cdx_file.h): decoding and encoding a page and
// in-place change of the compact B+tree; the walk is index_tree.cpp's, a walk over the whole tag this
// file's. Entries live in the leaves, chained left to right; an interior entry holds the highest
// (key, record) of its child, so every change of a leaf's last entry is carried up. A leaf that no
// longer packs into its page splits in two; an emptied page leaves the tree for the free list of the
// directory header.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/xbase/cdx_file.h"
#include "platform/xbase/cdx_store.h"
#include "platform/xbase/error.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/index_tree.h"

namespace kv::xbase {

using namespace idxbytes;

namespace {

constexpr uint64_t kNone = ~0ULL;
constexpr int kStoreLeafSpace = cdx::kPageSize - cdx::kLeafStart;
constexpr int kStoreInteriorSpace = cdx::kPageSize - cdx::kInteriorStart;

int StoreBitLength(int v) {
  int b = 0;
  for (; v; v >>= 1) ++b;
  return b;
}

bool Large(TIndexFile& f) { return static_cast<uint8_t>(f.Header()[cdx::kOffSignature]) == cdx::kSigLarge; }
uint64_t OffOf(TIndexFile& f, uint32_t raw) { return Large(f) ? static_cast<uint64_t>(raw) * cdx::kPageSize : raw; }
uint32_t PtrOf(TIndexFile& f, uint64_t off) { return static_cast<uint32_t>(Large(f) ? off / cdx::kPageSize : off); }

// The offsets of the tags' headers, from the directory as it stands.
std::vector<uint64_t> TagHeaders(TIndexFile& f);

// Whether a page reads as one the free list holds: nothing but the link in its first four bytes. Every
// page of a tree has its siblings (or -1) at 4..11, and a tag header's first page its key length at 12;
// its second page (the expression pool) may read so, and is told apart by the directory.
bool LooksFree(TIndexFile& f, uint64_t page) {
  char b[cdx::kPageSize];
  f.ReadInto(page, b, cdx::kPageSize);
  for (size_t i = 4; i < sizeof b; ++i)
    if (b[i]) return false;
  for (uint64_t at : TagHeaders(f))
    if (page >= at && page < at + cdx::kHeaderSize) return false;
  return true;
}

class TCdxStore final : public TTreeStore {
 public:
  TCdxStore(TIndexFile& f, uint64_t header, uint8_t pad) : TTreeStore(f, false, true), at_(header), pad_(pad) {
    LoadHeader();
    keyLen_ = static_cast<int>(U16(H(), cdx::kOffKeyLen));
    if (keyLen_ < 1 || keyLen_ > cdx::kMaxKeyLen) ThrowIndexCorrupt(f_.Path(), at_ + cdx::kOffKeyLen, "bad key length");
    large_ = static_cast<uint8_t>(H()[cdx::kOffSignature]) == cdx::kSigLarge;
    ReadFacts();
  }

  // --- changing ----------------------------------------------------------------------------------
  void Insert(std::string_view key, uint32_t recno) override {
    BeginChange();
    std::vector<std::pair<uint64_t, int>> path;
    std::vector<TNodePtr> nodes;
    uint64_t page = Root();
    for (;;) {
      TNodePtr n = Get(page);
      int i = Place(*n, key, recno);
      if (!n->leaf && i == n->N()) i = n->N() - 1;  // above every key: into the last child
      path.push_back({page, i});
      nodes.push_back(n);
      if (n->leaf) break;
      if (n->N() == 0) ThrowIndexCorrupt(f_.Path(), page, "empty interior node");
      page = n->children[i];
      CheckStep(path, page);
    }
    nodes.back()->InsertEntry(path.back().second, key, recno, keyLen_);
    Settle(path, nodes);
    if (count_ >= 0) ++count_;
  }

  bool Erase(std::string_view key, uint32_t recno) override {
    TCursor c;
    if (!Locate(key, recno, c)) return false;
    BeginChange();
    std::vector<TNodePtr> nodes;
    for (auto& [p, i] : c.path) nodes.push_back(Get(p));
    nodes.back()->EraseEntry(c.path.back().second, keyLen_);
    // Emptied pages leave the tree (the root stays, as an empty leaf at worst).
    size_t l = nodes.size() - 1;
    while (l > 0 && nodes[l]->N() == 0) {
      Unlink(c.path[l].first, *nodes[l]);
      --l;
      TNode& parent = *nodes[l];
      int ch = c.path[l].second;
      parent.EraseEntry(ch, keyLen_);
      parent.children.erase(parent.children.begin() + ch);
    }
    if (l == 0 && nodes[0]->N() == 0 && !nodes[0]->leaf) {
      nodes[0]->leaf = true;
      nodes[0]->attr = cdx::kAttrRoot | cdx::kAttrLeaf;
      nodes[0]->children.clear();
    }
    c.path.resize(l + 1);
    nodes.resize(l + 1);
    if (c.path[l].second >= nodes[l]->N()) c.path[l].second = std::max(0, nodes[l]->N() - 1);
    Settle(c.path, nodes);
    if (count_ >= 0) --count_;
    return true;
  }

  // --- facts -------------------------------------------------------------------------------------
  void Finish() override {
    if (!changed_ || at_ == 0) return;
    std::string& h = H();
    uint32_t next = U32(h, cdx::kOffCounter) + 1;
    Put32(h, cdx::kOffCounter, next);
    h.replace(kvhdr::kCdxTagOffSig, 4, kvhdr::kSig);
    Put32(h, kvhdr::kCdxTagOffFacts, next);
    Put32(h, kvhdr::kCdxTagOffFacts + 4, static_cast<uint32_t>(Count()));
    Put32(h, kvhdr::kCdxTagOffFacts + 8, records_);
    f_.Write(at_, h);
    changed_ = false;
  }
  void Reload() override {
    cache_.Clear();
    ++kidEpoch_;
    LoadHeader();
    ReadFacts();
  }

  // A walk over the whole tag (an order laid out again from its entries) goes down to the first leaf and
  // along the chain of leaves, reading the file ahead in large spans and decoding each leaf into one copy
  // it reuses: a read, a decoded copy and a cache entry per leaf cost more than the walk itself. A leaf
  // already decoded is walked as decoded (it may hold a change the file has not yet had).
  std::unique_ptr<TEntrySource> Walk() override { return std::make_unique<TWalk>(*this); }

 private:
  class TWalk final : public TEntrySource {
   public:
    explicit TWalk(TCdxStore& s) : s_(s) {
      std::vector<std::pair<uint64_t, int>> path;
      uint64_t page = s_.Root();
      for (TNodePtr n = s_.Get(page); !n->leaf; n = s_.Get(page)) {
        if (n->N() == 0) ThrowIndexCorrupt(s_.f_.Path(), page, "empty interior node");
        path.push_back({page, 0});
        page = n->children[0];
        s_.CheckStep(path, page);
      }
      next_ = page;
    }
    bool Next(std::string_view& key, uint32_t& recno) override {
      while (!leaf_ || slot_ >= leaf_->N()) {
        if (next_ == kNone) return false;
        Enter(next_);
      }
      key = leaf_->Key(slot_, s_.keyLen_);
      recno = leaf_->recnos[static_cast<size_t>(slot_++)];
      return true;
    }

   private:
    static constexpr size_t kSpan = 256 * 1024;
    void Enter(uint64_t page) {
      const uint64_t end = s_.f_.End();
      if (++leaves_ > end / cdx::kPageSize) ThrowIndexCorrupt(s_.f_.Path(), page, "the chain of leaves runs in a loop");
      slot_ = 0;
      if ((cached_ = s_.cache_.Find(page))) {
        if (!cached_->leaf) ThrowIndexCorrupt(s_.f_.Path(), page, "the chain of leaves reaches an interior node");
        leaf_ = cached_.get();
        next_ = cached_->right;
        return;
      }
      if (s_.HeaderPage(page)) ThrowIndexCorrupt(s_.f_.Path(), page, "page loop: a page pointer leads back to a header");
      if (page % cdx::kPageSize != 0 || page + cdx::kPageSize > end)
        ThrowIndexCorrupt(s_.f_.Path(), page, "node pointer out of range");
      if (page < spanAt_ || page + cdx::kPageSize > spanAt_ + span_.size()) {
        spanAt_ = page;
        s_.f_.ReadSpan(page, static_cast<size_t>(std::min<uint64_t>(kSpan, end - page)), span_);
      }
      bytes_.assign(span_, static_cast<size_t>(page - spanAt_), cdx::kPageSize);
      if (!(U16(bytes_, cdx::kOffAttr) & cdx::kAttrLeaf))
        ThrowIndexCorrupt(s_.f_.Path(), page, "the chain of leaves reaches an interior node");
      const uint32_t right = U32(bytes_, cdx::kOffRight);
      next_ = right == 0xFFFFFFFFu ? kNone : s_.Off(right);
      s_.DecodeLeaf(page, bytes_, U16(bytes_, cdx::kOffCount), own_);
      leaf_ = &own_;
    }

    TCdxStore& s_;
    TNodePtr cached_;
    TNode own_;
    const TNode* leaf_ = nullptr;
    int slot_ = 0;
    uint64_t next_ = kNone, spanAt_ = 0, leaves_ = 0;
    std::string span_, bytes_;
  };

  std::string& H() { return at_ == 0 ? f_.Header() : hdr_; }
  void LoadHeader() {
    if (at_ != 0) hdr_ = f_.Read(at_, cdx::kHeaderSize);
    foreign_ = f_.Foreign();
  }
  // Another process's change: the tag header is read again (the cache drops its pages by itself).
  void Fresh() {
    if (f_.Foreign() == foreign_) return;
    LoadHeader();
    ReadFacts();
  }
  void ReadFacts() {
    facts_ = {};
    count_ = -1;
    if (at_ == 0) return;
    const std::string& h = H();
    if (h.compare(kvhdr::kCdxTagOffSig, 4, kvhdr::kSig) == 0 && U32(h, kvhdr::kCdxTagOffFacts) == U32(h, cdx::kOffCounter)) {
      facts_.valid = true;
      facts_.keys = U32(h, kvhdr::kCdxTagOffFacts + 4);
      facts_.records = U32(h, kvhdr::kCdxTagOffFacts + 8);
      count_ = facts_.keys;
      records_ = facts_.records;
    }
  }

  uint64_t Off(uint32_t raw) const { return large_ ? static_cast<uint64_t>(raw) * cdx::kPageSize : raw; }
  uint32_t Ptr(uint64_t off) const {
    if (off == kNone) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(large_ ? off / cdx::kPageSize : off);
  }
  // --- the page interface ------------------------------------------------------------------------
  uint64_t RootPage() override {
    Fresh();
    return Off(U32(H(), cdx::kOffRoot));
  }
  // The directory header, and this tag's own header (a root that points at it is a loop).
  bool HeaderPage(uint64_t page) const override {
    return page < static_cast<uint64_t>(cdx::kHeaderSize) || (at_ != 0 && page >= at_ && page < at_ + cdx::kHeaderSize);
  }
  // Every tree of the file: the directory's and each tag's (their headers too), and the pages this
  // change split off that no page points at yet.
  void PagesInUse(std::unordered_set<uint64_t>& pages) override {
    TTreeStore::PagesInUse(pages);
    TCdxStore dir(f_, 0, ' ');
    if (at_ != 0) dir.CollectTree(dir.Root(), pages);
    TCursor c;
    int guard = 0;
    for (bool ok = dir.First(c); ok; ok = dir.Next(c)) {
      if (++guard > 4096) ThrowIndexCorrupt(f_.Path(), 0, "tag directory too long");
      uint64_t at = dir.Recno(c);
      if (at < static_cast<uint64_t>(cdx::kHeaderSize) || at % cdx::kPageSize != 0 || at + cdx::kHeaderSize > f_.End())
        ThrowIndexCorrupt(f_.Path(), 0, "tag header pointer out of range");
      for (uint64_t p = at; p < at + cdx::kHeaderSize; p += cdx::kPageSize) pages.insert(p);
      if (at == at_) continue;
      TCdxStore tag(f_, at, pad_);
      tag.CollectTree(tag.Root(), pages);
    }
  }

  // Writes the changed pages of a path from the leaf up: a page that no longer fits splits (a new page
  // to its right), each parent's entry takes its child's highest key, and a split root gets a new root.
  void Settle(std::vector<std::pair<uint64_t, int>>& path, std::vector<TNodePtr>& nodes) {
    std::optional<std::pair<uint64_t, TNodePtr>> right;
    for (int l = static_cast<int>(path.size()) - 1; l >= 0; --l) {
      uint64_t page = path[l].first;
      TNode& n = *nodes[l];
      right.reset();
      std::string bytes;
      if (!Encode(n, &bytes)) {
        auto rn = cache_.Make();
        int h = n.N() / 2;
        rn->leaf = n.leaf;
        rn->keys = n.keys.substr(static_cast<size_t>(h) * keyLen_);
        rn->recnos.assign(n.recnos.begin() + h, n.recnos.end());
        if (!n.leaf) rn->children.assign(n.children.begin() + h, n.children.end());
        n.keys.resize(static_cast<size_t>(h) * keyLen_);
        n.recnos.resize(static_cast<size_t>(h));
        if (!n.leaf) n.children.resize(static_cast<size_t>(h));
        uint64_t rp = Alloc();
        unlinked_.push_back(rp);
        rn->left = page;
        rn->right = n.right;
        if (n.right != kNone) {
          TNodePtr after = Get(n.right);
          after->left = rp;
          Write(n.right, *after);
        }
        n.right = rp;
        if (l == 0) n.attr &= ~static_cast<uint32_t>(cdx::kAttrRoot);
        rn->attr = n.attr;
        cache_.Put(rp, rn);
        Write(rp, *rn);
        right = {rp, rn};
      }
      Write(page, n);
      if (l == 0) {
        if (right) NewRoot(page, n, *right);
        return;
      }
      TNode& parent = *nodes[l - 1];
      int ch = path[l - 1].second;
      bool same = n.N() > 0 && parent.Key(ch, keyLen_) == n.Key(n.N() - 1, keyLen_) && parent.recnos[ch] == n.recnos.back();
      if (n.N() > 0) parent.SetEntry(ch, n.Key(n.N() - 1, keyLen_), n.recnos.back(), keyLen_);
      if (right) {
        const TNode& rn = *right->second;
        parent.InsertEntry(ch + 1, rn.Key(rn.N() - 1, keyLen_), rn.recnos.back(), keyLen_);
        parent.children.insert(parent.children.begin() + ch + 1, right->first);
      } else if (same) {
        return;
      }
    }
  }

  void NewRoot(uint64_t leftPage, const TNode& left, const std::pair<uint64_t, TNodePtr>& right) {
    auto root = cache_.Make();
    root->leaf = false;
    root->attr = cdx::kAttrRoot;
    root->left = root->right = kNone;
    root->InsertEntry(0, left.Key(left.N() - 1, keyLen_), left.recnos.back(), keyLen_);
    root->InsertEntry(1, right.second->Key(right.second->N() - 1, keyLen_), right.second->recnos.back(), keyLen_);
    root->children = {leftPage, right.first};
    uint64_t at = Alloc();
    cache_.Put(at, root);
    Write(at, *root);
    Put32(H(), cdx::kOffRoot, Ptr(at));
    WriteHeader();
  }

  void WriteHeader() {
    if (at_ == 0) f_.TouchHeader();
    else f_.Write(at_, hdr_);
  }

  // An emptied page leaves its sibling chain and goes to the free list.
  void Unlink(uint64_t page, const TNode& n) {
    if (n.left != kNone) {
      TNodePtr l = Get(n.left);
      l->right = n.right;
      Write(n.left, *l);
    }
    if (n.right != kNone) {
      TNodePtr r = Get(n.right);
      r->left = n.left;
      Write(n.right, *r);
    }
    std::string& d = f_.Header();
    std::string b(cdx::kPageSize, '\0');
    Put32(b, 0, U32(d, cdx::kOffFreeList));
    f_.Write(page, b);
    Put32(d, cdx::kOffFreeList, Ptr(page));
    f_.TouchHeader();
    cache_.Drop(page);
  }

  uint64_t Alloc() {
    std::string& d = f_.Header();
    uint32_t raw = U32(d, cdx::kOffFreeList);
    uint64_t head = Off(raw);
    if (raw && head >= static_cast<uint64_t>(cdx::kHeaderSize) && head % cdx::kPageSize == 0 && head + cdx::kPageSize <= f_.End()) {
      // A free list that names a page of a tree is damage: reusing it would overwrite keys. A page that
      // looks free (see LooksFree) is in no tree; any other is looked for in every tree of the file.
      if (!LooksFree(f_, head) && InUse(head)) ThrowIndexCorrupt(f_.Path(), cdx::kOffFreeList, "the free list names a page in use");
      Put32(d, cdx::kOffFreeList, U32(f_.Read(head, 4), 0));
      f_.TouchHeader();
      cache_.Drop(head);
      return head;
    }
    if (raw) {  // a free list that points nowhere sensible is dropped rather than followed
      Put32(d, cdx::kOffFreeList, 0);
      f_.TouchHeader();
    }
    return f_.Extend(cdx::kPageSize);
  }

  TNodePtr Decode(uint64_t page) override { return DecodePage(page, nullptr); }
  TNodePtr DecodeToward(uint64_t page, const TProbe& q) override { return DecodePage(page, desc_ ? nullptr : &q); }

  TNodePtr DecodePage(uint64_t page, const TProbe* q) {
    if (page < static_cast<uint64_t>(cdx::kHeaderSize) || page % cdx::kPageSize != 0 || page + cdx::kPageSize > f_.End())
      ThrowIndexCorrupt(f_.Path(), page, "node pointer out of range");
    // One buffer for every page read: a search meeting many new pages allocates none for them. It has
    // room after the page for the wide moves of DecodeLeaf.
    page_.resize(cdx::kPageSize + kLeafRoom);
    f_.ReadInto(page, page_.data(), cdx::kPageSize);
    const std::string& b = page_;
    auto n = cache_.Make();
    n->attr = U16(b, cdx::kOffAttr);
    uint32_t cnt = U16(b, cdx::kOffCount);
    uint32_t l = U32(b, cdx::kOffLeft), r = U32(b, cdx::kOffRight);
    n->left = l == 0xFFFFFFFFu ? kNone : Off(l);
    n->right = r == 0xFFFFFFFFu ? kNone : Off(r);
    n->leaf = (n->attr & cdx::kAttrLeaf) != 0;
    if (n->leaf) {
      DecodeLeaf(page, b, cnt, *n, q);
    } else {
      uint32_t entry = static_cast<uint32_t>(keyLen_) + 8;
      if (cnt * entry > static_cast<uint32_t>(kStoreInteriorSpace)) ThrowIndexCorrupt(f_.Path(), page + cdx::kOffCount, "more keys than a node holds");
      const size_t kl = static_cast<size_t>(keyLen_);
      n->keys.resize(cnt * kl);
      n->recnos.resize(cnt);
      n->children.resize(cnt);
      for (uint32_t i = 0; i < cnt; ++i) {
        size_t at = cdx::kInteriorStart + i * entry;
        std::memcpy(n->keys.data() + i * kl, b.data() + at, kl);
        n->recnos[i] = U32BE(b, at + keyLen_);
        n->children[i] = Off(U32BE(b, at + keyLen_ + 4));
      }
    }
    return n;
  }

  // With a probe, only the first key not below it (in Bound's order) is put together: a seek that does
  // not keep the leaf needs no more (see SearchLeaf).
  void DecodeLeaf(uint64_t page, const std::string& b, uint32_t n, TNode& out, const TProbe* q = nullptr) {
    if (q && SearchLeaf(b, n, out, *q)) return;
    int bytes = static_cast<uint8_t>(b[cdx::kOffEntryBytes]);
    int rBits = static_cast<uint8_t>(b[cdx::kOffRecBits]);
    int dBits = static_cast<uint8_t>(b[cdx::kOffDupBits]);
    int tBits = static_cast<uint8_t>(b[cdx::kOffTrailBits]);
    if (bytes < 1 || bytes > 8 || rBits > 32 || rBits + dBits + tBits > 8 * bytes)
      ThrowIndexCorrupt(f_.Path(), page + cdx::kOffRecBits, "bad leaf bit widths");
    if (n * static_cast<uint32_t>(bytes) > static_cast<uint32_t>(kStoreLeafSpace))
      ThrowIndexCorrupt(f_.Path(), page + cdx::kOffCount, "more keys than a leaf holds");
    uint64_t recMask = U32(b, cdx::kOffRecMask);
    uint64_t dupMask = static_cast<uint8_t>(b[cdx::kOffDupMask]);
    uint64_t trailMask = static_cast<uint8_t>(b[cdx::kOffTrailMask]);
    size_t pos = cdx::kPageSize;
    size_t floor = cdx::kLeafStart + n * static_cast<size_t>(bytes);
    // The arrays are sized once and each key is put together in place (its shared head copied from
    // the key before it, its own bytes, its trailing pad): every page a seek meets is decoded once.
    // Keys of up to 16 bytes (most orders' keys) are put together in a register from the key before
    // and the page's bytes read 16 at a time, which may run past the key they build: the page lies in
    // a buffer with room after it (the caller's, or a copy), the keys' array has room after its last
    // key, and what runs over is written again by the next key. (Put together in memory, each key read
    // the one before it back from stores still on their way, and waited for them.)
    constexpr size_t kWide = kLeafRoom;
    const size_t kl = static_cast<size_t>(keyLen_);
    const bool narrow = kl <= kWide;
    out.keys.resize(static_cast<size_t>(n) * kl + (narrow ? kWide : 0));
    out.recnos.resize(n);
    char* keys = out.keys.data();
    const char* raw = b.data();
    char roomy[cdx::kPageSize + kWide];
    char pads[kWide];
    if (narrow) {
      if (b.size() < cdx::kPageSize + kWide) {
        std::memcpy(roomy, raw, cdx::kPageSize);
        std::memset(roomy + cdx::kPageSize, 0, kWide);
        raw = roomy;
      }
      std::memset(pads, pad_, kWide);
    }
    TWide prev = 0, padWord = 0;
    std::memcpy(&padWord, pads, kWide);
    const uint64_t entryMask = bytes == 8 ? ~0ULL : (1ULL << (8 * bytes)) - 1;
    for (uint32_t i = 0; i < n; ++i) {
      size_t at = cdx::kLeafStart + i * static_cast<size_t>(bytes);
      uint64_t e = 0;
      if (at + 8 <= b.size()) {
        std::memcpy(&e, raw + at, 8);
        if constexpr (std::endian::native == std::endian::big) e = __builtin_bswap64(e);
        e &= entryMask;
      } else {
        for (int j = bytes - 1; j >= 0; --j) e = (e << 8) | static_cast<uint8_t>(b[at + j]);
      }
      size_t dup = static_cast<size_t>((e >> rBits) & dupMask);
      size_t trail = static_cast<size_t>((e >> (rBits + dBits)) & trailMask);
      if (dup + trail > kl || (i == 0 && dup > 0))
        ThrowIndexCorrupt(f_.Path(), page + at, "key longer than the tag's key length");
      size_t stored = kl - dup - trail;
      if (pos < floor + stored) ThrowIndexCorrupt(f_.Path(), page + at, "key bytes overlap the entry array");
      pos -= stored;
      char* dst = keys + i * kl;
      if (narrow && std::endian::native == std::endian::little) {
        // Two word reads: a wide one is taken apart through memory again, and waits for its own store.
        uint64_t lo, hi;
        std::memcpy(&lo, raw + pos, 8);
        std::memcpy(&hi, raw + pos + 8, 8);
        const TWide got = TWide{hi} << 64 | lo;
        const TWide kept = kLow[dup], filled = kLow[dup + stored];
        const TWide own = dup < kWide ? got << (8 * dup) : 0;
        prev = (prev & kept) | (own & filled & ~kept) | (padWord & ~filled);
        std::memcpy(dst, &prev, kWide);
      } else if (narrow) {
        char wide[kWide];
        if (dup) {
          std::memcpy(wide, dst - kl, kWide);
          std::memcpy(dst, wide, kWide);
        }
        std::memcpy(wide, raw + pos, kWide);
        std::memcpy(dst + dup, wide, kWide);
        std::memcpy(dst + dup + stored, pads, kWide);
      } else {
        if (dup) std::memcpy(dst, dst - kl, dup);
        std::memcpy(dst + dup, raw + pos, stored);
        std::memset(dst + dup + stored, pad_, trail);
      }
      out.recnos[i] = static_cast<uint32_t>(e & recMask);
    }
    out.partial = false;
    if (narrow) out.keys.resize(static_cast<size_t>(n) * kl);
  }

  // A seek's search of a leaf as it is stored, keys ascending: the entries are gone through in turn,
  // knowing how many leading bytes the key before shared with the probe (m). A key that shares more
  // than m bytes with the key before lies below the probe as that key did, without a look at its bytes
  // (most keys of a leaf); any other is compared from the bytes it shares with the key before, which
  // are the probe's. Only the first key not below the probe is put together: the probe's bytes it
  // shares, its own, its trailing pad. The node holds the entries up to it, the ones before it with
  // empty keys and record number 0, and is marked partial: the cache never holds it, and nothing reads
  // an entry of it but the last, which Bound answers for the seek that made it. False, the node
  // untouched, when no key reaches the probe or the page is damaged (decoded whole, it says where).
  bool SearchLeaf(const std::string& b, uint32_t n, TNode& out, const TProbe& q) {
    const int bytes = static_cast<uint8_t>(b[cdx::kOffEntryBytes]);
    const int rBits = static_cast<uint8_t>(b[cdx::kOffRecBits]);
    const int dBits = static_cast<uint8_t>(b[cdx::kOffDupBits]);
    const int tBits = static_cast<uint8_t>(b[cdx::kOffTrailBits]);
    // Each entry is read as a word: the buffer has room after the page.
    if (b.size() < cdx::kPageSize + 8 || bytes < 1 || bytes > 8 || rBits > 32 || rBits + dBits + tBits > 8 * bytes ||
        n * static_cast<uint32_t>(bytes) > static_cast<uint32_t>(kStoreLeafSpace))
      return false;
    const uint64_t recMask = U32(b, cdx::kOffRecMask);
    const uint64_t dupMask = static_cast<uint8_t>(b[cdx::kOffDupMask]);
    const uint64_t trailMask = static_cast<uint8_t>(b[cdx::kOffTrailMask]);
    const uint64_t entryMask = bytes == 8 ? ~0ULL : (1ULL << (8 * bytes)) - 1;
    const int64_t kl = keyLen_;
    const int64_t floor = cdx::kLeafStart + static_cast<int64_t>(n) * bytes;
    const char* raw = b.data();
    const auto* probe = reinterpret_cast<const uint8_t*>(q.bytes);
    const int64_t len = static_cast<int64_t>(q.len);
    const uint8_t pad = pad_;
    // pos: where the key's own bytes start (they run down from the page's end); a key sharing more
    // than `above` bytes with the key before is skipped (m, or m - 1 once m is the probe's length, as
    // a key as long as the probe that equals it stays where the key before was); the first is compared.
    // A key whose lengths exceed the key's turns `bad` negative, looked at before any key byte is read:
    // until then the keys' places only move down the page.
    int64_t pos = cdx::kPageSize, above = kl, bad = 0;
    const int dupShift = rBits, trailShift = rBits + dBits;
    const char* const first = raw + cdx::kLeafStart;
    const char* const end = first + static_cast<size_t>(n) * static_cast<size_t>(bytes);
    for (const char* entry = first; entry != end; entry += bytes) {
      uint64_t e;
      std::memcpy(&e, entry, 8);
      if constexpr (std::endian::native == std::endian::big) e = __builtin_bswap64(e);
      e &= entryMask;
      const int64_t dup = static_cast<int64_t>((e >> dupShift) & dupMask);
      const int64_t trail = static_cast<int64_t>((e >> trailShift) & trailMask);
      const int64_t stored = kl - dup - trail;
      bad |= stored;
      pos -= stored;
      if (dup > above) continue;
      if (bad < 0 || pos < floor || (entry == first && dup > 0)) return false;
      const int64_t i = (entry - first) / bytes;
      const auto* own = reinterpret_cast<const uint8_t*>(raw + pos);
      int64_t j = dup;
      const int64_t mine = std::min(len, dup + stored);
      while (j < mine && own[j - dup] == probe[j]) ++j;
      int c = 0;
      if (j < mine) {
        c = own[j - dup] < probe[j] ? -1 : 1;
      } else {
        while (j < len && probe[j] == pad) ++j;
        if (j < len) c = pad < probe[j] ? -1 : 1;
      }
      if (!c) c = q.longer;
      if (c < q.right) {
        above = j < len ? j : j - 1;
        continue;
      }
      out.keys.assign(static_cast<size_t>((i + 1) * kl), '\0');
      out.recnos.assign(i + 1, 0);
      char* key = out.keys.data() + i * kl;
      std::memcpy(key, q.bytes, static_cast<size_t>(dup));
      std::memcpy(key + dup, raw + pos, static_cast<size_t>(stored));
      std::memset(key + dup + stored, pad_, static_cast<size_t>(trail));
      out.recnos[i] = static_cast<uint32_t>(e & recMask);
      out.partial = true;
      return true;
    }
    return false;
  }

  // Lays a node out in its page; false when a leaf's entries do not pack into it (or an interior node
  // holds more entries than fit).
  bool Encode(const TNode& n, std::string* out) const {
    std::string b(cdx::kPageSize, '\0');
    Put16(b, cdx::kOffAttr, n.attr);
    Put16(b, cdx::kOffCount, static_cast<uint32_t>(n.N()));
    Put32(b, cdx::kOffLeft, Ptr(n.left));
    Put32(b, cdx::kOffRight, Ptr(n.right));
    if (!n.leaf) {
      size_t entry = static_cast<size_t>(keyLen_) + 8;
      if (static_cast<size_t>(n.N()) * entry > static_cast<size_t>(kStoreInteriorSpace)) return false;
      for (int i = 0; i < n.N(); ++i) {
        size_t at = cdx::kInteriorStart + i * entry;
        b.replace(at, static_cast<size_t>(keyLen_), n.Key(i, keyLen_));
        Put32BE(b, at + keyLen_, n.recnos[i]);
        Put32BE(b, at + keyLen_ + 4, Ptr(n.children[i]));
      }
      *out = std::move(b);
      return true;
    }
    int bits = StoreBitLength(keyLen_);
    int bytes = bits <= 8 ? 3 : (bits <= 12 ? 4 : 5);
    uint32_t maxRec = 0;
    for (uint32_t r : n.recnos) maxRec = std::max(maxRec, r);
    int rBits = std::min(8 * bytes - 2 * bits, 32);
    while (rBits < 32 && maxRec >= (1ULL << rBits)) {
      ++bytes;
      rBits = std::min(8 * bytes - 2 * bits, 32);
    }
    size_t pos = cdx::kPageSize;
    int space = kStoreLeafSpace;
    for (int i = 0; i < n.N(); ++i) {
      std::string_view k = n.Key(i, keyLen_);
      size_t trail = 0;
      while (trail < k.size() && static_cast<uint8_t>(k[k.size() - 1 - trail]) == pad_) ++trail;
      size_t dup = 0;
      if (i > 0) {
        std::string_view p = n.Key(i - 1, keyLen_);
        while (dup < k.size() - trail && p[dup] == k[dup]) ++dup;
      }
      size_t stored = k.size() - dup - trail;
      space -= bytes + static_cast<int>(stored);
      if (space < 0) return false;
      uint64_t v = n.recnos[i] | (static_cast<uint64_t>(dup) << rBits) | (static_cast<uint64_t>(trail) << (rBits + bits));
      size_t at = cdx::kLeafStart + static_cast<size_t>(i) * bytes;
      for (int j = 0; j < bytes; ++j) b[at + j] = static_cast<char>((v >> (8 * j)) & 0xFF);
      pos -= stored;
      b.replace(pos, stored, k.substr(dup, stored));
    }
    Put16(b, cdx::kOffFree, static_cast<uint32_t>(space));
    Put32(b, cdx::kOffRecMask, rBits >= 32 ? 0xFFFFFFFFu : static_cast<uint32_t>((1ULL << rBits) - 1));
    b[cdx::kOffDupMask] = static_cast<char>((1 << bits) - 1);
    b[cdx::kOffTrailMask] = static_cast<char>((1 << bits) - 1);
    b[cdx::kOffRecBits] = static_cast<char>(rBits);
    b[cdx::kOffDupBits] = static_cast<char>(bits);
    b[cdx::kOffTrailBits] = static_cast<char>(bits);
    b[cdx::kOffEntryBytes] = static_cast<char>(bytes);
    *out = std::move(b);
    return true;
  }

  void Write(uint64_t page, const TNode& n) {
    std::string b;
    if (!Encode(n, &b)) ThrowIndexCorrupt(f_.Path(), page, "a page's entries do not fit it");
    f_.Write(page, b);
  }

  uint64_t at_;
  uint8_t pad_;
  std::string hdr_;
  uint64_t foreign_ = 0;
  bool large_ = false;
  static constexpr size_t kLeafRoom = 16;
  // DecodeLeaf's keys of up to kLeafRoom bytes, held in one word; kLow[n]: its low n bytes.
  using TWide = unsigned __int128;
  static constexpr auto kLow = [] {
    std::array<TWide, kLeafRoom + 1> m{};
    for (size_t n = 0; n <= kLeafRoom; ++n) m[n] = n == kLeafRoom ? ~TWide{0} : (TWide{1} << (8 * n)) - 1;
    return m;
  }();
  std::string page_;  // Decode's buffer
};

}  // namespace

std::unique_ptr<TOrderStore> OpenCdxStore(TIndexFile& file, uint64_t header, uint8_t pad) {
  return std::make_unique<TCdxStore>(file, header, pad);
}

namespace {

std::vector<uint64_t> TagHeaders(TIndexFile& f) {
  TCdxStore dir(f, 0, ' ');
  std::vector<uint64_t> out;
  TCursor c;
  for (bool ok = dir.First(c); ok; ok = dir.Next(c)) {
    if (out.size() >= 4096) ThrowIndexCorrupt(f.Path(), 0, "tag directory too long");
    out.push_back(dir.Recno(c));
  }
  return out;
}

// The pages of the tree under `root` (keys of kl bytes) into `pages`, read as they lie: of a leaf only
// its attributes. A page outside the file, in a header, already in `pages` (a loop, or a page two trees
// share) or a tree too deep is the corruption error.
void TreePages(TIndexFile& f, uint64_t root, size_t kl, const std::vector<uint64_t>& headers, std::unordered_set<uint64_t>& pages) {
  char b[cdx::kPageSize];
  std::vector<std::pair<uint64_t, int>> todo{{root, 0}};
  while (!todo.empty()) {
    const auto [page, depth] = todo.back();
    todo.pop_back();
    if (depth > 64) ThrowIndexCorrupt(f.Path(), page, "index tree too deep");
    if (page < static_cast<uint64_t>(cdx::kHeaderSize) || page % cdx::kPageSize != 0 || page + cdx::kPageSize > f.End())
      ThrowIndexCorrupt(f.Path(), page, "node pointer out of range");
    for (uint64_t at : headers)
      if (page >= at && page < at + cdx::kHeaderSize) ThrowIndexCorrupt(f.Path(), page, "page loop: a page pointer leads back to a header");
    if (!pages.insert(page).second) ThrowIndexCorrupt(f.Path(), page, "page loop: a page is reached twice");
    f.ReadInto(page, b, cdx::kPageSize);
    const std::string_view v(b, sizeof b);
    const uint32_t attr = static_cast<uint8_t>(v[0]) | static_cast<uint8_t>(v[1]) << 8;
    if (attr & cdx::kAttrLeaf) continue;
    const size_t n = static_cast<uint8_t>(v[2]) | static_cast<uint8_t>(v[3]) << 8;
    if (n * (kl + 8) > static_cast<size_t>(kStoreInteriorSpace)) ThrowIndexCorrupt(f.Path(), page + cdx::kOffCount, "more keys than a node holds");
    const std::string bytes(v);
    for (size_t i = 0; i < n; ++i)
      todo.push_back({OffOf(f, U32BE(bytes, cdx::kInteriorStart + i * (kl + 8) + kl + 4)), depth + 1});
  }
}

}  // namespace

std::vector<uint64_t> CdxTagPages(TIndexFile& file, uint64_t header) {
  const std::vector<uint64_t> headers = TagHeaders(file);
  if (std::find(headers.begin(), headers.end(), header) == headers.end()) ThrowIndexCorrupt(file.Path(), header, "no tag has this header");
  // Every other tree's pages, the directory's first: none of them may be the tag's.
  std::unordered_set<uint64_t> others, mine;
  TreePages(file, OffOf(file, U32(file.Header(), cdx::kOffRoot)), cdx::kDirKeyLen, headers, others);
  for (uint64_t at : headers) {
    const std::string h = file.Read(at, cdx::kHeaderSize);
    TreePages(file, OffOf(file, U32(h, cdx::kOffRoot)), U16(h, cdx::kOffKeyLen), headers, at == header ? mine : others);
  }
  std::vector<uint64_t> out(mine.begin(), mine.end());
  std::sort(out.begin(), out.end());
  for (uint64_t p : out)
    if (others.count(p)) ThrowIndexCorrupt(file.Path(), p, "a page of the tag is a page of another tree");
  return out;
}

uint64_t CdxTakeFreePage(TIndexFile& file) {
  std::string& d = file.Header();
  const uint32_t raw = U32(d, cdx::kOffFreeList);
  const uint64_t head = OffOf(file, raw);
  if (!raw) return 0;
  if (head < static_cast<uint64_t>(cdx::kHeaderSize) || head % cdx::kPageSize != 0 || head + cdx::kPageSize > file.End()) {
    // a free list that points nowhere sensible is dropped rather than followed, as a split drops it
    Put32(d, cdx::kOffFreeList, 0);
    file.TouchHeader();
    return 0;
  }
  if (!LooksFree(file, head)) {
    std::unordered_set<uint64_t> used;
    const std::vector<uint64_t> headers = TagHeaders(file);
    TreePages(file, OffOf(file, U32(d, cdx::kOffRoot)), cdx::kDirKeyLen, headers, used);
    for (uint64_t at : headers) {
      const std::string h = file.Read(at, cdx::kHeaderSize);
      TreePages(file, OffOf(file, U32(h, cdx::kOffRoot)), U16(h, cdx::kOffKeyLen), headers, used);
      if (head >= at && head < at + cdx::kHeaderSize) used.insert(head);
    }
    if (used.count(head)) ThrowIndexCorrupt(file.Path(), cdx::kOffFreeList, "the free list names a page in use");
  }
  Put32(d, cdx::kOffFreeList, U32(file.Read(head, 4), 0));
  file.TouchHeader();
  return head;
}

void CdxFreePage(TIndexFile& file, uint64_t page) {
  std::string& d = file.Header();
  std::string b(cdx::kPageSize, '\0');
  Put32(b, 0, U32(d, cdx::kOffFreeList));
  file.Write(page, b);
  Put32(d, cdx::kOffFreeList, PtrOf(file, page));
  file.TouchHeader();
}

void TFlatRun::Sort(bool descend, bool unique, bool tieByAdd) {
  // Sorted by the first eight key bytes as one number, then the rest of the key and the record: most
  // comparisons never leave the entries, and the keys themselves never move.
  const char* k = keys_.data();
  const size_t kl = keyLen_;
  for (TItem& e : items_) {
    const char* key = k + static_cast<size_t>(e.at) * kl;
    uint64_t h = 0;
    if (kl >= 8) {
      std::memcpy(&h, key, 8);
      h = __builtin_bswap64(h);
    } else {
      for (size_t j = 0; j < 8; ++j) h = (h << 8) | (j < kl ? static_cast<uint8_t>(key[j]) : 0);
    }
    e.head = h;
  }
  auto before = [&](const TItem& a, const TItem& b) {
    if (a.head != b.head) return descend ? a.head > b.head : a.head < b.head;
    int c = kl > 8 ? std::memcmp(k + static_cast<size_t>(a.at) * kl + 8, k + static_cast<size_t>(b.at) * kl + 8, kl - 8) : 0;
    if (c) return descend ? c > 0 : c < 0;
    return tieByAdd ? a.at < b.at : a.recno < b.recno;
  };
  std::sort(items_.begin(), items_.end(), before);
  if (unique && !items_.empty()) {
    size_t w = 1;
    for (size_t i = 1; i < items_.size(); ++i)
      if (items_[i].head != items_[w - 1].head ||
          std::memcmp(k + static_cast<size_t>(items_[i].at) * kl, k + static_cast<size_t>(items_[w - 1].at) * kl, kl) != 0)
        items_[w++] = items_[i];
    items_.resize(w);
  }
}

}  // namespace kv::xbase
