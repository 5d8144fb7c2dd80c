// An open index file: locks, counters, the change mark and pending pages (see index_file.h).
#include "platform/xbase/index_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/xbase/cdx_file.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/dbf_file.h"
#include "platform/xbase/error.h"
#include "platform/xbase/file_replace.h"
#include "platform/xbase/index_image.h"
#include "platform/xbase/ntx_file.h"
#include "platform/xbase/scratch_files.h"

namespace kv::xbase {

using namespace idxbytes;

namespace {
// The bytes the classic drivers lock while they read (shared) or update (exclusive) an index: NTX
// under the Clipper scheme, CDX under the VFP scheme.
constexpr off_t kNtxLockOffset = 1000000000;
constexpr off_t kCdxLockOffset = 0x7FFFFFFE;
// Pages a private user keeps before it writes them (the mark stays on until the flush).
constexpr size_t kPendingBudget = 32u << 20;
constexpr useconds_t kLockPatience = 2000000;  // another program's update may take up to two seconds
// The widest span the counters are read in with one call.
constexpr uint64_t kTokenWindow = 8192;

// The bytes of the first header the freshness token starts with, read in one call: from the update
// counter to the change mark (NTX: to the end of our wider counter), so that a mark a stopped writer
// left changes the token even where the counter did not move.
struct TSpan {
  uint64_t at;
  size_t len;
};
TSpan HeadSpan(IndexFormat f) {
  return f == IndexFormat::Ntx ? TSpan{2, static_cast<size_t>(kvhdr::kNtxOffCounter + 4 - 2)}
                               : TSpan{cdx::kOffCounter, static_cast<size_t>(kvhdr::kCdxOffMark + 1 - cdx::kOffCounter)};
}
// Moves a first header's update counters on by one change (`from`: the header whose counters the
// change follows).
void NextCounter(IndexFormat f, std::string& hdr, const std::string& from) {
  if (f == IndexFormat::Ntx) {
    Put16(hdr, 2, (U16(from, 2) + 1) & 0xFFFF);
    Put32(hdr, kvhdr::kNtxOffCounter, U32(from, kvhdr::kNtxOffCounter) + 1);
  } else {
    Put32(hdr, cdx::kOffCounter, U32(from, cdx::kOffCounter) + 1);
  }
}
int MarkOffset(IndexFormat f) { return f == IndexFormat::Ntx ? kvhdr::kNtxOffMark : kvhdr::kCdxOffMark; }
// The lock byte of a file, for fcntl with `type`.
struct flock LockByte(IndexFormat f, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = f == IndexFormat::Ntx ? kNtxLockOffset : kCdxLockOffset;
  fl.l_len = 1;
  return fl;
}
}  // namespace

TIndexFile::TIndexFile(const std::string& path, IndexFormat fmt, bool priv, bool readOnly)
    : path_(path), fmt_(fmt), priv_(priv), readOnly_(readOnly) {
  fd_ = ::open(OsName(path).c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd_ < 0 && !readOnly && (errno == EACCES || errno == EROFS)) {
    readOnly_ = true;
    fd_ = ::open(OsName(path).c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd_ < 0) ThrowOs(EG_OPEN, "ORDLISTADD", path, errno);
  struct stat st {};
  if (::fstat(fd_, &st) == 0) end_ = static_cast<uint64_t>(st.st_size);
  size_t hdrLen = fmt == IndexFormat::Ntx ? ntx::kPageSize : cdx::kHeaderSize;
  if (end_ < hdrLen) {
    ::close(fd_);
    fd_ = -1;
    ThrowIndexCorrupt(path, 0, "file shorter than its header");
  }
  BeginRead();
  header_ = Read(0, hdrLen);
  EndRead();
}

TIndexFile::~TIndexFile() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases its locks
}

int TIndexFile::MarkAt() const { return MarkOffset(fmt_); }
uint64_t TIndexFile::TokenAt() const { return HeadSpan(fmt_).at; }

void TIndexFile::Lock(bool exclusive) {
  struct flock fl = LockByte(fmt_, exclusive ? F_WRLCK : F_RDLCK);
  // Short waits first (another user's step takes microseconds), then up to two seconds in all.
  useconds_t wait = 50, waited = 0;
  while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
    if (errno != EAGAIN && errno != EACCES) break;  // no locks on this file system: go on without
    if (waited >= kLockPatience) ThrowIndexError(EG_LOCK, "Index file is being updated by another user", path_, "INDEX");
    ::usleep(wait);
    waited += wait;
    wait = std::min<useconds_t>(wait * 2, 10000);
  }
  ownLock_ = exclusive;
}

