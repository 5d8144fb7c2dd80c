// Scratch files of the data runtime. A new table, memo file, text or packed table is written under a
// scratch name beside its target and renamed over it when complete (the names and the sweep of dead
// processes' scratch files: platform/sys/scratch_names.h).
#pragma once

#include <string>

#include "platform/sys/scratch_names.h"

namespace kv::xbase {

using sys::ScratchPathBeside;
using sys::SweepDeadScratchFiles;

// The sweep of dead processes' scratch files for the folder of a file being opened, and the folder claims
// (".kvlive-<pid>") of copies of the system that are gone.
void SweepDeadBeside(const std::string& file);

}  // namespace kv::xbase
