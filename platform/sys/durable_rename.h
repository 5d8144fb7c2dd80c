// Whole-file replacement: a new file is written complete under a scratch name beside its target and then
// takes the target's name in one rename, made durable as well as atomic:
//
//   step                          what a power loss or a kill at this point leaves
//   1 fsync the new file          the old file; a scratch file
//   2 fsync the folder            the old file; the scratch file's name is on disk
//   3 rename new -> target        old or new, never a renamed file whose bytes never reached the disk
//   4 fsync the folder            the new file, for good
//
// Without steps 1 and 2 a file system may order the rename before the data, and a power loss leaves a
// renamed empty file under the target's name. Every writer that replaces a whole file goes through here: a
// file the user named through platform/sys/user_file.h (which also keeps a read-only file and the old
// file's permissions), the data runtime's tables, memos and indexes through platform/xbase/file_replace.h
// (which adds its errors), a few files of the system's own (its profile, its error report) directly.
// scripts/check-renames refuses a rename by hand, and a file truncated to be written in place.
#pragma once

#include <string>

namespace kv::sys {

// The step of DurableRename that failed, and the system's error number.
struct TRenameFailure {
  const char* step = nullptr;  // "sync" (the new file) or "rename"; nullptr when all went well
  int err = 0;
  explicit operator bool() const { return step != nullptr; }
};

// Flushes a file's bytes to disk (by its name on the system). Answers 0 or the errno.
int SyncFileNamed(const std::string& osPath);
// Flushes the folder holding osPath (its entries: creations and renames). Folders that refuse an fsync
// (some network file systems) are taken as synced.
void SyncFolderOf(const std::string& osPath);
// Steps 1 to 4 with names as the system spells them. On failure the target is as it was and the scratch
// file is left for the caller to remove.
TRenameFailure DurableRename(const std::string& osScratch, const std::string& osTarget);
// Two files that belong together (a memo file and its table) replaced one right after the other: both new
// files and their folders are synced first, then the two renames follow each other with nothing between
// them, then the folders are synced. A process stopped during the replacement leaves both old or both new
// but in the instant between the two renames (the first new, the second old), where a replacement by two
// DurableRename calls left that pair through a whole sync of the second file. On failure of the second
// rename the first file is already new.
TRenameFailure DurableRenamePair(const std::string& osScratch1, const std::string& osTarget1,
                                 const std::string& osScratch2, const std::string& osTarget2);

}  // namespace kv::sys
