// The in-memory record set, its synchronisation with a server table, and the cursor's Sync and ShowMeter.
#include "data/record_set.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>
#include <set>

#include <unistd.h>

#include "controls/kvimage.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/error.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/valuefuncs.h"

namespace kv::data {

namespace x = kv::xbase;

namespace {

// The runtime's ordering of two values of one type (texts byte by byte, as the runtime compares them).
bool Less(const x::Value& a, const x::Value& b) {
  // Values of different types order by their type letters, so each type forms one block, and any
  // unlisted type counts as never less. Logicals put false before true; two equal values give
  // false both ways, as std::stable_sort needs.
  if (a.Type() != b.Type()) return a.TypeLetter() < b.TypeLetter();
  switch (a.Type()) {
    case x::VType::Num: return a.Num() < b.Num();
    case x::VType::Date: return a.Julian() < b.Julian();
    case x::VType::Logic: return !a.Bool() && b.Bool();
    case x::VType::Char:
    case x::VType::Memo: return a.Str() < b.Str();
    default: return false;
  }
}

// Equality with exact comparison off: a text equals another that begins with it.
bool SoftEqual(const x::Value& a, const x::Value& b) {
  // Only the start of a is compared: "SMITH  " soft-equals "SMI", but "SMI" does not equal
  // "SMITH", and an empty b matches every text.
  if (a.IsText() && b.IsText()) return a.Str().compare(0, b.Str().size(), b.Str()) == 0;
  return a.SameAs(b);
}

// The blank counterpart of a value, shaped like it: a number keeps its width and decimals, a text
// or memo becomes blanks of its length, and an array is blanked element by element. Nil and code
// blocks come back as they are.
x::Value EmptyOf(const x::Value& v) {
  switch (v.Type()) {
    case x::VType::Num: return x::Value::NumShaped(0.0, v.IntWidth(), v.Dec());
    case x::VType::Date: return x::Value::Date(0);
    case x::VType::Logic: return x::Value::Logical(false);
    case x::VType::Char: return x::Value::Char(std::string(v.Str().size(), ' '));
    case x::VType::Memo: return x::Value::Memo(std::string(v.Str().size(), ' '));
    case x::VType::Array: {
      x::ValueArray a;
      for (const auto& e : v.Items()) a.push_back(EmptyOf(e));
      return x::Value::Array(std::move(a));
    }
    case x::VType::Object:
      // A nested record set blanks to a new set with its fields and no rows, so the blank row does
      // not share the original set.
      if (auto s = NestedRecordSet(v)) return x::Value::Obj(s->CopyWithoutRows());
      return v;
    case x::VType::Nil:
    case x::VType::Block: return v;
  }
  return v;
}

// A copy of a default that is an array or a record set, so that no two rows share one; other values as
// they are.
x::Value CopyOf(const x::Value& v) {
  // A new array of the same items, and a new record set copied from the default, so each row can
  // change its own.
  if (v.IsArray()) return x::Value::Array(v.Items());
  if (auto s = NestedRecordSet(v)) return x::Value::Obj(std::make_shared<TArray>(*s));
  return v;
}

// The random part of KV_SYNC keys: seeded from the system's entropy and the process, and seeded again in a
// process forked from one that had made keys, so that two programs never walk the same sequence.
int SyncRandom() {
  // One generator per process: nSeededFor starts at 0, which getpid never returns, so the first
  // call seeds it, and so does the first call in a forked child.
  static std::mt19937 gen;
  static pid_t nSeededFor = 0;
  if (nSeededFor != ::getpid()) {
    nSeededFor = ::getpid();
    std::seed_seq seq{std::random_device{}(), std::random_device{}(), static_cast<unsigned>(nSeededFor),
                      static_cast<unsigned>(std::time(nullptr))};
    gen.seed(seq);
  }
  // At most five digits, which is what Gen_Kv_Sync pads to.
  return std::uniform_int_distribution<int>(0, 99998)(gen);
}

}  // namespace

// --- fields and buffer -------------------------------------------------------------------------------------

void TArray::AddField(const std::string& cName, const x::Value& xValue, const x::Value& xDefault) {
  // The name is trimmed and upper-cased, so FieldPos finds " name " as "NAME". Every existing row,
  // the buffer and the originals get xValue. The default is kept apart and is used only by
  // ValorVacio when blanks are made.
  aFields.push_back(x::UPPER(x::ALLTRIM(cName)));
  aDefault.push_back(xDefault);
  for (auto& r : aData) r.push_back(xValue);
  aBuffer.push_back(xValue);
  aOriData.push_back(xValue);
  aUpdated.push_back(false);
}

// A 1-based position, found by a linear search in which the first of two equal names wins; 0 when
// the name is unknown.
int TArray::FieldPos(const std::string& cName) const {
  const std::string n = x::UPPER(x::ALLTRIM(cName));
  for (size_t i = 0; i < aFields.size(); ++i)
    if (aFields[i] == n) return static_cast<int>(i) + 1;
  return 0;
}

std::string TArray::FieldName(int n) const {
  return n >= 1 && n <= FCount() ? aFields[static_cast<size_t>(n - 1)] : std::string();
}

x::Value TArray::FieldGet(int n) const {
  // Reads the buffer, which is the current row as Load left it plus any edits, not aData.
  return n >= 1 && n <= static_cast<int>(aBuffer.size()) ? aBuffer[static_cast<size_t>(n - 1)] : x::Value();
}

void TArray::FieldPut(int n, const x::Value& v) {
  if (n < 1 || n > static_cast<int>(aBuffer.size())) return;
  aBuffer[static_cast<size_t>(n - 1)] = v;
  // The flags may be shorter than the buffer, so they are lengthened first to give the index a
  // slot.
  if (aUpdated.size() < aBuffer.size()) aUpdated.resize(aBuffer.size(), false);
  aUpdated[static_cast<size_t>(n - 1)] = true;
  // A field of the record set's own (beyond the server's columns) stays in memory, as Save keeps it.
  if (lSync && oMySql && !oMySql->lDynamicConnect && n <= oMySql->FCount()) oMySql->FieldPut(n, v);
}

x::Value TArray::Get(const std::string& cName) const {
  const int n = FieldPos(cName);
  // An unknown name fails like a missing method on an object; Set reports it with a leading "_",
  // as an assignment.
  if (!n) throw x::KvError(x::EG_NOMETHOD, 0, "No exported method", x::UPPER(cName));
  return FieldGet(n);
}

void TArray::Set(const std::string& cName, const x::Value& v) {
  // Unlike FieldPut, the server cursor is not written here. An update still finds the change,
  // because GenUpdate compares the buffer with aOriData.
  const int n = FieldPos(cName);
  if (!n) throw x::KvError(x::EG_NOMETHOD, 0, "No exported method", "_" + x::UPPER(cName));
  aBuffer[static_cast<size_t>(n - 1)] = v;  // the changed flag is not touched
}

// A field's default, when it has one that is not nil, copied for this row; otherwise the blank
// form of the value v has now.
x::Value TArray::ValorVacio(const x::Value& v, int nField) const {
  if (nField >= 1 && nField <= static_cast<int>(aDefault.size()) && !aDefault[static_cast<size_t>(nField - 1)].IsNil())
    return CopyOf(aDefault[static_cast<size_t>(nField - 1)]);
  return EmptyOf(v);
}

void TArray::PadRow(TRow& r) const {
  // Only trailing cells are added, one blank per missing field, so a row that is already full is
  // left as it is.
  for (size_t i = r.size(); i < aBuffer.size(); ++i) r.push_back(ValorVacio(aBuffer[i], static_cast<int>(i) + 1));
}

// Keeps the record number within 1..RecCount, and at 1 when there are no rows: with 5 rows, 0
// becomes 1 and 9 becomes 5.
void TArray::ClampRecNo() { nRecNo = std::clamp<int64_t>(nRecNo, 1, std::max<int64_t>(RecCount(), 1)); }

void TArray::Load() {
  if (!aData.empty()) {
    ClampRecNo();
    // The padding is done on the stored row itself, so it stays after this load.
    TRow& r = aData[static_cast<size_t>(nRecNo - 1)];
    PadRow(r);
    aBuffer = r;
  } else {
    Blank();
  }
  // The snapshot that GenUpdate and GenWhere compare against, and the point from which changes are
  // counted.
  aOriData = aBuffer;
  aUpdated.assign(aBuffer.size(), false);
}

void TArray::Blank() {
  for (size_t i = 0; i < aBuffer.size(); ++i) aBuffer[i] = ValorVacio(aBuffer[i], static_cast<int>(i) + 1);
  aUpdated.assign(aBuffer.size(), false);
}

// --- navigation --------------------------------------------------------------------------------------------

int64_t TArray::Skip(int64_t n) {
  int64_t nMoved = 0;
  // With no filter, the move is clamped and may be shorter than asked. With 5 rows at row 4,
  // Skip(3) lands on row 5, returns 1 and does not set Eof.
  if (aData.empty() || n == 0) {
    nMoved = 0;
  } else if (bSetFilter) {
    nMoved = __Filtrando(n);
  } else {
    ClampRecNo();
    const int64_t nTarget = std::clamp<int64_t>(nRecNo + n, 1, RecCount());
    nMoved = nTarget - nRecNo;
    if (nMoved != 0) {
      nRecNo = nTarget;
      Load();
    }
  }
  // Eof or Bof is set only when nothing moved at all, so a partial move clears both.
  if (nMoved == 0 && n > 0) lEof = true, lBof = false;
  else if (nMoved == 0 && n < 0) lBof = true, lEof = false;
  else if (nMoved != 0) lBof = lEof = false;
  return nMoved;
}

int64_t TArray::__Filtrando(int64_t n) {
  // The filter is taken out during the walk so that the inner Skip(step) takes the plain branch
  // rather than coming back here.
  TFilter f = std::move(bSetFilter);
  bSetFilter = nullptr;
  const int64_t step = n > 0 ? 1 : -1;
  int64_t nPassed = 0, nLastGood = nRecNo;
  // Steps one row at a time and counts the rows that pass. With a filter passing rows 2 and 5,
  // Skip(1) from 2 tries 3 and 4 and stops at 5, returning 1. From 5 there is nowhere to go: the
  // walk returns to 5 with 0, and the caller sets Eof.
  while (nPassed < std::llabs(n)) {
    if (Skip(step) == 0) {
      // At an end, the walk goes back to the last row that passed, or to the row it started on if
      // none did.
      nRecNo = nLastGood;
      Load();
      break;
    }
    if (f(*this)) {
      ++nPassed;
      nLastGood = nRecNo;
    }
  }
  bSetFilter = std::move(f);
  return nPassed * step;
}

void TArray::GoTo(int64_t n) {
  // Record 0 is the phantom row just past the end. The buffer is blanked rather than loaded, and
  // Bof is set too only when there are no rows.
  if (n == 0) {
    nRecNo = RecCount() + 1;
    lEof = true;
    lBof = aData.empty();
    Blank();
    return;
  }
  // A number above the count lands on the last row and one below 1 lands on row 1; the filter is
  // not checked.
  n = std::min(n, RecCount());
  if (!aData.empty()) {
    nRecNo = std::max<int64_t>(n, 1);
    Load();
    lBof = lEof = false;
  } else {
    Blank();
  }
}

void TArray::GoTop() {
  GoTo(1);
  // When the first row fails the filter, Skip walks forward to the first row that passes. If none
  // passes, the walk returns to row 1, and the test below sends the cursor to the phantom row.
  if (bSetFilter && !aData.empty() && !bSetFilter(*this)) {
    Skip(1);
    // Nothing passes: the walk stayed on the first row, which fails the filter.
    if (!bSetFilter(*this)) GoTo(0);
  }
}

void TArray::GoBottom() {
  GoTo(RecCount());
  // Walks back to the last row that passes. If none passes, the cursor stays on the last row.
  if (bSetFilter && !aData.empty() && !bSetFilter(*this)) Skip(-1);
}

// --- rows --------------------------------------------------------------------------------------------------

bool TArray::Append(int64_t nPos) {
  // The new row holds each field's default or blank, shaped after the current buffer.
  TRow r(aBuffer.size());
  for (size_t i = 0; i < r.size(); ++i) r[i] = ValorVacio(aBuffer[i], static_cast<int>(i) + 1);
  // A position inserts before that row, clamped to the last row: with 3 rows, Append(2) makes the
  // new row number 2, and Append(9) also goes in before row 3. With no position the row goes at
  // the end.
  if (!aData.empty() && nPos >= 1) {
    nRecNo = std::min(RecCount(), nPos);
    aData.insert(aData.begin() + (nRecNo - 1), r);
  } else {
    aData.push_back(r);
    nRecNo = RecCount();
  }
  aBuffer = r;
  aOriData = aBuffer;
  aUpdated.assign(aBuffer.size(), false);
  lBof = lEof = false;
  return true;
}

bool TArray::Add(int64_t nPos) {
  // The caller's buffer values survive the blank append, and Save then writes them into the new
  // row.
  const TRow keep = aBuffer;
  Append(nPos);
  aBuffer = keep;
  return Save();
}

bool TArray::Save(bool lAppend, std::optional<bool> lOnlyArray, bool lShow) {
  // With no rows there is nothing to save into, so it answers false.
  if (aData.empty()) return false;
  const bool lOnly = lOnlyArray.value_or(lOnlySaveArray);
  ClampRecNo();
  const int ks = SyncField();
  // A new server row gets a fresh key. Only a local save, an unsynced set or a set with no key
  // field skips this.
  if (!lOnly && lSync && lAppend && ks) aBuffer[static_cast<size_t>(ks - 1)] = x::Value::Char(Gen_Kv_Sync());
  // The memory row takes the buffer before the server answers, so it holds the values even when
  // the server write fails.
  aData[static_cast<size_t>(nRecNo - 1)] = aBuffer;
  bool ok = true;
  if (!lOnly && lSync && oMySql) {
    // Only the server's columns are sent; fields of the record set's own stay in memory.
    for (size_t i = 0; i < aBuffer.size() && static_cast<int>(i) < oMySql->FCount(); ++i)
      oMySql->FieldPut(static_cast<int>(i) + 1, aBuffer[i]);
    if (lAppend) {
      ok = oMySql->Insert();
      // Another program made the same key: a fresh one, a few times over.
      for (int k = 0; !ok && ks && k < 5 && oMySql->LastErrno() == mysqlapi::ER_DUP_ENTRY; ++k) {
        aBuffer[static_cast<size_t>(ks - 1)] = x::Value::Char(Gen_Kv_Sync());
        aData[static_cast<size_t>(nRecNo - 1)] = aBuffer;
        oMySql->FieldPut(ks, aBuffer[static_cast<size_t>(ks - 1)]);
        oMySql->lError = false;
        ok = oMySql->Insert();
      }
    } else {
      const std::string s = GenQuery();
      // lShow puts the UPDATE text in a box before it is sent, and also when it is empty.
      if (lShow) kv::win::MessageBox(kv::win::HWND{}, s, "", kv::win::MB_OK);
      if (!s.empty()) ok = oMySql->CommandQuery(s);
      // A change that no condition can place on the server is not saved there: say so.
      else if (std::find(aUpdated.begin(), aUpdated.end(), true) != aUpdated.end() && GenWhere().empty()) ok = false;
      // GenUpdate may have turned a text into a logical in the buffer, so the row is stored again.
      aData[static_cast<size_t>(nRecNo - 1)] = aBuffer;
    }
  }
  // The originals move forward only on success, so a change the server refused still counts as a
  // change next time; the flags are cleared either way.
  if (ok) aOriData = aBuffer;
  aUpdated.assign(aBuffer.size(), false);
  return ok;
}

bool TArray::Insert() {
  const TRow keep = aBuffer;
  Append();
  aBuffer = keep;
  // Gives the server cursor this row's originals before the insert.
  if (!lOnlySaveArray) ReadyForSql();
  const bool ok = Save(true);
  // A refused insert takes the new row out of memory only, so memory and server hold the same
  // rows.
  if (!ok) Delete(0, true);
  return ok;
}

bool TArray::Update(bool lShow) {
  if (!lOnlySaveArray) ReadyForSql();
  return Save(false, std::nullopt, lShow);
}

bool TArray::Delete(int64_t nRow, bool lLocalOnly) {
  const bool lServer = lSync && !lLocalOnly && oMySql;
  const int ks = SyncField();
  std::string cKey;
  if (!aData.empty()) {
    // Row 0 means the current row; any other is clamped to the rows there are.
    nRow = std::clamp<int64_t>(nRow == 0 ? nRecNo : nRow, 1, RecCount());
    // The server row removed is the row removed from memory, whichever row is current.
    if (lServer) {
      // The deleted row is loaded first so that its key and originals are the ones sent to the
      // server.
      nRecNo = nRow;
      Load();
      ReadyForSql();
      if (ks) cKey = x::TRIM(aBuffer[static_cast<size_t>(ks - 1)].Str());
    }
    aData.erase(aData.begin() + (nRow - 1));
    // The next row moves into the deleted row's place. Deleting the last of 3 rows leaves the
    // cursor on row 2.
    if (nRow > RecCount()) nRow = std::max<int64_t>(RecCount(), 1);
    nRecNo = nRow;
  }
  bool ok = true;
  if (lServer) {
    // With no condition of the set's own, the row's key becomes the cursor's condition for this
    // delete and is cleared afterwards. Without a key, the cursor builds its own condition.
    if (cWhere.empty() && !cKey.empty()) oMySql->cWhere = " WHERE KV_SYNC = " + oMySql->Literal(x::Value::Char(cKey));
    ok = oMySql->Delete(oMySql->GenWhere(), true);
    if (!cKey.empty()) oMySql->cWhere.clear();
  }
  // Loads the row now current, or blanks the buffer when no rows are left.
  Load();
  return ok;
}

void TArray::Zap() {
  // The buffer keeps its shape, blanked.
  nRecNo = 0;
  aData.clear();
  Blank();
}

// --- search and order --------------------------------------------------------------------------------------

bool TArray::Seek(const x::Value& v, int nField, bool lSoft) {
  if (nField >= 1) {
    // The first row in row order that matches wins. A match that fails the filter does not stop
    // the search, and rows too short for the field are passed over.
    for (size_t r = 0; r < aData.size(); ++r) {
      const TRow& row = aData[r];
      if (static_cast<size_t>(nField) > row.size()) continue;
      const x::Value& c = row[static_cast<size_t>(nField - 1)];
      if (lSoft ? SoftEqual(c, v) : c.SameAs(v)) {
        GoTo(static_cast<int64_t>(r) + 1);
        if (!bSetFilter || bSetFilter(*this)) return true;
      }
    }
  }
  // A field below 1, or no match, leaves the cursor on the phantom row.
  GoTo(0);
  return false;
}

void TArray::Sort2(int nField, bool lAscending, int64_t nStart, int64_t nCount,
                   const std::function<bool(const x::Value&, const x::Value&)>& bOrder) {
  if (nField < 1 || aData.empty()) return;
  const size_t f = static_cast<size_t>(nField - 1);
  const x::Value before = f < aBuffer.size() ? aBuffer[f] : x::Value();
  // Sorts rows s..e, 1-based and inclusive. A start below 1 means row 1, and a count of 0 or less
  // runs to the end: with 10 rows, nStart 3 and nCount 4 sort rows 3 to 6. The sort is stable, and
  // descending swaps the operands.
  const int64_t s = std::clamp<int64_t>(nStart < 1 ? 1 : nStart, 1, RecCount());
  const int64_t e = nCount > 0 ? std::min(RecCount(), s + nCount - 1) : RecCount();
  auto cell = [f](const TRow& r) { return f < r.size() ? r[f] : x::Value(); };
  std::stable_sort(aData.begin() + (s - 1), aData.begin() + e, [&](const TRow& a, const TRow& b) {
    return lAscending ? bOrder(cell(a), cell(b)) : bOrder(cell(b), cell(a));
  });
  // The cursor follows the value rather than the row: it goes to the first row whose sort field
  // equals the old current value, which with repeated values may be another row. With no match, it
  // keeps its number.
  for (size_t r = 0; r < aData.size(); ++r)
    if (cell(aData[r]).SameAs(before)) {
      nRecNo = static_cast<int64_t>(r) + 1;
      break;
    }
  Load();
}

void TArray::Sort(int nField, bool lAscending, int64_t nStart, int64_t nCount) { Sort2(nField, lAscending, nStart, nCount, Less); }

void TArray::dbEval(const std::function<void(TArray&)>& bAction, const TFilter& bFor, const TFilter& bWhile,
                    int64_t nNext, int64_t nRecord, bool lRest) {
  // A record number evaluates only that record, if it passes both bFor and the set's filter.
  if (nRecord > 0) {
    GoTo(nRecord);
    if ((!bFor || bFor(*this)) && (!bSetFilter || bSetFilter(*this))) bAction(*this);
    return;
  }
  if (lRest) GoTop();
  // A count of 0 or less allows every row. bWhile stops the walk at its first false, and a Skip
  // that cannot move ends it.
  if (nNext <= 0) nNext = RecCount();
  for (int64_t n = 0; n < nNext && !Eof(); ++n) {
    if (bWhile && !bWhile(*this)) break;
    if ((!bFor || bFor(*this)) && (!bSetFilter || bSetFilter(*this))) bAction(*this);
    if (Skip(1) == 0) break;
  }
}

std::vector<x::Value> TArray::Field2array(const std::string& cField) {
  std::vector<x::Value> out;
  const int n = FieldPos(cField);
  // An unknown field gives an empty list.
  if (!n) return out;
  dbEval([&](TArray& a) { out.push_back(a.FieldGet(n)); });
  return out;
}

void TArray::SortFields(bool lDescending) {
  // Column order by name: fields B, A, C give the order 1, 0, 2, and every parallel vector is then
  // rearranged by that same order, so names, defaults, cells and flags stay aligned.
  std::vector<size_t> order(aFields.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return lDescending ? aFields[b] < aFields[a] : aFields[a] < aFields[b];
  });
  auto permute = [&](auto& v) {
    auto old = v;
    for (size_t i = 0; i < order.size() && order[i] < old.size(); ++i) v[i] = old[order[i]];
  };
  // Rows shorter than the fields (a nested record set lengthened by dbResize) first get their empty cells,
  // so that every value moves with its field.
  for (auto& r : aData) PadRow(r);
  // The originals and flags are lengthened to the buffer so they can be rearranged with it.
  aOriData.resize(aBuffer.size());
  aUpdated.resize(aBuffer.size(), false);
  permute(aFields);
  permute(aDefault);
  for (auto& r : aData) permute(r);
  permute(aBuffer);
  permute(aOriData);
  permute(aUpdated);
}

