// Reading and writing NTX index files (the layout is described in ntx_file.h).
#include "platform/xbase/ntx_file.h"

#include <algorithm>
#include <cstring>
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

class TNtxWriter {
 public:
  TNtxWriter(const TOrderImage& o, const TEntryRun& run)
      : o_(o), run_(run), item_(o.keySize + 8), m_(ntx::MaxItems(o.keySize)), slotBase_(2 + 2 * (m_ + 1)) {}

  std::string Write() {
    out_.assign(ntx::kPageSize, '\0');
    size_t n = run_.Size();
    out_.reserve(ntx::kPageSize * (1 + Pages(n, HeightFor(n))));  // the file whole, never grown by doubling
    uint32_t root = Build(0, n, HeightFor(n));
    Header(out_, root);
    return std::move(out_);
  }
  // The pages through `put` a span at a time, after the header page; answers the header page.
  std::string WriteTo(const std::function<void(const char*, size_t, uint64_t)>& put, uint64_t& size) {
    put_ = &put;
    base_ = ntx::kPageSize;
    out_.clear();
    out_.reserve(kSpan + ntx::kPageSize);
    size_t n = run_.Size();
    uint32_t root = Build(0, n, HeightFor(n));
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

  // Builds the subtree of entries [lo, hi) and answers its page offset (children are written first).
  uint32_t Build(size_t lo, size_t hi, int h) {
    size_t cnt = hi - lo;
    std::vector<uint32_t> children;
    std::vector<size_t> keys;  // indexes of the entries this page holds
    if (h <= 1) {
      for (size_t i = lo; i < hi; ++i) keys.push_back(i);
      children.assign(keys.size() + 1, 0);
    } else {
      uint64_t c1 = Cap(h - 1) + 1;
      size_t c = static_cast<size_t>((cnt + 1 + c1 - 1) / c1);
      size_t total = cnt - (c - 1), base = total / c, extra = total % c, at = lo;
      for (size_t j = 0; j < c; ++j) {
        size_t len = base + (j < extra ? 1 : 0);
        children.push_back(Build(at, at + len, HeightFor(len)));
        at += len;
        if (j + 1 < c) keys.push_back(at++);
      }
    }
    const size_t page = out_.size();  // in the buffer; base_ + page in the file
    out_.append(ntx::kPageSize, '\0');
    Put16(out_, page, static_cast<uint32_t>(keys.size()));
    for (size_t i = 0; i <= keys.size(); ++i) {
      size_t off = static_cast<size_t>(slotBase_) + i * static_cast<size_t>(item_);
      Put16(out_, page + 2 + 2 * i, static_cast<uint32_t>(off));
      Put32(out_, page + off, children[i]);
      if (i < keys.size()) {
        Put32(out_, page + off + 4, run_.Recno(keys[i]));
        std::memcpy(out_.data() + page + off + 8, run_.Key(keys[i]).data(), static_cast<size_t>(o_.keySize));
      }
    }
    // The unused slots of the offset table still point at their item positions, as readers expect.
    for (size_t i = keys.size() + 1; i <= static_cast<size_t>(m_); ++i)
      Put16(out_, page + 2 + 2 * i, static_cast<uint32_t>(slotBase_ + i * static_cast<size_t>(item_)));
    const uint64_t at = base_ + page;
    if (put_ && out_.size() >= kSpan) Flush();
    return static_cast<uint32_t>(at);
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
  const TEntryRun& run_;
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

std::string WriteNtx(const TOrderImage& order) { return TNtxWriter(order, TVectorRun(order.entries)).Write(); }

std::string WriteNtx(const TOrderImage& meta, const TEntryRun& run) { return TNtxWriter(meta, run).Write(); }

std::string WriteNtxTo(const TOrderImage& meta, const TEntryRun& run,
                       const std::function<void(const char*, size_t, uint64_t)>& put, uint64_t& size) {
  return TNtxWriter(meta, run).WriteTo(put, size);
}

bool LooksLikeNtx(const std::string& b) {
  if (b.size() < static_cast<size_t>(ntx::kPageSize)) return false;
  return SignatureOk(U16(b, ntx::kOffSignature)) && U16(b, ntx::kOffItemSize) == U16(b, ntx::kOffKeySize) + 8;
}

}  // namespace kv::xbase
