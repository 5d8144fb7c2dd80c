// Reading and writing CDX compound index files (the layout is described in cdx_file.h).
#include "platform/xbase/cdx_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

#include "platform/xbase/error.h"
#include "platform/xbase/index_key.h"

namespace kv::xbase {

using namespace idxbytes;

namespace {

constexpr int kMaxDepth = 64;
constexpr int kLeafSpace = cdx::kPageSize - cdx::kLeafStart;       // 488 bytes for entries and key tails
constexpr int kInteriorSpace = cdx::kPageSize - cdx::kInteriorStart;  // 500 bytes for interior entries

std::string RTrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

class TCdxReader {
 public:
  TCdxReader(const std::string& b, const std::string& file) : b_(b), file_(file) {}

  TCdxImage Read(const CdxPadFn& padOf) {
    if (b_.size() < static_cast<size_t>(cdx::kHeaderSize)) ThrowIndexCorrupt(file_, 0, "file shorter than its header");
    uint8_t sig = static_cast<uint8_t>(b_[cdx::kOffSignature]);
    large_ = sig == cdx::kSigLarge;
    uint8_t opt = static_cast<uint8_t>(b_[cdx::kOffOptions]);
    if ((opt & (cdx::kOptCompact | cdx::kOptCompound)) != (cdx::kOptCompact | cdx::kOptCompound))
      ThrowIndexCorrupt(file_, cdx::kOffOptions, "not a compound compact index");
    if (U16(b_, cdx::kOffKeyLen) != cdx::kDirKeyLen) ThrowIndexCorrupt(file_, cdx::kOffKeyLen, "bad tag directory key length");
    if (b_.compare(cdx::kOffRchb, 4, "RCHB") == 0 &&
        (U16(b_, cdx::kOffHeaderLen) != cdx::kHeaderSize || U16(b_, cdx::kOffPageLen) != cdx::kPageSize))
      ThrowIndexCorrupt(file_, cdx::kOffPageLen, "unsupported page length");
    TCdxImage img;
    img.structural = (opt & cdx::kOptStructural) != 0;
    std::vector<TIndexEntry> dir;
    Walk(Pointer(U32(b_, cdx::kOffRoot), cdx::kOffRoot), cdx::kDirKeyLen, ' ', &dir, 0);
    std::sort(dir.begin(), dir.end(), [](const TIndexEntry& a, const TIndexEntry& b) { return a.recno < b.recno; });
    for (const TIndexEntry& d : dir) {
      uint64_t at = Header(d.recno, 0);
      TOrderImage t;
      t.tagName = RTrim(d.key);
      t.keySize = static_cast<int>(U16(b_, at + cdx::kOffKeyLen));
      if (t.keySize < 1 || t.keySize > cdx::kMaxKeyLen) ThrowIndexCorrupt(file_, at + cdx::kOffKeyLen, "bad key length");
      uint8_t o = static_cast<uint8_t>(b_[at + cdx::kOffOptions]);
      t.unique = (o & cdx::kOptUnique) != 0;
      t.descend = U16(b_, at + cdx::kOffDescend) != 0;
      t.keyExpr = PoolText(at, cdx::kOffKeyStart, cdx::kOffKeyExprLen);
      t.forExpr = (o & cdx::kOptFor) ? PoolText(at, cdx::kOffForStart, cdx::kOffForLen) : std::string();
      if (t.keyExpr.empty()) ThrowIndexCorrupt(file_, at + cdx::kOffPool, "no key expression");
      uint8_t pad = padOf ? padOf(t) : ' ';
      Walk(Pointer(U32(b_, at + cdx::kOffRoot), at), t.keySize, pad, &t.entries, 0);
      img.tags.push_back(std::move(t));
    }
    return img;
  }

 private:
  uint64_t Offset(uint32_t raw) const { return large_ ? static_cast<uint64_t>(raw) * cdx::kPageSize : raw; }

  uint64_t Pointer(uint32_t raw, uint64_t where) {
    uint64_t off = Offset(raw);
    if (off < static_cast<uint64_t>(cdx::kHeaderSize) || off % cdx::kPageSize != 0 || off + cdx::kPageSize > b_.size())
      ThrowIndexCorrupt(file_, where, "node pointer out of range");
    return off;
  }

