// Runs a piece of a test as an ordinary user, as a user meets files of mode 444 and folders of mode 555,
// which root reads and writes anyway.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace kv::test {

// Runs fn in a forked child that has become an ordinary user (nobody: groups, group and user given up, in
// that order). Answers what fn answered, or nothing when the child could not give up root (the caller then
// skips); a child that died says so in the answer.
inline std::optional<std::string> AsOrdinaryUser(const std::function<std::string()>& fn) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::close(out[0]);
    if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    const std::string said = fn();
    (void)!::write(out[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  if (WIFEXITED(st) && WEXITSTATUS(st) == 3) return std::nullopt;
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) said += "\n(the ordinary user's run ended abnormally)";
  return said;
}

}  // namespace kv::test
