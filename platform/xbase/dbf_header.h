// The DBF table header and field descriptors: parsing with every count checked against the file, and
// writing headers other xBase programs read.
//
// Header (32 bytes, integers little-endian):
//   offset size meaning
//    0      1   version byte: 0x03 plain, 0x83 with DBT memo, 0x8B dBASE IV with DBT, 0xF5 FoxPro with FPT,
//               0x30/0x31/0x32 Visual FoxPro (FPT when flag 0x02 at 28), 0x02/0x04/0xFB older dBASE/FoxBASE
//    1      1   year of last update (year - 1900; VFP writes year mod 100; read values >= 100 as 1900+v)
//    2      1   month     3  1  day
//    4      4   record count (deleted records included)
//    8      2   header length = offset of record 1 (always taken from here, never computed)
//   10      2   record length, the deletion flag included; must be 1 + the sum of the field lengths
//   20      4   pair mark "KVPR" (ours; zeros elsewhere) when 24..27 hold the pair id
//   24      4   pair id, u32 LE: the same id sits in the header of the memo file made with the table, so a
//               table and a memo file from two different pairs (a replacement cut short between its two
//               renames) are told apart at open. Bytes 16..27 are dBASE IV's reserved multi-user area.
//   28      1   table flags: 0x01 structural CDX, 0x02 memo (VFP)
//   29      1   code page mark (we write 0: "unknown, bytes are left alone"; the data are CP949)
// Field descriptor (32 bytes each from offset 32, ended by 0x0D at the start of a slot):
//    0     11   name, ASCII, NUL padded          11  1  type letter
//   12      4   VFP: offset inside the record     16  1  length (low byte for C)
//   17      1   decimals; for C the high byte of the length (Clipper's long character fields: 2C 01 = 300)
//   18      1   VFP flags: 0x01 system, 0x02 nullable, 0x04 binary
// After the terminator: one 0x00 in dBASE III/FoxPro 2 tables (header = 32 + 32n + 2), or a 263-byte
// backlink in VFP tables (header = 32 + 32n + 264).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv::xbase {

namespace dbfhdr {
inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kDescSize = 32;
inline constexpr size_t kOffVersion = 0, kOffYear = 1, kOffMonth = 2, kOffDay = 3, kOffRecCount = 4,
                        kOffHeaderLen = 8, kOffRecordLen = 10, kOffTableFlags = 28, kOffCodePage = 29;
inline constexpr size_t kOffPairMark = 20, kOffPairId = 24;
inline constexpr char kPairMark[4] = {'K', 'V', 'P', 'R'};
inline constexpr size_t kDescName = 0, kDescNameLen = 11, kDescType = 11, kDescOffset = 12, kDescLen = 16,
                        kDescDec = 17, kDescFlags = 18;
inline constexpr uint8_t kTerminator = 0x0D;
inline constexpr uint8_t kEofMarker = 0x1A;
inline constexpr uint8_t kLiveFlag = ' ', kDeletedFlag = '*';
inline constexpr size_t kVfpBacklink = 263;
inline constexpr uint8_t kFlagStructuralCdx = 0x01, kFlagVfpMemo = 0x02;
}  // namespace dbfhdr

enum class MemoKind { None, Dbt, Fpt };

// The pair id at p (a mark and a u32 LE id, 8 bytes): 0 when the mark is absent.
uint32_t ReadPairId(const uint8_t* p);
// Writes the mark and id at p (8 bytes).
void PutPairId(uint8_t* p, uint32_t id);
// A fresh pair id, never 0, different for every table made (process, time and a counter mixed).
uint32_t NewPairId();

struct TFieldDesc {
  std::string name;     // upper case as stored, without padding
  char type = 'C';      // C N F D L M, and the VFP types I B Y T V Q G P 0
  uint32_t len = 0;     // bytes in the record
  uint8_t dec = 0;      // decimals (N, F, B, Y)
  uint32_t offset = 0;  // offset inside the record (the deletion flag is 0)
  uint8_t flags = 0;    // VFP field flags
  int nullBit = -1;     // VFP: bit in _NullFlags set when this field is NULL
  int varBit = -1;      // VFP: bit in _NullFlags set when this V/Q value is short
  bool IsMemo() const { return type == 'M' || type == 'G' || type == 'P'; }
  bool IsSystem() const { return (flags & 0x01) != 0; }
};

struct TDbfHeader {
  uint8_t version = 0x03;
  int year = 0, month = 0, day = 0;  // last update
  uint32_t recCount = 0;
  uint16_t headerLen = 0;
  uint16_t recordLen = 0;
  uint8_t tableFlags = 0;
  uint8_t codePage = 0;
  std::vector<TFieldDesc> fields;
  int nullFlagsField = -1;  // index of the VFP _NullFlags field, -1 when none

  bool IsVfp() const { return version == 0x30 || version == 0x31 || version == 0x32; }
  MemoKind Memo() const;
};

// The version bytes a table may start with (IS_DBF accepts a narrower set).
bool IsKnownDbfVersion(uint8_t b);

// Parses the header of a table whose file is fileSize bytes long (bytes holds at least the header region;
// pass what was read). Every disagreement throws a corruption error naming the file and the byte offset.
// A record count behind the file length (an interrupted append) is raised to what the file holds whole.
TDbfHeader ParseDbfHeader(const uint8_t* bytes, size_t n, uint64_t fileSize, const std::string& fileName);
// Bytes 8..9 of a header: how much to read before ParseDbfHeader (throws when fewer than 32 bytes).
uint16_t PeekHeaderLength(const uint8_t* bytes, size_t n, const std::string& fileName);
// The number of whole records a file of fileSize bytes holds after its header.
uint32_t RecordsInFile(const TDbfHeader& h, uint64_t fileSize);

// Builds the header for a new table (dBASE III/FoxPro 2 layout). Field offsets are computed here.
std::vector<uint8_t> BuildDbfHeader(TDbfHeader& h);
// Writes count and today's date into the first 8 bytes of an existing header buffer.
void StampHeader(uint8_t* first8, uint8_t version, uint32_t recCount);

}  // namespace kv::xbase
