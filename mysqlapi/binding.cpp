// The cursor's binding over MariaDB Connector/C: a handle table for connections, results and rows.
#include "mysqlapi/binding.h"

#include <mysql.h>

#include <map>
#include <memory>

namespace kv::mysqlapi {
namespace {

// It is set on every connect and on the detached object, so escaping follows the same character
// set as queries.
constexpr const char* CONNECTION_CHARSET = "euckr";

// One stored result with the row last fetched from it, copied out with its lengths so that a value holding
// NUL bytes is read whole.
struct TResult {
  // The stored result is owned by the binding and freed in KV_MYSQL_FREE_RESULT or the destructor.
  MYSQL_RES* pRes = nullptr;
  // It starts at 1, so a result whose set is unknown leaves field lengths undivided.
  unsigned nCharMax = 1;  // bytes per character of the connection's character set
  // This is the handle of the row last fetched, or 0 when none is current.
  KVHANDLE hRow = 0;
  // A disengaged entry stands for SQL NULL, so KV_GRDATA can tell it apart from an empty value.
  std::vector<std::optional<std::string>> aRow;
};

class TClientBinding final : public TMySqlBinding {
 public:
  // Only stored results and connections need freeing; row data lives in copied strings.
  ~TClientBinding() override {
    for (auto& [h, r] : aResults_) mysql_free_result(r.pRes);
    for (auto& [h, p] : aConns_) mysql_close(p);
  }

  KVHANDLE KV_MYSQL_REAL_CONNECT(const std::string& cHost, const std::string& cUser, const std::string& cPassword,
                                 unsigned nPort) override {
    MYSQL* pMy = mysql_init(nullptr);
    if (!pMy) return 0;
    mysql_options(pMy, MYSQL_SET_CHARSET_NAME, CONNECTION_CHARSET);
    // The connect's result is not tested, so a handle is issued even for a refused connect.
    mysql_real_connect(pMy, cHost.c_str(), cUser.c_str(), cPassword.c_str(), nullptr, nPort, nullptr, 0);
    KVHANDLE h = nNext_++;
    aConns_.emplace(h, pMy);
    return h;
  }

  int KV_MYSQL_SELECT_DB(KVHANDLE hConn, const std::string& cDb) override {
    MYSQL* pMy = Conn(hConn);
    // An unknown handle answers 1, the same as a failure from the library.
    return pMy ? mysql_select_db(pMy, cDb.c_str()) : 1;
  }

  void KV_MYSQL_CLOSE(KVHANDLE hConn) override {
    auto it = aConns_.find(hConn);
    if (it == aConns_.end()) return;
    mysql_close(it->second);
    aConns_.erase(it);
  }

  int KV_MYSQL_QUERY(KVHANDLE hConn, const std::string& cSql) override {
    MYSQL* pMy = Conn(hConn);
    // Passing the size sends the whole statement, NUL bytes included.
    return pMy ? mysql_real_query(pMy, cSql.data(), cSql.size()) : 1;
  }

  KVHANDLE KV_MYSQL_STORE_RESULT(KVHANDLE hConn) override {
    MYSQL* pMy = Conn(hConn);
    MYSQL_RES* pRes = pMy ? mysql_store_result(pMy) : nullptr;
    // A 0 result means an unknown connection, a statement with no result set, or a failed store.
    if (!pRes) return 0;
    KVHANDLE h = nNext_++;
    TResult& r = aResults_[h];
    r.pRes = pRes;
    MY_CHARSET_INFO cs{};
    // The connection's character set is read when the result is stored, and its per-character
    // maximum is what KV_MYSQL_FETCH_FIELD divides by.
    mysql_get_character_set_info(pMy, &cs);
    r.nCharMax = cs.mbmaxlen ? cs.mbmaxlen : 1;
    return h;
  }

