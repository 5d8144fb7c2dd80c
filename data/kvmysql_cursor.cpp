// The MySQL table cursor: connection, queries, row conversion, navigation and the generated statements.
#include "data/kvmysql_cursor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "controls/kvimage.h"
#include "data/record_set.h"
#include "data/window_helpers.h"
#include "platform/sys/restrict_alarm.h"
#include "platform/win/clipboard.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/file_replace.h"
#include "platform/xbase/scratch_files.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/valuefuncs.h"

namespace kv::data {

namespace x = kv::xbase;
using mysqlapi::KVHANDLE;

namespace {

struct TModule {
  // A weak pointer, so it does not keep that cursor alive. A new cursor takes its place only once
  // it is gone.
  std::weak_ptr<TKvMySQL> oFirst;  // the first cursor made in the process
  // Hooks set by KV_SETMYSQL_UPDATED, KV_SETMYSQL_DELETED and KV_SETMYSQL_INSERTED and called by
  // CommandQuery. nTick is the time of the latest statement, read by KV_GETMYSQLLASTCONNECT.
  TMySqlHook bUpdated, bDeleted, bInserted;
  uint64_t nTick = 0;
};

TModule& M() {
  // A function-local static, made on first use and reset as a whole by KV_MYSQLRESET.
  static TModule m;
  return m;
}

mysqlapi::TMySqlBinding& B() { return mysqlapi::MySqlBinding(); }

uint64_t Ticks() {
  using namespace std::chrono;
  // Milliseconds of the steady clock, which only counts forward and gives no calendar time.
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Show(const std::string& cText) { kv::win::MessageBox(kv::win::HWND{}, cText, "", kv::win::MB_OK); }

// A lead byte of a CP949 pair followed by a byte that can end one.
bool Cp949Pair(unsigned char a, unsigned char b) {
  return a >= 0x81 && a <= 0xFE && ((b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE));
}

x::Value TextToDate(const std::string& s) {
  // Text shorter than 10 characters gives the empty date.
  if (s.size() < 10) return x::Value::Date(0);
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return -1;
      v = v * 10 + (s[i] - '0');
    }
    return v;
  };
  // Year from characters 1 to 4, month 6 and 7, day the last two, whatever the date format is.
  const int y = num(0, 4), m = num(5, 2), d = num(s.size() - 2, 2);
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > 31) return x::Value::Date(0);
  const int64_t j = x::JulianFromYmd(y, m, d);
  int yy = 0, mm = 0, dd = 0;
  x::YmdFromJulian(j, &yy, &mm, &dd);
  // The round trip through the Julian number refuses a day the month does not have: day 31 of a
  // 30-day month comes back different and gives the empty date.
  return (yy == y && mm == m && dd == d) ? x::Value::Date(j) : x::Value::Date(0);
}

double TextToNum(const std::string& s) {
  if (s.empty()) return 0.0;
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  // Empty text gives 0, and so does an infinite or not-a-number result. Text without digits gives
  // strtod's 0.
  return std::isfinite(d) ? d : 0.0;
}

std::string Join(const std::vector<std::string>& a, const std::string& sep) {
  std::string out;
  for (size_t i = 0; i < a.size(); ++i) out += (i ? sep : "") + a[i];
  return out;
}

}  // namespace

// --- names and types ---------------------------------------------------------------------------------------

char MyType2Clp(int nCode) {
  switch (nCode) {
    case 1: return 'L';
    case 2: case 3: case 8: case 4: case 5: return 'N';
    case 10: return 'D';
    case 252: return 'M';
    // Every code not listed, the text kinds included, reads as character.
    default: return 'C';
  }
}

std::optional<std::string> KV_SQLNAME(const std::string& cName) {
  // An empty name, one over 64 characters, one ending in a blank or one holding a NUL byte is
  // refused. Every caller then builds no statement.
  if (cName.empty() || cName.size() > 64 || cName.back() == ' ' || cName.find('\0') != std::string::npos)
    return std::nullopt;
  std::string out = "`";
  for (char c : cName) {
    // Backticks inside are doubled, so a`b becomes `a``b`.
    if (c == '`') out += '`';
    out += c;
  }
  return out + "`";
}

// --- making and connecting ---------------------------------------------------------------------------------

TKvMySQL::PCursor TKvMySQL::New(const std::string& cAddress, const std::string& cUser, const std::string& cPassword,
                                const std::string& cDb, unsigned nPort) {
  // A cursor with its own address, which makes and closes its own connection.
  PCursor p(new TKvMySQL());
  p->cAddress = cAddress;
  p->cUser = cUser;
  p->cPassword = cPassword;
  p->cDb = cDb;
  p->nPort = nPort;
  if (M().oFirst.expired()) M().oFirst = p;
  return p;
}

TKvMySQL::PCursor TKvMySQL::New(const PCursor& oShared, const std::string& cUser, const std::string& cPassword,
                                const std::string& cDb) {
  PCursor p(new TKvMySQL());
  // A cursor that borrows the connection of oShared. It keeps only a weak link to it, and copies
  // its address and port for cursors it makes itself.
  p->oAddress = oShared;
  p->lShared = true;
  p->cAddress = oShared ? oShared->cAddress : std::string();
  p->nPort = oShared ? oShared->nPort : 0;
  p->cUser = cUser;
  p->cPassword = cPassword;
  p->cDb = cDb;
  if (M().oFirst.expired()) M().oFirst = p;
  return p;
}

TKvMySQL::~TKvMySQL() {
  // The stored result is freed on destruction. The connection is closed only when this cursor owns
  // it.
  if (hResult) B().KV_MYSQL_FREE_RESULT(hResult);
  if (OwnConnection() && hKvMySql) B().KV_MYSQL_CLOSE(hKvMySql);
}

bool TKvMySQL::Connect() {
  bool ok = false;
  if (OwnConnection()) {
    // Connecting again first closes the cursor's previous handle.
    if (hKvMySql) B().KV_MYSQL_CLOSE(hKvMySql);
    hKvMySql = B().KV_MYSQL_REAL_CONNECT(cAddress, cUser, cPassword, nPort);
    // A refused connection's reason, before a further call on it replaces it.
    ok = hKvMySql != 0 && B().KV_MYSQL_ERRNO(hKvMySql) == 0 && B().KV_MYSQL_SELECT_DB(hKvMySql, cDb) == 0;
  } else {
    PCursor o = oAddress.lock();
    // A borrowed handle is taken only while the owning cursor is still alive and connected.
    // Otherwise the connect fails.
    hKvMySql = o && o->lConnected ? o->hKvMySql : 0;
    ok = hKvMySql != 0;
  }
  // History is off after every connect and is turned on again only by SetHistory.
  l__history = false;
  cConnectError.clear();
  if (!ok) {
    // The reason is taken before Close clears the handle.
    if (hKvMySql) cConnectError = LastError();
    Close();
    return false;
  }
  lConnected = true;
  cUser_Ip = KV_GETIP();
  if (OwnConnection()) {
    // A cursor with its own connection gets a second cursor sharing it, oUtil, used by NowInfo.
    // Close closes oUtil before the connection.
    oUtil = New(shared_from_this(), cUser, cPassword, cDb);
    oUtil->Connect();
  }
  return true;
}

