// kv-fuzz-libs: kv_xbase kv_sys
// kv-fuzz-sources: data/heading_file.cpp
// Fuzzes the column-heading file read when a table's window opens (.DBH beside the table), then saves
// what was loaded as the window's close does.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "data/heading_file.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = FuzzScratchFolder("heading");
  const std::string table = dir + "/T.DBF";
  std::filesystem::remove(dir + "/T.HDM");
  {
    std::ofstream out(dir + "/T.DBH", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // Whatever the file holds, loading answers what it could apply (an escaping error would be a finding).
  const std::vector<std::string> fields = {"NAME", "AGE", "\xC0\xCC\xB8\xA7"};
  kv::data::THeadingLoad got = kv::data::LOADHD(table, fields);
  std::vector<std::pair<std::string, int>> before;
  for (const auto& c : got.aColumns) before.push_back({c.cHeading, c.nWidth});
  if (!got.aColumns.empty()) got.aColumns.front().nWidth += 1;  // a width the person changed
  kv::data::SAVEHEADER(table, got.aColumns, before);
  (void)kv::data::LOADHD(table, fields);
  return 0;
}
