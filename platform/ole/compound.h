// The compound file that holds an .xls workbook (and other documents of its family): a small file system of
// fixed-size sectors in one file. A 512-byte header gives the sector size, the first sectors of the
// allocation table (FAT, continued through DIFAT sectors), the directory and the mini allocation table;
// each stream is a chain of sectors through the FAT, or, when smaller than the cut-off (4,096 bytes), a
// chain of 64-byte mini sectors inside the root entry's mini stream.
//
// Everything is read against what the file holds: a chain that leaves the file, loops, or is shorter than
// the size its entry declares is damage, and no stream can be larger than the file itself.
//
// Header (little-endian):      0 signature D0 CF 11 E0 A1 B1 1A E1, 26 major version (3 or 4), 28 FFFE,
//                              30 sector shift (9 or 12), 32 mini sector shift (6), 44 FAT sectors,
//                              48 first directory sector, 56 mini stream cut-off, 60 first mini FAT sector,
//                              68 first DIFAT sector, 72 DIFAT sectors, 76 the first 109 FAT sector numbers
// Directory entry (128 bytes): 0 name (UTF-16, 32 units), 64 name bytes with the ending 0, 66 type
//                              (1 storage, 2 stream, 5 root), 68 left, 72 right, 76 child (red-black tree
//                              of the storage's children), 116 first sector, 120 size
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kv::ole {

// True when the bytes open with the compound file's signature.
bool IsCompoundFile(std::string_view file);

// Bytes of a file: `size` of them from `at`.
struct TFileRange {
  uint64_t at, size;
};

// A stream read from its file as it is walked, never whole in memory: a compound file's stream (the first of the
// root storage's own children named one of `names`, compared without regard to case), or any other file whole.
// Room for all of it is set aside as address space only; the bytes a reading asks for (Ready) are read into it
// in pieces, and those it has passed (Pass) are given back. Bytes asked for again are read again.
class TFileStream {
 public:
  TFileStream() = default;
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // False with the reason when the file can not be read or is damaged, or (why empty) when it is a compound file
  // without such a stream.
  bool Open(const std::string& path, std::initializer_list<std::string_view> names, std::string& why);
  bool Compound() const { return compound_; }
  uint64_t FileSize() const { return fileSize_; }
  // The whole stream; only the bytes made ready may be read.
  std::string_view Bytes() const { return {base_, size_}; }
  // Bytes [from, to) made ready (the end cut to the stream's); false when the file can no longer be read.
  bool Ready(size_t from, size_t to) { return (from >= passed_ && to <= filled_) || MakeReady(from, to); }
  // The bytes before `below` are not wanted now: their memory goes back (in steps of a megabyte).
  void Pass(size_t below) {
    if (below >= passed_ + kGiveBack) GiveBack(below);
  }

 private:
  static constexpr size_t kAhead = 256 << 10;     // read ahead of what is asked, in pieces of this size
  static constexpr size_t kGiveBack = 1 << 20;
  void Close();
  bool Fill(size_t from, size_t to);
  bool MakeReady(size_t from, size_t to);
  void GiveBack(size_t below);
  int fd_ = -1;
  bool compound_ = false;
  uint64_t fileSize_ = 0;
  std::vector<TFileRange> ranges_;  // where the stream lies in the file, in its order
  std::vector<uint64_t> starts_;    // where in the stream each range begins
  char* base_ = nullptr;
  size_t size_ = 0, room_ = 0, filled_ = 0, passed_ = 0;  // bytes [passed_, filled_) are ready
};

}  // namespace kv::ole