void TKvMySQL::Close() {
  // A table lock is released before the connection goes.
  if (lLocked) UnLock();
  if (hResult) {
    B().KV_MYSQL_FREE_RESULT(hResult);
    hResult = 0;
    hRow = 0;
  }
  // The history cursors are closed only while history is on.
  if (l__history) {
    if (oHistory) oHistory->Close();
    if (oSubHistory) oSubHistory->Close();
  }
  if (oUtil) {
    oUtil->Close();
    oUtil.reset();
  }
  if (OwnConnection() && hKvMySql) {
    B().KV_MYSQL_CLOSE(hKvMySql);
  }
  // The handle is cleared even when it was borrowed, so the owner's connection is never closed
  // here.
  hKvMySql = 0;
  lConnected = false;
}

bool TKvMySQL::ReConnect() {
  const bool ok = Connect();
  // Reading the table again goes through Query, which in dynamic mode reconnects first: once is enough.
  if (ok && !cTable.empty() && !lReconnecting) {
    lReconnecting = true;
    // With dynamic connection off during the USE, its Query does not reconnect or close. The
    // reopened connection stays up for the caller.
    const bool lDynamic = lDynamicConnect;
    lDynamicConnect = false;
    const std::string cKeep = cQuery;
    // USE reads the table with LIMIT 1, which brings back its structure. cQuery is restored after
    // it, so Refresh runs the caller's statement again.
    USE(cTable, 1);
    cQuery = cKeep;
    lDynamicConnect = lDynamic;
    lReconnecting = false;
  }
  return ok;
}

std::string TKvMySQL::LastError() { return B().KV_MYSQL_ERROR(hKvMySql); }
unsigned TKvMySQL::LastErrno() { return B().KV_MYSQL_ERRNO(hKvMySql); }

// --- queries -----------------------------------------------------------------------------------------------

bool TKvMySQL::USE(const std::string& cName, std::optional<int64_t> nLimit, const std::string& cOrder) {
  auto q = KV_SQLNAME(cName);
  if (!q) return false;
  // cOrder is quoted as one column name, so it can name only a single column and no direction.
  std::string s = "SELECT * FROM " + *q;
  if (!cOrder.empty()) {
    auto o = KV_SQLNAME(cOrder);
    if (!o) return false;
    s += " ORDER BY " + *o;
  }
  if (nLimit) s += " LIMIT " + std::to_string(*nLimit);
  // The table name is set before the query runs, so it is kept even when the query fails.
  cTable = cName;
  if (!Query(s)) return false;
  lEof = false;
  return true;
}

bool TKvMySQL::Query(const std::string& cSql, std::optional<int64_t> nLimit, int64_t nRow, TArray* oRecordSet,
                     bool lMeter) {
  // In dynamic mode every query connects before it runs and closes after, except inside ReConnect,
  // where lReconnecting stops the recursion.
  if (lDynamicConnect && !lReconnecting) ReConnect();
  cQuery = cSql;
  // The statement runs without a reconnect of its own, since one has already happened just above.
  bool ok = CommandQuery(cSql, nLimit, true);
  lEof = false;
  if (ok) {
    // MakeInfo stores every row, rebuilds the columns and reads row nRow (1 by default).
    MakeInfo(nRow);
    aUpdated.assign(static_cast<size_t>(nFieldCount), false);
    // The statement ran but its rows did not arrive (the connection broke while they came): a failure, not
    // an empty result.
    if (!hResult && B().KV_MYSQL_ERRNO(hKvMySql) != 0) ok = false;
  }
  // An empty result, or a failed one, leaves the cursor at its end.
  if (nRecCount == 0) lEof = true;
  // The record set is filled only after a success.
  if (ok && oRecordSet) KV_FILLRECORDSET(*this, *oRecordSet, lMeter);
  if (lDynamicConnect && !lReconnecting) Close();
  return ok;
}

bool TKvMySQL::CommandQuery(const std::string& cSql, std::optional<int64_t> nLimit, bool lNoReconnect,
                            bool lOldData) {
  // Every statement, successful or not, stamps the time that KV_GETMYSQLLASTCONNECT answers.
  M().nTick = Ticks();
  if (lDebug) Show(cSql);
  std::string s = cSql;
  if (nLimit) s += " LIMIT " + std::to_string(*nLimit);
  if (lDynamicConnect && !lNoReconnect) ReConnect();
  const int r = B().KV_MYSQL_QUERY(hKvMySql, s);
  const std::string cUp = x::UPPER(s);
  // The hooks fire when a keyword appears anywhere in the upper-cased statement, and before its
  // result is checked. With lOldData, GetOldData reads the affected rows over a connection of its
  // own first.
  if (cUp.find("UPDATE") != std::string::npos && M().bUpdated)
    M().bUpdated(cTable, s, lOldData ? GetOldData(s) : std::string());
  if (cUp.find("DELETE") != std::string::npos && M().bDeleted)
    M().bDeleted(cTable, s, lOldData ? GetOldData(s) : std::string());
  if (cUp.find("INSERT") != std::string::npos && M().bInserted) M().bInserted(cTable, s, std::string());
  // A failed statement answers false, and in dynamic mode the connection stays open.
  if (r != 0) return false;
  if (lDynamicConnect && !lNoReconnect) Close();
  return true;
}

void TKvMySQL::MakeInfo(int64_t nRow) {
  if (hResult) B().KV_MYSQL_FREE_RESULT(hResult);
  hRow = 0;
  // All rows are stored on the client, which lets GetRow seek to any row by number.
  hResult = B().KV_MYSQL_STORE_RESULT(hKvMySql);
  nNextRow_ = 1;
  nRecCount = hResult ? static_cast<int64_t>(B().KV_MYSQL_NUM_ROWS(hResult)) : 0;
  FieldInfo();
  KvAddObject();
  // An empty result always reads row 0, the blank record.
  if (nRecCount == 0) nRow = 0;
  GetRow(nRow);
}

