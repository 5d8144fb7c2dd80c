// CP949 <-> UTF-8. CP949 to UTF-8 decodes through a table of every two-byte code, built once through
// iconv, so the extent of each character (and of each bad byte) is decided here and never depends on
// how far iconv advanced before refusing a sequence. UTF-8 to CP949 runs through iconv per thread.
#include "platform/sys/cp949.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <memory>
#include <stdexcept>

namespace kv::sys {
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// UTF-8 of each two-byte CP949 code (lead 0x81-0xFE, any trail byte); len 0 where the pair is not a
// character.
struct Cp949Table {
  struct Entry {
    uint8_t len = 0;
    char utf8[3] = {};
  };
  static constexpr int kLeads = 0xFE - 0x81 + 1;
  std::array<Entry, kLeads * 256> pairs;

  Cp949Table() {
    Converter conv("UTF-8", "CP949");
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0; trail < 256; ++trail) {
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char out[8];
        char* src = in;
        size_t srcLeft = 2;
        char* dst = out;
        size_t dstLeft = sizeof out;
        iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
        size_t r = iconv(conv.get(), &src, &srcLeft, &dst, &dstLeft);
        size_t n = static_cast<size_t>(dst - out);
        if (r == static_cast<size_t>(-1) || srcLeft != 0 || n == 0 || n > 3) continue;
        Entry& e = pairs[(lead - 0x81) * 256 + trail];
        e.len = static_cast<uint8_t>(n);
        for (size_t i = 0; i < n; ++i) e.utf8[i] = out[i];
      }
    }
  }
  const Entry& At(unsigned char lead, unsigned char trail) const { return pairs[(lead - 0x81) * 256 + trail]; }
};

const Cp949Table& Table() {
  static const std::unique_ptr<Cp949Table> table = std::make_unique<Cp949Table>();
  return *table;
}

// Length of the UTF-8 sequence at the front of s (1 for a stray byte), so an unmappable character
// becomes a single '?'.
size_t Utf8SeqLen(std::string_view s) {
  unsigned char c = static_cast<unsigned char>(s[0]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (n > s.size()) return 1;
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 1;
  return n;
}

bool AllAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string UpperLatin(std::string_view s) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (IsCp949LeadByte(c) && i + 1 < out.size()) {
      ++i;
      continue;
    }
    if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string Cp949ToUtf8(std::string_view cp949) {
  if (AllAscii(cp949)) return std::string(cp949);
  const Cp949Table& table = Table();
  std::string out;
  out.reserve(cp949.size() * 3 / 2 + 8);
  size_t i = 0;
  while (i < cp949.size()) {
    unsigned char c = static_cast<unsigned char>(cp949[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if (IsCp949LeadByte(c) && i + 1 < cp949.size()) {
      const auto& e = table.At(c, static_cast<unsigned char>(cp949[i + 1]));
      if (e.len != 0) {
        out.append(e.utf8, e.len);
        i += 2;
        continue;
      }
    }
    // A byte that starts no character: one '?', and decoding goes on at the next byte.
    out.push_back('?');
    ++i;
  }
  return out;
}

std::string Cp949Mended(std::string_view cp949, size_t* pReplaced) {
  size_t replaced = 0;
  std::string out(cp949);
  if (!AllAscii(cp949)) {
    const Cp949Table& table = Table();
    for (size_t i = 0; i < out.size();) {
      const unsigned char c = static_cast<unsigned char>(out[i]);
      if (c < 0x80) {
        ++i;
      } else if (IsCp949LeadByte(c) && i + 1 < out.size() && table.At(c, static_cast<unsigned char>(out[i + 1])).len) {
        i += 2;
      } else {
        out[i++] = '?';
        ++replaced;
      }
    }
  }
  if (pReplaced) *pReplaced = replaced;
  return out;
}

std::string Utf8ToCp949(std::string_view utf8, size_t* pUnkept) {
  if (pUnkept) *pUnkept = 0;
  if (AllAscii(utf8)) return std::string(utf8);
  thread_local Converter conv("CP949", "UTF-8");
  std::string out;
  out.reserve(utf8.size() + 8);
  // Each refused character is found by its own UTF-8 length from the point iconv stopped; should iconv
  // ever have stepped past the refused bytes, the '?' still ends the text rather than reading past it.
  size_t pos = 0;
  char buf[1024];
  iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
  while (pos < utf8.size()) {
    char* src = const_cast<char*>(utf8.data() + pos);
    size_t srcLeft = utf8.size() - pos;
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    size_t r = iconv(conv.get(), &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, static_cast<size_t>(dst - buf));
    pos = utf8.size() - srcLeft;
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    out.push_back('?');
    if (pUnkept) ++*pUnkept;
    if (pos < utf8.size()) pos += Utf8SeqLen(utf8.substr(pos));
    iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
  }
  char* dst = buf;
  size_t dstLeft = sizeof buf;
  iconv(conv.get(), nullptr, nullptr, &dst, &dstLeft);
  out.append(buf, static_cast<size_t>(dst - buf));
  return out;
}

}  // namespace kv::sys
