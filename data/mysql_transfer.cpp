// The MySQL import and export: a whole table between a server and a DBF file, on a cursor and a work area.
// The export is six steps, each below on its own: the name and the question (KV_MYSQLEXPORT), the scratch
// table under its lock (TScratchTable), a record into the cursor's row (PutRecord), the rows sent many to a
// statement (TBatch), a record too long for one statement (SendAlone), and what the end tells (Exported).
#include "data/mysql_transfer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/globals.h"
#include "common/lang.h"
#include "data/transfer/import.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/text_out.h"

namespace kv::data {

namespace x = kv::xbase;
using kv::common::SETLANG;

namespace {

const char* const CONNECT_FAILED = "Please check your internet line or user information for MySQL Access";
// One text for both languages.
std::string ServerFailed() {
  return kv::common::CP949TEXT("Server연결이나 권한에 문제가 있어 실패했습니다.");
}

// Statements of a batch grow to about this size before they are sent (far below the server's packet limit).
constexpr size_t BATCH_BYTES = 1 << 20;
// The mended values an export names one by one; the rest are counted.
constexpr int64_t MENDED_TOLD = 20;
// The server's error for a table that is not there.
constexpr unsigned kNoSuchTable = 1146;

// The client library's own errors (the connection lost, the server gone away) as against the server's.
bool ConnectionLost(unsigned nErr) { return nErr >= 2000 && nErr < 3000; }

std::string Trim(const std::string& s) { return x::ALLTRIM(s); }

TMySqlOutcome Failed(const std::string& cText, const std::string& cTitle, const std::string& cServerSays) {
  TMySqlOutcome o;
  o.nStatus = TMySqlOutcome::kFailed;
  o.cText = cServerSays.empty() ? cText : cText + "\n\n" + cServerSays;
  o.cTitle = cTitle;
  return o;
}

// Why an export stopped: what happened, and the server's own words ("" when it said nothing).
struct TRefusal {
  std::string cText, cServerSays;
};

TMySqlOutcome Refused(const TRefusal& r) { return Failed(r.cText, "MySQL", r.cServerSays); }

// " (record 12, field NAME)": where a refusal happened.
std::string Where(int64_t nRec, const std::string& cField) {
  return SETLANG(" (레코드 ", " (record ") + std::to_string(nRec) +
         (cField.empty() ? std::string() : SETLANG(", 필드 ", ", field ") + cField) + ")";
}

// A statement that failed for record nRec: the connection's fault when it was lost, else the server refused
// the record, in its own words (read here, before another statement replaces them).
TRefusal RecordRefused(TKvMySQL& c, int64_t nRec, const std::string& cField) {
  const std::string cSays = c.LastError();
  if (ConnectionLost(c.LastErrno())) return {ServerFailed() + Where(nRec, cField), cSays};
  return {SETLANG("서버가 이 레코드를 받지 않았습니다", "The server refused the record") + Where(nRec, cField), cSays};
}

// The value of a one-cell result, as its text ("" for NULL or no row).
std::string ScalarQuery(TKvMySQL& c, const std::string& cSql) {
  if (!c.Query(cSql) || c.RecCount() == 0 || c.FCount() < 1 || c.FieldNull(1)) return {};
  const x::Value v = c.FieldGet(1);
  if (v.IsNil()) return {};
  return v.IsNum() ? x::ALLTRIM(x::STR(v, 20, 0)) : Trim(v.Str());
}

// GET_LOCK(name, seconds): true when this connection now holds the lock.
bool TakeLock(TKvMySQL& c, const std::string& cLock, int nSeconds) {
  return ScalarQuery(c, "SELECT GET_LOCK(" + c.Literal(x::Value::Char(cLock)) + ", " + std::to_string(nSeconds) + ")") == "1";
}
void ReleaseLock(TKvMySQL& c, const std::string& cLock) {
  c.CommandQuery("DO RELEASE_LOCK(" + c.Literal(x::Value::Char(cLock)) + ")");
}

// A scratch table's name: kvtmp_, digits, "_", a name.
bool IsScratchName(const std::string& t) {
  constexpr std::string_view kPrefix = "kvtmp_";
  if (t.compare(0, kPrefix.size(), kPrefix) != 0) return false;
  size_t i = kPrefix.size();
  const size_t digits = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  return i > digits && i + 1 < t.size() && t[i] == '_';
}

// --- the scratch table ---------------------------------------------------------------------------------------

// The table an export fills first, kvtmp_<pid>_<name>, which takes the chosen name only with every record in
// it. The server lock it is held under tells a later export's sweep that it is in use, whatever machine it
// looks from; the server lets the lock go with the connection, so a killed export leaves it free. On every
// way out but the rename the table is dropped, then the lock let go.
class TScratchTable {
 public:
  TScratchTable(TKvMySQL& c, std::string cName) : c_(c), cName_(std::move(cName)) {
    cScratch_ = "kvtmp_" + std::to_string(::getpid()) + "_" + cName_;
    if (cScratch_.size() > 64) cScratch_.resize(64);
    while (!cScratch_.empty() && cScratch_.back() == ' ') cScratch_.pop_back();
    qScratch_ = *KV_SQLNAME(cScratch_);
  }
  ~TScratchTable() {
    if (!lHeld_) return;
    if (!lRenamed_) c_.CommandQuery("DROP TABLE IF EXISTS " + qScratch_);
    ReleaseLock(c_, cLock_);
  }
  TScratchTable(const TScratchTable&) = delete;
  TScratchTable& operator=(const TScratchTable&) = delete;

