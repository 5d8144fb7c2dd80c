// Memo files beside a table: DBT (dBASE III, the NTX family) and FPT (FoxPro, the CDX family).
//
// DBT: 512-byte blocks; block 0 is the header.
//   offset size meaning
//    0      4   next free block (append point), u32 LE
//    4      4   block size (this family writes 512), u32 LE; dBASE IV (0x8B tables) keeps its size at 20, u16 LE
//   16      1   version (0x03 in some writers, 0 here)
//   Memo text: raw bytes ended by 0x1A 0x1A; no length, so a reader stops at the first 0x1A and a text
//   holding 0x1A cannot be stored. Some writers leave no 0x1A and pad the memo's last block with NULs
//   instead, and a memo of theirs that fills its blocks exactly has neither: the memo then ends at the
//   NULs that close its block, or where a record's memo starts (see SetStartTest). A NUL with text after
//   it in the same block is the memo's own byte. Example, 512-byte blocks:
//     block 1  "Seoul" 00 x 507          -> "Seoul"
//     block 2  512 bytes of text         -> 512 bytes, when a record's memo starts at block 3
//     block 3  "Busan" 1A 1A ...         -> "Busan"
//   dBASE IV blocks instead open with FF FF 08 00 and a u32 LE length that counts those 8 bytes.
// FPT: blocks of block_size bytes (64 by default); every integer is big-endian.
//   offset size meaning
//    0      4   next free block, u32 BE
//    6      2   block size, u16 BE (some writers store it as u32 BE at 4..7)
//   Memo block: offset 0 u32 BE type (1 text, 0 picture/binary, 2 object), 4 u32 BE data length, 8 data.
//   A memo takes ceil((8 + len) / block_size) consecutive blocks; the length is the only delimiter, so FPT
//   memos are binary-safe.
// Both kinds: offset 504, 8 bytes: the pair mark "KVPR" and the u32 LE pair id of the table made with the
// memo file (see dbf_header.h); zeros in files of other writers. Past the header fields every reader uses,
// and kept by ZAP.
// Worked example (FPT, 64-byte blocks): block 154 at byte 0x2680 holds 00 00 00 01 | 00 00 00 20 | 32 bytes.
//
// Writers here append every new or changed memo at the next free block under an exclusive lock on
// byte 0 (what the classic drivers lock); a memo is never rewritten in place, since its record points at
// it until the record itself is written. Blocks freed by other writers' free lists are never reused.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/xbase/dbf_file.h"
#include "platform/xbase/dbf_header.h"

namespace kv::xbase {

namespace memohdr {
inline constexpr uint32_t kDbtBlock = 512;
inline constexpr uint32_t kFptDefaultBlock = 64;
inline constexpr uint32_t kFptHeaderSize = 512;
inline constexpr size_t kOffNextFree = 0;
inline constexpr size_t kDbtOffBlockSize = 4, kDbtOffVersion = 16, kDbt4OffBlockSize = 20;
inline constexpr size_t kFptOffBlockSize = 6;
inline constexpr size_t kFptBlockType = 0, kFptBlockLen = 4, kFptBlockData = 8;
inline constexpr uint32_t kFptTypeText = 1;
inline constexpr uint8_t kDbtEnd = 0x1A;
inline constexpr size_t kOffPairStamp = 504;
// The largest memo we read: more is taken as damage rather than an allocation request.
inline constexpr uint32_t kMaxMemo = 256u * 1024 * 1024;
}  // namespace memohdr

class TMemoFile {
 public:
  virtual ~TMemoFile() = default;
  // The memo starting at block (0 = none gives ""). A pointer past the end is a corruption error.
  virtual std::string Read(uint32_t block) = 0;
  // Stores text and returns its block (0 for an empty text); oldBlock is the memo it replaces.
  virtual uint32_t Write(uint32_t oldBlock, std::string_view text) = 0;
  virtual MemoKind Kind() const = 0;
  const std::string& Path() const { return file_.Path(); }
  uint64_t FileSize() const { return file_.Size(); }
  // Empties the memo file (ZAP); the pair id stays.
  virtual void Reset() = 0;
  // Whether a record's memo starts at a block: a dBASE III memo that fills its blocks to the end with
  // neither 0x1A nor NUL padding reads on into the next block only when no memo starts there. The table
  // answers from its records; without an answer a memo reads on.
  void SetStartTest(std::function<bool(uint32_t block)> test) { startTest_ = std::move(test); }
  // The pair id in the header (0 = none), and writing it.
  uint32_t PairId();
  void SetPairId(uint32_t id);

  // Opens the memo file of the given kind; dbase4 selects the dBASE IV block layout for DBT.
  static std::unique_ptr<TMemoFile> Open(const std::string& path, MemoKind kind, bool readOnly, bool dbase4);
  // Creates an empty memo file under a name that must not exist yet (tables are made under a scratch
  // name and renamed into place).
  static std::unique_ptr<TMemoFile> Create(const std::string& path, MemoKind kind);

 protected:
  TRawFile file_;
  std::function<bool(uint32_t)> startTest_;
};

// Extension of a memo file: ".DBT" or ".FPT".
const char* MemoExtension(MemoKind kind);

}  // namespace kv::xbase
