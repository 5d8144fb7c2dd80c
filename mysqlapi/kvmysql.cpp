// kvmysql's 28 exports over MariaDB Connector/C's classic client API, with the handle table that maps the
// library's opaque handles to client objects and the three process-wide slots.
#include "mysqlapi/kvmysql.h"

#include <mysql.h>

#include <cstring>
#include <unordered_map>
#include <vector>

namespace kv::mysqlapi {
namespace {

// Connection character set: see kvmysql.h. The server converts between it and each column's own set.
constexpr const char* CONNECTION_CHARSET = "euckr";

// Handle table. Handles are counted up from 1 and never reused, so a stale handle can never reach an object
// made later at the same address; one counter serves both kinds, so a result handle is no connection handle.
struct THandles {
  KVHANDLE nNext = 1;
  std::unordered_map<KVHANDLE, MYSQL*> aConns;
  std::unordered_map<KVHANDLE, MYSQL_RES*> aResults;
};

// The three slots. The field and row slots remember the result they came from, so that freeing the result
// empties them and a column index can be checked against that result's field count.
struct TSlots {
  const MYSQL_FIELD* pField = nullptr;
  KVHANDLE hFieldOwner = 0;
  MYSQL_ROW aRow = nullptr;
  KVHANDLE hRowOwner = 0;
  unsigned nRowCols = 0;
  std::vector<unsigned long> aRowLens;  // each column's length in bytes (NULs inside a value count)
  MYSQL_RES* pTables = nullptr;  // owned by the library until _FREEDUMMY
};

THandles& Handles() {
  static THandles oHandles;
  return oHandles;
}

TSlots& Slots() {
  static TSlots oSlots;
  return oSlots;
}

MYSQL* FindConn(KVHANDLE hConn) {
  auto& aConns = Handles().aConns;
  auto it = aConns.find(hConn);
  return it == aConns.end() ? nullptr : it->second;
}

MYSQL_RES* FindResult(KVHANDLE hResult) {
  auto& aResults = Handles().aResults;
  auto it = aResults.find(hResult);
  return it == aResults.end() ? nullptr : it->second;
}

// A client object that is never connected. Calls made with a closed or unknown connection handle run on it, so
// that they fail as the client library fails on a connection that is not there and _GETERROR has its text.
MYSQL* Detached() {
  static MYSQL* pDetached = mysql_init(nullptr);
  return pDetached;
}

MYSQL* ConnOrDetached(KVHANDLE hConn) {
  MYSQL* pMy = FindConn(hConn);
  return pMy ? pMy : Detached();
}

void ClearField() {
  Slots().pField = nullptr;
  Slots().hFieldOwner = 0;
}

void ClearRow() {
  Slots().aRow = nullptr;
  Slots().hRowOwner = 0;
  Slots().nRowCols = 0;
  Slots().aRowLens.clear();
}

void FreeTables() {
  if (Slots().pTables) {
    mysql_free_result(Slots().pTables);
    Slots().pTables = nullptr;
  }
}

char* RowColumn(int32_t nCol) {
  const TSlots& oSlots = Slots();
  if (!oSlots.aRow || nCol < 0 || static_cast<unsigned>(nCol) >= oSlots.nRowCols) return nullptr;
  return oSlots.aRow[nCol];
}

}  // namespace
}  // namespace kv::mysqlapi

using namespace kv::mysqlapi;

