// The durable scratch-and-rename replacement of whole files.
#include "platform/xbase/file_replace.h"

#include <cstdio>

#include "platform/sys/durable_rename.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/dbf_file.h"

namespace kv::xbase {

void SyncFile(const std::string& path) {
  if (const int err = sys::SyncFileNamed(OsName(path))) ThrowOs(EG_WRITE, "sync", path, err);
}

void SyncFolderOf(const std::string& path) { sys::SyncFolderOf(OsName(path)); }

void ReplaceByRename(const std::string& scratch, const std::string& target) {
  if (const sys::TRenameFailure f = sys::DurableRename(OsName(scratch), OsName(target)))
    ThrowOs(EG_WRITE, f.step, std::string(f.step) == "sync" ? scratch : target, f.err);
}

TScratchGuard::~TScratchGuard() {
  if (!scratch_.empty()) std::remove(OsName(scratch_).c_str());
}

void TScratchGuard::Commit(const std::string& target) {
  ReplaceByRename(scratch_, target);
  scratch_.clear();
}

}  // namespace kv::xbase