  // Takes the lock (another export of the same name, the same process number on another machine, holds it
  // a while: this one waits a little), makes the table of structure aSt and reads it, so that the cursor's
  // row has its columns.
  std::optional<TRefusal> Make(const std::vector<x::TFieldSpec>& aSt) {
    cLock_ = KV_MYSQLSCRATCHLOCK(Trim(c_.cDb), cScratch_);
    if (!TakeLock(c_, cLock_, 10))
      return TRefusal{SETLANG("같은 이름의 내보내기가 진행 중입니다: ", "Another export of this name is running: ") + cName_,
                      c_.LastError()};
    lHeld_ = true;
    c_.CommandQuery("DROP TABLE IF EXISTS " + qScratch_);
    if (!c_.CreateTable(cScratch_, aSt) || !c_.USE(cScratch_)) return TRefusal{ServerFailed(), c_.LastError()};
    return std::nullopt;
  }

  // The table takes the chosen name; one of that name already there (lReplace) goes in the same rename.
  std::optional<TRefusal> Rename(bool lReplace) {
    const std::string qName = *KV_SQLNAME(cName_);
    if (lReplace) {
      const std::string qOld = *KV_SQLNAME(("kvold_" + std::to_string(::getpid()) + "_" + cName_).substr(0, 64));
      lRenamed_ = c_.CommandQuery("RENAME TABLE " + qName + " TO " + qOld + ", " + qScratch_ + " TO " + qName);
      if (lRenamed_) c_.CommandQuery("DROP TABLE " + qOld);
    } else {
      lRenamed_ = c_.CommandQuery("RENAME TABLE " + qScratch_ + " TO " + qName);
    }
    if (!lRenamed_) return TRefusal{ServerFailed(), c_.LastError()};
    return std::nullopt;
  }

