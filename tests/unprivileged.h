// What an ordinary user meets (a folder or a file that may not be written) is tested in a forked child
// that gives up root's rights, since root reads and writes through any mode. The child drops its
// supplementary groups, then its group, then its user: a child that only calls setuid keeps group 0 and
// so still passes a folder that only root's group may enter, and setgroups needs the right setuid gives up.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace kv::test {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// In a forked child: become "nobody" for good when running as root. False when the rights could not be
// dropped (the child should then end without testing anything).
inline bool DropRoot() {
  if (::getuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNoGroup) == 0 && ::setuid(kNobody) == 0;
}

// Whether the unprivileged user of DropRoot can enter FOLDER (every folder above it included). A build tree
// under root's own home folder (mode 700) cannot be reached: the test then skips, saying why.
inline bool ReachableUnprivileged(const std::string& folder) {
  if (::getuid() != 0) return true;
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) ::_exit(DropRoot() && ::access(folder.c_str(), X_OK) == 0 ? 0 : 1);
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

}  // namespace kv::test
