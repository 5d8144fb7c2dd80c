// NTX index files (Clipper, one order per file): reading every entry of a file and writing a file from
// an order's entries. All integers little-endian; pages are 1024 bytes; page pointers are byte offsets
// (page numbers times 1024 when the large-file flag 0x0200 is set).
//
// Header, page 0:
//   offset size meaning
//        0    2 signature: 0x0006 (0x0003 Summer'87); | 0x0001 FOR present, 0x0008 partial, 0x0200 large file
//        2    2 update counter (wraps at 16 bits)
//        4    4 root page offset
//        8    4 first free page offset, 0 = none (chained through slot 0's child pointer)
//       12    2 item size = key size + 8
//       14    2 key size
//       16    2 key decimals
//       18    2 max items per page: the largest even m with (m+1) * (item size + 2) <= 1022
//       20    2 half page = m / 2
//       22  256 key expression, NUL-terminated
//      278    1 UNIQUE
//      280    1 DESCENDING
//      282  256 FOR expression, NUL-terminated ("" = none)
//      538   12 order (tag) name, NUL-padded
//      550    1 custom-order flag
// Page:
//        0    2 k = keys in the page
//        2  2(m+1) offset table: slot i lives at page + offset[i] (not sorted by position)
//        .    .  item slots: [child page u32][record number u32][key bytes]
// Slots 0..k-1 hold the page's keys in order, each after its left child; slot k holds only the right-most
// child. A leaf's child pointers are 0. Interior keys are real entries (a B-tree, not a B+tree), so the
// in-order walk is: for i < k { walk(child[i]); emit(i) } walk(child[k]).
// This file reads and writes whole NTX files; an open order is read and changed page by page by the NTX
// store (ntx_store.h) over the B-tree walk both index formats share (index_tree.h).
#pragma once

#include <functional>
#include <string>

#include "platform/xbase/index_image.h"

namespace kv::xbase {

namespace ntx {
inline constexpr int kPageSize = 1024;
inline constexpr int kSignature = 0x0006;
inline constexpr int kFlagFor = 0x0001;
inline constexpr int kFlagPartial = 0x0008;
inline constexpr int kFlagLargeFile = 0x0200;
inline constexpr int kFlagCompound = 0x8000;
inline constexpr int kOffSignature = 0;
inline constexpr int kOffVersion = 2;
inline constexpr int kOffRoot = 4;
inline constexpr int kOffFreePage = 8;
inline constexpr int kOffItemSize = 12;
inline constexpr int kOffKeySize = 14;
inline constexpr int kOffKeyDec = 16;
inline constexpr int kOffMaxItems = 18;
inline constexpr int kOffHalfPage = 20;
inline constexpr int kOffKeyExpr = 22;
inline constexpr int kOffUnique = 278;
inline constexpr int kOffDescend = 280;
inline constexpr int kOffForExpr = 282;
inline constexpr int kOffTagName = 538;
inline constexpr int kExprMax = 256;
inline constexpr int kTagNameSize = 12;
inline constexpr int kMaxKeySize = 256;
// The largest even m with (m + 1) * (keySize + 8 + 2) <= 1022.
int MaxItems(int keySize);
}  // namespace ntx

// Decodes a whole NTX file. A damaged file (bad signature, sizes that disagree, a page pointer out of
// range, a cycle, a key count beyond the page) raises the corruption error naming `fileName`.
TOrderImage ReadNtx(const std::string& bytes, const std::string& fileName);
// The order's description from the header page alone (no entries).
TOrderImage ReadNtxHeader(const std::string& header, const std::string& fileName);

// Lays out an NTX file holding `order.entries` (walk order) in a balanced B-tree.
std::string WriteNtx(const TOrderImage& order);
// The same from a run of entries in walk order (the bulk build).
std::string WriteNtx(const TOrderImage& meta, const TEntryRun& run);
// The same laid out straight into a file from `n` entries read front to back: `put(bytes, length,
// offset)` takes the pages after the header page in spans of a few hundred kilobytes, one buffer reused
// (neither the file nor the entries are ever held whole); answers the header page, which the caller
// writes, and sets `size` to the file's length. A source holding more or fewer than `n` entries is a
// logic_error.
std::string WriteNtxTo(const TOrderImage& meta, TEntrySource& src, size_t n,
                       const std::function<void(const char*, size_t, uint64_t)>& put, uint64_t& size);

// Whether the bytes start like an NTX header (format detection by content).
bool LooksLikeNtx(const std::string& bytes);

}  // namespace kv::xbase