  uint64_t Header(uint32_t raw, uint64_t where) {
    uint64_t off = Offset(raw);
    if (off < static_cast<uint64_t>(cdx::kHeaderSize) || off % cdx::kPageSize != 0 || off + cdx::kHeaderSize > b_.size())
      ThrowIndexCorrupt(file_, where, "tag header pointer out of range");
    if (!headers_.insert(off).second) ThrowIndexCorrupt(file_, off, "tag header listed twice");
    return off;
  }

  std::string PoolText(uint64_t at, int startField, int lenField) {
    uint32_t start = U16(b_, at + startField), len = U16(b_, at + lenField);
    if (start + len > static_cast<uint32_t>(cdx::kPoolSize)) ThrowIndexCorrupt(file_, at + startField, "expression outside the pool");
    return CText(b_, at + cdx::kOffPool + start, len);
  }

  void Walk(uint64_t node, int keyLen, uint8_t pad, std::vector<TIndexEntry>* out, int depth) {
    if (depth > kMaxDepth) ThrowIndexCorrupt(file_, node, "index tree too deep");
    if (!seen_.insert(node).second) ThrowIndexCorrupt(file_, node, "node reached twice (a cycle)");
    uint32_t attr = U16(b_, node + cdx::kOffAttr), n = U16(b_, node + cdx::kOffCount);
    if (attr & cdx::kAttrLeaf) {
      Leaf(node, n, keyLen, pad, out);
      return;
    }
    uint32_t entry = static_cast<uint32_t>(keyLen) + 8;
    if (n * entry > static_cast<uint32_t>(kInteriorSpace)) ThrowIndexCorrupt(file_, node + cdx::kOffCount, "more keys than a node holds");
    for (uint32_t i = 0; i < n; ++i) {
      size_t at = node + cdx::kInteriorStart + i * entry + keyLen + 4;
      Walk(Pointer(U32BE(b_, at), at), keyLen, pad, out, depth + 1);
    }
  }

  void Leaf(uint64_t node, uint32_t n, int keyLen, uint8_t pad, std::vector<TIndexEntry>* out) {
    int bytes = static_cast<uint8_t>(b_[node + cdx::kOffEntryBytes]);
    int rBits = static_cast<uint8_t>(b_[node + cdx::kOffRecBits]);
    int dBits = static_cast<uint8_t>(b_[node + cdx::kOffDupBits]);
    int tBits = static_cast<uint8_t>(b_[node + cdx::kOffTrailBits]);
    if (bytes < 1 || bytes > 8 || rBits > 32 || rBits + dBits + tBits > 8 * bytes)
      ThrowIndexCorrupt(file_, node + cdx::kOffRecBits, "bad leaf bit widths");
    if (n * static_cast<uint32_t>(bytes) > static_cast<uint32_t>(kLeafSpace))
      ThrowIndexCorrupt(file_, node + cdx::kOffCount, "more keys than a leaf holds");
    uint64_t recMask = U32(b_, node + cdx::kOffRecMask);
    uint64_t dupMask = static_cast<uint8_t>(b_[node + cdx::kOffDupMask]);
    uint64_t trailMask = static_cast<uint8_t>(b_[node + cdx::kOffTrailMask]);
    size_t pos = node + cdx::kPageSize;
    size_t floor = node + cdx::kLeafStart + n * static_cast<size_t>(bytes);
    std::string prev;
    for (uint32_t i = 0; i < n; ++i) {
      size_t at = node + cdx::kLeafStart + i * static_cast<size_t>(bytes);
      uint64_t e = 0;
      for (int j = bytes - 1; j >= 0; --j) e = (e << 8) | static_cast<uint8_t>(b_[at + j]);
      uint32_t recno = static_cast<uint32_t>(e & recMask);
      size_t dup = static_cast<size_t>((e >> rBits) & dupMask);
      size_t trail = static_cast<size_t>((e >> (rBits + dBits)) & trailMask);
      if (dup + trail > static_cast<size_t>(keyLen) || dup > prev.size())
        ThrowIndexCorrupt(file_, at, "key longer than the tag's key length");
      size_t stored = static_cast<size_t>(keyLen) - dup - trail;
      if (pos < floor + stored) ThrowIndexCorrupt(file_, at, "key bytes overlap the entry array");
      pos -= stored;
      std::string key = prev.substr(0, dup);
      key.append(b_, pos, stored);
      key.append(trail, static_cast<char>(pad));
      out->push_back({key, recno});
      prev = std::move(key);
    }
  }