void TArray::dbSortField(int nField, bool lDescending) {
  if (nField < 1 || nField > FCount()) return;
  const size_t f = static_cast<size_t>(nField - 1);
  // Reorders the fields inside the record sets held in column nField, not the rows of this set.
  std::set<const TArray*> done;  // rows may share one record set: it is ordered once
  for (const TRow& r : aData)
    if (auto s = f < r.size() ? NestedRecordSet(r[f]) : nullptr; s && done.insert(s.get()).second)
      s->SortFields(lDescending);
}

void TArray::dbResize(int nField, int64_t nRecord) {
  // With no record given, the last row is the model.
  if (nRecord <= 0) nRecord = RecCount();
  if (nField >= 1 && nField <= FCount() && nRecord >= 1 && nRecord <= RecCount()) {
    const size_t f = static_cast<size_t>(nField - 1);
    const TRow& model = aData[static_cast<size_t>(nRecord - 1)];
    if (f < model.size() && model[f].IsArray()) {
      // Every array in the column takes the model's length: shorter ones are lengthened with
      // default values and longer ones are cut.
      const size_t len = model[f].Items().size();
      for (TRow& r : aData) {
        if (f >= r.size() || !r[f].IsArray()) continue;
        // A new array: xBase arrays are references, and another row or a default may hold the same one.
        x::ValueArray items = r[f].Items();
        items.resize(len);
        r[f] = x::Value::Array(std::move(items));
      }
    } else if (auto m = f < model.size() ? NestedRecordSet(model[f]) : nullptr) {
      for (TRow& r : aData) {
        auto s = f < r.size() ? NestedRecordSet(r[f]) : nullptr;
        if (!s || s == m) continue;
        // Each other nested set takes the model's fields and defaults. Its buffer and originals
        // gain blanks for the new fields, and its rows get their cells from PadRow when a row is
        // next loaded.
        s->aFields = m->aFields;
        s->aDefault = m->aDefault;
        const size_t nHad = s->aBuffer.size();
        for (size_t i = nHad; i < s->aFields.size(); ++i)
          s->aBuffer.push_back(s->ValorVacio(i < m->aBuffer.size() ? m->aBuffer[i] : x::Value(), static_cast<int>(i) + 1));
        s->aOriData.resize(nHad);
        s->aOriData.insert(s->aOriData.end(), s->aBuffer.begin() + static_cast<std::ptrdiff_t>(nHad), s->aBuffer.end());
        s->aUpdated.resize(s->aBuffer.size(), false);
      }
    }
  }
  // The cursor ends on the first row whatever happened above.
  GoTop();
}

