// CDX compound index files (FoxPro compact layout, as the CDX drivers write it): reading every tag of a
// file and writing a file from its tags. Pointers are byte offsets in the file (page numbers times the
// page length in large-file mode, signature 0x21); integers are little-endian except the record number
// and child pointer of interior entries, which are big-endian.
//
// Directory header (offset 0) and tag headers, 1024 bytes:
//   offset size meaning
//        0    4 root node offset
//        4    4 directory: head of the file's free-page list (0 = none); tags: 0
//        8    4 update counter
//       12    2 key length (the directory: 10, tag names)
//       14    1 options: 0x01 unique, 0x08 FOR, 0x20 compact, 0x40 compound, 0x80 structural (directory)
//       15    1 signature 0x01 (0x21 = large file)
//       16    2 header length 1024        18 2 page length 512         20 4 "RCHB" (directory only)
//      502    2 0 ascending, 1 descending
//      504    2 start of the FOR text in the pool    506 2 its length with the NUL (1 = none)
//      508    2 start of the key text in the pool    510 2 its length with the NUL
//      512  512 expression pool: key text NUL, FOR text NUL
// Node, 512 bytes; header: 0 u16 attributes (0 interior, 1 root, 2 leaf, 3 root leaf), 2 u16 key count,
// 4 u32 left sibling, 8 u32 right sibling (-1 = none).
//   Interior: from 12, n entries of [key bytes][record number u32 BE][child offset u32 BE], each holding
//   the highest key of its child subtree.
//   Leaf: 12 u16 free bytes, 14 u32 record mask, 18 u8 duplicate mask, 19 u8 trailing mask, 20 u8 R bits,
//   21 u8 D bits, 22 u8 T bits, 23 u8 B bytes per entry; from 24, n entries of B bytes read as a
//   little-endian integer e: recno = e & recmask, dup = (e >> R) & dupmask, trail = (e >> (R+D)) & trailmask.
//   Each key keeps dup bytes of the previous key, then (keylen - dup - trail) bytes packed backwards from
//   the end of the page, then trail pad bytes (blank for C/L keys and the directory, NUL for N/D).
//   Worked example (a tag's leaf, key length 8, R=16 D=4 T=4 B=3): entry bytes 6e 00 01 -> e = 0x01006E:
//   recno 110, dup 1, trail 0, so 7 bytes are taken from the tail area and follow the previous key's first.
// The tag directory is itself a compact index of key length 10 whose "record numbers" are the offsets of
// the tag headers and whose keys are the blank-padded tag names.
// This file reads and writes whole CDX files; an open tag is read and changed page by page by the CDX
// store (cdx_store.h) over the B-tree walk both index formats share (index_tree.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/index_image.h"

