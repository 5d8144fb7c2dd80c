// The bulk commands of the Data menu: their checks with the dialogs' messages, and the changes made in one
// whole-table rewrite.
#include "data/ops/bulk_ops.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "common/error_report.h"
#include "common/files.h"
#include "common/lang.h"
#include "data/ops/structure_ops.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/dbf_table.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/expr_scan.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/scratch_files.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/valuefuncs.h"

namespace kv::data::ops {

namespace x = kv::xbase;
namespace fs = std::filesystem;
using kv::common::SETLANG;

namespace {

TBulkResult Refuse(std::string cMsg, int nFocus = 0) {
  TBulkResult r;
  r.status = TBulkStatus::Refused;
  r.cMsg = std::move(cMsg);
  r.nFocus = nFocus;
  return r;
}
TBulkResult Failure(const x::KvError& e) {
  TBulkResult r;
  r.status = TBulkStatus::Failed;
  r.error = e;
  return r;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// Whether a table is open in one of the program's work areas (a database window shows it).
bool OpenInAnArea(const std::string& cFile) {
  x::TWorkAreas& areas = x::WorkAreas();
  for (int n = 1; n <= x::TWorkAreas::kMaxAreas; ++n) {
    x::TWorkArea* a = areas.Area(n);
    if (a && a->Used() && SameFile(a->FileName(), cFile)) return true;
  }
  return false;
}

bool ValidName(const std::string& cName) {
  return !cName.empty() && cName[0] != '.' && cName.find('.') != std::string::npos;
}

std::string NotLocked(const x::TWorkArea& wa) {
  // The name as it is on disk (names differ by case here).
  return fs::path(wa.FileName()).filename().string() + SETLANG(" 잠글 수 없습니다", " can not be locked");
}

std::string BadExpression(const std::string& cExpr) {
  return cExpr + "\r\n" + SETLANG("잘못된 표현식입니다.", "Not a valid expression");
}

// Whether a FOR or WHILE text compiles as a logical expression for the area.
bool GoodCondition(x::TWorkArea& wa, const std::string& cText) {
  if (x::ALLTRIM(cText).empty()) return true;
  char type = 'U';
  if (x::CheckExpr(cText, wa.Context(), &type)) return false;
  return type == 'L' || type == 'U';
}

// Keeps the record pointer of the area across a command.
class TKeepRecord {
 public:
  explicit TKeepRecord(x::TWorkArea& wa) : wa_(wa), rec_(wa.RecNo()) {}
  ~TKeepRecord() {
    try {
      if (wa_.Used()) {
        if (rec_ >= 1 && rec_ <= wa_.LastRec()) wa_.GoTo(rec_);
        else wa_.GoTop();
      }
    } catch (...) {
    }
  }

 private:
  x::TWorkArea& wa_;
  int64_t rec_;
};

// The file lock of a shared table held for one command, given back on every way out.
class TFileLock {
 public:
  explicit TFileLock(x::TWorkArea& wa) : wa_(wa), held_(wa.FLock()) {}
  ~TFileLock() {
    try {
      if (held_ && wa_.Used()) wa_.Unlock();
    } catch (...) {
    }
  }
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;
  bool Held() const { return held_; }

 private:
  x::TWorkArea& wa_;
  bool held_;
};

// The width a number needs as NSTR writes it: digits (and sign) before the point, and after it.
void NumberShape(const x::Value& v, int& nInt, int& nDec) {
  const std::string t = x::NSTR(v);
  const auto dot = t.find('.');
  nInt = static_cast<int>(dot == std::string::npos ? t.size() : dot);
  nDec = dot == std::string::npos ? 0 : static_cast<int>(t.size() - dot - 1);
}

// Whether a command over the scope may visit the records in the file's order rather than the controlling
// order's: over the whole table only the set of records the condition picks counts (and, for a value,
// the record it is computed on). A WHILE, a range, a scoped order or an accumulating condition or value
// keep the order.
bool InFileOrder(x::TWorkArea& wa, const x::TScope& scope, const std::string& cExpr = {}) {
  return (scope.kind == x::TScope::Kind::All || scope.kind == x::TScope::Kind::Default) &&
         x::ALLTRIM(scope.whileText).empty() && !x::OrdScoped(wa) &&
         x::UPPER(scope.forText).find("ACUM") == std::string::npos && x::UPPER(cExpr).find("ACUM") == std::string::npos;
}

// Thrown out of a rewrite when a number needs a wider field than the table has.
struct TNeedsWider {};

void RemoveScratchTable(const std::string& cDbf) {
  for (const char* ext : {".dbf", ".dbt", ".fpt", ".DBT", ".FPT"}) {
    std::error_code ec;
    fs::remove(fs::path(cDbf).replace_extension(ext), ec);
  }
}

}  // namespace

x::TScope BulkScope(int nWord, int64_t nCount, const std::string& cFor, const std::string& cWhile) {
  x::TScope s = nWord == 2   ? x::TScope::Next(nCount)
                : nWord == 3 ? x::TScope::Record(nCount)
                : nWord == 4 ? x::TScope::Rest()
                             : x::TScope::All();
  if (!x::ALLTRIM(cFor).empty()) s.For(cFor);
  if (!x::ALLTRIM(cWhile).empty()) s.While(cWhile);
  return s;
}

x::TTextOptions BulkKind(int nKind, const std::string& cDelim) {
  if (nKind == 2) return x::TTextOptions::Sdf();
  if (nKind == 3) return x::TTextOptions::Delimited(cDelim.empty() ? '"' : cDelim[0]);
  return {};
}

std::string JoinPath(const std::string& cFolder, const std::string& cName) {
  if (cFolder.empty()) return cName;
  return cFolder.back() == '/' ? cFolder + cName : cFolder + "/" + cName;
}

std::string CopyTargetName(const std::string& cName, int nKind) {
  const std::string name = x::ALLTRIM(cName);
  if (name.empty() || fs::path(name).has_extension()) return name;
  return name + (nKind == 2 ? ".sdf" : nKind == 3 ? ".txt" : ".dbf");
}

TBulkResult CheckAppendSource(x::TWorkArea& wa, const std::string& cFolder, const std::string& cName, int nKind) {
  const std::string folder = x::ALLTRIM(cFolder), name = x::ALLTRIM(cName);
  if (folder.empty()) return Refuse(SETLANG("경로가 없습니다.", "Path not found"), 106);
  if (!ValidName(name)) return Refuse(SETLANG("파일명이 유효하지 않습니다.", "Not a valid file name"), 107);
  const std::string src = JoinPath(folder, name);
  std::error_code ec;
  // A folder of the name is there, but it is no file to append from: said as such, not as missing.
  if (fs::is_directory(src, ec)) return Refuse(kv::common::FOLDERNOTFILE(name, nKind == 1), 107);
  if (!fs::is_regular_file(src, ec)) return Refuse(SETLANG("파일이 없습니다.", "File not found"), 107);
  if (SameFile(src, wa.FileName())) {
    return Refuse(SETLANG("동일한 파일로부터 자료를 추가할 수 없습니다.", "Can not append from itself"), 107);
  }
  if (OpenInAnArea(src)) {
    return Refuse(SETLANG("현재 사용 중인 파일입니다.", "You can not specify the current database as the target file"), 107);
  }
  if (nKind == 1) {
    // The source's structure, read through a shared read-only open: the same fields by position.
    const std::string differ = SETLANG("파일 구조가 다릅니다.", "You may only merge files with identical structures");
    try {
      x::TWorkArea src_area(nullptr, 0);
      src_area.Open(src, "__TMP", x::TOpenOptions{true, true, {}});
      const auto a = src_area.Struct(), b = wa.Struct();
      if (a.size() != b.size()) return Refuse(differ, 107);
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].type != b[i].type || a[i].len != b[i].len || a[i].dec != b[i].dec) return Refuse(differ, 107);
      }
    } catch (const x::KvError&) {
      return Refuse(differ, 107);
    }
  }
  return {};
}

