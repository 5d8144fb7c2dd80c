// Runs a piece of a test as an ordinary user, as a user meets files of mode 444 and folders of mode 555,
// which root reads and writes anyway; and the folders such a piece works in, which that user can reach
// wherever the build lies.
#pragma once

#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace kv::test {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// In a forked child: become the ordinary user "nobody" for good when running as root. The child drops its
// supplementary groups, then its group, then its user: a child that only calls setuid keeps group 0 and so
// still passes a folder that only root's group may enter, and setgroups needs the right setuid gives up.
// False when the rights could not be dropped (the child should then end without testing anything).
inline bool DropRoot() {
  if (::getuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNoGroup) == 0 && ::setuid(kNobody) == 0;
}

// Whether the user of DropRoot can enter FOLDER (every folder above it included).
inline bool ReachableByOrdinaryUser(const std::string& folder) {
  if (::getuid() != 0) return true;
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) ::_exit(DropRoot() && ::access(folder.c_str(), X_OK) == 0 ? 0 : 1);
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// Runs fn in a forked child that has become the ordinary user (DropRoot). Answers what fn answered, or
// nothing when the child could not give up root (the caller then skips); a child that died says so in the
// answer. The files fn works on belong in a TReachableFolder.
inline std::optional<std::string> AsOrdinaryUser(const std::function<std::string()>& fn) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::close(out[0]);
    if (!DropRoot()) ::_exit(3);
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

// A fresh scratch folder (mode 755) that the ordinary user can reach, for the files of a test that runs a
// piece as that user. It lies in the temporary folder, the test's run folder under the build, when the user
// can enter that; else in the system's /tmp, since a build under root's home folder (mode 700 on Debian)
// lets nobody else in. Removed with all it holds when it goes, whatever modes the test left.
class TReachableFolder {
 public:
  TReachableFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const fs::path& base : {fs::temp_directory_path(ec), fs::path("/tmp")}) {
      std::string pattern = (base / "kvuser.XXXXXX").string();
      if (!::mkdtemp(pattern.data())) continue;
      ::chmod(pattern.c_str(), 0755);
      path_ = pattern;
      if (ReachableByOrdinaryUser(path_)) return;
      fs::remove_all(path_, ec);
    }
    path_ = (fs::temp_directory_path(ec) / "kvuser.unreachable").string();  // the test then fails, saying where
  }
  ~TReachableFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(path_, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  TReachableFolder(const TReachableFolder&) = delete;
  TReachableFolder& operator=(const TReachableFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // The program folder (build/bin) where the ordinary user can run its programs: the folder itself when
  // the user can reach it, else a copy of it in this folder (of hard links where the file system allows),
  // made at the first call.
  std::string Programs() {
    namespace fs = std::filesystem;
    if (!programs_.empty()) return programs_;
    programs_ = KV_BIN_DIR;
    if (ReachableByOrdinaryUser(programs_)) return programs_;
    const fs::path copy = fs::path(path_) / "bin";
    std::error_code ec;
    fs::copy(programs_, copy, fs::copy_options::recursive | fs::copy_options::create_hard_links, ec);
    if (ec) {
      fs::remove_all(copy, ec);
      fs::copy(programs_, copy, fs::copy_options::recursive, ec);
    }
    programs_ = copy.string();
    return programs_;
  }

 private:
  std::string path_, programs_;
};

}  // namespace kv::test
