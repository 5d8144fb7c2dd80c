// The table operations: each works on a work area and answers a result; Alert hands a result to the alert
// seam (the operations show nothing themselves).
#include "data/ops/tableops.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/error_report.h"
#include "common/globals.h"
#include "common/lang.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/record_write.h"
#include "platform/xbase/strings.h"

namespace kv::data::ops {

namespace x = kv::xbase;
using kv::common::SETLANG;
using x::Value;

namespace {

// Builds a result that carries only the status and the subject; count and refused stay 0, deed
// stays Written and no error is set.
TOpResult Status(TOpStatus s, std::string subject = {}) {
  TOpResult r;
  r.status = s;
  r.subject = std::move(subject);
  return r;
}

// A Failed result that carries the runtime's error, so that Alert can say why the runtime refused.
TOpResult FromError(const x::KvError& e) {
  TOpResult r = Status(TOpStatus::Failed);
  r.error = e;
  return r;
}

// The rewrites need the table alone.
std::optional<TOpResult> NeedExclusive(x::TWorkArea& wa) {
  // The in-use check comes first, so an unused area answers NoTable rather than NotExclusive; the
  // file name goes in the subject so the message can name the table.
  if (!wa.Used()) return Status(TOpStatus::NoTable);
  if (wa.Shared()) return Status(TOpStatus::NotExclusive, wa.FileName());
  return std::nullopt;
}

// `order` lists old record numbers in the order the new file gets them, and a 0 stands for a blank
// record (InsertBlank uses it that way). Commit runs first so that buffered edits are in the file
// the rewrite reads. On success, count is the length of `order`, which is the number of records in
// the new file: 0 for Zap.
TOpResult Rewrite(x::TWorkArea& wa, const std::vector<uint32_t>& order) {
  try {
    wa.Commit();
    wa.Rewrite(order);
  } catch (const x::KvError& e) {
    return FromError(e);
  }
  TOpResult r;
  r.count = static_cast<int64_t>(order.size());
  return r;
}

// Keys of the physical sort compared as the values they are; text of /C upper-cased first.
bool KeyLess(const Value& a, const Value& b) {
  // The type tests run in this order (text, then date, then logical, then number), and the first
  // that matches either side decides how both keys are compared; text compares as std::string,
  // byte by byte.
  if (a.IsText() || b.IsText()) return a.Str() < b.Str();
  if (a.IsDate() || b.IsDate()) return a.Julian() < b.Julian();
  // False sorts before true; two equal logicals are not less either way, which stable_sort needs
  // to keep their order.
  if (a.IsLogical() || b.IsLogical()) return !a.Bool() && b.Bool();
  return a.Num() < b.Num();
}

}  // namespace

// Example: with 5 records and after = 2, order is {1, 2, 0, 3, 4, 5}, so the blank becomes record
// 3 and is made current. A negative `after` clamps to 0 (the blank goes first), and one past
// LastRec clamps to the last record (the blank goes at the end).
TOpResult InsertBlank(x::TWorkArea& wa, int64_t after) {
  KV_TRACE("INSERTBLANK");
  if (auto refused = NeedExclusive(wa)) return *refused;
  const auto last = static_cast<uint32_t>(wa.LastRec());
  const auto at = static_cast<uint32_t>(std::clamp<int64_t>(after, 0, last));
  std::vector<uint32_t> order;
  // One more slot than records, for the 0 that stands for the blank.
  order.reserve(last + 1u);
  for (uint32_t r = 1; r <= at; ++r) order.push_back(r);
  order.push_back(0);
  for (uint32_t r = at + 1; r <= last; ++r) order.push_back(r);
  TOpResult r = Rewrite(wa, order);
  // The new record is made current only after a successful rewrite; a failure leaves the pointer
  // where the rewrite left it.
  if (r.Ok()) wa.GoTo(at + 1);
  return r;
}

TOpResult Zap(x::TWorkArea& wa) {
  KV_TRACE("ZAP");
  if (auto refused = NeedExclusive(wa)) return *refused;
  // An empty order keeps no record, so the rewritten file is empty and count is 0.
  return Rewrite(wa, {});
}

TOpResult Sort(x::TWorkArea& wa, const std::string& cField, int nMode) {
  KV_TRACE("SORT");
  if (auto refused = NeedExclusive(wa)) return *refused;
  const int pos = wa.FieldPos(cField);
  // FieldPos answers 0 for an unknown name; memo fields are refused as keys. The subject is the
  // field name as the caller typed it.
  if (!pos || wa.FieldInfoAt(pos).type == 'M') return Status(TOpStatus::BadField, cField);
  std::vector<std::pair<Value, uint32_t>> keys;
  try {
    // Focus 0 is set before the walk, and again after the rewrite, so the table is left in natural
    // order as the header promises.
    x::OrdSetFocus(wa, 0);
    const auto last = static_cast<uint32_t>(wa.LastRec());
    keys.reserve(last);
    for (uint32_t r = 1; r <= last; ++r) {
      wa.GoTo(r);
      Value v = wa.FieldGet(pos);
      // Only the copy in `keys` is upper-cased for mode 3; the stored values are untouched. Any
      // mode other than 2 sorts ascending, and only 3 folds case.
      if (nMode == 3 && v.IsText()) v = Value::Char(x::UPPER(v.Str()));
      keys.emplace_back(std::move(v), r);
    }
  } catch (const x::KvError& e) {
    return FromError(e);
  }
  // Descending swaps the arguments instead of negating the test, so equal keys keep their record
  // order in both directions. Example: keys A(1), B(2), A(3) in mode 2 give the order 2, 1, 3.
  std::stable_sort(keys.begin(), keys.end(), [nMode](const auto& p, const auto& q) {
    return nMode == 2 ? KeyLess(q.first, p.first) : KeyLess(p.first, q.first);
  });
  std::vector<uint32_t> order;
  order.reserve(keys.size());
  for (const auto& k : keys) order.push_back(k.second);
  TOpResult r = Rewrite(wa, order);
  if (r.Ok()) {
    x::OrdSetFocus(wa, 0);
    wa.GoTop();
  }
  return r;
}

TOpResult Append(x::TWorkArea& wa) {
  KV_TRACE("APPEND");
  // Appending does not need exclusive use.
  if (!wa.Used()) return Status(TOpStatus::NoTable);
  TOpResult r;
  // Read before the append: this is the record count before the new record. Example: 10 records
  // give a count of 10.
  r.count = wa.LastRec();
  try {
    // A false answer means a lock kept the new record out (AppendFailed); an exception is a
    // runtime failure.
    if (!wa.AppendBlank()) return Status(TOpStatus::AppendFailed);
  } catch (const x::KvError& e) {
    return FromError(e);
  }
  return r;
}

// Maps the locked write's outcome to a result: Written gives count 1, Locked and AtEof become
// their statuses, and Failed leaves the switch to answer the carried error.
TOpResult WriteRecord(x::TWorkArea& wa, const std::function<void()>& put, bool lockHeld) {
  KV_TRACE("WRITERECORD");
  if (!wa.Used()) return Status(TOpStatus::NoTable);
  const x::TLockedWrite w = x::WriteLocked(wa, put, lockHeld);
  switch (w.outcome) {
    case x::TWriteOutcome::Written: {
      TOpResult r;
      r.count = 1;
      return r;
    }
    case x::TWriteOutcome::Locked: return Status(TOpStatus::Locked);
    case x::TWriteOutcome::AtEof: return Status(TOpStatus::AtEof);
    case x::TWriteOutcome::Failed: break;
  }
  return FromError(*w.error);
}

TOpResult WriteField(x::TWorkArea& wa, int nField, const Value& uValue, bool lockHeld) {
  KV_TRACE("WRITEFIELD");
  if (!wa.Used()) return Status(TOpStatus::NoTable);
  // Field numbers are 1-based; the number, as text, becomes the subject of the BadField message.
  if (nField < 1 || nField > wa.FieldCount()) return Status(TOpStatus::BadField, std::to_string(nField));
  // The lambda captures by reference; WriteRecord runs it within this call, while nField and
  // uValue are still alive.
  return WriteRecord(wa, [&] { wa.FieldPut(nField, uValue); }, lockHeld);
}

void PutBlankNumber(x::TWorkArea& wa, int nField) {
  const x::TFieldDesc& d = wa.FieldDescAt(nField);
  // A field with a null bit gets NIL. N and F fields get empty stored text, which is their blank
  // form. Any other number type gets 0.
  if (d.nullBit >= 0) wa.FieldPut(nField, Value::Nil());
  else if (d.type == 'N' || d.type == 'F') wa.FieldPutStored(nField, {});
  else wa.FieldPut(nField, Value::Int(0));  // a binary number has no blank form
}

// FieldBlank is tested first so that a blank number comes back as NIL rather than the 0 FieldGet
// would give; PutKeptValue turns that NIL back into a blank.
Value KeptValue(x::TWorkArea& wa, int nField) { return wa.FieldBlank(nField) ? Value::Nil() : wa.FieldGet(nField); }

void PutKeptValue(x::TWorkArea& wa, int nField, const Value& uValue) {
  // Only a NIL bound for an 'N' field goes through PutBlankNumber; any other value, a NIL for
  // another type included, goes to FieldPut unchanged.
  if (uValue.IsNil() && wa.FieldInfoAt(nField).type == 'N') PutBlankNumber(wa, nField);
  else wa.FieldPut(nField, uValue);
}

TOpResult DeleteRecords(x::TWorkArea& wa, std::vector<long long> recs) {
  KV_TRACE("DELETERECORDS");
  if (!wa.Used()) return Status(TOpStatus::NoTable);
  // Sorting and dropping duplicates makes each number count once and lets binary_search work
  // below. Example: {5, 2, 5} becomes {2, 5}.
  std::sort(recs.begin(), recs.end());
  recs.erase(std::unique(recs.begin(), recs.end()), recs.end());
  TOpResult r;
  r.deed = TOpDeed::Deleted;
  try {
    if (!wa.Shared()) {
      // Alone on the table: the records go in one rewrite with the pack.
      wa.Commit();
      std::vector<uint32_t> kept;
      // Records already marked deleted are neither counted nor kept, so they go too, and numbers
      // outside 1..LastRec never match. Example: 5 records, record 3 already deleted, recs {2, 3}
      // gives count 1 and kept {1, 4, 5}.
      for (long long n = 1; n <= wa.LastRec(); ++n) {
        wa.GoTo(n);
        const bool chosen = std::binary_search(recs.begin(), recs.end(), n);
        if (chosen && !wa.Deleted()) ++r.count;
        if (!chosen && !wa.Deleted()) kept.push_back(static_cast<uint32_t>(n));
      }
      // The rewrite takes the unchosen, undeleted records in their old order.
      wa.Rewrite(kept);
      // packed tells the message that the records left the file rather than only being marked.
      r.packed = true;
      wa.GoTop();
      return r;
    }
    // Shared: each record marked under its own lock; one another user holds stays as it is and is counted.
    for (long long n : recs) {
      // Numbers outside the table are skipped silently. A record already deleted, or one the area
      // answers as EOF for, is not counted.
      if (n < 1 || n > wa.LastRec()) continue;
      wa.GoTo(n);
      if (wa.Eof() || wa.Deleted()) continue;
      const x::TLockedWrite w = x::WriteLocked(wa, [&] { wa.Delete(); });
      // A record another user holds adds to refused, and the loop goes on; an error stops the
      // loop, and the counts so far travel with the Failed result so the caller can tell how many
      // were marked.
      if (w.outcome == x::TWriteOutcome::Locked) ++r.refused;
      else if (w.outcome == x::TWriteOutcome::Written) ++r.count;
      else if (w.error) {
        TOpResult failed = FromError(*w.error);
        failed.count = r.count, failed.refused = r.refused, failed.deed = r.deed;
        return failed;
      }
    }
    // Both paths leave the first record current.
    wa.GoTop();
  } catch (const x::KvError& e) {
    TOpResult failed = FromError(e);
    failed.count = r.count, failed.refused = r.refused, failed.deed = r.deed;
    return failed;
  }
  return r;
}

// count is the fall in LastRec across the pack; Commit first so pending edits are part of what is
// packed.
TOpResult Pack(x::TWorkArea& wa) {
  KV_TRACE("PACK");
  if (auto refused = NeedExclusive(wa)) return *refused;
  TOpResult r;
  r.deed = TOpDeed::Deleted;
  try {
    wa.Commit();
    const int64_t before = wa.LastRec();
    wa.Pack();
    r.count = before - wa.LastRec();
    r.packed = true;
  } catch (const x::KvError& e) {
    return FromError(e);
  }
  return r;
}

TOpResult WriteRows(x::TWorkArea& wa, const std::vector<std::vector<Value>>& rows, bool lInsert) {
  KV_TRACE("WRITEROWS");
  if (!wa.Used()) return Status(TOpStatus::NoTable);
  // Exclusive use is checked once up front; each InsertBlank below checks it again.
  if (lInsert) {
    if (auto refused = NeedExclusive(wa)) return *refused;
  }
  TOpResult r;
  // stop copies the counts reached so far into a result that ends the loop early; its deed is the
  // one `why` carries.
  const auto stop = [&r](TOpResult why) {
    why.count = r.count, why.refused = r.refused;
    return why;
  };
  try {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (lInsert) {
        // The blank goes after the current record, or after the last one at EOF, and InsertBlank
        // makes it current, so the rows land one after another. Example: current record 4 and
        // three rows fill new records 5, 6 and 7.
        const TOpResult ins = InsertBlank(wa, wa.Eof() ? wa.LastRec() : wa.RecNo());
        if (!ins.Ok()) return stop(ins);
      } else if (i > 0 || wa.Eof()) {
        if (i > 0) wa.Skip(1);
        if (wa.Eof() && !wa.AppendBlank()) {
          // Another user's lock keeps the new record out: the rows left are not written.
          r.refused += static_cast<int64_t>(rows.size() - i);
          break;
        }
      }
      const auto& row = rows[i];
      const x::TLockedWrite w = x::WriteLocked(wa, [&] {
        // Fields past the row's length, or past the table's field count, are left as they were;
        // values go through PutKeptValue so that a NIL number is stored as a blank.
        for (int f = 1; f <= wa.FieldCount() && f <= static_cast<int>(row.size()); ++f)
          PutKeptValue(wa, f, row[static_cast<std::size_t>(f - 1)]);
      }, wa.Shared() && wa.IsLocked(static_cast<uint32_t>(wa.RecNo())));
      if (w.outcome == x::TWriteOutcome::Locked) ++r.refused;
      else if (w.outcome == x::TWriteOutcome::Written) ++r.count;
      else if (w.error) return stop(FromError(*w.error));
    }
  } catch (const x::KvError& e) {
    return stop(FromError(e));
  }
  return r;
}