TBulkResult CheckCopyTarget(x::TWorkArea& wa, const std::string& cFolder, const std::string& cName, bool* pExists) {
  const std::string folder = x::ALLTRIM(cFolder), name = x::ALLTRIM(cName);
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return Refuse(SETLANG("경로가 없습니다.", "Path not found"), 106);
  if (!ValidName(name)) return Refuse(SETLANG("파일명이 유효하지 않습니다.", "Not a valid file name"), 107);
  const std::string target = JoinPath(folder, name);
  // A folder of the name would be offered for overwriting as if it were a file, and the copy then fail.
  if (fs::is_directory(target, ec))
    return Refuse(kv::common::FOLDERNOTFILE(name, x::UPPER(fs::path(name).extension().string()) == ".DBF"), 107);
  if (SameFile(target, wa.FileName())) return Refuse(SETLANG("병합 대상 파일이 동일합니다", "Source and target are the same"), 107);
  const bool exists = fs::exists(target, ec);
  if (exists && OpenInAnArea(target)) {
    return Refuse(SETLANG("현재 사용 중인 파일입니다.", "You can not specify the current database"), 107);
  }
  if (pExists) *pExists = exists;
  return {};
}

TBulkResult AppendFrom(x::TWorkArea& wa, const std::string& cSource, int nKind, const std::string& cDelim,
                       const x::TScope& scope) {
  KV_TRACE("APPENDFROM");
  if (wa.Shared()) return Refuse(NotLocked(wa));
  TKeepRecord keep(wa);
  // The records come into a scratch table of the same structure first (the runtime matches the fields by
  // name and reads the text layouts), then the table is written anew with them behind its own records.
  const std::string scratch = x::ScratchPathBeside(wa.FileName(), ".dbf");
  TBulkResult r;
  try {
    x::DbCopyStructure(wa, scratch);
    x::TWorkArea tmp(nullptr, 0);
    tmp.Open(scratch, "__APPEND", x::TOpenOptions{false, false, wa.Driver()});
    r.count = x::DbAppendFrom(tmp, cSource, {}, scope, BulkKind(nKind, cDelim));
    if (r.count > 0) {
      x::TDbfTable& t = *wa.Table();
      const uint32_t nNew = static_cast<uint32_t>(tmp.LastRec());
      const int nFields = wa.FieldCount();
      uint32_t i = 0;
      wa.AppendByRewrite([&](uint8_t* rec) {
        if (i >= nNew) return false;
        tmp.GoTo(++i);
        t.BlankRecord(rec);
        // The scratch table has the table's structure: every field but a memo takes its stored bytes (a
        // number that holds no value stays blank); a memo is written into the table's memo file.
        const std::vector<uint8_t>& from = tmp.RecordBuffer();
        for (int pos = 1; pos <= nFields; ++pos) {
          const x::TFieldDesc& d = wa.FieldDescAt(pos);
          if (x::StoredAlike(d, tmp.FieldDescAt(pos))) std::memcpy(rec + d.offset, from.data() + tmp.FieldDescAt(pos).offset, d.len);
          else x::EncodeField(t.Header(), d, rec, tmp.FieldGet(pos), t.Memo(), t.Path());
        }
        if (tmp.Deleted()) rec[0] = '*';
        return true;
      });
    }
    tmp.Close();
  } catch (const x::KvError& e) {
    RemoveScratchTable(scratch);
    return Failure(e);
  }
  RemoveScratchTable(scratch);
  if (r.count == 0) r.status = TBulkStatus::NotFound;
  return r;
}

