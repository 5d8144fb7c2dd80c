// The compound file reader (see compound.h): the header, the allocation tables and the directory read from the
// file as they are wanted and checked against its size; a stream found by name and laid out as the ranges of the
// file its sectors make, then reserved as address space alone and filled a piece at a time as the .xls reader
// walks it, the pieces it has passed given back (TFileStream).
#include "platform/ole/compound.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older C libraries do not name it
#endif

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

size_t PageSize() {
  static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

class TCompound {
 public:
  // The file open as `fd`, of `size` bytes: its header, tables and directory are read from it as they are wanted.
  TCompound(int fd, uint64_t size) : fd_(fd), size_(size) {}

  bool Open(std::string& why);
  // The first of `names` among the root's streams: its size, and where it lies in the file (a small one laid out
  // into `small` from the mini stream); false with why empty when there is none.
  bool Locate(std::initializer_list<std::string_view> names, std::vector<TFileRange>& ranges, uint64_t& size,
              std::string& small, std::string& why);

 private:
  // Sectors that begin inside the file; the last may be cut short (its missing bytes read as zeros).
  size_t Sectors() const { return size_ > sector_ ? static_cast<size_t>((size_ - 1) / sector_) : 0; }
  void AppendSector(uint32_t n, std::string& out) const {
    const size_t at = (static_cast<size_t>(n) + 1) * sector_;
    const size_t have = static_cast<size_t>(std::min<uint64_t>(sector_, size_ - at)), from = out.size();
    out.append(sector_, '\0');
    ReadAt(at, out.data() + from, have);
  }
  // The sectors of the chain from `first` through the FAT that hold `size` bytes (all of it when size is
  // SIZE_MAX); damage when the chain leaves the file, loops, or ends short of `size`.
  bool ChainSectors(uint32_t first, uint64_t size, std::vector<uint32_t>& chain, std::string& why) const;
  // Those sectors' bytes, `size` of them.
  bool Chain(uint32_t first, uint64_t size, std::string& out, std::string& why) const;
  bool MiniChain(uint32_t first, uint64_t size, std::string& out, std::string& why) const;
  static bool Damaged(std::string& why, const char* what) {
    why = std::string("the workbook is damaged (") + what + ")";
    return false;
  }

  // Bytes of the file; what it no longer holds (cut since it was opened) reads as zeros, and the stream's own
  // reading then finds the file short.
  void ReadAt(uint64_t at, char* to, size_t n) const {
    for (size_t done = 0; done < n;) {
      const ssize_t got = ::pread(fd_, to + done, n - done, static_cast<off_t>(at + done));
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
  }
  int fd_;
  uint64_t size_;
  size_t sector_ = 512;
  bool wide_ = false;  // version 4: sizes of 64 bits
  std::vector<uint32_t> fat_, miniFat_;
  std::string dir_, mini_;
};

bool TCompound::ChainSectors(uint32_t first, uint64_t size, std::vector<uint32_t>& chain, std::string& why) const {
  chain.clear();
  const size_t sectors = Sectors();
  size_t steps = 0;
  for (uint32_t s = first; s != kEndOfChain && (size == SIZE_MAX || chain.size() * sector_ < size);) {
    if (s > kLastSector || s >= sectors || s >= fat_.size())
      return Damaged(why, "a chain of its sectors leaves the file");
    if (++steps > sectors) return Damaged(why, "a chain of its sectors runs in a loop");
    chain.push_back(s);
    s = fat_[s];
  }
  if (size != SIZE_MAX && chain.size() * sector_ < size) return Damaged(why, "a stream is shorter than its entry says");
  return true;
}

bool TCompound::Chain(uint32_t first, uint64_t size, std::string& out, std::string& why) const {
  out.clear();
  std::vector<uint32_t> chain;
  if (!ChainSectors(first, size, chain, why)) return false;
  for (uint32_t s : chain) AppendSector(s, out);
  if (size != SIZE_MAX) out.resize(static_cast<size_t>(size));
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
  std::string header(512, '\0');
  if (size_ >= 512) ReadAt(0, header.data(), 512);
  if (!IsCompoundFile(header) || size_ < 512) {
    why = "the file is not a workbook";
    return false;
  }
  const char* h = header.data();
  const uint16_t major = U16(h + 26), shift = U16(h + 30);
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)) || U16(h + 28) != 0xFFFE || U16(h + 32) != kMiniShift)
    return Damaged(why, "its header is not one of a compound file");
  sector_ = size_t{1} << shift;
  wide_ = major == 4;
  if (size_ < sector_) return Damaged(why, "the file ends inside its header");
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
  if (miniSize > size_) return Damaged(why, "a stream is larger than the file");
  if (miniSize > 0 && !Chain(U32(dir_.data() + 116), miniSize, mini_, why)) return false;
  return true;
}

