// The xBase value: construction, type tests and EMPTY().
#include "platform/xbase/value.h"

#include <cmath>

#include "platform/xbase/error.h"

namespace kv::xbase {

int DefaultIntWidth(double d) { return (d >= 10000000000.0 || d <= -1000000000.0) ? 20 : 10; }

int64_t NumToInt(double d) {
  if (std::isnan(d)) return 0;
  if (d > 1e15) return 1000000000000000LL;
  if (d < -1e15) return -1000000000000000LL;
  return static_cast<int64_t>(d);
}

Value Value::Char(std::string s) {
  Value v;
  v.type_ = VType::Char;
  v.str_ = std::move(s);
  return v;
}

Value Value::Memo(std::string s) {
  Value v;
  v.type_ = VType::Memo;
  v.str_ = std::move(s);
  return v;
}

Value Value::FieldNum(double d, int len, int dec) {
  if (dec < 0) dec = 0;
  int iw = dec > 0 ? len - dec - 1 : len;
  if (iw < 1) iw = 1;
  return NumShaped(d, iw, dec);
}

Value Value::Num(double d, int dec) { return NumShaped(d, DefaultIntWidth(d), dec < 0 ? 0 : dec); }

Value Value::NumShaped(double d, int intWidth, int dec) {
  Value v;
  v.type_ = VType::Num;
  v.num_ = d;
  // Shapes beyond any field or picture are clamped, so that no text grows without bound.
  v.shape_.intWidth = intWidth < 1 ? 1 : intWidth > kMaxNumWidth ? kMaxNumWidth : intWidth;
  v.shape_.dec = dec < 0 ? 0 : dec > kMaxNumDec ? kMaxNumDec : dec;
  return v;
}

Value Value::Int(int64_t n) { return Num(static_cast<double>(n), 0); }

Value Value::Date(int64_t julian) {
  Value v;
  v.type_ = VType::Date;
  v.julian_ = (julian < kMinJulian || julian > kMaxJulian) ? 0 : julian;
  return v;
}

Value Value::Logical(bool b) {
  Value v;
  v.type_ = VType::Logic;
  v.b_ = b;
  return v;
}

Value Value::Array(ValueArray items) {
  Value v;
  v.type_ = VType::Array;
  v.arr_ = std::make_shared<ValueArray>(std::move(items));
  return v;
}

Value Value::Block(BlockFn fn) {
  Value v;
  v.type_ = VType::Block;
  v.block_ = std::make_shared<BlockFn>(std::move(fn));
  return v;
}

Value Value::Obj(std::shared_ptr<Object> o) {
  Value v;
  if (!o) return v;
  v.type_ = VType::Object;
  v.obj_ = std::move(o);
  return v;
}

const std::string& Value::Str() const {
  static const std::string kEmpty;
  return IsText() ? str_ : kEmpty;
}

ValueArray& Value::Items() {
  if (!arr_) {
    KvError e(EG_ARG, 1068, "Argument error: not an array", "[]");
    e.args.push_back(*this);
    ThrowError(std::move(e));
  }
  return *arr_;
}

const ValueArray& Value::Items() const {
  static const ValueArray none;
  return arr_ ? *arr_ : none;
}

Value Value::Eval(const std::vector<Value>& args) const {
  if (type_ != VType::Block || !block_ || !*block_) {
    KvError e(EG_NOMETHOD, 1004, "No exported method", "EVAL");
    e.args.push_back(*this);
    ThrowError(std::move(e));
  }
  return (*block_)(args);
}

bool Value::Empty() const {
  switch (type_) {
    case VType::Nil:
      return true;
    case VType::Char:
    case VType::Memo:
      for (char c : str_)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
      return true;
    case VType::Num:
      return num_ == 0.0;
    case VType::Date:
      return julian_ == 0;
    case VType::Logic:
      return !b_;
    case VType::Array:
      return !arr_ || arr_->empty();
    case VType::Block:
    case VType::Object:
      return false;
  }
  return true;
}

bool Value::SameAs(const Value& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case VType::Nil:
      return true;
    case VType::Char:
    case VType::Memo:
      return str_ == o.str_;
    case VType::Num:
      return num_ == o.num_;
    case VType::Date:
      return julian_ == o.julian_;
    case VType::Logic:
      return b_ == o.b_;
    case VType::Array: {
      const auto& a = Items();
      const auto& b = o.Items();
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < a.size(); ++i)
        if (!a[i].SameAs(b[i])) return false;
      return true;
    }
    case VType::Block:
      return block_ == o.block_;
    case VType::Object:
      return obj_ == o.obj_;
  }
  return false;
}

Value EmptyFieldValue(char type, int len, int dec) {
  switch (type) {
    case 'C':
      return Value::Char(std::string(len > 0 ? len : 0, ' '));
    case 'N':
    case 'F':
    case 'B':
    case 'I':
    case 'Y':
      return Value::FieldNum(0.0, len, dec);
    case 'D':
      return Value::Date(0);
    case 'L':
      return Value::Logical(false);
    case 'M':
      return Value::Memo(std::string());
    default:
      return Value();
  }
}

}  // namespace kv::xbase