void TKvMySQL::FieldInfo() {
  aStruct.clear();
  aDBFStruct.clear();
  nFieldCount = hResult ? static_cast<int>(B().KV_MYSQL_NUM_FIELDS(hResult)) : 0;
  std::string cLastTable;
  for (int i = 0; i < nFieldCount; ++i) {
    auto f = B().KV_MYSQL_FETCH_FIELD(hResult);
    if (!f) break;
    TMySqlColumn c;
    c.cName = x::UPPER(f->cName);
    c.cType = MyType2Clp(f->nType);
    // The reported length is capped at 65,535, for both the column and the table field made from
    // it.
    c.nLen = static_cast<int>(std::min<unsigned long>(f->nLength, 65535));
    c.nDec = (c.cType == 'D' || c.cType == 'C' || c.cType == 'M' || c.cType == 'L') ? 0 : static_cast<int>(f->nDecimals);
    c.nCode = f->nType;
    c.nFlags = f->nFlags;
    x::TFieldSpec d{c.cName, c.cType, c.nLen, c.nDec};
    switch (c.cType) {
      // Memo, date and logical fields take the fixed widths 10, 8 and 1.
      case 'M': d.len = 10; break;
      case 'D': d.len = 8; break;
      case 'L': d.len = 1; break;
      case 'C':
        // A text column is as wide as its declared width, or as its longest value when that is wider (a
        // Korean character takes two bytes of a field): a value is never cut on its way into a table.
        d.len = static_cast<int>(std::clamp<unsigned long>(std::max<unsigned long>(f->nLength, f->nMaxLength), 1, 65535));
        break;
      case 'N':
        // Floating columns without declared decimals report a marker (31 or more) in place of decimals.
        if (f->nDecimals >= 31) d.dec = 6, d.len = 20;
        // The width leaves room for the decimals plus two and stays at most 20. Length 5 with 4
        // decimals becomes 6, and an integer of 11 stays 11.
        d.len = std::clamp(d.len, d.dec > 0 ? d.dec + 2 : 1, 20);
        break;
    }
    // A number column takes the decimals the table field ended with, such as the 6 given for the
    // marker.
    c.nDec = c.cType == 'N' ? d.dec : c.nDec;
    aStruct.push_back(c);
    aDBFStruct.push_back(d);
    cLastTable = f->cTable;
  }
  nFieldCount = static_cast<int>(aStruct.size());
  // The table name becomes that of the last column read, so a query over a view or a join can
  // change cTable.
  if (nFieldCount) cTable = cLastTable;
}

void TKvMySQL::GetRow(int64_t nRow) {
  // An empty result after the first query gives the blank record and reads nothing.
  if (!aUpdated.empty() && nRecCount == 0) {
    Blank();
    return;
  }
  // A seek walks the stored rows from the first, so the row that comes next anyway is read without one: a
  // walk from top to bottom stays linear.
  if (nRow == 0) {
    if (hResult && nNextRow_ != 1) B().KV_DIRECT_DATA_SEEK(hResult, 0);
    nRecNo = 0;
    nNextRow_ = 1;
  } else if (nRow >= 1 && nRow <= nRecCount) {
    // After row 3 was read, nNextRow_ is 4: GetRow(4) fetches without a seek, and any other row
    // seeks first.
    if (nRow != nNextRow_) B().KV_DIRECT_DATA_SEEK(hResult, static_cast<uint64_t>(nRow - 1));
    nRecNo = nRow;
    nNextRow_ = nRow;
  } else {
    // A number outside 1..nRecCount simply reads the next stored row and counts nRecNo on by one.
    nRecNo += 1;
  }
  hRow = hResult ? B().KV_MYSQL_FETCH_ROW(hResult) : 0;
  if (hRow) ++nNextRow_;
  if (nRow == 0) {
    aUpdated.assign(static_cast<size_t>(nFieldCount), false);
    Blank();
    return;
  }
  aDatas.assign(static_cast<size_t>(nFieldCount), x::Value());
  aNull.assign(static_cast<size_t>(nFieldCount), false);
  for (int i = 0; i < nFieldCount; ++i) {
    const TMySqlColumn& c = aStruct[static_cast<size_t>(i)];
    std::string s = hRow ? B().KV_GRDATA(hRow, static_cast<unsigned>(i)) : std::string();
    x::Value v;
    switch (c.cType) {
      case 'L': {
        // An SQL NULL holds no value: the field stays blank (a blank logical), neither true nor false.
        aNull[static_cast<size_t>(i)] = hRow && s.empty();
        const std::string t = x::ALLTRIM(s);
        v = x::Value::Logical(!(t.empty() || t == "0"));
        break;
      }
      case 'N': {
        // A number column gives no text only for NULL.
        aNull[static_cast<size_t>(i)] = hRow && s.empty();
        double d = TextToNum(s);
        // Columns without decimals drop any fraction, so 12.7 becomes 12.
        if (c.nDec == 0) d = std::trunc(d);
        const auto& f = aDBFStruct[static_cast<size_t>(i)];
        v = x::Value::FieldNum(d, f.len, f.dec);
        break;
      }
      // Dates are read from their text by TextToDate. No text gives the empty date.
      case 'D': v = s.empty() ? x::Value::Date(0) : TextToDate(s); break;
      case 'M': v = x::Value::Memo(s); break;
      default: {
        // The marker values the old clients wrote for "nothing" (a short text opening with byte 255, or 158
        // where it begins no Korean character) read as blanks.
        const auto b0 = s.empty() ? 0 : static_cast<unsigned char>(s[0]);
        if (s.size() < 10 && (b0 == 255 || (b0 == 158 && !(s.size() > 1 && Cp949Pair(b0, static_cast<unsigned char>(s[1]))))))
          s = std::string(20, ' ');
        v = x::Value::Char(x::PADR(s, aDBFStruct[static_cast<size_t>(i)].len));
      }
    }
    aDatas[static_cast<size_t>(i)] = v;
  }
  // The row as read is kept in aOriDatas, so GenWhere finds the stored row even after its key
  // values are edited.
  aOriDatas = aDatas;
  aUpdated.assign(static_cast<size_t>(nFieldCount), false);
}

void TKvMySQL::GoTop() {
  lEof = false;
  GetRow(1);
}

