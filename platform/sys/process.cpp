// posix_spawn with file actions for the redirections; a polling wait so a time limit can end the child.
#include "platform/sys/process.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/sys/system_reason.h"

extern char** environ;

namespace kv::sys {
namespace {

// For a child that terminated, only one of exitCode and signal is set; the other keeps its
// default, -1 or 0.
void Finish(ProcessResult& r, int status) {
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
}

}  // namespace

std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    // The name is the text before the first '='; an entry without '=' is taken whole as its name,
    // and a match must cover the whole name.
    const std::string_view name = entry.substr(0, entry.find('='));
    bool secret = false;
    for (const char* s : kSecretVariables) secret = secret || name == s;
    if (!secret) out.emplace_back(entry);
  }
  return out;
}

std::vector<char*> EnvironmentPointers(const std::vector<std::string>& keep) {
  std::vector<char*> out;
  // The pointers stay valid only while keep is unchanged; const_cast suits exec's char* const[]
  // parameter, and the strings are never written through it.
  for (const std::string& e : keep) out.push_back(const_cast<char*>(e.c_str()));
  out.push_back(nullptr);
  return out;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  ProcessResult r;
  // Because posix_spawn (not posix_spawnp) is used, a relative path would otherwise be resolved
  // against the current folder.
  if (program.empty() || program.front() != '/') {
    r.error = "not an absolute program path: " + program;
    return r;
  }
  // Checked up front so the message names the program; posix_spawn may still fail afterwards and
  // report its own error.
  if (access(program.c_str(), X_OK) != 0) {
    r.error = program + ": " + SystemReason(errno);
    return r;
  }
  // The redirection files are opened here, not in the child, so a missing input is reported by name.
  int in = open(options.stdinFile.empty() ? "/dev/null" : options.stdinFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    r.error = options.stdinFile + ": " + SystemReason(errno);
    return r;
  }
  // not in place: the child's output, in a file the caller names for it
  const int capture = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  int out = options.stdoutFile.empty() ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                                       : open(options.stdoutFile.c_str(), capture, 0600);
  if (out < 0) {
    r.error = options.stdoutFile + ": " + SystemReason(errno);
    close(in);
    return r;
  }
  int err = options.stderrFile.empty() ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                                       : open(options.stderrFile.c_str(), capture, 0600);
  if (err < 0) {
    r.error = options.stderrFile + ": " + SystemReason(errno);
    close(in);
    close(out);
    return r;
  }

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // dup2 in the child gives fresh descriptors 0 to 2 without close-on-exec, while the O_CLOEXEC
  // originals vanish at exec.
  posix_spawn_file_actions_adddup2(&fa, in, 0);
  posix_spawn_file_actions_adddup2(&fa, out, 1);
  posix_spawn_file_actions_adddup2(&fa, err, 2);
  // posix_spawn_file_actions_addchdir_np is a glibc extension; a chdir that fails in the child
  // makes posix_spawn return that error.
  if (!options.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&fa, options.workingFolder.c_str());

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const std::vector<std::string> env = ChildEnvironment();
  const std::vector<char*> envp = EnvironmentPointers(env);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // The parent's copies are closed once the child holds its own, whether the spawn worked or not.
  close(in);
  close(out);
  close(err);
  if (rc != 0) {
    r.error = program + ": " + SystemReason(rc);
    return r;
  }
  r.started = true;

  auto deadline = std::chrono::steady_clock::now() + options.timeLimit;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    int status = 0;
    // With a limit, WNOHANG turns waitpid into a poll; without one, it blocks until the child ends
    // and the deadline is never consulted.
    pid_t w = waitpid(pid, &status, options.timeLimit.count() > 0 ? WNOHANG : 0);
    if (w == pid) {
      Finish(r, status);
      return r;
    }
    // EINTR simply loops back to wait again.
    if (w < 0 && errno != EINTR) {
      r.error = std::string("wait: ") + SystemReason(errno);
      return r;
    }
    if (w == 0 && std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);  // our own child, not yet reaped, so the pid cannot have been reused
      // Reaped after the kill so no zombie remains; EINTR is retried.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
      r.timedOut = true;
      // exitCode stays -1 for a killed child.
      r.signal = SIGKILL;
      return r;
    }
    if (w == 0) {
      std::this_thread::sleep_for(pause);
      // The sleeps run 1, 2, 4, 8, 16 and then 32 ms each, so the limit can be overrun by up to
      // about 32 ms.
      if (pause < std::chrono::milliseconds(20)) pause *= 2;
    }
  }
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (program.empty() || program.front() != '/') return fail("not an absolute program path: " + program);
  if (access(program.c_str(), X_OK) != 0) return fail(program + ": " + SystemReason(errno));
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Made before the fork: the child only execs.
  const std::vector<std::string> env = ChildEnvironment();
  const std::vector<char*> envp = EnvironmentPointers(env);
  // The grandchild reports a failed exec through the pipe; a successful one closes it (close-on-exec) unread.
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + SystemReason(errno));
  // Double fork: the first child starts a new session, forks the program and exits at once; once
  // that child is reaped, the program is no longer our child, so it never becomes our zombie.
  pid_t pid = fork();
  if (pid < 0) {
    const int e = errno;
    close(pipefd[0]);
    close(pipefd[1]);
    return fail(std::string("fork: ") + SystemReason(e));
  }
  if (pid == 0) {
    setsid();
    if (fork() == 0) {
      int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
      }
      // Reached only when execve fails; errno goes into the pipe. _exit skips the atexit handlers
      // and stdio flushing that the forked copy inherited.
      execve(program.c_str(), argv.data(), envp.data());
      const int e = errno;
      (void)!write(pipefd[1], &e, sizeof e);
      _exit(127);
    }
    _exit(0);
  }
  // The parent closes its write end so that read meets end-of-file once the other write ends are
  // gone: the first child's at its exit, the grandchild's at a successful exec.
  close(pipefd[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  int e = 0;
  ssize_t n;
  // This read waits until the program has either exec'd or written its errno.
  while ((n = read(pipefd[0], &e, sizeof e)) < 0 && errno == EINTR) {}
  close(pipefd[0]);
  // A full int means exec failed with that errno; 0 bytes (end-of-file) means the exec succeeded.
  if (n == static_cast<ssize_t>(sizeof e)) return fail(program + ": " + SystemReason(e));
  return true;
}

bool EndChildProcess(long pid) {
  if (pid <= 0 || pid == static_cast<long>(getpid())) return false;
  // The parent is the fourth field of /proc/PID/stat, after the command name in parentheses (which may
  // itself hold blanks and parentheses: the last ')' ends it).
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // rfind, not find: a command named "a) b" shows as "(a) b) S 1234 ..." and only the last ')'
  // ends it. A missing /proc entry reads as empty and is refused here.
  const size_t end = stat.rfind(')');
  if (end == std::string::npos) return false;
  std::istringstream rest(stat.substr(end + 1));
  std::string state;
  long parent = 0;
  // The state is the third field and the parent the fourth.
  if (!(rest >> state >> parent) || parent != static_cast<long>(getpid())) return false;
  return kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

}  // namespace kv::sys
