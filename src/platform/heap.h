// The library's only source of memory: zero-filled blocks from the Windows
// global heap, or from the C runtime's calloc elsewhere, plus a seam that
// tests use to fail allocations and count live blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inkband {

// A zero-filled block of `bytes` bytes, or null when none can be had.
void *AllocateBlock(size_t bytes);

// Returns a block of AllocateBlock to the heap; null is ignored.
void FreeBlock(void *block);

// Frees the block that *variable points to, if any, and nulls the variable.
template <typename T>
void ReleaseBlock(T **variable) {
  if (*variable != nullptr) {
    FreeBlock(*variable);
    *variable = nullptr;
  }
}

// Test seam. The counters are process-wide: tests that use them run one
// context at a time.
//
// Makes the allocation `n` calls from now fail (1 = the next one); 0 disarms.
void FailAllocationAfter(int64_t n);
// Blocks allocated and not yet freed.
int64_t LiveBlocks();
// Allocations attempted since the process started (failed ones included).
int64_t AllocationCount();
// Most blocks ever live at once since the last ResetPeakBlocks.
int64_t PeakBlocks();
void ResetPeakBlocks();

}  // namespace inkband
