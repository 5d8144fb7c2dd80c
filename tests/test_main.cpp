// The main of every test program: each run works in a scratch folder of its own, so that two runs of the
// suites on one build (two ctest at once, or a case run by hand beside ctest) never share a file.
//
// ctest starts a test in build/testwork/NAME; this main makes build/testwork/NAME/run-PID there, makes it
// the current folder and the temporary folder (TMPDIR, which the programs a test starts inherit), runs the
// tests and removes the folder when every test passed. A failed run keeps its folder to be looked at, until
// a later run of the same program finds its process gone and sweeps it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr const char* kRunPrefix = "run-";

// Run folders beside this one whose process has ended.
void SweepDeadRuns(const fs::path& base) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(base, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(kRunPrefix, 0) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + 4, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    fs::remove_all(e.path(), ec);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::error_code ec;
  const fs::path base = fs::current_path(ec);
  SweepDeadRuns(base);
  const fs::path run = base / (kRunPrefix + std::to_string(::getpid()));
  fs::remove_all(run, ec);
  if (!fs::create_directories(run, ec) || ::chdir(run.c_str()) != 0) {
    std::fprintf(stderr, "test: cannot make the run folder %s: %s\n", run.c_str(), ec.message().c_str());
    return 2;
  }
  ::setenv("TMPDIR", run.c_str(), 1);
  const int rc = RUN_ALL_TESTS();
  if (::chdir(base.c_str()) == 0 && rc == 0) fs::remove_all(run, ec);
  return rc;
}
