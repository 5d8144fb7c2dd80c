// TArray: a record set held in memory, rows of values with table-like navigation (top, bottom, skip with begin
// and end flags, go to), a filter, search and sort, an edit buffer for the current row and saving into a DBF
// file. Attached to a MySQL table cursor (TKvMySQL::Sync) it is a synchronised copy of a server table: every
// row carries the key column KV_SYNC, and saving, inserting or deleting a row sends the matching UPDATE,
// INSERT or DELETE. An UPDATE names only the fields changed since the row was loaded, so two programs editing
// different fields of one row both keep their change. A field may hold a record set of its own (a nested
// record set, kept in the value as an object).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/kvmysql_cursor.h"
#include "platform/xbase/value.h"

namespace kv::data {

class TArray : public kv::xbase::Object, public std::enable_shared_from_this<TArray> {
 public:
  using TRow = std::vector<kv::xbase::Value>;
  using TFilter = std::function<bool(TArray&)>;

  std::vector<TRow> aData;
  TRow aBuffer, aDefault;
  std::vector<std::string> aFields;
  TFilter bSetFilter;
  int64_t nRecNo = 1;
  bool lBof = true, lEof = true;
  kv::xbase::Value Cargo;
  bool lSync = false;
  std::shared_ptr<TKvMySQL> oMySql;
  std::vector<TMySqlColumn> aStructSql;
  std::string cTable, cWhere;
  TRow aOriData;
  std::vector<bool> aUpdated;
  bool lOnlySaveArray = false;
  std::vector<kv::xbase::TFieldSpec> aStruct;

  // --- fields and buffer -------------------------------------------------------------------------------
  void AddField(const std::string& cName, const kv::xbase::Value& xValue = {}, const kv::xbase::Value& xDefault = {});
  int FCount() const { return static_cast<int>(aFields.size()); }
  int FieldPos(const std::string& cName) const;
  std::string FieldName(int n) const;
  kv::xbase::Value FieldGet(int n) const;
  void FieldPut(int n, const kv::xbase::Value& x);
  // Field access by name; a name that is no field raises the runtime's error for an unknown message.
  kv::xbase::Value Get(const std::string& cName) const;
  void Set(const std::string& cName, const kv::xbase::Value& x);
  kv::xbase::Value ValorVacio(const kv::xbase::Value& xValue, int nField) const;
  void Load();
  void Blank();
  void KvAddObject() {}

  // --- navigation --------------------------------------------------------------------------------------
  int64_t RecCount() const { return static_cast<int64_t>(aData.size()); }
  int64_t nRecCount() const { return RecCount(); }
  int64_t LastRec() const { return RecCount(); }
  int64_t RecNo() const { return nRecNo; }
  bool Eof() const { return aData.empty() || lEof; }
  bool Bof() const { return aData.empty() || lBof; }
  int64_t Skip(int64_t n = 1);
  int64_t Skipper(int64_t n) { return Skip(n); }
  void GoTop();
  void GoBottom();
  void GoTo(int64_t n);
  void SetFilter(TFilter b) { bSetFilter = std::move(b); }
  int64_t __Filtrando(int64_t n = 1);

  // --- rows --------------------------------------------------------------------------------------------
  bool Append(int64_t nPos = 0);
  bool Add(int64_t nPos = 0);
  bool Delete(int64_t nRow = 0, bool lLocalOnly = false);
  // Save(lAppend, lOnlyArray, lShow): nothing without rows (false); true when nothing was sent or the
  // server took the statement.
  bool Save(bool lAppend = false, std::optional<bool> lOnlyArray = {}, bool lShow = false);
  void Zap();

