// Outside programs: argument vectors without a shell, redirections, exit codes, time limits.
#include "platform/sys/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "scratch.h"

using namespace kv::sys;
using namespace std::chrono_literals;

TEST(Process, ArgumentsReachTheProgramUnchangedAndNoShellRuns) {
  kvtest::Scratch dir;
  ProcessOptions o;
  o.stdoutFile = dir / "out.txt";
  // Shell syntax in an argument stays a literal argument.
  auto r = RunProcess("/bin/echo", {"a b", "$(touch pwned)", ";", "*"}, o);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exitCode, 0);
  // Echo joins its arguments with single spaces and adds a newline, so the output shows each
  // argument's text, while the check on the next line shows that no shell ran.
  EXPECT_EQ(dir.Read("out.txt"), "a b $(touch pwned) ; *\n");
  // No working folder is set, so a shell that ran the command substitution would have made this
  // file in the test's own current folder, which is where this relative check looks.
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(Process, StdinAndStdoutFiles) {
  kvtest::Scratch dir;
  // The CRLF line ends must come back byte for byte, so neither redirection may translate line
  // ends.
  dir.Write("in.dsc", "control line 1\r\nline 2\r\n");
  ProcessOptions o;
  o.stdinFile = dir / "in.dsc";
  o.stdoutFile = dir / "report.out";
  // The limit only bounds the run; cat ends by itself at the end of its input.
  o.timeLimit = 10s;
  auto r = RunProcess("/bin/cat", {}, o);
  // Succeeded needs a start, no timeout and exit code 0: a non-zero exit or a timeout both make it
  // false.
  EXPECT_TRUE(r.Succeeded()) << r.error;
  EXPECT_EQ(dir.Read("report.out"), "control line 1\r\nline 2\r\n");
}

TEST(Process, ExitCodesAndFailuresToStart) {
  auto r = RunProcess("/bin/false", {});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(r.Succeeded());

  // A bare program name is refused before anything starts, with an error that mentions "absolute",
  // so PATH is never searched.
  r = RunProcess("echo", {"relative"});
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.error.find("absolute"), std::string::npos);

  r = RunProcess("/nonexistent/kvmulti", {"factor", "a", "b"});
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.error.find("/nonexistent/kvmulti"), std::string::npos);

  ProcessOptions o;
  // A redirection file that cannot be opened counts as a failed start, and the error names that
  // file.
  o.stdinFile = "/nonexistent/_TMP_01.DSC";
  r = RunProcess("/bin/cat", {}, o);
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.error.find("_TMP_01.DSC"), std::string::npos);
}

TEST(Process, TimeLimitKillsOnlyTheChild) {
  ProcessOptions o;
  o.timeLimit = 200ms;
  auto t0 = std::chrono::steady_clock::now();
  // The child is killed at 200 ms; the 10 s bound below still fails a run that waited out the full
  // 30 s sleep.
  auto r = RunProcess("/bin/sleep", {"30"}, o);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.Succeeded());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
}

TEST(Process, WorkingFolder) {
  kvtest::Scratch dir;
  ProcessOptions o;
  o.workingFolder = dir.path();
  o.stdoutFile = dir / "pwd.txt";
  auto r = RunProcess("/bin/pwd", {}, o);
  ASSERT_TRUE(r.Succeeded()) << r.error;
  // The expected path is canonical, so a symbolic link in the temporary folder's path does not
  // break the comparison.
  EXPECT_EQ(dir.Read("pwd.txt"), std::filesystem::canonical(dir.path()).string() + "\n");
}

