// The Field menu's one-step field operations and the Data menu's computed fields on a database window:
// each asks (its dialog), restructures the table through the structure operations (structure_ops.h),
// alerts, and answers the table's file, which the caller shows again in a new window (the old window is
// closed, as the rebuild closes it). An empty answer: nothing changed.
#pragma once

#include <string>

#include "data/dbfopen.h"

namespace kv::data {

// New field at the end (dialog "FieldNew": name 110, type 120, length 130, decimals 140).
std::string FIELDNEW(TDBFOpen& o);
// A field removed (dialog "FieldDel": field 110 preset with cField or the first, its type, length and
// decimals in 120, 130, 140). A field of an open order's key closes the dialog unchanged.
std::string FIELDDEL(TDBFOpen& o, const std::string& cField = {});
// Dummy variables and z scores of a chosen field (dialog "FieldDel" titled for them); the table is shown
// again in a new window.
std::string DUMMY(TDBFOpen& o);
std::string ZSCORE(TDBFOpen& o);

}  // namespace kv::data
