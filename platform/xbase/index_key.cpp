// Key encodings of NTX and CDX orders and the index layer's error objects.
#include "platform/xbase/index_key.h"

#include <cmath>
#include <cstring>

#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/error.h"
#include "platform/xbase/number_format.h"

namespace kv::xbase {

char KeyTypeOf(const Value& v) {
  switch (v.Type()) {
    case VType::Char: return 'C';
    case VType::Num: return 'N';
    case VType::Date: return 'D';
    case VType::Logic: return 'L';
    default: return 0;
  }
}

int KeySizeOf(const Value& v, IndexFormat fmt) {
  switch (KeyTypeOf(v)) {
    case 'C': return static_cast<int>(v.Str().size());
    case 'N': return fmt == IndexFormat::Cdx ? 8 : v.Shape().Len();
    case 'D': return 8;
    case 'L': return 1;
    default: return 0;
  }
}

namespace {

std::string Fit(std::string s, int size) {
  s.resize(static_cast<size_t>(size), ' ');
  return s;
}

// STR's text of a number made a key in place: leading blanks as zeros, and for a negative value its '-'
// a zero as well and every digit complemented.
void NtxNumberText(char* s, size_t n) {
  size_t i = 0;
  while (i < n && s[i] == ' ') s[i++] = '0';
  if (i < n && s[i] == '-') {
    s[i] = '0';
    for (size_t j = 0; j < n; ++j)
      if (s[j] >= '0' && s[j] <= '9') s[j] = static_cast<char>(0x5C - s[j]);
  }
}

std::string NtxNumber(double d, int size, int dec) {
  // The double's own expansion, as the keys have always been made: an index written before keeps them.
  std::string s = ExpansionText(d, size < 1 ? 10 : size, dec < 0 ? 0 : dec);
  if (s.size() != static_cast<size_t>(size) || s.find('*') != std::string::npos) return std::string(size, '*');
  NtxNumberText(s.data(), s.size());
  return s;
}

}  // namespace

std::string CdxDoubleKey(double d) {
  if (d == 0.0) d = 0.0;  // -0 sorts as +0
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  if (std::signbit(d)) bits = ~bits;
  else bits ^= 0x8000000000000000ULL;
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFF);
  return out;
}

double CdxDoubleFromKey(std::string_view key) {
  if (key.size() < 8) return 0.0;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<uint8_t>(key[i]);
  if (bits & 0x8000000000000000ULL) bits ^= 0x8000000000000000ULL;
  else bits = ~bits;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

std::string NtxKey(const Value& v, char type, int keySize, int dec) {
  switch (type) {
    case 'C': return Fit(v.Str(), keySize);
    case 'N': return NtxNumber(v.Num(), keySize, dec);
    case 'D': return Fit(DTOS(v), keySize);
    case 'L': return Fit(v.Bool() ? "T" : "F", keySize);
    default: return std::string(static_cast<size_t>(keySize), ' ');
  }
}

bool NtxKeyOfNumberText(std::string_view text, int dec, char* out) {
  const size_t n = text.size();
  if (n == 0 || dec < 0 || (dec > 0 && n < static_cast<size_t>(dec) + 2)) return false;
  size_t at = 0;
  while (at < n && text[at] == ' ') ++at;
  const bool neg = at < n && text[at] == '-';
  at += neg;
  const size_t point = dec > 0 ? n - static_cast<size_t>(dec) - 1 : n;
  // One integer digit at least, a zero only alone, then the point and exactly `dec` decimals.
  if (at >= point || (text[at] == '0' && point - at > 1) || (dec > 0 && text[point] != '.')) return false;
  size_t digits = 0;
  bool nonzero = false;
  for (size_t j = at; j < n; ++j) {
    if (j == point) continue;
    if (text[j] < '0' || text[j] > '9') return false;
    nonzero = nonzero || text[j] != '0';
    ++digits;
  }
  // Fifteen digits read into the nearest double and printed again to `dec` decimals give the same
  // digits; STR prints a negative zero without its sign.
  if (digits > 15 || (neg && !nonzero)) return false;
  std::memcpy(out, text.data(), n);
  NtxNumberText(out, n);
  return true;
}

std::string CdxKey(const Value& v, char type, int keySize) {
  switch (type) {
    case 'C': return Fit(v.Str(), keySize);
    case 'N': return CdxDoubleKey(v.Num());
    case 'D': return CdxDoubleKey(static_cast<double>(v.Julian()));
    case 'L': return Fit(v.Bool() ? "T" : "F", keySize);
    default: return std::string(static_cast<size_t>(keySize), ' ');
  }
}

std::string SeekKey(const Value& v, char type, IndexFormat fmt, int keySize, int dec) {
  if (type == 'C') {
    std::string s = v.Str();
    if (s.size() > static_cast<size_t>(keySize)) s.resize(static_cast<size_t>(keySize));
    return s;
  }
  return fmt == IndexFormat::Ntx ? NtxKey(v, type, keySize, dec) : CdxKey(v, type, keySize);
}

Value KeyValue(std::string_view key, char type, IndexFormat fmt, int dec) {
  switch (type) {
    case 'C': return Value::Char(std::string(key));
    case 'L': return Value::Logical(!key.empty() && key[0] == 'T');
    case 'D':
      if (fmt == IndexFormat::Cdx) return Value::Date(static_cast<int64_t>(CdxDoubleFromKey(key)));
      return STOD(key);
    case 'N': {
      if (fmt == IndexFormat::Cdx) return Value::Num(CdxDoubleFromKey(key), dec);
      if (!key.empty() && key.find_first_not_of('*') == std::string_view::npos)
        return Value::FieldNum(0.0, static_cast<int>(key.size()), dec);
      std::string s(key);
      bool neg = false;
      for (char& c : s)
        if (c >= 0x23 && c <= 0x2C) {  // complemented digits of a negative key
          c = static_cast<char>(0x5C - c);
          neg = true;
        }
      double d = std::strtod(s.c_str(), nullptr);
      int len = static_cast<int>(key.size());
      return Value::FieldNum(neg ? -d : d, len, dec);
    }
    default: return Value();
  }
}

void ThrowIndexCorrupt(const std::string& file, uint64_t offset, const std::string& what) {
  KvError e(EG_CORRUPTION, 1012, kIndexCorruptText, what + " (byte " + std::to_string(offset) + ")", "DBFIDX");
  e.fileName = file;
  e.osCode = kOsCorruption;
  e.severity = ES_ERROR;
  throw e;
}

void ThrowIndexError(int genCode, const std::string& desc, const std::string& file, const std::string& op) {
  KvError e(genCode, genCode * 1000, desc, op, "DBFIDX");
  e.fileName = file;
  throw e;
}

}  // namespace kv::xbase
