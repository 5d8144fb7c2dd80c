// DBF table files: open with checks, record I/O, appends under the header lock, locks, pack and zap.
#include "platform/xbase/dbf_file.h"
#include "platform/xbase/dbf_table.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/xbase/dbf_error.h"
#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/file_replace.h"
#include "platform/xbase/scratch_files.h"

namespace kv::xbase {

using namespace dbfhdr;

namespace {
constexpr uint64_t kClipperBase = 1000000000ull;
constexpr uint64_t kVfpStructBase = 0x7FFFFFFEull;
constexpr uint64_t kVfpBase = 0x40000000ull;
constexpr size_t kCacheBytes = 256 * 1024;

bool IsCdxDriver(const std::string& d) {
  std::string u;
  for (char c : d) u.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return u == "DBFCDX" || u == "COMIX" || u == "SIXCDX";
}

// A name in the folder of path that no other file has (see scratch_files.h).
std::string ScratchName(const std::string& path, const char* suffix) { return ScratchPathBeside(path, suffix); }

bool ValidFieldName(const std::string& n) {
  if (n.empty() || n.size() > 10) return false;
  if (!std::isalpha(static_cast<unsigned char>(n[0])) && n[0] != '_') return false;
  for (char c : n)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}
}  // namespace

std::string FindMemoFile(const std::string& dbfPath, MemoKind kind) {
  if (kind == MemoKind::None) return {};
  return FindFileAnyCase(ReplaceExtension(dbfPath, MemoExtension(kind)));
}

void MarkUnmarkedPair(const std::string& tablePath, const std::string& memoPath) {
  if (::access(tablePath.c_str(), F_OK) != 0) return;
  TRawFile table = TRawFile::Open(tablePath, TRawFile::Mode::ReadWrite);
  uint8_t head[kHeaderSize];
  if (table.ReadSome(0, head, sizeof head) != sizeof head || !IsKnownDbfVersion(head[kOffVersion])) return;
  if (ReadPairId(head + kOffPairMark) != 0) return;
  uint8_t mark[8];
  PutPairId(mark, NewPairId());
  // The memo file first: cut short here, the table still has no id and the old pair opens as before.
  if (!memoPath.empty() && !FindFileAnyCase(memoPath).empty()) {
    TRawFile memo = TRawFile::Open(memoPath, TRawFile::Mode::ReadWrite);
    if (memo.Size() >= memohdr::kOffPairStamp + sizeof mark) {
      memo.WriteAt(memohdr::kOffPairStamp, mark, sizeof mark);
      memo.Sync();
    }
  }
  table.WriteAt(kOffPairMark, mark, sizeof mark);
  table.Sync();
}

TDbfTable::~TDbfTable() {
  try {
    if (file_.IsOpen() && !opt_.readOnly) Flush();
  } catch (...) {
    // Closing must not throw; the count is re-derived from the file length at the next open.
  }
}

std::unique_ptr<TDbfTable> TDbfTable::Open(const std::string& path, const TOpenOptions& opt) {
  std::unique_ptr<TDbfTable> t(new TDbfTable());
  t->path_ = path;
  t->opt_ = opt;
  t->OpenFiles();
  // What killed processes left beside the table (scratch copies, folder claims) goes now that its folder
  // is in use again.
  if (!opt.readOnly) SweepDeadBeside(path);
  return t;
}

void TDbfTable::OpenFiles() {
  file_ = TRawFile::Open(path_, opt_.readOnly ? TRawFile::Mode::ReadOnly : TRawFile::Mode::ReadWrite);
  if (!file_.TryLock(kOpenLockOffset, 1, !opt_.shared))
    ThrowTable(EG_OPEN, "File is in use by another", path_, "open", kOsSharingViolation);
  uint8_t first[kHeaderSize];
  size_t got = file_.ReadSome(0, first, sizeof first);
  uint16_t hl = PeekHeaderLength(first, got, path_);
  std::vector<uint8_t> head(std::max<size_t>(hl, kHeaderSize));
  size_t n = file_.ReadSome(0, head.data(), head.size());
  // The size is taken after the header: another user's append writes its record before the count, so
  // the file is never shorter than a count read earlier says.
  uint64_t size = file_.Size();
  hdr_ = ParseDbfHeader(head.data(), n, size, path_);

  if (!opt_.driver.empty())
    scheme_ = IsCdxDriver(opt_.driver) ? ((hdr_.tableFlags & kFlagStructuralCdx) ? LockScheme::VfpStructural : LockScheme::Vfp)
                                       : LockScheme::Clipper;
  else if (hdr_.Memo() == MemoKind::Fpt || hdr_.IsVfp())
    scheme_ = (hdr_.tableFlags & kFlagStructuralCdx) ? LockScheme::VfpStructural : LockScheme::Vfp;
  else
    scheme_ = LockScheme::Clipper;

  MemoKind mk = hdr_.Memo();
  if (mk != MemoKind::None) {
    std::string mp = FindMemoFile(path_, mk);
    if (mp.empty()) {
      bool anyMemo = std::any_of(hdr_.fields.begin(), hdr_.fields.end(), [](const TFieldDesc& f) { return f.IsMemo(); });
      if (anyMemo)
        ThrowTable(EG_OPEN, "Could not read memo file", ReplaceExtension(path_, MemoExtension(mk)), "open", 2);
    } else {
      memo_ = TMemoFile::Open(mp, mk, opt_.readOnly, hdr_.version == 0x8B || hdr_.version == 0xCB);
      AttachMemo();
      // A memo file made with a table carries that table's pair id: another table's memo file here means
      // a replacement was cut short between its two renames, and the memo pointers would lead into
      // someone else's texts. Only two ids that differ tell that: other xBase programs leave or rewrite
      // the header without one, and such a table opens with its memo file as it always did.
      uint32_t memoPair = memo_->PairId();
      uint32_t tablePair = head.size() >= kOffPairId + 4 ? ReadPairId(head.data() + kOffPairMark) : 0;
      if (memoPair != 0 && tablePair != 0 && memoPair != tablePair)
        ThrowCorrupt(path_, kOffPairId, "the memo file " + mp + " belongs to another table");
    }
  }
  memoStarts_ = {};
  cacheCount_ = 0;
  BlockChanged();
  view_.Unmap();
}

void CheckNewStructure(std::vector<TFieldDesc>& fields, const std::string& path, const char* op) {
  if (fields.empty()) ThrowTable(EG_ARG, "A table needs at least one field", path, op);
  if (fields.size() > 2046) ThrowTable(EG_ARG, "Too many fields", path, op);
  uint64_t recLen = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    auto& f = fields[i];
    for (auto& c : f.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!ValidFieldName(f.name)) ThrowTable(EG_ARG, "Bad field name: " + f.name, path, op);
    for (size_t j = 0; j < i; ++j)
      if (fields[j].name == f.name) ThrowTable(EG_ARG, "Duplicate field name: " + f.name, path, op);
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
    switch (f.type) {
      case 'C':
        if (f.len < 1 || f.len > 65535) ThrowTable(EG_ARG, "Bad length for field " + f.name, path, op);
        f.dec = 0;
        break;
      case 'N': case 'F':
        if (f.len < 1 || f.len > 255) ThrowTable(EG_ARG, "Bad length for field " + f.name, path, op);
        if (f.dec > 0 && f.dec + 2u > f.len) ThrowTable(EG_ARG, "Bad decimals for field " + f.name, path, op);
        break;
      case 'D': f.len = 8; f.dec = 0; break;
      case 'L': f.len = 1; f.dec = 0; break;
      case 'M': f.len = 10; f.dec = 0; break;
      default: ThrowTable(EG_ARG, std::string("Bad field type for field ") + f.name, path, op);
    }
    recLen += f.len;
  }
  if (recLen > 65535) ThrowTable(EG_ARG, "Record longer than 65,535 bytes", path, op);
}

