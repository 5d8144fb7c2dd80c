// The MySQL table cursor TKvMySQL: one connection (its own or borrowed from another cursor), the stored result
// of its last query, the current row as table values (text, number, date, logical) and the columns both as
// server columns and as a DBF structure. It writes the INSERT, UPDATE, DELETE, CREATE TABLE and index
// statements of the current row or table, copies a result into a DBF file and can keep a history table.
// The import and export (data/mysql_transfer.h, their dialogs data/mysql_dialogs.h) and the in-memory record
// set (data/record_set.h) stand on it; the binding underneath is mysqlapi/binding.h.
//
// Every value enters a statement as a literal escaped by the connection's own rules (CLIP2SQL with the
// binding's escaping); every table, column and index name is quoted as an identifier, and a name that
// cannot be quoted (empty, longer than 64 bytes, holding NUL, ending in a blank) makes the statement fail
// unsent. An empty date is sent as NULL, which reads back as the empty date; NIL (a number that holds no
// value) is sent as NULL, and a number column holding NULL reads as 0 with FieldNull true, which SaveAsDBF
// writes as a blank field.
//
// Row buffer: after a fetch or Blank every flag is false and aOriDatas equals aDatas; FieldPut sets flags;
// a successful Update makes the current values the fetched ones; Append and Delete leave the buffer alone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mysqlapi/binding.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/value.h"

namespace kv::controls {
class TKvMeta;
class TCBrowse;
}

namespace kv::data {

class TArray;

// A server column: name (upper case), type letter, width, decimals, the server's type code and flag bits.
struct TMySqlColumn {
  std::string cName;
  char cType = 'C';
  int nLen = 0;
  int nDec = 0;
  int nCode = 0;
  unsigned nFlags = 0;
};

// Flag bits of a column description.
inline constexpr unsigned KV_PRI_KEY_FLAG = 2;
inline constexpr unsigned KV_MULTIPLE_KEY_FLAG = 8;
inline constexpr unsigned KV_AUTO_INCREMENT_FLAG = 512;

// The type letter of a server type code.
char MyType2Clp(int nCode);
// A name quoted as an identifier (`name`, inner backquotes doubled); nothing when it cannot be one.
std::optional<std::string> KV_SQLNAME(const std::string& cName);

class TKvMySQL : public std::enable_shared_from_this<TKvMySQL> {
 public:
  using PCursor = std::shared_ptr<TKvMySQL>;

  // New(cAddress, cUser, cPassword, cDb, nPort): a cursor, not yet connected, on a host or sharing another
  // cursor's connection.
  static PCursor New(const std::string& cAddress, const std::string& cUser, const std::string& cPassword,
                     const std::string& cDb, unsigned nPort = 0);
  static PCursor New(const PCursor& oShared, const std::string& cUser, const std::string& cPassword,
                     const std::string& cDb);
  ~TKvMySQL();

  // --- members -------------------------------------------------------------------------------------------
  std::string cAddress;   // host; empty when the connection is borrowed from oAddress
  std::weak_ptr<TKvMySQL> oAddress;  // the cursor whose connection this one shares (closed before it)
  bool lShared = false;   // the connection is oAddress's
  std::string cWhere;     // condition used instead of the generated key condition
  bool lDebug = false;
  std::string cUser, cPassword, cDb, cTable;
  mysqlapi::KVHANDLE hKvMySql = 0, hResult = 0, hRow = 0;
  bool lConnected = false;
  int64_t nRecCount = 0, nRecNo = 0;
  int nFieldCount = 0;
  std::vector<TMySqlColumn> aStruct;
  std::vector<kv::xbase::TFieldSpec> aDBFStruct;
  std::vector<kv::xbase::Value> aDatas, aOriDatas;
  std::vector<bool> aUpdated;
  std::vector<bool> aNull;  // number columns of the fetched row that hold SQL NULL
  bool lError = false;
  std::string cSaveError;  // why the last SaveAsDBF failed
  std::string cConnectError;  // the server's or client's reason when the last Connect failed
  std::string cQuery;
  std::vector<std::string> aTables;
  bool bBoF = false, bEoF = false;
  int nCapital = 0;
  std::string cLocate;
  bool lLocated = false;
  int64_t nLocated = 0;
  std::string cUser_Ip;
  bool lLocked = false;
  bool lAutoMakeObject = false;
  PCursor oUtil;
  unsigned nPort = 0;
  bool lSync = false;
  bool lDynamicConnect = false;
  std::unique_ptr<kv::controls::TKvMeta> oMeter;
  bool lShowMeter = false;
  bool lEof = false;
  bool lCopy2Memory = true;
  std::string cBigQuery;
  PCursor oHistory, oSubHistory;
  bool l__history = false;
  std::string c__HistoryTable, c__UserInfo;
  // The object's added members (O + column, and the columns' copies of Clone2Memory).
  std::map<std::string, kv::xbase::Value> aMembers;

