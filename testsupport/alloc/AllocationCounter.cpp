/*
 * Replaces the global operator new and delete for the whole program with malloc and free, counting
 * each new call and keeping the largest single request. The two counters are relaxed atomics that
 * the ZykTest functions read. The reset clears only the largest request, not the count.
 */
#include "alloc/AllocationCounter.h"
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> gAllocations{0};
std::atomic<uint64_t> gLargest{0};

void* CountedAlloc(size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // The loop stops once the stored largest is at least size. With 64 stored, a request of 100
  // stores 100, while a request of 50 never enters the loop. A failed exchange reloads largest, so
  // a larger value stored by another thread also ends the loop.
  for (uint64_t largest = gLargest.load(std::memory_order_relaxed);
       size > largest && !gLargest.compare_exchange_weak(largest, size, std::memory_order_relaxed);) {
  }
  // A zero-byte request asks malloc for 1 byte, so that a successful operator new still returns a
  // usable non-null pointer.
  return std::malloc(size == 0 ? 1 : size);
}
} // namespace

uint64_t ZykTest::Allocations() { return gAllocations.load(std::memory_order_relaxed); }
uint64_t ZykTest::LargestAllocation() { return gLargest.load(std::memory_order_relaxed); }
void ZykTest::ResetLargestAllocation() { gLargest.store(0, std::memory_order_relaxed); }

// Paired with malloc and free, as replacements must be; the compiler, which sees only the free, would
// warn about a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  // A null result from malloc becomes std::bad_alloc here, while the nothrow forms pass the null
  // back.
  if (void* p = CountedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  if (void* p = CountedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