void TDbfTable::Create(const std::string& path, std::vector<TFieldDesc> fields, MemoKind memo) {
  CheckNewStructure(fields, path, "create");
  const bool anyMemo = std::any_of(fields.begin(), fields.end(), [](const TFieldDesc& f) { return f.type == 'M'; });
  if (anyMemo && memo == MemoKind::None) memo = MemoKind::Fpt;
  if (!anyMemo) memo = MemoKind::None;

  TDbfHeader h;
  h.version = memo == MemoKind::Fpt ? 0xF5 : memo == MemoKind::Dbt ? 0x83 : 0x03;
  h.fields = std::move(fields);
  std::vector<uint8_t> bytes = BuildDbfHeader(h);
  bytes.push_back(kEofMarker);
  uint32_t pair = memo != MemoKind::None ? NewPairId() : 0;
  if (pair) PutPairId(bytes.data() + kOffPairMark, pair);

  // Write beside the target and rename over it, so an existing table is replaced whole or not at all.
  std::string tmp = ScratchName(path, ".tmp");
  std::string memoTmp, memoPath;
  try {
    {
      TRawFile f = TRawFile::CreateNew(tmp);
      f.WriteAt(0, bytes.data(), bytes.size());
    }
    if (memo != MemoKind::None) {
      memoPath = FindMemoFile(path, memo);
      if (memoPath.empty()) memoPath = ReplaceExtension(path, MemoExtension(memo));
      memoTmp = ScratchName(memoPath, ".tmp");
      TMemoFile::Create(memoTmp, memo)->SetPairId(pair);
    }
    // The table first: interrupted between the two renames, the new empty table sits beside the old
    // memo file, which none of its records points into (and which the open refuses when it carries
    // another pair id).
    ReplaceByRename(tmp, path);
    if (!memoTmp.empty()) ReplaceByRename(memoTmp, memoPath);
    memoTmp.clear();
  } catch (KvError& e) {
    std::remove(OsName(tmp).c_str());
    if (!memoTmp.empty()) std::remove(OsName(memoTmp).c_str());
    // The user asked for the table: a refusal names it, not the scratch file beside it.
    if (e.fileName == tmp) e.fileName = path;
    else if (!memoTmp.empty() && e.fileName == memoTmp) e.fileName = memoPath;
    throw;
  } catch (...) {
    std::remove(OsName(tmp).c_str());
    if (!memoTmp.empty()) std::remove(OsName(memoTmp).c_str());
    throw;
  }
}

