// Program, per-user and current folders; case-insensitive look-ups for names that Windows treated so.
#include "platform/sys/paths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <mutex>
#include <vector>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/ini.h"

namespace kv::sys {
namespace {

// Upper-cases ASCII only: any byte outside 'a'..'z', UTF-8 bytes included, passes unchanged, so
// the match ignores case for ASCII letters alone.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// On a mismatch after a '*', the star swallows one more name character and matching resumes just
// after it. Example: "a*c" against "abxc": 'a' matches, '*' saves star=1 and mark=1, 'c' fails on
// 'b' (ni=2) and on 'x' (ni=3), then matches the final 'c', and both ends are reached.
bool MatchFrom(std::string_view p, std::string_view n) {
  // Iterative matcher with one backtrack point for the last "*".
  size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || Upper(p[pi]) == Upper(n[ni]))) {
      ++pi, ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // Stars left at the end of the pattern match an empty rest, so "abc*" matches "abc".
  return pi == p.size();
}

}  // namespace

std::string ExecutableFolder() {
  char buf[PATH_MAX];
  // readlink writes no terminating null, so the returned length bounds the view; any failure (n <=
  // 0) falls back to the current folder.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return CurrentFolder();
  return FolderOf(std::string_view(buf, static_cast<size_t>(n)));
}

std::string PerUserFolder() {
  std::string base;
  // XDG_DATA_HOME counts only when absolute, else HOME/.local/share is the base; with neither
  // usable the answer is "".
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = JoinPath(home, ".local/share");
  else return "";
  std::string folder = JoinPath(base, "korvex");
  if (!IsDirectory(folder)) {
    MakeFolders(base, 0700);
    // EEXIST is accepted because another process may make the folder between the check and mkdir.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "";
  }
  // Checked again, so a plain file holding this name yields "" rather than a path.
  return IsDirectory(folder) ? folder : "";
}

std::string ProgramFolder() { return ProgramFolderFor(ExecutableFolder()); }

std::string ProgramFolderFor(const std::string& executableFolder) {
  // KORVEX_HOME overrides both other rules; trailing slashes are trimmed but a lone "/" is kept,
  // so "/data//" gives "/data".
  if (const char* home = std::getenv(kHomeVariable); home && *home) {
    std::string h = home;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    // The folder is returned whether or not MakeFolders could make it.
    MakeFolders(h, 0700);
    return h;
  }
  // The probe creates a file, so its answer for a folder is kept for the run (DIRPRG is asked often).
  static std::mutex lock;
  // Keyed by folder and guarded by the mutex, so concurrent callers probe each folder once per
  // process; the first answer stands for the rest of the run.
  static std::map<std::string, bool> writable;
  bool canWrite;
  {
    std::lock_guard<std::mutex> g(lock);
    auto it = writable.find(executableFolder);
    if (it == writable.end()) it = writable.emplace(executableFolder, IsWritableFolder(executableFolder)).first;
    canWrite = it->second;
  }
  if (canWrite) return executableFolder;
  std::string user = PerUserFolder();
  // With no per-user folder to be had, the unwritable binary folder is still the answer.
  return user.empty() ? executableFolder : user;
}

namespace {

// A parent folder for work folders: made when missing; taken only when it is the user's own and no one
// else may write in it (a shared temporary folder could hold a folder of that name planted by another).
bool OwnPrivateFolder(const std::string& folder) {
  if (!IsDirectory(folder)) {
    MakeFolders(FolderOf(folder), 0700);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st{};
  // lstat, not stat, so a symbolic link at this name fails S_ISDIR and is refused rather than
  // followed; the 022 mask rejects any group or other write bit.
  return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 022) == 0;
}

// Deletes depth first. lstat means a link is unlinked itself, never followed. Names are gathered
// and the handle closed before recursing, so one directory handle is open at a time. Failures are
// ignored.
void RemoveTree(const std::string& path) {
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = opendir(path.c_str())) {
      std::vector<std::string> names;
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      closedir(d);
      for (const std::string& n : names) RemoveTree(JoinPath(path, n));
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// Work folders of processes that no longer run.
void SweepDeadWorkFolders(const std::string& parent) {
  DIR* d = opendir(parent.c_str());
  if (!d) return;
  std::vector<std::string> dead;
  while (dirent* e = readdir(d)) {
    char* end = nullptr;
    // Only names that are entirely a positive number count (strtol must reach the end), and this
    // process's own folder is passed over.
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == getpid()) continue;
    // Signal 0 sends nothing; only ESRCH proves the process gone, so a live process of another
    // user (EPERM) keeps its folder.
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) dead.push_back(e->d_name);
  }
  closedir(d);
  for (const std::string& n : dead) RemoveTree(JoinPath(parent, n));
}

std::mutex& WorkLock() {
  static std::mutex m;
  return m;
}
// The folder made, for the process that made it (a forked child makes its own).
struct TWorkMade {
  std::string folder;
  pid_t pid = 0;
};
TWorkMade& WorkMade() {
  static TWorkMade w;
  return w;
}

}  // namespace

