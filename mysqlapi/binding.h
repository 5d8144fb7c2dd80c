// The native binding under korvex's MySQL table cursor: the client library's calls one by one, with handles
// issued by the binding (never raw pointers, so a stale handle is refused rather than followed) and values
// read binary-safe. ClientBinding() talks to a real server through MariaDB Connector/C; tests put a binding
// of their own in its place (SetMySqlBinding) to record the statements the cursor sends.
//
// Texts travel in the connection character set euckr, which MySQL and MariaDB implement as the whole of code
// page 949, so the CP949 texts of korvex reach and leave columns of any character set unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::mysqlapi {

using KVHANDLE = std::intptr_t;  // connection, result or row handle; 0 = none

// One column description of a result, as the client library gives it.
struct TMySqlField {
  std::string cName, cTable, cDefault;
  int nType = 0;                  // the server's type code (1 tiny integer, 3 long, 10 date, 252 blob, ...)
  unsigned long nLength = 0;      // display width in characters (byte lengths are divided back)
  unsigned long nMaxLength = 0;   // width of the longest value in the result
  unsigned nFlags = 0;            // 2 primary key, 8 non-unique key, 512 auto-increment, ...
  unsigned nDecimals = 0;
};

class TMySqlBinding {
 public:
  virtual ~TMySqlBinding() = default;
  // A client object connected (or not: the object is handed back also when the connect failed, so that
  // its error can be read); 0 when no object could be made. nPort 0 = the client library's default.
  virtual KVHANDLE KV_MYSQL_REAL_CONNECT(const std::string& cHost, const std::string& cUser,
                                         const std::string& cPassword, unsigned nPort) = 0;
  virtual int KV_MYSQL_SELECT_DB(KVHANDLE hConn, const std::string& cDb) = 0;
  virtual void KV_MYSQL_CLOSE(KVHANDLE hConn) = 0;
  // Sends a statement (NUL bytes inside it are part of it); 0 success.
  virtual int KV_MYSQL_QUERY(KVHANDLE hConn, const std::string& cSql) = 0;
  virtual KVHANDLE KV_MYSQL_STORE_RESULT(KVHANDLE hConn) = 0;  // 0: no result set
  virtual void KV_MYSQL_FREE_RESULT(KVHANDLE hResult) = 0;
  virtual uint64_t KV_MYSQL_NUM_ROWS(KVHANDLE hResult) = 0;
  virtual unsigned KV_MYSQL_NUM_FIELDS(KVHANDLE hResult) = 0;
  virtual std::optional<TMySqlField> KV_MYSQL_FETCH_FIELD(KVHANDLE hResult) = 0;  // nothing after the last
  virtual KVHANDLE KV_MYSQL_FETCH_ROW(KVHANDLE hResult) = 0;  // 0 after the last row
  // Column n (from 0) of a fetched row, whole (NUL bytes kept); SQL NULL and a column past the row give "".
  virtual std::string KV_GRDATA(KVHANDLE hRow, unsigned nCol) = 0;
  virtual void KV_DIRECT_DATA_SEEK(KVHANDLE hResult, uint64_t nRow) = 0;
  virtual uint64_t KV_MYSQL_ROW_TELL(KVHANDLE hResult) = 0;
  virtual std::vector<std::string> KV_MYSQL_LIST_TABLES(KVHANDLE hConn) = 0;
  // A text escaped for a quoted literal by the connection's own rules (its character set, and whether the
  // session takes backslash as an escape), without the quotes.
  virtual std::string KV_MYSQL_ESCAPE(KVHANDLE hConn, const std::string& cText) = 0;
  virtual std::string KV_MYSQL_ERROR(KVHANDLE hConn) = 0;
  virtual unsigned KV_MYSQL_ERRNO(KVHANDLE hConn) = 0;
};

// The binding over the client library (one per process).
TMySqlBinding& ClientBinding();
// The binding the cursors use: ClientBinding() unless a test put another in place. Answers the old one.
TMySqlBinding& MySqlBinding();
TMySqlBinding* SetMySqlBinding(TMySqlBinding* pBinding);

// Server error numbers the cursor acts on.
inline constexpr unsigned ER_DUP_ENTRY = 1062;

}  // namespace kv::mysqlapi