namespace kv::xbase {

namespace cdx {
inline constexpr int kHeaderSize = 1024;
inline constexpr int kPageSize = 512;
inline constexpr int kOffRoot = 0;
inline constexpr int kOffFreeList = 4;
inline constexpr int kOffCounter = 8;
inline constexpr int kOffKeyLen = 12;
inline constexpr int kOffOptions = 14;
inline constexpr int kOffSignature = 15;
inline constexpr int kOffHeaderLen = 16;
inline constexpr int kOffPageLen = 18;
inline constexpr int kOffRchb = 20;
inline constexpr int kOffDescend = 502;
inline constexpr int kOffForStart = 504;
inline constexpr int kOffForLen = 506;
inline constexpr int kOffKeyStart = 508;
inline constexpr int kOffKeyExprLen = 510;
inline constexpr int kOffPool = 512;
inline constexpr int kPoolSize = 512;
inline constexpr int kOptUnique = 0x01;
inline constexpr int kOptFor = 0x08;
inline constexpr int kOptCompact = 0x20;
inline constexpr int kOptCompound = 0x40;
inline constexpr int kOptStructural = 0x80;
inline constexpr int kSigNormal = 0x01;
inline constexpr int kSigLarge = 0x21;
// node header
inline constexpr int kOffAttr = 0;
inline constexpr int kOffCount = 2;
inline constexpr int kOffLeft = 4;
inline constexpr int kOffRight = 8;
inline constexpr int kAttrRoot = 0x01;
inline constexpr int kAttrLeaf = 0x02;
inline constexpr int kInteriorStart = 12;
// leaf header
inline constexpr int kOffFree = 12;
inline constexpr int kOffRecMask = 14;
inline constexpr int kOffDupMask = 18;
inline constexpr int kOffTrailMask = 19;
inline constexpr int kOffRecBits = 20;
inline constexpr int kOffDupBits = 21;
inline constexpr int kOffTrailBits = 22;
inline constexpr int kOffEntryBytes = 23;
inline constexpr int kLeafStart = 24;
inline constexpr int kDirKeyLen = 10;
inline constexpr int kMaxKeyLen = 240;
}  // namespace cdx

struct TCdxImage {
  bool structural = false;
  std::vector<TOrderImage> tags;  // in the order of their headers in the file
};

// The pad byte of a tag's keys depends on its key type, which only the expression tells: the caller
// answers it (from the compiled key expression) before the tag's leaves are decoded.
using CdxPadFn = std::function<uint8_t(const TOrderImage& tag)>;

// Decodes a whole CDX file; damaged input raises the corruption error naming `fileName`.
TCdxImage ReadCdx(const std::string& bytes, const std::string& fileName, const CdxPadFn& padOf);

// Lays out a CDX file: the directory, then each tag's header and pages. `pads[i]` is tag i's pad byte.
std::string WriteCdx(const TCdxImage& image, const std::vector<uint8_t>& pads);

// The same from entry runs: `runOf(i)` hands tag i's entries (stored order) when its turn comes, so
// that one tag's keys are in memory at a time.
std::string WriteCdxFile(bool structural, const std::vector<TOrderImage>& metas, const std::vector<uint8_t>& pads,
                         const std::function<std::unique_ptr<TEntryRun>(size_t)>& runOf,
                         std::vector<uint32_t>* headers = nullptr);
// The same laid out straight into a file, each tag's entries read front to back from `sourceOf(i)`:
// `put(bytes, length, offset)` takes the pages in spans of a few hundred kilobytes and each tag's header
// once its tree is done (after `finishTag(i, header, entries)` has had it); neither the file nor a tag's
// entries are ever held whole. Answers the file's first header, which the caller writes, and sets
// `size` to the file's length; `headers` gets the tags' header offsets. The bytes are those
// WriteCdxFile lays out.
std::string WriteCdxFileTo(bool structural, const std::vector<TOrderImage>& metas, const std::vector<uint8_t>& pads,
                           const std::function<TEntrySource&(size_t)>& sourceOf,
                           const std::function<void(size_t, std::string&, uint32_t)>& finishTag,
                           const std::function<void(const char*, size_t, uint64_t)>& put, uint64_t& size,
                           std::vector<uint32_t>* headers = nullptr);
// A tag's description from its 1024-byte header (read at file offset `at`); the name is the directory's.
TOrderImage ReadCdxTagHeader(const std::string& header, uint64_t at, const std::string& fileName);
// One tag laid out at file offset `base` (its header first), to be added to an existing file.
std::string WriteCdxTag(uint64_t base, const TOrderImage& meta, const TEntryRun& run, uint8_t pad);

// A tag laid out by WriteCdxTag at `from` (its header, then its pages) given other places: its header
// at `header`, its pages at `to` (one place for each page after the header, in the order they were laid
// out), each pointer of the header and the pages changed to match. Answers the header and the pages,
// each with its place.
std::vector<std::pair<uint64_t, std::string>> MoveCdxTag(const std::string& bytes, uint64_t from, uint64_t header,
                                                          const std::vector<uint64_t>& to);

// Whether the bytes start like a CDX directory header (format detection by content).
bool LooksLikeCdx(const std::string& bytes);

}  // namespace kv::xbase
