// The run's result log (see result_log.h).
#include "results/result_log.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "data/shared_use.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/sys/user_file.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/valuefuncs.h"
#include "common/files.h"

namespace kv::results {

namespace xb = kv::xbase;

namespace {

constexpr int kTitleWidth = 20;
constexpr int kWrapWidth = 80;
const char* const kAlias = "_TMP_LOG";

std::string Native(const std::string& cFile) { return kv::sys::NativeName(cFile); }

// The log and its side files, erased together: a new log must never pair with an old memo file.
void EraseLog() {
  const std::string dbf = RESULTLOGFILE();
  const std::string base = dbf.substr(0, dbf.size() - 4);
  for (const char* ext : {".LOG", ".FPT", ".CDX", ".fpt", ".cdx"}) kv::common::KV_ERASE(base + ext);
}

// The error box of a failed table operation, with the runtime's own words.
void Alert(const xb::KvError& e, const std::string& cWhat) {
  kv::data::DBFALERT(e.severity, e.osCode, e.subSystem, e.subCode, e.description,
                     e.fileName.empty() ? cWhat : e.fileName);
}

// A line cut into pieces of at most nWidth bytes, at the last blank that fits when there is one (the
// blank ends the piece), never inside a double-byte character.
std::vector<std::string> Wrap(const std::string& line, std::size_t nWidth) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (line.size() - start > nWidth) {
    // The longest run of whole characters that fits.
    std::size_t end = start, i = start;
    while (i < line.size()) {
      const std::size_t n = kv::sys::IsCp949LeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size() ? 2 : 1;
      if (i + n - start > nWidth) break;
      i += n;
      end = i;
    }
    std::size_t cut = end;
    for (std::size_t k = end; k > start; --k) {
      if (line[k - 1] == ' ') {
        cut = k;
        break;
      }
    }
    if (cut == start) cut = end == start ? start + 1 : end;
    out.push_back(line.substr(start, cut - start));
    start = cut;
  }
  out.push_back(line.substr(start));
  return out;
}

// The log open in a work area of its own, so the user's selected area and aliases stay as they are.
struct TLog {
  std::unique_ptr<xb::TWorkArea> area = std::make_unique<xb::TWorkArea>(nullptr, 0);
  ~TLog() {
    try {
      if (area->Used()) area->Close();
    } catch (const xb::KvError&) {
    }
  }
};

void OpenLog(TLog& log) {
  xb::TOpenOptions opt;
  opt.shared = true;
  opt.driver = "DBFCDX";
  log.area->Open(Native(RESULTLOGFILE()), kAlias, opt);
}

// Reads every entry; throws when any part of the log cannot be read.
std::vector<TLogEntry> ReadAll(TLog& log) {
  std::vector<TLogEntry> out;
  xb::TWorkArea& a = *log.area;
  const int64_t n = a.LastRec();
  for (int64_t r = 1; r <= n; ++r) {
    a.GoTo(r);
    out.push_back({xb::TRIM(a.FieldGetByName("TITLE").Str()), a.FieldGetByName("TEXT").Str(), a.FieldGetByName("GRAPH").Str()});
  }
  return out;
}

// What can still be read of a damaged log, record by record (a record whose memo cannot be read is left
// out). When the log does not open with its index (a stray damaged _tmp_log.CDX beside it), the table is
// read without the index: the entries are in the table and its memo file, not in the index.
std::vector<TLogEntry> Salvage() {
  for (const char* driver : {"DBFCDX", "DBFNTX"}) {
    std::vector<TLogEntry> out;
    try {
      TLog log;
      xb::TOpenOptions opt;
      opt.shared = true;
      opt.readOnly = true;
      opt.driver = driver;  // DBFNTX: the same table and memo file, no structural index
      log.area->Open(Native(RESULTLOGFILE()), kAlias, opt);
      xb::TWorkArea& a = *log.area;
      const int64_t n = a.LastRec();
      for (int64_t r = 1; r <= n; ++r) {
        try {
          a.GoTo(r);
          out.push_back({xb::TRIM(a.FieldGetByName("TITLE").Str()), a.FieldGetByName("TEXT").Str(), a.FieldGetByName("GRAPH").Str()});
        } catch (const xb::KvError&) {
        }
      }
      return out;
    } catch (const xb::KvError&) {
    } catch (const std::exception&) {
    }
  }
  return {};
}

void Append(TLog& log, const std::string& cTitle, const std::string& cText, const std::string& cGraph = {}) {
  xb::TWorkArea& a = *log.area;
  if (!a.AppendBlank()) throw xb::KvError(xb::EG_APPENDLOCK, 0, "append refused", "APPEND", "DBFCDX");
  a.FieldPutByName("TITLE", xb::Value::Char(cTitle));
  a.FieldPutByName("TEXT", xb::Value::Memo(cText));
  if (!cGraph.empty()) a.FieldPutByName("GRAPH", xb::Value::Memo(cGraph));
  a.Commit();
  a.Unlock();
}

// A fresh log holding the entries given; false after the error box when it cannot be made.
bool Rebuild(const std::vector<TLogEntry>& aKeep) {
  EraseLog();
  if (!MAKELOGDBF()) return false;
  try {
    TLog log;
    OpenLog(log);
    for (const TLogEntry& e : aKeep) Append(log, e.cTitle, e.cText, e.cGraph);
  } catch (const xb::KvError& e) {
    Alert(e, RESULTLOGFILE());
    return false;
  }
  return true;
}

// The log as it can be read now, rebuilt first when any of it cannot.
bool Usable() {
  if (!LOGEXISTS()) return MAKELOGDBF();
  try {
    TLog log;
    OpenLog(log);
    ReadAll(log);
    return true;
  } catch (const xb::KvError&) {
  } catch (const std::exception&) {
  }
  return Rebuild(Salvage());
}

}  // namespace