TBulkResult CopyTo(x::TWorkArea& wa, const std::string& cTarget, int nKind, const std::string& cDelim,
                   const x::TScope& scope) {
  KV_TRACE("COPYTO");
  if (!GoodCondition(wa, scope.forText)) return Refuse(BadExpression(scope.forText), 109);
  TKeepRecord keep(wa);
  TBulkResult r;
  try {
    r.count = x::DbCopyTo(wa, cTarget, {}, scope, BulkKind(nKind, cDelim));
  } catch (const x::KvError& e) {
    return Failure(e);
  }
  return r;
}

namespace {

// Whether a delete that found r.count records goes on: none found, or the user said no, sets the status.
bool GoAhead(TBulkResult& r, const std::function<bool(int64_t)>& bAsk) {
  if (r.count == 0) r.status = TBulkStatus::NotFound;
  else if (bAsk && !bAsk(r.count)) r.status = TBulkStatus::Cancelled;
  else return true;
  return false;
}

// DELETE FOR on a table other users have open: under the file lock the records of the scope that meet FOR
// are marked deleted in place (they stay hidden until a pack).
TBulkResult DeleteMarking(x::TWorkArea& wa, const x::TScope& scope, const std::function<bool(int64_t)>& bAsk) {
  TFileLock lock(wa);
  if (!lock.Held()) return Refuse(NotLocked(wa));
  TKeepRecord keep(wa);
  TBulkResult r;
  r.lMarkedOnly = true;
  try {
    std::vector<uint32_t> hits;
    x::DbEval(wa, scope, [&](x::TWorkArea& a) {
      if (!a.Deleted()) hits.push_back(static_cast<uint32_t>(a.RecNo()));
    });
    r.count = static_cast<int64_t>(hits.size());
    if (!GoAhead(r, bAsk)) return r;
    for (uint32_t rec : hits) {
      wa.GoTo(rec);
      wa.Delete();
    }
    wa.Commit();
  } catch (const x::KvError& e) {
    return Failure(e);
  }
  return r;
}

}  // namespace