 private:
  TKvMySQL& c_;
  std::string cName_, cScratch_, qScratch_, cLock_;
  bool lHeld_ = false, lRenamed_ = false;
};

// --- a record into the cursor's row ----------------------------------------------------------------------------

// Bytes of a text that start no CP949 character go as '?' (the server refuses the whole row otherwise); the
// records and fields so mended are told, the first MENDED_TOLD by name, the rest counted.
struct TMended {
  int64_t n = 0;
  std::string cList;
  void Note(int64_t nRec, const std::string& cField) {
    if (++n <= MENDED_TOLD) cList += SETLANG("\n레코드 ", "\nrecord ") + std::to_string(nRec) + ", " + cField;
  }
  std::string Told() const {
    if (!n) return {};
    return SETLANG("한글 코드(CP949)가 아닌 바이트를 '?'로 바꾸어 보냈습니다:", "Bytes that are no CP949 character were sent as '?':") +
           cList + (n > MENDED_TOLD ? "\n... (" + std::to_string(n) + ")" : std::string());
  }
};

// The record the work area stands on into the cursor's row, field n into column n. A number or logical that
// holds no value goes as NULL, not 0. A character field's NUL padding (R's NA) goes as blanks; a memo is as
// long as its text, so every byte of it is its own, a NUL at its end as much as one inside.
void PutRecord(TKvMySQL& c, x::TWorkArea& wa, TMended& mended) {
  c.Blank();
  for (int n = 1; n <= wa.FieldCount() && n <= c.FCount(); ++n) {
    if (x::FieldNoValue(wa, n)) {
      c.FieldPut(n, x::Value::Nil());
      continue;
    }
    x::Value v = wa.FieldGet(n);
    if (v.IsText()) {
      size_t nBad = 0;
      std::string t = kv::sys::Cp949Mended(v.IsMemo() ? v.Str() : x::NulsAsBlanks(v.Str()), &nBad);
      if (nBad) mended.Note(wa.RecNo(), wa.FieldName(n));
      if (t != v.Str()) v = v.IsMemo() ? x::Value::Memo(std::move(t)) : x::Value::Char(std::move(t));
    }
    c.FieldPut(n, v);
  }
}

// --- a record too long for one statement ---------------------------------------------------------------------

// A text cut into pieces of at most nMax bytes (nMax >= 2), each ending where a CP949 character ends, so
// that every piece, a literal of its own, is whole text in the connection's code page.
std::vector<std::string_view> Cp949Pieces(std::string_view t, size_t nMax) {
  std::vector<std::string_view> out;
  size_t from = 0, at = 0;
  while (at < t.size()) {
    const size_t step = kv::sys::IsCp949LeadByte(static_cast<unsigned char>(t[at])) && at + 1 < t.size() ? 2 : 1;
    if (at + step - from > nMax) {
      out.push_back(t.substr(from, at - from));
      from = at;
    }
    at += step;
  }
  if (at > from) out.push_back(t.substr(from, at - from));
  return out;
}

// How a record went whose one INSERT is longer than the server takes in one statement.
struct TPiecewise {
  enum { kSent, kValueTooLong, kRecordTooLong, kRefused } nStatus = kSent;
  int nField = 0;           // the field the refusal is told by (0: none)
  std::string cServerSays;  // the server's text of a refusal
  unsigned nErrno = 0;      // and its number
};

// Sends the record in the cursor's row buffer (fields 1..nFields) whose INSERT, nWhole bytes, is longer
// than the server takes in one statement (nPacket, its max_allowed_packet): its longest texts, one after
// another until the INSERT fits, are put together in session variables by statements the server takes (an
// escaped piece is at most twice its bytes), and the INSERT names the variables in their place. The server
// holds no value longer than nPacket (CONCAT gives NULL past it, with a warning only), so such a text is
// refused before anything is sent; the variables are let go on every way out.
TPiecewise InsertInPieces(TKvMySQL& c, int nFields, size_t nWhole, size_t nPacket) {
  struct TText {
    int n;
    size_t nLen, nLiteral;
  };
  std::vector<TText> aTexts;
  for (int n = 1; n <= nFields && n <= c.FCount(); ++n) {
    const x::Value v = c.FieldGet(n);
    if (v.IsText() && !v.Str().empty()) aTexts.push_back({n, v.Str().size(), c.Literal(v).size()});
  }
  std::stable_sort(aTexts.begin(), aTexts.end(), [](const TText& a, const TText& b) { return a.nLen > b.nLen; });
  std::vector<std::pair<int, std::string>> aVars;
  size_t nSize = nWhole;
  for (const TText& t : aTexts) {
    if (nSize < nPacket) break;
    if (t.nLen > nPacket) return {TPiecewise::kValueTooLong, t.n, {}, 0};
    std::string cVar = "@kvexport_" + std::to_string(t.n);
    nSize = nSize - t.nLiteral + cVar.size();
    aVars.emplace_back(t.n, std::move(cVar));
  }
  const std::string cInsert = c.GenInsert(aVars);
  if (cInsert.empty() || cInsert.size() >= nPacket)
    return {TPiecewise::kRecordTooLong, aTexts.empty() ? 0 : aTexts.front().n, {}, 0};
  struct TLetGo {
    TKvMySQL& c;
    const std::vector<std::pair<int, std::string>>& aVars;
    ~TLetGo() {
      for (const auto& [n, cVar] : aVars) c.CommandQuery("SET " + cVar + " = NULL");
    }
  } oLetGo{c, aVars};
  // The server's text is read before the variables are let go (which would replace it).
  const auto refused = [&](int n) { return TPiecewise{TPiecewise::kRefused, n, c.LastError(), c.LastErrno()}; };
  const size_t nPiece = std::max<size_t>(2, (nPacket - std::min<size_t>(nPacket, 128)) / 2);
  for (const auto& [n, cVar] : aVars) {
    const x::Value v = c.FieldGet(n);
    if (!c.CommandQuery("SET " + cVar + " = ''")) return refused(n);
    for (std::string_view piece : Cp949Pieces(v.Str(), nPiece)) {
      const x::Value p = v.IsMemo() ? x::Value::Memo(std::string(piece)) : x::Value::Char(std::string(piece));
      if (!c.CommandQuery("SET " + cVar + " = CONCAT(" + cVar + ", " + c.Literal(p) + ")")) return refused(n);
    }
  }
  if (!c.CommandQuery(cInsert)) return refused(0);
  return {};
}

// --- the rows sent many to a statement ---------------------------------------------------------------------------

// One INSERT of many rows at a time, each row the cursor's own INSERT of every column, sent before it would
// grow past what the server takes in one statement (nPacket, 0: not known) or past BATCH_BYTES. A record
// longer than a statement goes alone (SendAlone). A batch the server refuses is sent again row by row, so
// that the refusal names its record (and field).
class TBatch {
 public:
  TBatch(TKvMySQL& c, x::TWorkArea& wa, size_t nPacket) : c_(c), wa_(wa), nPacket_(nPacket) {}

