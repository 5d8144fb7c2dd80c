// Sorting the keys of an index build in memory or in runs on disk (see index_sort.h).
#include "platform/xbase/dbf_file.h"
#include "platform/xbase/index_sort.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <queue>

#include "platform/xbase/dbf_error.h"
#include "platform/xbase/index_node.h"
#include "platform/xbase/scratch_files.h"

namespace kv::xbase {

namespace {

// A run file entry: the key bytes, then the record number (little-endian u32).
size_t Stride(int keyLen) { return static_cast<size_t>(keyLen) + 4; }

void WriteAll(int fd, const std::string& bytes, uint64_t at, const std::string& table) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowOs(EG_WRITE, "INDEX", table, errno);
    }
    done += static_cast<size_t>(n);
  }
}

// Entries of a finished build read through a mapping of their scratch file.
class TMappedRun final : public TEntryRun {
 public:
  TMappedRun(int fd, size_t count, int keyLen) : fd_(fd), count_(count), keyLen_(static_cast<size_t>(keyLen)), stride_(Stride(keyLen)) {
    if (count_ == 0) return;
    void* p = ::mmap(nullptr, count_ * stride_, PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) {
      int err = errno;
      ::close(fd_);
      fd_ = -1;
      ThrowOs(EG_READ, "INDEX", "", err);
    }
    ::madvise(p, count_ * stride_, MADV_SEQUENTIAL);
    map_ = static_cast<const char*>(p);
  }
  ~TMappedRun() override {
    if (map_) ::munmap(const_cast<char*>(map_), count_ * stride_);
    if (fd_ >= 0) ::close(fd_);
  }
  size_t Size() const override { return count_; }
  std::string_view Key(size_t i) const override { return {map_ + i * stride_, keyLen_}; }
  uint32_t Recno(size_t i) const override {
    uint32_t r;
    std::memcpy(&r, map_ + i * stride_ + keyLen_, 4);
    return r;
  }

 private:
  int fd_;
  size_t count_, keyLen_, stride_;
  const char* map_ = nullptr;
};

// One run read in blocks during the merge.
class TRunReader {
 public:
  TRunReader(int fd, size_t count, size_t stride, size_t block) : fd_(fd), left_(count), stride_(stride) {
    per_ = std::max<size_t>(1, block / stride);
    buf_.resize(per_ * stride_);
  }
  // The current entry (valid after a true Next()).
  const char* At() const { return buf_.data() + pos_ * stride_; }
  bool Next(const std::string& table) {
    if (++pos_ < have_) return true;
    if (left_ == 0) return false;
    size_t n = std::min(per_, left_);
    size_t want = n * stride_;
    for (size_t done = 0; done < want;) {
      ssize_t got = ::pread(fd_, buf_.data() + done, want - done, static_cast<off_t>(off_ + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) ThrowOs(EG_READ, "INDEX", table, got < 0 ? errno : EIO);
      done += static_cast<size_t>(got);
    }
    off_ += want;
    left_ -= n;
    have_ = n;
    pos_ = 0;
    return true;
  }

 private:
  int fd_;
  size_t left_, stride_, per_ = 1, have_ = 0, pos_ = 0;
  uint64_t off_ = 0;
  std::vector<char> buf_;
};

}  // namespace

TKeySorter::TKeySorter(int keyLen, bool descend, bool unique, size_t budget, std::string table)
    : keyLen_(keyLen), descend_(descend), unique_(unique), budget_(budget), table_(std::move(table)),
      run_(std::make_unique<TFlatRun>(keyLen)) {}

TKeySorter::~TKeySorter() {
  for (TRunFile& r : runs_)
    if (r.fd >= 0) ::close(r.fd);
}

void TKeySorter::Reserve(size_t n) {
  reserve_ = std::min(n, budget_ / BytesPerKey(keyLen_) + 1);
  run_->Reserve(reserve_);
}

void TKeySorter::Add(std::string_view key, uint32_t recno) {
  run_->Add(key, recno);
  if (run_->Added() >= kMinRun && run_->Added() * BytesPerKey(keyLen_) >= budget_) Spill();
}

