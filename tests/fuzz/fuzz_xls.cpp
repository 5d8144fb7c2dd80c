// kv-fuzz-libs: kv_ole kv_xbase kv_sys
// Feeds arbitrary bytes to the .xls reader (BIFF 2 to 8, compound files) as a file: read whole and saved as
// text with a table's limits, and read lazily with its first sheet's rows taken a row at a time with those
// limits, as the import takes them. Anything must be refused or read and written at a cost that follows the
// file's own size, whatever cell addresses it names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ole/xl_book.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kv::ole::xl;
  const std::string path = FuzzInputFile("xls", "in.xls", data, size);
  if (path.empty()) return 0;
  const std::string text = FuzzScratchFolder("xls") + "/out.txt";
  std::string why;
  TBook book;
  if (ReadXls(path, book, why) && !book.sheets.empty()) WriteCsv(*book.sheets[0], text, '\t', why, TTextLimits{255, 65535});
  TBook lazy;
  if (ReadXls(path, lazy, why, true) && !lazy.sheets.empty()) {
    TSheetRows rows(*lazy.sheets[0], "in.xls", TTextLimits{255, 65535});
    size_t cells = 0;
    rows.Each([&](int, std::vector<std::string>& row) {
      cells += row.size();
      return true;
    }, why);
  }
  return 0;
}
