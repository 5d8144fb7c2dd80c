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

#include "platform/xbase/expr.h"
#include "platform/xbase/expr_source.h"

namespace kv::xbase {

struct ScanNode;
struct ScanFieldPartCompare;

class TRecordCondition {
 public:
  // `expr` must outlive the condition; `area` is the table whose records Test receives.
  TRecordCondition(const TExpr& expr, TRecordSource& area);
  ~TRecordCondition();
  TRecordCondition(TRecordCondition&&) noexcept;
  TRecordCondition& operator=(TRecordCondition&&) noexcept;

  // The condition for the record whose stored bytes (deletion flag first) are `rec`, with the area
  // standing on that record.
  bool Test(const uint8_t* rec) const;

  // Whether any part is tested on the stored bytes (false: every test is the interpreter's).
  bool OnBytes() const { return root_ != nullptr; }

 private:
  const TExpr* expr_;
  std::unique_ptr<ScanNode> root_;
  const ScanFieldPartCompare* plainPart_ = nullptr;  // the root, when it is a date part against a constant
  bool readsExact_ = false;  // a text comparison takes SET EXACT at each test
};

}  // namespace kv::xbase
