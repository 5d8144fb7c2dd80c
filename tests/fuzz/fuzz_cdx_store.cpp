// kv-fuzz-libs: kv_xbase kv_sys
// Fuzzes the CDX order store page by page: the input is a CDX file (any number of tags) opened beside a
// table, walked, sought and written through.
#include "fuzz_index_store_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_index::Run(data, size, ".CDX"); }
