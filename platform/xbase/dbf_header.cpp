// Parsing and building DBF headers; every count is checked against the file before anything trusts it.
#include "platform/xbase/dbf_header.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>

#include "platform/xbase/dbf_error.h"

namespace kv::xbase {

using namespace dbfhdr;

namespace {
// Headers store every integer little-endian, so bytes are put together low byte first whatever the
// host order: the bytes 08 01 read as 0x0108, which is 264.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t HeaderLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
// The writers mirror the readers, low byte first: 264 is written as 08 01.
void HeaderPut16(uint8_t* p, uint16_t v) { p[0] = v & 0xFF; p[1] = v >> 8; }
void HeaderPut32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// strchr also finds the string's terminating NUL, so a type byte of 0 would count as known without
// the t != 0 test.
bool KnownType(char t) { return std::strchr("CNFDLMIBYTVQGP0", t) != nullptr && t != 0; }

// Types whose decoders read a fixed number of bytes: any other length is damage.
int FixedLength(char t, bool vfp) {
  // Answers 0 for the types whose length is free (C, N, F, V, Q, 0). Memo-like fields hold a
  // 4-byte binary block number in VFP tables and 10 ASCII digits in the others.
  switch (t) {
    case 'D': return 8;
    case 'L': return 1;
    case 'I': return 4;
    case 'B': case 'Y': case 'T': return 8;
    case 'M': case 'G': case 'P': return vfp ? 4 : 10;
    default: return 0;
  }
}
}  // namespace

// The version byte decides first. VFP versions need the table flag or a memo field to have a memo
// file, and any other version with a memo field is given a DBT.
MemoKind TDbfHeader::Memo() const {
  switch (version) {
    case 0x83: case 0x8B: case 0xCB: return MemoKind::Dbt;
    case 0xF5: return MemoKind::Fpt;
    case 0x30: case 0x31: case 0x32:
      if (tableFlags & kFlagVfpMemo) return MemoKind::Fpt;
      for (const auto& f : fields) if (f.IsMemo()) return MemoKind::Fpt;
      return MemoKind::None;
    default:
      // Some writers leave the memo bit out of the version byte: a memo field still needs its file.
      for (const auto& f : fields) if (f.IsMemo()) return MemoKind::Dbt;
      return MemoKind::None;
  }
}

bool IsKnownDbfVersion(uint8_t b) {
  switch (b) {
    case 0x02: case 0x03: case 0x04: case 0x43: case 0x63: case 0x83: case 0x8B: case 0xCB: case 0xF5: case 0xFB:
    case 0x30: case 0x31: case 0x32:
      return true;
    default:
      return false;
  }
}

// Checks only that 32 bytes are there, so the caller can learn how many bytes to read before
// ParseDbfHeader checks the rest.
uint16_t PeekHeaderLength(const uint8_t* bytes, size_t n, const std::string& fileName) {
  if (n < kHeaderSize) ThrowCorrupt(fileName, n, "file is shorter than a table header");
  return Le16(bytes + kOffHeaderLen);
}

// Floor division drops a partial last record and the end-of-file byte. With header 98, record 21
// and a file of 98 + 3*21 + 1 = 162 bytes, 64 / 21 gives 3. A zero record length answers 0 and so
// never divides by zero; larger counts are clamped to the u32 maximum.
uint32_t RecordsInFile(const TDbfHeader& h, uint64_t fileSize) {
  if (fileSize <= h.headerLen || h.recordLen == 0) return 0;
  uint64_t n = (fileSize - h.headerLen) / h.recordLen;
  return n > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
}

TDbfHeader ParseDbfHeader(const uint8_t* b, size_t n, uint64_t fileSize, const std::string& file) {
  if (n < kHeaderSize || fileSize < kHeaderSize) ThrowCorrupt(file, 0, "file is shorter than a table header");
  TDbfHeader h;
  h.version = b[kOffVersion];
  if (!IsKnownDbfVersion(h.version)) ThrowCorrupt(file, kOffVersion, "unknown table version byte");
  // A VFP year byte below 100 is read as 2000 plus the byte; every other year byte is 1900 plus
  // the byte.
  h.year = b[kOffYear] + (h.IsVfp() && b[kOffYear] < 100 ? 2000 : 1900);
  h.month = b[kOffMonth];
  h.day = b[kOffDay];
  h.recCount = HeaderLe32(b + kOffRecCount);
  h.headerLen = Le16(b + kOffHeaderLen);
  h.recordLen = Le16(b + kOffRecordLen);
  h.tableFlags = b[kOffTableFlags];
  h.codePage = b[kOffCodePage];
  // These checks come before the descriptor loop because that loop indexes b up to headerLen. The
  // header must hold 32 bytes plus a terminator, and it must lie inside both the file and the
  // bytes read.
  if (h.headerLen < kHeaderSize + 1) ThrowCorrupt(file, kOffHeaderLen, "header length too small");
  if (h.headerLen > fileSize) ThrowCorrupt(file, kOffHeaderLen, "header length beyond the end of the file");
  if (n < h.headerLen) ThrowCorrupt(file, n, "header not fully read");
  // A record needs its deletion flag plus at least one byte of field data.
  if (h.recordLen < 2) ThrowCorrupt(file, kOffRecordLen, "record length too small");

  bool vfp = h.IsVfp();
  // Offsets start at 1 because byte 0 of every record is the deletion flag. bit hands out
  // _NullFlags bits in field order.
  uint32_t recOffset = 1;
  int bit = 0;
  size_t pos = kHeaderSize;
  bool ended = false;
  while (pos < h.headerLen) {
    if (b[pos] == kTerminator) {
      ended = true;
      break;
    }
    if (pos + kDescSize > h.headerLen) ThrowCorrupt(file, pos, "field descriptor runs past the header");
    const uint8_t* d = b + pos;
    TFieldDesc f;
    size_t nameLen = 0;
    while (nameLen < kDescNameLen && d[kDescName + nameLen] != 0) ++nameLen;
    f.name.assign(reinterpret_cast<const char*>(d + kDescName), nameLen);
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    if (f.name.empty()) ThrowCorrupt(file, pos, "field with an empty name");
    f.type = static_cast<char>(d[kDescType]);
    if (f.type >= 'a' && f.type <= 'z') f.type = static_cast<char>(f.type - 32);
    if (!KnownType(f.type)) ThrowCorrupt(file, pos + kDescType, "unknown field type");
    f.flags = vfp ? d[kDescFlags] : 0;
    // Outside VFP, a C field's decimals byte is the high byte of its length, so 00 02 gives 512.
    if (f.type == 'C' && !vfp) {
      f.len = d[kDescLen] + 256u * d[kDescDec];
    } else {
      f.len = d[kDescLen];
      f.dec = d[kDescDec];
    }
    if (f.len == 0) ThrowCorrupt(file, pos + kDescLen, "field of length 0");
    if (int fixed = FixedLength(f.type, vfp); fixed && static_cast<int>(f.len) != fixed)
      ThrowCorrupt(file, pos + kDescLen, "field " + f.name + " has a length its type does not allow");
    f.offset = recOffset;
    recOffset += f.len;
    // The running end is checked at each field, so the error names the descriptor at which the
    // fields outgrow the record.
    if (recOffset > h.recordLen) ThrowCorrupt(file, pos + kDescLen, "fields are longer than the record length");
    // A nullable V or Q field takes two bits, nullBit first and then varBit, so later fields shift
    // by two. The _NullFlags field itself takes none.
    if (vfp && f.type != '0') {
      if (f.flags & 0x02) f.nullBit = bit++;
      if (f.type == 'V' || f.type == 'Q') f.varBit = bit++;
    }
    if (f.type == '0') h.nullFlagsField = static_cast<int>(h.fields.size());
    h.fields.push_back(std::move(f));
    pos += kDescSize;
  }
  if (!ended && pos != h.headerLen) ThrowCorrupt(file, pos, "field list has no terminator");
  if (h.fields.empty()) ThrowCorrupt(file, kHeaderSize, "table without fields");
  // recOffset now equals 1 plus the sum of the field lengths, and it must match the stored record
  // length exactly.
  if (recOffset != h.recordLen) ThrowCorrupt(file, kOffRecordLen, "record length does not equal the sum of the field lengths");
  // The bits handed out must fit in the field: nine nullable fields need a _NullFlags length of at
  // least 2.
  if (h.nullFlagsField >= 0 && h.fields[h.nullFlagsField].len * 8u < static_cast<uint32_t>(bit))
    ThrowCorrupt(file, kHeaderSize, "_NullFlags too short for its fields");

  uint32_t whole = RecordsInFile(h, fileSize);
  // Only a count beyond the whole records is damage; a smaller count is raised below.
  if (h.recCount > whole) ThrowCorrupt(file, kOffRecCount, "record count beyond the end of the file");
  // An append interrupted between writing the record and the header leaves the count behind: the records
  // that are whole in the file count, as classic runtimes read them (the end-of-file marker, one byte,
  // never makes a whole record).
  if (h.recCount < whole) h.recCount = whole;
  return h;
}

namespace {

// The local date now, worked out again only once the clock leaves the day worked out last: a shared
// append stamps the header at every record.
std::tm Today() {
  // The cached day and its bounds are per thread, so no locking is needed. from == until == 0
  // forces the date to be worked out again at the next call.
  thread_local std::time_t from = 0, until = 0;
  thread_local std::tm day{};
  const std::time_t now = std::time(nullptr);
  if (now >= from && now < until) return day;
  localtime_r(&now, &day);
  // mktime normalises tm_mday + 1 past a month's end, and tm_isdst = -1 lets it choose daylight
  // time, so until is the next local midnight.
  std::tm start = day, next = day;
  start.tm_hour = start.tm_min = start.tm_sec = 0;
  start.tm_isdst = -1;
  next.tm_hour = next.tm_min = next.tm_sec = 0;
  next.tm_mday += 1;
  next.tm_isdst = -1;
  from = std::mktime(&start);
  until = std::mktime(&next);
  if (from == -1 || until == -1 || now < from || now >= until) from = until = 0;  // worked out each time
  return day;
}

}  // namespace

// Only bytes 0..7 are written. tm_year already counts from 1900, so non-VFP tables store it as it
// is, VFP tables store it mod 100, and tm_mon is 0-based.
void StampHeader(uint8_t* p, uint8_t version, uint32_t recCount) {
  const std::tm tm = Today();
  p[kOffVersion] = version;
  bool vfp = version == 0x30 || version == 0x31 || version == 0x32;
  p[kOffYear] = static_cast<uint8_t>(vfp ? tm.tm_year % 100 : tm.tm_year);
  p[kOffMonth] = static_cast<uint8_t>(tm.tm_mon + 1);
  p[kOffDay] = static_cast<uint8_t>(tm.tm_mday);
  HeaderPut32(p + kOffRecCount, recCount);
}

// The header is 32 + 32n + 2 bytes, the terminator followed by one zero: three fields give 130.
// The offsets, headerLen and recordLen are written back into h. The pair area stays zero for the
// caller to fill.
std::vector<uint8_t> BuildDbfHeader(TDbfHeader& h) {
  size_t hl = kHeaderSize + kDescSize * h.fields.size() + 2;
  std::vector<uint8_t> out(hl, 0);
  uint32_t off = 1;
  for (size_t i = 0; i < h.fields.size(); ++i) {
    auto& f = h.fields[i];
    uint8_t* d = out.data() + kHeaderSize + kDescSize * i;
    // At most 10 name bytes are copied, so byte 10 of the name slot stays NUL.
    std::memcpy(d + kDescName, f.name.data(), std::min<size_t>(f.name.size(), 10));
    d[kDescType] = static_cast<uint8_t>(f.type);
    if (f.type == 'C') {
      d[kDescLen] = static_cast<uint8_t>(f.len & 0xFF);
      d[kDescDec] = static_cast<uint8_t>(f.len >> 8);
    } else {
      d[kDescLen] = static_cast<uint8_t>(f.len);
      d[kDescDec] = f.dec;
    }
    f.offset = off;
    off += f.len;
  }
  out[hl - 2] = kTerminator;
  h.headerLen = static_cast<uint16_t>(hl);
  h.recordLen = static_cast<uint16_t>(off);
  StampHeader(out.data(), h.version, h.recCount);
  HeaderPut16(out.data() + kOffHeaderLen, h.headerLen);
  HeaderPut16(out.data() + kOffRecordLen, h.recordLen);
  out[kOffTableFlags] = h.tableFlags;
  out[kOffCodePage] = h.codePage;
  return out;
}

// 0 means there is no id, which is why NewPairId never answers 0.
uint32_t ReadPairId(const uint8_t* p) {
  if (std::memcmp(p, dbfhdr::kPairMark, 4) != 0) return 0;
  return static_cast<uint32_t>(p[4]) | (static_cast<uint32_t>(p[5]) << 8) | (static_cast<uint32_t>(p[6]) << 16) |
         (static_cast<uint32_t>(p[7]) << 24);
}

void PutPairId(uint8_t* p, uint32_t id) {
  std::memcpy(p, dbfhdr::kPairMark, 4);
  for (int i = 0; i < 4; ++i) p[4 + i] = static_cast<uint8_t>(id >> (8 * i));
}

// The clock ticks, the process id in the high half and a counter times an odd constant are mixed,
// so calls within one tick still differ. The 64 bits are folded to 32, and 0 becomes 1.
uint32_t NewPairId() {
  static std::atomic<uint64_t> counter{0};
  uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (static_cast<uint64_t>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
  // splitmix64's finaliser spreads the bits.
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  auto id = static_cast<uint32_t>(x ^ (x >> 32));
  return id ? id : 1;
}

}  // namespace kv::xbase
