// A condition bound once to the records of one table, for walks that test every record: FOR and WHILE
// of the record commands and the area's filter.
//
// The parts of the condition that read the table's own fields are tested on the record's stored bytes:
// fields at their offsets, numbers, dates and their year, month and day, + - * of numbers, comparisons
// and .AND./.OR./.NOT.; a part without fields is computed once when the condition is bound. Every other
// part (another area's field, a function of text, a field that may hold NULL) goes through the
// interpreter on the area's current record, which must be the record tested. The result and the errors
// are those of TExpr::EvalBool.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/expr_source.h"

namespace kv::xbase {

struct ScanNode;
enum class BinOp;

// YEAR, MONTH or DAY of a date field against a constant number, the commonest condition of a filter:
// the part taken from the stored digits. The part is a whole number from 0 to 9999, so the comparison
// is made once, when bound, into the range of parts it holds for (`lo` to `hi`, or outside it for <>).
struct TDatePartRange {
  TDatePartRange() = default;
  TDatePartRange(BinOp op, int part, uint32_t offset, double right);
  // False for digits that name no day (the interpreter decides what they read as).
  bool Test(const uint8_t* rec, bool& b) const {
    int v = 0;
    if (!StoredDatePart(rec + offset, part, v)) return false;
    b = (v >= lo && v <= hi) != outside;
    return true;
  }
  uint32_t offset = 0;
  int part = 0;  // 1 year, 2 month, 3 day; 0: no such condition
  int lo = -1, hi = 10000;
  bool outside = false;
};

class TRecordCondition {
 public:
  // `expr` must outlive the condition; `area` is the table whose records Test receives.
  TRecordCondition(const TExpr& expr, TRecordSource& area);
  ~TRecordCondition();
  TRecordCondition(TRecordCondition&&) noexcept;
  TRecordCondition& operator=(TRecordCondition&&) noexcept;

  // The condition for the record whose stored bytes (deletion flag first) are `rec`, with the area
  // standing on that record.
  // Inlined into the walks' loops: a date part against a constant is tested there with no call and
  // nothing of the interpreter.
  bool Test(const uint8_t* rec) const {
    if (bool b = false; datePart_.part && datePart_.Test(rec, b)) return b;
    return TestBound(rec);
  }

  // Whether any part is tested on the stored bytes (false: every test is the interpreter's).
  bool OnBytes() const { return root_ != nullptr; }

 private:
  bool TestBound(const uint8_t* rec) const;
  const TExpr* expr_;
  std::unique_ptr<ScanNode> root_;
  TDatePartRange datePart_;  // the whole condition, when it is a date part against a constant
  bool readsExact_ = false;  // a text comparison takes SET EXACT at each test
};

}  // namespace kv::xbase
