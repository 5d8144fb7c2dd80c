// A DBF table file with its memo file: records by number, appends, locks, pack and zap. This layer moves
// record bytes; the work areas above it turn them into values.
//
// Lock state of one open table (one open file description; locks of two opens conflict, even in one
// process):
//   open lock   shared (read) lock on byte 0x7FFFFFFF for a shared open, exclusive for an exclusive one;
//               held from Open to Close, so an exclusive open fails while anyone has the table and the
//               other way round.
//   record      1-byte exclusive lock per locked record, at the scheme's offset (RLock); kept in locked_.
//   file        exclusive lock over the scheme's whole record range (FLock); flocked_.
//   header      1-byte exclusive lock taken (waiting) only for the length of an append, while the record
//               count is re-read, the record written and the count stored.
// Offsets (scheme Clipper for the NTX family, VFP for the CDX family):
//   Clipper        record 1,000,000,000 + recno   file 1,000,000,001 len 1,000,000,000   header 1,000,000,000
//   VFP structural record 0x7FFFFFFE - recno      file 0x77FFFFFF len 0x07FFFFFF         header 0x7FFFFFFE
//   VFP            record 0x40000000 + header_len + (recno-1) * record_len
//                                                 file 0x40000001 len 0x3FFFFFFD         header 0x40000000
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/xbase/dbf_file.h"
#include "platform/xbase/dbf_header.h"
#include "platform/xbase/memo_file.h"

namespace kv::xbase {

class TScratchGuard;

enum class LockScheme { Clipper, VfpStructural, Vfp };

struct TOpenOptions {
  bool shared = true;
  bool readOnly = false;
  // Which driver family the table is used with: decides the lock scheme ("DBFNTX" -> Clipper offsets,
  // "DBFCDX"/"COMIX"/"SIXCDX" -> VFP offsets). Empty: from the version byte.
  std::string driver;
};

// The position of the open lock (outside every scheme's record and file ranges).
inline constexpr uint64_t kOpenLockOffset = 0x7FFFFFFF;

class TDbfTable {
 public:
  ~TDbfTable();
  // Opens a table; a refused share gives a kEgOpen error with OS code 32; a damaged file a corruption error.
  static std::unique_ptr<TDbfTable> Open(const std::string& path, const TOpenOptions& opt);
  // Creates a table and its memo file (when a field is a memo) with no records. Field lengths and names
  // are checked; throws kEgArg on a bad structure, kEgCreate when the file cannot be made.
  static void Create(const std::string& path, std::vector<TFieldDesc> fields, MemoKind memo);

  const std::string& Path() const { return file_.Path(); }
  const TDbfHeader& Header() const { return hdr_; }
  const std::vector<TFieldDesc>& Fields() const { return hdr_.fields; }
  size_t RecordLen() const { return hdr_.recordLen; }
  bool Shared() const { return opt_.shared; }
  bool ReadOnly() const { return opt_.readOnly; }
  const TOpenOptions& Options() const { return opt_; }
  TMemoFile* Memo() { return memo_.get(); }
  LockScheme Scheme() const { return scheme_; }

  uint32_t RecCount() const { return hdr_.recCount; }
  // Re-reads the record count another user may have raised (shared opens only). While another user's
  // append holds the header lock, it waits for the append to end, unless `waitForAppends` is false (a
  // reader inside an index section).
  void RefreshCount(bool waitForAppends = true);