void TDbfTable::RefreshCount(bool waitForAppends) {
  if (!opt_.shared) return;
  // Another user's append holds the header lock: the count is read once it has ended.
  if (waitForAppends && OfdLockedElsewhere(file_.Fd(), HeaderLockOffset(), F_RDLCK)) {
    file_.LockWait(HeaderLockOffset(), 1, false);
    file_.Unlock(HeaderLockOffset(), 1);
  }
  // Another user's append may be between writing its record and its header: the records whole in the
  // file count, as they do at open.
  uint32_t now = RecordsInFile(hdr_, file_.Size());
  // A changed count is another user's committed append: what was read ahead may be older than it.
  if (now != hdr_.recCount) DropReadAhead();
  hdr_.recCount = now;
}

void TDbfTable::FlushPending() {
  if (!pendingCount_) return;
  uint32_t first = pendingFirst_;
  pendingCount_ = 0;
  pendingFirst_ = 0;
  pending_.push_back(kEofMarker);
  file_.WriteAt(RecordOffset(first), pending_.data(), pending_.size());
  pending_.clear();
}

const uint8_t* TDbfTable::RecordViewRead(uint32_t recno, uint8_t* scratch) {
  if (recno - cacheFirst_ < cacheCount_ && recno <= hdr_.recCount && !IsPending(recno) &&
      !(opt_.shared && IsLocked(recno))) {
    lastRead_ = recno;
    return cache_.data() + static_cast<size_t>(recno - cacheFirst_) * hdr_.recordLen;
  }
  ReadRecord(recno, scratch);
  return scratch;
}

void TDbfTable::ReadRecord(uint32_t recno, uint8_t* buf) {
  if (recno < 1 || recno > hdr_.recCount) ThrowTable(EG_BOUND, "Record number out of range", path_, "read");
  const uint32_t prev = lastRead_;
  lastRead_ = recno;
  if (IsPending(recno)) {
    std::memcpy(buf, pending_.data() + static_cast<size_t>(recno - pendingFirst_) * hdr_.recordLen, hdr_.recordLen);
    return;
  }
  // A record read under our lock is read again from the file: whoever changed it before committed and
  // let go of it first. Its copy in the read-ahead block is brought up to date on the way.
  if (opt_.shared && IsLocked(recno)) {
    file_.ReadExact(RecordOffset(recno), buf, hdr_.recordLen);
    if (recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_) {
      std::memcpy(cache_.data() + static_cast<size_t>(recno - cacheFirst_) * hdr_.recordLen, buf, hdr_.recordLen);
      BlockChanged();
    }
    return;
  }
  if (recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_) {
    std::memcpy(buf, cache_.data() + static_cast<size_t>(recno - cacheFirst_) * hdr_.recordLen, hdr_.recordLen);
    return;
  }
  // Read ahead only when the reads go record by record (a scan in natural order, forwards or back); a
  // jump (a walk through an index, GOTO) reads the record alone, and a read next to the one before
  // starts a run of its own (the first read of a scan was a jump).
  const bool step = prev != 0;
  bool forward = (cacheCount_ > 0 && recno == cacheFirst_ + cacheCount_) || (step && recno == prev + 1);
  bool backward = (cacheCount_ > 0 && recno + 1 == cacheFirst_) || (step && recno + 1 == prev);
  if (!forward && !backward) {
    JumpRead(recno, buf);
    return;
  }
  uint32_t per = std::max<uint32_t>(1, static_cast<uint32_t>(kCacheBytes / hdr_.recordLen));
  uint32_t first = recno, count = std::min(per, hdr_.recCount - recno + 1);
  if (backward) {
    first = recno > per ? recno - per + 1 : 1;
    count = recno - first + 1;
  }
  BlockChanged();
  cache_.resize(static_cast<size_t>(count) * hdr_.recordLen);
  const size_t got = file_.ReadSome(RecordOffset(first), cache_.data(), cache_.size());
  cacheFirst_ = first;
  cacheCount_ = static_cast<uint32_t>(got / hdr_.recordLen);
  if (recno >= cacheFirst_ + cacheCount_) {
    cacheCount_ = 0;
    ThrowCorrupt(path_, RecordOffset(recno), "record past the end of the file");
  }
  std::memcpy(buf, cache_.data() + static_cast<size_t>(recno - first) * hdr_.recordLen, hdr_.recordLen);
}

