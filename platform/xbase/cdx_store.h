// The CDX order store: one tag of a CDX file (or its tag directory) read and changed page by page. The
// page layout is in cdx_file.h; the walk (first, last, next, previous, seek, rank, count) is the shared
// one of index_tree.h; cdx_store.cpp holds what is CDX's own: decoding and encoding the compact leaves
// and interior pages, inserting with the split of a page whose entries no longer pack, erasing, and
// the free list of the directory header.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/xbase/index_store.h"

namespace kv::xbase {

// Opens the tag whose header is at `header` (0: the tag directory); `pad` fills the trailing bytes
// the leaves leave out (the key type's blank).
std::unique_ptr<TOrderStore> OpenCdxStore(TIndexFile& file, uint64_t header, uint8_t pad);

}  // namespace kv::xbase
