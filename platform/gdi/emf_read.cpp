// The EMF reader: a file's bytes become a checked EnhMetaFile, held by a metafile handle. Nothing in a file is
// trusted: the header's sizes, every record's length and the palette must lie inside the bytes read, and
// any fault answers "not a metafile" with the offset and what was wrong. Records are checked again for
// their own contents by the player (emf_play.cpp).
#include <fstream>
#include <iterator>

#include "platform/gdi/emf.h"
#include "platform/gdi/emf_format.h"
#include "platform/gdi/internal.h"
#include "platform/sys/cp949.h"
#include "platform/sys/user_file.h"

namespace kv::gdi {
using namespace detail;
using namespace emf;

namespace {
// Returns false so a caller can fail in one statement. When error is given, it receives the text
// "offset N: why", where N is the byte offset of the fault.
bool Fail(std::string* error, std::size_t at, const std::string& why) {
  if (error) *error = "offset " + std::to_string(at) + ": " + why;
  return false;
}
// Reads four signed 32-bit fields in the order left, top, right, bottom, starting at at and
// stepping 4 bytes.
RECT RectAt(std::span<const std::uint8_t> d, std::size_t at) {
  return RECT{GetI32(d, at), GetI32(d, at + 4), GetI32(d, at + 8), GetI32(d, at + 12)};
}
// Caps the accepted records at 4 << 20 = 4194304, so the records vector stays bounded whatever the
// file's sizes claim.
constexpr std::uint32_t kMaxRecords = 4u << 20;
}  // namespace

// out is reset first. A failure can leave it holding the header fields and records read before the
// fault, so callers must go by the return value. The error argument is optional.
bool ParseEnhMetaFile(std::span<const std::uint8_t> d, EnhMetaFile& out, std::string* error) {
  out = EnhMetaFile{};
  if (d.size() < kMinHeaderSize) return Fail(error, 0, "too short for a metafile header");
  if (Get32(d, 0) != EMR_HEADER) return Fail(error, 0, "the first record is not a header");
  std::uint32_t headerSize = Get32(d, 4);
  if (headerSize < kMinHeaderSize || headerSize % 4 || headerSize > d.size())
    return Fail(error, 4, "header size out of range");
  if (Get32(d, H_SIGNATURE) != kSignature) return Fail(error, H_SIGNATURE, "not an enhanced metafile");
  std::uint32_t total = Get32(d, H_BYTES);
  // The header's own byte count decides where the file ends. Bytes read beyond it are ignored,
  // because only d.first(total) is walked and kept.
  if (total < headerSize || total > d.size()) return Fail(error, H_BYTES, "file size in the header is wrong");
  ENHMETAHEADER& h = out.header;
  h.bounds = RectAt(d, H_BOUNDS);
  h.frame = RectAt(d, H_FRAME);
  h.bytes = total;
  h.records = Get32(d, H_RECORDS);
  h.handles = static_cast<int>(Get16(d, H_HANDLES));
  h.palEntries = static_cast<int>(Get32(d, H_PALENTRIES));
  h.device = SIZE{GetI32(d, H_DEVICE), GetI32(d, H_DEVICE + 4)};
  h.millimeters = SIZE{GetI32(d, H_MILLIMETERS), GetI32(d, H_MILLIMETERS + 4)};
  std::span<const std::uint8_t> file = d.first(total);
  bool ended = false;
  // Every record size is at least 8, a multiple of 4 and no larger than what remains. So at stays
  // 4-aligned and lands exactly on total or on a later record. Example: total 100, at 92: size 8
  // passes, size 12 fails.
  for (std::size_t at = 0; at < total;) {
    if (total - at < 8) return Fail(error, at, "record header runs past the end");
    std::uint32_t type = Get32(file, at), size = Get32(file, at + 4);
    if (size < 8 || size % 4 || size > total - at) return Fail(error, at, "record size out of range");
    if (at > 0 && type == EMR_HEADER) return Fail(error, at, "a second header");
    if (out.records.size() >= kMaxRecords) return Fail(error, at, "too many records");
    out.records.push_back({type, at, size});
    // An end record needs at least 20 bytes. It holds the palette count at +8 and the palette's
    // offset at +12.
    if (type == EMR_EOF) {
      if (size < 20) return Fail(error, at, "end record too short");
      std::uint32_t n = Get32(file, at + 8), off = Get32(file, at + 12);
      if (n) {
        // Dividing the space after off by 4 avoids overflowing 4 * n. Example: size 36, off 20, n
        // 4 gives (36 - 20) / 4 = 4, which passes; n 5 fails.
        if (n > 65536 || off < 20 || off > size || (size - off) / 4 < n)
          return Fail(error, at, "palette runs past its record");
        for (std::uint32_t i = 0; i < n; ++i) {
          std::size_t p = at + off + 4 * i;
          out.palette.push_back(PALETTEENTRY{file[p], file[p + 1], file[p + 2], file[p + 3]});
        }
      }
      // Parsing stops at the first end record. Bytes after it, up to total, are still kept in
      // bytes but listed as no record.
      ended = true;
      break;
    }
    at += size;
  }
  if (!ended) return Fail(error, total, "no end record");
  out.bytes.assign(file.begin(), file.end());
  return true;
}

// Returns 0 when the bytes do not parse; the reason is not kept.
HENHMETAFILE SetEnhMetaFileBits(std::span<const std::uint8_t> bytes) {
  auto file = std::make_shared<EnhMetaFile>();
  if (!ParseEnhMetaFile(bytes, *file)) return 0;
  return HandleFrom<HENHMETAFILE>(Add(OBJ_ENHMETAFILE, EnhMetaObj{std::move(file)}));
}

HENHMETAFILE GetEnhMetaFile(std::string_view cp949Path) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(cp949Path, bytes)) return 0;
  return SetEnhMetaFileBits(bytes);
}