  // Adds the record in the cursor's row, the work area's current record.
  std::optional<TRefusal> Add() {
    const std::string s = c_.GenInsert();
    if (s.empty()) return TRefusal{ServerFailed(), c_.LastError()};
    if (nPacket_ && s.size() >= nPacket_) {
      if (auto refused = Send()) return refused;
      return SendAlone(s.size());
    }
    const size_t v = s.find(") VALUES (") + 9;
    if (!cBatch_.empty() && nPacket_ && cBatch_.size() + s.size() - v + 1 >= nPacket_)
      if (auto refused = Send()) return refused;
    if (cBatch_.empty()) {
      cHead_ = s.substr(0, v);
      cBatch_ = s;
      aRows_.emplace_back(wa_.RecNo(), v);
    } else {
      cBatch_ += ",";
      aRows_.emplace_back(wa_.RecNo(), cBatch_.size());
      cBatch_ += s.substr(v);
    }
    if (cBatch_.size() >= BATCH_BYTES) return Send();
    return std::nullopt;
  }

  // Sends what the batch holds.
  std::optional<TRefusal> Send() {
    if (cBatch_.empty()) return std::nullopt;
    std::optional<TRefusal> refused;
    if (!c_.CommandQuery(cBatch_)) {
      refused = TRefusal{ServerFailed(), c_.LastError()};
      // A lost connection takes no more statements; any other refusal is a row's.
      if (!ConnectionLost(c_.LastErrno())) {
        for (size_t k = 0; k < aRows_.size(); ++k) {
          const size_t from = aRows_[k].second, to = k + 1 < aRows_.size() ? aRows_[k + 1].second - 1 : cBatch_.size();
          if (c_.CommandQuery(cHead_ + cBatch_.substr(from, to - from))) continue;
          refused = RecordRefused(c_, aRows_[k].first, NamedField(c_.LastError()));
          break;
        }
      }
    }
    cBatch_.clear();
    aRows_.clear();
    return refused;
  }

 private:
  // The record in the cursor's row, whose INSERT is nWhole bytes, alone and in pieces; a text or record the
  // server cannot take whole is said to be too long.
  std::optional<TRefusal> SendAlone(size_t nWhole) {
    const TPiecewise p = InsertInPieces(c_, wa_.FieldCount(), nWhole, nPacket_);
    const std::string n = std::to_string(nPacket_);
    const auto field = [&](int nField) { return nField ? x::ALLTRIM(wa_.FieldName(nField)) : std::string(); };
    const std::string cTooLong = SETLANG("서버에 보내기에 너무 긴 레코드입니다", "The record is too long for the server");
    switch (p.nStatus) {
      case TPiecewise::kSent: return std::nullopt;
      case TPiecewise::kValueTooLong:
        return TRefusal{cTooLong + Where(wa_.RecNo(), field(p.nField)) + "\n" +
                            SETLANG("이 필드의 내용은 서버가 한 값으로 받는 길이(max_allowed_packet, " + n + "바이트)보다 깁니다.",
                                    "The field's text is longer than the server holds in one value (max_allowed_packet, " + n +
                                        " bytes)."),
                        {}};
      case TPiecewise::kRecordTooLong:
        return TRefusal{cTooLong + Where(wa_.RecNo(), field(p.nField)) + "\n" +
                            SETLANG("이 레코드는 서버가 한 문장으로 받는 길이(max_allowed_packet, " + n + "바이트)보다 깁니다.",
                                    "The record is longer than the server takes in one statement (max_allowed_packet, " + n +
                                        " bytes)."),
                        {}};
      case TPiecewise::kRefused: break;
    }
    const std::string cField = p.nField ? field(p.nField) : NamedField(p.cServerSays);
    if (ConnectionLost(p.nErrno)) return TRefusal{ServerFailed() + Where(wa_.RecNo(), cField), p.cServerSays};
    return TRefusal{SETLANG("서버가 이 레코드를 받지 않았습니다", "The server refused the record") + Where(wa_.RecNo(), cField),
                    p.cServerSays};
  }