void TDbfTable::ReadRecordNow(uint32_t recno, uint8_t* buf) {
  if (!opt_.shared || IsPending(recno) || IsLocked(recno)) {
    ReadRecord(recno, buf);
    return;
  }
  if (recno < 1 || recno > hdr_.recCount) ThrowTable(EG_BOUND, "Record number out of range", path_, "read");
  lastRead_ = recno;
  if (JumpBlock(RecordOffset(recno), buf, hdr_.recordLen) != hdr_.recordLen)
    ThrowCorrupt(path_, RecordOffset(recno), "record past the end of the file");
  if (recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_) {
    uint8_t* copy = cache_.data() + static_cast<size_t>(recno - cacheFirst_) * hdr_.recordLen;
    if (std::memcmp(copy, buf, hdr_.recordLen) != 0) {
      std::memcpy(copy, buf, hdr_.recordLen);
      BlockChanged();
    }
  }
}

// The flag of a record a walk or seek lands on decides whether it is passed over, before anything reads
// the rest of it: taken from wherever a read of the record would take it, so that both see the same
// bytes (a record we hold locked in shared use never from the block, as in ReadRecord).
bool TDbfTable::RecordDeleted(uint32_t recno) {
  if (recno < 1 || recno > hdr_.recCount) ThrowTable(EG_BOUND, "Record number out of range", path_, "read");
  if (IsPending(recno)) return pending_[static_cast<size_t>(recno - pendingFirst_) * hdr_.recordLen] == kDeletedFlag;
  if (recno - cacheFirst_ < cacheCount_ && !(opt_.shared && IsLocked(recno)))
    return cache_[static_cast<size_t>(recno - cacheFirst_) * hdr_.recordLen] == kDeletedFlag;
  uint8_t flag = 0;
  if (JumpBlock(RecordOffset(recno), &flag, 1) != 1) ThrowCorrupt(path_, RecordOffset(recno), "record past the end of the file");
  return flag == kDeletedFlag;
}

// A record jumped to is read straight from the view, which every write reaches (ours, and in shared use
// another user's committed one), without a copy of the block around it; a second visit to its part of
// the file costs no read.
void TDbfTable::JumpRead(uint32_t recno, uint8_t* buf) {
  if (JumpBlock(RecordOffset(recno), buf, hdr_.recordLen) != hdr_.recordLen)
    ThrowCorrupt(path_, RecordOffset(recno), "record past the end of the file");
}

// The small block around a record jumped to comes through the mapped view (no system call)
// while the view reaches it; a file grown since the view was made is mapped again, and a view that
// cannot be made or read leaves the read to the file.
size_t TDbfTable::JumpBlock(uint64_t off, uint8_t* out, size_t n) {
  if (view_.Length() < off + n) {
    const uint64_t size = file_.Size();
    view_.Reach(size);
    // A file the system will not map is read from then on, without asking again at every read.
    if (size > view_.Length() && size >= viewRemapAt_ && !viewRefused_) {
      viewRefused_ = !view_.Map(file_.Fd(), size, size);
      viewRemapAt_ = 2 * size;
    }
    n = static_cast<size_t>(std::min<uint64_t>(n, size > off ? size - off : 0));
  }
  if (n && view_.Read(off, out, n)) return n;
  if (view_.Length() >= off + n) view_.Unmap();  // the file was cut short under the view
  return file_.ReadSome(off, out, n);
}

void TDbfTable::DropReadAhead() {
  if (opt_.shared && cacheCount_) {
    cacheCount_ = 0;
    BlockChanged();
  }
}

void TDbfTable::SetPassReadAhead(bool on) {
  if (!on) DropReadAhead();
}

