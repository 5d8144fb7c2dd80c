// Starting outside programs: KV_WINEXEC runs a program with its arguments, without a shell, and does not
// wait for it; the Tools menu's programs (the desktop's file manager, text editor and calculator) are found
// through the desktop's default-application mechanism (xdg-mime, then the installed desktop entries).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kv::results {

// Starts argv[0] (looked up on PATH as a desktop launcher does) with the other entries as its arguments,
// detached; false with the reason when it cannot be started.
bool KV_WINEXEC(const std::vector<std::string>& aArgv, std::string* pError = nullptr);

struct TDesktopApp {
  std::string cFile;                // the desktop entry
  std::string cName;                // its Name
  std::vector<std::string> aExec;   // its Exec line as an argument vector, field codes removed
};
// The default application for a MIME type ("inode/directory", "text/plain"), or else the first installed
// desktop entry of the category ("Calculator", "TextEditor", "FileManager"); nothing when none is installed.
std::optional<TDesktopApp> DESKTOPAPP(const std::string& cMime, const std::string& cCategory);

// The Tools menu's program by its old name ("Explorer.exe", "Write", "Calc"): started (the file manager on
// cFolder), or the user told which program is missing. Answers whether it started.
bool TOOLSEXEC(const std::string& cProgram, const std::string& cFolder);

}  // namespace kv::results