int64_t TKvMySQL::Skip(int64_t n) {
  if (nRecCount == 0) {
    lEof = n > 0;
    return 0;
  }
  // nMoved is how far the pointer really goes. From row 3 of 5, Skip(4) moves 2 and sets the end,
  // and Skip(-5) moves -2 to row 1.
  const int64_t nMoved = std::max<int64_t>(1, std::min(nRecNo + n, nRecCount)) - nRecNo;
  lEof = false;
  // Skip(0) reads nothing and clears the end flag.
  if (n == 0) return nMoved;
  if (n < 0) {
    nRecNo = std::max<int64_t>(nRecNo + n, 1);
  } else {
    if (nRecNo + n > nRecCount) lEof = true;
    nRecNo = std::min(nRecNo + n, nRecCount);
  }
  GetRow(nRecNo);
  return nMoved;
}

bool TKvMySQL::Refresh(std::optional<int64_t> nRow) {
  // nBefore is the earlier row count less one. A result that held two rows or fewer goes back to
  // its first row after the new query.
  const int64_t nBefore = nRecCount - 1;
  // The query runs again and stays on the current row when no row is given, or on the last row if
  // the result grew shorter.
  if (!Query(cQuery, std::nullopt, nRow.value_or(nRecNo))) return false;
  if (nBefore <= 1) GoTop();
  return true;
}

uint64_t TKvMySQL::__RecNo() { return hResult ? B().KV_MYSQL_ROW_TELL(hResult) : 0; }

std::vector<std::string> TKvMySQL::GetTables() {
  // Without a handle the list is empty and aTables keeps its earlier contents.
  if (!hKvMySql) return {};
  aTables = B().KV_MYSQL_LIST_TABLES(hKvMySql);
  return aTables;
}

bool TKvMySQL::File(const std::string& cName) {
  const std::string t = x::TRIM(cName);
  // Names are compared after trailing blanks are trimmed, with case counting.
  for (const auto& s : GetTables())
    if (x::TRIM(s) == t) return true;
  return false;
}

TKvMySQL::PCursor TKvMySQL::Select(const std::string& cName, std::optional<int64_t> nLimit) {
  PCursor o = New(shared_from_this(), cUser, cPassword, cDb);
  // The new cursor shares this one's connection, and USE's result is not checked. An unconnected
  // one gives nullptr.
  if (!o->Connect()) return nullptr;
  o->USE(cName, nLimit);
  return o;
}

bool TKvMySQL::SimpleQuery(const std::string& cCondition, const std::string& cOrder, bool lDescending) {
  auto q = KV_SQLNAME(cTable);
  if (!q) return false;
  // cCondition goes into the statement as it stands, unquoted.
  std::string s = "select * from " + *q + " WHERE " + cCondition;
  if (!cOrder.empty()) {
    auto o = KV_SQLNAME(cOrder);
    if (!o) return false;
    s += " order by " + *o;
  }
  if (lDescending) s += " DESC ";
  return Query(s);
}

std::string TKvMySQL::NowInfo() {
  PCursor o;
  bool lOwn = false;
  // In dynamic mode, or when unconnected, a connection of its own is made and closed after.
  if (lDynamicConnect || !lConnected) {
    o = New(cAddress, cUser, cPassword, cDb, nPort);
    lOwn = true;
    if (!o->Connect()) return {};
  } else {
    // The utility cursor of the first cursor when it still holds a connection, else this cursor's own.
    PCursor f = M().oFirst.lock();
    o = f && f->lConnected && f->oUtil && f->oUtil->lConnected ? f->oUtil : oUtil;
    // When neither utility cursor is connected, a new cursor over this connection is made and kept
    // only for this call.
    if (!o || !o->lConnected) o = New(shared_from_this(), cUser, cPassword, cDb), o->Connect();
  }
  std::string s;
  // The empty text answers a failed query.
  if (o->Query("select now()") && o->nFieldCount > 0) s = x::TRIM(o->FieldGet(1).Str());
  if (lOwn) o->Close();
  return s;
}

x::Value TKvMySQL::NowDate() {
  if (!lConnected) return x::DATE();
  const std::string s = NowInfo();
  // Without a connection, or with a short answer, the local date is given.
  return s.size() >= 10 ? TextToDate(s.substr(0, 10)) : x::DATE();
}

// --- columns -----------------------------------------------------------------------------------------------

int TKvMySQL::FieldPos(const std::string& cName) const {
  // The name is trimmed and compared in upper case, because FieldInfo stores column names
  // upper-cased. It answers 1-based, and 0 for none.
  const std::string n = x::UPPER(x::ALLTRIM(cName));
  for (int i = 0; i < nFieldCount; ++i)
    if (aStruct[static_cast<size_t>(i)].cName == n) return i + 1;
  return 0;
}

x::Value TKvMySQL::FieldGet(int n) const {
  if (n < 1 || n > static_cast<int>(aDatas.size())) return x::Value::Char("");
  return aDatas[static_cast<size_t>(n - 1)];
}

void TKvMySQL::FieldPut(int n, const x::Value& v) {
  if (n == 0) return;
  if (n < 0 || n > static_cast<int>(aUpdated.size()) || n > static_cast<int>(aDatas.size())) {
    Show("Error");
    Show(std::to_string(aUpdated.size()));
    Show(std::to_string(nFieldCount));
    return;
  }
  aDatas[static_cast<size_t>(n - 1)] = v;
  aUpdated[static_cast<size_t>(n - 1)] = true;
}

std::string TKvMySQL::FieldName(int n) const {
  return n >= 1 && n <= nFieldCount ? aStruct[static_cast<size_t>(n - 1)].cName : std::string();
}
x::Value TKvMySQL::FieldLen(int n) const {
  return n >= 1 && n <= nFieldCount ? x::Value::Int(aStruct[static_cast<size_t>(n - 1)].nLen) : x::Value::Char("");
}
x::Value TKvMySQL::FieldDec(int n) const {
  return n >= 1 && n <= nFieldCount ? x::Value::Int(aStruct[static_cast<size_t>(n - 1)].nDec) : x::Value::Char("");
}
std::string TKvMySQL::FieldType(int n) const {
  return n >= 1 && n <= nFieldCount ? std::string(1, aStruct[static_cast<size_t>(n - 1)].cType) : std::string();
}

x::Value TKvMySQL::Get(const std::string& cName) const {
  const int n = FieldPos(cName);
  if (n == 0) {
    // A name that is no column is looked up among the members, also in upper case.
    if (auto it = aMembers.find(x::UPPER(cName)); it != aMembers.end()) return it->second;
    throw x::KvError(x::EG_NOMETHOD, 0, "No exported method", x::UPPER(cName));
  }
  return FieldGet(n);
}

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
void TKvMySQL::Set(const std::string& cName, const x::Value& v) {
  const int n = FieldPos(cName);
  if (n == 0) {
    if (auto it = aMembers.find(x::UPPER(cName)); it != aMembers.end()) {
      it->second = v;
      return;
    }
    throw x::KvError(x::EG_NOMETHOD, 0, "No exported method", "_" + x::UPPER(cName));
  }
  FieldPut(n, v);
}
KV_RESTRICT_ALARM_ON

