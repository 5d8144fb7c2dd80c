// The memory an order's decoded pages live in (index_node.h): blocks in classes of 16 bytes cut from
// chunks of the heap's own, each freed block kept for the next block of its class.
//
// Why not the process's heap: a process's first seeks decode every page they meet, and the memory
// those pages take is new to the process. Taken a few bytes at a time from the common heap, each 4 KB
// of it costs a fault of its own when first written, and those faults cost more than the decoding
// itself. The heap's chunks grow from 16 KB to 2 MB and are made resident in one call each rather than
// by a fault a page; a 2 MB chunk is aligned to 2 MB and asks the system for a huge page. An order
// that decodes a few pages never holds more than a small chunk.
//
// Bound: the cache holds its pages to a budget (counted as the heap rounds them, Rounded), a freed
// block serves the next block of its size, and the last chunk that reaches the limit is cut to it: so
// what the chunks hold follows the largest number of pages the cache held at once (pages of an order
// are much alike in size), not the number of pages decoded over time.
//
// Blocks over 8 KB (pages of long keys packed tightly) and blocks asking an alignment above 16 come
// from the process's heap. Freed blocks are marked unreadable to the address checker in builds that
// have one, so a page used after the cache let it go is still caught.
#pragma once

#include <array>
#include <cstddef>
#include <memory_resource>
#include <vector>

namespace kv::xbase {

class TPageHeap final : public std::pmr::memory_resource {
 public:
  // `limit`: the bytes the chunks should stay within (the cache's budget, read at each new chunk).
  explicit TPageHeap(const size_t& limit) : limit_(limit) {}
  ~TPageHeap() override;
  TPageHeap(const TPageHeap&) = delete;
  TPageHeap& operator=(const TPageHeap&) = delete;

  // Bytes of the chunks taken so far (blocks from the process's heap not included).
  size_t Held() const { return held_; }
  // What a block asked for takes in the heap.
  static size_t Rounded(size_t bytes) { return bytes > kLargest ? bytes + kGrain : Class(bytes ? bytes : 1) * kGrain; }

  static constexpr size_t kGrain = 16;
  static constexpr size_t kLargest = 8192;
  static constexpr size_t kFirstChunk = size_t{16} << 10;
  static constexpr size_t kHugeChunk = size_t{2} << 20;

 private:
  void* do_allocate(size_t bytes, size_t align) override;
  void do_deallocate(void* p, size_t bytes, size_t align) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  static size_t Class(size_t bytes) { return (bytes + kGrain - 1) / kGrain; }
  // A new chunk, the rest of the current one kept as a free block.
  void Grow();
  void Keep(void* block, size_t cls);

  struct TFree {
    TFree* next;
  };
  std::array<TFree*, kLargest / kGrain + 1> free_{};
  const size_t& limit_;
  char* at_ = nullptr;
  char* end_ = nullptr;
  size_t next_ = kFirstChunk;
  size_t held_ = 0;
  std::vector<std::pair<void*, size_t>> chunks_;  // (mapped address, mapped length)
};

}  // namespace kv::xbase
