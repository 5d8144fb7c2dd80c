// kv-fuzz-libs: kv_ole kv_xbase kv_sys
// Feeds arbitrary bytes to the workbook reader as a file: read whole, then read lazily and saved as text a
// row at a time with a table's limits, as the import does. Anything must be refused or read within the
// caps on a part's inflated size, a row and a cell. Bytes that are no zip are a sheet's markup, walked whole
// and in pieces of one and of three bytes: the pieces must not change what is read or refused.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ole/xl_book.h"
#include "platform/ole/xl_xlsx.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

std::string Walked(std::string_view xml, size_t piece) {
  std::string cells, why;
  const bool ok = kv::ole::xl::detail::WalkSheetMarkup(xml, piece, [&](int row, int col, const std::string& text) {
    cells += std::to_string(row) + ":" + std::to_string(col) + "=" + text + "\n";
  }, why);
  return (ok ? "read\n" : "refused: " + why + "\n") + cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kv::ole::xl;
  if (size < 2 || data[0] != 'P' || data[1] != 'K') {
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    const std::string whole = Walked(xml, size + 1);
    if (Walked(xml, 1) != whole || Walked(xml, 3) != whole) std::abort();
    return 0;
  }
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
    StreamCsv(*book.sheets[0]->pending, csv, ',', TTextLimits{255, 195457}, noValue, why);
  }
  return 0;
}