std::vector<std::string> TEXTLINES(const std::string& cText) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : cText) {
    if (c == '\n') {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

bool CONTAINSTEXT(const std::string& line, const std::string& text) {
  if (text.empty()) return true;
  for (std::size_t i = 0; i + text.size() <= line.size();) {
    if (line.compare(i, text.size(), text) == 0) return true;
    i += kv::sys::IsCp949LeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size() ? 2 : 1;
  }
  return false;
}

std::string RESULTLOGFILE() { return kv::sys::JoinPath(kv::common::DIRPRG(), "_tmp_log.LOG"); }

bool LOGEXISTS() { return kv::sys::FileExists(Native(RESULTLOGFILE())); }

std::string LOGTITLE(const std::string& cText) {
  for (const std::string& line : TEXTLINES(cText)) {
    for (const std::string& piece : Wrap(line, kWrapWidth)) {
      std::string t = xb::KV_LOVETRIM(piece);
      if (t.empty()) continue;
      std::size_t i = 0;
      while (i < t.size()) {
        const std::size_t n = kv::sys::IsCp949LeadByte(static_cast<unsigned char>(t[i])) && i + 1 < t.size() ? 2 : 1;
        if (i + n > static_cast<std::size_t>(kTitleWidth)) break;
        i += n;
      }
      return t.substr(0, i);
    }
  }
  return {};
}

bool MAKELOGDBF() {
  try {
    xb::DbCreate(Native(RESULTLOGFILE()), {{"TITLE", 'C', kTitleWidth, 0}, {"TEXT", 'M', 10, 0}, {"GRAPH", 'M', 10, 0}},
                 "DBFCDX");
    kv::common::REGISTERTEMPFILE(RESULTLOGFILE());
    return true;
  } catch (const xb::KvError& e) {
    Alert(e, RESULTLOGFILE());
  } catch (const std::exception& e) {
    kv::data::DBFALERT(xb::ES_ERROR, 0, "DBFCDX", 0, e.what(), RESULTLOGFILE());
  }
  return false;
}

int64_t SAVERESULT(const std::string& cFile) {
  std::ifstream in(Native(cFile), std::ios::binary);
  if (!in) return 0;
  std::ostringstream s;
  s << in.rdbuf();
  return SAVERESULTTEXT(s.str());
}

int64_t SAVERESULTTEXT(const std::string& cText) {
  const std::string cTitle = LOGTITLE(cText);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!Usable()) return 0;
    try {
      TLog log;
      OpenLog(log);
      Append(log, cTitle, cText);
      return log.area->RecNo();
    } catch (const xb::KvError&) {
      // Damaged between the check and the write: rebuilt once, then given up.
      if (attempt == 0) Rebuild(Salvage());
    }
  }
  return 0;
}

bool SAVERESULTGRAPH(int64_t nRec, const std::string& cGraph) {
  if (nRec < 1 || !LOGEXISTS() || !Usable()) return false;
  try {
    TLog log;
    OpenLog(log);
    xb::TWorkArea& a = *log.area;
    if (nRec > a.LastRec()) return false;
    a.GoTo(nRec);
    if (!a.RLock()) throw xb::KvError(xb::EG_APPENDLOCK, 0, "record lock refused", "GRAPH", "DBFCDX");
    a.FieldPutByName("GRAPH", xb::Value::Memo(cGraph));
    a.Commit();
    a.Unlock();
    return true;
  } catch (const xb::KvError& e) {
    Alert(e, RESULTLOGFILE());
    return false;
  }
}

std::vector<TLogEntry> READLOG() {
  if (!LOGEXISTS()) return {};
  if (!Usable()) return {};
  try {
    TLog log;
    OpenLog(log);
    return ReadAll(log);
  } catch (const xb::KvError&) {
    return Salvage();
  }
}

bool WRITELOGTEXT(const std::string& cFile, const std::vector<TLogEntry>& aEntries) {
  std::string text;
  for (const TLogEntry& e : aEntries) text += e.cText + "\r\n\r\n";
  return kv::sys::WriteUserFile(Native(cFile), text) == 0;
}

}  // namespace kv::results
