#include "platform/ole/compound.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/mman.h>

namespace kv::ole {
namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kLastSector = 0xFFFFFFF9;  // numbers above it are markers, not sectors
constexpr size_t kHeaderEntries = 109;        // FAT sector numbers in the header
constexpr size_t kEntryBytes = 128;
constexpr uint64_t kMiniCutoff = 4096;
constexpr unsigned kMiniShift = 6;

uint16_t U16(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
uint32_t U32(const char* p) { return U16(p) | (static_cast<uint32_t>(U16(p + 2)) << 16); }

class TCompound {
 public:
  explicit TCompound(std::string_view file) : f_(file) {}

  bool Open(std::string& why);
  bool Find(std::initializer_list<std::string_view> names, std::string& stream, std::string& why);

 private:
  // Sectors that begin inside the file; the last may be cut short (its missing bytes read as zeros).
  size_t Sectors() const { return f_.size() > sector_ ? (f_.size() - 1) / sector_ : 0; }
  void AppendSector(uint32_t n, std::string& out) const {
    const size_t at = (static_cast<size_t>(n) + 1) * sector_;
    const size_t have = std::min(sector_, f_.size() - at);
    out.append(f_.data() + at, have);
    out.append(sector_ - have, '\0');
  }
  // The chain from `first` through the FAT; `size` bytes of it (all of it when size is SIZE_MAX).
  bool Chain(uint32_t first, uint64_t size, std::string& out, std::string& why) const;
  bool MiniChain(uint32_t first, uint64_t size, std::string& out, std::string& why) const;
  static bool Damaged(std::string& why, const char* what) {
    why = std::string("the workbook is damaged (") + what + ")";
    return false;
  }

  std::string_view f_;
  size_t sector_ = 512;
  bool wide_ = false;  // version 4: sizes of 64 bits
  std::vector<uint32_t> fat_, miniFat_;
  std::string dir_, mini_;
};

bool TCompound::Chain(uint32_t first, uint64_t size, std::string& out, std::string& why) const {
  out.clear();
  // Laid out in one piece (a stream is megabytes), no more than the file holds whatever its size is said to be.
  // The room holds the last sector whole too: it is appended whole before the stream is cut to its size, and a
  // room one sector short would be moved to one twice as large for it.
  if (size != SIZE_MAX) ReserveLarge(out, static_cast<size_t>(std::min<uint64_t>(size, f_.size())) + sector_);
  const size_t sectors = Sectors();
  size_t steps = 0;
  for (uint32_t s = first; s != kEndOfChain && out.size() < size;) {
    if (s > kLastSector || s >= sectors || s >= fat_.size())
      return Damaged(why, "a chain of its sectors leaves the file");
    if (++steps > sectors) return Damaged(why, "a chain of its sectors runs in a loop");
    AppendSector(s, out);
    s = fat_[s];
  }
  if (size == SIZE_MAX) return true;
  if (out.size() < size) return Damaged(why, "a stream is shorter than its entry says");
  out.resize(static_cast<size_t>(size));
  return true;
}

bool TCompound::MiniChain(uint32_t first, uint64_t size, std::string& out, std::string& why) const {
  out.clear();
  const size_t mini = size_t{1} << kMiniShift, sectors = mini_.size() / mini;
  size_t steps = 0;
  for (uint32_t s = first; s != kEndOfChain && out.size() < size;) {
    if (s >= sectors || s >= miniFat_.size()) return Damaged(why, "a chain of its mini sectors leaves the mini stream");
    if (++steps > sectors) return Damaged(why, "a chain of its mini sectors runs in a loop");
    out.append(mini_, static_cast<size_t>(s) * mini, mini);
    s = miniFat_[s];
  }
  if (out.size() < size) return Damaged(why, "a stream is shorter than its entry says");
  out.resize(static_cast<size_t>(size));
  return true;
}

bool TCompound::Open(std::string& why) {
  if (!IsCompoundFile(f_) || f_.size() < 512) {
    why = "the file is not a workbook";
    return false;
  }
  const char* h = f_.data();
  const uint16_t major = U16(h + 26), shift = U16(h + 30);
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)) || U16(h + 28) != 0xFFFE || U16(h + 32) != kMiniShift)
    return Damaged(why, "its header is not one of a compound file");
  sector_ = size_t{1} << shift;
  wide_ = major == 4;
  if (f_.size() < sector_) return Damaged(why, "the file ends inside its header");
  // The FAT's sectors: the header's 109, then the DIFAT chain's (each sector's last entry names the next).
  std::vector<uint32_t> fatSectors;
  for (size_t i = 0; i < kHeaderEntries; ++i) fatSectors.push_back(U32(h + 76 + 4 * i));
  const size_t sectors = Sectors(), perSector = sector_ / 4;
  size_t steps = 0;
  for (uint32_t d = U32(h + 68); d <= kLastSector;) {
    if (d >= sectors) return Damaged(why, "a chain of its sectors leaves the file");
    if (++steps > sectors) return Damaged(why, "a chain of its sectors runs in a loop");
    std::string s;
    AppendSector(d, s);
    for (size_t i = 0; i + 1 < perSector; ++i) fatSectors.push_back(U32(s.data() + 4 * i));
    d = U32(s.data() + 4 * (perSector - 1));
  }
  // A FAT has no more sectors than the file, whatever the header and the DIFAT list (a sector named many
  // times would otherwise be read as many times).
  const size_t fatCount = std::min({static_cast<size_t>(U32(h + 44)), fatSectors.size(), sectors});
  for (size_t i = 0; i < fatCount; ++i) {
    const uint32_t s = fatSectors[i];
    if (s > kLastSector) break;
    if (s >= sectors) return Damaged(why, "its allocation table lies outside the file");
    std::string bytes;
    AppendSector(s, bytes);
    for (size_t j = 0; j < perSector; ++j) fat_.push_back(U32(bytes.data() + 4 * j));
  }
  if (!Chain(U32(h + 48), SIZE_MAX, dir_, why)) return false;
  if (dir_.size() < kEntryBytes || dir_[66] != 5) return Damaged(why, "it has no root entry");
  std::string miniFatBytes;
  if (U32(h + 60) <= kLastSector && !Chain(U32(h + 60), SIZE_MAX, miniFatBytes, why)) return false;
  for (size_t j = 0; j + 4 <= miniFatBytes.size(); j += 4) miniFat_.push_back(U32(miniFatBytes.data() + j));
  // The root entry's stream is the mini stream, which holds the small streams.
  const uint64_t miniSize = wide_ ? U32(dir_.data() + 120) | (static_cast<uint64_t>(U32(dir_.data() + 124)) << 32)
                                  : U32(dir_.data() + 120);
  if (miniSize > f_.size()) return Damaged(why, "a stream is larger than the file");
  if (miniSize > 0 && !Chain(U32(dir_.data() + 116), miniSize, mini_, why)) return false;
  return true;
}