  const std::string& b_;
  const std::string& file_;
  bool large_ = false;
  std::unordered_set<uint64_t> seen_, headers_;
};

int BitLength(int v) {
  int b = 0;
  while (v) {
    ++b;
    v >>= 1;
  }
  return b;
}

// A few entries of a source held for the leaf being planned: how many fit a leaf, and at what entry
// width, depends on the entries after the last one that fits.
class TWindow {
 public:
  TWindow(TEntrySource& src, int keyLen) : src_(src), kl_(static_cast<size_t>(keyLen)) {}
  // Whether entry i (counted from the source's first) exists; pulls up to it.
  bool Has(size_t i) {
    while (i >= first_ + recnos_.size()) {
      std::string_view key;
      uint32_t recno = 0;
      if (!src_.Next(key, recno)) return false;
      if (key.size() < kl_) throw std::logic_error("CDX writer: a key shorter than the tag's");
      keys_.append(key.data(), kl_);
      recnos_.push_back(recno);
      ++seen_;
    }
    return true;
  }
  std::string_view Key(size_t i) const { return {keys_.data() + (i - first_) * kl_, kl_}; }
  uint32_t Recno(size_t i) const { return recnos_[i - first_]; }
  // Lets go of the entries before i.
  void DropBefore(size_t i) {
    const size_t n = i - first_;
    keys_.erase(0, n * kl_);
    recnos_.erase(recnos_.begin(), recnos_.begin() + static_cast<std::ptrdiff_t>(n));
    first_ = i;
  }
  size_t Seen() const { return seen_; }

 private:
  TEntrySource& src_;
  size_t kl_;
  size_t first_ = 0, seen_ = 0;
  std::string keys_;
  std::vector<uint32_t> recnos_;
};

// Lays out tags (and the directory) bottom-up from entries read front to back in stored order. `base_`
// is where out_'s first byte sits in the file: every pointer written is base_ plus the offset in `out_`.
// Laid out into a file (`put` given), the pages go out in spans as they are done and each header is
// written once its tree is; the file's first header is answered, not written.
class TCdxWriter {
 public:
  using TPut = std::function<void(const char*, size_t, uint64_t)>;
  // Called with each tag's header before it is placed, and the number of entries the tag holds.
  using TFinish = std::function<void(size_t tag, std::string& header, uint32_t keys)>;

  explicit TCdxWriter(uint64_t base = 0, const TPut* put = nullptr) : base_(base), put_(put) {
    if (put_) out_.reserve(kSpan + cdx::kPageSize);
  }

  std::string File(bool structural, const std::vector<TOrderImage>& metas, const std::vector<uint8_t>& pads,
                   const std::function<TEntrySource&(size_t)>& sourceOf, std::vector<uint32_t>* headers,
                   const TFinish& finish = nullptr) {
    out_.clear();
    Alloc(cdx::kHeaderSize);
    std::vector<TIndexEntry> dir;
    for (size_t i = 0; i < metas.size(); ++i) {
      uint32_t hdr = Tag(metas[i], sourceOf(i), i < pads.size() ? pads[i] : ' ', [&](std::string& h, uint32_t keys) {
        if (finish) finish(i, h, keys);
      });
      if (headers) headers->push_back(hdr);
      std::string name = metas[i].tagName.substr(0, cdx::kDirKeyLen);
      name.resize(cdx::kDirKeyLen, ' ');
      dir.push_back({name, hdr});
    }
    std::sort(dir.begin(), dir.end(), [](const TIndexEntry& a, const TIndexEntry& b) { return a.key < b.key; });
    TVectorRun dirRun(dir);
    TRunSource dirSource(dirRun);
    uint32_t keys = 0;
    uint32_t root = Tree(dirSource, cdx::kDirKeyLen, ' ', keys);
    int opt = cdx::kOptCompact | cdx::kOptCompound | (structural ? cdx::kOptStructural : 0);
    std::string h = Header(root, cdx::kDirKeyLen, opt, false, "", "", true);
    if (!put_) {
      Place(0, h);
      return std::move(out_);
    }
    Flush();
    size_ = base_;
    return h;
  }

