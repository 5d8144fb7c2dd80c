// The table operations under the database window, shaped like the procedure kit:
//
//   ask (a dialog)  ->  operate on the work area (no window; answers a TOpResult)  ->  Alert  ->  refresh
//
// The database window, its record window, its companion (field menu, structure editor, query builder) and
// the grids' record writes call these, so a table is inserted into, emptied, sorted, filtered, searched,
// reopened and restructured one way. An operation never shows anything, and this file includes no window
// code (scripts/check-layers holds it to that): Alert hands a result to the alert seam, which korvex fills
// with the boxes of data/table_alerts.h (shell/wiring.cpp), one message set for every caller. Operations
// that replace the table whole (insert, zap, sort) need it open exclusively and go through the work area's
// rewrite (platform/xbase file_replace.h): a failure or a kill leaves the table as it was or as it is after
// the operation.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/value.h"

namespace kv::data::ops {

enum class TOpStatus {
  Done,           // the operation did what it was asked
  NoTable,        // the work area is not in use
  NotExclusive,   // the operation needs the table alone and has it shared
  Locked,         // another user holds the record (nothing written)
  AppendFailed,   // another user's lock kept a new record from being added
  AtEof,          // there is no current record
  NotFound,       // no record meets the condition (the table is as it was)
  BadExpression,  // the condition does not compile, fails on the current record or is not logical
  BadField,       // no such field, or one of a type the operation can not use
  Failed,         // the runtime refused: `error` says why
};

// What an operation on records did to them: written or deleted (the words of its outcome).
enum class TOpDeed { Written, Deleted };

struct TOpResult {
  TOpStatus status = TOpStatus::Done;
  int64_t count = 0;    // records counted, found or written, as the operation says
  int64_t refused = 0;  // records another user held locked: left as they were (Done may carry some)
  TOpDeed deed = TOpDeed::Written;
  bool packed = false;  // a delete: the records are gone from the file, not only marked
  std::optional<kv::xbase::KvError> error;
  std::string subject;  // what the message names (the condition, the file)
  bool Ok() const { return status == TOpStatus::Done; }
};

// --- records ------------------------------------------------------------------------------------------

// A blank record inserted after record `after` (0: before the first), the records behind it moving one
// place on; the new record is current. Exclusive use.
TOpResult InsertBlank(kv::xbase::TWorkArea& wa, int64_t after);
// Every record removed (memo blocks stay unreferenced). Exclusive use.
TOpResult Zap(kv::xbase::TWorkArea& wa);
// The table physically ordered on a field: nMode 1 ascending, 2 descending, 3 ascending ignoring case.
// Equal keys keep their order; natural order and the first record afterwards. Exclusive use.
TOpResult Sort(kv::xbase::TWorkArea& wa, const std::string& cField, int nMode);
// Appends a blank record, locked in shared use (count: the record count before it).
TOpResult Append(kv::xbase::TWorkArea& wa);

// The one record-locked write (platform/xbase record_write.h): put() writes the current record. With
// lockHeld the caller took the record lock when its edit began.
TOpResult WriteRecord(kv::xbase::TWorkArea& wa, const std::function<void()>& put, bool lockHeld = false);
// A field of the current record (by position) under the record lock.
TOpResult WriteField(kv::xbase::TWorkArea& wa, int nField, const kv::xbase::Value& uValue, bool lockHeld = false);
// Makes a number field of the current record hold no value (blanks, or NULL where the field may be
// NULL): what an emptied number cell stores, never 0 (a binary number without NULL, which has no blank
// form, gets 0). Raises as FieldPut does.
void PutBlankNumber(kv::xbase::TWorkArea& wa, int nField);
// A field's value as a copy of the record keeps it: NIL for a number that holds no value (FieldGet would
// give 0). PutKeptValue writes such a value back, a NIL number as no value.
kv::xbase::Value KeptValue(kv::xbase::TWorkArea& wa, int nField);
void PutKeptValue(kv::xbase::TWorkArea& wa, int nField, const kv::xbase::Value& uValue);

// --- row blocks and packs ---------------------------------------------------------------------------------

// Deletes the records `recs` (record numbers). Exclusive use: they go from the file in one rewrite with
// the records deleted before (packed; count: the records of `recs` removed). Shared: each is marked
// deleted under its own lock (count: marked; refused: those another user holds, left undeleted); the
// marks stay until a pack. The record afterwards is the first.
TOpResult DeleteRecords(kv::xbase::TWorkArea& wa, std::vector<long long> recs);
// The records marked deleted removed from the file (count: how many). Exclusive use.
TOpResult Pack(kv::xbase::TWorkArea& wa);
// Copied rows (values in structure order, as KeptValue gives them) written from the current record down,
// blank records appended past the end; lInsert: each row into a blank record inserted after the current
// one (exclusive use). Each record under its lock: count the records written, refused those another user
// held. The record afterwards is the last one written.
TOpResult WriteRows(kv::xbase::TWorkArea& wa, const std::vector<std::vector<kv::xbase::Value>>& rows, bool lInsert);

// --- conditions ----------------------------------------------------------------------------------------

// Whether a condition compiles and gives a logical value on the current record.
bool IsCondition(kv::xbase::TWorkArea& wa, const std::string& cCond);
// SET FILTER TO cond, counting the records that pass (count); none: the filter is cleared again, the
// record restored and NotFound answered. ".t." or "" clears the filter.
TOpResult Filter(kv::xbase::TWorkArea& wa, const std::string& cCond);
// From the record after the current one when the current one meets the condition, else from the current
// one, the next record that meets it (count 1, current); none: the record is restored, NotFound.
TOpResult Locate(kv::xbase::TWorkArea& wa, const std::string& cCond);

// --- the table's use -----------------------------------------------------------------------------------

// Opens the table again in the area of `alias` (shared or exclusively), keeping the index file the index
// builder opened, the filter and the record. A refusal leaves the area closed and answers the error
// (NotExclusive when another user has the table).
TOpResult Reopen(kv::xbase::TWorkAreas& areas, const std::string& cAlias, const std::string& cFile, bool lExclusive,
                 const std::string& cDriver, const std::string& cIdxFile);

// --- telling the user ------------------------------------------------------------------------------------

// Tells the user what a result that is not Done means (Done says nothing, unless records were refused):
// refusals as the database window's messages, runtime errors in the common database error box. It hands
// the result to the alert seam; unset (the operations' own tests read the result), nothing is told.
void Alert(const TOpResult& r);
// Installs what Alert shows a result with (nullptr: nothing) and answers the previous one.
using TAlertFn = std::function<void(const TOpResult& r)>;
TAlertFn SETALERTSEAM(TAlertFn fn);
// The one wording of a lock refusal, in the language in force: "자료 잠금 오류" / "Record lock error", and
// with a count how many records another user held and were not written (or deleted).
std::string LOCKEDTEXT(int64_t nRecords = 0, TOpDeed deed = TOpDeed::Written);
// The one wording of a table that another user has open, for a command that needs it alone: the file as
// it is named on disk, what stays as it is and what to do.
std::string INUSETEXT(const std::string& cFile, const std::string& cWhatStays);

}  // namespace kv::data::ops
