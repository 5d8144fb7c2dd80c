// Restructuring a table in place of the classic rebuild: a new table of the new structure is written under
// a scratch name beside the table, each new field filled from the old field the caller names (converted
// to the new type), and it replaces the table in one rename. Memo fields keep their block numbers: the
// memo file is not copied, new memo text (a character field turned memo) is appended to it, where no old
// record points, so the old table still reads its memos if the rename never happens.
//
// What a kill or a failure at each step leaves (the table, its memo file, its index files):
//   1 scratch table written, synced           old table, old memo (perhaps longer), old indexes
//   2 every index file of the area marked     old table; the marked indexes are rebuilt at the next open
//   3 rename over the table (file_replace.h)  new table, same memo file and pair id, marked indexes
//   4 table reopened, indexes rebuilt         new table, memo and indexes agreeing
// A table without a memo file that gets a memo field has its new (empty) memo file put in place before
// step 3: a kill in between leaves the old table beside a memo file it does not use.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"

namespace kv::xbase {

// A value of the old table that did not fit its new field (too long, too wide, not a number): the new
// field is left blank in that record.
struct TLostValue {
  uint32_t recno = 0;
  std::string field;  // the new field's name
  std::string text;   // the old value as text
};

struct TRestructured {
  uint32_t records = 0;
  uint64_t lostCount = 0;
  std::vector<TLostValue> lost;  // the first 100 values lost, in record order
};

// Restructures the table of wa (exclusive use) to fields; from[j] is the old field position (1-based)
// whose values fill new field j, 0 for a new empty field (blank). A field of the same type, length and
// decimals as its source keeps the stored bytes; a number that holds no value (FieldBlank) stays blank. progress(records done) is called every 1,000
// records. Deleted records stay deleted. The area stays open exclusively on the new table, with the index
// files it had (rebuilt), the controlling order and the record number. Throws KvError when the structure
// is refused or a file can not be written; the table is then as it was.
TRestructured DbRestructure(TWorkArea& wa, const std::vector<TFieldSpec>& fields, const std::vector<int>& from,
                            const std::function<void(uint32_t)>& progress = {});

// The text a value of an old field takes in a character field: character as it is (right-trimmed),
// numbers as STR with the old field's width and decimals, trimmed; dates as DTOC; logicals T or F.
std::string FieldValueText(const Value& v, const TFieldSpec& from);

}  // namespace kv::xbase