void TKvMySQL::KvAddObject() {
  if (!lAutoMakeObject) return;
  // Members are named "O" + column. emplace keeps a value a member already holds when a query runs
  // again.
  for (const auto& c : aStruct) aMembers.emplace("O" + c.cName, x::Value());
}

void TKvMySQL::Clone2Memory() {
  if (!lCopy2Memory) return;
  for (int i = 1; i <= nFieldCount; ++i) Set(FieldName(i), FieldGet(i));
}

void TKvMySQL::Memory2Data() {
  for (int i = 1; i <= nFieldCount; ++i) {
    const x::Value v = Get(FieldName(i));
    if (!v.SameAs(FieldGet(i))) FieldPut(i, v);
  }
}

// --- statements --------------------------------------------------------------------------------------------

std::string TKvMySQL::Literal(const x::Value& v) const {
  // Nil and the empty date become SQL NULL. Other values go through CLIP2SQL with text escaped by
  // the connection.
  if (v.IsNil() || (v.IsDate() && v.Julian() == 0)) return "NULL";
  const KVHANDLE h = hKvMySql;
  return x::CLIP2SQL(v, [h](const std::string& s) { return B().KV_MYSQL_ESCAPE(h, s); });
}

void TKvMySQL::Blank() {
  aDatas.assign(static_cast<size_t>(nFieldCount), x::Value());
  aNull.assign(static_cast<size_t>(nFieldCount), false);
  for (int i = 0; i < nFieldCount; ++i) {
    const TMySqlColumn& c = aStruct[static_cast<size_t>(i)];
    x::Value& v = aDatas[static_cast<size_t>(i)];
    switch (c.cType) {
      // Text fields are filled with blanks to the table width, and numbers are a zero of the
      // field's width and decimals.
      case 'C': v = x::Value::Char(std::string(static_cast<size_t>(aDBFStruct[static_cast<size_t>(i)].len), ' ')); break;
      case 'M': v = x::Value::Memo(std::string(10, ' ')); break;
      case 'L': v = x::Value::Logical(false); break;
      case 'N': v = x::Value::FieldNum(0.0, aDBFStruct[static_cast<size_t>(i)].len, c.nDec); break;
      case 'D': v = x::Value::Date(0); break;
      default: v = x::Value::Char("");
    }
  }
  // The blank record also counts as unchanged, so nothing is written without a FieldPut.
  aOriDatas = aDatas;
  aUpdated.assign(static_cast<size_t>(nFieldCount), false);
}

std::string TKvMySQL::ColName(int n, bool lUpperToo) const {
  std::string c = aStruct[static_cast<size_t>(n)].cName;
  // Capital mode 1 lower-cases every name; mode 2 upper-cases it only where lUpperToo asks, as
  // inserts do. Otherwise the stored upper-case name is used.
  if (nCapital == 1) c = x::LOWER(c);
  else if (nCapital == 2 && lUpperToo) c = x::UPPER(c);
  // A name KV_SQLNAME refuses gives "", and each statement builder then refuses to build.
  return KV_SQLNAME(c).value_or(std::string());
}

std::string TKvMySQL::GenInsert(const std::vector<std::pair<int, std::string>>& aInPlace) const {
  auto t = KV_SQLNAME(cTable);
  if (!t) return {};
  std::vector<std::string> aNames, aValues;
  for (int i = 0; i < nFieldCount && i < static_cast<int>(aUpdated.size()); ++i) {
    // Only fields given a value by FieldPut since the row was read are inserted. A row with none
    // gives "".
    if (!aUpdated[static_cast<size_t>(i)]) continue;
    std::string n = ColName(i, true);
    if (n.empty()) return {};
    aNames.push_back(n);
    // aInPlace puts raw SQL text, unescaped, in place of the literal of the field with that
    // 1-based number.
    const auto in = std::find_if(aInPlace.begin(), aInPlace.end(), [i](const auto& e) { return e.first == i + 1; });
    aValues.push_back(in != aInPlace.end() ? in->second : Literal(aDatas[static_cast<size_t>(i)]));
  }
  if (aNames.empty()) return {};
  return "INSERT INTO " + *t + " (" + Join(aNames, ",") + ") VALUES (" + Join(aValues, ",") + ")";
}

bool TKvMySQL::Append() {
  const std::string s = GenInsert();
  if (s.empty()) return false;
  if (lDebug) {
    Show(s);
    // In debug mode each insert is also added to query.txt in the working folder.
    std::ofstream("query.txt", std::ios::binary | std::ios::app) << s << "\r\n";
  }
  if (CommandQuery(s)) {
    // The history is written only for an insert that succeeded.
    ThinkHistory("NEW");
    return true;
  }
  lError = true;
  return false;
}

bool TKvMySQL::VirtualAppend() {
  const std::string s = GenInsert();
  if (s.empty()) return false;
  // The statements are only collected, separated by "; ". EndVirtualQuery shows them and nothing
  // sends them.
  cBigQuery += s + ";  ";
  return true;
}

void TKvMySQL::EndVirtualQuery() { Show(cBigQuery); }

std::string TKvMySQL::GenWhere() {
  // A set cWhere replaces the generated condition as it stands.
  if (!cWhere.empty()) return " " + cWhere;
  std::vector<std::string> aTerms;
  for (int i = 0; i < nFieldCount; ++i) {
    // Only primary-key columns make the condition. A table without one gives "", and Update and
    // Delete then refuse.
    if (!(aStruct[static_cast<size_t>(i)].nFlags & KV_PRI_KEY_FLAG)) continue;
    const std::string n = ColName(i, false);
    if (n.empty()) return {};
    const std::string l = Literal(i < static_cast<int>(aOriDatas.size()) ? aOriDatas[static_cast<size_t>(i)] : x::Value());
    // A key read as NULL must be matched with IS NULL, since = NULL matches no row.
    aTerms.push_back(l == "NULL" ? n + " IS NULL" : n + "=" + l);
  }
  if (aTerms.empty()) return {};
  return " " + std::string(" WHERE ") + Join(aTerms, "  AND ");
}