// The expression is evaluated once, on the current record; a compile error and a runtime error
// both answer false, and so does a value that is not logical.
bool IsCondition(x::TWorkArea& wa, const std::string& cCond) {
  try {
    x::TExpr e = wa.Compile(cCond);
    return e.Eval().IsLogical();
  } catch (const x::KvError&) {
    return false;
  }
}

TOpResult Filter(x::TWorkArea& wa, const std::string& cCondIn) {
  KV_TRACE("FILTER");
  if (!wa.Used()) return Status(TOpStatus::NoTable);
  // Trimmed first, so a condition of only blanks clears the filter and answers Done with count 0.
  const std::string cCond = x::ALLTRIM(cCondIn);
  if (cCond.empty()) {
    wa.SetFilter("");
    return {};
  }
  if (!IsCondition(wa, cCond)) return Status(TOpStatus::BadExpression, cCond);
  const int64_t rec = wa.RecNo();
  int64_t count = 0;
  try {
    // ".t." in any case sets an empty filter, which clears it, but the records are still counted.
    wa.SetFilter(x::LOWER(cCond) == ".t." ? std::string() : cCond);
    // Counts by walking the records the filter lets through, then goes back to the first of them.
    for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) ++count;
    wa.GoTop();
  } catch (const x::KvError& e) {
    // On a runtime error the area is left with no filter and with the record it had before.
    wa.SetFilter("");
    wa.GoTo(rec);
    return FromError(e);
  }
  if (count == 0) {
    // With no record passing, the filter is cleared; it is not set back to any filter that was in
    // force before.
    wa.SetFilter("");
    wa.GoTo(rec);
    return Status(TOpStatus::NotFound, cCond);
  }
  TOpResult r;
  r.count = count;
  r.subject = cCond;
  return r;
}

