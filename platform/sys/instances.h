// Which folders running copies of the system work in. The work files with fixed names (result log,
// cumulative result file, rebuild and paste files) carry no owner, so a sweep may remove them only from a
// folder no other running copy works in. Each process claims the folders it works in by holding a lock on
// a hidden marker ".kvlive-<pid>" there; the kernel drops the lock when the process ends however it ends,
// so a marker nobody holds belongs to a copy that is gone and is removed by the next look at the folder.
#pragma once

#include <string>

namespace kv::sys {

// Claims the folder for this process (a second claim of the same folder does nothing). False when the
// marker cannot be made, e.g. in a read-only folder, where no work files can be written either.
bool ClaimFolder(const std::string& folder);

// Whether another running process has claimed the folder. Markers of processes that are gone are removed.
bool OtherInstanceUses(const std::string& folder);

// Gives up this process's claims and removes its markers (also done at a normal exit).
void ReleaseFolders();

}  // namespace kv::sys