std::string TKvMySQL::GenForthWhere() {
  if (!cWhere.empty()) return cWhere;
  std::vector<std::string> aTerms;
  for (int i = 0; i < nFieldCount; ++i) {
    // Every column except the auto-increment one is matched on its current value, giving a
    // condition for a row that has just been written.
    if (aStruct[static_cast<size_t>(i)].nFlags & KV_AUTO_INCREMENT_FLAG) continue;
    const std::string l = Literal(aDatas[static_cast<size_t>(i)]);
    aTerms.push_back(l == "NULL" ? ColName(i, false) + " IS NULL" : ColName(i, false) + "=" + l);
  }
  return " WHERE " + Join(aTerms, " AND ");
}

bool TKvMySQL::Update(bool lFromCurrent, bool lShow) {
  lError = false;
  auto t = KV_SQLNAME(cTable);
  if (!t) return false;
  std::string s = "UPDATE " + *t + " SET ";
  // lFromCurrent takes the current values as the stored ones, so the condition matches the row as
  // edited.
  if (lFromCurrent) aOriDatas = aDatas;
  bool lAny = false;
  for (int i = 0; i < nFieldCount; ++i) {
    const TMySqlColumn& c = aStruct[static_cast<size_t>(i)];
    // lSync writes every column; otherwise only those changed by FieldPut are written.
    if (!(lSync || aUpdated[static_cast<size_t>(i)])) continue;
    // Key columns are never set, so the row keeps the identity GenWhere looks it up by.
    if (c.nFlags & (KV_PRI_KEY_FLAG | KV_MULTIPLE_KEY_FLAG)) continue;
    s += ColName(i, false) + " = " + Literal(aDatas[static_cast<size_t>(i)]) + ",";
    lAny = true;
  }
  // With no column to write, nothing is sent and the answer is success.
  if (!lAny) return true;
  // This removes the trailing comma.
  s.pop_back();
  const std::string w = GenWhere();
  if (w.empty()) return false;
  s += w;
  if (lShow) {
    Copy(s);
    Show(s);
  }
  // With history on, the row is read before the change into oSubHistory, whose values ThinkHistory
  // then writes as the "CHG" entry.
  if (l__history && oSubHistory) oSubHistory->Query("select * from " + *t + " " + w);
  if (CommandQuery(s)) {
    ThinkHistory("CHG");
    aUpdated.assign(aUpdated.size(), false);
    // After a successful write the current values become the stored ones for the next condition.
    aOriDatas = aDatas;
  } else {
    lError = true;
  }
  return !lError;
}

bool TKvMySQL::Delete(std::optional<std::string> cCondition, bool lLimitOne) {
  auto t = KV_SQLNAME(cTable);
  if (!t) return false;
  // A given condition is appended as it stands, so it must begin with a blank and its own WHERE.
  const std::string c = cCondition ? *cCondition : GenWhere();
  std::string s = "DELETE FROM " + *t + c;
  if (lLimitOne && s.find("LIMIT 1 ") == std::string::npos) s += " LIMIT 1";
  if (c.empty()) return false;
  // With history on, the rows are read before deletion so that ThinkHistory can record them as
  // "DEL".
  if (l__history && oSubHistory) oSubHistory->Query("select * from " + *t + " " + c);
  const bool ok = CommandQuery(s);
  lError = !ok;
  if (ok && l__history) ThinkHistory("DEL");
  return !lError;
}

bool TKvMySQL::CreateTable(const std::string& cName, const std::vector<x::TFieldSpec>& aStructure, bool lDbg,
                           const std::vector<bool>& aNotNull) {
  // One spelling throughout: the table is made, and then used, under its lower-case name.
  const std::string cLower = x::LOWER(x::ALLTRIM(cName));
  // The table and every column name must pass KV_SQLNAME, or nothing is sent.
  auto t = KV_SQLNAME(cLower);
  if (!t || aStructure.empty()) return false;
  std::string s = "CREATE TABLE " + *t + " (";
  for (size_t i = 0; i < aStructure.size(); ++i) {
    const auto& f = aStructure[i];
    auto n = KV_SQLNAME(x::ALLTRIM(f.name));
    if (!n) return false;
    const std::string NN = i < aNotNull.size() && aNotNull[i] ? " NOT NULL " : "";
    const std::string w = std::to_string(f.len), d = std::to_string(f.dec);
    switch (f.type) {
      // A memo holds up to what its file holds (256 MB), far past a TEXT column's 65,535 bytes.
      case 'M': s += *n + " longtext" + NN + ","; break;
      case 'N':
        if (f.dec == 0)  // wider than nine digits does not fit a four-byte integer
          s += *n + (f.len >= 10 ? " bigint(" : " int(") + w + ")" + NN + " default 0,";
        else
          s += *n + " real(" + w + "," + d + ")" + NN + ",";
        break;
      case 'D': s += *n + " date " + NN + ","; break;
      case 'L': s += *n + " tinyint " + NN + ","; break;
      case 'B': s += *n + " LONGBLOB " + NN + ","; break;
      default:  // a character column holds at most 255 characters; a wider field takes a variable one
        // Length 300 gives varchar(300), and length 20 gives char(20).
        s += *n + (f.len > 255 ? " varchar(" : " char(") + w + ")" + NN + ",";
    }
  }
  // The last comma becomes the closing parenthesis.
  s.back() = ')';
  // not in place: the debug trace of the statement
  if (lDbg) std::ofstream("create.txt", std::ios::binary | std::ios::trunc) << s;
  // cTable takes the lower-case name, for the statements that follow.
  cTable = cLower;
  return CommandQuery(s);
}

bool TKvMySQL::DropTable(const std::string& cName) {
  auto t = KV_SQLNAME(cName);
  return t && CommandQuery("DROP TABLE " + *t);
}

bool TKvMySQL::CreateIndex(const std::string& cName, const std::vector<std::string>& aColumns, bool lUnique) {
  auto n = KV_SQLNAME(cName);
  // Indexes are made on the lower-case table name, matching CreateTable.
  auto t = KV_SQLNAME(x::LOWER(cTable));
  if (!n || !t || aColumns.empty()) return false;
  std::vector<std::string> aCols;
  for (const auto& c : aColumns) {
    auto q = KV_SQLNAME(c);
    if (!q) return false;
    aCols.push_back(*q);
  }
  return CommandQuery(std::string("CREATE ") + (lUnique ? "UNIQUE INDEX " : "INDEX ") + *n + " ON " + *t + " (" +
                      Join(aCols, ",") + ")");
}

bool TKvMySQL::DeleteIndex(const std::string& cName) {
  auto n = KV_SQLNAME(cName);
  auto t = KV_SQLNAME(x::LOWER(cTable));
  return n && t && CommandQuery("DROP INDEX " + *n + " ON " + *t);
}

