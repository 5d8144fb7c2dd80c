// The B-tree walk over decoded pages that the NTX and CDX stores share (see index_tree.h).
#include "platform/xbase/index_tree.h"

#include <algorithm>
#include <cstring>

#include "platform/xbase/error.h"

namespace kv::xbase {

TTreeStore::TTreeStore(TIndexFile& f, bool interiorEntries, bool byRecno)
    : f_(f), cache_(f), interiorEntries_(interiorEntries), byRecno_(byRecno) {}

// --- pages ---------------------------------------------------------------------------------------

TNodePtr TTreeStore::Get(uint64_t page) {
  if (TNodePtr n = cache_.Find(page)) return n;
  if (HeaderPage(page)) ThrowIndexCorrupt(f_.Path(), page, "page loop: a page pointer leads back to a header");
  TNodePtr n = Decode(page);
  cache_.Put(page, n);
  return n;
}

uint64_t TTreeStore::Root() {
  uint64_t root = RootPage();
  if (HeaderPage(root)) ThrowIndexCorrupt(f_.Path(), root, "page loop: the order's root is a header");
  return root;
}

const TNodePtr& TTreeStore::LinkKid(uint64_t page, const TNodePtr& n, int i) {
  // n may be a link that the page put below trims away (with the page it leads to): held here.
  const TNodePtr parent = n;
  const uint64_t at = parent->children[static_cast<size_t>(i)];
  TNodePtr kid = cache_.Find(at);
  if (cache_.Passing(kid.get())) return cache_.Pass(at, std::move(kid));
  if (!kid) {
    if (HeaderPage(at)) ThrowIndexCorrupt(f_.Path(), at, "page loop: a page pointer leads back to a header");
    // A seek's leaf is decoded as far as the entry it lands on: one the cache does not take is searched
    // as decoded and linked from nowhere; one it takes is decoded whole (every page, while the order
    // is within the budget: the cache takes them all, and a partial decode first is work thrown away).
    kid = probe_ && cache_.Outgrown() ? DecodeToward(at, *probe_) : Decode(at);
    if (kid->children.empty() && !cache_.Admits(at)) return cache_.Pass(at, std::move(kid));
    if (kid->partial) kid = Decode(at);
    cache_.Put(at, kid);
  }
  if (parent->kidEpoch != kidEpoch_ || parent->kids.empty()) {
    cache_.Linking(page);
    parent->kids.assign(parent->children.size(), nullptr);
    parent->kidEpoch = kidEpoch_;
  }
  parent->kids[static_cast<size_t>(i)] = kid;
  linked_ = std::move(kid);
  return linked_;
}

void TTreeStore::CheckStep(const std::vector<std::pair<uint64_t, int>>& path, uint64_t page) const {
  if (path.size() > static_cast<size_t>(kMaxDepth)) ThrowIndexCorrupt(f_.Path(), page, "index tree too deep");
  for (const auto& [p, i] : path)
    if (p == page) ThrowIndexCorrupt(f_.Path(), page, "page loop: a page points back to one above it");
}

// --- comparisons ---------------------------------------------------------------------------------

// Stored-direction comparison of a stored key with a probe over the probe's length.
int TTreeStore::Cmp(std::string_view key, std::string_view probe) const {
  int c = KeyCmp(key.data(), probe.data(), std::min(key.size(), probe.size()));
  if (!c && key.size() < probe.size()) c = -1;
  return desc_ ? -c : c;
}

TTreeStore::TProbe TTreeStore::Ready(std::string_view probe, int side) const {
  TProbe q;
  q.bytes = probe.data();
  q.len = std::min(static_cast<size_t>(keyLen_), probe.size());
  q.head = 0;
  if (q.len >= 8) {
    std::memcpy(&q.head, q.bytes, 8);
    q.head = __builtin_bswap64(q.head);
  }
  q.longer = probe.size() > static_cast<size_t>(keyLen_) ? -1 : 0;
  q.right = side < 0 ? 0 : 1;
  return q;
}

int TTreeStore::Bound(const TNode& n, const TProbe& q) const {
  // A leaf searched without being decoded whole ends at the entry its seek landed on, and only that
  // seek searches it (the cache never holds it, no page links it).
  if (n.partial) return n.N() - 1;
  // Cmp spelt out for the search's loop: the keys compared over the probe's length (a probe longer
  // than the keys sorts after an equal key), in the stored direction. The probe's first eight bytes
  // are one number (made once for the search), and so are each key's as the search meets it, so that
  // most steps compare a single word and look no further.
  const size_t kl = static_cast<size_t>(keyLen_);
  const size_t len = q.len;
  const int longer = q.longer;
  const int sign = desc_ ? -1 : 1;
  const int right = q.right;
  const char* p = q.bytes;
  const char* keys = n.keys.data();
  int lo = 0, hi = n.N();
  if (len >= 8) {
    const uint64_t head = q.head;
    auto headAt = [keys, kl](size_t i) {
      uint64_t w;
      std::memcpy(&w, keys + i * kl, 8);
      return __builtin_bswap64(w);
    };
    // The page's keys are asked for from memory all at once: each step of the search below would
    // otherwise wait for its own line in turn.
    for (size_t at = 0; at < static_cast<size_t>(hi) * kl; at += 64) __builtin_prefetch(keys + at);
    if (!desc_) {
      // Ascending: the entries whose heads lie below the probe's come first, found without a branch
      // per step; only entries with the probe's very head need their remaining bytes compared.
      size_t base = 0, count = static_cast<size_t>(hi);
      while (count > 1) {
        const size_t half = count / 2;
        base += static_cast<size_t>(headAt(base + half - 1) < head) * half;
        count -= half;
      }
      lo = static_cast<int>(base) + (count == 1 && headAt(base) < head ? 1 : 0);
      if (lo == hi || headAt(static_cast<size_t>(lo)) != head) return lo;
      // The run of equal heads is searched on the rest of the key (its end found the same way).
      base = static_cast<size_t>(lo);
      count = static_cast<size_t>(hi - lo);
      while (count > 1) {
        const size_t half = count / 2;
        base += static_cast<size_t>(headAt(base + half - 1) <= head) * half;
        count -= half;
      }
      hi = static_cast<int>(base) + (count == 1 && headAt(base) <= head ? 1 : 0);
      while (lo < hi) {
        const int mid = static_cast<int>(static_cast<unsigned>(lo + hi) >> 1);
        int c = KeyCmp(keys + static_cast<size_t>(mid) * kl + 8, p + 8, len - 8);
        if (!c) c = longer;
        if (c < right) lo = mid + 1;
        else hi = mid;
      }
      return lo;
    }
    while (lo < hi) {
      const int mid = static_cast<int>(static_cast<unsigned>(lo + hi) >> 1);
      const uint64_t w = headAt(static_cast<size_t>(mid));
      int c = w < head ? -1 : (w > head ? 1 : KeyCmp(keys + static_cast<size_t>(mid) * kl + 8, p + 8, len - 8));
      if (!c) c = longer;
      if (c * sign < right) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    int c = KeyCmp(keys + static_cast<size_t>(mid) * kl, p, len);
    if (!c) c = longer;
    if (c * sign < right) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

int TTreeStore::Place(const TNode& n, std::string_view key, uint32_t recno) const {
  int lo = 0, hi = n.N();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    int c = KeyCmp(n.Key(mid, keyLen_).data(), key.data(), static_cast<size_t>(keyLen_));
    if (desc_) c = -c;
    if (c < 0 || (c == 0 && n.recnos[static_cast<size_t>(mid)] < recno)) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// --- the walk ------------------------------------------------------------------------------------

// From position `from` of the path's last page on, in walk order (child j, then entry j): the first
// entry there or below. withChild: child `from` is still to be walked.
bool TTreeStore::ScanForward(TCursor& c, int from, bool withChild) {
  TNodePtr n = Get(c.path.back().first);
  bool entries = HasEntries(*n);
  for (int j = from; j <= n->N(); ++j) {
    if (j > from || withChild) {
      if (uint64_t ch = ChildAt(*n, j)) {
        c.path.back().second = j;
        if (DescendFirst(c, ch)) return true;
      }
    }
    if (entries && j < n->N()) {
      c.path.back().second = j;
      return true;
    }
  }
  return false;
}

// Backwards from position `from` (child j, then entry j - 1): the last entry there or below.
bool TTreeStore::ScanBackward(TCursor& c, int from, bool withChild) {
  TNodePtr n = Get(c.path.back().first);
  bool entries = HasEntries(*n);
  for (int j = std::min(from, n->N()); j >= 0; --j) {
    if (j < from || withChild) {
      if (uint64_t ch = ChildAt(*n, j)) {
        c.path.back().second = j;
        if (DescendLast(c, ch)) return true;
      }
    }
    if (entries && j > 0) {
      c.path.back().second = j - 1;
      return true;
    }
  }
  return false;
}

bool TTreeStore::DescendFirst(TCursor& c, uint64_t page) {
  CheckStep(c.path, page);
  c.path.push_back({page, 0});
  if (ScanForward(c, 0, true)) return true;
  c.path.pop_back();
  return false;
}

bool TTreeStore::DescendLast(TCursor& c, uint64_t page) {
  CheckStep(c.path, page);
  int n = Get(page)->N();
  c.path.push_back({page, n});
  if (ScanBackward(c, n, true)) return true;
  c.path.pop_back();
  return false;
}

// The path's last page is done with: the walk goes on beside the child taken in the page above.
bool TTreeStore::Up(TCursor& c, bool forward) {
  c.path.pop_back();
  while (!c.path.empty()) {
    int from = c.path.back().second;
    if (forward ? ScanForward(c, from, false) : ScanBackward(c, from, false)) return true;
    c.path.pop_back();
  }
  return false;
}

// The walk of ScanForward and DescendFirst over a whole tree, without a cursor.
bool TTreeStore::EachBelow(uint64_t page, std::vector<std::pair<uint64_t, int>>& path,
                           const std::function<bool(std::string_view, uint32_t)>& fn) {
  CheckStep(path, page);
  path.push_back({page, 0});
  const TNodePtr n = Get(page);
  const bool entries = HasEntries(*n);
  for (int j = 0; j <= n->N(); ++j) {
    if (uint64_t ch = ChildAt(*n, j))
      if (!EachBelow(ch, path, fn)) return false;
    if (entries && j < n->N() && !fn(n->Key(j, keyLen_), n->recnos[static_cast<size_t>(j)])) return false;
  }
  path.pop_back();
  return true;
}

bool TTreeStore::Each(const std::function<bool(std::string_view key, uint32_t recno)>& fn) {
  std::vector<std::pair<uint64_t, int>> path;
  return EachBelow(Root(), path, fn);
}

bool TTreeStore::First(TCursor& c) {
  Start(c);
  return DescendFirst(c, Root()) || Fail(c);
}

bool TTreeStore::Last(TCursor& c) {
  Start(c);
  return DescendLast(c, Root()) || Fail(c);
}

bool TTreeStore::Next(TCursor& c) {
  if (c.path.empty()) return false;
  if (ScanForward(c, c.path.back().second + 1, true)) return true;
  return Up(c, true);
}

bool TTreeStore::Prev(TCursor& c) {
  if (c.path.empty()) return false;
  if (ScanBackward(c, c.path.back().second, true)) return true;
  return Up(c, false);
}

template <class TPlace>
bool TTreeStore::Down(TCursor& c, TPlace place) {
  Start(c);
  // The root moves only with a change of the order (a split or a merge at the top) or of the file by
  // another process: while neither happened, the root page and its decoded copy are those seen last.
  if (!rootNode_ || rootEpoch_ != kidEpoch_ || rootForeign_ != f_.Foreign() ||
      rootGeneration_ != cache_.Generation()) {
    rootNode_.reset();
    rootPage_ = Root();
    rootNode_ = Get(rootPage_);
    rootEpoch_ = kidEpoch_;
    rootForeign_ = f_.Foreign();
    rootGeneration_ = cache_.Generation();
  }
  uint64_t page = rootPage_;
  // Each page on the way is held by the link from the page above it (the root by rootNode_).
  const TNodePtr* n = &rootNode_;
  for (;;) {
    // Above the leaves, the way on is read from the page's links (or its children's places, where it
    // has no link yet) once its keys are searched: their lines are asked for from memory now, beside
    // the keys', instead of one after the other.
    if (const TNode& at = **n; !at.children.empty()) {
      const char* links = reinterpret_cast<const char*>(at.kids.data());
      const size_t linkBytes = at.kids.size() * sizeof(TNodePtr);
      for (size_t b = 0; b < linkBytes; b += 64) __builtin_prefetch(links + b);
      const char* places = reinterpret_cast<const char*>(at.children.data());
      const size_t placeBytes = at.children.size() * sizeof(uint64_t);
      for (size_t b = 0; b < placeBytes; b += 64) __builtin_prefetch(places + b);
    }
    int i = place(**n);
    c.path.push_back({page, i});
    uint64_t ch = ChildAt(**n, i);
    if (!ch) break;
    // A page naming itself is refused here; a longer loop runs into the depth limit (both are the
    // corruption error), without a look along the whole path at every step of every seek.
    if (ch == page || c.path.size() > static_cast<size_t>(kMaxDepth)) CheckStep(c.path, ch);
    n = &Kid(page, *n, i);
    page = ch;
  }
  cache_.Remember(page, *n);
  // Landed on an entry of the page: the common end of a search, with nothing more to walk. The
  // caller reads its record number and key next: both are asked for from memory at once.
  if (const int i = c.path.back().second; HasEntries(**n) && i < (*n)->N()) {
    __builtin_prefetch((*n)->recnos.data() + i);
    __builtin_prefetch((*n)->keys.data() + static_cast<size_t>(i) * static_cast<size_t>(keyLen_));
    return true;
  }
  return ScanForward(c, c.path.back().second, false) || Up(c, true) || Fail(c);
}

bool TTreeStore::LowerBound(std::string_view probe, int side, TCursor& c) {
  const TProbe q = Ready(probe, side);
  struct TAim {
    const TProbe*& at;
    ~TAim() { at = nullptr; }
  } aim{probe_ = &q};
  return Down(c, [&](const TNode& n) { return Bound(n, q); });
}

bool TTreeStore::Locate(std::string_view key, uint32_t recno, TCursor& c) {
  if (byRecno_) {
    // Stored by (key, record): the entry is the first not below it, or none.
    if (!Down(c, [&](const TNode& n) { return Place(n, key, recno); })) return false;
    auto [p, i] = c.path.back();
    TNodePtr n = Get(p);
    return (n->recnos[static_cast<size_t>(i)] == recno && n->Key(i, keyLen_) == key) || Fail(c);
  }
  // Equal keys lie in the order they were placed: the record is looked for among them.
  if (!LowerBound(key, -1, c)) return false;
  for (;;) {
    auto [p, i] = c.path.back();
    TNodePtr n = Get(p);
    if (n->Key(i, keyLen_) != key) return Fail(c);
    if (n->recnos[static_cast<size_t>(i)] == recno) return true;
    if (!Next(c)) return Fail(c);
  }
}

std::string TTreeStore::Key(const TCursor& c) { return std::string(KeyView(c)); }

// The page stays in the cache (the last one found is held) until another page is looked up. Of a
// leaf a seek searched without decoding it whole, only the entry it landed on (its last) is read.
std::string_view TTreeStore::KeyView(const TCursor& c) {
  auto [p, i] = c.path.back();
  if (const TNode* n = cache_.Peek(p); n && (n->partial ? i + 1 == n->N() : i < n->N())) return n->Key(i, keyLen_);
  return Get(p)->Key(i, keyLen_);
}

uint32_t TTreeStore::Recno(const TCursor& c) {
  auto [p, i] = c.path.back();
  if (const TNode* n = cache_.Peek(p); n && (n->partial ? i + 1 == n->N() : i < n->N())) return n->recnos[static_cast<size_t>(i)];
  return Get(p)->recnos[static_cast<size_t>(i)];
}

// Entries before the cursor's: on each level, the subtrees of the children left of the way taken
// (and, on the cursor's own level, the child just before its entry) and the page's own entries before it.
int64_t TTreeStore::Rank(const TCursor& c) {
  int64_t r = 0;
  for (size_t l = 0; l < c.path.size(); ++l) {
    auto [p, i] = c.path[l];
    TNodePtr n = Get(p);
    for (int j = 0; j < i; ++j) r += Subtree(ChildAt(*n, j), 0);
    if (l + 1 == c.path.size()) r += Subtree(ChildAt(*n, i), 0);
    if (HasEntries(*n)) r += i;
  }
  return r;
}

int64_t TTreeStore::Count() {
  if (count_ < 0) count_ = Subtree(Root(), 0);
  return count_;
}

int64_t TTreeStore::Subtree(uint64_t page, int depth) {
  if (!page) return 0;
  if (depth > kMaxDepth) ThrowIndexCorrupt(f_.Path(), page, "index tree too deep");
  TNodePtr n = Get(page);
  if (n->epoch == epoch_ && n->subtree >= 0) return n->subtree;
  int64_t s = HasEntries(*n) ? n->N() : 0;
  for (uint64_t ch : n->children) s += Subtree(ch, depth + 1);
  n->subtree = s;
  n->epoch = epoch_;
  return s;
}

// --- pages in use --------------------------------------------------------------------------------

void TTreeStore::CollectTree(uint64_t root, std::unordered_set<uint64_t>& pages) {
  std::vector<std::pair<uint64_t, int>> todo = {{root, 0}};
  pages.insert(root);
  while (!todo.empty()) {
    auto [page, depth] = todo.back();
    todo.pop_back();
    if (depth > kMaxDepth) ThrowIndexCorrupt(f_.Path(), page, "index tree too deep");
    TNodePtr n = Get(page);
    for (uint64_t ch : n->children)
      if (ch && pages.insert(ch).second) todo.push_back({ch, depth + 1});
  }
}

void TTreeStore::PagesInUse(std::unordered_set<uint64_t>& pages) {
  CollectTree(Root(), pages);
  for (uint64_t p : unlinked_) CollectTree(p, pages);
}

bool TTreeStore::InUse(uint64_t page) {
  std::unordered_set<uint64_t> pages;
  PagesInUse(pages);
  return pages.count(page) != 0;
}

}  // namespace kv::xbase