  // --- search and order --------------------------------------------------------------------------------
  bool Seek(const kv::xbase::Value& xValue, int nField, bool lSoft = false);
  bool Seek(const kv::xbase::Value& xValue, const std::string& cField, bool lSoft = false) {
    return Seek(xValue, FieldPos(cField), lSoft);
  }
  void Sort(int nField = 1, bool lAscending = true, int64_t nStart = 0, int64_t nCount = 0);
  void Sort(const std::string& cField, bool lAscending = true) { Sort(FieldPos(cField), lAscending); }
  void Sort2(int nField, bool lAscending, int64_t nStart, int64_t nCount,
             const std::function<bool(const kv::xbase::Value&, const kv::xbase::Value&)>& bOrder);
  // dbEval: bAction for each row where bFor and the filter hold, while bWhile holds, up to nNext rows; from
  // the top unless lRest is false (then from the current row); nRecord takes that row alone.
  void dbEval(const std::function<void(TArray&)>& bAction, const TFilter& bFor = {}, const TFilter& bWhile = {},
              int64_t nNext = 0, int64_t nRecord = 0, bool lRest = true);
  std::vector<kv::xbase::Value> Field2array(const std::string& cField);
  // Orders the fields by name (descending when asked), moving the defaults and every row's values with them.
  void SortFields(bool lDescending = false);
  // SortFields on the record set held in the field, in every row.
  void dbSortField(int nField, bool lDescending = false);
  void dbSortField(const std::string& cField, bool lDescending = false) { dbSortField(FieldPos(cField), lDescending); }
  // Gives the field's value in every row the shape of its value in row nRecord (0: the last row): an array
  // is cut, or lengthened with empty (NIL) cells, to that row's length; a nested record set takes that
  // row's set's fields and defaults, and its buffer gets empty cells for the fields it lacked (its rows get
  // theirs when they are loaded); then GoTop().
  void dbResize(int nField, int64_t nRecord = 0);
  void dbResize(const std::string& cField, int64_t nRecord = 0) { dbResize(FieldPos(cField), nRecord); }

  // A copy with the same fields, defaults and structure and no rows, at its start with a blank buffer: the
  // empty value of a field that holds a record set.
  std::shared_ptr<TArray> CopyWithoutRows() const;

  // --- output ------------------------------------------------------------------------------------------
  bool SaveAsDbf(const std::string& cFile);
  // The rows in a modal dialog (maximised, sizing border, Esc closes) with one column per field, headed by
  // its name. The record set must be held by a shared pointer (KV_ADBCREATE, KV_MYSQL2ADB, Sync).
  void Browse();
  // A column of field n (its name over its values; an action block shows what it gives) added to a grid.
  void AddBrwField(const std::shared_ptr<kv::controls::TCBrowse>& oBrowse, int n);
  // Binds the grid's top, bottom, skip and row count to this record set's GoTop, GoBottom, Skip and
  // LastRec; its vertical scroll bar ranges over 1..LastRec() at the current row. Answers the grid.
  std::shared_ptr<kv::controls::TCBrowse> SetBrowse(const std::shared_ptr<kv::controls::TCBrowse>& oBrowse);

  // --- server ------------------------------------------------------------------------------------------
  bool Query(const std::string& cSql, bool lMeter = true);
  bool Insert();
  bool Update(bool lShow = false);
  bool CommandQuery(const std::string& cSql, std::optional<int64_t> nLimit = {});
  void Close();
  std::string GenQuery();
  std::string GenWhere();
  void GenUpdate();
  void GenField(const std::vector<TMySqlColumn>& aStructure);
  void ReadyForSql();
  std::string Gen_Kv_Sync();
  // The methods for another kind of server cursor, never attached here.
  void OracleSave() {}
  void DeleteOracle() {}
  void OracleQuery() {}
  void GenAppend() {}
  void Commit() {}
  void GenOracleUpdate() {}

 private:
  int SyncField() const { return FieldPos("KV_SYNC"); }
  // A row shorter than the buffer gets its missing cells, each the empty value of its field.
  void PadRow(TRow& r) const;
  void ClampRecNo();
};

// The record set a value holds; null when it holds none.
std::shared_ptr<TArray> NestedRecordSet(const kv::xbase::Value& v);

// A record set with one field per structure row (its name trimmed), defaults by type and aStruct set.
std::shared_ptr<TArray> KV_ADBCREATE(const std::vector<kv::xbase::TFieldSpec>& aStructure);
// A record set holding every row of the cursor, with aExtra fields after its columns.
std::shared_ptr<TArray> KV_MYSQL2ADB(TKvMySQL& oCursor, const std::vector<kv::xbase::TFieldSpec>& aExtra = {},
                                     const std::function<void(int64_t, int64_t)>& bProgress = {});
// The fill step of TKvMySQL::Query with a record set.
void KV_FILLRECORDSET(TKvMySQL& oCursor, TArray& oSet, bool lMeter);

}  // namespace kv::data
