// What an index file holds once its pages are decoded: the order's description and its entries in
// stored order. The whole-file readers produce these (to check a file another program wrote); the
// bulk writers lay entries out from runs, flat arrays sorted once, without a copy per entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::xbase {

struct TIndexEntry {
  std::string key;  // exactly the order's key size
  uint32_t recno = 0;
};

// One order: an NTX file or one CDX tag.
struct TOrderImage {
  std::string tagName;  // upper case
  std::string keyExpr;
  std::string forExpr;  // "" = no FOR condition
  int keySize = 0;
  int keyDec = 0;       // NTX numeric keys
  bool unique = false;
  bool descend = false;
  // NTX: in walk order (a descending NTX stores its tree descending). CDX: ascending stored order.
  std::vector<TIndexEntry> entries;
};

// Keys laid out by the bulk writers, without copying them: `Size()` entries in stored order.
struct TEntryRun {
  virtual ~TEntryRun() = default;
  virtual size_t Size() const = 0;
  virtual std::string_view Key(size_t i) const = 0;
  virtual uint32_t Recno(size_t i) const = 0;
};

// A flat run: every key of one length in one buffer, and beside each an entry with its place there and its
// record number, in the order they were added until Sort puts the entries in stored order. The keys stay
// where they were added; the writers read them through the entries.
class TFlatRun final : public TEntryRun {
 public:
  explicit TFlatRun(int keyLen) : keyLen_(static_cast<size_t>(keyLen)) {}
  void Reserve(size_t n) {
    keys_.reserve(n * keyLen_);
    items_.reserve(n);
  }
  void Add(std::string_view key, uint32_t recno) {
    items_.push_back({0, static_cast<uint32_t>(items_.size()), recno});
    keys_.append(key.data(), keyLen_);
  }
  // Sorts by key (descending with `descend`), equal keys by record number (or, with `tieByAdd`, in
  // the order they were added); `unique` keeps the first record of each key.
  void Sort(bool descend, bool unique, bool tieByAdd = false);
  size_t Size() const override { return items_.size(); }
  size_t Added() const { return items_.size(); }
  std::string_view Key(size_t i) const override { return {keys_.data() + static_cast<size_t>(items_[i].at) * keyLen_, keyLen_}; }
  uint32_t Recno(size_t i) const override { return items_[i].recno; }
  // Bytes a key of this length takes in a run.
  static size_t BytesPerKey(size_t keyLen) { return keyLen + sizeof(TItem); }

 private:
  // An entry: the key's first eight bytes as one number (set by Sort, so that most comparisons never
  // leave the entries), its place among the keys added and its record number.
  struct TItem {
    uint64_t head;
    uint32_t at;
    uint32_t recno;
  };
  size_t keyLen_;
  std::string keys_;
  std::vector<TItem> items_;
};

// A run over decoded entries (tests, the image writers).
class TVectorRun final : public TEntryRun {
 public:
  explicit TVectorRun(const std::vector<TIndexEntry>& e) : e_(e) {}
  size_t Size() const override { return e_.size(); }
  std::string_view Key(size_t i) const override { return e_[i].key; }
  uint32_t Recno(size_t i) const override { return e_[i].recno; }

 private:
  const std::vector<TIndexEntry>& e_;
};

// Entries handed one at a time in stored order: the bulk writers read them front to back, so that an
// order laid out again from another order's pages never holds its entries whole in memory.
struct TEntrySource {
  virtual ~TEntrySource() = default;
  // The next entry; the key stays good until the next call. False at the end.
  virtual bool Next(std::string_view& key, uint32_t& recno) = 0;
  // About how many entries it holds, 0 when unknown (room a writer keeping its pages whole makes at once).
  virtual size_t SizeHint() const { return 0; }
};

// A run handed front to back.
class TRunSource final : public TEntrySource {
 public:
  explicit TRunSource(const TEntryRun& run) : run_(run) {}
  bool Next(std::string_view& key, uint32_t& recno) override {
    if (at_ >= run_.Size()) return false;
    key = run_.Key(at_);
    recno = run_.Recno(at_++);
    return true;
  }
  size_t SizeHint() const override { return run_.Size(); }

 private:
  const TEntryRun& run_;
  size_t at_ = 0;
};

// Little- and big-endian integers inside page buffers (callers check the bounds first).
namespace idxbytes {
inline uint32_t U16(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
inline uint32_t U32(const std::string& b, size_t at) {
  return U16(b, at) | U16(b, at + 2) << 16;
}
inline uint32_t U32BE(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8 | static_cast<uint8_t>(b[at + 3]);
}
inline void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
inline void Put32BE(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}
// A NUL-terminated text of at most `max` bytes.
inline std::string CText(const std::string& b, size_t at, size_t max) {
  std::string s = b.substr(at, max);
  size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
  return s;
}
}  // namespace idxbytes

}  // namespace kv::xbase
