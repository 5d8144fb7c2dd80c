// The EMF player: each record of a checked file drawn through a Playback (emf_records.h), and the helpers
// the records' texts and pictures need.
#include <algorithm>

#include "platform/gdi/dib.h"
#include "platform/gdi/emf.h"
#include "platform/gdi/emf_format.h"
#include "platform/gdi/emf_records.h"
#include "platform/gdi/playback.h"
#include "platform/sys/cp949.h"

namespace kv::gdi {
using namespace detail;
using namespace emf;

namespace detail {

std::string Utf16ToCp949(std::span<const std::uint8_t> d, std::size_t at, std::size_t units) {
  std::string u8;
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = Get16(d, at + 2 * i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
      char32_t lo = Get16(d, at + 2 * i + 2);
      if (lo >= 0xDC00 && lo < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    if (c == 0) break;
    if (c < 0x80) {
      u8 += static_cast<char>(c);
    } else if (c < 0x800) {
      u8 += static_cast<char>(0xC0 | (c >> 6));
      u8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      u8 += static_cast<char>(0xE0 | (c >> 12));
      u8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      u8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      u8 += static_cast<char>(0xF0 | (c >> 18));
      u8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      u8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      u8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return sys::Utf8ToCp949(u8);
}

// The picture of a DIB held in a record (info header at offBmi, pixels at offBits); false when they do not
// lie inside the record or do not decode.
bool RecordDib(std::span<const std::uint8_t> rec, std::uint32_t offBmi, std::uint32_t cbBmi, std::uint32_t offBits,
               std::uint32_t cbBits, Image& out) {
  if (!cbBmi || offBmi > rec.size() || cbBmi > rec.size() - offBmi || offBits > rec.size() ||
      cbBits > rec.size() - offBits)
    return false;
  std::vector<std::uint8_t> packed(rec.begin() + offBmi, rec.begin() + offBmi + cbBmi);
  packed.insert(packed.end(), rec.begin() + offBits, rec.begin() + offBits + cbBits);
  Dib dib;
  if (!DecodeDib(packed, dib, nullptr, cbBmi)) return false;
  out = std::move(dib.image);
  return true;
}

}  // namespace detail


bool PlayEnhMetaFile(HDC dc, HENHMETAFILE h, const RECT& target) {
  auto file = EnhMetaFileOf(h);
  if (!file || !Get<DcObj>(dc)) return false;
  Playback pb(dc, file->header.bounds, target, file->header.device, file->header.millimeters);
  std::span<const std::uint8_t> all(file->bytes);
  for (const EnhMetaFile::Record& rec : file->records) {
    if (rec.type == EMR_HEADER || rec.type == EMR_EOF) continue;
    PlayEmfRecord(pb, all.subspan(rec.at, rec.size), rec.type);
  }
  return true;
}

}  // namespace kv::gdi