std::shared_ptr<TArray> TArray::CopyWithoutRows() const {
  // The same fields, defaults and links, with no rows: the cursor sits at 1 with Bof and Eof set
  // and a blank buffer.
  auto c = std::make_shared<TArray>(*this);
  c->aData.clear();
  c->nRecNo = 1;
  c->lBof = c->lEof = true;
  c->Blank();
  c->aOriData = c->aBuffer;
  return c;
}

// --- output ------------------------------------------------------------------------------------------------

bool TArray::SaveAsDbf(const std::string& cFile) {
  // Needs the structure that KV_ADBCREATE records. The rows are walked from the top through Skip,
  // so the set's filter applies and the cursor is moved. Nil values stay blank in the table, and
  // fields beyond either field count are skipped.
  if (aStruct.empty()) return false;
  return KV_WRITENEWTABLE(cFile, aStruct, "", [&](x::TWorkArea& wa) {
    GoTop();
    while (!Eof()) {
      wa.AppendBlank();
      for (int n = 1; n <= FCount() && n <= wa.FieldCount(); ++n)
        if (!FieldGet(n).IsNil()) wa.FieldPut(n, FieldGet(n));
      if (Skip(1) == 0) break;
    }
  });
}

// --- server ------------------------------------------------------------------------------------------------

