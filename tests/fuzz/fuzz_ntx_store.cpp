// kv-fuzz-libs: kv_xbase kv_sys
// Fuzzes the NTX order store page by page: the input is an NTX file opened beside a table, walked, sought
// and written through.
#include "fuzz_index_store_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_index::Run(data, size, ".NTX"); }
