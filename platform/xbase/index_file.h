// One open index file (an NTX file or a CDX bag) as its orders read and change it page by page: the
// classic lock bytes, the header's update counter that tells when another process changed pages, the
// mark our writer leaves on disk while the file may not match its table, and the pages kept in memory
// by a private (exclusive or temporary) user until commit.
//
// Bytes of the first header this layer owns (NTX page 0, CDX directory header), beside the format's:
//   NTX  offset size meaning                          CDX directory header
//           2    2 update counter (wraps at 16 bits)      8    4 update counter
//        1000    4 "KVIX": the facts below are ours       24    1 change mark
//        1016    1 change mark                            28    4 "KVIX"
//        1017    1 laid out beside other users (below)    32    4 tag set (below)
//        1020    4 update counter, 32 bits
// The NTX format's own counter wraps after 65,536 changes, and a reader that last looked 65,536 changes
// ago (a multiple of it) would find the counter where it left it and trust pages that have moved: every
// write moves the wider counter of ours with it, and both are read as one.
// The NTX "beside" mark: the order was laid out while other users had its table open (or one came,
// wrote and went meanwhile). Those that do not have this file open never place their changes in it, so
// every open lays it out again from the table, as does the last area of a process closing it alone; the
// mark goes when a layout finds nobody else with the table open.
// The CDX tag set goes up whenever a tag is added or given again, or the file laid out anew: a tag given
// again may take the place (its header's offset) of the one it replaces, so a user who holds the file open
// reads its tags' headers again when it moved, not only those whose place changed.
// The change mark (2 = this copy was replaced by a new file of the same name) is nonzero from the moment a change of the table may reach the file until the index
// agrees with it again: set before a record is written or appended, cleared once its keys are placed
// (shared use), or kept for as long as a private user holds pages it has not written. A mark found at
// open means a writer died in between, and the file is not trusted. Other programs leave these
// reserved bytes zero, which reads as "no mark, no facts of ours".
//
// States of a file (shared use), and what holds in each:
//   idle     no lock held; cached pages may be stale: the next section compares the counters first
//   reading  shared lock on the lock byte; pages read are current
//   trusted  no lock: the counters and mark read at its start were those last seen, so the pages in
//            memory are current; a page wanted from the file is copied without the lock and kept when
//            the counters and mark still stand after the copy (a writer puts its mark on before it
//            changes a page, and takes it off only with the counters moved on, so a page copied
//            while a change was under way meets other counters or the mark); else the lock is taken
//            (reading) or, when the counters moved meanwhile, the read ends with TIndexMoved
//   writing  exclusive lock, mark on disk; pages are written through as they change; at the end the
//            counters go up, the mark is cleared and the lock released
// A private user takes no locks; its changed pages wait in `pending_` until Flush (commit, close), with
// the mark on disk from the first change to the flush.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/dbf_file.h"
#include "platform/xbase/index_key.h"

namespace kv::xbase {

// Thrown out of a trusted read section (TIndexFile::BeginTrusted) when a page had to come from the
// file and the counters had moved meanwhile: what was read from memory may belong to the state before
// that change, so the caller runs its read again in a locked section.
struct TIndexMoved {};

namespace kvhdr {
inline constexpr int kNtxOffSig = 1000;
inline constexpr int kNtxOffMark = 1016;
inline constexpr int kNtxOffBeside = 1017;
inline constexpr int kNtxOffCounter = 1020;
inline constexpr int kCdxOffMark = 24;
inline constexpr int kCdxOffSig = 28;
inline constexpr int kCdxOffTagSet = 32;
inline constexpr const char* kSig = "KVIX";
// Facts of one order, kept where the order's header has room (NTX page 0 after the signature, CDX tag
// header at 28): valid only while the counter still has the value they were written with.
//   NTX 1004 / CDX tag 32  4 the update counter the facts were written with
//   NTX 1008 / CDX tag 36  4 keys in the order
//   NTX 1012 / CDX tag 40  4 records of the table the order accounts for
inline constexpr int kNtxOffFacts = 1004;
inline constexpr int kCdxTagOffSig = 28;
inline constexpr int kCdxTagOffFacts = 32;
// The change mark's value in a file that a rebuild has replaced under its name.
inline constexpr char kReplaced = 2;
}  // namespace kvhdr

class TIndexFile {
 public:
  // Opens the file for reading and writing (reading only with readOnly). `priv`: nobody else uses it.
  TIndexFile(const std::string& path, IndexFormat fmt, bool priv, bool readOnly);
  ~TIndexFile();
  TIndexFile(const TIndexFile&) = delete;
  TIndexFile& operator=(const TIndexFile&) = delete;