bool TArray::Query(const std::string& cSql, bool lMeter) {
  if (!lSync || !oMySql) return false;
  // The query fills this record set itself, and the cursor then goes to its first row.
  if (!oMySql->Query(cSql, std::nullopt, 1, this, lMeter)) return false;
  GoTo(1);
  Load();
  return true;
}

bool TArray::CommandQuery(const std::string& cSql, std::optional<int64_t> nLimit) {
  return oMySql && oMySql->CommandQuery(cSql, nLimit);
}

void TArray::Close() {
  if (lSync && oMySql && oMySql->lConnected) oMySql->Close();
}

void TArray::ReadyForSql() {
  // The cursor's originals become the current buffer.
  if (oMySql) oMySql->aOriDatas = aBuffer;
}

void TArray::GenUpdate() {
  // Marks, field by field, where the buffer differs from the loaded originals.
  aUpdated.assign(aBuffer.size(), false);
  for (size_t i = 0; i < aBuffer.size(); ++i) {
    x::Value& b = aBuffer[i];
    x::Value o = i < aOriData.size() ? aOriData[i] : x::Value();
    // A number against a non-number original: a nil original counts as unchanged, and a text
    // original is read as a number with the buffer's decimals. With an original of "12.50" and a
    // buffer of 12.5 with 2 decimals, the field is unchanged.
    if (b.IsNum() && !o.IsNum()) {
      if (o.IsNil()) continue;
      o = x::Value::Num(o.IsText() ? std::strtod(o.Str().c_str(), nullptr) : o.Num(), b.Dec());
    }
    // Against a logical original, a text in the buffer is itself turned into a logical: "y" or " Y
    // " gives true, anything else false.
    if (b.IsText() && o.IsLogical()) b = x::Value::Logical(x::UPPER(x::ALLTRIM(b.Str())) == "Y");
    const bool lTextNotEmpty = b.IsText() && !b.Empty();
    // A non-empty text where the original was empty is also marked, even when the two compare as
    // the same.
    aUpdated[i] = !b.SameAs(o) || (lTextNotEmpty && o.Empty());
  }
}

