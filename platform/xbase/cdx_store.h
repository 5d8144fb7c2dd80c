// The CDX order store: one tag of a CDX file (or its tag directory) read and changed page by page. The
// page layout is in cdx_file.h; the walk (first, last, next, previous, seek, rank, count) is the shared
// one of index_tree.h; cdx_store.cpp holds what is CDX's own: decoding and encoding the compact leaves
// and interior pages, inserting with the split of a page whose entries no longer pack, erasing, and
// the free list of the directory header.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/xbase/index_store.h"

namespace kv::xbase {

// Opens the tag whose header is at `header` (0: the tag directory); `pad` fills the trailing bytes
// the leaves leave out (the key type's blank).
std::unique_ptr<TOrderStore> OpenCdxStore(TIndexFile& file, uint64_t header, uint8_t pad);

// The pages a tag given again in place is laid out on, inside a write section of the file: the pages of
// the tree it replaces, then the free list's, then new ones at the end.
// The tree pages of the tag whose header is at `header` (ascending, its header's pages not among them):
// the corruption error when one of them is also a page of another tree of the file (the directory's or a
// tag's) or the tree runs in a loop, so that no page of another order is ever laid over.
std::vector<uint64_t> CdxTagPages(TIndexFile& file, uint64_t header);
// Takes the first page of the file's free list (0 when it is empty): the corruption error when the list
// names a page in use.
uint64_t CdxTakeFreePage(TIndexFile& file);
// Puts a page no tree uses any more on the free list.
void CdxFreePage(TIndexFile& file, uint64_t page);

}  // namespace kv::xbase
