// Where things are: the program folder, the per-user fallback, the current folder, and files found
// whatever the case of their names. Paths use "/" separators.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::sys {

// The one environment variable through which tests (and users) point the program folder, the default data
// folder and the current folder at a folder of their own: when it names a folder, that folder takes every
// file the system writes in its program folder (korvex.ini, temporary and exchange files, result log), and
// korvex starts in it. Resources are still read beside the binary.
inline constexpr const char* kHomeVariable = "KORVEX_HOME";

// Folder of the running binary (from /proc/self/exe), no trailing slash. Resources, kvmulti, binfit and
// libkvcalc lie here.
std::string ExecutableFolder();

// The program folder the system writes into, no trailing slash:
//   1. $KORVEX_HOME when set and not empty (created when missing);
//   2. else the binary's folder when it is writable;
//   3. else the per-user folder $XDG_DATA_HOME/korvex (default ~/.local/share/korvex), created mode 0700.
std::string ProgramFolder();
// The same rules for a binary lying in `executableFolder`.
std::string ProgramFolderFor(const std::string& executableFolder);
// The per-user folder of rule 3, created when missing; "" when it cannot be made.
std::string PerUserFolder();

// The work folder of this process, private to the user (mode 0700), for work files no one else may share
// (the filled chart workbooks): a folder named by the process id in
//   1. $XDG_RUNTIME_DIR/korvex,
//   2. else $TMPDIR/korvex-UID (a folder of that name that is not the user's own and private is passed over),
//   3. else $XDG_CACHE_HOME/korvex (default ~/.cache/korvex),
//   4. else /tmp/korvex-UID.
// Made on first use (emptied when a dead process of the same id left it) and again after RemoveWorkFolder;
// folders that processes no longer running left beside it are removed. "" when none can be made.
std::string WorkFolder();
// Removes this process's work folder with what it holds (at exit).
void RemoveWorkFolder();

std::string CurrentFolder();  // no trailing slash
bool ChangeFolder(const std::string& folder);

bool IsDirectory(const std::string& path);   // follows links; never changes the current folder
bool FileExists(const std::string& path);    // exists and is not a folder
bool IsWritableFolder(const std::string& path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& path, unsigned mode = 0755);

// "a" + "/" + "b" without doubling the slash.
std::string JoinPath(std::string_view folder, std::string_view name);
// Folder part (up to, not including, the last "/"); "" for a bare name.
std::string FolderOf(std::string_view path);
std::string BaseName(std::string_view path);
// The numbered name of a scratch file or copy: `prefix` and n in at least `width` digits ("_tmp_" and 7:
// "_tmp_007"; 1234: "_tmp_1234"), never cut short.
std::string NumberedName(std::string_view prefix, int n, int width = 3);

// DOS wildcard match ("*" any run, "?" one character), ASCII case-insensitive: "_tmp_*.*" matches "_TMP_001.DBF".
// As on DOS, "*.*" also matches a name without a dot.
bool WildcardMatch(std::string_view pattern, std::string_view name);
// Names (not paths) of the regular files of a folder matching the pattern, sorted.
std::vector<std::string> ListFiles(const std::string& folder, std::string_view pattern = "*");

// The path of an existing file of the folder whose name equals `name` whatever the case; the exact name
// first. "" when none.
std::string FindFileNoCase(const std::string& folder, std::string_view name);
// A side file of a table (index, memo, heading file): the table's path with its extension replaced by
// `ext` ("CDX" or ".cdx"), found whatever the case of the extension; "" when none exists.
std::string FindSideFile(const std::string& tablePath, std::string_view ext);

}  // namespace kv::sys
