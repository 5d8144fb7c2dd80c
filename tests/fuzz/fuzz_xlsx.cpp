// kv-fuzz-libs: kv_ole kv_xbase kv_sys
// Feeds arbitrary bytes to the workbook reader as a file: read whole, then read lazily and saved as text a
// row at a time with a table's limits, as the import does. Anything must be refused or read within the
// caps on a part's inflated size, a row and a cell.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/ole/xl_book.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kv::ole::xl;
  const std::string path = FuzzInputFile("xlsx", "in.xlsx", data, size);
  if (path.empty()) return 0;
  const std::string csv = FuzzScratchFolder("xlsx") + "/out.csv";
  std::string why;
  {
    TBook book;
    ReadXlsx(path, book, why);
  }
  TBook book;
  if (ReadXlsx(path, book, why, true) && !book.sheets.empty() && book.sheets[0]->pending) {
    std::map<int, int> noValue;
    StreamCsv(*book.sheets[0]->pending, csv, ',', TTextLimits{255, 65535}, noValue, why);
  }
  return 0;
}
