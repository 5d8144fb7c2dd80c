// Raw file access and OFD byte-range locks.
#include "platform/xbase/dbf_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/sys/cp949.h"
#include "platform/xbase/dbf_error.h"

namespace kv::xbase {

TRawFile::~TRawFile() { Close(); }

TRawFile::TRawFile(TRawFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)), mode_(o.mode_), path_(std::move(o.path_)) {}

TRawFile& TRawFile::operator=(TRawFile&& o) noexcept {
  if (this != &o) {
    Close();
    fd_ = std::exchange(o.fd_, -1);
    mode_ = o.mode_;
    path_ = std::move(o.path_);
  }
  return *this;
}

// File names reach the runtime as the system's text (CP949); the file system holds them as UTF-8.
std::string OsName(const std::string& path) { return sys::NativeName(path); }

TRawFile TRawFile::Open(const std::string& path, Mode mode) {
  TRawFile f;
  f.fd_ = ::open(OsName(path).c_str(), (mode == Mode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (f.fd_ < 0) ThrowOs(EG_OPEN, "open", path, errno);
  struct stat st {};
  if (::fstat(f.fd_, &st) == 0 && S_ISDIR(st.st_mode)) ThrowOs(EG_OPEN, "open", path, EISDIR);
  f.mode_ = mode;
  f.path_ = path;
  return f;
}

TRawFile TRawFile::Create(const std::string& path) {
  TRawFile f;
  f.fd_ = ::open(OsName(path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (f.fd_ < 0) ThrowOs(EG_CREATE, "create", path, errno);
  f.mode_ = Mode::ReadWrite;
  f.path_ = path;
  return f;
}

TRawFile TRawFile::CreateNew(const std::string& path) {
  TRawFile f;
  f.fd_ = ::open(OsName(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (f.fd_ < 0) ThrowOs(EG_CREATE, "create", path, errno);
  f.mode_ = Mode::ReadWrite;
  f.path_ = path;
  return f;
}

void TRawFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

uint64_t TRawFile::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowOs(EG_READ, "stat", path_, errno);
  return static_cast<uint64_t>(st.st_size);
}

size_t TRawFile::ReadSome(uint64_t off, void* buf, size_t n) const {
  size_t done = 0;
  auto* p = static_cast<char*>(buf);
  while (done < n) {
    ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(off + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      ThrowOs(EG_READ, "read", path_, errno);
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

void TRawFile::ReadExact(uint64_t off, void* buf, size_t n) const {
  if (ReadSome(off, buf, n) != n) ThrowCorrupt(path_, off, "file ends inside a block of " + std::to_string(n) + " bytes");
}

void TRawFile::WriteAt(uint64_t off, const void* buf, size_t n) {
  if (mode_ == Mode::ReadOnly) ThrowTable(EG_READONLY, "Table is read-only", path_, "write");
  size_t done = 0;
  auto* p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(off + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      ThrowOs(EG_WRITE, "write", path_, errno);
    }
    done += static_cast<size_t>(r);
  }
}

void TRawFile::Truncate(uint64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) ThrowOs(EG_WRITE, "truncate", path_, errno);
}

void TRawFile::Sync() { ::fdatasync(fd_); }

namespace {
bool OfdLock(int fd, uint64_t start, uint64_t len, short type, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(len);
  fl.l_pid = 0;  // required by OFD locks
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    return false;
  }
}
}  // namespace

bool TRawFile::TryLock(uint64_t start, uint64_t len, bool exclusive) {
  // A read-only descriptor cannot hold a write lock; it takes the shared lock, which still stops writers.
  bool ex = exclusive && mode_ == Mode::ReadWrite;
  return OfdLock(fd_, start, len, ex ? F_WRLCK : F_RDLCK, false);
}

void TRawFile::LockWait(uint64_t start, uint64_t len, bool exclusive) {
  bool ex = exclusive && mode_ == Mode::ReadWrite;
  if (!OfdLock(fd_, start, len, ex ? F_WRLCK : F_RDLCK, true)) ThrowOs(EG_LOCK, "lock", path_, errno);
}

void TRawFile::Unlock(uint64_t start, uint64_t len) { OfdLock(fd_, start, len, F_UNLCK, false); }

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(OsName(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FindFileAnyCase(const std::string& path) {
  if (FileExists(path)) return path;
  auto slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* d = ::opendir(OsName(dir).c_str());
  if (!d) return {};
  std::string found;
  const std::string osName = OsName(name);
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, osName.c_str()) == 0) {
      const std::string entry = sys::SystemName(e->d_name);
      std::string cand = slash == std::string::npos ? entry : path.substr(0, slash + 1) + entry;
      if (FileExists(cand)) {
        found = cand;
        break;
      }
    }
  }
  ::closedir(d);
  return found;
}

std::string ResolveFilePath(const std::string& path, const char* ext) {
  std::string file = ExtensionOf(path).empty() ? path + ext : path;
  std::string found = FindFileAnyCase(file);
  return found.empty() ? file : found;
}

std::string ExtensionOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot);
}

std::string ReplaceExtension(const std::string& path, const std::string& ext) {
  std::string cur = ExtensionOf(path);
  return path.substr(0, path.size() - cur.size()) + ext;
}

}  // namespace kv::xbase