// Returns the shared file, so a caller holding it keeps it alive after DeleteEnhMetaFile removes
// the handle. A handle of another kind gives null.
std::shared_ptr<const EnhMetaFile> EnhMetaFileOf(HENHMETAFILE h) {
  auto* m = Get<EnhMetaObj>(h);
  return m ? m->file : nullptr;
}

std::vector<std::uint8_t> GetEnhMetaFileBits(HENHMETAFILE h) {
  auto f = EnhMetaFileOf(h);
  return f ? f->bytes : std::vector<std::uint8_t>{};
}

bool CopyEnhMetaFile(HENHMETAFILE h, std::string_view cp949Path) {
  auto f = EnhMetaFileOf(h);
  return f && WriteWholeFile(cp949Path, f->bytes);
}

bool GetEnhMetaFileHeader(HENHMETAFILE h, ENHMETAHEADER& out) {
  auto f = EnhMetaFileOf(h);
  if (!f) return false;
  out = f->header;
  return true;
}

std::vector<PALETTEENTRY> GetEnhMetaFilePaletteEntries(HENHMETAFILE h) {
  auto f = EnhMetaFileOf(h);
  return f ? f->palette : std::vector<PALETTEENTRY>{};
}

// The type check means DeleteEnhMetaFile never removes a handle that belongs to another kind of
// object.
bool DeleteEnhMetaFile(HENHMETAFILE h) {
  if (!Get<EnhMetaObj>(h)) return false;
  return RemoveObject(h.Number());
}

// Opening at the end lets tellg give the size before anything is read. Files larger than limit are
// refused. An empty file gives an empty vector and true. The path is converted from CP949 to UTF-8
// before opening.
bool ReadWholeFile(std::string_view cp949Path, std::vector<std::uint8_t>& out, std::size_t limit) {
  out.clear();
  std::ifstream in(sys::Cp949ToUtf8(cp949Path), std::ios::binary | std::ios::ate);
  if (!in) return false;
  std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::uint64_t>(size) > limit) return false;
  out.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size)) || size == 0;
}

// Succeeds only when WriteUserFile returns 0.
bool WriteWholeFile(std::string_view cp949Path, std::span<const std::uint8_t> bytes) {
  // Through a scratch file: a failed write keeps the old file.
  return sys::WriteUserFile(sys::Cp949ToUtf8(cp949Path),
                            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) == 0;
}

}  // namespace kv::gdi
