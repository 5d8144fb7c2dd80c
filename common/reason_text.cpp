// Reasons in the interface's language (see reason_text.h).
#include "common/reason_text.h"

#include "common/globals.h"
#include "common/lang.h"
#include "platform/sys/cp949.h"

namespace kv::common {

namespace {

// A valid UTF-8 text holding more than ASCII (a name taken in UTF-8).
bool Utf8Beyond(const std::string& s) {
  // The lead byte decides how many continuation bytes follow: 0xC2-0xDF one, 0xE0-0xEF two,
  // 0xF0-0xF4 three. Any other byte of 0x80 or above makes the whole text count as not UTF-8.
  bool beyond = false;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int more = c < 0x80 ? 0 : (c >> 5) == 0x6 && c >= 0xC2 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E && c <= 0xF4 ? 3 : -1;
    // The check rejects a sequence cut off by the end of the string. For "é" (C3 A9), more is 1
    // and 0 + 1 < 2, so the sequence passes.
    if (more < 0 || i + static_cast<size_t>(more) >= s.size()) return false;
    for (int k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return false;
    beyond |= more > 0;
    i += static_cast<size_t>(more) + 1;
  }
  // Pure ASCII returns false, so an ASCII piece is copied through without being converted.
  return beyond;
}

}  // namespace

TReasonBook::TReasonBook(std::initializer_list<std::pair<const char*, const char*>> aReasons) {
  // Each pattern is compiled once here, and the book keeps them in the order given. Korean() takes
  // the first pattern that matches the whole reason.
  for (const auto& [en, ko] : aReasons) reasons_.push_back({std::regex(en), ko});
}

std::string TReasonBook::Korean(const std::string& cReason) const {
  std::smatch m;
  for (const TReason& r : reasons_) {
    if (!std::regex_match(cReason, m, r.english)) continue;
    // The Korean is converted to CP949 before the placeholders are replaced, so braces and digits
    // are scanned in the CP949 bytes.
    const std::string ko = CP949TEXT(r.korean);
    std::string out;
    for (size_t i = 0; i < ko.size(); ++i) {
      // A '{' with no later '}' is copied as an ordinary character.
      const size_t close = ko[i] == '{' ? ko.find('}', i) : std::string::npos;
      if (close == std::string::npos) {
        out.push_back(ko[i]);
        continue;
      }
      // "{R2}" puts group 2 through Korean() again; "{2}" inserts group 2 as it is.
      const bool nested = ko[i + 1] == 'R';
      const size_t n = static_cast<size_t>(std::stoi(ko.substr(i + (nested ? 2 : 1), close - i - (nested ? 2 : 1))));
      const std::string piece = m[n].str();
      // A piece that is UTF-8 beyond ASCII is converted to match the CP949 sentence. Any other
      // piece is taken as already CP949 or ASCII and inserted unchanged.
      out += nested ? Korean(piece) : Utf8Beyond(piece) ? kv::sys::Utf8ToCp949(piece) : piece;
      i = close;
    }
    return out;
  }
  // When no pattern matches, the reason comes back unchanged, which callers use to tell that it is
  // unknown.
  return cReason;
}

std::string TReasonBook::Say(const std::string& cReason) const {
  if (NOW_LANG == kLangEnglish) return cReason;
  return Korean(cReason);
}

}  // namespace kv::common