void TIndexFile::Unlock() {
  struct flock fl = LockByte(fmt_, F_UNLCK);
  ::fcntl(fd_, F_OFD_SETLK, &fl);
  ownLock_ = false;
}

// The counters another writer raises: the first header's (with the change mark), and (CDX) every tag
// header's. They are read in one call when they lie close together, as in a bag written in one piece,
// whose tag headers follow the directory's.
std::string TIndexFile::Token() {
  const TSpan head = HeadSpan(fmt_);
  if (tagCounters_.empty()) return ReadDisk(head.at, head.len);
  uint64_t hi = head.at + head.len;
  bool near = true;
  for (uint64_t at : tagCounters_) {
    near = near && at >= head.at;
    hi = std::max(hi, at + 4);
  }
  std::string t;
  t.reserve(head.len + 4 * tagCounters_.size());
  if (near && hi - head.at <= kTokenWindow) {
    const std::string w = ReadDisk(head.at, hi - head.at);
    t.assign(w, 0, head.len);
    for (uint64_t at : tagCounters_) t.append(w, at - head.at, 4);
    return t;
  }
  t = ReadDisk(head.at, head.len);
  for (uint64_t at : tagCounters_) t += ReadDisk(at, 4);
  return t;
}

bool TIndexFile::TokenUnchanged() {
  const TSpan head = HeadSpan(fmt_);
  if (token_.size() != head.len + 4 * tagCounters_.size()) return Token() == token_;
  uint64_t hi = head.at + head.len;
  for (uint64_t at : tagCounters_) hi = std::max(hi, at + 4);
  if (!priv_ && !viewTried_) {
    viewTried_ = true;
    view_.Map(fd_, hi);
  }
  // The mark is read before the counters (see EndWrite): seen cleared, the counters read after it are
  // those its writer moved before clearing it.
  const uint64_t markAt = static_cast<uint64_t>(MarkOffset(fmt_));
  const char markWas = token_[markAt - head.at];
  if (view_.Length() >= hi) {
    int same = view_.Same(markAt, &markWas, 1);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (same == 1) same = view_.Same(head.at, token_.data(), head.len);
    for (size_t i = 0; i < tagCounters_.size() && same == 1; ++i)
      same = view_.Same(tagCounters_[i], token_.data() + head.len + 4 * i, 4);
    if (same >= 0) return same == 1;
    view_.Unmap();  // the file was cut short under the view: read it from now on
  }
  char mark = 0;
  ReadDiskInto(markAt, &mark, 1);
  if (mark != markWas) return false;
  for (uint64_t at : tagCounters_)
    if (at < head.at) return Token() == token_;
  if (hi - head.at > kTokenWindow) return Token() == token_;
  tokenRead_.resize(hi - head.at);
  ReadDiskInto(head.at, tokenRead_.data(), tokenRead_.size());
  if (std::memcmp(tokenRead_.data(), token_.data(), head.len) != 0) return false;
  for (size_t i = 0; i < tagCounters_.size(); ++i)
    if (std::memcmp(tokenRead_.data() + (tagCounters_[i] - head.at), token_.data() + head.len + 4 * i, 4) != 0) return false;
  return true;
}

