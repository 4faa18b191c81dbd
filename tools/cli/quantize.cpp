// Error diffusion and ordered dither of a plane's rows.
#include "quantize.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace inkband::cli {

namespace {

// 8 x 8 Bayer matrix, built at compile time by the recursive rule
// M(2n) = [4M, 4M + 2; 4M + 3, 4M + 1].
constexpr std::array<std::array<uint8_t, 8>, 8> MakeBayer() {
  // Each pass takes the size x size block, multiplies its values by 4 and spreads it into 2size x
  // 2size with offsets 0, 2, 3 and 1. Starting from 0, this gives [[0,2],[3,1]] after the first
  // pass and values 0 to 63 after the third.
  std::array<std::array<uint8_t, 8>, 8> matrix = {};
  for (int size = 1; size < 8; size *= 2) {
    for (int y = size - 1; y >= 0; --y) {
      for (int x = size - 1; x >= 0; --x) {
        const auto base = static_cast<uint8_t>(4 * matrix[y][x]);
        matrix[y][x] = base;
        matrix[y][x + size] = static_cast<uint8_t>(base + 2);
        matrix[y + size][x] = static_cast<uint8_t>(base + 3);
        matrix[y + size][x + size] = static_cast<uint8_t>(base + 1);
      }
    }
  }
  return matrix;
}

constexpr auto kBayer = MakeBayer();
// Checks known corners at compile time, such as [0][1] going 2 to 8 to 32 over the three passes.
static_assert(kBayer[0][0] == 0 && kBayer[0][1] == 32 && kBayer[1][1] == 16 && kBayer[7][7] == 21);

uint8_t Clamp(float level, int maxLevel) {
  // Rounds to the nearest level, then clamps. For example, 2.6 with maxLevel 2 rounds to 3 and
  // clamps to 2.
  return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(level)), 0, maxLevel));
}

void DiffuseRow(PlaneQuantizer *q, int y, std::span<const float> amounts, std::span<uint8_t> levels) {
  const int width = static_cast<int>(amounts.size());
  std::fill(q->next.begin(), q->next.end(), 0.0f);
  // Even rows run left to right and odd rows right to left. The buffers are offset by one, so x +
  // 1 ± 1 stays within 0 .. width + 1.
  const bool forward = (y & 1) == 0;
  const int step = forward ? 1 : -1;
  for (int i = 0; i < width; ++i) {
    const int x = forward ? i : width - 1 - i;
    // No ink stays no ink and full ink stays full, whatever error arrives:
    // blank paper must stay blank for the printer to skip it.
    if (amounts[x] <= 0.0f || amounts[x] >= 1.0f) {
      // Pixels forced to 0 or to full ink push no error onward, so the error they would have taken
      // is dropped.
      levels[x] = amounts[x] <= 0.0f ? 0 : static_cast<uint8_t>(q->maxLevel);
      continue;
    }
    // Scales the amount to levels and adds the error carried to this pixel. For example, amount
    // 0.3 at maxLevel 2 with 0.1 carried gives 0.7, which is level 1 with error -0.3, and -0.131
    // of that goes to the next pixel.
    const float value = amounts[x] * static_cast<float>(q->maxLevel) + q->current[x + 1];
    const uint8_t level = Clamp(value, q->maxLevel);
    levels[x] = level;
    const float error = value - level;
    // 7/16 ahead, 3/16 behind below, 5/16 below, 1/16 ahead below.
    q->current[x + 1 + step] += error * (7.0f / 16.0f);
    q->next[x + 1 - step] += error * (3.0f / 16.0f);
    q->next[x + 1] += error * (5.0f / 16.0f);
    q->next[x + 1 + step] += error * (1.0f / 16.0f);
  }
  // After the swap, the errors collected for the row below are the ones the next call reads.
  std::swap(q->current, q->next);
}

void OrderRow(const PlaneQuantizer &q, int y, std::span<const float> amounts, std::span<uint8_t> levels) {
  const auto &thresholds = kBayer[y & 7];
  for (size_t x = 0; x < amounts.size(); ++x) {
    const float value = std::clamp(amounts[x], 0.0f, 1.0f) * static_cast<float>(q.maxLevel);
    const float floor = std::floor(value);
    // The fraction above the floor must beat (rank + 0.5) / 64. For example, amount 0.6 at
    // maxLevel 2 is 1.2: rank 0 (threshold 0.0078) gives level 2, and rank 32 (threshold 0.508)
    // gives level 1.
    const float threshold = (thresholds[x & 7] + 0.5f) / 64.0f;
    levels[x] = Clamp(floor + (value - floor > threshold ? 1.0f : 0.0f), q.maxLevel);
  }
}

}  // namespace

PlaneQuantizer MakeQuantizer(int maxLevel, Dither dither, int width) {
  PlaneQuantizer quantizer;
  quantizer.maxLevel = maxLevel;
  quantizer.dither = dither;
  if (dither == Dither::kDiffusion) {
    // Two extra slots hold the error that spills past either edge. Ordered dither keeps no
    // buffers.
    quantizer.current.assign(static_cast<size_t>(width) + 2, 0.0f);
    quantizer.next.assign(static_cast<size_t>(width) + 2, 0.0f);
  }
  return quantizer;
}

void QuantizeRow(PlaneQuantizer *quantizer, int y, std::span<const float> amounts,
                 std::span<uint8_t> levels) {
  // With diffusion, each call takes the error left by the previous call on the same quantizer. So
  // rows should go in top-to-bottom order, each plane through its own quantizer.
  switch (quantizer->dither) {
    case Dither::kDiffusion: DiffuseRow(quantizer, y, amounts, levels); return;
    case Dither::kOrdered: OrderRow(*quantizer, y, amounts, levels); return;
  }
}

}  // namespace inkband::cli
