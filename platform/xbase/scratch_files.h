// Scratch files of the data runtime. A new table, memo file, text or packed table is written under a
// scratch name beside its target and renamed over it when complete. Scratch names are
//   _kvtmp_<pid>_<n><ext>
// so the process that made one is known from its name: a scratch file whose process no longer runs is
// what a killed copy, sort, pack or create left, and the start-up sweep removes it.
#pragma once

#include <string>
#include <string_view>

namespace kv::xbase {

// A scratch name in the folder of target (never the same twice in a process), ending in ext.
std::string ScratchPathBeside(const std::string& target, std::string_view ext);

// Removes from folder (not its sub-folders) the scratch files of processes that no longer run: only
// names of the form above, never this process's, never a live process's. Answers how many went.
int SweepDeadScratchFiles(const std::string& folder);

// The same for the folder of a file being opened, and the folder claims (".kvlive-<pid>") of copies of
// the system that are gone.
void SweepDeadBeside(const std::string& file);

}  // namespace kv::xbase