  // Record bytes (deletion flag first). recno must be 1..RecCount(). Records are read ahead in blocks
  // while the reads go one by one; in shared use a block is trusted only until the lock protocol shows
  // that someone may have written since (see the read-ahead state below).
  void ReadRecord(uint32_t recno, uint8_t* buf);
  // The record as the file holds it now, in shared use never the copy read ahead before another user's
  // commit (which the copy then takes up); otherwise as ReadRecord.
  void ReadRecordNow(uint32_t recno, uint8_t* buf);
  // Whether the record is marked deleted, its flag read where it lies and nothing else of it: in the
  // appends kept in memory, in the read-ahead block where ReadRecord would take the record from it,
  // else the one byte in the mapped view (which every write reaches), without copying the record.
  // recno must be 1..RecCount().
  bool RecordDeleted(uint32_t recno);
  // The same bytes without a copy where the read-ahead block holds them (valid until the next read of
  // another record); otherwise ReadRecord into `scratch`, which is answered.
  const uint8_t* RecordView(uint32_t recno, uint8_t* scratch) {
    // The common case inline (a scan reads each record's fields from the block): the record in the
    // block and not one we hold locked in shared use.
    if (recno - cacheFirst_ < cacheCount_ && recno <= hdr_.recCount && !IsPending(recno) &&
        !(opt_.shared && IsLocked(recno))) {
      lastRead_ = recno;
      return cache_.data() + static_cast<size_t>(recno - cacheFirst_) * hdr_.recordLen;
    }
    return RecordViewRead(recno, scratch);
  }
  // A number that changes whenever the read-ahead block does (filled, dropped, a record in it written),
  // never the same for two blocks of any table: a pointer RecordView answered into the block stays good,
  // its bytes unchanged, while the number stays.
  uint64_t BlockGeneration() const { return blockGen_; }
  // Shared use: forgets what was read ahead, so the next read goes to the file (a new position, SKIP 0).
  void DropReadAhead();
  // A reading pass over the whole table (a statistics procedure's snapshot of its values): records are
  // read ahead in blocks during it, as in every scan; turning it off drops what was read ahead, so the
  // next read sees other users' changes again.
  void SetPassReadAhead(bool on);
  void WriteRecord(uint32_t recno, const uint8_t* buf);
  // Appends the record under the header lock; returns its number. lockIt (shared use) takes the new
  // record's lock first; when another user's lock covers it nothing is added and the answer is 0.
  uint32_t AppendRecord(const uint8_t* buf, bool lockIt);
  // After AppendRecord threw in shared use: whether the file is as it was before it (what it had
  // written cut off again), so that the orders' sections may end clean.
  bool AppendUndone() const { return appendUndone_; }
  // Stores the header's count and date of last update (an append in shared use stores its count at
  // once; everything else at Flush, commit and close).
  void Flush();

  bool RLock(uint32_t recno);
  void Unlock(uint32_t recno);
  bool FLock();
  void UnlockAll();
  bool IsLocked(uint32_t recno) const { return flocked_ || locked_.count(recno) > 0; }
  bool FLocked() const { return flocked_; }
  const std::set<uint32_t>& LockedRecords() const { return locked_; }
  // Shared use: whether another user (another open of the table) holds the record's lock or a file lock
  // over it. A record appended in shared use stays locked until its writer commits it and lets it go, or
  // dies: until then its values, and so its keys, may still change.
  bool LockedElsewhere(uint32_t recno) const;
  // Shared use: whether another open of the table (another user, or another work area) holds it now.
  bool OpenElsewhere() const;
  // The file's time of last change as the system keeps it (nanoseconds): another user's write moves it.
  uint64_t WriteStamp() const;

  // Sets or clears the "structural CDX exists" flag (byte 28), as the index code does when it creates
  // or drops a table's structural index. The lock scheme chosen at open stays until the next open.
  void SetStructuralFlag(bool on);

  // Removes deleted records: the live ones are written to a new file that then replaces the table
  // (rename), so an interruption leaves the old table whole. Needs exclusive use.
  void Pack();
  // Writes the table anew with the records listed, in that order (0 = a blank record), the same way:
  // a new file replaces the table in one rename, memo blocks untouched. Needs exclusive use.
  void Rewrite(const std::vector<uint32_t>& order);
  // Writes the table anew from the records next() gives (false: no more), the same way: one rename, memo
  // blocks untouched. next() may write new memo text: it goes to a copy of the memo file, synced and
  // renamed over it just before the table's rename, so the new table never points at blocks not yet on
  // disk and a rewrite stopped before leaves the memo file as it was. Needs exclusive use.
  void RewriteFrom(const std::function<bool(uint8_t*)>& next);
  // Removes every record and empties the memo file. Needs exclusive use.
  void Zap();

  // Fills buf with a blank record (spaces; VFP binary fields zero; nullable fields NULL).
  void BlankRecord(uint8_t* buf) const;

 private:
  TDbfTable() = default;
  const uint8_t* RecordViewRead(uint32_t recno, uint8_t* scratch);
  void OpenFiles();
  void WriteCount(bool takeHeaderLock = true);
  uint64_t RecordOffset(uint32_t recno) const { return hdr_.headerLen + static_cast<uint64_t>(recno - 1) * hdr_.recordLen; }
  uint64_t RecordLockOffset(uint32_t recno) const;
  void FileLockRange(uint64_t& start, uint64_t& len) const;
  uint64_t HeaderLockOffset() const;
  void RequireExclusive(const char* op) const;
  // The header and the records next() gives (false: no more) written to a scratch file that replaces
  // the table (file_replace.h), which stays open exclusively under its name.
  // With memoCopy, that new memo file takes memoPath's name together with the table (ReplacePairByRename).
  void WriteReplacement(const char* op, const std::function<bool(uint8_t*)>& next, TScratchGuard* memoCopy = nullptr,
                        const std::string& memoPath = {});

