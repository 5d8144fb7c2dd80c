// kv-fuzz-libs: kv_transfer kv_common kv_ole kv_xls kv_xbase kv_sys
// Feeds arbitrary bytes to the text import as a file's contents: read (as CP949, or converted when UTF-8), split,
// named and typed, and every record laid out in the bytes its table would store, all in memory (no table is
// written per input, so each input costs what the reading and typing cost). The first byte picks the rule (bit 0:
// the text a spreadsheet saves, else a text file) and the first line (bit 1: data, else names); the rest is the
// text. Anything must be refused with a reason or typed and laid out, within the fields a table has, and the
// fields made must hold the values the text gives them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/transfer/import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto rule = (data[0] & 1) ? kv::data::TSplitRule::Excel : kv::data::TSplitRule::Text;
  const int firstLine = (data[0] & 2) ? 2 : 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const kv::data::TImportResult r = kv::data::LayOutText(text, firstLine, rule);
  if (!r.ok) {
    if (r.cDetail.empty()) std::abort();  // a refusal says why
    // A number never fails the column made for it.
    if (r.cDetail.rfind("Data width error", 0) == 0) std::abort();
    return 0;
  }
  // The structure a table can be made of.
  if (r.aStruct.empty() || r.aStruct.size() > static_cast<std::size_t>(kv::data::kMaxImportFields)) std::abort();
  for (const kv::data::TImportColumn& c : r.aStruct) {
    const bool fits = c.type == 'C'   ? c.len >= 1 && c.len <= kv::data::kMaxImportCharLen && c.dec == 0
                      : c.type == 'N' ? c.len >= 1 && c.len <= 20 && c.dec >= 0 && (c.dec == 0 || c.dec <= c.len - 2)
                      : c.type == 'D' ? c.len == 8
                      : c.type == 'L' ? c.len == 1
                      : c.type == 'M' ? c.len == 10
                                      : false;
    if (!fits || c.name.empty() || c.name.size() > 10) std::abort();
  }
  return 0;
}