TBulkResult DeleteFor(x::TWorkArea& wa, const x::TScope& scope, const std::function<bool(int64_t)>& bAsk) {
  KV_TRACE("DELETEFOR");
  if (!GoodCondition(wa, scope.forText)) return Refuse(BadExpression(scope.forText), 101);
  if (wa.Shared()) return DeleteMarking(wa, scope, bAsk);
  TKeepRecord keep(wa);
  TBulkResult r;
  try {
    x::TDbfTable& t = *wa.Table();
    const uint32_t n = t.RecCount();
    std::vector<char> hit(n + 1, 0);
    // Tested in the file's order where that picks the same records (a read per record in the order's
    // random order otherwise).
    const bool whole = InFileOrder(wa, scope);
    const int focus = x::OrdNumber(wa);
    if (whole && focus) x::OrdSetFocus(wa, 0);
    try {
      x::DbEval(wa, scope, [&](x::TWorkArea& a) { hit[static_cast<std::size_t>(a.RecNo())] = 1; });
    } catch (...) {
      if (whole && focus) x::OrdSetFocus(wa, focus);
      throw;
    }
    if (whole && focus) x::OrdSetFocus(wa, focus);
    std::vector<uint8_t> rec(t.RecordLen());
    std::vector<uint32_t> kept;
    kept.reserve(n);
    for (uint32_t i = 1; i <= n; ++i) {
      t.ReadRecord(i, rec.data());
      const bool wasDeleted = rec[0] == '*';
      if (hit[i] && !wasDeleted) ++r.count;
      if (!hit[i] && !wasDeleted) kept.push_back(i);
    }
    if (!GoAhead(r, bAsk)) return r;
    wa.Rewrite(kept);
  } catch (const x::KvError& e) {
    return Failure(e);
  }
  return r;
}

