// The query builder's dialogs: the query dialog of the database window's Search button (clauses from
// field, comparison and value, saved and loaded queries), the expression builder every condition and
// expression entry opens, its function list, the expression check on an entry field, and the field
// summary. Their work without windows is in query.h.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/dbfopen.h"
#include "data/query.h"
#include "platform/win/types.h"

namespace kv::data {

// The query dialog on the window's table; the grid is redrawn when it closes. True when a query ran.
bool DBQUERY(TDBFOpen& o);
// A condition as the table's filter, marked "Filtered" on the message bar; one that matches nothing leaves
// the table unfiltered with the no-records message. True when the table is filtered.
bool RUNQUERY(TDBFOpen& o, const std::string& cExpr);
// The description, the file and the duplicate question of a query to save (cDesc: the description
// proposed, the last one loaded); true when it was saved.
bool SAVEQUERY(TDBFOpen& o, const std::string& cExpr, const std::string& cDesc);
// The question for a query saved again under its description (title, text, the three answers: overwrite,
// append, cancel), answering 1, 2 or 3. The program installs its three-button question; without one a
// Yes/No/Cancel box asks (Yes overwrites, No appends).
using TQueryPick3 = std::function<int(const std::string& cTitle, const std::string& cText, const std::string& cButton1,
                                      const std::string& cButton2, const std::string& cButton3)>;
TQueryPick3 SETQUERYPICK3(TQueryPick3 fn);
// A query chosen from a query file (asked for), or nothing.
std::optional<TQueryRecord> LOADQUERY(TDBFOpen& o);

// A date entry that takes the digits typed into the date mask in force (DATEMASKTEXT) as they are typed and
// when it is left, the caret after the last digit typed: call it on the entry's EN_CHANGE and EN_KILLFOCUS.
void DATEENTRYMASK(kv::win::HWND hEdit);

// The expression builder titled cTitle on the table of `o` (nullptr: the selected work area), preset with
// cExpr; cType the type the expression must have. Answers the accepted expression trimmed, or "".
// lAllRecords: the expression is about to run over the whole table (a filter), so Check and OK also try it
// on every record; one that fails on some record is told (EXPRFAILUREBOX) and the text stays to be mended.
std::string EXPBUILDER(TDBFOpen* o, const std::string& cTitle, const std::string& cExpr = {}, const std::string& cType = {},
                       bool lAllRecords = false);

// The expression check on an entry field: its text is checked (CHKEXPR); an invalid text or one of another
// type is replaced by blanks of its length.
bool CHKEXPR(kv::win::HWND hEdit, bool lShow = true, const std::string& cType = {}, kv::xbase::TWorkArea* wa = nullptr);

// The field summary of the window's table.
void SUMMARY(TDBFOpen& o);

}  // namespace kv::data
