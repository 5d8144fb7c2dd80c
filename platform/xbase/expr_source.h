// What a compiled expression sees of the work areas: the fields of the current record by name,
// `alias->field`, the record number, the record count and the deleted flag. The table layer implements
// TRecordSource for each open table and TExprContext for the set of work areas; tests use small stubs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace kv::xbase {

// A field of a table as expressions see it: name (upper case, at most 10 characters), type letter
// C N F D L M (F is read as N), length and decimals.
struct FieldInfo {
  std::string name;
  char type = 'C';
  int len = 0;
  int dec = 0;
};

// One open table: its structure and its current record.
class TRecordSource {
 public:
  virtual ~TRecordSource() = default;

  virtual int FieldCount() const = 0;
  // 1-based position of the field whose name equals `name` without regard to case; 0 when none.
  virtual int FieldPos(std::string_view name) const = 0;
  // Structure entry of field `pos` (1..FieldCount()).
  virtual FieldInfo FieldInfoAt(int pos) const = 0;
  // Value of field `pos` in the current record: C as its padded bytes, N shaped like the field
  // (Value::FieldNum), D, L, and M as the memo's text. At EOF (the phantom record) the field's empty
  // value (EmptyFieldValue).
  virtual Value FieldGet(int pos) = 0;

  // The stored bytes of field `pos` in the current record and the field's stored type letter, for an
  // evaluator that reads a date or a number without building a value. False where the source keeps no
  // such bytes, at EOF and for a field that holds NULL: the caller then uses FieldGet.
  virtual bool FieldBytes(int pos, std::string_view& bytes, char& type) {
    (void)pos, (void)bytes, (void)type;
    return false;
  }
  // Where field `pos` lies in each stored record (offset from the deletion flag, length, stored type
  // letter), for an evaluator bound once to a table that reads records straight from a block of them.
  // False for a field that may hold NULL and for a source that keeps no such records.
  virtual bool FieldSlot(int pos, uint32_t& offset, uint32_t& len, char& type) const {
    (void)pos, (void)offset, (void)len, (void)type;
    return false;
  }
  // Nonzero and the same for as long as the fields keep their positions (one open of one table): a
  // compiled expression trusts the positions it looked up while the stamp stays. 0: no such promise,
  // positions are checked by name on every evaluation.
  virtual uint64_t LayoutStamp() const { return 0; }

  virtual int64_t RecNo() const = 0;    // current record number (LASTREC()+1 at EOF)
  virtual int64_t LastRec() const = 0;  // physical record count
  virtual bool Deleted() const = 0;     // current record marked deleted
  virtual bool Eof() const = 0;
};

// The work areas an expression may reach. Unqualified field names resolve in CurrentArea() at the time
// of evaluation; `alias->field` in AreaByAlias(alias).
class TExprContext {
 public:
  virtual ~TExprContext() = default;
  virtual TRecordSource* CurrentArea() = 0;                      // nullptr when no table is selected
  virtual TRecordSource* AreaByAlias(std::string_view alias) = 0;  // case-insensitive; nullptr when none
};

// A context of one table, reachable unqualified and under its alias (a filter or key bound to one area).
class TSingleAreaContext : public TExprContext {
 public:
  TSingleAreaContext(TRecordSource* area, std::string alias) : area_(area), alias_(std::move(alias)) {}
  TRecordSource* CurrentArea() override { return area_; }
  TRecordSource* AreaByAlias(std::string_view alias) override;

 private:
  TRecordSource* area_;
  std::string alias_;
};

}  // namespace kv::xbase
