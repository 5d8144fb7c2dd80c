// Restructuring a table: the new table written beside it, then one rename (see the header's steps).
#include "platform/xbase/dbf_restructure.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/file_replace.h"
#include "platform/xbase/index_file.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/scratch_files.h"
#include "platform/xbase/strings.h"

namespace kv::xbase {

using namespace dbfhdr;

namespace {

// Records are buffered until at least this many bytes before each write. Only the first kLostKept
// lost values are kept in detail, while lostCount counts every one of them.
constexpr size_t kChunkBytes = 256 * 1024;
constexpr size_t kLostKept = 100;

// Numbers and logicals are never empty. A date is empty when DTOS gives only blanks.
bool IsEmptyValue(const Value& v) {
  if (v.IsNil()) return true;
  if (v.IsText()) return ALLTRIM(v.Str()).empty();
  if (v.IsDate()) return DTOS(v).find_first_not_of(' ') == std::string::npos;
  return false;
}

// A number written in a character field: sign, digits, one point. Anything else is no number.
bool ParseNumberText(const std::string& t, double& out) {
  // The text may have an optional sign, then digits with at most one point: "-.5" passes, while
  // "1e3", "+" and "1.2.3" fail. strtod then only reads text that has already been checked.
  if (t.empty()) return false;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  bool digits = false, point = false;
  for (size_t k = i; k < t.size(); ++k) {
    if (std::isdigit(static_cast<unsigned char>(t[k]))) digits = true;
    else if (t[k] == '.' && !point) point = true;
    else return false;
  }
  if (!digits) return false;
  out = std::strtod(t.c_str(), nullptr);
  return true;
}

// The value an old field's value takes in new field nf; false when it does not convert (the text of a
// letter in a number field, a date that is no date).
bool Convert(const Value& v, const TFieldSpec& old, const TFieldDesc& nf, Value& out) {
  // Every conversion goes through the old value's text, which FieldValueText gives for the old
  // field.
  const std::string text = FieldValueText(v, old);
  switch (nf.type) {
    // Text longer than the new field is a loss and is never cut: "ABCDEF" into C(4) fails.
    case 'C':
      if (text.size() > nf.len) return false;
      out = Value::Char(text);
      return true;
    case 'M': out = Value::Memo(text); return true;
    case 'N':
    case 'F': {
      double d = 0;
      // A number keeps its value and takes the new field's decimals; text must pass
      // ParseNumberText.
      if (v.IsNum()) d = v.Num();
      else if (!ParseNumberText(ALLTRIM(text), d)) return false;
      out = Value::Num(d, nf.dec);
      return true;
    }
    case 'D':
      // Text goes through CTOD, and an empty result counts as a failed conversion.
      if (v.IsDate()) out = v;
      else out = CTOD(ALLTRIM(text));
      return out.IsDate() && !IsEmptyValue(out);
    case 'L': {
      if (v.IsLogical()) {
        out = v;
        return true;
      }
      // After UPPER, "y" and ".t." are accepted as well.
      const std::string t = UPPER(ALLTRIM(text));
      if (t == "T" || t == "Y" || t == ".T.") out = Value::Logical(true);
      else if (t == "F" || t == "N" || t == ".F.") out = Value::Logical(false);
      else return false;
      return true;
    }
    default: return false;
  }
}

// Puts a memo block number into a new memo field as the table stores it.
void PutMemoBlock(const TFieldDesc& f, uint8_t* rec, uint32_t block) {
  uint8_t* p = rec + f.offset;
  if (f.len == 4) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>((block >> (8 * i)) & 0xFF);
    return;
  }
  std::string s = block ? std::to_string(block) : std::string();
  std::memset(p, ' ', f.len);
  std::memcpy(p + f.len - s.size(), s.data(), s.size());
}

// Marks index files of ours as not matching their table (index_file.h's change mark), synced. Answers
// false when a file is not ours (another program's file, which must be rebuilt at once).
bool MarkIndexFilesChanging(const std::vector<std::string>& bags) {
  bool all = true;
  for (const std::string& bag : bags) {
    int fd = ::open(bag.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      all = false;
      continue;
    }
    char sig[4] = {};
    int markAt = -1;
    // Told apart by content: a CDX bag may carry any extension.
    if (::pread(fd, sig, 4, kvhdr::kCdxOffSig) == 4 && std::memcmp(sig, kvhdr::kSig, 4) == 0) markAt = kvhdr::kCdxOffMark;
    else if (::pread(fd, sig, 4, kvhdr::kNtxOffSig) == 4 && std::memcmp(sig, kvhdr::kSig, 4) == 0) markAt = kvhdr::kNtxOffMark;
    const char mark = 1;
    if (markAt < 0 || ::pwrite(fd, &mark, 1, markAt) != 1 || ::fsync(fd) != 0) all = false;
    ::close(fd);
  }
  return all;
}

// A short read or an absent mark answers 0.
uint32_t TablePairId(const std::string& path) {
  TRawFile f = TRawFile::Open(path, TRawFile::Mode::ReadOnly);
  uint8_t head[kHeaderSize] = {};
  if (f.ReadSome(0, head, sizeof head) != sizeof head) return 0;
  return ReadPairId(head + kOffPairMark);
}

}  // namespace