  const std::string& Path() const { return path_; }
  IndexFormat Format() const { return fmt_; }
  bool Private() const { return priv_; }
  bool ReadOnly() const { return readOnly_; }

  // Bytes [off, off + len) as they are now: a pending page or the file. Short reads raise the
  // corruption error naming `what`.
  std::string Read(uint64_t off, size_t len);
  // The same into `out` (len bytes), for reading pages without a buffer of their own.
  void ReadInto(uint64_t off, char* out, size_t len);
  // The same for a long span into `out` (its room reused), in one read of the file with the pending
  // pages laid over it: a walk through a whole order reads ahead instead of a page at a time.
  void ReadSpan(uint64_t off, size_t len, std::string& out);
  // A page or header changed by an order (only inside a write section).
  void Write(uint64_t off, const std::string& bytes);
  // The end of the file, pages not yet written included.
  uint64_t End();
  // Room for a new page of `len` bytes at the end of the file.
  uint64_t Extend(size_t len);

  // The first header (NTX page 0, CDX directory header) as the orders change it; TouchHeader() writes
  // it at the end of the write section.
  std::string& Header() { return header_; }
  void TouchHeader() { headerDirty_ = true; }

  // Goes up whenever something else than this object's own writes may have changed the pages
  // (another process's change seen by its counters): the orders drop their cached pages then.
  uint64_t Foreign() const { return foreign_; }
  // Goes up with every change (cursors into the pages are stale then).
  uint64_t Version() const { return version_; }
  // Goes up whenever a new file took the name (laid out again here or by another user).
  uint64_t Replacements() const { return replacements_; }

  // The extra counters the freshness check reads (CDX tag headers): offsets of 4-byte counters.
  // The same offsets again (each time another user's change is taken up) keep the mapping of the
  // counters: mapping it anew cost a step beside a busy writer two system calls and a flush of the TLB.
  void SetTagCounters(std::vector<uint64_t> offsets) {
    if (offsets == tagCounters_) return;
    tagCounters_ = std::move(offsets);
    viewTried_ = false;
  }

  void BeginRead();
  // A read section without a lock (shared use, outside every other section): taken when the counters
  // and the change mark read now are those this object last saw (one read of the file), so that every
  // page in memory is current and a read served from memory needs no lock. A page that must come from
  // the file takes the shared lock first and checks the counters again; when they moved, TIndexMoved
  // is thrown. False (nothing begun) when the counters moved or a section is open; EndRead ends it.
  bool BeginTrusted();
  void EndRead();
  // `onFinish` runs before the header is written at the end of the section (the orders store their
  // own headers' counters and facts there).
  void BeginWrite();
  void EndWrite(const std::function<void()>& onFinish);
  // A write section given up: with `clean` the table did not change, so the mark goes, unless the
  // section already changed the file; otherwise it stays, and the next open rebuilds or refuses the file.
  void AbandonWrite(bool clean);
  bool Writing() const { return writing_ > 0; }

  // Private use: `onFinish` stores the orders' headers (as at the end of a shared write section), then
  // every pending page is written and the mark cleared.
  void Flush(const std::function<void()>& onFinish = {});
  // Replaces the whole file (REINDEX, PACK): the new bytes take the file's name in one rename, and the
  // old file is marked replaced, so that other users holding it open the new one.
  void Replace(const std::string& bytes);
  // The same with the new file written by `fill`: it hands its pages to `put(bytes, length, offset)` and
  // answers the new header page and the file's length.
  using TPut = std::function<void(const char*, size_t, uint64_t)>;
  void ReplaceWith(const std::function<std::pair<std::string, uint64_t>(const TPut& put)>& fill);

