// The sweep of a table's folder when it opens.
#include "platform/xbase/scratch_files.h"

#include "platform/sys/instances.h"

namespace kv::xbase {

void SweepDeadBeside(const std::string& file) {
  auto slash = file.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
  SweepDeadScratchFiles(folder);
  sys::OtherInstanceUses(folder);  // removes the claims nobody holds any more
}

}  // namespace kv::xbase