int TKeySorter::OpenScratch() {
  std::string path = ScratchPathBeside(table_, ".srt");
  int fd = ::open(OsName(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) ThrowOs(EG_CREATE, "INDEX", path, errno);
  ::unlink(OsName(path).c_str());
  return fd;
}

// The keys held are sorted and written as one run.
void TKeySorter::Spill() {
  run_->Sort(descend_, unique_);
  TRunFile f;
  f.fd = OpenScratch();
  runs_.push_back(f);
  const size_t stride = Stride(keyLen_);
  std::string buf;
  buf.reserve(std::min<size_t>(1u << 20, std::max<size_t>(stride, budget_ / 4)));
  uint64_t at = 0;
  for (size_t i = 0; i < run_->Size(); ++i) {
    buf.append(run_->Key(i));
    uint32_t r = run_->Recno(i);
    buf.append(reinterpret_cast<const char*>(&r), 4);
    if (buf.size() + stride > buf.capacity()) {
      WriteAll(f.fd, buf, at, table_);
      at += buf.size();
      buf.clear();
    }
  }
  WriteAll(f.fd, buf, at, table_);
  runs_.back().count = run_->Size();
  ++spilled_;
  run_ = std::make_unique<TFlatRun>(keyLen_);
  run_->Reserve(reserve_);
  // Runs are merged a few dozen at a time, so that the files open and the merge's buffers stay few.
  if (runs_.size() >= kFanIn) {
    TRunFile merged = MergeRuns();
    runs_.push_back(merged);
  }
}

std::unique_ptr<TEntryRun> TKeySorter::Finish() {
  if (runs_.empty()) {
    run_->Sort(descend_, unique_);
    return std::move(run_);
  }
  if (run_->Added()) Spill();
  run_.reset();
  TRunFile all = MergeRuns();
  return std::make_unique<TMappedRun>(all.fd, all.count, keyLen_);
}

// A k-way merge of the runs into one run on a scratch file of its own: equal keys by record number (a
// later run holds later records), the first record of each key alone for a UNIQUE order.
TKeySorter::TRunFile TKeySorter::MergeRuns() {
  const size_t kl = static_cast<size_t>(keyLen_), stride = Stride(keyLen_);
  const size_t block = std::max<size_t>(4096, budget_ / (runs_.size() + 1));
  std::vector<TRunReader> readers;
  readers.reserve(runs_.size());
  for (TRunFile& r : runs_) readers.emplace_back(r.fd, r.count, stride, block);
  auto after = [&](size_t a, size_t b) {  // the heap's order: true when run a's entry comes after run b's
    int c = KeyCmp(readers[a].At(), readers[b].At(), kl);
    if (c) return descend_ ? c < 0 : c > 0;
    return a > b;
  };
  std::priority_queue<size_t, std::vector<size_t>, decltype(after)> heap(after);
  for (size_t i = 0; i < readers.size(); ++i)
    if (readers[i].Next(table_)) heap.push(i);
  TRunFile out;
  out.fd = OpenScratch();
  std::string buf;
  buf.reserve(std::min<size_t>(1u << 20, std::max<size_t>(block, stride)));
  std::string last;
  uint64_t at = 0;
  try {
    while (!heap.empty()) {
      size_t i = heap.top();
      heap.pop();
      const char* e = readers[i].At();
      if (!unique_ || out.count == 0 || std::memcmp(last.data(), e, kl) != 0) {
        buf.append(e, stride);
        ++out.count;
        if (unique_) last.assign(e, kl);
        if (buf.size() + stride > buf.capacity()) {
          WriteAll(out.fd, buf, at, table_);
          at += buf.size();
          buf.clear();
        }
      }
      if (readers[i].Next(table_)) heap.push(i);
    }
    WriteAll(out.fd, buf, at, table_);
  } catch (...) {
    ::close(out.fd);
    throw;
  }
  for (TRunFile& r : runs_) ::close(r.fd);
  runs_.clear();
  return out;
}

}  // namespace kv::xbase