// Numbers are formatted with the old field's length (at least 1) and its decimals, then trimmed;
// an empty date gives "". This text feeds both Convert and the lost-value report.
std::string FieldValueText(const Value& v, const TFieldSpec& from) {
  if (v.IsNil()) return {};
  if (v.IsText()) return TRIM(v.Str());
  if (v.IsNum()) return ALLTRIM(NumberFieldText(v, std::max(from.len, 1), from.dec));
  if (v.IsDate()) return IsEmptyValue(v) ? std::string() : DTOC(v);
  if (v.IsLogical()) return v.Bool() ? "T" : "F";
  return {};
}

// from[j] is the 1-based old field that fills new field j, and 0 leaves it blank. Use must be
// exclusive, and pending writes are committed before any record is read.
TRestructured DbRestructure(TWorkArea& wa, const std::vector<TFieldSpec>& fields, const std::vector<int>& from,
                            const std::function<void(uint32_t)>& progress) {
  if (!wa.Used()) ThrowTable(EG_NOTABLE, "No table in use", {}, "RESTRUCTURE");
  if (wa.Shared()) ThrowTable(EG_SHARED, "Exclusive use required", wa.FileName(), "RESTRUCTURE");
  if (from.size() != fields.size()) ThrowTable(EG_ARG, "A source for every field", wa.FileName(), "RESTRUCTURE");
  wa.Commit();
  TDbfTable& table = *wa.Table();
  const std::string path = table.Path(), alias = wa.Alias(), driver = wa.Driver();
  const std::vector<TFieldSpec> old = wa.Struct();
  for (int i : from)
    if (i < 0 || i > static_cast<int>(old.size())) ThrowTable(EG_ARG, "No such field: " + std::to_string(i), path, "RESTRUCTURE");

  std::vector<TFieldDesc> descs;
  for (const auto& f : fields) {
    TFieldDesc d;
    d.name = f.name;
    d.type = f.type;
    // A negative length becomes 0 and decimals are clamped to a byte; CheckNewStructure then
    // judges the result.
    d.len = static_cast<uint32_t>(std::max(f.len, 0));
    d.dec = static_cast<uint8_t>(std::clamp(f.dec, 0, 255));
    descs.push_back(d);
  }
  CheckNewStructure(descs, path, "RESTRUCTURE");
  const bool anyMemo = std::any_of(descs.begin(), descs.end(), [](const TFieldDesc& d) { return d.IsMemo(); });

  // The memo file: the table's own, or a new one when the table has none.
  TMemoFile* oldMemo = table.Memo();
  const std::string oldMemoPath = oldMemo ? oldMemo->Path() : std::string();
  MemoKind kind = MemoKind::None;
  std::unique_ptr<TMemoFile> newMemo;
  std::string newMemoPath, newMemoScratch;
  uint32_t pair = 0;
  // An old memo file is kept, and its pair id is read from the table so that the new header still
  // matches it. Without one, a new memo file is made in scratch with a fresh id.
  if (anyMemo) {
    if (oldMemo) {
      kind = oldMemo->Kind();
      pair = TablePairId(path);
    } else {
      kind = MemoKindOfDriver(driver);
      newMemoPath = ReplaceExtension(path, MemoExtension(kind));
      newMemoScratch = ScratchPathBeside(path, MemoExtension(kind));
      newMemo = TMemoFile::Create(newMemoScratch, kind);
      pair = NewPairId();
      newMemo->SetPairId(pair);
    }
  }
  TScratchGuard memoGuard(newMemoScratch);
  TMemoFile* memo = newMemo ? newMemo.get() : oldMemo;

  TDbfHeader h;
  // The version byte follows the memo kind: 0xF5 for FPT, 0x83 for DBT, 0x03 without memo.
  h.version = kind == MemoKind::Fpt ? 0xF5 : kind == MemoKind::Dbt ? 0x83 : 0x03;
  h.fields = descs;
  std::vector<uint8_t> head = BuildDbfHeader(h);
  if (pair) PutPairId(head.data() + kOffPairMark, pair);

  TRestructured result;
  TScratchGuard scratch(ScratchPathBeside(path, ".dbf"));
  bool memoWritten = false;
  {
    TRawFile out = TRawFile::CreateNew(scratch.Path());
    const TDbfHeader& oh = table.Header();
    const auto last = static_cast<uint32_t>(wa.LastRec());
    std::vector<uint8_t> rec(h.recordLen), chunk;
    chunk.reserve(kChunkBytes + h.recordLen);
    uint64_t pos = head.size();
    // Every record, deleted ones too, is copied with its deletion flag. It starts all blank, so
    // new fields and failed conversions stay blank.
    for (uint32_t r = 1; r <= last; ++r) {
      wa.GoTo(r);
      const std::vector<uint8_t>& raw = wa.RecordBuffer();
      std::memset(rec.data(), ' ', rec.size());
      rec[0] = raw[0];
      for (size_t j = 0; j < descs.size(); ++j) {
        const int i = from[j];
        if (!i) continue;
        const TFieldDesc& nf = h.fields[j];
        const TFieldDesc& of = wa.FieldDescAt(i);
        // When the old memo file stays, only the block number is carried over and no text is
        // copied.
        if (nf.IsMemo() && of.IsMemo() && memo == oldMemo) {
          PutMemoBlock(nf, rec.data(), MemoBlockOf(oh, of, raw.data()));
          continue;
        }
        // A field kept as it was is copied byte for byte; a number that holds no value stays blank in
        // whatever field it goes to (a missing value is not 0).
        if (StoredAlike(nf, of)) {
          std::memcpy(rec.data() + nf.offset, raw.data() + of.offset, nf.len);
          continue;
        }
        if (wa.FieldBlank(i)) continue;
        const Value v = wa.FieldGet(i);
        if (IsEmptyValue(v)) continue;
        Value conv;
        // old is 0-based while from is 1-based, hence i - 1.
        bool ok = Convert(v, old[i - 1], nf, conv);
        if (ok) {
          try {
            EncodeField(h, nf, rec.data(), conv, memo, scratch.Path());
            memoWritten = memoWritten || nf.IsMemo();
          } catch (const KvError&) {
            std::memset(rec.data() + nf.offset, ' ', nf.len);
            ok = false;
          }
        }
        if (!ok) {
          if (result.lost.size() < kLostKept) result.lost.push_back({r, nf.name, FieldValueText(v, old[i - 1])});
          ++result.lostCount;
        }
      }
      chunk.insert(chunk.end(), rec.begin(), rec.end());
      // chunk was reserved for the threshold plus one record, so the insert before this check
      // never reallocates.
      if (chunk.size() >= kChunkBytes) {
        out.WriteAt(pos, chunk.data(), chunk.size());
        pos += chunk.size();
        chunk.clear();
      }
      if (progress && r % 1000 == 0) progress(r);
    }
    // The end-of-file marker follows the last record. The header goes in after the records, with
    // the count (deleted records included) and today's date.
    chunk.push_back(kEofMarker);
    out.WriteAt(pos, chunk.data(), chunk.size());
    StampHeader(head.data(), h.version, last);
    out.WriteAt(0, head.data(), head.size());
    result.records = last;
  }
  if (progress) progress(result.records);

  // The orders: their files, the controlling one and the record, to be restored on the new table.
  std::vector<std::string> bags;
  // Every bag is collected once even when it holds several orders, together with the focused tag
  // and the record number, because closing the area loses them.
  for (int n = 1; n <= OrdCount(wa); ++n) {
    const std::string bag = OrdBagName(wa, n);
    if (std::find(bags.begin(), bags.end(), bag) == bags.end()) bags.push_back(bag);
  }
  const std::string focusTag = OrdName(wa, 0);
  const int64_t recno = wa.RecNo();

  // The new memo file is closed first. The old one is synced when new blocks went into it, before
  // the table is replaced.
  newMemo.reset();
  if (memoWritten && oldMemo) SyncFile(oldMemoPath);
  wa.Close();
  // The index files are marked after the close and before the rename, so a crash from here on
  // leaves them marked as not matching the table.
  const bool marked = MarkIndexFilesChanging(bags);
  // The memo file takes its final name before the table does.
  if (!newMemoScratch.empty()) memoGuard.Commit(newMemoPath);
  scratch.Commit(path);
  // When no memo field remains, the old memo file is removed.
  if (!anyMemo && !oldMemoPath.empty()) std::remove(oldMemoPath.c_str());

  TOpenOptions o;
  o.shared = false;
  o.driver = driver;
  wa.Open(path, alias, o);
  // The first bag of the reopened area is the one Open brought with the table, so only the other
  // bags are added again.
  const std::string structural = OrdCount(wa) > 0 ? OrdBagName(wa, 1) : std::string();
  for (const std::string& bag : bags)
    if (bag != structural) OrdListAdd(wa, bag);
  // The list is rebuilt here only when some file could not be marked.
  if (!marked && OrdCount(wa) > 0) OrdListRebuild(wa);
  OrdSetFocus(wa, focusTag);
  wa.GoTo(recno);
  // When the old record number lies past the end of the reopened table, the area goes to the top
  // instead.
  if (wa.Eof()) wa.GoTop();
  return result;
}

}  // namespace kv::xbase
