// The decoded pages' heap (see index_page_heap.h).
#include "platform/xbase/index_page_heap.h"

#include <sys/mman.h>

#include <cstdint>
#include <algorithm>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KV_HEAP_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KV_HEAP_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KV_HEAP_POISON(p, n) ((void)(p), (void)(n))
#define KV_HEAP_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace kv::xbase {

TPageHeap::~TPageHeap() {
  for (const auto& [p, len] : chunks_) {
    KV_HEAP_UNPOISON(p, len);
    ::munmap(p, len);
  }
}

void TPageHeap::Keep(void* block, size_t cls) {
  KV_HEAP_UNPOISON(block, sizeof(TFree));
  auto* f = static_cast<TFree*>(block);
  f->next = free_[cls];
  free_[cls] = f;
  KV_HEAP_POISON(block, cls * kGrain);
}

void TPageHeap::Grow() {
  if (const size_t rest = static_cast<size_t>(end_ - at_) / kGrain; rest > 0) Keep(at_, rest);
  // Chunks grow while they stay within the limit; the one that reaches it is cut to what is left, and
  // past it (blocks of one size run short while others lie free) the heap grows a small chunk at a time.
  size_t len = kFirstChunk;
  if (held_ + next_ <= limit_) {
    len = next_;
    next_ = std::min(2 * next_, kHugeChunk);
  } else if (held_ < limit_) {
    len = std::max(kFirstChunk, (limit_ - held_) / kFirstChunk * kFirstChunk);
  }
  void* chunk = nullptr;
  if (len == kHugeChunk) {
    // Aligned to the huge page's size, so that the system can back it with one.
    void* raw = ::mmap(nullptr, 2 * len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t at = reinterpret_cast<uintptr_t>(raw), aligned = (at + len - 1) / len * len;
    if (aligned > at) ::munmap(raw, aligned - at);
    if (aligned + len < at + 2 * len) ::munmap(reinterpret_cast<void*>(aligned + len), at + 2 * len - aligned - len);
    chunk = reinterpret_cast<void*>(aligned);
    ::madvise(chunk, len, MADV_HUGEPAGE);
    ::madvise(chunk, len, MADV_POPULATE_WRITE);  // where no huge page came: resident in one call
  } else {
    chunk = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (chunk == MAP_FAILED) throw std::bad_alloc();
    ::madvise(chunk, len, MADV_POPULATE_WRITE);
  }
  chunks_.emplace_back(chunk, len);
  held_ += len;
  at_ = static_cast<char*>(chunk);
  end_ = at_ + len;
  KV_HEAP_POISON(at_, len);
}

void* TPageHeap::do_allocate(size_t bytes, size_t align) {
  if (bytes > kLargest || align > kGrain) return ::operator new(bytes, std::align_val_t(align));
  const size_t cls = Class(bytes ? bytes : 1);
  if (TFree* f = free_[cls]) {
    KV_HEAP_UNPOISON(f, cls * kGrain);
    free_[cls] = f->next;
    return f;
  }
  const size_t len = cls * kGrain;
  if (static_cast<size_t>(end_ - at_) < len) {
    // At the limit, a larger free block is cut before the heap grows.
    if (held_ >= limit_)
      for (size_t c = cls + 1; c < free_.size(); ++c)
        if (TFree* f = free_[c]) {
          KV_HEAP_UNPOISON(f, c * kGrain);
          free_[c] = f->next;
          Keep(reinterpret_cast<char*>(f) + len, c - cls);
          return f;
        }
    Grow();
  }
  void* p = at_;
  at_ += len;
  KV_HEAP_UNPOISON(p, len);
  return p;
}

void TPageHeap::do_deallocate(void* p, size_t bytes, size_t align) {
  if (bytes > kLargest || align > kGrain) return ::operator delete(p, std::align_val_t(align));
  Keep(p, Class(bytes ? bytes : 1));
}

}  // namespace kv::xbase
