// Starting kvmulti beside korvex.
#include "stats/core/companion.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/sys/paths.h"
#include "platform/sys/process.h"
#include "common/files.h"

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

TExchange WRITEEXCHANGE(const std::vector<std::string>& aLines) {
  const std::string cFolder = kv::common::DIRPRG() + "/";
  const std::string cIn = kv::common::CGETNEWFILENAME("_TMP_", "DAT");
  const std::string cOut = cIn.empty() ? std::string() : kv::common::CGETNEWFILENAME("_TMP_", "OUT");
  if (cIn.empty() || cOut.empty()) {
    if (!cIn.empty()) kv::common::KV_ERASE(cFolder + cIn);
    return {};
  }
  bool lWritten = false;
  if (const int h = kv::common::KV_FOPEN(cFolder + cIn, 1); h >= 0) {
    lWritten = true;
    for (const std::string& line : aLines) lWritten = lWritten && kv::common::FWRITELN(h, line);
    lWritten = ::close(h) == 0 && lWritten;
  }
  if (!lWritten) {
    kv::common::KV_ERASE(cFolder + cIn);
    kv::common::KV_ERASE(cFolder + cOut);
    return {};
  }
  return {cFolder + cIn, cFolder + cOut};
}

std::string EXCHANGEDIGITS(double x) {
  // The fewest significant digits that read back as the same double: 15 for most stored decimals, up to 17
  // for a value such as 9999999999999.91, whose sixteenth digit 15 would round away (and with it the
  // difference from 9999999999999.92).
  char buf[40];
  for (int nDigits = 15; nDigits <= 17; ++nDigits) {
    std::snprintf(buf, sizeof buf, "%.*g", nDigits, x);
    if (std::strtod(buf, nullptr) == x) break;
  }
  return std::string(buf) + " ";
}

}  // namespace kv::stats