bool TKvMySQL::AlterAutoIncrement(const std::string& cName, const std::string& cColumn) {
  auto t = KV_SQLNAME(cName);
  auto c = KV_SQLNAME(cColumn);
  return t && c && CommandQuery("alter table " + *t + " modify " + *c + " int not null auto_increment primary key");
}

bool TKvMySQL::Lock(bool lWrite) {
  auto t = KV_SQLNAME(cTable);
  if (!t) return false;
  // The flag is set even when the lock statement fails, so Close then still sends an unlock.
  lLocked = true;
  return CommandQuery("lock tables " + *t + " " + (lWrite ? "write" : "read"));
}

bool TKvMySQL::UnLock() {
  lLocked = false;
  return CommandQuery("unlock tables");
}

// --- the rest ----------------------------------------------------------------------------------------------

bool TKvMySQL::SaveAsDBF(const std::string& cFile, const std::string& cDriver,
                         const std::function<void(int64_t, int64_t)>& bProgress,
                         std::optional<std::vector<x::TFieldSpec>> aStructure, const std::vector<std::string>& aSkip,
                         bool lTrace) {
  // The table takes the structure derived from the columns unless another one is given.
  std::vector<x::TFieldSpec> aSt = aStructure ? *aStructure : aDBFStruct;
  // Field names of a table hold at most 10 characters; a longer column name is cut, and a cut name that
  // another field has already gets a number at its end.
  for (size_t i = 0; i < aSt.size(); ++i) {
    std::string n = aSt[i].name.substr(0, 10);
    for (int k = 1; std::any_of(aSt.begin(), aSt.begin() + static_cast<long>(i),
                                [&](const x::TFieldSpec& f) { return f.name == n; });
         ++k) {
      const std::string sfx = std::to_string(k);
      // The suffix replaces the last characters. "CUSTOMERNAME1" and "CUSTOMERNAME2" both cut to
      // "CUSTOMERNA", so the second becomes "CUSTOMERN1".
      n = aSt[i].name.substr(0, 10 - sfx.size()) + sfx;
    }
    aSt[i].name = n;
  }
  // The table is filled in a scratch file and replaces cFile only when it is complete. DBFNTX is
  // used when no driver is named.
  return KV_WRITENEWTABLE(cFile, aSt, cDriver.empty() ? "DBFNTX" : cDriver, [&](x::TWorkArea& wa) {
    if (nRecCount == 0) return;
    int64_t nDone = 0;
    GetRow(1);
    while (!Eof()) {
      if (!wa.AppendBlank()) throw x::KvError(x::EG_APPENDLOCK, 0, "Append failed", "SAVEASDBF");
      for (int n = 1; n <= nFieldCount && n <= wa.FieldCount(); ++n) {
        if (lTrace) std::fprintf(stderr, "%d %s\n", n, aSt[static_cast<size_t>(n - 1)].name.c_str());
        // Skipped and NULL fields stay blank in the new record.
        if (!aSkip.empty() && std::find(aSkip.begin(), aSkip.end(), FieldName(n)) != aSkip.end()) continue;
        if (FieldNull(n)) continue;  // a NULL number or logical stays a blank field, not 0 or F
        wa.FieldPut(n, FieldGet(n));
      }
      ++nDone;
      // Progress is reported after each record as (total, done).
      if (bProgress) bProgress(nRecCount, nDone);
      if (nRecNo >= nRecCount) break;  // the last row: Skip would set the end and read it again
      Skip(1);
    }
  }, &cSaveError);
}

bool TKvMySQL::Locate(const std::function<bool(TKvMySQL&)>& bCondition, bool lContinue, const std::string& cText) {
  if (nRecCount == 0 || !bCondition) return false;
  cLocate = cText;
  // The condition and its text are kept for Continue.
  bLocate_ = bCondition;
  // A new search starts at the first row. A continued one starts from the current row.
  if (!lContinue) GoTop();
  while (!Eof()) {
    if (bCondition(*this)) {
      nLocated = RecNo();
      lLocated = true;
      return true;
    }
    // At the last row the search ends without a Skip, which would read that row again.
    if (nRecNo >= nRecCount) break;
    Skip(1);
  }
  lLocated = false;
  return false;
}

bool TKvMySQL::Continue() {
  if (!lLocated || !bLocate_) return false;
  // Continue goes back to the row found last and starts one row past it. Past the end, the search
  // is over.
  Goto(nLocated);
  Skip(1);
  if (Eof()) return lLocated = false;
  return Locate(bLocate_, true, cLocate);
}

bool TKvMySQL::SetHistory(const std::string& cHistoryTable, const std::string& cUserInfo) {
  c__HistoryTable = cHistoryTable;
  c__UserInfo = cUserInfo;
  // History stays off until the history cursors are open.
  l__history = false;
  oHistory = New(shared_from_this(), cUser, cPassword, cDb);
  if (!oHistory->Connect()) return false;
  oHistory->nCapital = nCapital;
  OpenHistory();
  l__history = true;
  return true;
}

bool TKvMySQL::OpenHistory() {
  if (!oHistory) return false;
  if (!File(c__HistoryTable)) {
    // The history table holds six columns of its own followed by the table's columns, so
    // ThinkHistory writes the record's values from field 7 on.
    std::vector<x::TFieldSpec> aSt = {{x::PADR("KV_HIS_NUM", 12), 'N', 11, 0},  {x::PADR("KV_HIS_STATE", 12), 'C', 10, 0},
                                      {x::PADR("KV_HIS_ID", 12), 'C', 20, 0},   {x::PADR("KV_HIS_IP", 12), 'C', 20, 0},
                                      {x::PADR("KV_HIS_DATE", 12), 'D', 8, 0},  {x::PADR("KV_HIS_TIME", 12), 'C', 8, 0}};
    aSt.insert(aSt.end(), aDBFStruct.begin(), aDBFStruct.end());
    oHistory->CreateTable(c__HistoryTable, aSt);
    // The number column becomes an auto-increment primary key, so each history row gets its own
    // number.
    oHistory->AlterAutoIncrement(x::LOWER(c__HistoryTable), "KV_HIS_NUM");
  }
  // LIMIT 1 reads only the structure and one row, enough for Blank and Insert.
  oHistory->USE(x::LOWER(c__HistoryTable), 1);
  return OpenSubHistory();
}

bool TKvMySQL::OpenSubHistory() {
  oSubHistory = New(shared_from_this(), cUser, cPassword, cDb);
  if (!oSubHistory->Connect()) return false;
  oSubHistory->nCapital = nCapital;
  // The sub-history cursor reads rows of the table itself, before Update and Delete change them.
  return oSubHistory->USE(cTable, 1);
}

