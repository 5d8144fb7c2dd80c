// Reading and writing NTX index files (the layout is described in ntx_file.h).
#include "platform/xbase/ntx_file.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

#include "platform/xbase/index_key.h"

namespace kv::xbase {

using namespace idxbytes;

int ntx::MaxItems(int keySize) {
  int m = 1022 / (keySize + 8 + 2) - 1;
  if (m % 2) --m;
  return m;
}

namespace {

// The low bits that say "an NTX file": 0x0006 (Clipper 5), 0x0003 (Summer'87), with 0x0001 for FOR.
bool SignatureOk(uint32_t sig) {
  if (sig & ntx::kFlagCompound) return false;
  uint32_t low = sig & 0x0007;
  return low == 3 || low == 6 || low == 7;
}

// The depth no balanced tree of a readable file reaches; deeper means a damaged chain of pages.
constexpr int kNtxMaxDepth = 64;

class TNtxReader {
 public:
  TNtxReader(const std::string& b, const std::string& file) : b_(b), file_(file) {}

  TOrderImage Read() {
    TOrderImage o = ReadNtxHeader(b_, file_);
    large_ = (U16(b_, ntx::kOffSignature) & ntx::kFlagLargeFile) != 0;
    keySize_ = o.keySize;
    itemSize_ = o.keySize + 8;
    maxItems_ = static_cast<int>(U16(b_, ntx::kOffMaxItems));
    out_ = &o.entries;
    Walk(Pointer(U32(b_, ntx::kOffRoot), ntx::kOffRoot), 0);
    return o;
  }

 private:
  uint64_t Pointer(uint32_t raw, uint64_t where) {
    uint64_t off = large_ ? static_cast<uint64_t>(raw) * ntx::kPageSize : raw;
    if (off < static_cast<uint64_t>(ntx::kPageSize) || off % ntx::kPageSize != 0 || off + ntx::kPageSize > b_.size())
      ThrowIndexCorrupt(file_, where, "page pointer out of range");
    return off;
  }

  void Walk(uint64_t page, int depth) {
    if (depth > kNtxMaxDepth) ThrowIndexCorrupt(file_, page, "index tree too deep");
    if (!seen_.insert(page).second) ThrowIndexCorrupt(file_, page, "page reached twice (a cycle)");
    int k = static_cast<int>(U16(b_, page));
    if (k > maxItems_) ThrowIndexCorrupt(file_, page, "more keys than a page holds");
    for (int i = 0; i <= k; ++i) {
      size_t slotAt = page + 2 + 2 * static_cast<size_t>(i);
      uint32_t off = U16(b_, slotAt);
      if (off < 2 || off + static_cast<uint32_t>(itemSize_) > static_cast<uint32_t>(ntx::kPageSize))
        ThrowIndexCorrupt(file_, slotAt, "item offset outside the page");
      size_t item = page + off;
      uint32_t child = U32(b_, item);
      if (child != 0) Walk(Pointer(child, item), depth + 1);
      if (i < k) out_->push_back({b_.substr(item + 8, static_cast<size_t>(keySize_)), U32(b_, item + 4)});
    }
  }

  const std::string& b_;
  const std::string& file_;
  bool large_ = false;
  int keySize_ = 0, itemSize_ = 0, maxItems_ = 0;
  std::vector<TIndexEntry>* out_ = nullptr;
  std::unordered_set<uint64_t> seen_;
};

// Lays out a balanced tree of `n` entries read front to back from a source: each page is written once
// its children are, so a leaf takes its keys straight from the source and an interior page keeps only
// its own few keys until its last child is done.
class TNtxWriter {
 public:
  TNtxWriter(const TOrderImage& o, TEntrySource& src, size_t n)
      : o_(o), src_(src), n_(n), item_(o.keySize + 8), m_(ntx::MaxItems(o.keySize)), slotBase_(2 + 2 * (m_ + 1)) {}

  std::string Write() {
    out_.assign(ntx::kPageSize, '\0');
    out_.reserve(ntx::kPageSize * (1 + Pages(n_, HeightFor(n_))));  // the file whole, never grown by doubling
    uint32_t root = Build(n_, HeightFor(n_));
    End();
    Header(out_, root);
    return std::move(out_);
  }
  // The pages through `put` a span at a time, after the header page; answers the header page.
  std::string WriteTo(const std::function<void(const char*, size_t, uint64_t)>& put, uint64_t& size) {
    put_ = &put;
    base_ = ntx::kPageSize;
    out_.clear();
    out_.reserve(kSpan + ntx::kPageSize);
    uint32_t root = Build(n_, HeightFor(n_));
    End();
    Flush();
    size = base_;
    std::string header(ntx::kPageSize, '\0');
    Header(header, root);
    return header;
  }

