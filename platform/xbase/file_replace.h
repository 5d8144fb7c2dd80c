// Whole-file replacement of the data runtime's files: a new table, memo, index or text file is written
// complete under a scratch name beside its target (scratch_files.h) and then takes the target's name in one
// rename (platform/sys/durable_rename.h, here with the runtime's errors), durable as well as atomic:
//
//   step                          what a power loss or a kill at this point leaves
//   1 fsync the new file          the old file; a scratch file the start-up sweep removes
//   2 fsync the folder            the old file; the scratch file's name is on disk
//   3 rename new -> target        old or new, never a renamed file whose bytes never reached the disk
//   4 fsync the folder            the new file, for good
//
// Without steps 1 and 2 a file system may order the rename before the data, and a power loss leaves a
// renamed empty file under the table's name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kv::xbase {

// Flushes a file's bytes to disk (by name: any open of the file will do). Throws KvError (EG_WRITE) when
// the file cannot be opened or synced.
void SyncFile(const std::string& path);
// Flushes the folder holding path (its entries: creations and renames). Folders that refuse an fsync
// (some network file systems) are taken as synced.
void SyncFolderOf(const std::string& path);

// Steps 1 to 4 above: scratch replaces target. Throws KvError (EG_WRITE, naming target) when a step fails;
// the scratch file is then left for the caller to remove, and the target is as it was.
void ReplaceByRename(const std::string& scratch, const std::string& target);
// A memo file and its table replaced together (sys::DurableRenamePair): the memo first, so that the new
// table never stands beside the old memo file. Throws as ReplaceByRename, naming the file that failed.
void ReplacePairByRename(const std::string& memoScratch, const std::string& memoTarget, const std::string& scratch,
                         const std::string& target);

// Writes a new file under a scratch name beside target (`ext`: a scratch kind the start-up sweep knows)
// with what `fill` hands to the writer it is given (bytes and their offset in the file, in any order),
// and puts it in place as ReplaceByRename does; the file gets the permissions of a new file. A file laid
// out piece by piece is so never whole in memory. Throws KvError (EG_CREATE, EG_WRITE naming target and
// op) or what fill throws; the scratch file is removed on every failure.
using TSpanWriter = std::function<void(const char* data, size_t n, uint64_t at)>;
void WriteReplacing(const std::string& target, std::string_view ext, const char* op,
                    const std::function<void(const TSpanWriter&)>& fill);

// A scratch file that is removed unless it was committed: the writers' guard for every exit path.
class TScratchGuard {
 public:
  explicit TScratchGuard(std::string scratch) : scratch_(std::move(scratch)) {}
  ~TScratchGuard();
  TScratchGuard(const TScratchGuard&) = delete;
  TScratchGuard& operator=(const TScratchGuard&) = delete;
  const std::string& Path() const { return scratch_; }
  // ReplaceByRename(scratch, target); the guard lets go of the name.
  void Commit(const std::string& target);
  // Lets go of the name without removing the file (it was renamed by other means).
  void Release() { scratch_.clear(); }

 private:
  std::string scratch_;
};

}  // namespace kv::xbase
