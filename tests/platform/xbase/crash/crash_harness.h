// Kill harness for crash suites: runs an operation on a table in a forked child, kills the child with
// SIGKILL at a moment drawn from a fixed seed, and hands the folder it left to a check.
//
// A run, for each of `kills` rounds:
//   setup(dir)   in this process: builds the starting files in a fresh folder
//   op(dir)      in a forked child: the operation under test (an exception ends the child with status 2)
//   check(round) in this process: what the kill left in the folder must hold
// The kill moments are spread over [0, the time one whole operation takes], measured once by running the
// operation to its end in a calibration child; a round whose child finished before its kill is still
// checked (round.killed says which). The same seed gives the same sequence of delays; where in the
// operation a delay lands depends on the machine, which is why every round's check must hold for any
// moment. A kill can land inside a write: a write that crosses a page of the file may be left with its
// first part on disk and the rest as it was, so only what the operation finished is certain.
//
// The operation tells what it finished with Acknowledge(n) once the call that promises its work has
// returned (n counts what is promised so far); the check finds the last count the child reached in
// round.acknowledged, and holds the operation to it.
//
//   kvtest::crash::TCrashOptions o;
//   o.seed = 17; o.kills = 30;
//   kvtest::crash::RunCrashSuite(o,
//       [](const std::string& dir) { /* create dir/T.DBF with 50 records */ },
//       [](const std::string& dir) { /* open it, COPY TO over dir/OUT.DBF */ },
//       [](const kvtest::crash::TCrashRound& r) { /* r.dir: old pair, new pair or the error at open */ });
//
// TActor is another user in a process of its own that the test stops between two of its steps.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <random>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>

namespace kvtest::crash {

// One round of a suite, as the check sees it.
struct TCrashRound {
  int index = 0;                  // 0-based round number
  std::string dir;                // the folder the child worked in
  std::chrono::microseconds delay{0};  // when the kill was sent, after the fork
  bool killed = false;            // false: the child finished (status in exitStatus) before the kill
  int exitStatus = 0;             // the child's exit status when it was not killed (2 = it threw)
  int64_t acknowledged = 0;       // the last count the child gave Acknowledge before it ended
};

struct TCrashOptions {
  uint64_t seed = 1;
  int kills = 30;
  // Upper bound of the kill delays; zero = measured by one calibration run of the operation.
  std::chrono::microseconds maxDelay{0};
  // Folder under which the rounds' folders are made (a fresh temporary folder when empty).
  std::string root;
};

// Where a suite's child leaves its count: memory shared with the parent, so the count survives the kill.
inline std::atomic<int64_t>*& AcknowledgedSlot() {
  static std::atomic<int64_t>* slot = nullptr;
  return slot;
}

// Called by the operation (in the child) once the call that promises the first n units of its work
// has returned: a record committed, a file replaced. Outside a suite it does nothing.
inline void Acknowledge(int64_t n) {
  if (std::atomic<int64_t>* slot = AcknowledgedSlot()) slot->store(n);
}

// What a child did: killed (signal), or its exit status.
struct TChildEnd {
  bool killed = false;
  int exitStatus = 0;
};

// Forks, runs op in the child and ends it with _exit (0, or 2 when op threw), never returning there.
inline pid_t ForkOperation(const std::function<void()>& op) {
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    int status = 0;
    try {
      op();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "crash child: %s\n", e.what());
      status = 2;
    } catch (...) {
      status = 2;
    }
    ::_exit(status);
  }
  return pid;
}

inline TChildEnd WaitChild(pid_t pid) {
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  TChildEnd end;
  end.killed = WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL;
  end.exitStatus = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return end;
}

// Runs op in a child and sends SIGKILL after delay (unless it ended first).
inline TChildEnd RunAndKill(const std::function<void()>& op, std::chrono::microseconds delay) {
  pid_t pid = ForkOperation(op);
  if (pid < 0) return {false, -1};
  auto until = std::chrono::steady_clock::now() + delay;
  for (;;) {
    int st = 0;
    pid_t r = ::waitpid(pid, &st, WNOHANG);
    if (r == pid) return {WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL, WIFEXITED(st) ? WEXITSTATUS(st) : -1};
    auto now = std::chrono::steady_clock::now();
    if (now >= until) break;
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - now);
    std::this_thread::sleep_for(std::min(left, std::chrono::microseconds(200)));
  }
  ::kill(pid, SIGKILL);
  return WaitChild(pid);
}

// Runs op to its end in a child and answers how long it took (its exit status in *status).
inline std::chrono::microseconds TimeOperation(const std::function<void()>& op, int* status = nullptr) {
  auto t0 = std::chrono::steady_clock::now();
  TChildEnd end = WaitChild(ForkOperation(op));
  if (status) *status = end.exitStatus;
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
}

