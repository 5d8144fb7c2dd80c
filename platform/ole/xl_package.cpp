// The package of an .xlsx (see xl_package.h): zip entries read whole or streamed under their cap, a deflated
// sheet inflated here for speed with every check libzip makes, and the parts parsed with expat.
#include "platform/ole/xl_package.h"

#include <expat.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/ole/xl_book.h"

namespace kv::ole::xl {

namespace detail {

namespace {
// The most a part may inflate to: at least kMinPartCap, else kMaxPartRatio times its compressed size.
uint64_t PartCap(const zip_stat_t& st) {
  const uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  return std::max<uint64_t>(kMinPartCap, packed > UINT64_MAX / kMaxPartRatio ? UINT64_MAX : packed * kMaxPartRatio);
}
std::string TooLarge(const std::string& name) {
  return "the workbook's part " + name + " inflates beyond what its size in the file allows (a damaged or hostile file)";
}
}  // namespace

bool ReadEntry(zip_t* z, const std::string& name, std::string& out) {
  std::string why;
  return ReadEntryCapped(z, name, out, why);
}

bool ReadEntryCapped(zip_t* z, const std::string& name, std::string& out, std::string& why) {
  out.clear();
  return StreamEntry(z, name, [&](const char* data, size_t n) {
    out.append(data, n);
    return true;
  }, why);
}

namespace {

// A deflated part inflated here from its raw bytes rather than through libzip's reading: the sheet is most of a
// workbook, and libzip's check of its CRC with zlib's table-driven routine costs a quarter of what inflating it
// does; libdeflate's routine (carry-less multiplication where the processor has it) checks the same sum for a
// tenth of that. ISA-L's inflate decodes the stream in about half of zlib's instructions. The pieces handed on
// are large, so the scanner is called fewer times. Every check libzip makes stays: the part is refused as soon
// as it inflates past `cap`, and when its deflate stream is damaged or cut short or its sum differs.
bool InflateDeflated(zip_t* z, const std::string& name, const zip_stat_t& st, uint64_t cap,
                     const std::function<bool(const char*, size_t)>& take, std::string& why) {
  zip_file_t* f = zip_fopen(z, name.c_str(), ZIP_FL_COMPRESSED);
  if (!f) {
    why = "the workbook's part " + name + " cannot be read";
    return false;
  }
  // The state holds the window and its tables (some 80 KB): on the heap, not the stack.
  const auto is = std::make_unique<inflate_state>();
  isal_inflate_init(is.get());
  is->crc_flag = ISAL_DEFLATE;  // a raw deflate stream; its sum is checked below
  std::vector<unsigned char> in(1 << 16), out(1 << 18);
  uint64_t total = 0;
  uint32_t crc = 0;
  bool ok = true, ended = false, damaged = false, full = false;
  while (ok && !ended) {
    // More of the raw bytes only once those held are used and the last piece did not fill the room for output
    // (output may still wait inside the state).
    if (is->avail_in == 0 && !full) {
      const zip_int64_t n = zip_fread(f, in.data(), in.size());
      if (n <= 0) {
        damaged = true;  // the raw bytes end (or fail) before the deflate stream does
        break;
      }
      is->next_in = in.data();
      is->avail_in = static_cast<uint32_t>(n);
    }
    const uint32_t before = is->avail_in;
    is->next_out = out.data();
    is->avail_out = static_cast<uint32_t>(out.size());
    const int r = isal_inflate(is.get());
    const size_t got = out.size() - is->avail_out;
    full = is->avail_out == 0;
    if (r != ISAL_DECOMP_OK && r != ISAL_END_INPUT) damaged = true;
    else if (is->block_state == ISAL_BLOCK_FINISH) ended = true;
    else if (got == 0 && is->avail_in == before && before != 0) damaged = true;  // no step forward
    if (damaged) break;
    if (got == 0) continue;
    total += got;
    if (total > cap) {
      why = TooLarge(name);
      ok = false;
      break;
    }
    crc = static_cast<uint32_t>(libdeflate_crc32(crc, out.data(), got));
    ok = take(reinterpret_cast<const char*>(out.data()), got);
  }
  zip_fclose(f);
  if (ok && (damaged || crc != st.crc)) {
    why = "the workbook's part " + name + " is damaged";
    ok = false;
  }
  return ok;
}

}  // namespace

bool StreamEntry(zip_t* z, const std::string& name, const std::function<bool(const char*, size_t)>& take,
                 std::string& why) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(z, name.c_str(), 0, &st) != 0) {
    why = "the workbook has no part " + name;
    return false;
  }
  // A part is refused before a byte is inflated when its entry says it inflates past the cap, and as soon as it
  // inflates past what its entry says (a damaged or hostile file), whichever is less.
  uint64_t cap = PartCap(st);
  if (st.valid & ZIP_STAT_SIZE) {
    if (st.size > cap) {
      why = TooLarge(name);
      return false;
    }
    cap = st.size;
  }
  constexpr zip_uint64_t kKnown = ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
  if ((st.valid & kKnown) == kKnown && st.comp_method == ZIP_CM_DEFLATE && st.encryption_method == ZIP_EM_NONE)
    return InflateDeflated(z, name, st, cap, take, why);
  // Any other part (stored, another method, sealed) as libzip reads it.
  zip_file_t* f = zip_fopen(z, name.c_str(), 0);
  if (!f) {
    why = "the workbook's part " + name + " cannot be read";
    return false;
  }
  uint64_t total = 0;
  std::vector<char> buf(1 << 16);
  zip_int64_t n;
  bool ok = true;
  while ((n = zip_fread(f, buf.data(), buf.size())) > 0) {
    total += static_cast<uint64_t>(n);
    if (total > cap) {
      why = TooLarge(name);
      ok = false;
      break;
    }
    if (!take(buf.data(), static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  zip_fclose(f);
  if (ok && n < 0) {
    why = "the workbook's part " + name + " is damaged";
    ok = false;
  }
  return ok;
}

// The local part of a possibly prefixed element name.
std::string Local(const char* n) {
  const char* c = std::strrchr(n, ':');
  return c ? c + 1 : n;
}

namespace {
void InstallHandlers(XML_Parser p, TXml& h) {
  XML_SetUserData(p, &h);
  XML_SetElementHandler(
      p,
      [](void* u, const XML_Char* n, const XML_Char** a) {
        auto* x = static_cast<TXml*>(u);
        if (x->start) x->start(Local(n), a);
      },
      [](void* u, const XML_Char* n) {
        auto* x = static_cast<TXml*>(u);
        if (x->end) x->end(Local(n));
      });
  XML_SetCharacterDataHandler(p, [](void* u, const XML_Char* s, int len) {
    auto* x = static_cast<TXml*>(u);
    if (x->text) x->text(s, len);
  });
}
}  // namespace

bool Parse(const std::string& doc, TXml& h) {
  XML_Parser p = XML_ParserCreate("UTF-8");
  InstallHandlers(p, h);
  const bool ok = XML_Parse(p, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  return ok;
}

bool ParseEntryWith(zip_t* z, const std::string& name, const std::function<void(XML_Parser)>& install, std::string& why,
                    const std::function<bool()>& stop) {
  XML_Parser p = XML_ParserCreate("UTF-8");
  install(p);
  bool parsed = true;
  std::string readWhy;
  const bool read = StreamEntry(z, name, [&](const char* data, size_t n) {
    if (XML_Parse(p, data, static_cast<int>(n), 0) != XML_STATUS_OK) parsed = false;
    return parsed && !(stop && stop());
  }, readWhy);
  if (read && parsed) parsed = XML_Parse(p, nullptr, 0, 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  if (!read && !readWhy.empty()) why = readWhy;
  else if (!parsed) why = "the workbook is damaged";
  return read && parsed;
}

bool ParseEntry(zip_t* z, const std::string& name, TXml& h, std::string& why, const std::function<bool()>& stop) {
  return ParseEntryWith(z, name, [&](XML_Parser p) { InstallHandlers(p, h); }, why, stop);
}

const char* Attr(const char** a, const char* name) {
  for (; a && *a; a += 2) {
    if (std::strcmp(a[0], name) == 0) return a[1];
    const char* colon = std::strrchr(a[0], ':');
    if (colon && std::strcmp(colon + 1, name) == 0) return a[1];
  }
  return nullptr;
}

}  // namespace detail

}  // namespace kv::ole::xl
