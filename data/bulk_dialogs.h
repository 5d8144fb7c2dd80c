// The Data menu's bulk commands on the active database window: Append from, Copy to, Delete and Replace.
// Each asks in its dialog, runs its table operation (bulk_ops.h) while the dialog's meter moves and its
// controls rest, tells a refusal in a message that returns the focus to the entry it is about, and
// redraws the window afterwards.
#pragma once

#include <string>

#include "data/dbfopen.h"

namespace kv::data {

// Needs the table exclusively (asked for first); true when records were appended.
bool APPENDFROM(TDBFOpen& o);
bool COPYTO(TDBFOpen& o);
// Needs the table exclusively: the records go in one pass with the pack.
bool DELETEFOR(TDBFOpen& o);
// Needs the table exclusively. Answers the table's file when a numeric field had to be widened (the
// window was closed: the caller opens the table again), else "".
std::string REPLACEFOR(TDBFOpen& o);

}  // namespace kv::data