std::string WorkFolder() {
  std::lock_guard<std::mutex> g(WorkLock());
  TWorkMade& w = WorkMade();
  // A pid other than ours means the record came through fork; it is reset so the child makes its
  // own folder and never reuses or removes the parent's.
  if (w.pid != getpid()) w = TWorkMade{{}, getpid()};
  std::string& made = w.folder;
  // The remembered folder is reused only while it still exists, so a call after RemoveWorkFolder
  // makes it anew.
  if (!made.empty() && IsDirectory(made)) return made;
  const std::string uid = std::to_string(getuid()), pid = std::to_string(getpid());
  std::vector<std::string> parents;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/') parents.push_back(JoinPath(run, "korvex"));
  if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/') parents.push_back(JoinPath(tmp, "korvex-" + uid));
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') parents.push_back(JoinPath(cache, "korvex"));
  else if (const char* home = std::getenv("HOME"); home && *home == '/') parents.push_back(JoinPath(home, ".cache/korvex"));
  parents.push_back("/tmp/korvex-" + uid);
  // The first parent that is ours and private and takes a writable pid folder wins. Example, uid
  // 1000, pid 4242, only HOME=/home/u set: /home/u/.cache/korvex/4242, else /tmp/korvex-1000/4242.
  for (const std::string& parent : parents) {
    if (!OwnPrivateFolder(parent)) continue;
    SweepDeadWorkFolders(parent);
    const std::string folder = JoinPath(parent, pid);
    if (made != folder) RemoveTree(folder);  // a dead process of the same id left it
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) continue;
    if (!IsWritableFolder(folder)) continue;
    made = folder;
    // Whatever program made it (korvex, kvmulti, a tool), the folder goes when the program exits normally;
    // a killed one's is swept by the next process that makes its own.
    static const bool removedAtExit = std::atexit(RemoveWorkFolder) == 0;
    (void)removedAtExit;
    return made;
  }
  // "" when every candidate parent fails.
  return "";
}

void RemoveWorkFolder() {
  std::lock_guard<std::mutex> g(WorkLock());
  // The pid check keeps a forked child that exits, running the inherited atexit handler, from
  // removing its parent's folder. The record is not cleared, and WorkFolder's existence check
  // makes the folder again.
  if (WorkMade().pid == getpid() && !WorkMade().folder.empty()) RemoveTree(WorkMade().folder);
}

std::string CurrentFolder() {
  char buf[PATH_MAX];
  // When getcwd fails, "." is returned.
  if (!getcwd(buf, sizeof buf)) return ".";
  return buf;
}

bool ChangeFolder(const std::string& folder) { return chdir(folder.c_str()) == 0; }

bool IsDirectory(const std::string& path) {
  struct stat st{};
  // An empty path is refused before stat; stat follows links, so a link to a folder counts.
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat st{};
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsWritableFolder(const std::string& path) {
  // A real probe: access() says yes to root on any folder, and nothing about read-only mounts.
  if (!IsDirectory(path)) return false;
  // The pid in the probe name keeps concurrent processes apart; O_CREAT with O_EXCL refuses a file
  // or link already at that name.
  std::string probe = JoinPath(path, ".korvex-probe-" + std::to_string(getpid()));
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

bool MakeFolders(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  std::string parent = FolderOf(path);
  // Parents are made first. The parent != path test stops at "/", whose FolderOf is itself, and a
  // bare name stops at "".
  if (!parent.empty() && parent != path) MakeFolders(parent, mode);
  // A folder made meanwhile by another process still yields true through the IsDirectory check.
  return mkdir(path.c_str(), mode) == 0 || IsDirectory(path);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  // out is not empty here, so back() is valid; leading slashes of name are dropped, so "a/" with
  // "/b" gives "a/b".
  if (out.back() != '/') out += '/';
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  return out + std::string(name);
}

std::string NumberedName(std::string_view prefix, int n, int width) {
  // Negated through long long so INT_MIN does not overflow; the minus goes before the padding: -7
  // with width 3 gives prefix + "-007".
  const std::string digits = std::to_string(n < 0 ? -static_cast<long long>(n) : n);
  std::string out(prefix);
  if (n < 0) out += '-';
  if (static_cast<int>(digits.size()) < width) out.append(static_cast<std::size_t>(width) - digits.size(), '0');
  return out + digits;
}

// Examples: "a/b/c" gives "a/b", "/x" gives "/", "x" gives "".
std::string FolderOf(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string BaseName(std::string_view path) {
  size_t slash = path.rfind('/');
  // A path ending in "/" yields "".
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // Example: "data.*" against "data" fails here for want of a dot, then the name has no dot, so
  // "data" is matched against the pattern "data".
  if (MatchFrom(pattern, name)) return true;
  // DOS: "x.*" also matches "x" (a name without a dot has an empty extension).
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
    return MatchFrom(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

std::vector<std::string> ListFiles(const std::string& folder, std::string_view pattern) {
  std::vector<std::string> names;
  // "" lists the current folder; JoinPath("", name) is the bare name, so stat looks there too.
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!WildcardMatch(pattern, name)) continue;
    struct stat st{};
    // stat follows links, so a link to a regular file is listed, while folders and other kinds are
    // left out.
    if (stat(JoinPath(folder, name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  closedir(d);
  // Byte order, so upper case sorts first: "B" comes before "a".
  std::sort(names.begin(), names.end());
  return names;
}

std::string FindFileNoCase(const std::string& folder, std::string_view name) {
  std::string exact = JoinPath(folder, name);
  // The exact name is tried first to avoid a folder scan.
  if (FileExists(exact)) return exact;
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return "";
  std::string found;
  while (dirent* e = readdir(d)) {
    // The scan stops at the first hit in readdir order, so among names that differ only in case,
    // whichever readdir gives first wins.
    if (EqualNoCase(e->d_name, name) && FileExists(JoinPath(folder, e->d_name))) {
      found = JoinPath(folder, e->d_name);
      break;
    }
  }
  closedir(d);
  return found;
}

// Example: "/d/T.DBF" with ".cdx" gives base "T" and folder "/d", then looks for "T.cdx" exactly
// and then in any case, such as "T.CDX".
std::string FindSideFile(const std::string& tablePath, std::string_view ext) {
  if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  std::string base = BaseName(tablePath);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  std::string folder = FolderOf(tablePath);
  return FindFileNoCase(folder, base + "." + std::string(ext));
}

}  // namespace kv::sys
