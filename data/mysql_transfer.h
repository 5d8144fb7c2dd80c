// The MySQL import and export without their dialogs (data/mysql_dialogs.h shows them; kvdbf's mysql-import
// and mysql-export run them with the dialogs' default answers): a whole table between a server and a DBF
// file, through the cursor of data/kvmysql_cursor.h. No window is involved.
//
// A transfer never leaves a table that looks complete but is not. The export writes a new server table under
// a scratch name and renames it to the chosen name only when every record went in (a table of the same name
// is replaced in the same rename); the import writes the DBF under a scratch name beside the file and renames
// it over the file only when complete. A failure says what happened (a table that is not there, a record too
// long for the server, a record the server refused, the connection lost), with the server's own words.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "data/kvmysql_cursor.h"
#include "platform/xbase/dbf_workarea.h"

namespace kv::data {

// How a transfer ended, and the message box that tells it (empty texts: nothing to show).
struct TMySqlOutcome {
  enum TStatus { kDone, kKept, kFailed } nStatus = kFailed;
  std::string cText, cTitle;
  int64_t nRows = 0;
  std::string cTable;  // the server table an export wrote: the name as the server stores it (lower case)
};

// The connection texts of both dialogs, used trimmed.
struct TMySqlLogin {
  std::string cServer, cDatabase, cUser, cPassword;
  unsigned nPort = 0;
};

// The title of the box that says a connection could not be made.
inline constexpr char KV_MYSQLCONNECTTITLE[] = "Connection failed";

// Connects a new cursor; nothing (and the "Connection failed" box's texts, with the server's or client's
// reason, in *pOutcome) when it cannot.
std::shared_ptr<TKvMySQL> KV_MYSQLCONNECT(const TMySqlLogin& oLogin, TMySqlOutcome* pOutcome);

// The server field as typed: "host" or "host:port" ("[v6 address]:port" too). False when a port is given
// that is not a number from 1 to 65535; no port leaves *pPort 0 (the client's default).
bool KV_MYSQLSERVER(const std::string& cTyped, std::string* pHost, unsigned* pPort);

// What a finished transfer tells the user: how many rows went to which table or file.
std::string KV_MYSQLEXPORTED(int64_t nRows, const std::string& cTable, const std::string& cServer);
std::string KV_MYSQLIMPORTED(int64_t nRows, const std::string& cTable, const std::string& cFile);

// Copies the records of the work area into the server table cTable, stored under its name in lower case (the
// outcome's cTable). When the table exists bAskThree answers 1 to replace it, anything else to keep it. The
// work area goes back to its record. A number that holds no value goes as NULL; a character field's NUL
// padding goes as blanks, while a memo goes with every byte it holds; bytes of a text that start no CP949
// character go as '?', and the outcome's text (with kDone) names the records and fields so mended.
//
// The records go first into a scratch table kvtmp_<pid>_<table>, renamed to cTable when whole. While it
// lives the export's connection holds the server lock KV_MYSQLSCRATCHLOCK names; an export starts by
// sweeping the scratch tables of exports that are gone (KV_MYSQLSWEEPSCRATCH).
//
// Records go many to an INSERT; a record longer than the server takes in one statement (max_allowed_packet)
// goes alone, its long texts put together in session variables piece by piece. A memo column holds what a
// memo field holds (longtext); a text longer than the server holds in one value is refused as too long. A
// refusal names the record and, where it can, the field.
TMySqlOutcome KV_MYSQLEXPORT(TKvMySQL& oCursor, kv::xbase::TWorkArea& oArea, const std::string& cTable,
                             const std::function<int()>& bAskThree);

// The name of the server lock that an export holds for its scratch table cScratch in database cDatabase
// (a lock is the server's, so the database is part of it): ASCII, within the server's 64 characters.
std::string KV_MYSQLSCRATCHLOCK(const std::string& cDatabase, const std::string& cScratch);
// Drops the scratch tables (kvtmp_<digits>_<name>) of the cursor's database whose lock no connection holds:
// their exports were killed or lost their connection, on whatever machine they ran. Each is dropped
// holding its lock, so an export that starts meanwhile waits for it. Answers how many were dropped.
int KV_MYSQLSWEEPSCRATCH(TKvMySQL& oCursor);

// Reads the server table cTable into a new DBF file cFile (DBFNTX driver, DBT memos). A table the database
// does not hold is said to be missing, with the tables whose names differ from cTable only in case.
TMySqlOutcome KV_MYSQLIMPORT(TKvMySQL& oCursor, const std::string& cTable, const std::string& cFile);

// The file name the import writes: trimmed, with ".dbf" added when it has no extension.
std::string KV_MYSQLIMPORTFILE(const std::string& cTyped);

}  // namespace kv::data