  // The field the server's text names (quoted), "" when it names none.
  std::string NamedField(const std::string& cSays) const {
    const std::string up = x::UPPER(cSays);
    for (int i = 1; i <= wa_.FieldCount(); ++i) {
      const std::string n = x::UPPER(x::ALLTRIM(wa_.FieldName(i)));
      if (up.find("'" + n + "'") != std::string::npos || up.find("`" + n + "`") != std::string::npos) return n;
    }
    return std::string();
  }

  TKvMySQL& c_;
  x::TWorkArea& wa_;
  const size_t nPacket_;
  std::string cBatch_, cHead_;
  std::vector<std::pair<int64_t, size_t>> aRows_;  // each row of the batch: its record, where its values start
};

// --- what the end tells --------------------------------------------------------------------------------------

TMySqlOutcome Exported(const std::string& cTable, int64_t nRows, int64_t nDeleted, const TMended& mended) {
  TMySqlOutcome o;
  o.nStatus = TMySqlOutcome::kDone;
  o.nRows = nRows;
  o.cTable = cTable;
  if (nDeleted) {
    const std::string n = std::to_string(nDeleted);
    o.cText = SETLANG("삭제 표시된 레코드 " + n + "개는 서버 테이블에 표시할 수 없어 보내지 않았습니다.",
                      n + (nDeleted == 1 ? " deleted record was" : " deleted records were") +
                          " left out: a server table cannot mark them.");
  }
  if (const std::string cMended = mended.Told(); !cMended.empty()) o.cText += (o.cText.empty() ? "" : "\n") + cMended;
  if (!o.cText.empty()) o.cTitle = "MySQL";
  return o;
}

// The longest statement the server takes (0: not known); a longer one would end the connection.
size_t PacketSize(TKvMySQL& c) {
  if (!c.Query("SELECT @@max_allowed_packet") || c.FCount() != 1) return 0;
  return static_cast<size_t>(std::max(0.0, c.FieldGet(1).Num()));
}

// The message of a table the database does not hold, naming those whose names differ only in case.
std::string NoSuchTable(TKvMySQL& c, const std::string& cTable) {
  std::string cAlike;
  for (const std::string& t : c.GetTables())
    if (t != cTable && x::LOWER(t) == x::LOWER(cTable)) cAlike += (cAlike.empty() ? "" : ", ") + t;
  const std::string cDb = Trim(c.cDb);
  return SETLANG("데이터베이스 " + cDb + "에 ", "The database " + cDb + " has no table named ") + cTable +
         SETLANG(" 테이블이 없습니다.", ".") +
         (cAlike.empty() ? std::string()
                         : SETLANG(" 이름의 대소문자만 다른 테이블: ", " A table whose name differs only in case: ") + cAlike);
}

}  // namespace

std::string KV_MYSQLSCRATCHLOCK(const std::string& cDatabase, const std::string& cScratch) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a over database, a zero byte, table
  for (char c : cDatabase + std::string(1, '\0') + cScratch) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return std::string("kvexport_") + hex;
}

int KV_MYSQLSWEEPSCRATCH(TKvMySQL& c) {
  int dropped = 0;
  for (const std::string& t : c.GetTables()) {
    if (!IsScratchName(t)) continue;
    const auto q = KV_SQLNAME(t);
    if (!q) continue;
    const std::string lock = KV_MYSQLSCRATCHLOCK(Trim(c.cDb), t);
    // Free (IS_USED_LOCK would say NULL) and now ours: its export is gone.
    if (!TakeLock(c, lock, 0)) continue;
    if (c.CommandQuery("DROP TABLE IF EXISTS " + *q)) ++dropped;
    ReleaseLock(c, lock);
  }
  return dropped;
}

