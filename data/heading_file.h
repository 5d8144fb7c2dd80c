// The column-heading side file of a table (.DBH), its stale marker (.HDM) and the field dictionary (.HDF).
//
// .DBH, text with CR LF line ends, beside the table:
//   line 1        "Korvex File " + Chr(26)
//   lines 2..n+1  one per field column in display order: heading Chr(3) width-in-pixels Chr(3)
//                 picture (a single blank when none) Chr(3) field name
//   line n+2      the empty last column: " " Chr(3) "1" Chr(3) " " Chr(3) " "
// n is the table's field count; a file with another line count belongs to another structure.
// Example for a table of NAME C(10), AGE N(3):
//   Korvex File ^Z / 이름^C90^C ^CNAME / Age^C40^C999^CAGE / ^C1^C ^C
//
// .HDM: an empty marker beside the table, made by a structure rebuild: the .DBH no longer fits.
// .HDF: a table in the program folder named after the alias, one record per field: Name C10, Type C1,
// Width N2, Decimal N1, Label C20 (the column's heading), Values C30 (empty). Written, never read.
#pragma once

#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"

namespace kv::data {

// One data-grid column as the heading file keeps it. cField "" is the empty last column.
struct THeadingColumn {
  std::string cHeading;
  int nWidth = 0;
  std::string cPicture;  // "" when none
  std::string cField;
  bool operator==(const THeadingColumn&) const = default;
};

// The heading file's name: the table's file name up to the first dot of its own name (not of a folder)
// + ".DBH"; a name without a dot gets ".DBH" appended. The marker is the same with ".HDM".
std::string CGETHDRNAME(const std::string& cTable);
std::string CGETHDMNAME(const std::string& cTable);

// One line split at Chr(3) after blanks are trimmed at both ends.
std::vector<std::string> CHAR2ARRAY(const std::string& cLine);

// What loading a heading file gave: the columns to apply, in display order, and whether the file was
// deleted. A file of the wrong line count is deleted with nothing applied; a bad line or a field the table
// does not have deletes the file and ends the loading there, keeping the columns applied before it.
struct THeadingLoad {
  std::vector<THeadingColumn> aColumns;
  bool lFound = false;
  bool lDeleted = false;
};
THeadingLoad LOADHD(const std::string& cTable, const std::vector<std::string>& aFieldNames);

// Writes the heading file for the columns (the empty last column included as the last entry, or added
// when missing), through a temporary file and a rename. False when it could not be written.
bool WRITEDBH(const std::string& cTable, const std::vector<THeadingColumn>& aColumns);

// Saving at the window's close: with the .HDM marker present both files are deleted and nothing is
// written; with every heading and width as they stood after opening (aHeader) nothing is written;
// otherwise the file is written anew. Answers whether a file was written.
bool SAVEHEADER(const std::string& cTable, const std::vector<THeadingColumn>& aColumns,
                const std::vector<std::pair<std::string, int>>& aHeader);

// Whether any column's heading or width differs from aHeader (what SAVEHEADER compares).
bool HEADERCHANGED(const std::vector<THeadingColumn>& aColumns, const std::vector<std::pair<std::string, int>>& aHeader);

// The field dictionary of a table's structure and its column headings (by field name), written as
// cFolder + "/" + cAlias + ".HDF". A width or decimals too large for its field is left empty.
void HDR2DBF(const std::string& cFolder, const std::string& cAlias, const std::vector<kv::xbase::TFieldSpec>& aStruct,
             const std::vector<THeadingColumn>& aColumns);

}  // namespace kv::data
