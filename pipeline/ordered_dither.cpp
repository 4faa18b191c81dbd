// The 16 x 16 threshold array, built at compile time, and the per-pixel add
// and shift that dithers a row with it.
#include "ordered_dither.h"

#include <array>

#include "separation_tables.h"

namespace inkband::pipeline {
namespace {

constexpr int kSize = 16;  // a power of two: pixel positions wrap with a mask
using ThresholdArray = std::array<std::array<uint8_t, kSize>, kSize>;

// Recursive dispersed-dot (Bayer) order: M(2n) = [4M, 4M + 2; 4M + 3, 4M + 1],
// ranks 0 .. 255, each once.
constexpr ThresholdArray MakeThresholds() {
  ThresholdArray matrix = {};
  for (int size = 1; size < kSize; size *= 2) {
    for (int y = size - 1; y >= 0; --y) {
      for (int x = size - 1; x >= 0; --x) {
        const int base = 4 * matrix[y][x];
        matrix[y][x] = static_cast<uint8_t>(base);
        matrix[y][x + size] = static_cast<uint8_t>(base + 2);
        matrix[y + size][x] = static_cast<uint8_t>(base + 3);
        matrix[y + size][x + size] = static_cast<uint8_t>(base + 1);
      }
    }
  }
  return matrix;
}

constexpr ThresholdArray kThresholds = MakeThresholds();

constexpr bool EveryRankOnce() {
  std::array<int, kSize *kSize> seen = {};
  for (const auto &line : kThresholds) {
    for (uint8_t rank : line) ++seen[rank];
  }
  for (int count : seen) {
    if (count != 1) return false;
  }
  return true;
}
static_assert(EveryRankOnce(), "the threshold array holds every rank 0 .. 255 once");
static_assert(kSize * kSize == kLevelUnit, "one threshold per value unit within a level step");

// Offsets of the array for planes 0 .. 7 (rows, columns).
constexpr int kPlaneRowShift[8] = {0, 8, 4, 12, 2, 10, 6, 14};
constexpr int kPlaneColumnShift[8] = {0, 4, 8, 12, 6, 10, 14, 2};

}  // namespace

void DitherRowOrdered(const uint16_t *values, uint8_t *levels, int32_t first, int32_t end, uint32_t row,
                      int plane) {
  const auto &line = kThresholds[(row + kPlaneRowShift[plane]) & (kSize - 1)];
  // The row's thresholds rotated so that pixel x takes thresholds[x & 15].
  uint8_t thresholds[kSize];
  for (int i = 0; i < kSize; ++i) thresholds[i] = line[(i + kPlaneColumnShift[plane]) & (kSize - 1)];
  for (int32_t x = first; x < end; ++x) {
    levels[x] = static_cast<uint8_t>((values[x] + thresholds[x & (kSize - 1)]) >> 8);
  }
}

}  // namespace inkband::pipeline