void TKvMySQL::ThinkHistory(const std::string& cState) {
  if (!l__history || !oHistory) return;
  // A new row records the values inserted, and a change or deletion records the row read before
  // it.
  std::vector<x::Value> aVals = cState == "NEW" ? aDatas : (oSubHistory ? oSubHistory->aDatas : std::vector<x::Value>());
  oHistory->Blank();
  const std::string cNow = NowInfo();
  oHistory->FieldPut(2, x::Value::Char(cState));
  oHistory->FieldPut(3, x::Value::Char(c__UserInfo));
  oHistory->FieldPut(4, x::Value::Char(cUser_Ip));
  oHistory->FieldPut(5, cNow.size() >= 10 ? TextToDate(cNow.substr(0, 10)) : x::DATE());
  // From the database's now() text, the first ten characters give the date and characters 12 to 19
  // the time.
  oHistory->FieldPut(6, x::Value::Char(cNow.size() >= 19 ? cNow.substr(11, 8) : std::string()));
  for (size_t i = 0; i < aVals.size() && static_cast<int>(i) + 7 <= oHistory->FCount(); ++i)
    oHistory->FieldPut(static_cast<int>(i) + 7, aVals[i]);
  oHistory->Insert();
}

std::string TKvMySQL::GetOldData(const std::string& cSql) {
  const std::string cUp = x::UPPER(cSql);
  // The table is the word after UPDATE, or after FROM for a DELETE. The condition is the statement
  // from WHERE to its end.
  const std::string cKey = cUp.find("UPDATE") != std::string::npos ? "UPDATE" : "FROM";
  size_t p = cUp.find(cKey);
  if (p == std::string::npos) return {};
  p += cKey.size();
  while (p < cSql.size() && cSql[p] == ' ') ++p;
  const size_t e = cSql.find(' ', p);
  const std::string t = cSql.substr(p, e == std::string::npos ? std::string::npos : e - p);
  const size_t w = cUp.find("WHERE");
  if (t.empty() || w == std::string::npos) return {};
  // A separate connection reads the affected rows, leaving this cursor's result as it was.
  PCursor o = New(cAddress, cUser, cPassword, cDb, nPort);
  if (!o->Connect()) return {};
  std::string out;
  if (o->Query("select * from " + t + " " + cSql.substr(w)) && o->nRecCount > 0) {
    for (int64_t r = 1; r <= o->nRecCount; ++r) {
      o->GetRow(r);
      // Rows are separated by a line of 86 dashes, and each field is written as its name padded to
      // 15, a colon and its trimmed value.
      if (r > 1) out += std::string(86, '-') + "\r\n";
      for (int i = 1; i <= o->nFieldCount; ++i) {
        const x::Value v = o->FieldGet(i);
        std::string s = v.IsText() ? v.Str() : v.IsNum() ? x::CLIP2SQL(v) : v.IsDate() ? x::DTOC(v) : (v.Bool() ? ".T." : ".F.");
        out += x::PADR(o->FieldName(i), 15) + ":  " + x::ALLTRIM(s) + "\r\n";
      }
    }
  }
  o->Close();
  return out;
}

void TKvMySQL::Copy(const std::string& cText) {
  // When the clipboard cannot be opened, nothing is copied.
  if (!kv::win::OpenClipboard(kv::win::HWND{})) return;
  kv::win::EmptyClipboard();
  kv::win::SetClipboardText(cText);
  kv::win::CloseClipboard();
}

bool KV_WRITENEWTABLE(const std::string& cFile, const std::vector<x::TFieldSpec>& aStructure, const std::string& cDriver,
                      const std::function<void(x::TWorkArea&)>& bFill, std::string* pError) {
  namespace fs = std::filesystem;
  // The scratch table is made beside the target, so the rename stays within one folder.
  const std::string cTmp = x::ScratchPathBeside(cFile, ".dbf");
  const std::string cTmpBase = cTmp.substr(0, cTmp.size() - 4);
  auto memoOf = [](const std::string& cBase) -> std::string {
    // A memo file is found by trying these four extensions on the scratch name.
    for (const char* e : {".dbt", ".DBT", ".fpt", ".FPT"})
      if (fs::exists(cBase + e)) return cBase + e;
    return {};
  };
  auto removeScratch = [&] {
    std::error_code ec;
    fs::remove(cTmp, ec);
    if (const std::string m = memoOf(cTmpBase); !m.empty()) fs::remove(m, ec);
  };
  try {
    x::DbCreate(cTmp, aStructure, cDriver);
    {
      // The work area is closed at the end of this block, before any file is renamed.
      x::TWorkArea wa(nullptr, 0);
      x::TOpenOptions opt;
      opt.shared = false;
      opt.driver = cDriver;
      wa.Open(cTmp, "_KV_TMP_", opt);
      bFill(wa);
      wa.Commit();
      wa.Close();
    }
    // The memo file first, then the table: the table never names a memo file that is not there yet. Each
    // goes through the synced rename every whole-file replacement takes.
    const fs::path target(cFile);
    const std::string cExt = target.extension().string();
    // The memo's extension takes the case of the target's last letter: "x.DBF" gives ".DBT", and
    // "x.dbf" gives ".dbt".
    const bool lUpper = !cExt.empty() && std::isupper(static_cast<unsigned char>(cExt.back()));
    const std::string cBase = cExt.empty() ? cFile : cFile.substr(0, cFile.size() - cExt.size());
    const std::string cMemo = memoOf(cTmpBase);
    if (!cMemo.empty()) {
      std::string e = cMemo.substr(cMemo.size() - 4);
      for (char& c : e) c = static_cast<char>(lUpper ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
      x::ReplaceByRename(cMemo, cBase + e);
    }
    x::ReplaceByRename(cTmp, cFile);
    return true;
  } catch (const x::KvError& e) {
    if (pError) *pError = e.description;
  } catch (const std::exception& e) {
    if (pError) *pError = e.what();
  }
  // On any failure the scratch table and its memo are removed and the message goes to *pError. The
  // target file is left untouched.
  removeScratch();
  return false;
}

void KV_SETMYSQL_UPDATED(TMySqlHook bHook) { M().bUpdated = std::move(bHook); }
void KV_SETMYSQL_DELETED(TMySqlHook bHook) { M().bDeleted = std::move(bHook); }
void KV_SETMYSQL_INSERTED(TMySqlHook bHook) { M().bInserted = std::move(bHook); }
uint64_t KV_GETMYSQLLASTCONNECT() { return M().nTick; }
// This drops the hooks, the first cursor and the tick all at once.
void KV_MYSQLRESET() { M() = TModule(); }

}  // namespace kv::data
