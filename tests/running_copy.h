// Another running copy of the program, for tests of two processes on one folder: a forked child that runs
// its set-up, tells the test whether it succeeded and then waits until it is killed. It never outlives the
// test: it dies with its parent, and the holder kills it when it goes.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace kvtest {

class TRunningCopy {
 public:
  // Starts the copy and waits until its set-up has run.
  explicit TRunningCopy(const std::function<bool()>& setUp) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      const char c = setUp() ? 1 : 0;
      if (::write(ready[1], &c, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    started_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1 && c == 1;
    ::close(ready[0]);
  }
  TRunningCopy(const TRunningCopy&) = delete;
  TRunningCopy& operator=(const TRunningCopy&) = delete;
  ~TRunningCopy() { Kill(); }

  // Whether the copy runs with its set-up done.
  bool Started() const { return started_; }
  // Its process id (0 once it is killed).
  pid_t Pid() const { return pid_; }
  // Ends the copy the hard way, as a crash would, and waits until it is gone.
  void Kill() {
    if (pid_ > 0 && ::kill(pid_, SIGKILL) == 0) ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  bool started_ = false;
};

}  // namespace kvtest