  // One tag: its header, then its pages; answers the header's file offset.
  uint32_t Tag(const TOrderImage& t, TEntrySource& src, uint8_t pad,
               const std::function<void(std::string&, uint32_t)>& finish = nullptr) {
    uint32_t hdr = Alloc(cdx::kHeaderSize);
    uint32_t keys = 0;
    uint32_t root = Tree(src, t.keySize, pad, keys);
    int opt = cdx::kOptCompact | cdx::kOptCompound | (t.unique ? cdx::kOptUnique : 0) | (t.forExpr.empty() ? 0 : cdx::kOptFor);
    std::string h = Header(root, t.keySize, opt, t.descend, t.keyExpr, t.forExpr, false);
    if (finish) finish(h, keys);
    Place(hdr, h);
    return hdr;
  }
  std::string Take() { return std::move(out_); }
  uint64_t Size() const { return size_; }

 private:
  static constexpr size_t kSpan = 512 * 1024;
  struct TLeafPlan {
    size_t start = 0, count = 0;
    int bytes = 3, rBits = 16;
  };
  struct TNodeRef {
    uint32_t offset;   // in the file
    bool any = false;  // false for an empty tree
    std::string key;   // the highest entry of the subtree
    uint32_t recno = 0;
  };

  uint32_t Alloc(size_t n) {
    size_t at = out_.size();
    out_.append(n, '\0');
    return static_cast<uint32_t>(base_ + at);
  }
  size_t Local(uint32_t fileOffset) const { return static_cast<size_t>(fileOffset - base_); }
  // Bytes for file offset `at`: into the buffer, or straight to the file when their span has gone out.
  void Place(uint64_t at, const std::string& bytes) {
    if (at >= base_) out_.replace(Local(static_cast<uint32_t>(at)), bytes.size(), bytes);
    else (*put_)(bytes.data(), bytes.size(), at);
  }
  // The buffered pages to the file once a span's worth is done (streaming only).
  void MaybeFlush() {
    if (put_ && out_.size() >= kSpan) Flush();
  }
  void Flush() {
    if (!out_.empty()) (*put_)(out_.data(), out_.size(), base_);
    base_ += out_.size();
    out_.clear();
  }

  // The pad bytes ending a key, and the head two keys share up to `limit`: compared eight bytes at a time,
  // as every entry of every leaf is measured with them.
  static uint64_t Word(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }
  // Of the bytes two words differ in (x is their xor): how many are the same at the lowest address, and at
  // the highest; 8 when none differ.
  static size_t SameBytesAtStart(uint64_t x) {
    return static_cast<size_t>(std::endian::native == std::endian::little ? std::countr_zero(x) : std::countl_zero(x)) / 8;
  }
  static size_t PadBytesAtEnd(uint64_t x) {
    return static_cast<size_t>(std::endian::native == std::endian::little ? std::countl_zero(x) : std::countr_zero(x)) / 8;
  }
  static size_t Trail(const char* k, size_t n, uint8_t pad) {
    const uint64_t pads = 0x0101010101010101ULL * pad;
    size_t t = 0;
    for (; t + 8 <= n; t += 8) {
      const uint64_t x = Word(k + n - t - 8) ^ pads;
      if (x) return t + PadBytesAtEnd(x);
    }
    if (t == n) return t;
    // the head shorter than a word: the first word, whose bytes from n - t on are pad already
    if (n >= 8) return n - 8 + PadBytesAtEnd(Word(k) ^ pads);
    while (t < n && static_cast<uint8_t>(k[n - 1 - t]) == pad) ++t;
    return t;
  }
  static size_t Dup(const char* prev, const char* k, size_t limit, size_t keyLen) {
    size_t d = 0;
    if (keyLen < 8) {
      while (d < limit && prev[d] == k[d]) ++d;
      return d;
    }
    for (; d + 8 <= limit; d += 8) {
      const uint64_t x = Word(prev + d) ^ Word(k + d);
      if (x) return d + SameBytesAtStart(x);
    }
    if (d == limit) return d;
    // the rest shorter than a word: the word ending at `limit`, whose bytes before d are the same already,
    // or (a limit under a word) the key's first word, counted up to `limit`
    if (limit >= 8) return limit - 8 + SameBytesAtStart(Word(prev + limit - 8) ^ Word(k + limit - 8));
    return std::min(limit, SameBytesAtStart(Word(prev) ^ Word(k)));
  }

