// A file the user named (a saved log, a printed text, a picture, a PDF, an export), written whole: the new
// bytes go to a scratch file beside it and take its name by the durable rename (durable_rename.h), so a
// write that fails or is killed leaves the user's old file as it was, and the scratch file it left is swept
// by the next write into that folder. Never open a user's existing file truncating and write it in place:
// scripts/check-renames refuses that outside this file.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace kv::sys {

class TUserFileWrite {
 public:
  // osTarget as the system spells it; ext the scratch file's extension.
  explicit TUserFileWrite(std::string osTarget, std::string_view ext = ".tmp");
  ~TUserFileWrite();  // a scratch file never committed is removed
  TUserFileWrite(const TUserFileWrite&) = delete;
  TUserFileWrite& operator=(const TUserFileWrite&) = delete;

  // Refuses an existing target this user may not write (EACCES, as writing it in place would be) and
  // creates the scratch file (its name sweeps the folder, scratch_names.h). Answers 0 or the errno.
  int Begin();
  // Where the new bytes go once Begin succeeded: the scratch file's name (for a writer that opens it
  // itself), or a stream on it that this object owns and Commit closes (nullptr before Begin).
  const std::string& Scratch() const { return scratch_; }
  std::FILE* Stream();
  // The scratch file takes the target's name (a link is followed: the file it names is replaced) and keeps
  // the old file's permissions. Answers 0 or the errno; on failure the old file is as it was.
  int Commit();

 private:
  std::string target_, ext_, scratch_;
  std::FILE* out_ = nullptr;
  bool committed_ = false;
};

// The whole write in one call: Begin, the bytes, Commit. Answers 0 or the errno.
int WriteUserFile(const std::string& osTarget, std::string_view bytes);
// The same with the bytes of the file osSource (a copy, where a rename cannot reach the target's file system).
int CopyUserFile(const std::string& osSource, const std::string& osTarget);

}  // namespace kv::sys
