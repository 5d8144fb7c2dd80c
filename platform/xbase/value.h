// The xBase value: what a field, an expression and every runtime function hands around.
// NIL, character (CP949 bytes), numeric (a double carrying its display width and decimals), date,
// logical, memo, array, block and object. Values are cheap to copy: strings are small, arrays, blocks and
// objects shared.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv::xbase {

class Value;
using ValueArray = std::vector<Value>;
// An action block: a closure evaluated with positional arguments.
using BlockFn = std::function<Value(const std::vector<Value>&)>;

// An instance of a class that a value holds (VALTYPE "O"), such as a record set kept in a field of another
// record set. Held by reference: every copy of the value names the same object.
class Object {
 public:
  virtual ~Object() = default;
};

// Type letters as VALTYPE()/TYPE() answer them; callers compare expression types against "C", "N", "D", "L".
enum class VType : char {
  Nil = 'U',
  Char = 'C',
  Num = 'N',
  Date = 'D',
  Logic = 'L',
  Memo = 'M',
  Array = 'A',
  Block = 'B',
  Object = 'O',
};

// A numeric value's display shape. `intWidth` is the width of the part before the decimal point (sign
// included), `dec` the digits after it; STR() without a width prints intWidth + (dec > 0 ? dec + 1 : 0)
// characters. A N(12,3) field gives {8, 3}; a computed value gets the default width of 10 (20 for very
// large magnitudes), see DefaultIntWidth().
struct NumShape {
  int intWidth = 10;
  int dec = 0;
  int Len() const { return intWidth + (dec > 0 ? dec + 1 : 0); }
};

// Limits of a number's shape (wider shapes are clamped).
inline constexpr int kMaxNumWidth = 255;
inline constexpr int kMaxNumDec = 99;

// The integer-part width a computed number gets: 10, or 20 once it no longer fits 10 characters.
inline int DefaultIntWidth(double d) { return (d >= 10000000000.0 || d <= -1000000000.0) ? 20 : 10; }

// A number as a whole count (towards zero), safe for any double: NaN is 0, magnitudes beyond 1e15 are
// clamped. Used where a value becomes a length, a position or a day count.
int64_t NumToInt(double d);

// The Julian day numbers of 0001-01-01 and 9999-12-31: the range of dates; outside it a date is empty.
inline constexpr int64_t kMinJulian = 1721426;
inline constexpr int64_t kMaxJulian = 5373484;

class Value {
 public:
  Value() = default;  // NIL

  // --- construction -------------------------------------------------------------------------------
  static Value Nil() { return Value(); }
  static Value Char(std::string s);
  // The same from n bytes at p (a field's stored text), without a string of its own on the way.
  static Value Char(const char* p, size_t n);
  static Value Memo(std::string s);
  // A number shaped like a numeric field of `len` characters and `dec` decimals (N(len,dec)).
  static Value FieldNum(double d, int len, int dec);
  // A computed number: default width, `dec` decimals.
  static Value Num(double d, int dec);
  // A number with an explicit shape (intWidth as in NumShape).
  static Value NumShaped(double d, int intWidth, int dec);
  // A number read from text whose digits a double does not hold all of (more than 15 significant ones):
  // the text (sign, digits, "." and decimals, nothing else) stays with it, so that it is written into a
  // field and shown as it was given. VAL, a numeric literal and a wide numeric field make these.
  static Value NumWithNumeral(double d, int intWidth, int dec, std::string numeral);
  // A whole number (dec 0, default width), as counts, lengths and positions are.
  static Value Int(int64_t n);
  // A date by Julian day number; 0 is the empty date, and so is any day outside years 1-9999.
  static Value Date(int64_t julian);
  static Value Logical(bool b);
  static Value Array(ValueArray items = {});
  static Value Block(BlockFn fn);
  // An object; a null pointer gives NIL.
  static Value Obj(std::shared_ptr<Object> o);

  // --- inspection ---------------------------------------------------------------------------------
  VType Type() const { return type_; }
  char TypeLetter() const { return static_cast<char>(type_); }
  bool IsNil() const { return type_ == VType::Nil; }
  bool IsChar() const { return type_ == VType::Char; }
  bool IsMemo() const { return type_ == VType::Memo; }
  bool IsText() const { return type_ == VType::Char || type_ == VType::Memo; }  // C or M
  bool IsNum() const { return type_ == VType::Num; }
  bool IsDate() const { return type_ == VType::Date; }
  bool IsLogical() const { return type_ == VType::Logic; }
  bool IsArray() const { return type_ == VType::Array; }
  bool IsBlock() const { return type_ == VType::Block; }
  bool IsObject() const { return type_ == VType::Object; }

