// The NTX order store: an NTX file's B-tree read and changed page by page. The page layout is in
// ntx_file.h; the walk (first, last, next, previous, seek, rank, count) is the shared one of
// index_tree.h; ntx_store.cpp holds what is NTX's own: decoding and encoding a page, inserting with
// the split of a full page around its middle key, erasing, and the free list of emptied pages.
#pragma once

#include <memory>

#include "platform/xbase/index_store.h"

namespace kv::xbase {

// Opens the one order of an NTX file.
std::unique_ptr<TOrderStore> OpenNtxStore(TIndexFile& file);

}  // namespace kv::xbase
