// Raw file access and OFD byte-range locks.
#include "platform/xbase/dbf_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <atomic>
#include <mutex>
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
  // not in place: an open table's or memo's own file cut under its lock (a whole rewrite goes through file_replace.h)
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) ThrowOs(EG_WRITE, "truncate", path_, errno);
}

void TRawFile::Sync() { ::fdatasync(fd_); }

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

bool OfdLockedElsewhere(int fd, uint64_t at, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(at);
  fl.l_len = 1;
  return ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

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

// --- mapped views ------------------------------------------------------------------------------------
//
// A page of a mapping that lies wholly past the end of its file faults with SIGBUS when read. Our code
// never shortens a file others have open, but another program may. A read through a view runs with a
// jump point set for its thread; the handler jumps back there, and the read answers false. A fault
// outside such a read goes on to whatever handled SIGBUS before (by default the process ends, as it
// would have without us).
namespace {
thread_local sigjmp_buf* tViewJump = nullptr;
struct sigaction gBusBefore;

void OnViewFault(int sig, siginfo_t* info, void* ctx) {
  if (sigjmp_buf* j = tViewJump) {
    tViewJump = nullptr;
    siglongjmp(*j, 1);
  }
  if (gBusBefore.sa_flags & SA_SIGINFO) {
    if (gBusBefore.sa_sigaction) gBusBefore.sa_sigaction(sig, info, ctx);
    return;
  }
  if (gBusBefore.sa_handler == SIG_IGN) return;
  if (gBusBefore.sa_handler != SIG_DFL) {
    gBusBefore.sa_handler(sig);
    return;
  }
  // The default action: the faulting read runs again and ends the process.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGBUS, &dfl, nullptr);
}

void CatchViewFaults() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_sigaction = OnViewFault;
    // SA_NODEFER: the jump back leaves SIGBUS unblocked, so the next fault is caught as well.
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGBUS, &sa, &gBusBefore);
  });
}
}  // namespace

bool TFileView::Map(int fd, uint64_t len, uint64_t room) {
  Unmap();
  struct stat st {};
  if (len == 0 || ::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < len) return false;
  // Pages of the mapping past the file's end are read once the file has grown over them (the system
  // looks at the file's length when a page is first touched); only bytes the file holds are read.
  void* p = ::mmap(nullptr, static_cast<size_t>(len + room), PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return false;
  CatchViewFaults();
  base_ = static_cast<const unsigned char*>(p);
  len_ = len;
  mapped_ = static_cast<size_t>(len + room);
  return true;
}

void TFileView::Unmap() {
  if (base_) ::munmap(const_cast<unsigned char*>(base_), mapped_);
  base_ = nullptr;
  len_ = 0;
  mapped_ = 0;
}

bool TFileView::Read(uint64_t off, void* out, size_t n) const {
  if (!base_ || off > len_ || n > len_ - off) return false;
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0)) return false;
  tViewJump = &jump;
  // The fences keep the reads of the mapping between the setting and the clearing of the jump point.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(out, base_ + off, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  tViewJump = nullptr;
  return true;
}

int TFileView::Same(uint64_t off, const void* bytes, size_t n) const {
  if (!base_ || off > len_ || n > len_ - off) return -1;
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0)) return -1;
  tViewJump = &jump;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const bool same = std::memcmp(base_ + off, bytes, n) == 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  tViewJump = nullptr;
  return same ? 1 : 0;
}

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