// A detached program gets its arguments unchanged and runs on after the call; one that cannot start is
// reported.
TEST(Process, DetachedStartRunsOnItsOwnAndReportsAFailedStart) {
  kvtest::Scratch dir;
  const std::string out = dir / "args.txt";
  // The script writes to a side file and then renames it onto args.txt, so the poll below sees the
  // file only when it is complete; the bar after each argument keeps spaces and boundaries
  // visible.
  dir.Write("record.sh", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" " + out + "\n");
  ASSERT_EQ(::chmod((dir / "record.sh").c_str(), 0700), 0);
  std::string why;
  ASSERT_TRUE(StartDetached(dir / "record.sh", {"https://a.example/?x=1&y=2", "$(touch pwned)"}, &why)) << why;
  // StartDetached returns without waiting for the program, so the test polls for its output for up
  // to 30 s.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(dir.Read("args.txt"), "https://a.example/?x=1&y=2|$(touch pwned)|");
  EXPECT_FALSE(StartDetached("/nonexistent/xdg-open", {"x"}, &why));
  EXPECT_NE(why.find("/nonexistent/xdg-open"), std::string::npos);
  EXPECT_FALSE(StartDetached("xdg-open", {"x"}, &why)) << "never looked up through PATH";
  dir.Write("noexec.sh", "#!/nonexistent/interpreter\n");
  ASSERT_EQ(::chmod((dir / "noexec.sh").c_str(), 0700), 0);
  // The interpreter line names nothing that exists, so exec can fail only inside the new process,
  // and StartDetached must still answer false.
  EXPECT_FALSE(StartDetached(dir / "noexec.sh", {}, &why)) << "an exec that fails in the new process is reported";
}

// A program started from here gets our environment without the program's own secrets (the error mail's
// password), through both ways of starting one.
TEST(Process, ChildrenGetTheEnvironmentWithoutOurSecrets) {
  kvtest::Scratch dir;
  ::setenv("KORVEX_MAIL_PASSWORD", "hunter2-secret", 1);
  ::setenv("KV_TEST_PLAIN_SETTING", "kept", 1);
  ProcessOptions o;
  o.stdoutFile = dir / "spawned.txt";
  o.timeLimit = 30s;
  auto r = RunProcess("/usr/bin/env", {}, o);
  ASSERT_TRUE(r.Succeeded()) << r.error;
  const std::string out = dir / "detached.txt";
  dir.Write("env.sh", "#!/bin/sh\nenv > \"$0.tmp\" && mv \"$0.tmp\" " + out + "\n");
  ASSERT_EQ(::chmod((dir / "env.sh").c_str(), 0700), 0);
  std::string why;
  ASSERT_TRUE(StartDetached(dir / "env.sh", {}, &why)) << why;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  ::unsetenv("KORVEX_MAIL_PASSWORD");
  ::unsetenv("KV_TEST_PLAIN_SETTING");
  // Both ways of starting a program must keep the plain setting and drop the password variable's
  // name and its value; checking the value separately catches it surviving under another name.
  for (const char* file : {"spawned.txt", "detached.txt"}) {
    const std::string env = dir.Read(file);
    EXPECT_NE(env.find("KV_TEST_PLAIN_SETTING=kept\n"), std::string::npos) << file << ":\n" << env;
    EXPECT_EQ(env.find("KORVEX_MAIL_PASSWORD"), std::string::npos) << file;
    EXPECT_EQ(env.find("hunter2-secret"), std::string::npos) << file;
  }
}

// Only a process we started and still own may be ended.
TEST(Process, OnlyOurOwnChildrenAreEnded) {
  // The child waits in pause until a signal arrives, so it stays alive and unreaped until it is
  // ended.
  const pid_t child = ::fork();
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  // Init, this process, its parent, 0 and -1 must all be refused; for kill, 0 means the caller's
  // process group and -1 means every process it may signal.
  for (long other : {1L, static_cast<long>(::getpid()), static_cast<long>(::getppid()), 0L, -1L})
    EXPECT_FALSE(EndChildProcess(other)) << other;
  EXPECT_TRUE(EndChildProcess(child));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  // Once waitpid has reaped the child, its pid is no longer ours to end.
  EXPECT_FALSE(EndChildProcess(child)) << "gone and reaped";
}
