// The xBase value: construction, type tests and EMPTY().
#include "platform/xbase/value.h"

#include <cmath>

#include "platform/xbase/error.h"

namespace kv::xbase {

int64_t NumToInt(double d) {
  if (std::isnan(d)) return 0;
  // Beyond ±1e15 the value is clamped before the cast; within that range the cast truncates
  // towards zero, so -2.7 gives -2.
  if (d > 1e15) return 1000000000000000LL;
  if (d < -1e15) return -1000000000000000LL;
  return static_cast<int64_t>(d);
}

Value Value::Memo(std::string s) {
  Value v;
  v.type_ = VType::Memo;
  v.str_ = std::move(s);
  return v;
}

Value Value::Array(ValueArray items) {
  Value v;
  v.type_ = VType::Array;
  v.held_ = std::make_shared<ValueArray>(std::move(items));
  return v;
}

Value Value::Block(BlockFn fn) {
  Value v;
  v.type_ = VType::Block;
  v.held_ = std::make_shared<BlockFn>(std::move(fn));
  return v;
}

Value Value::Obj(std::shared_ptr<Object> o) {
  Value v;
  // A null object gives a NIL value, not an object value holding nothing.
  if (!o) return v;
  v.type_ = VType::Object;
  v.held_ = std::move(o);
  return v;
}

const std::string& Value::EmptyStr() {
  static const std::string kEmpty;
  return kEmpty;
}

ValueArray& Value::Items() {
  if (type_ != VType::Array) {
    KvError e(EG_ARG, 1068, "Argument error: not an array", "[]");
    // The offending value travels with the error as its argument.
    e.args.push_back(*this);
    ThrowError(std::move(e));
  }
  return *static_cast<ValueArray*>(held_.get());
}

const ValueArray& Value::Items() const {
  static const ValueArray none;
  return type_ == VType::Array ? *static_cast<const ValueArray*>(held_.get()) : none;
}

Value Value::Eval(const std::vector<Value>& args) const {
  const auto* block = type_ == VType::Block ? static_cast<const BlockFn*>(held_.get()) : nullptr;
  // A block value holding an empty function raises the same error as a non-block.
  if (!block || !*block) {
    KvError e(EG_NOMETHOD, 1004, "No exported method", "EVAL");
    e.args.push_back(*this);
    ThrowError(std::move(e));
  }
  return (*block)(args);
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
      return Items().empty();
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
      // Numbers compare by value alone: shape and numeral are ignored, so 1 with two decimals is
      // the same as 1 with none.
      return num_ == o.num_;
    case VType::Date:
      return julian_ == o.julian_;
    case VType::Logic:
      return b_ == o.b_;
    case VType::Array: {
      // Elements are compared in order, recursing into nested arrays.
      const auto& a = Items();
      const auto& b = o.Items();
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < a.size(); ++i)
        if (!a[i].SameAs(b[i])) return false;
      return true;
    }
    case VType::Block:
      // Blocks and objects are the same only when both hold the same shared instance.
      return held_ == o.held_;
    case VType::Object:
      return held_ == o.held_;
  }
  return false;
}

Value EmptyFieldValue(char type, int len, int dec) {
  switch (type) {
    case 'C':
      // A negative length gives an empty text.
      return Value::Char(std::string(len > 0 ? len : 0, ' '));
    case 'N':
    case 'F':
    case 'B':
    case 'I':
    case 'Y':
      // Every numeric letter gets 0 shaped like N(len,dec): len 12 with dec 3 gives intWidth 12 -
      // 3 - 1 = 8.
      return Value::FieldNum(0.0, len, dec);
    case 'D':
      return Value::Date(0);
    case 'L':
      // An empty logical is false; an unknown type letter gives NIL.
      return Value::Logical(false);
    case 'M':
      return Value::Memo(std::string());
    default:
      return Value();
  }
}

}  // namespace kv::xbase
