// Field values in a record buffer: the stored bytes of each field type to a Value and back.
//
//   type  bytes      stored as
//   C     1..65535   raw CP949 bytes, blank padded on the right
//   N F   1..255     ASCII number right-aligned, "." before the decimals; all blanks (or asterisks) = no
//                    value, a missing value that reads as 0 (IsBlankNumberField);
//                    a value too wide is refused (the classic writers store asterisks and lose it). Read
//                    back are also the forms other writers store: a leading "+", an exponent ("1.5E+03"),
//                    blanks on either side.
//   D     8          YYYYMMDD; 8 blanks = empty date
//   L     1          T t Y y = true; F f N n, blank or "?" = false
//   M     10 (4)     memo block number, ASCII right-aligned (VFP: u32 LE); blanks or 0 = no memo
//   VFP: I 4 (i32 LE), B 8 (double LE), Y 8 (i64 LE / 10000), T 8 (u32 LE Julian day, u32 LE ms),
//        V/Q n (short values keep their length in the last byte, flagged in _NullFlags), G/P like M;
//        a field whose bit in _NullFlags is set is NULL and reads as NIL.
#pragma once

#include <cstdint>
#include <string>

#include "platform/xbase/dbf_header.h"
#include "platform/xbase/expr_source.h"
#include "platform/xbase/memo_file.h"
#include "platform/xbase/value.h"

namespace kv::xbase {

// The numeric value of N field text, exact (blanks and bad text read as 0; text after a number is ignored).
double ParseNumberField(const uint8_t* p, size_t len);
// The same for a field of `dec` decimals, whose usual layout (the point `dec` digits from the end) is
// read in one step; any other text reads as above.
double ParseNumberField(const uint8_t* p, size_t len, int dec);
// The value of N field text of a field wider than 15 characters, whose digits may be more than a double
// holds: such text of plain digits keeps them (Value::Numeral), so that it shows and is written back as
// stored.
Value WideNumberField(const uint8_t* p, size_t len, int dec);
// Whether N field text holds no number at all: blanks only, or the asterisks other writers store for a
// missing value (and classic ones for a value too wide). Such a field reads as 0 but is a missing value:
// every copy, export and print keeps it blank.
bool IsBlankNumberField(const uint8_t* p, size_t len);
// Whether two fields store their values alike (type, length and decimals; no memo, no NULL flag), so that
// a copy from one to the other takes the stored bytes as they are.
bool StoredAlike(const TFieldDesc& a, const TFieldDesc& b);
// The value of field f in record rec, of any type (DecodeField).
Value DecodeStoredField(const TDbfHeader& h, const TFieldDesc& f, const uint8_t* rec, TMemoFile* memo,
                        const std::string& file);
// The value of field f in record rec. Memo fields read through memo (a missing memo file reads "").
// Numbers and texts, the fields read most often (sums, conditions, statistics), go straight to the parse
// or the copy.
inline Value DecodeField(const TDbfHeader& h, const TFieldDesc& f, const uint8_t* rec, TMemoFile* memo,
                         const std::string& file) {
  if (f.nullBit < 0) {
    if (f.type == 'N' || f.type == 'F') {
      if (f.len > 15) return WideNumberField(rec + f.offset, f.len, f.dec);
      return Value::FieldNum(ParseNumberField(rec + f.offset, f.len, f.dec), static_cast<int>(f.len), f.dec);
    }
    if (f.type == 'C') return Value::Char(reinterpret_cast<const char*>(rec + f.offset), f.len);
  }
  return DecodeStoredField(h, f, rec, memo, file);
}
// Stores v into field f of rec. Raises EG_DATATYPE or EG_DATAWIDTH (rec unchanged) and writes memo text
// to the memo file first.
void EncodeField(const TDbfHeader& h, const TFieldDesc& f, uint8_t* rec, const Value& v, TMemoFile* memo,
                 const std::string& file);
// The memo block a memo field points at (0 = none).
uint32_t MemoBlockOf(const TDbfHeader& h, const TFieldDesc& f, const uint8_t* rec);
// The field as expressions type it: F, I, B, Y as N; T as D; V, Q as C; G, P as M.
FieldInfo ExprFieldInfo(const TFieldDesc& f);
// A number as the table stores it in an N(len, dec) field; "" when it does not fit. The text is the
// number's shortest round-trip form padded to the decimals when it has no more (see FormatNum), and a
// number that keeps the digits it was read from (Value::Numeral) is stored with those digits.
std::string NumberFieldText(double d, int len, int dec);
std::string NumberFieldText(const Value& v, int len, int dec);
}  // namespace kv::xbase