// Builds one UPDATE over the marked columns other than primary keys, for example setting NAME and
// then a WHERE on the row's key. It gives "" when a name is refused, nothing changed or no
// condition can be built, and Save then sends nothing.
std::string TArray::GenQuery() {
  auto t = KV_SQLNAME(cTable);
  if (!t || !oMySql) return {};
  std::string s = "UPDATE " + *t + " SET ";
  GenUpdate();
  bool lAny = false;
  for (size_t i = 0; i < aBuffer.size() && i < aStructSql.size(); ++i) {
    if (!aUpdated[i] || (aStructSql[i].nFlags & KV_PRI_KEY_FLAG)) continue;
    auto n = KV_SQLNAME(aStructSql[i].cName);
    if (!n) return {};
    s += *n + " = " + oMySql->Literal(aBuffer[i]) + ",";
    lAny = true;
  }
  if (!lAny) return {};
  // Drops the comma after the last assignment.
  s.pop_back();
  const std::string w = GenWhere();
  if (w.empty()) return {};
  return s + w;
}

std::string TArray::GenWhere() {
  // Picks a condition in order: the set's own condition, then the buffer's KV_SYNC key, then every
  // primary-key column matched against the originals, so a changed key still finds the old row; ""
  // when there is none.
  if (!cWhere.empty()) return " " + cWhere;
  const int ks = SyncField();
  if (ks && oMySql && static_cast<size_t>(ks) <= aBuffer.size()) {
    const std::string k = x::TRIM(aBuffer[static_cast<size_t>(ks - 1)].Str());
    if (!k.empty()) return " WHERE KV_SYNC = " + oMySql->Literal(x::Value::Char(k));
  }
  std::vector<std::string> aTerms;
  for (size_t i = 0; i < aStructSql.size() && i < aOriData.size(); ++i) {
    if (!(aStructSql[i].nFlags & KV_PRI_KEY_FLAG) || !oMySql) continue;
    auto n = KV_SQLNAME(aStructSql[i].cName);
    if (!n) return {};
    aTerms.push_back(*n + "=" + oMySql->Literal(aOriData[i]));
  }
  if (aTerms.empty()) return {};
  std::string out = " " + std::string(" WHERE ");
  // Terms are joined with AND.
  for (size_t i = 0; i < aTerms.size(); ++i) out += (i ? "  AND " : "") + aTerms[i];
  return out;
}