  // Packs the entries from `start` that fit into the (zeroed) leaf at `leaf`, at the plan's entry width: each
  // entry's record number, head shared with the entry before and trailing pad, its key's rest stored from the
  // page's end down. Answers how many went in; `maxRec` gets their highest record number (when too large for
  // the width the leaf is packed again wider) and `free` the bytes left between entries and key rests.
  static size_t Pack(TWindow& e, size_t start, int keyLen, uint8_t pad, const TLeafPlan& p, int b, char* leaf,
                     uint32_t* maxRec, size_t* free) {
    const size_t kl = static_cast<size_t>(keyLen);
    const size_t bytes = static_cast<size_t>(p.bytes);
    char* entry = leaf + cdx::kLeafStart;
    char* pos = leaf + cdx::kPageSize;
    size_t space = kLeafSpace;
    size_t i = start;
    *maxRec = 0;
    for (; e.Has(i); ++i) {
      const char* k = e.Key(i).data();
      const size_t trail = Trail(k, kl, pad);
      const size_t dup = i == start ? 0 : Dup(e.Key(i - 1).data(), k, kl - trail, kl);
      const size_t stored = kl - dup - trail;
      if (bytes + stored > space) break;
      space -= bytes + stored;
      const uint32_t recno = e.Recno(i);
      *maxRec = std::max(*maxRec, recno);
      const uint64_t v =
          recno | (static_cast<uint64_t>(dup) << p.rBits) | (static_cast<uint64_t>(trail) << (p.rBits + b));
      if (std::endian::native == std::endian::little && bytes + stored + space >= 8) {
        // one store of the whole word: the bytes past the entry are zero (a record number that fits leaves
        // them so) or go under the next entry or this key's rest, written next
        std::memcpy(entry, &v, 8);
      } else {
        for (size_t j = 0; j < bytes; ++j) entry[j] = static_cast<char>((v >> (8 * j)) & 0xFF);
      }
      entry += bytes;
      pos -= stored;
      std::memcpy(pos, k + dup, stored);
    }
    *free = space;
    return i - start;
  }