  void KV_MYSQL_FREE_RESULT(KVHANDLE hResult) override {
    auto it = aResults_.find(hResult);
    if (it == aResults_.end()) return;
    // The row handle is retired first, so KV_GRDATA refuses it once the result is gone; erasing
    // handle 0 does nothing.
    aRowOwner_.erase(it->second.hRow);
    mysql_free_result(it->second.pRes);
    aResults_.erase(it);
  }

  uint64_t KV_MYSQL_NUM_ROWS(KVHANDLE hResult) override {
    TResult* r = Result(hResult);
    return r ? mysql_num_rows(r->pRes) : 0;
  }

  unsigned KV_MYSQL_NUM_FIELDS(KVHANDLE hResult) override {
    TResult* r = Result(hResult);
    return r ? mysql_num_fields(r->pRes) : 0;
  }

  std::optional<TMySqlField> KV_MYSQL_FETCH_FIELD(KVHANDLE hResult) override {
    TResult* r = Result(hResult);
    const MYSQL_FIELD* f = r ? mysql_fetch_field(r->pRes) : nullptr;
    if (!f) return std::nullopt;
    TMySqlField o;
    o.cName.assign(f->name ? f->name : "", f->name_length);
    o.cTable.assign(f->table ? f->table : "", f->table_length);
    if (f->def) o.cDefault.assign(f->def, f->def_length);
    o.nType = static_cast<int>(f->type);
    o.nLength = f->length;
    o.nMaxLength = f->max_length;
    o.nFlags = f->flags;
    o.nDecimals = f->decimals;
    // Text columns report their width in bytes of the connection's character set; the cursor wants the
    // column's width in characters, as it was declared (binary columns count bytes).
    const bool lText = f->type == MYSQL_TYPE_STRING || f->type == MYSQL_TYPE_VAR_STRING ||
                       f->type == MYSQL_TYPE_VARCHAR || f->type == MYSQL_TYPE_BLOB;
    // With nCharMax 2, a text column reported as 20 bytes becomes 10. Charset 63, binary, keeps
    // its byte count.
    if (lText && f->charsetnr != 63 && r->nCharMax > 1) o.nLength /= r->nCharMax;
    return o;
  }

  KVHANDLE KV_MYSQL_FETCH_ROW(KVHANDLE hResult) override {
    TResult* r = Result(hResult);
    if (!r) return 0;
    MYSQL_ROW aRow = mysql_fetch_row(r->pRes);
    // The previous row handle is retired before anything else, so even the end of rows invalidates
    // it.
    aRowOwner_.erase(r->hRow);
    if (!aRow) {
      r->hRow = 0;
      r->aRow.clear();
      return 0;
    }
    const unsigned n = mysql_num_fields(r->pRes);
    const unsigned long* aLens = mysql_fetch_lengths(r->pRes);
    // Every column starts as NULL; only non-null pointers are copied, using their fetched lengths.
    r->aRow.assign(n, std::nullopt);
    for (unsigned i = 0; i < n; ++i)
      if (aRow[i]) r->aRow[i] = std::string(aRow[i], aLens[i]);
    // A row handle names its result; only the row last fetched from a result can be read.
    r->hRow = nNext_++;
    aRowOwner_[r->hRow] = hResult;
    return r->hRow;
  }

  std::string KV_GRDATA(KVHANDLE hRow, unsigned nCol) override {
    auto it = aRowOwner_.find(hRow);
    if (it == aRowOwner_.end()) return {};
    TResult* r = Result(it->second);
    // An unknown or superseded row, a column past the row, and SQL NULL all give "".
    if (!r || r->hRow != hRow || nCol >= r->aRow.size() || !r->aRow[nCol]) return {};
    return *r->aRow[nCol];
  }

  void KV_DIRECT_DATA_SEEK(KVHANDLE hResult, uint64_t nRow) override {
    if (TResult* r = Result(hResult)) mysql_data_seek(r->pRes, nRow);
  }

