// Scratch files beside a file being replaced. Scratch names are
//   _kvtmp_<pid>_<n><ext>
// so the process that made one is known from its name: a scratch file whose process no longer runs is
// what a killed copy, sort, pack, create, export or save left, and the sweeps remove it (the start-up sweep
// of the data folder, the sweep of a table's folder when it opens, the sweep of a folder a user's file is
// written into).
#pragma once

#include <string>
#include <string_view>

namespace kv::sys {

// A scratch name in the folder of target (never the same twice in a process), ending in ext. The first
// scratch name a process makes in a folder sweeps that folder first (below), so a scratch file that a
// killed export or save left beside a user's file goes with the next run that writes there.
std::string ScratchPathBeside(const std::string& target, std::string_view ext);

// Removes from folder (not its sub-folders) the scratch files of processes that no longer run: only
// names of the form above, never this process's, never a live process's. Answers how many went.
int SweepDeadScratchFiles(const std::string& folder);

}  // namespace kv::sys