// Every file of a folder (not recursive) with its bytes: a snapshot to compare after a kill.
inline std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    out[e.path().filename().string()] = ss.str();
  }
  return out;
}

// The whole suite: setup, kill, check for each round; a fresh folder per round, removed afterwards.
inline void RunCrashSuite(const TCrashOptions& opt, const std::function<void(const std::string&)>& setup,
                          const std::function<void(const std::string&)>& op,
                          const std::function<void(const TCrashRound&)>& check) {
  namespace fs = std::filesystem;
  static_assert(std::atomic<int64_t>::is_always_lock_free, "the count is shared between processes");
  void* page = ::mmap(nullptr, sizeof(std::atomic<int64_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) FAIL() << "mmap failed";
  std::atomic<int64_t>* acknowledged = new (page) std::atomic<int64_t>(0);
  AcknowledgedSlot() = acknowledged;
  struct TUnmap {
    void* page;
    ~TUnmap() {
      AcknowledgedSlot() = nullptr;
      ::munmap(page, sizeof(std::atomic<int64_t>));
    }
  } unmap{page};
  std::string root = opt.root;
  bool ownRoot = root.empty();
  if (ownRoot) {
    std::string tmpl = (fs::temp_directory_path() / "kvcrash.XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) FAIL() << "mkdtemp failed";
    root = tmpl;
  }
  auto fresh = [&](const std::string& name) {
    std::string d = root + "/" + name;
    fs::remove_all(d);
    fs::create_directories(d);
    setup(d);
    return d;
  };
  std::chrono::microseconds maxDelay = opt.maxDelay;
  if (maxDelay.count() <= 0) {
    std::string d = fresh("calibrate");
    int status = 0;
    maxDelay = TimeOperation([&] { op(d); }, &status);
    EXPECT_EQ(status, 0) << "the operation failed when left to finish";
    fs::remove_all(d);
  }
  std::mt19937_64 rng(opt.seed);
  std::uniform_int_distribution<int64_t> pick(0, std::max<int64_t>(maxDelay.count(), 1));
  for (int i = 0; i < opt.kills; ++i) {
    TCrashRound round;
    round.index = i;
    round.dir = fresh("round" + std::to_string(i));
    round.delay = std::chrono::microseconds(pick(rng));
    std::string d = round.dir;
    acknowledged->store(0);
    TChildEnd end = RunAndKill([&] { op(d); }, round.delay);
    round.killed = end.killed;
    round.exitStatus = end.exitStatus;
    round.acknowledged = acknowledged->load();
    {
      SCOPED_TRACE("crash round " + std::to_string(i) + " (seed " + std::to_string(opt.seed) + ", kill after " +
                   std::to_string(round.delay.count()) + " us" + (round.killed ? "" : ", finished first") + ")");
      check(round);
    }
    fs::remove_all(d);
    if (::testing::Test::HasFatalFailure()) break;
  }
  if (ownRoot) fs::remove_all(root);
}

// Another user: a process forked before this one opens the table (so that it shares none of its open
// files), which dies with this process. Its body runs up to each `next()`, says so, and waits there for
// the test's Go.
class TActor {
 public:
  explicit TActor(const std::function<void(const std::function<void()>& next)>& body) {
    int go[2], ready[2];
    if (::pipe(go) != 0 || ::pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = ForkOperation([&] {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::close(go[1]);
      ::close(ready[0]);
      body([&] {
        char c = 'r';
        if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(3);
      });
    });
    ::close(go[0]);
    ::close(ready[1]);
    go_ = go[1];
    ready_ = ready[0];
  }
  ~TActor() {
    ::close(go_);
    ::close(ready_);
    if (pid_ > 0) Kill();
  }
  // Waits until the body reached its next `next()`.
  void Ready() {
    char c;
    if (!waiting_) waiting_ = ::read(ready_, &c, 1) == 1;
    ASSERT_TRUE(waiting_) << "the other user ended early";
  }
  void Go() {
    Ready();
    waiting_ = false;
    ASSERT_EQ(::write(go_, "g", 1), 1);
  }
  // Waits until the process stops itself (true) or ends.
  bool Stopped() {
    int st = 0;
    while (::waitpid(pid_, &st, WUNTRACED) < 0 && errno == EINTR) {
    }
    if (WIFSTOPPED(st)) return true;
    pid_ = 0;
    return false;
  }
  void Continue() { ::kill(pid_, SIGCONT); }
  void Kill() {
    ::kill(pid_, SIGKILL);
    WaitChild(pid_);
    pid_ = 0;
  }
  int Finish() {
    const int status = WaitChild(pid_).exitStatus;
    pid_ = 0;
    return status;
  }

 private:
  pid_t pid_ = 0;
  int go_ = -1, ready_ = -1;
  bool waiting_ = false;
};

}  // namespace kvtest::crash