// Inside a write section nobody else writes: what we write to the token's bytes is what the next
// section will read there, so the token follows our writes instead of being read again at the end.
void TIndexFile::PatchToken(uint64_t off, const std::string& bytes) {
  const TSpan head = HeadSpan(fmt_);
  if (priv_ || token_.size() != head.len + 4 * tagCounters_.size()) return;
  auto patch = [&](uint64_t at, size_t len, size_t to) {
    const uint64_t lo = std::max(off, at), hi = std::min<uint64_t>(off + bytes.size(), at + len);
    if (lo < hi) std::memcpy(token_.data() + to + (lo - at), bytes.data() + (lo - off), hi - lo);
  };
  patch(head.at, head.len, 0);
  for (size_t i = 0; i < tagCounters_.size(); ++i) patch(tagCounters_[i], 4, head.len + 4 * i);
}

// Inside a section: when the counters moved since we last looked, the header is read again and every
// cached page is dropped.
void TIndexFile::Refresh() {
  std::string t = Token();
  if (t == token_) return;
  // The whole header, not header_.size(): the first refresh runs from the constructor before header_ is read.
  const size_t hdrLen = fmt_ == IndexFormat::Ntx ? ntx::kPageSize : cdx::kHeaderSize;
  for (int hops = 0; hops < 8; ++hops) {
    std::string h = ReadDisk(0, hdrLen);
    if (h[fmt_ == IndexFormat::Ntx ? kvhdr::kNtxOffMark : kvhdr::kCdxOffMark] != kvhdr::kReplaced) break;
    Reopen();
    t = Token();
  }
  token_ = t;
  struct stat st {};
  if (::fstat(fd_, &st) == 0) end_ = static_cast<uint64_t>(st.st_size);
  header_ = ReadDisk(0, hdrLen);
  ++foreign_;
  ++version_;
}

void TIndexFile::BeginRead() {
  if (priv_ || writing_ || reading_++) return;
  // A lock refused leaves no section open: one counted without its lock would let every later read
  // skip the lock and the look at the counters, and read pages another writer is moving.
  try {
    Lock(false);
    Refresh();
  } catch (...) {
    reading_ = 0;
    Unlock();
    throw;
  }
}

bool TIndexFile::BeginTrusted() {
  if (priv_ || writing_ || reading_ || token_.empty()) return false;
  const size_t mark = static_cast<size_t>(MarkOffset(fmt_)) - HeadSpan(fmt_).at;
  // A mark seen under the lock (a writer stopped in between) is never trusted.
  if (token_.size() <= mark || token_[mark] != 0) return false;
  if (!TokenUnchanged()) return false;
  reading_ = 1;
  trusted_ = true;
  return true;
}

// A trusted section about to read the file: the pages in memory agree with the file only while the
// counters stand, so the lock is taken and they are looked at again.
void TIndexFile::Confirm() {
  trusted_ = false;
  Lock(false);
  if (TokenUnchanged()) return;
  Refresh();
  throw TIndexMoved{};
}

bool TIndexFile::ReadUnlocked(uint64_t off, char* out, size_t len) {
  if (!pages_.Read(off, out, len)) return false;
  // The counters are read after every byte of the page: a writer's change of the page that the copy
  // met is then seen in them (its mark was on the disk before the change).
  std::atomic_thread_fence(std::memory_order_acquire);
  return TokenUnchanged();
}

void TIndexFile::EndRead() {
  if (priv_ || writing_) return;
  if (reading_ > 0 && --reading_ == 0) {
    if (trusted_) trusted_ = false;
    else Unlock();
  }
}

void TIndexFile::PutMark(std::string& hdr, bool on) const {
  if (fmt_ == IndexFormat::Ntx) {
    hdr[kvhdr::kNtxOffMark] = on ? 1 : 0;
    hdr.replace(kvhdr::kNtxOffSig, 4, kvhdr::kSig);
  } else {
    hdr[kvhdr::kCdxOffMark] = on ? 1 : 0;
    hdr.replace(kvhdr::kCdxOffSig, 4, kvhdr::kSig);
  }
}