extern "C" {

// The outcome of the connect is deliberately not tested: a refused connect still gives a handle, so that the
// caller can read why through _GETERROR and then close it.
KVHANDLE SQLCONNECT(const char* cHost, const char* cUser, const char* cPassword) {
  MYSQL* pMy = mysql_init(nullptr);
  if (!pMy) return 0;
  mysql_options(pMy, MYSQL_SET_CHARSET_NAME, CONNECTION_CHARSET);
  mysql_real_connect(pMy, cHost, cUser, cPassword, nullptr, 0, nullptr, 0);
  KVHANDLE hConn = Handles().nNext++;
  Handles().aConns.emplace(hConn, pMy);
  return hConn;
}

// Stored results and the table list stay readable after their connection closes: they hold their own copies.
void _SQLCLOSE(KVHANDLE hConn) {
  auto& aConns = Handles().aConns;
  auto it = aConns.find(hConn);
  if (it == aConns.end()) return;
  mysql_close(it->second);
  aConns.erase(it);
}

int32_t SQLSELECTDB(KVHANDLE hConn, const char* cDatabase) {
  return mysql_select_db(ConnOrDetached(hConn), cDatabase ? cDatabase : "");
}

int32_t SQLQUERY(KVHANDLE hConn, const char* cStatement) {
  return mysql_query(ConnOrDetached(hConn), cStatement ? cStatement : "");
}

KVHANDLE SQLSTORER(KVHANDLE hConn) {
  MYSQL* pMy = FindConn(hConn);
  if (!pMy) return 0;
  MYSQL_RES* pRes = mysql_store_result(pMy);
  if (!pRes) return 0;
  KVHANDLE hResult = Handles().nNext++;
  Handles().aResults.emplace(hResult, pRes);
  return hResult;
}

uint64_t SQLNROWS(KVHANDLE hResult) {
  MYSQL_RES* pRes = FindResult(hResult);
  return pRes ? mysql_num_rows(pRes) : 0;
}

uint32_t SQLNUMFI(KVHANDLE hResult) {
  MYSQL_RES* pRes = FindResult(hResult);
  return pRes ? mysql_num_fields(pRes) : 0;
}

void SQLFREER(KVHANDLE hResult) {
  auto& aResults = Handles().aResults;
  auto it = aResults.find(hResult);
  if (it == aResults.end()) return;
  // The slots point into the result's memory: empty them first so that nothing reads it once freed.
  if (Slots().hFieldOwner == hResult) ClearField();
  if (Slots().hRowOwner == hResult) ClearRow();
  mysql_free_result(it->second);
  aResults.erase(it);
}

const char* FETCH_FIELD(KVHANDLE hResult) {
  MYSQL_RES* pRes = FindResult(hResult);
  const MYSQL_FIELD* pField = pRes ? mysql_fetch_field(pRes) : nullptr;
  if (!pField) {
    ClearField();
    return nullptr;
  }
  Slots().pField = pField;
  Slots().hFieldOwner = hResult;
  return pField->name;
}

const char* _KVFNAME(void) { return Slots().pField ? Slots().pField->name : nullptr; }

int32_t _KVFTYPE(void) { return Slots().pField ? static_cast<int32_t>(Slots().pField->type) : 0; }

uint32_t _KVFLEN(void) { return Slots().pField ? static_cast<uint32_t>(Slots().pField->length) : 0; }

uint32_t _KVFDECI(void) { return Slots().pField ? Slots().pField->decimals : 0; }

uint32_t _KVFFLAGS(void) { return Slots().pField ? Slots().pField->flags : 0; }

const char* _KVFTABLE(void) { return Slots().pField ? Slots().pField->table : nullptr; }

// Walks the stored rows from the first, stopping early when they run out; a negative row number runs to the end.
// The remembered row stays valid: seeking moves the read position, it frees no row.
KVROWREF _DATA_SEEK(KVHANDLE hResult, int32_t nRow) {
  MYSQL_RES* pRes = FindResult(hResult);
  if (!pRes) return 0;
  unsigned long long nTarget = nRow < 0 ? mysql_num_rows(pRes) : static_cast<unsigned long long>(nRow);
  mysql_data_seek(pRes, nTarget);
  return reinterpret_cast<KVROWREF>(mysql_row_tell(pRes));
}

uint32_t _FIELDNUM(KVHANDLE hResult) { return SQLNUMFI(hResult); }

KVROWREF _KVFEROW(KVHANDLE hResult) {
  MYSQL_RES* pRes = FindResult(hResult);
  MYSQL_ROW aRow = pRes ? mysql_fetch_row(pRes) : nullptr;
  if (!aRow) {
    ClearRow();
    return 0;
  }
  Slots().aRow = aRow;
  Slots().hRowOwner = hResult;
  Slots().nRowCols = mysql_num_fields(pRes);
  const unsigned long* aLens = mysql_fetch_lengths(pRes);
  Slots().aRowLens.assign(aLens, aLens + Slots().nRowCols);
  return reinterpret_cast<KVROWREF>(aRow);
}

const char* _KVGRDATA(int32_t nCol) { return RowColumn(nCol); }

uint32_t _KVGRLEN(int32_t nCol) {
  if (!RowColumn(nCol)) return 0;
  return static_cast<uint32_t>(Slots().aRowLens[static_cast<size_t>(nCol)]);
}

// Cuts trailing blanks (code 32 only) in the row's own buffer, so a later _KVGRDATA of the same column sees the
// cut text and _KVGRLEN its length. The first character is always kept: a value of blanks only becomes one
// blank. The cut starts from the value's real end, so a value holding NULs keeps everything up to its last
// non-blank byte.
const char* _KVGRMEMO(int32_t nCol) {
  char* cValue = RowColumn(nCol);
  if (!cValue) return cValue;
  unsigned long& nLen = Slots().aRowLens[static_cast<size_t>(nCol)];
  if (nLen == 0) return cValue;
  size_t nLast = nLen - 1;
  while (nLast > 0 && cValue[nLast] == ' ') --nLast;
  cValue[nLast + 1] = '\0';
  nLen = nLast + 1;
  return cValue;
}

int32_t _KVAND32(int32_t a, int32_t b) { return a & b; }

const char* _GETERROR(KVHANDLE hConn) {
  MYSQL* pMy = ConnOrDetached(hConn);
  const char* cError = pMy ? mysql_error(pMy) : nullptr;
  return cError ? cError : "";
}

KVROWREF _FROWTELL(KVHANDLE hResult) {
  MYSQL_RES* pRes = FindResult(hResult);
  return pRes ? reinterpret_cast<KVROWREF>(mysql_row_tell(pRes)) : 0;
}

// A new list replaces the remembered one; the old one is freed rather than lost, since nothing could reach it.
uint64_t _GETTABLES(KVHANDLE hConn) {
  FreeTables();
  MYSQL* pMy = FindConn(hConn);
  if (!pMy) return 0;
  Slots().pTables = mysql_list_tables(pMy, nullptr);
  return Slots().pTables ? mysql_num_rows(Slots().pTables) : 0;
}

void _FREEDUMMY(void) { FreeTables(); }

const char* _GETDUMMY(void) {
  if (!Slots().pTables) return nullptr;
  MYSQL_ROW aRow = mysql_fetch_row(Slots().pTables);
  return aRow ? aRow[0] : nullptr;
}

// An unknown handle answers 1: there is nothing more to read from it.
int32_t _KVMYEOF(KVHANDLE hResult) {
  MYSQL_RES* pRes = FindResult(hResult);
  return pRes ? (mysql_eof(pRes) ? 1 : 0) : 1;
}

}  // extern "C"