void TArray::GenField(const std::vector<TMySqlColumn>& aStructure) {
  // Only the names are rebuilt; defaults, buffer and rows are left for the caller to set to the
  // same width.
  aFields.clear();
  for (const auto& c : aStructure) aFields.push_back(x::UPPER(x::ALLTRIM(c.cName)));
}

std::string TArray::Gen_Kv_Sync() {
  // The server's time when it reads as 19 characters, otherwise local time in that same form. Five
  // zero-padded digits follow (42 becomes "00042"), 24 characters in all, which fits the CHAR(24)
  // column that Sync adds.
  std::string cNow = oMySql ? oMySql->NowInfo() : std::string();
  if (cNow.size() != 19) {
    char b[32];
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
    cNow = b;
  }
  std::string r = std::to_string(SyncRandom());
  return cNow + std::string(5 - r.size(), '0') + r;
}

std::shared_ptr<TArray> NestedRecordSet(const x::Value& v) { return v.ObjectAs<TArray>(); }

// --- making record sets ------------------------------------------------------------------------------------

std::shared_ptr<TArray> KV_ADBCREATE(const std::vector<x::TFieldSpec>& aStructure) {
  // Each field starts as nil in the buffer, with a default by type. 'N' keeps its length and
  // decimals, and other types have no default, so their blank stays nil. Load on the empty set
  // then fills the buffer from these defaults.
  auto o = std::make_shared<TArray>();
  for (const auto& f : aStructure) {
    x::Value d;
    switch (f.type) {
      case 'N': d = x::Value::FieldNum(0.0, f.len, f.dec); break;
      case 'D': d = x::Value::Date(0); break;
      case 'L': d = x::Value::Logical(false); break;
      case 'M': d = x::Value::Memo(""); break;
      case 'C': d = x::Value::Char(""); break;
      default: break;
    }
    o->AddField(x::ALLTRIM(f.name), x::Value(), d);
  }
  o->aStruct = aStructure;
  o->Load();
  return o;
}

