// Bilingual texts: SETLANG picks the Korean or English member of a pair by the language setting, and the
// message table AMSG_ holds the 57 common report labels in the start-up language.
//
// Texts are written in source as UTF-8 and come out as CP949 bytes, the form every text has inside the
// system; each distinct text is converted once and cached.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kv::common {

inline constexpr int kMessageCount = 57;

// The 57 texts, numbered 1 to 57 as the reports cite them (AMSG_[33] is the shared conclusion phrase,
// which procedures assign).
class TMessageTable {
 public:
  // Entry n (1-57); any other n throws std::out_of_range.
  std::string& operator[](int n);
  const std::string& operator[](int n) const;
  static constexpr int size() { return kMessageCount; }

 private:
  std::array<std::string, kMessageCount> texts_;
};

// `cKorean` for language 1, `cEnglish` for language 2 (nLang defaults to NOW_LANG). Like MESSAGE, every
// language number other than 2 gives Korean, so a stray value in the configuration still yields a text.
// Both members are UTF-8 source text; the result is CP949. A member that is not valid UTF-8 is taken to
// be CP949 already and returned unchanged, so texts assembled from data may pass through too.
std::string SETLANG(std::string_view cKorean, std::string_view cEnglish);
std::string SETLANG(std::string_view cKorean, std::string_view cEnglish, int nLang);

// The message table for a language: 2 (also when not given) English, any other value Korean.
TMessageTable MESSAGE();
TMessageTable MESSAGE(int nLang);

// UTF-8 source text as CP949, converted once per distinct text (the cache behind SETLANG).
const std::string& CP949TEXT(std::string_view utf8);

}  // namespace kv::common
