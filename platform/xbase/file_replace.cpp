// The durable scratch-and-rename replacement of whole files.
#include "platform/xbase/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/xbase/dbf_error.h"
#include "platform/xbase/dbf_file.h"

namespace kv::xbase {

namespace {
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

void SyncFile(const std::string& path) {
  int fd = ::open(OsName(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowOs(EG_WRITE, "sync", path, errno);
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    ThrowOs(EG_WRITE, "sync", path, err);
  }
  ::close(fd);
}

void SyncFolderOf(const std::string& path) {
  int fd = ::open(OsName(FolderOf(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

void ReplaceByRename(const std::string& scratch, const std::string& target) {
  SyncFile(scratch);
  SyncFolderOf(scratch);
  if (std::rename(OsName(scratch).c_str(), OsName(target).c_str()) != 0) ThrowOs(EG_WRITE, "rename", target, errno);
  SyncFolderOf(target);
}

TScratchGuard::~TScratchGuard() {
  if (!scratch_.empty()) std::remove(OsName(scratch_).c_str());
}

void TScratchGuard::Commit(const std::string& target) {
  ReplaceByRename(scratch_, target);
  scratch_.clear();
}

}  // namespace kv::xbase
