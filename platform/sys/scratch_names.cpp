// Scratch names and the sweep of dead processes' scratch files.
#include "platform/sys/scratch_names.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <set>

namespace kv::sys {

namespace {
constexpr std::string_view kPrefix = "_kvtmp_";

// The pid in a scratch name, 0 when the name is not one of ours.
pid_t PidOfScratchName(std::string_view name) {
  // A name shorter than the prefix yields a shorter substr, so it fails this test too.
  if (name.substr(0, kPrefix.size()) != kPrefix) return 0;
  const char* p = name.data() + kPrefix.size();
  const char* end = name.data() + name.size();
  long pid = 0;
  auto r = std::from_chars(p, end, pid);
  // Rejects a name with no digits, one that ends right after the pid, or one with anything but '_'
  // after it. Example: "_kvtmp_4242_7.dbf" gives 4242, and "_kvtmp_4242_x" gives 0.
  if (r.ec != std::errc() || r.ptr == p || r.ptr == end || *r.ptr != '_' || pid <= 0) return 0;
  const char* q = r.ptr + 1;
  unsigned long n = 0;
  auto r2 = std::from_chars(q, end, n);
  // Exactly _kvtmp_<pid>_<n>, with an extension or none.
  if (r2.ec != std::errc() || r2.ptr == q || (r2.ptr != end && *r2.ptr != '.')) return 0;
  return static_cast<pid_t>(pid);
}

// Only ESRCH proves a process gone; EPERM, a live process of another user, counts as running.
bool ProcessRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }
}  // namespace

std::string ScratchPathBeside(const std::string& target, std::string_view ext) {
  // One counter for all folders, so no name repeats within the process; the first is 1.
  static std::atomic<unsigned> counter{0};
  auto slash = target.find_last_of('/');
  std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  {
    static std::mutex m;
    static std::set<std::string> swept;
    std::lock_guard<std::mutex> lock(m);
    // Each folder is swept once per process. Example: "/a/b/t.dbf" keys "/a/b/" and sweeps "/a/b";
    // a bare name sweeps "."; "/t" sweeps "/".
    if (swept.insert(dir).second) SweepDeadScratchFiles(dir.empty() ? "." : dir == "/" ? dir : dir.substr(0, dir.size() - 1));
  }
  return dir + std::string(kPrefix) + std::to_string(::getpid()) + "_" + std::to_string(++counter) + std::string(ext);
}

int SweepDeadScratchFiles(const std::string& folder) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return 0;
  int removed = 0;
  const pid_t self = ::getpid();
  while (dirent* e = ::readdir(d)) {
    pid_t pid = PidOfScratchName(e->d_name);
    // Skips names that are not ours, this process's own files and those of live processes.
    if (pid == 0 || pid == self || ProcessRuns(pid)) continue;
    std::string path = (folder.empty() ? std::string(".") : folder) + "/" + e->d_name;
    struct stat st {};
    // lstat with S_ISREG leaves links and folders bearing scratch names untouched.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

}  // namespace kv::sys
