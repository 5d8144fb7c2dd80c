// kv-fuzz-libs: kv_xbase kv_sys
// Fuzzes the FPT memo reader: any file, any block number gives a memo or a corruption error.
#include "fuzz_memo_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzMemo(data, size, kv::xbase::MemoKind::Fpt, false);
}
