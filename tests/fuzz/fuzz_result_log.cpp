// kv-fuzz-libs: kv_common kv_xbase kv_sys
// kv-fuzz-sources: results/result_log.cpp
// Fuzzes the result log the Report viewer reads back: the input is the log table, its memo file and its
// index (two 16-bit lengths first, then the three files one after another). The log is read, a result
// appended (a damaged log is salvaged and rebuilt) and read again; nothing of it may crash the program.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "data/shared_use.h"
#include "results/result_log.h"
#include "tests/fuzz/fuzz_scratch.h"

// The error box stands for a window this target has none of; the log goes on without it, as it does
// after a person closes the box.
namespace kv::data {
void DBFALERT(int, int, std::string_view, int, std::string_view, std::string_view) {}
}  // namespace kv::data

namespace {

void Put(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string home = [] {
    std::string d = FuzzScratchFolder("log");
    setenv("KORVEX_HOME", d.c_str(), 1);  // the program folder the log lives in
    return d;
  }();
  if (size < 4) return 0;
  size_t nLog = data[0] | (data[1] << 8), nMemo = data[2] | (data[3] << 8);
  data += 4, size -= 4;
  nLog = nLog < size ? nLog : size;
  nMemo = nMemo < size - nLog ? nMemo : size - nLog;
  Put(home + "/_tmp_log.LOG", data, nLog);
  Put(home + "/_tmp_log.FPT", data + nLog, nMemo);
  Put(home + "/_tmp_log.CDX", data + nLog + nMemo, size - nLog - nMemo);
  // Every damage is salvaged inside: an error that escapes would stop the program, and is a finding.
  (void)kv::results::READLOG();
  (void)kv::results::SAVERESULTTEXT("  Result\r\nline one\r\n");
  (void)kv::results::READLOG();
  return 0;
}