void TDbfTable::WriteRecord(uint32_t recno, const uint8_t* buf) {
  if (opt_.readOnly) ThrowTable(EG_READONLY, "Table is read-only", path_, "write");
  if (recno < 1 || recno > hdr_.recCount) ThrowTable(EG_BOUND, "Record number out of range", path_, "write");
  if (IsPending(recno)) {
    std::memcpy(pending_.data() + static_cast<size_t>(recno - pendingFirst_) * hdr_.recordLen, buf, hdr_.recordLen);
  } else {
    file_.WriteAt(RecordOffset(recno), buf, hdr_.recordLen);
  }
  if (recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_) {
    std::memcpy(cache_.data() + static_cast<size_t>(recno - cacheFirst_) * hdr_.recordLen, buf, hdr_.recordLen);
    BlockChanged();
  }
  countDirty_ = true;  // the date of last update changes with any write; stored at Flush
  NoteMemoStarts(buf);
}

void TDbfTable::LockHeader() { file_.LockWait(HeaderLockOffset(), 1, true); }

uint32_t TDbfTable::AppendRecord(const uint8_t* buf, bool lockIt) {
  if (opt_.readOnly) ThrowTable(EG_READONLY, "Table is read-only", path_, "append");
  appendUndone_ = true;
  uint64_t hdrLock = HeaderLockOffset();
  uint64_t sizeBefore = 0;  // shared use: the file's length under the header lock
  if (opt_.shared) {
    LockHeader();
    sizeBefore = file_.Size();
    hdr_.recCount = std::max(hdr_.recCount, RecordsInFile(hdr_, sizeBefore));
    DropReadAhead();
  }
  if (!opt_.shared) {
    if (pending_.size() >= kCacheBytes) FlushPending();
    if (hdr_.recCount == 0xFFFFFFFFu) ThrowTable(EG_WRITE, "Table is full", path_, "append");
    if (!pendingCount_) pendingFirst_ = hdr_.recCount + 1;
    pending_.insert(pending_.end(), buf, buf + hdr_.recordLen);
    ++pendingCount_;
    countDirty_ = true;
    NoteMemoStarts(buf);
    return ++hdr_.recCount;
  }
  uint32_t recno = 0;
  bool locked = false, wrote = false;
  try {
    if (hdr_.recCount == 0xFFFFFFFFu) ThrowTable(EG_WRITE, "Table is full", path_, "append");
    recno = hdr_.recCount + 1;
    // The new record's lock comes first: while another user holds the file lock (whose range covers
    // it) the append is refused rather than adding a record someone else controls.
    if (lockIt && opt_.shared && !flocked_) {
      if (!file_.TryLock(RecordLockOffset(recno), 1, true)) {
        file_.Unlock(hdrLock, 1);
        return 0;
      }
      locked_.insert(recno);
      locked = true;
    }
    std::vector<uint8_t> out(buf, buf + hdr_.recordLen);
    out.push_back(kEofMarker);
    wrote = true;
    file_.WriteAt(RecordOffset(recno), out.data(), out.size());
    hdr_.recCount = recno;
    countDirty_ = true;
    if (opt_.shared) WriteCount(false);
  } catch (...) {
    // A record written in part (or whole, without its end mark or its count) would be counted by the
    // next user's append from the file's length: the file goes back to its length before, under the
    // header lock nobody else appends through, and the count with it.
    if (wrote) {
      try {
        file_.Truncate(sizeBefore);
        hdr_.recCount = recno - 1;
        countDirty_ = false;
      } catch (...) {
        appendUndone_ = false;
      }
    }
    if (locked) {
      file_.Unlock(RecordLockOffset(recno), 1);
      locked_.erase(recno);
    }
    file_.Unlock(hdrLock, 1);
    throw;
  }
  if (opt_.shared) file_.Unlock(hdrLock, 1);
  NoteMemoStarts(buf);
  return recno;
}

void TDbfTable::WriteCount(bool takeHeaderLock) {
  // In shared use the count stored is the one the file holds now, under the header lock, so a stale
  // count of ours never overwrites another user's larger one.
  bool lock = takeHeaderLock && opt_.shared;
  if (lock) {
    LockHeader();
    hdr_.recCount = RecordsInFile(hdr_, file_.Size());
  }
  uint8_t b[8];
  StampHeader(b, hdr_.version, hdr_.recCount);
  try {
    file_.WriteAt(0, b, 8);
  } catch (...) {
    if (lock) file_.Unlock(HeaderLockOffset(), 1);
    throw;
  }
  if (lock) file_.Unlock(HeaderLockOffset(), 1);
  countDirty_ = false;
}

void TDbfTable::Flush() {
  FlushPending();
  if (countDirty_ && !opt_.readOnly) WriteCount();
}

