// CP949 (Korean code page, Unified Hangul Code) <-> UTF-8.
// Inside the system every text is a CP949 byte string; these convert at the edges (file names, drawing,
// clipboard) and turn Korean literals written as UTF-8 in source into the bytes the system works with.
#pragma once

#include <string>
#include <string_view>

namespace kv::sys {

// CP949 bytes to UTF-8. A byte sequence that is not valid CP949 becomes '?' (one per bad byte), so a
// damaged table never stops a conversion.
std::string Cp949ToUtf8(std::string_view cp949);

// The CP949 text with every byte that starts no character (a lead byte cut off at the end, a pair that
// is no character, 0x80, 0xFF) made '?', as Cp949ToUtf8 shows it; *pReplaced (when given) counts them.
std::string Cp949Mended(std::string_view cp949, size_t* pReplaced = nullptr);

// UTF-8 to CP949 bytes. A character CP949 cannot hold, or a bad UTF-8 sequence, becomes '?'; *pUnkept (when
// given) counts them, so that a text brought into a table can say how many it could not keep.
std::string Utf8ToCp949(std::string_view utf8, size_t* pUnkept = nullptr);

// A Korean literal written in UTF-8 source, as CP949 bytes: KO("한글") is "\xC7\xD1\xB1\xDB".
inline std::string KO(std::string_view utf8) { return Utf8ToCp949(utf8); }

// File names: the system holds them as CP949 text, the file system wants UTF-8.
inline std::string NativeName(std::string_view systemText) { return Cp949ToUtf8(systemText); }
inline std::string SystemName(std::string_view nativeName) { return Utf8ToCp949(nativeName); }

// True when b opens a two-byte CP949 character (the second byte then belongs to it).
constexpr bool IsCp949LeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Upper case of the Latin letters only: both bytes of a double-byte character stay as they are (a trail byte
// may fall in the range of the Latin letters), and UTF-8 text passes unharmed. Names of fields, files,
// classes and keys compare through it.
std::string UpperLatin(std::string_view s);

namespace literals {
// "한글"_cp949: the same as KO("한글").
inline std::string operator""_cp949(const char* s, std::size_t n) { return Utf8ToCp949(std::string_view(s, n)); }
}  // namespace literals

}  // namespace kv::sys