std::shared_ptr<TArray> KV_MYSQL2ADB(TKvMySQL& c, const std::vector<x::TFieldSpec>& aExtra,
                                     const std::function<void(int64_t, int64_t)>& bProgress) {
  std::vector<x::TFieldSpec> aSt = c.aDBFStruct;
  aSt.insert(aSt.end(), aExtra.begin(), aExtra.end());
  const int64_t nKeep = c.RecNo(), nCount = c.RecCount();
  std::vector<TArray::TRow> aRows;
  aRows.reserve(static_cast<size_t>(nCount));
  c.GoTop();
  // Copies each cursor row, widened to the structure plus the extra fields. Progress is reported
  // after each row, and the loop stops at the count before a Skip could pass the last row. The
  // cursor is put back on its record afterwards.
  for (int64_t n = 0; n < nCount && !c.Eof();) {
    TArray::TRow r = c.aDatas;
    r.resize(aSt.size());
    aRows.push_back(std::move(r));
    ++n;
    if (bProgress) bProgress(nCount, n);
    if (n >= nCount) break;
    c.Skip(1);
  }
  auto o = KV_ADBCREATE(aSt);
  o->aData = std::move(aRows);
  c.Goto(nKeep);
  o->GoTop();
  return o;
}

void KV_FILLRECORDSET(TKvMySQL& c, TArray& o, bool lMeter) {
  std::function<void(int64_t, int64_t)> bProgress;
  if (lMeter) bProgress = [&c](int64_t t, int64_t d) { c.ShowMeter(t, d); };
  auto tmp = KV_MYSQL2ADB(c, {}, bProgress);
  o.aData = std::move(tmp->aData);
  // The cursor's blank row becomes the set's defaults and buffer; the set's record number is left
  // as it was.
  c.Blank();
  o.aDefault = c.aDatas;
  o.aBuffer = c.aDatas;
  o.aStructSql = c.aStruct;
  o.GenField(c.aStruct);
  c.GoTop();
}

