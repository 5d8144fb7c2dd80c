// Tables on shared folders: opening with patience, file and record locks that retry for five seconds and
// then offer to wait, an append that offers to retry, the database window's own open with its driver
// choice and field-name check, and the file-name check of the save dialogs.
//
// Every question and message of the shared-use functions is captioned "File Access" unless it says
// otherwise. None of them raises an error to its caller: each way ends in true or false, and the error
// handler in force before an open is back in force after it.
//
// Waiting (the open of a file in use, a file or record lock after its five seconds): a small window with
// the waiting text and Cancel stays up while window messages keep running and one attempt is made at
// most once a second; success sounds the information beep. The wait itself is a seam (SetWaitHandler) so
// that tests and scripts can drive it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/xbase/error.h"
#include "common/table_error_text.h"

namespace kv::data {

// The pieces of an open command: a file name followed by the optional words ALIAS name, VIA driver and
// READONLY. The words are matched as whole blank-separated words whatever their case; the file name keeps
// the case it was given in (file names are case-sensitive here), alias and driver are upper-cased.
struct TNetUseCommand {
  std::string cFile, cAlias, cDriver;
  bool lReadOnly = false;
};
TNetUseCommand PARSENETUSE(std::string_view cCommand);

// Opens the table of the command in a new work area (shared unless lExclusive), asking Retry/Cancel while
// its alias is in use and after a failed open, and offering to wait while another user holds the file.
// cIndexes: index files to open as the area's order list (an error there closes the area). True when the
// table is open; its area is then the selected one.
bool NETUSE(std::string_view cCommand, bool lExclusive = false, std::string_view cIndexes = {});

// Lock the current work area's file / current record: retries for five seconds, then asks whether to
// wait. True when locked.
bool FILELOCK();
bool RECLOCK();

// Appends a blank record to the current work area, asking Retry/Cancel while another user's lock keeps
// it from being added. True when appended.
bool ADDREC();

// What OPENDBF tells the database window object it opens for.
struct TDbfOpenFlags {
  bool lExclusive = false;
};

// The database window's open: the driver is DBFNTX when a .DBT memo file lies beside the table, else
// DBFCDX (cDriver is not used); the alias defaults to VALIDALIAS of the file's base name. Opens the table
// in a new work area, shared unless lShared is false. True when it is open and its field names are valid;
// with invalid field names the table stays open (and selected) and the answer is false. A failed open
// shows the error box (DBFALERT) with the runtime's own words and leaves no area behind.
bool OPENDBF(const std::string& cFile, const std::string& cDriver = {}, const std::string& cAlias = {},
             bool lShared = true, TDbfOpenFlags* oDbfOpen = nullptr);
// The driver OPENDBF uses for a table.
std::string OPENDBFDRIVER(const std::string& cFile);

// Every field name of the current work area is a valid name: letters A-Z (after upper-casing), digits and
// "_", not starting with a digit.
bool TITLECHECK();
bool ISVALIDFIELDNAME(std::string_view cName);

// The name after the last "/" (or "\"): empty is refused with "The filename is empty" unless lEmptyOk.
bool ISVALIDNAME(std::string_view cFile, bool lEmptyOk = true);

// The common database error box of a failed table operation (dialog "ALERT"): its text says that the
// operation could not be completed, the file and the reason in the interface's language (TABLEERRORTEXT);
// Close (1) ends it, Details (102) ends it and shows the engine's line below in an information box titled
// "Korvex for Windows: Error description" (MSGERROR, with the error's file name, else its operation; for a
// damaged index what was found wrong with it, DETAILSUBJECT).
void DBFALERT(const kv::xbase::KvError& oError);
// The same for an error met on the file cFile.
void DBFALERT(int severity, int osCode, std::string_view subSystem, int subCode, std::string_view description,
              std::string_view cFile);
// A damaged table, memo or index met while the user works (an error of the corruption class): a data error,
// not the program's. DAMAGEALERT names the file and what is wrong with it (file + " corrupted, cannot
// read." and the error's own line) in an alert; the work goes on without the value.
bool ISDATADAMAGE(const kv::xbase::KvError& oError);
void DAMAGEALERT(const kv::xbase::KvError& oError);
// The error object given, or when none is given the one of a damaged index: "Corruption detected on
// auto-open index file" ("인덱스 파일이 깨졌습니다."), operating-system code 1012, severity 2, the file name.
kv::xbase::KvError CHKERROR(const kv::xbase::KvError* oError, std::string_view cFile);
// The details line of an error (MSGERROR), made without window code beside the box's own text.
using kv::common::MSGERRORTEXT;

// --- the waiting seam --------------------------------------------------------------------------------
// One attempt of a wait: Done (success), Again (try again later) or Fail (give up: the wait ends false).
enum class TAttempt { Done, Again, Fail };
// Shows cText with Cancel while attempt() runs at most once a second; true when an attempt succeeded.
using WaitFn = std::function<bool(const std::string& cText, const std::function<TAttempt()>& attempt)>;
// Installs a waiter (nullptr: the built-in window) and answers the previous one.
WaitFn SetWaitHandler(WaitFn fn);
// The pause between the tries of the first five seconds (default a tenth of a second); tests make it 0.
using PauseFn = std::function<void()>;
PauseFn SetRetryPause(PauseFn fn);

}  // namespace kv::data
