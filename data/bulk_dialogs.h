// The Data menu's bulk commands on the active database window: Append from, Copy to, Delete and Replace.
// Each asks in its dialog, runs its table operation (bulk_ops.h) while the dialog's meter moves and its
// controls rest, tells a refusal in a message that returns the focus to the entry it is about, and
// redraws the window afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "data/dbfopen.h"

namespace kv::data {

// Needs the table exclusively (asked for first); true when records were appended.
bool APPENDFROM(TDBFOpen& o);
bool COPYTO(TDBFOpen& o);
// The records go in one pass with the pack, once the user has said Yes to their count (No is the default),
// and the count deleted is told after. Beside other users they are marked under the file lock and packed
// when the table can be had alone; refused that, the refusal says how many stay marked.
bool DELETEFOR(TDBFOpen& o);
// The question before, the report of records marked (beside other users, not yet packed) and of records
// deleted, for nCount records.
enum class TDeleteCount { Ask, Marked, Done };
std::string DELETECOUNTTEXT(int64_t nCount, TDeleteCount kind);
// Needs the table exclusively. Answers the table's file when a numeric field had to be widened (the
// window was closed: the caller opens the table again), else "".
std::string REPLACEFOR(TDBFOpen& o);

}  // namespace kv::data