void TIndexFile::MarkOnDisk() {
  if (markedOnDisk_ || readOnly_) return;
  PutMark(header_, true);
  WriteRaw(0, header_);
  markedOnDisk_ = true;
}

void TIndexFile::BeginWrite() {
  if (readOnly_) ThrowIndexError(EG_READONLY, "Index file is read-only", path_, "INDEX");
  if (writing_++) return;
  ++version_;
  staleMark_ = false;
  wroteInSection_ = false;
  if (priv_) {
    MarkOnDisk();
    return;
  }
  // A lock refused (another user past the patience) leaves no section open, as below: a section
  // counted without its lock would let the next ones write without it.
  bool locked = false;
  try {
    Lock(true);
    locked = true;
    // The token read here holds the file's change mark; when it moved, Refresh read the header and
    // the file's length again.
    Refresh();
    // Under the exclusive lock no other writer is inside a section: a mark on disk is one nobody will
    // clear. The counters may not have moved (a writer killed before its keys).
    staleMark_ = token_[static_cast<size_t>(MarkOffset(fmt_)) - HeadSpan(fmt_).at] == 1;
    if (staleMark_) {
      header_ = ReadDisk(0, header_.size());
      struct stat st {};
      if (::fstat(fd_, &st) == 0) end_ = static_cast<uint64_t>(st.st_size);
      ++foreign_;  // pages the stopped writer wrote are read again
    }
    PutMark(header_, true);
    WriteRaw(0, header_);
    markedOnDisk_ = true;
  } catch (...) {
    writing_ = 0;
    if (locked) Unlock();
    throw;
  }
}