std::shared_ptr<TKvMySQL> KV_MYSQLCONNECT(const TMySqlLogin& l, TMySqlOutcome* pOutcome) {
  auto c = TKvMySQL::New(Trim(l.cServer), Trim(l.cUser), Trim(l.cPassword), Trim(l.cDatabase), l.nPort);
  if (c->Connect()) return c;
  if (pOutcome) *pOutcome = Failed(CONNECT_FAILED, KV_MYSQLCONNECTTITLE, c->cConnectError);
  return nullptr;
}

bool KV_MYSQLSERVER(const std::string& cTyped, std::string* pHost, unsigned* pPort) {
  std::string host = Trim(cTyped), port;
  bool hasPort = false;
  if (!host.empty() && host.front() == '[') {  // [v6 address] or [v6 address]:port
    const size_t close = host.find(']');
    if (close == std::string::npos) return false;
    const std::string rest = host.substr(close + 1);
    host = host.substr(1, close - 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return false;
      port = rest.substr(1), hasPort = true;
    }
  } else if (const size_t colon = host.find(':'); colon != std::string::npos && host.rfind(':') == colon) {
    port = Trim(host.substr(colon + 1)), hasPort = true;  // one colon: host:port (more: a bare v6 address)
    host = Trim(host.substr(0, colon));
  }
  unsigned n = 0;
  if (hasPort) {
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    n = static_cast<unsigned>(std::stoul(port));
    if (n < 1 || n > 65535) return false;
  }
  if (pHost) *pHost = host;
  if (pPort) *pPort = n;
  return true;
}

std::string KV_MYSQLEXPORTED(int64_t nRows, const std::string& cTable, const std::string& cServer) {
  const std::string n = std::to_string(nRows);
  return SETLANG(n + "개 레코드를 서버 ", n + (nRows == 1 ? " record" : " records") + " written to the table ") +
         (kv::common::NOW_LANG == kv::common::kLangEnglish ? cTable + " on " + cServer
                                                         : cServer + SETLANG("의 테이블 ", "") + cTable) +
         SETLANG("에 저장했습니다.", "");
}

std::string KV_MYSQLIMPORTED(int64_t nRows, const std::string& cTable, const std::string& cFile) {
  const std::string n = std::to_string(nRows);
  return SETLANG(n + "개 레코드를 테이블 ", n + (nRows == 1 ? " record" : " records") + " of the table ") + cTable +
         SETLANG("에서 ", " written to ") + cFile + SETLANG(" 파일에 저장했습니다.", "");
}

TMySqlOutcome KV_MYSQLEXPORT(TKvMySQL& c, x::TWorkArea& wa, const std::string& cTyped,
                             const std::function<int()>& bAskThree) {
  // Server table names are stored in lower case, whatever the server's file system makes of them.
  const std::string cName = x::LOWER(Trim(cTyped));
  if (!KV_SQLNAME(cName)) return Failed(SETLANG("테이블 이름으로 쓸 수 없습니다: ", "Not a valid table name: ") + cTyped, "MySQL", {});
  struct TBack {  // the work area goes back to its record on every way out
    x::TWorkArea& wa;
    int64_t n;
    ~TBack() { n ? wa.GoTo(n) : wa.GoTo(0); }
  } oBack{wa, wa.Eof() ? 0 : wa.RecNo()};

  KV_MYSQLSWEEPSCRATCH(c);
  const bool lExists = c.File(cName);
  if (lExists && (!bAskThree || bAskThree() != 1)) {
    TMySqlOutcome o;
    o.nStatus = TMySqlOutcome::kKept;
    return o;
  }
  const size_t nPacket = PacketSize(c);
  TScratchTable scratch(c, cName);
  if (auto refused = scratch.Make(wa.Struct())) return Refused(*refused);

  TBatch batch(c, wa, nPacket);
  TMended mended;
  int64_t nRows = 0;
  // A server table cannot mark a deleted record: they are left out, whatever SET DELETED says, and counted.
  int64_t nDeleted = 0;
  struct TDeletedShown {
    bool was = x::Settings().deleted;
    TDeletedShown() { x::Settings().deleted = false; }
    ~TDeletedShown() { x::Settings().deleted = was; }
  } oShown;
  for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) {
    if (wa.Deleted()) {
      ++nDeleted;
      continue;
    }
    PutRecord(c, wa, mended);
    if (auto refused = batch.Add()) return Refused(*refused);
    ++nRows;
  }
  if (auto refused = batch.Send()) return Refused(*refused);
  if (auto refused = scratch.Rename(lExists)) return Refused(*refused);
  c.cTable = cName;
  return Exported(cName, nRows, nDeleted, mended);
}