  // --- connection and queries -----------------------------------------------------------------------------
  bool Connect();
  void Close();
  void End() { Close(); }
  bool ReConnect();
  bool USE(const std::string& cTable, std::optional<int64_t> nLimit = {}, const std::string& cOrder = {});
  bool SelectTable(const std::string& t, std::optional<int64_t> n = {}, const std::string& o = {}) {
    return USE(t, n, o);
  }
  bool Query(const std::string& cSql, std::optional<int64_t> nLimit = {}, int64_t nRow = 1,
             TArray* oRecordSet = nullptr, bool lMeter = true);
  bool CommandQuery(const std::string& cSql, std::optional<int64_t> nLimit = {}, bool lNoReconnect = false,
                    bool lOldData = false);
  std::vector<std::string> GetTables();
  bool File(const std::string& cTable);
  PCursor Select(const std::string& cTable, std::optional<int64_t> nLimit = {});
  bool SimpleQuery(const std::string& cCondition, const std::string& cOrder = {}, bool lDescending = false);
  std::string NowInfo();
  kv::xbase::Value NowDate();
  // The server's last error text on this cursor's connection (what a message can add to the system's own).
  std::string LastError();
  unsigned LastErrno();

  // --- navigation --------------------------------------------------------------------------------------
  void MakeInfo(int64_t nRow = 1);
  void FieldInfo();
  void GetRow(int64_t nRow = 0);
  void GoTop();
  void GoBottom() { Goto(nRecCount); }
  void Goto(int64_t n) { GetRow(n); }
  void dbGoto(int64_t n) { GetRow(n); }
  void Load() { GetRow(nRecNo); }
  int64_t Skip(int64_t n = 1);
  int64_t Skipper(int64_t n) { return Skip(n); }
  bool Refresh(std::optional<int64_t> nRow = {});
  bool Eof() const { return lEof; }
  bool Bof() const { return nRecNo == 1; }
  int64_t RecNo() const { return nRecNo; }
  int64_t RecCount() const { return _RecCount(); }
  int64_t _RecCount() const { return nRecCount; }
  int64_t LastRec() const { return nRecCount; }
  int FCount() const { return nFieldCount; }
  uint64_t __RecNo();

  // --- columns -----------------------------------------------------------------------------------------
  int FieldPos(const std::string& cName) const;
  kv::xbase::Value FieldGet(int n) const;
  // Whether number column n of the fetched row holds SQL NULL (no value; FieldGet gives 0).
  bool FieldNull(int n) const { return n >= 1 && n <= static_cast<int>(aNull.size()) && aNull[static_cast<size_t>(n - 1)]; }
  void FieldPut(int n, const kv::xbase::Value& x);
  std::string FieldName(int n) const;
  kv::xbase::Value FieldLen(int n) const;
  kv::xbase::Value FieldDec(int n) const;
  std::string FieldType(int n) const;
  // Column access by name: Get("NAME") is the column NAME, Set("NAME", x) its assignment. A name that is no
  // column raises the runtime's error for an unknown message.
  kv::xbase::Value Get(const std::string& cName) const;
  void Set(const std::string& cName, const kv::xbase::Value& x);
  void KvAddObject();
  void Clone2Memory();
  void Memory2Data();

