// Starting outside programs (see winexec.h).
#include "results/winexec.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/lang.h"
#include "platform/sys/cp949.h"
#include "platform/sys/process.h"
#include "platform/sys/system_reason.h"
#include "platform/win/msgbox.h"

namespace kv::results {

namespace fs = std::filesystem;
namespace win = kv::win;
using kv::common::SETLANG;

// argv[0] is looked up on PATH by posix_spawnp; the char pointers point into aArgv's strings,
// which outlive the call.
bool KV_WINEXEC(const std::vector<std::string>& aArgv, std::string* pError) {
  if (aArgv.empty() || aArgv[0].empty()) {
    if (pError) *pError = "no program";
    return false;
  }
  std::vector<char*> argv;
  for (const std::string& a : aArgv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> env = kv::sys::ChildEnvironment();
  const std::vector<char*> envp = kv::sys::EnvironmentPointers(env);
  // Started through a child that ends at once, so the program is nobody's child here and leaves no zombie.
  int fds[2];
  // The pipe brings the spawn result from the short-lived child back to this process; O_CLOEXEC
  // keeps the write end out of the started program.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    if (pError) *pError = kv::sys::SystemReason(errno);
    return false;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    if (pError) *pError = kv::sys::SystemReason(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (child == 0) {
    ::close(fds[0]);
    ::setsid();
    pid_t pid = 0;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The program's standard input is /dev/null.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    const int rc = ::posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // The child reports posix_spawnp's result (0 or an errno value) and leaves through _exit, so
    // the forked copy runs no atexit handlers and flushes none of the parent's stdio buffers.
    const int report = rc;
    (void)!::write(fds[1], &report, sizeof report);
    ::_exit(0);
  }
  ::close(fds[1]);
  int rc = -1;
  // got is false when the child ended before writing a whole int; in either case the child is then
  // reaped by waitpid.
  const bool got = ::read(fds[0], &rc, sizeof rc) == static_cast<ssize_t>(sizeof rc);
  ::close(fds[0]);
  ::waitpid(child, nullptr, 0);
  if (!got || rc != 0) {
    if (pError) *pError = got ? kv::sys::SystemReason(rc) : "the program could not be started";
    return false;
  }
  return true;
}

namespace {

// The folders that hold desktop entries, the user's first.
std::vector<fs::path> ApplicationFolders() {
  // The user's folder is XDG_DATA_HOME/applications, or ~/.local/share/applications when that
  // variable is unset or empty; then one folder per entry of XDG_DATA_DIRS, which defaults to
  // "/usr/local/share:/usr/share", with empty entries skipped.
  std::vector<fs::path> out;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (dataHome && *dataHome) out.push_back(fs::path(dataHome) / "applications");
  else if (home && *home) out.push_back(fs::path(home) / ".local/share/applications");
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::istringstream in(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
  for (std::string d; std::getline(in, d, ':');)
    if (!d.empty()) out.push_back(fs::path(d) / "applications");
  return out;
}

// The [Desktop Entry] group of a desktop file.
std::optional<std::vector<std::pair<std::string, std::string>>> ReadEntry(const fs::path& file) {
  // Any other group header ends the group; keys are compared whole, so a localised key such as
  // "Name[ko]" is kept apart from "Name", and duplicates are all kept.
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> keys;
  bool inGroup = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '[') {
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    const std::size_t eq = line.find('=');
    // An empty line already fails the '=' test, so line[0] is read only on a line that has
    // characters.
    if (!inGroup || eq == std::string::npos || line[0] == '#') continue;
    std::string k = line.substr(0, eq), v = line.substr(eq + 1);
    while (!k.empty() && k.back() == ' ') k.pop_back();
    while (!v.empty() && v.front() == ' ') v.erase(0, 1);
    keys.emplace_back(k, v);
  }
  return keys;
}

// The first match wins; a missing key and an empty value both answer "".
std::string Key(const std::vector<std::pair<std::string, std::string>>& keys, const std::string& name) {
  for (const auto& [k, v] : keys)
    if (k == name) return v;
  return "";
}

// The list is split at ';' and compared exactly; a trailing ';' yields no empty item.
bool ListHas(const std::string& list, const std::string& item) {
  std::istringstream in(list);
  for (std::string s; std::getline(in, s, ';');)
    if (s == item) return true;
  return false;
}

// The Exec line as an argument vector: words split at blanks, a double-quoted word keeps its blanks (a
// backslash inside takes the next character as it is), field codes (%f %F %u %U ...) left out, "%%" a percent sign.
std::vector<std::string> ExecArgs(const std::string& exec) {
  // Example: `env "A B" %f` gives ["env", "A B"]; `""` gives one empty argument, because the quote
  // alone sets any; a lone '%' at the end is kept as a plain character.
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '\\' && i + 1 < exec.size()) cur += exec[++i];
      else if (c == '"') quoted = false;
      else cur += c;
      continue;
    }
    if (c == '"') {
      quoted = any = true;
    } else if (c == ' ' || c == '\t') {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
    } else if (c == '%' && i + 1 < exec.size()) {
      if (exec[i + 1] == '%') cur += '%', any = true;
      ++i;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) out.push_back(cur);
  return out;
}

std::optional<TDesktopApp> AppOf(const fs::path& file) {
  const auto keys = ReadEntry(file);
  // A program that runs in a terminal would start without one from here and end unseen.
  if (!keys || Key(*keys, "Type") != "Application" || Key(*keys, "NoDisplay") == "true" ||
      Key(*keys, "Hidden") == "true" || Key(*keys, "Terminal") == "true")
    return std::nullopt;
  // The desktop file path, its Name and the Exec line split into words make up the app.
  TDesktopApp app{file.string(), Key(*keys, "Name"), ExecArgs(Key(*keys, "Exec"))};
  // An entry whose Exec yields no words cannot be started and is skipped.
  if (app.aExec.empty()) return std::nullopt;
  return app;
}

// The desktop's default for a MIME type (xdg-mime's answer), when xdg-mime is installed.
std::string DefaultFor(const std::string& mime) {
  // Only /usr/bin/xdg-mime is tried; its output goes through a mkstemp file that is removed
  // afterwards, and only its first line, a desktop file name, is kept; a missing tool, a failed
  // run or an unknown type answers "".
  if (::access("/usr/bin/xdg-mime", X_OK) != 0) return "";
  std::string tmpl = (fs::temp_directory_path() / "kv_xdgmime_XXXXXX").string();
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return "";
  ::close(fd);
  kv::sys::ProcessOptions o;
  o.stdoutFile = tmpl;
  o.timeLimit = std::chrono::seconds(10);
  kv::sys::RunProcess("/usr/bin/xdg-mime", {"query", "default", mime}, o);
  std::ifstream in(tmpl);
  std::string id;
  std::getline(in, id);
  std::remove(tmpl.c_str());
  return id;
}

}  // namespace

// The desktop's default for the MIME type is tried first, by that name in each folder, the user's
// folder first; otherwise every folder is scanned.
std::optional<TDesktopApp> DESKTOPAPP(const std::string& cMime, const std::string& cCategory) {
  const std::vector<fs::path> folders = ApplicationFolders();
  if (!cMime.empty()) {
    if (const std::string id = DefaultFor(cMime); !id.empty()) {
      for (const fs::path& f : folders)
        if (auto app = AppOf(f / id)) return app;
    }
  }
  for (const fs::path& folder : folders) {
    std::error_code ec;
    std::vector<fs::path> files;
    // Errors go into ec, so a missing folder adds no files instead of throwing.
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (e.path().extension() == ".desktop") files.push_back(e.path());
    // Files are taken in sorted name order, so the same entry wins from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      const auto keys = ReadEntry(f);
      if (!keys) continue;
      // With a MIME type, the entry must list it under MimeType and, when a category is given,
      // list that under Categories; without one, only the category is checked; the first fitting
      // entry that AppOf accepts is answered.
      const bool fits = (!cMime.empty() && ListHas(Key(*keys, "MimeType"), cMime) &&
                         (cCategory.empty() || ListHas(Key(*keys, "Categories"), cCategory))) ||
                        (cMime.empty() && ListHas(Key(*keys, "Categories"), cCategory));
      if (!fits) continue;
      if (auto app = AppOf(f)) return app;
    }
  }
  return std::nullopt;
}