uint64_t TDbfTable::RecordLockOffset(uint32_t recno) const {
  switch (scheme_) {
    case LockScheme::Clipper: return kClipperBase + recno;
    case LockScheme::VfpStructural: return kVfpStructBase - recno;
    case LockScheme::Vfp: return kVfpBase + RecordOffset(recno);
  }
  return 0;
}

void TDbfTable::FileLockRange(uint64_t& start, uint64_t& len) const {
  switch (scheme_) {
    case LockScheme::Clipper: start = kClipperBase + 1; len = kClipperBase; break;
    case LockScheme::VfpStructural: start = 0x77FFFFFFull; len = 0x07FFFFFFull; break;
    case LockScheme::Vfp: start = kVfpBase + 1; len = 0x3FFFFFFDull; break;
  }
}

uint64_t TDbfTable::HeaderLockOffset() const {
  switch (scheme_) {
    case LockScheme::Clipper: return kClipperBase;
    case LockScheme::VfpStructural: return kVfpStructBase;
    case LockScheme::Vfp: return kVfpBase;
  }
  return 0;
}

bool TDbfTable::RLock(uint32_t recno) {
  if (!opt_.shared || flocked_) return true;
  if (locked_.count(recno)) return true;
  if (recno < 1 || recno > hdr_.recCount) return false;
  if (!file_.TryLock(RecordLockOffset(recno), 1, true)) return false;
  locked_.insert(recno);
  DropReadAhead();
  return true;
}

bool TDbfTable::LockedElsewhere(uint32_t recno) const {
  return opt_.shared && OfdLockedElsewhere(file_.Fd(), RecordLockOffset(recno), F_WRLCK);
}

bool TDbfTable::OpenElsewhere() const { return opt_.shared && OfdLockedElsewhere(file_.Fd(), kOpenLockOffset, F_WRLCK); }