TBulkResult ReplaceFor(x::TWorkArea& wa, const std::string& cField, const std::string& cExpr, const x::TScope& scope) {
  KV_TRACE("REPLACEFOR");
  const std::string mismatch =
      SETLANG("자료 형태가 일치하지 않습니다.", "Incorrect expresion, DATA are not of the same type");
  const int pos = wa.FieldPos(x::ALLTRIM(cField));
  if (pos == 0) return Refuse(SETLANG("대상 필드가 없습니다.", "No field available"), 101);
  if (cExpr.empty()) {
    return Refuse(SETLANG("공백 파일은 ' '으로 표시하십시오.",
                          "Empty fields not allowed, if you want to put an empty String write just \" \""),
                  102);
  }
  char type = 'U';
  if (x::CheckExpr(cExpr, wa.Context(), &type)) return Refuse(BadExpression(cExpr), 102);
  const x::FieldInfo fi = wa.FieldInfoAt(pos);
  const char want = fi.type == 'M' ? 'C' : fi.type;
  const char got = type == 'M' ? 'C' : type;
  if (got != 'U' && got != want) return Refuse(mismatch, 102);
  if (!GoodCondition(wa, scope.forText)) return Refuse(BadExpression(scope.forText), 103);
  // Other users may have the table open: the records are written in place under the file lock.
  const bool shared = wa.Shared();
  std::optional<TFileLock> lock;
  if (shared && !lock.emplace(wa).Held()) return Refuse(NotLocked(wa));
  TKeepRecord keep(wa);
  TBulkResult r;
  try {
    x::ResetAcum();
    const x::TExpr expr = wa.Compile(cExpr, false);
    // A value of another type (an IIF of mixed branches) is refused before anything is written.
    const auto typed = [&](x::Value v) {
      const char t = v.IsText() ? 'C' : v.TypeLetter();
      if (t != want) x::ThrowError(x::KvError(x::EG_DATATYPE, 0, mismatch, "REPLACE"));
      // A text longer than the field is refused as a typed one is, before anything is written: cut, it
      // would lose its end without a word (and might end in half a Korean character).
      if (fi.type == 'C' && x::TRIM(v.Str()).size() > static_cast<std::size_t>(fi.len)) {
        x::KvError e(x::EG_DATAWIDTH, 1021, "Data width error: " + fi.name, "FIELDPUT", x::kDbfSubsystem);
        e.fileName = wa.Table()->Path();
        x::ThrowError(e);
      }
      return v;
    };
    if (!shared && InFileOrder(wa, scope, cExpr)) {
      // Each value is computed on its record as the table is written anew and goes straight into the
      // new record: nothing is kept per record. A number wider than the field stops the rewrite (the
      // table stays as it was), and the values are then taken as below, to widen the field first.
      x::TDbfTable& t = *wa.Table();
      const x::TFieldDesc& desc = wa.FieldDescAt(pos);
      std::optional<x::TExpr> forExpr;
      std::optional<x::TRecordCondition> forTest;
      if (!x::ALLTRIM(scope.forText).empty()) {
        forExpr.emplace(wa.Compile(scope.forText, false));
        forTest.emplace(*forExpr, wa);
      }
      const uint32_t n = t.RecCount();
      const std::size_t len = t.RecordLen();
      uint32_t i = 0;
      bool stopped = false;
      try {
        wa.RewriteFrom([&](uint8_t* rec) {
          if (i >= n) return false;
          wa.GoTo(++i);
          const std::vector<uint8_t>& buf = wa.RecordBuffer();
          std::memcpy(rec, buf.data(), len);
          if (!stopped && scope.onRecord && !scope.onRecord(wa)) stopped = true;  // the rest as they are
          if (stopped || !wa.Visible() || (forTest && !forTest->Test(buf.data()))) return true;
          const x::Value v = typed(expr.Eval());
          // More decimals than the field keeps widen it, as a wider number does.
          if (fi.type == 'N' && v.IsNum() && v.Dec() > fi.dec) throw TNeedsWider{};
          try {
            x::EncodeField(t.Header(), desc, rec, v, t.Memo(), t.Path());
          } catch (const x::KvError& e) {
            if (e.genCode == x::EG_DATAWIDTH && fi.type == 'N') throw TNeedsWider{};
            throw;
          }
          ++r.count;
          return true;
        });
        return r;
      } catch (const TNeedsWider&) {
        r.count = 0;
      }
    }

    // Under a WHILE, a range of the controlling order or an accumulating expression the records are
    // visited in the order's order, and a field to widen is widened before anything is written: the
    // values are taken first and written in record order after.
    std::vector<std::pair<uint32_t, x::Value>> values;
    x::DbEval(wa, scope, [&](x::TWorkArea& a) {
      values.emplace_back(static_cast<uint32_t>(a.RecNo()), typed(expr.Eval()));
    });
    r.count = static_cast<int64_t>(values.size());
    if (values.empty()) return r;
    std::stable_sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (fi.type == 'N') {
      // The widest value replaced decides: its digits before the point and after it.
      int nInt = fi.len - (fi.dec > 0 ? fi.dec + 1 : 0), nDec = fi.dec;
      for (const auto& [rec, v] : values) {
        int i = 0, d = 0;
        NumberShape(v, i, d);
        nInt = std::max(nInt, i);
        nDec = std::max(nDec, d);
      }
      const int nLen = nInt + (nDec > 0 ? nDec + 1 : 0);
      if (nLen != fi.len || nDec != fi.dec) {
        if (shared) {
          TBulkResult alone = Refuse(SETLANG("필드를 넓혀야 합니다: ", "The field must be widened: ") + fi.name, 102);
          alone.lNeedsAlone = true;
          return alone;
        }
        if (nLen > 19) {
          return Refuse(SETLANG("값이 필드에 맞지 않습니다: ", "The values do not fit the field: ") + fi.name, 102);
        }
        std::vector<TNewField> fields = CurrentFields(wa);
        fields[static_cast<std::size_t>(pos - 1)].spec.len = nLen;
        fields[static_cast<std::size_t>(pos - 1)].spec.dec = nDec;
        const TOpResult widened = Restructure(wa, fields);
        if (!widened.Ok()) {
          if (widened.error) return Failure(*widened.error);
          return Refuse(NotLocked(wa));
        }
        r.cWidened = "N(" + std::to_string(nLen) + "," + std::to_string(nDec) + ")";
      }
    }
    if (shared) {
      for (const auto& [rec, v] : values) {
        wa.GoTo(rec);
        wa.FieldPut(pos, v);
      }
      wa.Commit();
      return r;
    }
    x::TDbfTable& t = *wa.Table();
    const x::TFieldDesc& desc = wa.FieldDescAt(pos);
    const uint32_t n = t.RecCount();
    uint32_t i = 0;
    std::size_t k = 0;
    wa.RewriteFrom([&](uint8_t* rec) {
      if (i >= n) return false;
      t.ReadRecord(++i, rec);
      for (; k < values.size() && values[k].first == i; ++k) {
        x::EncodeField(t.Header(), desc, rec, values[k].second, t.Memo(), t.Path());
      }
      return true;
    });
  } catch (const x::KvError& e) {
    return Failure(e);
  }
  return r;
}

}  // namespace kv::data::ops