  uint64_t KV_MYSQL_ROW_TELL(KVHANDLE hResult) override {
    TResult* r = Result(hResult);
    // This is the library's row offset cast to an integer, or 0 for an unknown handle.
    return r ? reinterpret_cast<uint64_t>(mysql_row_tell(r->pRes)) : 0;
  }

  std::vector<std::string> KV_MYSQL_LIST_TABLES(KVHANDLE hConn) override {
    std::vector<std::string> out;
    MYSQL* pMy = Conn(hConn);
    // A null pattern lists every table. The result is freed below, so nothing stays held.
    MYSQL_RES* pRes = pMy ? mysql_list_tables(pMy, nullptr) : nullptr;
    if (!pRes) return out;
    while (MYSQL_ROW aRow = mysql_fetch_row(pRes)) {
      const unsigned long* aLens = mysql_fetch_lengths(pRes);
      if (aRow[0]) out.emplace_back(aRow[0], aLens[0]);
    }
    mysql_free_result(pRes);
    return out;
  }

  std::string KV_MYSQL_ESCAPE(KVHANDLE hConn, const std::string& cText) override {
    MYSQL* pMy = Conn(hConn);
    if (!pMy) pMy = Detached();
    // Each input byte can become at most two, plus the terminating NUL.
    std::string out(cText.size() * 2 + 1, '\0');
    unsigned long n = mysql_real_escape_string(pMy, out.data(), cText.data(), cText.size());
    // The library signals failure with (unsigned long)-1, which becomes an empty string.
    out.resize(n == static_cast<unsigned long>(-1) ? 0 : n);
    return out;
  }

  std::string KV_MYSQL_ERROR(KVHANDLE hConn) override {
    MYSQL* pMy = Conn(hConn);
    const char* c = pMy ? mysql_error(pMy) : "no connection";
    return c ? c : "";
  }

  unsigned KV_MYSQL_ERRNO(KVHANDLE hConn) override {
    MYSQL* pMy = Conn(hConn);
    return pMy ? mysql_errno(pMy) : 2006;
  }

 private:
  MYSQL* Conn(KVHANDLE h) {
    auto it = aConns_.find(h);
    return it == aConns_.end() ? nullptr : it->second;
  }
  TResult* Result(KVHANDLE h) {
    auto it = aResults_.find(h);
    return it == aResults_.end() ? nullptr : &it->second;
  }
  // A client object that never connects: escaping with no connection uses the client's default rules.
  static MYSQL* Detached() {
    // It is made once, on the first escape without a known connection, and never closed.
    static MYSQL* p = [] {
      MYSQL* q = mysql_init(nullptr);
      mysql_options(q, MYSQL_SET_CHARSET_NAME, CONNECTION_CHARSET);
      return q;
    }();
    return p;
  }

  // One counter serves connections, results and rows, so a handle of one kind never names another.
  KVHANDLE nNext_ = 1;  // handles are never reused
  std::map<KVHANDLE, MYSQL*> aConns_;
  std::map<KVHANDLE, TResult> aResults_;
  // This maps a row handle to the result it came from; there is at most one entry per result.
  std::map<KVHANDLE, KVHANDLE> aRowOwner_;
};

// While null, MySqlBinding() falls back to ClientBinding().
TMySqlBinding* g_pBinding = nullptr;

}  // namespace

TMySqlBinding& ClientBinding() {
  // The binding is built on first use; its destructor frees any results and connections still
  // open.
  static TClientBinding oBinding;
  return oBinding;
}

TMySqlBinding& MySqlBinding() { return g_pBinding ? *g_pBinding : ClientBinding(); }

// Passing nullptr puts ClientBinding() back; the old pointer is returned so a test can restore it.
TMySqlBinding* SetMySqlBinding(TMySqlBinding* pBinding) {
  TMySqlBinding* pOld = g_pBinding;
  g_pBinding = pBinding;
  return pOld;
}

}  // namespace kv::mysqlapi
