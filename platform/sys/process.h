// Starting outside programs (kvmulti, binfit): by absolute path with an argument vector, never through a
// shell, with optional standard input/output files, waited for with a time limit. Only a process started
// here is ever ended here.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace kv::sys {

struct ProcessOptions {
  std::string stdinFile;    // "" keeps /dev/null as standard input
  std::string stdoutFile;   // "" sends standard output to /dev/null; else created or truncated, mode 0600
  std::string stderrFile;   // "" sends standard error to /dev/null
  std::string workingFolder;  // "" keeps ours
  // 0 waits without limit; past the limit the process is killed (SIGKILL) and reaped.
  std::chrono::milliseconds timeLimit{0};
};

struct ProcessResult {
  bool started = false;   // false: the program could not be started (see error)
  bool timedOut = false;  // killed at the time limit
  int exitCode = -1;      // the exit status when it ended normally, else -1
  int signal = 0;         // the signal that ended it, else 0
  std::string error;      // why it did not start
  bool Succeeded() const { return started && !timedOut && exitCode == 0; }
};

// Runs `program` (an absolute path) with the arguments (argv[1..]; argv[0] is the program's path) and waits.
// A relative program path is refused: the program must never be looked up through PATH.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// Starts `program` (an absolute path) with the arguments and leaves it to run on its own, in a session of
// its own with no terminal and standard input and output on /dev/null; nothing here waits for it and it
// never stays behind as a zombie. False, with why in `error`, when it could not be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& args, std::string* error = nullptr);

// The environment every program started from here gets: ours without the variables that hold this
// program's own secrets (kSecretVariables), which no child needs and none should be able to show.
inline constexpr const char* kSecretVariables[] = {"KORVEX_MAIL_PASSWORD"};
std::vector<std::string> ChildEnvironment();
// ChildEnvironment as the null-ended list that exec and spawn take; it points into `keep`.
std::vector<char*> EnvironmentPointers(const std::vector<std::string>& keep);

// Ends a process this process started and still owns (a child of ours, SIGKILL); any other process id, ours
// included, is refused with false and nothing is sent.
bool EndChildProcess(long pid);

}  // namespace kv::sys
