// Appends in shared use gathered into one batch. Consecutive APPEND BLANKs of one work area keep the
// table's header lock, a lock over the record numbers the batch may take and the exclusive locks of the
// index files their keys went into; the new records stay in memory, their keys wait as a private user's
// do (placed in key order at the write-out), and records, pages and headers reach the files together.
// Nobody else can append or write an order meanwhile, and a reader's view of the files stays the one
// before the batch: a process killed before the write-out leaves the files as they were. While a batch
// is open, the program's calls that may look at it (APPEND BLANK, field changes, UNLOCK) hold its lock,
// and every other entry of a table, an index file or an order list writes the batch out first, so the
// helper thread never meets the program in the same state.
//
// The batch is written out (and every lock it holds let go, the locks of records still held excepted):
//   - when anything but an append touches a table or an index file of the process (a read, a seek, a
//     skip, a write of another record, a commit, a lock, a close): the guards at the table's and the
//     index file's entry points do it first;
//   - when it reaches its size bound, or has lived for its time bound;
//   - when another user knocks: a user about to wait for a lock the batch holds first takes a shared
//     lock on the knock byte of that file (outside every lock range the xBase programs use), and a
//     helper thread of the holder looks at the knock bytes every few milliseconds (as does each append).
//     After a write-out for a knock the holder lets the knockers through before it starts a new batch.
// Order of the write-out: the waiting keys are placed, the index files' change marks go on, then the
// records and the count reach the table, then the pages and the headers with their counters moved on
// and the marks off. A write that fails is reported by the call that wrote the batch out; the helper's failure is left for the
// next call of the program, which writes the batch out again and reports it.
#pragma once

#include <atomic>
#include <cstdint>

namespace kv::xbase {

class TDbfTable;
class TIndexFile;

// The knock byte of a table or index file (past 0x7FFFFFFF, the highest lock byte of every scheme).
inline constexpr uint64_t kKnockOffset = 0x80000000ull;

namespace batch {

namespace detail {
extern std::atomic<bool> open;
extern thread_local int depth;
}  // namespace detail
// Whether a batch is open in this process.
inline bool Open() { return detail::open.load(std::memory_order_acquire); }
// Whether the calling thread is inside an append (TAppendScope).
inline bool InAppend() { return detail::depth > 0; }
// Writes the open batch out; throws what the write throws (the batch then stays, to be written again).
void WriteOut();
// At every entry point of a table or an index file: outside an append, an open batch is written out.
inline void Touch() {
  if (Open() && !InAppend()) WriteOut();
}

// --- used by the table and the index files -----------------------------------------------------------
// Whether `t` holds the open batch.
bool HeldBy(const TDbfTable* t);
// Whether the calling thread is inside an append to `t`.
bool AppendingTo(const TDbfTable* t);
// Whether an index file's write section begun now joins the batch: inside an append of the table that
// holds it.
bool Joining();
// The table starts a batch (its locks taken); the helper thread is started with the first.
void Begin(TDbfTable* t);
// An index file joined the batch (its exclusive lock taken) or left it (its section given up).
void Join(TIndexFile* f);
void Leave(TIndexFile* f);
// Whether the batch should end before another record joins it: its time bound passed, its pages grew
// past their bound, or someone knocked (looked at every millisecond or so).
bool Due();
// The table that holds the batch is closing and its write-out failed: every lock is let go and what
// was in memory is dropped (the files keep the state before the batch, or a mark that has them checked).
void Abandon(TDbfTable* t);
// Whether someone knocks on the file open as fd.
bool Knocked(int fd);
// Takes a knock on fd (a shared lock on its knock byte) until Release.
void Knock(int fd);
void Unknock(int fd);

}  // namespace batch

// Held by APPEND BLANK, field changes and UNLOCK of a work area in shared use (the calls of an append):
// the batch may grow and the helper thread keeps off. A batch of another table is written out first.
class TAppendScope {
 public:
  explicit TAppendScope(TDbfTable* t);
  ~TAppendScope();
  TAppendScope(const TAppendScope&) = delete;
  TAppendScope& operator=(const TAppendScope&) = delete;

 private:
  TDbfTable* prev_;
};

}  // namespace kv::xbase
