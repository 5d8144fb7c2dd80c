// Raw file access under the table, memo and index formats: positioned reads and writes, size, and
// Linux open-file-description byte-range locks (F_OFD_SETLK), which belong to one open file rather than to
// the process, so two work areas of one program conflict exactly as two programs do.
#pragma once

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv::xbase {

class TRawFile {
 public:
  enum class Mode { ReadOnly, ReadWrite };
  TRawFile() = default;
  ~TRawFile();
  TRawFile(const TRawFile&) = delete;
  TRawFile& operator=(const TRawFile&) = delete;
  TRawFile(TRawFile&& o) noexcept;
  TRawFile& operator=(TRawFile&& o) noexcept;

  // Opens an existing file; throws TTableError (kEgOpen) with the OS code on failure.
  static TRawFile Open(const std::string& path, Mode mode);
  // Creates a file that must not exist yet (O_EXCL).
  static TRawFile CreateNew(const std::string& path);

  bool IsOpen() const { return fd_ >= 0; }
  bool ReadOnly() const { return mode_ == Mode::ReadOnly; }
  const std::string& Path() const { return path_; }
  // After a rename of the open file: the name it is known by now.
  void SetPath(std::string path) { path_ = std::move(path); }
  int Fd() const { return fd_; }
  void Close();

  uint64_t Size() const;
  // Reads exactly n bytes at off; a short read (file ends first) is a corruption error naming off.
  void ReadExact(uint64_t off, void* buf, size_t n) const;
  // Reads up to n bytes at off; returns the count read (0 at end of file).
  size_t ReadSome(uint64_t off, void* buf, size_t n) const;
  void WriteAt(uint64_t off, const void* buf, size_t n);
  void Truncate(uint64_t size);
  void Sync();

  // Byte-range locks. Try* never wait and return false on conflict; Lock waits.
  bool TryLock(uint64_t start, uint64_t len, bool exclusive);
  void LockWait(uint64_t start, uint64_t len, bool exclusive);
  void Unlock(uint64_t start, uint64_t len);

 private:
  int fd_ = -1;
  Mode mode_ = Mode::ReadOnly;
  std::string path_;
};

// A read-only shared mapping of the first bytes of an open file: reads through it cost no system call and
// see what other processes write, as a read of the file does (one page cache). Another program may cut
// the file short under the mapping; a read that then finds its bytes gone answers false (the fault is
// caught) and the caller reads the file instead.
class TFileView {
 public:
  TFileView() = default;
  ~TFileView() { Unmap(); }
  TFileView(const TFileView&) = delete;
  TFileView& operator=(const TFileView&) = delete;

  // Maps bytes [0, len) of fd; false (nothing mapped) when the file is shorter or the system refuses.
  // With `room` past len, the mapping reaches that far beyond the file's end, so that bytes the file
  // gains later are read through it (Reach) without mapping the file again.
  bool Map(int fd, uint64_t len, uint64_t room = 0);
  void Unmap();
  uint64_t Length() const { return len_; }
  // Lets reads reach byte `len` (the file is known to hold that many), as far as the mapping goes.
  void Reach(uint64_t len) { len_ = std::max<uint64_t>(len_, std::min<uint64_t>(len, mapped_)); }
  // Copies n bytes at off into out; false when they lie past the view or the file no longer has them.
  bool Read(uint64_t off, void* out, size_t n) const;
  // Whether the n bytes at off equal `bytes`: 1 equal, 0 different, -1 unreadable (as Read).
  int Same(uint64_t off, const void* bytes, size_t n) const;

 private:
  const unsigned char* base_ = nullptr;
  uint64_t len_ = 0;
  size_t mapped_ = 0;
};

// An open-file-description lock of type F_RDLCK, F_WRLCK or F_UNLCK on len bytes at start of fd, waited
// for or not; false when refused.
bool OfdLock(int fd, uint64_t start, uint64_t len, short type, bool wait);
// Whether another open file description holds a lock on byte `at` of fd that a lock of `type` would meet.
bool OfdLockedElsewhere(int fd, uint64_t at, short type);

// Finds an existing file whatever the case of its name (Linux names are case-sensitive, the tables' side
// files come from systems where they were not). Returns the path as found, or "" when none exists.
std::string FindFileAnyCase(const std::string& path);
// The path with its extension (text after the last dot of the file name) replaced by ext (".FPT").
std::string ReplaceExtension(const std::string& path, const std::string& ext);
// The extension of the file name, with its dot, as written ("" when none).
std::string ExtensionOf(const std::string& path);
bool FileExists(const std::string& path);
// The name the file system knows a file by: the runtime holds names as the system's text (CP949), the
// file system as UTF-8. Every system call on a name goes through it.
std::string OsName(const std::string& path);
// The file a table name means: ext (".dbf") added when the name has no extension, then an existing
// file of that name in any case ("STAFF" finds "STAFF.DBF"); the name as built when none exists.
std::string ResolveFilePath(const std::string& path, const char* ext);

}  // namespace kv::xbase
