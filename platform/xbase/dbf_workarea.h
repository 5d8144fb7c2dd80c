// Work areas: an open table with its record pointer, record buffer, filter, LOCATE condition and order
// list, and the set of 255 numbered areas with their aliases. This is what the system's folders use;
// byte offsets stay below, in the table layer.
//
// Record buffer states of one area:
//   cold     the buffer holds the record as it is in the file (or the phantom record at EOF)
//   hot      a field write, DELETE or RECALL changed the buffer; the order list has seen BeforeChange.
//            Moving, committing, unlocking, appending or closing writes it (AfterChange follows).
// Position: recno_ in 1..LastRec() on a record; LastRec()+1 with eof_ set on the phantom record, whose
// fields read as their type's empty value. bof_ is set when a SKIP backwards ran out of records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/dbf_order.h"
#include "platform/xbase/dbf_table.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/expr_source.h"
#include "platform/xbase/value.h"

namespace kv::xbase {

class TWorkAreas;

// A field as dbStruct() lists it: name, type letter as stored, length, decimals.
struct TFieldSpec {
  std::string name;
  char type = 'C';
  int len = 0;
  int dec = 0;
};

// The memo kind a driver uses: "DBFNTX" (and anything else) -> DBT, the CDX family -> FPT.
MemoKind MemoKindOfDriver(const std::string& driver);
bool IsCdxFamily(const std::string& driver);

class TWorkArea final : public TRecordSource {
 public:
  // An area not registered in any set (the source of APPEND FROM, scratch tables); `areas` resolves
  // alias->field in its expressions and may be null.
  TWorkArea(TWorkAreas* areas, int number);
  ~TWorkArea() override;
  TWorkArea(const TWorkArea&) = delete;
  TWorkArea& operator=(const TWorkArea&) = delete;

  // Opens a table in this (unused) area and goes to its first record. Throws KvError.
  void Open(const std::string& path, const std::string& alias, const TOpenOptions& opt);
  void Close();
  bool Used() const { return table_ != nullptr; }
  int Number() const { return number_; }
  TWorkAreas* Areas() const { return areas_; }
  const std::string& Alias() const { return alias_; }
  const std::string& FileName() const;
  const std::string& Driver() const { return driver_; }
  bool Shared() const;
  bool ReadOnly() const;
  TDbfTable* Table() { return table_.get(); }

  // --- TRecordSource (what expressions see) -----------------------------------------------------
  int FieldCount() const override;
  int FieldPos(std::string_view name) const override;
  FieldInfo FieldInfoAt(int pos) const override;
  Value FieldGet(int pos) override {
    // A field of a record is decoded where the record lies (Bytes()); numbers and texts, the fields a
    // scan reads, inline. No table, a position out of range and the phantom record: FieldGetOff.
    if (!table_ || eof_ || static_cast<size_t>(pos) - 1 >= visible_.size()) return FieldGetOff(pos);
    return DecodeField(table_->Header(), table_->Fields()[visible_[pos - 1]], Bytes(), table_->Memo(), table_->Path());
  }
  bool FieldBytes(int pos, std::string_view& bytes, char& type) override;
  bool FieldSlot(int pos, uint32_t& offset, uint32_t& len, char& type) const override;
  uint64_t LayoutStamp() const override { return table_ ? layoutStamp_ : 0; }
  int64_t RecNo() const override { return recno_; }
  int64_t LastRec() const override;
  bool Deleted() const override;
  bool Eof() const override { return eof_; }
  bool Bof() const { return bof_; }

  // --- structure --------------------------------------------------------------------------------
  std::string FieldName(int pos) const;  // "" when out of range
  std::vector<TFieldSpec> Struct() const;  // dbStruct()
  Value StructArray() const;               // dbStruct() as an array of {name, type, len, dec}

  // --- navigation (GO TOP, GO BOTTOM, GOTO n, SKIP n) ----------------------------------------------
  void GoTop();
  void GoBottom();
  void GoTo(int64_t recno);  // 0 or past the end: the phantom record at EOF
  void Skip(int64_t n = 1) {
    // The step of a scan in natural order goes straight to the next record; everything else (an order,
    // a record to write first, a count other than 1) takes the full path.
    if (n == 1 && table_ && !orders_ && !hot_ && !keysOwed_ && !eof_) StepForward();
    else SkipBy(n);
  }
  // SEEK through the controlling order (false and EOF when there is none or the key is absent).
  bool Seek(const Value& key, bool soft = false, bool last = false);
  // The forward walk of the record commands: the current record, then every following one that SET
  // DELETED and the filter let through, until visit answers false or the records end (the area then
  // stands at EOF, as after a SKIP past the last). visit gets the record's stored bytes (deletion flag
  // first; valid until the area reads another record) with the area on that record. In natural order
  // the records come straight from the table's read-ahead block, a deleted one is passed over by its
  // flag and the filter is tested on the bytes; under an order each step is a SKIP 1.
  void WalkForward(const std::function<bool(const uint8_t* rec)>& visit);
  bool Found() const { return found_; }

