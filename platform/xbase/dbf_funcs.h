// The common functions that work on tables and work areas: aliases from file names, table and memo
// file checks, the driver a table is used with, field lists and checks, whole-record copies, appends
// with retries, pack, reopen, scratch-table removal, the complete-case conditions of the statistics
// procedures and the query file of the query builder.
//
// Functions that tell the user about a problem do it through the table alert handler, which the shell
// sets to show message boxes in the configured language; the texts come in both languages (Korean as
// CP949). Without a handler the alert is dropped and only the answer tells.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/value.h"

namespace kv::xbase {

struct TTableAlert {
  enum class Kind { Stop, Alert, Info };
  Kind kind = Kind::Alert;
  std::string textEn, textKo;    // the message
  std::string titleEn, titleKo;  // its caption
};
using TableAlertFn = std::function<void(const TTableAlert&)>;
// Installs the alert handler and answers the previous one.
TableAlertFn SetTableAlertHandler(TableAlertFn fn);

// VALIDALIAS: a free alias made from a file name (at most 8 characters; "_" before a leading digit;
// other characters than letters, digits and "_" become "_"; suffix 1..251 while taken). The selected
// area does not change.
std::string VALIDALIAS(TWorkAreas& areas, const std::string& name);

// IS_DBF: the file opens and starts with 2, 3, 4, 131, 139 or 245 (131 also needs its .DBT memo file);
// otherwise an alert and false.
bool IS_DBF(const std::string& file);

// GETFILETYPE: "COMIX" when a .CDX or .FPT of the same name exists, else "DBFNTX" when a .NTX or .DBT
// does, else by the first byte (131 DBFNTX; 245, 139 COMIX), else the default driver.
std::string GETFILETYPE(const std::string& file);

// MEMOEXTENSION: ".FPT" for SIXCDX, COMIX and DBFCDX; ".SMT" for SIXNSX; else ".DBT". Empty: the default
// driver.
std::string MEMOEXTENSION(const std::string& driver = {});

// ISMEMO: 1 when the table's first byte is 131, 0 when it is 3, -1 otherwise (".DBF" added to a name
// without a dot).
int ISMEMO(const std::string& file);

// ISFIELDS: every name of the list (separated by commas or blanks) is a field of the area whose type is
// in types; the first failure alerts and answers false; an empty list is false.
bool ISFIELDS(TWorkArea& area, const std::string& list, const std::string& types = "NCLDM");

// SCATTER / GATHER: the values of fields first..last of the current record as an array, and back into
// consecutive fields from first.
Value SCATTER(TWorkArea& area, int first = 1, int last = 0);
void GATHER(TWorkArea& area, const Value& values, int first = 1);

// KV_APPEND: APPEND BLANK (its record locked) with up to 19 tries, waiting `wait` seconds after each
// refusal; true on success. The wait goes through the sleep function (tests replace it).
bool KV_APPEND(TWorkAreas& areas, int wait = 1);
using SleepFn = std::function<void(int seconds)>;
SleepFn SetAppendSleep(SleepFn fn);

// NETCLOSE: closes the area of that alias (the selected one when empty) and selects again the area
// that was selected before, when it was another one. Answers false.
bool NETCLOSE(TWorkAreas& areas, const std::string& alias = {});

// DBPACK: PACK of the selected area (exclusive use).
void DBPACK(TWorkAreas& areas);

// REOPEN: opens the table in a new area under the alias, with the driver GETFILETYPE names; true on
// success. The opener may be replaced (the database windows open with their own waiting and messages).
bool REOPEN(TWorkAreas& areas, const std::string& file, const std::string& alias, bool exclusive = false);
using ReopenFn = std::function<bool(TWorkAreas&, const std::string& file, const std::string& alias,
                                    const std::string& driver, bool exclusive)>;
ReopenFn SetReopenHandler(ReopenFn fn);

// DELTEMPDBF: deletes name, then folder + name (".DBF" added when it lacks it) and its .DBT and .FPT.
void DELTEMPDBF(const std::string& name, const std::string& folder);

// FIELDLIST: the area's field names (or the grid's column headings, in the same order), all or those
// whose type letter is in types; with namesOnly false each entry is name padded to 15, type padded left
// to 5 and length padded left to 13.
std::vector<std::string> FIELDLIST(TWorkArea& area, const std::string& types = {}, bool namesOnly = true,
                                   const std::vector<std::string>& headings = {});

// SETMISVAL / SETMISNUL: the complete-case conditions over the first count names:
// "A<>0 .AND. B<>0" with the missing-value code as NSTR gives it, and "!Empty(A) .AND. !Empty(B)".
std::string SETMISVAL(const std::vector<std::string>& names, int count, const Value& sysMis);
std::string SETMISNUL(const std::vector<std::string>& names, int count);

// CR_QFILE: creates the query file: FILENAME C(12), DESC C(80), EXPR C(255).
void CR_QFILE(const std::string& file);

}  // namespace kv::xbase
