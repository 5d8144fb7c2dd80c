// The bulk commands of the Data menu on a work area: append from a DBF, SDF or delimited file, copy to
// one, delete for (with the pack) and replace for, each with a FOR condition, a WHILE condition and a scope
// word. Like the other table operations they ask nothing and show nothing: the dialogs (bulk_dialogs.h)
// ask, run one of these and show the result's message.
//
// Alone on the table, delete, replace and append change it in one whole-table rewrite
// (TWorkArea::RewriteFrom, for append TWorkArea::AppendByRewrite): the new records are written under a
// scratch name and renamed over the table, the orders marked before and rebuilt after (an append places
// the keys of the records it adds), so a failure or a kill leaves the table as it was or as it is after
// the command, memos and indexes agreeing. Append needs the table alone. Delete and replace on a
// table other users have open run under the file lock instead, record by record as any edit is written:
// delete marks the records (the pack is the window's, when it can have the table alone) and replace writes
// each value; a replace that must widen its field first says so (lNeedsAlone). Copy to writes its target
// as the rewrite does (DbCopyTo).
//
// FOR and WHILE go through the expression compiler with non-exact comparison; an empty FOR takes every
// record of the scope.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/xbase/dbf_bulk.h"
#include "platform/xbase/dbf_scope.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"

namespace kv::data::ops {

enum class TBulkStatus {
  Done,      // the command ran (count: records appended, copied, deleted or replaced)
  Refused,   // a check refused: cMsg says why, nothing changed
  NotFound,  // no record met the condition: nothing changed
  Failed,    // the runtime raised `error`: the table is as it was
  Cancelled, // the user answered No when asked: nothing changed
};

struct TBulkResult {
  TBulkStatus status = TBulkStatus::Done;
  int64_t count = 0;
  std::string cMsg;    // the refusal's message (CP949, the language in force)
  int nFocus = 0;      // the dialog's control the refusal is about (0: none)
  std::optional<kv::xbase::KvError> error;
  std::string cWidened;  // replace: the field's new width "N(len,dec)" when it had to be widened
  bool lMarkedOnly = false;  // delete in shared use: the records are marked deleted, not packed
  bool lNeedsAlone = false;  // replace in shared use: the field must be widened, which needs the table alone
                             // (Refused, nothing written)
  bool Ok() const { return status == TBulkStatus::Done; }
};

// The scope words of the dialogs' combos: 1 "All", 2 "Next" n records from the current one, 3 "Record"
// n, 4 "Rest" from the current one to the end.
kv::xbase::TScope BulkScope(int nWord, int64_t nCount, const std::string& cFor, const std::string& cWhile = {});

// File kinds of append from and copy to: 1 DBF, 2 SDF, 3 delimited with cDelim (default '"').
kv::xbase::TTextOptions BulkKind(int nKind, const std::string& cDelim);

// Folder and name as the dialogs give them, joined; checked as the append dialog checks its source
// (path, name, existence, not a folder, not the table itself, the structure of a DBF source: same count,
// types, lengths and decimals by position).
TBulkResult CheckAppendSource(kv::xbase::TWorkArea& wa, const std::string& cFolder, const std::string& cName, int nKind);
// The same for a copy target (the folder must exist; not a folder itself; not the table itself; not a
// table open in a work area). *pExists tells whether the target is there already (the dialog then asks before going on).
TBulkResult CheckCopyTarget(kv::xbase::TWorkArea& wa, const std::string& cFolder, const std::string& cName,
                            bool* pExists = nullptr);
std::string JoinPath(const std::string& cFolder, const std::string& cName);
// A copy target's name as typed, with the extension of the file kind (".dbf", ".sdf", ".txt") when it has
// none; a name with an extension of its own keeps it.
std::string CopyTargetName(const std::string& cName, int nKind);

// APPEND FROM: the records of the source that meet FOR within the scope (evaluated in the source for a
// DBF; on the appended record for text), fields matched by name. Exclusive use.
TBulkResult AppendFrom(kv::xbase::TWorkArea& wa, const std::string& cSource, int nKind, const std::string& cDelim,
                       const kv::xbase::TScope& scope);
// COPY TO: the records of the scope that meet FOR, all fields.
TBulkResult CopyTo(kv::xbase::TWorkArea& wa, const std::string& cTarget, int nKind, const std::string& cDelim,
                   const kv::xbase::TScope& scope);
// DELETE FOR and PACK in one: the records of the scope that meet FOR go, as do records deleted before.
// count: the records the condition removed that were not deleted already. Shared use: under the file lock
// the records are only marked (lMarkedOnly). bAsk, when given, is asked with that count once the records
// are known and before anything is written; false cancels.
TBulkResult DeleteFor(kv::xbase::TWorkArea& wa, const kv::xbase::TScope& scope,
                      const std::function<bool(int64_t)>& bAsk = {});
// REPLACE field WITH expr [scope] FOR: checks the expression (not empty, compiles, of the field's type;
// a memo field takes text), evaluates it on every record of the scope that meets FOR, widens a numeric
// field whose values would not fit (the widest value's text over the records replaced, negative ones
// too, keeping at least the field's decimals; a restructure first), then rewrites the table. The running
// total ACUM starts at 0. Shared use: under the file lock, each record written in place; a field that would
// have to be widened refuses with lNeedsAlone before anything is written.
TBulkResult ReplaceFor(kv::xbase::TWorkArea& wa, const std::string& cField, const std::string& cExpr,
                       const kv::xbase::TScope& scope);

}  // namespace kv::data::ops
