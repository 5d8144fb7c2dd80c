// The durable scratch-and-rename replacement of whole files.
#include "platform/xbase/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/sys/durable_rename.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/dbf_file.h"
#include "platform/xbase/scratch_files.h"

namespace kv::xbase {

// A nonzero result is the system's error code, thrown as EG_WRITE naming the path.
void SyncFile(const std::string& path) {
  if (const int err = sys::SyncFileNamed(OsName(path))) ThrowOs(EG_WRITE, "sync", path, err);
}

void SyncFolderOf(const std::string& path) { sys::SyncFolderOf(OsName(path)); }

void ReplaceByRename(const std::string& scratch, const std::string& target) {
  if (const sys::TRenameFailure f = sys::DurableRename(OsName(scratch), OsName(target)))
    ThrowOs(EG_WRITE, f.step, std::string(f.step) == "sync" ? scratch : target, f.err);
}

void ReplacePairByRename(const std::string& memoScratch, const std::string& memoTarget, const std::string& scratch,
                         const std::string& target) {
  if (const sys::TRenameFailure f =
          sys::DurableRenamePair(OsName(memoScratch), OsName(memoTarget), OsName(scratch), OsName(target)))
    ThrowOs(EG_WRITE, f.step, target, f.err);
}

void WriteReplacing(const std::string& target, std::string_view ext, const char* op,
                    const std::function<void(const TSpanWriter&)>& fill) {
  const std::string tmp = ScratchPathBeside(target, ext);
  // O_EXCL refuses an existing scratch file; mode 0600 lasts until fchmod below.
  const int fd = ::open(OsName(tmp).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) ThrowOs(EG_CREATE, op, target, errno);
  TScratchGuard guard(tmp);
  // The umask is read by setting it and restoring it at once; mask 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  try {
    fill([&](const char* data, size_t n, uint64_t at) {
      for (size_t done = 0; done < n;) {
        // Short writes continue from `done`, EINTR is retried, and a zero write becomes EIO so the
        // loop cannot spin.
        const ssize_t w = ::pwrite(fd, data + done, n - done, static_cast<off_t>(at + done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) ThrowOs(EG_WRITE, op, target, w < 0 ? errno : EIO);
        done += static_cast<size_t>(w);
      }
    });
  } catch (...) {
    ::close(fd);
    // Closed before rethrowing; the guard's destructor then removes the scratch file.
    throw;
  }
  if (::close(fd) != 0) ThrowOs(EG_WRITE, op, target, errno);
  // A throwing rename leaves the name with the guard, which removes the scratch file.
  guard.Commit(target);
}

TScratchGuard::~TScratchGuard() {
  if (!scratch_.empty()) std::remove(OsName(scratch_).c_str());
}

void TScratchGuard::Commit(const std::string& target) {
  ReplaceByRename(scratch_, target);
  // Cleared only once the rename succeeded, so the destructor spares the file now under target.
  scratch_.clear();
}

}  // namespace kv::xbase