  // --- statements --------------------------------------------------------------------------------------
  void Blank();
  bool Append();
  bool Insert() { return Append(); }
  bool Update(bool lFromCurrent = false, bool lShow = false);
  bool Commit() { return Update(); }
  bool Delete(std::optional<std::string> cCondition = {}, bool lLimitOne = false);
  std::string GenWhere();
  std::string GenForthWhere();
  bool CreateTable(const std::string& cTable, const std::vector<kv::xbase::TFieldSpec>& aStructure,
                   bool lDebug = false, const std::vector<bool>& aNotNull = {});
  bool dbCreate(const std::string& t, const std::vector<kv::xbase::TFieldSpec>& s) { return CreateTable(t, s); }
  bool DropTable(const std::string& cTable);
  bool CreateIndex(const std::string& cName, const std::vector<std::string>& aColumns, bool lUnique = false);
  bool DeleteIndex(const std::string& cName);
  bool AlterAutoIncrement(const std::string& cTable, const std::string& cColumn);
  bool SetAuto(const std::string& cColumn) { return AlterAutoIncrement(cTable, cColumn); }
  bool Lock(bool lWrite = false);
  bool UnLock();
  void StartVirtualQuery() { cBigQuery.clear(); }
  bool VirtualAppend();
  void EndVirtualQuery();
  // The INSERT text of the flagged columns ("" when none is flagged or a name cannot be quoted). A column
  // listed in aInPlace (n from 1) takes the SQL expression given there (a session variable) for its literal.
  std::string GenInsert(const std::vector<std::pair<int, std::string>>& aInPlace = {}) const;
  // The literal of a value as this connection reads it.
  std::string Literal(const kv::xbase::Value& x) const;

  // --- other -------------------------------------------------------------------------------------------
  // Writes the result into a new DBF file. bProgress(total, written) after each record.
  bool SaveAsDBF(const std::string& cFile, const std::string& cDriver = "DBFNTX",
                 const std::function<void(int64_t, int64_t)>& bProgress = {},
                 std::optional<std::vector<kv::xbase::TFieldSpec>> aStructure = {},
                 const std::vector<std::string>& aSkip = {}, bool lTrace = false);
  // Locate with a predicate on the cursor (the condition's text is kept for Continue).
  bool Locate(const std::function<bool(TKvMySQL&)>& bCondition, bool lContinue = false,
              const std::string& cText = {});
  bool Found() const { return lLocated; }
  bool Continue();
  bool SetHistory(const std::string& cHistoryTable, const std::string& cUserInfo);
  bool OpenHistory();
  bool OpenSubHistory();
  void ThinkHistory(const std::string& cState);
  std::string GetOldData(const std::string& cSql);
  void Copy(const std::string& cText);
  // The result in a modal dialog (maximised, sizing border, Esc closes) with one column per field, headed by
  // its DBF name; AddBrwField adds the column of field n (an action block shows what it gives) to a grid.
  void Browse();
  void AddBrwField(const std::shared_ptr<kv::controls::TCBrowse>& oBrowse, int n);
  // Sync and ShowMeter: the synchronised record set of this cursor's table (data/record_set.h).
  std::shared_ptr<TArray> Sync(bool lMeter = true, std::shared_ptr<TArray>* oRecordSet = nullptr,
                               bool lDynamic = false);
  void ShowMeter(int64_t nTotal, int64_t nDone);

  // Idle methods of the class.
  void CloseIndex() {}
  bool Pack() { return false; }
  bool ReCall() { return false; }
  bool RecLock() { return false; }
  bool Seek() { return false; }
  bool BeginTrans() { return false; }
  bool RollBack() { return false; }
  bool EndTrans() { return false; }
  bool TimeStamp() { return false; }

 private:
  TKvMySQL() = default;
  bool OwnConnection() const { return !lShared; }
  bool lReconnecting = false;
  int64_t nNextRow_ = 1;  // the row (from 1) the stored result gives on the next fetch
  std::function<bool(TKvMySQL&)> bLocate_;
  std::string ColName(int n, bool lUpperToo) const;
  std::string TableName(const std::string& t) const;
};

// Writes a new table: created under a scratch name beside cFile, filled by bFill through a work area of its
// own (alias "_KV_TMP_"), and renamed with its memo file over cFile only when complete. On any failure the
// scratch files go, cFile is as it was, and the answer is false with the reason in *pError.
bool KV_WRITENEWTABLE(const std::string& cFile, const std::vector<kv::xbase::TFieldSpec>& aStructure,
                      const std::string& cDriver, const std::function<void(kv::xbase::TWorkArea&)>& bFill,
                      std::string* pError = nullptr);

// Hooks evaluated after statements (table, statement, old data) and the tick of the last statement.
using TMySqlHook = std::function<void(const std::string& cTable, const std::string& cSql, const std::string& cOld)>;
void KV_SETMYSQL_UPDATED(TMySqlHook bHook);
void KV_SETMYSQL_DELETED(TMySqlHook bHook);
void KV_SETMYSQL_INSERTED(TMySqlHook bHook);
uint64_t KV_GETMYSQLLASTCONNECT();
// Forgets the first cursor of the process (tests).
void KV_MYSQLRESET();

}  // namespace kv::data
