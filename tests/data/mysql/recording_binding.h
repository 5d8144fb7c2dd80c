// A binding that records every statement the cursor sends and serves canned results to the statements that
// read rows: the statement texts can be checked to the blank without a server.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mysqlapi/binding.h"

namespace kvmysqltest {

using kv::mysqlapi::KVHANDLE;
using kv::mysqlapi::TMySqlField;

// One result set for a statement that gives rows. A cell left as nullopt, or a column past the
// row's end, reads back through KV_GRDATA as an empty string.
struct TCanned {
  std::vector<TMySqlField> aFields;
  std::vector<std::vector<std::optional<std::string>>> aRows;
};

// Every column it makes belongs to table "people"; flags and decimals are 0 unless given.
inline TMySqlField Col(const std::string& n, int type, unsigned long len, unsigned flags = 0, unsigned dec = 0) {
  TMySqlField f;
  f.cName = n;
  f.cTable = "people";
  f.nType = type;
  f.nLength = len;
  f.nFlags = flags;
  f.nDecimals = dec;
  return f;
}

class TRecordingBinding : public kv::mysqlapi::TMySqlBinding {
 public:
  std::vector<std::string> aSent;
  std::deque<TCanned> aResults;  // served in turn to the statements that give rows (SELECT ...)
  std::vector<std::string> aTables;
  std::string cRefuse;           // a statement holding this text is refused (empty: none)
  unsigned nErrno = 0;

  // One counter numbers connections, results and fetched rows alike, so no two handles of any kind
  // are equal; the first connect returns 1.
  KVHANDLE KV_MYSQL_REAL_CONNECT(const std::string&, const std::string&, const std::string&, unsigned) override {
    return ++nNext;
  }
  int KV_MYSQL_SELECT_DB(KVHANDLE, const std::string&) override { return 0; }
  void KV_MYSQL_CLOSE(KVHANDLE) override {}
  int KV_MYSQL_QUERY(KVHANDLE, const std::string& s) override {
    aSent.push_back(s);
    // Any statement holding cRefuse fails with 1064; every other statement resets nErrno to 0, so
    // an earlier refusal does not linger.
    nErrno = !cRefuse.empty() && s.find(cRefuse) != std::string::npos ? 1064 : 0;
    // Only the first six characters, upper-cased, decide whether rows follow: "select * ..."
    // counts, but a statement that opens with a blank does not.
    std::string head = s.substr(0, 6);
    for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    lPending = nErrno == 0 && head == "SELECT";
    return nErrno ? 1 : 0;
  }
  KVHANDLE KV_MYSQL_STORE_RESULT(KVHANDLE) override {
    // Only a STORE_RESULT right after an accepted SELECT gets a result; clearing the flag makes a
    // second call for the same query return 0.
    if (!lPending) return 0;
    lPending = false;
    // The last queued result is never popped: with A and B queued, the first SELECT gets A and
    // every later one gets B. An empty queue serves a result with no fields and no rows.
    TCanned c = aResults.empty() ? TCanned{} : aResults.front();
    if (!aResults.empty() && aResults.size() > 1) aResults.pop_front();
    KVHANDLE h = ++nNext;
    aOpen[h] = {c, 0, 0};
    return h;
  }
  void KV_MYSQL_FREE_RESULT(KVHANDLE h) override { aOpen.erase(h); }
  // A freed or unknown handle counts 0 rows here rather than failing.
  uint64_t KV_MYSQL_NUM_ROWS(KVHANDLE h) override { return aOpen.count(h) ? aOpen[h].c.aRows.size() : 0; }
  unsigned KV_MYSQL_NUM_FIELDS(KVHANDLE h) override {
    return aOpen.count(h) ? static_cast<unsigned>(aOpen[h].c.aFields.size()) : 0;
  }
  std::optional<TMySqlField> KV_MYSQL_FETCH_FIELD(KVHANDLE h) override {
    auto& r = aOpen[h];
    if (r.nField >= r.c.aFields.size()) return std::nullopt;
    return r.c.aFields[r.nField++];
  }
  KVHANDLE KV_MYSQL_FETCH_ROW(KVHANDLE h) override {
    auto& r = aOpen[h];
    if (r.nRow >= r.c.aRows.size()) return 0;
    // Each fetched row gets a handle of its own that maps to its result and row index, so
    // KV_GRDATA still reads that row after the cursor moves on.
    aRowOf[++nNext] = {h, r.nRow++};
    return nNext;
  }
  std::string KV_GRDATA(KVHANDLE hRow, unsigned n) override {
    auto [h, i] = aRowOf[hRow];
    const auto& row = aOpen[h].c.aRows[i];
    return n < row.size() && row[n] ? *row[n] : std::string();
  }
  // Sets the index of the row that the next FETCH_ROW returns: a seek to 2 makes it return the
  // third row.
  void KV_DIRECT_DATA_SEEK(KVHANDLE h, uint64_t n) override { aOpen[h].nRow = n; }
  uint64_t KV_MYSQL_ROW_TELL(KVHANDLE h) override { return aOpen[h].nRow; }
  std::vector<std::string> KV_MYSQL_LIST_TABLES(KVHANDLE) override { return aTables; }
  // The escaping of a session that takes backslash escapes.
  std::string KV_MYSQL_ESCAPE(KVHANDLE, const std::string& s) override {
    std::string o;
    for (char c : s) {
      switch (c) {
        // NUL and Ctrl-Z go out as \0 and \Z; other bytes pass unchanged, so O'Neil becomes
        // O\'Neil.
        case '\0': o += "\\0"; break;
        case '\n': o += "\\n"; break;
        case '\r': o += "\\r"; break;
        case '\\': o += "\\\\"; break;
        case '\'': o += "\\'"; break;
        case '"': o += "\\\""; break;
        case '\032': o += "\\Z"; break;
        default: o += c;
      }
    }
    return o;
  }
  std::string KV_MYSQL_ERROR(KVHANDLE) override { return nErrno ? "refused" : ""; }
  unsigned KV_MYSQL_ERRNO(KVHANDLE) override { return nErrno; }

 private:
  struct TOpen {
    TCanned c;
    size_t nField = 0;
    size_t nRow = 0;
  };
  KVHANDLE nNext = 0;
  // Links one QUERY to the STORE_RESULT that follows it.
  bool lPending = false;
  std::map<KVHANDLE, TOpen> aOpen;
  std::map<KVHANDLE, std::pair<KVHANDLE, size_t>> aRowOf;
};

// Puts the recording binding in place for the life of the object.
class TUseBinding {
 public:
  // SetMySqlBinding's result, the binding being replaced, is kept and put back by the destructor,
  // so bindings nest when scopes nest.
  explicit TUseBinding(kv::mysqlapi::TMySqlBinding* p) : pOld(kv::mysqlapi::SetMySqlBinding(p)) {}
  ~TUseBinding() { kv::mysqlapi::SetMySqlBinding(pOld); }

 private:
  kv::mysqlapi::TMySqlBinding* pOld;
};

}  // namespace kvmysqltest