TOpResult Locate(x::TWorkArea& wa, const std::string& cCond) {
  KV_TRACE("LOCATE");
  if (!wa.Used()) return Status(TOpStatus::NoTable);
  if (!IsCondition(wa, cCond)) return Status(TOpStatus::BadExpression, cCond);
  const int64_t rec = wa.RecNo();
  try {
    x::TExpr e = wa.Compile(cCond);
    // When the current record already meets the condition, the search starts one further on, so
    // repeated calls step through the matches. Example: matches at 3 and 7, current 3, finds 7.
    if (!wa.Eof() && e.Eval().Bool()) wa.Skip(1);
    for (; !wa.Eof(); wa.Skip(1))
      if (e.Eval().Bool()) {
        TOpResult r;
        r.count = 1;
        r.subject = cCond;
        return r;
      }
  } catch (const x::KvError& err) {
    wa.GoTo(rec);
    return FromError(err);
  }
  wa.GoTo(rec);
  return Status(TOpStatus::NotFound, cCond);
}

TOpResult Reopen(x::TWorkAreas& areas, const std::string& cAlias, const std::string& cFile, bool lExclusive,
                 const std::string& cDriver, const std::string& cIdxFile) {
  KV_TRACE("REOPEN");
  std::string filter;
  int64_t rec = 1;
  // AreaOf answers 0 when the alias is not open; a free area is then taken, and the defaults
  // (record 1, no filter) apply.
  int n = areas.AreaOf(cAlias);
  if (n) {
    if (x::TWorkArea* wa = areas.Area(n); wa && wa->Used()) {
      // The filter text and the record are taken from the open area before it closes, so they can
      // be put back after the open.
      filter = wa->FilterText();
      rec = wa->RecNo();
      try {
        wa->Commit();
      } catch (const x::KvError&) {
        // The close below writes what it can; the reopen shows the table as it is on disk.
      }
    }
    areas.CloseArea(n);
  } else {
    n = areas.FreeArea();
  }
  const int old = areas.Selected();
  areas.Select(n);
  try {
    // The shared flag is the opposite of lExclusive.
    areas.Use(cFile, cAlias, false, !lExclusive, false, cDriver);
    // A refusal that comes back through NetErr without an exception: the area is closed, the
    // earlier selection is restored, and an error with the sharing-violation code is built so the
    // answer matches the thrown case below.
    if (areas.NetErr()) {
      areas.CloseArea(n);
      areas.Select(old);
      TOpResult r = Status(TOpStatus::NotExclusive, cFile);
      x::KvError e(x::EG_OPEN, 0, "the table is in use", "open", "DBFCDX");
      e.osCode = x::kOsSharingViolation;
      r.error = e;
      return r;
    }
  } catch (const x::KvError& e) {
    areas.Select(old);
    TOpResult r = FromError(e);
    // Only a sharing violation becomes NotExclusive; any other runtime error stays Failed.
    if (e.osCode == x::kOsSharingViolation) r.status = TOpStatus::NotExclusive;
    r.subject = cFile;
    return r;
  }
  // On success the reopened area stays selected; `old` is selected again only on the refusal
  // paths.
  x::TWorkArea* wa = areas.Area(n);
  TOpResult r;
  try {
    // The index list is added before the filter; if either throws, the table stays open and the
    // answer is Failed.
    if (!cIdxFile.empty()) x::OrdListAdd(*wa, cIdxFile);
    if (!filter.empty()) wa->SetFilter(filter);
  } catch (const x::KvError& e) {
    // The table is open; what could not be restored is told.
    r = FromError(e);
  }
  // The record is restored; if it lies past the end (the table shrank on disk), the first record
  // is taken instead.
  wa->GoTo(rec);
  if (wa->Eof()) wa->GoTop();
  return r;
}

