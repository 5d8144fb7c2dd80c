// kv-fuzz-libs: kv_xbase kv_sys
// Fuzzes the DBT memo reader in both layouts (dBASE III, and dBASE IV when the first byte is odd).
#include "fuzz_memo_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzMemo(data, size, kv::xbase::MemoKind::Dbt, size > 0 && (data[0] & 1));
}
