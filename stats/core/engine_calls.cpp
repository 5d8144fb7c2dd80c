// The binding of the engine library: each call loads kvcalc by absolute path, runs one export and
// unloads it again, so nothing of the engine stays in the process between calls.
#include "stats/core/engine_calls.h"

#include <cstdint>

#include "platform/sys/cp949.h"
#include "platform/sys/dynlib.h"
#include "platform/sys/paths.h"
#include "common/files.h"
#include "common/globals.h"
#include "stats/core/companion.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/report_lines.h"
#include "stats/core/report_reader.h"

namespace kv::stats {

namespace {

constexpr const char* kLibrary = "libkvcalc.so";

}  // namespace

std::optional<int32_t> KVCALCCALL(const char* cExport, const std::string& cIn, const std::string& cOut) {
  using Export = int32_t (*)(const char*, const char*);
  // kvcalc lies beside kvmulti in the program's own folder; it is never looked for on the loader's
  // search path, so no library of the same name elsewhere can be run in its place.
  kv::sys::DynamicLibrary lib;
  Export fn = nullptr;
  if (lib.Open(kv::sys::JoinPath(COMPANIONFOLDER(), kLibrary))) fn = lib.Function<Export>(cExport);
  if (fn == nullptr) {
    MSGALERT(std::string("Error code: ") + (lib.IsOpen() ? "127" : "2") + " loading " + kLibrary, "");
    return std::nullopt;
  }
  return fn(cIn.c_str(), cOut.c_str());
}

std::optional<int32_t> KENDALL(const std::string& cIn, const std::string& cOut) { return KVCALCCALL("KENDALL", cIn, cOut); }
std::optional<int32_t> FACTOROT(const std::string& cIn, const std::string& cOut) { return KVCALCCALL("FACTOROT", cIn, cOut); }
std::optional<int32_t> HCLUSTER(const std::string& cIn, const std::string& cOut) { return KVCALCCALL("HCLUSTER", cIn, cOut); }
std::optional<int32_t> KCLUSTER(const std::string& cIn, const std::string& cOut) { return KVCALCCALL("KCLUSTER", cIn, cOut); }
std::optional<int32_t> COXREG(const std::string& cIn, const std::string& cOut) { return KVCALCCALL("COXREG", cIn, cOut); }

std::optional<double> KENDALL_T(const std::vector<std::vector<double>>& aMatrix, int m, int n, bool) {
  // "m n", then one line per row.
  std::vector<std::string> lines{INUM(m) + " " + INUM(n)};
  for (const auto& row : aMatrix) {
    std::string line;
    for (int j = 0; j < m; ++j) line += EXCHANGEDIGITS(row[static_cast<std::size_t>(j)]);
    lines.push_back(line);
  }
  const TExchange x = WRITEEXCHANGE(lines);
  if (x.cIn.empty()) return std::nullopt;
  const std::string &cInPath = x.cIn, &cOutPath = x.cOut;
  const std::optional<int32_t> rc = KENDALL(kv::sys::Cp949ToUtf8(cInPath), kv::sys::Cp949ToUtf8(cOutPath));
  if (!rc || *rc != 0) {
    // The exchange files of a failed run stay for the exit sweep.
    ALERTNOTPROPER();
    return std::nullopt;
  }
  kv::common::KV_ERASE(cInPath);
  const auto rows = TXT2STAT(cOutPath, "Correlation coefficients:", 2);
  const auto tau = rows ? StatAt(*rows, 1, 0) : std::nullopt;
  kv::common::KV_ERASE(cOutPath);
  if (!tau) ALERTNOTPROPER();
  return tau;
}

void ALERTNOTPROPER() {
  MSGALERT(L("통계자료가 적합하지 않습니다.", "The data is not proper for analysis."), L("통계 오류", "Statistical Error"));
}

}  // namespace kv::stats
