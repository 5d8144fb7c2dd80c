// Temporary and exchange files, folders, path parts and small file helpers.
#include "common/files.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/cp949.h"
#include "platform/sys/ini.h"
#include "platform/sys/instances.h"
#include "platform/sys/paths.h"
#include "common/globals.h"
#include "common/lang.h"

namespace kv::common {
namespace {

using kv::sys::NativeName;

// Both "/" and "\" count as separators, so paths written either way split at the same places.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The run's temporary files (native paths), in creation order.
struct Registry {
  // The one lock guards both containers: files keeps the creation order the sweep walks, and seen
  // rejects a path that is registered a second time.
  std::mutex lock;
  std::vector<std::string> files;
  std::set<std::string> seen;
};
// A function-local static is built on its first call, so any code that registers a file finds the
// registry ready.
Registry& Run() {
  static Registry r;
  return r;
}

// Compares the first five characters after UpperLatin, so "_tmp_" and "_TMP_" both match; a name
// shorter than five characters never matches.
bool HasTmpPrefix(std::string_view name) { return name.size() >= 5 && kv::sys::UpperLatin(name.substr(0, 5)) == "_TMP_"; }

// Upper-cased names of the folder's files, to treat names that differ only in case as one.
std::set<std::string> NamesUpper(const std::string& nativeFolder) {
  std::set<std::string> names;
  // An empty folder means the current one, which is listed as ".".
  for (const auto& n : kv::sys::ListFiles(nativeFolder.empty() ? "." : nativeFolder, "*")) names.insert(kv::sys::UpperLatin(n));
  return names;
}

// Created: this call made the file; Taken: a file of that name already existed; Failed: any other
// error.
enum class Reserve { Created, Taken, Failed };

// Creates the file only when no file of that name exists (O_EXCL): the one atomic step that decides
// which process owns a name.
Reserve ReserveFile(const std::string& nativePath) {
  // O_CLOEXEC keeps the descriptor out of child processes, and 0644 is the new file's mode; only
  // the file's existence matters, so it is closed at once.
  int fd = open(nativePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) return close(fd) == 0 ? Reserve::Created : Reserve::Failed;
  // Any errno other than EEXIST (no permission, no such folder) is Failed, and every caller then
  // stops searching instead of trying the next number.
  return errno == EEXIST ? Reserve::Taken : Reserve::Failed;
}

std::string WithSlash(std::string folder) {
  // An empty folder stays empty, so the name that follows is relative to the current folder; a
  // folder that already ends in either separator is left unchanged.
  if (!folder.empty() && !IsSeparator(folder.back())) folder += '/';
  return folder;
}

}  // namespace

std::string DIRPRG() { return kv::sys::SystemName(kv::sys::ProgramFolder()); }

std::string CPATHNOSLASH(std::string_view cPath) {
  // Removes a single separator only: "a//" becomes "a/".
  if (!cPath.empty() && IsSeparator(cPath.back())) cPath.remove_suffix(1);
  return std::string(cPath);
}

std::string TAKEOFFEXT(std::string_view cFile) {
  std::string t = kv::sys::Trim(cFile);
  // The last dot is searched in the whole trimmed text: "a.b.txt" gives "a.b", and a name without
  // a dot comes back trimmed but whole.
  size_t dot = t.rfind('.');
  return dot == std::string::npos ? t : t.substr(0, dot);
}

std::string GETTMPDIR() {
  // TEMP is tried before TMPDIR, and a variable that is set but empty counts as unset.
  for (const char* var : {"TEMP", "TMPDIR"}) {
    const char* v = std::getenv(var);
    if (v && *v) return WithSlash(kv::sys::SystemName(v));
  }
  return "/tmp/";
}

long long FILESIZE(std::string_view cFile) {
  // The file is opened and then fstat'ed; -1 comes back when either step fails, and the descriptor
  // is closed on both paths.
  int fd = open(NativeName(cFile).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st{};
  long long size = fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  close(fd);
  return size;
}

bool KV_ISDISK(int) { return false; }

// Worked example for "C:dir/a.b.c" (colon 1, last slash 5, first dot 7): part 0 "a.b.c", 1 "a", 2
// "b.c", 3 "C:dir/", 4 "C:", 5 "C:dir/a".
std::string FILEPARTS(std::string_view p, int nPart) {
  if (nPart < 0) nPart = 0;
  size_t colon = p.find(':');
  size_t slash = std::string_view::npos;
  for (size_t i = p.size(); i-- > 0;)
    if (IsSeparator(p[i])) {
      slash = i;
      break;
    }
  // The first dot of the whole path is used, not the first dot of the file name.
  size_t dot = p.find('.');
  // The file name starts after the last separator, otherwise after the colon, otherwise at 0.
  auto nameStart = [&]() -> size_t {
    if (slash != std::string_view::npos) return slash + 1;
    if (colon != std::string_view::npos) return colon + 1;
    return 0;
  };
  switch (nPart) {
    case 0:
      return std::string(p.substr(nameStart()));
    case 1: {
      size_t start = nameStart();
      size_t end = dot == std::string_view::npos ? p.size() : dot;
      // When the first dot lies in the folder ("a.d/f": dot 1, name start 4), end is not past
      // start, so part 1 is "".
      return end > start ? std::string(p.substr(start, end - start)) : std::string();
    }
    case 2:
      return dot == std::string_view::npos ? std::string() : std::string(p.substr(dot + 1));
    case 3:
      if (slash != std::string_view::npos) return std::string(p.substr(0, slash + 1));
      // A path with only a drive part gets a "/" added: "C:f" gives "C:/".
      if (colon != std::string_view::npos) return std::string(p.substr(0, colon + 1)) + "/";
      return "";
    case 4:
      return colon == std::string_view::npos ? std::string() : std::string(p.substr(0, colon + 1));
    case 5:
      return std::string(dot == std::string_view::npos ? p : p.substr(0, dot));
    default:
      return "";
  }
}

std::string TEMPFILE(std::optional<std::string_view> cExt, std::string_view cFolder, std::string_view cPrefix) {
  // An empty cFolder selects the program folder, and WithSlash makes sure a separator comes before
  // the name.
  std::string folder = WithSlash(cFolder.empty() ? DIRPRG() : std::string(cFolder));
  // Only the first three characters are kept: "txt2" becomes "TXT". An empty cExt leaves ext
  // empty, and then no dot is added.
  std::string ext = cExt ? kv::sys::UpperLatin(cExt->substr(0, 3)) : "$$$";
  std::string nativeFolder = NativeName(folder);
  // The folder is listed once, before the loop; a file that appears after the listing is still
  // caught by O_EXCL in ReserveFile.
  std::set<std::string> taken = NamesUpper(nativeFolder);
  for (int n = 1; n <= 999; ++n) {
    std::string name = kv::sys::NumberedName(cPrefix, n) + (ext.empty() ? "" : "." + ext);
    // The check is case-insensitive: if "_tmp_001.dbf" exists, the number 1 is skipped for "DBF".
    if (taken.count(kv::sys::UpperLatin(NativeName(name)))) continue;
    std::string path = folder + name;
    switch (ReserveFile(NativeName(path))) {
      case Reserve::Created:
        // Only names with the _TMP_ prefix are recorded for the exit sweep; a file with any other
        // prefix is left for its caller to remove.
        if (HasTmpPrefix(cPrefix)) REGISTERTEMPFILE(path);
        return path;
      case Reserve::Taken:
        continue;  // another process took it a moment ago
      case Reserve::Failed:
        return "";
    }
  }
  return "";
}

std::string TEMP_NAME(std::optional<std::string_view> cExt, std::string_view cFolder) {
  // previous holds the last path this function returned, for as long as the program runs.
  static std::string previous;
  // Without cExt, a CRDDDRIVER of "DBFNTX" in any case gives "NTX"; any other driver, an empty one
  // included, gives "CDX".
  std::string ext = cExt ? std::string(*cExt) : (kv::sys::UpperLatin(CRDDDRIVER) == "DBFNTX" ? "NTX" : "CDX");
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);  // callers pass ".DBF" as well as "DBF"
  std::string folder = WithSlash(std::string(cFolder));
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // Example: at 13:05:07.420, (13·3600 + 5·60 + 7)·100 + 42 = 4710742. The epoch milliseconds
  // modulo 1000 give the fraction of the current second.
  long hundredths = (local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec) * 100L +
                    static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000 / 10);
  char digits[24];
  // After a collision the count moves on by one hundredth and wraps at 10,000,000, so it stays
  // within seven digits; after 10000 tries the function gives up.
  for (int tries = 0; tries < 10000; ++tries, hundredths = (hundredths + 1) % 10000000) {
    // %07ld pads with zeros: 42 becomes "0000042".
    std::snprintf(digits, sizeof digits, "%07ld", hundredths);
    std::string path = folder + "_" + digits + (ext.empty() ? "" : "." + ext);
    // The previous answer is skipped even when that file has since been deleted, so two calls in a
    // row never return the same name.
    if (path == previous) continue;
    switch (ReserveFile(NativeName(path))) {
      case Reserve::Created:
        // previous changes only when a file was actually created.
        previous = path;
        return path;
      case Reserve::Taken:
        continue;
      case Reserve::Failed:
        return "";
    }
  }
  return "";
}

