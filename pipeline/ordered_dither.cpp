// The 16 x 16 threshold array, built at compile time, and the per-pixel add
// and shift that dithers a row with it.
#include "ordered_dither.h"

#include <array>

#include "pipeline_state.h"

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

constexpr int kBlock = kSize;  // pixels a step of the inner loops: one turn of the array

// Levels from compares of the tone against the row's per-level tone
// thresholds, sixteen pixels a step (the compiler makes one vector compare
// per level of it).
template <int kLevels>
void CompareSpan(const uint8_t *tones, uint8_t *levels, int32_t first, int32_t end,
                 const uint8_t (&at)[kMaxCompareLevels][kBlock]) {
  int32_t x = first;
  for (; x + kBlock <= end; x += kBlock) {
    const uint8_t *in = tones + x;
    uint8_t *out = levels + x;
    for (int i = 0; i < kBlock; ++i) {
      int level = in[i] >= at[0][i] ? 1 : 0;
      if constexpr (kLevels >= 2) level += in[i] >= at[1][i] ? 1 : 0;
      if constexpr (kLevels >= 3) level += in[i] >= at[2][i] ? 1 : 0;
      out[i] = static_cast<uint8_t>(level);
    }
  }
  for (; x < end; ++x) {
    const int i = (x - first) & (kBlock - 1);
    int level = 0;
    for (int k = 0; k < kLevels; ++k) level += tones[x] >= at[k][i] ? 1 : 0;
    levels[x] = static_cast<uint8_t>(level);
  }
}

// Levels from the plane's values plus the row's thresholds.
void AddSpan(const uint8_t *tones, const uint16_t *value, uint8_t *levels, int32_t first, int32_t end,
             const uint8_t (&thresholds)[kBlock]) {
  int32_t x = first;
  for (; x + kBlock <= end; x += kBlock) {
    for (int i = 0; i < kBlock; ++i) {
      levels[x + i] = static_cast<uint8_t>((value[tones[x + i]] + thresholds[i]) >> 8);
    }
  }
  for (; x < end; ++x) {
    levels[x] = static_cast<uint8_t>((value[tones[x]] + thresholds[(x - first) & (kBlock - 1)]) >> 8);
  }
}

}  // namespace

void PrepareOrderedDither(PlaneRows *rows) {
  const int full = rows->maxValue * kLevelUnit;
  bool rising = rows->value[kTones - 1] == full;
  for (int tone = 1; tone < kTones; ++tone) rising = rising && rows->value[tone] >= rows->value[tone - 1];
  rows->compare = rising && rows->maxValue <= kMaxCompareLevels;
  if (!rows->compare) return;
  for (int level = 1; level <= rows->maxValue; ++level) {
    for (int d = 0; d < kLevelUnit; ++d) {
      int tone = 0;
      while ((rows->value[tone] + d) >> 8 < level) ++tone;  // ends: value[255] + d >= full
      rows->levelTone[level - 1][d] = static_cast<uint8_t>(tone);
    }
  }
}

void DitherRowOrdered(PlaneRows *rows, int32_t first, int32_t end, uint32_t row, int plane) {
  const auto &line = kThresholds[(row + kPlaneRowShift[plane]) & (kSize - 1)];
  // The row's thresholds turned so that entry i serves pixels first + i + 16 n.
  uint8_t thresholds[kBlock];
  for (int i = 0; i < kBlock; ++i) thresholds[i] = line[(first + i + kPlaneColumnShift[plane]) & (kSize - 1)];
  if (!rows->compare) {
    AddSpan(rows->tones, rows->value, rows->levels, first, end, thresholds);
    return;
  }
  uint8_t at[kMaxCompareLevels][kBlock] = {};
  for (int k = 0; k < rows->maxValue; ++k) {
    for (int i = 0; i < kBlock; ++i) at[k][i] = rows->levelTone[k][thresholds[i]];
  }
  switch (rows->maxValue) {
    case 1: CompareSpan<1>(rows->tones, rows->levels, first, end, at); return;
    case 2: CompareSpan<2>(rows->tones, rows->levels, first, end, at); return;
    default: CompareSpan<3>(rows->tones, rows->levels, first, end, at); return;
  }
}

}  // namespace inkband::pipeline
