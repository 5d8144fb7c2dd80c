// An in-memory table for expression tests: fields and rows of values, a record pointer, EOF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/expr_source.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/value.h"

namespace kv::xbase::test {

// Records are numbered from 1. A record number outside 1..LastRec() is end of file, where FieldGet
// gives an empty value and Deleted() gives false instead of reading a row.
class StubTable : public TRecordSource {
 public:
  explicit StubTable(std::vector<FieldInfo> fields) : fields_(std::move(fields)) {}

  // Appends a row; values are given in field order (texts are padded to the field length).
  void Add(std::vector<Value> row, bool deleted = false) {
    // Only values that have a matching field are converted; a value past the field list is stored
    // as given.
    for (size_t i = 0; i < row.size() && i < fields_.size(); ++i) {
      const FieldInfo& f = fields_[i];
      // Text becomes a Char padded by PADR to the field length. A number is re-made with the
      // field's length and decimals, so it shows the field's width.
      if (f.type == 'C' && row[i].IsText()) row[i] = Value::Char(PADR(row[i].Str(), f.len));
      if (f.type == 'N' && row[i].IsNum()) row[i] = Value::FieldNum(row[i].Num(), f.len, f.dec);
    }
    rows_.push_back(std::move(row));
    deleted_.push_back(deleted);
  }
  // The record number is not clamped; any value out of range just makes Eof() true.
  void Go(int64_t rec) { rec_ = rec; }

  int FieldCount() const override { return static_cast<int>(fields_.size()); }
  // Only the given name is upper-cased, so a stored name matches only if it is already upper case.
  // Returns the 1-based position, or 0 if no field matches.
  int FieldPos(std::string_view name) const override {
    std::string up = UPPER(name);
    for (size_t i = 0; i < fields_.size(); ++i)
      if (fields_[i].name == up) return static_cast<int>(i) + 1;
    return 0;
  }
  // Positions are 1-based; `at` throws std::out_of_range for 0 or past the last field.
  FieldInfo FieldInfoAt(int pos) const override { return fields_.at(pos - 1); }
  Value FieldGet(int pos) override {
    const FieldInfo& f = fields_.at(pos - 1);
    if (Eof()) return EmptyFieldValue(f.type, f.len, f.dec);
    return rows_[rec_ - 1][pos - 1];
  }
  int64_t RecNo() const override { return rec_; }
  int64_t LastRec() const override { return static_cast<int64_t>(rows_.size()); }
  bool Deleted() const override { return !Eof() && deleted_[rec_ - 1]; }
  bool Eof() const override { return rec_ < 1 || rec_ > LastRec(); }

 private:
  std::vector<FieldInfo> fields_;
  std::vector<std::vector<Value>> rows_;
  std::vector<bool> deleted_;
  // Starting at 1 means an empty table is at end of file at once (1 > LastRec() of 0).
  int64_t rec_ = 1;
};

}  // namespace kv::xbase::test