  // Accessors answer the type's neutral value when the type differs ("" , 0, empty date, false).
  const std::string& Str() const { return IsText() ? str_ : EmptyStr(); }
  double Num() const { return type_ == VType::Num ? num_ : 0.0; }
  NumShape Shape() const { return shape_; }
  // The text a number was read from when its double does not hold every digit of it (NumWithNumeral); ""
  // for any other number (its double's shortest form is its text) and for other types.
  const std::string& Numeral() const { return type_ == VType::Num ? str_ : EmptyStr(); }
  // The same number in another shape (a field's width and decimals), its numeral kept.
  Value Reshaped(int intWidth, int dec) const;
  // The same number shaped like an N(len,dec) field, its numeral kept.
  Value FieldShaped(int len, int dec) const;
  int Dec() const { return shape_.dec; }
  int IntWidth() const { return shape_.intWidth; }
  int64_t Julian() const { return type_ == VType::Date ? julian_ : 0; }
  bool Bool() const { return type_ == VType::Logic && b_; }
  // Array elements (shared between copies of the value, as xBase arrays are references). The
  // changeable form raises EG_ARG on a value that is no array; the read-only form gives an empty list.
  ValueArray& Items();
  const ValueArray& Items() const;
  // The object held (null for a value of another type), and the same as the class asked for (null when the
  // object is of another class).
  std::shared_ptr<Object> ObjectRef() const {
    return type_ == VType::Object ? std::static_pointer_cast<Object>(held_) : nullptr;
  }
  template <class T>
  std::shared_ptr<T> ObjectAs() const {
    return std::dynamic_pointer_cast<T>(ObjectRef());
  }
  // Evaluates a block with the arguments; a non-block raises the run-time error EVAL raises.
  Value Eval(const std::vector<Value>& args = {}) const;

  // EMPTY(): NIL, "" or all blanks, 0, the empty date, false, an empty array (never a block or an object).
  bool Empty() const;

  // Same type and same contents (for tests and AUNIQSORT); numbers compare by value only, blocks and objects
  // by identity.
  bool SameAs(const Value& o) const;

 private:
  Value(VType t, const char* p, size_t n) : type_(t), str_(p, n) {}
  static const std::string& EmptyStr();
  // Numbers, dates and logicals are made and dropped on every field read and every operator, so a value
  // keeps one word for the number or the day, and one shared pointer for whichever of an array, a block
  // or an object it holds (by its type): the fewer members, the less to set and to check on the way out.
  VType type_ = VType::Nil;
  bool b_ = false;
  NumShape shape_{};
  union {
    double num_ = 0.0;  // a number
    int64_t julian_;    // a date
  };
  std::string str_;
  std::shared_ptr<void> held_;
};

inline Value Value::Char(std::string s) {
  Value v;
  v.type_ = VType::Char;
  v.str_ = std::move(s);
  return v;
}

inline Value Value::Char(const char* p, size_t n) { return Value(VType::Char, p, n); }

inline Value Value::NumShaped(double d, int intWidth, int dec) {
  Value v;
  v.type_ = VType::Num;
  v.num_ = d;
  // Shapes beyond any field or picture are clamped, so that no text grows without bound.
  v.shape_.intWidth = intWidth < 1 ? 1 : intWidth > kMaxNumWidth ? kMaxNumWidth : intWidth;
  v.shape_.dec = dec < 0 ? 0 : dec > kMaxNumDec ? kMaxNumDec : dec;
  return v;
}

inline Value Value::FieldNum(double d, int len, int dec) {
  if (dec < 0) dec = 0;
  int iw = dec > 0 ? len - dec - 1 : len;
  if (iw < 1) iw = 1;
  return NumShaped(d, iw, dec);
}

inline Value Value::NumWithNumeral(double d, int intWidth, int dec, std::string numeral) {
  Value v = NumShaped(d, intWidth, dec);
  v.str_ = std::move(numeral);
  return v;
}

inline Value Value::Reshaped(int intWidth, int dec) const {
  Value v = NumShaped(Num(), intWidth, dec);
  v.str_ = Numeral();
  return v;
}

inline Value Value::FieldShaped(int len, int dec) const {
  if (dec < 0) dec = 0;
  int iw = dec > 0 ? len - dec - 1 : len;
  return Reshaped(iw < 1 ? 1 : iw, dec);
}

inline Value Value::Num(double d, int dec) { return NumShaped(d, DefaultIntWidth(d), dec < 0 ? 0 : dec); }

inline Value Value::Int(int64_t n) { return Num(static_cast<double>(n), 0); }

inline Value Value::Date(int64_t julian) {
  Value v;
  v.type_ = VType::Date;
  v.julian_ = (julian < kMinJulian || julian > kMaxJulian) ? 0 : julian;
  return v;
}

inline Value Value::Logical(bool b) {
  Value v;
  v.type_ = VType::Logic;
  v.b_ = b;
  return v;
}

// The empty value of a field type letter ("C" of length n: n blanks, "N": 0 with the field's shape,
// "D": the empty date, "L": false, "M": ""), as the phantom record at EOF gives.
Value EmptyFieldValue(char type, int len, int dec);

}  // namespace kv::xbase
