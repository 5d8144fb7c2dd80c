// The common file and path functions: temporary and exchange file names (created atomically), program and
// temporary folders, path parts, and small file helpers. Names are system text (CP949); folders use "/".
//
// Every temporary name begins "_TMP_" (or "_tmp_"); the exit sweep removes the ones this run created
// (recorded here) and the system's own fixed-name work files, never another instance's or another program's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::common {

// Folder of the program, without a trailing "/": where korvex.ini, the exchange and temporary files lie.
std::string DIRPRG();
// `cPath` without one trailing "/" (or "\").
std::string CPATHNOSLASH(std::string_view cPath);
// The trimmed name without the text from its last ".".
std::string TAKEOFFEXT(std::string_view cFile);
// The system temporary folder with a trailing "/": $TEMP, else $TMPDIR, else /tmp.
std::string GETTMPDIR();
// Size in bytes; -1 when the file cannot be opened.
long long FILESIZE(std::string_view cFile);
// Whether a file can be created in the root of floppy drive n (1 = A:, 2 = B:). This platform has no
// drive letters, so there is never such a drive.
bool KV_ISDISK(int n);

// Parts of a path by the first ":", the last "/" (or "\") and the first "." (the first dot of the whole
// path counts, so a folder with a dot cuts parts 1, 2 and 5 there):
//   0 file name, 1 name without extension, 2 extension, 3 folder with trailing separator,
//   4 drive ("" here), 5 path without extension. A negative part counts as 0.
std::string FILEPARTS(std::string_view cPath, int nPart = 0);

// Creates and returns the first free file cFolder + cPrefix + 001..999 (+ "." + extension). cExt absent:
// "$$$"; given: its first three characters upper-cased; empty: no dot. cFolder "" is the program folder;
// a "/" is added when missing. "" when every number is taken or the file cannot be created. The file is
// created with O_EXCL, so two processes never receive one name; a name differing only in case from an
// existing file counts as taken (tables are looked up whatever the case).
std::string TEMPFILE(std::optional<std::string_view> cExt = std::nullopt, std::string_view cFolder = "",
                     std::string_view cPrefix = "_TMP_");

// Reserves (creates empty, O_EXCL) and returns a free name cFolder + "_" + the seconds since midnight in
// hundredths as 7 digits + "." + cExt (default the index extension of CRDDDRIVER, "NTX" or "CDX");
// never the same name as the previous answer. cFolder "" is the current folder. "" when nothing could be
// created.
std::string TEMP_NAME(std::optional<std::string_view> cExt = std::nullopt, std::string_view cFolder = "");

// An exchange file of the program folder: reserves (creates empty, O_EXCL) the first free name
// cPrefix + 01..99 + "." + cExt and returns the bare name (callers put DIRPRG() + "/" in front). A second
// call with another extension usually gets the same number. "" when 01-99 are all taken or nothing
// could be created.
std::string CGETNEWFILENAME(std::string_view cPrefix, std::string_view cExt);

// File helpers over POSIX file descriptors (the handles of the data runtime's FOPEN family).
// FWRITELN: the line + CR LF; true when every byte was written.
bool FWRITELN(int nHandle, std::string_view cLine);
// KV_FOPEN: opens an existing file; nMode 0 read, 1 write, 2 read/write (the classic FO_ modes).
int KV_FOPEN(std::string_view cFile, int nMode = 0);
// KV_FCREATE: creates or empties a file for writing.
int KV_FCREATE(std::string_view cFile);

// The run's temporary files: names created by TEMPFILE, TEMP_NAME and CGETNEWFILENAME with a "_tmp_"
// prefix are recorded; other code that creates a temporary file records it with REGISTERTEMPFILE.
void REGISTERTEMPFILE(std::string_view cFile);
std::vector<std::string> RUNTEMPFILES();

// Marks the program folder and the data folder as worked in by this run until it ends, so that no other
// copy's sweep takes the fixed-name work files from under it. The folder the run was started from is not
// marked (a marker there would be litter in a user's folder).
void CLAIMWORKFOLDERS();
// Whether another running copy works in the folder: its fixed-name work files are not to be swept.
bool FOLDERINUSE(std::string_view cFolder);

// The exit sweep: deletes the files recorded for this run that still exist, and, in the data folder,
// the program folder and the current folder, the system's own fixed-name work files (result file and
// log, structure-rebuild, import, paste and report work files), whatever the case of their names, except
// in a folder another running copy works in (they may be its files). Returns how many were deleted.
int SWEEPTEMPFILES();
// The fixed names the sweep removes.
const std::vector<std::string>& NAMEDTEMPFILES();

// Deletes the file when it exists (system-text name); true when it no longer exists.
bool KV_ERASE(std::string_view cFile);

// What is said when a name given for a file to read or write is a folder, in the interface's language:
// cName + " is a folder, not a table file." (" : 테이블 파일이 아니라 폴더입니다.") for a table, cName + " is a
// folder, not a file." (" : 파일이 아니라 폴더입니다.") for any other file. Every command that takes a file
// name says it so, rather than that the file is not there.
std::string FOLDERNOTFILE(std::string_view cName, bool lTable);

}  // namespace kv::common
