// Decoding and encoding field values in record buffers.
#include "platform/xbase/dbf_fields.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/error.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"

namespace kv::xbase {

namespace {
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
int64_t Le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<int64_t>(v);
}
void PutLe64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool NullBit(const TDbfHeader& h, int bit, const uint8_t* rec) {
  if (bit < 0 || h.nullFlagsField < 0) return false;
  const auto& nf = h.fields[h.nullFlagsField];
  return (rec[nf.offset + bit / 8] >> (bit % 8)) & 1;
}
void SetBit(const TDbfHeader& h, int bit, uint8_t* rec, bool on) {
  if (bit < 0 || h.nullFlagsField < 0) return;
  const auto& nf = h.fields[h.nullFlagsField];
  uint8_t& b = rec[nf.offset + bit / 8];
  if (on) b |= static_cast<uint8_t>(1u << (bit % 8));
  else b &= static_cast<uint8_t>(~(1u << (bit % 8)));
}

[[noreturn]] void TypeError(const TFieldDesc& f, const std::string& file) {
  KvError e(EG_DATATYPE, 1020, "Data type error: " + f.name, "FIELDPUT", kDbfSubsystem);
  e.fileName = file;
  throw e;
}
[[noreturn]] void WidthError(const TFieldDesc& f, const std::string& file) {
  KvError e(EG_DATAWIDTH, 1021, "Data width error: " + f.name, "FIELDPUT", kDbfSubsystem);
  e.fileName = file;
  throw e;
}

constexpr uint64_t kBlanks8 = 0x2020202020202020ULL;
constexpr uint64_t kZeros8 = 0x3030303030303030ULL;
constexpr double kTens[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

uint64_t Load8(const uint8_t* p) {
  uint64_t w = 0;
  std::memcpy(&w, p, 8);
  return w;
}

// The low `bytes` bytes of a word (0..7).
uint64_t LowBytes(unsigned bytes) { return (uint64_t{1} << (8 * bytes)) - 1; }

// The commonest stored number, as this table and most writers store it: a field of 8 to 16 bytes
// holding blanks, then at most 8 characters [-]digits[.digits] up to its end. Read as one word with no
// loop over the bytes: the characters are shifted down to the word's low bytes (the first character is
// the lowest byte), the point is found and taken out, the digits are checked and their value made in
// three multiplications. False for any other text (the caller reads it byte by byte).
//   "   -250.00": blanks 3, sign, digits "25000" with 2 after the point: -25000 / 10^2.
bool ParseShortNumber(const uint8_t* p, size_t len, double& out) {
  if (len - 8 > 8) return false;  // len outside 8..16
  // Everything before the last eight bytes must be blank (the shift keeps the first len - 8 bytes).
  if (len > 8 && ((Load8(p) ^ kBlanks8) << (8 * (16 - len)))) return false;
  uint64_t w = Load8(p + len - 8);
  const uint64_t nonBlank = w ^ kBlanks8;
  if (nonBlank == 0) {
    out = 0.0;  // a blank field
    return true;
  }
  const unsigned lead = static_cast<unsigned>(__builtin_ctzll(nonBlank)) >> 3;
  w >>= 8 * lead;
  unsigned chars = 8 - lead;
  const bool neg = (w & 0xFF) == '-';
  if (neg) {
    w >>= 8;
    --chars;
  }
  // The first character that is no digit (digits have bit 4 set, '.' has not; bytes past the
  // characters are zero): the point, taken out, or text that is not read here.
  unsigned frac = 0;
  if (const uint64_t notDigit = ~w & 0x1010101010101010ULL) {
    const unsigned at = static_cast<unsigned>(__builtin_ctzll(notDigit)) >> 3;
    if (at < chars) {
      if (((w >> (8 * at)) & 0xFF) != '.') return false;
      const uint64_t below = LowBytes(at);
      w = (w & below) | ((w >> 8) & ~below);
      --chars;
      frac = chars - at;
    }
  }
  if (chars == 0) return false;
  // The digits moved up to the word's top, '0's below them: eight digits with leading zeros.
  const unsigned pad = 8 - chars;
  w = (w << (8 * pad)) | (kZeros8 & LowBytes(pad));
  // Every byte '0'..'9': high nibble 3, low nibble at most 9.
  if ((w & 0xF0F0F0F0F0F0F0F0ULL) != kZeros8 || (((w & 0x0F0F0F0F0F0F0F0FULL) + 0x0606060606060606ULL) & 0x1010101010101010ULL))
    return false;
  // Pairs, then fours, then the eight digits' value (first digit in the lowest byte).
  w -= kZeros8;
  w = w * 10 + (w >> 8);
  w = (((w & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
       (((w >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >> 32;
  // At most eight digits: the integer and the power of ten are exact, so the quotient is the double
  // nearest the text.
  const double v = static_cast<double>(static_cast<uint32_t>(w)) / kTens[frac];
  out = neg ? -v : v;
  return true;
}

// The layout a field of `dec` decimals has when this table's writers (and most others) store it: blanks,
// an optional sign and digits, then the point and exactly `dec` digits at the end, all within the last
// eight bytes (before them only blanks). Read with no branch on the text: the point is taken out at its
// place, every byte is classed as digit or not at once, and the bytes before the first digit must be
// blanks with at most a '-' next to it. False for any other text (the caller reads it in full).
//   "   -250.00" (N(10,2)): last eight " -250.00", point out -> "  -25000", sign, value 25000 / 10^2.
bool ParseLaidOutNumber(const uint8_t* p, size_t len, int dec, double& out) {
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  if (len - 8 > 8 || static_cast<unsigned>(dec) > 7) return false;  // len outside 8..16, dec outside 0..7
  if (len > 8 && ((Load8(p) ^ kBlanks8) << (8 * (16 - len)))) return false;
  uint64_t w = Load8(p + len - 8);
  if (dec > 0) {
    const unsigned at = 7 - static_cast<unsigned>(dec);  // the point's byte
    if (((w >> (8 * at)) & 0xFF) != '.') return false;
    const uint64_t below = LowBytes(at);
    // The bytes below the point move up into its place; a blank comes in at the bottom.
    w = ((w & below) << 8) | (w & ~LowBytes(at + 1)) | ' ';
  }
  // Per byte: a = byte ^ '0' is below 10 exactly for a digit (no borrow crosses a byte).
  const uint64_t a = w ^ kZeros8;
  const uint64_t digit = ~(((a | kHigh) - 0x0A0A0A0A0A0A0A0AULL) | a) & kHigh;
  const uint64_t other = ((~digit & kHigh) >> 7) * 0xFF;  // 0xFF on every byte that is no digit
  // The bytes that are no digits come first, and the decimals (or the last byte) are digits, ...
  if (((other + 1) & other) || (other & ~LowBytes(dec > 0 ? 8 - static_cast<unsigned>(dec) : 7))) return false;
  // ... blanks, the last of them possibly a '-' ('-' ^ ' ' == 0x0D).
  const uint64_t marks = (w ^ kBlanks8) & other;
  const uint64_t last = other & ~(other >> 8);  // the byte before the digits
  if (marks && marks != (last & 0x0D0D0D0D0D0D0D0DULL)) return false;
  // Eight digits with leading zeros, the first in the lowest byte: pairs, fours, then the value.
  uint64_t v = a & ~other;
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
       (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >> 32;
  const double d = static_cast<double>(static_cast<uint32_t>(v)) / kTens[dec];
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  bits |= static_cast<uint64_t>(marks != 0) << 63;
  std::memcpy(&out, &bits, 8);
  return true;
}

}  // namespace

double ParseNumberField(const uint8_t* p, size_t len, int dec) {
  if (double v = 0; ParseLaidOutNumber(p, len, dec, v)) return v;
  return ParseNumberField(p, len);
}

double ParseNumberField(const uint8_t* p, size_t len) {
  if (double v = 0; ParseShortNumber(p, len, v)) return v;
  const uint8_t* s = p;
  const uint8_t* e = p + len;
  // Leading blanks eight at a time (the first byte is the lowest of the word).
  while (e - s >= 8) {
    uint64_t w = 0;
    std::memcpy(&w, s, 8);
    w ^= 0x2020202020202020ULL;
    if (w) {
      s += __builtin_ctzll(w) >> 3;
      break;
    }
    s += 8;
  }
  while (s < e && *s == ' ') ++s;
  // The usual stored form, [-]digits[.digits] with at most 15 digits and blanks around, by hand: the
  // integer of the digits and the power of ten are both exact, so their one correctly rounded quotient
  // is the double nearest the text, as from_chars gives it.
  {
    const uint8_t* q = s;
    const bool neg = q < e && *q == '-';
    q += neg;
    const uint8_t* digitsAt = q;
    uint64_t n = 0;  // wraps harmlessly past 19 digits: such text is not taken here
    unsigned d = 0;
    while (q < e && (d = static_cast<unsigned>(*q) - '0') < 10) {
      n = n * 10 + d;
      ++q;
    }
    size_t digits = static_cast<size_t>(q - digitsAt), frac = 0;
    if (q < e && *q == '.') {
      const uint8_t* fracAt = ++q;
      while (q < e && (d = static_cast<unsigned>(*q) - '0') < 10) {
        n = n * 10 + d;
        ++q;
      }
      frac = static_cast<size_t>(q - fracAt);
      digits += frac;
    }
    while (q < e && *q == ' ') ++q;
    if (q == e && digits > 0 && digits <= 15) {
      const double v = static_cast<double>(n) / kTens[frac];
      return neg ? -v : v;
    }
  }
  const uint8_t* b = e;
  while (b > s && b[-1] == ' ') --b;
  if (s == b) return 0.0;
  const char* t = reinterpret_cast<const char*>(s);
  const char* te = reinterpret_cast<const char*>(b);
  // Other writers store a plus sign, and exponents ("1.42948681360561E+03"); from_chars reads every
  // such form exactly (the nearest double to the decimal text).
  if (*t == '+') ++t;
  double d = 0.0;
  auto r = std::from_chars(t, te, d, std::chars_format::general);
  if (r.ec != std::errc()) return 0.0;
  return d;
}

Value WideNumberField(const uint8_t* p, size_t len, int dec) {
  const double d = ParseNumberField(p, len, dec);
  const Value plain = Value::FieldNum(d, static_cast<int>(len), dec);
  size_t digits = 0;
  for (size_t i = 0; i < len; ++i) {
    if (p[i] >= '0' && p[i] <= '9') ++digits;
    else if (p[i] != ' ' && p[i] != '-' && p[i] != '.') return plain;  // a sign or an exponent: as read
  }
  if (digits <= 15) return plain;
  const Value n = VAL(std::string_view(reinterpret_cast<const char*>(p), len));
  if (n.Numeral().empty() || n.Num() != d) return plain;
  return n.FieldShaped(static_cast<int>(len), dec);
}

bool IsBlankNumberField(const uint8_t* p, size_t len) {
  for (size_t i = 0; i < len; ++i)
    if (p[i] != ' ' && p[i] != '*') return false;
  return true;
}

bool StoredAlike(const TFieldDesc& a, const TFieldDesc& b) {
  return a.type == b.type && a.len == b.len && a.dec == b.dec && !a.IsMemo() && a.nullBit < 0 && b.nullBit < 0;
}

std::string NumberFieldText(double d, int len, int dec) {
  if (!std::isfinite(d)) return {};
  std::string s = FormatNum(d, len, dec);
  if (s.size() != static_cast<size_t>(len) || s.find('*') != std::string::npos) return {};
  return s;
}

std::string NumberFieldText(const Value& v, int len, int dec) {
  if (v.Numeral().empty()) return NumberFieldText(v.Num(), len, dec);
  std::string s = FormatNum(v, len, dec);
  if (s.size() != static_cast<size_t>(len) || s.find('*') != std::string::npos) return {};
  return s;
}

uint32_t MemoBlockOf(const TDbfHeader& h, const TFieldDesc& f, const uint8_t* rec) {
  const uint8_t* p = rec + f.offset;
  if (f.len == 4) return Le32(p);
  double d = ParseNumberField(p, f.len);
  return d >= 1.0 && d < 4294967296.0 ? static_cast<uint32_t>(d) : 0;
}

FieldInfo ExprFieldInfo(const TFieldDesc& f) {
  FieldInfo fi;
  fi.name = f.name;
  fi.len = static_cast<int>(f.len);
  fi.dec = f.dec;
  switch (f.type) {
    case 'F': case 'N': fi.type = 'N'; break;
    case 'I': fi.type = 'N'; fi.len = 10; fi.dec = 0; break;
    case 'B': fi.type = 'N'; fi.len = 20; break;
    case 'Y': fi.type = 'N'; fi.len = 20; fi.dec = 4; break;
    case 'T': fi.type = 'D'; fi.len = 8; fi.dec = 0; break;
    case 'V': case 'Q': fi.type = 'C'; fi.dec = 0; break;
    case 'G': case 'P': case 'M': fi.type = 'M'; fi.dec = 0; break;
    default: fi.type = f.type; break;
  }
  return fi;
}

Value DecodeStoredField(const TDbfHeader& h, const TFieldDesc& f, const uint8_t* rec, TMemoFile* memo,
                        const std::string& file) {
  const uint8_t* p = rec + f.offset;
  if (NullBit(h, f.nullBit, rec)) return Value::Nil();
  switch (f.type) {
    case 'C':
      return Value::Char(reinterpret_cast<const char*>(p), f.len);
    case 'N': case 'F':
      if (f.len > 15) return WideNumberField(p, f.len, f.dec);
      return Value::FieldNum(ParseNumberField(p, f.len, f.dec), static_cast<int>(f.len), f.dec);
    case 'D': {
      int y = 0, m = 0, d = 0;
      for (int i = 0; i < 8; ++i) {
        if (p[i] < '0' || p[i] > '9') return Value::Date(0);
        int dig = p[i] - '0';
        if (i < 4) y = y * 10 + dig;
        else if (i < 6) m = m * 10 + dig;
        else d = d * 10 + dig;
      }
      return Value::Date(JulianFromYmd(y, m, d));
    }
    case 'L':
      return Value::Logical(std::strchr("TtYy", p[0]) != nullptr && p[0] != 0);
    case 'M': case 'G': case 'P': {
      uint32_t block = MemoBlockOf(h, f, rec);
      if (block == 0 || memo == nullptr) return Value::Memo({});
      return Value::Memo(memo->Read(block));
    }
    case 'I':
      return Value::FieldNum(static_cast<int32_t>(Le32(p)), 10, 0);
    case 'B': {
      double d;
      uint64_t bits = static_cast<uint64_t>(Le64(p));
      std::memcpy(&d, &bits, 8);
      return Value::FieldNum(std::isfinite(d) ? d : 0.0, 20, f.dec);
    }
    case 'Y':
      return Value::FieldNum(static_cast<double>(Le64(p)) / 10000.0, 20, 4);
    case 'T':
      return Value::Date(Le32(p));
    case 'V': case 'Q': {
      size_t n = f.len;
      if (NullBit(h, f.varBit, rec)) n = std::min<size_t>(p[f.len - 1], f.len - 1);
      return Value::Char(std::string(reinterpret_cast<const char*>(p), n));
    }
    default:  // _NullFlags and other system fields are not user data
      return Value::Char(std::string(reinterpret_cast<const char*>(p), f.len));
  }
}

void EncodeField(const TDbfHeader& h, const TFieldDesc& f, uint8_t* rec, const Value& v, TMemoFile* memo,
                 const std::string& file) {
  uint8_t* p = rec + f.offset;
  if (v.IsNil()) {
    if (f.nullBit >= 0) {
      SetBit(h, f.nullBit, rec, true);
      return;
    }
    TypeError(f, file);
  }
  switch (f.type) {
    case 'C': {
      if (!v.IsText()) TypeError(f, file);
      const std::string& s = v.Str();
      size_t n = std::min<size_t>(s.size(), f.len);
      // A text cut to the field ends before a double-byte character that would not fit whole: half of one
      // is no character at all.
      if (n < s.size()) n = WholeCharBytes(s, n);
      std::memcpy(p, s.data(), n);
      std::memset(p + n, ' ', f.len - n);
      break;
    }
    case 'N': case 'F': {
      if (!v.IsNum()) TypeError(f, file);
      std::string s = NumberFieldText(v, static_cast<int>(f.len), f.dec);
      if (s.empty()) WidthError(f, file);
      std::memcpy(p, s.data(), f.len);
      break;
    }
    case 'D': {
      if (!v.IsDate()) TypeError(f, file);
      std::string s = DTOS(v);
      if (s.size() != 8) s.assign(8, ' ');
      std::memcpy(p, s.data(), 8);
      break;
    }
    case 'L':
      if (!v.IsLogical()) TypeError(f, file);
      p[0] = v.Bool() ? 'T' : 'F';
      break;
    case 'M': case 'G': case 'P': {
      if (!v.IsText()) TypeError(f, file);
      if (memo == nullptr) ThrowTable(EG_WRITE, "Could not write memo file", file, "FIELDPUT");
      uint32_t block = memo->Write(MemoBlockOf(h, f, rec), v.Str());
      if (f.len == 4) {
        PutLe32(p, block);
      } else {
        std::string s = block ? std::to_string(block) : std::string();
        std::memset(p, ' ', f.len);
        std::memcpy(p + f.len - s.size(), s.data(), s.size());
      }
      break;
    }
    case 'I': {
      if (!v.IsNum()) TypeError(f, file);
      double d = std::round(v.Num());
      if (!(d >= -2147483648.0 && d <= 2147483647.0)) WidthError(f, file);
      PutLe32(p, static_cast<uint32_t>(static_cast<int32_t>(d)));
      break;
    }
    case 'B': {
      if (!v.IsNum()) TypeError(f, file);
      double d = v.Num();
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      PutLe64(p, bits);
      break;
    }
    case 'Y': {
      if (!v.IsNum()) TypeError(f, file);
      double d = std::round(v.Num() * 10000.0);
      if (!(std::fabs(d) < 9.2e18)) WidthError(f, file);
      PutLe64(p, static_cast<uint64_t>(static_cast<int64_t>(d)));
      break;
    }
    case 'T':
      if (!v.IsDate()) TypeError(f, file);
      PutLe32(p, static_cast<uint32_t>(v.Julian()));
      PutLe32(p + 4, 0);
      break;
    case 'V': case 'Q': {
      if (!v.IsText()) TypeError(f, file);
      const std::string& s = v.Str();
      size_t n = std::min<size_t>(s.size(), f.len);
      std::memset(p, f.type == 'V' ? ' ' : 0, f.len);
      std::memcpy(p, s.data(), n);
      bool isShort = n < f.len;
      if (isShort) {
        std::memset(p + n, 0, f.len - n);
        p[f.len - 1] = static_cast<uint8_t>(n);
      }
      SetBit(h, f.varBit, rec, isShort);
      break;
    }
    default:
      TypeError(f, file);
  }
  SetBit(h, f.nullBit, rec, false);
}

}  // namespace kv::xbase