bool TOOLSEXEC(const std::string& cProgram, const std::string& cFolder) {
  // Each with a Debian package whose program the search finds (its desktop entry has the category and
  // the type), so that the user knows what to install.
  struct TKind {
    const char* mime;
    const char* category;
    const char *ko, *en, *package;
  };
  // "Explorer.exe" picks a file manager, by the directory type, and "Calc" a calculator, by
  // category alone; any other name gets a text editor.
  TKind kind{"text/plain", "TextEditor", "텍스트 편집기", "text editor", "mousepad"};
  if (cProgram == "Explorer.exe") kind = {"inode/directory", "FileManager", "파일 관리자", "file manager", "pcmanfm"};
  if (cProgram == "Calc") kind = {"", "Calculator", "계산기", "calculator", "gnome-calculator"};
  std::optional<TDesktopApp> app = DESKTOPAPP(kind.mime, kind.category);
  if (!app) {
    const std::string package = kind.package;
    win::MessageBox(win::HWND{},
                    SETLANG(std::string(kind.ko) + " 프로그램이 설치되어 있지 않습니다. 데비안 패키지 " + package +
                                " 등을 설치하십시오(sudo apt install " + package + ").",
                            std::string("No ") + kind.en + " is installed on this desktop. Install one, for example the "
                                "Debian package " + package + " (sudo apt install " + package + ")."),
                    SETLANG("도구", "Tools"), win::MB_OK | win::MB_ICONINFORMATION);
    return false;
  }
  std::vector<std::string> argv = app->aExec;
  // Only the file manager is given the folder, turned from CP949 into UTF-8 for the program's
  // command line.
  if (cProgram == "Explorer.exe" && !cFolder.empty()) argv.push_back(kv::sys::Cp949ToUtf8(cFolder));
  std::string why;
  if (KV_WINEXEC(argv, &why)) return true;
  // The app name and the reason are UTF-8, so they are turned into CP949 for the box.
  win::MessageBox(win::HWND{},
                  SETLANG("프로그램을 시작할 수 없습니다: ", "The program could not be started: ") +
                      kv::sys::Utf8ToCp949(app->cName + " (" + why + ")"),
                  SETLANG("도구", "Tools"), win::MB_OK | win::MB_ICONEXCLAMATION);
  return false;
}

}  // namespace kv::results