std::shared_ptr<TArray> TKvMySQL::Sync(bool lMeter, std::shared_ptr<TArray>* oRecordSet, bool lDynamic) {
  lSync = true;
  std::function<void(int64_t, int64_t)> bProgress;
  // A meter only when asked, allowed by the cursor and for at least 20 rows.
  if (lMeter && lShowMeter && nRecCount >= 20) bProgress = [this](int64_t t, int64_t d) { ShowMeter(t, d); };
  // A table without a KV_SYNC column is given one as a unique key and reread before its rows are
  // copied.
  if (!FieldPos("KV_SYNC")) {
    if (auto t = KV_SQLNAME(cTable)) CommandQuery("ALTER TABLE " + *t + " ADD KV_SYNC CHAR(24) unique key");
    Refresh();
  }
  lDynamicConnect = lDynamic;
  auto o = KV_MYSQL2ADB(*this, {}, bProgress);
  o->lSync = true;
  // The set links back to this cursor, which must be owned by a shared_ptr. With lDynamic the
  // cursor is closed afterwards, and FieldPut then no longer writes through.
  o->oMySql = shared_from_this();
  o->KvAddObject();
  Blank();
  o->aDefault = aDatas;
  o->aStructSql = aStruct;
  o->cTable = cTable;
  GoTop();
  o->GoTop();
  if (oRecordSet) *oRecordSet = o;
  if (lDynamic) Close();
  return o;
}

void TKvMySQL::ShowMeter(int64_t nTotal, int64_t nDone) {
  // A total of 0 shows nothing. Reaching the total closes the meter, and the next call makes a new
  // one.
  if (nTotal == 0) return;
  if (nDone == nTotal) {
    if (oMeter) oMeter->End();
    oMeter.reset();
    return;
  }
  if (!oMeter) {
    kv::controls::TKvMeta::Args a;
    a.cTitle = "Wait... ";
    a.cText = "Data Synchronizing....";
    a.nTotal = static_cast<int>(nTotal);
    oMeter = kv::controls::TKvMeta::New(a);
  }
  // The step is round(total) / 10, truncated, and at least 1: a total of 250 updates at 25, 50 and
  // so on, about ten times, while a total of 7 updates on every row.
  const int64_t nStep = std::max<int64_t>(1, static_cast<int64_t>(std::round(static_cast<double>(nTotal) / 10.0 * 10.0) / 10.0));
  if (oMeter && nDone % nStep == 0) oMeter->SetData(static_cast<int>(nDone));
}

}  // namespace kv::data
