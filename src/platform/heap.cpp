// Zero-filled blocks from the Windows global heap (or calloc elsewhere), with
// the counters of the test seam.
#include "platform/heap.h"

#include <atomic>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace inkband {
namespace {

// Calls left before the injected failure, and 0 when disarmed. Every counter uses relaxed order
// because each is only a count and orders no other memory.
std::atomic<int64_t> failCountdown{0};
std::atomic<int64_t> liveBlocks{0};
std::atomic<int64_t> peakBlocks{0};
std::atomic<int64_t> allocations{0};

#if defined(_WIN32)
void *HeapAllocate(size_t bytes) { return GlobalAlloc(GMEM_ZEROINIT, bytes); }
void HeapFree(void *block) { GlobalFree(block); }
#else
// Same contract as the Windows call: a zero-filled block or null.
void *HeapAllocate(size_t bytes) { return std::calloc(1, bytes == 0 ? 1 : bytes); }
void HeapFree(void *block) { std::free(block); }
#endif

// Takes one step off a positive countdown and reports true only for the call that takes it from 1
// to 0. With FailAllocationAfter(2), the first call goes 2 to 1 and returns false, the second
// fails, and later calls see 0. A failed exchange reloads `left`, so concurrent callers each take
// one step.
bool InjectedFailure() {
  int64_t left = failCountdown.load(std::memory_order_relaxed);
  while (left > 0) {
    if (failCountdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
      return left == 1;
    }
  }
  return false;
}

}  // namespace

void *AllocateBlock(size_t bytes) {
  // Counted before the injected check, so failed attempts are included.
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (InjectedFailure()) {
    return nullptr;
  }
  void *block = HeapAllocate(bytes);
  if (block != nullptr) {
    int64_t live = liveBlocks.fetch_add(1, std::memory_order_relaxed) + 1;
    int64_t peak = peakBlocks.load(std::memory_order_relaxed);
    // The loop ends once another thread has stored a peak at least `live`, or this swap succeeds.
    while (live > peak && !peakBlocks.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
  }
  return block;
}

void FreeBlock(void *block) {
  if (block == nullptr) {
    return;
  }
  // Only non-null blocks are counted down, matching the count-up, which happens only on success.
  liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  HeapFree(block);
}

// A negative `n` is stored as 0, which disarms the countdown.
void FailAllocationAfter(int64_t n) { failCountdown.store(n < 0 ? 0 : n, std::memory_order_relaxed); }
int64_t LiveBlocks() { return liveBlocks.load(std::memory_order_relaxed); }
int64_t AllocationCount() { return allocations.load(std::memory_order_relaxed); }
int64_t PeakBlocks() { return peakBlocks.load(std::memory_order_relaxed); }
void ResetPeakBlocks() {
  // The peak restarts from the blocks live now, not from zero.
  peakBlocks.store(liveBlocks.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

}  // namespace inkband
