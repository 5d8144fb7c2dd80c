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

#include <initializer_list>
#include <string>
#include <string_view>

namespace kv::ole {

// True when the bytes open with the compound file's signature.
bool IsCompoundFile(std::string_view file);

// The first stream found among the root storage's own children whose name is one of `names` (compared
// without regard to case), into `stream`. False with the reason when the file is damaged, or when it holds
// no such stream (then `why` is empty).
bool ReadCompoundStream(std::string_view file, std::initializer_list<std::string_view> names, std::string& stream,
                        std::string& why);

// Room for `n` bytes in `s`, made at once and not yet written. Room of megabytes (a workbook file, its stream) is
// asked to be backed by huge pages before it is filled, so that filling it costs a page fault every 2 MB
// instead of every 4 KB (each a trap into the kernel, the larger part of reading such a file).
void ReserveLarge(std::string& s, size_t n);

}  // namespace kv::ole