  // --- record data --------------------------------------------------------------------------------
  Value FieldGetByName(std::string_view name);  // EG_NOVAR for an unknown name
  // Writes a field of the current record. Raises EG_DATATYPE (wrong type), EG_DATAWIDTH (number too
  // wide: the field keeps its value), EG_UNLOCKED (shared and not locked), EG_READONLY.
  void FieldPut(int pos, const Value& v);
  void FieldPutByName(std::string_view name, const Value& v);
  // Whether field pos of the current record is a number that holds no value: stored blank or as
  // asterisks (IsBlankNumberField), or NULL. It reads as 0, but is a missing value that copies, exports
  // and prints keep blank.
  bool FieldBlank(int pos);
  // Writes the stored bytes of a field (its length; from a field StoredAlike) into the current record,
  // or blanks when bytes is empty: what a copy does with a value it must keep byte for byte or blank.
  // Raises as FieldPut does; a memo field or one that may be NULL raises EG_DATATYPE.
  void FieldPutStored(int pos, std::string_view bytes);
  void Delete();
  void Recall();
  // APPEND BLANK: a new blank record, current and (shared) locked; false, with NetErr(), when another
  // user's lock keeps it from being added.
  bool AppendBlank();
  void Commit();  // writes a hot buffer
  void Pack();    // exclusive use; the order list rebuilds
  // Exclusive use: the table written anew with the records listed, in that order (0 = a blank record),
  // replacing it whole in one rename (TDbfTable::Rewrite); the order list rebuilds. Insert, sort and
  // zap of the database window are this.
  void Rewrite(const std::vector<uint32_t>& order);
  // Exclusive use: the table written anew from the records next() gives (TDbfTable::RewriteFrom), the
  // orders marked before the rename and rebuilt after it, as Rewrite does. The bulk REPLACE and DELETE
  // of the data menu are this, so a kill leaves the old table or the new one.
  void RewriteFrom(const std::function<bool(uint8_t*)>& next);
  // Exclusive use: the records next() gives appended behind the table's own in one such rewrite (the
  // table's records copied first, unchanged), so a kill leaves the old table or the new one. The orders,
  // marked before the rename, take the keys of the records added as appends do, and the mark goes with
  // their next flush; an order that did not account for every record before is laid out again. kvdbf
  // load and the APPEND FROM of the data menu are this.
  void AppendByRewrite(const std::function<bool(uint8_t*)>& next);
  void Zap();     // exclusive use

  // --- locks ----------------------------------------------------------------------------------------
  bool RLock();                 // releases this area's other locks, then locks the current record
  bool RLock(uint32_t recno);   // adds the lock of one record
  bool FLock();
  void Unlock();
  void Unlock(uint32_t recno);
  bool IsLocked(uint32_t recno) const;

  // --- filter, LOCATE ----------------------------------------------------------------------------
  // SET FILTER TO text (compiled with non-exact string comparison); "" clears it. Throws KvError on a
  // bad expression (the old filter stays).
  void SetFilter(const std::string& text);
  const std::string& FilterText() const { return filterText_; }
  // Whether the current record passes SET DELETED and the filter.
  bool Visible();
  // LOCATE FOR cond [WHILE w] from the top (or from the current record with rest); CONTINUE repeats it
  // from the next record. Both set Found() and leave the record there or at EOF.
  bool Locate(const std::string& forText, const std::string& whileText = {}, bool rest = false);
  bool Continue();

  // --- orders ------------------------------------------------------------------------------------
  void SetOrderList(std::unique_ptr<TOrderList> list);
  TOrderList* Orders() { return orders_.get(); }

  // The context expressions compiled for this area use: unqualified names are this area's fields.
  TExprContext* Context();
  // Compiles text for this area (FOR, WHILE, filters: exact=false; keys and values as given).
  TExpr Compile(std::string_view text, std::optional<bool> exact = false);

  // Runs `fn` with the current record as the table holds it on disk in place of the buffer (a change
  // waiting in the buffer is put back afterwards): keys an order holds for the record are evaluated so
  // before the change is written.
  void WithStoredRecord(const std::function<void()>& fn);

  // The stored layout of the field at a position (1..FieldCount()), for bulk copies that work on bytes.
  const TFieldDesc& FieldDescAt(int pos) const { return Desc(pos); }
  // The area's raw record buffer (deletion flag first) for bulk copies between tables.
  const std::vector<uint8_t>& RecordBuffer() const {
    Need();
    return buf_;
  }

 private:
  friend class TWorkAreas;
  class TAreaContext;

