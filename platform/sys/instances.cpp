// Folder claims of running copies (see instances.h).
#include "platform/sys/instances.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "platform/sys/paths.h"

namespace kv::sys {
namespace {

constexpr const char* kMarkerPrefix = ".kvlive-";

struct Claims {
  std::mutex lock;
  pid_t owner = 0;
  std::map<std::string, std::pair<std::string, int>> held;  // real folder -> marker path, locked descriptor

  ~Claims() { Drop(); }

  // A child made by fork() inherits the parent's descriptors, not its claims: it starts with none (closing
  // the inherited copies leaves the parent's locks in place).
  void ForThisProcess() {
    if (owner == getpid()) return;
    for (auto& [folder, marker] : held) close(marker.second);
    held.clear();
    owner = getpid();
  }

  void Drop() {
    if (owner != getpid()) return;
    for (auto& [folder, marker] : held) {
      unlink(marker.first.c_str());
      close(marker.second);
    }
    held.clear();
  }
};

Claims& State() {
  static Claims claims;
  return claims;
}

std::string RealFolder(const std::string& folder) {
  char* real = realpath(folder.empty() ? "." : folder.c_str(), nullptr);
  if (!real) return {};
  std::string out(real);
  free(real);
  return out;
}

bool SameFile(int fd, const std::string& path) {
  struct stat a{}, b{};
  return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool ClaimFolder(const std::string& folder) {
  const std::string real = RealFolder(folder);
  if (real.empty()) return false;
  Claims& c = State();
  std::lock_guard<std::mutex> g(c.lock);
  c.ForThisProcess();
  if (c.held.count(real)) return true;
  const std::string marker = JoinPath(real, kMarkerPrefix + std::to_string(getpid()));
  // A process looking at the folder may hold a gone copy's marker of the same name for a moment and then
  // remove it: the lock is taken, then the name checked to still be this file.
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = open(marker.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    int rc;
    while ((rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc == 0 && SameFile(fd, marker)) {
      c.held[real] = {marker, fd};
      return true;
    }
    if (rc != 0) {
      // No locks on this file system: a marker nobody can hold would keep every sweep out for good.
      if (SameFile(fd, marker)) unlink(marker.c_str());
      close(fd);
      return false;
    }
    close(fd);
  }
  return false;
}

bool OtherInstanceUses(const std::string& folder) {
  const std::string real = RealFolder(folder);
  if (real.empty()) return false;
  const std::string own = kMarkerPrefix + std::to_string(getpid());
  DIR* d = opendir(real.c_str());
  if (!d) return false;
  std::vector<std::string> markers;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.rfind(kMarkerPrefix, 0) == 0 && name != own) markers.push_back(name);
  }
  closedir(d);
  bool live = false;
  for (const std::string& name : markers) {
    const std::string path = JoinPath(real, name);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;  // removed meanwhile
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // Held (or not lockable here): a running copy works in this folder.
      live = true;
    } else if (SameFile(fd, path)) {
      unlink(path.c_str());  // nobody holds it: its copy is gone
    }
    close(fd);
  }
  return live;
}

void ReleaseFolders() {
  Claims& c = State();
  std::lock_guard<std::mutex> g(c.lock);
  c.Drop();
}

}  // namespace kv::sys
