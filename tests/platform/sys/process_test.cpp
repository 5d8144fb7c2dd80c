// Outside programs: argument vectors without a shell, redirections, exit codes, time limits.
#include "platform/sys/process.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(dir.Read("out.txt"), "a b $(touch pwned) ; *\n");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(Process, StdinAndStdoutFiles) {
  kvtest::Scratch dir;
  dir.Write("in.dsc", "control line 1\r\nline 2\r\n");
  ProcessOptions o;
  o.stdinFile = dir / "in.dsc";
  o.stdoutFile = dir / "report.out";
  o.timeLimit = 10s;
  auto r = RunProcess("/bin/cat", {}, o);
  EXPECT_TRUE(r.Succeeded()) << r.error;
  EXPECT_EQ(dir.Read("report.out"), "control line 1\r\nline 2\r\n");
}

TEST(Process, ExitCodesAndFailuresToStart) {
  auto r = RunProcess("/bin/false", {});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(r.Succeeded());

  r = RunProcess("echo", {"relative"});
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.error.find("absolute"), std::string::npos);

  r = RunProcess("/nonexistent/kvmulti", {"factor", "a", "b"});
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.error.find("/nonexistent/kvmulti"), std::string::npos);

  ProcessOptions o;
  o.stdinFile = "/nonexistent/_TMP_01.DSC";
  r = RunProcess("/bin/cat", {}, o);
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.error.find("_TMP_01.DSC"), std::string::npos);
}

TEST(Process, TimeLimitKillsOnlyTheChild) {
  ProcessOptions o;
  o.timeLimit = 200ms;
  auto t0 = std::chrono::steady_clock::now();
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
  EXPECT_EQ(dir.Read("pwd.txt"), std::filesystem::canonical(dir.path()).string() + "\n");
}
