// SETLANG, the message table and the once-per-text CP949 conversion of Korean literals.
#include "common/lang.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "platform/sys/cp949.h"
#include "common/globals.h"

namespace kv::common {
namespace {

struct MessagePair {
  const char* english;
  // The Korean text is stored as UTF-8, the encoding of the source, and is converted only when it
  // is looked up.
  const char* korean;  // UTF-8 source text
};

// The message table in index order; leading and trailing blanks belong to the texts (report labels line
// up by them). 21/29, 22/30 and 23/28 are one label in a short and a wide form.
constexpr MessagePair kMessages[kMessageCount] = {
    {" Working on Statistics...", " 통계 처리 작업 중 ..."},  // 1
    {"Field : ", "변수명: "},  // 2
    {"Number", "자료수"},  // 3
    {"Sum", "합계"},  // 4
    {"Minimum", "최소값"},  // 5
    {"Maximum", "최대값"},  // 6
    {"Mean", "평균값"},  // 7
    {"Median", "중앙값"},  // 8
    {"Variance", "분산"},  // 9
    {"SD", "표준편차"},  // 10
    {"SE", "표준오차"},  // 11
    {"Range", "범위"},  // 12
    {"P Variance", "모분산"},  // 13
    {"P SD", "모표준편차"},  // 14
    {"CV", "변이계수"},  // 15
    {"Skewness", "편포도"},  // 16
    {"P Skewness", "모편포도계수"},  // 17
    {"Kurtosis", "첨도"},  // 18
    {"P Ku. Coeff.", "모첨도계수"},  // 19
    {"P Kurtosis", "모첨도"},  // 20
    {"P Value:", "확  률:"},  // 21
    {"Decision:", "결  론:"},  // 22
    {"Statistic:", "통계량:"},  // 23
    {"Degree F:", "자유도:"},  // 24
    {"Significance (0.05):", "유의수준 (α= 0.05):"},  // 25
    {"significant.", "있습니다."},  // 26
    {"NOT significant.", "없습니다."},  // 27
    {"Statistic:", "통 계 량:"},  // 28
    {"P Value:", "확    률:"},  // 29
    {"Decision:", "결    론:"},  // 30
    {"Variable: ", "변 수 명: "},  // 31
    {"Sample N: ", "표본크기: "},  // 32
    {" The difference between groups is ", " 비교 집단 간에 통계적으로 유의한 차이가 "},  // 33
    {"TEST", "검정법"},  // 34
    {"TEST", "검 정 법"},  // 35
    {"Correlation Coefficient:", "상관계수:"},  // 36
    {" The two variables are ", " 두 변수 간에 "},  // 37
    {"positively ", "양의 "},  // 38
    {"negatively ", "음의 "},  // 39
    {"correlated.", "상관관계가 있습니다."},  // 40
    {"NOT correlated.", "상관관계가 없습니다."},  // 41
    {"Sample number is too small!", "표본크기가 너무 작습니다!"},  // 42
    {"Sample number is too large!", "표본크기가 너무 큽니다!"},  // 43
    {"No items to select.......", "원하는 선택 항목이 없습니다."},  // 44
    {"No file in use....", "사용 중인 Korvex 파일이 없습니다."},  // 45
    {"Could not read file......", "파일을 읽을 수 없습니다."},  // 46
    {"Could not find files.....", "원하는 파일이 없습니다....."},  // 47
    {"File name is not valid...", "파일명이 부적절합니다......"},  // 48
    {"Same file already exists...", "같은 파일명이 존재합니다."},  // 49
    {"Drive name is not valid!", "드라이브명 입력이 잘못되었습니다."},  // 50
    {"Write protect on the diskette!", "디스크에 쓰기방지 장치가 있습니다."},  // 51
    {"Drive is not ready........", "드라이브가 준비되지 않았습니다."},  // 52
    {"Disk is not formatted!", "디스크가 포맷되지 않았습니다."},  // 53
    {"Your printer is not ready!", "프린터가 켜지지 않았습니다!"},  // 54
    {"Could not find string!", "검색되지 않습니다!"},  // 55
    {"Could not find string any more", "더 이상 검색되지 않습니다!"},  // 56
    {"Statistical Error", "통계 처리 오류"},  // 57
};

// Pure ASCII text is the same in both encodings, so Pick returns it without looking in the cache.
bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Checks only the structure: the lead byte fixes a length of 1 to 4 bytes, and every byte after it
// must have the form 10xxxxxx. Text that fails is taken to be CP949 already.
bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // The lead bytes 0xC0 and 0xC1 are rejected for two-byte sequences, as UTF-8 does not allow
    // them.
    if (n == 0 || i + n > s.size() || (n == 2 && c < 0xC2)) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// Literals number a few thousand; past this many distinct texts (texts assembled with data passed to
// SETLANG), convert without caching so the cache cannot grow without bound.
constexpr size_t kCacheLimit = 20000;

// The conversion cache; function-local so that texts built during static initialisation find it ready.
// Node-based: references to entries stay valid.
struct Cache {
  std::mutex lock;
  // Maps the UTF-8 text to its CP949 bytes. The shown code never erases an entry, so references
  // handed out by CP949TEXT stay valid.
  std::unordered_map<std::string, std::string> texts;
};
Cache& TheCache() {
  static Cache c;
  return c;
}

std::string Pick(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  if (!IsValidUtf8(text)) return std::string(text);  // already CP949
  {
    Cache& c = TheCache();
    std::lock_guard<std::mutex> guard(c.lock);
    // When the cache is full and the text is new, the text is converted without being stored;
    // texts already cached are still served from the cache.
    if (c.texts.size() >= kCacheLimit && !c.texts.count(std::string(text))) return kv::sys::Utf8ToCp949(text);
  }
  // The guard's scope ends before this call because CP949TEXT locks the same mutex, which is not
  // recursive.
  return CP949TEXT(text);
}

}  // namespace

// Entries are numbered from 1; 0 or 58 throws out_of_range instead of reading past the table.
std::string& TMessageTable::operator[](int n) {
  if (n < 1 || n > kMessageCount) throw std::out_of_range("AMSG_ entry " + std::to_string(n) + " (1-57)");
  return texts_[static_cast<size_t>(n - 1)];
}

const std::string& TMessageTable::operator[](int n) const {
  // Reuses the range check of the non-const overload; that overload only returns a reference and
  // writes nothing.
  return const_cast<TMessageTable&>(*this)[n];
}

const std::string& CP949TEXT(std::string_view utf8) {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> guard(c.lock);
  auto it = c.texts.find(std::string(utf8));
  // Each distinct text is converted once, when it is first asked for; later calls return the
  // stored bytes.
  if (it == c.texts.end()) it = c.texts.emplace(std::string(utf8), kv::sys::Utf8ToCp949(utf8)).first;
  return it->second;
}

// NOW_LANG is read at each call, so a change of language affects every text built after the
// change.
std::string SETLANG(std::string_view cKorean, std::string_view cEnglish) { return SETLANG(cKorean, cEnglish, NOW_LANG); }

std::string SETLANG(std::string_view cKorean, std::string_view cEnglish, int nLang) {
  // Any nLang other than kLangEnglish, for example 0 or 3, selects the Korean text.
  return Pick(nLang == kLangEnglish ? cEnglish : cKorean);
}

// Without an argument the table is built in English, whatever NOW_LANG holds.
TMessageTable MESSAGE() { return MESSAGE(kLangEnglish); }

TMessageTable MESSAGE(int nLang) {
  TMessageTable table;
  for (int n = 1; n <= kMessageCount; ++n) {
    const MessagePair& m = kMessages[n - 1];
    // English texts are copied as they are, and Korean ones come through the shared conversion
    // cache.
    table[n] = nLang == kLangEnglish ? std::string(m.english) : CP949TEXT(m.korean);
  }
  return table;
}

}  // namespace kv::common
