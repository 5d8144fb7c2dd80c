// CP949 <-> UTF-8 through iconv; one converter pair per thread, reset before each call.
#include "platform/sys/cp949.h"

#include <cerrno>
#include <iconv.h>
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

  // Converts all of in; a sequence iconv refuses is skipped by `skipBad(rest)` bytes and replaced by '?'.
  template <class SkipBad>
  std::string Run(std::string_view in, SkipBad skipBad) {
    std::string out;
    out.reserve(in.size() * 3 / 2 + 8);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[1024];
    while (srcLeft > 0) {
      char* dst = buf;
      size_t dstLeft = sizeof buf;
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buf, dst - buf);
      if (r != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ (bad or unmappable sequence) or EINVAL (truncated at the end).
      size_t n = skipBad(std::string_view(src, srcLeft));
      if (n == 0 || n > srcLeft) n = 1;
      src += n;
      srcLeft -= n;
      out.push_back('?');
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, dst - buf);
    return out;
  }

 private:
  iconv_t cd_;
};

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

}  // namespace

std::string Cp949ToUtf8(std::string_view cp949) {
  bool ascii = true;
  for (char c : cp949) if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
  if (ascii) return std::string(cp949);
  thread_local Converter conv("UTF-8", "CP949");
  return conv.Run(cp949, [](std::string_view) { return size_t{1}; });
}

std::string Utf8ToCp949(std::string_view utf8) {
  bool ascii = true;
  for (char c : utf8) if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
  if (ascii) return std::string(utf8);
  thread_local Converter conv("CP949", "UTF-8");
  return conv.Run(utf8, Utf8SeqLen);
}

}  // namespace kv::sys