std::string CGETNEWFILENAME(std::string_view cPrefix, std::string_view cExt) {
  std::string folder = DIRPRG() + "/";
  std::set<std::string> taken = NamesUpper(NativeName(folder));
  for (int n = 1; n <= 99; ++n) {
    // The extension is used exactly as given, with no upper-casing and no cut to three characters,
    // unlike TEMPFILE.
    std::string name = kv::sys::NumberedName(cPrefix, n, 2) + "." + std::string(cExt);
    if (taken.count(kv::sys::UpperLatin(NativeName(name)))) continue;
    switch (ReserveFile(NativeName(folder + name))) {
      case Reserve::Created:
        if (HasTmpPrefix(cPrefix)) REGISTERTEMPFILE(folder + name);
        // The caller gets the bare name, while the registry is given the full path under the
        // program folder.
        return name;
      case Reserve::Taken:
        continue;
      case Reserve::Failed:
        return "";
    }
  }
  return "";
}

bool FWRITELN(int nHandle, std::string_view cLine) {
  std::string line(cLine);
  line += "\r\n";
  size_t done = 0;
  while (done < line.size()) {
    // A short write continues from where it stopped, and EINTR is retried. Zero or another error
    // returns false, and part of the line may already be in the file.
    ssize_t n = write(nHandle, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

int KV_FOPEN(std::string_view cFile, int nMode) {
  // Only the low two bits count: 0x12 gives 2, read/write, and 3 falls back to read-only. Without
  // O_CREAT a missing file gives -1.
  int flags = (nMode & 3) == 1 ? O_WRONLY : (nMode & 3) == 2 ? O_RDWR : O_RDONLY;
  return open(NativeName(cFile).c_str(), flags | O_CLOEXEC);
}

// The new file's mode is 0644; -1 comes back when the file cannot be opened or created.
int KV_FCREATE(std::string_view cFile) {
  // not in place: FCREATE empties the file its caller names, by its meaning
  return open(NativeName(cFile).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

void REGISTERTEMPFILE(std::string_view cFile) {
  std::string native = NativeName(cFile);
  // A relative name is joined to the current folder when it is registered, so the sweep still
  // finds the file after the current folder changes.
  if (!native.empty() && native.front() != '/') native = kv::sys::JoinPath(kv::sys::CurrentFolder(), native);
  Registry& r = Run();
  std::lock_guard<std::mutex> g(r.lock);
  if (r.seen.insert(native).second) r.files.push_back(native);
}

// A copy is returned under the lock, so the caller can loop over it without holding the lock.
std::vector<std::string> RUNTEMPFILES() {
  Registry& r = Run();
  std::lock_guard<std::mutex> g(r.lock);
  return r.files;
}

const std::vector<std::string>& NAMEDTEMPFILES() {
  // The system's own fixed-name work files: cumulative result file, result log with its memo and
  // index, the page file, the structure-rebuild copy, the import and paste texts, the log-printing
  // report and the chart control's file.
  static const std::vector<std::string> names = {
      "_tmp_prn.OUT", "_tmp_log.LOG", "_tmp_log.FPT", "_tmp_log.CDX", "_TMP____.$$$", "_tmp____.DBF",
      "_tmp____.FPT", "_tmp____.DBT", "_tmp____.SDF", "_tmp_.txt",    "_tmp__.txt",   "_tmp_rep",
      "_tmp____.gsp"};
  return names;
}

bool KV_ERASE(std::string_view cFile) {
  std::string native = NativeName(cFile);
  // A file that is already missing (ENOENT) counts as success; any other unlink error gives false.
  return unlink(native.c_str()) == 0 || errno == ENOENT;
}

// An empty folder, such as NOW_DRIVE before the configuration is read, is skipped.
void CLAIMWORKFOLDERS() {
  // The folders whose fixed-name work files a copy keeps: the program folder and the tables' folder. The
  // folder it was started from (a user's home, a read-only folder's parent) gets no marker of ours.
  for (const std::string& f : {kv::sys::ProgramFolder(), NativeName(CPATHNOSLASH(NOW_DRIVE))})
    if (!f.empty()) kv::sys::ClaimFolder(f);
}

// One trailing separator is removed, as CLAIMWORKFOLDERS removes it, so the data folder is asked
// about under the same name it was claimed by.
bool FOLDERINUSE(std::string_view cFolder) { return kv::sys::OtherInstanceUses(NativeName(CPATHNOSLASH(cFolder))); }

int SWEEPTEMPFILES() {
  int deleted = 0;
  // Only successful unlinks are counted; a recorded file that has already gone is not counted.
  for (const auto& f : RUNTEMPFILES())
    if (unlink(f.c_str()) == 0) ++deleted;
  {
    Registry& r = Run();
    std::lock_guard<std::mutex> g(r.lock);
    // The registry is emptied whatever the unlinks returned, so a second sweep does not try the
    // same files again.
    r.files.clear();
    r.seen.clear();
  }
  // The set keeps a folder only once when the data, program and current folders are the same path.
  std::set<std::string> folders;
  for (const std::string& f : {NativeName(CPATHNOSLASH(NOW_DRIVE)), kv::sys::ProgramFolder(), kv::sys::CurrentFolder()})
    if (!f.empty()) folders.insert(f);
  for (const auto& folder : folders) {
    // A folder another running copy has claimed is passed over completely, since the fixed-name
    // files in it may belong to that copy.
    if (kv::sys::OtherInstanceUses(folder)) continue;
    for (const auto& name : kv::sys::ListFiles(folder, "_tmp_*")) {
      for (const auto& fixed : NAMEDTEMPFILES()) {
        // A name listed by the "_tmp_*" pattern is deleted only when it equals a fixed name,
        // ignoring case; a numbered name such as "_TMP_001.$$$" is never removed here.
        if (kv::sys::EqualNoCase(name, fixed) && unlink(kv::sys::JoinPath(folder, name).c_str()) == 0) {
          ++deleted;
          break;
        }
      }
    }
  }
  return deleted;
}

std::string FOLDERNOTFILE(std::string_view cName, bool lTable) {
  // SETLANG picks the text by NOW_LANG and converts the Korean literal to CP949, so cName is
  // expected in system text as well.
  return std::string(cName) + (lTable ? SETLANG(" : 테이블 파일이 아니라 폴더입니다.", " is a folder, not a table file.")
                                      : SETLANG(" : 파일이 아니라 폴더입니다.", " is a folder, not a file."));
}

}  // namespace kv::common
