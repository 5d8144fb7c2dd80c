// A user's file written whole through a scratch file and the durable rename.
#include "platform/sys/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/sys/durable_rename.h"
#include "platform/sys/scratch_names.h"

namespace kv::sys {

namespace {
// The file a link names (so that the link stays a link), or the name itself.
std::string Resolved(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

}  // namespace

TUserFileWrite::TUserFileWrite(std::string osTarget, std::string_view ext) : target_(std::move(osTarget)), ext_(ext) {}

TUserFileWrite::~TUserFileWrite() {
  if (out_) std::fclose(out_);
  if (!scratch_.empty() && !committed_) ::unlink(scratch_.c_str());
}

std::FILE* TUserFileWrite::Stream() {
  if (!out_ && !scratch_.empty() && !committed_) {
    const int fd = ::open(scratch_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0 && !(out_ = ::fdopen(fd, "ab"))) ::close(fd);  // the file is new and empty
  }
  return out_;
}

int TUserFileWrite::Begin() {
  target_ = Resolved(target_);
  // A rename would replace a file its owner made read-only; writing it in place would be refused.
  if (::access(target_.c_str(), F_OK) == 0 && ::access(target_.c_str(), W_OK) != 0) return errno ? errno : EACCES;
  scratch_ = ScratchPathBeside(target_, ext_);
  const int fd = ::open(scratch_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    scratch_.clear();
    return err;
  }
  ::close(fd);
  return 0;
}

int TUserFileWrite::Commit() {
  if (scratch_.empty() || committed_) return EINVAL;
  if (out_) {
    const int err = std::ferror(out_) ? EIO : 0;
    const int closed = std::fclose(out_) == 0 ? 0 : errno;
    out_ = nullptr;
    if (err || closed) return err ? err : closed;
  }
  struct stat old {};
  if (::stat(target_.c_str(), &old) == 0 && ::chmod(scratch_.c_str(), old.st_mode & 07777) != 0) return errno;
  if (const TRenameFailure f = DurableRename(scratch_, target_)) return f.err ? f.err : EIO;
  committed_ = true;
  return 0;
}

namespace {
// Writes all of bytes to fd; 0 or the errno.
int WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}
}  // namespace

int WriteUserFile(const std::string& osTarget, std::string_view bytes) {
  TUserFileWrite w(osTarget);
  if (const int err = w.Begin()) return err;
  const int fd = ::open(w.Scratch().c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = WriteAll(fd, bytes);
  if (::close(fd) != 0 && err == 0) err = errno;
  return err ? err : w.Commit();
}

int CopyUserFile(const std::string& osSource, const std::string& osTarget) {
  // The source is opened first: one that cannot be read leaves no scratch file behind.
  const int in = ::open(osSource.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  TUserFileWrite w(osTarget);
  int err = w.Begin();
  const int out = err ? -1 : ::open(w.Scratch().c_str(), O_WRONLY | O_CLOEXEC);
  if (!err && out < 0) err = errno;
  char buf[1 << 16];
  while (!err) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    err = WriteAll(out, std::string_view(buf, static_cast<std::size_t>(n)));
  }
  ::close(in);
  if (out >= 0 && ::close(out) != 0 && err == 0) err = errno;
  return err ? err : w.Commit();
}

}  // namespace kv::sys
