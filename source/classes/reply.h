// What an event handler answers the window procedure: nothing (NIL), a logical or a number.
// Nothing lets the window's previous procedure (or the default one) answer; a logical is sent as 1 or 0, a
// number unchanged. For dialogs a true or non-zero answer means "handled", anything else leaves the message
// to the dialog manager.
#pragma once

#include "source/classes/handles.h"

namespace kv::classes {

class Reply {
 public:
  Reply() = default;  // NIL
  static Reply Num(LRESULT n) { return Reply(Kind::Number, n); }
  static Reply Log(bool b) { return Reply(Kind::Logical, b ? 1 : 0); }

  bool IsNil() const { return kind_ == Kind::Nil; }
  bool IsLogical() const { return kind_ == Kind::Logical; }
  bool IsNumber() const { return kind_ == Kind::Number; }
  // The answer to the window system (call only when not NIL).
  LRESULT Answer() const { return value_; }
  // A dialog's reading: handled when true or non-zero.
  bool Handled() const { return kind_ != Kind::Nil && value_ != 0; }
  bool operator==(const Reply&) const = default;

 private:
  enum class Kind { Nil, Logical, Number };
  Reply(Kind k, LRESULT v) : kind_(k), value_(v) {}
  Kind kind_ = Kind::Nil;
  LRESULT value_ = 0;
};

inline const Reply kNil{};

}  // namespace kv::classes