  // Lays out a compact tree of the ascending entries and answers its root node; `keys` is set to the
  // number of entries. Leaves are written one after another as their entries come, each pointing at
  // its neighbours, then every interior level from the leaves' highest entries.
  uint32_t Tree(TEntrySource& src, int keyLen, uint8_t pad, uint32_t& keys) {
    int b = BitLength(keyLen);
    int baseBytes = b <= 8 ? 3 : (b <= 12 ? 4 : 5);
    size_t cap = static_cast<size_t>(kInteriorSpace / (keyLen + 8));
    if (!put_) {
      // Room for the pages at once (at most one entry of full width per key): not grown by doubling.
      size_t perLeaf = std::max<size_t>(1, static_cast<size_t>(kLeafSpace / (baseBytes + 1 + keyLen)));
      size_t leaves = src.SizeHint() / perLeaf + 1;
      out_.reserve(out_.size() + (leaves + leaves / (cap > 1 ? cap - 1 : 1) + 2) * cdx::kPageSize);
    }
    TWindow e(src, keyLen);
    std::vector<TNodeRef> level;
    size_t i = 0;
    bool last = false;
    for (size_t j = 0; !last; ++j) {
      const uint32_t offset = Alloc(cdx::kPageSize);
      const size_t node = Local(offset);
      TLeafPlan p;
      p.start = i;
      p.bytes = baseBytes;
      size_t free = 0;
      for (;;) {
        p.rBits = std::min(8 * p.bytes - 2 * b, 32);
        uint32_t maxRec = 0;
        p.count = Pack(e, i, keyLen, pad, p, b, out_.data() + node, &maxRec, &free);
        uint64_t limit = (p.rBits >= 32) ? 0x100000000ULL : (1ULL << p.rBits);
        if (maxRec < limit) break;
        // a record number too large for this page: widen its entries by a byte and pack it again
        std::memset(out_.data() + node + cdx::kLeafStart, 0, kLeafSpace);
        ++p.bytes;
      }
      i += p.count;
      last = !e.Has(i);
      Put16(out_, node + cdx::kOffAttr, cdx::kAttrLeaf | (j == 0 && last ? cdx::kAttrRoot : 0));
      Put16(out_, node + cdx::kOffCount, static_cast<uint32_t>(p.count));
      Put32(out_, node + cdx::kOffLeft, j == 0 ? 0xFFFFFFFFu : level.back().offset);
      Put32(out_, node + cdx::kOffRight, last ? 0xFFFFFFFFu : offset + cdx::kPageSize);
      Put32(out_, node + cdx::kOffRecMask, p.rBits >= 32 ? 0xFFFFFFFFu : ((1u << p.rBits) - 1));
      out_[node + cdx::kOffDupMask] = static_cast<char>((1 << b) - 1);
      out_[node + cdx::kOffTrailMask] = static_cast<char>((1 << b) - 1);
      out_[node + cdx::kOffRecBits] = static_cast<char>(p.rBits);
      out_[node + cdx::kOffDupBits] = static_cast<char>(b);
      out_[node + cdx::kOffTrailBits] = static_cast<char>(b);
      out_[node + cdx::kOffEntryBytes] = static_cast<char>(p.bytes);
      Put16(out_, node + cdx::kOffFree, static_cast<uint32_t>(free));
      TNodeRef ref{offset, false, {}, 0};
      if (p.count) {
        ref.any = true;
        ref.key = e.Key(i - 1);
        ref.recno = e.Recno(i - 1);
      }
      level.push_back(std::move(ref));
      e.DropBefore(i);
      MaybeFlush();
    }
    keys = static_cast<uint32_t>(e.Seen());

    while (level.size() > 1) {
      size_t c = (level.size() + cap - 1) / cap, base = level.size() / c, extra = level.size() % c, at = 0;
      std::vector<TNodeRef> up;
      for (size_t j = 0; j < c; ++j) up.push_back({Alloc(cdx::kPageSize), false, {}, 0});
      for (size_t j = 0; j < c; ++j) {
        size_t len = base + (j < extra ? 1 : 0);
        size_t node = Local(up[j].offset);
        Put16(out_, node + cdx::kOffAttr, c == 1 ? cdx::kAttrRoot : 0);
        Put16(out_, node + cdx::kOffCount, static_cast<uint32_t>(len));
        Put32(out_, node + cdx::kOffLeft, j == 0 ? 0xFFFFFFFFu : up[j - 1].offset);
        Put32(out_, node + cdx::kOffRight, j + 1 == c ? 0xFFFFFFFFu : up[j + 1].offset);
        for (size_t k = 0; k < len; ++k) {
          const TNodeRef& child = level[at + k];
          size_t ent = node + cdx::kInteriorStart + k * static_cast<size_t>(keyLen + 8);
          if (child.any) {
            out_.replace(ent, static_cast<size_t>(keyLen), child.key);
            Put32BE(out_, ent + keyLen, child.recno);
          }
          Put32BE(out_, ent + keyLen + 4, child.offset);
        }
        const TNodeRef& high = level[at + len - 1];
        up[j].any = high.any;
        up[j].key = high.key;
        up[j].recno = high.recno;
        at += len;
      }
      level = std::move(up);
      MaybeFlush();
    }
    return level[0].offset;
  }

