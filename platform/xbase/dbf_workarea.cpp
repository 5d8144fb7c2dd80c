// Work areas and the set of numbered areas: navigation, record buffer, locks, filters and LOCATE.
#include "platform/xbase/dbf_workarea.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/sys/cp949.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/dbf_funcs.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr_scan.h"
#include "platform/xbase/settings.h"

namespace kv::xbase {

namespace {
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
// The process's settings, read at every step of a scan (their place never changes).
const RuntimeSettings& StepSettings() {
  static const RuntimeSettings& s = Settings();
  return s;
}
[[noreturn]] void NoTable(const char* op) {
  KvError e(EG_NOTABLE, 2001, "Work area not in use", op, kDbfSubsystem);
  throw e;
}
}  // namespace

bool IsCdxFamily(const std::string& driver) {
  std::string u = kv::sys::UpperLatin(driver);
  return u == "DBFCDX" || u == "COMIX" || u == "SIXCDX";
}

MemoKind MemoKindOfDriver(const std::string& driver) {
  return IsCdxFamily(driver.empty() ? Settings().defaultDriver : driver) ? MemoKind::Fpt : MemoKind::Dbt;
}

std::string AliasFromPath(const std::string& path) {
  auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  auto dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return kv::sys::UpperLatin(name);
}

bool IsValidAlias(std::string_view a) {
  if (a.empty()) return false;
  if (!std::isalpha(static_cast<unsigned char>(a[0])) && a[0] != '_') return false;
  for (char c : a)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// --- the expression context of one area --------------------------------------------------------------

class TWorkArea::TAreaContext final : public TExprContext {
 public:
  explicit TAreaContext(TWorkArea* a) : area_(a) {}
  TRecordSource* CurrentArea() override { return area_->Used() ? area_ : nullptr; }
  TRecordSource* AreaByAlias(std::string_view alias) override {
    if (area_->Used() && SameName(alias, area_->Alias())) return area_;
    return area_->areas_ ? area_->areas_->AreaByAlias(alias) : nullptr;
  }

 private:
  TWorkArea* area_;
};

// --- TWorkArea ---------------------------------------------------------------------------------------

TWorkArea::TWorkArea(TWorkAreas* areas, int number)
    : areas_(areas), number_(number), ctx_(std::make_unique<TAreaContext>(this)) {}

TWorkArea::~TWorkArea() {
  try {
    Close();
  } catch (...) {
    // a destructor cannot report; Close() called directly does
  }
}

void TWorkArea::Open(const std::string& path, const std::string& alias, const TOpenOptions& opt) {
  if (table_) Close();
  TOpenOptions o = opt;
  auto t = TDbfTable::Open(path, o);
  if (o.driver.empty()) o.driver = t->Header().Memo() == MemoKind::Dbt ? "DBFNTX" : Settings().defaultDriver;
  driver_ = kv::sys::UpperLatin(o.driver);
  table_ = std::move(t);
  alias_ = alias.empty() ? AliasFromPath(path) : kv::sys::UpperLatin(alias);
  visible_.clear();
  const auto& fields = table_->Fields();
  for (size_t i = 0; i < fields.size(); ++i)
    if (!fields[i].IsSystem() && fields[i].type != '0') visible_.push_back(static_cast<int>(i));
  buf_.assign(table_->RecordLen(), ' ');
  static uint64_t opens = 0;
  layoutStamp_ = ++opens;
  hot_ = keysOwed_ = false;
  found_ = false;
  GoTop();
  // The CDX family opens the table's structural index with it; a damaged one fails the open.
  try {
    OpenStructuralIndex(*this);
  } catch (...) {
    Close();
    throw;
  }
}

void TWorkArea::Close() {
  if (!table_) return;
  // Whatever happens to the pending write, the area ends up closed and its locks released.
  auto drop = [this] {
    orders_.reset();
    filter_.reset();
    locateFor_.reset();
    locateWhile_.reset();
    filterText_.clear();
    table_->UnlockAll();
    table_.reset();
    alias_.clear();
    recno_ = 0;
    eof_ = bof_ = true;
    hot_ = keysOwed_ = false;
    unread_ = false;
  };
  try {
    GoCold();
    // The table first: an index that is written clean never accounts for records still in memory.
    table_->Flush();
    if (orders_) orders_->Close();
  } catch (...) {
    drop();
    throw;
  }
  drop();
}

const std::string& TWorkArea::FileName() const {
  static const std::string none;
  return table_ ? table_->Path() : none;
}
bool TWorkArea::Shared() const { return table_ && table_->Shared(); }
bool TWorkArea::ReadOnly() const { return table_ && table_->ReadOnly(); }

void TWorkArea::RequireOpen(const char* op) const {
  if (!table_) NoTable(op);
}

const TFieldDesc& TWorkArea::Desc(int pos) const { return table_->Fields()[visible_[pos - 1]]; }

int TWorkArea::FieldCount() const { return table_ ? static_cast<int>(visible_.size()) : 0; }

int TWorkArea::FieldPos(std::string_view name) const {
  if (!table_) return 0;
  std::string_view n = name;
  while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
  while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
  for (size_t i = 0; i < visible_.size(); ++i)
    if (SameName(table_->Fields()[visible_[i]].name, n)) return static_cast<int>(i + 1);
  return 0;
}

FieldInfo TWorkArea::FieldInfoAt(int pos) const {
  if (!table_ || pos < 1 || pos > FieldCount()) return {};
  return ExprFieldInfo(Desc(pos));
}

std::string TWorkArea::FieldName(int pos) const {
  if (!table_ || pos < 1 || pos > FieldCount()) return {};
  return Desc(pos).name;
}

std::vector<TFieldSpec> TWorkArea::Struct() const {
  std::vector<TFieldSpec> out;
  for (int i = 1; i <= FieldCount(); ++i) {
    const auto& f = Desc(i);
    out.push_back({f.name, f.type, static_cast<int>(f.len), f.dec});
  }
  return out;
}

Value TWorkArea::StructArray() const {
  ValueArray rows;
  for (const auto& f : Struct())
    rows.push_back(Value::Array({Value::Char(f.name), Value::Char(std::string(1, f.type)), Value::Int(f.len),
                                 Value::Int(f.dec)}));
  return Value::Array(std::move(rows));
}

Value TWorkArea::FieldGetOff(int pos) {
  if (!table_ || static_cast<size_t>(pos) - 1 >= visible_.size()) return Value::Nil();
  const auto& f = table_->Fields()[visible_[pos - 1]];
  if (eof_) {
    FieldInfo fi = ExprFieldInfo(f);
    return EmptyFieldValue(fi.type, fi.len, fi.dec);
  }
  return DecodeField(table_->Header(), f, Bytes(), table_->Memo(), table_->Path());
}

bool TWorkArea::FieldBytes(int pos, std::string_view& bytes, char& type) {
  if (!table_ || eof_ || pos < 1 || pos > FieldCount()) return false;
  const auto& f = Desc(pos);
  if (f.nullBit >= 0) return false;  // a field that may hold NULL goes through FieldGet
  Need();
  bytes = std::string_view(reinterpret_cast<const char*>(buf_.data()) + f.offset, f.len);
  type = f.type;
  return true;
}

bool TWorkArea::FieldSlot(int pos, uint32_t& offset, uint32_t& len, char& type) const {
  if (!table_ || pos < 1 || pos > FieldCount()) return false;
  const auto& f = Desc(pos);
  if (f.nullBit >= 0) return false;
  offset = f.offset;
  len = f.len;
  type = f.type;
  return true;
}

Value TWorkArea::FieldGetByName(std::string_view name) {
  int pos = FieldPos(name);
  if (!pos) {
    KvError e(EG_NOVAR, 1003, "Variable does not exist: " + std::string(name), "FIELDGET", kDbfSubsystem);
    throw e;
  }
  return FieldGet(pos);
}

int64_t TWorkArea::LastRec() const {
  if (!table_) return 0;
  // Other users may have appended: a shared table's count is read again (the pointer is shallow-const).
  if (table_->Shared()) table_->RefreshCount();
  return table_->RecCount();
}

bool TWorkArea::Deleted() const {
  if (!table_ || eof_) return false;
  Need();
  return buf_[0] == dbfhdr::kDeletedFlag;
}

// --- record buffer ------------------------------------------------------------------------------------

void TWorkArea::WithStoredRecord(const std::function<void()>& fn) {
  if (!table_ || eof_ || recno_ < 1 || recno_ > static_cast<int64_t>(table_->RecCount())) {
    fn();
    return;
  }
  std::vector<uint8_t> held = buf_;
  const bool unread = unread_;
  const uint8_t* blockRec = blockRec_;
  auto restore = [&] {
    buf_ = std::move(held);
    unread_ = unread;
    blockRec_ = blockRec;
  };
  try {
    blockRec_ = nullptr;
    table_->ReadRecordNow(static_cast<uint32_t>(recno_), buf_.data());
    unread_ = false;
    fn();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TWorkArea::ReadCurrent() {
  blockRec_ = nullptr;
  table_->ReadRecord(static_cast<uint32_t>(recno_), buf_.data());
  unread_ = false;
  eof_ = false;
}

void TWorkArea::SetPhantom() {
  recno_ = static_cast<int64_t>(table_->RecCount()) + 1;
  table_->BlankRecord(buf_.data());
  blockRec_ = nullptr;
  unread_ = false;
  eof_ = true;
}

void TWorkArea::GoCold() {
  if (!hot_) {
    // A record appended in shared use and never changed: its keys go in now (see dbf_order.h).
    if (keysOwed_ && orders_) {
      keysOwed_ = false;
      orders_->PlaceOwed();
    }
    return;
  }
  // The record stays changed in the buffer until the table holds it: a lock refused on the way (another
  // user updating an index past the patience) leaves it to be written by the next call, so a Commit
  // that answers success has always written it.
  if (orders_) orders_->BeforeWrite();
  try {
    table_->WriteRecord(static_cast<uint32_t>(recno_), buf_.data());
  } catch (...) {
    if (orders_) orders_->WriteFailed(false);
    throw;
  }
  keysOwed_ = false;  // the keys go in below
  hot_ = false;
  if (orders_) orders_->AfterChange(static_cast<uint32_t>(recno_));
}

void TWorkArea::MakeHot(const char* op) {
  if (table_->ReadOnly()) ThrowTable(EG_READONLY, "Table is read-only", table_->Path(), op);
  if (table_->Shared() && !table_->IsLocked(static_cast<uint32_t>(recno_))) {
    KvError e(EG_UNLOCKED, 1022, "Lock required", op, kDbfSubsystem);
    e.fileName = table_->Path();
    throw e;
  }
  Need();
  if (!hot_) {
    if (orders_) orders_->BeforeChange(static_cast<uint32_t>(recno_));
    hot_ = true;
  }
}

void TWorkArea::Commit() {
  RequireOpen("DBCOMMIT");
  GoCold();
  table_->Flush();
  if (orders_) orders_->Flush();
}

void TWorkArea::FieldPut(int pos, const Value& v) {
  RequireOpen("FIELDPUT");
  if (pos < 1 || pos > FieldCount()) {
    KvError e(EG_BOUND, 1132, "Bound error: field position", "FIELDPUT", kDbfSubsystem);
    throw e;
  }
  // The phantom record takes no values (as the classic runtimes ignore REPLACE at end of file).
  if (eof_) return;
  MakeHot("FIELDPUT");
  EncodeField(table_->Header(), Desc(pos), buf_.data(), v, table_->Memo(), table_->Path());
}

bool TWorkArea::FieldBlank(int pos) {
  if (!table_ || pos < 1 || pos > FieldCount()) return false;
  const auto& f = Desc(pos);
  const FieldInfo fi = ExprFieldInfo(f);
  if (fi.type != 'N') return false;
  if (f.nullBit >= 0 || (f.type != 'N' && f.type != 'F')) return !eof_ && FieldGet(pos).IsNil();
  if (eof_) return true;
  Need();
  return IsBlankNumberField(buf_.data() + f.offset, f.len);
}

void TWorkArea::FieldPutStored(int pos, std::string_view bytes) {
  RequireOpen("FIELDPUT");
  if (pos < 1 || pos > FieldCount()) {
    KvError e(EG_BOUND, 1132, "Bound error: field position", "FIELDPUT", kDbfSubsystem);
    throw e;
  }
  const auto& f = Desc(pos);
  if (f.IsMemo() || f.nullBit >= 0 || (!bytes.empty() && bytes.size() != f.len)) {
    KvError e(EG_DATATYPE, 1020, "Stored bytes of another field", "FIELDPUT", kDbfSubsystem);
    e.fileName = table_->Path();
    throw e;
  }
  if (eof_) return;
  MakeHot("FIELDPUT");
  if (bytes.empty()) std::memset(buf_.data() + f.offset, ' ', f.len);
  else std::memcpy(buf_.data() + f.offset, bytes.data(), f.len);
}

void TWorkArea::FieldPutByName(std::string_view name, const Value& v) {
  int pos = FieldPos(name);
  if (!pos) {
    KvError e(EG_NOVAR, 1003, "Variable does not exist: " + std::string(name), "FIELDPUT", kDbfSubsystem);
    throw e;
  }
  FieldPut(pos, v);
}

void TWorkArea::Delete() {
  RequireOpen("DELETE");
  if (eof_) return;
  MakeHot("DELETE");
  buf_[0] = dbfhdr::kDeletedFlag;
}

void TWorkArea::Recall() {
  RequireOpen("RECALL");
  if (eof_) return;
  MakeHot("RECALL");
  buf_[0] = dbfhdr::kLiveFlag;
}

bool TWorkArea::AppendBlank() {
  RequireOpen("APPEND");
  GoCold();
  if (table_->ReadOnly()) ThrowTable(EG_READONLY, "Table is read-only", table_->Path(), "APPEND");
  bool shared = table_->Shared();
  if (shared && !table_->FLocked()) {
    // An append releases the area's record locks and holds the new record's.
    for (uint32_t r : std::vector<uint32_t>(table_->LockedRecords().begin(), table_->LockedRecords().end()))
      table_->Unlock(r);
  }
  std::vector<uint8_t> blank(buf_.size());
  table_->BlankRecord(blank.data());
  if (orders_) orders_->BeforeAppend();
  uint32_t r = 0;
  try {
    r = table_->AppendRecord(blank.data(), shared);
  } catch (...) {
    // A table left as it was needs no look at its orders; one the append changed has them checked.
    if (orders_) orders_->WriteFailed(shared && table_->AppendUndone());
    throw;
  }
  if (areas_) areas_->SetNetErr(r == 0);
  if (r == 0) {
    if (orders_) orders_->WriteFailed(true);
    return false;
  }
  buf_ = std::move(blank);
  unread_ = false;
  recno_ = r;
  eof_ = bof_ = false;
  if (orders_) {
    orders_->AfterAppend(r);
    keysOwed_ = orders_->KeysOwed();
  }
  return true;
}

void TWorkArea::Pack() {
  RequireOpen("PACK");
  GoCold();
  table_->Pack();
  if (orders_) orders_->AfterPack();
  GoTop();
}

void TWorkArea::Rewrite(const std::vector<uint32_t>& order) {
  RequireOpen("REWRITE");
  GoCold();
  // The orders are marked as not matching their table before it is replaced: a program stopped between
  // the swap and the rebuild leaves marked files, which the next open rebuilds instead of trusting.
  if (orders_) {
    try {
      orders_->CarryOver(order);
      orders_->BeforeRewrite();
      table_->Rewrite(order);
    } catch (...) {
      orders_->DropCarried();
      throw;
    }
    orders_->AfterPack();
  } else {
    table_->Rewrite(order);
  }
  GoTop();
}

void TWorkArea::RewriteFrom(const std::function<bool(uint8_t*)>& next) {
  RequireOpen("REWRITE");
  GoCold();
  if (orders_) orders_->BeforeRewrite();
  table_->RewriteFrom(next);
  if (orders_) orders_->AfterPack();
  GoTop();
}

void TWorkArea::AppendByRewrite(const std::function<bool(uint8_t*)>& next) {
  RequireOpen("REWRITE");
  GoCold();
  const uint32_t kept = table_->RecCount();
  uint32_t r = 0;
  const auto all = [&](uint8_t* rec) {
    if (r < kept) {
      table_->ReadRecord(++r, rec);
      return true;
    }
    return next(rec);
  };
  if (orders_) orders_->BeforeRewrite();
  table_->RewriteFrom(all);
  if (orders_) orders_->AfterAppendedByRewrite(kept);
  GoTop();
}

void TWorkArea::Zap() {
  RequireOpen("ZAP");
  GoCold();
  table_->Zap();
  if (orders_) orders_->AfterZap();
  GoTop();
}

// --- navigation ----------------------------------------------------------------------------------------

bool TWorkArea::Visible() {
  if (eof_) return false;
  if (Settings().deleted && HiddenByFlag()) return false;
  if (filter_ && !filter_->EvalBool()) return false;
  if (Ordered() && table_->Shared() && !orders_->AsLanded()) return false;
  return true;
}

uint32_t TWorkArea::StepFrom(uint32_t rec, int dir) {
  if (Ordered()) return dir > 0 ? orders_->Next(rec) : orders_->Prev(rec);
  if (dir > 0) {
    if (rec < table_->RecCount()) return rec + 1;
    // Another user may have appended since the count was read.
    table_->RefreshCount();
    return rec < table_->RecCount() ? rec + 1 : 0;
  }
  return rec > 1 ? rec - 1 : 0;
}

// Each record stepped to is landed on unread, as a seek lands: what Visible() needs of it is read then
// (its flag alone for SET DELETED, the fields a filter or the order's key names), and the rest when
// something first looks at it.
bool TWorkArea::SkipToVisible(int dir) {
  for (;;) {
    uint32_t r = StepFrom(static_cast<uint32_t>(recno_), dir);
    if (r == 0) return false;
    recno_ = r;
    blockRec_ = nullptr;
    unread_ = true;
    eof_ = false;
    if (Visible()) return true;
  }
}

// A record not read yet is judged by its flag where it lies (TDbfTable::RecordDeleted), so that one
// marked deleted is passed over without being copied. In shared use a record whose flag says live is
// read whole at once and judged by that copy, which is what the area then holds: another user may
// delete it between the two reads, and the area must never stand on a copy marked deleted that SET
// DELETED let through.
bool TWorkArea::HiddenByFlag() {
  if (unread_) {
    if (table_->RecordDeleted(static_cast<uint32_t>(recno_))) return true;
    if (!table_->Shared()) return false;
    ReadCurrent();
  }
  return buf_[0] == dbfhdr::kDeletedFlag;
}

void TWorkArea::GoTop() {
  RequireOpen("DBGOTOP");
  GoCold();
  table_->DropReadAhead();
  table_->RefreshCount();
  uint32_t r = Ordered() ? orders_->First() : (table_->RecCount() > 0 ? 1 : 0);
  bof_ = false;
  if (r == 0) {
    SetPhantom();
    bof_ = true;
    return;
  }
  recno_ = r;
  ReadCurrent();
  if (!Visible() && !SkipToVisible(+1)) {
    SetPhantom();
    bof_ = true;
  }
}

void TWorkArea::GoBottom() {
  RequireOpen("DBGOBOTTOM");
  GoCold();
  table_->DropReadAhead();
  table_->RefreshCount();
  uint32_t r = Ordered() ? orders_->Last() : table_->RecCount();
  bof_ = false;
  if (r == 0) {
    SetPhantom();
    bof_ = true;
    return;
  }
  recno_ = r;
  ReadCurrent();
  if (!Visible() && !SkipToVisible(-1)) {
    SetPhantom();
    bof_ = true;
  }
}

void TWorkArea::GoTo(int64_t recno) {
  RequireOpen("DBGOTO");
  GoCold();
  if (recno > static_cast<int64_t>(table_->RecCount())) table_->RefreshCount();
  bof_ = false;
  if (recno >= 1 && recno <= static_cast<int64_t>(table_->RecCount())) {
    // A GOTO (the window's too, when it shows its rows again) reads the record as stored now: in shared
    // use the copy read ahead may be older than another user's commit, which the user would not see
    // until the area moved elsewhere.
    recno_ = recno;
    blockRec_ = nullptr;
    table_->ReadRecordNow(static_cast<uint32_t>(recno), buf_.data());
    unread_ = false;
    eof_ = false;
  } else {
    SetPhantom();
    bof_ = true;
  }
}

void TWorkArea::SkipBy(int64_t n) {
  RequireOpen("DBSKIP");
  if (n == 1 && !hot_ && !keysOwed_ && !eof_ && !Ordered()) {
    StepForward();
    return;
  }
  GoCold();
  if (n == 0) {
    // SKIP 0 is how a program asks for the record as stored now.
    table_->DropReadAhead();
    if (!eof_) ReadCurrent();
    return;
  }
  bof_ = false;
  if (n > 0) {
    if (eof_) return;
    for (; n > 0; --n) {
      if (!SkipToVisible(+1)) {
        SetPhantom();
        return;
      }
    }
    return;
  }
  if (eof_) {
    GoBottom();
    if (eof_) return;
    ++n;
  }
  for (; n < 0; ++n) {
    if (!SkipToVisible(-1)) {
      GoTop();
      bof_ = true;
      return;
    }
  }
}

// SKIP 1 in natural order with nothing to write first: the step of every scan. The next record is taken
// where the table's read-ahead block holds it; a deleted one is passed over by its flag before anything
// else looks at it. In exclusive use the record is read from the block when a field is read (unread_),
// since nobody else writes the file and our own writes reach the block; in shared use it is copied into
// the buffer now, so that the area keeps the record as it was read at the step, as a full read does.
// Either way its fields are decoded in the block while the block stays as it was (Bytes()).
void TWorkArea::StepForward() {
  bof_ = false;
  const bool hideDeleted = StepSettings().deleted;
  const bool shared = table_->Shared();
  uint8_t* buf = buf_.data();
  for (;;) {
    const uint32_t r = static_cast<uint32_t>(recno_) + 1;
    if (r > table_->RecCount()) {
      table_->RefreshCount();  // another user may have appended since the count was read
      if (r > table_->RecCount()) {
        SetPhantom();
        return;
      }
    }
    const uint8_t* rec = table_->RecordView(r, buf);
    recno_ = r;
    eof_ = false;
    blockRec_ = nullptr;
    if (rec != buf) {
      if (shared) std::memcpy(buf, rec, buf_.size());
      blockRec_ = rec;
      blockRecno_ = r;
      blockGen_ = table_->BlockGeneration();
    }
    unread_ = !shared && rec != buf;
    if (hideDeleted && rec[0] == dbfhdr::kDeletedFlag) continue;
    if (filter_ && !filter_->EvalBool()) continue;
    return;
  }
}

void TWorkArea::WalkForward(const std::function<bool(const uint8_t* rec)>& visit) {
  RequireOpen("DBSKIP");
  if (eof_) return;
  Need();
  if (Ordered()) {
    while (!eof_) {
      Need();
      if (!visit(buf_.data())) return;
      Skip(1);
    }
    return;
  }
  // The filter is bound to this table's records once for the walk.
  const TExpr* filterExpr = filter_ ? &*filter_ : nullptr;
  std::optional<TRecordCondition> filter;
  if (filterExpr) filter.emplace(*filterExpr, *this);
  std::vector<uint8_t> scratch(buf_.size());
  const bool& hideDeleted = Settings().deleted;
  const uint8_t* rec = buf_.data();
  for (;;) {
    if (!visit(rec)) return;
    // As SKIP 1 from wherever visit left the area.
    if (!table_) RequireOpen("DBSKIP");
    GoCold();
    if (eof_) return;
    bof_ = false;
    if (filter_ && &*filter_ != filterExpr) {  // visit set another filter
      filterExpr = &*filter_;
      filter.emplace(*filterExpr, *this);
    } else if (!filter_ && filterExpr) {
      filterExpr = nullptr;
      filter.reset();
    }
    uint32_t r = static_cast<uint32_t>(recno_);
    for (;;) {
      if (++r > table_->RecCount()) {
        table_->RefreshCount();  // another user may have appended since the count was read
        if (r > table_->RecCount()) {
          SetPhantom();
          return;
        }
      }
      rec = table_->RecordView(r, scratch.data());
      if (hideDeleted && rec[0] == dbfhdr::kDeletedFlag) continue;
      recno_ = r;
      unread_ = true;
      eof_ = false;
      if (filter && !filter->Test(rec)) continue;
      break;
    }
  }
}

bool TWorkArea::Seek(const Value& key, bool soft, bool last) {
  RequireOpen("DBSEEK");
  GoCold();
  found_ = false;
  if (!Ordered()) {
    KvError e(EG_NOORDER, 1201, "No controlling order", "DBSEEK", kDbfSubsystem);
    throw e;
  }
  table_->DropReadAhead();
  bool found = false;
  uint32_t r = orders_->Seek(key, soft, last, &found);
  bof_ = false;
  if (r == 0) {
    SetPhantom();
    return false;
  }
  recno_ = r;
  unread_ = true;
  eof_ = false;
  if (!Visible()) {
    // A hidden record (deleted or filtered) is passed over forwards in the order; the record reached
    // is found when its key still matches.
    if (!SkipToVisible(+1)) {
      SetPhantom();
      return false;
    }
    found = orders_->KeyMatches(key);
  }
  found_ = found;
  if (!found && !soft) SetPhantom();
  return found_;
}

// --- locks ------------------------------------------------------------------------------------------

bool TWorkArea::RLock() {
  RequireOpen("RLOCK");
  GoCold();
  if (eof_) return false;
  if (table_->FLocked()) return true;
  for (uint32_t r : std::vector<uint32_t>(table_->LockedRecords().begin(), table_->LockedRecords().end()))
    if (r != static_cast<uint32_t>(recno_)) table_->Unlock(r);
  bool ok = table_->RLock(static_cast<uint32_t>(recno_));
  // The record may have changed while someone else held it: read what is now stored.
  if (ok && table_->Shared()) ReadCurrent();
  return ok;
}

bool TWorkArea::RLock(uint32_t recno) {
  RequireOpen("DBRLOCK");
  bool ok = table_->RLock(recno);
  if (ok && table_->Shared() && !eof_ && recno == static_cast<uint32_t>(recno_) && !hot_) ReadCurrent();
  return ok;
}

bool TWorkArea::FLock() {
  RequireOpen("FLOCK");
  GoCold();
  bool ok = table_->FLock();
  if (ok && table_->Shared() && !eof_) ReadCurrent();
  return ok;
}

void TWorkArea::Unlock() {
  if (!table_) return;
  GoCold();
  table_->UnlockAll();
}

void TWorkArea::Unlock(uint32_t recno) {
  if (!table_) return;
  if (recno == static_cast<uint32_t>(recno_)) GoCold();
  table_->Unlock(recno);
}

bool TWorkArea::IsLocked(uint32_t recno) const { return table_ && table_->IsLocked(recno); }

// --- filters and LOCATE ----------------------------------------------------------------------------

TExprContext* TWorkArea::Context() { return ctx_.get(); }

TExpr TWorkArea::Compile(std::string_view text, std::optional<bool> exact) {
  CompileOptions o;
  o.exact = exact;
  return CompileExpr(text, ctx_.get(), o);
}

void TWorkArea::SetFilter(const std::string& text) {
  RequireOpen("DBSETFILTER");
  std::string t = text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.empty()) {
    filter_.reset();
    filterText_.clear();
    return;
  }
  TExpr e = Compile(t, false);
  if (e.Type() != 'L' && e.Type() != 'U') {
    KvError err(EG_DATATYPE, 1066, "Filter is not a logical expression", "DBSETFILTER", "EXPR");
    throw err;
  }
  filter_.emplace(std::move(e));
  filterText_ = t;
}

bool TWorkArea::Locate(const std::string& forText, const std::string& whileText, bool rest) {
  RequireOpen("LOCATE");
  locateFor_.reset();
  locateWhile_.reset();
  if (!forText.empty()) locateFor_.emplace(Compile(forText, false));
  if (!whileText.empty()) locateWhile_.emplace(Compile(whileText, false));
  if (!rest) GoTop();
  found_ = false;
  while (!eof_) {
    if (locateWhile_ && !locateWhile_->EvalBool()) return false;
    if (!locateFor_ || locateFor_->EvalBool()) return found_ = true;
    Skip(1);
  }
  return false;
}

bool TWorkArea::Continue() {
  RequireOpen("CONTINUE");
  found_ = false;
  if (!locateFor_ && !locateWhile_) return false;
  if (eof_) return false;
  Skip(1);
  while (!eof_) {
    if (locateWhile_ && !locateWhile_->EvalBool()) return false;
    if (!locateFor_ || locateFor_->EvalBool()) return found_ = true;
    Skip(1);
  }
  return false;
}

void TWorkArea::SetOrderList(std::unique_ptr<TOrderList> list) {
  if (orders_) orders_->Close();
  orders_ = std::move(list);
}

// --- TWorkAreas -------------------------------------------------------------------------------------

TWorkAreas::TWorkAreas() {
  areas_.resize(kMaxAreas + 1);
  for (int i = 1; i <= kMaxAreas; ++i) areas_[i] = std::make_unique<TWorkArea>(this, i);
}

TWorkAreas::~TWorkAreas() {
  for (auto& a : areas_) {
    if (!a) continue;
    try {
      a->Close();
    } catch (...) {
    }
  }
}

int TWorkAreas::FreeArea() const {
  for (int i = 1; i <= kMaxAreas; ++i)
    if (!areas_[i]->Used()) return i;
  return 0;
}

int TWorkAreas::Select(int n) {
  if (n == 0) n = FreeArea();
  if (n >= 1 && n <= kMaxAreas) current_ = n;
  return current_;
}

bool TWorkAreas::Select(std::string_view alias) {
  int n = AreaOf(alias);
  if (!n) return false;
  current_ = n;
  return true;
}

TWorkArea* TWorkAreas::Current() { return areas_[current_].get(); }
TWorkArea* TWorkAreas::Area(int n) { return n >= 1 && n <= kMaxAreas ? areas_[n].get() : nullptr; }

int TWorkAreas::AreaOf(std::string_view alias) const {
  std::string_view a = alias;
  while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
  while (!a.empty() && a.front() == ' ') a.remove_prefix(1);
  if (a.empty()) return 0;
  for (int i = 1; i <= kMaxAreas; ++i)
    if (areas_[i]->Used() && SameName(areas_[i]->Alias(), a)) return i;
  return 0;
}

TWorkArea* TWorkAreas::ByAlias(std::string_view alias) {
  int n = AreaOf(alias);
  return n ? areas_[n].get() : nullptr;
}

bool TWorkAreas::Used() const { return areas_[current_]->Used(); }

void TWorkAreas::Use(const std::string& path, const std::string& alias, bool newArea, bool shared, bool readOnly,
                     const std::string& driver) {
  int target = newArea ? FreeArea() : current_;
  if (target == 0) ThrowTable(EG_LIMIT, "No free work area", path, "USE");
  std::string a = alias.empty() ? AliasFromPath(path) : kv::sys::UpperLatin(alias);
  // A file name that is no alias ("FYLK-VAL", "2004 data", a Korean name) gets one the way VALIDALIAS
  // makes it; an alias the caller gave must be valid as it is.
  if (alias.empty() && !IsValidAlias(a)) a = kv::sys::UpperLatin(VALIDALIAS(*this, a));
  if (!IsValidAlias(a)) {
    KvError e(EG_BADALIAS, 1001, "Invalid alias: " + a, "USE", kDbfSubsystem);
    e.fileName = path;
    throw e;
  }
  if (int other = AreaOf(a); other && other != target) {
    KvError e(EG_DUPALIAS, 1011, "Alias already in use: " + a, "USE", kDbfSubsystem);
    e.fileName = path;
    throw e;
  }
  std::string file = ResolveFilePath(path, ".dbf");
  if (!FileExists(file) && FileExists(path)) file = path;  // a table file without an extension
  areas_[target]->Close();
  TOpenOptions o;
  o.shared = shared;
  o.readOnly = readOnly;
  o.driver = driver;
  netErr_ = false;
  try {
    areas_[target]->Open(file, a, o);
  } catch (const KvError& e) {
    netErr_ = e.osCode == kOsSharingViolation;
    throw;
  }
  current_ = target;
}

void TWorkAreas::CloseArea(int n) {
  TWorkArea* a = Area(n == 0 ? current_ : n);
  if (a) a->Close();
}

void TWorkAreas::CloseAll() {
  for (int i = 1; i <= kMaxAreas; ++i) areas_[i]->Close();
  current_ = 1;
}

TRecordSource* TWorkAreas::CurrentArea() { return Used() ? areas_[current_].get() : nullptr; }
TRecordSource* TWorkAreas::AreaByAlias(std::string_view alias) { return ByAlias(alias); }

TWorkAreas& WorkAreas() {
  static TWorkAreas areas;
  return areas;
}

// --- dbCreate -------------------------------------------------------------------------------------

void DbCreate(const std::string& path, const std::vector<TFieldSpec>& fields, const std::string& driver) {
  std::vector<TFieldDesc> desc;
  for (const auto& f : fields) {
    TFieldDesc d;
    d.name = f.name;
    while (!d.name.empty() && d.name.back() == ' ') d.name.pop_back();
    d.type = f.type;
    if (f.len < 0 || f.dec < 0 || f.dec > 255) ThrowTable(EG_ARG, "Bad length for field " + f.name, path, "DBCREATE");
    d.len = static_cast<uint32_t>(f.len);
    d.dec = static_cast<uint8_t>(f.dec);
    desc.push_back(std::move(d));
  }
  TDbfTable::Create(ResolveFilePath(path, ".dbf"), std::move(desc), MemoKindOfDriver(driver));
}

void DbCreate(const std::string& path, const Value& structArray, const std::string& driver) {
  if (!structArray.IsArray()) ThrowTable(EG_ARG, "Structure must be an array", path, "DBCREATE");
  std::vector<TFieldSpec> fields;
  for (const auto& row : structArray.Items()) {
    if (!row.IsArray() || row.Items().size() < 4) ThrowTable(EG_ARG, "Bad structure entry", path, "DBCREATE");
    const auto& it = row.Items();
    if (!it[0].IsText() || !it[1].IsText() || it[1].Str().empty() || !it[2].IsNum() || !it[3].IsNum())
      ThrowTable(EG_ARG, "Bad structure entry", path, "DBCREATE");
    fields.push_back({it[0].Str(), static_cast<char>(std::toupper(static_cast<unsigned char>(it[1].Str()[0]))),
                      static_cast<int>(it[2].Num()), static_cast<int>(it[3].Num())});
  }
  DbCreate(path, fields, driver);
}

}  // namespace kv::xbase
