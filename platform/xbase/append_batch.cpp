// The open append batch of the process, its helper thread and the knocks (see append_batch.h).
#include "platform/xbase/append_batch.h"

#include <fcntl.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/xbase/dbf_file.h"
#include "platform/xbase/dbf_table.h"
#include "platform/xbase/index_file.h"

namespace kv::xbase::batch {

namespace detail {
std::atomic<bool> open{false};
thread_local int depth = 0;  // TAppendScope nesting
}  // namespace detail

namespace {

using TClock = std::chrono::steady_clock;
// How often the helper looks for knocks, how long a batch lives, how many index page bytes it keeps.
constexpr auto kPoll = std::chrono::milliseconds(2);
constexpr auto kTimeBound = std::chrono::milliseconds(500);
constexpr auto kKnockLook = std::chrono::milliseconds(1);
constexpr size_t kPageBound = 32u << 20;
// After a write-out for a knock: how long the holder waits at most for the knockers to get through.
constexpr auto kLetThrough = std::chrono::seconds(1);

// Process state. Made once and never destroyed (the helper may still wait on it while the program
// ends); a forked child starts from a fresh one with no helper and no batch.
struct TState {
  std::recursive_mutex m;
  // The helper sleeps on its own lock while no batch is open, and never waits for `m`: an append
  // then never has to wake it.
  std::mutex idleM;
  std::condition_variable idle;
  TDbfTable* table = nullptr;
  std::vector<TIndexFile*> files;
  TClock::time_point started, looked;
  bool failed = false;  // the helper's write-out failed: left to the program's next call
  bool helper = false;
};
TState* g = nullptr;
std::once_flag gOnce;

void AfterForkChild() {
  g = new TState();  // the parent's lock and helper do not exist here
  detail::open.store(false);
}
void BeforeFork() { g->m.lock(); }
void AfterForkParent() { g->m.unlock(); }

TState& S() {
  std::call_once(gOnce, [] {
    g = new TState();
    ::pthread_atfork(BeforeFork, AfterForkParent, AfterForkChild);
  });
  return *g;
}

thread_local TDbfTable* tTable = nullptr;  // the table of the innermost append

bool KnockedAny(TState& s) {
  if (Knocked(s.table->Fd())) return true;
  for (TIndexFile* f : s.files)
    if (Knocked(f->Fd())) return true;
  return false;
}

// Writes the batch out and lets its locks go. With `knocked`, waits (a bounded time) until nobody
// knocks on its files any more, so the users that asked get their turn before a new batch.
void WriteOutLocked(TState& s, bool knocked) {
  if (!s.table) return;
  // What the write-out calls is part of the batch, not a reason to write it out.
  struct TInside {
    TInside() { ++detail::depth; }
    ~TInside() { --detail::depth; }
  } inside;
  std::vector<int> fds;
  if (knocked) {
    fds.push_back(s.table->Fd());
    for (TIndexFile* f : s.files) fds.push_back(f->Fd());
  }
  // The keys the orders kept waiting go into the pages first (a file whose placing fails leaves the
  // batch marked on disk, so it is checked against the table).
  for (TIndexFile* f : std::vector<TIndexFile*>(s.files)) f->BatchPlace();
  for (TIndexFile* f : s.files) f->BatchMark();
  s.table->BatchWriteRecords();
  while (!s.files.empty()) {
    s.files.back()->BatchFinish();
    s.files.pop_back();
  }
  s.table->BatchRelease();
  s.table = nullptr;
  s.failed = false;
  detail::open.store(false, std::memory_order_release);
  if (!knocked) return;
  const auto until = TClock::now() + kLetThrough;
  while (TClock::now() < until && std::any_of(fds.begin(), fds.end(), Knocked)) {
    struct timespec pause {0, 200000};
    ::nanosleep(&pause, nullptr);
  }
}

// Looks at the open batch every kPoll. While the program is inside an append it holds the lock and
// its appends look for knocks themselves; the helper only tries the lock, so they never wait for it.
void Helper(TState* s) {
  for (;;) {
    {
      std::unique_lock<std::mutex> idle(s->idleM);
      if (!Open()) s->idle.wait(idle, [] { return Open(); });  // until a batch begins
      else s->idle.wait_for(idle, kPoll);
    }
    if (!s->m.try_lock()) continue;
    if (s->table && !s->failed) {
      const bool knocked = KnockedAny(*s);
      if (knocked || TClock::now() - s->started >= kTimeBound) {
        try {
          WriteOutLocked(*s, knocked);
        } catch (...) {
          s->failed = true;  // the program's next call writes it out again and reports what fails
        }
      }
    }
    s->m.unlock();
  }
}

}  // namespace


void WriteOut() {
  TState& s = S();
  std::lock_guard<std::recursive_mutex> lk(s.m);
  WriteOutLocked(s, false);
}

bool HeldBy(const TDbfTable* t) { return Open() && g->table == t; }
bool AppendingTo(const TDbfTable* t) { return detail::depth > 0 && tTable == t; }
bool Joining() { return detail::depth > 0 && Open() && g->table == tTable; }

void Begin(TDbfTable* t) {
  TState& s = S();
  std::lock_guard<std::recursive_mutex> lk(s.m);
  s.table = t;
  s.files.clear();
  s.failed = false;
  s.started = s.looked = TClock::now();
  detail::open.store(true, std::memory_order_release);
  if (!s.helper) {
    s.helper = true;
    std::thread(Helper, &s).detach();
  }
  std::lock_guard<std::mutex> idle(s.idleM);
  s.idle.notify_all();
}

void Join(TIndexFile* f) {
  TState& s = S();
  std::lock_guard<std::recursive_mutex> lk(s.m);
  if (std::find(s.files.begin(), s.files.end(), f) == s.files.end()) s.files.push_back(f);
}

void Leave(TIndexFile* f) {
  TState& s = S();
  std::lock_guard<std::recursive_mutex> lk(s.m);
  s.files.erase(std::remove(s.files.begin(), s.files.end(), f), s.files.end());
}

bool Due() {
  TState& s = S();
  if (!s.table) return false;
  const auto now = TClock::now();
  if (now - s.started >= kTimeBound) return true;
  for (TIndexFile* f : s.files)
    if (f->PendingBytes() > kPageBound) return true;
  if (now - s.looked < kKnockLook) return false;
  s.looked = now;
  if (!KnockedAny(s)) return false;
  WriteOutLocked(s, true);  // a knock: the knockers go first
  return true;
}

void Abandon(TDbfTable* t) {
  TState& s = S();
  std::lock_guard<std::recursive_mutex> lk(s.m);
  if (s.table != t) return;
  for (TIndexFile* f : s.files) f->BatchDrop();
  s.files.clear();
  t->BatchDrop();
  s.table = nullptr;
  s.failed = false;
  detail::open.store(false, std::memory_order_release);
}

bool Knocked(int fd) { return OfdLockedElsewhere(fd, kKnockOffset, F_WRLCK); }

// A knock that cannot be taken only makes the wait longer.
void Knock(int fd) { OfdLock(fd, kKnockOffset, 1, F_RDLCK, false); }
void Unknock(int fd) { OfdLock(fd, kKnockOffset, 1, F_UNLCK, false); }

}  // namespace kv::xbase::batch

namespace kv::xbase {

TAppendScope::TAppendScope(TDbfTable* t) : prev_(batch::tTable) {
  batch::TState& s = batch::S();
  s.m.lock();
  ++batch::detail::depth;
  batch::tTable = t;
  // Another table's batch would share no lock with this append, but its files may be this table's
  // under another name or open in another area: it is written out first.
  if (s.table && s.table != t) {
    try {
      batch::WriteOutLocked(s, false);
    } catch (...) {
      batch::tTable = prev_;
      --batch::detail::depth;
      s.m.unlock();
      throw;
    }
  }
}

TAppendScope::~TAppendScope() {
  batch::tTable = prev_;
  --batch::detail::depth;
  batch::S().m.unlock();
}

}  // namespace kv::xbase