  static std::string Header(uint32_t root, int keyLen, int opt, bool desc, const std::string& key,
                            const std::string& forText, bool directory) {
    std::string h(cdx::kHeaderSize, '\0');
    Put32(h, cdx::kOffRoot, root);
    Put16(h, cdx::kOffKeyLen, static_cast<uint32_t>(keyLen));
    h[cdx::kOffOptions] = static_cast<char>(opt);
    h[cdx::kOffSignature] = cdx::kSigNormal;
    Put16(h, cdx::kOffHeaderLen, cdx::kHeaderSize);
    Put16(h, cdx::kOffPageLen, cdx::kPageSize);
    if (directory) h.replace(cdx::kOffRchb, 4, "RCHB");
    Put16(h, cdx::kOffDescend, desc ? 1 : 0);
    Put16(h, cdx::kOffKeyStart, 0);
    Put16(h, cdx::kOffKeyExprLen, static_cast<uint32_t>(key.size() + 1));
    Put16(h, cdx::kOffForStart, static_cast<uint32_t>(key.size() + 1));
    Put16(h, cdx::kOffForLen, static_cast<uint32_t>(forText.size() + 1));
    h.replace(cdx::kOffPool, key.size(), key);
    h.replace(cdx::kOffPool + key.size() + 1, forText.size(), forText);
    return h;
  }