bool TCompound::Locate(std::initializer_list<std::string_view> names, std::vector<TFileRange>& ranges, uint64_t& size,
                       std::string& small, std::string& why) {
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
  size = wide_ ? U32(d + 120) | (static_cast<uint64_t>(U32(d + 124)) << 32) : U32(d + 120);
  if (size > size_) return Damaged(why, "a stream is larger than the file");
  ranges.clear();
  if (size < kMiniCutoff) return MiniChain(U32(d + 116), size, small, why);
  std::vector<uint32_t> chain;
  if (!ChainSectors(U32(d + 116), size, chain, why)) return false;
  // Sectors that follow each other in the file joined into one range.
  for (uint32_t s : chain) {
    const uint64_t at = (static_cast<uint64_t>(s) + 1) * sector_;
    if (!ranges.empty() && ranges.back().at + ranges.back().size == at) ranges.back().size += sector_;
    else ranges.push_back({at, sector_});
  }
  return true;
}

}  // namespace

bool IsCompoundFile(std::string_view file) {
  static const char kSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
  return file.size() >= 8 && std::memcmp(file.data(), kSignature, 8) == 0;
}

TFileStream::~TFileStream() { Close(); }

void TFileStream::Close() {
  if (base_) ::munmap(base_, room_);
  if (fd_ >= 0) ::close(fd_);
  base_ = nullptr, fd_ = -1, size_ = room_ = filled_ = passed_ = 0;
  ranges_.clear(), starts_.clear();
}

bool TFileStream::Open(const std::string& path, std::initializer_list<std::string_view> names, std::string& why) {
  Close();
  compound_ = false;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size <= 0) {
    why = "the file is not a workbook";
    return false;
  }
  fileSize_ = static_cast<uint64_t>(st.st_size);
  char head[8] = {};
  if (::pread(fd_, head, sizeof head, 0) < 4) {
    why = "the file is not a workbook";
    return false;
  }
  std::string small;
  if (!IsCompoundFile(std::string_view(head, sizeof head))) {
    size_ = fileSize_;
    ranges_.push_back({0, fileSize_});
  } else {
    // Its header, allocation tables and directory, and from them the stream's place in the file.
    TCompound c(fd_, fileSize_);
    if (!c.Open(why) || !c.Locate(names, ranges_, size_, small, why)) return false;
    compound_ = true;
  }
  uint64_t at = 0;
  for (const TFileRange& r : ranges_) starts_.push_back(at), at += r.size;
  // Room for the whole stream, only its address space until bytes are read into it.
  room_ = (size_ + PageSize() - 1) / PageSize() * PageSize();
  if (room_ > 0) {
    void* room = ::mmap(nullptr, room_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) {
      room_ = 0;
      why = "there is not enough memory to read the workbook";
      return false;
    }
    base_ = static_cast<char*>(room);
  }
  if (!small.empty()) std::memcpy(base_, small.data(), small.size()), filled_ = size_;
  return true;
}

bool TFileStream::Fill(size_t from, size_t to) {
  // The range holding `from`, then on through the ranges; bytes past the file's end (a last sector cut short) are
  // zeros.
  size_t i = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), from) - starts_.begin()) - 1;
  while (from < to && i < ranges_.size()) {
    const uint64_t into = from - starts_[i];
    const size_t n = static_cast<size_t>(std::min<uint64_t>(to - from, ranges_[i].size - into));
    const uint64_t at = ranges_[i].at + into;
    const size_t inFile = at >= fileSize_ ? 0 : static_cast<size_t>(std::min<uint64_t>(n, fileSize_ - at));
    for (size_t done = 0; done < inFile;) {
      const ssize_t got = ::pread(fd_, base_ + from + done, inFile - done, static_cast<off_t>(at + done));
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    std::memset(base_ + from + inFile, 0, n - inFile);
    from += n, ++i;
  }
  return from >= to;
}

bool TFileStream::MakeReady(size_t from, size_t to) {
  to = std::min(to, size_);
  if (from >= to) return true;
  const size_t page = PageSize();
  if (from < passed_) {
    // Asked again after it was given back: read again from the page it begins in.
    const size_t again = from / page * page;
    if (!Fill(again, passed_)) return false;
    passed_ = again;
  }
  if (to > filled_) {
    const size_t end = std::min(size_, std::max(to, filled_ + kAhead));
    // The piece's pages made in one call before it is read into them, not by a fault at each (a trap into the
    // kernel, dear where the system runs virtualised); where the call is not known, the faults make them.
    const size_t first = filled_ / page * page, last = (end + page - 1) / page * page;
    if (last > first) ::madvise(base_ + first, last - first, MADV_POPULATE_WRITE);
    if (!Fill(filled_, end)) return false;
    filled_ = end;
  }
  return true;
}

void TFileStream::GiveBack(size_t below) {
  const size_t upTo = std::min(below, filled_) / PageSize() * PageSize();
  if (upTo < passed_ + kGiveBack) return;
  ::madvise(base_ + passed_, upTo - passed_, MADV_DONTNEED);
  passed_ = upTo;
}

}  // namespace kv::ole