  const TFieldDesc& Desc(int pos) const;
  void RequireOpen(const char* op) const;
  void ReadCurrent();
  void SetPhantom();
  void GoCold();
  void MakeHot(const char* op);
  bool Ordered() const { return orders_ && orders_->Focus() != 0; }
  uint32_t StepFrom(uint32_t rec, int dir);  // next/previous record in the active order, 0 at the end
  bool SkipToVisible(int dir);                // from recno_, 0 = none found
  bool HiddenByFlag();                        // SET DELETED passes the current record over (by its flag)
  Value FieldGetOff(int pos);                 // FieldGet with no record to read
  void StepForward();                         // SKIP 1 in natural order, the buffer cold
  void SkipBy(int64_t n);
  void FieldPutRaw(const TFieldDesc& f, const Value& v);

  TWorkAreas* areas_;
  int number_;
  std::string alias_;
  std::string driver_;
  std::unique_ptr<TDbfTable> table_;
  std::vector<int> visible_;  // positions in the header's field list of the user-visible fields
  std::vector<uint8_t> buf_;
  uint64_t layoutStamp_ = 0;  // a new value at every open (see TRecordSource::LayoutStamp)
  // A seek lands on a record without reading it: the record is read when something first looks at it
  // (a field, its deletion flag, a change), which is never earlier than a read at the seek would be.
  bool unread_ = false;
  void Need() const {
    if (unread_) const_cast<TWorkArea*>(this)->ReadCurrent();
  }
  // Where the table's read-ahead block holds the current record, as a step of a scan found it: fields
  // are decoded there while the block, the record and the buffer stay as they were (in shared use the
  // buffer holds the same bytes, copied at the step; decoding them from the block spares reading bytes
  // just written).
  const uint8_t* blockRec_ = nullptr;
  uint64_t blockGen_ = 0;
  int64_t blockRecno_ = 0;
  // The current record's bytes for reading its fields.
  const uint8_t* Bytes() {
    if (blockRec_ && blockRecno_ == recno_ && !hot_ && blockGen_ == table_->BlockGeneration()) return blockRec_;
    if (unread_) {
      const uint8_t* rec = table_->RecordView(static_cast<uint32_t>(recno_), buf_.data());
      if (rec == buf_.data()) unread_ = false;
      return rec;
    }
    return buf_.data();
  }
  int64_t recno_ = 0;
  bool eof_ = true, bof_ = true, found_ = false, hot_ = false;
  bool keysOwed_ = false;  // the orders owe the keys of the record this area appended (shared use)
  std::string filterText_;
  std::optional<TExpr> filter_;
  std::optional<TExpr> locateFor_, locateWhile_;
  std::unique_ptr<TOrderList> orders_;
  std::unique_ptr<TAreaContext> ctx_;
};

// The numbered work areas 1..255 and their aliases; also the context of expressions compiled for
// "the current area". One set serves the program (WorkAreas()); tests may make their own.
class TWorkAreas final : public TExprContext {
 public:
  static constexpr int kMaxAreas = 255;
  TWorkAreas();
  ~TWorkAreas() override;

  // SELECT n (0 = the lowest unused area). Answers the selected number.
  int Select(int n);
  // SELECT alias: false (selection unchanged) when no area has that alias.
  bool Select(std::string_view alias);
  int Selected() const { return current_; }
  TWorkArea* Current();  // the selected area (it may be unused)
  TWorkArea* Area(int n);
  TWorkArea* ByAlias(std::string_view alias);  // nullptr when none
  int AreaOf(std::string_view alias) const;    // 0 when none
  int FreeArea() const;                        // lowest unused number, 0 when all are used

  // dbUseArea: opens path in the selected area (or the lowest free one with newArea) under alias (the
  // file's base name when empty, made valid as VALIDALIAS does when it is not an alias). Sets NetErr() when the table is held exclusively by another user;
  // throws KvError for every failure.
  void Use(const std::string& path, const std::string& alias = {}, bool newArea = false, bool shared = true,
           bool readOnly = false, const std::string& driver = {});
  void CloseArea(int n = 0);  // 0 = the selected area
  void CloseAll();
  bool Used() const;  // the selected area holds a table
  bool NetErr() const { return netErr_; }
  void SetNetErr(bool b) { netErr_ = b; }

  // TExprContext
  TRecordSource* CurrentArea() override;
  TRecordSource* AreaByAlias(std::string_view alias) override;

 private:
  std::vector<std::unique_ptr<TWorkArea>> areas_;  // index 0 unused
  int current_ = 1;
  bool netErr_ = false;
};

// The program's work areas.
TWorkAreas& WorkAreas();

// dbCreate(file, struct, driver): creates a table from {name, type, len, dec} entries. The driver (the
// default driver when empty) picks the memo format: FPT for the CDX family, DBT otherwise.
void DbCreate(const std::string& path, const std::vector<TFieldSpec>& fields, const std::string& driver = {});
// The same from a structure array (an array of 4-element arrays, as dbStruct() gives).
void DbCreate(const std::string& path, const Value& structArray, const std::string& driver = {});

// An alias made from a file name: the base name without folder and extension, upper case.
std::string AliasFromPath(const std::string& path);
// Whether a text is a usable alias (a letter or "_" first, then letters, digits and "_").
bool IsValidAlias(std::string_view alias);

}  // namespace kv::xbase