  std::string path_;
  TOpenOptions opt_;
  TRawFile file_;
  TDbfHeader hdr_;
  std::unique_ptr<TMemoFile> memo_;
  LockScheme scheme_ = LockScheme::Clipper;
  std::set<uint32_t> locked_;
  bool flocked_ = false;
  bool countDirty_ = false;
  bool appendUndone_ = true;  // see AppendUndone
  void FlushPending();
  // The header lock, waited for while someone holds it.
  void LockHeader();
  bool IsPending(uint32_t recno) const { return pendingCount_ && recno >= pendingFirst_ && recno - pendingFirst_ < pendingCount_; }
  // Exclusive use: records appended last, kept in memory as one run (up to about 256 KB) and written
  // with one call when the run is full, at Flush and close, and before pack; a bulk load then costs a
  // write per run instead of two per record. Nobody else can read the table meanwhile.
  std::vector<uint8_t> pending_;
  uint32_t pendingFirst_ = 0, pendingCount_ = 0;
  // Read-ahead of whole records. Exclusive use keeps it until we change the records ourselves (our writes
  // go into it too). Shared use:
  //   empty    the next read goes to the file and, when reads go one record after another, fills a block
  //   filled   records of the block are served from memory, except a record we hold locked, which is read
  //            again from the file (and its copy refreshed)
  //   dropped  on every lock we take (record, file, the header lock of an append), when a count read again
  //            differs (another user appended), and when the work area starts afresh (GO TOP, GO BOTTOM,
  //            SEEK, SKIP 0): the same points at which the lock protocol lets one user see another's
  //            committed writes.
  std::vector<uint8_t> cache_;
  uint32_t cacheFirst_ = 0, cacheCount_ = 0;
  uint64_t blockGen_ = 0;
  void BlockChanged() {
    static uint64_t generations = 0;
    blockGen_ = ++generations;
  }
  uint32_t lastRead_ = 0;  // the record read last (a read next to it starts a read-ahead run)
  // A record that an index walk, a seek or GOTO jumped to, read through the mapped view.
  void JumpRead(uint32_t recno, uint8_t* buf);
  // The table file mapped, for the small reads of records jumped to (JumpBlock): without a system call,
  // and without a copy of its own to keep in step with our writes (they reach the view through the
  // system's cache).
  TFileView view_;
  bool viewRefused_ = false;
  // The mapping reaches to twice the file's length when it was made, and the file is mapped again once
  // it has grown to that length: a table that other users append to grows at every append, and mapping
  // it anew for each read past the view (unmapping the old view costs every processor a flush) cost
  // more than the reads themselves, as did reading each record appended since from the file.
  uint64_t viewRemapAt_ = 0;
  size_t JumpBlock(uint64_t off, uint8_t* out, size_t n);

  // The blocks at which a record's memo starts (every memo field of every record, deleted ones too), for
  // the dBASE III memo reader (TMemoFile::SetStartTest). Built from the records the first time a memo
  // reaches the end of a block with neither end marker nor padding. Exclusive use: our writes add their
  // records' blocks. Shared use: built again after any write, ours or another user's (seen as a change of
  // the memo file's length, the table's length or its write time); a new memo always lengthens the memo
  // file. Blocks of memos no record points at any more stay in: those texts are never read on into.
  struct TMemoStarts {
    bool built = false;
    uint64_t memoSize = 0, dbfSize = 0, dbfStamp = 0;  // shared use: the files when it was built
    std::vector<uint32_t> blocks;                      // sorted
    std::set<uint32_t> added;                          // by our writes since, merged into blocks now and then
  };
  TMemoStarts memoStarts_;
  bool MemoStartsCurrent() const;
  bool MemoStartsAt(uint32_t block);
  void BuildMemoStarts();
  void NoteMemoStarts(const uint8_t* rec);
  void AttachMemo();
};

// The checks of a new table's structure (names, types, lengths, decimals, record length), which also
// upper-case names and types and fix the lengths of D, L and M; throws kEgArg naming path and op.
void CheckNewStructure(std::vector<TFieldDesc>& fields, const std::string& path, const char* op);

// Finds the memo file of a table ("T.DBF" -> "T.FPT"/"T.fpt"), "" when none exists.
std::string FindMemoFile(const std::string& dbfPath, MemoKind kind);

// Before a new pair is renamed over an existing table whose header carries no pair id (a table from
// another xBase program, or one whose header another program rewrote), stamps that table and its memo
// file memoPath (when it exists) with one fresh common id, synced: cut short between the renames, the
// old table then sits beside a memo file with another id and the open refuses it. A table that already
// carries an id, or a file that is no table, is left alone. Throws when the table cannot be written.
void MarkUnmarkedPair(const std::string& tablePath, const std::string& memoPath);

}  // namespace kv::xbase