 private:
  // Entries a tree of height h holds at most: m, then (m+1) * cap(h-1) + m.
  uint64_t Cap(int h) const {
    uint64_t c = static_cast<uint64_t>(m_);
    for (int i = 1; i < h; ++i) c = (m_ + 1) * c + m_;
    return c;
  }
  int HeightFor(size_t n) const {
    int h = 1;
    while (Cap(h) < n) ++h;
    return h;
  }

  // The pages Build lays out for cnt entries in a tree of height h (the same partition, nothing written).
  uint64_t Pages(size_t cnt, int h) const {
    if (h <= 1) return 1;
    uint64_t c1 = Cap(h - 1) + 1;
    size_t c = static_cast<size_t>((cnt + 1 + c1 - 1) / c1);
    size_t total = cnt - (c - 1), base = total / c, extra = total % c;
    uint64_t pages = 1;
    for (size_t j = 0; j < c; ++j) {
      size_t len = base + (j < extra ? 1 : 0);
      pages += Pages(len, HeightFor(len));
    }
    return pages;
  }

  // The next entry of the source, which must hold the entries it announced.
  void Take(std::string_view& key, uint32_t& recno) {
    if (!src_.Next(key, recno)) throw std::logic_error("NTX writer: fewer entries than announced");
    if (key.size() < static_cast<size_t>(o_.keySize)) throw std::logic_error("NTX writer: a key shorter than the order's");
  }
  void End() {
    std::string_view key;
    uint32_t recno = 0;
    if (src_.Next(key, recno)) throw std::logic_error("NTX writer: more entries than announced");
  }
  // Starts a page at the end of the buffer: its key count and its offset table, every slot pointing at
  // its item position (unused slots too, as readers expect).
  size_t NewPage(size_t keys) {
    const size_t page = out_.size();
    out_.append(ntx::kPageSize, '\0');
    Put16(out_, page, static_cast<uint32_t>(keys));
    for (size_t i = 0; i <= static_cast<size_t>(m_); ++i)
      Put16(out_, page + 2 + 2 * i, static_cast<uint32_t>(slotBase_ + i * static_cast<size_t>(item_)));
    return page;
  }
  static void PutLe32(char* at, uint32_t v) {
    for (int b = 0; b < 4; ++b) at[b] = static_cast<char>((v >> (8 * b)) & 0xFF);
  }
  char* Item(size_t page, size_t i) { return out_.data() + page + static_cast<size_t>(slotBase_) + i * static_cast<size_t>(item_); }
  // The page's offset in the file, the span written out once it is full.
  uint32_t Done(size_t page) {
    const uint64_t at = base_ + page;
    if (put_ && out_.size() >= kSpan) Flush();
    return static_cast<uint32_t>(at);
  }

  // Builds the subtree of the next cnt entries and answers its page offset (children are written first).
  uint32_t Build(size_t cnt, int h) {
    const size_t kl = static_cast<size_t>(o_.keySize);
    std::string_view key;
    uint32_t recno = 0;
    if (h <= 1) {
      const size_t page = NewPage(cnt);
      for (size_t i = 0; i < cnt; ++i) {
        Take(key, recno);
        char* it = Item(page, i);
        PutLe32(it + 4, recno);
        std::memcpy(it + 8, key.data(), kl);
      }
      return Done(page);
    }
    uint64_t c1 = Cap(h - 1) + 1;
    size_t c = static_cast<size_t>((cnt + 1 + c1 - 1) / c1);
    size_t total = cnt - (c - 1), base = total / c, extra = total % c;
    std::vector<uint32_t> children;
    children.reserve(c);
    std::string keys;  // this page's entries: record number, then key
    keys.reserve((c - 1) * (4 + kl));
    for (size_t j = 0; j < c; ++j) {
      size_t len = base + (j < extra ? 1 : 0);
      children.push_back(Build(len, HeightFor(len)));
      if (j + 1 < c) {
        Take(key, recno);
        keys.append(4, '\0');
        PutLe32(keys.data() + keys.size() - 4, recno);
        keys.append(key.data(), kl);
      }
    }
    const size_t page = NewPage(c - 1);
    for (size_t i = 0; i < c; ++i) {
      char* it = Item(page, i);
      PutLe32(it, children[i]);
      if (i + 1 < c) std::memcpy(it + 4, keys.data() + i * (4 + kl), 4 + kl);
    }
    return Done(page);
  }
  // The buffered pages to the file (streaming only).
  void Flush() {
    if (!out_.empty()) (*put_)(out_.data(), out_.size(), base_);
    base_ += out_.size();
    out_.clear();
  }

