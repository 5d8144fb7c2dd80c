// String functions over CP949 byte strings and the comparison rules of SET EXACT.
#include "platform/xbase/strings.h"

#include <algorithm>

#include "platform/sys/cp949.h"

namespace kv::xbase {

namespace {
using kv::sys::IsCp949LeadByte;

template <typename F>
std::string MapSingleBytes(std::string_view s, F f) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    // A lead byte with a byte after it starts a double-byte character, so both bytes stay
    // unmapped; a lead byte at the very end is mapped as a single byte.
    if (IsCp949LeadByte(c) && i + 1 < out.size()) {
      ++i;  // the trail byte belongs to the double-byte character
      continue;
    }
    out[i] = f(out[i]);
  }
  return out;
}
}  // namespace

std::string UPPER(std::string_view s) {
  // Only ASCII letters change, by 32 each; every byte above 127 is left as it is.
  return MapSingleBytes(s, [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
}

std::string LOWER(std::string_view s) {
  return MapSingleBytes(s, [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
}

std::string TRIM(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

std::string LTRIM(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return std::string(s.substr(i));
}

std::string ALLTRIM(std::string_view s) { return LTRIM(TRIM(s)); }

std::string SUBSTR(std::string_view s, long start) { return SUBSTR(s, start, static_cast<long>(s.size())); }

std::string SUBSTR(std::string_view s, long start, long count) {
  long len = static_cast<long>(s.size());
  // A negative start counts from the end: for "ABCDE", -2 gives start 5 - 2 + 1 = 4, so
  // SUBSTR("ABCDE", -2) is "DE"; a start before the text is taken as 1.
  if (start < 0) {
    start = len + start + 1;
    if (start < 1) start = 1;
  } else if (start == 0) {
    start = 1;
  }
  if (start > len || count <= 0) return "";
  // The count is cut to what is left from start: SUBSTR("ABC", 2, 10) takes 2 bytes, "BC".
  long n = std::min(count, len - start + 1);
  return std::string(s.substr(start - 1, n));
}

std::string LEFT(std::string_view s, long n) {
  if (n <= 0) return "";
  return std::string(s.substr(0, std::min<size_t>(n, s.size())));
}

std::string RIGHT(std::string_view s, long n) {
  if (n <= 0) return "";
  size_t k = std::min<size_t>(n, s.size());
  return std::string(s.substr(s.size() - k));
}

namespace {
// The byte positions where a character of the text starts: a double-byte character is one step, so a
// substring found at its trail byte (the end of one Hangul syllable and the start of the next can spell a
// third) is no match.
template <typename F>
void ForEachCharStart(std::string_view hay, size_t last, F f) {
  for (size_t i = 0; i <= last;) {
    if (!f(i)) return;
    // A lead byte that is the text's last byte has no trail, so the walk steps over it by one.
    i += IsCp949LeadByte(static_cast<unsigned char>(hay[i])) && i + 1 < hay.size() ? 2 : 1;
  }
}
}  // namespace

long AT(std::string_view needle, std::string_view hay) {
  if (needle.empty() || needle.size() > hay.size()) return 0;
  long at = 0;
  // Only starts up to hay.size() - needle.size() are tried, where the whole needle still fits; the
  // walk stops at the first match.
  ForEachCharStart(hay, hay.size() - needle.size(), [&](size_t i) {
    if (hay.compare(i, needle.size(), needle) != 0) return true;
    at = static_cast<long>(i) + 1;
    return false;
  });
  return at;
}

long RAT(std::string_view needle, std::string_view hay) {
  if (needle.empty() || needle.size() > hay.size()) return 0;
  long at = 0;
  ForEachCharStart(hay, hay.size() - needle.size(), [&](size_t i) {
    // Every character start is tried and the last match is kept, so the walk always runs to the
    // end.
    if (hay.compare(i, needle.size(), needle) == 0) at = static_cast<long>(i) + 1;
    return true;
  });
  return at;
}

size_t WholeCharBytes(std::string_view s, size_t n) {
  if (n >= s.size()) return s.size();
  size_t i = 0;
  while (i < n) {
    const size_t step = IsCp949LeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    // A double-byte character that would reach past n is left out: for a two-byte syllable
    // followed by "A" and n 1, the answer is 0.
    if (i + step > n) break;
    i += step;
  }
  return i;
}

std::string SPACE(long n) { return n > 0 ? std::string(n, ' ') : std::string(); }

std::string REPLICATE(std::string_view s, long n) {
  std::string out;
  if (n <= 0 || s.empty()) return out;
  out.reserve(s.size() * n);
  for (long i = 0; i < n; ++i) out += s;
  return out;
}

std::string PADL(std::string_view s, long n, char fill) {
  if (n <= 0) return "";
  // A text at least n bytes long is cut to its first n bytes, here as in PADR and PADC.
  if (static_cast<long>(s.size()) >= n) return std::string(s.substr(0, n));
  return std::string(n - s.size(), fill) + std::string(s);
}

std::string PADR(std::string_view s, long n, char fill) {
  if (n <= 0) return "";
  if (static_cast<long>(s.size()) >= n) return std::string(s.substr(0, n));
  return std::string(s) + std::string(n - s.size(), fill);
}

std::string PADC(std::string_view s, long n, char fill) {
  if (n <= 0) return "";
  if (static_cast<long>(s.size()) >= n) return std::string(s.substr(0, n));
  size_t total = n - s.size();
  // An odd number of fill bytes puts the extra one on the right: "AB" padded to 5 gets one fill
  // byte left and two right.
  size_t left = total / 2;
  return std::string(left, fill) + std::string(s) + std::string(total - left, fill);
}

std::string STRTRAN(std::string_view s, std::string_view find, std::string_view repl) {
  if (find.empty()) return std::string(s);
  std::string out;
  size_t pos = 0;
  while (true) {
    // Each search starts after the last replacement, so matches never overlap: "aaa" with "aa"
    // replaced by "b" gives "ba".
    size_t p = s.find(find, pos);
    if (p == std::string_view::npos) break;
    out.append(s.substr(pos, p - pos));
    out.append(repl);
    pos = p + find.size();
  }
  out.append(s.substr(pos));
  return out;
}

std::string STUFF(std::string_view s, long start, long del, std::string_view ins) {
  long len = static_cast<long>(s.size());
  // Start and delete count are clamped into the text: STUFF("ABCDE", 2, 10, "x") deletes to the
  // end and gives "Ax".
  if (start < 1) start = 1;
  if (start > len + 1) start = len + 1;
  if (del < 0) del = 0;
  if (start - 1 + del > len) del = len - (start - 1);
  std::string out(s.substr(0, start - 1));
  out.append(ins);
  out.append(s.substr(start - 1 + del));
  return out;
}

int ASC(std::string_view s) { return s.empty() ? 0 : static_cast<unsigned char>(s[0]); }

std::string CHR(long code) { return std::string(1, static_cast<char>(static_cast<unsigned char>(code & 0xFF))); }

bool ISALPHA(std::string_view s) {
  if (s.empty()) return false;
  unsigned char c = static_cast<unsigned char>(s[0]);
  // A lead byte counts as a letter only when a byte follows it.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (IsCp949LeadByte(c) && s.size() > 1);
}
bool ISDIGIT(std::string_view s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }
bool ISUPPER(std::string_view s) { return !s.empty() && s[0] >= 'A' && s[0] <= 'Z'; }
bool ISLOWER(std::string_view s) { return !s.empty() && s[0] >= 'a' && s[0] <= 'z'; }

int StrCompare(std::string_view a, std::string_view b, bool exact) {
  size_t la = a.size(), lb = b.size();
  if (exact) {
    // Trailing blanks of the longer text do not count.
    while (la > lb && a[la - 1] == ' ') --la;
    while (lb > la && b[lb - 1] == ' ') --lb;
  }
  size_t n = std::min(la, lb);
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (la == lb) return 0;
  // Equal over the shorter length. Non-exact: a longer left text still equals its prefix.
  if (!exact && lb < la) return 0;
  return la < lb ? -1 : 1;
}

bool StrEquals(std::string_view a, std::string_view b, bool exact) { return StrCompare(a, b, exact) == 0; }

}  // namespace kv::xbase