uint64_t TDbfTable::WriteStamp() const {
  struct stat st {};
  if (::fstat(file_.Fd(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_mtim.tv_nsec);
}

void TDbfTable::Unlock(uint32_t recno) {
  if (locked_.erase(recno)) file_.Unlock(RecordLockOffset(recno), 1);
}

bool TDbfTable::FLock() {
  if (!opt_.shared || flocked_) return true;
  uint64_t s, l;
  FileLockRange(s, l);
  if (!file_.TryLock(s, l, true)) return false;
  // The file lock covers the record locks' bytes; drop the separate ones (the range lock holds them).
  locked_.clear();
  flocked_ = true;
  DropReadAhead();
  return true;
}

void TDbfTable::UnlockAll() {
  if (!opt_.shared) return;
  if (flocked_) {
    uint64_t s, l;
    FileLockRange(s, l);
    file_.Unlock(s, l);
    flocked_ = false;
  }
  for (uint32_t r : locked_) file_.Unlock(RecordLockOffset(r), 1);
  locked_.clear();
}

void TDbfTable::SetStructuralFlag(bool on) {
  if (opt_.readOnly) ThrowTable(EG_READONLY, "Table is read-only", path_, "write");
  uint8_t flags = on ? (hdr_.tableFlags | kFlagStructuralCdx) : (hdr_.tableFlags & ~kFlagStructuralCdx);
  if (flags == hdr_.tableFlags) return;
  hdr_.tableFlags = flags;
  file_.WriteAt(kOffTableFlags, &flags, 1);
}

void TDbfTable::RequireExclusive(const char* op) const {
  if (opt_.readOnly) ThrowTable(EG_READONLY, "Table is read-only", path_, op);
  if (opt_.shared) ThrowTable(EG_SHARED, "Exclusive use of the table is required", path_, op);
}

void TDbfTable::BlankRecord(uint8_t* buf) const {
  std::memset(buf, ' ', hdr_.recordLen);
  if (!hdr_.IsVfp()) return;
  for (const auto& f : hdr_.fields) {
    if (std::strchr("IBYTGPMQ0", f.type) && !(f.type == 'M' && f.len == 10)) std::memset(buf + f.offset, 0, f.len);
    if (f.type == 'V') std::memset(buf + f.offset, ' ', f.len);
  }
  if (hdr_.nullFlagsField >= 0) {
    const auto& nf = hdr_.fields[hdr_.nullFlagsField];
    for (const auto& f : hdr_.fields)
      if (f.nullBit >= 0) buf[nf.offset + f.nullBit / 8] |= static_cast<uint8_t>(1u << (f.nullBit % 8));
  }
}

void TDbfTable::Pack() {
  RequireExclusive("pack");
  Flush();
  uint32_t r = 0;
  WriteReplacement("pack", [&](uint8_t* rec) {
    while (++r <= hdr_.recCount) {
      ReadRecord(r, rec);
      if (rec[0] != kDeletedFlag) return true;
    }
    return false;
  });
}

void TDbfTable::Rewrite(const std::vector<uint32_t>& order) {
  RequireExclusive("rewrite");
  Flush();
  for (uint32_t r : order)
    if (r > hdr_.recCount) ThrowTable(EG_ARG, "No such record: " + std::to_string(r), path_, "rewrite");
  size_t i = 0;
  WriteReplacement("rewrite", [&](uint8_t* rec) {
    if (i >= order.size()) return false;
    const uint32_t r = order[i++];
    if (r == 0) BlankRecord(rec);
    else ReadRecord(r, rec);
    return true;
  });
}

// New memo text goes to a copy of the memo file (the same pair id: it holds every old text where it
// was), which takes the memo's name just before the new table takes the table's: a rewrite stopped
// before leaves the memo file as it was, never grown by texts no record points at.
void TDbfTable::RewriteFrom(const std::function<bool(uint8_t*)>& next) {
  RequireExclusive("rewrite");
  Flush();
  if (!memo_) {
    WriteReplacement("rewrite", next);
    return;
  }
  const std::string memoPath = memo_->Path();
  const MemoKind kind = hdr_.Memo();
  const bool dbase4 = hdr_.version == 0x8B || hdr_.version == 0xCB;
  TScratchGuard copy(ScratchName(memoPath, ".tmp"));
  {
    TRawFile in = TRawFile::Open(memoPath, TRawFile::Mode::ReadOnly);
    TRawFile out = TRawFile::CreateNew(copy.Path());
    std::vector<uint8_t> buf(1u << 20);
    for (uint64_t at = 0;;) {
      const size_t got = in.ReadSome(at, buf.data(), buf.size());
      if (got == 0) break;
      out.WriteAt(at, buf.data(), got);
      at += got;
    }
  }
  std::unique_ptr<TMemoFile> old = std::move(memo_);
  bool swapped = false;
  try {
    memo_ = TMemoFile::Open(copy.Path(), kind, false, dbase4);
    AttachMemo();
    WriteReplacement("rewrite", next, &copy, memoPath);
  } catch (...) {
    // Stopped before the memo's rename, the old memo file stays; after it, the new one (a copy holding
    // every old text where it was) is the table's.
    swapped = copy.Path().empty() || ::access(OsName(copy.Path()).c_str(), F_OK) != 0;
    memo_.reset();
    memo_ = swapped ? TMemoFile::Open(memoPath, kind, false, dbase4) : std::move(old);
    AttachMemo();
    throw;
  }
  memo_ = TMemoFile::Open(memoPath, kind, false, dbase4);
  AttachMemo();
}

void TDbfTable::WriteReplacement(const char* op, const std::function<bool(uint8_t*)>& next, TScratchGuard* memoCopy,
                                 const std::string& memoPath) {
  std::string tmp = ScratchName(path_, ".tmp");
  uint32_t kept = 0;
  try {
    TRawFile out = TRawFile::CreateNew(tmp);
    std::vector<uint8_t> head(hdr_.headerLen);
    file_.ReadExact(0, head.data(), head.size());
    uint64_t pos = hdr_.headerLen;
    std::vector<uint8_t> rec(hdr_.recordLen);
    std::vector<uint8_t> chunk;
    chunk.reserve(kCacheBytes + hdr_.recordLen);
    while (next(rec.data())) {
      chunk.insert(chunk.end(), rec.begin(), rec.end());
      ++kept;
      if (chunk.size() >= kCacheBytes) {
        out.WriteAt(pos, chunk.data(), chunk.size());
        pos += chunk.size();
        chunk.clear();
      }
    }
    chunk.push_back(kEofMarker);
    out.WriteAt(pos, chunk.data(), chunk.size());
    StampHeader(head.data(), hdr_.version, kept);
    out.WriteAt(0, head.data(), head.size());
    // The new file carries our exclusive open lock before it takes the table's name, so nobody can
    // open the table between the swap and our use of it.
    if (!out.TryLock(kOpenLockOffset, 1, true)) ThrowTable(EG_WRITE, std::string("Could not lock the new file"), tmp, op);
    // Memo blocks stay where they are (as dBASE and Clipper leave them after a pack): records keep their
    // block numbers and the memo file is not touched, so the swap is this one rename.
    if (memoCopy) {
      ReplacePairByRename(memoCopy->Path(), memoPath, tmp, path_);
      memoCopy->Release();
    } else {
      ReplaceByRename(tmp, path_);
    }
    out.SetPath(path_);
    file_ = std::move(out);
    view_.Unmap();
  } catch (...) {
    std::remove(OsName(tmp).c_str());
    throw;
  }
  hdr_.recCount = kept;
  countDirty_ = false;
  memoStarts_ = {};  // a rewrite may point records at new memos
  cacheCount_ = 0;
  BlockChanged();
  locked_.clear();
  flocked_ = false;
}

void TDbfTable::Zap() {
  RequireExclusive("zap");
  pending_.clear();
  pendingCount_ = pendingFirst_ = 0;
  uint8_t eof = kEofMarker;
  file_.Truncate(hdr_.headerLen);
  file_.WriteAt(hdr_.headerLen, &eof, 1);
  hdr_.recCount = 0;
  WriteCount();
  cacheCount_ = 0;
  BlockChanged();
  view_.Unmap();  // the file was cut short under it
  memoStarts_ = {};
  if (memo_) memo_->Reset();
}

void TDbfTable::AttachMemo() {
  if (memo_ && memo_->Kind() == MemoKind::Dbt) memo_->SetStartTest([this](uint32_t block) { return MemoStartsAt(block); });
}

bool TDbfTable::MemoStartsCurrent() const {
  const TMemoStarts& m = memoStarts_;
  if (!m.built || !opt_.shared) return m.built;
  return m.memoSize == memo_->FileSize() && m.dbfSize == file_.Size() && m.dbfStamp == WriteStamp();
}

bool TDbfTable::MemoStartsAt(uint32_t block) {
  TMemoStarts& m = memoStarts_;
  if (!MemoStartsCurrent()) BuildMemoStarts();
  return std::binary_search(m.blocks.begin(), m.blocks.end(), block) || m.added.count(block) > 0;
}

// Reads the records straight from the file (and the appends still held in memory), not through the
// read-ahead block: a caller may be holding a record it was given from that block. In shared use the
// records are those the file holds, whatever count we last read.
void TDbfTable::BuildMemoStarts() {
  TMemoStarts m;
  if (opt_.shared) {
    // Taken before the records are read: a write that lands meanwhile has the set built again.
    m.memoSize = memo_->FileSize();
    m.dbfStamp = WriteStamp();
    m.dbfSize = file_.Size();
  }
  std::vector<const TFieldDesc*> memos;
  for (const auto& f : hdr_.fields)
    if (f.IsMemo()) memos.push_back(&f);
  const size_t len = hdr_.recordLen;
  const uint32_t inFile = pendingCount_ ? pendingFirst_ - 1
                          : opt_.shared  ? std::max(hdr_.recCount, RecordsInFile(hdr_, m.dbfSize))
                                         : hdr_.recCount;
  const uint32_t per = std::max<uint32_t>(1, static_cast<uint32_t>(kCacheBytes / len));
  std::vector<uint8_t> chunk;
  auto take = [&](const uint8_t* rec) {
    for (const TFieldDesc* f : memos)
      if (const uint32_t b = MemoBlockOf(hdr_, *f, rec)) m.blocks.push_back(b);
  };
  for (uint32_t first = 1; !memos.empty() && first <= inFile; first += per) {
    const uint32_t n = std::min(per, inFile - first + 1);
    chunk.resize(static_cast<size_t>(n) * len);
    const size_t got = file_.ReadSome(RecordOffset(first), chunk.data(), chunk.size()) / len;
    for (size_t i = 0; i < got; ++i) take(chunk.data() + i * len);
    if (got < n) break;
  }
  for (uint32_t i = 0; !memos.empty() && i < pendingCount_; ++i) take(pending_.data() + static_cast<size_t>(i) * len);
  std::sort(m.blocks.begin(), m.blocks.end());
  m.blocks.erase(std::unique(m.blocks.begin(), m.blocks.end()), m.blocks.end());
  m.built = true;
  memoStarts_ = std::move(m);
}

void TDbfTable::NoteMemoStarts(const uint8_t* rec) {
  TMemoStarts& m = memoStarts_;
  if (!m.built) return;
  if (opt_.shared) {
    // Ours cannot be told from another user's write that came with it: built again when next needed.
    m.built = false;
    return;
  }
  for (const auto& f : hdr_.fields)
    if (f.IsMemo())
      if (const uint32_t b = MemoBlockOf(hdr_, f, rec)) m.added.insert(b);
  if (m.added.size() > 4096) {
    const size_t was = m.blocks.size();
    m.blocks.insert(m.blocks.end(), m.added.begin(), m.added.end());
    std::inplace_merge(m.blocks.begin(), m.blocks.begin() + static_cast<std::ptrdiff_t>(was), m.blocks.end());
    m.added.clear();
  }
}

}  // namespace kv::xbase