  void Header(std::string& h, uint32_t root) const {
    uint32_t sig = ntx::kSignature | (o_.forExpr.empty() ? 0 : ntx::kFlagFor);
    Put16(h, ntx::kOffSignature, sig);
    Put16(h, ntx::kOffVersion, 1);
    Put32(h, ntx::kOffRoot, root);
    Put32(h, ntx::kOffFreePage, 0);
    Put16(h, ntx::kOffItemSize, static_cast<uint32_t>(item_));
    Put16(h, ntx::kOffKeySize, static_cast<uint32_t>(o_.keySize));
    Put16(h, ntx::kOffKeyDec, static_cast<uint32_t>(o_.keyDec));
    Put16(h, ntx::kOffMaxItems, static_cast<uint32_t>(m_));
    Put16(h, ntx::kOffHalfPage, static_cast<uint32_t>(m_ / 2));
    h.replace(ntx::kOffKeyExpr, std::min<size_t>(o_.keyExpr.size(), ntx::kExprMax - 1), o_.keyExpr.substr(0, ntx::kExprMax - 1));
    h[ntx::kOffUnique] = o_.unique ? 1 : 0;
    h[ntx::kOffDescend] = o_.descend ? 1 : 0;
    h.replace(ntx::kOffForExpr, std::min<size_t>(o_.forExpr.size(), ntx::kExprMax - 1), o_.forExpr.substr(0, ntx::kExprMax - 1));
    std::string tag = o_.tagName.substr(0, ntx::kTagNameSize - 1);
    h.replace(ntx::kOffTagName, tag.size(), tag);
  }

  static constexpr size_t kSpan = 512 * 1024;
  const TOrderImage& o_;
  TEntrySource& src_;
  size_t n_;
  int item_, m_, slotBase_;
  std::string out_;
  const std::function<void(const char*, size_t, uint64_t)>* put_ = nullptr;  // streaming: where spans go
  uint64_t base_ = 0;  // the file offset of out_'s first byte
};

}  // namespace

TOrderImage ReadNtxHeader(const std::string& b_, const std::string& file_) {
  if (b_.size() < static_cast<size_t>(ntx::kPageSize)) ThrowIndexCorrupt(file_, 0, "file shorter than its header");
  uint32_t sig = U16(b_, ntx::kOffSignature);
  if (!SignatureOk(sig)) ThrowIndexCorrupt(file_, ntx::kOffSignature, "bad NTX signature");
  TOrderImage o;
  o.keySize = static_cast<int>(U16(b_, ntx::kOffKeySize));
  int itemSize = static_cast<int>(U16(b_, ntx::kOffItemSize));
  int maxItems = static_cast<int>(U16(b_, ntx::kOffMaxItems));
  o.keyDec = static_cast<int>(U16(b_, ntx::kOffKeyDec));
  if (o.keySize < 1 || o.keySize > ntx::kMaxKeySize || itemSize != o.keySize + 8)
    ThrowIndexCorrupt(file_, ntx::kOffItemSize, "key size disagrees with the item size");
  if (maxItems < 2 || (maxItems + 1) * (itemSize + 2) > 1022)
    ThrowIndexCorrupt(file_, ntx::kOffMaxItems, "page capacity does not fit a page");
  if (o.keyDec > o.keySize) ThrowIndexCorrupt(file_, ntx::kOffKeyDec, "key decimals beyond the key size");
  o.keyExpr = CText(b_, ntx::kOffKeyExpr, ntx::kExprMax);
  o.forExpr = CText(b_, ntx::kOffForExpr, ntx::kExprMax);
  o.unique = b_[ntx::kOffUnique] != 0;
  o.descend = b_[ntx::kOffDescend] != 0;
  o.tagName = CText(b_, ntx::kOffTagName, ntx::kTagNameSize);
  if (o.keyExpr.empty()) ThrowIndexCorrupt(file_, ntx::kOffKeyExpr, "no key expression");
  return o;
}

TOrderImage ReadNtx(const std::string& bytes, const std::string& fileName) {
  return TNtxReader(bytes, fileName).Read();
}

std::string WriteNtx(const TOrderImage& order) { return WriteNtx(order, TVectorRun(order.entries)); }

std::string WriteNtx(const TOrderImage& meta, const TEntryRun& run) {
  TRunSource src(run);
  return TNtxWriter(meta, src, run.Size()).Write();
}

std::string WriteNtxTo(const TOrderImage& meta, TEntrySource& src, size_t n,
                       const std::function<void(const char*, size_t, uint64_t)>& put, uint64_t& size) {
  return TNtxWriter(meta, src, n).WriteTo(put, size);
}

bool LooksLikeNtx(const std::string& b) {
  if (b.size() < static_cast<size_t>(ntx::kPageSize)) return false;
  return SignatureOk(U16(b, ntx::kOffSignature)) && U16(b, ntx::kOffItemSize) == U16(b, ntx::kOffKeySize) + 8;
}

}  // namespace kv::xbase
