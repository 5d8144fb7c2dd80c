// kv-fuzz-libs: kv_xbase kv_sys
// Fuzzes the DBF header parser and the field decoders: any bytes must give a table or a corruption
// error, and every field of every record the header claims must decode without reading out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/dbf_header.h"
#include "platform/xbase/error.h"

using namespace kv::xbase;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    if (size < dbfhdr::kHeaderSize) return 0;
    uint16_t hl = PeekHeaderLength(data, size, "fuzz.dbf");
    if (hl > size) return 0;
    TDbfHeader h = ParseDbfHeader(data, size, size, "fuzz.dbf");
    uint32_t n = std::min<uint32_t>(h.recCount, 64);
    for (uint32_t r = 0; r < n; ++r) {
      const uint8_t* rec = data + h.headerLen + static_cast<size_t>(r) * h.recordLen;
      for (const auto& f : h.fields) {
        Value v = DecodeField(h, f, rec, nullptr, "fuzz.dbf");
        (void)v;
      }
      // Encoding into a copy must stay inside the record too.
      std::vector<uint8_t> copy(rec, rec + h.recordLen);
      for (const auto& f : h.fields) {
        try {
          EncodeField(h, f, copy.data(), DecodeField(h, f, copy.data(), nullptr, "fuzz.dbf"), nullptr, "fuzz.dbf");
        } catch (const KvError&) {
        }
      }
    }
  } catch (const KvError&) {
  }
  return 0;
}
