// The Field menu's one-step field operations and the Data menu's computed fields on a database window:
// each asks (its dialog), builds the new structure from the table's and rebuilds the table through
// DBFMODIF (structure_editor.h), and answers the table's file, which the caller shows again in a new
// window (the old window is closed, as the rebuild closes it). An empty answer: nothing changed.
#pragma once

#include <string>
#include <utility>

#include "data/dbfopen.h"

namespace kv::data {

// New field at the end (dialog "FieldNew": name 110, type 120, length 130, decimals 140).
std::string FIELDNEW(TDBFOpen& o);
// New field before a chosen one (dialog "FieldIns": as FieldNew, and the field 150, preset with cField or
// the first).
std::string FIELDINS(TDBFOpen& o, const std::string& cField = {});
// A copy of a field's definition at the end under a new name (dialog "FieldCopy": source 110, name 120);
// answers the file and the source field's number (0 when nothing changed). FIELDREP then fills it.
std::pair<std::string, int> FIELDCOPY(TDBFOpen& o);
// A field moved to the place of another (dialog "FieldMove": field 110, place 120); no questions.
std::string FIELDMOVE(TDBFOpen& o);
// A field removed (dialog "FieldDel": field 110 preset with cField or the first, its type, length and
// decimals in 120, 130, 140). A field of an open order's key closes the dialog unchanged.
std::string FIELDDEL(TDBFOpen& o, const std::string& cField = {});
// The fields kept, in list order (dialog "FieldSelect": list 101, all 102, none 103).
std::string FIELDSET(TDBFOpen& o);
// A character or numeric field's length and decimals (dialog "FieldLen").
std::string _FIELDLEN(TDBFOpen& o);
// A character field made numeric or a numeric one character, keeping name and size (dialog "FieldDel"
// over those fields); the table is shown again at once and the answer is "".
std::string _FIELDTYPE(TDBFOpen& o);
// The values of field nSource written into the table's last field (dialog "Meter" asks first), the file
// locked; the grid refreshed. False when nothing was written.
bool FIELDREP(TDBFOpen& o, int nSource);
// Dummy variables and z scores of a chosen field (dialog "FieldDel" titled for them); the table is shown
// again in a new window.
std::string DUMMY(TDBFOpen& o);
std::string ZSCORE(TDBFOpen& o);

}  // namespace kv::data