  uint64_t base_;
  const TPut* put_;
  uint64_t size_ = 0;
  std::string out_;
};

}  // namespace

TCdxImage ReadCdx(const std::string& bytes, const std::string& fileName, const CdxPadFn& padOf) {
  return TCdxReader(bytes, fileName).Read(padOf);
}

static void CheckPool(const TOrderImage& t) {
  if (t.keyExpr.size() + t.forExpr.size() + 2 > static_cast<size_t>(cdx::kPoolSize))
    ThrowIndexError(EG_LIMIT, "Key and FOR expressions too long for a CDX tag", t.tagName, "INDEX");
}

std::string WriteCdx(const TCdxImage& image, const std::vector<uint8_t>& pads) {
  return WriteCdxFile(image.structural, image.tags, pads, [&](size_t i) -> std::unique_ptr<TEntryRun> {
    return std::make_unique<TVectorRun>(image.tags[i].entries);
  }, nullptr);
}

std::string WriteCdxFile(bool structural, const std::vector<TOrderImage>& metas, const std::vector<uint8_t>& pads,
                         const std::function<std::unique_ptr<TEntryRun>(size_t)>& runOf, std::vector<uint32_t>* headers) {
  for (const TOrderImage& t : metas) CheckPool(t);
  std::unique_ptr<TEntryRun> run;  // one tag's keys in memory at a time
  std::unique_ptr<TRunSource> source;
  TCdxWriter w;
  return w.File(structural, metas, pads, [&](size_t i) -> TEntrySource& {
    source.reset();
    run = runOf(i);
    source = std::make_unique<TRunSource>(*run);
    return *source;
  }, headers);
}

std::string WriteCdxFileTo(bool structural, const std::vector<TOrderImage>& metas, const std::vector<uint8_t>& pads,
                           const std::function<TEntrySource&(size_t)>& sourceOf,
                           const std::function<void(size_t, std::string&, uint32_t)>& finishTag,
                           const std::function<void(const char*, size_t, uint64_t)>& put, uint64_t& size,
                           std::vector<uint32_t>* headers) {
  for (const TOrderImage& t : metas) CheckPool(t);
  TCdxWriter w(0, &put);
  std::string header = w.File(structural, metas, pads, sourceOf, headers, finishTag);
  size = w.Size();
  return header;
}

TOrderImage ReadCdxTagHeader(const std::string& h, uint64_t at, const std::string& file) {
  if (h.size() < static_cast<size_t>(cdx::kHeaderSize)) ThrowIndexCorrupt(file, at, "tag header beyond the end of the file");
  auto pool = [&](int startField, int lenField) {
    uint32_t start = U16(h, startField), len = U16(h, lenField);
    if (start + len > static_cast<uint32_t>(cdx::kPoolSize)) ThrowIndexCorrupt(file, at + startField, "expression outside the pool");
    return CText(h, cdx::kOffPool + start, len);
  };
  TOrderImage t;
  t.keySize = static_cast<int>(U16(h, cdx::kOffKeyLen));
  if (t.keySize < 1 || t.keySize > cdx::kMaxKeyLen) ThrowIndexCorrupt(file, at + cdx::kOffKeyLen, "bad key length");
  uint8_t o = static_cast<uint8_t>(h[cdx::kOffOptions]);
  t.unique = (o & cdx::kOptUnique) != 0;
  t.descend = U16(h, cdx::kOffDescend) != 0;
  t.keyExpr = pool(cdx::kOffKeyStart, cdx::kOffKeyExprLen);
  t.forExpr = (o & cdx::kOptFor) ? pool(cdx::kOffForStart, cdx::kOffForLen) : std::string();
  if (t.keyExpr.empty()) ThrowIndexCorrupt(file, at + cdx::kOffPool, "no key expression");
  return t;
}

std::string WriteCdxTag(uint64_t base, const TOrderImage& meta, const TEntryRun& run, uint8_t pad) {
  CheckPool(meta);
  TCdxWriter w(base);
  TRunSource src(run);
  w.Tag(meta, src, pad);
  return w.Take();
}

std::vector<std::pair<uint64_t, std::string>> MoveCdxTag(const std::string& bytes, uint64_t from, uint64_t header,
                                                          const std::vector<uint64_t>& to) {
  const size_t hl = static_cast<size_t>(cdx::kHeaderSize), pl = static_cast<size_t>(cdx::kPageSize);
  if (bytes.size() < hl || (bytes.size() - hl) % pl != 0 || (bytes.size() - hl) / pl != to.size())
    throw std::logic_error("CDX tag move: the pages and their places differ in number");
  auto moved = [&](uint32_t at) -> uint32_t {
    if (at == 0xFFFFFFFFu) return at;
    if (at < from + hl || (at - from - hl) % pl != 0 || (at - from - hl) / pl >= to.size())
      throw std::logic_error("CDX tag move: a pointer outside the tag");
    return static_cast<uint32_t>(to[(at - from - hl) / pl]);
  };
  std::vector<std::pair<uint64_t, std::string>> out;
  out.reserve(to.size() + 1);
  std::string h = bytes.substr(0, hl);
  Put32(h, cdx::kOffRoot, moved(U32(h, cdx::kOffRoot)));
  const size_t kl = U16(h, cdx::kOffKeyLen);
  out.push_back({header, std::move(h)});
  for (size_t i = 0; i < to.size(); ++i) {
    std::string p = bytes.substr(hl + i * pl, pl);
    Put32(p, cdx::kOffLeft, moved(U32(p, cdx::kOffLeft)));
    Put32(p, cdx::kOffRight, moved(U32(p, cdx::kOffRight)));
    if (!(U16(p, cdx::kOffAttr) & cdx::kAttrLeaf))
      for (size_t k = 0, n = U16(p, cdx::kOffCount); k < n; ++k) {
        const size_t at = cdx::kInteriorStart + k * (kl + 8) + kl + 4;
        Put32BE(p, at, moved(U32BE(p, at)));
      }
    out.push_back({to[i], std::move(p)});
  }
  return out;
}

bool LooksLikeCdx(const std::string& b) {
  if (b.size() < static_cast<size_t>(cdx::kHeaderSize)) return false;
  uint8_t opt = static_cast<uint8_t>(b[cdx::kOffOptions]);
  return (opt & (cdx::kOptCompact | cdx::kOptCompound)) == (cdx::kOptCompact | cdx::kOptCompound) &&
         U16(b, cdx::kOffKeyLen) == cdx::kDirKeyLen && U32(b, cdx::kOffRoot) % cdx::kPageSize == 0;
}

}  // namespace kv::xbase
