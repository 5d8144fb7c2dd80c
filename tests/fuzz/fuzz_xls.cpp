// kv-fuzz-libs: kv_ole kv_xbase kv_sys
// Feeds arbitrary bytes to the .xls reader (BIFF 2 to 8, compound files) as a file, and
// saves what it reads as text with a table's limits, as the import does. Anything must be refused or read
// and written at a cost that follows the file's own size, whatever cell addresses it names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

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
  return 0;
}
