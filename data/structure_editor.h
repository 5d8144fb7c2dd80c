// The structure editor and the rebuild under it and under the Field menu.
//
// DBFBUILD shows the structure of the window's table (or an empty one for a new table) in the dialog
// "DBFSTRU": a grid of {N., Name, Type, Length, Dec} rows edited in place, and the buttons Add, Edit,
// Insert, Delete, Create, Modify, Print and Cancel. Each row remembers the field it was read from, so a
// field renamed, retyped, resized, inserted before or moved keeps its values when the table is rebuilt.
//
// DBFMODIF rebuilds the window's table to a new structure: the comparison (CheckStru) asks what it must,
// the table is taken exclusively and restructured (structure_ops.h), the values that did not fit are
// listed, the heading file is marked stale and the window is closed: the caller shows the file again.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/dbfopen.h"
#include "data/ops/structure_ops.h"

namespace kv::data {

// The structure editor; answers the file to show (a new table made by Create, or the window's table
// rebuilt by Modify), or "" when nothing resulted. lEdit false only shows the structure (the buttons that
// change it are off). lInvalid: opened because the table's field names are invalid; the window is closed
// when nothing resulted.
std::string DBFBUILD(const std::shared_ptr<TDBFOpen>& oSelf = nullptr, bool lEdit = true, bool lInvalid = false);

// The rebuild of the window's table: the file on success (the window closed), "" when it failed or was
// refused (the table as it was), nothing when the user declined. Without a mode the comparison decides
// and asks. bMeter, when given, hears the records carried over so far as the rebuild goes.
std::optional<std::string> DBFMODIF(TDBFOpen& o, std::vector<ops::TNewField> aFields,
                                    std::optional<ops::TStruMode> mode = {},
                                    const std::function<void(uint32_t)>& bMeter = {});
// The same without questions (a field widened by another operation): the file, or "".
std::string STRUMODIF(TDBFOpen& o, const std::vector<ops::TNewField>& aFields);

// After a table was rebuilt: its heading file marked stale and its windows closed (their work areas
// with them); answers the file to show again.
std::string REBUILT(TDBFOpen& o);

// The printout of the editor's Print: its caption and the rows. The program installs the report; the
// previous printer is answered.
using TStruPrinter = std::function<void(const std::string& cTitle, const std::vector<kv::xbase::TFieldSpec>& aStruct)>;
TStruPrinter SETSTRUPRINTER(TStruPrinter fn);

// A new empty table of the structure at cFile (".dbf" added to a name without a dot), made with the
// default driver. Refusals ("Empty structure, impossible to create file", a name with "*" or "?") and
// failures are told; "" then, else the file.
std::string DBFCREATE(const std::vector<kv::xbase::TFieldSpec>& aStruct, std::string cFile);

}  // namespace kv::data
