// The MySQL import and export: their work on a cursor and a work area, then the dialogs over it.
#include "data/mysql_dialogs.h"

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
#include "data/dbwindow.h"
#include "data/small_dialogs.h"
#include "platform/sys/cp949.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/error.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/text_out.h"

namespace kv::data {

namespace x = kv::xbase;
namespace w = kv::win;
using kv::shell::SETLANG;

namespace {

const char* const CONNECT_FAILED = "Please check your internet line or user information for MySQL Access";
const char* const CONNECT_TITLE = "Connection failed";
// One text for both languages.
std::string ServerFailed() {
  return kv::shell::CP949TEXT("Server연결이나 권한에 문제가 있어 실패했습니다.");
}

// Statements of a batch grow to about this size before they are sent (far below the server's packet limit).
constexpr size_t BATCH_BYTES = 1 << 20;
// The mended values an export names one by one; the rest are counted.
constexpr int64_t MENDED_TOLD = 20;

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
  int nField = 0;          // the field the refusal is told by (0: none)
  std::string cServerSays;  // the server's text of a refusal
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
    if (t.nLen > nPacket) return {TPiecewise::kValueTooLong, t.n, {}};
    std::string cVar = "@kvexport_" + std::to_string(t.n);
    nSize = nSize - t.nLiteral + cVar.size();
    aVars.emplace_back(t.n, std::move(cVar));
  }
  const std::string cInsert = c.GenInsert(aVars);
  if (cInsert.empty() || cInsert.size() >= nPacket)
    return {TPiecewise::kRecordTooLong, aTexts.empty() ? 0 : aTexts.front().n, {}};
  struct TLetGo {
    TKvMySQL& c;
    const std::vector<std::pair<int, std::string>>& aVars;
    ~TLetGo() {
      for (const auto& [n, cVar] : aVars) c.CommandQuery("SET " + cVar + " = NULL");
    }
  } oLetGo{c, aVars};
  // The server's text is read before the variables are let go (which would replace it).
  const auto refused = [&](int n) { return TPiecewise{TPiecewise::kRefused, n, c.LastError()}; };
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

TMySqlOutcome Failed(const std::string& cText, const std::string& cTitle, const std::string& cServerSays) {
  TMySqlOutcome o;
  o.nStatus = TMySqlOutcome::kFailed;
  o.cText = cServerSays.empty() ? cText : cText + "\n\n" + cServerSays;
  o.cTitle = cTitle;
  return o;
}

void ShowOutcome(const TMySqlOutcome& o) {
  if (!o.cText.empty()) w::MessageBox(0, o.cText, o.cTitle, w::MB_OK | w::MB_ICONSTOP);
}

std::string Trim(const std::string& s) { return x::ALLTRIM(s); }

// The connect step both dialogs share: the four texts read into l (the server as host or host:port); a
// beep when the server or the database is missing; the message when the port or the connect fails.
// Answers the connected cursor or nothing. What was typed, but the password, is kept for the next dialog.
std::shared_ptr<TKvMySQL> ConnectFromDialog(w::HWND h, TMySqlLogin& l) {
  const std::string cTyped = w::GetDlgItemText(h, 101);
  l.cDatabase = w::GetDlgItemText(h, 102);
  l.cUser = w::GetDlgItemText(h, 103);
  l.cPassword = w::GetDlgItemText(h, 104);
  TMySqlLogin& last = KV_MYSQLLASTLOGIN();
  last.cServer = Trim(cTyped), last.cDatabase = Trim(l.cDatabase), last.cUser = Trim(l.cUser);
  if (Trim(cTyped).empty() || Trim(l.cDatabase).empty()) {
    w::MessageBeep(0);
    return nullptr;
  }
  if (!KV_MYSQLSERVER(cTyped, &l.cServer, &l.nPort)) {
    w::MessageBox(h, SETLANG("포트는 1에서 65535 사이의 숫자여야 합니다: ", "The port must be a number from 1 to 65535: ") + Trim(cTyped),
                  CONNECT_TITLE, w::MB_OK | w::MB_ICONSTOP);
    return nullptr;
  }
  TMySqlOutcome out;
  auto c = KV_MYSQLCONNECT(l, &out);
  if (!c) ShowOutcome(out);
  return c;
}

// The fields the dialog starts with: what was typed last into either dialog.
void FillFromLast(w::HWND h) {
  const TMySqlLogin& last = KV_MYSQLLASTLOGIN();
  w::SetDlgItemText(h, 101, last.cServer);
  w::SetDlgItemText(h, 102, last.cDatabase);
  w::SetDlgItemText(h, 103, last.cUser);
}

void Told(const std::string& cText) { w::MessageBox(0, cText, "MySQL", w::MB_OK | w::MB_ICONINFORMATION); }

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
  if (pOutcome) *pOutcome = Failed(CONNECT_FAILED, CONNECT_TITLE, c->cConnectError);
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

TMySqlLogin& KV_MYSQLLASTLOGIN() {
  static TMySqlLogin last;
  return last;
}

std::string KV_MYSQLEXPORTED(int64_t nRows, const std::string& cTable, const std::string& cServer) {
  const std::string n = std::to_string(nRows);
  return SETLANG(n + "개 레코드를 서버 ", n + (nRows == 1 ? " record" : " records") + " written to the table ") +
         (kv::shell::NOW_LANG == kv::shell::kLangEnglish ? cTable + " on " + cServer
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
  const std::string cName = x::LOWER(Trim(cTyped));
  auto qName = KV_SQLNAME(cName);
  if (!qName) return Failed(SETLANG("테이블 이름으로 쓸 수 없습니다: ", "Not a valid table name: ") + cTyped, "MySQL", {});
  const std::vector<x::TFieldSpec> aSt = wa.Struct();
  const int64_t nKeep = wa.Eof() ? 0 : wa.RecNo();
  struct TBack {  // the work area goes back to its record on every way out
    x::TWorkArea& wa;
    int64_t n;
    ~TBack() { n ? wa.GoTo(n) : wa.GoTo(0); }
  } oBack{wa, nKeep};

  KV_MYSQLSWEEPSCRATCH(c);
  const bool lExists = c.File(cName);
  if (lExists && (!bAskThree || bAskThree() != 1)) {
    TMySqlOutcome o;
    o.nStatus = TMySqlOutcome::kKept;
    return o;
  }
  // The records go into a scratch table first; the chosen name appears only with every record in it.
  std::string cScratch = "kvtmp_" + std::to_string(::getpid()) + "_" + cName;
  if (cScratch.size() > 64) cScratch.resize(64);
  while (!cScratch.empty() && cScratch.back() == ' ') cScratch.pop_back();
  const std::string qScratch = *KV_SQLNAME(cScratch);
  // The lock tells a later export's sweep that this scratch table is in use, whatever machine it looks
  // from; the server lets it go with the connection, so a killed export leaves it free. Another export of
  // the same name (the same process number on another machine) holds it meanwhile: this one waits a little.
  const std::string cLock = KV_MYSQLSCRATCHLOCK(Trim(c.cDb), cScratch);
  if (!TakeLock(c, cLock, 10))
    return Failed(SETLANG("같은 이름의 내보내기가 진행 중입니다: ", "Another export of this name is running: ") + cName,
                  "MySQL", c.LastError());
  struct TLockHeld {
    TKvMySQL& c;
    const std::string& cLock;
    ~TLockHeld() { ReleaseLock(c, cLock); }
  } oHeld{c, cLock};
  auto fail = [&](const std::string& cText, std::optional<std::string> cSays = std::nullopt) {
    const std::string cWhy = cSays ? *cSays : c.LastError();
    c.CommandQuery("DROP TABLE IF EXISTS " + qScratch);
    return Failed(cText, "MySQL", cWhy);
  };
  // The longest statement the server takes (0: not known); a longer one would end the connection.
  size_t nPacket = 0;
  if (c.Query("SELECT @@max_allowed_packet") && c.FCount() == 1) nPacket = static_cast<size_t>(std::max(0.0, c.FieldGet(1).Num()));
  c.CommandQuery("DROP TABLE IF EXISTS " + qScratch);
  if (!c.CreateTable(cScratch, aSt)) return fail(ServerFailed());
  if (!c.USE(cScratch)) return fail(ServerFailed());

  // One INSERT of many rows at a time; each row is the cursor's own INSERT of every column. A batch the
  // server refuses is sent again row by row, so that the refusal names its record (and field).
  int64_t nRows = 0;
  std::string cBatch, cHead;
  std::vector<std::pair<int64_t, size_t>> aInBatch;  // each row of the batch: its record, where its values start
  const auto where = [&](int64_t nRec, const std::string& cField) {
    return SETLANG(" (레코드 ", " (record ") + std::to_string(nRec) +
           (cField.empty() ? std::string() : SETLANG(", 필드 ", ", field ") + cField) + ")";
  };
  // The field the server's text names (quoted), "" when it names none.
  const auto namedField = [&](const std::string& cSays) {
    const std::string up = x::UPPER(cSays);
    for (const auto& f : aSt) {
      const std::string n = x::UPPER(x::ALLTRIM(f.name));
      if (up.find("'" + n + "'") != std::string::npos || up.find("`" + n + "`") != std::string::npos) return n;
    }
    return std::string();
  };
  auto send = [&]() -> std::optional<std::string> {
    if (cBatch.empty()) return std::nullopt;
    std::optional<std::string> refused;
    if (!c.CommandQuery(cBatch)) {
      refused = ServerFailed();
      // A lost connection takes no more statements; any other refusal is a row's.
      const unsigned nErr = c.LastErrno();
      if (nErr != 2006 && nErr != 2013) {
        for (size_t k = 0; k < aInBatch.size(); ++k) {
          const size_t from = aInBatch[k].second, to = k + 1 < aInBatch.size() ? aInBatch[k + 1].second - 1 : cBatch.size();
          if (c.CommandQuery(cHead + cBatch.substr(from, to - from))) continue;
          refused = ServerFailed() + where(aInBatch[k].first, namedField(c.LastError()));
          break;
        }
      }
    }
    cBatch.clear();
    aInBatch.clear();
    return refused;
  };
  // Bytes of a text that start no CP949 character go as '?' (the server refuses the whole row otherwise);
  // the records and fields so mended are told.
  std::string cMended;
  int64_t nMended = 0;
  // A server table cannot mark a deleted record: they are left out, whatever SET DELETED says, and counted.
  int64_t nDeleted = 0;
  struct TDeletedShown {
    bool was = x::Settings().deleted;
    TDeletedShown() { x::Settings().deleted = false; }
    ~TDeletedShown() { x::Settings().deleted = was; }
  } oShown;
  wa.GoTop();
  while (!wa.Eof()) {
    if (wa.Deleted()) {
      ++nDeleted;
      wa.Skip(1);
      continue;
    }
    c.Blank();
    for (int n = 1; n <= wa.FieldCount() && n <= c.FCount(); ++n) {
      if (x::FieldNoValue(wa, n)) {
        c.FieldPut(n, x::Value::Nil());  // a number or logical that holds no value goes as NULL, not 0
        continue;
      }
      x::Value v = wa.FieldGet(n);
      if (v.IsText()) {
        size_t nBad = 0;
        // NUL padding (R's NA) goes as blanks.
        std::string t = kv::sys::Cp949Mended(x::NulsAsBlanks(v.Str()), &nBad);
        if (nBad && ++nMended <= MENDED_TOLD)
          cMended += SETLANG("\n레코드 ", "\nrecord ") + std::to_string(wa.RecNo()) + ", " + wa.FieldName(n);
        if (t != v.Str()) v = v.IsMemo() ? x::Value::Memo(std::move(t)) : x::Value::Char(std::move(t));
      }
      c.FieldPut(n, v);
    }
    const std::string s = c.GenInsert();
    if (s.empty()) return fail(ServerFailed());
    if (nPacket && s.size() >= nPacket) {
      // Too long for one statement: the batch goes first, then this record in pieces.
      if (auto refused = send()) return fail(*refused);
      const TPiecewise p = InsertInPieces(c, wa.FieldCount(), s.size(), nPacket);
      const std::string n = std::to_string(nPacket);
      const auto field = [&](int nField) { return nField ? x::ALLTRIM(wa.FieldName(nField)) : std::string(); };
      switch (p.nStatus) {
        case TPiecewise::kSent: break;
        case TPiecewise::kValueTooLong:
          return fail(ServerFailed() + where(wa.RecNo(), field(p.nField)) + "\n" +
                      SETLANG("이 필드의 내용은 서버가 한 값으로 받는 길이(max_allowed_packet, " + n + "바이트)보다 깁니다.",
                              "The field's text is longer than the server holds in one value (max_allowed_packet, " + n +
                                  " bytes)."));
        case TPiecewise::kRecordTooLong:
          return fail(ServerFailed() + where(wa.RecNo(), field(p.nField)) + "\n" +
                      SETLANG("이 레코드는 서버가 한 문장으로 받는 길이(max_allowed_packet, " + n + "바이트)보다 깁니다.",
                              "The record is longer than the server takes in one statement (max_allowed_packet, " + n +
                                  " bytes)."));
        case TPiecewise::kRefused:
          return fail(ServerFailed() + where(wa.RecNo(), p.nField ? field(p.nField) : namedField(p.cServerSays)),
                      p.cServerSays);
      }
      ++nRows;
      wa.Skip(1);
      continue;
    }
    const size_t v = s.find(") VALUES (");
    // The batch goes before it would grow past what the server takes.
    if (!cBatch.empty() && nPacket && cBatch.size() + s.size() - (v + 9) + 1 >= nPacket)
      if (auto refused = send()) return fail(*refused);
    if (cBatch.empty()) {
      cHead = s.substr(0, v + 9);
      cBatch = s;
      aInBatch.emplace_back(wa.RecNo(), v + 9);
    } else {
      cBatch += ",";
      aInBatch.emplace_back(wa.RecNo(), cBatch.size());
      cBatch += s.substr(v + 9);
    }
    ++nRows;
    if (cBatch.size() >= BATCH_BYTES)
      if (auto refused = send()) return fail(*refused);
    wa.Skip(1);
  }
  if (auto refused = send()) return fail(*refused);
  bool ok;
  if (lExists) {
    const std::string cOld = "kvold_" + std::to_string(::getpid()) + "_" + cName;
    const std::string qOld = *KV_SQLNAME(cOld.substr(0, 64));
    ok = c.CommandQuery("RENAME TABLE " + *qName + " TO " + qOld + ", " + qScratch + " TO " + *qName);
    if (ok) c.CommandQuery("DROP TABLE " + qOld);
  } else {
    ok = c.CommandQuery("RENAME TABLE " + qScratch + " TO " + *qName);
  }
  if (!ok) return fail(ServerFailed());
  c.cTable = cName;
  TMySqlOutcome o;
  o.nStatus = TMySqlOutcome::kDone;
  o.nRows = nRows;
  if (nDeleted) {
    const std::string n = std::to_string(nDeleted);
    o.cText = SETLANG("삭제 표시된 레코드 " + n + "개는 서버 테이블에 표시할 수 없어 보내지 않았습니다.",
                      n + (nDeleted == 1 ? " deleted record was" : " deleted records were") +
                          " left out: a server table cannot mark them.");
    o.cTitle = "MySQL";
  }
  if (nMended) {
    if (nMended > MENDED_TOLD) cMended += "\n... (" + std::to_string(nMended) + ")";
    if (!o.cText.empty()) o.cText += "\n";
    o.cText += SETLANG("한글 코드(CP949)가 아닌 바이트를 '?'로 바꾸어 보냈습니다:",
                       "Bytes that are no CP949 character were sent as '?':") + cMended;
    o.cTitle = "MySQL";
  }
  return o;
}

std::string KV_MYSQLIMPORTFILE(const std::string& cTyped) {
  std::string f = Trim(cTyped);
  if (!f.empty() && std::filesystem::path(f).filename().string().find('.') == std::string::npos) f += ".dbf";
  return f;
}

TMySqlOutcome KV_MYSQLIMPORT(TKvMySQL& c, const std::string& cTable, const std::string& cFile) {
  if (!c.USE(cTable)) return Failed(CONNECT_FAILED, CONNECT_TITLE, c.LastError());
  if (c.RecCount() == 0) {
    TMySqlOutcome o = Failed("This table is empty", "", {});
    return o;
  }
  if (!c.SaveAsDBF(cFile)) return Failed(SETLANG("파일을 만들 수 없습니다: ", "Cannot write the file: ") + cFile, "MySQL", c.cSaveError);
  TMySqlOutcome o;
  o.nStatus = TMySqlOutcome::kDone;
  o.nRows = c.RecCount();
  return o;
}

// --- the import dialogs ------------------------------------------------------------------------------------

std::unique_ptr<TMySQLImport> TMySQLImport::New(const TOpenTable& bOpen) {
  auto o = std::make_unique<TMySQLImport>();
  TDialogRun run;
  run.init = [&](w::HWND h) {
    APPLYDIALOGFONT(h);
    FillFromLast(h);
  };
  run.command = [&](w::HWND h, int id, int code) {
    if (code != 0) return false;
    if (id == 201) {
      o->Connect(h);
      return true;
    }
    if (id == 202 || id == 2) {
      w::EndDialog(h, 2);
      return true;
    }
    return false;
  };
  RUNDIALOG("D_MYSQL", run);
  if (!o->aTables.empty()) o->ShowTables();
  if (!o->cImported.empty()) {
    w::MSG m;  // the choice dialog is gone from the screen before the window opens
    while (w::PeekMessage(m, 0, 0, 0, w::PM_REMOVE)) {
      w::TranslateMessage(m);
      w::DispatchMessage(m);
    }
    o->oOpened = bOpen ? bOpen(o->cImported) : DBFOPEN(o->cImported);
  }
  return o;
}

bool TMySQLImport::Connect(w::HWND hDlg) {
  TMySqlLogin l;
  oKvMySql = ConnectFromDialog(hDlg, l);
  cServer = l.cServer, cDatabase = l.cDatabase, cUser = l.cUser, cPassword = l.cPassword;
  if (!oKvMySql) return false;
  if (!GetTables()) {
    w::MessageBox(0, "Your selected database does not include any tables", "No Tables", w::MB_OK | w::MB_ICONSTOP);
    oKvMySql->Close();
    return false;
  }
  w::EndDialog(hDlg, 1);  // the table choice follows once this dialog is gone
  return true;
}

bool TMySQLImport::GetTables() {
  aTables = oKvMySql->GetTables();
  return !aTables.empty();
}

void TMySQLImport::ShowTables() {
  TDialogRun run;
  run.init = [&](w::HWND h) {
    APPLYDIALOGFONT(h);
    const w::HWND hList = w::GetDlgItem(h, 301);
    for (const auto& t : aTables) w::SendMessage(hList, w::LB_ADDSTRING, 0, reinterpret_cast<w::LPARAM>(t.c_str()));
    w::SendMessage(hList, w::LB_SETCURSEL, 0, 0);
  };
  run.command = [&](w::HWND h, int id, int code) {
    if (id == 201 || (id == 301 && code == w::LBN_DBLCLK)) {
      const auto n = w::SendMessage(w::GetDlgItem(h, 301), w::LB_GETCURSEL, 0, 0);
      if (n >= 0 && static_cast<size_t>(n) < aTables.size() && Import(h, aTables[static_cast<size_t>(n)])) w::EndDialog(h, 1);
      return true;
    }
    if (code == 0 && (id == 202 || id == 2)) {
      w::EndDialog(h, 2);
      return true;
    }
    return false;
  };
  RUNDIALOG("D_MYSQL_SELECT_TABLE", run);
  if (oKvMySql) oKvMySql->Close();
}

bool TMySQLImport::Import(w::HWND hDlg, const std::string& cTable) {
  w::OpenFileName ofn;
  ofn.owner = hDlg;
  ofn.filters = {{"Database file (*.dbf) ", "*.dbf"}};
  ofn.title = "Select File";
  if (!w::GetSaveFileName(ofn)) return false;
  // The extension is added before the question, so that the file asked about is the file written.
  const std::string cFile = KV_MYSQLIMPORTFILE(ofn.file);
  if (cFile.empty()) return false;
  if (std::filesystem::exists(kv::sys::Cp949ToUtf8(cFile)) &&
      w::MessageBox(hDlg, kv::shell::CP949TEXT("이미 존재하는 파일입니다. 덮어 씌우겠습니까?"), "", w::MB_YESNO | w::MB_DEFBUTTON2 | w::MB_ICONQUESTION) !=
          w::IDYES)
    return false;
  const TMySqlOutcome o = KV_MYSQLIMPORT(*oKvMySql, cTable, cFile);
  if (o.nStatus != TMySqlOutcome::kDone) {
    ShowOutcome(o);
    return false;
  }
  Told(KV_MYSQLIMPORTED(o.nRows, cTable, cFile));
  cImported = cFile;
  return true;
}

// --- the export dialog -------------------------------------------------------------------------------------

std::unique_ptr<TMySQLExport> TMySQLExport::New(const std::shared_ptr<TDBFOpen>& oWindow) {
  auto o = std::make_unique<TMySQLExport>();
  o->oBrw = oWindow;
  TDialogRun run;
  run.init = [&](w::HWND h) {
    APPLYDIALOGFONT(h);
    FillFromLast(h);
  };
  run.command = [&](w::HWND h, int id, int code) {
    if (code != 0) return false;
    if (id == 201) {
      if (o->Connect(h)) {
        // The end is told: how many records went to which table on which server.
        Told(KV_MYSQLEXPORTED(o->nExported, x::LOWER(Trim(o->cTable)), Trim(w::GetDlgItemText(h, 101))));
        w::EndDialog(h, 1);
      }
      return true;
    }
    if (id == 202 || id == 2) {
      w::EndDialog(h, 2);
      return true;
    }
    return false;
  };
  RUNDIALOG("D_MYSQL_export", run);
  if (oWindow) oWindow->Refresh();
  return o;
}

bool TMySQLExport::Connect(w::HWND hDlg) {
  x::TWorkArea* wa = oBrw ? x::WorkAreas().ByAlias(oBrw->cAlias) : nullptr;
  cTable = w::GetDlgItemText(hDlg, 105);
  if (!wa || Trim(cTable).empty()) return false;
  TMySqlLogin l;
  oKvMySql = ConnectFromDialog(hDlg, l);
  cServer = l.cServer, cDatabase = l.cDatabase, cUser = l.cUser, cPassword = l.cPassword;
  if (!oKvMySql) return false;
  TMySqlOutcome out;
  const w::HCURSOR hOld = w::SetCursor(w::LoadCursor(w::HINSTANCE{}, w::IDC_WAIT));
  out = KV_MYSQLEXPORT(*oKvMySql, *wa, cTable, [this] { return AskThree(); });
  w::SetCursor(hOld);
  oKvMySql->Close();
  nExported = out.nRows;
  if (out.nStatus == TMySqlOutcome::kKept) return false;
  if (out.nStatus == TMySqlOutcome::kFailed) {
    ShowOutcome(out);
    return false;
  }
  if (!out.cText.empty()) w::MessageBox(0, out.cText, out.cTitle, w::MB_OK | w::MB_ICONINFORMATION);
  return true;
}

int TMySQLExport::AskThree() {
  TDialogRun run;
  run.init = [](w::HWND h) { APPLYDIALOGFONT(h); };
  run.command = [](w::HWND h, int id, int code) {
    if (code != 0) return false;
    if (id == 102) w::EndDialog(h, 1);
    else if (id == 103 || id == 2) w::EndDialog(h, 3);
    else return false;
    return true;
  };
  return RUNDIALOG("d_already_exist_table", run) == 1 ? 1 : 3;
}

}  // namespace kv::data
