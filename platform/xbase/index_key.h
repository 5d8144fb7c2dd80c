// Index keys: how a key expression's value becomes the fixed-length byte string an NTX page or a CDX
// leaf stores, and how one index error is raised. Keys compare as unsigned bytes (CP949 byte order for
// character keys), so every encoding below is order-preserving.
//
//   type  NTX (key size from the expression)              CDX
//   C     the bytes, blank-padded or cut to the key size  the same
//   N     STR(v, size, dec), leading blanks -> "0";        8 bytes: the IEEE double big-endian, sign bit
//         a negative value: "-" -> "0" and every digit    flipped when >= 0 (-0 counts as +0), every bit
//         d -> 0x5C - d (so -0.01 = ",,,,,,,.,+");       inverted when < 0 (0 = 80 00 .. 00)
//         too wide: all "*" (below every other key)
//   D     "YYYYMMDD", 8 blanks when empty                 the Julian day as a double, encoded like N
//   L     "T" / "F"                                       "T" / "F"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace kv::xbase {

enum class IndexFormat { Ntx, Cdx };

// The type letter of a key value ('C', 'N', 'D', 'L'); 0 for a type that cannot be a key.
char KeyTypeOf(const Value& v);

// The key size an expression value gives: C its length, N the width STR prints (NTX) or 8 (CDX),
// D 8, L 1.
int KeySizeOf(const Value& v, IndexFormat fmt);

// The full stored key of a value. `dec` is the NTX numeric key's decimals.
std::string NtxKey(const Value& v, char type, int keySize, int dec);
std::string CdxKey(const Value& v, char type, int keySize);
// The NTX key of a number as an N field of the key's size stores it, written to out (text.size()
// bytes) without reading the number: true when the text is laid out as STR(value, size, dec) lays its
// value out (blanks, an optional '-', the digits without a leading zero, the point and `dec` decimals,
// fifteen digits at most), so that the key is the one NtxKey gives the field's value; false for any
// other text, whose value must be read.
bool NtxKeyOfNumberText(std::string_view text, int dec, char* out);

// The byte string a SEEK compares with: the full key for N, D and L; for C the value's bytes cut to
// the key size but not padded, so that it matches as a prefix.
std::string SeekKey(const Value& v, char type, IndexFormat fmt, int keySize, int dec);

// The value a stored key stands for (ordKeyVal()).
Value KeyValue(std::string_view key, char type, IndexFormat fmt, int dec);

// The pad byte of CDX trailing compression: a blank for C and L keys, NUL for N and D.
inline uint8_t CdxPadByte(char type) { return (type == 'N' || type == 'D') ? 0x00 : 0x20; }

// The order-preserving 8 bytes of a double, and back.
std::string CdxDoubleKey(double d);
double CdxDoubleFromKey(std::string_view key);

// A damaged index file: the error object "Corruption detected on auto-open index file" (OS code 1012),
// with the byte offset and what was wrong in the operation text.
[[noreturn]] void ThrowIndexCorrupt(const std::string& file, uint64_t offset, const std::string& what);
// Any other refusal of the index layer (a key too long, a bad expression type, ...).
[[noreturn]] void ThrowIndexError(int genCode, const std::string& desc, const std::string& file,
                                  const std::string& op);

inline constexpr const char* kIndexCorruptText = "Corruption detected on auto-open index file";

}  // namespace kv::xbase