void TIndexFile::EndWrite(const std::function<void()>& onFinish) {
  if (writing_ == 0 || --writing_ > 0) return;
  ++version_;
  if (priv_) {
    // Nobody else looks: the orders' headers and the counter wait for the flush with the pages.
    privateChanges_ = true;
    if (pendingBytes_ > kPendingBudget) WritePending();
    return;
  }
  gathered_.clear();
  if (onFinish) {
    gathering_ = true;
    try {
      onFinish();
    } catch (...) {
      gathering_ = false;
      gathered_.clear();
      Unlock();
      throw;
    }
    gathering_ = false;
  }
  NextCounter(fmt_, header_, header_);
  headerDirty_ = false;
  PutMark(header_, true);
  try {
    // The orders' headers that follow the first one (a bag's tag headers) go out with it, the moved
    // counters with the mark still on; the others before it, as they came. The mark is cleared by a
    // write of its own once the counters are on the disk: a reader that looks without the lock reads
    // the mark first and the counters after it, and a write is not seen whole by such a reader, so a
    // mark cleared in the write that moves the counters could be read cleared beside counters read
    // before they moved, and the pages this section changed be trusted from memory.
    std::sort(gathered_.begin(), gathered_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string run = header_;
    std::vector<std::pair<uint64_t, std::string>> apart;
    for (auto& g : gathered_) {
      if (g.first == run.size()) run += g.second;
      else apart.push_back(std::move(g));
    }
    gathered_.clear();
    for (const auto& [off, bytes] : apart) WriteRaw(off, bytes);
    WriteRaw(0, run);
    PutMark(header_, false);
    WriteRaw(static_cast<uint64_t>(MarkOffset(fmt_)), header_.substr(static_cast<size_t>(MarkOffset(fmt_)), 1));
    markedOnDisk_ = false;
    if (token_.size() != HeadSpan(fmt_).len + 4 * tagCounters_.size()) token_ = Token();
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
}

void TIndexFile::AbandonWrite(bool clean) {
  if (writing_ == 0) return;
  writing_ = 0;
  ++version_;
  ++foreign_;  // what is cached may hold changes that never reached the disk
  if (priv_) return;
  // A mark a stopped writer left stays, clean or not: this section never checked the orders. So does
  // ours once the section changed a page (a catch-up before the failure, an insert cut short): the
  // counters have not moved, so other users would go on trusting the pages they hold, and the orders'
  // facts were not stored; the mark sends them to the file and the next writer lays the orders out.
  if (clean && !staleMark_ && !wroteInSection_) {
    PutMark(header_, false);
    try {
      WriteRaw(0, header_);
      markedOnDisk_ = false;
    } catch (...) {
    }
  }
  Unlock();
}

void TIndexFile::WritePending() {
  // Pages next to each other go out in one write: the pages a private user changed are often most of
  // the tree.
  std::string run;
  uint64_t runAt = 0;
  for (auto& [off, bytes] : pending_) {
    if (!run.empty() && (runAt + run.size() != off || run.size() >= (1u << 20))) {
      WriteRaw(runAt, run);
      run.clear();
    }
    if (run.empty()) runAt = off;
    run += bytes;
  }
  if (!run.empty()) WriteRaw(runAt, run);
  pending_.clear();
  pendingBytes_ = 0;
}

void TIndexFile::Flush(const std::function<void()>& onFinish) {
  if (!priv_ || readOnly_) return;
  if (privateChanges_) {
    if (onFinish) onFinish();
    NextCounter(fmt_, header_, header_);
    privateChanges_ = false;
  }
  if (pending_.empty() && !markedOnDisk_) return;
  WritePending();
  PutMark(header_, false);
  WriteRaw(0, header_);
  markedOnDisk_ = false;
}

// The new bytes go to a scratch file that takes the file's name in one rename, so that a kill leaves
// the old file or the new one. The old file is marked "replaced" first (its counter raised), which
// sends every other user holding it to the new one.
void TIndexFile::Replace(const std::string& bytes) {
  // The pages straight from the image (a copy of a large image costs more than the write).
  ReplaceWith([&bytes, this](const TPut& put) {
    const size_t hdrLen = std::min(header_.size(), bytes.size());
    if (bytes.size() > hdrLen) put(bytes.data() + hdrLen, bytes.size() - hdrLen, hdrLen);
    return std::make_pair(bytes.substr(0, hdrLen), static_cast<uint64_t>(bytes.size()));
  });
}

void TIndexFile::ReplaceWith(const std::function<std::pair<std::string, uint64_t>(const TPut& put)>& fill) {
  size_t hdrLen = header_.size();
  std::string tmp = ScratchPathBeside(path_, ".idx");  // a scratch name the start-up sweep knows
  int nfd = ::open(OsName(tmp).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (nfd < 0) ThrowOs(EG_CREATE, "INDEX", path_, errno);
  struct stat st {};
  if (::fstat(fd_, &st) == 0) ::fchmod(nfd, st.st_mode & 07777);
  bool gone = false;
  auto fail = [&](int err) {
    ::close(nfd);
    ::unlink(OsName(tmp).c_str());
    gone = true;
    ThrowOs(EG_WRITE, "INDEX", path_, err);
  };
  const TPut put = [&](const char* data, size_t len, uint64_t at) {
    for (size_t done = 0; done < len;) {
      ssize_t n = ::pwrite(nfd, data + done, len - done, static_cast<off_t>(at + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        fail(errno);
      }
      done += static_cast<size_t>(n);
    }
  };
  // The pages, then the new header (with its counter moved on and the change mark set) and the rest of
  // its page.
  std::pair<std::string, uint64_t> made;
  try {
    made = fill(put);
  } catch (...) {
    if (!gone) {  // the fill's own failure; a failed write has already closed and removed the file
      ::close(nfd);
      ::unlink(OsName(tmp).c_str());
    }
    throw;
  }
  std::string hdr = made.first.substr(0, hdrLen);
  hdr.resize(hdrLen, '\0');
  NextCounter(fmt_, hdr, header_);
  PutMark(hdr, true);
  put(hdr.data(), hdr.size(), 0);
  if (made.first.size() > hdrLen) put(made.first.data() + hdrLen, made.first.size() - hdrLen, hdrLen);
  pending_.clear();
  pendingBytes_ = 0;
  std::string old = header_;
  PutMark(old, true);
  old[fmt_ == IndexFormat::Ntx ? kvhdr::kNtxOffMark : kvhdr::kCdxOffMark] = kvhdr::kReplaced;
  NextCounter(fmt_, old, old);
  WriteRaw(0, old);
  // Our lock moves to the new file before it takes the name (nobody else knows it yet, so it is ours
  // at once): a user opening the name meanwhile would find the new file marked and lay it out again
  // under us, and this section would go on in a file nobody else reads any more.
  if (!priv_) {
    struct flock fl = LockByte(fmt_, F_WRLCK);
    ::fcntl(nfd, F_OFD_SETLK, &fl);
  }
  try {
    ReplaceByRename(tmp, path_);
  } catch (const KvError& e) {
    fail(e.osCode);
  }
  int oldFd = fd_;
  fd_ = nfd;
  ownLock_ = !priv_;
  ::close(oldFd);
  header_ = hdr;
  headerDirty_ = true;
  end_ = std::max<uint64_t>(made.second, hdr.size());
  markedOnDisk_ = true;
  staleMark_ = false;  // the new file was laid out from the table
  token_.clear();      // read from the new file at the end of the section
  view_.Unmap();       // the views showed the old file
  viewTried_ = false;
  DropPageView();
  ++foreign_;
  ++version_;
  ++replacements_;
}

// The file was replaced under its name (its old copy says so): the name is opened again, under the
// lock this object holds.
void TIndexFile::Reopen() {
  int nfd = ::open(OsName(path_).c_str(), (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (nfd < 0) ThrowOs(EG_OPEN, "INDEX", path_, errno);
  int oldFd = fd_;
  fd_ = nfd;
  if (!priv_ && (reading_ || writing_)) {
    try {
      Lock(writing_ > 0);
    } catch (...) {
      fd_ = oldFd;
      ::close(nfd);
      throw;
    }
  }
  ::close(oldFd);
  token_.clear();
  // The new file's tag headers sit elsewhere (a counter of the old one may lie past its end): the orders
  // name them again once they have read its directory.
  tagCounters_.clear();
  view_.Unmap();
  viewTried_ = false;
  DropPageView();
  ++replacements_;
}

std::string TIndexFile::Read(uint64_t off, size_t len) {
  std::string out(len, '\0');
  ReadInto(off, out.data(), len);
  return out;
}

void TIndexFile::ReadInto(uint64_t off, char* out, size_t len) {
  auto p = pending_.find(off);
  if (p != pending_.end() && p->second.size() >= len) {
    std::memcpy(out, p->second.data(), len);
    return;
  }
  if (off == 0 && !header_.empty() && len <= header_.size() && (priv_ || writing_)) {
    std::memcpy(out, header_.data(), len);
    return;
  }
  if (trusted_) {
    if (ReadUnlocked(off, out, len)) return;
    Confirm();
  }
  ReadDiskInto(off, out, len);
}

void TIndexFile::ReadSpan(uint64_t off, size_t len, std::string& out) {
  if (trusted_) Confirm();
  out.resize(len);
  size_t got = 0;  // bytes the file had; pending pages may reach beyond them
  while (got < len) {
    ssize_t n = ::pread(fd_, out.data() + got, len - got, static_cast<off_t>(off + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowOs(EG_READ, "INDEX", path_, errno);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  uint64_t covered = off + got;
  auto it = pending_.lower_bound(off);
  if (it != pending_.begin()) --it;  // a page that starts before the span may reach into it
  for (; it != pending_.end() && it->first < off + len; ++it) {
    const uint64_t from = std::max(it->first, off), to = std::min<uint64_t>(it->first + it->second.size(), off + len);
    if (from >= to) continue;
    std::memcpy(out.data() + (from - off), it->second.data() + (from - it->first), static_cast<size_t>(to - from));
    if (from <= covered) covered = std::max(covered, to);
  }
  if (off == 0 && !header_.empty() && (priv_ || writing_))
    std::memcpy(out.data(), header_.data(), std::min(header_.size(), len));
  if (covered < off + len) ThrowIndexCorrupt(path_, covered, "page beyond the end of the file");
}

std::string TIndexFile::ReadDisk(uint64_t off, size_t len) {
  std::string out(len, '\0');
  ReadDiskInto(off, out.data(), len);
  return out;
}

void TIndexFile::ReadDiskInto(uint64_t off, char* out, size_t len) {
  // The mapping and the file share the system's cache, so the view shows every write already made,
  // ours (written with pwrite) or, under the lock, another user's.
  if (pages_.Read(off, out, len)) return;
  if (off + len > pages_.Length() && end_ >= pagesRemapAt_) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && st.st_size > 0) {
      const uint64_t size = static_cast<uint64_t>(st.st_size);
      pagesRemapAt_ = 2 * size;
      if (pages_.Map(fd_, size) && pages_.Read(off, out, len)) return;
    }
  }
  size_t done = 0;
  while (done < len) {
    ssize_t n = ::pread(fd_, out + done, len - done, static_cast<off_t>(off + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowOs(EG_READ, "INDEX", path_, errno);
    }
    if (n == 0) ThrowIndexCorrupt(path_, off + done, "page beyond the end of the file");
    done += static_cast<size_t>(n);
  }
}

void TIndexFile::WriteRaw(uint64_t off, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(off + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowOs(EG_WRITE, "INDEX", path_, errno);
    }
    done += static_cast<size_t>(n);
  }
  end_ = std::max<uint64_t>(end_, off + bytes.size());
  if (ownLock_) PatchToken(off, bytes);
}

void TIndexFile::Write(uint64_t off, const std::string& bytes) {
  if (writing_) wroteInSection_ = true;
  if (off == 0) {
    header_ = bytes.substr(0, header_.size());
    headerDirty_ = true;
    if (bytes.size() <= header_.size()) return;
  }
  if (gathering_) {
    gathered_.emplace_back(off, bytes);
    end_ = std::max<uint64_t>(end_, off + bytes.size());
    return;
  }
  if (priv_ && bytes.size() <= static_cast<size_t>(ntx::kPageSize)) {
    auto& slot = pending_[off];
    pendingBytes_ += bytes.size() - std::min(slot.size(), bytes.size());
    slot = bytes;
    end_ = std::max<uint64_t>(end_, off + bytes.size());
    return;
  }
  // Pages waiting within the span are older than these bytes (a tag laid out again over its old pages):
  // kept, they would be read instead of the file, and written over it at the flush.
  if (priv_) {
    for (auto it = pending_.lower_bound(off); it != pending_.end() && it->first < off + bytes.size();) {
      if (it->first + it->second.size() > off + bytes.size()) {
        std::memcpy(it->second.data(), bytes.data() + (it->first - off), static_cast<size_t>(off + bytes.size() - it->first));
        break;
      }
      pendingBytes_ -= it->second.size();
      it = pending_.erase(it);
    }
    auto before = pending_.lower_bound(off);
    if (before != pending_.begin()) {
      --before;
      const uint64_t end = before->first + before->second.size();
      if (end > off) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(end, off + bytes.size()) - off);
        std::memcpy(before->second.data() + (off - before->first), bytes.data(), n);
      }
    }
  }
  WriteRaw(off, bytes);
}

uint64_t TIndexFile::End() { return end_; }

uint64_t TIndexFile::Extend(size_t len) {
  uint64_t at = (end_ + len - 1) / len * len;
  if (fmt_ == IndexFormat::Cdx) at = (end_ + cdx::kPageSize - 1) / cdx::kPageSize * cdx::kPageSize;
  end_ = at + len;
  return at;
}

}  // namespace kv::xbase