std::string KV_MYSQLIMPORTFILE(const std::string& cTyped) {
  std::string f = Trim(cTyped);
  if (!f.empty() && std::filesystem::path(f).filename().string().find('.') == std::string::npos) f += ".dbf";
  return f;
}

namespace {

// The characters of the text columns of cTable (as the cursor's last USE gave them) that the connection's code
// page has no code for: the server sends each as "?". Counted by the server, as its own conversion to euckr
// makes them, less the "?" the text held already (a column in euckr, or bytes, loses nothing). Nothing when it
// could not be counted (the import has succeeded all the same).
std::optional<int64_t> UnkeptOnServer(TKvMySQL& c, const std::string& cTable) {
  const auto table = KV_SQLNAME(cTable);
  if (!table) return std::nullopt;
  std::string sum;
  for (const TMySqlColumn& col : c.aStruct) {
    if (col.cType != 'C' && col.cType != 'M') continue;
    const auto q = KV_SQLNAME(col.cName);
    if (!q) return std::nullopt;
    const std::string conv = "CONVERT(" + *q + " USING euckr)";
    sum += std::string(sum.empty() ? "" : " + ") + "IFNULL(IF(CHARSET(" + *q + ") IN ('binary', 'euckr'), 0, (LENGTH(" +
           conv + ") - LENGTH(REPLACE(" + conv + ", '?', ''))) - (CHAR_LENGTH(" + *q + ") - CHAR_LENGTH(REPLACE(" + *q +
           ", '?', '')))), 0)";
  }
  if (sum.empty()) return 0;
  // Straight through the binding: the cursor keeps its rows, and no hook of its statements takes this for one.
  kv::mysqlapi::TMySqlBinding& b = kv::mysqlapi::MySqlBinding();
  if (b.KV_MYSQL_QUERY(c.hKvMySql, "SELECT SUM(" + sum + ") FROM " + *table) != 0) return std::nullopt;
  const kv::mysqlapi::KVHANDLE result = b.KV_MYSQL_STORE_RESULT(c.hKvMySql);
  if (!result) return std::nullopt;
  const kv::mysqlapi::KVHANDLE row = b.KV_MYSQL_FETCH_ROW(result);
  const std::string n = row ? b.KV_GRDATA(row, 0) : std::string();
  b.KV_MYSQL_FREE_RESULT(result);
  if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return static_cast<int64_t>(std::stoll(n));
}

}  // namespace

TMySqlOutcome KV_MYSQLIMPORT(TKvMySQL& c, const std::string& cTable, const std::string& cFile) {
  if (!KV_SQLNAME(cTable)) return Failed(SETLANG("테이블 이름으로 쓸 수 없습니다: ", "Not a valid table name: ") + cTable, "MySQL", {});
  if (!c.USE(cTable)) {
    const std::string cSays = c.LastError();
    const unsigned nErr = c.LastErrno();
    if (nErr == kNoSuchTable) return Failed(NoSuchTable(c, cTable), "MySQL", {});
    if (ConnectionLost(nErr)) return Failed(CONNECT_FAILED, KV_MYSQLCONNECTTITLE, cSays);
    return Failed(ServerFailed(), "MySQL", cSays);
  }
  if (c.RecCount() == 0) return Failed("This table is empty", "", {});
  if (!c.SaveAsDBF(cFile)) return Failed(SETLANG("파일을 만들 수 없습니다: ", "Cannot write the file: ") + cFile, "MySQL", c.cSaveError);
  TMySqlOutcome o;
  o.nStatus = TMySqlOutcome::kDone;
  o.nRows = c.RecCount();
  // What the code page could not keep is told with the count of records (the cursor's rows are read by now).
  if (const std::optional<int64_t> unkept = UnkeptOnServer(c, cTable); unkept && *unkept > 0) {
    o.cText = UnkeptNotice(*unkept);
    o.cTitle = "MySQL";
  }
  return o;
}

}  // namespace kv::data