  // Sets the change mark on disk now (private use: before the first pending page).
  void MarkOnDisk();
  bool MarkedOnDisk() const { return markedOnDisk_; }
  // Whether the write section just begun found a change mark on disk that no section of ours left
  // open: a writer stopped between its record and its keys (or gave up a change), so the file may not
  // match the table. The mark is never cleared on trust: the caller checks or rebuilds the orders
  // within this section.
  bool FoundStaleMark() const { return staleMark_; }
  // Shared use, outside every section: whether the counters or the mark on disk may differ from those
  // this object last saw (read through the mapping, without a system call where it can), or a mark was
  // seen there: a stopped writer's mark stays until someone lays the orders out again.
  bool MayHaveMoved() { return !priv_ && !writing_ && (token_.empty() || TokenMarked() || !TokenUnchanged()); }
  // Inside a read section of shared use: whether the file carries a change mark. No writer is inside a
  // section while we hold the read lock, so it is one a writer left when it stopped between its record
  // and its keys (or gave up a change): the orders may not match the table.
  bool MarkSeenReading() const { return !priv_ && reading_ > 0 && !writing_ && TokenMarked(); }

 private:
  int MarkAt() const;
  uint64_t TokenAt() const;
  // Whether the counters last read carried a change mark.
  bool TokenMarked() const {
    const size_t at = static_cast<size_t>(MarkAt()) - TokenAt();
    return token_.size() > at && token_[at] != 0;
  }
  void Lock(bool exclusive);
  void Reopen();
  std::string ReadDisk(uint64_t off, size_t len);
  void ReadDiskInto(uint64_t off, char* out, size_t len);
  void Unlock();
  std::string Token();
  // Whether the counters on disk are still `token_` (what Token() would answer): through the mapped
  // view where it holds them, else read into a buffer kept for it. A shared seek asks this once per
  // seek; a token built anew cost it an allocation and a copy of the whole window, and a read of the
  // file a system call.
  bool TokenUnchanged();
  void PatchToken(uint64_t off, const std::string& bytes);
  void Refresh();
  void Confirm();
  // A trusted section's read of a page through the mapping, without the lock: true when the counters
  // and mark still stand once it is copied (the copy is then the page as the section's counters have it).
  bool ReadUnlocked(uint64_t off, char* out, size_t len);
  void PutMark(std::string& hdr, bool on) const;
  void WriteRaw(uint64_t off, const std::string& bytes);
  void WritePending();

  std::string path_;
  IndexFormat fmt_;
  bool priv_, readOnly_;
  int fd_ = -1;
  std::string header_;
  bool headerDirty_ = false;
  std::map<uint64_t, std::string> pending_;
  size_t pendingBytes_ = 0;
  uint64_t end_ = 0;
  uint64_t foreign_ = 0, version_ = 0, replacements_ = 0;
  std::string token_;
  std::vector<uint64_t> tagCounters_;
  std::vector<char> tokenRead_;  // TokenUnchanged's buffer
  // Shared use: the file's first bytes up to the last counter, mapped, so that the check of a trusted
  // section reads the counters without a system call (mapped once per open file and counter layout).
  TFileView view_;
  bool viewTried_ = false;
  // The whole file mapped for its page reads: a search that meets pages not yet in memory copies each
  // from the mapping instead of a system call per page. Mapped at the first page read and again when
  // the file has grown to twice the mapped length; pages beyond it are read from the file.
  TFileView pages_;
  uint64_t pagesRemapAt_ = 0;
  void DropPageView() {
    pages_.Unmap();
    pagesRemapAt_ = 0;
  }
  int reading_ = 0, writing_ = 0;
  bool markedOnDisk_ = false;
  bool staleMark_ = false;
  bool wroteInSection_ = false;  // the write section under way changed a page or a header
  bool privateChanges_ = false;  // private use: changes whose headers wait for the flush
  bool ownLock_ = false;  // shared use: we hold the exclusive lock, so our writes are the token's bytes
  bool trusted_ = false;  // inside a read section begun by BeginTrusted, no lock held yet
  // Shared use, at the end of a write section: the orders' header writes, gathered so that those next to
  // the first header reach the file in one write with it.
  bool gathering_ = false;
  std::vector<std::pair<uint64_t, std::string>> gathered_;
};

}  // namespace kv::xbase
