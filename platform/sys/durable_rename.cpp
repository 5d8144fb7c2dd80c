// The durable scratch-and-rename replacement of whole files.
#include "platform/sys/durable_rename.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kv::sys {

namespace {
// The folder part of a path: "a/b/c" gives "a/b", "/c" gives "/", and a bare name with no slash
// gives "." for the current folder.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

int SyncFileNamed(const std::string& osPath) {
  // A read-only descriptor is enough for fsync; the answer is the errno of open or of fsync, and
  // the result of close is not counted.
  const int fd = ::open(osPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return err;
}

void SyncFolderOf(const std::string& osPath) {
  const int fd = ::open(FolderOf(osPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened, or whose fsync fails, is passed over without any error
  // reaching the caller.
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

TRenameFailure DurableRename(const std::string& osScratch, const std::string& osTarget) {
  if (const int err = SyncFileNamed(osScratch)) return {"sync", err};
  SyncFolderOf(osScratch);
  // When the rename fails, the target folder is not synced and the answer carries the errno of
  // rename.
  if (std::rename(osScratch.c_str(), osTarget.c_str()) != 0) return {"rename", errno};
  SyncFolderOf(osTarget);
  return {};
}

TRenameFailure DurableRenamePair(const std::string& osScratch1, const std::string& osTarget1,
                                 const std::string& osScratch2, const std::string& osTarget2) {
  if (const int err = SyncFileNamed(osScratch1)) return {"sync", err};
  if (const int err = SyncFileNamed(osScratch2)) return {"sync", err};
  SyncFolderOf(osScratch1);
  SyncFolderOf(osScratch2);
  if (std::rename(osScratch1.c_str(), osTarget1.c_str()) != 0) return {"rename", errno};
  // If this rename fails, the first target already holds its new file and its folder is left
  // unsynced.
  if (std::rename(osScratch2.c_str(), osTarget2.c_str()) != 0) return {"rename", errno};
  SyncFolderOf(osTarget1);
  SyncFolderOf(osTarget2);
  return {};
}

}  // namespace kv::sys