bool TCompound::Find(std::initializer_list<std::string_view> names, std::string& stream, std::string& why) {
  // The root's children: a tree through left, right and child links, each entry visited at most once.
  const size_t entries = dir_.size() / kEntryBytes;
  std::vector<bool> seen(entries);
  std::vector<uint32_t> todo{U32(dir_.data() + 76)};
  size_t best = names.size(), bestEntry = 0;
  while (!todo.empty()) {
    const uint32_t e = todo.back();
    todo.pop_back();
    if (e >= entries || seen[e]) continue;
    seen[e] = true;
    const char* d = dir_.data() + e * kEntryBytes;
    todo.push_back(U32(d + 68));
    todo.push_back(U32(d + 72));
    if (d[66] != 2) continue;
    const size_t units = std::min<size_t>(U16(d + 64), 64) / 2;
    std::string name;  // ASCII names only: any other unit makes the name match none
    for (size_t i = 0; i + 1 < units; ++i) {
      const uint16_t u = U16(d + 2 * i);
      name.push_back(u < 0x80 ? static_cast<char>(std::tolower(u)) : '\x7F');
    }
    size_t rank = 0;
    for (std::string_view n : names) {
      if (rank < best && n.size() == name.size() &&
          std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return std::tolower(a) == b; }))
        best = rank, bestEntry = e;
      ++rank;
    }
  }
  if (best == names.size()) {
    why.clear();
    return false;
  }
  const char* d = dir_.data() + bestEntry * kEntryBytes;
  const uint64_t size = wide_ ? U32(d + 120) | (static_cast<uint64_t>(U32(d + 124)) << 32) : U32(d + 120);
  if (size > f_.size()) return Damaged(why, "a stream is larger than the file");
  return size < kMiniCutoff ? MiniChain(U32(d + 116), size, stream, why) : Chain(U32(d + 116), size, stream, why);
}

}  // namespace

void ReserveLarge(std::string& s, size_t n) {
  s.reserve(n);
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (n < 2 * kHuge) return;
  // Only the whole huge pages inside the room: the advice never reaches memory the room does not own.
  const uintptr_t at = reinterpret_cast<uintptr_t>(s.data());
  const uintptr_t lo = (at + kHuge - 1) & ~(kHuge - 1), hi = (at + n) & ~(kHuge - 1);
  if (hi > lo) ::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
}

bool IsCompoundFile(std::string_view file) {
  static const char kSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
  return file.size() >= 8 && std::memcmp(file.data(), kSignature, 8) == 0;
}

bool ReadCompoundStream(std::string_view file, std::initializer_list<std::string_view> names, std::string& stream,
                        std::string& why) {
  TCompound c(file);
  return c.Open(why) && c.Find(names, stream, why);
}

}  // namespace kv::ole