std::string LOCKEDTEXT(int64_t nRecords, TOpDeed deed) {
  // A count of 0 or less gives the short message, without a count or a verb.
  if (nRecords <= 0) return SETLANG("자료 잠금 오류", "Record lock error");
  const std::string n = std::to_string(nRecords);
  const bool deleting = deed == TOpDeed::Deleted;
  // The English sentence is built directly; the other is put together with CP949TEXT around the
  // count.
  if (kv::common::NOW_LANG == kv::common::kLangEnglish)
    return n + " record(s) locked by another user were not " + (deleting ? "deleted." : "written.");
  return kv::common::CP949TEXT("다른 사용자가 잠근 자료 ") + n +
         kv::common::CP949TEXT(deleting ? "개는 삭제하지 못했습니다." : "개는 쓰지 못했습니다.");
}

std::string INUSETEXT(const std::string& cFile, const std::string& cWhatStays) {
  // Lines are joined with CR LF; the cWhatStays line is left out when it is empty.
  std::string text = cFile + SETLANG(" 단독으로 열 수 없습니다.", " can not open exclusively") + "\r\n" +
                     SETLANG("다른 창이나 다른 사용자가 이 테이블을 열고 있습니다.", "Another window or another user has the table open.");
  if (!cWhatStays.empty()) text += "\r\n" + cWhatStays;
  return text + "\r\n" + SETLANG("그 창을 닫은 뒤에 다시 하십시오.", "Try again when it has been closed there.");
}

namespace {
TAlertFn& AlertFn() {
  // A function-local static, so the seam exists on first use and starts empty.
  static TAlertFn fn;
  return fn;
}
}  // namespace

// Answers the previous function, so a caller that installs its own can put the old one back.
TAlertFn SETALERTSEAM(TAlertFn fn) { return std::exchange(AlertFn(), std::move(fn)); }

void Alert(const TOpResult& r) {
  // With no function installed, the result is dropped.
  if (AlertFn()) AlertFn()(r);
}

}  // namespace kv::data::ops
