// Starting kvmulti beside korvex.
#include "stats/core/companion.h"

#include <chrono>

#include "platform/sys/paths.h"
#include "platform/sys/process.h"

namespace kv::stats {

namespace {

std::string& FolderSetting() {
  static std::string cFolder;
  return cFolder;
}

// A normality test of a few hundred values or a factor extraction of a few dozen variables takes well
// under a second; a run this long is hung, and waiting longer would freeze korvex.
constexpr std::chrono::seconds kTimeLimit{120};

}  // namespace

void SETCOMPANIONFOLDER(std::string_view cFolder) {
  std::string f(cFolder);
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  FolderSetting() = f;
}

std::string COMPANIONFOLDER() {
  return FolderSetting().empty() ? kv::sys::ExecutableFolder() : FolderSetting();
}

bool KVMULTI(std::string_view cMode, const std::string& cInput, const std::string& cOutput) {
  kv::sys::ProcessOptions opt;
  opt.timeLimit = kTimeLimit;
  const auto r = kv::sys::RunProcess(kv::sys::JoinPath(COMPANIONFOLDER(), "kvmulti"),
                                     {std::string(cMode), cInput, cOutput}, opt);
  return r.started && !r.timedOut;
}

}  // namespace kv::stats
